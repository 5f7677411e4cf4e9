#pragma once
// "Plan comptable": the organisation's own numbering and labels of the 21
// accounts of the chart, kept under cfg.plan_comptable. Every statement is
// derived again from the movements, so a change shows at once everywhere.

#include "pages/pageorg.h"

#include <QPointer>

class QTableWidget;
class QPushButton;

class PlanComptablePage : public PageOrg
{
    Q_OBJECT
public:
    explicit PlanComptablePage(Json org, QWidget *parent = nullptr);

    // The overrides shown (cfg.plan_comptable's format).
    const Json &surcharges() const { return m_surcharges; }
    QTableWidget *table() const { return m_table; }

    // The dialog "Compte" of a role, then the save.
    QCoro::Task<> editer(QString role);
    // Back to the default chart.
    QCoro::Task<> retablir();

signals:
    // After each save attempt (true once queued).
    void enregistre(bool fait);

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void dessiner();
    // Queues the overrides on the configuration as it stands now; false after
    // the sentence of the failure.
    QCoro::Task<bool> sauver();
    // Puts new overrides on the page, saves them, and gives the previous ones
    // back to the page when the save fails.
    QCoro::Task<> appliquer(Json surcharges, QString succes);

    Json m_surcharges = Json::object();
    QPointer<QTableWidget> m_table;
    bool m_dialogue = false;
    bool m_enCours = false;
};
