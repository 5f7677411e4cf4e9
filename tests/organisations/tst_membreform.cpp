// The member form's rules: required fields, the missing-field check and
// its order, the field map with its empty texts and nulls, the new row, and
// a stored birth date that must survive an unrelated edit.
#include "support/json_test.h"
#include "organisations/membreform.h"

#include <QtTest>

using namespace membreform;

namespace {} // namespace

// The slots follow a record through the form: which fields are required, which one is missing, and
// what is written back for a new or an edited member.
class TestMembreForm : public QObject
{
    Q_OBJECT
private slots:
    void requis_data()
    {
        QTest::addColumn<QString>("cfg");
        QTest::addColumn<QStringList>("attendu");
        // The order of the configuration is kept, because manquant reports the first missing field
        // in that order.
        QTest::newRow("liste dans l'ordre") << R"({"champs_membre_requis":["domicile","telephone","sexe"]})"
                                            << QStringList{"domicile", "telephone", "sexe"};
        QTest::newRow("absente : trois par défaut") << "{}" << QStringList{"telephone", "email", "domicile"};
        // A value of the wrong kind is treated like an absent one and gives the three defaults.
        QTest::newRow("pas une liste") << R"({"champs_membre_requis":"telephone"})"
                                       << QStringList{"telephone", "email", "domicile"};
        // An empty list is a choice and stays empty; it must not fall back to the defaults.
        QTest::newRow("vide : rien") << R"({"champs_membre_requis":[]})" << QStringList{};
        // The name is dropped from the list since manquant checks it first in any case.
        QTest::newRow("nom_complet retiré")
            << R"({"champs_membre_requis":["nom_complet","email"]})" << QStringList{"email"};
    }
    void requis()
    {
        QFETCH(QString, cfg);
        QFETCH(QStringList, attendu);
        QCOMPARE(requisDe(json::decoder(cfg)), attendu);
    }

    void manquants_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("telephone");
        QTest::addColumn<QStringList>("requis");
        QTest::addColumn<bool>("date");
        QTest::addColumn<QString>("attendu");
        // A name made of blanks counts as missing and is reported before the phone, which is empty
        // as well.
        QTest::newRow("nom blanc d'abord") << "   "
                                           << "" << QStringList{"telephone"} << false << "Noms complets";
        QTest::newRow("ordre de la liste") << "Awa"
                                           << "" << QStringList{"domicile", "telephone"} << false << "Domicile";
        // "ville" is not a field of the form. If it blocked, the user could never fill it in and
        // save.
        QTest::newRow("code inconnu ne bloque pas") << "Awa"
                                                    << "081" << QStringList{"ville", "telephone"} << false << "";
        QTest::newRow("sexe") << "Awa"
                              << "081" << QStringList{"sexe"} << false << "Sexe";
        QTest::newRow("date absente") << "Awa"
                                      << "" << QStringList{"date_naissance"} << false << "Date de naissance";
        QTest::newRow("date choisie") << "Awa"
                                      << "" << QStringList{"date_naissance"} << true << "";
        QTest::newRow("seulement le nom") << "Awa"
                                          << "" << QStringList{} << false << "";
    }
    void manquants()
    {
        QFETCH(QString, nom);
        QFETCH(QString, telephone);
        QFETCH(QStringList, requis);
        QFETCH(bool, date);
        QFETCH(QString, attendu);
        Saisie s;
        s.nom = nom;
        s.telephone = telephone;
        // The date alone is set here, without naissanceChoisie: the check for missing fields looks
        // at the value, while that flag matters to champs.
        if (date)
            s.naissance = QDate(1990, 1, 1);
        // No missing field gives an empty optional, written as "" in the table.
        QCOMPARE(manquant(s, requis).value_or(QString()), attendu);
        QCOMPARE(messageManquant(QStringLiteral("Domicile")),
            QStringLiteral("Information obligatoire manquante : Domicile."));
    }

    void carteDesChamps()
    {
        Saisie s;
        s.nom = QStringLiteral("  Awa Demo ");
        s.email = QStringLiteral(" a@x.cd ");
        s.profession = QStringLiteral("  ");
        const Json c = champs(s, false);
        // The whole dump is compared, so the order of the keys counts too. The first four fields
        // keep an empty text, while the other five become null, even a profession made of blanks.
        QCOMPARE(QString::fromStdString(c.dump()),
            QStringLiteral(
                R"({"nom_complet":"Awa Demo","telephone":"","email":"a@x.cd","domicile":"","sexe":null,)"
                R"("date_naissance":null,"piece_identite":null,"profession":null,"personne_contact":null})"));
        s.sexe = QStringLiteral("F");
        s.naissance = QDate(1985, 3, 7);
        // Marks the date as picked by the user; dateDeNaissance shows that an unmarked date goes
        // back as it was stored.
        s.naissanceChoisie = true;
        s.pieceIdentite = QStringLiteral(" CD-123 ");
        const Json d = champs(s, false);
        QCOMPARE(json::texte(d, "sexe"), QStringLiteral("F"));
        QCOMPARE(json::texte(d, "date_naissance"), QStringLiteral("1985-03-07"));
        QCOMPARE(json::texte(d, "piece_identite"), QStringLiteral("CD-123"));

        const Json l = nouvelleLigne(QStringLiteral("o1"), s);
        const auto cles = [&l] {
            QStringList k;
            for (auto it = l.begin(); it != l.end(); ++it)
                k << QString::fromStdString(it.key());
            return k;
        }();
        // The extra parentheses keep the commas of the list from being taken for separate macro
        // arguments.
        QCOMPARE(cles.mid(0, 3), (QStringList{"id", "organisation_id", "nom_complet"}));
        // The new row carries no number, so whoever saves it must not expect one here.
        QVERIFY(!cles.contains("numero"));
        // The nine fields of the form plus "id" and "organisation_id" make 11, so a field added to
        // champs must be counted here as well.
        QCOMPARE(cles.size(), 11);
        // 36 characters is the length of a UUID written with hyphens and without braces.
        QCOMPARE(json::texte(l, "id").size(), 36);
        QCOMPARE(json::texte(l, "organisation_id"), QStringLiteral("o1"));
    }

    // The stored date goes back as it was unless a date was picked: a value
    // the form cannot read is no longer erased by an unrelated edit.
    void dateDeNaissance_data()
    {
        QTest::addColumn<QString>("ligne");
        QTest::addColumn<bool>("choisie");
        // The expected value is JSON text, quotes included, which keeps a real null apart from a
        // text saying "null".
        QTest::addColumn<QString>("attendu");
        QTest::newRow("valide, non touchée")
            << R"({"id":"m1","nom_complet":"Awa","date_naissance":"1980-02-29"})" << false << R"("1980-02-29")";
        // The form cannot show "vers 1975" as a date, yet it must write it back unchanged.
        QTest::newRow("illisible, non touchée")
            << R"({"id":"m1","nom_complet":"Awa","date_naissance":"vers 1975"})" << false << R"("vers 1975")";
        // A picked date replaces even a stored value that could not be read.
        QTest::newRow("illisible, choisie")
            << R"({"id":"m1","nom_complet":"Awa","date_naissance":"vers 1975"})" << true << R"("2000-01-01")";
        QTest::newRow("absente") << R"({"id":"m1","nom_complet":"Awa"})" << false << "null";
    }
    void dateDeNaissance()
    {
        QFETCH(QString, ligne);
        QFETCH(bool, choisie);
        QFETCH(QString, attendu);
        Saisie s = depuisLigne(json::decoder(ligne));
        if (choisie) {
            s.naissance = QDate(2000, 1, 1);
            s.naissanceChoisie = true;
        }
        // Goes the whole way, from the stored row to Saisie and back to the field map, as an edit
        // does.
        QCOMPARE(QString::fromStdString(champs(s, true)["date_naissance"].dump()), attendu);
    }

    void depuisUneLigne()
    {
        const Saisie s =
            depuisLigne(J(R"({"nom_complet":"Awa","sexe":"F","date_naissance":"1980-02-29","profession":null})"));
        QCOMPARE(s.nom, QStringLiteral("Awa"));
        QCOMPARE(s.sexe, QStringLiteral("F"));
        QCOMPARE(s.naissance, std::optional<QDate>(QDate(1980, 2, 29)));
        // A null field and an absent one both become an empty text.
        QVERIFY(s.profession.isEmpty() && s.telephone.isEmpty());
        // Month 13 does not exist, so no date is set, rather than an invalid one.
        QVERIFY(!depuisLigne(J(R"({"date_naissance":"1980-13-40"})")).naissance);
        QCOMPARE(libelle(QStringLiteral("piece_identite")), QStringLiteral("Pièce d'identité"));
        // An unknown code is its own label, so a message can still name it.
        QCOMPARE(libelle(QStringLiteral("ville")), QStringLiteral("ville"));
    }
};

QTEST_GUILESS_MAIN(TestMembreForm)
#include "tst_membreform.moc"
