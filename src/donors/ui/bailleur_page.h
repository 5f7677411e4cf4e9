#pragma once
// The page of one donor: its convention, the money of its fund per
// currency, the schedule of a loan it granted, the reports promised and
// sent, and the last operations on its fund. From it the money received
// from the donor and the repayments of its loan are recorded (one movement
// on its fund, a repayment above the threshold going to the two-person
// check), and the owner edits the convention.

#include "cash/paiements.h"
#include "donors/bailleurs.h"
#include "donors/ui/acces_bailleur_carte.h"
#include "engine/moyens.h"
#include "pages/pageorg.h"

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class DialogueSaisie;
}
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

class BailleurPage : public PageOrg
{
    Q_OBJECT
public:
    // org: the organisation row; bailleur: the donor row as the list had it.
    BailleurPage(Json org, Json bailleur, QWidget *parent = nullptr);
    // From the registry: the donor row under "bailleur" in the organisation's.
    static BailleurPage *depuisRegistre(const Json &org);

    // The donor row shown (replaced after an edit).
    const Json &bailleur() const { return m_b; }
    // Money received (rembourser false, propose: the amount offered) or a
    // repayment of the donor's loan; completes once recorded or given up.
    QCoro::Task<> operation(bool rembourser, std::optional<double> propose = std::nullopt);
    // The convention form over this page; the saved row is laid over the
    // shown one.
    QCoro::Task<> modifier();
    // The organisation's copy downloaded again, then the page reloaded.
    QCoro::Task<> actualiser();
    // The owner's card over the donor's access (none for anyone else or a
    // closed convention).
    AccesBailleurCarte *acces() const { return m_acces; }

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    QWidget *section(const QString &titre, const QString &icone, QVBoxLayout **lignes);
    QWidget *ligne(const QString &libelle, const QString &valeur, bool fort = false, bool rouge = false);
    QWidget *carteAcces();
    // The page's parts, top to bottom, in the order they are built.
    QWidget *sectionConvention();
    QWidget *carteRappelNonRecu(const bailleurs::RappelNonRecu &r, QWidget *parent);
    QWidget *sectionArgent(const bailleurs::FluxFonds &flux, const Lignes &mv, bool caisse);
    QHBoxLayout *boutonsArgent(QWidget *argent);
    QWidget *sectionEcheancier(const QList<bailleurs::Echeance> &echeances, const QString &devise);
    QWidget *sectionRapports(const bailleurs::EtatRapport &etat, const Json &envoyes);
    QWidget *carteEnvoi(const Json &r, int i, QWidget *parent);
    QWidget *sectionOperations(const Json &operations);
    // The dialog of money received or repaid, and the fields read back.
    struct ChampsFonds
    {
        ui::DialogueSaisie *dialogue;
        QLineEdit *montant;
        QComboBox *devise;
        QLineEdit *note;
        // The decimals of each currency as the dialog checked the amount.
        std::function<int(const QString &)> decimalesDe;
        // What is wrong with the amount typed (bailleurs::refusMontant).
        std::function<std::optional<QString>()> verifierMontant;
    };
    ChampsFonds dialogueFonds(bool rembourser, const QString &nom, const QStringList &choix, const QString &devise,
        std::optional<double> offre, const std::shared_ptr<InfoPaiement> &paiement);
    // The checks of the dialog before it closes, in the order they are
    // said: the amount, the payment's proof, the role's limits, and for a
    // repayment never more than remains owed to the donor (beyond what the
    // box or the fund holds is asked once accepted). The refusal, or none
    // with the amount and a repayment's outflow kept.
    std::optional<QString> verifierFonds(const ChampsFonds &champs, const Json &o, const Json &b,
        const InfoPaiement &paiement, bool rembourser, std::optional<double> &somme,
        std::optional<moyens::Sortie> &sortie);
    // What a repayment of somme would take from its box and its fund, and
    // what remains owed to the donor.
    std::optional<moyens::Sortie> sortieRemboursement(
        const Json &b, const QString &devise, double somme, const InfoPaiement &paiement);
    // The simple invitation of the donor, its failure said by the page.
    static QCoro::Task<std::optional<QString>> inviterSimplement(QPointer<BailleurPage> page);
    QCoro::Task<> ouvrirRapport();
    QCoro::Task<> voirRapport(Json rapport);

    Json m_b;
    QPointer<AccesBailleurCarte> m_acces;
};
