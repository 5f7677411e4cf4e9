/*
 * Checks the cycle closing report as plain values: cash box controls, general figures, share-out
 * tables, currency consolidation and the warning raised when payouts exceed the money available.
 * Small builders make meetings, members and sections, the cloture functions turn them into blocks,
 * lines and rows, and valeurDe and blocTitre pick out what the tests compare. Section amounts are
 * whole minor units, so 2500000 in CDF reads 25 000,00, while box balances and movements in the
 * JSON are in major units. The clock is fixed before each test because the report prints the date
 * and time.
 */
#include "closing/cloture.h"

#include "base/horloge.h"
#include "engine/devises.h"
#include "support/numerote.h"

#include <QtTest>

namespace tst_clorap {

// This is the typographic minus U+2212 followed by a space, not the ASCII hyphen. Expected
// negative amounts are built with it, so an amount written with a hyphen would fail the
// comparison.
const QString moins = QStringLiteral("\u2212 ");

// Three decimals for USD show that the box table formats with the function it is handed: the
// solidarity row expects 2,500 USD where two decimals would give 2,50.
int decimalesTest(const QString &code)
{
    return code == u"USD" ? 3 : 2;
}

// The id is built from the same number as the meeting, which is what lets the presence rows of
// rapportGeneral point at "r1" and "r2". A null bilan leaves the key out altogether, so the
// meeting looks like one with no balance recorded rather than one holding a null.
Json reunionAvec(int numero, const char *date, Json bilan)
{
    Json r = {{"id", numerote("r", numero)}, {"numero", numero}, {"date_reunion", date}};
    if (!bilan.is_null())
        r["bilan"] = std::move(bilan);
    return r;
}

// Only the rows of the box table come back. With the default empty cfg there is no cycle start, so
// no meeting is filtered out by date.
QList<QStringList> rangees(const Json &reunions, const Json &cfg = Json::object())
{
    const Json b = {{"cfg", cfg}, {"reun", reunions}, {"mv", Json::array()}};
    return cloture::blocCaissesDuCycle(b, decimalesTest).rangees;
}

// The first line with this label wins. A missing line gives "<absent>" rather than an empty
// string, so a test can tell a line that is not there from a line with no value, and a failed
// comparison shows which it was.
QString valeurDe(const QList<LigneDoc> &lignes, const QString &libelle)
{
    for (const LigneDoc &l : lignes)
        if (l.libelle == libelle)
            return l.valeur;
    return QStringLiteral("<absent>");
}

// Matches on the start of the title, so a caller can leave out a variable ending; blocks without a
// title are skipped. The pointer leads into d.blocs and is valid only while that document lives,
// so a caller must not keep it past the document.
const BlocDoc *blocTitre(const DocNuvra &d, const QString &debut)
{
    for (const BlocDoc &b : d.blocs)
        if (b.titre && b.titre->startsWith(debut))
            return &b;
    return nullptr;
}

Json membreRow(const char *id, int numero)
{
    return Json{{"id", id}, {"numero", numero}, {"nom_complet", std::string("Membre ") + id}};
}

// Builds a section whose members are numbered from 1 in list order. Savings and payout both start
// equal to the given amount, and nothing recomputes them: a test that later sets deduit or
// partBenefices must set aPercevoir itself if it wants the payout to follow.
SectionCloture sectionDe(const char *devise, qint64 attendu, QList<QPair<const char *, qint64>> membres)
{
    SectionCloture s;
    s.devise = QString::fromLatin1(devise);
    s.decimales = 2;
    // The expected money is independent of the members' sum, which is what lets the excess tests
    // set payouts above, at or below it.
    s.argentAttendu = attendu;
    int n = 1;
    for (const auto &[id, montant] : membres) {
        LigneCloture l;
        l.membre = membreRow(id, n++);
        l.epargne = montant;
        l.aPercevoir = montant;
        s.lignes << l;
    }
    return s;
}

// CDF is the reference at rate 1, and one USD is worth 2800 CDF when its rate is given. Without it
// USD is still a listed currency, only one that cannot be converted, which is the case behind
// "taux manquant".
InfoDevises table(bool avecTauxUsd)
{
    QHash<QString, double> taux{{QStringLiteral("CDF"), 1.0}};
    if (avecTauxUsd)
        taux.insert(QStringLiteral("USD"), 2800.0);
    return InfoDevises({QStringLiteral("CDF"), QStringLiteral("USD")}, taux, {}, Json::array());
}

const Json orgCdf = {{"id", "o1"}, {"nom", "Groupe Espoir"}, {"devise_reference", "CDF"}};

class TestClotureRapport : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and each data row, so all of them see
    // 30/06/2025 at 10:05. The simulation note and the date at the end of the file name depend on
    // it.
    void init() { Horloge::fixer(QDateTime(QDate(2025, 6, 30), QTime(10, 5))); }
    // Runs after each row even when a check failed, so a fixed clock does not leak out of a
    // failing test.
    void cleanup() { Horloge::reel(); }

    // Cells are, in order: meeting number, date, expected, counted, difference, justification. The
    // ¤ and § signs are marks kept inside the cell text, so they are compared along with the
    // words.
    void controlesDeCaisse_data()
    {
        QTest::addColumn<Json>("bilan");
        QTest::addColumn<QStringList>("attendu");
        const QString r = QStringLiteral("1"), d = QStringLiteral("12/05/2025");
        // A balance that is not an object gives the same row as one with an empty box list: the
        // meeting stays in the table, marked as not checked, instead of vanishing or stopping the
        // report.
        QTest::newRow("bilan illisible") << Json("texte")
                                         << QStringList{r, d, {}, {}, {}, QStringLiteral("¤non contrôlée")};
        QTest::newRow("caisse vide") << Json{{"caisse", Json::object()}}
                                     << QStringList{r, d, {}, {}, {}, QStringLiteral("¤non contrôlée")};
        // Without a count there is no difference to explain, so the justification "x" is not shown
        // and the last two cells stay empty.
        QTest::newRow("non compté") << Json{{"caisse",
            {{"principale|CDF", {{"attendu", 1500}, {"justification", "x"}}}}}}
                                    << QStringList{
                                           r, d, QStringLiteral("1 500,00 CDF"), QStringLiteral("¤non compté"), {}, {}};
        // In floating point 0.1 + 0.2 is 0.30000000000000004, not 0.3. The difference has to be
        // judged at the currency's precision, or this box would show a gap of 0,00 instead of
        // "Aucun".
        QTest::newRow("sans écart") << Json{{"caisse", {{"principale|CDF", {{"attendu", 0.3}, {"compte", 0.1 + 0.2}}}}}}
                                    << QStringList{r, d, QStringLiteral("0,30 CDF"), QStringLiteral("0,30 CDF"),
                                           QStringLiteral("Aucun"), {}};
        // 900 counted against 1000 expected leaves minus 100. The justification holds only blanks
        // and counts as none, so the row asks for one.
        QTest::newRow("manque") << Json{{"caisse",
            {{"principale|CDF", {{"attendu", 1000}, {"compte", 900}, {"justification", "  "}}}}}}
                                << QStringList{r, d, QStringLiteral("1 000,00 CDF"), QStringLiteral("900,00 CDF"),
                                       QStringLiteral("¤") + moins + QStringLiteral("100,00 CDF"),
                                       QStringLiteral("¤à justifier")};
        // A surplus carries a plus sign and no ¤ mark, and the justification is trimmed from " don
        // " to "don".
        QTest::newRow("excédent justifié")
            << Json{{"caisse", {{"principale|CDF", {{"attendu", 1000}, {"compte", 1200}, {"justification", " don "}}}}}}
            << QStringList{r, d, QStringLiteral("1 000,00 CDF"), QStringLiteral("1 200,00 CDF"),
                   QStringLiteral("+ 200,00 CDF"), QStringLiteral("don")};
        // The key joins the box and its currency with a bar. A box other than the main one is
        // named after the meeting number, which keeps its row apart from the main box of the same
        // meeting.
        QTest::newRow("solidarité") << Json{{"caisse", {{"solidarite|USD", {{"attendu", 2.5}, {"compte", 2.5}}}}}}
                                    << QStringList{r + QStringLiteral(" (solidarité)"), d, QStringLiteral("2,500 USD"),
                                           QStringLiteral("2,500 USD"), QStringLiteral("Aucun"), {}};
    }
    void controlesDeCaisse()
    {
        QFETCH(Json, bilan);
        QFETCH(QStringList, attendu);
        // The meeting's ISO date 2025-05-12 has to come out as 12/05/2025, the d used in the
        // expected rows.
        const QList<QStringList> r = rangees(Json::array({reunionAvec(1, "2025-05-12", bilan)}));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0], attendu);
    }

    void controlesHorsCycle()
    {
        // A meeting before the cycle start is not the cycle's.
        const Json cfg = {{"cycle_debut", "2025-01-01"}};
        const Json reun = Json::array({reunionAvec(1, "2024-12-20", nullptr)});
        // Here the whole block is needed rather than its rows, since an empty table must explain
        // itself with a note. The data has no "mv" key, which the function must accept.
        const BlocDoc b = cloture::blocCaissesDuCycle(Json{{"cfg", cfg}, {"reun", reun}}, decimalesTest);
        QVERIFY(b.rangees.isEmpty());
        QCOMPARE(b.notes, QStringList{QStringLiteral("Aucune réunion dans ce cycle.")});
        QCOMPARE(rangees(reun).size(), 1); // without a start every meeting is
    }

    // Runs the general figures twice: once on almost empty data to pin the defaults, then on a
    // cycle that has a start, a departed member and a meeting from before it.
    void rapportGeneral()
    {
        // No meeting, no F/M, no start, no length.
        Json b = {{"cfg", Json::object()}, {"m", Json::array({membreRow("a", 1)})}};
        // The defaults are 12 months, no start date and a presence rate of 0 % although there is
        // nothing to divide by. The women and men line is left out, not shown as 0 / 0, when no
        // member has a recorded sex.
        QList<LigneDoc> l = cloture::rapportGeneral(b);
        QCOMPARE(valeurDe(l, QStringLiteral("Début du cycle")), QStringLiteral("non défini (toutes les données)"));
        QCOMPARE(valeurDe(l, QStringLiteral("Durée prévue")), QStringLiteral("12 mois"));
        QCOMPARE(valeurDe(l, QStringLiteral("Membres actifs")), QStringLiteral("1"));
        QCOMPARE(valeurDe(l, QStringLiteral("Femmes / hommes")), QStringLiteral("<absent>"));
        QCOMPARE(valeurDe(l, QStringLiteral("Réunions tenues")), QStringLiteral("0"));
        QCOMPARE(valeurDe(l, QStringLiteral("Taux de présence (ponctualité)")), QStringLiteral("0 %"));
        // With no absence the last line is not red; the second half of the test checks that one
        // absence turns it red.
        QVERIFY(!l.last().enRouge);

        Json f = membreRow("f", 2), h = membreRow("h", 3), parti = membreRow("p", 4);
        f["sexe"] = "F";
        h["sexe"] = "M";
        parti["sexe"] = "F";
        // The departed member is a woman, so counting her would give 2 / 1 where 1 / 1 is
        // expected.
        parti["actif"] = false;
        // Meeting r1 predates the cycle, so neither it nor its absence counts. That leaves three
        // presence rows for r2, and a late arrival still counts as attending: 2 of 3 is 66,7 %.
        // Taking in r1 would give 2 of 4, or 50 %, and two absences.
        b = {{"cfg", {{"cycle_debut", "2025-01-01"}, {"cycle_mois", 6}}}, {"m", Json::array({f, h, parti})},
            {"reun", Json::array({reunionAvec(1, "2024-12-01", nullptr), reunionAvec(2, "2025-02-01", nullptr)})},
            {"pres",
                Json::array({Json{{"reunion_id", "r1"}, {"statut", "absent"}},
                    Json{{"reunion_id", "r2"}, {"statut", "present"}}, Json{{"reunion_id", "r2"}, {"statut", "retard"}},
                    Json{{"reunion_id", "r2"}, {"statut", "absent"}}})}};
        l = cloture::rapportGeneral(b);
        QCOMPARE(valeurDe(l, QStringLiteral("Début du cycle")), QStringLiteral("01/01/2025"));
        QCOMPARE(valeurDe(l, QStringLiteral("Durée prévue")), QStringLiteral("6 mois"));
        QCOMPARE(valeurDe(l, QStringLiteral("Femmes / hommes")), QStringLiteral("1 / 1"));
        QCOMPARE(valeurDe(l, QStringLiteral("Réunions tenues")), QStringLiteral("1"));
        QCOMPARE(valeurDe(l, QStringLiteral("Taux de présence (ponctualité)")), QStringLiteral("66,7 %"));
        QCOMPARE(valeurDe(l, QStringLiteral("Retards")), QStringLiteral("1"));
        QCOMPARE(l.last().libelle, QStringLiteral("Absences injustifiées"));
        QCOMPARE(l.last().valeur, QStringLiteral("1"));
        QVERIFY(l.last().enRouge);
    }

    void consolidation_data()
    {
        QTest::addColumn<bool>("tauxUsd");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("equivaut");
        QTest::addColumn<QString>("membreDeuxDevises");
        QTest::addColumn<QString>("totalPartage");
        // 10,50 USD at 2800 is 29 400 CDF, and with 25 000 CDF that makes 54 400. Divided by 2800
        // the total is 19,43 USD. Member a has 10 000 CDF and 5,00 USD, so 10 000 + 14 000 = 24
        // 000.
        QTest::newRow("avec taux") << true << QStringLiteral("54 400,00 CDF") << QStringLiteral("19,43 USD")
                                   << QStringLiteral("§24 000,00 CDF") << QStringLiteral("§54 400,00 CDF");
        // One missing rate spoils the totals that need it. They must say so rather than add up the
        // convertible part, which would look like a complete figure.
        QTest::newRow("sans taux") << false << QStringLiteral("taux manquant") << QStringLiteral("taux manquant")
                                   << QStringLiteral("§taux manquant") << QStringLiteral("§taux manquant");
    }
    void consolidation()
    {
        QFETCH(bool, tauxUsd);
        QFETCH(QString, total);
        QFETCH(QString, equivaut);
        QFETCH(QString, membreDeuxDevises);
        QFETCH(QString, totalPartage);
        const InfoDevises devises = table(tauxUsd);
        // Member a appears in both sections and must end up on one line, while b and c each appear
        // in one.
        const QList<SectionCloture> sections = {sectionDe("CDF", 2500000, {{"a", 1000000}, {"b", 1500000}}),
            sectionDe("USD", 1050, {{"a", 500}, {"c", 550}})};
        // No currency is chosen here, so the consolidated share-out falls back to the
        // organisation's reference, CDF.
        const DocNuvra d = cloture::ficheCloture(orgCdf, Json{{"mv", Json::array()}}, sections, &devises, std::nullopt);
        const BlocDoc *t = blocTitre(d, QStringLiteral("Total général en caisse"));
        QVERIFY(t);
        // The amounts per currency need no conversion and are the same with and without the rate.
        QCOMPARE(valeurDe(t->lignes, QStringLiteral("En CDF")), QStringLiteral("25 000,00 CDF"));
        QCOMPARE(valeurDe(t->lignes, QStringLiteral("En USD")), QStringLiteral("10,50 USD"));
        QCOMPARE(valeurDe(t->lignes, QStringLiteral("TOTAL GÉNÉRAL EN CAISSE")), total);
        QCOMPARE(valeurDe(t->lignes, QStringLiteral("Ce qui équivaut à")), equivaut);

        // Two sections: the consolidated share-out in the reference.
        const BlocDoc *p = blocTitre(d, QStringLiteral("Partage consolidé : tout converti en CDF"));
        QVERIFY(p);
        // Three distinct members and the total: a's two holdings are merged, otherwise there would
        // be five rows.
        QCOMPARE(p->rangees.size(), 4);
        QCOMPARE(p->rangees[0], (QStringList{QStringLiteral("1"), QStringLiteral("Membre a"), membreDeuxDevises}));
        // b holds only CDF, so this amount stands even in the row without a USD rate.
        QCOMPARE(p->rangees[1][2], QStringLiteral("§15 000,00 CDF")); // b keeps its amount
        QCOMPARE(p->rangees[3], (QStringList{QStringLiteral("§"), QStringLiteral("§TOTAL"), totalPartage}));
    }

    // With a single section the consolidated table would repeat the share-out, so it appears only
    // when the chosen currency differs from that section's. No choice and CDF both give nothing,
    // while USD gives a table.
    void partageConsolideSeulementSiUtile()
    {
        const InfoDevises devises = table(true);
        const QList<SectionCloture> une = {sectionDe("CDF", 100, {{"a", 100}})};
        // A copy of the block: the document it was found in is gone once
        // the lambda returns.
        const auto partage = [&](std::optional<QString> choisie) -> std::optional<BlocDoc> {
            const DocNuvra d = cloture::ficheCloture(orgCdf, Json::object(), une, &devises, choisie);
            const BlocDoc *b = blocTitre(d, QStringLiteral("Partage consolidé"));
            return b ? std::optional<BlocDoc>(*b) : std::nullopt;
        };
        QVERIFY(!partage(std::nullopt));
        QVERIFY(!partage(QStringLiteral("CDF")));
        const std::optional<BlocDoc> usd = partage(QStringLiteral("USD"));
        QVERIFY(usd);
        QCOMPARE(*usd->titre, QStringLiteral("Partage consolidé : tout converti en USD"));
        QCOMPARE(usd->rangees.size(), 2); // the member, then the total
    }

    void sectionsDuRapport_data()
    {
        QTest::addColumn<bool>("parParts");
        QTest::addColumn<bool>("depenses");
        QTest::newRow("par l'épargne") << false << false;
        QTest::newRow("par parts, avec dépenses") << true << true;
    }
    void sectionsDuRapport()
    {
        QFETCH(bool, parParts);
        QFETCH(bool, depenses);
        // Amounts are 500,00 and 300,00. The deduction set on b further down does not lower the
        // payout, which is why the payout cell still expects 300,00.
        SectionCloture s = sectionDe("CDF", 100000, {{"a", 50000}, {"b", 30000}});
        s.parParts = parParts;
        s.totalParts = parParts ? 8 : 0;
        s.epargneTotale = 80000;
        s.lignes[0].deduit = 0;
        s.lignes[0].resteDu = 0;
        s.lignes[1].deduit = 2500;
        s.lignes[1].resteDu = 1000;
        s.lignes[0].parts = parParts ? 5 : 0;
        s.lignes[1].parts = parParts ? 3 : 0;
        if (depenses)
            s.depensesParMotif = {{QStringLiteral("Transport"), 1500}, {QStringLiteral("Fournitures"), 500}};
        // No currency table is passed, which the report must accept when it has a single section.
        const DocNuvra d = cloture::ficheCloture(orgCdf, Json::object(), {s}, nullptr, std::nullopt);

        // The block on shares exists only for a section divided by shares, and the expenses block
        // only when there are expenses by reason; each flag of the data rows drives one of them.
        QCOMPARE(blocTitre(d, QStringLiteral("Les parts en CDF")) != nullptr, parParts);
        const BlocDoc *dep = blocTitre(d, QStringLiteral("Dépenses par motif en CDF"));
        QCOMPARE(dep != nullptr, depenses);
        if (dep) {
            // Expenses are given as positive amounts and shown as negative ones. The total is
            // 15,00 + 5,00 = 20,00.
            QCOMPARE(dep->rangees[0],
                (QStringList{QStringLiteral("¤Transport"), QStringLiteral("¤") + moins + QStringLiteral("15,00 CDF")}));
            QCOMPARE(dep->rangees.last(),
                (QStringList{QStringLiteral("§¤TOTAL DES DÉPENSES"),
                    QStringLiteral("§¤") + moins + QStringLiteral("20,00 CDF")}));
        }
        const BlocDoc *p = blocTitre(d, QStringLiteral("Partage par membre en CDF"));
        QVERIFY(p);
        QCOMPARE(p->entetes.contains(QStringLiteral("Parts")), parParts);
        QCOMPARE(p->entetes.contains(QStringLiteral("Valeur des parts")), parParts);
        // The two share columns sit before the columns read below and push them two places to the
        // right, so indexes 5, 6 and 7 become 7, 8 and 9.
        const int k = parParts ? 2 : 0;
        const QStringList &a = p->rangees[0], &b = p->rangees[1];
        // Member a has nothing deducted and nothing left to pay, and both cells read a bare "0"
        // without currency or ¤ mark.
        QCOMPARE(a[5 + k], QStringLiteral("0"));
        QCOMPARE(a[7 + k], QStringLiteral("0"));
        QCOMPARE(b[5 + k], QStringLiteral("¤") + moins + QStringLiteral("25,00 CDF"));
        QCOMPARE(b[6 + k], QStringLiteral("§300,00 CDF"));
        QCOMPARE(b[7 + k], QStringLiteral("¤10,00 CDF"));
        // The total row must be marked throughout, including cells that hold no amount.
        for (const QString &c : p->rangees.last())
            QVERIFY2(c.startsWith(u'§'), qPrintable(c));
        QCOMPARE(p->rangees.last()[5 + k], QStringLiteral("§") + moins + QStringLiteral("25,00 CDF"));
        QCOMPARE(p->notes.first(),
            parParts ? QStringLiteral("Partage automatique au prorata des parts de chaque membre.")
                     : QStringLiteral("Partage automatique au prorata de l'épargne de chaque membre."));
        // Nothing deducted reads as a plain zero: no "− 0,00" anywhere.
        const BlocDoc *resume = blocTitre(d, QStringLiteral("Résumé de la clôture en CDF"));
        QVERIFY(resume);
        QCOMPARE(valeurDe(resume->lignes, QStringLiteral("Impayés déduits de l'épargne (intérêts)")),
            QStringLiteral("0,00 CDF"));
        // Because the minus constant ends with a space, this matches a negative zero but not an
        // amount such as minus 10,00.
        for (const BlocDoc &bloc : d.blocs) {
            for (const LigneDoc &l : bloc.lignes)
                QVERIFY2(!l.valeur.contains(moins + QStringLiteral("0,00")), qPrintable(l.libelle));
            for (const QStringList &r : bloc.rangees)
                for (const QString &c : r)
                    QVERIFY2(!c.contains(moins + QStringLiteral("0,00 ")), qPrintable(c));
        }

        // A member share block per line, then the closing notes.
        QVERIFY(blocTitre(d, QStringLiteral("2. Membre b · CDF")));
        // The time comes from the clock fixed in init, and the closing notes have to stay in the
        // last block.
        QVERIFY(d.blocs.last().notes.first().startsWith(QStringLiteral("Simulation établie le 30/06/2025 à 10:05")));
    }

    // The page's member table: a card's lines as columns, the share columns
    // only when the section follows shares, nothing where a member owes nothing.
    void membresDeLaPage()
    {
        SectionCloture s = sectionDe("CDF", 0, {{"a", 50000}, {"b", 30000}});
        s.lignes[1].deduit = 2500;
        s.lignes[1].resteDu = 1000;
        s.lignes[0].partBenefices = 1250;
        QCOMPARE(cloture::colonnesMembres(s),
            (QStringList{QStringLiteral("N°"), QStringLiteral("Nom"), QStringLiteral("Épargne"),
                QStringLiteral("Impayés déduits"), QStringLiteral("Intérêts et gains reçus"),
                QStringLiteral("Part de la solidarité"), QStringLiteral("TOTAL À PERCEVOIR"),
                QStringLiteral("Reste dû (peut se racheter)")}));
        // Zero is treated in two ways: a member with no deduction or debt gets an empty cell,
        // while a zero share of solidarity still reads + 0,00 CDF.
        QList<QStringList> r = cloture::rangeesMembres(s);
        QCOMPARE(r[0],
            (QStringList{QStringLiteral("1"), QStringLiteral("Membre a"), QStringLiteral("500,00 CDF"), QString(),
                QStringLiteral("+ 12,50 CDF"), QStringLiteral("+ 0,00 CDF"), QStringLiteral("§500,00 CDF"),
                QString()}));
        QCOMPARE(r[1][3], QStringLiteral("¤") + moins + QStringLiteral("25,00 CDF"));
        QCOMPARE(r[1][7], QStringLiteral("¤10,00 CDF"));

        s.parParts = true;
        s.totalParts = 8;
        s.lignes[0].parts = 5;
        s.lignes[1].parts = 3;
        // The columns are computed from the section on each call, so switching parParts on changes
        // both the headings and the cells. Member a has 5 of 8 shares, which is 62,5 %.
        const QStringList c = cloture::colonnesMembres(s);
        QCOMPARE(c[2], QStringLiteral("Parts"));
        QCOMPARE(c[5], QStringLiteral("Part du total des parts"));
        r = cloture::rangeesMembres(s);
        QCOMPARE(r[0][2], QStringLiteral("5"));
        QCOMPARE(r[0][5], QStringLiteral("62,5 %"));
    }

    // Under the members, a total row sums each money column; bold throughout.
    void totalDesMembres()
    {
        SectionCloture s = sectionDe("CDF", 0, {{"a", 50000}, {"b", 30000}});
        s.lignes[1].deduit = 2500;
        s.lignes[1].resteDu = 1000;
        // Set by hand to 30000 - 2500, so the total of the payouts is 50000 + 27500 = 77500.
        s.lignes[1].aPercevoir = 27500;
        s.lignes[0].partBenefices = 1250;
        s.lignes[1].partBenefices = 750;
        s.lignes[0].partSolidarite = 100;
        const QStringList t = cloture::totalMembres(s);
        // The total row must have one cell per heading in either mode, or the page would put sums
        // under the wrong columns.
        QCOMPARE(t.size(), cloture::colonnesMembres(s).size());
        QCOMPARE(t,
            (QStringList{QString(), QStringLiteral("§TOTAL"), QStringLiteral("§800,00 CDF"),
                QStringLiteral("§") + moins + QStringLiteral("25,00 CDF"), QStringLiteral("§+ 20,00 CDF"),
                QStringLiteral("§+ 1,00 CDF"), QStringLiteral("§775,00 CDF"), QStringLiteral("§10,00 CDF")}));
        s.parParts = true;
        s.totalParts = 8;
        s.lignes[0].parts = 5;
        s.lignes[1].parts = 3;
        const QStringList p = cloture::totalMembres(s);
        QCOMPARE(p.size(), cloture::colonnesMembres(s).size());
        // Shares are summed as a count, 5 + 3, and the percentage column closes at 100,0 %, in the
        // same places as the headings checked in membresDeLaPage.
        QCOMPARE(p[2], QStringLiteral("§8"));
        QCOMPARE(p[5], QStringLiteral("§100,0 %"));
    }

    // The payouts against the money expected in the boxes: beyond it, by
    // how much and whose debts the savings leave uncovered.
    void ecartDuPartage_data()
    {
        QTest::addColumn<qint64>("attendu");
        QTest::addColumn<qint64>("resteDuB");
        QTest::addColumn<QString>("texte"); // empty: no warning
        // Payouts: 5 687 928 units (56 879,28), as a member's unpaid loan
        // deducted only up to her savings leaves 7 000 uncovered.
        QTest::newRow("dans l'argent attendu") << qint64(6000000) << qint64(0) << QString();
        // Payouts equal to the expected money raise nothing, even with a debt left uncovered: the
        // excess triggers the warning, and the debt only helps explain it.
        QTest::newRow("juste l'argent attendu") << qint64(5687928) << qint64(700000) << QString();
        QTest::newRow("dette non couverte")
            << qint64(4987928) << qint64(700000)
            << QStringLiteral(
                   "Le partage verse 56 879,28 CDF, soit 7 000,00 CDF de plus que l'argent attendu dans les caisses "
                   "(49 879,28 CDF). Dettes non couvertes par l'épargne : Membre b (7 000,00 CDF).");
        // A single minor unit over the limit is enough. Nobody owes anything here, so the sentence
        // on uncovered debts is dropped.
        QTest::newRow("sans dette") << qint64(5687927) << qint64(0)
                                    << QStringLiteral(
                                           "Le partage verse 56 879,28 CDF, soit 0,01 CDF de plus que l'argent "
                                           "attendu dans les caisses (56 879,27 CDF).");
    }
    void ecartDuPartage()
    {
        QFETCH(qint64, attendu);
        QFETCH(qint64, resteDuB);
        QFETCH(QString, texte);
        // 3687928 + 0 + 2000000 = 5687928. Member b is paid nothing but must still be named when
        // her debt is not covered.
        SectionCloture s = sectionDe("CDF", attendu, {{"a", 3687928}, {"b", 0}, {"c", 2000000}});
        s.lignes[1].deduit = 300000;
        s.lignes[1].resteDu = resteDuB;
        const std::optional<cloture::EcartPartage> e = cloture::ecartPartage(s);
        QCOMPARE(e.has_value(), !texte.isEmpty());
        if (!e)
            return;
        QCOMPARE(e->verse, qint64(5687928));
        QCOMPARE(e->exces, 5687928 - attendu);
        QCOMPARE(cloture::texteEcart(s, *e), texte);

        // The report says it in the summary and under the share-out.
        const DocNuvra d = cloture::ficheCloture(orgCdf, Json::object(), {s}, nullptr, std::nullopt);
        const BlocDoc *resume = blocTitre(d, QStringLiteral("Résumé de la clôture en CDF"));
        QVERIFY(resume);
        QCOMPARE(resume->lignes.last().libelle, QStringLiteral("Partage au-delà de l'argent attendu"));
        QCOMPARE(resume->lignes.last().valeur, s.n(e->exces));
        QVERIFY(resume->lignes.last().enRouge);
        const BlocDoc *partage = blocTitre(d, QStringLiteral("Partage par membre en CDF"));
        QVERIFY(partage);
        // The note carries marks in the report, so they are stripped before comparing it with the
        // bare text of texteEcart.
        QCOMPARE(recu::sansMarque(partage->notes.last()), texte);
    }

    // A donor's loan sits in the boxes but is not the group's to share: the
    // payouts are held against the money expected less what is still owed
    // to the donors of that currency (a grant is owed to no one).
    void partageArgentPropre_data()
    {
        QTest::addColumn<Json>("mv");
        QTest::addColumn<QString>("texte"); // empty: no warning
        const auto mouvement = [](const char *type, const char *devise, double montant) {
            return Json{{"type", type}, {"devise_code", devise}, {"montant", montant}, {"fonds_id", "f1"},
                {"details", {{"bailleur_id", "b1"}, {"bailleur", "Fondation Espoir"}}}};
        };
        const QString avertissement = QStringLiteral(
            "Le partage verse 30 000,00 CDF, soit 12 000,00 CDF de plus que l'argent propre du groupe (18 000,00 CDF "
            ": l'argent attendu dans les caisses, 63 583,33 CDF, moins 45 583,33 CDF encore dus aux bailleurs : "
            "Fondation Espoir 45 583,33 CDF). Les membres seraient payés avec de l'argent que le groupe doit "
            "rembourser. Dettes non couvertes par l'épargne : Membre b (16 872,19 CDF).");
        // 50 000 borrowed less 4 416,67 repaid leaves 45 583,33 owed. Out of 63 583,33 expected,
        // 18 000,00 belongs to the group, so paying out 30 000,00 goes 12 000,00 too far.
        QTest::newRow("prêt du bailleur en caisse")
            << Json{mouvement("pret_recu", "CDF", 50000), mouvement("remboursement_bailleur", "CDF", 4416.67)}
            << avertissement;
        QTest::newRow("prêt remboursé") << Json{mouvement("pret_recu", "CDF", 50000),
            mouvement("remboursement_bailleur", "CDF", 50000)}
                                        << QString();
        // 63 583,33 - 33 583,33 is exactly the 30 000,00 paid out, so there is no warning; one
        // centime more of debt in the next row brings it.
        QTest::newRow("juste l'argent propre") << Json{mouvement("pret_recu", "CDF", 33583.33)} << QString();
        QTest::newRow("un centime de trop")
            << Json{mouvement("pret_recu", "CDF", 33583.34)}
            << QStringLiteral(
                   "Le partage verse 30 000,00 CDF, soit 0,01 CDF de plus que l'argent propre du groupe (29 999,99 "
                   "CDF : l'argent attendu dans les caisses, 63 583,33 CDF, moins 33 583,34 CDF encore dus aux "
                   "bailleurs : Fondation Espoir 33 583,34 CDF). Les membres seraient payés avec de l'argent que le "
                   "groupe doit rembourser. Dettes non couvertes par l'épargne : Membre b (16 872,19 CDF).");
        // A debt in USD does not reduce what can be shared in the CDF section.
        QTest::newRow("prêt dans une autre monnaie") << Json{mouvement("pret_recu", "USD", 50000)} << QString();
        QTest::newRow("un don n'est pas une dette") << Json{mouvement("subvention_recue", "CDF", 50000)} << QString();
    }
    void partageArgentPropre()
    {
        QFETCH(Json, mv);
        QFETCH(QString, texte);
        // The tester's group: 63 583,33 expected, 30 000 paid out, a member's
        // loan 16 872,19 beyond her savings.
        SectionCloture s = sectionDe("CDF", 6358333, {{"a", 1000000}, {"b", 2000000}});
        s.lignes[1].resteDu = 1687219;
        // Kept in a named object so that the direct call and the report below read the same
        // movements.
        const Json donnees = {{"mv", mv}};
        const std::optional<cloture::EcartPartage> e =
            cloture::ecartPartage(s, creancier::dettesPreteurs(VueDonnees(donnees).mv, decimalesTest));
        QCOMPARE(e.has_value(), !texte.isEmpty());
        if (e)
            QCOMPARE(cloture::texteEcart(s, *e), texte);

        // The report says it too, from the same movements; the figures of
        // the summary stay what they are.
        const DocNuvra d = cloture::ficheCloture(orgCdf, donnees, {s}, nullptr, std::nullopt);
        const BlocDoc *resume = blocTitre(d, QStringLiteral("Résumé de la clôture en CDF"));
        QVERIFY(resume);
        QCOMPARE(valeurDe(resume->lignes, QStringLiteral("Argent attendu dans les caisses")), s.n(6358333));
        const BlocDoc *partage = blocTitre(d, QStringLiteral("Partage par membre en CDF"));
        QVERIFY(partage);
        // Without an excess the summary must not mention the group's own money, and the last note
        // of the share-out must not be red.
        if (!e) {
            QCOMPARE(valeurDe(resume->lignes, QStringLiteral("Argent propre du groupe")), QStringLiteral("<absent>"));
            QVERIFY(!recu::_estRouge(partage->notes.last()));
            return;
        }
        // The summary shows the subtraction step by step: the expected money, unchanged, then the
        // debt as a negative, then what remains for the group.
        QCOMPARE(valeurDe(resume->lignes, QStringLiteral("Encore dû aux bailleurs")), moins + s.n(e->duPreteurs));
        QCOMPARE(valeurDe(resume->lignes, QStringLiteral("Argent propre du groupe")), s.n(6358333 - e->duPreteurs));
        QCOMPARE(resume->lignes.last().libelle, QStringLiteral("Partage au-delà de l'argent propre du groupe"));
        QCOMPARE(resume->lignes.last().valeur, s.n(e->exces));
        QVERIFY(resume->lignes.last().enRouge);
        QCOMPARE(recu::sansMarque(partage->notes.last()), texte);
    }

    void document()
    {
        Json org = orgCdf;
        org["nom"] = std::string(200, 'x');
        const DocNuvra d = cloture::ficheCloture(org, Json::object(), {}, nullptr, std::nullopt);
        QCOMPARE(d.titre, QStringLiteral("Rapport de clôture du cycle"));
        QCOMPARE(d.sousTitre, QString(200, u'x') + QStringLiteral(" · depuis le début"));
        // The subtitle keeps the whole name, but the file name is cut to 110 characters: the
        // prefix and its dash take 30, so a name of 200 cannot fit.
        QCOMPARE(d.fichier.size(), 110);
        QVERIFY(d.fichier.startsWith(QStringLiteral("RAPPORT DE CLOTURE DU CYCLE - xxx")));
        QVERIFY(d.avecExcel);
        QVERIFY(!d.estRecu);
        const DocNuvra avecDebut =
            cloture::ficheCloture(orgCdf, Json{{"cfg", {{"cycle_debut", "2025-02-01"}}}}, {}, nullptr, std::nullopt);
        QCOMPARE(avecDebut.sousTitre, QStringLiteral("Groupe Espoir · cycle depuis le 01/02/2025"));
        // The file name drops the accent of "clôture" and writes the date as year, month, day,
        // unlike the subtitle.
        QCOMPARE(avecDebut.fichier, QStringLiteral("RAPPORT DE CLOTURE DU CYCLE - Groupe Espoir - 2025-06-30"));
    }
};

} // namespace tst_clorap

using tst_clorap::TestClotureRapport;

// No GUI application is started, since the report is compared as values. The moc include that
// follows is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestClotureRapport)
#include "tst_cloture_rapport.moc"
