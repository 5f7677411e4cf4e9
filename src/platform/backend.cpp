#include "platform/backend.h"

#include "platform/backend_interne.h"
#include "platform/echeance_appels.h"

#include "base/asynchrone.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "platform/preferences.h"

#include "platform/bibliotheque_differee.h"
#include "platform/reseau_module.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <limits>
#include <memory>

// --- Settings ------------------------------------------------------------------

QString ReglagesBackend::cheminFichier()
{
    const QString nomme = qEnvironmentVariable("NUVRA_BACKEND_REGLAGES");
    if (!nomme.isEmpty())
        return nomme;
    const QString dossier = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dossier).filePath(QStringLiteral("backend.json"));
}

Json ReglagesBackend::document()
{
    QFile f(cheminFichier());
    if (!f.open(QIODevice::ReadOnly))
        return Json::object();
    // A damaged settings file is the same as none: the client then reports
    // that the backend cannot be reached.
    try {
        Json doc = json::decoder(f.readAll().toStdString());
        return doc.is_object() ? doc : Json::object();
    } catch (const ErreurDecodage &) {
        return Json::object();
    }
}

ReglagesBackend ReglagesBackend::lire()
{
    ReglagesBackend r;
    const Json doc = document();
    r.adresse = json::texte(doc, "adresse");
    r.cle = json::texte(doc, "cle");
    const QString schema = json::texte(doc, "schema");
    if (!schema.isEmpty())
        r.schema = schema;
    const QString adresse = qEnvironmentVariable("NUVRA_BACKEND_URL");
    const QString cle = qEnvironmentVariable("NUVRA_BACKEND_CLE");
    if (!adresse.isEmpty())
        r.adresse = adresse;
    if (!cle.isEmpty())
        r.cle = cle;
    while (r.adresse.endsWith(QLatin1Char('/')))
        r.adresse.chop(1);
    return r;
}

// --- Users and sessions ----------------------------------------------------------

Utilisateur Utilisateur::depuisJson(const Json &u)
{
    Utilisateur r;
    r.id = json::texte(u, "id");
    r.email = json::texte(u, "email");
    r.metadonnees = json::carte(u, "user_metadata");
    r.anonyme = json::booleen(u, "is_anonymous");
    return r;
}

Json Utilisateur::versJson() const
{
    Json u = Json::object();
    u["id"] = u8(id);
    u["email"] = u8(email);
    u["user_metadata"] = metadonnees.is_object() ? metadonnees : Json::object();
    u["is_anonymous"] = anonyme;
    return u;
}

bool Session::expiree(qint64 marge) const
{
    return Horloge::epochMs() / 1000 + marge >= expireA;
}

std::optional<Session> Session::depuisJson(const Json &s)
{
    Session r;
    r.jetonAcces = json::texte(s, "access_token");
    r.jetonRafraichissement = json::texte(s, "refresh_token");
    r.expireA = json::entier(s, "expires_at");
    if (r.expireA <= 0 && json::entier(s, "expires_in") > 0)
        r.expireA = Horloge::epochMs() / 1000 + json::entier(s, "expires_in");
    r.utilisateur = Utilisateur::depuisJson(json::carte(s, "user"));
    if (r.jetonAcces.isEmpty() || r.utilisateur.id.isEmpty())
        return std::nullopt;
    return r;
}

Json Session::versJson() const
{
    Json s = Json::object();
    s["access_token"] = u8(jetonAcces);
    s["refresh_token"] = u8(jetonRafraichissement);
    s["expires_at"] = expireA;
    s["user"] = utilisateur.versJson();
    return s;
}

QString StockageSessionPreferences::cle()
{
    return QStringLiteral("session_backend");
}

std::optional<Session> StockageSessionPreferences::lire()
{
    try {
        const auto texte = Preferences::instance().texte(cle());
        if (!texte)
            return std::nullopt;
        return Session::depuisJson(json::decoder(*texte));
    } catch (const Erreur &) {
        // An unreadable entry is no session: the user signs in again.
        return std::nullopt;
    }
}

void StockageSessionPreferences::ecrire(const Session &session)
{
    Preferences::instance().ecrireTexte(cle(), qs(json::encoder(session.versJson())));
}

void StockageSessionPreferences::effacer()
{
    Preferences::instance().retirer(cle());
}

// --- The client ------------------------------------------------------------------

using namespace backend_interne;

namespace {

std::unique_ptr<Backend> &principalPtr()
{
    static std::unique_ptr<Backend> p;
    return p;
}

// The message of the authentication service's error bodies, whatever their
// generation: {msg}, {message}, {error_description}, {error}.
ErreurAuth erreurAuth(int statut, const QByteArray &corps)
{
    Json doc;
    try {
        doc = json::decoder(corps.toStdString());
    } catch (const ErreurDecodage &) {}
    QString message, code;
    if (doc.is_object()) {
        for (const char *k : {"msg", "message", "error_description", "error"}) {
            message = json::commeTexte(doc.value(k, Json()));
            if (!message.isEmpty())
                break;
        }
        code = json::texte(doc, "error_code");
        if (code.isEmpty() && doc.contains("error") && doc["error"].is_string())
            code = json::texte(doc, "error");
    }
    if (message.isEmpty())
        message = extrait(corps);
    if (message.isEmpty())
        message = QString::number(statut);
    return ErreurAuth(message, statut, code);
}

} // namespace

struct Backend::Rafraichissement
{
    asynchrone::Signal signal;
    std::optional<Session> session;
    std::exception_ptr erreur;
};

Backend::Backend(ReglagesBackend reglages, std::unique_ptr<StockageSession> stockage, QObject *parent)
    : QObject(parent), m_reglages(std::move(reglages)), m_stockage(std::move(stockage))
{
    if (!m_stockage)
        m_stockage = std::make_unique<StockageSessionPreferences>();
    // The stored session is taken at once, so a user who signed in before
    // is known before initialiser() has checked the token.
    m_session = m_stockage->lire();
}

Backend::~Backend()
{
    // Cut the requests still waiting while the client is whole, so their
    // callers resume with a network failure instead of a dangling client.
    if (m_reseau)
        reseau_module::fonctions().couper(m_reseau);
}

QCoro::Task<reseau_module::Reponse> Backend::transmettre(reseau_module::Demande d) const
{
    struct Attente
    {
        asynchrone::Signal reveil;
        std::optional<reseau_module::Reponse> reponse;
    };
    const reseau_module::Fonctions *f = nullptr;
    try {
        f = &reseau_module::fonctions();
    } catch (const Erreur &e) {
        // The module missing beside the program: no request can leave.
        throw ErreurReseau(e.texte(), ErreurReseau::Genre::Autre);
    }
    if (!m_reseau)
        m_reseau = f->creerClient(const_cast<Backend *>(this));
    auto attente = std::make_shared<Attente>();
    f->envoyer(m_reseau, d, [attente](const reseau_module::Reponse &r) {
        attente->reponse = r;
        attente->reveil.declencher();
    });
    if (!attente->reponse)
        co_await qCoro(&attente->reveil, &asynchrone::Signal::fini);
    co_return std::move(*attente->reponse);
}

Backend &Backend::principal()
{
    if (!principalPtr())
        principalPtr() = std::make_unique<Backend>(ReglagesBackend::lire());
    return *principalPtr();
}

void Backend::installer(std::unique_ptr<Backend> backend)
{
    principalPtr() = std::move(backend);
}
bool Backend::estInstalle()
{
    return principalPtr() != nullptr;
}

std::optional<Utilisateur> Backend::utilisateur() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->utilisateur;
}

QByteArray Backend::jetonPorteur() const
{
    return (m_session ? m_session->jetonAcces : m_reglages.cle).toUtf8();
}

// --- Bounds of the calls ------------------------------------------------------------

namespace {
QDeadlineTimer &echeanceEnVigueur()
{
    // The UI thread's calls only; another thread starts its own.
    static thread_local QDeadlineTimer e(QDeadlineTimer::Forever);
    return e;
}
} // namespace

EcheanceAppels::EcheanceAppels(QDeadlineTimer echeance) : m_precedente(echeanceEnVigueur())
{
    if (echeance.deadlineNSecs() < m_precedente.deadlineNSecs())
        echeanceEnVigueur() = echeance;
}

EcheanceAppels::~EcheanceAppels()
{
    echeanceEnVigueur() = m_precedente;
}

QDeadlineTimer EcheanceAppels::courante()
{
    return echeanceEnVigueur();
}

QDeadlineTimer EcheanceAppels::pour(int ms)
{
    const QDeadlineTimer enVigueur = courante();
    if (ms <= 0)
        return enVigueur;
    const QDeadlineTimer propre(ms);
    return propre.deadlineNSecs() < enVigueur.deadlineNSecs() ? propre : enVigueur;
}

// A request's own time-out counts from the call's start (the caller gives
// what is left of it); without one, the moment in force bounds it, read
// before the first wait.
QCoro::Task<Backend::Reponse> Backend::envoyer(QByteArray methode, QString chemin,
    QList<QPair<QByteArray, QByteArray>> entetes, QByteArray corps, int delaiTransfertMs)
{
    const QDeadlineTimer echeance =
        delaiTransfertMs > 0 ? QDeadlineTimer(delaiTransfertMs) : EcheanceAppels::courante();
    if (m_reglages.adresse.isEmpty())
        throw ErreurReseau(QStringLiteral("Adresse du serveur non réglée"), ErreurReseau::Genre::AucuneConnexion);
    reseau_module::Demande d;
    d.methode = methode;
    d.url = QUrl(m_reglages.adresse + chemin, QUrl::StrictMode);
    d.entetes = {{QByteArrayLiteral("apikey"), m_reglages.cle.toUtf8()},
        {QByteArrayLiteral("Authorization"), "Bearer " + jetonPorteur()}};
    if (!corps.isEmpty() || methode != "GET")
        d.entetes.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    d.entetes += entetes;
    d.corps = std::move(corps);
    if (!echeance.isForever()) {
        // A bound already past (a token refresh took it all) sends nothing.
        const qint64 reste = echeance.remainingTime();
        if (reste <= 0)
            throw ErreurReseau(QStringLiteral("délai dépassé"), ErreurReseau::Genre::Delai);
        d.delaiTransfertMs = int(qMin<qint64>(reste, std::numeric_limits<int>::max()));
    }
    // The client may be destroyed while the request waits (the application
    // closing with a download under way): its requests are then cut, and
    // nothing of the client may be touched.
    const QPointer<Backend> clientVivant(this);
    reseau_module::Reponse reponse = co_await transmettre(std::move(d));
    if (!clientVivant)
        throw ErreurReseau(QStringLiteral("Connexion fermée"), ErreurReseau::Genre::Coupure);
    if (!reponse.recue)
        throw ErreurReseau(reponse.texteErreur, reponse.genre);
    Reponse r;
    r.statut = reponse.statut;
    r.corps = std::move(reponse.corps);
    r.entetes = std::move(reponse.entetes);
    co_return r;
}

// --- Authentication --------------------------------------------------------------

void Backend::adopter(Session session, Evenement evenement)
{
    m_session = std::move(session);
    m_stockage->ecrire(*m_session);
    emit etatAuth(evenement);
}

void Backend::oublier()
{
    const bool avait = m_session.has_value();
    m_session.reset();
    m_stockage->effacer();
    if (avait)
        emit etatAuth(Evenement::Deconnexion);
}

QCoro::Task<Session> Backend::demanderSession(QString chemin, Json corps, Evenement evenement)
{
    const Reponse r = co_await envoyer(QByteArrayLiteral("POST"), QStringLiteral("/auth/v1") + chemin, {},
        QByteArray::fromStdString(json::encoder(corps)));
    if (r.statut >= 300)
        throw erreurAuth(r.statut, r.corps);
    auto session = Session::depuisJson(decoderReponse(r.corps));
    if (!session)
        throw ErreurAuth(QStringLiteral("Réponse de connexion incomplète"), r.statut);
    adopter(*session, evenement);
    co_return *session;
}

QCoro::Task<ReponseInscription> Backend::inscrire(QString email, QString motDePasse, Json metadonnees)
{
    Json corps = Json::object();
    corps["email"] = u8(email);
    corps["password"] = u8(motDePasse);
    corps["data"] = metadonnees.is_object() ? metadonnees : Json::object();
    const Reponse r = co_await envoyer(QByteArrayLiteral("POST"), QStringLiteral("/auth/v1/signup"), {},
        QByteArray::fromStdString(json::encoder(corps)));
    if (r.statut >= 300)
        throw erreurAuth(r.statut, r.corps);
    const Json doc = decoderReponse(r.corps);
    ReponseInscription resultat;
    // With a session when the address needs no confirmation; the user alone otherwise.
    if (auto session = Session::depuisJson(doc)) {
        resultat.utilisateur = session->utilisateur;
        resultat.session = session;
        adopter(*session, Evenement::Connexion);
    } else {
        resultat.utilisateur = Utilisateur::depuisJson(doc.contains("user") ? json::carte(doc, "user") : doc);
        if (resultat.utilisateur.id.isEmpty())
            throw ErreurAuth(QStringLiteral("Réponse d'inscription incomplète"), r.statut);
    }
    co_return resultat;
}

QCoro::Task<Session> Backend::connecter(QString email, QString motDePasse)
{
    return demanderSession(QStringLiteral("/token?grant_type=password"),
        Json{{"email", u8(email)}, {"password", u8(motDePasse)}}, Evenement::Connexion);
}

QCoro::Task<Session> Backend::connecterAnonyme(Json metadonnees)
{
    return demanderSession(QStringLiteral("/signup"),
        Json{{"data", metadonnees.is_object() ? metadonnees : Json::object()}}, Evenement::Connexion);
}

QCoro::Task<> Backend::demanderCodeRecuperation(QString email)
{
    Json corps = Json::object();
    corps["email"] = u8(email);
    const Reponse r = co_await envoyer(QByteArrayLiteral("POST"), QStringLiteral("/auth/v1/recover"), {},
        QByteArray::fromStdString(json::encoder(corps)));
    if (r.statut >= 300)
        throw erreurAuth(r.statut, r.corps);
}

QCoro::Task<Session> Backend::verifierCode(QString email, QString code, QString type)
{
    return demanderSession(QStringLiteral("/verify"),
        Json{{"type", u8(type)}, {"email", u8(email)}, {"token", u8(code)}}, Evenement::Connexion);
}

QCoro::Task<Utilisateur> Backend::modifierUtilisateur(ChangementsUtilisateur changements)
{
    if (!m_session)
        throw ErreurAuth(QStringLiteral("Auth session missing!"), 401);
    co_await jetonFrais();
    Json corps = Json::object();
    if (changements.motDePasse)
        corps["password"] = u8(*changements.motDePasse);
    if (changements.email)
        corps["email"] = u8(*changements.email);
    if (changements.metadonnees)
        corps["data"] = *changements.metadonnees;
    const Reponse r = co_await envoyer(
        QByteArrayLiteral("PUT"), QStringLiteral("/auth/v1/user"), {}, QByteArray::fromStdString(json::encoder(corps)));
    if (r.statut >= 300)
        throw erreurAuth(r.statut, r.corps);
    const Utilisateur u = Utilisateur::depuisJson(decoderReponse(r.corps));
    if (u.id.isEmpty())
        throw ErreurAuth(QStringLiteral("Réponse incomplète du service de connexion"), r.statut);
    if (m_session && m_session->utilisateur.id == u.id) {
        Session s = *m_session;
        s.utilisateur = u;
        adopter(s, Evenement::UtilisateurModifie);
    }
    co_return u;
}

QCoro::Task<> Backend::deconnecter(Portee portee)
{
    if (!m_session)
        co_return;
    const QString scope = portee == Portee::Locale ? QStringLiteral("local")
        : portee == Portee::Autres                 ? QStringLiteral("others")
                                                   : QStringLiteral("global");
    std::exception_ptr echec;
    try {
        const Reponse r =
            co_await envoyer(QByteArrayLiteral("POST"), QStringLiteral("/auth/v1/logout?scope=") + scope, {}, {});
        // 401/403/404: the session is already gone on the service's side.
        if (r.statut >= 300 && r.statut != 401 && r.statut != 403 && r.statut != 404)
            throw erreurAuth(r.statut, r.corps);
    } catch (...) {
        echec = std::current_exception();
    }
    // Signing this device out must work without a network: the session is
    // forgotten here whatever the service said. Ending every session is
    // reported as failed when the service did not confirm it, and the
    // device stays signed in so the user can try again.
    if (portee == Portee::Locale) {
        oublier();
        co_return;
    }
    if (echec)
        std::rethrow_exception(echec);
    if (portee == Portee::Globale)
        oublier();
}

QCoro::Task<Session> Backend::rafraichirSession()
{
    // Concurrent callers share one refresh: the service rotates the refresh
    // token, so a second request with the same token would be refused.
    if (auto enCours = m_rafraichissement) {
        if (!enCours->signal.emis)
            co_await qCoro(&enCours->signal, &asynchrone::Signal::fini);
        if (enCours->erreur)
            std::rethrow_exception(enCours->erreur);
        co_return *enCours->session;
    }
    if (!m_session || m_session->jetonRafraichissement.isEmpty())
        throw ErreurAuth(QStringLiteral("Auth session missing!"), 401);
    auto etat = std::make_shared<Rafraichissement>();
    m_rafraichissement = etat;
    const QString jeton = m_session->jetonRafraichissement;
    try {
        Json corps = Json::object();
        corps["refresh_token"] = u8(jeton);
        const Reponse r =
            co_await envoyer(QByteArrayLiteral("POST"), QStringLiteral("/auth/v1/token?grant_type=refresh_token"), {},
                QByteArray::fromStdString(json::encoder(corps)));
        if (r.statut >= 300) {
            // A refused refresh token will never work again: sign out.
            if (r.statut < 500)
                oublier();
            throw erreurAuth(r.statut, r.corps);
        }
        auto session = Session::depuisJson(decoderReponse(r.corps));
        if (!session)
            throw ErreurAuth(QStringLiteral("Réponse de connexion incomplète"), r.statut);
        adopter(*session, Evenement::JetonRafraichi);
        etat->session = session;
    } catch (...) {
        etat->erreur = std::current_exception();
    }
    m_rafraichissement.reset();
    etat->signal.declencher();
    if (etat->erreur)
        std::rethrow_exception(etat->erreur);
    co_return *etat->session;
}

// Before a request: a token that expires within a minute is refreshed. A
// refusal signs out (the request then goes without a user); no answer
// fails the request.
QCoro::Task<> Backend::jetonFrais()
{
    if (!m_session || !m_session->expiree(60) || m_session->jetonRafraichissement.isEmpty())
        co_return;
    try {
        co_await rafraichirSession();
    } catch (const ErreurAuth &) {}
}

QCoro::Task<> Backend::initialiser()
{
    if (m_session && m_session->expiree(60)) {
        try {
            co_await rafraichirSession();
        } catch (const ErreurAuth &) {
            // refused: already signed out
        } catch (const Erreur &) {
            // No answer: keep the session; the application works offline
            // and the token is refreshed before the next request.
        }
    }
    emit etatAuth(Evenement::SessionInitiale);
}

// --- The network module ----------------------------------------------------------

namespace reseau_module {

ModuleProgramme<Fonctions> &module()
{
    static ModuleProgramme<Fonctions> m("nuvra_reseau", QStringLiteral("de connexion au réseau"));
    return m;
}

} // namespace reseau_module
