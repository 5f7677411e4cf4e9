// The chart-of-accounts editor: the sorted rows and their subtitle, the
// dialog and its refusals, the save queued as one org_config keeping every
// other key, the restore, a failed save giving the shown chart back, and the
// road from the protected settings to the server and back after a restart.
#include "base/empreinte.h"
#include "cash/comptabilite.h"
#include "cash/ui/plan_comptable_page.h"
#include "core/horsligne.h"
#include "core/protection.h"
#include "organisations/ui/reglages_page.h"
#include "pages/messages.h"
#include "platform/db.h"
#include "platform/preferences_app.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/piege_ecriture.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

// The id is the one boutEnBout() gives to the row on its server, so the local record and the
// server's row are the same organisation.
Json orgPlan()
{
    return Json{{"id", "org-test"}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", "avec"}}}};
}

// Besides the code 4321, it holds settings that have nothing to do with the chart. They are there
// to show that a save keeps them. Each call returns a new object, so a test can add a chart to its
// expected copy freely.
Json cfgPlan()
{
    return Json{{"code", u8(reglages::empreinte(QStringLiteral("4321")))}, {"seuils_validation", {{"CDF", 50000}}},
        {"regles_groupe", {{"membres_max", 25}}}};
}

Json snapshotPlan(Json cfg)
{
    return Json{
        {"m", Json::array()}, {"mods", Json::array({"reunions", "epargne", "credit"})}, {"cfg", std::move(cfg)}};
}

// Reads the first column from top to bottom, so an index in the list is a row's position on
// screen.
QStringList numeros(const PlanComptablePage &p)
{
    QStringList l;
    for (int i = 0; i < p.table()->rowCount(); ++i)
        l << p.table()->item(i, 0)->text();
    return l;
}

// The subtitle under the row of a role, empty when none.
QString sousTitre(const PlanComptablePage &p, const QString &role)
{
    // Looks the row up by its role and not by its position, since a new number can move it.
    auto *cellule = p.findChild<QWidget *>(QStringLiteral("role_") + role);
    auto *l = cellule ? cellule->findChild<QLabel *>(QStringLiteral("modifie")) : nullptr;
    return l ? l->text() : QString();
}

// Answers the next dialog "Compte" with these texts (OK), or cancels it.
void repondre(const QString &numero, const QString &libelle, bool ok = true)
{
    // Registers the answer for the next dialog and so must come before editer(). Accepting a bad
    // number still closes this dialog: the refusal is read from the page messages afterwards.
    dialogues_test::quand(QStringLiteral("dialogueCompte"), [numero, libelle, ok](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("numero"))->setText(numero);
        d->findChild<QLineEdit *>(QStringLiteral("libelle"))->setText(libelle);
        ok ? d->accept() : d->reject();
    });
}

// Takes the chart from the last queued operation, so it must be read before anything else is
// queued.
Json planQueue()
{
    return pages::derniereOp().at("cfg").at("plan_comptable");
}

} // namespace

// The first two tests work on the local copy alone; only the last one starts a server. In each
// case the copy is written first, then the page is opened on it.
class TestPlanComptablePage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        // The unlock memory is shared by the whole process, so it is cleared on both sides of a
        // test.
        Protection::reinitialiserMemoire();
        m_nav = std::make_unique<ui::Navigateur>();
        pages::zoneMessages(m_nav.get(), pages::Annonces::oui);
    }
    void cleanup()
    {
        // The pages go first, while the environment they read from still exists.
        m_nav.reset();
        Protection::reinitialiserMemoire();
        m_env.reset();
    }

    void editeur()
    {
        const Json org = pages::semerOrg(orgPlan(), snapshotPlan(cfgPlan()));
        PlanComptablePage *p = ouvrir(org);
        // One row per role, including those still at their default number.
        QCOMPARE(p->table()->rowCount(), 21);
        QCOMPARE(numeros(*p).first(), QStringLiteral("101"));
        QCOMPARE(numeros(*p).last(), QStringLiteral("772"));
        // The restore button exists only while the chart has changes, so its absence shows an
        // untouched chart.
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("retablir")));
        QVERIFY(p->findChild<QLabel *>(QStringLiteral("aidePlan"))
                    ->text()
                    .startsWith(QStringLiteral("Nuvra classe chaque")));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("plan_comptable")));
        QVERIFY(pages::aLaPlusPetiteTaille(m_nav.get(), QStringLiteral("plan_comptable")));

        // Renumbering the cash: saved with every other key, the row moves
        // under its subtitle.
        dialogues_test::quand(QStringLiteral("dialogueCompte"), [](QDialog *d) {
            // The dialog opens with the number and label now in use, before the test replaces
            // them.
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("numero"))->text(), QStringLiteral("571"));
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("libelle"))->text(), QStringLiteral("Caisse (espèces)"));
            // The spaces must be trimmed: " 5711 " is queued as "5711".
            d->findChild<QLineEdit *>(QStringLiteral("numero"))->setText(QStringLiteral(" 5711 "));
            // An empty label is accepted and stored empty; the row then goes on showing the
            // default one, as checked below.
            d->findChild<QLineEdit *>(QStringLiteral("libelle"))->setText(QString());
            pages::capturer(d, QStringLiteral("plan_comptable_dialogue"));
            d->accept();
        });
        attendre(p->editer(QStringLiteral("caisse")));
        QCOMPARE(json::texte(pages::derniereOp(), "type"), QStringLiteral("org_config"));
        // Only the changed role is stored, not the whole chart of 21 accounts.
        QCOMPARE(planQueue(), Json({{"caisse", {{"numero", "5711"}, {"libelle", ""}}}}));
        // The operation carries the complete configuration, so the expected value is the original
        // with one key added. A key dropped by the save would show up here.
        Json attendu = cfgPlan();
        attendu["plan_comptable"] = planQueue();
        QCOMPARE(pages::derniereOp().at("cfg"), attendu);
        QVERIFY(pages::messages(m_nav.get())
                    .contains(QStringLiteral("Compte enregistré. Les états se recalculent avec ce numéro.")));
        // Numbers are sorted as text. 5711 stays at index 13, the place of 571, whereas by numeric
        // value it would come after 772 and be the last row.
        QTRY_COMPARE(numeros(*p).at(13), QStringLiteral("5711"));
        QCOMPARE(sousTitre(*p, QStringLiteral("caisse")), QStringLiteral("Modifié (par défaut : 571)"));
        QCOMPARE(p->findChild<QWidget *>(QStringLiteral("role_caisse"))
                     ->findChild<QLabel *>(QStringLiteral("libelle"))
                     ->text(),
            QStringLiteral("Caisse (espèces)"));
        // An unchanged role has no subtitle, so the mark belongs to the cash row alone.
        QVERIFY(sousTitre(*p, QStringLiteral("banque")).isEmpty());
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("retablir")));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("plan_comptable_modifie")));
        // The accounts follow: a cash saving now posts to 5711.
        const ContexteCompta c = ContexteCompta::depuis(Json{{"cfg", pages::derniereOp().at("cfg")}}, {});
        // The saving names no account of its own, so its first line takes the number from the cash
        // role of the queued configuration.
        const Json epargne{{"type", "epargne"}, {"montant", 10}, {"devise_code", "CDF"}};
        QCOMPARE(comptabilite::lignesOperation(epargne, c).first().compte, QStringLiteral("5711"));

        // Refusals: nothing queued, the sentence shown.
        const size_t file = Local::file().size();
        // One case per way of breaking the rule: one digit is below the minimum of 2, eleven are
        // above the maximum of 10, and "57a" has a fitting length but holds a letter.
        for (const char *mauvais : {"5", "12345678901", "57a"}) {
            repondre(QString::fromLatin1(mauvais), QStringLiteral("X"));
            attendre(p->editer(QStringLiteral("banque")));
            QVERIFY(pages::messages(m_nav.get()).contains(QStringLiteral("Numéro de 2 à 10 chiffres.")));
        }
        // 5711 is the cash's new number and not its default, so the check for duplicates must look
        // at the chart as changed.
        repondre(QStringLiteral("5711"), QString());
        attendre(p->editer(QStringLiteral("banque")));
        QVERIFY(
            pages::messages(m_nav.get()).contains(QStringLiteral("Ce numéro est déjà utilisé par un autre compte.")));
        repondre(QStringLiteral("106"), QStringLiteral("X"), false); // "Annuler"
        attendre(p->editer(QStringLiteral("banque")));
        // Five attempts came before this line: three malformed numbers, one duplicate and one
        // cancel. None may have queued anything.
        QCOMPARE(Local::file().size(), file);

        // 571 is free now; " 106 " is kept as 106.
        repondre(QStringLiteral("571"), QStringLiteral("Banque"));
        attendre(p->editer(QStringLiteral("banque")));
        // 106 is already the default number of this same role. Keeping it must not count as a
        // duplicate, and the new label alone makes the row a modified one.
        repondre(QStringLiteral(" 106 "), QStringLiteral(" Réserves légales "));
        attendre(p->editer(QStringLiteral("reserves")));
        // A save carries the earlier changes along with the new one; sending only the last edited
        // role would lose the others.
        QCOMPARE(planQueue(),
            Json({{"caisse", {{"numero", "5711"}, {"libelle", ""}}},
                {"banque", {{"numero", "571"}, {"libelle", "Banque"}}},
                {"reserves", {{"numero", "106"}, {"libelle", "Réserves légales"}}}}));
        QTRY_COMPARE(sousTitre(*p, QStringLiteral("reserves")), QStringLiteral("Modifié (par défaut : 106)"));

        // Enter on a row opens its dialog; Escape closes it without a save.
        const int vus = dialogues_test::vus();
        // Checks that the dialog belongs to the current row: 101 is the first number of the sorted
        // table.
        dialogues_test::quand(QStringLiteral("dialogueCompte"), [](QDialog *d) {
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("numero"))->text(), QStringLiteral("101"));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        p->table()->setFocus();
        // The key acts on the current cell, so both the focus and the cell are set before it is
        // pressed.
        p->table()->setCurrentCell(0, 0);
        QTest::keyClick(p->table(), Qt::Key_Return);
        // The dialog is opened by a key press, with no task to await, so its arrival is polled
        // through the count of dialogs seen.
        QTRY_COMPARE(dialogues_test::vus(), vus + 1);
        QTRY_VERIFY(!p->findChild<QDialog *>(QStringLiteral("dialogueCompte"))); // answered, then let go
        // The two are the saves of the bank and of the reserves, each queued as its own operation.
        // The dialog left with Escape adds nothing.
        QCOMPARE(Local::file().size(), file + 2);

        // Restore: an empty map kept under the key, the other keys unchanged.
        attendre(p->retablir());
        // The expected value starts from the original configuration, so the restore must leave the
        // code, the thresholds and the group rules as they were.
        Json retabli = cfgPlan();
        retabli["plan_comptable"] = Json::object();
        QCOMPARE(pages::derniereOp().at("cfg"), retabli);
        QVERIFY(pages::messages(m_nav.get()).contains(QStringLiteral("Plan par défaut rétabli.")));
        QTRY_VERIFY(!p->findChild<QPushButton *>(QStringLiteral("retablir")));
        // The cash is back at index 13 with its default number.
        QCOMPARE(numeros(*p).at(13), QStringLiteral("571"));
        QVERIFY(sousTitre(*p, QStringLiteral("caisse")).isEmpty());
    }

    // A save that cannot be queued leaves the chart as the device holds it.
    void echecDeLaFile()
    {
        // Starts from a chart that already has a change. After the failed save the page must
        // return to this chart and not to the defaults.
        Json cfg = cfgPlan();
        cfg["plan_comptable"] = {{"capital", {{"numero", "1010"}, {"libelle", ""}}}};
        const Json org = pages::semerOrg(orgPlan(), snapshotPlan(cfg));
        PlanComptablePage *p = ouvrir(org);
        // The signal reports the outcome in its first argument, true or false, and is watched from
        // before the edit.
        QSignalSpy fin(p, &PlanComptablePage::enregistre);
        {
            // The trap stands only inside this block, around the one edit, so the checks after it
            // run with writing restored.
            PiegeEcriture piege(m_env->cheminPreferences(), QStringLiteral("file"));
            repondre(QStringLiteral("5711"), QString());
            attendre(p->editer(QStringLiteral("caisse")));
        }
        // Exactly one signal, even on failure: whoever waits for the end of a save is told once.
        QCOMPARE(fin.size(), 1);
        QCOMPARE(fin.first().first().toBool(), false);
        QVERIFY(Local::file().empty());
        QCOMPARE(p->surcharges(), cfg["plan_comptable"]);
        // 1010 comes first because the order is that of text: it sorts before 106.
        QCOMPARE(numeros(*p).first(), QStringLiteral("1010"));
        QVERIFY(!numeros(*p).contains(QStringLiteral("5711")));
        const QStringList messages = pages::messages(m_nav.get());
        // The success sentence must not appear, but the failure must not pass in silence either.
        QVERIFY(!messages.contains(QStringLiteral("Compte enregistré. Les états se recalculent avec ce numéro.")));
        QVERIFY(!messages.isEmpty());
    }

    // From "Réglages protégés" to the server, and back after a restart.
    void boutEnBout()
    {
        ServeurInstalle serveur;
        const QString moi = serveur.creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        // The server's row starts with the same configuration as the local copy, so any difference
        // found at the end comes from the edit.
        serveur.semer(QStringLiteral("organisations"),
            Json{{"id", "org-test"}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(moi)}, {"config", cfgPlan()}});
        Json org = orgPlan();
        // The owner is the account created above, in the local record as in the server's row.
        org["proprietaire_id"] = u8(moi);
        org = pages::semerOrg(org, snapshotPlan(cfgPlan()));
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));

        auto *reglages = new ReglagesPage(org);
        m_nav->definirRacine(reglages);
        pages::montrer(m_nav.get(), {1280, 800});
        QTRY_VERIFY(reglages->findChild<QLineEdit *>(QStringLiteral("Code")));
        // This code matches the fingerprint in cfgPlan(); the settings cards appear only after
        // ouvrir() has been called with it.
        reglages->findChild<QLineEdit *>(QStringLiteral("Code"))->setText(QStringLiteral("4321"));
        reglages->ouvrir();
        QTRY_VERIFY(reglages->findChild<ui::Carte *>(QStringLiteral("Plan comptable")));
        // Emits the card's signal directly, which follows the same connection as a touch without
        // depending on where the card lies on screen.
        emit reglages->findChild<ui::Carte *>(QStringLiteral("Plan comptable"))->touchee();
        // Depth 2 means the chart was opened on top of the settings page, which stays underneath.
        QTRY_COMPARE(m_nav->profondeur(), 2);
        // The cast gives null if another kind of page was opened, which the next check turns into
        // a clear failure.
        auto *p = qobject_cast<PlanComptablePage *>(m_nav->courante());
        QVERIFY(p);
        // The table does not exist until the page has loaded its data, so the edit has to wait for
        // it.
        QTRY_VERIFY(p->table());
        repondre(QStringLiteral("5711"), QString());
        attendre(p->editer(QStringLiteral("caisse")));

        attendre(Local::synchroniser());
        // Retried in case another run still holds the queue when the awaited one returns.
        QTRY_VERIFY(Local::file().empty());
        const Json lignes = serveur.lignes(QStringLiteral("organisations"));
        QCOMPARE(lignes.size(), size_t(1));
        Json attendu = cfgPlan();
        attendu["plan_comptable"] = {{"caisse", {{"numero", "5711"}, {"libelle", ""}}}};
        // Compares the whole configuration on the server, so the chart must have arrived and the
        // other settings must have survived.
        QCOMPARE(lignes[0].at("config"), attendu);

        // A restart, then the copy downloaded again from the server.
        m_nav.reset();
        // The navigator is released just before, so no page is open across the restart.
        m_env->redemarrer();
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
        // Fetches the organisation again, so that the chart read below has made the full trip
        // through the server.
        attendre(Local::actualiser(QStringLiteral("org-test")));
        m_nav = std::make_unique<ui::Navigateur>();
        pages::zoneMessages(m_nav.get(), pages::Annonces::oui);
        // The record passed here is still the one from the start of the test and holds no chart,
        // so the number shown can only come from the stored data.
        PlanComptablePage *apres = ouvrir(org);
        QCOMPARE(numeros(*apres).at(13), QStringLiteral("5711"));
        QCOMPARE(sousTitre(*apres, QStringLiteral("caisse")), QStringLiteral("Modifié (par défaut : 571)"));
    }

private:
    // Writes no data itself: the local copy must already be in place, either seeded or downloaded.
    PlanComptablePage *ouvrir(const Json &org) { return pages::ouvrirAffichee(*m_nav, new PlanComptablePage(org)); }

    // Declared first, so it is destroyed after the navigator, as in cleanup().
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ui::Navigateur> m_nav;
};

NUVRA_TEST_MAIN(TestPlanComptablePage)
#include "tst_plan_comptable_page.moc"
