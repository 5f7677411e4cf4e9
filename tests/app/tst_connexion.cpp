// Sign-in page and the joining and recovery flows against the local server.
#include "app/connexion.h"
#include "pages/messages.h"
#include "platform/db.h"
#include "platform/ui/messages.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Each test starts with a new local server and a sign-in page with no session. Dialogs are
// answered by handlers registered before the flow that opens them, since waiting for the flow
// gives the test no turn until it ends. Results are read in three places: the last message shown,
// the session held by the application, and the server's journal, which tells what was really sent.
class TestConnexion : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        m_page = std::make_unique<Connexion>();
        m_page->resize(420, 760);
        m_page->show();
        // The message area is attached to the page, which is why message() can look for the bars
        // among the page's children.
        pages::zoneMessages(m_page.get(), pages::Annonces::oui);
    }
    void cleanup()
    {
        // The page goes before the server and the environment it was opened on, the reverse of
        // init().
        m_page.reset();
        m_serveur.reset();
        m_env.reset();
    }

    void pageEtCapture()
    {
        QCOMPARE(m_page->boutonPrincipal()->text(), QStringLiteral("Se connecter"));
        // The name field may not exist before the first switch to sign-up, so a null pointer is as
        // good as a hidden field.
        QVERIFY(!m_page->champNom() || m_page->champNom()->isHidden());
        QVERIFY(m_page->grab().save(dossierCaptures() + QStringLiteral("/connexion.png")));
        m_page->champEmail()->setText(QStringLiteral("awa@exemple.cd"));
        QTest::mouseClick(m_page->boutonMode(), Qt::LeftButton);
        QCOMPARE(m_page->boutonPrincipal()->text(), QStringLiteral("Créer mon compte"));
        // Kept for the rest of the test: further down, the same pointer shows that switching modes
        // hides this field and shows it again, and does not build another.
        QLineEdit *nom = m_page->champNom();
        QVERIFY(nom && !nom->isHidden());
        QCOMPARE(m_page->champEmail()->text(), QStringLiteral("awa@exemple.cd")); // fields keep their contents
        // The name comes first, on the page and for the keyboard.
        QTRY_VERIFY(nom->mapTo(m_page.get(), QPoint()).y() < m_page->champEmail()->mapTo(m_page.get(), QPoint()).y());
        // The focus chain also holds widgets that Tab does not stop on, so they are skipped. The
        // chain is a ring: coming back to the name field ends the loop, and the comparison below
        // then fails.
        QWidget *suivant = nom->nextInFocusChain();
        while (suivant != nom && !(suivant->focusPolicy() & Qt::TabFocus))
            suivant = suivant->nextInFocusChain();
        QCOMPARE(suivant, m_page->champEmail());
        QVERIFY(m_page->grab().save(dossierCaptures() + QStringLiteral("/connexion_inscription.png")));
        // A refused sign-in shows the French sentence and frees the page.
        QTest::mouseClick(m_page->boutonMode(), Qt::LeftButton);
        // The mode is switched three times from here: to sign-in, to sign-up, then to sign-in
        // again, so valider() signs in and does not create an account.
        QVERIFY(nom->isHidden());
        QTest::mouseClick(m_page->boutonMode(), Qt::LeftButton);
        QCOMPARE(m_page->champNom(), nom);
        QTest::mouseClick(m_page->boutonMode(), Qt::LeftButton);
        // The server has no account in this test, so the sign-in is bound to fail. The sentence
        // does not tell an unknown address from a wrong password.
        m_page->champMotDePasse()->setText(QStringLiteral("mauvais"));
        attendre(m_page->valider());
        QCOMPARE(message(), QStringLiteral("E-mail ou mot de passe incorrect."));
        // A page left busy would not let the person try again.
        QVERIFY(!m_page->occupe());
    }

    // Enter in the e-mail field signs in too: the form has one action.
    void entreeDepuisEmail()
    {
        m_serveur->creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        m_page->champEmail()->setText(QStringLiteral("awa@exemple.cd"));
        m_page->champMotDePasse()->setText(QStringLiteral("secret-123"));
        QTest::keyClick(m_page->champEmail(), Qt::Key_Return);
        // The key press gives the test no task to wait for, so the session is polled until it
        // appears.
        QTRY_VERIFY(appli::db().session().has_value());
    }

    // "Créer mon compte" with every field empty opens no session.
    void inscriptionVideRefusee()
    {
        QTest::mouseClick(m_page->boutonMode(), Qt::LeftButton);
        // Makes sure that the switch took place; otherwise valider() would be trying a sign-in and
        // the test would prove nothing about sign-up.
        QVERIFY(m_page->inscription());
        attendre(m_page->valider());
        QVERIFY(!appli::db().session());
        // With every field empty there are several things to refuse; the address is the one spoken
        // of.
        QCOMPARE(message(), QStringLiteral("Adresse e-mail incorrecte."));
        QVERIFY(m_serveur->comptes().isEmpty());
    }

    // The join dialog names its code field in a visible label, and the code
    // typed in small letters comes out in capitals.
    void dialogueRejoindre()
    {
        // Shared with the handler and not captured by reference, so what it writes to exists for
        // as long as the handler does.
        auto etiquetteVue = std::make_shared<bool>(false);
        auto saisi = std::make_shared<QString>();
        dialogues_test::quand(QStringLiteral("dialogueRejoindre"), [etiquetteVue, saisi](QDialog *d) {
            // The label must be visible as well as present: a placeholder disappears as soon as
            // one types, and a hidden label helps nobody.
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->text() == QStringLiteral("Code d'invitation") && l->isVisible())
                    *etiquetteVue = true;
            for (QLineEdit *e : d->findChildren<QLineEdit *>())
                if (e->placeholderText() == QStringLiteral("XXXXX-XXXXX")) {
                    // Typed key by key, because the change to capitals is expected while typing.
                    // The field is recognised by its placeholder.
                    QTest::keyClicks(e, QStringLiteral("abcde-fgh23"));
                    *saisi = e->text();
                }
            d->reject();
        });
        attendre(appli::rejoindreParCode(m_page.get()));
        QVERIFY(*etiquetteVue);
        QCOMPARE(*saisi, QStringLiteral("ABCDE-FGH23"));
        // The page's own fields have their labels too.
        int etiquettes = 0;
        // The buddy is what ties a label to its field. Hidden labels count for nothing, so 2
        // stands for the e-mail's label and the password's.
        for (QLabel *l : m_page->findChildren<QLabel *>())
            if (l->buddy() == m_page->champEmail() || l->buddy() == m_page->champMotDePasse())
                etiquettes += l->isVisible() ? 1 : 0;
        QCOMPARE(etiquettes, 2);
    }

    void codeMalFormeSansAppel_data()
    {
        QTest::addColumn<QString>("code");
        // The dash does not count: 5 + 4 characters make 9, and 5 + 6 make 11 in the next row, one
        // on each side of the 10 required.
        QTest::newRow("9") << "ABCDE-FGH2";
        QTest::newRow("11") << "ABCDE-FGH234";
    }
    void codeMalFormeSansAppel()
    {
        QFETCH(QString, code);
        // Emptied just before the join, so an empty journal afterwards means that nothing at all
        // was sent, not even a request to open an account.
        m_serveur->viderJournal();
        dialogues_test::quand(QStringLiteral("dialogueRejoindre"), [code](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Ton nom complet"), QStringLiteral("Deo"));
            dialogues_test::remplir(d, QStringLiteral("XXXXX-XXXXX"), code);
            d->accept();
        });
        attendre(appli::rejoindreParCode(m_page.get()));
        QCOMPARE(
            message(), QStringLiteral("Le code d'invitation compte 10 lettres et chiffres (par exemple ABCDE-FGH23)."));
        QVERIFY(m_serveur->journal().isEmpty());
        QVERIFY(!appli::db().session());
    }

    void codeRefuseSansSessionAvant()
    {
        // The name and the code come with spaces around them, and the code has a slash in place of
        // the dash, as someone copying from a message might type it.
        dialogues_test::quand(QStringLiteral("dialogueRejoindre"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Ton nom complet"), QStringLiteral(" Deo "));
            dialogues_test::remplir(d, QStringLiteral("XXXXX-XXXXX"), QStringLiteral(" abcde/fgh23 "));
            d->accept();
        });
        attendre(appli::rejoindreParCode(m_page.get()));
        // Nobody was signed in before, and a refused code must not leave a session behind.
        QVERIFY(!appli::db().session());
        QCOMPARE(message(),
            QStringLiteral("Code incorrect, déjà utilisé ou expiré. Vérifie les lettres, ou demande un "
                           "nouveau code (5 essais par heure)."));
        const auto appels = m_serveur->journal(QStringLiteral("/rpc/utiliser_invitation"));
        // A clear refusal is not sent again: one attempt, one call. The sentence above warns that
        // attempts are limited.
        QCOMPARE(appels.size(), 1);
        const Json corps = json::decoder(appels[0].corps.toStdString());
        // Only the ten letters and digits travel: " abcde/fgh23 " loses its spaces and its slash.
        QCOMPARE(json::texte(corps, "p_code"), QStringLiteral("abcdefgh23")); // case kept
        QCOMPARE(json::texte(corps, "p_nom"), QStringLiteral("Deo"));
    }

    // The person joins without an e-mail, so the session opened is an anonymous one. The welcome
    // names the group and gives the role in words: "tresorier" is shown as Trésorier(ère).
    void codeAccepte()
    {
        semerInvitationEtRejoindre();
        attendre(appli::rejoindreParCode(m_page.get()));
        QVERIFY(appli::db().session());
        QVERIFY(appli::db().utilisateur()->anonyme);
        QCOMPARE(message(), QStringLiteral("Bienvenue dans « AVEC Tujenge » comme Trésorier(ère)."));
    }

    // A join whose answer is lost (the server used the code, then the
    // connection broke before its answer): the anonymous account that sent
    // it stays signed in, and the retry from it, the code held for this run
    // and the same request key, is welcomed; one team row.
    void codePerduPuisRenvoye()
    {
        // The fault is limited to this one path, so opening the anonymous account still works and
        // only the answer to the code is lost.
        serveur_test::Panne coupee;
        coupee.genre = serveur_test::Panne::Genre::AppliqueeCoupee;
        coupee.chemin = QStringLiteral("/rpc/utiliser_invitation");
        m_serveur->injecter(coupee);
        semerInvitationEtRejoindre();
        attendre(appli::rejoindreParCode(m_page.get()));
        QVERIFY(appli::db().session());
        const QString compte = appli::db().utilisateur()->id;
        // The row is already there although the page had no answer. The count is taken again after
        // the retry, where it must still be 1.
        QCOMPARE(m_serveur->lignes(QStringLiteral("equipe_org")).size(), size_t(1));

        // Once the network is back (the offline period has passed).
        Horloge::avancer(60);
        // This time the handler types nothing: it notes what the dialog opened with and accepts
        // it. The code has to be in the field already, in the form without a dash.
        auto codeRepris = std::make_shared<QString>();
        dialogues_test::quand(QStringLiteral("dialogueRejoindre"), [codeRepris](QDialog *d) {
            for (QLineEdit *e : d->findChildren<QLineEdit *>())
                if (e->placeholderText() == QStringLiteral("XXXXX-XXXXX"))
                    *codeRepris = e->text();
            pages::capturer(d, QStringLiteral("dialogue_rejoindre_sans_reponse"));
            d->accept();
        });
        attendre(appli::rejoindreParCode(m_page.get()));
        QCOMPARE(*codeRepris, QStringLiteral("ABCDEFGH23"));
        // The retry must come from the same account: a new one would find the code already used by
        // somebody else.
        QCOMPARE(appli::db().utilisateur()->id, compte);
        QCOMPARE(message(), QStringLiteral("Bienvenue dans « AVEC Tujenge » comme Trésorier(ère)."));
        const Json equipe = m_serveur->lignes(QStringLiteral("equipe_org"));
        QCOMPARE(equipe.size(), size_t(1));
        QCOMPARE(json::texte(equipe[0], "user_id"), compte);
        const auto appels = m_serveur->journal(QStringLiteral("/rpc/utiliser_invitation"));
        // Two calls with one key between them. The key is what marks the second as a repeat of the
        // first and not as a new request.
        QCOMPARE(appels.size(), 2);
        QCOMPARE(json::texte(json::decoder(appels[1].corps.toStdString()), "p_requete"),
            json::texte(json::decoder(appels[0].corps.toStdString()), "p_requete"));
    }

    // Another code typed while a join is without answer: the person is
    // asked, as the pages ask, whether to leave the lost one aside (it may
    // have let her in). Kept: nothing is sent. Left aside: the other code
    // goes with a key of its own.
    void autreCodePendantAttente()
    {
        serveur_test::Panne coupee;
        coupee.genre = serveur_test::Panne::Genre::AppliqueeCoupee;
        coupee.chemin = QStringLiteral("/rpc/utiliser_invitation");
        m_serveur->injecter(coupee);
        semerInvitationEtRejoindre();
        attendre(appli::rejoindreParCode(m_page.get()));
        QVERIFY(appli::db().session());
        // A second group with its own code, so that the welcome at the end shows which of the two
        // codes was used.
        m_serveur->semer(QStringLiteral("organisations"), Json{{"id", "org-2"}, {"nom", "AVEC Amani"}});
        m_serveur->semer(QStringLiteral("invitations"),
            Json{{"code", "BCDEFGHJ23"}, {"organisation_id", "org-2"}, {"role", "secretaire"}});
        Horloge::avancer(60);
        // Refusing comes first because it leaves the lost join pending, so the question is asked
        // again in the second round. Accepting first would leave nothing to ask about.
        for (const bool laisser : {false, true}) {
            // A handler serves for the next opening of its dialog, so both are registered again in
            // each round. Only the code is filled in.
            dialogues_test::quand(QStringLiteral("dialogueRejoindre"), [](QDialog *d) {
                dialogues_test::remplir(d, QStringLiteral("XXXXX-XXXXX"), QStringLiteral("BCDEF-GHJ23"));
                d->accept();
            });
            dialogues_test::quand(QStringLiteral("dialogueAutreDemande"), [laisser](QDialog *d) {
                pages::capturer(d, QStringLiteral("dialogue_rejoindre_autre_code"));
                laisser ? d->accept() : d->reject();
            });
            attendre(appli::rejoindreParCode(m_page.get()));
            // The count includes the lost call: still 1 when the person keeps it, 2 once the other
            // code has gone.
            QCOMPARE(m_serveur->journal(QStringLiteral("/rpc/utiliser_invitation")).size(), laisser ? 2 : 1);
        }
        QCOMPARE(message(), QStringLiteral("Bienvenue dans « AVEC Amani » comme Secrétaire."));
        const auto appels = m_serveur->journal(QStringLiteral("/rpc/utiliser_invitation"));
        // With the first key, the server could take this code for a repeat of the lost join and
        // not for another request.
        QVERIFY(json::texte(json::decoder(appels[1].corps.toStdString()), "p_requete")
            != json::texte(json::decoder(appels[0].corps.toStdString()), "p_requete"));
    }

    void recuperation()
    {
        // The account exists, so the flow goes past the address and on to the second dialog, the
        // one with the code.
        m_serveur->creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("ancien-mdp"));
        // The address is trimmed and lower-cased before the request.
        dialogues_test::quand(QStringLiteral("dialogueOubli"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("E-mail"), QStringLiteral("  Awa@Exemple.CD "));
            d->accept();
        });
        // A new password of 7 characters is refused on the device.
        dialogues_test::quand(QStringLiteral("dialogueCode"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Code reçu par e-mail"), QStringLiteral("123 456"));
            dialogues_test::remplir(
                d, QStringLiteral("Nouveau mot de passe (8 caractères ou plus)"), QStringLiteral("1234567"));
            // Both passwords are the same, so the length is the only thing wrong with them.
            dialogues_test::remplir(d, QStringLiteral("Répète le nouveau mot de passe"), QStringLiteral("1234567"));
            d->accept();
        });
        attendre(appli::recupererMotDePasse(m_page.get(), QString()));
        QCOMPARE(message(), QStringLiteral("Le mot de passe doit avoir au moins 8 caractères."));
        const auto demandes = m_serveur->journal(QStringLiteral("/recover"));
        QCOMPARE(demandes.size(), 1);
        QCOMPARE(
            json::texte(json::decoder(demandes[0].corps.toStdString()), "email"), QStringLiteral("awa@exemple.cd"));
        // The length is checked before the code is sent: no call to /verify, so the code received
        // has not been spent on a password that would be refused.
        QVERIFY(m_serveur->journal(QStringLiteral("/verify")).isEmpty());
        QVERIFY(!appli::db().session());
    }

    // The address has its @ but no dot after it. It is refused on the device with the sign-up
    // form's sentence, and the empty journal shows that no recovery request left.
    void adresseSansPoint()
    {
        m_serveur->viderJournal();
        dialogues_test::quand(QStringLiteral("dialogueOubli"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("E-mail"), QStringLiteral("awa@exemple"));
            d->accept();
        });
        attendre(appli::recupererMotDePasse(m_page.get(), QString()));
        QCOMPARE(message(), QStringLiteral("Adresse e-mail incorrecte."));
        QVERIFY(m_serveur->journal().isEmpty());
    }

private:
    // The group "AVEC Tujenge" with an unused treasurer's code, and the
    // join dialog's next opening filled with it.
    void semerInvitationEtRejoindre()
    {
        m_serveur->semer(QStringLiteral("organisations"), Json{{"id", "org-1"}, {"nom", "AVEC Tujenge"}});
        // The server keeps the code without a dash, while the dialog below is given ABCDE-FGH23:
        // joining works only if the dash is taken out on the way.
        m_serveur->semer(QStringLiteral("invitations"),
            Json{{"code", "ABCDEFGH23"}, {"organisation_id", "org-1"}, {"role", "tresorier"}});
        dialogues_test::quand(QStringLiteral("dialogueRejoindre"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Ton nom complet"), QStringLiteral("Deo"));
            dialogues_test::remplir(d, QStringLiteral("XXXXX-XXXXX"), QStringLiteral("ABCDE-FGH23"));
            d->accept();
        });
    }

    // The message bar shown last (in the page's area or the application's).
    QString message()
    {
        // Each bar found replaces the one before, so the last in the list wins. With no bar at all
        // the text is empty, and a comparison with a sentence fails.
        QString dernier;
        for (ui::BarreMessage *b : m_page->findChildren<ui::BarreMessage *>())
            dernier = b->texte();
        return dernier;
    }

    // Declared in the order they are built. Members are destroyed from last to first, so the page
    // would go first here as well.
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
    std::unique_ptr<Connexion> m_page;
};

NUVRA_TEST_MAIN(TestConnexion)
#include "tst_connexion.moc"
