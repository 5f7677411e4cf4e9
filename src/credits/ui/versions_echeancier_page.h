#pragma once
// "Historique des échéanciers": every version of a loan's schedule kept by
// the server, newest first, each with its nature, day, reason and lines.
// It reads the server once when opened and again on F5; nothing is kept on
// the device.

#include "base/json.h"
#include "platform/ui/page_defilante.h"

#include <qcoro/qcorotask.h>

class VersionsEcheancierPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    VersionsEcheancierPage(Json credit, int dec, QWidget *parent = nullptr);

    // Reads the versions and redraws; true once a read ended.
    QCoro::Task<> charger();
    bool termine() const { return m_termine; }

private:
    void montrer(const Json &lignes, const QString &erreur);

    Json m_credit;
    int m_dec;
    int m_generation = 0;
    bool m_termine = false;
};
