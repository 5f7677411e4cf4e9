// The real program, offscreen, against the local test server: create an
// account, sign in, see the seeded organisation, lock with a PIN, and start
// again with the stored session straight on the home page. One instance per
// store: a second launch leaves the store untouched. A full disk at start is
// told as such.
#include "support/chemins.h"
#include "core/horsligne.h"
#include "core/verrou.h"
#include "platform/preferences.h"
#include "support/environnement.h"
#include "support/programme_pilote.h"
#include "support/serveur_test.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>

namespace {

// Stops and restarts the program without ending it (its locks stay held).
void geler(const ProgrammePilote &p)
{
    ::kill(static_cast<pid_t>(p.pid()), SIGSTOP);
}
void degeler(const ProgrammePilote &p)
{
    ::kill(static_cast<pid_t>(p.pid()), SIGCONT);
}

// A start on its own (no command lines) where no file of the program may
// grow beyond limite bytes, and a write beyond fails as on a disk without
// more room.
ProgrammePilote::Lancement sousLimiteDeTaille(rlim_t limite)
{
    return {.pilote = false, .avantDemarrage = [limite](QProcess &p) {
                p.setChildProcessModifier([limite] {
                    std::signal(SIGXFSZ, SIG_IGN);
                    const rlimit r{limite, limite};
                    ::setrlimit(RLIMIT_FSIZE, &r);
                });
            }};
}

// The demo account and its organisation "AVEC Tujenge", with its seven
// activities switched on and one member; gives the account's id.
QString semerDemo(ServeurTest &serveur)
{
    const QString demo = serveur.creerCompte(
        QStringLiteral("demo@nuvra.test"), QStringLiteral("demo-nuvra-2024"), Json{{"nom", "Awa Demo"}});
    serveur.semer(QStringLiteral("types_organisation"), Json{{"id", "t-avec"}, {"code", "avec"}, {"nom", "AVEC"}});
    serveur.semer(QStringLiteral("organisations"),
        Json{{"id", "org-1"}, {"nom", "AVEC Tujenge"}, {"pays_code", "CD"}, {"devise_reference", "CDF"},
            {"type_id", "t-avec"}, {"proprietaire_id", u8(demo)}, {"supprimee_le", nullptr},
            {"cree_le", "2024-05-01T08:00:00Z"}});
    for (const char *code : {"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"})
        serveur.semer(QStringLiteral("organisation_modules"),
            Json{{"organisation_id", "org-1"}, {"module_code", code}, {"actif", true}});
    serveur.semer(QStringLiteral("membres"),
        Json{{"id", "m-awa"}, {"organisation_id", "org-1"}, {"nom_complet", "Awa Demo"}, {"numero", 1},
            {"actif", true}});
    return demo;
}

#define ETAPE(programme, commande) QCOMPARE((programme).envoyer(QStringLiteral(commande)), QStringLiteral("ok"))

// Every file of the folder with a digest of its bytes.
// The store's files by content. SQLite's shared-memory index is left out:
// the first program's own reads change it while the second one runs.
QStringList empreintesFichiers(const QString &dossier)
{
    QStringList r;
    for (const QFileInfo &f : QDir(dossier).entryInfoList(QDir::Files, QDir::Name)) {
        if (f.fileName().endsWith(QLatin1String("-shm")))
            continue;
        QFile fichier(f.filePath());
        fichier.open(QIODevice::ReadOnly);
        r << f.fileName() + QLatin1Char(' ')
                + QString::fromLatin1(QCryptographicHash::hash(fichier.readAll(), QCryptographicHash::Sha1).toHex());
    }
    return r;
}

} // namespace

class TestNuvra : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!ProgrammePilote::construit())
            QSKIP("the program is not built");
    }

    void parcours()
    {
        QTemporaryDir dossier;
        const QString prefs = dossier.filePath(QStringLiteral("preferences.sqlite"));
        ServeurTest serveur;
        serveur.confirmationEmail = true;
        semerDemo(serveur);

        {
            ProgrammePilote p(serveur, prefs);
            QVERIFY(p.demarre());
            ETAPE(p, "attendre Se connecter");
            // A new account: the server asks for the address to be confirmed.
            ETAPE(p, "cliquer Créer un compte");
            ETAPE(p, "saisir Nom complet|Bahati Kasongo");
            ETAPE(p, "saisir E-mail|  Bahati@Exemple.cd ");
            ETAPE(p, "saisir Mot de passe|mot-de-passe-8");
            ETAPE(p, "cliquer Créer mon compte");
            ETAPE(p, "attendre Compte créé. Vérifie ton e-mail, puis connecte-toi.");
            QVERIFY(serveur.compte(QStringLiteral("bahati@exemple.cd")));
            ETAPE(p, "cliquer J'ai déjà un compte");
            ETAPE(p, "saisir E-mail|demo@nuvra.test");
            ETAPE(p, "saisir Mot de passe|demo-nuvra-2024");
            ETAPE(p, "cliquer Se connecter");
            ETAPE(p, "attendre Mes organisations");
            ETAPE(p, "attendre AVEC Tujenge");
            ETAPE(p, "absent Se connecter");
            QCOMPARE(p.finir(), 0);
        }
        {
            // A PIN is set on the device between the two runs.
            Preferences::ouvrir(prefs);
            Verrou::reinitialiserMemoire();
            Verrou::definir(QStringLiteral("2580"));
            Preferences::fermer();
        }
        {
            ProgrammePilote p(serveur, prefs);
            QVERIFY(p.demarre());
            ETAPE(p, "attendre Entre ton code à 4 chiffres");
            ETAPE(p, "absent Se connecter");
            for (const char *chiffre : {"cliquer 2", "cliquer 5", "cliquer 8", "cliquer 0"})
                QCOMPARE(p.envoyer(QString::fromLatin1(chiffre)), QStringLiteral("ok"));
            ETAPE(p, "attendre Mes organisations");
            ETAPE(p, "attendre AVEC Tujenge");
            ETAPE(p, "absent Entre ton code à 4 chiffres");
            // Opening the organisation shows its hub.
            ETAPE(p, "toucher AVEC Tujenge");
            ETAPE(p, "attendre Rubriques");
            ETAPE(p, "attendre Ton rôle : Propriétaire");
            // Until its copy is read the hub shows the tiles of every
            // activity; the organisation's own come with its member count.
            ETAPE(p, "attendre 1 membre(s) actif(s)");
            ETAPE(p, "attendre Clôture du cycle");
            QCOMPARE(p.envoyer(QStringLiteral("capture ") + dossierCaptures() + QStringLiteral("/nuvra_hub_demo.png")),
                QStringLiteral("ok"));
            QCOMPARE(p.finir(), 0);
        }
    }

    // Two launches on one store: the second one ends at once without
    // touching the store, the first one goes on; a lock left by a program
    // that crashed does not keep the next launch out.
    void uneSeuleInstanceParStock()
    {
        QTemporaryDir dossier;
        const QString prefs = dossier.filePath(QStringLiteral("preferences.sqlite"));
        ServeurTest serveur;
        {
            ProgrammePilote premier(serveur, prefs);
            QVERIFY(premier.demarre());
            ETAPE(premier, "attendre Se connecter");
            QVERIFY(QFile::exists(prefs + QStringLiteral(".lock")));
            // The first program writes to its store by itself now and then:
            // held still while the second one runs, whatever changes the
            // store is the second one's doing.
            geler(premier);
            const QStringList avant = empreintesFichiers(dossier.path());
            ProgrammePilote second(serveur, prefs, {}, {.pilote = false});
            QVERIFY(second.demarre());
            QCOMPARE(second.attendreFin(60000), 0);
            const QStringList apresSecond = empreintesFichiers(dossier.path());
            degeler(premier);
            QCOMPARE(apresSecond, avant);
            ETAPE(premier, "attendre Se connecter");
            premier.tuer();
        }
        ProgrammePilote apres(serveur, prefs);
        QVERIFY(apres.demarre());
        ETAPE(apres, "attendre Se connecter");
        QCOMPARE(apres.finir(), 0);
    }

    // A full disk at start, with no room for the lock, or with room for the
    // lock only (the store cannot open): the program ends at once with the
    // full disk's sentence, never saying that Nuvra is already open, and
    // holds nothing; with room again, it starts.
    void disquePleinAuDemarrage_data()
    {
        QTest::addColumn<int>("place");
        QTest::newRow("aucune place") << 0;
        QTest::newRow("une page") << 4096;
    }
    void disquePleinAuDemarrage()
    {
        QFETCH(int, place);
        QTemporaryDir dossier;
        const QString prefs = dossier.filePath(QStringLiteral("preferences.sqlite"));
        ServeurTest serveur;
        {
            ProgrammePilote p(serveur, prefs, {}, sousLimiteDeTaille(rlim_t(place)));
            QVERIFY(p.demarre());
            QCOMPARE(p.attendreFin(60000), 1);
            const QString erreurs = QString::fromUtf8(p.erreurs());
            QVERIFY2(erreurs.contains(QStringLiteral("Espace disque insuffisant : libère de la place sur le disque de "
                                                     "l'ordinateur, puis réessaie. Rien n'a été perdu.")),
                qPrintable(erreurs));
            QVERIFY(!erreurs.contains(QStringLiteral("déjà ouvert")));
            QVERIFY(!QFile::exists(prefs + QStringLiteral(".lock")));
        }
        ProgrammePilote apres(serveur, prefs);
        QVERIFY(apres.demarre());
        ETAPE(apres, "attendre Se connecter");
        QCOMPARE(apres.finir(), 0);
    }

    // A PIN set from the security page holds after a restart; signing out
    // with an operation not yet sent warns about it and keeps it, and the
    // next sign-in sends it.
    void pinEtDeconnexion()
    {
        if (!ProgrammePilote::construit())
            QSKIP("the program is not built");
        QTemporaryDir dossier;
        const QString prefs = dossier.filePath(QStringLiteral("preferences.sqlite"));
        ServeurTest serveur;
        const QString demo = semerDemo(serveur);
        const QString captures = dossierCaptures();
        {
            ProgrammePilote p(serveur, prefs);
            QVERIFY(p.demarre());
            ETAPE(p, "attendre Se connecter");
            ETAPE(p, "saisir E-mail|demo@nuvra.test");
            ETAPE(p, "saisir Mot de passe|demo-nuvra-2024");
            ETAPE(p, "cliquer Se connecter");
            ETAPE(p, "attendre AVEC Tujenge");
            ETAPE(p, "cliquer Paramètres");
            ETAPE(p, "attendre Code PIN désactivé");
            ETAPE(p, "cliquer Sécurité");
            ETAPE(p, "cliquer Activer le code PIN");
            ETAPE(p, "attendre Choisis un code");
            ETAPE(p, "saisir Code à 4 chiffres|2580");
            ETAPE(p, "cliquer Valider");
            ETAPE(p, "attendre Répète le code");
            ETAPE(p, "saisir Code à 4 chiffres|2580");
            ETAPE(p, "cliquer Valider");
            ETAPE(p, "attendre Code activé. Il sera demandé à chaque ouverture de Nuvra.");
            QCOMPARE(p.envoyer(QStringLiteral("capture ") + captures + QStringLiteral("/nuvra_securite.png")),
                QStringLiteral("ok"));
            QCOMPARE(p.finir(), 0);
        }
        {
            // An operation the server cannot take yet waits in the queue.
            Preferences::ouvrir(prefs);
            Local::reinitialiserMemoire();
            Local::ecrire(QStringLiteral("file"),
                Json::array({Json{{"type", "org_maj"}, {"org", "org-1"}, {"champs", {{"nom", "AVEC Tujenge Centre"}}},
                    {"opid", "op-renommer"}, {"cree_local", "2024-05-10T12:00:00"}, {"utilisateur", u8(demo)}}}));
            Preferences::fermer();
            Local::reinitialiserMemoire();
        }
        serveur_test::Panne refus;
        refus.genre = serveur_test::Panne::Genre::Statut;
        refus.statut = 503;
        refus.chemin = QStringLiteral("/rest/v1/organisations");
        refus.methode = QStringLiteral("PATCH");
        refus.fois = 1000;
        serveur.injecter(refus);
        {
            ProgrammePilote p(serveur, prefs);
            QVERIFY(p.demarre());
            ETAPE(p, "attendre Entre ton code à 4 chiffres");
            for (const char *chiffre : {"cliquer 2", "cliquer 5", "cliquer 8", "cliquer 0"})
                QCOMPARE(p.envoyer(QString::fromLatin1(chiffre)), QStringLiteral("ok"));
            ETAPE(p, "attendre AVEC Tujenge");
            ETAPE(p, "cliquer Paramètres");
            ETAPE(p, "attendre Code PIN activé");
            ETAPE(p, "cliquer Se déconnecter");
            ETAPE(p, "attendre Attention : 1 opération(s) ne sont pas encore envoyées au serveur.");
            QCOMPARE(p.envoyer(QStringLiteral("capture ") + captures + QStringLiteral("/nuvra_deconnexion.png")),
                QStringLiteral("ok"));
            ETAPE(p, "cliquer Se déconnecter");
            ETAPE(p, "attendre Créer un compte");
            ETAPE(p, "absent AVEC Tujenge");
            QCOMPARE(
                json::texte(serveur.lignes(QStringLiteral("organisations"))[0], "nom"), QStringLiteral("AVEC Tujenge"));
            // Signing in again: the kept operation goes.
            serveur.retirerPannes();
            ETAPE(p, "saisir E-mail|demo@nuvra.test");
            ETAPE(p, "saisir Mot de passe|demo-nuvra-2024");
            ETAPE(p, "cliquer Se connecter");
            ETAPE(p, "attendre Mes organisations");
            QTRY_COMPARE_WITH_TIMEOUT(json::texte(serveur.lignes(QStringLiteral("organisations"))[0], "nom"),
                QStringLiteral("AVEC Tujenge Centre"), 60000);
            QCOMPARE(p.finir(), 0);
        }
    }
};

QTEST_MAIN(TestNuvra)
#include "tst_nuvra.moc"
