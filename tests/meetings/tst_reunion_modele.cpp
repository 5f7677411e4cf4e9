// A meeting entered without a screen: statuses and their automatic fines,
// default share counts and the cycle ceiling, savings in another currency,
// the rows each entry gives, net cash, the cash check box by box and its
// verdict, the control points, and the checklist's answer.
#include "meetings/reunion_controle.h"
#include "meetings/reunion_modele.h"
#include "support/environnement.h"
#include "support/numerote.h"

#include <QtTest>

namespace {

// n may be 0: encaisseEtBoites uses a meeting without members so that no card adds a row of its
// own.
Json membres(int n)
{
    Json l = Json::array();
    for (int i = 1; i <= n; ++i)
        l.push_back(Json{{"id", numerote("m", i)}, {"numero", i}, {"nom_complet", numerote("Membre ", i)}});
    return l;
}

// The sanctions cover four cases: two set off by a status (late, absent), one chosen by hand, and
// one of 0, which must give no row. Solidarity names no currency, so the organisation's reference
// applies. Many tests erase "parts" or "solidarite" to keep those rows out of their results.
Json cfgBase()
{
    return Json{{"parts", {{"actif", true}, {"valeur", 1000}, {"min", 1}, {"max", 5}}},
        {"solidarite", {{"montant", 500}}},
        {"sanctions",
            Json::array({Json{{"code", "retard"}, {"nom", "Retard"}, {"montant", 500}, {"declencheur", "retard"}},
                Json{{"code", "bavard"}, {"nom", "Bavardage"}, {"montant", 200}},
                Json{{"code", "abs"}, {"nom", "Absence"}, {"montant", 1000}, {"declencheur", "absence"}},
                Json{{"code", "gratuit"}, {"nom", "Avertissement"}, {"montant", 0}}})}};
}

// The shape appliquerDonnees reads: the rules, the modules switched on and the movements recorded
// before the meeting.
Json bundle(Json cfg, Json mv = Json::array(),
    Json mods = Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"}))
{
    return Json{{"cfg", std::move(cfg)}, {"mods", std::move(mods)}, {"mv", std::move(mv)}};
}

Json org()
{
    return Json{{"id", "o1"}, {"nom", "AVEC Test"}, {"devise_reference", "CDF"}};
}

// One dollar is worth 2 850 francs. CDF has no decimals and USD has two, which decides both how
// amounts are written and how finely they may be typed.
InfoDevises deuxDevises()
{
    return InfoDevises({"CDF", "USD"}, {{"CDF", 1.0}, {"USD", 2850.0}}, {{"CDF", 0}, {"USD", 2}}, Json::array());
}

// A meeting ready for use, with currencies and data applied. Tests that need it before loading, or
// with other modules, build a ReunionModele themselves.
ReunionModele modele(Json cfg = cfgBase(), int n = 3, Json mv = Json::array())
{
    ReunionModele m(org(), membres(n), QStringLiteral("u1"));
    m.appliquerDevises(deuxDevises());
    m.appliquerDonnees(bundle(std::move(cfg), std::move(mv)), {});
    return m;
}

// Writes a row as "type:member:amount:currency", so a whole list can be compared at once, order
// included. The amount appears as stored: a decimal number gives "1000.0", not "1000".
QStringList types(const Json &mv)
{
    QStringList l;
    for (const Json &r : mv)
        l << json::texte(r, "type") + QLatin1Char(':') + json::valeurTexte(r, "membre_id") + QLatin1Char(':')
                + json::valeurTexte(r, "montant") + QLatin1Char(':') + json::texte(r, "devise_code");
    return l;
}

} // namespace

// init and cleanup surround every test function, and every row of those that have a table, so
// changes made to one model do not reach the next.
class TestReunionModele : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    // The old environment must be gone before init makes the next one: assigning a new unique_ptr
    // value alone would build the second while the first is still alive.
    void cleanup() { m_env.reset(); }

    void defauts()
    {
        ReunionModele m(org(), membres(2), QStringLiteral("u1"));
        // The model can be read before its data arrive; the checks below pin down what it answers
        // until then.
        QVERIFY(!m.estCharge());
        // 36 characters is the length of a UUID written with hyphens and without braces.
        QCOMPARE(int(m.reunionId.size()), 36);
        // The model is given neither date nor hour: the values expected are fixed, not those of
        // the day the test runs.
        QCOMPARE(m.date, QDate(2024, 5, 10));
        QCOMPARE(m.heure, QTime(12, 0));
        QCOMPARE(m.statuts.value("m1"), QStringLiteral("present"));
        QCOMPARE(m.devisesEpargne.value("m2"), QStringLiteral("CDF"));
        QVERIFY(m.solidarite.value("m1"));
        // Before the data: the seven default modules, no share mode, decimals 2.
        QCOMPARE(int(m.mods().size()), 7);
        QVERIFY(!m.modeParts());
        // This changes once the currency table is applied: valeursDerivees expects 0 for CDF.
        QCOMPARE(m.decDe("CDF"), 2);
        QCOMPARE(m.choixDevises(), QStringList{"CDF"});
        QCOMPARE(m.cfgDevise(), QStringLiteral("CDF"));
    }

    void chargement()
    {
        // Fines due, cycle shares from the cycle start, default counts.
        Json cfg = cfgBase();
        cfg["cycle_debut"] = "2024-01-01";
        // With a ceiling of 10 shares per cycle, m1 has none left and m2 has two. m3's 9 shares
        // date from December 2023, before the cycle began, and must not count.
        cfg["regles_groupe"] = {{"parts_cycle_max", 10}};
        const Json mv = Json::array({
            Json{{"type", "epargne"}, {"membre_id", "m1"}, {"montant", 10000}, {"details", {{"parts", 10}}},
                {"date_mouvement", "2024-03-01"}},
            Json{{"type", "epargne"}, {"membre_id", "m2"}, {"montant", 8000}, {"details", {{"parts", 8}}},
                {"date_mouvement", "2024-03-01"}},
            Json{{"type", "epargne"}, {"membre_id", "m3"}, {"montant", 9000}, {"details", {{"parts", 9}}},
                {"date_mouvement", "2023-12-01"}},
            Json{{"type", "amende_due"}, {"membre_id", "m2"}, {"montant", 300}, {"devise_code", "CDF"}},
        });
        ReunionModele m = modele(cfg, 3, mv);
        QVERIFY(m.modeParts());
        QCOMPARE(m.partsCycle.value("m1"), qint64(10));
        QCOMPARE(m.partsCycle.value("m3"), qint64(0)); // before the cycle
        QCOMPARE(m.parts.value("m1"), qint64(0)); // ceiling reached
        // Two shares are still allowed, yet the default is the minimum, 1, not all that is left.
        QCOMPARE(m.parts.value("m2"), qint64(1));
        // What a member owes is kept by currency; someone who owes nothing has an empty object,
        // not a 0.
        QCOMPARE(json::nombre(m.amendesDe("m2"), "CDF"), 300.0);
        QVERIFY(m.amendesDe("m1").empty());
        // A reload resets the counts.
        m.parts["m2"] = 2;
        // The 2 typed for m2 goes back to the minimum of 1. Applying data again is therefore not
        // neutral for counts already entered.
        m.appliquerDonnees(bundle(cfg, mv), {});
        QCOMPARE(m.parts.value("m2"), qint64(1));
    }

    void maxParts_data()
    {
        QTest::addColumn<int>("plafond");
        QTest::addColumn<int>("achetees");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("attendu");
        // The answer is the smaller of the meeting's maximum and what the ceiling leaves: 10 - 8 =
        // 2, below 5.
        QTest::newRow("reste sous le max") << 10 << 8 << 5 << 2;
        QTest::newRow("plafond atteint") << 10 << 10 << 5 << 0;
        // 10 - 12 is negative: the result stops at 0.
        QTest::newRow("plafond dépassé") << 10 << 12 << 5 << 0;
        // The ceiling leaves 10 - 2 = 8, so the meeting's maximum of 5 decides.
        QTest::newRow("reste au-dessus du max") << 10 << 2 << 5 << 5;
        // A ceiling of 0 means no ceiling, not that no share may be bought: 50 shares already held
        // change nothing.
        QTest::newRow("sans plafond") << 0 << 50 << 5 << 5;
    }
    void maxParts()
    {
        QFETCH(int, plafond);
        QFETCH(int, achetees);
        QFETCH(int, max);
        QFETCH(int, attendu);
        Json cfg = cfgBase();
        cfg["parts"]["max"] = max;
        cfg["regles_groupe"] = {{"parts_cycle_max", plafond}};
        // The rules carry no cycle start here and the row no date, yet its shares count towards
        // the ceiling.
        const Json mv = Json::array({Json{{"type", "epargne"}, {"membre_id", "m1"}, {"montant", achetees * 1000},
            {"details", {{"parts", achetees}}}}});
        ReunionModele m = modele(cfg, 1, mv);
        QCOMPARE(m.maxParts("m1"), qint64(attendu));
    }

    void statutsEtAmendesAutomatiques()
    {
        ReunionModele m = modele();
        // A fine chosen by hand goes in first, so the next steps can show that status changes add
        // and remove the automatic one without touching it.
        m.ajouterSanction("m1", "bavard");
        m.changerStatut("m1", "retard");
        QCOMPARE(m.sanctionsChoisies.value("m1"), (QStringList{"bavard", "retard"}));
        // A late member still pays solidarity, unlike an absent, excused or sick one.
        QVERIFY(m.solidarite.value("m1"));
        m.changerStatut("m1", "present");
        QCOMPARE(m.sanctionsChoisies.value("m1"), QStringList{"bavard"}); // without a trigger: stays
        // Removed by hand, the automatic fine comes back when the status is tapped again.
        m.changerStatut("m1", "retard");
        // Removing the fine leaves the status at "retard". The next call sets the same status
        // again and must still act, not return early because nothing changed.
        m.retirerSanction("m1", "retard");
        m.changerStatut("m1", "retard");
        QCOMPARE(m.sanctionsChoisies.value("m1"), (QStringList{"bavard", "retard"}));
        // Absent: the absence fine, no contribution, no settlement.
        m.reglerAmendes["m2"] = true;
        m.changerStatut("m2", "absent");
        QCOMPARE(m.sanctionsChoisies.value("m2"), QStringList{"abs"});
        QVERIFY(!m.solidarite.value("m2"));
        QVERIFY(!m.reglerAmendes.value("m2"));
        // Excused and sick: no fine, solidarity off.
        for (const char *s : {"excuse", "malade"}) {
            m.changerStatut("m3", QString::fromLatin1(s));
            QVERIFY(m.sanctionsChoisies.value("m3").isEmpty());
            QVERIFY(!m.solidarite.value("m3"));
        }
        m.ajouterSanction("m3", "bavard");
        // Choosing the same sanction twice must leave it once in the list, or the member would be
        // fined twice.
        m.ajouterSanction("m3", "bavard");
        QCOMPARE(m.sanctionsChoisies.value("m3"), QStringList{"bavard"});
    }

    void partsEtStatut_data()
    {
        QTest::addColumn<int>("avant");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<int>("apres");
        // The minimum is 1. A count still at that default is taken as not chosen and falls to 0
        // for an absent member; 3 was typed on purpose and stays, since someone absent may still
        // have their shares paid.
        QTest::newRow("absent: min → 0") << 1 << "absent" << 0;
        QTest::newRow("absent: 3 reste") << 3 << "absent" << 3;
        // The reverse: a count of 0 returns to the minimum when the member is present or late,
        // while a larger one, such as 4, is kept.
        QTest::newRow("présent: 0 → min") << 0 << "present" << 1;
        QTest::newRow("retard: 0 → min") << 0 << "retard" << 1;
        QTest::newRow("présent: 4 reste") << 4 << "present" << 4;
        QTest::newRow("malade: 2 reste") << 2 << "malade" << 2;
    }
    void partsEtStatut()
    {
        QFETCH(int, avant);
        QFETCH(QString, statut);
        QFETCH(int, apres);
        ReunionModele m = modele();
        m.parts["m1"] = avant;
        // m1 starts as present, so the "présent" rows set the same status again and still expect
        // the count to be adjusted.
        m.changerStatut("m1", statut);
        QCOMPARE(m.parts.value("m1"), qint64(apres));
    }

    void valeursDerivees()
    {
        Json cfg = cfgBase();
        // Without "parts" the savings are typed as free amounts, read from textesEpargne and not
        // from the share counts.
        cfg.erase("parts");
        cfg["solidarite"] = {{"montant", 2.5}, {"devise", "USD"}};
        ReunionModele m = modele(cfg);
        QVERIFY(!m.modeParts());
        // cfgMontant and cfgDevise describe the solidarity contribution; its own currency takes
        // the place of the organisation's reference.
        QCOMPARE(m.cfgMontant(), 2.5);
        QCOMPARE(m.cfgDevise(), QStringLiteral("USD"));
        QCOMPARE(m.decDe("CDF"), 0);
        QCOMPARE(m.choixDevises(), (QStringList{"CDF", "USD"}));
        m.textesEpargne["m1"] = QStringLiteral("1 500");
        m.textesEpargne["m2"] = QStringLiteral("10");
        m.devisesEpargne["m2"] = QStringLiteral("USD");
        m.textesEpargne["m3"] = QStringLiteral("abc");
        QCOMPARE(*m.epargneDe("m1"), 1500.0);
        // 10 USD × 2 850 = 28 500 CDF.
        QCOMPARE(*m.converti("m2"), 28500.0);
        // "abc" is no amount: not counted as 0, the total not worked out.
        QVERIFY(!m.epargneDe("m3"));
        // One unreadable amount withholds the total of the whole meeting, so a partial sum cannot
        // pass for the full one.
        QVERIFY(!m.totalEpargne());
        m.textesEpargne["m3"].clear();
        QCOMPARE(*m.epargneDe("m3"), 0.0);
        // With m3 blank, which counts as 0: 1 500 + 28 500 = 30 000, in the reference currency.
        QCOMPARE(*m.totalEpargne(), 30000.0);
        // Without the currency table nothing converts.
        ReunionModele sans(org(), membres(1), QStringLiteral("u1"));
        // appliquerDevises is left out on purpose, so no rate is known for USD.
        sans.appliquerDonnees(bundle(cfg), {});
        sans.textesEpargne["m1"] = QStringLiteral("10");
        sans.devisesEpargne["m1"] = QStringLiteral("USD");
        QVERIFY(!sans.converti("m1"));
        // The text is a readable amount, so this is 0 and not the empty result of a refused entry.
        // The missing rate is told by tauxManquant, which names the currency and the member's
        // number.
        QCOMPARE(*sans.epargneDe("m1"), 0.0);
        QVERIFY(sans.tauxManquant()->startsWith(QStringLiteral("Taux manquant pour USD (membre 1).")));
    }

    void lignesDesCartes()
    {
        // Share mode, min 1, solidarity 500: one share and one contribution each.
        ReunionModele m = modele();
        const Json vide = m.mouvementsReunion();
        // Rows come member by member, savings before solidarity, without anything having been
        // typed: the defaults alone give them.
        QCOMPARE(types(vide),
            (QStringList{"epargne:m1:1000.0:CDF", "solidarite:m1:500.0:CDF", "epargne:m2:1000.0:CDF",
                "solidarite:m2:500.0:CDF", "epargne:m3:1000.0:CDF", "solidarite:m3:500.0:CDF"}));
        const Json &r = vide[0];
        // The number of shares and the price of one are kept in the row: 1 × 1 000.0 is its
        // amount.
        QCOMPARE(QString::fromStdString(json::encoder(json::carte(r, "details"))),
            QStringLiteral(R"({"parts":1,"valeur_part":1000.0})"));
        QStringList cles;
        for (auto it = r.begin(); it != r.end(); ++it)
            cles << qs(it.key());
        // The key order is part of what is checked; it is the same one an aid's row has.
        QCOMPARE(cles,
            (QStringList{"id", "organisation_id", "membre_id", "reunion_id", "type", "devise_code", "montant",
                "cree_par", "details", "date_mouvement"}));
        QCOMPARE(json::texte(r, "reunion_id"), m.reunionId);
        QCOMPARE(json::texte(r, "cree_par"), QStringLiteral("u1"));
        QCOMPARE(json::texte(r, "date_mouvement"), QStringLiteral("2024-05-10"));
        QVERIFY(json::texte(vide[0], "id") != json::texte(m.mouvementsReunion()[0], "id")); // new ids each time
    }

    void sanctionsEnLignes_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("plusTard");
        QTest::addColumn<QString>("type");
        // A fine paid on the spot is a "sanction", which is cash received; one left for later is
        // an "amende_due", a debt.
        QTest::newRow("présent") << "present" << false << "sanction";
        QTest::newRow("présent, plus tard") << "present" << true << "amende_due";
        // The "pay later" switch is off in this row and the next: a member who is not there cannot
        // pay, so the fine becomes a debt anyway.
        QTest::newRow("absent") << "absent" << false << "amende_due";
        QTest::newRow("excusé") << "excuse" << false << "amende_due";
    }
    void sanctionsEnLignes()
    {
        QFETCH(QString, statut);
        QFETCH(bool, plusTard);
        QFETCH(QString, type);
        Json cfg = cfgBase();
        // Without shares or solidarity, the rows left are those of the sanctions.
        cfg.erase("parts");
        cfg.erase("solidarite");
        ReunionModele m = modele(cfg, 1);
        // The status must be set before the list: changing it to absent adds the "abs" fine, which
        // the assignment below then replaces.
        m.changerStatut("m1", statut);
        m.sanctionsChoisies["m1"] = QStringList{"bavard", "gratuit"}; // a fine of 0 gives no row
        m.payerPlusTard["m1"] = plusTard;
        const Json mv = m.mouvementsReunion();
        QCOMPARE(mv.size(), size_t(1));
        QCOMPARE(json::texte(mv[0], "type"), type);
        // The category is the sanction's name. The rules give no severity, so "normale" is filled
        // in.
        QCOMPARE(QString::fromStdString(json::encoder(mv[0]["details"])),
            QStringLiteral(R"({"categorie":"Bavardage","code":"bavard","gravite":"normale","origine":"reunion"})"));
    }

    void reglementEtEpargneEnDevise()
    {
        Json cfg = cfgBase();
        cfg.erase("parts");
        cfg.erase("solidarite");
        // Debts in two currencies for one member: settling them has to give a row for each, in its
        // own currency, without converting.
        const Json dues =
            Json::array({Json{{"type", "amende_due"}, {"membre_id", "m1"}, {"montant", 2000}, {"devise_code", "CDF"}},
                Json{{"type", "amende_due"}, {"membre_id", "m1"}, {"montant", 5}, {"devise_code", "USD"}}});
        ReunionModele m = modele(cfg, 2, dues);
        m.reglerAmendes["m1"] = true;
        m.textesEpargne["m2"] = QStringLiteral("10");
        m.devisesEpargne["m2"] = QStringLiteral("USD");
        const Json mv = m.mouvementsReunion();
        // The settlement keeps 2 000 CDF and 5 USD apart, whereas savings typed in dollars are
        // recorded in the reference currency: 10 × 2 850 = 28 500.
        QCOMPARE(types(mv), (QStringList{"sanction:m1:2000.0:CDF", "sanction:m1:5.0:USD", "epargne:m2:28500.0:CDF"}));
        // "dette" tells the payment of an old fine from a new fine paid at once, as both have the
        // type "sanction".
        QVERIFY(json::booleen(mv[0]["details"], "dette"));
        QCOMPARE(json::texte(mv[0]["details"], "categorie"), QStringLiteral("Règlement des amendes"));
        // The amount typed, its currency and the rate used stay with the converted row, so 28 500
        // can be traced back to 10 USD.
        QCOMPARE(QString::fromStdString(json::encoder(mv[2]["details"])),
            QStringLiteral(R"({"origine_devise":"USD","origine_montant":10.0,"taux":2850.0})"));
        // Not counted present, the settlement is not made.
        m.changerStatut("m1", "excuse");
        // Set again after the status change, so that the missing settlement rows are due to the
        // member not being present and not to the switch having been cleared.
        m.reglerAmendes["m1"] = true;
        QCOMPARE(types(m.mouvementsReunion()), QStringList{"epargne:m2:28500.0:CDF"});
        // The excused member's savings are still recorded.
        m.textesEpargne["m1"] = QStringLiteral("700");
        QCOMPARE(types(m.mouvementsReunion()).first(), QStringLiteral("epargne:m1:700.0:CDF"));
    }

    void encaisseEtBoites_data()
    {
        QTest::addColumn<bool>("solidarite");
        QTest::addColumn<QString>("lignes");
        QTest::addColumn<QStringList>("boites");
        // Cash is 10 000 - 3 000 + 20 000 = 27 000 CDF. The USD row is a fine still owed: no money
        // came in, so it must not open a USD box.
        const QString base = QStringLiteral(R"([{"type":"solidarite","devise_code":"CDF","montant":10000},
            {"type":"depense","devise_code":"CDF","montant":3000,"details":{"sur_solidarite":3000}},
            {"type":"epargne","devise_code":"CDF","montant":20000},
            {"type":"amende_due","devise_code":"USD","montant":50}])");
        // With the module off there is no solidarity box, and the main one holds the whole 27 000.
        QTest::newRow("module solidarité éteint") << false << base << QStringList{"CDF=27000"};
        // The aid leaves the solidarity box, 10 000 - 3 000 = 7 000, and the savings stay whole in
        // the main one.
        QTest::newRow("aide sur la solidarité") << true << base << QStringList{"CDF=20000", "solidarite|CDF=7000"};
        // The reference currency's boxes are shown even without a movement, at 0.
        QTest::newRow("réunion vide") << true << "[]" << QStringList{"CDF=0", "solidarite|CDF=0"};
        // Of the expense of 2 000, 500 fall on solidarity: 5 000 - 1 500 = 3 500 in the main box
        // and 1 000 - 500 = 500 in the other.
        QTest::newRow("dépense en partie sur solidarité")
            << true
            << R"([{"type":"epargne","devise_code":"CDF","montant":5000},{"type":"depense","devise_code":"CDF","montant":2000,"details":{"sur_solidarite":500}},{"type":"solidarite","devise_code":"CDF","montant":1000}])"
            << QStringList{"CDF=3500", "solidarite|CDF=500"};
        // A second currency opens its own pair of boxes, placed after those of the reference.
        QTest::newRow("sanction en devise")
            << true
            << R"([{"type":"sanction","devise_code":"USD","montant":5},{"type":"solidarite","devise_code":"USD","montant":2}])"
            << QStringList{"CDF=0", "solidarite|CDF=0", "USD=5", "solidarite|USD=2"};
    }
    void encaisseEtBoites()
    {
        QFETCH(bool, solidarite);
        QFETCH(QString, lignes);
        QFETCH(QStringList, boites);
        Json cfg = cfgBase();
        cfg.erase("parts");
        cfg.erase("solidarite");
        const Json mods = solidarite ? Json::array({"epargne", "solidarite"}) : Json::array({"epargne"});
        ReunionModele m(org(), membres(0), QStringLiteral("u1"));
        m.appliquerDevises(deuxDevises());
        m.appliquerDonnees(bundle(cfg, Json::array(), mods), {});
        m.depenses = json::decoder(lignes); // the full list is the cards' rows, then these
        QStringList vues;
        for (const auto &[cle, x] : m.caissesAttendues(m.encaisse()))
            vues << cle + QLatin1Char('=') + QString::number(x);
        QCOMPARE(vues, boites);
    }

    void verdict_data()
    {
        QTest::addColumn<QString>("compte");
        QTest::addColumn<double>("attendu");
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("texte");
        // Blank, unreadable and negative counts give no verdict at all; treating them as 0 would
        // announce a shortage of 100.
        QTest::newRow("vide") << "  " << 100.0 << int(VerdictCaisse::Aucun) << "";
        QTest::newRow("illisible") << "douze" << 100.0 << int(VerdictCaisse::Aucun) << "";
        QTest::newRow("négatif") << "-5" << 100.0 << int(VerdictCaisse::Aucun) << "";
        QTest::newRow("juste") << "12 500" << 12500.0 << int(VerdictCaisse::Juste) << "✓ Aucun écart";
        // The gap is what was counted less what was expected, 12 000 - 12 500 = -500. The word
        // "Manque" carries the sign, so the amount is shown without one.
        QTest::newRow("manque") << "12000" << 12500.0 << int(VerdictCaisse::Manque) << "Manque : 500 CDF";
        QTest::newRow("excédent") << "13 750" << 12500.0 << int(VerdictCaisse::Excedent) << "Excédent : 1 250 CDF";
        // Finer than the currency (no decimals here): refused, no gap said.
        QTest::newRow("trop précis") << "12 500,4" << 12500.0 << int(VerdictCaisse::Refuse)
                                     << "Montant trop précis : en CDF, pas de décimales.";
    }
    void verdict()
    {
        QFETCH(QString, compte);
        QFETCH(double, attendu);
        QFETCH(int, genre);
        QFETCH(QString, texte);
        const VerdictCaisse v = reunion::verdict(compte, attendu, QStringLiteral("CDF"), 0);
        QCOMPARE(int(v.genre), genre);
        QCOMPARE(v.texte, texte);
    }

    // The bar's totals: another currency whose net cash is a residue of
    // decimal sums (0.1 + 0.2 − 0.3) has no line, the reference never shows
    // "-0,00".
    void lignesTotaux_data()
    {
        QTest::addColumn<Json>("encaisse");
        QTest::addColumn<QStringList>("lignes");
        // In binary floating point 0.1 + 0.2 - 0.3 is about 5.6e-17, not 0; taken in another
        // order, as in the next row, the residue is negative.
        QTest::newRow("résidu positif") << Json{{"CDF", 1000}, {"USD", 0.1 + 0.2 - 0.3}}
                                        << QStringList{"Total principal : 1 000,00 CDF"};
        QTest::newRow("résidu négatif") << Json{{"CDF", 1000}, {"USD", 0.3 - 0.2 - 0.1}}
                                        << QStringList{"Total principal : 1 000,00 CDF"};
        // An amount exactly at the threshold is still treated as nothing.
        QTest::newRow("au seuil") << Json{{"CDF", 1000}, {"USD", -0.00001}}
                                  << QStringList{"Total principal : 1 000,00 CDF"};
        // The reference line is always shown, so its negative residue has to be written as a plain
        // 0,00.
        QTest::newRow("référence à résidu") << Json{{"CDF", 0.3 - 0.2 - 0.1}, {"USD", 2.5}}
                                            << QStringList{"Total principal : 0,00 CDF", "Total secondaire : 2,50 USD"};
        // A reference missing from the cash is shown as 0, and a true negative amount in another
        // currency keeps its line.
        QTest::newRow("référence absente")
            << Json{{"USD", -3}} << QStringList{"Total principal : 0,00 CDF", "Total secondaire : -3,00 USD"};
    }
    void lignesTotaux()
    {
        QFETCH(Json, encaisse);
        QFETCH(QStringList, lignes);
        const auto dec = [](const QString &) { return 2; };
        // The reference goes first and is added even when the cash has no entry for it; the loop
        // then skips it so that it is not listed twice.
        QStringList devises{QStringLiteral("CDF")};
        for (auto it = encaisse.begin(); it != encaisse.end(); ++it)
            if (it.key() != "CDF")
                devises << qs(it.key());
        QCOMPARE(reunion::lignesTotaux(encaisse, devises, QStringLiteral("CDF"), dec), lignes);
    }

    // A box's gap in the checklist is the amount's own text: negative when
    // cash is missing, with a plain "-" against its first digit.
    void ecartsDeCaisse_data()
    {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<double>("ecart");
        QTest::addColumn<QString>("justification");
        QTest::addColumn<QString>("point");
        QTest::newRow("manque") << "CDF" << -200.0 << ""
                                << "Caisse principale · CDF : écart de -200 CDF à justifier";
        QTest::newRow("manque en milliers") << "CDF" << -1500.0 << ""
                                            << "Caisse principale · CDF : écart de -1 500 CDF à justifier";
        // The box's key gives both its name and its currency, and the currency gives the decimals:
        // two for USD, none for CDF.
        QTest::newRow("manque en dollars") << "solidarite|USD" << -0.5 << ""
                                           << "Caisse de solidarité · USD : écart de -0,50 USD à justifier";
        QTest::newRow("excédent") << "CDF" << 1500.0 << ""
                                  << "Caisse principale · CDF : écart de 1 500 CDF à justifier";
        QTest::newRow("manque justifié") << "CDF" << -1500.0 << "billet déchiré"
                                         << "Caisse principale · CDF : écart de -1 500 CDF justifié";
    }
    void ecartsDeCaisse()
    {
        QFETCH(QString, cle);
        QFETCH(double, ecart);
        QFETCH(QString, justification);
        QFETCH(QString, point);
        const ReunionModele m = modele();
        // The cash record is written by hand, since pointsControle takes the gap and its
        // justification from there. Nothing is typed in the model.
        const Json bilan{{u8(cle),
            Json{{"attendu", 12500.0}, {"compte", 12500.0 + ecart}, {"ecart", ecart},
                {"justification", u8(justification)}}}};
        const QList<PointControle> p = m.pointsControle(bilan);
        QVERIFY(!p.isEmpty());
        QCOMPARE(p[0].libelle, point);
        // A gap is accepted once it has a justification, whatever its size; without one it stays
        // open.
        QCOMPARE(p[0].ok, !justification.isEmpty());
    }

    void bilanEtPointsDeControle()
    {
        Json cfg = cfgBase();
        cfg.erase("parts");
        cfg.erase("solidarite");
        const Json dues =
            Json::array({Json{{"type", "amende_due"}, {"membre_id", "m3"}, {"montant", 300}, {"devise_code", "CDF"}}});
        ReunionModele m(org(), membres(3), QStringLiteral("u1"));
        m.appliquerDevises(deuxDevises());
        // The solidarity module is on although the rules ask for no contribution, so its box
        // exists with 0 expected.
        m.appliquerDonnees(bundle(cfg, dues, Json::array({"epargne", "solidarite", "sanctions"})), {});
        m.textesEpargne["m1"] = QStringLiteral("12500");
        m.changerStatut("m2", "absent");
        m.sanctionsChoisies["m2"].clear(); // an absent member left without a fine
        m.textesCompte["CDF"] = QStringLiteral("12000");
        m.textesCompte["solidarite|CDF"] = QStringLiteral("zéro");
        Json bilan = m.bilanCaisse(m.encaisse());
        // "zéro" is not an amount: that box keeps its expected 0 but has neither "compte" nor
        // "ecart", so it reads as not counted and not as a match. The main box gives 12 000 - 12
        // 500 = -500.
        QCOMPARE(QString::fromStdString(json::encoder(bilan)),
            QStringLiteral(R"({"CDF":{"attendu":12500.0,"compte":12000.0,"ecart":-500.0,"justification":""},)"
                           R"("solidarite|CDF":{"attendu":0.0,"justification":""}})"));
        QList<PointControle> p = m.pointsControle(bilan);
        QStringList textes;
        for (const PointControle &x : p)
            textes << x.libelle
                    + (x.ok            ? QStringLiteral(" [ok]")
                            : x.rappel ? QStringLiteral(" [rappel]")
                                       : QStringLiteral(" [ouvert]"));
        // Boxes come first, then the absences, then the reminders. An open point is one that is
        // neither ok nor a reminder: three here.
        QCOMPARE(textes,
            (QStringList{
                "Caisse principale · CDF : écart de -500 CDF à justifier [ouvert]",
                "Caisse de solidarité · CDF : montant compté pas encore saisi (attendu 0 CDF) [ouvert]",
                "1 absent(s) injustifié(s) sans sanction [ouvert]",
                "1 membre(s) ont encore des amendes à payer [rappel]",
                "Après validation : envoyer son reçu à chacun des 3 membres [rappel]",
            }));
        QCOMPARE(controle::texteBouton(p), QStringLiteral("Valider quand même"));
        m.textesJustification["CDF"] = QStringLiteral("  billet déchiré ");
        m.textesCompte["solidarite|CDF"] = QStringLiteral("0");
        // Setting the same status again brings back the fine cleared above, which removes the
        // point on unjustified absences.
        m.changerStatut("m2", "absent");
        bilan = m.bilanCaisse(m.encaisse());
        QCOMPARE(json::texte(bilan["CDF"], "justification"), QStringLiteral("billet déchiré"));
        p = m.pointsControle(bilan);
        QCOMPARE(int(p.size()), 4); // the reminders stay
        QCOMPARE(p[0].libelle, QStringLiteral("Caisse principale · CDF : écart de -500 CDF justifié"));
        // "0" is a count, unlike a blank text: it matches the 0 expected and closes the point.
        QCOMPARE(p[1].libelle,
            QStringLiteral("Caisse de solidarité · CDF : le montant compté correspond au montant attendu"));
        // The two reminders are not ok, yet they do not count as open, which is why the button
        // returns to its plain wording.
        QCOMPARE(controle::pointsOuverts(p), 0);
        QCOMPARE(controle::texteBouton(p), QStringLiteral("Valider la réunion"));
    }

    // A count finer than its currency: not kept in the meeting's count, and
    // the meeting refused with the amount's sentence until it is typed
    // again.
    void compteTropPrecis()
    {
        Json cfg = cfgBase();
        // Solidarity in dollars makes the meeting show USD boxes, without which a count typed for
        // USD would not be examined.
        cfg["solidarite"] = {{"montant", 2.5}, {"devise", "USD"}};
        ReunionModele m = modele(cfg);
        QVERIFY(m.saisiesRefusees().isEmpty());
        m.textesCompte["USD"] = QStringLiteral("4900,555");
        // value(0) gives a default entry if the list is empty, so a missing refusal fails the
        // comparison instead of reading out of bounds.
        QCOMPARE(m.saisiesRefusees().value(0).phrase(),
            QStringLiteral(
                "Montant compté, Caisse principale · USD : Montant trop précis : en USD, 2 décimales au plus."));
        const Json bilan = m.bilanCaisse(Json{{"USD", 4900}});
        QVERIFY(!json::trouver(bilan["USD"], "compte"));
        m.textesCompte["USD"] = QStringLiteral("4900,55");
        QVERIFY(m.saisiesRefusees().isEmpty());
        QCOMPARE(json::nombre(m.bilanCaisse(Json{{"USD", 4900}})["USD"], "compte"), 4900.55);
        // A count typed in a box the meeting no longer shows stops nothing:
        // it has no field left to correct.
        m.textesCompte["EUR"] = QStringLiteral("abc");
        QVERIFY(m.saisiesRefusees().isEmpty());
    }

    // Every amount typed at the meeting read one way: a text that is no
    // amount is never read as 0 or as another number. It is refused with
    // its sentence, named with its member or box, left out of the
    // meeting's rows and counts, the totals not worked out, and kept as
    // typed; blank is none (a member who saves nothing, a box not counted).
    void saisiesLuesUneFois_data()
    {
        QTest::addColumn<QString>("champ"); // "epargne" of member 2, or "compte" of a box
        QTest::addColumn<QString>("cle"); // the box of a count
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("refus"); // empty: taken
        QTest::addColumn<double>("valeur"); // what is taken
        const QString chiffres = QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50).");
        const QString positif = QStringLiteral("Indique un montant positif.");
        // CDF has no decimals, so its sentence leaves out the advice on the comma that the USD one
        // gives.
        const QString ambiguCdf =
            QStringLiteral("« 5.000 » peut se lire 5 ou 5000 : écris le montant sans séparateur de milliers (5000).");
        const QString ambiguUsd = QStringLiteral("« 5.000 » peut se lire 5 ou 5000 : écris le montant sans "
                                                 "séparateur de milliers (5000), les décimales après une virgule.");
        // Six texts are tried on four fields, one savings entry and three boxes, which makes 24
        // rows; two more for savings follow the loop.
        for (const auto &[champ, cle] : {std::pair{"epargne", ""}, std::pair{"compte", "CDF"},
                 std::pair{"compte", "solidarite|CDF"}, std::pair{"compte", "USD"}}) {
            const QString nom = QString::fromUtf8(champ) + u' ' + QString::fromUtf8(cle);
            // cle is a plain C pointer here: going through QByteArray compares the characters,
            // where == on the pointers would compare addresses.
            const bool usd = QByteArray(cle) == "USD";
            QTest::newRow(qPrintable(nom + QStringLiteral(" lettres"))) << champ << cle << "abc" << chiffres << 0.0;
            QTest::newRow(qPrintable(nom + QStringLiteral(" lettre O"))) << champ << cle << "5OOO" << chiffres << 0.0;
            QTest::newRow(qPrintable(nom + QStringLiteral(" point de milliers")))
                << champ << cle << "5.000" << (usd ? ambiguUsd : ambiguCdf) << 0.0;
            QTest::newRow(qPrintable(nom + QStringLiteral(" négatif"))) << champ << cle << "\u22125" << positif << 0.0;
            QTest::newRow(qPrintable(nom + QStringLiteral(" vide"))) << champ << cle << "  "
                                                                     << "" << 0.0;
            QTest::newRow(qPrintable(nom + QStringLiteral(" exposant"))) << champ << cle << "1e3"
                                                                         << "" << 1000.0;
        }
        QTest::newRow("epargne zéro") << "epargne"
                                      << ""
                                      << "0"
                                      << "" << 0.0;
        QTest::newRow("epargne milliers espacés") << "epargne"
                                                  << ""
                                                  << "5 000"
                                                  << "" << 5000.0;
    }
    void saisiesLuesUneFois()
    {
        QFETCH(QString, champ);
        QFETCH(QString, cle);
        QFETCH(QString, texte);
        QFETCH(QString, refus);
        QFETCH(double, valeur);
        Json cfg = cfgBase();
        cfg.erase("parts"); // savings typed freely
        // The fine of 1 USD serves to open the dollar box, so that the "compte USD" rows have a
        // field on screen.
        cfg["sanctions"] = Json::array({Json{{"code", "us"}, {"nom", "Dollar"}, {"montant", 1}, {"devise", "USD"}}});
        ReunionModele m = modele(cfg);
        m.ajouterSanction("m3", "us"); // a box in dollars
        // A valid entry beside the one tested: the total must be 1 000 plus the value taken, or
        // missing altogether if m2's text is refused.
        m.textesEpargne["m1"] = QStringLiteral("1000");
        const bool epargne = champ == QLatin1String("epargne");
        (epargne ? m.textesEpargne["m2"] : m.textesCompte[cle]) = texte;
        const QList<SaisieRefusee> refusees = m.saisiesRefusees();
        const bool refuse = !refus.isEmpty();
        // One bad text gives exactly one refusal, not one for the field and another for the total.
        QCOMPARE(refusees.size(), qsizetype(refuse));
        if (refuse) {
            const QString nomChamp = epargne ? QStringLiteral("Épargne de Membre 2")
                                             : QStringLiteral("Montant compté, ") + reunion::libCaisse(cle);
            QCOMPARE(refusees[0].phrase(), nomChamp + QStringLiteral(" : ") + refus);
            // A refusal points to its field by member for savings and by box key for a count; the
            // other of the two stays empty.
            QCOMPARE(refusees[0].membreId, epargne ? QStringLiteral("m2") : QString());
            QCOMPARE(refusees[0].cle, cle);
        }
        // The text stays as typed.
        QCOMPARE(epargne ? m.textesEpargne.value("m2") : m.textesCompte.value(cle), texte);
        const Json mv = m.mouvementsReunion();
        const Json bilan = m.bilanCaisse(m.encaisse());
        if (epargne) {
            QCOMPARE(m.epargnesRefusees().size(), qsizetype(refuse));
            QCOMPARE(m.epargneDe("m2").has_value(), !refuse);
            QCOMPARE(m.totalEpargne().has_value(), !refuse);
            if (!refuse)
                QCOMPARE(*m.totalEpargne(), 1000.0 + valeur);
            int lignesM2 = 0;
            for (const Json &r : mv)
                lignesM2 += json::texte(r, "type") == u"epargne" && json::valeurTexte(r, "membre_id") == u"m2";
            // A savings row needs an amount that is both readable and above 0: blank and "0" are
            // accepted but record nothing.
            QCOMPARE(lignesM2, int(!refuse && valeur > 0));
            if (refuse)
                QCOMPARE(reunion::ligneNonCalculee(refusees),
                    QStringLiteral("Total non calculé : 1 montant refusé (Épargne de Membre 2)."));
        } else {
            // A refused count is a field to correct, not a total left out.
            QVERIFY(m.epargnesRefusees().isEmpty());
            QVERIFY(m.totalEpargne());
            const Json *compte = json::trouver(bilan[u8(cle)], "compte");
            // A count is kept when it is readable and not blank. For a blank text the key is
            // absent, so "not counted" stays distinct from a count of 0.
            QCOMPARE(compte != nullptr, !refuse && !texte.trimmed().isEmpty());
            if (compte)
                QCOMPARE(compte->get<double>(), valeur);
        }
    }

    // The bar's line names two refused fields at most, then how many more.
    void ligneNonCalculee()
    {
        QList<SaisieRefusee> r;
        for (const char *nom : {"Amani", "Baraka", "Neema", "Zawadi"})
            r << SaisieRefusee{QStringLiteral("Épargne de ") + QString::fromUtf8(nom), QStringLiteral("x")};
        QCOMPARE(reunion::ligneNonCalculee(r.mid(0, 2)),
            QStringLiteral("Total non calculé : 2 montants refusés (Épargne de Amani, Épargne de Baraka)."));
        // Two names are written out and the other 4 - 2 = 2 are given as a number.
        QCOMPARE(reunion::ligneNonCalculee(r),
            QStringLiteral(
                "Total non calculé : 4 montants refusés (Épargne de Amani, Épargne de Baraka et 2 autre(s))."));
    }

    void operationReunion()
    {
        ReunionModele m = modele(cfgBase(), 2);
        m.heure = QTime(9, 5);
        // An excused member at the default count loses both the share and the contribution, so m2
        // should leave no movement below but still have an attendance row.
        m.changerStatut("m2", "excuse");
        const Json bilan = m.bilanCaisse(m.encaisse());
        const Json controleFin =
            controle::resultat(m.pointsControle(bilan), 0, false, std::nullopt, QStringLiteral("  "));
        const Json op = m.operation(bilan, controleFin);
        QStringList cles;
        for (auto it = op.begin(); it != op.end(); ++it)
            cles << qs(it.key());
        QCOMPARE(cles, (QStringList{"type", "org", "reunion", "presences", "mouvements"}));
        const Json &r = op["reunion"];
        QCOMPARE(json::texte(r, "id"), m.reunionId);
        QCOMPARE(json::texte(r, "heure"), QStringLiteral("09:05"));
        QVERIFY(json::booleen(r, "verrouillee"));
        QStringList bilanCles;
        for (auto it = r["bilan"].begin(); it != r["bilan"].end(); ++it)
            bilanCles << qs(it.key());
        // The box counts come first, then the keys given by controle::resultat, so the two are
        // joined in one object.
        QCOMPARE(
            bilanCles, (QStringList{"caisse", "prochaine_date", "taches", "graves", "graves_vues", "points_ouverts"}));
        QCOMPARE(QString::fromStdString(json::encoder(op["presences"])),
            QStringLiteral(
                R"([{"reunion_id":"%1","membre_id":"m1","statut":"present"},{"reunion_id":"%1","membre_id":"m2","statut":"excuse"}])")
                .arg(m.reunionId));
        // Expected from m1 alone: one share at 1 000 and one contribution of 500.
        QCOMPARE(types(op["mouvements"]), (QStringList{"epargne:m1:1000.0:CDF", "solidarite:m1:500.0:CDF"}));
    }

    void resultatDuControle_data()
    {
        QTest::addColumn<int>("graves");
        QTest::addColumn<bool>("vues");
        QTest::addColumn<QString>("taches");
        QTest::addColumn<QString>("attendu");
        // With no serious alert there is nothing to have seen: graves_vues is true although false
        // was passed. The tasks are trimmed, so blanks become an empty text.
        QTest::newRow("sans alerte grave")
            << 0 << false << "  "
            << R"({"prochaine_date":null,"taches":"","graves":0,"graves_vues":true,"points_ouverts":1})";
        QTest::newRow("graves non vues")
            << 3 << false << " Cotiser "
            << R"({"prochaine_date":null,"taches":"Cotiser","graves":3,"graves_vues":false,"points_ouverts":1})";
        QTest::newRow("graves vues")
            << 1 << true << ""
            << R"({"prochaine_date":null,"taches":"","graves":1,"graves_vues":true,"points_ouverts":1})";
    }
    void resultatDuControle()
    {
        QFETCH(int, graves);
        QFETCH(bool, vues);
        QFETCH(QString, taches);
        QFETCH(QString, attendu);
        // One point of each kind: settled, open, reminder. Only "b" counts, hence points_ouverts
        // at 1 in all the rows.
        const QList<PointControle> points = {{QStringLiteral("a"), true, false}, {QStringLiteral("b"), false, false},
            {QStringLiteral("c"), false, true}};
        QCOMPARE(QString::fromStdString(json::encoder(controle::resultat(points, graves, vues, std::nullopt, taches))),
            attendu);
        const Json avecDate = controle::resultat(points, 0, false, QDate(2025, 3, 22), QString());
        QCOMPARE(json::texte(avecDate, "prochaine_date"), QStringLiteral("2025-03-22"));
    }

    void bornesEtSuiteDesGraves()
    {
        const controle::BornesDate b = controle::bornesProchaine(QDate(2025, 3, 15), std::nullopt);
        // With no date already planned, the proposal is a week after the meeting, 15 + 7 = 22
        // March; a planned date, as below, is used instead.
        QCOMPARE(b.initiale, QDate(2025, 3, 22));
        QCOMPARE(b.premiere, QDate(2025, 3, 15));
        QCOMPARE(b.derniere, QDate(2028, 1, 1));
        QCOMPARE(controle::bornesProchaine(QDate(2025, 3, 15), QDate(2025, 4, 2)).initiale, QDate(2025, 4, 2));
        // Up to eight alerts need no closing line; with 11, the 11 - 8 = 3 beyond that are
        // announced.
        QCOMPARE(controle::suiteGraves(8), QString());
        QCOMPARE(controle::suiteGraves(11), QStringLiteral("… et 3 autre(s). Voir « Alertes »."));
    }

private:
    // Held by pointer so that it can be made and destroyed around each test, while the test object
    // itself lives for the whole run.
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_GUILESS_MAIN(TestReunionModele)
#include "tst_reunion_modele.moc"
