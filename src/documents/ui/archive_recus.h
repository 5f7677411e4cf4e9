#pragma once
// The archive of an organisation's receipts and documents: newest first,
// a search on the member's name or the title, the chips "Tous" and
// "Non envoyés", and any row handed out again through the share sheet.
// It follows the sync runs like every page over an organisation.

#include "documents/archive_recus.h"
#include "pages/pageorg.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
namespace ui {
class Puce;
}

class ArchiveRecusPage : public PageOrg
{
    Q_OBJECT
public:
    explicit ArchiveRecusPage(Json org, QWidget *parent = nullptr);
    // Hands the row at index of the list shown out again, then reloads.
    QCoro::Task<> rouvrir(int index);
    const archive_recus::Vue &vue() const { return m_vue; }

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    // The rows for the chip and the search, from the last load.
    void filtrer();

    Json m_donnees; // the bundle's keys but the movements
    bool m_nonEnvoyesSeuls = false;
    archive_recus::Vue m_vue;
    // The search and the chips stay over the list while it scrolls and
    // across reloads (a sync run must not take the typing away).
    QWidget *m_filtres;
    QLineEdit *m_recherche;
    ui::Puce *m_tous;
    ui::Puce *m_nonEnvoyes;
    QPointer<QStackedWidget> m_liste; // table, or the empty state
    QPointer<QTableWidget> m_table;
};
