#pragma once
// The pieces the settings pages are made of: a page that scrolls one
// centred column of readable width under its bar, list rows that take the
// click and the keyboard, headings, notes, switch rows and the small
// icons of the entries.

#include "platform/ui/controles.h"
#include "platform/ui/page_defilante.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <functional>

class QIcon;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;
namespace ui {
class BarreApp;
class Interrupteur;
class TableRangees;
} // namespace ui

namespace reglages {

// The icon on a circular avatar of colour fond.
QLabel *avatarIcone(ui::Icone i, const QColor &couleur, const QColor &fond, QWidget *parent, int diametre = 40);

// A scrolling page of readable width whose content is built again whole:
// the subclass fills colonne() (its widgets parented to contenu()) in
// construire(), called again by reconstruire().
class PageReglage : public ui::PageDefilante
{
    Q_OBJECT
public:
    explicit PageReglage(const QString &titre, QWidget *parent = nullptr);
    void reconstruire() override;

protected:
    // Builds the content into colonne(); called by reconstruire().
    virtual void construire() = 0;
    QVBoxLayout *colonne() const { return corps(); }
    // Call at the end of the subclass's constructor.
    void demarrer();
};

// One list row: leading avatar, title, optional subtitle (one or more
// lines), optional chevron. The title is the button's text; Enter, Return
// and Space press it; a row without action is shown flat and takes no focus.
class Rangee : public QAbstractButton
{
    Q_OBJECT
public:
    Rangee(QWidget *avant, const QString &titre, const QString &sousTitre, bool chevron, QWidget *parent);
    QLabel *libelleTitre() const { return m_titre; }
    QLabel *libelleSousTitre() const { return m_sousTitre; }
    void definirActive(bool active);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QLabel *m_titre;
    QLabel *m_sousTitre = nullptr;
    bool m_active = true;
};

// A row with an action (action null: a flat row).
Rangee *rangee(QVBoxLayout *colonne, QWidget *parent, QWidget *avant, const QString &titre, const QString &sousTitre,
    std::function<void()> action, bool chevron = false);
// A heading ("entete" role), a small muted note, a divider.
QLabel *entete(QVBoxLayout *colonne, QWidget *parent, const QString &texte, const QColor &couleur = QColor());
QLabel *note(QVBoxLayout *colonne, QWidget *parent, const QString &texte);
void separateur(QVBoxLayout *colonne, QWidget *parent);
// A switch row: title, optional small subtitle, the switch at the right.
ui::Interrupteur *rangeeInterrupteur(QVBoxLayout *colonne, QWidget *parent, const QString &titre,
    const QString &sousTitre, bool valeur, std::function<void(bool)> changer);

// A list shown as a table across the column: rows of one height, long
// texts cut with "…" (whole in the cell's tooltip), Enter or a double
// click calls the table's activer. Headings give the columns; the first
// takes about a third of the width.
ui::TableRangees *tableListe(
    QVBoxLayout *colonne, QWidget *parent, const QString &nom, const QStringList &entetes, int rangees);
// A cell's text (and its tooltip); marque, when given, names what the icon
// says (read back with Qt::UserRole).
void cellule(
    ui::TableRangees *t, int r, int c, const QString &texte, const QIcon &icone, const QString &marque = QString());
// The row's menu on a right click or the menu key (and menuRangee() for
// Enter or a button): remplir(menu, row) adds the row's actions.
void menuRangees(ui::TableRangees *t, std::function<void(QMenu &, int)> remplir);
void menuRangee(ui::TableRangees *t, int r, const std::function<void(QMenu &, int)> &remplir);

// Closes every page above the navigator's first one.
void revenirAuDebut(QWidget *depuis);

} // namespace reglages
