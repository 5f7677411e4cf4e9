#pragma once
// The people who work on an organisation besides its owner, and what a
// manager of the team does with them: invite, change the role or the access
// duration, give a new code or device, disconnect, suspend, restore, remove,
// and open a person's activity. Every change goes to the backend directly
// (never through the queue) and then the team rows are downloaded again;
// until then the page lays the change over the rows it shows.

#include "pages/pageorg.h"

#include <QHash>
#include <QSet>
#include <optional>

class QDateTime;
class QDialog;
class QProgressBar;

namespace ui {
class BoutonFlottant;
class Carte;
} // namespace ui

class EquipePage : public PageOrg
{
    Q_OBJECT
public:
    explicit EquipePage(Json org, QWidget *parent = nullptr);

    // Whether the signed-in user manages this organisation's team.
    bool gere() const { return m_gere; }
    bool occupe() const { return m_occupe; }

    // Downloads the team rows again (with complet, the whole organisation
    // first); whether it succeeded. On success the changes laid over the
    // rows are dropped; in every case the page reloads.
    QCoro::Task<bool> actualiser(bool complet = false);
    // The invitation flow: the form, creer_invitation, the invitation dialog.
    QCoro::Task<> inviter();
    // A person's options sheet and the chosen action.
    QCoro::Task<> options(Json ligne);
    // The role chooser: a role code, "perso:" and a custom role's id, or
    // none when dismissed. sur: the form it was opened from, if any.
    QCoro::Task<std::optional<QString>> choisirRole(std::optional<QString> actuel, QDialog *sur = nullptr);
    // Runs action; on success applies the local change (overlay fields for
    // the row id, or its removal), shows succes and refreshes. On failure
    // shows the error's sentence and changes nothing. Whether it succeeded.
    QCoro::Task<bool> faire(
        std::function<QCoro::Task<>()> action, QString succes, QString id, Json champs, bool retrait = false);

    // The action of each option of a person (what options runs once chosen).
    QCoro::Task<> agirSur(Json ligne, QString cle);

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    QCoro::Task<> copierPortail(QString portail);
    QCoro::Task<> ouvrirRoles();
    QCoro::Task<> ouvrirEditeurRole(Json role);
    QCoro::Task<> montrerCode(
        QString nom, QString role, QString code, std::optional<QString> lien, std::optional<int> jours);
    QCoro::Task<> nouveauCode(Json ligne);
    QCoro::Task<> duree(Json ligne);
    QCoro::Task<> retirer(Json ligne);
    void definirOccupe(bool oui);
    void redessiner();
    // The parts of the page, top to bottom.
    void carteProprietaire(const Json &noms);
    void aucunePersonne();
    ui::Carte *cartePersonne(const Json &ligne, const Json &noms, const Json &roles, const QDateTime &maintenant);
    void cartePortail();
    void explicationsRoles(const Json &roles);
    void boutonCreerRole();
    void noteDroits();

    bool m_gere = false;
    bool m_occupe = false;
    QSet<QString> m_retires;
    QHash<QString, Json> m_surcouche;
    int m_changements = 0; // local changes made so far (a refresh started before one keeps the overlay)
    QProgressBar *m_barreOccupee = nullptr;
    ui::BoutonFlottant *m_inviter = nullptr;
};
