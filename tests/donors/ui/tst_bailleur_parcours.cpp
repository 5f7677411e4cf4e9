// The donors of the demonstration group, from their pages to the server:
// the loan's next instalment repaid while the server is out of reach and
// sent once it is back, a repayment above the dollar threshold turned into
// a request waiting in "À valider", the rest of the grant received from
// its reminder, and the grant donor's access managed from its card
// (invitation with three rubrics, rubrics saved, suspended, reactivated, a
// document shared, revoked), each step journaled by the server.

#include "core/horsligne.h"
#include "donors/ui/acces_bailleur_carte.h"
#include "donors/ui/bailleur_page.h"
#include "pages/registre.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Answers the dialog of that title once it shows.
void quandTitre(const QString &titre, std::function<void(QDialog *)> f)
{
    // Polls every 5 ms for a visible top-level dialog with this exact title. There is no time
    // limit: if the dialog doesn't show, the timer goes on without a word, so the caller needs a
    // flag of its own to prove that the answer was given.
    auto *t = new QTimer(qApp);
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, t, [t, titre, f] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QDialog *>(w);
            if (d && d->isVisible() && d->windowTitle() == titre) {
                // Stopped before the answer is run, because the answer may let events through and
                // the timer would then find the same dialog again. It is deleted later since this
                // code is running from its own signal.
                t->stop();
                t->deleteLater();
                f(d);
                return;
            }
        }
    });
    t->start();
}

// Only labels really visible count, and a fragment is enough, so a name can be found inside a
// longer sentence.
bool montre(QWidget *racine, const QString &morceau)
{
    for (const QLabel *l : racine->findChildren<QLabel *>())
        if (l->isVisible() && l->text().contains(morceau))
            return true;
    return false;
}

// Gives the actions in the order the server returns its rows. accesDuBailleur compares them as an
// ordered list, from the invitation to the revocation.
QStringList actionsJournal(const ServeurTest &s, const Json &bailleurId)
{
    QStringList l;
    for (const Json &j : s.lignesOu(QStringLiteral("journal_bailleurs"), QStringLiteral("bailleur_id"), bailleurId))
        l << json::texte(j, "action");
    return l;
}

// Unlike a fixed reset, this gives the widget back the size it came with, so that the main window
// can be captured several times during one test and remain at its working size between captures.
void capturerDeuxTailles(QWidget *w, const QString &nom)
{
    const QSize avant = w->size();
    for (const QSize t : {QSize(1280, 800), QSize(400, 600)}) {
        w->resize(t);
        QTest::qWait(40);
        QVERIFY2(pages::sansDefilementLateral(w), qPrintable(nom));
        QVERIFY(pages::capturer(w, nom + QStringLiteral("_%1x%2").arg(t.width()).arg(t.height())));
    }
    w->resize(avant);
}

} // namespace

// Both tests play a whole story, and their steps build on one another: an early failure leaves the
// later steps without their starting state. The server and the organisation are set up again in
// init() for each of them.
class TestBailleurParcours : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;
    // Declared after the environment, so it would be destroyed before it; cleanup() follows the
    // same order explicitly.
    std::unique_ptr<ServeurInstalle> m_serveur;
    Json m_org;

    // Asks the server at each call, so it shows what was really saved and not what the page
    // believes. The name must exist in the demonstration data, as the first match is taken without
    // a check.
    Json donneur(const char *nom) const
    {
        return m_serveur->lignesOu(QStringLiteral("bailleurs"), QStringLiteral("nom"), Json(nom))[0];
    }

    // Waits for the page to say it is loaded as well as for the convention section, so that a test
    // doesn't click on a page still filling. Returns nullptr if that takes too long.
    BailleurPage *ouvrir(pages::Fenetre &f, const Json &b)
    {
        auto *p = f.ouvrir(new BailleurPage(m_org, b));
        return QTest::qWaitFor(
                   [p]() { return p->estCharge() && p->findChild<QWidget *>(QStringLiteral("sectionConvention")); },
                   NUVRA_ATTENTE_MS)
            ? p
            : nullptr;
    }

    // To be registered before the dialog is opened. The callback may read the offered amount or
    // replace it; Return in the amount field then validates whatever is there.
    void repondre(std::function<void(QDialog *)> avant)
    {
        dialogues_test::quand(QStringLiteral("dialogueFondsBailleur"), [avant](QDialog *d) {
            avant(d);
            QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("montant")), Qt::Key_Return);
        });
    }

private slots:
    void init()
    {
        // The environment comes first because the server is installed on top of it. The variable
        // asking for demonstration data is set just for the time the server is built, then
        // removed, so it doesn't affect what is created afterwards.
        m_env = std::make_unique<EnvironnementPages>();
        qputenv("NUVRA_SERVEUR_DEMO", "1");
        m_serveur = std::make_unique<ServeurInstalle>();
        qunsetenv("NUVRA_SERVEUR_DEMO");
        attendre(appli::db().connecter(QStringLiteral("demo@nuvra.test"), QStringLiteral("demo-nuvra-2024")));
        for (const Json &o : attendre(Local::orgs()))
            if (json::texte(o, "nom") == u"AVEC Tujenge")
                m_org = o;
        QVERIFY(m_org.is_object());
        // Brings the organisation's data into the local copy before a page is opened.
        attendre(Local::actualiser(json::texte(m_org, "id")));
    }
    void cleanup()
    {
        m_serveur.reset();
        m_env.reset();
    }

    // The steps share one organisation and one queue, so their order matters: the queue is emptied
    // by a synchronisation before the next operation, which lets the following check count only
    // what that operation added.
    void argentDuBailleur()
    {
        pages::Fenetre f(nullptr, {1280, 800});
        const Json pret = donneur("Banque Amani");
        BailleurPage *p = ouvrir(f, pret);
        QVERIFY(p);
        // Its convention gives no access: the card says so.
        QVERIFY(p->acces());
        QTRY_VERIFY(p->acces()->findChild<QLabel *>(QStringLiteral("sansAcces")));

        // The next instalment's rest, recorded with the server out of reach
        // and sent once it is back.
        m_serveur->suspendre();
        QString offert;
        repondre([&offert](QDialog *d) { offert = d->findChild<QLineEdit *>(QStringLiteral("montant"))->text(); });
        p->findChild<QPushButton *>(QStringLiteral("rembourser"))->click();
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Remboursement enregistré.")));
        // One instalment of 93.33 is already repaid in the demonstration data, so the second one,
        // 92.50, is offered whole.
        QCOMPARE(offert, QStringLiteral("92,5"));
        QCOMPARE(pages::operationsEnFile(QStringLiteral("mouvements")).size(), size_t(1));
        // The synchronisation must report failure while the server is suspended. The repayment was
        // nevertheless announced as recorded, because being in the queue is enough for that.
        QVERIFY(!pages::synchroniserTout());
        // Back in reach (past the offline pause the failed calls set).
        m_serveur->reprendre();
        Local::effacerHorsLigne();
        QTRY_VERIFY_WITH_TIMEOUT(pages::synchroniserTout(), NUVRA_ATTENTE_MS);
        // Adds up the repayments the server holds for this loan's fund. 93.33 + 92.5 = 185.83
        // shows that the queued one arrived, and that it arrived once: a repeat would give 278.33.
        double rembourse = 0;
        for (const Json &m :
            m_serveur->lignesOu(QStringLiteral("mouvements"), QStringLiteral("fonds_id"), pret["fonds_id"]))
            if (json::texte(m, "type") == u"remboursement_bailleur")
                rembourse += json::nombre(m, "montant");
        QCOMPARE(rembourse, 93.33 + 92.5);

        // From 200 USD a repayment waits for a second person.
        repondre(
            [](QDialog *d) { d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(QStringLiteral("250")); });
        p->findChild<QPushButton *>(QStringLiteral("rembourser"))->click();
        // Queued as a request (a run started by the queuing may already
        // have sent it), never as a movement.
        QTRY_VERIFY(pages::operationsEnFile(QStringLiteral("validation")).size() == 1
            || !m_serveur->lignesOu(QStringLiteral("validations"), QStringLiteral("nature"), Json("bailleur")).empty());
        QVERIFY(pages::operationsEnFile(QStringLiteral("mouvements")).empty());
        QTRY_VERIFY_WITH_TIMEOUT(pages::synchroniserTout(), NUVRA_ATTENTE_MS);
        // Exactly one request on the server, whether it was sent by the run the queuing started or
        // by the one the test asked for.
        QCOMPARE(m_serveur->lignesOu(QStringLiteral("validations"), QStringLiteral("nature"), Json("bailleur")).size(),
            size_t(1));
        // The request must also be readable by the person who has to approve it, so its page is
        // opened through the registry and searched for the lender's name.
        auto *aValider =
            f.ouvrir(registre::creer(QStringLiteral("ValidationsPage"), m_org, QStringLiteral("À valider")));
        QTRY_VERIFY(montre(aValider, QStringLiteral("Banque Amani")));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("bailleur_parcours_a_valider")));
        // Leaves the approvals page before the grant is opened, so that it isn't left underneath.
        f.nav.retour();

        // The rest of the grant, from its reminder.
        BailleurPage *g = ouvrir(f, donneur("Fondation Kivu Solidaire"));
        QVERIFY(g);
        auto *rappel = g->findChild<ui::Carte *>(QStringLiteral("rappelNonRecu"));
        QVERIFY(rappel);
        // The same variable is used again for the second offered amount; the wait for the message
        // below makes sure it has been replaced before it is compared.
        repondre([&offert](QDialog *d) { offert = d->findChild<QLineEdit *>(QStringLiteral("montant"))->text(); });
        QTest::keyClick(rappel, Qt::Key_Return);
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Fonds reçus enregistrés.")));
        QCOMPARE(offert, QStringLiteral("2000"));
        QTRY_VERIFY_WITH_TIMEOUT(pages::synchroniserTout(), NUVRA_ATTENTE_MS);
        QTRY_VERIFY(!g->findChild<QWidget *>(QStringLiteral("rappelNonRecu")));
    }

    // Follows one access through its states: not invited, "invite", "actif", "suspendu", "actif"
    // again, then "revoque". Each step waits for the card to show the new state, since the buttons
    // needed next depend on it.
    void accesDuBailleur()
    {
        pages::Fenetre f(nullptr, {1280, 800});
        const Json subvention = donneur("Fondation Kivu Solidaire");
        const Json id = subvention["id"];
        BailleurPage *p = ouvrir(f, subvention);
        QVERIFY(p);
        AccesBailleurCarte *c = p->acces();
        QVERIFY(c);
        QTRY_VERIFY(c->charge());
        QCOMPARE(
            c->findChild<QLabel *>(QStringLiteral("etatAcces"))->text(), QStringLiteral("État : Pas encore invité"));
        capturerDeuxTailles(&f.nav, QStringLiteral("portail_non_invite"));

        // Three rubrics, a code good for 10 days.
        const QStringList gardees{"finances", "fonds", "documents"};
        // The chips start selected, so a click on those not wanted turns them off. mid(9) drops
        // the prefix "rubrique_", which is nine characters long: "rubrique_projets" gives
        // "projets".
        for (QPushButton *puce : c->findChildren<QPushButton *>())
            if (puce->objectName().startsWith(QLatin1String("rubrique_"))
                && !gardees.contains(puce->objectName().mid(9)))
                puce->click();
        QCOMPARE(c->vues(), gardees);
        // The duration is changed with the arrow keys; three steps to the right from the starting
        // choice reach 10 days.
        auto *rangee = c->findChild<QWidget *>(QStringLiteral("joursCode"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(rangee, Qt::Key_Right);
        QCOMPARE(c->jours(), 10);
        QString code;
        // The code is read while the dialog is open, since the text is needed later to compare it
        // with the invitation stored on the server.
        dialogues_test::quand(QStringLiteral("dialogueInvitation"), [&code](QDialog *d) {
            code = d->findChild<QLabel *>(QStringLiteral("code"))->text();
            d->accept();
        });
        c->findChild<QPushButton *>(QStringLiteral("inviterBailleur"))->click();
        QTRY_VERIFY(!code.isEmpty());
        QTRY_COMPARE(c->etat(), QStringLiteral("invite"));
        // Read again after the invitation, because the row fetched at the start of the test
        // predates the team row the invitation created. The card and the page must both have taken
        // over the new "equipe_id", or later actions would work from an outdated donor.
        Json ligne = donneur("Fondation Kivu Solidaire");
        const QString equipeId = json::texte(ligne, "equipe_id");
        QVERIFY(!equipeId.isEmpty());
        QCOMPARE(json::texte(c->bailleur(), "equipe_id"), equipeId);
        QCOMPARE(json::texte(p->bailleur(), "equipe_id"), equipeId);
        QCOMPARE(ligne["vues"], Json::array({"finances", "fonds", "documents"}));
        // A "contains" test, so the label may show more around the code than the server's bare
        // value.
        QVERIFY(code.contains(json::texte(
            m_serveur->lignesOu(QStringLiteral("invitations"), QStringLiteral("equipe_id"), Json(u8(equipeId)))[0],
            "code")));

        // The donor took its code: the server sees it active.
        Json equipe = m_serveur->lignes(QStringLiteral("equipe_org"));
        // Stands in for the donor's side, which this test doesn't play. The rows are a copy, so
        // the table is emptied and filled again with the changed ones for the server to see them.
        for (Json &e : equipe)
            if (json::texte(e, "id") == equipeId) {
                e["statut"] = "actif";
                e["user_id"] = u8(ServeurTest::uuid());
            }
        m_serveur->vider(QStringLiteral("equipe_org"));
        m_serveur->semer(QStringLiteral("equipe_org"), equipe);
        // The change was made behind the card's back, so it has to be reloaded before its state
        // can be "actif".
        attendre(c->charger());
        QCOMPARE(c->etat(), QStringLiteral("actif"));
        capturerDeuxTailles(&f.nav, QStringLiteral("portail_actif"));

        // One more rubric saved.
        c->findChild<QPushButton *>(QStringLiteral("rubrique_projets"))->click();
        c->findChild<QPushButton *>(QStringLiteral("enregistrerRubriques"))->click();
        QTRY_VERIFY(f.messages().contains(
            QStringLiteral("Rubriques enregistrées : le bailleur les voit tout de suite, sans nouveau compte.")));
        // The added rubric comes after the three kept from the invitation; the comparison covers
        // the order too.
        QTRY_COMPARE(
            donneur("Fondation Kivu Solidaire")["vues"], Json::array({"finances", "fonds", "documents", "projets"}));

        c->findChild<QPushButton *>(QStringLiteral("suspendre"))->click();
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Accès suspendu.")));
        QTRY_COMPARE(c->etat(), QStringLiteral("suspendu"));
        // The button to reactivate exists once the card has been redrawn, so it is waited for
        // before it is clicked.
        QTRY_VERIFY(c->findChild<QPushButton *>(QStringLiteral("reactiver")));
        capturerDeuxTailles(&f.nav, QStringLiteral("portail_suspendu"));
        c->findChild<QPushButton *>(QStringLiteral("reactiver"))->click();
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Accès réactivé.")));
        QTRY_COMPARE(c->etat(), QStringLiteral("actif"));

        // A document for every authorised donor; the link's scheme in capitals.
        bool capture = false;
        dialogues_test::quand(QStringLiteral("dialoguePartage"), [&capture](QDialog *d) {
            capturerDeuxTailles(d, QStringLiteral("portail_partage"));
            capture = true;
            d->findChild<QPushButton *>(QStringLiteral("categorie_resultats"))->click();
            d->findChild<QLineEdit *>(QStringLiteral("titre"))->setText(QStringLiteral("  Rapport du 3e trimestre "));
            d->findChild<QLineEdit *>(QStringLiteral("periode"))->setText(QStringLiteral("3e trimestre 2026"));
            d->findChild<QLineEdit *>(QStringLiteral("lien"))->setText(QStringLiteral("HTTPS://exemple.org/T3.pdf"));
            d->findChild<QCheckBox *>(QStringLiteral("tous"))->setChecked(true);
            QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("lien")), Qt::Key_Return);
        });
        c->findChild<QPushButton *>(QStringLiteral("partager"))->click();
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Partagé.")));
        // Proves that the sharing dialog was really filled by the handler above, captures
        // included.
        QVERIFY(capture);
        const Json partages = m_serveur->lignes(QStringLiteral("partages_bailleur"));
        QCOMPARE(partages.size(), size_t(1));
        // The title was typed with spaces at both ends and must be stored trimmed, while the link
        // keeps its capital scheme as typed: accepted, but not rewritten.
        QCOMPARE(json::texte(partages[0], "titre"), QStringLiteral("Rapport du 3e trimestre"));
        QCOMPARE(json::texte(partages[0], "lien"), QStringLiteral("HTTPS://exemple.org/T3.pdf"));
        QCOMPARE(json::texte(partages[0], "categorie"), QStringLiteral("resultats"));
        // Sharing with all donors is stored as the absence of "bailleur_id", not as an empty value
        // or one row per donor.
        QVERIFY(!partages[0].contains("bailleur_id"));
        QTRY_VERIFY(c->findChild<QWidget *>(QStringLiteral("partage_0")));
        QCOMPARE(c->findChild<QWidget *>(QStringLiteral("partage_0"))
                     ->findChild<QLabel *>(QStringLiteral("sousTitre"))
                     ->text(),
            QStringLiteral("Résultats des activités · 3e trimestre 2026 · tous les bailleurs"));

        // Revoked once confirmed: the donor row keeps its team row.
        bool demande = false;
        // The confirmation is found by its title, and its action button is clicked where a plain
        // accept() would bypass the button's own handling.
        quandTitre(QStringLiteral("Révoquer l'accès ?"), [&demande](QDialog *d) {
            demande = true;
            qobject_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        c->findChild<QPushButton *>(QStringLiteral("revoquer"))->click();
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Accès révoqué.")));
        QVERIFY(demande);
        QTRY_COMPARE(c->etat(), QStringLiteral("revoque"));
        // The link to the team row outlives the revocation, while the pending invitation is
        // deleted, so the old code has no row left on the server.
        QCOMPARE(json::texte(donneur("Fondation Kivu Solidaire"), "equipe_id"), equipeId);
        QVERIFY(m_serveur->lignesOu(QStringLiteral("invitations"), QStringLiteral("equipe_id"), Json(u8(equipeId)))
                    .empty());
        // Five entries in the order of the steps. The shared document isn't among them, so the
        // count shown on the card is 5 as well.
        QCOMPARE(actionsJournal(*m_serveur, id),
            (QStringList{"invitation", "droits_modifies", "suspension", "reactivation", "revocation"}));
        // The card's log lists them, newest first.
        auto *journal = c->findChild<QToolButton *>(QStringLiteral("journalAcces"));
        QVERIFY(journal);
        QCOMPARE(journal->text(), QStringLiteral("Journal des accès (5)"));
        // After a revocation there is nothing left to revoke, and the invitation button changes
        // its wording because it now makes a new link and code for a donor already known.
        QVERIFY(!c->findChild<QPushButton *>(QStringLiteral("revoquer")));
        QCOMPARE(c->findChild<QPushButton *>(QStringLiteral("inviterBailleur"))->text(),
            QStringLiteral("Nouveau lien et code"));
    }
};

NUVRA_TEST_MAIN(TestBailleurParcours)
#include "tst_bailleur_parcours.moc"
