// Sync rate of the queue against the local test server, at 20, 100, 500 and
// 1,000 queued operations, as a ratio to the rate of the very same requests
// sent directly by the backend client (what a sync run costs at least). The
// queue's own cost per operation must not grow with its length. The server
// answers from a thread of its own, as a hosted backend works while the
// client does.
//   bench_synchro
#include "base/erreurs.h"
#include "cash/caisse_vue.h"
#include "core/horsligne.h"
#include "core/horsligne_etat.h"
#include "core/operations.h"
#include "platform/backend.h"
#include "support/environnement.h"
#include "support/serveur_test.h"
#include "support/numerote.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// The test server on a thread of its own; what the benchmark asks of it is
// done on that thread, the caller waiting.
class ServeurAPart
{
public:
    ServeurAPart()
    {
        m_fil.start();
        m_contexte.moveToThread(&m_fil);
        faire([this] { m_serveur = std::make_unique<ServeurTest>(); });
    }
    ~ServeurAPart()
    {
        faire([this] { m_serveur.reset(); });
        m_fil.quit();
        m_fil.wait();
    }
    template<typename F> void faire(F f)
    {
        QMetaObject::invokeMethod(
            &m_contexte, [&] { f(); }, Qt::BlockingQueuedConnection);
    }
    ServeurTest &operator*() { return *m_serveur; }

private:
    QThread m_fil;
    QObject m_contexte;
    std::unique_ptr<ServeurTest> m_serveur;
};

// A bank cash box as the cash page makes it, every field typed: the row
// the program writes, built by its own code.
Json caisse(const std::string &id)
{
    caisse::SaisieCaisse s;
    s.nom = QStringLiteral("Caisse ") + qs(id);
    s.devise = QStringLiteral("CDF");
    s.numero = QStringLiteral("0012345678");
    s.titulaire = QStringLiteral("Tuungane");
    return caisse::ligneCaisse(s, QStringLiteral("o1"), qs(id)).value_or(Json());
}

Json file(const std::string &prefixe, int n, const QString &uid)
{
    Json ops = Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string id = prefixe + std::to_string(i);
        Json op = operations::caisse(QStringLiteral("o1"), caisse(id));
        op["opid"] = "op-" + id;
        op["cree_local"] = "2024-05-10T11:00:00.000";
        op["utilisateur"] = u8(uid);
        ops.push_back(std::move(op));
    }
    return ops;
}

// A measure that met a refusal measures nothing: said, and the bench stops.
[[noreturn]] void arreter(const QString &raison)
{
    std::fprintf(stderr, "refusé : %s\n", qPrintable(raison));
    std::exit(1);
}

// The same upserts, sent one after the other by the client itself.
QCoro::Task<qint64> directes(std::string prefixe, int n)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        auto r = Backend::principal()
                     .table(QStringLiteral("caisses"))
                     .upsert(caisse(prefixe + std::to_string(i)), Requete::Doublons::Ignorer)
                     .executer();
        co_await std::move(r);
    }
    co_return t.nsecsElapsed();
}

QCoro::Task<qint64> synchro()
{
    QElapsedTimer t;
    t.start();
    auto run = Local::synchroniser();
    co_await std::move(run);
    co_return t.nsecsElapsed();
}

// Lets the background refresh a run starts end before the next measure
// (its requests would otherwise weigh on the next one, direct or not). The
// run starts it from the next turn of the event loop: that turn comes first.
QCoro::Task<> laisserFinir()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    for (int i = 0; i < 500 && !horsligne::etat::etat().telechargements.isEmpty(); ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

QCoro::Task<> connecter()
{
    auto c = Backend::principal().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
    co_await std::move(c);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EnvironnementTest env; // a store of its own, in a temporary folder
    ServeurAPart serveur;
    QString uid;
    serveur.faire([&] {
        uid = (*serveur).creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        (*serveur).semer(
            QStringLiteral("organisations"), Json{{"id", "o1"}, {"nom", "O"}, {"proprietaire_id", u8(uid)}});
    });
    Backend::installer(std::make_unique<Backend>((*serveur).reglages()));
    QCoro::waitFor(connecter());

    // Warm-up; a row the program's own gate refuses stops the bench here.
    if (const std::optional<QString> refus = operations::refusContrat(file("echauffement", 1, uid)[0]))
        arreter(*refus);
    try {
        QCoro::waitFor(directes("echauffement", 50));
    } catch (const Erreur &e) {
        arreter(e.message());
    }

    std::printf("envoi de la file (opérations « caisse », un upsert chacune) comparé aux mêmes requêtes directes\n");
    std::printf("%8s %14s %14s %8s %8s\n", "file", "synchro op/s", "directes req/s", "rapport", "médian");
    for (int n : {20, 100, 500, 1000}) {
        // Alternating rounds: the machine's load weighs on both the same
        // way (more rounds for the short measures, which a moment of load
        // distorts most). Given: the ratio of the fastest of each kind, and
        // the median of each round's ratio (a direct measure and the run
        // right after it), which one slow or fast moment moves least. Each
        // measure starts from an empty table (the test server's own cost
        // grows with its tables).
        qint64 tDirect = std::numeric_limits<qint64>::max(), tSynchro = tDirect;
        std::vector<double> rapports;
        const int tours = n <= 20 ? 21 : n <= 100 ? 11 : n <= 500 ? 7 : 5;
        for (int tour = 0; tour < tours; ++tour) {
            const std::string p = numerote("n", n) + numerote("-", tour) + "-";
            serveur.faire([&] { (*serveur).vider(QStringLiteral("caisses")); });
            qint64 direct = 0;
            try {
                direct = QCoro::waitFor(directes(p + "d", n));
            } catch (const Erreur &e) {
                arreter(e.message());
            }
            serveur.faire([&] {
                (*serveur).vider(QStringLiteral("caisses"));
                (*serveur).viderJournal();
            });
            Local::ecrire(QStringLiteral("file"), file(p + "s", n, uid));
            Local::ecrire(QStringLiteral("envoyes"), Json::array());
            const qint64 run = QCoro::waitFor(synchro());
            QCoro::waitFor(laisserFinir());
            serveur.faire([&] { (*serveur).viderJournal(); });
            if (const Json refusees = Local::file(QStringLiteral("echecs")); !refusees.empty())
                arreter(json::texte(refusees[0], "erreur"));
            if (!Local::file().empty())
                std::fprintf(stderr, "file non vide après la synchro (%zu)\n", Local::file().size());
            tDirect = std::min(tDirect, direct);
            tSynchro = std::min(tSynchro, run);
            rapports.push_back(double(direct) / double(run));
        }
        std::sort(rapports.begin(), rapports.end());
        const double median = rapports[rapports.size() / 2];
        const double opsSynchro = n / (tSynchro / 1e9), reqDirectes = n / (tDirect / 1e9);
        std::printf("%8d %14.0f %14.0f %7.0f %% %6.0f %%\n", n, opsSynchro, reqDirectes,
            100.0 * opsSynchro / reqDirectes, 100.0 * median);
        std::fflush(stdout);
    }
    return 0;
}
