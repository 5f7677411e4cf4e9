#pragma once
// One tontine cycle: its terms, the members at risk, the current tour with
// its beneficiary and each member's contribution, the history of the tours
// with their proofs of distribution, and the actions: designating the
// beneficiary (a server decision), contributing and paying the pot out
// (queued movements, offline too), suspending or resuming the cycle.

#include "core/requetes.h"
#include "pages/pageorg.h"
#include "tontines/actions.h"
#include "tontines/tontine.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <utility>

class QBoxLayout;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace ui {
class DialogueSaisie;
}

class TontinePage : public PageOrg
{
    Q_OBJECT
public:
    TontinePage(Json org, Json cycle, QWidget *parent = nullptr);

    // The state shown (valid once loaded).
    const EtatTontine &etat() const { return m_etat; }
    bool occupe() const { return m_occupe; }

    QCoro::Task<> designer();
    QCoro::Task<> cotiser(QString membreId);
    QCoro::Task<> verser();
    QCoro::Task<> changerStatut(QString statut);
    QCoro::Task<> partagerPreuve(int numero);

protected:
    QCoro::Task<std::function<void()>> chargerPlus() override;
    void afficher(const DonneesOrg &d) override;
    void afficherEtat(const QString &texte, bool echec) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *carteConditions(const DonneesOrg &d);
    QWidget *carteRisques(const QStringList &risques, QWidget *parent);
    QWidget *carteTerminee(QWidget *parent);
    QWidget *boutonStatut(const tontine::Controles &c, QWidget *parent);
    QWidget *tourCourant(const TourTontine &tour);
    QWidget *carteBeneficiaire(const TourTontine &tour, const tontine::Controles &c, QWidget *bloc);
    QTableWidget *tableMembresTour(const TourTontine &tour, const tontine::Controles &c, QWidget *bloc);
    // The designation dialog's parts.
    QButtonGroup *choixMembresOfferts(ui::DialogueSaisie *d, const QStringList &offerts, bool priorite);
    void listeDecisions(ui::DialogueSaisie *d, QButtonGroup *groupe, const Json &decisions, const EtatTontine &etat);
    QLineEdit *champEnchere(ui::DialogueSaisie *d, const QString &devise);
    QCoro::Task<std::optional<std::pair<tontine::ChoixDesignation, double>>> dialogueDesignation(
        QString mode, tontine::ChoixDesignation choix);
    void cocherChoix(ui::DialogueSaisie *d, const tontine::ChoixDesignation &choix);
    // The designation of this cycle whose answer is unknown.
    std::optional<requetes::Demande> designationEnAttente() const;
    QCoro::Task<> envoyerDesignation(QString mode, Json parametres, tontine::ChoixDesignation choix);
    QWidget *historique();
    // Queues the movement of a contribution or a payout.
    QCoro::Task<bool> enregistrer(
        QString type, QString membreId, int tour, std::optional<InfoPaiement> paiement, double montant, QString echec);
    void disposer();

    Json m_cycle;
    Json m_tours = Json::array();
    EtatTontine m_etat;
    QHash<QString, QString> m_noms;
    bool m_occupe = false;
    // Members whose contribution is being queued: their button stays
    // disabled until the page shows it recorded.
    QSet<QString> m_cotisations;
    bool m_versement = false;
    QBoxLayout *m_colonnes = nullptr;
};
