#pragma once
// The tontine cycles of an organisation, oldest first, each leading to its
// page; "Nouvelle tontine" for those who hold the cash right.

#include "pages/pageorg.h"
#include "tontines/tontine.h"

class TontinesPage : public PageOrg
{
    Q_OBJECT
public:
    explicit TontinesPage(Json org, QWidget *parent = nullptr);

protected:
    QCoro::Task<std::function<void()>> chargerPlus() override;
    void afficher(const DonneesOrg &d) override;
    void afficherEtat(const QString &texte, bool echec) override;

private:
    QCoro::Task<> ouvrir(Json cycle);
    QCoro::Task<> nouvelle();

    Json m_cycles = Json::array();
    Json m_tours = Json::array();
    bool m_horsLigne = false;
};

namespace tontine {
// The second line of a cycle's card in the list.
QString ligneCycle(const ::EtatTontine &etat);
} // namespace tontine
