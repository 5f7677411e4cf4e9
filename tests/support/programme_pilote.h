#pragma once
// The real program started offscreen against a local test server and driven
// through its command lines (see app/pilote.h), for the end-to-end tests of
// whole paths: one answer line per command, "ok" when it went through.

#include "platform/preferences.h"
#include "support/chemins.h"
#include "support/environnement.h"
#include "support/serveur_test.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <functional>
#include <memory>

// The demo's server: the group "AVEC Tujenge" with its members, loans and
// team, and its account demo@nuvra.test.
inline std::unique_ptr<ServeurTest> serveurDemo()
{
    qputenv("NUVRA_SERVEUR_DEMO", "1");
    auto s = std::make_unique<ServeurTest>();
    qunsetenv("NUVRA_SERVEUR_DEMO");
    return s;
}

// The server does the work of the next call of procedure, but holds its
// answer back until ServeurTest::relacher(): an answer lost on the way.
inline void retenirReponse(ServeurTest &serveur, const QString &procedure)
{
    serveur_test::Panne perdue;
    perdue.genre = serveur_test::Panne::Genre::Retenue;
    perdue.chemin = QStringLiteral("/rpc/") + procedure;
    serveur.injecter(perdue);
}

// How the program is started, besides its store and its home.
struct LancementPilote
{
    // Off: the program runs as a person starts it, without command lines
    // (one that is meant to end by itself).
    bool pilote = true;
    // Called on the process just before it starts: a platform's own set-up
    // of the child (limits, signals) goes there, in the test.
    std::function<void(QProcess &)> avantDemarrage;
};

class ProgrammePilote
{
public:
    using Lancement = LancementPilote;

    // preferences: the program's store; maison: its home folder (where the
    // save dialog proposes files), left as it is when empty.
    ProgrammePilote(const ServeurTest &serveur, const QString &preferences, const QString &maison = QString(),
        const Lancement &lancement = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (lancement.pilote)
            env.insert(QStringLiteral("NUVRA_PILOTE"), QStringLiteral("1"));
        env.insert(QStringLiteral("NUVRA_PREFERENCES"), preferences);
        env.insert(QStringLiteral("NUVRA_BACKEND_URL"), serveur.adresse());
        env.insert(QStringLiteral("NUVRA_BACKEND_CLE"), ServeurTest::cle());
        env.insert(QStringLiteral("NUVRA_BACKEND_REGLAGES"), preferences + QStringLiteral(".absent.json"));
        if (!maison.isEmpty()) {
            env.insert(QStringLiteral("HOME"), maison);
            env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
            env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        }
        // No credential service here: the session goes to the store.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_p.setProcessEnvironment(env);
        m_p.setProcessChannelMode(QProcess::SeparateChannels);
        if (lancement.avantDemarrage)
            lancement.avantDemarrage(m_p);
        m_p.start(QStringLiteral(NUVRA_BUILD_DIR "/nuvra"), {});
    }
    ~ProgrammePilote() { tuer(); }
    ProgrammePilote(const ProgrammePilote &) = delete;
    ProgrammePilote &operator=(const ProgrammePilote &) = delete;

    static bool construit() { return QFile::exists(QStringLiteral(NUVRA_BUILD_DIR "/nuvra")); }
    bool demarre() { return m_p.waitForStarted(60000); }
    qint64 pid() const { return m_p.processId(); }

    // Sends one command; its answer line (the event loop turns meanwhile,
    // so a server of this process answers the program).
    QString envoyer(const QString &commande)
    {
        m_p.write(commande.toUtf8() + '\n');
        // Longer than any wait of the program's own (a minute).
        QDeadlineTimer fin(120000);
        while (!m_p.canReadLine() && !fin.hasExpired() && m_p.state() == QProcess::Running)
            QTest::qWait(10);
        return m_p.canReadLine() ? QString::fromUtf8(m_p.readLine()).trimmed() : QStringLiteral("pas de réponse");
    }
    int finir()
    {
        envoyer(QStringLiteral("quitter"));
        return attendreFin(60000);
    }
    // Waits for the end of a program left to itself: its exit code, -1 if
    // it still runs.
    int attendreFin(int ms)
    {
        QDeadlineTimer fin(ms);
        while (m_p.state() != QProcess::NotRunning && !fin.hasExpired())
            QTest::qWait(10);
        return m_p.state() == QProcess::NotRunning ? m_p.exitCode() : -1;
    }
    // Ends it at once, as a crash or a power cut would.
    void tuer()
    {
        if (m_p.state() == QProcess::NotRunning)
            return;
        m_p.kill();
        m_p.waitForFinished(5000);
    }
    QByteArray erreurs() { return m_p.readAllStandardError(); }

    // The command sent and its answer checked as a failure of the test at
    // the given place (see PILOTER below).
    Q_NEVER_INLINE bool piloter(const QString &commande, const char *fichier, int ligne)
    {
        const QString reponse = envoyer(commande);
        const bool ok = reponse == QLatin1String("ok");
        if (!ok)
            envoyer(QStringLiteral("capture ") + dossierCaptures() + QStringLiteral("/echec_pilote.png"));
        return QTest::qVerify(ok, "PILOTER", qPrintable(commande + QStringLiteral(" → ") + reponse), fichier, ligne);
    }

private:
    QProcess m_p;
};

// A new store for the program, set as a person who turned the animations
// off: a page is there, alone, as soon as it is opened.
inline void stockSansAnimations(const QString &preferences)
{
    Preferences::ouvrir(preferences);
    Preferences::instance().ecrireBooleen(QStringLiteral("pref_animations"), false);
    Preferences::fermer();
}

// The demo account signed in from the sign-in page.
#define CONNECTER_DEMO(p)                                                                                              \
    do {                                                                                                               \
        PILOTER(p, QStringLiteral("attendre Se connecter"));                                                           \
        PILOTER(p, QStringLiteral("saisir E-mail|demo@nuvra.test"));                                                   \
        PILOTER(p, QStringLiteral("saisir Mot de passe|demo-nuvra-2024"));                                             \
        PILOTER(p, QStringLiteral("cliquer Se connecter"));                                                            \
    } while (false)

// One step of a path: the command must go through; says which one did not,
// and leaves a picture of the window then in the screenshots' folder. The
// checking is one call: a path of a few hundred steps written inline took
// the optimiser minutes to compile.
#define PILOTER(programme, commande)                                                                                   \
    do {                                                                                                               \
        if (!(programme).piloter((commande), __FILE__, __LINE__))                                                      \
            return;                                                                                                    \
    } while (false)
