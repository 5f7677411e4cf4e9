// Names and e-mail addresses, wherever they are typed or read: a name made
// only of invisible characters is refused as an empty one and a name past
// 200 characters with its sentence, by the member form, the import, the
// creation wizard and the renaming alike; an e-mail is one address.
#include "base/bornes_textes.h"
#include "organisations/actions_org.h"
#include "organisations/creation.h"
#include "organisations/import_membres.h"
#include "organisations/membreform.h"
#include "organisations/revue_import.h"
#include "organisations/verification.h"

#include <QtTest>

namespace {

QString de(std::initializer_list<char32_t> points)
{
    QString r;
    for (char32_t c : points)
        r += QString::fromUcs4(&c, 1);
    return r;
}

const QString kTropLong = QStringLiteral("Nom trop long : 200 caractères au plus.");

} // namespace

class TestVerification : public QObject
{
    Q_OBJECT
private slots:
    void noms_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<int>("etat"); // verification::Nom
        const int vide = int(verification::Nom::Vide), long_ = int(verification::Nom::TropLong),
                  correct = int(verification::Nom::Correct);
        QTest::newRow("espaces de largeur nulle") << de({0x200B, 0x200C, 0x200D}) << vide;
        QTest::newRow("U+2060 et U+FEFF entre des blancs") << de({0x20, 0x2060, 0xA0, 0xFEFF, 0x3000}) << vide;
        QTest::newRow("trait d'union conditionnel") << de({0xAD, 0xAD}) << vide;
        QTest::newRow("autres caractères de format") << de({0x200E, 0x202E, 0x2066, 0xE0020}) << vide;
        QTest::newRow("remplissages hangûl, braille vide") << de({0x3164, 0x115F, 0x2800}) << vide;
        QTest::newRow("200 caractères") << QString(200, QLatin1Char('a')) << correct;
        QTest::newRow("200 caractères entre des blancs")
            << QStringLiteral("  ") + QString(200, QLatin1Char('a')) + de({0x200B, 0x20}) << correct;
        // Counted as 200 and sent as 200: the server's bound is the same.
        QTest::newRow("200 caractères puis un espace de largeur nulle")
            << QString(200, QLatin1Char('a')) + de({0x200B}) << correct;
        QTest::newRow("201 caractères") << QString(201, QLatin1Char('a')) << long_;
        QTest::newRow("10 000 caractères") << QString(10'000, QLatin1Char('b')) << long_;
        // Outside the basic plane: one character each, not two.
        QTest::newRow("200 idéogrammes de l'extension B")
            << QString::fromUcs4(std::u32string(200, U'\U00020000').data(), 200) << correct;
        QTest::newRow("nom ordinaire") << QStringLiteral("Awa Diallo") << correct;
        QTest::newRow("invisible au milieu d'un nom")
            << QStringLiteral("Awa") + de({0x200B}) + QStringLiteral("Diallo") << correct;
    }
    // Each place a name is given refuses the same names with its own words.
    void noms()
    {
        QFETCH(QString, nom);
        QFETCH(int, etat);
        const auto attendu = verification::Nom(etat);
        QCOMPARE(int(verification::verifierNom(nom)), etat);

        auto phrase = [&](const QString &siVide) -> QString {
            return attendu == verification::Nom::Vide    ? siVide
                : attendu == verification::Nom::TropLong ? kTropLong
                                                         : QString();
        };

        membreform::Saisie s;
        s.nom = nom;
        QCOMPARE(membreform::refus(s, {}).value_or(QString()),
            phrase(QStringLiteral("Information obligatoire manquante : Noms complets.")));
        QCOMPARE(membreform::manquant(s, {}).has_value(), attendu == verification::Nom::Vide);

        creation::Etat e;
        e.champNom = nom;
        e.typeChoisi = Json{{"code", "avec"}};
        QCOMPARE(
            creation::validerEtape(e).value_or(QString()), phrase(QStringLiteral("Indique le nom de l'organisation.")));

        QCOMPARE(
            organisations::refusRenommage(nom).value_or(QString()), phrase(QStringLiteral("Le nom est obligatoire.")));

        // The import: an invisible name gives nobody; a name past the cap is
        // shown with its reason, cannot be ticked and is never added.
        const import_membres::PersonneImport p{nom, QString(), QString()};
        revue_import::Revue r({p}, Json::array());
        if (attendu == verification::Nom::Vide) {
            QVERIFY(!import_membres::acceptable(p));
            QVERIFY(r.aAjouter().isEmpty());
        } else if (attendu == verification::Nom::TropLong) {
            QCOMPARE(r.raison(0).value_or(QString()), QStringLiteral("Nom trop long (200 caractères au plus)"));
            QVERIFY(!r.cochable(0));
            r.cocher(0, true);
            QVERIFY(r.aAjouter().isEmpty());
            QCOMPARE(r.titre(0).size(), 201); // its beginning and "…"
        } else if (import_membres::acceptable(p)) {
            QCOMPARE(r.aAjouter().size(), 1);
        }
        if (attendu != verification::Nom::Correct)
            return;
        // A name accepted is sent as it was counted, within the server's
        // bound, by the member form, the import and the creation alike.
        const QString lu = verification::nomLu(nom);
        const Json membre = membreform::champs(s, false);
        QCOMPARE(json::texte(membre, "nom_complet"), lu);
        QVERIFY(!bornes_textes::refusLigne(membre));
        QCOMPARE(json::texte(revue_import::lignes(QStringLiteral("o1"), {p})[0], "nom_complet"), lu);
        QCOMPARE(json::texte(creation::parametres(e), "nom"), lu);
    }

    // The name as it is counted and stored: from its first visible
    // character to its last.
    void nomLu_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("lu");
        QTest::newRow("blancs et invisibles autour")
            << de({0xFEFF, 0x20}) + QStringLiteral("Awa Diallo") + de({0x200B, 0xA0}) << "Awa Diallo";
        QTest::newRow("invisible au milieu gardé") << QStringLiteral("Awa") + de({0x200B}) + QStringLiteral("Diallo")
                                                   << QStringLiteral("Awa") + de({0x200B}) + QStringLiteral("Diallo");
        QTest::newRow("rien de visible") << de({0x200B, 0x20, 0x2060}) << "";
        QTest::newRow("hors du plan de base, à la fin")
            << QStringLiteral("Awa ") + de({0x20000, 0x200D}) << QStringLiteral("Awa ") + de({0x20000});
    }
    void nomLu()
    {
        QFETCH(QString, nom);
        QFETCH(QString, lu);
        QCOMPARE(verification::nomLu(nom), lu);
    }

    void emails_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("valide");
        QTest::newRow("deux adresses, virgule") << "a@x.cd,b@y.cd" << false;
        QTest::newRow("deux adresses, point-virgule") << "a@x.cd; b@y.cd" << false;
        QTest::newRow("deux @") << "a@b@x.cd" << false;
        QTest::newRow("@@") << "a@@x.cd" << false;
        QTest::newRow("avec un nom affiché") << "Awa <a@x.cd>" << false;
        QTest::newRow("espace au milieu") << "a b@x.cd" << false;
        QTest::newRow("sans point après @") << "a@x" << false;
        QTest::newRow("rien avant @") << "@x.cd" << false;
        QTest::newRow("plus de 254 caractères") << QString(250, QLatin1Char('a')) + "@x.cd" << false;
        QTest::newRow("une adresse") << "awa.diallo+avec@exemple.co.cd" << true;
        QTest::newRow("blancs autour") << " awa@x.cd " << true;
        QTest::newRow("aucune adresse") << "" << true;
    }
    // The member form and the import's review refuse the same addresses.
    void emails()
    {
        QFETCH(QString, email);
        QFETCH(bool, valide);
        QCOMPARE(verification::emailValide(email), valide);

        membreform::Saisie s;
        s.nom = QStringLiteral("Awa Diallo");
        s.email = email;
        QCOMPARE(membreform::refus(s, {}).value_or(QString()),
            valide ? QString()
                   : QStringLiteral("Adresse e-mail incorrecte : une seule adresse, sans virgule ni point-virgule."));

        revue_import::Revue r({{QStringLiteral("Awa Diallo"), QString(), email}}, Json::array());
        QCOMPARE(r.raison(0).value_or(QString()),
            valide ? QString() : QStringLiteral("E-mail incorrect (une seule adresse, sans virgule ni point-virgule)"));
        QCOMPARE(r.cochable(0), valide);
        QCOMPARE(r.aAjouter().size(), valide ? 1 : 0);
        // Corrected to one address, it can be ticked and added.
        if (!valide) {
            r.corriger(0, QStringLiteral("Awa Diallo"), QString(), QStringLiteral("a@x.cd"));
            QVERIFY(r.cochable(0));
            r.cocher(0, true);
            QCOMPARE(r.aAjouter().size(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestVerification)
#include "tst_verification.moc"
