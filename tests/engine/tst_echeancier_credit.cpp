/*
 * Checks how a loan's repayment schedule is written to JSON and read back, and the rules its lines
 * must meet. Lines go from a list of LigneEch through echeancierJson into the stored form, then
 * back through lignesCredit; amounts are minor units in memory and currency units when stored.
 * Damaged input goes to the same readers, to pin what is dropped, what is read as zero and what is
 * counted as unreadable. Slots ending in _data fill a table, and Qt Test runs the slot of the same
 * name once per row. The one test that depends on today fixes the clock first.
 */
#include "base/horloge.h"
#include "engine/credits.h"
#include "engine/echeancier_credit.h"

#include <QtTest>

using namespace echeancier_credit;

namespace {
// Amounts are given in minor units: with two decimals, 40000 stands for 400.00. The fee defaults
// to 0, so rows that don't care about it can leave it out.
LigneEch ligne(int n, QDate d, qint64 c, qint64 i, qint64 f = 0)
{
    return LigneEch{n, d, c, i, f};
}
QString S(const char16_t *t)
{
    return QString::fromUtf16(t);
}
} // namespace

class TestEcheancierCredit : public QObject
{
    Q_OBJECT
private slots:
    // The encoded text is compared as a whole, so key order, the form 400.0 and the absence of
    // "frais" on the line whose fee is 0 are all part of the stored format. The mode
    // "degressif_marque" is stored as two keys, mode "degressif" and profil "marque", and the
    // extra keys come after the lines.
    void formeStockee()
    {
        const QList<LigneEch> l = {
            ligne(1, QDate(2024, 2, 15), 40000, 1800, 1500), ligne(2, QDate(2024, 3, 15), 50000, 0)};
        OptionsJson o;
        o.differe = 1;
        o.tauxSaisi = 2.0;
        o.unite = QStringLiteral("mois");
        o.extra = Json{{"renouvellement", true}};
        const Json e = echeancierJson(
            2, QStringLiteral("mensuelle"), l, QStringLiteral("degressif"), QStringLiteral("degressif_marque"), o);
        QCOMPARE(qs(json::encoder(e)),
            QStringLiteral(R"({"mode":"degressif","profil":"marque","methode_interet":"degressif",)"
                           R"("frequence":"mensuelle","taux_unite":"mois","taux_saisi":2.0,"differe":1,"lignes":[)"
                           R"({"n":1,"date":"2024-02-15","capital":400.0,"interet":18.0,"frais":15.0},)"
                           R"({"n":2,"date":"2024-03-15","capital":500.0,"interet":0.0}],"renouvellement":true})"));
        QCOMPARE(libelleModeEch(e), S(u"Dégressif marqué : on paie plus au début"));
        // The mode "montants" is stored as "personnalise" plus a "saisie" key, from which the
        // label is then found. The prefix expected below is exactly 80 characters long, so the
        // number given to left() must follow any change to it.
        const Json m =
            echeancierJson(0, QStringLiteral("hebdomadaire"), l, QStringLiteral("fixe"), QStringLiteral("montants"));
        QCOMPARE(qs(json::encoder(m)).left(80),
            QStringLiteral(R"({"mode":"personnalise","saisie":"montants","methode_interet":"fixe","frequence":)"));
        QCOMPARE(libelleModeEch(m), S(u"Montants à payer fixés (ex. 300, 250, 200…)"));
        QCOMPARE(libelleModeEch(Json::object()), S(u"Une seule échéance (comme avant)"));
        QCOMPARE(libelleModeEch(Json{{"mode", "inconnu"}}), S(u"Personnalisé (capital libre)"));

        // Read back: the same lines.
        const Json credit = {{"capital", 900}, {"echeancier", e}};
        // lignesCredit returns an optional, dereferenced here because two sound lines must be
        // there. Equality covers the fee too: the one left out of the JSON has to come back as 0.
        QCOMPARE(*lignesCredit(credit, 2), l);
        QCOMPARE(modeEcheancier(credit), QStringLiteral("degressif"));
        QCOMPARE(frequenceEcheancier(credit), QStringLiteral("mensuelle"));
    }

    void lecture()
    {
        // The first two elements are dropped: one isn't an object, the other has no readable date.
        // In the third, the stored number 9 gives way to 1, its place among the kept lines, the
        // time is cut off the date and "12.5" becomes 1250. The comma in "1,5", the null and the
        // boolean each read as 0.
        const Json credit = json::decoder(std::string(R"({"echeancier":{"lignes":[
            "x", {"date":"pas une date","capital":5},
            {"n":9,"date":"2024-03-01T10:00:00","capital":"12.5","interet":"1,5","frais":null},
            {"date":"2024-04-01","capital":7,"interet":true}]}})"));
        const auto l = lignesCredit(credit, 2);
        QVERIFY(l);
        QCOMPARE(l->size(), 2);
        QCOMPARE(l->at(0), ligne(1, QDate(2024, 3, 1), 1250, 0));
        QCOMPARE(l->at(1), ligne(2, QDate(2024, 4, 1), 700, 0));

        // An empty list, a list whose only date can't be read and a loan that isn't an object all
        // give no schedule at all, rather than an empty one.
        QVERIFY(!lignesCredit(Json{{"echeancier", {{"lignes", Json::array()}}}}, 2));
        QVERIFY(!lignesCredit(Json{{"echeancier", {{"lignes", {{{"date", "31/01/2024"}}}}}}}, 2));
        QVERIFY(!lignesCredit(Json::array(), 2));
        QCOMPARE(methodeEcheancier(Json::object()), QStringLiteral("fixe"));
        QCOMPARE(modeEcheancier(Json{{"echeancier", "x"}}), QStringLiteral("classique"));
        // Without a schedule the frequency comes from the loan's own "periodicite", where
        // "mensuel" is turned into the code "mensuelle".
        QCOMPARE(frequenceEcheancier(Json{{"periodicite", "hebdomadaire"}}), QStringLiteral("hebdomadaire"));
        QCOMPARE(frequenceEcheancier(Json{{"periodicite", "mensuel"}}), QStringLiteral("mensuelle"));
    }

    // Which stored elements the readers skip or keep with a false amount,
    // and the count the loan page warns with; the readable lines still
    // make the schedule (3 × 100.00 due with one line unreadable: 200.00).
    void lignesIllisibles_data()
    {
        QTest::addColumn<QString>("ligne"); // the second of three lines, the others sound
        QTest::addColumn<int>("lecture"); // LectureLigneEch
        QTest::addColumn<qint64>("capitalLu"); // the schedule's capital as read, in minor units
        // The enum values travel as int because the column is declared as int; the type streamed
        // into a row must match the column's type exactly.
        const auto lue = int(LectureLigneEch::Lue), ignoree = int(LectureLigneEch::Ignoree),
                   faux = int(LectureLigneEch::MontantFaux);
        QTest::newRow("saine") << R"({"date":"2026-02-10","capital":100,"interet":5})" << lue << qint64(30000);
        QTest::newRow("texte décimal, frais nuls")
            << R"({"date":"2026-02-10","capital":"100.00","frais":null})" << lue << qint64(30000);
        QTest::newRow("date et heure") << R"({"date":"2026-02-10T08:00:00","capital":100})" << lue << qint64(30000);
        QTest::newRow("jour sans zéro") << R"({"date":"2026-2-10","capital":100})" << ignoree << qint64(20000);
        QTest::newRow("jour à la française") << R"({"date":"10/02/2026","capital":100})" << ignoree << qint64(20000);
        QTest::newRow("sans jour") << R"({"capital":100})" << ignoree << qint64(20000);
        QTest::newRow("pas une ligne") << R"("2026-02-10")" << ignoree << qint64(20000);
        // A negative amount is flagged but still read with its sign: 10000 - 10000 + 10000 leaves
        // 10000. Text that isn't a number reads as 0 instead, which is why the next two rows
        // expect 20000.
        QTest::newRow("capital négatif") << R"({"date":"2026-02-10","capital":-100})" << faux << qint64(10000);
        QTest::newRow("capital en lettres") << R"({"date":"2026-02-10","capital":"cent"})" << faux << qint64(20000);
        QTest::newRow("capital à virgule") << R"({"date":"2026-02-10","capital":"100,5"})" << faux << qint64(20000);
        // Here the false amount is the interest, and below it the fee, so the line's capital still
        // counts and the total stays at 30000.
        QTest::newRow("intérêt booléen") << R"({"date":"2026-02-10","capital":100,"interet":true})" << faux
                                         << qint64(30000);
        QTest::newRow("frais démesurés") << R"({"date":"2026-02-10","capital":100,"frais":1e300})" << faux
                                         << qint64(30000);
    }
    void lignesIllisibles()
    {
        QFETCH(QString, ligne);
        QFETCH(int, lecture);
        QFETCH(qint64, capitalLu);
        const Json milieu = json::decoder(u8(ligne));
        QCOMPARE(int(lectureLigne(milieu, 2)), lecture);
        const Json credit = {{"capital", 300},
            {"echeancier",
                {{"lignes",
                    Json::array({{{"date", "2026-01-10"}, {"capital", 100}}, milieu,
                        {{"date", "2026-03-10"}, {"capital", 100}}})}}}};
        // The namespace must be spelled out: inside this class the plain name finds the test slot
        // lignesIllisibles() first, and that one takes no arguments.
        QCOMPARE(echeancier_credit::lignesIllisibles(credit, 2), lecture == int(LectureLigneEch::Lue) ? 0 : 1);
        // The readers skip exactly the skipped ones; the rest is read.
        const auto l = lignesCredit(credit, 2);
        QVERIFY(l);
        // Only an ignored line shortens the list. One with a false amount stays in it, though it
        // is counted as unreadable above.
        QCOMPARE(l->size(), lecture == int(LectureLigneEch::Ignoree) ? 2 : 3);
        qint64 capital = 0;
        for (const LigneEch &x : *l)
            capital += x.capital;
        QCOMPARE(capital, capitalLu);
    }
    // Every element counts, also when none is left to read (the loan is
    // then read as one without schedule); no stored list, nothing to say.
    void lignesIllisiblesToutes()
    {
        // Three different reasons to be skipped: a month without its leading zero, a bare number
        // and a date that is plain text.
        const Json toutes = {
            {"echeancier", {{"lignes", Json::array({{{"date", "2026-2-10"}, {"capital", 100}}, 7, {{"date", "x"}}})}}}};
        QCOMPARE(echeancier_credit::lignesIllisibles(toutes, 2), 3);
        QVERIFY(!lignesCredit(toutes, 2));
        QCOMPARE(echeancier_credit::lignesIllisibles(Json{{"echeancier", {{"lignes", Json::array()}}}}, 2), 0);
        QCOMPARE(echeancier_credit::lignesIllisibles(Json{{"echeancier", {{"lignes", "x"}}}}, 2), 0);
        QCOMPARE(echeancier_credit::lignesIllisibles(Json{{"capital", 100}}, 2), 0);
        QCOMPARE(echeancier_credit::lignesIllisibles(Json::array(), 2), 0);
    }

    void ligneUnique_data()
    {
        QTest::addColumn<Json>("credit");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<qint64>("capital");
        QTest::addColumn<qint64>("interet");
        // The interest is the rate applied once to the capital, then rounded: 1.125 % of 1000 is
        // 11.25, so 11. The third row expects 4111, which is what 3.33 % of 123456 gives
        // (4111.08); the full 3.333 % would give 4115. The last row shows that an empty schedule
        // is treated like none.
        QTest::newRow("10 %") << Json{{"capital", 100000}, {"taux", 10}, {"echeance", "2024-06-01"}} << 0
                              << qint64(100000) << qint64(10000);
        QTest::newRow("1.125 % en points")
            << Json{{"capital", 1000}, {"taux", 1.125}} << 0 << qint64(1000) << qint64(11);
        QTest::newRow("3.333 % sur 1234.56")
            << Json{{"capital", 1234.56}, {"taux", 3.333}} << 2 << qint64(123456) << qint64(4111);
        QTest::newRow("echeancier vide") << Json{{"capital", 500}, {"taux", 2},
            {"echeancier", {{"lignes", Json::array()}}}}
                                         << 0 << qint64(500) << qint64(10);
    }
    void ligneUnique()
    {
        QFETCH(Json, credit);
        QFETCH(int, decimales);
        QFETCH(qint64, capital);
        QFETCH(qint64, interet);
        // Rows without "echeance" get today as their due date, so the clock has to be fixed before
        // lignesOuUnique runs. The fallback in the date check below must be this same day.
        Horloge::fixer(QDateTime(QDate(2024, 5, 10), QTime(12, 0)));
        const auto l = lignesOuUnique(credit, decimales);
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].n, 1);
        QCOMPARE(l[0].capital, capital);
        QCOMPARE(l[0].interet, interet);
        QCOMPARE(l[0].frais, qint64(0));
        QCOMPARE(l[0].date, credits::lireJour(credit.value("echeance", Json())).value_or(QDate(2024, 5, 10)));
        Horloge::reel();
    }

    void echeances_data()
    {
        QTest::addColumn<QDate>("premiere");
        QTest::addColumn<QString>("frequence");
        QTest::addColumn<int>("i");
        QTest::addColumn<QDate>("date");
        QTest::newRow("29 fevrier + 12 mois") << QDate(2024, 2, 29) << "mensuelle" << 12 << QDate(2025, 2, 28);
        QTest::newRow("31 aout + 2 trimestres") << QDate(2024, 8, 31) << "trimestrielle" << 2 << QDate(2025, 2, 28);
        // Each date is counted from the first one, not from the one before. Going step by step
        // from 31 January, the stop on 29 February would make the next date 29 March; counted from
        // the start it is 31 March again.
        QTest::newRow("31 janvier + 1") << QDate(2024, 1, 31) << "mensuelle" << 1 << QDate(2024, 2, 29);
        QTest::newRow("31 janvier + 2") << QDate(2024, 1, 31) << "mensuelle" << 2 << QDate(2024, 3, 31);
        QTest::newRow("31 janvier + 3") << QDate(2024, 1, 31) << "mensuelle" << 3 << QDate(2024, 4, 30);
        QTest::newRow("30 novembre + 1 trimestre") << QDate(2023, 11, 30) << "trimestrielle" << 1 << QDate(2024, 2, 29);
        QTest::newRow("30 novembre + 2 trimestres")
            << QDate(2023, 11, 30) << "trimestrielle" << 2 << QDate(2024, 5, 30);
        QTest::newRow("quotidienne fin d'annee") << QDate(2024, 12, 30) << "quotidienne" << 3 << QDate(2025, 1, 2);
        // This frequency moves by 14 days, so two steps from 1 March reach 29 March. The unknown
        // code in the next row moves by 7 days a step and reaches 15 March.
        QTest::newRow("bimensuelle") << QDate(2024, 3, 1) << "bimensuelle" << 2 << QDate(2024, 3, 29);
        QTest::newRow("autre code") << QDate(2024, 3, 1) << "x" << 2 << QDate(2024, 3, 15);
    }
    void echeances()
    {
        QFETCH(QDate, premiere);
        QFETCH(QString, frequence);
        QFETCH(int, i);
        QFETCH(QDate, date);
        QCOMPARE(dateEcheance(premiere, frequence, i), date);
    }

    void verification_data()
    {
        QTest::addColumn<QList<LigneEch>>("lignes");
        QTest::addColumn<qint64>("capital");
        QTest::addColumn<QString>("message");
        // The same day as the grant date that verification() passes to verifierLignes; the rows
        // using it rely on the two being equal.
        const QDate o(2024, 1, 10);
        QTest::newRow("aucune") << QList<LigneEch>{} << qint64(0)
                                << S(u"L'échéancier doit contenir au moins une échéance.");
        QList<LigneEch> trop;
        for (int i = 0; i < 361; ++i)
            trop << ligne(i + 1, o, -1, 0); // dates and amounts not looked at
        // These lines also have negative amounts and fall on the grant day, yet the message is
        // about their number, which shows that the count is checked first. The next row likewise
        // puts the negative amount before the date.
        QTest::newRow("361") << trop << qint64(0) << S(u"L'échéancier doit compter de 1 à 360 échéances.");
        QTest::newRow("negatif avant date") << QList<LigneEch>{ligne(1, o, 100, -1)} << qint64(100)
                                            << S(u"Échéance 1 : un montant ne peut pas être négatif.");
        QTest::newRow("jour d'octroi") << QList<LigneEch>{ligne(1, o, 100, 0)} << qint64(100)
                                       << S(u"Échéance 1 : la date doit être après le 10/01/2024.");
        QTest::newRow("meme jour") << QList<LigneEch>{ligne(1, QDate(2024, 2, 1), 50, 0),
            ligne(2, QDate(2024, 2, 1), 50, 0)}
                                   << qint64(100) << S(u"Échéance 2 : la date doit être après le 01/02/2024.");
        // Both amounts appear in the message: 100000 + 23456 is 1 234,56 against a capital of 1
        // 200,00. Interest stays out of this sum, as the valid row with 10 of interest shows.
        QTest::newRow("somme")
            << QList<LigneEch>{ligne(1, QDate(2024, 2, 1), 100000, 0), ligne(2, QDate(2024, 3, 1), 23456, 0)}
            << qint64(120000)
            << S(u"La somme du capital des échéances (1 234,56) doit être égale au capital du crédit (1 200,00).");
        QTest::newRow("valide") << QList<LigneEch>{ligne(1, QDate(2024, 2, 1), 60000, 10),
            ligne(2, QDate(2024, 3, 1), 60000, 0)}
                                << qint64(120000) << QString();
    }
    void verification()
    {
        QFETCH(QList<LigneEch>, lignes);
        QFETCH(qint64, capital);
        QFETCH(QString, message);
        // No value means the lines are accepted; it is turned into an empty string so that the
        // valid row can share this comparison.
        QCOMPARE(verifierLignes(lignes, capital, QDate(2024, 1, 10), 2).value_or(QString()), message);
    }

    void aidesSurLesLignes()
    {
        const QDate d(2024, 1, 1);
        const QList<LigneEch> l = {ligne(1, d, 200, 100), ligne(2, d, 200, 50), ligne(3, d, 200, 60)};
        QCOMPARE(premiereHausse(l), 3);
        QCOMPARE(premiereHausse({ligne(1, d, 300, 0), ligne(2, d, 300, 0, 50), ligne(3, d, 300, 0)}), std::nullopt);
        // The first list holds what is still owed after each line (600 - 200 = 400), the second
        // what is owed before it, so that one starts at the full capital.
        QCOMPARE(capitalRestantApres(l, 600), QList<qint64>({400, 200, 0}));
        QCOMPARE(capitalAvant({400, 400, 400}, 1200), QList<qint64>({1200, 800, 400}));
        QCOMPARE(joursParPeriodeEch(QStringLiteral("trimestrielle")), 91);
        QCOMPARE(joursParPeriodeEch(QStringLiteral("?")), 30);
        // avec replaces just the fields that are named; the date, the capital and the fee stay as
        // they were.
        QCOMPARE(l[0].avec({.interet = 7}), ligne(1, d, 200, 7));
        QCOMPARE(_fr(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
        QCOMPARE(_iso(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    }

    void unitesStockees()
    {
        QCOMPARE(echeancier_credit::_u(Json("12,5"), 2), qint64(0));
        QCOMPARE(echeancier_credit::_u(Json("12.5"), 2), qint64(1250));
        QCOMPARE(echeancier_credit::_u(Json(" 7 "), 2), qint64(700));
        QCOMPARE(echeancier_credit::_u(Json(), 2), qint64(0));
        QCOMPARE(echeancier_credit::_u(Json("Infinity"), 2), qint64(0));
        QCOMPARE(echeancier_credit::_u(Json("1e300"), 2), qint64(0));
        // The double nearest to 1.005 lies slightly below it, at 1.00499..., so 100 is expected
        // here and not 101.
        QCOMPARE(echeancier_credit::_u(Json(1.005), 2), qint64(100));
    }
};

// Generates a main() with a QCoreApplication, so no display is needed. The .moc file has to be
// included after the class, because a Q_OBJECT class declared in a .cpp file gets its meta-object
// code that way.
QTEST_GUILESS_MAIN(TestEcheancierCredit)
#include "tst_echeancier_credit.moc"
