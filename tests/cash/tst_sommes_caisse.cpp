// The cash page's sums over the movements' typed columns against the
// engines that read the rows themselves: the same figures, keys and key
// order for rows a column could read otherwise (a missing or damaged key,
// a value of another type, two currencies, unlisted funds and boxes), the
// rows held as a list and as a block.
#include "cash/caisse.h"
#include "cash/caisse_vue.h"
#include "core/colonnes_mouvements.h"
#include "core/donnees_org.h"

#include <QtTest>

#include <limits>

namespace {

// Makes a row where a null argument leaves its key out; a key present with a null value is passed
// through extra instead. The cases need both, since a column could confuse them.
Json mvSommes(const char *type, Json montant, Json devise = "CDF", Json extra = Json::object())
{
    Json m = Json::object();
    if (!montant.is_null())
        m["montant"] = montant;
    if (type)
        m["type"] = type;
    if (!devise.is_null())
        m["devise_code"] = devise;
    // Copied last, so extra can replace a key set above: a null type with {"type", 4} in extra
    // gives a row whose type is a number.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// Three precisions, none for XAF, three for BHD and two for the rest, so that a sum using one
// fixed scale would differ in some case.
const caisse::DecimalesDe decSommes = [](const QString &code) { return code == u"XAF" ? 0 : code == u"BHD" ? 3 : 2; };

// The overloads turn each result into text, which lets one QCOMPARE check a whole structure and
// print both sides when they differ.
QString texteSommes(const caisse::Caisse &c)
{
    return QStringLiteral("%1/%2/%3/%4/%5/%6")
        .arg(c.solidarite)
        .arg(c.amendes)
        .arg(c.interets)
        .arg(c.depensesSolidarite)
        .arg(c.depensesAmendes)
        .arg(c.depasse);
}
QString texteSommes(qint64 u)
{
    return QString::number(u);
}
// Seventeen significant digits tell apart any two different doubles, so equal texts mean equal
// sums, with no tolerance.
QString texteSommes(const caisse::ArgentBailleurs &a)
{
    return QStringLiteral("%1/%2/%3/%4")
        .arg(a.recuBailleurs, 0, 'g', 17)
        .arg(a.sorties, 0, 'g', 17)
        .arg(a.autresEntrees, 0, 'g', 17)
        .arg(a.rembourse, 0, 'g', 17);
}
// Follows the container's own order, so a change in the order of the keys fails too. The overload
// for qint64 has to stand above this template: a built-in type brings no namespace in which a
// later one could be found.
template<typename T> QString texteSommes(const caisse::ParCle<T> &p)
{
    QStringList l;
    for (const auto &[cle, v] : p)
        l << cle + u'=' + texteSommes(v);
    return u'{' + l.join(u',') + u'}';
}

} // namespace

// The engines that read the rows serve as the reference: the cases of memesSommes state no figure,
// they ask that both ways give the same text.
class TestSommesCaisse : public QObject
{
    Q_OBJECT
private slots:
    void memesSommes_data()
    {
        QTest::addColumn<Json>("mouvements");
        QTest::addColumn<Json>("fonds");
        QTest::addColumn<Json>("caisses");
        // Two funds share the nature "epargne", so both ways must pick the same one for a row that
        // names no fund.
        const Json fonds =
            Json::array({{{"id", "f-ep"}, {"nature", "epargne"}}, {{"id", "f-sol"}, {"nature", "solidarite"}},
                {{"id", "f-am"}, {"nature", "amendes"}}, {{"id", "f-int"}, {"nature", "interets"}},
                {{"id", "f-cr"}, {"nature", "credit"}}, {{"id", "f-ep2"}, {"nature", "epargne"}}});
        // The bank box comes first, and "k-cdf" is listed twice, so a repeated id must be treated
        // alike by both ways.
        const Json caisses = Json::array({{{"id", "k-bq"}, {"type", "banque"}, {"devise_code", "CDF"}},
            {{"id", "k-cdf"}, {"type", "physique"}, {"devise_code", "CDF"}},
            {{"id", "k-usd"}, {"type", "physique"}, {"devise_code", "USD"}},
            {{"id", "k-cdf"}, {"type", "physique"}, {"devise_code", "CDF"}}});
        // Some amounts hold more decimals than their currency (12.345 USD, 0.006 CDF, a share of
        // 20.004), so both ways must round alike.
        QTest::newRow("chaque type, deux devises") << Json::array({mvSommes("epargne", 1000),
            mvSommes("retrait", 250.5, "USD"), mvSommes("solidarite", 12.345, "USD"), mvSommes("sanction", 300),
            mvSommes("penalite", 0.006), mvSommes("remboursement_interet", 40, "USD"), mvSommes("interet_retard", 5),
            mvSommes("decaissement_credit", 5000), mvSommes("remboursement_capital", 700), mvSommes("frais_credit", 10),
            mvSommes("cotisation_tontine", 20), mvSommes("versement_tontine", 15), mvSommes("apport_capital", 3),
            mvSommes("retrait_capital", 1), mvSommes("amende_due", 99), mvSommes("amende_annulee", 98),
            mvSommes("annulation", 97), mvSommes("validation", 96), mvSommes("autre", 7), mvSommes("inconnu", 8),
            mvSommes("depense", 60, "CDF", {{"details", {{"sur_solidarite", 20.004}, {"sur_amendes", 30}}}})})
                                                   << fonds << caisses;
        // Each key is missing in turn, down to an empty row; the details are absent, a text, or an
        // object whose share is null.
        QTest::newRow("clés manquantes") << Json::array(
            {mvSommes(nullptr, 100), mvSommes("epargne", nullptr), mvSommes("epargne", 50, nullptr),
                mvSommes("depense", 10, "CDF"), mvSommes("depense", 10, "CDF", {{"details", "texte"}}),
                mvSommes("depense", 10, "CDF", {{"details", {{"sur_amendes", nullptr}}}}), Json::object(),
                mvSommes("solidarite", 4, nullptr)})
                                         << fonds << caisses;
        // Amounts that are no number, and numbers out of range: 1e300 twice, so that a sum could
        // overflow as well, 2^63, which is one more than the largest qint64, and the largest
        // unsigned value.
        QTest::newRow("montants abîmés") << Json::array(
            {mvSommes("epargne", "1000"), mvSommes("epargne", nullptr), mvSommes("solidarite", true),
                mvSommes("sanction", 1e300), mvSommes("sanction", 1e300), mvSommes("epargne", -5),
                mvSommes("epargne", Json::array({1})), mvSommes("retrait", 9.223372036854775807e18),
                mvSommes("depense", 1, "CDF", {{"details", {{"sur_solidarite", "5"}, {"sur_amendes", 1e300}}}}),
                mvSommes("epargne", std::numeric_limits<std::uint64_t>::max())})
                                         << fonds << caisses;
        // Numbers and a boolean where text is expected, and null ids beside missing ones: a column
        // has to keep the difference wherever a row's reader sees one.
        QTest::newRow("valeurs d'un autre type") << Json::array({mvSommes("epargne", 10, 5),
            mvSommes("epargne", 11, true), mvSommes("epargne", 12, "CDF", {{"fonds_id", 7}}),
            mvSommes("epargne", 13, "CDF", {{"caisse_id", 3}}),
            mvSommes("epargne", 14, "CDF", {{"caisse_id", nullptr}}),
            mvSommes("epargne", 15, "CDF", {{"fonds_id", nullptr}}), mvSommes("pret_recu", 16, 5, {{"fonds_id", 7}}),
            mvSommes("retrait", 17, "CDF", {{"fonds_id", 7}}), mvSommes(nullptr, 18, "USD", {{"type", 4}})})
                                                 << fonds << caisses;
        // Funds "f-don" and "f-autre" and box "k-perdue" are in neither list, EUR has no box, and
        // XAF sits in a USD box. The last amount is finer than the three decimals of BHD.
        QTest::newRow("fonds et caisses non listés, bailleurs") << Json::array(
            {mvSommes("subvention_recue", 1000, "USD", {{"fonds_id", "f-don"}}),
                mvSommes("depense", 100, "USD", {{"fonds_id", "f-don"}}),
                mvSommes("epargne", 50, "USD", {{"fonds_id", "f-don"}}), mvSommes("pret_recu", 200, "CDF"),
                mvSommes("remboursement_bailleur", 30, "CDF"),
                mvSommes("remboursement_bailleur", 40, "CDF", {{"fonds_id", "f-autre"}}),
                mvSommes("retrait", 5, "CDF", {{"fonds_id", "f-autre"}}),
                mvSommes("epargne", 60, "USD", {{"fonds_id", "f-ep"}}),
                mvSommes("transfert_sortie", 25, "CDF", {{"caisse_id", "k-bq"}}),
                mvSommes("transfert_entree", 25, "CDF", {{"caisse_id", "k-perdue"}}),
                mvSommes("transfert_entree", 9, "CDF"), mvSommes("transfert_special", 9, "CDF"),
                mvSommes("epargne", 1, "EUR"), mvSommes("epargne", 2, "XAF", {{"caisse_id", "k-usd"}}),
                mvSommes("retrait", 0.0005, "BHD")}) << fonds << caisses;
        QTest::newRow("ni fonds ni caisses") << Json::array({mvSommes("epargne", 10), mvSommes("solidarite", 5, "USD")})
                                             << Json::array() << Json::array();
        QTest::newRow("aucun mouvement") << Json::array() << fonds << caisses;
    }
    void memesSommes()
    {
        QFETCH(Json, mouvements);
        QFETCH(Json, fonds);
        QFETCH(Json, caisses);
        // The same rows in the compact form, so each comparison runs on both storages.
        const Json bloc = compact::enBloc(mouvements);
        // The cast gives both pointers one type, const Json *; a braced list of two different
        // types could not be deduced.
        for (const Json *source : {static_cast<const Json *>(&mouvements), &bloc}) {
            const Lignes lignes(*source);
            // sommesCaisse gives the five results together, from the columns. Each is compared
            // below with the engine that computes it alone from the rows.
            const caisse::SommesCaisse s = caisse::sommesCaisse(colonnage::Colonnes(lignes), fonds, caisses, decSommes);
            QCOMPARE(texteSommes(s.pots), texteSommes(caisse::calculerCaisse(lignes, decSommes)));
            QCOMPARE(texteSommes(s.totaux), texteSommes(caisse::totalParDevise(lignes, decSommes)));
            QCOMPARE(texteSommes(s.bailleurs), texteSommes(caisse::argentBailleurs(lignes)));
            QCOMPARE(texteSommes(s.soldesFonds), texteSommes(caisse::soldesFonds(lignes, fonds, decSommes)));
            QCOMPARE(texteSommes(s.attendus), texteSommes(caisse::attendusDesCaisses(lignes, caisses, decSommes)));
        }
    }

    // The columns read each key as the readers of the rows do.
    void colonnes_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<QString>("deviseTexte");
        QTest::addColumn<QString>("caisse");
        QTest::addColumn<QString>("fonds");
        using T = colonnage::Type;
        // The two currency columns agree when the code is a text. They part in the case of the
        // numbers, where 840 is empty in one and "840" in the other.
        QTest::newRow("complète") << Json{{"type", "retrait"}, {"montant", 5.5}, {"devise_code", "USD"},
            {"caisse_id", "k"}, {"fonds_id", "f"}}
                                  << int(T::Retrait) << 5.5 << "USD"
                                  << "USD"
                                  << "k"
                                  << "f";
        QTest::newRow("vide") << Json::object() << int(T::Autre) << 0.0 << ""
                              << ""
                              << "-"
                              << "-";
        // Nulls read as missing keys do: the same expectations as for the empty row above.
        QTest::newRow("nuls") << Json{{"type", nullptr}, {"montant", nullptr}, {"devise_code", nullptr},
            {"caisse_id", nullptr}, {"fonds_id", nullptr}}
                              << int(T::Autre) << 0.0 << ""
                              << ""
                              << "-"
                              << "-";
        // An amount held as text counts for zero, while ids held as numbers are kept as their
        // text, "2" and "1.5".
        QTest::newRow("nombres") << Json{{"type", 3}, {"montant", "12"}, {"devise_code", 840}, {"caisse_id", 2},
            {"fonds_id", 1.5}} << int(T::Autre)
                                 << 0.0 << ""
                                 << "840"
                                 << "2"
                                 << "1.5";
        // An unknown type that begins as a transfer keeps a value of its own, apart from the other
        // unknown types.
        QTest::newRow("transfert inconnu")
            << Json{{"type", "transfert_x"}, {"montant", 1}} << int(T::AutreTransfert) << 1.0 << ""
            << ""
            << "-"
            << "-";
    }
    void colonnes()
    {
        QFETCH(Json, ligne);
        QFETCH(int, type);
        QFETCH(double, montant);
        QFETCH(QString, devise);
        QFETCH(QString, deviseTexte);
        QFETCH(QString, caisse);
        QFETCH(QString, fonds);
        const Json liste = Json::array({ligne});
        const Json bloc = compact::enBloc(liste);
        for (const Json *source : {&liste, &bloc}) {
            const colonnage::Colonnes c{Lignes(*source)};
            QCOMPARE(c.size(), size_t(1));
            QCOMPARE(int(c.type(0)), type);
            QCOMPARE(c.montant(0), montant);
            // A row holds the index of its currency; the text is in a table shared by the rows.
            QCOMPARE(qs(c.devises()[c.devise(0)]), devise);
            QCOMPARE(qs(c.devises()[c.deviseTexte(0)]), deviseTexte);
            // kAucun marks a missing id and is no position in the table, so it has to be tested
            // before the lookup.
            const auto id = [&](std::int32_t i) {
                return i == colonnage::Colonnes::kAucun ? QStringLiteral("-") : qs(c.ids()[size_t(i)]);
            };
            QCOMPARE(id(c.caisse(0)), caisse);
            QCOMPARE(id(c.fonds(0)), fonds);
        }
    }

    // The page from the columns lists the expenses newest first, as from the
    // rows, whether the rows are a list, a block or a bundle's: each line,
    // made when read, is the line of its own row.
    void depensesDeLaPage()
    {
        // Four expenses and one saving, at index 1. They vary in precision, in the shape of the
        // details, and in the date, which is a text, a number or absent.
        const Json l = Json::array(
            {mvSommes("depense", 10, "CDF", {{"details", {{"motif", "Thé"}}}, {"date_mouvement", "2024-03-01"}}),
                mvSommes("epargne", 5),
                mvSommes("depense", 2.5, "USD",
                    {{"details", {{"motif", "Craie"}, {"note", " boîte "}}}, {"date_mouvement", "2024-03-02"},
                        {"reunion_id", "r1"}}),
                mvSommes("depense", "12", Json(), {{"details", "pas une carte"}, {"reunion_id", nullptr}}),
                mvSommes("depense", 1.5, "BHD", {{"date_mouvement", 20240304}})});
        const caisse::VueCaisse v =
            caisse::vueCaisse(l, Json::array(), Json::array(), Json::array(), QStringLiteral("CDF"), decSommes);
        QCOMPARE(v.depenses.size(), 4);
        // The last row recorded comes first, and BHD shows three decimals: 1.5 becomes 1,500.
        QCOMPARE(v.depenses[0].montant, QStringLiteral("− 1,500 BHD"));
        // The motif and the trimmed note make the title; the "reunion_id" of the same row adds the
        // meeting to its subtitle.
        QCOMPARE(v.depenses[2].titre, QStringLiteral("Craie · boîte"));
        QVERIFY(v.depenses[2].sousTitre.endsWith(QStringLiteral(" · pendant une réunion")));
        QCOMPARE(v.depenses[3].titre, QStringLiteral("Thé"));
        QVERIFY(v.depenses[3].montant.startsWith(QStringLiteral("− ")));
        // Positions in l, from the last to the first without the saving. Row 3 has no date and
        // still holds its place.
        const std::vector<size_t> attendues{4, 3, 2, 0};
        const Json bloc = compact::enBloc(l);
        // d stays alive through the loop below, where the lines are made; it gives both the
        // columns and the movements of the third view.
        const DonneesOrg d(Json{{"mv", l}}, Json::object());
        const caisse::VueCaisse depuisBloc =
            caisse::vueCaisse(bloc, Json::array(), Json::array(), Json::array(), QStringLiteral("CDF"), decSommes);
        const caisse::VueCaisse depuisBundle = caisse::vueCaisse(d.colonnes(), d.mouvements(), Json::array(),
            Json::array(), Json::array(), QStringLiteral("CDF"), decSommes);
        for (const caisse::VueCaisse *x : {&v, &depuisBloc, &depuisBundle}) {
            QCOMPARE(x->depenses.size(), qsizetype(attendues.size()));
            for (qsizetype i = 0; i < x->depenses.size(); ++i) {
                // The expected line is made straight from the row, so an index off by one in the
                // view shows as a wrong title or amount.
                const caisse::LigneDepense attendue = caisse::ligneDepense(Valeur(l[attendues[size_t(i)]]), decSommes);
                const caisse::LigneDepense lue = x->depenses[i];
                QCOMPARE(lue.titre, attendue.titre);
                QCOMPARE(lue.sousTitre, attendue.sousTitre);
                QCOMPARE(lue.montant, attendue.montant);
                // The whole row has to come back, from the block too: row 3 must return with its
                // null "reunion_id" and without a "devise_code".
                QCOMPARE(x->depenses.mouvement(i).enJson(), l[attendues[size_t(i)]]);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSommesCaisse)
#include "tst_sommes_caisse.moc"
