/*
 * Exercises a loan repayment from the typed text to the receipt. A loan state and its options go
 * into a Saisie, repartir splits an amount into an Imputation, lignesPaiement turns that into
 * movement rows, and vue gives what the dialog shows. Balances inside a state are whole minor
 * units while typed texts and movement rows are in major units, so 50000 and "500" are the same
 * payment in XAF with 2 decimals. Some slots derive the state from loan and movement rows through
 * etatCredit; others fill an EtatCredit by hand to pin exact balances.
 */
#include "credits/remboursement.h"

#include "engine/credits.h"

#include <QtTest>

namespace {

// A loan repaid in three instalments of 400,00 capital from 1 February 2024,
// interest 120,00, 80,00 and 40,00; the first instalment paid on its day.
Json pretDegressif(const char *methode)
{
    // The last instalment, on 1 April, falls on the loan's own echeance. Only methode varies
    // between callers, so a different result can only come from the interest method or the day.
    Json lignes = Json::array();
    const int interets[] = {120, 80, 40};
    for (int i = 0; i < 3; ++i)
        lignes.push_back(Json{{"n", i + 1}, {"date", u8(QDate(2024, 2 + i, 1).toString(Qt::ISODate))}, {"capital", 400},
            {"interet", interets[i]}});
    return Json{{"id", "c1"}, {"membre_id", "m1"}, {"devise_code", "XAF"}, {"capital", 1200}, {"taux", 10},
        {"date_octroi", "2024-01-01"}, {"echeance", "2024-04-01"}, {"statut", "en_cours"},
        {"echeancier",
            {{"mode", "degressif"}, {"methode_interet", methode}, {"frequence", "mensuelle"}, {"lignes", lignes}}}};
}

// Matches the first line of pretDegressif: 1200 paid out, then 400 of capital and 120 of interest
// on 1 February. What remains is 800 of capital plus 80 and 40 of interest, 920 in all, and the
// figures in anticipe start from there.
Json mouvementsDegressif()
{
    return Json::array({Json{{"id", "d"}, {"credit_id", "c1"}, {"type", "decaissement_credit"}, {"montant", 1200},
                            {"devise_code", "XAF"}, {"date_mouvement", "2024-01-01"}},
        Json{{"id", "p1"}, {"credit_id", "c1"}, {"type", "remboursement_capital"}, {"montant", 400},
            {"devise_code", "XAF"}, {"date_mouvement", "2024-02-01"}},
        Json{{"id", "p2"}, {"credit_id", "c1"}, {"type", "remboursement_interet"}, {"montant", 120},
            {"devise_code", "XAF"}, {"date_mouvement", "2024-02-01"}}});
}

// The canal given here must come back in the details of each payment row. echeanceUnique compares
// those details as a whole, so a key added here changes what it has to expect.
remboursement::Contexte contexte()
{
    return {"org1", "u1", Json::object(), Json{{"canal", "especes"}}, QDate(2024, 2, 15)};
}

std::function<QString()> compteur()
{
    // Copying a std::function copies its target, so the count sits behind a shared pointer: copies
    // carry on the same sequence instead of restarting it. The increment comes first, which makes
    // the first id "id-1".
    auto n = std::make_shared<int>(0);
    return [n]() { return QStringLiteral("id-%1").arg(++*n); };
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named with the suffix _data supplies the
// rows for the slot of the same name. Column names there must match the QFETCH names, and so must
// their types.
class TestRemboursement : public QObject
{
    Q_OBJECT
private slots:
    void echeanceUnique_data()
    {
        QTest::addColumn<int>("priorite");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QList<double>>("montants");
        // The payment is 500,00 against 1000 of capital and 100 of interest. Capital first absorbs
        // it whole and gives a single row, as the empty interest part makes none. Interest first
        // takes 100, then 400 of capital, yet the capital row still comes first in the output.
        QTest::newRow("capital d'abord") << int(Priorite::capital) << QStringList{"remboursement_capital"}
                                         << QList<double>{500};
        QTest::newRow("intérêt d'abord") << int(Priorite::interet)
                                         << QStringList{"remboursement_capital", "remboursement_interet"}
                                         << QList<double>{400, 100};
    }
    void echeanceUnique()
    {
        QFETCH(int, priorite);
        QFETCH(QStringList, types);
        QFETCH(QList<double>, montants);
        const Json pret = {{"id", "c2"}, {"membre_id", "m1"}, {"devise_code", "XAF"}, {"capital", 1000}, {"taux", 10},
            {"date_octroi", "2024-01-01"}, {"echeance", "2024-12-01"}, {"statut", "en_cours"}};
        const QDateTime maintenant(QDate(2024, 2, 15), QTime(10, 0));
        remboursement::Saisie s{credits::etatCredit(Json(pret), Lignes(), 2, maintenant)};
        s.priorite = Priorite(priorite);
        QVERIFY(!s.avecEcheancier());
        // 1000,00 of capital plus 10 % is 1100,00, or 110000 minor units. The interest counts in
        // full on 15 February, though the loan runs until December.
        QCOMPARE(s.etat.reste.total(), 110000);
        QCOMPARE(remboursement::saisieInitiale(s), QString());
        const Imputation imp = remboursement::repartir(s, 50000);
        const Json lignes = remboursement::lignesPaiement(s, imp, std::nullopt, contexte(), compteur());
        QCOMPARE(lignes.size(), size_t(types.size()));
        for (int i = 0; i < types.size(); ++i) {
            QCOMPARE(json::texte(lignes[size_t(i)], "type"), types[i]);
            QCOMPARE(json::nombre(lignes[size_t(i)], "montant"), montants[i]);
            // The whole object is compared, so an extra key in details fails the test just as a
            // missing one does.
            QCOMPARE(lignes[size_t(i)]["details"],
                Json({{"canal", "especes"}, {"priorite", priorite == int(Priorite::capital) ? "capital" : "interet"}}));
            QVERIFY(!lignes[size_t(i)].contains("fonds_id"));
        }
        const remboursement::Vue v = remboursement::vue(s, QStringLiteral("500"), Lignes(), maintenant);
        // 1100,00 less 500,00 leaves 600,00 under both priorities, since the priority changes the
        // split and not the sum.
        QCOMPARE(v.resultat.value_or(QString()), QStringLiteral("Il restera : 600,00 XAF"));
        QVERIFY(v.valider);
        QVERIFY(!v.aPayer && !v.pourSolder);
        // The receipt of a cash payment names no means of payment.
        const recu::ParamsRecu p =
            remboursement::recuRemboursement(s, {{"id", "org1"}}, Json::object(), lignes, imp, imp.reste, std::nullopt);
        QCOMPARE(p.titre, QStringLiteral("Reçu de remboursement"));
        for (const LigneDoc &l : p.operation)
            QVERIFY(l.libelle != QStringLiteral("Moyen de paiement"));
        // The counter gave the first row the id "id-1"; the receipt number is expected without the
        // hyphen and in capitals.
        QCOMPARE(p.numero, QStringLiteral("ID1"));
    }

    void echeancierEnUnitesMineures()
    {
        EtatCredit e;
        e.credit =
            RangeeCredit(std::make_shared<const Json>(Json{{"id", "c3"}, {"membre_id", "m1"}, {"devise_code", "XAF"}}));
        e.decimales = 2;
        // The rows expected below fix the order of the members: capital, interest, late interest,
        // penalty, fees. The five amounts due differ from one another, so two swapped members
        // would show.
        e.reste = {1000, 100, 20, 10, 30};
        e.exigible = Soldes{300, 40, 20, 10, 30};
        // An empty EtatEch is enough for avecEcheancier to be true: it is the presence of a
        // schedule that counts, not its content.
        e.echeancier = EtatEch{};
        const remboursement::Saisie s{e};
        QVERIFY(s.avecEcheancier());
        // The 500 first covers the 400 that is due (300 + 40 + 20 + 10 + 30), and the 100 left
        // over goes to capital, which makes 400. Interest stays at 40 although 100 is owed in all,
        // because the other 60 is not due yet.
        const Imputation imp = remboursement::repartir(s, 500);
        const Json l = remboursement::lignesPaiement(s, imp, QStringLiteral("f1"), contexte(), compteur());
        QStringList vus;
        for (const Json &m : l)
            vus << json::texte(m, "type") + "=" + json::enTexte(m["montant"]);
        QCOMPARE(vus,
            QStringList({"remboursement_capital=4.0", "remboursement_interet=0.4", "frais_credit=0.3",
                "interet_retard=0.2", "penalite=0.1"}));
        // The fund is written on the capital row; the interest row must stay without the key.
        QCOMPARE(json::texte(l[0], "fonds_id"), QStringLiteral("f1"));
        QVERIFY(!l[1].contains("fonds_id"));
        QCOMPARE(json::texte(l[0]["details"], "priorite"), QStringLiteral("echeancier"));
        const remboursement::Vue v = remboursement::vue(s, QStringLiteral("20"), Lignes(), QDateTime());
        // The ceiling is the whole balance, not the 400 due: 2000 units typed against 1160 owed
        // (1000 + 100 + 20 + 10 + 30) is 840 too many.
        QCOMPARE(v.depassement.value_or(QString()), QStringLiteral("Ce montant dépasse ce qui est dû de 8,40 XAF."));
        QVERIFY(!v.valider);
    }

    // The typed amount is read exactly: too fine or too large is refused
    // with its sentence beside the field, never rounded into a payment.
    void montantTape_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<qint64>("unites");
        QTest::addColumn<QString>("refus");
        QTest::newRow("exact") << "5,25" << qint64(525) << "";
        QTest::newRow("espaces et point") << " 1 000.5 " << qint64(100050) << "";
        // Empty and unreadable texts read as 0 without a refusal from lireMontant; the sentence
        // for them comes from vue, as pourquoiPasValider checks.
        QTest::newRow("vide") << "" << qint64(0) << "";
        QTest::newRow("illisible") << "abc" << qint64(0) << "";
        QTest::newRow("trop précis") << "5,005" << qint64(0) << "Montant trop précis : en XAF, 2 décimales au plus.";
        // 1e30 is a readable number but does not fit a qint64 count of minor units, so it needs a
        // refusal of its own.
        QTest::newRow("trop grand") << "1e30" << qint64(0) << Montant::texteTropGrand(QStringLiteral("XAF"), 2);
    }
    void montantTape()
    {
        QFETCH(QString, texte);
        QFETCH(qint64, unites);
        QFETCH(QString, refus);
        EtatCredit e;
        e.credit =
            RangeeCredit(std::make_shared<const Json>(Json{{"id", "c3"}, {"membre_id", "m1"}, {"devise_code", "XAF"}}));
        e.decimales = 2;
        // 10 000,00 owed is more than the two payable rows (5,25 and 1 000,50), so going over the
        // balance cannot be what disables the button.
        e.reste = {1000000, 0, 0, 0, 0};
        const remboursement::Saisie s{e};
        const remboursement::MontantLu lu = remboursement::lireMontant(s, texte);
        QCOMPARE(lu.refus.value_or(QString()), refus);
        QCOMPARE(lu.unites, unites);
        const remboursement::Vue v = remboursement::vue(s, texte, Lignes(), QDateTime());
        QCOMPARE(v.valider, unites > 0);
        if (!refus.isEmpty()) {
            QCOMPARE(v.depassement.value_or(QString()), refus);
            QVERIFY(v.repartition.isEmpty() && !v.resultat);
        }
    }

    // "Valider" greys out on an amount that pays nothing, and the dialog
    // says why beside the field; an empty field just opened says nothing.
    void pourquoiPasValider_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("raison");
        QTest::newRow("lettres") << "abc"
                                 << "Indique un montant en chiffres (par exemple 1 500,50).";
        QTest::newRow("zéro") << "0"
                              << "Indique un montant supérieur à zéro.";
        QTest::newRow("zéro décimal") << "0,00"
                                      << "Indique un montant supérieur à zéro.";
        QTest::newRow("négatif") << "-500"
                                 << "Indique un montant positif.";
        QTest::newRow("signe moins typographique") << "\u2212500"
                                                   << "Indique un montant positif.";
        QTest::newRow("vide") << ""
                              << "";
        // Blanks count as an empty field, not as an unreadable amount.
        QTest::newRow("espaces") << "   "
                                 << "";
    }
    void pourquoiPasValider()
    {
        QFETCH(QString, texte);
        QFETCH(QString, raison);
        EtatCredit e;
        e.credit =
            RangeeCredit(std::make_shared<const Json>(Json{{"id", "c3"}, {"membre_id", "m1"}, {"devise_code", "XAF"}}));
        e.decimales = 2;
        e.reste = {1000000, 0, 0, 0, 0};
        const remboursement::Vue v = remboursement::vue(remboursement::Saisie{e}, texte, Lignes(), QDateTime());
        QVERIFY(!v.valider);
        QCOMPARE(v.depassement.value_or(QString()), raison);
        QVERIFY(v.repartition.isEmpty() && !v.resultat);
    }

    void anticipe_data()
    {
        QTest::addColumn<QString>("methode");
        QTest::addColumn<QDate>("jour");
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QString>("resultat");
        QTest::addColumn<bool>("pourSolder");
        // On 15 February the early payoff is 800 of capital plus the 80 of the next instalment;
        // the 40 of April is dropped. On 1 March the same 880 is proposed but leaves those 40
        // owed, so the day decides whether it settles the loan.
        QTest::newRow("dégressif le 15 février") << "degressif" << QDate(2024, 2, 15) << "880,00"
                                                 << "Le crédit sera soldé." << true;
        QTest::newRow("dégressif le 1er mars") << "degressif" << QDate(2024, 3, 1) << "880,00"
                                               << "Il restera : 40,00 XAF" << true;
        // With fixed interest nothing is dropped: 800 + 80 + 40 = 920, and there is no separate
        // pourSolder offer.
        QTest::newRow("fixe") << "fixe" << QDate(2024, 2, 15) << "920,00"
                              << "Le crédit sera soldé." << false;
    }
    void anticipe()
    {
        QFETCH(QString, methode);
        QFETCH(QDate, jour);
        QFETCH(QString, saisie);
        QFETCH(QString, resultat);
        QFETCH(bool, pourSolder);
        const Json pret = pretDegressif(u8(methode).c_str());
        const Json mv = mouvementsDegressif();
        const QDateTime maintenant(jour, QTime(10, 0));
        remboursement::Saisie s{credits::etatCredit(Json(pret), Lignes(mv), 2, maintenant), true};
        QCOMPARE(remboursement::saisieInitiale(s), saisie);
        const remboursement::Vue v = remboursement::vue(s, saisie, Lignes(mv), maintenant);
        QCOMPARE(v.titre, QStringLiteral("Remboursement anticipé"));
        QCOMPARE(v.resultat.value_or(QString()), resultat);
        QCOMPARE(v.pourSolder.has_value(), pourSolder);
        // The proposed text goes back through the number reader, "880,00" becoming 88000 units, so
        // the split pays the same amount that vue was shown.
        const Imputation imp = remboursement::repartir(s, credits::_u(credits::lireNombre(saisie).value_or(0), 2));
        const Json l = remboursement::lignesPaiement(s, imp, std::nullopt, contexte(), compteur());
        for (const Json &m : l)
            QCOMPARE(m["details"]["anticipe"], Json(true));
        const Soldes apres = remboursement::restantApres(s, imp, Lignes(mv), maintenant);
        // The balance recomputed after the payment must agree with the sentence in the dialog; the
        // two are obtained by separate calls.
        QCOMPARE(apres.total() == 0, resultat == QStringLiteral("Le crédit sera soldé."));
        // Only the rows that settle the loan get here; 1 March leaves 40,00 and skips the receipt.
        if (apres.total() == 0) {
            const recu::ParamsRecu p =
                remboursement::recuRemboursement(s, Json::object(), Json::object(), l, imp, apres, std::nullopt);
            QCOMPARE(p.titre, QStringLiteral("Reçu de remboursement anticipé"));
            QCOMPARE(p.apres.last().libelle, QStringLiteral("Crédit soldé"));
            QCOMPARE(p.apres.last().valeur, QStringLiteral("0 XAF"));
        }
    }

    void saisie()
    {
        // The text is meant for an input field: decimal comma, no thousands separator (123456
        // gives "1234,56"), and no comma at all for a currency without decimals.
        QCOMPARE(remboursement::saisie(550, 2), QStringLiteral("5,50"));
        QCOMPARE(remboursement::saisie(123456, 2), QStringLiteral("1234,56"));
        QCOMPARE(remboursement::saisie(1500, 0), QStringLiteral("1500"));
    }

    void fondsDuDernierDecaissement()
    {
        // The second payout for c1 names no fund and must not hide f1 from the first one; f9
        // belongs to another loan. A loan with no payout, c2, gives no fund.
        const Json mv = Json::array({Json{{"type", "decaissement_credit"}, {"credit_id", "c1"}, {"fonds_id", "f1"}},
            Json{{"type", "decaissement_credit"}, {"credit_id", "c9"}, {"fonds_id", "f9"}},
            Json{{"type", "decaissement_credit"}, {"credit_id", "c1"}}});
        QCOMPARE(remboursement::fondsDuCredit({{"id", "c1"}}, Lignes(mv)).value_or(QString()), QStringLiteral("f1"));
        QVERIFY(!remboursement::fondsDuCredit({{"id", "c2"}}, Lignes(mv)));
    }
};

// Runs without a GUI application. The .moc include that follows is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRemboursement)
#include "tst_remboursement.moc"
