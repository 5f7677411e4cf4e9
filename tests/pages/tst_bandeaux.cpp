// The shared bands, the contact page and the protected-section dialog.
#include "base/contact.h"
#include "core/miseajour.h"
#include "platform/preferences_app.h"
#include "platform/db.h"
#include "core/protection.h"
#include "base/theme.h"
#include "pages/bandeaux.h"
#include "app/contact_page.h"
#include "platform/ui/liens.h"
#include "pages/protection_ui.h"
#include "engine/reglages.h"
#include "platform/configuration.h"
#include "platform/ui/style.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QMouseEvent>

// Every test here runs on process-wide state: the configuration, the announced update, the sync
// counters, the palette, the link opener and the protection memory. Since init and cleanup run
// around each test and each data row, a test may change that state freely, but state they don't
// restore, such as the palette and the text size, has to be put back by the test itself.
class TestBandeaux : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        ConfigurationApp c;
        c.site = QStringLiteral("https://site.exemple");
        ConfigurationApp::definir(c);
        MiseAJour::info.definir(Json());
        m_ouverts.clear();
        // Stands in for the system's browser: each address is recorded, and true reports it as
        // opened.
        liens::definirOuvreur([this](const QString &a) {
            m_ouverts << a;
            return true;
        });
    }
    void cleanup()
    {
        // The opener set by init captures this and writes to m_ouverts, so it is taken away before
        // the fixture goes.
        liens::definirOuvreur({});
        MiseAJour::info.definir(Json());
        // bandeauSync leaves its row's numbers in these counters; zeroing them keeps the next test
        // from starting with operations waiting or refused.
        Local::enAttente().definir(0);
        Local::echecs().definir(0);
        // Both code tests use org-a, so an unlock or a run of wrong codes remembered from one
        // could change what the other is asked.
        Protection::reinitialiserMemoire();
        m_env.reset();
    }

    void bandeauMiseAJour()
    {
        BandeauMiseAJour b;
        b.resize(420, 80);
        b.show();
        // The footer's test reads 0.26.0 as the running version, so announcing that same version
        // must leave the band hidden. Only the second announcement, 0.27.0 with build 31, brings
        // it out.
        MiseAJour::info.definir(Json{{"version", "0.26.0"}, {"build", 30}});
        QVERIFY(b.isHidden());
        MiseAJour::info.definir(
            Json{{"version", "0.27.0"}, {"build", 31}, {"message", "Reçus plus rapides"}, {"lien", ""}});
        QVERIFY(!b.isHidden());
        QCOMPARE(b.texte(),
            QStringLiteral("Mise à jour disponible : Nuvra v0.27.0\nReçus plus rapides\nTouche ici pour la "
                           "télécharger."));
        // The band was sized before it had any text. It now takes the height its three lines ask
        // for while the width stays 420, so the click and the capture use the real layout.
        b.adjustSize();
        b.resize(420, b.sizeHint().height());
        QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(m_ouverts, QStringList{QStringLiteral("https://site.exemple/telecharger/")});
        QVERIFY(b.grab().save(dossierCaptures() + QStringLiteral("/bandeau_mise_a_jour.png")));
    }

    void bandeauSync_data()
    {
        QTest::addColumn<int>("attente");
        QTest::addColumn<int>("refusees");
        QTest::addColumn<QString>("texte");
        QTest::newRow("rien") << 0 << 0 << QString();
        QTest::newRow("en attente") << 3 << 0 << "3 opération(s) en attente de synchronisation";
        // With 3 waiting and 1 refused, only the refusal is told: it wins over the waiting count.
        // A row with no operation waiting would not show that precedence.
        QTest::newRow("refusée") << 3 << 1 << "1 opération(s) refusée(s) par le serveur. Contacte le support.";
    }
    void bandeauSync()
    {
        QFETCH(int, attente);
        QFETCH(int, refusees);
        QFETCH(QString, texte);
        QWidget page;
        auto *b = new BandeauSync(&page);
        page.show();
        // The band already exists when the counters change, so it has to follow them by itself.
        // The bands built in the loop below read the same counters at construction instead.
        Local::enAttente().definir(attente);
        Local::echecs().definir(refusees);
        QCOMPARE(b->texte(), texte);
        // isHidden tells whether the band itself was hidden, apart from whether its parent is on
        // screen.
        QCOMPARE(b->isHidden(), texte.isEmpty());
        if (refusees)
            QVERIFY(b->styleSheet().contains(theme::bord().name()));
        else if (attente)
            QVERIFY(b->styleSheet().contains(theme::dore().name()));
        // The row without text has nothing to read on a ground. It leaves before the palette is
        // touched, so it has nothing to restore either.
        if (texte.isEmpty())
            return;
        // Its sentence reads on its ground in every palette: a dark
        // palette's light text goes dark on the gold.
        for (const QString &cle : theme::palettes().keys()) {
            // The palette and the style are set before the widgets are built, so each band is
            // constructed under the palette being checked.
            theme::pal = theme::palettes().value(cle);
            ui::appliquerStyle(theme::pal, 1.0);
            QWidget autre;
            auto *c = new BandeauSync(&autre);
            c->resize(640, 40);
            autre.resize(640, 40);
            autre.show();
            QCOMPARE(c->texte(), texte);
            QVERIFY2(pages::textesLisiblesSur(c, refusees ? theme::bord() : theme::dore()), qPrintable(cle));
            QVERIFY(pages::capturer(&autre,
                QStringLiteral("bandeau_sync_%1_%2")
                    .arg(refusees ? QStringLiteral("refus") : QStringLiteral("attente"), cle)));
        }
        // The palette outlives the test, and pied() applies whatever theme::pal holds, so the
        // light one is put back.
        theme::pal = theme::palettes().value(QStringLiteral("clair"));
        ui::appliquerStyle(theme::pal, 1.0);
    }

    void pied()
    {
        contact::definirCanaux({});
        QCOMPARE(PiedFixe::ligne(), QStringLiteral("Nuvra v0.26.0 · Velmor"));
        contact::definirCanaux({.email = QStringLiteral("aide@velmor.test"),
            .telephone1 = QStringLiteral("+243 81 000 0000"),
            .site = QStringLiteral("https://velmor.test/nuvra")});
        QCOMPARE(PiedFixe::ligne(),
            QStringLiteral("Nuvra v0.26.0 · Velmor · aide@velmor.test · velmor.test · +243 81 000 0000"));
        // The text-size preference does not reach the footer.
        PiedFixe p;
        // The same footer is measured before and after the change to 1.3, so a dependence on the
        // text size would show as another height.
        const int hauteur = p.sizeHint().height();
        Pref::police.definir(1.3);
        ui::appliquerStyle(theme::pal, 1.3);
        QCOMPARE(p.sizeHint().height(), hauteur);
        // Both the preference and the applied style go back to 1.0, or the following tests would
        // be laid out at 1.3.
        Pref::police.definir(1.0);
        ui::appliquerStyle(theme::pal, 1.0);
    }

    void pageContact()
    {
        ConfigurationApp c;
        c.site = QStringLiteral("https://velmor.test");
        c.canaux.email = QStringLiteral("aide@velmor.test");
        c.canaux.telephone1 = QStringLiteral("+243 81 234 5678");
        c.canaux.site = QStringLiteral("http://velmor.test/aide");
        ConfigurationApp::definir(c);
        // The list keeps one entry per channel even when a channel has no value, so positions are
        // stable: the missing second number is an empty entry 4, not a shift of the later ones.
        const QList<ContactPage::Canal> canaux = ContactPage::canaux();
        QCOMPARE(canaux.size(), 9);
        QCOMPARE(canaux[1].lien, QStringLiteral("mailto:aide@velmor.test?subject=Nuvra%20v0.26.0%20-%20Aide"));
        // The number's spaces are dropped for the call link, which keeps the plus sign. The next
        // link drops the plus too: +243 81 234 5678 becomes 243812345678.
        QCOMPARE(canaux[2].lien, QStringLiteral("tel:+243812345678"));
        QCOMPARE(canaux[3].lien, QStringLiteral("https://wa.me/243812345678"));
        QCOMPARE(canaux[4].valeur, QString()); // no second number: nothing opens
        QCOMPARE(canaux[4].lien, QString());
        QCOMPARE(canaux[8].valeur, QStringLiteral("velmor.test"));
        QCOMPARE(canaux[8].lien, QStringLiteral("http://velmor.test/aide")); // already "http": unchanged

        ContactPage page;
        page.resize(420, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QStringList vides;
        for (QLabel *l : page.findChildren<QLabel *>())
            if (l->text() == QStringLiteral("Bientôt disponible"))
                vides << l->text();
        QCOMPARE(vides.size(), 4); // the second number and the three social pages
        QVERIFY(page.grab().save(dossierCaptures() + QStringLiteral("/contact.png")));
    }

    // Each expected dialog has its answer prepared before the call that opens it, because the call
    // is awaited until the dialog closes. The count of dialogs seen tells a silent pass from an
    // answered one, and the clock is moved forward instead of waiting.
    void sectionProtegee()
    {
        QWidget page;
        page.show();
        const Json a = {{"id", "org-a"}};
        const Json b = {{"id", "org-b"}};
        // Both organisations get the same code, so the question asked later for org-b shows that
        // an unlock belongs to one organisation and not to a code.
        for (const char *id : {"org_org-a", "org_org-b"}) {
            Local::ecrire(
                QString::fromLatin1(id), Json{{"cfg", {{"code", u8(reglages::empreinte(QStringLiteral("4321")))}}}});
            Local::marquer(QString::fromLatin1(id));
        }
        const int avant = dialogues_test::vus();
        // A wrong code, then the right one.
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) {
            // The trailing space makes this code wrong: the entry is compared as typed, without
            // trimming.
            dialogues_test::remplir(d, QStringLiteral("Code de protection"), QStringLiteral("4321 "));
            d->accept();
        });
        QVERIFY(!attendre(protection::verifierAdmin(&page, a, QStringLiteral("Crédits"))));
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Code de protection"), QStringLiteral("4321"));
            d->accept();
        });
        QVERIFY(attendre(protection::verifierAdmin(&page, a, QStringLiteral("Crédits"))));
        QCOMPARE(dialogues_test::vus(), avant + 2);
        // 299 s later: no dialog.
        Horloge::avancer(299);
        // The unlock was given for "Crédits" and serves "Membres" as well: it covers the
        // organisation, not one section.
        QVERIFY(attendre(protection::verifierAdmin(&page, a, QStringLiteral("Membres"))));
        QCOMPARE(dialogues_test::vus(), avant + 2);
        // Another organisation asks at once.
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) { d->reject(); });
        QVERIFY(!attendre(protection::verifierAdmin(&page, b, QStringLiteral("Membres"))));
        QCOMPARE(dialogues_test::vus(), avant + 3);
        // 300 s after the unlock: asked again.
        Horloge::avancer(1);
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) { d->reject(); });
        // 299 + 1 = 300, so the bound itself is already outside the window. The pass at 299 s did
        // not extend it, or the unlock would be only 1 s old here.
        QVERIFY(!attendre(protection::verifierAdmin(&page, a, QStringLiteral("Membres"))));
        QCOMPARE(dialogues_test::vus(), avant + 4);
    }

    void codesIncorrectsRetenus()
    {
        QWidget page;
        page.show();
        const Json a = {{"id", "org-a"}};
        Local::ecrire(
            QStringLiteral("org_org-a"), Json{{"cfg", {{"code", u8(reglages::empreinte(QStringLiteral("4321")))}}}});
        Local::marquer(QStringLiteral("org_org-a"));
        // Five dialogs in a row get a wrong code, each with its own prepared answer. What follows
        // checks the hold they cause.
        for (int i = 0; i < 5; ++i) {
            dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) {
                dialogues_test::remplir(d, QStringLiteral("Code de protection"), QStringLiteral("1234"));
                d->accept();
            });
            QVERIFY(!attendre(protection::verifierAdmin(&page, a, QStringLiteral("Crédits"))));
        }
        // Held back: refused without a dialog, even before the right code.
        const int avant = dialogues_test::vus();
        Horloge::avancer(29);
        QVERIFY(!attendre(protection::verifierAdmin(&page, a, QStringLiteral("Crédits"))));
        QCOMPARE(dialogues_test::vus(), avant);
        // 29 + 2 = 31 s after the last wrong code the dialog opens again. The attempt refused at
        // 29 s did not restart the hold.
        Horloge::avancer(2);
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Code de protection"), QStringLiteral("4321"));
            d->accept();
        });
        QVERIFY(attendre(protection::verifierAdmin(&page, a, QStringLiteral("Crédits"))));
    }

    void sansCodeLeMotDePasse()
    {
        // Here the dialog has a password field in place of the code field, and the signed-in
        // account's password opens it, so a server and a session must exist first.
        ServeurInstalle serveur;
        serveur.creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        QWidget page;
        page.show();
        const Json org = {{"id", "org-c"}};
        Local::ecrire(QStringLiteral("org_org-c"), Json{{"cfg", {{"code", ""}}}});
        Local::marquer(QStringLiteral("org_org-c")); // fresh: no download outlives the test
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Mot de passe"), QStringLiteral("secret-123"));
            d->accept();
        });
        QVERIFY(attendre(protection::verifierAdmin(&page, org, QStringLiteral("Équipe"))));
        // An unlock by password is remembered like one by code.
        QVERIFY(Protection::recent(QStringLiteral("org-c")));
        // forcer asks even inside the five minutes.
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Mot de passe"), QStringLiteral("faux-mot"));
            d->accept();
        });
        // The unlock is still recent, so without the last argument this call would pass. The wrong
        // password makes it false, which proves that the question was really asked.
        QVERIFY(!attendre(protection::verifierAdmin(&page, org, QStringLiteral("Équipe"), true)));
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
    // Addresses handed to the opener during the current test, oldest first.
    QStringList m_ouverts;
};

NUVRA_TEST_MAIN(TestBandeaux)
#include "tst_bandeaux.moc"
