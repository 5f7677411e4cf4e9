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
class QTableView;
class QToolButton;
class ModeleRevue;

namespace ui {
class DialogueSaisie;
}

// The box that says how many members the import added and what remains to
// fill in their records ("dialogueResume"), over parent, not yet shown.
ui::DialogueSaisie *boiteResumeImport(QWidget *parent, int ajoutes, const QStringList &requis);

class RevueImportPage : public ui::PageDefilante
{
    Q_OBJECT
public:
    // revue: prepared away from the window (ajout_membres::preparer);
    // ecartees: the rows of the source that gave nobody.
    RevueImportPage(Json org, DonneesOrg donnees, revue_import::Revue revue, int ecartees, QString source,
        QWidget *parent = nullptr);

    const revue_import::Revue &revue() const { return m_revue; }
    // The rows are drawn from the review as they come into view: a list of a
    // hundred thousand persons costs no more to show than a short one.
    QTableView *table() const { return m_table; }
    QCoro::Task<> corriger(int position);
    QCoro::Task<> ajouter();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void remplir();
    // As tall as its rows, at most down to the window's foot: a short list
    // shows whole, a long one scrolls inside the table, which fills the page.
    void ajusterHauteur();
    void actualiserActions();

    Json m_org;
    DonneesOrg m_donnees;
    QString m_source;
    revue_import::Revue m_revue;
    QLineEdit *m_recherche = nullptr;
    ModeleRevue *m_modele;
    QTableView *m_table;
    QPushButton *m_ajouter;
    QToolButton *m_bascule;
    bool m_enCours = false;
};
