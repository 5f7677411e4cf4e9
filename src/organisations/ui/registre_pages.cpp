// The pages of an organisation that exist, by name: one line each, kept in
// alphabetical order so that pages added side by side merge cleanly.
#include "organisations/ui/registre.h"

#include "team/ui/roles_page.h"
#include "team/ui/seuils_validation_page.h"
#include "team/ui/validations_page.h"

#include <QHash>

namespace registre {

const QHash<QString, Fabrique> &table()
{
    static const QHash<QString, Fabrique> t = {
        {QStringLiteral("RolesPage"), [](const Json &org) -> ui::Page * { return new RolesPage(org); }},
        {QStringLiteral("SeuilsValidationPage"), [](const Json &org) -> ui::Page * { return new SeuilsValidationPage(org); }},
        {QStringLiteral("ValidationsPage"), [](const Json &org) -> ui::Page * { return new ValidationsPage(org); }},
    };
    return t;
}

} // namespace registre
