#pragma once
// The solidarity fund at a glance: what it holds per currency, the cases
// the rules cover, every aid given. Nothing is entered here: the cases are
// set in the protected settings ("Modifier"), the aids during a meeting.
// Loads when opened and after the settings page closes.

#include "meetings/cas_sociaux.h"
#include "pages/pageorg.h"

class CasSociauxPage : public PageOrg
{
    Q_OBJECT
public:
    explicit CasSociauxPage(Json org, QWidget *parent = nullptr);

    const cas_sociaux::Vue &vue() const { return m_vue; }
    QCoro::Task<> modifier();

signals:
    void construite();

protected:
    void afficher(const DonneesOrg &d) override;

private:
    cas_sociaux::Vue m_vue;
};
