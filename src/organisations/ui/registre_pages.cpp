// The pages of an organisation that exist, by name: one line each, kept in
// alphabetical order so that pages added side by side merge cleanly.
#include "organisations/ui/registre.h"

#include "organisations/ui/membres_page.h"

#include <QHash>

namespace registre {

const QHash<QString, Fabrique> &table()
{
    static const QHash<QString, Fabrique> t = {
        {QStringLiteral("MembresPage"), [](const Json &org) -> ui::Page * { return new MembresPage(org); }},
    };
    return t;
}

} // namespace registre
