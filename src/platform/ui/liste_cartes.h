#pragma once
// A list of hundreds of like cards (an icon, a bold title, a few lines of
// plain text), as many columns as the width holds, drawn by a delegate:
// only the cards in view are painted and nothing is measured per card, all
// of them sharing one height (their longest subtitle's lines). It takes the
// height of all its rows and leaves the scrolling to the page around it.
// The arrows move between cards; Enter or a click on a card says so
// (activated).

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QListView>
#include <QPixmap>

namespace ui {

struct CarteListe
{
    QString titre;
    QString sousTitre; // lines separated by '\n'
};

class ModeleCartes : public QAbstractListModel
{
public:
    static constexpr int kSousTitre = Qt::UserRole + 1;

    explicit ModeleCartes(QList<CarteListe> cartes, QObject *parent = nullptr);
    const QList<CarteListe> &cartes() const { return m_cartes; }
    int lignesSousTitre() const { return m_lignes; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CarteListe> m_cartes;
    int m_lignes = 0; // the most lines of a subtitle
};

class ListeCartes : public QListView
{
    Q_OBJECT
public:
    // Columns at least largeurMin wide, ecart apart; the icon drawn on each
    // card, the title in couleurTitre.
    ListeCartes(QList<CarteListe> cartes, const QPixmap &icone, const QColor &couleurTitre, int largeurMin, int ecart,
        QWidget *parent = nullptr);

    ModeleCartes *modele() const { return m_modele; }
    int colonnes(int largeur) const;
    int hauteurCarte() const;
    int largeurCellule(int largeur) const;
    // Where card i is drawn in the viewport (its grid cell without the gap).
    QRect rectCarte(const QRect &cellule) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    const QPixmap &icone() const { return m_icone; }
    const QColor &couleurTitre() const { return m_couleurTitre; }
    const QFont &policeTitre() const { return m_titre; }
    const QFont &policeSousTitre() const { return m_sousTitre; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void currentChanged(const QModelIndex &courant, const QModelIndex &avant) override;

private:
    void poserGrille();

    ModeleCartes *m_modele;
    QPixmap m_icone;
    QColor m_couleurTitre;
    int m_largeurMin, m_ecart;
    QFont m_titre, m_sousTitre;
};

} // namespace ui
