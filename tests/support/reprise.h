#pragma once
// Kill tests: the application core runs in a child process (the test's own
// executable started again, its environment saying so) against the local
// test server and the parent's store, and the parent kills it (SIGKILL) at
// chosen moments. What must survive is the store alone.
//
//   int main(int argc, char **argv)
//   {
//       if (reprise::estEnfant())
//           return reprise::enfant(argc, argv, &corpsDeLEnfant);
//       …the usual test main…
//   }

#include <QProcess>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class EnvironnementTest;
class ServeurTest;

namespace reprise {

// --- In the child ------------------------------------------------------------
// True in a child started by lancer.
bool estEnfant();
// Opens the parent's store, installs a backend on the parent's server, runs
// corps with the mode given to lancer, and leaves at once with its result (2
// when it failed), without tearing down the client's network objects after
// the event loop: every write of the store is a finished transaction.
int enfant(int argc, char **argv, std::function<QCoro::Task<int>(QString mode)> corps);
// Signs in with the account the parent made.
QCoro::Task<> connecter(QString email, QString motDePasse);
// Signs in, then runs the sync until the queue is empty (0), at most 200
// runs (3).
QCoro::Task<int> synchroniserJusquauBout(QString email, QString motDePasse);

// --- In the parent ------------------------------------------------------------
// Starts a child in mode on env's store and serveur (its standard output is
// kept for the parent to read, its errors go to the test's log).
void lancer(QProcess &p, const QString &mode, const EnvironnementTest &env, const ServeurTest &serveur);

// How the parent kills: the first `tuables` starts after a delay drawn in
// [msMin, msMax) milliseconds (seeded by graine), the later ones are left a
// minute to finish; `departs` starts at most.
struct Tueur
{
    quint32 graine = 1;
    int departs = 40;
    int tuables = 10;
    int msMin = 20;
    int msMax = 250;
};

struct Bilan
{
    bool fini = false; // a child ended with 0
    int departs = 0, tuees = 0;
    QString anomalie;  // a child that ended by itself other than normally
};

// Starts children in mode one after another, killing them as t says, until
// one ends by itself: with 0 (fini), or another code (started again).
Bilan tuerJusquauBout(const QString &mode, const EnvironnementTest &env, const ServeurTest &serveur, Tueur t);

} // namespace reprise
