// Builds the data bundle of an organisation of 2,000 members and 200,000
// movements with 500 pending operations, and compares it with the time to
// parse the snapshot's JSON text alone (what any read of the stored copy
// costs at least): with the project's own decoder, and with simdjson (a DOM
// parse and a walk of every value of the same bytes), the floor the bundle
// is measured against. Rounds alternate, the minimum of each is kept. Then
// the peak memory growth of a cold bundle (stored copy read, decoded,
// bundle built), against the size of the text.
//
// R_a, computed here: the same movements' bytes stored by SQLite as rows of
// 1,000 movements (a file of its own, mmap on), read back row by row and
// each row parsed and walked by simdjson; measured with 4 KiB and 64 KiB
// pages, with and without mmap, the fastest kept as R_a. The bundle from the
// store, and in a freshly started process (this program run again on the
// same store), are printed against it.
#include "core/donnees_org.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "base/json_lots.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sqlite3.h>
#include <limits>
#include <string>

#include "memoire_processus.h"
#include "parcours_simdjson.h"
#include "support/numerote.h"

namespace {

Json instantane(int nbMembres, int nbMouvements)
{
    Json m = Json::array(), mv = Json::array(), reun = Json::array();
    for (int i = 0; i < nbMembres; ++i)
        m.push_back({{"id", numerote("m", i)}, {"numero", i + 1}, {"nom_complet", numerote("Membre ", i)},
            {"telephone", "+243800000000"}, {"actif", true}});
    for (int i = 0; i < nbMouvements; ++i) {
        Json l = {{"id", numerote("mv", i)}, {"membre_id", numerote("m", i % nbMembres)},
            {"type", i % 5 ? "epargne" : "retrait"}, {"devise_code", "CDF"}, {"montant", 1000 + i % 5000},
            {"date_mouvement", "2024-05-01"}, {"details", {{"appareil", "Téléphone ABC123"}}},
            {"cree_le", "2024-05-01T10:00:00Z"}};
        if (i % 1000 == 999) // a few cancellations, half of them automatic
            l = {{"id", numerote("an", i)}, {"type", "annulation"}, {"montant", 0},
                {"details", {{"annule", numerote("mv", i - 1)}, {"auto", i % 2000 == 999}}}};
        mv.push_back(std::move(l));
    }
    for (int r = 0; r < 100; ++r)
        reun.push_back({{"id", numerote("r", r)}, {"numero", r + 1}, {"date_reunion", "2024-01-01"}});
    return Json{{"m", m}, {"mv", mv}, {"cr", Json::array()}, {"cfg", Json::object()},
        {"mods", Json::array({"reunions", "epargne"})}, {"fonds", Json::array()}, {"caisses", Json::array()},
        {"cpt", Json::array()}, {"reun", reun}, {"pres", Json::array()}, {"noms", Json::object()},
        {"equipe", Json::array()}, {"rec", Json::array()}, {"roles", Json::array()}, {"ecr", Json::array()},
        {"clot", Json::array()}, {"format", 13}};
}

Json operations(int n, int nbMembres)
{
    Json file = Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string id = numerote("q", i);
        Json op;
        switch (i % 4) {
        case 0: op = {{"type", "membre"}, {"membre", {{"id", "nouveau" + id}, {"nom_complet", "Nouveau"}}}}; break;
        case 1:
            op = {{"type", "reunion"}, {"reunion", {{"id", "r" + id}, {"date_reunion", "2024-05-10"}}},
                {"presences", Json::array({{{"reunion_id", "r" + id}, {"membre_id", "m1"}, {"statut", "present"}}})},
                {"mouvements",
                    Json::array({{{"id", "e" + id}, {"membre_id", numerote("m", i % nbMembres)}, {"type", "epargne"},
                        {"montant", 500}}})}};
            break;
        case 2:
            op = {{"type", "mouvements"},
                {"mouvements", Json::array({{{"id", "d" + id}, {"type", "depense"}, {"montant", 200}}})}};
            break;
        default:
            op = {{"type", "membre_maj"}, {"id", numerote("m", i % nbMembres)},
                {"champs", {{"telephone", "+243811111111"}}}};
        }
        op["org"] = "o1";
        op["opid"] = "op" + id;
        op["cree_local"] = "2024-05-10T11:00:00.000";
        file.push_back(std::move(op));
    }
    return file;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The bundle of the organisation from that snapshot, and its count of
// movements.
size_t assembler(const JsonPtr &instantane)
{
    return horsligne::interne::assembler(QStringLiteral("o1"), instantane)->tousMouvements().size();
}

// The movements' texts in rows of 1,000, written once to a new SQLite file
// with that page size, then read back with or without mmap, each row parsed
// and walked by simdjson: the fastest of three reads in ns (negative when
// SQLite or simdjson fails), the number of values walked in valeurs.
qint64 lectureMorceaux(
    const std::vector<std::string> &morceaux, const QString &fichier, int page, bool mmap, size_t &valeurs)
{
    for (const char *suffixe : {"", "-wal", "-shm"})
        QFile::remove(fichier + QLatin1String(suffixe));
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(fichier.toUtf8().constData(), &db) == SQLITE_OK;
    const std::string reglages = numerote("PRAGMA page_size=", page)
        + "; PRAGMA journal_mode=WAL; CREATE TABLE morceaux(n INTEGER PRIMARY KEY, octets BLOB)";
    ok = ok && sqlite3_exec(db, reglages.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO morceaux VALUES(?, ?)", -1, &st, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < morceaux.size(); ++i) {
        sqlite3_bind_int64(st, 1, qint64(i));
        sqlite3_bind_blob(st, 2, morceaux[i].data(), int(morceaux[i].size()), SQLITE_STATIC);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    db = nullptr;
    qint64 meilleur = -1;
    for (int tour = 0; ok && tour < 3; ++tour) {
        QElapsedTimer t;
        t.start();
        ok = sqlite3_open_v2(fichier.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        if (mmap)
            ok = ok && sqlite3_exec(db, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_prepare_v2(db, "SELECT octets FROM morceaux ORDER BY n", -1, &st, nullptr) == SQLITE_OK;
        valeurs = 0;
#ifdef NUVRA_SIMDJSON
        simdjson::dom::parser parseur;
#endif
        while (ok && sqlite3_step(st) == SQLITE_ROW) {
            const char *d = static_cast<const char *>(sqlite3_column_blob(st, 0));
            const size_t n = size_t(sqlite3_column_bytes(st, 0));
#ifdef NUVRA_SIMDJSON
            simdjson::dom::element racine;
            ok = parseur.parse(d, n, true).get(racine) == simdjson::SUCCESS;
            if (ok)
                valeurs += parcourirSimdjson(racine);
#else
            valeurs += n && d ? 1 : 0;
#endif
        }
        sqlite3_finalize(st);
        st = nullptr;
        sqlite3_close(db);
        db = nullptr;
        const qint64 ns = t.nsecsElapsed();
        if (ok && (meilleur < 0 || ns < meilleur))
            meilleur = ns;
    }
    if (db)
        sqlite3_close(db);
    for (const char *suffixe : {"", "-wal", "-shm"})
        QFile::remove(fichier + QLatin1String(suffixe));
    return ok ? meilleur : -1;
}

} // namespace

// In a process of its own: the bundle read from the store at chemin, cold.
// Prints its time in ns, its page faults, its movements, then the part of
// the time spent reading the stored copy (its chunks read and checked), then
// the peak growth of the resident size in kB over that read.
int lectureFroide(const QString &chemin)
{
    Preferences::ouvrir(chemin);
    const long residentAvant = statutKo("VmRSS");
    const bool picNeuf = remettrePic();
    rusage avant{};
    getrusage(RUSAGE_SELF, &avant);
    QElapsedTimer t;
    t.start();
    size_t mv = 0;
    qint64 lecture = 0;
    {
        const JsonPtr lu = Local::lire(QStringLiteral("org_o1"));
        lecture = t.nsecsElapsed();
        mv = assembler(lu);
    }
    const qint64 ns = t.nsecsElapsed();
    rusage apres{};
    getrusage(RUSAGE_SELF, &apres);
    const long pic = picNeuf ? picKo() - residentAvant : -1;
    std::printf("%lld %ld %zu %lld %ld\n", static_cast<long long>(ns), apres.ru_minflt - avant.ru_minflt, mv,
        static_cast<long long>(lecture), pic);
    Preferences::fermer();
    return 0;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--froid")
        return lectureFroide(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dossier;
    // NUVRA_BENCH_GARDER=1 keeps the store, for profiling a cold read by
    // hand: bench_donnees --froid <its path>.
    dossier.setAutoRemove(qEnvironmentVariableIntValue("NUVRA_BENCH_GARDER") == 0);
    Preferences::ouvrir(dossier.filePath(QStringLiteral("preferences.sqlite")));
    Local::reinitialiserMemoire();

    const JsonPtr snap = std::make_shared<const Json>(instantane(2000, 200000));
    const std::string texte = json::encoder(*snap);
    Local::ecrire(QStringLiteral("file"), operations(500, 2000));

    Local::ecrire(QStringLiteral("org_o1"), *snap);

    constexpr int tours = 5;
    qint64 analyse = std::numeric_limits<qint64>::max(), assemblage = analyse, depuisStockage = analyse, simd = analyse;
    // What reading from the store costs at least: the stored chunks read
    // into one buffer, nothing checked nor put together.
    qint64 parcoursLignes = analyse;
    std::vector<char> tamponLecture;
    // The bundle again from the copy as a cold read left it in memory (its
    // movements in a block of rows, as the application holds them after a
    // start), beside the one from the list a download leaves.
    qint64 assemblageBloc = analyse;
    // The least any store of the movements as text could cost: their text
    // already in lists of about a megabyte each, as a store holding many
    // movements per row would give them (no row of the store to step over,
    // no lot to assemble), decoded into a block of rows by one decoder.
    qint64 texteEntier = analyse;
    std::vector<std::string> lotsMouvements(1, "[");
    size_t octetsMouvements = 0;
    for (const Json &l : snap->at("mv")) {
        std::string &lot = lotsMouvements.back();
        if (lot.size() > 1)
            lot += ',';
        lot += json::encoder(l);
        if (lot.size() >= (1u << 20)) {
            lot += ']';
            octetsMouvements += lot.size();
            lotsMouvements.emplace_back("[");
        }
    }
    lotsMouvements.back() += ']';
    octetsMouvements += lotsMouvements.back().size();
    size_t octetsLignes = 0;
    size_t n = 0, mv = 0, valeurs = 0;
#ifdef NUVRA_SIMDJSON
    simdjson::dom::parser parseur;
    const simdjson::padded_string octets(texte);
#endif
    QElapsedTimer t;
    for (int i = 0; i < tours; ++i) {
#ifdef NUVRA_SIMDJSON
        t.start();
        simdjson::dom::element racine;
        if (parseur.parse(octets).get(racine) != simdjson::SUCCESS)
            std::fprintf(stderr, "simdjson : texte illisible\n");
        valeurs = parcourirSimdjson(racine);
        simd = std::min(simd, t.nsecsElapsed());
#endif
        t.start();
        n = json::decoder(texte).size();
        analyse = std::min(analyse, t.nsecsElapsed());

        t.start();
        mv = assembler(snap);
        assemblage = std::min(assemblage, t.nsecsElapsed());

        // The stored chunks read into one buffer, nothing checked: what the
        // store itself costs of a read.
        t.start();
        {
            Preferences::LecteurLignes lecteur(Preferences::instance(), QStringLiteral("org_o1"));
            size_t octets = 0;
            for (const auto &r : lecteur.reperes())
                octets += size_t(r.taille);
            tamponLecture.resize(octets);
            size_t ou = 0;
            for (const auto &r : lecteur.reperes()) {
                lecteur.lire(r, 0, r.taille, tamponLecture.data() + ou);
                ou += size_t(r.taille);
            }
            octetsLignes = octets;
        }
        parcoursLignes = std::min(parcoursLignes, t.nsecsElapsed());

        t.start();
        {
            compact::Ecrivain bloc;
            bloc.prevoir(snap->at("mv").size());
            json::DecodeurBloc decodeur;
            for (const std::string &lot : lotsMouvements)
                decodeur.decoder(lot, bloc);
            if (bloc.lignes() != snap->at("mv").size())
                std::fprintf(stderr, "texte des mouvements mal décodé\n");
            const Json decodees = bloc.fin();
            texteEntier = std::min(texteEntier, t.nsecsElapsed());
        }

        // A cold read: the stored copy read and decoded, then the bundle.
        Local::oublierCle(QStringLiteral("org_o1"));
        t.start();
        const JsonPtr lu = Local::lire(QStringLiteral("org_o1"));
        mv = assembler(lu);
        depuisStockage = std::min(depuisStockage, t.nsecsElapsed());
        t.start();
        mv = assembler(lu);
        assemblageBloc = std::min(assemblageBloc, t.nsecsElapsed());
    }

    // Peak growth of a cold bundle: what the process takes on top of what it
    // held, while the stored copy is read and decoded and the bundle built.
    Local::oublierCle(QStringLiteral("org_o1"));
    malloc_trim(0);
    long pic = -1;
    const long avant = statutKo("VmRSS");
    long picAssemblage = -1;
    if (remettrePic()) {
        const JsonPtr lu = Local::lire(QStringLiteral("org_o1"));
        mv = assembler(lu);
        pic = picKo() - avant;
        // The bundle alone, from the copy now decoded and held.
        malloc_trim(0);
        const long decode = statutKo("VmRSS");
        remettrePic();
        mv = assembler(lu);
        picAssemblage = picKo() - decode;
    }

    // The same cold read in a process just started (this program again, on
    // the same store): every buffer is new memory. The best of three.
    const double coutPage = coutPageNeuveUs();
    qint64 froid = -1, lectureFroid = -1;
    long defautsFroid = 0, picFroid = -1;
    for (int i = 0; i < 3; ++i) {
        QProcess enfant;
        enfant.start(
            QCoreApplication::applicationFilePath(), {QStringLiteral("--froid"), Preferences::instance().chemin()});
        enfant.waitForFinished(120000);
        const QList<QByteArray> lu = enfant.readAllStandardOutput().trimmed().split(' ');
        if (enfant.exitCode() != 0 || lu.size() != 5 || lu[2].toULongLong() != mv) {
            std::fprintf(stderr, "lecture dans un processus neuf en échec\n");
            continue;
        }
        if (froid < 0 || lu[0].toLongLong() < froid) {
            froid = lu[0].toLongLong();
            defautsFroid = lu[1].toLong();
            lectureFroid = lu[3].toLongLong();
        }
        // The peak of a fresh process: no block of an earlier read resident.
        const long p = lu[4].toLong();
        if (p >= 0 && (picFroid < 0 || p < picFroid))
            picFroid = p;
    }

    // A page opened while another still holds the bundle and nothing changed:
    // the bundle is checked against the snapshot and the queue, then shared.
    Local::marquer(QStringLiteral("org_o1"));
    const auto tenu = QCoro::waitFor(Local::orgDonneesPartagees(QStringLiteral("o1")));
    qint64 partage = std::numeric_limits<qint64>::max();
    for (int i = 0; i < tours; ++i) {
        t.start();
        const auto b = QCoro::waitFor(Local::orgDonneesPartagees(QStringLiteral("o1")));
        partage = std::min(partage, t.nsecsElapsed());
        if (b != tenu)
            std::fprintf(stderr, "données non partagées\n");
    }

    std::printf("texte de la copie : %.1f Mo, %zu clés\n", double(texte.size()) / 1e6, n);
    std::printf("analyse du texte JSON seule (décodeur du projet) : %.0f ms\n", ms(analyse));
    std::printf("assemblage des données (500 opérations en attente, %zu mouvements) : %.0f ms\n", mv, ms(assemblage));
    std::printf(
        "assemblage depuis la copie lue du stockage (mouvements en lignes compactes) : %.0f ms\n", ms(assemblageBloc));
    std::printf("assemblage depuis le stockage (lecture, décodage, assemblage) : %.0f ms\n", ms(depuisStockage));
    std::printf("  dont lecture seule des morceaux stockés (%.1f Mo, dans un tampon) : %.0f ms = %.1f × simdjson\n",
        double(octetsLignes) / 1e6, ms(parcoursLignes), double(parcoursLignes) / double(simd));
    std::printf(
        "  au mieux pour des mouvements stockés en texte : leur texte en %zu listes (%.1f Mo) décodé en bloc de lignes "
        "%.0f ms = %.1f × simdjson, puis l'assemblage : %.0f ms = %.1f × simdjson\n",
        lotsMouvements.size(), double(octetsMouvements) / 1e6, ms(texteEntier), double(texteEntier) / double(simd),
        ms(texteEntier + assemblageBloc), double(texteEntier + assemblageBloc) / double(simd));
    std::printf("rapport assemblage / analyse : %.2f\n", double(assemblage) / double(analyse));
    std::printf("assemblage depuis le stockage dans un processus qui vient de démarrer : %.0f ms, "
                "avec %ld défauts de page (≈ %.0f ms à %.1f µs chacun sur cette machine)\n",
        ms(froid), defautsFroid, double(defautsFroid) * coutPage / 1e3, coutPage);
    std::printf("  dont lecture de la copie stockée (morceaux lus et vérifiés) : %.0f ms, assemblage : %.0f ms\n",
        ms(lectureFroid), ms(froid - lectureFroid));
    std::printf("données partagées avec une page ouverte, rien de changé : %.3f ms\n", ms(partage));
    if (picFroid >= 0)
        std::printf("croissance de pointe d'un assemblage à froid, processus neuf (lecture, décodage, assemblage ; "
                    "résident, pages du stockage lues par projection comprises) : %.1f Mo (%.2f × le texte ; "
                    "objectif ≤ 2)\n",
            double(picFroid) / 1e3, double(picFroid) * 1e3 / double(texte.size()));
    if (pic >= 0) {
        std::printf("croissance de pointe d'un assemblage dans ce processus (le bloc d'une lecture précédente peut "
                    "resservir) : %.1f Mo (%.2f × le texte)\n",
            double(pic) / 1e3, double(pic) * 1e3 / double(texte.size()));
        std::printf("croissance de pointe de l'assemblage seul, copie décodée : %.1f Mo (%.2f × le texte)\n",
            double(picAssemblage) / 1e3, double(picAssemblage) * 1e3 / double(texte.size()));
    }
#ifdef NUVRA_SIMDJSON
    std::printf("simdjson, analyse et parcours des mêmes octets (%zu valeurs) : %.1f ms\n", valeurs, ms(simd));
    std::printf("rapport analyse du projet / simdjson : %.1f\n", double(analyse) / double(simd));
    std::printf("rapport assemblage (copie en mémoire) / simdjson : %.1f\n", double(assemblage) / double(simd));
    std::printf(
        "rapport assemblage (copie lue, lignes compactes) / simdjson : %.1f\n", double(assemblageBloc) / double(simd));
    std::printf("rapport assemblage depuis le stockage / simdjson : %.1f\n", double(depuisStockage) / double(simd));
    std::printf("rapport données partagées / simdjson : %.3f\n", double(partage) / double(simd));
#endif

    // R_a: the movements' bytes as rows of 1,000, read back and parsed.
    std::vector<std::string> morceaux;
    {
        const Json &tous = snap->at("mv");
        for (size_t de = 0; de < tous.size(); de += 1000) {
            std::string m = "[";
            for (size_t i = de; i < std::min(tous.size(), de + 1000); ++i) {
                if (i > de)
                    m += ',';
                m += json::encoder(tous[i]);
            }
            morceaux.push_back(m + ']');
        }
    }
    qint64 ra = -1;
    std::string reglageRa;
    for (const int page : {4096, 65536})
        for (const bool mmap : {false, true}) {
            size_t vals = 0;
            const qint64 ns =
                lectureMorceaux(morceaux, dossier.filePath(QStringLiteral("morceaux.sqlite")), page, mmap, vals);
            std::printf("lignes de 1 000 mouvements (%zu lignes), pages de %d o, mmap %s : lecture et analyse simdjson "
                        "(%zu valeurs) %.1f ms\n",
                morceaux.size(), page, mmap ? "oui" : "non", vals, ms(ns));
            if (ns > 0 && (ra < 0 || ns < ra)) {
                ra = ns;
                reglageRa = numerote("pages de ", page) + " o, mmap " + (mmap ? "oui" : "non");
            }
        }
    if (ra > 0) {
        std::printf("R_a (%s) : %.1f ms\n", reglageRa.c_str(), ms(ra));
        std::printf(
            "rapport assemblage depuis le stockage / R_a : %.1f (objectif ≤ 3)\n", double(depuisStockage) / double(ra));
        std::printf("rapport assemblage depuis le stockage, mémoire neuve / R_a : %.1f (objectif ≤ 4)\n",
            double(froid) / double(ra));
        std::printf("rapport assemblage depuis la copie lue (lignes compactes) / simdjson : %.1f (objectif ≤ 2)\n",
            double(assemblageBloc) / double(simd));
    }
    Preferences::fermer();
    return 0;
}
