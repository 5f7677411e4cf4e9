/*
 * Judges the money flows of one outside scheme, working on plain values with no widget and no
 * store. Stored JSON becomes an AnalyseReseau through tolerant readers, analyserReseau turns it
 * into a ResultatRisque, and rapportRisque lays both out as a document, so the two it is given
 * must belong together. The editor takes another path: etatInitial gives the texts to show and
 * analyseDe reads them back, counting a refused number as 0. Such a refusal is told by erreursDe
 * alone, so a caller asks it before keeping an analysis. textesPeriode and periodeDe do the same
 * for one period, sharing a fixed order of eight fields.
 */
#include "closing/risques.h"

#include "base/nombres.h"
#include "engine/credits.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Anything but a finite number reads as 0, so a damaged stored amount brings neither NaN nor
// infinity into the sums of analyserReseau.
double nombreRisque(const Json &m, std::string_view k)
{
    const Json &v = json::champ(m, k);
    if (!v.is_number())
        return 0;
    const double d = v.get<double>();
    return std::isfinite(d) ? d : 0;
}

// A stored number made an integer by truncation; 0 when it is none, or
// beyond what the integer holds.
qint64 entierRisque(const Json &m, std::string_view k)
{
    const Json &v = json::champ(m, k);
    // Unsigned is tested first because the JSON library also answers true to is_number_integer for
    // an unsigned value; taken straight as qint64, one above the maximum would come out negative.
    if (v.is_number_unsigned())
        return v.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()) ? qint64(v.get<quint64>()) : 0;
    if (v.is_number_integer())
        return v.get<qint64>();
    if (!v.is_number())
        return 0;
    const double d = std::trunc(v.get<double>());
    // The limit lies just under 2^63 (about 9.223e18), which keeps the cast defined: 12.9 gives
    // 12, -3.7 gives -3 and 1e19 gives 0.
    return std::isfinite(d) && std::fabs(d) < 9.2e18 ? qint64(d) : 0;
}

// Only a JSON true counts: a stored 1 or "true" reads as false.
bool vraiRisque(const Json &m, std::string_view k)
{
    const Json &v = json::champ(m, k);
    return v.is_boolean() && v.get<bool>();
}

QString texteRisque(const Json &m, std::string_view k)
{
    const Json &v = json::champ(m, k);
    return v.is_string() ? qs(v.get<std::string>()) : QString();
}

} // namespace

// The keys are the stored format and must stay the same as in versJson: one renamed on a single
// side would read back as 0 or empty with no error. Negative numbers are kept as they are, since
// only typed numbers are checked for sign.
PeriodeReseau PeriodeReseau::de(const Json &m)
{
    PeriodeReseau p;
    p.libelle = texteRisque(m, "libelle");
    p.nouveaux = entierRisque(m, "nouveaux");
    p.participants = entierRisque(m, "participants");
    p.adhesions = nombreRisque(m, "adhesions");
    p.ventes = nombreRisque(m, "ventes");
    p.commissions = nombreRisque(m, "commissions");
    p.paiements = nombreRisque(m, "paiements");
    p.charges = nombreRisque(m, "charges");
    return p;
}

Json PeriodeReseau::versJson() const
{
    return Json{{"libelle", u8(libelle)}, {"nouveaux", nouveaux}, {"participants", participants},
        {"adhesions", adhesions}, {"ventes", ventes}, {"commissions", commissions}, {"paiements", paiements},
        {"charges", charges}};
}

AnalyseReseau AnalyseReseau::de(const Json &m)
{
    AnalyseReseau a;
    // A value that is no object gives the blank analysis, with no name, figures or periods.
    if (!m.is_object())
        return a;
    a.nom = texteRisque(m, "nom");
    a.produitReel = vraiRisque(m, "produit_reel");
    a.recrutementRemunere = vraiRisque(m, "recrutement_remunere");
    a.rendementPromisMois = nombreRisque(m, "rendement_promis_mois");
    a.engagements = nombreRisque(m, "engagements");
    a.populationCible = entierRisque(m, "population_cible");
    const Json &periodes = json::champ(m, "periodes");
    // Entries that are not objects are dropped and the others keep their order, which
    // analyserReseau relies on to measure growth and to find the last period.
    if (periodes.is_array())
        for (const Json &p : periodes)
            if (p.is_object())
                a.periodes.append(PeriodeReseau::de(p));
    return a;
}

Json AnalyseReseau::versJson() const
{
    Json periodesJson = Json::array();
    for (const PeriodeReseau &p : periodes)
        periodesJson.push_back(p.versJson());
    return Json{{"nom", u8(nom)}, {"produit_reel", produitReel}, {"recrutement_remunere", recrutementRemunere},
        {"rendement_promis_mois", rendementPromisMois}, {"engagements", engagements},
        {"population_cible", populationCible}, {"periodes", std::move(periodesJson)}};
}

namespace risques {

// These codes are the ones analyserReseau assigns. They are also compared as text for the fraud
// flag and by the result card, so renaming one means changing every place that spells it.
QString libelleClasse(const QString &code)
{
    if (code == QLatin1String("pyramide"))
        return QStringLiteral("A · Système pyramidal de recrutement");
    if (code == QLatin1String("ponzi"))
        return QStringLiteral("B · Système de Ponzi");
    if (code == QLatin1String("mlm"))
        return QStringLiteral("C · Vente multiniveau avec activité commerciale réelle");
    if (code == QLatin1String("indetermine"))
        return QStringLiteral("Indéterminé : données insuffisantes");
    return code;
}

QString _pct(double fraction)
{
    // The test comes after the multiplication, so a huge finite fraction that overflows here shows
    // the dash too.
    const double v = fraction * 100;
    if (!std::isfinite(v))
        return QStringLiteral("—");
    return QString::fromStdString(credits::texteFixe(v, 0)) + QStringLiteral(" %");
}

QString montant0(double valeur)
{
    return std::isfinite(valeur) ? credits::fmtd(valeur, 0) : QStringLiteral("—");
}

QString unDecimal(double valeur)
{
    return std::isfinite(valeur) ? QString::fromStdString(credits::texteFixe(valeur, 1)) : QStringLiteral("—");
}

// Sums the flows, derives the ratios, plays 36 months of cash forward, then picks the class and
// writes the alerts. The class rests on the observed sums and the declared answers, not on the
// simulation, whose outcome only adds an alert. An analysis without periods is accepted: every
// average falls back to 0.
ResultatRisque analyserReseau(const AnalyseReseau &a)
{
    ResultatRisque r;
    const qsizetype n = a.periodes.size();
    double sa = 0, sv = 0, sk = 0, sp = 0, sc = 0;
    for (const PeriodeReseau &p : a.periodes) {
        sa += p.adhesions;
        sv += p.ventes;
        sk += p.commissions;
        sp += p.paiements;
        sc += p.charges;
    }
    const double entre = sa + sv;
    // Running costs stay out of the payouts: they weigh on the cash but not on the coverage or the
    // class.
    const double paye = sk + sp;
    const double w = a.rendementPromisMois / 100;

    r.partAdhesions = entre > 0 ? sa / entre : 0;
    // The part of the payouts that sales do not pay for: with sales of 300 and payouts of 800, it
    // is 500 and the coverage below is 0.375.
    r.financeParEntrants = paye - sv > 0 ? paye - sv : 0;
    // With nothing paid out there is no ratio to take: any sales count as full coverage, none as
    // zero. The value may exceed 1.
    r.couverture = paye > 0 ? sv / paye : (sv > 0 ? 1 : 0);

    double g = 0;
    if (n >= 2) {
        // Growth is the mean relative change in newcomers over the last four periods, hence at
        // most three ratios. Newcomers of 10, 20 then 30 give 1 and 0.5, so g is 0.75 per month.
        const qsizetype debut = std::max<qsizetype>(0, n - 4);
        double somme = 0;
        int compte = 0;
        for (qsizetype i = debut + 1; i < n; ++i) {
            const PeriodeReseau &avant = a.periodes[i - 1];
            // A period without newcomers cannot be a divisor: its pair is left out of both the sum
            // and the count instead of pulling the mean towards 0.
            if (avant.nouveaux > 0) {
                somme += double(a.periodes[i].nouveaux) / double(avant.nouveaux) - 1;
                ++compte;
            }
        }
        g = compte > 0 ? somme / compte : 0;
    }
    // Serves only the alert on required growth; the simulation uses the observed g instead.
    const double requise = sv < paye && w > 0 ? w : 0;
    const PeriodeReseau derniere = n > 0 ? a.periodes.last() : PeriodeReseau();
    // What one newcomer brought in during the last period; this entry price is held constant for
    // the whole simulation.
    const double f = derniere.nouveaux >= 1 ? derniere.adhesions / double(derniere.nouveaux) : 0;
    // Averages per period are used as monthly amounts, so the simulation reads each observed
    // period as one month.
    const double vm = n > 0 ? sv / double(n) : 0;
    const double cm = n > 0 ? sc / double(n) : 0;
    // Commissions as a share of all money received: 200 out of 1000 gives 0.2, applied later to
    // each month's income. The floor of 1 keeps a tiny total from blowing the share up.
    const double k = sa > 0 ? sk / std::max(entre, 1.0) : 0;
    // The opening cash is what the observed periods leave over. It may already be negative, and
    // month 1 can then be the month of cessation.
    const double b0 = entre - paye - sc;
    // Places still open to newcomers. Without a target population the value is infinite, so the
    // cap in the loop does not bind.
    double place = a.populationCible >= 1 ? std::max(0.0, double(a.populationCible) - double(derniere.participants))
                                          : std::numeric_limits<double>::infinity();

    double entrants = double(derniere.nouveaux);
    double cumul = sa;
    double caisse = b0;
    r.caisseMois.reserve(36);
    // Traced with one period of 10 newcomers paying 1000, no sales, payouts or costs, and 10 %
    // promised: cash opens at 1000. Month 1 takes in 1000 and owes 10 % of 2000, leaving 1800;
    // month 2 owes 300, leaving 2500. The return owed passes the income from month 10, cash is
    // down to 100 at month 18 and falls to -900 at month 19, the month of cessation.
    for (int m = 1; m <= 36; ++m) {
        entrants = entrants * (1 + g);
        // Reached only with a negative stored head count, which typing refuses.
        if (entrants < 0)
            entrants = 0;
        if (entrants > place)
            entrants = place;
        // Taken off after the cap, so the places left do not go below 0 and recruitment stops once
        // the population is used up.
        place -= entrants;
        const double e = entrants * f;
        const double h = e + vm;
        // The promised return is owed on all membership money since the start, observed periods
        // included, not on the month's intake alone.
        cumul += e;
        const double sortie = w * cumul + k * h + cm;
        caisse = caisse + h - sortie;
        r.caisseMois.append(caisse);
        // Only the first negative month is kept; the loop goes on so that caisseMois has its 36
        // entries for the chart.
        if (!r.moisCessation && caisse < 0)
            r.moisCessation = m;
    }

    const bool majorite = r.partAdhesions > 0.5;
    // The order of the tests decides, since a scheme may fit several. A promised return is looked
    // at before paid recruitment, and is spared as ponzi at this step only by a real product whose
    // sales cover at least half of the payouts, or by sales that cover them fully. With no period
    // entered, coverage is 0, so a promise alone already gives ponzi. The late majority test
    // catches the rest: a real product, 5 % promised, memberships of 1000, sales of 700 and
    // payouts of 1000 cover 0.7, yet 59 % comes from members, hence ponzi.
    if (n == 0 && a.rendementPromisMois <= 0 && !a.recrutementRemunere)
        r.classe = QStringLiteral("indetermine");
    else if (a.rendementPromisMois > 0 && !(a.produitReel && r.couverture >= 0.5) && (sv < paye || n == 0))
        r.classe = QStringLiteral("ponzi");
    else if (a.recrutementRemunere && (majorite || !a.produitReel))
        r.classe = QStringLiteral("pyramide");
    else if (a.produitReel && r.partAdhesions <= 0.5 && r.couverture >= 1)
        r.classe = QStringLiteral("mlm");
    else if (majorite && sv < paye)
        r.classe = a.rendementPromisMois > 0 ? QStringLiteral("ponzi") : QStringLiteral("pyramide");
    else
        r.classe = QStringLiteral("indetermine");
    r.frauduleux = r.classe == QLatin1String("ponzi") || r.classe == QLatin1String("pyramide");

    QStringList &al = r.avertissements;
    // Promises are compared with the cash observed so far, not with the simulated one.
    if (a.engagements > 0 && a.engagements > b0)
        al << QStringLiteral("Les engagements promis aux participants (") + montant0(a.engagements)
                + QStringLiteral(") dépassent ce que la caisse peut payer.");
    if (majorite)
        al << _pct(r.partAdhesions)
                + QStringLiteral(" de l'argent qui entre vient des nouvelles adhésions, pas de ventes réelles.");
    if (r.financeParEntrants > 0)
        al << QStringLiteral("Les ventes réelles ne couvrent pas les paiements aux participants : ")
                + montant0(r.financeParEntrants) + QStringLiteral(" payés avec l'argent des entrants.");
    // The monthly rate is compounded over twelve months: 10 % gives 1.1^12 - 1, shown as 214 %.
    // The power is tested first because a huge typed rate overflows it.
    if (a.rendementPromisMois > 0)
        al << QStringLiteral("Rendement promis de ") + unDecimal(a.rendementPromisMois)
                + QStringLiteral(" % par mois, soit ")
                + (std::isfinite(std::pow(1 + w, 12))
                        ? QString::fromStdString(credits::texteFixe((std::pow(1 + w, 12) - 1) * 100, 0))
                        : QStringLiteral("—"))
                + QStringLiteral(" % par an : aucune activité ordinaire ne garantit cela.");
    if (a.recrutementRemunere)
        al << QStringLiteral("Les participants sont payés pour faire entrer d'autres personnes.");
    if (requise > 0)
        al << QStringLiteral("Pour tenir ses promesses, l'argent des nouveaux entrants doit augmenter d'au moins ")
                + unDecimal(requise * 100) + QStringLiteral(" % chaque mois, sans fin.");
    if (r.moisCessation)
        al << QStringLiteral("Simulation : la caisse ne peut plus payer après ") + QString::number(*r.moisCessation)
                + QStringLiteral(" mois")
                + (a.populationCible >= 1 ? QStringLiteral(" (population cible épuisée ou croissance insuffisante)")
                                          : QString())
                + u'.';
    if (!a.produitReel)
        al << QStringLiteral("Aucun produit ni service réel vendu à des clients extérieurs.");
    return r;
}

DocNuvra rapportRisque(const Json &org, const AnalyseReseau &a, const ResultatRisque &r)
{
    QList<BlocDoc> blocs;
    // The last value of each row is true when its figure speaks against the scheme, with the same
    // thresholds as in the analysis.
    blocs.append({QStringLiteral("Conclusion"),
        {{QStringLiteral("Classement"), libelleClasse(r.classe), true, r.frauduleux},
            {QStringLiteral("Part de l'argent venant des nouvelles adhésions"), _pct(r.partAdhesions), false,
                r.partAdhesions > 0.5},
            {QStringLiteral("Couverture des paiements par les ventes réelles"), _pct(r.couverture), false,
                r.couverture < 1},
            {QStringLiteral("Paiements financés par les nouveaux entrants"), montant0(r.financeParEntrants), false,
                r.financeParEntrants > 0},
            {QStringLiteral("Simulation sur 36 mois"),
                r.moisCessation ? QStringLiteral("cessation de paiement au mois ") + QString::number(*r.moisCessation)
                                : QStringLiteral("la caisse tient"),
                false, r.moisCessation.has_value()}}});
    BlocDoc alertes{QStringLiteral("Alertes")};
    alertes.notes = r.avertissements.isEmpty() ? QStringList{QStringLiteral("Aucune alerte avec les données saisies.")}
                                               : r.avertissements;
    blocs.append(alertes);
    BlocDoc donnees{QStringLiteral("Données observées")};
    // The seven headings and the seven cells of each row below follow one order and change
    // together. Running costs have no column, though they count in the simulation.
    donnees.entetes = {QStringLiteral("Période"), QStringLiteral("Nouveaux"), QStringLiteral("Participants"),
        QStringLiteral("Adhésions"), QStringLiteral("Ventes réelles"), QStringLiteral("Commissions"),
        QStringLiteral("Paiements")};
    for (const PeriodeReseau &p : a.periodes)
        donnees.rangees.append({p.libelle, QString::number(p.nouveaux), QString::number(p.participants),
            montant0(p.adhesions), montant0(p.ventes), montant0(p.commissions), montant0(p.paiements)});
    blocs.append(donnees);
    BlocDoc fin;
    // The fraud notice comes before the two general notes, which are written whatever the class.
    if (r.frauduleux)
        fin.notes << QStringLiteral(
            "Mécanisme manifestement frauduleux : Nuvra refuse de le présenter comme une "
            "organisation d'épargne et de crédit et n'automatise aucune redistribution des "
            "cotisations des nouveaux membres aux anciens. Signalez-le aux autorités compétentes.");
    fin.notes << QStringLiteral("Une vente multiniveau n'est acceptable que si elle repose sur de vraies ventes à des "
                                "clients et si le recrutement n'est pas la principale source de gains ; un examen "
                                "juridique est nécessaire avant toute activation.")
              << QStringLiteral("Analyse indicative calculée à partir des données saisies ; elle ne remplace pas "
                                "l'avis d'un juriste ou de l'autorité de supervision.");
    blocs.append(fin);
    return DocNuvra{
        .titre = QStringLiteral("Analyse de risque économique"),
        .sousTitre = a.nom + QStringLiteral(" · ") + credits::dateFr(credits::jour(credits::aujourdhui())),
        .orgNom = json::texte(org, "nom"),
        .fichier = recu::nomFichier(
            QStringLiteral("Analyse de risque - ") + a.nom + QStringLiteral(" - ") + recu::datePourFichier()),
        .blocs = blocs,
        .estRecu = false,
        .avecExcel = true,
    };
}

namespace {

// The bound is recognised by the opening words of the refusal from nombres::lireChamp, so a change
// of wording there would bring back the general sentence here. The figure written in the message
// repeats saisieMax and has to follow it.
LectureChamp lectureBornee(const QString &texte, const QString &libelle, bool entier)
{
    const nombres::Champ c = nombres::lireChamp(texte, {.max = saisieMax, .entier = entier});
    // The only bound of the rule: above it, the field's own sentence.
    if (!c.ok() && c.refus.startsWith(QStringLiteral("Indique au plus")))
        return {0, libelle + QStringLiteral(" : nombre trop grand (au plus 1 000 000 000 000).")};
    if (!c.ok())
        return {0, nombres::refusNomme(libelle, c.refus)};
    // Left empty: none.
    return {c.valeur ? *c.valeur : 0, {}};
}

} // namespace

LectureChamp lireChamp(const QString &texte, const QString &libelle)
{
    return lectureBornee(texte, libelle, false);
}

LectureChamp lirePopulation(const QString &texte, const QString &libelle)
{
    return lectureBornee(texte, libelle, true);
}

// The form and the refusals both take the label from here, so a message names the field as the
// person sees it.
QString libelleRendement()
{
    return QStringLiteral("Rendement promis (% par mois, 0 si aucun)");
}
QString libelleEngagements()
{
    return QStringLiteral("Ce qui est promis aux participants et pas encore payé");
}
QString libellePopulation()
{
    return QStringLiteral("Personnes qui peuvent encore entrer (facultatif)");
}

// Zero figures come out as blank fields, which analyseDe reads back as 0.
EtatAnalyse etatInitial(const std::optional<AnalyseReseau> &a)
{
    EtatAnalyse e;
    if (!a)
        return e;
    e.nom = a->nom;
    e.produit = a->produitReel;
    e.recrutement = a->recrutementRemunere;
    e.rendement = texteDecimal(a->rendementPromisMois);
    e.engagements = texteDecimal(a->engagements);
    e.population = a->populationCible >= 1 ? QString::number(a->populationCible) : QString();
    e.periodes = a->periodes;
    return e;
}

AnalyseReseau analyseDe(const EtatAnalyse &e)
{
    AnalyseReseau a;
    a.nom = e.nom.trimmed().isEmpty() ? nomParDefaut : e.nom.trimmed();
    a.produitReel = e.produit;
    a.recrutementRemunere = e.recrutement;
    a.rendementPromisMois = lireChamp(e.rendement, libelleRendement()).valeur;
    a.engagements = lireChamp(e.engagements, libelleEngagements()).valeur;
    // The cast cannot overflow: a value read here is at most saisieMax.
    a.populationCible = qint64(lirePopulation(e.population, libellePopulation()).valeur);
    a.periodes = e.periodes;
    return a;
}

QStringList erreursDe(const EtatAnalyse &e)
{
    QStringList l;
    for (const LectureChamp &c : {lireChamp(e.rendement, libelleRendement()),
             lireChamp(e.engagements, libelleEngagements()), lirePopulation(e.population, libellePopulation())})
        if (!c.erreur.isEmpty())
            l << c.erreur;
    return l;
}

QString texteDecimal(double v)
{
    // NaN fails the first comparison, so it gives an empty text as well.
    return v > 0 && std::isfinite(v) ? QString::fromStdString(credits::texteCourt(v)) : QString();
}

// The position in this list is the field's identity: textesPeriode fills and periodeDe reads by
// the same index, so a field is added or moved in all three.
QStringList libellesPeriode()
{
    return {QStringLiteral("Période"), QStringLiteral("Nouveaux participants"), QStringLiteral("Participants en tout"),
        QStringLiteral("Argent des nouvelles adhésions"), QStringLiteral("Ventes réelles à des clients"),
        QStringLiteral("Commissions et bonus payés"), QStringLiteral("Gains, rendements et retraits payés"),
        QStringLiteral("Frais de fonctionnement")};
}

QStringList textesPeriode(const std::optional<PeriodeReseau> &p, qsizetype nombrePeriodes)
{
    if (!p)
        return {QStringLiteral("Mois ") + QString::number(nombrePeriodes + 1), {}, {}, {}, {}, {}, {}, {}};
    // Unlike texteDecimal, this writes a zero as a number: an existing period shows its zeros, a
    // new one shows blanks.
    const auto d = [](double v) { return QString::fromStdString(credits::texteCourt(v)); };
    return {p->libelle, QString::number(p->nouveaux), QString::number(p->participants), d(p->adhesions), d(p->ventes),
        d(p->commissions), d(p->paiements), d(p->charges)};
}

LecturePeriode periodeDe(const QStringList &textes)
{
    LecturePeriode r;
    const QStringList libelles = libellesPeriode();
    QList<double> v;
    // Index 0 is the name, so v is shifted by one: v[0] holds text 1, the newcomers. The loop goes
    // on after a refusal because all seven values are indexed below. A list that is too short
    // reads as empty texts, hence 0.
    for (qsizetype i = 1; i < 8; ++i) {
        const LectureChamp c = lireChamp(textes.value(i), libelles[i]);
        if (r.erreur.isEmpty())
            r.erreur = c.erreur;
        v.append(c.valeur);
    }
    r.periode.libelle = textes.value(0).trimmed();
    // Counts are read as decimals and then rounded: 12.5 becomes 13.
    r.periode.nouveaux = qint64(std::round(v[0]));
    r.periode.participants = qint64(std::round(v[1]));
    r.periode.adhesions = v[2];
    r.periode.ventes = v[3];
    r.periode.commissions = v[4];
    r.periode.paiements = v[5];
    r.periode.charges = v[6];
    return r;
}

QString titrePeriode(const PeriodeReseau &p)
{
    return p.libelle + QStringLiteral(" · ") + QString::number(p.nouveaux) + QStringLiteral(" nouveaux / ")
        + QString::number(p.participants);
}

QString sousTitrePeriode(const PeriodeReseau &p)
{
    // The amount paid joins commissions and payments, the same sum the analysis sets against
    // sales; costs are not shown.
    return QStringLiteral("Adhésions ") + montant0(p.adhesions) + QStringLiteral(" · ventes ") + montant0(p.ventes)
        + QStringLiteral(" · payé ") + montant0(p.commissions + p.paiements);
}

Json listeApres(Json liste, std::optional<qsizetype> position, Json analyse)
{
    // A store that is empty or holds something else starts a fresh list.
    if (!liste.is_array())
        liste = Json::array();
    if (position && *position >= 0 && *position < qsizetype(liste.size()))
        liste[size_t(*position)] = std::move(analyse);
    else
        liste.insert(liste.begin(), std::move(analyse));
    return liste;
}

QString cle(const QString &orgId)
{
    // The prefix is part of the stored data's address: changed, it would leave the analyses
    // already saved out of reach.
    return QStringLiteral("analyses_reseau_") + orgId;
}

} // namespace risques
