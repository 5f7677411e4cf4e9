// The local backend test server as a program: nuvra_serveur_test [port] [seed.json]
#include "support/serveur_test.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServeurTest serveur(argc > 1 ? quint16(QString::fromLocal8Bit(argv[1]).toUInt()) : quint16(0));
    return app.exec();
}
