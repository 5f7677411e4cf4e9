// Cold start: the program started as a new process until its window has
// painted its first frame (plain, in the page's colours: what the person who
// started it sees first), and until it has painted the first page (the
// sign-in page of a device without a session), against a bare Qt window
// started and painted the same way, in turns within one run; the ratio of
// each pair, then their median. Goal, in processor time, for the first frame
// and for the sign-in page: ≤ 1.5 ×.
//
// Every measured start runs on one processor (Linux), the same for both
// programs of a pair.
//
// Both are whole processes, so what the system loader does before main()
// (mapping and relocating every shared library) is in the measure. The
// processor time of each process (user and system) is printed beside the
// elapsed time: on a shared, loaded machine the elapsed time mostly measures
// the wait for a processor, the processor time what the start costs.
//
// Both ratios are measured offscreen, then under an X server of their own
// (Xvfb, where it is installed): there the server's own work is in the
// elapsed time of both programs, and the processor time tells the start.
//
//   bench_demarrage [pairs]   (15 by default)
#include "support/chemins.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace {

struct Lancement
{
    QString programme;
    QProcessEnvironment env;
};

// The processor every measured start runs on: the one this run began on. A
// start moved to another processor halfway (or sharing one with a busy
// neighbour while its pair did not) made the pairs' ratios swing by a third.
int processeurMesure()
{
#ifdef Q_OS_LINUX
    static const int p = sched_getcpu();
    return p;
#else
    return -1;
#endif
}

// Processor time of the ended children so far, in milliseconds (0 where the
// system does not tell it).
double tempsEnfants()
{
#ifdef Q_OS_UNIX
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3)
        + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
#else
    return 0;
#endif
}

struct Mesure
{
    double ecoule = -1; // elapsed, negative when the run failed
    double processeur = 0;
};

// From the start to the end of the process; a negative elapsed time when it
// failed or did not end within 30 s.
Mesure chronometrer(const Lancement &l)
{
    const double avant = tempsEnfants();
    QProcess p;
    p.setProcessEnvironment(l.env);
#ifdef Q_OS_LINUX
    if (const int cpu = processeurMesure(); cpu >= 0)
        p.setChildProcessModifier([cpu] {
            cpu_set_t un;
            CPU_ZERO(&un);
            CPU_SET(cpu, &un);
            sched_setaffinity(0, sizeof un, &un);
        });
#endif
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(l.programme, {});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return {ms, tempsEnfants() - avant};
}

void imprimer(const char *quoi, std::vector<double> v, const char *objectif = "")
{
    std::sort(v.begin(), v.end());
    std::printf(
        "  %-44s médiane %7.2f (min %7.2f, max %7.2f)%s\n", quoi, v[v.size() / 2], v.front(), v.back(), objectif);
}

// The pairs measured with the given environment, their figures printed
// under the platform's name; false when a program failed.
bool mesurer(const char *plateforme, const QProcessEnvironment &base, const QString &preferences, int paires)
{
    const Lancement nue{QStringLiteral(NUVRA_BUILD_DIR "/bench/bench_fenetre_nue"), base};

    // A device that has run the program before (its store exists) and has
    // no session; no backend answers, none is asked before signing in.
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("NUVRA_PREFERENCES"), preferences);
    env.insert(QStringLiteral("NUVRA_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("NUVRA_BACKEND_CLE"), QStringLiteral("cle-de-mesure"));
    env.insert(QStringLiteral("NUVRA_BACKEND_REGLAGES"), preferences + QStringLiteral(".absent.json"));
    // No credential service: the session store is the preferences store,
    // as on a desktop without one.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Ended at the window's first frame, or once the sign-in page is painted.
    QProcessEnvironment envImage = env, envPage = env;
    envImage.insert(QStringLiteral("NUVRA_MESURE_DEMARRAGE"), QStringLiteral("image"));
    envPage.insert(QStringLiteral("NUVRA_MESURE_DEMARRAGE"), QStringLiteral("1"));
    const Lancement image{QStringLiteral(NUVRA_BUILD_DIR "/nuvra"), envImage};
    const Lancement page{QStringLiteral(NUVRA_BUILD_DIR "/nuvra"), envPage};

    // The first runs fill the system's file cache and make the store.
    for (int i = 0; i < 2; ++i) {
        if (chronometrer(nue).ecoule < 0 || chronometrer(page).ecoule < 0 || chronometrer(image).ecoule < 0) {
            std::fprintf(stderr, "%s : un des programmes n'a pas affiché sa fenêtre (construits ? %s, %s)\n",
                plateforme, qPrintable(nue.programme), qPrintable(page.programme));
            return false;
        }
    }
    struct Serie
    {
        std::vector<double> ecoule, processeur, rapports, rapportsProcesseur;
    };
    Serie sNue, sImage, sPage;
    for (int i = 0; i < paires; ++i) {
        const Mesure a = chronometrer(nue);
        const Mesure b = chronometrer(image);
        const Mesure c = chronometrer(page);
        if (a.ecoule < 0 || b.ecoule < 0 || c.ecoule < 0) {
            std::fprintf(stderr, "%s : un lancement a échoué\n", plateforme);
            return false;
        }
        sNue.ecoule.push_back(a.ecoule);
        sNue.processeur.push_back(a.processeur);
        for (auto [serie, m] : {std::pair{&sImage, b}, std::pair{&sPage, c}}) {
            serie->ecoule.push_back(m.ecoule);
            serie->processeur.push_back(m.processeur);
            serie->rapports.push_back(m.ecoule / a.ecoule);
            if (a.processeur > 0)
                serie->rapportsProcesseur.push_back(m.processeur / a.processeur);
        }
    }
    std::printf("démarrage à froid, %s, %d paires (processus entiers, jusqu'à la fenêtre peinte, processeur %d)\n",
        plateforme, paires, processeurMesure());
    imprimer("fenêtre Qt nue, écoulé (ms)", sNue.ecoule);
    imprimer("Nuvra, première image, écoulé (ms)", sImage.ecoule);
    imprimer("Nuvra, page de connexion, écoulé (ms)", sPage.ecoule);
    imprimer("rapport écoulé, première image", sImage.rapports);
    imprimer("rapport écoulé, page de connexion", sPage.rapports);
    if (!sImage.rapportsProcesseur.empty()) {
        imprimer("fenêtre Qt nue, processeur (ms)", sNue.processeur);
        imprimer("Nuvra, première image, processeur (ms)", sImage.processeur);
        imprimer("Nuvra, page de connexion, processeur (ms)", sPage.processeur);
        imprimer("rapport processeur, première image", sImage.rapportsProcesseur, " ; objectif ≤ 1,5");
        imprimer("rapport processeur, page de connexion", sPage.rapportsProcesseur, " ; objectif ≤ 1,5");
    }
    return true;
}

// An X server of this run's own on a free display number; it answers once
// its socket exists. Empty when Xvfb is not installed or did not start.
QString demarrerXvfb(QProcess &serveur)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return {};
    for (int n = 90; n < 100; ++n) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        serveur.setStandardOutputFile(QProcess::nullDevice());
        serveur.setStandardErrorFile(QProcess::nullDevice());
        serveur.start(xvfb,
            {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!serveur.waitForStarted(10000))
            return {};
        QDeadlineTimer fin(30000);
        while (!QFile::exists(socket) && !fin.hasExpired() && serveur.state() == QProcess::Running)
            QThread::msleep(20);
        if (QFile::exists(socket))
            return QStringLiteral(":%1").arg(n);
        serveur.kill();
        serveur.waitForFinished(5000);
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int paires = argc > 1 ? std::max(3, atoi(argv[1])) : 15;

    QTemporaryDir dossier;
    const QString preferences = dossier.filePath(QStringLiteral("preferences.sqlite"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!mesurer("hors écran", env, preferences, paires))
        return 1;

    QProcess serveurX;
    const QString ecran = demarrerXvfb(serveurX);
    if (ecran.isEmpty()) {
        std::printf("sous X : Xvfb absent ou muet, mesure non faite\n");
        return 0;
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), ecran);
    const bool ok = mesurer("sous X (Xvfb)", env, preferences, paires);
    serveurX.terminate();
    if (!serveurX.waitForFinished(5000))
        serveurX.kill();
    return ok ? 0 : 1;
}
