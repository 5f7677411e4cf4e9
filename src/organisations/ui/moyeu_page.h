#pragma once
// The hub of one organisation: its header, the cards that need attention,
// the section tiles, and the tabs (home, meetings, members, "Plus"). Every
// page of the organisation is opened from here through the registry, behind
// the protected-section gate or a right check when its entry asks for one.

#include "organisations/moyeu.h"
#include "pages/pageorg.h"
#include "pages/registre.h"

#include <QPointer>

class QFrame;
class QLabel;
namespace ui {
class NavigationBas;
}

class OrgPage : public PageOrg
{
    Q_OBJECT
public:
    explicit OrgPage(Json org, QWidget *parent = nullptr);
    ~OrgPage() override;

    // Opens page over the hub: behind the gate when a section is given or
    // toujours is set; reloads once it is closed or the gate refused it.
    QCoro::Task<> ouvrir(ui::Page *page, QString rubrique = {}, bool toujours = false);
    // Downloads the organisation again, then reloads (a failure is said).
    QCoro::Task<> actualiser();
    // Runs the entry: its right check, then its page through ouvrir().
    QCoro::Task<> activer(moyeu::Entree entree);
    // Chooses the tab at that position of the bottom navigation.
    QCoro::Task<> choisirDestination(int position);
    // The home cards' adding of members: the right, the adding, a reload.
    QCoro::Task<> ajouterMembresAccueil();

    int onglet() const { return m_onglet; }
    const moyeu::Contexte &contexte() const { return m_contexte; }

protected:
    void afficher(const DonneesOrg &d) override;
    void afficherEtat(const QString &texte, bool echec) override;
    void resizeEvent(QResizeEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void construire(const DonneesOrg *d, const QString &etat, bool echec);
    void construireAccueil(const DonneesOrg *d, const QString &etat, bool echec, const QList<QString> &alertesGraves);
    void construirePlus();
    void placerOnglet(const QList<int> &disponibles);
    QWidget *entete(const DonneesOrg *d);
    QWidget *grille(const QList<moyeu::Entree> &entrees);
    QWidget *ligne(const moyeu::Entree &e);
    // Shows the notice once the message area is free (a bar said there
    // keeps its place); dropped when the hub is no longer in sight.
    void montrerNotice(const QString &texte);
    void placerNotice();
    QString titreOnglet() const;
    // What the home cards made through the registry are given.
    registre::ContexteCarte contexteCarte(const DonneesOrg *d);

    moyeu::Contexte m_contexte;
    int m_onglet = 0;
    int m_ongletHote = -1;
    QWidget *m_hote;
    QPointer<ui::Page> m_sousPage;
    QPointer<ui::NavigationBas> m_navigation;
    QPointer<QFrame> m_notice;
    // This opening noted the organisation's notice as said.
    bool m_noticeNotee = false;
    // Under the body while the notice shows, as tall as it: the notice
    // stands there and covers no row.
    QWidget *m_placeNotice;
};
