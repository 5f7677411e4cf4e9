#pragma once
// The archive of an organisation's receipts and documents: newest first,
// a search on the member's name or the title, the chips "Tous" and
// "Non envoyés", and any row handed out again through the share sheet.

#include "base/json.h"
#include "documents/archive_recus.h"
#include "platform/ui/navigation.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
namespace ui {
class Puce;
}

class ArchiveRecusPage : public ui::Page
{
    Q_OBJECT
public:
    explicit ArchiveRecusPage(Json org, QWidget *parent = nullptr);
    // Loads the bundle again; the list stays shown meanwhile.
    void recharger();
    // Hands the row at index of the list shown out again, then reloads.
    QCoro::Task<> rouvrir(int index);
    const archive_recus::Vue &vue() const { return m_vue; }

private:
    QCoro::Task<> charger();
    void afficher();

    Json m_org;
    Json m_donnees;               // null until the first load completes
    bool m_nonEnvoyesSeuls = false;
    archive_recus::Vue m_vue;
    QStackedWidget *m_etats;      // loading, failure, list
    QLabel *m_echec;
    QLineEdit *m_recherche;
    ui::Puce *m_tous;
    ui::Puce *m_nonEnvoyes;
    QStackedWidget *m_liste;      // table, or the empty state
    QTableWidget *m_table;
    QLabel *m_vide;
};
