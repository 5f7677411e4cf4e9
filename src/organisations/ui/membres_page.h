#pragma once
// The member list of an organisation: a table of the active members
// (number, name, phone, shares, savings, state) with a search from 7
// members, opening a member's page, and adding members (button, Ctrl+N, a
// file dropped on the page, Ctrl+V of a pasted list).

#include "pages/pageorg.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

#include <memory>

class QPushButton;
struct LignesMembres;

class MembresPage : public PageOrg
{
    Q_OBJECT
public:
    explicit MembresPage(Json org, QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    QCoro::Task<> ajouter();
    // Opens the member's page and reloads when it closes.
    QCoro::Task<> ouvrir(QString membreId);
    // A file given by drag and drop goes straight to the file path.
    QCoro::Task<> ajouterFichier(QString chemin);
    // Ctrl+V outside a text field: the pasted-list dialog, filled.
    QCoro::Task<> collerListe(QString texte);

protected:
    void afficher(const DonneesOrg &d) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    enum class Voie { Choix, Fichier, Liste };
    QCoro::Task<> ajouterPar(Voie voie, QString valeur);
    void remplir();
    // Builds the cells of the lines up to jusqua (excluded) not built yet.
    void construire(int jusqua);
    // Builds the next lines at the next turn of the event loop.
    void poursuivre();
    bool peutAjouter();

    QString m_recherche;
    // The body is built anew at each load: these fall to null then.
    QPointer<QLineEdit> m_champ;
    QPointer<QTableWidget> m_table;
    // The lines of the last filling; the cells of the first m_construites
    // are built (a list of thousands shows its first lines without waiting
    // for the others).
    std::shared_ptr<const LignesMembres> m_lignes;
    int m_construites = 0;
    int m_remplissage = 0;
    // Whether the search field had the focus (kept across a reload).
    bool m_focusRecherche = false;
    // Loaded while covered by another page: laid out when shown again.
    bool m_differe = false;
    int m_retours = 0; // reloads made on showing again

    QPushButton *m_bouton = nullptr;
    bool m_enCours = false;
};
