#include "base/json.h"
#include "base/erreurs.h"
#include <QtTest>

class TestJson : public QObject
{
    Q_OBJECT
private slots:
    void ordreEtNombres()
    {
        const Json j = json::decoder(std::string(R"({"z":1,"a":5000.0,"m":5000,"t":"x"})"));
        QCOMPARE(qs(json::encoder(j)), QStringLiteral(R"({"z":1,"a":5000.0,"m":5000,"t":"x"})"));
        QVERIFY(json::estEntier(j["m"]));
        QVERIFY(!json::estEntier(j["a"]));
    }
    void lecteursTolerants()
    {
        const Json j = json::decoder(std::string(R"({"n":"12","b":1,"l":{},"m":[]})"));
        QCOMPARE(json::nombre(j, "n", 7), 7.0);
        QCOMPARE(json::booleen(j, "b", true), true);
        QVERIFY(json::liste(j, "l").is_array());
        QVERIFY(json::carte(j, "m").is_object());
        QCOMPARE(json::texte(j, "absent", QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(json::texte(Json::array(), "x"), QString());
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, json::decoder(std::string("{pas du json")));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
