// The sync run against the local test server: the three outcomes, transient
// failures and their count, the session refresh, numbered inserts, repeated
// application without a second row, the put-back orders, and the operations
// of another account.
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "core/operations.h"
#include "platform/db.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/piege_ecriture.h"
#include "support/principal.h"
#include "support/serveur_test.h"
#include "support/numerote.h"

#include <QtTest>
#include <cstdio>
#include <map>

using namespace serveur_test;

namespace {

// The id doubles as the member's name, so one argument identifies the row in the lists, in the
// server's table and in failure messages. No opid, author or number is set: mettreEnFile adds the
// first two, and the sending step works out the number.
Json membreHorsligneSynchro(const char *id)
{
    return Json{
        {"type", "membre"}, {"org", "o1"}, {"membre", {{"id", id}, {"organisation_id", "o1"}, {"nom_complet", id}}}};
}

// One expense row of 500 CDF whose id is the caller's, so a test can find that very row on the
// server. The date is fixed; a test that needs another one overwrites it through
// ["mouvements"][0], as periodeClose does.
Json mouvementsHorsligneSynchro(const char *id)
{
    return Json{{"type", "mouvements"}, {"org", "o1"},
        {"mouvements",
            Json::array({{{"id", id}, {"organisation_id", "o1"}, {"type", "depense"}, {"devise_code", "CDF"},
                {"montant", 500}, {"date_mouvement", "2024-05-10"}}})}};
}

// The one operation here that spreads over three tables: the meeting, an attendance row and a
// movement. The movement's id is derived from the meeting's, so r1 gives r1-mv and a second
// sending carries the same ids as the first. The attendance row names member m0, which tests seed
// where it has to exist on the server.
Json reunion(const char *id)
{
    return Json{{"type", "reunion"}, {"org", "o1"},
        {"reunion", {{"id", id}, {"organisation_id", "o1"}, {"date_reunion", "2024-05-10"}}},
        {"presences", Json::array({{{"reunion_id", id}, {"membre_id", "m0"}, {"statut", "present"}}})},
        {"mouvements",
            Json::array({{{"id", std::string(id) + "-mv"}, {"organisation_id", "o1"}, {"reunion_id", id},
                {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 5000}, {"date_mouvement", "2024-05-10"}}})}};
}

// A fault on the writes (POST) of one table.
Panne surLesEcritures(Panne::Genre genre, const QString &chemin)
{
    // Limiting the fault to POST lets the reads through. A member or a meeting is inserted after
    // two GETs on the same table (is the id there, what is the highest number), and a fault
    // without a method could be spent on one of those instead of on the insert.
    Panne p;
    p.genre = genre;
    p.chemin = chemin;
    p.methode = QStringLiteral("POST");
    return p;
}

// A refusal with a database code and message, built on surLesEcritures so that it too strikes POST
// requests. By default it is answered once with status 400, so the next attempt on the same table
// goes through; fois raises that count, as insertionNumerotee does with six.
Panne erreur(const QString &chemin, const QString &code, const QString &message, int statut = 400, int fois = 1)
{
    Panne p = surLesEcritures(Panne::Genre::Erreur, chemin);
    p.erreur = ErreurSql{code, message, {}, {}, statut};
    p.fois = fois;
    return p;
}

// A step of the lists' chain that holds them until tenue fires.
QCoro::Task<> tenirLesListes(std::shared_ptr<asynchrone::Signal> tenue)
{
    // A Qt signal is not replayed for those who connect late. If tenue had fired before this
    // coroutine reached the wait, waiting for fini would suspend it for good, hence the flag is
    // read first.
    if (!tenue->emis)
        co_await qCoro(tenue.get(), &asynchrone::Signal::fini);
}

// Sums up one of the local lists in its stored order, so that a single comparison checks content
// and order together. A member operation gives "membre:a"; an operation without a membre object,
// such as a caisse, gives its type alone.
QStringList types(const QString &liste)
{
    QStringList r;
    // The lookup comes before op["membre"] because op is const: reading an absent key through
    // operator[] of a const object is not allowed, and most types carry no such key.
    for (const Json &op : Local::file(liste))
        r << json::texte(op, "type")
                + (json::trouver(op, "membre") ? QLatin1Char(':') + json::texte(op["membre"], "id") : QString());
    return r;
}

// An operation of each type the run sends, every row it may write filled.
Json exempleEnvoye(const QString &type)
{
    // The bodies leave out type and org, which are added after the lookup. Member m0 and loan c0
    // are not created by these operations: the test seeds them, since membre_maj and remboursement
    // change rows that must already be there.
    static const std::map<QString, const char *> kExemples = {
        {QStringLiteral("membre"), R"({"membre":{"id":"a","organisation_id":"o1","nom_complet":"a"}})"},
        {QStringLiteral("membre_maj"), R"({"id":"m0","champs":{"telephone":"0810000001"}})"},
        {QStringLiteral("credit"),
            R"({"credit":{"id":"c1","organisation_id":"o1","capital":1000},"mouvement":{"id":"cm1","organisation_id":"o1","type":"decaissement_credit","devise_code":"CDF","montant":1000,"date_mouvement":"2024-05-10"}})"},
        {QStringLiteral("remboursement"),
            R"({"credit_id":"c0","solde":true,"mouvements":[{"id":"rm1","organisation_id":"o1","type":"remboursement_capital","devise_code":"CDF","montant":100,"date_mouvement":"2024-05-10"}]})"},
        {QStringLiteral("org_config"), R"({"cfg":{"devise":"CDF"}})"},
        {QStringLiteral("org_maj"), R"({"champs":{"nom":"P"}})"},
        {QStringLiteral("comptage"),
            R"({"comptage":{"id":"k1","organisation_id":"o1","solde_compte":5,"date_comptage":"2024-05-10"}})"},
        {QStringLiteral("caisse"), R"({"caisse":{"id":"ca1","organisation_id":"o1"}})"},
        {QStringLiteral("taux"),
            R"({"taux":{"id":"t1","organisation_id":"o1","devise_source":"USD","devise_cible":"CDF","taux":2800,"date_effet":"2024-05-10"}})"},
        {QStringLiteral("devise_org"), R"({"devise":"USD"})"},
        {QStringLiteral("recus"), R"({"recus":[{"id":"re1","organisation_id":"o1"}]})"},
        {QStringLiteral("recu"), R"({"recu":{"id":"re3","organisation_id":"o1","envoye":true}})"},
        {QStringLiteral("preuve"), R"({"preuve":{"id":"p1","organisation_id":"o1","reference":"TX"}})"},
        {QStringLiteral("validation"),
            R"({"validation":{"id":"va1","organisation_id":"o1","nature":"depense","devise_code":"CDF","montant":10,"contenu":[{"type":"depense","montant":10,"devise_code":"CDF"}]}})"},
        {QStringLiteral("ecriture"),
            R"({"ecriture":{"id":"e1","organisation_id":"o1","libelle":"Loyer","date_ecriture":"2024-05-10"}})"},
    };
    // The meeting and the movements come from the builders the other tests use, so their shape is
    // kept in one place and not repeated in the table above.
    if (type == QLatin1String("reunion"))
        return reunion("r1");
    if (type == QLatin1String("mouvements"))
        return mouvementsHorsligneSynchro("v1");
    const auto it = kExemples.find(type);
    // A null value tells the caller that the type has no example. tablesDesEcrits turns it into a
    // failure naming the type, so a type added to operations::types() needs an entry here before
    // the suite passes again.
    if (it == kExemples.end())
        return Json();
    Json op = json::decoder(QString::fromUtf8(it->second));
    op["type"] = u8(type);
    op["org"] = "o1";
    return op;
}

} // namespace

// Each test starts from a fresh environment, server and signed-in account, because Qt Test calls
// init and cleanup around every test function and every data row. The usual path is: seed the
// server, write the queue with mettreEnFile, inject a fault, run Local::synchroniser, then compare
// the three local lists (file, envoyes, echecs) with the server's rows and its journal of
// requests.
class TestSynchro : public QObject
{
    Q_OBJECT
private slots:
    // The steps depend on one another: the account gives the uid that owns the organisation, the
    // backend is built from the running server's settings, and the sign-in goes through the
    // backend just installed. A test begins signed in, with an empty organisation o1.
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        m_serveur = std::make_unique<ServeurTest>();
        m_moi = m_serveur->creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        // The operations of these tests name o1, so the organisation must be on the server with
        // the new account as its owner. That is why the account is created first.
        m_serveur->semer(
            QStringLiteral("organisations"), Json{{"id", "o1"}, {"nom", "O"}, {"proprietaire_id", u8(m_moi)}});
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
    }
    void cleanup()
    {
        // Background refreshes started by the test end against the server
        // before it goes (a request left without an answer would leave its
        // coroutine suspended for good): waited for, not for a time a
        // loaded machine outruns.
        QVERIFY(attente::auRepos());
        // The reverse of init: the server goes first, while the environment it was started in
        // still exists.
        m_serveur.reset();
        m_env.reset();
    }

    // Three operations of which the middle one is refused for good. The refusal must not hold back
    // the one behind it, and each operation must end in exactly one list.
    void refusAuMilieu()
    {
        // The counter is compared with its value at the start and not with a fixed number, so the
        // test does not depend on what signing in already did to it.
        const int s = Local::synchro().valeur();
        mettreEnFile({membreHorsligneSynchro("a"), mouvementsHorsligneSynchro("b"),
            Json{{"type", "caisse"}, {"org", "o1"}, {"caisse", {{"id", "c"}, {"organisation_id", "o1"}}}}});
        // The fault names the movements table, which neither the member nor the caisse operation
        // writes, so it can strike the second operation alone. 23503 is PostgreSQL's foreign key
        // violation: sending the same row again would not help, so the operation is refused at
        // once and not retried.
        m_serveur->injecter(erreur(
            QStringLiteral("/mouvements"), QStringLiteral("23503"), QStringLiteral("violates foreign key constraint")));
        attendre(Local::synchroniser());
        QCOMPARE(types(QStringLiteral("envoyes")), (QStringList{"membre:a", "caisse"}));
        QCOMPARE(types(QStringLiteral("echecs")), QStringList{"mouvements"});
        const Json refus = Local::file(QStringLiteral("echecs"))[0];
        QCOMPARE(json::texte(refus, "code"), QStringLiteral("23503"));
        QCOMPARE(json::texte(refus, "erreur"), QStringLiteral("violates foreign key constraint"));
        // An exact stamp can be expected because the tests run on a controlled clock, the one
        // Horloge::avancer moves. The value is local time, with milliseconds and no zone suffix.
        QCOMPARE(json::texte(refus, "refuse_le"), QStringLiteral("2024-05-10T12:00:00.000"));
        QCOMPARE(Local::enAttente().valeur(), 0);
        QCOMPARE(Local::echecs().valeur(), 1);
        // One run raises the counter by one, whatever the number of operations and however they
        // ended.
        QCOMPARE(Local::synchro().valeur(), s + 1);
        // The queued member carried no number. With no other member in the organisation the
        // sending step gives it 1.
        QCOMPARE(json::entier(m_serveur->lignes(QStringLiteral("membres"))[0], "numero"), 1);
    }

    // The server refuses a movement dated in a closed period: the
    // operation joins the refused ones with the application's sentence, the
    // next one is sent.
    void periodeClose()
    {
        m_serveur->semer(QStringLiteral("clotures_periode"),
            Json{{"id", "cp"}, {"organisation_id", "o1"}, {"jusqu_au", "2024-04-30"}, {"action", "cloture"},
                {"le", "2024-05-02T08:00:00Z"}, {"par", u8(m_moi)}});
        Json close = mouvementsHorsligneSynchro("clos");
        // The two dates sit on each side of the boundary: 30 April is the closing date itself and
        // still belongs to the closed period, 1 May is the first day accepted.
        close["mouvements"][0]["date_mouvement"] = "2024-04-30";
        Json ouverte = mouvementsHorsligneSynchro("ouvert");
        ouverte["mouvements"][0]["date_mouvement"] = "2024-05-01";
        mettreEnFile({close, ouverte});
        attendre(Local::synchroniser());
        QCOMPARE(types(QStringLiteral("echecs")), QStringList{"mouvements"});
        const Json refus = Local::file(QStringLiteral("echecs"))[0];
        QCOMPARE(json::texte(refus, "code"), QStringLiteral("P0001"));
        QCOMPARE(json::texte(refus, "erreur"),
            QStringLiteral(
                "La période jusqu'au 30/04/2024 est clôturée : choisis une date après, ou demande au propriétaire de la "
                "rouvrir."));
        // The refused entry keeps the rows it was queued with, beside the code and the sentence,
        // so nothing the user typed is lost by the refusal.
        QCOMPARE(json::texte(json::champ(refus, "mouvements")[0], "id"), QStringLiteral("clos"));
        QCOMPARE(m_serveur->lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "clos").size(), size_t(0));
        QCOMPARE(m_serveur->lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "ouvert").size(), size_t(1));
        QCOMPARE(Local::enAttente().valeur(), 0);
    }

    // Eleven failed runs leave the operation queued; the twelfth moves it to the refused ones. The
    // limit keeps an operation that fails each time from blocking the queue without end.
    void passagereDouzeFois()
    {
        mettreEnFile({membreHorsligneSynchro("a")});
        Panne p;
        p.genre = Panne::Genre::Statut;
        p.statut = 503;
        p.chemin = QStringLiteral("/membres");
        // Far more failures than the test can use up, so each of the twelve runs meets one,
        // however many requests a run makes on that table.
        p.fois = 1000;
        m_serveur->injecter(p);
        for (int i = 1; i <= 11; ++i) {
            attendre(Local::synchroniser());
            QCOMPARE(Local::file().size(), size_t(1));
        }
        // Page calls wait out the offline period meanwhile.
        QVERIFY(attente::echoueAvec<ErreurDelai>(
            Local::net<Json>([] { return appli::db().rpc(QStringLiteral("accepter_invitations")); })));
        // The twelfth failure. The operation leaves the queue although a 503 is of the transient
        // kind.
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(0));
        // The answer had no database code, so the HTTP status is what gets stored, as text.
        QCOMPARE(json::texte(Local::file(QStringLiteral("echecs"))[0], "code"), QStringLiteral("503"));
    }

    // An expired session is not the operation's fault: the run renews the session and leaves the
    // operation at the head, and the following run sends it. Nothing goes to the refused list.
    void sessionRafraichie()
    {
        mettreEnFile({membreHorsligneSynchro("a")});
        // The fault is used up by one request, so the second run meets a server that answers
        // normally.
        m_serveur->injecter(
            erreur(QStringLiteral("/membres"), QStringLiteral("PGRST301"), QStringLiteral("JWT expired"), 401));
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(1));
        int rafraichissements = 0;
        // The token path serves password sign-ins as well as renewals, so the query tells them
        // apart. Each match adds 1 to the sum, and a result of 1 shows that the run renewed the
        // session once and did not loop.
        for (const auto &j : m_serveur->journal(QStringLiteral("/auth/v1/token")))
            rafraichissements += j.requete.contains(QStringLiteral("refresh_token"));
        QCOMPARE(rafraichissements, 1);
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(0));
    }

    // No REST answer keeps the operation at the head; only a failure that
    // got no answer at all starts the offline period of page calls.
    void sansReponseREST_data()
    {
        // The fault kind travels as an int and is cast back in the test, so the enum needs no
        // registration with Qt's type system to be a data column.
        QTest::addColumn<int>("genre");
        QTest::addColumn<bool>("horsLigne");
        QTest::newRow("connexion coupée") << int(Panne::Genre::Coupure) << true;
        QTest::newRow("réponse illisible") << int(Panne::Genre::CorpsMalforme) << false;
    }
    void sansReponseREST()
    {
        QFETCH(int, genre);
        QFETCH(bool, horsLigne);
        mettreEnFile({membreHorsligneSynchro("a")});
        m_serveur->injecter(surLesEcritures(Panne::Genre(genre), QStringLiteral("/membres")));
        attendre(Local::synchroniser());
        // In both cases the operation is still queued and not refused: without a readable answer
        // nobody can tell whether the server applied it, so it has to be sent again.
        QCOMPARE(types(QStringLiteral("file")), QStringList{"membre:a"});
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
        // The stamp is valid only for the cut connection. An unreadable body still proves that the
        // server was reached, so page calls are not held back.
        QCOMPARE(Local::horsLigneDepuis().isValid(), horsLigne);
    }

    // A tick while a run waits starts nothing; an operation queued meanwhile
    // is sent by that same run.
    void pendantUneSynchro()
    {
        mettreEnFile({membreHorsligneSynchro("a")});
        m_serveur->injecter(surLesEcritures(Panne::Genre::Retenue, QStringLiteral("/membres")));
        // The run is started without being awaited, so the test can act while the server holds the
        // answer to the member's POST.
        auto run = Local::synchroniser();
        QTRY_COMPARE(m_serveur->retenues(), 1);
        // Taken once the server holds the request. The same count further down proves that neither
        // the second call nor the queuing sent anything of its own.
        const auto requetes = m_serveur->journal().size();
        // This call has to return at once. If it waited for the run in progress the test would
        // hang, since that run is blocked until relacher is called below.
        attendre(Local::synchroniser());
        QVERIFY(Local::synchroEnCours());
        attendre(Local::empiler(
            Json{{"type", "caisse"}, {"org", "o1"}, {"caisse", {{"id", "c"}, {"organisation_id", "o1"}}}}));
        QCOMPARE(m_serveur->journal().size(), requetes);
        // Once its answer is released, the run looks at the queue again after the member and finds
        // the caisse queued meanwhile. No further call to synchroniser is made, so the two sent
        // entries come from this single run.
        m_serveur->relacher();
        attendre(std::move(run));
        QCOMPARE(types(QStringLiteral("envoyes")), (QStringList{"membre:a", "caisse"}));
        QCOMPARE(Local::file().size(), size_t(0));
        QCOMPARE(m_serveur->lignes(QStringLiteral("caisses")).size(), size_t(1));
    }

    // A step that holds the lists when an operation's answer comes: its
    // move waits for the step, and the next operation's request waits for
    // the move.
    void deplacementApresLEtapeEnCours()
    {
        // A caisse operation makes a single POST with no lookup before it, so the number of rows
        // in the table tells exactly how many requests have been carried out.
        mettreEnFile({Json{{"type", "caisse"}, {"org", "o1"}, {"caisse", {{"id", "c1"}, {"organisation_id", "o1"}}}},
            Json{{"type", "caisse"}, {"org", "o1"}, {"caisse", {{"id", "c2"}, {"organisation_id", "o1"}}}}});
        auto tenue = std::make_shared<asynchrone::Signal>();
        // The lambda is not a coroutine itself: it passes the shared pointer to tenirLesListes,
        // whose by-value parameter lives in the coroutine's own frame. The signal therefore stays
        // alive while the step is suspended, even if the lambda is gone.
        std::function<QCoro::Task<>()> etape = [tenue]() { return tenirLesListes(tenue); };
        auto etapeEnCours = horsligne::interne::sousVerrou<void>(std::move(etape));
        // The step must hold the chain before the run starts, otherwise the run could move its
        // first operation and the test would prove nothing.
        QVERIFY(horsligne::interne::chaine().occupee());
        auto run = Local::synchroniser();
        // The first request goes out although the lists are held: only the move from one list to
        // the other needs the chain, not the sending.
        QTRY_COMPARE(m_serveur->lignes(QStringLiteral("caisses")).size(), size_t(1));
        // That a second request does not leave can't be polled for, so the test gives it 100 ms of
        // event loop in which it could appear, then checks that there is still one row.
        QTest::qWait(100);
        QCOMPARE(m_serveur->lignes(QStringLiteral("caisses")).size(), size_t(1));
        // The first operation is on the server but has not been moved, so both are still queued
        // and the sent list is empty.
        QCOMPARE(Local::file().size(), size_t(2));
        QCOMPARE(types(QStringLiteral("envoyes")), QStringList());
        // From here the waiting move gets the chain, then the second request leaves. Without this
        // call both coroutines awaited below would stay suspended.
        tenue->declencher();
        attendre(std::move(etapeEnCours));
        attendre(std::move(run));
        QCOMPARE(types(QStringLiteral("envoyes")), (QStringList{"caisse", "caisse"}));
        QCOMPARE(Local::file().size(), size_t(0));
        QCOMPARE(m_serveur->lignes(QStringLiteral("caisses")).size(), size_t(2));
        QVERIFY(!horsligne::interne::chaine().occupee());
    }

    // The next operation's request leaves before the sent one's move is
    // written. When the store refuses that write, the run ends with the
    // failure once the request already sent is answered; both operations
    // stay queued and the next run sends them again (safe to repeat), each
    // then moved once.
    void deplacementRefuse()
    {
        // Three operations are needed to see where the run stops: the first two are sent, the
        // third must not be.
        mettreEnFile({Json{{"type", "caisse"}, {"org", "o1"}, {"caisse", {{"id", "c1"}, {"organisation_id", "o1"}}}},
            Json{{"type", "caisse"}, {"org", "o1"}, {"caisse", {{"id", "c2"}, {"organisation_id", "o1"}}}},
            Json{{"type", "caisse"}, {"org", "o1"}, {"caisse", {{"id", "c3"}, {"organisation_id", "o1"}}}}});
        {
            // The trap is limited to this block so that it is lifted before the restart; the
            // second half of the test needs the store to accept writes again.
            PiegeEcriture piege(m_env->cheminPreferences(), QStringLiteral("envoyes"), true);
            // The storage failure comes out of the awaited run and is not turned into a refused
            // operation: the server accepted the row, it is the device that could not record it.
            QVERIFY(attente::echoueAvec<ErreurStockage>(Local::synchroniser()));
            QVERIFY(!Local::synchroEnCours());
            // Two requests: the one for c1, whose move failed, and the one for c2, which had
            // already left. c3 was never sent, and since no move was written all three are still
            // in the queue.
            QCOMPARE(m_serveur->journal(QStringLiteral("/caisses")).size(), 2);
            QCOMPARE(m_serveur->lignes(QStringLiteral("caisses")).size(), size_t(2));
            QCOMPARE(Local::file().size(), size_t(3));
            QCOMPARE(types(QStringLiteral("envoyes")), QStringList());
        }
        // Starting again drops what is in memory, so the three operations counted next are those
        // the store really holds.
        m_env->redemarrer();
        QCOMPARE(Local::file().size(), size_t(3));
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(0));
        QCOMPARE(types(QStringLiteral("envoyes")), (QStringList{"caisse", "caisse", "caisse"}));
        // c1 and c2 have now been sent twice, yet there are three rows and not five: the repeated
        // inserts carry the same ids and the server ignores duplicates.
        QCOMPARE(m_serveur->lignes(QStringLiteral("caisses")).size(), size_t(3));
    }

    // The sorting that decides between trying again and refusing. Codes come in two kinds, HTTP
    // statuses and five-character SQLSTATEs, and the message counts too.
    void passagere_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("passagere");
        // With no code at all nothing says the server judged the operation, so it is kept and
        // tried again.
        QTest::newRow("vide") << ""
                              << "" << true;
        QTest::newRow("PGRST301") << "PGRST301"
                                  << "" << true;
        QTest::newRow("404") << "404"
                             << "" << false;
        // 401 and 404 are both 4xx statuses, yet only 404 is final: a 401 concerns the session,
        // which can be renewed, and not the operation itself.
        QTest::newRow("401") << "401"
                             << "" << true;
        QTest::newRow("429") << "429"
                             << "" << true;
        QTest::newRow("500") << "500"
                             << "" << true;
        // 08 is PostgreSQL's class of connection failures, as opposed to class 23, constraint
        // violations, which would come back on each attempt.
        QTest::newRow("08006") << "08006"
                               << "" << true;
        // PostgreSQL writes its deadlock code 40P01 with a capital; the lower-case form checks
        // that letter case does not change the verdict.
        QTest::newRow("40p01") << "40p01"
                               << "" << true;
        QTest::newRow("23505") << "23505"
                               << "duplicate" << false;
        // 42501 is a refusal of rights and is treated as final elsewhere in these tests. Here the
        // message speaks of the JWT, which makes the failure transient: the session is at fault,
        // not the operation.
        QTest::newRow("jwt") << "42501"
                             << "JWT issued in the future" << true;
    }
    void passagere()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, passagere);
        QCOMPARE(horsligne::estPassagere(ErreurBackend(message, code)), passagere);
    }

    // All three rows answer with the same code, 23505. Only the constraint named in the message
    // separates a number taken by someone else, which calls for a new number, from a row that is
    // already there, which counts as success.
    void insertionNumerotee_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("fois");
        QTest::addColumn<bool>("envoye");
        const QString numero =
            QStringLiteral("duplicate key value violates unique constraint \"membres_organisation_id_numero_key\"");
        // One clash is settled within the run: the single call to synchroniser in the test is
        // enough for the member to be sent.
        QTest::newRow("numéro pris une fois") << numero << 1 << true;
        // Six clashes in a row exhaust the attempts of the run, and the operation ends among the
        // refused ones.
        QTest::newRow("numéro pris six fois") << numero << 6 << false;
        // A clash on the primary key means that this very id was inserted before, for example by a
        // sending whose answer was lost. The operation is recorded as sent.
        QTest::newRow("ligne déjà là") << "duplicate key value violates unique constraint \"membres_pkey\"" << 1
                                       << true;
    }
    void insertionNumerotee()
    {
        QFETCH(QString, message);
        QFETCH(int, fois);
        QFETCH(bool, envoye);
        mettreEnFile({membreHorsligneSynchro("a")});
        m_serveur->injecter(erreur(QStringLiteral("/membres"), QStringLiteral("23505"), message, 409, fois));
        attendre(Local::synchroniser());
        QCOMPARE(Local::file(QStringLiteral("envoyes")).size(), size_t(envoye ? 1 : 0));
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(envoye ? 0 : 1));
    }

    void reunionAppliqueeDeuxFois()
    {
        // The seeded meeting holds number 4, so r1 must get 5. A result of 6 would show that the
        // repeated sending had taken a second number.
        m_serveur->semer(QStringLiteral("reunions"), Json{{"id", "r0"}, {"organisation_id", "o1"}, {"numero", 4}});
        // The member its attendance row names, of its organisation.
        m_serveur->semer(QStringLiteral("membres"), Json{{"id", "m0"}, {"organisation_id", "o1"}, {"numero", 1}});
        mettreEnFile({reunion("r1")});
        // The backend keeps the meeting but the answer never arrives.
        m_serveur->injecter(surLesEcritures(Panne::Genre::Coupure, QStringLiteral("/reunions")));
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(1));
        Horloge::avancer(20);
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(0));
        QCOMPARE(m_serveur->lignesOu(QStringLiteral("reunions"), QStringLiteral("id"), "r1").size(), size_t(1));
        QCOMPARE(
            json::entier(m_serveur->lignesOu(QStringLiteral("reunions"), QStringLiteral("id"), "r1")[0], "numero"), 5);
        // The fault struck the meeting's insert, ahead of the two other writes. After the second
        // run each of those tables holds its one row, so the rest of the operation was carried
        // through.
        QCOMPARE(m_serveur->lignes(QStringLiteral("presences")).size(), size_t(1));
        QCOMPARE(m_serveur->lignes(QStringLiteral("mouvements")).size(), size_t(1));
    }

    // Two ways of putting refused operations back, with opposite orders. At start-up they go ahead
    // of what is pending (e1, e2, p1, p2, p3); on a resend they go behind it (p1, p2, p3, e1, e2).
    // Within each group the order is unchanged.
    void remiseEnFile_data()
    {
        QTest::addColumn<bool>("auDemarrage");
        QTest::addColumn<QStringList>("ordre");
        QTest::newRow("démarrage") << true << QStringList{"e1", "e2", "p1", "p2", "p3"};
        QTest::newRow("renvoi") << false << QStringList{"p1", "p2", "p3", "e1", "e2"};
    }
    void remiseEnFile()
    {
        QFETCH(bool, auDemarrage);
        QFETCH(QStringList, ordre);
        attendre(appli::db().deconnecter()); // no run in between
        Json echecs = Json::array(), file = Json::array();
        for (const char *e : {"e1", "e2"})
            echecs.push_back({{"type", "x"}, {"opid", e}, {"erreur", "non"}, {"code", "42501"},
                {"refuse_le", "2024-05-09T10:00:00"}});
        for (const char *p : {"p1", "p2", "p3"})
            file.push_back({{"type", "x"}, {"opid", p}});
        Local::ecrire(QStringLiteral("echecs"), echecs);
        Local::ecrire(QStringLiteral("file"), file);
        attendre(auDemarrage ? Local::relancerEchecs() : Local::renvoyerEchecs());
        QStringList vu;
        for (const Json &op : Local::file()) {
            vu << json::texte(op, "opid");
            // An operation back in the queue must no longer carry the error text, or it would look
            // refused while it is only waiting.
            QVERIFY(!op.contains("erreur"));
        }
        QCOMPARE(vu, ordre);
        // The code, unlike the error text, stays on the operation. e1 is looked up at index 0 when
        // the refused ones go first, and at index 3 when they follow p1, p2 and p3.
        QCOMPARE(json::texte(Local::file()[auDemarrage ? 0 : 3], "code"), QStringLiteral("42501"));
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
        if (auDemarrage) {
            // The stored flag is what makes the start-up pass happen once. The list is then filled
            // again and the pass repeated: both entries stay where they are.
            QCOMPARE(Preferences::instance().booleen(QStringLiteral("echecs_v13")), std::optional<bool>(true));
            Local::ecrire(QStringLiteral("echecs"), echecs);
            attendre(Local::relancerEchecs());
            QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(2)); // once only
        }
    }

    // A refused operation that today's contract refuses (a column the
    // program never writes) stays among the refused ones when they are put
    // back: sent again, it would be refused again. The others go back.
    void jamaisRemiseEnFile_data()
    {
        QTest::addColumn<bool>("auDemarrage");
        QTest::newRow("démarrage") << true;
        QTest::newRow("renvoi") << false;
    }
    void jamaisRemiseEnFile()
    {
        QFETCH(bool, auDemarrage);
        attendre(appli::db().deconnecter()); // no run in between
        // The extra column here is montant on a caisse. ceQuiPart has a case of the same shape,
        // which ends in P0001 with no request sent.
        Json jamais = json::decoder(QStringLiteral(
            R"({"type":"caisse","org":"o1","opid":"j1","caisse":{"id":"ca9","organisation_id":"o1","montant":5}})"));
        Json autre = membreHorsligneSynchro("a");
        autre["opid"] = "a1";
        Json echecs = Json::array();
        // Each op is a copy, because the elements of a braced list are const and the refusal
        // fields have to be added.
        for (Json op : {jamais, autre}) {
            op["erreur"] = "non";
            op["code"] = "P0001";
            echecs.push_back(op);
        }
        Local::ecrire(QStringLiteral("echecs"), echecs);
        Local::ecrire(QStringLiteral("file"), Json::array());
        attendre(auDemarrage ? Local::relancerEchecs() : Local::renvoyerEchecs());
        QCOMPARE(Local::file().size(), size_t(1));
        QCOMPARE(json::texte(Local::file()[0], "opid"), QStringLiteral("a1"));
        const Json restees = Local::file(QStringLiteral("echecs"));
        QCOMPARE(restees.size(), size_t(1));
        QCOMPARE(json::texte(restees[0], "opid"), QStringLiteral("j1"));
        // An operation that cannot be put back needs another way out: it is recognised as
        // removable, and retirerAbimee takes it off the refused list and answers true.
        QVERIFY(Local::estAbimeeRetirable(restees[0]));
        QVERIFY(attendre(Local::retirerAbimee(restees[0])));
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
    }

    // With nobody signed in a run does nothing at all: the operation stays, no REST request leaves
    // and the run counter does not move, whereas a run that works raises it by one.
    void personneConnecte()
    {
        mettreEnFile({membreHorsligneSynchro("a")});
        attendre(appli::db().deconnecter());
        const int s = Local::synchro().valeur();
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(1));
        QCOMPARE(Local::synchro().valeur(), s);
        QCOMPARE(m_serveur->journal(QStringLiteral("/rest/")).size(), 0);
    }

    void seulementLesMiennes()
    {
        Json autre = membreHorsligneSynchro("b");
        autre["utilisateur"] = "quelqu-un-d-autre";
        Json preuve = Json{{"type", "preuve"}, {"org", "o1"},
            {"preuve", {{"id", "p1"}, {"organisation_id", "o1"}, {"reference", "TX"}, {"image", "QUJD"}}}};
        // The other account's operation is put in the middle on purpose: the run has to step over
        // it and still send the one behind.
        mettreEnFile({membreHorsligneSynchro("a"), autre, preuve});
        attendre(Local::synchroniser());
        QCOMPARE(types(QStringLiteral("file")), QStringList{"membre:b"});
        QCOMPARE(types(QStringLiteral("envoyes")), (QStringList{"membre:a", "preuve"}));
        // The copy kept in the sent list drops the image, while the next check shows that the
        // server received it. The device does not go on storing a picture that has already been
        // delivered.
        QVERIFY(!Local::file(QStringLiteral("envoyes"))[1]["preuve"].contains("image"));
        QCOMPARE(
            json::texte(m_serveur->lignes(QStringLiteral("preuves_paiement"))[0], "image"), QStringLiteral("QUJD"));
    }

    // An operation of a type this version does not know (queued by a newer
    // one) is never counted as sent: it is refused with its reason and kept
    // whole; the operations behind it go on.
    void typeInconnuRefuse()
    {
        const Json inconnue = Json{{"type", "budget"}, {"org", "o1"}, {"budget", {{"id", "b1"}, {"montant", 10}}}};
        // A known operation on each side of the unknown one shows that the run neither stops at it
        // nor skips what follows.
        mettreEnFile({membreHorsligneSynchro("a"), inconnue, membreHorsligneSynchro("c")});
        attendre(Local::synchroniser());
        QCOMPARE(types(QStringLiteral("envoyes")), (QStringList{"membre:a", "membre:c"}));
        QCOMPARE(types(QStringLiteral("echecs")), QStringList{"budget"});
        const Json refus = Local::file(QStringLiteral("echecs"))[0];
        // This code comes from the program and not from the server: the same kind of operation in
        // ceQuiPart is refused without a single request.
        QCOMPARE(json::texte(refus, "code"), QStringLiteral("type_inconnu"));
        QVERIFY2(json::texte(refus, "erreur").contains(QStringLiteral("« budget »")),
            qPrintable(json::texte(refus, "erreur")));
        // The part the program does not understand is compared whole, so a version that knows the
        // type would still find everything in it.
        QCOMPARE(refus["budget"], inconnue["budget"]);
        QCOMPARE(Local::echecs().valeur(), 1);
    }

    // Every operation type against a backend that carries out one of its
    // writes and then loses the answer: the run sends the operation again
    // later, and no row is inserted twice.
    void appliqueePuisCoupee_data()
    {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QString>("table"); // whose write is cut
        QTest::addColumn<QString>("methode");
        // The counts cover the whole table, including the rows seeded by the test: creating member
        // "a" gives membres=2 (m0 and a), and creating loan c1 gives credits=2 (c0 and c1).
        QTest::addColumn<QStringList>("attendu"); // "table=rows" after the second run
        // One meeting operation serves three rows, each cutting a different one of its writes. Cut
        // at the movements, for instance, the meeting and the attendance are already on the server
        // when the operation is sent again, and all three counts must still be 1.
        const QByteArray reu = QByteArray(reunion("r1").dump().c_str());
        const QByteArray mvt = QByteArray(mouvementsHorsligneSynchro("v1").dump().c_str());
        const QByteArray credit =
            R"({"type":"credit","org":"o1","credit":{"id":"c1","organisation_id":"o1","capital":1000},)"
            R"("mouvement":{"id":"cm1","organisation_id":"o1","type":"decaissement_credit","devise_code":"CDF","montant":1000,"date_mouvement":"2024-05-10"}})";
        QTest::newRow("membre") << QByteArray(membreHorsligneSynchro("a").dump().c_str()) << "membres"
                                << "POST" << QStringList{"membres=2"};
        // A PATCH inserts nothing, so its row count stays at that of the seeded row. The test
        // therefore also reads the changed column for members and loans.
        QTest::newRow("membre_maj") << QByteArray(
            R"({"type":"membre_maj","org":"o1","id":"m0","champs":{"telephone":"0810000001"}})")
                                    << "membres"
                                    << "PATCH" << QStringList{"membres=1"};
        QTest::newRow("reunion : réunion") << reu << "reunions"
                                           << "POST" << QStringList{"reunions=1", "presences=1", "mouvements=1"};
        QTest::newRow("reunion : présences") << reu << "presences"
                                             << "POST" << QStringList{"reunions=1", "presences=1", "mouvements=1"};
        QTest::newRow("reunion : mouvements") << reu << "mouvements"
                                              << "POST" << QStringList{"reunions=1", "presences=1", "mouvements=1"};
        QTest::newRow("taux") << QByteArray(
            R"({"type":"taux","org":"o1","taux":{"id":"t1","organisation_id":"o1","devise_source":"USD","devise_cible":"CDF","taux":2800,"date_effet":"2024-05-10"}})")
                              << "taux_change"
                              << "POST" << QStringList{"taux_change=1"};
        // This operation holds no row id: the row sent is made of the organisation, the currency
        // and a role. The repeat has to be recognised without an id, and the table must still hold
        // one row.
        QTest::newRow("devise_org") << QByteArray(R"({"type":"devise_org","org":"o1","devise":"USD"})")
                                    << "organisation_devises"
                                    << "POST" << QStringList{"organisation_devises=1"};
        QTest::newRow("credit : crédit") << credit << "credits"
                                         << "POST" << QStringList{"credits=2", "mouvements=1"};
        QTest::newRow("credit : mouvement") << credit << "mouvements"
                                            << "POST" << QStringList{"credits=2", "mouvements=1"};
        // The same repayment appears twice, cut first at its movement and then at the closing of
        // the loan, its second write. In the second case the movement is already there when the
        // operation is repeated.
        QTest::newRow("remboursement : mouvements") << QByteArray(
            R"({"type":"remboursement","org":"o1","credit_id":"c0","solde":true,"mouvements":[{"id":"rm1","organisation_id":"o1","type":"remboursement_capital","devise_code":"CDF","montant":100,"date_mouvement":"2024-05-10"}]})")
                                                    << "mouvements"
                                                    << "POST" << QStringList{"mouvements=1", "credits=1"};
        QTest::newRow("remboursement : soldé") << QByteArray(
            R"({"type":"remboursement","org":"o1","credit_id":"c0","solde":true,"mouvements":[{"id":"rm1","organisation_id":"o1","type":"remboursement_capital","devise_code":"CDF","montant":100,"date_mouvement":"2024-05-10"}]})")
                                               << "credits"
                                               << "PATCH" << QStringList{"mouvements=1", "credits=1"};
        QTest::newRow("mouvements") << mvt << "mouvements"
                                    << "POST" << QStringList{"mouvements=1"};
        QTest::newRow("org_config") << QByteArray(R"({"type":"org_config","org":"o1","cfg":{"devise":"CDF"}})")
                                    << "organisations"
                                    << "PATCH" << QStringList{"organisations=1"};
        QTest::newRow("org_maj") << QByteArray(R"({"type":"org_maj","org":"o1","champs":{"nom":"P"}})")
                                 << "organisations"
                                 << "PATCH" << QStringList{"organisations=1"};
        QTest::newRow("comptage") << QByteArray(
            R"({"type":"comptage","org":"o1","comptage":{"id":"k1","organisation_id":"o1","solde_compte":5,"date_comptage":"2024-05-10"}})")
                                  << "comptages_caisse"
                                  << "POST" << QStringList{"comptages_caisse=1"};
        QTest::newRow("caisse") << QByteArray(
            R"({"type":"caisse","org":"o1","caisse":{"id":"ca1","organisation_id":"o1"}})")
                                << "caisses"
                                << "POST" << QStringList{"caisses=1"};
        QTest::newRow("recus") << QByteArray(
            R"({"type":"recus","org":"o1","recus":[{"id":"re1","organisation_id":"o1"},{"id":"re2","organisation_id":"o1"}]})")
                               << "recus_archive"
                               << "POST" << QStringList{"recus_archive=2"};
        // A single receipt is sent with merge-duplicates, unlike the list of receipts above: the
        // repeat rewrites the existing row instead of being ignored, and the count stays at 1.
        QTest::newRow("recu") << QByteArray(
            R"({"type":"recu","org":"o1","recu":{"id":"re3","organisation_id":"o1","envoye":true}})")
                              << "recus_archive"
                              << "POST" << QStringList{"recus_archive=1"};
        QTest::newRow("preuve") << QByteArray(
            R"({"type":"preuve","org":"o1","preuve":{"id":"p1","organisation_id":"o1","reference":"TX"}})")
                                << "preuves_paiement"
                                << "POST" << QStringList{"preuves_paiement=1"};
        QTest::newRow("validation") << QByteArray(
            R"({"type":"validation","org":"o1","validation":{"id":"va1","organisation_id":"o1","nature":"depense","devise_code":"CDF","montant":10,"contenu":[{"type":"depense","montant":10,"devise_code":"CDF"}]}})")
                                    << "validations"
                                    << "POST" << QStringList{"validations=1"};
        QTest::newRow("ecriture") << QByteArray(
            R"({"type":"ecriture","org":"o1","ecriture":{"id":"e1","organisation_id":"o1","libelle":"Loyer","date_ecriture":"2024-05-10"}})")
                                  << "ecritures_manuelles"
                                  << "POST" << QStringList{"ecritures_manuelles=1"};
    }
    // Two runs of the same operation: the first has one write applied but not answered, the second
    // must finish the work without doubling it. Whatever the type, the operation ends in the sent
    // list and not in the refused one.
    void appliqueePuisCoupee()
    {
        QFETCH(QByteArray, operation);
        QFETCH(QString, table);
        QFETCH(QString, methode);
        QFETCH(QStringList, attendu);
        m_serveur->semer(QStringLiteral("membres"), Json{{"id", "m0"}, {"organisation_id", "o1"}, {"numero", 1}});
        m_serveur->semer(QStringLiteral("credits"), Json{{"id", "c0"}, {"organisation_id", "o1"}, {"statut", "actif"}});
        const Json op = json::decoder(QString::fromUtf8(operation));
        // A check on the example itself: the repeat is recognised by the ids of the rows, so an
        // example lacking one would test something else.
        QVERIFY(!horsligne::ligneSansId(op));
        mettreEnFile({op});
        Panne p = surLesEcritures(Panne::Genre::AppliqueeCoupee, QStringLiteral("/rest/v1/") + table);
        // surLesEcritures aims at POST; the data row decides which method is really cut, since
        // updates travel as PATCH.
        p.methode = methode;
        m_serveur->injecter(p);
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(1));
        // A journal entry with status 0 is a request that got no answer. Exactly one proves that
        // the fault struck the intended write; otherwise a mistyped table or method in the data
        // would let the test pass without a cut.
        int coupees = 0;
        for (const Journal &j : m_serveur->journal(QStringLiteral("/rest/v1/") + table))
            coupees += j.methode == methode && j.statut == 0;
        QCOMPARE(coupees, 1);
        Horloge::avancer(20);
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(0));
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
        QCOMPARE(Local::file(QStringLiteral("envoyes")).size(), size_t(1));
        // "membres=2" is split into table and count, then both sides are put back together as "2
        // membres", so that a failed comparison names the table and not just two numbers.
        for (const QString &t : attendu) {
            const QStringList parties = t.split(QLatin1Char('='));
            QCOMPARE(QString::number(m_serveur->lignes(parties[0]).size()) + QLatin1Char(' ') + parties[0],
                parties[1] + QLatin1Char(' ') + parties[0]);
        }
        // For an update the row count proves little, since it is the same with or without the
        // change.
        if (methode == QLatin1String("PATCH")) {
            // The change itself reached the row.
            const Json ligne = m_serveur->lignes(table)[0];
            if (table == QLatin1String("membres"))
                QCOMPARE(json::texte(ligne, "telephone"), QStringLiteral("0810000001"));
            else if (table == QLatin1String("credits"))
                QCOMPARE(json::texte(ligne, "statut"), QStringLiteral("solde"));
        }
    }

    // What the backend receives for each type, request by request (method,
    // path and query, the headers that change what it does, the body): the
    // sending step must not change a byte of it. Rows m0 (member) and c0
    // (loan) are on the server already.
    void ceQuiPart_data()
    {
        // Each expected string has the form that ceQuiPart rebuilds: method, path, query after
        // "?", Prefer header in brackets, body. A refusal comes last as "refus" and its code. The
        // order of the strings is the order of the requests, and it is compared too.
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QStringList>("attendu");
        // Three requests for a new member: is the id already there, what is the highest number,
        // then the insert. Seeded m0 holds number 1, so the body goes out with numero 2, a field
        // the queued operation did not have.
        QTest::newRow("membre nouveau")
            << QByteArray(membreHorsligneSynchro("a").dump().c_str())
            << (QStringList()
                   << R"(GET /rest/v1/membres?select=id&id=eq.a)"
                   << R"(GET /rest/v1/membres?select=numero&organisation_id=eq.o1&order=numero.desc.nullslast&limit=1)"
                   << R"(POST /rest/v1/membres [return=minimal] {"id":"a","organisation_id":"o1","nom_complet":"a","numero":2})");
        // The id is found, so the operation ends after its first read. This is how a member whose
        // answer was lost is not inserted again.
        QTest::newRow("membre déjà là") << QByteArray(
            R"({"type":"membre","org":"o1","membre":{"id":"m0","organisation_id":"o1","nom_complet":"M"}})")
                                        << (QStringList() << R"(GET /rest/v1/membres?select=id&id=eq.m0)");
        QTest::newRow("membre_maj")
            << QByteArray(R"({"type":"membre_maj","org":"o1","id":"m0","champs":{"telephone":"0810000001"}})")
            << (QStringList() << R"(PATCH /rest/v1/membres?id=eq.m0 [return=minimal] {"telephone":"0810000001"})");
        // The meeting goes first, then the rows that point to it. Lists are sent in one POST with
        // the columns named in the query and missing=default. No meeting is numbered yet, hence
        // numero 1.
        QTest::newRow("reunion")
            << QByteArray(reunion("r1").dump().c_str())
            << (QStringList()
                   << R"(GET /rest/v1/reunions?select=id&id=eq.r1)"
                   << R"(GET /rest/v1/reunions?select=numero&organisation_id=eq.o1&order=numero.desc.nullslast&limit=1)"
                   << R"(POST /rest/v1/reunions [return=minimal] {"id":"r1","organisation_id":"o1","date_reunion":"2024-05-10","numero":1})"
                   << R"(POST /rest/v1/presences?columns=reunion_id,membre_id,statut [return=minimal,resolution=ignore-duplicates,missing=default] [{"reunion_id":"r1","membre_id":"m0","statut":"present"}])"
                   << R"(POST /rest/v1/mouvements?columns=id,organisation_id,reunion_id,type,devise_code,montant,date_mouvement [return=minimal,resolution=ignore-duplicates,missing=default] [{"id":"r1-mv","organisation_id":"o1","reunion_id":"r1","type":"epargne","devise_code":"CDF","montant":5000,"date_mouvement":"2024-05-10"}])");
        // An empty list and an absent one differ here: presences is present but empty and is still
        // posted as [], without the columns parameter, while the absent mouvements causes no
        // request.
        QTest::newRow("reunion sans mouvements")
            << QByteArray(
                   R"({"type":"reunion","org":"o1","reunion":{"id":"r2","organisation_id":"o1","date_reunion":"2024-05-10"},"presences":[]})")
            << (QStringList()
                   << R"(GET /rest/v1/reunions?select=id&id=eq.r2)"
                   << R"(GET /rest/v1/reunions?select=numero&organisation_id=eq.o1&order=numero.desc.nullslast&limit=1)"
                   << R"(POST /rest/v1/reunions [return=minimal] {"id":"r2","organisation_id":"o1","date_reunion":"2024-05-10","numero":1})"
                   << R"(POST /rest/v1/presences [return=minimal,resolution=ignore-duplicates,missing=default] [])");
        QTest::newRow("taux")
            << QByteArray(
                   R"({"type":"taux","org":"o1","taux":{"id":"t1","organisation_id":"o1","devise_source":"USD","devise_cible":"CDF","taux":2800,"date_effet":"2024-05-10"}})")
            << (QStringList()
                   << R"(POST /rest/v1/taux_change [return=minimal,resolution=ignore-duplicates] {"id":"t1","organisation_id":"o1","devise_source":"USD","devise_cible":"CDF","taux":2800,"date_effet":"2024-05-10"})");
        // The operation holds only the currency code; the organisation comes from org and the role
        // is added by the sending step.
        QTest::newRow("devise_org")
            << QByteArray(R"({"type":"devise_org","org":"o1","devise":"USD"})")
            << (QStringList()
                   << R"(POST /rest/v1/organisation_devises [return=minimal,resolution=ignore-duplicates] {"organisation_id":"o1","devise_code":"USD","role":"supplementaire"})");
        QTest::newRow("credit")
            << QByteArray(
                   R"({"type":"credit","org":"o1","credit":{"id":"c1","organisation_id":"o1","capital":1000},"mouvement":{"id":"cm1","organisation_id":"o1","type":"decaissement_credit","devise_code":"CDF","montant":1000,"date_mouvement":"2024-05-10"}})")
            << (QStringList()
                   << R"(POST /rest/v1/credits [return=minimal,resolution=ignore-duplicates] {"id":"c1","organisation_id":"o1","capital":1000})"
                   << R"(POST /rest/v1/mouvements [return=minimal,resolution=ignore-duplicates] {"id":"cm1","organisation_id":"o1","type":"decaissement_credit","devise_code":"CDF","montant":1000,"date_mouvement":"2024-05-10"})");
        // A null movement is treated as no movement: the loan goes alone.
        QTest::newRow("credit sans mouvement")
            << QByteArray(
                   R"({"type":"credit","org":"o1","credit":{"id":"c2","organisation_id":"o1","capital":1000},"mouvement":null})")
            << (QStringList()
                   << R"(POST /rest/v1/credits [return=minimal,resolution=ignore-duplicates] {"id":"c2","organisation_id":"o1","capital":1000})");
        // The movement is sent before the loan is closed, so a run interrupted between the two
        // leaves the loan open and the operation queued, not a closed loan without its repayment.
        QTest::newRow("remboursement soldé")
            << QByteArray(
                   R"({"type":"remboursement","org":"o1","credit_id":"c0","solde":true,"mouvements":[{"id":"rm1","organisation_id":"o1","type":"remboursement_capital","devise_code":"CDF","montant":100,"date_mouvement":"2024-05-10"}]})")
            << (QStringList()
                   << R"(POST /rest/v1/mouvements?columns=id,organisation_id,type,devise_code,montant,date_mouvement [return=minimal,resolution=ignore-duplicates,missing=default] [{"id":"rm1","organisation_id":"o1","type":"remboursement_capital","devise_code":"CDF","montant":100,"date_mouvement":"2024-05-10"}])"
                   << R"(PATCH /rest/v1/credits?id=eq.c0 [return=minimal] {"statut":"solde"})");
        // With solde false the loan's status is left alone and the PATCH is not sent.
        QTest::newRow("remboursement partiel")
            << QByteArray(
                   R"({"type":"remboursement","org":"o1","credit_id":"c0","solde":false,"mouvements":[{"id":"rm2","organisation_id":"o1","type":"remboursement_capital","devise_code":"CDF","montant":100,"date_mouvement":"2024-05-10"}]})")
            << (QStringList()
                   << R"(POST /rest/v1/mouvements?columns=id,organisation_id,type,devise_code,montant,date_mouvement [return=minimal,resolution=ignore-duplicates,missing=default] [{"id":"rm2","organisation_id":"o1","type":"remboursement_capital","devise_code":"CDF","montant":100,"date_mouvement":"2024-05-10"}])");
        // With nothing to insert the POST is skipped, unlike the empty attendance list of a
        // meeting, but the loan is still closed.
        QTest::newRow("remboursement vide")
            << QByteArray(R"({"type":"remboursement","org":"o1","credit_id":"c0","solde":true,"mouvements":[]})")
            << (QStringList() << R"(PATCH /rest/v1/credits?id=eq.c0 [return=minimal] {"statut":"solde"})");
        QTest::newRow("mouvements")
            << QByteArray(mouvementsHorsligneSynchro("v1").dump().c_str())
            << (QStringList()
                   << R"(POST /rest/v1/mouvements?columns=id,organisation_id,type,devise_code,montant,date_mouvement [return=minimal,resolution=ignore-duplicates,missing=default] [{"id":"v1","organisation_id":"o1","type":"depense","devise_code":"CDF","montant":500,"date_mouvement":"2024-05-10"}])");
        // Nothing to send and no refusal: the operation simply succeeds without a request.
        QTest::newRow("mouvements vide") << QByteArray(R"({"type":"mouvements","org":"o1","mouvements":[]})")
                                         << QStringList();
        // The null logo must reach the server as null. Dropping the key would change the stored
        // configuration, because the whole cfg object is sent as the value of the config column.
        QTest::newRow("org_config")
            << QByteArray(R"({"type":"org_config","org":"o1","cfg":{"devise":"CDF","logo":null}})")
            << (QStringList()
                   << R"(PATCH /rest/v1/organisations?id=eq.o1 [return=minimal] {"config":{"devise":"CDF","logo":null}})");
        // Here the fields are the row's own columns and go out as they are, without the config
        // wrapper of org_config.
        QTest::newRow("org_maj") << QByteArray(R"({"type":"org_maj","org":"o1","champs":{"nom":"P"}})")
                                 << (QStringList()
                                        << R"(PATCH /rest/v1/organisations?id=eq.o1 [return=minimal] {"nom":"P"})");
        QTest::newRow("comptage")
            << QByteArray(
                   R"({"type":"comptage","org":"o1","comptage":{"id":"k1","organisation_id":"o1","solde_compte":5,"date_comptage":"2024-05-10"}})")
            << (QStringList()
                   << R"(POST /rest/v1/comptages_caisse [return=minimal,resolution=ignore-duplicates] {"id":"k1","organisation_id":"o1","solde_compte":5,"date_comptage":"2024-05-10"})");
        QTest::newRow("caisse")
            << QByteArray(R"({"type":"caisse","org":"o1","caisse":{"id":"ca1","organisation_id":"o1"}})")
            << (QStringList()
                   << R"(POST /rest/v1/caisses [return=minimal,resolution=ignore-duplicates] {"id":"ca1","organisation_id":"o1"})");
        // Sent all the same; a row of no organisation is nobody's to write.
        QTest::newRow("caisse sans ligne")
            << QByteArray(R"({"type":"caisse","org":"o1"})")
            << (QStringList() << R"(POST /rest/v1/caisses [return=minimal,resolution=ignore-duplicates] {})"
                              << R"(refus 42501)");
        // Queued by a version whose contract allowed it: refused as the
        // server would refuse it, nothing sent.
        QTest::newRow("caisse que le contrat refuse")
            << QByteArray(R"({"type":"caisse","org":"o1","caisse":{"id":"ca2","organisation_id":"o1","montant":5}})")
            << (QStringList() << R"(refus P0001)");
        QTest::newRow("recus")
            << QByteArray(
                   R"({"type":"recus","org":"o1","recus":[{"id":"re1","organisation_id":"o1"},{"id":"re2","organisation_id":"o1"}]})")
            << (QStringList()
                   << R"(POST /rest/v1/recus_archive?columns=id,organisation_id [return=minimal,resolution=ignore-duplicates,missing=default] [{"id":"re1","organisation_id":"o1"},{"id":"re2","organisation_id":"o1"}])");
        QTest::newRow("recus vide") << QByteArray(R"({"type":"recus","org":"o1","recus":[]})") << QStringList();
        QTest::newRow("recu")
            << QByteArray(R"({"type":"recu","org":"o1","recu":{"id":"re3","organisation_id":"o1","envoye":true}})")
            << (QStringList()
                   << R"(POST /rest/v1/recus_archive [return=minimal,resolution=merge-duplicates] {"id":"re3","organisation_id":"o1","envoye":true})");
        QTest::newRow("preuve")
            << QByteArray(
                   R"({"type":"preuve","org":"o1","preuve":{"id":"p1","organisation_id":"o1","reference":"TX","image":"aGVsbG8="}})")
            << (QStringList()
                   << R"(POST /rest/v1/preuves_paiement [return=minimal,resolution=ignore-duplicates] {"id":"p1","organisation_id":"o1","reference":"TX","image":"aGVsbG8="})");
        QTest::newRow("validation")
            << QByteArray(
                   R"({"type":"validation","org":"o1","validation":{"id":"va1","organisation_id":"o1","nature":"depense","devise_code":"CDF","montant":10,"contenu":[{"type":"depense","montant":10,"devise_code":"CDF"}]}})")
            << (QStringList()
                   << R"(POST /rest/v1/validations [return=minimal,resolution=ignore-duplicates] {"id":"va1","organisation_id":"o1","nature":"depense","devise_code":"CDF","montant":10,"contenu":[{"type":"depense","montant":10,"devise_code":"CDF"}]})");
        QTest::newRow("ecriture")
            << QByteArray(
                   R"({"type":"ecriture","org":"o1","ecriture":{"id":"e1","organisation_id":"o1","libelle":"Loyer","date_ecriture":"2024-05-10"}})")
            << (QStringList()
                   << R"(POST /rest/v1/ecritures_manuelles [return=minimal,resolution=ignore-duplicates] {"id":"e1","organisation_id":"o1","libelle":"Loyer","date_ecriture":"2024-05-10"})");
        // No request precedes the refusal, so an operation the program does not know leaves no
        // half-done work on the server.
        QTest::newRow("type inconnu") << QByteArray(R"({"type":"pret_groupe","org":"o1","pret":{"id":"x1"}})")
                                      << (QStringList() << R"(refus type_inconnu)");
    }
    // Calls the sending step directly and not through a run, so the queue, the move between lists
    // and the counting of failures play no part: what is compared is the requests of one
    // operation.
    void ceQuiPart()
    {
        QFETCH(QByteArray, operation);
        QFETCH(QStringList, attendu);
        m_serveur->semer(QStringLiteral("membres"), Json{{"id", "m0"}, {"organisation_id", "o1"}, {"numero", 1}});
        m_serveur->semer(QStringLiteral("credits"), Json{{"id", "c0"}, {"organisation_id", "o1"}, {"statut", "actif"}});
        // Drops what came before, the sign-in of init included, so that only this operation's
        // requests are compared.
        m_serveur->viderJournal();
        QStringList recu;
        // A refusal is an expected result for some rows and is recorded as text. Only
        // ErreurBackend is caught; another exception would fail the test.
        try {
            attendre(horsligne::interne::appliquer(json::decoder(QString::fromUtf8(operation))));
        } catch (const ErreurBackend &e) {
            recu << QStringLiteral("refus ") + e.code();
        }
        QStringList envoye;
        for (const Journal &j : m_serveur->journal(QStringLiteral("/rest/v1/"))) {
            QString l = j.methode + QLatin1Char(' ') + j.chemin;
            if (!j.requete.isEmpty())
                l += QLatin1Char('?') + j.requete;
            if (j.entetes.contains(QStringLiteral("prefer")))
                l += QStringLiteral(" [") + j.entetes.value(QStringLiteral("prefer")) + QLatin1Char(']');
            if (!j.corps.isEmpty())
                l += QLatin1Char(' ') + QString::fromUtf8(j.corps);
            envoye << l;
        }
        // The refusal is added after the requests, which gives for the caisse without a row a POST
        // followed by "refus 42501", and for the one breaking the contract the refusal alone.
        envoye += recu;
        // With this variable set the requests are printed, ready to be copied into the expected
        // lists, and the test returns before comparing. A run made that way checks nothing.
        if (qEnvironmentVariableIsSet("NUVRA_MONTRER_ENVOIS")) {
            for (const QString &l : envoye)
                std::printf("    %s\n", qPrintable(l));
            return;
        }
        QCOMPARE(envoye, attendu);
    }

    // The tables each type's requests write are the ones its ecrits name
    // (operations::Type), every one of them: a sender names no table of
    // its own.
    void tablesDesEcrits_data()
    {
        QTest::addColumn<QString>("type");
        // One row per registered type, taken from the program's own table, so a new type is
        // covered without touching this function.
        for (const operations::Type &t : operations::types())
            QTest::newRow(t.code) << QString::fromLatin1(t.code);
    }
    void tablesDesEcrits()
    {
        QFETCH(QString, type);
        const Json op = exempleEnvoye(type);
        if (op.is_null())
            QFAIL(qPrintable(QStringLiteral("le type « %1 » n'a pas d'exemple ici").arg(type)));
        m_serveur->semer(QStringLiteral("membres"), Json{{"id", "m0"}, {"organisation_id", "o1"}, {"numero", 1}});
        m_serveur->semer(QStringLiteral("credits"), Json{{"id", "c0"}, {"organisation_id", "o1"}, {"statut", "actif"}});
        m_serveur->viderJournal();
        attendre(horsligne::interne::appliquer(op));
        // A set, because one operation may write a table several times. Reads are left out, and
        // the table is the last part of the path: /rest/v1/credits gives "credits".
        QSet<QString> ecrites;
        for (const Journal &j : m_serveur->journal(QStringLiteral("/rest/v1/")))
            if (j.methode != QLatin1String("GET"))
                ecrites << j.chemin.section(QLatin1Char('/'), -1);
        QSet<QString> attendues;
        for (const operations::Ecrit &e : operations::type(type)->ecrits)
            attendues << QString::fromLatin1(e.table);
        // Equality works both ways: a table written but not declared fails, and so does one
        // declared but not written. This is why the examples must fill every row an operation may
        // write.
        QCOMPARE(ecrites, attendues);
    }

    // An operation stored without opid nor author (queued by an older
    // version) behind another account's: the run removes that very
    // operation, never the head of the stored queue.
    void ancienneSansOpid()
    {
        Json autre = membreHorsligneSynchro("b");
        autre["opid"] = "op-b";
        autre["utilisateur"] = "quelqu-un-d-autre";
        // Written straight to the store, since mettreEnFile would give the second operation the
        // opid and author it must lack here.
        Local::ecrire(QStringLiteral("file"), Json::array({autre, membreHorsligneSynchro("a")}));
        attendre(Local::synchroniser());
        // An operation without an author is sent as the signed-in user's, while the one in front,
        // marked with another author, stays. With no opid to match, removing the head instead
        // would have lost b and kept a.
        QCOMPARE(types(QStringLiteral("file")), QStringList{"membre:b"});
        QCOMPARE(types(QStringLiteral("envoyes")), QStringList{"membre:a"});
        QCOMPARE(m_serveur->lignes(QStringLiteral("membres")).size(), size_t(1));
    }

    // Twelve members go through a mix of failures and must all arrive, in order. It covers the
    // whole path at once, where the other tests take one failure at a time.
    void pannesPuisVidage()
    {
        std::vector<Json> ops;
        for (int i = 0; i < 12; ++i) {
            const std::string id = numerote("m", i);
            ops.push_back(membreHorsligneSynchro(id.c_str()));
        }
        mettreEnFile(ops);
        // 5xx answers, cut connections and a refused connection, in turn.
        for (int i = 0; i < 6; ++i) {
            Panne p;
            // Even turns answer with a status, odd ones cut the connection: 500, cut, 502, cut,
            // 504, cut.
            p.genre = i % 2 ? Panne::Genre::Coupure : Panne::Genre::Statut;
            p.statut = 500 + i;
            p.chemin = QStringLiteral("/membres");
            m_serveur->injecter(p);
        }
        // The bound of 30 makes a queue that never empties a failure and not an endless test. Six
        // faults and two rounds without a server make at most eight failed runs, fewer than the
        // twelve after which an operation is refused.
        for (int tour = 0; tour < 30 && !Local::file().empty(); ++tour) {
            // The server is out of reach for rounds 3 and 4 and is back for round 5.
            if (tour == 3)
                m_serveur->suspendre();
            if (tour == 5)
                m_serveur->reprendre();
            attendre(Local::synchroniser());
            Horloge::avancer(20);
        }
        QCOMPARE(Local::file().size(), size_t(0));
        // None of these failures was a judgement on an operation, so none may have been moved to
        // the refused ones.
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
        // Applied in queue order: the numbers follow the queue.
        for (const Json &l : m_serveur->lignes(QStringLiteral("membres")))
            QCOMPARE(json::entier(l, "numero"), json::texte(l, "id").mid(1).toLongLong() + 1);
    }

    // A store written by the previous version holds each list as one JSON
    // text: it is moved to one row per operation at the first read, in one
    // transaction, and its pending operations are sent exactly once, in
    // their order, the sent and refused ones kept.
    void storeDeLAncienneVersion()
    {
        Json file = Json::array();
        for (const char *id : {"a", "b", "c"}) {
            Json op = membreHorsligneSynchro(id);
            op["opid"] = std::string("op-") + id;
            op["cree_local"] = "2024-05-10T11:00:00.000";
            op["utilisateur"] = u8(m_moi);
            file.push_back(op);
        }
        // Queued before operations had an opid: sent too.
        file.push_back(Json{{"type", "caisse"}, {"org", "o1"},
            {"caisse", {{"id", "c1"}, {"organisation_id", "o1"}, {"nom", "Coffre"}}}});
        Json envoye = membreHorsligneSynchro("z");
        envoye["envoye_le"] = u8(Horloge::maintenant().toString(Qt::ISODateWithMs));
        Json refus = mouvementsHorsligneSynchro("r");
        refus["erreur"] = "refusé";
        auto &p = Preferences::instance();
        // ecrireTexte puts a whole list under its key as one text, the old form. Writing through
        // Local::ecrire would not produce it.
        p.ecrireTexte(QStringLiteral("file"), qs(json::encoder(file)));
        p.ecrireTexte(QStringLiteral("envoyes"), qs(json::encoder(Json::array({envoye}))));
        p.ecrireTexte(QStringLiteral("echecs"), qs(json::encoder(Json::array({refus}))));
        m_env->redemarrer();

        // This first read after the restart is what triggers the move, so it has to come before
        // the row counts are checked.
        QCOMPARE(types(QStringLiteral("file")), (QStringList{"membre:a", "membre:b", "membre:c", "caisse"}));
        // Moved at that first read, as a whole.
        auto &q = Preferences::instance();
        // Only the queue has been read so far, yet all three lists are already in rows. The
        // fallback of -1 keeps a list without a count apart from an empty one, which gives 0.
        QCOMPARE(q.nombreLignes(QStringLiteral("file")).value_or(-1), 4);
        QCOMPARE(q.nombreLignes(QStringLiteral("envoyes")).value_or(-1), 1);
        QCOMPARE(q.nombreLignes(QStringLiteral("echecs")).value_or(-1), 1);
        // The old text must be gone, or a later start could take it for a list still to be moved
        // and send it all again.
        QVERIFY(!q.texte(QStringLiteral("file")));
        // Each operation read back exactly as written (key order, 5000.0).
        QCOMPARE(qs(json::encoder(Local::file())), qs(json::encoder(file)));

        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(0));
        // The operations just sent are added behind z, which was already in the list before the
        // move.
        QCOMPARE(
            types(QStringLiteral("envoyes")), (QStringList{"membre:z", "membre:a", "membre:b", "membre:c", "caisse"}));
        QCOMPARE(types(QStringLiteral("echecs")), QStringList{"mouvements"});
        QStringList numeros;
        for (const Json &l : m_serveur->lignes(QStringLiteral("membres")))
            numeros << json::texte(l, "id") + QString::number(json::entier(l, "numero"));
        // Id and number glued together: a1, b2, c3 shows that the members were numbered in queue
        // order. z is absent because it was seeded only in the device's list, never on the server.
        QCOMPARE(numeros, (QStringList{"a1", "b2", "c3"}));
        QCOMPARE(m_serveur->lignes(QStringLiteral("caisses")).size(), size_t(1));

        // After a restart: nothing sent twice, the lists as they were left.
        m_env->redemarrer();
        attendre(Local::synchroniser());
        QCOMPARE(m_serveur->lignes(QStringLiteral("membres")).size(), size_t(3));
        QCOMPARE(
            types(QStringLiteral("envoyes")), (QStringList{"membre:z", "membre:a", "membre:b", "membre:c", "caisse"}));
        // The instance is asked for again after each restart instead of reusing the reference
        // taken before it.
        auto &r = Preferences::instance();
        QCOMPARE(r.nombreLignes(QStringLiteral("file")).value_or(-1), 0);
        // Removing a list's key removes its rows.
        QCOMPARE(r.lignes(QStringLiteral("echecs")).size(), 1);
        r.retirer(QStringLiteral("echecs"));
        QCOMPARE(r.lignes(QStringLiteral("echecs")).size(), 0);
    }

    // The sending and refusal stamps: local time written as QDateTime
    // writes it, in zones with and without summer time, across their
    // changes, before 1970 and past year 9999.
    void momentIso_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("texte"); // empty: as QDateTime writes it
        // Turns a UTC text into milliseconds since 1970, so each row can state its instant legibly
        // and independently of the zone under test.
        const auto utc = [](const char *iso) {
            return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toMSecsSinceEpoch();
        };
        // Kinshasa is one hour ahead of UTC all year: 10:00 becomes 11:00.
        QTest::newRow("Kinshasa") << QByteArray("Africa/Kinshasa") << utc("2024-05-10T10:00:00.123Z")
                                  << QStringLiteral("2024-05-10T11:00:00.123");
        // The last millisecond before the change, still at UTC+1. The next row is one millisecond
        // later, at UTC+2, so the local clock jumps from 01:59:59.999 to 03:00.
        QTest::newRow("Paris, avant l'heure d'été") << QByteArray("Europe/Paris") << utc("2024-03-31T00:59:59.999Z")
                                                    << QStringLiteral("2024-03-31T01:59:59.999");
        QTest::newRow("Paris, heure d'été") << QByteArray("Europe/Paris") << utc("2024-03-31T01:00:00.000Z")
                                            << QStringLiteral("2024-03-31T03:00:00.000");
        // Just after the clock has gone back, this is the second 02:00 of that night. An offset of
        // two hours would wrongly give 03:00.
        QTest::newRow("Paris, retour à l'heure d'hiver")
            << QByteArray("Europe/Paris") << utc("2024-10-27T01:00:00.001Z")
            << QStringLiteral("2024-10-27T02:00:00.001");
        // A zone behind UTC: going back five hours changes the day, the month and the year.
        QTest::newRow("New York, fin d'année") << QByteArray("America/New_York") << utc("2025-01-01T04:59:59.500Z")
                                               << QStringLiteral("2024-12-31T23:59:59.500");
        QTest::newRow("UTC") << QByteArray("UTC") << utc("2026-12-15T23:59:59.999Z")
                             << QStringLiteral("2026-12-15T23:59:59.999");
        // A negative count must be rounded down and not towards zero: -1 ms is 23:59:59.999 of the
        // previous day in UTC, so the millisecond part is 999, and one hour is added for Paris.
        QTest::newRow("avant 1970") << QByteArray("Europe/Paris") << qint64(-1)
                                    << QStringLiteral("1970-01-01T00:59:59.999");
        // 7200000 ms is two hours, which leads to 01:00 on the first day of year 10000. The
        // expected text is empty, so the result is only compared with what QDateTime gives.
        QTest::newRow("après l'an 9999") << QByteArray("UTC") << utc("9999-12-31T23:00:00.000Z") + 7200000
                                         << QStringLiteral("");
    }
    void momentIso()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, ms);
        QFETCH(QString, texte);
        // The zone belongs to the whole process, so it is saved to be put back. The separate flag
        // is needed because qgetenv returns an empty value both for an unset variable and for an
        // empty one.
        const QByteArray avant = qgetenv("TZ");
        const bool avaitZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", zone);
        // Changing the variable is not enough: tzset makes the C library read it again, both here
        // and after the restoring.
        tzset();
        const QString attendu = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(Qt::ISODateWithMs);
        const QString obtenu = horsligne::interne::momentIso(ms);
        // Put back before the comparisons, because a failed QCOMPARE returns from the function and
        // would leave the following tests in this zone.
        if (avaitZone)
            qputenv("TZ", avant);
        else
            qunsetenv("TZ");
        tzset();
        QCOMPARE(obtenu, attendu);
        // The fixed text is a second check: if the zone had not taken effect, both computed values
        // could agree and still be wrong.
        if (!texte.isEmpty())
            QCOMPARE(obtenu, texte);
    }

private:
    // Queues without starting runs, as the store of a previous start would
    // hold them (the author is the signed-in user unless set).
    void mettreEnFile(const std::vector<Json> &ops)
    {
        Json file = Json::array();
        int n = 0;
        for (Json op : ops) {
            // Numbers start at 1, giving op1, op2 and so on: distinct within a queue and in its
            // order.
            op["opid"] = numerote("op", ++n);
            op["cree_local"] = "2024-05-10T11:00:00.000";
            // An author set by the test is kept, which is how seulementLesMiennes places another
            // account's operation in the queue.
            if (!op.contains("utilisateur"))
                op["utilisateur"] = u8(m_moi);
            file.push_back(op);
        }
        // Replaces the whole stored queue and starts nothing, so the test decides when the first
        // run begins and which faults are in place by then.
        Local::ecrire(QStringLiteral("file"), file);
    }

    // Declared before the server so that, if the members are destroyed without cleanup having
    // reset them, the server still goes first: members are destroyed in reverse order of
    // declaration.
    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<ServeurTest> m_serveur;
    // The uid of the account init creates, used both as the owner of o1 and as the author of the
    // queued operations. It changes with each test, so it must not be kept beyond one.
    QString m_moi;
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated code has to be included
// here, after the definition, for the test slots to be found.
NUVRA_TEST_MAIN(TestSynchro)
#include "tst_horsligne_synchro.moc"
