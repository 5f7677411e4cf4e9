#pragma once
// The page of one donor: its convention, the money of its fund per
// currency, the schedule of a loan it granted, the reports promised and
// sent, and the last operations on its fund. From it the money received
// from the donor and the repayments of its loan are recorded (one movement
// on its fund, a repayment above the threshold going to the two-person
// check), and the owner edits the convention.

#include "cash/paiements.h"
#include "donors/ui/acces_bailleur_carte.h"
#include "pages/pageorg.h"

#include <optional>

class QComboBox;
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
    // The simple invitation of the donor, its failure said by the page.
    static QCoro::Task<std::optional<QString>> inviterSimplement(QPointer<BailleurPage> page);
    QCoro::Task<> ouvrirRapport();
    QCoro::Task<> voirRapport(Json rapport);

    Json m_b;
    QPointer<AccesBailleurCarte> m_acces;
};
