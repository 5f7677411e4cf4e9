// A manual entry as typed: the amounts of its lines, the templates, the new
// and the balancing line, the checks in their order, the queued row; and the
// list of a currency's entries with the reversal of one.
#include "base/bornes_textes.h"
#include "cash/ecriture_manuelle.h"
#include "engine/credits.h"

#include <QtTest>

using namespace ecriture_manuelle;

// Columns and QFETCH carry their values through Qt's meta-type system, which has to know this list
// type. The macro must stand at global scope, hence the full name of the type.
Q_DECLARE_METATYPE(QList<ecriture_manuelle::_LigneSaisie>);

namespace {

// The amount stays text, as the form holds it: reading it, and refusing it, is part of what is
// tested.
_LigneSaisie lsM(const char *compte, const char *montant, bool debit)
{
    return {QString::fromUtf8(compte), QString::fromUtf8(montant), debit};
}

} // namespace

// Most tests here feed the same typed lines to several functions, because these must agree:
// erreurSaisie decides whether the entry can be saved, totaux and texteTotaux show its state while
// it is typed, ligneEquilibre proposes what is missing, and ligneEcriture builds the row. The last
// test starts from saved rows and goes on to their order and reversal.
class TestEcritureManuelle : public QObject
{
    Q_OBJECT
private slots:
    // _u gives 0 for an empty, zero, negative or unreadable text alike, so a 0 alone does not tell
    // a blank line from a wrong one. The checks tested in controles() and limites() make that
    // difference.
    void montants_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<qint64>("unites");
        QTest::newRow("vide") << "" << 2 << qint64(0);
        QTest::newRow("zéro") << "0" << 2 << qint64(0);
        QTest::newRow("négatif") << "-5" << 2 << qint64(0);
        QTest::newRow("illisible") << "abc" << 2 << qint64(0);
        QTest::newRow("sous une unité") << "0,004" << 2 << qint64(0);
        // Half a unit rounds up: 0,005 is 0,5 of a cent and gives 1, while 0,004 gives 0.
        QTest::newRow("moitié") << "0,005" << 2 << qint64(1);
        QTest::newRow("milliers") << "1 000,50" << 2 << qint64(100050);
        QTest::newRow("sans décimales") << "1500" << 0 << qint64(1500);
    }
    void montants()
    {
        QFETCH(QString, texte);
        QFETCH(int, decimales);
        // QTEST compares with the column of that name in the current row, so it needs no QFETCH.
        QTEST(_u(texte, decimales), "unites");
    }

    void modelesEtLignes()
    {
        const PlanComptable &plan = PlanComptable::parDefaut();
        QCOMPARE(modeles().size(), 4);
        // The free template has one blank line on each side and no account.
        QCOMPARE(
            lignesModele(QStringLiteral("libre"), plan), (QList<_LigneSaisie>{lsM("", "", true), lsM("", "", false)}));
        const QList<_LigneSaisie> o = lignesModele(QStringLiteral("ouverture"), plan);
        // Only the size and the two ends are fixed here: the opening starts on the debit of 571
        // and ends on the credit of 121, the account that also takes its balancing line.
        QCOMPARE(o.size(), 8);
        QCOMPARE(o.first(), lsM("571", "", true));
        QCOMPARE(o.last(), lsM("121", "", false));
        QCOMPARE(lignesModele(QStringLiteral("frais_banque"), plan),
            (QList<_LigneSaisie>{lsM("658", "", true), lsM("521", "", false)}));
        QVERIFY(aide(QStringLiteral("ouverture")).startsWith(QStringLiteral("Ce que le groupe avait")));
        // The free template has no help text, and the empty string stands for that.
        QVERIFY(aide(QStringLiteral("libre")).isEmpty());

        // Debits 100, credits 60: a new line is a credit; the balancing line
        // a credit of 40, on 121 in "ouverture", without account otherwise.
        const QList<_LigneSaisie> l = {lsM("571", "100", true), lsM("251", "60", false)};
        QCOMPARE(nouvelleLigne(l, 0).debit, false);
        QCOMPARE(*ligneEquilibre(l, 0, QStringLiteral("ouverture"), plan), lsM("121", "40", false));
        QCOMPARE(*ligneEquilibre(l, 0, QStringLiteral("libre"), plan), lsM("", "40", false));
        // Credits lead by 2 500,50 - 1 000 = 1 500,50, so the line goes to the debit side. Its
        // amount is written as a field would hold it, with a decimal comma, both decimals and no
        // thousands space.
        QCOMPARE(
            *ligneEquilibre({lsM("571", "1000", true), lsM("251", "2500,5", false)}, 2, QStringLiteral("libre"), plan),
            lsM("", "1500,50", true));
        // Nothing to balance gives no line, rather than a line of 0.
        QVERIFY(!ligneEquilibre({lsM("571", "5", true), lsM("251", "5", false)}, 0, QStringLiteral("libre"), plan));
        QCOMPARE(texteTotaux(l, 0), QStringLiteral("Débit 100 · Crédit 60 · écart 40"));
        // No line at all reads as balanced in this text; it is erreurSaisie that asks for two
        // lines with an amount.
        QCOMPARE(texteTotaux({}, 0), QStringLiteral("Débit 0 · Crédit 0 · équilibrée"));
    }

    void controles_data()
    {
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QList<_LigneSaisie>>("lignes");
        QTest::addColumn<QString>("erreur");
        // The last two lines carry no amount, so they are left aside before the accounts are
        // looked at: the blank account and "x" are not refused.
        const QList<_LigneSaisie> bonnes = {
            lsM("571", "100", true), lsM("251", "100", false), lsM("", "", true), lsM("x", "0", false)};
        // The label is measured once trimmed: " A " is one character. The lines are good, so only
        // the label can be the cause.
        QTest::newRow("libellé court") << " A " << bonnes << "Indique le libellé de l'écriture.";
        QTest::newRow("une ligne") << "Achat" << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "", false)}
                                   << "Il faut au moins deux lignes avec un montant.";
        // A typed 0 counts no more than an empty field.
        QTest::newRow("une ligne et un zéro")
            << "Achat" << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "0", false)}
            << "Il faut au moins deux lignes avec un montant.";
        // The line that does not read is said as its own field says it, not
        // counted out into a false "two lines".
        QTest::newRow("montant illisible")
            << "Achat" << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "abc", false)}
            << "Ligne 2 — Indique un montant en chiffres (par exemple 1 500,50).";
        QTest::newRow("montant négatif") << "Achat"
                                         << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "-100", false)}
                                         << "Ligne 2 — Indique un montant positif.";
        // 99,5 is refused for its decimals before the totals are compared, so the message points
        // at the line and not at a gap.
        QTest::newRow("montant trop précis")
            << "Achat" << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "99,5", false)}
            << "Ligne 2 — Montant trop précis : pas de décimales.";
        // Spaces at the ends of an account are dropped, but one inside is kept and makes it fail;
        // 57 1 is not read as 571.
        QTest::newRow("compte espacé") << "Achat"
                                       << QList<_LigneSaisie>{lsM("57 1", "100", true), lsM("251", "100", false)}
                                       << "Compte « 57 1 » : numéro de 2 à 10 chiffres.";
        QTest::newRow("onze chiffres") << "Achat"
                                       << QList<_LigneSaisie>{lsM("571", "100", true), lsM("12345678901", "100", false)}
                                       << "Compte « 12345678901 » : numéro de 2 à 10 chiffres.";
        // Both totals are given, and this check comes after those on single lines.
        QTest::newRow("déséquilibrée") << "Achat"
                                       << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "60", false)}
                                       << "Écriture déséquilibrée : débit 100 ≠ crédit 60.";
        QTest::newRow("bonne") << "Achat" << bonnes << "";
    }
    void controles()
    {
        QFETCH(QString, libelle);
        QFETCH(QList<_LigneSaisie>, lignes);
        QFETCH(QString, erreur);
        QCOMPARE(erreurSaisie(libelle, lignes, 0).value_or(QString()), erreur);
    }

    // An account picked from the field's suggestions ("658 · Dépenses de
    // fonctionnement") counts by its number, in the checks, the queued row
    // and the cash note; a text that gives no number stays refused.
    void comptesProposes_data()
    {
        // The number is the text before the "·", trimmed, or the whole trimmed text when there is
        // none. Nothing searches for digits elsewhere, so "Caisse · 571" gives "Caisse" and is
        // refused.
        QTest::addColumn<QString>("compte");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("accepte");
        QTest::newRow("tapé") << " 658 "
                              << "658" << true;
        QTest::newRow("suggestion") << "658 · Dépenses de fonctionnement"
                                    << "658" << true;
        QTest::newRow("suggestion, espaces") << "  571 ·  Caisse (espèces) "
                                             << "571" << true;
        QTest::newRow("sous-compte suggéré") << "5711 · Caisse du bureau"
                                             << "5711" << true;
        QTest::newRow("libellé seul") << "Dépenses de fonctionnement"
                                      << "Dépenses de fonctionnement" << false;
        // A separator with nothing before it gives an empty number, which is refused because the
        // line has an amount.
        QTest::newRow("point sans numéro") << " · Caisse (espèces)"
                                           << "" << false;
        QTest::newRow("libellé d'abord") << "Caisse · 571"
                                         << "Caisse" << false;
        QTest::newRow("numéro espacé") << "57 1 · Caisse (espèces)"
                                       << "57 1" << false;
    }
    void comptesProposes()
    {
        QFETCH(QString, compte);
        QFETCH(QString, numero);
        QFETCH(bool, accepte);
        QCOMPARE(numeroCompte(compte), numero);
        // Both sides are 200 and the second account is good, so a refusal can come only from the
        // account under test.
        const QList<_LigneSaisie> lignes = {{compte, QStringLiteral("200"), true}, lsM("571", "200", false)};
        const std::optional<QString> erreur = erreurSaisie(QStringLiteral("Achat"), lignes, 0);
        QCOMPARE(!erreur, accepte);
        if (!accepte) {
            // The message quotes the whole text as typed, not the part numeroCompte kept, so the
            // user finds it again in the field.
            QCOMPARE(*erreur, QStringLiteral("Compte « ") + compte + QStringLiteral(" » : numéro de 2 à 10 chiffres."));
            return;
        }
        const Json r = ligneEcriture(QStringLiteral("e1"), QStringLiteral("org"), QDate(2025, 3, 1),
            QStringLiteral("CDF"), 0, QStringLiteral("Achat"), QString(), lignes);
        // The row stores the number alone, never the suggestion's label.
        QCOMPARE(json::texte(r["lignes"][0], "compte"), numero);
        // The line has no amount, yet the note already depends on its account. Among the accepted
        // numbers, 571 and 5711 give it and 658 does not.
        QCOMPARE(ecriture_manuelle::noteTresorerie({{compte, QString(), true}}, PlanComptable::parDefaut()).isEmpty(),
            !numero.startsWith(QStringLiteral("57")));
    }

    // An entry on a cash, bank or Mobile Money account (the chart's own
    // numbers and their sub-accounts) is told that the cash pages will not
    // follow it; any other entry says nothing.
    void noteTresorerie_data()
    {
        QTest::addColumn<Json>("plan");
        QTest::addColumn<QList<_LigneSaisie>>("lignes");
        QTest::addColumn<bool>("note");
        const Json defaut = Json::object();
        // One such line is enough, and " 571 " is matched without its spaces.
        QTest::newRow("caisse") << defaut << QList<_LigneSaisie>{lsM("658", "200", true), lsM(" 571 ", "200", false)}
                                << true;
        QTest::newRow("banque") << defaut << QList<_LigneSaisie>{lsM("521", "", true)} << true;
        // A sub-account is known by its first digits, so it needs no entry of its own in the
        // chart.
        QTest::newRow("sous-compte mobile") << defaut << QList<_LigneSaisie>{lsM("5521", "10", true)} << true;
        QTest::newRow("sans trésorerie") << defaut
                                         << QList<_LigneSaisie>{lsM("658", "200", true), lsM("121", "200", false)}
                                         << false;
        // With the cash account moved to 5701, 571 is neither that number nor one that starts with
        // it, and the note goes away.
        QTest::newRow("caisse renumérotée")
            << Json{{"caisse", {{"numero", "5701"}}}} << QList<_LigneSaisie>{lsM("571", "200", true)} << false;
        QTest::newRow("nouveau numéro de caisse")
            << Json{{"caisse", {{"numero", "5701"}}}} << QList<_LigneSaisie>{lsM("5701", "200", true)} << true;
    }
    void noteTresorerie()
    {
        QFETCH(Json, plan);
        QFETCH(QList<_LigneSaisie>, lignes);
        QFETCH(bool, note);
        // An empty object keeps the default numbers; a key such as caisse replaces only its own.
        const QString t = ecriture_manuelle::noteTresorerie(lignes, PlanComptable::de(plan));
        QCOMPARE(!t.isEmpty(), note);
        if (note)
            QVERIFY(t.startsWith(QStringLiteral("Les pages de caisse suivent les mouvements, pas les écritures "
                                                "manuelles")));
    }

    // Every line counts or is refused by its number, at the limits of each
    // number of decimals: a line is never left out of the totals, and no
    // total wraps into a balanced entry.
    void limites_data()
    {
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QList<_LigneSaisie>>("lignes");
        QTest::addColumn<QString>("erreur"); // erreurSaisie and texteTotaux alike; empty: taken
        // Repeats one line n times on the same account, to push a side up to its limit.
        const auto fois = [](int n, const char *montant, bool debit) {
            QList<_LigneSaisie> l;
            for (int i = 0; i < n; ++i)
                l << lsM("571", montant, debit);
            return l;
        };
        // The two lines of 100 balance by themselves: if the third were read as 0, the entry would
        // pass without it.
        QTest::newRow("1e15 à côté de deux lignes de 100")
            << 0 << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "100", false), lsM("658", "1e15", true)}
            << "Ligne 3 — Montant trop grand : au plus 922\u00a0337\u00a0203\u00a0685\u00a0477.";
        QTest::newRow("vingt plafonds contre 0,100 à 3 décimales")
            << 3
            << fois(20, "922 337 203 685 477", true)
                + QList<_LigneSaisie>{lsM("571", "11.876", true), lsM("251", "0.100", false)}
            << "Ligne 11 — Montant trop grand : au total au plus 9\u00a0223\u00a0372\u00a0036\u00a0854\u00a0775,807.";
        // Each side is held to the limit by itself. Ten caps fit on either side, though the twenty
        // together would not.
        QTest::newRow("dix plafonds de chaque côté à 3 décimales")
            << 3 << fois(10, "922 337 203 685 477", true) + fois(10, "922 337 203 685 477", false) << "";
        // At 4 decimals one cap leaves only 0,5807 before the limit, so the second line already
        // passes it. The credits come first here, so the side makes no difference.
        QTest::newRow("deux plafonds à 4 décimales")
            << 4 << fois(2, "922337203685477", false) + fois(2, "922337203685477", true)
            << "Ligne 2 — Montant trop grand : au total au plus 922\u00a0337\u00a0203\u00a0685\u00a0477,5807.";
        QTest::newRow("plafond à 0 décimale")
            << 0 << QList<_LigneSaisie>{lsM("571", "922 337 203 685 477", true), lsM("251", "922337203685477", false)}
            << "";
        // The range is checked before the balance: 922 337 203 685 478 against 200 is also
        // unbalanced, but the line is what gets named.
        QTest::newRow("plafond+1 à 0 décimale")
            << 0
            << QList<_LigneSaisie>{lsM("571", "922 337 203 685 478", true), lsM("251", "100", false),
                   lsM("251", "100", false)}
            << "Ligne 1 — Montant trop grand : au plus 922\u00a0337\u00a0203\u00a0685\u00a0477.";
        // The cap is an amount, not a number of units: one cent above it is refused at 2 decimals,
        // although its units would still fit in 64 bits.
        QTest::newRow("plafond+1 unité à 2 décimales")
            << 2
            << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "100", false),
                   lsM("251", "922337203685477,01", false)}
            << "Ligne 3 — Montant trop grand : au plus 922\u00a0337\u00a0203\u00a0685\u00a0477,00.";
        // 0,001 would round to 0 units and drop out of two lines that balance; it is refused
        // instead.
        QTest::newRow("plus fin que 2 décimales")
            << 2 << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "100", false), lsM("251", "0,001", false)}
            << "Ligne 3 — Montant trop précis : 2 décimales au plus.";
        QTest::newRow("plus fin que 0 décimale")
            << 0 << QList<_LigneSaisie>{lsM("571", "100,5", true), lsM("251", "100", false), lsM("251", "0,5", false)}
            << "Ligne 1 — Montant trop précis : pas de décimales.";
        // 125 = 100 + 25 units: three decimals are counted exactly, with nothing lost to rounding.
        QTest::newRow("3 décimales exactes")
            << 3 << QList<_LigneSaisie>{lsM("571", "0,125", true), lsM("251", "0,1", false), lsM("251", "0,025", false)}
            << "";
        QTest::newRow("négative") << 2
                                  << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "100", false),
                                         lsM("251", "-500", false)}
                                  << "Ligne 3 — Indique un montant positif.";
        QTest::newRow("illisible parmi trois")
            << 2 << QList<_LigneSaisie>{lsM("571", "100", true), lsM("251", "100", false), lsM("251", "abc", true)}
            << "Ligne 3 — Indique un montant en chiffres (par exemple 1 500,50).";
    }
    void limites()
    {
        QFETCH(int, decimales);
        QFETCH(QList<_LigneSaisie>, lignes);
        QFETCH(QString, erreur);
        QCOMPARE(erreurSaisie(QStringLiteral("Achat"), lignes, decimales).value_or(QString()), erreur);
        const Totaux t = totaux(lignes, decimales);
        // The totals carry the same text as erreurSaisie, so what is shown while typing and what
        // blocks the save cannot disagree on a line.
        QCOMPARE(t.erreur.value_or(QString()), erreur);
        if (erreur.isEmpty()) {
            QVERIFY(texteTotaux(lignes, decimales).endsWith(QStringLiteral(" · équilibrée")));
            QVERIFY(t.equilibree());
            // Every line with an amount is in the saved row.
            const Json r = ligneEcriture(QStringLiteral("e"), QStringLiteral("org"), QDate(2025, 3, 1),
                QStringLiteral("CDF"), decimales, QStringLiteral("Achat"), QString(), lignes);
            // Each line of the accepted cases has an amount, so none may be missing from the row.
            QCOMPARE(qsizetype(r["lignes"].size()), lignes.size());
            return;
        }
        // The error takes the place of the totals, since a sum without the faulty line would
        // mislead.
        QCOMPARE(texteTotaux(lignes, decimales), erreur);
        QVERIFY(!t.equilibree());
        // No balancing line is proposed either: the gap is not known while a line cannot be
        // counted.
        QVERIFY(!ligneEquilibre(lignes, decimales, QStringLiteral("libre"), PlanComptable::parDefaut()));
    }

    void ligneQueued()
    {
        // Two lines of 1 000,50 at 2 decimals.
        Json r = ligneEcriture(QStringLiteral("e1"), QStringLiteral("org"), QDate(2025, 3, 1), QStringLiteral("USD"), 2,
            QString(300, u'L'), QStringLiteral("   "),
            {lsM("571", "1 000,50", true), lsM(" 101 ", "1000,5", false), lsM("", "", true)});
        // The date goes out as ISO text, year first.
        QCOMPARE(json::texte(r, "date_ecriture"), QStringLiteral("2025-03-01"));
        // The form bounds the label at its column's 500 and the piece at
        // 200: what it took goes as typed.
        QCOMPARE(json::texte(r, "libelle"), QString(300, u'L'));
        // A piece made only of spaces is left out of the row instead of being stored blank.
        QVERIFY(!r.contains("piece"));
        // The blank third line is dropped, " 101 " loses its spaces, and "1 000,50" and "1000,5"
        // give the same figure.
        QCOMPARE(r["lignes"],
            Json::parse(
                "[{\"compte\":\"571\",\"debit\":1000.5,\"credit\":0},{\"compte\":\"101\",\"debit\":0,\"credit\":1000.5}]"));
        // Json takes 0 and 0.0 as equal, so the comparison above cannot see this: the unused side
        // has to be the integer 0.
        QVERIFY(r["lignes"][0]["credit"].is_number_integer());
        // The opening balanced by its 121 line.
        r = ligneEcriture(QStringLiteral("e2"), QStringLiteral("org"), QDate(2024, 12, 31), QStringLiteral("CDF"), 0,
            QStringLiteral("Soldes d'ouverture (situation avant Nuvra)"), QString(100, u'P'),
            {lsM("571", "100", true), lsM("251", "60", false), lsM("121", "40", false)});
        QCOMPARE(json::texte(r, "piece"), QString(100, u'P'));
        // 100 = 60 + 40: the 121 line is stored like the others, with nothing to mark it as the
        // balancing one.
        QCOMPARE(r["lignes"],
            Json::parse(
                "[{\"compte\":\"571\",\"debit\":100.0,\"credit\":0},{\"compte\":\"251\",\"debit\":0,\"credit\":60.0}, {\"compte\":\"121\",\"debit\":0,\"credit\":40.0}]"));
    }

    void ecrituresEtContrePassation()
    {
        // a, b and c share a date to test the order within a day; c is pending and has no cree_le;
        // u, in USD, reverses a.
        const Json ecr = Json::parse(
            "[ {\"id\":\"a\",\"devise_code\":\"CDF\",\"date_ecriture\":\"2025-01-02\",\"cree_le\":\"2025-01-02T08:00:00Z\",\"libelle\":\"A\"}, {\"id\":\"b\",\"devise_code\":\"CDF\",\"date_ecriture\":\"2025-01-02\",\"cree_le\":\"2025-01-02T09:00:00Z\",\"libelle\":\"B\"}, {\"id\":\"c\",\"devise_code\":\"CDF\",\"date_ecriture\":\"2025-01-02\",\"en_attente\":true,\"libelle\":\"C\"}, {\"id\":\"d\",\"devise_code\":\"CDF\",\"date_ecriture\":\"2025-02-01\",\"cree_le\":\"2025-02-01T09:00:00Z\",\"libelle\":\"D\"}, {\"id\":\"u\",\"devise_code\":\"USD\",\"date_ecriture\":\"2025-03-01\",\"contre_passe\":\"a\",\"libelle\":\"U\"}]");
        QStringList ids;
        for (const Json &e : ecrituresDevise(ecr, QStringLiteral("CDF")))
            ids << json::texte(e, "id");
        // Latest date first. Within a day the pending entry leads, then the latest cree_le, so b
        // comes before a. The USD entry is not listed.
        QCOMPARE(ids, (QStringList{"d", "c", "b", "a"}));
        // Another currency's reversal still counts.
        QCOMPARE(contrePassees(ecr), QSet<QString>{"a"});

        // The 121 line has no debit key, which must count as 0 when the sides are swapped.
        const Json ouverture = Json::parse(
            "{\"id\":\"o1\",\"devise_code\":\"CDF\",\"libelle\":\"Soldes d'ouverture (situation avant Nuvra)\", \"lignes\":[{\"compte\":\"571\",\"debit\":100,\"credit\":0},{\"compte\":\"251\",\"debit\":0,\"credit\":60},{\"compte\":\"121\",\"credit\":40}]}");
        Json r = contrePassation(QStringLiteral("n1"), QStringLiteral("org"), ouverture, QDate(2025, 4, 10));
        QCOMPARE(
            json::texte(r, "libelle"), QStringLiteral("Contre-passation · Soldes d'ouverture (situation avant Nuvra)"));
        // Each line keeps its account and its place and swaps its sides: 571 goes from debit 100
        // to credit 100, and 121 gets debit 40.
        QCOMPARE(r["lignes"],
            Json::parse(
                "[{\"compte\":\"571\",\"debit\":0,\"credit\":100},{\"compte\":\"251\",\"debit\":60,\"credit\":0}, {\"compte\":\"121\",\"debit\":40,\"credit\":0}]"));
        // This link is what contrePassees reads to tell that an entry has been reversed.
        QCOMPARE(json::texte(r, "contre_passe"), QStringLiteral("o1"));
        // The reversal bears the date given to it, not that of the entry it cancels.
        QCOMPARE(json::texte(r, "date_ecriture"), QStringLiteral("2025-04-10"));
        QVERIFY(!r.contains("piece"));
        Json longue = ouverture;
        longue["libelle"] = u8(QString(190, u'x'));
        // A piece on the original is carried over; the reversal above had none to carry and has no
        // key.
        longue["piece"] = "F-12";
        r = contrePassation(QStringLiteral("n2"), QStringLiteral("org"), longue, QDate(2025, 4, 10));
        // The prefix has 19 characters, so the label reaches 209 and is still kept whole.
        QCOMPARE(json::texte(r, "libelle"), QStringLiteral("Contre-passation · ") + QString(190, u'x'));
        QCOMPARE(json::texte(r, "piece"), QStringLiteral("F-12"));
        // A label at its column's bound: its reversal stays within it, a
        // character beyond the first plane kept whole or left out whole.
        const QString emoji = QStringLiteral("\U0001F33E");
        // 480 + 1 + 19 = 500 characters. With the 19 of the prefix, exactly the 19 "y" have to go,
        // and the emoji ends as the 500th character. It takes two UTF-16 units in a QString, so a
        // cut counted in those units would land in the middle of it.
        longue["libelle"] = u8(QString(480, u'x') + emoji + QString(19, u'y'));
        r = contrePassation(QStringLiteral("n3"), QStringLiteral("org"), longue, QDate(2025, 4, 10));
        QCOMPARE(json::texte(r, "libelle"), QStringLiteral("Contre-passation · ") + QString(480, u'x') + emoji);
        // The bounds that apply to the row accept the shortened label, so both count characters
        // the same way.
        QVERIFY(!bornes_textes::refusLigne(r));
    }
};

// No window is needed: the form's rules are tested through plain functions.
QTEST_GUILESS_MAIN(TestEcritureManuelle)
#include "tst_ecriture_manuelle.moc"
