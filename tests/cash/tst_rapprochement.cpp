// The reconciliation's figures on the device and its texts: which boxes,
// the balance up to the end of the period, the period's flows and rows, the
// gap's colour rule, the statement reading and the save's sentences.
#include "base/lignes.h"
#include "cash/rapprochement.h"

#include <QtTest>

namespace {

// Makes one movement row in CDF. The box defaults to the id of kCaisse, so a case counts a row
// without saying so and names a box only to have it left out.
Json mvtR(
    const char *id, const char *type, double montant, const char *date, const char *caisse = "mm1", Json details = {})
{
    Json l{{"id", id}, {"type", type}, {"montant", montant}, {"devise_code", "CDF"}, {"caisse_id", caisse},
        {"date_mouvement", date}};
    // A null details leaves the key out altogether, so the rows of the figures' cases have no
    // "details" at all, not an empty one.
    if (!details.is_null())
        l["details"] = std::move(details);
    return l;
}

const Json kCaisse{{"id", "mm1"}, {"type", "mobile_money"}, {"nom", "M-Pesa"}, {"devise_code", "CDF"}};
// Today lies inside the period on purpose: a row counted as today's then falls between the two
// bounds and shows in the flows as well as in the balance.
const QDate kDu(2025, 4, 1), kAu(2025, 4, 30), kAujourdhui(2025, 4, 20);

// Keeps the order of the list, so comparing its result checks the sorting of the rows along with
// their choice.
QStringList idsR(const std::vector<Valeur> &l)
{
    QStringList r;
    for (const Valeur v : l)
        r << json::texte(v, "id");
    return r;
}

} // namespace

// Qt Test runs each private slot as a test; a slot named with _data fills the table first, and its
// twin then runs once per row of it. Columns are fetched by name, with the type they were added
// with.
class TestRapprochement : public QObject
{
    Q_OBJECT
private slots:
    // A cash box and a box without a type are left out, while "actif" plays no part in the choice.
    // The kept boxes come in the order of the list: b, then m.
    void comptesEligibles()
    {
        const Json caisses = Json::array(
            {Json{{"id", "c"}, {"type", "physique"}}, Json{{"id", "b"}, {"type", "banque"}, {"actif", false}},
                Json{{"id", "m"}, {"type", "mobile_money"}}, Json{{"id", "x"}}});
        const Json r = rapprochement::comptes(caisses);
        QCOMPARE(r.size(), size_t(2));
        QCOMPARE(json::texte(r[0], "id"), QStringLiteral("b")); // closed, still reconciled
        QCOMPARE(json::texte(r[1], "id"), QStringLiteral("m"));
        // A null list, as when no box was copied, gives an empty result rather than an error.
        QVERIFY(rapprochement::comptes(Json()).empty());
    }

    // Each case: the movements, then B, E, S, n and the rows listed.
    void chiffres_data()
    {
        QTest::addColumn<Json>("mv");
        QTest::addColumn<double>("solde");
        QTest::addColumn<double>("entrees");
        QTest::addColumn<double>("sorties");
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("lignes");
        // One row before the period, two inside and one after. Balance at the end of April: 10 000
        // + 500 − 2 000 = 8 500. The March saving counts in the balance but not in the flows, and
        // the 700 of May count nowhere.
        const Json base =
            Json::array({mvtR("e1", "epargne", 10000, "2025-03-10"), mvtR("d1", "depense", 2000, "2025-04-05"),
                mvtR("e2", "epargne", 500, "2025-04-12"), mvtR("e3", "epargne", 700, "2025-05-02")});
        // The rows come newest first: e2 of 12 April stands before d1 of 5 April, though it was
        // recorded after it.
        QTest::newRow("avant, pendant, après la période")
            << base << 8500.0 << 500.0 << 2000.0 << 2 << QStringList{"e2", "d1"};
        // Both added rows are dated inside the period, so counting either would show: 999 more for
        // the other box, 300 more for the fine that is only due.
        Json autre = base;
        autre.push_back(mvtR("o1", "epargne", 999, "2025-04-10", "mm2"));
        autre.push_back(mvtR("n1", "amende_due", 300, "2025-04-10"));
        QTest::newRow("une autre caisse et un type sans argent ne comptent pas")
            << autre << 8500.0 << 500.0 << 2000.0 << 2 << QStringList{"e2", "d1"};
        // Taken as 20 April, the 100 enter both sums (8 500 + 100 and 500 + 100), make a third
        // row, and head the list since 20 April comes after 12 April.
        Json illisible = base;
        illisible.push_back(mvtR("i1", "epargne", 100, "pas une date"));
        QTest::newRow("une date illisible compte pour aujourd'hui")
            << illisible << 8600.0 << 600.0 << 2000.0 << 3 << QStringList{"i1", "e2", "d1"};
        QTest::newRow("sans mouvement") << Json::array() << 0.0 << 0.0 << 0.0 << 0 << QStringList{};
    }
    void chiffres()
    {
        QFETCH(Json, mv);
        QFETCH(double, solde);
        QFETCH(double, entrees);
        QFETCH(double, sorties);
        QFETCH(int, n);
        QFETCH(QStringList, lignes);
        // The same bounds and the same day serve every case; passing today as an argument keeps
        // the results from depending on the clock of the machine.
        const rapprochement::Chiffres c = rapprochement::calculer(Lignes(mv), kCaisse, kDu, kAu, kAujourdhui);
        QCOMPARE(c.solde.valeur(), solde);
        QCOMPARE(c.entrees.valeur(), entrees);
        QCOMPARE(c.sorties.valeur(), sorties);
        QCOMPARE(c.n, n);
        QCOMPARE(idsR(c.lignes), lignes);
        // Also checked for the case without movements, where no row could give a currency: it has
        // to come from the box.
        QCOMPARE(c.solde.devise(), QStringLiteral("CDF"));
    }

    // The count and the list part ways here: n covers the 95 rows, the list stops at 80. All share
    // one date, so the order inside a day decides: from m94 down to m15, which makes 94 − 15 + 1 =
    // 80.
    void auPlus80Lignes()
    {
        Json mv = Json::array();
        // The bytes behind qPrintable last until the end of the statement, long enough for mvtR to
        // copy the id into the row.
        for (int i = 0; i < 95; ++i)
            mv.push_back(mvtR(qPrintable(QStringLiteral("m%1").arg(i)), "epargne", 1, "2025-04-10"));
        const rapprochement::Chiffres c = rapprochement::calculer(Lignes(mv), kCaisse, kDu, kAu, kAujourdhui);
        QCOMPARE(c.n, 95);
        QCOMPARE(int(c.lignes.size()), 80);
        QCOMPARE(json::texte(c.lignes.front(), "id"), QStringLiteral("m94")); // latest recorded first
        QCOMPARE(json::texte(c.lignes.back(), "id"), QStringLiteral("m15"));
    }

    // The 0.0 of the refused texts is a filler: the value is compared only when the text is read.
    void releve_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("lu");
        QTest::addColumn<double>("valeur");
        // Spaces group the thousands and the comma marks the decimals; the next case takes a point
        // as the decimal mark too.
        QTest::newRow("espaces et virgule") << "1 234,50" << true << 1234.5;
        QTest::newRow("point") << "8450.25" << true << 8450.25;
        // A number, yet refused: a statement's balance below zero is not accepted.
        QTest::newRow("négatif") << "-5" << false << 0.0;
        QTest::newRow("texte") << "abc" << false << 0.0;
        QTest::newRow("vide") << "" << false << 0.0;
        // Never read as 5: the thousands mark or the decimals?
        QTest::newRow("milliers ambigus") << "5.000" << false << 0.0;
        QTest::newRow("lettre O") << "5OOO" << false << 0.0;
        // The exponent form is accepted, so a letter in the text does not by itself make it
        // unreadable, unlike the letters O above.
        QTest::newRow("exposant") << "1e3" << true << 1000.0;
    }
    // The two functions must agree: lireReleve gives the number or nothing, lectureReleve gives
    // the reason when there is none.
    void releve()
    {
        QFETCH(QString, texte);
        QFETCH(bool, lu);
        QFETCH(double, valeur);
        const std::optional<double> r = rapprochement::lireReleve(texte);
        // QCOMPARE leaves the test when it fails, so past this line r holds a value whenever lu is
        // true and can be dereferenced.
        QCOMPARE(r.has_value(), lu);
        if (lu)
            QCOMPARE(*r, valeur);
        // Said naming the field, but for an empty one (the form asks for it).
        QCOMPARE(rapprochement::lectureReleve(texte).isEmpty(), lu || texte.isEmpty());
        if (!lu && !texte.isEmpty())
            QVERIFY(rapprochement::lectureReleve(texte).startsWith(u"Solde du relevé : "));
    }

    // The threshold is half a hundredth, taken on the absolute value and included: 0.004 is
    // hidden, 0.005 and −0.005 show.
    void ecartVisible_data()
    {
        QTest::addColumn<double>("ecart");
        QTest::addColumn<bool>("visible");
        QTest::newRow("0,004") << 0.004 << false;
        QTest::newRow("0,005") << 0.005 << true;
        QTest::newRow("-0,005") << -0.005 << true;
        QTest::newRow("-50") << -50.0 << true;
        QTest::newRow("0") << 0.0 << false;
        // Near 8 500 a double is exact to about 1e-12, so this difference may fall just under
        // 0.005. The rule must bear that, or a gap typed at the threshold would stay uncoloured.
        QTest::newRow("typed 8500,005 minus 8500") << (8500.005 - 8500.0) << true;
    }
    void ecartVisible()
    {
        QFETCH(double, ecart);
        QFETCH(bool, visible);
        QCOMPARE(rapprochement::ecartVisible(ecart), visible);
    }

    // Each case gives the server's reply, the note as typed and the whole sentence expected.
    void messages_data()
    {
        QTest::addColumn<Json>("reponse");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("attendu");
        // The sentence follows the same threshold as the colour: 0.004 is said as no gap.
        QTest::newRow("0,004") << Json{{"ecart", 0.004}, {"devise", "CDF"}} << QString()
                               << "Rapprochement enregistré : aucun écart.";
        QTest::newRow("absent") << Json::object() << QString() << "Rapprochement enregistré : aucun écart.";
        // A reply of another shape, here a list, reads as one without a gap; the sentence is still
        // said.
        QTest::newRow("pas une carte") << Json::array({1}) << QString() << "Rapprochement enregistré : aucun écart.";
        QTest::newRow("écart") << Json{{"ecart", -50}, {"devise", "CDF"}} << QString()
                               << "Rapprochement enregistré : écart de -50,00 CDF à expliquer.";
        QTest::newRow("milliers") << Json{{"ecart", 1234.5}, {"devise", "USD"}} << QString()
                                  << "Rapprochement enregistré : écart de 1 234,50 USD à expliquer.";
        // The note is trimmed before it closes the sentence, and its presence turns "à expliquer"
        // into "expliqué".
        QTest::newRow("écart expliqué")
            << Json{{"ecart", -50}, {"devise", "CDF"}} << "  frais de retrait M-Pesa "
            << "Rapprochement enregistré : écart de -50,00 CDF, expliqué : frais de retrait M-Pesa";
        // A note of spaces alone is empty once trimmed, so the gap still has to be explained.
        QTest::newRow("explication vide") << Json{{"ecart", 5}, {"devise", "CDF"}} << "   "
                                          << "Rapprochement enregistré : écart de 5,00 CDF à expliquer.";
        // Without a gap there is nothing to explain, and the note is left out of the sentence.
        QTest::newRow("aucun écart, note") << Json{{"ecart", 0}, {"devise", "CDF"}} << "vérifié"
                                           << "Rapprochement enregistré : aucun écart.";
    }
    void messages()
    {
        QFETCH(Json, reponse);
        QFETCH(QString, note);
        QFETCH(QString, attendu);
        QCOMPARE(rapprochement::messageEnregistre(reponse, note), attendu);
    }

    // The whole object is compared, so an extra or a renamed parameter fails. Dates go as
    // year-month-day and the note goes trimmed.
    void parametres()
    {
        const Json p = rapprochement::parametres(QStringLiteral("mm1"), kDu, kAu, 8450, QStringLiteral("  frais  "));
        QCOMPARE(p,
            (Json{{"p_caisse", "mm1"}, {"p_du", "2025-04-01"}, {"p_au", "2025-04-30"}, {"p_solde_releve", 8450.0},
                {"p_note", "frais"}}));
    }

    void ligneOperation_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<bool>("preuve");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("sousTitre");
        QTest::addColumn<QString>("montant");
        // With an operator given, its name takes the place of the channel's in the title; the
        // third case, without one, falls back to "Mobile Money".
        QTest::newRow("mobile money avec preuve") << mvtR("a", "epargne", 1500, "2025-04-05", "mm1",
            Json{{"canal", "mobile_money"}, {"operateur", "M-Pesa"}, {"reference", "AB12"}, {"preuve", true}})
                                                  << true << "05/04/2025 · M-Pesa · réf. AB12"
                                                  << "Épargne · preuve jointe"
                                                  << "+ 1 500,00 CDF";
        // No "preuve" flag here: the payment group alone is enough to say that a proof is
        // attached. An expense takes the minus sign.
        QTest::newRow("banque avec groupe") << mvtR("b", "depense", 20, "2025-04-06", "mm1",
            Json{{"canal", "banque"}, {"reference", "V9"}, {"groupe_paiement", "g1"}})
                                            << true << "06/04/2025 · Banque · réf. V9"
                                            << "Dépense · preuve jointe"
                                            << "− 20,00 CDF";
        // A reference alone is not a proof: the subtitle keeps the type only.
        QTest::newRow("mobile money sans preuve")
            << mvtR("c", "epargne", 3, "2025-04-07", "mm1", Json{{"canal", "mobile_money"}, {"reference", "Z"}})
            << false << "07/04/2025 · Mobile Money · réf. Z"
            << "Épargne"
            << "+ 3,00 CDF";
        QTest::newRow("transfert reçu") << mvtR(
            "d", "transfert_entree", 40, "2025-04-08", "mm1", Json{{"canal", "mobile_money"}, {"reference", "T1"}})
                                        << false << "08/04/2025 · Mobile Money · réf. T1"
                                        << "Transfert (entrée)"
                                        << "+ 40,00 CDF";
        // Empty details leave the date alone in the title, with no separator after it. A type
        // without a label shows its code, and its amount takes the plus sign.
        QTest::newRow("type inconnu : son code")
            << mvtR("e", "nouveau_type", 1, "2025-04-09", "mm1", Json::object()) << false << "09/04/2025"
            << "nouveau_type"
            << "+ 1,00 CDF";
    }
    // aPreuve reads the details alone; the three text functions take the whole row.
    void ligneOperation()
    {
        QFETCH(Json, ligne);
        QFETCH(bool, preuve);
        QFETCH(QString, titre);
        QFETCH(QString, sousTitre);
        QFETCH(QString, montant);
        QCOMPARE(rapprochement::aPreuve(json::champ(ligne, "details")), preuve);
        QCOMPARE(rapprochement::titreOperation(ligne), titre);
        QCOMPARE(rapprochement::sousTitreOperation(ligne), sousTitre);
        QCOMPARE(rapprochement::montantOperation(ligne), montant);
    }

    void ligneHistorique_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<bool>("sansEcart");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("sousTitre");
        // The gap is the statement minus the recorded balance: 8 450 − 8 500 = −50.
        QTest::newRow("écart et note") << Json{{"du", "2025-04-01"}, {"au", "2025-04-30"}, {"ecart", -50},
            {"devise", "CDF"}, {"solde_releve", 8450}, {"solde_nuvra", 8500}, {"note", "frais d'envoi"}}
                                       << false << "01/04/2025 → 30/04/2025 · écart -50,00 CDF"
                                       << "Relevé 8 450,00 · Nuvra 8 500,00 · frais d'envoi";
        // A missing gap reads as zero, both for the flag and in the title, and an empty note
        // leaves no separator at the end of the subtitle.
        QTest::newRow("écart absent, sans note") << Json{{"du", "2025-04-01"}, {"au", "2025-04-30"}, {"devise", "CDF"},
            {"solde_releve", 10}, {"solde_nuvra", 10}, {"note", ""}}
                                                 << true << "01/04/2025 → 30/04/2025 · écart 0,00 CDF"
                                                 << "Relevé 10,00 · Nuvra 10,00";
    }
    void ligneHistorique()
    {
        QFETCH(Json, ligne);
        QFETCH(bool, sansEcart);
        QFETCH(QString, titre);
        QFETCH(QString, sousTitre);
        QCOMPARE(rapprochement::historiqueSansEcart(ligne), sansEcart);
        QCOMPARE(rapprochement::titreHistorique(ligne), titre);
        QCOMPARE(rapprochement::sousTitreHistorique(ligne), sousTitre);
    }
};

// Runs without a graphical application, so what is tested here must not create widgets. The moc
// file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestRapprochement)
#include "tst_rapprochement.moc"
