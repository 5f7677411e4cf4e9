#pragma once
// "Alertes et irrégularités": every alert of one organisation as the alerts
// engine computes it, the organisation-wide ones first, then one card per
// member concerned (the most severe first), with a filter on grave alerts.
// It only reads: it checks no right and writes nothing. A member's card
// opens the member's sheet, and the page reloads when that sheet closes.

#include "meetings/alertes.h"
#include "pages/pageorg.h"

#include <QPointer>

class QButtonGroup;
class QLayout;

class AlertesPage : public PageOrg
{
    Q_OBJECT
public:
    explicit AlertesPage(Json org, QWidget *parent = nullptr);

    bool gravesSeules() const { return m_gravesSeules; }
    // Choosing a chip: false "Toutes", true "Graves".
    void filtrer(bool gravesSeules);
    // What the last draw showed.
    const alertes::VuePage &vue() const { return m_vue; }
    // Member cards built so far: the grid builds more as it scrolls.
    int cartesConstruites() const { return elementsConstruits(); }
    void construireTout();

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void dessiner();
    void construireCarte(int i);
    QCoro::Task<> ouvrirMembre(QString membreId);

    bool m_gravesSeules = false;
    QList<Alerte> m_alertes;
    alertes::VuePage m_vue;
    QPointer<QLayout> m_grille;
};
