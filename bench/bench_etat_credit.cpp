// Loan state of a large portfolio: 5,000 loans with 360-line schedules and
// their repayments, then 50,000 loans with 12-line schedules and 11
// movements each (a group's usual loan), each recomputed with
// credits::etatCredit on rows shared with the list that holds them, then
// on rows the states copy. Prints loans per second (shared rows: the
// fastest of three rounds).

#include "engine/credits.h"
#include "credits/credits.h"
#include "engine/credits_etat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <cstdio>

namespace {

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
        const QList<LigneEch> lignes = echeancier_credit::genererLignes(
            3600000 + 1000 * p, frequence, std::nullopt, QStringLiteral("degressif"), QStringLiteral("constant"),
            lignesParPret, 0.05, premiere, {.fraisPremiere = 5000});
        const std::string id = "credit-" + std::to_string(p);
        Json credit = {{"id", id},
                       {"capital", (3600000 + 1000 * p) / 100.0},
                       {"taux", 0.05},
                       {"date_octroi", u8(credits::jour(premiere.addDays(-1)))},
                       {"statut", "en_cours"},
                       {"echeancier", echeancier_credit::echeancierJson(2, frequence, lignes, QStringLiteral("degressif"),
                                                                        QStringLiteral("constant"))},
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
    // The fastest of three rounds: one round is a fraction of a second, which
    // a busy machine stretches.
    double calcul = 0;
    qint64 controle = 0;
    for (int tour = 0; tour < 3; ++tour) {
        chrono.restart();
        controle = 0;
        for (const Json &c : *portefeuille) {
            const EtatCredit e = credits::etatCredit(std::shared_ptr<const Json>(portefeuille, &c),
                                                     credits::mouvementsDe(parCredit, c), 2, reference);
            controle += e.reste.total() + e.joursRetard();
        }
        const double t = double(chrono.nsecsElapsed()) / 1e9;
        calcul = tour == 0 ? t : std::min(calcul, t);
    }
    // A caller holding a lone row: the state keeps a copy of it.
    chrono.restart();
    qint64 controleCopie = 0;
    for (const Json &c : *portefeuille) {
        const EtatCredit e = credits::etatCredit(c, credits::mouvementsDe(parCredit, c), 2, reference);
        controleCopie += e.reste.total() + e.joursRetard();
    }
    const double calculCopie = double(chrono.nsecsElapsed()) / 1e9;
    std::printf("etatCredit: %d loans x %d lines, %zu movements\n", prets, lignesParPret, mouvements.size());
    std::printf("grouping the movements by loan: %.3f s\n", groupement);
    std::printf("loan states: %.3f s, %.0f loans per second (%.0f with the grouping) (check %lld)\n", calcul,
                prets / calcul, prets / (calcul + groupement), static_cast<long long>(controle));
    std::printf("loan states from a copied row: %.3f s, %.0f loans per second (check %lld)\n", calculCopie,
                prets / calculCopie, static_cast<long long>(controleCopie));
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
