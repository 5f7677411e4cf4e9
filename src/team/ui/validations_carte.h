#pragma once
// The hub's card that counts the two-person validation requests of others
// waiting for the user's answer, and opens the validations page.

#include "base/json.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

class ValidationsCarte : public QWidget
{
    Q_OBJECT
public:
    ValidationsCarte(Json org, std::function<void()> recharger, QWidget *parent = nullptr);
    int compte() const { return m_compte; }
    // Loads the count again and redraws.
    QCoro::Task<> compter();
    // Opens the validations page, then counts again (also the click).
    QCoro::Task<> ouvrir();

signals:
    void compte_change(int compte);

private:
    void dessiner();

    Json m_org;
    std::function<void()> m_recharger;
    int m_compte = 0;
};
