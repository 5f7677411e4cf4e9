/*
 * Checks a savings group's financial indicators and its six health controls against figures worked
 * out by hand. Small builders make loans, movements, members, meetings and attendance as JSON
 * rows, which the helpers indicateurs and sante pass on with a fixed present day. The first cases
 * read sums, arrears and provisions per currency. The later ones pick one control out of the
 * returned list by position, so its order matters: attendance, meeting regularity, saving, loans,
 * cash count, membership. A level of 2 is good, 1 a warning and 0 bad. Qt Test fills each
 * data-driven slot from the _data slot of the same name and runs it once per row.
 */
#include "closing/performance.h"
#include "core/donnees_org.h"

#include "engine/echeancier_credit.h"
#include "support/numerote.h"

#include <QTimeZone>
#include <QtTest>

namespace tst_perf {

// The present day is fixed so that ages in days, and hence bands and levels, don't depend on when
// the tests run. The literal dates in the cases are chosen against it.
const QDate aujourdhui(2025, 6, 30);

// The rate is 0, so what is owed is capital alone and the expected figures stay round. A case that
// needs interest, a schedule or a missing currency alters the returned object.
Json pret(
    const char *id, double capital, const QDate &echeance, const char *statut = "en_cours", const char *devise = "CDF")
{
    return Json{{"id", id}, {"membre_id", "m1"}, {"devise_code", devise}, {"capital", capital}, {"taux", 0},
        {"periodicite", "mensuel"}, {"date_octroi", "2025-01-01"}, {"echeance", u8(echeance.toString(Qt::ISODate))},
        {"statut", statut}};
}

// A null devise or membre leaves the key out altogether instead of writing a null value; that is
// how cases build rows without a currency or a member.
Json mv(const char *type, double montant, const char *devise = "CDF", const char *membre = "m1",
    const QDate &date = QDate(2025, 6, 1))
{
    Json m = {{"type", type}, {"montant", montant}, {"date_mouvement", u8(date.toString(Qt::ISODate))}};
    if (devise)
        m["devise_code"] = devise;
    if (membre)
        m["membre_id"] = membre;
    return m;
}

Indicateurs indicateurs(const Json &prets, const Json &mouvements)
{
    // Gives every currency two decimals, whatever its code.
    const auto deux = [](const QString &) { return 2; };
    const Indicateurs r = performance::indicateursFinanciers(prets, mouvements, deux, aujourdhui);
    // Through a bundle, which reads its loans once: the same figures.
    const DonneesOrg d(Json{{"cr", prets}, {"mv", mouvements}}, Json::object());
    // QCOMPARE can't be used here, since on failure it returns without a value and this function
    // must return one. qFail records the failure and carries on, so the caller still gets r and
    // its own checks still run.
    if (!(performance::indicateursFinanciers(d, deux, aujourdhui) == r))
        QTest::qFail("the bundle's indicators differ from the rows'", __FILE__, __LINE__);
    return r;
}

// The active members come first, then those who left. membres(3, 1) gives m0 and m2 without the
// field, m1 with true and m3 with false, so both ways of being active are covered. Cases rely on
// this order to know which id has left.
Json membres(int actifs, int partis)
{
    Json l = Json::array();
    for (int i = 0; i < actifs + partis; ++i) {
        Json m = {{"id", numerote("m", i)}};
        if (i >= actifs)
            m["actif"] = false;
        else if (i % 2)
            m["actif"] = true; // a missing actif counts as active as well
        l.push_back(m);
    }
    return l;
}

Json reunion(const char *id, const QDate &date)
{
    return Json{{"id", id}, {"date_reunion", u8(date.toString(Qt::ISODate))}};
}

// Makes n identical rows for each status. They name no member, so the attendance rate in these
// tests comes from counting rows, not people.
Json presences(const char *reunion, QList<QPair<const char *, int>> statuts)
{
    Json l = Json::array();
    for (const auto &[s, n] : statuts)
        for (int i = 0; i < n; ++i)
            l.push_back(Json{{"reunion_id", reunion}, {"statut", s}});
    return l;
}

// Runs the controls at 15:00 on the fixed day, so that a time of day is present and must not
// disturb the counts of days. A caller that passes {} for a Json argument hands over a
// default-constructed value, not the default empty array, so the controls are exercised with both.
QList<Controle> sante(const Json &comptages = Json::array(), const Indicateurs &ind = {},
    const Json &ms = Json::array(), const Json &mouvements = Json::array(), const Json &pres = Json::array(),
    const Json &reun = Json::array())
{
    return performance::bilanSante(
        aujourdhui.startOfDay().addSecs(15 * 3600), comptages, ind, ms, mouvements, pres, reun);
}

// Sets just the two amounts that the loans control is tested on: 100 outstanding with 1 at risk is
// a rate of 1 %. The other figures keep their defaults.
IndicDevise indic(const char *code, double encours, double risque30)
{
    IndicDevise i{.codeDevise = QString::fromLatin1(code)};
    i.encours = encours;
    i.risque30 = risque30;
    return i;
}

class TestPerformance : public QObject
{
    Q_OBJECT
private slots:
    void indicateursDUnGroupe()
    {
        // On 30 June, c1 is 1 day late, c2 is 46 days late and c3 is not yet due.
        const Json prets = Json::array({pret("c1", 1000, QDate(2025, 6, 29)), pret("c2", 2000, QDate(2025, 5, 15)),
            pret("c3", 3000, QDate(2026, 1, 1))});
        const Json mvts = Json::array({mv("epargne", 10000), mv("retrait", 2000), mv("decaissement_credit", 6000),
            mv("remboursement_interet", 300), mv("penalite", 50), mv("sanction", 20), mv("frais_credit", 100),
            mv("amende_due", 40)});
        const Indicateurs r = indicateurs(prets, mvts);
        QCOMPARE(r.size(), 1);
        const IndicDevise &e = r[0];
        QCOMPARE(e.codeDevise, QStringLiteral("CDF"));
        // Deposits less withdrawals: 10000 - 2000.
        QCOMPARE(e.totalEpargne, 8000.0);
        // Interest, penalty and sanction: 300 + 50 + 20. The loan fee is not counted as income
        // here, nor is the fine that is merely owed.
        QCOMPARE(e.revenus, 370.0);
        // Cash does take in the loan fee: 10000 - 2000 - 6000 + 300 + 50 + 20 + 100 = 2470. The
        // fine still owed brings in no money and stays out.
        QCOMPARE(e.tresorerie, 2470.0);
        QCOMPARE(e.encours, 6000.0);
        QCOMPARE(e.nbEnCours, 3);
        QCOMPARE(e.nbEnRetard, 2);
        // The thresholds are cumulative: more than 0 days late takes c1 and c2, more than 30 takes
        // c2 alone. The bands of parTranche don't overlap, so they add up to risque1.
        QCOMPARE(e.risque1, 3000.0);
        QCOMPARE(e.risque30, 2000.0);
        QCOMPARE(e.risque90, 0.0);
        // Each late loan is provided for at the rate of its own age: 1000 × 10 % + 2000 × 25 % =
        // 600.
        QCOMPARE(e.provision, 600.0);
        QCOMPARE(e.parTranche,
            (QList<QPair<QString, double>>{
                {QStringLiteral("1 à 30 jours"), 1000.0}, {QStringLiteral("31 à 90 jours"), 2000.0}}));
        // The rates are shares of the 6000 outstanding: 3000, 2000 and 0.
        QCOMPARE(performance::pourcent1(e.par1()), QStringLiteral("50.0 %"));
        QCOMPARE(performance::pourcent1(e.par30()), QStringLiteral("33.3 %"));
        QCOMPARE(performance::pourcent1(e.par90()), QStringLiteral("0.0 %"));
        // Share of the fund that is lent out: 6000 / (6000 + 2470) = 70.8 %, shown without
        // decimals. The yield below is income over savings, 370 / 8000 = 4.625 %.
        QCOMPARE(performance::pourcent0(e.utilisationFonds()), QStringLiteral("71 %"));
        QCOMPARE(performance::pourcent1(e.rendementEpargne()), QStringLiteral("4.6 %"));
        // The average is taken over the three active members, leaving out the one who left. With
        // no active member there is nothing to divide by, and the result is empty rather than 0.
        QCOMPARE(performance::epargneMoyenne(e, membres(3, 1)), std::optional<double>(8000.0 / 3));
        QCOMPARE(performance::epargneMoyenne(e, membres(0, 2)), std::nullopt);
    }

    // A loan due N days before today, at its age of arrears.
    void ages_data()
    {
        QTest::addColumn<int>("jours");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("retard");
        QTest::addColumn<bool>("a30");
        QTest::addColumn<bool>("a90");
        QTest::addColumn<QString>("tranche");
        QTest::addColumn<double>("taux");
        const QString t1 = QStringLiteral("1 à 30 jours"), t2 = QStringLiteral("31 à 90 jours"),
                      t3 = QStringLiteral("91 à 180 jours"), t4 = QStringLiteral("Plus de 180 jours");
        const QString ec = QStringLiteral("en_cours");
        // The rows stand on both sides of each limit: the due date itself is not late, day 30
        // still belongs to the first band and day 31 opens the second, and likewise at 90 and 91.
        QTest::newRow("dû aujourd'hui") << 0 << ec << false << false << false << QString() << 0.0;
        QTest::newRow("dû hier") << 1 << ec << true << false << false << t1 << 0.10;
        QTest::newRow("30 jours") << 30 << ec << true << false << false << t1 << 0.10;
        QTest::newRow("31 jours") << 31 << ec << true << true << false << t2 << 0.25;
        QTest::newRow("90 jours") << 90 << ec << true << true << false << t2 << 0.25;
        QTest::newRow("91 jours") << 91 << ec << true << true << true << t3 << 0.50;
        QTest::newRow("181 jours") << 181 << ec << true << true << true << t4 << 1.00;
        // An unpaid status makes a loan late whatever its due date. Due 20 days from now, it has
        // no age of its own and goes to the youngest band, at 10 %.
        QTest::newRow("impayé, dû plus tard")
            << -20 << QStringLiteral("impaye") << true << false << false << t1 << 0.10;
    }
    void ages()
    {
        QFETCH(int, jours);
        QFETCH(QString, statut);
        QFETCH(bool, retard);
        QFETCH(bool, a30);
        QFETCH(bool, a90);
        QFETCH(QString, tranche);
        QFETCH(double, taux);
        const Json prets = Json::array({pret("c1", 1000, aujourdhui.addDays(-jours), u8(statut).c_str())});
        const Indicateurs r = indicateurs(prets, Json::array());
        QCOMPARE(r.size(), 1);
        const IndicDevise &e = r[0];
        QCOMPARE(e.nbEnRetard, retard ? 1 : 0);
        QCOMPARE(e.risque1, retard ? 1000.0 : 0.0);
        QCOMPARE(e.risque30, a30 ? 1000.0 : 0.0);
        QCOMPARE(e.risque90, a90 ? 1000.0 : 0.0);
        QCOMPARE(e.provision, taux * 1000);
        QCOMPARE(e.tranche(tranche), retard ? 1000.0 : 0.0);
        // A band with no loan in it has no entry at all, so a loan that isn't late leaves the list
        // empty.
        QCOMPARE(e.parTranche.size(), retard ? 1 : 0);
    }

    void tauxProvision_data()
    {
        // The cast in each row is needed: Qt Test requires the streamed type to match the column's
        // exactly, and a plain int would not fit a qint64 column.
        QTest::addColumn<qint64>("jours");
        QTest::addColumn<double>("taux");
        QTest::newRow("0") << qint64(0) << 0.0;
        QTest::newRow("-5") << qint64(-5) << 0.0;
        QTest::newRow("1") << qint64(1) << 0.10;
        // Day 180 is the last one at 50 %; a negative age, a loan not yet due, costs nothing.
        QTest::newRow("180") << qint64(180) << 0.50;
        QTest::newRow("1000") << qint64(1000) << 1.00;
    }
    void tauxProvision()
    {
        QFETCH(qint64, jours);
        QFETCH(double, taux);
        QCOMPARE(performance::tauxProvision(jours), taux);
    }

    // Which rows make a currency's entry, and the bounds of the derived figures.
    void entrees()
    {
        // A lone fine owed still makes its currency's entry, every figure 0.
        Indicateurs r = indicateurs(Json::array(), Json::array({mv("amende_due", 40, "USD")}));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].codeDevise, QStringLiteral("USD"));
        QCOMPARE(r[0].tresorerie, 0.0);
        QCOMPARE(r[0].totalEpargne, 0.0);

        // A loan owing only interest counts nowhere and makes no entry; rows
        // without a currency are left out.
        Json interets = pret("c1", 1000, QDate(2025, 1, 31));
        interets["taux"] = 10;
        // The repayment has no currency but names the loan, and must still reduce its capital from
        // 1000 to 0. Were it ignored, the loan would show 1000 outstanding and make a CDF entry.
        Json rembourse = mv("remboursement_capital", 1000, nullptr);
        rembourse["credit_id"] = "c1";
        Json sansDevise = pret("c2", 500, QDate(2025, 1, 31));
        sansDevise.erase("devise_code");
        r = indicateurs(Json::array({interets, sansDevise}), Json::array({rembourse, mv("epargne", 70, nullptr)}));
        QVERIFY(r.isEmpty());

        // Negative cash counts as none: the whole fund is lent out.
        r = indicateurs(Json::array({pret("c1", 1000, QDate(2025, 12, 1))}), Json::array({mv("retrait", 300)}));
        QCOMPARE(r[0].tresorerie, -300.0);
        // 1000 / (1000 + 0). With the -300 taken as it is, the share would be 1000 / 700, over 100
        // %.
        QCOMPARE(r[0].utilisationFonds(), 100.0);
        QCOMPARE(r[0].rendementEpargne(), 0.0); // savings below 0

        // Currencies in order of first entry: movements first, then loans.
        r = indicateurs(Json::array({pret("c1", 1000, QDate(2025, 12, 1), "en_cours", "EUR")}),
            Json::array({mv("epargne", 1, "USD"), mv("epargne", 1, "CDF"), mv("epargne", 1, "USD")}));
        // The two USD deposits share one entry, which keeps the place of the first; EUR comes last
        // because only a loan brings it in.
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[0].codeDevise + r[1].codeDevise + r[2].codeDevise, QStringLiteral("USDCDFEUR"));
        QCOMPARE(r[0].totalEpargne, 2.0);
    }

    // A loan with a schedule is late from its first overdue instalment, even
    // while its last instalment (its due date) is still to come.
    void echeancierEnRetard()
    {
        // Six monthly instalments from 21 May to 21 October 2025. Their amounts are in hundredths,
        // matching the 2 passed to echeancierJson: 6 × 100000 is the loan's 6000.00.
        QList<LigneEch> lignes;
        const QDate premiere = aujourdhui.addDays(-40);
        for (int i = 0; i < 6; ++i)
            lignes.push_back(LigneEch{i + 1, premiere.addMonths(i), 100000, 0, 0});
        Json p = pret("c1", 6000, lignes.last().date);
        p["periodicite"] = "mensuel";
        p["echeancier"] = echeancier_credit::echeancierJson(
            2, QStringLiteral("mensuelle"), lignes, QStringLiteral("fixe"), QStringLiteral("constant"));
        const Indicateurs r = indicateurs(Json::array({p}), Json::array());
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].encours, 6000.0);
        // The instalment of 21 May is 40 days late, that of 21 June 9 days; the older one sets the
        // age. The whole 6000 counts as at risk, not just the overdue instalments, hence a
        // provision of 6000 × 25 % = 1500.
        QCOMPARE(r[0].nbEnRetard, 1);
        QCOMPARE(r[0].risque30, 6000.0);
        QCOMPARE(r[0].risque90, 0.0);
        QCOMPARE(r[0].tranche(QStringLiteral("31 à 90 jours")), 6000.0);
        QCOMPARE(r[0].provision, 1500.0);
    }

    void groupeVide()
    {
        const QList<Controle> c = sante();
        QCOMPARE(c.size(), 6);
        QList<qint64> niveaux;
        for (const Controle &x : c)
            niveaux << x.niveau;
        // Having no data is not treated alike everywhere: no attendance noted is a warning, no
        // loan is good, and the other four controls are bad. The overall level is 0, that of the
        // worst control, not an average.
        QCOMPARE(niveaux, (QList<qint64>{1, 0, 0, 2, 0, 0}));
        QCOMPARE(c[0].titre, QStringLiteral("Présence aux réunions"));
        QCOMPARE(c[3].detail, QStringLiteral("Aucun crédit en cours."));
        QCOMPARE(c[5].conseil, QStringLiteral("Ajoute les membres du groupe."));
        QCOMPARE(performance::niveauGlobal(c), 0);
    }

    void presence_data()
    {
        QTest::addColumn<int>("presents");
        QTest::addColumn<int>("retards");
        QTest::addColumn<int>("absents");
        QTest::addColumn<int>("excuses");
        QTest::addColumn<qint64>("niveau");
        QTest::addColumn<QString>("debut");
        // Latecomers count as present and excused members are left out of the total: (3 + 1) / (3
        // + 1 + 1) = 80 %. Counting the 2 excused would give 57 %.
        QTest::newRow("80") << 3 << 1 << 1 << 2 << qint64(2) << QStringLiteral("80 %");
        QTest::newRow("60") << 3 << 0 << 2 << 0 << qint64(1) << QStringLiteral("60 %");
        // The level follows the exact rate and the text the rounded one: 599 / 1000 is below 60 %
        // and scores 0, though it is shown as 60 %.
        QTest::newRow("59,9") << 599 << 0 << 401 << 0 << qint64(0) << QStringLiteral("60 %");
        // With excused members alone the total is 0, so no rate can be computed; the control warns
        // instead.
        QTest::newRow("aucune") << 0 << 0 << 0 << 3 << qint64(1) << QStringLiteral("Aucune présence notée.");
    }
    void presence()
    {
        QFETCH(int, presents);
        QFETCH(int, retards);
        QFETCH(int, absents);
        QFETCH(int, excuses);
        QFETCH(qint64, niveau);
        QFETCH(QString, debut);
        const Json p =
            presences("r1", {{"present", presents}, {"retard", retards}, {"absent", absents}, {"excuse", excuses}});
        const Controle c = sante({}, {}, {}, {}, p, Json::array({reunion("r1", aujourdhui.addDays(-3))}))[0];
        QCOMPARE(c.niveau, niveau);
        QVERIFY2(c.detail.startsWith(debut), qPrintable(c.detail));
        if (niveau == 2)
            QCOMPARE(c.detail, QStringLiteral("80 % aux 6 dernières réunions (objectif : 80 % ou plus)."));
        if (niveau == 0)
            QCOMPARE(c.conseil, QStringLiteral("Rappelle les absents ; applique le règlement sur les absences."));
    }

    // Only the six latest past meetings count for attendance; a meeting dated
    // tomorrow or whose date cannot be read counts for neither control.
    void sixDernieresReunions()
    {
        Json reun = Json::array(), pres = Json::array();
        for (int i = 0; i < 8; ++i) {
            const std::string id = numerote("r", i);
            // The meetings fall 10, 17 and so on up to 59 days ago. With all eight counted the
            // rate would be 24 / 32 = 75 %, a warning, so the expected 100 % shows that the two
            // oldest are dropped.
            reun.push_back(reunion(id.c_str(), aujourdhui.addDays(-10 - 7 * i)));
            // The six latest all present, the two oldest all absent.
            for (const Json &p : presences(id.c_str(), {{i < 6 ? "present" : "absent", 4}}))
                pres.push_back(p);
        }
        reun.push_back(reunion("demain", aujourdhui.addDays(1)));
        reun.push_back(Json{{"id", "illisible"}, {"date_reunion", "pas une date"}});
        // Fifty absences each would pull the rate far below 60 % if either meeting were counted.
        for (const char *id : {"demain", "illisible"})
            for (const Json &p : presences(id, {{"absent", 50}}))
                pres.push_back(p);
        const QList<Controle> c = sante({}, {}, {}, {}, pres, reun);
        QCOMPARE(c[0].niveau, 2);
        QVERIFY(c[0].detail.startsWith(QStringLiteral("100 %")));
        QCOMPARE(c[1].detail, QStringLiteral("Dernière réunion il y a 10 jour(s)."));

        // Alone, an unreadable date is no meeting held today.
        const Controle seule =
            sante({}, {}, {}, {}, {}, Json::array({Json{{"id", "x"}, {"date_reunion", "2025-13-45"}}}))[1];
        QCOMPARE(seule.niveau, 0);
        QCOMPARE(seule.detail, QStringLiteral("Aucune réunion enregistrée."));
    }

    void regularite_data()
    {
        QTest::addColumn<int>("jours");
        QTest::addColumn<qint64>("niveau");
        // Up to 45 days since the last meeting is good, up to 90 a warning, and beyond that bad.
        QTest::newRow("45") << 45 << qint64(2);
        QTest::newRow("46") << 46 << qint64(1);
        QTest::newRow("90") << 90 << qint64(1);
        QTest::newRow("91") << 91 << qint64(0);
    }
    void regularite()
    {
        QFETCH(int, jours);
        QFETCH(qint64, niveau);
        const Controle c = sante({}, {}, {}, {}, {}, Json::array({reunion("r1", aujourdhui.addDays(-jours))}))[1];
        QCOMPARE(c.niveau, niveau);
        QCOMPARE(c.detail, QStringLiteral("Dernière réunion il y a %1 jour(s).").arg(jours));
        QCOMPARE(c.conseil == QStringLiteral("Bien."), niveau == 2);
    }

    // Days are calendar days: across the change to summer time, 13 February
    // to 31 March is 46 days although fewer than 46 × 24 hours passed.
    void regulariteChangementDHeure()
    {
        // Half past midnight makes the hour lost on 30 March matter: since the start of 13
        // February 1103.5 hours have passed, under 46 × 24 = 1104. Dividing hours would give 45
        // days and the level 2.
        const QDateTime maintenant(QDate(2025, 3, 31), QTime(0, 30), QTimeZone("Europe/Paris"));
        // Fails here, with a clear cause, if the system doesn't know the time zone.
        QVERIFY(maintenant.isValid());
        const QList<Controle> c = performance::bilanSante(maintenant, Json::array(), {}, Json::array(), Json::array(),
            Json::array(), Json::array({reunion("r1", QDate(2025, 2, 13))}));
        QCOMPARE(c[1].detail, QStringLiteral("Dernière réunion il y a 46 jour(s)."));
        QCOMPARE(c[1].niveau, 1);
    }

    void epargne_data()
    {
        QTest::addColumn<int>("jours");
        QTest::addColumn<qint64>("niveau");
        QTest::newRow("60 jours") << 60 << qint64(2);
        QTest::newRow("61 jours") << 61 << qint64(0);
        // A deposit dated after the present day counts as recent.
        QTest::newRow("plus tard") << -3 << qint64(2);
    }
    void epargne()
    {
        QFETCH(int, jours);
        QFETCH(qint64, niveau);
        // Just m0 and m1 can count as savers. The withdrawal of m2, who has left, and the deposit
        // naming no member are dated today, so in the 61-day row they would show up if they were
        // wrongly counted.
        const Json mvts = Json::array({mv("epargne", 10, "CDF", "m0", aujourdhui.addDays(-jours)),
            mv("epargne", 10, "CDF", "m1", aujourdhui.addDays(-jours)), mv("retrait", 10, "CDF", "m2", aujourdhui),
            mv("epargne", 10, "CDF", nullptr, aujourdhui)});
        const Controle c = sante({}, {}, membres(2, 1), mvts)[2];
        QCOMPARE(c.niveau, niveau);
        QCOMPARE(
            c.detail, QStringLiteral("%1 membre(s) sur 2 ont épargné ces 60 derniers jours.").arg(niveau == 2 ? 2 : 0));
    }

    void credits_data()
    {
        QTest::addColumn<double>("par30");
        QTest::addColumn<qint64>("niveau");
        QTest::addColumn<QString>("debut");
        // As with attendance, the exact rate decides: 4.96 % is shown as 5.0 % yet still scores
        // good, while 5 % itself is already a warning and 10 % bad.
        QTest::newRow("4,96") << 4.96 << qint64(2) << QStringLiteral("5.0 % de l'argent prêté");
        QTest::newRow("5") << 5.0 << qint64(1) << QStringLiteral("5.0 %");
        QTest::newRow("10") << 10.0 << qint64(0) << QStringLiteral("10.0 %");
    }
    void credits()
    {
        QFETCH(double, par30);
        QFETCH(qint64, niveau);
        QFETCH(QString, debut);
        // The worse of the two currencies decides; one without loans is skipped.
        const Indicateurs ind = {indic("USD", 100, 1), indic("CDF", 10000, par30 * 100), indic("EUR", 0, 0)};
        const Controle c = sante({}, ind)[3];
        QCOMPARE(c.niveau, niveau);
        QVERIFY2(c.detail.startsWith(debut), qPrintable(c.detail));
        QCOMPARE(c.conseil == QStringLiteral("Bien."), niveau == 2);
    }

    void caisse_data()
    {
        QTest::addColumn<double>("ecart");
        QTest::addColumn<int>("jours");
        QTest::addColumn<qint64>("niveau");
        QTest::addColumn<QString>("conseil");
        // A gap of up to 0.004 passes as no gap; anything larger is bad even when the count is
        // recent. Without a gap, a count over 60 days old is a warning.
        QTest::newRow("0,004") << 0.004 << 3 << qint64(2) << QStringLiteral("Bien.");
        QTest::newRow("0,0041") << 0.0041 << 3 << qint64(0)
                                << QStringLiteral("Explique l'écart en réunion et note-le.");
        QTest::newRow("61 jours") << 0.0 << 61 << qint64(1)
                                  << QStringLiteral("Fais un comptage à la prochaine réunion.");
        QTest::newRow("60 jours") << 0.0 << 60 << qint64(2) << QStringLiteral("Bien.");
    }
    void caisse()
    {
        QFETCH(double, ecart);
        QFETCH(int, jours);
        QFETCH(qint64, niveau);
        QFETCH(QString, conseil);
        // The latest count decides, wherever it stands in the list.
        const Json comptages = Json::array({
            Json{{"date_comptage", u8(aujourdhui.addDays(-jours - 30).toString(Qt::ISODate))}, {"solde_compte", 5}},
            Json{{"date_comptage", u8(aujourdhui.addDays(-jours).toString(Qt::ISODate))}, {"solde_compte", ecart}},
        });
        const Controle c = sante(comptages)[4];
        QCOMPARE(c.niveau, niveau);
        QCOMPARE(c.conseil, conseil);
        QCOMPARE(c.detail,
            niveau == 0 ? QStringLiteral("Écart au dernier comptage (il y a %1 jour(s)).").arg(jours)
                        : QStringLiteral("Dernier comptage il y a %1 jour(s), sans écart.").arg(jours));
    }

    void fidelite_data()
    {
        QTest::addColumn<int>("actifs");
        QTest::addColumn<int>("partis");
        QTest::addColumn<qint64>("niveau");
        // The share of active members among those enrolled sets the level: 90 % is good, 75 % a
        // warning and 67 % bad.
        QTest::newRow("9 sur 10") << 9 << 1 << qint64(2);
        QTest::newRow("3 sur 4") << 3 << 1 << qint64(1);
        QTest::newRow("2 sur 3") << 2 << 1 << qint64(0);
    }
    void fidelite()
    {
        QFETCH(int, actifs);
        QFETCH(int, partis);
        QFETCH(qint64, niveau);
        const Controle c = sante({}, {}, membres(actifs, partis))[5];
        QCOMPARE(c.niveau, niveau);
        QCOMPARE(c.detail, QStringLiteral("%1 actif(s) sur %2 inscrit(s).").arg(actifs).arg(actifs + partis));
    }
};

} // namespace tst_perf

using tst_perf::TestPerformance;

// Runs the slots without a graphical session, as nothing here needs one. The moc include below has
// to stay after the class, because it defines the meta-object code for a Q_OBJECT class declared
// in a source file.
QTEST_GUILESS_MAIN(TestPerformance)
#include "tst_performance.moc"
