// The donor access card on a donor's page against the test server: a
// server from before the portal (its notice, the simple invitation kept),
// an invitation answered without a code or an id (nothing changes), the
// checks before sending (no rubric, the days' bounds with the keyboard),
// a convention without access, and the server refusing another
// organisation's owner and a member without the right.

#include "core/horsligne.h"
#include "donors/portail_bailleur.h"
#include "donors/ui/acces_bailleur_carte.h"
#include "donors/ui/bailleur_page.h"
#include "platform/db.h"
#include "support/connexion_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

const char *const kOrgPortail = "org-portail";

Json donneur(const char *acces = "tableau")
{
    return Json{{"id", "b1"}, {"organisation_id", kOrgPortail}, {"nom", "Caritas Goma"}, {"contact_nom", "Sœur Agnès"},
        {"type", "ong"}, {"nature", "subvention"}, {"montant", 500}, {"devise_code", "USD"}, {"fonds_id", "f1"},
        {"acces", acces}, {"statut", "actif"}, {"rapport_frequence", "aucune"}};
}

} // namespace

class TestAccesBailleurCarte : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;

    AccesBailleurCarte *ouvrir(pages::Fenetre &f, const Json &b)
    {
        const Json org = pages::semerOrg(Json{{"id", kOrgPortail}, {"nom", "AVEC Umoja"}, {"devise_reference", "USD"}});
        auto *p = f.ouvrir(new BailleurPage(org, b));
        if (!QTest::qWaitFor([p]() { return p->acces() && p->acces()->charge(); }, NUVRA_ATTENTE_MS))
            return nullptr;
        return p->acces();
    }

    // The donor invited already, its access active on the server.
    Json invite()
    {
        m_serveur->semer(QStringLiteral("equipe_org"),
            Json{{"id", "e1"}, {"organisation_id", kOrgPortail}, {"nom", "Sœur Agnès"}, {"role", "perso"},
                {"statut", "actif"}, {"user_id", "u-donneur"}});
        Json b = donneur();
        b["equipe_id"] = "e1";
        b["vues"] = Json::array({"finances"});
        m_serveur->vider(QStringLiteral("bailleurs"));
        m_serveur->semer(QStringLiteral("bailleurs"), b);
        return b;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        connecterProprietaire(*m_serveur, QString::fromLatin1(kOrgPortail), QStringLiteral("awa@exemple.cd"),
            QStringLiteral("AVEC Umoja"));
        m_serveur->semer(QStringLiteral("bailleurs"), donneur());
    }
    void cleanup()
    {
        m_serveur.reset();
        m_env.reset();
    }

    // Before v0.22: the notice, no rubric save, revocation, shares or log,
    // no message; the invitation is the simple one and its id is kept.
    void serveurSansPortail()
    {
        serveur_test::sansPortailBailleurs(*m_serveur);
        pages::Fenetre f(nullptr, {1280, 800});
        AccesBailleurCarte *c = ouvrir(f, invite());
        QVERIFY(c);
        QVERIFY(c->portailAbsent());
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("portailAbsent"))->text(), portail_bailleur::kPortailAbsent);
        for (const char *absent : {"enregistrerRubriques", "revoquer", "partager"})
            QVERIFY2(!c->findChild<QPushButton *>(QString::fromLatin1(absent)), absent);
        QVERIFY(!c->findChild<QToolButton *>(QStringLiteral("journalAcces")));
        QVERIFY(f.messages().isEmpty());
        // Before a load answered, the team row is taken as an invitation.
        QCOMPARE(c->etat(), QStringLiteral("invite"));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("portail_sans_v022_1280x800")));
        f.nav.resize(400, 600);
        QTest::qWait(40);
        QVERIFY(pages::sansDefilementLateral(&f.nav));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("portail_sans_v022_400x600")));

        int montres = 0;
        dialogues_test::quand(QStringLiteral("dialogueInvitation"), [&montres](QDialog *d) {
            ++montres;
            d->accept();
        });
        c->findChild<QPushButton *>(QStringLiteral("inviterBailleur"))->click();
        QTRY_COMPARE(montres, 1);
        QTRY_VERIFY(!c->occupe());
        const QString nouvelle = json::texte(m_serveur->lignes(QStringLiteral("bailleurs"))[0], "equipe_id");
        QVERIFY(!nouvelle.isEmpty() && nouvelle != u"e1");
        QCOMPARE(json::texte(c->bailleur(), "equipe_id"), nouvelle);
    }

    // An answer without its code or its id: the message, and the card, the
    // donor row and the page as they were; no invitation shown.
    void reponseIncomplete_data()
    {
        QTest::addColumn<QString>("manque");
        QTest::newRow("sans code") << "code";
        QTest::newRow("sans id") << "id";
    }
    void reponseIncomplete()
    {
        QFETCH(QString, manque);
        m_serveur->procedure(QStringLiteral("inviter_bailleur"), [manque](const serveur_test::Appel &) {
            Json r{{"id", "e-neuf"}, {"code", "K7P2QX9A"}, {"lien", "https://nuvra.app/b/1"}};
            r.erase(manque.toStdString());
            return r;
        });
        pages::Fenetre f;
        AccesBailleurCarte *c = ouvrir(f, donneur());
        QVERIFY(c);
        const int vus = dialogues_test::vus();
        dialogues_test::quand(QStringLiteral("dialogueInvitation"), [](QDialog *d) { d->accept(); });
        c->findChild<QPushButton *>(QStringLiteral("inviterBailleur"))->click();
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Le serveur n'a pas renvoyé de code. Réessaie.")));
        QTRY_VERIFY(!c->occupe());
        QTest::qWait(50);
        QCOMPARE(dialogues_test::vus(), vus);
        QVERIFY(!c->bailleur().contains("equipe_id"));
        QVERIFY(!qobject_cast<BailleurPage *>(f.courante())->bailleur().contains("equipe_id"));
        QCOMPARE(c->findChild<QPushButton *>(QStringLiteral("inviterBailleur"))->text(),
            QStringLiteral("Créer le lien et le code"));
    }

    // The card shows the donor invited; meanwhile the first code reached
    // him and he joined on his phone. A new code asked from the card keeps
    // his access: the server says it is already in use, the card says so
    // and shows him active; his user and device stay.
    void codeDejaUtilise()
    {
        m_serveur->semer(QStringLiteral("equipe_org"),
            Json{{"id", "e1"}, {"organisation_id", kOrgPortail}, {"nom", "Sœur Agnès"}, {"role", "perso"},
                {"statut", "invite"}, {"user_id", nullptr}, {"code_expire_le", "2999-01-01T00:00:00Z"}});
        Json b = donneur();
        b["equipe_id"] = "e1";
        b["vues"] = Json::array({"finances"});
        m_serveur->vider(QStringLiteral("bailleurs"));
        m_serveur->semer(QStringLiteral("bailleurs"), b);
        pages::Fenetre f;
        AccesBailleurCarte *c = ouvrir(f, b);
        QVERIFY(c);
        QCOMPARE(c->etat(), QStringLiteral("invite"));
        Json equipe = m_serveur->lignes(QStringLiteral("equipe_org"));
        for (Json &l : equipe)
            if (json::texte(l, "id") == u"e1") {
                l["statut"] = "actif";
                l["user_id"] = "u-donneur";
                l["appareil"] = "Téléphone";
            }
        m_serveur->vider(QStringLiteral("equipe_org"));
        m_serveur->semer(QStringLiteral("equipe_org"), equipe);
        const Json avant = m_serveur->lignes(QStringLiteral("equipe_org"));

        c->findChild<QPushButton *>(QStringLiteral("inviterBailleur"))->click();
        QTRY_VERIFY(f.messages().contains(
            QStringLiteral("Cet accès est déjà utilisé : le code envoyé plus tôt a servi. Rien n'a été changé.")));
        QTRY_VERIFY(!c->occupe());
        // The card then shows the access as the server has it.
        QTRY_COMPARE(c->etat(), QStringLiteral("actif"));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("bailleur_code_deja_utilise_1280x800")));
        QCOMPARE(m_serveur->lignes(QStringLiteral("equipe_org")), avant);
    }

    // No rubric: the invitation refused before any call, an empty list
    // saved; the days between 1 and 30 with the arrow keys; a chip toggled
    // with Space.
    void choixAvantEnvoi()
    {
        pages::Fenetre f;
        AccesBailleurCarte *c = ouvrir(f, invite());
        QVERIFY(c);
        QCOMPARE(c->vues(), QStringList{"finances"});
        auto *puce = c->findChild<QPushButton *>(QStringLiteral("rubrique_finances"));
        puce->setFocus();
        QTest::keyClick(puce, Qt::Key_Space);
        QVERIFY(c->vues().isEmpty());
        m_serveur->viderJournal();
        c->findChild<QPushButton *>(QStringLiteral("inviterBailleur"))->click();
        QTRY_VERIFY(f.messages().contains(portail_bailleur::kSansRubrique));
        QVERIFY(m_serveur->journal(QStringLiteral("inviter_bailleur")).isEmpty());
        c->findChild<QPushButton *>(QStringLiteral("enregistrerRubriques"))->click();
        QTRY_COMPARE(m_serveur->lignes(QStringLiteral("bailleurs"))[0]["vues"], Json::array());

        QCOMPARE(c->jours(), 7);
        auto *rangee = c->findChild<QWidget *>(QStringLiteral("joursCode"));
        auto *moins = c->findChild<QToolButton *>(QStringLiteral("moinsJours"));
        auto *plus = c->findChild<QToolButton *>(QStringLiteral("plusJours"));
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(rangee, Qt::Key_Left);
        QCOMPARE(c->jours(), 1);
        QVERIFY(!moins->isEnabled());
        QVERIFY(plus->isEnabled());
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(plus, Qt::Key_Up);
        QCOMPARE(c->jours(), 30);
        QVERIFY(!plus->isEnabled());
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("jours"))->text(), QStringLiteral("30"));
    }

    // A convention without access: its note instead of the controls, the
    // shares still there once loaded.
    void conventionSansAcces()
    {
        pages::Fenetre f;
        AccesBailleurCarte *c = ouvrir(f, donneur("aucun"));
        QVERIFY(c);
        QVERIFY(c->findChild<QLabel *>(QStringLiteral("sansAcces")));
        QVERIFY(!c->findChild<QPushButton *>(QStringLiteral("inviterBailleur")));
        QVERIFY(c->findChild<QPushButton *>(QStringLiteral("partager")));
        QVERIFY(c->findChild<QLabel *>(QStringLiteral("sansPartage")));
    }

    // A donor invited once whose convention now gives no access, or is
    // closed: the owner still suspends and revokes what he holds, and is
    // offered neither an invitation nor the rubrics.
    void accesAFermer_data()
    {
        QTest::addColumn<QString>("acces");
        QTest::addColumn<QString>("statut");
        QTest::newRow("aucun accès") << "aucun"
                                     << "actif";
        QTest::newRow("convention close") << "lecture"
                                          << "clos";
    }
    void accesAFermer()
    {
        QFETCH(QString, acces);
        QFETCH(QString, statut);
        Json b = invite();
        b["acces"] = u8(acces);
        b["statut"] = u8(statut);
        m_serveur->vider(QStringLiteral("bailleurs"));
        m_serveur->semer(QStringLiteral("bailleurs"), b);
        pages::Fenetre f(nullptr, {1280, 800});
        AccesBailleurCarte *c = ouvrir(f, b);
        QVERIFY(c);
        QCOMPARE(c->etat(), QStringLiteral("actif"));
        QVERIFY(c->findChild<QLabel *>(QStringLiteral("sansAcces")));
        for (const char *absent : {"inviterBailleur", "enregistrerRubriques", "reactiver"})
            QVERIFY2(!c->findChild<QPushButton *>(QString::fromLatin1(absent)), absent);
        QVERIFY(c->findChild<QPushButton *>(QStringLiteral("revoquer")));
        QVERIFY(
            pages::capturer(&f.nav, QStringLiteral("bailleur_acces_a_fermer_") + statut + QStringLiteral("_1280x800")));
        c->findChild<QPushButton *>(QStringLiteral("suspendre"))->click();
        QTRY_COMPARE(
            json::texte(m_serveur->lignesOu(QStringLiteral("equipe_org"), QStringLiteral("id"), "e1")[0], "statut"),
            QStringLiteral("suspendu"));
        QTRY_COMPARE(c->etat(), QStringLiteral("suspendu"));
        QTRY_VERIFY(c->findChild<QPushButton *>(QStringLiteral("revoquer")));
        QVERIFY(!c->findChild<QPushButton *>(QStringLiteral("reactiver")));
    }

    // The server keeps each organisation's donor access to its own owner.
    void reglesDuServeur()
    {
        invite();
        m_serveur->semer(QStringLiteral("journal_bailleurs"),
            Json{{"organisation_id", kOrgPortail}, {"bailleur_id", "b1"}, {"action", "consultation"}});
        // The owner of another group.
        connecterProprietaire(*m_serveur, QStringLiteral("org-autre"), QStringLiteral("zawadi@exemple.cd"));
        const Json p{{"p_bailleur", "b1"}, {"p_action", "suspendre"}};
        QVERIFY_THROWS_EXCEPTION(ErreurBackend, attendre(Local::appeler(QStringLiteral("acces_bailleur"), p, 10)));
        QVERIFY_THROWS_EXCEPTION(ErreurBackend,
            attendre(Local::appeler(QStringLiteral("acces_bailleurs"), Json{{"p_org", kOrgPortail}}, 10)));
        QVERIFY(attendre(appli::db().table(QStringLiteral("journal_bailleurs")).select().executer()).empty());
        QVERIFY_THROWS_EXCEPTION(ErreurBackend,
            attendre(appli::db()
                         .table(QStringLiteral("partages_bailleur"))
                         .insert(Json{{"organisation_id", kOrgPortail}, {"titre", "Intrus"}, {"categorie", "projets"}})
                         .executer()));
        // A treasurer of the group itself.
        const QString tresorier =
            m_serveur->creerCompte(QStringLiteral("tresorier@exemple.cd"), QStringLiteral("secret-123"));
        m_serveur->semer(QStringLiteral("equipe_org"),
            Json{{"id", "e-t"}, {"organisation_id", kOrgPortail}, {"role", "tresorier"}, {"statut", "actif"},
                {"user_id", u8(tresorier)}});
        attendre(appli::db().connecter(QStringLiteral("tresorier@exemple.cd"), QStringLiteral("secret-123")));
        QVERIFY_THROWS_EXCEPTION(ErreurBackend, attendre(Local::appeler(QStringLiteral("acces_bailleur"), p, 10)));
        QCOMPARE(json::texte(m_serveur->lignes(QStringLiteral("equipe_org"))[0], "statut"), QStringLiteral("actif"));
        QCOMPARE(m_serveur->lignesOu(QStringLiteral("journal_bailleurs"), QStringLiteral("action"), Json("suspension"))
                     .size(),
            size_t(0));
    }
};

NUVRA_TEST_MAIN(TestAccesBailleurCarte)
#include "tst_acces_bailleur_carte.moc"
