#pragma once
// The fingerprints the device compares typed codes with. The word mixed into
// them is the application's and must never change: other devices of the same
// organisation compare codes with fingerprints stored by this one.

#include <QByteArray>
#include <QString>

namespace empreintes {
// "nuvra": the word of the organisation's protection code and of the PIN lock.
QByteArray motApplication();
} // namespace empreintes

namespace reglages {

// Fingerprint of an organisation's protection code as stored in cfg.code:
// lower-case hexadecimal SHA-256 of the application word, ":" and the code
// exactly as typed.
QString empreinte(const QString &code);

} // namespace reglages
