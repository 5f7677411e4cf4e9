#pragma once
// Helpers for the asynchronous steps (QCoro tasks on the one UI thread):
// waiting for a task with a time-out, running a task in the background
// (counted until it ends), and a strictly ordered chain of steps.

#include "base/erreurs.h"
#include "base/notifie.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace asynchrone {

// Emits fini once; used to wake a waiting coroutine.
class Signal : public QObject
{
    Q_OBJECT
public:
    bool emis = false;
    void declencher()
    {
        if (emis)
            return;
        emis = true;
        emit fini();
    }
signals:
    void fini();
};

namespace detail {
template<typename T> struct Etat
{
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> valeur{};
    std::exception_ptr erreur;
    bool termine = false;
    // The avecDelai waiting for the task; whoever takes it first (the end
    // of the task or the time-out) wakes it, once.
    std::coroutine_handle<> attente;
};

template<typename T> QCoro::Task<> executer(std::shared_ptr<Etat<T>> e, std::function<QCoro::Task<T>()> tache)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await tache();
        else
            e->valeur.emplace(co_await tache());
    } catch (...) {
        e->erreur = std::current_exception();
    }
    e->termine = true;
    // Woken at once, as a plain co_await of the task would be (a queued
    // wake-up cost a turn of the event loop per call).
    if (const auto h = std::exchange(e->attente, nullptr))
        h.resume();
}

template<typename T> struct Reveil
{
    std::shared_ptr<Etat<T>> e;
    bool await_ready() const noexcept { return e->termine; }
    void await_suspend(std::coroutine_handle<> h) noexcept { e->attente = h; }
    void await_resume() const noexcept {}
    // A waiting coroutine destroyed unwoken is never woken afterwards.
    ~Reveil() { e->attente = nullptr; }
};
} // namespace detail

// Runs tache and waits for it at most ms milliseconds. On time-out throws
// ErreurDelai(message); the task goes on and its late result is dropped.
template<typename T> QCoro::Task<T> avecDelai(std::function<QCoro::Task<T>()> tache, int ms, QString message)
{
    auto e = std::make_shared<detail::Etat<T>>();
    detail::executer<T>(e, std::move(tache)); // eager: runs until its first suspension
    if (!e->termine) {
        QTimer minuterie;
        minuterie.setSingleShot(true);
        // The time-out wakes the wait from the next turn of the event loop,
        // not from inside the timer's signal (the wait ends by destroying
        // the timer).
        QObject::connect(&minuterie, &QTimer::timeout, &minuterie, [e] {
            QTimer::singleShot(0, [e] {
                if (const auto h = std::exchange(e->attente, nullptr))
                    h.resume();
            });
        });
        minuterie.start(ms);
        detail::Reveil<T> reveil{e};
        co_await reveil;
    }
    if (!e->termine)
        throw ErreurDelai(message);
    if (e->erreur)
        std::rethrow_exception(e->erreur);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*e->valeur);
}

// The background work not ended yet: tasks started with fond and calls
// made with auProchainTour. Whoever must stop everything (a test before it
// stops its server or restarts the device) waits for the count to reach 0;
// change() follows each move of it.
Notifieur &enFond();

namespace detail {
void debutFond();
void finFond();

template<typename T> QCoro::Task<> ignorerEchec(std::function<QCoro::Task<T>()> tache)
{
    try {
        co_await tache();
    } catch (...) {}
    finFond();
}
} // namespace detail

// Starts tache at once and does not wait; any failure is ignored.
template<typename T> void fond(std::function<QCoro::Task<T>()> tache)
{
    detail::debutFond();
    detail::ignorerEchec<T>(std::move(tache));
}

// Calls quoi from the next turn of the event loop (unless contexte is gone
// by then); counted with the background work until it has run.
void auProchainTour(QObject *contexte, std::function<void()> quoi);

// A chain of steps that run one at a time, in the order asked; a failing
// step does not block the steps behind it.
class Chaine
{
public:
    template<typename T> QCoro::Task<T> executer(std::function<QCoro::Task<T>()> tache)
    {
        co_await prendre();
        try {
            if constexpr (std::is_void_v<T>) {
                co_await tache();
                rendre();
                co_return;
            } else {
                T r = co_await tache();
                rendre();
                co_return r;
            }
        } catch (...) {
            rendre();
            throw;
        }
    }
    bool occupee() const { return m_occupee; }

private:
    QCoro::Task<> prendre();
    void rendre();

    bool m_occupee = false;
    std::deque<std::shared_ptr<Signal>> m_attente;
};

} // namespace asynchrone
