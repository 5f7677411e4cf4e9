// The manual entries on screen: the "Écritures" tab of an organisation with
// 2,000 manual entries in its currency (goal under 100 ms to draw), and a
// digit typed in an amount of a 50-line entry, the totals and the account
// labels updated and drawn (goal under 16 ms, one frame); printed beside the
// journal derived by the engine over the same data in the same run. Runs
// offscreen.
#include "base/horloge.h"
#include "cash/caisse.h"
#include "cash/comptabilite.h"
#include "cash/ui/comptabilite_page.h"
#include "cash/ui/ecriture_manuelle_page.h"
#include "core/donnees_org.h"
#include "organisation_generee.h"
#include "pages_bench.h"
#include "support/environnement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <vector>

namespace {

double depuis(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// 2,000 movements and 2,000 manual entries in CDF, one in ten reversed by a
// later one.
Json organisation()
{
    Json s = generee::avecComptabilite(generee::instantane(200, 2000), 0, 2000);
    Json &ecr = s["ecr"];
    for (size_t e = 0; e < ecr.size(); ++e) {
        ecr[e]["devise_code"] = "CDF";
        ecr[e]["cree_le"] = u8(QDateTime(QDate(2024, 1, 1).addDays(int(e % 200)), QTime(8, 0)).toString(Qt::ISODate));
        if (e % 10 == 9)
            ecr[e]["contre_passe"] = ecr[e - 1]["id"];
    }
    return s;
}

void taper(QWidget *champ, Qt::Key touche, const QString &texte)
{
    QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier, texte);
    QApplication::sendEvent(champ, &appui);
    QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier, texte);
    QApplication::sendEvent(champ, &relache);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    Horloge::fixer(QDateTime(QDate(2024, 6, 15), QTime(10, 0)));
    const Json org{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
    bench::copieFraiche(QStringLiteral("org_grande"), organisation());

    const DonneesOrg d = QCoro::waitFor(DonneesOrg::charger(org));
    const ContexteCompta contexte = ContexteCompta::depuis(d, caisse::decimalesDe(nullptr));
    std::vector<double> journaux;
    for (int essai = 0; essai < 5; ++essai) {
        QElapsedTimer t;
        t.start();
        const JournalComptable journal = comptabilite::ecrituresDu(d.tousMouvements(), contexte, d.ecritures());
        journaux.push_back(depuis(t));
        if (journal.size() < 2000)
            std::printf("journal inattendu\n");
    }

    ui::Navigateur nav;
    bench::montrer(nav);
    auto *page = new ComptabilitePage(org);
    bench::empilerAffichee(nav, page);
    QApplication::processEvents();
    std::vector<double> onglets;
    for (int essai = 0; essai < 7; ++essai) {
        page->choisirOnglet(ComptabilitePage::Bilan);
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        page->choisirOnglet(ComptabilitePage::Ecritures);
        QApplication::processEvents();
        bench::imageComplete(nav);
        onglets.push_back(depuis(t));
        if (page->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^ecriture_od"))).isEmpty())
            std::printf("onglet inattendu\n");
    }

    // A free entry of 50 lines, each on an account, the cursor in the last
    // amount.
    auto *saisie = new EcritureManuellePage(org, QStringLiteral("CDF"), 0, PlanComptable::parDefaut());
    nav.empiler(saisie);
    QApplication::processEvents();
    while (saisie->lignes().size() < 50)
        saisie->ajouterLigne();
    QApplication::processEvents();
    for (int i = 0; i < 50; ++i)
        saisie->findChild<QLineEdit *>(QStringLiteral("compte_%1").arg(i))
            ->setText(i % 2 ? QStringLiteral("571") : QStringLiteral("251"));
    auto *montant = saisie->findChild<QLineEdit *>(QStringLiteral("montant_49"));
    montant->setFocus();
    QApplication::processEvents();
    std::vector<double> frappes;
    for (int essai = 0; essai < 31; ++essai) {
        QElapsedTimer t;
        t.start();
        if (essai % 2)
            taper(montant, Qt::Key_Backspace, QString());
        else
            taper(montant, Qt::Key_5, QStringLiteral("5"));
        QApplication::processEvents();
        bench::imageComplete(nav);
        frappes.push_back(depuis(t));
    }
    const QString totaux = saisie->findChild<QLabel *>(QStringLiteral("totaux"))->text();

    const double base = bench::mediane(journaux);
    std::printf("Écritures manuelles, 2 000 écritures et 2 000 mouvements (médianes)\n");
    std::printf("  moteur : journal dérivé %.1f ms\n", base);
    std::printf("  onglet Écritures dessiné : %.1f ms (objectif < 100 ms ; %.2f × journal)\n", bench::mediane(onglets),
        bench::mediane(onglets) / base);
    std::printf(
        "  un chiffre tapé sur une écriture de 50 lignes, totaux et libellés à jour : %.2f ms (objectif < 16 ms ; "
        "%.3f × journal)\n",
        bench::mediane(frappes), bench::mediane(frappes) / base);
    std::printf("  (totaux : %s)\n", qPrintable(totaux));
    return 0;
}
