#pragma once
// "Rapprochement Mobile Money et banque": the balance the system holds for
// one mobile-money or bank box set against the operator's or the bank's
// statement at a chosen day, the box's operations of the period with their
// proofs, and the comparison recorded on the backend (which computes its
// own balance and the gap), with the organisation's recent reconciliations.
// Saving needs the backend: nothing is queued.

#include "cash/rapprochement.h"
#include "pages/pageorg.h"

#include <QDate>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

class RapprochementPage : public PageOrg
{
    Q_OBJECT
public:
    explicit RapprochementPage(Json org, QWidget *parent = nullptr);

    // Saves the reconciliation of the chosen box.
    QCoro::Task<> enregistrer();
    // Reads the 30 newest reconciliations; a failure keeps the history.
    QCoro::Task<> chargerHistorique();

    void choisirCaisse(const QString &id);
    void definirPeriode(QDate du, QDate au);
    QString caisseChoisie() const { return m_caisseId; }
    QDate du() const { return m_du; }
    QDate au() const { return m_au; }
    const rapprochement::Chiffres &chiffres() const { return m_chiffres; }
    const Json &historique() const { return m_historique; }
    bool occupe() const { return m_occupe; }
    QLineEdit *champReleve() const { return m_releve; }
    QLineEdit *champNote() const { return m_note; }
    QTableWidget *operations() const { return m_operations; }

signals:
    // After each save attempt, and after each history read.
    void enregistrementTermine();
    void historiqueCharge();

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void dessiner();
    void dessinerSansCompte();
    // The left column: the box, the period, the figures and the statement.
    QWidget *colonneReleve(const Json &comptes, const QString &devise, QWidget *parent);
    void ajouterPucesCaisses(const Json &comptes, QVBoxLayout *g, QWidget *gauche);
    void ajouterBoutonsPeriode(QVBoxLayout *g, QWidget *gauche);
    QWidget *carteResume(const QString &devise, QWidget *gauche);
    void ajouterChampsReleve(const QString &devise, QVBoxLayout *g, QWidget *gauche);
    // The right column: the period's operations, then the history.
    QWidget *colonneOperations(QWidget *parent);
    QTableWidget *tableOperations(QWidget *droite);
    void dessinerEcart();
    void dessinerHistorique();
    QCoro::Task<> choisirJour(bool debut);
    const Json *caisse() const;

    QString m_caisseId;
    QDate m_du, m_au;
    QString m_texteReleve, m_texteNote;
    Json m_historique = Json::array();
    bool m_occupe = false;
    bool m_historiqueDemande = false;
    rapprochement::Chiffres m_chiffres;
    QPointer<QLineEdit> m_releve, m_note;
    QPointer<QLabel> m_ecart;
    QPointer<QPushButton> m_bouton;
    QPointer<QTableWidget> m_operations;
    QPointer<QVBoxLayout> m_zoneHistorique;
};
