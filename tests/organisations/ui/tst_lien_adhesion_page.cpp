// The join link page and the member list's card against the local test
// server: the link card and its controls, the requests waiting and treated,
// accepting and refusing with the right checked on the device, the errors,
// and the card's count.
#include "base/erreurs.h"
#include "pages/messages.h"
#include "organisations/ui/lien_adhesion_page.h"
#include "platform/configuration.h"
#include "platform/preferences_app.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/bureau_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "team/equipe.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace serveur_test;

namespace {

// Exercises the join link page and the waiting-requests card by clicking and typing in their
// widgets, then checks both the labels and the calls the test server logged. Each test seeds the
// server first, opens the page in a window, and waits until the page is no longer busy before it
// reads a result, because loading and every action are asynchronous. The helpers build the
// organisation and request rows, read labels by object name and turn the logged procedure calls
// into maps that can be compared. Dialog answers are registered before the action that opens the
// dialog.
const QString kEmail = QStringLiteral("moi@exemple.org");

// The role decides what the device lets the user do: the default owner may treat requests, while
// the tests pass "tresorier" to get a user who is refused.
Json orgDe(const char *role = "proprietaire")
{
    return Json{{"id", "o1"}, {"nom", "AVEC Tujenge"}, {"mon_role", role}};
}

// Builds a complete row, with empty texts and a null traite_le, so that a test names only the
// columns it cares about. For example, i = 1 gives the id "d1" and the name "Personne 1".
Json demande(int i, const char *statut, const char *creeLe, Json extra = Json::object())
{
    Json d = {{"id", u8(QStringLiteral("d%1").arg(i))}, {"organisation_id", "o1"}, {"statut", statut},
        {"nom_complet", u8(QStringLiteral("Personne %1").arg(i))}, {"telephone", ""}, {"email", ""}, {"message", ""},
        {"cree_le", creeLe}, {"traite_le", nullptr}};
    // Copied last so that extra wins over the defaults: a row can take another nom_complet, or
    // even another organisation_id.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        d[it.key()] = it.value();
    return d;
}

// A missing label gives "(absent)" instead of a null pointer, so the comparison fails with a
// readable value and the test program keeps running.
QString texteLienAdhesionPage(QWidget *p, const char *nom)
{
    auto *l = p->findChild<QLabel *>(QLatin1String(nom));
    return l ? l->text() : QStringLiteral("(absent)");
}

// The parameters of each call, without the request key every one that
// changes what the server holds must carry; the link's read goes without
// one (a key would give it back an older reading).
QList<Json> appels(const ServeurTest &s, const char *procedure)
{
    QList<Json> r;
    // The log is filtered on the procedure's own path, so calls to other procedures and table
    // reads do not disturb the counts.
    for (const Journal &j : s.journal(QStringLiteral("rpc/") + QLatin1String(procedure))) {
        Json p = json::decoder(QString::fromUtf8(j.corps));
        const bool lecture = json::texte(p, "p_action") == QLatin1String("voir");
        // A key is 36 characters long, the length of a UUID written with its hyphens; a "voir"
        // call must have none, so 0. One call that breaks this replaces the whole result with a
        // single explanatory text, which then shows up in a comparison with the expected map.
        if (!p.is_object() || json::texte(p, "p_requete").size() != (lecture ? 0 : 36))
            return {Json(lecture ? "lecture avec clé de requête" : "sans clé de requête")};
        // The key is removed once its length is checked, so the tests can compare against fixed
        // maps.
        p.erase("p_requete");
        r << p;
    }
    return r;
}

} // namespace

// Qt runs init before and cleanup after each test function, and again for each data row, so no
// rows, log or sign-in pass from one case to the next.
class TestLienAdhesionPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementPages> m_env;
    // Declared after m_env so that it is also destroyed before it, the same order as in cleanup.
    std::unique_ptr<ServeurInstalle> m_serveur;

    // The code holds "+", "/" and "&" on purpose: unescaped in a query string they would change
    // its meaning. The page must therefore show Ab+3/x&y as Ab%2B3%2Fx%26y. Tests of a missing or
    // failing link leave this call out.
    void semerLien(bool actif = true, const char *message = "Réunion le samedi à 10 h")
    {
        m_serveur->semer(QStringLiteral("liens_adhesion"),
            Json{{"organisation_id", "o1"}, {"code", "Ab+3/x&y"}, {"actif", actif}, {"message", message}});
    }

private slots:
    void init()
    {
        // The environment comes first: the preference, the configuration and the server are all
        // set up on top of it.
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
        ConfigurationApp c;
        c.site = QStringLiteral("https://nuvra.example");
        // The address of the link starts with this site, so it must be set before a page is
        // opened.
        ConfigurationApp::definir(c);
        m_serveur = std::make_unique<ServeurInstalle>();
        // The account has to exist before the sign-in below, and its id makes the signed-in user
        // the owner of o1 on the server.
        const QString uid = m_serveur->creerCompte(kEmail, QStringLiteral("secret123"));
        attendre(appli::db().connecter(kEmail, QStringLiteral("secret123")));
        m_serveur->semer(
            QStringLiteral("organisations"), Json{{"id", "o1"}, {"nom", "AVEC Tujenge"}, {"proprietaire_id", u8(uid)}});
        // The organisation is seeded a second time for the pages, apart from the server's row;
        // both use the id o1.
        pages::semerOrg(orgDe());
    }
    // The configuration and the animation preference are set through static calls, not through the
    // fixture's objects, so they are put back by hand or the next test would inherit them.
    void cleanup()
    {
        m_serveur.reset();
        ConfigurationApp::definir(ConfigurationApp());
        Pref::animations.definir(true);
        m_env.reset();
    }

    void lienEtDemandes()
    {
        semerLien();
        // Five rows for three outcomes: 1 and 2 wait, 3 and 4 are treated, and 5 waits but belongs
        // to another organisation. Row 4 has a traite_le that is not a date and must still get its
        // card.
        m_serveur->semer(QStringLiteral("demandes_adhesion"),
            Json::array({demande(1, "en_attente", "2024-05-09T08:00:00Z",
                             {{"telephone", "+243 81 000 0001"}, {"email", "amani@exemple.org"},
                                 {"message", "Je veux épargner avec vous."}, {"nom_complet", "Amani Kito"}}),
                demande(2, "en_attente", "2024-05-08T08:00:00Z", {{"nom_complet", "Neema <b>Baraka</b>"}}),
                demande(3, "acceptee", "2024-05-01T08:00:00Z",
                    {{"nom_complet", "Furaha Jean"}, {"traite_le", "2024-05-02T09:00:00Z"}}),
                demande(
                    4, "refusee", "2024-04-20T08:00:00Z", {{"nom_complet", "Inconnu"}, {"traite_le", "pas une date"}}),
                demande(5, "en_attente", "2024-05-10T08:00:00Z", {{"organisation_id", "autre"}})}));
        pages::Fenetre f(nullptr, {1100, 760});
        LienAdhesionPage *p = f.ouvrir(new LienAdhesionPage(orgDe()));
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("carteLien")));
        // Checked without waiting: once the link card is there, the page must already be idle.
        QVERIFY(!p->occupe());
        QCOMPARE(texteLienAdhesionPage(p, "etatLien"), QStringLiteral("Lien actif"));
        QCOMPARE(
            texteLienAdhesionPage(p, "adresseLien"), QStringLiteral("https://nuvra.example/adherer/?g=Ab%2B3%2Fx%26y"));
        QCOMPARE(p->findChild<QLineEdit *>(QStringLiteral("messageAccueil"))->text(),
            QStringLiteral("Réunion le samedi à 10 h"));
        // Two, not three: the newest waiting row is number 5, which belongs to "autre".
        QCOMPARE(texteLienAdhesionPage(p, "titreAttente"), QStringLiteral("Demandes en attente (2)"));
        const auto attente = p->findChildren<ui::Carte *>(QStringLiteral("demandeAttente"));
        // The size is checked before the indexing below, since a failed QCOMPARE leaves the
        // function. Request 1 comes first, being dated a day after request 2.
        QCOMPARE(attente.size(), 2);
        // Phone and e-mail are joined by a middle dot. Request 2 has neither, and its label must
        // exist with an empty text.
        QCOMPARE(attente[0]->findChild<QLabel *>(QStringLiteral("contactDemande"))->text(),
            QStringLiteral("+243 81 000 0001 · amani@exemple.org"));
        QCOMPARE(attente[1]->findChild<QLabel *>(QStringLiteral("contactDemande"))->text(), QString());
        // A name typed on the public form is shown as typed, never as markup.
        bool nomVu = false;
        // The label is looked up by its text, so nomVu is needed: without it the loop would also
        // pass when no label carries the name.
        for (const QLabel *l : attente[1]->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("Neema <b>Baraka</b>")) {
                nomVu = true;
                QCOMPARE(l->textFormat(), Qt::PlainText);
            }
        QVERIFY(nomVu);
        QCOMPARE(p->findChildren<QWidget *>(QStringLiteral("demandeTraitee")).size(), 2);
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("envoyerLien"))->isEnabled());
        // The screenshots wait for the appearing effects to end, or they would catch half-shown
        // cards.
        QTRY_VERIFY(apparitionsFinies(*p));
        QVERIFY(pages::capturer(p, QStringLiteral("lien_adhesion")));
        QVERIFY(pages::aLaPlusPetiteTaille(p, QStringLiteral("lien_adhesion")));
        // The read asked the newest 100 of this organisation.
        const auto lectures = m_serveur->journal(QStringLiteral("/rest/v1/demandes_adhesion"));
        // Guards the two calls to last(), which need a non-empty list.
        QVERIFY(!lectures.isEmpty());
        // The limit and the order belong together: a limit without the descending date would not
        // guarantee that the newest requests are the ones kept.
        QVERIFY(lectures.last().requete.contains(QStringLiteral("limit=100")));
        QVERIFY(lectures.last().requete.contains(QStringLiteral("order=cree_le.desc")));
    }

    // p_message goes only with "message", trimmed; after the other actions
    // the typed text stays.
    void controlesDuLien()
    {
        semerLien();
        pages::Fenetre f(nullptr, {1100, 760});
        LienAdhesionPage *p = f.ouvrir(new LienAdhesionPage(orgDe()));
        // Opening the page makes the first "lien_adhesion" call, the read, so the counts below go
        // from 1 to 2, 3 and 4 as each action adds one.
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("carteLien")) && !p->occupe());
        // Sending: the invitation text with the link, in the send dialog.
        QString envoye;
        // The handler reads the text while the dialog is open, then rejects it so that the awaited
        // partager() can end.
        dialogues_test::quand(QStringLiteral("dialogueEnvoi"), [&envoye](QDialog *d) {
            envoye = d->findChild<QPlainTextEdit *>(QStringLiteral("message"))->toPlainText();
            d->reject();
        });
        attendre(p->partager());
        QCOMPARE(envoye,
            QStringLiteral("Bonjour, tu es invité(e) à rejoindre « AVEC Tujenge » sur Nuvra.\n"
                           "Remplis ta demande ici (nom et téléphone) : "
                           "https://nuvra.example/adherer/?g=Ab%2B3%2Fx%26y\n"
                           "Le groupe l'accepte ensuite. Aucun paiement n'est demandé par ce lien."));

        auto *champ = p->findChild<QLineEdit *>(QStringLiteral("messageAccueil"));
        champ->setText(QStringLiteral("  Bienvenue le samedi  "));
        // Return in the field sends the message; there is no button to press in this step.
        QTest::keyClick(champ, Qt::Key_Return);
        QTRY_COMPARE(appels(*m_serveur, "lien_adhesion").size(), 2);
        QTRY_VERIFY(!p->occupe());
        // The spaces at both ends are gone from p_message, and the log helper has already checked
        // and removed the request key.
        QCOMPARE(appels(*m_serveur, "lien_adhesion").last(),
            Json({{"p_org", "o1"}, {"p_action", "message"}, {"p_message", "Bienvenue le samedi"}}));
        // The field is looked up again, so the test does not rely on the page keeping the same
        // widget after the answer.
        champ = p->findChild<QLineEdit *>(QStringLiteral("messageAccueil"));
        // This text is left unsent while the switch is used: it must neither travel with the
        // "desactiver" call nor be overwritten by its answer.
        champ->setText(QStringLiteral("Texte en cours"));
        p->findChild<ui::Interrupteur *>(QStringLiteral("interrupteurLien"))->click();
        QTRY_COMPARE(appels(*m_serveur, "lien_adhesion").size(), 3);
        QTRY_VERIFY(!p->occupe());
        QCOMPARE(appels(*m_serveur, "lien_adhesion").last(), Json({{"p_org", "o1"}, {"p_action", "desactiver"}}));
        QCOMPARE(texteLienAdhesionPage(p, "etatLien"), QStringLiteral("Lien coupé : personne ne peut demander"));
        // A cut link can no longer be sent, but its address can still be copied.
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("envoyerLien"))->isEnabled());
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("copierLien"))->isEnabled());
        QCOMPARE(p->findChild<QLineEdit *>(QStringLiteral("messageAccueil"))->text(), QStringLiteral("Texte en cours"));

        // A new link: asked, then the old address is gone.
        const QString avant = texteLienAdhesionPage(p, "adresseLien");
        dialogues_test::quand(QStringLiteral("nouveauLien"), [](QDialog *d) { d->accept(); });
        p->findChild<QPushButton *>(QStringLiteral("changerLien"))->click();
        QTRY_COMPARE(appels(*m_serveur, "lien_adhesion").size(), 4);
        QTRY_VERIFY(!p->occupe());
        QCOMPARE(appels(*m_serveur, "lien_adhesion").last(), Json({{"p_org", "o1"}, {"p_action", "nouveau"}}));
        // The new code is made on the server, so the test can only require that the address
        // differs from the earlier one.
        QVERIFY(texteLienAdhesionPage(p, "adresseLien") != avant);
        // Cancelled: nothing sent.
        dialogues_test::quand(QStringLiteral("nouveauLien"), [](QDialog *d) { d->reject(); });
        p->findChild<QPushButton *>(QStringLiteral("changerLien"))->click();
        // Polling cannot prove that nothing happens, since the count is already 4 at the start.
        // The fixed wait leaves time for an unwanted call to reach the log.
        QTest::qWait(80);
        QCOMPARE(appels(*m_serveur, "lien_adhesion").size(), 4);

        // The fake desktop is needed just for this last step; it records the copied texts in
        // copies, where the address can be read back.
        BureauInstalle bureau;
        p->findChild<QPushButton *>(QStringLiteral("copierLien"))->click();
        QCOMPARE(bureau->copies, QStringList{texteLienAdhesionPage(p, "adresseLien")});
        QVERIFY(pages::messages(&f.nav).contains(QStringLiteral("Lien copié.")));
    }

    // An answer that is not a map: no link card, no list, no error.
    void reponseNonCarte()
    {
        // The procedure is replaced before the page opens, because the page reads the link as soon
        // as it is shown.
        m_serveur->procedure(QStringLiteral("lien_adhesion"), [](const Appel &) { return Json::array({"x"}); });
        // A waiting request is on the server, so the missing list below comes from the unusable
        // answer and not from a lack of rows.
        m_serveur->semer(QStringLiteral("demandes_adhesion"), demande(1, "en_attente", "2024-05-09T08:00:00Z"));
        pages::Fenetre f(nullptr, {1100, 760});
        LienAdhesionPage *p = f.ouvrir(new LienAdhesionPage(orgDe()));
        // Waiting for the call first matters: a page that had not started loading could also look
        // idle, and the checks below would then prove nothing.
        QTRY_COMPARE(appels(*m_serveur, "lien_adhesion").size(), 1);
        QTRY_VERIFY(!p->occupe());
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("carteLien")));
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("carteErreur")));
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("colonneDemandes")));
    }

    // A failed first load shows only the error card; refreshing retries.
    void erreurs_data()
    {
        QTest::addColumn<int>("panne"); // 0 server without the feature, 1 offline
        QTest::addColumn<QString>("message");
        QTest::newRow("serveur sans la fonction")
            << 0
            << "Le serveur n'a pas encore le lien d'adhésion : exécute d'abord le script SQL "
               "v0.23 dans Supabase.";
        // A marker, not a sentence: the test swaps it for the text the application itself gives
        // for a network error, so that wording is not copied here.
        QTest::newRow("hors ligne") << 1 << "__sans_connexion__";
    }
    void erreurs()
    {
        QFETCH(int, panne);
        QFETCH(QString, message);
        // The failure is put in place before the page opens, so that it hits the very first load.
        if (panne == 0)
            m_serveur->retirerProcedure(QStringLiteral("lien_adhesion"));
        else
            m_serveur->suspendre();
        pages::Fenetre f(nullptr, {1100, 760});
        LienAdhesionPage *p = f.ouvrir(new LienAdhesionPage(orgDe()));
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("carteErreur")));
        QTRY_VERIFY(!p->occupe());
        const QString attendu = message == QLatin1String("__sans_connexion__")
            ? horsligne::lisible(std::make_exception_ptr(ErreurReseau(QString())))
            : message;
        QCOMPARE(texteLienAdhesionPage(p, "texteErreur"), attendu);
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("carteLien")));
        // With no link read, the list column must be missing too, not shown empty next to the
        // error.
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("colonneDemandes")));
        // Only the offline case goes on to the retry, since the server can be resumed; the other
        // row leaves the procedure removed.
        if (panne == 1) {
            QVERIFY(pages::capturer(p, QStringLiteral("lien_adhesion_erreur")));
            m_serveur->reprendre();
            // Local's offline state is cleared along with the server's return, and the link is
            // seeded, before F5 asks again.
            Local::effacerHorsLigne();
            semerLien();
            QTest::keyClick(p, Qt::Key_F5);
            QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("carteLien")));
            QVERIFY(!p->findChild<QWidget *>(QStringLiteral("carteErreur")));
        }
    }

    // Accepting: the member is made by the server with its number; refusing:
    // its sentence. Both reload the list.
    void traiter_data()
    {
        QTest::addColumn<bool>("accepter");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("statut");
        QTest::newRow("acceptée") << true << "Amani Kito est membre n° 4."
                                  << "acceptee";
        QTest::newRow("refusée") << false << "Demande refusée."
                                 << "refusee";
    }
    void traiter()
    {
        QFETCH(bool, accepter);
        QFETCH(QString, message);
        QFETCH(QString, statut);
        semerLien();
        // The highest number in the group is 3, which is why the accepted person is announced as
        // member 4.
        m_serveur->semer(QStringLiteral("membres"),
            Json{{"id", "m3"}, {"organisation_id", "o1"}, {"numero", 3}, {"nom_complet", "X"}});
        m_serveur->semer(QStringLiteral("demandes_adhesion"),
            demande(1, "en_attente", "2024-05-09T08:00:00Z", {{"nom_complet", "Amani Kito"}}));
        pages::Fenetre f(nullptr, {1100, 760});
        LienAdhesionPage *p = f.ouvrir(new LienAdhesionPage(orgDe()));
        // Also guarantees that the card's buttons exist before one of them is fetched and clicked.
        QTRY_COMPARE(p->findChildren<ui::Carte *>(QStringLiteral("demandeAttente")).size(), 1);
        QTRY_VERIFY(!p->occupe());
        p->findChild<QPushButton *>(QLatin1String(accepter ? "accepter" : "refuser"))->click();
        // The message zone is searched rather than compared whole, so other messages do not
        // matter.
        QTRY_VERIFY(pages::messages(&f.nav).contains(message));
        QTRY_COMPARE(p->findChildren<ui::Carte *>(QStringLiteral("demandeAttente")).size(), 0);
        QTRY_VERIFY(!p->occupe());
        // The result is checked on the server and not only on the page: accepting leaves two
        // members (the seeded one and the new one), refusing leaves one.
        QCOMPARE(json::texte(m_serveur->lignes(QStringLiteral("demandes_adhesion"))[0], "statut"), statut);
        QCOMPARE(m_serveur->lignes(QStringLiteral("membres")).size(), size_t(accepter ? 2 : 1));
        QCOMPARE(p->findChildren<QWidget *>(QStringLiteral("demandeTraitee")).size(), 1);
        // The accept and refuse buttons use the same procedure and differ only in p_accepter.
        QCOMPARE(appels(*m_serveur, "traiter_adhesion").first(), Json({{"p_demande", "d1"}, {"p_accepter", accepter}}));
    }

    // Without the right "membres", neither accepting nor refusing reaches
    // the server.
    void traiterSansLeDroit_data()
    {
        QTest::addColumn<bool>("accepter");
        QTest::newRow("accepter") << true;
        QTest::newRow("refuser") << false;
    }
    void traiterSansLeDroit()
    {
        QFETCH(bool, accepter);
        semerLien();
        const Json d = demande(1, "en_attente", "2024-05-09T08:00:00Z");
        pages::Fenetre f(nullptr, {1100, 760});
        LienAdhesionPage *p = f.ouvrir(new LienAdhesionPage(orgDe("tresorier")));
        QTRY_VERIFY(!p->occupe());
        QStringList refus;
        // Refusals are collected here instead of being shown. The lambda holds a reference to the
        // local refus, so the messenger is reset right after the call.
        equipe::definirMessager([&refus](QObject *, const QString &t) { refus << t; });
        // The method is called directly, without a button, so it is the check inside traiter that
        // has to stop the call.
        attendre(p->traiter(d, accepter));
        equipe::definirMessager({});
        QVERIFY(appels(*m_serveur, "traiter_adhesion").isEmpty());
        // Exactly one refusal: the user is told, and told once.
        QCOMPARE(refus.size(), 1);
    }

    // 120 waiting among the rows: the page counts those among the 100 read,
    // the card counts up to 300; without the right, nothing is asked.
    void compter()
    {
        semerLien();
        Json lignes = Json::array();
        // The days run from 10 to 24 May, eight requests on each (120 / 15): i = 0 and i = 15 both
        // fall on the 10th. All are later than the refused rows of January, so the newest 100 rows
        // are all waiting ones.
        for (int i = 0; i < 120; ++i)
            lignes.push_back(
                demande(i, "en_attente", u8(QStringLiteral("2024-05-%1T08:00:00Z").arg(10 + i % 15)).c_str()));
        for (int i = 0; i < 35; ++i)
            lignes.push_back(demande(200 + i, "refusee", "2024-01-01T08:00:00Z"));
        m_serveur->semer(QStringLiteral("demandes_adhesion"), lignes);
        pages::Fenetre f(nullptr, {1100, 760});
        LienAdhesionPage *p = f.ouvrir(new LienAdhesionPage(orgDe()));
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("carteLien")));
        // 155 rows exist, but the page only counts what it has read; the next check finds no
        // treated card for the same reason.
        QCOMPARE(texteLienAdhesionPage(p, "titreAttente"), QStringLiteral("Demandes en attente (100)"));
        QVERIFY(p->findChildren<QWidget *>(QStringLiteral("demandeTraitee")).isEmpty());
        QCOMPARE(attendre(DemandesAdhesionCarte::compter(orgDe())), 120);
        // Emptied so that the log shows only what the treasurer's count asks for, which must be
        // nothing.
        m_serveur->viderJournal();
        QCOMPARE(attendre(DemandesAdhesionCarte::compter(orgDe("tresorier"))), 0);
        QVERIFY(m_serveur->journal(QStringLiteral("demandes_adhesion")).isEmpty());
        // With the server out of reach the count gives 0 and does not throw, although 120 requests
        // are still waiting.
        m_serveur->suspendre();
        QCOMPARE(attendre(DemandesAdhesionCarte::compter(orgDe())), 0);
    }

    // The card: hidden at 0; shown with its count; opens the page and counts
    // again on return.
    void carte()
    {
        semerLien();
        ui::Navigateur nav;
        auto *racine = new ui::Page;
        nav.definirRacine(racine);
        auto *l = new QVBoxLayout(racine);
        auto *c = new DemandesAdhesionCarte(orgDe(), racine);
        l->addWidget(c);
        l->addStretch(1);
        pages::montrer(&nav, {800, 300});
        // The card counts by itself once created. The test waits for that request, then a little
        // longer for its answer, so that "hidden" is the result of the count and not merely the
        // starting state.
        QTRY_VERIFY(m_serveur->journal(QStringLiteral("demandes_adhesion")).size() >= 1);
        QTest::qWait(30);
        QVERIFY(!c->isVisible());
        m_serveur->semer(QStringLiteral("demandes_adhesion"),
            Json::array(
                {demande(1, "en_attente", "2024-05-09T08:00:00Z"), demande(2, "en_attente", "2024-05-09T09:00:00Z")}));
        // The rows were added behind the card's back, so it is asked to count again and awaited
        // before its text is read.
        attendre(c->actualiser());
        QVERIFY(c->isVisible());
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("texteDemandes"))->text(),
            QStringLiteral("2 demande(s) d'adhésion à examiner"));
        QVERIFY(pages::capturer(&nav, QStringLiteral("demandes_adhesion_carte")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("demandes_adhesion_carte")));
        // The card answers the keyboard, not just the mouse.
        QTest::keyClick(c, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<LienAdhesionPage *>(nav.courante()));
        auto *p = qobject_cast<LienAdhesionPage *>(nav.courante());
        QTRY_VERIFY(!p->occupe());
        // Both requests are loaded once the page is idle, so first() has a button to return;
        // refusing one leaves one waiting.
        p->findChildren<QPushButton *>(QStringLiteral("refuser")).first()->click();
        QTRY_COMPARE(p->findChildren<ui::Carte *>(QStringLiteral("demandeAttente")).size(), 1);
        QTRY_VERIFY(!p->occupe());
        nav.retour();
        // Nothing calls actualiser here: coming back to the page must be enough for the card to go
        // from 2 to 1.
        QTRY_COMPARE(c->compte(), 1);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in this .cpp and
// not in a header.
NUVRA_TEST_MAIN(TestLienAdhesionPage)
#include "tst_lien_adhesion_page.moc"
