// Custom roles: service hours and days, the implied reads, rubric levels,
// templates and the one-line summary.

#include "base/horloge.h"
#include "team/roles.h"

#include <QtTest>

namespace {
// Builds a set from a comma-separated list, so the order in the data rows has no effect on the
// comparisons.
roles::Droits droits(const QString &liste)
{
    roles::Droits d;
    // Skipping empty parts makes "" give an empty set; otherwise it would hold one right with an
    // empty name.
    for (const QString &c : liste.split(',', Qt::SkipEmptyParts))
        d.insert(c);
    return d;
}
const roles::RubriqueRole &rubrique(const QString &titre)
{
    for (const auto &r : roles::rubriques())
        if (r.titre == titre)
            return r;
    // A title that matches nothing ends the whole test program, since there is no rubric to return
    // a reference to.
    qFatal("rubrique absente");
}
} // namespace

// The tests share nothing but the clock, which horaire() fixes and cleanup() releases.
class TestRoles : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row and returns the clock to real time, so that a moment fixed by
    // horaire() does not reach the next test.
    void cleanup() { Horloge::reel(); }

    void horaire_data()
    {
        QTest::addColumn<QString>("limites");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("dedans");
        // 10 May 2024 is a Friday, day 5, and the 11th a Saturday, day 6; the rows about days
        // depend on it.
        const QDate vendredi(2024, 5, 10), samedi(2024, 5, 11);
        const QString jour = R"({"heure_debut": 7, "heure_fin": 18})";
        const QString nuit = R"({"heure_debut": 22, "heure_fin": 6})";
        // The start is included and the end excluded: 07:00 and 17:59 are inside, 06:59 and 18:00
        // outside.
        QTest::newRow("7-18 à 17:59") << jour << QDateTime(vendredi, QTime(17, 59)) << true;
        QTest::newRow("7-18 à 18:00") << jour << QDateTime(vendredi, QTime(18, 0)) << false;
        QTest::newRow("7-18 à 07:00") << jour << QDateTime(vendredi, QTime(7, 0)) << true;
        QTest::newRow("7-18 à 06:59") << jour << QDateTime(vendredi, QTime(6, 59)) << false;
        // With the start after the end, the service crosses midnight: a time is inside from 22:00
        // on or before 06:00, so 23:30 and 05:00 pass while 06:00 and 21:00 do not.
        QTest::newRow("22-6 à 23:30") << nuit << QDateTime(vendredi, QTime(23, 30)) << true;
        QTest::newRow("22-6 à 05:00") << nuit << QDateTime(vendredi, QTime(5, 0)) << true;
        QTest::newRow("22-6 à 06:00") << nuit << QDateTime(vendredi, QTime(6, 0)) << false;
        QTest::newRow("22-6 à 21:00") << nuit << QDateTime(vendredi, QTime(21, 0)) << false;
        // Equal hours put no limit on the day, so 03:00 is inside. The role editor refuses to save
        // such a pair, but a stored role may still hold it.
        QTest::newRow("8-8 toujours") << R"({"heure_debut": 8, "heure_fin": 8})" << QDateTime(vendredi, QTime(3, 0))
                                      << true;
        // The start 7.9 is cut to 7, so 07:10 is inside. Read as a fraction it would mean 07:54
        // and the answer would be false.
        QTest::newRow("heures décimales tronquées")
            << R"({"heure_debut": 7.9, "heure_fin": 18})" << QDateTime(vendredi, QTime(7, 10)) << true;
        // One hour without the other is ignored: a start of 22 taken alone would have excluded
        // noon.
        QTest::newRow("fin absente") << R"({"heure_debut": 22})" << QDateTime(vendredi, QTime(12, 0)) << true;
        QTest::newRow("lun-ven un samedi")
            << R"({"jours": [1, 2, 3, 4, 5]})" << QDateTime(samedi, QTime(12, 0)) << false;
        QTest::newRow("lun-ven un vendredi")
            << R"({"jours": [1, 2, 3, 4, 5]})" << QDateTime(vendredi, QTime(12, 0)) << true;
        // An empty list of days means no restriction, the same as no list at all, and not a
        // service that is never open.
        QTest::newRow("jours vides") << R"({"jours": []})" << QDateTime(samedi, QTime(12, 0)) << true;
        QTest::newRow("sans jours") << R"({})" << QDateTime(samedi, QTime(12, 0)) << true;
        // The morning part of a night service is judged on today's weekday.
        QTest::newRow("nuit, matin du samedi")
            << R"({"heure_debut": 22, "heure_fin": 6, "jours": [5]})" << QDateTime(samedi, QTime(2, 0)) << false;
    }
    void horaire()
    {
        QFETCH(QString, limites);
        QFETCH(QDateTime, moment);
        QFETCH(bool, dedans);
        // dansHoraire() takes no time argument and reads the clock, so the moment must be fixed
        // before the call.
        Horloge::fixer(moment);
        QCOMPARE(roles::dansHoraire(json::decoder(limites)), dedans);
    }

    void texteHoraire_data()
    {
        QTest::addColumn<QString>("limites");
        QTest::addColumn<QString>("texte"); // "-" for none
        // The days are stored in reverse and must still be listed from Monday on.
        QTest::newRow("lun-sam") << R"({"heure_debut": 7, "heure_fin": 18, "jours": [6, 5, 4, 3, 2, 1]})"
                                 << "Service : 7 h – 18 h, lun, mar, mer, jeu, ven, sam";
        // A full week adds no information, so only the hours are shown.
        QTest::newRow("sept jours") << R"({"heure_debut": 22, "heure_fin": 6, "jours": [1, 2, 3, 4, 5, 6, 7]})"
                                    << "Service : 22 h – 6 h";
        // Day 1 is "lun" and day 7 "dim"; without hours, the sentence has the days alone.
        QTest::newRow("jours seuls") << R"({"jours": [7, 1]})"
                                     << "Service : lun, dim";
        // A time zone by itself is no schedule, so there is no text.
        QTest::newRow("rien") << R"({"fuseau": "Africa/Kinshasa"})"
                              << "-";
        QTest::newRow("jours vides") << R"({"jours": []})"
                                     << "-";
    }
    void texteHoraire()
    {
        QFETCH(QString, limites);
        QFETCH(QString, texte);
        // A missing text is compared as "-", which keeps it distinct from an empty string.
        QCOMPARE(roles::horaireTexte(json::decoder(limites)).value_or(QStringLiteral("-")), texte);
    }

    void lecturesImpliquees_data()
    {
        QTest::addColumn<QString>("droits");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("caisse") << "caisse"
                                << "caisse,voir_caisse";
        QTest::newRow("valider") << "valider"
                                 << "valider,voir_journal";
        // Holding a meeting needs more than the meetings themselves: the members and the savings
        // become readable too.
        QTest::newRow("reunion") << "reunion"
                                 << "reunion,voir_reunions,voir_membres,voir_epargne";
        QTest::newRow("retrait") << "retrait"
                                 << "retrait,voir_membres,voir_epargne";
        // None of these rights brings in another, so the set must come back unchanged.
        QTest::newRow("seuls") << "reglages,rapports,tableau,voir_caisse"
                               << "reglages,rapports,tableau,voir_caisse";
        // Several rights may imply the same read. The result is their union: four reads are added
        // to the four rights given.
        QTest::newRow("caissier")
            << "epargne,remboursement,depense,voir_recus"
            << "epargne,remboursement,depense,voir_recus,voir_membres,voir_epargne,voir_credits,voir_caisse";
    }
    void lecturesImpliquees()
    {
        QFETCH(QString, droits);
        QFETCH(QString, attendu);
        // The leading :: is needed because the fetched variable "droits" hides the helper function
        // of the same name.
        roles::Droits d = ::droits(droits);
        roles::impliquerLectures(d);
        QCOMPARE(d, ::droits(attendu));
    }

    void modeles()
    {
        QCOMPARE(roles::modeles().size(), 6);
        // A copy, because impliquerLectures() adds to the set it is given and the template must
        // stay as it is.
        roles::Droits d = roles::modeles().first().droits;
        roles::impliquerLectures(d);
        QCOMPARE(
            d, droits("epargne,remboursement,depense,voir_recus,voir_membres,voir_epargne,voir_credits,voir_caisse"));
        const auto &collecte = roles::modeles().at(1);
        QCOMPARE(collecte.heureDebut, std::optional<int>(7));
        QCOMPARE(collecte.jours, (QList<int>{1, 2, 3, 4, 5, 6}));
        // These counts are fixed on purpose in the test: adding a right, a rubric or a template
        // means updating them here.
        QCOMPARE(roles::clesDroits().size(), 20);
        QCOMPARE(roles::rubriques().size(), 10);
        QCOMPARE(roles::fuseaux().first().first, QStringLiteral("Africa/Lubumbashi"));
    }

    void niveaux()
    {
        const auto &reglages = rubrique("Réglages et modules");
        // This rubric reaches the write level with the single right "reglages".
        QCOMPARE(roles::niveauRubrique(reglages, droits("reglages")), 2);
        QCOMPARE(roles::niveauRubrique(reglages, droits("")), 0);
        // "None" for members while meetings are held leaves members readable.
        roles::Droits d;
        roles::definirNiveau(d, rubrique("Réunions"), 2);
        roles::definirNiveau(d, rubrique("Membres"), 0);
        QCOMPARE(roles::niveauRubrique(rubrique("Membres"), d), 1);
        // Level 0 drops the rubric's extras; implied reads stay.
        roles::definirNiveau(d, rubrique("Crédits"), 2);
        // The extra is ticked on top of level 2, so that the return to level 0 has both "credit"
        // and "remboursement" to remove.
        roles::cocherExtra(d, "remboursement", true);
        roles::definirNiveau(d, rubrique("Crédits"), 0);
        QVERIFY(!d.contains("credit") && !d.contains("remboursement"));
        // No right left in the set implies reading the credits, so the level really falls to 0,
        // unlike "Membres" above.
        QCOMPARE(roles::niveauRubrique(rubrique("Crédits"), d), 0);
        roles::definirNiveau(d, rubrique("Tout voir"), 2); // no write level: read only
        QCOMPARE(roles::niveauRubrique(rubrique("Tout voir"), d), 1);
    }

    void resume_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("texte");
        QTest::newRow("aucun accès") << R"({"permissions": {"reunion": false, "rapports": false}})"
                                     << "Aucun accès";
        // The ceilings and hours are described even when the role grants nothing. Amounts are
        // grouped by thousands, so 50000 reads "50 000".
        QTest::newRow("aucun accès avec plafond et horaire")
            << R"({"permissions": {}, "limites": {"plafonds": {"CDF": {"operation": 50000, "jour": 200000}}, "heure_debut": 7, "heure_fin": 18}})"
            << "Aucun accès · CDF : 50 000 par opération, 200 000 par jour · Service : 7 h – 18 h";
        // The extra is named even without the rubric's main right; with both, the next row joins
        // them with a plus sign.
        QTest::newRow("remboursement seul") << R"({"permissions": {"remboursement": true}})"
                                            << "Crédits : enregistrer les remboursements";
        QTest::newRow("crédits complets")
            << R"({"permissions": {"credit": true, "remboursement": true, "voir_credits": true}})"
            << "Crédits : accorder + enregistrer les remboursements";
        QTest::newRow("tout voir") << R"({"permissions": {"rapports": true}})"
                                   << "Tout voir : tout voir";
        // The text "true" is not the boolean true and grants nothing.
        QTest::newRow("texte true ignoré") << R"({"permissions": {"rapports": "true"}})"
                                           << "Aucun accès";
        // The currencies follow the order of the JSON, USD before CDF, and EUR is left out for
        // want of a ceiling. An amount stored as text is accepted, and decimals are shown as two
        // digits only when there are some: 2500.5 gives "2 500,50" and "7000" gives "7 000".
        QTest::newRow("plafond décimal")
            << R"({"permissions": {"voir_caisse": true}, "limites": {"plafonds": {"USD": {"operation": 2500.5}, "EUR": {}, "CDF": {"jour": "7000"}}}})"
            << "Caisse et fonds : voir · USD : 2 500,50 par opération · CDF : 7 000 par jour";
    }
    void resume()
    {
        QFETCH(QString, role);
        QFETCH(QString, texte);
        QCOMPARE(roles::resumeRole(json::decoder(role)), texte);
    }
};

QTEST_GUILESS_MAIN(TestRoles)
#include "tst_roles.moc"
