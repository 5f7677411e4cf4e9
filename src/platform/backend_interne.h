#pragma once
// Helpers shared by the parts of the backend client (not for other modules).

#include "base/erreurs.h"
#include "base/json.h"

#include <QByteArray>

namespace backend_interne {
// The text of an answer's body that is not what was expected, kept short.
QString extrait(const QByteArray &corps);
// The JSON of a successful answer (null for an empty body); a body that is
// not JSON throws ErreurDecodage.
Json decoderReponse(const QByteArray &corps);
// The same for an answer that is a list of rows, as a block of rows; an
// answer that is not a list throws ErreurDecodage.
Json decoderEnBloc(const QByteArray &corps);
// The error of a REST or procedure answer: the body's {code, message,
// details, hint}; without a code, the HTTP status as three digits.
ErreurBackend erreurBackend(int statut, const QByteArray &corps);
} // namespace backend_interne
