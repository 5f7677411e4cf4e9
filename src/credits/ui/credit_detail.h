#pragma once
// One loan: the overdue banner, its terms, its schedule table, its
// late-payment conditions, what remains and its movements; the bottom
// button records a repayment, the menu prints the contract, takes an early
// payoff, changes or renews the schedule and lists its versions. Opened with
// "credit_id" in the organisation map.

#include "credits/credits.h"
#include "credits/remboursement.h"
#include "engine/credits_etat.h"
#include "pages/pageorg.h"
#include "platform/ui/dialogues.h"

#include <optional>
#include <vector>

struct InfoPaiement;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class CreditDetail : public PageOrg
{
    Q_OBJECT
public:
    explicit CreditDetail(Json org, QWidget *parent = nullptr);

    QString creditId() const { return m_creditId; }
    const std::optional<EtatCredit> &etat() const { return m_etat; }
    QPushButton *bouton() const { return m_bouton; }
    QToolButton *boutonMenu() const { return m_menu; }
    // The open repayment dialog (tests).
    ui::DialogueSaisie *dialogue() const { return m_dialogue; }

    // The menu's entries as shown now.
    QStringList entreesMenu() const;
    QCoro::Task<> choisir(QString valeur);
    QCoro::Task<> rembourser(bool anticipe = false);

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void afficherIntrouvable();
    void banniereRetard(const QString &texte);
    void avertissement(const QString &texte);
    void colonneConditions(const EtatCredit &e, QWidget *gauche, QVBoxLayout *g);
    void colonneHistorique(const EtatCredit &e, Lignes siens, QWidget *droite, QVBoxLayout *dr);
    void boutonRembourser(const EtatCredit &e);
    // A repayment queued: what its receipt is made of (no lines: nothing
    // to record, nothing to print).
    struct Rembourse
    {
        Json lignes;
        Imputation imp;
        Soldes apres;
    };
    // One try of the repayment dialog, from the amount typed; a coroutine
    // of values, the page watched through page.
    static QCoro::Task<ui::IssueGeste<Rembourse>> enregistrerRemboursement(QPointer<CreditDetail> page,
        remboursement::Saisie s, QString texte, InfoPaiement paiement, DonneesOrg d, Lignes siens,
        QDateTime maintenant);
    QCoro::Task<> envoyerRecu(const remboursement::Saisie &s, const Json &lignes, const Imputation &imp,
        const Soldes &apres, const InfoPaiement &paiement);

    QString m_creditId;
    std::optional<EtatCredit> m_etat;
    // The bundle's grouping by loan the state's movements are views into.
    std::shared_ptr<const credits::ParCredit> m_parCredit;
    Json m_membre;
    QPushButton *m_bouton = nullptr;
    QToolButton *m_menu = nullptr;
    QPointer<ui::DialogueSaisie> m_dialogue;
};
