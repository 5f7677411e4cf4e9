// The device store: cache, freshness, the offline period of Local::net, the
// mutual-exclusion chain, erasing and the pruning of the sent list.
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "support/environnement.h"

#include <QtTest>
#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

namespace {

// Counts the runs of the fake calls below. A test reads it to tell a call that was really made
// from one that Local::net refused without making it, since the message alone doesn't show that.
int g_appels = 0;

QCoro::Task<Json> repondre()
{
    ++g_appels;
    co_return Json{{"ok", true}};
}

// Despite its name it does answer, after 1.5 s, which is past the 1 s limit its test gives. The
// coroutine is still suspended when the caller has already given up, so that test has to outlast
// it.
QCoro::Task<Json> neJamaisRepondre()
{
    ++g_appels;
    co_await QCoro::sleepFor(1500ms);
    co_return Json();
}

// The co_return after the throw is never reached but must stay: it makes the function a coroutine,
// so the error travels in the task. Without it the throw would leave the call itself, before any
// task existed.
QCoro::Task<Json> refuserBackend()
{
    ++g_appels;
    throw ErreurBackend(QStringLiteral("new row violates row-level security policy"), QStringLiteral("42501"));
    co_return Json();
}

QCoro::Task<Json> refuserAuth()
{
    ++g_appels;
    throw ErreurAuth(QStringLiteral("Invalid login credentials"), 400);
    co_return Json();
}

QCoro::Task<Json> sansReseau()
{
    ++g_appels;
    throw ErreurReseau(QStringLiteral("Connection refused"), ErreurReseau::Genre::Refus);
    co_return Json();
}

// Turns the outcome into one comparable text: "ok" for an answer, otherwise the wording a person
// would read. The offline period the call opens or closes stays in Local afterwards, so the order
// of calls within a test matters.
QString messageDe(const std::function<QCoro::Task<Json>()> &tache, int secondes = 10)
{
    try {
        attendre(Local::net<Json>(tache, secondes));
        return QStringLiteral("ok");
    } catch (const std::exception &e) {
        return horsligne::lisible(e);
    }
}

const QString kSansConnexionHl =
    QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.");

QStringList g_journal;

// Writes "nom>" on entry and "<nom" before leaving, with the pause in between, so two overlapping
// steps would show as interleaved marks. The failure is thrown after the closing mark, so a
// failing step still leaves both. The name is taken by value because the coroutine outlives the
// caller's temporary.
QCoro::Task<> etape(QString nom, int ms, bool echoue)
{
    g_journal << nom + QStringLiteral(">");
    if (ms > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
    g_journal << QStringLiteral("<") + nom;
    if (echoue)
        throw Erreur(QStringLiteral("échec de ") + nom);
}

// Asks for all three steps before awaiting the first, so b and c have to queue while a sleeps 30
// ms. Without the lock b, which has no pause, would finish before a. The failure of b is caught
// here so that c is still awaited; echecVu must stay alive until the task ends.
QCoro::Task<> troisEtapes(bool *echecVu)
{
    auto a = horsligne::interne::sousVerrou<void>([] { return etape(QStringLiteral("a"), 30, false); });
    auto b = horsligne::interne::sousVerrou<void>([] { return etape(QStringLiteral("b"), 0, true); });
    auto c = horsligne::interne::sousVerrou<void>([] { return etape(QStringLiteral("c"), 10, false); });
    co_await a;
    try {
        co_await b;
    } catch (const Erreur &) {
        *echecVu = true;
    }
    co_await c;
}

} // namespace

class TestHorsLigne : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so no stored key, offline
    // mark or count passes from one row to the next.
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        g_appels = 0;
    }
    // Destroys the environment before the next init builds its own, so two never exist at once.
    void cleanup() { m_env.reset(); }

    void lireCleAbsenteRelitLeStockage()
    {
        QVERIFY(Local::lire(QStringLiteral("orgs"))->is_null());
        // Written behind Local's back: the absent key was not cached.
        Preferences::instance().ecrireTexte(QStringLiteral("orgs"), QStringLiteral("[{\"id\":\"o1\"}]"));
        // Had the first read cached the missing key as null, this one would still give null.
        QCOMPARE(qs(Local::lire(QStringLiteral("orgs"))->dump()), QStringLiteral("[{\"id\":\"o1\"}]"));
    }

    void ecrireCopieLaValeur()
    {
        // 5000.0 is written with its decimal on purpose: had the store turned it into an integer,
        // the dump below would read 5000.
        Json v = {{"a", 1}, {"n", 5000.0}};
        Local::ecrire(QStringLiteral("k"), v);
        v["a"] = 2;
        QCOMPARE((*Local::lire(QStringLiteral("k")))["a"].get<int>(), 1);
        m_env->redemarrer();
        // Read back from the store: key order and number kinds survive.
        QCOMPARE(qs(Local::lire(QStringLiteral("k"))->dump()), QStringLiteral("{\"a\":1,\"n\":5000.0}"));
    }

    void listeCopieUnNiveau()
    {
        QCOMPARE(Local::liste(Json()).size(), size_t(0));
        Local::ecrire(QStringLiteral("file"), Json::array({{{"id", "x"}}}));
        Json l = Local::liste(Local::lire(QStringLiteral("file")));
        // Changes a field inside a row of the copy. A copy of the outer array sharing its rows
        // would let "y" reach the cached list.
        l[0]["id"] = "y";
        QCOMPARE(json::texte((*Local::lire(QStringLiteral("file")))[0], "id"), QStringLiteral("x"));
        // A list holds objects; numbers in it are a decoding error, not rows to skip.
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, Local::liste(Json::array({1, 2})));
    }

    void texteStockeIllisible()
    {
        Preferences::instance().ecrireTexte(QStringLiteral("orgs"), QStringLiteral("{pas du json"));
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, Local::lire(QStringLiteral("orgs")));
        // The owner can still replace it, and reads work again.
        Local::ecrire(QStringLiteral("orgs"), Json::array());
        m_env->redemarrer();
        QVERIFY(Local::lire(QStringLiteral("orgs"))->is_array());
    }

    void perime()
    {
        // A key never marked counts as out of date.
        QVERIFY(Local::perime(QStringLiteral("org_1"), 30));
        Local::marquer(QStringLiteral("org_1"));
        QCOMPARE(Local::derniereMiseAJour(), Horloge::maintenant());
        Horloge::avancer(30);
        QVERIFY(!Local::perime(QStringLiteral("org_1"), 30));
        // The age is now 30.999 s and still within a limit of 30; one more millisecond makes it 31
        // s and out of date. The limit thus runs to the end of its last second.
        Horloge::avancerMs(999);
        QVERIFY(!Local::perime(QStringLiteral("org_1"), 30));
        Horloge::avancerMs(1);
        QVERIFY(Local::perime(QStringLiteral("org_1"), 30));
    }

    void periodeHorsLigne()
    {
        const QString sansConnexion =
            QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.");
        // A call that gets no answer in time starts the offline period; it
        // is told as a late answer, the calls refused meanwhile as no
        // connection.
        QCOMPARE(messageDe(neJamaisRepondre, 1),
            QStringLiteral("Le serveur n'a pas répondu à temps. Réessaie : rien ne sera créé en double."));
        QCOMPARE(g_appels, 1);
        QVERIFY(Local::horsLigneDepuis().isValid());
        // The period is still open at 10 s and over at 15 s, the two advances adding up. The call
        // let through then succeeds, which clears the mark.
        Horloge::avancer(10);
        QCOMPARE(messageDe(repondre), sansConnexion);
        QCOMPARE(g_appels, 1); // refused at once, nothing called
        Horloge::avancer(5);
        QCOMPARE(messageDe(repondre), QStringLiteral("ok"));
        QCOMPARE(g_appels, 2);
        QVERIFY(!Local::horsLigneDepuis().isValid());
        // Let the late answer arrive: no task is left suspended at exit.
        QTest::qWait(700);
    }

    void reponsesDuServeurNOuvrentPasDePeriode_data()
    {
        QTest::addColumn<int>("cas");
        QTest::addColumn<bool>("horsLigne");
        QTest::newRow("refus backend") << 0 << false;
        QTest::newRow("refus authentification") << 1 << false;
        QTest::newRow("pas de réseau") << 2 << true;
    }
    // A refusal by the server proves it was reached, so only the network failure opens a period.
    // The second call, one second later, shows it: the count reaches 2 when it is made and stays
    // at 1 when it is refused.
    void reponsesDuServeurNOuvrentPasDePeriode()
    {
        QFETCH(int, cas);
        QFETCH(bool, horsLigne);
        // The order must match the numbers in the cas column.
        const std::function<QCoro::Task<Json>()> taches[] = {refuserBackend, refuserAuth, sansReseau};
        messageDe(taches[cas]);
        QCOMPARE(Local::horsLigneDepuis().isValid(), horsLigne);
        Horloge::avancer(1);
        messageDe(repondre);
        QCOMPARE(g_appels, horsLigne ? 1 : 2);
    }

    // The person's retry of a call the server decides: made within the
    // offline period when that period came only from a late answer (the
    // network was not seen down); refused at once after a network failure,
    // and every other call still waits the period out.
    void retentativeApresDelai_data()
    {
        QTest::addColumn<int>("genre");
        QTest::addColumn<bool>("faite");
        QTest::newRow("réponse tardive") << int(ErreurReseau::Genre::Delai) << true;
        QTest::newRow("connexion refusée") << int(ErreurReseau::Genre::Refus) << false;
        QTest::newRow("nom introuvable") << int(ErreurReseau::Genre::Nom) << false;
    }
    void retentativeApresDelai()
    {
        QFETCH(int, genre);
        QFETCH(bool, faite);
        // Hands the failure straight to Local, with no call made, so the count is still 0 when the
        // retry starts.
        Local::noterIssue(std::make_exception_ptr(ErreurReseau(QStringLiteral("x"), ErreurReseau::Genre(genre))));
        QVERIFY(Local::horsLigneDepuis().isValid());
        Horloge::avancer(1);
        QCOMPARE(messageDe(repondre), kSansConnexionHl);
        QCOMPARE(g_appels, 0);
        try {
            // The same call as the one just refused, differing only in the last argument. When it
            // goes through, its success also ends the period.
            attendre(Local::net<Json>(repondre, 10, Local::Periode::ApresDelai));
        } catch (const std::exception &e) {
            QCOMPARE(horsligne::lisible(e), kSansConnexionHl);
        }
        QCOMPARE(g_appels, faite ? 1 : 0);
        QCOMPARE(Local::horsLigneDepuis().isValid(), !faite);
    }

    void reponseDuServeurEffaceLaMarque()
    {
        Local::marquerHorsLigne();
        // Past the 15 s, so the call is really made. It fails, yet a failure told by the server
        // clears the mark as a success would.
        Horloge::avancer(20);
        messageDe(refuserAuth);
        QVERIFY(!Local::horsLigneDepuis().isValid());
    }

    void chaineDansLOrdreEtIsolee()
    {
        // init doesn't empty the journal, so the test does.
        g_journal.clear();
        bool echecVu = false;
        attendre(troisEtapes(&echecVu));
        QVERIFY(echecVu);
        QCOMPARE(g_journal, (QStringList{"a>", "<a", "b>", "<b", "c>", "<c"}));
    }

    void effacements_data()
    {
        QTest::addColumn<bool>("tout");
        QTest::addColumn<QStringList>("restent");
        QTest::addColumn<QStringList>("partent");
        QTest::newRow("toutEffacer") << true
                                     << QStringList{"pref_theme", "pin_sel", "appareil_id", "tontines_o1",
                                            "session_auth"}
                                     << QStringList{"orgs", "org_o1", "photo_m1", "file", "echecs", "envoyes",
                                            "ecritures_x", "devises_o1"};
        QTest::newRow("viderCopie") << false
                                    << QStringList{"file", "echecs", "envoyes", "photo_m1", "pref_theme", "tontines_o1",
                                           "ecritures_x"}
                                    << QStringList{"orgs", "org_o1", "devises_o1", "devises_monde"};
    }
    // Writes the keys of both lists first, so a key missing at the end was erased and not simply
    // never there. Each key is then checked in the store and through Local::lire, as the cache
    // could disagree with the store.
    void effacements()
    {
        QFETCH(bool, tout);
        QFETCH(QStringList, restent);
        QFETCH(QStringList, partent);
        for (const QString &c : restent + partent)
            Local::ecrire(c, Json::array({{{"c", c.toStdString()}}}));
        Local::marquer(QStringLiteral("org_o1"));
        // The counters are set by hand and match no list: 3 and 2 must survive viderCopie
        // untouched and fall to 0 with toutEffacer.
        Local::enAttente().definir(3);
        Local::echecs().definir(2);
        const int synchro = Local::synchro().valeur();
        attendre(tout ? Local::toutEffacer() : Local::viderCopie());
        for (const QString &c : restent) {
            QVERIFY2(Preferences::instance().contient(c), qPrintable(c));
            QVERIFY2(!Local::lire(c)->is_null(), qPrintable(c));
        }
        for (const QString &c : partent) {
            QVERIFY2(!Preferences::instance().contient(c), qPrintable(c));
            QVERIFY2(Local::lire(c)->is_null(), qPrintable(c));
        }
        // The freshness mark has to go with the copy, or the erased organisation would pass for up
        // to date.
        QVERIFY(Local::perime(QStringLiteral("org_o1"), 30));
        QCOMPARE(Local::synchro().valeur(), synchro + 1);
        QCOMPARE(Local::enAttente().valeur(), tout ? 0 : 3);
        QCOMPARE(Local::echecs().valeur(), tout ? 0 : 2);
    }

    void oublierEnvoyes_data()
    {
        QTest::addColumn<QString>("org");
        QTest::addColumn<int>("ilYaSecondes"); // -1: no envoye_le
        QTest::addColumn<bool>("garde");
        // The download of o1 started 60 s ago.
        QTest::newRow("o1 envoyé 1 s avant le début") << "o1" << 61 << false;
        QTest::newRow("o1 envoyé 1 s après le début") << "o1" << 59 << true;
        QTest::newRow("autre org il y a 47 h") << "o2" << 47 * 3600 << true;
        QTest::newRow("autre org il y a 49 h") << "o2" << 49 * 3600 << false;
        QTest::newRow("sans envoye_le") << "o2" << -1 << false;
    }
    void oublierEnvoyes()
    {
        QFETCH(QString, org);
        QFETCH(int, ilYaSecondes);
        QFETCH(bool, garde);
        Json e = {{"type", "membre"}, {"org", org.toStdString()}};
        if (ilYaSecondes >= 0)
            e["envoye_le"] = Horloge::maintenant().addSecs(-ilYaSecondes).toString(Qt::ISODateWithMs).toStdString();
        // A row sent just now for a third organisation, which must remain in every case. It shows
        // that the pruning removes single rows and doesn't empty the list.
        const Json temoin = {{"type", "membre"}, {"org", "o3"},
            {"envoye_le", Horloge::maintenant().toString(Qt::ISODateWithMs).toStdString()}};
        Local::ecrire(QStringLiteral("envoyes"), Json::array({e, temoin}));
        attendre(horsligne::interne::oublierEnvoyes(QStringLiteral("o1"), Horloge::maintenant().addSecs(-60)));
        // Forces the read below to come from the store, so a pruning done only in memory would
        // fail.
        m_env->redemarrer();
        const Json reste = *Local::lire(QStringLiteral("envoyes"));
        QCOMPARE(reste.size(), garde ? size_t(2) : size_t(1));
        QCOMPARE(json::texte(reste.back(), "org"), QStringLiteral("o3"));
    }

    void aModule()
    {
        // Two plain strings in braces become a JSON array; only a list of key and value pairs
        // becomes an object.
        const Json b = {{"mods", {"reunions", "credit"}}};
        QVERIFY(horsligne::aModule(b, QStringLiteral("credit")));
        QVERIFY(!horsligne::aModule(b, QStringLiteral("caisse")));
        // An object without "mods" has no module, and asking is not an error.
        QVERIFY(!horsligne::aModule(Json::object(), QStringLiteral("credit")));
    }

private:
    // Held by pointer so that each test gets a new one; redemarrer is called on it to make later
    // reads come from the store.
    std::unique_ptr<EnvironnementTest> m_env;
};

// Provides the application object that the timers and awaited tasks need, without a graphical
// session.
QTEST_GUILESS_MAIN(TestHorsLigne)
#include "tst_horsligne.moc"
