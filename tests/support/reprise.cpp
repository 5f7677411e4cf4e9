#include "support/reprise.h"

#include "base/asynchrone.h"
#include "core/horsligne.h"
#include "platform/backend.h"
#include "platform/preferences.h"
#include "support/environnement.h"
#include "support/serveur_test.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace {

const char *kMode = "NUVRA_REPRISE_ENFANT";
const char *kPreferences = "NUVRA_REPRISE_PREFERENCES";
const char *kServeur = "NUVRA_REPRISE_SERVEUR";

// QCoro::waitFor never returns when the task throws: the child's failure
// becomes its exit code instead.
QCoro::Task<int> sansEchec(std::function<QCoro::Task<int>(QString)> corps, QString mode)
{
    try {
        auto t = corps(mode);
        co_return co_await std::move(t);
    } catch (...) {
        co_return 2;
    }
}

// Whichever comes first: the child's end (true) or ms milliseconds.
QCoro::Task<bool> attendreFin(QProcess *p, int ms)
{
    if (p->state() == QProcess::NotRunning)
        co_return true;
    QTimer minuterie;
    minuterie.setSingleShot(true);
    minuterie.start(ms);
    asynchrone::Signal reveil;
    QObject::connect(p, &QProcess::finished, &reveil, &asynchrone::Signal::declencher);
    QObject::connect(&minuterie, &QTimer::timeout, &reveil, &asynchrone::Signal::declencher);
    if (!reveil.emis)
        co_await qCoro(&reveil, &asynchrone::Signal::fini);
    co_return p->state() == QProcess::NotRunning;
}

} // namespace

namespace reprise {

bool estEnfant() { return qEnvironmentVariableIsSet(kMode); }

int enfant(int argc, char **argv, std::function<QCoro::Task<int>(QString mode)> corps)
{
    QCoreApplication app(argc, argv);
    Preferences::ouvrir(qEnvironmentVariable(kPreferences));
    ReglagesBackend r;
    r.adresse = qEnvironmentVariable(kServeur);
    r.cle = ServeurTest::cle();
    Backend::installer(std::make_unique<Backend>(r));
    const int code = QCoro::waitFor(sansEchec(std::move(corps), qEnvironmentVariable(kMode)));
    std::fflush(nullptr);
    std::_Exit(code);
}

QCoro::Task<> connecter(QString email, QString motDePasse)
{
    auto connexion = Backend::principal().connecter(email, motDePasse);
    co_await std::move(connexion);
}

QCoro::Task<int> synchroniserJusquauBout(QString email, QString motDePasse)
{
    auto c = connecter(email, motDePasse);
    co_await std::move(c);
    for (int tour = 0; tour < 200; ++tour) {
        auto run = Local::synchroniser();
        co_await std::move(run);
        if (Local::file().empty())
            co_return 0;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    }
    co_return 3;
}

void lancer(QProcess &p, const QString &mode, const EnvironnementTest &env, const ServeurTest &serveur)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kMode), mode);
    e.insert(QString::fromLatin1(kPreferences), env.cheminPreferences());
    e.insert(QString::fromLatin1(kServeur), serveur.adresse());
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {});
}

Bilan tuerJusquauBout(const QString &mode, const EnvironnementTest &env, const ServeurTest &serveur, Tueur t)
{
    QRandomGenerator alea(t.graine);
    Bilan b;
    while (!b.fini && b.departs < t.departs) {
        QProcess p;
        lancer(p, mode, env, serveur);
        if (!p.waitForStarted()) {
            b.anomalie = QStringLiteral("l'enfant n'a pas démarré");
            break;
        }
        ++b.departs;
        const int ms = b.departs <= t.tuables ? int(alea.bounded(t.msMin, t.msMax)) : 60000;
        if (!QCoro::waitFor(attendreFin(&p, ms))) {
            p.kill(); // SIGKILL
            p.waitForFinished();
            ++b.tuees;
            continue;
        }
        if (p.exitStatus() != QProcess::NormalExit) {
            b.anomalie = QStringLiteral("fin anormale de l'enfant au départ %1").arg(b.departs);
            break;
        }
        b.fini = p.exitCode() == 0;
    }
    return b;
}

} // namespace reprise
