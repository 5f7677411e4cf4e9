#pragma once
// A helper of the application (namespace appli) that pages of several
// folders share.

#include "base/json.h"
#include <QString>

namespace appli {
// The type label used in subtitles and for sorting by type: the type's name,
// with the variant in brackets, followed by " · "; empty without a type.
QString typeDe(const Json &org);
} // namespace appli
