#pragma once
// "Alertes et irrégularités": every alert of one organisation as the alerts
// engine computes it, the organisation-wide ones first, then one card per
// member concerned (the most severe first), with a filter on grave alerts.
// It only reads: it checks no right and writes nothing. A member's card
// opens the member's sheet, and the page reloads when that sheet closes.
//
// The member cards are a view over a model, painted by a delegate: only the
// cards in sight are drawn, and a card's texts are measured, never laid out
// as widgets.

#include "meetings/alertes.h"
#include "pages/pageorg.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRect>

#include <utility>
#include <vector>

class QButtonGroup;
class QLayout;

namespace alertes_ui {

// Where a member card's parts are drawn within a card of that width, its
// top-left corner at (0, 0): the number's disc, the name, the chevron, and
// per alert its glyph and its wrapped message.
struct MiseEnPageCarte
{
    QRect badge, nom, chevron;
    QList<QRect> icones, textes;
    int hauteur = 0;
};
// The texts' one-line sizes, kept across widths (for the same fonts): a
// message that fits on one line at a width is not laid out again.
using TaillesLignes = QHash<QString, QSize>;
MiseEnPageCarte miseEnPageCarte(const alertes::VuePage::Membre &membre, int largeur, const QFont &policeNom,
    const QFont &policeTexte, TaillesLignes *lignes = nullptr);

// The member cards shown: rowCount() grows as the page builds its lots.
class ModeleAlertes : public QAbstractListModel
{
public:
    // The member's id, its numero (as a text), its alerts.
    static constexpr int kId = Qt::UserRole + 1;
    static constexpr int kNumero = Qt::UserRole + 2;

    explicit ModeleAlertes(QList<alertes::VuePage::Membre> membres, QObject *parent = nullptr);
    const alertes::VuePage::Membre &membre(int i) const { return m_membres[i]; }
    // One more card shown.
    void montrerSuivant();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<alertes::VuePage::Membre> m_membres;
    int m_montres = 0;
};

// The member cards in as many columns of at least 340 pixels as the width
// holds, each row's cards as tall as its tallest, the whole as tall as its
// rows (the page around it scrolls). The arrows move between cards; a click,
// Enter or Space chooses one.
class GrilleAlertes : public QAbstractItemView
{
    Q_OBJECT
public:
    static constexpr int kLargeurMin = 340, kEcart = 12;

    explicit GrilleAlertes(ModeleAlertes *modele, QWidget *parent = nullptr);
    ModeleAlertes *modele() const { return m_modele; }
    int colonnes(int largeur) const;
    const QFont &policeNom() const { return m_nom; }
    const QFont &policeTexte() const { return m_texte; }
    // A card's layout at the current width.
    const MiseEnPageCarte &miseEnPage(int rang) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

signals:
    void carteChoisie(const QModelIndex &index);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return 0; }
    bool isIndexHidden(const QModelIndex &) const override { return false; }
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // The cards' places for that width (kept until the width, the cards or
    // the fonts change).
    struct Grille
    {
        int largeur = -1;
        int colonnes = 1;
        std::vector<QRect> cartes;
        std::vector<MiseEnPageCarte> mises;
        int hauteur = 0;
    };
    const Grille &grille(int largeur) const;
    // Card rang measured at that width.
    const MiseEnPageCarte &mesure(int rang, int largeurCarte) const;
    void oublier();

    ModeleAlertes *m_modele;
    QFont m_nom, m_texte;
    mutable Grille m_grille;
    // Per card width, the cards measured there (hauteur < 0: not yet).
    mutable std::vector<std::pair<int, std::vector<MiseEnPageCarte>>> m_mesures;
    mutable TaillesLignes m_lignes;
    QPersistentModelIndex m_appuye;
};

} // namespace alertes_ui

class AlertesPage : public PageOrg
{
    Q_OBJECT
public:
    explicit AlertesPage(Json org, QWidget *parent = nullptr);

    bool gravesSeules() const { return m_gravesSeules; }
    // Choosing a chip: false "Toutes", true "Graves".
    void filtrer(bool gravesSeules);
    // What the last draw showed.
    const alertes::VuePage &vue() const { return m_vue; }
    // Member cards shown so far: the grid shows more as the page scrolls.
    int cartesConstruites() const { return elementsConstruits(); }
    void construireTout();
    // The member cards (null when none).
    alertes_ui::GrilleAlertes *grille() const { return m_grille; }

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    void dessiner();
    QCoro::Task<> ouvrirMembre(QString membreId);

    bool m_gravesSeules = false;
    QList<Alerte> m_alertes;
    alertes::VuePage m_vue;
    QPointer<alertes_ui::GrilleAlertes> m_grille;
};
