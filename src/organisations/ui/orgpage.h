#pragma once
// The hub of one organisation.

#include "core/json.h"
#include "platform/ui/navigation.h"

class QLabel;

class OrgPage : public ui::Page
{
    Q_OBJECT
public:
    explicit OrgPage(Json org, QWidget *parent = nullptr);
    void recharger();
    const Json &org() const { return m_org; }

private:
    Json m_org;
    QLabel *m_resume;
};
