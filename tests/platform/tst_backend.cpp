// The backend client against the local test server, over real HTTP on
// 127.0.0.1: every select form, writes, procedures, the mapping of each
// kind of failure, authentication and the session kept across objects.
#include "base/asynchrone.h"
#include "base/erreurs.h"
#include "base/lignes.h"
#include "core/insertions.h"
#include "platform/backend.h"
#include "platform/db.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/serveur_test.h"
#include "support/numerote.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace serveur_test;

namespace {

// Reduces rows to their ids in the order received, so that a case checks both the choice of rows
// and their order. A row without an id gives null instead of shortening the list.
Json ids(const Json &lignes)
{
    Json r = Json::array();
    for (const Json &l : lignes)
        r.push_back(l.value("id", Json()));
    return r;
}

// What a failed task threw, as (kind, code) for a table of cases.
QPair<QString, QString> genreEchec(std::exception_ptr e)
{
    // A null pointer means the task did not fail. It must be caught here, as rethrowing a null
    // exception_ptr is undefined; the kind "succes" then makes a case that expected a failure show
    // a readable mismatch.
    if (!e)
        return {QStringLiteral("succes"), {}};
    // Rethrowing is how the stored exception gets its type back. The clauses are tried from top to
    // bottom, so a class derived from another one listed here has to stand above its base.
    try {
        std::rethrow_exception(e);
    } catch (const ErreurDelai &) {
        return {QStringLiteral("delai"), {}};
    } catch (const ErreurReseau &r) {
        // The network kind travels as the number of its enum value in text form, so expected
        // values must be built the same way, with QString::number(int(...)).
        return {QStringLiteral("reseau"), QString::number(int(r.genre()))};
    } catch (const ErreurBackend &b) {
        return {QStringLiteral("backend"), b.code()};
    } catch (const ErreurAuth &a) {
        // For authentication the second member is the message, not a code, which is why those
        // cases compare whole sentences.
        return {QStringLiteral("auth"), a.message()};
    } catch (const ErreurDecodage &) {
        return {QStringLiteral("decodage"), {}};
    } catch (...) {
        // Catches the rest, so that an unexpected exception shows as a wrong pair in the
        // comparison instead of escaping from the test.
        return {QStringLiteral("autre"), {}};
    }
}

// The session of another device: kept apart from this device's store.
class StockageMemoire : public StockageSession
{
public:
    // The session lives in the object and ends with it: two clients given separate instances
    // cannot see or overwrite each other's session.
    std::optional<Session> lire() override { return session; }
    void ecrire(const Session &s) override { session = s; }
    void effacer() override { session.reset(); }
    std::optional<Session> session;
};

// Passes a task's outcome on and records that it ended.
QCoro::Task<Json> noterFin(QCoro::Task<Json> tache, std::shared_ptr<bool> fini)
{
    // The flag is set on both ways out, before the result or the exception goes on. It is held by
    // shared_ptr because the caller may stop waiting while this coroutine still runs, and the flag
    // has to outlive both.
    try {
        Json r = co_await std::move(tache);
        *fini = true;
        co_return r;
    } catch (...) {
        *fini = true;
        // A bare throw passes on the same exception object, so genreEchec still sees its real
        // type.
        throw;
    }
}

// Gives a new, empty store at each call. Second clients in a test use it so that their sign-ins
// and sign-outs leave the session stored by the main client alone.
std::unique_ptr<StockageSession> ailleurs()
{
    return std::make_unique<StockageMemoire>();
}

// A server on 127.0.0.1 that takes the connection and then holds it: says
// nothing, sends the headers of an answer and never its body, or trickles
// the body a byte at a time, each byte well within any bound of silence.
// It counts the connections the client closed: a call cut at its bound
// leaves none open.
class ServeurRetenant : public QTcpServer
{
public:
    enum class Conduite { Muet, EntetesSeules, GoutteAGoutte };

    explicit ServeurRetenant(Conduite conduite) : m_conduite(conduite)
    {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left; one left in the queue would be missing from the count and get no handler.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                ++m_ouvertes;
                // Connected per socket, to count the closing seen from the server's side. The
                // socket is released with deleteLater because it is still emitting the signal at
                // this point, and deleting it directly would pull it from under its own call.
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    ++m_fermees;
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, s, [this, s] { repondre(s); });
            }
        });
        // No port is given, so the system picks a free one and several servers can live side by
        // side. The number is known only from here on, which is why the settings are built on
        // request.
        listen(QHostAddress::LocalHost);
    }
    // To be called once the server listens, as the address carries the port obtained by then; the
    // tests check isListening or the number of connections for that reason.
    ReglagesBackend reglages() const
    {
        ReglagesBackend r;
        r.adresse = QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
        r.cle = QStringLiteral("cle");
        return r;
    }
    // Counts connections accepted since the start, not those open now. A value of 1 after a call
    // therefore also shows that the client did not try again on a second connection.
    int ouvertes() const { return m_ouvertes; }
    int fermees() const { return m_fermees; }

private:
    // Called at each arrival of data, and a request may come in several pieces. The "repondu"
    // property on the socket makes the headers go out once, and keeps a second timer from starting
    // on the same connection.
    void repondre(QTcpSocket *s)
    {
        // The request is read and dropped in the three conducts: what was asked has no effect on
        // how the connection is held.
        s->readAll();
        if (m_conduite == Conduite::Muet || s->property("repondu").toBool())
            return;
        s->setProperty("repondu", true);
        // Announces 100000 bytes of body and sends one, the opening bracket. The client has a
        // valid start of an answer and must go on waiting for the other 99999 bytes.
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n[");
        if (m_conduite != Conduite::GoutteAGoutte)
            return;
        // The timer is a child of the socket, so the drip stops when the socket is deleted and
        // cannot write to a freed object.
        auto *goutte = new QTimer(s);
        connect(goutte, &QTimer::timeout, s, [s] { s->write(" "); });
        // One space every 20 ms gives about 15 bytes within a bound of 300 ms, while the whole
        // body would need some 2000 seconds. A bound restarted at each byte received would not end
        // such a call; one counted from its start does.
        goutte->start(20);
    }

    Conduite m_conduite;
    int m_ouvertes = 0;
    int m_fermees = 0;
};

// Compared in full with what horsligne::lisible gives, so a change of the wording shown to people
// has to be made here too.
const QString kPhraseDelai =
    QStringLiteral("Le serveur n'a pas répondu à temps. Réessaie : rien ne sera créé en double.");

// A call of each kind a page makes: a read, a procedure, an insert carrying
// its id. ms: the call's own bound (0: none).
QCoro::Task<Json> appelDeGenre(Backend &db, const QString &genre, int ms)
{
    // The names are those of the data tables, and one that is neither "lecture" nor "procedure"
    // falls through to the insertion, a misspelt one included.
    if (genre == QLatin1String("lecture"))
        return db.table(QStringLiteral("bailleurs")).select(QStringLiteral("id")).delaiTransfert(ms).executer();
    if (genre == QLatin1String("procedure"))
        return db.rpc(QStringLiteral("resume_org"), Json{{"p_org", "o1"}}, ms);
    // Not a coroutine: the task is returned while this local request goes away, so executer must
    // give a task that keeps its own copy of what it sends.
    Requete insertion = db.table(QStringLiteral("bailleurs"))
                            .upsert(Json{{"id", "b-1"}, {"nom", "Fonds"}}, Requete::Doublons::Ignorer)
                            .select();
    return insertion.delaiTransfert(ms).executer();
}

// Sets up the tables and three organisations whose odd values each serve some case: a comma in a
// name, a null rank, a null type, a null config. The expected results of the reads are worked out
// from these rows, so a change here moves many of them.
void installerSchema(ServeurTest &serveur)
{
    Table types;
    types.nom = QStringLiteral("types_organisation");
    serveur.table(types);

    Table orgs;
    orgs.nom = QStringLiteral("organisations");
    // The declared link is what lets a select embed types_organisation(code, nom) in an
    // organisation; o3, whose type_id is null, gets null for the embedded object.
    orgs.etrangeres = {CleEtrangere{QStringLiteral("type_id"), QStringLiteral("types_organisation")}};
    orgs.defauts = {{QStringLiteral("cree_le"), [] { return Json(u8(ServeurTest::maintenantIso())); }}};
    serveur.table(orgs);

    Table membres;
    membres.nom = QStringLiteral("membres");
    // The number is unique within an organisation, not overall: (o1, 1) and (o2, 1) can both
    // exist. The merge on another key and the "unique" failure rest on this pair.
    membres.uniques = {Contrainte{{QStringLiteral("organisation_id"), QStringLiteral("numero")}, {}}};
    // Used in both directions: it refuses a member of an unknown organisation and the deletion of
    // an organisation that still has members, and it lets an organisation embed the list of its
    // members.
    membres.etrangeres = {CleEtrangere{QStringLiteral("organisation_id"), QStringLiteral("organisations")}};
    serveur.table(membres);

    // Row security: a note is visible and writable only by its author.
    Table notes;
    notes.nom = QStringLiteral("notes");
    // The kind of access is left unnamed because the rule is the same for reading and writing. The
    // empty user is turned away first, or a note without an author would match a caller who is not
    // signed in.
    notes.securite = [](const Json &l, const QString &u, Acces) {
        return !u.isEmpty() && json::texte(l, "auteur") == u;
    };
    serveur.table(notes);

    serveur.semer(QStringLiteral("types_organisation"),
        Json::array({Json{{"id", 1}, {"code", "avec"}, {"nom", "AVEC"}, {"ordre", 3}},
            Json{{"id", 2}, {"code", "tontine"}, {"nom", "Tontine"}, {"ordre", 9}}}));
    // The creation instants are one day, then half an hour apart, so that a bound given in another
    // time zone can fall between o1 and o2.
    serveur.semer(QStringLiteral("organisations"),
        Json::array({Json{{"id", "o1"}, {"nom", "Bana, Mama"}, {"type_id", 1}, {"rang", 2},
                         {"config", Json{{"logo", "QUJD"}, {"regles", Json{{"taux", 10}}}}},
                         {"cree_le", "2024-05-09T10:00:00.000Z"}},
            Json{{"id", "o2"}, {"nom", "Kinshasa"}, {"type_id", 2}, {"rang", nullptr}, {"config", Json::object()},
                {"cree_le", "2024-05-10T11:30:00.000Z"}},
            Json{{"id", "o3"}, {"nom", "Zongo"}, {"type_id", nullptr}, {"rang", 1}, {"config", nullptr},
                {"cree_le", "2024-05-10T12:00:00.000Z"}}}));
}

} // namespace

// Each test, and each row of a data table, gets its own environment, server and client from init,
// so no case sees rows, faults or sessions left by another. The account made there is not signed
// in: a test that needs a user connects first.
class TestBackend : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementTest> env;
    std::unique_ptr<ServeurTest> serveur;
    std::unique_ptr<Backend> db;
    QString uid;

private slots:
    void init()
    {
        env = std::make_unique<EnvironnementTest>();
        serveur = std::make_unique<ServeurTest>(0, false);
        installerSchema(*serveur);
        uid = serveur->creerCompte(QStringLiteral("ada@exemple.cd"), QStringLiteral("secret123"), Json{{"nom", "Ada"}});
        // Built without a store of its own, unlike the clients that receive ailleurs(): this one
        // keeps its session in the preferences of the test environment, which sessionRestauree
        // relies on.
        db = std::make_unique<Backend>(serveur->reglages());
    }

    void cleanup()
    {
        // Taken down in the reverse of the order in init: the client first, while its server and
        // its preferences still exist, and the environment last.
        db.reset();
        serveur.reset();
        env.reset();
    }

    // --- Reads ------------------------------------------------------------------

    void lectures_data()
    {
        QTest::addColumn<QString>("forme");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("colonnes, alias, embarque")
            << "embarque"
            << R"([{"id":"o1","nom":"Bana, Mama","logo":"QUJD","types_organisation":{"code":"avec","nom":"AVEC"}},)"
               R"({"id":"o2","nom":"Kinshasa","logo":null,"types_organisation":{"code":"tontine","nom":"Tontine"}},)"
               R"({"id":"o3","nom":"Zongo","logo":null,"types_organisation":null}])";
        QTest::newRow("eq") << "eq"
                            << R"(["o2"])";
        // The list also holds "x(y)", which matches no row. Commas and parentheses are part of the
        // filter's own syntax, so unquoted values would be cut into pieces and o1, "Bana, Mama",
        // would be missed.
        QTest::newRow("in avec virgule") << "in"
                                         << R"(["o1","o3"])";
        // The tab after "Zongo" and the space before "Kinshasa" have to survive the trip: if they
        // were trimmed, the filter would find o3 and o2 instead of the two rows added for this
        // case.
        QTest::newRow("in avec blancs en bordure") << "inBlancs"
                                                   << R"(["o4","o5"])";
        // 12:15 at +01:00 is 11:15 in UTC: o2, at 11:30, and o3, at 12:00, pass, while o1 is from
        // the day before. A plus sign left unescaped in a query string reads as a space and would
        // spoil the instant.
        QTest::newRow("gte sur un instant avec +") << "gte"
                                                   << R"(["o2","o3"])";
        QTest::newRow("ordre croissant, vides a la fin") << "ordre"
                                                         << R"(["o3","o1","o2"])";
        // Ranks are 2, null and 1 for o1, o2 and o3. PostgreSQL puts nulls first in a descending
        // order unless told otherwise, so the client has to ask for them last.
        QTest::newRow("ordre decroissant, vides a la fin") << "ordreDesc"
                                                           << R"(["o1","o3","o2"])";
        // Both bounds are included and count from 0: range(1, 5) skips o1 and asks for five rows.
        // Only two are left, and running past the end is no error.
        QTest::newRow("range") << "range"
                               << R"(["o2","o3"])";
        QTest::newRow("limit") << "limit"
                               << R"(["o1"])";
        QTest::newRow("single") << "single"
                                << R"({"id":"o3","nom":"Zongo"})";
        // No row gives a JSON null, as opposed to single(), which fails when nothing matches.
        QTest::newRow("maybeSingle sans ligne") << "maybeVide"
                                                << "null";
        // The link is followed from the parent's side, so the embedded value is an array even for
        // one member, where the many-to-one case above gives an object.
        QTest::newRow("un-a-plusieurs") << "versMembres"
                                        << R"([{"id":"o1","membres":[{"id":"m1"}]}])";
    }

    void lectures()
    {
        // The chosen form picks one way of building the request; the results meet in a single
        // comparison. The member is seeded for every row, though only the one-to-many case reads
        // it.
        QFETCH(QString, forme);
        QFETCH(QString, attendu);
        serveur->semer(QStringLiteral("membres"), Json{{"id", "m1"}, {"organisation_id", "o1"}, {"numero", 1}});
        auto orgs = [this] { return db->table(QStringLiteral("organisations")); };
        Json r;
        if (forme == QLatin1String("embarque"))
            r = attendre(
                orgs().select(QStringLiteral("id, nom, logo:config->>logo, types_organisation(code, nom)")).executer());
        else if (forme == QLatin1String("eq"))
            r = ids(attendre(orgs().select(QStringLiteral("id")).eq(QStringLiteral("nom"), "Kinshasa").executer()));
        else if (forme == QLatin1String("in"))
            r = ids(attendre(orgs()
                                 .select(QStringLiteral("id"))
                                 .in(QStringLiteral("nom"), Json::array({"Bana, Mama", "Zongo", "x(y)"}))
                                 .executer()));
        else if (forme == QLatin1String("inBlancs")) {
            // Added for this case alone: two more organisations would change the expected lists of
            // the other forms.
            serveur->semer(QStringLiteral("organisations"),
                Json::array({Json{{"id", "o4"}, {"nom", "Zongo\t"}}, Json{{"id", "o5"}, {"nom", " Kinshasa"}}}));
            r = ids(attendre(orgs()
                                 .select(QStringLiteral("id"))
                                 .in(QStringLiteral("nom"), Json::array({"Zongo\t", " Kinshasa"}))
                                 .order(QStringLiteral("id"))
                                 .executer()));
        } else if (forme == QLatin1String("gte"))
            r = ids(attendre(orgs()
                                 .select(QStringLiteral("id"))
                                 .gte(QStringLiteral("cree_le"), "2024-05-10T12:15:00+01:00")
                                 .executer()));
        else if (forme == QLatin1String("ordre"))
            r = ids(attendre(orgs().select(QStringLiteral("id")).order(QStringLiteral("rang")).executer()));
        else if (forme == QLatin1String("ordreDesc"))
            r = ids(attendre(orgs().select(QStringLiteral("id")).order(QStringLiteral("rang"), false).executer()));
        else if (forme == QLatin1String("range"))
            r = ids(attendre(orgs().select(QStringLiteral("id")).order(QStringLiteral("id")).range(1, 5).executer()));
        else if (forme == QLatin1String("limit"))
            r = ids(attendre(orgs().select(QStringLiteral("id")).order(QStringLiteral("id")).limit(1).executer()));
        else if (forme == QLatin1String("single"))
            r = attendre(orgs().select(QStringLiteral("id, nom")).eq(QStringLiteral("id"), "o3").single());
        else if (forme == QLatin1String("maybeVide"))
            r = attendre(orgs().select(QStringLiteral("id")).eq(QStringLiteral("id"), "inconnu").maybeSingle());
        else if (forme == QLatin1String("versMembres"))
            r = attendre(orgs().select(QStringLiteral("id, membres(id)")).eq(QStringLiteral("id"), "o1").executer());
        // Both sides are written out by the same encoder, so the layout of the expected text does
        // not count, while the values, the row order and null as against a missing key do.
        QCOMPARE(qs(r.dump()), qs(json::decoder(attendu).dump()));

        // Every read names the schema and identifies the application.
        const Journal j = serveur->journal().last();
        QCOMPARE(j.entetes.value(QStringLiteral("accept-profile")), QStringLiteral("nuvra"));
        QCOMPARE(j.entetes.value(QStringLiteral("apikey")), ServeurTest::cle());
        // Nobody is signed in here, so the application's key also stands as the bearer token;
        // after a sign-in the user's token takes its place.
        QCOMPARE(j.entetes.value(QStringLiteral("authorization")), QStringLiteral("Bearer ") + ServeurTest::cle());
    }

    // The client closes while a read waits for its answer: the read ends
    // with a network failure, and nothing touches the closed client.
    void clientFermePendantUneLecture()
    {
        // The answer is held for 400 ms and the client destroyed after 50 ms, so the read is
        // surely still waiting at that moment. The task is started first and awaited after the
        // timer is armed, since the closing has to happen inside the wait.
        serveur_test::Panne lente;
        lente.genre = serveur_test::Panne::Genre::Delai;
        lente.delaiMs = 400;
        serveur->injecter(lente);
        auto lecture = db->table(QStringLiteral("organisations")).select(QStringLiteral("id")).executer();
        QTimer::singleShot(50, this, [this] { db.reset(); });
        QVERIFY(attente::echoueAvec<ErreurReseau>(std::move(lecture)));
        QVERIFY(!db);
        // About 350 ms remain before the answer is due, so 500 ms lets it arrive while the test
        // still runs; a callback into the freed client would then show here and not in a later
        // test.
        QTest::qWait(500); // the server's late answer finds nobody
    }

    // A request built before a wait and run after its client went (a
    // page's next read, a test's server stopped): a cut connection, never
    // a call into the freed client.
    void requeteApresLeClient()
    {
        // Both requests are built while the client lives and run once it is gone. They must
        // therefore notice its end by themselves, and the three ways of running a request are
        // tried because each could reach for the client on its own path.
        const Requete lecture = db->table(QStringLiteral("organisations")).select(QStringLiteral("id"));
        const Requete une = db->table(QStringLiteral("organisations")).select(QStringLiteral("id")).limit(1);
        db.reset();
        QVERIFY(attente::echoueAvec<ErreurReseau>(lecture.executer()));
        QVERIFY(attente::echoueAvec<ErreurReseau>(une.single()));
        QVERIFY(attente::echoueAvec<ErreurReseau>(une.maybeSingle()));
    }

    // A call with a transfer time-out of its own: an answer held back ends
    // the read, the write and the procedure with a network time-out
    // instead of a wait without end; a quick answer still comes through.
    void delaiTransfert()
    {
        // The procedure itself answers at once. The slowness comes from the fault injected before
        // a call, so the same procedure can show the success at the end.
        serveur->procedure(QStringLiteral("lente"), [](const Appel &) { return Json("ok"); });
        // Called anew before each of the three calls, so that the read, the write and the
        // procedure each meet a held answer.
        const auto retenir = [this] {
            serveur_test::Panne p;
            p.genre = serveur_test::Panne::Genre::Retenue;
            serveur->injecter(p);
        };
        const auto genreDelai = QString::number(int(ErreurReseau::Genre::Delai));
        retenir();
        QCOMPARE(genreEchec(attente::echec(db->table(QStringLiteral("organisations"))
                                               .select(QStringLiteral("id"))
                                               .delaiTransfert(300)
                                               .executer())),
            qMakePair(QStringLiteral("reseau"), genreDelai));
        retenir();
        // The time-out says nothing about the write itself: the server may well have taken the
        // row. The test therefore checks the failure reported and makes no claim about the table.
        QCOMPARE(genreEchec(attente::echec(db->table(QStringLiteral("organisations"))
                                               .insert(Json{{"id", "o-lente"}, {"nom", "Lente"}})
                                               .select()
                                               .delaiTransfert(300)
                                               .executer())),
            qMakePair(QStringLiteral("reseau"), genreDelai));
        retenir();
        QCOMPARE(genreEchec(attente::echec(db->rpc(QStringLiteral("lente"), Json::object(), 300))),
            qMakePair(QStringLiteral("reseau"), genreDelai));
        // Lets the held answers go and withdraws the remaining faults before the last call, which
        // uses the same 300 ms bound and shows that the bound alone does not make a call fail.
        serveur->relacher();
        serveur->retirerPannes();
        QCOMPARE(attendre(db->rpc(QStringLiteral("lente"), Json::object(), 300)), Json("ok"));
    }

    // A server that takes the connection and holds it, however it holds
    // it: each kind of call ends at its own bound, counted from its start,
    // with the sentence of a late answer, and its connection is closed.
    void serveurQuiRetient_data()
    {
        // The conduct travels as an int and is cast back in the test, which spares a meta-type
        // declaration for the enum. Three conducts by three kinds of call make nine rows.
        QTest::addColumn<int>("conduite");
        QTest::addColumn<QString>("genre");
        const std::pair<const char *, ServeurRetenant::Conduite> conduites[] = {
            {"muet", ServeurRetenant::Conduite::Muet}, {"entêtes sans corps", ServeurRetenant::Conduite::EntetesSeules},
            {"goutte à goutte", ServeurRetenant::Conduite::GoutteAGoutte}};
        for (const auto &[nom, conduite] : conduites)
            for (const char *genre : {"lecture", "procedure", "insertion"})
                QTest::addRow("%s, %s", nom, genre) << int(conduite) << QString::fromLatin1(genre);
    }

    void serveurQuiRetient()
    {
        QFETCH(int, conduite);
        QFETCH(QString, genre);
        // The braces matter: with parentheses this line would be read as the declaration of a
        // function taking a parameter named conduite, and there would be no server.
        ServeurRetenant retenant{ServeurRetenant::Conduite(conduite)};
        QVERIFY(retenant.isListening());
        Backend client(retenant.reglages(), ailleurs());
        // 300 ms is well above one drip of 20 ms, so in the "goutte à goutte" rows the client
        // receives data all along and still has to stop.
        const std::exception_ptr e = attente::echec(appelDeGenre(client, genre, 300));
        QCOMPARE(genreEchec(e), qMakePair(QStringLiteral("reseau"), QString::number(int(ErreurReseau::Genre::Delai))));
        QCOMPARE(horsligne::lisible(e), kPhraseDelai);
        // One connection in all: the call cut at its bound was not sent again on a new one.
        QCOMPARE(retenant.ouvertes(), 1);
        // Awaited and not compared at once, because the closing reaches the server's socket
        // through the event loop, after the client's task has already ended.
        QTRY_COMPARE(retenant.fermees(), 1);
    }

    // A page's call against a server that says nothing ends at the page's
    // bound with its sentence. A call the server decides (Local::appeler)
    // also cuts its request then, instead of holding the connection (and
    // the calls queued behind it) for two minutes after the person was told.
    void appelDePageCoupeASonDelai_data()
    {
        // The column says whether the connection must be seen closed. The two false rows make no
        // claim about it: they check the sentence and the single connection.
        QTest::addColumn<QString>("genre");
        QTest::addColumn<bool>("coupee");
        QTest::newRow("lecture") << QStringLiteral("lecture") << false;
        QTest::newRow("insertion") << QStringLiteral("insertion") << false;
        QTest::newRow("procédure décidée par le serveur") << QStringLiteral("procedure") << true;
    }

    void appelDePageCoupeASonDelai()
    {
        QFETCH(QString, genre);
        QFETCH(bool, coupee);
        ServeurRetenant retenant(ServeurRetenant::Conduite::Muet);
        // Local works through the application's shared client, so the silent server has to be
        // installed there; a client local to the test would not be used.
        Backend::installer(std::make_unique<Backend>(retenant.reglages(), ailleurs()));
        Local::effacerHorsLigne();
        std::function<QCoro::Task<Json>()> appel = [genre]() -> QCoro::Task<Json> {
            // The request's own bound is 0, none, so that the one which ends the wait is the bound
            // given to Local::net. The "procedure" row does not use this closure at all: it goes
            // through Local::appeler below.
            if (genre != QLatin1String("insertion"))
                return appelDeGenre(appli::db(), genre, 0);
            return insertions::inserer(QStringLiteral("bailleurs"),
                Json{{"id", "b-1"}, {"organisation_id", "o1"}, {"nom", "Fonds"}}, QStringLiteral("*"));
        };
        const std::exception_ptr e =
            attente::echec(coupee ? Local::appeler(QStringLiteral("resume_org"), Json{{"p_org", "o1"}}, 1)
                                  : Local::net<Json>(std::move(appel), 1));
        QCOMPARE(horsligne::lisible(e), kPhraseDelai);
        QCOMPARE(retenant.ouvertes(), 1);
        if (coupee)
            QTRY_COMPARE(retenant.fermees(), 1);
        // Removes the shared client before the local server it points to is destroyed, and the
        // offline state is emptied again, so that the next test starts without either.
        Backend::installer(nullptr);
        Local::effacerHorsLigne();
    }

    void singleSansLigneOuPlusieurs()
    {
        // single() with no row and maybeSingle() with three rows give the same code: single()
        // wants exactly one row, and maybeSingle() differs from it in accepting none.
        auto orgs = [this] { return db->table(QStringLiteral("organisations")).select(QStringLiteral("id")); };
        QCOMPARE(genreEchec(attente::echec(orgs().eq(QStringLiteral("id"), "x").single())).second,
            QStringLiteral("PGRST116"));
        QCOMPARE(genreEchec(attente::echec(orgs().maybeSingle())).second, QStringLiteral("PGRST116"));
    }

    // Pages of 1000: a full page, then an empty one ends the read.
    void pagesDeMille()
    {
        // The padding to four digits makes the ids run from m0000 to m0999. The order asked for is
        // that of numero, which runs from 1 to 1000 alongside.
        Json lignes = Json::array();
        for (int i = 0; i < 1000; ++i)
            lignes.push_back(Json{{"id", QStringLiteral("m%1").arg(i, 4, 10, QLatin1Char('0')).toStdString()},
                {"organisation_id", "o1"}, {"numero", i + 1}});
        serveur->semer(QStringLiteral("membres"), lignes);
        // The range includes both ends, so de + 999 makes a page of exactly 1000 rows; de + 1000
        // would read the first row of the next page twice.
        auto page = [this](qint64 de) {
            return attendre(db->table(QStringLiteral("membres"))
                                .select(QStringLiteral("id"))
                                .eq(QStringLiteral("organisation_id"), "o1")
                                .order(QStringLiteral("numero"))
                                .range(de, de + 999)
                                .executer());
        };
        const Json premiere = page(0);
        QCOMPARE(premiere.size(), size_t(1000));
        QCOMPARE(premiere[999]["id"], Json("m0999"));
        // A total that is an exact multiple of the page size is the delicate case: the first page
        // is full, so a reader cannot tell that it was the last, and the empty page must come back
        // as an empty list and not as an error.
        QCOMPARE(page(1000).size(), size_t(0));
        // Shows how the range is sent: from 1000 to 1999 becomes an offset of 1000 and a limit of
        // 1000.
        QVERIFY(serveur->journal().last().requete.contains(QStringLiteral("offset=1000&limit=1000")));
    }

    // A read asked for its total gives the number of rows it matches in all,
    // whatever its range, counting only the rows the caller may see.
    void totalDesLignes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("filtre"); // "colonne=valeur", or ""
        QTest::addColumn<bool>("connecte");
        QTest::addColumn<int>("lignes");
        QTest::addColumn<qint64>("total");
        QTest::newRow("une page de deux sur trois") << "organisations"
                                                    << "" << false << 2 << qint64(3);
        QTest::newRow("filtre") << "organisations"
                                << "nom=Kinshasa" << false << 1 << qint64(1);
        QTest::newRow("aucune ligne") << "organisations"
                                      << "nom=Inconnue" << false << 0 << qint64(0);
        // Five notes are seeded, 0 to 2 by the signed-in user and 3 and 4 by someone else. The
        // limit gives two rows and the total is 3: a count of 5 would tell the caller about rows
        // hidden from them.
        QTest::newRow("les notes de l'auteur seules") << "notes"
                                                      << "" << true << 2 << qint64(3);
        QTest::newRow("aucune note sans connexion") << "notes"
                                                    << "" << false << 0 << qint64(0);
    }
    void totalDesLignes()
    {
        QFETCH(QString, table);
        QFETCH(QString, filtre);
        QFETCH(bool, connecte);
        QFETCH(int, lignes);
        QFETCH(qint64, total);
        Json notes = Json::array();
        for (int i = 0; i < 5; ++i)
            notes.push_back({{"id", i}, {"auteur", i < 3 ? u8(uid) : "autre"}});
        serveur->semer(QStringLiteral("notes"), notes);
        if (connecte)
            attendre(db->connecter(QStringLiteral("ada@exemple.cd"), QStringLiteral("secret123")));
        Requete r = db->table(table).select(QStringLiteral("id")).order(QStringLiteral("id")).limit(2);
        // "nom=Kinshasa" is cut at the first equals sign into the column and the value; the value
        // is the whole remainder, so it could hold another equals sign. The filter is added to r
        // itself, the returned reference not being needed.
        if (!filtre.isEmpty())
            r.eq(filtre.section(QLatin1Char('='), 0, 0), u8(filtre.section(QLatin1Char('='), 1)));
        // Starts from a number that no count can give, so a total that was not written fails even
        // in the rows where 0 is expected.
        qint64 n = -2;
        // n is filled while the task runs, so it must outlive the task and be read in a later
        // statement than the wait.
        QCOMPARE(attendre(db->executer(r.donnees(), false, &n)).size(), size_t(lignes));
        QCOMPARE(n, total);
    }

    // --- Writes -------------------------------------------------------------------

    void ecritures()
    {
        // Makes a new request at each use, since filters and options add up on a request. The
        // steps of this test build on one another: each expects the rows left by the one before.
        auto membres = [this] { return db->table(QStringLiteral("membres")); };
        // Insert, rows returned.
        const Json inseres = attendre(
            membres()
                .insert(
                    Json::array({Json{{"id", "a"}, {"organisation_id", "o1"}, {"numero", 1}, {"nom_complet", "Ada"}},
                        Json{{"id", "b"}, {"organisation_id", "o1"}, {"numero", 2}}}))
                .select(QStringLiteral("id, nom_complet"))
                .executer());
        // The second row was sent without a nom_complet: it comes back as null, so rows with
        // different keys can go in one insert.
        QCOMPARE(
            qs(inseres.dump()), QStringLiteral(R"([{"id":"a","nom_complet":"Ada"},{"id":"b","nom_complet":null}])"));
        const Journal j = serveur->journal().last();
        // A write names its schema in content-profile, where the reads name it in accept-profile.
        QCOMPARE(j.entetes.value(QStringLiteral("content-profile")), QStringLiteral("nuvra"));
        QVERIFY(j.entetes.value(QStringLiteral("prefer")).contains(QStringLiteral("return=representation")));

        // Insert without select: nothing read back.
        QCOMPARE(attendre(membres().insert(Json{{"id", "c"}, {"organisation_id", "o2"}, {"numero", 1}}).executer()),
            Json::array());
        QVERIFY(serveur->journal()
                    .last()
                    .entetes.value(QStringLiteral("prefer"))
                    .contains(QStringLiteral("return=minimal")));

        // Upsert ignoring duplicates: a second one of the same id changes nothing.
        const Json ignore = Json{{"id", "a"}, {"organisation_id", "o1"}, {"numero", 1}, {"nom_complet", "Autre"}};
        // The list is empty because the server returns the rows it wrote, and a duplicate left
        // alone is not one of them. A caller must not take the empty list for a failure.
        QCOMPARE(attendre(membres().upsert(ignore, Requete::Doublons::Ignorer).select(QStringLiteral("id")).executer()),
            Json::array());
        QCOMPARE(
            serveur->lignesOu(QStringLiteral("membres"), QStringLiteral("id"), "a")[0]["nom_complet"], Json("Ada"));

        // Upsert merging: the row takes the new values; a new row is added.
        const Json fusion = attendre(
            membres()
                .upsert(
                    Json::array({Json{{"id", "a"}, {"organisation_id", "o1"}, {"numero", 1}, {"nom_complet", "Ada K."}},
                        Json{{"id", "d"}, {"organisation_id", "o1"}, {"numero", 4}, {"nom_complet", "Dan"}}}))
                .select(QStringLiteral("id, nom_complet"))
                .executer());
        QCOMPARE(
            qs(fusion.dump()), QStringLiteral(R"([{"id":"a","nom_complet":"Ada K."},{"id":"d","nom_complet":"Dan"}])"));
        // a, b, c and d: "a" was merged into the existing row, and "d" alone was added.
        QCOMPARE(serveur->lignes(QStringLiteral("membres")).size(), size_t(4));

        // Upsert merging on another key.
        attendre(membres()
                     .upsert(Json{{"id", "zz"}, {"organisation_id", "o2"}, {"numero", 1}, {"nom_complet", "Cy"}},
                         Requete::Doublons::Fusionner, QStringLiteral("organisation_id, numero"))
                     .executer());
        // The pair (o2, 1) belonged to row "c", so the merge lands on that row and gives it the
        // new id "zz" instead of adding a fifth one.
        QCOMPARE(
            serveur->lignesOu(QStringLiteral("membres"), QStringLiteral("nom_complet"), "Cy")[0]["id"], Json("zz"));
        // The columns were given with a space after the comma and must be sent without it.
        QVERIFY(serveur->journal().last().requete.contains(QStringLiteral("on_conflict=organisation_id,numero")));

        // Update and delete, ids returned.
        QCOMPARE(attendre(membres()
                              .update(Json{{"statut", "actif"}})
                              .eq(QStringLiteral("organisation_id"), "o1")
                              .select(QStringLiteral("id"))
                              .executer()),
            json::decoder(std::string(R"([{"id":"a"},{"id":"b"},{"id":"d"}])")));
        // Looked up on the server as well, because the ids returned show which rows were matched
        // but not that the new value was stored.
        QCOMPARE(serveur->lignesOu(QStringLiteral("membres"), QStringLiteral("statut"), "actif").size(), size_t(3));
        QCOMPARE(attendre(membres()
                              .supprimer()
                              .in(QStringLiteral("id"), Json::array({"b", "d"}))
                              .select(QStringLiteral("id"))
                              .executer()),
            json::decoder(std::string(R"([{"id":"b"},{"id":"d"}])")));
        // "b" and "d" have just been deleted and "c" had become "zz", which leaves two rows. The
        // update by organisation did not touch "zz", which belongs to o2.
        QCOMPARE(ids(serveur->lignes(QStringLiteral("membres"))), json::decoder(std::string(R"(["a","zz"])")));
    }

    void procedure()
    {
        // The error thrown by the procedure on the server has to come out of the client as an
        // ErreurBackend with the same code, which the second call, made without p_a, checks.
        serveur->procedure(QStringLiteral("additionner"), [](const Appel &a) {
            if (!a.parametres.contains("p_a"))
                throw ErreurSql{QStringLiteral("P0001"), QStringLiteral("p_a manquant")};
            // The user comes from the token of the call and not from its parameters, so the answer
            // also proves that a procedure call carries the session.
            return Json{
                {"somme", a.parametres["p_a"].get<int>() + a.parametres["p_b"].get<int>()}, {"par", u8(a.utilisateur)}};
        });
        attendre(db->connecter(QStringLiteral("ada@exemple.cd"), QStringLiteral("secret123")));
        const Json r = attendre(db->rpc(QStringLiteral("additionner"), Json{{"p_a", 2}, {"p_b", 40}}));
        QCOMPARE(r, (Json{{"somme", 42}, {"par", u8(uid)}}));
        QCOMPARE(genreEchec(attente::echec(db->rpc(QStringLiteral("additionner"), Json::object()))),
            qMakePair(QStringLiteral("backend"), QStringLiteral("P0001")));
        // A procedure the server does not know has a code of its own, distinct from P0001, raised
        // inside one that ran.
        QCOMPARE(genreEchec(attente::echec(db->rpc(QStringLiteral("absente")))),
            qMakePair(QStringLiteral("backend"), QStringLiteral("PGRST202")));
    }

    // A read asked as a block of rows gives the rows the list gives, each
    // exactly (kinds of numbers, keys in order), for a short answer and for
    // one past the fast decoder's threshold; an unreadable answer is refused
    // as for a list.
    void lectureEnBloc_data()
    {
        QTest::addColumn<int>("lignes");
        QTest::newRow("aucune") << 0;
        QTest::newRow("quelques-unes") << 3;
        QTest::newRow("longue réponse") << 1000;
    }
    void lectureEnBloc()
    {
        QFETCH(int, lignes);
        // Each name is 300 letters and one accented character, 302 bytes in UTF-8. A thousand rows
        // thus exceed 300 000 bytes, and the character beyond ASCII checks that the other decoding
        // path keeps the text intact.
        std::string nom(300, 'a');
        nom += "\u00e9";
        for (int i = 0; i < lignes; ++i)
            serveur->semer(QStringLiteral("membres"),
                Json{{"id", numerote("m", i)}, {"organisation_id", "o1"}, {"numero", i + 1}, {"nom_complet", nom}});
        // The two reads must differ by enBloc alone, so the same order is fixed for both; without
        // it the rows could come back in a different sequence.
        const auto requete = [this] {
            return db->table(QStringLiteral("membres")).select().order(QStringLiteral("numero"));
        };
        const Json liste = attendre(requete().executer());
        const Json bloc = attendre(requete().enBloc().executer());
        // Holds for the row with no lines too: an empty answer is still a block and not a plain
        // empty list.
        QVERIFY(compact::estBloc(bloc));
        QCOMPARE(Lignes(bloc).size(), size_t(lignes));
        // Compared as encoded text and not as values, because equality between JSON numbers
        // ignores their kind: 1 equals 1.0 as a value, while the text tells them apart, and it
        // shows the order of the keys as well.
        QCOMPARE(json::encoder(Lignes(bloc).copie()), json::encoder(liste));

        serveur->injecter({Panne::Genre::CorpsMalforme});
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, attendre(requete().enBloc().executer()));
    }

    // --- Failures ------------------------------------------------------------------

    void echecs_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QString>("code");
        // The two network kinds are kept apart: a refused connection means that the request did
        // not leave, a cut one may have reached the server.
        const QString refus = QString::number(int(ErreurReseau::Genre::Refus));
        const QString coupure = QString::number(int(ErreurReseau::Genre::Coupure));
        QTest::newRow("cle primaire") << "pkey"
                                      << "backend"
                                      << "23505";
        QTest::newRow("contrainte unique") << "unique"
                                           << "backend"
                                           << "23505";
        QTest::newRow("cle etrangere") << "fkey"
                                       << "backend"
                                       << "23503";
        QTest::newRow("suppression referencee") << "fkeySuppr"
                                                << "backend"
                                                << "23503";
        QTest::newRow("securite des lignes") << "rls"
                                             << "backend"
                                             << "42501";
        // There is no body to take a code from, so the HTTP status stands in for it, as text.
        QTest::newRow("503 sans corps") << "503"
                                        << "backend"
                                        << "503";
        QTest::newRow("code donne") << "code"
                                    << "backend"
                                    << "PGRST301";
        QTest::newRow("table absente") << "table"
                                       << "backend"
                                       << "PGRST205";
        QTest::newRow("corps illisible") << "malforme"
                                         << "decodage"
                                         << "";
        QTest::newRow("coupure en cours de reponse") << "coupure"
                                                     << "reseau" << coupure;
        QTest::newRow("connexion refusee") << "refus"
                                           << "reseau" << refus;
        // The kind is "delai" and not "reseau": the time-out is that of asynchrone::avecDelai,
        // wrapped round the call, where a bound set on the request itself gives a network failure.
        QTest::newRow("delai depasse") << "delai"
                                       << "delai"
                                       << "";
        QTest::newRow("mot de passe faux") << "auth"
                                           << "auth"
                                           << "Invalid login credentials";
    }

    void echecs()
    {
        QFETCH(QString, cas);
        QFETCH(QString, genre);
        QFETCH(QString, code);
        serveur->semer(QStringLiteral("membres"), Json{{"id", "m1"}, {"organisation_id", "o1"}, {"numero", 1}});
        // The row is taken by value, so the closure can be copied into the delayed call further
        // down and run from there.
        auto inserer = [this](Json l) { return db->table(QStringLiteral("membres")).insert(l).executer(); };
        auto lire = [this] { return db->table(QStringLiteral("membres")).select(QStringLiteral("id")).executer(); };
        std::exception_ptr e;
        QString message;
        if (cas == QLatin1String("pkey") || cas == QLatin1String("unique") || cas == QLatin1String("fkey")) {
            // Each row breaks one rule only, which makes the code unambiguous: "m1" reuses an id
            // with a free number 9, "m2" has a new id but the taken pair (o1, 1), and "m3" names
            // an organisation that does not exist.
            const Json l = cas == QLatin1String("pkey") ? Json{{"id", "m1"}, {"organisation_id", "o1"}, {"numero", 9}}
                : cas == QLatin1String("unique")        ? Json{{"id", "m2"}, {"organisation_id", "o1"}, {"numero", 1}}
                                                 : Json{{"id", "m3"}, {"organisation_id", "inconnue"}, {"numero", 1}};
            e = attente::echec(inserer(l));
        } else if (cas == QLatin1String("fkeySuppr")) {
            // The deletion is refused because of member "m1", seeded at the top for every case,
            // which still refers to o1.
            e = attente::echec(
                db->table(QStringLiteral("organisations")).supprimer().eq(QStringLiteral("id"), "o1").executer());
        } else if (cas == QLatin1String("rls")) {
            // Signed in first, so that the refusal comes from the author being someone else and
            // not from the absence of a user.
            attendre(db->connecter(QStringLiteral("ada@exemple.cd"), QStringLiteral("secret123")));
            e = attente::echec(
                db->table(QStringLiteral("notes")).insert(Json{{"id", 1}, {"auteur", "quelqu'un d'autre"}}).executer());
        } else if (cas == QLatin1String("503")) {
            serveur->injecter({Panne::Genre::Statut, 503});
            e = attente::echec(lire());
        } else if (cas == QLatin1String("code")) {
            Panne p;
            p.genre = Panne::Genre::Erreur;
            p.erreur = {QStringLiteral("PGRST301"), QStringLiteral("JWT expired"), {}, {}, 401};
            serveur->injecter(p);
            e = attente::echec(lire());
        } else if (cas == QLatin1String("table")) {
            e = attente::echec(db->table(QStringLiteral("inexistante")).select().executer());
        } else if (cas == QLatin1String("malforme")) {
            serveur->injecter({Panne::Genre::CorpsMalforme});
            e = attente::echec(lire());
        } else if (cas == QLatin1String("coupure")) {
            serveur->injecter({Panne::Genre::Coupure});
            e = attente::echec(lire());
        } else if (cas == QLatin1String("refus")) {
            serveur->suspendre();
            e = attente::echec(lire());
            // The server must be back before the end of the test, where the same client is asked
            // to read again.
            serveur->reprendre();
        } else if (cas == QLatin1String("delai")) {
            // The write reaches the server, the answer comes too late.
            Panne p;
            // The server answers after 400 ms and the caller gives up after 50: the margin makes
            // the time-out certain, while the write goes through all the same.
            p.genre = Panne::Genre::Delai;
            p.delaiMs = 400;
            serveur->injecter(p);
            auto fini = std::make_shared<bool>(false);
            // avecDelai stops the wait, not the call: the insertion goes on behind it. The two
            // waits below show both halves, the row found on the server, then the end of the
            // abandoned task.
            e = attente::echec(asynchrone::avecDelai<Json>(
                [inserer, fini] {
                    return noterFin(inserer(Json{{"id", "m9"}, {"organisation_id", "o1"}, {"numero", 9}}), fini);
                },
                50, QStringLiteral("hors ligne")));
            // (On a loaded machine the request may reach the server after the time-out.)
            QTRY_COMPARE_WITH_TIMEOUT(serveur->lignesOu(QStringLiteral("membres"), QStringLiteral("id"), "m9").size(),
                size_t(1), NUVRA_ATTENTE_MS);
            // The late answer still ends the request.
            QTRY_VERIFY_WITH_TIMEOUT(*fini, NUVRA_ATTENTE_MS);
        } else if (cas == QLatin1String("auth")) {
            e = attente::echec(db->connecter(QStringLiteral("ada@exemple.cd"), QStringLiteral("faux")));
        }
        QCOMPARE(genreEchec(e), qMakePair(genre, code));
        if (cas == QLatin1String("pkey")) {
            // Rethrown to reach the details that genreEchec leaves out: the message names the
            // constraint, which a caller needs to tell a repeated id from another duplicate, since
            // both have the code 23505.
            try {
                std::rethrow_exception(e);
            } catch (const ErreurBackend &b) {
                QVERIFY(b.message().contains(QStringLiteral("membres_pkey")));
                QCOMPARE(b.statut(), 409);
            }
        }
        // After a failure without an answer the client works again.
        if (genre == QLatin1String("reseau") || genre == QLatin1String("delai") || genre == QLatin1String("decodage"))
            QVERIFY(attendre(lire()).size() >= 1);
    }

    // --- Authentication -------------------------------------------------------------------

    void inscriptionEtConnexions()
    {
        QSignalSpy etats(db.get(), &Backend::etatAuth);
        // Sign-up with metadata and a session.
        const ReponseInscription r = attendre(
            db->inscrire(QStringLiteral("bea@exemple.cd"), QStringLiteral("motdepasse"), Json{{"nom", "Béa"}}));
        QVERIFY(r.session.has_value());
        QCOMPARE(db->utilisateur()->email, QStringLiteral("bea@exemple.cd"));
        QCOMPARE(db->utilisateur()->metadonnees["nom"], Json("Béa"));
        // One signal for the whole sign-up: a listener that reloads its pages on each change of
        // state would otherwise do it twice.
        QCOMPARE(etats.size(), 1);
        // Requests now carry the user's token.
        attendre(db->table(QStringLiteral("organisations")).select().executer());
        QCOMPARE(serveur->journal().last().utilisateur, db->utilisateur()->id);

        // Sign-up of an address to confirm: a user, no session.
        serveur->confirmationEmail = true;
        // A second client with its own store, so that the sign-up awaiting confirmation leaves the
        // session of the first one in place for the rest of the test.
        Backend autre(serveur->reglages(), ailleurs());
        const ReponseInscription sans =
            attendre(autre.inscrire(QStringLiteral("cy@exemple.cd"), QStringLiteral("motdepasse")));
        QVERIFY(!sans.session.has_value());
        QVERIFY(!sans.utilisateur.id.isEmpty());
        QCOMPARE(
            genreEchec(attente::echec(autre.connecter(QStringLiteral("cy@exemple.cd"), QStringLiteral("motdepasse"))))
                .second,
            QStringLiteral("Email not confirmed"));

        // Sign-out of this device forgets the session and says so.
        attendre(db->deconnecter());
        QVERIFY(!db->session());
        // The signal's argument is stored as a QVariant and read back as the enum; the last entry
        // is taken because the sign-up is already in the list.
        QCOMPARE(etats.last().at(0).value<Backend::Evenement>(), Backend::Evenement::Deconnexion);

        // Password sign-in; anonymous sign-in with metadata.
        attendre(db->connecter(QStringLiteral("ADA@exemple.cd"), QStringLiteral("secret123")));
        // Signed in with the address partly in capitals, and the same account comes back: the case
        // of an address does not make another one.
        QCOMPARE(db->utilisateur()->id, uid);
        attendre(db->connecterAnonyme(Json{{"appareil", "T1"}}));
        // The anonymous sign-in is made without signing out first, and replaces the user who was
        // there.
        QVERIFY(db->utilisateur()->anonyme);
        QCOMPARE(db->utilisateur()->metadonnees["appareil"], Json("T1"));
        serveur->anonymesPermis = false;
        QCOMPARE(genreEchec(attente::echec(db->connecterAnonyme())).second,
            QStringLiteral("Anonymous sign-ins are disabled"));
    }

    void recuperationEtModification()
    {
        attendre(db->demanderCodeRecuperation(QStringLiteral("ada@exemple.cd")));
        const QString code = serveur->dernierCode(QStringLiteral("ada@exemple.cd"));
        QCOMPARE(code.size(), 6);
        // The wrong code has to be surely wrong: "000000" is used unless it happens to be the real
        // one, in which case "111111" is.
        QCOMPARE(genreEchec(attente::echec(db->verifierCode(QStringLiteral("ada@exemple.cd"),
                                QStringLiteral("000000") == code ? "111111" : "000000")))
                     .first,
            QStringLiteral("auth"));
        attendre(db->verifierCode(QStringLiteral("ada@exemple.cd"), code));
        // Checking the code also opens a session, which the change of password below needs, as
        // nobody signed in with the old one.
        QCOMPARE(db->utilisateur()->id, uid);
        // A code serves once.
        QCOMPARE(genreEchec(attente::echec(db->verifierCode(QStringLiteral("ada@exemple.cd"), code))).second,
            QStringLiteral("Token has expired or is invalid"));

        ChangementsUtilisateur c;
        c.motDePasse = QStringLiteral("nouveau456");
        c.metadonnees = Json{{"telephone", "0810000000"}};
        const Utilisateur u = attendre(db->modifierUtilisateur(c));
        // Only the telephone was sent, and the name is still there: metadata are merged key by key
        // and not replaced as a whole.
        QCOMPARE(u.metadonnees["nom"], Json("Ada"));
        QCOMPARE(db->utilisateur()->metadonnees["telephone"], Json("0810000000"));
        // The new password is tried from a client that shares no session with the first, so the
        // sign-in can succeed through the password alone.
        Backend autre(serveur->reglages(), ailleurs());
        attendre(autre.connecter(QStringLiteral("ada@exemple.cd"), QStringLiteral("nouveau456")));
        // Leaves the password as the one change, the same as the current one by now, so that the
        // refusal can have no other cause.
        c.metadonnees.reset();
        QCOMPARE(genreEchec(attente::echec(db->modifierUtilisateur(c))).second,
            QStringLiteral("New password should be different from the old password."));
    }

    // An expired token is refreshed once before the requests that need it,
    // even when several start together (the service spends a refresh token).
    void rafraichissement()
    {
        attendre(db->connecter(QStringLiteral("ada@exemple.cd"), QStringLiteral("secret123")));
        const QString ancien = db->session()->jetonAcces;
        serveur->expirerJetons();
        // Both sides have to agree: the server no longer takes the old tokens, and the clock moved
        // forward makes the client see its session as expired before it sends anything.
        Horloge::avancer(4000);
        // QCoro tasks start when they are called, so both requests are under way before either is
        // awaited. Awaiting the first before making the second would hide a double refresh.
        auto a = db->table(QStringLiteral("organisations")).select(QStringLiteral("id")).executer();
        auto b = db->rpc(QStringLiteral("absente"));
        QCOMPARE(attendre(std::move(a)).size(), size_t(3));
        QCOMPARE(genreEchec(attente::echec(std::move(b))).second, QStringLiteral("PGRST202"));
        // Signing in and refreshing use the same path. A third entry would mean that the two
        // requests each refreshed, the second one with a token already spent.
        QCOMPARE(serveur->journal(QStringLiteral("/auth/v1/token")).size(), 2); // sign-in, one refresh
        QVERIFY(db->session()->jetonAcces != ancien);
        QVERIFY(!db->session()->expiree(60));
        QCOMPARE(serveur->journal().last().utilisateur, uid);
    }

    void deconnexionDesAutres()
    {
        Backend autreAppareil(serveur->reglages(), ailleurs());
        attendre(autreAppareil.connecter(QStringLiteral("ada@exemple.cd"), QStringLiteral("secret123")));
        attendre(db->connecter(QStringLiteral("ada@exemple.cd"), QStringLiteral("secret123")));
        attendre(db->deconnecter(Backend::Portee::Autres));
        QVERIFY(db->session().has_value());
        // Signing out the others is felt on the other device when it next refreshes: its refresh
        // token is gone from the server.
        QCOMPARE(genreEchec(attente::echec(autreAppareil.rafraichirSession())).second,
            QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
        QVERIFY(!autreAppareil.session()); // a refused refresh signs out
        // The token of the device that asked must still serve; a sign-out that ended every session
        // would fail here.
        attendre(db->rafraichirSession());
        // Without a network, this device is still signed out; ending every session is not.
        serveur->suspendre();
        // Ending every session needs the server, so without a network it fails and the session is
        // kept: the person can try again, instead of believing the other devices signed out.
        QCOMPARE(genreEchec(attente::echec(db->deconnecter(Backend::Portee::Globale))).first, QStringLiteral("reseau"));
        QVERIFY(db->session().has_value());
        attendre(db->deconnecter(Backend::Portee::Locale));
        QVERIFY(!db->session());
    }

    // --- Session kept across runs -------------------------------------------------------------

    void sessionRestauree_data()
    {
        QTest::addColumn<bool>("expiree");
        QTest::addColumn<bool>("revoquee");
        QTest::addColumn<bool>("connecte");
        QTest::newRow("valide") << false << false << true;
        QTest::newRow("expiree, rafraichie") << true << false << true;
        // The expiry is what makes the client go back to the server at start, and so learn of the
        // revocation.
        QTest::newRow("expiree, refusee") << true << true << false;
    }

    void sessionRestauree()
    {
        QFETCH(bool, expiree);
        QFETCH(bool, revoquee);
        QFETCH(bool, connecte);
        attendre(db->connecter(QStringLiteral("ada@exemple.cd"), QStringLiteral("secret123")));
        // Another device signs in and ends the other sessions, so the server drops the token of
        // the first client, which still holds its session and is told nothing.
        if (revoquee) {
            Backend autre(serveur->reglages(), ailleurs());
            attendre(autre.connecter(QStringLiteral("ada@exemple.cd"), QStringLiteral("secret123")));
            attendre(autre.deconnecter(Backend::Portee::Autres));
        }
        // Closed without signing out, as when the application ends: the session stays in the
        // preferences, where the next client finds it.
        db.reset();
        if (expiree)
            Horloge::avancer(7200);
        env->redemarrer();

        Backend nouveau(serveur->reglages());
        QVERIFY(nouveau.session().has_value()); // known at once, before any check
        QSignalSpy etats(&nouveau, &Backend::etatAuth);
        attendre(nouveau.initialiser());
        // An expired session with a valid refresh token is renewed without a word; a refused one
        // is dropped instead of being left half usable.
        QCOMPARE(nouveau.session().has_value(), connecte);
        // The last signal is the same in the three rows, connected or not, so a listener can wait
        // for it to know that the check at start is over, then look at the session.
        QCOMPARE(etats.last().at(0).value<Backend::Evenement>(), Backend::Evenement::SessionInitiale);
        if (connecte) {
            QCOMPARE(nouveau.utilisateur()->id, uid);
            QCOMPARE(nouveau.utilisateur()->metadonnees["nom"], Json("Ada"));
            attendre(nouveau.table(QStringLiteral("organisations")).select().executer());
            QCOMPARE(serveur->journal().last().utilisateur, uid);
        } else {
            // Forgotten in the store too, or the next start would bring the refused session back.
            QVERIFY(!Preferences::instance().contient(StockageSessionPreferences::cle()));
        }
    }

    // A stored session that cannot be read is no session, not a crash.
    void sessionIllisible()
    {
        // Written under the real key before the client is built, since the store is read at
        // construction; initialiser must then also finish normally with nothing to restore.
        Preferences::instance().ecrireTexte(StockageSessionPreferences::cle(), QStringLiteral("{pas du json"));
        Backend nouveau(serveur->reglages());
        QVERIFY(!nouveau.session());
        attendre(nouveau.initialiser());
    }

    void reglages()
    {
        QTemporaryDir dossier;
        const QString fichier = dossier.filePath(QStringLiteral("backend.json"));
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json::encoder(Json{{"adresse", "https://exemple.test/"}, {"cle", "cle-du-fichier"}}).c_str());
        f.close();
        qputenv("NUVRA_BACKEND_REGLAGES", fichier.toUtf8());
        // Cleared because variables set on the machine running the test would take precedence over
        // the file.
        qunsetenv("NUVRA_BACKEND_URL");
        qunsetenv("NUVRA_BACKEND_CLE");
        ReglagesBackend r = ReglagesBackend::lire();
        // The final slash of the file's address is removed, so that paths can be appended to it
        // without doubling the slash.
        QCOMPARE(r.adresse, QStringLiteral("https://exemple.test"));
        QCOMPARE(r.cle, QStringLiteral("cle-du-fichier"));
        qputenv("NUVRA_BACKEND_URL", "http://127.0.0.1:9");
        r = ReglagesBackend::lire();
        QCOMPARE(r.adresse, QStringLiteral("http://127.0.0.1:9"));
        // The settings are taken one by one: the variable replaces the address, and the key, which
        // has no variable set, still comes from the file.
        QCOMPARE(r.cle, QStringLiteral("cle-du-fichier"));
        qunsetenv("NUVRA_BACKEND_URL");
        qunsetenv("NUVRA_BACKEND_REGLAGES");
        // Without an address, a request fails as unreachable.
        Backend vide(ReglagesBackend{});
        // Empty settings do not prevent the client from being built: the failure comes at the
        // first call, as the network kind that callers already handle.
        QCOMPARE(genreEchec(attente::echec(vide.rpc(QStringLiteral("x")))).first, QStringLiteral("reseau"));
    }
};

// Runs on a QCoreApplication, without a display: nothing in this test may create a widget.
QTEST_GUILESS_MAIN(TestBackend)
#include "tst_backend.moc"
