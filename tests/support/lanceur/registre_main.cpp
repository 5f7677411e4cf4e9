// Entry point of a program made of several test sources (see registre.h):
// runs the one its first argument names.
#include "support/lanceur/inscription.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, nuvra_tests::Entree> &table()
{
    static std::map<std::string, nuvra_tests::Entree> t;
    return t;
}

// "…/tests/core/tst_json.cpp" → "tst_json"
std::string nomDe(const char *source)
{
    std::string s(source);
    const auto barre = s.find_last_of("/\\");
    if (barre != std::string::npos)
        s.erase(0, barre + 1);
    const auto point = s.find('.');
    if (point != std::string::npos)
        s.erase(point);
    return s;
}

} // namespace

nuvra_tests::Inscription::Inscription(const char *source, Entree entree)
{
    table().emplace(nomDe(source), entree);
}

int main(int argc, char **argv)
{
    const auto it = argc > 1 ? table().find(argv[1]) : table().end();
    if (it == table().end()) {
        std::fprintf(stderr, "usage : %s <test> [options de Qt Test]\ntests :", argc > 0 ? argv[0] : "tests");
        for (const auto &[nom, entree] : table())
            std::fprintf(stderr, " %s", nom.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // Qt Test reads the arguments that follow the test's name.
    std::vector<char *> args{argv[0]};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    int n = argc - 1;
    return it->second(n, args.data());
}
