#pragma once
// The client of the hosted backend: authentication (e-mail and password,
// anonymous users, one-time recovery codes, token refresh), REST access to the
// tables of one database schema, and remote procedures with named parameters.
// Everything runs on the UI thread over one long-lived connection of the
// network module (platform/reseau_module.h).
//
// Failures: an answer of the REST layer or of a procedure throws ErreurBackend
// (code = SQL state, "PGRST…" code, or the HTTP status as three digits when
// the body has none); an answer of the authentication service throws
// ErreurAuth with the service's message text; no answer at all throws
// ErreurReseau. A call may give its own bound (delaiTransfert, rpc), counted
// from its start to its whole answer, else the one in force (echeance_appels.h)
// or two minutes; past it the request is cut: ErreurReseau (genre Delai).
//
// The program's one client is reached with appli::db() (platform/db.h).

#include "base/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace reseau_module {
struct Demande;
struct Reponse;
} // namespace reseau_module
class Backend;

// Where the backend is and the key that identifies the application to it.
struct ReglagesBackend
{
    QString adresse; // e.g. "https://abc.example.co", without a trailing "/"
    QString cle; // the publishable key
    QString schema = QStringLiteral("nuvra");

    // The settings of this device: the environment variables NUVRA_BACKEND_URL
    // and NUVRA_BACKEND_CLE when set, else the file "backend.json"
    // ({"adresse": …, "cle": …}) in the user's configuration folder for the
    // application (or the file named by NUVRA_BACKEND_REGLAGES).
    static ReglagesBackend lire();
    static QString cheminFichier();
    // The settings file decoded (an empty map when it is missing or damaged);
    // the application's other settings live in the same file.
    static Json document();
    bool complets() const { return !adresse.isEmpty() && !cle.isEmpty(); }
};

// The signed-in user as the authentication service describes it.
struct Utilisateur
{
    QString id;
    QString email; // empty for an anonymous user
    Json metadonnees = Json::object(); // the user's metadata ("user_metadata")
    bool anonyme = false;

    static Utilisateur depuisJson(const Json &u);
    Json versJson() const;
};

struct Session
{
    QString jetonAcces;
    QString jetonRafraichissement;
    qint64 expireA = 0; // seconds since 1970 (UTC)
    Utilisateur utilisateur;

    // Expired, or expiring within marge seconds (by Horloge).
    bool expiree(qint64 marge = 0) const;
    static std::optional<Session> depuisJson(const Json &s); // nullopt when incomplete
    Json versJson() const;
};

// Where the client keeps its session between runs. The default keeps it in
// the preferences store under its own entry; another place (an OS keychain)
// only needs these three calls.
class StockageSession
{
public:
    virtual ~StockageSession() = default;
    virtual std::optional<Session> lire() = 0;
    virtual void ecrire(const Session &session) = 0;
    virtual void effacer() = 0;
};

class StockageSessionPreferences : public StockageSession
{
public:
    static QString cle(); // the preferences entry ("session_backend")
    std::optional<Session> lire() override;
    void ecrire(const Session &session) override;
    void effacer() override;
};

// What a sign-up gives: the user, and a session unless the service asks for
// the e-mail address to be confirmed first.
struct ReponseInscription
{
    Utilisateur utilisateur;
    std::optional<Session> session;
};

// Changes asked of the current user; unset fields are left alone.
struct ChangementsUtilisateur
{
    std::optional<QString> motDePasse;
    std::optional<QString> email;
    std::optional<Json> metadonnees; // merged by the service into the stored metadata
};

// One request on a table, built step by step then run:
//   db.table("organisations").select("id, nom, logo:config->>logo, types_organisation(code, nom)")
//     .eq("id", id).order("nom").range(0, 999).executer()
// The builder copies what it is given; running it does not need the builder
// to stay alive.
class Requete
{
public:
    enum class Doublons { Ignorer, Fusionner };

    Requete(Backend *backend, QString table);

    // Columns read back: for a select, the columns of the rows; after insert,
    // upsert, update or supprimer, the columns of the rows returned (without
    // select() those return nothing). Accepts "*", "a, b", aliases
    // ("logo:config->>logo") and embedded tables ("types_organisation(code, nom)").
    Requete &select(const QString &colonnes = QStringLiteral("*"));

    // Filters (all must hold). Values are given as JSON (texts, numbers,
    // booleans); they travel as text.
    Requete &eq(const QString &colonne, const Json &valeur);
    Requete &neq(const QString &colonne, const Json &valeur);
    Requete &gt(const QString &colonne, const Json &valeur);
    Requete &gte(const QString &colonne, const Json &valeur);
    Requete &lt(const QString &colonne, const Json &valeur);
    Requete &lte(const QString &colonne, const Json &valeur);
    Requete &in(const QString &colonne, const Json &valeurs); // a list
    Requete &estNul(const QString &colonne, bool nul = true); // is.null / not.is.null

    // Order: ascending or descending, empty values last unless videsEnPremier.
    Requete &order(const QString &colonne, bool croissant = true, bool videsEnPremier = false);
    // Rows de..a included (0-based), or the first n rows.
    Requete &range(qint64 de, qint64 a);
    Requete &limit(qint64 n);
    // The request fails (ErreurReseau, genre Delai) when its whole answer has
    // not come ms ms after it was run; 0: the bound in force, else 120 s.
    Requete &delaiTransfert(int ms);

    // Writes. A list of maps or one map.
    Requete &insert(const Json &lignes);
    // Rows whose key (surConflit, else the primary key) already exists are
    // left untouched (Ignorer) or take the new values (Fusionner).
    Requete &upsert(const Json &lignes, Doublons doublons = Doublons::Fusionner, const QString &surConflit = {});
    Requete &update(const Json &valeurs); // restrict it with filters
    Requete &supprimer(); // restrict it with filters

    // Runs the request: the list of rows (empty for a write without select()).
    QCoro::Task<Json> executer() const;
    // The rows executer() then gives come as a block of rows
    // (base/lignes_compactes.h) instead of a list: a long read kept in
    // memory at about the size of its text.
    Requete &enBloc();
    // Exactly one row (a map); otherwise ErreurBackend with code "PGRST116".
    QCoro::Task<Json> single() const;
    // One row (a map) or null; two or more: ErreurBackend "PGRST116".
    QCoro::Task<Json> maybeSingle() const;

    // What the request sends (for the client and its tests).
    enum class Verbe { Lire, Inserer, MettreAJour, Supprimer };
    struct Donnees
    {
        QString table;
        Verbe verbe = Verbe::Lire;
        std::optional<QString> colonnes;
        QList<QPair<QString, QString>> filtres; // (column, "op.value")
        QStringList ordres; // "col.asc.nullslast"
        std::optional<qint64> decalage, limite;
        Json corps;
        bool upsert = false;
        Doublons doublons = Doublons::Fusionner;
        QString surConflit;
        int delaiTransfertMs = 0;
        bool enBloc = false;
    };
    const Donnees &donnees() const { return m_d; }

private:
    Requete &filtre(const QString &colonne, const QString &operation);
    // The client it was made by, or none once that client is gone: a
    // request built before a wait may run after the client was replaced
    // (a test's server stopped, the program closing).
    Backend *client() const;

    QPointer<QObject> m_backend;
    Donnees m_d;
};

class Backend : public QObject
{
    Q_OBJECT
public:
    // How far a sign-out reaches: this device, the user's other sessions, or all.
    enum class Portee { Locale, Autres, Globale };
    // What the authentication-state signal reports.
    enum class Evenement { SessionInitiale, Connexion, Deconnexion, JetonRafraichi, UtilisateurModifie };
    Q_ENUM(Evenement)

    // Without a storage, the session lives in the preferences store.
    explicit Backend(
        ReglagesBackend reglages, std::unique_ptr<StockageSession> stockage = {}, QObject *parent = nullptr);
    ~Backend() override;

    // The program's client (appli::db() returns it); made from
    // ReglagesBackend::lire() on first use when none was installed.
    static Backend &principal();
    static void installer(std::unique_ptr<Backend> backend);
    static bool estInstalle();

    const ReglagesBackend &reglages() const { return m_reglages; }
    // Sends d as it is (no key, no token) through the client's connection
    // and gives the answer; throws ErreurReseau when the network module
    // is missing. The connection is made at the first request: a start
    // that sends none (no session, the sign-in page) loads no network.
    QCoro::Task<reseau_module::Reponse> transmettre(reseau_module::Demande d) const;

    // Restores the stored session and refreshes it when its token has
    // expired; emits SessionInitiale. A refresh refused by the service signs
    // out; a refresh without an answer keeps the session for later.
    QCoro::Task<> initialiser();

    // --- Authentication ----------------------------------------------------
    const std::optional<Session> &session() const { return m_session; }
    std::optional<Utilisateur> utilisateur() const;

    QCoro::Task<ReponseInscription> inscrire(QString email, QString motDePasse, Json metadonnees = Json::object());
    QCoro::Task<Session> connecter(QString email, QString motDePasse);
    QCoro::Task<Session> connecterAnonyme(Json metadonnees = Json::object());
    // Sends a recovery code to the address.
    QCoro::Task<> demanderCodeRecuperation(QString email);
    // Checks a one-time code (type "recovery" unless told) and signs in.
    QCoro::Task<Session> verifierCode(QString email, QString code, QString type = QStringLiteral("recovery"));
    QCoro::Task<Utilisateur> modifierUtilisateur(ChangementsUtilisateur changements);
    // Locale: this device only. Autres: the other sessions, this one stays.
    // The local session is forgotten even when the service cannot be reached
    // (except for Autres, which changes nothing here).
    QCoro::Task<> deconnecter(Portee portee = Portee::Locale);
    QCoro::Task<Session> rafraichirSession();

    // --- Tables and procedures -------------------------------------------------
    Requete table(const QString &nom) { return Requete(this, nom); }
    // Calls procedure nom with named parameters; gives its result as JSON
    // (null for a procedure that returns nothing). delaiTransfertMs: as
    // Requete::delaiTransfert.
    QCoro::Task<Json> rpc(QString nom, Json parametres = Json::object(), int delaiTransfertMs = 0);

    // Runs a built request (what Requete::executer calls). With total, a
    // read also asks for the number of rows it matches in all, whatever its
    // range, which *total receives (-1 when the answer does not say): the
    // room for a long paged read can then be taken once.
    QCoro::Task<Json> executer(Requete::Donnees d, bool objetUnique, qint64 *total = nullptr);

signals:
    void etatAuth(Backend::Evenement evenement);

private:
    struct Reponse
    {
        int statut = 0;
        QByteArray corps;
        QList<QPair<QByteArray, QByteArray>> entetes;
    };
    struct Rafraichissement;
    QCoro::Task<Reponse> envoyer(QByteArray methode, QString chemin, QList<QPair<QByteArray, QByteArray>> entetes,
        QByteArray corps, int delaiTransfertMs = 0);
    QCoro::Task<> jetonFrais();
    QCoro::Task<Session> demanderSession(QString chemin, Json corps, Evenement evenement);
    void adopter(Session session, Evenement evenement);
    void oublier();
    QByteArray jetonPorteur() const;

    ReglagesBackend m_reglages;
    std::unique_ptr<StockageSession> m_stockage;
    mutable QObject *m_reseau = nullptr; // the network module's client
    std::optional<Session> m_session;
    std::shared_ptr<Rafraichissement> m_rafraichissement; // a refresh in progress, shared by its waiters
};
