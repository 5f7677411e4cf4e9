// The loans list, the loan detail with its schedule table and repayment
// dialog, and the schedule versions page, driven offscreen against the
// local test server: an overdue loan repaid in cash and sent once, an early
// payoff that settles the loan, and the versions read once per opening.
#include "base/horloge.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "credits/ui/credit_detail.h"
#include "credits/ui/credits_page.h"
#include "credits/ui/tableau_echeances.h"
#include "credits/ui/versions_echeancier_page.h"
#include "documents/ui/partage.h"
#include "pages/registre.h"
#include "platform/db.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/attente.h"
#include "support/dialogues_test.h"
#include "support/json_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QScrollBar>
#include <QToolButton>

namespace {

// The same id goes into the page's organisation, the loans and the server's rows; they must agree
// for the data to belong together.
const QString kOrgCp = QStringLiteral("o-cp");

Json orgCp()
{
    return Json{{"id", u8(kOrgCp)}, {"nom", "Groupe Espoir"}, {"devise_reference", "XAF"},
        {"types_organisation", {{"code", "microfinance"}}}};
}

// A day counted from today on the program's clock, negative for the past, so that the late loan
// stays late and the running one stays running whatever day the tests run.
std::string jourCp(int decalage)
{
    return u8(Horloge::aujourdhui().addDays(decalage).toString(Qt::ISODate));
}

// Three monthly instalments of 10 000 + 500, the first 40 days ago: the
// first is overdue.
Json pretEnRetard()
{
    // The offsets are -40 + 60 * i, that is -40, 20 and 80 days: one line past, two to come. The
    // loan's capital is the sum of the lines, 30000, and its echeance is the last line's day; keep
    // the three in step when changing one.
    Json lignes = Json::array();
    for (int i = 0; i < 3; ++i)
        lignes.push_back(Json{{"n", i + 1}, {"date", jourCp(-40 + 60 * i)}, {"capital", 10000}, {"interet", 500}});
    return Json{{"id", "c-retard"}, {"organisation_id", u8(kOrgCp)}, {"membre_id", "m1"}, {"devise_code", "XAF"},
        {"capital", 30000}, {"taux", 1.6667}, {"periodicite", "mensuel"}, {"date_octroi", jourCp(-70)},
        {"echeance", jourCp(80)}, {"statut", "en_cours"},
        {"echeancier",
            {{"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"}, {"lignes", lignes}}}};
}

// Due in 25 days and without an echeancier: the loan that is not late, for the list's order and
// for the pages that should have nothing to report.
Json pretCourant()
{
    return Json{{"id", "c-cours"}, {"organisation_id", u8(kOrgCp)}, {"membre_id", "m2"}, {"devise_code", "XAF"},
        {"capital", 5000}, {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", jourCp(-5)},
        {"echeance", jourCp(25)}, {"statut", "en_cours"}};
}

// The data on the device, seeded by pages::semerOrg; connecter() puts the same members and the
// first two loans on the server. The request "c-att" exists in this snapshot alone.
Json snapshotCp()
{
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Awa Diop"}},
        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Binta Sow"}}});
    s["cfg"] = Json{{"echeanciers", true}};
    s["equipe"] = Json::array();
    // The late loan must stay at index 0, since ligneIllisible() alters it by position.
    s["cr"] = Json::array({pretEnRetard(), pretCourant(),
        Json{{"id", "c-att"}, {"membre_id", "m2"}, {"devise_code", "XAF"}, {"capital", 900000}, {"statut", "a_valider"},
            {"date_octroi", jourCp(-1)}}});
    return s;
}

} // namespace

// Each test seeds the device first, then calls connecter(), and only then creates its page, so
// that a page opens with its data and a session already in place.
class TestCreditsPages : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test, giving it a fresh environment and an empty journal of requests:
    // nothing repaid or sent in one test reaches the next.
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
    }
    // Takes things down in the reverse order of init(). QtTest calls it after a failed test too,
    // so a failure leaves no server behind for the next one.
    void cleanup()
    {
        m_serveur.reset();
        m_env.reset();
    }

    // One long scenario whose steps build on each other: list, detail, cash repayment, early
    // payoff, then the list again. The server's rows are checked after each payment, so the order
    // of the steps cannot be changed freely.
    void listeDetailEtRemboursement()
    {
        const Json org = pages::semerOrg(orgCp(), snapshotCp());
        connecter();
        pages::Fenetre fenetre(nullptr, {1280, 800});
        ui::Navigateur &nav = fenetre.nav;
        // The registry makes the page from its name, and the cast is unchecked: the name and the
        // class must be changed together.
        auto *liste =
            static_cast<CreditsPage *>(registre::creer(QStringLiteral("CreditsPage"), org, QStringLiteral("x")));
        nav.empiler(liste);
        QTRY_VERIFY(liste->tableau());
        QTableWidget *t = liste->tableau();
        // Row 0 is the heading of the requests and row 1 the request "c-att"; the loans follow,
        // the late one in row 2 and the running one in row 3. Binta Sow thus appears twice, for
        // two different entries.
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("En attente de validation"));
        QVERIFY(t->item(1, 0)->text().contains("Binta Sow"));
        QVERIFY(t->item(2, 0)->text().contains("Awa Diop"));
        // Prints all rows when the late loan is not where it should be, because the check that
        // follows would report no more than its own expression.
        if (!t->item(2, 4)->text().startsWith("Retard : "))
            for (int r = 0; r < t->rowCount(); ++r)
                qWarning() << "DIAG" << r << (t->item(r, 0) ? t->item(r, 0)->text() : "")
                           << (t->item(r, 3) ? t->item(r, 3)->text() : "")
                           << (t->item(r, 4) ? t->item(r, 4)->text() : "");
        QVERIFY(t->item(2, 4)->text().startsWith("Retard : "));
        QVERIFY(liste->actionNouveau());
        // A running loan's name reads in the text colour, not in gold; the
        // new-loan action is labelled as the empty list names it.
        QVERIFY(t->item(3, 0)->text().contains("Binta Sow"));
        QCOMPARE(t->item(3, 0)->foreground().color(), theme::texte());
        QCOMPARE(t->item(2, 0)->foreground().color(), theme::bord());
        auto *nouveau = liste->findChild<QToolButton *>(QStringLiteral("nouveau"));
        QVERIFY(nouveau);
        QCOMPARE(nouveau->text(), QStringLiteral("Nouveau crédit"));
        QCOMPARE(nouveau->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // A QVERIFY that fails inside a lambda records the failure but returns from the lambda
        // alone, so the test goes on after it. The suffix keeps the images of the different sizes
        // apart.
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            nav.resize(taille);
            // Names beside their amounts, every amount whole.
            QTRY_VERIFY(pages::colonnesAjustees(liste->tableau()));
            QVERIFY(pages::capturer(&nav, QStringLiteral("credits_page") + suffixe));
        });
        QVERIFY(pages::capturer(&nav, QStringLiteral("credits_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("credits_page")));
        // The smallest window keeps the remaining amounts in sight, whole
        // (a request's long state no longer widens their column).
        nav.resize(400, 600);
        QTRY_VERIFY(liste->tableau()->width() < 400);
        // The wait above proves that the table has shrunk; this pause lets work queued by the
        // resize finish before two checks that do not try again.
        QTest::qWait(30);
        QVERIFY(pages::colonnesAjustees(liste->tableau()));
        QVERIFY(!liste->tableau()->horizontalScrollBar()->isVisible());
        nav.resize(1280, 800);

        // Enter opens the late loan. (A new palette built the list again.)
        t = liste->tableau();
        // The key acts on the current cell, so the row is chosen first: row 2 is the late loan.
        t->setCurrentCell(2, 0);
        QTest::keyClick(t, Qt::Key_Return);
        QTRY_VERIFY(nav.courante() && nav.courante()->inherits("CreditDetail"));
        auto *detail = static_cast<CreditDetail *>(nav.courante());
        // The button exists once the loan has been read and the page built, so what follows can
        // look for children without waiting.
        QTRY_VERIFY(detail->bouton());
        QVERIFY(detail->findChild<QLabel *>(QStringLiteral("banniere"))->text().contains("depuis l'échéance n° 1"));
        // The schedule: a line per instalment, each column as wide as its
        // heading and its widest cell.
        const QTableView *ech = detail->findChild<TableauEcheances *>()->tableau();
        QVERIFY(ech);
        QCOMPARE(ech->model()->rowCount(), 3);
        // The display role holds the wording and Qt::UserRole the status code behind it; they are
        // separate so that the wording can change without affecting code that goes by the status.
        QCOMPARE(ech->model()->index(0, 7).data().toString(), QStringLiteral("En retard"));
        QCOMPARE(ech->model()->index(0, 7).data(Qt::UserRole).toString(), QStringLiteral("en_retard"));
        QCOMPARE(ech->model()->index(2, 6).data().toString(), QStringLiteral("0,00"));
        for (int c = 0; c < ech->model()->columnCount(); ++c) {
            QVERIFY(ech->columnWidth(c) >= ech->horizontalHeader()->sectionSizeHint(c));
            for (int r = 0; r < ech->model()->rowCount(); ++r)
                QVERIFY(ech->columnWidth(c) >= ech->sizeHintForIndex(ech->model()->index(r, c)).width());
        }
        QCOMPARE(detail->entreesMenu(), QStringList({"contrat", "anticipe", "modifier", "versions"}));
        QVERIFY(pages::capturer(&nav, QStringLiteral("credit_detail")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("credit_detail")));
        // Opened wide, then narrowed while open: nothing scrolls sideways.
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            nav.resize(taille);
            // A resize reaches the page through its layout, so the new width is awaited before
            // anything is measured or captured.
            QTRY_COMPARE(detail->width(), taille.width());
            QTRY_VERIFY(pages::entetesEntieres(detail->findChild<TableauEcheances *>()->tableau()));
            QVERIFY(pages::capturer(&nav, QStringLiteral("credit_detail") + suffixe));
        });
        nav.resize(1920, 1080);
        QTRY_COMPARE(detail->width(), 1920);
        nav.resize(400, 600);
        QTRY_COMPARE(detail->width(), 400);
        QTRY_VERIFY(pages::sansDefilementLateral(&nav));
        QVERIFY(pages::capturer(&nav, QStringLiteral("credit_detail_1920_puis_400")));
        // The value may wrap, never inside its amount.
        const QString prochaine = detail->findChild<QLabel *>(QStringLiteral("valeur_Prochaine échéance"))->text();
        // The instalment is 10 000 + 500 = 10 500,00 XAF. Its spaces are U+00A0, at which a label
        // does not break a line, so the search would fail if an ordinary space crept in.
        QVERIFY2(prochaine.contains(QStringLiteral("10\u00A0500,00\u00A0XAF")), qPrintable(prochaine));
        nav.resize(1280, 800);

        // A cash repayment of what is due now.
        dialogues_test::quand(QStringLiteral("dialogueRemboursement"), [](QDialog *d) {
            // Runs when the repayment dialog opens. The amount is already filled in with what is
            // due, and the handler goes through refused entries before putting that amount back
            // and accepting.
            auto *champ = d->findChild<QLineEdit *>(QStringLiteral("montant"));
            QVERIFY(!champ->text().isEmpty());
            pages::capturer(d, QStringLiteral("remboursement_dialogue"));
            auto *action = static_cast<ui::DialogueSaisie *>(d)->boutonAction();
            QVERIFY(action->isEnabled());
            // An amount that pays nothing greys the action and says why.
            const QString du = champ->text();
            // Each entry comes with the reason expected in the "resultat" label: not a number,
            // zero, negative. The texts are plain char pointers here, hence fromUtf8 for the
            // accents.
            for (const auto &[tape, raison] :
                {std::pair{"abc", "Indique un montant en chiffres (par exemple 1 500,50)."},
                    std::pair{"0", "Indique un montant supérieur à zéro."},
                    std::pair{"-500", "Indique un montant positif."}}) {
                champ->setText(QString::fromUtf8(tape));
                QVERIFY(!action->isEnabled());
                QCOMPARE(d->findChild<QLabel *>(QStringLiteral("resultat"))->text(), QString::fromUtf8(raison));
            }
            pages::capturer(d, QStringLiteral("remboursement_montant_refuse"));
            // Putting the amount due back must lift the refusal. It also restores the normal
            // display, from which the reference height is taken.
            champ->setText(du);
            QVERIFY(action->isEnabled());
            // A refusal in place of the split: the dialog keeps its height.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            // Taken with a valid amount and after three rounds of events, since a layout change is
            // posted as an event and handling it may post another.
            const int hauteur = d->height();
            // The first amount exceeds the whole debt of 31 500; the second, twenty digits long,
            // does not even fit in a 64-bit integer. The amount due comes last, so that the dialog
            // ends in a state that can be accepted.
            for (const QString &texte : {QStringLiteral("99999999"), QStringLiteral("99999999999999999999"), du}) {
                champ->setText(texte);
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                QCOMPARE(d->height(), hauteur);
                // No blank band: no line is stretched taller than its text
                // (a label given spare room centres its text in it).
                for (const QLabel *l : d->findChildren<QLabel *>())
                    if (l->isVisible() && !l->text().isEmpty()) {
                        // A label that wraps needs a height that depends on its width, so its
                        // sizeHint would not do. Four pixels of slack are allowed: a text needing
                        // 20 may stand in 24. Inside this block texte is that height and hides the
                        // loop's text.
                        const int texte =
                            l->hasHeightForWidth() ? l->heightForWidth(l->width()) : l->sizeHint().height();
                        QVERIFY2(l->height() <= texte + 4,
                            qPrintable(
                                QStringLiteral("%1 : %2 px pour %3").arg(l->text()).arg(l->height()).arg(texte)));
                    }
                if (texte != du) {
                    // Refused: said in place of the result, the action held.
                    QVERIFY(!static_cast<ui::DialogueSaisie *>(d)->boutonAction()->isEnabled());
                    // The length of the amount names the image, 8 or 20, which keeps the two
                    // refusals in separate files.
                    pages::capturer(d, QStringLiteral("remboursement_dialogue_refus_%1").arg(texte.size()));
                }
            }
            QVERIFY(static_cast<ui::DialogueSaisie *>(d)->boutonAction()->isEnabled());
            d->accept();
        });
        // Shared with the handlers, which copy the pointer: they run while the test waits and
        // write the receipt's title where the test can read it afterwards. The second payment uses
        // the same string again.
        auto recu = std::make_shared<QString>();
        dialogues_test::quand(QStringLiteral("feuillePartage"), [recu](QDialog *d) {
            *recu = static_cast<FeuillePartage *>(d)->document().titre;
            // Closes the sheet without sharing anything. The repayment must stand all the same, as
            // the server's rows show below.
            d->reject();
        });
        // Both handlers are registered beforehand, because the dialog and then the sheet open
        // during this call and nobody else would close them.
        attendre(detail->rembourser(false));
        QCOMPARE(*recu, QStringLiteral("Reçu de remboursement"));
        // Sent once, whether a sync run took it already or not.
        QTRY_VERIFY_WITH_TIMEOUT(pages::synchroniserTout(), NUVRA_ATTENTE_MS);
        // At least two movements are expected, since capital and interest are recorded separately,
        // here 10 000 and 500. The count is kept to compare with the one after another
        // synchronisation.
        const size_t envoyes = m_serveur->lignesOu("mouvements", "credit_id", "c-retard").size();
        QVERIFY(envoyes >= 2);
        // One instalment of three is paid, so the loan must still be running.
        QCOMPARE(
            json::texte(m_serveur->lignesOu("credits", "id", "c-retard")[0], "statut"), QStringLiteral("en_cours"));
        // Synchronising again with nothing new to send: a movement left in the queue after being
        // sent would show up as an extra row.
        QVERIFY(pages::synchroniserTout());
        QCOMPARE(m_serveur->lignesOu("mouvements", "credit_id", "c-retard").size(), envoyes);
        // The history lists the repayment's movements, each as a treasurer
        // reads it: label, day, amount in the loan's currency.
        QTRY_VERIFY(detail->findChild<QListView *>(QStringLiteral("historique")));
        const QAbstractItemModel *h = detail->findChild<QListView *>(QStringLiteral("historique"))->model();
        QCOMPARE(size_t(h->rowCount()), envoyes);
        for (int r = 0; r < h->rowCount(); ++r) {
            // The text made for screen readers carries the whole line. An underscore would betray
            // a raw type code such as remboursement_interet shown in place of its label.
            const QString t = h->index(r, 0).data(Qt::AccessibleTextRole).toString();
            QVERIFY2(!t.contains(u'_') && t.contains(credits::dateFr(credits::jour(Horloge::aujourdhui())))
                    && t.endsWith(QStringLiteral(" XAF")),
                qPrintable(t));
        }
        QVERIFY(pages::capturer(&nav, QStringLiteral("credit_detail_historique")));

        // The early payoff settles it.
        dialogues_test::quand(QStringLiteral("dialogueRemboursement"), [](QDialog *d) { d->accept(); });
        dialogues_test::quand(QStringLiteral("feuillePartage"), [recu](QDialog *d) {
            *recu = static_cast<FeuillePartage *>(d)->document().titre;
            d->reject();
        });
        // The page refreshes after the first payment, so the state may be absent for a moment; the
        // payoff waits for one that is present and still running.
        QTRY_VERIFY(detail->etat() && !detail->etat()->solde());
        // The key is the one listed by entreesMenu(). The dialog's own amount is accepted as it
        // stands, and it has to cover everything that is left for the loan to end up settled.
        attendre(detail->choisir(QStringLiteral("anticipe")));
        QCOMPARE(*recu, QStringLiteral("Reçu de remboursement anticipé"));
        QTRY_VERIFY_WITH_TIMEOUT(pages::synchroniserTout(), NUVRA_ATTENTE_MS);
        QCOMPARE(json::texte(m_serveur->lignesOu("credits", "id", "c-retard")[0], "statut"), QStringLiteral("solde"));
        // Once settled, the button stays in place, disabled, and its text gives the state.
        QTRY_VERIFY(detail->bouton() && !detail->bouton()->isEnabled());
        QCOMPARE(detail->bouton()->text(), QStringLiteral("Crédit soldé"));
        detail->fermer();
        // Settled, it comes last.
        QTRY_VERIFY(liste->tableau() && liste->tableau()->rowCount() >= 2
            && liste->tableau()->item(liste->tableau()->rowCount() - 1, 3)->text() == QStringLiteral("Soldé"));
        // Awa Diop's loan was above the running one when it was late; settling it has moved it
        // below.
        QVERIFY(liste->tableau()->item(liste->tableau()->rowCount() - 1, 0)->text().contains("Awa Diop"));
    }

    // A schedule line the program cannot read, as another client or an
    // older backend may store it ("2026-2-10"): the loan's state comes from
    // the two lines it reads (20 000 of capital, not 30 000), and the page
    // says that a line could not be read, above the terms.
    void ligneIllisible()
    {
        // One date is altered in the device's copy, the middle line's: its month lacks the leading
        // zero, so the line is left out of the state and not guessed at.
        Json snap = snapshotCp();
        snap["cr"][0]["echeancier"]["lignes"][1]["date"] = "2026-2-10";
        Json org = pages::semerOrg(orgCp(), snap);
        connecter();
        // The detail page learns which loan to show from credit_id, added to the organisation it
        // receives.
        org["credit_id"] = "c-retard";
        std::unique_ptr<ui::Page> p(registre::creer(QStringLiteral("CreditDetail"), org, QStringLiteral("x")));
        pages::montrer(p.get(), {1280, 800});
        auto *detail = static_cast<CreditDetail *>(p.get());
        QTRY_VERIFY(detail->bouton());
        auto *avertissement = detail->findChild<QLabel *>(QStringLiteral("avertissementEcheancier"));
        QVERIFY(avertissement);
        QCOMPARE(avertissement->text(),
            QStringLiteral("Une ligne de l'échéancier n'a pas pu être lue : le reste dû peut être faux. "
                           "Vérifie l'échéancier."));
        const EtatCredit &e = *detail->etat();
        QVERIFY(e.echeancier);
        // The two lines that remain carry 10 000 each. capitalRestant() counts in the currency's
        // smallest unit, like the lines' own capital, and normal() brings it back to main units,
        // hence 20000.0.
        QCOMPARE(e.echeancier->lignes.size(), qsizetype(2));
        QCOMPARE(e.echeancier->capitalRestant(), 2 * e.echeancier->lignes[0].ligne.capital);
        QCOMPARE(e.normal(e.echeancier->capitalRestant()), 20000.0);
        QVERIFY(pages::capturer(p.get(), QStringLiteral("credit_detail_ligne_illisible")));

        // A sound schedule: nothing said.
        org["credit_id"] = "c-cours";
        std::unique_ptr<ui::Page> sain(registre::creer(QStringLiteral("CreditDetail"), org, QStringLiteral("x")));
        pages::montrer(sain.get());
        // Absence proves something only once the page is built: looked for earlier, the label
        // would be missing in any case. This loan has no schedule at all, so there is no line to
        // misread.
        QTRY_VERIFY(static_cast<CreditDetail *>(sain.get())->bouton());
        QVERIFY(!sain->findChild<QLabel *>(QStringLiteral("avertissementEcheancier")));
    }

    // First a request still awaiting approval: it is in the snapshot, yet the detail page must
    // answer that it found no loan. Then the versions page, with three versions and with none.
    void introuvableEtVersions()
    {
        const Json org = pages::semerOrg(orgCp(), snapshotCp());
        connecter();
        Json cible = org;
        cible["credit_id"] = "c-att";
        std::unique_ptr<ui::Page> p(registre::creer(QStringLiteral("CreditDetail"), cible, QStringLiteral("x")));
        pages::montrer(p.get());
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("introuvable")));

        // Three versions, newest first; one read however often it redraws.
        for (int v = 1; v <= 3; ++v)
            m_serveur->semer("credit_echeanciers",
                Json{{"id", u8(QStringLiteral("v%1").arg(v))}, {"credit_id", "c-retard"}, {"version", v},
                    {"nature", v == 1 ? "creation" : "restructuration"}, {"cree_le", jourCp(-v)}, {"motif", "Récolte"},
                    {"echeancier", pretEnRetard()["echeancier"]}});
        // Emptied after the seeding and before the page exists, so that the counts below cover the
        // page's own requests and nothing else.
        m_serveur->viderJournal();
        VersionsEcheancierPage versions(org, pretEnRetard(), 2);
        pages::montrer(&versions, {1280, 800});
        QTRY_VERIFY(versions.termine());
        const QList<QLabel *> badges = versions.findChildren<QLabel *>(QStringLiteral("badge"));
        QCOMPARE(badges.size(), 3);
        // The versions are seeded from 1 to 3 and cree_le runs the other way, v1 being dated
        // yesterday and v3 three days ago. Getting v3 first therefore shows that the version
        // number decides the order.
        QCOMPARE(badges[0]->text(), QStringLiteral("v3"));
        QCOMPARE(badges[2]->text(), QStringLiteral("v1"));
        QVERIFY(pages::capturer(&versions, QStringLiteral("versions_echeancier")));
        QVERIFY(pages::aLaPlusPetiteTaille(&versions, QStringLiteral("versions_echeancier")));
        // Forces a redraw, then leaves time for a stray request to reach the server; the journal
        // must still hold a single one.
        versions.repaint();
        QTest::qWait(50);
        QCOMPARE(m_serveur->journal(QStringLiteral("/rest/v1/credit_echeanciers")).size(), 1);
        // F5 reads again: one shortcut for it, not two that cancel each other.
        QTest::keyClick(&versions, Qt::Key_F5);
        QTRY_COMPARE(m_serveur->journal(QStringLiteral("/rest/v1/credit_echeanciers")).size(), 2);
        // Still three badges after the second reading: the new lines replace the old ones and do
        // not add to them.
        QTRY_COMPARE(versions.findChildren<QLabel *>(QStringLiteral("badge")).size(), 3);

        // No version was seeded for this loan: an empty answer must end the loading and give a
        // sentence, not a blank page.
        VersionsEcheancierPage aucune(org, pretCourant(), 2);
        pages::montrer(&aucune);
        QTRY_VERIFY(aucune.termine());
        QCOMPARE(aucune.findChild<QLabel *>(QStringLiteral("etat"))->text(),
            QStringLiteral("Aucune modification : c'est l'échéancier d'origine."));
    }

private:
    // Opens a session and fills the server. The account comes first because its id becomes the
    // organisation's proprietaire_id. Call it after pages::semerOrg and before creating a page.
    void connecter()
    {
        const QString uid = m_serveur->creerCompte(QStringLiteral("awa@exemple.sn"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.sn"), QStringLiteral("secret-123")));
        m_serveur->semer("organisations",
            Json{{"id", u8(kOrgCp)}, {"nom", "Groupe Espoir"}, {"proprietaire_id", u8(uid)},
                {"devise_reference", "XAF"}, {"config", Json{{"echeanciers", true}}}});
        m_serveur->semer(
            "membres", Json{{"id", "m1"}, {"organisation_id", u8(kOrgCp)}, {"numero", 1}, {"nom_complet", "Awa Diop"}});
        m_serveur->semer("membres",
            Json{{"id", "m2"}, {"organisation_id", u8(kOrgCp)}, {"numero", 2}, {"nom_complet", "Binta Sow"}});
        // Made by the same builders as the snapshot, so that the device and the server start from
        // identical loans.
        for (const Json &c : {pretEnRetard(), pretCourant()})
            m_serveur->semer("credits", c);
    }

    // Declared in the order init() creates them; members are destroyed in reverse, so the server
    // would go first here too.
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

NUVRA_TEST_MAIN(TestCreditsPages)
#include "tst_credits_pages.moc"
