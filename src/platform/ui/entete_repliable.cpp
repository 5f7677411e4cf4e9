/*
 * Draws a heading on two lines when its column is too narrow for one. Sizing and drawing share one
 * split, measured in the same bold font, so the room asked for fits the text drawn. The size
 * request covers two lines whenever a split helps, while the drawing step splits only at a width
 * below the base class's one-line width.
 */
#include "platform/ui/entete_repliable.h"

#include <QStyleOption>
#include <QTableView>

#include <algorithm>

namespace ui {

EnteteRepliable::EnteteRepliable(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // As the table's own heading.
    setSectionsClickable(true);
    setHighlightSections(true);
}

EnteteRepliable *EnteteRepliable::installer(QTableView *t)
{
    // The table is its parent and so deletes it; callers only borrow the pointer.
    auto *e = new EnteteRepliable(t);
    t->setHorizontalHeader(e);
    return e;
}

QString EnteteRepliable::texte(int colonne) const
{
    return model() ? model()->headerData(colonne, orientation(), Qt::DisplayRole).toString() : QString();
}

// The heading measures its texts in bold (a highlighted heading is bold).
QFontMetrics EnteteRepliable::mesures() const
{
    QFont f = font();
    f.setBold(true);
    return QFontMetrics(f);
}

QString EnteteRepliable::enDeuxLignes(const QString &texte, const QFontMetrics &m)
{
    QString meilleur = texte;
    int largeur = m.horizontalAdvance(texte);
    // Tries each space in turn: halves of 30 and 80 count as 80, then 60 and 50 as 60, which wins.
    // On a tie the earlier split stays.
    for (qsizetype i = texte.indexOf(u' '); i > 0; i = texte.indexOf(u' ', i + 1)) {
        const QString a = texte.left(i), b = texte.mid(i + 1);
        const int l = std::max(m.horizontalAdvance(a), m.horizontalAdvance(b));
        if (l < largeur) {
            largeur = l;
            meilleur = a + u'\n' + b;
        }
    }
    return meilleur;
}

QSize EnteteRepliable::sectionSizeFromContents(int colonne) const
{
    QSize s = QHeaderView::sectionSizeFromContents(colonne);
    const QString t = texte(colonne);
    const QFontMetrics m = mesures();
    const QString deux = enDeuxLignes(t, m);
    if (deux == t)
        return s;
    const qsizetype coupure = deux.indexOf(u'\n');
    const int etroit = std::max(m.horizontalAdvance(deux.left(coupure)), m.horizontalAdvance(deux.mid(coupure + 1)));
    // Only the difference comes off, which keeps the base class's margins: a text of 100 split
    // into 60 and 35 asks 40 less.
    s.rwidth() -= m.horizontalAdvance(t) - etroit;
    s.rheight() += m.lineSpacing();
    return s;
}

bool EnteteRepliable::replie(int colonne) const
{
    const QString t = texte(colonne);
    if (!t.contains(u' '))
        return false;
    // One line while the column holds it with the heading's margins.
    const QSize uneLigne = QHeaderView::sectionSizeFromContents(colonne);
    // Measured against the base class's width, since the override's is already that of two lines.
    return sectionSize(colonne) < uneLigne.width();
}

void EnteteRepliable::initStyleOptionForIndex(QStyleOptionHeader *option, int colonne) const
{
    QHeaderView::initStyleOptionForIndex(option, colonne);
    if (!replie(colonne))
        return;
    option->text = enDeuxLignes(option->text, mesures());
    // Two whole lines: an elided text would be cut at the first line's end.
    if (auto *v2 = qstyleoption_cast<QStyleOptionHeaderV2 *>(option))
        v2->textElideMode = Qt::ElideNone;
}

} // namespace ui
