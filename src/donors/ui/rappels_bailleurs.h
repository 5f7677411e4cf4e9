#pragma once
// The hub's card of donor reminders: reports late or due within a week and
// loan instalments owed to donors. Its lines are computed once, when the
// hub is opened (RappelsBailleurs::Calcul, kept by the hub across its
// rebuilds); while they load, after a failure and without a line the card
// takes no room.

#include "base/json.h"
#include "donors/bailleurs.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <functional>

// The one computation of the lines for an organisation.
class CalculRappelsBailleurs : public QObject
{
    Q_OBJECT
public:
    CalculRappelsBailleurs(Json org, QObject *parent);
    bool fini() const { return m_fini; }
    const QList<bailleurs::Rappel> &lignes() const { return m_lignes; }

signals:
    void termine();

private:
    QCoro::Task<> calculer(Json org);
    bool m_fini = false;
    QList<bailleurs::Rappel> m_lignes;
};

class RappelsBailleurs : public QWidget
{
    Q_OBJECT
public:
    using Calcul = CalculRappelsBailleurs;

    // ouvrir: run when the card is activated.
    RappelsBailleurs(Calcul *calcul, std::function<void()> ouvrir, QWidget *parent = nullptr);

private:
    void construire();

    QPointer<Calcul> m_calcul;
    std::function<void()> m_ouvrir;
};
