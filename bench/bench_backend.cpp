// Round trips per second of a small select against the local test server on
// loopback, through the backend client and as a raw request over the same
// network stack (one QNetworkAccessManager, same headers); the difference is
// the client's own cost per request.
//   bench_backend [requests]
#include "platform/backend.h"
#include "support/serveur_test.h"
#include "support/numerote.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <qcoro/qcoronetworkreply.h>

#include <cstdio>

namespace {

// The session lives in memory: the benchmark leaves the device's store alone.
class SansStockage : public StockageSession
{
public:
    std::optional<Session> lire() override { return std::nullopt; }
    void ecrire(const Session &) override {}
    void effacer() override {}
};

QCoro::Task<qint64> parClient(Backend *db, int n)
{
    QElapsedTimer t;
    t.start();
    size_t lignes = 0;
    for (int i = 0; i < n; ++i) {
        const Json r = co_await db->table(QStringLiteral("membres"))
                           .select(QStringLiteral("id, nom, numero"))
                           .eq(QStringLiteral("organisation_id"), "o1")
                           .order(QStringLiteral("numero"))
                           .limit(10)
                           .executer();
        lignes += r.size();
    }
    if (lignes != size_t(n) * 10)
        std::fprintf(stderr, "réponses inattendues\n");
    co_return t.nsecsElapsed();
}

QCoro::Task<qint64> brut(QNetworkAccessManager *reseau, QString adresse, int n)
{
    QNetworkRequest req(QUrl(adresse
        + QStringLiteral(
            "/rest/v1/membres?select=id,nom,numero&organisation_id=eq.o1&order=numero.asc.nullslast&limit=10")));
    req.setRawHeader("apikey", ServeurTest::cle().toUtf8());
    req.setRawHeader("Authorization", "Bearer " + ServeurTest::cle().toUtf8());
    req.setRawHeader("Accept-Profile", "nuvra");
    req.setRawHeader("Accept", "application/json");
    QElapsedTimer t;
    t.start();
    qint64 octets = 0;
    for (int i = 0; i < n; ++i) {
        QNetworkReply *r = reseau->get(req);
        co_await qCoro(r).waitForFinished();
        octets += r->readAll().size();
        r->deleteLater();
    }
    if (octets == 0)
        std::fprintf(stderr, "réponses vides\n");
    co_return t.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int n = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;

    ServeurTest serveur(0, false);
    serveur_test::Table membres;
    membres.nom = QStringLiteral("membres");
    serveur.table(membres);
    Json lignes = Json::array();
    for (int i = 0; i < 200; ++i)
        lignes.push_back(
            Json{{"id", numerote("m", i)}, {"organisation_id", i % 2 ? "o1" : "o2"}, {"numero", i}, {"nom", "Membre"}});
    serveur.semer(QStringLiteral("membres"), lignes);

    Backend db(serveur.reglages(), std::make_unique<SansStockage>());
    QNetworkAccessManager reseau;

    // Warm-up: connections opened, caches filled.
    QCoro::waitFor(parClient(&db, 50));
    QCoro::waitFor(brut(&reseau, serveur.adresse(), 50));

    // Alternating rounds, so a busy machine weighs on both the same way.
    qint64 tClient = 0, tBrut = 0;
    const int tours = 10;
    for (int tour = 0; tour < tours; ++tour) {
        tClient += QCoro::waitFor(parClient(&db, n / tours));
        tBrut += QCoro::waitFor(brut(&reseau, serveur.adresse(), n / tours));
    }
    n = n / tours * tours;
    const double parSecClient = n / (tClient / 1e9);
    const double parSecBrut = n / (tBrut / 1e9);
    std::printf("requêtes : %d (select de 10 lignes sur 200, boucle locale)\n", n);
    std::printf("client    : %8.0f allers-retours/s  (%6.1f µs chacun)\n", parSecClient, tClient / 1e3 / n);
    std::printf("brut      : %8.0f allers-retours/s  (%6.1f µs chacun)\n", parSecBrut, tBrut / 1e3 / n);
    std::printf("surcoût du client : %6.1f µs par requête (%+.1f %%)\n", (tClient - tBrut) / 1e3 / n,
        100.0 * (double(tClient) - double(tBrut)) / double(tBrut));
    return 0;
}
