/*
 * Turns a donor row, the access row reported by the server and the owner's typed entries into
 * labels, a state, a card, its buttons and the rows or parameters to send. genreCarte picks the
 * kind of card and boutons its buttons; both rely on sansAcces, so they agree on which conventions
 * give no access. The state that boutons and parametresInvitation compare is a code such as etat
 * returns, and etats gives its label. The only data kept between calls is the constant label
 * tables. The functions at the end read and write the database, the last two on the shares table.
 */
#include "donors/portail_bailleur.h"

#include "base/asynchrone.h"
#include "base/horloge.h"
#include "core/insertions.h"
#include "core/requetes.h"
#include "engine/credits.h"
#include "platform/db.h"

namespace portail_bailleur {

const Table &rubriques()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference. The order matters beyond display: vuesDepart copies the keys in this order when a
    // donor has no list of his own.
    static const Table t = {
        {QStringLiteral("finances"), QStringLiteral("Rapports financiers (épargne, caisse, dépenses)")},
        {QStringLiteral("indicateurs"), QStringLiteral("Statistiques (membres, réunions, présence)")},
        {QStringLiteral("credits"), QStringLiteral("État des crédits (et ceux qu'il finance)")},
        {QStringLiteral("remboursement"), QStringLiteral("Taux de remboursement")},
        {QStringLiteral("par"), QStringLiteral("Portefeuille à risque (PAR)")},
        {QStringLiteral("fonds"), QStringLiteral("Évolution de ses fonds")},
        {QStringLiteral("utilisation"), QStringLiteral("Utilisation de ses fonds")},
        {QStringLiteral("projets"), QStringLiteral("Rapports de projets")},
        {QStringLiteral("resultats"), QStringLiteral("Résultats des activités")},
        {QStringLiteral("documents"), QStringLiteral("Documents justificatifs")},
    };
    return t;
}

// These codes are compared as literals in etat, boutons and parametresInvitation, so a code
// renamed here must be renamed there too.
const Table &etats()
{
    static const Table t = {
        {QStringLiteral("aucune"), QStringLiteral("Pas encore invité")},
        {QStringLiteral("invite"), QStringLiteral("Invitation envoyée, pas encore acceptée")},
        {QStringLiteral("invitation_expiree"), QStringLiteral("Invitation expirée")},
        {QStringLiteral("actif"), QStringLiteral("Accès actif")},
        {QStringLiteral("suspendu"), QStringLiteral("Accès suspendu")},
        {QStringLiteral("revoque"), QStringLiteral("Accès révoqué")},
        {QStringLiteral("expire"), QStringLiteral("Accès expiré (date de fin passée)")},
    };
    return t;
}

const Table &actions()
{
    static const Table t = {
        {QStringLiteral("invitation"), QStringLiteral("Invitation envoyée")},
        {QStringLiteral("acceptation"), QStringLiteral("Invitation acceptée")},
        {QStringLiteral("consultation"), QStringLiteral("Consultation du tableau de bord")},
        {QStringLiteral("droits_modifies"), QStringLiteral("Rubriques modifiées")},
        {QStringLiteral("suspension"), QStringLiteral("Accès suspendu")},
        {QStringLiteral("reactivation"), QStringLiteral("Accès réactivé")},
        {QStringLiteral("revocation"), QStringLiteral("Accès révoqué")},
    };
    return t;
}

const Table &categories()
{
    static const Table t = {
        {QStringLiteral("projets"), QStringLiteral("Rapport de projet")},
        {QStringLiteral("resultats"), QStringLiteral("Résultats des activités")},
        {QStringLiteral("documents"), QStringLiteral("Document justificatif")},
    };
    return t;
}

QString libelleOuCode(const Table &table, const QString &code)
{
    // An empty label counts as unknown, so a code the table lacks is shown raw instead of leaving
    // a blank.
    const QString l = bailleurs::libelle(table, code);
    return l.isEmpty() ? code : l;
}

QString _dateHeure(const QString &texte)
{
    const std::optional<QDateTime> m = Horloge::lireMoment(texte);
    if (!m)
        return {};
    // Converted before the date and time are taken apart, because the day may change too: 23:30
    // UTC is 00:30 the next day at UTC+1.
    const QDateTime l = m->toLocalTime();
    return credits::dateFr(credits::jour(l.date())) + QStringLiteral(" à ")
        + l.time().toString(QStringLiteral("HH:mm"));
}

void unawaitedSafe(std::function<QCoro::Task<>()> tache)
{
    asynchrone::fond<void>(std::move(tache));
}

QStringList vuesDepart(const Json &b)
{
    QStringList l;
    const Json *v = json::trouver(b, "vues");
    // An empty array is a choice and gives an empty list; only a missing or non-array value falls
    // through to the full set.
    if (v && v->is_array()) {
        for (const Json &x : *v) {
            const QString k = json::enTexte(x);
            // Duplicates are dropped and the first position kept: par, fonds, par gives par,
            // fonds. Keys unknown to rubriques are kept as they are.
            if (!l.contains(k))
                l << k;
        }
        return l;
    }
    for (const auto &[cle, lib] : rubriques())
        l << cle;
    return l;
}

Json ligneAcces(const Json &liste, const QString &bailleurId)
{
    // The first matching row wins. A list that is not an array ends in the default row below, so
    // the caller can read etat in either case.
    if (liste.is_array())
        for (const Json &r : liste)
            if (r.is_object() && json::valeurTexte(r, "bailleur_id") == bailleurId)
                return r;
    return Json{{"etat", "aucune"}};
}

QString etat(const Json &b, const std::optional<Json> &acces)
{
    // A loaded row decides alone, even against equipe_id; the guess below serves only while acces
    // is empty.
    if (acces)
        return json::valeurTexte(*acces, "etat");
    return json::estNul(b, "equipe_id") ? QStringLiteral("aucune") : QStringLiteral("invite");
}

Json parametresInvitation(
    const Json &bailleurId, const Json &vues, int jours, const std::optional<QDate> &fin, const QString &etat)
{
    Json p{{"p_bailleur", bailleurId}, {"p_vues", vues}, {"p_jours", jours}};
    if (fin)
        p["p_fin"] = u8(credits::jour(*fin));
    // For the other states the key is left out, not sent as false.
    if (etat == QLatin1String("invite") || etat == QLatin1String("invitation_expiree"))
        p[requetes::kInviteSeulement] = true;
    return p;
}

Json partagesVisibles(const Json &partages, const QString &bailleurId)
{
    Json l = Json::array();
    if (partages.is_array())
        for (const Json &p : partages)
            if (p.is_object() && json::estNul(p, "retire_le")
                && (json::estNul(p, "bailleur_id") || json::valeurTexte(p, "bailleur_id") == bailleurId))
                l.push_back(p);
    return l;
}

std::optional<int> joursAcces(const std::optional<QDate> &fin, const QDate &auj)
{
    if (!fin)
        return std::nullopt;
    // The last day counts: an end today gives 0 + 1 = 1 day, an end yesterday gives -1 + 1 = 0 and
    // so none.
    const qint64 j = auj.daysTo(*fin) + 1;
    return j >= 1 ? std::optional<int>(int(j)) : std::nullopt;
}

QDate dateInitialeFin(const std::optional<QDate> &fin, const QDate &auj)
{
    if (!fin)
        return auj.addDays(365);
    return *fin < auj ? auj : *fin;
}

namespace {
bool sansAcces(const Json &b)
{
    return bailleurs::niveau(b) == u"aucun" || json::texte(b, "statut") == u"clos";
}
} // namespace

GenreCarte genreCarte(const Json &b, bool proprietaire)
{
    if (!proprietaire)
        return GenreCarte::Aucune;
    if (!sansAcces(b))
        return GenreCarte::Complete;
    // The convention gives no access from here on. A team row means he was invited once, so the
    // card must still offer a way to end that access, closed convention or not.
    if (!json::estNul(b, "equipe_id"))
        return GenreCarte::FinSeulement;
    return json::texte(b, "statut") == u"clos" ? GenreCarte::Aucune : GenreCarte::SansAcces;
}

QString noteSansAcces(const Json &b)
{
    // Tested first because a closed convention may also have the level aucun, and the closure is
    // then the reason given.
    if (json::texte(b, "statut") == u"clos")
        return QStringLiteral("Sa convention est close : il ne voit plus que le nom de l'organisation. Tu peux "
                              "encore suspendre ou révoquer l'accès qu'il avait reçu.");
    return QStringLiteral("Sa convention ne lui donne aucun accès. Modifie le bailleur et choisis « Tableau de bord » "
                          "ou « Lecture complète ».");
}

Boutons boutons(const Json &b, const QString &etat, bool portailAbsent)
{
    const bool invite = !json::estNul(b, "equipe_id");
    Boutons r;
    // Returns early so that inviter, enregistrer and reactiver keep their empty defaults: a
    // suspended access can be revoked here but not reactivated.
    if (invite && sansAcces(b)) {
        r.suspendre = etat == u"actif";
        r.revoquer = etat != u"revoque" && !portailAbsent;
        return r;
    }
    r.inviter = invite ? QStringLiteral("Nouveau lien et code") : QStringLiteral("Créer le lien et le code");
    // Saving rubrics and revoking depend on the portal being present on the server; inviting,
    // suspending and reactivating do not.
    r.enregistrer = invite && !portailAbsent;
    r.suspendre = etat == u"actif";
    r.reactiver = etat == u"suspendu";
    r.revoquer = invite && etat != u"revoque" && !portailAbsent;
    return r;
}

std::optional<QString> refusPartage(const QString &titre, const QString &lien)
{
    // Counted after trimming, so two letters padded with spaces are refused.
    if (titre.trimmed().size() < 3)
        return QStringLiteral("Donne un titre (au moins 3 caractères).");
    const QString l = lien.trimmed();
    // The link is optional, so blank passes; the scheme is compared in lower case, so capitals are
    // accepted.
    if (!l.isEmpty() && !l.toLower().startsWith(QLatin1String("https://")))
        return QStringLiteral("Le lien doit commencer par https://");
    return std::nullopt;
}

Json lignePartage(const QString &orgId, const QString &bailleurId, const QString &categorie, const QString &titre,
    const QString &periode, const QString &texte, const QString &lien, bool tous, const QString &id)
{
    Json r = Json::object();
    if (!id.isEmpty())
        r["id"] = u8(id);
    r["organisation_id"] = u8(orgId);
    // The absent key is what marks a share for all donors: partagesVisibles and sousTitrePartage
    // both test it for null.
    if (!tous)
        r["bailleur_id"] = u8(bailleurId);
    r["categorie"] = u8(categorie);
    r["titre"] = u8(titre.trimmed());
    // Blank optional texts are left out of the row rather than stored as empty strings.
    if (!periode.trimmed().isEmpty())
        r["periode"] = u8(periode.trimmed());
    if (!texte.trimmed().isEmpty())
        r["texte"] = u8(texte.trimmed());
    if (!lien.trimmed().isEmpty())
        r["lien"] = u8(lien.trimmed());
    return r;
}

QString sousTitrePartage(const Json &p)
{
    // For example projets, period 2025 and no donor give "Rapport de projet · 2025 · tous les
    // bailleurs".
    QString t = libelleOuCode(categories(), json::valeurTexte(p, "categorie"));
    const QString periode = json::valeurTexte(p, "periode");
    if (!periode.isEmpty())
        t += QStringLiteral(" · ") + periode;
    if (json::estNul(p, "bailleur_id"))
        t += QStringLiteral(" · tous les bailleurs");
    return t;
}

} // namespace portail_bailleur

namespace portail_bailleur {

QCoro::Task<Json> lireRecents(QString table, QString colonne, QString valeur, QString ordre, int limite)
{
    auto requete =
        appli::db().table(table).select(QStringLiteral("*")).eq(colonne, Json(u8(valeur))).order(ordre, false);
    // Zero or a negative limit means no limit, and the whole match is read.
    if (limite > 0)
        requete.limit(limite);
    return requete.executer();
}

QCoro::Task<Json> ajouterPartage(Json ligne)
{
    return insertions::inserer(QStringLiteral("partages_bailleur"), std::move(ligne));
}

QCoro::Task<Json> modifierPartage(Json partage, Json maj)
{
    insertions::exiger(QStringLiteral("partages_bailleur"), maj, true);
    // partage is the id value itself, not a share row: it is matched against the id column.
    auto t =
        appli::db().table(QStringLiteral("partages_bailleur")).update(maj).eq(QStringLiteral("id"), partage).executer();
    co_return co_await std::move(t);
}

} // namespace portail_bailleur
