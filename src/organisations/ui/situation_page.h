#pragma once
// The financial situation of an organisation: savings, cash per currency
// with the donors' share, the grand total and its conversion, the donors'
// money and the loans in progress. Read-only; loaded once when opened.

#include "organisations/situation.h"
#include "pages/pageorg.h"

class QComboBox;
namespace ui {
class Carte;
}

class SituationPage : public PageOrg
{
    Q_OBJECT
public:
    explicit SituationPage(Json org, QWidget *parent = nullptr);

    const situation::Chiffres &chiffres() const { return m_chiffres; }
    QString deviseChoisie() const { return m_choisie; }

protected:
    void afficher(const DonneesOrg &d) override;

private:
    void dessiner();
    ui::Carte *carteCaisse();

    situation::Chiffres m_chiffres;
    QString m_choisie;
};
