#pragma once
// The hub's tontine card: for each running cycle its current tour (date and
// delay, beneficiary, money collected, who paid, the net pot, members at
// risk) with the cycle page and its calendar; with no running cycle, the
// steps to start one and the button that launches the first or next cycle.
// It reads the cycles (falling back to the device's copy) and writes
// nothing.

#include "core/donnees_org.h"
#include "tontines/tontine.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;
namespace ui {
class Page;
}

class AccueilTontine : public QWidget
{
    Q_OBJECT
public:
    AccueilTontine(Json org, DonneesOrg donnees, std::function<QCoro::Task<>(ui::Page *)> ouvrir,
        std::function<void()> ajouterMembres, QWidget *parent = nullptr);

    // Loads the cycles again; the latest load wins.
    QCoro::Task<> charger();
    // Opens the new-cycle form after the newest cycle, then loads again.
    QCoro::Task<> nouveauCycle();
    QCoro::Task<> calendrier(EtatTontine etat);
    bool charge() const { return m_charge; }

private:
    void construire(const tontine::Chargement *c, const QString &erreur);
    QWidget *carteCycle(const EtatTontine &etat);
    QWidget *premierCycle(const Json &cycles);

    Json m_org;
    DonneesOrg m_donnees;
    std::function<QCoro::Task<>(ui::Page *)> m_ouvrir;
    std::function<void()> m_ajouterMembres;
    QHash<QString, QString> m_noms;
    int m_actifs = 0;
    Json m_cycles = Json::array();
    int m_generation = 0;
    bool m_charge = false;
    QVBoxLayout *m_l = nullptr;
};
