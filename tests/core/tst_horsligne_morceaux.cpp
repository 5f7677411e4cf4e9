// An organisation's movements kept in chunks of a thousand, as seen from
// outside the store: a store written by the previous version (one row per
// movement) with operations still queued is moved to chunks on its first
// read and its operations are sent once each; a refresh that appends a
// chunk, killed (SIGKILL) at any moment, leaves the old copy or the new one,
// never a damaged one nor a mix.
#include "base/lignes.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "core/operations.h"
#include "platform/backend.h"
#include "platform/preferences.h"
#include "support/attente.h"
#include "support/delais.h"
#include "support/environnement.h"
#include "support/piege_ecriture.h"
#include "support/reprise.h"
#include "support/serveur_test.h"
#include "support/numerote.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>
#include <cstdio>

namespace {

const QString kOrg = QStringLiteral("o1");
const QString kCle = QStringLiteral("org_o1");
const char *kEmail = "tresoriere@exemple.org";
const char *kMotDePasse = "secret123";

QString email()
{
    return QString::fromLatin1(kEmail);
}
QString motDePasse()
{
    return QString::fromLatin1(kMotDePasse);
}

// The server's movement i; cree_le and id both grow with i, so that the
// server's order (cree_le, id) is i's.
Json mouvementServeur(int i)
{
    char id[16], cree[40];
    std::snprintf(id, sizeof id, "mv%05d", i);
    std::snprintf(cree, sizeof cree, "2024-03-01T%02d:%02d:%02d.000Z", i / 3600, (i / 60) % 60, i % 60);
    return Json{{"id", id}, {"organisation_id", "o1"}, {"type", "epargne"}, {"devise_code", "CDF"},
        {"montant", 1000 + i}, {"details", {{"appareil", "Téléphone ABC123"}}}, {"cree_le", cree}};
}

void semerMouvements(ServeurTest &s, int de, int a)
{
    Json l = Json::array();
    for (int i = de; i < a; ++i)
        l.push_back(mouvementServeur(i));
    if (!l.empty())
        s.semer(QStringLiteral("mouvements"), l);
}

QStringList idsServeur(int n)
{
    QStringList r;
    for (int i = 0; i < n; ++i)
        r << QStringLiteral("mv%1").arg(i, 5, 10, QLatin1Char('0'));
    return r;
}

QStringList ids(Lignes mv)
{
    QStringList r;
    for (const Valeur m : mv)
        r << json::texte(m, "id");
    return r;
}

// An account owning o1 with n movements, the client signed in to it, and the
// organisation downloaded (so that the snapshot is the one this code makes).
void preparer(ServeurTest &serveur, int n)
{
    const QString uid = serveur.creerCompte(email(), motDePasse());
    serveur.semer(QStringLiteral("organisations"),
        Json{{"id", "o1"}, {"nom", "O"}, {"proprietaire_id", u8(uid)}, {"supprimee_le", nullptr}});
    semerMouvements(serveur, 0, n);
    Backend::installer(std::make_unique<Backend>(serveur.reglages()));
    attendre(reprise::connecter(email(), motDePasse()));
    attendre(Local::orgs());
    attendre(horsligne::interne::telechargerOrg(kOrg));
}

// The store as the previous version wrote the snapshot: its text with the
// number of movements in the place of "mv", one row per movement (rank =
// index, no key, the movement's compact text), in one transaction.
void ecrireAncienneForme(EnvironnementTest &env, const Json &instantane)
{
    env.versionPrecedente();
    Json texte = instantane;
    const Json &mv = instantane.at("mv");
    texte["mv"] = qint64(mv.size());
    Preferences::ChangementLignes c;
    c.videes.append(kCle);
    c.textesUtf8.append({kCle, QByteArray::fromStdString(json::encoder(texte))});
    for (size_t i = 0; i < mv.size(); ++i)
        c.ajouts.append({kCle, qint64(i), QString(), QByteArray::fromStdString(json::encoder(mv[i]))});
    Preferences::instance().ecrireLignes(c);
    Local::oublierCle(kCle);
}

// The stored snapshot is in chunks: its text describes them, each row is one.
void verifierMorceaux(int n)
{
    const std::string texte = Preferences::instance().texteUtf8(kCle).value_or(std::string());
    const std::string descripteur = numerote("\"mv\":{\"forme\":\"morceaux\",\"mouvements\":", n) + ",\"octets\":";
    QVERIFY2(texte.find(descripteur) != std::string::npos, texte.substr(0, 300).c_str());
    const auto lignes = Preferences::instance().lignes(kCle);
    QCOMPARE(lignes.size(), qsizetype((n + 999) / 1000));
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        QCOMPARE(lignes[i].rang, qint64(i));
        QVERIFY(lignes[i].valeur.startsWith("NVMC"));
    }
}

// The ids of the movements written to the server, in the order it received
// them, each once (a request sent again counts once).
QStringList idsRecus(const ServeurTest &serveur)
{
    QStringList r;
    for (const auto &j : serveur.journal()) {
        if (j.methode != QLatin1String("POST") || j.chemin != QLatin1String("/rest/v1/mouvements"))
            continue;
        const Json corps = json::decoder(j.corps.toStdString());
        for (const Json &l : corps.is_array() ? corps : Json::array({corps})) {
            const QString id = json::texte(l, "id");
            if (!r.contains(id))
                r << id;
        }
    }
    return r;
}

int requetesDEcriture(const ServeurTest &serveur)
{
    int n = 0;
    for (const auto &j : serveur.journal())
        n += j.chemin.startsWith(QLatin1String("/rest/")) && j.methode != QLatin1String("GET");
    return n;
}

// Copies the store's files (closed) from one folder to another, replacing
// what the other holds.
void copierStockage(const QString &de, const QString &vers)
{
    QDir().mkpath(vers);
    const QStringList filtre{QStringLiteral("preferences.sqlite*")};
    for (const QString &f : QDir(vers).entryList(filtre, QDir::Files))
        QFile::remove(vers + QLatin1Char('/') + f);
    for (const QString &f : QDir(de).entryList(filtre, QDir::Files))
        QVERIFY(QFile::copy(de + QLatin1Char('/') + f, vers + QLatin1Char('/') + f));
}

// --- The child of the kill test: signs in and refreshes o1, reporting its writes. ------------
QCoro::Task<int> corpsEnfant(QString)
{
    auto c = reprise::connecter(email(), motDePasse());
    co_await std::move(c);
    reprise::rapporterEcritures();
    auto t = horsligne::interne::telechargerOrg(kOrg);
    co_await std::move(t);
    co_return 0;
}

} // namespace

class TestMorceaux : public QObject
{
    Q_OBJECT
private slots:
    // A store written by the previous version, with operations queued while
    // the server could not be reached: read after a restart, the snapshot
    // is moved to chunks and the bundle holds every movement in order, then
    // the queued ones; once the server answers, each operation reaches it
    // once, and a second run sends nothing.
    void migrationAvecOperationsEnAttente_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("aucun mouvement") << 0;
        QTest::newRow("un mouvement") << 1;
        QTest::newRow("trois morceaux") << 2500;
    }
    void migrationAvecOperationsEnAttente()
    {
        QFETCH(int, n);
        EnvironnementTest env;
        ServeurTest serveur;
        preparer(serveur, n);
        const Json instantane = enClair(*Local::lire(kCle));
        QCOMPARE(ids(lignesDe(instantane, "mv")), idsServeur(n));
        ecrireAncienneForme(env, instantane);

        // Queued while the server cannot be reached.
        serveur.suspendre();
        const Json membre = operations::membre(kOrg, Json{{"nom_complet", "Awa"}});
        const QString membreId = json::texte(membre["membre"], "id");
        const Json depenses = operations::mouvements(kOrg,
            Json::array({Json{{"organisation_id", "o1"}, {"type", "depense"}, {"devise_code", "CDF"}, {"montant", 500},
                             {"date_mouvement", "2024-05-10"}},
                Json{{"organisation_id", "o1"}, {"type", "depense"}, {"devise_code", "CDF"}, {"montant", 700},
                    {"date_mouvement", "2024-05-10"}}}));
        const Json credit = operations::credit(kOrg,
            Json{{"organisation_id", "o1"}, {"membre_id", u8(membreId)}, {"capital", 50000}, {"statut", "actif"}},
            Json{{"organisation_id", "o1"}, {"membre_id", u8(membreId)}, {"type", "decaissement_credit"},
                {"devise_code", "CDF"}, {"montant", 50000}, {"date_mouvement", "2024-05-10"}});
        QStringList enAttente;
        for (const Json &m : depenses["mouvements"])
            enAttente << json::texte(m, "id");
        enAttente << json::texte(credit["mouvement"], "id");
        for (const Json &op : {membre, depenses, credit})
            attendre(Local::empiler(op));
        QTRY_VERIFY(!Local::synchroEnCours());
        QCOMPARE(Local::file().size(), size_t(3));
        QCOMPARE(Preferences::instance().lignes(kCle).size(), qsizetype(n));

        // A move the store refuses (a full disk) leaves the old form whole,
        // and the snapshot read as it was.
        {
            PiegeEcriture piege(env.cheminPreferences(), kCle);
            env.redemarrer();
            QCOMPARE(ids(lignesDe(*Local::lire(kCle), "mv")), idsServeur(n));
        }
        const std::string texteAncien = Preferences::instance().texteUtf8(kCle).value_or(std::string());
        QVERIFY(texteAncien.find(numerote("\"mv\":", n) + ",") != std::string::npos);
        QCOMPARE(Preferences::instance().lignes(kCle).size(), qsizetype(n));

        // The first read after a restart moves the snapshot to chunks.
        env.redemarrer();
        QCOMPARE(ids(lignesDe(*Local::lire(kCle), "mv")), idsServeur(n));
        verifierMorceaux(n);
        env.redemarrer();
        const Json relu = enClair(*Local::lire(kCle));
        QCOMPARE(json::encoder(relu), json::encoder(instantane));
        const Json bundle = attendre(Local::orgDonnees(kOrg));
        QCOMPARE(ids(lignesDe(bundle, "mv")), idsServeur(n) + enAttente);
        QCOMPARE(Local::file().size(), size_t(3));

        // The server answers again.
        serveur.reprendre();
        Local::effacerHorsLigne();
        for (int tour = 0; tour < 20 && !Local::file().empty(); ++tour) {
            attendre(Local::synchroniser());
            QTRY_VERIFY(!Local::synchroEnCours());
        }
        QCOMPARE(Local::file().size(), size_t(0));
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
        QCOMPARE(int(serveur.lignes(QStringLiteral("mouvements")).size()), n + 3);
        for (const QString &id : enAttente)
            QCOMPARE(serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), u8(id)).size(), size_t(1));
        QCOMPARE(serveur.lignesOu(QStringLiteral("membres"), QStringLiteral("id"), u8(membreId)).size(), size_t(1));
        QCOMPARE(serveur.lignes(QStringLiteral("credits")).size(), size_t(1));
        // The queue's order is kept on the way out.
        QCOMPARE(idsRecus(serveur), enAttente);

        serveur.viderJournal();
        attendre(Local::synchroniser());
        QTRY_VERIFY(!Local::synchroEnCours());
        QCOMPARE(requetesDEcriture(serveur), 0);

        // Downloaded again, the device holds each movement once: the
        // server's, then the three sent. Their order is not the queue's to
        // decide: the test's clock stands still, so the server stamped the
        // three with one moment and gives them in the order of their ids,
        // while the device keeps rows in the order it first read them. A
        // background refresh (the copy read while the server was away is
        // stale) may read the server while the queue is going out, between
        // two sendings: it gets the first rows, the next download adds the
        // later ones after them. So the three are compared as a set.
        attendre(horsligne::interne::telechargerOrg(kOrg));
        const Json apres = attendre(Local::orgDonnees(kOrg));
        const QStringList lus = ids(lignesDe(apres, "mv"));
        QCOMPARE(lus.mid(0, n), idsServeur(n));
        QStringList envoyes = lus.mid(n);
        std::sort(envoyes.begin(), envoyes.end());
        std::sort(enAttente.begin(), enAttente.end());
        QCOMPARE(envoyes, enAttente);
        verifierMorceaux(n + 3);
    }

    // A child process refreshes an organisation of 2,500 movements after
    // the server got enough new ones to fill the last chunk and start
    // another (+600), then to rewrite that one and append one more
    // (+1,200), and is killed before and after each of its writes. After
    // every kill the store reads back, in a new start, as the old movements
    // or the new ones, whole and in order; a last refresh gives every
    // movement once.
    void tueePendantUnAjoutDeMorceau()
    {
        EnvironnementTest env;
        ServeurTest serveur;
        int n = 2500;
        preparer(serveur, n);
        verifierMorceaux(n);
        Backend::installer(nullptr);
        Preferences::fermer();

        // A child refreshing o1, killed just before its write of rank
        // m.ecriture lands or just after (0: left to finish); gives how many
        // writes it reported and whether it was killed.
        const auto rafraichir = [&](reprise::Moment m) {
            QProcess p;
            reprise::lancer(p, QStringLiteral("rafraichir"), env, serveur);
            const reprise::Suivi s = reprise::suivre(p, m);
            if (!s.tuee && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0))
                throw std::runtime_error("l'enfant a échoué");
            return s;
        };
        // The movements the store gives in a new start, in order.
        const auto relire = [&]() {
            env.redemarrer();
            const QStringList r = ids(lignesDe(*Local::lire(kCle), "mv"));
            Preferences::fermer();
            return r;
        };

        QRandomGenerator alea(20241216);
        int tuees = 0, apresEcriture = 0;
        for (const int ajout : {600, 1200}) {
            semerMouvements(serveur, n, n + ajout);
            const QStringList avant = idsServeur(n), apres = idsServeur(n + ajout);
            const QString sauvegarde = env.dossier() + QStringLiteral("/avant");
            copierStockage(env.dossier(), sauvegarde);
            // A first run left to finish tells how many writes a refresh
            // makes; then, each time on the old copy again, a child is
            // killed before and after each of them in turn, and at writes
            // drawn at random until eight kills: every state the store can
            // be left in.
            const int ecritures = rafraichir({}).ecritures;
            QVERIFY(ecritures > 0);
            QCOMPARE(relire(), apres);
            copierStockage(sauvegarde, env.dossier());
            const int tueesIci = std::max(2 * ecritures, 8);
            for (int depart = 0; depart < tueesIci; ++depart) {
                reprise::Moment m;
                m.ecriture = depart < 2 * ecritures ? depart / 2 + 1 : int(alea.bounded(1, ecritures + 1));
                m.apres = depart < 2 * ecritures ? depart % 2 == 1 : alea.bounded(2) == 1;
                QVERIFY(rafraichir(m).tuee);

                // (A damaged copy would throw: the test fails with its message.)
                const QStringList lus = relire();
                QVERIFY2(lus == apres || lus == avant,
                    qPrintable(QStringLiteral("écriture %1%2 : %3 mouvements lus")
                                   .arg(m.ecriture)
                                   .arg(m.apres ? QStringLiteral(" posée") : QString())
                                   .arg(lus.size())));
                apresEcriture += lus == apres;
                copierStockage(sauvegarde, env.dossier());
            }
            tuees += tueesIci;
            // The old copy, refreshed to the end this time.
            QVERIFY(!rafraichir({}).tuee);
            QCOMPARE(relire(), apres);
            env.redemarrer();
            verifierMorceaux(n + ajout);
            Preferences::fermer();
            n += ajout;
        }
        qInfo("%d arrêts brutaux, dont %d après l'écriture", tuees, apresEcriture);
        // Killed before its first write, a child leaves the old copy; after
        // its last one, the new.
        QVERIFY(apresEcriture > 0 && apresEcriture < tuees);

        // A last refresh with nothing new: every movement once, in order.
        env.redemarrer();
        Backend::installer(std::make_unique<Backend>(serveur.reglages()));
        attendre(reprise::connecter(email(), motDePasse()));
        attendre(horsligne::interne::telechargerOrg(kOrg));
        env.redemarrer();
        QCOMPARE(ids(lignesDe(*Local::lire(kCle), "mv")), idsServeur(n));
        verifierMorceaux(n);
    }
};

int main(int argc, char **argv)
{
    if (reprise::estEnfant())
        return reprise::enfant(argc, argv, &corpsEnfant);
    QCoreApplication app(argc, argv);
    TestMorceaux t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_horsligne_morceaux.moc"
