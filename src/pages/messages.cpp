/*
 * Shows messages in the area found from the context widget, else in the application's; without an
 * area, msg gives null and annoncer does nothing.
 */
#include "pages/messages.h"
#include "platform/ui/messages.h"

namespace appli {

QPointer<ui::ZoneMessages> messager;

ui::BarreMessage *msg(const QWidget *contexte, const QString &texte)
{
    ui::ZoneMessages *zone = ui::ZoneMessages::de(contexte);
    if (!zone)
        zone = messager;
    return zone ? zone->afficher(texte, ui::ZoneMessages::dureeParDefaut, false, contexte) : nullptr;
}

void annoncer(const QString &texte)
{
    if (messager)
        messager->afficher(texte, 6000, true);
}

} // namespace appli
