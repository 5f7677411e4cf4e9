/*
 * Opens an address with the opener installed by definirOuvreur, or through QDesktopServices when
 * none is; both functions reach it through one static, created on first use.
 */
#include "platform/ui/liens.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
std::function<bool(const QString &)> &ouvreur()
{
    static std::function<bool(const QString &)> o;
    return o;
}
} // namespace

namespace liens {

bool ouvrir(const QString &adresse)
{
    if (adresse.isEmpty())
        return false;
    if (ouvreur())
        return ouvreur()(adresse);
    return QDesktopServices::openUrl(QUrl(adresse));
}

void definirOuvreur(std::function<bool(const QString &)> o)
{
    ouvreur() = std::move(o);
}

} // namespace liens
