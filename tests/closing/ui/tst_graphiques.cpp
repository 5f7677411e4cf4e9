// The three charts drawn offscreen: what a person sees is saved as screenshots.
#include "closing/ui/graphiques.h"
#include "engine/credits.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

// Draws the charts with awkward values (negative, zero, tiny, empty) on a plain parent widget,
// waits until the window is exposed, then saves a grab as PNG in the captures folder. Only the bar
// chart has its labels checked; for the columns and the ring the test requires no more than a
// saved picture. Each test gets a new EnvironnementPages, destroyed after it.
class TestGraphiquesUi : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    void barres()
    {
        QWidget fond;
        fond.setAutoFillBackground(true);
        auto *v = new QVBoxLayout(&fond);
        // The lambda turns a value into its label, so -200 reads "-200 %"; one row also brings its
        // own colour.
        auto *b = new BarresH(
            {{QStringLiteral("Ratio de remboursement promis"), -200},
                {QStringLiteral("Liquidité"), 100, QColor(0x0B6E4F)}, {QStringLiteral("Rien"), 0},
                {QStringLiteral("Un libellé bien trop long pour tenir sur deux lignes de cette colonne étroite"), 30}},
            [](double x) { return credits::fmtd(x, 0) + QStringLiteral(" %"); }, &fond);
        v->addWidget(b);
        fond.resize(520, 180);
        fond.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fond));
        const auto valeurs = b->findChildren<QLabel *>(QStringLiteral("valeurBarre"));
        QCOMPARE(valeurs.size(), 4);
        QCOMPARE(valeurs[0]->text(), QStringLiteral("-200 %"));
        const auto libelles = b->findChildren<QLabel *>(QStringLiteral("libelleBarre"));
        // Read once the window is shown at 520 wide: the long label must be cut with an ellipsis,
        // the shorter first one kept whole.
        QVERIFY(libelles[3]->text().endsWith(u'…'));
        QCOMPARE(libelles[0]->text(), QStringLiteral("Ratio de remboursement promis"));
        QVERIFY(fond.grab().save(dossierCaptures() + QStringLiteral("/graphique_barres.png")));
        BarresH vide({}, {}, nullptr);
        QVERIFY(vide.findChildren<QLabel *>().isEmpty());
    }

    void colonnesEtAnneau()
    {
        QWidget fond;
        fond.setAutoFillBackground(true);
        auto *v = new QVBoxLayout(&fond);
        // Both series pair with the months by position, so each needs four values.
        v->addWidget(new ColonnesMois({"2024-01", "2024-02", "2024-03", "2024-04"}, {100, 250, 0, 180},
            {80, 300, 40, -5}, QStringLiteral("Reçu"), QStringLiteral("Utilisé"), &fond));
        // As a proportional share of 6.001, the last value would cover about 0.06 degrees of the
        // circle.
        auto *a = new Anneau({3, 1, 2, 0.001}, &fond);
        a->setFixedSize(210, 210);
        a->definirTexte(QStringLiteral("6 membres"));
        v->addWidget(a, 0, Qt::AlignHCenter);
        auto *vide = new Anneau({}, &fond);
        vide->setFixedSize(120, 120);
        v->addWidget(vide, 0, Qt::AlignHCenter);
        fond.resize(420, 560);
        fond.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fond));
        QVERIFY(fond.grab().save(dossierCaptures() + QStringLiteral("/graphique_colonnes_anneau.png")));
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestGraphiquesUi)
#include "tst_graphiques.moc"
