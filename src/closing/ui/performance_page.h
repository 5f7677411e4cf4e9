#pragma once
// How the group is doing, for its committee: the six health controls, the
// members, each currency's indicators, the way to the trust index, the
// reminders and the simulator, and the performance report. Computed on the
// device at each build; the page shows what it loaded until refreshed (F5
// downloads the organisation's copy first), a sync run does not move it.

#include "closing/rapport_performance.h"
#include "pages/pageorg.h"

class PerformancePage : public PageOrg
{
    Q_OBJECT
public:
    explicit PerformancePage(Json org, QWidget *parent = nullptr);

    const Indicateurs &indicateurs() const { return m_indicateurs; }
    const QList<Controle> &controles() const { return m_controles; }
    const performance::ComptesMembres &membres() const { return m_membres; }
    // The report of the values shown.
    DocNuvra document() const;
    QCoro::Task<> partagerRapport();

signals:
    void construite();

protected:
    void afficher(const DonneesOrg &d) override;

private:
    void ouvrir(const QString &puce);
    QWidget *puces();
    QWidget *grilleIndicateurs();
    int decimales(const QString &code) const;

    Indicateurs m_indicateurs;
    QList<Controle> m_controles;
    performance::ComptesMembres m_membres;
};
