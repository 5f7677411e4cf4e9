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
// The full download is measured against its floor, measured here too: the
// same rows, as the server's answers of 1,000 rows encode them, sent over a
// loopback connection and parsed by simdjson (a DOM parse and a walk of
// every value). The ratio printed is the wall-clock time of the download,
// what a user waits. The server runs on a thread of its own, as a backend
// runs on its own machine; the CPU time of each side is printed next to the
// wall-clock time, so that a figure held up by the server shows as such.
//
// The movements are asked page after page after the last row seen: the
// number of requests, the client's time against R_b and the server's time
// are printed for organisations of 50,000, 200,000 and 800,000 movements
// (each a full download of its own), so that their growth shows. R_b is the
// loopback transfer and simdjson parse above, plus one durable SQLite
// transaction writing the same answers' bytes as rows of about 1,000
// movements, with 64 KiB pages.
//
// Usage: bench_telechargement [movements (default 200000)] [sizes of the
// request counts (default 50000 200000 800000; none with 0)]
// Exit code 1 when a download fails or misses rows.
//
// To profile the first full download alone: NUVRA_PERF_CTL names the
// control FIFO of a perf record started disabled, enabled around it:
//   mkfifo /tmp/ctl
//   NUVRA_PERF_CTL=/tmp/ctl perf record -D -1 --control=fifo:/tmp/ctl -g build/bench/bench_telechargement 200000 0
#include "base/lignes.h"
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "platform/backend.h"
#include "platform/preferences.h"
#include "support/attente.h"
#include "support/serveur_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include "memoire_processus.h"
#include "parcours_simdjson.h"
#include "support/numerote.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <sqlite3.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr qint64 kLimiteMs = 30000; // the time-out of the reads' network call

Json genererMouvements(int nb, int nbMembres)
{
    Json mouvements = Json::array();
    for (int i = 0; i < nb; ++i) {
        char cree[40];
        std::snprintf(cree, sizeof cree, "2024-%02d-%02dT%02d:%02d:%02d.000Z", 1 + (i / 20000) % 12, 1 + (i / 800) % 25,
            (i / 60) % 24, i % 60, (i * 7) % 60);
        mouvements.push_back(
            {{"id", numerote("mv", i)}, {"organisation_id", "o1"}, {"membre_id", numerote("m", i % nbMembres)},
                {"type", i % 5 ? "epargne" : "retrait"}, {"devise_code", "CDF"}, {"montant", 1000 + i % 5000},
                {"date_mouvement", "2024-05-01"}, {"details", {{"appareil", "Téléphone ABC123"}}}, {"cree_le", cree}});
    }
    return mouvements;
}

// A command ("enable", "disable") to the perf record whose control FIFO
// NUVRA_PERF_CTL names, if any.
void commanderPerf(const char *commande)
{
    const QByteArray fifo = qgetenv("NUVRA_PERF_CTL");
    if (fifo.isEmpty())
        return;
    if (FILE *f = std::fopen(fifo.constData(), "w")) {
        std::fprintf(f, "%s\n", commande);
        std::fclose(f);
    }
}

qint64 cpuNs(clockid_t horloge)
{
    timespec t{};
    clock_gettime(horloge, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The thread the server lives on: every call on it runs there.
class FilServeur
{
public:
    FilServeur()
    {
        m_fil.start();
        m_contexte.moveToThread(&m_fil);
    }
    ~FilServeur()
    {
        m_fil.quit();
        m_fil.wait();
    }
    void executer(const std::function<void()> &f)
    {
        QMetaObject::invokeMethod(&m_contexte, f, Qt::BlockingQueuedConnection);
    }
    // The CPU time the thread has used.
    qint64 cpuNs()
    {
        qint64 ns = 0;
        executer([&ns] { ns = ::cpuNs(CLOCK_THREAD_CPUTIME_ID); });
        return ns;
    }

private:
    QThread m_fil;
    QObject m_contexte;
};

struct Mesure
{
    qint64 ms = -1;
    double clientMs = 0, serveurMs = 0; // CPU time of each side
    long defauts = 0; // minor page faults of the process
    QString erreur;
    long avantKo = 0, picKo = 0;
    bool picDuProcessus = false; // the peak could not be started anew
    size_t membres = 0, mouvements = 0;
};

Mesure telecharger(FilServeur &serveur)
{
    Mesure m;
    malloc_trim(0);
    m.avantKo = statutKo("VmRSS");
    const bool pic = remettrePic();
    const qint64 serveurAvant = serveur.cpuNs(), processusAvant = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    m.defauts = -u.ru_minflt;
    QElapsedTimer t;
    t.start();
    try {
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
    } catch (const Erreur &e) {
        m.erreur = e.texte();
    }
    m.ms = t.elapsed();
    // The client: the whole process but the server's thread (its network
    // thread included).
    const qint64 serveurNs = serveur.cpuNs() - serveurAvant;
    m.serveurMs = double(serveurNs) / 1e6;
    m.clientMs = double(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - processusAvant - serveurNs) / 1e6;
    getrusage(RUSAGE_SELF, &u);
    m.defauts += u.ru_minflt;
    m.picKo = picKo();
    m.picDuProcessus = !pic;
    const Json &snap = *Local::lire(QStringLiteral("org_o1"));
    m.membres = json::listeOuVide(snap, "m").size();
    m.mouvements = lignesDe(snap, "mv").size();
    return m;
}

void afficher(const char *quoi, const Mesure &m)
{
    std::printf("%s : %zu membres, %zu mouvements en %lld ms (limite %lld ms)%s\n", quoi, m.membres, m.mouvements,
        static_cast<long long>(m.ms), static_cast<long long>(kLimiteMs),
        m.erreur.isEmpty() ? "" : qPrintable(QStringLiteral(" ; ") + m.erreur));
    static const double coutPage = coutPageNeuveUs();
    std::printf(
        "  temps processeur : client %.0f ms, serveur %.0f ms ; %ld défauts de page (≈ %.0f ms à %.1f µs chacun)\n",
        m.clientMs, m.serveurMs, m.defauts, double(m.defauts) * coutPage / 1e3, coutPage);
    std::printf("  mémoire résidente avant : %ld Mo, pic %s : %ld Mo (+%ld Mo)\n", m.avantKo / 1024,
        m.picDuProcessus ? "du processus" : "pendant", m.picKo / 1024, (m.picKo - m.avantKo) / 1024);
}

// The answers the full download received, as the server encodes them:
// each list of the snapshot in pages of 1,000 rows.
std::vector<std::string> reponses(const Json &instantane)
{
    std::vector<std::string> r;
    for (const auto &[cle, liste] : instantane.items()) {
        if (!liste.is_array())
            continue;
        for (size_t de = 0; de == 0 || de < liste.size(); de += 1000) {
            Json page = Json::array();
            for (size_t i = de; i < std::min(liste.size(), de + 1000); ++i)
                page.push_back(liste[i]);
            r.push_back(json::encoder(page));
        }
    }
    return r;
}

#ifdef NUVRA_SIMDJSON
bool toutLire(int fd, char *d, size_t n)
{
    while (n > 0) {
        const ssize_t lu = ::read(fd, d, n);
        if (lu <= 0)
            return false;
        d += lu;
        n -= size_t(lu);
    }
    return true;
}

// The floor of a download of these answers in ms: sent by another thread
// over a loopback TCP connection (each preceded by its length), received,
// and each parsed and walked by simdjson. Negative when the connection fails.
double plancherMs(const std::vector<std::string> &pages, size_t &valeurs)
{
    const int ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t taille = sizeof a;
    if (ecoute < 0 || ::bind(ecoute, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(ecoute, 1) != 0
        || ::getsockname(ecoute, reinterpret_cast<sockaddr *>(&a), &taille) != 0) {
        if (ecoute >= 0)
            ::close(ecoute);
        return -1;
    }
    QElapsedTimer t;
    t.start();
    std::thread envoi([&pages, a] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0) {
            for (const std::string &p : pages) {
                const quint64 n = p.size();
                if (::write(fd, &n, sizeof n) != ssize_t(sizeof n))
                    break;
                for (size_t fait = 0; fait < p.size();) {
                    const ssize_t e = ::write(fd, p.data() + fait, p.size() - fait);
                    if (e <= 0)
                        break;
                    fait += size_t(e);
                }
            }
        }
        ::close(fd);
    });
    const int fd = ::accept(ecoute, nullptr, nullptr);
    simdjson::dom::parser parseur;
    std::string tampon;
    bool reussi = fd >= 0;
    valeurs = 0;
    for (size_t i = 0; reussi && i < pages.size(); ++i) {
        quint64 n = 0;
        reussi = toutLire(fd, reinterpret_cast<char *>(&n), sizeof n);
        tampon.resize(n + simdjson::SIMDJSON_PADDING);
        reussi = reussi && toutLire(fd, tampon.data(), n);
        simdjson::dom::element racine;
        reussi = reussi && parseur.parse(tampon.data(), n, false).get(racine) == simdjson::SUCCESS;
        if (reussi)
            valeurs += parcourirSimdjson(racine);
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    envoi.join();
    if (fd >= 0)
        ::close(fd);
    ::close(ecoute);
    return reussi ? ms : -1;
}
#endif

// One durable transaction writing the answers' bytes as rows of about 1,000
// movements each, in a new SQLite file with 64 KiB pages: what storing a
// download costs at least. In ms, negative on failure.
double ecritureMorceauxMs(const std::vector<std::string> &pages, const QString &fichier)
{
    QFile::remove(fichier);
    QFile::remove(fichier + QStringLiteral("-wal"));
    sqlite3 *db = nullptr;
    if (sqlite3_open(fichier.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    bool ok = sqlite3_exec(db,
                  "PRAGMA page_size=65536; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                  "CREATE TABLE morceaux(n INTEGER PRIMARY KEY, octets BLOB NOT NULL)",
                  nullptr, nullptr, nullptr)
        == SQLITE_OK;
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *ins = nullptr;
    ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "INSERT INTO morceaux(n, octets) VALUES(?, ?)", -1, &ins, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < pages.size(); ++i) {
        sqlite3_bind_int64(ins, 1, qint64(i));
        sqlite3_bind_blob(ins, 2, pages[i].data(), int(pages[i].size()), SQLITE_STATIC);
        ok = sqlite3_step(ins) == SQLITE_DONE;
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    QFile::remove(fichier);
    QFile::remove(fichier + QStringLiteral("-wal"));
    QFile::remove(fichier + QStringLiteral("-shm"));
    return ok ? ms : -1;
}

// A server of its own on the server's thread, seeded with one organisation
// of nbMembres members and nbMouvements movements, the client connected.
std::unique_ptr<ServeurTest> semer(FilServeur &fil, int nbMembres, int nbMouvements)
{
    std::unique_ptr<ServeurTest> serveur;
    fil.executer([&] {
        serveur = std::make_unique<ServeurTest>();
        const QString uid = serveur->creerCompte(QStringLiteral("bench@exemple.org"), QStringLiteral("secret123"));
        serveur->semer(
            QStringLiteral("organisations"), Json{{"id", "o1"}, {"nom", "Banc"}, {"proprietaire_id", u8(uid)}});
        Json membres = Json::array();
        for (int i = 0; i < nbMembres; ++i)
            membres.push_back({{"id", numerote("m", i)}, {"organisation_id", "o1"}, {"numero", i + 1},
                {"nom_complet", numerote("Membre ", i)}, {"telephone", "+243800000000"}, {"actif", true}});
        serveur->semer(QStringLiteral("membres"), membres);
        serveur->semer(QStringLiteral("mouvements"), genererMouvements(nbMouvements, nbMembres));
    });
    Backend::installer(std::make_unique<Backend>(serveur->reglages()));
    attendre(Backend::principal().connecter(QStringLiteral("bench@exemple.org"), QStringLiteral("secret123")));
    return serveur;
}

// R_b of the snapshot now stored (see above), in ms; negative when it
// cannot be measured. Prints its parts.
double plancherRb(const QString &dossier, double *transfertMs = nullptr)
{
    const std::vector<std::string> pages = reponses(enClair(*Local::lire(QStringLiteral("org_o1"))));
    size_t octets = 0, valeurs = 0;
    for (const std::string &p : pages)
        octets += p.size();
    double transfert = -1;
#ifdef NUVRA_SIMDJSON
    for (int i = 0; i < 3; ++i) {
        const double ms = plancherMs(pages, valeurs);
        if (ms >= 0 && (transfert < 0 || ms < transfert))
            transfert = ms;
    }
#endif
    double ecriture = -1;
    for (int i = 0; i < 3; ++i) {
        const double ms = ecritureMorceauxMs(pages, dossier + QStringLiteral("/plancher.sqlite"));
        if (ms >= 0 && (ecriture < 0 || ms < ecriture))
            ecriture = ms;
    }
    std::printf("R_b : %zu réponses, %.1f Mo ; transfert en boucle locale et analyse simdjson (%zu valeurs) %.0f ms + "
                "écriture durable en lignes de 1 000 (pages de 64 Kio) %.0f ms = %.0f ms\n",
        pages.size(), double(octets) / 1e6, valeurs, transfert, ecriture, transfert + ecriture);
    if (transfertMs)
        *transfertMs = transfert;
    return transfert < 0 || ecriture < 0 ? -1 : transfert + ecriture;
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
    FilServeur fil;
    std::unique_ptr<ServeurTest> serveur = semer(fil, nbMembres, nbMouvements);

    // 1. First opening: no snapshot on the device, every row is downloaded.
    fil.executer([&] { serveur->viderJournal(); });
    commanderPerf("enable");
    const Mesure complet = telecharger(fil);
    commanderPerf("disable");
    afficher("téléchargement complet", complet);
    qsizetype requetes = 0;
    fil.executer([&] { requetes = serveur->journal(QStringLiteral("/mouvements")).size(); });
    std::printf("  %lld requêtes de mouvements\n", static_cast<long long>(requetes));
    double plancherTelechargement = -1;
    {
        double transfert = -1;
        const double rb = plancherRb(dossier.path(), &transfert);
        plancherTelechargement = transfert;
        if (transfert > 0)
            std::printf("téléchargement complet / transfert et analyse : %lld / %.0f ms = %.1f×\n",
                static_cast<long long>(complet.ms), transfert, double(complet.ms) / transfert);
        if (rb > 0)
            // The goal is the client's own work: the elapsed time also holds
            // the test server's, which the hosted backend does elsewhere.
            std::printf("client / R_b (temps processeur du client) : %.0f / %.0f ms = %.1f× (objectif ≤ 5×)\n"
                        "  à part : serveur de test %.0f ms ; écoulé, serveur compris, %lld ms = %.1f× R_b\n",
                complet.clientMs, rb, complet.clientMs / rb, complet.serveurMs, static_cast<long long>(complet.ms),
                double(complet.ms) / rb);
    }

    // 2. A refresh with that snapshot on the device, read back from the
    //    store as after a restart.
    Local::reinitialiserMemoire();
    const Mesure suite = telecharger(fil);
    afficher("rafraîchissement avec copie (relue du stockage)", suite);

    // 3. The usual refresh of an open organisation, nothing new on the
    //    server: the snapshot is the one in memory.
    const Mesure rien = telecharger(fil);
    afficher("rafraîchissement sans nouveauté", rien);

    // 4. The same with one new movement.
    Json nouveau = genererMouvements(1, nbMembres);
    nouveau[0]["id"] = "mv-nouveau";
    nouveau[0]["cree_le"] = "2025-01-01T00:00:00.000Z";
    fil.executer([&] { serveur->semer(QStringLiteral("mouvements"), nouveau); });
    const Mesure un = telecharger(fil);
    afficher("rafraîchissement avec un nouveau mouvement", un);
    std::printf(
        "rafraîchissement sans nouveauté / téléchargement complet : %lld / %lld ms = %.1f %% (objectif ≤ 10 %%)\n",
        static_cast<long long>(rien.ms), static_cast<long long>(complet.ms),
        complet.ms > 0 ? 100.0 * double(rien.ms) / double(complet.ms) : 0.0);
    // The new movement costs its own row: next to the refresh with nothing
    // new, not to the size of the snapshot.
    std::printf("rafraîchissement avec un nouveau mouvement / sans nouveauté : %lld / %lld ms\n",
        static_cast<long long>(un.ms), static_cast<long long>(rien.ms));
    const auto texte = Preferences::instance().texteUtf8(QStringLiteral("org_o1"));
    qint64 lignes = 0, octets = 0;
    Preferences::instance().parcourirLignes(QStringLiteral("org_o1"), [&](const Preferences::LigneLue &l) {
        ++lignes;
        octets += l.valeur.size();
    });
    std::printf("copie stockée : texte de %.1f Mo, %lld mouvements en lignes (%.1f Mo)\n",
        texte ? double(texte->size()) / 1e6 : 0.0, static_cast<long long>(lignes), double(octets) / 1e6);

    // What keeping the movements on the device costs at least: their stored
    // texts written again, as rows of a list of their own, in one durable
    // transaction (no value made, no text encoded).
    {
        std::vector<std::string> textes;
        textes.reserve(size_t(lignes));
        Preferences::instance().parcourirLignes(
            QStringLiteral("org_o1"), [&](const Preferences::LigneLue &l) { textes.emplace_back(l.valeur); });
        Preferences::ChangementLignes c;
        const QString liste = QStringLiteral("plancher_ecriture");
        size_t i = 0;
        c.ajoutsSuivants = [&](Preferences::ChangementLignes::Ajout &a) {
            if (i == textes.size())
                return false;
            a.liste = liste;
            a.rang = qint64(i);
            a.valeur = QByteArray::fromRawData(textes[i].data(), qsizetype(textes[i].size()));
            ++i;
            return true;
        };
        c.nombres.append({liste, qint64(textes.size())});
        QElapsedTimer t;
        t.start();
        Preferences::instance().ecrireLignes(c);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        Preferences::instance().retirer(liste);
        std::printf("écriture seule des %zu lignes stockées (une transaction) : %.0f ms", textes.size(), ms);
        if (plancherTelechargement > 0)
            std::printf(" = %.1f× le plancher du téléchargement", ms / plancherTelechargement);
        std::printf("\n");
    }

    fil.executer([&] { serveur.reset(); });
    const auto reussi = [&](const Mesure &m, int mouvements) {
        return m.erreur.isEmpty() && m.ms < kLimiteMs && m.membres == size_t(nbMembres)
            && m.mouvements == size_t(mouvements);
    };
    bool tousReussis = reussi(complet, nbMouvements) && reussi(suite, nbMouvements) && reussi(rien, nbMouvements)
        && reussi(un, nbMouvements + 1);

    // 5. The growth with the organisation's size: a full download of each,
    //    with no snapshot on the device.
    std::vector<int> tailles;
    for (int i = 2; i < argc; ++i)
        if (std::atoi(argv[i]) > 0)
            tailles.push_back(std::atoi(argv[i]));
    if (argc <= 2)
        tailles = {50000, 200000, 800000};
    struct Ligne
    {
        int mouvements;
        qsizetype requetes;
        Mesure m;
        double rb;
    };
    std::vector<Ligne> lignesTailles;
    for (const int n : tailles) {
        Preferences::instance().retirer(QStringLiteral("org_o1"));
        Local::reinitialiserMemoire();
        std::unique_ptr<ServeurTest> s = semer(fil, nbMembres, n);
        fil.executer([&] { s->viderJournal(); });
        const Mesure m = telecharger(fil);
        qsizetype r = 0;
        fil.executer([&] { r = s->journal(QStringLiteral("/mouvements")).size(); });
        std::printf("— %d mouvements :%s\n", n,
            m.erreur.isEmpty() ? "" : qPrintable(QStringLiteral(" échec du téléchargement : ") + m.erreur));
        const double rb = plancherRb(dossier.path());
        lignesTailles.push_back({n, r, m, rb});
        tousReussis = tousReussis && m.erreur.isEmpty() && m.mouvements == size_t(n);
        Preferences::instance().retirer(QStringLiteral("org_o1"));
        Local::reinitialiserMemoire();
        fil.executer([&] { s.reset(); });
        malloc_trim(0);
    }
    if (!lignesTailles.empty()) {
        // Client and server: the CPU time of each side (the server's
        // apart); total: the wall-clock time a user waits.
        std::printf("croissance avec la taille (téléchargement complet, pages par clé) :\n");
        std::printf("  %10s %10s %14s %10s %10s %8s %13s %10s %12s\n", "mouvements", "requêtes", "req./1000 mvt",
            "client ms", "serveur ms", "R_b ms", "client / R_b", "total ms", "total / R_b");
        for (const Ligne &l : lignesTailles)
            std::printf("  %10d %10lld %14.3f %10.0f %10.0f %8.0f %12.1f× %10lld %11.1f×\n", l.mouvements,
                static_cast<long long>(l.requetes), 1000.0 * double(l.requetes) / l.mouvements, l.m.clientMs,
                l.m.serveurMs, l.rb, l.rb > 0 ? l.m.clientMs / l.rb : 0.0, static_cast<long long>(l.m.ms),
                l.rb > 0 ? double(l.m.ms) / l.rb : 0.0);
    }
    Preferences::fermer();
    return tousReussis ? 0 : 1;
}
