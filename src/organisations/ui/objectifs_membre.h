#pragma once
// A member's savings goals under the member sheet: one card per goal not
// abandoned with its progress against the member's savings in its
// currency, the status menu and the add button for those who manage
// members. Goals live online; the last list read is kept on the device and
// shown silently when offline. The list belongs to a state the member
// sheet keeps, so a redraw of the sheet (a sync run) shows the new savings
// without reading the goals again.

#include "base/json.h"
#include "meetings/objectifs.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

// The goals of one member as last read; outlives the sheet's redraws.
class EtatObjectifs : public QObject
{
    Q_OBJECT
public:
    EtatObjectifs(Json org, QString membreId, QObject *parent);

    const Json &org() const { return m_org; }
    QString membreId() const { return m_membreId; }
    const Json &liste() const { return m_liste; }
    bool charge() const { return m_charge; }
    QString cle() const { return QStringLiteral("objectifs_") + m_membreId; }

    // The rows online (stored), else the stored copy, else none.
    QCoro::Task<Json> charger();
    // Loads and keeps the list, then says so.
    QCoro::Task<> actualiser();

signals:
    void change();

private:
    Json m_org;
    QString m_membreId;
    Json m_liste = Json::array();
    bool m_charge = false;
    bool m_enCours = false;
};

class ObjectifsMembre : public QWidget
{
    Q_OBJECT
public:
    ObjectifsMembre(EtatObjectifs *etat, objectifs::Epargne epargne, QWidget *parent = nullptr);

    const objectifs::Epargne &epargne() const { return m_epargne; }
    // The dialog then the insert.
    QCoro::Task<> ajouter();
    // The status change of a goal, applied at once.
    QCoro::Task<> statut(Json objectif, QString code);

private:
    void construire();

    QPointer<EtatObjectifs> m_etat;
    objectifs::Epargne m_epargne;
    QVBoxLayout *m_colonne;
};
