#pragma once
// "Langue" (French in use, three languages to come) and "À propos" (the
// maker's logo, the version, the download page and what Nuvra does).

#include "settings/ui/elements.h"

class LanguePage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit LanguePage(QWidget *parent = nullptr);

protected:
    void construire() override;
};

class AProposPage : public reglages::PageReglage
{
    Q_OBJECT
public:
    explicit AProposPage(QWidget *parent = nullptr);

protected:
    void construire() override;
};
