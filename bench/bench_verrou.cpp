// Time of one PIN check against a stored fingerprint: the work factor is
// chosen so that it stays near a tenth of a second on a desktop machine.
#include "core/verrou.h"
#include "support/environnement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EnvironnementTest env;
    Verrou::definir(QStringLiteral("1234"));
    constexpr int tours = 10;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < tours; ++i)
        Verrou::verifier(QStringLiteral("1234"));
    std::printf("Verrou::verifier: %.1f ms per check\n", double(t.elapsed()) / tours);
    return 0;
}
