#pragma once
// Whether a window is laid out whole: no two of its visible labels or fields
// drawn over each other, and none given less height than it asks (a label
// that wraps asks its height at its width). A layout that has no room left
// squeezes every item below its minimum, and its lines are then drawn over
// one another.

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace disposition {

// The labels (with a text) and fields shown inside racine, outermost only
// (not the line edit inside a combo box).
inline QList<QWidget *> elementsVisibles(QWidget *racine)
{
    const auto retenu = [](QWidget *w) {
        if (auto *l = qobject_cast<QLabel *>(w))
            return !l->text().isEmpty() || !l->pixmap().isNull();
        return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QAbstractButton *>(w);
    };
    QList<QWidget *> r;
    for (QWidget *w : racine->findChildren<QWidget *>()) {
        if (!w->isVisible() || !retenu(w))
            continue;
        bool dedans = false;
        for (QWidget *p = w->parentWidget(); p && p != racine && !dedans; p = p->parentWidget())
            dedans = retenu(p);
        if (!dedans)
            r << w;
    }
    return r;
}

inline QString nom(const QWidget *w)
{
    QString t = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        t += u' ' + w->objectName();
    if (auto *l = qobject_cast<const QLabel *>(w))
        t += QStringLiteral(" « %1 »").arg(l->text().left(40));
    else if (auto *b = qobject_cast<const QAbstractButton *>(w))
        t += QStringLiteral(" « %1 »").arg(b->text());
    return t;
}

// The height w asks at its width: its minimum size hint, and for a text
// that wraps, the height of its lines at that width.
inline int hauteurDemandee(const QWidget *w)
{
    int h = w->minimumSizeHint().height();
    if (w->hasHeightForWidth())
        h = std::max(h, w->heightForWidth(w->width()));
    return h;
}

// What is wrong with the layout of racine: each squeezed element and each
// pair drawn over each other, named; empty when it is whole.
inline QStringList defauts(QWidget *racine)
{
    QStringList d;
    const QList<QWidget *> e = elementsVisibles(racine);
    QList<QRect> zones;
    for (const QWidget *w : e) {
        zones << QRect(w->mapTo(racine, QPoint()), w->size());
        if (w->height() < hauteurDemandee(w))
            d << QStringLiteral("%1 : %2 px de haut pour %3").arg(nom(w)).arg(w->height()).arg(hauteurDemandee(w));
    }
    const auto zone = [](const QRect &r) {
        return QStringLiteral("(%1,%2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    for (qsizetype i = 0; i < e.size(); ++i)
        for (qsizetype j = i + 1; j < e.size(); ++j)
            if (zones[i].intersects(zones[j]))
                d << nom(e[i]) + u' ' + zone(zones[i]) + QStringLiteral(" sur ") + nom(e[j]) + u' ' + zone(zones[j]);
    return d;
}

} // namespace disposition
