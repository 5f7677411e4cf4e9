// The rules of the settings pages, and their backend steps against the
// local test server: the maker-staff check, the name, the password, the
// deletion of the account and what the device then forgets.
#include "core/horsligne.h"
#include "platform/configuration.h"
#include "platform/db.h"
#include "platform/preferences.h"
#include "platform/systeme.h"
#include "settings/compte.h"
#include "settings/parametres.h"
#include "settings/securite.h"
#include "support/environnement.h"
#include "support/principal.h"
#include "support/serveur_test.h"

#include <QtTest>

using namespace serveur_test;

// Checks the wording and the input rules of the settings pages, then drives the account operations
// against a local server and looks at what they leave behind. Before each slot, and each row of a
// table, init() builds a fresh environment, a server with one account and a signed-in backend;
// cleanup() takes them down in reverse. The rules are plain functions compared with literals. The
// backend steps are awaited with attendre(), or expected to fail with attente::echec(), and then
// judged by the server's rows and the device's Preferences. m_uid links the account to the rows
// seeded or read for it.
class TestParametres : public QObject
{
    Q_OBJECT
private slots:
    // What the desktop says of its connection and of the system's own
    // settings is what they are: "chiffrée" only over https, the running
    // system's settings rather than a phone's.
    void texteDuBureau_data()
    {
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<bool>("chiffree");
        QTest::newRow("https") << "https://abc.example.co" << true;
        QTest::newRow("HTTPS majuscules") << "HTTPS://abc.example.co" << true;
        QTest::newRow("démo en http") << "http://127.0.0.1:54321" << false;
        // An empty address, as when no server is configured, must not be announced as encrypted.
        QTest::newRow("rien") << "" << false;
    }
    void texteDuBureau()
    {
        QFETCH(QString, adresse);
        QFETCH(bool, chiffree);
        QCOMPARE(securite::connexionChiffree(adresse), chiffree);
        // The sentence shown must agree with the check above in both directions: "(HTTPS)" appears
        // when the connection is encrypted and is absent when it is not.
        QCOMPARE(securite::ligneConnexion(adresse).contains(QStringLiteral("(HTTPS)")), chiffree);
        for (const QString &type : {QStringLiteral("windows"), QStringLiteral("macos"), QStringLiteral("debian")}) {
            QVERIFY(!systeme::reglageTailleTexte(type).contains(QStringLiteral("Android")));
            QVERIFY(!systeme::texteTelechargement(type).contains(QStringLiteral("Android")));
        }
        QCOMPARE(
            systeme::texteTelechargement(QStringLiteral("windows")), QStringLiteral("Télécharger Nuvra pour Windows"));
    }
    // The order matters: the account must exist before the sign-in, and the backend needs the
    // settings of a server already built. Each test thus starts online and signed in, which the
    // failure cases rely on when they suspend the server afterwards.
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        m_serveur = std::make_unique<ServeurTest>();
        // The identifier is kept because rows seeded or read in admins_velmor and profils refer to
        // the account by it.
        m_uid = m_serveur->creerCompte(
            QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"), Json{{"nom", "Awa"}});
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
    }
    // The backend goes first because it was built from the server's settings, then the server, and
    // last the environment they ran in. Another order would leave a backend installed with no
    // server behind it.
    void cleanup()
    {
        Backend::installer(nullptr);
        m_serveur.reset();
        m_env.reset();
    }

    // The metadata is written as raw JSON text so that a missing name, a null one and a number can
    // be told apart.
    void nomEtInitiale_data()
    {
        QTest::addColumn<QString>("metadonnees");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("initiale");
        // The name is shown as typed, small letter included, and the capital is made for the
        // initial alone.
        QTest::newRow("nom") << R"({"nom":"awa Demo"})"
                             << "awa Demo"
                             << "A";
        QTest::newRow("sans nom") << R"({})"
                                  << ""
                                  << "?";
        QTest::newRow("nul") << R"({"nom":null})"
                             << ""
                             << "?";
        // A name stored as a number is read as its text, "42", instead of being dropped, so the
        // initial is "4".
        QTest::newRow("nombre") << R"({"nom":42})"
                                << "42"
                                << "4";
    }
    void nomEtInitiale()
    {
        QFETCH(QString, metadonnees);
        QFETCH(QString, nom);
        QFETCH(QString, initiale);
        Utilisateur u;
        u.metadonnees = json::decoder(metadonnees);
        QCOMPARE(parametres::nomUtilisateur(u), nom);
        QCOMPARE(parametres::initiale(parametres::nomUtilisateur(u)), initiale);
        // With no user at all the name is empty, as for a user without one.
        QCOMPARE(parametres::nomUtilisateur(std::nullopt), QString());
    }

    void resumeAffichage_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<double>("police");
        QTest::addColumn<bool>("animations");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("défauts") << "clair" << 1.0 << true
                                 << "Thème Clair professionnel · texte Normal · animations oui";
        QTest::newRow("grand") << "auto" << 1.15 << false
                               << "Thème Automatique (comme le téléphone) · texte Grand · animations non";
        QTest::newRow("vert très petit") << "vert" << 0.85 << true
                                         << "Thème Vert financier · texte Très petit · animations oui";
        // An unknown theme leaves its label empty, hence the two spaces, while a size that matches
        // no choice, 1.7, is called Normal.
        QTest::newRow("inconnus") << "rose" << 1.7 << true << "Thème  · texte Normal · animations oui";
    }
    void resumeAffichage()
    {
        QFETCH(QString, theme);
        QFETCH(double, police);
        QFETCH(bool, animations);
        QFETCH(QString, attendu);
        QCOMPARE(parametres::resumeAffichage(theme, police, animations), attendu);
    }

    // The three texts have an order of priority: operations still waiting come first, then the
    // lost invitation code, then the plain reminder about signing in again.
    void texteDeconnexion_data()
    {
        QTest::addColumn<int>("attente");
        QTest::addColumn<bool>("anonyme");
        QTest::addColumn<QString>("attendu");
        const QString envoi = QStringLiteral("Attention : 3 opération(s) ne sont pas encore envoyées au serveur. Elles "
                                             "restent gardées sur ce téléphone et partiront à la prochaine connexion.");
        QTest::newRow("3 en attente") << 3 << false << envoi;
        // Both conditions hold here, and the unsent operations win: the sentence about the
        // invitation code is not shown.
        QTest::newRow("3 en attente, code") << 3 << true << envoi;
        QTest::newRow("code")
            << 0 << true
            << "Ton accès vient d'un code d'invitation : après la déconnexion, il te faudra un NOUVEAU "
               "code du propriétaire de l'organisation.";
        QTest::newRow("compte") << 0 << false << "Tu devras entrer ton e-mail et ton mot de passe pour revenir.";
    }
    void texteDeconnexion()
    {
        QFETCH(int, attente);
        QFETCH(bool, anonyme);
        QFETCH(QString, attendu);
        QCOMPARE(parametres::texteDeconnexion(attente, anonyme), attendu);
    }

    // Both literals change with each new version of the application, the second also with its
    // construction number.
    void versions()
    {
        QCOMPARE(parametres::versionCourte(), QStringLiteral("Nuvra v0.26.0 · Velmor"));
        QCOMPARE(parametres::versionLongue(), QStringLiteral("Version 0.26.0 (construction 30)"));
    }

    // Only the boolean true opens the maker's console; everything else,
    // failures included, keeps it hidden.
    void estAdminVelmor_data()
    {
        // Each name selects a branch in estAdminVelmor() that prepares the server.
        QTest::addColumn<QString>("cas");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("admin") << "admin" << true;
        // "non" matches no branch: the server stays as init() left it, with no row in
        // admins_velmor for this account.
        QTest::newRow("pas admin") << "non" << false;
        QTest::newRow("texte true") << "texte" << false;
        QTest::newRow("nombre 1") << "nombre" << false;
        QTest::newRow("objet") << "objet" << false;
        QTest::newRow("sans procédure") << "absente" << false;
        QTest::newRow("erreur") << "erreur" << false;
        QTest::newRow("hors ligne") << "horsligne" << false;
    }
    void estAdminVelmor()
    {
        QFETCH(QString, cas);
        QFETCH(bool, attendu);
        // This is the one case that grants access, through a row for this account and the server's
        // regular procedure. The next three replace the procedure to return values that look true
        // without being the boolean: a text, a number and an object.
        if (cas == QLatin1String("admin"))
            m_serveur->semer(QStringLiteral("admins_velmor"), Json{{"user_id", u8(m_uid)}});
        else if (cas == QLatin1String("texte"))
            m_serveur->procedure(QStringLiteral("est_admin_velmor"), [](const Appel &) { return Json("true"); });
        else if (cas == QLatin1String("nombre"))
            m_serveur->procedure(QStringLiteral("est_admin_velmor"), [](const Appel &) { return Json(1); });
        else if (cas == QLatin1String("objet"))
            m_serveur->procedure(QStringLiteral("est_admin_velmor"), [](const Appel &) {
                return Json{{"admin", true}};
            });
        else if (cas == QLatin1String("absente"))
            m_serveur->retirerProcedure(QStringLiteral("est_admin_velmor"));
        else if (cas == QLatin1String("erreur"))
            m_serveur->injecter(Panne{Panne::Genre::Statut, 500, {}, 0, QStringLiteral("est_admin_velmor"), {}});
        else if (cas == QLatin1String("horsligne"))
            m_serveur->suspendre();
        // In the failing cases the awaited call gives false instead of passing the error on, so
        // the page can hide the console without handling errors itself.
        QCOMPARE(attendre(admin::estAdminVelmor()), attendu);
        // The reading of the reply is also checked alone, where a null reply counts as no.
        QCOMPARE(admin::reponseAdmin(Json(true)), true);
        QCOMPARE(admin::reponseAdmin(Json()), false);
    }

    void nom()
    {
        // A name of spaces and a null string both give no value, which is distinct from an empty
        // valid name. Otherwise the outer spaces go and the inner one stays.
        QCOMPARE(compte::nomValide(QStringLiteral("   ")), std::nullopt);
        QCOMPARE(compte::nomValide(QString()), std::nullopt);
        QCOMPARE(
            compte::nomValide(QStringLiteral("  Awa Kabila ")), std::optional<QString>(QStringLiteral("Awa Kabila")));

        // One save writes the name in two places, the account's metadata and a row of profils
        // whose id is the account's. Both are checked, since a change to one write could leave the
        // other behind.
        attendre(compte::enregistrerNom(QStringLiteral("Awa Kabila")));
        QCOMPARE(json::texte(m_serveur->compte(m_uid)->metadonnees, "nom"), QStringLiteral("Awa Kabila"));
        const Json profils = m_serveur->lignes(QStringLiteral("profils"));
        QCOMPARE(profils.size(), size_t(1));
        QCOMPARE(json::texte(profils[0], "id"), m_uid);
        QCOMPARE(json::texte(profils[0], "nom_complet"), QStringLiteral("Awa Kabila"));
        // The same row takes a new name.
        attendre(compte::enregistrerNom(QStringLiteral("Awa K.")));
        QCOMPARE(m_serveur->lignes(QStringLiteral("profils")).size(), size_t(1));
        QCOMPARE(json::texte(m_serveur->lignes(QStringLiteral("profils"))[0], "nom_complet"), QStringLiteral("Awa K."));
    }

    // The metadata is written first, and its failure must stop the save before profils is touched.
    // Otherwise the two places would hold different names.
    void nomMetadonneesEnEchec()
    {
        m_serveur->injecter(Panne{Panne::Genre::Statut, 500, {}, 0, QStringLiteral("/auth/v1/user"), {}});
        // The log is cleared after the sign-in so that it holds the requests of this save alone.
        m_serveur->viderJournal();
        QVERIFY(attente::echec(compte::enregistrerNom(QStringLiteral("Awa Kabila"))));
        // Two separate checks: no request reached profils, and no row exists there.
        QVERIFY(m_serveur->journal(QStringLiteral("profils")).isEmpty());
        QVERIFY(m_serveur->lignes(QStringLiteral("profils")).empty());
    }

    // An empty erreur means the password is accepted.
    void motDePasse_data()
    {
        QTest::addColumn<QString>("nouveau");
        QTest::addColumn<QString>("repete");
        QTest::addColumn<QString>("erreur");
        const QString court = QStringLiteral("Le mot de passe doit avoir au moins 8 caractères.");
        const QString differents = QStringLiteral("Les deux mots de passe ne sont pas identiques.");
        QTest::newRow("7") << "1234567"
                           << "1234567" << court;
        // Both rules are broken here, and the length is reported first.
        QTest::newRow("7 différents: longueur d'abord") << "1234567"
                                                        << "x" << court;
        QTest::newRow("8") << "12345678"
                           << "12345678"
                           << "";
        // Seven digits and a space make eight characters: the space counts and is not trimmed.
        QTest::newRow("espace compté") << "1234567 "
                                       << "1234567 "
                                       << "";
        // The comparison is exact too, so a trailing space in one field makes the two differ.
        QTest::newRow("espace différent") << "1234567 "
                                          << "1234567" << differents;
        // "😀" is two UTF-16 units: 4 of them make 8.
        QTest::newRow("UTF-16") << QStringLiteral("😀😀😀😀") << QStringLiteral("😀😀😀😀") << "";
        // Three of them make six units, below the limit of 8.
        QTest::newRow("UTF-16 court") << QStringLiteral("😀😀😀") << QStringLiteral("😀😀😀") << court;
        QTest::newRow("vide") << ""
                              << "" << court;
    }
    void motDePasse()
    {
        QFETCH(QString, nouveau);
        QFETCH(QString, repete);
        QFETCH(QString, erreur);
        QCOMPARE(compte::erreurMotDePasse(nouveau, repete), erreur);
    }

    // The trailing space must reach the server. Trimming it on the way would set a password other
    // than the one typed, and the next sign-in would fail.
    void motDePasseEnvoye()
    {
        attendre(compte::changerMotDePasse(QStringLiteral("nouveau-mdp ")));
        QCOMPARE(m_serveur->compte(m_uid)->motDePasse, QStringLiteral("nouveau-mdp "));
    }

    // Case and outer spaces are forgiven, but the word itself must be whole: a missing letter or a
    // space inside refuses it.
    void confirmation_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<bool>("valide");
        QTest::newRow("exact") << "SUPPRIMER" << true;
        QTest::newRow("minuscules") << "supprimer" << true;
        QTest::newRow("espaces") << " SUPPRIMER " << true;
        QTest::newRow("incomplet") << "SUPPRIME" << false;
        QTest::newRow("vide") << "" << false;
        QTest::newRow("espace dedans") << "SUPP RIMER" << false;
    }
    void confirmation()
    {
        QFETCH(QString, saisi);
        QFETCH(bool, valide);
        QCOMPARE(compte::confirmationValide(saisi), valide);
    }

    // With nothing waiting there is no warning at all, rather than one that announces 0
    // operations.
    void avertissementSuppression()
    {
        QCOMPARE(compte::avertissementSuppression(0), QString());
        QCOMPARE(compte::avertissementSuppression(2),
            QStringLiteral("Attention : 2 opération(s) ne sont pas encore envoyées. Elles seront perdues."));
        // Two line breaks, so the text shown before the deletion has three lines.
        QCOMPARE(compte::texteSuppression().count(QLatin1Char('\n')), 2);
    }

    // A server without the deletion procedure is recognised either by PostgREST's code PGRST202 or
    // by the words "Could not find" in the message. The second row has another code, so the words
    // alone must be enough.
    void echecSuppression_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("versLeSite");
        QTest::newRow("PGRST202") << "PGRST202"
                                  << "Could not find the function nuvra.supprimer_mon_compte" << true;
        QTest::newRow("Could not find") << "404"
                                        << "Could not find the function" << true;
        // Any refusal that is neither of these, such as the one made to an owner, is shown in the
        // server's own words, since the website would not help.
        QTest::newRow("autre") << "P0001"
                               << "Tu es propriétaire d'une organisation" << false;
    }
    void echecSuppression()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, versLeSite);
        const auto e = std::make_exception_ptr(ErreurBackend(message, code));
        const QString texte =
            compte::messageEchecSuppression(e, QStringLiteral("https://velmor.test/supprimer-compte/"));
        if (versLeSite)
            QCOMPARE(texte,
                QStringLiteral("Suppression pas encore possible depuis l'application. Demande-la sur "
                               "https://velmor.test/supprimer-compte/"));
        else
            QCOMPARE(texte, message);
    }

    // Both addresses are built from the configured site, given here without a final slash. The
    // slash before the path and the one at the end are added by the functions.
    void pageSuppression()
    {
        ConfigurationApp c;
        c.site = QStringLiteral("https://velmor.test");
        ConfigurationApp::definir(c);
        QCOMPARE(parametres::pageSuppression(), QStringLiteral("https://velmor.test/supprimer-compte/"));
        QCOMPARE(parametres::pageTelechargement(), QStringLiteral("https://velmor.test/telecharger/"));
        ConfigurationApp::definir(ConfigurationApp());
    }

    // After a deletion only the device's own preferences stay.
    void clesDuCompte()
    {
        // The list mixes the device's keys with the account's, the latter mostly followed by an
        // organisation's identifier, as in bailleurs_org-1.
        const QStringList cles = {
            "pref_theme",
            "pref_alertes_recus",
            "pin_sel",
            "pin_empreinte",
            "appareil_id",
            "rubriques_verrouillees",
            "echecs_v13",
            "session_backend",
            "orgs",
            "org_1",
            "file",
            "echecs",
            "envoyes",
            "devises_CDF",
            "photo_m1",
            "bailleurs_org-1",
            "tableau_bord_org-1",
            "tontines_org-1",
            "decisions_org-1",
            "objectifs_org-1",
            "indice_confiance_org-1",
            "analyse_reseau_org-1",
            "taux_auto_org-1",
            "copie_utilisateur",
        };
        // This works on names alone and returns those to erase, so the sorting can be checked
        // without storing anything.
        const QStringList effacees = compte::clesDuCompte(cles);
        // echecs_v13 must stay although it begins like the key echecs, so erasing by that prefix
        // would take too much. The third argument of QVERIFY2 names the key at fault.
        for (const char *c : {"pref_theme", "pref_alertes_recus", "pin_sel", "pin_empreinte", "appareil_id",
                 "rubriques_verrouillees", "echecs_v13", "session_backend"})
            QVERIFY2(!effacees.contains(QString::fromUtf8(c)), c);
        // A cache whose key is missing from the rule would outlive the account on the device, so a
        // new kind of stored data should be added both to the list and here.
        for (const char *c : {"bailleurs_org-1", "tableau_bord_org-1", "tontines_org-1", "decisions_org-1",
                 "objectifs_org-1", "indice_confiance_org-1", "analyse_reseau_org-1", "taux_auto_org-1",
                 "copie_utilisateur", "org_1", "file"})
            QVERIFY2(effacees.contains(QString::fromUtf8(c)), c);
    }

    // The whole path: data of both kinds is stored, the account is deleted on the server, then the
    // device is cleaned. The local step comes second so that a refused deletion leaves the device
    // as it was.
    void suppressionEtEffacement()
    {
        Local::ecrire(QStringLiteral("file"), Json::array({Json{{"type", "credit"}, {"org", "o1"}}}));
        Local::ecrire(QStringLiteral("org_o1"), Json{{"m", Json::array()}});
        Local::ecrire(QStringLiteral("tableau_bord_o1"), Json{{"total", 5}});
        Local::ecrire(QStringLiteral("pref_alertes_recus"), Json(false));
        Local::ecrire(QStringLiteral("appareil_id"), Json("Téléphone ABC123"));
        // The profile is seeded so that its disappearance below proves something: without it, the
        // table would be empty from the start.
        m_serveur->semer(QStringLiteral("profils"), Json{{"id", u8(m_uid)}, {"nom_complet", "Awa"}});

        attendre(compte::supprimerSurServeur());
        QVERIFY(!m_serveur->compte(m_uid));
        QVERIFY(m_serveur->lignes(QStringLiteral("profils")).empty());
        attendre(compte::effacerDonneesLocales());
        auto &p = Preferences::instance();
        QVERIFY(!p.contient(QStringLiteral("file")));
        QVERIFY(!p.contient(QStringLiteral("org_o1")));
        QVERIFY(!p.contient(QStringLiteral("tableau_bord_o1")));
        // The value is also asked for through Local, which must answer null, so a copy kept
        // outside Preferences would be noticed.
        QVERIFY(Local::lire(QStringLiteral("tableau_bord_o1"))->is_null());
        QVERIFY(p.contient(QStringLiteral("pref_alertes_recus")));
        QVERIFY(p.contient(QStringLiteral("appareil_id")));
        // The queue held one operation. The counter must come down to 0 with it, or the pages
        // would go on announcing an operation that no longer exists.
        QCOMPARE(Local::enAttente().valeur(), 0);
    }

    // A failed deletion erases nothing.
    void suppressionHorsLigne()
    {
        // An operation waits in the queue, the thing a user would lose if the device were cleaned
        // too early.
        Local::ecrire(QStringLiteral("file"), Json::array({Json{{"type", "credit"}, {"org", "o1"}}}));
        m_serveur->suspendre();
        QVERIFY(attente::echec(compte::supprimerSurServeur()));
        m_serveur->reprendre();
        QVERIFY(m_serveur->compte(m_uid));
        // The queue is still stored, so the operation can be sent later.
        QVERIFY(Preferences::instance().contient(QStringLiteral("file")));
    }

    // A code is exactly four digits from 0 to 9, with no rule against easy ones such as 0000.
    void codePin_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valide");
        QTest::newRow("0000") << "0000" << true;
        QTest::newRow("2580") << "2580" << true;
        QTest::newRow("12a4") << "12a4" << false;
        QTest::newRow("123") << "123" << false;
        QTest::newRow("vide") << "" << false;
        QTest::newRow("12345") << "12345" << false;
        // These four characters are digits in Unicode, and QChar::isDigit() accepts them, so the
        // check has to compare with the range 0 to 9.
        QTest::newRow("chiffres arabes-indiens") << QStringLiteral("١٢٣٤") << false;
        QTest::newRow("espace") << "12 4" << false;
    }
    void codePin()
    {
        QFETCH(QString, code);
        QFETCH(bool, valide);
        QCOMPARE(securite::codeValide(code), valide);
    }

    void textesSynchro()
    {
        // Zero has its own sentence, while other counts go into the one about waiting operations.
        QCOMPARE(synchronisation::titreStatut(0), QStringLiteral("Tout est envoyé au serveur"));
        QCOMPARE(synchronisation::titreStatut(4), QStringLiteral("4 opération(s) en attente d'envoi"));
        QCOMPARE(synchronisation::titreRefus(2), QStringLiteral("2 opération(s) refusée(s) par le serveur"));
        // An invalid QDateTime stands for no update since the application was opened.
        QCOMPARE(synchronisation::sousTitreStatut(QDateTime()),
            QStringLiteral("Dernière mise à jour pas encore pendant cette ouverture"));
        QCOMPARE(synchronisation::sousTitreStatut(QDateTime(QDate(2024, 5, 10), QTime(9, 5))),
            QStringLiteral("Dernière mise à jour à 09:05"));
        // A missing error and an empty one both read as unknown, so the line does not end on a
        // bare colon.
        QCOMPARE(synchronisation::raison(Json{{"type", "credit"}}), QStringLiteral("Raison : inconnue"));
        QCOMPARE(synchronisation::raison(Json{{"erreur", ""}}), QStringLiteral("Raison : inconnue"));
        QCOMPARE(synchronisation::raison(Json{{"erreur", "clé en double"}}), QStringLiteral("Raison : clé en double"));
    }

    // The values are JSON text: those with inner quotes decode to strings, while null and 12
    // decode to a null and a number.
    void heure_data()
    {
        QTest::addColumn<QString>("valeur");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("local") << R"("2024-03-07T14:05:09")"
                               << "07/03 14:05";
        // Seconds and milliseconds are dropped, not rounded.
        QTest::newRow("millisecondes") << R"("2024-12-31T08:00:00.123")"
                                       << "31/12 08:00";
        QTest::newRow("absente") << "null"
                                 << "";
        QTest::newRow("illisible") << R"("hier")"
                                   << "";
        // A number is not taken for a timestamp and gives an empty text, as an unreadable date
        // does.
        QTest::newRow("nombre") << "12"
                                << "";
    }
    void heure()
    {
        QFETCH(QString, valeur);
        QFETCH(QString, attendu);
        QCOMPARE(synchronisation::heure(json::decoder(valeur)), attendu);
    }

    // The stored text of a refused row that could not be read back, as the
    // local operations page shows it: cut after the limit, breakable after
    // each comma; nothing for an operation refused by the server.
    void texteStocke_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("plafond");
        QTest::addColumn<QString>("attendu");
        // The mark "abimee" decides: without it the operation was refused by the server and has no
        // stored text to show.
        QTest::newRow("refusée par le serveur") << R"({"type":"membre","erreur":"clé en double"})" << 600 << "";
        // Marked as damaged, but its stored text is a number, so nothing is shown rather than a
        // converted value.
        QTest::newRow("texte qui n'est pas un texte") << R"({"abimee":true,"texte_stocke":12})" << 600 << "";
        // The text has two commas, hence two zero-width spaces. They are invisible and let a label
        // wrap a long run that has no ordinary space.
        QTest::newRow("texte court") << R"({"abimee":true,"texte_stocke":"[1,2,{}]"})" << 600
                                     << QStringLiteral("Texte enregistré : [1,\u200B2,\u200B{}]");
        // Ten characters with a limit of 4 keep "abcd", and the ellipsis comes on top of the
        // limit.
        QTest::newRow("texte coupé") << R"({"abimee":true,"texte_stocke":"abcdefghij"})" << 4
                                     << QStringLiteral("Texte enregistré : abcd…");
    }
    void texteStocke()
    {
        QFETCH(QString, operation);
        QFETCH(int, plafond);
        QFETCH(QString, attendu);
        QCOMPARE(synchronisation::texteStocke(json::decoder(operation), plafond), attendu);
    }

    // Operations are appended as they are sent, so the newest is last in storage and must come
    // first on the page. Of 150, the 100 newest are kept: the first shown is 149 and the last is
    // 50.
    void envoyesAffiches()
    {
        Json envoyes = Json::array();
        for (int i = 0; i < 150; ++i)
            envoyes.push_back(Json{{"n", i}});
        const Json montres = synchronisation::envoyesAffiches(envoyes);
        QCOMPARE(montres.size(), size_t(100));
        QCOMPARE(montres[0]["n"].get<int>(), 149);
        QCOMPARE(montres[99]["n"].get<int>(), 50);
        // A null list, as when nothing was ever stored, gives an empty result instead of an error.
        QCOMPARE(synchronisation::envoyesAffiches(Json()).size(), size_t(0));
    }

private:
    // Declared before the server so that, should cleanup() not run, the environment is still
    // destroyed after it.
    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<ServeurTest> m_serveur;
    // Set again by init() for each test, as every server creates its own account.
    QString m_uid;
};

NUVRA_TEST_MAIN(TestParametres)
#include "tst_parametres.moc"
