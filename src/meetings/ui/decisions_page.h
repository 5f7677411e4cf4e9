#pragma once
// The register of the assembly's decisions, read online and kept on the
// device for reading offline; those who may record add a decision or
// replace one (never change it). The whole register goes out as one
// document. Loads when opened and after each decision saved: the
// organisation's sync runs do not touch it.

#include "pages/vue_serveur.h"

namespace ui {
class Carte;
}

class DecisionsPage : public PageVueServeur
{
    Q_OBJECT
public:
    explicit DecisionsPage(Json org, QWidget *parent = nullptr);

    // The dialog then the insert; remplace: the row replaced, null for new.
    QCoro::Task<> nouvelle(Json remplace = Json());
    QCoro::Task<> partagerRegistre();

    // The rows shown (the stored copy when horsLigne()).
    const Json &liste() const { return vue(); }

protected:
    void afficherVue(const DonneesOrg &donnees, const Json &lignes) override;
    void afficherNoteHorsLigne() override;
    void afficherEchecVue(const QString &erreur) override;

private:
    // One decision's card; peut: whether it offers to replace the decision.
    ui::Carte *carteDecision(const Json &d, bool peut, QWidget *grille);
    // "Registre complet (PDF, Excel)" under the cards.
    void boutonRegistre();

    QWidget *m_flottant = nullptr;
};
