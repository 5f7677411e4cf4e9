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
    static QString cle();     // "session"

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
