#include "platform/ui/texte_lignes.h"

#include "platform/ui/style.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace ui {

TexteLignes::TexteLignes(const QString &texte, QWidget *parent) : QLabel(parent)
{
    // Plain text: what it shows may come from outside (a name, a note).
    setTextFormat(Qt::PlainText);
    setText(texte);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TexteLignes::sizeHint() const
{
    // The width from the longest line's length, without shaping it: the
    // layout gives these texts the card's width anyway.
    const QFontMetrics m(font());
    const QString t = text();
    qsizetype plusLongue = 0, debut = 0, lignes = 1;
    for (qsizetype i = 0; i <= t.size(); ++i)
        if (i == t.size() || t[i] == u'\n') {
            plusLongue = std::max(plusLongue, i - debut);
            debut = i + 1;
            if (i < t.size())
                ++lignes;
        }
    const QMargins c = contentsMargins();
    return {int(plusLongue) * m.averageCharWidth() + c.left() + c.right(),
        int(lignes) * m.lineSpacing() + c.top() + c.bottom()};
}

QSize TexteLignes::minimumSizeHint() const
{
    return {40, sizeHint().height()};
}

bool TexteLignes::coupe() const
{
    const QFontMetrics m(font());
    const int large = contentsRect().width();
    for (const QString &l : text().split(u'\n'))
        if (m.horizontalAdvance(l) > large)
            return true;
    return false;
}

bool TexteLignes::event(QEvent *e)
{
    // The whole text only when some of it is cut.
    if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (coupe())
            QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(e);
}

void TexteLignes::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QFontMetrics m(font());
    const QRect r = contentsRect();
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    const int pas = m.lineSpacing();
    const QStringList lignes = text().split(u'\n');
    // Centred vertically when the label is taller than its lines.
    int y = r.top() + std::max(0, (r.height() - pas * int(lignes.size())) / 2);
    for (const QString &l : lignes) {
        p.drawText(QRect(r.left(), y, r.width(), pas), int(h ? h : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextDontClip,
            m.elidedText(l, Qt::ElideRight, r.width()));
        y += pas;
    }
}

TexteLignes *texteLignes(
    const QString &texte, double relatif, QFont::Weight graisse, const QColor &couleur, QWidget *parent)
{
    auto *l = new TexteLignes(texte, parent);
    l->setFont(police(relatif, graisse));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, couleur);
    l->setPalette(p);
    return l;
}

} // namespace ui
