// The accounts derived from the movements: the chart and its overrides, the
// treasury account, the posting rules, the effective cancellations (the
// same set as the bundle's), the order of the journal, and the trial
// balance, ledger and statements of one currency.
#include "cash/comptabilite.h"
#include "cash/comptabilite_vue.h"
#include "core/donnees_org.h"
#include "core/horsligne_interne.h"
#include "support/environnement.h"

#include <QtTest>

#include <limits>

namespace {

// Checks bookkeeping derivation end to end: small builders make JSON movements, manual entries and
// a context, the functions under test turn them into accounting entries, and the entries into
// balances, ledgers and statements. Results are mostly flattened to short texts, so one literal
// pins accounts, sides, amounts and order together. Amounts enter as JSON in main units and come
// out as whole smallest units, with the context supplying each currency's decimals. The test class
// has no data members, so a test builds what it needs; just the comparison with the offline bundle
// needs a test environment standing first.
qint64 plafond3Total()
{
    // The product is 9223372036854770000, which is 5807 below the largest qint64, so it still
    // fits; an eleventh cap would overflow.
    return qint64(922337203685477000) * 10;
}

// "D 571 100 | C 251 100"
QString enTexteCompta(const QList<LigneEcriture> &lignes)
{
    // Debit is written before credit, and a zero side is left out. A line with both sides set
    // therefore gives two pieces, and an empty list gives the empty text that the posting tables
    // use to mean that nothing is posted.
    QStringList l;
    for (const LigneEcriture &x : lignes) {
        if (x.debit)
            l << QStringLiteral("D %1 %2").arg(x.compte).arg(x.debit);
        if (x.credit)
            l << QStringLiteral("C %1 %2").arg(x.compte).arg(x.credit);
    }
    return l.join(QStringLiteral(" | "));
}

// The flag picks the side counted as positive: debit minus credit for assets and charges, credit
// minus debit for liabilities and income. A balance on the unusual side shows as negative, so
// account 101 debited by 30 reads "101:-30" when credit is true.
QString enTexteSoldes(const QList<SoldeCompte> &soldes, bool credit)
{
    QStringList l;
    for (const SoldeCompte &s : soldes)
        l << QStringLiteral("%1:%2").arg(s.compte).arg(credit ? s.credit - s.debit : s.debit - s.credit);
    return l.join(u' ');
}

// FC has no decimals and any other code has two, so an amount of 100 becomes 100 units in FC but
// 10000 in USD. Expected figures in the tables depend on this choice.
caisse::DecimalesDe decimalesCompta()
{
    return [](const QString &code) { return code == u"FC" ? 0 : 2; };
}

// The second member has a numeric id and no name on purpose: it covers ids that are not text and
// labels that must do without a name. The cfg argument goes in untouched, so a test can pass chart
// overrides under plan_comptable.
Json bundleCompta(Json cfg = Json::object())
{
    return Json{{"cfg", std::move(cfg)},
        {"fonds",
            Json::array({Json{{"id", "f_cap"}, {"nature", "capital"}}, Json{{"id", "f_sol"}, {"nature", "solidarite"}},
                Json{{"id", "f_am"}, {"nature", "amendes"}}})},
        {"caisses",
            Json::array({Json{{"id", "B1"}, {"type", "physique"}}, Json{{"id", "B2"}, {"type", "mobile_money"}},
                Json{{"id", "BQ"}, {"type", "banque"}}})},
        {"m", Json::array({Json{{"id", "m1"}, {"nom_complet", "Amina Bisimwa"}}, Json{{"id", 7}}})}};
}

// The context goes through the same reading of the bundle that the contexte test checks, so the
// posting tests also rely on the fund natures and cash box types being found by id.
ContexteCompta contexteCompta(Json cfg = Json::object())
{
    return ContexteCompta::depuis(bundleCompta(std::move(cfg)), decimalesCompta());
}

// The amount is in main units, and the defaults are FC and 18 March 2025. Keys in extra are
// applied last and replace a default of the same name, so an extra date_mouvement would win over
// the date argument.
Json mvt(const char *id, const char *type, Json montant, const char *date = "2025-03-18", Json extra = Json::object())
{
    Json m{
        {"id", id}, {"type", type}, {"montant", std::move(montant)}, {"devise_code", "FC"}, {"date_mouvement", date}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// A cancellation is itself a movement, with amount 0 and its target's id in details.annule. When
// it is not automatic the auto key is left out rather than set to false, and it then needs a
// validation movement to take effect.
Json annulation(const char *id, const char *cible, bool automatique, const char *date = "2025-03-20")
{
    Json d{{"annule", cible}};
    if (automatique)
        d["auto"] = true;
    return mvt(id, "annulation", 0, date, Json{{"details", d}});
}

// An account that is not listed gives 0, the same answer as one whose debits and credits are
// equal.
qint64 soldeDe(const QList<SoldeCompte> &b, const QString &compte)
{
    for (const SoldeCompte &s : b)
        if (s.compte == compte)
            return s.solde();
    return 0;
}

// The journal of the statements example: an opening entry, then a year of
// movements, in a currency without decimals.
QList<Ecriture> journalExemple()
{
    // These movements take account 571 from the opening 10000 to 15000, 15500, 14300, 10300 and
    // finally 10600. The statement and ledger tests rely on those steps, so changing one amount or
    // date here changes several expected texts.
    const Json mv = Json::array({
        mvt("e1", "epargne", 5000, "2025-01-10", Json{{"membre_id", "m1"}}),
        mvt("s1", "sanction", 500, "2025-01-20"),
        mvt("d1", "depense", 1200, "2025-02-05", Json{{"details", {{"sur_amendes", 1200}}}}),
        mvt("c1", "decaissement_credit", 4000, "2025-03-01"),
        mvt("i1", "remboursement_interet", 300, "2025-06-01"),
    });
    // The opening entry balances, 10000 against 8000 plus 2000, and is dated the day before the
    // year starts. It touches no charge or income account, so it feeds the balance sheet and the
    // opening ledger balance while the earlier result stays 0.
    const Json ecr = Json::array(
        {Json{{"id", "od1"}, {"date_ecriture", "2024-12-31"}, {"devise_code", "FC"}, {"libelle", "Soldes d'ouverture"},
            {"lignes",
                Json::array({Json{{"compte", "571"}, {"debit", 10000}, {"credit", 0}},
                    Json{{"compte", "251"}, {"debit", 0}, {"credit", 8000}},
                    Json{{"compte", "121"}, {"debit", 0}, {"credit", 2000}}})}}});
    return comptabilite::ecrituresDu(mv, contexteCompta(), ecr);
}

// Builds an entry directly, without the posting rules, so a test can use unbalanced lines or
// accounts that no movement type produces. Amounts are already in smallest units, and the entries
// share the id "x", so tests tell them apart by date or accounts.
Ecriture od(const char *date, QList<LigneEcriture> lignes, const char *devise = "FC")
{
    return Ecriture{QStringLiteral("x"), QDate::fromString(QString::fromLatin1(date), Qt::ISODate),
        QString::fromLatin1(devise), QStringLiteral("E"), QStringLiteral("OD"), std::move(lignes)};
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data runs first and fills a table,
// then its namesake runs once per row, fetching the columns by name; the column names and types
// must therefore match between the two.
class TestComptabilite : public QObject
{
    Q_OBJECT
private slots:
    // Two separate questions are asked per row: which number the role has, and which label a
    // number gives. The number looked up need not be the role's own, which lets a row check what
    // becomes of a number that was replaced.
    void plan_data()
    {
        QTest::addColumn<Json>("surcharges");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("numeroAttendu");
        QTest::addColumn<QString>("numeroLu");
        QTest::addColumn<QString>("libelleAttendu");
        QTest::newRow("sans clé") << Json() << "caisse"
                                  << "571"
                                  << "571"
                                  << "Caisse (espèces)";
        QTest::newRow("carte vide") << Json::object() << "penalites"
                                    << "772"
                                    << "772"
                                    << "Intérêts et pénalités de retard";
        // The number is trimmed to 5711, and an empty label counts as no label, so the default one
        // stays.
        const Json caisse5711{{"caisse", {{"numero", " 5711 "}, {"libelle", ""}}}};
        QTest::newRow("5711 garde le libellé") << caisse5711 << "caisse"
                                               << "5711"
                                               << "5711"
                                               << "Caisse (espèces)";
        // Once caisse has moved to 5711 no role holds 571 any more, so its label falls back to
        // that of its class, chosen by the first digit 5.
        QTest::newRow("571 devient la classe") << caisse5711 << "caisse"
                                               << "5711"
                                               << "571"
                                               << "Trésorerie";
        QTest::newRow("lettre ignorée") << Json{{"caisse", {{"numero", "57a1"}}}} << "caisse"
                                        << "571"
                                        << "571"
                                        << "Caisse (espèces)";
        // An invalid number discards the whole override: the label "X" is dropped too, although it
        // would be acceptable by itself.
        QTest::newRow("un chiffre ignoré") << Json{{"caisse", {{"numero", "5"}, {"libelle", "X"}}}} << "caisse"
                                           << "571"
                                           << "571"
                                           << "Caisse (espèces)";
        // Overrides are limited to ten digits, but looking up a label is not: the eleven-digit
        // number still gets the label of class 1.
        QTest::newRow("onze chiffres ignorés") << Json{{"caisse", {{"numero", "12345678901"}}}} << "caisse"
                                               << "571"
                                               << "12345678901"
                                               << "Capitaux et ressources durables";
        // An override for a role the chart does not know adds no account, so 999 gets the generic
        // text and not "Coffre".
        QTest::newRow("rôle inconnu ignoré") << Json{{"coffre", {{"numero", "999"}, {"libelle", "Coffre"}}}} << "caisse"
                                             << "571"
                                             << "999"
                                             << "Compte 999";
        QTest::newRow("valeur pas une carte") << Json{{"caisse", "5711"}} << "caisse"
                                              << "571"
                                              << "5711"
                                              << "Trésorerie";
        QTest::newRow("surcharges pas une carte") << Json::array({1}) << "banque"
                                                  << "521"
                                                  << "521"
                                                  << "Banque";
        // Sharing a number is accepted when overrides are read: banque does get 571. The label
        // then read for 571 is the one of caisse, not "Ma banque", so the order of the roles
        // decides between them.
        QTest::newRow("deux rôles, le dernier l'emporte")
            << Json{{"banque", {{"numero", "571"}, {"libelle", "Ma banque"}}}} << "banque"
            << "571"
            << "571"
            << "Caisse (espèces)";
        // A number stored as a JSON number is read as its text, and the spaces around the label
        // are removed.
        QTest::newRow("numéro en nombre, libellé rogné")
            << Json{{"epargne", {{"numero", 2511}, {"libelle", "  Épargne volontaire "}}}} << "epargne"
            << "2511"
            << "2511"
            << "Épargne volontaire";
        QTest::newRow("9000") << Json() << "caisse"
                              << "571"
                              << "9000"
                              << "Compte 9000";
        QTest::newRow("305") << Json() << "caisse"
                             << "571"
                             << "305"
                             << "Stocks";
        // No class starts with 0, so the text is the generic one, and the leading zero is kept
        // because account numbers are handled as text.
        QTest::newRow("0 sans classe") << Json() << "caisse"
                                       << "571"
                                       << "0123"
                                       << "Compte 0123";
    }
    void plan()
    {
        QFETCH(Json, surcharges);
        QFETCH(QString, role);
        QFETCH(QString, numeroAttendu);
        QFETCH(QString, numeroLu);
        QFETCH(QString, libelleAttendu);
        const PlanComptable p = PlanComptable::de(surcharges);
        // This holds for every row, including those with an unknown role or a malformed override:
        // overrides may change a number or a label but not the set of roles or its two ends.
        QCOMPARE(p.roles().size(), 21);
        QCOMPARE(p.roles().first().role, QStringLiteral("capital"));
        QCOMPARE(p.roles().last().role, QStringLiteral("penalites"));
        QCOMPARE(p.compte(role), numeroAttendu);
        QCOMPARE(p.libelle(numeroLu), libelleAttendu);
    }

    // The accepted form is two to ten digits and nothing else. Spaces are refused here, so the
    // trimming seen with " 5711 " in the chart rows has to happen before this check.
    void motifDeNumero_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("valide");
        QTest::newRow("2 chiffres") << "57" << true;
        QTest::newRow("10 chiffres") << "1234567890" << true;
        QTest::newRow("1 chiffre") << "5" << false;
        QTest::newRow("11 chiffres") << "12345678901" << false;
        QTest::newRow("lettre") << "57a" << false;
        QTest::newRow("espace") << "57 1" << false;
        // These are digits in the Unicode sense, and three of them would be a valid length, so the
        // row fails a check that accepts any Unicode digit instead of 0 to 9.
        QTest::newRow("chiffres arabes-indiens") << QStringLiteral("٥٧١") << false;
    }
    void motifDeNumero()
    {
        QFETCH(QString, numero);
        QFETCH(bool, valide);
        QCOMPARE(comptabilite::numeroCompteValide(numero), valide);
    }

    // The type of a known cash box decides first, and details.canal is read when the box is absent
    // or unknown. With neither, the account is 571. This is why BQ with the channel "especes"
    // still gives 521, while the unknown box Z with "mobile_money" gives 552.
    void tresorerie_data()
    {
        QTest::addColumn<Json>("mouvement");
        QTest::addColumn<QString>("compte");
        QTest::newRow("banque malgré canal espèces")
            << Json{{"caisse_id", "BQ"}, {"details", {{"canal", "especes"}}}} << "521";
        QTest::newRow("sans caisse, mobile money") << Json{{"details", {{"canal", "mobile_money"}}}} << "552";
        QTest::newRow("sans caisse, banque") << Json{{"details", {{"canal", "banque"}}}} << "521";
        QTest::newRow("ni l'un ni l'autre") << Json::object() << "571";
        QTest::newRow("physique malgré canal banque")
            << Json{{"caisse_id", "B1"}, {"details", {{"canal", "banque"}}}} << "571";
        QTest::newRow("caisse inconnue, canal lu")
            << Json{{"caisse_id", "Z"}, {"details", {{"canal", "mobile_money"}}}} << "552";
        QTest::newRow("mobile money") << Json{{"caisse_id", "B2"}} << "552";
        // The text "banque" is not read as a channel: details that are not a map count as empty,
        // which leads to the default 571.
        QTest::newRow("détails pas une carte") << Json{{"details", "banque"}} << "571";
    }
    void tresorerie()
    {
        QFETCH(Json, mouvement);
        QFETCH(QString, compte);
        QCOMPARE(contexteCompta().tresorerie(mouvement), compte);
    }

    void contexte()
    {
        const ContexteCompta c = contexteCompta(Json{{"plan_comptable", {{"caisse", {{"numero", "5711"}}}}}});
        QCOMPARE(c.plan.compte(QStringLiteral("caisse")), QStringLiteral("5711"));
        QCOMPARE(c.natureFonds.at("f_cap"), QStringLiteral("capital"));
        QCOMPARE(c.typeCaisse.at("B2"), QStringLiteral("mobile_money"));
        QCOMPARE(c.noms.at("7"), QString()); // a numeric id read as its text, no name
        QCOMPARE(c.decimales(QStringLiteral("FC")), 0);
        // A cfg that is not a map gives the default chart.
        Json b = bundleCompta();
        b["cfg"] = "x";
        // A bundle without this key must give an empty set of fund natures, not a failure.
        b.erase("fonds");
        const ContexteCompta d = ContexteCompta::depuis(b, {});
        QCOMPARE(d.plan.compte(QStringLiteral("caisse")), QStringLiteral("571"));
        QVERIFY(d.natureFonds.empty());
    }

    // Expected lines are given as text in posting order, and an empty text means that the movement
    // gives no entry. The amount has to be positive after rounding to the currency's units, and
    // the type has to have a posting rule.
    void ecriture_data()
    {
        QTest::addColumn<Json>("mouvement");
        QTest::addColumn<QString>("lignes");
        auto r = [](const char *nom, Json m, const char *attendu) {
            QTest::newRow(nom) << m << QString::fromUtf8(attendu);
        };
        Json usd = mvt("u", "epargne", 5000, "2025-03-18", Json{{"caisse_id", "BQ"}});
        usd["devise_code"] = "USD";
        r("épargne en banque, 2 décimales", usd, "D 521 500000 | C 251 500000");
        r("épargne au capital", mvt("a", "epargne", 100, "2025-01-01", Json{{"fonds_id", "f_cap"}}),
            "D 571 100 | C 101 100");
        r("retrait du capital", mvt("a", "retrait", 100, "2025-01-01", Json{{"fonds_id", "f_cap"}}),
            "D 101 100 | C 571 100");
        r("retrait d'épargne", mvt("a", "retrait", 100), "D 251 100 | C 571 100");
        // The same type posts to two accounts: with a credit_id the penalty is income from late
        // credit, 772, and without one it goes to 758, as a fine does.
        r("pénalité d'un crédit", mvt("a", "penalite", 100, "2025-01-01", Json{{"credit_id", "c1"}}),
            "D 571 100 | C 772 100");
        r("pénalité sans crédit", mvt("a", "penalite", 100), "D 571 100 | C 758 100");
        r("amende", mvt("a", "sanction", 100), "D 571 100 | C 758 100");
        r("intérêt de retard", mvt("a", "interet_retard", 100), "D 571 100 | C 772 100");
        r("solidarité", mvt("a", "solidarite", 100), "D 571 100 | C 257 100");
        r("crédit accordé", mvt("a", "decaissement_credit", 100), "D 201 100 | C 571 100");
        r("capital remboursé", mvt("a", "remboursement_capital", 100), "D 571 100 | C 201 100");
        r("intérêt reçu", mvt("a", "remboursement_interet", 100), "D 571 100 | C 771 100");
        r("frais de dossier", mvt("a", "frais_credit", 100), "D 571 100 | C 706 100");
        r("prêt reçu", mvt("a", "pret_recu", 100), "D 571 100 | C 162 100");
        r("subvention", mvt("a", "subvention_recue", 100), "D 571 100 | C 141 100");
        r("cotisation de tontine", mvt("a", "cotisation_tontine", 100), "D 571 100 | C 467 100");
        r("versement de tontine", mvt("a", "versement_tontine", 100), "D 467 100 | C 571 100");
        r("apport en capital", mvt("a", "apport_capital", 100), "D 571 100 | C 101 100");
        r("retrait de capital", mvt("a", "retrait_capital", 100), "D 101 100 | C 571 100");
        // A null argument leaves the interet key out altogether, so the row without interest
        // checks an absent key and not a stored null.
        auto bailleur = [](Json interet) {
            Json d = Json::object();
            if (!interet.is_null())
                d["interet"] = interet;
            return mvt("a", "remboursement_bailleur", 100, "2025-01-01", Json{{"details", d}});
        };
        // The interest part is taken out of the amount paid: 100 minus 30 leaves 70 of principal
        // on 162. The credit on 571 stays 100, so the entry balances whatever the split.
        r("bailleur, intérêt 30", bailleur(30), "D 162 70 | D 671 30 | C 571 100");
        r("bailleur, intérêt en texte", bailleur("30"), "D 162 70 | D 671 30 | C 571 100");
        // Interest is capped at the amount paid, so 150 becomes 100 and nothing is left for 162; a
        // part of zero gives no line at all. A negative interest is taken as 0 in the same way.
        r("bailleur, intérêt 150", bailleur(150), "D 671 100 | C 571 100");
        r("bailleur, sans intérêt", bailleur(Json()), "D 162 100 | C 571 100");
        r("bailleur, intérêt négatif", bailleur(-5), "D 162 100 | C 571 100");
        r("montant 0", mvt("a", "epargne", 0), "");
        // 0.004 at two decimals is 0.4 unit, which rounds to 0 and gives no entry. The next case,
        // 0.005, is 0.5 unit and rounds up to 1, so the amount is tested after rounding, not
        // before.
        Json infime = mvt("a", "epargne", 0.004);
        infime["devise_code"] = "USD";
        r("0,004 à 2 décimales", infime, "");
        Json demi = mvt("a", "epargne", 0.005);
        demi["devise_code"] = "USD";
        r("0,005 arrondi à 1 unité", demi, "D 571 1 | C 251 1");
        Json texte = mvt("a", "epargne", "12.5");
        texte["devise_code"] = "USD";
        r("montant en texte", texte, "D 571 1250 | C 251 1250");
        r("montant illisible", mvt("a", "epargne", "douze"), "");
        r("montant négatif", mvt("a", "epargne", -100), "");
        // A fine that is merely due posts nothing; the sanction type posts it with money coming
        // into treasury. An annulation has no lines of its own here either, because its reversal
        // is built from the target's lines when the journal is derived.
        r("amende due", mvt("a", "amende_due", 100), "");
        r("annulation", mvt("a", "annulation", 100), "");
        r("type inconnu", mvt("a", "autre", 100), "");
        // Account 585 stands between the two legs: the outgoing leg debits it and the incoming one
        // credits it, so a complete transfer leaves it at 0.
        r("transfert sortant, caisse physique",
            mvt("a", "transfert_sortie", 3000, "2025-01-01", Json{{"caisse_id", "B1"}}), "D 585 3000 | C 571 3000");
        r("transfert entrant, mobile money",
            mvt("a", "transfert_entree", 3000, "2025-01-01", Json{{"caisse_id", "B2"}}), "D 552 3000 | C 585 3000");
        // This transfer names a fund and no cash box. It moves no money between treasury accounts,
        // so no entry results.
        r("transfert entre fonds", mvt("a", "transfert_sortie", 3000, "2025-01-01", Json{{"fonds_id", "f_am"}}), "");
        // An aid paid from the solidarity pot lowers that pot, not the
        // group's charges.
        r("dépense sur un fonds de solidarité", mvt("a", "depense", 3000, "2025-01-01", Json{{"fonds_id", "f_sol"}}),
            "D 257 3000 | C 571 3000");
        r("aide toute sur la solidarité",
            mvt("a", "depense", 3000, "2025-01-01", Json{{"details", {{"sur_solidarite", 3000}}}}),
            "D 257 3000 | C 571 3000");
        // The solidarity share of 500 goes to 257, and the remaining 1200 minus 500, that is 700,
        // is a charge on 658. The two debits add up to the single treasury credit.
        r("dépense partagée",
            mvt("a", "depense", 1200, "2025-01-01",
                Json{{"fonds_id", "f_am"}, {"details", {{"sur_amendes", 700}, {"sur_solidarite", 500}}}}),
            "D 658 700 | D 257 500 | C 571 1200");
        // The share is held between 0 and the amount: 5000 becomes 1200 and leaves no charge line,
        // while the -1 of the next row becomes 0 and leaves the whole amount on 658.
        r("part de solidarité bornée au montant",
            mvt("a", "depense", 1200, "2025-01-01", Json{{"details", {{"sur_solidarite", 5000}}}}),
            "D 257 1200 | C 571 1200");
        r("part de solidarité négative",
            mvt("a", "depense", 1200, "2025-01-01", Json{{"details", {{"sur_solidarite", -1}}}}),
            "D 658 1200 | C 571 1200");
    }
    void ecriture()
    {
        QFETCH(Json, mouvement);
        QFETCH(QString, lignes);
        QCOMPARE(enTexteCompta(comptabilite::lignesOperation(mouvement, contexteCompta())), lignes);
    }

    // Posting rules name roles and the chart gives the numbers, so renumbering caisse changes the
    // treasury line and leaves 251 as it was.
    void planRenumerote()
    {
        const ContexteCompta c = contexteCompta(Json{{"plan_comptable", {{"caisse", {{"numero", "5711"}}}}}});
        const Json m = mvt("a", "epargne", 100);
        QCOMPARE(enTexteCompta(comptabilite::lignesOperation(m, c)), QStringLiteral("D 5711 100 | C 251 100"));
    }

    // One rule of cancellation: the accounts and the bundle agree.
    void annulationsCommeLeBundle()
    {
        // The four targets cover the cases. M1 is cancelled automatically and M2 by a validated
        // request, so both are effective. M3 has a request both validated and refused, where the
        // refusal wins, and M4 has a request nobody validated. A6 names an empty target and is
        // ignored.
        const Json mv = Json::array({
            mvt("M1", "epargne", 100),
            mvt("M2", "epargne", 100),
            mvt("M3", "epargne", 100),
            mvt("M4", "epargne", 100),
            annulation("A1", "M1", true),
            annulation("A2", "M2", false),
            annulation("A3", "M3", false),
            annulation("A4", "M4", false),
            mvt("V1", "validation", 0, "2025-03-21", Json{{"details", {{"valide", "A2"}}}}),
            mvt("V2", "validation", 0, "2025-03-21", Json{{"details", {{"valide", "A3"}}}}),
            mvt("V3", "validation", 0, "2025-03-21", Json{{"details", {{"refuse", "A3"}}}}),
            annulation("A5", "M1", true, "2025-03-22"),
            annulation("A6", "", true),
        });
        const QHash<QString, Valeur> a = comptabilite::annulationsEffectives(mv);
        // The keys of a hash come in no fixed order, so both lists are sorted before they are
        // compared. The comparison also fails if the bundle lists the same id twice.
        QStringList cles = a.keys();
        cles.sort();
        QCOMPARE(cles, QStringList({QStringLiteral("M1"), QStringLiteral("M2")}));
        QCOMPARE(json::texte(a.value(QStringLiteral("M1")), "id"), QStringLiteral("A5")); // the later one

        const EnvironnementTest env; // the bundle reads the device's queue
        const Json bundle = horsligne::interne::assembler(QStringLiteral("o1"), Json{{"mv", mv}});
        QStringList duBundle;
        for (const Json &id : bundle.at("annulees"))
            duBundle << json::enTexte(id);
        duBundle.sort();
        QCOMPARE(duBundle, cles);
    }

    void journalDesAnnulations()
    {
        const ContexteCompta c = contexteCompta();
        // A1 reverses M1 two days later, while A9 points to a movement that is not in the list and
        // adds nothing, hence two entries and not three.
        const Json mv = Json::array({mvt("M1", "epargne", 1000, "2025-03-18"),
            annulation("A1", "M1", true, "2025-03-20"), annulation("A9", "absent", true)});
        const QList<Ecriture> j = comptabilite::ecrituresDu(mv, c, Json::array());
        QCOMPARE(j.size(), 2);
        QCOMPARE(j[0].journal, QStringLiteral("OP"));
        QCOMPARE(j[0].date, QDate(2025, 3, 18));
        QCOMPARE(enTexteCompta(j[0].lignes), QStringLiteral("D 571 1000 | C 251 1000"));
        QCOMPARE(j[1].journal, QStringLiteral("AN"));
        QCOMPARE(j[1].id, QStringLiteral("A1"));
        QCOMPARE(j[1].date, QDate(2025, 3, 20));
        QCOMPARE(j[1].libelle, QStringLiteral("Annulation · Épargne"));
        // The reversal keeps the order of the accounts and swaps the sides, which is why the
        // credit on 571 comes first.
        QCOMPARE(enTexteCompta(j[1].lignes), QStringLiteral("C 571 1000 | D 251 1000"));
        for (const SoldeCompte &s : comptabilite::balance(j, QStringLiteral("FC"), QDate(2025, 12, 31)))
            QCOMPARE(s.solde(), 0);

        // Both legs of a transfer cancelled: two reversals, 585 still nets to 0.
        const Json t = Json::array({
            mvt("T1", "transfert_sortie", 3000, "2025-04-01", Json{{"caisse_id", "B1"}, {"transfert_id", "t"}}),
            mvt("T2", "transfert_entree", 3000, "2025-04-01", Json{{"caisse_id", "B2"}, {"transfert_id", "t"}}),
            annulation("A1", "T1", true, "2025-04-02"),
            annulation("A2", "T2", true, "2025-04-02"),
        });
        const QList<Ecriture> jt = comptabilite::ecrituresDu(t, c, Json::array());
        QCOMPARE(jt.size(), 4);
        QCOMPARE(jt[2].journal + jt[3].journal, QStringLiteral("ANAN"));
        // The balance is taken on 1 April, the day before the reversals. The two legs are in and
        // cancel out on 585, and account 552 still holds the 3000 received.
        const QList<SoldeCompte> b = comptabilite::balance(jt, QStringLiteral("FC"), QDate(2025, 4, 1));
        QCOMPARE(soldeDe(b, QStringLiteral("585")), 0);
        QCOMPARE(soldeDe(b, QStringLiteral("552")), 3000);
    }

    // The journal is held in a few blocks (entries, lines, texts) that grow
    // as thousands of movements are derived: each entry read in place is
    // the one the posting rule and the label of its movement give, its
    // reversal the mirror of it, after the texts and lines moved with every
    // growth; a copy read back, and a selection of one currency, give the
    // same figures as the whole.
    void journalEnPlace()
    {
        const ContexteCompta c = contexteCompta();
        // The loop below cycles through these 21 types and cancels the movements whose index
        // leaves 3 when divided by 7. As 21 is a multiple of 7, the cancelled types are the same
        // three: sanction, frais_credit and versement_tontine. Adding or moving a type changes
        // that selection. The last type has no posting rule.
        const QStringList types = {"epargne", "retrait", "solidarite", "sanction", "penalite", "interet_retard",
            "depense", "decaissement_credit", "remboursement_capital", "remboursement_interet", "frais_credit",
            "pret_recu", "subvention_recue", "remboursement_bailleur", "transfert_sortie", "transfert_entree",
            "cotisation_tontine", "versement_tontine", "apport_capital", "retrait_capital", "inconnu"};
        const QStringList caisses = {"B1", "B2", "BQ", ""};
        Json mv = Json::array();
        QHash<QString, Json> parId;
        for (int i = 0; i < 3000; ++i) {
            const QString type = types.at(i % types.size());
            // Motives up to 400 characters, some not ASCII, so that the
            // texts outgrow what was set aside for them.
            const QString motif =
                (i % 3 ? QStringLiteral("Réunion n°%1 ") : QStringLiteral("motif %1 ")).arg(i).repeated(1 + (i % 40));
            // The text arguments of mvt are C strings, so empty ones are passed here and the
            // computed id, type, amount, currency and date are assigned afterwards.
            Json m = mvt("", "", 0, "",
                Json{{"membre_id", i % 5 ? "m1" : "absent"}, {"fonds_id", i % 4 ? "f_cap" : "f_sol"},
                    {"details", {{"motif", u8(motif)}, {"sur_solidarite", i % 3}, {"interet", i % 2 ? "1.5" : "0"}}}});
            m["id"] = u8(QStringLiteral("M%1").arg(i));
            m["type"] = u8(type);
            // One movement in eleven has amount 0 and must leave no entry, nor a reversal if it is
            // cancelled.
            m["montant"] = i % 11 == 0 ? Json(0) : Json(10 + i);
            m["devise_code"] = i % 2 ? "USD" : "FC";
            // Dates run over 200 days, from 1 January to 19 July 2025, so the reversals dated 1
            // August come after all the operations.
            m["date_mouvement"] = u8(QDate(2025, 1, 1).addDays(i % 200).toString(Qt::ISODate));
            if (!caisses.at(i % caisses.size()).isEmpty())
                m["caisse_id"] = u8(caisses.at(i % caisses.size()));
            parId.insert(QString::fromStdString(m["id"].get<std::string>()), m);
            mv.push_back(m);
            // The pointers from qPrintable live until the end of this statement, which is enough
            // because the JSON value built from them holds its own copy of the text.
            if (i % 7 == 3)
                mv.push_back(annulation(qPrintable(QStringLiteral("A%1").arg(i)),
                    qPrintable(QStringLiteral("M%1").arg(i)), true, "2025-08-01"));
        }
        const JournalComptable j = comptabilite::ecrituresDu(mv, c, Json::array());
        QHash<QString, Ecriture> operations;
        qsizetype attendues = 0, annulations = 0;
        // The expected size is counted movement by movement from the posting rule: a movement
        // without lines counts for nothing, and one with lines counts twice when its index marks
        // it as cancelled.
        for (auto it = parId.cbegin(); it != parId.cend(); ++it) {
            const QList<LigneEcriture> lignes = comptabilite::lignesOperation(Valeur(*it), c);
            if (lignes.isEmpty())
                continue;
            ++attendues;
            annulations += it.key().mid(1).toInt() % 7 == 3;
        }
        QCOMPARE(j.size(), attendues + annulations);
        for (qsizetype i = 0; i < j.size(); ++i) {
            // Reading a whole entry and reading a single field use different accessors, so the id,
            // label and line count are compared between the two.
            const Ecriture e = j[i];
            QCOMPARE(j.id(i), e.id);
            QCOMPARE(j.libelle(i), e.libelle);
            QCOMPARE(j.nombreLignes(i), e.lignes.size());
            if (i > 0)
                QVERIFY(j.date(i - 1) <= j.date(i));
            if (e.journal == u"OP") {
                // value() returns a copy, and binding it to a const reference keeps that copy
                // alive until the end of the block.
                const Json &m = parId.value(e.id);
                QCOMPARE(e.lignes, comptabilite::lignesOperation(Valeur(m), c));
                QCOMPARE(e.libelle, comptabilite::_libelleOperation(Valeur(m), c));
                QCOMPARE(e.devise, QString::fromStdString(m["devise_code"].get<std::string>()));
                operations.insert(e.id, e);
            }
        }
        // The hash is keyed by movement id, so this count fails if an operation is lost or if one
        // id stands in for another.
        QCOMPARE(operations.size(), attendues);
        for (qsizetype i = 0; i < j.size(); ++i) {
            if (j.journal(i) != u"AN")
                continue;
            const Ecriture inverse = j[i];
            // The reversal of M10 has the id A10, so swapping the first letter finds the operation
            // it mirrors.
            const Ecriture &e = operations.value(QStringLiteral("M") + inverse.id.mid(1));
            QCOMPARE(inverse.libelle, QStringLiteral("Annulation · ") + e.libelle);
            QCOMPARE(inverse.date, QDate(2025, 8, 1));
            QCOMPARE(inverse.lignes.size(), e.lignes.size());
            for (qsizetype k = 0; k < e.lignes.size(); ++k)
                QCOMPARE(inverse.lignes[k], (LigneEcriture{e.lignes[k].compte, e.lignes[k].credit, e.lignes[k].debit}));
        }

        // Expands the journal into separate entries and packs them again, so the copy shares the
        // content but not the way it was built up.
        const JournalComptable copie = JournalComptable(QList<Ecriture>(j));
        // The period starts in March so that January and February feed the earlier result, and it
        // ends in June so that the later movements and the August reversals must be left out.
        const QDate du(2025, 3, 1), au(2025, 6, 30);
        for (const QString &devise : {QStringLiteral("FC"), QStringLiteral("USD")}) {
            const JournalComptable seule = compta_vue::ecrituresDe(j, devise);
            for (qsizetype i = 0; i < seule.size(); ++i)
                QCOMPARE(seule.devise(i), devise);
            const EtatsFinanciers tout = comptabilite::etatsFinanciers(j, devise, au, du);
            QVERIFY(!tout.actif.isEmpty());
            QVERIFY(tout.equilibre());
            // The selection and the copy must give the figures of the full journal for the same
            // currency, including the earlier result and the balance before the period, which
            // depend on entries outside it.
            for (const JournalComptable &autre : {seule, copie}) {
                const EtatsFinanciers ef = comptabilite::etatsFinanciers(autre, devise, au, du);
                QCOMPARE(ef.actif, tout.actif);
                QCOMPARE(ef.passif, tout.passif);
                QCOMPARE(ef.charges, tout.charges);
                QCOMPARE(ef.produits, tout.produits);
                QCOMPARE(ef.resultat, tout.resultat);
                QCOMPARE(ef.resultatAnterieur, tout.resultatAnterieur);
                QCOMPARE(comptabilite::balance(autre, devise, au), comptabilite::balance(j, devise, au));
                QCOMPARE(comptabilite::soldeAvant(autre, devise, QStringLiteral("571"), du),
                    comptabilite::soldeAvant(j, devise, QStringLiteral("571"), du));
                QCOMPARE(comptabilite::grandLivre(autre, devise, QStringLiteral("571"), au, du).size(),
                    comptabilite::grandLivre(j, devise, QStringLiteral("571"), au, du).size());
            }
        }
    }

    void ordreEtLibelles()
    {
        const ContexteCompta c = contexteCompta();
        const Json mv = Json::array({
            mvt("M1", "epargne", 100, "2025-05-02T09:30:00Z",
                Json{{"membre_id", "m1"}, {"details", {{"motif", "Part"}}}}),
            annulation("A1", "M1", true, "2025-05-02"),
            mvt("M0", "depense", 50, "2025-05-01", Json{{"details", {{"categorie", "Transport"}, {"bailleur", "B"}}}}),
            mvt("M9", "sanction", 10, "pas une date", Json{{"membre_id", 7}}),
        });
        // O1 mixes stored forms: a debit as text, an account as a number, and the opposite side
        // absent, which reads as 0. O2 has neither date nor lines and must still appear in the
        // journal.
        const Json ecr = Json::array({
            Json{{"id", "O1"}, {"date_ecriture", "2025-05-02"}, {"devise_code", "FC"}, {"piece", "F-12"},
                {"lignes",
                    Json::array({Json{{"compte", "627"}, {"debit", "10"}}, Json{{"compte", 521}, {"credit", 10}}})}},
            Json{{"id", "O2"}, {"devise_code", "FC"}, {"libelle", "Sans date"}},
        });
        const QList<Ecriture> j = comptabilite::ecrituresDu(mv, c, ecr);
        QStringList ordre;
        for (const Ecriture &e : j)
            ordre << e.id + u':' + e.journal;
        // Entries without a readable date come first. On the same day manual entries precede
        // operations, and operations precede cancellations: O1, M1 and A1 share 2 May and come out
        // in that order.
        QCOMPARE(ordre.join(u' '), QStringLiteral("O2:OD M9:OP M0:OP O1:OD M1:OP A1:AN"));
        QVERIFY(!j[1].date.isValid());
        // Member 7 exists but has no name, so the label stops at the type and carries no empty
        // separator.
        QCOMPARE(j[1].libelle, QStringLiteral("Amende"));
        // The category follows the type; the bailleur value also present in the details does not
        // appear in the label.
        QCOMPARE(j[2].libelle, QStringLiteral("Dépense · Transport"));
        QCOMPARE(j[3].libelle, QStringLiteral("Écriture · pièce F-12"));
        QCOMPARE(enTexteCompta(j[3].lignes), QStringLiteral("D 627 10 | C 521 10"));
        QCOMPARE(j[4].libelle, QStringLiteral("Épargne · Amina Bisimwa · Part"));
        QCOMPARE(j[4].date, QDate(2025, 5, 2));
        QCOMPARE(comptabilite::libelleTypeCompta(QStringLiteral("nouveau")), QStringLiteral("nouveau"));
    }

    // A stored row whose date cannot be read (a movement's, a manual
    // entry's) is placed in no period, not on a day of the journal's
    // choosing (once 1 January 2000, inside a closed period): every figure
    // stays that of the other entries, and the checks of the balance sheet,
    // the trial balance and the export say that one entry is missing.
    void dateIllisible_data()
    {
        QTest::addColumn<bool>("manuelle");
        QTest::addColumn<Json>("date"); // a discarded value: no date at all
        // A discarded value is used as a marker because null is itself one of the cases: a stored
        // null and an absent column are two different rows.
        const QList<QPair<const char *, Json>> dates = {{"2020-6-1", Json("2020-6-1")},
            {"espace devant", Json(" 2020-06-01")}, {"01/06/2020", Json("01/06/2020")}, {"mois 13", Json("2020-13-01")},
            {"n/a", Json("n/a")}, {"nulle", Json(nullptr)}, {"absente", Json(Json::value_t::discarded)}};
        for (const bool manuelle : {false, true})
            for (const auto &[nom, date] : dates)
                QTest::addRow("%s %s", manuelle ? "écriture manuelle" : "mouvement", nom) << manuelle << date;
    }
    void dateIllisible()
    {
        QFETCH(bool, manuelle);
        QFETCH(Json, date);
        const QString fc = QStringLiteral("FC");
        Json mv = Json::array({mvt("e1", "epargne", 1000, "2020-03-01", Json{{"membre_id", "m1"}})});
        Json ecr = Json::array();
        Json ligne;
        if (manuelle)
            ligne = Json{{"id", "od1"}, {"devise_code", "FC"},
                {"lignes",
                    Json::array(
                        {Json{{"compte", "627"}, {"debit", 5000}}, Json{{"compte", "571"}, {"credit", 5000}}})}};
        else
            ligne = mvt("x1", "depense", 5000, "2020-03-02");
        const char *colonne = manuelle ? "date_ecriture" : "date_mouvement";
        // The column is removed first because mvt fills in a default date; without this the absent
        // case would keep 2 March 2020. It also lets both kinds of row share the assignment below.
        ligne.erase(colonne);
        if (!date.is_discarded())
            ligne[colonne] = date;
        (manuelle ? ecr : mv).push_back(ligne);
        // The journal of the readable movement alone is the reference: every figure of the mixed
        // journal must equal its own, as if the 5000 were not there.
        const QList<Ecriture> sain = comptabilite::ecrituresDu(Json::array({mv[0]}), contexteCompta(), Json::array());
        const QList<Ecriture> j = comptabilite::ecrituresDu(mv, contexteCompta(), ecr);
        QCOMPARE(j.size(), 2);
        QCOMPARE(comptabilite::datesIllisibles(j, fc), 1);

        const QDate debut2000(2000, 1, 1), fin2000(2000, 12, 31), debut2020(2020, 1, 1), fin2020(2020, 12, 31);
        // Not in the year 2000, nor in any other.
        QVERIFY(comptabilite::balance(j, fc, fin2000).isEmpty());
        const EtatsFinanciers en2000 = comptabilite::etatsFinanciers(j, fc, fin2000, debut2000);
        QVERIFY(en2000.actif.isEmpty() && en2000.charges.isEmpty() && en2000.resultat == 0);
        const EtatsFinanciers ef = comptabilite::etatsFinanciers(j, fc, fin2020, debut2020);
        const EtatsFinanciers attendus = comptabilite::etatsFinanciers(sain, fc, fin2020, debut2020);
        QCOMPARE(enTexteSoldes(ef.actif, false), enTexteSoldes(attendus.actif, false));
        QCOMPARE(enTexteSoldes(ef.passif, true), enTexteSoldes(attendus.passif, true));
        QCOMPARE(ef.resultat, attendus.resultat);
        QCOMPARE(comptabilite::balance(j, fc, fin2020), comptabilite::balance(sain, fc, fin2020));
        QCOMPARE(comptabilite::soldeAvant(j, fc, QStringLiteral("571"), fin2020),
            comptabilite::soldeAvant(sain, fc, QStringLiteral("571"), fin2020));
        // The ledger spans 2000 to 2020, wide enough to catch the entry had it been placed on a
        // substitute day, and still shows just the deposit of March 2020.
        QCOMPARE(comptabilite::grandLivre(j, fc, QStringLiteral("571"), fin2020, debut2000).size(), 1);

        // The figures say so.
        QCOMPARE(ef.datesIllisibles, 1);
        QCOMPARE(attendus.datesIllisibles, 0);
        const QString phrase = compta_vue::texteDatesIllisibles(1);
        const compta_vue::VueBilan bilan = compta_vue::bilan(ef, PlanComptable::parDefaut(), 0, fin2020, 0);
        QVERIFY(!bilan.controle.ok);
        QCOMPARE(bilan.controle.texte, phrase);
        QVERIFY(compta_vue::bilan(attendus, PlanComptable::parDefaut(), 0, fin2020, 0).controle.ok);
        // The view functions take the start of the period before its end, the reverse of the
        // calculations in comptabilite, where the end comes first and the start last. Both are
        // dates, so the compiler does not notice a swap.
        const compta_vue::VueBalance balance =
            compta_vue::balance(j, fc, PlanComptable::parDefaut(), debut2020, fin2020, 0);
        QVERIFY(!balance.controle.ok);
        QCOMPARE(balance.controle.texte, phrase);
        // The exported document carries the same sentence as the two screens, marked with a
        // leading sign, among the notes of its last block.
        const DocNuvra doc = compta_vue::documentExport(
            ef, j, PlanComptable::parDefaut(), fc, 0, debut2020, fin2020, QStringLiteral("O"));
        QVERIFY(doc.blocs.last().notes.contains(QStringLiteral("¤") + phrase));
    }

    // 1 January 2000 is the day _date gives when a value cannot be read. That covers an absent
    // value, another format, an impossible day such as 30 February, stray text after the day, and
    // a number even if its digits look like a date.
    void date_data()
    {
        QTest::addColumn<Json>("valeur");
        QTest::addColumn<QDate>("attendue");
        QTest::newRow("jour") << Json("2025-03-18") << QDate(2025, 3, 18);
        QTest::newRow("moment") << Json("2025-03-18T23:59:59.123+02:00") << QDate(2025, 3, 18);
        QTest::newRow("absent") << Json() << QDate(2000, 1, 1);
        QTest::newRow("illisible") << Json("18/03/2025") << QDate(2000, 1, 1);
        QTest::newRow("jour impossible") << Json("2025-02-30") << QDate(2000, 1, 1);
        QTest::newRow("suite étrangère") << Json("2025-03-18x") << QDate(2000, 1, 1);
        QTest::newRow("nombre") << Json(20250318) << QDate(2000, 1, 1);
    }
    void date()
    {
        QFETCH(Json, valeur);
        QFETCH(QDate, attendue);
        QCOMPARE(comptabilite::_date(valeur), attendue);
        // The journal's reading: nothing where the text gives no day.
        const std::optional<QDate> lue = comptabilite::dateLue(valeur);
        // The expected fallback day is translated into an invalid date, since dateLue gives
        // nothing where _date gives 1 January 2000. A row whose real date is that day could not be
        // expressed in this table, because the check would take it as unreadable.
        QCOMPARE(lue.value_or(QDate()), attendue == QDate(2000, 1, 1) ? QDate() : attendue);
    }

    void etatsExemple()
    {
        const QList<Ecriture> j = journalExemple();
        const QString fc = QStringLiteral("FC");
        // The end of the period is passed before its start. Charges and income cover the period,
        // while assets and liabilities add up everything to the end date, including the opening
        // entry of the day before.
        const EtatsFinanciers ef = comptabilite::etatsFinanciers(j, fc, QDate(2025, 12, 31), QDate(2025, 1, 1));
        QCOMPARE(enTexteSoldes(ef.charges, false), QStringLiteral("658:1200"));
        QCOMPARE(enTexteSoldes(ef.produits, true), QStringLiteral("758:500 771:300"));
        // Income of 500 and 300 less the charge of 1200 gives -400.
        QCOMPARE(ef.resultat, -400);
        QCOMPARE(ef.resultatAnterieur, 0);
        QCOMPARE(enTexteSoldes(ef.actif, false), QStringLiteral("201:4000 571:10600"));
        QCOMPARE(ef.totalActif(), 14600);
        QCOMPARE(enTexteSoldes(ef.passif, true), QStringLiteral("121:2000 251:13000"));
        // The total includes the result: 2000 plus 13000 is 15000, and the loss of 400 brings it
        // down to the 14600 of the assets.
        QCOMPARE(ef.totalPassif(), 14600);
        QVERIFY(ef.equilibre());

        const QList<LigneGrandLivre> gl =
            comptabilite::grandLivre(j, fc, QStringLiteral("571"), QDate(2025, 12, 31), QDate(2025, 2, 1));
        // The balance before 1 February is 10000 plus 5000 plus 500. The running balance of the
        // ledger starts from it, so the first line shows 15500 less 1200, that is 14300, and not
        // -1200.
        QCOMPARE(comptabilite::soldeAvant(j, fc, QStringLiteral("571"), QDate(2025, 2, 1)), 15500);
        QStringList suite;
        for (const LigneGrandLivre &l : gl)
            suite << QString::number(l.ligne.debit - l.ligne.credit) + u'>' + QString::number(l.solde);
        QCOMPARE(suite.join(u' '), QStringLiteral("-1200>14300 -4000>10300 300>10600"));
        QVERIFY(
            comptabilite::grandLivre(j, fc, QStringLiteral("999"), QDate(2025, 12, 31), QDate(2025, 1, 1)).isEmpty());
        // Another currency sees nothing.
        QVERIFY(comptabilite::balance(j, QStringLiteral("USD"), QDate(2025, 12, 31)).isEmpty());
        QVERIFY(comptabilite::ecrituresDesequilibrees(j).isEmpty());
    }

    void reglesDesEtats()
    {
        const QString fc = QStringLiteral("FC");
        const QDate du(2025, 1, 1), au(2025, 12, 31);
        {
            // An empty journal is valid input: lists are empty, results are 0, and the statements
            // count as balanced.
            const EtatsFinanciers vide = comptabilite::etatsFinanciers({}, fc, au, du);
            QVERIFY(vide.charges.isEmpty() && vide.produits.isEmpty() && vide.actif.isEmpty() && vide.passif.isEmpty());
            QCOMPARE(vide.resultat, 0);
            QCOMPARE(vide.resultatAnterieur, 0);
            QVERIFY(vide.equilibre());
        }
        // Bounds are inclusive; the day before du counts only in the
        // earlier result and the balance sheet.
        const QList<Ecriture> j = {
            od("2024-12-31", {{QStringLiteral("571"), 70, 0}, {QStringLiteral("758"), 0, 70}}),
            od("2025-01-01", {{QStringLiteral("571"), 100, 0}, {QStringLiteral("771"), 0, 100}}),
            od("2025-12-31", {{QStringLiteral("881"), 40, 0}, {QStringLiteral("571"), 0, 40}}),
            od("2025-06-01", {{QStringLiteral("882"), 5, 5}}),
            od("2025-06-01", {{QStringLiteral("101"), 30, 0}, {QStringLiteral("571"), 0, 30}}),
            od("2025-06-01", {{QStringLiteral("305"), 0, 8}, {QStringLiteral("471"), 8, 0}}),
            od("2025-06-01", {{QStringLiteral("521"), 25, 25}}),
            od("2026-01-01", {{QStringLiteral("658"), 999, 0}, {QStringLiteral("571"), 0, 999}}),
        };
        // Both bounds fall on entries that must count, 1 January and 31 December, while the entry
        // of 2026 must not appear anywhere.
        const EtatsFinanciers ef = comptabilite::etatsFinanciers(j, fc, au, du);
        QCOMPARE(enTexteSoldes(ef.charges, false), QStringLiteral("881:40"));
        // Class 8 accounts are placed by their balance: 881 owes 40 on the debit side and is a
        // charge, while 882, at zero, is listed as income. The result is 100 less 40.
        QCOMPARE(enTexteSoldes(ef.produits, true), QStringLiteral("771:100 882:0"));
        QCOMPARE(ef.resultat, 60);
        QCOMPARE(ef.resultatAnterieur, 70);
        // Account 571 holds 70 plus 100 less 40 less 30, that is 100. A credit balance on 305
        // stays among the assets as a negative figure, and 521, whose two sides are equal, is left
        // out.
        QCOMPARE(enTexteSoldes(ef.actif, false), QStringLiteral("305:-8 471:8 571:100"));
        // The debit on 101 stays on this side as -30. With the result of 60 and the earlier result
        // of 70 the total is 100, equal to the assets.
        QCOMPARE(enTexteSoldes(ef.passif, true), QStringLiteral("101:-30"));
        QVERIFY(ef.equilibre());

        // An unbalanced opening entry.
        QList<Ecriture> d = j;
        // The debit exceeds the credit by 50, so the statements stop balancing and the entry can
        // be found by itself in the list of unbalanced ones.
        d.prepend(od("2024-01-01", {{QStringLiteral("571"), 500, 0}, {QStringLiteral("251"), 0, 450}}));
        const EtatsFinanciers e2 = comptabilite::etatsFinanciers(d, fc, au, du);
        QVERIFY(!e2.equilibre());
        const QList<Ecriture> des = comptabilite::ecrituresDesequilibrees(d);
        QCOMPARE(des.size(), 1);
        QCOMPARE(des[0].date, QDate(2024, 1, 1));

        // The trial balance sorts numbers as text and honours du.
        const QList<Ecriture> t = {
            od("2025-02-01",
                {{QStringLiteral("121"), 1, 0}, {QStringLiteral("1011"), 1, 0}, {QStringLiteral("101"), 0, 2}}),
            od("2025-01-01", {{QStringLiteral("9"), 3, 3}})};
        // As text, 1011 comes between 101 and 121, whereas by value it would come last. Account 9
        // is absent because its entry is dated before the start of 1 February.
        QStringList comptes;
        for (const SoldeCompte &s : comptabilite::balance(t, fc, au, QDate(2025, 2, 1)))
            comptes << s.compte;
        QCOMPARE(comptes.join(u' '), QStringLiteral("101 1011 121"));
    }

    // Sums of stored lines beyond 64-bit units: the entry is listed as
    // unbalanced (no wrap into a balanced one) and the statements say they
    // cannot be told instead of showing wrapped totals.
    void sommesAuDelaDe64Bits_data()
    {
        QTest::addColumn<QList<qint64>>("debits"); // of one entry, each against one credit line
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<bool>("desequilibree");
        QTest::addColumn<bool>("depasse");
        const qint64 plafond3 = 922337203685477000; // the typed cap at 3 decimals
        // Twenty caps add up to 18446744073709540000, about twice what a qint64 holds, so a plain
        // 64-bit sum would wrap to a small negative number.
        QList<qint64> vingt;
        for (int i = 0; i < 20; ++i)
            vingt << plafond3;
        QTest::newRow("vingt plafonds contre 0,100") << vingt << qint64(100) << true << true;
        // Each half is 4611686018427387904, and the two together exceed the largest qint64 by
        // exactly one: the smallest overflow there can be.
        QTest::newRow("deux moitiés du maximum")
            << QList<qint64>{std::numeric_limits<qint64>::max() / 2 + 1, std::numeric_limits<qint64>::max() / 2 + 1}
            << qint64(0) << true << true;
        // The opposite limit: ten caps make 9223372036854770000, which still fits, so the entry
        // must be reported as balanced and within range.
        QTest::newRow("dix plafonds équilibrés") << QList<qint64>{plafond3, plafond3, plafond3, plafond3, plafond3,
            plafond3, plafond3, plafond3, plafond3, plafond3}
                                                 << qint64(plafond3) * 10 << false << false;
    }
    void sommesAuDelaDe64Bits()
    {
        QFETCH(QList<qint64>, debits);
        QFETCH(qint64, credit);
        QFETCH(bool, desequilibree);
        QFETCH(bool, depasse);
        Ecriture e{QStringLiteral("e1"), QDate(2025, 3, 1), QStringLiteral("TND"), QStringLiteral("Achat"),
            QStringLiteral("OD"), {}};
        // The debits go to one account, so the overflow shows both in the sum of the entry and in
        // the balance of 571.
        for (qint64 d : debits)
            e.lignes.append({QStringLiteral("571"), d, 0});
        e.lignes.append({QStringLiteral("101"), 0, credit});
        QCOMPARE(e.depasse(), depasse);
        QCOMPARE(comptabilite::ecrituresDesequilibrees({e}).size(), qsizetype(desequilibree ? 1 : 0));
        const EtatsFinanciers ef =
            comptabilite::etatsFinanciers({e}, QStringLiteral("TND"), QDate(2025, 12, 31), QDate(2025, 1, 1));
        QCOMPARE(ef.totauxDepasses(), depasse);
        // A total that went out of range must not be presented as balanced. Otherwise the assets
        // must equal the exact sum of the ten caps, with no loss of precision.
        if (depasse)
            QVERIFY(!ef.equilibre());
        else
            QCOMPARE(ef.totalActif(), qint64(plafond3Total()));
    }

    void editeurDuPlan()
    {
        // Writes the rows in editor order, with a star and the default number after a row that has
        // an override: "5711*571" means that 571 became 5711.
        auto ordre = [](const Json &surcharges) {
            QStringList l;
            for (const comptabilite::LignePlan &x : comptabilite::lignesPlan(surcharges))
                l << x.numero + (x.modifie ? QStringLiteral("*") + x.numeroDefaut : QString());
            return l.join(u' ');
        };
        QCOMPARE(ordre(Json::object()),
            QStringLiteral("101 106 121 131 141 162 201 251 257 467 471 521 552 571 585 658 671 "
                           "706 758 771 772"));
        const QString caisse = QStringLiteral("caisse"), banque = QStringLiteral("banque");
        QCOMPARE(comptabilite::erreurNumero({}, banque, QStringLiteral("571")),
            QStringLiteral("Ce numéro est déjà utilisé par un autre compte."));
        // Keeping one's own number is no conflict, and the surrounding spaces are removed before
        // the comparison.
        QCOMPARE(comptabilite::erreurNumero({}, caisse, QStringLiteral(" 571 ")), QString()); // its own number
        // The number and the label are trimmed before storage, so a label of one space is stored
        // as an empty text, which later reads as the default label.
        const Json s = comptabilite::avecCompte(Json::object(), caisse, QStringLiteral(" 5711 "), QStringLiteral(" "));
        QCOMPARE(s, Json({{"caisse", {{"numero", "5711"}, {"libelle", ""}}}}));
        QCOMPARE(ordre(s),
            QStringLiteral("101 106 121 131 141 162 201 251 257 467 471 521 552 5711*571 585 658 671 "
                           "706 758 771 772"));
        // Row 13, counted from 0, is the renumbered caisse: it comes after 552 and before 585,
        // because rows are sorted by the number in force.
        QCOMPARE(comptabilite::lignesPlan(s).at(13).libelle, QStringLiteral("Caisse (espèces)"));
        // The number refused to banque above becomes free once caisse has moved to 5711, so the
        // check works on the numbers in force and not on the defaults.
        QCOMPARE(comptabilite::erreurNumero(s, banque, QStringLiteral("571")), QString());
        for (const char *mauvais : {"5", "12345678901", "57a", ""})
            QCOMPARE(comptabilite::erreurNumero(s, banque, QString::fromLatin1(mauvais)),
                QStringLiteral("Numéro de 2 à 10 chiffres."));
        // An invalid stored override still marks the row, the default standing.
        QCOMPARE(ordre(Json{{"capital", {{"numero", "x"}}}}).left(8), QStringLiteral("101*101 "));

        const Json cfg{
            {"code", "abc"}, {"plan_comptable", {{"caisse", {{"numero", "5711"}}}}}, {"seuils", {{"FC", 5}}}};
        // Just the chart is replaced: the other settings pass through unchanged, and an empty
        // chart is stored as an empty map, not removed.
        QCOMPARE(comptabilite::cfgAvecPlan(cfg, Json::object()),
            Json({{"code", "abc"}, {"plan_comptable", Json::object()}, {"seuils", {{"FC", 5}}}}));
        // A cfg that is not a map cannot hold a key, so a new one is started with the chart alone.
        QCOMPARE(comptabilite::cfgAvecPlan(Json("x"), s), Json({{"plan_comptable", s}}));
    }
};

// The tests run under a core application without a display. The moc include that follows is needed
// because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestComptabilite)
#include "tst_comptabilite.moc"
