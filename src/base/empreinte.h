#pragma once
// The fingerprints the device compares typed codes with. The word mixed into
// them is the application's and must never change: other devices of the same
// organisation compare codes with fingerprints stored by this one.

#include <QByteArray>
#include <QString>

namespace empreintes {
// "nuvra": the word of the organisation's protection code and of the PIN lock.
QByteArray motApplication();
// PBKDF2-HMAC-SHA256 (RFC 8018) of motDePasse with sel, octets long. The
// same bytes as any other implementation: fingerprints stored by earlier
// versions are compared with it.
QByteArray pbkdf2Sha256(const QByteArray &motDePasse, const QByteArray &sel, quint64 iterations, int octets);
} // namespace empreintes

namespace reglages {

// Fingerprint of an organisation's protection code as stored in cfg.code:
// lower-case hexadecimal SHA-256 of the application word, ":" and the code
// exactly as typed.
QString empreinte(const QString &code);

} // namespace reglages
