#pragma once
// A local stand-in for the hosted backend, for integration tests and for
// running the application on a machine without a hosted project. It speaks
// over HTTP on 127.0.0.1 the subset of the backend's protocols the client
// uses: the REST layer on in-memory tables (filters, order, ranges,
// embedding, upserts, errors with SQL states), remote procedures registered
// by name, and the authentication service (e-mail/password users,
// anonymous users, recovery codes, refresh tokens). Faults can be injected
// per request and every request is logged.
//
// It runs on the thread that creates it, so a test that waits for a client
// task with QCoro::waitFor keeps the server answering.
//
// Tables and procedures of a topic are declared in a file of their own
// (tests/support/schema_<topic>.cpp) with NUVRA_SCHEMA_TEST; every server
// installs every declared schema when it is created.

#include "base/json.h"
#include "platform/backend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class ServeurTest;

namespace serveur_test {

// What an access check is asked for.
enum class Acces { Lire, Inserer, MettreAJour, Supprimer };

struct CleEtrangere
{
    QString colonne; // in this table
    QString table; // the referenced table
    QString cible = QStringLiteral("id"); // the referenced column
    QString nom; // constraint name; default "<table>_<colonne>_fkey"
};

struct Contrainte
{
    QStringList colonnes;
    QString nom; // default "<table>_<col1>_<col2>…_key"
};

// One write of one row, whatever its path (a REST insert, update, upsert
// or delete; the rows a procedure changed; the movements an approval
// records), as the table's gate judges it.
struct Ecriture
{
    const Json *avant = nullptr; // the stored row; none for an insert
    const Json *apres = nullptr; // the row as it would stand; none for a delete
    QString utilisateur; // the caller, empty without a signed-in user
    bool procedure = false; // written by a procedure (the caller's rights were checked there)
};
using Porte = std::function<void(const Ecriture &)>;

struct Table
{
    QString nom;
    QStringList cle = {QStringLiteral("id")}; // primary key; named "<table>_pkey"
    QList<Contrainte> uniques;
    QList<CleEtrangere> etrangeres;
    // When not empty, the only columns of the table: any other one named in a
    // select, a filter, an order or a written row is an error "42703".
    QStringList colonnes;
    // Values of columns missing from an inserted row.
    std::map<QString, std::function<Json()>> defauts;
    // Columns that take the caller's user id when an inserted row lacks
    // them (a column whose default is the signed-in user).
    QStringList colonnesAppelant;
    // Row security: false hides the row (read, update, delete) or refuses
    // the written row with "42501" (insert, and the new row of an update).
    // Empty: every row is allowed, also to a caller without a user (the
    // tables of the application's schemas all have one: see
    // serveur_test_droits.h). A table defined again without one keeps the
    // rule it had.
    std::function<bool(const Json &ligne, const QString &utilisateur, Acces acces)> securite;
    // When set, completes a row a client inserts (not a seeded one) from
    // the rows already there: a number the server gives, say.
    std::function<void(Json &ligne, const std::vector<Json> &lignes)> avantInsertion;
    // When set, judges a row a client writes (an insert, the new row of an
    // update or an upsert; never a seeded one) once row security let it
    // through, as the backend's column types and triggers do: throws
    // ErreurSql to refuse it. A table defined again without one keeps it.
    std::function<void(const Json &ligne)> controle;
    // When set, the table's gate: judges every write of a row, whatever its
    // path (Ecriture), after the texts and `controle`; throws ErreurSql to
    // refuse it, and then nothing of the request or the procedure stays.
    // A table defined again without one keeps it.
    Porte porte;
};

// An error answered the backend's way: {code, message, details, hint}.
struct ErreurSql
{
    QString code;
    QString message;
    QString details;
    QString hint;
    int statut = 400;
};

// A procedure's refusal of a caller without the right, as the backend gives it.
inline ErreurSql refus(const QString &message)
{
    return ErreurSql{QStringLiteral("42501"), message, {}, {}, 403};
}
// A text as a JSON value, for comparing with stored cells.
inline Json texteJ(const QString &s)
{
    return Json(u8(s));
}

// What a procedure receives.
struct Appel
{
    Json parametres; // the named parameters (a map)
    QString utilisateur; // the caller's user id, empty without a signed-in user
    ServeurTest &serveur;
};
// Returns the procedure's result, or throws ErreurSql.
using Procedure = std::function<Json(const Appel &)>;

// An injected fault, used by the next request that matches it.
struct Panne
{
    enum class Genre {
        Delai, // the request is carried out, the answer comes after delaiMs
        Statut, // answers statut with an empty body (e.g. 503)
        Erreur, // answers erreur (its statut, body {code, message, details, hint})
        CorpsMalforme, // answers 200 with a body that is not JSON
        Coupure, // starts the answer then closes the connection (the request is not carried out)
        AppliqueeCoupee, // carries out the request, then starts the answer and closes the connection
        Retenue, // the request is carried out, the answer waits for ServeurTest::relacher()
    };
    // A refused connection is suspendre(): no connection at all is taken.
    Genre genre = Genre::Statut;
    int statut = 503;
    ErreurSql erreur; // for Erreur
    int delaiMs = 0; // for Delai
    QString chemin; // requests whose path contains this text ("" = any)
    QString methode; // "GET", "POST"… ("" = any)
    int fois = 1; // how many requests it hits
};

// One logged request.
struct Journal
{
    QString methode;
    QString chemin; // the path, e.g. "/rest/v1/membres"
    QString requete; // the decoded query string
    QMap<QString, QString> entetes; // names in lower case
    QByteArray corps;
    QString utilisateur; // the caller's user id, if any
    int statut = 0; // the answer's status (0 when none was sent)
    // Requests waiting for their answer when this one came, itself included:
    // with answers held back, the requests a client has under way at once.
    int enCours = 0;
};

// An authentication user of the server.
struct Compte
{
    QString id;
    QString email;
    QString motDePasse;
    Json metadonnees = Json::object();
    bool anonyme = false;
    bool confirme = true;
};

using Installateur = void (*)(ServeurTest &);
// A server without the trust index procedures (schema_confiance.cpp).
void sansConfiance(ServeurTest &s);
// A server from before the donor portal (schema_portail_bailleurs.cpp).
void sansPortailBailleurs(ServeurTest &s);
// A server without the dashboard procedures (schema_tableau.cpp).
void sansTableau(ServeurTest &s);

// The property of a server made with the application's schemas (true).
inline constexpr const char *kSchemasAppli = "nuvra_schemas_appli";

// Declares a schema (its tables and procedures) installed in every server.
bool enregistrerSchema(const char *nom, Installateur installateur);

// An organisation's rows of a table (none when the table does not exist).
std::vector<Json> lignesOrg(const ServeurTest &s, const QString &table, const QString &org);
// An organisation's movements in effect, as the backend's views count them:
// neither a cancellation or validation row nor a cancelled movement.
std::vector<Json> mouvementsEnVigueur(const ServeurTest &s, const QString &org);

} // namespace serveur_test

#define NUVRA_SCHEMA_TEST(fonction)                                                                                    \
    static const bool nuvra_schema_enregistre_##fonction = serveur_test::enregistrerSchema(#fonction, &fonction)

class ServeurTest : public QObject
{
    Q_OBJECT
public:
    // Listens on 127.0.0.1 at port (0: a free port); with schemas, installs
    // every declared schema. Throws std::runtime_error when it cannot listen.
    explicit ServeurTest(quint16 port = 0, bool schemas = true, QObject *parent = nullptr);
    ~ServeurTest() override;

    quint16 port() const;
    QString adresse() const; // "http://127.0.0.1:<port>"
    static QString cle(); // the publishable key it expects
    // Settings for a client of this server.
    ReglagesBackend reglages() const;

    // Stop accepting connections (a client then meets a refused connection)
    // and take them again on the same port.
    void suspendre();
    void reprendre();

    // --- Schema ------------------------------------------------------------
    void table(serveur_test::Table definition);
    bool aTable(const QString &nom) const;
    // The names of its tables, in order.
    QStringList nomsTables() const;
    void procedure(const QString &nom, serveur_test::Procedure procedure);
    void retirerProcedure(const QString &nom);
    // The names of its procedures, sorted.
    QStringList nomsProcedures() const;
    // Takes a table away with its rows (an older server without it).
    void retirerTable(const QString &nom);
    // Reads a seed document {"tables": {name: [rows]}, "comptes": [{email, motDePasse, metadonnees}]}.
    void semerDocument(const Json &document);

    // --- Rows ----------------------------------------------------------------
    // Adds rows (a map or a list) as they are, with defaults, bypassing row
    // security; throws serveur_test::ErreurSql on a key clash.
    void semer(const QString &table, const Json &lignes);
    // The rows of a table, in insertion order.
    Json lignes(const QString &table) const;
    // The rows whose column equals valeur.
    Json lignesOu(const QString &table, const QString &colonne, const Json &valeur) const;
    // The rows of a table as stored, without a copy (none for an unknown
    // table): row rules read other tables once per row they judge.
    const std::vector<Json> &lignesEnPlace(const QString &table) const;
    void vider(const QString &table);

    // --- Authentication ----------------------------------------------------
    // Creates a user with a password; returns its id.
    QString creerCompte(const QString &email, const QString &motDePasse, const Json &metadonnees = Json::object(),
        bool confirme = true);
    const serveur_test::Compte *compte(const QString &idOuEmail) const;
    QList<serveur_test::Compte> comptes() const;
    // Removes a user; its sessions end (their tokens are refused from now on).
    void supprimerCompte(const QString &id);
    // The last recovery code sent to the address (empty when none).
    QString dernierCode(const QString &email) const;
    // A new access token for a user, as a sign-in would give.
    QString jetonPour(const QString &utilisateur);
    // Every access token given so far counts as expired from now on.
    void expirerJetons();
    // Sign-up returns no session until the address is confirmed.
    bool confirmationEmail = false;
    bool anonymesPermis = true;
    qint64 dureeJeton = 3600; // seconds

    // --- Faults and log ------------------------------------------------------
    void injecter(serveur_test::Panne panne);
    void retirerPannes();
    // Answers held back by Retenue faults: how many, and sending them all.
    int retenues() const;
    void relacher();
    QList<serveur_test::Journal> journal() const { return m_journal; }
    // The logged requests whose path contains chemin.
    QList<serveur_test::Journal> journal(const QString &chemin) const;
    void viderJournal() { m_journal.clear(); }

    // A new random UUID (version 4), for defaults and procedures.
    static QString uuid();
    // The current moment of Horloge as UTC ISO 8601 text.
    static QString maintenantIso();

    // Answers one complete request (used by the connection code). Public so
    // the same logic can be driven without a socket.
    struct Reponse
    {
        int statut = 200;
        QList<QPair<QByteArray, QByteArray>> entetes;
        QByteArray corps;
    };
    Reponse traiter(const QByteArray &methode, const QByteArray &cible, const QMap<QString, QString> &entetes,
        const QByteArray &corps, QString *utilisateur);

    struct Etat;

private:
    void nouvelleConnexion();
    void lire(QTcpSocket *socket);
    void repondre(QTcpSocket *socket, const Reponse &r);
    Reponse traiterAuth(const QByteArray &methode, const QString &chemin,
        const QList<QPair<QString, QString>> &parametres, const QString &jeton, const Json &corps,
        QString *utilisateur);
    Reponse traiterRest(const QByteArray &methode, const QString &chemin,
        const QList<QPair<QString, QString>> &parametres, const QMap<QString, QString> &entetes, const Json &corps,
        const QString &utilisateur);

    std::unique_ptr<Etat> d;
    QTcpServer *m_ecoute;
    quint16 m_port = 0;
    // While suspended, a socket bound to the port but not listening keeps it:
    // connections are still refused, and no other program on the machine
    // (parallel tests) can take the port meanwhile.
    int m_garde = -1;
    QList<serveur_test::Journal> m_journal;
};
