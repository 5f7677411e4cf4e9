#pragma once
// The two-person validation requests of an organisation ("À valider"):
// those still waiting, with the buttons to approve or refuse another
// person's request or to withdraw one's own, then those already decided.

#include "pages/pageorg.h"
#include "platform/ui/controles.h"

class QHBoxLayout;
class QProgressBar;

class ValidationsPage : public PageOrg
{
    Q_OBJECT
public:
    explicit ValidationsPage(Json org, QWidget *parent = nullptr);

    bool occupe() const { return m_occupe; }
    // The requests of the last load (tests).
    const Json &demandes() const { return m_demandes; }

    // The actions of a card (also driven by the tests).
    QCoro::Task<> decider(Json demande, bool approuver);
    QCoro::Task<> retirer(Json demande);

signals:
    void demandesChargees();

protected:
    void afficher(const DonneesOrg &donnees) override;
    // The requests, read with each load of the organisation's data.
    QCoro::Task<std::function<void()>> chargerPlus() override;

private:
    void dessiner();
    QWidget *carte(const Json &demande);
    // The row of a card's buttons; none for a request one cannot act on.
    QHBoxLayout *boutons(QWidget *carte, const Json &demande);
    void definirOccupe(bool oui);
    // One try of a decision from its dialog, the page busy while the server
    // decides: its refusal, or nothing once decided.
    QCoro::Task<std::optional<QString>> essaiDecision(Json parametres, bool approuver);
    // Busy off and the requests loaded again, after an action.
    void terminerAction(bool fait);

    Json m_demandes = Json::array();
    QString m_erreurDemandes;
    bool m_demandesChargees = false;
    bool m_occupe = false;
    // A decision refused in its dialog: the list is read again once the
    // dialog closes.
    bool m_decisionRefusee = false;
    QToolButton *m_actualiser = nullptr;
};
