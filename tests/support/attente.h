#pragma once
// Waiting for a task in a test when it may fail. QCoro::waitFor never
// returns when the awaited task throws (its nested loop is not left), so
// tests wait through these helpers instead:
// - attendre(task): the task's value, or its failure rethrown;
// - attente::echec(task): the failure, or a null pointer;
// - attente::echoueAvec<E>(task): true when it failed with an E;
// - attente::auRepos(): waits for the background work to end.

#include "base/asynchrone.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace attente {

namespace detail {
// (A task cannot give an exception_ptr itself: QCoro keeps its own failure
// in the same slot.)
struct Issue
{
    std::exception_ptr erreur;
};

template<typename T> QCoro::Task<Issue> capter(QCoro::Task<T> tache)
{
    Issue i;
    try {
        co_await tache;
    } catch (...) {
        i.erreur = std::current_exception();
    }
    co_return i;
}

template<typename T> QCoro::Task<std::optional<T>> capterValeur(QCoro::Task<T> tache, std::exception_ptr *erreur)
{
    try {
        co_return co_await std::move(tache);
    } catch (...) {
        *erreur = std::current_exception();
    }
    co_return std::nullopt;
}
} // namespace detail

// Waits for tache; gives its failure, or a null pointer when it succeeded.
template<typename T> std::exception_ptr echec(QCoro::Task<T> tache)
{
    return QCoro::waitFor(detail::capter<T>(std::move(tache))).erreur;
}

// True when tache failed with an exception of type E.
template<typename E, typename T> bool echoueAvec(QCoro::Task<T> tache)
{
    const std::exception_ptr e = echec<T>(std::move(tache));
    if (!e)
        return false;
    try {
        std::rethrow_exception(e);
    } catch (const E &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Turns the event loop until no background work runs (asynchrone::enFond:
// what a sync run, a read or a page started without waiting, and the
// refreshes a run starts from the next turn), so that a test stops its
// server or restarts the device once that work has had its answers. False
// when some still runs after ms (a task that never ends).
inline bool auRepos(int ms = 60000)
{
    const QDeadlineTimer fin(ms);
    while (asynchrone::enFond().valeur() > 0) {
        if (fin.hasExpired())
            return false;
        QEventLoop boucle;
        QObject::connect(&asynchrone::enFond(), &NotifieBase::change, &boucle, &QEventLoop::quit);
        QTimer::singleShot(int(fin.remainingTime()), &boucle, &QEventLoop::quit);
        boucle.exec();
    }
    return true;
}

} // namespace attente

// Waits for tache and gives its value; rethrows its failure.
template<typename T> T attendre(QCoro::Task<T> &&tache)
{
    if constexpr (std::is_void_v<T>) {
        if (auto e = attente::echec<T>(std::move(tache)))
            std::rethrow_exception(e);
    } else {
        std::exception_ptr erreur;
        auto r = QCoro::waitFor(attente::detail::capterValeur<T>(std::move(tache), &erreur));
        if (erreur)
            std::rethrow_exception(erreur);
        return std::move(*r);
    }
}
