#pragma once
// The backend session kept in the system's credential store (Windows
// Credential Manager, the Secret Service on Linux) through QtKeychain. The
// session holds the refresh token, a lasting secret: it never goes to the
// preferences store when a credential store answers.
//
// The credential store answers asynchronously while the client's storage
// calls are synchronous, so ouvrir() reads the entry once before the client
// starts; later writes and removals are sent in order without waiting.

#include "platform/backend.h"

#include <memory>
#include <optional>

class StockageSessionTrousseau : public StockageSession
{
public:
    // Where the session goes on this device:
    // - a credential store that answers: a keychain storage (a session left
    //   in the preferences store by an older run moves into it);
    // - no credential store at all (no service, as on a test machine): the
    //   preferences store;
    // - a store that refuses access or does not answer in time: the session
    //   lives in memory only (signing in again at next start).
    static QCoro::Task<std::unique_ptr<StockageSession>> ouvrir();

    static QString service(); // "Nuvra"
    static QString cle(); // "session"

    // Whether no credential store can answer on this desktop, known without
    // asking one: on Linux and the other Unix desktops every store is a
    // D-Bus service of the session bus, and no bus can be reached without
    // its address (adresseBus, DBUS_SESSION_BUS_ADDRESS), the socket of the
    // user's run-time folder (socketBus: $XDG_RUNTIME_DIR/bus exists) or an
    // X11 display to start one on (affichageX11, DISPLAY). Asking the
    // library then only costs the start a bus connection attempt (a thread
    // and libraries looked for) to learn the same. Never true on Windows
    // and macOS, whose stores are system services.
    static bool sansServicePossible(const QString &adresseBus, bool socketBus, const QString &affichageX11);

    explicit StockageSessionTrousseau(std::optional<Session> lue);
    std::optional<Session> lire() override;
    void ecrire(const Session &session) override;
    void effacer() override;

private:
    std::optional<Session> m_session;
};

// A session kept for the run only.
class StockageSessionMemoire : public StockageSession
{
public:
    std::optional<Session> lire() override { return m_session; }
    void ecrire(const Session &session) override { m_session = session; }
    void effacer() override { m_session.reset(); }

private:
    std::optional<Session> m_session;
};
