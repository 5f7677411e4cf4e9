#pragma once
// The meetings hub of an organisation: a new meeting, the shortcuts a
// meeting day needs, what the last meeting planned for the next one, the
// members with their savings and shares, and the history of the meetings,
// each opening its detail. On a wide window the members and the history
// stand side by side. Every page opened from here reloads the hub when it
// closes; the hub also follows the store's changes.

#include "meetings/alertes.h"
#include "meetings/reunions.h"
#include "pages/pageorg.h"

class QPushButton;
class QVBoxLayout;

class ReunionsPage : public PageOrg
{
    Q_OBJECT
public:
    explicit ReunionsPage(Json org, QWidget *parent = nullptr);

    // Checks the right again, then opens the meeting page with the active members.
    QCoro::Task<> nouvelleReunion();
    QCoro::Task<> ouvrirReunion(QString reunionId);
    QCoro::Task<> ouvrirMembre(QString membreId);
    // The expense dialog, recording at once; reloads when an expense comes back.
    QCoro::Task<> nouvelleDepense();

protected:
    void afficher(const DonneesOrg &d) override;

private:
    // Pushes page and reloads when it is closed.
    QCoro::Task<> ouvrir(ui::Page *page);
    // Through the protected sections, then reloads whether it opened or not.
    QCoro::Task<> ouvrirP(QString rubrique, ui::Page *page, bool toujours = false);
    QCoro::Task<> ouvrirRaccourci(QString nom, QString rubrique, bool toujours);

    // The parts of the page, top to bottom.
    void boutonNouvelleReunion(const Json &actifs);
    void raccourcis(const VueDonnees &bundle, int nonInfo);
    void carteProchaine(const VueDonnees &bundle);
    QVBoxLayout *colonneMembres(const DonneesOrg &d, const VueDonnees &bundle, const Json &actifs,
        const QList<alertes::AlertesMembre> &parMembre, const reunions::Decimales &dec);
    QVBoxLayout *colonneHistorique(const VueDonnees &bundle, const reunions::Decimales &dec);

    QPushButton *m_nouvelle = nullptr;
};
