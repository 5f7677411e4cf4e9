// The pages of an organisation that exist, by name: one line each, kept in
// alphabetical order so that pages added side by side merge cleanly.
#include "documents/ui/archive_recus.h"
#include "meetings/ui/reunion_page.h"
#include "organisations/ui/registre.h"

#include "organisations/ui/membres_page.h"

#include <QHash>

namespace registre {

const QHash<QString, Fabrique> &table()
{
    static const QHash<QString, Fabrique> t = {
        {QStringLiteral("ArchiveRecusPage"), [](const Json &org) -> ui::Page * { return new ArchiveRecusPage(org); }},
        {QStringLiteral("MembresPage"), [](const Json &org) -> ui::Page * { return new MembresPage(org); }},
        {QStringLiteral("ReunionPage"), [](const Json &org) -> ui::Page * { return new ReunionPage(org); }},
    };
    return t;
}

} // namespace registre
