// Loan state of a large portfolio: 5,000 loans with 360-line schedules and
// their repayments, then 50,000 loans with 12-line schedules and 11
// movements each (a group's usual loan), each recomputed with
// credits::etatCredit on rows shared with the list that holds them, then
// on rows the states copy, then from loans read once beforehand (as a
// bundle keeps them). Prints loans per second (medians of five rounds).
// For the usual loans, then through each engine
// that computes the states of many loans (the meeting alerts, the period
// closing, the financial indicators, the creditor's table and claims, the
// reminders) and through a member's remaining debt (from the rows, and
// through a bundle that keeps its grouping by loan): loans per second, the
// whole call timed (its other work included), median of five; then the
// same engines over the movements held as a block of rows, and through
// each engine's entry over a bundle that reads the loans once: its first
// call over a new bundle, those reads included (goal: 250,000 loans per
// second), then the calls that follow.

#include "engine/credits.h"
#include "credits/credits.h"
#include "core/donnees_org.h"
#include "engine/credits_etat.h"
#include "engine/pret_lu.h"
#include "closing/cloture.h"
#include "closing/performance.h"
#include "donors/creancier.h"
#include "donors/rappels.h"
#include "meetings/alertes.h"
#include "organisations/ui/hub_donnees.h"
#include "support/numerote.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kMembres = 1000;

// The median of five runs of f, in seconds: a machine busy during one run
// stretches that run only, and the fastest run is not what a user waits.
template<typename F> double meilleur(F f)
{
    std::vector<double> t;
    for (int tour = 0; tour < 5; ++tour) {
        QElapsedTimer chrono;
        chrono.start();
        f();
        t.push_back(double(chrono.nsecsElapsed()) / 1e9);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The first call of f over a bundle just made from cles, what the bundle
// reads once (the loans, the grouping by loan, the typed columns) included,
// as after any change of the organisation's data: the median over three
// bundles, in seconds.
// prepare: the bundle first made ready as the hub makes each bundle it
// loads, on another thread once its own page is drawn (not timed: the
// window's thread does not wait for it).
template<typename F> double premierAppel(const Json &cles, F f, bool prepare = false)
{
    std::vector<double> t;
    for (int tour = 0; tour < 3; ++tour) {
        const DonneesOrg d(cles, Json::object());
        if (prepare)
            hub_donnees::preparer(d, std::nullopt);
        QElapsedTimer chrono;
        chrono.start();
        f(d);
        t.push_back(double(chrono.nsecsElapsed()) / 1e9);
    }
    std::sort(t.begin(), t.end());
    return t[1];
}

// The engines computing loan states, each given the whole portfolio.
void parAppelant(const Json &prets, const Json &mouvements, const QDateTime &reference)
{
    const int n = int(prets.size());
    // The loans' disbursements too, which the creditor's engines count.
    Json tous = mouvements;
    for (const Json &p : prets)
        tous.push_back(Json{{"credit_id", p["id"]}, {"type", "decaissement_credit"}, {"devise_code", "XAF"},
            {"montant", p["capital"]}, {"date_mouvement", p["date_octroi"]}});
    const Lignes mv(tous);
    Json membres = Json::array();
    for (int m = 0; m < kMembres; ++m)
        membres.push_back(Json{{"id", numerote("membre-", m)}, {"numero", m + 1}, {"actif", true},
            {"nom_complet", numerote("Membre ", m)}, {"telephone", "+243810000000"}});
    const auto deux = [](const QString &) { return 2; };
    qint64 controle = 0;
    const auto afficher = [&](const char *nom, double t) {
        std::printf("  %-44s %.3f s, %.0f loans per second\n", nom, t, n / t);
    };
    const Json cles = {{"cr", prets}, {"mods", Json::array({"credit"})}, {"cfg", Json::object()}, {"m", membres}};
    // Each engine over the movements m, its results added to c.
    const auto chaqueAppelant = [&](Lignes m, qint64 &c) {
        afficher("meeting alerts (alertes::calculerAlertes)", meilleur([&] {
            c += alertes::calculerAlertes(cles, m, nullptr, alertes::Interrupteurs{}, reference).size();
        }));
        const VueDonnees vue{cles, m};
        afficher("period closing (cloture::calculerSection)", meilleur([&] {
            c +=
                cloture::calculerSection(QStringLiteral("XAF"), 2, vue, ConfigParts{}, QStringLiteral("XAF"), reference)
                    .encoursCredit;
        }));
        afficher("indicators (performance::indicateursFinanciers)",
            meilleur([&] { c += performance::indicateursFinanciers(prets, m, deux, reference.date()).size(); }));
        afficher("creditor's table (creancier::tableauCreancier)",
            meilleur([&] { c += creancier::tableauCreancier(prets, m, deux, reference).size(); }));
        afficher("claims followed (creancier::creancesASuivre)",
            meilleur([&] { c += creancier::creancesASuivre(prets, m, deux, reference).size(); }));
        afficher("reminders (rappels::rappelsMembres)", meilleur([&] {
            c += rappels::rappelsMembres(reference, prets, deux, membres, m, QStringLiteral("Org"), QString()).size();
        }));
    };
    chaqueAppelant(mv, controle);
    // One member's debt reads the organisation's movements once, whatever
    // its number of loans: timed for a member of each size of portfolio.
    for (const int siens : {n / kMembres, n / 10}) {
        Json leurs = Json::array();
        for (int i = 0; i < n; ++i) {
            Json p = prets[size_t(i)];
            p["membre_id"] = i % (n / siens) == 0 ? "choisi" : "autre";
            leurs.push_back(std::move(p));
        }
        const double t = meilleur(
            [&] { controle += credits::resteDuMembre(QStringLiteral("choisi"), leurs, mv, deux, reference).size(); });
        std::printf("  member's remaining debt (credits::resteDuMembre), a member with %d loans: %.4f s, %.0f loans "
                    "per second\n",
            siens, t, siens / t);
        // The same through the organisation's bundle, which groups its
        // movements by loan once and keeps the grouping (goal: under 1 ms
        // once it is made); its first call over a new bundle makes it.
        const Json cleMembre{{"cr", leurs}, {"mv", tous}};
        const double premier = premierAppel(cleMembre, [&](const DonneesOrg &neuf) {
            controle += credits::resteDuMembre(QStringLiteral("choisi"), neuf, deux, reference).size();
        });
        const double prepare = premierAppel(
            cleMembre,
            [&](const DonneesOrg &neuf) {
                controle += credits::resteDuMembre(QStringLiteral("choisi"), neuf, deux, reference).size();
            },
            true);
        std::printf("    through the bundle: first call over a bundle the hub prepared %.3f ms\n", prepare * 1e3);
        const DonneesOrg d(cleMembre, Json::object());
        QElapsedTimer chrono;
        chrono.start();
        controle += qint64(credits::parCreditDe(d)->size());
        const double groupage = double(chrono.nsecsElapsed()) / 1e6;
        const double tb =
            meilleur([&] { controle += credits::resteDuMembre(QStringLiteral("choisi"), d, deux, reference).size(); });
        std::printf("    through the bundle: first call over a new bundle %.1f ms; then %.3f ms per call (goal < 1 ms: "
                    "%s), its grouping by loan made once: %.1f ms\n",
            premier * 1e3, tb * 1e3, tb * 1e3 < 1 ? "met" : "NOT met", groupage);
    }
    std::printf("  (check %lld)\n", static_cast<long long>(controle));
    // The same engines over the movements held as the organisation's store
    // gives them to a page: a block of rows (the same figures).
    const Json bloc = compact::enBloc(tous);
    qint64 controleBloc = 0;
    std::printf("through each caller, the movements as a block of rows:\n");
    chaqueAppelant(Lignes(bloc), controleBloc);
    std::printf("  (check %lld)\n", static_cast<long long>(controleBloc));

    // The same engines over the organisation's bundle, which reads its loans
    // and their own movements once and keeps them: the pages' path. First
    // the first call over a bundle just made (what a page opened after a
    // change waits), then the calls that follow over the same bundle.
    const Json cleBundle{{"cr", prets}, {"mv", tous}, {"mods", cles["mods"]}, {"cfg", Json::object()}, {"m", membres}};
    const DonneesOrg d(cleBundle, Json::object());
    QElapsedTimer chrono;
    chrono.start();
    controle = qint64(credits::parCreditDe(d)->size());
    const double groupage = double(chrono.nsecsElapsed()) / 1e9;
    chrono.restart();
    controle = qint64(credits::pretsLusDe(d, deux)->size());
    const double lecture = double(chrono.nsecsElapsed()) / 1e9;
    // The movements' typed columns, which the bundle makes once for the
    // engines that sum every movement (the creditor's table among them).
    chrono.restart();
    controle = qint64(d.colonnes().size());
    const double colonnes = double(chrono.nsecsElapsed()) / 1e9;
    std::printf("through each caller's entry over the bundle (grouping the movements by loan once: %.3f s, reading "
                "the loans and their movements once: %.3f s, the movements' columns once: %.3f s):\n",
        groupage, lecture, colonnes);
    qint64 controleBundle = 0, controlePremier = 0;
    // Each engine: its first call over a new bundle the hub has prepared, as
    // a page opened from the hub makes it (goal: 250,000 loans per second);
    // over a new bundle nobody prepared (a page opened before the hub's
    // preparation ends pays those reads); then its calls that follow.
    qint64 controlePrepare = 0;
    const auto lesDeux = [&](const char *nom, const std::function<qint64(const DonneesOrg &)> &f) {
        const double prepare = premierAppel(
            cleBundle, [&](const DonneesOrg &neuf) { controlePrepare += f(neuf); }, true);
        const double premier = premierAppel(cleBundle, [&](const DonneesOrg &neuf) { controlePremier += f(neuf); });
        const double ensuite = meilleur([&] { controleBundle += f(d); });
        std::printf("  %-44s first call over a new bundle the hub prepared %.3f s, %.0f loans per second (goal >= "
                    "250000: %s); not prepared %.0f loans per second; then %.3f s, %.0f loans per second\n",
            nom, prepare, n / prepare, n / prepare >= 250000 ? "met" : "NOT met", n / premier, ensuite, n / ensuite);
    };
    lesDeux("meeting alerts (alertes::calculerAlertes)", [&](const DonneesOrg &b) {
        return qint64(alertes::calculerAlertes(b, nullptr, alertes::Interrupteurs{}, reference).size());
    });
    lesDeux("period closing (cloture::calculerSection)", [&](const DonneesOrg &b) {
        return cloture::calculerSection(QStringLiteral("XAF"), b, deux, ConfigParts{}, QStringLiteral("XAF"), reference)
            .encoursCredit;
    });
    lesDeux("indicators (performance::indicateursFinanciers)", [&](const DonneesOrg &b) {
        return qint64(performance::indicateursFinanciers(b, deux, reference.date()).size());
    });
    lesDeux("creditor's table (creancier::tableauCreancier)",
        [&](const DonneesOrg &b) { return qint64(creancier::tableauCreancier(b, deux, reference).size()); });
    lesDeux("claims followed (creancier::creancesASuivre)",
        [&](const DonneesOrg &b) { return qint64(creancier::creancesASuivre(b, deux, reference).size()); });
    lesDeux("reminders (rappels::rappelsMembres)", [&](const DonneesOrg &b) {
        return qint64(rappels::rappelsMembres(reference, b, deux, QStringLiteral("Org"), QString()).size());
    });
    // Five runs of each engine over the rows and the bundle, three first calls.
    std::printf("  (check %lld, the same as over the rows: %s; on first calls: %s)\n",
        static_cast<long long>(controleBundle), controleBundle == controleBloc ? "yes" : "NO",
        controlePremier / 3 == controleBloc / 5 && controlePrepare == controlePremier ? "yes" : "NO");
    // The creditor's figures themselves, which the bundle reads from other
    // sources than the rows.
    std::printf("  the creditor's figures the same as over the rows: %s\n",
        creancier::tableauCreancier(d, deux, reference) == creancier::tableauCreancier(prets, mv, deux, reference)
            ? "yes"
            : "NO");
}

void mesurer(int prets, int lignesParPret, int paiements)
{
    const QDateTime reference(QDate(2026, 6, 15), QTime(12, 0));

    // The loans as a page holds them: rows of one shared list, which the
    // states share rather than copy.
    Json prets_ = Json::array();
    Json mouvements = Json::array();
    for (int p = 0; p < prets; ++p) {
        const QDate premiere = QDate(2024, 1, 1).addDays(p % 30);
        const QString frequence = p % 2 ? QStringLiteral("hebdomadaire") : QStringLiteral("quotidienne");
        const QList<LigneEch> lignes =
            echeancier_credit::genererLignes(3600000 + 1000 * p, frequence, std::nullopt, QStringLiteral("degressif"),
                QStringLiteral("constant"), lignesParPret, 0.05, premiere, {.fraisPremiere = 5000});
        const std::string id = numerote("credit-", p);
        Json credit = {{"id", id}, {"membre_id", numerote("membre-", p % kMembres)}, {"devise_code", "XAF"},
            {"capital", (3600000 + 1000 * p) / 100.0}, {"taux", 0.05},
            {"date_octroi", u8(credits::jour(premiere.addDays(-1)))}, {"statut", "en_cours"},
            {"echeancier",
                echeancier_credit::echeancierJson(
                    2, frequence, lignes, QStringLiteral("degressif"), QStringLiteral("constant"))},
            {"garantie", {{"taux_retard", 1}, {"penalite_mode", "pourcentage"}, {"penalite_taux", 2}}}};
        prets_.push_back(std::move(credit));
        // The first instalments paid, some late.
        for (int i = 0; i < paiements; ++i) {
            const LigneEch &l = lignes[i];
            const std::string jour = u8(credits::jour(l.date.addDays(i % 7 == 0 ? 5 : 0)));
            mouvements.push_back(Json{{"credit_id", id}, {"type", "remboursement_capital"},
                {"montant", l.capital / 100.0}, {"date_mouvement", jour}});
            mouvements.push_back(Json{{"credit_id", id}, {"type", "remboursement_interet"},
                {"montant", l.interet / 100.0}, {"date_mouvement", jour}});
        }
        mouvements.push_back(Json{{"credit_id", id}, {"type", "frais_credit"}, {"montant", 50.0}});
    }

    const auto portefeuille = std::make_shared<const Json>(std::move(prets_));

    // A page of the whole portfolio groups the organisation's movements by
    // loan once, then computes every loan from its own movements.
    QElapsedTimer chrono;
    chrono.start();
    const credits::ParCredit parCredit = credits::mouvementsParCredit(mouvements);
    const double groupement = double(chrono.nsecsElapsed()) / 1e9;
    // The median of five rounds: one round is a fraction of a second, which
    // a busy machine stretches.
    qint64 controle = 0;
    const double calcul = meilleur([&] {
        controle = 0;
        for (const Json &c : *portefeuille) {
            const EtatCredit e = credits::etatCredit(
                std::shared_ptr<const Json>(portefeuille, &c), credits::mouvementsDe(parCredit, c), 2, reference);
            controle += e.reste.total() + e.joursRetard();
        }
    });
    // A caller holding a lone row: the state keeps a copy of it.
    chrono.restart();
    qint64 controleCopie = 0;
    for (const Json &c : *portefeuille) {
        const EtatCredit e = credits::etatCredit(Json(c), credits::mouvementsDe(parCredit, c), 2, reference);
        controleCopie += e.reste.total() + e.joursRetard();
    }
    const double calculCopie = double(chrono.nsecsElapsed()) / 1e9;
    // Loans read once, as a bundle keeps them for its pages, then their
    // states from what was read (median of five rounds).
    chrono.restart();
    std::vector<credits::PretLu> lus;
    lus.reserve(size_t(prets));
    for (const Json &c : *portefeuille)
        lus.push_back(credits::lirePret(c, 2));
    const double lecture = double(chrono.nsecsElapsed()) / 1e9;
    qint64 controleLu = 0;
    const double calculLu = meilleur([&] {
        controleLu = 0;
        for (size_t i = 0; i < lus.size(); ++i) {
            const Json &c = (*portefeuille)[i];
            const EtatCredit e =
                credits::etatCredit(credits::tenue(c), lus[i], credits::mouvementsDe(parCredit, c), reference);
            controleLu += e.reste.total() + e.joursRetard();
        }
    });
    std::printf("etatCredit: %d loans x %d lines, %zu movements\n", prets, lignesParPret, mouvements.size());
    std::printf("grouping the movements by loan: %.3f s\n", groupement);
    std::printf("loan states: %.3f s, %.0f loans per second (%.0f with the grouping) (check %lld)\n", calcul,
        prets / calcul, prets / (calcul + groupement), static_cast<long long>(controle));
    std::printf("loan states from a copied row: %.3f s, %.0f loans per second (check %lld)\n", calculCopie,
        prets / calculCopie, static_cast<long long>(controleCopie));
    std::printf("loan states from loans read once: %.3f s, %.0f loans per second (reading them: %.3f s) (check %lld)\n",
        calculLu, prets / calculLu, lecture, static_cast<long long>(controleLu));
    if (lignesParPret <= 12) {
        std::printf("through each caller:\n");
        parAppelant(*portefeuille, mouvements, reference);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    mesurer(5000, 360, 360 * 2 / 3);
    // A group's usual loan: 12 lines, 5 instalments paid (11 movements with the fee).
    mesurer(50000, 12, 5);
    return 0;
}
