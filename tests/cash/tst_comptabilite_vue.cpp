// What the accounting page shows, from a journal in hand: the currencies
// offered, the period presets, the balance sheet, the income statement, the
// journal, the ledger, the trial balance and the exported document.
#include "cash/comptabilite_vue.h"
#include "engine/credits.h"

#include <QtTest>

#include <limits>

using namespace compta_vue;

namespace {

// Builds one journal entry. The arguments come in reading order, but the Ecriture is filled as id,
// date, currency, label, journal code, lines, so a change of field order must be mirrored here.
Ecriture ecrV(
    const char *date, const char *journal, const char *libelle, QList<LigneEcriture> lignes, const char *devise = "FC")
{
    // The counter is static, so ids run e1, e2, e3 across the whole test run and no two entries
    // built here share one. Expected values must not rely on an id, since it depends on which
    // tests ran before.
    static int n = 0;
    // The label is decoded as UTF-8 because it carries accents; the date, currency and journal
    // code are plain ASCII, for which Latin-1 is enough.
    return Ecriture{QStringLiteral("e%1").arg(++n), QDate::fromString(QString::fromLatin1(date), Qt::ISODate),
        QString::fromLatin1(devise), QString::fromUtf8(libelle), QString::fromLatin1(journal), lignes};
}

// A debit line: the amount goes in the second field and the credit stays 0.
LigneEcriture dV(const char *compte, qint64 x)
{
    return {QString::fromLatin1(compte), x, 0};
}

// A credit line: the debit stays 0 and the amount goes in the third field.
LigneEcriture cV(const char *compte, qint64 x)
{
    return {QString::fromLatin1(compte), 0, x};
}

// Opening 2024-12-31, then savings, fine, expense on fines, loan, interest.
QList<Ecriture> journalV()
{
    // Each entry balances. Cash (571) runs 10000, 15000, 15500, 14300, 10300, 10600. Income is 500
    // + 300 and expense 1200, so the result is -400. The figures expected in etats() and
    // exportation() follow from these amounts, so changing one here moves several expectations.
    return {ecrV("2024-12-31", "OD", "Soldes d'ouverture", {dV("571", 10000), cV("251", 8000), cV("121", 2000)}),
        ecrV("2025-01-10", "OP", "Épargne", {dV("571", 5000), cV("251", 5000)}),
        ecrV("2025-01-20", "OP", "Amende", {dV("571", 500), cV("758", 500)}),
        ecrV("2025-02-05", "OP", "Dépense", {dV("658", 1200), cV("571", 1200)}),
        ecrV("2025-03-01", "OP", "Crédit", {dV("201", 4000), cV("571", 4000)}),
        ecrV("2025-04-01", "OP", "Intérêts", {dV("571", 300), cV("771", 300)})};
}

// Flattens rows to one string each, cells parted by a bar. An empty cell still leaves its bar, so
// a missing debit or credit shows in the comparison, and a heading of one cell has no bar at all.
QStringList textesV(const QList<Rangee> &r)
{
    QStringList l;
    for (const Rangee &x : r)
        l << x.cellules.join(u'|');
    return l;
}

// Expected amounts go through the credits formatter, so the digit grouping is not spelled out in
// each expectation. The detour by double is exact for the small amounts used here.
QString nV(qint64 x)
{
    return credits::fmtd(double(x), 0);
}

const PlanComptable &planV()
{
    return PlanComptable::parDefaut();
}

} // namespace

// Qt Test runs each private slot as a test; a slot named with the suffix _data fills the table of
// rows for the slot of the same name without it. A renamed test must keep the pair in step, or it
// runs without its rows.
class TestComptabiliteVue : public QObject
{
    Q_OBJECT
private slots:
    void devises_data()
    {
        QTest::addColumn<bool>("chargees");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("choisie");
        QTest::addColumn<QStringList>("offertes");
        QTest::addColumn<QString>("montree");
        QTest::addColumn<int>("decimales");
        // Not loaded, entries in two currencies: the reference, then each
        // entry's currency in journal order; 2 decimals.
        QTest::newRow("non chargées") << false << QStringList() << QString() << QStringList{"CDF", "USD", "EUR"}
                                      << "CDF" << 2;
        // The loaded codes keep their order, USD then CDF, and EUR is added because an entry uses
        // it. CDF prints at 0 decimals, as the loaded information says.
        QTest::newRow("chargées") << true << QStringList{"USD", "CDF"} << "CDF" << QStringList{"USD", "CDF", "EUR"}
                                  << "CDF" << 0;
        // A chosen currency gone after a reload: the first one offered.
        QTest::newRow("disparue") << true << QStringList{"USD", "CDF"} << "RWF" << QStringList{"USD", "CDF", "EUR"}
                                  << "USD" << 2;
    }
    void devises()
    {
        QFETCH(bool, chargees);
        QFETCH(QStringList, codes);
        QFETCH(QString, choisie);
        // Only CDF is given a number of decimals, so the row that falls back to USD expects 2.
        InfoDevises info(codes, {}, {{"CDF", 0}}, Json::array());
        // A null pointer stands for currencies not loaded yet; the functions under test must
        // accept it.
        const InfoDevises *p = chargees ? &info : nullptr;
        // USD appears twice and CDF is also the reference, so the offered list must drop
        // duplicates: CDF, USD, EUR when nothing is loaded.
        const QList<Ecriture> j = {ecrV("2025-01-01", "OP", "a", {}, "USD"), ecrV("2025-01-02", "OP", "b", {}, "CDF"),
            ecrV("2025-01-03", "OP", "c", {}, "EUR"), ecrV("2025-01-04", "OP", "d", {}, "USD")};
        const QStringList offertes = devisesOffertes(p, QStringLiteral("CDF"), j);
        QTEST(offertes, "offertes");
        // The choice is checked against the list just computed. An empty choice gives the
        // reference currency, CDF, while one that is no longer in the list gives the first
        // offered.
        const QString montree = deviseChoisie(choisie, offertes, QStringLiteral("CDF"));
        QTEST(montree, "montree");
        QTEST(decimalesDe(p, montree), "decimales");
        // One currency alone: no chips to choose from.
        QCOMPARE(devisesOffertes(nullptr, QStringLiteral("CDF"), {ecrV("2025-01-01", "OP", "a", {}, "CDF")}),
            QStringList{"CDF"});
    }

    void periodes_data()
    {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("aujourdhui");
        QTest::addColumn<QString>("du");
        QTest::addColumn<QString>("au");
        // Going back from January must also change the year.
        QTest::newRow("mois passé en janvier") << "mois_prec"
                                               << "2025-01-15"
                                               << "2024-12-01"
                                               << "2024-12-31";
        // Starting from the 31st, a plain step back would land on 31 February. The period must end
        // on the real last day, the 29th in the leap year 2024.
        QTest::newRow("mois passé en mars") << "mois_prec"
                                            << "2024-03-31"
                                            << "2024-02-01"
                                            << "2024-02-29";
        QTest::newRow("année passée") << "annee_prec"
                                      << "2025-01-15"
                                      << "2024-01-01"
                                      << "2024-12-31";
        // The current month stops at today, the 15th, not at the end of the month; the current
        // year does the same.
        QTest::newRow("ce mois") << "mois"
                                 << "2025-01-15"
                                 << "2025-01-01"
                                 << "2025-01-15";
        QTest::newRow("cette année") << "annee"
                                     << "2025-01-15"
                                     << "2025-01-01"
                                     << "2025-01-15";
        // The start comes from the settings and the end is today.
        QTest::newRow("cycle") << "cycle"
                               << "2025-01-15"
                               << "2024-06-01"
                               << "2025-01-15";
    }
    void periodes()
    {
        QFETCH(QString, cle);
        QFETCH(QString, aujourdhui);
        // The settings hold a date with a time, and the period keeps the date part. They are
        // passed for each row, though the other presets give dates that do not depend on them.
        const std::optional<Periode> p =
            periodeDe(cle, QDate::fromString(aujourdhui, Qt::ISODate), Json{{"cycle_debut", "2024-06-01T00:00:00"}});
        // QVERIFY leaves the test on failure, so the optional is not dereferenced below when it is
        // empty.
        QVERIFY(p);
        QTEST(p->du.toString(Qt::ISODate), "du");
        QTEST(p->au.toString(Qt::ISODate), "au");
    }
    void cycle()
    {
        const QDate auj(2025, 1, 15);
        QVERIFY(!cycleOffert(Json::object()));
        // A year and month alone are too short to be a start date, so the preset is not offered.
        QVERIFY(!cycleOffert(Json{{"cycle_debut", "2024-06"}}));
        // Ten characters that are no date: offered, but no period.
        QVERIFY(cycleOffert(Json{{"cycle_debut", "pas du tout"}}));
        // Being offered does not promise a period: the text is parsed here, and a failure gives an
        // empty optional that the caller has to handle.
        QVERIFY(!periodeDe(QStringLiteral("cycle"), auj, Json{{"cycle_debut", "pas du tout"}}));
        QCOMPARE(messageCycle(), QStringLiteral("Début du cycle non défini (Réglages protégés › Cycle)."));
        QCOMPARE(libPeriode(QDate(2025, 1, 1), QDate(2025, 12, 31)), QStringLiteral("Du 01/01/2025 au 31/12/2025"));
        // Out-of-range parts roll over instead of giving an invalid QDate: month 0 is December of
        // the year before, day 0 the last day of the month before, month 13 January of the next
        // year.
        QCOMPARE(dateCalendrier(2025, 0, 1), QDate(2024, 12, 1));
        QCOMPARE(dateCalendrier(2025, 1, 0), QDate(2024, 12, 31));
        QCOMPARE(dateCalendrier(2025, 13, 1), QDate(2026, 1, 1));
    }

    // An amount and a balance print from the units themselves: a total
    // beyond what a double holds keeps its last digits, and the most
    // negative balance reads as a credit.
    void montantsExacts_data()
    {
        // Amounts are whole numbers of the currency's smallest unit, so 150050 at 2 decimals is
        // 1500,50. mt keeps the sign; sens prints the magnitude followed by D for a debit or C for
        // a credit.
        QTest::addColumn<qint64>("unites");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("solde");
        QTest::newRow("débit") << qint64(150050) << 2 << "1 500,50"
                               << "1 500,50 D";
        QTest::newRow("crédit") << qint64(-150050) << 2 << "-1 500,50"
                                << "1 500,50 C";
        // The two differ at zero: the amount keeps its decimals, while the balance is a bare 0
        // with neither decimals nor a letter.
        QTest::newRow("nul") << qint64(0) << 2 << "0,00"
                             << "0";
        QTest::newRow("sans décimales") << qint64(-7) << 0 << "-7"
                                        << "7 C";
        // The whole part is 2^53 + 1, the first integer a double cannot hold, so any conversion to
        // double on the way would change the last digits.
        QTest::newRow("au-delà d'un double") << qint64(900719925474099317) << 2 << "9 007 199 254 740 993,17"
                                             << "9 007 199 254 740 993,17 D";
        // The smallest qint64 has no positive counterpart in the same type, so negating it to get
        // the magnitude would overflow. The expected text is one more than the largest qint64.
        QTest::newRow("plus grand crédit") << std::numeric_limits<qint64>::min() << 0 << "-9 223 372 036 854 775 808"
                                           << "9 223 372 036 854 775 808 C";
    }
    void montantsExacts()
    {
        QFETCH(qint64, unites);
        QFETCH(int, decimales);
        QFETCH(QString, montant);
        QFETCH(QString, solde);
        QCOMPARE(mt(unites, decimales), montant);
        QCOMPARE(sens(unites, decimales), solde);
    }

    // The statements of the example year, without decimals.
    void etats()
    {
        const QList<Ecriture> j = journalV();
        const QDate du(2025, 1, 1), au(2025, 12, 31);
        // The end date comes before the start date in this call, the reverse of the ledger and
        // trial balance calls below; both are QDate, so the compiler would not notice a swap.
        const EtatsFinanciers e = comptabilite::etatsFinanciers(j, QStringLiteral("FC"), au, du);
        // The third argument is the count of unbalanced entries and the last one the decimals;
        // both are 0 here.
        const VueBilan b = bilan(e, planV(), 0, au, 0);
        QVERIFY(b.controle.ok);
        QCOMPARE(b.controle.texte, QStringLiteral("Bilan équilibré : actif = passif."));
        QCOMPARE(b.titreActif, QStringLiteral("ACTIF (ce que le groupe possède) au 31/12/2025"));
        // The balance sheet includes the opening entry of 2024, before the start of the period:
        // cash is 10600 only because of its 10000.
        QCOMPARE(textesV(b.actif),
            (QStringList{"201|Crédits aux membres|" + nV(4000), "571|Caisse (espèces)|" + nV(10600)}));
        QCOMPARE(b.totalActif.cellules, (QStringList{QString(), "Total actif", nV(14600)}));
        QVERIFY(b.totalActif.fort);
        // Checked before the indexing below, since QCOMPARE leaves the test on failure. The rows
        // are 121, 251 and the result.
        QCOMPARE(b.passif.size(), 3);
        QCOMPARE(b.passif[0].cellules.at(2), nV(2000));
        QCOMPARE(b.passif[1].cellules.at(2), nV(13000));
        // A loss stays among the liabilities as a negative amount. That is what makes the sides
        // agree: 2000 + 13000 - 400 = 14600.
        QCOMPARE(b.passif[2].cellules, (QStringList{QString(), "Résultat de la période (perte)", "-400"}));
        QCOMPARE(b.passif[2].teinte, Teinte::Bord);
        QCOMPARE(b.totalPassif.cellules.at(2), nV(14600));

        // The income statement counts the movements of the period: 500 + 300 of income less 1200
        // of expense gives -400.
        const VueResultat r = resultat(e, planV(), 0);
        QVERIFY(!r.gain);
        QCOMPARE(r.resultat.cellules, (QStringList{QString(), "PERTE de la période", "-400"}));
        QCOMPARE(r.resultat.teinte, Teinte::Bord);
        QCOMPARE(textesV(r.produits), (QStringList{"758|Amendes et sanctions|500", "771|Intérêts sur crédits|300"}));
        QCOMPARE(r.totalCharges.cellules.at(2), nV(1200));

        // The ledger of the cash from February.
        const VueLivre l = grandLivre(j, QStringLiteral("FC"), planV(), QString(), QDate(2025, 2, 1), au);
        QCOMPARE(l.compte, QStringLiteral("571"));
        QCOMPARE(sens(l.ouverture, 0), nV(15500) + " D");
        QStringList lignes;
        for (const LigneGrandLivre &x : l.lignes)
            lignes << rangeeLivre(x, 0).cellules.join(u'|');
        // The minus before a ledger movement is the typographic sign, not the ASCII hyphen of the
        // -400 above; the two look alike but do not compare equal. Each balance carries on from
        // the one before: 15500 - 1200 = 14300, then 10300, then 10600.
        QCOMPARE(lignes,
            (QStringList{"05/02|OP · Dépense|−" + nV(1200) + "|" + nV(14300) + " D",
                "01/03|OP · Crédit|−" + nV(4000) + "|" + nV(10300) + " D",
                "01/04|OP · Intérêts|+300|" + nV(10600) + " D"}));
        QCOMPARE(sens(l.cloture, 0), nV(10600) + " D");

        // The journal of the period, latest first.
        const QList<Ecriture> jp = journalPeriode(j, du, au);
        QCOMPARE(jp.size(), 5);
        QCOMPARE(enteteEcriture(jp.first()), QStringLiteral("01/04/2025 · OP · Intérêts"));
        // The comparison stops after 46 characters, so the explanation of the journal codes that
        // follows can change without touching this test.
        QCOMPARE(introJournal(5).left(46), QStringLiteral("5 écriture(s), les plus récentes d'abord. OP :"));
        // The empty side of a line is left blank, not printed as 0, hence the trailing bar on the
        // debit and the doubled bar on the credit.
        QCOMPARE(textesV(lignesEcriture(jp.first(), planV(), 0)),
            (QStringList{"571|Caisse (espèces)|300|", "771|Intérêts sur crédits||300"}));

        // The trial balance of the period, class headings before each class.
        const VueBalance v = balance(j, QStringLiteral("FC"), planV(), du, au, 0);
        QVERIFY(v.controle.ok);
        // Headings follow the class order, so class 2 comes first although cash is the first
        // account in the journal.
        QCOMPARE(textesV(v.rangees).first(), QStringLiteral("Classe 2 · ") + comptabilite::libelleClasse(u'2'));
        QCOMPARE(v.rangees.first().titre, true);
        // Movements of the period without the opening entry: 5000 + 500 + 1200 + 4000 + 300 =
        // 11000 on each side.
        QCOMPARE(v.totaux.cellules, (QStringList{QString(), "Totaux", nV(11000), nV(11000)}));
    }

    // A journal holding two currencies: each row prints at the decimals of
    // its own entry's currency, whatever the organisation's currency.
    void journalDevises_data()
    {
        QTest::addColumn<QString>("devise");
        QTest::addColumn<qint64>("unites");
        // Position of the row within its entry: 0 is the heading, 1 the first line and 2 the
        // second.
        QTest::addColumn<int>("ligne");
        QTest::addColumn<QString>("rangee");
        QTest::newRow("sans décimales, débit") << "XOF" << qint64(150000) << 1 << "571|Caisse (espèces)|150 000|";
        QTest::newRow("sans décimales, crédit") << "XOF" << qint64(7) << 2 << "771|Intérêts sur crédits||7";
        QTest::newRow("deux décimales, débit") << "USD" << qint64(150000) << 1 << "571|Caisse (espèces)|1 500,00|";
        QTest::newRow("deux décimales, centimes") << "USD" << qint64(5) << 2 << "771|Intérêts sur crédits||0,05";
        // The same 1250 units read 1,250 at three decimals here and 12,50 at two in the next row.
        QTest::newRow("trois décimales") << "TND" << qint64(1250) << 1 << "571|Caisse (espèces)|1,250|";
        QTest::newRow("devise inconnue") << "ZZZ" << qint64(1250) << 1 << "571|Caisse (espèces)|12,50|";
        QTest::newRow("au-delà d'un double")
            << "USD" << qint64(900719925474099317) << 1 << "571|Caisse (espèces)|9 007 199 254 740 993,17|";
    }
    void journalDevises()
    {
        QFETCH(QString, devise);
        QFETCH(qint64, unites);
        QFETCH(int, ligne);
        QFETCH(QString, rangee);
        // Stands in for the page's lookup of decimals by currency code; a code it does not know
        // falls to 2.
        const caisse::DecimalesDe decimales = [](const QString &code) {
            return code == u"XOF" ? 0 : code == u"TND" ? 3 : 2;
        };
        // The bytes behind qPrintable last until the end of this full expression. That is long
        // enough because ecrV copies them into a QString before returning.
        const QList<Ecriture> j{ecrV("2025-04-01", "OP", "Intérêts", {dV("571", 300), cV("771", 300)}, "XOF"),
            ecrV("2025-04-02", "OP", "Intérêts", {dV("571", unites), cV("771", unites)}, qPrintable(devise))};
        const Ecriture &e = j.last();
        QCOMPARE(rangeeJournal(e, ligne, planV(), decimales).cellules.join(u'|'), rangee);
        // The other currency's entry keeps its own decimals beside it.
        QCOMPARE(rangeeJournal(j.first(), 1, planV(), decimales).cellules.join(u'|'),
            QStringLiteral("571|Caisse (espèces)|300|"));
        // The heading is a single cell marked as a title, with no amount, so decimals play no part
        // in it.
        const Rangee tete = rangeeJournal(e, 0, planV(), decimales);
        QCOMPARE(tete.cellules, QStringList{QStringLiteral("02/04/2025 · OP · Intérêts")});
        QVERIFY(tete.titre);
    }

    void regles()
    {
        const QDate du(2025, 1, 1), au(2025, 12, 31);
        // Totals that agree over an unbalanced manual entry: the check fails
        // with the count.
        QList<Ecriture> j = {ecrV("2025-01-02", "OD", "Bancale", {dV("571", 100), cV("251", 60)}),
            ecrV("2025-01-03", "OD", "Bancale 2", {cV("571", 40), dV("251", 0)})};
        EtatsFinanciers e = comptabilite::etatsFinanciers(j, QStringLiteral("FC"), au, du);
        VueBilan b = bilan(e, planV(), comptabilite::ecrituresDesequilibrees(j).size(), au, 0);
        QVERIFY(!b.controle.ok);
        QCOMPARE(b.controle.texte, QStringLiteral("2 écriture(s) déséquilibrée(s) : signale-le au support."));

        // Two stored entries whose sum on one account leaves 64-bit units:
        // the check names the limit instead of balancing wrapped totals.
        const qint64 moitie = std::numeric_limits<qint64>::max() / 2 + 1;
        j = {ecrV("2025-01-02", "OD", "Grande", {dV("571", moitie), cV("101", moitie)}),
            ecrV("2025-01-03", "OD", "Grande 2", {dV("571", moitie), cV("101", moitie)})};
        e = comptabilite::etatsFinanciers(j, QStringLiteral("FC"), au, du);
        // The overflow is reported by the statements themselves, and bilan turns the flag into its
        // message.
        QVERIFY(e.depasse);
        b = bilan(e, planV(), comptabilite::ecrituresDesequilibrees(j).size(), au, 0);
        QVERIFY(!b.controle.ok);
        // The limit shown is the largest qint64, grouped with no-break spaces; they are written as
        // escapes because they cannot be told from ordinary spaces in the source.
        QCOMPARE(b.controle.texte,
            QStringLiteral(
                "Montant trop grand : au total au plus 9\u00a0223\u00a0372\u00a0036\u00a0854\u00a0775\u00a0807. Les écritures "
                "de cette devise ne peuvent pas être additionnées : signale-le au support."));

        // A result of 0 is a gain.
        j = {ecrV("2025-01-02", "OP", "x", {dV("571", 100), cV("251", 100)})};
        e = comptabilite::etatsFinanciers(j, QStringLiteral("FC"), au, du);
        b = bilan(e, planV(), 0, au, 0);
        QCOMPARE(b.passif.last().cellules.at(1), QStringLiteral("Résultat de la période (bénéfice)"));
        QCOMPARE(b.passif.last().teinte, Teinte::Em);
        const VueResultat r = resultat(e, planV(), 0);
        QVERIFY(r.gain);
        QCOMPARE(r.resultat.cellules.at(1), QStringLiteral("BÉNÉFICE de la période"));

        // A balance of 0 reads "0"; a line with a debit below 1 is a credit.
        QCOMPARE(sens(0, 2), QStringLiteral("0"));
        QCOMPARE(sens(-150, 2), QStringLiteral("1,50 C"));
        // The second entry undoes the first, so cash goes from 100 back to 0. The last row shows
        // the movement of 100 out and a bare 0 as balance.
        j = {ecrV("2025-01-02", "OP", "x", {dV("571", 100), cV("251", 100)}),
            ecrV("2025-01-03", "OP", "y", {cV("571", 100), dV("251", 100)})};
        VueLivre l = grandLivre(j, QStringLiteral("FC"), planV(), QStringLiteral("571"), du, au);
        // Skips the date and the label to compare the movement and the balance.
        QCOMPARE(rangeeLivre(l.lignes.last(), 0).cellules.mid(2), (QStringList{"−100", "0"}));

        // An account chosen earlier and not moved up to the new end: the
        // cash, else the first.
        j = {ecrV("2025-01-02", "OP", "x", {dV("571", 100), cV("251", 100)}),
            ecrV("2025-06-03", "OP", "y", {dV("658", 5), cV("521", 5)})};
        // The ledger ends on 1 March and 658 first moves on 3 June, so the account asked for is
        // not in the list. Neither is 521, from the same entry.
        l = grandLivre(j, QStringLiteral("FC"), planV(), QStringLiteral("658"), du, QDate(2025, 3, 1));
        QCOMPARE(l.compte, QStringLiteral("571"));
        QCOMPARE(l.comptes, (QStringList{"251", "571"}));
        // Without cash in the journal, the first account in sorted order is taken: 251, although
        // 521 comes first in the entry.
        j = {ecrV("2025-01-02", "OP", "x", {dV("521", 100), cV("251", 100)})};
        QCOMPARE(
            grandLivre(j, QStringLiteral("FC"), planV(), QStringLiteral("658"), du, au).compte, QStringLiteral("251"));
        // An empty journal has no account to fall back on; the list is simply empty.
        QVERIFY(grandLivre({}, QStringLiteral("FC"), planV(), QString(), du, au).comptes.isEmpty());

        // Class 9 has no label: nothing after the separator; zero amounts shown.
        j = {ecrV("2025-01-02", "OP", "x", {dV("901", 100), cV("902", 100), dV("571", 0)})};
        const VueBalance v = balance(j, QStringLiteral("FC"), planV(), du, au, 2);
        QCOMPARE(textesV(v.rangees),
            (QStringList{"Classe 5 · " + comptabilite::libelleClasse(u'5'), "571|Caisse (espèces)|0,00|0,00",
                "Classe 9 · ", "901|" + planV().libelle("901") + "|1,00|0,00",
                "902|" + planV().libelle("902") + "|0,00|1,00"}));
    }

    void exportation()
    {
        const QList<Ecriture> j = journalV();
        // A period without entries: the balances up to au still listed.
        DocNuvra doc = documentExport(comptabilite::etatsFinanciers(j, "FC", QDate(2025, 12, 31), QDate(2025, 6, 1)), j,
            planV(), QStringLiteral("FC"), 0, QDate(2025, 6, 1), QDate(2025, 12, 31), QStringLiteral("AVEC Umoja"));
        // Guards the indexing below. The order is fixed: balance sheet, income statement, trial
        // balance, journal, then a block of notes without a title.
        QCOMPARE(doc.blocs.size(), 5);
        QCOMPARE(doc.titre, QStringLiteral("États financiers (FC)"));
        QCOMPARE(doc.sousTitre, QStringLiteral("Du 01/06/2025 au 31/12/2025"));
        // The file name carries ISO dates, unlike the subtitle: the slashes of the displayed form
        // cannot appear in a file name.
        QCOMPARE(doc.fichier, QStringLiteral("Comptabilite - AVEC Umoja - FC - 2025-06-01 au 2025-12-31"));
        QVERIFY(doc.avecExcel);
        QVERIFY(!doc.estRecu);
        QCOMPARE(*doc.blocs[0].titre, QStringLiteral("Bilan au 31/12/2025"));
        // Assets and liabilities share one table, so an asset row fills the third cell and leaves
        // the fourth empty.
        QCOMPARE(doc.blocs[0].rangees.first(), (QStringList{"201", "Crédits aux membres", nV(4000), QString()}));
        // With no movement the totals are printed as 0 and the result counts as a gain, as on the
        // page.
        QCOMPARE(doc.blocs[1].rangees,
            (QList<QStringList>{{QString(), "TOTAL", "0", "0"}, {QString(), "BÉNÉFICE", QString(), "0"}}));
        QCOMPARE(doc.blocs[2].rangees, (QList<QStringList>{{QString(), "TOTAL", "0", "0"}}));
        // A journal without entries keeps its six column headings over an empty table.
        QVERIFY(doc.blocs[3].rangees.isEmpty());
        QCOMPARE(doc.blocs[3].entetes.size(), 6);
        QVERIFY(!doc.blocs[4].titre);
        QVERIFY(doc.blocs[4].notes.first().startsWith(QStringLiteral("Comptabilité en partie double")));

        // A loss keeps its minus sign; the journal lines of 0 and 0 are empty.
        QList<Ecriture> j2 = j;
        // An entry whose only line is 0 on both sides: it still gets a row in the exported
        // journal, with both amount cells blank.
        j2 << ecrV("2025-05-01", "OD", "Vide", {dV("571", 0)});
        doc = documentExport(comptabilite::etatsFinanciers(j2, "FC", QDate(2025, 12, 31), QDate(2025, 1, 1)), j2,
            planV(), QStringLiteral("FC"), 0, QDate(2025, 1, 1), QDate(2025, 12, 31), QStringLiteral("A/B: C"));
        QCOMPARE(doc.blocs[1].rangees.last(), (QStringList{QString(), "PERTE", QString(), "-400"}));
        // The exported journal runs from the oldest entry to the latest, the reverse of the page:
        // 10 January comes first and the entry of 1 May last. The opening entry is outside the
        // period.
        QCOMPARE(
            doc.blocs[3].rangees.first(), (QStringList{"10/01/2025", "OP", "Épargne", "571", nV(5000), QString()}));
        QCOMPARE(doc.blocs[3].rangees.last(), (QStringList{"01/05/2025", "OD", "Vide", "571", QString(), QString()}));
        // The slash and the colon of the group's name each become a hyphen, since file systems
        // refuse them; the space after the colon stays.
        QVERIFY(doc.fichier.startsWith(QStringLiteral("Comptabilite - A-B- C - FC")));
        // Still 11000 on each side, because the added entry moves nothing.
        QCOMPARE(doc.blocs[2].rangees.last(), (QStringList{QString(), "TOTAL", nV(11000), nV(11000)}));
        // Empty statements and an empty journal must still give a document. The name of 200
        // letters would overrun, so the file name is held to 110 characters.
        doc = documentExport(
            {}, {}, planV(), QStringLiteral("FC"), 0, QDate(2025, 1, 1), QDate(2025, 12, 31), QString(200, u'x'));
        QCOMPARE(doc.fichier.size(), 110);
    }
};

// The guiless main starts a QCoreApplication, so the test needs no display. The moc file is
// included after it because the class with Q_OBJECT is declared in this source file, not in a
// header.
QTEST_GUILESS_MAIN(TestComptabiliteVue)
#include "tst_comptabilite_vue.moc"
