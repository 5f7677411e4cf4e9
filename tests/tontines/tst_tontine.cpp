// The state of a tontine cycle recomputed from its rows and the
// organisation's movements, the planned dates, the labels and rights, and
// the loading of the cycles with the device's copy.

#include "core/horsligne.h"
#include "engine/credits.h"
#include "platform/backend.h"
#include "support/connexion_test.h"
#include "support/environnement.h"
#include "support/piege_ecriture.h"
#include "support/serveur_test.h"
#include "tontines/tontine.h"

#include <QtTest>

namespace {

// An id repeated in participants stands for several hands of the same member. The default start on
// the 31st makes the monthly dates meet the short months.
Json cycle(const QStringList &participants, double montant = 1000, const QString &mode = QStringLiteral("fixe"),
    const QString &debut = QStringLiteral("2026-01-31"), const QString &frequence = QStringLiteral("mensuelle"))
{
    Json p = Json::array();
    for (const QString &x : participants)
        p.push_back(u8(x));
    return Json{{"id", "t1"}, {"nom", "Likelemba"}, {"montant", montant}, {"devise_code", "USD"},
        {"frequence", u8(frequence)}, {"mode_ordre", u8(mode)}, {"participants", p}, {"date_debut", u8(debut)},
        {"statut", "active"}};
}

// tour and montant are Json so that a test can pass a number or its text form; both must be read
// alike. cycleId lets a movement belong to another cycle.
Json mv(const QString &type, const QString &membre, const Json &tour, const Json &montant,
    const QString &cycleId = QStringLiteral("t1"))
{
    return Json{{"type", u8(type)}, {"membre_id", u8(membre)}, {"montant", montant},
        {"details", {{"tontine_id", u8(cycleId)}, {"tour", tour}, {"tontine", "Likelemba"}}}};
}
Json cot(const QString &membre, const Json &tour, const Json &montant)
{
    return mv("cotisation_tontine", membre, tour, montant);
}
// A payout is what closes a tour, whatever was collected for it; contributions only lower what
// members owe.
Json ver(const QString &membre, const Json &tour, const Json &montant)
{
    return mv("versement_tontine", membre, tour, montant);
}

Json tourLigne(int n, const QString &beneficiaire, double enchere = 0, double frais = 0,
    const QString &cycleId = QStringLiteral("t1"))
{
    return Json{{"tontine_id", u8(cycleId)}, {"numero", n}, {"beneficiaire_id", u8(beneficiaire)}, {"enchere", enchere},
        {"frais", frais}};
}

// Keeps the order of the list, so comparing the text also checks the order of the members.
// QString::number keeps six significant digits: amounts of a million and more could print in
// exponent form.
QString carte(const QList<QPair<QString, double>> &c)
{
    QStringList r;
    for (const auto &p : c)
        r << p.first + QLatin1Char('=') + QString::number(p.second);
    return r.join(QLatin1Char(' '));
}

} // namespace

// The calculation tests run on rows built in memory and leave m_serveur null; the loading tests
// fill it themselves.
class TestTontine : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementTest> m_env;
    // Declared after m_env, hence destroyed before it, the same order as in cleanup().
    std::unique_ptr<ServeurTest> m_serveur;

private slots:
    // Qt Test calls init() and cleanup() around every data row too, not just once per test
    // function.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup()
    {
        // The server goes first, while the environment still exists. Resetting a null pointer does
        // nothing, so tests without a server pass through here as well.
        m_serveur.reset();
        m_env.reset();
    }

    // What a member owes on a tour, per hands and payments.
    void reste_data()
    {
        // The movements are kept as JSON text so that a row can hold badly typed values that the
        // builders above would not produce.
        QTest::addColumn<QStringList>("participants");
        QTest::addColumn<QString>("mouvements");
        QTest::addColumn<double>("reste");
        // A holds three of the four hands at 1 000, so A owes 3 000 on each tour.
        const QStringList trois = {"A", "A", "A", "B"};
        QTest::newRow("3 mains, rien payé") << trois << "[]" << 3000.0;
        QTest::newRow("3 mains, 1 000 payé")
            << trois
            << R"([{"type":"cotisation_tontine","membre_id":"A","montant":1000,"details":{"tontine_id":"t1","tour":1}}])"
            << 2000.0;
        // 3 000 - 4 000 stops at 0 instead of becoming a credit. Amount and tour are text here and
        // still count.
        QTest::newRow("3 mains, 4 000 payé: jamais négatif")
            << trois
            << R"([{"type":"cotisation_tontine","membre_id":"A","montant":"4000","details":{"tontine_id":"t1","tour":"1"}}])"
            << 0.0;
        QTest::newRow("autre cycle ignoré")
            << trois
            << R"([{"type":"cotisation_tontine","membre_id":"A","montant":1000,"details":{"tontine_id":"t2","tour":1}}])"
            << 3000.0;
        // When details is not a map the movement cannot be tied to a cycle: it is ignored, without
        // an exception.
        QTest::newRow("details pas une carte")
            << trois << R"([{"type":"cotisation_tontine","membre_id":"A","montant":1000,"details":"t1"}])" << 3000.0;
        QTest::newRow("autre type")
            << trois << R"([{"type":"epargne","membre_id":"A","montant":1000,"details":{"tontine_id":"t1","tour":1}}])"
            << 3000.0;
        QTest::newRow("autre tour")
            << trois
            << R"([{"type":"cotisation_tontine","membre_id":"A","montant":1000,"details":{"tontine_id":"t1","tour":2}}])"
            << 3000.0;
        // An unreadable amount counts as nothing paid, so the debt stays whole.
        QTest::newRow("montant illisible")
            << trois
            << R"([{"type":"cotisation_tontine","membre_id":"A","montant":"abc","details":{"tontine_id":"t1","tour":1}}])"
            << 3000.0;
    }
    void reste()
    {
        QFETCH(QStringList, participants);
        QFETCH(QString, mouvements);
        QFETCH(double, reste);
        const Json lignes = json::decoder(mouvements);
        const EtatTontine e = tontine::etatTontine(cycle(participants), Json::array(), lignes);
        // Tour 1 exists without any tour row, because the list of tours follows from the
        // participants.
        QCOMPARE(e.reste(e.tours.at(0), QStringLiteral("A")), reste);
    }

    void dixMainsQuatreMembres()
    {
        // A and B hold three hands each, C and D two: ten hands make ten tours. One tour is worth
        // 10 x 250 = 2 500, and the cycle 10 x 2 500 = 25 000. membres() lists each id once, in
        // order of first appearance.
        const EtatTontine e = tontine::etatTontine(
            cycle({"A", "B", "C", "D", "A", "B", "C", "D", "A", "B"}, 250), Json::array(), Json::array());
        QCOMPARE(e.tours.size(), 10);
        QCOMPARE(e.membres(), QStringList({"A", "B", "C", "D"}));
        QCOMPARE(e.attenduParTour(), 2500.0);
        QCOMPARE(e.attenduTotal(), 25000.0);
        QCOMPARE(e.mains("A"), 3);
        // Without participants there are no tours and enCours() is empty, so it has to be tested
        // before it is dereferenced.
        const EtatTontine vide = tontine::etatTontine(Json{{"id", "t9"}}, Json::array(), Json::array());
        QVERIFY(vide.tours.isEmpty());
        QVERIFY(!vide.enCours());
    }

    // A cancelled contribution is absent from the movements in effect.
    void tourNonVerseAuMilieu()
    {
        // Tours 1 and 3 are paid out without contributions, and tour 2 is open. Arrears cover the
        // paid tours and the running one: A and C owe 3 x 1 000, B owes 1 000 + 500 + 1 000 = 2
        // 500.
        Json mvs = Json::array({ver("A", 1, 3000), ver("C", 3, 3000), cot("B", 2, 500)});
        const EtatTontine e =
            tontine::etatTontine(cycle({"A", "B", "C"}), Json::array({tourLigne(1, "A"), tourLigne(3, "C")}), mvs);
        QVERIFY(e.enCours());
        // The running tour is the first one not paid out, not the one after the last payout, which
        // would be past the end here.
        QCOMPARE(e.enCours()->numero, 2);
        QCOMPARE(e.toursVerses(), 2);
        // Nobody contributed to tours 1 and 3; B paid half of tour 2.
        QCOMPARE(carte(e.arrieres(QDate(2026, 12, 13))), QStringLiteral("A=3000 B=2500 C=3000"));
    }

    // Nobody is late for a tour whose planned day has not come: on the day
    // the cycle starts, nor on a later tour's day itself.
    void arrieresSelonLaDate_data()
    {
        QTest::addColumn<QDate>("jour");
        QTest::addColumn<QString>("attendu");
        // [A, B, C] at 1 000 monthly from 31 January; tour 1 paid out to A
        // with B missing, nothing yet on tour 2 (28 February).
        QTest::newRow("jour du début") << QDate(2026, 1, 31) << "";
        QTest::newRow("avant le début") << QDate(2025, 12, 1) << "";
        // Only B missed tour 1, and its day is now past.
        QTest::newRow("lendemain du tour 1") << QDate(2026, 2, 1) << "B=1000";
        // Tour 2 falls on this very day, so it does not count yet.
        QTest::newRow("jour du tour 2") << QDate(2026, 2, 28) << "B=1000";
        // Tour 2 now adds 1 000 for everyone, and B owes 1 000 + 1 000. B comes first because the
        // list follows the order in which debts are met, starting from the oldest tour.
        QTest::newRow("lendemain du tour 2") << QDate(2026, 3, 1) << "B=2000 A=1000 C=1000";
    }
    void arrieresSelonLaDate()
    {
        QFETCH(QDate, jour);
        QFETCH(QString, attendu);
        // A receives the 2 000 actually collected, not the full 3 000. The tour is closed all the
        // same and B's 1 000 stays due.
        const Json mvs = Json::array({cot("A", 1, 1000), cot("C", 1, 1000), ver("A", 1, 2000)});
        const EtatTontine e = tontine::etatTontine(cycle({"A", "B", "C"}), Json::array({tourLigne(1, "A")}), mvs);
        // The running tour depends on payouts alone, so it is 2 for every date in the table, even
        // before the start.
        QCOMPARE(e.enCours()->numero, 2);
        QCOMPARE(carte(e.arrieres(jour)), attendu);
        // A cycle created today, nothing paid: nobody late.
        const EtatTontine neuf = tontine::etatTontine(
            cycle({"A", "B", "C"}, 1000, QStringLiteral("fixe"), credits::jour(jour)), Json::array(), Json::array());
        // The new cycle starts on the day being asked about, so even tour 1 is not late yet.
        QVERIFY(neuf.arrieres(jour).isEmpty());
    }

    // The worked cycle: [A, A, B, C] at 1 000 USD, monthly from 31 January.
    void cycleTravaille()
    {
        // Tour 1 is complete: 2 000 for A's two hands, 1 000 each from B and C, and 4 000 paid
        // out. On tour 2, A has paid 1 500 of 2 000, with the tour number given as text. A,
        // already served, therefore still has 500 + 2 000 + 2 000 = 4 500 to pay over tours 2 to
        // 4.
        Json mvs = Json::array({cot("A", 1, 2000), cot("B", 1, 1000), cot("C", 1, 1000), ver("A", 1, 4000),
            cot("A", "2", 1500), cot("C", 2, 1000)});
        const EtatTontine e = tontine::etatTontine(cycle({"A", "A", "B", "C"}), Json::array({tourLigne(1, "A")}), mvs);
        // 4 000 from tour 1 plus 1 500 and 1 000 from tour 2; less the 4 000 handed out, 2 500
        // remain in the cash box.
        QCOMPARE(e.encaisse(), 6500.0);
        QCOMPARE(e.distribue(), 4000.0);
        QCOMPARE(e.soldeCaisse(), 2500.0);
        QCOMPARE(e.enCours()->numero, 2);
        // The second position of [A, A, B, C] is A again: a member with two hands is served twice.
        QCOMPARE(e.prochainBeneficiaire().value_or(QString()), QStringLiteral("A"));
        const TourTontine &t2 = *e.enCours();
        QCOMPARE(e.reste(t2, "A"), 500.0);
        QCOMPARE(e.reste(t2, "B"), 1000.0);
        QCOMPARE(e.reste(t2, "C"), 0.0);
        // B owes more than A on this tour but has received nothing yet. A is listed for having
        // been served while still owing.
        QCOMPARE(e.risques(), QStringList({"A"}));
        // In December the days of tours 3 and 4 are past too, yet they add nothing: after the paid
        // tours, counting stops at the running one.
        QCOMPARE(carte(e.arrieres(QDate(2026, 12, 13))), QStringLiteral("A=500 B=1000"));
        // Tours 2 to 4 still to pay for the served member.
        QCOMPARE(carte(e.obligationsServis()), QStringLiteral("A=4500"));
        QCOMPARE(e.datePrevue(1), QDate(2026, 1, 31));
        QCOMPARE(e.datePrevue(2), QDate(2026, 2, 28));
        // Each date is counted from the start, not from the previous tour. Otherwise the cut to 28
        // February would carry over and give 28 March.
        QCOMPARE(e.datePrevue(3), QDate(2026, 3, 31));
        QCOMPARE(e.datePrevue(4), QDate(2026, 4, 30));
    }

    void datesPrevues_data()
    {
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("frequence");
        QTest::addColumn<int>("tour");
        QTest::addColumn<QDate>("date");
        // Tour 1 is the start date itself, so tour 3 is two months later.
        QTest::newRow("mensuelle, passage d'année") << "2025-11-15"
                                                    << "mensuelle" << 3 << QDate(2026, 1, 15);
        // The missing 31st becomes the last day of the month, the 29th in a leap year.
        QTest::newRow("31 janvier, février bissextile") << "2024-01-31"
                                                        << "mensuelle" << 2 << QDate(2024, 2, 29);
        QTest::newRow("hebdomadaire") << "2026-01-28"
                                      << "hebdomadaire" << 2 << QDate(2026, 2, 4);
        // "bimensuelle" is a step of 14 days, not two dates a month: tour 3 is 28 days after 28
        // January, hence 25 February.
        QTest::newRow("bimensuelle") << "2026-01-28"
                                     << "bimensuelle" << 3 << QDate(2026, 2, 25);
        // An unknown rhythm falls back to months, so tour 13 comes twelve months after the start.
        QTest::newRow("fréquence inconnue: mois") << "2026-01-10"
                                                  << "annuelle" << 13 << QDate(2027, 1, 10);
        // An unreadable start is replaced by today's date; the expected value holds only while the
        // test clock stands at 10 May 2024.
        QTest::newRow("début illisible: aujourd'hui") << "bientôt"
                                                      << "hebdomadaire" << 1 << QDate(2024, 5, 10);
    }
    void datesPrevues()
    {
        QFETCH(QString, debut);
        QFETCH(QString, frequence);
        QFETCH(int, tour);
        QFETCH(QDate, date);
        // A single participant gives a single tour, yet datePrevue() is asked for up to tour 13:
        // it computes from the number and is not limited to existing tours.
        const EtatTontine e =
            tontine::etatTontine(cycle({"A"}, 1000, "fixe", debut, frequence), Json::array(), Json::array());
        QCOMPARE(e.datePrevue(tour), date);
    }

    void prochainBeneficiaire_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("tours");
        QTest::addColumn<QString>("attendu");
        // Tour 1 is already paid in every row of this table, so the question is always about tour
        // 2, and position 2 of [A, B, C] is B.
        QTest::newRow("fixe: la position du tour") << "fixe"
                                                   << "[]"
                                                   << "B";
        QTest::newRow("négocié: la position du tour") << "negocie"
                                                      << "[]"
                                                      << "B";
        // A draw has no default by position: until a row designates someone, the result is empty.
        QTest::newRow("tirage non désigné: personne") << "tirage"
                                                      << "[]"
                                                      << "";
        // The tour number is text here and must still match tour 2.
        QTest::newRow("tirage désigné") << "tirage"
                                        << R"([{"tontine_id":"t1","numero":"2","beneficiaire_id":"C"}])"
                                        << "C";
        // The row belongs to "t2", so for this cycle nobody has been designated yet.
        QTest::newRow("ligne d'un autre cycle") << "enchere"
                                                << R"([{"tontine_id":"t2","numero":2,"beneficiaire_id":"C"}])"
                                                << "";
        // With two rows for the same tour, the first one wins and the later one does not overwrite
        // it.
        QTest::newRow("la première ligne compte")
            << "priorite"
            << R"([{"tontine_id":"t1","numero":2,"beneficiaire_id":"C"},{"tontine_id":"t1","numero":2,"beneficiaire_id":"A"}])"
            << "C";
    }
    void prochainBeneficiaire()
    {
        QFETCH(QString, mode);
        QFETCH(QString, tours);
        QFETCH(QString, attendu);
        // The payout to A is enough to move on to tour 2, with no contribution and no row for tour
        // 1.
        const EtatTontine e = tontine::etatTontine(
            cycle({"A", "B", "C"}, 1000, mode), json::decoder(tours), Json::array({ver("A", 1, 3000)}));
        QCOMPARE(e.prochainBeneficiaire().value_or(QString()), attendu);
    }

    // Several cycles in one pass keep each its own movements.
    void plusieursCycles()
    {
        Json c2 = cycle({"X", "Y"}, 50);
        c2["id"] = "t2";
        // Both cycles have a tour 1, so only tontine_id can keep their money apart.
        Json mvs = Json::array({cot("A", 1, 1000), mv("cotisation_tontine", "X", 1, 50, "t2")});
        // The states come back in the order of the cycles given, which the indexes below rely on.
        const auto etats = tontine::etatsTontines(Json::array({cycle({"A", "B"}), c2}), Json::array(), mvs);
        QCOMPARE(etats.size(), 2);
        QCOMPARE(etats[0].encaisse(), 1000.0);
        QCOMPARE(etats[1].encaisse(), 50.0);
    }

    void droits_data()
    {
        QTest::addColumn<QString>("org");
        QTest::addColumn<bool>("creer");
        QTest::addColumn<bool>("designer");
        // An organisation without "mon_role" is treated as the user's own, with full rights.
        QTest::newRow("propriétaire") << R"({"id":"o"})" << true << true;
        QTest::newRow("trésorier") << R"({"id":"o","mon_role":"tresorier"})" << true << true;
        // Designating a beneficiary is the wider right: the secretary has it without being able to
        // create a cycle.
        QTest::newRow("secrétaire") << R"({"id":"o","mon_role":"secretaire"})" << false << true;
        QTest::newRow("lecteur") << R"({"id":"o","mon_role":"lecteur"})" << false << false;
        // For the "perso" role the permissions decide: "reunion" allows designating only, while
        // "caisse" in the next row allows both.
        QTest::newRow("perso réunion") << R"({"id":"o","mon_role":"perso","permissions":{"reunion":true}})" << false
                                       << true;
        QTest::newRow("perso caisse") << R"({"id":"o","mon_role":"perso","permissions":{"caisse":true}})" << true
                                      << true;
        QTest::newRow("perso épargne") << R"({"id":"o","mon_role":"perso","permissions":{"epargne":true}})" << false
                                       << false;
    }
    void droits()
    {
        QFETCH(QString, org);
        QFETCH(bool, creer);
        QFETCH(bool, designer);
        const Json o = json::decoder(org);
        QCOMPARE(tontine::peutCreerTontine(o), creer);
        QCOMPARE(tontine::peutDesigner(o), designer);
    }

    void libelles()
    {
        QCOMPARE(
            tontine::libelle(tontine::libellesFrequence(), "bimensuelle"), QStringLiteral("Toutes les 2 semaines"));
        QCOMPARE(tontine::libelle(tontine::libellesModeOrdre(), "enchere"), QStringLiteral("Enchères"));
        // An unknown code gives an empty text, not the code itself.
        QCOMPARE(tontine::libelle(tontine::libellesModeOrdre(), "autre"), QString());
    }

    // Loading: the server's rows kept on the device; its copy when the
    // server cannot be read; the error when no usable copy.
    void chargement()
    {
        m_serveur = std::make_unique<ServeurTest>();
        // The backend takes the test server's settings, so the loading below reads the rows seeded
        // here.
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        connecterProprietaire(*m_serveur, "org-t");
        Json c = cycle({"A", "B"});
        c["organisation_id"] = "org-t";
        c["cree_le"] = "2026-01-01T00:00:00Z";
        m_serveur->semer("tontines", c);
        // The same cycle under another organisation: the single result below shows that loading
        // filters by organisation.
        Json autre = c;
        autre["id"] = "t-autre";
        autre["organisation_id"] = "org-autre";
        m_serveur->semer("tontines", autre);
        Json t = tourLigne(1, "A");
        t["organisation_id"] = "org-t";
        m_serveur->semer("tontine_tours", t);

        const auto r = attendre(tontine::chargerTontines("org-t"));
        QVERIFY(!r.horsLigne);
        QCOMPARE(r.tontines.size(), size_t(1));
        QCOMPARE(json::texte(r.tontines[0], "id"), QStringLiteral("t1"));
        QCOMPARE(r.tours.size(), size_t(1));
        // A successful load also writes the device copy, under a key ending in the organisation's
        // id, with the cycles in "t". The offline part below depends on this write.
        QCOMPARE(json::liste(*Local::lire("tontines_org-t"), "t").size(), size_t(1));

        // Unreachable: the copy.
        m_serveur->suspendre();
        Local::effacerHorsLigne();
        const auto copie = attendre(tontine::chargerTontines("org-t"));
        // The cycle comes from the copy this time, and the flag tells the caller so.
        QVERIFY(copie.horsLigne);
        QCOMPARE(copie.tontines.size(), size_t(1));

        // A copy that is not a map: the read's error.
        Local::ecrire("tontines_org-t", Json::array());
        Local::effacerHorsLigne();
        // The server is still suspended, so neither source is usable. The failure has to reach the
        // caller as an Erreur, since an empty list would look like a group without cycles.
        QVERIFY_THROWS_EXCEPTION(Erreur, attendre(tontine::chargerTontines("org-t")));
    }

    // A write of the copy refused by the store: the fresh lists all the same.
    void ecritureRefusee()
    {
        m_serveur = std::make_unique<ServeurTest>();
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        connecterProprietaire(*m_serveur, "org-t");
        // The older copy is valid but empty. If it were returned in place of the server's rows,
        // the size below would be 0 and not 1.
        Local::ecrire("tontines_org-t", Json{{"t", Json::array()}, {"r", Json::array()}});
        Json c = cycle({"A"});
        c["organisation_id"] = "org-t";
        m_serveur->semer("tontines", c);
        // The trap aims at the same key as the copy and stays in scope during the load.
        PiegeEcriture piege(m_env->cheminPreferences(), "tontines_org-t");
        Local::reinitialiserMemoire();
        const auto r = attendre(tontine::chargerTontines("org-t"));
        // A failed write is not a failed read: the result is not marked as offline.
        QVERIFY(!r.horsLigne);
        QCOMPARE(r.tontines.size(), size_t(1));
    }

    // The demo server's tontine group: six members, one with two hands, a
    // running monthly cycle whose first tour is paid out.
    void demo()
    {
        // The variable is set only while the server is being built, then removed so that servers
        // created later in this process do not see it.
        qputenv("NUVRA_SERVEUR_DEMO", "1");
        ServeurTest s;
        qunsetenv("NUVRA_SERVEUR_DEMO");
        // The running cycle of the first group; the second group's only
        // cycle is finished, every tour paid out.
        const Json cycles = s.lignes("tontines");
        QCOMPARE(cycles.size(), size_t(2));
        QCOMPARE(json::texte(cycles[1], "statut"), QStringLiteral("terminee"));
        Json tousMvs = Json::array();
        for (const Json &m : s.lignesOu("mouvements", "organisation_id", cycles[1]["organisation_id"]))
            tousMvs.push_back(m);
        // All the tour rows are passed, whichever cycle they belong to: etatTontine keeps those
        // with the right tontine_id. Only the movements are narrowed to the organisation
        // beforehand.
        QVERIFY(!tontine::etatTontine(cycles[1], s.lignes("tontine_tours"), tousMvs).enCours());
        const Json org = cycles[0]["organisation_id"];
        QCOMPARE(s.lignesOu("membres", "organisation_id", org).size(), size_t(6));
        QCOMPARE(s.lignesOu("organisation_modules", "organisation_id", org)[0]["module_code"], Json("tontine"));
        Json mvs = Json::array();
        for (const Json &m : s.lignesOu("mouvements", "organisation_id", org))
            mvs.push_back(m);
        const EtatTontine e = tontine::etatTontine(cycles[0], s.lignes("tontine_tours"), mvs);
        QCOMPARE(e.membres().size(), 6);
        // Participants count hands and members count people: seven against six means that one
        // member holds two.
        QCOMPARE(e.participants().size(), 7);
        QCOMPARE(e.enCours()->numero, 2);
        QVERIFY(e.prochainBeneficiaire().has_value());
    }

    void issue_data()
    {
        QTest::addColumn<bool>("lu");
        QTest::addColumn<QString>("copie");
        QTest::addColumn<int>("cycles"); // -1: the error
        QTest::addColumn<bool>("horsLigne");
        QTest::newRow("lu") << true << "null" << 2 << false;
        QTest::newRow("copie") << false << R"({"t":[{"id":"x"}],"r":[]})" << 1 << true;
        // A map without "t" is still a usable copy and gives an empty list, not the error.
        QTest::newRow("copie sans t") << false << R"({"r":[]})" << 0 << true;
        QTest::newRow("copie liste") << false << "[]" << -1 << false;
        // One entry that is not a map makes the whole copy unusable; it is not dropped on its own.
        QTest::newRow("copie abîmée") << false << R"({"t":[1]})" << -1 << false;
        QTest::newRow("rien") << false << "null" << -1 << false;
    }
    void issue()
    {
        QFETCH(bool, lu);
        QFETCH(QString, copie);
        QFETCH(int, cycles);
        QFETCH(bool, horsLigne);
        // Left empty, this stands for a server read that failed, and the outcome then depends on
        // the copy alone.
        std::optional<std::pair<Json, Json>> l;
        if (lu)
            l = std::make_pair(Json::array({Json{{"id", "a"}}, Json{{"id", "b"}}}), Json::array());
        const auto r = tontine::issueChargement(l, json::decoder(copie));
        // No value means that the caller must report the read's error, written as -1 in the table.
        // An empty list of cycles is a valid result.
        QCOMPARE(r.has_value(), cycles >= 0);
        // The error rows have no result to look into, so the optional is dereferenced only when it
        // is filled.
        if (r) {
            QCOMPARE(int(r->tontines.size()), cycles);
            QCOMPARE(r->horsLigne, horsLigne);
        }
    }
};

QTEST_GUILESS_MAIN(TestTontine)
#include "tst_tontine.moc"
