// Leaving a form that holds money: with nothing typed, "Retour" leaves at
// once; once something is typed, "Retour", Escape and the mouse's back
// button ask first ("dialogueAbandon"), "Annuler" keeps the form as typed
// and "Quitter" leaves it with nothing queued. Over every such page, from
// the one mechanism of the page base.
#include "cash/comptabilite.h"
#include "cash/ui/ecriture_manuelle_page.h"
#include "core/horsligne.h"
#include "credits/ui/editeur_echeancier.h"
#include "credits/ui/modifier_echeancier_page.h"
#include "credits/ui/nouveau_credit_page.h"
#include "donors/ui/bailleur_form.h"
#include "meetings/ui/comptage_page.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "tontines/ui/nouvelle_tontine_page.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

namespace {

using FabriqueSaisie = std::function<ui::Page *(const Json &org)>;

// How a row types into its form once built.
struct Saisie
{
    // Also the sign that the form is ready: the test waits for a widget of this object name before
    // it types or looks for the back button.
    QString pret; // a widget the form shows once built
    std::function<void(ui::Page *)> taper;
    // The widget the keyboard is on once typed (found again: a page may
    // rebuild its widgets meanwhile).
    std::function<QWidget *(ui::Page *)> clavier;
    // What was typed is still there.
    std::function<bool(ui::Page *)> garde;
};

// One object name serves four ends here: the widget waited for, the field typed into, the focus
// widget and the value checked later. The closures copy the name because they outlive this call,
// and they use findChild's result unchecked, so they may run only once the wait on pret has
// succeeded.
Saisie champTexte(const QString &nom)
{
    // setText emits textChanged but not textEdited, so a page that tracked typing through
    // textEdited alone would still report no entry in progress. The check compares the raw text: a
    // field that regrouped the digits as "2 500" would fail it.
    return {nom, [nom](ui::Page *p) { p->findChild<QLineEdit *>(nom)->setText(QStringLiteral("2500")); },
        [nom](ui::Page *p) -> QWidget * { return p->findChild<QLineEdit *>(nom); },
        [nom](ui::Page *p) { return p->findChild<QLineEdit *>(nom)->text() == QStringLiteral("2500"); }};
}

// A running loan of 90 000 CDF in three monthly lines.
Json creditSaisie()
{
    Json lignes = Json::array();
    // The lines must agree with the loan built below: 3 x 30000 gives the capital of 90000, and
    // the 10th of February plus 0, 1 and 2 months ends on the loan's own due date in April.
    for (int i = 0; i < 3; ++i)
        lignes.push_back(Json{{"n", i + 1}, {"date", u8(QDate(2026, 2, 10).addMonths(i).toString(Qt::ISODate))},
            {"capital", 30000}, {"interet", 1500}});
    return Json{{"id", "cr1"}, {"organisation_id", "o-saisie"}, {"membre_id", "m1"}, {"devise_code", "CDF"},
        {"capital", 90000}, {"taux", 5}, {"periodicite", "mensuelle"}, {"date_octroi", "2026-01-10"},
        {"echeance", "2026-04-10"}, {"statut", "en_cours"},
        {"echeancier",
            {{"mode", "personnalise"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"}, {"lignes", lignes}}}};
}

// The schedule change: the first line's capital typed through its dialog.
Saisie capitalDeLigne()
{
    // The static_cast is valid because this Saisie is paired with the ModifierEcheancierPage row
    // alone; with another page's factory it would be undefined behaviour.
    const auto ligne = [](ui::Page *p) { return static_cast<ModifierEcheancierPage *>(p)->reglage().lignes.value(0); };
    const auto tableau = [](ui::Page *p) -> QWidget * {
        return static_cast<ModifierEcheancierPage *>(p)->editeur()->tableau();
    };
    return {QStringLiteral("tableauAmortissement"),
        [ligne](ui::Page *p) {
            // Registered before the key press that opens the dialog, so that the answer is ready
            // when it appears. The amount is typed with a space, hence the check further down on
            // the parsed number 45000 rather than on the text.
            dialogues_test::quand(QStringLiteral("dialogueMontant"), [](QDialog *d) {
                d->findChild<QLineEdit *>()->setText(QStringLiteral("45 000"));
                d->accept();
            });
            QTableWidget *t = static_cast<ModifierEcheancierPage *>(p)->editeur()->tableau();
            t->setFocus();
            t->setCurrentCell(0, 2);
            QTest::keyClick(t, Qt::Key_Return);
            // Runs the event loop until the dialog's amount has reached the schedule. The result
            // needs no check here: the test calls garde, the same comparison, as soon as taper
            // returns.
            [[maybe_unused]] const bool tape = QTest::qWaitFor([&] { return ligne(p).capital == 45000; });
        },
        tableau, [ligne](ui::Page *p) { return ligne(p).capital == 45000; }};
}

// The id and the currency must stay those written in creditSaisie, since the schedule page
// receives both objects.
Json orgSaisie()
{
    return Json{{"id", "o-saisie"}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", "avec"}}}};
}

// Holds what the rows refer to by id: member "m1", the borrower in creditSaisie, and cash box
// "c1", which the ComptagePage row opens.
Json copieSaisie()
{
    return Json{{"m", Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}, {"actif", true}}})},
        {"mv", Json::array()},
        {"caisses",
            Json::array(
                {Json{{"id", "c1"}, {"nom", "Caisse principale"}, {"type", "physique"}, {"devise_code", "CDF"}}})},
        {"cfg", Json::object()}, {"mods", Json::array({"credit", "caisse"})}};
}

// Goes by the tooltip and skips hidden buttons, so the page must be on screen. It gives null when
// none matches, and the callers click the result without a check.
QToolButton *boutonRetour(ui::Page *page)
{
    for (auto *b : page->findChildren<QToolButton *>())
        if (b->toolTip() == QStringLiteral("Retour") && b->isVisible())
            return b;
    return nullptr;
}

// Sends a press with no release, to the navigator itself and not to the page: the navigation has
// to react to the press.
void pousserRetourSouris(ui::Navigateur &nav)
{
    QTest::mousePress(&nav, Qt::BackButton);
}

} // namespace

// QTest keeps table columns as QVariant, which needs these types known to the meta-type system.
// The macro specialises a template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(FabriqueSaisie)
Q_DECLARE_METATYPE(Saisie)

class TestSortieSaisie : public QObject
{
    Q_OBJECT
private slots:
    void retourDemandeApresSaisie_data()
    {
        QTest::addColumn<FabriqueSaisie>("fabrique");
        QTest::addColumn<Saisie>("saisie");
        QTest::newRow("octroi de crédit")
            << FabriqueSaisie([](const Json &o) -> ui::Page * { return new NouveauCredit(o); })
            << champTexte(QStringLiteral("montant"));
        QTest::newRow("écriture manuelle") << FabriqueSaisie([](const Json &o) -> ui::Page * {
            return new EcritureManuellePage(o, QStringLiteral("CDF"), 2, PlanComptable::parDefaut());
        }) << champTexte(QStringLiteral("piece"));
        QTest::newRow("contrôle de caisse")
            << FabriqueSaisie([](const Json &o) -> ui::Page * { return new ComptagePage(o, QStringLiteral("c1")); })
            << champTexte(QStringLiteral("compte"));
        QTest::newRow("nouvelle tontine")
            << FabriqueSaisie([](const Json &o) -> ui::Page * { return new NouvelleTontinePage(o); })
            << champTexte(QStringLiteral("montant"));
        QTest::newRow("apport d'un bailleur")
            << FabriqueSaisie([](const Json &o) -> ui::Page * { return new BailleurFormPage(o, Json()); })
            << champTexte(QStringLiteral("montant"));
        QTest::newRow("modification d'échéancier") << FabriqueSaisie([](const Json &o) -> ui::Page * {
            return new ModifierEcheancierPage(o, creditSaisie(), 0);
        }) << capitalDeLigne();
    }
    // Runs each row on two pages from the same factory, one left untouched and one typed into,
    // under a single window. The locals are destroyed in reverse order, so the window goes before
    // the server and the environment its pages use.
    void retourDemandeApresSaisie()
    {
        QFETCH(FabriqueSaisie, fabrique);
        QFETCH(Saisie, saisie);
        EnvironnementPages env;
        ServeurInstalle serveur;
        const Json org = pages::semerOrg(orgSaisie(), copieSaisie());
        pages::Fenetre f(nullptr, {1280, 800});

        // Nothing typed: the back button leaves at once.
        QPointer<ui::Page> vide = fabrique(org);
        f.nav.empiler(vide);
        QTRY_VERIFY(vide->findChild<QWidget *>(saisie.pret));
        // A freshly built form must not count as typed, even where the page fills in values of its
        // own, as the schedule taken from an existing loan does.
        QVERIFY(!vide->saisieEnCours());
        const int vusVide = dialogues_test::vus();
        boutonRetour(vide)->click();
        // The QPointer turns null once the page is destroyed, so this waits for the real end of
        // the page and not just for its hiding.
        QTRY_VERIFY(!vide);
        QCOMPARE(dialogues_test::vus(), vusVide);

        // Typed: the back button asks; "Annuler" keeps the page as typed.
        QPointer<ui::Page> page = fabrique(org);
        f.nav.empiler(page);
        QWidget *pret = nullptr;
        QTRY_VERIFY((pret = page->findChild<QWidget *>(saisie.pret)) && pret->isVisible());
        saisie.taper(page);
        QVERIFY(saisie.garde(page));
        QVERIFY(page->saisieEnCours());
        // Read after the typing, because capitalDeLigne answers a dialog of its own, which must
        // not enter the count of the questions asked on leaving.
        const int vus = dialogues_test::vus();
        dialogues_test::quand(QStringLiteral("dialogueAbandon"), [](QDialog *d) { d->reject(); });
        boutonRetour(page)->click();
        QTRY_COMPARE(dialogues_test::vus(), vus + 1);
        // The first question must be gone before the next way out is tried; otherwise the search
        // by name after the mouse press could find the old dialog.
        QTRY_VERIFY(!page->findChild<QDialog *>(QStringLiteral("dialogueAbandon")));
        QCOMPARE(f.nav.courante(), page.data());
        QVERIFY(saisie.garde(page));
        // The mouse's back button asks the same.
        dialogues_test::quand(QStringLiteral("dialogueAbandon"), [](QDialog *d) { d->reject(); });
        pousserRetourSouris(f.nav);
        QTRY_COMPARE(dialogues_test::vus(), vus + 2);
        QTRY_VERIFY(!page->findChild<QDialog *>(QStringLiteral("dialogueAbandon")));
        QCOMPARE(f.nav.courante(), page.data());
        // Escape asks too; "Quitter" leaves, and nothing was queued.
        dialogues_test::quand(QStringLiteral("dialogueAbandon"), [](QDialog *d) {
            // A failed QVERIFY returns from this lambda alone: the button would then not be
            // clicked, and the wait for the page's end would fail as well.
            QVERIFY(pages::capturer(d, QStringLiteral("sortie_saisie")));
            static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        // The focus widget is looked up now and not kept from the typing, since the page may have
        // rebuilt its widgets after the two refusals.
        QTest::keyClick(saisie.clavier(page), Qt::Key_Escape);
        QTRY_VERIFY(!page);
        QCOMPARE(dialogues_test::vus(), vus + 3);
        QVERIFY(Local::file().empty());
    }
};

NUVRA_TEST_MAIN(TestSortieSaisie)
#include "tst_sortie_saisie.moc"
