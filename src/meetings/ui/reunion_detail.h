#pragma once
// One validated meeting: its summary with the money per currency, its cash
// control, what the next meeting was given, its expenses and its members,
// each with the receipt of the meeting and whether it was handed out. The
// report is offered from the bar at the bottom. Opened right after a
// validation, it says so above the rest (the receipts were archived with the
// meeting). Nothing is written here but a receipt's sent state.

#include "documents/recu.h"
#include "pages/pageorg.h"

class QPushButton;

class ReunionDetail : public PageOrg
{
    Q_OBJECT
public:
    ReunionDetail(Json org, QString reunionId, bool justeValidee, QWidget *parent = nullptr);
    // What the cards of the page read, gathered once per display.
    struct Vue;

    QString reunionId() const { return m_reunionId; }
    // Hands the member's receipt to the share sheet, then reloads.
    QCoro::Task<> partagerRecu(QString membreId);
    QCoro::Task<> partagerRapport();

protected:
    void afficher(const DonneesOrg &d) override;

private:
    void ouvrirFiche(const QString &membreId);
    void listeMembres(const Vue &v);

    QString m_reunionId;
    bool m_justeValidee;
    QPushButton *m_rapport = nullptr;
};
