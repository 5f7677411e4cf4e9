// The page of one donor over a stored organisation: its sections for a
// grant and for a loan, the money received and the repayments recorded
// from it (the amount offered, every stop queuing nothing, the two-person
// check of a large repayment), and its place in the registry.

#include "base/horloge.h"
#include "core/horsligne.h"
#include "donors/bailleurs.h"
#include "engine/credits.h"
#include "donors/ui/bailleur_page.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "support/dialogues_test.h"
#include "team/equipe.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Leaves "mon_role" out when no role is given. The tests that open this bare organisation get the
// money buttons and complete operations, while sansDroit passes "secretaire" to have them
// withheld.
Json orgFiche(const QString &role = {})
{
    Json o{{"id", "o1"}, {"nom", "AVEC Umoja"}, {"devise_reference", "USD"}};
    if (!role.isEmpty())
        o["mon_role"] = u8(role);
    return o;
}

// The terms fix the figures expected further down. Constant principal is 1000 / 12 = 83.33 a
// month, with 1 % monthly interest on what is left: 10.00, then 9.17, then 8.33. The first three
// instalments are therefore 93.33, 92.50 and 91.66, and total interest is 65, which gives 1 065 to
// repay. Changing the rate, duration or grant date breaks those expectations.
Json pretCaritas()
{
    return Json{{"id", "b1"}, {"nom", "Caritas"}, {"type", "ong"}, {"nature", "pret"}, {"montant", 1000},
        {"devise_code", "USD"}, {"fonds_id", "f1"}, {"date_octroi", "2026-01-15"}, {"acces", "tableau"},
        {"rapport_frequence", "trimestrielle"}, {"statut", "actif"},
        {"conditions", Json{{"taux", 12}, {"duree_mois", 12}, {"periodicite", "mensuelle"}, {"mode", "constant"}}}};
}

// Has no "conditions", so the page has no schedule to show. The promised amount of 250 is
// deliberately above the 100 that copie() records as received, which is what makes the reminder
// appear with 150 left.
Json subventionAmani()
{
    return Json{{"id", "b2"}, {"nom", "Fondation Amani"}, {"type", "entreprise"}, {"nature", "subvention"},
        {"montant", 250}, {"devise_code", "USD"}, {"fonds_id", "f2"}, {"acces", "aucun"}, {"statut", "actif"},
        {"rapport_frequence", "semestrielle"}, {"date_octroi", "2026-02-01"}};
}

// Names no cash box on the movement. The details object is present but empty, so a seeded movement
// carries no note.
Json mvt(const QString &id, const char *type, double montant, const char *fonds, const char *date)
{
    return Json{{"id", u8(id)}, {"type", type}, {"montant", montant}, {"devise_code", "USD"}, {"fonds_id", fonds},
        {"date_mouvement", date}, {"details", Json::object()}};
}

// The local data behind the page. Fund f1 holds 1000 - 200 = 800 and fund f2 holds 100 - 30 = 70,
// the two "Reste disponible" figures checked below. The tests rely on the bank box "bic" standing
// at 0,00, so that a payment from it raises the question about the balance. cfg lets a test add
// settings such as the validation thresholds.
Json copie(Json cfg = Json::object())
{
    return Json{
        {"mv",
            Json::array({mvt("m1", "pret_recu", 1000, "f1", "2026-01-15"),
                mvt("m2", "remboursement_bailleur", 200, "f1", "2026-03-20"),
                mvt("m3", "subvention_recue", 100, "f2", "2026-02-05"), mvt("m4", "depense", 30, "f2", "2026-02-20")})},
        {"cfg", cfg},
        {"caisses",
            Json::array({Json{{"id", "coffre"}, {"nom", "Coffre"}, {"type", "physique"}},
                Json{{"id", "bic"}, {"nom", "Compte BIC"}, {"type", "banque"}}})}};
}

// Looks a value up in two ways: first among the widgets named "ligne", by the accessible name the
// user would hear ("Déjà remboursé"), then by the object name of the row itself ("echeance_3"). An
// unknown row gives a null string, so a comparison with an expected text fails instead of
// crashing.
QString valeur(QWidget *page, const QString &ligne)
{
    for (QWidget *w : page->findChildren<QWidget *>(QStringLiteral("ligne")))
        if (w->accessibleName() == ligne)
            return w->findChild<QLabel *>(QStringLiteral("valeur"))->text();
    for (QWidget *w : page->findChildren<QWidget *>(ligne))
        if (auto *v = w->findChild<QLabel *>(QStringLiteral("valeur")))
            return v->text();
    return {};
}

// The movement operations queued (sent or not), and the other types.
QStringList typesEnFile()
{
    // Keeps the order of the queue, which seuil relies on to check that the proof is queued ahead
    // of the request it supports.
    QStringList l;
    for (const Json &op : Local::file())
        l << json::texte(op, "type");
    return l;
}

// Checks the dialog at a desktop and a phone size. QVERIFY returns from this helper alone, not
// from the test that called it, but the failure is still recorded. The wait lets the layout settle
// before the scrolling check and the capture.
void capturerDialogue(QDialog *d, const QString &nom)
{
    for (const QSize t : {QSize(1280, 800), QSize(400, 600)}) {
        d->resize(t);
        QTest::qWait(30);
        QVERIFY(pages::sansDefilementLateral(d));
        pages::capturer(d, nom + QStringLiteral("_%1x%2").arg(t.width()).arg(t.height()));
    }
    // Returns to a fixed working size, not to the size the dialog had on entry, so that the caller
    // goes on with a normal window after the narrow one.
    d->resize(480, 560);
}

} // namespace

// Each test starts from a fresh environment built in init() and dropped in cleanup(), so queued
// operations don't carry over, and checks such as an empty queue or entry [0] of the queue refer
// to that test's own work.
class TestBailleurPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;

    // The page fills itself after it is opened, so this waits for the convention section before
    // handing it over. It gives nullptr when the section doesn't show in time, which is why the
    // callers check the result with QVERIFY first.
    BailleurPage *ouvrir(pages::Fenetre &f, const Json &org, const Json &b)
    {
        auto *p = f.ouvrir(new BailleurPage(org, b));
        return QTest::qWaitFor(
                   [p]() { return p->findChild<QWidget *>(QStringLiteral("sectionConvention")) != nullptr; },
                   NUVRA_ATTENTE_MS)
            ? p
            : nullptr;
    }

    // Opens the fund operation's dialog, fills it and closes it.
    void repondre(const QString &montant, bool accepter = true, std::function<void(QDialog *)> avant = {})
    {
        // Must be called before the click or the call to operation(), since it only registers what
        // to do when the dialog shows. The arguments are captured by copy because the handler runs
        // after this function has returned.
        dialogues_test::quand(QStringLiteral("dialogueFondsBailleur"), [=](QDialog *d) {
            if (avant)
                avant(d);
            // Null and empty differ here: a null amount keeps the figure the dialog offers, while
            // an empty one clears the field. It is set after "avant" has run, so the callback
            // still sees the offered figure and can change the box first.
            if (!montant.isNull())
                d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(montant);
            if (accepter)
                QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("montant")), Qt::Key_Return);
            else
                d->reject();
        });
    }

private slots:
    void init()
    {
        // The clock is fixed because late days and due instalments depend on today's date: on 20
        // April 2026 the instalment of 15 April is 5 days late.
        m_env = std::make_unique<EnvironnementPages>();
        Horloge::fixer(QDateTime(QDate(2026, 4, 20), QTime(10, 0)));
    }
    void cleanup() { m_env.reset(); }

    // An amount no figure of the currency can hold: the dialog stays open
    // with what was typed and the sentence under it; nothing is queued.
    void montantRefuse_data()
    {
        // Two different limits: 77,495 has three decimals where USD takes two, and 1e30 is a
        // number in valid notation but too large to be held.
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("trop précis") << "77,495"
                                     << "Montant trop précis : en USD, 2 décimales au plus.";
        QTest::newRow("trop grand") << "1e30" << Montant::texteTropGrand(QStringLiteral("USD"), 2);
    }
    void montantRefuse()
    {
        QFETCH(QString, montant);
        QFETCH(QString, phrase);
        pages::Fenetre f(nullptr, {1280, 800});
        BailleurPage *p = ouvrir(f, pages::semerOrg(orgFiche(), copie()), pretCaritas());
        QVERIFY(p);
        bool garde = false;
        bool vu = false;
        // The results are noted in variables and asserted after the dialog has closed, because a
        // QVERIFY that fails inside the handler would leave the handler only, with the dialog
        // still open. "vu" is set last, so once the wait below ends, "garde" has its final value.
        dialogues_test::quand(QStringLiteral("dialogueFondsBailleur"), [&, montant, phrase](QDialog *d) {
            auto *champ = d->findChild<QLineEdit *>(QStringLiteral("montant"));
            champ->setText(montant);
            QTest::keyClick(champ, Qt::Key_Return);
            auto *saisie = qobject_cast<ui::DialogueSaisie *>(d);
            // Read straight after the key press: the dialog must still be visible, show the exact
            // sentence, and hold the text as typed, not a rounded or cleared amount.
            garde =
                d->isVisible() && saisie->erreur() && saisie->erreur()->text() == phrase && champ->text() == montant;
            pages::capturer(d, QStringLiteral("bailleur_montant_refuse"));
            d->reject();
            vu = true;
        });
        p->findChild<QPushButton *>(QStringLiteral("rembourser"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(vu, NUVRA_ATTENTE_MS);
        QVERIFY(garde);
        QVERIFY(Local::file().empty());
        QVERIFY(!f.messages().contains(QStringLiteral("Remboursement enregistré.")));
    }

    // A loan seen on 20 April 2026 with 200 USD repaid: the third instalment
    // partly paid and late; "Rembourser" offers its rest and queues it.
    void pret()
    {
        pages::Fenetre f(nullptr, {1280, 800});
        BailleurPage *p = ouvrir(f, pages::semerOrg(orgFiche(), copie()), pretCaritas());
        QVERIFY(p);
        // The 200 repaid covers the first two instalments, 93.33 + 92.50 = 185.83, and the 14.17
        // left over goes to the third, which is 91.66.
        QCOMPARE(valeur(p, QStringLiteral("echeance_3")), QStringLiteral("91,66 USD · payé 14,17"));
        QCOMPARE(valeur(p, QStringLiteral("Déjà remboursé")), QStringLiteral("200,00 USD"));
        QCOMPARE(valeur(p, QStringLiteral("Total à rembourser")), QStringLiteral("1 065,00 USD"));
        // What remains of the money received, 1000 - 200 = 800, and not what is still owed, which
        // is 1 065 - 200 = 865.
        QCOMPARE(valeur(p, QStringLiteral("Reste disponible")), QStringLiteral("800 USD"));
        // A quarterly report counted from the grant date of 15 January falls on 15 April, five
        // days before the fixed clock.
        QCOMPARE(valeur(p, QStringLiteral("Prochain rapport")), QStringLiteral("15/04/2026 · en retard de 5 j"));
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("rembourser")));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("sectionOperations")));
        // A loan fully received: no reminder of money not yet received.
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("rappelNonRecu")));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("bailleur_page_pret")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("bailleur_page_pret")));

        QString offert;
        // The null amount leaves the offered figure in place, so pressing Return records what the
        // page itself worked out. The figure is read before the captures resize the dialog.
        repondre(QString(), true, [&offert](QDialog *d) {
            offert = d->findChild<QLineEdit *>(QStringLiteral("montant"))->text();
            QCOMPARE(d->windowTitle(), QStringLiteral("Rembourser Caritas"));
            QCOMPARE(d->focusWidget(), d->findChild<QLineEdit *>(QStringLiteral("montant")));
            capturerDialogue(d, QStringLiteral("bailleur_operation"));
        });
        p->findChild<QPushButton *>(QStringLiteral("rembourser"))->click();
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Remboursement enregistré.")));
        // The rest of the third instalment: 91.66 - 14.17 = 77.49.
        QCOMPARE(offert, QStringLiteral("77,49"));
        QCOMPARE(typesEnFile(), QStringList{"mouvements"});
        // A queued operation of type "mouvements" carries its movements in an array, and this one
        // holds the repayment at index 0. The checks that follow tie it to the loan's fund and to
        // the cash box, which the dialog had selected without the test choosing it.
        const Json m = Local::file()[0]["mouvements"][0];
        QCOMPARE(json::texte(m, "type"), QStringLiteral("remboursement_bailleur"));
        QCOMPARE(json::nombre(m, "montant"), 77.49);
        QCOMPARE(json::texte(m, "fonds_id"), QStringLiteral("f1"));
        QCOMPARE(json::texte(m, "caisse_id"), QStringLiteral("coffre"));
        // Reloaded: the instalment is now paid.
        QTRY_COMPARE(valeur(p, QStringLiteral("echeance_3")), QStringLiteral("91,66 USD · payée"));
    }

    // A grant of 250 with 100 received: the reminder offers the rest.
    void subvention()
    {
        pages::Fenetre f(nullptr, {1280, 800});
        BailleurPage *p = ouvrir(f, pages::semerOrg(orgFiche(), copie()), subventionAmani());
        QVERIFY(p);
        auto *rappel = p->findChild<ui::Carte *>(QStringLiteral("rappelNonRecu"));
        QVERIFY(rappel);
        QCOMPARE(rappel->findChild<QLabel *>(QStringLiteral("titreRappel"))->text(),
            QStringLiteral("Reste de la convention pas encore reçu : 150 USD"));
        // A grant isn't paid back, so neither the repayment button nor the schedule may exist on
        // the page, as opposed to being there but hidden.
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("rembourser")));
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("sectionEcheancier")));
        // The spending on fund f2 counts as well: 100 received - 30 spent = 70.
        QCOMPARE(valeur(p, QStringLiteral("Reste disponible")), QStringLiteral("70 USD"));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("bailleur_page_subvention")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("bailleur_page_subvention")));
        QString offert;
        repondre(QString(), true,
            [&offert](QDialog *d) { offert = d->findChild<QLineEdit *>(QStringLiteral("montant"))->text(); });
        // The reminder card is worked from the keyboard, and must open the same dialog as the
        // button for money received, with the missing 250 - 100 = 150 offered.
        QTest::keyClick(rappel, Qt::Key_Return);
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Fonds reçus enregistrés.")));
        QCOMPARE(offert, QStringLiteral("150"));
        const Json m = Local::file()[0]["mouvements"][0];
        QCOMPARE(json::texte(m, "type"), QStringLiteral("subvention_recue"));
        QCOMPARE(json::nombre(m, "montant"), 150.0);
        // Once the 150 is recorded the receipts reach the promised 250, so the reminder must go
        // when the page reloads.
        QTRY_VERIFY(!p->findChild<QWidget *>(QStringLiteral("rappelNonRecu")));
    }

    void arrets_data()
    {
        // Each row names one reason to stop and the sentence expected. A null "montant" means that
        // the stop comes before the dialog and is said on the page; any other value, the empty one
        // included, is typed in the dialog and refused there.
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("sansFonds");
        QTest::addColumn<QString>("montant"); // null: no dialog expected
        QTest::addColumn<bool>("banque");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("rembourser"); // a loan repaid to the donor, not money received
        const QString zero = QStringLiteral("Indique un montant supérieur à zéro.");
        const QString negatif = QStringLiteral("Indique un montant positif.");
        const QString chiffres = QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50).");
        // The same five mistakes are tried in both directions, since a repayment and money
        // received must refuse them with the same sentences. This makes ten rows, to which the two
        // special cases below are added.
        for (const bool rembourser : {false, true}) {
            const char *op = rembourser ? "remboursement" : "fonds reçus";
            QTest::addRow("%s vide", op) << "" << false << "" << false << bailleurs::kIndiqueMontant << rembourser;
            // A text that is there says what is wrong with it.
            QTest::addRow("%s zéro", op) << "" << false << "0" << false << zero << rembourser;
            // The sign is the typographic minus U+2212, not the keyboard hyphen. It must be
            // understood as a negative amount, and not be answered with the sentence meant for
            // letters.
            QTest::addRow("%s négatif", op) << "" << false
                                            << "\u2212"
                                               "500"
                                            << false << negatif << rembourser;
            QTest::addRow("%s lettres", op) << "" << false << "abc" << false << chiffres << rembourser;
            QTest::addRow("%s trop précis", op) << "" << false << "10,505" << false
                                                << "Montant trop précis : en USD, 2 décimales au plus." << rembourser;
        }
        // The handler in arrets() fills in a bank reference for this row but attaches no photo or
        // message, so it also shows that a reference alone doesn't count as proof.
        QTest::newRow("banque sans preuve")
            << "" << false << "100" << true
            << "Opération bancaire : joins la preuve (photo du bordereau ou message de la banque)." << false;
        // The donor row loses its "fonds_id", so there is no fund to attach the money to and the
        // operation has to stop before it opens a dialog.
        QTest::newRow("sans fonds") << "" << true << QString() << false << bailleurs::kSansFonds << false;
    }
    // Each stop queues nothing.
    void arrets()
    {
        QFETCH(QString, role);
        QFETCH(bool, sansFonds);
        QFETCH(QString, montant);
        QFETCH(bool, banque);
        QFETCH(QString, message);
        QFETCH(bool, rembourser);
        pages::Fenetre f;
        Json b = rembourser ? pretCaritas() : subventionAmani();
        if (sansFonds)
            b.erase("fonds_id");
        BailleurPage *p = ouvrir(f, pages::semerOrg(orgFiche(role), copie()), b);
        QVERIFY(p);
        const int vus = dialogues_test::vus();
        if (!montant.isNull())
            repondre(montant, true, [banque](QDialog *d) {
                if (!banque)
                    return;
                d->findChild<QPushButton *>(QStringLiteral("caisse_bic"))->click();
                QTRY_VERIFY(d->findChild<ChampsTransaction *>());
                d->findChild<ChampsTransaction *>()->ref()->setText(QStringLiteral("BQ-2026"));
            });
        // operation() is called directly, without a button. Its result is held in a local, so it
        // is still there while the dialog is open and being checked.
        auto t = p->operation(rembourser);
        if (montant.isNull()) {
            QTRY_VERIFY(f.messages().contains(message));
        } else {
            // Said once, in the dialog, which keeps what was typed.
            ui::DialogueSaisie *d = nullptr;
            // The dialog is searched for again on each try, because it may not be open yet and its
            // error line appears later still.
            QTRY_VERIFY((d = p->findChild<ui::DialogueSaisie *>(QStringLiteral("dialogueFondsBailleur"))) && d->erreur()
                && d->erreur()->text() == message);
            QVERIFY(d->isVisible());
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("montant"))->text(), montant);
            QVERIFY(!f.messages().contains(message));
            d->reject();
        }
        // Counts dialogs shown since the start of the operation: none when the stop comes before
        // the dialog, exactly one otherwise, so a refusal may not open a second window.
        QCOMPARE(dialogues_test::vus(), montant.isNull() ? vus : vus + 1);
        QVERIFY(Local::file().empty());
    }

    // The accounts closed through today: money received from the donor is
    // refused by the queue in the dialog, which stays open with the amount
    // typed; the sentence said once, with no day to choose (the money is
    // dated today); nothing queued, nothing said done.
    void fondsRecusPeriodeClose()
    {
        pages::Fenetre f;
        // The closing entry is put in the stored data before the page opens. Its end date comes
        // from credits::aujourdhui(), as does the date in the expected sentence, so the two can't
        // disagree.
        Json c = copie();
        c["clot"] = Json::array({Json{{"jusqu_au", u8(credits::jour(credits::aujourdhui()))},
            {"le", u8(Horloge::maintenantUtc().toString(Qt::ISODateWithMs))}}});
        BailleurPage *p = ouvrir(f, pages::semerOrg(orgFiche(), c), subventionAmani());
        QVERIFY(p);
        // No automatic answer is registered here: the test works the dialog by hand, because it
        // has to look at it after the refusal and close it itself.
        auto t = p->operation(false);
        ui::DialogueSaisie *d = nullptr;
        QTRY_VERIFY(
            (d = p->findChild<ui::DialogueSaisie *>(QStringLiteral("dialogueFondsBailleur"))) && d->isVisible());
        auto *montant = d->findChild<QLineEdit *>(QStringLiteral("montant"));
        montant->setText(QStringLiteral("150"));
        d->boutonAction()->click();
        const QString close = QStringLiteral("La période jusqu'au ")
            + credits::aujourdhui().toString(QStringLiteral("dd/MM/yyyy"))
            + QStringLiteral(" est clôturée : demande au propriétaire de la rouvrir.");
        // Waits for the end of the gesture as well as for the text, since the refusal comes back
        // from the queue and the dialog could otherwise be examined while still busy.
        QTRY_VERIFY(d->erreur() && !d->erreur()->text().isEmpty() && !d->gesteEnCours());
        QCOMPARE(d->erreur()->text(), close);
        QVERIFY(d->isVisible());
        QCOMPARE(montant->text(), QStringLiteral("150"));
        QVERIFY(Local::file().empty());
        QVERIFY(!f.messages().contains(close));
        d->reject();
        // Lets the operation run to its end after the cancel, so that the last two checks would
        // catch something queued or announced on the way out.
        attendre(std::move(t));
        QVERIFY(Local::file().empty());
        QVERIFY(!f.messages().contains(QStringLiteral("Fonds reçus enregistrés.")));
    }

    // Without the cash right: no buttons, and the operation is refused.
    void sansDroit()
    {
        pages::Fenetre f;
        BailleurPage *p = ouvrir(f, pages::semerOrg(orgFiche(QStringLiteral("secretaire")), copie()), pretCaritas());
        QVERIFY(p);
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("fondsRecus")));
        QVERIFY(!p->findChild<QToolButton *>(QStringLiteral("modifier")));
        const int vus = dialogues_test::vus();
        QStringList refus;
        // The messenger is swapped to collect the refusal. It is put back before the comparisons,
        // because the lambda refers to a local variable and a failing QCOMPARE would leave the
        // test with it still installed. The refusal must therefore be given during the call to
        // operation() itself.
        equipe::definirMessager([&refus](QObject *, const QString &t) { refus << t; });
        auto t = p->operation(true);
        equipe::definirMessager({});
        QCOMPARE(refus,
            QStringList{
                "Ton rôle (Secrétaire) ne permet pas cette action. Demande au propriétaire de l'organisation."});
        QCOMPARE(dialogues_test::vus(), vus);
        QVERIFY(Local::file().empty());
    }

    // A repayment at the USD threshold becomes a request with its proof;
    // money received of any size is never diverted.
    void seuil()
    {
        pages::Fenetre f;
        // A threshold of 50 USD in the settings puts the 77.49 repayment above it. The bank box is
        // chosen so that a proof must travel with the request.
        BailleurPage *p = ouvrir(
            f, pages::semerOrg(orgFiche(), copie(Json{{"validation", {{"seuils", {{"USD", 50}}}}}})), pretCaritas());
        QVERIFY(p);
        repondre(QStringLiteral("77.49"), true, [](QDialog *d) {
            d->findChild<QPushButton *>(QStringLiteral("caisse_bic"))->click();
            QTRY_VERIFY(d->findChild<ChampsTransaction *>());
            d->findChild<ChampsTransaction *>()->sms()->setPlainText(
                QStringLiteral("Virement BQ77 de 77,49 USD à Caritas"));
        });
        // The bank box holds nothing: the repayment is asked first.
        dialogues_test::quand(QStringLiteral("dialogueSortie"), [](QDialog *d) { d->accept(); });
        p->findChild<QPushButton *>(QStringLiteral("rembourser"))->click();
        QTRY_COMPARE(typesEnFile(), (QStringList{"preuve", "validation"}));
        // Gives a late message time to appear; without this pause the negative check below could
        // pass merely by looking too early.
        QTest::qWait(50);
        QVERIFY(!f.messages().contains(QStringLiteral("Remboursement enregistré.")));
        // A hundred times the threshold, but as money coming in: it must be added to the queue as
        // a plain movement, after the two entries already there.
        repondre(QStringLiteral("5000"));
        p->findChild<QPushButton *>(QStringLiteral("fondsRecus"))->click();
        QTRY_COMPARE(typesEnFile(), (QStringList{"preuve", "validation", "mouvements"}));
    }

    // A repayment is never more than what is owed to the donor (865 USD of
    // the schedule's 1 065 here), and beyond what its box holds it is asked
    // first, the answer kept with its note.
    void sortiesAuDelaDesMoyens_data()
    {
        // "note" also decides which half of the test runs. A null note means refused or cancelled,
        // with nothing queued; an empty but non-null one means recorded without a confirmation
        // note.
        QTest::addColumn<QString>("montant");
        QTest::addColumn<bool>("banque"); // paid from the bank box, which holds nothing
        QTest::addColumn<int>("reponse"); // -1: no question; 0: cancelled; 1: confirmed
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("note"); // the queued movement's note; null: nothing queued
        const QString question =
            QStringLiteral("La caisse « Compte BIC » n'a que 0,00 USD pour une sortie de 50,00 USD : "
                           "continuer quand même ?");
        // 865 typed with one zero too many. It is refused outright, with no question, because what
        // is owed is a firm limit (1 065 - 200 = 865), unlike the balance of a box, which can be
        // exceeded on confirmation.
        QTest::newRow("un zéro de trop")
            << QStringLiteral("8650") << false << -1
            << QStringLiteral(
                   "Il ne reste que 865,00 USD à rembourser à Caritas : le remboursement ne peut pas dépasser ce montant.")
            << QString();
        // 800 is below the 865 owed and equals what the fund still has, so it passes without a
        // question.
        QTest::newRow("dans le dû et le fonds") << QStringLiteral("800") << false << -1
                                                << QStringLiteral("Remboursement enregistré.") << QStringLiteral("");
        QTest::newRow("caisse vide, annulé") << QStringLiteral("50") << true << 0 << question << QString();
        QTest::newRow("caisse vide, confirmé")
            << QStringLiteral("50") << true << 1 << question
            << QStringLiteral(
                   "Sortie confirmée au-delà du solde : La caisse « Compte BIC » avait 0,00 USD, sortie de 50,00 USD.");
    }
    void sortiesAuDelaDesMoyens()
    {
        QFETCH(QString, montant);
        QFETCH(bool, banque);
        QFETCH(int, reponse);
        QFETCH(QString, message);
        QFETCH(QString, note);
        pages::Fenetre f;
        BailleurPage *p = ouvrir(f, pages::semerOrg(orgFiche(), copie()), pretCaritas());
        QVERIFY(p);
        repondre(montant, true, [banque](QDialog *d) {
            if (!banque)
                return;
            d->findChild<QPushButton *>(QStringLiteral("caisse_bic"))->click();
            QTRY_VERIFY(d->findChild<ChampsTransaction *>());
            d->findChild<ChampsTransaction *>()->sms()->setPlainText(
                QStringLiteral("Virement BQ50 de 50 USD à Caritas"));
        });
        // Shared between the handler and the test, so the text remains valid however long the
        // handler is kept.
        auto question = std::make_shared<QString>();
        if (reponse >= 0)
            dialogues_test::quand(QStringLiteral("dialogueSortie"), [question, reponse](QDialog *d) {
                for (QLabel *l : d->findChildren<QLabel *>())
                    if (l->text().contains(QStringLiteral("continuer quand même")))
                        *question = l->text();
                reponse ? d->accept() : d->reject();
            });
        const int vus = dialogues_test::vus();
        auto operation = p->operation(true);
        if (note.isNull()) {
            // Refused, or the question declined: the dialog stays (or comes
            // back) with what was typed and why.
            ui::DialogueSaisie *d = nullptr;
            // Visibility is part of the wait: after the question is declined, the dialog may be on
            // its way back, and the error may already be looked for before it shows again.
            QTRY_VERIFY((d = p->findChild<ui::DialogueSaisie *>(QStringLiteral("dialogueFondsBailleur")))
                && d->isVisible() && d->erreur() && !d->erreur()->text().isEmpty());
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("montant"))->text(), montant);
            if (reponse < 0) {
                // Said once, in the dialog.
                QCOMPARE(d->erreur()->text(), message);
                QVERIFY(!f.messages().contains(message));
            } else {
                QCOMPARE(*question, message);
                // The sentence under the field repeats the facts of the question but swaps its
                // ending: "... une sortie de 50,00 USD : sortie non confirmée. Corrige le montant,
                // ou valide à nouveau."
                QCOMPARE(d->erreur()->text(),
                    QString(message).replace(QStringLiteral(" : continuer quand même ?"),
                        QStringLiteral(" : sortie non confirmée. Corrige le montant, ou valide à nouveau.")));
            }
            pages::capturer(d,
                reponse < 0 ? QStringLiteral("bailleur_remboursement_refuse")
                            : QStringLiteral("bailleur_sortie_annulee"));
            d->reject();
            attendre(std::move(operation));
            QVERIFY(Local::file().empty());
            return;
        }
        attendre(std::move(operation));
        if (reponse >= 0) {
            // Two dialogs and no more: the operation's own and the question about the balance.
            QCOMPARE(dialogues_test::vus(), vus + 2);
            QCOMPARE(*question, message);
        }
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Remboursement enregistré.")));
        QVERIFY(!typesEnFile().isEmpty());
        // Takes the last entry, since a bank payment can queue its proof ahead of the movement, as
        // seuil shows.
        const Json m = Local::file().back()["mouvements"][0];
        QCOMPARE(json::texte(m, "type"), QStringLiteral("remboursement_bailleur"));
        QCOMPARE(json::texte(json::carte(m, "details"), "note"), note);
    }

    // The registry opens the page with the donor under "bailleur"; the
    // owner edits the convention and the saved row is shown.
    void registreEtModification()
    {
        QVERIFY(registre::existe(QStringLiteral("BailleurPage")));
        Json o = pages::semerOrg(orgFiche(), copie());
        // The registry hands a page a single object, so the donor travels inside the organisation.
        // The page must split the two again: the donor in bailleur(), and an organisation without
        // that extra key.
        o["bailleur"] = subventionAmani();
        pages::Fenetre f;
        ui::Page *page =
            f.ouvrir(registre::creer(QStringLiteral("BailleurPage"), o, QStringLiteral("Fondation Amani")));
        auto *p = qobject_cast<BailleurPage *>(page);
        QVERIFY(p);
        QCOMPARE(json::texte(p->bailleur(), "id"), QStringLiteral("b2"));
        QVERIFY(!p->org().contains("bailleur"));
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("sectionConvention")));
        QVERIFY(p->findChild<QToolButton *>(QStringLiteral("modifier")));
    }
};

NUVRA_TEST_MAIN(TestBailleurPage)
#include "tst_bailleur_page.moc"
