/*
 * Sums loans and movements into one entry per currency, then grades six controls of the group's
 * health. Both forms of indicateursFinanciers end in one worker, which passes over the movements
 * for savings, income and cash, then over the loans for capital and arrears. An entry stores
 * amounts and counts, and its percentages are derived again at each call. bilanSante takes those
 * entries as input for its loan control, so they must be computed first; it reads the other
 * controls from the rows, and niveauGlobal grades its result.
 */
#include "closing/performance.h"

#include "core/donnees_org.h"
#include "credits/credits.h"
#include "engine/credits.h"
#include "engine/credits_etat.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

using namespace std::string_view_literals;

namespace performance {
namespace {

// A member is inactive only with an explicit boolean false; a value of another kind, such as the
// number 0 or the text "false", counts as active.
bool actif(const Json &membre)
{
    const Json &a = json::champ(membre, "actif");
    return !(a.is_boolean() && !a.get<bool>());
}

// Finds the entry by a linear search, or appends one. The reference points into the list, and a
// later call that appends may move the entries, so use it before calling again.
IndicDevise &entree(Indicateurs &liste, const QString &code)
{
    for (IndicDevise &e : liste)
        if (e.codeDevise == code)
            return e;
    liste.append(IndicDevise{.codeDevise = code});
    return liste.last();
}

// A zero or negative base gives 0 instead of a division: 50 over 200 gives 25, 50 over 0 gives 0.
double partDe(double x, double sur)
{
    return sur > 0 ? x * 100 / sur : 0;
}

// The calendar day of a stored date; none when its text is not a date.
std::optional<QDate> jourDe(Valeur v)
{
    if (!v.is_string())
        return std::nullopt;
    return credits::lireJour(v);
}

QString nombreTexte(qint64 n)
{
    return QString::number(n);
}

} // namespace
} // namespace performance

// The worker adds a loan's capital to every threshold its age passes, so risque1 contains
// risque30, which contains risque90. With 1000 outstanding, risque1 at 300 and risque30 at 100,
// par1 is 30 and par30 is 10.
double IndicDevise::par1() const
{
    return performance::partDe(risque1, encours);
}
double IndicDevise::par30() const
{
    return performance::partDe(risque30, encours);
}
double IndicDevise::par90() const
{
    return performance::partDe(risque90, encours);
}

double IndicDevise::utilisationFonds() const
{
    // Negative cash is raised to 0 so that the share cannot pass 100: with cash at -50 and 200
    // outstanding the fund is 200 and the result 100, where a fund of 150 would give 133.
    const double fonds = std::max(tresorerie, 0.0) + encours;
    return performance::partDe(encours, fonds);
}

double IndicDevise::rendementEpargne() const
{
    // Withdrawals can bring totalEpargne to zero or below; partDe then answers 0 rather than a
    // negative or infinite yield.
    return performance::partDe(revenus, totalEpargne);
}

double IndicDevise::tranche(const QString &libelle) const
{
    // Buckets are matched on the text of their label, so the caller must pass a libelle taken from
    // baremeProvision.
    for (const auto &t : parTranche)
        if (t.first == libelle)
            return t.second;
    return 0;
}

namespace performance {

const QList<TrancheProvision> &baremeProvision()
{
    // Built once and left unchanged, so the pointers trancheDe returns into it stay valid. The
    // labels also serve as the keys of parTranche, and the last row has no upper bound.
    static const QList<TrancheProvision> bareme = {
        {1, 30, 0.10, QStringLiteral("1 à 30 jours")},
        {31, 90, 0.25, QStringLiteral("31 à 90 jours")},
        {91, 180, 0.50, QStringLiteral("91 à 180 jours")},
        {181, std::nullopt, 1.00, QStringLiteral("Plus de 180 jours")},
    };
    return bareme;
}

namespace {
// Both bounds are inclusive and the rows follow one another without gap or overlap, so an age of 1
// or more matches exactly one row: 30 the first, 31 the second, 400 the last. Ages below 1 match
// none and give null.
const TrancheProvision *trancheDe(qint64 jours)
{
    for (const TrancheProvision &t : baremeProvision())
        if (t.premierJour <= jours && (!t.dernierJour || *t.dernierJour >= jours))
            return &t;
    return nullptr;
}
} // namespace

double tauxProvision(qint64 jours)
{
    const TrancheProvision *t = trancheDe(jours);
    return t ? t->taux : 0.0;
}

namespace {

// lus, groupes: the bundle's loans read once and its movements grouped by
// loan, when the loans and movements are a bundle's.
Indicateurs indicateurs(const Json &prets, Lignes mouvements, const credits::PretsLus *lus,
    const credits::ParCredit *groupes, const std::function<int(const QString &)> &decimalesDe, const QDate &aujourdhui)
{
    Indicateurs r;
    // A handful of types over many rows: each type's direction is looked up once.
    std::unordered_map<std::string_view, bool> sortie;
    // The map's keys are views, not copies: the text of each type first met must stay in place
    // while the movements are read.
    const auto estSortie = [&](std::string_view t) {
        auto it = sortie.find(t);
        if (it == sortie.end())
            it = sortie.emplace(t, credits::estSortie(QString::fromUtf8(t.data(), qsizetype(t.size())))).first;
        return it->second;
    };
    // The entry of the last code seen: rows of one currency come in runs.
    std::string_view codePrecedent;
    QString codeTexte;
    for (const Valeur m : mouvements) {
        const std::string_view code = json::vue(m, "devise_code");
        // A movement without a currency code enters no sum, since there is no entry to add it to.
        if (code.empty())
            continue;
        // The code is converted to a QString only when it changes. codePrecedent starts empty and
        // empty codes are already skipped, so the first row kept does convert.
        if (code != codePrecedent) {
            codePrecedent = code;
            codeTexte = QString::fromUtf8(code.data(), qsizetype(code.size()));
        }
        const std::string_view t = json::vue(m, "type");
        const double montant = json::nombre(m, "montant");
        // The entry is made before the type is looked at, so a currency gets one even when its
        // movements add to none of the sums.
        IndicDevise &e = entree(r, codeTexte);
        if (t == "epargne"sv)
            e.totalEpargne += montant;
        else if (t == "retrait"sv)
            e.totalEpargne -= montant;
        // The savings, income and cash tests are independent, not alternatives: a "penalite" of 5
        // adds 5 to revenus and then also goes through the cash test below.
        if (t == "remboursement_interet"sv || t == "interet_retard"sv || t == "penalite"sv || t == "sanction"sv)
            e.revenus += montant;
        // These four types leave the cash unchanged. Without this test, estSortie would have to
        // put their amounts on one side or the other.
        if (t != "amende_due"sv && t != "amende_annulee"sv && t != "annulation"sv && t != "validation"sv)
            e.tresorerie += estSortie(t) ? -montant : montant;
    }

    // Without loans the entries built from the movements are still returned, with their credit
    // fields at zero.
    if (!prets.is_array() || prets.empty())
        return r;
    // Each loan reads only its own movements: one pass groups them.
    const credits::ParCredit propres = groupes ? credits::ParCredit() : credits::mouvementsParCredit(mouvements);
    // The groups come from the caller when it has them; otherwise this refers to the local
    // propres, which must therefore live as long as the loop below.
    const credits::ParCredit &parCredit = groupes ? *groupes : propres;
    // All loans are measured at one instant, the start of the day, so the hour at which the
    // indicators are computed plays no part.
    const QDateTime reference = aujourdhui.startOfDay();
    // The text and decimals of a run of one currency are made once.
    credits::SuiteDevise suite;
    QString code;
    int decimales = 2;
    size_t i = 0;
    for (const Json &pret : prets) {
        // The position advances before any continue, so that n remains the index of this loan in
        // lus->prets even after skipped loans.
        const size_t n = i++;
        // The currency's text and decimals are refreshed only when the run ends; 2 decimals stand
        // in when there is no code or no decimalesDe.
        if (!suite.suit(pret)) {
            code = json::valeurTexte(pret, "devise_code");
            decimales = decimalesDe && !code.isEmpty() ? decimalesDe(code) : 2;
            suite.garder(pret);
        }
        if (code.isEmpty())
            continue;
        const std::string_view statut = json::vue(pret, "statut");
        // A loan marked "solde" is left out on its status alone, before its balance is computed.
        if (statut == "solde"sv)
            continue;
        // The loans read in advance serve only if they were read at the same number of decimals,
        // because minor units depend on it: 1250 is 12.50 at 2 decimals but 1250 at 0. Otherwise
        // the state is worked out again from the loan's movements.
        const EtatCredit etat = lus && lus->prets[n].decimales == decimales
            ? lus->etat(credits::tenue(pret), n, reference)
            : credits::etatCredit(credits::tenue(pret), credits::mouvementsDe(parCredit, pret), decimales, reference);
        // A loan with no capital left is not outstanding, even if interest or penalties remain due
        // on it.
        if (etat.reste.total() == 0 || etat.reste.capital <= 0)
            continue;
        // Minor units become currency units here, as the entry's sums expect: 12550 at 2 decimals
        // is 125.50.
        const double capital = credits::_n(etat.reste.capital, decimales);
        IndicDevise &e = entree(r, code);
        e.encours += capital;
        ++e.nbEnCours;

        // A loan with a schedule is late from its first overdue instalment;
        // one without counts from its due date. Calendar days, so that a
        // change of clock time never takes one away.
        qint64 jours = 0;
        if (etat.echeancier) {
            jours = etat.echeancier->joursRetard();
        } else if (const std::optional<QDate> echeance = jourDe(json::champ(Valeur(pret), "echeance"))) {
            // Due on the 10th, a loan gives 0 on the 10th and 1 on the 11th; before that the
            // number is negative. With no schedule and no readable due date, jours keeps its 0.
            jours = echeance->daysTo(aujourdhui);
        }
        // "impaye" passes this test even with jours at 0 or below, and the next step raises its
        // age to 1. Such a loan due in 5 days has jours -5, age 1, and so falls under the 10 %
        // rate.
        if (jours <= 0 && statut != "impaye"sv)
            continue;
        ++e.nbEnRetard;
        e.risque1 += capital;
        const qint64 age = std::max<qint64>(jours, 1);
        // The thresholds are strict, in line with the scale's bounds: at 30 days the capital is in
        // risque1 alone, at 31 also in risque30, at 91 in all three.
        if (age > 30)
            e.risque30 += capital;
        if (age > 90)
            e.risque90 += capital;
        // The rate applies to the whole remaining capital, not just to the overdue part: 200 at 45
        // days adds 0.25 × 200 = 50.
        e.provision += tauxProvision(age) * capital;
        // The age is at least 1, so a row is found and the capital goes into a single bucket. Up
        // to rounding, the buckets of a currency therefore add up to its risque1.
        if (const TrancheProvision *t = trancheDe(age)) {
            bool trouve = false;
            for (auto &p : e.parTranche)
                if (p.first == t->libelle) {
                    p.second += capital;
                    trouve = true;
                    break;
                }
            if (!trouve)
                e.parTranche.append({t->libelle, capital});
        }
    }
    return r;
}

} // namespace

Indicateurs indicateursFinanciers(const Json &prets, Lignes mouvements,
    const std::function<int(const QString &)> &decimalesDe, const QDate &aujourdhui)
{
    // With null pointers the worker groups the movements itself and computes each loan's state
    // from them.
    return indicateurs(prets, mouvements, nullptr, nullptr, decimalesDe, aujourdhui);
}

// The raw pointers handed to the worker stay valid because the objects returned by pretsLusDe and
// parCreditDe last until the whole call expression ends; the worker keeps neither.
Indicateurs indicateursFinanciers(
    const DonneesOrg &d, const std::function<int(const QString &)> &decimalesDe, const QDate &aujourdhui)
{
    // The loans are read at decimalesDe of their currency, the empty one
    // included, which the indicators pass over.
    return indicateurs(d.credits(), d.mouvements(), credits::pretsLusDe(d, decimalesDe).get(),
        credits::parCreditDe(d).get(), decimalesDe, aujourdhui);
}

// The pointer refers into the caller's list, so it must not be used after that list is changed or
// destroyed.
const IndicDevise *indicDe(const Indicateurs &indicateurs, const QString &code)
{
    for (const IndicDevise &e : indicateurs)
        if (e.codeDevise == code)
            return &e;
    return nullptr;
}

// No value means no active member, which callers can tell from an average of 0. The total covers
// all savings in the currency: 900 with 3 active members out of 5 gives 300.
std::optional<double> epargneMoyenne(const IndicDevise &indic, const Json &membres)
{
    qint64 n = 0;
    if (membres.is_array())
        for (const Json &m : membres)
            n += actif(m) ? 1 : 0;
    if (n == 0)
        return std::nullopt;
    return indic.totalEpargne / double(n);
}

QString pourcent1(double v)
{
    return QString::fromStdString(credits::texteFixe(v, 1)) + QStringLiteral(" %");
}

QString pourcent0(double v)
{
    return QString::fromStdString(credits::texteFixe(v, 0)) + QStringLiteral(" %");
}

QList<Controle> bilanSante(const QDateTime &maintenant, const Json &comptages, const Indicateurs &indicateurs,
    const Json &membres, Lignes mouvements, const Json &presences, const Json &reunions)
{
    const QDate aujourdhui = maintenant.date();
    // A named empty array lets both sides of the four choices below be existing objects, so the
    // references bind to the caller's arrays without a copy.
    const Json vide = Json::array();
    const Json &listeReunions = reunions.is_array() ? reunions : vide;
    const Json &listeMembres = membres.is_array() ? membres : vide;
    const Json &listePresences = presences.is_array() ? presences : vide;
    const Json &listeComptages = comptages.is_array() ? comptages : vide;

    // Past meetings, latest first. A meeting whose date cannot be read is
    // left out: counting it as held today would hide a group that stopped
    // meeting behind one damaged row.
    struct Passee
    {
        std::string date;
        QString id;
        QDate jour;
    };
    QList<Passee> passees;
    for (const Json &r : listeReunions) {
        const std::optional<QDate> j = jourDe(json::champ(Valeur(r), "date_reunion"));
        // A meeting planned for a later day is left out; one dated today counts as held.
        if (!j || *j > aujourdhui)
            continue;
        // Taking the text cannot fail here: jourDe has returned a day, which it does only for a
        // string.
        passees.append({json::champ(r, "date_reunion").get<std::string>(), json::valeurTexte(r, "id"), *j});
    }
    // The order is that of the stored text, not of jour. Texts beginning with year, month and day
    // sort as dates, and a time after them separates two meetings of one day; equal texts keep
    // their row order.
    std::stable_sort(passees.begin(), passees.end(), [](const Passee &a, const Passee &b) { return a.date > b.date; });

    QStringList actifs;
    for (const Json &m : listeMembres)
        if (actif(m))
            actifs << json::valeurTexte(m, "id");

    QList<Controle> r;
    const QString bien = QStringLiteral("Bien.");

    // 1. Attendance at the six latest meetings.
    {
        Controle c{.titre = QStringLiteral("Présence aux réunions")};
        QSet<QString> ids;
        // With fewer than six past meetings, those that exist are used.
        for (qsizetype i = 0; i < std::min<qsizetype>(6, passees.size()); ++i)
            ids.insert(passees[i].id);
        qint64 presents = 0, comptes = 0;
        for (const Json &p : listePresences) {
            if (!ids.contains(json::valeurTexte(p, "reunion_id")))
                continue;
            // A late arrival counts as present, and a status other than these three enters neither
            // number: 7 present, 1 late, 2 absent and 1 other give 8 out of 10, or 80.
            const std::string_view s = json::vue(p, "statut");
            if (s == "present"sv || s == "retard"sv) {
                ++presents;
                ++comptes;
            } else if (s == "absent"sv) {
                ++comptes;
            }
        }
        if (comptes == 0) {
            c.detail = QStringLiteral("Aucune présence notée.");
            c.conseil = QStringLiteral("Note les présences à chaque réunion.");
            c.niveau = 1;
        } else {
            const double taux = double(presents) * 100 / double(comptes);
            // The level comes from the unrounded rate: 39 out of 49 is 79.59, shown as 80 % but
            // graded 1. The advice below uses the same unrounded value and so agrees with the
            // level.
            c.niveau = taux >= 80 ? 2 : taux >= 60 ? 1 : 0;
            c.detail = QString::number(qint64(std::round(taux)))
                + QStringLiteral(" % aux 6 dernières réunions (objectif : 80 % ou plus).");
            c.conseil =
                taux >= 80 ? bien : QStringLiteral("Rappelle les absents ; applique le règlement sur les absences.");
        }
        r << c;
    }

    // 2. Regularity of the meetings.
    {
        Controle c{.titre = QStringLiteral("Réunions régulières")};
        if (passees.isEmpty()) {
            c.detail = QStringLiteral("Aucune réunion enregistrée.");
            c.conseil = QStringLiteral("Enregistre chaque réunion dans Nuvra.");
            c.niveau = 0;
        } else {
            // passees is not empty and holds no future day, so jours is 0 or more. 45 days is
            // still green, 46 orange, 91 red.
            const qint64 jours = passees.first().jour.daysTo(aujourdhui);
            c.niveau = jours <= 45 ? 2 : jours <= 90 ? 1 : 0;
            c.detail = QStringLiteral("Dernière réunion il y a ") + nombreTexte(jours) + QStringLiteral(" jour(s).");
            c.conseil =
                jours > 45 ? QStringLiteral("Le groupe ne s'est pas réuni récemment : fixe la prochaine date.") : bien;
        }
        r << c;
    }

    // 3. Members who kept saving in the last 60 days.
    {
        Controle c{.titre = QStringLiteral("Épargne des membres")};
        if (actifs.isEmpty()) {
            c.detail = QStringLiteral("Aucun membre actif.");
            c.conseil = QStringLiteral("Ajoute les membres du groupe.");
            c.niveau = 0;
        } else {
            QSet<QString> epargnants;
            for (const Valeur m : mouvements) {
                if (json::vue(m, "type") != "epargne"sv)
                    continue;
                const Valeur membre = json::champ(m, "membre_id");
                // A movement tied to no member cannot show that anyone saved.
                if (!membre || membre.is_null())
                    continue;
                const std::optional<QDate> j = jourDe(json::champ(m, "date_mouvement"));
                // Savings made exactly 60 days ago still count, those of 61 days ago do not.
                if (!j || j->daysTo(aujourdhui) > 60)
                    continue;
                epargnants.insert(json::valeurTexte(m, "membre_id"));
            }
            qint64 n = 0;
            // Counting over the active members, not over the set, leaves out savers who are no
            // longer active and keeps the rate at 100 or below. Several deposits by one member
            // count once, as the set holds each id once.
            for (const QString &id : actifs)
                n += epargnants.contains(id) ? 1 : 0;
            const double taux = double(n) * 100 / double(actifs.size());
            c.niveau = taux >= 80 ? 2 : taux >= 50 ? 1 : 0;
            c.detail = nombreTexte(n) + QStringLiteral(" membre(s) sur ") + nombreTexte(actifs.size())
                + QStringLiteral(" ont épargné ces 60 derniers jours.");
            c.conseil = taux >= 80
                ? bien
                : QStringLiteral("Encourage les membres qui n'épargnent plus ; vérifie qu'ils vont bien.");
        }
        r << c;
    }

    // 4. Loans repaid on time: the worst currency decides.
    {
        Controle c{.titre = QStringLiteral("Crédits remboursés à temps")};
        std::optional<double> pire;
        // Percentages can be compared between currencies where amounts cannot: 3 in one and 12 in
        // another give 12, hence red. Currencies with nothing outstanding are skipped, which
        // leaves pire empty when there is no loan at all.
        for (const IndicDevise &e : indicateurs)
            if (e.encours > 0)
                pire = std::max(pire.value_or(e.par30()), e.par30());
        if (!pire) {
            c.detail = QStringLiteral("Aucun crédit en cours.");
            c.conseil = QStringLiteral("Rien à signaler.");
            c.niveau = 2;
        } else {
            const double v = *pire;
            c.niveau = v < 5 ? 2 : v < 10 ? 1 : 0;
            c.detail = QString::fromStdString(credits::texteFixe(v, 1))
                + QStringLiteral(" % de l'argent prêté a plus de 30 jours de retard (objectif : moins de 5 %).");
            c.conseil =
                v >= 5 ? QStringLiteral("Ouvre « Rappels aux membres » et relance les retards cette semaine.") : bien;
        }
        r << c;
    }

    // 5. The latest cash count.
    {
        Controle c{.titre = QStringLiteral("Contrôle de caisse")};
        if (listeComptages.empty()) {
            c.detail = QStringLiteral("Aucun comptage de caisse.");
            c.conseil = QStringLiteral("Compte la caisse à chaque réunion, devant tous.");
            c.niveau = 0;
        } else {
            const Json *dernier = nullptr;
            QString dateDernier;
            for (const Json &k : listeComptages) {
                const QString d = json::valeurTexte(k, "date_comptage");
                if (!dernier || d > dateDernier) { // the first of the latest date
                    dernier = &k;
                    dateDernier = d;
                }
            }
            const std::optional<QDate> j = jourDe(json::champ(Valeur(*dernier), "date_comptage"));
            const qint64 jours = j ? j->daysTo(aujourdhui) : 0;
            // The absolute value treats a surplus in the cash box like a shortage.
            const double ecart =
                std::fabs(json::nombre(*dernier, "solde_compte") - json::nombre(*dernier, "solde_theorique"));
            // The tolerance is below one hundredth: a gap of 0.01 is reported, while the tiny
            // remainder a subtraction of doubles can leave is not. A gap is red however recent the
            // count.
            if (ecart > 0.004) {
                c.niveau = 0;
                c.detail = QStringLiteral("Écart au dernier comptage (il y a ") + nombreTexte(jours)
                    + QStringLiteral(" jour(s)).");
                c.conseil = QStringLiteral("Explique l'écart en réunion et note-le.");
            } else {
                // Age alone brings a count without gap down to orange, not to red.
                c.niveau = jours > 60 ? 1 : 2;
                c.detail = QStringLiteral("Dernier comptage il y a ") + nombreTexte(jours)
                    + QStringLiteral(" jour(s), sans écart.");
                c.conseil = jours > 60 ? QStringLiteral("Fais un comptage à la prochaine réunion.") : bien;
            }
        }
        r << c;
    }

    // 6. Members who stay.
    {
        Controle c{.titre = QStringLiteral("Fidélité des membres")};
        if (listeMembres.empty()) {
            c.detail = QStringLiteral("Aucun membre.");
            c.conseil = QStringLiteral("Ajoute les membres du groupe.");
            c.niveau = 0;
        } else {
            // The base is all registered members, inactive ones included: 9 active out of 12 is
            // 75, just enough for orange.
            const double taux = double(actifs.size()) * 100 / double(listeMembres.size());
            c.niveau = taux >= 90 ? 2 : taux >= 75 ? 1 : 0;
            c.detail = nombreTexte(actifs.size()) + QStringLiteral(" actif(s) sur ")
                + nombreTexte(qint64(listeMembres.size())) + QStringLiteral(" inscrit(s).");
            c.conseil =
                taux >= 90 ? bien : QStringLiteral("Demande aux membres partis pourquoi ; c'est souvent un signal.");
        }
        r << c;
    }
    return r;
}

// Orange and red weigh the same here: 4 green controls give 1 whether the other two are orange or
// red. An empty list gives 0.
qint64 niveauGlobal(const QList<Controle> &controles)
{
    const qint64 verts =
        std::count_if(controles.begin(), controles.end(), [](const Controle &c) { return c.niveau == 2; });
    return verts >= 5 ? 2 : verts >= 3 ? 1 : 0;
}

} // namespace performance
