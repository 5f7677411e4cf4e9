// The settings pages against the local test server: the settings screen
// and its sign-out, the account, security, notification, synchronisation,
// language and about pages, each with a screenshot.
#include "core/horsligne.h"
#include "core/horsligne_etat.h"
#include "core/horsligne_interne.h"
#include "platform/preferences_app.h"
#include "core/protection.h"
#include "platform/ui/liens.h"
#include "pages/messages.h"
#include "core/verrou.h"
#include "platform/configuration.h"
#include "platform/preferences.h"
#include "platform/systeme.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "settings/ui/compte_page.h"
#include "settings/ui/elements.h"
#include "settings/ui/langue_page.h"
#include "settings/ui/parametres.h"
#include "settings/ui/securite_page.h"
#include "settings/ui/synchro_page.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace serveur_test;

namespace {

// Answers the dialogs of that name one after the other: a null text
// cancels, any other is typed into the field and accepted.
void repondre(const QString &nom, const QString &champ, QStringList reponses)
{
    // An empty list ends the recursion. Without this return the next step would call first() on a
    // list with nothing in it.
    if (reponses.isEmpty())
        return;
    // The handler captures its own copies of the names and answers, because it runs later, when a
    // dialog of that name shows up and repondre() has long returned.
    dialogues_test::quand(nom, [nom, champ, reponses](QDialog *d) {
        const QString r = reponses.first();
        // The rest of the answers is registered before this dialog closes, since closing it lets
        // the page go on and perhaps open its next question. With three answers, the first dialog
        // takes the first one and leaves a handler holding the other two.
        repondre(nom, champ, reponses.mid(1));
        // Only a null QString cancels. An empty but non-null text goes on to be typed and
        // accepted, so the two must not be mixed up in the callers' lists.
        if (r.isNull()) {
            d->reject();
            return;
        }
        // The field is filled before accept(), so that the page finds the answer when it reads the
        // closed dialog.
        dialogues_test::remplir(d, champ, r);
        d->accept();
    });
}

// Drops the answers still waiting for a dialog.
void oublierReponses()
{
    // This deletes every QTimer directly under the application object, whoever created it, so call
    // it only when no other such timer is needed. findChildren() returns its own list, so deleting
    // the timers does not disturb the loop.
    for (QTimer *t : qApp->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
        delete t;
}

// One entry per PIN question, in the order the page asks them: code then repetition to activate,
// current code then new code then repetition to change.
void repondrePin(const QStringList &codes)
{
    repondre(QStringLiteral("dialoguePin"), QStringLiteral("Code à 4 chiffres"), codes);
}
// Answers a single password dialog; a page that asks again needs another call.
void repondreMotDePasse(const QString &mdp)
{
    repondre(QStringLiteral("dialogueProtection"), QStringLiteral("Mot de passe du compte"), {mdp});
}

// The texts of the titles of a page's rows, in order.
QStringList titres(QWidget *page)
{
    // isVisibleTo(page) leaves out rows that were hidden explicitly, but still counts the others
    // when the page itself is not on screen, so the result does not depend on the window being
    // shown.
    QStringList r;
    for (auto *ligne : page->findChildren<reglages::Rangee *>())
        if (ligne->isVisibleTo(page))
            r << ligne->text();
    return r;
}

// Returns the first row with exactly that title, or null. Unlike titres() it does not look at
// visibility, so a hidden row is found too.
reglages::Rangee *rangee(QWidget *page, const QString &titre)
{
    for (auto *ligne : page->findChildren<reglages::Rangee *>())
        if (ligne->text() == titre)
            return ligne;
    return nullptr;
}

// Gives an empty text both for a row that does not exist and for a row without a subtitle.
// Comparing it with a non-empty text therefore also proves that the row is there.
QString sousTitre(QWidget *page, const QString &titre)
{
    reglages::Rangee *r = rangee(page, titre);
    return r && r->libelleSousTitre() ? r->libelleSousTitre()->text() : QString();
}

// Collects the non-empty labels that would show if w were shown, which makes it usable on dialogs
// and on widgets never put on screen. Callers join the texts with a bar to search a whole dialog
// at once.
QStringList textes(QWidget *w)
{
    QStringList r;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisibleTo(w) && !l->text().isEmpty())
            r << l->text();
    return r;
}

// The text must match in full. Null means no such button, which the tests use to check that an
// action is not offered.
QPushButton *bouton(QWidget *w, const QString &texte)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == texte)
            return b;
    return nullptr;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each of its data rows,
// so every row starts with a new server, a signed-in account and an empty navigator. The tests
// drive the pages directly, wait for their asynchronous methods with attendre(), and then compare
// the widgets, the local store and the server's own state.
class TestParametresPages : public QObject
{
    Q_OBJECT
private slots:
    // The catalogue's icons are glyphs of the icon font: a name it does not
    // have would draw nothing at all.
    void iconesDesEntrees()
    {
        // The loop runs from 0 to Cle inclusive, so an enumerator placed after Cle would escape
        // this check.
        for (int i = 0; i <= int(ui::Icone::Cle); ++i) {
            const QString nom = ui::nomIcone(ui::Icone(i));
            QVERIFY2(ui::iconeConnue(nom), qPrintable(QString::number(i) + u' ' + nom));
            // A known name is not enough: the icon must also give an actual image when drawn.
            QVERIFY(!ui::imageIcone(ui::Icone(i), Qt::black).isNull());
        }
    }
    // The order matters: the environment comes first, then the preferences are loaded, then the
    // server is installed, and only then can an account be created and signed in. The window is
    // built last, for a session that already exists.
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Pref::charger();
        // The settings screen writes this preference in its display row, so the subtitles expected
        // by ecranParametres() depend on it being off.
        Pref::animations.definir(false);
        // The lock and the protection are reached through static calls, so what they remember
        // would pass from one test to the next without these resets.
        Verrou::reinitialiserMemoire();
        Protection::reinitialiserMemoire();
        m_serveur = std::make_unique<ServeurInstalle>();
        // Keeps the account's identifier, with which later tests look the account up on the server
        // or make it an administrator.
        m_uid = m_serveur->creerCompte(
            QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"), Json{{"nom", "Awa Demo"}});
        // Nearly all the tests count on this session; sansNom() has to close it before signing in
        // with another account.
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        m_hote = std::make_unique<QWidget>();
        m_hote->resize(900, 1000);
        auto *l = new QVBoxLayout(m_hote.get());
        l->setContentsMargins(0, 0, 0, 0);
        // The navigator is a child of the host window, which owns it. m_nav is only a plain
        // pointer and is no longer valid once m_hote is reset.
        m_nav = new ui::Navigateur(m_hote.get());
        l->addWidget(m_nav);
        // The host has to be shown, since several tests wait for isVisible() on a page or send it
        // mouse clicks.
        m_hote->show();
        // Attaches the message area to the host, which is where messages() looks for the bars.
        pages::zoneMessages(m_hote.get(), pages::Annonces::oui);
    }
    void cleanup()
    {
        // The opener set by langueEtAPropos() holds a reference to a local list of that test, so
        // it must be dropped before another test could call it.
        liens::definirOuvreur({});
        // Taken down in the reverse order of init(): the pages go first, while the server and the
        // environment they use still exist.
        m_hote.reset();
        m_serveur.reset();
        m_env.reset();
    }

    void ecranParametres()
    {
        auto *page = racine(new ParametresPage);
        // admin() stays empty until the question about administrator rights is settled. Waiting
        // for it means the list of rows compared next is final.
        QTRY_VERIFY(page->admin().has_value());
        // The comparison is exact, so it checks the order of the rows and also that an ordinary
        // account gets no console row.
        QCOMPARE(titres(page),
            QStringList({"Mon compte", "Langue", "Sécurité", "Notifications", "Synchronisation", "Affichage",
                "Donner mon avis", "À propos", "Nous contacter", "Se déconnecter"}));
        QCOMPARE(sousTitre(page, "Sécurité"), QStringLiteral("Code PIN désactivé"));
        QCOMPARE(sousTitre(page, "À propos"), QStringLiteral("Nuvra v0.26.0 · Velmor"));
        QCOMPARE(
            sousTitre(page, "Affichage"), QStringLiteral("Thème Clair professionnel · texte Normal · animations non"));
        QCOMPARE(page->findChild<QLabel *>("nomCompte")->text(), QStringLiteral("Awa Demo"));
        // The initial is taken from the account's name, here its capital A.
        QCOMPARE(page->findChild<QLabel *>("initiale")->text(), QStringLiteral("A"));
        QCOMPARE(page->findChild<QLabel *>("emailCompte")->text(), QStringLiteral("awa@exemple.cd"));
        QVERIFY(page->grab().save(dossierCaptures() + QStringLiteral("/parametres.png")));
        // The display entry follows the preferences at once.
        Pref::choisirPolice(1.15);
        // No event loop turn and no reconstruire() stand between the change and this check, so the
        // row has to be updated within the call that sets the size. Going to 1.15 turns the size
        // word from Normal into Grand.
        QCOMPARE(
            sousTitre(page, "Affichage"), QStringLiteral("Thème Clair professionnel · texte Grand · animations non"));
    }

    void sansNom()
    {
        // init() signed in an account that has a name. This one is closed first, then replaced by
        // an account created without any metadata.
        attendre(appli::db().deconnecter());
        m_serveur->creerCompte(QStringLiteral("sans@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("sans@exemple.cd"), QStringLiteral("secret-123")));
        auto *page = racine(new ParametresPage);
        // Without a name the page falls back on a general title and a question mark, rather than
        // showing blank labels.
        QCOMPARE(page->findChild<QLabel *>("nomCompte")->text(), QStringLiteral("Mon compte"));
        QCOMPARE(page->findChild<QLabel *>("initiale")->text(), QStringLiteral("?"));
        // The header is also checked by itself, outside any page and never shown; textes() can
        // still read it because it asks for visibility relative to the header.
        EnteteCompte entete;
        QVERIFY(textes(&entete).contains(QStringLiteral("?")));
        QVERIFY(textes(&entete).contains(QStringLiteral("Mon compte")));
    }

    // The console entry only when the procedure answers exactly true; asked
    // once for the life of the page.
    void espaceVelmor_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<bool>("visible");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("pas admin") << "non" << false;
        // Here the procedure answers the JSON string "true", not the boolean, and that must not
        // open the console.
        QTest::newRow("texte") << "texte" << false;
        QTest::newRow("hors ligne") << "horsligne" << false;
    }
    void espaceVelmor()
    {
        QFETCH(QString, cas);
        QFETCH(bool, visible);
        // The admin case adds a row to the server's table and leaves the procedure alone, while
        // the text case replaces the procedure itself. The plain "non" case changes nothing.
        if (cas == QLatin1String("admin"))
            m_serveur->semer(QStringLiteral("admins_velmor"), Json{{"user_id", u8(m_uid)}});
        else if (cas == QLatin1String("texte"))
            m_serveur->procedure(QStringLiteral("est_admin_velmor"), [](const Appel &) { return Json("true"); });
        else if (cas == QLatin1String("horsligne"))
            m_serveur->suspendre();
        // Emptied before the page is created, so that the count at the end of the test covers only
        // the requests this page makes.
        m_serveur->viderJournal();
        auto *page = racine(new ParametresPage);
        // The row must be absent as long as the answer has not been waited for: unknown is treated
        // like no.
        QVERIFY(!rangee(page, "Espace Velmor"));
        // This has to succeed in the offline case too, so a failed request must also settle
        // admin() and not leave it empty.
        QTRY_VERIFY(page->admin().has_value());
        QCOMPARE(rangee(page, "Espace Velmor") != nullptr, visible);
        // The server answers again before the page is rebuilt. If rebuilding or coming back asked
        // a second time, the offline case would now leave a trace in the journal.
        m_serveur->reprendre();
        page->reconstruire();
        // Back from a sub-page: rebuilt, not asked again.
        auto ouverture = page->ouvrir(new LanguePage);
        // The task returned by ouvrir() is tied to the sub-page being open, so the page is closed
        // first and the task awaited afterwards.
        m_nav->courante()->fermer();
        attendre(std::move(ouverture));
        QCOMPARE(rangee(page, "Espace Velmor") != nullptr, visible);
        // Exactly one request after a rebuild and a return from a sub-page. It is zero in the
        // offline case, where the only attempt was made while the server was suspended.
        QCOMPARE(m_serveur->journal(QStringLiteral("est_admin_velmor")).size(), cas == "horsligne" ? 0 : 1);
        if (visible)
            QVERIFY(page->grab().save(dossierCaptures() + QStringLiteral("/parametres_velmor.png")));
    }

    void pinVuAuRetour()
    {
        auto *page = racine(new ParametresPage);
        auto *securite = new SecuritePage;
        // A guarded pointer, because the navigator holds the page and may delete it; s becomes
        // null if that happens, and the wait below tests it before use.
        QPointer<SecuritePage> s(securite);
        auto ouverture = page->ouvrir(securite);
        QTRY_VERIFY(s && s->isVisible());
        // Both questions of the activation get the same code. The answers must be waiting before
        // activer() starts, since attendre() does not return until the dialogs are dealt with.
        repondrePin({"2580", "2580"});
        attendre(s->activer());
        QVERIFY(Verrou::codeDefini());
        // Closing comes before awaiting the opening; the other way round, the test would wait on a
        // page that nothing closes.
        s->fermer();
        attendre(std::move(ouverture));
        // The settings page was built while no PIN existed, so the new subtitle shows that it
        // refreshes its rows on return.
        QCOMPARE(sousTitre(page, "Sécurité"), QStringLiteral("Code PIN activé"));
    }

    // The warning the sign-out shows, and the queue kept.
    void deconnexion_data()
    {
        QTest::addColumn<bool>("accepter");
        QTest::newRow("annuler") << false;
        QTest::newRow("se déconnecter") << true;
    }
    void deconnexion()
    {
        QFETCH(bool, accepter);
        const Json op = Json{{"type", "credit"}, {"org", "o1"}, {"opid", "op-1"}, {"utilisateur", u8(m_uid)}};
        Local::ecrire(QStringLiteral("file"), Json::array({op}));
        // The queue was written straight into the local store, so the counters are recomputed by
        // hand before anything reads enAttente().
        horsligne::interne::compteurs();
        QCOMPARE(Local::enAttente().valeur(), 1);
        auto *page = racine(new ParametresPage);
        // A second page is stacked to give a depth of 2, so that the return to the root after
        // signing out can be seen.
        m_nav->empiler(new LanguePage);
        QString texte;
        // The handler is registered before deconnecter() runs, and copies the dialog's texts while
        // the dialog still exists. The reference to texte holds because the call is awaited in
        // this same function.
        dialogues_test::quand(QStringLiteral("dialogueDeconnexion"), [&texte, accepter](QDialog *d) {
            texte = textes(d).join(QLatin1Char('|'));
            d->grab().save(dossierCaptures() + QStringLiteral("/parametres_deconnexion.png"));
            accepter ? d->accept() : d->reject();
        });
        attendre(page->deconnecter());
        QVERIFY(texte.contains(QStringLiteral("Attention : 1 opération(s) ne sont pas encore envoyées au serveur.")));
        QVERIFY(texte.contains(QStringLiteral("Se déconnecter ?")));
        QCOMPARE(appli::db().session().has_value(), !accepter);
        // Signing out drops the stacked page and leaves the root, depth 1. Cancelling leaves both
        // pages where they were, depth 2.
        QCOMPARE(m_nav->profondeur(), accepter ? 1 : 2);
        QCOMPARE(Local::file().size(), size_t(1));
        QCOMPARE(Local::enAttente().valeur(), 1);
    }

    void compteNom()
    {
        auto *page = racine(new MonComptePage);
        QCOMPARE(page->champNom()->text(), QStringLiteral("Awa Demo"));
        QVERIFY(textes(page).contains(QStringLiteral("E-mail : awa@exemple.cd")));
        QVERIFY(page->grab().save(dossierCaptures() + QStringLiteral("/mon_compte.png")));
        // With the journal emptied here, finding it still empty after the refusal proves that the
        // blank name was stopped before any request.
        m_serveur->viderJournal();
        // Three spaces count as an empty name, since the field is trimmed before it is checked.
        page->champNom()->setText(QStringLiteral("   "));
        attendre(page->enregistrerNom());
        QCOMPARE(dernierMessage(), QStringLiteral("Le nom ne peut pas être vide."));
        QVERIFY(m_serveur->journal().isEmpty());
        // Two spaces before and one after: the stored name must come out without them, while the
        // space in the middle stays.
        page->champNom()->setText(QStringLiteral("  Awa Kabila "));
        attendre(page->enregistrerNom());
        QCOMPARE(dernierMessage(), QStringLiteral("Nom enregistré."));
        // The name is kept in two places, the account's metadata and the profile row, and one save
        // has to update both.
        QCOMPARE(json::texte(m_serveur->compte(m_uid)->metadonnees, "nom"), QStringLiteral("Awa Kabila"));
        QCOMPARE(
            json::texte(m_serveur->lignes(QStringLiteral("profils"))[0], "nom_complet"), QStringLiteral("Awa Kabila"));
        // The page must leave its busy state once the save is over.
        QVERIFY(!page->occupe());
    }

    // The current password is asked before the new one is sent.
    void compteMotDePasse()
    {
        auto *page = racine(new MonComptePage);
        m_serveur->viderJournal();
        // Seven characters, one short of the minimum of eight. The repetition matches, so the
        // length is the only reason for the refusal.
        page->champMdp()->setText(QStringLiteral("1234567"));
        page->champRepete()->setText(QStringLiteral("1234567"));
        attendre(page->changerMdp());
        QCOMPARE(dernierMessage(), QStringLiteral("Le mot de passe doit avoir au moins 8 caractères."));
        QVERIFY(m_serveur->journal().isEmpty());

        // The trailing space is part of the password. Unlike the name it must not be trimmed, and
        // the server is later expected to hold it with that space.
        page->champMdp()->setText(QStringLiteral("nouveau-1 "));
        page->champRepete()->setText(QStringLiteral("nouveau-1 "));
        repondreMotDePasse(QStringLiteral("pas-le-bon"));
        attendre(page->changerMdp());
        QCOMPARE(dernierMessage(), QStringLiteral("Mot de passe incorrect (ou pas de connexion Internet)."));
        // After a wrong current password the account keeps its old one, and the typed fields are
        // left filled so the person can try again without retyping.
        QCOMPARE(m_serveur->compte(m_uid)->motDePasse, QStringLiteral("secret-123"));
        QCOMPARE(page->champMdp()->text(), QStringLiteral("nouveau-1 "));

        repondreMotDePasse(QStringLiteral("secret-123"));
        attendre(page->changerMdp());
        QCOMPARE(dernierMessage(), QStringLiteral("Mot de passe changé."));
        QCOMPARE(m_serveur->compte(m_uid)->motDePasse, QStringLiteral("nouveau-1 "));
        // Both fields are emptied only after a successful change.
        QVERIFY(page->champMdp()->text().isEmpty());
        QVERIFY(page->champRepete()->text().isEmpty());
    }

    // Each row gives the word typed, the password typed, the state of the server, whether the
    // account should be gone, and the message expected if it is not.
    void compteSuppression_data()
    {
        QTest::addColumn<QString>("mot");
        QTest::addColumn<QString>("motDePasse");
        QTest::addColumn<QString>("serveur");
        QTest::addColumn<bool>("supprime");
        QTest::addColumn<QString>("message");
        // One letter short of the required word, so the request stops at the first dialog and the
        // password is not asked for.
        QTest::newRow("mot incomplet") << "SUPPRIME"
                                       << ""
                                       << "" << false << "Tape SUPPRIMER pour confirmer.";
        QTest::newRow("mauvais mot de passe")
            << "supprimer"
            << "faux-mdp"
            << "" << false << "Mot de passe incorrect (ou pas de connexion Internet).";
        // The spaces and the small letters around the word are accepted: this row gets past the
        // confirmation and the password, and fails only at the server.
        QTest::newRow("procédure absente")
            << " supprimer "
            << "secret-123"
            << "absente" << false
            << "Suppression pas encore possible depuis l'application. Demande-la sur https://velmor.test/supprimer-compte/";
        QTest::newRow("hors ligne") << "SUPPRIMER"
                                    << "secret-123"
                                    << "coupure" << false
                                    << "Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.";
        // The message column is not compared in this row; the test looks for the success message
        // instead.
        QTest::newRow("supprimé") << "supprimer"
                                  << "secret-123"
                                  << "" << true << "";
    }
    void compteSuppression()
    {
        QFETCH(QString, mot);
        QFETCH(QString, motDePasse);
        QFETCH(QString, serveur);
        QFETCH(bool, supprime);
        QFETCH(QString, message);
        // The message for a missing procedure includes an address built from the configured site,
        // so the site is set to a known value here and put back at the end of the test.
        ConfigurationApp c;
        c.site = QStringLiteral("https://velmor.test");
        ConfigurationApp::definir(c);
        Local::ecrire(QStringLiteral("file"),
            Json::array({Json{{"type", "credit"}, {"org", "o1"}}, Json{{"type", "credit"}, {"org", "o1"}}}));
        // The two queued operations were written directly, so the counters must be recomputed for
        // the warning to announce 2.
        horsligne::interne::compteurs();
        // Two pieces of local data that must go with the account, followed by a notification
        // preference that must survive, being a setting of the device's copy of the application
        // and not account data.
        Local::ecrire(QStringLiteral("org_o1"), Json{{"m", Json::array()}});
        Local::ecrire(QStringLiteral("tontines_o1"), Json::array());
        Local::ecrire(QStringLiteral("pref_alertes_recus"), Json(false));
        // The fault names the deletion procedure only, so the password check still goes through.
        // That is why the offline row expects the connection message and not the one for a wrong
        // password.
        if (serveur == QLatin1String("absente"))
            m_serveur->retirerProcedure(QStringLiteral("supprimer_mon_compte"));
        else if (serveur == QLatin1String("coupure"))
            m_serveur->injecter(Panne{Panne::Genre::Coupure, 0, {}, 0, QStringLiteral("supprimer_mon_compte"), {}});
        auto *page = racine(new ParametresPage);
        auto *comptePage = new MonComptePage;
        // A successful deletion takes this page off the navigator, so it is watched through a
        // guarded pointer and used again only in the failure branch.
        QPointer<MonComptePage> p(comptePage);
        m_nav->empiler(comptePage);
        QString avertissement;
        dialogues_test::quand(QStringLiteral("dialogueSuppression"), [mot, &avertissement](QDialog *d) {
            auto *a = d->findChild<QLabel *>(QStringLiteral("avertissement"));
            // If the label is missing the text stays empty, and the comparison after the call then
            // fails with a readable difference instead of the handler crashing.
            avertissement = a ? a->text() : QString();
            d->grab().save(dossierCaptures() + QStringLiteral("/mon_compte_suppression.png"));
            dialogues_test::remplir(d, QStringLiteral("Tape SUPPRIMER pour confirmer"), mot);
            d->accept();
        });
        // An answer is registered only for rows that give a password; one that no dialog claimed
        // would go on waiting.
        if (!motDePasse.isEmpty())
            repondreMotDePasse(motDePasse);
        m_serveur->viderJournal();
        attendre(p->supprimerCompte());
        // Checked in every row, because the confirmation dialog with its warning opens before the
        // word or the password is judged.
        QCOMPARE(avertissement,
            QStringLiteral("Attention : 2 opération(s) ne sont pas encore envoyées. Elles seront perdues."));
        // compte() gives null for an account that no longer exists, hence the negation. The next
        // checks use the same form: account, session and local data go together or stay together.
        QCOMPARE(!m_serveur->compte(m_uid), supprime);
        QCOMPARE(!appli::db().session().has_value(), supprime);
        auto &prefs = Preferences::instance();
        QCOMPARE(!prefs.contient(QStringLiteral("file")), supprime);
        QCOMPARE(!prefs.contient(QStringLiteral("org_o1")), supprime);
        QCOMPARE(!prefs.contient(QStringLiteral("tontines_o1")), supprime);
        QVERIFY(prefs.contient(QStringLiteral("pref_alertes_recus")));
        // The counter follows the store: 0 once the queue is erased, still 2 when the deletion
        // failed.
        QCOMPARE(Local::enAttente().valeur(), supprime ? 0 : 2);
        if (supprime) {
            // Only the settings page placed as root remains after the account page is gone.
            QCOMPARE(m_nav->profondeur(), 1);
            QVERIFY(messages().contains(QStringLiteral("Ton compte a été supprimé.")));
        } else {
            // On failure the page must still be there, no longer busy, so the person can try
            // again.
            QVERIFY(p);
            QVERIFY(!p->occupe());
            QCOMPARE(dernierMessage(), message);
        }
        // Neither an incomplete word nor a wrong password may let the deletion request leave the
        // application.
        if (mot == QLatin1String("SUPPRIME") || motDePasse == QLatin1String("faux-mdp"))
            QVERIFY(m_serveur->journal(QStringLiteral("supprimer_mon_compte")).isEmpty());
        Q_UNUSED(page);
        ConfigurationApp::definir(ConfigurationApp());
    }

    void securitePin()
    {
        auto *page = racine(new SecuritePage);
        QVERIFY(page->grab().save(dossierCaptures() + QStringLiteral("/securite.png")));
        QVERIFY(bouton(page, "Activer le code PIN"));
        // Refused before the second question.
        for (const QString &faux : {QStringLiteral("12a4"), QStringLiteral("123"), QStringLiteral("")}) {
            // vus() gives access to the count of dialogs seen, set back to zero here so that the
            // check below counts this attempt alone.
            dialogues_test::vus() = 0;
            // The second answer should not be needed. It is there so that a page wrongly asking
            // for the repetition gets a reply and shows up as a count of 2, instead of leaving the
            // test stuck on an open dialog.
            repondrePin({faux, "1111"});
            attendre(page->activer());
            QCOMPARE(dernierMessage(), QStringLiteral("Le code doit contenir exactement 4 chiffres."));
            QCOMPARE(dialogues_test::vus(), 1);
            QVERIFY(!Verrou::codeDefini());
            oublierReponses(); // the answer to a second question never asked
        }
        // Cancelled at the second question: no PIN, no message.
        const int avant = messages().size();
        // The null second answer cancels the repetition. The number of messages is compared, since
        // the last message alone could be a leftover from the attempts above.
        repondrePin({"0000", QString()});
        attendre(page->activer());
        QVERIFY(!Verrou::codeDefini());
        QCOMPARE(messages().size(), avant);
        // Four zeros are a valid code: it is handled as text, so leading zeros count.
        repondrePin({"0000", "0000"});
        attendre(page->activer());
        QVERIFY(Verrou::codeDefini());
        QCOMPARE(dernierMessage(), QStringLiteral("Code activé. Il sera demandé à chaque ouverture de Nuvra."));
        // The page replaces its activation button with the two actions that make sense once a code
        // exists, and does so without being opened again.
        QVERIFY(bouton(page, "Changer le code"));
        QVERIFY(bouton(page, "Désactiver le code"));
        QCOMPARE(page->findChild<QLabel *>("etatPin")->text(), QStringLiteral("Code PIN activé"));
        QVERIFY(page->grab().save(dossierCaptures() + QStringLiteral("/securite_pin.png")));

        // Change: a wrong current code changes nothing.
        repondrePin({"9999"});
        attendre(page->changer());
        QCOMPARE(dernierMessage(), QStringLiteral("Code incorrect."));
        QVERIFY(Verrou::codeDefini());
        // Cancelled at the new code's second question: the old code stays.
        repondrePin({"0000", "4321", QString()});
        attendre(page->changer());
        QVERIFY(Verrou::codeDefini());
        QVERIFY(Verrou::verifier(QStringLiteral("0000")));
        // A mistyped repetition too.
        repondrePin({"0000", "4321", "4322"});
        attendre(page->changer());
        QCOMPARE(dernierMessage(), QStringLiteral("Les deux codes ne sont pas identiques."));
        QVERIFY(Verrou::verifier(QStringLiteral("0000")));
        repondrePin({"0000", "4321", "4321"});
        attendre(page->changer());
        // Both directions are checked: the new code opens and the old one no longer does.
        QVERIFY(Verrou::verifier(QStringLiteral("4321")));
        QVERIFY(!Verrou::verifier(QStringLiteral("0000")));

        // Removing the code also asks for the current one, and a wrong entry leaves it in force.
        repondrePin({"1234"});
        attendre(page->desactiver());
        QCOMPARE(dernierMessage(), QStringLiteral("Code incorrect."));
        QVERIFY(Verrou::codeDefini());
        repondrePin({"4321"});
        attendre(page->desactiver());
        QCOMPARE(dernierMessage(), QStringLiteral("Code désactivé."));
        QVERIFY(!Verrou::codeDefini());
        // With the code gone the page is back to its first state.
        QVERIFY(bouton(page, "Activer le code PIN"));
    }

    // Switching a section off asks the password; switching it on asks nothing.
    void securiteRubriques()
    {
        // The section is locked straight through Protection, before the page is built, so that its
        // switch starts in the on position.
        Protection::basculer(QStringLiteral("credits"), true);
        auto *page = racine(new SecuritePage);
        // The switch is looked up again at each use, so the test never relies on a pointer kept
        // from before the page rebuilt its rows.
        auto interrupteur = [page] { return page->findChild<ui::Interrupteur *>(QStringLiteral("rubrique_credits")); };
        QVERIFY(interrupteur()->isChecked());
        QString texte;
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [&texte](QDialog *d) {
            texte = textes(d).join(QLatin1Char('|'));
            d->reject();
        });
        // Called directly with the section's key, the title shown in the dialog and the wanted
        // state, so that the refusal can be awaited.
        attendre(page->basculer(QStringLiteral("credits"), QStringLiteral("Crédits"), false));
        QVERIFY(texte.contains(QStringLiteral("Tu enlèves la protection de « Crédits ».")));
        QVERIFY(Protection::verrous.contains(QStringLiteral("credits")));
        // After the cancelled dialog the switch must still show on, in agreement with the lock
        // that stayed.
        QVERIFY(interrupteur()->isChecked());

        repondreMotDePasse(QStringLiteral("secret-123"));
        // This time the real click is used. It starts work that cannot be awaited from here, so
        // the results are polled for.
        QTest::mouseClick(interrupteur(), Qt::LeftButton);
        QTRY_VERIFY(!Protection::verrous.contains(QStringLiteral("credits")));
        QTRY_VERIFY(!interrupteur()->isChecked());

        dialogues_test::vus() = 0;
        QTest::mouseClick(interrupteur(), Qt::LeftButton);
        QTRY_VERIFY(Protection::verrous.contains(QStringLiteral("credits")));
        // A dialog could open a little after the lock is set; this pause gives it time to appear
        // before the count is required to be zero.
        QTest::qWait(50);
        QCOMPARE(dialogues_test::vus(), 0);
        // The lock must also be written to the stored preferences, not only held in memory.
        QCOMPARE(Preferences::instance()
                     .textes(QStringLiteral("rubriques_verrouillees"))
                     ->contains(QStringLiteral("credits")),
            true);
    }

    void notifications()
    {
        auto *page = racine(new NotificationsPage);
        QVERIFY(page->grab().save(dossierCaptures() + QStringLiteral("/notifications.png")));
        // Read before the click, so that the check below can require an advance of exactly one.
        const int synchro = Local::synchro().valeur();
        auto *recus = page->findChild<ui::Interrupteur *>(QStringLiteral("pref_alertes_recus"));
        QVERIFY(recus->isChecked());
        QTest::mouseClick(recus, Qt::LeftButton);
        QTRY_COMPARE(Pref::alertesRecus, false);
        QCOMPARE(Local::synchro().valeur(), synchro + 1);
        // The optional tells a stored false from nothing stored at all: the choice must really
        // have been written.
        QCOMPARE(Preferences::instance().booleen(QStringLiteral("pref_alertes_recus")), std::optional<bool>(false));
        // The switch is searched for again, in case the page rebuilt it after the change.
        QTRY_VERIFY(!page->findChild<ui::Interrupteur *>(QStringLiteral("pref_alertes_recus"))->isChecked());
        // The other alert preference must not move with this one.
        QVERIFY(Pref::alertesEcheances);
    }

    void synchro()
    {
        Local::ecrire(QStringLiteral("echecs"),
            Json::array({Json{{"type", "credit"}, {"erreur", "x"}}, Json{{"type", "caisse"}}}));
        // The refused operations were written directly into the store, so the counters the page
        // shows are recomputed first.
        horsligne::interne::compteurs();
        auto *page = racine(new SynchroPage);
        // Only the first two rows are compared: the state of the queue, then the two refused
        // operations.
        QCOMPARE(titres(page).mid(0, 2),
            QStringList({"Tout est envoyé au serveur", "2 opération(s) refusée(s) par le serveur"}));
        QCOMPARE(sousTitre(page, "Tout est envoyé au serveur"),
            QStringLiteral("Dernière mise à jour pas encore pendant cette ouverture"));
        QVERIFY(bouton(page, "Renvoyer les opérations refusées"));
        QVERIFY(page->grab().save(dossierCaptures() + QStringLiteral("/synchronisation.png")));
        // "Tout recharger" then "Annuler" erases nothing.
        Local::ecrire(QStringLiteral("org_o1"), Json{{"m", Json::array()}});
        dialogues_test::quand(QStringLiteral(""), [](QDialog *d) { d->reject(); });
        attendre(page->toutRecharger());
        QVERIFY(Preferences::instance().contient(QStringLiteral("org_o1")));
        // Sending the refused ones again: the counters follow.
        attendre(page->faire(&Local::renvoyerEchecs, QStringLiteral("Opérations renvoyées.")));
        QVERIFY(messages().contains(QStringLiteral("Opérations renvoyées.")));
        // The button goes away once no refused operation is left to send, without the page being
        // reopened.
        QTRY_VERIFY(!bouton(page, "Renvoyer les opérations refusées"));
        QVERIFY(!page->occupe());

        // Records an update of the local data, so that the subtitle can give a time instead of
        // saying there was none.
        Local::marquer(QStringLiteral("orgs"));
        page->reconstruire();
        QVERIFY(!titres(page).isEmpty()); // the rebuilt rows show at once
        // The first title is read from the page and not written here, since it depends on what the
        // resent operations left in the queue.
        QVERIFY(sousTitre(page, titres(page).first()).startsWith(QStringLiteral("Dernière mise à jour à ")));
    }

    void operationsLocales()
    {
        Json envoyes = Json::array();
        for (int i = 0; i < 150; ++i)
            envoyes.push_back(Json{{"type", "comptage"}, {"envoye_le", "2024-05-09T10:00:00"}});
        // The last of the 150 entries gets its own type and time, so that its position on the page
        // reveals the sorting.
        envoyes.back() = Json{{"type", "taux"}, {"envoye_le", "2024-05-09T11:30:00"}};
        Local::ecrire(QStringLiteral("envoyes"), envoyes);
        // This refused operation carries no error text, which is what leads to the unknown reason
        // expected below.
        Local::ecrire(
            QStringLiteral("echecs"), Json::array({Json{{"type", "credit"}, {"refuse_le", "2024-03-07T14:05:00"}}}));
        // The creation date is not a date on purpose: the row must still be shown, with the date
        // left blank.
        Local::ecrire(QStringLiteral("file"),
            Json::array({Json{{"type", "membre"}, {"membre", {{"nom_complet", "Deo"}}}, {"cree_local", "bientôt"}}}));
        auto *page = racine(new OperationsLocalesPage);
        QCOMPARE(page->findChild<QLabel *>("enteteAttente")->text(), QStringLiteral("  En attente d'envoi (1)"));
        QCOMPARE(page->findChild<QLabel *>("enteteRefusees")->text(), QStringLiteral("  Refusées par le serveur (1)"));
        // The header counts all 150 sent operations, although fewer rows are drawn.
        QCOMPARE(page->findChild<QLabel *>("enteteEnvoyees")->text(), QStringLiteral("  Envoyées récemment (150)"));
        const auto lignes = page->findChildren<reglages::Rangee *>(QStringLiteral("operation"));
        // One waiting, one refused, and the sent ones limited to 100 of the 150: 102 rows.
        QCOMPARE(lignes.size(), 1 + 1 + 100);
        QCOMPARE(lignes[0]->text(), QStringLiteral("Nouveau membre : Deo"));
        QCOMPARE(lignes[0]->libelleSousTitre()->text(),
            QStringLiteral("Enregistrée sur le téléphone le  · partira dès que le réseau revient"));
        QCOMPARE(lignes[1]->text(), QStringLiteral("Crédit accordé"));
        // The stored 2024-03-07T14:05:00 is shown as day, month, hour and minute, 07/03 14:05,
        // without the year.
        QCOMPARE(lignes[1]->libelleSousTitre()->text(), QStringLiteral("Refusée le 07/03 14:05\nRaison : inconnue"));
        // Index 2 is the first sent row, after the waiting and the refused ones. It shows the
        // entry added last, so the newest come first and the limit of 100 drops the oldest.
        QCOMPARE(lignes[2]->text(), QStringLiteral("Taux de change"));
        QCOMPARE(lignes[2]->libelleSousTitre()->text(), QStringLiteral("Confirmée par le serveur le 09/05 11:30"));
        QVERIFY(page->grab().save(dossierCaptures() + QStringLiteral("/operations_locales.png")));
    }

    // A refused row that could not be read back is offered for removal
    // (a sound refused one is not); removed once the person confirms.
    void retraitOperationAbimee_data()
    {
        QTest::addColumn<bool>("accepter");
        QTest::newRow("retirée") << true;
        QTest::newRow("gardée") << false;
    }
    void retraitOperationAbimee()
    {
        QFETCH(bool, accepter);
        const Json saine{{"type", "credit"}, {"refuse_le", "2024-03-07T14:05:00"}, {"erreur", "refusée"}};
        // The damaged entry is built by the same list code the application uses, from a piece of
        // JSON cut off in the middle.
        const Json abimee = horsligne::listes::abimee(
            "{\"type\": \"mouvem", QStringLiteral("Opération illisible dans la copie locale"));
        Local::ecrire(QStringLiteral("echecs"), Json::array({saine, abimee}));
        auto *page = racine(new OperationsLocalesPage);
        QCOMPARE(page->findChild<QLabel *>("enteteRefusees")->text(), QStringLiteral("  Refusées par le serveur (2)"));
        // Both refused operations are counted in the header, but only the damaged one gets a
        // removal button.
        QCOMPARE(page->findChildren<QPushButton *>(QStringLiteral("retirerAbimee")).size(), 1);
        QVERIFY(page->grab().save(dossierCaptures() + QStringLiteral("/operations_locales_abimee.png")));
        QString texte;
        dialogues_test::quand(QStringLiteral("dialogueRetraitAbimee"), [&texte, accepter](QDialog *d) {
            texte = textes(d).join(QLatin1Char('|'));
            accepter ? d->accept() : d->reject();
        });
        // The operation is read back from the store at index 1, so that retirer() receives exactly
        // the entry it has to find there.
        attendre(page->retirer(Local::file(QStringLiteral("echecs"))[1]));
        QVERIFY(texte.contains(QStringLiteral("Retirer cette opération ?")));
        const Json echecs = Local::file(QStringLiteral("echecs"));
        QCOMPARE(echecs.size(), size_t(accepter ? 1 : 2));
        // In both rows the first entry is still the sound one, so the removal took the right
        // operation.
        QCOMPARE(json::texte(echecs[0], "erreur"), QStringLiteral("refusée"));
        QCOMPARE(page->findChild<QLabel *>("enteteRefusees")->text(),
            accepter ? QStringLiteral("  Refusées par le serveur (1)")
                     : QStringLiteral("  Refusées par le serveur (2)"));
        // The page follows at once: the button disappears with the damaged row, and stays if the
        // person declined.
        QCOMPARE(page->findChildren<QPushButton *>(QStringLiteral("retirerAbimee")).size(), accepter ? 0 : 1);
        if (accepter)
            QVERIFY(messages().contains(QStringLiteral("Opération retirée.")));
    }

    // A refused operation that can never pass as it stands (today's
    // contract refuses its row) is said so on both pages and offered for
    // removal, never for sending again; a sound refused one still is.
    void refuseeJamais_data()
    {
        QTest::addColumn<bool>("avecRenvoyable");
        QTest::newRow("seule") << false;
        QTest::newRow("avec une qui peut passer") << true;
    }
    void refuseeJamais()
    {
        QFETCH(bool, avecRenvoyable);
        // This operation carries a whole cash box row, which the contract refuses as it stands.
        // The one added in the second case has only a type and an error and can still be sent
        // again.
        Json echecs = Json::array({Json{{"type", "caisse"}, {"org", "o1"}, {"erreur", "Colonne inconnue."},
            {"caisse", {{"id", "k9"}, {"organisation_id", "o1"}, {"nom", "Coffre"}, {"montant", 5000}}}}});
        if (avecRenvoyable)
            echecs.push_back(Json{{"type", "credit"}, {"erreur", "Période close."}});
        Local::ecrire(QStringLiteral("echecs"), echecs);
        horsligne::interne::compteurs();
        auto *synchro = racine(new SynchroPage);
        // Sending again is offered only if at least one refused operation could pass, so the
        // button must be absent when the blocked one is alone.
        QCOMPARE(bool(bouton(synchro, "Renvoyer les opérations refusées")), avecRenvoyable);
        // Row 1 is the one about refused operations; its subtitle may speak of sending again under
        // the same condition as the button.
        QCOMPARE(sousTitre(synchro, titres(synchro).at(1)).contains(QStringLiteral("renvoyer")), avecRenvoyable);
        auto *detail = racine(new OperationsLocalesPage);
        const auto lignes = detail->findChildren<reglages::Rangee *>(QStringLiteral("operation"));
        QVERIFY(lignes[0]->libelleSousTitre()->text().endsWith(QStringLiteral(
            "Elle ne passera jamais telle quelle : retire-la dans Paramètres › Synchronisation, puis refais le geste.")));
        // Exactly one such button in both cases: the operation that can still pass does not get
        // one.
        QCOMPARE(detail->findChildren<QPushButton *>(QStringLiteral("retirerJamais")).size(), 1);
        // Removing a blocked operation goes through the same confirmation dialog as removing a
        // damaged one.
        dialogues_test::quand(QStringLiteral("dialogueRetraitAbimee"), [](QDialog *d) { d->accept(); });
        attendre(detail->retirer(Local::file(QStringLiteral("echecs"))[0]));
        // Only the blocked entry leaves the list: 2 becomes 1, or 1 becomes 0.
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(avecRenvoyable ? 1 : 0));
    }

    void langueEtAPropos()
    {
        auto *langue = racine(new LanguePage);
        QCOMPARE(titres(langue), QStringList({"Français", "English", "Kiswahili", "Lingala"}));
        QCOMPARE(sousTitre(langue, "Français"), QStringLiteral("Langue actuelle"));
        QCOMPARE(sousTitre(langue, "Lingala"), QStringLiteral("Bientôt disponible"));
        // Clicking a language other than the current one must leave the list of four as it is.
        QTest::mouseClick(rangee(langue, "English"), Qt::LeftButton);
        QCOMPARE(titres(langue).size(), 4);
        QVERIFY(langue->grab().save(dossierCaptures() + QStringLiteral("/langue.png")));

        ConfigurationApp c;
        c.site = QStringLiteral("https://velmor.test");
        ConfigurationApp::definir(c);
        QStringList ouverts;
        // Takes the place of the real opener: the address is noted for the check below and no
        // browser is started.
        liens::definirOuvreur([&ouverts](const QString &a) {
            ouverts << a;
            return false;
        });
        auto *apropos = new AProposPage;
        m_nav->empiler(apropos);
        // A second about page is stacked so that the logo is needed twice; the count of 1 that
        // follows shows the decoded image is shared.
        auto *apropos2 = new AProposPage;
        m_nav->empiler(apropos2);
        QCOMPARE(parametres::decodagesLogo(), 1);
        QVERIFY(textes(apropos2).contains(QStringLiteral("Version 0.26.0 (construction 30)")));
        QVERIFY(!apropos2->findChild<QLabel *>("logo")->pixmap().isNull());
        QTRY_VERIFY(apropos2->isVisible());
        // The button's label depends on the system the test runs on, so it is asked from the same
        // function and not written out.
        QVERIFY(bouton(apropos2, systeme::texteTelechargement(systeme::type())));
        bouton(apropos2, systeme::texteTelechargement(systeme::type()))->click();
        QCOMPARE(ouverts, QStringList{QStringLiteral("https://velmor.test/telecharger/")});
        QTest::qWait(50); // the pushed page laid out
        QVERIFY(apropos2->grab().save(dossierCaptures() + QStringLiteral("/a_propos.png")));
        // Escape goes back.
        m_hote->activateWindow();
        // Escape is handled by the page, which is given the focus before the key is sent.
        apropos2->setFocus();
        QTest::keyClick(apropos2, Qt::Key_Escape);
        // The language page and two about pages make a depth of 3, and one Escape removes only the
        // top one.
        QTRY_COMPARE(m_nav->profondeur(), 2);
        ConfigurationApp::definir(ConfigurationApp());
    }

private:
    // Makes the page the navigator's root and returns it with its own type, so a test can go on
    // calling its methods. The turn of the event loop lets work already posted, such as layout,
    // run before the first check.
    template<typename P> P *racine(P *page)
    {
        m_nav->definirRacine(page);
        QCoreApplication::processEvents();
        return page;
    }
    // Reads the bars that exist under the host at this moment, in child order, so a newer message
    // comes after an older one.
    QStringList messages() const
    {
        QStringList r;
        for (ui::BarreMessage *b : m_hote->findChildren<ui::BarreMessage *>())
            r << b->texte();
        return r;
    }
    // With no message the index is -1, and value() then returns an empty text where a plain index
    // would be out of range.
    QString dernierMessage() const { return messages().value(messages().size() - 1); }

    std::unique_ptr<EnvironnementPages> m_env;
    // Declared after the environment and before the window, so that even without cleanup() the
    // members would be destroyed window first and environment last.
    std::unique_ptr<ServeurInstalle> m_serveur;
    std::unique_ptr<QWidget> m_hote;
    ui::Navigateur *m_nav = nullptr;
    QString m_uid;
};

// The test's main comes from this macro. The moc output is included after it because a class with
// Q_OBJECT is defined in this source file and not in a header.
NUVRA_TEST_MAIN(TestParametresPages)
#include "tst_parametres_pages.moc"
