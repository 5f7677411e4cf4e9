// The modules and conformity page against the local test server: switches
// read and written on the server, a refused switch left unchanged with the
// server's message, the right checked on the device, the sheet on a server
// with and without the newer columns, the regulated note following the
// verifier's name, and the date picker opening inside its range.
#include "pages/messages.h"
#include "organisations/ui/modules_page.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "support/dialogues_test.h"
#include "platform/preferences_app.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>

using namespace serveur_test;

namespace {

// Builds the organisation object handed to the page's constructor, not the server's row. Without a
// role, mon_role is left out, and the tests that switch modules or save the sheet use that form;
// "lecteur" is passed to see both refused.
Json orgDeModulesPage(const char *type = "avec", const char *role = nullptr)
{
    Json o = Json{{"id", "org-m"}, {"nom", "AVEC Tujenge"}, {"types_organisation", {{"code", type}, {"nom", "AVEC"}}}};
    if (role)
        o["mon_role"] = role;
    return o;
}

// The signed-in owner: the server shows an organisation's rows to its team only.
QString &proprietaire()
{
    // A function-local static shared between init(), which stores the id of the account it
    // creates, and semer(), which writes it as the organisation's owner. Seeding before init() has
    // run would give the row an empty owner.
    static QString uid;
    return uid;
}

// Puts the starting rows on the server: the organisation, three active modules and, when one is
// given, its conformity sheet. The pages are built after this call, so their first load finds the
// rows.
void semer(ServeurTest &s, bool reglemente, Json fiche = Json())
{
    s.semer(QStringLiteral("organisations"),
        Json{{"id", "org-m"}, {"nom", "AVEC Tujenge"}, {"reglemente", reglemente},
            {"proprietaire_id", u8(proprietaire())}});
    for (const char *code : {"reunions", "epargne", "credit"})
        s.semer(QStringLiteral("organisation_modules"),
            Json{{"organisation_id", "org-m"}, {"module_code", code}, {"actif", true}});
    // The default Json() is null, and then no sheet row exists at all: a later save has to create
    // it rather than change it.
    if (!fiche.is_null())
        s.semer(QStringLiteral("organisation_conformite"), fiche);
}

// An older server: the sheet without the activity status and what goes with it.
void sansNouvellesColonnes(ServeurTest &s)
{
    // Describes the table again under the same name with nine columns, leaving out
    // statut_activite, fonctions_desactivees, juridiction and the other newer ones.
    // ancienServeur() calls it before seeding.
    Table t;
    t.nom = QStringLiteral("organisation_conformite");
    t.cle = {QStringLiteral("organisation_id")};
    t.colonnes = {"organisation_id", "statut_juridique", "numero_enregistrement", "agrement", "autorite", "textes",
        "date_verification", "verifie_par", "maj_le"};
    s.table(t);
}

// A missing label gives "(absent)" instead of a null dereference, so a failed comparison shows
// that the label is not there.
QString sousTitre(QWidget *p, const char *code)
{
    auto *l = p->findChild<QLabel *>(QStringLiteral("sousTitre_") + QString::fromUtf8(code));
    return l ? l->text() : QStringLiteral("(absent)");
}

// Returns null when the module's card has no switch, which nouvellesColonnes() relies on for
// "tontine". The other callers dereference the result, so they name modules expected to have one.
ui::Interrupteur *interrupteur(QWidget *p, const char *code)
{
    return p->findChild<ui::Interrupteur *>(QStringLiteral("module_") + QString::fromUtf8(code));
}

// Fetches the module's row as the server holds it, the form basculer() takes. An unknown code
// gives a null Json.
Json module(ServeurTest &s, const char *code)
{
    for (const Json &m : s.lignes(QStringLiteral("modules")))
        if (json::texte(m, "code") == QString::fromUtf8(code))
            return m;
    return Json();
}

} // namespace

class TestModulesPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        // The account must exist before the sign-in below, and its id is kept for semer(): rows
        // owned by somebody else would not be shown to this user.
        proprietaire() = m_serveur->creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
    }
    void cleanup()
    {
        // Released in the reverse order of init(), the server before the environment it was
        // created in.
        m_serveur.reset();
        m_env.reset();
    }

    void nouvellesColonnes()
    {
        // The sheet has a date but a null verifie_par, so it counts as unverified. It also lists
        // credit in fonctions_desactivees while semer() leaves the credit module active, so the
        // two sources disagree on purpose for the checks below.
        semer(*m_serveur, true,
            Json{{"organisation_id", "org-m"}, {"statut_juridique", "Association"}, {"date_verification", "2024-03-01"},
                {"verifie_par", nullptr}, {"statut_activite", "declaree"}, {"fonctions_desactivees", {"credit"}},
                {"juridiction", nullptr}, {"note_reglementaire", nullptr}});
        ModulesPage p(orgDeModulesPage());
        pages::montrer(&p, {1000, 900});
        QTRY_VERIFY(p.estCharge());
        QVERIFY(p.fiche().nouvellesColonnes);
        QCOMPARE(p.actifs(), (QStringList{"reunions", "epargne", "credit"}));
        // The switch follows organisation_modules, where credit is active, and not the sheet's
        // list of disabled functions.
        QVERIFY(interrupteur(&p, "credit")->isChecked());
        QVERIFY(!interrupteur(&p, "caisse")->isChecked());
        QVERIFY(!interrupteur(&p, "tontine")); // never switched on here
        QVERIFY(p.findChild<QWidget *>(QStringLiteral("fonction_tontine")));
        QVERIFY(!p.findChild<QWidget *>(QStringLiteral("fonction_parts_sociales"))); // not available
        QVERIFY(!interrupteur(&p, "parts_sociales")->isEnabled());
        QCOMPARE(sousTitre(&p, "parts_sociales"), QStringLiteral("Bientôt disponible"));
        // Regulated, dated but nobody named: not verified.
        QCOMPARE(sousTitre(&p, "credit"),
            QStringLiteral("Réglementé : disponible après vérification de la fiche de conformité"));
        QVERIFY(p.findChild<QLabel *>(QStringLiteral("noteVerification"))->isVisibleTo(&p));
        // A regulated module that is already on keeps a usable switch, even while its subtitle
        // says it waits for verification.
        QVERIFY(interrupteur(&p, "credit")->isEnabled());
        QTest::qWait(40);
        QVERIFY(pages::capturer(&p, QStringLiteral("modules_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&p, QStringLiteral("modules_page")));

        // Typing the name is enough: with the date 2024-03-01 already there, the sheet becomes
        // verified on screen before anything is saved, and the subtitle returns to the description
        // in the server's row.
        p.findChild<QLineEdit *>(QStringLiteral("verifie_par"))->setText(QStringLiteral("Maître Kalala"));
        QCOMPARE(sousTitre(&p, "credit"), json::texte(module(*m_serveur, "credit"), "description"));
        QVERIFY(!p.findChild<QLabel *>(QStringLiteral("noteVerification"))->isVisibleTo(&p));

        QVERIFY(attendre(p.enregistrerFiche()));
        const Json f = m_serveur->lignes(QStringLiteral("organisation_conformite"))[0];
        QCOMPARE(json::texte(f, "verifie_par"), QStringLiteral("Maître Kalala"));
        QCOMPARE(json::texte(f, "statut_activite"), QStringLiteral("declaree"));
        // Three modules are active and credit is listed as disabled in the sheet, so the saved
        // list holds the two others, in their order.
        QCOMPARE(f["fonctions_autorisees"], Json::array({"reunions", "epargne"}));
        // A field left empty goes back as null, not as an empty string.
        QVERIFY(f["juridiction"].is_null());
        QVERIFY(json::booleen(m_serveur->lignes(QStringLiteral("organisations"))[0], "reglemente"));
    }

    void ancienServeur()
    {
        // The narrower table has to be in place before the page loads, since the page works out
        // from the server whether the newer columns exist.
        sansNouvellesColonnes(*m_serveur);
        semer(*m_serveur, false);
        ModulesPage p(orgDeModulesPage());
        pages::montrer(&p, {1000, 900});
        QTRY_VERIFY(p.estCharge());
        QVERIFY(!p.fiche().nouvellesColonnes);
        QVERIFY(!p.findChild<QWidget *>(QStringLiteral("statut_declaree")));
        QCOMPARE(p.findChild<QLabel *>(QStringLiteral("dateVerification"))->text(),
            QStringLiteral("Date de vérification : non vérifiée"));
        QVERIFY(!p.findChild<QLabel *>(QStringLiteral("noteVerification"))->isVisibleTo(&p));
        // Two edge cases of the same clean-up: two spaces are saved as null, and " Banque centrale
        // " loses its outer spaces.
        p.findChild<QLineEdit *>(QStringLiteral("statut_juridique"))->setText(QStringLiteral("  "));
        p.findChild<QLineEdit *>(QStringLiteral("autorite"))->setText(QStringLiteral(" Banque centrale "));
        // The server refuses unknown columns: only the basic ones are sent.
        QVERIFY(attendre(p.enregistrerFiche()));
        const Json f = m_serveur->lignes(QStringLiteral("organisation_conformite"))[0];
        QCOMPARE(json::texte(f, "autorite"), QStringLiteral("Banque centrale"));
        QVERIFY(f["statut_juridique"].is_null());
        QVERIFY(!f.contains("statut_activite"));
    }

    void basculerEtRefus()
    {
        semer(*m_serveur, false);
        QWidget hote;
        auto *messages = pages::zoneMessages(&hote);
        auto *p = new ModulesPage(orgDeModulesPage());
        // The page becomes a child of the host that carries the message zone, so the refusal's
        // message can be read there. The host also owns it and deletes it at the end of the test.
        p->setParent(&hote);
        pages::montrer(&hote, {1000, 900});
        p->resize(1000, 900);
        p->show();
        QTRY_VERIFY(p->estCharge());

        QVERIFY(attendre(p->basculer(module(*m_serveur, "caisse"), true)));
        QVERIFY(p->actifs().contains(QStringLiteral("caisse")));
        QVERIFY(interrupteur(p, "caisse")->isChecked());
        // semer() does not activate caisse, so this single row comes from the switch itself.
        QCOMPARE(
            m_serveur->lignesOu(QStringLiteral("organisation_modules"), QStringLiteral("module_code"), "caisse").size(),
            size_t(1));

        // The server refuses: the switch stays as it was, with the server's own message.
        Panne panne;
        panne.genre = Panne::Genre::Erreur;
        panne.erreur = ErreurSql{
            QStringLiteral("P0001"), QStringLiteral("Module réservé aux organisations vérifiées"), {}, {}, 400};
        panne.chemin = QStringLiteral("organisation_modules");
        panne.methode = QStringLiteral("POST");
        // Injected after the successful switch above, so that the fault meets the credit request
        // and not the caisse one.
        m_serveur->injecter(panne);
        // Credit is on, so the click asks to turn it off. The click returns before the server has
        // answered, hence the wait for the message.
        interrupteur(p, "credit")->click();
        QTRY_VERIFY(messages->courante());
        QCOMPARE(messages->courante()->texte(), QStringLiteral("Module réservé aux organisations vérifiées"));
        QVERIFY(interrupteur(p, "credit")->isChecked());
        QVERIFY(p->actifs().contains(QStringLiteral("credit")));
    }

    void droitVerifieSurLAppareil()
    {
        semer(*m_serveur, false);
        ModulesPage p(orgDeModulesPage("avec", "lecteur"));
        pages::montrer(&p);
        QTRY_VERIFY(p.estCharge());
        // Empties the journal after the first load, so that whatever it holds later comes from the
        // two refused calls.
        m_serveur->viderJournal();
        QVERIFY(!attendre(p.basculer(module(*m_serveur, "caisse"), true)));
        QVERIFY(!attendre(p.enregistrerFiche()));
        // An empty journal shows that the refusal came before a request was sent; a false result
        // alone could also come from the server.
        QVERIFY(m_serveur->journal(QStringLiteral("organisation_modules")).isEmpty());
        QVERIFY(m_serveur->journal(QStringLiteral("organisation_conformite")).isEmpty());
    }

    void tontine()
    {
        semer(*m_serveur, false);
        ModulesPage p(orgDeModulesPage("tontine"));
        pages::montrer(&p);
        QTRY_VERIFY(p.estCharge());
        // The module was not seeded as active: the type code "tontine" makes it indispensable,
        // with a switch that is shown but locked. For an "avec" the same module has no switch.
        QCOMPARE(sousTitre(&p, "tontine"), QStringLiteral("Indispensable : c'est l'activité de la tontine rotative."));
        QVERIFY(!interrupteur(&p, "tontine")->isEnabled());
    }

    void dateAvant2020()
    {
        semer(*m_serveur, false,
            Json{{"organisation_id", "org-m"}, {"date_verification", "2018-06-01"}, {"verifie_par", "Kalala"}});
        ModulesPage p(orgDeModulesPage());
        pages::montrer(&p);
        QTRY_VERIFY(p.estCharge());
        QDate vue;
        // Registered before choisirDate(), because the wait below lasts until the dialog is
        // closed, and this handler is what closes it.
        dialogues_test::quand(QStringLiteral("dialogueDate"), [&vue](QDialog *d) {
            vue = d->findChild<QCalendarWidget *>()->selectedDate();
            d->reject();
        });
        attendre(p.choisirDate());
        // The stored 1 June 2018 lies before the picker's range, so the calendar opens on its
        // first day, 1 January 2020.
        QCOMPARE(vue, QDate(2020, 1, 1));
        QCOMPARE(*p.fiche().dateVerification, QDate(2018, 6, 1)); // cancelled: unchanged
    }

    void chargementEnEchec()
    {
        // Suspended before the page is built, so its first load already fails. Service is resumed
        // at the end, before cleanup() releases the server.
        m_serveur->suspendre();
        ModulesPage p(orgDeModulesPage());
        pages::montrer(&p);
        QTRY_VERIFY(!p.enChargement());
        QTRY_VERIFY(p.findChild<QLabel *>(QStringLiteral("etatPage")));
        QVERIFY(!p.findChild<QLabel *>(QStringLiteral("etatPage"))->text().isEmpty());
        QVERIFY(!p.estCharge());
        m_serveur->reprendre();
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

NUVRA_TEST_MAIN(TestModulesPage)
#include "tst_modules_page.moc"
