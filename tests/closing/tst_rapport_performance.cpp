// The performance page's values and its report: members and women, the
// health summary and states, each currency's lines with the buckets above
// zero only, the chips by role, and the report's blocks.
#include "closing/rapport_performance.h"

#include "base/theme.h"

#include <QtTest>

namespace tst_rperf {

// The first `verts` checks get state 2, the next one state 1 and the rest state 0. With 3 the
// states run 2, 2, 2, 1, 0, 0, which is why rapport reads rows 0, 3 and 4 to see each wording
// once; with 6 all are 2.
QList<Controle> controles(int verts)
{
    QList<Controle> l;
    for (int i = 0; i < 6; ++i)
        l << Controle{QStringLiteral("C%1").arg(i), QStringLiteral("détail %1").arg(i),
            QStringLiteral("conseil %1").arg(i), i < verts ? 2 : (i == verts ? 1 : 0)};
    return l;
}

// Amounts are whole units, not hundredths: 300000 prints as 100 000 per member for three members.
// The two buckets differ on purpose, one with 40000 and one with 0, so that a test can see the
// empty one dropped.
IndicDevise indic(const char *code)
{
    IndicDevise i;
    i.codeDevise = QString::fromUtf8(code);
    i.totalEpargne = 300000;
    i.encours = 100000;
    i.risque1 = 40000;
    i.risque30 = 40000;
    i.provision = 10000;
    i.nbEnCours = 3;
    i.nbEnRetard = 1;
    i.parTranche = {{QStringLiteral("31 à 90 jours"), 40000}, {QStringLiteral("1 à 30 jours"), 0}};
    return i;
}

// Men carry no "actif" key and still count as active, while the `partis` are women with "actif"
// false. Counting a departed member by mistake would therefore change both the number of women and
// the total.
Json membres(int hommes, int femmes, int partis = 0)
{
    Json l = Json::array();
    for (int i = 0; i < hommes; ++i)
        l.push_back(Json{{"sexe", "M"}});
    for (int i = 0; i < femmes; ++i)
        l.push_back(Json{{"sexe", "F"}, {"actif", true}});
    for (int i = 0; i < partis; ++i)
        l.push_back(Json{{"sexe", "F"}, {"actif", false}});
    return l;
}

class TestRapportPerformance : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test function, so the palette is set before sante
    // compares theme colours.
    void initTestCase() { theme::pal = theme::palettes().value(QStringLiteral("clair")); }

    void femmes_data()
    {
        QTest::addColumn<Json>("membres");
        QTest::addColumn<qint64>("actifs");
        QTest::addColumn<QString>("texte");
        // The two departed women are left out of both sides: 1 of 3 active is 33.3, printed 33 %.
        QTest::newRow("1 sur 3") << membres(2, 1, 2) << qint64(3) << "1 (33 %)";
        QTest::newRow("2 sur 3") << membres(1, 2) << qint64(3) << "2 (67 %)";
        QTest::newRow("1 sur 8: 12,5 arrondi vers le haut") << membres(7, 1) << qint64(8) << "1 (13 %)";
        // A missing key, an empty string and a null all mean that the sex was not entered. The
        // three members still count as active.
        QTest::newRow("sexe jamais saisi")
            << Json::array({Json{{"nom_complet", "A"}}, Json{{"sexe", ""}}, Json{{"sexe", nullptr}}}) << qint64(3)
            << "Sexe non renseigné";
        QTest::newRow("seuls des partis renseignés")
            << Json::array({Json{{"nom_complet", "A"}}, Json{{"sexe", "F"}, {"actif", false}}}) << qint64(1)
            << "Sexe non renseigné";
        // The percentage is taken over all active members, not over those whose sex is known: 1 of
        // 2 gives 50 %, not 100 %.
        QTest::newRow("un renseigné sur deux")
            << Json::array({Json{{"nom_complet", "A"}}, Json{{"sexe", "F"}}}) << qint64(2) << "1 (50 %)";
        // Once a sex is known, no women is a real answer and prints 0 (0 %) instead of the "not
        // entered" text.
        QTest::newRow("hommes seulement") << membres(2, 0) << qint64(2) << "0 (0 %)";
    }
    void femmes()
    {
        QFETCH(Json, membres);
        QFETCH(qint64, actifs);
        QFETCH(QString, texte);
        const auto c = performance::comptesMembres(membres);
        QCOMPARE(c.actifs, actifs);
        QCOMPARE(performance::texteFemmes(c), texte);
    }

    void sante_data()
    {
        QTest::addColumn<int>("verts");
        QTest::addColumn<QString>("couleur");
        QTest::newRow("3") << 3 << "attention";
        QTest::newRow("5") << 5 << "em";
        QTest::newRow("2") << 2 << "bord";
    }
    void sante()
    {
        QFETCH(int, verts);
        QFETCH(QString, couleur);
        QCOMPARE(performance::resumeSante(controles(verts)),
            QStringLiteral("Bilan de santé : %1 contrôle(s) sur 6 au vert").arg(verts));
        // Whatever is neither "em" nor "bord" falls to the attention colour, so a new row must
        // spell those two exactly.
        const QColor c = couleur == "em" ? theme::em() : couleur == "bord" ? theme::bord() : theme::couleurAttention();
        QCOMPARE(performance::couleurSante(controles(verts)), c);
    }

    void lignes()
    {
        // Three members and no decimals: 300000 / 3 gives the 100 000 CDF expected below. The
        // checks by index fix the order of the lines as well as their content.
        const auto l = performance::lignesIndicateurs(indic("CDF"), 3, 0);
        QStringList libelles;
        for (const auto &x : l)
            libelles << x.libelle;
        QVERIFY(libelles.contains(QStringLiteral("  31 à 90 jours (provision 25 %)")));
        QVERIFY(!libelles.contains(QStringLiteral("  1 à 30 jours (provision 10 %)")));
        QCOMPARE(l[1].libelle, QStringLiteral("Épargne moyenne par membre"));
        QCOMPARE(l[1].valeur, QStringLiteral("100 000 CDF"));
        QCOMPARE(l[3].valeur, QStringLiteral("3 / 1"));
        QVERIFY(l[3].rouge);
        QVERIFY(l[4].separateur);
        // The amount at risk over the outstanding loans: 40000 / 100000 is 40.0 %.
        QCOMPARE(l[5].valeur, QStringLiteral("40.0 %"));
        QVERIFY(l[5].rouge && l[6].rouge && !l[7].rouge);
        // With no member there is nothing to divide by, so the average line must be absent, not
        // shown as zero.
        const auto sans = performance::lignesIndicateurs(indic("CDF"), 0, 0);
        for (const auto &x : sans)
            QVERIFY(x.libelle != QStringLiteral("Épargne moyenne par membre"));
    }

    void puces_data()
    {
        QTest::addColumn<Json>("org");
        QTest::addColumn<bool>("rappels");
        QTest::addColumn<QStringList>("puces");
        const QStringList tout = {"Indice de confiance du groupe", "Rappels aux membres", "Simulateur de crédit"};
        QTest::newRow("propriétaire sans page de rappels")
            << Json{{"id", "o"}} << false << QStringList{tout[0], tout[2]};
        QTest::newRow("propriétaire avec") << Json{{"id", "o"}} << true << tout;
        // The reminders page exists here, yet a reader does not get its chip: both the role and
        // the page are needed.
        QTest::newRow("lecteur") << Json{{"mon_role", "lecteur"}} << true << QStringList{tout[0], tout[2]};
        // The "membres" permission opens the reminders but not the confidence index, the reverse
        // of the reader's case.
        QTest::newRow("perso membres") << Json{{"mon_role", "perso"}, {"permissions", {{"membres", true}}}} << true
                                       << QStringList{tout[1], tout[2]};
    }
    void puces()
    {
        QFETCH(Json, org);
        QFETCH(bool, rappels);
        QFETCH(QStringList, puces);
        QCOMPARE(performance::pucesPerformance(org, rappels), puces);
    }

    void rapport()
    {
        const auto deux = [](const QString &) { return 2; };
        const QDate jour(2026, 3, 5);
        const Json org = {{"nom", "AVEC Umoja"}};
        // Nothing yet: health, members and notes only.
        const DocNuvra vide = performance::documentPerformance(org, {}, controles(3), deux, {}, jour);
        QCOMPARE(vide.blocs.size(), 3);
        QCOMPARE(vide.sousTitre, QStringLiteral("Situation au 05/03/2026"));
        QVERIFY(vide.avecExcel && !vide.estRecu);
        QCOMPARE(vide.blocs[0].titre.value_or(QString()), QStringLiteral("Bilan de santé (3 contrôles sur 6 au vert)"));
        QCOMPARE(vide.blocs[0].rangees[0][1], QStringLiteral("Bon"));
        QCOMPARE(vide.blocs[0].rangees[3][1], QStringLiteral("À surveiller"));
        QCOMPARE(vide.blocs[0].rangees[4][1], QStringLiteral("¤À corriger"));
        // The advice texts of the checks must stay out of the report, even for checks that are not
        // green.
        QVERIFY(!vide.texte().contains(QStringLiteral("conseil")));
        QCOMPARE(vide.blocs[1].lignes.size(), 1); // no "Femmes" without an active member

        // The pair {3, 1} is three active members and one woman, hence 1 (33 %) below. USD is
        // given before CDF and the blocks must keep that order, between the members and the notes.
        const DocNuvra d =
            performance::documentPerformance(org, {indic("USD"), indic("CDF")}, controles(6), deux, {3, 1}, jour);
        QCOMPARE(d.blocs.size(), 5);
        QCOMPARE(d.blocs[2].titre.value_or(QString()), QStringLiteral("Indicateurs en USD"));
        QCOMPARE(d.blocs[3].titre.value_or(QString()), QStringLiteral("Indicateurs en CDF"));
        QCOMPARE(d.blocs[1].lignes[1].valeur, QStringLiteral("1 (33 %)"));
        // The detail by bucket that lignes expects on the page must not reach the report.
        QVERIFY(!d.texte().contains(QStringLiteral("provision 25")));
        QVERIFY(d.texte().contains(QStringLiteral("40 000,00 USD · 40.0 %")));
        QVERIFY(d.fichier.startsWith(QStringLiteral("PERFORMANCE - AVEC Umoja - ")));
    }
};

} // namespace tst_rperf

using tst_rperf::TestRapportPerformance;

// This main runs on QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRapportPerformance)
#include "tst_rapport_performance.moc"
