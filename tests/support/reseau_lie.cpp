// The tests and benchmarks send their requests through the network module's
// source linked into them: no module stands beside their programs.
#include "platform/reseau_module.h"

namespace {
const bool reseauLie = (reseau_module::lier(nuvra_reseau()), true);
} // namespace
