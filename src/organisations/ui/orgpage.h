#pragma once
// The hub of one organisation.

#include "organisations/ui/pageorg.h"

class QLabel;

class OrgPage : public PageOrg
{
    Q_OBJECT
public:
    explicit OrgPage(Json org, QWidget *parent = nullptr);

protected:
    void afficher(const DonneesOrg &d) override;
};
