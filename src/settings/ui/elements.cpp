/*
 * Builds what the settings pages show: a base page that can empty and refill its column, and free
 * functions that append rows, headings, switches and tables to it. A subclass's constructor ends
 * with demarrer(), which runs reconstruire(); that drops the old widgets and calls the subclass's
 * construire() to add new ones. The parent passed to each function owns the widgets, while the
 * column only places them, so a rebuild clears the two separately. Callbacks live in connections
 * bound to the row, switch or table, and end with it.
 */
#include "settings/ui/elements.h"
#include "platform/ui/texte.h"

#include "base/theme.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "pages/table_rangees.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace reglages {

namespace {
constexpr int kLargeurLisible = 760;

} // namespace

QLabel *avatarIcone(ui::Icone i, const QColor &couleur, const QColor &fond, QWidget *parent, int diametre)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(diametre, diametre);
    l->setAlignment(Qt::AlignCenter);
    // The icon takes 11/20 of the disc in whole pixels: a diameter of 40 gives an icon of 22.
    l->setPixmap(ui::imageIcone(i, couleur, diametre * 11 / 20));
    // A radius of half the side turns the square label into a disc: 40 gives 20.
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(ui::css(fond)).arg(diametre / 2));
    return l;
}

// --- Page -------------------------------------------------------------------------------

PageReglage::PageReglage(const QString &titre, QWidget *parent) : ui::PageDefilante(titre, parent, kLargeurLisible)
{
    corps()->setContentsMargins(24, 16, 24, 24);
    corps()->setSpacing(8);
    // Escape goes back, as the bar's back button does (ignored on a root page).
    auto *retour = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut acts only while the focus is in this page or one of its children, so Escape
    // pressed elsewhere in the window does not close it.
    retour->setContext(Qt::WidgetWithChildrenShortcut);
    connect(retour, &QShortcut::activated, this, [this] { fermer(); });
}

// Kept out of the constructor because construire() is pure virtual: while PageReglage is being
// constructed the subclass's version cannot be reached yet.
void PageReglage::demarrer()
{
    reconstruire();
}

void PageReglage::reconstruire()
{
    // The scroll position survives a rebuild (a switch flipped far down the page).
    const int position = defilement()->verticalScrollBar()->value();
    // The old content leaves the page at once but is deleted later: a switch
    // of it may be the one calling.
    while (QLayoutItem *item = corps()->takeAt(0))
        delete item;
    // Deleting the layout items above leaves their widgets alive under contenu(), so they are
    // removed here. Direct children are enough: whatever they contain goes with them.
    for (QWidget *ancien : contenu()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        ancien->hide();
        // Detached now, so that the old widgets are no longer among contenu()'s children when
        // construire() adds the new ones. They are hidden first because a widget without a parent
        // is a window of its own.
        ancien->setParent(nullptr);
        ancien->deleteLater();
    }
    construire();
    // The stretch takes the spare height, which keeps a short page's rows together at the top.
    corps()->addStretch(1);
    montrerCorps();
    // Set last, once the new content is in place. The bar clamps the value to its range, so a
    // position past the end of a shorter page stops at the maximum.
    defilement()->verticalScrollBar()->setValue(position);
}

// --- Rows ---------------------------------------------------------------------------------

Rangee::Rangee(QWidget *avant, const QString &titre, const QString &sousTitre, bool chevron, QWidget *parent)
    : QAbstractButton(parent)
{
    // The button's text is not painted by paintEvent(), the labels below show it. It is still set
    // so that code and assistive tools can identify the row.
    setText(titre);
    setAccessibleName(titre);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *r = new QHBoxLayout(this);
    r->setContentsMargins(12, 8, 12, 8);
    r->setSpacing(14);
    if (avant) {
        avant->setParent(this);
        // The row must receive the mouse itself, so the avatar and the labels let it through;
        // hovering or clicking over them counts as over the row.
        avant->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(avant, 0, Qt::AlignVCenter);
    }
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    m_titre = new QLabel(titre, this);
    m_titre->setWordWrap(true);
    m_titre->setFont(ui::police(1.0, QFont::Medium));
    ui::teinter(m_titre, theme::texte());
    m_titre->setAttribute(Qt::WA_TransparentForMouseEvents);
    textes->addWidget(m_titre);
    if (!sousTitre.isEmpty()) {
        m_sousTitre = new QLabel(sousTitre, this);
        m_sousTitre->setWordWrap(true);
        m_sousTitre->setFont(ui::police(0.86));
        ui::teinter(m_sousTitre, theme::gris());
        m_sousTitre->setAttribute(Qt::WA_TransparentForMouseEvents);
        textes->addWidget(m_sousTitre);
    }
    r->addLayout(textes, 1);
    if (chevron) {
        auto *c = new QLabel(QStringLiteral("›"), this);
        c->setFont(ui::police(1.5));
        ui::teinter(c, theme::gris());
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(c, 0, Qt::AlignVCenter);
    }
}

// Changes the cursor, the focus, the highlight and the Enter key, but does not disable the widget.
// The mouse can still emit clicked, which has no effect on a row made by rangee() without an
// action, since nothing is connected.
void Rangee::definirActive(bool active)
{
    m_active = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
}

QSize Rangee::sizeHint() const
{
    return layout()->sizeHint();
}
QSize Rangee::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void Rangee::paintEvent(QPaintEvent *)
{
    if (!m_active)
        return;
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    // At rest nothing is painted and the page shows through. A press gives the denser fill (200
    // against 120), and the outline is kept for the keyboard focus.
    if (underMouse() || isDown() || hasFocus()) {
        QColor fond = theme::couleurDoux();
        fond.setAlpha(isDown() ? 200 : 120);
        g.setPen(hasFocus() ? QPen(theme::em(), 1.5) : Qt::NoPen);
        g.setBrush(fond);
        // Inset by one pixel so that the 1.5 pen, which spreads 0.75 on each side of the edge, is
        // not cut: a row of 300 by 50 gets a shape of 298 by 48.
        g.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
}

void Rangee::keyPressEvent(QKeyEvent *e)
{
    // Only Enter and Return are handled here; the other keys, Space among them, keep the base
    // button's behaviour.
    if (m_active && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

Rangee *rangee(QVBoxLayout *colonne, QWidget *parent, QWidget *avant, const QString &titre, const QString &sousTitre,
    std::function<void()> action, bool chevron)
{
    auto *r = new Rangee(avant, titre, sousTitre, chevron, parent);
    // The action is tested before it is moved into the connection. It may rebuild the page that
    // holds this row, because reconstruire() deletes old widgets later and not during the click.
    if (action)
        QObject::connect(r, &QAbstractButton::clicked, r, [action = std::move(action)] { action(); });
    else
        r->definirActive(false);
    colonne->addWidget(r);
    return r;
}

QLabel *entete(QVBoxLayout *colonne, QWidget *parent, const QString &texte, const QColor &couleur)
{
    auto *l = ui::texte(ui::Role::Intertitre, texte, parent, couleur);
    colonne->addSpacing(8);
    colonne->addWidget(l);
    return l;
}

QLabel *note(QVBoxLayout *colonne, QWidget *parent, const QString &texte)
{
    auto *l = ui::texte(ui::Role::PetiteNote, texte, parent);
    colonne->addWidget(l);
    return l;
}

void separateur(QVBoxLayout *colonne, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFixedHeight(1);
    // Without a border the frame draws no line of its own, and only the one-pixel background is
    // seen.
    f->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ui::css(theme::gris().lighter(160))));
    colonne->addSpacing(6);
    colonne->addWidget(f);
    colonne->addSpacing(6);
}

ui::Interrupteur *rangeeInterrupteur(QVBoxLayout *colonne, QWidget *parent, const QString &titre,
    const QString &sousTitre, bool valeur, std::function<void(bool)> changer)
{
    auto *ligne = new QWidget(parent);
    auto *r = new QHBoxLayout(ligne);
    r->setContentsMargins(12, 4, 12, 4);
    r->setSpacing(14);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *t = new QLabel(titre, ligne);
    t->setWordWrap(true);
    ui::teinter(t, theme::texte());
    textes->addWidget(t);
    if (!sousTitre.isEmpty()) {
        auto *s = new QLabel(sousTitre, ligne);
        s->setWordWrap(true);
        s->setFont(ui::police(0.86));
        ui::teinter(s, theme::gris());
        textes->addWidget(s);
    }
    r->addLayout(textes, 1);
    auto *inter = new ui::Interrupteur(ligne);
    // Set before toggled is connected, so that showing the stored value does not call changer as
    // if the user had flipped the switch.
    inter->setChecked(valeur);
    inter->setAccessibleName(titre);
    inter->setText(titre);
    inter->setFocusPolicy(Qt::StrongFocus);
    r->addWidget(inter, 0, Qt::AlignVCenter);
    QObject::connect(inter, &QAbstractButton::toggled, inter, [changer = std::move(changer)](bool v) { changer(v); });
    colonne->addWidget(ligne);
    return inter;
}

void revenirAuDebut(QWidget *depuis)
{
    // Looked up once, before the loop, because depuis may itself be one of the pages closed. From
    // a depth of 3 the loop closes two pages and stops at 1.
    ui::Navigateur *nav = ui::Navigateur::de(depuis);
    if (!nav)
        return;
    while (nav->profondeur() > 1) {
        ui::Page *haut = nav->courante();
        const int avant = nav->profondeur();
        if (!haut)
            break;
        haut->fermer();
        if (nav->profondeur() == avant)
            break; // a page that refuses to close (root) ends it
    }
}

ui::TableRangees *tableListe(
    QVBoxLayout *colonne, QWidget *parent, const QString &nom, const QStringList &entetes, int rangees)
{
    const int n = int(entetes.size());
    // Shares the width among the columns, the last one taking the remainder of the division so
    // that the sum is exact. With 4 columns and 1000 pixels: 333 for the first, 667 left, then
    // 222, 222 and 223. With 3 columns and 300 pixels the first is raised from 100 to 120, and the
    // others get 90 each. A single column takes the whole width.
    const auto largeurs = [n](int large) {
        QList<int> l;
        if (n <= 1)
            return QList<int>{large};
        const int premiere = std::clamp(large / 3, 120, 360);
        l << premiere;
        const int reste = large - premiere;
        for (int c = 1; c < n; ++c)
            l << (c + 1 < n ? reste / (n - 1) : reste - (reste / (n - 1)) * (n - 2));
        return l;
    };
    auto *t = new ui::TableRangees(rangees, n, largeurs, parent);
    t->setObjectName(nom);
    t->setHorizontalHeaderLabels(entetes);
    t->setIconSize(QSize(24, 24));
    colonne->addWidget(t);
    // Gives the keyboard a row to start from; an empty table keeps no current row.
    if (rangees > 0)
        t->setCurrentCell(0, 0);
    return t;
}

void cellule(ui::TableRangees *t, int r, int c, const QString &texte, const QIcon &icone, const QString &marque)
{
    auto *it = new QTableWidgetItem(icone, texte);
    it->setToolTip(texte);
    if (!marque.isEmpty()) {
        // Stored twice: one role for code that reads the mark back, the other for screen readers,
        // which cannot see the icon.
        it->setData(Qt::UserRole, marque);
        it->setData(Qt::AccessibleDescriptionRole, marque);
    }
    it->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    t->setItem(r, c, it);
}

void menuRangee(ui::TableRangees *t, int r, const std::function<void(QMenu &, int)> &remplir)
{
    // Also stops the -1 that an empty table gives as its current row.
    if (r < 0 || r >= t->rowCount())
        return;
    // The row becomes current before the menu opens, so the user sees which one the actions
    // concern.
    t->setCurrentCell(r, 0);
    QMenu menu(t);
    remplir(menu, r);
    const QRect zone = t->visualRect(t->model()->index(r, 0));
    // Blocks until the menu closes, which lets it live on the stack. It opens at the middle of the
    // row's first cell, or at the viewport's corner when that cell has no visible rectangle.
    menu.exec(t->viewport()->mapToGlobal(zone.isValid() ? zone.center() : QPoint(0, 0)));
}

void menuRangees(ui::TableRangees *t, std::function<void(QMenu &, int)> remplir)
{
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(t, &QWidget::customContextMenuRequested, t, [t, remplir](const QPoint &pos) {
        // The position is in viewport coordinates, as rowAt() expects. Below the last row it gives
        // -1, and the current row is used instead.
        const int r = t->rowAt(pos.y());
        menuRangee(t, r >= 0 ? r : t->currentRow(), remplir);
    });
}

} // namespace reglages
