// What the hub's tontine card shows: the delay words, a running cycle's
// lines, the steps card and the calendar.

#include "support/environnement.h"
#include "tontines/accueil_tontine.h"

#include <QtTest>

namespace {

// A monthly cycle starting on 31 January 2026, a date chosen because later months are shorter: the
// tests expect 28/02 for the second tour and 30/04 for the fourth. A name repeated in participants
// holds several shares and has one tour for each.
Json cycleAccueil(const QStringList &participants, double montant, const QString &mode = QStringLiteral("fixe"),
    const QString &statut = QStringLiteral("active"))
{
    Json p = Json::array();
    for (const QString &x : participants)
        p.push_back(u8(x));
    return Json{{"id", "t1"}, {"nom", "Likelemba"}, {"montant", montant}, {"devise_code", "USD"},
        {"frequence", "mensuelle"}, {"mode_ordre", u8(mode)}, {"participants", p}, {"date_debut", "2026-01-31"},
        {"statut", u8(statut)}};
}

// The tontine_id must be the id given by cycleAccueil, and numero says which tour the money
// belongs to, whatever its position in the list.
Json mvAccueil(const char *type, const QString &membre, int numero, double montant)
{
    return Json{{"type", type}, {"membre_id", u8(membre)}, {"montant", montant},
        {"details", {{"tontine_id", "t1"}, {"tour", numero}}}};
}

// The record that a tour has its beneficiary. A tour without one is still to be designated;
// enchere and frais reduce what is paid out.
Json tourAccueil(int n, const QString &b, double enchere = 0, double frais = 0)
{
    return Json{
        {"tontine_id", "t1"}, {"numero", n}, {"beneficiaire_id", u8(b)}, {"enchere", enchere}, {"frais", frais}};
}

// The names already carry the member's number, and the expected lines repeat them unchanged.
const QHash<QString, QString> kNoms{{"A", "1. Awa"}, {"B", "2. Ben"}, {"C", "3. Cléo"}};

} // namespace

class TestAccueilTontine : public QObject
{
    Q_OBJECT
private slots:
    // Each row is named after its distance in days from 10 March 2026, the day that delai()
    // receives as today. Passing that day in keeps the results independent of the clock.
    void delai_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("texte");
        QTest::newRow("0") << QDate(2026, 3, 10) << "aujourd'hui";
        QTest::newRow("1") << QDate(2026, 3, 11) << "demain";
        QTest::newRow("3") << QDate(2026, 3, 13) << "dans 3 jours";
        QTest::newRow("-1") << QDate(2026, 3, 9) << "depuis hier";
        QTest::newRow("-5") << QDate(2026, 3, 5) << "en retard de 5 jours";
    }
    void delai()
    {
        QFETCH(QDate, date);
        QFETCH(QString, texte);
        QCOMPARE(tontine::delai(date, QDate(2026, 3, 10)), texte);
    }

    // Calendar days across the spring daylight-saving change.
    void delaiChangementDHeure()
    {
        // In Paris the clocks go forward on 29 March 2026, so these two midnights are 47 hours
        // apart. Counting elapsed hours in blocks of 24 would give one day instead of two.
        qputenv("TZ", "Europe/Paris");
        QCOMPARE(tontine::delai(QDate(2026, 3, 30), QDate(2026, 3, 28)), QStringLiteral("dans 2 jours"));
        qunsetenv("TZ");
    }

    // [A, A, B, C] at 1 000 USD monthly from 31 January 2026, tour 1 paid to
    // A, on tour 2 A 1 500 and C 1 000, seen on 2 March 2026.
    void cycleEnRetard()
    {
        const Json mvs =
            Json::array({mvAccueil("cotisation_tontine", "A", 1, 2000), mvAccueil("cotisation_tontine", "B", 1, 1000),
                mvAccueil("cotisation_tontine", "C", 1, 1000), mvAccueil("versement_tontine", "A", 1, 4000),
                mvAccueil("cotisation_tontine", "A", 2, 1500), mvAccueil("cotisation_tontine", "C", 2, 1000)});
        const EtatTontine e =
            tontine::etatTontine(cycleAccueil({"A", "A", "B", "C"}, 1000), Json::array({tourAccueil(1, "A")}), mvs);
        // A holds two of the four shares, so each tour expects 4 x 1,000 = 4,000, of which A owes
        // 2,000. Tour 1 is paid out, which makes tour 2 the current one, due on 28 February and
        // two days late on 2 March.
        const tontine::CarteCycle c = tontine::carteCycle(e, kNoms, 3, QDate(2026, 3, 2));
        QCOMPARE(c.ligneTour, QStringLiteral("Tour 2 sur 4 · 28/02/2026 (en retard de 2 jours)"));
        QVERIFY(c.tourRouge);
        // Tour 2 has no record yet, so the name comes from the fixed order: the second entry in
        // the list is A again.
        QCOMPARE(c.ligneBeneficiaire, QStringLiteral("Bénéficiaire prévu : 1. Awa"));
        // 2,500 collected out of 4,000 gives 0.625.
        QCOMPARE(c.progression, 0.625);
        // A paid 1 500 of 2 000: not counted; C paid all.
        QCOMPARE(c.ligneArgent, QStringLiteral("Collecté 2 500,00 sur 4 000,00 USD · 1 sur 3 ont cotisé"));
        // Ben has paid nothing for tour 2 either, but he is not listed: the line warns about
        // members who have received the pot and still owe, and only A has received it.
        QCOMPARE(c.ligneRisques, QStringLiteral("À surveiller : 1. Awa (déjà servi, pas encore cotisé)"));
        {
            // Two served and unpaid on tour 3: the plural.
            const Json tout = Json::array(
                {mvAccueil("cotisation_tontine", "A", 1, 1000), mvAccueil("cotisation_tontine", "B", 1, 1000),
                    mvAccueil("cotisation_tontine", "C", 1, 1000), mvAccueil("versement_tontine", "A", 1, 3000),
                    mvAccueil("cotisation_tontine", "A", 2, 1000), mvAccueil("cotisation_tontine", "B", 2, 1000),
                    mvAccueil("cotisation_tontine", "C", 2, 1000), mvAccueil("versement_tontine", "B", 2, 3000)});
            const EtatTontine e3 = tontine::etatTontine(
                cycleAccueil({"A", "B", "C"}, 1000), Json::array({tourAccueil(1, "A"), tourAccueil(2, "B")}), tout);
            const tontine::CarteCycle c3 = tontine::carteCycle(e3, kNoms, 3, QDate(2026, 4, 2));
            // Cléo has not paid tour 3 either and is left out for the same reason: she has not
            // been served yet.
            QCOMPARE(c3.ligneRisques, QStringLiteral("À surveiller : 1. Awa, 2. Ben (déjà servis, pas encore cotisé)"));
        }
        // Three active members and three different participants: A's two shares count as one
        // person, so nobody is missing from the cycle.
        QCOMPARE(c.ligneAbsents, QString());
        // The button speaks of designation while the current tour has no record; aVerser has one
        // and gets the wording about payment.
        QCOMPARE(c.bouton, QStringLiteral("Cotisations et désignation"));

        // After A's 500 more, A counts.
        Json plus = mvs;
        plus.push_back(mvAccueil("cotisation_tontine", "A", 2, 500));
        const EtatTontine e2 =
            tontine::etatTontine(cycleAccueil({"A", "A", "B", "C"}, 1000), Json::array({tourAccueil(1, "A")}), plus);
        // 1,500 + 500 reaches the 2,000 owed for two shares. Contributors are counted by person
        // and only when fully paid, hence 2 of 3.
        QVERIFY(tontine::carteCycle(e2, kNoms, 3, QDate(2026, 3, 2))
                    .ligneArgent.contains(QStringLiteral(" · 2 sur 3 ont cotisé")));

        // Built from the first state, before A's extra 500, so the current line still shows 2
        // 500,00. There is one line per share, which makes four for three people.
        const auto cal = tontine::calendrier(e, kNoms);
        QCOMPARE(cal.size(), 4);
        QCOMPARE(cal[0].etat, tontine::LigneCalendrier::Verse);
        QCOMPARE(cal[0].sousTitre, QStringLiteral("Versé : 4 000,00 USD"));
        QCOMPARE(cal[1].etat, tontine::LigneCalendrier::Courant);
        QCOMPARE(cal[1].titre, QStringLiteral("28/02/2026 · 1. Awa"));
        QCOMPARE(cal[1].sousTitre, QStringLiteral("Tour en cours · collecté 2 500,00 sur 4 000,00 USD"));
        QCOMPARE(cal[3].titre, QStringLiteral("30/04/2026 · 3. Cléo"));
        QCOMPARE(cal[3].sousTitre, QStringLiteral("À venir"));
        QCOMPARE(tontine::titreCalendrier(e), QStringLiteral("Calendrier · Likelemba"));
        QCOMPARE(tontine::sousTitreCalendrier(e), QStringLiteral("Chaque mois · Ordre fixe"));
    }

    // 9 000 of 10 000 collected with a bid of 500 and a fee of 200.
    void aVerser()
    {
        QStringList p;
        Json mvs = Json::array();
        // Ten participants, of whom the last one does not pay: 9,000 collected out of 10,000.
        for (int i = 0; i < 10; ++i) {
            p << QStringLiteral("M%1").arg(i);
            if (i < 9)
                mvs.push_back(mvAccueil("cotisation_tontine", p.last(), 1, 1000));
        }
        const EtatTontine e = tontine::etatTontine(
            cycleAccueil(p, 1000, QStringLiteral("enchere")), Json::array({tourAccueil(1, "M0", 500, 200)}), mvs);
        const tontine::CarteCycle c = tontine::carteCycle(e, {}, 12, QDate(2026, 1, 30));
        // 9,000 - 500 - 200 = 8,300: the bid and the fee come off what has really been collected,
        // not off the full pot.
        QVERIFY(c.ligneArgent.endsWith(QStringLiteral(" · à verser 8 300,00 USD")));
        QCOMPARE(c.bouton, QStringLiteral("Cotisations et versement"));
        QCOMPARE(c.ligneTour, QStringLiteral("Tour 1 sur 10 · 31/01/2026 (demain)"));
        QVERIFY(!c.tourRouge);
        // Twelve active members less ten participants leaves two.
        QCOMPARE(c.ligneAbsents, QStringLiteral("2 membre(s) du groupe ne participent pas à ce cycle."));
    }

    void tirageNonDesigne()
    {
        // No tour is recorded, and in this mode the order of the participants does not name
        // anyone: A and B are listed, yet both the card and the calendar leave the beneficiary
        // open.
        const EtatTontine e =
            tontine::etatTontine(cycleAccueil({"A", "B"}, 100, QStringLiteral("tirage"), QStringLiteral("suspendue")),
                Json::array(), Json::array());
        const tontine::CarteCycle c = tontine::carteCycle(e, kNoms, 2, QDate(2026, 1, 31));
        QCOMPARE(c.ligneBeneficiaire, QStringLiteral("Bénéficiaire : à désigner (Tirage au sort par le serveur)"));
        QVERIFY(c.suspendue);
        QCOMPARE(tontine::calendrier(e, kNoms)[1].titre, QStringLiteral("28/02/2026 · bénéficiaire à désigner"));
        // No participant: no tour, the finished card.
        const tontine::CarteCycle vide = tontine::carteCycle(
            tontine::etatTontine(cycleAccueil({}, 100), Json::array(), Json::array()), kNoms, 2, QDate(2026, 1, 31));
        QVERIFY(vide.termine);
        QCOMPARE(vide.titreTermine, QStringLiteral("Likelemba : tous les tours sont versés"));
    }

    void etapes_data()
    {
        QTest::addColumn<int>("actifs");
        QTest::addColumn<int>("cycles");
        QTest::addColumn<bool>("caisse");
        QTest::addColumn<bool>("membres");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<bool>("actif");
        QTest::addColumn<QString>("precedents");
        // With a single member the button is shown but disabled, since two are needed for the
        // members step to be done.
        QTest::newRow("aucun cycle, 1 membre") << 1 << 0 << true << true << "Organiser la tontine"
                                               << "Créer le premier cycle" << false << "";
        // Three finished cycles make the next one number 4 and bring up the link to the previous
        // ones.
        QTest::newRow("3 cycles finis, 5 membres") << 5 << 3 << true << false << "Cycle terminé : lancer le suivant"
                                                   << "Lancer le cycle 4" << true << "Voir les 3 cycle(s) précédent(s)";
        // Without the caisse right the button has no text, although there are enough members, and
        // a note says who can create the cycle.
        QTest::newRow("sans caisse") << 5 << 0 << false << true << "Organiser la tontine"
                                     << "" << false << "";
    }
    void etapes()
    {
        QFETCH(int, actifs);
        QFETCH(int, cycles);
        QFETCH(bool, caisse);
        QFETCH(bool, membres);
        QFETCH(QString, titre);
        QFETCH(QString, bouton);
        QFETCH(bool, actif);
        QFETCH(QString, precedents);
        const tontine::EtapesCycle e = tontine::premierCycle(actifs, cycles, caisse, membres);
        QCOMPARE(e.titre, titre);
        QCOMPARE(e.bouton, bouton);
        QCOMPARE(e.boutonActif, actif);
        QCOMPARE(e.precedents, precedents);
        // The flag passed in comes back as it is; whether the step is done depends on the number
        // of active members instead, as the next check shows.
        QCOMPARE(e.ajouter, membres);
        QCOMPARE(e.membresFaits, actifs >= 2);
        QVERIFY(e.sousTitreMembres.startsWith(QString::number(actifs) + QStringLiteral(" membre(s) inscrit(s)")));
        QCOMPARE(e.note, caisse ? QString() : QStringLiteral("Le président ou le trésorier crée le cycle."));
    }

    void enCours()
    {
        const Json c = Json::array({Json{{"id", "a"}, {"statut", "active"}}, Json{{"id", "b"}, {"statut", "terminee"}},
            Json{{"id", "c"}, {"statut", "suspendue"}}});
        // A suspended cycle still counts as running and only the finished one is dropped. The
        // order is kept, so c moves up to index 1.
        const Json r = tontine::cyclesEnCours(c);
        QCOMPARE(r.size(), size_t(2));
        QCOMPARE(json::texte(r[1], "id"), QStringLiteral("c"));
    }
};

// Runs without a GUI application, so the tests here must not create widgets.
QTEST_GUILESS_MAIN(TestAccueilTontine)
#include "tst_accueil_tontine.moc"
