// Cold start: the program started as a new process until its window has
// painted the first page (the sign-in page of a device without a session),
// against a bare Qt window started and painted the same way, in turns within
// one run; the ratio of each pair, then their median. Goal: ≤ 1.5 ×.
//
// Both are whole processes, so what the system loader does before main()
// (mapping and relocating every shared library) is in the measure: it is
// most of what the program adds to the bare window.
//
//   bench_demarrage [pairs]   (15 by default)
#include "support/chemins.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Lancement
{
    QString programme;
    QProcessEnvironment env;
};

// Milliseconds from the start to the end of the process; negative when it
// failed or did not end within 30 s.
double chronometrer(const Lancement &l)
{
    QProcess p;
    p.setProcessEnvironment(l.env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(l.programme, {});
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int paires = argc > 1 ? std::max(3, atoi(argv[1])) : 15;

    QTemporaryDir dossier;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const Lancement nue{QStringLiteral(NUVRA_BUILD_DIR "/bench/bench_fenetre_nue"), env};

    // A device that has run the program before (its store exists) and has
    // no session; no backend answers, none is asked before signing in.
    const QString preferences = dossier.filePath(QStringLiteral("preferences.sqlite"));
    env.insert(QStringLiteral("NUVRA_MESURE_DEMARRAGE"), QStringLiteral("1"));
    env.insert(QStringLiteral("NUVRA_PREFERENCES"), preferences);
    env.insert(QStringLiteral("NUVRA_BACKEND_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("NUVRA_BACKEND_CLE"), QStringLiteral("cle-de-mesure"));
    env.insert(QStringLiteral("NUVRA_BACKEND_REGLAGES"), preferences + QStringLiteral(".absent.json"));
    // No credential service: the session store is the preferences store,
    // as on a desktop without one.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const Lancement nuvra{QStringLiteral(NUVRA_BUILD_DIR "/nuvra"), env};

    // The first runs fill the system's file cache and make the store.
    for (int i = 0; i < 2; ++i) {
        if (chronometrer(nue) < 0 || chronometrer(nuvra) < 0) {
            std::fprintf(stderr, "un des programmes n'a pas affiché sa fenêtre (construits ? %s, %s)\n",
                         qPrintable(nue.programme), qPrintable(nuvra.programme));
            return 1;
        }
    }
    std::vector<double> tNue, tNuvra, rapports;
    for (int i = 0; i < paires; ++i) {
        const double a = chronometrer(nue);
        const double b = chronometrer(nuvra);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "un lancement a échoué\n");
            return 1;
        }
        tNue.push_back(a);
        tNuvra.push_back(b);
        rapports.push_back(b / a);
    }
    std::printf("démarrage à froid, %d paires (processus entiers, jusqu'à la première page peinte)\n", paires);
    std::printf("  fenêtre Qt nue : médiane %.1f ms (min %.1f, max %.1f)\n", mediane(tNue),
                *std::min_element(tNue.begin(), tNue.end()), *std::max_element(tNue.begin(), tNue.end()));
    std::printf("  Nuvra, page de connexion : médiane %.1f ms (min %.1f, max %.1f)\n", mediane(tNuvra),
                *std::min_element(tNuvra.begin(), tNuvra.end()), *std::max_element(tNuvra.begin(), tNuvra.end()));
    std::printf("  rapport par paire : médiane %.2f (min %.2f, max %.2f) ; objectif ≤ 1,5\n", mediane(rapports),
                *std::min_element(rapports.begin(), rapports.end()),
                *std::max_element(rapports.begin(), rapports.end()));
    return 0;
}
