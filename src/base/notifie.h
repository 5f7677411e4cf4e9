#pragma once
// A value that listeners follow: the display preferences and the lock state.
// A listener connects to change() and reads valeur(); change() is emitted
// only when the value really changes.

#include <QObject>
#include <utility>

class NotifieBase : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void change();
};

template <typename T>
class Notifie : public NotifieBase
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

private:
    T m_valeur;
};
