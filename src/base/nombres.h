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
// A number typed by a user: spaces and no-break spaces removed, "," read
// as "."; null when not such a number, negative, or beyond lisibleMax.
std::optional<double> lireNombre(const QString &texte);

} // namespace nombres
