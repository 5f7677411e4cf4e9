// The private creditor's space and the members' reminders on screen: from
// the hub's tile, the capital brought and taken back (the refusal above
// what is available), the creditor's sheet, all sent to the local test
// server; the reminders page sending a late member's message through the
// messaging link; the pictures at a desktop and a narrow window.

#include "base/horloge.h"
#include "core/horsligne.h"
#include "core/protection.h"
#include "donors/ui/espace_creancier_page.h"
#include "donors/ui/rappels_page.h"
#include "organisations/ui/moyeu_page.h"
#include "pages/registre.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/bureau_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QUrlQuery>

namespace {

// Used both for the card handed to the pages and for the row seeded on the server. The two must
// carry the same id, otherwise the synchronised settings and movements would not land on the row
// read back at the end.
const QString kOrgCreancier = QStringLiteral("org-pret");

// The organisation as the application holds it, shared by the two tests on the creditor's page.
// The inner braces of types_organisation are pairs whose first element is a string, so the JSON
// library builds an object from them and not a list.
Json orgPret()
{
    return Json{{"id", u8(kOrgCreancier)}, {"nom", "Prêts Kivu"}, {"pays_code", "CD"}, {"devise_reference", "USD"},
        {"types_organisation", {{"code", "credit_prive"}, {"nom", "Crédit privé"}}}};
}

// Gives an empty string when the label does not exist yet, so that QTRY_COMPARE can keep asking
// while the page is being built instead of reading through a null pointer.
QString texteLabel(QWidget *w, const QString &nom)
{
    auto *l = w->findChild<QLabel *>(nom);
    return l ? l->text() : QString();
}

// Answers the capital dialog with that amount.
void repondreCapital(const QString &montant, const QString &capture = {})
{
    // The handler has to be registered before the click that opens the dialog, so callers call
    // this first and click next. It captures both strings by value because it runs after this
    // function has returned.
    dialogues_test::quand(QStringLiteral("dialogueCapital"), [montant, capture](QDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(montant);
        if (!capture.isEmpty()) {
            // Opened as tall as what it holds, without an empty band above
            // its buttons; on the smallest window, narrower and as tall as
            // its lines then need.
            QCOMPARE(d->height(), std::max(d->heightForWidth(d->width()), d->minimumHeight()));
            pages::capturer(d, capture + QStringLiteral("_1280"));
            // The height is computed again for 380 pixels: the lines wrap at that width, so the
            // height that suited the first picture would no longer match.
            d->resize(380, d->heightForWidth(380));
            pages::capturer(d, capture + QStringLiteral("_400"));
        }
        d->accept();
    });
}

// The money operations queued, sent or not yet.
int operationsCapital()
{
    // Both lists are read because an operation may move from the waiting one to the sent one at
    // any moment. Counting their sum keeps the result the same whether or not a synchronisation
    // has run in between. Each match adds 1, the comparison being a bool.
    int n = 0;
    for (const char *nom : {"envoyes", "file"})
        for (const Json &op : Local::file(QString::fromLatin1(nom)))
            n += json::texte(op, "type") == u"mouvements";
    return n;
}

} // namespace

// Each test starts from a new environment and builds its own snapshot. The first one goes through
// a server and checks what reaches it; the threshold test stops at the local queue; the reminders
// test replaces the desktop's link opening with a recording one.
class TestEspaceCreancierPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;
    // Stays null in the tests that need no server. It is declared after m_env so that it is also
    // destroyed before it, the same order as in cleanup().
    std::unique_ptr<ServeurInstalle> m_serveur;

private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        // The locks and the remembered protection state do not belong to the environment object,
        // so building a new one does not reset them. Without these two calls one test could start
        // with what the previous one left.
        Protection::verrous.clear();
        Protection::reinitialiserMemoire();
    }
    void cleanup()
    {
        // rappelsEnvoyes fixes the clock. Qt Test calls cleanup() even after a failed check, so
        // the real time comes back here whatever the outcome.
        Horloge::reel();
        m_serveur.reset();
        m_env.reset();
    }

    void parcoursDuCreancier()
    {
        m_serveur = std::make_unique<ServeurInstalle>();
        const QString uid = m_serveur->creerCompte(QStringLiteral("kasongo@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("kasongo@exemple.cd"), QStringLiteral("secret-123")));
        // cycle_debut is there to be found again at the end: saving the creditor's sheet writes
        // into this same config, and the last check proves that the setting survived.
        m_serveur->semer("organisations",
            Json{{"id", u8(kOrgCreancier)}, {"nom", "Prêts Kivu"}, {"proprietaire_id", u8(uid)},
                {"devise_reference", "USD"}, {"config", Json{{"cycle_debut", "2026-01-01"}}}});
        // The snapshot holds no movement, so what is available starts from zero and the later
        // amounts follow from the test's own steps: 5000 brought gives 5 000,00, then 500 taken
        // back gives 4 500,00.
        Json snap = Json::object();
        snap["m"] = Json::array();
        snap["mv"] = Json::array();
        snap["cr"] = Json::array();
        snap["cfg"] = Json{{"cycle_debut", "2026-01-01"}};
        snap["mods"] = Json::array({"credit", "caisse"});
        const Json org = pages::semerOrg(orgPret(), snap);

        ui::Navigateur nav;
        auto *hub = new OrgPage(org);
        nav.definirRacine(hub);
        pages::montrerAvecMessages(&nav, {1280, 800});
        QTRY_VERIFY(hub->estCharge());
        auto *tuile = hub->findChild<ui::Carte *>(QStringLiteral("tuile_EspaceCreancierPage"));
        QVERIFY(tuile);
        // The signal is emitted directly, without a simulated mouse press, so the step does not
        // depend on where the tile sits in the hub.
        emit tuile->touchee();
        EspaceCreancierPage *page = nullptr;
        // The assignment sits inside the polled expression: findChild is called again at each try
        // until the page exists, and the pointer found is the one used afterwards.
        QTRY_VERIFY((page = nav.findChild<EspaceCreancierPage *>()) != nullptr);
        QTRY_VERIFY(page->estCharge());
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("texteDepart")));
        // With no sheet saved, the name shown is the organisation's own and the status is a
        // placeholder. Both change once the sheet is accepted further down.
        QCOMPARE(texteLabel(page, "nomCreancier"), QStringLiteral("Prêts Kivu"));
        QCOMPARE(texteLabel(page, "statutCreancier"), QStringLiteral("Statut à préciser"));

        const auto cliquer = [page](const char *nom) {
            page->findChild<QPushButton *>(QString::fromLatin1(nom))->click();
        };
        repondreCapital(QStringLiteral("5000"), QStringLiteral("creancier_apport"));
        cliquer("apport");
        QTRY_VERIFY(pages::messages(&nav).contains(QStringLiteral("Apport enregistré.")));
        QTRY_COMPARE(texteLabel(page, "disponible"), QStringLiteral("5 000,00 USD"));

        // A wrong amount is said in the dialog, which stays open with it.
        for (const auto &[tape, raison] : {std::pair{"", "Indique le montant."},
                 std::pair{"abc", "Indique un montant en chiffres (par exemple 1 500,50)."},
                 std::pair{"0", "Indique un montant supérieur à zéro."},
                 std::pair{"1 5",
                     "« 1 5 » ne se lit pas comme un nombre : un espace sépare les milliers, par groupes "
                     "de trois chiffres (1 000)."},
                 std::pair{"\u2212"
                           "500",
                     "Indique un montant positif."}}) {
            // A new string for each case, so the sentence left by the previous case cannot satisfy
            // the comparison. It is shared because the handler fills it while the test polls it.
            auto vu = std::make_shared<QString>();
            dialogues_test::quand(QStringLiteral("dialogueCapital"), [tape, vu](QDialog *d) {
                d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(QString::fromUtf8(tape));
                d->accept();
                // A refused accept() leaves the dialog visible. If the amount were taken, the
                // dialog would close, the string would stay empty and the comparison below would
                // fail.
                if (d->isVisible())
                    *vu = d->findChild<QLabel *>(QStringLiteral("erreurMontant"))->text();
                d->reject();
            });
            cliquer("apport");
            QTRY_COMPARE(*vu, QString::fromUtf8(raison));
        }
        // The one operation is the contribution of 5000 made earlier, so none of the five refused
        // amounts was queued.
        QCOMPARE(operationsCapital(), 1);

        // Above what is available: said in the dialog, which stays open
        // with the amount typed.
        auto refus = std::make_shared<QStringList>();
        dialogues_test::quand(QStringLiteral("dialogueCapital"), [refus](QDialog *d) {
            // One cent above the 5 000,00 available, the smallest excess the two decimals can
            // express. A comparison on rounded units would let it through.
            d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(QStringLiteral("5000,01"));
            d->accept();
            if (d->isVisible())
                *refus << d->findChild<QLabel *>(QStringLiteral("erreurMontant"))->text()
                       << d->findChild<QLineEdit *>(QStringLiteral("montant"))->text();
            d->reject();
        });
        cliquer("retrait");
        // The list is wrapped in parentheses because the preprocessor would otherwise take the
        // commas between its braces as separating macro arguments.
        QTRY_COMPARE(*refus,
            (QStringList{QStringLiteral("Retrait impossible : seulement 5 000,00 USD disponibles."),
                QStringLiteral("5000,01")}));
        QCOMPARE(operationsCapital(), 1);

        repondreCapital(QStringLiteral("500"), QStringLiteral("creancier_retrait"));
        cliquer("retrait");
        QTRY_VERIFY(pages::messages(&nav).contains(QStringLiteral("Retrait enregistré.")));
        QTRY_COMPARE(texteLabel(page, "disponible"), QStringLiteral("4 500,00 USD"));

        // The name and the telephone are typed with spaces around them; the labels compared after
        // the dialog closes have none, so this also checks the trimming.
        dialogues_test::quand(QStringLiteral("dialogueFiche"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Nom ou raison sociale"), QStringLiteral("  Jean Kasongo "));
            dialogues_test::remplir(d, QStringLiteral("Téléphone"), QStringLiteral(" 0990000001 "));
            d->findChild<QPushButton *>(QStringLiteral("statut_entreprise"))->click();
            d->resize(1280, 800);
            pages::capturer(d, QStringLiteral("creancier_fiche_1280"));
            d->resize(400, 600);
            pages::capturer(d, QStringLiteral("creancier_fiche_400"));
            d->accept();
        });
        page->findChild<QToolButton *>(QStringLiteral("modifierFiche"))->click();
        QTRY_COMPARE(texteLabel(page, "nomCreancier"), QStringLiteral("Jean Kasongo"));
        QCOMPARE(texteLabel(page, "statutCreancier"), QStringLiteral("Entreprise · 0990000001"));

        // The share button whole on the widest window as at 1280: cut only
        // where the window is narrower than its label.
        const QString partager = QStringLiteral("Partager le tableau de bord (PDF, Excel ou texte)");
        // The 1280 by 800 size comes last on purpose for what follows: the picture and the
        // sideways scroll check after the loop are taken at that size without another resize.
        for (const QSize taille : {QSize(1920, 1080), QSize(1280, 800)}) {
            nav.resize(taille);
            auto *b = page->findChild<QPushButton *>(QStringLiteral("partager"));
            QTRY_COMPARE(b->text(), partager);
            QVERIFY(b->width() >= b->sizeHint().width());
            QVERIFY(pages::capturer(
                &nav, QStringLiteral("espace_creancier_%1x%2").arg(taille.width()).arg(taille.height())));
        }
        QVERIFY(pages::capturer(&nav, QStringLiteral("espace_creancier_1280")));
        QVERIFY(pages::sansDefilementLateral(&nav));
        nav.resize(400, 600);
        QVERIFY(pages::capturer(&nav, QStringLiteral("espace_creancier_400")));
        QVERIFY(pages::sansDefilementLateral(&nav));

        // Sent: the two movements with their category, the sheet in the settings
        // (the whole of them, what they held before kept).
        // A run the queued operations started may still be going: until it ends
        // a new run does nothing.
        QTRY_VERIFY_WITH_TIMEOUT(pages::synchroniserTout(), NUVRA_ATTENTE_MS);
        QStringList vus;
        // Each row is flattened to "type:category:amount", for example "retrait_capital:Retrait du
        // créancier:500", so one comparison covers the number of movements, their order and their
        // content.
        for (const Json &m : m_serveur->lignes(QStringLiteral("mouvements")))
            vus << json::texte(m, "type") + QLatin1Char(':') + json::texte(json::carte(m, "details"), "categorie")
                    + QLatin1Char(':') + QString::number(json::nombre(m, "montant"));
        QCOMPARE(vus,
            (QStringList{
                "apport_capital:Fonds propres du créancier:5000", "retrait_capital:Retrait du créancier:500"}));
        // The organisation seeded at the start is the one row expected in this table, hence the
        // first one.
        const Json o = m_serveur->lignes(QStringLiteral("organisations")).at(0);
        const Json fiche = json::carte(json::carte(o, "config"), "creancier");
        QCOMPARE(json::texte(fiche, "nom"), QStringLiteral("Jean Kasongo"));
        QCOMPARE(json::texte(fiche, "statut"), QStringLiteral("entreprise"));
        QCOMPARE(json::texte(json::carte(o, "config"), "cycle_debut"), QStringLiteral("2026-01-01"));
    }

    // At the threshold a withdrawal becomes a request for the second
    // person's check (no movement queued); a contribution of any size is
    // recorded at once.
    void retraitAuSeuil()
    {
        Json snap = Json::object();
        snap["m"] = Json::array();
        snap["cr"] = Json::array();
        // A single contribution of 5000 already in the snapshot makes 5 000,00 USD available, so
        // the withdrawal below cannot be refused for lack of funds and the threshold alone
        // decides.
        snap["mv"] = Json::array({Json{{"id", "v1"}, {"type", "apport_capital"}, {"montant", 5000},
            {"devise_code", "USD"}, {"date_mouvement", "2026-01-02"}}});
        // The threshold is 500 USD and the withdrawal is exactly 500, which pins the boundary: an
        // amount equal to the threshold already needs the check.
        snap["cfg"] = Json{{"validation", {{"seuils", {{"USD", 500}}}}}};
        snap["mods"] = Json::array({"credit", "caisse"});
        const Json org = pages::semerOrg(orgPret(), snap);
        ui::Navigateur nav;
        auto *page = new EspaceCreancierPage(org);
        nav.definirRacine(page);
        pages::montrerAvecMessages(&nav, {1280, 800});
        QTRY_VERIFY(page->estCharge());
        QCOMPARE(texteLabel(page, "disponible"), QStringLiteral("5 000,00 USD"));

        repondreCapital(QStringLiteral("500"));
        page->findChild<QPushButton *>(QStringLiteral("retrait"))->click();
        QTRY_COMPARE(pages::operationsEnFile(QStringLiteral("validation")).size(), size_t(1));
        // The next check is about something that must not appear, which cannot be polled for. The
        // short wait gives a movement queued late the time to show up.
        QTest::qWait(50);
        QCOMPARE(operationsCapital(), 0);
        const Json demande = pages::operationsEnFile(QStringLiteral("validation"))[0];
        QVERIFY(demande.dump().find("capital") != std::string::npos);

        // Two thousand times the threshold, yet recorded directly: the count of movements goes to
        // 1 while the queue of requests stays at 1.
        repondreCapital(QStringLiteral("1000000"));
        page->findChild<QPushButton *>(QStringLiteral("apport"))->click();
        QTRY_VERIFY(pages::messages(&nav).contains(QStringLiteral("Apport enregistré.")));
        QCOMPARE(operationsCapital(), 1);
        QCOMPARE(pages::operationsEnFile(QStringLiteral("validation")).size(), size_t(1));
    }

    void rappelsEnvoyes()
    {
        BureauInstalle bureau;
        // The due dates are read against this day: 17 May is three days late, and 22 May is two
        // days ahead, so it falls in the seven-day section.
        Horloge::fixer(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
        Json snap = Json::object();
        // One member has a telephone and the other has none, which gives both outcomes of the
        // reminders table. The "&" in the first name matters later, once the message travels in a
        // link.
        snap["m"] =
            Json::array({Json{{"id", "A"}, {"numero", 1}, {"nom_complet", "Awa & Fils"}, {"telephone", "770000001"}},
                Json{{"id", "B"}, {"numero", 2}, {"nom_complet", "Binta Sow"}}});
        snap["cr"] =
            Json::array({Json{{"id", "c1"}, {"membre_id", "A"}, {"devise_code", "USD"}, {"capital", 500}, {"taux", 10},
                             {"echeance", "2026-05-17"}, {"statut", "en_cours"}, {"date_octroi", "2026-04-17"}},
                Json{{"id", "c2"}, {"membre_id", "B"}, {"devise_code", "USD"}, {"capital", 100}, {"taux", 10},
                    {"echeance", "2026-05-22"}, {"statut", "en_cours"}, {"date_octroi", "2026-04-22"}}});
        // A fine due with no payment against it. With the two loans this makes the three reminders
        // counted below, one for each section.
        snap["mv"] = Json::array({Json{
            {"id", "v1"}, {"type", "amende_due"}, {"membre_id", "B"}, {"montant", 2500}, {"devise_code", "CDF"}}});
        // An active mobile money account with its operator and number, from which the last
        // sentence of the message, on paying at a distance, is made.
        snap["caisses"] = Json::array({Json{{"id", "k1"}, {"nom", "Orange"}, {"type", "mobile_money"},
            {"operateur", "Orange Money"}, {"numero_compte", "77 000 00 00"}, {"actif", true}}});
        snap["mods"] = Json::array({"credit", "sanctions"});
        // The "#" and the "?" in the name have a meaning in a URL. Left unencoded in the link they
        // would cut the message short, so the text read back at the end would not match.
        const Json org = pages::semerOrg(Json{{"id", "org-rappels"}, {"nom", "Groupe Espoir #1?"}, {"pays_code", "SN"},
                                             {"devise_reference", "USD"}, {"types_organisation", {{"code", "avec"}}}},
            snap);

        ui::Navigateur nav;
        // The registry returns a general page type. The cast gives null if the name leads to
        // another class, so it is checked before the page is used.
        auto *page = dynamic_cast<RappelsPage *>(registre::creer(QStringLiteral("RappelsPage"), org, QString()));
        QVERIFY(page);
        nav.definirRacine(page);
        pages::montrerAvecMessages(&nav, {1280, 800});
        QTRY_VERIFY(page->estCharge());
        QCOMPARE(page->rappels().size(), 3);
        QCOMPARE(texteLabel(page, "section_retard"), QStringLiteral("Crédits en retard (1)"));
        QCOMPARE(texteLabel(page, "section_amende"), QStringLiteral("Amendes à payer (1)"));
        QCOMPARE(texteLabel(page, "section_bientot"), QStringLiteral("Échéance dans les 7 jours (1)"));
        auto *retards = page->findChild<QTableWidget *>(QStringLiteral("rappels_retard"));
        QCOMPARE(retards->item(0, 0)->text(), QStringLiteral("1. Awa & Fils"));
        QCOMPARE(page->findChild<QTableWidget *>(QStringLiteral("rappels_bientot"))->item(0, 2)->text(),
            QStringLiteral("Pas de numéro : ajoute-le sur sa fiche."));
        QVERIFY(pages::capturer(&nav, QStringLiteral("rappels_1280")));
        QVERIFY(pages::sansDefilementLateral(&nav));
        nav.resize(400, 600);
        QVERIFY(pages::capturer(&nav, QStringLiteral("rappels_400")));
        QVERIFY(pages::sansDefilementLateral(&nav));

        // Enter on the late member's line: the dialog, then WhatsApp.
        dialogues_test::quand(QStringLiteral("dialogueEnvoi"), [](QDialog *d) {
            d->findChild<QPushButton *>(QStringLiteral("whatsapp"))->click();
            d->reject();
        });
        // The key press goes to the table, which acts on its current cell, so the row is selected
        // first. The line at index 0 is the late member's.
        retards->setFocus();
        retards->setCurrentCell(0, 0);
        QTest::keyClick(retards, Qt::Key_Return);
        QTRY_COMPARE(bureau.faux->liens.size(), qsizetype(1));
        const QUrl lien = bureau.faux->dernierLien();
        // The number stored is 770000001 and the organisation's country is SN, so the link must
        // carry the prefix 221 in front of it: 221770000001.
        QVERIFY(lien.path().endsWith(QStringLiteral("221770000001")));
        // Fully decoded, so that the comparison is made on the text a person would read, with its
        // "&", "#" and "?" back in place.
        const QString texte = QUrlQuery(lien).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        QCOMPARE(texte, page->rappels().at(0).message);
        QVERIFY(texte.startsWith(QStringLiteral("Bonjour Awa & Fils, Groupe Espoir #1? vous rappelle")));
        QVERIFY(texte.contains(QStringLiteral("Pour payer à distance : Orange Money : 77 000 00 00.")));
    }
};

// Q_OBJECT is used in a class declared in this source file, so the generated moc code has to be
// included after the class.
NUVRA_TEST_MAIN(TestEspaceCreancierPage)
#include "tst_espace_creancier_page.moc"
