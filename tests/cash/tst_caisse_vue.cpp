// The cash page's values: currencies and cards, the donors' line, the pots
// shown only when not 0, the note of a currency without its own box, fund,
// box and expense lines, the menu and the expense button by right; the
// transfer (candidates, channel, currencies, refusals, the two linked rows)
// and the new box's row.
#include "cash/caisse_vue.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "engine/devises.h"
#include "support/environnement.h"

#include <QtTest>

using caisse::Ton;
// Lets a test table carry a Ton column, as lignesDeCarte_data does. The macro has to stand outside
// any namespace and before that use.
Q_DECLARE_METATYPE(caisse::Ton)

namespace {

// The extra keys come before the currency here, so a call that only changes the currency passes {}
// first, which adds nothing. Extra keys are written last and replace base keys of the same name.
Json mvVue(const char *type, double montant, Json extra = Json::object(), const char *devise = "CDF")
{
    Json m = {{"type", type}, {"montant", montant}, {"devise_code", devise}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

const caisse::DecimalesDe deuxVue = [](const QString &) { return 2; };

// The name is the id in capitals, so box "coffre" shows as COFFRE in the expected titles and
// sentences. A key in extra, such as actif or operateur, is added or replaces a base key.
Json boite(const char *id, const char *type, const char *devise = "CDF", Json extra = Json::object())
{
    Json c = {
        {"id", id}, {"nom", QString::fromUtf8(id).toUpper().toStdString()}, {"type", type}, {"devise_code", devise}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        c[it.key()] = it.value();
    return c;
}

// The line of that label on the card of that currency, or none.
std::optional<caisse::LigneResume> ligneDe(const caisse::VueCaisse &v, const QString &code, const QString &libelle)
{
    // Returns a copy of the first match, so the line stays usable after the view is gone.
    // lignesDeCarte relies on this when it passes a temporary view.
    for (const caisse::CarteDevise &c : v.cartes)
        if (c.code == code)
            for (const caisse::LigneResume &l : c.lignes)
                if (l.libelle == libelle)
                    return l;
    return std::nullopt;
}

// Takes the boxes before the funds, while vueCaisse takes the funds before the boxes. Swapping
// them compiles, since both are Json. The main currency is CDF throughout.
caisse::VueCaisse vue(const Json &mv, const Json &caisses = Json::array(), const Json &fonds = Json::array(),
    const Json &cpt = Json::array())
{
    return caisse::vueCaisse(mv, fonds, caisses, cpt, QStringLiteral("CDF"), deuxVue);
}

// Null permissions leave the key out altogether, so a built-in role is tested without any
// permissions entry.
Json orgRole(const char *role, Json permissions = Json())
{
    Json o{{"id", "o1"}, {"mon_role", role}};
    if (!permissions.is_null())
        o["permissions"] = permissions;
    return o;
}

} // namespace

class TestCaisseVue : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each row of a table as well as each plain test, so no
    // row sees what another one stored.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    // Destroying here matters: otherwise the assignment in init would build the next environment
    // before the previous one is torn down.
    void cleanup() { m_env.reset(); }

    void devises()
    {
        // The rows arrive as USD, EUR, CDF, AOA, an order that matches neither the alphabet nor
        // the expected one, so the view has to sort them.
        const Json mv = Json::array({mvVue("epargne", 10, {}, "USD"), mvVue("epargne", 10, {}, "EUR"),
            mvVue("sanction", 5, {}, "CDF"), mvVue("solidarite", 1, {}, "AOA")});
        const caisse::VueCaisse v = vue(mv);
        QStringList codes;
        for (const auto &c : v.cartes)
            codes << c.code;
        // The main currency comes first, then the others in alphabetical order.
        QCOMPARE(codes, (QStringList{"CDF", "AOA", "EUR", "USD"}));
    }

    // Balances beyond what 64-bit units hold: the card's total, the fund's
    // balance and the box's expected money read "inconnu" with the sentence
    // beside them, and stay so after later movements (a sum held at the
    // limit and then lowered would otherwise read as a believable figure).
    void soldesAuPlafond_data()
    {
        QTest::addColumn<Json>("mv");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("fonds");
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<QString>("solidarite"); // empty: the line is absent
        QTest::addColumn<bool>("depasse");
        const Json f1{{"fonds_id", "f1"}};
        // Two of these make 1e19 units, past the 64-bit limit of about 9.22e18. The fund key puts
        // the same sum on the fund's balance as on the total and the box.
        const auto grand = [&](const char *type) { return mvVue(type, 5e16, f1); }; // 5e18 units: fits alone
        // The control row: 1000 - 250 = 750, with no sentence beside any of the three figures.
        QTest::newRow("ordinaire") << Json::array({mvVue("epargne", 1000, f1), mvVue("depense", 250, f1)}) << "750,00"
                                   << "750,00 CDF"
                                   << "750,00"
                                   << "" << false;
        QTest::newRow("somme au-delà") << Json::array({grand("epargne"), grand("epargne")}) << "inconnu"
                                       << "inconnu CDF"
                                       << "inconnu"
                                       << "" << true;
        QTest::newRow("puis une sortie") << Json::array({grand("epargne"), grand("epargne"), mvVue("depense", 100, f1)})
                                         << "inconnu"
                                         << "inconnu CDF"
                                         << "inconnu"
                                         << "" << true;
        // The true result, 5e18 units, would fit again, but the running sum passed the limit on
        // the way, so it stays unknown.
        QTest::newRow("puis une sortie égale")
            << Json::array({grand("epargne"), grand("epargne"), grand("depense")}) << "inconnu"
            << "inconnu CDF"
            << "inconnu"
            << "" << true;
        // The same rule on the negative side: two expenses reach -1e19 units, and a later saving
        // does not bring the figure back.
        QTest::newRow("négatif au-delà") << Json::array({grand("depense"), grand("depense"), mvVue("epargne", 10, f1)})
                                         << "inconnu"
                                         << "inconnu CDF"
                                         << "inconnu"
                                         << "" << true;
        // Here it is not the sum that overflows: 1e30 alone has no value in 64-bit units, and it
        // makes the whole balance unknown despite the ordinary 10 beside it.
        QTest::newRow("chiffre sans unités")
            << Json::array({mvVue("epargne", 10, f1), mvVue("epargne", 1e30, f1)}) << "inconnu"
            << "inconnu CDF"
            << "inconnu"
            << "" << true;
        // The solidarity pot itself passes the limit, so its line appears and reads unknown. In
        // the rows above no solidarity money exists and the line is absent, even when the total is
        // unknown.
        QTest::newRow("pots au-delà") << Json::array({grand("solidarite"), grand("solidarite"), grand("depense")})
                                      << "inconnu"
                                      << "inconnu CDF"
                                      << "inconnu"
                                      << "inconnu" << true;
    }
    void soldesAuPlafond()
    {
        QFETCH(Json, mv);
        QFETCH(QString, total);
        QFETCH(QString, fonds);
        QFETCH(QString, attendu);
        QFETCH(QString, solidarite);
        QFETCH(bool, depasse);
        // One cash box and one fund: movements that name no box are expected in c1, so the card,
        // the fund and the box all add up the same rows.
        const caisse::VueCaisse v = vue(mv, Json::array({boite("c1", "physique")}),
            Json::array({Json{{"id", "f1"}, {"nom", "Épargne"}, {"nature", "epargne"}}}));
        // The expected sentence comes from the function under use, so what is checked is where it
        // appears. The next line pins down how it begins.
        const QString phrase = depasse ? caisse::texteSoldeDepasse(QStringLiteral("CDF"), 2) : QString();
        QVERIFY(phrase.isEmpty() || phrase.startsWith(QStringLiteral("Montant trop grand : au total au plus ")));
        QCOMPARE(v.cartes.size(), 1);
        const auto l = ligneDe(v, QStringLiteral("CDF"), QStringLiteral("Argent du groupe (toutes caisses)"));
        QVERIFY(l);
        QCOMPARE(l->valeur, total);
        // The colour is checked for an unknown total only; the tones of ordinary totals belong to
        // lignesDeCarte.
        if (depasse)
            QCOMPARE(l->ton, Ton::Pertes);
        QCOMPARE(v.cartes[0].depasse, phrase);
        const auto s = ligneDe(v, QStringLiteral("CDF"), QStringLiteral("Fonds de solidarité"));
        // An absent line reads as an empty string here, which is what the table's empty column
        // stands for.
        QCOMPARE(s ? s->valeur : QString(), solidarite);
        QCOMPARE(v.fonds.size(), 1);
        QCOMPARE(v.fonds[0].soldes, fonds);
        QCOMPARE(v.fonds[0].depasse, phrase);
        QCOMPARE(v.caisses.size(), 1);
        QCOMPARE(v.caisses[0].attendu, attendu);
        QCOMPARE(v.caisses[0].depasse, phrase);
    }

    // Which lines a card holds, their values and their colours.
    void lignesDeCarte_data()
    {
        QTest::addColumn<Json>("mv");
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("valeur"); // empty: the line is absent
        QTest::addColumn<Ton>("ton");
        const QString groupe = QStringLiteral("Argent du groupe (toutes caisses)");
        const QString bailleurs = QStringLiteral("dont argent des bailleurs");
        // The sign picks the colour of the group's total: Action above zero here, Pertes below
        // zero in the next row.
        QTest::newRow("total positif") << Json::array({mvVue("epargne", 1000)}) << groupe << "1 000,00" << Ton::Action;
        QTest::newRow("total négatif") << Json::array({mvVue("depense", 300)}) << groupe << "-300,00" << Ton::Pertes;
        // The grant makes fb a donor's fund, so its other movements count as well: 5000 - 1500 +
        // 40 = 3540.
        QTest::newRow("bailleurs reçus") << Json::array({mvVue("subvention_recue", 5000, {{"fonds_id", "fb"}}),
            mvVue("depense", 1500, {{"fonds_id", "fb"}}), mvVue("epargne", 40, {{"fonds_id", "fb"}})})
                                         << bailleurs << "3 540,00" << Ton::Texte;
        // Repaying more than was received gives 100 - 300 = -200. The line is still shown, in the
        // loss colour, because only a zero amount hides it.
        QTest::newRow("bailleurs négatifs") << Json::array(
            {mvVue("pret_recu", 100, {{"fonds_id", "fb"}}), mvVue("remboursement_bailleur", 300, {{"fonds_id", "fb"}})})
                                            << bailleurs << "-200,00" << Ton::Pertes;
        // No donor movement names fb, so it is not a donor's fund and the line is left out, even
        // though money went out of it.
        QTest::newRow("fonds bailleur seulement dépensé")
            << Json::array({mvVue("depense", 100, {{"fonds_id", "fb"}})}) << bailleurs << "" << Ton::Texte;
        // 800 - 300 = 500. The 300 comes from the expense's sur_solidarite share, without which
        // the pot would not be charged.
        QTest::newRow("solidarité") << Json::array(
            {mvVue("solidarite", 800), mvVue("depense", 300, {{"details", {{"sur_solidarite", 300}}}})})
                                    << "Fonds de solidarité"
                                    << "500,00" << Ton::Texte;
        QTest::newRow("solidarité nulle") << Json::array({mvVue("epargne", 800)}) << "Fonds de solidarité"
                                          << "" << Ton::Texte;
        // Sanctions and penalties share one pot and one line: 200 + 50.
        QTest::newRow("amendes") << Json::array({mvVue("sanction", 200), mvVue("penalite", 50)})
                                 << "Amendes et sanctions"
                                 << "250,00" << Ton::Texte;
        // A fine that is due is a memo and not money received, so the pot stays at zero and its
        // line is absent.
        QTest::newRow("amendes nulles") << Json::array({mvVue("amende_due", 200)}) << "Amendes et sanctions"
                                        << "" << Ton::Texte;
        QTest::newRow("intérêts") << Json::array({mvVue("remboursement_interet", 70)}) << "Intérêts acquis (protégés)"
                                  << "70,00" << Ton::Action;
        QTest::newRow("intérêts nuls") << Json::array({mvVue("epargne", 70)}) << "Intérêts acquis (protégés)"
                                       << "" << Ton::Texte;
    }
    void lignesDeCarte()
    {
        QFETCH(Json, mv);
        QFETCH(QString, libelle);
        QFETCH(QString, valeur);
        QFETCH(Ton, ton);
        const auto l = ligneDe(vue(mv), QStringLiteral("CDF"), libelle);
        // For an absent line the tone is not read. The table still fills it, since a row must give
        // a value for every column.
        if (valeur.isEmpty()) {
            QVERIFY(!l);
            return;
        }
        QVERIFY(l);
        QCOMPARE(l->valeur, valeur);
        QCOMPARE(l->ton, ton);
    }

    // B1 physical and B2 mobile money: money without a box is B1's, a
    // transfer moves it, a memo moves nothing, "autre" counts only in the
    // group's total.
    void attendusDesCaisses()
    {
        // Both boxes are in CDF, so the physical one is the default and takes the saving that
        // names no box.
        const Json caisses = Json::array({boite("b1", "physique"), boite("b2", "mobile_money")});
        const Json mv = Json::array({mvVue("epargne", 10000), mvVue("depense", 2000, {{"caisse_id", "b2"}}),
            mvVue("transfert_sortie", 3000, {{"caisse_id", "b1"}, {"transfert_id", "t"}}),
            mvVue("transfert_entree", 3000, {{"caisse_id", "b2"}, {"transfert_id", "t"}}), mvVue("autre", 500),
            mvVue("amende_due", 800)});
        const caisse::VueCaisse v = vue(mv, caisses);
        QCOMPARE(v.caisses.size(), 2);
        // 10000 saved less 3000 transferred out. The "autre" row of 500 is not counted here.
        QCOMPARE(v.caisses[0].attendu, QStringLiteral("7 000,00"));
        // 2000 spent and 3000 received by transfer leave 1000.
        QCOMPARE(v.caisses[1].attendu, QStringLiteral("1 000,00"));
        // The two transfer rows leave the group's total unchanged: 10000 - 2000 + 500 = 8500. That
        // is 500 more than the two boxes together, the "autre" money.
        QCOMPARE(ligneDe(v, "CDF", "Argent du groupe (toutes caisses)")->valeur, QStringLiteral("8 500,00"));
        // The one pass gives what the per-box computation gives.
        const auto tous = caisse::attendusDesCaisses(mv, caisses, deuxVue);
        for (const Json &c : caisses) {
            const auto un = caisse::attenduParDevise(mv, c, caisses, deuxVue);
            // The currencies are compared before the amounts, because a currency missing from one
            // result would read as 0 and could pass unnoticed.
            QCOMPARE(tous.valeur(json::texte(c, "id")).cles(), un.cles());
            for (const QString &code : un.cles())
                QCOMPARE(tous.valeur(json::texte(c, "id")).valeur(code), un.valeur(code));
        }
    }

    void lignesDeCaisse()
    {
        // One box per case: an active cash box, an inactive bank and a USD box that receives
        // nothing.
        const Json caisses = Json::array({boite("b1", "physique"), boite("b2", "banque", "CDF", {{"actif", false}}),
            boite("b3", "physique", "USD")});
        // The 100 USD name b1, a CDF box. They stay there instead of going to b3, the box of their
        // currency.
        const Json mv = Json::array(
            {mvVue("epargne", 100, {{"caisse_id", "b1"}}, "USD"), mvVue("epargne", 50, {{"caisse_id", "b1"}})});
        // b1 has an older count with a gap of -20 and a later one with 0, so picking the wrong one
        // changes both the date and the colour.
        const Json cpt = Json::array({Json{{"caisse_id", "b1"}, {"date_comptage", "2025-01-05"}, {"ecart", -20}},
            Json{{"caisse_id", "b1"}, {"date_comptage", "2025-02-07"}, {"ecart", 0}},
            Json{{"caisse_id", "b2"}, {"date_comptage", "2025-02-09"}, {"ecart", 12.5}}});
        const caisse::VueCaisse v = vue(mv, caisses, Json::array(), cpt);
        QCOMPARE(v.caisses.size(), 3); // the inactive box is listed too
        QCOMPARE(v.caisses[0].titre, QStringLiteral("B1 · CDF"));
        QCOMPARE(v.caisses[0].comptage, QStringLiteral("Dernier comptage 07/02/2025 · écart 0,00"));
        QVERIFY(v.caisses[0].tonComptage != Ton::Pertes);
        // Money in a currency other than the box's own goes on this extra line and is not mixed
        // into the expected amount, which stays at 50.
        QCOMPARE(v.caisses[0].aussi, QStringLiteral("Aussi dans cette caisse : 100,00 USD"));
        QCOMPARE(v.caisses[0].attendu, QStringLiteral("50,00"));
        QCOMPARE(v.caisses[1].comptage, QStringLiteral("Dernier comptage 09/02/2025 · écart 12,50"));
        // A surplus is coloured like a shortage: what matters is that the gap is not zero.
        QCOMPARE(v.caisses[1].tonComptage, Ton::Pertes);
        QVERIFY(!v.caisses[1].active);
        QCOMPARE(v.caisses[2].comptage, QStringLiteral("Jamais comptée"));
        // A box without movements shows a formatted zero, and its line for other currencies stays
        // empty.
        QCOMPARE(v.caisses[2].attendu, QStringLiteral("0,00"));
        QVERIFY(v.caisses[2].aussi.isEmpty());
    }

    // A count made during a meeting marks the currency's default box: its
    // day, and the gaps of the main and solidarity parts together.
    void comptageDeReunion_data()
    {
        QTest::addColumn<Json>("reunions");
        QTest::addColumn<Json>("cpt");
        QTest::addColumn<QString>("b1");
        QTest::addColumn<QString>("b3");
        // Builds a meeting whose cash control sits in bilan.caisse, keyed by currency. A key such
        // as "solidarite|CDF" holds the solidarity part of that currency.
        const auto reunion = [](const char *date, Json caisse) {
            return Json{{"id", "r1"}, {"date_reunion", date}, {"bilan", {{"caisse", std::move(caisse)}}}};
        };
        // The two gaps are added: -100 + 20 = -80, the figure expected in the rows below.
        const Json compte = {{"CDF", {{"attendu", 1000}, {"compte", 900}, {"ecart", -100}}},
            {"solidarite|CDF", {{"attendu", 200}, {"compte", 220}, {"ecart", 20}}}};
        QTest::newRow("compté en réunion") << Json::array({reunion("2025-03-02", compte)}) << Json::array()
                                           << "Dernier comptage 02/03/2025 · écart -80,00"
                                           << "Jamais comptée";
        // The control has an expected amount but no compte, so nothing was counted and the box
        // keeps its "Jamais comptée".
        QTest::newRow("pas compté en réunion")
            << Json::array({reunion("2025-03-02", {{"CDF", {{"attendu", 1000}, {"justification", ""}}}})})
            << Json::array() << "Jamais comptée"
            << "Jamais comptée";
        // A meeting without a bilan is passed over without marking any box.
        QTest::newRow("réunion sans contrôle")
            << Json::array({Json{{"id", "r0"}, {"date_reunion", "2025-03-02"}}}) << Json::array() << "Jamais comptée"
            << "Jamais comptée";
        QTest::newRow("comptage de la caisse après")
            << Json::array({reunion("2025-03-02", compte)})
            << Json::array({Json{{"caisse_id", "b1"}, {"date_comptage", "2025-03-05"}, {"ecart", 0}}})
            << "Dernier comptage 05/03/2025 · écart 0,00"
            << "Jamais comptée";
        // The later date wins whatever its source: here the meeting of 2 March over the box's
        // count of 5 February.
        QTest::newRow("comptage de la caisse avant")
            << Json::array({reunion("2025-03-02", compte)})
            << Json::array({Json{{"caisse_id", "b1"}, {"date_comptage", "2025-02-05"}, {"ecart", 0}}})
            << "Dernier comptage 02/03/2025 · écart -80,00"
            << "Jamais comptée";
        // On equal dates the box's own count wins, so the gap reads 5,00 and not the meeting's
        // -80,00.
        QTest::newRow("même jour : celui de la caisse")
            << Json::array({reunion("2025-03-02", compte)})
            << Json::array({Json{{"caisse_id", "b1"}, {"date_comptage", "2025-03-02"}, {"ecart", 5}}})
            << "Dernier comptage 02/03/2025 · écart 5,00"
            << "Jamais comptée";
        // The currency decides which box is marked: a USD count goes to b3, the USD cash box, and
        // leaves the CDF boxes alone.
        QTest::newRow("en USD") << Json::array(
            {reunion("2025-03-02", {{"USD", {{"attendu", 10}, {"compte", 10}, {"ecart", 0}}}})})
                                << Json::array() << "Jamais comptée"
                                << "Dernier comptage 02/03/2025 · écart 0,00";
    }
    void comptageDeReunion()
    {
        QFETCH(Json, reunions);
        QFETCH(Json, cpt);
        QFETCH(QString, b1);
        QFETCH(QString, b3);
        const Json caisses =
            Json::array({boite("b1", "physique"), boite("b2", "banque"), boite("b3", "physique", "USD")});
        // The meetings' counts are merged into the list of box counts first, and the view then
        // picks the latest for each box. The box list is needed to turn a currency into a box.
        const caisse::VueCaisse v =
            vue(Json::array(), caisses, Json::array(), caisse::comptagesAvecReunions(cpt, reunions, caisses));
        QCOMPARE(v.caisses[0].comptage, b1);
        // The bank shares CDF with b1 but is not the default box, so no meeting count reaches it.
        QCOMPARE(v.caisses[1].comptage, QStringLiteral("Jamais comptée"));
        QCOMPARE(v.caisses[2].comptage, b3);
    }

    void fonds()
    {
        // Two funds are reached by their nature, one is named by its movements and the last
        // receives nothing.
        const Json fonds = Json::array({Json{{"id", "fe"}, {"nom", "Épargne"}, {"nature", "epargne"}},
            Json{{"id", "fc"}, {"nom", "Crédit"}, {"nature", "credit"}},
            Json{{"id", "fv"}, {"nom", "Vide"}, {"nature", "autre"}},
            Json{{"id", "fd"}, {"nom", "Fonds · Caritas"}, {"devise_code", "USD"}}});
        // The savings without a fonds_id go to the fund of that nature, in each currency. The two
        // rows that name fv cancel out at 10 - 10.
        const Json mv =
            Json::array({mvVue("epargne", 1000), mvVue("epargne", 5, {}, "USD"), mvVue("decaissement_credit", 400),
                mvVue("epargne", 10, {{"fonds_id", "fv"}}), mvVue("retrait", 10, {{"fonds_id", "fv"}})});
        const caisse::VueCaisse v = vue(mv, Json::array(), fonds);
        QCOMPARE(v.fonds.size(), 4);
        // The currencies of one fund are listed side by side and not converted or added.
        QCOMPARE(v.fonds[0].soldes, QStringLiteral("1 000,00 CDF · 5,00 USD"));
        QCOMPARE(v.fonds[0].sousTitre, QStringLiteral("Origine de l'argent"));
        QCOMPARE(v.fonds[1].sousTitre, QStringLiteral("Capital prêté non remboursé"));
        // Positive although the cash went out: the credit fund shows the capital lent and not yet
        // repaid.
        QCOMPARE(v.fonds[1].soldes, QStringLiteral("400,00 CDF"));
        // An empty fund reads "0", whatever its currency.
        QCOMPARE(v.fonds[2].soldes, QStringLiteral("0"));
        QCOMPARE(v.fonds[3].soldes, QStringLiteral("0"));
    }

    // The note names the default box (the first physical one), where that
    // money is expected; it goes once an active box of the currency exists.
    void noteSansCaisse_data()
    {
        QTest::addColumn<Json>("caisses");
        QTest::addColumn<QString>("ou"); // empty: no note
        // Without any box there is no name to give, so a general wording is used.
        QTest::newRow("aucune caisse") << Json::array() << "la caisse principale";
        // The cash box is named although the bank comes first; with only a bank, as in the next
        // row, the bank is named.
        QTest::newRow("banque puis physique")
            << Json::array({boite("banq", "banque"), boite("coffre", "physique")}) << "COFFRE";
        QTest::newRow("seulement une banque") << Json::array({boite("banq", "banque")}) << "BANQ";
        QTest::newRow("caisse USD active")
            << Json::array({boite("banq", "banque"), boite("u", "physique", "USD")}) << "";
        // An inactive box does not count as the currency's own box, so the note is back. It names
        // U, the list's only physical box, despite its being inactive.
        QTest::newRow("caisse USD inactive")
            << Json::array({boite("banq", "banque"), boite("u", "physique", "USD", {{"actif", false}})}) << "U";
    }
    void noteSansCaisse()
    {
        QFETCH(Json, caisses);
        QFETCH(QString, ou);
        const QString note = caisse::noteSansCaisse(QStringLiteral("USD"), caisses);
        // An empty column asks for no note at all, so the full sentence is not built or compared.
        if (ou.isEmpty()) {
            QVERIFY(note.isEmpty());
            return;
        }
        QCOMPARE(note,
            QStringLiteral("Pas de caisse en USD : cet argent est compté dans « ") + ou
                + QStringLiteral(" ». Ajoute une caisse USD (menu ⋮) pour le compter à part."));
    }

    void depenses()
    {
        // The rows run from oldest to newest with a saving among them. The list must drop the
        // saving and turn the order round.
        const Json mv =
            Json::array({mvVue("depense", 100, {{"date_mouvement", "2025-03-01"}, {"details", {{"motif", "Deuil"}}}}),
                mvVue("epargne", 5),
                mvVue("depense", 2.5,
                    {{"date_mouvement", "2025-03-02"}, {"reunion_id", "r1"},
                        {"details", {{"motif", "Transport"}, {"note", " taxi "}, {"groupe_paiement", "gp7"}}}},
                    "USD"),
                mvVue("depense", 40, {{"date_mouvement", "2025-03-03"}, {"fonds_id", "fb"}})});
        const caisse::VueCaisse v = vue(mv);
        QCOMPARE(v.depenses.size(), 3);
        QCOMPARE(v.depenses[0].titre, QStringLiteral("Dépense")); // the donor's expense, newest
        // The amount is shown as an outflow, with its sign and its own currency.
        QCOMPARE(v.depenses[0].montant, QStringLiteral("− 40,00 CDF"));
        // The title joins the motif and the trimmed note; the first row has neither and falls back
        // on "Dépense".
        QCOMPARE(v.depenses[1].titre, QStringLiteral("Transport · taxi"));
        // The reunion_id adds the mention of a meeting after the date. The expense without one
        // shows its date alone.
        QCOMPARE(v.depenses[1].sousTitre, QStringLiteral("02/03/2025 · pendant une réunion"));
        QCOMPARE(v.depenses[1].montant, QStringLiteral("− 2,50 USD"));
        QCOMPARE(v.depenses[2].sousTitre, QStringLiteral("01/03/2025"));
        // The row with a proof opens it; the others have none to open.
        QCOMPARE(v.depenses[1].groupePaiement, QStringLiteral("gp7"));
        QVERIFY(v.depenses[0].groupePaiement.isEmpty() && v.depenses[2].groupePaiement.isEmpty());
    }

    void actions_data()
    {
        QTest::addColumn<Json>("org");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("depense");
        // An organisation without mon_role gives full rights, as for its owner.
        QTest::newRow("propriétaire") << Json{{"id", "o1"}} << true << true;
        QTest::newRow("trésorier") << orgRole("tresorier") << true << true;
        // An agent gets the menu without the right to manage boxes, because the menu also holds
        // the transfer.
        QTest::newRow("agent: transfert sans caisse") << orgRole("agent") << true << true;
        QTest::newRow("lecteur") << orgRole("lecteur") << false << false;
        // In a custom role each permission opens its own action: depense gives the button but no
        // menu, and caisse, in the next row, the reverse.
        QTest::newRow("sur mesure: dépense seule") << orgRole("perso", {{"depense", true}}) << false << true;
        QTest::newRow("sur mesure: caisse") << orgRole("perso", {{"caisse", true}}) << true << false;
    }
    void actions()
    {
        QFETCH(Json, org);
        QFETCH(bool, menu);
        QFETCH(bool, depense);
        const caisse::ActionsCaisse a = caisse::actionsCaisse(org);
        QCOMPARE(a.menu, menu);
        QCOMPARE(a.depense, depense);
    }

    // --- Transfers -----------------------------------------------------------

    void candidats()
    {
        // The inactive box stands between the two active ones, which shows that it is dropped and
        // that the others keep their order.
        const Json l = Json::array(
            {boite("a", "physique"), boite("x", "physique", "CDF", {{"actif", false}}), boite("b", "banque")});
        const Json c = caisse::candidatsTransfert(l);
        QCOMPARE(c.size(), size_t(2));
        QCOMPARE(json::texte(c[0], "id"), QStringLiteral("a"));
        QCOMPARE(json::texte(c[1], "id"), QStringLiteral("b"));
        // The second argument only picks the wording, boxes when true and funds when false; two
        // candidates are enough in both cases.
        QVERIFY(!caisse::refusCandidats(c, true));
        QCOMPARE(*caisse::refusCandidats(Json::array({l[0]}), false), QStringLiteral("Il faut au moins deux fonds."));
        QCOMPARE(*caisse::refusCandidats(Json::array(), true), QStringLiteral("Il faut au moins deux caisses."));
        // An id that is not in the list and an entry without a type both count as physical.
        QCOMPARE(caisse::typeDe(c, QStringLiteral("inconnue")), QStringLiteral("physique"));
        QCOMPARE(caisse::typeDe(Json::array({Json{{"id", "s"}}}), QStringLiteral("s")), QStringLiteral("physique"));
    }

    void devisesTransfert()
    {
        caisse::ParCle<caisse::Caisse> pots;
        // Indexing creates an empty pot: here the presence of the key is enough for a currency to
        // be offered, whatever the amount.
        pots[QStringLiteral("CDF")];
        pots[QStringLiteral("EUR")];
        // Without currency settings, the main currency and those of the pots are still offered.
        QCOMPARE(caisse::devisesTransfert(nullptr, QStringLiteral("CDF"), pots), (QStringList{"CDF", "EUR"}));
        const InfoDevises d({"USD", "CDF"}, {}, {}, Json());
        // The main currency comes first, then the other configured one, then EUR, known from the
        // pots alone. CDF is in both sources and appears once.
        QCOMPARE(caisse::devisesTransfert(&d, QStringLiteral("USD"), pots), (QStringList{"USD", "CDF", "EUR"}));
        // A new box is offered the configured currencies only, so EUR is missing here; without
        // settings, the main currency alone remains.
        QCOMPARE(caisse::devisesNouvelleCaisse(&d, QStringLiteral("USD")), (QStringList{"USD", "CDF"}));
        QCOMPARE(caisse::devisesNouvelleCaisse(nullptr, QStringLiteral("XAF")), (QStringList{"XAF"}));
    }

    // The channel, which rows carry the transaction and the refusals.
    void transfertEntreCaisses_data()
    {
        QTest::addColumn<Json>("source");
        QTest::addColumn<Json>("destination");
        QTest::addColumn<QString>("canal");
        QTest::addColumn<QString>("operateur");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("refus");
        QTest::addColumn<bool>("sortieTransaction");
        QTest::addColumn<bool>("entreeTransaction");
        // One box of each kind with an operator, plus a second mobile money box, a second cash box
        // and a bank without an operator for the special cases.
        const Json mm = boite("mm", "mobile_money", "CDF", {{"operateur", "Airtel Money"}});
        const Json mm2 = boite("mm2", "mobile_money", "CDF", {{"operateur", "M-Pesa"}});
        const Json ph = boite("ph", "physique");
        const Json ph2 = boite("ph2", "physique");
        const Json bq = boite("bq", "banque", "CDF", {{"operateur", "Rawbank"}});
        const Json bqSans = boite("bqs", "banque");
        // One mobile money side is enough to set the channel and operator. The transaction goes on
        // that side's row, here the outgoing one, and the cash side keeps none.
        QTest::newRow("mobile money vers physique") << mm << ph << "mobile_money"
                                                    << "Airtel Money"
                                                    << "TX12345"
                                                    << ""
                                                    << "" << true << false;
        // The reference is required on this channel, and the refusal comes before any row is built
        // into a result worth checking.
        QTest::newRow("mobile money sans référence")
            << mm << ph << "mobile_money"
            << "Airtel Money"
            << ""
            << ""
            << "Indique le numéro de la transaction Mobile Money (au moins 4 caractères)." << false << false;
        // A bank on either side outranks mobile money: the channel and operator are the bank's,
        // and only the bank's row carries the transaction.
        QTest::newRow("mobile money vers banque") << mm << bq << "banque"
                                                  << "Rawbank"
                                                  << "VIR-0099"
                                                  << "Avis de virement reçu"
                                                  << "" << false << true;
        // For a bank the reference is not enough: with an empty message and no other proof the
        // transfer is refused.
        QTest::newRow("banque sans preuve")
            << bq << mm << "banque"
            << "Rawbank"
            << "VIR-0099"
            << ""
            << "Opération bancaire : joins la preuve (photo du bordereau ou message de la banque)." << false << false;
        // With two mobile money boxes the source's operator is used, Airtel Money and not M-Pesa,
        // and both rows carry the transaction.
        QTest::newRow("deux mobile money") << mm << mm2 << "mobile_money"
                                           << "Airtel Money"
                                           << "TX12345"
                                           << ""
                                           << "" << true << true;
        // A bank without an operator lends its name instead: BQS is the box's name, built from its
        // id.
        QTest::newRow("banque sans opérateur") << ph << bqSans << "banque"
                                               << "BQS"
                                               << "VIR-1"
                                               << "Bordereau 1 déposé"
                                               << "" << false << true;
        // Between two cash boxes there is no transaction, so neither a reference nor a proof is
        // asked for.
        QTest::newRow("deux physiques") << ph << ph2 << "especes"
                                        << ""
                                        << ""
                                        << ""
                                        << "" << false << false;
    }
    void transfertEntreCaisses()
    {
        QFETCH(Json, source);
        QFETCH(Json, destination);
        QFETCH(QString, canal);
        QFETCH(QString, operateur);
        QFETCH(QString, reference);
        QFETCH(QString, message);
        QFETCH(QString, refus);
        QFETCH(bool, sortieTransaction);
        QFETCH(bool, entreeTransaction);
        caisse::SaisieTransfert s;
        s.source = json::texte(source, "id");
        s.destination = json::texte(destination, "id");
        s.devise = QStringLiteral("USD"); // neither box holds it: taken as typed
        // Typed with a space between thousands and a decimal comma; it must come out as 3000.5 in
        // the rows.
        s.texteMontant = QStringLiteral("3 000,5");
        s.motif = QStringLiteral("  Dépôt  ");
        caisse::CadreTransfert c;
        // The day and the three ids are supplied from outside, which makes the resulting rows
        // predictable enough to compare whole.
        c.orgId = QStringLiteral("o1");
        c.utilisateur = QStringLiteral("u1");
        c.aujourdhui = QDate(2025, 4, 2);
        c.candidats = Json::array({source, destination});
        c.transfertId = QStringLiteral("t1");
        c.idSortie = QStringLiteral("s1");
        c.idEntree = QStringLiteral("e1");
        // Sets the channel and operator from the two boxes. The reference and message, which a
        // person types, are filled in afterwards.
        caisse::majCanal(s.paiement, c.candidats, s.source, s.destination);
        QCOMPARE(s.paiement.canal, canal);
        QCOMPARE(s.paiement.operateur, operateur);
        s.paiement.reference = reference;
        s.paiement.message = message;
        const caisse::DecisionTransfert d = caisse::deciderTransfert(s, c);
        QCOMPARE(d.refus.value_or(QString()), refus);
        if (!refus.isEmpty())
            return;
        // Keys without a value are expected as an explicit null and not left out. caisse_id comes
        // last, after the transfert_id shared by both rows.
        const Json sortieAttendue{{"id", "s1"}, {"organisation_id", "o1"}, {"membre_id", nullptr},
            {"type", "transfert_sortie"}, {"devise_code", "USD"}, {"montant", 3000.5}, {"cree_par", "u1"},
            {"details", nullptr}, {"date_mouvement", "2025-04-02"}, {"transfert_id", "t1"},
            {"caisse_id", s.source.toStdString()}};
        Json sortie = d.sortie;
        QCOMPARE(json::texte(d.entree, "transfert_id"), QStringLiteral("t1"));
        QCOMPARE(json::texte(d.entree, "type"), QStringLiteral("transfert_entree"));
        QCOMPARE(json::texte(d.entree, "caisse_id"), s.destination);
        // The details differ from row to row and are checked apart. Assigning to a key that exists
        // keeps its place, so the order of keys can still be compared.
        sortie["details"] = nullptr;
        QCOMPARE(sortie.dump(), sortieAttendue.dump()); // keys in order
        // A failing QCOMPARE in here leaves the lambda and not the test, so the second row is
        // still checked after a failure on the first.
        const auto verifier = [&](const Json &ligne, bool transaction) {
            const Json &det = ligne.at("details");
            QStringList cles;
            for (auto it = det.begin(); it != det.end(); ++it)
                cles << QString::fromStdString(it.key());
            if (!transaction) {
                // Without a transaction the details hold the reason and the kind of transfer, and
                // no empty channel or reference.
                QCOMPARE(cles, (QStringList{"motif", "genre"}));
            } else {
                QCOMPARE(cles.first(), QStringLiteral("canal"));
                QCOMPARE(json::texte(det, "canal"), canal);
                QCOMPARE(json::texte(det, "reference"), reference);
                // Every row that carries the transaction has the same payment group, the one of
                // the input, which ties it to its proof.
                QCOMPARE(json::texte(det, "groupe_paiement"), s.paiement.groupePaiement);
                // The reason and kind are added after the payment's own keys, so they stay last.
                QCOMPARE(cles.mid(cles.size() - 2), (QStringList{"motif", "genre"}));
            }
            QCOMPARE(json::texte(det, "motif"), QStringLiteral("Dépôt"));
            QCOMPARE(json::texte(det, "genre"), QStringLiteral("caisses"));
        };
        verifier(d.sortie, sortieTransaction);
        verifier(d.entree, entreeTransaction);
    }

    // Between funds: the amount read exactly in the chosen currency, the
    // source fund's balance to the minor unit (beyond it the person is
    // asked, never refused); then the plain refusals in their order.
    void transfertEntreFonds_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("motif");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<QString>("refus");
        QTest::addColumn<QString>("question");
        QTest::addColumn<double>("valeur");
        // The balance is 150025 units and the amount converts to 150025, so nothing is left over
        // to ask about.
        QTest::newRow("exactement le solde") << "f1"
                                             << "f2"
                                             << "1 500,25"
                                             << "Équilibre"
                                             << "CDF"
                                             << ""
                                             << "" << 1500.25;
        // 150026 units against 150025: one unit over is enough for a question, but there is no
        // refusal and the rows are still made.
        QTest::newRow("une unité de trop")
            << "f1"
            << "f2"
            << "1500,26"
            << "Équilibre"
            << "CDF"
            << ""
            << "Le fonds « Épargne » n'a que 1 500,25 CDF pour une sortie de 1 500,26 CDF : continuer quand même ?"
            << 1500.26;
        // The fund holds CDF only, so its USD balance reads as zero and is not made up from the
        // CDF.
        QTest::newRow("autre devise vide")
            << "f1"
            << "f2"
            << "1"
            << "Équilibre"
            << "USD"
            << ""
            << "Le fonds « Épargne » n'a que 0,00 USD pour une sortie de 1,00 USD : continuer quand même ?" << 1.0;
        // The second fund has no name, so the sentence drops the quotation marks instead of
        // showing them empty.
        QTest::newRow("fonds sans nom")
            << "f2"
            << "f1"
            << "3"
            << "Équilibre"
            << "CDF"
            << ""
            << "Le fonds n'a que 0,00 CDF pour une sortie de 3,00 CDF : continuer quand même ?" << 3.0;
        // The amount and reason are empty too, so this refusal shows that the two ends are
        // compared before anything else.
        QTest::newRow("même fonds") << "f1"
                                    << "f1"
                                    << ""
                                    << ""
                                    << "CDF"
                                    << "Choisis deux éléments différents."
                                    << "" << 0.0;
        // Unreadable, zero and missing-reason inputs share one sentence, and a reason made of
        // spaces counts as missing.
        QTest::newRow("montant illisible") << "f1"
                                           << "f2"
                                           << "abc"
                                           << "Équilibre"
                                           << "CDF"
                                           << "Indique le montant et le motif du transfert."
                                           << "" << 0.0;
        QTest::newRow("montant nul") << "f1"
                                     << "f2"
                                     << "0"
                                     << "Équilibre"
                                     << "CDF"
                                     << "Indique le montant et le motif du transfert."
                                     << "" << 0.0;
        QTest::newRow("motif vide") << "f1"
                                    << "f2"
                                    << "10"
                                    << "   "
                                    << "CDF"
                                    << "Indique le montant et le motif du transfert."
                                    << "" << 0.0;
        // Never rounded to a payable amount nor cut to a figure that fits.
        QTest::newRow("trop précis") << "f1"
                                     << "f2"
                                     << "10,005"
                                     << "Équilibre"
                                     << "CDF"
                                     << "Montant trop précis : en CDF, 2 décimales au plus."
                                     << "" << 0.0;
        // The text is a readable number but has no value in 64-bit minor units, so it gets a
        // refusal of its own instead of "Indique le montant".
        QTest::newRow("trop grand") << "f1"
                                    << "f2"
                                    << "1e30"
                                    << "Équilibre"
                                    << "CDF" << Montant::texteTropGrand(QStringLiteral("CDF"), 2) << "" << 0.0;
    }
    void transfertEntreFonds()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QString, montant);
        QFETCH(QString, motif);
        QFETCH(QString, devise);
        QFETCH(QString, refus);
        QFETCH(QString, question);
        QFETCH(double, valeur);
        caisse::SaisieTransfert s;
        // Boxes are the default mode, which transfertEntreCaisses uses unchanged, so a transfer
        // between funds has to be asked for.
        s.entreCaisses = false;
        s.source = source;
        s.destination = destination;
        s.devise = devise;
        s.texteMontant = montant;
        s.motif = motif;
        caisse::CadreTransfert c;
        c.orgId = QStringLiteral("o1");
        c.aujourdhui = QDate(2025, 4, 2);
        c.candidats = Json::array({Json{{"id", "f1"}, {"nom", "Épargne"}}, Json{{"id", "f2"}}});
        // Balances are given in minor units, so this is 1500.25 CDF for f1. f2 has no entry and
        // counts as empty.
        c.soldesFonds[QStringLiteral("f1")][QStringLiteral("CDF")] = 150025;
        c.transfertId = QStringLiteral("t9");
        caisse::majCanal(s.paiement, c.candidats, s.source, s.destination);
        const caisse::DecisionTransfert d = caisse::deciderTransfert(s, c);
        QCOMPARE(d.refus.value_or(QString()), refus);
        if (!refus.isEmpty())
            return;
        QCOMPARE(d.question.phrase, question);
        // No question means go ahead and a question means ask; going beyond the balance is not
        // among the refusals.
        QCOMPARE(d.question.issue, question.isEmpty() ? moyens::Issue::Aller : moyens::Issue::Demander);
        QVERIFY(d.moyen);
        QCOMPARE(d.moyen->montant.valeur(), valeur);
        QCOMPARE(json::texte(d.sortie, "fonds_id"), source);
        QCOMPARE(json::texte(d.entree, "fonds_id"), destination);
        // Rows between funds name a fund and no box, so the transfer does not move a box's
        // expected money.
        QVERIFY(!d.sortie.contains("caisse_id"));
        // Comparing the text also checks that no channel or reference slipped in and that the keys
        // keep their order.
        QCOMPARE(d.entree.at("details").dump(), Json({{"motif", "Équilibre"}, {"genre", "fonds"}}).dump());
        QCOMPARE(json::nombre(d.sortie, "montant"), valeur);
        // The note the confirmed answer leaves on the source row.
        if (!question.isEmpty())
            QVERIFY(moyens::noteConfirmee(QString(), *d.moyen)
                        .startsWith(QStringLiteral("Sortie confirmée au-delà du solde : Le fonds")));
    }

    // --- New box ---------------------------------------------------------------

    void vocabulaire()
    {
        // Codes and labels are compared as one ordered list, so a changed order fails as well as a
        // changed word.
        QStringList t;
        for (const auto &[code, libelle] : caisse::typesCaisse())
            t << code + QLatin1Char('=') + libelle;
        QCOMPARE(t, (QStringList{"physique=Physique", "banque=Banque", "mobile_money=Mobile money"}));
        // The first operator is also the one a new box starts with, as nouvelleCaisse checks.
        QCOMPARE(caisse::operateursMobileMoney(),
            (QStringList{"M-Pesa", "Orange Money", "Airtel Money", "Afrimoney", "Autre"}));
    }

    void nouvelleCaisse_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("titulaire");
        QTest::addColumn<QString>("attendu"); // the row's dump; empty: none
        // A name made of spaces gives no row, even though the other fields are filled in.
        QTest::newRow("nom blanc") << "   "
                                   << "banque"
                                   << "1"
                                   << "x"
                                   << "";
        // A cash box has no account, so the number and holder typed here are dropped, and no
        // operator is written. The name is trimmed.
        QTest::newRow("physique sans numéro ni titulaire")
            << " Coffre "
            << "physique"
            << "0991"
            << "Amani"
            << R"({"id":"c1","organisation_id":"o1","nom":"Coffre","type":"physique","devise_code":"CDF"})";
        // The operator comes from the input's default and is not guessed from the name, which
        // mentions Airtel. The number is trimmed and the empty holder left out.
        QTest::newRow("mobile money, opérateur par défaut")
            << "Airtel groupe"
            << "mobile_money"
            << " 0990001122 "
            << ""
            << R"({"id":"c1","organisation_id":"o1","nom":"Airtel groupe","type":"mobile_money","devise_code":"CDF","operateur":"M-Pesa","numero_compte":"0990001122"})";
        // A bank's operator is the name of the box, so the M-Pesa still held by the input does not
        // leak into the row.
        QTest::newRow("banque nommée")
            << "Compte bancaire"
            << "banque"
            << ""
            << " Groupe Umoja "
            << R"({"id":"c1","organisation_id":"o1","nom":"Compte bancaire","type":"banque","devise_code":"CDF","operateur":"Compte bancaire","titulaire":"Groupe Umoja"})";
        // A number made of spaces leaves the key out altogether; it is not stored as an empty
        // string.
        QTest::newRow("champs vides")
            << "Rawbank"
            << "banque"
            << "  "
            << ""
            << R"({"id":"c1","organisation_id":"o1","nom":"Rawbank","type":"banque","devise_code":"CDF","operateur":"Rawbank"})";
    }
    void nouvelleCaisse()
    {
        QFETCH(QString, nom);
        QFETCH(QString, type);
        QFETCH(QString, numero);
        QFETCH(QString, titulaire);
        QFETCH(QString, attendu);
        caisse::SaisieCaisse s;
        // The starting values are checked before the table's values replace them. The operator is
        // not set afterwards, so the rows rely on this default.
        QCOMPARE(s.type, QStringLiteral("banque"));
        QCOMPARE(s.operateur, QStringLiteral("M-Pesa"));
        s.nom = nom;
        s.type = type;
        s.devise = QStringLiteral("CDF");
        s.numero = numero;
        s.titulaire = titulaire;
        const auto l = caisse::ligneCaisse(s, QStringLiteral("o1"), QStringLiteral("c1"));
        // Comparing the dumps checks the order of the keys and the absence of extra ones, not just
        // the values.
        QCOMPARE(l ? QString::fromStdString(l->dump()) : QString(), attendu);
    }

private:
    // Held by pointer so that init and cleanup can create and destroy it around each run instead
    // of keeping one for the whole class.
    std::unique_ptr<EnvironnementTest> m_env;
};

// Runs with no GUI application, since the view's values are plain strings, tones and flags that
// need no window.
QTEST_GUILESS_MAIN(TestCaisseVue)
#include "tst_caisse_vue.moc"
