#pragma once
// Countries: ISO 3166 two-letter codes and their French short names.

#include <QMap>
#include <QString>

namespace pays {

// The 195 countries, code → French name.
const QMap<QString, QString> &pays();
// The codes in the table's order (alphabetical by French name).
const QStringList &codes();
// The French name of code, or the code itself when the table lacks it.
QString nom(const QString &code);

} // namespace pays
