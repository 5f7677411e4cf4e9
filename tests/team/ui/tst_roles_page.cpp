// The custom roles page and the role editor against the local test server:
// a role still held is refused on the device without a dialog, a role gone
// meanwhile and a role the server still sees held give their sentences, and
// the editor checks, creates, refuses a duplicate name and updates.
#include "support/json_test.h"
#include "core/horsligne.h"
#include "platform/db.h"
#include "platform/preferences_app.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "team/ui/roles_page.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace {

// A JSON value from a literal.

const QString kOrgRolesPage = QStringLiteral("o1");

Json role(const char *id, const char *nom)
{
    return Json{{"id", id}, {"organisation_id", u8(kOrgRolesPage)}, {"nom", nom}, {"description", "Au guichet"},
        {"permissions", Json{{"caisse", true}, {"voir_caisse", true}}},
        {"limites",
            Json{{"plafonds", Json{{"CDF", Json{{"operation", 100000}}}}}, {"heure_debut", 7}, {"heure_fin", 18}}}};
}

Json snapshot()
{
    Json s = Json::object();
    s["roles"] = Json::array({role("r1", "Caissier"), role("r2", "Agent"), role("r3", "Contrôleur")});
    s["equipe"] = Json::array({Json{{"id", "e1"}, {"role", "perso"}, {"role_perso_id", "r1"}, {"statut", "actif"}},
        Json{{"id", "e2"}, {"role", "perso"}, {"role_perso_id", "r1"}, {"statut", "suspendu"}}});
    return s;
}

bool dialogueOuvert()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w) && w->isVisible())
            return true;
    return false;
}

} // namespace

class TestRolesPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        Pref::animations.definir(false);
        const QString uid = m_serveur->creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        // The signed-in user owns the organisation on the server too.
        m_serveur->semer(
            "organisations", Json{{"id", u8(kOrgRolesPage)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(uid)}});
    }
    void cleanup()
    {
        Pref::animations.definir(true);
        m_serveur.reset();
        m_env.reset();
    }

    void suppressions()
    {
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgRolesPage)}, {"nom", "AVEC Umoja"}}, snapshot());
        // r3 is held on the server by a row the device does not know yet.
        m_serveur->semer("roles_org", Json::array({role("r3", "Contrôleur")}));
        m_serveur->semer("equipe_org",
            Json{{"id", "e9"}, {"organisation_id", u8(kOrgRolesPage)}, {"role", "perso"}, {"role_perso_id", "r3"}});

        ui::Navigateur nav;
        auto *p = pages::ouvrirRacine(nav, new RolesPage(org));
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("role_r1")));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("role_r1"))
                    ->findChild<QLabel *>(QStringLiteral("resume"))
                    ->text()
                    .endsWith(QStringLiteral("2 personne(s)")));
        QVERIFY(pages::capturer(&nav, QStringLiteral("roles_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("roles_page")));

        // Held by 2 (every status counts): refused at once, no dialog, no request.
        m_serveur->viderJournal();
        const int vus = dialogues_test::vus();
        attendre(p->supprimer(role("r1", "Caissier")));
        QVERIFY(!dialogueOuvert());
        QCOMPARE(dialogues_test::vus(), vus);
        QVERIFY(pages::messages(p).contains(
            QStringLiteral("Ce rôle est attribué à 2 personne(s). Donne-leur d'abord un autre rôle.")));
        QVERIFY(m_serveur->journal(QStringLiteral("/rest/v1/roles_org")).isEmpty());

        // Deleted meanwhile elsewhere: the server deletes nothing.
        dialogues_test::quand(QStringLiteral("confirmerSuppression"), [](QDialog *d) { d->accept(); });
        attendre(p->supprimer(role("r2", "Agent")));
        QVERIFY(pages::messages(p).contains(QStringLiteral(
            "Le serveur n'a rien supprimé (déjà supprimé ?). Tire la liste vers le bas pour l'actualiser.")));

        // Still held on the server: its foreign key refuses.
        dialogues_test::quand(QStringLiteral("confirmerSuppression"), [](QDialog *d) { d->accept(); });
        attendre(p->supprimer(role("r3", "Contrôleur")));
        QVERIFY(pages::messages(p).contains(
            QStringLiteral("Ce rôle est encore attribué à quelqu'un. Donne-lui d'abord un autre rôle.")));
        QCOMPARE(m_serveur->lignes("roles_org").size(), size_t(1));

        // Nobody holds it any more once the team rows are downloaded again.
        m_serveur->vider("equipe_org");
        attendre(p->actualiserTout(false));
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("role_r3")));
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("role_r3"))
                        ->findChild<QLabel *>(QStringLiteral("resume"))
                        ->text()
                        .endsWith(QStringLiteral("0 personne(s)")));

        // Cancelling the dialog deletes nothing.
        dialogues_test::quand(QStringLiteral("confirmerSuppression"), [](QDialog *d) { d->reject(); });
        attendre(p->supprimer(role("r3", "Contrôleur")));
        QCOMPARE(m_serveur->lignes("roles_org").size(), size_t(1));

        dialogues_test::quand(QStringLiteral("confirmerSuppression"), [](QDialog *d) { d->accept(); });
        attendre(p->supprimer(role("r3", "Contrôleur")));
        QVERIFY(pages::messages(p).contains(QStringLiteral("Rôle supprimé.")));
        QVERIFY(m_serveur->lignes("roles_org").empty());
        QTRY_VERIFY(!p->findChild<QWidget *>(QStringLiteral("role_r3")));
        QVERIFY(!p->occupe());
    }

    void editeurCreeEtRefuse()
    {
        const Json org = pages::semerOrg(
            Json{{"id", u8(kOrgRolesPage)}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}}, snapshot());
        ui::Navigateur nav;
        auto *racine = new ui::Page;
        nav.definirRacine(racine);
        auto *e = new RoleEditeurPage(org);
        pages::zoneMessages(e);
        auto poussee = nav.pousser(e);
        pages::montrer(&nav, {1100, 900});
        QTRY_VERIFY(e->devisesChargees());
        QVERIFY(e->devisesMontrees().contains(QStringLiteral("CDF")));

        int agent = -1;
        for (int i = 0; i < roles::modeles().size(); ++i)
            if (roles::modeles()[i].nom == QStringLiteral("Agent de collecte"))
                agent = i;
        e->appliquerModele(agent);
        QCOMPARE(e->champNom()->text(), QStringLiteral("Agent de collecte"));

        // "Membres" to none while "Réunions" writes: it stays visible and says why.
        e->choisirNiveau(1, 0);
        QCOMPARE(e->avis(), QStringLiteral("« Membres » reste visible : une autre rubrique ouverte en a besoin."));
        QTest::qWait(50); // the redrawn rubric cards show from the event loop
        QVERIFY(pages::capturer(&nav, QStringLiteral("role_editeur")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("role_editeur")));

        // Daily ceiling below the per-operation one: refused, nothing sent.
        e->champPlafond(QStringLiteral("CDF"), false)->setText(QStringLiteral("100000"));
        e->champPlafond(QStringLiteral("CDF"), true)->setText(QStringLiteral("50000"));
        attendre(e->enregistrer());
        QVERIFY(pages::messages(e).contains(
            QStringLiteral("En CDF, le plafond par opération ne peut pas dépasser le plafond par jour.")));
        QVERIFY(m_serveur->lignes("roles_org").empty());

        e->champPlafond(QStringLiteral("CDF"), true)->clear();
        attendre(e->enregistrer());
        const QVariant id = attendre(std::move(poussee));
        QVERIFY(id.isValid());
        const Json cree = m_serveur->lignesOu("roles_org", "id", u8(id.toString()));
        QCOMPARE(cree.size(), size_t(1));
        QCOMPARE(json::texte(cree[0], "nom"), QStringLiteral("Agent de collecte"));
        QCOMPARE(cree[0]["limites"]["plafonds"], J(R"({"CDF":{"operation":100000.0}})"));
        QCOMPARE(cree[0]["limites"]["jours"], J("[1,2,3,4,5,6]"));

        // The same name again: the server's unique key, said plainly.
        auto *double_ = new RoleEditeurPage(org);
        pages::zoneMessages(double_);
        nav.empiler(double_);
        QTRY_VERIFY(double_->devisesChargees());
        double_->champNom()->setText(QStringLiteral("Agent de collecte"));
        attendre(double_->enregistrer());
        QVERIFY(pages::messages(double_).contains(QStringLiteral("Un rôle porte déjà ce nom.")));
        QCOMPARE(m_serveur->lignes("roles_org").size(), size_t(1));

        // Changing the existing role updates its row whole.
        Json existant = cree[0];
        auto *modif = new RoleEditeurPage(org, existant);
        pages::zoneMessages(modif);
        auto seconde = nav.pousser(modif);
        QTRY_VERIFY(modif->devisesChargees());
        QCOMPARE(modif->champPlafond(QStringLiteral("CDF"), false)->text(), QStringLiteral("100000"));
        modif->champNom()->setText(QStringLiteral("Collecteur"));
        attendre(modif->enregistrer());
        QCOMPARE(attendre(std::move(seconde)).toString(), id.toString());
        QCOMPARE(json::texte(m_serveur->lignesOu("roles_org", "id", u8(id.toString()))[0], "nom"),
            QStringLiteral("Collecteur"));
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

NUVRA_TEST_MAIN(TestRolesPage)
#include "tst_roles_page.moc"
