#pragma once
// Reading a whole file the user picked, with an upper bound on its size.

#include <QByteArray>
#include <QString>

#include <optional>

namespace lecture_bornee {

// The bytes of the file when it holds at most `limite` bytes, none when it
// holds more. The size the file system gives is checked before anything is
// read, and never more than limite + 1 bytes are read (a file that grows
// meanwhile, or a device that reports no size, cannot make it read more).
// Throws ErreurStockage when the file cannot be opened or read.
std::optional<QByteArray> lire(const QString &chemin, qint64 limite);

} // namespace lecture_bornee
