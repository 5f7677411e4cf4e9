#pragma once
// The desktop system the application runs on, for the texts that name the
// system's own settings (the Parts were written for a phone's).

#include <QString>

namespace systeme {

// The running system's kind as QSysInfo::productType() gives it.
QString type();
// Its name for the user: "Windows", "macOS", "Linux"; empty for another.
QString nom(const QString &type);
// The sentence under the text size choices: where the system's own size is set.
QString reglageTailleTexte(const QString &type);
// The download button's text.
QString texteTelechargement(const QString &type);

} // namespace systeme
