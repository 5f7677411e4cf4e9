#include "support/reprise.h"

#include "base/asynchrone.h"
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "platform/backend.h"
#include "platform/preferences.h"
#include "support/environnement.h"
#include "support/serveur_test.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>

namespace {

const char *kMode = "NUVRA_REPRISE_ENFANT";
const char *kPreferences = "NUVRA_REPRISE_PREFERENCES";
const char *kServeur = "NUVRA_REPRISE_SERVEUR";

// QCoro::waitFor never returns when the task throws: the child's failure
// becomes its exit code instead, and its reason goes to the parent's output
// (the child's error channel is forwarded), so a refused gesture is named.
QCoro::Task<int> sansEchec(std::function<QCoro::Task<int>(QString)> corps, QString mode)
{
    try {
        auto t = corps(mode);
        co_return co_await std::move(t);
    } catch (const Erreur &e) {
        std::fprintf(stderr, "enfant (%s) : %s\n", qPrintable(mode), qPrintable(e.texte()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "enfant (%s) : %s\n", qPrintable(mode), e.what());
    } catch (...) {
        std::fprintf(stderr, "enfant (%s) : exception inconnue\n", qPrintable(mode));
    }
    co_return 2;
}

// Whichever comes first: a line from the child, its end, or ms
// milliseconds (which only bounds a child that says nothing more).
QCoro::Task<> attendreNouvelles(QProcess *p, int ms)
{
    if (p->canReadLine() || p->state() == QProcess::NotRunning)
        co_return;
    QTimer minuterie;
    minuterie.setSingleShot(true);
    minuterie.start(ms);
    asynchrone::Signal reveil;
    QObject::connect(p, &QProcess::readyReadStandardOutput, &reveil, &asynchrone::Signal::declencher);
    QObject::connect(p, &QProcess::finished, &reveil, &asynchrone::Signal::declencher);
    QObject::connect(&minuterie, &QTimer::timeout, &reveil, &asynchrone::Signal::declencher);
    if (!reveil.emis)
        co_await qCoro(&reveil, &asynchrone::Signal::fini);
}

// The parent closed the child's input: the writes go on unasked.
bool g_sansParent = false;

// Says ligne to the parent and waits for its answer line (a kill,
// meanwhile, lands there).
void demanderAuParent(const char *ligne)
{
    if (g_sansParent)
        return;
    std::fputs(ligne, stdout);
    std::fflush(stdout);
    for (;;) {
        char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1 && c == '\n')
            return;
        if (n == 1 || (n < 0 && errno == EINTR))
            continue;
        g_sansParent = true;
        return;
    }
}

// Called by SQLite as a write is about to land.
int avantEcriture(void *)
{
    demanderAuParent("ecrit\n");
    return 0;
}

// Called by SQLite once a write has landed, in place of its own hook, which
// copies the log into the database once it holds a thousand pages: done
// here the same way.
int apresEcriture(void *, sqlite3 *db, const char *base, int pages)
{
    demanderAuParent("pose\n");
    if (pages >= 1000)
        sqlite3_wal_checkpoint(db, base);
    return SQLITE_OK;
}

} // namespace

namespace reprise {

bool estEnfant()
{
    return qEnvironmentVariableIsSet(kMode);
}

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

void rapporterEcritures()
{
    // The store's connections (QtSql's SQLite driver on the library this
    // program is linked with).
    for (const QString &nom : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(nom, false);
        const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3 *s = *static_cast<sqlite3 *const *>(h.constData())) {
                sqlite3_commit_hook(s, &avantEcriture, nullptr);
                sqlite3_wal_hook(s, &apresEcriture, nullptr);
            }
    }
}

void dire(const char *ligne)
{
    std::printf("%s\n", ligne);
    std::fflush(stdout);
}

QCoro::Task<int> synchroniserJusquauBout(QString email, QString motDePasse)
{
    auto c = connecter(email, motDePasse);
    co_await std::move(c);
    rapporterEcritures();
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

Suivi suivre(QProcess &p, const Moment &m)
{
    if (!p.waitForStarted(60000))
        throw std::runtime_error("l'enfant n'a pas démarré");
    Suivi s;
    const auto tuer = [&]() {
        p.kill(); // SIGKILL
        p.waitForFinished(60000);
        s.tuee = true;
        return s;
    };
    QDeadlineTimer silence(60000);
    for (;;) {
        while (p.canReadLine()) {
            const QByteArray ligne = p.readLine().trimmed();
            s.sortie += ligne + '\n';
            silence.setRemainingTime(60000);
            if (m.aChaqueLigne)
                m.aChaqueLigne(ligne);
            if (ligne == "ecrit" || ligne == "pose") {
                s.ecritures += ligne == "ecrit";
                if (s.ecritures == m.ecriture && m.apres == (ligne == "pose"))
                    return tuer();
                p.write("suite\n");
            } else if (!m.ligne.isEmpty() && ligne == m.ligne) {
                return tuer();
            }
        }
        if (p.state() == QProcess::NotRunning)
            return s;
        if (silence.hasExpired())
            throw std::runtime_error(
                "l'enfant ne dit plus rien depuis une minute : " + s.sortie.right(200).toStdString());
        QCoro::waitFor(attendreNouvelles(&p, 1000));
    }
}

Bilan tuerJusquauBout(const QString &mode, const EnvironnementTest &env, const ServeurTest &serveur, Tueur t)
{
    QRandomGenerator alea(t.graine);
    Bilan b;
    while (!b.fini && b.departs < t.departs) {
        QProcess p;
        lancer(p, mode, env, serveur);
        ++b.departs;
        Moment m;
        if (b.tuees < t.tuables) {
            m.ecriture = int(alea.bounded(1, t.ecrituresMax + 1));
            m.apres = t.aussiApres && alea.bounded(2) == 1;
        }
        Suivi s;
        try {
            s = suivre(p, m);
        } catch (const std::exception &e) {
            b.anomalie = QStringLiteral("départ %1 : %2").arg(b.departs).arg(QString::fromUtf8(e.what()));
            break;
        }
        if (s.tuee) {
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
