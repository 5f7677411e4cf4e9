/*
 * Shows a number between a minus and a plus button, with a value label at the end of the row, and
 * turns clicks and keys into calls of changer with -1 or +1. It keeps no count of its own: the
 * owner works out the new one and hands it back through montrer. That method also sets which
 * buttons are enabled, and the keyboard handler reads the limits from there.
 */
#include "meetings/ui/compteur_parts.h"

#include "base/theme.h"
#include "meetings/ui/reunion_choix.h"
#include "platform/ui/style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

using reunion_ui::peindreFocus;
using reunion_ui::teinte;

CompteurParts::CompteurParts(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("compteurParts"));
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Parts"));
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(6, 2, 6, 2);
    l->addWidget(new QLabel(QStringLiteral("Parts :"), this));
    m_moins = new QToolButton(this);
    m_moins->setObjectName(QStringLiteral("moins"));
    m_moins->setText(QStringLiteral("−"));
    m_moins->setFocusPolicy(Qt::NoFocus);
    m_moins->setFont(ui::police(1.4, QFont::Bold));
    m_moins->setAutoRaise(true);
    teinte(m_moins, theme::bord());
    connect(m_moins, &QToolButton::clicked, this, [this]() { pas(-1); });
    l->addWidget(m_moins);
    m_nombre = new QLabel(this);
    m_nombre->setObjectName(QStringLiteral("nombreParts"));
    m_nombre->setFont(ui::police(1.5, QFont::Bold));
    m_nombre->setMinimumWidth(28);
    m_nombre->setAlignment(Qt::AlignCenter);
    l->addWidget(m_nombre);
    m_plus = new QToolButton(this);
    m_plus->setObjectName(QStringLiteral("plus"));
    m_plus->setText(QStringLiteral("+"));
    m_plus->setFocusPolicy(Qt::NoFocus);
    m_plus->setFont(ui::police(1.4, QFont::Bold));
    m_plus->setAutoRaise(true);
    teinte(m_plus, theme::em());
    connect(m_plus, &QToolButton::clicked, this, [this]() { pas(1); });
    l->addWidget(m_plus);
    l->addStretch(1);
    m_valeur = new QLabel(this);
    m_valeur->setObjectName(QStringLiteral("valeurParts"));
    l->addWidget(m_valeur);
}

void CompteurParts::montrer(qint64 n, qint64 max, const QString &valeur, bool sousMin)
{
    m_nombre->setText(QString::number(n));
    // The limits are kept only as the buttons' enabled state: at n = 0 minus is off, at n = max
    // plus is off, and with max = 0 both are off when n is 0.
    m_moins->setEnabled(n > 0);
    m_plus->setEnabled(n < max);
    m_valeur->setText(valeur);
    teinte(m_valeur, sousMin ? theme::bord() : theme::em());
}

void CompteurParts::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Up:
    case Qt::Key_Right:
        if (m_plus->isEnabled())
            pas(1);
        // At a limit the key is still consumed, so an arrow does not go on to the parent and
        // scroll it, for example.
        return;
    case Qt::Key_Minus:
    case Qt::Key_Down:
    case Qt::Key_Left:
        if (m_moins->isEnabled())
            pas(-1);
        return;
    default: QWidget::keyPressEvent(e);
    }
}

void CompteurParts::pas(int d)
{
    // Calling an empty std::function throws, so a counter whose owner has not set changer ignores
    // the step.
    if (changer)
        changer(d);
}

void CompteurParts::paintEvent(QPaintEvent *)
{
    peindreFocus(this);
}
