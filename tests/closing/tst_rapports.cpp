/*
 * Checks the blocks and lines that reports are built from: the financial summary by currency, a
 * member's situation and share at the closing, the cash control, punctuality and the closing
 * sections. Small builders make movements and members as Json, the functions of rapports turn them
 * into BlocDoc and LigneDoc values, and textes, titres and cellule flatten the results into
 * strings that compare in one go. Expected texts are written out in full, so labels, signs,
 * decimals, order and marks are all part of what is checked. The tests share only constants and
 * pure helpers, and can run in any order.
 */
#include "closing/rapports.h"
#include "core/donnees_org.h"

#include "engine/devises.h"
#include "base/lignes.h"

#include <QtTest>

namespace {

// U+2212 is not the ASCII hyphen, so an expected text typed with "-" would not compare equal. The
// space after it belongs to the constant and must not be added again.
const QString M = QStringLiteral("\u2212 "); // the minus sign of amounts
// A fixed instant, later than the default movement date of 2024-03-01, keeps the closing estimates
// independent of the day the tests run.
const QDateTime kInstantRapports(QDate(2024, 5, 10), QTime(12, 0));

// Optional parts are left out of the object when not given, not stored as null, so a movement
// without a member has no "membre_id" key at all. The default date falls after the 2024-01-01
// cycle start used in situationMembre_data.
Json mvRapport(const char *type, double montant, const char *devise = "CDF", Json details = nullptr,
    const char *membre = nullptr, const char *date = "2024-03-01")
{
    Json m = {{"type", type}, {"montant", montant}, {"devise_code", devise}, {"date_mouvement", date}};
    if (!details.is_null())
        m["details"] = details;
    if (membre)
        m["membre_id"] = membre;
    return m;
}

Json membre(const char *id, int numero, const char *nom)
{
    return {{"id", id}, {"numero", numero}, {"nom_complet", nom}};
}

// The answer is 2 for each code; bilanDecimalesDeLaMonnaie and blocCaisse use their own function
// to tell currencies apart.
const caisse::DecimalesDe deuxDecimales = [](const QString &) { return 2; };

// A currency table: CDF the reference, USD at 2800 CDF, CHF at 3000, EUR
// with no rate.
InfoDevises table()
{
    return InfoDevises({QStringLiteral("CDF"), QStringLiteral("USD"), QStringLiteral("CHF"), QStringLiteral("EUR")},
        {{QStringLiteral("CDF"), 1.0}, {QStringLiteral("USD"), 2800.0}, {QStringLiteral("CHF"), 3000.0}}, {},
        Json::array());
}

// A cell with its marks written out, to compare rows in one go.
QString cellule(const QString &texte, bool gras = false, bool rouge = false)
{
    // The bold mark comes before the red one, and rows are compared as plain strings, so the order
    // matters: a red total reads "§¤TOTAL DES SORTIES". An empty cell of a total row still carries
    // its marks.
    return QString(gras ? QStringLiteral("§") : QString()) + (rouge ? QStringLiteral("¤") : QString()) + texte;
}

// A block without a title yields a visible placeholder, so that it shows up in a failed comparison
// instead of looking like an empty title.
QStringList titres(const QList<BlocDoc> &blocs)
{
    QStringList t;
    for (const BlocDoc &b : blocs)
        t << b.titre.value_or(QStringLiteral("(sans titre)"));
    return t;
}

// The expected side of comparerLignes, filled by position: label, value, bold, red. Swapping the
// last two would compile without a word.
struct Ligne
{
    QString libelle, valeur;
    bool gras, rouge;
};
// A failed QCOMPARE returns from this helper only, and the calling test goes on to its next
// statement. The size is compared first so that the indexing below stays within both lists.
void comparerLignes(const QList<LigneDoc> &lignes, const QList<Ligne> &attendues)
{
    QCOMPARE(lignes.size(), attendues.size());
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        QCOMPARE(lignes[i].libelle, attendues[i].libelle);
        QCOMPARE(lignes[i].valeur, attendues[i].valeur);
        QCOMPARE(lignes[i].gras, attendues[i].gras);
        QCOMPARE(lignes[i].enRouge, attendues[i].rouge);
    }
}

// "libellé | valeur | gras rouge" of each line, flags only when set.
QStringList textes(const QList<LigneDoc> &lignes)
{
    QStringList t;
    for (const LigneDoc &l : lignes) {
        QString x = l.libelle + QStringLiteral(" | ") + l.valeur;
        // Joining always puts a space between the two flags, even when they are empty, and
        // trimmed() removes what is left over: bold alone gives "gras", both give "gras rouge",
        // none gives an empty string and then no third part.
        const QString marques =
            QStringList{l.gras ? QStringLiteral("gras") : QString(), l.enRouge ? QStringLiteral("rouge") : QString()}
                .join(u' ')
                .trimmed();
        if (!marques.isEmpty())
            x += QStringLiteral(" | ") + marques;
        t << x;
    }
    return t;
}

} // namespace

class TestRapports : public QObject
{
    Q_OBJECT
private slots:
    // --- Financial summary -------------------------------------------------

    void bilanExempleDeReference()
    {
        // One movement of each kind that matters: savings and a sanction come in, 1000 + 1000 + 50
        // = 2050, an expense of 200 goes out, and the unpaid fine of 30 moves no money. The
        // balance is 2050 − 200 = 1850.
        const Json mvs = Json::array({mvRapport("epargne", 1000), mvRapport("epargne", 1000), mvRapport("sanction", 50),
            mvRapport("depense", 200), mvRapport("amende_due", 30)});
        const QList<BlocDoc> b = rapports::blocsBilan(
            mvs, QStringLiteral("CDF"), deuxDecimales, nullptr, QStringLiteral("Totaux de la réunion"));
        // A single currency gives two blocks, totals then result, without the closing block that
        // compares currencies.
        QCOMPARE(titres(b),
            (QStringList{QStringLiteral("Totaux de la réunion en CDF (monnaie principale)"),
                QStringLiteral("Résultat en CDF")}));
        QCOMPARE(
            b[0].entetes, (QStringList{QStringLiteral("Rubrique"), QStringLiteral("Nb"), QStringLiteral("Montant")}));
        // Movements of one type are merged into one row with their count and sum. An outflow row
        // is red in each of its cells, and the three totals come last, in bold with an empty
        // count.
        const QList<QStringList> attendues = {
            {QStringLiteral("Épargne"), QStringLiteral("2"), QStringLiteral("+ 2 000,00 CDF")},
            {QStringLiteral("Sanction payée"), QStringLiteral("1"), QStringLiteral("+ 50,00 CDF")},
            {cellule(QStringLiteral("Dépense"), false, true), cellule(QStringLiteral("1"), false, true),
                cellule(M + QStringLiteral("200,00 CDF"), false, true)},
            {cellule(QStringLiteral("TOTAL DES ENTRÉES"), true), cellule(QString(), true),
                cellule(QStringLiteral("+ 2 050,00 CDF"), true)},
            {cellule(QStringLiteral("TOTAL DES SORTIES"), true, true), cellule(QString(), true, true),
                cellule(M + QStringLiteral("200,00 CDF"), true, true)},
            {cellule(QStringLiteral("SOLDE (entrées − sorties)"), true), cellule(QString(), true),
                cellule(QStringLiteral("+ 1 850,00 CDF"), true)},
        };
        QCOMPARE(b[0].rangees, attendues);
        // The fine still owed is reported beside the table and enters none of the totals: had it
        // been counted, the entries would read 2 080,00.
        QCOMPARE(b[0].notes,
            QStringList{QStringLiteral("Pour mémoire (pas d'argent échangé) : Amende à payer · 1 · 30,00 CDF")});
        QVERIFY(b[0].lignes.isEmpty());
        QVERIFY(b[1].rangees.isEmpty() && b[1].notes.isEmpty());
        // Savings belong to the members and are not a gain, so the result uses the sanction alone:
        // 50 − 200 = −150. The heading says PERTE and the value carries the minus sign.
        comparerLignes(b[1].lignes,
            {{QStringLiteral("Gains (intérêts, pénalités, sanctions)"), QStringLiteral("+ 50,00 CDF"), false, false},
                {QStringLiteral("Pertes (dépenses et aides sociales)"), M + QStringLiteral("200,00 CDF"), false, true},
                {QStringLiteral("PERTE de la période"), M + QStringLiteral("150,00 CDF"), true, true}});
    }

    // Sums of decimals leave residues such as 0.3 − (0.1 + 0.2) = −5.6e−17:
    // they are 0, printed "+ 0,00" and never red, never a loss.
    void bilanResiduDeSomme()
    {
        // The CDF rows leave their residue in both the balance and the result, the USD rows in the
        // balance alone, since savings and withdrawals are neither gains nor losses.
        const Json mvs = Json::array({mvRapport("sanction", 0.3), mvRapport("depense", 0.1), mvRapport("depense", 0.2),
            mvRapport("epargne", 0.3, "USD"), mvRapport("retrait", 0.1, "USD"), mvRapport("retrait", 0.2, "USD")});
        const InfoDevises t = table();
        const QList<BlocDoc> b =
            rapports::blocsBilan(mvs, QStringLiteral("CDF"), deuxDecimales, &t, QStringLiteral("Totaux"));
        // Two currencies give 2 × 2 + 1 blocks: 0 and 1 for CDF, 2 and 3 for USD, and 4 for the
        // total by currency.
        QCOMPARE(b.size(), 5);
        QCOMPARE(b[0].rangees.last(),
            recu::ligneTotal({QStringLiteral("SOLDE (entrées − sorties)"), QString(), QStringLiteral("+ 0,00 CDF")}));
        QCOMPARE(b[2].rangees.last(),
            recu::ligneTotal({QStringLiteral("SOLDE (entrées − sorties)"), QString(), QStringLiteral("+ 0,00 USD")}));
        // The result is the last line of its block. A residue just below zero must not turn the
        // heading into PERTE, so the sign has to be decided after the residue is cleared.
        const LigneDoc resultat = b[1].lignes.last();
        QCOMPARE(resultat.libelle, QStringLiteral("GAIN de la période"));
        QCOMPARE(resultat.valeur, QStringLiteral("+ 0,00 CDF"));
        QVERIFY(!resultat.enRouge);
        // Converting must not bring a residue back either: the USD balance goes through the rate
        // of 2800 and the equivalent still has to print as zero, not red.
        comparerLignes(b[4].lignes,
            {{QStringLiteral("Solde en CDF (monnaie principale)"), QStringLiteral("+ 0,00 CDF"), true, false},
                {QStringLiteral("Solde en USD (monnaie secondaire)"), QStringLiteral("+ 0,00 USD"), true, false},
                {QStringLiteral("Équivalent total en CDF (taux enregistrés)"), QStringLiteral("+ 0,00 CDF"), true,
                    false}});
        const Json soldes = rapports::soldesParDevise(mvs);
        // QCOMPARE on doubles uses a relative tolerance, which is nil against 0.0, so a residue
        // such as 5.6e−17 would fail here. The balances must be exact zeros, not merely print as
        // such.
        QCOMPARE(json::nombre(soldes, "CDF", 1), 0.0);
        QCOMPARE(json::nombre(soldes, "USD", 1), 0.0);
        // An amount far below one hundredth counts as zero and takes the plus sign; −0.5 is a real
        // amount and keeps its minus.
        QCOMPARE(rapports::_signe(QStringLiteral("CDF"), 2, -0.000004), QStringLiteral("+ 0,00 CDF"));
        QCOMPARE(rapports::_signe(QStringLiteral("CDF"), 2, -0.5), M + QStringLiteral("0,50 CDF"));
    }

    // The signed texts of a total that is a residue of decimal sums: 0,
    // never "-0,00" behind the sign.
    void signesDeResidus_data()
    {
        QTest::addColumn<QString>("fonction");
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("texte");
        // The subtraction order matters: binary rounding leaves a tiny negative number here, where
        // the decimal result would be exactly 0.
        const double residu = 0.3 - 0.2 - 0.1; // −2.8e−17
        QTest::newRow("plus, résidu") << "plus" << residu << "+ 0,00 CDF";
        // An outflow of nothing keeps the leading minus, as in the TOTAL DES SORTIES row. What
        // must not appear is a second sign in front of the digits.
        QTest::newRow("moins, résidu") << "moins" << residu << M + QStringLiteral("0,00 CDF");
        QTest::newRow("signe, résidu") << "signe" << residu << "+ 0,00 CDF";
        // The value −0.00001 sits at the limit and is still treated as zero; a stricter comparison
        // in the rounding would show up here.
        QTest::newRow("moins, au seuil") << "moins" << -0.00001 << M + QStringLiteral("0,00 CDF");
        // _moins takes the amount of an outflow as a positive number and adds the sign itself,
        // while _signe reads the sign from the number, as in the −1500 row.
        QTest::newRow("moins, montant") << "moins" << 200.0 << M + QStringLiteral("200,00 CDF");
        QTest::newRow("plus, montant") << "plus" << 0.3 << "+ 0,30 CDF";
        // The signed texts' own minus and its space, the amount after it
        // never carrying a sign of its own.
        QTest::newRow("moins, milliers") << "moins" << 1500.0 << M + QStringLiteral("1 500,00 CDF");
        QTest::newRow("signe, négatif en milliers") << "signe" << -1500.0 << M + QStringLiteral("1 500,00 CDF");
    }
    void signesDeResidus()
    {
        QFETCH(QString, fonction);
        QFETCH(double, x);
        QFETCH(QString, texte);
        const QString cdf = QStringLiteral("CDF");
        // Names other than "plus" and "moins" go to _signe, so a new row has to use exactly one of
        // the three names already in the table.
        const QString t = fonction == u"plus" ? rapports::_plus(cdf, 2, x)
            : fonction == u"moins"            ? rapports::_moins(cdf, 2, x)
                                              : rapports::_signe(cdf, 2, x);
        QCOMPARE(t, texte);
    }

    void bilanMonnaieSansArgent()
    {
        // These fines move no money, yet their currency still gets both of its blocks: the table
        // holds the three totals at zero and nothing else. The notes group by type, 30 + 5 = 35
        // for two fines due and 10 for the one cancelled.
        const Json mvs =
            Json::array({mvRapport("amende_due", 30), mvRapport("amende_annulee", 10), mvRapport("amende_due", 5)});
        const QList<BlocDoc> b =
            rapports::blocsBilan(mvs, QStringLiteral("CDF"), deuxDecimales, nullptr, QStringLiteral("T"));
        QCOMPARE(b.size(), 2);
        QCOMPARE(b[0].rangees,
            (QList<QStringList>{
                recu::ligneTotal({QStringLiteral("TOTAL DES ENTRÉES"), QString(), QStringLiteral("+ 0,00 CDF")}),
                recu::ligneTotal(
                    {QStringLiteral("TOTAL DES SORTIES"), QString(), M + QStringLiteral("0,00 CDF")}, true),
                recu::ligneTotal(
                    {QStringLiteral("SOLDE (entrées − sorties)"), QString(), QStringLiteral("+ 0,00 CDF")})}));
        QCOMPARE(b[0].notes,
            (QStringList{QStringLiteral("Pour mémoire (pas d'argent échangé) : Amende à payer · 2 · 35,00 CDF"),
                QStringLiteral("Pour mémoire (pas d'argent échangé) : Amende annulée · 1 · 10,00 CDF")}));
        // A result of exactly zero is worded as a gain, with a plus sign and no red.
        QCOMPARE(b[1].lignes.last().libelle, QStringLiteral("GAIN de la période"));
        QCOMPARE(b[1].lignes.last().valeur, QStringLiteral("+ 0,00 CDF"));
        QVERIFY(!b[1].lignes.last().enRouge);
    }

    // Fines settled as debts and social aid have their own headings and
    // count as gains and losses; a type no list knows is left out of the
    // summary but still moves the cash.
    void bilanRubriquesParticulieres()
    {
        // The gains are 20 + 5 + 7 = 32 and the losses 40. The unknown type's 1000 appears in
        // neither, nor in the TOTAL DES ENTRÉES row.
        const Json mvs = Json::array({mvRapport("sanction", 20, "CDF", {{"dette", true}}), mvRapport("sanction", 5),
            mvRapport("depense", 40, "CDF", {{"cas", "c-1"}}), mvRapport("bizarre", 1000),
            mvRapport("sanction", 7, "CDF", {{"dette", "oui"}})});
        const QList<BlocDoc> b =
            rapports::blocsBilan(mvs, QStringLiteral("CDF"), deuxDecimales, nullptr, QStringLiteral("T"));
        QStringList libelles;
        for (const QStringList &r : b[0].rangees)
            libelles << recu::sansMarque(r[0]);
        // The rows follow a fixed order of headings, not the order of the movements: the fine
        // settled as a debt comes first in the input and second here.
        QCOMPARE(libelles,
            (QStringList{QStringLiteral("Sanction payée"), QStringLiteral("Amendes réglées"),
                QStringLiteral("Aides sociales (cas sociaux)"), QStringLiteral("TOTAL DES ENTRÉES"),
                QStringLiteral("TOTAL DES SORTIES"), QStringLiteral("SOLDE (entrées − sorties)")}));
        QCOMPARE(b[0].rangees[0][1], QStringLiteral("2")); // a dette that is not true stays a sanction
        // Row 3 is the first total, after the three headings. It prints 32,00 and not 1 032,00,
        // because the summary leaves out the unknown type.
        QCOMPARE(recu::sansMarque(b[0].rangees[3][2]), QStringLiteral("+ 32,00 CDF"));
        comparerLignes(b[1].lignes,
            {{QStringLiteral("Gains (intérêts, pénalités, sanctions)"), QStringLiteral("+ 32,00 CDF"), false, false},
                {QStringLiteral("Pertes (dépenses et aides sociales)"), M + QStringLiteral("40,00 CDF"), false, true},
                {QStringLiteral("PERTE de la période"), M + QStringLiteral("8,00 CDF"), true, true}});
        // The balance, unlike the summary, includes the unknown type: 20 + 5 − 40 + 1000 + 7 =
        // 992. The two figures therefore differ when such a type is present.
        QCOMPARE(json::nombre(rapports::soldesParDevise(mvs), "CDF"), 20.0 + 5 - 40 + 1000 + 7);
    }

    // Two currencies or more: 2n + 1 blocks, the last one with the balance
    // of each currency and, only when every rate is known, the equivalent
    // total in the reference currency.
    void bilanPlusieursMonnaies_data()
    {
        QTest::addColumn<Json>("mouvements");
        QTest::addColumn<bool>("avecTable");
        QTest::addColumn<QStringList>("titresBlocs");
        QTest::addColumn<QStringList>("lignesTotal");

        // CDF comes first although the first movement below is in USD: the reference currency
        // leads, whatever the order of the movements. It alone is marked as the main one.
        const QStringList deux = {QStringLiteral("T en CDF (monnaie principale)"), QStringLiteral("Résultat en CDF"),
            QStringLiteral("T en USD"), QStringLiteral("Résultat en USD"), QStringLiteral("Total par monnaie")};
        const Json cdfUsd = Json::array(
            {mvRapport("epargne", 10, "USD"), mvRapport("epargne", 5000), mvRapport("depense", 12.5, "USD")});
        // USD ends at 10 − 12.5 = −2.5. At 2800 CDF that is −7000, so the equivalent is 5000 −
        // 7000 = −2000, red like the negative balance above it.
        QTest::newRow("taux connus") << cdfUsd << true << deux
                                     << QStringList{
                                            QStringLiteral("Solde en CDF (monnaie principale) | + 5 000,00 CDF | gras"),
                                            QStringLiteral("Solde en USD (monnaie secondaire) | ") + M
                                                + QStringLiteral("2,50 USD | gras rouge"),
                                            QStringLiteral("Équivalent total en CDF (taux enregistrés) | ") + M
                                                + QStringLiteral("2 000,00 CDF | gras rouge")};
        // Without a table there is no rate to apply, so the balances stay and the equivalent line
        // is left out. The blocks themselves are the same as with the table.
        QTest::newRow("sans table") << cdfUsd << false << deux
                                    << QStringList{
                                           QStringLiteral("Solde en CDF (monnaie principale) | + 5 000,00 CDF | gras"),
                                           QStringLiteral("Solde en USD (monnaie secondaire) | ") + M
                                               + QStringLiteral("2,50 USD | gras rouge")};
        // One missing rate is enough to drop the equivalent. A total made of CDF and USD alone
        // would look complete while leaving out the EUR.
        QTest::newRow("taux manquant")
            << Json::array({mvRapport("epargne", 1, "EUR"), mvRapport("epargne", 5000), mvRapport("epargne", 1, "USD")})
            << true
            << QStringList{QStringLiteral("T en CDF (monnaie principale)"), QStringLiteral("Résultat en CDF"),
                   QStringLiteral("T en EUR"), QStringLiteral("Résultat en EUR"), QStringLiteral("T en USD"),
                   QStringLiteral("Résultat en USD"), QStringLiteral("Total par monnaie")}
            << QStringList{QStringLiteral("Solde en CDF (monnaie principale) | + 5 000,00 CDF | gras"),
                   QStringLiteral("Solde en EUR (monnaie secondaire) | + 1,00 EUR | gras"),
                   QStringLiteral("Solde en USD (monnaie secondaire) | + 1,00 USD | gras")};
        // No movement is in CDF, so no title or balance names a main currency, but the equivalent
        // is still given in CDF: 1 × 3000 + (2 + 3 − 1) × 2800 = 3000 + 11200 = 14200.
        QTest::newRow("référence absente")
            << Json::array({mvRapport("epargne", 2, "USD"), mvRapport("epargne", 3, "USD"),
                   mvRapport("retrait", 1, "USD"), mvRapport("epargne", 1, "CHF")})
            << true
            << QStringList{QStringLiteral("T en CHF"), QStringLiteral("Résultat en CHF"), QStringLiteral("T en USD"),
                   QStringLiteral("Résultat en USD"), QStringLiteral("Total par monnaie")}
            << QStringList{QStringLiteral("Solde en CHF (monnaie secondaire) | + 1,00 CHF | gras"),
                   QStringLiteral("Solde en USD (monnaie secondaire) | + 4,00 USD | gras"),
                   QStringLiteral("Équivalent total en CDF (taux enregistrés) | + 14 200,00 CDF | gras")};
        // The empty list of lines means that no total block is expected; the test then stops after
        // the titles.
        QTest::newRow("une seule monnaie")
            << Json::array(
                   {mvRapport("epargne", 2, "USD"), mvRapport("retrait", 1, "USD"), mvRapport("epargne", 0.5, "USD")})
            << true << QStringList{QStringLiteral("T en USD"), QStringLiteral("Résultat en USD")} << QStringList{};
    }
    void bilanPlusieursMonnaies()
    {
        QFETCH(Json, mouvements);
        QFETCH(bool, avecTable);
        QFETCH(QStringList, titresBlocs);
        QFETCH(QStringList, lignesTotal);
        const InfoDevises t = table();
        // The table is passed by pointer, and a null pointer stands for "no table"; the local must
        // outlive the call.
        const QList<BlocDoc> b = rapports::blocsBilan(
            mouvements, QStringLiteral("CDF"), deuxDecimales, avecTable ? &t : nullptr, QStringLiteral("T"));
        QCOMPARE(titres(b), titresBlocs);
        // Without this return, b.last() would be the result block of the single currency, whose
        // lines are not balances.
        if (lignesTotal.isEmpty())
            return;
        QCOMPARE(textes(b.last().lignes), lignesTotal);
        QVERIFY(b.last().rangees.isEmpty() && b.last().notes.isEmpty());
    }

    void bilanVide()
    {
        // No movement gives no block at all, not a table of zeros. That differs from
        // bilanMonnaieSansArgent, where a memo movement is enough to bring the zero totals.
        QVERIFY(rapports::blocsBilan(Json::array(), QStringLiteral("CDF"), deuxDecimales, nullptr, QStringLiteral("T"))
                    .isEmpty());
        // A null Json has to behave like an empty list. The decimals function is empty as well,
        // since there is no amount to format.
        QVERIFY(rapports::blocsBilan(Json(), QStringLiteral("CDF"), {}, nullptr, QStringLiteral("T")).isEmpty());
        QVERIFY(rapports::devisesDe(Json::array(), QStringLiteral("CDF")).isEmpty());
        // The answer is an empty object, not a null one, so a caller can look up a currency in it
        // directly.
        QCOMPARE(rapports::soldesParDevise(Json::array()), Json::object());
    }

    // The decimals of each currency come from the caller.
    void bilanDecimalesDeLaMonnaie()
    {
        // No decimals for CDF and three for the others, so a count of 2 fixed anywhere in the
        // formatting would show: 1500.4 prints as 1 500 and 1.25 as 1,250.
        const caisse::DecimalesDe decimales = [](const QString &c) { return c == u"CDF" ? 0 : 3; };
        const QList<BlocDoc> b =
            rapports::blocsBilan(Json::array({mvRapport("epargne", 1500.4), mvRapport("epargne", 1.25, "TND")}),
                QStringLiteral("CDF"), decimales, nullptr, QStringLiteral("T"));
        QCOMPARE(b[0].rangees[0][2], QStringLiteral("+ 1 500 CDF"));
        // Index 2 is the totals block of the second currency, after the two blocks of CDF.
        QCOMPARE(b[2].rangees[0][2], QStringLiteral("+ 1,250 TND"));
    }

    void devisesEtSoldes()
    {
        const Json mvs =
            Json::array({mvRapport("epargne", 5, "USD"), mvRapport("epargne", 1, "EUR"), mvRapport("retrait", 2, "USD"),
                mvRapport("amende_due", 9, "XAF"), mvRapport("epargne", 4, "CDF"), mvRapport("epargne", 1, "AOA")});
        // The reference comes first and the rest follow in alphabetical order, not in order of
        // appearance. XAF is listed although its only movement is a memo, while soldesParDevise
        // below leaves it out.
        QCOMPARE(rapports::devisesDe(mvs, QStringLiteral("CDF")),
            (QStringList{QStringLiteral("CDF"), QStringLiteral("AOA"), QStringLiteral("EUR"), QStringLiteral("USD"),
                QStringLiteral("XAF")}));
        // First appearance, outflows subtracted; a currency seen only on a
        // memo row has no cash.
        QCOMPARE(rapports::soldesParDevise(mvs), (Json{{"USD", 3.0}, {"EUR", 1.0}, {"CDF", 4.0}, {"AOA", 1.0}}));
    }

    // The currency is what follows the last bar, or the whole key when there is none: "a|b|EUR"
    // gives EUR. The label depends on the start of the key instead, so "solidarite|x|XAF" is still
    // the solidarity fund.
    void deviseCle_data()
    {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<QString>("libelle");
        QTest::newRow("solidarité") << QStringLiteral("solidarite|USD") << QStringLiteral("USD")
                                    << QStringLiteral("Caisse de solidarité · USD");
        QTest::newRow("principale") << QStringLiteral("CDF") << QStringLiteral("CDF")
                                    << QStringLiteral("Caisse principale · CDF");
        QTest::newRow("plusieurs barres")
            << QStringLiteral("a|b|EUR") << QStringLiteral("EUR") << QStringLiteral("Caisse principale · EUR");
        QTest::newRow("solidarité composée") << QStringLiteral("solidarite|x|XAF") << QStringLiteral("XAF")
                                             << QStringLiteral("Caisse de solidarité · XAF");
    }
    void deviseCle()
    {
        QFETCH(QString, cle);
        QFETCH(QString, devise);
        QFETCH(QString, libelle);
        QCOMPARE(rapports::deviseCle(cle), devise);
        QCOMPARE(rapports::libCaisse(cle), libelle);
    }

    // --- Member situation and share-out ------------------------------------

    void situationMembre_data()
    {
        // In each row the resume holds the verdict and any debt, and the details hold the figures
        // behind it. The verdict compares the estimated share of the gains with the fees the
        // member has paid; an unpaid fine is not a fee paid and is shown apart.
        QTest::addColumn<Json>("mouvements");
        QTest::addColumn<Json>("cfg");
        QTest::addColumn<QString>("membre");
        QTest::addColumn<QStringList>("resume");
        QTest::addColumn<QStringList>("details");

        const Json aucun = Json::object();
        // With no movement there is no closing section to draw on, so the details fall back to a
        // single line naming the reference currency.
        QTest::newRow("aucune section") << Json::array() << aucun << QStringLiteral("a")
                                        << QStringList{QStringLiteral(
                                               "SITUATION STABLE | aucune opération pour le moment | gras")}
                                        << QStringList{QStringLiteral("Monnaie | CDF")};
        // Here a section exists but has no line for this member. The verdict is the same as with
        // no section, but the details are empty, without even the currency line.
        QTest::newRow("absent de la clôture")
            << Json::array({mvRapport("epargne", 1000, "CDF", nullptr, "a")}) << aucun << QStringLiteral("inconnu")
            << QStringList{QStringLiteral("SITUATION STABLE | aucune opération pour le moment | gras")}
            << QStringList{};
        // The interest the member paid comes back as the whole profit.
        QTest::newRow("autant que les frais")
            << Json::array({mvRapport("epargne", 1000, "CDF", nullptr, "a"),
                   mvRapport("remboursement_interet", 100, "CDF", nullptr, "a")})
            << aucun << QStringLiteral("a")
            << QStringList{QStringLiteral("SITUATION STABLE | ni gain ni perte pour le moment | gras")}
            << QStringList{QStringLiteral("Votre épargne | 1 000,00 CDF"),
                   QStringLiteral("Votre part des gains estimée | + 100,00 CDF"),
                   QStringLiteral("Frais payés (intérêts, pénalités, sanctions, solidarité) | ") + M
                       + QStringLiteral("100,00 CDF | rouge"),
                   QStringLiteral("Vous percevriez à la clôture | 1 100,00 CDF | gras")};
        // The other member's penalty of 0.01 raises the profit to 100.01. That member has no
        // savings and gets no part of it, so "a" receives it all: 100.01 − 100 = 0.01, the
        // smallest gain that changes the verdict.
        QTest::newRow("une unité de plus")
            << Json::array({mvRapport("epargne", 1000, "CDF", nullptr, "a"),
                   mvRapport("remboursement_interet", 100, "CDF", nullptr, "a"),
                   mvRapport("penalite", 0.01, "CDF", nullptr, "b")})
            << aucun << QStringLiteral("a") << QStringList{QStringLiteral("VOUS GAGNEZ | + 0,01 CDF | gras")}
            << QStringList{QStringLiteral("Votre épargne | 1 000,00 CDF"),
                   QStringLiteral("Votre part des gains estimée | + 100,01 CDF"),
                   QStringLiteral("Frais payés (intérêts, pénalités, sanctions, solidarité) | ") + M
                       + QStringLiteral("100,00 CDF | rouge"),
                   QStringLiteral("Vous percevriez à la clôture | 1 100,01 CDF | gras")};
        // The solidarity payment of 50 is divided between two equal savers, 25 each. The payer
        // gets back 25 for 50 paid, a loss of 25, and would receive 1000 + 25 = 1025.
        QTest::newRow("perd") << Json::array({mvRapport("epargne", 1000, "CDF", nullptr, "a"),
            mvRapport("epargne", 1000, "CDF", nullptr, "b"), mvRapport("solidarite", 50, "CDF", nullptr, "a")})
                              << aucun << QStringLiteral("a")
                              << QStringList{QStringLiteral("VOUS PERDEZ | ") + M
                                     + QStringLiteral("25,00 CDF | gras rouge")}
                              << QStringList{QStringLiteral("Votre épargne | 1 000,00 CDF"),
                                     QStringLiteral("Votre part des gains estimée | + 25,00 CDF"),
                                     QStringLiteral("Frais payés (intérêts, pénalités, sanctions, solidarité) | ") + M
                                         + QStringLiteral("50,00 CDF | rouge"),
                                     QStringLiteral("Vous percevriez à la clôture | 1 025,00 CDF | gras")};
        // An unpaid fine is owed, and taken from the savings at the closing.
        QTest::newRow("doit") << Json::array(
            {mvRapport("epargne", 1000, "CDF", nullptr, "a"), mvRapport("amende_due", 30, "CDF", nullptr, "a")})
                              << aucun << QStringLiteral("a")
                              << QStringList{QStringLiteral("VOUS GAGNEZ | + 30,00 CDF | gras"),
                                     QStringLiteral("VOUS DEVEZ À L'ORGANISATION | 30,00 CDF | gras rouge")}
                              << QStringList{QStringLiteral("Votre épargne | 1 000,00 CDF"),
                                     QStringLiteral("Votre part des gains estimée | + 30,00 CDF"),
                                     QStringLiteral("Vous percevriez à la clôture | 1 000,00 CDF | gras")};
        // The fine of 20 goes to the profit, but this member has no savings and so no part of it.
        // With no fee paid either the verdict is neutral, and the debt is still announced on its
        // own line.
        QTest::newRow("doit sans rien d'autre")
            << Json::array(
                   {mvRapport("epargne", 1000, "CDF", nullptr, "a"), mvRapport("amende_due", 20, "CDF", nullptr, "b")})
            << aucun << QStringLiteral("b")
            << QStringList{QStringLiteral("SITUATION STABLE | ni gain ni perte pour le moment | gras"),
                   QStringLiteral("VOUS DEVEZ À L'ORGANISATION | 20,00 CDF | gras rouge")}
            << QStringList{QStringLiteral("Votre épargne | 0,00 CDF"),
                   QStringLiteral("Votre part des gains estimée | + 0,00 CDF"),
                   QStringLiteral("Vous percevriez à la clôture | 0,00 CDF | gras")};
        // Each currency has its own verdict and figures, and the labels name the currency once
        // there are two. The fees line appears for CDF only, since nothing was paid in USD.
        QTest::newRow("deux monnaies")
            << Json::array({mvRapport("epargne", 1000, "CDF", nullptr, "a"),
                   mvRapport("remboursement_interet", 100, "CDF", nullptr, "a"),
                   mvRapport("epargne", 10, "USD", nullptr, "a")})
            << aucun << QStringLiteral("a")
            << QStringList{QStringLiteral("SITUATION STABLE en CDF | ni gain ni perte pour le moment | gras"),
                   QStringLiteral("SITUATION STABLE en USD | ni gain ni perte pour le moment | gras")}
            << QStringList{QStringLiteral("Votre épargne en CDF | 1 000,00 CDF"),
                   QStringLiteral("Votre part des gains estimée en CDF | + 100,00 CDF"),
                   QStringLiteral("Frais payés (intérêts, pénalités, sanctions, solidarité) en CDF | ") + M
                       + QStringLiteral("100,00 CDF | rouge"),
                   QStringLiteral("Vous percevriez à la clôture en CDF | 1 100,00 CDF | gras"),
                   QStringLiteral("Votre épargne en USD | 10,00 USD"),
                   QStringLiteral("Votre part des gains estimée en USD | + 0,00 USD"),
                   QStringLiteral("Vous percevriez à la clôture en USD | 10,00 USD | gras")};
        // A fee before the cycle start is neither a fee nor a profit of the cycle.
        QTest::newRow("frais avant le cycle")
            << Json::array({mvRapport("epargne", 1000, "CDF", nullptr, "a"),
                   mvRapport("remboursement_interet", 100, "CDF", nullptr, "a", "2023-12-01")})
            << Json{{"cycle_debut", "2024-01-01T00:00:00"}} << QStringLiteral("a")
            << QStringList{QStringLiteral("SITUATION STABLE | ni gain ni perte pour le moment | gras")}
            << QStringList{QStringLiteral("Votre épargne | 1 000,00 CDF"),
                   QStringLiteral("Votre part des gains estimée | + 0,00 CDF"),
                   QStringLiteral("Vous percevriez à la clôture | 1 000,00 CDF | gras")};
    }
    void situationMembre()
    {
        QFETCH(Json, mouvements);
        QFETCH(Json, cfg);
        QFETCH(QString, membre);
        QFETCH(QStringList, resume);
        QFETCH(QStringList, details);
        // With a null table in the calls below, the reference currency can only come from this
        // object.
        const Json org = {{"id", "org-1"}, {"devise_reference", "CDF"}};
        // The QFETCH variable `membre` hides the helper of the same name, hence the :: in front of
        // the calls.
        const Json donnees = {{"m", Json::array({::membre("a", 1, "Awa Diallo"), ::membre("b", 2, "Benoît Kasa")})},
            {"mv", mouvements}, {"cr", Json::array()}, {"cfg", cfg}};
        const SituationMembre s = rapports::situationMembre(org, donnees, nullptr, membre, kInstantRapports);
        QCOMPARE(textes(s.resume), resume);
        QCOMPARE(textes(s.details), details);
        // The same with the movements read in a block of rows.
        Json enBloc = donnees;
        // The compact form must give the same lines as the plain list; only the movements are
        // changed, the other keys stay as they are.
        enBloc["mv"] = compact::enBloc(mouvements);
        const SituationMembre sb = rapports::situationMembre(org, enBloc, nullptr, membre, kInstantRapports);
        QCOMPARE(textes(sb.resume), resume);
        QCOMPARE(textes(sb.details), details);
        // The same over the bundle, as the member's page reads it.
        const SituationMembre sd =
            rapports::situationMembre(org, DonneesOrg(donnees, org), nullptr, membre, kInstantRapports);
        QCOMPARE(textes(sd.resume), resume);
        QCOMPARE(textes(sd.details), details);
        const BlocDoc b = s.bloc();
        QCOMPARE(b.titre, std::optional<QString>(QStringLiteral("VOTRE SITUATION")));
        // The block is the resume followed by the details, in that order and with nothing between
        // them.
        QCOMPARE(textes(b.lignes), resume + details);
        QVERIFY(b.rangees.isEmpty() && b.notes.isEmpty() && b.entetes.isEmpty());
    }

    void blocPartMembre()
    {
        // Amounts are integers in hundredths, as `decimales` says: 80000 is 800,00. A share is
        // worth (80000 + 8000) / 8 = 11000, which gives the 110,00 noted below.
        SectionCloture s;
        s.devise = QStringLiteral("CDF");
        s.decimales = 2;
        s.totalParts = 8;
        s.parParts = true;
        s.epargneTotale = 80000;
        s.beneficesAPartager = 8000; // one share is worth 110,00
        LigneCloture l;
        l.membre = ::membre("a", 7, "Awa Diallo");
        l.parts = 3;
        l.epargne = 30000;
        l.deduit = 500;
        l.partBenefices = 3000;
        l.partSolidarite = 200;
        // The amount to receive is the savings less the deduction, plus both parts: 30000 − 500 +
        // 3000 + 200 = 32700. The block receives this sum and does not work it out.
        l.aPercevoir = 32700;
        l.resteDu = 100;
        BlocDoc b = rapports::blocPartMembre(s, l);
        QCOMPARE(b.titre, std::optional<QString>(QStringLiteral("7. Awa Diallo · CDF")));
        // 3 of 8 shares is 37,5 %, worth 3 × 110,00 = 330,00. That value need not match the total
        // to receive, 327,00, which also counts the solidarity part and the unpaid amounts.
        QCOMPARE(textes(b.lignes),
            (QStringList{QStringLiteral("Nombre de parts | 3 sur 8 (37,5 % du total)"),
                QStringLiteral("Valeur de ses parts en fin de cycle | 3 × 110,00 CDF = 330,00 CDF"),
                QStringLiteral("Épargne versée pendant le cycle | 300,00 CDF"),
                QStringLiteral("Intérêts et gains reçus (sa part) | + 30,00 CDF"),
                QStringLiteral("Part du fonds de solidarité | + 2,00 CDF"),
                QStringLiteral("Impayés déduits de l'épargne | ") + M + QStringLiteral("5,00 CDF | rouge"),
                QStringLiteral("TOTAL À PERCEVOIR | 327,00 CDF | gras"),
                QStringLiteral("Reste dû à l'organisation | 1,00 CDF | rouge")}));
        QVERIFY(b.rangees.isEmpty() && b.notes.isEmpty());

        // Without shares, nothing deducted and nothing left owed.
        s.totalParts = 0;
        // Both share lines must go, as must the deducted and the owed lines, whose amounts are now
        // zero. `aPercevoir` is left at 32700, so the same total is printed although `deduit` has
        // changed.
        s.parParts = false;
        l.parts = 0;
        l.deduit = 0;
        l.resteDu = 0;
        // The third argument replaces the default title made of the member's number, name and
        // currency.
        b = rapports::blocPartMembre(s, l, QStringLiteral("Votre part à la clôture en CDF (estimation à ce jour)"));
        QCOMPARE(
            b.titre, std::optional<QString>(QStringLiteral("Votre part à la clôture en CDF (estimation à ce jour)")));
        QCOMPARE(textes(b.lignes),
            (QStringList{QStringLiteral("Épargne versée pendant le cycle | 300,00 CDF"),
                QStringLiteral("Intérêts et gains reçus (sa part) | + 30,00 CDF"),
                QStringLiteral("Part du fonds de solidarité | + 2,00 CDF"),
                QStringLiteral("TOTAL À PERCEVOIR | 327,00 CDF | gras")}));
    }

    // "Vos parts" with its share of the total, from the closing of the
    // reference currency under an active share rule.
    void situationAvecParts()
    {
        const Json org = {{"id", "org-1"}, {"devise_reference", "CDF"}};
        // At 100 CDF a share, savings of 300 and 500 make 3 and 5 shares, both within the limits
        // of 1 to 5. The member's part is then 3 / 8 = 37,5 %.
        const Json donnees = {{"m", Json::array({::membre("a", 1, "Awa Diallo"), ::membre("b", 2, "Benoît Kasa")})},
            {"mv",
                Json::array(
                    {mvRapport("epargne", 300, "CDF", nullptr, "a"), mvRapport("epargne", 500, "CDF", nullptr, "b")})},
            {"cr", Json::array()}, {"cfg", {{"parts", {{"actif", true}, {"valeur", 100}, {"min", 1}, {"max", 5}}}}}};
        const SituationMembre s =
            rapports::situationMembre(org, donnees, nullptr, QStringLiteral("a"), kInstantRapports);
        // The message lists the lines actually produced, because a failed contains() alone would
        // only say false.
        QVERIFY2(textes(s.details).contains(QStringLiteral("Vos parts | 3 (37,5 % du total)")),
            qPrintable(textes(s.details).join(u'\n')));
    }

    // --- Cash control, punctuality, closing sections -------------------------

    void blocCaisse_data()
    {
        QTest::addColumn<Json>("caisse");
        QTest::addColumn<QStringList>("rangee");
        // Without "compte" the cash was not counted: the cell is marked red and the difference
        // stays empty, since zero would claim a match. The reason is kept, trimmed of its spaces.
        QTest::newRow("non compté") << Json{{"CDF", {{"attendu", 1500}, {"justification", "  compté demain "}}}}
                                    << QStringList{QStringLiteral("Caisse principale · CDF"),
                                           QStringLiteral("1 500,00 CDF"), QStringLiteral("¤non compté"), QString(),
                                           QStringLiteral("compté demain")};
        // A gap of 0.000004 is below what the currency can show and counts as none. The reason
        // given is then dropped, as there is nothing to justify.
        QTest::newRow("écart infime") << Json{{"CDF",
            {{"attendu", 100}, {"compte", 100.000004}, {"justification", "x"}}}}
                                      << QStringList{QStringLiteral("Caisse principale · CDF"),
                                             QStringLiteral("100,00 CDF"), QStringLiteral("100,00 CDF"),
                                             QStringLiteral("Aucun écart"), QString()};
        // The sum 0.1 + 0.2 is not exactly 0.3 in binary; an exact comparison would report a gap
        // of 0,00 and ask for a reason.
        QTest::newRow("résidu de somme") << Json{{"CDF", {{"attendu", 0.1 + 0.2}, {"compte", 0.3}}}}
                                         << QStringList{QStringLiteral("Caisse principale · CDF"),
                                                QStringLiteral("0,30 CDF"), QStringLiteral("0,30 CDF"),
                                                QStringLiteral("Aucun écart"), QString()};
        // 100.5 − 100 leaves 0.5 too much. A reason made of spaces counts as missing, so the last
        // cell asks for one in red; the excess itself is not red.
        QTest::newRow("excédent à justifier")
            << Json{{"CDF", {{"attendu", 100}, {"compte", 100.5}, {"justification", "  "}}}}
            << QStringList{QStringLiteral("Caisse principale · CDF"), QStringLiteral("100,00 CDF"),
                   QStringLiteral("100,50 CDF"), QStringLiteral("+ 0,50 CDF (excédent)"),
                   QStringLiteral("¤à justifier")};
        // 12.5 − 20 = −7.5. A shortage is marked red, unlike an excess, and its reason is trimmed.
        // The key chooses both the label of the cash box and the currency of the amounts.
        QTest::newRow("manque") << Json{{"solidarite|USD",
            {{"attendu", 20}, {"compte", 12.5}, {"justification", " Aide versée "}}}}
                                << QStringList{QStringLiteral("Caisse de solidarité · USD"),
                                       QStringLiteral("20,00 USD"), QStringLiteral("12,50 USD"),
                                       QStringLiteral("¤") + M + QStringLiteral("7,50 USD (manque)"),
                                       QStringLiteral("Aide versée")};
        // A value that is not an object is read as nothing expected and nothing counted. The row
        // is kept, so the cash box does not vanish from the report.
        QTest::newRow("entrée illisible")
            << Json{{"XAF", "?"}}
            << QStringList{QStringLiteral("Caisse principale · XAF"), QStringLiteral("0 XAF"),
                   QStringLiteral("¤non compté"), QString(), QString()};
    }
    void blocCaisse()
    {
        QFETCH(Json, caisse);
        QFETCH(QStringList, rangee);
        const caisse::DecimalesDe decimales = [](const QString &c) { return c == u"XAF" ? 0 : 2; };
        // The extra key "autre" stands beside "caisse" and must add nothing to the table.
        const BlocDoc b = rapports::blocCaisse(Json{{"caisse", caisse}, {"autre", 1}}, decimales);
        QCOMPARE(b.titre, std::optional<QString>(QStringLiteral("Contrôle de caisse")));
        QCOMPARE(b.entetes,
            (QStringList{QStringLiteral("Caisse"), QStringLiteral("Montant attendu"), QStringLiteral("Montant compté"),
                QStringLiteral("Écart"), QStringLiteral("Justification")}));
        QCOMPARE(b.rangees, QList<QStringList>{rangee});
        QCOMPARE(b.notes,
            QStringList{
                QStringLiteral("Montant attendu = argent encaissé pendant la réunion moins les dépenses payées.")});
        QVERIFY(b.lignes.isEmpty());
    }

    // None of these forms offers a cash box to show: null, a text, a missing key, an empty object,
    // and a list where an object is needed. All must end in the same note, without an error.
    void blocCaisseNonEffectue_data()
    {
        QTest::addColumn<Json>("bilan");
        QTest::newRow("aucun") << Json();
        QTest::newRow("pas une carte") << Json("texte");
        QTest::newRow("sans caisse") << Json{{"total", 3}};
        QTest::newRow("caisse vide") << Json{{"caisse", Json::object()}};
        QTest::newRow("caisse liste") << Json{{"caisse", Json::array({1})}};
    }
    void blocCaisseNonEffectue()
    {
        QFETCH(Json, bilan);
        const BlocDoc b = rapports::blocCaisse(bilan, deuxDecimales);
        QCOMPARE(b.titre, std::optional<QString>(QStringLiteral("Contrôle de caisse")));
        // The red mark is part of the note, and the usual note explaining the expected amount is
        // absent, as there is no table for it to explain.
        QCOMPARE(b.notes, QStringList{QStringLiteral("¤Contrôle de caisse non effectué pour cette réunion.")});
        QVERIFY(b.lignes.isEmpty() && b.entetes.isEmpty() && b.rangees.isEmpty());
    }

    void blocCaissePlusieurs()
    {
        // Two boxes in one currency stay two rows: the full key tells them apart, not the
        // currency.
        const Json bilan = {
            {"caisse", {{"CDF", {{"attendu", 10}, {"compte", 10}}}, {"solidarite|CDF", {{"attendu", 5}}}}}};
        const BlocDoc b = rapports::blocCaisse(bilan, deuxDecimales);
        QCOMPARE(b.rangees.size(), 2);
        QCOMPARE(b.rangees[0][0], QStringLiteral("Caisse principale · CDF"));
        QCOMPARE(b.rangees[1][0], QStringLiteral("Caisse de solidarité · CDF"));
        QVERIFY(rapports::estCaisseSolidarite(QStringLiteral("solidarite|CDF")));
        // The bar is part of the test: the bare word, with no currency behind it, is not a
        // solidarity key.
        QVERIFY(!rapports::estCaisseSolidarite(QStringLiteral("solidarite")));
    }

    void blocPonctualite_data()
    {
        QTest::addColumn<Json>("comptes");
        QTest::addColumn<QStringList>("lignes");
        // The five known statuses are listed even at zero, and unjustified absences turn red only
        // above zero. The last line counts 3 attended out of 3 + 2 = 5.
        QTest::newRow("présent et absent")
            << Json{{"present", 3}, {"absent", 2}}
            << QStringList{QStringLiteral("Présent | 3"), QStringLiteral("En retard | 0"),
                   QStringLiteral("Absent excusé | 0"), QStringLiteral("Malade | 0"),
                   QStringLiteral("Absent injustifié | 2 | rouge"),
                   QStringLiteral("Réunions suivies | 3 sur 5 | gras")};
        QTest::newRow("vide") << Json::object()
                              << QStringList{QStringLiteral("Présent | 0"), QStringLiteral("En retard | 0"),
                                     QStringLiteral("Absent excusé | 0"), QStringLiteral("Malade | 0"),
                                     QStringLiteral("Absent injustifié | 0"),
                                     QStringLiteral("Réunions suivies | 0 sur 0 | gras")};
        // Coming late counts as attending: 1 + 2 = 3. The total takes in each count given, 2 + 1 +
        // 1 + 4 = 8, even that of a status with no line of its own.
        QTest::newRow("retard et statut inconnu")
            << Json{{"retard", 2}, {"present", 1}, {"malade", 1}, {"autre", 4}}
            << QStringList{QStringLiteral("Présent | 1"), QStringLiteral("En retard | 2"),
                   QStringLiteral("Absent excusé | 0"), QStringLiteral("Malade | 1"),
                   QStringLiteral("Absent injustifié | 0"), QStringLiteral("Réunions suivies | 3 sur 8 | gras")};
    }
    void blocPonctualite()
    {
        QFETCH(Json, comptes);
        QFETCH(QStringList, lignes);
        const BlocDoc b = rapports::blocPonctualite(comptes);
        QCOMPARE(b.titre, std::optional<QString>(QStringLiteral("Ponctualité au cours du cycle")));
        QCOMPARE(textes(b.lignes), lignes);
        QVERIFY(b.rangees.isEmpty() && b.notes.isEmpty());
    }

    // A currency seen only on a loan still gets its closing section, with
    // the table's decimals.
    void sectionsDe()
    {
        // The reference is USD here, so the expected order, USD then CDF, cannot come from a fixed
        // preference for CDF.
        const Json org = {{"id", "org-1"}, {"devise_reference", "USD"}};
        const Json pret = {
            {"id", "c-1"}, {"membre_id", "a"}, {"devise_code", "XAF"}, {"montant", 5000}, {"statut", "en_cours"}};
        const Json donnees = {{"m", Json::array({::membre("a", 1, "Awa Diallo")})},
            {"mv",
                Json::array(
                    {mvRapport("epargne", 10, "CDF", nullptr, "a"), mvRapport("epargne", 1, "USD", nullptr, "a")})},
            {"cr", Json::array({pret})}, {"cfg", Json::object()}};
        // The table gives decimals for XAF alone. CDF is not in it at all and still gets a
        // section, with 2 decimals.
        InfoDevises t(
            {QStringLiteral("USD")}, {{QStringLiteral("USD"), 1.0}}, {{QStringLiteral("XAF"), 0}}, Json::array());
        const QList<SectionCloture> s = rapports::sectionsDe(org, donnees, &t, kInstantRapports);
        QStringList codes;
        for (const SectionCloture &x : s)
            codes << x.devise + u':' + QString::number(x.decimales);
        QCOMPARE(codes, (QStringList{QStringLiteral("USD:2"), QStringLiteral("CDF:2"), QStringLiteral("XAF:0")}));
        // One member gives one line, and the loan does not add a second.
        QCOMPARE(s[0].lignes.size(), 1);
        // A bundle without movements, loans or settings yields no section, even though the
        // organisation has a reference currency.
        QVERIFY(rapports::sectionsDe(org, Json{{"m", Json::array()}}, nullptr, kInstantRapports).isEmpty());
    }
};

// No test here needs a window, so the main without a GUI is enough. The .moc include has to stay
// below the class, whose Q_OBJECT code it supplies.
QTEST_GUILESS_MAIN(TestRapports)
#include "tst_rapports.moc"
