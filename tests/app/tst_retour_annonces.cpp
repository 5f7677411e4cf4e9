// What the shell says and where "back" leads, over an organisation's hub:
// back from the pages a treasurer opens most returns to the hub whatever
// the gesture (one press of the arrow or of a key, a double click, a key
// held down) and whatever reloaded meanwhile; the grave-alert notice is
// said once per opening, never over the bar of what was just done; the
// import's result box shows its whole sentence and its button.
#include "core/protection.h"
#include "organisations/revue_import.h"
#include "organisations/ui/moyeu_page.h"
#include "organisations/ui/revue_import_page.h"
#include "pages/messages.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

Json orgRetour()
{
    return Json{{"id", "org-retour"}, {"nom", "AVEC Umoja"}, {"pays_code", "CD"}, {"devise_reference", "CDF"},
        {"mon_role", "proprietaire"}, {"types_organisation", {{"code", "avec"}, {"nom", "AVEC"}}}};
}

// Two receipts never sent to their member: a grave alert on the hub.
Json copieRetour(bool alertesGraves)
{
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}},
        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Béatrice"}}});
    s["mv"] = Json::array(
        {Json{{"id", "v1"}, {"type", "epargne"}, {"montant", 1500}, {"membre_id", "m1"}, {"devise_code", "CDF"}}});
    s["rec"] = Json::array();
    if (alertesGraves)
        for (const char *id : {"r1", "r2"})
            s["rec"].push_back(
                Json{{"id", id}, {"membre_id", "m1"}, {"envoye_le", nullptr}, {"cree_le", "2024-05-01T10:00:00Z"}});
    s["cfg"] = Json{{"cycle_debut", "2024-02-01"}};
    s["mods"] = Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"});
    return s;
}

// The organisation list stands under the hub, as in the program.
class PageListe : public ui::Page
{
public:
    using ui::Page::Page;
};

QToolButton *flecheRetour(QWidget *page)
{
    for (QToolButton *b : page->findChildren<QToolButton *>())
        if (b->toolTip() == QLatin1String("Retour") && b->isVisible())
            return b;
    return nullptr;
}

QFrame *noticeMontree(QWidget *w)
{
    return w->findChild<QFrame *>(QStringLiteral("noticeGrave"));
}

// A window like the program's: the list at the root, a message area over
// the whole window, shown at taille.
struct FenetreRetour
{
    ui::Navigateur nav;
    PageListe *liste;
    ui::ZoneMessages *zone;
    explicit FenetreRetour(QSize taille = {1280, 800})
    {
        liste = new PageListe(&nav);
        nav.definirRacine(liste);
        zone = pages::zoneMessages(&nav, pages::Annonces::oui);
        pages::montrer(&nav, taille);
        QApplication::setActiveWindow(&nav);
    }
    ~FenetreRetour() { appli::messager = nullptr; }
    // Opens the organisation over the list, as a tap on its row does, once
    // its hub is loaded.
    OrgPage *ouvrirOrg()
    {
        auto *hub = new OrgPage(orgRetour());
        QSignalSpy affichee(hub, &PageOrg::affichee);
        nav.empiler(hub);
        if (affichee.isEmpty())
            affichee.wait(NUVRA_ATTENTE_MS);
        return hub;
    }
};

} // namespace

class TestRetourAnnonces : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;

private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Protection::verrous.clear();
        Protection::reinitialiserMemoire();
        moyeu::oublierNotices();
    }
    void cleanup()
    {
        QVERIFY(attente::auRepos());
        m_env.reset();
    }

    // Back from Comptabilité, Décisions and Caisse lands on the hub, by
    // each gesture and after each reload the page may live through; the
    // hub stays (the list is never reached by one gesture).
    void retourAuMoyeu_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("geste");
        for (const char *page : {"ComptabilitePage", "DecisionsPage", "CaissePage"})
            for (const char *geste :
                {"flèche", "Échap", "Alt+Gauche", "double clic", "touche tenue", "après F5", "après synchro"})
                QTest::addRow("%s, %s", page, geste) << QString::fromLatin1(page) << QString::fromUtf8(geste);
    }

    void retourAuMoyeu()
    {
        QFETCH(QString, page);
        QFETCH(QString, geste);
        pages::semerOrg(orgRetour(), copieRetour(false));
        FenetreRetour f;
        QPointer<OrgPage> hub = f.ouvrirOrg();
        QVERIFY(hub->estCharge());
        auto *tuile = hub->findChild<ui::Carte *>(QStringLiteral("tuile_") + page);
        QVERIFY2(tuile, qPrintable(page));
        emit tuile->touchee();
        QTRY_COMPARE(f.nav.profondeur(), 3);
        ui::Page *ouverte = f.nav.courante();
        QVERIFY(ouverte != hub);
        QTRY_VERIFY(flecheRetour(ouverte));

        if (geste == QLatin1String("après F5") || geste == QLatin1String("après synchro")) {
            auto *org = qobject_cast<PageOrg *>(ouverte);
            QVERIFY(org);
            QSignalSpy affichee(org, &PageOrg::affichee);
            if (geste == QLatin1String("après F5")) {
                QTest::keyClick(ouverte, Qt::Key_F5);
                QTRY_VERIFY(!affichee.isEmpty());
            } else {
                Local::synchro().incrementer();
            }
            QVERIFY(attente::auRepos());
            QCOMPARE(f.nav.courante(), ouverte);
        }

        if (geste == QLatin1String("Échap") || geste == QLatin1String("après synchro")) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : ouverte, Qt::Key_Escape);
        } else if (geste == QLatin1String("Alt+Gauche")) {
            QTest::keyClick(
                QApplication::focusWidget() ? QApplication::focusWidget() : ouverte, Qt::Key_Left, Qt::AltModifier);
        } else if (geste == QLatin1String("touche tenue")) {
            // A key held down: one press, then its repeats.
            QWidget *cible = QApplication::focusWidget() ? QApplication::focusWidget() : ouverte;
            QKeyEvent appui(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(cible, &appui);
            for (int i = 0; i < 3; ++i) {
                QWidget *ici = QApplication::focusWidget() ? QApplication::focusWidget() : f.nav.courante();
                QKeyEvent repetition(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
                QApplication::sendEvent(ici, &repetition);
            }
        } else if (geste == QLatin1String("double clic")) {
            // The first press closes the page; the second, at the same
            // place, lands on the arrow of the hub it revealed.
            QTest::mouseClick(flecheRetour(ouverte), Qt::LeftButton);
            QTRY_VERIFY(f.nav.courante() == hub);
            QTRY_VERIFY(flecheRetour(hub));
            QToolButton *sous = flecheRetour(hub);
            const QPoint ici = sous->rect().center();
            QMouseEvent second(QEvent::MouseButtonDblClick, ici, sous->mapToGlobal(ici), Qt::LeftButton, Qt::LeftButton,
                Qt::NoModifier);
            QApplication::sendEvent(sous, &second);
            QMouseEvent relache(
                QEvent::MouseButtonRelease, ici, sous->mapToGlobal(ici), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(sous, &relache);
        } else {
            QTest::mouseClick(flecheRetour(ouverte), Qt::LeftButton);
        }
        // The hub in sight, and still there once every reload is over.
        QTRY_VERIFY(hub && f.nav.courante() == hub);
        QVERIFY(attente::auRepos());
        QVERIFY(hub && f.nav.courante() == hub);
        QCOMPARE(f.nav.profondeur(), 2);
        if (geste == QLatin1String("flèche"))
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("retour_moyeu_") + page));
    }

    // The grave-alert notice: said once per opening of the organisation,
    // gone once a page covers the hub and not said again on the way back,
    // and never over the bar of what was just done.
    void noticeUneFoisParOuverture()
    {
        pages::semerOrg(orgRetour(), copieRetour(true));
        FenetreRetour f;
        OrgPage *hub = f.ouvrirOrg();
        QTRY_VERIFY(noticeMontree(hub) && noticeMontree(hub)->isVisible());
        QCOMPARE(f.nav.findChildren<QFrame *>(QStringLiteral("noticeGrave")).size(), 1);
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("notice_grave_moyeu")));

        // Another page over the hub: the notice is not there, nor on the
        // hub once back (reloaded on return).
        emit hub->findChild<ui::Carte *>(QStringLiteral("tuile_CaissePage"))->touchee();
        QTRY_COMPARE(f.nav.profondeur(), 3);
        QVERIFY(!noticeMontree(&f.nav));
        QSignalSpy rechargee(hub, &PageOrg::affichee);
        QVERIFY(f.nav.retour());
        QTRY_VERIFY(!rechargee.isEmpty());
        QVERIFY(attente::auRepos());
        QVERIFY(!noticeMontree(&f.nav));

        // A success said on the hub takes the place of a notice in sight;
        // the organisation opened again says its alerts again.
        QPointer<OrgPage> ferme(hub);
        f.nav.retour();
        QTRY_VERIFY(!ferme);
        hub = f.ouvrirOrg();
        QTRY_VERIFY(noticeMontree(hub));
        appli::msg(hub, QStringLiteral("Retrait enregistré."));
        QTRY_VERIFY(!noticeMontree(&f.nav));
        QVERIFY(f.zone->courante());
        QCOMPARE(f.zone->courante()->texte(), QStringLiteral("Retrait enregistré."));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("notice_grave_succes")));

        // A bar in sight when the hub opens keeps its place: the notice
        // waits for it to go, then comes, once.
        ferme = hub;
        f.nav.retour();
        QTRY_VERIFY(!ferme);
        delete f.zone->courante();
        appli::annoncer(QStringLiteral("Retrait enregistré."));
        QVERIFY(f.zone->courante());
        hub = f.ouvrirOrg();
        QVERIFY(attente::auRepos());
        QCoreApplication::processEvents();
        QVERIFY(!noticeMontree(&f.nav));
        delete f.zone->courante();
        QTRY_VERIFY(noticeMontree(hub) && noticeMontree(hub)->isVisible());
        QCOMPARE(f.nav.findChildren<QFrame *>(QStringLiteral("noticeGrave")).size(), 1);
    }

    // The import's result box over a window of the program's common
    // sizes: its title, its whole sentence and its OK button, all inside
    // the box and the box inside the window.
    void resumeImportEntier_data()
    {
        QTest::addColumn<QSize>("taille");
        QTest::addColumn<QStringList>("requis");
        QTest::newRow("1280×800") << QSize(1280, 800) << QStringList{QStringLiteral("domicile")};
        QTest::newRow("1920×1080") << QSize(1920, 1080) << QStringList{QStringLiteral("domicile")};
        QTest::newRow("1280×800, sans fiche à compléter") << QSize(1280, 800) << QStringList();
    }

    void resumeImportEntier()
    {
        QFETCH(QSize, taille);
        QFETCH(QStringList, requis);
        QWidget fenetre;
        pages::montrer(&fenetre, taille);
        ui::DialogueSaisie *boite = boiteResumeImport(&fenetre, 5, requis);
        boite->show();
        QVERIFY(QTest::qWaitForWindowExposed(boite));
        // What a window manager may do: give the box its smallest size.
        boite->resize(boite->minimumSize());
        QCoreApplication::processEvents();
        const QRect dedans = boite->rect();
        bool titre = false;
        for (QLabel *l : boite->findChildren<QLabel *>()) {
            if (!l->isVisible() || l->text().isEmpty())
                continue;
            titre = titre || l->text() == QStringLiteral("5 membre(s) ajouté(s)");
            const QRect r(l->mapTo(boite, QPoint()), l->size());
            QVERIFY2(dedans.contains(r), qPrintable(l->text()));
            const int besoin = l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
            QVERIFY2(besoin <= l->height(),
                qPrintable(QStringLiteral("%1 : %2 px pour %3").arg(l->text()).arg(besoin).arg(l->height())));
        }
        QVERIFY(titre);
        auto *boutons = boite->findChild<QDialogButtonBox *>();
        QVERIFY(boutons);
        QPushButton *ok = nullptr;
        for (QAbstractButton *b : boutons->buttons())
            if (b->text() == QLatin1String("OK"))
                ok = qobject_cast<QPushButton *>(b);
        QVERIFY(ok && ok->isVisible());
        const QRect r(ok->mapTo(boite, QPoint()), ok->size());
        QVERIFY2(dedans.contains(r), qPrintable(QStringLiteral("OK en %1,%2").arg(r.bottom()).arg(dedans.bottom())));
        QVERIFY(ok->height() >= ok->minimumSizeHint().height());
        const QRect cadre(fenetre.mapToGlobal(QPoint()), fenetre.size());
        QVERIFY(cadre.contains(QRect(boite->mapToGlobal(QPoint()), boite->size())));
        QVERIFY(boite->grab().save(dossierCaptures()
            + QStringLiteral("/resume_import_%1x%2%3.png")
                  .arg(taille.width())
                  .arg(taille.height())
                  .arg(requis.isEmpty() ? QStringLiteral("_court") : QString())));
        delete boite;
    }
};

NUVRA_TEST_MAIN(TestRetourAnnonces)
#include "tst_retour_annonces.moc"
