/*
 * Checks how money is read from typed text, computed and displayed, and that other number fields
 * follow the same reading rules. A Montant holds a whole number of minor units with a currency and
 * a number of decimals, so 12,34 at 2 decimals is 1234 units. Typed text is read or refused with a
 * sentence, while a computed double is rounded; the two paths have separate tables. Several tests
 * compare entry points with one another or with the credits functions, since a value must not
 * differ between a field, an engine and a document.
 */
#include "base/montant.h"
#include "base/nombres.h"
#include "engine/credits.h"
#include "engine/devises.h"
#include <QtTest>

#include <cmath>
#include <limits>

class TestMontant : public QObject
{
    Q_OBJECT
private slots:
    // Typed text: the pages' reading rules, then the currency's decimals
    // with halves away from zero.
    void lire_data()
    {
        // Rows need qint64(...) because Qt Test requires a value to have exactly its column's
        // type; a bare 150000 would be an int.
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<bool>("lu");
        QTest::addColumn<qint64>("unites");
        QTest::addColumn<QString>("affiche");
        QTest::newRow("milliers") << "1 500" << 2 << true << qint64(150000) << "1 500,00 CDF";
        // The no-break space separates thousands just like an ordinary one, and the comma marks
        // the decimals: 1500,5 at 2 decimals gives 150050 units.
        QTest::newRow("insecable et virgule") << "1\u00A0500,5" << 2 << true << qint64(150050) << "1 500,50 CDF";
        QTest::newRow("point") << " 12.3 " << 2 << true << qint64(1230) << "12,30 CDF";
        QTest::newRow("exposant") << "1e3" << 0 << true << qint64(1000) << "1 000 CDF";
        // Finer than the currency's minor unit: no amount that can be paid.
        QTest::newRow("demi a 0 decimale") << "0,5" << 0 << false << qint64(0) << QString();
        QTest::newRow("egalite a 3 decimales") << "1,2345" << 3 << false << qint64(0) << QString();
        QTest::newRow("4 decimales") << "12,34567" << 4 << false << qint64(0) << QString();
        // Digits past the currency's decimals are accepted when they are zeros: 12,34000 is still
        // exactly 1234 units.
        QTest::newRow("zeros au-dela des decimales") << "12,34000" << 2 << true << qint64(1234) << "12,34 CDF";
        // Precision is judged on the value, not on how it is written: 1234e-2 is 12,34 and fits 2
        // decimals.
        QTest::newRow("exposant negatif") << "1234e-2" << 2 << true << qint64(1234) << "12,34 CDF";
        QTest::newRow("zero") << "0" << 2 << true << qint64(0) << "0,00 CDF";
        QTest::newRow("plus grand lisible")
            << "922 337 203 685 477" << 0 << true << qint64(922337203685477) << "922 337 203 685 477 CDF";
        // At 4 decimals this would need 9223372036854780000 units, more than the
        // 9223372036854775807 a qint64 can hold.
        QTest::newRow("au-dela") << "922337203685478" << 4 << false << qint64(0) << QString();
        QTest::newRow("negatif") << "-5" << 2 << false << qint64(0) << QString();
        QTest::newRow("deux virgules") << "1,2,3" << 2 << false << qint64(0) << QString();
        QTest::newRow("lettres") << "12 F" << 2 << false << qint64(0) << QString();
        QTest::newRow("vide") << "" << 2 << false << qint64(0) << QString();
    }
    void lire()
    {
        QFETCH(QString, texte);
        QFETCH(int, decimales);
        QFETCH(bool, lu);
        QFETCH(qint64, unites);
        QFETCH(QString, affiche);
        const std::optional<Montant> m = Montant::lire(texte, QStringLiteral("CDF"), decimales);
        QCOMPARE(m.has_value(), lu);
        // A refused row stops here, so its units and display text are placeholders that are not
        // compared.
        if (!m)
            return;
        QCOMPARE(m->unites(), unites);
        QCOMPARE(m->decimales(), decimales);
        QCOMPARE(m->texte(), affiche);
    }

    // Why a typed amount is refused, at the limits of every number of
    // decimals: the cap and one unit above it, one digit finer than the
    // currency, and the sentence the field shows.
    void saisir_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<qint64>("unites"); // -1: refused
        QTest::addColumn<QString>("raison");
        // The cap is quoted with the currency's own decimals and with no-break spaces, so that the
        // figure stays on one line; one expected text is needed per number of decimals.
        const QString grand0 =
            QStringLiteral("Montant trop grand : au plus 922\u00a0337\u00a0203\u00a0685\u00a0477\u00a0CDF.");
        const QString grand2 =
            QStringLiteral("Montant trop grand : au plus 922\u00a0337\u00a0203\u00a0685\u00a0477,00\u00a0CDF.");
        const QString grand3 =
            QStringLiteral("Montant trop grand : au plus 922\u00a0337\u00a0203\u00a0685\u00a0477,000\u00a0CDF.");
        QTest::newRow("plafond 0") << "922 337 203 685 477" << 0 << qint64(922337203685477) << QString();
        QTest::newRow("plafond+1 0") << "922 337 203 685 478" << 0 << qint64(-1) << grand0;
        QTest::newRow("plafond 2") << "922337203685477,00" << 2 << qint64(92233720368547700) << QString();
        // One minor unit above the cap: at 2 decimals the limit is 92233720368547700 units, and
        // 92233720368547701 is already refused.
        QTest::newRow("plafond+1 unite 2") << "922337203685477,01" << 2 << qint64(-1) << grand2;
        QTest::newRow("plafond 3") << "922337203685477" << 3 << qint64(922337203685477000) << QString();
        QTest::newRow("plafond+1 unite 3") << "922337203685477.001" << 3 << qint64(-1) << grand3;
        QTest::newRow("1e15 a 2") << "1e15" << 2 << qint64(-1) << grand2;
        // Twenty digits do not fit a qint64, so the size has to be noticed before or during the
        // conversion, not afterwards.
        QTest::newRow("vingt chiffres") << "99999999999999999999" << 0 << qint64(-1) << grand0;
        // The exponent itself exceeds a 32-bit int. It must still be reported as too large an
        // amount, not as unreadable text.
        QTest::newRow("exposant immense") << "1e99999999999" << 2 << qint64(-1) << grand2;
        // 4,7e16 at 2 decimals is 4,7e18 units, which a qint64 could hold. It is refused all the
        // same, because the cap is set on the value and not on what fits.
        QTest::newRow("4,7e16 a 2") << "47000000000000000" << 2 << qint64(-1) << grand2;
        QTest::newRow("plus petit 2") << "0,01" << 2 << qint64(1) << QString();
        QTest::newRow("plus fin 2") << "0.001" << 2 << qint64(-1)
                                    << "Montant trop précis : en CDF, 2 décimales au plus.";
        QTest::newRow("plus fin 3") << "1,0001" << 3 << qint64(-1)
                                    << "Montant trop précis : en CDF, 3 décimales au plus.";
        QTest::newRow("plus fin 0") << "10,5" << 0 << qint64(-1) << "Montant trop précis : en CDF, pas de décimales.";
        // The mirror case: a tiny value that is not zero must be called too precise, not quietly
        // taken as 0.
        QTest::newRow("infime") << "1e-99999999999" << 2 << qint64(-1)
                                << "Montant trop précis : en CDF, 2 décimales au plus.";
        // Zero followed by zeros is plain zero: neither too precise for 0 decimals nor ambiguous,
        // since no thousands group starts with 0.
        QTest::newRow("zero fin") << "0,000" << 0 << qint64(0) << QString();
        // Minus zero is zero, so it does not get the sentence about negative amounts.
        QTest::newRow("moins zero") << "-0" << 2 << qint64(0) << QString();
        QTest::newRow("negatif") << "-500" << 2 << qint64(-1) << "Indique un montant positif.";
        QTest::newRow("lettres") << "abc" << 2 << qint64(-1)
                                 << "Indique un montant en chiffres (par exemple 1 500,50).";
        QTest::newRow("point seul") << "." << 2 << qint64(-1)
                                    << "Indique un montant en chiffres (par exemple 1 500,50).";
        QTest::newRow("espace fine") << "1\u202F500" << 0 << qint64(1500) << QString();
        // A mark then three digits in a currency of fewer decimals: five
        // thousand to some, five to others; neither is read.
        QTest::newRow("milliers au point 2") << "5.000" << 2 << qint64(-1)
                                             << "« 5.000 » peut se lire 5 ou 5000 : écris le montant sans séparateur "
                                                "de milliers (5000), les décimales après une virgule.";
        // Even without decimals both readings are possible here: 12 with useless zeros, or 12000.
        // The advice then leaves out the part about decimals.
        QTest::newRow("milliers a la virgule 0") << "12,000" << 0 << qint64(-1)
                                                 << "« 12,000 » peut se lire 12 ou 12000 : écris le montant sans "
                                                    "séparateur de milliers (12000).";
        // The decimal reading as a person writes it: 1,5, not 1.
        QTest::newRow("1,500 a 2") << "1,500" << 2 << qint64(-1)
                                   << "« 1,500 » peut se lire 1,5 ou 1500 : écris le montant sans séparateur de "
                                      "milliers (1500), les décimales après une virgule.";
        // Read as a decimal number this is 12,5, which a currency without decimals cannot express.
        // The precision sentence wins over the ambiguity shown for "12,000".
        QTest::newRow("trop fin plutot qu'ambigu")
            << "12,500" << 0 << qint64(-1) << "Montant trop précis : en CDF, pas de décimales.";
        // With 3 decimals, three digits after the mark are the normal way to write an amount, so
        // 1.500 is read as 1,5, or 1500 units.
        QTest::newRow("trois decimales a 3") << "1.500" << 3 << qint64(1500) << QString();
        // A leading 0 rules out the thousands reading, so 0.500 is taken as 0,50, which makes 50
        // units.
        QTest::newRow("zero et trois zeros") << "0.500" << 2 << qint64(50) << QString();
        QTest::newRow("lettre O") << "5OOO" << 2 << qint64(-1)
                                  << "Indique un montant en chiffres (par exemple 1 500,50).";
        // A letter among spaced digits: no number at all, not one badly
        // grouped.
        QTest::newRow("lettre O apres un espace")
            << "12 5OO" << 2 << qint64(-1) << "Indique un montant en chiffres (par exemple 1 500,50).";
    }

    // The one reading of a money field: an amount or a sentence, never 0
    // in place of a text that holds none.
    void lireChamp_data()
    {
        // "vide" is the sentence for a blank field, empty when the field is optional; "zero" says
        // whether 0 is accepted.
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("vide");
        QTest::addColumn<bool>("zero");
        QTest::addColumn<qint64>("unites"); // -1: refused, -2: blank and taken
        QTest::addColumn<QString>("refus");
        const QString lettres = QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50).");
        QTest::newRow("montant") << "5 000"
                                 << "" << false << qint64(500000) << QString();
        // A blank optional field is accepted without an amount, which is distinct from an amount
        // of 0; hence the separate marker -2.
        QTest::newRow("vide facultatif") << "  "
                                         << "" << false << qint64(-2) << QString();
        QTest::newRow("vide exige") << ""
                                    << "Indique le montant." << false << qint64(-1) << "Indique le montant.";
        QTest::newRow("lettres") << "abc"
                                 << "" << false << qint64(-1) << lettres;
        // Zero is allowed here, which is the risky case: text that cannot be read must give a
        // refusal and not the permitted 0.
        QTest::newRow("lettre O") << "5OOO"
                                  << "" << true << qint64(-1) << lettres;
        QTest::newRow("milliers") << "5.000"
                                  << "" << true << qint64(-1)
                                  << "« 5.000 » peut se lire 5 ou 5000 : écris le montant sans séparateur de "
                                     "milliers (5000), les décimales après une virgule.";
        QTest::newRow("moins typographique") << "\u22125"
                                             << "" << true << qint64(-1) << "Indique un montant positif.";
        QTest::newRow("zero refuse") << "0"
                                     << "" << false << qint64(-1) << "Indique un montant supérieur à zéro.";
        QTest::newRow("zero permis") << "0"
                                     << "" << true << qint64(0) << QString();
        QTest::newRow("exposant") << "1e3"
                                  << "" << false << qint64(100000) << QString();
    }
    void lireChamp()
    {
        QFETCH(QString, texte);
        QFETCH(QString, vide);
        QFETCH(bool, zero);
        QFETCH(qint64, unites);
        QFETCH(QString, refus);
        const Montant::Champ c = Montant::lireChamp(texte, QStringLiteral("CDF"), 2, vide, zero);
        QCOMPARE(c.refus, refus);
        QCOMPARE(c.ok(), unites != -1);
        QCOMPARE(c.vide(), unites == -2);
        // Folds the three outcomes into one number to compare: the units if there is an amount, -2
        // if blank and accepted, -1 if refused.
        QCOMPARE(c.montant ? c.montant->unites() : (c.ok() ? qint64(-2) : qint64(-1)), unites);
    }

    // Its twin for rates, counts and durations.
    void lireNombreChamp_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("entier");
        // The values must be written as doubles, 0.0 and not 0, to match the column's type.
        QTest::addColumn<double>("max"); // 0: none
        QTest::addColumn<bool>("minExclu");
        QTest::addColumn<double>("valeur"); // -1: refused
        QTest::addColumn<QString>("refus");
        QTest::newRow("taux") << "2,5" << false << 100.0 << false << 2.5 << QString();
        // The unit set in the rule appears in the sentence, after a no-break space.
        QTest::newRow("taux au-dela") << "150" << false << 100.0 << false << -1.0 << "Indique au plus 100\u00a0%.";
        QTest::newRow("lettres") << "abc" << false << 0.0 << false << -1.0
                                 << "Indique un nombre en chiffres (par exemple 12 ou 2,5).";
        QTest::newRow("negatif") << "-3" << false << 0.0 << false << -1.0 << "Indique un nombre positif.";
        QTest::newRow("zero exclu") << "0" << true << 0.0 << true << -1.0 << "Indique un nombre supérieur à zéro.";
        QTest::newRow("entier decimal") << "2,5" << true << 0.0 << false << -1.0 << "Indique un nombre entier.";
        // Whole-number fields do not read "5.000" as 5 either, although its decimals are all zero;
        // "24,0" below is accepted, as one digit after the mark cannot be a thousands group.
        QTest::newRow("entier milliers") << "5.000" << true << 0.0 << false << -1.0
                                         << "« 5.000 » est ambigu : écris 5000 sans séparateur de milliers.";
        // An exponent is fine in a whole-number field so long as the value is whole: 1e3 is 1000.
        QTest::newRow("entier exposant") << "1e3" << true << 0.0 << false << 1000.0 << QString();
        QTest::newRow("entier decimale nulle") << "24,0" << true << 0.0 << false << 24.0 << QString();
        QTest::newRow("entier milliers espaces") << "1 000" << true << 0.0 << false << 1000.0 << QString();
        QTest::newRow("entier 1e2") << "1e2" << true << 0.0 << false << 100.0 << QString();
        QTest::newRow("lettre O") << "1O" << true << 0.0 << false << -1.0
                                  << "Indique un nombre entier en chiffres (par exemple 12).";
        // The letter is reported before the spacing: "1 5O" is no number at all, so advice about
        // groups of three would mislead.
        QTest::newRow("lettre O apres un espace")
            << "1 5O" << true << 0.0 << false << -1.0 << "Indique un nombre entier en chiffres (par exemple 12).";
    }
    void lireNombreChamp()
    {
        QFETCH(QString, texte);
        QFETCH(bool, entier);
        QFETCH(double, max);
        QFETCH(bool, minExclu);
        QFETCH(double, valeur);
        QFETCH(QString, refus);
        nombres::Regle r;
        r.entier = entier;
        r.minExclu = minExclu;
        // The bound and its unit are set together, and only for a row that has a bound; the others
        // keep the rule's defaults.
        if (max > 0) {
            r.max = max;
            r.unite = QStringLiteral("%");
        }
        const nombres::Champ c = nombres::lireChamp(texte, r);
        QCOMPARE(c.refus, refus);
        // -1 can stand for "no value" because no row expects a negative number.
        QCOMPARE(c.valeur.value_or(-1), valeur);
    }
    // A space between digits separates thousands only, before the decimal
    // mark: every reading of a typed number, money or not, takes "12 500"
    // and refuses "12 50" with one sentence rather than reading 1250, and
    // refuses a space among the decimals rather than reading 0,1255.
    void espaces_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<double>("valeur"); // -1: refused
        QTest::addColumn<bool>("decimales"); // refused for a space among the decimals
        QTest::newRow("1 5") << "1 5" << -1.0 << false;
        QTest::newRow("12 50") << "12 50" << -1.0 << false;
        QTest::newRow("1 0000") << "1 0000" << -1.0 << false;
        // The first group has four digits: a correct group of three at the end does not make up
        // for it.
        QTest::newRow("1234 567") << "1234 567" << -1.0 << false;
        QTest::newRow("insecable 1 5") << "1\u00A05" << -1.0 << false;
        QTest::newRow("fine 12 50") << "12\u202F50" << -1.0 << false;
        QTest::newRow("decimales 0,5 000") << "0,5 000" << -1.0 << true;
        QTest::newRow("decimales 0,125 5") << "0,125 5" << -1.0 << true;
        QTest::newRow("decimales insecables 2.50 5") << "2.50\u00A05" << -1.0 << true;
        // Two marks and a space: the sentence about the space among the decimals is the one
        // expected.
        QTest::newRow("milliers puis decimales groupees") << "1,500 000,50" << -1.0 << true;
        // Grouped by threes on the right, but a leading 0 cannot begin a number with thousands, so
        // this gets the space sentence and not the two readings that "1,500 000" receives in the
        // next table.
        QTest::newRow("zero avant la virgule") << "0,500 000" << -1.0 << true;
        QTest::newRow("1 000") << "1 000" << 1000.0 << false;
        QTest::newRow("12 500") << "12 500" << 12500.0 << false;
        QTest::newRow("1 000 000") << "1 000 000" << 1000000.0 << false;
        QTest::newRow("insecable 1 000") << "1\u00A0000" << 1000.0 << false;
        QTest::newRow("fine 12 500,5") << "12\u202F500,5" << 12500.5 << false;
        QTest::newRow("blancs autour") << "  1 000  " << 1000.0 << false;
        // A space before the mark and three decimals after it are both correct, so the value is
        // 1000.125.
        QTest::newRow("milliers et decimales") << "1 000,125" << 1000.125 << false;
    }
    void espaces()
    {
        QFETCH(QString, texte);
        QFETCH(double, valeur);
        QFETCH(bool, decimales);
        // Builds the expected sentence around the trimmed text: outer blanks are removed, while
        // the spaces inside are quoted as typed, no-break ones included.
        const QString refus = valeur >= 0 ? QString()
                                          : QStringLiteral("« ") + texte.trimmed()
                + (decimales ? QStringLiteral(" » ne se lit pas comme un nombre : un espace sépare les milliers avant "
                                              "la virgule, jamais les décimales (1 000,25).")
                             : QStringLiteral(" » ne se lit pas comme un nombre : un espace sépare les milliers, par "
                                              "groupes de trois chiffres (1 000)."));
        const nombres::Champ n = nombres::lireChamp(texte, {});
        QCOMPARE(n.refus, refus);
        QCOMPARE(n.valeur.value_or(-1), valeur);
        QCOMPARE(nombres::lireNombre(texte).value_or(-1), valeur);
        // 4 decimals leave room for 1 000,125; at 2 it would be refused as too fine, which is not
        // what this table examines.
        const Montant::Champ m = Montant::lireChamp(texte, QStringLiteral("CDF"), 4, QString());
        QCOMPARE(m.refus, refus);
        QCOMPARE(m.montant ? m.montant->valeur() : -1.0, valeur);
        // refusTaille() returns no value when it has nothing to say, which is turned into an empty
        // text to compare with an accepted row.
        QCOMPARE(Montant::refusTaille(texte, QStringLiteral("CDF"), 4).value_or(QString()), refus);
    }

    // A figure grouped by threes across its mark was typed as a whole
    // number and reads as a decimal one: "1,500 000" is refused as "1,500"
    // is, by its two readings, never recorded as 1,50, in a currency of
    // any decimals, nor read by the other fields as 1,5.
    void milliersDeChaqueCote_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("montant"); // the money fields' sentence
        QTest::addColumn<QString>("nombre"); // the other fields'
        // Read as a decimal, 1,500000 is 1,5; with both marks taken as separators it is 1500000.
        // The sentence quotes both readings and advises the second form.
        QTest::newRow("1,500 000 a 2") << "1,500 000" << 2
                                       << "« 1,500 000 » peut se lire 1,5 ou 1500000 : écris le montant sans "
                                          "séparateur de milliers (1500000), les décimales après une virgule."
                                       << "« 1,500 000 » est ambigu : écris 1500000 sans séparateur de milliers.";
        // The outer blanks are gone from the quoted text, and the part about decimals is left out
        // for a currency that has none.
        QTest::newRow("point, sans decimales")
            << " 2.000 000 " << 0
            << "« 2.000 000 » peut se lire 2 ou 2000000 : écris le montant sans "
               "séparateur de milliers (2000000)."
            << "« 2.000 000 » est ambigu : écris 2000000 sans séparateur de milliers.";
        // Three decimals do not lift the ambiguity, unlike "1.500" in the saisir table: the second
        // group makes it 12500,25 or 12500250000.
        QTest::newRow("trois decimales") << "12\u00A0500,250\u202F000" << 3
                                         << "« 12\u00A0500,250\u202F000 » peut se lire 12500,25 ou 12500250000 : "
                                            "écris le montant sans séparateur de milliers (12500250000), les "
                                            "décimales après une virgule."
                                         << "« 12\u00A0500,250\u202F000 » est ambigu : écris 12500250000 sans "
                                            "séparateur de milliers.";
    }
    void milliersDeChaqueCote()
    {
        QFETCH(QString, texte);
        QFETCH(int, decimales);
        QFETCH(QString, montant);
        QFETCH(QString, nombre);
        const Montant::Saisie s = Montant::saisir(texte, QStringLiteral("RWF"), decimales);
        // Not only the sentence but the absence of an amount is checked, so a caller that ignores
        // the reason still has nothing to record.
        QVERIFY(!s.montant);
        QCOMPARE(s.refus, Montant::Refus::Ambigu);
        QCOMPARE(s.raison, montant);
        // Money fields go through several entry points, and all of them must give the same
        // sentence, here even with zero allowed.
        QCOMPARE(Montant::lireChamp(texte, QStringLiteral("RWF"), decimales, QString(), true).refus, montant);
        QCOMPARE(Montant::refusChamp(texte, QStringLiteral("RWF"), decimales, QString()), montant);
        QCOMPARE(Montant::refusTaille(texte, QStringLiteral("RWF"), decimales), montant);
        QVERIFY(!Montant::lire(texte, QStringLiteral("RWF"), decimales));
        // The whole-number rule must not change the answer: ambiguity is noticed before the
        // question of whether the value is whole.
        for (const bool entier : {false, true}) {
            nombres::Regle r;
            r.entier = entier;
            QCOMPARE(nombres::lireChamp(texte, r).refus, nombre);
        }
        QVERIFY(!nombres::lireNombre(texte));
    }

    void saisir()
    {
        QFETCH(QString, texte);
        QFETCH(int, decimales);
        QFETCH(qint64, unites);
        QFETCH(QString, raison);
        const Montant::Saisie s = Montant::saisir(texte, QStringLiteral("CDF"), decimales);
        // The units are compared before the reason, and -1 cannot be confused with an accepted
        // amount since negative ones are refused.
        QCOMPARE(s.montant ? s.montant->unites() : -1, unites);
        QCOMPARE(s.raison, raison);
        // Ties the three signs of a refusal together: the enum says Aucun exactly when the row
        // expects an amount, and lire() must agree with saisir().
        QCOMPARE(s.refus == Montant::Refus::Aucun, unites >= 0);
        QCOMPARE(Montant::lire(texte, QStringLiteral("CDF"), decimales).has_value(), unites >= 0);
        // The cap is asked for with the same currency and decimals, since comparing unlike amounts
        // throws MelangeDevises.
        if (unites >= 0)
            QVERIFY(*s.montant <= Montant::plafond(QStringLiteral("CDF"), decimales));
    }

    // Sums near the largest number of units: taken up to it, none beyond.
    void somme_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<bool>("tient");
        const qint64 max = std::numeric_limits<qint64>::max(), min = std::numeric_limits<qint64>::min();
        QTest::newRow("au maximum") << max - 1 << qint64(1) << true;
        QTest::newRow("un de trop") << max << qint64(1) << false;
        // Each operand is the cap at 4 decimals and fits on its own, but the sum of about 1,8e19
        // does not: a limit on typed amounts does not protect a total.
        QTest::newRow("deux plafonds a 4 decimales")
            << qint64(9223372036854770000) << qint64(9223372036854770000) << false;
        QTest::newRow("au minimum") << min + 1 << qint64(-1) << true;
        QTest::newRow("sous le minimum") << min << qint64(-1) << false;
        // The extreme values cancel out to -1, so operands of opposite sign must not be refused
        // for their size.
        QTest::newRow("signes opposes") << max << min << true;
    }
    void somme()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(bool, tient);
        QCOMPARE(Montant::somme(a, b).has_value(), tient);
        // a + b is evaluated in the test only for rows that fit, because overflow of a signed
        // integer is undefined behaviour in C++.
        if (tient)
            QCOMPARE(*Montant::somme(a, b), a + b);
        const Montant x(a, QStringLiteral("CDF"), 2), y(b, QStringLiteral("CDF"), 2);
        // The same limits seen through the operator: where somme() returns no value, + throws
        // std::overflow_error.
        if (tient)
            QCOMPARE((x + y).unites(), a + b);
        else
            QVERIFY_THROWS_EXCEPTION(std::overflow_error, x + y);
        // a - (-b) is the same sum where -b exists.
        if (b != std::numeric_limits<qint64>::min())
            QCOMPARE(Montant::difference(a, -b).has_value(), tient);
    }

    void plafonds()
    {
        // The cap on typed amounts is one whole value, 922337203685477, whatever the decimals up
        // to 4; at 4 it becomes 9223372036854770000 units. At 6 the product would overflow, so the
        // largest qint64 takes its place.
        QCOMPARE(Montant::plafond(QStringLiteral("XAF"), 0).unites(), qint64(922337203685477));
        QCOMPARE(Montant::plafond(QStringLiteral("TND"), 4).unites(), qint64(9223372036854770000));
        QCOMPARE(Montant::plafond(QStringLiteral("X"), 6).unites(), std::numeric_limits<qint64>::max());
        // Without a currency the sentence ends right after the figure, with no stray space before
        // the full stop.
        QCOMPARE(Montant::texteTropGrand(QString(), 3),
            QStringLiteral("Montant trop grand : au plus 922\u00a0337\u00a0203\u00a0685\u00a0477,000."));
        // A total has a higher limit than a typed amount: the full range of a qint64, which at 2
        // decimals is 9223372036854775807 / 100, or 92233720368547758,07.
        QCOMPARE(Montant::texteTotalTropGrand(QStringLiteral("CDF"), 2),
            QStringLiteral(
                "Montant trop grand : au total au plus 92\u00a0233\u00a0720\u00a0368\u00a0547\u00a0758,07\u00a0CDF."));
    }

    // A stored or computed double: the engines' rounding (the product by
    // 10^decimales, halves away from zero), so that a Montant and the
    // engines' minor units of one value never differ.
    void depuisValeur_data()
    {
        QTest::addColumn<double>("valeur");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<bool>("fait");
        QTest::addColumn<qint64>("unites");
        QTest::addColumn<QString>("affiche");
        QTest::newRow("entier") << 1500.0 << 2 << true << qint64(150000) << "1 500,00 USD";
        QTest::newRow("negatif") << -1234567.891 << 2 << true << qint64(-123456789) << "-1 234 567,89 USD";
        // Halves move away from zero on both sides: 2,5 gives 3 and -2,5 gives -3, so a debt and a
        // claim of the same size round alike.
        QTest::newRow("demi positif") << 2.5 << 0 << true << qint64(3) << "3 USD";
        QTest::newRow("demi negatif") << -2.5 << 0 << true << qint64(-3) << "-3 USD";
        QTest::newRow("demi centime") << 0.005 << 2 << true << qint64(1) << "0,01 USD";
        QTest::newRow("demi centime negatif") << -0.005 << 2 << true << qint64(-1) << "-0,01 USD";
        // The double nearest 2.675 is slightly below it, but its product by 100 rounds to exactly
        // 267.5, hence 268. Rounding from the exact binary value would give 267 and differ from
        // the engines.
        QTest::newRow("produit a la moitie") << 2.675 << 2 << true << qint64(268) << "2,68 USD";
        // Rounds to 0 units, and the display must not show "-0,00".
        QTest::newRow("presque rien negatif") << -0.001 << 2 << true << qint64(0) << "0,00 USD";
        QTest::newRow("4 decimales") << 123456789.1234 << 4 << true << qint64(1234567891234) << "123 456 789,1234 USD";
        QTest::newRow("3 decimales") << 1000.5 << 3 << true << qint64(1000500) << "1 000,500 USD";
        // -9,2e16 at 2 decimals is -9,2e18 units, just inside the range. The lower cap on typed
        // amounts does not apply to computed values.
        QTest::newRow("borne basse") << -9.2e16 << 2 << true << qint64(-9200000000000000000)
                                     << "-92 000 000 000 000 000,00 USD";
        // 1e17 at 2 decimals would be 1e19 units, beyond a qint64: there is no amount, and the
        // display shows a dash instead of a wrong figure.
        QTest::newRow("trop grand") << 1e17 << 2 << false << qint64(0) << "— USD";
        QTest::newRow("infini") << std::numeric_limits<double>::infinity() << 2 << false << qint64(0) << "— USD";
        QTest::newRow("pas un nombre") << std::nan("") << 0 << false << qint64(0) << "— USD";
    }
    void depuisValeur()
    {
        QFETCH(double, valeur);
        QFETCH(int, decimales);
        QFETCH(bool, fait);
        QFETCH(qint64, unites);
        QFETCH(QString, affiche);
        const QString usd = QStringLiteral("USD");
        const std::optional<Montant> m = Montant::depuisValeur(valeur, usd, decimales);
        QCOMPARE(m.has_value(), fait);
        QCOMPARE(Montant::texteDe(valeur, usd, decimales), affiche);
        // The refusals must match as well as the values: when the engines' conversion has no
        // result, neither has this one.
        QCOMPARE(m.has_value(), credits::enUnites(valeur, decimales).has_value());
        if (!m)
            return;
        QCOMPARE(m->unites(), unites);
        QCOMPARE(m->unites(), *credits::enUnites(valeur, decimales));
        // Goes back the other way: the units expressed as a double must equal what credits::_n
        // computes from them.
        QCOMPARE(m->valeur(), credits::_n(unites, decimales));
    }

    // The text of an amount is the display the pages and documents have
    // always shown for its value: the number of credits::fmtd, a space, the
    // code; and exact where the double of a huge amount is not.
    void texte_data()
    {
        QTest::addColumn<int>("decimales");
        for (int d : {0, 2, 3, 4})
            QTest::addRow("%d decimales", d) << d;
    }
    void texte()
    {
        QFETCH(int, decimales);
        // The values stay below 2^53, where a double holds every whole number, so the display
        // through doubles is a fair reference. They straddle the places where a digit, a leading
        // zero or a thousands group appears.
        const QList<qint64> unites = {0, 1, -1, 9, 10, 99, 100, 999, 1000, -1000, 12345, -123456, 1234567, 100000000,
            -999999999, 123456789012345, -900719925474099, 4503599627370495};
        for (qint64 u : unites) {
            const Montant m(u, QStringLiteral("XOF"), decimales);
            QCOMPARE(m.texte(), credits::fmtd(credits::_n(u, decimales), decimales) + QStringLiteral(" XOF"));
        }
        // The smallest qint64 has no positive counterpart, so a display that first negates the
        // number would fail here.
        const qint64 plusPetit = std::numeric_limits<qint64>::min();
        QCOMPARE(
            Montant(plusPetit, QStringLiteral("XOF"), 0).texte(), QStringLiteral("-9 223 372 036 854 775 808 XOF"));
        QCOMPARE(Montant(plusPetit, QStringLiteral("XOF"), 4).nombre(), QStringLiteral("-922 337 203 685 477,5808"));
        // 2^53 + 1 units have no double of their own.
        QCOMPARE(Montant(9007199254740993, QStringLiteral("XOF"), 2).nombre(), QStringLiteral("90 071 992 547 409,93"));
    }

    // Amounts inside a sentence kept whole for a wrapping label; the other
    // spaces stay where a line may break.
    void insecable_data()
    {
        // The underscore makes the no-break spaces visible in the expected text, which could not
        // be told from ordinary ones otherwise.
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu"); // "_" stands for a no-break space
        QTest::newRow("montant seul") << "30 000,00 CDF"
                                      << "30_000,00_CDF";
        QTest::newRow("millions") << "1 250 000 USD"
                                  << "1_250_000_USD";
        QTest::newRow("dans une phrase") << "Épargne : 30 000,00 CDF · plafond 90 000,00 CDF"
                                         << "Épargne : 30_000,00_CDF · plafond 90_000,00_CDF";
        // A sign set apart by a space belongs to the amount, so that space is made no-break too,
        // for the minus U+2212 as well as for +.
        QTest::newRow("signe") << "écart de − 1 500,00 CDF, + 20 USD"
                               << "écart de −_1_500,00_CDF, +_20_USD";
        QTest::newRow("montant négatif") << "Écart de -1 500,00 CDF au dernier contrôle"
                                         << "Écart de -1_500,00_CDF au dernier contrôle";
        // The dash shown for a missing amount is also kept with its currency code.
        QTest::newRow("montant absent") << "Total : — CDF"
                                        << "Total : —_CDF";
        // A number with no currency code after it is left alone, or the sentence would lose its
        // places to break.
        QTest::newRow("nombres qui ne sont pas des montants") << "Tour 2 sur 4 · 12 mois · 3 membres"
                                                              << "Tour 2 sur 4 · 12 mois · 3 membres";
        // FCFA has four capitals and ÉTATS begins with an accented letter: neither is taken for a
        // currency code.
        QTest::newRow("pas un code") << "3 FCFA, 2 ÉTATS"
                                     << "3 FCFA, 2 ÉTATS";
        QTest::newRow("trait d'union") << "jours 1-30 et 31-90"
                                       << "jours 1-30 et 31-90";
        QTest::newRow("vide") << ""
                              << "";
    }
    void insecable()
    {
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        QCOMPARE(Montant::insecable(texte), QString(attendu).replace(u'_', QChar(0x00A0)));
    }

    // Sums, differences and comparisons: exact, within one currency.
    void calcul()
    {
        const auto cdf = [](qint64 u) { return Montant(u, QStringLiteral("CDF"), 2); };
        // Ten times 0.10 is exactly 1.00 (ten doubles 0.1 are not 1.0).
        Montant total = Montant::zero(QStringLiteral("CDF"), 2);
        // 0.1 becomes exactly 10 units before being added, so ten rounds give 100 units with no
        // accumulated error.
        for (int i = 0; i < 10; ++i)
            total += *Montant::depuisValeur(0.1, QStringLiteral("CDF"), 2);
        QVERIFY(total == cdf(100));
        QCOMPARE(total.texte(), QStringLiteral("1,00 CDF"));
        QCOMPARE((cdf(150) - cdf(200)).unites(), qint64(-50));
        QVERIFY((cdf(150) - cdf(150)).estNul());
        QVERIFY((cdf(150) - cdf(151)).estNegatif());
        QVERIFY(!(cdf(150) - cdf(151)).estPositif());
        QVERIFY(cdf(1).estPositif());
        QCOMPARE((-cdf(5)).abs(), cdf(5));
        QVERIFY(cdf(1) > cdf(0));
        QVERIFY(cdf(-1) < Montant::zero(QStringLiteral("CDF"), 2));
        QVERIFY(cdf(7) <= cdf(7));
        QVERIFY(cdf(7) != cdf(8));
        QVERIFY(Montant() == Montant());

        const qint64 max = std::numeric_limits<qint64>::max();
        // The four checks from here test the edges: max + 1, -max - 2 and the negation of the
        // minimum all leave the range and throw, while -max - 1 is exactly the minimum and must be
        // accepted.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, cdf(max) + cdf(1));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, cdf(-max) - cdf(2));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, -cdf(std::numeric_limits<qint64>::min()));
        QCOMPARE((cdf(-max) - cdf(1)).unites(), std::numeric_limits<qint64>::min());
    }

    // Two currencies (or one currency at two numbers of decimals) never
    // add, subtract or compare: a programming error, not a silent sum.
    void melange_data()
    {
        QTest::addColumn<QString>("devise");
        QTest::addColumn<int>("decimales");
        QTest::newRow("autre devise") << "USD" << 2;
        // The same 100 units are 1,00 at 2 decimals and 0,100 at 3, so units of one currency are
        // not comparable across scales.
        QTest::newRow("autres decimales") << "CDF" << 3;
        // An amount without a currency is not a neutral element: adding it is refused like any
        // other mixture.
        QTest::newRow("sans devise") << QString() << 0;
    }
    void melange()
    {
        QFETCH(QString, devise);
        QFETCH(int, decimales);
        const Montant a(100, QStringLiteral("CDF"), 2);
        const Montant b(100, devise, decimales);
        QVERIFY_THROWS_EXCEPTION(MelangeDevises, a + b);
        QVERIFY_THROWS_EXCEPTION(MelangeDevises, a - b);
        // The cast to void marks the comparison's result as deliberately unused; the exception is
        // what matters.
        QVERIFY_THROWS_EXCEPTION(MelangeDevises, (void)(a == b));
        QVERIFY_THROWS_EXCEPTION(MelangeDevises, (void)(b < a));
        Montant c = a;
        // Caught as std::logic_error, which shows that a handler for this general type also covers
        // the mixture.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, c += b);
        QCOMPARE(c, a); // a refused sum leaves the amount as it was
    }

    // The organisation's table makes amounts at each currency's decimals,
    // 2 for a currency it does not list.
    void parLaTable()
    {
        const InfoDevises t({QStringLiteral("XAF"), QStringLiteral("TND")}, {},
            {{QStringLiteral("XAF"), 0}, {QStringLiteral("TND"), 3}}, Json::array());
        // One value at three scales: 1234.5 becomes 1235 without decimals, since halves move away
        // from zero, then 1234,500 at 3 decimals, and 1234,50 for EUR, which is not in the table.
        QCOMPARE(t.texte(1234.5, QStringLiteral("XAF")), QStringLiteral("1 235 XAF"));
        QCOMPARE(t.texte(1234.5, QStringLiteral("TND")), QStringLiteral("1 234,500 TND"));
        QCOMPARE(t.texte(1234.5, QStringLiteral("EUR")), QStringLiteral("1 234,50 EUR"));
        // 0.0005 at 3 decimals is half a unit and rounds up to 1; at the default 2 decimals it
        // would give 0, so this proves that the table's scale is used.
        QCOMPARE(t.montant(0.0005, QStringLiteral("TND"))->unites(), qint64(1));
        QVERIFY(!t.montant(std::numeric_limits<double>::infinity(), QStringLiteral("XAF")));
    }
};

// Starts a QCoreApplication, enough as no window is opened. The .moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMontant)
#include "tst_montant.moc"
