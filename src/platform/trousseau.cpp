#include "platform/trousseau.h"

#include "base/asynchrone.h"
#include "base/erreurs.h"

#ifdef NUVRA_AVEC_TROUSSEAU
#include "platform/bibliotheque_differee.h"
#include "platform/trousseau_module.h"

#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>

#include <QCoreApplication>
#endif

#include <QFileInfo>
#include <QTimer>

bool StockageSessionTrousseau::sansServicePossible(
    const QString &adresseBus, bool socketBus, const QString &affichageX11)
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

QString StockageSessionTrousseau::service()
{
    return QStringLiteral("Nuvra");
}
QString StockageSessionTrousseau::cle()
{
    return QStringLiteral("session");
}

StockageSessionTrousseau::StockageSessionTrousseau(std::optional<Session> lue) : m_session(std::move(lue)) {}

std::optional<Session> StockageSessionTrousseau::lire()
{
    return m_session;
}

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
    return StockageSessionTrousseau::sansServicePossible(
        qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), socket, qEnvironmentVariable("DISPLAY"));
}

// What a read answered with the library's code e.
IssueTrousseau issue(int e)
{
    switch (e) {
    case QKeychain::NoError: return IssueTrousseau::Lue;
    case QKeychain::EntryNotFound: return IssueTrousseau::Absente;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError: // what the library reports when no service is reachable
        return IssueTrousseau::SansService;
    default: return IssueTrousseau::Refusee;
    }
}

QCoro::Task<Lecture> lireEntree()
{
    // No store could answer: what the library would say after trying.
    if (sansServiceIci())
        co_return Lecture{IssueTrousseau::SansService, QString()};
    // Without its module the store cannot be reached: a session for this
    // run only, as when it refuses (never the preferences store, which
    // would keep a lasting secret in the clear).
    const trousseau_module::Fonctions *f = nullptr;
    try {
        f = &trousseau_module::fonctions();
    } catch (const Erreur &) {
        co_return Lecture{};
    }
    // The answer, kept apart from this frame: a store that answers after
    // the wait below has ended finds it still there.
    auto reponse = std::make_shared<std::optional<std::pair<int, QString>>>();
    auto *reveil = new QTimer;
    reveil->setSingleShot(true);
    QPointer<QTimer> garde(reveil);
    f->lire(StockageSessionTrousseau::service(), StockageSessionTrousseau::cle(),
        [reponse, garde](int e, const QString &t) {
            *reponse = std::make_pair(e, t);
            if (garde)
                garde->start(0);
        });
    // A store that never answers is treated as refusing access.
    co_await qCoro(reveil, &QTimer::timeout, std::chrono::seconds(10));
    reveil->deleteLater();
    Lecture l;
    if (!*reponse)
        co_return l;
    l.issue = issue((*reponse)->first);
    if (l.issue == IssueTrousseau::Lue)
        l.texte = (*reponse)->second;
    co_return l;
}

void ecrireEntree(const QString &texte)
{
    try {
        trousseau_module::fonctions().ecrire(
            StockageSessionTrousseau::service(), StockageSessionTrousseau::cle(), texte);
    } catch (const Erreur &) {
        // Without its module nothing was read from the store either: the
        // session lives in memory for this run.
    }
}

void effacerEntree()
{
    try {
        trousseau_module::fonctions().effacer(StockageSessionTrousseau::service(), StockageSessionTrousseau::cle());
    } catch (const Erreur &) {}
}

} // namespace

QCoro::Task<std::unique_ptr<StockageSession>> StockageSessionTrousseau::ouvrir()
{
    const Lecture l = co_await lireEntree();
    switch (l.issue) {
    case IssueTrousseau::SansService: co_return std::make_unique<StockageSessionPreferences>();
    case IssueTrousseau::Refusee: co_return std::make_unique<StockageSessionMemoire>();
    case IssueTrousseau::Lue:
    case IssueTrousseau::Absente: break;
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
        } catch (const Erreur &) {}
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

const trousseau_module::Fonctions &trousseau_module::fonctions()
{
    static ModuleProgramme<Fonctions> module("nuvra_trousseau", QStringLiteral("du trousseau d'identifiants"));
    return module.fonctions();
}

#else

QCoro::Task<std::unique_ptr<StockageSession>> StockageSessionTrousseau::ouvrir()
{
    // Built without a credential-store library: the preferences store.
    co_return std::make_unique<StockageSessionPreferences>();
}

void StockageSessionTrousseau::ecrire(const Session &session)
{
    m_session = session;
}
void StockageSessionTrousseau::effacer()
{
    m_session.reset();
}

#endif
