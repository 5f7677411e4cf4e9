#pragma once
// How every page talks to the user: a transient message over the current
// page (msg), and a 6-second message that outlives its page (annoncer),
// shown through the application's message area (messager), which the
// application shell (app/app.cpp) sets. All of it is in namespace appli.

#include <QPointer>
#include <QString>

class QWidget;
namespace ui {
class BarreMessage;
class ZoneMessages;
} // namespace ui

namespace appli {

// The application's message area; set once by the application shell.
extern QPointer<ui::ZoneMessages> messager;

// Shows texte in a bar over the page of contexte (through the nearest
// message area, else the application's), for the toolkit's default time.
// Returns the bar, or null when there is no message area at all.
ui::BarreMessage *msg(const QWidget *contexte, const QString &texte);

// Shows texte for 6 seconds through the application's message area, even
// after the calling page has closed; does nothing without a message area.
void annoncer(const QString &texte);

} // namespace appli
