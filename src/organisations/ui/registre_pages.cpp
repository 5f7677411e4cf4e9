// The pages of an organisation that exist, by name: one line each, kept in
// alphabetical order so that pages added side by side merge cleanly.
#include "organisations/ui/registre.h"

#include "organisations/ui/devises_page.h"
#include "organisations/ui/reglages_page.h"

#include <QHash>

namespace registre {

const QHash<QString, Fabrique> &table()
{
    static const QHash<QString, Fabrique> t = {
        {QStringLiteral("DevisesPage"), [](const Json &org) -> ui::Page * { return new DevisesPage(org); }},
        {QStringLiteral("ReglagesPage"), [](const Json &org) -> ui::Page * { return new ReglagesPage(org); }},
    };
    return t;
}

} // namespace registre
