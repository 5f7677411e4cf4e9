#pragma once
// The C library's local time of an instant, on POSIX and on Windows.

#include <QtGlobal>

#include <ctime>

namespace heure_locale {
// The broken-down local time of the instant secondes (seconds since the
// epoch) into tm; false when the library cannot give it (out of range).
bool decomposer(qint64 secondes, std::tm &tm);
} // namespace heure_locale
