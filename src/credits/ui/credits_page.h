#pragma once
// "Crédits" (or "Prêts et créances"): an organisation's loans, those waiting
// for a second person's approval first, then the late, running and settled
// ones, each state computed on the device at every load. A table on a
// desktop; Enter opens the loan under the cursor, Ctrl+N grants a new one.

#include "engine/credits_etat.h"
#include "pages/pageorg.h"

#include <functional>

class QAction;
class QTableWidget;
namespace ui {
class TableauLargeurs;
}

class CreditsPage : public PageOrg
{
    Q_OBJECT
public:
    explicit CreditsPage(Json org, QWidget *parent = nullptr);

    QTableWidget *tableau() const { return m_tableau; }
    const QList<EtatCredit> &etats() const { return m_etats; }
    QAction *actionNouveau() const { return m_nouveau; }

    QCoro::Task<> nouveau();
    QCoro::Task<> ouvrirLigne(int rangee);
    QCoro::Task<> ouvrirValidations();

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    QCoro::Task<> pousser(QString nom, Json cible, bool recharge);
    void afficherVide();
    ui::TableauLargeurs *nouveauTableau(const QString &personne, int rangees);
    void remplirRangees(const Json &demandes, const std::function<QString(const Json &)> &nom,
        const std::function<int(const QString &)> &decDe);

    QList<EtatCredit> m_etats;
    QStringList m_idsRangees; // loan id per row; empty for a request row or the heading
    QTableWidget *m_tableau = nullptr;
    QAction *m_nouveau = nullptr;
};
