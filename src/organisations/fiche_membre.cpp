/*
 * Gathers the figures of one member and turns them into display texts, movement rows and receipt
 * contents. vue comes first: it filters the organisation's data down to the member and fills a
 * Vue, which the alert functions and several text functions then read. The later part prepares
 * fine operations: lignesReglement and lignesAnnulation share lignesParDevise, which calls
 * mouvement for each currency owed. Rows and receipts are returned to the caller and not stored
 * here.
 */
#include "organisations/fiche_membre.h"

#include "cash/journal.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "engine/devises.h"

#include <QSet>

namespace fiche_membre {

namespace {

const QString kMoins = QStringLiteral("\u2212 ");

// A module list that is not an array counts as having no module, so every section is then off. The
// is_string test must come first, because get_ref throws on an entry of another type.
bool contient(const Json &liste, const char *code)
{
    if (!liste.is_array())
        return false;
    for (const Json &m : liste)
        if (m.is_string() && m.get_ref<const std::string &>() == code)
            return true;
    return false;
}

// Missing and null both give no value, but an empty string is returned as it is; texteDetail is
// where blank text is treated like an absent one.
std::optional<QString> texteOuRien(const Json &membre, std::string_view cle)
{
    const Json *v = json::trouver(membre, cle);
    if (!v || v->is_null())
        return std::nullopt;
    return json::enTexte(*v);
}

// Falls back to 2 decimals when the function itself is empty, since calling an empty one would
// throw.
QString montantTexte(double montant, const QString &devise, const Decimales &decimales)
{
    return Montant::texteDe(montant, devise, decimales ? decimales(devise) : 2);
}

} // namespace

// Gives a function that can always be called: a null pointer yields 2 for every currency, and a
// code missing from the table yields 2 as well.
Decimales decimalesDe(const InfoDevises *devises)
{
    if (!devises)
        return [](const QString &) { return 2; };
    // The table is copied: the function outlives the page's load.
    const QHash<QString, int> table = devises->decimales;
    return [table](const QString &code) { return table.value(code, 2); };
}

Sections sections(const Json &modules)
{
    return Sections{.epargne = contient(modules, "epargne"),
        .sanctions = contient(modules, "sanctions"),
        .reunions = contient(modules, "reunions"),
        .credit = contient(modules, "credit")};
}

// Only the exact letters F and M are recognised. Any other value gives an empty text, which
// details turns into an absent value and the full sheet into no line at all.
QString sexe(const Json &membre)
{
    const QString s = json::valeurTexte(membre, "sexe");
    if (s == u"F")
        return QStringLiteral("Féminin");
    if (s == u"M")
        return QStringLiteral("Masculin");
    return {};
}

// The list always has the same rows in the same order, with no value where the record has none, so
// a page can show what remains to be filled in. The birth date is checked for blanks before it is
// formatted as a date.
QList<Detail> details(const Json &membre)
{
    const QString s = sexe(membre);
    const std::optional<QString> naissance = texteOuRien(membre, "date_naissance");
    return {
        {QStringLiteral("Sexe"), s.isEmpty() ? std::nullopt : std::optional<QString>(s)},
        {QStringLiteral("Date de naissance"),
            naissance && !naissance->trimmed().isEmpty() ? std::optional<QString>(credits::dateFr(*naissance))
                                                         : std::nullopt},
        {QStringLiteral("Téléphone"), texteOuRien(membre, "telephone")},
        {QStringLiteral("E-mail"), texteOuRien(membre, "email")},
        {QStringLiteral("Domicile"), texteOuRien(membre, "domicile")},
        {QStringLiteral("N° pièce d'identité"), texteOuRien(membre, "piece_identite")},
        {QStringLiteral("Profession"), texteOuRien(membre, "profession")},
        {QStringLiteral("Personne à contacter"), texteOuRien(membre, "personne_contact")},
    };
}

// Blank text counts as not filled in, but a real value is returned untrimmed.
QString texteDetail(const std::optional<QString> &valeur)
{
    if (!valeur || valeur->trimmed().isEmpty())
        return QString::fromUtf8(nonRenseigne);
    return *valeur;
}

// Compares text, which is right only while both dates are written year first with padded months
// and days. The first day of the cycle is included, even when followed by a time, since a longer
// string with the same beginning sorts after it. An empty day is outside as soon as a start is
// set.
bool dansCycle(const std::optional<QString> &debut, const QString &jour)
{
    return !debut || jour.compare(*debut) >= 0;
}

// Works in two steps because a presence carries no date here, only a meeting id: first the ids of
// the cycle's meetings are collected, then the member's presences at those meetings are counted by
// status. A presence pointing to an older or unknown meeting is ignored.
QHash<QString, qint64> comptesPresence(
    const Json &reunions, const Json &presences, const Json &cfg, const QString &membreId)
{
    const std::optional<QString> debut = regles::debutCycle(cfg);
    QSet<QString> duCycle;
    if (reunions.is_array())
        for (const Json &r : reunions)
            if (dansCycle(debut, json::valeurTexte(r, "date_reunion")))
                duCycle.insert(json::valeurTexte(r, "id"));
    QHash<QString, qint64> comptes;
    const std::string id = u8(membreId);
    if (presences.is_array())
        for (const Json &p : presences) {
            // A row is dropped only if both readings of the member id differ from the one wanted.
            if (json::vue(p, "membre_id") != id && json::valeurTexte(p, "membre_id") != membreId)
                continue;
            if (duCycle.contains(json::valeurTexte(p, "reunion_id")))
                ++comptes[json::valeurTexte(p, "statut")];
        }
    return comptes;
}

QList<Ponctualite> ponctualite(const QHash<QString, qint64> &comptes)
{
    // Fixes the order of the lines. A status outside this list is counted by comptesPresence but
    // not shown.
    static const QList<QPair<QString, QString>> statuts = {
        {QStringLiteral("present"), QStringLiteral("Présent")},
        {QStringLiteral("retard"), QStringLiteral("En retard")},
        {QStringLiteral("excuse"), QStringLiteral("Absent excusé")},
        {QStringLiteral("malade"), QStringLiteral("Malade")},
        {QStringLiteral("absent"), QStringLiteral("Absent injustifié")},
    };
    QList<Ponctualite> r;
    for (const auto &[statut, libelle] : statuts) {
        const qint64 n = comptes.value(statut, 0);
        // Statuses with no presence are kept with 0. The last field is set only for unexcused
        // absences, from the first one: 4 "present" and 1 "absent" give "Présent : 4" unmarked and
        // "Absent injustifié : 1" marked.
        r << Ponctualite{statut, libelle + QStringLiteral(" : ") + QString::number(n), statut == u"absent" && n >= 1};
    }
    return r;
}

// The recorded status takes precedence over the calculation: a loan marked "solde" gives no value
// whatever its computed remainder. Callers must therefore handle both no value and 0.
std::optional<qint64> resteDe(const EtatCredit &e)
{
    if (json::valeurTexte(e.credit, "statut") == u"solde")
        return std::nullopt;
    return e.reste.total();
}

// Late periods alone are not enough: a loan that has since been settled is no longer late.
bool enRetard(const EtatCredit &e)
{
    return e.periodesRetard >= 1 && !e.solde();
}

LigneCredit ligneCredit(const EtatCredit &e)
{
    const QString devise = json::valeurTexte(e.credit, "devise_code");
    const QString echeance = credits::dateFr(json::champ(e.credit, "echeance"));
    const std::optional<qint64> reste = resteDe(e);
    LigneCredit l;
    l.id = json::valeurTexte(e.credit, "id");
    l.enRetard = enRetard(e);
    // The later read of *reste relies on this flag, which is true only when a value exists and is
    // not zero. No value and 0 both end up as "Soldé".
    l.resteDu = reste && *reste != 0;
    l.titre = Montant(e.capital, devise, e.decimales).texte();
    l.sousTitre = (l.enRetard ? QStringLiteral("En retard · échéance ") : QStringLiteral("Échéance ")) + echeance;
    l.reste = l.resteDu ? Montant(*reste, devise, e.decimales).texte() : QStringLiteral("Soldé");
    return l;
}

// Looks for a title in three places, from the most precise to the least: the category in the
// details, the label of the type, then the raw type so that an unknown one still shows something.
// A row from lignesReglement thus reads "Règlement des amendes" and not the label of "sanction".
QString titreMouvement(const Json &mouvement)
{
    const Json *det = json::trouver(mouvement, "details");
    if (det && det->is_object()) {
        const Json *c = json::trouver(*det, "categorie");
        if (c && !c->is_null())
            return json::enTexte(*c);
    }
    const QString type = json::valeurTexte(mouvement, "type");
    const QString libelle = journal::libelleType(type);
    return libelle.isEmpty() ? type : libelle;
}

// Neutral is tested before outgoing, so it wins if a type were both. Whatever is neither counts as
// incoming, unknown types included.
Sens sensDe(const Json &mouvement)
{
    const Json &type = json::champ(mouvement, "type");
    if (credits::estNeutre(type))
        return Sens::Neutre;
    if (credits::estSortie(type))
        return Sens::Sortie;
    return Sens::Entree;
}

// The sign comes from the movement's type, not from the stored amount: 20 reads as +20 for an
// incoming type, −20 for an outgoing one and plain 20 for a neutral one.
QString montantSigne(const Json &mouvement, const Decimales &decimales)
{
    const QString signe = [&] {
        switch (sensDe(mouvement)) {
        case Sens::Neutre: return QString();
        case Sens::Sortie: return kMoins;
        case Sens::Entree: break;
        }
        return QStringLiteral("+ ");
    }();
    return signe
        + montantTexte(json::nombre(mouvement, "montant"), json::valeurTexte(mouvement, "devise_code"), decimales);
}

// Reads the list backwards, so its last rows come first, newest on top if the input is in date
// order. It stops after max rows; a max of zero or less gives an empty list.
QList<LigneHistorique> historique(const Json &mouvementsDuMembre, const Decimales &decimales, int max)
{
    QList<LigneHistorique> r;
    if (!mouvementsDuMembre.is_array())
        return r;
    for (auto it = mouvementsDuMembre.rbegin(); it != mouvementsDuMembre.rend() && r.size() < max; ++it)
        r << LigneHistorique{titreMouvement(*it), credits::dateFr(json::champ(*it, "date_mouvement")),
            montantSigne(*it, decimales), sensDe(*it)};
    return r;
}

Vue vue(const DonneesOrg &d, const InfoDevises *devises, const QString &membreId, const QDateTime &maintenant)
{
    // The Vue starts empty and is filled in stages. The member's record may stay unset, with
    // trouve telling so, while the sections, configuration and figures are still worked out.
    Vue v;
    v.sections = sections(d.modules());
    v.reference = json::texte(d.org(), "devise_reference");
    v.parts = ConfigParts::de(d.cfg());
    // The figures are gathered even for an id no longer among the members:
    // the full sheet of a removed member still lists its movements.
    if (const Json *m = d.membre(membreId)) {
        v.trouve = true;
        v.membre = *m;
    }
    const std::string id = u8(membreId);

    // The member's loans, then one pass over the movements for the rows of
    // the member and of those loans: every figure below reads only them.
    QSet<QString> prets;
    // The loan ids must be known before the movements are read, since a loan's row is recognised
    // by its credit_id.
    for (const Json &c : d.credits())
        if (json::vue(c, "membre_id") == id)
            prets.insert(json::valeurTexte(c, "id"));
    Json desPrets = Json::array();
    for (const Valeur mv : d.mouvements()) {
        // A row can belong to the member, to one of the member's loans, or to both. A repayment
        // bearing the member's id goes into mouvements and desPrets, but enters lies only once. A
        // loan row under another member id still counts for the loan, not for the member's own
        // figures.
        const bool siens = json::vue(mv, "membre_id") == id;
        const bool dUnPret =
            !prets.isEmpty() && !json::estNul(mv, "credit_id") && prets.contains(json::valeurTexte(mv, "credit_id"));
        if (siens)
            v.mouvements.push_back(mv.enJson());
        if (dUnPret)
            desPrets.push_back(mv.enJson());
        if (siens || dUnPret)
            v.lies.push_back(mv.enJson());
    }
    // Both rules return results keyed by member id. They are given only this member's rows, so the
    // single entry under id is read back.
    const Json parts = regles::partsParMembre(v.mouvements, v.parts);
    v.partsDetenues = json::entier(parts, id);
    const Json dues = regles::amendesDues(v.mouvements);
    v.amendes = json::carte(dues, id);
    v.epargne = d.epargneDe(membreId);
    v.presences = comptesPresence(d.reunions(), d.presences(), d.cfg(), membreId);
    if (!prets.isEmpty()) {
        const Decimales dec = decimalesDe(devises);
        const Json &tous = d.credits();
        // Goes by index because d.credit(i) needs the position in the full list, not in the
        // member's own. prets and credits are filled together, so the same index designates the
        // same loan in both.
        for (qsizetype i = 0; i < qsizetype(tous.size()); ++i) {
            const Json &c = tous[size_t(i)];
            if (json::vue(c, "membre_id") == id) {
                v.prets.push_back(c);
                v.credits << credits::etatCredit(
                    d.credit(i), desPrets, dec(json::valeurTexte(c, "devise_code")), maintenant);
            }
        }
    }
    return v;
}

// Narrows the organisation's data to one member in the shape calculerAlertes reads. The Vue must
// come from vue with the same data and member id, since its rows are reused without a new check.
Json donneesDuMembre(const DonneesOrg &d, const Vue &v, const QString &membreId)
{
    const std::string id = u8(membreId);
    // Copies only the rows bearing the member's id. Meetings, settings and modules below are
    // passed whole, as they are not filtered by member.
    const auto siens = [&id](const Json &liste) {
        Json r = Json::array();
        for (const Json &l : liste)
            if (json::vue(l, "membre_id") == id)
                r.push_back(l);
        return r;
    };
    Json b = Json::object();
    b["m"] = v.trouve ? Json::array({v.membre}) : Json::array();
    // lies rather than mouvements, so that the rows of the member's loans are there even when they
    // bear another member id.
    b["mv"] = v.lies;
    b["cr"] = v.prets;
    b["crAttente"] = siens(d.creditsEnAttente());
    b["pres"] = siens(d.presences());
    b["rec"] = siens(d.recus());
    b["reun"] = d.reunions();
    b["cfg"] = d.cfg();
    b["mods"] = d.modules();
    return b;
}

// The calculation may also return alerts that concern no member or another one; they are dropped
// here, and the order of the others is kept.
QList<Alerte> alertesDuMembre(const DonneesOrg &d, const Vue &v, const InfoDevises *devises, const QString &membreId)
{
    QList<Alerte> r;
    for (const Alerte &a : alertes::calculerAlertes(donneesDuMembre(d, v, membreId), devises))
        if (a.membreId == membreId)
            r << a;
    return r;
}

// The suffix marks a record whose en_attente flag is set, so the user can tell it has not been
// sent yet.
QString sousTitreIdentite(const Json &membre)
{
    QString t = QStringLiteral("Membre n° ") + json::valeurTexte(membre, "numero");
    if (json::booleen(membre, "en_attente"))
        t += QStringLiteral(" · en attente d'envoi");
    return t;
}

// Empty when the share settings are not usable, which callers must expect. Otherwise it shows the
// count and the unit value without multiplying them: 3 shares of 10 read as "3 part(s) × 10" in
// the reference currency.
QString ligneParts(const Vue &v, const Decimales &decimales)
{
    if (!v.parts.utilisable())
        return {};
    return QString::number(v.partsDetenues) + QStringLiteral(" part(s) × ")
        + montantTexte(v.parts.valeur, v.reference, decimales);
}

// Savings are labelled in the organisation's reference currency, unlike fines, which texteAmendes
// lists by currency.
QString texteEpargne(const Vue &v, const Decimales &decimales)
{
    return montantTexte(v.epargne, v.reference, decimales);
}

QString texteAmendes(const Vue &v, const Decimales &decimales)
{
    return QStringLiteral("Amendes à payer : ") + credits::montantsTexte(v.amendes, decimales);
}

// --- The fine actions ---------------------------------------------------

Json mouvement(const Json &org, const QString &membreId, const QString &type, const QString &devise, double montant,
    Json details, const QString &creePar, const QDate &jour)
{
    Json l = Json::object();
    // The id is made here, before anything is sent, so a receipt can take its number from the row
    // at once.
    l["id"] = u8(horsligne::nouvelId());
    l["organisation_id"] = json::champ(org, "id");
    l["membre_id"] = u8(membreId);
    l["type"] = u8(type);
    l["devise_code"] = u8(devise);
    // Stored as given, without a sign; montantSigne later derives the direction from the type.
    l["montant"] = montant;
    l["cree_par"] = u8(creePar);
    // Anything other than an object is replaced by an empty one, so every row has a details
    // object.
    l["details"] = details.is_object() ? std::move(details) : Json::object();
    l["date_mouvement"] = u8(credits::jour(jour));
    return l;
}

// Only the severity "grave" is spelled out; other values add nothing to the amount.
QString sousTitreSanction(const Sanction &s)
{
    QString t = regles::fmtTaux(s.montant) + u' ' + s.devise;
    if (s.gravite == u"grave")
        t += QStringLiteral(" · grave");
    return t;
}

// The wording for a fine that is noted but remains to be paid, as opposed to recuSanction, which
// shows an amount taken out.
QString annonceDifferee(const Sanction &s)
{
    return QStringLiteral("Amende notée : ") + regles::fmtTaux(s.montant) + u' ' + s.devise
        + QStringLiteral(" à payer.");
}

namespace {

// Builds one row per currency, because a movement holds a single currency. Debts of USD 5 and EUR
// 0 give one row, for USD. The result is empty when amendes is not an object or nothing is owed,
// so check it before taking a first row. details is called for each row, giving each its own
// object.
Json lignesParDevise(const Json &org, const QString &membreId, const Json &amendes, const QString &type,
    const std::function<Json()> &details, const QString &creePar, const QDate &jour)
{
    Json lignes = Json::array();
    if (!amendes.is_object())
        return lignes;
    for (auto it = amendes.begin(); it != amendes.end(); ++it) {
        // Only what is owed: a row never carries a zero or negative amount.
        if (!it.value().is_number() || !(it.value().get<double>() > 0))
            continue;
        lignes.push_back(
            mouvement(org, membreId, type, qs(it.key()), it.value().get<double>(), details(), creePar, jour));
    }
    return lignes;
}

} // namespace

// Settles the whole of each debt in amendes, with no partial amount. The rows have the type
// "sanction", which the full sheet counts among the fees paid.
Json lignesReglement(
    const Json &org, const QString &membreId, const Json &amendes, const QString &creePar, const QDate &jour)
{
    return lignesParDevise(
        org, membreId, amendes, QStringLiteral("sanction"),
        [] {
            return Json{{"categorie", "Règlement des amendes"}, {"dette", true}};
        },
        creePar, jour);
}

// Same path as a settlement but with the type "amende_annulee", which is not among the full
// sheet's fees: the debt is dropped without counting as paid. A blank reason is not refused here;
// motifValide does that.
Json lignesAnnulation(const Json &org, const QString &membreId, const Json &amendes, const QString &motif,
    const QString &creePar, const QDate &jour)
{
    const std::string m = u8(motif.trimmed());
    // The reason is captured by value, so each row gets its own copy of the same trimmed text.
    return lignesParDevise(
        org, membreId, amendes, QStringLiteral("amende_annulee"),
        [m] {
            return Json{{"categorie", "Amende annulée"}, {"motif", m}};
        },
        creePar, jour);
}

// Returns the trimmed reason, or no value when only spaces were typed, so a caller can refuse the
// cancellation.
std::optional<QString> motifValide(const QString &saisi)
{
    const QString t = saisi.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

recu::ParamsRecu recuSanction(const Json &org, const Json &membre, const Sanction &s, const Json &ligne,
    const Json &amendesAvant, const Decimales &decimales)
{
    // The same text serves before and after: the sanction on this receipt is shown as paid, so it
    // leaves the fines already owed unchanged.
    const QString dues = credits::montantsTexte(amendesAvant, decimales);
    return recu::ParamsRecu{
        .orgId = json::valeurTexte(org, "id"),
        .orgNom = json::valeurTexte(org, "nom"),
        .membre = membre,
        .numero = recu::numeroCourt(json::valeurTexte(ligne, "id")),
        .titre = QStringLiteral("Reçu de sanction"),
        .type = QStringLiteral("sanction"),
        .operation = {LigneDoc{.libelle = s.nom,
            .valeur = kMoins + montantTexte(s.montant, s.devise, decimales),
            .gras = true,
            .enRouge = true}},
        .avant = {LigneDoc{.libelle = QStringLiteral("Amendes à payer"), .valeur = dues}},
        .apres = {LigneDoc{.libelle = QStringLiteral("Amendes à payer"), .valeur = dues}},
    };
}

// amendes must be the debts as they stood before the settlement, the same object given to
// lignesReglement. The receipt takes them as fully paid, hence the fixed "0" afterwards. A
// settlement in several currencies makes several rows but one receipt, numbered from the first
// row's id.
recu::ParamsRecu recuReglement(
    const Json &org, const Json &membre, const Json &amendes, const Json &premiereLigne, const Decimales &decimales)
{
    const QString dues = credits::montantsTexte(amendes, decimales);
    return recu::ParamsRecu{
        .orgId = json::valeurTexte(org, "id"),
        .orgNom = json::valeurTexte(org, "nom"),
        .membre = membre,
        .numero = recu::numeroCourt(json::valeurTexte(premiereLigne, "id")),
        .titre = QStringLiteral("Reçu de règlement d'amendes"),
        .type = QStringLiteral("amendes"),
        .operation = {LigneDoc{
            .libelle = QStringLiteral("Amendes réglées"), .valeur = kMoins + dues, .gras = true, .enRouge = true}},
        .avant = {LigneDoc{.libelle = QStringLiteral("Amendes à payer"), .valeur = dues}},
        .apres = {LigneDoc{.libelle = QStringLiteral("Amendes à payer"), .valeur = QStringLiteral("0"), .gras = true}},
    };
}

} // namespace fiche_membre
