// Money out within means: an outflow beyond what remains owed to a creditor
// is refused with the figure owed, one beyond the box's balance is asked
// with the balance and the amount, any other goes; the note of a confirmed
// outflow keeps what the box held.
#include "engine/moyens.h"
#include "support/principal.h"

// QTest keeps table cells in QVariant, so the enum has to be a metatype before it can be the type
// of a column.
Q_DECLARE_METATYPE(moyens::Issue)

namespace {

// Figures are given in hundredths, the last argument being the number of decimals: 5000000 reads
// 50 000,00 CDF. An absent figure stays absent, which keeps "unknown" apart from zero.
std::optional<Montant> cdfMoyens(std::optional<qint64> unites)
{
    if (!unites)
        return std::nullopt;
    return Montant(*unites, QStringLiteral("CDF"), 2);
}

} // namespace

class TestMoyens : public QObject
{
    Q_OBJECT
private slots:
    void decider_data()
    {
        using O = std::optional<qint64>;
        QTest::addColumn<qint64>("montant");
        QTest::addColumn<O>("solde");
        QTest::addColumn<O>("resteDu");
        QTest::addColumn<moyens::Issue>("issue");
        QTest::addColumn<QString>("phrase");
        const QString rien;
        QTest::newRow("dans le solde") << qint64(100000) << O(5000000) << O() << moyens::Issue::Aller << rien;
        // Equality passes: the question begins one unit above the balance, as the next row shows
        // with 5000001 against 5000000.
        QTest::newRow("tout le solde") << qint64(5000000) << O(5000000) << O() << moyens::Issue::Aller << rien;
        QTest::newRow("une unité de trop")
            << qint64(5000001) << O(5000000) << O() << moyens::Issue::Demander
            << QStringLiteral(
                   "La caisse n'a que 50 000,00 CDF pour une sortie de 50 000,01 CDF : continuer quand même ?");
        QTest::newRow("caisse déjà à découvert")
            << qint64(2000000) << O(-80012072) << O() << moyens::Issue::Demander
            << QStringLiteral(
                   "La caisse n'a que -800 120,72 CDF pour une sortie de 20 000,00 CDF : continuer quand même ?");
        // An unknown balance cannot be exceeded, so nothing is asked.
        QTest::newRow("solde inconnu") << qint64(2000000) << O() << O() << moyens::Issue::Aller << rien;
        // Zero is more than a balance of -100, yet nothing leaves the box: an overdraft alone
        // raises no question.
        QTest::newRow("rien ne sort") << qint64(0) << O(-100) << O() << moyens::Issue::Aller << rien;
        QTest::newRow("remboursement de tout le dû")
            << qint64(5000000) << O(9000000) << O(5000000) << moyens::Issue::Aller << rien;
        // Both limits are crossed, 900 000,00 against 50 000,00 owed and 90 000,00 held: the
        // refusal wins over the question.
        QTest::newRow("un zéro de trop au bailleur")
            << qint64(90000000) << O(9000000) << O(5000000) << moyens::Issue::Refuser
            << QStringLiteral(
                   "Il ne reste que 50 000,00 CDF à rembourser à Fondation : le remboursement ne peut pas dépasser ce montant.");
        // Zero owed is a known figure, unlike an absent one: even 1,00 CDF is refused, with a
        // sentence that gives no amount.
        QTest::newRow("bailleur déjà remboursé") << qint64(100) << O(9000000) << O(0) << moyens::Issue::Refuser
                                                 << QStringLiteral("Il ne reste rien à rembourser à Fondation.");
        // The debt allows this outflow, so the balance is what decides: 50 000,00 asked of a box
        // holding 1 000,00.
        QTest::newRow("dû mais caisse courte")
            << qint64(5000000) << O(100000) << O(5000000) << moyens::Issue::Demander
            << QStringLiteral(
                   "La caisse n'a que 1 000,00 CDF pour une sortie de 50 000,00 CDF : continuer quand même ?");
    }
    void decider()
    {
        QFETCH(qint64, montant);
        QFETCH(std::optional<qint64>, solde);
        QFETCH(std::optional<qint64>, resteDu);
        QFETCH(moyens::Issue, issue);
        QFETCH(QString, phrase);
        moyens::Sortie s;
        s.montant = *cdfMoyens(montant);
        s.solde = cdfMoyens(solde);
        s.resteDu = cdfMoyens(resteDu);
        // Set for the rows without resteDu too: a creditor's name alone puts no limit on the
        // outflow.
        s.creancier = QStringLiteral("Fondation");
        const moyens::Decision d = moyens::decider(s);
        QCOMPARE(d.issue, issue);
        QCOMPARE(d.phrase, phrase);
        // A form reopened after the question was declined states the same
        // figures, and nothing when nothing was asked.
        QString rappel = phrase;
        // The reminder is the question with its ending swapped. A refusal expects an empty
        // reminder, just as an accepted outflow does.
        if (issue == moyens::Issue::Demander)
            rappel.replace(QStringLiteral(" : continuer quand même ?"),
                QStringLiteral(" : sortie non confirmée. Corrige le montant, ou valide à nouveau."));
        else
            rappel.clear();
        QCOMPARE(moyens::rappelDepasse(s), rappel);
    }

    void noteConfirmee_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("attendue");
        const QString ajout = QStringLiteral(
            "Sortie confirmée au-delà du solde : Le fonds « Fondation » avait 500,00 CDF, sortie de 9 000,00 CDF.");
        QTest::newRow("sans note") << QString() << ajout;
        // A note of spaces counts as no note: no separator is left dangling before the added
        // sentence.
        QTest::newRow("note blanche") << QStringLiteral("   ") << ajout;
        QTest::newRow("avec note") << QStringLiteral(" Tranche 2 ") << QStringLiteral("Tranche 2 · ") + ajout;
        // A note typed up to its bound: the whole stays within it, the
        // figures whole.
        const qsizetype place = 500 - ajout.size() - 3;
        // One more character is given up for the ellipsis: place - 1 letters, the ellipsis, the
        // separator and the sentence make exactly 500.
        QTest::newRow("note à la borne") << QString(500, QLatin1Char('n'))
                                         << QString(place - 1, QLatin1Char('n')) + QChar(0x2026) + " · " + ajout;
        QTest::newRow("note qui tient juste")
            << QString(place, QLatin1Char('n')) << QString(place, QLatin1Char('n')) + " · " + ajout;
    }
    void noteConfirmee()
    {
        QFETCH(QString, note);
        QFETCH(QString, attendue);
        moyens::Sortie s;
        s.montant = *cdfMoyens(900000);
        s.solde = cdfMoyens(50000);
        // Opens the added sentence. The decider test leaves it unset, and its sentences then speak
        // of "La caisse".
        s.nom = QStringLiteral("Le fonds « Fondation »");
        QCOMPARE(moyens::noteConfirmee(note, s), attendue);
        QVERIFY(moyens::noteConfirmee(note, s).size() <= 500);
        // Without a known balance there is nothing to record, and the note comes back as typed,
        // outer spaces included.
        s.solde.reset();
        QCOMPARE(moyens::noteConfirmee(note, s), note);
    }
};

NUVRA_TEST_MAIN(TestMoyens)
#include "tst_moyens.moc"
