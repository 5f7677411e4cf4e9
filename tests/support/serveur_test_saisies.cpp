// What the test server refuses in what a client writes: texts, schedules,
// movements, ends of access and changes of a donor's access (see the
// header and docs/serveur.md).
#include "support/serveur_test_saisies.h"
#include "support/serveur_test_etat.h"

#include "base/contrat_donnees.h"
#include "base/horloge.h"
#include "cash/journal.h"
#include "engine/credits.h"
#include "engine/credits_etat.h"

#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <cmath>
#include <utility>
#include <vector>
#include <string_view>

namespace serveur_test {

namespace {

[[noreturn]] void refusSaisie(const QString &message)
{
    throw ErreurSql{QStringLiteral("P0001"), message, {}, {}, 400};
}

const Json &celluleSaisie(const Json &ligne, std::string_view colonne)
{
    static const Json nul;
    const Json *v = json::trouver(ligne, colonne);
    return v ? *v : nul;
}

// --- Texts ---------------------------------------------------------------------

// Tables whose texts have bounds of their own (schema_velmor.cpp).
bool bornesPropres(const QString &table)
{
    return table == QLatin1String("avis_testeurs") || table == QLatin1String("version_app");
}

// The value of a column or parameter, and the keys of the map it holds,
// within the shared bounds.
void bornerValeur(std::string_view cle, const Json &v)
{
    if (const std::optional<int> borne = bornes_textes::borneDepassee(cle, v))
        refusSaisie(messageTexteTropLong(*borne));
}

// --- Schedules -----------------------------------------------------------------

[[noreturn]] void refusEcheance(size_t n, const QString &raison)
{
    refusSaisie(QStringLiteral("Échéance %1 : %2").arg(n).arg(raison));
}

double montantLigne(const Json &ligne, std::string_view cle)
{
    const Json &v = celluleSaisie(ligne, cle);
    return v.is_number() ? v.get<double>() : 0;
}

bool memeMontant(double a, double b)
{
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a));
}

bool memeLigne(const Json &a, const Json &b)
{
    return celluleSaisie(a, "date") == celluleSaisie(b, "date")
        && memeMontant(montantLigne(a, "capital"), montantLigne(b, "capital"))
        && memeMontant(montantLigne(a, "interet"), montantLigne(b, "interet"))
        && memeMontant(montantLigne(a, "frais"), montantLigne(b, "frais"));
}

// The stored schedule's lines on or before the closing: the books hold
// them, each once.
std::vector<const Json *> lignesCloses(const Json &avant, const QDate &cloture)
{
    std::vector<const Json *> r;
    const Json *lignes = json::trouver(avant, "lignes");
    if (lignes && lignes->is_array())
        for (const Json &a : *lignes)
            if (const std::optional<QDate> jour = jourLisible(celluleSaisie(a, "date")); jour && *jour <= cloture)
                r.push_back(&a);
    return r;
}

// Takes from closes the stored line the new one keeps (the same day and
// amounts; its number may have moved); false when none is left.
bool prendreLigneGardee(std::vector<const Json *> &closes, const Json &ligne)
{
    const auto it =
        std::find_if(closes.begin(), closes.end(), [&](const Json *a) { return a && memeLigne(*a, ligne); });
    if (it == closes.end())
        return false;
    *it = nullptr;
    return true;
}

// --- Movements -----------------------------------------------------------------

const QSet<QString> &colonnesMouvement()
{
    static const QSet<QString> c = {QStringLiteral("id"), QStringLiteral("organisation_id"),
        QStringLiteral("membre_id"), QStringLiteral("credit_id"), QStringLiteral("reunion_id"),
        QStringLiteral("fonds_id"), QStringLiteral("caisse_id"), QStringLiteral("transfert_id"), QStringLiteral("type"),
        QStringLiteral("devise_code"), QStringLiteral("montant"), QStringLiteral("date_mouvement"),
        QStringLiteral("details"), QStringLiteral("cree_par"), QStringLiteral("cree_le")};
    return c;
}

// The 25 types of the application's ledger.
const QSet<QString> &typesMouvementConnus()
{
    static const QSet<QString> t = [] {
        QSet<QString> r;
        for (const auto &[code, libelle] : journal::libellesTypes())
            r.insert(code);
        return r;
    }();
    return t;
}

bool deviseDeLOrg(const ServeurTest &s, const Json &org, const Json &devise)
{
    for (const Json &o : s.lignesEnPlace(QStringLiteral("organisations")))
        if (celluleSaisie(o, "id") == org && celluleSaisie(o, "devise_reference") == devise)
            return true;
    for (const Json &d : s.lignesEnPlace(QStringLiteral("organisation_devises")))
        if (celluleSaisie(d, "organisation_id") == org && celluleSaisie(d, "devise_code") == devise)
            return true;
    return false;
}

bool membreDeLOrg(const ServeurTest &s, const Json &org, const Json &membre)
{
    if (!membre.is_string())
        return false;
    for (const Json &m : s.lignesEnPlace(QStringLiteral("membres")))
        if (celluleSaisie(m, "id") == membre)
            return celluleSaisie(m, "organisation_id") == org;
    return false;
}

// --- Donors --------------------------------------------------------------------

// Whether the change gives a donor an access he did not have, or changes
// what it shows.
bool changeAccesBailleur(const Json &avant, const Json &apres)
{
    for (const char *c : {"acces", "vues", "equipe_id"})
        if (celluleSaisie(avant, c) != celluleSaisie(apres, c))
            return true;
    if (json::texte(avant, "statut") == QLatin1String("clos") && json::texte(apres, "statut") != QLatin1String("clos"))
        return true;
    // An end moved later, or taken away, reopens an access it had closed.
    if (celluleSaisie(avant, "equipe_id").is_null())
        return false;
    const std::optional<QDate> fin = jourLisible(celluleSaisie(avant, "date_fin"));
    const Json &nouvelle = celluleSaisie(apres, "date_fin");
    if (!fin)
        return false;
    const std::optional<QDate> apresFin = jourLisible(nouvelle);
    return nouvelle.is_null() || (apresFin && *apresFin > *fin);
}

// --- References and numbers -----------------------------------------------------

QString texteVue(std::string_view v)
{
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// The pairs (value of colonne, organisation) of a table's rows, worked out
// once while no row of the server changes: a bulk insert of movements
// looks up its cash box, loan and member once per row.
const std::unordered_set<std::string> &pairesOrg(const ServeurTest &s, const QString &table, const char *colonne)
{
    struct Memoire
    {
        const ServeurTest *serveur = nullptr;
        std::uint64_t generation = 0;
        std::map<std::pair<QString, std::string>, std::unordered_set<std::string>> paires;
    };
    thread_local Memoire m;
    const std::uint64_t generation = generationLignes().load();
    if (m.serveur != &s || m.generation != generation) {
        m.serveur = &s;
        m.generation = generation;
        m.paires.clear();
    }
    const auto cle = std::make_pair(table, std::string(colonne));
    auto it = m.paires.find(cle);
    if (it == m.paires.end()) {
        std::unordered_set<std::string> p;
        for (const Json &l : s.lignesEnPlace(table))
            p.insert(celluleSaisie(l, colonne).dump() + '\x1f' + celluleSaisie(l, "organisation_id").dump());
        it = m.paires.emplace(cle, std::move(p)).first;
    }
    return it->second;
}

// Whether a row of org that a reference to tableCible may name holds v
// (contrat::cibles: a fund is also a donor's fund). A row of no
// organisation (a reference list) is anyone's.
bool referenceTrouvee(const ServeurTest &s, std::string_view tableCible, const Json &org, const Json &v)
{
    bool tableConnue = false;
    // A row of no organisation (the organisation's own row) names a row
    // that exists, wherever it is.
    if (org.is_null()) {
        for (const contrat::Cible &c : contrat::cibles(tableCible)) {
            const QString nom = texteVue(c.table);
            if (!s.aTable(nom))
                continue;
            tableConnue = true;
            for (const Json &l : s.lignesEnPlace(nom))
                if (celluleSaisie(l, c.colonne) == v)
                    return true;
        }
        return !tableConnue;
    }
    const std::string paire = v.dump() + '\x1f' + org.dump();
    const std::string sansOrg = v.dump() + '\x1f' + Json().dump();
    for (const contrat::Cible &c : contrat::cibles(tableCible)) {
        const QString nom = texteVue(c.table);
        if (!s.aTable(nom))
            continue;
        tableConnue = true;
        const std::string colonne(c.colonne);
        const std::unordered_set<std::string> &paires = pairesOrg(s, nom, colonne.c_str());
        if (paires.count(paire) || paires.count(sansOrg))
            return true;
    }
    // A server without those tables (an older one) cannot tell.
    return !tableConnue;
}

// Whether a row of another organisation than org, where a reference to
// tableCible may point, holds v.
bool referenceAilleurs(const ServeurTest &s, std::string_view tableCible, const Json &org, const Json &v)
{
    for (const contrat::Cible &c : contrat::cibles(tableCible)) {
        const QString nom = texteVue(c.table);
        if (!s.aTable(nom))
            continue;
        for (const Json &l : s.lignesEnPlace(nom))
            if (celluleSaisie(l, c.colonne) == v && celluleSaisie(l, "organisation_id") != org)
                return true;
    }
    return false;
}

// The organisation of a row: its organisation_id, or its parent row's
// (a presence, its meeting's); null when neither tells.
Json organisationLue(const ServeurTest &s, const QString &table, const Json &ligne)
{
    if (const Json *propre = json::trouver(ligne, "organisation_id"))
        return *propre;
    const std::optional<contrat::Reference> parent = contrat::parent(table.toStdString());
    if (!parent)
        return Json();
    const QString cible = texteVue(parent->table);
    const Json &id = celluleSaisie(ligne, parent->colonne);
    if (!id.is_null() && s.aTable(cible))
        for (const Json &l : s.lignesEnPlace(cible))
            if (celluleSaisie(l, "id") == id)
                return celluleSaisie(l, "organisation_id");
    return Json();
}

// --- The closed period, from the contract ----------------------------------------

// The day a row is held by in its table: its own day column, or its parent
// row's (a presence, its meeting's day). Null when it has none.
const Json &jourDeLaLigne(const ServeurTest &s, const contrat::Table &t, const Json &ligne)
{
    static const Json aucun;
    if (!t.jourCloture.empty())
        return celluleSaisie(ligne, t.jourCloture);
    const std::optional<contrat::Reference> parent = contrat::parent(t.nom);
    const std::optional<contrat::Reference> jour = contrat::jourParent(t.nom);
    if (!parent || !jour)
        return aucun;
    const QString cible = texteVue(jour->table);
    const Json &id = celluleSaisie(ligne, parent->colonne);
    if (id.is_null() || !s.aTable(cible))
        return aucun;
    for (const Json &l : s.lignesEnPlace(cible))
        if (celluleSaisie(l, "id") == id)
            return celluleSaisie(l, jour->colonne);
    return aucun;
}

// Refuses, with the closed period's sentence, a stored or written row of
// org dated on or before its closing; a day that cannot be read counts as
// in the period (nobody can tell it is not).
void exigerJourOuvert(const ServeurTest &s, const Json &org, const Json &jour)
{
    const std::optional<QDate> fin = dateCloture(s, org);
    if (!fin)
        return;
    const std::optional<QDate> lu = jourLisible(jour);
    if (!lu)
        exigerJourLisible(s, org, jour);
    exigerPeriodeOuverte(s, org, credits::jour(*lu));
}

// A table whose rows a closed period holds by some columns only (a loan:
// its schedule's closed lines freeze figees), not whole.
bool figeeParColonnes(const contrat::Table &t)
{
    return !t.echeancier.empty() && !t.figees.empty();
}

// The day a written row holds is a calendar day, whoever writes it (a
// procedure too): the closed period's sentence when its organisation has
// one, else a sentence of its own. A table frozen by columns may leave it
// empty.
void exigerJourContrat(const ServeurTest &s, const QString &table, const contrat::Table &t, const Json &ligne)
{
    if (t.jourCloture.empty())
        return;
    const Json &jour = celluleSaisie(ligne, t.jourCloture);
    if (jour.is_null() && figeeParColonnes(t))
        return;
    exigerJourLisible(s, organisationLue(s, table, ligne), jour);
}

// The closed period of a client's write, read from the contract: a row
// whose day (or its parent's) is closed is neither added, changed nor
// removed; a table frozen by columns has only the day it writes judged
// (an insert, or a day moved), and its frozen columns kept while its
// schedule holds a closed line.
void exigerPeriodeContrat(const ServeurTest &s, const QString &table, const contrat::Table &t, const Ecriture &e)
{
    const bool parColonnes = figeeParColonnes(t);
    // A table of no day, or a row whose parent holds none, is no period's.
    if (e.avant && !parColonnes)
        if (const Json &jour = jourDeLaLigne(s, t, *e.avant); !jour.is_null() || !t.jourCloture.empty())
            exigerJourOuvert(s, organisationLue(s, table, *e.avant), jour);
    if (e.apres) {
        const Json org = organisationLue(s, table, *e.apres);
        const Json &jour = jourDeLaLigne(s, t, *e.apres);
        const bool ecrit =
            !e.avant || jourDeLaLigne(s, t, *e.avant) != jour || organisationLue(s, table, *e.avant) != org;
        if ((!parColonnes || ecrit) && (!jour.is_null() || (!t.jourCloture.empty() && !parColonnes)))
            exigerJourOuvert(s, org, jour);
    }
    if (!parColonnes || !e.avant || !e.apres)
        return;
    const Json org = organisationLue(s, table, *e.avant);
    const std::optional<QDate> fin = dateCloture(s, org);
    if (!fin)
        return;
    const std::vector<const Json *> closes = lignesCloses(celluleSaisie(*e.avant, t.echeancier), *fin);
    if (closes.empty())
        return;
    for (const std::string_view c : t.figees)
        if (celluleSaisie(*e.avant, c) != celluleSaisie(*e.apres, c))
            exigerPeriodeOuverte(s, org, json::valeurTexte(*closes.front(), "date"));
}

// The cells of a row the contract declares for its table.
Json colonnesDeclarees(const contrat::Table &t, const Json &ligne)
{
    if (!ligne.is_object())
        return ligne;
    Json r = Json::object();
    for (auto it = ligne.begin(); it != ligne.end(); ++it)
        if (contrat::colonne(t, it.key()))
            r[it.key()] = it.value();
    return r;
}

// --- Who writes, from the contract -----------------------------------------------

// Whether the caller is the row's own user: its user_id, or its id for a
// table keyed by the user (a profile).
bool ligneDuCaller(const contrat::Table &t, const Json &ligne, const QString &utilisateur)
{
    const char *colonne = contrat::colonne(t, "user_id") ? "user_id" : "id";
    return !utilisateur.isEmpty() && json::texte(ligne, colonne) == utilisateur;
}

bool proprietaireOuGerant(const ServeurTest &s, const Json &org, const QString &utilisateur)
{
    if (org.is_null() || utilisateur.isEmpty())
        return false;
    const Place p = placeDans(s, org, utilisateur);
    return !p.bailleur && !p.terminee
        && (p.role == QLatin1String("proprietaire")
            || p.peutUnDe({QStringLiteral("equipe"), QStringLiteral("gerer_org")}));
}

// Whether the caller is of the publisher's staff (its console's users).
bool editeur(const ServeurTest &s, const QString &utilisateur)
{
    if (utilisateur.isEmpty() || !s.aTable(QStringLiteral("admins_velmor")))
        return false;
    for (const Json &a : s.lignesEnPlace(QStringLiteral("admins_velmor")))
        if (json::texte(a, "user_id") == utilisateur)
            return true;
    return false;
}

// Refuses a client's write the contract gives to nobody (procedures only)
// or to others than the caller; the row security of the table says which
// members and which right, beside.
void exigerQui(const ServeurTest &s, const QString &table, const contrat::Table &t, const Ecriture &e)
{
    const Acces acces = !e.avant ? Acces::Inserer : !e.apres ? Acces::Supprimer : Acces::MettreAJour;
    const std::uint8_t qui = acces == Acces::Inserer ? t.inserer : acces == Acces::Supprimer ? t.supprimer : t.modifier;
    if (qui == contrat::Personne)
        refusSaisie(messageEcritureDirecte(acces));
    if (qui & contrat::Membres)
        return;
    if ((qui & contrat::Editeur) && editeur(s, e.utilisateur))
        return;
    bool permis = (qui & (contrat::Proprietaire | contrat::Lui)) != 0;
    for (const Json *l : {e.avant, e.apres})
        if (l)
            permis = permis
                && (((qui & contrat::Proprietaire)
                        && proprietaireOuGerant(s, organisationLue(s, table, *l), e.utilisateur))
                    || ((qui & contrat::Lui) && ligneDuCaller(t, *l, e.utilisateur)));
    if (!permis)
        refusSaisie((qui & contrat::Proprietaire) ? messageProprietaireSeul()
                : (qui & contrat::Lui)            ? messageLigneDAutrui()
                                                  : messageEditeurSeul());
}

} // namespace

QString messageAccesBailleur()
{
    return QStringLiteral(
        "Changer l'accès d'un bailleur, ou rouvrir un bailleur clos, demande le droit de gérer l'équipe.");
}

void exigerTextesLigne(const QString &table, const Json &ligne, const Json *avant)
{
    if (!ligne.is_object()) {
        if (bornes_textes::contientNul(ligne))
            refusSaisie(messageCaractereNul());
        return;
    }
    for (auto it = ligne.begin(); it != ligne.end(); ++it) {
        // A cell the request leaves as the row held it is not written now.
        if (avant && celluleSaisie(*avant, it.key()) == it.value() && json::trouver(*avant, it.key()))
            continue;
        if (it.key().find('\0') != std::string::npos || bornes_textes::contientNul(it.value()))
            refusSaisie(messageCaractereNul());
        if (!bornesPropres(table))
            bornerValeur(it.key(), it.value());
    }
}

void exigerParametres(const QString &procedure, const Json &parametres)
{
    if (const std::optional<QString> refus = contrat::refusParametres(procedure.toStdString(), parametres))
        refusSaisie(*refus);
}

void exigerTextesParametres(const Json &parametres)
{
    if (const std::optional<QString> refus = bornes_textes::refusParametres(parametres))
        refusSaisie(*refus);
}

std::optional<QDateTime> momentLisible(const Json &valeur)
{
    if (!valeur.is_string())
        return std::nullopt;
    const QString t = qs(valeur.get_ref<const std::string &>());
    const std::optional<QDate> jour = jourLisible(Json(u8(t.left(10))));
    if (!jour)
        return std::nullopt;
    if (t.size() == 10)
        return QDateTime(*jour, QTime(0, 0), QTimeZone::utc());
    if (t.at(10) != QLatin1Char('T') && t.at(10) != QLatin1Char(' '))
        return std::nullopt;
    if (t.trimmed() != t)
        return std::nullopt;
    return Horloge::lireMoment(t);
}

void exigerFinLisible(const Json &valeur)
{
    if (!valeur.is_null() && !momentLisible(valeur))
        refusSaisie(QStringLiteral("Fin d'accès illisible : une date s'écrit AAAA-MM-JJ, suivie de l'heure."));
}

void exigerJourFinLisible(const Json &valeur)
{
    if (!valeur.is_null() && !jourLisible(valeur))
        refusSaisie(QStringLiteral("Date de fin illisible : une date s'écrit AAAA-MM-JJ, un jour du calendrier."));
}

void exigerEcheancier(const ServeurTest &s, const Json &org, const Json &echeancier, const Json &avant)
{
    const Json *lignes = json::trouver(echeancier, "lignes");
    if (!lignes || !lignes->is_array())
        refusSaisie(QStringLiteral("Échéancier invalide."));
    if (lignes->empty())
        refusSaisie(QStringLiteral("L'échéancier doit contenir au moins une échéance."));
    if (lignes->size() > 360)
        refusSaisie(QStringLiteral("L'échéancier doit compter de 1 à 360 échéances."));
    const std::optional<QDate> cloture = dateCloture(s, org);
    std::vector<const Json *> closes = cloture ? lignesCloses(avant, *cloture) : std::vector<const Json *>{};
    size_t n = 0;
    for (const Json &l : *lignes) {
        ++n;
        if (!l.is_object())
            refusEcheance(n, QStringLiteral("ligne illisible."));
        const std::optional<QDate> jour = jourLisible(celluleSaisie(l, "date"));
        if (!jour)
            refusEcheance(n, QStringLiteral("date illisible : une date s'écrit AAAA-MM-JJ, un jour du calendrier."));
        for (const char *cle : {"capital", "interet", "frais"}) {
            const Json &v = celluleSaisie(l, cle);
            if (v.is_null() && std::string_view(cle) == "frais")
                continue;
            if (!v.is_number() || !std::isfinite(v.get<double>()))
                refusEcheance(n, QStringLiteral("le capital, l'intérêt et les frais s'écrivent en chiffres."));
            if (v.get<double>() < 0)
                refusEcheance(n, QStringLiteral("un montant ne peut pas être négatif."));
        }
        // A day of the closed period stays as the books hold it: each
        // stored line once, none added or doubled…
        if (cloture && *jour <= *cloture && !prendreLigneGardee(closes, l))
            exigerPeriodeOuverte(s, org, credits::jour(*jour));
    }
    // … and none left out.
    for (const Json *oubliee : closes)
        if (oubliee)
            exigerPeriodeOuverte(s, org, json::valeurTexte(*oubliee, "date"));
}

void exigerMouvement(const ServeurTest &s, const Json &ligne)
{
    if (!ligne.is_object())
        refusSaisie(QStringLiteral("Mouvement illisible."));
    for (auto it = ligne.begin(); it != ligne.end(); ++it)
        if (!colonnesMouvement().contains(qs(it.key())))
            refusSaisie(QStringLiteral("Colonne inconnue dans un mouvement : %1.").arg(qs(it.key())));
    const Json &type = celluleSaisie(ligne, "type");
    if (!type.is_string() || !typesMouvementConnus().contains(qs(type.get_ref<const std::string &>())))
        refusSaisie(QStringLiteral("Type de mouvement inconnu : « %1 ».").arg(json::enTexte(type)));
    const Json &montant = celluleSaisie(ligne, "montant");
    if (!montant.is_number() || !std::isfinite(montant.get<double>()) || !(montant.get<double>() > 0))
        refusSaisie(
            QStringLiteral("Montant invalide : un mouvement porte un montant positif, son type en donne le sens."));
    const Json &org = celluleSaisie(ligne, "organisation_id");
    const Json &devise = celluleSaisie(ligne, "devise_code");
    if (!devise.is_string() || !deviseDeLOrg(s, org, devise))
        refusSaisie(QStringLiteral("Devise « %1 » inconnue de l'organisation : ajoute-la d'abord à ses devises.")
                        .arg(json::enTexte(devise)));
    const Json &membre = celluleSaisie(ligne, "membre_id");
    if (!membre.is_null() && !membreDeLOrg(s, org, membre))
        refusSaisie(QStringLiteral("Membre introuvable dans cette organisation."));
}

std::function<void(const Json &)> controleMouvements(const ServeurTest &s, std::function<void(const Json &)> avant)
{
    const ServeurTest *serveur = &s;
    return [serveur, avant = std::move(avant)](const Json &ligne) {
        if (avant)
            avant(ligne);
        exigerMouvement(*serveur, ligne);
    };
}

std::function<void(const Json &)> controleEquipe()
{
    return [](const Json &ligne) {
        exigerFinLisible(celluleSaisie(ligne, "expire_le"));
        exigerFinLisible(celluleSaisie(ligne, "code_expire_le"));
    };
}

std::function<void(const Json &)> controleBailleurs()
{
    return [](const Json &ligne) { exigerJourFinLisible(celluleSaisie(ligne, "date_fin")); };
}

QString messageReferenceIntrouvable(const QString &colonne)
{
    const std::string nom = colonne.toStdString();
    for (const contrat::Table &t : contrat::tables())
        for (const contrat::Reference &r : contrat::references(t.nom))
            if (r.colonne == nom) {
                const QString phrase = contrat::messageReference(r.colonne);
                return phrase.isEmpty() ? QStringLiteral("Ligne introuvable dans cette organisation : %1.").arg(colonne)
                                        : phrase;
            }
    return {};
}

QString messageEcritureDirecte(Acces acces)
{
    switch (acces) {
    case Acces::Inserer: return QStringLiteral("Cette ligne ne s'ajoute pas directement : passe par l'application.");
    case Acces::Supprimer:
        return QStringLiteral("Cette ligne ne se supprime pas directement : passe par l'application.");
    default: return QStringLiteral("Cette ligne ne se modifie pas directement : passe par l'application.");
    }
}

QString messageProprietaireSeul()
{
    return QStringLiteral("Seul le propriétaire de l'organisation, ou qui gère son équipe, écrit cette ligne.");
}

QString messageLigneDAutrui()
{
    return QStringLiteral("Cette ligne est celle d'une autre personne : tu ne peux écrire que la tienne.");
}

QString messageEditeurSeul()
{
    return QStringLiteral("Cette ligne s'écrit depuis la console de l'éditeur.");
}

QString messageIdentifiantPris()
{
    return QStringLiteral("Identifiant déjà pris par une autre organisation.");
}

void exigerVerbeClient(const QString &table, Acces acces)
{
    const contrat::Table *t = contrat::table(table.toStdString());
    if (!t)
        refusSaisie(contrat::messageTableInconnue(table.toStdString()));
    const std::uint8_t qui = acces == Acces::Inserer ? t->inserer
        : acces == Acces::Supprimer                  ? t->supprimer
                                                     : t->modifier;
    if (qui == contrat::Personne)
        refusSaisie(messageEcritureDirecte(acces));
}

Json organisationDe(const ServeurTest &s, const QString &table, const Json &ligne)
{
    return organisationLue(s, table, ligne);
}

void exigerContrat(const QString &table, const Json &ligne, const Json *avant)
{
    const std::string nom = table.toStdString();
    if (contrat::table(nom)) {
        if (const std::optional<QString> refus = contrat::refusLigne(nom, ligne, avant))
            refusSaisie(*refus);
        return;
    }
    // A table the program does not write keeps the rules every row meets:
    // its nesting and size bounded before anything walks it, then its texts
    // and numbers.
    if (contrat::profondeur(ligne) > contrat::kProfondeur)
        refusSaisie(contrat::messageProfondeur());
    if (contrat::tailleJson(ligne) > contrat::kTailleLigneImage)
        refusSaisie(contrat::messageTaille(contrat::kTailleLigneImage));
    exigerTextesLigne(table, ligne, avant);
    exigerNombresLisibles(ligne, avant);
}

void exigerCellulesContrat(const QString &table, const Json &cellules)
{
    const std::string nom = table.toStdString();
    // (A table the contract does not declare is refused by
    // exigerVerbeClient.)
    if (!contrat::table(nom))
        return;
    static const Json aucune = Json::object();
    if (const std::optional<QString> refus = contrat::refusLigne(nom, cellules, &aucune))
        refusSaisie(*refus);
}

void exigerNombresLisibles(const Json &ligne, const Json *avant)
{
    if (!ligne.is_object())
        return;
    for (auto it = ligne.begin(); it != ligne.end(); ++it) {
        if (avant && json::trouver(*avant, it.key()) && celluleSaisie(*avant, it.key()) == it.value())
            continue;
        if (!bornes_textes::nombresLisibles(it.value()))
            refusSaisie(messageNombreTropGrand());
    }
}

// The organisation of a row without organisation_id, through its parent
// row (an attendance row through its meeting); null when it has no parent.
// A parent that names no row is refused with its reference's sentence.
Json organisationParLeParent(const ServeurTest &s, const QString &table, const Json &ligne)
{
    const std::optional<contrat::Reference> parent = contrat::parent(table.toStdString());
    if (!parent)
        return Json();
    const Json org = organisationLue(s, table, ligne);
    if (org.is_null())
        refusSaisie(messageReferenceIntrouvable(texteVue(parent->colonne)));
    return org;
}

void exigerReferences(const ServeurTest &s, const QString &table, const Json &ligne, const Json *avant)
{
    const std::string nom = table.toStdString();
    const Json *propre = json::trouver(ligne, "organisation_id");
    const Json parParent = propre ? Json() : organisationParLeParent(s, table, ligne);
    const Json &org = propre ? *propre : parParent;
    const std::optional<contrat::Reference> parent = contrat::parent(nom);
    const bool memeOrg = avant
        && (propre ? celluleSaisie(*avant, "organisation_id") == org
                   : !parent || celluleSaisie(*avant, parent->colonne) == celluleSaisie(ligne, parent->colonne));
    for (const contrat::Reference &r : contrat::references(nom)) {
        const Json &v = celluleSaisie(ligne, r.colonne);
        if (v.is_null() || (memeOrg && celluleSaisie(*avant, r.colonne) == v))
            continue;
        // The row a reference of the row's own table names may be the row
        // itself (the fund a donor's row makes is named by it, not found):
        // then only another organisation's row under it is refused.
        bool propreLigne = false;
        for (const contrat::Cible &c : contrat::cibles(r.table))
            propreLigne = propreLigne || (c.table == nom && c.colonne == r.colonne);
        if (propreLigne ? referenceAilleurs(s, r.table, org, v) : !referenceTrouvee(s, r.table, org, v))
            refusSaisie(messageReferenceIntrouvable(texteVue(r.colonne)));
    }
}

void passerPorte(const ServeurTest &s, const Table &table, const Ecriture &e)
{
    const contrat::Table *declaree = contrat::table(table.nom.toStdString());
    // A client writes only the tables the contract declares, by its rules
    // of who inserts, changes and deletes, on the application's server; a
    // bare server (a test of the REST engine) keeps the engine's behaviour.
    const bool client = !e.procedure && s.property(kSchemasAppli).toBool();
    if (client && !declaree)
        refusSaisie(contrat::messageTableInconnue(table.nom.toStdString()));
    if (client)
        exigerPeriodeContrat(s, table.nom, *declaree, e);
    if (client)
        exigerQui(s, table.nom, *declaree, e);
    if (e.apres) {
        if (e.procedure && declaree) {
            // A procedure's row may hold columns the backend keeps for
            // itself (when an invitation was accepted), which no client
            // writes: the declared ones are judged.
            const Json apres = colonnesDeclarees(*declaree, *e.apres);
            const Json avant = e.avant ? colonnesDeclarees(*declaree, *e.avant) : Json();
            exigerContrat(table.nom, apres, e.avant ? &avant : nullptr);
        } else {
            exigerContrat(table.nom, *e.apres, e.avant);
        }
        if (declaree)
            exigerJourContrat(s, table.nom, *declaree, *e.apres);
        exigerReferences(s, table.nom, *e.apres, e.avant);
        if (table.controle)
            table.controle(*e.apres);
    }
    if (table.porte)
        table.porte(e);
}

void exigerLignesOuvertes(const ServeurTest &s, const Json &org, const Json &echeancier)
{
    const std::optional<QDate> cloture = dateCloture(s, org);
    if (!cloture)
        return;
    if (const std::vector<const Json *> closes = lignesCloses(echeancier, *cloture); !closes.empty())
        exigerPeriodeOuverte(s, org, json::valeurTexte(*closes.front(), "date"));
}

namespace {

// A loan's status while it runs; any other ends it.
bool statutCourant(const Json &statut)
{
    return statut.is_null() || statut == Json("en_cours") || statut == Json("en_attente");
}

int decimalesDe(const ServeurTest &s, const Json &devise)
{
    if (s.aTable(QStringLiteral("devises")))
        for (const Json &d : s.lignesEnPlace(QStringLiteral("devises")))
            if (celluleSaisie(d, "code") == devise && celluleSaisie(d, "decimales").is_number_integer())
                return celluleSaisie(d, "decimales").get<int>();
    return 2;
}

} // namespace

void exigerStatutCredit(const ServeurTest &s, const Json &avant, const Json &apres)
{
    const Json &statut = celluleSaisie(apres, "statut");
    if (statut == celluleSaisie(avant, "statut") || statutCourant(statut))
        return;
    const Json &org = celluleSaisie(avant, "organisation_id");
    const std::optional<QDate> fin = dateCloture(s, org);
    if (!fin)
        return;
    const std::vector<const Json *> closes = lignesCloses(celluleSaisie(avant, "echeancier"), *fin);
    if (closes.empty())
        return;
    // The engine's own reckoning of what the loan still owes, from the
    // repayments the server holds (its stored row, before the new status).
    Json mouvements = Json::array();
    for (Json &m : mouvementsEnVigueur(s, json::commeTexte(org)))
        if (celluleSaisie(m, "credit_id") == celluleSaisie(avant, "id"))
            mouvements.push_back(std::move(m));
    const EtatCredit etat = credits::etatCredit(
        Json(avant), Lignes(mouvements), decimalesDe(s, celluleSaisie(avant, "devise_code")), Horloge::maintenant());
    if (!etat.solde())
        exigerPeriodeOuverte(s, org, json::valeurTexte(*closes.front(), "date"));
}

Porte porteCredits(const ServeurTest &s)
{
    const ServeurTest *serveur = &s;
    return [serveur](const Ecriture &e) {
        // A loan the closed books hold stays where they hold it: neither
        // removed nor moved to another id or organisation (posted again
        // under a new id, its closed lines would be new ones, refused).
        if (e.avant
            && (!e.apres || celluleSaisie(*e.apres, "id") != celluleSaisie(*e.avant, "id")
                || celluleSaisie(*e.apres, "organisation_id") != celluleSaisie(*e.avant, "organisation_id")))
            exigerLignesOuvertes(
                *serveur, celluleSaisie(*e.avant, "organisation_id"), celluleSaisie(*e.avant, "echeancier"));
        if (!e.apres)
            return;
        if (e.avant)
            exigerStatutCredit(*serveur, *e.avant, *e.apres);
        const Json &echeancier = celluleSaisie(*e.apres, "echeancier");
        static const Json aucun;
        const Json &avant = e.avant ? celluleSaisie(*e.avant, "echeancier") : aucun;
        // The schedule the loan already holds is not written again.
        if (echeancier.is_null() || (e.avant && avant == echeancier))
            return;
        exigerEcheancier(*serveur, celluleSaisie(*e.apres, "organisation_id"), echeancier, avant);
    };
}

Porte porteBailleurs(const ServeurTest &s)
{
    const ServeurTest *serveur = &s;
    return [serveur](const Ecriture &e) {
        static const Json aucun = Json::object();
        const Json &avant = e.avant ? *e.avant : aucun;
        const Json &apres = e.apres ? *e.apres : aucun;
        const bool change = e.avant && e.apres ? changeAccesBailleur(avant, apres)
                                               : !celluleSaisie(e.avant ? avant : apres, "equipe_id").is_null();
        if (!change)
            return;
        // The organisation the access is of, and the one it would be of.
        for (const Json *l : {e.avant, e.apres})
            if (l
                && !placeDans(*serveur, celluleSaisie(*l, "organisation_id"), e.utilisateur)
                        .peut(QStringLiteral("equipe")))
                refusSaisie(messageAccesBailleur());
    };
}

} // namespace serveur_test
