#pragma once
// Small pickers and pieces shared by the meeting pages.

#include <QDate>
#include <QIcon>
#include <QTime>
#include <optional>
#include <qcoro/qcorotask.h>

class QColor;
class QFrame;
class QLabel;
class QWidget;

namespace reunion_ui {

// A calendar between premiere and derniere opened on initiale; none when
// cancelled.
QCoro::Task<std::optional<QDate>> choisirJour(QWidget *parent, QString titre, QDate initiale, QDate premiere, QDate derniere);
// An hour and minute; none when cancelled.
QCoro::Task<std::optional<QTime>> choisirHeure(QWidget *parent, QTime initiale);
// A text colour set through the palette: a style sheet per label would make
// the fifty cards of a meeting slow to build.
void teinte(QWidget *w, const QColor &c);
// A thin line in the border colour between sections.
QFrame *separateur(QWidget *parent);
// A round badge of 36 pixels holding a short text (a member's number).
QLabel *badgeRond(const QString &texte, const QColor &fond, const QColor &couleur, QWidget *parent);

} // namespace reunion_ui
