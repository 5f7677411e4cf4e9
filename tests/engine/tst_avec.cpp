/*
 * Checks the integer arithmetic of the avec engine: dividing a total by weights, spreading a
 * payment over several balances, charging an expense to two funds and counting late periods. Apart
 * from the expense test, the tests are table-driven: QtTest runs the matching _data slot first,
 * then calls the test once per row, where QFETCH picks each value up by its column name. Amounts
 * stay in qint64, and the rows fix the results to the last unit.
 */
#include "engine/avec.h"

#include <QtTest>

class TestAvec : public QObject
{
    Q_OBJECT
private slots:
    void partage_data()
    {
        // A value streamed into a row must have exactly its column's type, since QtTest asserts on
        // a mismatch; hence the qint64(...) around plain literals.
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QList<qint64>>("poids");
        QTest::addColumn<QList<qint64>>("parts");
        // The floors of 100/7, 200/7 and 400/7 are 14, 28 and 57, one short of 100. The spare unit
        // goes to the largest remainder, 4 out of 7, so 28 becomes 29.
        QTest::newRow("1 2 4") << qint64(100) << QList<qint64>{1, 2, 4} << QList<qint64>{14, 29, 57};
        // Parentheses build seven weights of 1; braces would give the two weights 7 and 1. Each
        // weight gets 142, and the six units left over go to the first six.
        QTest::newRow("sept egaux") << qint64(1000) << QList<qint64>(7, 1)
                                    << QList<qint64>{143, 143, 143, 143, 143, 143, 142};
        // On equal remainders the spare unit goes to the earliest weight.
        QTest::newRow("restes egaux") << qint64(10) << QList<qint64>{1, 1, 1} << QList<qint64>{4, 3, 3};
        // When the weights sum to zero nothing is shared out, so the parts do not add up to the
        // total here.
        QTest::newRow("poids nuls") << qint64(100) << QList<qint64>{0, 0} << QList<qint64>{0, 0};
        QTest::newRow("un seul poids") << qint64(7) << QList<qint64>{0, 5, 0} << QList<qint64>{0, 7, 0};
        QTest::newRow("exact") << qint64(5) << QList<qint64>{2, 3} << QList<qint64>{2, 3};
        QTest::newRow("plus grand reste") << qint64(1) << QList<qint64>{1, 2} << QList<qint64>{0, 1};
        // 5e9 × 3e9 exceeds 64 bits.
        QTest::newRow("francs congolais")
            << qint64(5000000000) << QList<qint64>{3000000000, 2000000000} << QList<qint64>{3000000000, 2000000000};
        QTest::newRow("totaux de cycle") << qint64(4000000000001) << QList<qint64>{3000000000000, 1000000000000}
                                         << QList<qint64>{3000000000001, 1000000000000};
    }
    void partage()
    {
        QFETCH(qint64, total);
        QFETCH(QList<qint64>, poids);
        QFETCH(QList<qint64>, parts);
        QCOMPARE(avec::partager(total, poids), parts);
    }

    void imputation_data()
    {
        QTest::addColumn<Soldes>("soldes");
        QTest::addColumn<qint64>("paiement");
        QTest::addColumn<int>("priorite");
        QTest::addColumn<Soldes>("paye");
        QTest::addColumn<qint64>("surplus");
        const Soldes s{50000, 5000, 1200, 800, 0};
        // Once capital has taken 50000, interest gets the other 3000. With interest first, as in
        // the next row, it takes 5000 and capital gets 48000.
        QTest::newRow("53000 capital") << s << qint64(53000) << 0 << Soldes{50000, 3000, 0, 0, 0} << qint64(0);
        QTest::newRow("53000 interet") << s << qint64(53000) << 1 << Soldes{48000, 5000, 0, 0, 0} << qint64(0);
        // The balances add up to 57000, so 58000 settles everything and hands back 1000, whichever
        // priority is chosen.
        QTest::newRow("58000 capital") << s << qint64(58000) << 0 << Soldes{50000, 5000, 1200, 800, 0} << qint64(1000);
        QTest::newRow("58000 interet") << s << qint64(58000) << 1 << Soldes{50000, 5000, 1200, 800, 0} << qint64(1000);
        const Soldes t{1000, 100, 20, 10, 50};
        QTest::newRow("1100") << t << qint64(1100) << 1 << Soldes{1000, 100, 0, 0, 0} << qint64(0);
        QTest::newRow("frais avant retard") << t << qint64(1200) << 0 << Soldes{1000, 100, 20, 10, 50} << qint64(20);
        QTest::newRow("500 capital") << t << qint64(500) << 0 << Soldes{500, 0, 0, 0, 0} << qint64(0);
        QTest::newRow("500 interet") << t << qint64(500) << 1 << Soldes{400, 100, 0, 0, 0} << qint64(0);
        // After 1100 for capital and interest, the last 30 goes to the fifth balance, ahead of the
        // third and fourth.
        QTest::newRow("ordre frais retard penalite")
            << t << qint64(1130) << 0 << Soldes{1000, 100, 0, 0, 30} << qint64(0);
    }
    void imputation()
    {
        QFETCH(Soldes, soldes);
        QFETCH(qint64, paiement);
        QFETCH(int, priorite);
        QFETCH(Soldes, paye);
        QFETCH(qint64, surplus);
        const Imputation i = avec::imputer(soldes, paiement, priorite ? Priorite::interet : Priorite::capital);
        QCOMPARE(i.paye, paye);
        QCOMPARE(i.surplus, surplus);
        // No unit may vanish: paid plus remaining rebuilds the balances, and paid plus surplus
        // rebuilds the payment.
        QCOMPARE(i.reste.capital + i.paye.capital, soldes.capital);
        QCOMPARE(i.reste.frais + i.paye.frais, soldes.frais);
        QCOMPARE(i.paye.total() + i.surplus, paiement);
        QCOMPARE(i.reste.total() + i.paye.total(), soldes.total());
    }

    void depense()
    {
        // The expense is the middle argument: 4500 less 2000 and 1000 leaves 1500 uncovered.
        auto v = avec::imputerDepense(2000, 4500, 1000);
        QCOMPARE(v.surAmendes, 2000);
        QCOMPARE(v.surSolidarite, 1000);
        QCOMPARE(v.manque, 1500);
        v = avec::imputerDepense(3000, 5000, 1500);
        // The parentheses around the braced lists stop the preprocessor from splitting their
        // commas into extra QCOMPARE arguments.
        QCOMPARE(QList<qint64>({v.surAmendes, v.surSolidarite, v.manque}), QList<qint64>({3000, 1500, 500}));
        v = avec::imputerDepense(0, 5000, 0);
        QCOMPARE(QList<qint64>({v.surAmendes, v.surSolidarite, v.manque}), QList<qint64>({0, 0, 5000}));
        QCOMPARE(texte(Priorite::interet), QStringLiteral("Priorite.interet"));
    }

    void retard_data()
    {
        QTest::addColumn<QDate>("apres");
        QTest::addColumn<QDate>("avant");
        QTest::addColumn<int>("periode");
        QTest::addColumn<qint64>("periodes");
        const QDate mars(2024, 3, 1);
        QTest::newRow("le jour meme") << mars << mars << 30 << qint64(0);
        // A date before the due date gives 0, not a negative count.
        QTest::newRow("avant") << QDate(2024, 2, 20) << mars << 30 << qint64(0);
        QTest::newRow("un jour") << QDate(2024, 3, 2) << mars << 30 << qint64(1);
        QTest::newRow("30 jours") << QDate(2024, 3, 31) << mars << 30 << qint64(1);
        // A period that has begun counts in full: 31 days over 30 round up to 2, while exactly 30
        // days stay at 1.
        QTest::newRow("31 jours") << QDate(2024, 4, 1) << mars << 30 << qint64(2);
        QTest::newRow("hebdo 7 jours") << QDate(2024, 3, 8) << mars << 7 << qint64(1);
        QTest::newRow("hebdo 8 jours") << QDate(2024, 3, 9) << mars << 7 << qint64(2);
        QTest::newRow("hebdo 14 jours") << QDate(2024, 3, 15) << mars << 7 << qint64(2);
        QTest::newRow("hebdo 15 jours") << QDate(2024, 3, 16) << mars << 7 << qint64(3);
        // A period of 0 acts as one day here, so three days late make three periods.
        QTest::newRow("periode nulle") << QDate(2024, 3, 4) << mars << 0 << qint64(3);
    }
    void retard()
    {
        QFETCH(QDate, apres);
        QFETCH(QDate, avant);
        QFETCH(int, periode);
        QFETCH(qint64, periodes);
        QCOMPARE(avec::periodesRetard(apres, avant, periode), periodes);
        // A moment late in the day counts as its calendar day.
        QCOMPARE(avec::periodesRetard(QDateTime(apres, QTime(23, 59)), avant, periode), periodes);
    }
};

// A class with Q_OBJECT in a .cpp file needs its moc output included after it, as below.
QTEST_GUILESS_MAIN(TestAvec)
#include "tst_avec.moc"
