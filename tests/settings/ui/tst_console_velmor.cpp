// Testers' notices and the maker's console against the local test server:
// a tester sends a notice, the staff answer it, the tester reads the
// answer; the statistics; the site's applications and messages; the
// published version and the update it offers; an account that is not of
// the staff sees nothing of the console; an update matching no row says so.
#include "core/miseajour.h"
#include "platform/db.h"
#include "settings/console.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "settings/ui/avis_page.h"
#include "settings/ui/console_velmor.h"
#include "support/bureau_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Both accounts made in init() share this password, which lets connecter() take nothing but an
// email.
const QString kMdp = QStringLiteral("secret-123");

// Makes the page the navigator's root, shows it and hands it back with its own type, so that a
// test can poll it. The tests never delete the page themselves. The default size is the one
// captures() goes back to.
template<class P> P *ouvrirPage(ui::Navigateur &nav, P *page, QSize taille = {1280, 800})
{
    nav.definirRacine(page);
    pages::montrerAvecMessages(&nav, taille);
    return page;
}

// Pictures the page wide, then narrow, and checks at both sizes that nothing scrolls sideways. It
// ends at 1280x800, so the steps that follow run in the layout the page was opened in. A failing
// QVERIFY leaves this helper only; the calling test goes on.
void captures(ui::Navigateur &nav, const QString &nom)
{
    nav.resize(1280, 800);
    QVERIFY(pages::capturer(&nav, nom + QStringLiteral("_1280")));
    QVERIFY(pages::sansDefilementLateral(&nav));
    nav.resize(400, 600);
    QVERIFY(pages::capturer(&nav, nom + QStringLiteral("_400")));
    QVERIFY(pages::sansDefilementLateral(&nav));
    nav.resize(1280, 800);
}

// A list's line: the table of that name once it holds row r.
QTableWidget *table(QWidget *page, const char *nom, int r = 0)
{
    // Null means either no such table or too few rows: with r = 0 one row is enough, with r = 2
    // three are needed. Looking the table up at each call lets QTRY_VERIFY(table(...)) wait for a
    // list that is still loading or being rebuilt.
    auto *t = page->findChild<QTableWidget *>(QString::fromLatin1(nom));
    return t && t->rowCount() > r ? t : nullptr;
}

// Reads the name of the mark kept in the first column under Qt::UserRole, such as
// "enveloppeFermee". The row must exist, hence the table(...) && marque(...) form wherever the
// list may be reloading.
QString marque(QTableWidget *t, int r)
{
    return t->item(r, 0)->data(Qt::UserRole).toString();
}

} // namespace

// Every test starts from a new environment and a new server, so rows written by one never reach
// the next. Within a test the steps build on each other and can't be reordered.
class TestConsoleVelmor : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;
    // Declared after m_env, so that it is also destroyed before it, the order cleanup() follows.
    std::unique_ptr<ServeurInstalle> m_serveur;
    // The ids the server gave the two accounts, used to seed rows and to check who a stored row
    // belongs to.
    QString m_testeur, m_equipe;

    // Signs the current account out, then the given one in, waiting for each. The session belongs
    // to the shared appli::db(), so call this before opening the pages meant for that account.
    void connecter(const char *email)
    {
        attendre(appli::db().deconnecter());
        attendre(appli::db().connecter(QString::fromLatin1(email), kMdp));
    }

private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        m_testeur = m_serveur->creerCompte(QStringLiteral("testeur@exemple.cd"), kMdp);
        m_equipe = m_serveur->creerCompte(QStringLiteral("equipe@velmor.test"), kMdp);
        // This row is the only thing that sets the staff account apart from the tester's.
        m_serveur->semer(QStringLiteral("admins_velmor"), Json{{"user_id", u8(m_equipe)}});
        // The starting point of versionPubliee(): a refused publication must leave build 30, an
        // accepted one must replace it.
        m_serveur->semer(QStringLiteral("version_app"),
            Json{{"id", 1}, {"version", "0.26.0"}, {"build", 30}, {"message", ""}, {"lien", ""},
                {"obligatoire", false}});
    }
    void cleanup()
    {
        // This state belongs to the class and outlives the test. Without the reset, the update
        // found by versionPubliee() would still be known to the next test.
        MiseAJour::info.definir(Json());
        m_serveur.reset();
        m_env.reset();
    }

    // One notice followed through several sessions on the same server: what the tester sends in
    // the first block is what the staff answer in the third. Each block destroys its navigator
    // before the next sign-in, so no page outlives the session it was opened in.
    void parcoursAvis()
    {
        connecter("testeur@exemple.cd");
        {
            ui::Navigateur nav;
            auto *page = ouvrirPage(nav, new AvisPage);
            // The label for an empty list is looked for only once the list has loaded.
            QTRY_VERIFY(page->listeChargee());
            QVERIFY(page->findChild<QLabel *>(QStringLiteral("aucunAvis")));
            // Too short: refused, nothing sent.
            page->findChild<QPlainTextEdit *>(QStringLiteral("texteAvis"))->setPlainText(QStringLiteral(" a "));
            page->findChild<QPushButton *>(QStringLiteral("envoyerAvis"))->click();
            QTRY_VERIFY(pages::messages(&nav).contains(QStringLiteral("Écris ton avis en quelques mots.")));
            // Two stars clicked in turn: the last one replaces the first, so the stored note is 4,
            // neither 3 nor 7.
            page->findChild<QToolButton *>(QStringLiteral("etoile_3"))->click();
            page->findChild<QToolButton *>(QStringLiteral("etoile_4"))->click();
            page->findChild<QPushButton *>(QStringLiteral("rubrique_Crédits"))->click();
            page->findChild<QPlainTextEdit *>(QStringLiteral("texteAvis"))
                ->setPlainText(QStringLiteral("  Le reçu met du temps.  "));
            captures(nav, QStringLiteral("avis"));
            page->findChild<QPushButton *>(QStringLiteral("envoyerAvis"))->click();
            QTRY_VERIFY(pages::messages(&nav).contains(QStringLiteral("Merci ! Ton avis est arrivé chez Velmor.")));
            QTRY_VERIFY(table(page, "mesAvis"));
            // A successful send clears the note and the text but keeps the chosen topic and the
            // contact choice.
            QCOMPARE(page->note(), 0);
            QCOMPARE(page->texte(), QString());
            QCOMPARE(page->rubrique(), QStringLiteral("Crédits"));
            QVERIFY(page->contact());
        }
        // A single row also proves that the refused attempt stored nothing. The message is stored
        // without its surrounding spaces, and the status is "nouveau" although the test never
        // chose one.
        const Json lignes = m_serveur->lignes(QStringLiteral("avis_testeurs"));
        QCOMPARE(lignes.size(), size_t(1));
        QCOMPARE(lignes[0]["note"], Json(4));
        QCOMPARE(lignes[0]["message"], Json("Le reçu met du temps."));
        QCOMPARE(json::texte(lignes[0], "user_id"), m_testeur);
        QCOMPARE(lignes[0]["statut"], Json("nouveau"));

        // Someone who is not of the staff: no console at all.
        {
            ui::Navigateur nav;
            auto *espace = ouvrirPage(nav, new EspaceVelmorPage);
            // admis() holds no value until the answer is known. Waiting for a value first keeps
            // "not known yet" from passing for "refused".
            QTRY_VERIFY(espace->admis().has_value());
            QVERIFY(!*espace->admis());
            QVERIFY(!espace->findChild<QWidget *>(QStringLiteral("consoleVelmor")));
            QVERIFY(!espace->findChild<QWidget *>(QStringLiteral("tuileStats")));
        }

        // The staff answer it.
        connecter("equipe@velmor.test");
        {
            ui::Navigateur nav;
            auto *espace = ouvrirPage(nav, new EspaceVelmorPage);
            // Here an unknown answer counts as no, so the wait ends only on a real yes.
            QTRY_VERIFY(espace->admis().value_or(false));
            captures(nav, QStringLiteral("console_velmor"));
            espace->findChild<reglages::Rangee *>(QStringLiteral("tuileAvis"))->click();
            AvisVelmorPage *avis = nullptr;
            // The click opens the page inside the same navigator. The assignment sits in the
            // condition so that the search is repeated until the page exists.
            QTRY_VERIFY((avis = nav.findChild<AvisVelmorPage *>()) != nullptr);
            QTRY_VERIFY(avis->estPrete());
            QCOMPARE(marque(table(avis, "avisTesteurs"), 0), QStringLiteral("enveloppeFermee"));
            // The details of a notice each in a column.
            {
                QTableWidget *t = table(avis, "avisTesteurs");
                QStringList entetes;
                for (int c = 0; c < t->columnCount(); ++c)
                    entetes << t->horizontalHeaderItem(c)->text();
                // Compared as whole lists, so a missing, extra or misplaced column fails.
                QCOMPARE(entetes, console::entetesAvis());
                QCOMPARE(t->item(0, 1)->text().isEmpty(), false);
            }
            // Registered before the key press that opens the dialogue, so that it is ready when
            // the dialogue appears. The button clicked decides the status: suivi_corrige gives
            // "corrige".
            dialogues_test::quand(QStringLiteral("dialogueSuivi"), [](QDialog *d) {
                d->findChild<QPlainTextEdit *>(QStringLiteral("reponse"))
                    ->setPlainText(QStringLiteral(" Corrigé dans la 0.27. "));
                d->resize(400, 300);
                pages::capturer(d, QStringLiteral("suivi_avis_400"));
                d->findChild<QPushButton *>(QStringLiteral("suivi_corrige"))->click();
            });
            captures(nav, QStringLiteral("avis_velmor"));
            // Enter on the selected line opens its follow-up, as a click on the row did.
            table(avis, "avisTesteurs")->setFocus();
            table(avis, "avisTesteurs")->setCurrentCell(0, 0);
            QTest::keyClick(table(avis, "avisTesteurs"), Qt::Key_Return);
            // The server's row is polled, as the update is still under way when the key press is
            // over. Once the status is there the reply must be too, trimmed, hence no second wait.
            QTRY_COMPARE(json::texte(m_serveur->lignes(QStringLiteral("avis_testeurs"))[0], "statut"),
                QStringLiteral("corrige"));
            QCOMPARE(json::texte(m_serveur->lignes(QStringLiteral("avis_testeurs"))[0], "reponse"),
                QStringLiteral("Corrigé dans la 0.27."));
            QTRY_VERIFY(table(avis, "avisTesteurs")
                && marque(table(avis, "avisTesteurs"), 0) == QStringLiteral("enveloppeOuverte"));

            // Deleted meanwhile: the update comes back empty and says so.
            m_serveur->vider(QStringLiteral("avis_testeurs"));
            // The page still lists the row that the server no longer has, so this update matches
            // nothing.
            dialogues_test::quand(QStringLiteral("dialogueSuivi"),
                [](QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("suivi_lu"))->click(); });
            avis->findChild<QPushButton *>(QStringLiteral("traiter"))->click();
            QTRY_VERIFY(pages::messages(&nav).contains(
                QStringLiteral("Le serveur n'a rien modifié. Actualise la liste et réessaie.")));
            // Pictured on a desktop, in both palettes (a change of palette
            // builds the page again).
            pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
                nav.resize(taille);
                QTRY_VERIFY(avis->estPrete());
                QVERIFY(pages::capturer(&nav, QStringLiteral("avis_velmor_colonnes") + suffixe));
            });
            nav.resize(1280, 800);
        }
        // Put back for the tester's reading.
        m_serveur->semer(QStringLiteral("avis_testeurs"),
            Json{{"id", "a1"}, {"user_id", u8(m_testeur)}, {"rubrique", "Crédits"}, {"note", 4},
                {"message", "Le reçu met du temps."}, {"statut", "corrige"}, {"reponse", "Corrigé dans la 0.27."},
                {"cree_le", "2026-05-20T08:00:00Z"}});
        connecter("testeur@exemple.cd");
        {
            ui::Navigateur nav;
            auto *page = ouvrirPage(nav, new AvisPage);
            QTRY_VERIFY(table(page, "mesAvis"));
            QTableWidget *t = table(page, "mesAvis");
            // The first cell joins topic, note and status, the stored "corrige" being shown as
            // "Corrigé".
            QCOMPARE(t->item(0, 0)->text(), QStringLiteral("Crédits · 4/5 · Corrigé"));
            QVERIFY(t->item(0, 1)->text().endsWith(QStringLiteral("\nRéponse de Velmor : Corrigé dans la 0.27.")));
            // Cut in the cell, whole in its tooltip.
            QCOMPARE(t->item(0, 1)->toolTip(), t->item(0, 1)->text());
            captures(nav, QStringLiteral("mes_avis"));
        }
    }

    void statistiquesEtSite()
    {
        // Records what the pages copy, in bureau.faux->copies, for the checks on the copy buttons.
        BureauInstalle bureau;
        m_serveur->semer(QStringLiteral("candidatures_testeurs"),
            Json{{"id", "c1"}, {"nom", "Awa"}, {"statut", "nouveau"}, {"email", "awa@exemple.sn"}, {"membres", 12},
                {"cree_le", "2026-05-20T08:00:00Z"}});
        m_serveur->semer(QStringLiteral("messages_site"),
            Json{{"id", "s1"}, {"nom", "Deo"}, {"contact", "+243 990"}, {"message", "Bonjour"}, {"statut", "nouveau"},
                {"cree_le", "2026-05-20T08:00:00Z"}});
        // Refused to anyone who is not of the staff.
        connecter("testeur@exemple.cd");
        {
            ui::Navigateur nav;
            auto *stats = ouvrirPage(nav, new StatsVelmorPage);
            QTRY_VERIFY(!stats->erreur().isEmpty());
        }
        connecter("equipe@velmor.test");
        ui::Navigateur nav;
        auto *stats = ouvrirPage(nav, new StatsVelmorPage);
        QTRY_VERIFY(stats->estPrete());
        // The label's object name is "valeur_" followed by its caption. The count of 1 is
        // application c1, seeded as "nouveau".
        QCOMPARE(stats->findChild<QLabel *>(QStringLiteral("valeur_Candidatures de testeurs à traiter"))->text(),
            QStringLiteral("1"));
        // This test seeds no notice, so there is no average to give: a dash, not a zero.
        QCOMPARE(stats->findChild<QLabel *>(QStringLiteral("valeur_Note moyenne des testeurs"))->text(),
            QStringLiteral("—"));
        captures(nav, QStringLiteral("stats_velmor"));

        auto *site = new SiteVelmorPage;
        nav.empiler(site);
        QTRY_VERIFY(site->estPrete());
        QCOMPARE(site->candidatures().size(), size_t(1));
        captures(nav, QStringLiteral("site_candidatures"));
        QVERIFY(table(site, "candidatures")->item(0, 1)->text().contains(QStringLiteral("12 membres")));
        table(site, "candidatures")->setCurrentCell(0, 0);
        site->findChild<QPushButton *>(QStringLiteral("copier"))->click();
        // An application copies its email; a message, further down, copies its contact.
        QCOMPARE(bureau.faux->copies.last(), QStringLiteral("awa@exemple.sn"));
        // Enter on an application offers its status menu, as its row's button did.
        QTimer::singleShot(50, []() {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions())
                if (action->text() == QStringLiteral("Accepté comme testeur"))
                    action->trigger();
            menu->close();
        });
        table(site, "candidatures")->setFocus();
        QTest::keyClick(table(site, "candidatures"), Qt::Key_Return);
        QTRY_COMPARE(json::texte(m_serveur->lignes(QStringLiteral("candidatures_testeurs"))[0], "statut"),
            QStringLiteral("accepte"));
        QTRY_VERIFY(table(site, "candidatures")
            && table(site, "candidatures")->item(0, 0)->text() == QStringLiteral("Awa · accepte"));
        site->findChild<QTabBar *>(QStringLiteral("onglets"))->setCurrentIndex(1);
        QTRY_VERIFY(table(site, "messages"));
        table(site, "messages")->setCurrentCell(0, 0);
        QVERIFY(site->findChild<QPushButton *>(QStringLiteral("traiter"))->isEnabled());
        captures(nav, QStringLiteral("site_messages"));
        site->findChild<QPushButton *>(QStringLiteral("copier"))->click();
        QTRY_VERIFY(pages::messages(&nav).contains(QStringLiteral("Contact copié.")));
        QCOMPARE(bureau.faux->copies.last(), QStringLiteral("+243 990"));
        site->findChild<QPushButton *>(QStringLiteral("traiter"))->click();
        QTRY_COMPARE(
            json::texte(m_serveur->lignes(QStringLiteral("messages_site"))[0], "statut"), QStringLiteral("traite"));
        QTRY_VERIFY(table(site, "messages") && marque(table(site, "messages"), 0) == QStringLiteral("doubleCoche"));
        // Selected again after the reload, so that the button is disabled because of the message's
        // status and not for want of a selection.
        table(site, "messages")->setCurrentCell(0, 0);
        QVERIFY(!site->findChild<QPushButton *>(QStringLiteral("traiter"))->isEnabled());
    }

    // A refused publication, an accepted one, then the tester's side of it: the offer read at the
    // end is the row published just before.
    void versionPubliee()
    {
        connecter("equipe@velmor.test");
        {
            ui::Navigateur nav;
            auto *page = ouvrirPage(nav, new VersionVelmorPage);
            // The fields are edited only once the published row has been read into them.
            QTRY_VERIFY(page->estLue());
            QCOMPARE(page->findChild<QLineEdit *>(QStringLiteral("version"))->text(), QStringLiteral("0.26.0"));
            page->findChild<QLineEdit *>(QStringLiteral("build"))->setText(QStringLiteral("31"));
            page->findChild<QLineEdit *>(QStringLiteral("lien"))
                ->setText(QStringLiteral("http://velmor.test/nuvra.exe"));
            page->findChild<QPushButton *>(QStringLiteral("publier"))->click();
            QTRY_VERIFY(pages::messages(&nav).contains(QStringLiteral("Le lien doit commencer par https://")));
            // The refused link held back the whole publication: the new build, 31, was not stored
            // either.
            QCOMPARE(m_serveur->lignes(QStringLiteral("version_app"))[0]["build"], Json(30));
            page->findChild<QLineEdit *>(QStringLiteral("lien"))
                ->setText(QStringLiteral("https://velmor.test/nuvra.exe"));
            captures(nav, QStringLiteral("version_velmor"));
            page->findChild<QPushButton *>(QStringLiteral("publier"))->click();
            QTRY_VERIFY(pages::messages(&nav).contains(
                QStringLiteral("Version publiée : les applications plus anciennes proposeront la mise à jour.")));
            QCOMPARE(m_serveur->lignes(QStringLiteral("version_app"))[0]["build"], Json(31));
        }
        // The tester's application now offers the update.
        connecter("testeur@exemple.cd");
        // The check must be over before disponible() and lien() are read, since they answer from
        // what it found.
        attendre(MiseAJour::verifier());
        QVERIFY(MiseAJour::disponible());
        QCOMPARE(MiseAJour::lien(), QStringLiteral("https://velmor.test/nuvra.exe"));
        // And cannot publish.
        ui::Navigateur nav;
        auto *page = ouvrirPage(nav, new VersionVelmorPage);
        QTRY_VERIFY(page->estLue());
        page->findChild<QLineEdit *>(QStringLiteral("build"))->setText(QStringLiteral("99"));
        page->findChild<QPushButton *>(QStringLiteral("publier"))->click();
        // A fixed wait, because the expected result is that nothing changes: a polling check would
        // find 31 at once and pass before a wrongful write of 99 had time to arrive.
        QTest::qWait(300);
        QCOMPARE(m_serveur->lignes(QStringLiteral("version_app"))[0]["build"], Json(31));
    }
};

NUVRA_TEST_MAIN(TestConsoleVelmor)
#include "tst_console_velmor.moc"
