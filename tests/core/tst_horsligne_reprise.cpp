// The queue survives the program being killed at any moment of a sync run:
// the application core runs in a child process against the local test
// server, is killed (SIGKILL) just before or just after one of its writes,
// drawn at random, in a run of a few hundred operations, thirty times, and
// started again until its queue is empty; then every operation must have
// been applied exactly once and none lost.
#include "core/horsligne.h"
#include "support/attente.h"
#include "support/delais.h"
#include "support/environnement.h"
#include "support/reprise.h"
#include "support/serveur_test.h"
#include "support/numerote.h"

#include <QtTest>

using namespace serveur_test;

namespace {

const char *kEmail = "tresoriere@exemple.org";
const char *kMotDePasse = "secret123";

// The child signs in and syncs until its queue is empty.
QCoro::Task<int> corpsEnfant(QString)
{
    return reprise::synchroniserJusquauBout(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
}

// --- The queue the test builds. ----------------------------------------------------------------

struct Attendu
{
    int membres = 0, reunions = 0, presences = 0, mouvements = 0, credits = 0, soldes = 0;
};

std::string id()
{
    return u8(horsligne::nouvelId());
}

Json mouvementDe(const std::string &membre, const char *type, int montant)
{
    return Json{{"id", id()}, {"organisation_id", "o1"}, {"membre_id", membre}, {"type", type}, {"devise_code", "CDF"},
        {"montant", montant}, {"date_mouvement", "2024-05-10"}, {"details", {{"appareil", "Téléphone ABCDEF"}}}};
}

Json construireFile(const QString &uid, Attendu &a)
{
    Json file = Json::array();
    auto ajouter = [&](Json op) {
        op["org"] = "o1";
        op["opid"] = id();
        op["cree_local"] = "2024-05-10T11:00:00.000";
        op["utilisateur"] = u8(uid);
        file.push_back(std::move(op));
    };
    std::vector<std::string> membres;
    for (int i = 0; i < 150; ++i) {
        membres.push_back(id());
        ajouter(Json{{"type", "membre"},
            {"membre", {{"id", membres.back()}, {"organisation_id", "o1"}, {"nom_complet", numerote("Membre ", i)}}}});
        ++a.membres;
    }
    for (int r = 0; r < 60; ++r) {
        const std::string reunion = id();
        Json presences = Json::array(), mvts = Json::array();
        for (int k = 0; k < 5; ++k) {
            const std::string &m = membres[size_t((r * 5 + k) % 150)];
            presences.push_back({{"reunion_id", reunion}, {"membre_id", m}, {"statut", "present"}});
            Json mv = mouvementDe(m, "epargne", 1000 + k);
            mv["reunion_id"] = reunion;
            mvts.push_back(std::move(mv));
        }
        a.presences += 5;
        a.mouvements += 5;
        ++a.reunions;
        ajouter(Json{{"type", "reunion"},
            {"reunion", {{"id", reunion}, {"organisation_id", "o1"}, {"date_reunion", "2024-05-10"}}},
            {"presences", presences}, {"mouvements", mvts}});
    }
    for (int c = 0; c < 40; ++c) {
        const std::string credit = id();
        const std::string &m = membres[size_t(c)];
        Json octroi = mouvementDe(m, "decaissement_credit", 50000);
        octroi["credit_id"] = credit;
        ajouter(Json{{"type", "credit"},
            {"credit",
                {{"id", credit}, {"organisation_id", "o1"}, {"membre_id", m}, {"capital", 50000}, {"statut", "actif"}}},
            {"mouvement", octroi}});
        Json rb = mouvementDe(m, "remboursement_capital", 25000);
        rb["credit_id"] = credit;
        const bool solde = c % 2 == 0;
        ajouter(Json{
            {"type", "remboursement"}, {"credit_id", credit}, {"solde", solde}, {"mouvements", Json::array({rb})}});
        ++a.credits;
        a.soldes += solde;
        a.mouvements += 2;
    }
    return file;
}

} // namespace

class TestReprise : public QObject
{
    Q_OBJECT
private slots:
    void tueeEnPleineSynchro()
    {
        EnvironnementTest env;
        ServeurTest serveur;
        const QString uid = serveur.creerCompte(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
        serveur.semer(QStringLiteral("organisations"), Json{{"id", "o1"}, {"nom", "O"}, {"proprietaire_id", u8(uid)}});
        Attendu attendu;
        const Json file = construireFile(uid, attendu);
        Local::ecrire(QStringLiteral("file"), file);
        Preferences::fermer();

        // Thirty kills of at most eight writes each cannot send the 290
        // operations: every kill is reached, on any machine.
        const reprise::Tueur tueur{.graine = 20240510, .departs = 80, .tuables = 30, .ecrituresMax = 8};
        const reprise::Bilan bilan = reprise::tuerJusquauBout(QStringLiteral("synchro"), env, serveur, tueur);
        QVERIFY2(bilan.anomalie.isEmpty(), qPrintable(bilan.anomalie));
        QVERIFY2(bilan.fini, qPrintable(QStringLiteral("%1 départs").arg(bilan.departs)));
        qInfo("%d départs, %d arrêts brutaux", bilan.departs, bilan.tuees);
        QCOMPARE(bilan.tuees, tueur.tuables);

        // The server: every operation applied once.
        auto nombre = [&](const char *t) { return int(serveur.lignes(QString::fromLatin1(t)).size()); };
        QCOMPARE(nombre("membres"), attendu.membres);
        QCOMPARE(nombre("reunions"), attendu.reunions);
        QCOMPARE(nombre("presences"), attendu.presences);
        QCOMPARE(nombre("mouvements"), attendu.mouvements);
        QCOMPARE(nombre("credits"), attendu.credits);
        QCOMPARE(
            int(serveur.lignesOu(QStringLiteral("credits"), QStringLiteral("statut"), "solde").size()), attendu.soldes);
        for (const char *t : {"membres", "reunions"}) {
            QSet<qint64> numeros;
            for (const Json &l : serveur.lignes(QString::fromLatin1(t)))
                numeros.insert(json::entier(l, "numero"));
            QCOMPARE(int(numeros.size()), nombre(t)); // numbers 1..n, none twice
            QCOMPARE(*std::max_element(numeros.begin(), numeros.end()), qint64(nombre(t)));
        }

        // The device: nothing pending, nothing refused, nothing sent twice.
        env.redemarrer();
        QCOMPARE(Local::file().size(), size_t(0));
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
        QSet<QString> envoyes;
        for (const Json &op : Local::file(QStringLiteral("envoyes"))) {
            const QString opid = json::texte(op, "opid");
            QVERIFY2(!envoyes.contains(opid), qPrintable(opid));
            envoyes.insert(opid);
        }
    }
};

int main(int argc, char **argv)
{
    if (reprise::estEnfant())
        return reprise::enfant(argc, argv, &corpsEnfant);
    QCoreApplication app(argc, argv);
    TestReprise t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_horsligne_reprise.moc"
