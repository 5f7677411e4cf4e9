#include "platform/trousseau.h"

#include "base/asynchrone.h"
#include "base/erreurs.h"

#ifdef NUVRA_AVEC_TROUSSEAU
#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>
#endif

#include <QFileInfo>
#include <QTimer>

bool StockageSessionTrousseau::sansServicePossible(const QString &adresseBus, bool socketBus, const QString &affichageX11)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    return adresseBus.trimmed().isEmpty() && !socketBus && affichageX11.trimmed().isEmpty();
#else
    Q_UNUSED(adresseBus)
    Q_UNUSED(socketBus)
    Q_UNUSED(affichageX11)
    return false;
#endif
}

QString StockageSessionTrousseau::service() { return QStringLiteral("Nuvra"); }
QString StockageSessionTrousseau::cle() { return QStringLiteral("session"); }

StockageSessionTrousseau::StockageSessionTrousseau(std::optional<Session> lue) : m_session(std::move(lue)) {}

std::optional<Session> StockageSessionTrousseau::lire() { return m_session; }

#ifdef NUVRA_AVEC_TROUSSEAU

namespace {

enum class IssueTrousseau { Lue, Absente, SansService, Refusee };

struct Lecture
{
    IssueTrousseau issue = IssueTrousseau::Refusee;
    QString texte;
};

// This desktop's own answer to sansServicePossible.
bool sansServiceIci()
{
    const QString dossier = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool socket = !dossier.isEmpty() && QFileInfo::exists(dossier + QStringLiteral("/bus"));
    return StockageSessionTrousseau::sansServicePossible(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), socket,
                                                         qEnvironmentVariable("DISPLAY"));
}

QCoro::Task<Lecture> lireEntree()
{
    // No store could answer: what the library would say after trying.
    if (sansServiceIci())
        co_return Lecture{IssueTrousseau::SansService, QString()};
    auto *job = new QKeychain::ReadPasswordJob(StockageSessionTrousseau::service());
    job->setAutoDelete(false);
    job->setKey(StockageSessionTrousseau::cle());
    QPointer<QKeychain::ReadPasswordJob> garde(job);
    // Started from the event loop so the wait below is in place first.
    QTimer::singleShot(0, job, [job] { job->start(); });
    Lecture l;
    // A store that never answers is treated as refusing access.
    const auto fini = co_await qCoro(job, &QKeychain::Job::finished, std::chrono::seconds(10));
    if (!fini || !garde) {
        if (garde)
            garde->deleteLater();
        co_return l;
    }
    switch (job->error()) {
    case QKeychain::NoError:
        l.issue = IssueTrousseau::Lue;
        l.texte = job->textData();
        break;
    case QKeychain::EntryNotFound:
        l.issue = IssueTrousseau::Absente;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError: // what the library reports when no service is reachable
        l.issue = IssueTrousseau::SansService;
        break;
    default:
        l.issue = IssueTrousseau::Refusee;
    }
    job->deleteLater();
    co_return l;
}

void ecrireEntree(const QString &texte)
{
    auto *job = new QKeychain::WritePasswordJob(StockageSessionTrousseau::service());
    job->setKey(StockageSessionTrousseau::cle());
    job->setTextData(texte);
    job->start(); // jobs run one after the other, in the order started
}

void effacerEntree()
{
    auto *job = new QKeychain::DeletePasswordJob(StockageSessionTrousseau::service());
    job->setKey(StockageSessionTrousseau::cle());
    job->start();
}

} // namespace

QCoro::Task<std::unique_ptr<StockageSession>> StockageSessionTrousseau::ouvrir()
{
    const Lecture l = co_await lireEntree();
    switch (l.issue) {
    case IssueTrousseau::SansService:
        co_return std::make_unique<StockageSessionPreferences>();
    case IssueTrousseau::Refusee:
        co_return std::make_unique<StockageSessionMemoire>();
    case IssueTrousseau::Lue:
    case IssueTrousseau::Absente:
        break;
    }
    std::optional<Session> session;
    if (l.issue == IssueTrousseau::Lue) {
        try {
            session = Session::depuisJson(json::decoder(l.texte));
        } catch (const ErreurDecodage &) {
            // An unreadable entry is no session: the user signs in again.
        }
    }
    // A session that an older run kept in the preferences store moves into
    // the credential store and leaves the preferences.
    StockageSessionPreferences ancienne;
    if (std::optional<Session> dansPreferences = ancienne.lire()) {
        if (!session)
            session = dansPreferences;
        try {
            ancienne.effacer();
        } catch (const Erreur &) {
        }
    }
    auto stockage = std::make_unique<StockageSessionTrousseau>(session);
    if (session && l.issue != IssueTrousseau::Lue)
        stockage->ecrire(*session);
    co_return stockage;
}

void StockageSessionTrousseau::ecrire(const Session &session)
{
    m_session = session;
    ecrireEntree(qs(json::encoder(session.versJson())));
}

void StockageSessionTrousseau::effacer()
{
    m_session.reset();
    effacerEntree();
}

#else

QCoro::Task<std::unique_ptr<StockageSession>> StockageSessionTrousseau::ouvrir()
{
    // Built without a credential-store library: the preferences store.
    co_return std::make_unique<StockageSessionPreferences>();
}

void StockageSessionTrousseau::ecrire(const Session &session) { m_session = session; }
void StockageSessionTrousseau::effacer() { m_session.reset(); }

#endif
