#pragma once
// The toolkit's own French: its file dialogs, the standard buttons and every
// text field's right-click menu speak the program's language. Its catalog is
// the system's (Debian's qt6-translations-l10n), or the one shipped beside
// the program where the toolkit is shipped with it (Windows).

#include <QLocale>
#include <QString>
#include <QStringList>

namespace traduction {

// The folders searched for the toolkit's catalog, in order: beside the
// program (its "translations" folder, then its own folder), then the
// toolkit's installed translations.
QStringList dossiersCatalogue(const QString &dossierProgramme, const QString &dossierToolkit);

// Installs the toolkit's French catalog on the running application, once;
// false when none was found (the toolkit then speaks English). Cheap: the
// catalog is mapped, not read, and installed before any widget exists.
bool installerFrancaisQt();

// The program's language for what the toolkit writes itself (its calendars,
// date fields, the sizes and dates of its file lists): French, whatever the
// system's language.
QLocale localeFrancaise();
// Makes it the default of every locale made after, from the program's first
// lines on. What the program stores or sends never goes through a locale
// (numbers and dates are written in their fixed forms), so this changes only
// what is shown.
void definirLocaleFrancaise();

} // namespace traduction
