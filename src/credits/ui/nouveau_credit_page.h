#pragma once
// "Nouveau crédit" (or "Nouveau prêt" for a private creditor): a treasurer
// grants a loan to a member, with a single due date or an instalment
// schedule, tested against the rights, the period, the product, the fund and
// the savings ceiling, then queued with its disbursement, or held for a
// second person's approval at the two-person threshold. It closes with true
// once the loan is recorded; the back action records nothing.

#include "base/libelles.h"
#include "cash/paiements.h"
#include "credits/nouveau_credit.h"
#include "pages/pageorg.h"

#include <QPointer>

#include <functional>
#include <optional>

class EditeurEcheancier;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SelecteurPaiement;
namespace ui {
class ChampDate;
} // namespace ui

class NouveauCredit : public PageOrg
{
    Q_OBJECT
public:
    // org may carry "membre_id": the member already chosen (member sheet).
    explicit NouveauCredit(Json org, QWidget *parent = nullptr);

    const nouveau_credit::Etat &etat() const { return m_etat; }
    nouveau_credit::Etat &etat() { return m_etat; }
    bool enregistrement() const { return m_enregistrement; }

    // Widgets the tests drive.
    QComboBox *choixMembre() const { return m_membres; }
    QLineEdit *champMontant() const { return m_montant; }
    QLineEdit *champTaux() const { return m_taux; }
    QLineEdit *champTauxRetard() const { return m_tauxRetard; }
    ui::ChampDate *champOctroi() const { return m_octroi; }
    ui::ChampDate *champEcheance() const { return m_echeance; }
    QPushButton *bouton() const { return m_bouton; }
    EditeurEcheancier *editeur() const { return m_editeur; }
    QLabel *ligneEpargne() const { return m_epargne; }
    QLabel *plafond() const { return m_plafond; }
    InfoPaiement &paiement() { return m_paiement; }

    // Chooses a member by id (the list's own gesture does the same).
    void choisirMembre(const QString &id);
    // Checks, then records every operation of the grant in one write; after
    // a failure nothing is queued and the next press records it whole.
    QCoro::Task<> valider();

    // Test seam: how a document is shared (recu::partagerDoc by default;
    // empty restores).
    using Partage = std::function<QCoro::Task<>(QWidget *, DocNuvra, std::optional<QString>)>;
    static void definirPartage(Partage p);

    // Something typed or chosen and not recorded yet: leaving asks first.
    bool saisieEnCours() const override;

protected:
    void afficher(const DonneesOrg &donnees) override;

    bool eventFilter(QObject *o, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void construire(const DonneesOrg &d);
    // Side by side, the late-payment fields go under the shorter column, so
    // that neither column runs far below the other; stacked, they follow
    // the dates (beside a schedule editor) or come before the payout.
    void equilibrer();
    void equilibrerPlusTard();
    // The form's parts, in the order the user reads them.
    void choixEmprunteur(const DonneesOrg &d, QWidget *gauche, QVBoxLayout *g);
    void choixProduit(QWidget *gauche, QVBoxLayout *g);
    void champsMontant(QObject *filtre, QWidget *gauche, QVBoxLayout *g);
    void choixFonds(QWidget *gauche, QVBoxLayout *g);
    void champsTaux(QObject *filtre, QWidget *gauche, QVBoxLayout *g);
    void champsDates(QWidget *gauche, QVBoxLayout *g);
    // The fields' days and refused texts into the state, what is being
    // typed read first.
    void lireDates();
    void carteEcheanceUnique(QWidget *gauche, QVBoxLayout *g);
    void sectionRetard(QObject *filtre, QWidget *cote, QVBoxLayout *lr);
    QWidget *blocPenalitePourcentage(QObject *filtre, QWidget *cote);
    QWidget *blocPenaliteFixe(QObject *filtre, QWidget *cote);
    void sectionRemise(const DonneesOrg &d, QWidget *droite, QVBoxLayout *dr);
    void ordreTabulation();
    // A row of exclusive chips, one per choice, optionally led by a label.
    QWidget *puces(const Libelles &choix, const QString &courant, QWidget *parent, std::function<void(QString)> choisir,
        const QString &prefixe = {});
    void reconstruire();
    void actualiser();
    void nouvelEditeur();
    // The checks that need no answer from the person: rights, fields, period
    // and conditions; a refusal has been said when this returns false.
    bool saisieRecevable(double a);
    void preparerEnregistrement(const DonneesOrg &d, double epargne, const std::optional<QString> &noteSortie);
    QCoro::Task<> terminer();
    QCoro::Task<> apresEnregistrement();

    nouveau_credit::Etat m_etat;
    // The form as it opened, to tell what the person changed.
    nouveau_credit::Etat m_depart;
    bool m_etatPret = false;
    InfoPaiement m_paiement = InfoPaiement::especes();
    bool m_verification = false;
    bool m_enregistrement = false;
    // The loan being recorded (the receipt and the contract read it).
    std::optional<nouveau_credit::Enregistrement> m_enr;
    Json m_membreEnr;
    Json m_dettesAvant;
    double m_epargneEnr = 0;

    QComboBox *m_membres = nullptr;
    QLabel *m_epargne = nullptr;
    QLabel *m_resumeProduit = nullptr;
    QLineEdit *m_montant = nullptr;
    QComboBox *m_devise = nullptr;
    QLabel *m_ligneFonds = nullptr;
    QLabel *m_libelleTaux = nullptr;
    QLineEdit *m_taux = nullptr;
    QLabel *m_aideTaux = nullptr;
    QWidget *m_unites = nullptr;
    QWidget *m_periodicite = nullptr;
    ui::ChampDate *m_octroi = nullptr;
    QWidget *m_blocEcheance = nullptr;
    ui::ChampDate *m_echeance = nullptr;
    QVBoxLayout *m_zoneEditeur = nullptr;
    QPointer<QWidget> m_gauche;
    QPointer<QWidget> m_droite;
    QPointer<QWidget> m_blocRetard;
    bool m_equilibrage = false;
    EditeurEcheancier *m_editeur = nullptr;
    int m_versionEditeur = -1;
    QWidget *m_blocUnique = nullptr;
    QLabel *m_carte = nullptr;
    QCheckBox *m_interetOctroi = nullptr;
    QLabel *m_plafond = nullptr;
    QLineEdit *m_tauxRetard = nullptr;
    QWidget *m_blocPourcentage = nullptr;
    QLineEdit *m_penaliteTaux = nullptr;
    QWidget *m_blocFixe = nullptr;
    QLineEdit *m_penaliteMontant = nullptr;
    QCheckBox *m_repeter = nullptr;
    QLineEdit *m_garantie = nullptr;
    QLabel *m_dispoPrive = nullptr;
    QCheckBox *m_contrat = nullptr;
    QPushButton *m_bouton = nullptr;
};
