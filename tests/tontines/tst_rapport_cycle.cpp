// The cycle report: the card's figure lines and the shared document.

#include "support/environnement.h"
#include "tontines/rapport_cycle.h"

#include <QtTest>

namespace {

// The id "t1" is written again in the movement and tour rows below, and that match ties them to
// this cycle. The start of 31 January with a monthly rhythm puts each tour on a month's last day,
// so tour 5 falls on 31/05/2026.
Json cycleRapport(const QStringList &participants, double montant, const QString &mode = QStringLiteral("fixe"))
{
    Json p = Json::array();
    for (const QString &x : participants)
        p.push_back(u8(x));
    return Json{{"id", "t1"}, {"nom", "Cycle 2"}, {"montant", montant}, {"devise_code", "USD"},
        {"frequence", "mensuelle"}, {"mode_ordre", u8(mode)}, {"participants", p}, {"date_debut", "2026-01-31"},
        {"statut", "active"}};
}

// Only details says which cycle and tour the money belongs to; membre_id is the payer of a
// contribution or the receiver of a payout, depending on type.
Json mvRapport(const char *type, const QString &membre, int tour, double montant)
{
    return Json{{"type", type}, {"membre_id", u8(membre)}, {"montant", montant},
        {"details", {{"tontine_id", "t1"}, {"tour", tour}}}};
}

// This row only designates who gets the tour. It does not make the tour paid out: that takes a
// "versement_tontine" movement.
Json tourRapport(int n, const QString &beneficiaire)
{
    return Json{
        {"tontine_id", "t1"}, {"numero", n}, {"beneficiaire_id", u8(beneficiaire)}, {"enchere", 0}, {"frais", 0}};
}

// An id left out of this map has no name, and the card and the report treat that case differently;
// retards() checks both.
QHash<QString, QString> nomsDe(const QStringList &ids)
{
    QHash<QString, QString> r;
    for (const QString &id : ids)
        r.insert(id, QStringLiteral("Membre ") + id);
    return r;
}

// Flattens the card to "label=value" pieces joined by "|", with "!" after a red one, so one string
// comparison checks order, text and colour together.
QString lignes(const QList<tontine::LigneRapport> &l)
{
    QStringList r;
    for (const auto &x : l)
        r << x.libelle + QLatin1Char('=') + x.valeur + (x.rouge ? QStringLiteral("!") : QString());
    return r.join(QLatin1Char('|'));
}

// A pointer into d: never into a document that is about to go.
const BlocDoc *bloc(DocNuvra &&d, const QString &titre) = delete;
// Returns the first block with this title, or null when there is none, which is how a test proves
// that a section was left out. Untitled blocks are skipped before the title is dereferenced. The
// deleted overload above turns a call on a temporary document into a compile error.
const BlocDoc *bloc(const DocNuvra &d, const QString &titre)
{
    for (const BlocDoc &b : d.blocs)
        if (b.titre && *b.titre == titre)
            return &b;
    return nullptr;
}

// The "(absent)" marker separates a line that was never written from one written with an empty
// value, two outcomes the tests tell apart.
QString valeur(const BlocDoc &b, const QString &libelle)
{
    for (const LigneDoc &l : b.lignes)
        if (l.libelle == libelle)
            return l.valeur;
    return QStringLiteral("(absent)");
}

} // namespace

// Each test computes one EtatTontine from rows, then gives that same state to both lignesRapport
// and rapportCycle, so the card and the document are held to the same figures.
class TestRapportCycle : public QObject
{
    Q_OBJECT
private slots:
    // 10 hands at 1 000, tours 1 to 4 paid out, nothing for tour 5.
    void quatreToursVerses()
    {
        // Ten different letters give ten members with one hand each: 10 x 1 000 is 10 000 per
        // tour, and 100 000 over ten tours.
        QStringList p;
        for (char c = 'A'; c <= 'J'; ++c)
            p << QString(QLatin1Char(c));
        Json tours = Json::array();
        Json mvs = Json::array();
        // Each of these tours takes in 10 x 1 000 and pays out 10 000, so 40 000 in and 40 000 out
        // leave the balance at zero.
        for (int n = 1; n <= 4; ++n) {
            tours.push_back(tourRapport(n, p[n - 1]));
            for (const QString &m : p)
                mvs.push_back(mvRapport("cotisation_tontine", m, n, 1000));
            mvs.push_back(mvRapport("versement_tontine", p[n - 1], n, 10000));
        }
        // Tour 5 is designated to E but has no movement, so it stays unpaid and becomes the next
        // tour.
        tours.push_back(tourRapport(5, p[4]));
        const EtatTontine e = tontine::etatTontine(cycleRapport(p, 1000), tours, mvs);
        const QString carte = lignes(tontine::lignesRapport(e, nomsDe(p)));
        // Only the start of the card is compared; whatever follows the next beneficiary is left
        // open, as this call gives no date.
        QVERIFY2(carte.startsWith(QStringLiteral(
                     "Attendu sur le cycle=100 000,00 USD|Encaissé=40 000,00 USD|Distribué=40 000,00 USD|"
                     "Solde de la caisse=0,00 USD|Prochain tour=n° 5 · 31/05/2026|"
                     "Prochain bénéficiaire=Membre E|")),
            qPrintable(carte));

        // The date is given explicitly so that the subtitle and the file name below have fixed
        // values.
        const DocNuvra d = tontine::rapportCycle(Json{{"nom", "Likelemba Matonge"}}, e, nomsDe(p), QDate(2026, 12, 13));
        const BlocDoc *g = bloc(d, QStringLiteral("État général"));
        QVERIFY(g);
        QCOMPARE(valeur(*g, QStringLiteral("Tours versés")), QStringLiteral("4 sur 10"));
        QCOMPARE(valeur(*g, QStringLiteral("Statut")), QStringLiteral("Active"));
        QCOMPARE(valeur(*g, QStringLiteral("Membres / mains")), QStringLiteral("10 / 10"));
        QCOMPARE(valeur(*g, QStringLiteral("Cotisations attendues (cycle)")), QStringLiteral("100 000,00 USD"));
        QCOMPARE(valeur(*g, QStringLiteral("Solde de la caisse de la tontine")), QStringLiteral("0,00 USD"));
        QCOMPARE(valeur(*g, QStringLiteral("Prochain tour")), QStringLiteral("n° 5 · 31/05/2026"));
        const BlocDoc *b = bloc(d, QStringLiteral("Bénéficiaires"));
        QVERIFY(b);
        // One row per tour of the cycle, even though only five tour rows were supplied.
        QCOMPARE(b->rangees.size(), 10);
        QCOMPARE(b->rangees[0], (QStringList{"1", "31/01/2026", "Membre A", "10 000,00"}));
        // Designated but not paid: the name shows and the amount stays empty. Tour 6 has no row,
        // so its name is a dash even in fixed order.
        QCOMPARE(b->rangees[4], (QStringList{"5", "31/05/2026", "Membre E", ""}));
        // An undesignated tour: a dash, nothing handed over.
        QCOMPARE(b->rangees[5], (QStringList{"6", "30/06/2026", "—", ""}));
        QCOMPARE(d.sousTitre, QStringLiteral("Cycle 2 · situation au 13/12/2026"));
        // The file name carries the date in ISO form, without the slashes of the subtitle.
        QCOMPARE(d.fichier, QStringLiteral("Rapport tontine - Cycle 2 - 2026-12-13"));
        QCOMPARE(d.orgNom, QStringLiteral("Likelemba Matonge"));
        QVERIFY(d.avecExcel && !d.estRecu);
        QCOMPARE(d.blocs.last().notes,
            QStringList{
                "Chaque cotisation et chaque versement est enregistré ; le serveur refuse les doubles versements."});
    }

    // Two members owing 1 000 and 2 500: one red card line, two red lines.
    void retards()
    {
        const QStringList p{"A", "B", "C"};
        // Only tour 1 has a row. Tour 2 is still open through its contributions, since the tours
        // come from the participants.
        const Json tours = Json::array({tourRapport(1, "A")});
        // Tour 1 takes in 2 500 + 1 500 + 2 500 = 6 500, all paid to A, and leaves B 1 000 short.
        // On tour 2 A and B have paid and C owes the full 2 500. Tour 3 adds nothing, although its
        // day is past in December, because tour 2 is still the running one.
        const Json mvs =
            Json::array({mvRapport("cotisation_tontine", "A", 1, 2500), mvRapport("cotisation_tontine", "B", 1, 1500),
                mvRapport("cotisation_tontine", "C", 1, 2500), mvRapport("versement_tontine", "A", 1, 6500),
                mvRapport("cotisation_tontine", "A", 2, 2500), mvRapport("cotisation_tontine", "B", 2, 2500)});
        const EtatTontine e = tontine::etatTontine(cycleRapport(p, 2500), tours, mvs);
        const auto carte = tontine::lignesRapport(e, {{"A", "Awa"}}, QDate(2026, 12, 13));
        // The card sums up both debts, 1 000 + 2 500 = 3 500, and the final "!" shows that the
        // line is red.
        QVERIFY(lignes(carte).contains(QStringLiteral("Membres en retard=2 · 3 500,00 USD!")));
        // Before the tours' days nobody is late, on the card as in the report.
        QVERIFY(!lignes(tontine::lignesRapport(e, {{"A", "Awa"}}, QDate(2026, 1, 31)))
                     .contains(QStringLiteral("Membres en retard")));
        // 31 January is the planned day of tour 1 itself, and lateness starts the day after. The
        // whole section is then left out, not shown empty.
        const DocNuvra tot = tontine::rapportCycle(Json::object(), e, {{"A", "Awa"}}, QDate(2026, 1, 31));
        QVERIFY(!bloc(tot, QStringLiteral("Membres en retard")));
        // The fixed order's next beneficiary, without a name: an empty value.
        QVERIFY(lignes(carte).contains(QStringLiteral("Prochain bénéficiaire=|")));
        const DocNuvra d = tontine::rapportCycle(Json::object(), e, {{"A", "Awa"}}, QDate(2026, 12, 13));
        const BlocDoc *r = bloc(d, QStringLiteral("Membres en retard"));
        QVERIFY(r);
        QCOMPARE(r->lignes.size(), 2);
        // B has no entry in the names map, so the report falls back to the id, where the card
        // leaves the name blank.
        QCOMPARE(r->lignes[0].libelle, QStringLiteral("B"));
        QCOMPARE(r->lignes[0].valeur, QStringLiteral("1 000,00 USD"));
        QCOMPARE(r->lignes[1].valeur, QStringLiteral("2 500,00 USD"));
        QVERIFY(r->lignes[0].enRouge && r->lignes[1].enRouge);
        // An organisation without "nom" gives an empty name, not an error.
        QCOMPARE(d.orgNom, QString());
    }

    // Every tour paid out, or a draw not made yet: no next tour or beneficiary.
    void sansProchain_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("toutVerse");
        QTest::addColumn<bool>("tour");
        // Once tour 2 is paid out as well, no tour is left to announce.
        QTest::newRow("tout versé") << "fixe" << true << false;
        // In a draw, tour 2 is next but has no row, so the tour is announced without a
        // beneficiary.
        QTest::newRow("tirage non désigné") << "tirage" << false << true;
    }
    void sansProchain()
    {
        QFETCH(QString, mode);
        QFETCH(bool, toutVerse);
        QFETCH(bool, tour);
        const QStringList p{"A", "B"};
        Json tours = Json::array({tourRapport(1, "A")});
        Json mvs = Json::array({mvRapport("cotisation_tontine", "A", 1, 100),
            mvRapport("cotisation_tontine", "B", 1, 100), mvRapport("versement_tontine", "A", 1, 200)});
        if (toutVerse) {
            tours.push_back(tourRapport(2, "B"));
            // The same amount serves both movements: B pays in 200 and receives 200, the full pot
            // of two hands at 100.
            for (const char *t : {"cotisation_tontine", "versement_tontine"})
                mvs.push_back(mvRapport(t, "B", 2, 200));
        }
        const EtatTontine e = tontine::etatTontine(cycleRapport(p, 100, mode), tours, mvs);
        const QString carte = lignes(tontine::lignesRapport(e, nomsDe(p)));
        QCOMPARE(carte.contains(QStringLiteral("Prochain tour")), tour);
        QVERIFY(!carte.contains(QStringLiteral("Prochain bénéficiaire")));
        const DocNuvra doc = tontine::rapportCycle(Json::object(), e, nomsDe(p));
        const BlocDoc *g = bloc(doc, QStringLiteral("État général"));
        // The line must be missing altogether, unlike in retards(), where a known beneficiary
        // without a name still gets a line on the card with an empty value.
        QCOMPARE(valeur(*g, QStringLiteral("Prochain bénéficiaire")), QStringLiteral("(absent)"));
        QCOMPARE(valeur(*g, QStringLiteral("Prochain tour")) != QStringLiteral("(absent)"), tour);
    }
};

// Runs on a QCoreApplication, without a display. The .moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRapportCycle)
#include "tst_rapport_cycle.moc"
