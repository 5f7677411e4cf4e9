// Tontine states on a large organisation: 2,000 members, 200,000 movements
// of which the contributions and payouts of 20 cycles of 40 hands. Prints
// the time of every state of the list (what the list's cards read) and of
// one cycle as its page reads it (members' rests, risks, arrears), the
// median of five rounds each.

#include "tontines/tontine.h"
#include "support/numerote.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes a copy, so sorting leaves the caller's rounds in order. Five values give index 2, the
// third smallest; an even count would give the upper of the two middle ones. The list must not be
// empty.
double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int membres = 2000, mouvements = 200000, cycles = 20, mains = 40;
    Json lignesCycles = Json::array();
    Json tours = Json::array();
    Json mv = Json::array();
    // Reserves through the underlying array, so that adding 200,000 rows does not move them again
    // and again.
    mv.get_ref<Json::array_t &>().reserve(mouvements);
    for (int c = 0; c < cycles; ++c) {
        Json participants = Json::array();
        // Steps of 11 keep the 40 hands of a cycle distinct, while cycles can share members: cycle
        // 0, hand 37 and cycle 11, hand 0 both give member 407.
        for (int h = 0; h < mains; ++h)
            participants.push_back(numerote("m-", (c * 37 + h * 11) % membres));
        const std::string id = numerote("t-", c);
        lignesCycles.push_back(Json{{"id", id}, {"nom", numerote("Cycle ", c)}, {"montant", 100},
            {"devise_code", "USD"}, {"frequence", "mensuelle"}, {"mode_ordre", "fixe"}, {"participants", participants},
            {"date_debut", "2025-01-31"}, {"statut", "active"}});
        // Twenty tours designated, fifteen paid out, every hand paying.
        for (int n = 1; n <= 20; ++n) {
            tours.push_back(Json{{"tontine_id", id}, {"numero", n}, {"beneficiaire_id", participants[size_t(n - 1)]},
                {"enchere", 0}, {"frais", 0}});
            // Forty hands of 100 make the 4000 paid out below. The tour number is stored as a
            // number when odd and as text when even, so both forms are read.
            for (int h = 0; h < mains; ++h)
                mv.push_back(
                    Json{{"type", "cotisation_tontine"}, {"membre_id", participants[size_t(h)]}, {"montant", 100},
                        {"details", {{"tontine_id", id}, {"tour", n % 2 ? Json(n) : Json(std::to_string(n))}}}});
            if (n <= 15)
                mv.push_back(Json{{"type", "versement_tontine"}, {"membre_id", participants[size_t(n - 1)]},
                    {"montant", 4000}, {"details", {{"tontine_id", id}, {"tour", n}}}});
        }
    }
    // Plain savings fill up the rest: 16,000 contributions and 300 payouts leave 183,700 rows that
    // belong to no cycle but must still be gone through or set aside.
    while (mv.size() < size_t(mouvements))
        mv.push_back(Json{{"type", "epargne"}, {"membre_id", numerote("m-", mv.size() % membres)}, {"montant", 500},
            {"details", Json::object()}});

    std::vector<double> liste, page;
    int risques = 0;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        const QList<EtatTontine> etats = tontine::etatsTontines(lignesCycles, tours, mv);
        // Adding up the results, printed at the end, keeps the work from being optimised away and
        // counts these reads in the time.
        for (const EtatTontine &e : etats)
            risques += e.toursVerses() + int(e.risques().size()) + int(e.participants().size());
        liste.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        const EtatTontine e = tontine::etatTontine(lignesCycles[7], tours, mv);
        double s = 0;
        // A cycle may have no current tour; the rests are then skipped and s stays 0.
        if (const TourTontine *courant = e.enCours())
            for (const QString &m : e.membres())
                s += e.reste(*courant, m);
        // The arrears are asked for at a fixed date, so the result does not depend on the day of
        // the run.
        risques += int(e.risques().size() + e.arrieres(QDate(2025, 12, 31)).size() + e.obligationsServis().size())
            + int(s > 0);
        page.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("Etats des %d cycles de la liste : %.1f ms (objectif < 50 ms)\n", cycles, mediane(liste));
    std::printf("Etat d'un cycle pour sa page : %.1f ms (objectif < 100 ms)\n", mediane(page));
    std::printf("(controle %d)\n", risques);
    return 0;
}
