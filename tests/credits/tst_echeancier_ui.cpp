#include "credits/echeancier_ui.h"

#include <QtTest>

class TestEcheancierUi : public QObject
{
    Q_OBJECT
private slots:
    void actifs_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Json>("cfg");
        QTest::addColumn<bool>("actifs");
        QTest::newRow("avec par defaut") << "avec" << Json::object() << false;
        QTest::newRow("microfinance par defaut") << "microfinance" << Json::object() << true;
        QTest::newRow("libre") << "libre" << Json{{"echeanciers", "oui"}} << true;
        QTest::newRow("choix de la configuration") << "avec" << Json{{"echeanciers", true}} << true;
        QTest::newRow("choix contraire") << "cooperative" << Json{{"echeanciers", false}} << false;
        QTest::newRow("type inconnu") << "" << Json() << false;
    }
    void actifs()
    {
        QFETCH(QString, type);
        QFETCH(Json, cfg);
        QFETCH(bool, actifs);
        const Json org = {{"types_organisation", {{"code", u8(type)}}}};
        QCOMPARE(echeancier_ui::echeanciersActifs(org, cfg), actifs);
    }
};

QTEST_GUILESS_MAIN(TestEcheancierUi)
#include "tst_echeancier_ui.moc"
