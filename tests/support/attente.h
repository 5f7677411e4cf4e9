#pragma once
// Blocking wait for a task in tests. QCoro 0.8's waitFor never returns when
// the task throws (its event loop is never quit); attendre() catches the
// failure inside the awaited coroutine and rethrows it to the test.

#include <qcoro/qcorotask.h>
#include <exception>
#include <optional>
#include <type_traits>

namespace attente_detail {
template <typename T>
QCoro::Task<std::optional<T>> capturer(QCoro::Task<T> tache, std::exception_ptr *erreur)
{
    try {
        co_return co_await std::move(tache);
    } catch (...) {
        *erreur = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> capturerVide(QCoro::Task<> tache, std::exception_ptr *erreur)
{
    try {
        co_await std::move(tache);
    } catch (...) {
        *erreur = std::current_exception();
    }
    co_return true;
}
} // namespace attente_detail

template <typename T>
T attendre(QCoro::Task<T> &&tache)
{
    std::exception_ptr erreur;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(attente_detail::capturerVide(std::move(tache), &erreur));
        if (erreur)
            std::rethrow_exception(erreur);
    } else {
        auto r = QCoro::waitFor(attente_detail::capturer<T>(std::move(tache), &erreur));
        if (erreur)
            std::rethrow_exception(erreur);
        return std::move(*r);
    }
}
