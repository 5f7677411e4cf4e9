#pragma once
// The donors of one organisation: each convention in a card (type, amount,
// dates, access), the donors still waiting for their access, adding a
// donor, and giving a donor the access its convention grants through an
// invitation with a link and a code.

#include "pages/pageorg.h"

#include <optional>

class QProgressBar;
namespace ui {
class Carte;
}
class QPushButton;

namespace bailleurs {
// Makes the invitation matching the donor's access (the custom role
// "Bailleur · tableau de bord", made once per organisation, or the
// read-only role), writes its id into the donor row and shows the link and
// code. The invitation's id, or none when nothing was shown; a failure of
// the server is thrown to the caller (a page's agir says it).
QCoro::Task<std::optional<QString>> inviterBailleur(QWidget *contexte, Json org, Json bailleur);
} // namespace bailleurs

class BailleursPage : public PageOrg
{
    Q_OBJECT
public:
    explicit BailleursPage(Json org, QWidget *parent = nullptr);

    // The donors of the last load.
    Json liste() const;
    bool proprio() const;
    bool occupe() const { return m_occupe; }

    // Loads the list again; completes once it is shown (or failed).
    QCoro::Task<> actualiser();
    // The form for a new donor; once saved, the list again and the offer of
    // its access.
    QCoro::Task<> ouvrir();
    QCoro::Task<> proposerAcces(Json bailleur);
    QCoro::Task<> inviter(Json bailleur);

protected:
    void afficher(const DonneesOrg &donnees) override;
    // The donors, kept under "bailleurs_" + id for reading offline.
    QCoro::Task<std::function<void()>> chargerPlus() override;

private:
    void ajouterAttentes(const Json &liste);
    QWidget *grilleBailleurs(const Json &liste);
    void suivreDefilement();
    QWidget *carte(const Json &bailleur, int index);
    ui::Carte *carteBailleur(const Json &bailleur);
    // The place of a card built later (remplirVisibles).
    QWidget *place(const QString &nom, int hauteur, bool attente, const Json &bailleur);
    void remplirCarte(ui::Carte *carte, const Json &bailleur);
    // Builds the cards left empty that the page has scrolled near.
    void remplirVisibles();
    QWidget *carteAttente(const Json &bailleur, int index);
    void remplirAttente(ui::Carte *carte, const Json &bailleur);
    QCoro::Task<> ouvrirBailleur(Json bailleur);
    void ouvrirRapport(const Json &bailleur);
    void montrerOccupe();

    Json m_liste = Json::array();
    bool m_occupe = false;
    QProgressBar *m_progression = nullptr;
    QList<QPointer<QPushButton>> m_boutonsAcces;
    QList<QPair<QPointer<QWidget>, Json>> m_aRemplir;
    int m_hauteurCarte = 0, m_lignesCarte = 0, m_hauteurAttente = 0, m_attentesImmediates = 0;
    bool m_suitDefilement = false, m_remplissageDemande = false;
};
