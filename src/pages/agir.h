#pragma once
// Failure handling of an awaited action for a widget that is not a PageOrg
// (a form over the organisation, a card inside a page), the same as
// PageOrg::agir: the action runs; a failure shows its French sentence
// (horsligne::lisible) over the widget while it still exists, framed by echec
// when given ("… : %1"), and gives false (or nothing). essayer does the same
// for an action that does not wait.

#include "core/horsligne.h"
#include "pages/messages.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace pages {

// Shows the failure's sentence over the widget, within echec when given.
inline void montrerEchec(QWidget *widget, const std::exception_ptr &erreur, const QString &echec = {})
{
    const QString phrase = horsligne::lisible(erreur);
    appli::msg(widget, echec.isEmpty() ? phrase : horsligne::cadrer(echec, phrase));
}

inline bool essayer(QWidget *widget, const std::function<void()> &action, const QString &echec = {})
{
    try {
        action();
        return true;
    } catch (...) {
        montrerEchec(widget, std::current_exception(), echec);
        return false;
    }
}

inline QCoro::Task<bool> agir(QWidget *widget, std::function<QCoro::Task<>()> action, QString echec = {})
{
    QPointer<QWidget> garde(widget);
    try {
        auto t = action();
        co_await std::move(t);
        co_return true;
    } catch (...) {
        if (garde)
            montrerEchec(widget, std::current_exception(), echec);
        co_return false;
    }
}

// The failure's sentence of an action (within echec when given), nothing
// when it went through: for a gesture made from a dialog, which says it in
// its own refusal's line with what was typed (ui::DialogueSaisie::action),
// not over the page.
inline QCoro::Task<std::optional<QString>> refusDe(std::function<QCoro::Task<>()> action, QString echec = {})
{
    try {
        auto t = action();
        co_await std::move(t);
    } catch (...) {
        co_return horsligne::echecAppel(echec, std::current_exception());
    }
    co_return std::nullopt;
}

template<typename T>
QCoro::Task<std::optional<T>> agirPour(QWidget *widget, std::function<QCoro::Task<T>()> action, QString echec = {})
{
    QPointer<QWidget> garde(widget);
    try {
        auto t = action();
        T r = co_await std::move(t);
        co_return std::optional<T>(std::move(r));
    } catch (...) {
        if (garde)
            montrerEchec(widget, std::current_exception(), echec);
    }
    co_return std::nullopt;
}

} // namespace pages
