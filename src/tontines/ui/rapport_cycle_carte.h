#pragma once
// The cycle page's report card: the cycle's key figures and the button that
// shares the full report (print, PDF, spreadsheet, text).

#include "base/json.h"
#include "platform/ui/controles.h"
#include "tontines/tontine.h"

#include <QHash>
#include <qcoro/qcorotask.h>

class RapportCycleCarte : public ui::Carte
{
    Q_OBJECT
public:
    RapportCycleCarte(Json org, EtatTontine etat, QHash<QString, QString> noms, QWidget *parent = nullptr);
    // Opens the share sheet on the report dated today.
    QCoro::Task<> partager();

private:
    Json m_org;
    EtatTontine m_etat;
    QHash<QString, QString> m_noms;
};
