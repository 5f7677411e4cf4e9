/*
 * Checks how an organisation's settings are read from loosely typed JSON, and what is computed
 * from its movements: fines still owed and shares held. The settings tests feed a reader absent,
 * mistyped or out-of-range values, then compare the normalised object written back as text. The
 * movement tests give small lists of rows whose totals can be worked out by hand. The slots share
 * no state, so each can be run alone.
 */
#include "support/json_test.h"
#include "engine/regles.h"
#include "engine/reglages.h"

#include <QCryptographicHash>
#include <QtTest>

namespace {
QString enc(const Json &j)
{
    return qs(json::encoder(j));
}
// Reads up to the terminating zero. It serves the expected texts that hold accents or are joined
// from several raw literals.
QString texte16(const char16_t *t)
{
    return QString::fromUtf16(t);
}
} // namespace

class TestRegles : public QObject
{
    Q_OBJECT
private slots:
    void parts()
    {
        // With no settings at all the bounds are 1 and 5, but shares are not usable.
        ConfigParts p = ConfigParts::de(Json::object());
        QVERIFY(!p.utilisable());
        QCOMPARE(p.min, 1);
        QCOMPARE(p.max, 5);
        // A minimum below zero is raised to 0, and numbers typed as text are read: "-2" gives 0,
        // "500" gives 500.0.
        p = ConfigParts::de(J(R"({"parts":{"min":"-2","max":1,"actif":true,"valeur":"500"}})"));
        QCOMPARE(p.min, 0);
        QCOMPARE(p.max, 1);
        QCOMPARE(p.valeur, 500.0);
        QVERIFY(p.utilisable());
        // A maximum under the minimum is raised to it, 2 becoming 4, so the range is not empty.
        // The text "true" does not switch shares on: a real boolean is needed.
        p = ConfigParts::de(J(R"({"parts":{"min":4,"max":2,"actif":"true","valeur":100}})"));
        QCOMPARE(p.min, 4);
        QCOMPARE(p.max, 4);
        QVERIFY(!p.actif);
        QCOMPARE(enc(p.versJson()), QStringLiteral(R"({"actif":false,"valeur":100.0,"min":4,"max":4})"));
    }

    void groupeEtRetard()
    {
        // An empty block takes the defaults of the organisation's type: 25 members and a credit
        // multiple of 3 for "avec".
        ConfigGroupe g = ConfigGroupe::de(J(R"({"regles_groupe":{}})"), QStringLiteral("avec"));
        QCOMPARE(enc(g.versJson()),
            QStringLiteral(R"({"membres_max":25,"parts_cycle_max":0,"credit_multiple":3.0,"interet_mode":"fin"})"));
        // Under "cooperative" the absent multiple gives 0.0, and membres_max gives 0 despite the
        // text "40". A fractional 12.7 is cut to 12, not rounded.
        g = ConfigGroupe::de(
            J(R"({"regles_groupe":{"membres_max":"40","parts_cycle_max":12.7,"interet_mode":"octroi"}})"),
            QStringLiteral("cooperative"));
        QCOMPARE(enc(g.versJson()),
            QStringLiteral(R"({"membres_max":0,"parts_cycle_max":12,"credit_multiple":0.0,"interet_mode":"octroi"})"));

        // An unknown mode falls back to "pourcentage" and a null repetee to true. An empty
        // taux_interet means no rate of its own, written back as null.
        ConfigRetard r =
            ConfigRetard::de(J(R"({"retard_credit":{"mode":"autre","taux_interet":"","repetee":null,"taux":"2.5"}})"));
        QCOMPARE(r.mode, QStringLiteral("pourcentage"));
        QVERIFY(!r.tauxInteret);
        QVERIFY(r.repetee);
        QCOMPARE(r.taux, 2.5);
        QCOMPARE(enc(r.versJson()),
            QStringLiteral(
                R"({"taux_interet":null,"mode":"pourcentage","taux":2.5,"base":"reste_echeance","repetee":true,"montant":0.0})"));
        // Unreadable text is not the same as empty text: "abc" gives a rate of 0.0, where "" gave
        // none.
        r = ConfigRetard::de(J(
            R"({"retard_credit":{"mode":"fixe","taux_interet":"abc","repetee":false,"base":"initial","montant":500}})"));
        QCOMPARE(r.tauxInteret, 0.0);
        QVERIFY(!r.repetee);
        QCOMPARE(r.base, QStringLiteral("initial"));
        QCOMPARE(enc(r.versJson()),
            QStringLiteral(
                R"({"taux_interet":0.0,"mode":"fixe","taux":0.0,"base":"initial","repetee":false,"montant":500.0})"));
        QCOMPARE(ConfigRetard::bases().at(0).second, texte16(u"Capital + intérêt restant dû à l'échéance"));

        // Spaces around a number are accepted, and the unreadable "x" takes the default of 3. An
        // explicit 0 is kept and not replaced by a default.
        SeuilsAlertes s =
            SeuilsAlertes::de(J(R"({"alertes":{"absences_suite":" 4 ","retards_total":"x","jours_echeance":0}})"));
        QCOMPARE(enc(s.versJson()),
            QStringLiteral(
                R"({"absences_suite":4,"absences_total":3,"retards_total":3,"epargne_manquee":2,"jours_echeance":0})"));
    }

    void casEtSanctions()
    {
        // The entry that is not an object is dropped. A missing code is filled from the name and a
        // missing currency from the organisation's. The amount typed as text, "5000", gives 0.0
        // here, unlike the sanctions below, where "300" gives 300.0.
        const ConfigCasSociaux c = ConfigCasSociaux::de(
            J(R"({"cas_sociaux":{"actif":true,"liste":[{"nom":"Décès","montant":"5000"},3,{"code":"m","nom":"Maladie","montant":2000,"devise":"USD"}]}})"),
            QStringLiteral("CDF"));
        QCOMPARE(enc(c.versJson()),
            texte16(uR"({"actif":true,"liste":[{"code":"Décès","nom":"Décès","montant":0.0,"devise":"CDF"},)"
                    uR"({"code":"m","nom":"Maladie","montant":2000.0,"devise":"USD"}]})"));

        // Once the sanctions key is present, even empty, the older sanction_retard is ignored;
        // otherwise a list emptied on purpose would fill up again.
        auto s = regles::sanctionsDe(J(R"({"sanctions":[],"sanction_retard":{"montant":500}})"), QStringLiteral("CDF"));
        QVERIFY(s.isEmpty());
        // Without that key the older settings are converted: a late fine of 0 gives no sanction,
        // the entry "x" is dropped, and a missing name becomes "Sanction".
        s = regles::sanctionsDe(J(R"({"sanction_retard":{"montant":0},
            "autres_penalites":["x",{"nom":"Bavardage"},{"montant":"200","devise":"USD"}]})"),
            QStringLiteral("CDF"));
        QCOMPARE(s.size(), 2);
        QCOMPARE(enc(s[0].versJson()),
            QStringLiteral(
                R"({"code":"ancienne_1","nom":"Bavardage","montant":0.0,"devise":"CDF","declencheur":"aucun","gravite":"normale"})"));
        QCOMPARE(enc(s[1].versJson()),
            QStringLiteral(
                R"({"code":"ancienne_2","nom":"Sanction","montant":200.0,"devise":"USD","declencheur":"aucun","gravite":"normale"})"));
        // value(0) gives a default-built sanction when the list is empty, so a failure shows as a
        // difference in text and not as an access out of range.
        s = regles::sanctionsDe(J(R"({"sanction_retard":{"montant":"300"}})"), QStringLiteral("CDF"));
        QCOMPARE(enc(s.value(0).versJson()),
            texte16(
                uR"({"code":"retard","nom":"Retard à la réunion","montant":300.0,"devise":"CDF","declencheur":"retard","gravite":"normale"})"));
        QCOMPARE(enc(s.value(0).details()),
            texte16(uR"({"categorie":"Retard à la réunion","code":"retard","gravite":"normale"})"));
    }

    void amendes()
    {
        // A fine due adds; a cancellation, or a sanction marked as a debt, takes away. Member a
        // ends at 1000 - 1000 = 0 and is left out, as is c, who only paid. For b the plain
        // sanction of 300 changes nothing: 700 - 200 = 500. The row without a member is skipped.
        const Json m = J(R"([
            {"membre_id":"a","type":"amende_due","devise_code":"CDF","montant":1000},
            {"membre_id":null,"type":"amende_due","devise_code":"CDF","montant":50},
            {"membre_id":"b","type":"amende_due","devise_code":"USD","montant":0.1},
            {"membre_id":"c","type":"sanction","devise_code":"CDF","montant":300,"details":{"dette":true}},
            {"membre_id":"b","type":"amende_due","devise_code":"USD","montant":0.2},
            {"membre_id":"b","type":"sanction","devise_code":"CDF","montant":300},
            {"membre_id":"a","type":"sanction","devise_code":"CDF","montant":1000,"details":{"dette":true}},
            {"membre_id":"b","type":"amende_due","devise_code":"CDF","montant":700},
            {"membre_id":"b","type":"amende_annulee","devise_code":"CDF","montant":200}])");
        const Json d = regles::amendesDues(m);
        QCOMPARE(enc(d), QStringLiteral(R"({"b":{"USD":0.3,"CDF":500.0}})"));
        // A bare sum of 0.1 and 0.2 gives 0.30000000000000004, so the total has to be rounded.
        QCOMPARE(d["b"]["USD"].get<double>(), 0.3); // exactly the double nearest to 0.3
        // Members and currencies in their order of appearance, a numeric id by its text.
        const Json plusieurs = J(R"([
            {"membre_id":"z","type":"amende_due","devise_code":"CDF","montant":1},
            {"membre_id":7,"type":"amende_due","devise_code":"USD","montant":2},
            {"membre_id":"a","type":"amende_due","devise_code":"CDF","montant":3},
            {"membre_id":"z","type":"amende_due","devise_code":"USD","montant":4},
            {"membre_id":"7","type":"amende_due","devise_code":"CDF","montant":5}])");
        // The number 7 and the text "7" fall under one key, with USD 2 from one row and CDF 5 from
        // the other.
        QCOMPARE(enc(regles::amendesDues(plusieurs)),
            QStringLiteral(R"({"z":{"CDF":1.0,"USD":4.0},"7":{"USD":2.0,"CDF":5.0},"a":{"CDF":3.0}})"));
    }

    void partsDetenues()
    {
        const ConfigParts p = ConfigParts::de(J(R"({"parts":{"actif":true,"valeur":500}})"));
        const Json m = J(R"([
            {"membre_id":"a","type":"epargne","montant":1200,"reunion_id":"r1"},
            {"membre_id":"a","type":"epargne","montant":300,"reunion_id":"r1"},
            {"membre_id":"b","type":"epargne","montant":1500,"details":{"parts":3},"reunion_id":"r1"},
            {"membre_id":"b","type":"retrait","montant":1000,"details":{"parts":2}},
            {"membre_id":"c","type":"sanction","montant":1000}])");
        // Rows without a share count are added up before dividing: (1200 + 300) / 500 = 3, where
        // dividing row by row would give 2 + 0. For b the stated counts are used, 3 bought less 2
        // withdrawn.
        QCOMPARE(enc(regles::partsParMembre(m, p)), QStringLiteral(R"({"b":1,"a":3})"));
        // Without a usable share value amounts cannot be turned into shares: a disappears, and b
        // keeps its stated counts.
        QCOMPARE(enc(regles::partsParMembre(m, ConfigParts::de(Json::object()))), QStringLiteral(R"({"b":1})"));
        // The filter leaves out the withdrawal, so b is back at 3.
        QCOMPARE(enc(regles::partsParMembre(m, p, [](Valeur x) { return json::vue(x, "type") == "epargne"; })),
            QStringLiteral(R"({"b":3,"a":3})"));
        QCOMPARE(regles::partsALaReunion(m, QStringLiteral("r1"), QStringLiteral("a"), p), 3);
        QCOMPARE(regles::partsALaReunion(m, QStringLiteral("r1"), QStringLiteral("b"), p), 3);
        QCOMPARE(regles::partsALaReunion(m, QStringLiteral("r2"), QStringLiteral("a"), p), 0);
    }

    void petitsLecteurs()
    {
        QCOMPARE(
            regles::typeCodeDe(J(R"({"types_organisation":{"code":"avec","nom":"AVEC"}})")), QStringLiteral("avec"));
        QCOMPARE(regles::typeCodeDe(J(R"({"types_organisation":null})")), QString());
        QCOMPARE(regles::debutCycle(J(R"({"cycle_debut":"2024-01-15T08:00:00Z"})")), QStringLiteral("2024-01-15"));
        // The date must have its zeros: "2024-1-5" is refused, not completed.
        QCOMPARE(regles::debutCycle(J(R"({"cycle_debut":"2024-1-5"})")), std::nullopt);
        QCOMPARE(regles::debutCycle(Json::object()), std::nullopt);
        // Someone late did attend; someone excused did not.
        QVERIFY(regles::estPresent(QStringLiteral("retard")));
        QVERIFY(!regles::estPresent(QStringLiteral("excuse")));
        QCOMPARE(regles::fmtTaux(2.0), QStringLiteral("2"));
        QCOMPARE(regles::fmtTaux(2.5), QStringLiteral("2,5"));
        // Nothing is rounded: the shortest digits that give the same double back are shown, with a
        // decimal comma.
        QCOMPARE(regles::fmtTaux(0.1 + 0.2), QStringLiteral("0,30000000000000004"));
        QCOMPARE(regles::_i(Json("  -12 "), 7), -12);
        // Text must be a whole decimal number or the fallback 7 is returned, whereas a real number
        // is cut toward zero, -3.9 giving -3.
        QCOMPARE(regles::_i(Json("12.5"), 7), 7);
        QCOMPARE(regles::_i(Json("0x10"), 7), 7);
        QCOMPARE(regles::_i(Json(-3.9), 7), -3);
        // A value too large for the integer takes the fallback too, as number or as text, instead
        // of overflowing.
        QCOMPARE(regles::_i(Json(1e300), 7), 7);
        QCOMPARE(regles::_i(Json("99999999999999999999"), 7), 7);
        QCOMPARE(regles::_d(Json(" 2.5 ")), 2.5);
        // A decimal comma is not understood, and "NaN" is turned away so that it cannot spread
        // through later sums.
        QCOMPARE(regles::_d(Json("2,5")), 0.0);
        QCOMPARE(regles::_d(Json("NaN")), 0.0);
        QCOMPARE(regles::_d(Json()), 0.0);
    }

    void empreinte()
    {
        const QString e = reglages::empreinte(QStringLiteral(" 1234"));
        QCOMPARE(e.size(), 64);
        // Rebuilt here from its definition: the SHA-256 of "nuvra:" followed by the text, in
        // hexadecimal, 32 bytes making 64 characters. Changing the prefix or the algorithm would
        // change the result for the same text.
        QCOMPARE(e, QString::fromLatin1(QCryptographicHash::hash("nuvra: 1234", QCryptographicHash::Sha256).toHex()));
        QVERIFY(e != reglages::empreinte(QStringLiteral("1234"))); // not trimmed
    }
};

QTEST_GUILESS_MAIN(TestRegles)
#include "tst_regles.moc"
