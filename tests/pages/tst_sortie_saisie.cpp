// Leaving a form that holds money: with nothing typed, "Retour" leaves at
// once; once something is typed, "Retour", Escape and the mouse's back
// button ask first ("dialogueAbandon"), "Annuler" keeps the form as typed
// and "Quitter" leaves it with nothing queued. Over every such page, from
// the one mechanism of the page base.
#include "cash/comptabilite.h"
#include "cash/ui/ecriture_manuelle_page.h"
#include "core/horsligne.h"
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
#include <QToolButton>

namespace {

using FabriqueSaisie = std::function<ui::Page *(const Json &org)>;

Json orgSaisie()
{
    return Json{{"id", "o-saisie"}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", "avec"}}}};
}

Json copieSaisie()
{
    return Json{{"m", Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}, {"actif", true}}})},
        {"mv", Json::array()},
        {"caisses",
            Json::array(
                {Json{{"id", "c1"}, {"nom", "Caisse principale"}, {"type", "physique"}, {"devise_code", "CDF"}}})},
        {"cfg", Json::object()}, {"mods", Json::array({"credit", "caisse"})}};
}

QToolButton *boutonRetour(ui::Page *page)
{
    for (auto *b : page->findChildren<QToolButton *>())
        if (b->toolTip() == QStringLiteral("Retour") && b->isVisible())
            return b;
    return nullptr;
}

void pousserRetourSouris(ui::Navigateur &nav)
{
    QTest::mousePress(&nav, Qt::BackButton);
}

} // namespace

Q_DECLARE_METATYPE(FabriqueSaisie)

class TestSortieSaisie : public QObject
{
    Q_OBJECT
private slots:
    void retourDemandeApresSaisie_data()
    {
        QTest::addColumn<FabriqueSaisie>("fabrique");
        QTest::addColumn<QString>("champ");
        QTest::newRow("octroi de crédit")
            << FabriqueSaisie([](const Json &o) -> ui::Page * { return new NouveauCredit(o); }) << "montant";
        QTest::newRow("écriture manuelle") << FabriqueSaisie([](const Json &o) -> ui::Page * {
            return new EcritureManuellePage(o, QStringLiteral("CDF"), 2, PlanComptable::parDefaut());
        }) << "piece";
        QTest::newRow("contrôle de caisse")
            << FabriqueSaisie([](const Json &o) -> ui::Page * { return new ComptagePage(o, QStringLiteral("c1")); })
            << "compte";
        QTest::newRow("nouvelle tontine")
            << FabriqueSaisie([](const Json &o) -> ui::Page * { return new NouvelleTontinePage(o); }) << "montant";
        QTest::newRow("apport d'un bailleur")
            << FabriqueSaisie([](const Json &o) -> ui::Page * { return new BailleurFormPage(o, Json()); }) << "montant";
    }
    void retourDemandeApresSaisie()
    {
        QFETCH(FabriqueSaisie, fabrique);
        QFETCH(QString, champ);
        EnvironnementPages env;
        ServeurInstalle serveur;
        const Json org = pages::semerOrg(orgSaisie(), copieSaisie());
        pages::Fenetre f(nullptr, {1280, 800});
        const int vus = dialogues_test::vus();

        // Nothing typed: the back button leaves at once.
        QPointer<ui::Page> vide = fabrique(org);
        f.nav.empiler(vide);
        QTRY_VERIFY(vide->findChild<QLineEdit *>(champ));
        QVERIFY(!vide->saisieEnCours());
        boutonRetour(vide)->click();
        QTRY_VERIFY(!vide);
        QCOMPARE(dialogues_test::vus(), vus);

        // Typed: the back button asks; "Annuler" keeps the page as typed.
        QPointer<ui::Page> page = fabrique(org);
        f.nav.empiler(page);
        QLineEdit *saisie = nullptr;
        QTRY_VERIFY((saisie = page->findChild<QLineEdit *>(champ)) && saisie->isVisible());
        saisie->setText(QStringLiteral("2500"));
        QVERIFY(page->saisieEnCours());
        dialogues_test::quand(QStringLiteral("dialogueAbandon"), [](QDialog *d) { d->reject(); });
        boutonRetour(page)->click();
        QTRY_COMPARE(dialogues_test::vus(), vus + 1);
        QTRY_VERIFY(!page->findChild<QDialog *>(QStringLiteral("dialogueAbandon")));
        QCOMPARE(f.nav.courante(), page.data());
        QCOMPARE(page->findChild<QLineEdit *>(champ)->text(), QStringLiteral("2500"));
        // The mouse's back button asks the same.
        dialogues_test::quand(QStringLiteral("dialogueAbandon"), [](QDialog *d) { d->reject(); });
        pousserRetourSouris(f.nav);
        QTRY_COMPARE(dialogues_test::vus(), vus + 2);
        QTRY_VERIFY(!page->findChild<QDialog *>(QStringLiteral("dialogueAbandon")));
        QCOMPARE(f.nav.courante(), page.data());
        // Escape asks too; "Quitter" leaves, and nothing was queued.
        dialogues_test::quand(QStringLiteral("dialogueAbandon"), [](QDialog *d) {
            QVERIFY(pages::capturer(d, QStringLiteral("sortie_saisie")));
            static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        QTest::keyClick(page->findChild<QLineEdit *>(champ), Qt::Key_Escape);
        QTRY_VERIFY(!page);
        QCOMPARE(dialogues_test::vus(), vus + 3);
        QVERIFY(Local::file().empty());
    }
};

NUVRA_TEST_MAIN(TestSortieSaisie)
#include "tst_sortie_saisie.moc"
