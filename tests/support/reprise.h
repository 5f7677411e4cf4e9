#pragma once
// Kill tests: the application core runs in a child process (the test's own
// executable started again, its environment saying so) against the local
// test server and the parent's store, and the parent kills it (SIGKILL) at
// moments it chooses from what the child reports (its writes, its steps),
// never from a time: a kill lands where it is meant to on any machine. What
// must survive is the store alone.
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
// From now on, every write of the store is reported to the parent by the
// line "ecrit" just before it lands and the line "pose" once it has landed,
// and each time waits for the parent's answer: the parent lets it go on, or
// kills the child there (see suivre). Once the parent closes the child's
// input, the writes go on unasked.
void rapporterEcritures();
// Says one line to the parent (a step the parent waits for).
void dire(const char *ligne);
// Signs in, then reports its writes and runs the sync until the queue is
// empty (0), at most 200 runs (3).
QCoro::Task<int> synchroniserJusquauBout(QString email, QString motDePasse);

// --- In the parent ------------------------------------------------------------
// Starts a child in mode on env's store and serveur (its standard output is
// kept for the parent to read, its errors go to the test's log).
void lancer(QProcess &p, const QString &mode, const EnvironnementTest &env, const ServeurTest &serveur);

// Where the parent kills a child that reports its writes.
struct Moment
{
    int ecriture = 0; // killed at its write of that rank (from 1) before it lands; 0: none
    bool apres = false; // killed once that write has landed instead
    QByteArray ligne; // or killed once it says this line, when it comes first; empty: none
    // Called with each line the child says, before it is answered: a write
    // reported waits meanwhile.
    std::function<void(const QByteArray &)> aChaqueLigne;
};
// What a child followed to its end or its kill said.
struct Suivi
{
    bool tuee = false;
    int ecritures = 0; // writes reported (the one it was killed at included)
    QByteArray sortie; // every line it said
};
// Follows a started child: answers its write reports, letting them land,
// until the moment m, where it is killed (SIGKILL); or until it ends (every
// write counted).
// The event loop turns meanwhile (the test server answers the child). A
// child silent for a minute, neither writing nor ending, throws
// std::runtime_error, as does a child that cannot start.
Suivi suivre(QProcess &p, const Moment &m);

// How the parent kills: `tuables` children, each before a write drawn in
// [1, ecrituresMax] (seeded by graine) lands or, with aussiApres, before or
// after it, as drawn; the later children are left to finish; `departs`
// starts at most. A killed child has made at most ecrituresMax writes,
// whatever the machine's pace: a work of more than tuables × ecrituresMax
// writes reaches its count of kills.
struct Tueur
{
    quint32 graine = 1;
    int departs = 40;
    int tuables = 10;
    int ecrituresMax = 8;
    bool aussiApres = true;
};

struct Bilan
{
    bool fini = false; // a child ended with 0
    int departs = 0, tuees = 0;
    QString anomalie; // a child that ended by itself other than normally
};

// Starts children in mode one after another, killing them as t says, until
// one ends by itself: with 0 (fini), or another code (started again).
Bilan tuerJusquauBout(const QString &mode, const EnvironnementTest &env, const ServeurTest &serveur, Tueur t);

} // namespace reprise
