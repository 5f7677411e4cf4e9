/*
 * Keeps one set of contact channels for the whole program: definirCanaux replaces it whole, canaux
 * and contactLigne read it, so settings must come before the line is built.
 */
#include "base/contact.h"

#include <QStringList>
#include <QUrl>

namespace {
contact::Canaux &enVigueur()
{
    static contact::Canaux c;
    return c;
}

QString hote(const QString &site)
{
    const QString s = site.trimmed();
    if (s.isEmpty())
        return {};
    // Without a scheme QUrl would read "exemple.org" as a path and give no host.
    const QUrl url(s.startsWith(QLatin1String("http")) ? s : QStringLiteral("https://") + s);
    return url.host();
}
} // namespace

const contact::Canaux &contact::canaux()
{
    return enVigueur();
}

void contact::definirCanaux(const Canaux &canaux)
{
    enVigueur() = canaux;
}

QString contact::contactLigne()
{
    const Canaux &c = enVigueur();
    QStringList parts;
    for (const QString &v : {c.email, hote(c.site), c.telephone1, c.telephone2})
        if (!v.isEmpty())
            parts << v;
    return parts.join(QStringLiteral(" · "));
}
