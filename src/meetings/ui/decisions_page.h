#pragma once
// The register of the assembly's decisions, read online and kept on the
// device for reading offline; those who may record add a decision or
// replace one (never change it). The whole register goes out as one
// document. Loads when opened and after each decision saved: the
// organisation's sync runs do not touch it.

#include "base/json.h"
#include "platform/ui/page_defilante.h"

#include <qcoro/qcorotask.h>

#include <utility>

namespace ui {
class Carte;
}

class DecisionsPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    explicit DecisionsPage(Json org, QWidget *parent = nullptr);

    // The rows, and whether they are the stored copy.
    QCoro::Task<std::pair<Json, bool>> charger();
    QCoro::Task<> actualiser();
    // The dialog then the insert; remplace: the row replaced, null for new.
    QCoro::Task<> nouvelle(Json remplace = Json());
    QCoro::Task<> partagerRegistre();

    // Shows that list (what a load ends with; a load under way is dropped).
    void montrer(Json liste, bool horsLigne);

    const Json &liste() const { return m_liste; }
    bool horsLigne() const { return m_horsLigne; }
    bool enChargement() const { return m_chargement; }

signals:
    void construite();

private:
    void construire();
    // One decision's card; peut: whether it offers to replace the decision.
    ui::Carte *carteDecision(const Json &d, bool peut, QWidget *grille);
    // "Registre complet (PDF, Excel)" under the cards.
    void boutonRegistre();

    Json m_org;
    Json m_liste = Json::array();
    bool m_horsLigne = false;
    bool m_charge = false;
    bool m_chargement = false;
    int m_generation = 0;
    QWidget *m_flottant = nullptr;
};
