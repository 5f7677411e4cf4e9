/*
 * Checks the helpers that turn amounts, percentages and dates into integers or display text, and
 * read typed text back. Tables feed the formatting, unit, reading and residue tests row by row;
 * the other slots call the helpers directly. Two rules recur: halves round away from zero, judged
 * on the stored binary value rather than the decimal as written, and unusable input gives an empty
 * result or a dash. The clock behind aujourdhui is shared state, so the slot that pins it also
 * releases it.
 */
#include "base/horloge.h"
#include "engine/credits.h"

#include <QtTest>

using namespace credits;

class TestCredits : public QObject
{
    Q_OBJECT
private slots:
    // The worked examples of the display, negatives among them: a plain
    // "-" against the first digit, never a space or a typographic minus.
    void formatage_data()
    {
        QTest::addColumn<double>("valeur");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("texte");
        // QtTest converts a plain string literal to QString when it is streamed, so these rows fit
        // the QString column without a cast.
        QTest::newRow("milliers et fraction") << 1234567.5 << 2 << "1 234 567,50";
        // Rounding has to come before grouping: the carry turns 999 into 1000, which then needs a
        // thousands separator.
        QTest::newRow("retenue jusqu'aux milliers") << 999.999 << 2 << "1 000,00";
        // 0.125 is exact in binary, so this is a true tie and goes up to 0,13.
        QTest::newRow("egalite exacte vers le haut") << 0.125 << 2 << "0,13";
        QTest::newRow("egalite exacte negative") << -0.125 << 2 << "-0,13";
        // The sign is decided after rounding; a negative value that rounds to nothing shows no
        // minus.
        QTest::newRow("négatif arrondi à rien") << -0.004 << 2 << "0,00";
        QTest::newRow("négatif arrondi à rien, sans décimale") << -0.4 << 0 << "0";
        QTest::newRow("demi a zero decimale") << 2.5 << 0 << "3";
        // Rounding halves to even would give 0 here and 2 in the row above.
        QTest::newRow("demi pair a zero decimale") << 0.5 << 0 << "1";
        // The double nearest 1.005 lies slightly below it, so this is no tie and rounds down.
        QTest::newRow("sous la moitie en binaire") << 1.005 << 2 << "1,00";
        QTest::newRow("negatif milliers") << -1234.0 << 0 << "-1 234";
        QTest::newRow("negatif court") << -123.0 << 0 << "-123";
        QTest::newRow("negatif demi") << -0.5 << 2 << "-0,50";
        QTest::newRow("negatif millions") << -1234567.5 << 2 << "-1 234 567,50";
        QTest::newRow("grand entier") << 123456789012.0 << 0 << "123 456 789 012";
        QTest::newRow("zero negatif") << -0.0 << 0 << "0";
        // At this size the text switches to exponent form, and the requested two decimals are not
        // applied.
        QTest::newRow("exposant") << 1e21 << 2 << "1e+21";
        QTest::newRow("trois decimales") << 1234.5675 << 3 << "1 234,568";
    }
    void formatage()
    {
        QFETCH(double, valeur);
        QFETCH(int, decimales);
        QFETCH(QString, texte);
        QCOMPARE(fmtd(valeur, decimales), texte);
    }

    void texteLePlusCourt()
    {
        // The shortest text that reads back as the same double, with ".0" kept on whole values.
        // The sum on the next line needs 17 digits to be told apart from 0.3.
        QCOMPARE(texteCourt(5.0), std::string("5.0"));
        QCOMPARE(texteCourt(0.1 + 0.2), std::string("0.30000000000000004"));
        QCOMPARE(texteCourt(-2.5), std::string("-2.5"));
        QCOMPARE(texteFixe(0.125, 2), std::string("0.13"));
        QCOMPARE(texteFixe(9.995, 2), std::string("9.99")); // 9.99499999… in binary
        QCOMPARE(texteFixe(99.5, 0), std::string("100"));
    }

    void unites_data()
    {
        QTest::addColumn<double>("montant");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<qint64>("attendu");
        QTest::newRow("1.005 sous la moitie") << 1.005 << 2 << qint64(100);
        // 19.99 × 100 in doubles falls just under 1999, so truncating would give 1998.
        QTest::newRow("19.99") << 19.99 << 2 << qint64(1999);
        QTest::newRow("-2.5 loin de zero") << -2.5 << 0 << qint64(-3);
        QTest::newRow("2.5") << 2.5 << 0 << qint64(3);
        // 4500000000 does not fit in 32 bits, which is why the expected column is qint64.
        QTest::newRow("grand entier exact") << 45000000.0 << 2 << qint64(4500000000);
        // Negative decimals scale down: 1250 becomes 12.5 hundreds, and the half goes up to 13.
        QTest::newRow("decimales negatives") << 1250.0 << -2 << qint64(13);
    }
    void unites()
    {
        QFETCH(double, montant);
        QFETCH(int, decimales);
        QFETCH(qint64, attendu);
        QCOMPARE(_u(montant, decimales), attendu);
    }

    void unitesHorsLimites()
    {
        // 1e17 with two decimals would be 1e19 units, above the qint64 maximum of about 9.22e18,
        // so the result is empty. Infinity and NaN are refused the same way.
        QVERIFY(!enUnites(1e17, 2));
        QVERIFY(!enUnites(std::numeric_limits<double>::infinity(), 0));
        QVERIFY(!enUnites(std::nan(""), 2));
        QCOMPARE(_u(1e30, 2), qint64(0));
        // -9.2e18 still fits in qint64, so a large value just inside the range must come back
        // exactly.
        QCOMPARE(*enUnites(-9.2e16, 2), qint64(-9200000000000000000));
        QCOMPARE(_n(1999, 2), 19.99);
        QCOMPARE(_n(5, 0), 5.0);
    }

    void pourcentages()
    {
        // Rates are held in hundredths of a percent: 1.125 % is 112.5, rounded to 113.
        QCOMPARE(pointsBase(1.125), qint64(113));
        QCOMPARE(pointsBase(3.333), qint64(333));
        // 113 × 1000 / 10000 is 11.3, rounded to 11.
        QCOMPARE(pourcentage(113, 1000), qint64(11));
        QCOMPARE(pourcentage(1000, 100000), qint64(10000));
        // 150 × 9e18 does not fit in 64 bits; the result does.
        QCOMPARE(pourcentage(150, 9000000000000000000), qint64(135000000000000000));
    }

    void lecture_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("lu");
        QTest::addColumn<double>("valeur");
        QTest::newRow("espace et virgule") << "1 234,50" << true << 1234.5;
        QTest::newRow("espace insecable") << QString::fromUtf16(u"12\u00A0000") << true << 12000.0;
        QTest::newRow("zero") << "0" << true << 0.0;
        QTest::newRow("exposant") << "1e3" << true << 1000.0;
        QTest::newRow("point final") << "12." << true << 12.0;
        // For refused rows the 0.0 is only a filler; the test compares the value only when lu is
        // true.
        QTest::newRow("negatif") << "-3" << false << 0.0;
        QTest::newRow("lettres") << "abc" << false << 0.0;
        QTest::newRow("vide") << "" << false << 0.0;
        // A dot is read as a decimal point, not as a thousands separator, so a dot and a comma
        // together are refused.
        QTest::newRow("groupement a point") << "1.234,50" << false << 0.0;
        QTest::newRow("milliers apres la virgule") << "1,500 000" << false << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
        QTest::newRow("hexadecimal flottant") << "0x1p3" << false << 0.0;
        QTest::newRow("infini") << "Infinity" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "NaN" << false << 0.0;
        QTest::newRow("debordement") << "1e400" << false << 0.0;
        // 1e16 is an ordinary finite double, so being finite is not enough; the reader also caps
        // the size.
        QTest::newRow("au-dela des unites") << "1e16" << false << 0.0;
    }
    void lecture()
    {
        QFETCH(QString, texte);
        QFETCH(bool, lu);
        QFETCH(double, valeur);
        const auto v = lireNombre(texte);
        // Whether a value was read is checked first, because an empty result must not be
        // dereferenced below.
        QCOMPARE(bool(v), lu);
        if (lu)
            QCOMPARE(*v, valeur);
    }

    void joursEtDates()
    {
        QCOMPARE(dateFr(Json()), QStringLiteral("—"));
        QCOMPARE(dateFr(QStringLiteral("2024-05")), QStringLiteral("—"));
        QCOMPARE(dateFr(QStringLiteral("2024-05-07")), QStringLiteral("07/05/2024"));
        QCOMPARE(dateFr(QStringLiteral("2024-05-07T10:00:00Z")), QStringLiteral("07/05/2024"));
        QCOMPARE(jour(QDate(2024, 5, 7)), QStringLiteral("2024-05-07"));
        // Pinning the clock makes today's date predictable, and 23:59 shows that a late hour does
        // not tip it into the next day. Horloge::reel must follow, or later code would still see
        // the pinned time.
        Horloge::fixer(QDateTime(QDate(2024, 5, 10), QTime(23, 59)));
        QCOMPARE(aujourdhui(), QDate(2024, 5, 10));
        Horloge::reel();

        QCOMPARE(lireJour(QStringLiteral("2024-05-10")), QDate(2024, 5, 10));
        QCOMPARE(lireJour(QStringLiteral("2024-05-10T08:00:00")), QDate(2024, 5, 10));
        // The offset counts: 23:30 at -02:00 is 01:30 UTC on the 11th. The timestamp above has no
        // offset and keeps its written day.
        QCOMPARE(lireJour(QStringLiteral("2024-05-10T23:30:00-02:00")), QDate(2024, 5, 11));
        // An impossible day is refused rather than rolled over into March.
        QVERIFY(!lireJour(QStringLiteral("2024-02-30")));
        QVERIFY(!lireJour(QStringLiteral("10/05/2024")));
        QVERIFY(!lireJour(Json()));
    }

    // A decimal sum of magnitude 0.00001 or less is a positive 0.
    void sansResidu_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("attendu");
        QTest::newRow("0.1 + 0.2 − 0.3") << 0.1 + 0.2 - 0.3 << 0.0;
        QTest::newRow("0.3 − 0.2 − 0.1") << 0.3 - 0.2 - 0.1 << 0.0;
        QTest::newRow("−0") << -0.0 << 0.0;
        // The threshold itself is included: 0.00001 becomes 0, while 0.00002 is kept unchanged.
        QTest::newRow("seuil") << 0.00001 << 0.0;
        QTest::newRow("seuil négatif") << -0.00001 << 0.0;
        QTest::newRow("au-delà") << 0.00002 << 0.00002;
        QTest::newRow("au-delà négatif") << -0.00002 << -0.00002;
        QTest::newRow("montant") << -2.5 << -2.5;
    }
    void sansResidu()
    {
        QFETCH(double, x);
        QFETCH(double, attendu);
        // The credits:: prefix is required: inside the class, the bare name finds this slot
        // instead of the function.
        QCOMPARE(credits::sansResidu(x), attendu);
        // 0.0 and -0.0 compare equal, so only the sign bit shows that a negative residue has
        // become a positive 0.
        QCOMPARE(std::signbit(credits::sansResidu(x)), std::signbit(attendu));
    }

    void montantsEnTexte()
    {
        // Stands in for the currency settings: no decimals for CDF, two for any other code.
        auto dec = [](const QString &c) { return c == u"CDF" ? 0 : 2; };
        // The USD amount is below the residue threshold, so its entry is left out instead of
        // showing as 0,00 USD.
        QCOMPARE(montantsTexte(Json{{"CDF", 1500}, {"USD", 0.000001}}, dec), QStringLiteral("1 500 CDF"));
        // With nothing to show, the text is a bare 0 with no currency.
        QCOMPARE(montantsTexte(Json::object(), dec), QStringLiteral("0"));
        QCOMPARE(montantsTexte(Json{{"USD", -2.5}}, dec), QStringLiteral("-2,50 USD"));
        // An entry that is not a number is skipped without spoiling the others, which are joined
        // by " + ".
        QCOMPARE(
            montantsTexte(Json{{"CDF", 2000}, {"EUR", "x"}, {"USD", 3}}, dec), QStringLiteral("2 000 CDF + 3,00 USD"));
    }

    void sens()
    {
        QVERIFY(estSortie(Json("decaissement_credit")));
        QVERIFY(!estSortie(Json("remboursement_capital")));
        QVERIFY(estNeutre(Json("validation")));
        // A missing kind is neither an outflow nor neutral, and a number in its place is tolerated
        // too.
        QVERIFY(!estSortie(Json()) && !estNeutre(Json()));
        QVERIFY(!estNeutre(Json(3)));
    }
};

QTEST_GUILESS_MAIN(TestCredits)
#include "tst_credits.moc"
