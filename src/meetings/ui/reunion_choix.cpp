#include "meetings/ui/reunion_choix.h"

#include "base/theme.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace reunion_ui {

QCoro::Task<std::optional<QDate>> choisirJour(QWidget *parent, QString titre, QDate initiale, QDate premiere, QDate derniere)
{
    QPointer<QWidget> garde(parent);
    auto *d = new ui::DialogueSaisie(parent, titre, QString(), QStringLiteral("OK"));
    d->setObjectName(QStringLiteral("dialogueDate"));
    auto *cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setLocale(QLocale(QLocale::French, QLocale::France));
    cal->setMinimumDate(premiere);
    cal->setMaximumDate(derniere);
    cal->setSelectedDate(initiale);
    cal->setGridVisible(false);
    d->corps()->addWidget(cal);
    QObject::connect(cal, &QCalendarWidget::activated, d, &QDialog::accept);
    const int r = co_await ui::attendre(d);
    if (!garde)
        co_return std::nullopt;
    const QDate jour = cal->selectedDate();
    d->deleteLater();
    if (r != QDialog::Accepted)
        co_return std::nullopt;
    co_return jour;
}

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
    b->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px;").arg(fond.name(), couleur.name()));
    return b;
}

} // namespace reunion_ui
