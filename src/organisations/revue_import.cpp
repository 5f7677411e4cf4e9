/*
 * Turns the persons read from an import source into a reviewable list, then into queued member
 * operations. Revue keeps parallel vectors (reasons, blocks, ticks, search keys) indexed like
 * m_personnes, so a position means the same person everywhere. A correction rebuilds that person's
 * keys, then the reasons of the whole list, which in turn decide who may stay ticked. The ticked
 * persons leave through aAjouter(), become rows in lignes() and are grouped into operations by
 * lots(). The remaining functions build the page's French texts from plain values.
 */
#include "organisations/revue_import.h"

#include "core/horsligne.h"
#include "core/operations.h"
#include "organisations/membreform.h"
#include "organisations/verification.h"

namespace revue_import {

Revue::Revue(QList<PersonneImport> personnes, Json membres, bool aCocher)
    : m_personnes(std::move(personnes)), m_membres(std::move(membres))
{
    // Sized before recalculer(), which reads and clears ticks by position. Default ticks come last
    // because they depend on the reasons it computes.
    m_coches.assign(size_t(m_personnes.size()), false);
    m_clesNom.resize(size_t(m_personnes.size()));
    m_clesTel.resize(size_t(m_personnes.size()));
    for (int i = 0; i < taille(); ++i)
        indexer(i);
    recalculer();
    if (aCocher)
        for (int i = 0; i < taille(); ++i)
            if (!m_raisons[size_t(i)])
                cocher(i, true);
}

void Revue::indexer(int i)
{
    m_clesNom[size_t(i)] = import_membres::cleNom(m_personnes[i].nomComplet);
    m_clesTel[size_t(i)] = import_membres::cleTelephone(m_personnes[i].telephone);
}

bool Revue::cochable(int i) const
{
    // The "Déjà" prefix of the duplicate reason is what forbids a tick, so rewording that text
    // changes behaviour here. Another duplicate reason leaves the person tickable by hand, though
    // never ticked by default.
    const auto &r = m_raisons[size_t(i)];
    return !m_bloquees[size_t(i)] && !(r && r->startsWith(QStringLiteral("Déjà")));
}

void Revue::cocher(int i, bool oui)
{
    // Unticking skips the cochable() test, which lets recalculer() clear a person who has just
    // become untickable. A call that changes nothing returns early, so m_nombreCoches stays equal
    // to the number of true entries in m_coches.
    if (i < 0 || i >= taille() || (oui && !cochable(i)) || m_coches[size_t(i)] == oui)
        return;
    m_coches[size_t(i)] = oui;
    m_nombreCoches += oui ? 1 : -1;
}

bool Revue::toutCocherPropose() const
{
    // Only counts are compared: with 3 persons without a reason, 2 ticks propose ticking all,
    // while 3 ticks propose unticking, even if one of them is a person with a reason.
    return m_nombreCoches != m_sansRaison;
}

QString Revue::libelleBascule() const
{
    return toutCocherPropose() ? QStringLiteral("Tout cocher (sauf les doublons)") : QStringLiteral("Tout décocher");
}

void Revue::basculerTout()
{
    // Read before the reset below, since the answer depends on m_nombreCoches.
    const bool cocherTout = toutCocherPropose();
    m_coches.assign(m_coches.size(), false);
    m_nombreCoches = 0;
    if (cocherTout)
        for (int i = 0; i < taille(); ++i)
            if (!m_raisons[size_t(i)])
                cocher(i, true);
}

void Revue::corriger(int i, const QString &nom, const QString &telephone, const QString &email)
{
    // The position must be valid: unlike cocher(), nothing checks it here.
    PersonneImport &p = m_personnes[i];
    p.nomComplet = nom.trimmed();
    p.telephone = import_membres::nettoyerTel(telephone);
    p.email = email.trimmed();
    indexer(i);
    // The whole list is recomputed because a new name or phone can create or remove a duplicate
    // with another person.
    recalculer();
}

void Revue::recalculer()
{
    const QList<std::optional<QString>> r = import_membres::doublons(m_personnes, m_membres);
    // Expects one entry per person, in the same order. Refusals found below overwrite the
    // duplicate reason, so the user sees first what must be corrected.
    m_raisons.assign(r.begin(), r.end());
    m_bloquees.assign(m_raisons.size(), false);
    for (int i = 0; i < taille(); ++i) {
        const PersonneImport &p = m_personnes[i];
        if (verification::verifierNom(p.nomComplet) == verification::Nom::TropLong)
            m_raisons[size_t(i)] = raisonNomTropLong();
        else if (!verification::emailValide(p.email))
            m_raisons[size_t(i)] = raisonEmail();
        else
            continue;
        // Reached only after a refusal; the continue above skips persons whose name length and
        // e-mail pass.
        m_bloquees[size_t(i)] = true;
    }
    // A second pass, since cochable() needs the final reasons and blocks. A person whose problem
    // is gone is counted here but stays unticked.
    m_sansRaison = 0;
    for (int i = 0; i < taille(); ++i) {
        if (!m_raisons[size_t(i)])
            ++m_sansRaison;
        if (!cochable(i))
            cocher(i, false);
    }
}

QList<int> Revue::visibles(const QString &recherche) const
{
    // The search text goes through the same normalisation as the stored name keys, otherwise
    // contains() could miss matches. An empty key shows everyone.
    const QString cle = import_membres::cleNom(recherche);
    QList<int> r;
    r.reserve(m_personnes.size());
    for (int i = 0; i < taille(); ++i)
        if (cle.isEmpty() || m_clesNom[size_t(i)].contains(cle) || m_clesTel[size_t(i)].contains(cle))
            r << i;
    return r;
}

QString Revue::titre(int i) const
{
    const QString &n = m_personnes[i].nomComplet;
    if (n.isEmpty())
        return QStringLiteral("(sans nom)");
    // A name of millions of characters (one line of a file without line
    // breaks) is shown by its beginning: laid out whole, it would hold the
    // window for seconds.
    if (n.size() > verification::kNomMax)
        return n.left(verification::kNomMax) + QChar(0x2026);
    return n;
}

QString Revue::sousTitre(int i) const
{
    QStringList morceaux;
    for (const QString &t : {m_personnes[i].telephone, m_personnes[i].email, m_raisons[size_t(i)].value_or(QString())})
        if (!t.isEmpty())
            morceaux << t;
    return morceaux.join(QStringLiteral(" · "));
}

QList<PersonneImport> Revue::aAjouter() const
{
    QList<PersonneImport> r;
    for (int i = 0; i < taille(); ++i)
        if (m_coches[size_t(i)] && !m_bloquees[size_t(i)] && import_membres::acceptable(m_personnes[i]))
            r << m_personnes[i];
    return r;
}

QString raisonNomTropLong()
{
    return QStringLiteral("Nom trop long (%1 caractères au plus)").arg(verification::kNomMax);
}

QString raisonEmail()
{
    return QStringLiteral("E-mail incorrect (une seule adresse, sans virgule ni point-virgule)");
}

QString titrePage(int n)
{
    return QString::number(n) + QStringLiteral(" personne(s) trouvée(s)");
}

QString introduction(const QString &source)
{
    return QStringLiteral("Source : ") + source
        + QStringLiteral(
            ". Les personnes déjà membres sont écartées. Touche le crayon pour corriger un nom ou un numéro.");
}

QString texteEcartees(int n)
{
    if (n <= 0)
        return {};
    return QString::number(n)
        + QStringLiteral(
            " ligne(s) ou fiche(s) de la source n'ont donné personne (il faut un nom d'au moins deux lettres) : "
            "elles ne sont pas dans la liste.");
}

QString libelleAjouter(int coches)
{
    return QStringLiteral("Ajouter ") + QString::number(coches) + QStringLiteral(" membre(s)");
}

QString messageAucunCoche()
{
    return QStringLiteral("Coche au moins une personne.");
}

std::optional<QString> messageCapacite(std::optional<qint64> libres, int aAjouter)
{
    // No value means no limit. With 3 places left and 5 persons to add, the message announces 3
    // places and asks to untick 2.
    if (!libres || *libres >= aAjouter)
        return std::nullopt;
    return QStringLiteral(
        "Il reste %1 place(s) dans le groupe : décoche %2 personne(s) ou change la limite dans « Réglages protégés ».")
        .arg(*libres)
        .arg(aAjouter - *libres);
}

QString messageArret(int n, const QString &erreur)
{
    return QStringLiteral("Arrêt après ") + QString::number(n) + QStringLiteral(" membre(s) : ") + erreur;
}

Json lignes(const QString &orgId, const QList<PersonneImport> &personnes)
{
    Json r = Json::array();
    r.get_ref<Json::array_t &>().reserve(size_t(personnes.size()));
    for (const PersonneImport &p : personnes) {
        // Reserved: a growing map copies the values it already holds.
        Json l = Json::object();
        l.get_ref<Json::object_t &>().reserve(5);
        // A fresh identifier is drawn at each call, so building the rows twice for the same
        // persons gives different members.
        l["id"] = u8(horsligne::nouvelId());
        l["organisation_id"] = u8(orgId);
        l["nom_complet"] = u8(verification::nomLu(p.nomComplet));
        l["telephone"] = u8(p.telephone.trimmed());
        l["email"] = u8(p.email.trimmed());
        r.push_back(std::move(l));
    }
    return r;
}

QList<Json> lots(const QString &orgId, Json lignes, int taille)
{
    QList<Json> r;
    Json lot = Json::array();
    // The rows are moved out of the by-value parameter rather than copied. With 1200 rows and
    // batches of 500, the result holds 500, 500 and 200, in order.
    for (Json &l : lignes) {
        lot.push_back(operations::membre(orgId, std::move(l)));
        if (int(lot.size()) >= taille) {
            r << std::move(lot);
            // A moved-from value must not be relied on as an empty array, so the batch is created
            // anew.
            lot = Json::array();
        }
    }
    if (!lot.empty())
        r << std::move(lot);
    return r;
}

QString titreResume(int n)
{
    return QString::number(n) + QStringLiteral(" membre(s) ajouté(s)");
}

QString texteResume(const QStringList &requis)
{
    QString t =
        QStringLiteral("Ils reçoivent leur numéro au moment de l'envoi au serveur (tout de suite avec Internet, "
                       "sinon dès que la connexion revient).");
    // Phone and e-mail are left out because lignes() already writes those two from the source; the
    // other required fields are named for completion.
    QStringList restants;
    for (const QString &c : requis)
        if (c != QLatin1String("telephone") && c != QLatin1String("email"))
            restants << membreform::libelle(c);
    if (!restants.isEmpty())
        t += QStringLiteral("\n\nÀ compléter dans leur fiche (obligatoire pour ce groupe) : ")
            + restants.join(QStringLiteral(", "))
            + QStringLiteral(". Les fiches incomplètes apparaissent dans les Alertes.");
    return t;
}

} // namespace revue_import
