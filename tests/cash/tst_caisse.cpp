/*
 * Checks the cash arithmetic done on JSON movements built in memory: pots, totals, fund balances,
 * expected box money, the default box, donors' money and the label of an expense. Most tests come
 * in pairs, where a _data function fills a table and the function of the same name runs once per
 * row and reads the columns with QFETCH. Movements state amounts in major units while the integer
 * results are in minor units, so 100 at two decimals is compared with 10000. The donors' sums are
 * the exception and stay doubles in major units.
 */
#include "cash/caisse.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "support/environnement.h"

#include <QtTest>

namespace {

// Keys of extra are written last, so they replace a base key of the same name. A nested value such
// as details is set whole, not merged.
Json mv(const char *type, double montant, const char *devise = "CDF", Json extra = Json::object())
{
    Json m = {{"type", type}, {"montant", montant}, {"devise_code", devise}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// Gives two decimals whatever the currency code, so the expected figures below are the major
// amounts times 100.
const caisse::DecimalesDe deux = [](const QString &) { return 2; };

// The order carries the tests. The bank comes first, so a cash box has to win by its type and not
// by its place, and the closed USD box precedes the open one, so it has to be skipped. No box is
// in EUR, which exercises the fallback.
Json caisses()
{
    return Json::array({
        {{"id", "banque"}, {"type", "banque"}, {"devise_code", "CDF"}},
        {{"id", "cdf"}, {"type", "physique"}, {"devise_code", "CDF"}},
        {{"id", "usd_ferme"}, {"type", "physique"}, {"devise_code", "USD"}, {"actif", false}},
        {{"id", "usd"}, {"type", "physique"}, {"devise_code", "USD"}},
    });
}

} // namespace

class TestCaisse : public QObject
{
    Q_OBJECT
private slots:
    // Each movement is rounded to minor units before it is added.
    void conversionParMouvement_data()
    {
        QTest::addColumn<double>("montant");
        QTest::addColumn<int>("decimales");
        // Qt Test wants each streamed value to have its column's exact type, hence qint64(3) in
        // the rows and not a plain 3.
        QTest::addColumn<qint64>("attendu");
        // Each 0.006 rounds to 1 unit, giving 3. Adding first would give 0.018, that is 2 units.
        QTest::newRow("trois 0,006 à 2 décimales") << 0.006 << 2 << qint64(3);
        // Each 0.004 rounds to 0 units, whereas the sum 0.012 would have rounded to 1.
        QTest::newRow("trois 0,004 à 2 décimales") << 0.004 << 2 << qint64(0);
        // A half rounds up: three times 1 is 3, while the sum 1.5 would round to 2.
        QTest::newRow("trois 0,5 à 0 décimale") << 0.5 << 0 << qint64(3);
        // The control row: 125 units three times is 375 in either order of rounding and adding.
        QTest::newRow("trois 1,25 à 2 décimales") << 1.25 << 2 << qint64(375);
    }
    void conversionParMouvement()
    {
        QFETCH(double, montant);
        QFETCH(int, decimales);
        QFETCH(qint64, attendu);
        const caisse::DecimalesDe d = [decimales](const QString &) { return decimales; };
        Json l = Json::array();
        for (int i = 0; i < 3; ++i)
            l.push_back(mv("solidarite", montant));
        // The same three rows go through the pot, the currency total and the fund balance, which
        // must agree to the unit.
        QCOMPARE(caisse::calculerCaisse(l, d).valeur(QStringLiteral("CDF")).solidarite, attendu);
        QCOMPARE(caisse::totalParDevise(l, d).valeur(QStringLiteral("CDF")), attendu);
        // The movements name no fund, so the link to this one is its nature; its id "s" is
        // deliberately different.
        Json f = Json::array({{{"id", "s"}, {"nature", "solidarite"}}});
        QCOMPARE(caisse::soldesFonds(l, f, d).valeur(QStringLiteral("s")).valeur(QStringLiteral("CDF")), attendu);
    }

    void potsParDevise()
    {
        // The expense's montant of 10000 disagrees with its split of 40 and 60, so a result taken
        // from the wrong field shows at once.
        const Json l = Json::array({
            mv("solidarite", 100),
            mv("sanction", 30),
            mv("penalite", 20),
            mv("remboursement_interet", 15),
            mv("interet_retard", 5),
            mv("epargne", 50, "USD"),
            mv("depense", 10000, "CDF", {{"details", {{"sur_amendes", 40}, {"sur_solidarite", 60}}}}),
        });
        const auto r = caisse::calculerCaisse(l, deux);
        // USD holds nothing but a saving, which fills no pot, yet the currency gets its entry.
        QCOMPARE(r.cles(), (QStringList{"CDF", "USD"}));
        const caisse::Caisse c = r.valeur(QStringLiteral("CDF"));
        QCOMPARE(c.solidarite, 10000);
        QCOMPARE(c.amendes, 5000);
        QCOMPARE(c.interets, 2000);
        // The expense's split, not its montant.
        QCOMPARE(c.depensesAmendes, 4000);
        QCOMPARE(c.depensesSolidarite, 6000);
        // What is available is the pot less its share of expenses: 10000 - 6000 here, and 5000 -
        // 4000 for the fines.
        QCOMPARE(c.solidariteDisponible(), 4000);
        QCOMPARE(c.amendesDisponibles(), 1000);
        // A missing key reads as a default value, so USD (present, all zero) and EUR (absent) look
        // alike here; the list of keys above tells them apart.
        QCOMPARE(r.valeur(QStringLiteral("USD")), caisse::Caisse{});
        QCOMPARE(r.valeur(QStringLiteral("EUR")), caisse::Caisse{});
    }

    void soldesDesFonds_data()
    {
        QTest::addColumn<Json>("mouvement");
        QTest::addColumn<QString>("fonds");
        QTest::addColumn<qint64>("attendu");
        const Json split = {{"details", {{"sur_amendes", 4000}, {"sur_solidarite", 6000}}}};
        // One shared expense is read from both sides: -400000 here and -600000 in the next row add
        // up to the whole 10000.
        QTest::newRow("dépense partagée : amendes")
            << mv("depense", 10000, "CDF", split) << "amendes" << qint64(-400000);
        QTest::newRow("dépense partagée : solidarité")
            << mv("depense", 10000, "CDF", split) << "solidarite" << qint64(-600000);
        // A fonds_id takes the whole expense, even though a details split is present.
        QTest::newRow("dépense d'un bailleur : son fonds")
            << mv("depense", 10000, "CDF", {{"fonds_id", "don"}, {"details", {{"sur_amendes", 0}}}}) << "don"
            << qint64(-1000000);
        QTest::newRow("dépense d'un bailleur : pas les amendes")
            << mv("depense", 10000, "CDF", {{"fonds_id", "don"}}) << "amendes" << qint64(0);
        QTest::newRow("fonds inconnu : une entrée à lui")
            << mv("subvention_recue", 5, "CDF", {{"fonds_id", "x"}}) << "x" << qint64(500);
        // The credit fund tracks capital out on loan, so its signs run opposite to the cash:
        // lending raises it and a repayment lowers it.
        QTest::newRow("crédit accordé : fonds crédit +") << mv("decaissement_credit", 100) << "credit" << qint64(10000);
        QTest::newRow("capital remboursé : fonds crédit −")
            << mv("remboursement_capital", 40) << "credit" << qint64(-4000);
        QTest::newRow("retrait : épargne −") << mv("retrait", 3) << "epargne" << qint64(-300);
        // The fund named here exists, so the zero comes from the movement's type and not from a
        // failed match.
        QTest::newRow("type mémo jamais compté")
            << mv("amende_due", 3, "CDF", {{"fonds_id", "amendes"}}) << "amendes" << qint64(0);
        QTest::newRow("intérêts sans fonds intérêts : nulle part")
            << mv("remboursement_interet", 3) << "interets" << qint64(0);
        QTest::newRow("pénalité : premier fonds amendes") << mv("penalite", 3) << "amendes" << qint64(300);
    }
    void soldesDesFonds()
    {
        QFETCH(Json, mouvement);
        QFETCH(QString, fonds);
        QFETCH(qint64, attendu);
        // Two funds share the nature "amendes", to show that the first in the list takes the
        // money. The solidarity fund is inactive and still receives its share of an expense.
        const Json f =
            Json::array({{{"id", "amendes"}, {"nature", "amendes"}}, {{"id", "amendes2"}, {"nature", "amendes"}},
                {{"id", "solidarite"}, {"nature", "solidarite"}, {"actif", false}},
                {{"id", "epargne"}, {"nature", "epargne"}}, {{"id", "credit"}, {"nature", "credit"}}});
        const auto r = caisse::soldesFonds(Json::array({mouvement}), f, deux);
        QCOMPARE(r.valeur(fonds).valeur(QStringLiteral("CDF")), attendu);
        // A listed fund has an entry even when nothing touched it. This needs its own check,
        // because valeur would also give 0 for a missing fund.
        QVERIFY(r.contient(QStringLiteral("amendes2")));
        QCOMPARE(r.valeur(QStringLiteral("amendes2")).valeur(QStringLiteral("CDF")), 0);
    }

    void soldePrecisEtTotal()
    {
        const Json l = Json::array({mv("subvention_recue", 100, "USD", {{"fonds_id", "don"}}),
            mv("depense", 30, "USD", {{"fonds_id", "don"}}), mv("amende_due", 30, "USD", {{"fonds_id", "don"}}),
            mv("subvention_recue", 100, "CDF", {{"fonds_id", "don"}}), mv("autre", 7, "USD")});
        // 100 - 30 = 70 USD. The memo row, the CDF row of the same fund and the row without a fund
        // stay out.
        QCOMPARE(caisse::soldeFondsPrecis(l, QStringLiteral("don"), QStringLiteral("USD"), 2), 7000);
        // "autre" is an inflow of the group's money, memo types are nothing.
        QCOMPARE(caisse::totalParDevise(l, deux).valeur(QStringLiteral("USD")), 7700);
    }

    void caisseParDefaut()
    {
        QCOMPARE(caisse::caisseParDefaut(caisses()), QStringLiteral("cdf"));
        QCOMPARE(caisse::caisseParDefautDevise(caisses(), QStringLiteral("USD")), QStringLiteral("usd"));
        // Without a box in the currency, the choice falls back to the general default box.
        QCOMPARE(caisse::caisseParDefautDevise(caisses(), QStringLiteral("EUR")), QStringLiteral("cdf"));
        // A bank account is taken when there is no cash box; an empty list gives no value at all,
        // not an empty id.
        QCOMPARE(caisse::caisseParDefaut(Json::array({{{"id", "b"}, {"type", "banque"}}})), QStringLiteral("b"));
        QCOMPARE(caisse::caisseParDefaut(Json::array()), std::nullopt);
        QCOMPARE(caisse::caisseParDefautDevise(Json::array(), QStringLiteral("CDF")), std::nullopt);
    }

    // A box holds cash when typed so, untyped, or typed with the cash
    // channel's name (the main box an organisation's creation may write):
    // after a bank account, it is the default box and the one a payment
    // starts on.
    void caissePhysique_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("physique");
        QTest::newRow("physique") << "physique" << true;
        QTest::newRow("sans type") << "" << true;
        QTest::newRow("espèces") << "especes" << true;
        QTest::newRow("banque") << "banque" << false;
        QTest::newRow("mobile money") << "mobile_money" << false;
        // An unknown type is not taken for cash, unlike a missing one.
        QTest::newRow("inconnu") << "banque_fermee" << false;
    }
    void caissePhysique()
    {
        QFETCH(QString, type);
        QFETCH(bool, physique);
        Json principale{{"id", "p"}, {"devise_code", "CDF"}};
        // An empty column means the key is left out, which is the untyped case.
        if (!type.isEmpty())
            principale["type"] = u8(type);
        const Json liste = Json::array({Json{{"id", "b"}, {"type", "banque"}, {"devise_code", "CDF"}}, principale});
        QCOMPARE(caisse::estPhysique(principale), physique);
        const QString attendue = physique ? QStringLiteral("p") : QStringLiteral("b");
        QCOMPARE(caisse::caisseParDefaut(liste), attendue);
        QCOMPARE(caisse::caisseParDefautDevise(liste, QStringLiteral("CDF")), attendue);
        // The default box falls back to the bank, but the search for a cash box has no fallback
        // and returns nothing.
        QCOMPARE(
            caisse::premierePhysique(liste), physique ? std::optional<QString>(QStringLiteral("p")) : std::nullopt);
    }

    // Which movements a box's expected balance counts.
    void appartenanceCaisse_data()
    {
        QTest::addColumn<Json>("mouvement");
        QTest::addColumn<QString>("caisse");
        QTest::addColumn<qint64>("attendu");
        QTest::newRow("sa propre caisse")
            << mv("epargne", 10, "CDF", {{"caisse_id", "banque"}}) << "banque" << qint64(1000);
        QTest::newRow("celle d'une autre caisse")
            << mv("epargne", 10, "CDF", {{"caisse_id", "banque"}}) << "cdf" << qint64(0);
        QTest::newRow("sans caisse : caisse par défaut") << mv("epargne", 10) << "cdf" << qint64(1000);
        QTest::newRow("sans caisse : pas la banque") << mv("epargne", 10) << "banque" << qint64(0);
        QTest::newRow("sortie sans caisse") << mv("retrait", 4) << "cdf" << qint64(-400);
        // A transfer that names no box is not given to the default one, unlike the saving and the
        // withdrawal above.
        QTest::newRow("transfert sans caisse jamais") << mv("transfert_sortie", 10) << "cdf" << qint64(0);
        QTest::newRow("transfert entre caisses")
            << mv("transfert_entree", 10, "CDF", {{"caisse_id", "banque"}}) << "banque" << qint64(1000);
        QTest::newRow("autre : rien") << mv("autre", 10) << "cdf" << qint64(0);
        QTest::newRow("type mémo : rien") << mv("amende_due", 10) << "cdf" << qint64(0);
        // The money lands in the CDF box but is still counted under its own currency, EUR.
        QTest::newRow("devise sans caisse : caisse physique") << mv("epargne", 10, "EUR") << "cdf" << qint64(1000);
        QTest::newRow("caisse fermée de la devise sautée") << mv("epargne", 10, "USD") << "usd" << qint64(1000);
        QTest::newRow("caisse fermée : rien") << mv("epargne", 10, "USD") << "usd_ferme" << qint64(0);
    }
    void appartenanceCaisse()
    {
        QFETCH(Json, mouvement);
        QFETCH(QString, caisse);
        QFETCH(qint64, attendu);
        const Json l = Json::array({mouvement});
        const QString devise = json::texte(mouvement, "devise_code");
        Json boite;
        for (const Json &c : caisses())
            if (json::texte(c, "id") == caisse)
                boite = c;
        QCOMPARE(caisse::attenduParDevise(l, boite, caisses(), deux).valeur(devise), attendu);
        // attenduEnCaisse does not look up the default box itself. The caller must tell it, and a
        // wrong flag would gain or lose the movements that name no box.
        const bool parDefaut = caisse::caisseParDefautDevise(caisses(), devise) == caisse;
        QCOMPARE(caisse::attenduEnCaisse(l, caisse, parDefaut, devise, 2), attendu);
    }

    void sansCaisseNullePart()
    {
        // The result has no currency entry at all, which differs from an entry of zero.
        QCOMPARE(
            caisse::attenduParDevise(Json::array({mv("epargne", 10)}), Json::object(), Json::array(), deux).size(), 0);
    }

    // A fund is a donor's only once a donor movement names it.
    void argentBailleurs_data()
    {
        QTest::addColumn<Json>("mouvements");
        QTest::addColumn<QList<double>>("attendu"); // reçu, sorties, autres entrées, remboursé
        QTest::newRow("fonds pas encore d'un bailleur")
            << Json::array({mv("depense", 5, "USD", {{"fonds_id", "f"}}), mv("epargne", 3, "USD", {{"fonds_id", "f"}})})
            << QList<double>{0, 0, 0, 0};
        // The expense stands before the grant that makes the fund a donor's and is still counted,
        // so the order of rows does not matter.
        QTest::newRow("après une subvention sur ce fonds") << Json::array({mv("depense", 5, "USD", {{"fonds_id", "f"}}),
            mv("subvention_recue", 100, "USD", {{"fonds_id", "f"}}), mv("epargne", 3, "USD", {{"fonds_id", "f"}}),
            mv("remboursement_bailleur", 10, "USD", {{"fonds_id", "f"}}),
            mv("amende_due", 8, "USD", {{"fonds_id", "f"}})})
                                                           << QList<double>{100, 5, 3, 10};
        // Money received from a donor counts without a fund, while an expense without one does not
        // (next row).
        QTest::newRow("prêt reçu sans fonds")
            << Json::array({mv("pret_recu", 40, "USD")}) << QList<double>{40, 0, 0, 0};
        QTest::newRow("dépense sans fonds jamais")
            << Json::array({mv("pret_recu", 40, "USD"), mv("depense", 4, "USD")}) << QList<double>{40, 0, 0, 0};
    }
    void argentBailleurs()
    {
        QFETCH(Json, mouvements);
        QFETCH(QList<double>, attendu);
        const caisse::ArgentBailleurs a = caisse::argentBailleurs(mouvements).valeur(QStringLiteral("USD"));
        QCOMPARE((QList<double>{a.recuBailleurs, a.sorties, a.autresEntrees, a.rembourse}), attendu);
    }

    // Sums of decimals: a residue is zero, never "− 0,00".
    void residuDecimal()
    {
        caisse::ArgentBailleurs a;
        a.recuBailleurs = 0.1 + 0.2;
        a.sorties = 0.3;
        // Proves the premise: in binary, 0.1 + 0.2 - 0.3 leaves a tiny residue, so detenu() has
        // something to remove.
        QVERIFY(a.recuBailleurs - a.sorties != 0);
        QCOMPARE(a.detenu(), 0.0);
        // Minus zero compares equal to zero, so the sign needs its own check.
        QVERIFY(!std::signbit(a.detenu()));
        // These two calls bracket the threshold: 0.00001 is dropped as residue and 0.00002 is kept
        // as money.
        QCOMPARE(credits::sansResidu(-0.00001), 0.0);
        QCOMPARE(credits::sansResidu(-0.00002), -0.00002);
    }

    void fondsDesBailleurs()
    {
        EnvironnementTest env;
        QCOMPARE(caisse::fondsDesBailleurs(QStringLiteral("o1")), Json::array());
        // Two of the five rows survive: b1, whose missing statut counts as open, and b4. b2 has no
        // fund, b3 is closed and 7 is not an object.
        Local::ecrire(QStringLiteral("bailleurs_o1"),
            Json::array({{{"id", "b1"}, {"fonds_id", "f1"}}, {{"id", "b2"}},
                {{"id", "b3"}, {"fonds_id", "f3"}, {"statut", "clos"}}, 7,
                {{"id", "b4"}, {"fonds_id", "f4"}, {"statut", "actif"}}}));
        const Json r = caisse::fondsDesBailleurs(QStringLiteral("o1"));
        QCOMPARE(r.size(), size_t(2));
        QCOMPARE(json::texte(r[0], "id"), QStringLiteral("b1"));
        QCOMPARE(json::texte(r[1], "id"), QStringLiteral("b4"));
        Local::ecrire(QStringLiteral("bailleurs_o2"), Json("pas une liste"));
        QCOMPARE(caisse::fondsDesBailleurs(QStringLiteral("o2")), Json::array());
    }

    void fondsAvecBailleurs_data()
    {
        QTest::addColumn<Json>("fonds");
        QTest::addColumn<Json>("bailleurs");
        QTest::addColumn<QStringList>("attendus"); // id=nom of each fund, in order
        const Json groupe = Json::array({Json{{"id", "f0"}, {"nom", "Fonds propres"}}});
        QTest::newRow("le fonds du bailleur s'ajoute")
            << groupe
            << Json::array({Json{{"id", "b1"}, {"nom", "Caritas"}, {"fonds_id", "f1"}, {"devise_code", "USD"}}})
            << QStringList{"f0=Fonds propres", "f1=Fonds · Caritas USD"};
        // The fund already listed keeps its own name, without the "Fonds ·" prefix.
        QTest::newRow("déjà parmi les fonds : une fois")
            << Json::array({Json{{"id", "f1"}, {"nom", "Caritas"}}})
            << Json::array({Json{{"id", "b1"}, {"nom", "Caritas"}, {"fonds_id", "f1"}}}) << QStringList{"f1=Caritas"};
        // The first donor names the shared fund and the second adds nothing.
        QTest::newRow("deux bailleurs d'un même fonds")
            << Json::array()
            << Json::array({Json{{"nom", "A"}, {"fonds_id", "f1"}}, Json{{"nom", "B"}, {"fonds_id", "f1"}}})
            << QStringList{"f1=Fonds · A"};
        QTest::newRow("bailleur sans fonds, ligne illisible")
            << groupe << Json::array({Json{{"nom", "Sans"}}, Json(3), Json{{"nom", "Vide"}, {"fonds_id", ""}}})
            << QStringList{"f0=Fonds propres"};
        QTest::newRow("pas de liste") << Json() << Json("x") << QStringList{};
    }
    void fondsAvecBailleurs()
    {
        QFETCH(Json, fonds);
        QFETCH(Json, bailleurs);
        QFETCH(QStringList, attendus);
        QStringList l;
        for (const Json &f : caisse::fondsAvecBailleurs(fonds, bailleurs))
            l << json::texte(f, "id") + u'=' + json::texte(f, "nom")
                    + (json::estNul(f, "devise_code") ? QString()
                                                      : QStringLiteral(" ") + json::texte(f, "devise_code"));
        QCOMPARE(l, attendus);
    }

    void libelleDepense_data()
    {
        QTest::addColumn<Json>("mouvement");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("sans détails") << Json{{"type", "depense"}} << "Dépense";
        QTest::newRow("motif et note blanche")
            << Json{{"details", {{"motif", "Maladie"}, {"note", "   "}}}} << "Maladie";
        QTest::newRow("motif et note") << Json{{"details", {{"motif", "Deuil"}, {"note", " famille Kabila "}}}}
                                       << "Deuil · famille Kabila";
        // Without a motif the default word takes its place, and the note still follows it.
        QTest::newRow("note seule") << Json{{"details", {{"note", "papier"}}}} << "Dépense · papier";
        QTest::newRow("détails pas une carte") << Json{{"details", "x"}} << "Dépense";
    }
    void libelleDepense()
    {
        QFETCH(Json, mouvement);
        QFETCH(QString, attendu);
        QCOMPARE(caisse::libelleDepense(mouvement), attendu);
    }
};

// Runs without a GUI application. The moc include after it is needed because a Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCaisse)
#include "tst_caisse.moc"
