// The contract of the written rows (base/contrat_donnees.h), the program's
// side: a row judged as the server judges it (unknown column, kind, empty,
// bounds, size, nesting; a cell left as the row held it not judged), the
// declarations holding together, docs/serveur.md stating them word for
// word, and Local::empilerPlusieurs queueing nothing of a gesture one of
// whose rows the contract refuses, beside its well-formed twin.
#include "base/bornes_textes.h"
#include "base/contrat_donnees.h"
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "support/attente.h"
#include "support/chemins.h"
#include "support/environnement.h"

#include <QFile>
#include <QtTest>

using namespace std::string_literals;

namespace {

Json lire(const QString &texte)
{
    return texte.isEmpty() ? Json() : json::decoder(texte.toStdString());
}

// A movement of o1 as the program writes it, with changes.
Json mouvementContrat(const Json &changements = Json::object())
{
    Json m{{"id", "mv1"}, {"organisation_id", "o1"}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 5000},
        {"date_mouvement", "2026-05-02"}, {"details", {{"canal", "especes"}}}};
    for (auto it = changements.begin(); it != changements.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// A map nested n levels deep: {"a":{"a":…{}}}.
Json imbrique(int n)
{
    Json v = Json::object();
    for (int i = 1; i < n; ++i)
        v = Json{{"a", std::move(v)}};
    return v;
}

// Details holding n texts of 2000 characters, each within its bound.
Json detailsLourds(int n)
{
    Json d = Json::object();
    for (int i = 0; i < n; ++i)
        d["note_" + std::to_string(i)] = std::string(2000, 'x');
    return d;
}

const char *const kDebut = "<!-- contrat : début (généré, voir tests/core/tst_contrat_donnees.cpp) -->\n";
const char *const kFin = "<!-- contrat : fin -->";

} // namespace

class TestContratDonnees : public QObject
{
    Q_OBJECT
private slots:
    void refus_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<Json>("avant");
        QTest::addColumn<QString>("refus");
        const Json insert;
        const QString nombre = QStringLiteral("La colonne %1 attend un nombre.");
        QTest::newRow("mouvement bien formé") << "mouvements" << mouvementContrat() << insert << "";
        QTest::newRow("colonne inconnue d'un mouvement") << "mouvements" << mouvementContrat({{"bonus", 1}}) << insert
                                                         << "Colonne inconnue dans un mouvement : bonus.";
        QTest::newRow("colonne inconnue d'un membre")
            << "membres" << Json{{"id", "m1"}, {"organisation_id", "o1"}, {"salaire", std::string(1 << 20, 'x')}}
            << insert << "Colonne inconnue dans la table membres : salaire.";
        QTest::newRow("table inconnue") << "salaires" << Json{{"id", "s"}} << insert << "Table inconnue : salaires.";
        QTest::newRow("capital 1e400 en texte")
            << "credits" << Json{{"id", "c1"}, {"organisation_id", "o1"}, {"capital", "1e400"}} << insert
            << nombre.arg("capital");
        QTest::newRow("taux NaN en texte")
            << "credits" << Json{{"id", "c1"}, {"organisation_id", "o1"}, {"taux", "NaN"}} << insert
            << nombre.arg("taux");
        QTest::newRow("taux de change -Infinity en texte")
            << "taux_change"
            << Json{{"id", "t1"}, {"organisation_id", "o1"}, {"devise_source", "USD"}, {"devise_cible", "CDF"},
                   {"taux", "-Infinity"}}
            << insert << nombre.arg("taux");
        QTest::newRow("montant d'un bailleur en texte")
            << "bailleurs" << Json{{"id", "b1"}, {"organisation_id", "o1"}, {"montant", "5000"}} << insert
            << nombre.arg("montant");
        QTest::newRow("montant de 1e308") << "mouvements" << mouvementContrat({{"montant", 1e308}}) << insert
                                          << bornes_textes::messageNombreTropGrand();
        QTest::newRow("vrai ou faux en texte")
            << "organisation_modules" << Json{{"organisation_id", "o1"}, {"module_code", "tontines"}, {"actif", "true"}}
            << insert << "La colonne actif attend vrai ou faux.";
        QTest::newRow("carte attendue") << "mouvements" << mouvementContrat({{"details", "canal=especes"}}) << insert
                                        << "La colonne details attend une carte.";
        QTest::newRow("montant vide") << "mouvements" << mouvementContrat({{"montant", nullptr}}) << insert
                                      << "La colonne montant ne peut pas être vide.";
        Json sansId = mouvementContrat();
        sansId.erase("id");
        QTest::newRow("insertion sans id")
            << "mouvements" << sansId << insert << "La colonne id ne peut pas être vide.";
        QTest::newRow("mise à jour sans id: les cellules données seules")
            << "mouvements" << Json{{"montant", 10}} << mouvementContrat() << "";
        QTest::newRow("nom de 201 caractères")
            << "membres" << Json{{"id", "m1"}, {"organisation_id", "o1"}, {"nom_complet", std::string(201, 'a')}}
            << insert << bornes_textes::messageTexteTropLong(200);
        QTest::newRow("caractère nul") << "membres"
                                       << Json{{"id", "m1"}, {"organisation_id", "o1"}, {"nom_complet", "Awa\u0000"s}}
                                       << insert << bornes_textes::messageCaractereNul();
        // A cell left as the row held it is not written now.
        const Json ancien{{"id", "m1"}, {"organisation_id", "o1"}, {"nom_complet", std::string(300, 'a')}};
        Json change = ancien;
        change["telephone"] = "0810000000";
        QTest::newRow("cellule gardée") << "membres" << change << ancien << "";
        change["nom_complet"] = std::string(301, 'a');
        QTest::newRow("cellule changée") << "membres" << change << ancien << bornes_textes::messageTexteTropLong(200);
        QTest::newRow("ligne de 64 Kio au plus")
            << "mouvements" << mouvementContrat({{"details", detailsLourds(30)}}) << insert << "";
        QTest::newRow("ligne trop grande, chaque texte borné")
            << "mouvements" << mouvementContrat({{"details", detailsLourds(40)}}) << insert
            << contrat::messageTaille(contrat::kTailleLigne);
        QTest::newRow("imbrication au plus")
            << "mouvements" << mouvementContrat({{"details", imbrique(contrat::kProfondeur - 1)}}) << insert << "";
        QTest::newRow("imbrication trop profonde")
            << "mouvements" << mouvementContrat({{"details", imbrique(contrat::kProfondeur)}}) << insert
            << contrat::messageProfondeur();
        QTest::newRow("présence bien formée")
            << "presences" << Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"present", true}} << insert << "";
        QTest::newRow("présence en texte")
            << "presences" << Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"present", "oui"}} << insert
            << "La colonne present attend vrai ou faux.";
    }
    void refus()
    {
        QFETCH(QString, table);
        QFETCH(Json, ligne);
        QFETCH(Json, avant);
        QFETCH(QString, refus);
        const std::string nom = table.toStdString();
        QCOMPARE(contrat::refusLigne(nom, ligne, avant.is_null() ? nullptr : &avant).value_or(QString()), refus);
    }

    // The size and nesting the contract bounds are those of the row's
    // compact JSON text, worked out without writing it or recursing.
    void mesures_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("profondeur");
        QTest::newRow("nombre") << "12.5" << 0;
        QTest::newRow("texte échappé") << "\"a\\\"b\\\\c\\n\\u0001é\"" << 0;
        QTest::newRow("carte vide") << "{}" << 1;
        QTest::newRow("liste de listes") << "[[1,2],[3,[4]]]" << 3;
        QTest::newRow("crochets dans un texte") << "{\"a\":\"[[[{{{\",\"b\":[{\"c\":\"]]\"}]}" << 3;
        QTest::newRow("ligne") << "{\"id\":\"x\",\"montant\":-5,\"ok\":true,\"n\":null,\"d\":{\"l\":[1,2.5,\"é\"]}}"
                               << 3;
    }
    void mesures()
    {
        QFETCH(QString, texte);
        QFETCH(int, profondeur);
        const Json v = lire(texte);
        QCOMPARE(contrat::tailleJson(v), qsizetype(v.dump().size()));
        QCOMPARE(contrat::profondeur(v), profondeur);
        const std::string brut = texte.toStdString();
        QCOMPARE(contrat::profondeurBrute(brut, 100), profondeur);
    }
    void profondeurBruteSansRecursion()
    {
        // 100,000 nested lists: read as text, counting stops past the
        // limit.
        const std::string brut = std::string(100000, '[') + std::string(100000, ']');
        QCOMPARE(contrat::profondeurBrute(brut, contrat::kProfondeur + 1), contrat::kProfondeur + 2);
    }

    // The declarations hold together: what a table names exists, and every
    // table an operation writes is declared.
    void declarations()
    {
        for (const contrat::Table &t : contrat::tables()) {
            const QString nom = QString::fromUtf8(t.nom.data(), qsizetype(t.nom.size()));
            QVERIFY2(contrat::table(t.nom) == &t, qPrintable(nom));
            if (!t.jourCloture.empty()) {
                const contrat::Colonne *c = contrat::colonne(t, t.jourCloture);
                QVERIFY2(c && c->genre == contrat::Genre::Date, qPrintable(nom));
                QVERIFY2(contrat::colonneJour(t.nom) == t.jourCloture, qPrintable(nom));
            }
            const bool aSonOrg = contrat::colonne(t, "organisation_id") != nullptr;
            QVERIFY2(aSonOrg != contrat::parent(t.nom).has_value() || t.nom == "organisations", qPrintable(nom));
            for (const contrat::Reference &r : contrat::references(t.nom)) {
                const contrat::Colonne *c = contrat::colonne(t, r.colonne);
                QVERIFY2(c && c->genre == contrat::Genre::Id && c->reference == r.table, qPrintable(nom));
            }
            QSet<QString> vues;
            for (const contrat::Colonne &c : t.colonnes) {
                const QString col = QString::fromUtf8(c.nom.data(), qsizetype(c.nom.size()));
                QVERIFY2(!vues.contains(col), qPrintable(nom + QLatin1Char('.') + col));
                vues.insert(col);
            }
        }
        for (const operations::Type &t : operations::types())
            for (const operations::Ecrit &e : t.ecrits) {
                const contrat::Table *table = contrat::table(e.table);
                QVERIFY2(table, e.table);
                QVERIFY2(!e.colonne || contrat::colonne(*table, e.colonne), e.table);
                QCOMPARE(operations::tableDe(QString::fromLatin1(t.code), e.cle), e.table);
            }
    }

    // docs/serveur.md states the contract as the declarations give it. With
    // NUVRA_ECRIRE_CONTRAT=1 the test writes the section anew.
    void documentation()
    {
        const QString chemin = QStringLiteral(NUVRA_SOURCE_DIR "/docs/serveur.md");
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString doc = QString::fromUtf8(f.readAll());
        f.close();
        const qsizetype debut = doc.indexOf(QString::fromUtf8(kDebut));
        const qsizetype fin = doc.indexOf(QString::fromUtf8(kFin));
        QVERIFY2(debut >= 0 && fin > debut, "docs/serveur.md n'a pas la section du contrat");
        const qsizetype corps = debut + QString::fromUtf8(kDebut).size();
        const QString attendu = contrat::documentation();
        if (qEnvironmentVariableIsSet("NUVRA_ECRIRE_CONTRAT")) {
            doc.replace(corps, fin - corps, attendu);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(doc.toUtf8());
            return;
        }
        QCOMPARE(doc.mid(corps, fin - corps), attendu);
    }

    // Local::empilerPlusieurs queues nothing of a gesture one of whose rows
    // the server would refuse, with the server's sentence.
    void empiler_data()
    {
        QTest::addColumn<Json>("operation");
        QTest::addColumn<QString>("refus");
        const auto mouvements = [](const Json &changements) {
            return Json{
                {"type", "mouvements"}, {"org", "o1"}, {"mouvements", Json::array({mouvementContrat(changements)})}};
        };
        QTest::newRow("mouvement bien formé") << mouvements({}) << "";
        QTest::newRow("colonne inconnue d'un mouvement")
            << mouvements({{"bonus", 1}}) << "Colonne inconnue dans un mouvement : bonus.";
        QTest::newRow("montant en texte") << mouvements({{"montant", "NaN"}}) << "La colonne montant attend un nombre.";
        QTest::newRow("mouvement trop grand")
            << mouvements({{"details", detailsLourds(40)}}) << contrat::messageTaille(contrat::kTailleLigne);
        QTest::newRow("mouvement trop imbriqué")
            << mouvements({{"details", imbrique(contrat::kProfondeur)}}) << contrat::messageProfondeur();
        QTest::newRow("membre bien formé")
            << Json{{"type", "membre"}, {"org", "o1"}, {"membre", {{"id", "m1"}, {"nom_complet", "Awa"}}}} << "";
        QTest::newRow("colonne inconnue d'un membre")
            << Json{{"type", "membre"}, {"org", "o1"}, {"membre", {{"id", "m1"}, {"salaire", 1}}}}
            << "Colonne inconnue dans la table membres : salaire.";
        QTest::newRow("membre modifié, colonne inconnue") << Json{{"type", "membre_maj"}, {"org", "o1"}, {"id", "m1"},
            {"champs", {{"salaire", 1}}}} << "Colonne inconnue dans la table membres : salaire.";
        QTest::newRow("présence en texte") << Json{{"type", "reunion"}, {"org", "o1"},
            {"reunion", {{"id", "r1"}, {"date_reunion", "2026-05-02"}}},
            {"presences", Json::array({{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"present", "true"}}})},
            {"mouvements", Json::array()}} << "La colonne present attend vrai ou faux.";
        // Rows as the meeting's validation and a journal reversal write
        // them: every column they hold is declared.
        QTest::newRow("réunion validée et verrouillée") << Json{{"type", "reunion"}, {"org", "o1"},
            {"reunion",
                {{"id", "r1"}, {"organisation_id", "o1"}, {"date_reunion", "2026-05-02"}, {"heure", "14:30"},
                    {"verrouillee", true}, {"bilan", Json::object()}}},
            {"presences", Json::array({{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"statut", "present"}}})},
            {"mouvements", Json::array()}} << "";
        QTest::newRow("contre-passation d'une écriture avec pièce") << Json{{"type", "ecriture"}, {"org", "o1"},
            {"ecriture",
                {{"id", "e2"}, {"organisation_id", "o1"}, {"date_ecriture", "2026-05-02"}, {"devise_code", "CDF"},
                    {"libelle", "Contre-passation · Frais"}, {"piece", "F-1"},
                    {"lignes", Json::array({{{"compte", "658"}, {"debit", 0}, {"credit", 500}}})},
                    {"contre_passe", "e1"}}}} << "";
        QTest::newRow("capital en texte")
            << Json{{"type", "credit"}, {"org", "o1"}, {"credit", {{"id", "c1"}, {"capital", "1e400"}}}}
            << "La colonne capital attend un nombre.";
        QTest::newRow("taux en texte") << Json{{"type", "taux"}, {"org", "o1"},
            {"taux", {{"id", "t1"}, {"taux", "Infinity"}}}}
                                       << "La colonne taux attend un nombre.";
        QTest::newRow("réglages en texte")
            << Json{{"type", "org_config"}, {"org", "o1"}, {"cfg", "{}"}} << "La colonne config attend une carte.";
    }
    void empiler()
    {
        QFETCH(Json, operation);
        QFETCH(QString, refus);
        EnvironnementTest env;
        QCOMPARE(operations::refusContrat(operation).value_or(QString()), refus);
        // With a well-formed operation of the same gesture: all or nothing.
        Json geste = Json::array({Json{{"type", "org_maj"}, {"org", "o1"}, {"champs", {{"nom", "Bien"}}}}, operation});
        const std::exception_ptr e = attente::echec(Local::empilerPlusieurs(std::move(geste)));
        if (refus.isEmpty()) {
            QVERIFY(!e);
            QCOMPARE(Local::file().size(), size_t(2));
            return;
        }
        QVERIFY(e);
        QCOMPARE(horsligne::lisible(e), refus);
        QVERIFY(Local::file().empty());
    }
};

QTEST_GUILESS_MAIN(TestContratDonnees)
#include "tst_contrat_donnees.moc"
