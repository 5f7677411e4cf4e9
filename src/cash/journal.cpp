/*
 * Turns the rows of the movement ledger into what the operations journal shows, and builds the
 * rows that cancel a movement or decide on a cancellation. vue() reads the bundle once into a Vue,
 * which the state, filter and count functions then query without touching the bundle again.
 * annulationsPour() and validationsPour() use the same Vue to find the other rows of a transfer,
 * and pass each one to annulation() or validation(). Those two write the details keys that vue()
 * reads back on the next display, so the writing and reading sides must change together. Nothing
 * here saves or sends a row: the callers receive Json and sentences.
 */
#include "cash/journal.h"
#include "base/horloge.h"
#include "base/libelles.h"
#include "core/horsligne.h"
#include "engine/credits.h"

#include <algorithm>

namespace journal {

const QList<QPair<QString, QString>> &libellesTypes()
{
    // Built on the first call and kept for the whole run, so the reference returned stays valid
    // for callers that hold it.
    static const QList<QPair<QString, QString>> t = {
        {QStringLiteral("epargne"), QStringLiteral("Épargne")},
        {QStringLiteral("retrait"), QStringLiteral("Retrait")},
        {QStringLiteral("solidarite"), QStringLiteral("Solidarité")},
        {QStringLiteral("sanction"), QStringLiteral("Sanction payée")},
        {QStringLiteral("amende_due"), QStringLiteral("Amende à payer")},
        {QStringLiteral("amende_annulee"), QStringLiteral("Amende annulée")},
        {QStringLiteral("penalite"), QStringLiteral("Pénalité de retard")},
        {QStringLiteral("depense"), QStringLiteral("Dépense")},
        {QStringLiteral("decaissement_credit"), QStringLiteral("Crédit accordé")},
        {QStringLiteral("remboursement_capital"), QStringLiteral("Remboursement du capital")},
        {QStringLiteral("remboursement_interet"), QStringLiteral("Remboursement des intérêts")},
        {QStringLiteral("interet_retard"), QStringLiteral("Intérêt de retard")},
        {QStringLiteral("pret_recu"), QStringLiteral("Prêt reçu")},
        {QStringLiteral("subvention_recue"), QStringLiteral("Fonds reçu d'un bailleur")},
        {QStringLiteral("remboursement_bailleur"), QStringLiteral("Remboursement au bailleur")},
        {QStringLiteral("cotisation_tontine"), QStringLiteral("Cotisation de tontine")},
        {QStringLiteral("versement_tontine"), QStringLiteral("Cagnotte de tontine versée")},
        {QStringLiteral("transfert_sortie"), QStringLiteral("Transfert (sortie)")},
        {QStringLiteral("transfert_entree"), QStringLiteral("Transfert (entrée)")},
        {QStringLiteral("apport_capital"), QStringLiteral("Apport du créancier")},
        {QStringLiteral("retrait_capital"), QStringLiteral("Retrait du créancier")},
        {QStringLiteral("frais_credit"), QStringLiteral("Frais de dossier")},
        {QStringLiteral("annulation"), QStringLiteral("Demande d'annulation")},
        {QStringLiteral("validation"), QStringLiteral("Validation")},
        {QStringLiteral("autre"), QStringLiteral("Autre")},
    };
    return t;
}

QString libelleType(const QString &type)
{
    return libelleDe(libellesTypes(), type);
}

Json _det(const Json &ligne)
{
    const Json *d = json::trouver(ligne, "details");
    return d && d->is_object() ? *d : Json::object();
}

QString _libelle(const Json &ligne)
{
    const QString type = json::valeurTexte(ligne, "type");
    // Details that are not a map have no keys: every lookup below is null.
    const Json &det = json::champ(ligne, "details");
    if (type == u"annulation")
        return QStringLiteral("Demande d'annulation");
    if (type == u"validation")
        return json::estNul(det, "refuse") ? QStringLiteral("Annulation validée")
                                           : QStringLiteral("Annulation refusée");
    // This test comes before the transfer one, so a category replaces the type label whatever the
    // type, transfer legs included.
    if (!json::estNul(det, "categorie"))
        return json::valeurTexte(det, "categorie");
    // With the motif "Loyer", a transfert_sortie row gives "Transfert (sortie) · Loyer", while a
    // depense row gives just "Loyer".
    const QString libelle = libelleType(type);
    // Both legs of a transfer share their reason: each says which way it goes.
    if (type == u"transfert_sortie" || type == u"transfert_entree")
        return json::estNul(det, "motif") ? libelle : libelle + QStringLiteral(" · ") + json::valeurTexte(det, "motif");
    if (!json::estNul(det, "motif"))
        return json::valeurTexte(det, "motif");
    // libelleType() gives an empty text for a code outside the table; showing the raw code keeps
    // such a row from having a blank label.
    return libelle.isEmpty() ? type : libelle;
}

QString _quand(const Json &ligne)
{
    const Json &cree = json::champ(ligne, "cree_le");
    // A cree_le that is absent, not a string or unreadable falls through to the day of the
    // movement, so the row still shows a date.
    if (cree.is_string())
        if (const std::optional<QDateTime> m = Horloge::lireMoment(json::enTexte(cree)))
            return m->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return credits::dateFr(json::champ(ligne, "date_mouvement"));
}

namespace {

QString idDe(Valeur l)
{
    return json::texte(l, "id");
}

Valeur detailsDe(Valeur l)
{
    return json::trouver(l, "details");
}

bool estType(Valeur l, std::string_view type)
{
    return json::vue(l, "type") == type;
}

// The id of the movement a request wants cancelled. Empty when the details are not a map, which
// vue() relies on to leave such a request out of demandeDe.
QString cibleDe(Valeur demande)
{
    const Valeur d = detailsDe(demande);
    return d.is_object() ? json::texte(d, "annule") : QString();
}

// Details that are not a map count as not automatic, so the request waits for a decision instead
// of being taken as already in effect.
bool automatique(Valeur demande)
{
    const Valeur d = detailsDe(demande);
    return d.is_object() && json::booleen(d, "auto");
}

QString transfertDe(const Json &mouvement)
{
    return json::valeurTexte(mouvement, "transfert_id");
}

} // namespace

// Cancelled wins over pending, whatever requests exist. Otherwise only the latest request for the
// movement counts, and it makes the movement pending when it is neither automatic nor decided.
// Once a request is refused, its id is in decidees and the movement reads as normal again, so
// annulationsPour() can include it in a new cancellation.
Etat Vue::etat(Valeur l) const
{
    const QString id = idDe(l);
    if (annulees.contains(id))
        return Etat::annule;
    const auto d = demandeDe.constFind(id);
    if (d != demandeDe.cend() && !automatique(*d) && !decidees.contains(idDe(*d)))
        return Etat::enAttente;
    return Etat::normal;
}

std::optional<Valeur> Vue::ligne(const QString &id) const
{
    // Asked once per action: a scan costs less than an index of every row
    // built at each display.
    const std::string cle = id.toStdString();
    // The first pass compares the stored text directly and builds no QString per row. The slower
    // second pass runs only when this one finds nothing.
    for (const Valeur l : lignes)
        if (json::vue(l, "id") == cle)
            return l;
    for (const Valeur l : lignes)
        if (idDe(l) == id) // an id stored as a number
            return l;
    return std::nullopt;
}

// Works in passes whose order matters: the rows and cancelled ids first, then the decisions, then
// the requests. A request can be called pending only once all the decisions are known, and a
// validation row may stand before or after its request in the list.
Vue vue(Lignes tous, const Json &annulees)
{
    Vue v;
    v.lignes.reserve(tous.size());
    for (const Valeur l : tous)
        v.lignes.push_back(l);
    // Anything but an array leaves the set empty, and no movement then reads as cancelled. The
    // cancelled state comes from this list alone; it is not worked out from the validation rows.
    if (annulees.is_array())
        for (const Json &a : annulees)
            v.annulees.insert(json::enTexte(a));
    for (size_t i = 0; i < v.lignes.size(); ++i) {
        const Valeur l = v.lignes[i];
        if (!estType(l, "validation"))
            continue;
        const Valeur d = detailsDe(l);
        if (!d.is_object())
            continue;
        // Approval and refusal feed the same set, because both end the wait. The key under which
        // the request's id stands tells them apart, and _libelle() reads it for the label.
        for (const char *cle : {"valide", "refuse"}) {
            const Valeur c = json::trouver(d, cle);
            if (!c.is_null())
                v.decidees.insert(json::commeTexte(c));
        }
    }
    for (const Valeur l : v.lignes) {
        if (!estType(l, "annulation"))
            continue;
        const QString cible = cibleDe(l);
        if (!cible.isEmpty())
            v.demandeDe.insert(cible, l); // the later request wins
        // An automatic request needs nobody's decision, so it goes into demandeDe but not into the
        // list or count of those to validate.
        if (!automatique(l) && !v.decidees.contains(idDe(l)))
            v.enAttente.push_back(l);
    }
    return v;
}

// Any filter other than "attente" and "annulees" gives every row, requests and decisions included.
// The Vue is left untouched, so the counts on the chips do not depend on limite.
std::vector<Valeur> filtrer(const Vue &v, const QString &filtre, size_t limite)
{
    if (filtre == u"attente") {
        std::vector<Valeur> r = v.enAttente;
        if (r.size() > limite)
            r.resize(limite);
        return r;
    }
    std::vector<Valeur> r;
    if (filtre == u"annulees") {
        for (const Valeur l : v.lignes)
            if (v.annulees.contains(idDe(l)))
                r.push_back(l);
    } else {
        r = v.lignes;
    }
    // The sort key read once per row: a large journal sorts in one pass.
    std::vector<std::pair<std::string_view, size_t>> cles;
    cles.reserve(r.size());
    for (size_t i = 0; i < r.size(); ++i) {
        const Valeur c = json::trouver(r[i], "cree_le");
        // Keys compare as text, which orders ISO dates correctly. A row with only a day has a
        // shorter key: "2025-03-05" is less than "2025-03-05T09:07", so with newest first it comes
        // after the timed rows of the same day.
        cles.emplace_back(c.is_string() ? c.vue() : json::vue(r[i], "date_mouvement"), i);
    }
    // Newest first; equal keys keep the rows' order.
    const auto avant = [](const auto &a, const auto &b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    };
    // With 1000 rows and a limit of 400, partial_sort puts the 400 newest in front and leaves the
    // other 600 in no particular order, which is fine since the loop below stops at n. The default
    // limit is the largest size_t, so n is then the full count and everything is sorted. Neither
    // sort is stable, hence the row index in the comparison.
    const size_t n = std::min(limite, cles.size());
    if (n < cles.size())
        std::partial_sort(cles.begin(), cles.begin() + qsizetype(n), cles.end(), avant);
    else
        std::sort(cles.begin(), cles.end(), avant);
    std::vector<Valeur> trie;
    trie.reserve(n);
    for (size_t i = 0; i < n; ++i)
        trie.push_back(r[cles[i].second]);
    return trie;
}

QString puceAttente(const Vue &v)
{
    return QStringLiteral("À valider (%1)").arg(v.enAttente.size());
}
QString puceAnnulees(const Vue &v)
{
    return QStringLiteral("Annulées (%1)").arg(v.annulees.size());
}

QString secondeLigne(const Json &ligne, const Json &noms, const QString &moi, const Json &membres)
{
    QStringList parts;
    const QString auteur = json::valeurTexte(ligne, "cree_par");
    // noms is a map from user id to name. A name found there wins even for the signed-in user, so
    // "Par Moi" appears only when moi has no name in it.
    const QString nom = auteur.isEmpty() ? QString() : json::valeurTexte(noms, auteur.toStdString());
    if (!nom.isEmpty())
        parts << QStringLiteral("Par ") + nom;
    else if (!auteur.isEmpty() && auteur == moi)
        parts << QStringLiteral("Par Moi");
    else
        parts << QStringLiteral("Par Inconnu");
    parts << _quand(ligne);
    const QString appareil = json::valeurTexte(_det(ligne), "appareil");
    if (!appareil.isEmpty())
        parts << appareil;
    // A member id that matches nobody in membres adds nothing to the line, and the search stops at
    // the first match.
    const QString membre = json::valeurTexte(ligne, "membre_id");
    if (!membre.isEmpty() && membres.is_array())
        for (const Json &m : membres)
            if (json::valeurTexte(m, "id") == membre) {
                parts << QStringLiteral("Membre : ") + json::valeurTexte(m, "numero") + QStringLiteral(". ")
                        + json::valeurTexte(m, "nom_complet");
                break;
            }
    return parts.join(QStringLiteral(" · "));
}

// The owner is tested first and needs no entry in the team. When moi is the owner, or no owner is
// recorded, the answer depends on the team list, and anything but an array there means nobody
// else.
bool autreValideur(const Json &org, const Json &equipe, const QString &moi)
{
    const QString proprietaire = json::valeurTexte(org, "proprietaire_id");
    if (!proprietaire.isEmpty() && proprietaire != moi)
        return true;
    if (!equipe.is_array())
        return false;
    for (const Json &e : equipe) {
        const QString role = json::valeurTexte(e, "role");
        const QString user = json::valeurTexte(e, "user_id");
        // All the conditions must hold on the same entry: active, tied to an account, not moi, and
        // holding one of the two roles. An active treasurer without a user_id therefore does not
        // count.
        if (json::valeurTexte(e, "statut") == u"actif" && !user.isEmpty() && user != moi
            && (role == u"president" || role == u"tresorier"))
            return true;
    }
    return false;
}

bool propreDemande(const Json &demande, const QString &moi)
{
    return json::valeurTexte(demande, "cree_par") == moi;
}

// The type and the auto mark are tested first, so the team is scanned only for a row that claims
// to be automatic.
std::optional<QString> refusAutomatique(const Json &org, const Json &equipe, const QString &moi, const Json &ligne)
{
    if (json::vue(ligne, "type") != "annulation" || !json::booleen(_det(ligne), "auto")
        || !autreValideur(org, equipe, moi))
        return std::nullopt;
    return QStringLiteral(
        "Cette annulation ne peut pas être automatique : une autre personne (propriétaire, président ou trésorier) "
        "doit la valider.");
}

QString refusAuNomDAutrui()
{
    return QStringLiteral("Une demande d'annulation se fait en son propre nom.");
}

// Looks at the type alone. annulationsPour() does not call it, so the caller has to ask here
// before building the rows.
std::optional<QString> refusAnnulation(const Json &mouvement)
{
    if (json::valeurTexte(mouvement, "type") == u"decaissement_credit")
        return QStringLiteral(
            "Un crédit accordé ne s'annule pas ici : enregistre son remboursement complet, ou contacte "
            "Velmor.");
    return std::nullopt;
}

QString ligneDialogue(const Json &mouvement)
{
    return _libelle(mouvement) + QStringLiteral(" · ") + credits::fmtd(json::nombre(mouvement, "montant"), 2) + u' '
        + json::valeurTexte(mouvement, "devise_code");
}

QString noteDialogue(bool automatique)
{
    return automatique
        ? QStringLiteral("Tu es seul à pouvoir valider : le code de protection de l'organisation te sera "
                         "demandé.")
        : QStringLiteral("Une autre personne (propriétaire, président ou trésorier) devra valider. Rien "
                         "ne change avant sa validation.");
}

QString motifVide()
{
    return QStringLiteral("Le motif est obligatoire.");
}

QString refusPropreDemande()
{
    return QStringLiteral("Tu ne peux pas valider ta propre demande : une autre personne doit le faire.");
}

// The request copies the member, credit, currency and amount of its movement, so it can be
// displayed alone. The amount is copied as it stands, not negated: the type is what marks the row
// as a cancellation.
Json annulation(const QString &orgId, const Json &mouvement, const QString &motif, bool automatique, const QString &moi,
    const QDate &aujourdhui)
{
    Json l = Json::object();
    l["id"] = u8(horsligne::nouvelId());
    l["organisation_id"] = u8(orgId);
    l["membre_id"] = json::champ(mouvement, "membre_id");
    l["credit_id"] = json::champ(mouvement, "credit_id");
    l["type"] = "annulation";
    l["devise_code"] = json::champ(mouvement, "devise_code");
    l["montant"] = json::champ(mouvement, "montant");
    l["cree_par"] = u8(moi);
    // vue() finds the movement through "annule" and tells an automatic request by "auto". Renaming
    // either key would cut requests off from their movements.
    l["details"] = Json{{"annule", u8(json::valeurTexte(mouvement, "id"))},
        {"type_annule", json::champ(mouvement, "type")}, {"motif", u8(motif.trimmed())}, {"auto", automatique}};
    l["date_mouvement"] = u8(credits::jour(aujourdhui));
    return l;
}

// Takes the request, not the movement it targets: the id stored is the request's own, which is
// what vue() collects in decidees.
Json validation(const QString &orgId, const Json &demande, bool approuve, const QString &moi, const QDate &aujourdhui)
{
    Json l = Json::object();
    l["id"] = u8(horsligne::nouvelId());
    l["organisation_id"] = u8(orgId);
    l["membre_id"] = json::champ(demande, "membre_id");
    l["type"] = "validation";
    l["devise_code"] = json::champ(demande, "devise_code");
    l["montant"] = json::champ(demande, "montant");
    l["cree_par"] = u8(moi);
    // Just one of the two keys is written. The mere presence of a non-null "refuse" makes
    // _libelle() show a refusal.
    l["details"] = Json{{approuve ? "valide" : "refuse", u8(json::valeurTexte(demande, "id"))}};
    l["date_mouvement"] = u8(credits::jour(aujourdhui));
    return l;
}

// The movement asked for comes first and is added without looking at its state. Other legs follow
// only when they carry the same transfert_id and are in the normal state. For legs A and B,
// cancelling A gives two rows, or one if B is already pending or cancelled.
Json annulationsPour(const QString &orgId, const Vue &v, const Json &mouvement, const QString &motif, bool automatique,
    const QString &moi, const QDate &aujourdhui)
{
    Json r = Json::array();
    r.push_back(annulation(orgId, mouvement, motif, automatique, moi, aujourdhui));
    const QString transfert = transfertDe(mouvement);
    if (transfert.isEmpty())
        return r;
    const QString id = json::valeurTexte(mouvement, "id");
    for (const Valeur l : v.lignes) {
        // The Vue also holds requests and decisions, which are not legs and must not be cancelled.
        // The id test keeps the movement already added from getting a second request.
        if (estType(l, "annulation") || estType(l, "validation") || idDe(l) == id
            || json::texte(l, "transfert_id") != transfert || v.etat(l) != Etat::normal)
            continue;
        r.push_back(annulation(orgId, l.enJson(), motif, automatique, moi, aujourdhui));
    }
    return r;
}

// Goes from the request to its movement, from there to the transfer, then back to the pending
// requests whose movement belongs to that transfer. They all get the same decision. Whether moi
// may decide is not tested here; the caller does that with propreDemande().
Json validationsPour(
    const QString &orgId, const Vue &v, const Json &demande, bool approuve, const QString &moi, const QDate &aujourdhui)
{
    Json r = Json::array();
    r.push_back(validation(orgId, demande, approuve, moi, aujourdhui));
    const std::optional<Valeur> cible = v.ligne(json::valeurTexte(_det(demande), "annule"));
    // When the journal does not hold the target, or the target is no transfer leg, the text is
    // empty and the decision stays with the one request.
    const QString transfert = cible ? json::texte(*cible, "transfert_id") : QString();
    if (transfert.isEmpty())
        return r;
    const QString id = json::valeurTexte(demande, "id");
    // Walking enAttente rather than all rows keeps already decided and automatic requests from
    // getting another decision.
    for (const Valeur d : v.enAttente) {
        if (idDe(d) == id)
            continue;
        const std::optional<Valeur> autre = v.ligne(cibleDe(d));
        if (autre && json::texte(*autre, "transfert_id") == transfert)
            r.push_back(validation(orgId, d.enJson(), approuve, moi, aujourdhui));
    }
    return r;
}

} // namespace journal
