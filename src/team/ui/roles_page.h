#pragma once
// The custom roles of an organisation ("Rôles sur mesure") and their editor.
// Both act on the backend's roles_org directly, not through the queue: the
// server arbitrates names and the use of a role, so they need a connection.

#include "pages/pageorg.h"
#include "platform/ui/page_defilante.h"
#include "team/role_edition.h"

#include <QHash>
#include <QSet>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {
class BoutonFlottant;
class Interrupteur;
} // namespace ui

// Opens the role editor over the page of depuis (role: the row changed, or
// null for a new role); completes with what it closed with (the role's id
// once saved, nothing when left).
QCoro::Task<QVariant> editerRole(QWidget *depuis, Json org, Json role);

class RolesPage : public PageOrg
{
    Q_OBJECT
public:
    explicit RolesPage(Json org, QWidget *parent = nullptr);

    bool occupe() const { return m_occupe; }
    // Deletes the role after the checks (also the card's button).
    QCoro::Task<> supprimer(Json role);
    // Downloads the team rows again (and the whole copy when asked), then reloads.
    QCoro::Task<> actualiserTout(bool complet);
    QCoro::Task<> ouvrirEditeur(Json role);

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void definirOccupe(bool oui);

    QSet<QString> m_caches;
    bool m_occupe = false;
};

class RoleEditeurPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    // role: the row changed, or null for a new role.
    RoleEditeurPage(Json org, Json role = Json(), QWidget *parent = nullptr);

    // What the fields hold now.
    roles::EtatRole etat() const;
    QStringList devisesMontrees() const { return m_devises; }
    bool devisesChargees() const { return m_devisesChargees; }
    QLineEdit *champNom() const { return m_nom; }
    QLineEdit *champPlafond(const QString &code, bool parJour) const;
    QString avis() const; // the "reste visible" or no-access notice, empty when none

    void appliquerModele(int index);
    void choisirNiveau(int rubrique, int niveau);
    void cocherExtra(const QString &cle, bool coche);
    void definirHeures(bool oui, int debut, int fin);
    void basculerJour(int jour, bool choisi);

    QCoro::Task<> enregistrer();

signals:
    void devisesPretes();

private:
    QCoro::Task<> chargerDevises();
    void lireChamps();
    void ajouterModeles();
    void dessinerDroits();
    void dessinerPlafonds();
    void dessinerHoraire();

    Json m_org;
    Json m_role;
    // A new role's id, made once with the editor: saved again after a lost
    // answer, the role is the same one.
    QString m_idNouveau;
    roles::EtatRole m_etat;
    QStringList m_devises;
    bool m_devisesChargees = false;
    bool m_enregistrement = false;
    QString m_avis;

    QLineEdit *m_nom = nullptr;
    QLineEdit *m_description = nullptr;
    QWidget *m_droits = nullptr;
    QWidget *m_plafonds = nullptr;
    QWidget *m_horaire = nullptr;
    QLabel *m_avisLabel = nullptr;
    QHash<QString, QPair<QLineEdit *, QLineEdit *>> m_champsPlafonds;
    ui::BoutonFlottant *m_enregistrer = nullptr;
};
