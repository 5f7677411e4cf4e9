#pragma once
// Shared helpers of the module "main". The namespace is named main; the
// program's own entry point lives in src/main.cpp, which never includes
// this header (a namespace and a global function cannot share the name).

#include "base/json.h"
#include <QString>

namespace appli {
// The type label used in subtitles and for sorting by type: the type's name,
// with the variant in brackets, followed by " · "; empty without a type.
QString typeDe(const Json &org);
} // namespace appli
