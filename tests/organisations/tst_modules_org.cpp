// The modules and conformity sheet as values: which module rows show, their
// subtitle and whether their switch can be used, the sheet read from the
// server's row (with and without the newer columns), the row saved back, and
// the verification-date picker's starting date kept inside its range.
#include "organisations/modules_org.h"

#include <QtTest>

namespace {

// Builds one catalogue row. The code doubles as the name, and the defaults describe an ordinary
// module that can be switched on, so a case spells out only what differs. A case for an
// unavailable module must also pass the sensible flag, since the arguments are positional.
Json moduleModulesOrg(const char *code, bool sensible = false, bool disponible = true)
{
    return Json{{"code", code}, {"nom", code}, {"description", "Description"}, {"sensible", sensible},
        {"disponible", disponible}};
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. The tables cover
// rows and starting dates; the other slots check reading and writing the sheet directly.
class TestModulesOrg : public QObject
{
    Q_OBJECT
private slots:
    void lignes_data()
    {
        QTest::addColumn<Json>("module");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("actifs");
        QTest::addColumn<bool>("reglemente");
        QTest::addColumn<bool>("verifiee");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("utilisable");
        QTest::addColumn<QString>("sousTitre");
        const QStringList tontine = {"tontine"};
        // For an organisation of type tontine the type alone locks the switch: this row and the
        // next differ only in whether the module is active, and both expect a visible row that
        // cannot be used.
        QTest::newRow("tontine d'une tontine")
            << moduleModulesOrg("tontine") << "tontine" << tontine << false << false << true << false
            << "Indispensable : c'est l'activité de la tontine rotative.";
        QTest::newRow("tontine d'une tontine, coupée")
            << moduleModulesOrg("tontine") << "tontine" << QStringList{} << false << false << true << false
            << "Indispensable : c'est l'activité de la tontine rotative.";
        // The same module under another type is a leftover. It shows, and can be cut, only while
        // it is in the active list; in the next row it is no longer there and the line is hidden.
        QTest::newRow("ancienne tontine active")
            << moduleModulesOrg("tontine") << "avec" << tontine << false << false << true << true
            << "Ancienne activation : peut être coupée, ne peut plus être réactivée ici (créer une organisation « Tontine rotative »).";
        QTest::newRow("tontine jamais activée")
            << moduleModulesOrg("tontine") << "avec" << QStringList{} << false << false << false << false
            << "Ancienne activation : peut être coupée, ne peut plus être réactivée ici "
               "(créer une organisation « Tontine rotative »).";
        // An unavailable module keeps its row but loses its switch, and its subtitle replaces the
        // description.
        QTest::newRow("bientôt") << moduleModulesOrg("parts_sociales", false, false) << "avec" << QStringList{} << false
                                 << false << true << false << "Bientôt disponible";
        // The conformity notice needs all three conditions: a sensitive module, a regulated
        // organisation and no verification. The two rows after it lift one condition each and get
        // the plain description back. The switch stays usable in all three.
        QTest::newRow("sensible, non vérifiée")
            << moduleModulesOrg("credit", true) << "avec" << QStringList{} << true << false << true << true
            << "Réglementé : disponible après vérification de la fiche de conformité";
        QTest::newRow("sensible, vérifiée") << moduleModulesOrg("credit", true) << "avec" << QStringList{} << true
                                            << true << true << true << "Description";
        QTest::newRow("sensible, non réglementée") << moduleModulesOrg("credit", true) << "avec" << QStringList{}
                                                   << false << false << true << true << "Description";
    }
    void lignes()
    {
        QFETCH(Json, module);
        QFETCH(QString, type);
        QFETCH(QStringList, actifs);
        QFETCH(bool, reglemente);
        QFETCH(bool, verifiee);
        QFETCH(bool, visible);
        QFETCH(bool, utilisable);
        QFETCH(QString, sousTitre);
        // Neither this call nor the next one receives the regulated or verified flag, so those two
        // can change the subtitle only.
        QCOMPARE(modules_org::ligneVisible(module, type, actifs), visible);
        QCOMPARE(modules_org::interrupteurUtilisable(module, type, actifs), utilisable);
        QCOMPARE(modules_org::sousTitre(module, type, actifs, reglemente, verifiee), sousTitre);
    }

    void puces()
    {
        QVERIFY(modules_org::puceFonction(moduleModulesOrg("tontine")));
        QVERIFY(!modules_org::puceFonction(moduleModulesOrg("parts_sociales", false, false)));
    }

    void lireFiche()
    {
        // A null value must be readable too: it gives the defaults, with the status at a_verifier
        // and no date.
        const modules_org::Fiche vide = modules_org::lireFiche(Json());
        QVERIFY(!vide.nouvellesColonnes);
        QVERIFY(!vide.dateVerification);
        QCOMPARE(vide.statutActivite, QStringLiteral("a_verifier"));

        // The newer columns are there even when null.
        const modules_org::Fiche f = modules_org::lireFiche(
            Json{{"statut_juridique", "Association"}, {"verifie_par", nullptr}, {"date_verification", "2023-03-14"},
                {"statut_activite", nullptr}, {"fonctions_desactivees", {"credit"}}});
        QVERIFY(f.nouvellesColonnes);
        QCOMPARE(f.statutActivite, QStringLiteral("a_verifier"));
        QCOMPARE(f.desactivees, QStringList{"credit"});
        QCOMPARE(*f.dateVerification, QDate(2023, 3, 14));
        QVERIFY(!f.verifiee()); // a date without a verifier's name
        // The copy keeps the valid date, so only the verifier's name decides here. A name made of
        // spaces counts as no name.
        modules_org::Fiche g = f;
        g.verifiePar = "   ";
        QVERIFY(!g.verifiee());
        g.verifiePar = "Maître Kalala";
        QVERIFY(g.verifiee());
        // A text that is no date leaves the optional empty instead of giving an invalid QDate.
        QVERIFY(!modules_org::lireFiche(Json{{"date_verification", "pas une date"}}).dateVerification);

        // Only rows whose actif is true are kept, so epargne drops out although it has a row.
        QCOMPARE(modules_org::actifs(Json::array({Json{{"module_code", "credit"}, {"actif", true}},
                     Json{{"module_code", "epargne"}, {"actif", false}}})),
            QStringList{"credit"});
    }

    void ligneFiche()
    {
        modules_org::Fiche f;
        f.statutJuridique = "  Association  ";
        f.agrement = "   ";
        f.dateVerification = QDate(2024, 2, 1);
        f.verifiePar = "Kalala";
        // The save time is passed in, in UTC, so that maj_le can be compared exactly, down to the
        // milliseconds.
        const QDateTime t(QDate(2024, 5, 10), QTime(10, 0), Qt::UTC);
        Json l = modules_org::ligneFiche(f, "o1", {"epargne", "credit"}, t);
        QCOMPARE(json::texte(l, "organisation_id"), QStringLiteral("o1"));
        QCOMPARE(json::texte(l, "statut_juridique"), QStringLiteral("Association"));
        QVERIFY(l["agrement"].is_null());
        QVERIFY(l["textes"].is_null());
        QCOMPARE(json::texte(l, "date_verification"), QStringLiteral("2024-02-01"));
        QCOMPARE(json::texte(l, "maj_le"), QStringLiteral("2024-05-10T10:00:00.000Z"));
        // An older server has no newer columns: none is sent.
        QVERIFY(!l.contains("statut_activite") && !l.contains("fonctions_autorisees") && !l.contains("juridiction"));

        // The same sheet is reused with the flag on, so the columns refused above now appear. The
        // allowed functions are the given modules minus the disabled ones, in their order:
        // epargne, credit, caisse without credit leaves epargne, caisse.
        f.nouvellesColonnes = true;
        f.statutActivite = "declaree";
        f.desactivees = {"credit"};
        l = modules_org::ligneFiche(f, "o1", {"epargne", "credit", "caisse"}, t);
        QCOMPARE(json::texte(l, "statut_activite"), QStringLiteral("declaree"));
        QCOMPARE(l["fonctions_desactivees"], Json::array({"credit"}));
        QCOMPARE(l["fonctions_autorisees"], Json::array({"epargne", "caisse"}));
        QVERIFY(l["juridiction"].is_null());
    }

    void dateInitiale_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("attendue");
        const QDate aujourdhui(2024, 5, 10);
        // An invalid QDate stands for "no date" in this table, because lignes of the table hold
        // plain QDate values; the test turns it into an empty optional.
        QTest::newRow("aucune") << QDate() << aujourdhui;
        QTest::newRow("dans la plage") << QDate(2023, 3, 14) << QDate(2023, 3, 14);
        // Dates outside the range move to its nearest end: 2018-06-01 becomes 2020-01-01, and
        // 2030-01-01 becomes the day given as today, 2024-05-10.
        QTest::newRow("avant 2020") << QDate(2018, 6, 1) << QDate(2020, 1, 1);
        QTest::newRow("dans le futur") << QDate(2030, 1, 1) << aujourdhui;
    }
    void dateInitiale()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, attendue);
        const std::optional<QDate> d = date.isValid() ? std::optional<QDate>(date) : std::nullopt;
        // Today is an argument, not the clock. It must stay the same day as aujourdhui in the data
        // slot, or the first and last rows fail.
        QCOMPARE(modules_org::dateInitiale(d, QDate(2024, 5, 10)), attendue);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestModulesOrg)
#include "tst_modules_org.moc"
