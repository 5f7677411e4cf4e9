/*
 * Turns approval requests into what the interface shows and allows: status, card lines, buttons,
 * confirmation texts, counts and thresholds. Most of it is plain functions of the Json received;
 * the coroutines near the end read the validations table. The choice of buttons rests on the
 * status, then on who asked, then on the right to validate, then on whether the content could be
 * approved at all. Thresholds go the other way, from typed fields to the configuration map.
 */
#include "team/validations_vue.h"
#include "base/bornes_textes.h"
#include "base/extrait.h"
#include "base/libelles.h"
#include "base/montant.h"

#include "engine/credits.h"
#include "team/role_edition.h"
#include "team/validations.h"

namespace validations {

QString libelleNature(const QString &nature)
{
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("credit"), QStringLiteral("Crédit")},
        {QStringLiteral("retrait"), QStringLiteral("Retrait d'épargne")},
        {QStringLiteral("depense"), QStringLiteral("Dépense")},
        {QStringLiteral("capital"), QStringLiteral("Retrait de capital")},
        {QStringLiteral("bailleur"), QStringLiteral("Remboursement à un bailleur")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return libelleDe(table, nature, nature);
}

bool estLocale(const Json &demande)
{
    return json::booleen(demande, "_local");
}

bool estEnAttente(const Json &demande)
{
    return json::texte(demande, "statut") == QLatin1String("en_attente");
}

// A queued local row belongs to this device, so it counts as mine whatever moi holds. Elsewhere an
// empty moi is ruled out first, or it would match a row whose demande_par is empty too.
bool estMienne(const Json &demande, const QString &moi)
{
    if (estLocale(demande))
        return true;
    return !moi.isEmpty() && json::texte(demande, "demande_par") == moi;
}

// Every statut other than the three decided ones reaches the last return, where the local mark
// alone separates a request still to be sent from one awaiting a decision.
Statut statutDe(const Json &demande)
{
    const QString s = json::texte(demande, "statut");
    if (s == QLatin1String("approuvee"))
        return {QStringLiteral("Approuvée"), Teinte::Action};
    if (s == QLatin1String("refusee"))
        return {QStringLiteral("Refusée"), Teinte::Perte};
    if (s == QLatin1String("annulee"))
        return {QStringLiteral("Retirée"), Teinte::Muet};
    return {
        estLocale(demande) ? QStringLiteral("Pas encore envoyée") : QStringLiteral("En attente"), Teinte::Attention};
}

// The first refusal found wins, movement by movement in stored order; the check of the stated
// amount comes last.
std::optional<QString> refusApprobation(const Json &demande)
{
    for (const Json &mv : json::listeOuVide(demande, "contenu")) {
        if (!mv.is_object())
            return QStringLiteral("Mouvement illisible.");
        if (std::optional<QString> refus = bornes_textes::refusLigne(mv))
            return refus;
        const Json *montant = json::trouver(mv, "montant");
        // is_number comes before get, which cannot convert a text to a double. Writing !(x > 0)
        // rather than x <= 0 also refuses NaN, for which both comparisons are false.
        if (!montant || !montant->is_number() || !(montant->get<double>() > 0))
            return QStringLiteral(
                "Montant invalide : un mouvement porte un montant positif, son type en donne le sens.");
    }
    return refusMontantDemande(demande);
}

QString texteNonApprouvable(const QString &raison)
{
    return QStringLiteral("Cette demande ne peut pas être approuvée : ") + raison
        + QStringLiteral(" Refuse-la ; une nouvelle demande pourra être faite.");
}

// The order of the tests is the rule: a requester gets Retirer on their own waiting request even
// with the right to validate, so they are never offered the decision on it. The content is
// examined only for someone who may decide.
Boutons boutonsDe(const Json &demande, const QString &moi, bool peutValider)
{
    if (!estEnAttente(demande) || estLocale(demande))
        return Boutons::Aucun;
    if (estMienne(demande, moi))
        return Boutons::Retirer;
    if (!peutValider)
        return Boutons::Aucun;
    return refusApprobation(demande) ? Boutons::Refuser : Boutons::Decider;
}

namespace {
QString montantDe(const Json &m)
{
    return Montant::texteDe(json::nombre(m, "montant"), extrait::pourListe(json::vue(m, "devise_code"), 8), 2);
}

// A stored text as a card lists it: cut, and a word longer than a line
// given places to break (a zero-width space), so that the card keeps the
// window's width.
QString pourCarte(std::string_view texte)
{
    constexpr qsizetype kMotMax = 12;
    const QString t = extrait::pourListe(texte);
    QString r;
    r.reserve(t.size() + t.size() / kMotMax);
    qsizetype mot = 0;
    for (const QChar c : t) {
        mot = c.isSpace() ? 0 : mot + 1;
        // Counting restarts at each break: a word of 25 letters gets one before its 13th and its
        // 25th. A low surrogate is the second half of a character, so the break waits for the next
        // unit instead of splitting the pair.
        if (mot > kMotMax && !c.isLowSurrogate()) {
            r += QChar(0x200B);
            mot = 1;
        }
        r += c;
    }
    return r;
}
} // namespace

QString texteSorties(const Json &demande)
{
    const QString code = extrait::pourListe(json::vue(demande, "devise_code"), 8);
    const std::optional<QList<Montant>> sorties = sortiesDemande(demande);
    // No list means that a total could not be held; infinity is passed on so that the text comes
    // out as a dash with the currency, not as a figure.
    if (!sorties)
        return Montant::texteDe(qInf(), code, 2);
    if (sorties->isEmpty())
        return Montant::texteDe(0, code, 2);
    QStringList textes;
    for (const Montant &m : *sorties)
        textes << m.nombre() + u' ' + extrait::pourListe(m.devise(), 8);
    return textes.join(QStringLiteral(" + "));
}

QString titreDemande(const Json &demande)
{
    return libelleNature(pourCarte(json::vue(demande, "nature"))) + QStringLiteral(" · ") + texteSorties(demande);
}

QString libelleDemande(const Json &demande)
{
    return pourCarte(json::vue(demande, "libelle"));
}

QString ligneMembre(const Json &membre)
{
    return QStringLiteral("Membre : ") + json::valeurTexte(membre, "numero") + QStringLiteral(". ")
        + pourCarte(json::vue(membre, "nom_complet"));
}

QString ligneContenu(const Json &mouvement)
{
    QString t =
        QStringLiteral("• ") + pourCarte(json::vue(mouvement, "type")) + QStringLiteral(" : ") + montantDe(mouvement);
    const Json *details = json::trouver(mouvement, "details");
    const std::string_view motif = details ? json::vue(*details, "motif") : std::string_view();
    if (!motif.empty())
        t += QStringLiteral(" · ") + pourCarte(motif);
    return t;
}

QString ligneMotif(const Json &demande)
{
    const std::string_view motif = json::vue(demande, "motif");
    return motif.empty() ? QString() : QStringLiteral("Motif : ") + pourCarte(motif);
}

QString ligneDemandee(const Json &demande, const QString &moi)
{
    QString t = QStringLiteral("Demandée le ") + credits::dateFr(json::champ(demande, "demande_le"));
    if (estMienne(demande, moi))
        t += QStringLiteral(" (par toi)");
    return t;
}

QString texteDecision(const Json &demande, bool approuver)
{
    if (!approuver)
        return QStringLiteral("Rien ne sortira. Le demandeur verra ton motif.");
    return QStringLiteral("L'argent sortira aujourd'hui (") + texteSorties(demande)
        + QStringLiteral("). Vérifie la pièce et la personne.");
}

// Both lists keep the order received, so which 30 decided requests remain depends on the caller's
// sort. Waiting ones are not capped, and a row with any statut but en_attente goes with the
// decided.
QPair<Json, Json> partager(const Json &demandes)
{
    Json attente = Json::array();
    Json traitees = Json::array();
    if (demandes.is_array())
        for (const Json &d : demandes) {
            if (!d.is_object())
                continue;
            if (estEnAttente(d))
                attente.push_back(d);
            else if (traitees.size() < 30)
                traitees.push_back(d);
        }
    return {attente, traitees};
}

// With an empty moi nobody can be recognised, so every object row counts.
int compterAutres(const Json &lignes, const QString &moi)
{
    int n = 0;
    if (lignes.is_array())
        for (const Json &l : lignes)
            if (l.is_object() && (moi.isEmpty() || json::texte(l, "demande_par") != moi))
                ++n;
    return n;
}

QString texteSeuil(std::optional<double> seuil)
{
    return seuil ? roles::texteMontant(*seuil).replace(QLatin1Char('.'), QLatin1Char(',')) : QString();
}

// An empty field means no threshold and leaves no key. At the first wrong field the map is
// emptied, so that an erreur never comes with half of the thresholds.
LectureSeuils lireSeuils(const QList<QPair<QString, QString>> &champs)
{
    LectureSeuils r;
    for (const auto &[code, texte] : champs) {
        const QString t = texte.trimmed();
        if (t.isEmpty())
            continue;
        // Read as an amount of its currency: "5.000" is ambiguous, never 5.
        const Montant::Champ n = Montant::lireChamp(t, code, 2, QString());
        if (!n.ok() || !n.montant || !n.montant->estPositif()) {
            r.seuils = Json::object();
            r.erreur =
                QStringLiteral("Seuil ") + code + QStringLiteral(" : indique un montant positif, ou laisse vide.");
            return r;
        }
        r.seuils[u8(code)] = n.montant->valeur();
    }
    return r;
}

// cfg is a copy, so the caller's own stays as it was, and its other keys are kept. Whatever is not
// an object is replaced first, since a key cannot be set in a list or a text.
Json cfgAvecSeuils(Json cfg, const Json &seuils)
{
    if (!cfg.is_object())
        cfg = Json::object();
    Json v = Json::object();
    v["seuils"] = json::carteOuVide(seuils);
    cfg["validation"] = std::move(v);
    return cfg;
}

int equipiersActifs(const Json &equipe)
{
    int n = 0;
    if (equipe.is_array())
        for (const Json &e : equipe)
            if (json::texte(e, "statut") == QLatin1String("actif"))
                ++n;
    return n;
}

} // namespace validations

#include "core/droits.h"
#include "core/horsligne.h"
#include "platform/db.h"

namespace validations {

namespace {

// demande_par is fetched because compterAutres filters on it afterwards. The limit applies before
// that filter, so own requests take up part of the 100 rows.
QCoro::Task<Json> lireEnAttente(QString orgId)
{
    return appli::db()
        .table(QStringLiteral("validations"))
        .select(QStringLiteral("id, demande_par"))
        .eq(QStringLiteral("organisation_id"), Json(u8(orgId)))
        .eq(QStringLiteral("statut"), Json("en_attente"))
        .limit(100)
        .executer();
}

QCoro::Task<Json> lireUne()
{
    return appli::db().table(QStringLiteral("validations")).select(QStringLiteral("id")).limit(1).executer();
}

} // namespace

Json parametresDecision(const QString &id, bool approuver, const QString &motif)
{
    return Json{{"p_id", u8(id)}, {"p_approuver", approuver}, {"p_motif", u8(motif.trimmed())}};
}

Json parametresRetrait(const QString &id)
{
    return Json{{"p_id", u8(id)}};
}

// org is taken by value: a coroutine keeps its parameters across co_await, whereas a reference
// could outlive the caller's object. The right is tested first, which spares the request when the
// answer would be 0 anyway.
QCoro::Task<int> compterEnAttente(Json org)
{
    if (!equipe::peut(org, QStringLiteral("valider")))
        co_return 0;
    const QString moi = Local::utilisateurActuel();
    const QString orgId = json::texte(org, "id");
    try {
        std::function<QCoro::Task<Json>()> lecture = [orgId]() { return lireEnAttente(orgId); };
        auto tache = Local::net<Json>(std::move(lecture), 15);
        const Json lignes = co_await std::move(tache);
        co_return compterAutres(lignes, moi);
    } catch (...) {
        co_return 0;
    }
}

// The row read is dropped: finishing without an exception is the whole answer. Unlike
// compterEnAttente, nothing is caught here.
QCoro::Task<> sonderValidations()
{
    std::function<QCoro::Task<Json>()> lecture = []() { return lireUne(); };
    auto tache = Local::net<Json>(std::move(lecture), 15);
    co_await std::move(tache);
}

} // namespace validations
