// Downloads a generated organisation of 2,000 members and 200,000 movements
// from the local test server and reports the time and the peak memory of the
// process (the in-process server holds its own copy of the rows too, so the
// resident size before the download is printed as well).
//
// The in-memory test server filters and sorts the whole table again for
// every page of 1000 rows, so its own cost grows with the square of the
// table: a full download of 200,000 movements takes it far beyond the
// 30-second limit of one download. The program therefore measures
//  1. full downloads of the 2,000 members with a growing number of
//     movements (the protocol and the client's cost at sizes the server
//     answers in time), and
//  2. the download of the whole 200,000-movement organisation on a device
//     that already holds its snapshot (the usual case: only movements of the
//     last ten minutes are asked for, and the client merges, encodes,
//     compares and stores the full 200,000-row snapshot).
#include "core/horsligne.h"
#include "platform/backend.h"
#include "platform/preferences.h"
#include "support/attente.h"
#include "core/erreurs.h"
#include "support/serveur_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

long rssKo()
{
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind("VmRSS:", 0) == 0)
            return std::stol(ligne.substr(6));
    return 0;
}

long picKo()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

Json genererMouvements(int de, int a, int nbMembres)
{
    Json mouvements = Json::array();
    for (int i = de; i < a; ++i) {
        char cree[40];
        std::snprintf(cree, sizeof cree, "2024-%02d-%02dT%02d:%02d:%02d.000Z", 1 + (i / 20000) % 12, 1 + (i / 800) % 25,
                      (i / 60) % 24, i % 60, (i * 7) % 60);
        mouvements.push_back({{"id", "mv" + std::to_string(i)}, {"organisation_id", "o1"},
                              {"membre_id", "m" + std::to_string(i % nbMembres)}, {"type", i % 5 ? "epargne" : "retrait"},
                              {"devise_code", "CDF"}, {"montant", 1000 + i % 5000}, {"date_mouvement", "2024-05-01"},
                              {"details", {{"appareil", "Téléphone ABC123"}}}, {"cree_le", cree}});
    }
    return mouvements;
}

struct Mesure
{
    qint64 ms = -1;
    QString erreur;
};

Mesure telecharger()
{
    QElapsedTimer t;
    t.start();
    try {
        attendre(Local::_telechargerOrg(QStringLiteral("o1")));
    } catch (const Erreur &e) {
        return {t.elapsed(), e.texte()};
    }
    return {t.elapsed(), {}};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int nbMembres = 2000;
    const int nbMouvements = argc > 1 ? std::atoi(argv[1]) : 200000;

    QTemporaryDir dossier;
    Preferences::ouvrir(dossier.filePath(QStringLiteral("preferences.sqlite")));
    Local::reinitialiserMemoire();
    ServeurTest serveur;
    const QString uid = serveur.creerCompte(QStringLiteral("bench@exemple.org"), QStringLiteral("secret123"));
    serveur.semer(QStringLiteral("organisations"), Json{{"id", "o1"}, {"nom", "Banc"}, {"proprietaire_id", u8(uid)}});
    Json membres = Json::array();
    for (int i = 0; i < nbMembres; ++i)
        membres.push_back({{"id", "m" + std::to_string(i)}, {"organisation_id", "o1"}, {"numero", i + 1},
                           {"nom_complet", "Membre " + std::to_string(i)}, {"telephone", "+243800000000"}, {"actif", true}});
    serveur.semer(QStringLiteral("membres"), membres);
    Backend::installer(std::make_unique<Backend>(serveur.reglages()));
    attendre(Backend::principal().connecter(QStringLiteral("bench@exemple.org"), QStringLiteral("secret123")));

    // 1. Full downloads (no stored snapshot) at growing sizes.
    int seme = 0;
    for (int palier : {10000, 25000}) {
        serveur.semer(QStringLiteral("mouvements"), genererMouvements(seme, palier, nbMembres));
        seme = palier;
        Local::reinitialiserMemoire();
        Preferences::instance().retirer(QStringLiteral("org_o1"));
        const Mesure m = telecharger();
        std::printf("complet, %d membres, %6d mouvements: %6lld ms%s\n", nbMembres, palier, static_cast<long long>(m.ms),
                    m.erreur.isEmpty() ? "" : qPrintable(QStringLiteral(" (échec : ") + m.erreur + QLatin1Char(')')));
    }

    // 2. The whole organisation, its snapshot already on the device.
    serveur.semer(QStringLiteral("mouvements"), genererMouvements(seme, nbMouvements, nbMembres));
    Json instantane = Json{{"m", serveur.lignes(QStringLiteral("membres"))}, {"mv", serveur.lignes(QStringLiteral("mouvements"))},
                           {"format", 13}};
    for (Json &mv : instantane["mv"])
        mv.erase("organisation_id");
    Local::reinitialiserMemoire();
    Local::ecrire(QStringLiteral("org_o1"), std::move(instantane));
    Local::reinitialiserMemoire(); // read back from the store, as after a restart

    const long avant = rssKo();
    const Mesure m = telecharger();
    const long pic = picKo();
    const Json &snap = *Local::lire(QStringLiteral("org_o1"));
    std::printf("avec copie, %zu membres, %zu mouvements: %lld ms%s\n", json::liste(snap, "m").size(),
                json::liste(snap, "mv").size(), static_cast<long long>(m.ms),
                m.erreur.isEmpty() ? "" : qPrintable(QStringLiteral(" (échec : ") + m.erreur + QLatin1Char(')')));
    std::printf("mémoire résidente avant : %ld Mo, pic du processus (serveur compris) : %ld Mo\n", avant / 1024, pic / 1024);
    Preferences::fermer();
    return 0;
}
