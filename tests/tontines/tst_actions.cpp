// What the cycle page decides: controls per status and rights, the
// designation's parameters and message, the amounts and texts of a
// contribution and a payout, the movement row and the proof of distribution.

#include "support/environnement.h"
#include "engine/credits.h"
#include "tontines/actions.h"

#include <QtTest>

namespace {

// Fixtures are written as raw JSON text; the explicit std::string settles which kind of text the
// decoder receives, as other tests hand it a QString.
Json lit(const char *texte)
{
    return json::decoder(std::string(texte));
}

// Each entry of participants is one hand, not one member: {"A", "A", "B"} gives A two hands and
// the cycle three tours, and at 500 a hand A owes 1 000 per tour. The id t1 is the one that cotA
// and ligneTour write as tontine_id, so the three must change together.
Json cycleDe(const QStringList &participants, double montant, const QString &mode = QStringLiteral("enchere"))
{
    Json p = Json::array();
    for (const QString &x : participants)
        p.push_back(u8(x));
    return Json{{"id", "t1"}, {"nom", "Likelemba"}, {"montant", montant}, {"devise_code", "USD"},
        {"frequence", "mensuelle"}, {"mode_ordre", u8(mode)}, {"participants", p}, {"date_debut", "2026-01-31"},
        {"statut", "active"}};
}

// The movement is tied to its tour by the details alone, and one movement may cover several hands
// of a member, as A's 2 000 does in the payout test.
Json cotA(const QString &membre, int tour, double montant)
{
    return Json{{"type", "cotisation_tontine"}, {"membre_id", u8(membre)}, {"montant", montant},
        {"details", {{"tontine_id", "t1"}, {"tour", tour}}}};
}

// A tour that has its beneficiary: numero counts from 1, and the bid and the fee are amounts that
// come off the collected money when the payout is worked out.
Json ligneTour(int n, const QString &b, double enchere, double frais)
{
    return Json{
        {"tontine_id", "t1"}, {"numero", n}, {"beneficiaire_id", u8(b)}, {"enchere", enchere}, {"frais", frais}};
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data is no test itself: it
// fills the table of the slot with the same name, which then runs once per row and fetches the
// columns by name and exact type.
class TestActions : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementTest> m_env;

private slots:
    // Runs before each test function and again before each data row, so no row inherits the
    // environment of the row before it.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    // Destroys the environment as soon as the row ends. Left to the next init, the new one would
    // be built before the assignment destroyed the old one, and two would exist at once.
    void cleanup() { m_env.reset(); }

    void controles_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("designer");
        QTest::addColumn<bool>("cotiser");
        QTest::addColumn<bool>("verser");
        QTest::addColumn<bool>("gestion");
        QTest::addColumn<QString>("bouton");
        QTest::newRow("active") << "active" << true << true << true << true << "Suspendre la tontine";
        // Suspending stops what moves the cycle forward, the designation and the contributions,
        // while the payout and the management stay open.
        QTest::newRow("suspendue") << "suspendue" << false << false << true << true << "Reprendre la tontine";
        // A finished cycle can still pay out what it owes, but its management is closed and an
        // empty text stands for no status button.
        QTest::newRow("terminee") << "terminee" << false << false << true << false << "";
    }
    void controles()
    {
        QFETCH(QString, statut);
        QFETCH(bool, designer);
        QFETCH(bool, cotiser);
        QFETCH(bool, verser);
        QFETCH(bool, gestion);
        QFETCH(QString, bouton);
        // All three rights are granted here, so the status alone explains the differences between
        // the rows.
        const auto c = tontine::controles(statut, true, true, true);
        QCOMPARE(c.designer, designer);
        QCOMPARE(c.cotiser, cotiser);
        QCOMPARE(c.verser, verser);
        QCOMPARE(c.gestion, gestion);
        QCOMPARE(c.boutonStatut, bouton);
        // Without the rights, nothing but the designation of the bureau.
        const auto sans = tontine::controles(statut, false, false, false);
        // The payout goes too, although each of the three statuses allows it when the rights are
        // there.
        QVERIFY(!sans.designer && !sans.cotiser && !sans.verser && !sans.gestion && sans.boutonStatut.isEmpty());
    }

    // The bid field is read by a pair of functions: lireEnchere gives a number and falls back to
    // 0, lectureEnchere gives the message to show, empty when the text is acceptable. The number
    // alone cannot tell "abc" from an empty field, so the message has to be looked at first.
    void designation()
    {
        QCOMPARE(tontine::lireEnchere("", "CDF", 2), 0.0);
        QCOMPARE(tontine::lireEnchere("abc", "CDF", 2), 0.0);
        QCOMPARE(tontine::lireEnchere("-5", "CDF", 2), 0.0);
        // A space separates the thousands and a comma the decimals, so "1 500,5" is 1500.5.
        QCOMPARE(tontine::lireEnchere("1 500,5", "CDF", 2), 1500.5);
        // What is no bid is said, never taken as no bid.
        QCOMPARE(tontine::lectureEnchere("", "CDF", 2), QString());
        // An empty message means accepted. QString equality treats null and empty as the same, so
        // these comparisons do not tell the two apart.
        QCOMPARE(tontine::lectureEnchere("1 500,5", "CDF", 2), QString());
        QCOMPARE(tontine::lectureEnchere("abc", "CDF", 2),
            QStringLiteral("Enchère : indique un montant en chiffres (par exemple 1 500,50)."));
        // These are three letters O after the 5, not zeros; reading must not stop at the 5 and
        // accept it.
        QCOMPARE(tontine::lectureEnchere("5OOO", "CDF", 2),
            QStringLiteral("Enchère : indique un montant en chiffres (par exemple 1 500,50)."));
        // The sign is the typographic minus U+2212, not the ASCII hyphen used above. It has to be
        // recognised as a sign, or the text would get the message about digits instead.
        QCOMPARE(tontine::lectureEnchere("−5", "CDF", 2), QStringLiteral("Enchère : indique un montant positif."));
        QVERIFY(tontine::lectureEnchere("5.000", "CDF", 2).startsWith(u"Enchère : « 5.000 »"));
        // Read at the cycle's decimals: none in RWF, never rounded.
        QCOMPARE(tontine::lectureEnchere("1,5", "RWF", 0),
            QStringLiteral("Enchère : montant trop précis : en RWF, pas de décimales."));
        // The same text that RWF refuses with 0 decimals is a plain 1.5 with 2: the last argument
        // decides, and 12,345 fails below because it has three.
        QCOMPARE(tontine::lireEnchere("1,5", "CDF", 2), 1.5);
        QCOMPARE(tontine::lectureEnchere("12,345", "CDF", 2),
            QStringLiteral("Enchère : montant trop précis : en CDF, 2 décimales au plus."));
        // The dialog's own rule comes after the field's reading.
        QCOMPARE(tontine::refusDesignation(false, false, false).value_or(QString()),
            QStringLiteral("Choisis le gagnant de l'enchère."));
        // The first flag makes the third one count: with it set, a missing third flag is refused
        // even though the second is there.
        QCOMPARE(tontine::refusDesignation(true, true, false).value_or(QString()),
            QStringLiteral("Choisis le membre et la décision adoptée."));
        // With the first flag unset the second is enough, whatever the third says; with it set,
        // the second and third together are accepted.
        QVERIFY(!tontine::refusDesignation(false, true, false));
        QVERIFY(!tontine::refusDesignation(true, true, true));
        const Json p = tontine::parametresDesignation(
            "t1", QStringLiteral("m2"), tontine::lireEnchere("", "CDF", 2), std::nullopt);
        // Comparing the dumped text also pins the order of the keys, which is that of insertion
        // (sorted, p_beneficiaire would come first), the 0.0 sent for an empty bid, and the
        // absence of p_decision when no decision is given.
        QCOMPARE(QString::fromStdString(p.dump()),
            QStringLiteral(R"({"p_tontine":"t1","p_beneficiaire":"m2","p_enchere":0.0})"));
        const Json sans = tontine::parametresDesignation("t1", std::nullopt, 0, QStringLiteral("d7"));
        // A missing beneficiary is sent as an explicit null, unlike a missing decision, whose key
        // is left out.
        QVERIFY(sans["p_beneficiaire"].is_null());
        QCOMPARE(json::texte(sans, "p_decision"), QStringLiteral("d7"));
        QCOMPARE(tontine::libelleDesignation("tirage"), QStringLiteral("Tirer au sort"));
        QCOMPARE(tontine::libelleDesignation("priorite"), QStringLiteral("Priorité votée"));
        QCOMPARE(tontine::libelleDesignation("fixe"), QStringLiteral("Désigner"));
    }

    void messageDesignation_data()
    {
        QTest::addColumn<QString>("reponse");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        // The draw is mentioned for the mode tirage; the row after it has the same answer in the
        // mode fixe and gets the name alone.
        QTest::newRow("tirage") << R"({"numero":3,"nom":"Awa"})"
                                << "tirage"
                                << "Tour 3 : Awa (tiré au sort par le serveur).";
        QTest::newRow("fixe") << R"({"numero":3,"nom":"Awa"})"
                              << "fixe"
                              << "Tour 3 : Awa.";
        QTest::newRow("sans nom") << R"({"numero":2})"
                                  << "enchere"
                                  << "Tour 2 : bénéficiaire désigné.";
        // An answer that is not an object gives neither number nor name. The number's place stays
        // empty, hence the two spaces before the colon.
        QTest::newRow("pas un objet") << "[1]"
                                      << "negocie"
                                      << "Tour  : bénéficiaire désigné.";
    }
    void messageDesignation()
    {
        QFETCH(QString, reponse);
        QFETCH(QString, mode);
        QFETCH(QString, message);
        QCOMPARE(tontine::messageDesignation(json::decoder(reponse), mode), message);
    }

    // A designation whose answer was lost is known done once the cycle
    // shows its tour with a beneficiary; its kept choices read back, an
    // unreadable tour counting as none.
    void designationFaite_data()
    {
        QTest::addColumn<QString>("choix");
        QTest::addColumn<int>("tours"); // tours designated on the cycle
        QTest::addColumn<bool>("faite");
        // Tour 2 is among the two designated tours, so the lost answer had in fact been carried
        // out.
        QTest::newRow("tour désigné") << R"({"tour":2,"membre":"B","decision":null})" << 2 << true;
        QTest::newRow("tour pas encore désigné") << R"({"tour":2,"membre":null,"decision":null})" << 1 << false;
        QTest::newRow("aucun tour") << R"({"tour":1})" << 0 << false;
        // Two tours are designated, yet "deux" is not a number: with no tour to look for, the
        // designation cannot be called done.
        QTest::newRow("tour illisible") << R"({"tour":"deux"})" << 2 << false;
        QTest::newRow("choix vides") << R"({})" << 2 << false;
    }
    void designationFaite()
    {
        QFETCH(QString, choix);
        QFETCH(int, tours);
        QFETCH(bool, faite);
        const Json c = cycleDe({"A", "B", "C"}, 100, "priorite");
        Json lignes = Json::array();
        // Tours count from 1 and the list from 0, hence n - 1; a row asking for more than three
        // tours would run past the end of the list.
        for (int n = 1; n <= tours; ++n)
            lignes.push_back(ligneTour(n, QStringList{"A", "B", "C"}.at(n - 1), 0, 0));
        const tontine::ChoixDesignation lu = tontine::depuisChoix(json::decoder(choix));
        QCOMPARE(tontine::designationFaite(lu, tontine::etatTontine(c, lignes, Json::array())), faite);
        // What is kept reads back as it was.
        const tontine::ChoixDesignation relu = tontine::depuisChoix(tontine::versChoix(lu));
        // The two readings are compared with each other, not with the row's text: "deux" was
        // already dropped by the first reading, and that absence must survive being written and
        // read again.
        QCOMPARE(relu.tour, lu.tour);
        QCOMPARE(relu.membre, lu.membre);
        QCOMPARE(relu.decision, lu.decision);
    }

    // A member with 2 hands stays offered until both are designated.
    void membresOfferts()
    {
        const Json c = cycleDe({"A", "A", "B", "C"}, 100, "priorite");
        EtatTontine un = tontine::etatTontine(c, Json::array({ligneTour(1, "A", 0, 0)}), Json::array());
        // A has 2 hands less 1 designation, so 1 is left and A is offered, once. In the second
        // state 2 less 2 leaves none.
        QCOMPARE(tontine::membresOfferts(un), QStringList({"A", "B", "C"}));
        EtatTontine deux =
            tontine::etatTontine(c, Json::array({ligneTour(1, "A", 0, 0), ligneTour(2, "A", 0, 0)}), Json::array());
        QCOMPARE(tontine::membresOfferts(deux), QStringList({"B", "C"}));
    }

    void noms()
    {
        const auto n = tontine::nomsMembres(lit(R"([{"id":"m1","numero":4,"nom_complet":"Awa"},{"id":"m2"}])"));
        QCOMPARE(n.value("m1"), QStringLiteral("4. Awa"));
        // A member without number or name still gets an entry, made of the bare separator; only an
        // id absent from the table falls back to the id itself.
        QCOMPARE(n.value("m2"), QStringLiteral(". "));
        QCOMPARE(tontine::nomOuId(n, "m9"), QStringLiteral("m9"));
    }

    // The whole remaining due in one movement; the row's keys in order.
    void cotisation()
    {
        const Json c = cycleDe({"A", "A", "B"}, 500);
        const EtatTontine e = tontine::etatTontine(c, Json::array(), Json::array({cotA("A", 1, 300)}));
        // A holds two hands of 500, owes 1 000 and has paid 300, which leaves 700. The state has a
        // first tour to ask about even though no tour row was given.
        const double montant = e.reste(e.tours[0], "A");
        QCOMPARE(montant, 700.0);
        // The first box has no actif key and counts as active; the second is dropped because the
        // key is false.
        const Json caisses = lit(R"([{"id":"k1","type":"especes"},{"id":"k2","type":"coffre","actif":false}])");
        QVERIFY(!tontine::avecCaisseExterne(tontine::caissesActives(caisses)));
        QCOMPARE(tontine::caissesActives(caisses).size(), size_t(1));
        // The braces give, in order, the type, the member, the tour, the amount and the payment
        // capture. With no capture, the row below has no caisse_id.
        const Json ligne = tontine::ligneMouvement(Json{{"id", "org-1"}}, c,
            {"cotisation_tontine", "A", 1, montant, std::nullopt}, "mv-1", "u-1", "2026-02-01");
        QCOMPARE(QString::fromStdString(ligne.dump()),
            QStringLiteral(
                R"({"id":"mv-1","organisation_id":"org-1","membre_id":"A","type":"cotisation_tontine",)"
                R"("devise_code":"USD","montant":700.0,"cree_par":"u-1",)"
                R"("details":{"tontine_id":"t1","tour":1,"tontine":"Likelemba"},"date_mouvement":"2026-02-01"})"));
        // One mobile_money box in the list is enough, even after a cash box.
        QVERIFY(tontine::avecCaisseExterne(lit(R"([{"id":"k1","type":"especes"},{"id":"k3","type":"mobile_money"}])")));
    }

    // A payout with a capture: its box, then its details before the cycle's.
    void versementAvecCaisse()
    {
        InfoPaiement p = InfoPaiement::especes();
        p.caisseId = QStringLiteral("k1");
        // The cycle has a single hand of 10, yet tour 2 and 8 500 are accepted: the row is built
        // from the values given, without checking them against the cycle.
        const Json ligne = tontine::ligneMouvement(Json{{"id", "org-1"}}, cycleDe({"A"}, 10),
            {"versement_tontine", "A", 2, 8500, p}, "mv-2", "u-1", "2026-02-01");
        QCOMPARE(json::texte(ligne, "caisse_id"), QStringLiteral("k1"));
        // The capture's canal comes first and the cycle's three keys follow; the dumped text fixes
        // that order.
        QCOMPARE(QString::fromStdString(ligne["details"].dump()),
            QStringLiteral(R"({"canal":"especes","tontine_id":"t1","tour":2,"tontine":"Likelemba"})"));
        // The bank is first in the list but is passed over for the cash box.
        QCOMPARE(tontine::premiereCaissePhysique(lit(R"([{"id":"k3","type":"banque"},{"id":"k1","type":"especes"}])"))
                     .value_or(""),
            QStringLiteral("k1"));
    }

    // 10 hands of 1 000: a bid of 1 000 and a fee of 500.
    void versement_data()
    {
        QTest::addColumn<QString>("mouvements");
        QTest::addColumn<double>("net");
        QTest::addColumn<QString>("texte");
        // Participants: A twice, then B to I once.
        QTest::newRow("tout collecté")
            << R"([{"m":"A","v":2000},{"m":"B","v":1000},{"m":"C","v":1000},{"m":"D","v":1000},{"m":"E","v":1000},{"m":"F","v":1000},{"m":"G","v":1000},{"m":"H","v":1000},{"m":"I","v":1000}])"
            << 8500.0
            << QStringLiteral("À 1. Awa : 8 500,00 USD (collecte 10 000,00 − enchère 1 000,00 − frais 500,00).");
        // Seven payments of 1 000 make 7 000; less the bid of 1 000 and the fee of 500, 5 500 is
        // left. The deductions are taken in full from what was collected, not in proportion.
        QTest::newRow("7 000 collectés, 4 mains impayées")
            << R"([{"m":"A","v":1000},{"m":"B","v":1000},{"m":"C","v":1000},{"m":"D","v":1000},{"m":"E","v":1000},{"m":"F","v":1000},{"m":"G","v":1000}])"
            << 5500.0
            << QStringLiteral(
                   "À 1. Awa : 5 500,00 USD (collecte 7 000,00 − enchère 1 000,00 − frais 500,00).\n\n"
                   "Collecté 7 000,00 sur 10 000,00 attendus.\n\n"
                   "Attention : 4 participant(s) n'ont pas encore cotisé. On ne verse que l'argent collecté.");
    }
    void versement()
    {
        QFETCH(QString, mouvements);
        QFETCH(double, net);
        QFETCH(QString, texte);
        Json mvs = Json::array();
        for (const Json &x : json::decoder(mouvements))
            mvs.push_back(cotA(json::texte(x, "m"), 1, x["v"].get<double>()));
        const Json c = cycleDe({"A", "A", "B", "C", "D", "E", "F", "G", "H", "I"}, 1000);
        const EtatTontine e = tontine::etatTontine(c, Json::array({ligneTour(1, "A", 1000, 500)}), mvs);
        // Tour 1 has a beneficiary and no payout, which makes it the current tour. The dereference
        // relies on that: these fixtures must keep a tour under way.
        const TourTontine &t = *e.enCours();
        // Collected less bid less fee: 10 000 − 1 000 − 500 = 8 500 in the first row.
        QCOMPARE(t.aVerser(), net);
        QCOMPARE(tontine::texteVersement(e, t, "1. Awa"), texte);

        // The proof of the tour just paid.
        const QHash<QString, QString> noms = {{"A", "1. Awa"}};
        // The movements hold no payout yet, so the amount handed over cannot be read from them;
        // tourVerse turns the tour into its paid form before the proof is made.
        const DocNuvra doc = tontine::preuveDistribution(Json{{"nom", "Groupe"}}, e, tontine::tourVerse(t), noms);
        QCOMPARE(doc.titre, QStringLiteral("Preuve de distribution"));
        QCOMPARE(doc.sousTitre, QStringLiteral("Likelemba · tour 1 sur 10"));
        QVERIFY(doc.avecExcel && !doc.estRecu);
        QStringList lignes;
        for (const LigneDoc &l : doc.blocs[0].lignes)
            lignes << l.libelle + QStringLiteral(": ") + l.valeur;
        // The amount handed over has to close the block, whichever lines come before it.
        QCOMPARE(lignes.last(), QStringLiteral("Montant remis: ") + credits::fmtd(net, 2) + QStringLiteral(" USD"));
        QVERIFY(lignes.contains(QStringLiteral("Enchère (reste au groupe): 1 000,00 USD")));
        QVERIFY(lignes.contains(QStringLiteral("Frais retenus: 500,00 USD")));
        // The cells are the name, the hands, the due and the paid amount. A owes 2 × 1 000 in both
        // rows but paid only 1 000 in the second; the test on net (8 500 or 5 500) tells which row
        // is running.
        QCOMPARE(
            doc.blocs[1].rangees[0], QStringList({"1. Awa", "2", "2 000,00", net > 6000 ? "2 000,00" : "1 000,00"}));
        // B is not in the name table and appears under its id. Being second, it also shows that
        // A's two hands share one line.
        QCOMPARE(doc.blocs[1].rangees[1][0], QStringLiteral("B"));
    }

    // From the history: the sum of the tour's payouts.
    void preuveHistorique()
    {
        const Json c = cycleDe({"A", "B"}, 100);
        Json mvs = Json::array({cotA("A", 1, 100), cotA("B", 1, 100)});
        // Here the tour is the text "1", where cotA writes a number; both forms must be matched to
        // tour 1. The two payouts add up to 120 + 80 = 200.
        for (double v : {120.0, 80.0})
            mvs.push_back(Json{{"type", "versement_tontine"}, {"membre_id", "A"}, {"montant", v},
                {"details", {{"tontine_id", "t1"}, {"tour", "1"}}}});
        const EtatTontine e = tontine::etatTontine(c, Json::array({ligneTour(1, "A", 0, 0)}), mvs);
        // The tour is passed as it is, without tourVerse, since its payouts are already among the
        // movements.
        const DocNuvra doc = tontine::preuveDistribution(Json::object(), e, e.tours[0], {});
        QCOMPARE(doc.blocs[0].lignes.size(), 4);
        QCOMPARE(doc.blocs[0].lignes.last().valeur, QStringLiteral("200,00 USD"));
        // The organisation given is an empty object; the first line is kept all the same, with an
        // empty value.
        QCOMPARE(doc.blocs[0].lignes[0].valeur, QString());
        QCOMPARE(doc.blocs[3].lignes[1].valeur, QString(13, QChar(0x2026)));
        // Only the start of the file name is compared; what follows the last dash is left open.
        QVERIFY(doc.fichier.startsWith(QStringLiteral("Preuve tontine - Likelemba - tour 1 - ")));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// after it is required because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestActions)
#include "tst_actions.moc"
