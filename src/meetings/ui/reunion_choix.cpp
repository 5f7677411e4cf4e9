/*
 * Gives the meeting pages a time picker and the small widget and text helpers they share. Colours
 * go through the palette, chip widths are cached and a style is refreshed only on a change, since
 * the same helpers run for many cards. The two amount helpers take the currency and its decimals
 * from the model, so the pages print reference amounts alike.
 */
#include "meetings/ui/reunion_choix.h"

#include "base/montant.h"
#include "base/theme.h"
#include "meetings/reunion_modele.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace reunion_ui {

QCoro::Task<std::optional<QTime>> choisirHeure(QWidget *parent, QTime initiale)
{
    QPointer<QWidget> garde(parent);
    auto *d = new ui::DialogueSaisie(parent, QStringLiteral("Heure de la réunion"), QString(), QStringLiteral("OK"));
    d->setObjectName(QStringLiteral("dialogueHeure"));
    auto *champ = new QTimeEdit(initiale, d);
    champ->setObjectName(QStringLiteral("heure"));
    champ->setDisplayFormat(QStringLiteral("HH:mm"));
    d->corps()->addWidget(champ);
    const int r = co_await ui::attendre(d);
    // The parent may be destroyed while the dialog waits and take the dialog and its field with
    // it, so neither is touched before this test.
    if (!garde)
        co_return std::nullopt;
    const QTime t = champ->time();
    d->deleteLater();
    if (r != QDialog::Accepted)
        co_return std::nullopt;
    co_return QTime(t.hour(), t.minute());
}

void teinte(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    // Setting a palette makes Qt notify and repaint the widget, so a colour already in place stops
    // here.
    if (p.color(QPalette::WindowText) == c && p.color(QPalette::ButtonText) == c)
        return;
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QFrame *separateur(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Plain);
    teinte(f, theme::couleurBordure());
    return f;
}

QLabel *badgeRond(const QString &texte, const QColor &fond, const QColor &couleur, QWidget *parent)
{
    auto *b = new QLabel(texte, parent);
    b->setAlignment(Qt::AlignCenter);
    b->setFixedSize(36, 36);
    b->setFont(ui::police(0.9, QFont::DemiBold));
    // The radius is half of the fixed 36 pixels, which makes the square label a circle.
    b->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px;")
                         .arg(fond.name(), theme::encreSurFond(couleur, fond).name()));
    return b;
}

QLabel *noteReunion(const QString &texte, QWidget *parent, const QColor &couleur)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    teinte(l, couleur);
    return l;
}

void elargir(QPushButton *b, bool marque)
{
    // The same chips repeat on every card: each text is measured once.
    static QHash<QString, int> largeurs;
    QFont gras = b->font();
    gras.setWeight(QFont::DemiBold);
    // The bold font is part of the key: the same text at another size has its own width.
    const QString cle = gras.key() + QLatin1Char('|') + b->text();
    auto it = largeurs.constFind(cle);
    if (it == largeurs.constEnd()) {
        // The cache is emptied whole once it is past 512 texts, before the insertion, so the
        // iterator used below is the fresh one.
        if (largeurs.size() > 512)
            largeurs.clear();
        it = largeurs.insert(cle, QFontMetrics(gras).horizontalAdvance(b->text()));
    }
    // The chip's padding and borders, and for a chip that shows a check mark
    // when selected, the mark and the room the style keeps around it.
    b->setMinimumWidth(*it + 28 + (marque ? 34 : 0));
}

void repolir(QWidget *w, const char *propriete, bool valeur)
{
    // A property that was never set reads as false, so a first call with false does nothing.
    if (w->property(propriete).toBool() == valeur)
        return;
    w->setProperty(propriete, valeur);
    w->style()->unpolish(w);
    w->style()->polish(w);
}

void peindreFocus(QWidget *w)
{
    if (!w->hasFocus())
        return;
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::em(), 2));
    // The rectangle is drawn one pixel inside the widget so that the two-pixel pen is not cut at
    // the edge.
    p.drawRoundedRect(QRectF(w->rect()).adjusted(1, 1, -1, -1), 8, 8);
}

int decimalesRef(const ReunionModele &m)
{
    return m.decDe(m.reference);
}

QString montantRef(const ReunionModele &m, double x)
{
    return Montant::texteDe(x, m.reference, decimalesRef(m));
}

} // namespace reunion_ui
