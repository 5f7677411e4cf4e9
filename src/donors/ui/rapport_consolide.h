#pragma once
// The consolidated report over the user's organisations.

#include "platform/ui/navigation.h"

class RapportConsolidePage : public ui::Page
{
    Q_OBJECT
public:
    explicit RapportConsolidePage(QWidget *parent = nullptr);
};
