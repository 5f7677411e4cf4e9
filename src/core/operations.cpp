/*
 * Builds the queue's operations as JSON, labels them, lays them over the local bundle and judges
 * them before or after a sending. An operation is a map with "type", "org" and its type's own
 * keys. The list in types() ties each code to its label, its rule on a Superposition, the keys
 * whose shape bienFormee() checks and the rows refusContrat() judges table by table. The builders
 * at the end give inserted rows their ids when the operation is made, so sending it again names
 * the same rows.
 */
#include "core/operations.h"
#include "base/bornes_textes.h"
#include "base/contrat_donnees.h"
#include "base/montant.h"
#include "core/attente_appareil.h"

#include "core/horsligne.h"
#include "core/horsligne_etat.h"

#include <algorithm>

namespace operations {

namespace {

// A missing key or a value that is no list counts as "0", so a label can be made even for an
// operation bienFormee() would refuse.
QString nombreDe(const Json &m, std::string_view cle)
{
    const Json *v = json::trouver(m, cle);
    return QString::number(v && v->is_array() ? v->size() : 0);
}

// Starts every operation the builders return with the two keys bienFormee() requires as texts.
Json base(const char *code, const QString &org)
{
    Json op = Json::object();
    op["type"] = code;
    op["org"] = u8(org);
    return op;
}

// Entries that are no maps stay as they are, for avecId() would turn them into empty rows with an
// id and hide them from bienFormee(). Anything but a list becomes an empty list.
Json listeAvecIds(Json lignes)
{
    if (!lignes.is_array())
        return Json::array();
    for (Json &l : lignes)
        if (l.is_object())
            l = avecId(std::move(l));
    return lignes;
}

QString texteDe(const Json &op, std::string_view cle, std::string_view champ)
{
    return json::valeurTexte(json::carte(op, cle), champ);
}

QString lMembre(const Json &op)
{
    return QStringLiteral("Nouveau membre : ") + texteDe(op, "membre", "nom_complet");
}
QString lMembreMaj(const Json &)
{
    return QStringLiteral("Modification d'un membre");
}
QString lReunion(const Json &op)
{
    return QStringLiteral("Réunion du ") + texteDe(op, "reunion", "date_reunion") + QStringLiteral(" · ")
        + nombreDe(op, "mouvements") + QStringLiteral(" opération(s), ") + nombreDe(op, "presences")
        + QStringLiteral(" présence(s)");
}
// The money rows carry: their amounts summed by currency, in the order the
// currencies come ("1 000,00 CDF", "1 000,00 CDF + 20,00 USD"); empty when
// none carries an amount. For a label only: two decimals, as most
// currencies have.
QString sommeDe(const std::vector<const Json *> &lignes)
{
    // A list searched from the start keeps the currencies as they first come, where a sorted map
    // would not: 10 CDF, 5 USD and 2 CDF give 12 CDF, then 5 USD.
    QList<std::pair<QString, double>> parDevise;
    for (const Json *l : lignes) {
        if (!l || !l->is_object())
            continue;
        // A row without a numeric amount is passed over before its currency is read, so it adds no
        // zero total to the label.
        const Json *m = json::trouver(*l, "montant");
        if (!m || !m->is_number())
            continue;
        const QString devise = json::texte(*l, "devise_code");
        auto it = std::find_if(parDevise.begin(), parDevise.end(), [&](const auto &p) { return p.first == devise; });
        if (it == parDevise.end())
            parDevise.append({devise, m->get<double>()});
        else
            it->second += m->get<double>();
    }
    QStringList textes;
    for (const auto &[devise, total] : parDevise)
        textes << Montant::texteDe(total, devise, 2).trimmed();
    return textes.join(QStringLiteral(" + "));
}

QString sommeListe(const Json &op, std::string_view cle)
{
    // Pointers spare a copy of each row, but they must outlive the loop: listeOuVide() has to give
    // a reference to the list, not a temporary.
    std::vector<const Json *> lignes;
    for (const Json &l : json::listeOuVide(op, cle))
        lignes.push_back(&l);
    return sommeDe(lignes);
}

// " (Amani Kavira)" when the page named the member in the operation.
QString membreDe(const Json &op)
{
    const QString nom = json::texte(op, "membre_nom").trimmed();
    return nom.isEmpty() ? QString() : QStringLiteral(" (") + nom + QLatin1Char(')');
}

QString lCredit(const Json &op)
{
    const Json &credit = json::champ(op, "credit");
    // sommeDe() reads "montant" while a loan holds "capital", so a small row is made under the
    // expected keys. Without a capital it stays empty, the sum is empty too, and the label is just
    // "Crédit accordé" with the member's name if there is one.
    Json capital = Json::object();
    if (json::trouver(credit, "capital"))
        capital =
            Json{{"montant", json::champ(credit, "capital")}, {"devise_code", json::champ(credit, "devise_code")}};
    const QString somme = sommeDe({&capital});
    return QStringLiteral("Crédit accordé") + (somme.isEmpty() ? QString() : QStringLiteral(" : ") + somme)
        + membreDe(op);
}
QString lRemboursement(const Json &op)
{
    const QString somme = sommeListe(op, "mouvements");
    // Without a sum the sentence changes, or it would read "Remboursement de " with nothing after
    // it.
    if (somme.isEmpty())
        return QStringLiteral("Remboursement de crédit") + membreDe(op);
    return QStringLiteral("Remboursement de ") + somme + membreDe(op);
}
QString lMouvements(const Json &op)
{
    const QString somme = sommeListe(op, "mouvements");
    return nombreDe(op, "mouvements") + QStringLiteral(" opération(s) de caisse ou d'annulation")
        + (somme.isEmpty() ? QString() : QStringLiteral(" : ") + somme) + membreDe(op);
}
QString lOrgConfig(const Json &)
{
    return QStringLiteral("Réglages de l'organisation");
}
QString lOrgMaj(const Json &)
{
    return QStringLiteral("Nom ou logo de l'organisation");
}
QString lComptage(const Json &)
{
    return QStringLiteral("Contrôle de caisse");
}
QString lCaisse(const Json &)
{
    return QStringLiteral("Nouvelle caisse");
}
QString lTaux(const Json &)
{
    return QStringLiteral("Taux de change");
}
QString lDeviseOrg(const Json &)
{
    return QStringLiteral("Devise ajoutée");
}
QString lRecus(const Json &op)
{
    return nombreDe(op, "recus") + QStringLiteral(" reçu(s) archivé(s)");
}
QString lRecu(const Json &)
{
    return QStringLiteral("Envoi d'un reçu");
}
QString lPreuve(const Json &op)
{
    return QStringLiteral("Preuve de paiement (réf. ") + texteDe(op, "preuve", "reference") + QLatin1Char(')');
}
QString lValidation(const Json &op)
{
    // The amount is shown as the row holds it, without the currency formatting sommeDe() applies.
    return QStringLiteral("Demande de validation (") + texteDe(op, "validation", "montant") + QLatin1Char(' ')
        + texteDe(op, "validation", "devise_code") + QLatin1Char(')');
}
QString lEcriture(const Json &op)
{
    return QStringLiteral("Écriture comptable : ") + texteDe(op, "ecriture", "libelle");
}

// Each type's rule in the bundle. A row added by the device is marked
// "en_attente" where pages show it apart (members, meetings, journal
// entries); a numbered row takes the next number until the server gives it
// its own.
void poserNumerote(Superposition &b, std::string_view liste, Json ligne)
{
    // Room for the two keys added: a growing map copies its values.
    ligne.get_ref<Json::object_t &>().reserve(ligne.size() + 2);
    // ligne must be a map here, as get_ref() throws on any other kind. The number is taken before
    // the row joins the list. The mark then goes on the stored row through the pointer ajouter()
    // returns, since ligne itself has been moved away; a null pointer leaves nothing to mark.
    ligne["numero"] = b.numeroSuivant(liste);
    if (Json *l = b.ajouter(liste, std::move(ligne)))
        (*l)["en_attente"] = true;
}

// Hands each row to the bundle with a fallback date: pReunion() gives the meeting's, while
// repayments and cash movements leave it null.
void poserMouvements(Superposition &b, const Json &op, const Json &dateParDefaut = Json())
{
    for (const Json &l : json::listeOuVide(op, "mouvements"))
        b.mouvement(l, dateParDefaut);
}

void pMembre(Superposition &b, const Json &op)
{
    poserNumerote(b, "m", json::carte(op, "membre"));
}
void pMembreMaj(Superposition &b, const Json &op)
{
    // The operation's "id" is the member's. A member the bundle does not hold is passed over: a
    // change never adds a row.
    Json *l = b.ligne("m", json::champ(op, "id"));
    if (!l)
        return;
    // Merged cell by cell: a column absent from "champs" keeps its value, and one given as null is
    // overwritten with null.
    const Json &champs = json::champ(op, "champs");
    if (champs.is_object())
        for (auto it = champs.begin(); it != champs.end(); ++it)
            (*l)[it.key()] = it.value();
}
void pReunion(Superposition &b, const Json &op)
{
    Json r = json::carte(op, "reunion");
    // Copied out before the row is moved into the list, because the movements laid down last still
    // need it.
    const Json date = json::champ(r, "date_reunion");
    poserNumerote(b, "reun", std::move(r));
    // Attendance is keyed by meeting and member.
    static constexpr std::string_view clePresence[] = {"reunion_id", "membre_id"};
    // These rows get no id from reunion(), hence the two-column key instead of ajouter().
    for (const Json &p : json::listeOuVide(op, "presences"))
        if (p.is_object())
            b.ajouterCle("pres", p, clePresence);
    poserMouvements(b, op, date);
}
void pCredit(Superposition &b, const Json &op)
{
    Json c = json::carte(op, "credit");
    // Taken before the move below empties c, as in pReunion().
    const Json date = json::champ(c, "date_octroi");
    b.ajouter("cr", std::move(c));
    const Json &mouvement = json::champ(op, "mouvement");
    // credit() leaves this key out when the page gives no movement; the loan then goes in alone.
    if (mouvement.is_object())
        b.mouvement(mouvement, date);
}
void pRemboursement(Superposition &b, const Json &op)
{
    poserMouvements(b, op);
    // The movements are laid down either way. "solde" is a boolean in the operation but a status
    // text in the loan's row, and a loan missing from the bundle is simply not marked.
    if (!json::booleen(op, "solde"))
        return;
    if (Json *c = b.ligne("cr", json::champ(op, "credit_id")))
        (*c)["statut"] = "solde";
}
void pMouvements(Superposition &b, const Json &op)
{
    poserMouvements(b, op);
}
void pOrgConfig(Superposition &b, const Json &op)
{
    // Handed over as one value, not merged cell by cell as in pMembreMaj().
    const Json &cfg = json::champ(op, "cfg");
    if (cfg.is_object())
        b.remplacer("cfg", cfg);
}
void pComptage(Superposition &b, const Json &op)
{
    Json c = json::carte(op, "comptage");
    // Set on the bundle's copy only: the queued operation keeps its row without this cell.
    c["cree_le"] = b.creeLe();
    b.ajouter("cpt", std::move(c));
}
void pCaisse(Superposition &b, const Json &op)
{
    Json c = json::carte(op, "caisse");
    // Also on the copy alone, so the row that is sent says nothing of "actif" unless the page put
    // it there.
    c["actif"] = true;
    b.ajouter("caisses", std::move(c));
}
// A receipt archived once; sending it again records only how it went out.
void archiver(Superposition &b, const Json &r, bool envoi)
{
    if (!r.is_object())
        return;
    // The id decides between an update and a new row. With envoi true ("recu"), a receipt already
    // held takes the new date and channel and keeps its other cells; with envoi false ("recus"),
    // it is left untouched. A receipt not yet held is added in both cases.
    if (Json *x = b.ligne("rec", json::champ(r, "id"))) {
        if (envoi) {
            (*x)["envoye_le"] = json::champ(r, "envoye_le");
            (*x)["canal"] = json::champ(r, "canal");
        }
        return;
    }
    Json copie = r;
    copie["cree_le"] = b.creeLe();
    b.ajouter("rec", std::move(copie));
}
void pRecus(Superposition &b, const Json &op)
{
    for (const Json &r : json::listeOuVide(op, "recus"))
        archiver(b, r, false);
}
void pRecu(Superposition &b, const Json &op)
{
    archiver(b, json::carte(op, "recu"), true);
}
void pEcriture(Superposition &b, const Json &op)
{
    // Marked as waiting but not numbered, unlike members and meetings, so poserNumerote() is not
    // used.
    if (Json *e = b.ajouter("ecr", json::carte(op, "ecriture")))
        (*e)["en_attente"] = true;
}

// A settle marks the loan repaid; an operation that does not settle writes
// nothing to it.
Json ligneSolde(const Json &solde)
{
    // Any value but a true boolean gives null, which refusContrat() passes over because it is no
    // map.
    return solde.is_boolean() && solde.get<bool>() ? Json{{"statut", "solde"}} : Json();
}

} // namespace

// The usual case of ajouterCle(), with "id" as the whole key.
Json *Superposition::ajouter(std::string_view liste, Json ligne)
{
    static constexpr std::string_view id[] = {"id"};
    return ajouterCle(liste, std::move(ligne), id);
}

// The one list that drives labels, bundle rules and checks. After the code and the two functions
// come three key lists, in this order: required maps, lists of maps, optional maps. They share one
// type, so two swapped by mistake still compile. Last come the writes: the operation's key, the
// table, the column when the value fills just one, the operation's key that names the changed row,
// and a function that makes the row. For instance {"cfg", "organisations", "config", "org"} puts
// "cfg" in the column "config" of the organisation "org".
const QList<Type> &types()
{
    // Types without a rule ("org_maj", "taux", "devise_org", "preuve",
    // "validation") change nothing in the bundle: the organisation list,
    // the currencies and the validations lay them over their own readings.
    static const QList<Type> t = {
        {"membre", lMembre, pMembre, {QStringLiteral("membre")}, {}, {}, {{"membre", "membres"}}},
        {"membre_maj", lMembreMaj, pMembreMaj, {}, {}, {}, {{"champs", "membres", nullptr, "id"}}},
        {"reunion", lReunion, pReunion, {QStringLiteral("reunion")}, {QStringLiteral("mouvements")}, {},
            {{"reunion", "reunions"}, {"presences", "presences"}, {"mouvements", "mouvements"}}},
        {"credit", lCredit, pCredit, {QStringLiteral("credit")}, {}, {QStringLiteral("mouvement")},
            {{"credit", "credits"}, {"mouvement", "mouvements"}}},
        {"remboursement", lRemboursement, pRemboursement, {}, {QStringLiteral("mouvements")}, {},
            {{"mouvements", "mouvements"}, {"solde", "credits", nullptr, "credit_id", ligneSolde}}},
        {"mouvements", lMouvements, pMouvements, {}, {QStringLiteral("mouvements")}, {},
            {{"mouvements", "mouvements"}}},
        {"org_config", lOrgConfig, pOrgConfig, {}, {}, {}, {{"cfg", "organisations", "config", "org"}}},
        {"org_maj", lOrgMaj, nullptr, {}, {}, {}, {{"champs", "organisations", nullptr, "org"}}},
        {"comptage", lComptage, pComptage, {QStringLiteral("comptage")}, {}, {}, {{"comptage", "comptages_caisse"}}},
        {"caisse", lCaisse, pCaisse, {QStringLiteral("caisse")}, {}, {}, {{"caisse", "caisses"}}},
        {"taux", lTaux, nullptr, {QStringLiteral("taux")}, {}, {}, {{"taux", "taux_change"}}},
        {"devise_org", lDeviseOrg, nullptr, {}, {}, {}, {{"devise", "organisation_devises", "devise_code"}}},
        {"recus", lRecus, pRecus, {}, {QStringLiteral("recus")}, {}, {{"recus", "recus_archive"}}},
        {"recu", lRecu, pRecu, {QStringLiteral("recu")}, {}, {}, {{"recu", "recus_archive"}}},
        {"preuve", lPreuve, nullptr, {QStringLiteral("preuve")}, {}, {}, {{"preuve", "preuves_paiement"}}},
        {"validation", lValidation, nullptr, {QStringLiteral("validation")}, {}, {}, {{"validation", "validations"}}},
        {"ecriture", lEcriture, pEcriture, {QStringLiteral("ecriture")}, {}, {}, {{"ecriture", "ecritures_manuelles"}}},
    };
    return t;
}

// The pointer leads into the static list, so it stays valid after the call. Null means an unknown
// code, which callers here must handle: libelle() shows the code, bienFormee() accepts it and
// refusContrat() falls back on general checks.
const Type *type(const QString &code)
{
    for (const Type &t : types())
        if (code == QLatin1String(t.code))
            return &t;
    return nullptr;
}

QString libelle(const Json &op)
{
    // An operation without a type is still given a name, and an unknown code is shown bare, so the
    // result can be displayed for any operation.
    const Json *t = json::trouver(op, "type");
    if (!t || t->is_null())
        return QStringLiteral("Opération");
    const QString code = json::enTexte(*t);
    const Type *d = type(code);
    return d ? d->libelle(op) : code;
}

// Names a type for a count of n. The singular serves up to 1, so 0 takes it too, as French does.
// These names are kept apart from types(): a code added there but not here gets the general form,
// for example « opérations « don » » for "don" and 3.
QString nomType(const QString &code, qsizetype n)
{
    struct Nom
    {
        const char *code;
        const char *un;
        const char *plusieurs;
    };
    static constexpr Nom noms[] = {
        {"membre", "nouveau membre", "nouveaux membres"},
        {"membre_maj", "modification d'un membre", "modifications de membres"},
        {"reunion", "réunion", "réunions"},
        {"credit", "crédit accordé", "crédits accordés"},
        {"remboursement", "remboursement", "remboursements"},
        {"mouvements", "saisie de caisse ou d'annulation", "saisies de caisse ou d'annulation"},
        {"org_config", "changement des réglages", "changements des réglages"},
        {"org_maj", "changement du nom ou du logo", "changements du nom ou du logo"},
        {"comptage", "contrôle de caisse", "contrôles de caisse"},
        {"caisse", "nouvelle caisse", "nouvelles caisses"},
        {"taux", "taux de change", "taux de change"},
        {"devise_org", "devise ajoutée", "devises ajoutées"},
        {"recus", "lot de reçus archivés", "lots de reçus archivés"},
        {"recu", "envoi d'un reçu", "envois de reçus"},
        {"preuve", "preuve de paiement", "preuves de paiement"},
        {"validation", "demande de validation", "demandes de validation"},
        {"ecriture", "écriture comptable", "écritures comptables"},
    };
    // The codes are plain ASCII, so a Latin-1 comparison is enough; the names hold accents and
    // must be read as UTF-8.
    for (const Nom &nom : noms)
        if (code == QLatin1String(nom.code))
            return QString::fromUtf8(n > 1 ? nom.plusieurs : nom.un);
    return (n > 1 ? QStringLiteral("opérations « %1 »") : QStringLiteral("opération « %1 »")).arg(code);
}

// Judges the shape only; what the cells hold is left to refusContrat(). "type" and "org" must be
// texts, and an unknown type needs nothing more, as its keys cannot be told. For a known type,
// each required row must be a map, while optional rows and lists may be absent or null. A "credit"
// whose "mouvement" is null passes; one whose "mouvement" is a list does not.
bool bienFormee(const Json &op)
{
    if (!op.is_object())
        return false;
    const Json *code = json::trouver(op, "type");
    const Json *org = json::trouver(op, "org");
    if (!code || !code->is_string() || !org || !org->is_string())
        return false;
    const Type *t = type(qs(code->get_ref<const std::string &>()));
    if (!t)
        return true;
    const auto vide = [](const Json *v) { return !v || v->is_null(); };
    for (const QString &cle : t->lignes) {
        const Json *l = json::trouver(op, u8(cle));
        if (!l || !l->is_object())
            return false;
    }
    for (const QString &cle : t->facultatives) {
        const Json *l = json::trouver(op, u8(cle));
        if (!vide(l) && !l->is_object())
            return false;
    }
    for (const QString &cle : t->listes) {
        const Json *l = json::trouver(op, u8(cle));
        if (vide(l))
            continue;
        // An empty list passes, but one entry that is no map refuses the whole operation.
        if (!l->is_array() || !std::all_of(l->begin(), l->end(), [](const Json &x) { return x.is_object(); }))
            return false;
    }
    return true;
}

// Both arguments are needed because a key can serve several types: "champs" leads to "membres" for
// "membre_maj" and to "organisations" for "org_maj". Null when the type or the key is unknown.
const char *tableDe(const QString &code, std::string_view cle)
{
    if (const Type *t = type(code))
        for (const Ecrit &e : t->ecrits)
            if (cle == e.cle)
                return e.table;
    return nullptr;
}

// Gives what an operation writes for one entry of its type's writes, or null when the key is
// absent or null. A function comes first, then a column name: "devise" holding "USD" becomes
// {"devise_code": "USD"}. Otherwise the value is returned as it is, so a key such as "mouvements"
// gives the whole list, not one row.
Json ligneEcrite(const Ecrit &e, const Json &operation)
{
    const Json *v = operation.is_object() ? json::trouver(operation, e.cle) : nullptr;
    if (!v || v->is_null())
        return Json();
    if (e.faire)
        return e.faire(*v);
    if (e.colonne)
        return Json{{e.colonne, *v}};
    return *v;
}

namespace {

// A type this version does not know: its maps and lists of maps judged as
// any written row (texts, NUL, numbers).
std::optional<QString> refusInconnu(const Json &operation)
{
    // This search covers the whole operation, plain texts at its top level included; the loop
    // after it judges only maps and the maps inside lists. No table is known for these keys, so
    // the contract cannot be used.
    if (bornes_textes::contientNul(operation))
        return bornes_textes::messageCaractereNul();
    for (auto it = operation.begin(); it != operation.end(); ++it) {
        const Json &v = it.value();
        if (v.is_object())
            if (auto refus = bornes_textes::refusLigne(v))
                return refus;
        if (v.is_array())
            for (const Json &ligne : v)
                if (auto refus = ligne.is_object() ? bornes_textes::refusLigne(ligne) : std::nullopt)
                    return refus;
    }
    return std::nullopt;
}

} // namespace

// Returns the first refusal met, in the order of the type's writes, or nothing when every row
// passes. An operation that is no map gets no sentence here: bienFormee() is what turns it down.
std::optional<QString> refusContrat(const Json &operation)
{
    if (!operation.is_object())
        return std::nullopt;
    const Type *t = type(json::texte(operation, "type"));
    if (!t)
        return refusInconnu(operation);
    // The cells given, each row judged alone: the rows the meeting queues
    // are many, and small.
    static const Json cellules = Json::object();
    for (const Ecrit &e : t->ecrits) {
        const auto it = operation.find(e.cle);
        // A missing key is no refusal here; whether the type requires it is for bienFormee() to
        // say.
        if (it == operation.end() || it->is_null())
            continue;
        // Only values that are not rows themselves ("cfg", "solde", "devise") need one built, and
        // ligneSolde() may give null, hence the test. Maps and lists are judged in place, without
        // copying them.
        if (e.colonne || e.faire) {
            const Json ligne = ligneEcrite(e, operation);
            if (ligne.is_object())
                if (auto refus = contrat::refusLigne(e.table, ligne, &cellules))
                    return refus;
        } else if (it->is_array()) {
            for (const Json &ligne : *it)
                if (auto refus = contrat::refusLigne(e.table, ligne, &cellules))
                    return refus;
        } else if (auto refus = contrat::refusLigne(e.table, *it, &cellules)) {
            return refus;
        }
    }
    return std::nullopt;
}

// Gives a row an id only when it has none: absent, null and empty text all count as none. An id
// already there is kept, so passing the same row through twice does not rename it. A value that is
// no map is replaced by a new row holding just its id.
Json avecId(Json ligne)
{
    if (!ligne.is_object())
        ligne = Json::object();
    const Json *id = json::trouver(ligne, "id");
    if (!id || id->is_null() || (id->is_string() && id->get_ref<const std::string &>().empty()))
        ligne["id"] = u8(horsligne::nouvelId());
    return ligne;
}

namespace {

// The cell must be a text equal to id: a number with the same digits does not match, nor does a
// value that is no map.
bool nomme(const Json &ligne, std::string_view colonne, const std::string &id)
{
    const Json *v = ligne.is_object() ? json::trouver(ligne, colonne) : nullptr;
    return v && v->is_string() && v->get_ref<const std::string &>() == id;
}

// Tells whether an operation concerns the row id, looking at its own cells, then the row it
// inserts, then its maps and lists of maps one level down. For "credit_id", a repayment matches by
// its own cell, a new loan by the "id" under "credit", and a cash operation by one of its
// movements.
bool operationNomme(const Json &op, std::string_view colonne, const std::string &id)
{
    if (nomme(op, colonne, id))
        return true;
    // The row the operation inserts is the thing itself: "reunion_id" names
    // the meeting the operation holds under "reunion".
    if (colonne.size() > 3 && colonne.substr(colonne.size() - 3) == "_id")
        if (nomme(json::champ(op, colonne.substr(0, colonne.size() - 3)), "id", id))
            return true;
    for (auto it = op.begin(); it != op.end(); ++it) {
        if (nomme(it.value(), colonne, id))
            return true;
        if (it.value().is_array())
            for (const Json &l : it.value())
                if (nomme(l, colonne, id))
                    return true;
    }
    return false;
}

} // namespace

// Gives one sentence for each failed operation that concerns the row id, in the order of echecs,
// with its label, the reason and what the person can do. An operation counts only if it belongs to
// org and to uid and names the row through colonne.
QStringList refusNommant(
    const Json &echecs, const QString &org, std::string_view colonne, const QString &id, const QString &uid)
{
    QStringList phrases;
    // An empty id would match every row whose cell is an empty text, so it ends the search at
    // once.
    if (!echecs.is_array() || id.isEmpty())
        return phrases;
    const std::string cible = u8(id), orgCible = u8(org);
    for (const Json &op : echecs) {
        // The map test must come first, as the others read keys; the walk through all the rows
        // comes last because it costs most.
        if (!op.is_object() || json::vue(op, "org") != orgCible || !horsligne::etat::estDe(op, uid)
            || !operationNomme(op, colonne, cible))
            continue;
        QString cause = json::texte(op, "erreur").trimmed();
        if (cause.isEmpty())
            cause = QStringLiteral("inconnue");
        // Advice follows the reason in the same paragraph, so "Solde insuffisant" gets a full
        // stop, while a reason that already ends with one of these marks is left alone.
        if (!cause.endsWith(u'.') && !cause.endsWith(u'!') && !cause.endsWith(u'?'))
            cause += u'.';
        phrases << QStringLiteral("Opération refusée par le serveur : ") + libelle(op) + QStringLiteral(". Raison : ")
                + cause
                + (jamais(op) ? QLatin1Char(' ') + conseilJamais()
                              : QStringLiteral(" Elle n'est pas comptée : renvoie-la ou retire-la dans Paramètres › "
                                               "Synchronisation."));
    }
    return phrases;
}

// Gives the contract's refusal for an operation that would fail again however often it is sent, or
// nothing when another sending may pass. It judges the rows anew and does not read the stored
// "erreur". refusNommant() picks its advice from it: redo the gesture, or send again.
std::optional<QString> jamais(const Json &operation)
{
    // A type this version does not know may pass with a newer one; of the
    // others only the rows sent are judged, not what the device adds (its
    // author, its refusal).
    if (!operation.is_object() || !type(json::texte(operation, "type")))
        return std::nullopt;
    return refusContrat(operation);
}

QString conseilJamais()
{
    return QStringLiteral(
        "Elle ne passera jamais telle quelle : retire-la dans Paramètres › Synchronisation, puis refais le geste.");
}

// Adds the name membreDe() shows in labels. It sits beside the rows, not in them, so
// refusContrat(), which reads just the written keys of a known type, does not judge it. A blank
// name leaves the operation unchanged.
Json avecMembre(Json operation, const QString &nom)
{
    if (operation.is_object() && !nom.trimmed().isEmpty())
        operation["membre_nom"] = u8(nom.trimmed());
    return operation;
}

Json membre(const QString &org, Json ligne)
{
    // avecId() goes first: it makes sure ligne is a map before a cell is set on it.
    ligne = avecId(std::move(ligne));
    // An organisation already given in the row is kept, even if it differs from org.
    if (json::estNul(ligne, "organisation_id"))
        ligne["organisation_id"] = u8(org);
    Json op = base("membre", org);
    op["membre"] = std::move(ligne);
    return op;
}

// The member exists already, so its id goes at the top level, where pMembreMaj() looks for it, and
// none is made. Fields that are no map become an empty one, which changes nothing.
Json membreMaj(const QString &org, const QString &membreId, Json champs)
{
    Json op = base("membre_maj", org);
    op["id"] = u8(membreId);
    op["champs"] = champs.is_object() ? std::move(champs) : Json::object();
    return op;
}

// Puts a meeting, its attendance and its movements in one operation. An id made here for the
// meeting is not copied into the other rows, so a caller whose rows carry "reunion_id" must set
// the id in r beforehand.
Json reunion(const QString &org, Json r, Json presences, Json mvts)
{
    Json op = base("reunion", org);
    op["reunion"] = avecId(std::move(r));
    // Attendance rows are keyed by meeting and member: sending them again
    // updates the same rows.
    op["presences"] = presences.is_array() ? std::move(presences) : Json::array();
    op["mouvements"] = listeAvecIds(std::move(mvts));
    return op;
}

Json mouvements(const QString &org, Json lignes)
{
    Json op = base("mouvements", org);
    op["mouvements"] = listeAvecIds(std::move(lignes));
    return op;
}

// The many types that carry one inserted row under their own name.
static Json uneLigne(const char *type, const QString &org, Json ligne)
{
    Json op = base(type, org);
    // The type's code is also the key of its row: "taux" gives {"type": "taux", "org": …, "taux":
    // {…}}. types() must therefore list the same word as the required row and as the written key.
    op[type] = avecId(std::move(ligne));
    return op;
}

Json credit(const QString &org, Json c, Json mouvement)
{
    Json op = base("credit", org);
    op["credit"] = avecId(std::move(c));
    // Left out rather than set to null when there is none. As with a meeting, an id made for the
    // loan is not copied into the movement.
    if (mouvement.is_object())
        op["mouvement"] = avecId(std::move(mouvement));
    return op;
}

// The loan is named at the top level, where pRemboursement() and operationNomme() read it. "solde"
// is written even when false, and only true marks the loan as repaid.
Json remboursement(const QString &org, const QString &creditId, Json mvts, bool solde)
{
    Json op = base("remboursement", org);
    op["credit_id"] = u8(creditId);
    op["mouvements"] = listeAvecIds(std::move(mvts));
    op["solde"] = solde;
    return op;
}

// The changed row is the organisation itself, so "org" is enough to name it and no other id is
// added.
Json orgConfig(const QString &org, Json cfg)
{
    Json op = base("org_config", org);
    op["cfg"] = cfg.is_object() ? std::move(cfg) : Json::object();
    return op;
}

// Unlike "cfg", which fills the single column "config", "champs" holds the organisation's columns
// by name.
Json orgMaj(const QString &org, Json champs)
{
    Json op = base("org_maj", org);
    op["champs"] = champs.is_object() ? std::move(champs) : Json::object();
    return op;
}

Json comptage(const QString &org, Json ligne)
{
    return uneLigne("comptage", org, std::move(ligne));
}

Json caisse(const QString &org, Json ligne)
{
    return uneLigne("caisse", org, std::move(ligne));
}

Json taux(const QString &org, Json ligne)
{
    return uneLigne("taux", org, std::move(ligne));
}

// Carries the currency's code as a bare text with no row or id; ligneEcrite() makes the row when
// it is judged.
Json deviseOrg(const QString &org, const QString &devise)
{
    Json op = base("devise_org", org);
    op["devise"] = u8(devise);
    return op;
}

// The ids set here are those archiver() searches by, so a later operation on the same receipt must
// carry the same one.
Json recus(const QString &org, Json lignes)
{
    Json op = base("recus", org);
    op["recus"] = listeAvecIds(std::move(lignes));
    return op;
}

// To record the sending of a receipt already archived, ligne must hold that receipt's id. Without
// one, avecId() makes a new id and pRecu() adds a second row.
Json recu(const QString &org, Json ligne)
{
    return uneLigne("recu", org, std::move(ligne));
}

Json preuve(const QString &org, Json ligne)
{
    return uneLigne("preuve", org, std::move(ligne));
}

Json validation(const QString &org, Json ligne)
{
    return uneLigne("validation", org, std::move(ligne));
}

Json ecriture(const QString &org, Json ligne)
{
    return uneLigne("ecriture", org, std::move(ligne));
}

} // namespace operations
