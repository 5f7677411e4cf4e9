// The local backend test server as a program, so the application can run on
// a machine without a hosted project:
//   nuvra_serveur_test [port] [seed.json]
// then start the application with NUVRA_BACKEND_URL=http://127.0.0.1:<port>
// and NUVRA_BACKEND_CLE set to the key printed here.
#include "support/serveur_test.h"

#include "base/erreurs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream sortie(stdout);
    QTextStream erreurs(stderr);
    const QStringList args = app.arguments();
    bool ok = true;
    const quint16 port = args.size() > 1 ? quint16(args[1].toUInt(&ok)) : quint16(0);
    if (!ok) {
        erreurs << "Usage : nuvra_serveur_test [port] [fichier.json]\n";
        return 2;
    }
    try {
        ServeurTest serveur(port);
        if (args.size() > 2) {
            QFile f(args[2]);
            if (!f.open(QIODevice::ReadOnly)) {
                erreurs << "Fichier illisible : " << args[2] << "\n";
                return 1;
            }
            serveur.semerDocument(json::decoder(f.readAll().toStdString()));
        }
        sortie << "Serveur de test sur " << serveur.adresse() << "\n"
               << "NUVRA_BACKEND_URL=" << serveur.adresse() << "\n";
        // The demo's invitation code of this run (each code is good once).
        if (serveur.aTable(QStringLiteral("invitations")))
            for (const Json &inv : serveur.lignes(QStringLiteral("invitations")))
                if (!json::booleen(inv, "utilisee")) {
                    const QString code = json::texte(inv, "code");
                    sortie << "NUVRA_DEMO_CODE=" << code.left(5) << "-" << code.mid(5) << "\n";
                }
        sortie << "NUVRA_BACKEND_CLE=" << ServeurTest::cle() << "\n";
        sortie.flush();
        return app.exec();
    } catch (const Erreur &e) {
        erreurs << e.texte() << "\n";
    } catch (const serveur_test::ErreurSql &e) {
        erreurs << e.code << " " << e.message << " " << e.details << "\n";
    } catch (const std::exception &e) {
        erreurs << e.what() << "\n";
    }
    return 1;
}
