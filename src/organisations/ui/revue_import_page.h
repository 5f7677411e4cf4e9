#pragma once
// The import review: the persons read from a file or a pasted list in a
// table with ticks, their duplicate reasons, a search, corrections, then the
// ticked persons added as members (one "membre" operation each, queued in
// batches).

#include "core/donnees_org.h"
#include "organisations/ajout_membres.h"
#include "organisations/revue_import.h"
#include "platform/ui/page_defilante.h"

#include <qcoro/qcorotask.h>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

class RevueImportPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    RevueImportPage(Json org, DonneesOrg donnees, ajout_membres::Lecture lecture, QString source, bool aCocher = true,
                    QWidget *parent = nullptr);

    const revue_import::Revue &revue() const { return m_revue; }
    QTableWidget *table() const { return m_table; }
    QCoro::Task<> corriger(int position);
    QCoro::Task<> ajouter();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void remplir();
    void actualiserActions();

    Json m_org;
    DonneesOrg m_donnees;
    QString m_source;
    revue_import::Revue m_revue;
    QLineEdit *m_recherche = nullptr;
    QTableWidget *m_table;
    QPushButton *m_ajouter;
    QToolButton *m_bascule;
    bool m_enCours = false;
    bool m_remplissage = false;
};
