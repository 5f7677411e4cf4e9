/*
 * Checks a PIN lock that covers an application's content, by driving its keypad with simulated
 * clicks and keys and by moving a fake clock instead of waiting. Each test starts locked with the
 * code 1234, under a guard widget that wraps the content and yields a keypad screen only while
 * locked with a session present. The lock state is global, so it is reset around every test, and a
 * guard built locally inside a test answers to the same lock as the shared one. Tests read the
 * result from both sides: the global lock values, and whether the guard still has a screen.
 */
#include "platform/preferences_app.h"
#include "base/theme.h"
#include "app/verrou_ecran.h"
#include "platform/ui/navigation.h"
#include "core/verrou.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

// Qt Test runs init() before and cleanup() after every test slot, and once per row for slots that
// have a matching _data function, so no test inherits another's errors, clock or session.
class TestEcranVerrou : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        // Error count and code live in static state that would outlast a test, so memory is wiped
        // before the code is defined and loaded again.
        Verrou::reinitialiserMemoire();
        Verrou::definir(QStringLiteral("1234"));
        Verrou::charger();
        m_session = true;
        m_deconnexions = 0;
        // The guard asks for the session through the first callback, so a test changes the answer
        // just by writing m_session. The second only counts calls: m_session stays true after a
        // sign-out.
        GardeVerrou::definirSession([this] { return m_session; }, [this] { ++m_deconnexions; });
        m_contenu = new QLabel(QStringLiteral("contenu"));
        m_garde = std::make_unique<GardeVerrou>(m_contenu);
        m_garde->resize(420, 760);
        m_garde->show();
    }
    void cleanup()
    {
        // The guard goes first, while the callbacks and the environment it was built on still
        // exist. The callbacks capture this test object, so they are then replaced by empty ones.
        m_garde.reset();
        GardeVerrou::definirSession({}, {});
        Verrou::reinitialiserMemoire();
        m_env.reset();
    }

    void quatreErreursPuisLeBonCode()
    {
        EcranVerrou *e = m_garde->ecran();
        QVERIFY(e);
        // Four errors stay one short of the five that start the wait. The fourth digit submits the
        // code by itself, which is why the entry is already empty after each try.
        for (int essai = 0; essai < 4; ++essai) {
            taper(e, QStringLiteral("9999"));
            QCOMPARE(e->message(), QStringLiteral("Code incorrect."));
            QCOMPARE(e->saisie(), QString());
        }
        taper(e, QStringLiteral("12"));
        QCOMPARE(e->message(), QString()); // a new digit clears the message
        QTest::mouseClick(e->toucheEffacer(), Qt::LeftButton);
        QCOMPARE(e->saisie(), QStringLiteral("1"));
        // The entry holds "1" after the erase, so these three digits complete 1234 and unlock. The
        // screen is gone from here on and e must not be used again.
        taper(e, QStringLiteral("234"));
        QVERIFY(!Verrou::verrouille.valeur());
        QCOMPARE(Verrou::erreurs(), 0);
        QVERIFY(!m_garde->ecran());
        QVERIFY(m_contenu->isVisible()); // the content stayed alive underneath
    }

    void attenteApresCinqErreurs()
    {
        EcranVerrou *e = m_garde->ecran();
        for (int essai = 0; essai < 5; ++essai)
            taper(e, QStringLiteral("0000"));
        QCOMPARE(e->message(), QStringLiteral("Code incorrect."));
        // The fifth error still shows the ordinary message; the wait appears only when a digit is
        // refused. At 29 s the digit is dropped, not queued; 29 + 2 = 31 s is past the 30 s limit
        // and the next digit is taken.
        Horloge::avancer(29);
        taper(e, QStringLiteral("1"));
        QCOMPARE(e->message(), QStringLiteral("Trop d'essais. Patiente 30 secondes."));
        QCOMPARE(e->saisie(), QString());
        Horloge::avancer(2);
        taper(e, QStringLiteral("1"));
        QCOMPARE(e->saisie(), QStringLiteral("1"));
        QCOMPARE(e->message(), QString());
        // Joined to the "1" already entered, this submits 1111. The count reads 1 and not 6, so
        // the elapsed wait has cleared the first series.
        taper(e, QStringLiteral("111")); // error 1 of a new series
        QCOMPARE(Verrou::erreurs(), 1);
        QVERIFY(m_garde->ecran());
    }

    // The two rows sit on either side of the limit: 59 s away leaves the app open, and exactly 60
    // s already locks it.
    void arrierePlan_data()
    {
        QTest::addColumn<int>("secondes");
        QTest::addColumn<bool>("verrouille");
        QTest::newRow("59 s") << 59 << false;
        QTest::newRow("60 s") << 60 << true;
    }
    void arrierePlan()
    {
        QFETCH(int, secondes);
        QFETCH(bool, verrouille);
        taper(m_garde->ecran(), QStringLiteral("1234"));
        QVERIFY(!m_garde->ecran());
        m_garde->etatApplication(Qt::ApplicationActive);
        m_garde->etatApplication(Qt::ApplicationInactive);
        Horloge::avancer(20);
        m_garde->etatApplication(Qt::ApplicationHidden); // still the same stay
        // The time away is split in two, 20 + 40 = 60 s for the second row. If passing from
        // inactive to hidden restarted the count, only 40 s would be seen and that row would fail.
        Horloge::avancer(secondes - 20);
        m_garde->etatApplication(Qt::ApplicationActive);
        QCOMPARE(Verrou::verrouille.valeur(), verrouille);
        QCOMPARE(m_garde->ecran() != nullptr, verrouille);
        if (verrouille) // a new screen starts empty
            QCOMPARE(m_garde->ecran()->saisie(), QString());
    }

    void sansSessionPasDeClavier()
    {
        m_session = false;
        // Changing m_session notifies nobody, so the guard has to be told to read it again. It
        // stays locked but offers no keypad, since there is no session to unlock.
        m_garde->actualiser();
        QVERIFY(Verrou::verrouille.valeur());
        QVERIFY(!m_garde->ecran());
        // A password sign-in lifts the lock: no keypad once the session exists.
        Verrou::verrouille.definir(false);
        m_session = true;
        m_garde->actualiser();
        QVERIFY(!m_garde->ecran());
    }

    void codeOublie()
    {
        m_garde->ecran()->codeOublie();
        QCOMPARE(m_deconnexions, 1);
        // The session callback still answers true here, so the missing screen below comes from the
        // lifted lock and not from a lost session.
        QVERIFY(!Verrou::verrouille.valeur());
        QVERIFY(!Verrou::codeDefini());
        QVERIFY(!Preferences::instance().contient(QStringLiteral("pin_empreinte")));
        QVERIFY(!m_garde->ecran());
    }

    void claviers()
    {
        EcranVerrou *e = m_garde->ecran();
        // The 0 stands under the 8.
        const QPoint huit = e->touche(8)->mapTo(e, QPoint(0, 0));
        const QPoint zero = e->touche(0)->mapTo(e, QPoint(0, 0));
        QCOMPARE(zero.x(), huit.x());
        QVERIFY(zero.y() > huit.y());
        QTest::keyClick(e, Qt::Key_5);
        QTest::keyClick(e, Qt::Key_6);
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->saisie(), QStringLiteral("5"));
    }

    // Tab, Space, Enter and clicks reach nothing under the lock; unlocked,
    // the page takes them again.
    void clavierRetenu()
    {
        auto *page = new QWidget;
        auto *rangee = new QVBoxLayout(page);
        int clics = 0;
        for (int i = 0; i < 3; ++i) {
            auto *b = new QPushButton(QStringLiteral("Vue %1").arg(i), page);
            connect(b, &QPushButton::clicked, page, [&clics] { ++clics; });
            rangee->addWidget(b);
        }
        GardeVerrou garde(page);
        garde.resize(420, 600);
        garde.show();
        QVERIFY(QTest::qWaitForWindowExposed(&garde));
        QVERIFY(garde.ecran());
        QTRY_VERIFY(garde.ecran()->hasFocus());
        // Six Tabs are twice the number of buttons, enough to reach one if the page were still in
        // the focus chain. Space would then press it and raise clics. With no focus widget, the
        // key goes to the guard.
        for (int i = 0; i < 6; ++i) {
            QWidget *f = QApplication::focusWidget() ? QApplication::focusWidget() : &garde;
            QTest::keyClick(f, Qt::Key_Tab);
            QVERIFY(!page->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &garde, Qt::Key_Space);
        }
        // This form of mouseClick hands the event straight to the button without looking for what
        // lies on top, so being covered is not enough: the button itself has to refuse it.
        QTest::mouseClick(page->findChild<QPushButton *>(), Qt::LeftButton);
        QCOMPARE(clics, 0);
        taper(garde.ecran(), QStringLiteral("1234"));
        QVERIFY(!garde.ecran());
        QVERIFY(page->isEnabled());
        QTest::mouseClick(page->findChild<QPushButton *>(), Qt::LeftButton);
        QCOMPARE(clics, 1);
    }

    // Unlocked before anything had the keyboard, the page shown takes it:
    // Escape goes back at once, without a click first.
    void focusApresDeverrouillage()
    {
        auto *contenu = new QWidget;
        auto *l = new QVBoxLayout(contenu);
        auto *nav = new ui::Navigateur(contenu);
        l->addWidget(nav);
        nav->definirRacine(new ui::Page);
        // The second page brings the depth to 2, so that one Escape has something to go back from
        // and leaves 1.
        nav->empiler(new ui::Page);
        GardeVerrou garde(contenu);
        garde.resize(420, 600);
        garde.show();
        QVERIFY(QTest::qWaitForWindowExposed(&garde));
        QVERIFY(garde.ecran());
        taper(garde.ecran(), QStringLiteral("1234"));
        QVERIFY(!garde.ecran());
        QVERIFY(QApplication::focusWidget() && nav->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(nav->profondeur(), 1);
    }

    void dialogueOuvert_data()
    {
        QTest::addColumn<QString>("sorte");
        QTest::addColumn<bool>("ouvertSousLeVerrou");
        QTest::newRow("saisie attendue") << "saisie" << false;
        QTest::newRow("feuille du bas") << "feuille" << false;
        QTest::newRow("modale") << "modale" << false;
        QTest::newRow("saisie ouverte sous le verrou") << "saisie" << true;
    }
    // The lock coming back over an open dialog takes the keyboard and the
    // mouse (as the system delivers them: to the focus window, at a point of
    // a window); unlocked, the dialog is back as it was, its entry kept and
    // the focus in its field. A dialog opened under the lock waits for it.
    void dialogueOuvert()
    {
        QFETCH(QString, sorte);
        QFETCH(bool, ouvertSousLeVerrou);
        taper(m_garde->ecran(), QStringLiteral("1234"));
        QVERIFY(QTest::qWaitForWindowExposed(m_garde.get()));

        QDialog *d = nullptr;
        QLineEdit *champ = nullptr;
        if (sorte == QLatin1String("saisie")) {
            auto *s = new ui::DialogueSaisie(
                m_contenu, QStringLiteral("Nouveau membre"), QString(), QStringLiteral("Ajouter"));
            champ = s->ajouterChamp(QStringLiteral("Nom"));
            d = s;
        } else if (sorte == QLatin1String("feuille")) {
            auto *f = new ui::FeuilleBas(m_contenu);
            champ = new QLineEdit(f);
            f->contenu()->addWidget(champ);
            d = f;
        } else {
            d = new QDialog(m_contenu);
            d->setWindowModality(Qt::ApplicationModal);
            champ = new QLineEdit(d);
            (new QVBoxLayout(d))->addWidget(champ);
        }
        // The flag is shared with the coroutine, which keeps its own reference and can write to it
        // whatever the order in which the two end.
        auto fini = std::make_shared<bool>(false);
        std::optional<QCoro::Task<>> attente;
        // The plain modal dialog is only shown, never awaited, so fini stays false for it. For the
        // others, the task is kept in attente to outlive this lambda.
        const auto ouvrir = [&] {
            if (sorte == QLatin1String("modale"))
                d->show();
            else
                attente.emplace(attendreDialogue(d, fini));
        };
        if (!ouvertSousLeVerrou) {
            ouvrir();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            // The click goes through the dialog's window, at the field's position inside it, so Qt
            // picks the receiver as it would for a real click.
            QTest::mouseClick(d->windowHandle(), Qt::LeftButton, {}, champ->mapTo(d, champ->rect().center()));
            QTRY_COMPARE(QApplication::focusWidget(), champ);
            clavier(QStringLiteral("Awa"));
            QCOMPARE(champ->text(), QStringLiteral("Awa"));
        }

        m_garde->etatApplication(Qt::ApplicationActive);
        m_garde->etatApplication(Qt::ApplicationInactive);
        // Advancing by exactly the limit is enough to lock, as the 60 s row of arrierePlan shows.
        Horloge::avancer(Verrou::secondesArrierePlan);
        m_garde->etatApplication(Qt::ApplicationActive);
        EcranVerrou *e = m_garde->ecran();
        QVERIFY(e);
        if (ouvertSousLeVerrou) {
            ouvrir();
            QTRY_VERIFY(!d->isVisible());
        }
        // clavier() types into whichever window has the focus, so the guard's window must have it
        // before the first key.
        QTRY_COMPARE(QGuiApplication::focusWindow(), m_garde->windowHandle());
        clavier(QStringLiteral("12"));
        QCOMPARE(e->saisie(), QStringLiteral("12"));
        // Nothing of it shows over the lock, nor its dimming.
        QVERIFY(!d->isVisible());
        for (ui::Voile *v : m_garde->findChildren<ui::Voile *>())
            QVERIFY(!v->isVisible());
        // The code is finished with the mouse after "12" from the keyboard, so both routes are
        // proved in one unlock. The clicks go through the guard's window, where a dialog still
        // modal would block them.
        for (int c : {3, 4}) {
            QWidget *touche = e->touche(c);
            QTest::mouseClick(
                m_garde->windowHandle(), Qt::LeftButton, {}, touche->mapTo(m_garde.get(), touche->rect().center()));
        }
        QVERIFY(!Verrou::verrouille.valeur());
        QVERIFY(!m_garde->ecran());

        QTRY_VERIFY(d->isVisible());
        QVERIFY(d->isEnabled());
        auto *voile = m_garde->findChild<ui::Voile *>();
        // The two ui dialogs bring a dimming veil that must return with them; the plain QDialog
        // has none.
        QCOMPARE(voile && voile->isVisible(), sorte != QLatin1String("modale"));
        const QString saisie = ouvertSousLeVerrou ? QString() : QStringLiteral("Awa");
        QCOMPARE(champ->text(), saisie);
        QTRY_COMPARE(QApplication::focusWidget(), champ);
        // The field must end as "Awan", or "n" when it was opened under the lock. Had the return
        // of the focus selected the text, the new letter would have replaced "Awa".
        clavier(QStringLiteral("n"));
        QCOMPARE(champ->text(), saisie + QStringLiteral("n"));
        QVERIFY(!*fini); // still awaited
        // Rejecting ends the wait, and the dialog is deleted only once the coroutine has finished
        // with it.
        d->reject();
        if (sorte != QLatin1String("modale"))
            QTRY_VERIFY(*fini);
        delete d;
    }

    void captures()
    {
        for (const QString &cle : theme::palettes().keys()) {
            theme::pal = theme::palettes().value(cle);
            ui::appliquerStyle(theme::pal, 1.0);
            // Unlocking and locking again forces a new screen, built after the palette and style
            // have changed. The wrong code followed by "12" leaves two digits entered in the
            // picture. Only the saving is checked, not the image.
            Verrou::verrouille.definir(false);
            m_garde->actualiser();
            Verrou::verrouille.definir(true);
            EcranVerrou *e = m_garde->ecran();
            QVERIFY(e);
            taper(e, QStringLiteral("5555"));
            taper(e, QStringLiteral("12"));
            QVERIFY(m_garde->grab().save(dossierCaptures() + QStringLiteral("/verrou_%1.png").arg(cle)));
        }
    }

private:
    // Keys as the system gives them: to the window that has the focus.
    static void clavier(const QString &texte)
    {
        // The focus window is looked up for each character, since a key may move the focus. A
        // failed QVERIFY here leaves only this helper; the calling test goes on, already marked as
        // failed.
        for (QChar c : texte) {
            QWindow *w = QGuiApplication::focusWindow();
            QVERIFY(w);
            QTest::keyClick(w, c.toLatin1());
        }
    }

    // Parameters are taken by value because a coroutine outlives the call that starts it. The
    // dialog is a bare pointer, so it must stay alive until fini turns true.
    static QCoro::Task<> attendreDialogue(QDialog *d, std::shared_ptr<bool> fini)
    {
        co_await ui::attendre(d);
        *fini = true;
    }

    // Accepts digits only: digitValue() gives -1 for anything else, which is no key. The screen
    // must exist, and a fourth digit that unlocks must be the last one typed on it.
    static void taper(EcranVerrou *e, const QString &chiffres)
    {
        for (QChar c : chiffres)
            QTest::mouseClick(e->touche(c.digitValue()), Qt::LeftButton);
    }

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<GardeVerrou> m_garde;
    QLabel *m_contenu = nullptr;
    bool m_session = true;
    int m_deconnexions = 0;
};

NUVRA_TEST_MAIN(TestEcranVerrou)
#include "tst_verrou_ecran.moc"
