// The loan grant page driven offscreen against the local test server: a
// single-due-date loan with its interest at the grant, a private creditor's
// schedule loan with a withheld fee sent by a sync run, a refused queue write
// that leaves nothing and is retried whole without a second loan, and a
// receipt that fails after recording.
#include "base/montant.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "credits/ui/editeur_echeancier.h"
#include "credits/ui/nouveau_credit_page.h"
#include "pages/registre.h"
#include "platform/db.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/attente.h"
#include "support/dialogues_test.h"
#include "support/json_test.h"
#include "support/pages.h"
#include "support/piege_ecriture.h"
#include "support/principal.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QButtonGroup>
#include <QRadioButton>

namespace {

// Id shared by the device's copy, the server's rows and the look-up of queued operations in
// enFile().
const QString kOrgNc = QStringLiteral("o-nc");

// The type changes what the page shows: with "microfinance" the member's savings line is visible,
// with "credit_prive" it is hidden and the button reads "Accorder le prêt".
Json orgNc(const char *type)
{
    return Json{{"id", u8(kOrgNc)}, {"nom", "Groupe Espoir"}, {"devise_reference", "XAF"},
        {"types_organisation", {{"code", type}}}};
}

Json snapshotNc(Json cfg)
{
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Awa Diop"}},
        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Binta Sow"}}});
    s["cfg"] = std::move(cfg);
    s["equipe"] = Json::array();
    // The 500 000 brought in on 2 January 2025 exceeds the largest loan granted in these tests,
    // 100 000.
    s["mv"] = Json::array({Json{{"id", "a1"}, {"type", "apport_creancier"}, {"devise_code", "XAF"}, {"montant", 500000},
        {"date_mouvement", "2025-01-02"}}});
    return s;
}

// What ouvrir() gives back. The page pointer is good while the page is open; once resultat holds a
// value the page has closed, and the tests stop using the pointer.
struct Ouverte
{
    NouveauCredit *page = nullptr;
    // Empty as long as the page is open, then the value it closed with. Shared with the waiting
    // coroutine, so a test that fails early does not leave it writing to a dead variable.
    std::shared_ptr<std::optional<QVariant>> resultat;
};

// 5 000 at 0 %, no penalty: a loan the page grants as it stands.
void remplirSansInteret(NouveauCredit *page)
{
    // The tests wait for page->bouton() before calling this, as the fields must have been built.
    page->champMontant()->setText(QStringLiteral("5000"));
    page->champTaux()->setText(QStringLiteral("0"));
    page->findChild<QAbstractButton *>(QStringLiteral("puce_aucune"))->click();
}

// Opens the grant page on the navigator. The organisation is taken by value because the member's
// id is added to it; the caller's object stays as it was. With a null member no one is preselected
// and the test has to choose.
Ouverte ouvrir(ui::Navigateur &nav, Json org, const char *membre)
{
    if (membre)
        org["membre_id"] = membre;
    // The page comes from the registry, as it does when opened by name. The static cast relies on
    // that name producing a NouveauCredit.
    auto *p = static_cast<NouveauCredit *>(registre::creer(QStringLiteral("NouveauCredit"), org, QStringLiteral("x")));
    auto r = std::make_shared<std::optional<QVariant>>();
    // Parameters instead of captures: the lambda object is gone after this statement, while the
    // coroutine waits in its frame until the page closes.
    [](ui::Navigateur &n, ui::Page *page, std::shared_ptr<std::optional<QVariant>> res) -> QCoro::Task<> {
        auto attente = n.pousser(page);
        *res = co_await std::move(attente);
    }(nav, p, r);
    return {p, r};
}

} // namespace

// Each test seeds the device's copy and the server with the same settings, opens the page through
// ouvrir(), fills it and grants with valider(), the button or Ctrl+Enter. The outcome is read in
// three places: the operations queued on the device (enFile), the value the page closes with
// (Ouverte::resultat) and, after a sync run, the server's tables. Receipts and contracts do not
// leave the process: init() replaces the page's sharing function with one that notes the titles in
// m_docs.
class TestNouveauCreditPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        // A new list for each test, so that titles noted by one are not counted in the next.
        m_docs = std::make_shared<QStringList>();
        // The sharing function is static and outlives the page, so it is set here and cleared in
        // cleanup(). It holds its own reference to the list and finishes without suspending.
        NouveauCredit::definirPartage([docs = m_docs](QWidget *, DocNuvra d, std::optional<QString>) -> QCoro::Task<> {
            docs->append(d.titre);
            co_return;
        });
    }
    void cleanup()
    {
        // Cleared first, which also removes the throwing function set by
        // recuEnEchecApresEnregistrement().
        NouveauCredit::definirPartage({});
        m_serveur.reset();
        m_env.reset();
    }

    void echeanceUniqueAvecInteretALOctroi()
    {
        // Interest taken at the grant and no schedules: the page must then show no schedule
        // editor, which is checked below.
        const Json cfg = {{"regles_groupe", {{"interet_mode", "octroi"}}}, {"echeanciers", false}};
        const Json org = pages::semerOrg(orgNc("microfinance"), snapshotNc(cfg));
        connecter(cfg);
        pages::Fenetre fenetre(nullptr, {1280, 800});
        ui::Navigateur &nav = fenetre.nav;
        const Ouverte o = ouvrir(nav, org, "m1");
        QTRY_VERIFY(o.page->bouton());
        QCOMPARE(o.page->choixMembre()->currentData().toString(), QStringLiteral("m1"));
        QVERIFY(o.page->ligneEpargne()->isVisible());
        QVERIFY(!o.page->editeur());
        // An amount finer than the currency's unit is said under the field
        // as typed, kept, and never granted rounded.
        auto *erreur = o.page->findChild<QLabel *>(QStringLiteral("erreurMontant"));
        // The label exists from the start and is merely hidden, so the same pointer can be used
        // through the edits that follow.
        QVERIFY(erreur && !erreur->isVisible());
        o.page->champTaux()->setText(QStringLiteral("10"));
        o.page->findChild<QAbstractButton *>(QStringLiteral("puce_aucune"))->click();
        // Three decimals, one more than the two XAF amounts are written with here, as in "90
        // 000,00 XAF".
        o.page->champMontant()->setText(QStringLiteral("100000,005"));
        QVERIFY(erreur->isVisible());
        QVERIFY2(
            erreur->text().startsWith(QStringLiteral("Montant trop précis : en XAF, ")), qPrintable(erreur->text()));
        // Ctrl+Enter is the shortcut that grants the loan further down; with the refused amount it
        // must queue nothing and leave the text alone.
        QTest::keyClick(o.page->champTaux(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(enFile(QStringLiteral("credit")).empty());
        QCOMPARE(o.page->champMontant()->text(), QStringLiteral("100000,005"));
        QVERIFY(pages::capturer(&nav, QStringLiteral("nouveau_credit_montant_refuse")));
        o.page->champMontant()->setText(QStringLiteral("100000"));
        QVERIFY(!erreur->isVisible());
        // 10 % of 100 000 is 10 000, taken at the grant, which leaves the 90 000,00 the card must
        // announce.
        o.page->champTaux()->setText(QStringLiteral("10"));
        o.page->findChild<QAbstractButton *>(QStringLiteral("puce_aucune"))->click();
        // Its amounts never break across lines.
        QVERIFY(o.page->findChild<QLabel *>(QStringLiteral("carteInteret"))
                    ->text()
                    .contains(Montant::insecable(QStringLiteral("Montant net remis : 90 000,00 XAF"))));
        // Looks for the non-breaking space itself, as the check above would also pass if
        // Montant::insecable returned its text unchanged.
        QVERIFY(o.page->findChild<QLabel *>(QStringLiteral("carteInteret"))->text().contains(QChar(0x00A0)));
        QVERIFY(pages::capturer(&nav, QStringLiteral("nouveau_credit_unique")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("nouveau_credit_unique")));

        // Enter in a field never grants.
        QTest::keyClick(o.page->champTaux(), Qt::Key_Return);
        QVERIFY(enFile(QStringLiteral("credit")).empty());
        QTest::keyClick(o.page->champTaux(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(*o.resultat);
        QCOMPARE((*o.resultat)->toBool(), true);
        const Json credits = enFile(QStringLiteral("credit"));
        QCOMPARE(credits.size(), size_t(1));
        // The disbursement is recorded for the full 100 000, not the net 90 000; the interest kept
        // back is a movement of its own, queued separately and checked next.
        QCOMPARE(json::nombre(credits[0]["mouvement"], "montant"), 100000.0);
        const Json mv = enFile(QStringLiteral("mouvements"));
        QCOMPARE(mv.size(), size_t(1));
        QCOMPARE(json::texte(mv[0]["mouvements"][0], "type"), QStringLiteral("remboursement_interet"));
        // One document for this loan, the receipt; the private creditor's loan below also gets a
        // contract.
        QCOMPARE(*m_docs, QStringList{"Reçu de crédit accordé"});

        // Sent once by a sync run.
        QTRY_VERIFY_WITH_TIMEOUT(pages::synchroniserTout(), NUVRA_ATTENTE_MS);
        QCOMPARE(m_serveur->lignes("credits").size(), size_t(1));
        // Two movements tied to the loan's id: the disbursement and the interest. One loan and two
        // movements show that the sync sent nothing twice.
        QCOMPARE(m_serveur->lignesOu("mouvements", "credit_id", credits[0]["credit"]["id"]).size(), size_t(2));
    }

    void echeancierDuCreancierAvecFraisEtReprise()
    {
        // A product with a 2 % fee and six constant lines; choosing it must fill the fee and the
        // schedule without further typing.
        const Json cfg = {{"produits_credit",
            Json::array({Json{{"id", "p1"}, {"nom", "Six mois"}, {"frais_pct", 2}, {"mode", "constant"}, {"n", 6},
                {"unite", "duree"}}})}};
        const Json org = pages::semerOrg(orgNc("credit_prive"), snapshotNc(cfg));
        connecter(cfg);
        pages::Fenetre fenetre(nullptr, {1280, 800});
        ui::Navigateur &nav = fenetre.nav;
        const Ouverte o = ouvrir(nav, org, nullptr);
        QTRY_VERIFY(o.page->bouton());
        QCOMPARE(o.page->bouton()->text(), QStringLiteral("Accorder le prêt"));
        QVERIFY(o.page->editeur());
        QVERIFY(!o.page->ligneEpargne()->isVisible());
        o.page->choisirMembre(QStringLiteral("m2"));
        o.page->findChild<QAbstractButton *>(QStringLiteral("puce_p1"))->click();
        // Choosing a product may redraw the page, so the button is awaited again before the fields
        // are looked up.
        QTRY_VERIFY(o.page->bouton() && o.page->etat().produitChoisi);
        o.page->champMontant()->setText(QStringLiteral("60000"));
        o.page->champTaux()->setText(QStringLiteral("12"));
        o.page->findChild<QAbstractButton *>(QStringLiteral("puce_aucune"))->click();
        // 2 % of 60 000 is 1 200,00, held here in hundredths: 120 000. The queued movement further
        // down carries the same fee as 1200.0.
        QCOMPARE(o.page->etat().ech.frais, qint64(120000));
        QVERIFY(pages::capturer(&nav, QStringLiteral("nouveau_credit_prive")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("nouveau_credit_prive")));

        // A percentage penalty's base is one choice of two: radio buttons.
        o.page->findChild<QAbstractButton *>(QStringLiteral("puce_pourcentage"))->click();
        auto *reste = o.page->findChild<QRadioButton *>(QStringLiteral("base_reste_echeance"));
        auto *initial = o.page->findChild<QRadioButton *>(QStringLiteral("base_initial"));
        QVERIFY(reste && initial);
        QTRY_VERIFY(initial->isVisible());
        // Sharing one exclusive group is what makes a click on one button clear the other.
        QVERIFY(reste->group() && reste->group() == initial->group() && reste->group()->exclusive());
        initial->click();
        QVERIFY(initial->isChecked() && !reste->isChecked());
        QCOMPARE(o.page->etat().basePenalite, QStringLiteral("initial"));
        // Beside the schedule editor, the late-payment fields sit under the
        // dates in the left column.
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            nav.resize(taille);
            // The page follows the navigator's new size a little later; positions read before that
            // would belong to the former layout.
            QTRY_COMPARE(o.page->width(), taille.width());
            // Both positions are put in the page's coordinates: the right edge of the late-rate
            // field must not pass the left edge of the editor.
            auto *retard = o.page->findChild<QLineEdit *>(QStringLiteral("tauxRetard"));
            QTRY_VERIFY(retard->mapTo(o.page, QPoint()).x() + retard->width()
                <= o.page->editeur()->mapTo(o.page, QPoint()).x());
            // The schedule's headings are whole ("Capital restant" over two lines).
            QTRY_VERIFY(
                pages::entetesEntieres(o.page->findChild<QTableView *>(QStringLiteral("tableauAmortissement"))));
            QVERIFY(pages::capturer(&nav, QStringLiteral("nouveau_credit_prive") + suffixe));
        });
        // The size and the penalty are put back so that the grant below runs with no penalty, as
        // before the detour.
        nav.resize(1280, 800);
        o.page->findChild<QAbstractButton *>(QStringLiteral("puce_aucune"))->click();

        // First try with the contract box unticked: refused with the message below, and the box is
        // ticked before the next try.
        attendre(o.page->valider());
        QVERIFY(pages::messages(&nav).contains(QStringLiteral(
            "Coche « Le débiteur a lu et accepté le contrat » (contrat signé sur papier ou accepté par message).")));
        o.page->findChild<QCheckBox *>(QStringLiteral("contrat"))->setChecked(true);
        {
            // The store refuses the write: nothing of the loan is queued.
            PiegeEcriture piege(m_env->cheminPreferences(), QStringLiteral("file"), true);
            // The trap lives for this block alone, so the retry after it writes normally. The wait
            // makes sure the page has stopped recording before the trap is lifted.
            attendre(o.page->valider());
            QTRY_VERIFY(!o.page->enregistrement());
        }
        QVERIFY(enFile(QStringLiteral("credit")).empty());
        QVERIFY(enFile(QStringLiteral("mouvements")).empty());
        // No result means the page is still open after the refused write, with its entries ready
        // for the retry.
        QVERIFY(!*o.resultat);
        // The retry queues the loan and its fee together, once; the
        // contract is offered next.
        dialogues_test::quand(QStringLiteral("dialogueContrat"), [](QDialog *d) { d->accept(); });
        attendre(o.page->valider());
        QTRY_VERIFY(*o.resultat);
        const Json credits = enFile(QStringLiteral("credit"));
        QCOMPARE(credits.size(), size_t(1));
        const Json frais = enFile(QStringLiteral("mouvements"));
        QCOMPARE(frais.size(), size_t(1));
        // The fee names the loan's own id, so the two queued operations belong to the same loan.
        QCOMPARE(frais[0]["mouvements"][0]["credit_id"], credits[0]["credit"]["id"]);
        QCOMPARE(json::nombre(frais[0]["mouvements"][0], "montant"), 1200.0);
        QCOMPARE(credits[0]["credit"]["echeancier"]["lignes"].size(), size_t(6));
        // In this order: the receipt first, then the contract once its dialog has been accepted.
        QCOMPARE(*m_docs, QStringList({"Reçu de crédit accordé", "Contrat de prêt"}));

        QTRY_VERIFY_WITH_TIMEOUT(pages::synchroniserTout(), NUVRA_ATTENTE_MS);
        const Json surServeur = m_serveur->lignes("credits");
        // valider() ran three times, for the missing contract, the refused write and the success,
        // yet the server holds a single loan, with its disbursement and its fee as two movements.
        QCOMPARE(surServeur.size(), size_t(1));
        QCOMPARE(surServeur[0]["echeancier"]["lignes"].size(), size_t(6));
        QCOMPARE(m_serveur->lignesOu("mouvements", "credit_id", surServeur[0]["id"]).size(), size_t(2));
    }

    // With a single due date chosen in the schedule editor, the editor is
    // short: the late-payment fields go under it, and neither column ends
    // far above the other, wide or not.
    void colonnesEquilibrees()
    {
        pages::Fenetre fenetre(nullptr, {1280, 800});
        ui::Navigateur &nav = fenetre.nav;
        const Ouverte o = ouvrirAvec({{"echeanciers", true}}, fenetre);
        QTRY_VERIFY(o.page->bouton() && o.page->editeur());
        // The classic mode stands for the single due date; its button is looked up inside the
        // editor.
        auto *classique = o.page->editeur()->findChild<QAbstractButton *>(QStringLiteral("mode_classique"));
        QVERIFY(classique);
        classique->click();
        // The bottom of a column's last shown part.
        const auto bas = [&o](const char *nom) {
            // The visible direct children are measured rather than the column, whose own height
            // may include empty space below them. Each bottom is taken in the page's coordinates
            // so that the two columns compare; a column with nothing shown gives 0.
            int b = 0;
            for (const QWidget *w : o.page->findChild<QWidget *>(QString::fromLatin1(nom))
                                        ->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (w->isVisible())
                    b = std::max(b, w->mapTo(o.page, QPoint(0, w->height())).y());
            return b;
        };
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            nav.resize(taille);
            QTRY_COMPARE(o.page->width(), taille.width());
            // The height of the late-payment block is the tolerance: the columns may end apart by
            // no more than that one part. The block is looked up again at each size in case the
            // page was redrawn.
            const QWidget *bloc = o.page->findChild<QWidget *>(QStringLiteral("blocRetard"));
            QTRY_VERIFY2(std::abs(bas("colonneGauche") - bas("colonneDroite")) <= bloc->height(),
                qPrintable(QStringLiteral("%1 / %2").arg(bas("colonneGauche")).arg(bas("colonneDroite"))));
            QVERIFY(pages::capturer(&nav, QStringLiteral("nouveau_credit_colonnes") + suffixe));
        });
    }

    // A day that does not exist, typed into either date of the grant and
    // left by Tab, a click elsewhere or Enter: it stays as typed, marked,
    // with why under it; the grant, from its button, is refused with that
    // sentence and queues nothing; typed again as a day and granted from the
    // keyboard without leaving the field, the loan is recorded on that day.
    void dateImpossible_data()
    {
        // Two dates by three ways of leaving the field make six runs, named like "octroi, tab".
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("sortie");
        for (const char *champ : {"octroi", "echeance"})
            for (const char *sortie : {"tab", "clic", "entree"})
                QTest::addRow("%s, %s", champ, sortie) << champ << sortie;
    }
    void dateImpossible()
    {
        QFETCH(QString, champ);
        QFETCH(QString, sortie);
        pages::Fenetre fenetre(nullptr, {1280, 800});
        ui::Navigateur &nav = fenetre.nav;
        const Ouverte o = ouvrirAvec({{"echeanciers", false}}, fenetre);
        QTRY_VERIFY(o.page->bouton());
        remplirSansInteret(o.page);
        // Picks the field under test, and at the end the key of the queued loan in which the day
        // is looked for.
        const bool octroi = champ == u"octroi";
        // Looked for again each time: a redrawn page builds its fields anew.
        const auto date = [&o, octroi]() { return octroi ? o.page->champOctroi() : o.page->champEcheance(); };
        const auto texte = [&date]() { return date()->findChild<QLineEdit *>()->text(); };
        // The reason's label is found beside the date, under the same parent, because each date of
        // the page has one of its own with the same name.
        const auto ligne = [&date]() {
            return date()->parentWidget()->findChild<QLabel *>(QStringLiteral("raisonDate"));
        };
        QVERIFY(ligne() && !ligne()->isVisible());
        // A widget has the keyboard focus, in the sense of hasFocus(), when its window is active;
        // the waits on the focus below depend on this.
        fenetre.nav.activateWindow();
        ui::ChampDate *d = date();
        d->setFocus();
        QTRY_VERIFY(d->hasFocus());
        QTest::keyClicks(d, QStringLiteral("31/02/2026"));
        if (sortie == u"tab")
            QTest::keyClick(d, Qt::Key_Tab);
        else if (sortie == u"clic")
            QTest::mouseClick(o.page->champMontant(), Qt::LeftButton);
        else
            QTest::keyClick(d, Qt::Key_Return);
        // Enter is not expected to move the focus away, so the wait applies to Tab and to the
        // click alone.
        if (sortie != u"entree")
            QTRY_VERIFY(!d->hasFocus());
        // 2026 is not a leap year, so February ends on the 28th; the sentence does not depend on
        // the day the test runs.
        const QString pourquoi = QStringLiteral("Le 31/02/2026 n'existe pas : février 2026 n'a que 28 jours.");
        // The state of a refused date, checked after leaving the field, after each resize and
        // after the refused grant. The field is looked up through date() each time, not through a
        // kept pointer.
        const auto refusee = [&]() {
            QCOMPARE(texte(), QStringLiteral("31/02/2026"));
            QVERIFY(ligne()->isVisible());
            QCOMPARE(ligne()->text(), pourquoi);
            QVERIFY(date()->property("erreur").toBool());
        };
        refusee();
        // The captures are taken in one of the six runs, as the marked field looks alike in the
        // others.
        if (octroi && sortie == u"tab")
            pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
                nav.resize(taille);
                QTRY_COMPARE(o.page->width(), taille.width());
                QVERIFY(pages::capturer(&nav, QStringLiteral("nouveau_credit_date_refusee") + suffixe));
                refusee();
            });
        o.page->bouton()->click();
        QTRY_VERIFY(pages::messages(&nav).contains(pourquoi));
        QVERIFY(!o.page->enregistrement());
        QVERIFY(enFile(QStringLiteral("credit")).empty());
        QVERIFY(!*o.resultat);
        refusee();

        // Days counted from today, so the test does not age: three days ago for the grant,
        // forty-five days ahead for the due date. Either one keeps the grant before the due date.
        const QDate jour = octroi ? credits::aujourdhui().addDays(-3) : credits::aujourdhui().addDays(45);
        // The refused grant may have redrawn the page, so the earlier pointer is not reused.
        d = date();
        d->setFocus();
        QTRY_VERIFY(d->hasFocus());
        QTest::keyClicks(d, jour.toString(QStringLiteral("dd/MM/yyyy")));
        // Sent while the focus is still in the date: the grant has to take the text just typed
        // without waiting for the field to be left.
        QTest::keyClick(d, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(*o.resultat);
        const Json credits = enFile(QStringLiteral("credit"));
        QCOMPARE(credits.size(), size_t(1));
        QCOMPARE(json::texte(credits[0]["credit"], octroi ? "date_octroi" : "echeance"), jour.toString(Qt::ISODate));
    }

    void recuEnEchecApresEnregistrement()
    {
        // Replaces the noting function set by init(). The co_return after the throw cannot be
        // reached, but it is what makes the lambda a coroutine: the exception is then kept in the
        // task and raised where the page awaits it, as a real sharing failure would be, instead of
        // at the call.
        NouveauCredit::definirPartage([](QWidget *, DocNuvra, std::optional<QString>) -> QCoro::Task<> {
            throw std::runtime_error("imprimante");
            co_return;
        });
        pages::Fenetre fenetre(nullptr, {1280, 800});
        const Ouverte o = ouvrirAvec({{"echeanciers", false}}, fenetre);
        QTRY_VERIFY(o.page->bouton());
        remplirSansInteret(o.page);
        attendre(o.page->valider());
        // The loan is already recorded when the receipt fails, so the page still closes with true,
        // and the loan is queued once. Reporting a failure here would invite a second grant.
        QTRY_VERIFY(*o.resultat);
        QCOMPARE((*o.resultat)->toBool(), true);
        QCOMPARE(enFile(QStringLiteral("credit")).size(), size_t(1));
        // The fallback of -1 tells a rate stored as 0 from a rate left out.
        QCOMPARE(json::nombre(enFile(QStringLiteral("credit"))[0]["credit"], "taux", -1), 0.0);
    }

    // "Payé par" shows from the start the box the money leaves from: the
    // main box, typed as the organisation's creation wrote it; the
    // disbursement queued carries that box.
    void payeParLaCaissePrincipale()
    {
        const Json cfg = {{"echeanciers", false}};
        Json copie = snapshotNc(cfg);
        // Two boxes in the same currency, so the currency alone cannot decide which one is
        // preselected.
        copie["caisses"] =
            Json::array({Json{{"id", "cp"}, {"nom", "Caisse principale"}, {"type", "especes"}, {"devise_code", "XAF"}},
                Json{{"id", "mp"}, {"nom", "M-Pesa"}, {"type", "mobile_money"}, {"devise_code", "XAF"},
                    {"operateur", "M-Pesa"}}});
        // The members' savings are in the main box.
        copie["mv"].push_back(Json{{"id", "e1"}, {"type", "epargne"}, {"membre_id", "m2"}, {"devise_code", "XAF"},
            {"montant", 100000}, {"caisse_id", "cp"}, {"date_mouvement", "2025-01-02"}});
        const Json org = pages::semerOrg(orgNc("microfinance"), copie);
        connecter(cfg);
        // The server keeps a disbursement only from a box of the organisation.
        for (Json caisse : copie["caisses"]) {
            // The loop works on a copy of each box: the server's row needs the organisation's id,
            // which the device's copy does without.
            caisse["organisation_id"] = u8(kOrgNc);
            m_serveur->semer("caisses", caisse);
        }
        pages::Fenetre fenetre(nullptr, {1280, 800});
        const Ouverte o = ouvrir(fenetre.nav, org, "m1");
        QTRY_VERIFY(o.page->bouton());
        auto *principale = o.page->findChild<ui::Puce *>(QStringLiteral("caisse_cp"));
        QVERIFY(principale && principale->isVisible());
        // No box has been clicked yet: the choice shown is the page's own, and the page's payment
        // state must already agree with it.
        QVERIFY(principale->isChecked());
        QVERIFY(!o.page->findChild<ui::Puce *>(QStringLiteral("caisse_mp"))->isChecked());
        QCOMPARE(o.page->paiement().caisseId.value_or(QString()), QStringLiteral("cp"));
        o.page->champMontant()->setText(QStringLiteral("5000"));
        o.page->champTaux()->setText(QStringLiteral("0"));
        o.page->findChild<QAbstractButton *>(QStringLiteral("puce_aucune"))->click();
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            fenetre.nav.resize(taille);
            QTRY_COMPARE(o.page->width(), taille.width());
            QVERIFY(pages::capturer(&fenetre.nav, QStringLiteral("nouveau_credit_paye_par") + suffixe));
        });
        attendre(o.page->valider());
        QTRY_VERIFY(*o.resultat);
        const Json credits = enFile(QStringLiteral("credit"));
        QCOMPARE(credits.size(), size_t(1));
        // The box has to be on the disbursement itself, as the queued movement is what the server
        // receives.
        QCOMPARE(json::texte(credits[0]["mouvement"], "type"), QStringLiteral("decaissement_credit"));
        QCOMPARE(json::texte(credits[0]["mouvement"], "caisse_id"), QStringLiteral("cp"));
    }

private:
    // The page opened over the first member in a window of its own, with
    // the organisation's settings cfg on the device and on the server.
    Ouverte ouvrirAvec(const Json &cfg, pages::Fenetre &fenetre)
    {
        // Order matters: the device's copy and the server are ready before the page opens and
        // reads its settings.
        const Json org = pages::semerOrg(orgNc("microfinance"), snapshotNc(cfg));
        connecter(cfg);
        return ouvrir(fenetre.nav, org, "m1");
    }

    // Creates the account, connects the device and seeds the organisation owned by that account,
    // then the two members under the ids the device's copy uses, so that the loans sent by a sync
    // name members the server has.
    void connecter(const Json &cfg)
    {
        const QString uid = m_serveur->creerCompte(QStringLiteral("awa@exemple.sn"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.sn"), QStringLiteral("secret-123")));
        m_serveur->semer("organisations",
            Json{{"id", u8(kOrgNc)}, {"nom", "Groupe Espoir"}, {"proprietaire_id", u8(uid)},
                {"devise_reference", "XAF"}, {"config", cfg}});
        m_serveur->semer(
            "membres", Json{{"id", "m1"}, {"organisation_id", u8(kOrgNc)}, {"numero", 1}, {"nom_complet", "Awa Diop"}});
        m_serveur->semer("membres",
            Json{{"id", "m2"}, {"organisation_id", u8(kOrgNc)}, {"numero", 2}, {"nom_complet", "Binta Sow"}});
    }

    // The operations of that type the page queued, sent ones included: a
    // sync run may send them at once.
    static Json enFile(const QString &type)
    {
        // Builds an array of copies, empty when nothing of that type was queued. It shows the
        // queue at the time of the call, so the tests call it again after each step.
        Json r = Json::array();
        for (const auto &op : horsligne::operationsDe(kOrgNc, {type}))
            r.push_back(*op);
        return r;
    }

    // The server is declared after the environment and so is destroyed before it, the same order
    // as in cleanup().
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
    // Shared with the sharing function, which keeps the list alive for as long as it may still
    // note a title.
    std::shared_ptr<QStringList> m_docs;
};

NUVRA_TEST_MAIN(TestNouveauCreditPage)
#include "tst_nouveau_credit_page.moc"
