#pragma once
// One validated meeting: its summary with the money per currency, its cash
// control, what the next meeting was given, its expenses and its members,
// each with the receipt of the meeting and whether it was handed out. The
// report is offered from the bar at the bottom. Opened right after a
// validation, the page first archives the receipts of every member of the
// meeting, once. Nothing else is written here.

#include "documents/recu.h"
#include "pages/pageorg.h"

#include <functional>

class QPushButton;

class ReunionDetail : public PageOrg
{
    Q_OBJECT
public:
    ReunionDetail(Json org, QString reunionId, bool justeValidee, QWidget *parent = nullptr);

    // The archive step (recu::archiverRecus); tests replace it.
    using Archiver = std::function<QCoro::Task<>(QString, QList<DocNuvra>)>;
    void definirArchivage(Archiver archiver) { m_archiver = std::move(archiver); }

    QString reunionId() const { return m_reunionId; }
    bool recusArchives() const { return m_recusArchives; }
    // Hands the member's receipt to the share sheet, then reloads.
    QCoro::Task<> partagerRecu(QString membreId);
    QCoro::Task<> partagerRapport();

protected:
    void afficher(const DonneesOrg &d) override;

private:
    QCoro::Task<> archiver();
    void ouvrirFiche(const QString &membreId);

    QString m_reunionId;
    bool m_justeValidee;
    bool m_recusArchives = false;
    Archiver m_archiver;
    QPushButton *m_rapport = nullptr;
};
