#pragma once
// The simulated closing of the current cycle: the general report, the money
// expected in every currency's boxes with a consolidated total and a
// share-out converted into one chosen currency, then per currency the
// closing figures and what each member would receive. Saves nothing; the
// closing report is offered from the bar at the bottom.

#include "closing/cloture.h"
#include "pages/pageorg.h"

#include <optional>

class QComboBox;
class QFrame;
class QPushButton;

class CloturePage : public PageOrg
{
    Q_OBJECT
public:
    explicit CloturePage(Json org, QWidget *parent = nullptr);

    // The currency of the consolidated share-out: none until the
    // consolidated card is first built.
    const std::optional<QString> &deviseChoisie() const { return m_deviseChoisie; }
    const QList<SectionCloture> &sections() const { return m_sections; }
    // Picks the currency of the consolidated share-out and rebuilds from
    // the loaded data.
    void choisirDevise(const QString &code);
    QCoro::Task<> partagerRapport();

signals:
    // After each build from the loaded data (the first and every rebuild).
    void construite();

protected:
    void afficher(const DonneesOrg &d) override;
    void reconstruire() override;

private:
    void construire();
    const InfoDevises *table() const;
    QWidget *carteConsolidee(QWidget *parent);
    void ajouterSection(const SectionCloture &s);

    QList<SectionCloture> m_sections;
    QList<creancier::DettePreteur> m_dettes; // what the group owes its lenders
    std::optional<QString> m_deviseChoisie;
    QFrame *m_barreBas = nullptr;
    QPushButton *m_rapport = nullptr;
    bool m_reconstructionDemandee = false;
};
