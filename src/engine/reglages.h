#pragma once
// The rules settings of an organisation.

#include <QString>

namespace reglages {

// Fingerprint of an organisation's protection code as stored in cfg.code:
// lower-case hexadecimal SHA-256 of the application word, ":" and the code
// exactly as typed.
QString empreinte(const QString &code);

} // namespace reglages
