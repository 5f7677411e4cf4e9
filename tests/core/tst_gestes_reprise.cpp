// Each money gesture of a page (a loan granted with its proof, fee and
// interest; a loan held for a second person's approval; donor funds and a
// donor repayment; a loan repayment; a cash transfer; an expense turned into
// a request) is queued as its operations in one write. A child process queues
// them, as the pages build them, then syncs; the store tells the parent of
// every row it writes in the queue's lists and waits for a word to go on, so
// the parent kills it (SIGKILL) exactly after the k-th write, for every k of
// a whole run, in the middle of a gesture's write as well as between the
// operations a sync run sends. A second child then syncs what was left. On
// the server every gesture is there whole or not at all, each row once, and
// every gesture whose write had ended before the kill is there.
#include "cash/paiements.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "credits/nouveau_credit.h"
#include "donors/bailleurs.h"
#include "platform/preferences.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/reprise.h"
#include "support/serveur_test.h"
#include "team/validations.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QtTest>
#include <cstdio>
#include <sqlite3.h>

using namespace serveur_test;

namespace {

const char *kEmail = "tresoriere@exemple.org";
const char *kMotDePasse = "secret123";
const QString kOrg = QStringLiteral("o1");

// --- The gestures, as the pages build them. ----------------------------------------------------

// A row the server keeps: its table and id.
struct Rangee
{
    QString table;
    QString id;
};

struct Geste
{
    QString nom;
    Json operations;
    QList<Rangee> rangees;
};

InfoPaiement paiementMobile(const char *groupe)
{
    InfoPaiement p;
    p.canal = QStringLiteral("mobile_money");
    p.operateur = QStringLiteral("M-Pesa");
    p.reference = QStringLiteral("MP240510AB");
    p.message = QStringLiteral("Confirmé MP240510AB 50 000 CDF reçus");
    p.groupePaiement = QString::fromLatin1(groupe);
    return p;
}

Json mouvement(const char *id, const char *type, int montant, Json plus = Json::object())
{
    Json m = {{"id", id}, {"organisation_id", u8(kOrg)}, {"type", type}, {"devise_code", "CDF"}, {"montant", montant},
        {"date_mouvement", "2024-05-10"}};
    for (auto it = plus.begin(); it != plus.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

Json orgJson()
{
    return Json{{"id", u8(kOrg)}, {"nom", "O"}};
}

QList<Geste> gestes()
{
    QList<Geste> g;
    {
        // A loan granted at once: the proof, the loan and its disbursement,
        // the fee, the interest.
        const InfoPaiement p = paiementMobile("g1-preuve");
        nouveau_credit::Enregistrement enr;
        enr.credit = {{"id", "g1-credit"}, {"organisation_id", u8(kOrg)}, {"membre_id", "m1"}, {"capital", 20000},
            {"devise_code", "CDF"}, {"statut", "actif"}};
        enr.decaissement = mouvement(
            "g1-decaissement", "decaissement_credit", 20000, {{"credit_id", "g1-credit"}, {"membre_id", "m1"}});
        enr.frais = mouvement("g1-frais", "frais_credit", 400, {{"credit_id", "g1-credit"}, {"membre_id", "m1"}});
        enr.interet =
            mouvement("g1-interet", "remboursement_interet", 2000, {{"credit_id", "g1-credit"}, {"membre_id", "m1"}});
        g.append({QStringLiteral("crédit accordé"), p.avecPreuve(kOrg, enr.operations(kOrg)),
            {{"preuves_paiement", "g1-preuve"}, {"credits", "g1-credit"}, {"mouvements", "g1-decaissement"},
                {"mouvements", "g1-frais"}, {"mouvements", "g1-interet"}}});
    }
    {
        // A loan held for approval: the proof, the loan, the request.
        const InfoPaiement p = paiementMobile("g2-preuve");
        nouveau_credit::Enregistrement enr;
        enr.aValider = true;
        enr.credit = {{"id", "g2-credit"}, {"organisation_id", u8(kOrg)}, {"membre_id", "m2"}, {"capital", 900000},
            {"devise_code", "CDF"}, {"statut", "en_attente"}};
        enr.decaissement = mouvement("g2-decaissement", "decaissement_credit", 900000, {{"credit_id", "g2-credit"}});
        Json demande = validations::demande(orgJson(), QStringLiteral("CDF"), QStringLiteral("Crédit de Binta"),
            QStringLiteral("m2"), enr.lignesValidation(), QStringLiteral("credit"), QStringLiteral("g2-credit"));
        demande["validation"]["id"] = "g2-demande"; // the same in the parent and the child
        const QString idDemande = json::texte(demande["validation"], "id");
        g.append({QStringLiteral("crédit à valider"), p.avecPreuve(kOrg, enr.operations(kOrg, demande)),
            {{"preuves_paiement", "g2-preuve"}, {"credits", "g2-credit"}, {"validations", idDemande}}});
    }
    const Json bailleur = {{"id", "b1"}, {"nom", "Fondation"}, {"fonds_id", "f1"}, {"devise_code", "CDF"}};
    for (const bool rembourser : {false, true}) {
        // Donor funds received, then repaid: the proof and the movement.
        InfoPaiement p = paiementMobile(rembourser ? "g4-preuve" : "g3-preuve");
        Json mv = bailleurs::mouvementBailleur(bailleur, QStringLiteral("CDF"), QStringLiteral("Tranche"), kOrg, p,
            rembourser, rembourser ? 10000 : 50000);
        mv["id"] = rembourser ? "g4-mouvement" : "g3-mouvement";
        g.append({rembourser ? QStringLiteral("remboursement au bailleur") : QStringLiteral("fonds du bailleur"),
            p.avecPreuve(kOrg, operations::mouvements(kOrg, Json::array({mv}))),
            {{"preuves_paiement", qs(std::string(rembourser ? "g4-preuve" : "g3-preuve"))},
                {"mouvements", json::texte(mv, "id")}}});
    }
    {
        // A loan repayment of the loan the server holds.
        const InfoPaiement p = paiementMobile("g5-preuve");
        const Json lignes = Json::array(
            {mouvement("g5-capital", "remboursement_capital", 5000, {{"credit_id", "cr0"}, {"membre_id", "m1"}}),
                mouvement("g5-interet", "remboursement_interet", 500, {{"credit_id", "cr0"}, {"membre_id", "m1"}})});
        g.append({QStringLiteral("remboursement"),
            p.avecPreuve(kOrg, operations::remboursement(kOrg, QStringLiteral("cr0"), lignes, false)),
            {{"preuves_paiement", "g5-preuve"}, {"mouvements", "g5-capital"}, {"mouvements", "g5-interet"}}});
    }
    {
        // A cash transfer: the proof and its two rows.
        const InfoPaiement p = paiementMobile("g6-preuve");
        const Json lignes = Json::array({mouvement("g6-sortie", "transfert_sortie", 3000, {{"caisse_id", "c1"}}),
            mouvement("g6-entree", "transfert_entree", 3000, {{"caisse_id", "c2"}})});
        g.append({QStringLiteral("transfert"), p.avecPreuve(kOrg, operations::mouvements(kOrg, lignes)),
            {{"preuves_paiement", "g6-preuve"}, {"mouvements", "g6-sortie"}, {"mouvements", "g6-entree"}}});
    }
    {
        // An expense at the threshold: the proof and the request in its place.
        const InfoPaiement p = paiementMobile("g7-preuve");
        const Json ligne = mouvement("g7-depense", "depense", 150000);
        Json demande = validations::demande(orgJson(), QStringLiteral("CDF"), QStringLiteral("Loyer"), std::nullopt,
            Json::array({ligne}), QStringLiteral("depense"));
        demande["validation"]["id"] = "g7-demande";
        const QString idDemande = json::texte(demande["validation"], "id");
        g.append({QStringLiteral("dépense à valider"), p.avecPreuve(kOrg, demande),
            {{"preuves_paiement", "g7-preuve"}, {"validations", idDemande}}});
    }
    return g;
}

// --- The child. ------------------------------------------------------------------------------------

// Called by the store's trigger for each row written in a queue list: says so
// on the standard output and waits for the parent's word (the parent kills
// the child instead when this is its moment).
void rapporter(sqlite3_context *ctx, int, sqlite3_value **args)
{
    const auto *liste = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    std::printf("ecriture %s\n", liste ? liste : "");
    std::fflush(stdout);
    char ligne[64];
    if (!std::fgets(ligne, sizeof ligne, stdin))
        std::_Exit(4);
    sqlite3_result_null(ctx);
}

// Makes the store's connection report each write of a queue list: temporary
// triggers, which live in this connection only (the store's file is not
// changed).
bool surveillerLaFile()
{
    Preferences::instance().contient(QStringLiteral("appareil_id"));
    for (const QString &nom : QSqlDatabase::connectionNames()) {
        if (!nom.startsWith(QLatin1String("nuvra_prefs_")))
            continue;
        const QVariant h = QSqlDatabase::database(nom, false).driver()->handle();
        if (qstrcmp(h.typeName(), "sqlite3*") != 0)
            continue;
        sqlite3 *db = *static_cast<sqlite3 *const *>(h.constData());
        if (sqlite3_create_function_v2(db, "rapporter", 1, SQLITE_UTF8, nullptr, &rapporter, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            return false;
        const char *sql =
            "CREATE TEMP TRIGGER rapport_ajout AFTER INSERT ON main.lignes WHEN NEW.liste IN ('file', 'envoyes', 'echecs') "
            "BEGIN SELECT rapporter(NEW.liste); END;"
            "CREATE TEMP TRIGGER rapport_maj AFTER UPDATE ON main.lignes WHEN NEW.liste IN ('file', 'envoyes', 'echecs') "
            "BEGIN SELECT rapporter(NEW.liste); END;"
            "CREATE TEMP TRIGGER rapport_retrait AFTER DELETE ON main.lignes WHEN OLD.liste IN ('file', 'envoyes', 'echecs') "
            "BEGIN SELECT rapporter(OLD.liste); END;";
        return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    return false;
}

// "gestes": queues each gesture in one write (as the pages do), saying
// "fait <i>" once its write has ended, then syncs until the queue is empty.
// "synchro": syncs what the killed child left.
QCoro::Task<int> corpsEnfant(QString mode)
{
    if (mode == u"gestes") {
        if (!surveillerLaFile())
            co_return 5;
        const QList<Geste> g = gestes();
        for (qsizetype i = 0; i < g.size(); ++i) {
            auto t = Local::empilerPlusieurs(g[i].operations);
            co_await std::move(t);
            std::printf("fait %d\n", int(i));
            std::fflush(stdout);
        }
    }
    auto fin = reprise::synchroniserJusquauBout(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
    co_return co_await std::move(fin);
}

// --- The parent. -----------------------------------------------------------------------------------

struct Issue
{
    bool tuee = false;
    int ecritures = 0; // writes reported
    QSet<int> faits; // gestures whose write had ended
    QString anomalie;
};

// Runs a "gestes" child, answering every write but the k-th, at which it is
// killed (k 0: never). The parent's event loop runs meanwhile (the test
// server answers from it); every wait is on the child's own report, bounded
// by a minute of silence.
Issue mener(int k, const EnvironnementTest &env, const ServeurTest &serveur)
{
    Issue r;
    QProcess p;
    QEventLoop boucle;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(60000);
    QObject::connect(&silence, &QTimer::timeout, &boucle, [&]() {
        r.anomalie = QStringLiteral("l'enfant ne dit plus rien après %1 écritures et %2 gestes")
                         .arg(r.ecritures)
                         .arg(r.faits.size());
        boucle.quit();
    });
    QObject::connect(&p, &QProcess::finished, &boucle, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::readyReadStandardOutput, &boucle, [&]() {
        silence.start();
        while (!r.tuee && p.canReadLine()) {
            const QByteArray ligne = p.readLine().trimmed();
            if (ligne.startsWith("fait ")) {
                r.faits.insert(ligne.mid(5).toInt());
                continue;
            }
            // The sync's own reports of its writes (see reprise.h): let go on.
            if (ligne == "ecrit" || ligne == "pose") {
                p.write("\n");
                continue;
            }
            if (!ligne.startsWith("ecriture "))
                continue;
            ++r.ecritures;
            if (r.ecritures == k) {
                r.tuee = true;
                p.kill(); // SIGKILL, in the middle of the write it reported
                return;
            }
            p.write("\n");
        }
    });
    reprise::lancer(p, QStringLiteral("gestes"), env, serveur);
    if (!p.waitForStarted()) {
        r.anomalie = QStringLiteral("l'enfant n'a pas démarré");
        return r;
    }
    silence.start();
    boucle.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    if (!r.tuee && r.anomalie.isEmpty() && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0))
        r.anomalie = QStringLiteral("fin de l'enfant : %1").arg(p.exitCode());
    return r;
}

int nombre(const ServeurTest &serveur, const Rangee &r)
{
    return int(serveur.lignesOu(r.table, QStringLiteral("id"), u8(r.id)).size());
}

void preparer(ServeurTest &serveur)
{
    const QString uid = serveur.creerCompte(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
    serveur.semer(QStringLiteral("organisations"), Json{{"id", u8(kOrg)}, {"nom", "O"}, {"proprietaire_id", u8(uid)}});
    for (const char *m : {"m1", "m2"})
        serveur.semer(QStringLiteral("membres"), Json{{"id", m}, {"organisation_id", u8(kOrg)}, {"nom_complet", m}});
    serveur.semer(QStringLiteral("credits"),
        Json{{"id", "cr0"}, {"organisation_id", u8(kOrg)}, {"membre_id", "m1"}, {"capital", 50000},
            {"devise_code", "CDF"}, {"statut", "actif"}});
    // The boxes and the donor's fund the gestures' movements name.
    for (const char *c : {"c1", "c2"})
        serveur.semer(QStringLiteral("caisses"), Json{{"id", c}, {"organisation_id", u8(kOrg)}, {"nom", c}});
    serveur.semer(QStringLiteral("bailleurs"),
        Json{{"id", "b1"}, {"organisation_id", u8(kOrg)}, {"nom", "Fondation"}, {"fonds_id", "f1"}});
}

} // namespace

class TestGestesReprise : public QObject
{
    Q_OBJECT
private slots:
    void chaqueGesteEnEntierOuPas()
    {
        const QList<Geste> g = gestes();
        // A whole run first: how many writes it makes, and every gesture on
        // the server once.
        int total = 0;
        {
            EnvironnementTest env;
            ServeurTest serveur;
            preparer(serveur);
            Preferences::fermer();
            const Issue entiere = mener(0, env, serveur);
            QVERIFY2(entiere.anomalie.isEmpty(), qPrintable(entiere.anomalie));
            QCOMPARE(int(entiere.faits.size()), int(g.size()));
            for (const Geste &x : g)
                for (const Rangee &r : x.rangees)
                    QVERIFY2(nombre(serveur, r) == 1, qPrintable(x.nom + u' ' + r.table + u' ' + r.id));
            total = entiere.ecritures;
        }
        int operations = 0;
        for (const Geste &x : g)
            operations += int(x.operations.size());
        // Each operation is written once into the queue, and moved once.
        QVERIFY2(total >= 2 * operations, qPrintable(QString::number(total)));

        int tuees = 0, entiers = 0, absents = 0;
        for (int k = 1; k <= total; ++k) {
            EnvironnementTest env;
            ServeurTest serveur;
            preparer(serveur);
            Preferences::fermer();
            const Issue issue = mener(k, env, serveur);
            QVERIFY2(issue.anomalie.isEmpty(), qPrintable(QStringLiteral("écriture %1 : ").arg(k) + issue.anomalie));
            QVERIFY2(issue.tuee, qPrintable(QStringLiteral("écriture %1 jamais atteinte").arg(k)));
            ++tuees;
            // What was left is synced by the program started again (the
            // parent's event loop runs for the test server meanwhile).
            QProcess suite;
            reprise::lancer(suite, QStringLiteral("synchro"), env, serveur);
            QVERIFY(suite.waitForStarted());
            suite.closeWriteChannel(); // its writes go on unasked (reprise.h)
            QTRY_VERIFY_WITH_TIMEOUT(suite.state() == QProcess::NotRunning, 120000);
            QCOMPARE(suite.exitStatus(), QProcess::NormalExit);
            QCOMPARE(suite.exitCode(), 0);

            for (qsizetype i = 0; i < g.size(); ++i) {
                QList<int> n;
                for (const Rangee &r : g[i].rangees)
                    n << nombre(serveur, r);
                const bool tout = std::all_of(n.begin(), n.end(), [](int c) { return c == 1; });
                const bool rien = std::all_of(n.begin(), n.end(), [](int c) { return c == 0; });
                const QString ou = QStringLiteral("tué à l'écriture %1, geste « %2 »").arg(k).arg(g[i].nom);
                QVERIFY2(tout || rien, qPrintable(ou));
                if (issue.faits.contains(int(i)))
                    QVERIFY2(tout, qPrintable(ou));
                tout ? ++entiers : ++absents;
            }
            // Nothing left behind, nothing refused.
            env.redemarrer();
            QCOMPARE(Local::file().size(), size_t(0));
            QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
            Preferences::fermer();
        }
        qInfo("%d écritures par passage entier, %d arrêts brutaux, %d gestes entiers et %d absents sur le serveur",
            total, tuees, entiers, absents);
        QCOMPARE(tuees, total);
        QVERIFY(absents > 0 && entiers > 0);
    }
};

int main(int argc, char **argv)
{
    if (reprise::estEnfant())
        return reprise::enfant(argc, argv, &corpsEnfant);
    QCoreApplication app(argc, argv);
    TestGestesReprise t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_gestes_reprise.moc"
