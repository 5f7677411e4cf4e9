// Downloads a generated organisation of 2,000 members and 200,000 movements
// from the local test server, with no snapshot on the device (the full
// download of a first opening), and reports its time and the memory of the
// process: resident before, peak during the download, and the growth. The
// in-process server holds its own copy of the rows, which the figure before
// the download shows. Then it downloads once more with the snapshot now on
// the device, read back from the store as after a restart (only movements of
// the last ten minutes are asked for); then the usual refresh of an open
// organisation with nothing new, and with one new movement. Prints the
// refresh with nothing new as a share of the full download, the refresh with
// one new movement next to it, and the stored form (text and movement rows).
//
// Usage: bench_telechargement [movements (default 200000)]
// Exit code 1 when a download fails or misses rows.
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "platform/backend.h"
#include "platform/preferences.h"
#include "support/attente.h"
#include "support/serveur_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr qint64 kLimiteMs = 30000; // the time-out of the reads' network call

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when absent.
long statutKo(const char *cle)
{
    std::ifstream f("/proc/self/status");
    const std::string debut = std::string(cle) + ':';
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind(debut, 0) == 0)
            return std::stol(ligne.substr(debut.size()));
    return -1;
}

// Starts a new peak of the resident size from the current one; false when
// the system does not allow it (the peak is then the process's own).
bool remettrePic()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    f.flush();
    return bool(f);
}

long picKo()
{
    const long hwm = statutKo("VmHWM");
    if (hwm >= 0)
        return hwm;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

Json genererMouvements(int nb, int nbMembres)
{
    Json mouvements = Json::array();
    for (int i = 0; i < nb; ++i) {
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
    long avantKo = 0, picKo = 0;
    bool picDuProcessus = false; // the peak could not be started anew
    size_t membres = 0, mouvements = 0;
};

Mesure telecharger()
{
    Mesure m;
    malloc_trim(0);
    m.avantKo = statutKo("VmRSS");
    const bool pic = remettrePic();
    QElapsedTimer t;
    t.start();
    try {
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
    } catch (const Erreur &e) {
        m.erreur = e.texte();
    }
    m.ms = t.elapsed();
    m.picKo = picKo();
    m.picDuProcessus = !pic;
    const Json &snap = *Local::lire(QStringLiteral("org_o1"));
    m.membres = json::liste(snap, "m").size();
    m.mouvements = json::liste(snap, "mv").size();
    return m;
}

void afficher(const char *quoi, const Mesure &m)
{
    std::printf("%s : %zu membres, %zu mouvements en %lld ms (limite %lld ms)%s\n", quoi, m.membres, m.mouvements,
                static_cast<long long>(m.ms), static_cast<long long>(kLimiteMs),
                m.erreur.isEmpty() ? "" : qPrintable(QStringLiteral(" ; ") + m.erreur));
    std::printf("  mémoire résidente avant : %ld Mo, pic %s : %ld Mo (+%ld Mo)\n", m.avantKo / 1024,
                m.picDuProcessus ? "du processus" : "pendant", m.picKo / 1024, (m.picKo - m.avantKo) / 1024);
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
    serveur.semer(QStringLiteral("mouvements"), genererMouvements(nbMouvements, nbMembres));
    membres = Json();
    Backend::installer(std::make_unique<Backend>(serveur.reglages()));
    attendre(Backend::principal().connecter(QStringLiteral("bench@exemple.org"), QStringLiteral("secret123")));

    // 1. First opening: no snapshot on the device, every row is downloaded.
    const Mesure complet = telecharger();
    afficher("téléchargement complet", complet);

    // 2. A refresh with that snapshot on the device, read back from the
    //    store as after a restart.
    Local::reinitialiserMemoire();
    const Mesure suite = telecharger();
    afficher("rafraîchissement avec copie (relue du stockage)", suite);

    // 3. The usual refresh of an open organisation, nothing new on the
    //    server: the snapshot is the one in memory.
    const Mesure rien = telecharger();
    afficher("rafraîchissement sans nouveauté", rien);

    // 4. The same with one new movement.
    Json nouveau = genererMouvements(1, nbMembres);
    nouveau[0]["id"] = "mv-nouveau";
    nouveau[0]["cree_le"] = "2025-01-01T00:00:00.000Z";
    serveur.semer(QStringLiteral("mouvements"), nouveau);
    const Mesure un = telecharger();
    afficher("rafraîchissement avec un nouveau mouvement", un);
    std::printf("rafraîchissement sans nouveauté / téléchargement complet : %lld / %lld ms = %.1f %% (objectif ≤ 10 %%)\n",
                static_cast<long long>(rien.ms), static_cast<long long>(complet.ms),
                complet.ms > 0 ? 100.0 * double(rien.ms) / double(complet.ms) : 0.0);
    // The new movement costs its own row: next to the refresh with nothing
    // new, not to the size of the snapshot.
    std::printf("rafraîchissement avec un nouveau mouvement / sans nouveauté : %lld / %lld ms\n",
                static_cast<long long>(un.ms), static_cast<long long>(rien.ms));
    const auto texte = Preferences::instance().texteUtf8(QStringLiteral("org_o1"));
    qint64 lignes = 0, octets = 0;
    Preferences::instance().parcourirLignes(QStringLiteral("org_o1"), [&](const Preferences::Ligne &l) {
        ++lignes;
        octets += l.valeur.size();
    });
    std::printf("copie stockée : texte de %.1f Mo, %lld mouvements en lignes (%.1f Mo)\n",
                texte ? double(texte->size()) / 1e6 : 0.0, static_cast<long long>(lignes), double(octets) / 1e6);

    Preferences::fermer();
    const auto reussi = [&](const Mesure &m, int mouvements) {
        return m.erreur.isEmpty() && m.ms < kLimiteMs && m.membres == size_t(nbMembres) && m.mouvements == size_t(mouvements);
    };
    return reussi(complet, nbMouvements) && reussi(suite, nbMouvements) && reussi(rien, nbMouvements) &&
                   reussi(un, nbMouvements + 1)
               ? 0
               : 1;
}
