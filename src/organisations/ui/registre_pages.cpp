// The pages of an organisation that exist, by name: one line each, kept in
// alphabetical order so that pages added side by side merge cleanly.
#include "organisations/ui/registre.h"

#include <QHash>

namespace registre {

const QHash<QString, Fabrique> &table()
{
    static const QHash<QString, Fabrique> t = {
    };
    return t;
}

} // namespace registre
