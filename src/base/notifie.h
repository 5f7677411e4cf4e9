#pragma once
// A value that listeners follow: the display preferences, the lock state and
// the store's counters (pending, refused, sync runs). A listener connects to
// change() and reads valeur(); change() is emitted only when the value really
// changes.

#include <QObject>
#include <type_traits>
#include <utility>

class NotifieBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void change();
};

template<typename T> class Notifie : public NotifieBase
{
public:
    explicit Notifie(T initiale = T{}) : m_valeur(std::move(initiale)) {}
    const T &valeur() const { return m_valeur; }
    void definir(T v)
    {
        if (v == m_valeur)
            return;
        m_valeur = std::move(v);
        emit change();
    }
    // A counter that only says "something happened" (a sync run, a queued
    // operation): each call is a change.
    void incrementer() requires std::is_integral_v<T> { definir(m_valeur + 1); }

private:
    T m_valeur;
};

// The store's counters.
using Notifieur = Notifie<int>;
