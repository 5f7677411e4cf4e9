#pragma once
// "Mes organisations": the home page after sign-in. The organisations as a
// list or a grid, with a search field from 5 organisations, three sorts, a
// menu per organisation, and a bottom bar with the trash and the settings.

#include "base/json.h"
#include "platform/ui/navigation.h"

#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLineEdit;
class QMenu;
class QToolButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
namespace ui {
class BarreApp;
class BoutonFlottant;
class NavigationBas;
} // namespace ui

class Accueil : public ui::Page
{
    Q_OBJECT
public:
    explicit Accueil(QWidget *parent = nullptr);
    ~Accueil() override;

    // The rows kept by the search (trimmed, lower-cased, contained in the
    // lower-cased name) in the order of the sort key ("recent", "type", or
    // by name for any other key); texts compare code by code.
    static Json choisir(const Json &orgs, const QString &recherche, const QString &tri);
    // The subtitle of a list tile.
    static QString sousTitre(const Json &org);

    void recharger();
    void choisirOnglet(int index);
    void basculerVue();
    void choisirTri(const QString &tri);

    // What the page shows now (for its tests).
    QLineEdit *champRecherche() const { return m_recherche; }
    QStringList nomsAffiches() const;
    QString messageAffiche() const;
    ui::BoutonFlottant *boutonFlottant() const { return m_flottant; }
    ui::NavigationBas *navigation() const { return m_navigation; }
    ui::BarreApp *barre() const { return m_barre; }
    int onglet() const { return m_onglet; }
    bool chargementEnCours() const { return m_enCours; }
    void reconstruire() override;
    // Grid columns for a content width: a card needs about 220 px; 2 to 4.
    static int colonnesGrille(int largeur);

    QCoro::Task<> ouvrir(Json org);
    QCoro::Task<> menuOrg(Json org);
    QCoro::Task<> creer();
    QCoro::Task<> rejoindre();
    QCoro::Task<> pousserPuisRecharger(ui::Page *page, bool recharger);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QCoro::Task<> charger();
    void actualiserBoutonVue();
    QMenu *nouveauMenu();
    void montrerSous(QMenu *menu, QWidget *source);
    void construireListe();
    QWidget *tuileOrg(const Json &org);
    QWidget *carteOrg(const Json &org);
    void construireOnglet0();
    void montrerMenu();
    void montrerTris();
    void teindreNavigation();

    std::optional<Json> m_lignes; // the last list read
    bool m_echec = false;
    bool m_enCours = false;
    int m_generation = 0;
    QString m_texteRecherche;
    int m_onglet = 0;

    QStackedWidget *m_onglets;
    QWidget *m_page0;
    ui::BarreApp *m_barre = nullptr;
    QToolButton *m_vue = nullptr;
    QBoxLayout *m_colonne = nullptr;
    int m_colonnesGrille = 2;
    QLineEdit *m_recherche = nullptr;
    QScrollArea *m_zone = nullptr;
    QWidget *m_contenu = nullptr;
    ui::BoutonFlottant *m_flottant = nullptr;
    ui::NavigationBas *m_navigation;
    QWidget *m_corbeille = nullptr;
    QWidget *m_parametres = nullptr;
    QStringList m_noms;
    QString m_message;
};
