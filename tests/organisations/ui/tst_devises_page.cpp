// The currencies page: a single currency, a missing rate, the converter and
// a rate set by hand queued as one operation.
#include "platform/ui/champ_lu.h"
#include "base/horloge.h"
#include "pages/messages.h"
#include "platform/preferences_app.h"
#include "platform/traduction_qt.h"
#include "organisations/ui/devises_page.h"
#include "platform/ui/messages.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs the currencies page against a device copy of the rates that each test writes first. A test
// seeds the organisation, usually adds a currency copy under the same id, shows a page, then reads
// labels by object name and queued operations from the local store. Seeding must come before the
// page is built, and a dialog's answer must be registered before the call that opens it. Page
// updates arrive through the event loop, so the first check after showing a page retries.
Json org()
{
    return Json{{"id", "o1"}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}};
}

Json snapshot()
{
    Json s = Json::object();
    s["m"] = Json::array();
    s["mods"] = Json::array({"reunions", "epargne"});
    return s;
}

// The key ends with the id given by org(); if the two differ, the page finds no copy and behaves
// as in sansCopieNiReseau.
void devisesStockees(Json copie)
{
    Local::ecrire(QStringLiteral("devises_o1"), std::move(copie));
    Local::marquer(QStringLiteral("devises_o1"));
}

// A missing label gives an empty string, so comparing with a non-empty text fails cleanly instead
// of dereferencing null.
QString texte(QWidget *p, const QString &nom)
{
    auto *l = p->findChild<QLabel *>(nom);
    return l ? l->text() : QString();
}

} // namespace

class TestDevisesPage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function and each data row, so no queue or
    // stored copy passes from one to the next.
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    void uneSeuleDevise()
    {
        pages::semerOrg(org(), snapshot());
        devisesStockees(Json{{"codes", {"CDF"}}, {"taux", Json::object()}});
        DevisesPage p(org());
        pages::montrer(&p);
        QTRY_VERIFY(p.table().has_value());
        QTRY_VERIFY(p.findChild<QLabel *>(QStringLiteral("aucuneDevise")));
        QCOMPARE(texte(&p, QStringLiteral("aucuneDevise")),
            QStringLiteral("Aucune autre devise. Ajoute-en une pour définir un taux."));
        // The amount is typed with a decimal comma and shown with a point and two decimals. The
        // reference currency converts to itself, so no rate is needed.
        p.findChild<QLineEdit *>(QStringLiteral("montantConverti"))->setText(QStringLiteral("12,5"));
        QCOMPARE(texte(&p, QStringLiteral("resultatConversion")), QStringLiteral("12.50 CDF"));
    }

    void tauxManquantPuisDefini()
    {
        pages::semerOrg(org(), snapshot());
        devisesStockees(Json{{"codes", {"CDF", "USD"}}, {"taux", Json::object()}});
        DevisesPage p(org());
        pages::montrer(&p);
        QTRY_VERIFY(p.findChild<QLabel *>(QStringLiteral("taux_USD")));
        QCOMPARE(texte(&p, QStringLiteral("taux_USD")), QStringLiteral("1 USD = taux non défini"));
        // The converter reports the missing rate before the test has typed any amount.
        QCOMPARE(
            texte(&p, QStringLiteral("resultatConversion")), QStringLiteral("Taux manquant : définis-le ci-dessous."));
        QCOMPARE(p.findChild<QPushButton *>(QStringLiteral("definir_USD"))->text(), QStringLiteral("Définir"));

        // 0 keeps the dialog open with why under the field, and queues
        // nothing once cancelled; 2800 queues one rate, shown at once.
        dialogues_test::quand(QStringLiteral("dialogueTaux"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Taux de change"), QStringLiteral("0"));
            d->accept();
            QVERIFY(d->isVisible());
            auto *champ = d->findChild<QLineEdit *>();
            QCOMPARE(champ->text(), QStringLiteral("0"));
            QVERIFY(champ->property("erreur").toBool());
            QCOMPARE(ui::ChampLu::de(champ)->refus(),
                QStringLiteral("Taux de change : indique un nombre supérieur à zéro."));
            d->reject();
        });
        // The handler above has to reject the dialog itself: the refused accept leaves it open,
        // and this wait ends only once definir is done.
        attendre(p.definir(QStringLiteral("USD"), QStringLiteral("CDF")));
        QVERIFY(Local::file().empty());
        dialogues_test::quand(QStringLiteral("dialogueTaux"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Taux de change"), QStringLiteral("2800"));
            d->accept();
        });
        attendre(p.definir(QStringLiteral("USD"), QStringLiteral("CDF")));
        const Json op = pages::derniereOp();
        QCOMPARE(json::texte(op, "type"), QStringLiteral("taux"));
        QCOMPARE(json::texte(op.at("taux"), "devise_source"), QStringLiteral("USD"));
        QCOMPARE(json::nombre(op.at("taux"), "taux"), 2800.0);
        // Retried because the label is refreshed after the rate is queued; the seeded copy held no
        // rate, so this text can only come from definir.
        QTRY_COMPARE(texte(&p, QStringLiteral("taux_USD")), QStringLiteral("1 USD = 2800.0 CDF"));
        p.findChild<QLineEdit *>(QStringLiteral("montantConverti"))->setText(QStringLiteral("12,5"));
        // 12.5 × 2800 = 35000, again with two decimals.
        QCOMPARE(texte(&p, QStringLiteral("resultatConversion")), QStringLiteral("35000.00 CDF"));
        QVERIFY(pages::capturer(&p, QStringLiteral("devises_page")));
        pages::pourChaqueAffichage([](QSize taille, const QString &suffixe) {
            // A new page for each size, so the rate must be read back from what definir left on
            // the device, not from the state of the first page.
            DevisesPage vue(org());
            pages::montrer(&vue, taille);
            QTRY_COMPARE(texte(&vue, QStringLiteral("taux_USD")), QStringLiteral("1 USD = 2800.0 CDF"));
            QVERIFY(pages::capturer(&vue, QStringLiteral("devises_page") + suffixe));
            QVERIFY(pages::sansDefilementLateral(&vue));
        });
    }

    // The program shows in French from its start: a rate typed the French
    // way is queued and kept in the same fixed forms whatever the locale
    // (a number with a point, an ISO day), never in French.
    void tauxEnFileSansLaLangue_data()
    {
        QTest::addColumn<bool>("francais");
        QTest::newRow("langue du système (C)") << false;
        QTest::newRow("français, comme le programme") << true;
    }
    void tauxEnFileSansLaLangue()
    {
        QFETCH(bool, francais);
        // Set before the page exists, since a QLocale built by default takes the default in force
        // at that moment.
        QLocale::setDefault(francais ? traduction::localeFrancaise() : QLocale::c());
        // The default locale belongs to the whole process. The guard restores it even when a
        // failed check returns early, and, being declared before the page, it runs after the page
        // is destroyed.
        const auto retour = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        pages::semerOrg(org(), snapshot());
        devisesStockees(Json{{"codes", {"CDF", "USD"}}, {"taux", Json::object()}});
        DevisesPage p(org());
        pages::montrer(&p);
        QTRY_VERIFY(p.findChild<QLabel *>(QStringLiteral("taux_USD")));
        dialogues_test::quand(QStringLiteral("dialogueTaux"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Taux de change"), QStringLiteral("2800,5"));
            d->accept();
        });
        attendre(p.definir(QStringLiteral("USD"), QStringLiteral("CDF")));
        const Json op = pages::derniereOp();
        const Json &taux = op.at("taux");
        // Compares the JSON text, not a double: a rate queued as a string would show its quotes,
        // and one in French form would show a comma.
        QCOMPARE(taux.at("taux").dump(), std::string("2800.5"));
        const QString jour = json::texte(taux, "date_effet");
        // The pattern is checked on its own so that the written form is fixed, digits and dashes
        // included; the next check covers only the value.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$")).match(jour).hasMatch(), qPrintable(jour));
        // Compared with the application's clock, not the system date, because the queued day has
        // to follow that clock.
        QCOMPARE(QDate::fromString(jour, Qt::ISODate), Horloge::aujourdhui());
    }

    // The currency copy is deliberately left unwritten here, so the page has to explain its empty
    // state instead of showing a table.
    void sansCopieNiReseau()
    {
        pages::semerOrg(org(), snapshot());
        DevisesPage p(org());
        pages::montrer(&p);
        QTRY_VERIFY(
            texte(&p, QStringLiteral("etatDevises")).startsWith(QStringLiteral("Les devises ne sont pas encore")));
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestDevisesPage)
#include "tst_devises_page.moc"
