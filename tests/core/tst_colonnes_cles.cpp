// The keys an engine reads of each movement beyond the typed columns: read
// in one walk over a compact row, they are what json::trouver finds in the
// row, whatever form the row is held in.
#include "core/colonnes_mouvements.h"

#include <QtTest>

namespace {

using namespace std::string_view_literals;

constexpr std::array<std::string_view, 4> kNoms = {"type"sv, "date_mouvement"sv, "membre_id"sv, "details"sv};

// What json::trouver reads of a key: "absent", or the value's JSON text.
QString lu(Valeur v)
{
    return v ? qs(json::encoder(v.enJson())) : QStringLiteral("absent");
}

} // namespace

class TestColonnesCles : public QObject
{
    Q_OBJECT
private slots:
    void commeTrouver_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::newRow("complète") << Json{{"id", "m1"}, {"type", "epargne"}, {"montant", 5},
            {"date_mouvement", "2024-03-01"}, {"membre_id", "a"}, {"details", {{"parts", 2}, {"type", "x"}}}};
        QTest::newRow("clés dans un autre ordre")
            << Json{{"details", nullptr}, {"membre_id", 7}, {"type", "retrait"}, {"date_mouvement", 20240301}};
        QTest::newRow("clés manquantes") << Json{{"type", "depense"}, {"montant", 1}};
        QTest::newRow("nuls") << Json{
            {"type", nullptr}, {"date_mouvement", nullptr}, {"membre_id", nullptr}, {"details", nullptr}};
        QTest::newRow("carte vide") << Json::object();
        QTest::newRow("pas une carte") << Json::array({"type", "epargne"});
        QTest::newRow("un texte") << Json("type");
        QTest::newRow("nul") << Json();
    }
    void commeTrouver()
    {
        QFETCH(Json, ligne);
        const Json liste = Json::array({ligne});
        const Json bloc = compact::enBloc(liste);
        for (const Json *source : {&liste, &bloc}) {
            const Lignes lignes(*source);
            const std::array<Valeur, kNoms.size()> v = colonnage::cles(lignes[0], kNoms);
            for (size_t j = 0; j < kNoms.size(); ++j)
                QCOMPARE(lu(v[j]), lu(json::trouver(lignes[0], kNoms[j])));
        }
    }

    // A compact row keeps every key it was given, twice the same one
    // included (a text decoded straight into a block): the first of its name
    // is read, as json::trouver reads it.
    void premiereDeSonNom()
    {
        compact::Ecrivain e;
        e.commencer();
        const size_t carte = e.ouvrir(true, 4);
        e.cle("membre_id");
        e.texte("a");
        e.cle("type");
        e.texte("epargne");
        e.cle("membre_id");
        e.texte("b");
        e.cle("type");
        e.nul();
        e.fermer(carte);
        const Json bloc = e.fin();
        const Lignes lignes(bloc);
        const std::array<Valeur, 3> v = colonnage::cles(lignes[0], std::array{"type"sv, "membre_id"sv, "details"sv});
        QCOMPARE(lu(v[0]), QStringLiteral("\"epargne\""));
        QCOMPARE(lu(v[1]), QStringLiteral("\"a\""));
        QCOMPARE(lu(v[2]), QStringLiteral("absent"));
        QCOMPARE(lu(v[1]), lu(json::trouver(lignes[0], "membre_id")));
    }
};

QTEST_GUILESS_MAIN(TestColonnesCles)
#include "tst_colonnes_cles.moc"
