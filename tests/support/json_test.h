#pragma once
// A JSON value written as text in a test, e.g. J(R"({"id": "o1"})").

#include "base/json.h"

#include <string>

inline Json J(const char *texte)
{
    return json::decoder(std::string(texte));
}
