/*
 * Drives the credit grant logic without a window: each test builds a form state, types
 * French-formatted texts into it, and compares what the nc functions return with exact figures,
 * messages and JSON. A grant follows one path: refusSaisie checks the entry, refusConditions
 * checks the terms, and enregistrement turns the state into a loan, a disbursement and optional
 * fee and interest movements, from which recuCredit makes the receipt. Amounts ending in U and the
 * schedule figures are whole hundredths of the currency, while the JSON holds plain decimal
 * amounts.
 */
#include "credits/nouveau_credit.h"

#include "credits/credits.h"

#include <QtTest>

namespace nc = nouveau_credit;

namespace {

// Same day as the default opening date of etat(), so that what a loan owes at the ceiling check
// does not depend on the day the tests run.
const QDateTime maintenantNc(QDate(2025, 6, 1), QTime(12, 0));

// The type code is the part that changes behaviour: the tests pass "avec", "microfinance" or
// "credit_prive" and expect different modes and checks from each.
Json organisation(const char *type, Json cfgRegles = Json())
{
    Json o = {{"id", "org1"}, {"nom", "Groupe Espoir"}, {"devise_reference", "XAF"},
        {"types_organisation", {{"code", type}}}};
    (void)cfgRegles;
    return o;
}

// USD is a known currency with two decimals but has no rate, which the ceiling test relies on to
// get its missing-rate refusal. Two decimals for XAF make 100 000 XAF equal to 10 000 000 units.
InfoDevises devises()
{
    return InfoDevises({"XAF", "USD"}, {{"XAF", 1.0}}, {{"XAF", 2}, {"USD", 2}}, Json::array());
}

// The settings in cfg go to depart separately from the organisation. jour is the day the form
// opens: the default due date and first instalment are derived from it, so date tests pass their
// own.
nc::Etat etat(const char *type = "avec", Json cfg = Json::object(),
    std::optional<QString> membre = QStringLiteral("m1"), QDate jour = QDate(2025, 6, 1))
{
    return nc::depart(organisation(type), std::move(cfg), devises(), std::move(membre), jour);
}

// The dates are constant and straddle maintenantNc, so the loan is running and not overdue at the
// check. With capital 400 and taux 25 it owes 400 + 100 = 500, the debt used by the ceiling rows.
Json pretNc(const char *id, double capital, double taux, const char *statut = "en_cours")
{
    return {{"id", id}, {"membre_id", "m1"}, {"devise_code", "XAF"}, {"capital", capital}, {"taux", taux},
        {"date_octroi", "2025-05-01"}, {"echeance", "2025-12-01"}, {"statut", statut}};
}

// Constant identifiers, one for each record a grant can produce, keep the results repeatable.
nc::Ids ids()
{
    return {"cred-0001-aaaa", "deca-0002-bbbb", "frai-0003", "inte-0004"};
}

} // namespace

// Qt Test runs the private slots and feeds each one from the slot of the same name ending in
// _data, if there is one. Each test builds its own state, so none depends on the order in which
// they run.
class TestNouveauCredit : public QObject
{
    Q_OBJECT
private slots:
    // The interet column is in hundredths: 10 % of 100 000 XAF is 10 000 XAF, hence 1 000 000. The
    // carte column lists the lines shown to the user, in order.
    void figures_data()
    {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("taux");
        QTest::addColumn<bool>("octroi");
        QTest::addColumn<qint64>("interet");
        QTest::addColumn<QStringList>("carte");
        // Interest taken at the grant is held back from the cash handed over, 100 000 - 10 000 =
        // 90 000, so only the capital remains to be repaid.
        QTest::newRow("intérêt à l'octroi")
            << "100000"
            << "10" << true << qint64(1000000)
            << QStringList{"Intérêt payé maintenant : 10 000,00 XAF", "Montant net remis : 90 000,00 XAF",
                   "Reste à rembourser (capital) : 100 000,00 XAF"};
        QTest::newRow("intérêt à la fin")
            << "100000"
            << "10" << false << qint64(1000000)
            << QStringList{"Intérêt : 10 000,00 XAF", "Total à rembourser : 110 000,00 XAF"};
        // 100 XAF is 10 000 hundredths, and 0,125 % of that is 12.5. The half must round up to 13;
        // truncating or rounding half to even would give 12.
        QTest::newRow("0,125 % compte 13 centièmes")
            << "100"
            << "0,125" << false << qint64(13) << QStringList{"Intérêt : 0,13 XAF", "Total à rembourser : 100,13 XAF"};
        // An amount not typed yet counts as zero, and the card still shows its lines instead of
        // disappearing.
        QTest::newRow("montant vide") << ""
                                      << "10" << false << qint64(0)
                                      << QStringList{"Intérêt : 0,00 XAF", "Total à rembourser : 0,00 XAF"};
    }
    void figures()
    {
        QFETCH(QString, montant);
        QFETCH(QString, taux);
        QFETCH(bool, octroi);
        QFETCH(qint64, interet);
        QFETCH(QStringList, carte);
        nc::Etat e = etat("avec", {{"regles_groupe", {{"credit_multiple", 3}}}});
        e.champMontant = montant;
        e.champTaux = taux;
        e.interetOctroi = octroi;
        QCOMPARE(nc::interetU(e), interet);
        QCOMPARE(nc::carteInteret(e), carte);
        // The state keeps its opening schedule mode here, and in that mode no hint per instalment
        // is offered.
        QVERIFY(!nc::aideTaux(e));
        // Savings of 0 give a ceiling of 3 x 0 = 0. An empty amount reads as 0, which does not
        // exceed it, so no warning may appear before the user has typed anything.
        if (montant.isEmpty())
            QVERIFY(!nc::depassement(e, nc::montant(e), 0, Json::array(), Json::array(), Lignes(), maintenantNc));
    }

    // Each row reads the same typed rate, 12, with 12 instalments, in another unit. tauxStocke is
    // the rate per instalment that the loan must carry, whatever unit was typed.
    void aide_data()
    {
        QTest::addColumn<QString>("unite");
        QTest::addColumn<QString>("frequence");
        QTest::addColumn<QString>("aide");
        QTest::addColumn<double>("tauxStocke");
        // 12 % a year over monthly instalments is 12 / 12 = 1 % each.
        QTest::newRow("an mensuel") << "an"
                                    << "mensuelle"
                                    << "Soit 1 % par échéance (calcul proportionnel, sans intérêts composés)" << 1.0;
        // A week counts as 7 days of 365: 12 x 7 / 365 = 0.23014, kept to four decimals. Dividing
        // by 52 weeks would give 0.2308 and fail.
        QTest::newRow("an hebdomadaire") << "an"
                                         << "hebdomadaire"
                                         << "Soit 0,2301 % par échéance (calcul proportionnel, sans intérêts composés)"
                                         << 0.2301;
        // A monthly rate with monthly instalments is already the rate per instalment, so there is
        // nothing to convert and no hint; the empty text stands for that absence.
        QTest::newRow("mois mensuel") << "mois"
                                      << "mensuelle"
                                      << "" << 12.0;
        // Here 12 % covers the full duration: 100 000 x 12 % = 12 000 XAF in total, or 12 / 12 = 1
        // % for each instalment.
        QTest::newRow("durée") << "duree"
                               << "mensuelle"
                               << "Intérêt total : 12 000,00 XAF (12 % du capital), réparti sur les échéances" << 1.0;
    }
    void aide()
    {
        QFETCH(QString, unite);
        QFETCH(QString, frequence);
        QFETCH(QString, aide);
        QFETCH(double, tauxStocke);
        nc::Etat e = etat();
        e.ech.mode = QStringLiteral("constant");
        e.ech.methode = QStringLiteral("fixe");
        e.ech.unite = unite;
        e.ech.frequence = frequence;
        e.ech.n = 12;
        e.champMontant = QStringLiteral("100000");
        e.champTaux = QStringLiteral("12");
        // Without this choice the conditions could ask for a penalty figure, as the penalty rows
        // of controles show, and hide what this test is about.
        e.modePenalite = QStringLiteral("aucune");
        QCOMPARE(nc::aideTaux(e).value_or(QString()), aide);
        QVERIFY(!nc::refusConditions(e, Lignes(), std::nullopt));
        const nc::Enregistrement r =
            nc::enregistrement(e, ids(), "u1", Json::object(), {{"canal", "especes"}}, QDate(2025, 6, 1));
        // The saved rate is the rounded one shown in the hint: 0.230137 instead of 0.2301 would
        // fail this comparison.
        QCOMPARE(json::nombre(r.credit, "taux"), tauxStocke);
    }

    // The two dates move by different rules once the grant day reaches them: the due date goes to
    // 30 days after the grant, the first instalment to one calendar month after. From 1 July that
    // gives 31 July and 1 August. A date still later than the grant is left alone.
    void dates_data()
    {
        QTest::addColumn<QDate>("octroi");
        QTest::addColumn<QDate>("echeance");
        QTest::addColumn<QDate>("premiere");
        // The page opens on 1 June 2025: due 1 July, first instalment 1 July.
        QTest::newRow("sur l'échéance") << QDate(2025, 7, 1) << QDate(2025, 7, 31) << QDate(2025, 8, 1);
        QTest::newRow("après l'échéance") << QDate(2025, 7, 20) << QDate(2025, 8, 19) << QDate(2025, 8, 20);
        QTest::newRow("plus tôt : gardée") << QDate(2025, 5, 20) << QDate(2025, 7, 1) << QDate(2025, 7, 1);
        // The grant moves back to a month end, but both dates are still later than it, so no month
        // arithmetic takes place.
        QTest::newRow("31 janvier") << QDate(2025, 1, 31) << QDate(2025, 7, 1) << QDate(2025, 7, 1);
    }
    void dates()
    {
        QFETCH(QDate, octroi);
        QFETCH(QDate, echeance);
        QFETCH(QDate, premiere);
        nc::Etat e = etat();
        nc::choisirDateOctroi(e, octroi);
        QCOMPARE(e.echeance, echeance);
        QCOMPARE(e.ech.premiere, premiere);
        // A first instalment on the grant day moves a month on, day overflow carried.
        nc::Etat f = etat("avec", Json::object(), std::nullopt, QDate(2024, 12, 31));
        f.ech.premiere = QDate(2024, 12, 31);
        // One month after 31 January is 31 February, and the days beyond 28 carry over to 3 March.
        // QDate::addMonths would stop at 28 February instead, so it cannot replace this
        // calculation.
        nc::choisirDateOctroi(f, QDate(2025, 1, 31));
        QCOMPARE(f.ech.premiere, QDate(2025, 3, 3));
        nc::choisirDateOctroi(f, QDate(2025, 3, 3));
        // Opening the form applies the same carry, here in a leap year: 31 - 29 = 2, hence 2
        // March.
        nc::Etat g = etat("avec", Json::object(), std::nullopt, QDate(2024, 1, 31));
        QCOMPARE(g.ech.premiere, QDate(2024, 3, 2));
    }

    // The product is raw JSON, so the rows also cover values of the wrong type. frais is in
    // hundredths for the amount of 50 000 that the test types.
    void produits_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Json>("produit");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("taux");
        QTest::addColumn<qint64>("frais");
        const Json seuls = {{"id", "p1"}, {"nom", "Saison"}, {"mode", "interets_seuls"}, {"taux", 3}};
        // Only the mode is turned down for this type of organisation; the rate of 3 from the same
        // product is still applied.
        QTest::newRow("intérêts seuls refusés en avec") << "avec" << seuls << "classique"
                                                        << "3" << qint64(0);
        QTest::newRow("intérêts seuls en microfinance") << "microfinance" << seuls << "interets_seuls"
                                                        << "3" << qint64(0);
        // The keys exist but hold the wrong JSON type, a number for the mode and strings for the
        // figures. Each is skipped, leaving the opening mode, an empty rate and no fee, and
        // nothing is converted or thrown.
        QTest::newRow("clés d'un autre genre ignorées")
            << "microfinance"
            << Json{{"id", "p2"}, {"nom", "X"}, {"mode", 5}, {"taux", "7"}, {"n", "12"}, {"frais_pct", "2"}}
            << "classique"
            << "" << qint64(0);
        // The rate goes into the text field in French form, 2,5. The fee is 2 % of 50 000 = 1 000
        // XAF, that is 100 000 hundredths.
        QTest::newRow("frais 2 %") << "microfinance"
                                   << Json{{"id", "p3"}, {"nom", "Fr"}, {"mode", "constant"}, {"taux", 2.5},
                                          {"frais_pct", 2}}
                                   << "constant"
                                   << "2,5" << qint64(100000);
    }
    void produits()
    {
        QFETCH(QString, type);
        QFETCH(Json, produit);
        QFETCH(QString, mode);
        QFETCH(QString, taux);
        QFETCH(qint64, frais);
        nc::Etat e = etat(u8(type).c_str(), {{"echeanciers", true}});
        // The amount must be in place before the product is applied, since a percentage fee is
        // worked out from it.
        e.champMontant = QStringLiteral("50000");
        const int version = e.versionEditeur;
        nc::appliquerProduit(e, produit);
        QCOMPARE(e.ech.mode, mode);
        QCOMPARE(e.champTaux, taux);
        QCOMPARE(e.ech.frais, frais);
        // The version must rise for each product, even when its mode is refused or its keys are
        // ignored.
        QVERIFY(e.versionEditeur > version);
        // The product's percentage outlives its first use: after the amount changes,
        // majFraisProduit works the fee out again, 2 % of 60 000 = 1 200 XAF or 120 000
        // hundredths.
        if (frais > 0) {
            QCOMPARE(e.ech.fraisQuand, QStringLiteral("decaissement"));
            e.champMontant = QStringLiteral("60000");
            nc::majFraisProduit(e);
            QCOMPARE(e.ech.frais, qint64(120000));
        }
        // "Aucun (conditions libres)" keeps what the product set.
        nc::appliquerProduit(e, std::nullopt);
        QCOMPARE(e.ech.mode, mode);
        QCOMPARE(e.champTaux, taux);
    }

    // Savings are 1 000 in all rows, so a multiple of 3 gives a ceiling of 3 000. The limit itself
    // is allowed and one hundredth more is refused.
    void plafond_data()
    {
        QTest::addColumn<Json>("credits");
        QTest::addColumn<Json>("attente");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<double>("multiple");
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("refus");
        // The figure after "Demandé" is the existing debt plus the new request, not the request
        // alone: 500 + 2 500,01 shows as 3 000,01.
        const QString plafond =
            "Plafond dépassé : le membre peut emprunter au plus 3 fois son épargne, soit 3 000,00 XAF "
            "(crédits en cours compris). Demandé : %1 XAF.";
        const Json dette = Json::array({pretNc("c1", 400, 25)});
        QTest::newRow("sans dette, 3 000") << Json::array() << Json::array() << "XAF" << 3.0 << 3000.0 << "";
        QTest::newRow("sans dette, 3 000,01")
            << Json::array() << Json::array() << "XAF" << 3.0 << 3000.01 << plafond.arg("3 000,01");
        QTest::newRow("dette 500, 2 500") << dette << Json::array() << "XAF" << 3.0 << 2500.0 << "";
        QTest::newRow("dette 500, 2 500,01")
            << dette << Json::array() << "XAF" << 3.0 << 2500.01 << plafond.arg("3 000,01");
        // A loan awaiting approval uses up the ceiling like a granted one; otherwise several
        // requests could each pass alone and exceed it together.
        QTest::newRow("à valider compte") << Json::array() << Json::array({pretNc("c2", 400, 25, "a_valider")}) << "XAF"
                                          << 3.0 << 2500.01 << plafond.arg("3 000,01");
        QTest::newRow("refusé ne compte pas")
            << Json::array() << Json::array({pretNc("c3", 400, 25, "refuse")}) << "XAF" << 3.0 << 2500.01 << "";
        // With no rate the request cannot be compared with the savings, so it is refused instead
        // of being let through unchecked.
        QTest::newRow("USD sans taux")
            << Json::array() << Json::array() << "USD" << 3.0 << 10.0
            << "Taux de change manquant pour vérifier le plafond. Définis-le dans « Devises et taux ».";
        // A multiple of 0 means no ceiling, not a ceiling of zero: even 1 000 000 000 passes.
        QTest::newRow("multiple 0 : jamais") << Json::array() << Json::array() << "XAF" << 0.0 << 1e9 << "";
    }
    void plafond()
    {
        QFETCH(Json, credits);
        QFETCH(Json, attente);
        QFETCH(QString, devise);
        QFETCH(double, multiple);
        QFETCH(double, montant);
        QFETCH(QString, refus);
        nc::Etat e = etat("avec", {{"regles_groupe", {{"credit_multiple", multiple}}}});
        // Confirms that the multiple was read from the settings; without it, the rows expecting no
        // refusal could pass for the wrong reason.
        QCOMPARE(e.regles.creditMultiple, multiple);
        e.dev = devise;
        QCOMPARE(
            nc::depassement(e, montant, 1000, credits, attente, Lignes(), maintenantNc).value_or(QString()), refus);
        // The savings line shows the granted loans only.
        const nc::LigneEpargne l = nc::ligneEpargne(e, 1000, credits, Lignes(), maintenantNc);
        // ligneEpargne does not receive the pending loans, so the row with a loan to approve
        // expects no debt here although the ceiling counts it.
        QCOMPARE(l.doit, !credits.empty());
    }

    // cas is a small code read by controles(). A "prive" prefix selects the private credit
    // organisation, and for "montant_" and "fonds_" the text after the first underscore is the
    // amount typed. An empty refus means the grant must be accepted.
    void controles_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<QString>("refus");
        QTest::newRow("pas de membre") << "sans_membre"
                                       << "Choisis le membre.";
        QTest::newRow("montant 0") << "montant0"
                                   << "Indique le montant du crédit.";
        QTest::newRow("montant trop précis") << "montant_20000,005"
                                             << "Montant trop précis : en XAF, 2 décimales au plus.";
        QTest::newRow("montant trop grand") << "montant_1e30" << Montant::texteTropGrand(QStringLiteral("XAF"), 2);
        QTest::newRow("fonds insuffisant") << "fonds_20000,01"
                                           << "Fonds du bailleur insuffisant : 20 000,00 XAF disponibles.";
        QTest::newRow("fonds suffisant") << "fonds_20000"
                                         << "";
        QTest::newRow("taux vide") << "taux_vide"
                                   << "Indique le taux d'intérêt (0 s'il n'y en a pas).";
        QTest::newRow("taux 0") << "taux0"
                                << "";
        QTest::newRow("échéance au jour d'octroi") << "echeance"
                                                   << "L'échéance doit être après la date d'octroi.";
        QTest::newRow("frais égaux au crédit") << "frais"
                                               << "Les frais retenus à la remise ne peuvent pas dépasser le crédit.";
        QTest::newRow("contrat non coché")
            << "prive_contrat"
            << "Coche « Le débiteur a lu et accepté le contrat » (contrat signé sur papier ou accepté par message).";
        QTest::newRow("capital du créancier")
            << "prive_capital"
            << "Capital disponible insuffisant : 0,00 XAF. Enregistre d'abord un apport du créancier (Espace du créancier).";
        QTest::newRow("capital court mais fonds") << "prive_fonds"
                                                  << "";
        QTest::newRow("pourcentage vide") << "penalite"
                                          << "Indique le pourcentage de la pénalité, ou choisis « Aucune ».";
        QTest::newRow("montant fixe vide") << "penalite_fixe"
                                           << "Indique le montant de la pénalité, ou choisis « Aucune ».";
        QTest::newRow("paiement") << "paiement"
                                  << "Référence trop courte";
        // The refus text of this row is not compared; controles() has a separate check for it.
        QTest::newRow("produit") << "produit"
                                 << "produit";
    }
    // The starting state is one that passes, and each case then spoils one part of it, so the
    // refusal obtained can be traced to that part.
    void controles()
    {
        QFETCH(QString, cas);
        QFETCH(QString, refus);
        nc::Etat e = etat(cas.startsWith("prive") ? "credit_prive" : "avec");
        e.champMontant = QStringLiteral("20000");
        e.champTaux = QStringLiteral("5");
        e.modePenalite = QStringLiteral("aucune");
        e.contratAccepte = true;
        // The savings of 50 000 do not belong to fund f1. The fund's limit must stay at its own 20
        // 000, so 20 000,01 is refused although the two inflows together would cover it.
        Json mv = Json::array(
            {Json{{"type", "subvention_recue"}, {"fonds_id", "f1"}, {"devise_code", "XAF"}, {"montant", 20000}},
                Json{{"type", "epargne"}, {"devise_code", "XAF"}, {"montant", 50000}}});
        std::optional<QString> paiement;
        if (cas == "sans_membre") {
            // The amount is cleared too, which proves that the missing member is reported before
            // the missing amount.
            e.membreChoisi.reset();
            e.champMontant.clear();
        } else if (cas == "montant0") {
            e.champMontant = QStringLiteral("0");
        } else if (cas.startsWith("montant_")) {
            e.champMontant = cas.section('_', 1);
            QCOMPARE(nc::capitalU(e), 0); // never rounded into a loan
        } else if (cas.startsWith("fonds")) {
            e.fondsChoisi = QStringLiteral("f1");
            e.champMontant = cas.section('_', 1);
        } else if (cas == "taux_vide") {
            e.champTaux.clear();
        } else if (cas == "taux0") {
            e.champTaux = QStringLiteral("0");
        } else if (cas == "echeance") {
            e.echeance = e.dateOctroi;
        } else if (cas == "frais") {
            e.ech.mode = QStringLiteral("constant");
            // Fees equal to the capital would leave nothing to hand over, so equality is already
            // refused.
            e.ech.frais = nc::capitalU(e);
        } else if (cas == "prive_contrat") {
            e.contratAccepte = false;
        } else if (cas == "prive_capital") {
            // The only movement is an outflow of 1, which puts the balance below zero; the message
            // must still show 0,00 as available.
            mv = Json::array({Json{{"type", "decaissement_credit"}, {"devise_code", "XAF"}, {"montant", 1}}});
        } else if (cas == "prive_fonds") {
            // Fund f1 holds 20 000, but the later outflow of 15 000 carries no fonds_id and leaves
            // the creditor 5 000 in cash. The loan of 20 000 must pass, because the chosen fund
            // pays for it and the creditor's own capital is not required.
            mv = Json::array(
                {Json{{"type", "subvention_recue"}, {"fonds_id", "f1"}, {"devise_code", "XAF"}, {"montant", 20000}}});
            e.fondsChoisi = QStringLiteral("f1");
            // the fund's own inflow is the creditor's cash as well: take it out
            mv.push_back(Json{{"type", "decaissement_credit"}, {"devise_code", "XAF"}, {"montant", 15000}});
        } else if (cas == "penalite") {
            e.modePenalite = QStringLiteral("pourcentage");
        } else if (cas == "penalite_fixe") {
            e.modePenalite = QStringLiteral("fixe");
        } else if (cas == "paiement") {
            // The payment refusal is worked out by the caller and handed in; refusConditions must
            // return it word for word.
            paiement = QStringLiteral("Référence trop courte");
        } else if (cas == "produit") {
            e.produitChoisi = Json{{"nom", "P"}, {"devise", "USD"}};
            // a product refusal comes before the rate
            e.champTaux.clear();
        }
        // A refusal of the entry wins, and the conditions are consulted only when the entry
        // passes.
        const std::optional<QString> r =
            nc::refusSaisie(e) ? nc::refusSaisie(e) : nc::refusConditions(e, Lignes(mv), paiement);
        if (cas == "produit")
            QVERIFY(r && !r->contains("taux d'intérêt"));
        else
            QCOMPARE(r.value_or(QString()), refus);
        if (cas == "taux0" && !r) {
            // Zero is a valid rate and must be saved as such. The -1 keeps a missing key from
            // being taken for a rate of 0.
            const nc::Enregistrement x =
                nc::enregistrement(e, ids(), "u1", Json::object(), Json::object(), e.dateOctroi);
            QCOMPARE(json::nombre(x.credit, "taux", -1), 0.0);
        }
    }

    // Each number of the grant as typed: the loan saved holds what the
    // check read, or the check refuses it and nothing is granted.
    void lectureEnregistree_data()
    {
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<double>("attendu"); // -1: refused
        // A space, plain or narrow (U+202F), is accepted only as a thousands separator: "1 000" is
        // 1000, but "1 5" and "12 50" are refused instead of being read as 15 and 1250. Text that
        // is no number is refused too, not read as 0.
        const QList<std::pair<const char *, double>> textes = {
            {"1 000", 1000}, {"1\u202F000", 1000}, {"24,0", 24}, {"1e2", 100}, {"1 5", -1}, {"12 50", -1}, {"abc", -1}};
        // Crosses the five fields with the seven texts, so they must all follow the same reading
        // rules. addRow builds each row name from both parts.
        for (const char *champ : {"montant", "taux", "tauxRetard", "penaliteTaux", "penaliteMontant"})
            for (const auto &[texte, valeur] : textes)
                QTest::addRow("%s %s", champ, texte) << champ << QString::fromUtf8(texte) << valeur;
    }
    void lectureEnregistree()
    {
        QFETCH(QString, champ);
        QFETCH(QString, texte);
        QFETCH(double, attendu);
        nc::Etat e = etat();
        e.champMontant = QStringLiteral("100000");
        e.champTaux = QStringLiteral("10");
        e.champTauxRetard = QStringLiteral("5");
        // The mode has to match the penalty field being tested, as a fixed penalty uses the amount
        // and a percentage uses the rate.
        e.modePenalite = champ == u"penaliteMontant" ? QStringLiteral("fixe") : QStringLiteral("pourcentage");
        e.champPenaliteTaux = QStringLiteral("3");
        e.champPenaliteMontant = QStringLiteral("500");
        // Pointers into the state let the row overwrite one field by name. The others keep valid
        // texts, so a refusal can only come from the field under test.
        const std::pair<const char *, QString *> champs[] = {{"montant", &e.champMontant}, {"taux", &e.champTaux},
            {"tauxRetard", &e.champTauxRetard}, {"penaliteTaux", &e.champPenaliteTaux},
            {"penaliteMontant", &e.champPenaliteMontant}};
        for (const auto &[nom, texteChamp] : champs)
            if (champ == QLatin1String(nom))
                *texteChamp = texte;
        // The grant's two checks, in its order: the entry, then the conditions.
        std::optional<QString> refus = nc::refusSaisie(e);
        if (!refus)
            refus = nc::refusConditions(e, Lignes(), std::nullopt);
        // Refusal must occur exactly for the rows marked -1: a bad text that slips through fails
        // here, and so does a good one that is turned down.
        QCOMPARE(refus.has_value(), attendu < 0);
        if (refus)
            return;
        const nc::Enregistrement r =
            nc::enregistrement(e, ids(), "u1", Json::object(), {{"canal", "especes"}}, e.dateOctroi);
        // This reference points into r, which must stay alive while it is used. The late rate and
        // the penalty figures are stored under "garantie", the capital and rate on the loan
        // itself.
        const Json &g = r.credit.at("garantie");
        const double lu = champ == u"montant" ? json::nombre(r.credit, "capital")
            : champ == u"taux"                ? json::nombre(r.credit, "taux")
            : champ == u"tauxRetard"          ? json::nombre(g, "taux_retard")
            : champ == u"penaliteTaux"        ? json::nombre(g, "penalite_taux")
                                              : json::nombre(g, "penalite");
        QCOMPARE(lu, attendu);
    }

    // Follows a loan repaid in one payment, with interest taken at the grant, from the settings to
    // the receipt. The group rule "octroi" must preselect that choice before anything is typed.
    void unique()
    {
        nc::Etat e = etat("avec", {{"regles_groupe", {{"interet_mode", "octroi"}}}});
        QVERIFY(e.interetOctroi);
        e.champMontant = QStringLiteral("100000");
        e.champTaux = QStringLiteral("10");
        e.modePenalite = QStringLiteral("aucune");
        QVERIFY(!nc::refusConditions(e, Lignes(), std::nullopt));
        const nc::Enregistrement r =
            nc::enregistrement(e, ids(), "u1", Json::object(), {{"canal", "especes"}}, e.dateOctroi);
        QVERIFY(!r.aValider);
        // No late rate was typed, so the loan's own rate of 10 is used. A penalty of "aucune"
        // still writes all its keys, with zero figures.
        const Json g = {{"taux_retard", 10.0}, {"penalite_mode", "aucune"}, {"penalite_taux", 0.0},
            {"penalite_base", "reste_echeance"}, {"penalite_repetee", true}, {"penalite", 0.0}};
        QCOMPARE(r.credit["garantie"], g);
        QStringList cles;
        for (auto it = r.credit.begin(); it != r.credit.end(); ++it)
            cles << qs(it.key());
        // The list is compared in order, so both the set of keys and their sequence are part of
        // the expected result. There is no schedule key for a single repayment.
        QCOMPARE(cles,
            QStringList({"id", "organisation_id", "membre_id", "devise_code", "capital", "taux", "periodicite",
                "date_octroi", "echeance", "statut", "garantie"}));
        QCOMPARE(json::texte(r.credit, "echeance"), QStringLiteral("2025-07-01"));
        // The disbursement records the full 100 000 and the interest is a separate movement of 10
        // 000. The net of 90 000 appears on the receipt but is not what the disbursement stores.
        QCOMPARE(json::nombre(r.decaissement, "montant"), 100000.0);
        QCOMPARE(r.decaissement["details"], Json({{"canal", "especes"}}));
        QVERIFY(!r.frais);
        QVERIFY(r.interet);
        QCOMPARE(json::texte(*r.interet, "type"), QStringLiteral("remboursement_interet"));
        QCOMPARE(json::nombre(*r.interet, "montant"), 10000.0);
        QCOMPARE((*r.interet)["details"], Json({{"categorie", "Intérêt payé à l'octroi"}, {"a_l_octroi", true}}));
        QCOMPARE(json::texte(*r.interet, "date_mouvement"), QStringLiteral("2025-06-01"));

        const recu::ParamsRecu p = nc::recuCredit(e, r, {{"id", "m1"}, {"nom_complet", "Awa"}}, 0, Json::object());
        // Looks up a receipt line by its label. A missing label gives an empty text, so the
        // comparison fails with a clear message instead of reading past the list.
        const auto valeur = [&p](const char *libelle) {
            for (const LigneDoc &l : p.operation)
                if (l.libelle == QString::fromUtf8(libelle))
                    return l.valeur;
            return QString();
        };
        QCOMPARE(valeur("Montant net remis au membre"), QStringLiteral("90 000,00 XAF"));
        QCOMPARE(valeur("Reste à rembourser"), QStringLiteral("100 000,00 XAF"));
        QCOMPARE(*p.note, QStringLiteral("Intérêt de retard : 10 % par période · Pénalité : aucune"));
        QCOMPARE(p.apres.first().valeur, QStringLiteral("100 000,00 XAF"));
    }

    // Follows a private loan in six equal instalments. The rate of 12 covers the full duration: 60
    // 000 x 12 % = 7 200, so each instalment carries 10 000 of capital and 1 200 of interest, and
    // the saved rate is 12 / 6 = 2.
    void echeancierPrive()
    {
        nc::Etat e = etat("credit_prive", Json::object(), QStringLiteral("m1"), QDate(2025, 1, 31));
        QCOMPARE(e.ech.mode, QStringLiteral("constant"));
        e.champMontant = QStringLiteral("60000");
        e.champTaux = QStringLiteral("12");
        e.modePenalite = QStringLiteral("aucune");
        e.contratAccepte = true;
        // This product sets neither mode nor rate, so the typed ones stay and only the fee is
        // added: 2 % of 60 000 = 1 200.
        nc::appliquerProduit(e, Json{{"id", "p"}, {"nom", "Prêt six mois"}, {"frais_pct", 2}});
        // The creditor's contribution equals the loan exactly, which shows that capital just
        // sufficient is accepted.
        const Json mv = Json::array({Json{{"type", "apport_creancier"}, {"devise_code", "XAF"}, {"montant", 60000}}});
        QCOMPARE(nc::refusConditions(e, Lignes(mv), std::nullopt).value_or(QString()), QString());
        QCOMPARE(e.ech.lignes.size(), 6);
        for (const LigneEch &l : e.ech.lignes) {
            QCOMPARE(l.capital, qint64(1000000));
            QCOMPARE(l.interet, qint64(120000));
        }
        // Opening on 31 January carries into 3 March. The last of the six monthly dates is then 3
        // August, which becomes the due date of the loan below.
        QCOMPARE(e.ech.lignes.first().date, QDate(2025, 3, 3));
        const nc::Enregistrement r =
            nc::enregistrement(e, ids(), "u1", Json::object(), {{"canal", "especes"}}, QDate(2025, 1, 31));
        QCOMPARE(json::texte(r.credit, "echeance"), QStringLiteral("2025-08-03"));
        QCOMPARE(json::nombre(r.credit, "taux"), 2.0);
        QCOMPARE(json::texte(r.credit, "periodicite"), QStringLiteral("mensuel"));
        const Json g = r.credit["garantie"];
        QCOMPARE(json::nombre(g, "taux_retard"), 2.0);
        QCOMPARE(json::nombre(g, "frais_decaissement"), 1200.0);
        // The contract's acceptance date is the day passed to enregistrement.
        QCOMPARE(json::texte(g, "contrat_accepte_le"), QStringLiteral("2025-01-31"));
        QCOMPARE(json::texte(g, "produit"), QStringLiteral("Prêt six mois"));
        QVERIFY(r.credit.contains("echeancier"));
        QVERIFY(r.frais);
        QCOMPARE(json::texte(*r.frais, "type"), QStringLiteral("frais_credit"));
        QCOMPARE(json::nombre(*r.frais, "montant"), 1200.0);
        QVERIFY(!r.interet);
        const recu::ParamsRecu p = nc::recuCredit(e, r, {{"id", "m1"}}, 0, Json::object());
        QStringList lignes;
        for (const LigneDoc &l : p.operation)
            lignes << l.libelle + " = " + l.valeur;
        // The first instalment is 10 000 + 1 200 = 11 200, without the fee, which is taken from
        // the cash handed over: 60 000 - 1 200 = 58 800. On failure the full receipt is printed.
        QVERIFY2(lignes.contains("Première échéance = 03/03/2025 · 11 200,00 XAF"), qPrintable(lignes.join('\n')));
        QVERIFY(lignes.contains("Montant net remis = 58 800,00 XAF"));
        QVERIFY(lignes.contains("Total à rembourser = 67 200,00 XAF"));

        // Fees with the first instalment: no fee movement, no frais_decaissement.
        e.ech.fraisQuand = QStringLiteral("premiere");
        // The state still holds the first run's instalments, so the flag is cleared and the
        // conditions are checked again before the second recording.
        e.ech.modifie = false;
        QVERIFY(!nc::refusConditions(e, Lignes(mv), std::nullopt));
        const nc::Enregistrement s =
            nc::enregistrement(e, ids(), "u1", Json::object(), Json::object(), QDate(2025, 1, 31));
        QVERIFY(!s.frais);
        QVERIFY(!s.credit["garantie"].contains("frais_decaissement"));
    }

    // Covers approval and outside funding together. The threshold is inclusive: a loan of exactly
    // 500 000 waits for approval, and one hundredth less does not.
    void seuilEtFonds()
    {
        nc::Etat e = etat("avec", {{"validation", {{"seuils", {{"XAF", 500000}}}}}});
        e.champMontant = QStringLiteral("500000");
        e.champTaux = QStringLiteral("5");
        e.interetOctroi = true;
        e.fondsChoisi = QStringLiteral("f1");
        // The funder is found through its fonds_id, which matches the chosen fund; its name and id
        // are then added to the payment details of the disbursement.
        e.bailleursOuverts = Json::array({Json{{"id", "b1"}, {"nom", "Fondation"}, {"fonds_id", "f1"}}});
        const nc::Enregistrement r =
            nc::enregistrement(e, ids(), "u1", {{"caisse_id", "k1"}}, {{"canal", "especes"}}, e.dateOctroi);
        QVERIFY(r.aValider);
        QCOMPARE(json::texte(r.credit, "statut"), QStringLiteral("a_valider"));
        QCOMPARE(r.lignesValidation().size(), size_t(2));
        QCOMPARE(json::texte(r.decaissement, "fonds_id"), QStringLiteral("f1"));
        // The cash desk arrives in the fourth argument and ends up on the movement itself, not
        // inside its details.
        QCOMPARE(json::texte(r.decaissement, "caisse_id"), QStringLiteral("k1"));
        QCOMPARE(r.decaissement["details"],
            Json({{"canal", "especes"}, {"finance_par", "Fondation"}, {"bailleur_id", "b1"}}));
        QCOMPARE(nc::libelleDemande({{"nom_complet", "Awa Diop"}}), QStringLiteral("Crédit à Awa Diop"));
        e.champMontant = QStringLiteral("499999.99");
        QVERIFY(!nc::enregistrement(e, ids(), "u1", Json::object(), Json::object(), e.dateOctroi).aValider);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because a Q_OBJECT class declared in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestNouveauCredit)
#include "tst_nouveau_credit.moc"
