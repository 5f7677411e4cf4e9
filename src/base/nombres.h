#pragma once
// Decimal numbers as users type them and as amounts are stored: reading a
// typed number, and scaling an amount to the integer minor units of a
// currency. Pure functions.

#include <QString>
#include <QStringView>
#include <optional>

namespace nombres {

// The largest magnitude a typed amount may have: it still fits in 64-bit
// minor units for a currency of up to 4 decimals.
inline constexpr double lisibleMax = 922337203685477.0;

// 10^d as a double; exact for 0 ≤ d ≤ 22.
double puissanceDix(int d);

// Amount → minor units, amount × 10^decimales rounded halves away from zero.
// Not finite, or beyond what 64-bit minor units hold: no value.
std::optional<qint64> enUnites(double montant, int decimales);

// A decimal number written with ".": optional sign, digits, at most one
// point, optional exponent, blanks around ignored. No hexadecimal, no
// infinity or not-a-number; only finite values.
std::optional<double> lireDecimal(QStringView texte);
// A number typed by a user: spaces (plain, no-break, narrow) removed, "," read
// as "."; null when not such a number, negative, beyond lisibleMax, or
// with a space that does not separate thousands (refusEspaces).
std::optional<double> lireNombre(const QString &texte);

// Why the spaces of a typed number do not read: a space (plain, no-break
// or narrow no-break) between two digits separates groups of three before
// the decimal mark, as a person writes "1 000" or "12 500,25"; "1 5",
// "12 50" or "1 0000" would otherwise be read as 15, 1250 or 10000. After
// the mark a space is never grouping: "0,125 5" is refused, never read as
// 0,1255. Empty when every such space separates thousands.
QString refusEspaces(const QString &texte);

// A figure grouped by threes on both sides of its mark, its first group
// not 0 ("1,500 000", "12.000 000", "-1 250,000 000"): typed with the mark
// as one more thousands separator, and read by anyone else as a decimal
// figure. Its two readings, the decimal one ("1,5") and its digits alone
// ("1500000"), a minus kept in front of both; none for any other text.
struct DeuxLectures
{
    QString decimale;
    QString entiere;
};
std::optional<DeuxLectures> milliersDeChaqueCote(const QString &texte);
// A figure split at its mark as a person writes it: "1,5" of "1" and
// "500", "5" of "5" and "000" (the decimals' trailing zeros dropped).
QString lectureDecimale(const QString &entier, const QString &fraction);

// The one reading of a field that holds a rate, a count or a duration,
// the twin of Montant::lireChamp: the number a text holds, or the sentence
// of why it holds none (never 0 or another number in its place).
struct Regle
{
    // The sentence for an empty text; empty: a field left blank is taken,
    // with no value.
    QString vide;
    double min = 0; // the smallest value taken (a negative is refused below 0)
    bool minExclu = false; // min itself refused ("supérieur à zéro")
    std::optional<double> max; // the largest value taken, when there is one
    bool entier = false; // a count or a number of days: no decimals
    QString unite; // said after a bound: "%", "jours"… (empty: none)
};
struct Champ
{
    std::optional<double> valeur; // none when refused or left blank
    QString refus; // the sentence; empty when the text is taken
    bool ok() const { return refus.isEmpty(); }
    bool vide() const { return ok() && !valeur; }
};
// Spaces between groups of three digits ignored (refusEspaces), "," or "." before the decimals, an
// exponent allowed ("1e3" is 1 000), a typographic minus read as a minus.
// For a whole number, a mark followed by three digits ("5.000") is refused
// as ambiguous rather than read as 5; so is, for any number, a figure
// grouped by threes across its mark ("1,500 000", milliersDeChaqueCote).
Champ lireChamp(const QString &texte, const Regle &regle);
// A field's refusal as a form's gesture says it, naming the field:
// "Taux d'intérêt : indique un nombre en chiffres…". The field's own vide
// sentence, which names it already, stands as it is.
QString refusNomme(const QString &champ, const QString &refus, const QString &vide = {});

} // namespace nombres
