// What the validations page, its hub card and the thresholds page decide:
// the amount a request shows (what its movements take out, per currency),
// statuses and buttons by requester, the decided part cut at 30, the count
// of others' requests, and the reading of the threshold fields.
#include "support/json_test.h"
#include "base/bornes_textes.h"
#include "team/validations.h"
#include "team/validations_vue.h"

#include <QtTest>

// A JSON value from a literal.

class TestValidationsVue : public QObject
{
    Q_OBJECT
private slots:
    void statutEtBoutons_data()
    {
        QTest::addColumn<QString>("demande");
        QTest::addColumn<bool>("valideur");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<int>("boutons");
        QTest::addColumn<bool>("parToi");
        // The enum values travel as int, a type that test data columns handle without registering
        // anything.
        const int aucun = int(validations::Boutons::Aucun), retirer = int(validations::Boutons::Retirer),
                  decider = int(validations::Boutons::Decider);
        // The right to validate does not extend to one's own request: the requester may only
        // withdraw it, which is what makes a second person necessary.
        QTest::newRow("la mienne, valideur")
            << R"({"statut":"en_attente","demande_par":"moi"})" << true << "En attente" << retirer << true;
        // A queued request has no "demande_par" yet, but still counts as the user's own. The
        // server does not know it, so there is nothing to decide or withdraw, and its label
        // replaces "En attente".
        QTest::newRow("locale") << R"({"statut":"en_attente","_local":true})" << true << "Pas encore envoyée" << aucun
                                << true;
        QTest::newRow("d'un autre, valideur")
            << R"({"statut":"en_attente","demande_par":"autre"})" << true << "En attente" << decider << false;
        QTest::newRow("d'un autre, sans droit")
            << R"({"statut":"en_attente","demande_par":"autre"})" << false << "En attente" << aucun << false;
        // Once decided, a request offers no button, whether it came from the user or from someone
        // else.
        QTest::newRow("approuvée") << R"({"statut":"approuvee","demande_par":"autre"})" << true << "Approuvée" << aucun
                                   << false;
        QTest::newRow("refusée") << R"({"statut":"refusee","demande_par":"moi"})" << true << "Refusée" << aucun << true;
        QTest::newRow("retirée") << R"({"statut":"annulee","demande_par":"moi"})" << true << "Retirée" << aucun << true;
    }
    void statutEtBoutons()
    {
        QFETCH(QString, demande);
        QFETCH(bool, valideur);
        QFETCH(QString, statut);
        QFETCH(int, boutons);
        QFETCH(bool, parToi);
        // A request as written: stating what its movement takes out.
        Json d = json::decoder(demande);
        d["devise_code"] = "CDF";
        d["montant"] = 5;
        // The content must add up to the 5 CDF stated above. If they differed, the row expecting
        // Decider would get Refuser, as the rows of sorties() show.
        d["contenu"] = J(R"([{"type":"depense","montant":5,"devise_code":"CDF"}])");
        QCOMPARE(validations::statutDe(d).texte, statut);
        QCOMPARE(int(validations::boutonsDe(d, QStringLiteral("moi"), valideur)), boutons);
        // Compared with the expected flag, so the rows for someone else's request also prove that
        // the suffix is absent.
        QCOMPARE(validations::ligneDemandee(d, QStringLiteral("moi")).endsWith(QStringLiteral(" (par toi)")), parToi);
    }

    void lignesDeCarte()
    {
        // There is no content here, so only the title's start and end are checked; the amount
        // between them is covered by sorties().
        const Json d = J(R"({"nature":"depense","montant":150000,"devise_code":"CDF"})");
        QCOMPARE(validations::titreDemande(d).startsWith(QStringLiteral("Dépense · ")), true);
        QVERIFY(validations::titreDemande(d).endsWith(QStringLiteral(" CDF")));
        // An unknown nature is shown as it is, so a value this client does not know still gives a
        // readable title.
        QCOMPARE(validations::libelleNature(QStringLiteral("inconnue")), QStringLiteral("inconnue"));
        const Json mv = J(R"({"type":"depense","montant":2.5,"devise_code":"USD","details":{"motif":"Loyer"}})");
        // The line runs from type to amount, currency, and then the reason taken from "details".
        const QString l = validations::ligneContenu(mv);
        QVERIFY(l.startsWith(QStringLiteral("• depense : ")));
        QVERIFY(l.endsWith(QStringLiteral(" USD · Loyer")));
        // Refusing has a fixed sentence, while approving quotes what will leave the till.
        QCOMPARE(
            validations::texteDecision(d, false), QStringLiteral("Rien ne sortira. Le demandeur verra ton motif."));
        QVERIFY(validations::texteDecision(d, true).startsWith(QStringLiteral("L'argent sortira aujourd'hui (")));
    }

    // A request is shown and judged by what its movements take out, per
    // currency, never by the amount it states: the card's title, the
    // confirmation and the server's refusal.
    void sorties_data()
    {
        QTest::addColumn<QString>("contenu"); // its movements
        QTest::addColumn<QString>("devise"); // stated
        QTest::addColumn<double>("montant"); // stated
        QTest::addColumn<QString>("sorties");
        QTest::addColumn<bool>("approuvable");
        // Writes a movement as JSON text. The 'f' format keeps large amounts out of exponent
        // notation (5000000 gives 5000000.00). Extra fields go in just before the closing brace,
        // so they must begin with a comma.
        const auto mv = [](const char *type, double montant, const char *devise, const char *plus = "") {
            return QStringLiteral(R"({"type":"%1","montant":%2,"devise_code":"%3"%4})")
                .arg(QLatin1String(type), QString::number(montant, 'f', 2), QLatin1String(devise), QLatin1String(plus));
        };
        const auto liste = [](const QStringList &l) { return QLatin1Char('[') + l.join(u',') + QLatin1Char(']'); };
        const QString cinqMillions = liste({mv("depense", 5000000, "CDF")});
        QTest::newRow("dépense") << cinqMillions << "CDF" << 5000000.0 << "5 000 000,00 CDF" << true;
        // The request states 50 but its movement takes out 5 000 000: the card shows the real
        // figure and approval is refused.
        QTest::newRow("montant annoncé de 50") << cinqMillions << "CDF" << 50.0 << "5 000 000,00 CDF" << false;
        QTest::newRow("annoncé dans une autre devise")
            << cinqMillions << "USD" << 5000000.0 << "5 000 000,00 CDF" << false;
        // Amounts in one currency are added up: 300 + 200.50 = 500.50. Stating only the first
        // movement's 300 is refused.
        const QString deux = liste({mv("depense", 300, "CDF"), mv("retrait_capital", 200.5, "CDF")});
        QTest::newRow("deux mouvements") << deux << "CDF" << 500.5 << "500,50 CDF" << true;
        QTest::newRow("deux mouvements, le premier annoncé") << deux << "CDF" << 300.0 << "500,50 CDF" << false;
        // Totals are kept per currency: 100 + 50.25 = 150.25 USD, and 5000 CDF. They are shown in
        // order of first appearance, so USD leads.
        const QString devises =
            liste({mv("depense", 100, "USD"), mv("remboursement_bailleur", 5000, "CDF"), mv("depense", 50.25, "USD")});
        // The stated amount has to equal the total in its own currency; the other total is
        // displayed but not compared. That is why either 150.25 USD or 5000 CDF passes, while
        // 5150.25, a sum across currencies, does not.
        QTest::newRow("deux devises, USD annoncé") << devises << "USD" << 150.25 << "150,25 USD + 5 000,00 CDF" << true;
        QTest::newRow("deux devises, CDF annoncé") << devises << "CDF" << 5000.0 << "150,25 USD + 5 000,00 CDF" << true;
        QTest::newRow("deux devises, leur somme annoncée")
            << devises << "USD" << 5150.25 << "150,25 USD + 5 000,00 CDF" << false;
        // A loan's fee and interest taken at the grant come in: only the
        // disbursement goes out.
        const QString credit = liste({mv("decaissement_credit", 500000, "CDF"), mv("frais_credit", 10000, "CDF"),
            mv("remboursement_interet", 25000, "CDF")});
        QTest::newRow("décaissement et frais") << credit << "CDF" << 500000.0 << "500 000,00 CDF" << true;
        // 500000 + 10000 + 25000 = 535000 would count the fee and the interest as money going out.
        QTest::newRow("décaissement et frais additionnés") << credit << "CDF" << 535000.0 << "500 000,00 CDF" << false;
        // A reversal runs opposite to the movement it cancels, given by "type_annule": cancelling
        // a saving pays 20000 out, whereas cancelling an expense brings it back and leaves 0 going
        // out.
        QTest::newRow("annulation d'une épargne")
            << liste({mv("annulation", 20000, "CDF", R"(,"details":{"annule":"m1","type_annule":"epargne"})")}) << "CDF"
            << 20000.0 << "20 000,00 CDF" << true;
        QTest::newRow("annulation d'une dépense")
            << liste({mv("annulation", 20000, "CDF", R"(,"details":{"annule":"m1","type_annule":"depense"})")}) << "CDF"
            << 20000.0 << "0,00 CDF" << false;
        // Moving money between two tills takes nothing out of the group, so neither half counts.
        QTest::newRow("transfert entre caisses")
            << liste({mv("transfert_sortie", 1000, "CDF"), mv("transfert_entree", 1000, "CDF")}) << "CDF" << 1000.0
            << "0,00 CDF" << false;
        // With no currency of its own, the movement is counted in CDF, which is also what the
        // request states.
        QTest::newRow("mouvement sans devise") << R"([{"type":"depense","montant":70}])"
                                               << "CDF" << 70.0 << "70,00 CDF" << true;
        // An amount written as text adds nothing to the total, so the 5000000 stated has nothing
        // to match.
        QTest::newRow("montant en texte") << R"([{"type":"depense","montant":"5000000","devise_code":"CDF"}])"
                                          << "CDF" << 5000000.0 << "0,00 CDF" << false;
        // With no movements nothing goes out, whatever amount the request states.
        QTest::newRow("aucun mouvement") << "[]"
                                         << "CDF" << 80000.0 << "0,00 CDF" << false;
        // In hundredths each amount is 9e18, under the signed 64-bit maximum of about 9.22e18, but
        // the total of 1.8e19 is over it. A dash then replaces the figure and approval is refused,
        // even though the stated amount equals the sum.
        QTest::newRow("total au-delà de 64 bits")
            << liste({mv("depense", 9e16, "CDF"), mv("depense", 9e16, "CDF")}) << "CDF" << 1.8e17 << "— CDF" << false;
    }
    void sorties()
    {
        QFETCH(QString, contenu);
        QFETCH(QString, devise);
        QFETCH(double, montant);
        QFETCH(QString, sorties);
        QFETCH(bool, approuvable);
        // Pending, made by someone else and seen by a validator: in this setting the buttons
        // depend only on whether the amounts agree.
        Json d{{"statut", "en_attente"}, {"demande_par", "autre"}, {"nature", "depense"}, {"devise_code", u8(devise)},
            {"montant", montant}};
        d["contenu"] = json::decoder(contenu);
        QCOMPARE(validations::texteSorties(d), sorties);
        // The title and the confirmation must both carry the same text as texteSorties(), so that
        // the approver never reads two different amounts.
        QCOMPARE(validations::titreDemande(d), QStringLiteral("Dépense · ") + sorties);
        QCOMPARE(validations::texteDecision(d, true),
            QStringLiteral("L'argent sortira aujourd'hui (") + sorties
                + QStringLiteral("). Vérifie la pièce et la personne."));
        QCOMPARE(validations::refusMontantDemande(d).value_or(QString()),
            approuvable ? QString() : validations::messageMontantDemande());
        // The general approval check must agree with the amount check here, because the movements
        // in these rows break no other rule.
        QCOMPARE(validations::refusApprobation(d).has_value(), !approuvable);
        // A mismatch removes approval but leaves refusal, so the request does not stay stuck as
        // pending.
        QCOMPARE(int(validations::boutonsDe(d, QStringLiteral("moi"), true)),
            int(approuvable ? validations::Boutons::Decider : validations::Boutons::Refuser));
    }

    // A request another client wrote may hold what the server would never
    // record: it says why, and offers its refusal alone.
    void nonApprouvable_data()
    {
        QTest::addColumn<QString>("mouvement");
        QTest::addColumn<QString>("raison"); // empty: it may be approved
        // Adds fields to a movement of 5 CDF, the amount the request states, so that only the
        // added part can make it unacceptable.
        const auto mouvement = [](const std::string &plus) {
            return QString::fromStdString(R"({"type":"depense","montant":5,"devise_code":"CDF")" + plus + "}");
        };
        QTest::newRow("bien formé") << mouvement(R"(,"details":{"motif":"Chaises"})") << "";
        // 1 << 20 is 1 048 576 letters for a limit of 500.
        QTest::newRow("motif de 1 Mio") << mouvement(R"(,"details":{"motif":")" + std::string(1 << 20, 'm') + R"("})")
                                        << "Texte trop long : 500 caractères au plus.";
        // One letter over the limit and one level further down: the check has to walk through
        // nested details, not just the first level.
        QTest::newRow("motif profond de 501")
            << mouvement(R"(,"details":{"x":{"motif":")" + std::string(501, 'm') + R"("}})")
            << "Texte trop long : 500 caractères au plus.";
        // 1e308 still fits in a double, so it parses; it is the bound on numbers that rejects it.
        QTest::newRow("montant de 1e308")
            << R"({"type":"depense","montant":1e308})" << bornes_textes::messageNombreTropGrand();
        QTest::newRow("montant négatif")
            << R"({"type":"depense","montant":-5})"
            << "Montant invalide : un mouvement porte un montant positif, son type en donne le sens.";
        QTest::newRow("pas un mouvement") << R"("depense")"
                                          << "Mouvement illisible.";
    }
    void nonApprouvable()
    {
        QFETCH(QString, mouvement);
        QFETCH(QString, raison);
        Json d =
            J(R"({"statut":"en_attente","demande_par":"autre","nature":"depense","montant":5,"devise_code":"CDF"})");
        d["contenu"] = Json::array({json::decoder(mouvement)});
        // The movement's own fault is reported ahead of any mismatch in amounts: -5 does not equal
        // the stated 5 either, yet the reason given is the negative amount.
        QCOMPARE(validations::refusApprobation(d).value_or(QString()), raison);
        QCOMPARE(int(validations::boutonsDe(d, QStringLiteral("moi"), true)),
            int(raison.isEmpty() ? validations::Boutons::Decider : validations::Boutons::Refuser));
        // The requester withdraws it all the same.
        QCOMPARE(int(validations::boutonsDe(d, QStringLiteral("autre"), true)), int(validations::Boutons::Retirer));
        // Its lines are cut before any layout, a long word given places to break.
        const QString ligne = validations::ligneContenu(d["contenu"][0]);
        // The bound holds even for the reason of 1 048 576 letters.
        QVERIFY2(ligne.size() < 300, qPrintable(QString::number(ligne.size())));
        // Finds the longest stretch with no place to break. The zero-width space needs its own
        // test because isSpace() does not count it. Thirteen characters in a row without a break
        // would fail.
        qsizetype mot = 0, motMax = 0;
        for (const QChar c : ligne) {
            mot = c.isSpace() || c == QChar(0x200B) ? 0 : mot + 1;
            motMax = std::max(motMax, mot);
        }
        QVERIFY(motMax <= 12);
    }

    void partageEtCompte()
    {
        Json toutes = Json::array();
        toutes.push_back(Json{{"statut", "en_attente"}, {"demande_par", "moi"}});
        // 45 decided requests sit between two pending ones. The last pending one comes after more
        // than 30 others, so it would be lost if the cut applied to the whole list.
        for (int i = 0; i < 45; ++i)
            toutes.push_back(Json{{"statut", i % 2 ? "approuvee" : "refusee"}, {"id", i}});
        toutes.push_back(Json{{"statut", "en_attente"}, {"demande_par", "autre"}});
        const auto [attente, traitees] = validations::partager(toutes);
        QCOMPARE(attente.size(), size_t(2));
        // Ids 0 to 29 are kept out of 0 to 44.
        QCOMPARE(traitees.size(), size_t(30));
        QCOMPARE(traitees[0]["id"].get<int>(), 0); // in the order of the load

        Json lignes = Json::array();
        for (int i = 0; i < 100; ++i)
            lignes.push_back(Json{{"id", i}, {"demande_par", i < 3 ? "moi" : "autre"}});
        // Ids 0, 1 and 2 are the user's own: 100 - 3 = 97.
        QCOMPARE(validations::compterAutres(lignes, QStringLiteral("moi")), 97);
        QCOMPARE(validations::compterAutres(Json::array({Json{{"demande_par", "moi"}}}), QStringLiteral("moi")), 0);
    }

    void seuils_data()
    {
        QTest::addColumn<QStringList>("textes"); // CDF, USD
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<QString>("erreur");
        QTest::newRow("deux seuils") << QStringList{"100000", "2,5"} << R"({"CDF":100000.0,"USD":2.5})"
                                     << "";
        // A field holding only spaces leaves its currency out, and a space between digits groups
        // thousands: "1 500,5" is 1500.5.
        QTest::newRow("espaces = vide") << QStringList{"   ", "1 500,5"} << R"({"USD":1500.5})"
                                        << "";
        QTest::newRow("tout vide") << QStringList{"", ""} << "{}"
                                   << "";
        // One bad field voids the whole result: the valid 100 for CDF is not returned, so half an
        // entry cannot be saved. The message names the currency at fault.
        QTest::newRow("zéro") << QStringList{"100", "0"} << "{}"
                              << "Seuil USD : indique un montant positif, ou laisse vide.";
        QTest::newRow("négatif") << QStringList{"-5", "10"} << "{}"
                                 << "Seuil CDF : indique un montant positif, ou laisse vide.";
        QTest::newRow("lettres") << QStringList{"abc", ""} << "{}"
                                 << "Seuil CDF : indique un montant positif, ou laisse vide.";
        // Never read as 5 or 0.
        QTest::newRow("milliers ambigus") << QStringList{"5.000", ""} << "{}"
                                          << "Seuil CDF : indique un montant positif, ou laisse vide.";
        QTest::newRow("lettre O") << QStringList{"", "5OOO"} << "{}"
                                  << "Seuil USD : indique un montant positif, ou laisse vide.";
        // Exponent notation is a valid number here: 1e3 is 1000.
        QTest::newRow("exposant") << QStringList{"1e3", ""} << R"({"CDF":1000.0})"
                                  << "";
    }
    void seuils()
    {
        QFETCH(QStringList, textes);
        QFETCH(QString, attendu);
        QFETCH(QString, erreur);
        // The fields are passed in the order of the "textes" column: CDF, then USD.
        const auto r =
            validations::lireSeuils({{QStringLiteral("CDF"), textes[0]}, {QStringLiteral("USD"), textes[1]}});
        QCOMPARE(r.erreur, erreur);
        QCOMPARE(r.seuils, json::decoder(attendu));
    }

    void texteEtConfiguration()
    {
        // The reverse of lireSeuils(), used to fill a field: whole amounts lose their decimals,
        // the decimal sign is a comma, and no threshold gives an empty text, which reads back as
        // none.
        QCOMPARE(validations::texteSeuil(100000.0), QStringLiteral("100000"));
        QCOMPARE(validations::texteSeuil(2.5), QStringLiteral("2,5"));
        QCOMPARE(validations::texteSeuil(std::nullopt), QString());
        // The whole validation map is replaced; the rest of cfg stays.
        const Json cfg = J(R"({"taux":3,"validation":{"seuils":{"USD":10},"autre":1}})");
        // The former USD threshold and the "autre" key both go, so the caller must pass every
        // threshold to be kept; "taux" is untouched.
        const Json r = validations::cfgAvecSeuils(cfg, Json{{"CDF", 5}});
        QCOMPARE(r, J(R"({"taux":3,"validation":{"seuils":{"CDF":5}}})"));
        // The suspended member is not counted.
        QCOMPARE(validations::equipiersActifs(J(R"([{"statut":"actif"},{"statut":"suspendu"}])")), 1);
    }
};

QTEST_GUILESS_MAIN(TestValidationsVue)
#include "tst_validations_vue.moc"
