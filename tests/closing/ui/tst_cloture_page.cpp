// The closing page: an organisation with nothing to close, one currency with
// a table listing another, picking the currency of the consolidated
// share-out (no second load), shares that only the reference currency
// follows, a failed load, the report handed to the share sheet, and the
// page at desktop and at the smallest window size.
#include "base/horloge.h"
#include "base/theme.h"
#include "closing/ui/cloture_page.h"
#include "core/horsligne.h"
#include "documents/ui/partage.h"
#include "platform/preferences_app.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/attente.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "support/numerote.h"

#include <QComboBox>
#include <QScrollBar>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tst_clopage {

Json orgCloture(const char *id = "o1")
{
    return Json{{"id", id}, {"nom", "AVEC Mwangaza"}, {"devise_reference", "CDF"}};
}

Json membresCloture(int n)
{
    Json l = Json::array();
    for (int i = 1; i <= n; ++i)
        l.push_back(Json{{"id", numerote("m", i)}, {"organisation_id", "o1"}, {"numero", i},
            {"nom_complet", numerote("Membre numéro ", i)}, {"actif", true}});
    return l;
}

Json mvt(const char *id, const char *membre, const char *type, double montant, const char *devise = "CDF",
    const char *date = "2025-03-01")
{
    Json m = {{"id", id}, {"organisation_id", "o1"}, {"type", type}, {"montant", montant}, {"devise_code", devise},
        {"date_mouvement", date}};
    if (membre)
        m["membre_id"] = membre;
    return m;
}

// Three members saving in CDF; member 2 also in USD when deuxDevises.
Json copieCloture(bool deuxDevises, bool parts = false)
{
    Json mv = Json::array(
        {mvt("e1", "m1", "epargne", 10000), mvt("e2", "m2", "epargne", 20000), mvt("e3", "m3", "epargne", 5000),
            mvt("i1", nullptr, "remboursement_interet", 1500), mvt("d1", nullptr, "depense", 500)});
    mv[4]["details"] = {{"motif", "Cahiers"}};
    if (deuxDevises)
        mv.push_back(mvt("u1", "m2", "epargne", 15, "USD"));
    Json cfg = {{"cycle_debut", "2025-01-01"}};
    if (parts)
        cfg["parts"] = {{"actif", true}, {"valeur", 1000}};
    return Json{{"m", membresCloture(3)}, {"mv", mv}, {"cfg", cfg},
        {"reun",
            Json::array({Json{{"id", "r1"}, {"numero", 1}, {"date_reunion", "2025-03-01"},
                {"bilan", {{"caisse", {{"CDF", {{"attendu", 35000}, {"compte", 35000}}}}}}}}})},
        {"mods", Json::array({"reunions", "epargne", "cloture"})}};
}

void devisesCloture(Json copie)
{
    Local::ecrire(QStringLiteral("devises_o1"), std::move(copie));
    Local::marquer(QStringLiteral("devises_o1"));
}

QStringList valeurs(QWidget *carte)
{
    QStringList r;
    for (QWidget *l : carte->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!l->accessibleName().isEmpty())
            r << l->accessibleName();
    return r;
}

QStringList colonne(QTableView *t, int j)
{
    QStringList r;
    for (int i = 0; i < t->model()->rowCount(); ++i)
        r << t->model()->index(i, j).data().toString();
    return r;
}

QStringList entetes(QTableView *t)
{
    QStringList r;
    for (int j = 0; j < t->model()->columnCount(); ++j)
        r << t->model()->headerData(j, Qt::Horizontal).toString();
    return r;
}

class TestCloturePage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
        Horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(10, 0)));
    }
    void cleanup()
    {
        Horloge::reel();
        Pref::animations.definir(true);
        m_env.reset();
    }

    // Nothing to close, and the currencies cannot be loaded (no copy, no
    // server): no word about the currencies, no consolidated card, the
    // report button there but disabled.
    void rienAClore()
    {
        Json copie = copieCloture(false);
        copie["mv"] = Json::array();
        const Json org = pages::semerOrg(orgCloture(), copie);
        auto *page = new CloturePage(org);
        pages::Fenetre f(page, {1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QLabel *>(QStringLiteral("aucuneDonnee")), NUVRA_ATTENTE_MS);
        QCOMPARE(page->barre()->titre(), QStringLiteral("Clôture de cycle"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("aucuneDonnee"))->text(),
            QStringLiteral("Aucune donnée à clôturer pour le moment."));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("carteRapportGeneral")));
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("carteConsolidee")));
        auto *rapport = page->findChild<QPushButton *>(QStringLiteral("boutonRapport"));
        QVERIFY(rapport->isVisible());
        QVERIFY(!rapport->isEnabled());
        QVERIFY(pages::messages(&f.nav).isEmpty());
        QVERIFY(!page->deviseChoisie());
    }

    // One currency, a table listing a second one: one "En" row, one
    // equivalent; picking a currency rebuilds without loading again.
    void choixDeLaDevise()
    {
        devisesCloture(Json{{"codes", {"CDF", "USD", "EUR"}}, {"taux", {{"USD", 2800}}}});
        const Json org = pages::semerOrg(orgCloture(), copieCloture(false));
        auto *page = new CloturePage(org);
        QSignalSpy chargements(page, &PageOrg::affichee);
        QSignalSpy constructions(page, &CloturePage::construite);
        pages::Fenetre f(page, {1280, 800});
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("carteConsolidee")));
        auto *carte = page->findChild<QWidget *>(QStringLiteral("carteConsolidee"));
        const QStringList v = valeurs(carte);
        QCOMPARE(v.filter(QStringLiteral("En ")), QStringList{QStringLiteral("En CDF : 36 000,00 CDF")});
        QVERIFY2(v.contains(QStringLiteral("TOTAL GÉNÉRAL : 36 000,00 CDF")), qPrintable(v.join(u'|')));
        // (EUR has no rate: with the money in one currency it is not said.)
        QCOMPARE(v.filter(QStringLiteral("Ce qui équivaut à")),
            QStringList{QStringLiteral("Ce qui équivaut à : 12,86 USD")});
        QCOMPARE(page->deviseChoisie(), std::optional<QString>(QStringLiteral("CDF")));
        auto *liste = page->findChild<QComboBox *>(QStringLiteral("deviseConsolidee"));
        QCOMPARE(liste->count(), 3);
        QCOMPARE(liste->currentText(), QStringLiteral("CDF"));

        liste->setCurrentText(QStringLiteral("EUR"));
        QTRY_COMPARE(constructions.count(), 2);
        QCOMPARE(page->deviseChoisie(), std::optional<QString>(QStringLiteral("EUR")));
        carte = page->findChild<QWidget *>(QStringLiteral("carteConsolidee"));
        auto *membres = carte->findChild<QTableView *>(QStringLiteral("partageConsolide"));
        QVERIFY(membres);
        QCOMPARE(colonne(membres, 0),
            (QStringList{QStringLiteral("1. Membre numéro 1"), QStringLiteral("2. Membre numéro 2"),
                QStringLiteral("3. Membre numéro 3")}));
        QCOMPARE(colonne(membres, 1), QStringList(3, QStringLiteral("taux manquant")));
        QCOMPARE(chargements.count(), 1);
        QCOMPARE(
            page->findChild<QComboBox *>(QStringLiteral("deviseConsolidee"))->currentText(), QStringLiteral("EUR"));

        // The report follows the chosen currency.
        DocNuvra doc;
        dialogues_test::quand(QStringLiteral("feuillePartage"), [&doc](QDialog *d) {
            doc = static_cast<FeuillePartage *>(d)->document();
            d->reject();
        });
        attendre(page->partagerRapport());
        QCOMPARE(doc.titre, QStringLiteral("Rapport de clôture du cycle"));
        QVERIFY(doc.avecExcel);
        bool consolide = false;
        for (const BlocDoc &b : doc.blocs)
            consolide |= b.titre == QStringLiteral("Partage consolidé : tout converti en EUR");
        QVERIFY(consolide);
    }

    // Shares drive the reference currency only; the members are one table
    // whose columns are the lines of a member's card.
    void sectionsEtMembres()
    {
        devisesCloture(Json{{"codes", {"CDF", "USD"}}, {"taux", {{"USD", 2800}}}});
        const Json org = pages::semerOrg(orgCloture(), copieCloture(true, true));
        auto *page = new CloturePage(org);
        pages::Fenetre f(page, {1280, 800});
        QTRY_VERIFY(page->findChild<QTableView *>(QStringLiteral("membres_USD")));
        QCOMPARE(page->sections().size(), 2);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("modePartage_CDF"))->text(),
            QStringLiteral("Partage au prorata des parts."));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("modePartage_USD"))->text(),
            QStringLiteral("Partage au prorata de l'épargne."));
        auto *usd = page->findChild<QTableView *>(QStringLiteral("membres_USD"));
        auto *cdf = page->findChild<QTableView *>(QStringLiteral("membres_CDF"));
        QVERIFY(!entetes(usd).contains(QStringLiteral("Parts")));
        QVERIFY(entetes(cdf).contains(QStringLiteral("Parts")));
        QVERIFY(entetes(cdf).contains(QStringLiteral("Part du total des parts")));
        // The members, then the total row.
        QCOMPARE(colonne(cdf, 1),
            (QStringList{QStringLiteral("Membre numéro 1"), QStringLiteral("Membre numéro 2"),
                QStringLiteral("Membre numéro 3"), QStringLiteral("TOTAL")}));
        QCOMPARE(colonne(usd, entetes(usd).indexOf(QStringLiteral("Épargne")))[1], QStringLiteral("15,00 USD"));
        // The total row stands out, bold in the action colour.
        const QModelIndex total = cdf->model()->index(cdf->model()->rowCount() - 1, 1);
        QVERIFY(total.data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(total.data(Qt::ForegroundRole).value<QColor>(), theme::em());
        QVERIFY(!cdf->model()->index(0, 1).data(Qt::FontRole).value<QFont>().bold());
        // The consolidated card shows both sections and each member converted.
        const QStringList v = valeurs(page->findChild<QWidget *>(QStringLiteral("carteConsolidee")));
        QVERIFY2(v.contains(QStringLiteral("En USD : 15,00 USD")), qPrintable(v.join(u'|')));

        // The cycle totals open from the keyboard.
        auto *totaux = page->findChild<QToolButton *>(QStringLiteral("totaux_CDF"));
        auto *detail = page->findChild<QWidget *>(QStringLiteral("detailTotaux_CDF"));
        QVERIFY(!detail->isVisible());
        totaux->setFocus();
        QTest::keyClick(totaux, Qt::Key_Space);
        QTRY_VERIFY(detail->isVisible());
        QStringList lignes;
        for (QWidget *w : detail->findChildren<QWidget *>(QStringLiteral("ligne")))
            lignes << w->accessibleName();
        QVERIFY2(
            lignes.contains(QStringLiteral("TOTAL DES SORTIES : \u2212 500,00 CDF")), qPrintable(lignes.join(u'|')));
        QVERIFY(lignes.contains(QStringLiteral("Cahiers : 500,00 CDF")));

        QVERIFY(pages::capturer(&f.nav, QStringLiteral("cloture_page_1280x800")));
        page->defilement()->ensureWidgetVisible(cdf, 0, 0);
        QTest::qWait(30);
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("cloture_page_membres_1280x800")));
        // Every heading is whole, the last one ("Reste dû (peut se racheter)") too.
        // (A new palette builds the page again: the tables are looked up each time.)
        const auto membres = [page](const char *code) {
            return page->findChild<QTableView *>(QStringLiteral("membres_") + QLatin1String(code));
        };
        const auto entiers = [&]() {
            for (QTableView *t : {membres("USD"), membres("CDF")}) {
                QHeaderView *h = t->horizontalHeader();
                for (int c = 0; c < h->count(); ++c)
                    if (h->sectionSize(c) < h->sectionSizeHint(c)) {
                        qWarning() << "colonne coupée :" << entetes(t).value(c) << h->sectionSize(c)
                                   << h->sectionSizeHint(c);
                        return false;
                    }
            }
            return true;
        };
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            f.nav.resize(taille);
            QTRY_COMPARE(page->width(), taille.width());
            QTRY_VERIFY(entiers());
            // A desktop shows every column, long headings on two lines: no
            // sideways bar; the width beyond the texts shared by the
            // columns, none left empty after them.
            QTRY_VERIFY(!membres("CDF")->horizontalScrollBar()->isVisible());
            QTRY_VERIFY(pages::colonnesAjustees(membres("CDF")));
            QTRY_VERIFY(pages::colonnesAjustees(membres("USD")));
            // Built again in the palette shown: a total in the action colour
            // stands out from the rows' ground.
            QTableView *t = membres("CDF");
            const QColor fond = t->palette().color(QPalette::Base);
            const QAbstractItemModel *m = t->model();
            const QColor total =
                m->index(m->rowCount() - 1, m->columnCount() - 2).data(Qt::ForegroundRole).value<QColor>();
            QVERIFY2(pages::contraste(total, fond) >= 4.5, qPrintable(total.name() + u' ' + fond.name()));
            if (auto *totaux = page->findChild<QToolButton *>(QStringLiteral("totaux_CDF")); !totaux->isChecked())
                QTest::keyClick(totaux, Qt::Key_Space);
            QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("detailTotaux_CDF"))->isVisible());
            page->defilement()->ensureWidgetVisible(membres("CDF"), 0, 0);
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("cloture_page_membres") + suffixe));
        });
        f.nav.resize(1280, 800);
        QTRY_COMPARE(page->width(), 1280);
        page->defilement()->ensureWidgetVisible(page->findChild<QWidget *>(QStringLiteral("carteConsolidee")), 0, 0);
        QVERIFY(pages::sansDefilementLateral(&f.nav));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("cloture_page")));
    }

    // A bank's loan in the box: the money expected covers the payouts, but
    // part of it must go back to the bank, so the warning holds the payouts
    // against the group's own money and names the bank and the member whose
    // loan her savings do not cover. At a laptop's and a desktop's size.
    void partageAvecLArgentDUnBailleur()
    {
        Json copie = copieCloture(false);
        Json &mv = copie["mv"];
        Json pret = mvt("b1", nullptr, "pret_recu", 50000);
        pret["details"] = {{"bailleur_id", "bq"}, {"bailleur", "Banque Tujenge"}};
        mv.push_back(pret);
        Json sortie = mvt("c1", "m3", "decaissement_credit", 30000);
        sortie["credit_id"] = "cr3";
        mv.push_back(sortie);
        copie["cr"] = Json::array({Json{{"id", "cr3"}, {"organisation_id", "o1"}, {"membre_id", "m3"},
            {"capital", 30000}, {"taux", 0}, {"devise_code", "CDF"}, {"date_octroi", "2025-03-01"},
            {"echeance", "2025-09-01"}, {"statut", "en_cours"}}});
        auto *page = new CloturePage(pages::semerOrg(orgCloture(), copie));
        pages::Fenetre f(page, {1280, 800});
        QTRY_VERIFY(page->findChild<QTableView *>(QStringLiteral("membres_CDF")));
        auto *alerte = page->findChild<QLabel *>(QStringLiteral("ecartPartage_CDF"));
        QVERIFY(alerte);
        const QString texte = alerte->text();
        QCOMPARE(texte,
            QStringLiteral("Le partage verse 31 500,00 CDF, soit 25 500,00 CDF de plus que l'argent propre du groupe "
                           "(6 000,00 CDF : l'argent attendu dans les caisses, 56 000,00 CDF, moins 50 000,00 CDF "
                           "encore dus aux bailleurs : Banque Tujenge 50 000,00 CDF). Les membres seraient payés "
                           "avec de l'argent que le groupe doit rembourser. Dettes non couvertes par l'épargne : "
                           "Membre numéro 3 (25 000,00 CDF)."));
        // Light and dark (a new palette builds the page again: the warning
        // is looked up each time), its words readable on its ground.
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            f.nav.resize(taille);
            QTRY_COMPARE(page->width(), taille.width());
            // Brought into view on the page as built last (a new palette
            // builds it again): still there and in view once the events
            // queued meanwhile have run, as when it is pictured.
            QWidget *vue = page->defilement()->viewport();
            QPointer<QLabel> a;
            QTRY_VERIFY([&] {
                a = page->findChild<QLabel *>(QStringLiteral("ecartPartage_CDF"));
                if (!a)
                    return false;
                page->defilement()->ensureWidgetVisible(a, 0, 40);
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                const int y = a ? a->mapTo(vue, QPoint(0, 0)).y() : -1;
                return a && y >= 0 && y + a->height() <= vue->height();
            }());
            QCOMPARE(a->text(), texte);
            const QColor encre = a->palette().color(QPalette::WindowText);
            QVERIFY2(pages::contraste(encre, theme::couleurFondAlerte()) >= 4.5,
                qPrintable(encre.name() + u' ' + theme::couleurFondAlerte().name()));
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("cloture_page_argent_propre") + suffixe));
        });
    }

    // A failed load: the readable sentence and no button bar.
    void chargementEchoue()
    {
        auto *page = new CloturePage(orgCloture("inconnue"));
        pages::Fenetre f(page, {1280, 800});
        QTRY_VERIFY_WITH_TIMEOUT(!page->erreur().isEmpty(), NUVRA_ATTENTE_MS);
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("boutonRapport"))->isVisible());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("carteRapportGeneral")));
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

} // namespace tst_clopage

using tst_clopage::TestCloturePage;

NUVRA_TEST_MAIN(TestCloturePage)
#include "tst_cloture_page.moc"
