// The credit simulator on screen: recomputed at each keystroke, both kinds,
// the instalments table cut at 24 rows, the chips reached by the keyboard,
// the document handed to the share sheet; pictures at a desktop and at the
// smallest window size.
#include "base/horloge.h"
#include "credits/ui/simulateur_page.h"
#include "pages/messages.h"
#include "documents/ui/partage.h"
#include "pages/registre.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/attente.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The reference currency here puts "(CDF)" in the amount placeholder and after each amount;
// sansDeviseParLeRegistre uses an organisation without one to check the opposite.
const Json orgSimulateur = {{"id", "org-sim"}, {"nom", "AVEC Tujenge"}, {"devise_reference", "CDF"}};

// The result labels share the object name "valeur", so their "libelle" property tells them apart.
// A missing result gives a visible marker instead of an empty text, which keeps "absent" distinct
// from "present but blank" when a comparison fails.
QString valeurSim(QWidget *page, const QString &libelle)
{
    for (QLabel *l : page->findChildren<QLabel *>(QStringLiteral("valeur")))
        if (l->property("libelle").toString() == libelle)
            return l->text();
    return QStringLiteral("<absente>");
}

// Edits a field as a user would: the old text is selected and erased, then each character goes
// through as a key event. Calling setText instead would skip the key handling that these tests
// exercise.
void taperSim(QWidget *page, const char *champ, const QString &texte)
{
    auto *c = page->findChild<QLineEdit *>(QLatin1String(champ));
    QVERIFY(c);
    c->setFocus();
    c->selectAll();
    QTest::keyClick(c, Qt::Key_Backspace);
    QTest::keyClicks(c, texte);
}

} // namespace

class TestSimulateurPage : public QObject
{
    Q_OBJECT
private slots:
    // The clock is fixed at 15 March 2026 because the due date is counted from today:
    // regleDuGroupe expects 15/06/2026, three months later, without having typed a duration.
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        m_nav = std::make_unique<ui::Navigateur>();
        m_nav->definirRacine(new ui::Page);
        pages::zoneMessages(m_nav.get(), pages::Annonces::oui);
    }
    void cleanup()
    {
        // The pages go before the environment they were built in, the reverse of init, and the
        // real clock comes back so that the fixed date does not reach past the test.
        m_nav.reset();
        Horloge::reel();
        m_env.reset();
    }

    void regleDuGroupe()
    {
        SimulateurPage *p = ouvrir();
        auto *invalide = p->findChild<QLabel *>(QStringLiteral("invalide"));
        QVERIFY(invalide && invalide->isVisible());
        QCOMPARE(invalide->text(), QStringLiteral("Entre le montant et la durée (1 à 120 mois)."));
        // The button exists from the start and is only hidden. isVisible is also false inside a
        // window that is not shown, which is why ouvrir shows the navigator before returning.
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("partager"))->isVisible());
        QCOMPARE(p->findChild<QLineEdit *>(QStringLiteral("montant"))->placeholderText(),
            QStringLiteral("Montant du crédit (CDF)"));

        taperSim(p, "montant", QStringLiteral("100 000"));
        taperSim(p, "taux", QStringLiteral("10"));
        // The group rule takes the rate once on the whole amount: 10 % of 100 000 is 10 000, so
        // 110 000 is due. Counted per month over the three months, the interest would be 30 000.
        // The space typed inside the amount is accepted.
        QCOMPARE(valeurSim(p, QStringLiteral("Intérêt")), QStringLiteral("10 000,00 CDF"));
        QCOMPARE(valeurSim(p, QStringLiteral("Total à rembourser")), QStringLiteral("110 000,00 CDF"));
        QCOMPARE(valeurSim(p, QStringLiteral("Échéance")), QStringLiteral("15/06/2026"));
        QVERIFY(p->findChild<QLabel *>(QStringLiteral("noteRetard"))->text().contains(QStringLiteral("10 000,00 CDF")));
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("partager"))->isVisible());
        // Gives the event loop time to settle the layout before the width check and the picture.
        QTest::qWait(50);
        QVERIFY(pages::sansDefilementLateral(m_nav.get()));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("simulateur_groupe")));

        // A duration out of range takes the card and the button away.
        taperSim(p, "duree", QStringLiteral("121"));
        QVERIFY(p->findChild<QLabel *>(QStringLiteral("invalide")));
        // findChild also returns hidden widgets, so the result card must have left the widget
        // tree, whereas the button stays there and is merely hidden.
        QVERIFY(!p->findChild<ui::Carte *>(QStringLiteral("carteResultat")));
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("partager"))->isVisible());

        // Typing a valid duration after the window shrinks also proves that the result card can be
        // built again at the narrow size.
        m_nav->resize(400, 600);
        taperSim(p, "duree", QStringLiteral("3"));
        QTest::qWait(50);
        QVERIFY(pages::sansDefilementLateral(m_nav.get()));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("simulateur_groupe_etroit")));
    }

    // One continuous walk on a single page: the instalments, the share sheet and the "in one go"
    // step each start from the values left by the step before.
    void echeancesAuClavier()
    {
        SimulateurPage *p = ouvrir();
        taperSim(p, "montant", QStringLiteral("30000"));
        taperSim(p, "taux", QStringLiteral("12"));
        taperSim(p, "duree", QStringLiteral("30"));
        // The kind's chips: the chosen one takes the focus, an arrow chooses the next.
        auto *groupe = p->findChild<QPushButton *>(QStringLiteral("puce_groupe"));
        groupe->setFocus();
        QTest::keyClick(groupe, Qt::Key_Right);
        QCOMPARE(p->saisie().genre, QStringLiteral("echeances"));
        QCOMPARE(valeurSim(p, QStringLiteral("Nombre d'échéances")), QStringLiteral("30"));
        // Of the 30 monthly instalments the table shows 24, and the line below announces the other
        // 30 - 24 = 6.
        QCOMPARE(p->findChildren<QLabel *>(QStringLiteral("aPayer")).size(), 24);
        QCOMPARE(p->findChild<QLabel *>(QStringLiteral("suite"))->text(),
            QStringLiteral("… et 6 autres échéances (voir le PDF)."));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("puce_annuite"))->isVisible());
        QTest::qWait(50);
        QVERIFY(pages::sansDefilementLateral(m_nav.get()));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("simulateur_echeances")));
        m_nav->resize(400, 600);
        QTest::qWait(50);
        QVERIFY(pages::sansDefilementLateral(m_nav.get()));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("simulateur_echeances_etroit")));
        m_nav->resize(1280, 800);

        // Enter in a field hands the whole schedule to the share sheet.
        DocNuvra doc;
        // The reaction is set up before Enter is pressed, since the sheet may hold control once it
        // opens. The document is copied out before the dialog closes, and the cast relies on the
        // object name identifying the right class.
        dialogues_test::quand(QStringLiteral("feuillePartage"), [&doc](QDialog *d) {
            doc = static_cast<FeuillePartage *>(d)->document();
            d->reject();
        });
        QTest::keyClick(p->findChild<QLineEdit *>(QStringLiteral("duree")), Qt::Key_Return);
        QTRY_COMPARE(doc.titre, QStringLiteral("Simulation de crédit"));
        // The shared document is not cut at 24 rows: its second block carries all 30 instalments.
        QCOMPARE(doc.blocs[1].rangees.size(), 30);

        // "In one go": the "Calcul" chips go away; one instalment.
        QTest::mouseClick(p->findChild<QPushButton *>(QStringLiteral("puce_in_fine")), Qt::LeftButton);
        QCOMPARE(p->saisie().periodicite, QStringLiteral("in_fine"));
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("puce_annuite"))->isVisible());
        // The duration is still 30 months, but repaying in one go leaves a single instalment, so
        // the "suite" line has to disappear as well.
        QCOMPARE(valeurSim(p, QStringLiteral("Nombre d'échéances")), QStringLiteral("1"));
        QVERIFY(!p->findChild<QLabel *>(QStringLiteral("suite")));
    }

    void sansDeviseParLeRegistre()
    {
        QVERIFY(registre::existe(QStringLiteral("SimulateurPage")));
        auto *p = qobject_cast<SimulateurPage *>(
            registre::creer(QStringLiteral("SimulateurPage"), Json{{"id", "o2"}, {"nom", "X"}}, QString()));
        // Stops the test here if the registry returned nothing or another class, before the
        // pointer is pushed and used.
        QVERIFY(p);
        m_nav->empiler(p);
        pages::montrer(m_nav.get(), {1280, 800});
        QCOMPARE(p->findChild<QLineEdit *>(QStringLiteral("montant"))->placeholderText(),
            QStringLiteral("Montant du crédit"));
        taperSim(p, "montant", QStringLiteral("1 000,50"));
        // No rate was typed, so no interest is added and the total equals the amount. The comma is
        // read as the decimal mark, and no currency follows the figure.
        QCOMPARE(valeurSim(p, QStringLiteral("Total à rembourser")), QStringLiteral("1 000,50"));
    }

private:
    SimulateurPage *ouvrir()
    {
        auto *p = new SimulateurPage(orgSimulateur);
        m_nav->empiler(p);
        pages::montrer(m_nav.get(), {1280, 800});
        return p;
    }

    // Declared before m_nav on purpose of order: members are destroyed in reverse, so the
    // navigator would still go first if cleanup did not run.
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ui::Navigateur> m_nav;
};

NUVRA_TEST_MAIN(TestSimulateurPage)
#include "tst_simulateur_page.moc"
