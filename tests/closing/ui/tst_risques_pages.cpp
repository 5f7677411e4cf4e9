// The risk analyses on screen: the list kept on the device, the editor whose
// result follows the typing, the period dialog, saving in place or first,
// leaving without saving, the charts' rules; pictures at a desktop and at
// the smallest window size.
#include "closing/risques.h"
#include "closing/ui/analyse_reseau_page.h"
#include "closing/ui/graphiques.h"
#include "closing/ui/risques_reseau_page.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "documents/ui/partage.h"
#include "pages/registre.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/attente.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Drives the list of analyses and its editor through a real navigator, with the local store as the
// common ground: tests that need rows write them under the organisation's key before opening the
// list, act on the pages, then read the screen or the store again. Dialogs are answered by
// handlers registered before the call that opens them. Saved edits must reach the store, abandoned
// or refused ones must not.
const Json orgRisques = {{"id", "org-risques"}, {"nom", "AVEC Tujenge"}};
// The suffix is the id in orgRisques; the two must change together, or the tests would write where
// the page does not read.
const QString cleRisques = QStringLiteral("analyses_reseau_org-risques");

// Goes through AnalyseReseau::versJson, so the stored rows follow the structure's own format
// instead of a copy written by hand.
Json analyseStockee(const char *nom, double engagements = 0)
{
    AnalyseReseau a;
    a.nom = QString::fromUtf8(nom);
    a.engagements = engagements;
    return a.versJson();
}

// The worked example of a scheme paying old participants with new money.
Json ponziStocke()
{
    AnalyseReseau a;
    a.nom = QStringLiteral("Gains rapides");
    a.recrutementRemunere = true;
    a.rendementPromisMois = 10;
    a.engagements = 5000;
    a.populationCible = 30;
    PeriodeReseau p1;
    p1.libelle = QStringLiteral("Mois 1");
    p1.nouveaux = 10;
    p1.participants = 10;
    p1.adhesions = 1000;
    // The copy keeps the 10 newcomers and the 1000 of new memberships; only the label, the total
    // of participants and the payments differ.
    PeriodeReseau p2 = p1;
    p2.libelle = QStringLiteral("Mois 2");
    p2.participants = 20;
    p2.paiements = 200;
    a.periodes = {p1, p2};
    return a.versJson();
}

QStringList nomsStockes()
{
    // Reads the store, not the screen, in stored order; a missing entry or one that is not an
    // array gives an empty list.
    QStringList n;
    const JsonPtr l = Local::lire(cleRisques);
    if (l && l->is_array())
        for (const Json &m : *l)
            n << json::texte(m, "nom");
    return n;
}

void taperRisque(QWidget *page, const char *champ, const QString &texte)
{
    auto *c = page->findChild<QLineEdit *>(QLatin1String(champ));
    // QVERIFY returns from this helper alone, so after a failure here the calling test still runs
    // its next lines.
    QVERIFY(c);
    c->setFocus();
    c->setText(texte); // as typed: the page follows every change of the text
}

QString classeAffichee(QWidget *editeur)
{
    return editeur->findChild<QLabel *>(QStringLiteral("classe"))->text();
}

} // namespace

class TestRisquesPages : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The environment comes before the navigator and its pages, and cleanup destroys them in
        // the reverse order, so that no page outlives it.
        m_env = std::make_unique<EnvironnementPages>();
        m_nav = std::make_unique<ui::Navigateur>();
        m_nav->definirRacine(new ui::Page);
        pages::zoneMessages(m_nav.get(), pages::Annonces::oui);
    }
    void cleanup()
    {
        m_nav.reset();
        m_env.reset();
    }

    void nouvelleSansRienTaper()
    {
        Local::ecrire(cleRisques, Json::array({analyseStockee("Ancienne")}));
        RisquesReseauPage *liste = ouvrirListe();
        QCOMPARE(liste->liste()->model()->rowCount(), 1);
        // Without an index ouvrir starts a new analysis; with one it opens the stored analysis at
        // that position.
        liste->ouvrir();
        AnalyseReseauPage *e = editeur();
        QCOMPARE(classeAffichee(e), QStringLiteral("Indéterminé : données insuffisantes"));
        QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier);
        // A new analysis is placed before the existing ones and takes a default name, since
        // nothing was typed.
        QTRY_COMPARE(nomsStockes(), (QStringList{"Système analysé", "Ancienne"}));
        QTRY_COMPARE(liste->liste()->model()->rowCount(), 2);
        QCOMPARE(liste->liste()->model()->index(0, 0).data().toString(), QStringLiteral("Système analysé"));
        // The role just after Qt::UserRole carries the class shown for the row.
        QCOMPARE(liste->liste()->model()->index(0, 0).data(Qt::UserRole + 1).toString(),
            QStringLiteral("Indéterminé : données insuffisantes"));
        const Json premiere = (*Local::lire(cleRisques))[0];
        // The whole JSON is compared: saving an untouched analysis must store the default values
        // and the name, nothing else.
        QCOMPARE(premiere, (AnalyseReseau{.nom = QStringLiteral("Système analysé")}.versJson()));
    }

    void modifierLaDeuxiemeGardeLOrdre()
    {
        Local::ecrire(cleRisques, Json::array({analyseStockee("A"), analyseStockee("B", 1500), analyseStockee("C")}));
        RisquesReseauPage *liste = ouvrirListe();
        // Enter on the second card opens it.
        liste->liste()->setFocus();
        liste->liste()->setCurrentIndex(liste->liste()->model()->index(1, 0));
        QTest::keyClick(liste->liste(), Qt::Key_Return);
        AnalyseReseauPage *e = editeur();
        // The field shows the stored 1500 with a decimal, which proves that Enter opened B, as the
        // other two hold 0.
        QCOMPARE(e->findChild<QLineEdit *>(QStringLiteral("engagements"))->text(), QStringLiteral("1500.0"));
        taperRisque(e, "nom", QStringLiteral("B modifiée"));
        e->enregistrer();
        // An edited analysis is replaced at its own position, unlike a new one, which goes first.
        QTRY_COMPARE(nomsStockes(), (QStringList{"A", "B modifiée", "C"}));
    }

    void quitterSansEnregistrer()
    {
        Local::ecrire(cleRisques, Json::array({ponziStocke()}));
        // A copy of the stored JSON, compared at the end to show that leaving the editor wrote
        // nothing.
        const Json avant = *Local::lire(cleRisques);
        RisquesReseauPage *liste = ouvrirListe();
        liste->ouvrir(0);
        AnalyseReseauPage *e = editeur();
        QCOMPARE(classeAffichee(e), QStringLiteral("B · Système de Ponzi"));
        // Delete the first period, then add one: proposed "Mois 2" (one more
        // than the periods left), 2.5 newcomers recorded as 3; −4 is refused
        // with the dialog kept open, never recorded as 0, then 0 typed.
        dialogues_test::quand(QStringLiteral("dialoguePeriode"), [](QDialog *d) {
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("supprimer")), Qt::LeftButton);
        });
        // periode(0) opens the dialog on the first period and attendre waits for it to end, so the
        // handler above has to be registered already.
        attendre(e->periode(0));
        QCOMPARE(e->etat().periodes.size(), 1);
        QString propose;
        dialogues_test::quand(QStringLiteral("dialoguePeriode"), [&propose](QDialog *d) {
            propose = d->findChild<QLineEdit *>(QStringLiteral("champ0"))->text();
            dialogues_test::remplir(d, QStringLiteral("Nouveaux participants"), QStringLiteral("2.5"));
            dialogues_test::remplir(d, QStringLiteral("Participants en tout"), QStringLiteral("-4"));
            // Typed with a space between the thousands: it must be read as 1500, as the list text
            // and the reopened dialog confirm.
            dialogues_test::remplir(d, QStringLiteral("Argent des nouvelles adhésions"), QStringLiteral("1 500"));
            d->accept();
            // Kept open with what was typed and why; 0 typed then.
            QTRY_VERIFY(d->findChild<QLabel *>(QStringLiteral("erreurSaisie"))
                && !d->findChild<QLabel *>(QStringLiteral("erreurSaisie"))->text().isEmpty());
            QVERIFY(d->isVisible());
            // The fields are named by position from champ0, the label; champ2 is the total of
            // participants, champ3 the new memberships and champ4 the sales.
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("champ2"))->text(), QStringLiteral("-4"));
            dialogues_test::remplir(d, QStringLiteral("Participants en tout"), QStringLiteral("0"));
            d->accept();
        });
        attendre(e->periode());
        QCOMPARE(propose, QStringLiteral("Mois 2"));
        QCOMPARE(e->etat().periodes.size(), 2);
        QCOMPARE(e->etat().periodes[1].nouveaux, qint64(3));
        QCOMPARE(e->etat().periodes[1].participants, qint64(0));
        QCOMPARE(e->periodes()->count(), 2);
        // The row gives newcomers over participants, then the three amounts; the sales and
        // payments left untouched read 0.
        QCOMPARE(e->periodes()->item(1)->text(),
            QStringLiteral("Mois 2 · 3 nouveaux / 0\nAdhésions 1 500 · ventes 0 · payé 0"));
        // The stored 1500 of the edited period comes back as "1500.0".
        QString prerempli;
        dialogues_test::quand(QStringLiteral("dialoguePeriode"), [&prerempli](QDialog *d) {
            prerempli = d->findChild<QLineEdit *>(QStringLiteral("champ3"))->text();
            // Rejected because this opening only reads the prefilled text; the period must stay as
            // it is.
            d->reject();
        });
        attendre(e->periode(1));
        QCOMPARE(prerempli, QStringLiteral("1500.0"));
        QTest::keyClick(e, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->courante(), static_cast<ui::Page *>(liste));
        // One period was deleted and another added in the editor, yet the store is equal to the
        // copy and no operation waits in the queue.
        QCOMPARE(*Local::lire(cleRisques), avant);
        QVERIFY(Local::file().empty());
    }

    void nombreDemesureRefuse()
    {
        RisquesReseauPage *liste = ouvrirListe();
        liste->ouvrir();
        AnalyseReseauPage *e = editeur();
        // The dialog refuses a number beyond 10^12 and stays open as typed.
        int ouvertures = 0;
        // Counts the openings: a refusal must keep this same dialog on screen, not close it and
        // open a second one.
        dialogues_test::quand(QStringLiteral("dialoguePeriode"), [&ouvertures](QDialog *d) {
            ++ouvertures;
            dialogues_test::remplir(d, QStringLiteral("Ventes réelles à des clients"), QStringLiteral("2000000000000"));
            d->accept();
            QTRY_VERIFY(d->findChild<QLabel *>(QStringLiteral("erreurSaisie"))
                && !d->findChild<QLabel *>(QStringLiteral("erreurSaisie"))->text().isEmpty());
            QVERIFY(d->isVisible());
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("champ4"))->text(), QStringLiteral("2000000000000"));
            // The refused dialog does not close by itself, so it is rejected here to let the wait
            // on periode() end.
            d->reject();
        });
        attendre(e->periode());
        QCOMPARE(ouvertures, 1);
        QVERIFY(e->etat().periodes.isEmpty());
        // A refused field is said under the form, and saving is refused.
        taperRisque(e, "population", QStringLiteral("99999999999999"));
        // isVisible also needs the parents to be shown, which ouvrirListe took care of.
        QVERIFY(e->findChild<QLabel *>(QStringLiteral("erreurs"))->isVisible());
        e->enregistrer();
        // The editor is still the current page, so the refused save did not leave it.
        QCOMPARE(m_nav->courante(), static_cast<ui::Page *>(e));
    }

    void resultatEnDirect()
    {
        Local::ecrire(cleRisques, Json::array({ponziStocke()}));
        RisquesReseauPage *liste = ouvrirListe();
        QTest::qWait(50);
        QVERIFY(pages::sansDefilementLateral(m_nav.get()));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("risques_liste")));
        liste->ouvrir(0);
        AnalyseReseauPage *e = editeur();
        // The count follows from the values in ponziStocke: changing that sample can change the
        // number of alerts and the month of default below.
        QCOMPARE(e->findChildren<QLabel *>(QStringLiteral("alerte")).size(), 8);
        QVERIFY(e->findChild<QLabel *>(QStringLiteral("avisFraude")));
        QCOMPARE(e->findChild<QLabel *>(QStringLiteral("issueSimulation"))->text(),
            QStringLiteral("Cessation de paiement au mois 10."));
        // Month 36 ends at −8 000: a burgundy bar of its length, the sign in the amount.
        auto *caisse = e->findChild<BarresH *>(QStringLiteral("barresCaisse"));
        QCOMPARE(caisse->lignes().size(), 5);
        QCOMPARE(caisse->lignes().last().libelle, QStringLiteral("Mois 36"));
        QCOMPARE(caisse->lignes().last().couleur, std::optional<QColor>(theme::bord()));
        QCOMPARE(
            caisse->findChildren<QLabel *>(QStringLiteral("valeurBarre")).last()->text(), QStringLiteral("-8 000"));
        QTest::qWait(50);
        QVERIFY(pages::sansDefilementLateral(m_nav.get()));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("risques_analyse_fraude")));
        // The page already open is resized, so the layout has to adapt without being built again;
        // the desktop size comes back afterwards for the rest of the test.
        m_nav->resize(400, 600);
        QTest::qWait(50);
        QVERIFY(pages::sansDefilementLateral(m_nav.get()));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("risques_analyse_fraude_etroit")));
        m_nav->resize(1280, 800);

        // The class follows the typing: a real product whose sales cover
        // the payments many times over, nothing promised, nobody paid to
        // recruit.
        taperRisque(e, "rendement", QString());
        QTest::mouseClick(e->findChild<QAbstractButton *>(QStringLiteral("recrutement")), Qt::LeftButton);
        QTest::mouseClick(e->findChild<QAbstractButton *>(QStringLiteral("produit")), Qt::LeftButton);
        // The sample starts with paid recruitment on, so one click turns it off, while one click
        // turns the real product on.
        QVERIFY(e->etat().produit && !e->etat().recrutement);
        dialogues_test::quand(QStringLiteral("dialoguePeriode"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Ventes réelles à des clients"), QStringLiteral("50000"));
            d->accept();
        });
        // Adds a period with 50 000 of sales against the 200 paid in "Mois 2", a cover of 250
        // times, far beyond what the bar can show.
        attendre(e->periode());
        auto *parts = e->findChild<BarresH *>(QStringLiteral("barresParts"));
        QCOMPARE(parts->lignes()[1].valeur, 100.0); // the coverage bar stops at 100
        QCOMPARE(parts->findChildren<QLabel *>(QStringLiteral("valeurBarre"))[1]->text(), QStringLiteral("100 %"));
        QVERIFY(!e->findChild<QLabel *>(QStringLiteral("avisFraude")));

        // No period and nothing alarming: no alert row, bars of months 3 to 36.
        m_nav->retour();
        QTRY_COMPARE(m_nav->courante(), static_cast<ui::Page *>(liste));
        AnalyseReseau propre;
        propre.produitReel = true;
        // Built straight from an analysis that was never stored, without passing by the list.
        auto *vide = new AnalyseReseauPage(orgRisques, propre);
        m_nav->empiler(vide);
        QTRY_COMPARE(m_nav->courante(), static_cast<ui::Page *>(vide));
        QVERIFY(vide->findChildren<QLabel *>(QStringLiteral("alerte")).isEmpty());
        QStringList mois;
        for (const LigneBarre &b : vide->findChild<BarresH *>(QStringLiteral("barresCaisse"))->lignes())
            mois << b.libelle;
        QCOMPARE(mois, (QStringList{"Mois 3", "Mois 6", "Mois 12", "Mois 24", "Mois 36"}));
        DocNuvra doc;
        // Takes the document out of the share sheet, then rejects the sheet so that the test goes
        // no further than the preview.
        dialogues_test::quand(QStringLiteral("feuillePartage"), [&doc](QDialog *d) {
            doc = static_cast<FeuillePartage *>(d)->document();
            d->reject();
        });
        attendre(vide->partager());
        QCOMPARE(doc.blocs[1].notes, QStringList{QStringLiteral("Aucune alerte avec les données saisies.")});
        // With no period entered, the third block of the document must have no row.
        QVERIFY(doc.blocs[2].rangees.isEmpty());
    }

    void parLeRegistre()
    {
        QVERIFY(registre::existe(QStringLiteral("RisquesReseauPage")));
        auto *p = registre::creer(QStringLiteral("RisquesReseauPage"), orgRisques, QString());
        QVERIFY(qobject_cast<RisquesReseauPage *>(p));
        m_nav->empiler(p);
        pages::montrer(m_nav.get(), {400, 600});
        // Nothing was written to the store in this test, so the page must show its message for an
        // empty list.
        QVERIFY(p->findChild<QLabel *>(QStringLiteral("aucune"))->isVisible());
        QTest::qWait(50);
        QVERIFY(pages::sansDefilementLateral(m_nav.get()));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("risques_liste_vide_etroit")));
    }

private:
    // Rows a test expects in the list have to be in the store before this call.
    RisquesReseauPage *ouvrirListe()
    {
        auto *p = new RisquesReseauPage(orgRisques);
        m_nav->empiler(p);
        pages::montrer(m_nav.get(), {1280, 800});
        return p;
    }
    AnalyseReseauPage *editeur()
    {
        // QTRY_VERIFY returns without a value on failure, which a function returning a pointer
        // cannot do; the lambda gives it a void function to leave.
        [&] { QTRY_VERIFY(qobject_cast<AnalyseReseauPage *>(m_nav->courante())); }();
        QTest::qWait(20);
        return qobject_cast<AnalyseReseauPage *>(m_nav->courante());
    }

    // Declared before m_nav: members are destroyed in reverse order, so the navigator goes first
    // even when cleanup has not run.
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ui::Navigateur> m_nav;
};

NUVRA_TEST_MAIN(TestRisquesPages)
#include "tst_risques_pages.moc"
