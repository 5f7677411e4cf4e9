// The application shell on a desktop window, against the local test server:
// where the window opens, memory given back once it is minimized or hidden
// and faulted in again once it is back,
// the lock holding the keyboard, the home page's
// floating button through view switches, whole grid cards, tabs that stay
// usable under a message, and the pictures of the pages at 1280 × 800 and
// at the minimum size in the light and dark palettes.
#include "platform/preferences_app.h"
#include "app/accueil.h"
#include "app/affichage.h"
#include "app/app.h"
#include "app/connexion.h"
#include "app/contact_page.h"
#include "pages/messages.h"
#include "app/verrou_ecran.h"
#include "core/verrou.h"
#include "platform/memoire_vive.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/memoire_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class TestBureau : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        PrefAccueil::grille = false;
        PrefAccueil::tri = QStringLiteral("nom");
        m_serveur = std::make_unique<ServeurInstalle>();
        m_serveur->semer(QStringLiteral("types_organisation"),
            Json::array({Json{{"id", "t-avec"}, {"code", "avec"}, {"nom", "AVEC"}}}));
        Verrou::reinitialiserMemoire();
    }
    void cleanup()
    {
        m_serveur.reset();
        Verrou::reinitialiserMemoire();
        Pref::animations.definir(true);
        m_env.reset();
    }

    void geometrie_data()
    {
        QTest::addColumn<QRect>("memorisee");
        QTest::addColumn<QRect>("ecran");
        QTest::addColumn<QRect>("attendue");
        QTest::newRow("premier lancement, centrée") << QRect() << QRect(0, 0, 1920, 1080) << QRect(410, 180, 1100, 720);
        QTest::newRow("petit écran : bornée") << QRect() << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600);
        QTest::newRow("gardée") << QRect(100, 80, 900, 650) << QRect(0, 0, 1920, 1080) << QRect(100, 80, 900, 650);
        QTest::newRow("trop petite : minimum")
            << QRect(100, 80, 300, 200) << QRect(0, 0, 1920, 1080) << QRect(100, 80, 400, 600);
        QTest::newRow("hors de l'écran : ramenée")
            << QRect(5000, 4000, 900, 650) << QRect(0, 0, 1920, 1080) << QRect(1020, 430, 900, 650);
        QTest::newRow("plus grande que l'écran")
            << QRect(0, 0, 3000, 2000) << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800);
        QTest::newRow("titre au-dessus de l'écran")
            << QRect(100, -300, 900, 650) << QRect(0, 0, 1920, 1080) << QRect(100, 0, 900, 650);
    }
    void geometrie()
    {
        QFETCH(QRect, memorisee);
        QFETCH(QRect, ecran);
        QFETCH(QRect, attendue);
        const std::optional<QRect> m = memorisee.isValid() ? std::optional<QRect>(memorisee) : std::nullopt;
        QCOMPARE(NuvraApp::geometrieInitiale(m, ecran), attendue);
    }

    void geometrieMemorisee()
    {
        QVERIFY(!NuvraApp::geometrieMemorisee());
        NuvraApp app;
        app.setGeometry(QRect(120, 90, 1000, 700));
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.close();
        QCOMPARE(NuvraApp::geometrieMemorisee(), std::optional<QRect>(QRect(120, 90, 1000, 700)));
        QCOMPARE(app.minimumSize(), NuvraApp::tailleMinimum);
        QVERIFY(!NuvraApp::agrandieMemorisee());
        // Left maximised, it opens maximised; its size before is kept.
        NuvraApp grande;
        grande.setGeometry(QRect(120, 90, 1000, 700));
        grande.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&grande));
        grande.close();
        QVERIFY(NuvraApp::agrandieMemorisee());
        QCOMPARE(NuvraApp::geometrieMemorisee(), std::optional<QRect>(QRect(120, 90, 1000, 700)));
    }

    // Minimized or hidden, the window gives the memory a left page freed back
    // at once, without minutes of quiet first.
    void absence_data()
    {
        QTest::addColumn<bool>("reduite");
        QTest::newRow("réduite") << true;
        QTest::newRow("cachée") << false;
    }
    void absence()
    {
        QFETCH(bool, reduite);
        NuvraApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        memoire_vive::Repos &repos = memoire_vive::Repos::instance();
        repos.activite(); // a page left
        QSignalSpy rendue(&repos, &memoire_vive::Repos::memoireRendue);
        if (reduite)
            app.showMinimized();
        else
            app.hide();
        QVERIFY(rendue.wait(NUVRA_ATTENTE_MS));
        QVERIFY(!repos.enAttente());
    }

    // The person back (the window restored or shown again, or the first
    // input after a long rest): the pages given back while away are faulted
    // in again on the pool, before a page is opened; nothing comes back
    // while the person is away. Left again while they come back: they stop
    // coming, and the memory goes back once they stopped, so that nothing
    // brought back after the giving back stays.
    void retour_data()
    {
        QTest::addColumn<QString>("absence");
        QTest::addColumn<bool>("repartie");
        for (const char *absence : {"réduite", "cachée", "repos"}) {
            QTest::addRow("%s puis de retour", absence) << QString::fromUtf8(absence) << false;
            QTest::addRow("%s, de retour puis repartie", absence) << QString::fromUtf8(absence) << true;
        }
    }
    void retour()
    {
        QFETCH(QString, absence);
        QFETCH(bool, repartie);
        if (memoire_test::residentKo() < 0)
            QSKIP("no /proc here");
        NuvraApp app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        memoire_vive::Repos &repos = memoire_vive::Repos::instance();
        // What an earlier window left coming back is over first.
        QTRY_VERIFY(!repos.enRechauffement());
        memoire_test::TasTroue tas;
        QVERIFY(tas.alloue());
        tas.libererBlocs();
        repos.activite(); // a page left

        QStringList ordre;
        QObject temoin;
        connect(&repos, &memoire_vive::Repos::memoireRendue, &temoin, [&ordre] { ordre << QStringLiteral("rendue"); });
        connect(
            &repos, &memoire_vive::Repos::rechauffementLance, &temoin, [&ordre] { ordre << QStringLiteral("lancé"); });
        connect(
            &repos, &memoire_vive::Repos::rechauffementFini, &temoin, [&ordre] { ordre << QStringLiteral("fini"); });
        const auto partir = [&] {
            if (absence == u"réduite")
                app.showMinimized();
            else if (absence == u"cachée")
                app.hide();
            else
                repos.ecouler(repos.delai());
        };
        partir();
        QTRY_COMPARE(ordre, QStringList{QStringLiteral("rendue")});
        // About 64 MB went back; what is kept to fault in again is the
        // warm-up's cap, all of it counted, none back yet.
        QVERIFY2(repos.octetsRendus() == memoire_vive::kPlafondRechauffement,
            qPrintable(QString::number(repos.octetsRendus())));
        const long parti = memoire_test::residentKo();

        if (absence == u"réduite")
            app.showNormal();
        else if (absence == u"cachée")
            app.show();
        else
            QTest::keyClick(&app, Qt::Key_Shift); // from the system, as the person's keys are
        QVERIFY(ordre.size() >= 2);
        QCOMPARE(ordre.mid(0, 2), (QStringList{QStringLiteral("rendue"), QStringLiteral("lancé")}));
        QCOMPARE(repos.octetsRendus(), size_t(0));
        if (!repartie) {
            QTRY_VERIFY(!repos.enRechauffement());
            QCOMPARE(ordre.last(), QStringLiteral("fini"));
            const long revenu = memoire_test::residentKo();
            // Most of what the warm-up holds to (its cap) is resident again.
            QVERIFY2(revenu - parti > long(memoire_vive::kPlafondRechauffement >> 10) * 3 / 4,
                qPrintable(QStringLiteral("%1 kB away, %2 kB back").arg(parti).arg(revenu)));
            // What came back goes again at the next rest.
            QVERIFY(repos.enAttente());
        } else {
            // The window system's own news of the return comes first (a
            // window system tells a restore it was asked after the fact: told
            // after the leaving, it would replay the return).
            QCoreApplication::processEvents();
            if (absence == u"repos")
                app.showMinimized(); // a rest cannot come before the pages are back: the window goes
            else
                partir();
            QTRY_COMPARE(ordre.size(), 4);
            QCOMPARE(ordre,
                (QStringList{QStringLiteral("rendue"), QStringLiteral("lancé"), QStringLiteral("fini"),
                    QStringLiteral("rendue")}));
            QVERIFY(!repos.enRechauffement());
            // Given back again, to come back at the next return.
            QVERIFY2(repos.octetsRendus() == memoire_vive::kPlafondRechauffement,
                qPrintable(QString::number(repos.octetsRendus())));
            QVERIFY2(memoire_test::residentKo() - parti < 16 * 1024,
                qPrintable(QStringLiteral("%1 kB away, %2 kB after").arg(parti).arg(memoire_test::residentKo())));
        }
        QCOMPARE(tas.garde[0], char(2));
    }

    // The end-to-end path on a 1280 × 800 window.
    void parcours()
    {
        Pref::animations.definir(false);
        connecter(6);
        Verrou::definir(QStringLiteral("1234"));
        Verrou::charger();
        QVERIFY(Verrou::verrouille.valeur());
        NuvraApp app;
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto *accueil = qobject_cast<Accueil *>(app.racine());
        QVERIFY(accueil);
        QTRY_COMPARE(accueil->nomsAffiches().size(), 6);
        QVERIFY(accueil->navigation()->laterale()); // a rail on a wide window

        // Locked: Tab and Space change nothing beneath.
        EcranVerrou *ecran = app.garde()->ecran();
        QVERIFY(ecran);
        QTRY_VERIFY(ecran->hasFocus());
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &app, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &app, Qt::Key_Space);
            QVERIFY(!app.garde()->contenu()->isAncestorOf(QApplication::focusWidget()));
        }
        QVERIFY(!PrefAccueil::grille);
        QCOMPARE(accueil->onglet(), 0);
        for (const Qt::Key k : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4})
            QTest::keyClick(QApplication::focusWidget(), k);
        QVERIFY(!app.garde()->ecran());

        // The floating button survives two view switches.
        auto *vue = accueil->barre()->findChild<QToolButton *>(QStringLiteral("vue"));
        QVERIFY(vue);
        QVERIFY(accueil->boutonFlottant() && accueil->boutonFlottant()->isVisible());
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(vue, Qt::LeftButton);
            QCoreApplication::processEvents();
            QVERIFY(accueil->boutonFlottant());
            QVERIFY(accueil->boutonFlottant()->isVisible());
        }
        // The grid cards are whole.
        QTest::mouseClick(vue, Qt::LeftButton);
        QVERIFY(PrefAccueil::grille);
        QTRY_VERIFY(!accueil->findChildren<QWidget *>(QStringLiteral("carteOrg")).isEmpty());
        QTest::qWait(20);
        for (QWidget *carte : accueil->findChildren<QWidget *>(QStringLiteral("carteOrg"))) {
            QVERIFY2(carte->height() >= carte->minimumHeight(), qPrintable(QString::number(carte->height())));
            QVERIFY(carte->height() >= carte->minimumSizeHint().height());
        }

        // A tab clicked while a message is shown changes the tab.
        appli::msg(accueil, QStringLiteral("Un message"));
        QVERIFY(ui::ZoneMessages::de(accueil)->courante());
        QTest::mouseClick(accueil->navigation()->bouton(1), Qt::LeftButton);
        QCOMPARE(accueil->onglet(), 1);
        QTest::mouseClick(accueil->navigation()->bouton(0), Qt::LeftButton);
        QCOMPARE(accueil->onglet(), 0);
    }

    // The bar keeps to the bottom on a narrow window: its tabs take clicks
    // through a message.
    void ongletsSousUnMessage()
    {
        Pref::animations.definir(false);
        connecter(1);
        NuvraApp app;
        app.resize(NuvraApp::tailleMinimum);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto *accueil = qobject_cast<Accueil *>(app.racine());
        QVERIFY(!accueil->navigation()->laterale());
        appli::msg(
            accueil, QStringLiteral("Un message assez long pour couvrir toute la largeur de la fenêtre étroite"));
        ui::BarreMessage *barre = ui::ZoneMessages::de(accueil)->courante();
        QVERIFY(barre && barre->isVisible());
        QAbstractButton *corbeille = accueil->navigation()->bouton(1);
        // Not over the tabs…
        const QRect rBarre(barre->mapTo(&app, QPoint()), barre->size());
        const QRect rOnglet(corbeille->mapTo(&app, QPoint()), corbeille->size());
        QVERIFY(!rBarre.intersects(rOnglet));
        // …and a click on it goes through to what is under it.
        QWidget *sous = app.childAt(rBarre.center());
        QVERIFY(sous && !barre->isAncestorOf(sous) && sous != barre);
        QTest::mouseClick(corbeille, Qt::LeftButton);
        QCOMPARE(accueil->onglet(), 1);
    }

    void captures()
    {
        connecter(6);
        for (const QString &cle : {QStringLiteral("clair"), QStringLiteral("sombre")}) {
            Pref::theme.definir(cle);
            theme::pal = theme::palettes().value(cle);
            ui::appliquerStyle(theme::pal, 1.0);
            for (const QSize taille : {QSize(1280, 800), NuvraApp::tailleMinimum}) {
                const QString suffixe = QStringLiteral("_%1_%2x%3").arg(cle).arg(taille.width()).arg(taille.height());
                Pref::animations.definir(true);
                PrefAccueil::grille = false;
                {
                    NuvraApp app;
                    app.resize(taille);
                    app.show();
                    QVERIFY(QTest::qWaitForWindowExposed(&app));
                    auto *accueil = qobject_cast<Accueil *>(app.racine());
                    QTRY_COMPARE(accueil->nomsAffiches().size(), 6);
                    QTRY_VERIFY(apparitionsFinies(app));
                    capturer(app, QStringLiteral("accueil_liste") + suffixe);
                    accueil->basculerVue();
                    QTest::qWait(20);
                    QTRY_VERIFY(apparitionsFinies(app));
                    capturer(app, QStringLiteral("accueil_grille") + suffixe);
                    Verrou::definir(QStringLiteral("1234"));
                    Verrou::charger();
                    app.garde()->actualiser();
                    QVERIFY(app.garde()->ecran());
                    capturer(app, QStringLiteral("verrou") + suffixe);
                    Verrou::reinitialiserMemoire();
                }
                for (ui::Page *page : {static_cast<ui::Page *>(new Connexion),
                         static_cast<ui::Page *>(new AffichagePage), static_cast<ui::Page *>(new ContactPage)}) {
                    std::unique_ptr<ui::Page> p(page);
                    p->resize(taille);
                    p->show();
                    QVERIFY(QTest::qWaitForWindowExposed(p.get()));
                    const QString nom = qobject_cast<Connexion *>(page) ? QStringLiteral("connexion")
                        : qobject_cast<AffichagePage *>(page)           ? QStringLiteral("affichage")
                                                                        : QStringLiteral("contact");
                    capturer(*p, nom + suffixe);
                }
            }
        }
        Pref::theme.definir(QStringLiteral("clair"));
        theme::pal = theme::palettes().value(QStringLiteral("clair"));
        ui::appliquerStyle(theme::pal, 1.0);
    }

private:
    // Also checks that nothing scrolls sideways: at the smallest window size
    // every page fits its width.
    void capturer(QWidget &w, const QString &nom)
    {
        QCoreApplication::processEvents();
        for (QAbstractScrollArea *zone : w.findChildren<QAbstractScrollArea *>())
            QVERIFY2(!zone->isVisibleTo(&w) || !zone->horizontalScrollBar()->isVisibleTo(&w),
                qPrintable(nom + QStringLiteral(" : défilement horizontal dans ") + zone->objectName()));
        QVERIFY(w.grab().save(dossierCaptures() + QLatin1Char('/') + nom + QStringLiteral(".png")));
    }

    void connecter(int organisations)
    {
        const QString uid = m_serveur->creerCompte(
            QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"), Json{{"nom", "Awa Demo"}});
        for (int i = 0; i < organisations; ++i)
            m_serveur->semer(QStringLiteral("organisations"),
                Json{{"id", u8(QStringLiteral("org-%1").arg(i))},
                    {"nom", u8(QStringLiteral("Groupe d'épargne %1").arg(i))}, {"pays_code", "CD"},
                    {"devise_reference", "CDF"}, {"type_id", "t-avec"}, {"proprietaire_id", u8(uid)},
                    {"supprimee_le", nullptr}});
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
    }

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

NUVRA_TEST_MAIN(TestBureau)
#include "tst_bureau.moc"
