#pragma once
// The checks every name and e-mail address of an organisation or a member
// passes, wherever it is typed or read from: the member form, the import of
// a member list, the creation and the renaming of an organisation. Plain
// functions of a text.

#include <QString>
#include <QStringView>

#include <optional>

namespace verification {

// The longest name kept, in characters (a character outside the basic
// plane counts once), blanks and invisible characters at both ends aside.
inline constexpr int kNomMax = 200;

enum class Nom { Correct, Vide, TropLong };

// Whether the character shows nothing: a blank of any kind, a control, a
// format character (zero-width spaces and joiners, U+2060, U+FEFF, the soft
// hyphen…) or one of the fillers drawn as nothing.
bool invisible(char32_t c);

// Vide for a name without one visible character (empty, blanks only, or
// only invisible characters, which would show as a blank row), TropLong past
// kNomMax characters.
Nom verifierNom(QStringView nom);
// The name as verifierNom reads it, and as it is stored: from its first
// visible character to its last (blanks and invisible characters at both
// ends taken away: a zero-width space after 200 characters is no 201st).
QString nomLu(QStringView nom);
// "Nom trop long : 200 caractères au plus."
QString messageNomTropLong();
// The sentence that refuses the name: siVide (the form's own words) for a
// name Vide, messageNomTropLong() past the cap; none for a correct name.
std::optional<QString> refusNom(QStringView nom, const QString &siVide);

// The longest address, in characters.
inline constexpr int kEmailMax = 254;

// One address: empty (no address), or at most kEmailMax characters with
// exactly one "@" with text on each side, a dot inside the part after it,
// and neither a blank, a control nor one of , ; < > ( ) [ ] " : \ (two
// addresses joined by a comma or a semicolon would send each message to
// both).
bool emailValide(QStringView email);
// "Adresse e-mail incorrecte : une seule adresse, sans virgule ni point-virgule."
QString messageEmail();

} // namespace verification
