// The accounts derived on the device, on the generated organisation
// (200,000 movements, 2,000 cancellations, 500 manual entries): the journal
// (goal under 300 ms), then over it a year's statements of one currency,
// the trial balance and the ledger of 571 (goal under 50 ms each), each
// beside calculerCaisse over the same movements in the same run.
#include "base/lignes.h"
#include "cash/caisse.h"
#include "cash/comptabilite.h"
#include "core/donnees_org.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "organisation_generee.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

using generee::mesurer;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dossier;
    Preferences::ouvrir(dossier.filePath(QStringLiteral("preferences.sqlite")));
    Local::reinitialiserMemoire();

    const Json snap = generee::avecComptabilite(generee::instantane(2000, 200000), 2000, 500);
    // The bundle as the application holds it: the movements viewed in place.
    const DonneesOrg d(
        horsligne::interne::assembler(QStringLiteral("o1"), std::make_shared<const Json>(snap)), Json{{"id", "o1"}});
    constexpr int tours = 5;
    size_t temoin = 0;
    const caisse::DecimalesDe deux = caisse::decimalesDe(nullptr);

    const double pots = mesurer(
        tours, [&] { return size_t(caisse::calculerCaisse(d.mouvements(), deux).size()); }, temoin);
    const ContexteCompta contexte = ContexteCompta::depuis(d, deux);
    JournalComptable journal;
    const double tempsJournal = mesurer(
        tours,
        [&] {
            journal = comptabilite::ecrituresDu(d.tousMouvements(), contexte, d.ecritures());
            return size_t(journal.size());
        },
        temoin);
    const QString cdf = QStringLiteral("CDF");
    const QDate du(2024, 1, 1), au(2024, 12, 31);
    const double etats = mesurer(
        tours,
        [&] {
            const EtatsFinanciers e = comptabilite::etatsFinanciers(journal, cdf, au, du);
            return size_t(e.actif.size() + e.passif.size() + (e.equilibre() ? 1 : 0));
        },
        temoin);
    const double balance = mesurer(
        tours, [&] { return size_t(comptabilite::balance(journal, cdf, au, du).size()); }, temoin);
    const double livre = mesurer(
        tours, [&] { return size_t(comptabilite::grandLivre(journal, cdf, QStringLiteral("571"), au, du).size()); },
        temoin);

    std::printf("organisation : %zu mouvements (dont annulations et validations), %zu écritures manuelles\n",
        size_t(d.tousMouvements().size()), size_t(d.ecritures().size()));
    std::printf("calculerCaisse : %.1f ms\n", pots);
    std::printf("journal (%lld écritures) : %.0f ms (rapport %.2f ; objectif < 300 ms)\n", qlonglong(journal.size()),
        tempsJournal, tempsJournal / pots);
    std::printf("états d'une année en CDF : %.1f ms (rapport %.2f ; objectif < 50 ms)\n", etats, etats / pots);
    std::printf("balance d'une année en CDF : %.1f ms (rapport %.2f ; objectif < 50 ms)\n", balance, balance / pots);
    std::printf("grand livre du 571 : %.1f ms (rapport %.2f ; objectif < 50 ms)\n", livre, livre / pots);
    std::printf("(témoin %zu)\n", temoin);
    Preferences::fermer();
    return 0;
}
