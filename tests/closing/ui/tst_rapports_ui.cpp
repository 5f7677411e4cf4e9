// The card "Situation du membre" drawn offscreen from a member's situation.
#include "closing/ui/rapports_ui.h"
#include "closing/rapports_scenario.h"
#include "platform/ui/style.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

// Builds the situation of one member from the shared scenario, draws its card offscreen and
// compares the card's labels with the same situation object. Labels are found by object name,
// "resume" for the summary lines and "detail" for the others, then checked for number, wording and
// colour before the picture is saved. The environment is renewed around each test.
class TestRapportsUi : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementPages> m_env;

private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    void carteSituation()
    {
        namespace sc = scenario_rapports;
        // Kept in a named local because situationMembre takes its address.
        const InfoDevises t = sc::devises();
        // Chantal pays fines, owes one and holds savings in both currencies.
        const SituationMembre s =
            rapports::situationMembre(sc::organisation(), sc::donnees(), &t, QStringLiteral("m-3"));
        QWidget fond;
        fond.setAutoFillBackground(true);
        auto *v = new QVBoxLayout(&fond);
        QWidget *carte = rapports::carteSituation(s, &fond);
        v->addWidget(carte);
        v->addStretch();
        pages::montrer(&fond, {620, 420});

        // The expected counts come from the situation itself, so a scenario with more lines needs
        // no change here.
        QCOMPARE(carte->findChildren<QLabel *>(QStringLiteral("resume")).size(), s.resume.size());
        QCOMPARE(carte->findChildren<QLabel *>(QStringLiteral("detail")).size(), s.details.size());
        QStringList textes;
        for (QLabel *l : carte->findChildren<QLabel *>())
            textes << l->text();
        QVERIFY(textes.contains(QStringLiteral("Situation du membre")));
        QVERIFY(textes.contains(QStringLiteral("VOUS DEVEZ À L'ORGANISATION en CDF")));
        // Red lines take the loss colour, the others the action or text colour.
        for (QLabel *l : carte->findChildren<QLabel *>(QStringLiteral("resume"))) {
            // The wording decides the expected colour: a summary line with a new red wording has
            // to be added to these prefixes.
            const bool rouge = l->text().startsWith(QStringLiteral("VOUS DEVEZ"))
                || l->text().startsWith(QStringLiteral("VOUS PERDEZ"));
            QVERIFY2(l->styleSheet().contains(ui::css(rouge ? theme::bord() : theme::em())), qPrintable(l->text()));
        }
        for (QLabel *l : carte->findChildren<QLabel *>(QStringLiteral("detail"))) {
            const bool rouge = l->text().startsWith(QStringLiteral("Frais payés"));
            // The colour is looked for in the label's own style sheet, and a failure prints the
            // text of the line concerned.
            QVERIFY2(l->styleSheet().contains(ui::css(rouge ? theme::bord() : theme::texte())), qPrintable(l->text()));
        }
        QVERIFY(pages::capturer(&fond, QStringLiteral("carte_situation")));
    }
};

NUVRA_TEST_MAIN(TestRapportsUi)
#include "tst_rapports_ui.moc"
