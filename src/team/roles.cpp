/*
 * Holds the fixed catalogues of rights, rubrics, templates and time zones, and the rules that work
 * on a role's rights and limits. droitsDe turns stored permissions into a set, niveauRubrique
 * reads a rubric's level from it, and definirNiveau and cocherExtra change it, calling
 * impliquerLectures so that an added right brings the reading it needs. Separately, dansHoraire
 * tests the current time against the stored limits, while resumeRole and horaireTexte put a role
 * into words. The catalogues are built on first use and shared by reference, and their order is
 * the order in which they are walked.
 */
#include "team/roles.h"

#include "base/horloge.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "team/equipe.h"

#include <algorithm>
#include <cmath>

namespace roles {

namespace {

// A stored hour or day as an integer; anything but a number counts as absent.
std::optional<int> entierDe(const Json *v)
{
    if (!v || !v->is_number())
        return std::nullopt;
    const double d = v->get<double>();
    // Converting a double outside the range of int is undefined, so wild values are turned away
    // before the cast.
    if (!std::isfinite(d) || std::abs(d) > 1e6)
        return std::nullopt;
    return int(std::trunc(d));
}

// The service days of limites; nullopt when jours is not a list.
std::optional<QList<int>> joursDe(const Json &limites)
{
    const Json *j = json::trouver(limites, "jours");
    if (!j || !j->is_array())
        return std::nullopt;
    // Entries that are not numbers are skipped, so the result can be empty; dansHoraire and
    // horaireTexte both take that as no restriction on days.
    QList<int> jours;
    for (const Json &e : *j)
        if (auto n = entierDe(&e))
            jours.append(*n);
    return jours;
}

// An amount of a ceiling written the way the summary shows it: no decimals
// for a whole number, else two.
QString montantPlafond(const Json &v)
{
    // The test on the value itself picks the decimals: 5000 is shown with none, 12.5 with two.
    const double x = regles::_d(v);
    return Montant::nombreDe(x, x == std::trunc(x) ? 0 : 2);
}

} // namespace

// The keys a saved role contains: ligneRole goes through this list and writes true or false for
// each. A new right has to be added here to be saved, even if a rubric already uses it.
const QStringList &clesDroits()
{
    static const QStringList t = {
        "reunion",
        "epargne",
        "retrait",
        "membres",
        "credit",
        "remboursement",
        "depense",
        "caisse",
        "annuler",
        "valider",
        "reglages",
        "rapports",
        "voir_reunions",
        "voir_membres",
        "voir_epargne",
        "voir_credits",
        "voir_caisse",
        "voir_journal",
        "voir_recus",
        "tableau",
    };
    return t;
}

// Each entry ties a title to a reading right, a writing right, the labels of both levels and extra
// rights ticked one by one. An empty right means the rubric lacks that level: "Journal des
// opérations" stops at 1, while "Réglages et modules" goes from 0 straight to 2. The label of a
// missing level is filled in but does not reach the summary.
const QList<RubriqueRole> &rubriques()
{
    static const QString voir = QStringLiteral("Voir");
    static const QString saisir = QStringLiteral("Saisir");
    static const QList<RubriqueRole> t = {
        {QStringLiteral("Réunions"), QStringLiteral("Présences, épargne et amendes de la séance"),
            QStringLiteral("groups"), QStringLiteral("voir_reunions"), QStringLiteral("reunion"), voir,
            QStringLiteral("Tenir"), {}},
        {QStringLiteral("Membres"), QStringLiteral("Liste et fiches des membres (données personnelles)"),
            QStringLiteral("person"), QStringLiteral("voir_membres"), QStringLiteral("membres"), voir,
            QStringLiteral("Modifier"), {}},
        {QStringLiteral("Épargne et amendes"), QStringLiteral("Soldes d'épargne ; sanctions et amendes hors réunion"),
            QStringLiteral("savings"), QStringLiteral("voir_epargne"), QStringLiteral("epargne"), voir, saisir, {}},
        {QStringLiteral("Crédits"), QStringLiteral("Crédits accordés, échéances, retards"),
            QStringLiteral("credit_card"), QStringLiteral("voir_credits"), QStringLiteral("credit"), voir,
            QStringLiteral("Accorder"),
            {{QStringLiteral("remboursement"), QStringLiteral("Enregistrer les remboursements")}}},
        {QStringLiteral("Caisse et fonds"), QStringLiteral("Soldes, contrôles de caisse, transferts, taux de change"),
            QStringLiteral("account_balance_wallet"), QStringLiteral("voir_caisse"), QStringLiteral("caisse"), voir,
            QStringLiteral("Gérer"),
            {{QStringLiteral("depense"), QStringLiteral("Enregistrer les dépenses et les aides")}}},
        {QStringLiteral("Journal des opérations"), QStringLiteral("Qui a fait quoi, quand ; annulations"),
            QStringLiteral("history"), QStringLiteral("voir_journal"), QString(), voir, saisir,
            {{QStringLiteral("annuler"), QStringLiteral("Demander l'annulation d'une opération")},
                {QStringLiteral("valider"), QStringLiteral("Valider les annulations des autres")}}},
        {QStringLiteral("Archive des reçus"), QStringLiteral("Tous les reçus et leur envoi"),
            QStringLiteral("receipt_long"), QStringLiteral("voir_recus"), QString(), voir, saisir, {}},
        {QStringLiteral("Tableau de bord"),
            QStringLiteral(
                "Chiffres clés calculés par le serveur, sans aucune donnée personnelle (idéal pour un bailleur)"),
            QStringLiteral("dashboard"), QStringLiteral("tableau"), QString(), voir, saisir, {}},
        {QStringLiteral("Tout voir"),
            QStringLiteral("Situation financière, alertes, clôture, bailleurs, tout en lecture seule"),
            QStringLiteral("visibility"), QStringLiteral("rapports"), QString(), QStringLiteral("Tout voir"), saisir,
            {}},
        {QStringLiteral("Réglages et modules"), QStringLiteral("Règles du groupe, sanctions, modules"),
            QStringLiteral("tune"), QString(), QStringLiteral("reglages"), voir, QStringLiteral("Modifier"), {}},
    };
    return t;
}

// The rights need not include the readings they depend on, since appliquerModele adds them. An
// empty list of days stands for the whole week. Names and descriptions also serve as markers:
// estNomDeModele compares against them, so after a change here a role still bearing the old text
// counts as named by hand.
const QList<ModeleRole> &modeles()
{
    static const QList<ModeleRole> t = {
        {QStringLiteral("Caissier(ère)"), QStringLiteral("Encaisse et paie au guichet"),
            {"epargne", "remboursement", "depense", "voir_recus"}, std::nullopt, std::nullopt, {}},
        {QStringLiteral("Agent de collecte"),
            QStringLiteral("Passe chez les membres pour l'épargne et les remboursements, en journée"),
            {"reunion", "epargne", "remboursement"}, 7, 18, {1, 2, 3, 4, 5, 6}},
        {QStringLiteral("Comité de crédit"), QStringLiteral("Accorde les crédits et valide les annulations"),
            {"credit", "voir_epargne", "valider"}, std::nullopt, std::nullopt, {}},
        {QStringLiteral("Secrétaire de séance"), QStringLiteral("Tient les réunions et la liste des membres"),
            {"reunion", "membres"}, std::nullopt, std::nullopt, {}},
        {QStringLiteral("Contrôleur / auditeur"),
            QStringLiteral("Voit tout et valide les annulations, sans rien saisir"), {"rapports", "valider"},
            std::nullopt, std::nullopt, {}},
        {QStringLiteral("Bailleur (tableau de bord)"),
            QStringLiteral("Chiffres clés seulement, aucune donnée personnelle"), {"tableau"}, std::nullopt,
            std::nullopt, {}},
    };
    return t;
}

// The first of each pair is the zone name stored in a role, the second the text beside it.
// Removing an entry affects existing roles: etatDe no longer accepts their zone and keeps the
// default instead.
const QList<QPair<QString, QString>> &fuseaux()
{
    static const QList<QPair<QString, QString>> t = {
        {QStringLiteral("Africa/Lubumbashi"), QStringLiteral("Lubumbashi, Kisangani, Goma (UTC+2)")},
        {QStringLiteral("Africa/Kinshasa"), QStringLiteral("Kinshasa, Brazzaville (UTC+1)")},
        {QStringLiteral("Africa/Kigali"), QStringLiteral("Kigali (UTC+2)")},
        {QStringLiteral("Africa/Bujumbura"), QStringLiteral("Bujumbura (UTC+2)")},
        {QStringLiteral("Africa/Kampala"), QStringLiteral("Kampala (UTC+3)")},
        {QStringLiteral("Africa/Nairobi"), QStringLiteral("Nairobi, Dar es Salaam (UTC+3)")},
        {QStringLiteral("Africa/Douala"), QStringLiteral("Douala, Yaoundé (UTC+1)")},
        {QStringLiteral("Africa/Lagos"), QStringLiteral("Lagos, Cotonou (UTC+1)")},
        {QStringLiteral("Africa/Abidjan"), QStringLiteral("Abidjan, Dakar, Lomé (UTC+0)")},
        {QStringLiteral("Europe/Paris"), QStringLiteral("Paris, Bruxelles (UTC+1/+2)")},
    };
    return t;
}

Json _map(const Json &valeur)
{
    return equipe::_carte(valeur);
}

// Gives 2 for writing, 1 for reading only and 0 for neither. Writing is tested first, so it counts
// even if the reading right is missing. Extras play no part: a role holding only "remboursement"
// is at level 0 for "Crédits" until impliquerLectures adds "voir_credits".
int niveauRubrique(const RubriqueRole &r, const Droits &droits)
{
    if (!r.droitEcriture.isEmpty() && droits.contains(r.droitEcriture))
        return 2;
    if (!r.droitLecture.isEmpty() && droits.contains(r.droitLecture))
        return 1;
    return 0;
}

// Adds the reading rights that an action cannot do without and removes nothing, so calling it
// again changes nothing. The rights added are all "voir_" ones and no condition tests those, so
// one pass is enough and the order of the tests is free.
void impliquerLectures(Droits &d)
{
    auto ajouter = [&d](std::initializer_list<const char *> cles) {
        for (const char *c : cles)
            d.insert(QString::fromLatin1(c));
    };
    if (d.contains("reunion"))
        ajouter({"voir_reunions", "voir_membres", "voir_epargne"});
    if (d.contains("membres"))
        ajouter({"voir_membres"});
    if (d.contains("epargne") || d.contains("retrait"))
        ajouter({"voir_membres", "voir_epargne"});
    if (d.contains("credit") || d.contains("remboursement"))
        ajouter({"voir_membres", "voir_credits"});
    if (d.contains("caisse") || d.contains("depense"))
        ajouter({"voir_caisse"});
    if (d.contains("annuler") || d.contains("valider"))
        ajouter({"voir_journal"});
}

// Clears the rubric's two rights, then puts back those the level calls for. The result can be
// higher than asked when a right of another rubric implies this reading, which is what
// resteVisible reports. Level 1 on a rubric without a reading right leaves it at 0.
void definirNiveau(Droits &d, const RubriqueRole &r, int niveau)
{
    if (!r.droitLecture.isEmpty())
        d.remove(r.droitLecture);
    if (!r.droitEcriture.isEmpty())
        d.remove(r.droitEcriture);
    // At level 0 the extras must go too. If "valider" stayed in the journal's rubric,
    // impliquerLectures would bring "voir_journal" straight back. At level 1 they are kept.
    if (niveau <= 0)
        for (const auto &e : r.extras)
            d.remove(e.first);
    if (niveau >= 1 && !r.droitLecture.isEmpty())
        d.insert(r.droitLecture);
    if (niveau >= 2 && !r.droitEcriture.isEmpty())
        d.insert(r.droitEcriture);
    // Has to come last, after the removals, to restore the readings that the remaining rights
    // still need.
    impliquerLectures(d);
}

void cocherExtra(Droits &d, const QString &cle, bool coche)
{
    if (coche) {
        d.insert(cle);
        impliquerLectures(d);
    } else {
        // Only the extra itself goes. A reading it had brought stays: after unticking
        // "remboursement", "voir_credits" is still there and the rubric remains visible.
        d.remove(cle);
    }
}

// Only a true boolean grants a right: 1, "true" and null grant nothing, and anything but an object
// gives an empty set. Keys are not checked against clesDroits().
Droits droitsDe(const Json &permissions)
{
    Droits d;
    if (!permissions.is_object())
        return d;
    for (auto it = permissions.begin(); it != permissions.end(); ++it)
        if (it.value().is_boolean() && it.value().get<bool>())
            d.insert(qs(it.key()));
    return d;
}

// Joins the rubrics held, the ceilings by currency and the service hours with " · ". A role with
// "credit", "remboursement" and their readings gives "Membres : voir · Crédits : accorder +
// enregistrer les remboursements".
QString resumeRole(const Json &role)
{
    const Droits droits = droitsDe(json::carte(role, "permissions"));
    QStringList rubriquesTenues;
    for (const RubriqueRole &r : rubriques()) {
        QStringList pieces;
        const int niveau = niveauRubrique(r, droits);
        if (niveau == 2)
            pieces << r.libelleEcriture.toLower();
        else if (niveau == 1)
            pieces << r.libelleLecture.toLower();
        // Extras are looked at whatever the level, so one held without its rubric's reading right
        // still appears.
        for (const auto &[cle, libelle] : r.extras)
            if (droits.contains(cle))
                pieces << libelle.toLower();
        if (!pieces.isEmpty())
            rubriquesTenues << r.titre + QStringLiteral(" : ") + pieces.join(QStringLiteral(" + "));
    }
    QStringList lignes;
    // This first part is always present, so a role without rights still has a text, followed by
    // any limits.
    lignes << (rubriquesTenues.isEmpty() ? QStringLiteral("Aucun accès") : rubriquesTenues.join(QStringLiteral(" · ")));

    const Json limites = json::carte(role, "limites");
    const Json plafonds = json::carte(limites, "plafonds");
    for (auto it = plafonds.begin(); it != plafonds.end(); ++it) {
        const Json entree = _map(it.value());
        QStringList pieces;
        // Test before indexing: entree is const, and operator[] on a const Json must not be given
        // an absent key.
        if (!json::estNul(entree, "operation"))
            pieces << montantPlafond(entree["operation"]) + QStringLiteral(" par opération");
        if (!json::estNul(entree, "jour"))
            pieces << montantPlafond(entree["jour"]) + QStringLiteral(" par jour");
        if (!pieces.isEmpty())
            lignes << qs(it.key()) + QStringLiteral(" : ") + pieces.join(QStringLiteral(", "));
    }
    if (auto service = horaireTexte(limites))
        lignes << *service;
    return lignes.join(QStringLiteral(" · "));
}

// Tells whether the current moment falls within the service days and hours. Each limit that is
// absent or unusable is treated as no restriction, so empty limites always give true.
bool dansHoraire(const Json &limites)
{
    const QDateTime maintenant = Horloge::maintenant();
    // Qt numbers the days from 1 for Monday to 7 for Sunday, the same numbering that horaireTexte
    // uses for its abbreviations.
    if (auto jours = joursDe(limites); jours && !jours->isEmpty() && !jours->contains(maintenant.date().dayOfWeek()))
        return false;
    const auto debut = entierDe(json::trouver(limites, "heure_debut"));
    const auto fin = entierDe(json::trouver(limites, "heure_fin"));
    // One missing end, or two equal ends, means no limit on hours. Equal ends must be caught here,
    // or the midnight rule below would take them.
    if (!debut || !fin || *debut == *fin)
        return true;
    const int heure = maintenant.time().hour();
    // The end hour is excluded: with 7 and 18, 17:59 is inside and 18:00 is outside.
    if (*debut < *fin)
        return *debut <= heure && heure < *fin;
    // Service across midnight.
    return heure >= *debut || heure < *fin;
}

// Gives nullopt when there is nothing to say, so resumeRole adds no part. Hours 7 and 18 with days
// 1 to 3 give "Service : 7 h – 18 h, lun, mar, mer".
std::optional<QString> horaireTexte(const Json &limites)
{
    QStringList parties;
    if (!json::estNul(limites, "heure_debut") && !json::estNul(limites, "heure_fin"))
        parties << json::enTexte(limites["heure_debut"]) + QStringLiteral(" h – ") + json::enTexte(limites["heure_fin"])
                + QStringLiteral(" h");
    if (auto jours = joursDe(limites)) {
        // The stored order is not relied on; sorting puts the names in week order.
        std::sort(jours->begin(), jours->end());
        static const char *abr[] = {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"};
        // An empty list and a full week both mean no restriction on days, so neither is spelled
        // out.
        if (!jours->isEmpty() && jours->size() <= 6) {
            QStringList noms;
            // The array starts at 0 and days at 1, hence j - 1. The range test keeps a stray
            // number from reading outside the array; it is shown as digits instead.
            for (int j : *jours)
                noms << (j >= 1 && j <= 7 ? QString::fromLatin1(abr[j - 1]) : QString::number(j));
            parties << noms.join(QStringLiteral(", "));
        }
    }
    if (parties.isEmpty())
        return std::nullopt;
    return QStringLiteral("Service : ") + parties.join(QStringLiteral(", "));
}

} // namespace roles
