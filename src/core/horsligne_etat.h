#pragma once
// Memory state of the queue, the sync run and the downloads (lost when the
// application stops), shared by the horsligne_*.cpp files.

#include "base/asynchrone.h"
#include "base/json.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>

// Every awaited task is made in a statement of its own: GCC 12 may destroy
// the temporaries of a co_await expression twice (arguments copied into the
// awaited coroutine, lambdas turned into std::function…).
#define HL_ATTENDRE(expr)                                                                                   \
    do {                                                                                                   \
        auto tache_ = (expr);                                                                              \
        co_await std::move(tache_);                                                                        \
    } while (0)

namespace horsligne::etat {

// A download in progress, shared by everyone who asks for it.
struct Telechargement
{
    bool termine = false;
    std::exception_ptr erreur;
    asynchrone::Signal signal;
};

struct Etat
{
    bool profilEcrit = false;
    QHash<QString, QDateTime> equipeLe;
    QHash<QString, std::shared_ptr<Telechargement>> telechargements;
    bool synchroEnCours = false;
    QHash<QString, int> essaisPassagers;
    bool demarre = false;
};

Etat &etat();

// True when op belongs to the user uid: queued by them, or queued before
// operations recorded their author.
bool estDe(const Json &op, const QString &uid);

// Removes op from the list of operations file: the first entry with its
// opid, or, for an operation queued without one, the first entry equal to
// it. Gives whether an entry was removed.
bool retirerDe(Json &file, const Json &op);

// The stored value of key; a stored text that cannot be read counts as
// nothing (a download then replaces it).
std::shared_ptr<const Json> lireOuRien(const QString &cle);

// The team rows of organisation id, with the given columns, oldest first.
QCoro::Task<Json> lireEquipeOrg(QString id, QString colonnes);

} // namespace horsligne::etat
