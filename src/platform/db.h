#pragma once
// The accessor of the program's one backend client. Kept apart from the
// module "main" header so that non-widget code reaches the client without
// pulling anything else in (never include it in src/main.cpp: a namespace
// named main cannot live next to the program's entry point).

#include "platform/backend.h"

namespace appli {
// The backend client, installed at start-up (Backend::installer); made from
// the device's settings on first use when none was installed.
inline Backend &db()
{
    return Backend::principal();
}
} // namespace appli
