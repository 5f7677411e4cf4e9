#pragma once
// Small pickers and pieces shared by the meeting pages.

#include "base/theme.h"

#include <QDate>
#include <QIcon>
#include <QTime>
#include <optional>
#include <qcoro/qcorotask.h>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;
class ReunionModele;

namespace reunion_ui {

// An hour and minute; none when cancelled.
QCoro::Task<std::optional<QTime>> choisirHeure(QWidget *parent, QTime initiale);
// A text colour set through the palette: a style sheet per label would make
// the fifty cards of a meeting slow to build.
void teinte(QWidget *w, const QColor &c);
// A thin line in the border colour between sections.
QFrame *separateur(QWidget *parent);
// A round badge of 36 pixels holding a short text (a member's number).
QLabel *badgeRond(const QString &texte, const QColor &fond, const QColor &couleur, QWidget *parent);
// A wrapped line of text in a muted colour.
QLabel *noteReunion(const QString &texte, QWidget *parent, const QColor &couleur = theme::gris());
// A chip drawn bold once chosen: wide enough for its bold text (and the
// check mark of a filter chip), so that choosing it never cuts its label.
void elargir(QPushButton *b, bool marque = false);
// Sets a property the style sheet reads and restyles the widget, only when
// it changes.
void repolir(QWidget *w, const char *propriete, bool valeur);
// The frame a focused composite control draws around itself.
void peindreFocus(QWidget *w);
// The decimals of the meeting's reference currency, and an amount in it.
int decimalesRef(const ReunionModele &m);
QString montantRef(const ReunionModele &m, double x);

} // namespace reunion_ui
