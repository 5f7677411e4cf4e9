#pragma once
// An integer value that pages can listen to (the counters of the store).

#include <QObject>

class Notifieur : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int valeur READ valeur WRITE definir NOTIFY change)
public:
    explicit Notifieur(int v = 0, QObject *parent = nullptr) : QObject(parent), m_valeur(v) {}
    int valeur() const { return m_valeur; }
    void definir(int v)
    {
        if (v == m_valeur)
            return;
        m_valeur = v;
        emit change(v);
    }
    void incrementer() { definir(m_valeur + 1); }

signals:
    void change(int valeur);

private:
    int m_valeur;
};
