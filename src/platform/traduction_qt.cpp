/*
 * Looks for Qt's French catalog folder by folder and installs it, and separately makes French the
 * default locale. Installing needs the application object to exist; setting the locale does not.
 */
#include "platform/traduction_qt.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace traduction {

QStringList dossiersCatalogue(const QString &dossierProgramme, const QString &dossierToolkit)
{
    QStringList dossiers;
    // Paths are compared once cleaned, so a toolkit folder equal to the program's "translations"
    // folder is searched once.
    for (const QString &d :
        {QDir(dossierProgramme).filePath(QStringLiteral("translations")), dossierProgramme, dossierToolkit})
        if (!d.isEmpty() && !dossiers.contains(QDir::cleanPath(d)))
            dossiers << QDir::cleanPath(d);
    return dossiers;
}

bool installerFrancaisQt()
{
    // Set only on success: after a failure, a later call searches again.
    static QTranslator *installe = nullptr;
    if (installe)
        return true;
    auto *qt = new QTranslator(QCoreApplication::instance());
    // A catalog that loads but cannot be installed does not end the search; the next folder is
    // tried.
    for (const QString &d :
        dossiersCatalogue(QCoreApplication::applicationDirPath(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        if (qt->load(QStringLiteral("qtbase_fr"), d) && QCoreApplication::installTranslator(qt)) {
            installe = qt;
            return true;
        }
    delete qt;
    return false;
}

QLocale localeFrancaise()
{
    return QLocale(QLocale::French, QLocale::France);
}

void definirLocaleFrancaise()
{
    QLocale::setDefault(localeFrancaise());
}

} // namespace traduction
