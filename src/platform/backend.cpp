#include "platform/backend.h"

#include "core/erreurs.h"

#include <QNetworkAccessManager>

// First cut: the interface builds; the requests come next.

Requete::Requete(Backend *backend, QString table) : m_backend(backend) { m_d.table = std::move(table); }
Requete &Requete::select(const QString &c) { m_d.colonnes = c; return *this; }
Requete &Requete::filtre(const QString &colonne, const QString &operation) { m_d.filtres.append({colonne, operation}); return *this; }
Requete &Requete::eq(const QString &c, const Json &v) { return filtre(c, QStringLiteral("eq.") + json::enTexte(v)); }
Requete &Requete::neq(const QString &c, const Json &v) { return filtre(c, QStringLiteral("neq.") + json::enTexte(v)); }
Requete &Requete::gt(const QString &c, const Json &v) { return filtre(c, QStringLiteral("gt.") + json::enTexte(v)); }
Requete &Requete::gte(const QString &c, const Json &v) { return filtre(c, QStringLiteral("gte.") + json::enTexte(v)); }
Requete &Requete::lt(const QString &c, const Json &v) { return filtre(c, QStringLiteral("lt.") + json::enTexte(v)); }
Requete &Requete::lte(const QString &c, const Json &v) { return filtre(c, QStringLiteral("lte.") + json::enTexte(v)); }
Requete &Requete::in(const QString &c, const Json &) { return filtre(c, QStringLiteral("in.()")); }
Requete &Requete::estNul(const QString &c, bool nul) { return filtre(c, nul ? QStringLiteral("is.null") : QStringLiteral("not.is.null")); }
Requete &Requete::order(const QString &c, bool, bool) { m_d.ordres << c; return *this; }
Requete &Requete::range(qint64 de, qint64 a) { m_d.decalage = de; m_d.limite = a - de + 1; return *this; }
Requete &Requete::limit(qint64 n) { m_d.limite = n; return *this; }
Requete &Requete::insert(const Json &l) { m_d.verbe = Verbe::Inserer; m_d.corps = l; return *this; }
Requete &Requete::upsert(const Json &l, Doublons d, const QString &s) { m_d.verbe = Verbe::Inserer; m_d.corps = l; m_d.upsert = true; m_d.doublons = d; m_d.surConflit = s; return *this; }
Requete &Requete::update(const Json &v) { m_d.verbe = Verbe::MettreAJour; m_d.corps = v; return *this; }
Requete &Requete::supprimer() { m_d.verbe = Verbe::Supprimer; return *this; }
QCoro::Task<Json> Requete::executer() const { return m_backend->executer(m_d, false); }
QCoro::Task<Json> Requete::single() const { return m_backend->executer(m_d, true); }
QCoro::Task<Json> Requete::maybeSingle() const { return m_backend->executer(m_d, false); }

ReglagesBackend ReglagesBackend::lire() { return {}; }
QString ReglagesBackend::cheminFichier() { return {}; }
Utilisateur Utilisateur::depuisJson(const Json &) { return {}; }
Json Utilisateur::versJson() const { return Json::object(); }
bool Session::expiree(qint64) const { return true; }
std::optional<Session> Session::depuisJson(const Json &) { return std::nullopt; }
Json Session::versJson() const { return Json::object(); }
QString StockageSessionPreferences::cle() { return QStringLiteral("session_backend"); }
std::optional<Session> StockageSessionPreferences::lire() { return std::nullopt; }
void StockageSessionPreferences::ecrire(const Session &) {}
void StockageSessionPreferences::effacer() {}

namespace {
std::unique_ptr<Backend> &principalPtr()
{
    static std::unique_ptr<Backend> p;
    return p;
}
} // namespace

Backend::Backend(ReglagesBackend reglages, std::unique_ptr<StockageSession> stockage, QObject *parent)
    : QObject(parent), m_reglages(std::move(reglages)), m_stockage(std::move(stockage)),
      m_reseau(new QNetworkAccessManager(this))
{
    if (!m_stockage)
        m_stockage = std::make_unique<StockageSessionPreferences>();
}
Backend::~Backend() = default;
Backend &Backend::principal()
{
    if (!principalPtr())
        principalPtr() = std::make_unique<Backend>(ReglagesBackend::lire());
    return *principalPtr();
}
void Backend::installer(std::unique_ptr<Backend> backend) { principalPtr() = std::move(backend); }
bool Backend::estInstalle() { return principalPtr() != nullptr; }
std::optional<Utilisateur> Backend::utilisateur() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->utilisateur;
}
QCoro::Task<> Backend::initialiser() { co_return; }
QCoro::Task<ReponseInscription> Backend::inscrire(QString, QString, Json) { throw ErreurAuth(QStringLiteral("pas encore")); co_return {}; }
QCoro::Task<Session> Backend::connecter(QString, QString) { throw ErreurAuth(QStringLiteral("pas encore")); co_return {}; }
QCoro::Task<Session> Backend::connecterAnonyme(Json) { throw ErreurAuth(QStringLiteral("pas encore")); co_return {}; }
QCoro::Task<> Backend::demanderCodeRecuperation(QString) { co_return; }
QCoro::Task<Session> Backend::verifierCode(QString, QString, QString) { throw ErreurAuth(QStringLiteral("pas encore")); co_return {}; }
QCoro::Task<Utilisateur> Backend::modifierUtilisateur(ChangementsUtilisateur) { throw ErreurAuth(QStringLiteral("pas encore")); co_return {}; }
QCoro::Task<> Backend::deconnecter(Portee) { m_session.reset(); co_return; }
QCoro::Task<Session> Backend::rafraichirSession() { throw ErreurAuth(QStringLiteral("pas encore")); co_return {}; }
QCoro::Task<Json> Backend::rpc(QString, Json) { throw ErreurReseau(QStringLiteral("pas encore")); co_return {}; }
QCoro::Task<Json> Backend::executer(Requete::Donnees, bool) { throw ErreurReseau(QStringLiteral("pas encore")); co_return {}; }
