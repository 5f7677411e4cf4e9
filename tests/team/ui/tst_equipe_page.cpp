// The team page against the local test server: what a manager and another
// member see, the actions on a person with the change shown at once, the
// invitation from the form to the dialog and the send dialog (links opened,
// text copied), and a person's activity page.
#include "support/bureau_test.h"
#include "support/json_test.h"
#include "core/horsligne.h"
#include "documents/recu.h"
#include "platform/configuration.h"
#include "platform/db.h"
#include "platform/ui/bureau.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "team/equipe_liste.h"
#include "team/ui/activite_membre_page.h"
#include "team/ui/envoi.h"
#include "team/ui/equipe_page.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Ties the fixtures together: the organisation, its team rows and its custom role carry this id,
// and "org_" followed by it is the key under which activite() reads the stored copy back.
const QString kOrg = QStringLiteral("o1");

// Converts to UTC before formatting, so the text ends in "Z" and keeps its milliseconds: 10:00 in
// a zone one hour ahead gives "T09:00:00.000Z".
QString iso(const QDateTime &d)
{
    return d.toUTC().toString(Qt::ISODateWithMs);
}

// The team of the organisation, on the server and in the stored copy.
Json equipeDemo()
{
    // Read once so that the relative dates of one array share an instant. The tests pick people by
    // position (0 is e1, 4 is e5), so a new person goes at the end, and ouvrir() must then wait
    // for that new last row.
    const QDateTime maintenant = Horloge::maintenant();
    Json e = Json::array();
    e.push_back(Json{{"id", "e1"}, {"organisation_id", u8(kOrg)}, {"nom", "Bahati Kasongo"}, {"role", "tresorier"},
        {"statut", "actif"}, {"user_id", "u-bahati"}, {"appareil", "Téléphone 3F2A91"},
        {"derniere_activite", u8(iso(maintenant.addSecs(-3600 * 5)))}, {"cree_le", "2024-04-01T08:00:00Z"}});
    // Invited and without user_id. Her role is "perso", so the name shown comes from role r1. The
    // two dates are separate: the code lapses in 6 days, the access in 30.
    e.push_back(Json{{"id", "e2"}, {"organisation_id", u8(kOrg)}, {"nom", "Chantal Mwamba"}, {"role", "perso"},
        {"role_perso_id", "r1"}, {"statut", "invite"}, {"code_expire_le", u8(iso(maintenant.addDays(6)))},
        {"expire_le", u8(iso(maintenant.addDays(30)))}, {"cree_le", "2024-04-02T08:00:00Z"}});
    // Suspended but with a user_id, unlike e5 below: restoring this row gives "actif", restoring
    // e5 gives "invite".
    e.push_back(Json{{"id", "e3"}, {"organisation_id", u8(kOrg)}, {"nom", "Deo Ilunga"}, {"role", "agent"},
        {"statut", "suspendu"}, {"user_id", "u-deo"}, {"appareil", "Navigateur Chrome"},
        {"cree_le", "2024-04-03T08:00:00Z"}});
    // No name, so the row's title falls back to the e-mail. The status is still "actif" while the
    // end date is two days past, which is what makes the page say "accès terminé".
    e.push_back(Json{{"id", "e4"}, {"organisation_id", u8(kOrg)}, {"email", "esther@exemple.cd"}, {"role", "lecteur"},
        {"statut", "actif"}, {"user_id", "u-esther"}, {"appareil", "Navigateur Firefox"},
        {"expire_le", u8(iso(maintenant.addDays(-2)))}, {"cree_le", "2024-04-04T08:00:00Z"}});
    e.push_back(Json{{"id", "e5"}, {"organisation_id", u8(kOrg)}, {"nom", "Fatuma"}, {"role", "secretaire"},
        {"statut", "suspendu"}, {"cree_le", "2024-04-05T08:00:00Z"}});
    return e;
}

// Its id must stay r1, the value e2 holds in role_perso_id. It is seeded on the server and in the
// stored copy, so the role's name can be found in both.
Json roleCaissier()
{
    return Json{{"id", "r1"}, {"organisation_id", u8(kOrg)}, {"nom", "Caissier du marché"},
        {"permissions", Json{{"caisse", true}, {"voir_caisse", true}}}, {"limites", Json::object()}};
}

// Gives the whole subtitle, where a line break separates role and status from the details below. A
// missing row gives an empty string, so a check that some text is absent proves something only
// once the row is known to be there.
QString sousTitre(QWidget *page, const char *id)
{
    auto *c = page->findChild<QWidget *>(QStringLiteral("ligne_") + QString::fromLatin1(id));
    return c ? c->findChild<QLabel *>(QStringLiteral("sousTitre"))->text() : QString();
}

// Emits the card's signal directly, so the choice does not depend on the card being scrolled into
// view. If the card is missing, QVERIFY2 marks the test as failed but leaves only this helper; the
// calling handler carries on.
void toucher(QDialog *d, const QString &cle)
{
    auto *c = d->findChild<ui::Carte *>(QStringLiteral("choix_") + cle);
    QVERIFY2(c, qPrintable(cle));
    emit c->touchee();
}

// Reads the test server's table rather than the page, so a check through it proves that the change
// was really written. Null means no such row, which is how the removal of e4 is verified.
Json ligneServeur(ServeurTest &s, const char *id)
{
    const Json l = s.lignesOu(QStringLiteral("equipe_org"), QStringLiteral("id"), Json(id));
    return l.empty() ? Json() : l[0];
}

} // namespace

// Each test seeds the organisation with semer(), opens the page with ouvrir(), then acts through
// the page's own methods, waiting with attendre(). Results are checked in up to three places: the
// widgets, the messages shown, and the server's rows or journal. A dialog is answered by a handler
// registered under its object name with dialogues_test::quand(), before the action that opens it,
// because attendre() cannot finish while the dialog waits for an answer.
class TestEquipePage : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
    // Borrowed: init() hands the object to ui::definirBureau() and keeps only this pointer to read
    // the copied texts and opened links. Not to be used once cleanup() has replaced the desktop.
    BureauFaux *m_bureau = nullptr;
    // Id the server gave the signed-in account. semer() writes it as the owner, or in the member
    // row e-moi.
    QString m_uid;

    // The organisation on the server and on the device; mon_role for the
    // signed-in user (none: the owner).
    Json semer(const char *monRole)
    {
        // With a null role the signed-in user owns the organisation. With "secretaire", the owner
        // is u-autre and the user is an ordinary member through row e-moi.
        Json org = Json{{"id", u8(kOrg)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", monRole ? "u-autre" : u8(m_uid)}};
        m_serveur->semer("organisations", org);
        m_serveur->semer("roles_org", roleCaissier());
        m_serveur->semer("equipe_org", equipeDemo());
        if (monRole) {
            m_serveur->semer("equipe_org",
                Json{{"id", "e-moi"}, {"organisation_id", u8(kOrg)}, {"user_id", u8(m_uid)}, {"role", monRole},
                    {"statut", "actif"}, {"nom", "Awa Kasongo"}});
            // Set after the organisation has been seeded on the server, so mon_role goes only into
            // the copy stored on the device.
            org["mon_role"] = monRole;
        }
        Json snap = Json::object();
        snap["equipe"] = equipeDemo();
        snap["roles"] = Json::array({roleCaissier()});
        // Only u-autre has a name here. When the signed-in user is the owner, the map has no entry
        // for that id, and gerant() relies on this to see "Moi".
        snap["noms"] = Json{{"u-autre", "Jean Mukendi"}};
        return pages::semerOrg(org, snap);
    }

    // The team page of org as the root of nav, once its rows are shown;
    // null when they never are.
    EquipePage *ouvrir(ui::Navigateur &nav, const Json &org, QSize taille = {1100, 720})
    {
        auto *p = pages::ouvrirRacine(nav, new EquipePage(org), taille);
        // Waits for e5 because it is the last person of equipeDemo(). The result is returned
        // rather than checked here, since QVERIFY contains a bare return and cannot be used in a
        // function that returns a value; callers check for null.
        const bool lignes = QTest::qWaitFor(
            [p]() { return p->findChild<QWidget *>(QStringLiteral("ligne_e5")) != nullptr; }, NUVRA_ATTENTE_MS);
        return lignes ? p : nullptr;
    }

private slots:
    // Qt Test runs this before each test function, so no test inherits rows, copies or links from
    // another. The account has to exist before connecter() can sign in with the same e-mail and
    // password.
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        ConfigurationApp c;
        // Both addresses reappear in expected values: the portal and the invitation links start
        // with site followed by "/app/", and the WhatsApp link starts with partageMessagerie.
        c.site = QStringLiteral("https://nuvra.example");
        c.partageMessagerie = QStringLiteral("https://wa.example");
        ConfigurationApp::definir(c);
        auto b = std::make_unique<BureauFaux>();
        m_bureau = b.get();
        ui::definirBureau(std::move(b));
        m_uid = m_serveur->creerCompte(
            QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"), Json{{"nom", "Awa Kasongo"}});
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
    }
    void cleanup()
    {
        // Undoes init() in reverse: the desktop, the server, then the environment that was set up
        // first. Qt Test calls this after a failed test too.
        ui::definirBureau(nullptr);
        m_serveur.reset();
        m_env.reset();
    }

    // One long scenario whose steps build on each other: e1 is disconnected, given an end date,
    // then put back as in equipeDemo() when the server table is refilled, and finally suspended.
    // Moving a step changes the rows the later ones find.
    void gerant()
    {
        const Json org = semer(nullptr);
        ui::Navigateur nav;
        EquipePage *p = ouvrir(nav, org, {1100, 1000});
        QVERIFY(p);
        QVERIFY(p->gere());
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("inviter")));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("portail")));
        QVERIFY(p->findChild<QToolButton *>(QStringLiteral("rolesSurMesure")));
        // The owner's name is unknown on the device: the signed-in owner reads "Moi".
        QCOMPARE(p->findChild<QWidget *>(QStringLiteral("proprietaire"))
                     ->findChild<QLabel *>(QStringLiteral("titre"))
                     ->text(),
            QStringLiteral("Moi"));
        // section() with 0, 0 keeps the text before the first line break, here role and status;
        // the validity of the code is checked separately because its date moves with the clock.
        QCOMPARE(sousTitre(p, "e2").section(QLatin1Char('\n'), 0, 0),
            QStringLiteral("Caissier du marché · invitation envoyée, pas encore utilisée"));
        QVERIFY(sousTitre(p, "e2").contains(QStringLiteral("Code valable jusqu'au ")));
        // Over whatever the status: muted avatar, timer-off icon, no end line.
        auto *fini = p->findChild<QWidget *>(QStringLiteral("ligne_e4"));
        QCOMPARE(fini->property("icone").toString(), QStringLiteral("timer_off"));
        QCOMPARE(fini->property("couleur").toString(), theme::gris().name());
        QCOMPARE(sousTitre(p, "e4"), QStringLiteral("Lecteur · accès terminé\nNavigateur Firefox"));
        QCOMPARE(fini->findChild<QLabel *>(QStringLiteral("titre"))->text(), QStringLiteral("esther@exemple.cd"));
        QTRY_VERIFY(apparitionsFinies(*p));
        QVERIFY(pages::capturer(&nav, QStringLiteral("equipe_page_gerant")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("equipe_page_gerant")));

        // The portal card copies the portal's address.
        emit static_cast<ui::Carte *>(p->findChild<QWidget *>(QStringLiteral("portail")))->touchee();
        // Compares the whole list, so it also proves that nothing had been copied before the card
        // was touched.
        QCOMPARE(m_bureau->copies, QStringList{QStringLiteral("https://nuvra.example/app/")});
        QVERIFY(pages::messages(p).contains(QStringLiteral("Adresse du portail copiée.")));

        // Disconnecting shows the waiting invitation at once, before the
        // team rows come back from the server.
        serveur_test::Panne retenue;
        // Only GET requests on the team table are held. The write that disconnects e1 still goes
        // through, while the reading that would follow it cannot finish, so the new subtitle must
        // come from the page itself.
        retenue.genre = serveur_test::Panne::Genre::Retenue;
        retenue.chemin = QStringLiteral("/rest/v1/equipe_org");
        retenue.methode = QStringLiteral("GET");
        retenue.fois = 10;
        m_serveur->injecter(retenue);
        const Json bahati = equipeDemo()[0];
        attendre(p->agirSur(bahati, QStringLiteral("deconnecter")));
        // This check also proves that the row is still there, without which the next one, on the
        // absent device name, would pass on an empty string.
        QCOMPARE(sousTitre(p, "e1").section(QLatin1Char('\n'), 0, 0),
            QStringLiteral("Trésorier(ère) · invitation envoyée, pas encore utilisée"));
        QVERIFY(!sousTitre(p, "e1").contains(QStringLiteral("Téléphone 3F2A91")));
        QVERIFY(pages::messages(p).contains(QStringLiteral("Appareil déconnecté. Un nouveau code sera nécessaire.")));
        QCOMPARE(json::texte(ligneServeur(*m_serveur, "e1"), "statut"), QStringLiteral("invite"));
        // The hold has to end before the next steps, which wait for rows read again from the
        // server.
        m_serveur->retirerPannes();
        m_serveur->relacher();

        // Restoring: with an account the person is active again, without one
        // the invitation waits again.
        attendre(p->agirSur(equipeDemo()[2], QStringLiteral("retablir")));
        QCOMPARE(json::texte(ligneServeur(*m_serveur, "e3"), "statut"), QStringLiteral("actif"));
        attendre(p->agirSur(equipeDemo()[4], QStringLiteral("retablir")));
        QCOMPARE(json::texte(ligneServeur(*m_serveur, "e5"), "statut"), QStringLiteral("invite"));
        QVERIFY(pages::messages(p).contains(QStringLiteral("Accès rétabli.")));

        // From a custom role to a built-in one: the custom role is cleared.
        dialogues_test::quand(QStringLiteral("choixRole"), [](QDialog *d) { toucher(d, QStringLiteral("agent")); });
        attendre(p->agirSur(equipeDemo()[1], QStringLiteral("role")));
        const Json chantal = ligneServeur(*m_serveur, "e2");
        QCOMPARE(json::texte(chantal, "role"), QStringLiteral("agent"));
        QVERIFY(chantal["role_perso_id"].is_null());
        QVERIFY(pages::messages(p).contains(QStringLiteral("Rôle changé : Agent de terrain.")));
        QTRY_COMPARE(sousTitre(p, "e2").section(QLatin1Char('\n'), 0, 0),
            QStringLiteral("Agent de terrain · invitation envoyée, pas encore utilisée"));

        // Duration: "1 an" sets an end 365 days ahead.
        dialogues_test::quand(QStringLiteral("choixDuree"), [](QDialog *d) { toucher(d, QStringLiteral("4")); });
        attendre(p->agirSur(equipeDemo()[0], QStringLiteral("duree")));
        // Equal to the millisecond, so the page and the test must get the same instant from
        // Horloge; a date taken from the system clock would not match.
        QCOMPARE(json::texte(ligneServeur(*m_serveur, "e1"), "expire_le"),
            Horloge::maintenantUtc().addDays(365).toString(Qt::ISODateWithMs));
        QVERIFY(pages::messages(p).contains(QStringLiteral("Accès valable encore 365 jours.")));

        // Removing, then removing again what the server no longer has.
        dialogues_test::quand(QStringLiteral("confirmerRetrait"), [](QDialog *d) { d->accept(); });
        attendre(p->agirSur(equipeDemo()[3], QStringLiteral("retirer")));
        QVERIFY(ligneServeur(*m_serveur, "e4").is_null());
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("ligne_e4")));
        // No refresh under way when the server loses the row behind the page's back.
        QVERIFY(attendre(p->actualiser(false)));
        // The server now holds e1 alone while the page still shows e3. The removal therefore
        // matches no row, and the page must say so instead of announcing a success; e3 stays
        // displayed until the next refresh.
        m_serveur->vider("equipe_org");
        m_serveur->semer("equipe_org", equipeDemo()[0]);
        dialogues_test::quand(QStringLiteral("confirmerRetrait"), [](QDialog *d) { d->accept(); });
        attendre(p->agirSur(equipeDemo()[2], QStringLiteral("retirer")));
        QVERIFY(pages::messages(p).contains(QStringLiteral(
            "Le serveur n'a rien retiré (déjà retiré ?). Tire la liste vers le bas pour l'actualiser.")));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("ligne_e3")));
        QVERIFY(!p->occupe());

        // The options sheet of a person runs the chosen entry.
        dialogues_test::quand(QStringLiteral("optionsMembre"), [](QDialog *d) {
            QVERIFY(!d->findChild<QWidget *>(QStringLiteral("choix_retablir")));
            QVERIFY(d->findChild<QWidget *>(QStringLiteral("choix_deconnecter")));
            QVERIFY(pages::capturer(d, QStringLiteral("equipe_options")));
            toucher(d, QStringLiteral("suspendre"));
        });
        attendre(p->options(equipeDemo()[0]));
        QCOMPARE(json::texte(ligneServeur(*m_serveur, "e1"), "statut"), QStringLiteral("suspendu"));
        QVERIFY(pages::messages(p).contains(QStringLiteral("Accès suspendu.")));
    }

    void nonGerant()
    {
        const Json org = semer("secretaire");
        ui::Navigateur nav;
        EquipePage *p = ouvrir(nav, org, {1100, 900});
        QVERIFY(p);
        // ouvrir() has already waited for the rows, so the widgets missing below are really
        // withheld from this member and not merely late.
        QVERIFY(!p->gere());
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("inviter")));
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("portail")));
        QVERIFY(!p->findChild<QToolButton *>(QStringLiteral("rolesSurMesure")));
        QVERIFY(!p->findChild<QToolButton *>(QStringLiteral("plus")));
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("creerRole")));
        // Another viewer: the owner's name from the names map.
        QCOMPARE(p->findChild<QWidget *>(QStringLiteral("proprietaire"))
                     ->findChild<QLabel *>(QStringLiteral("titre"))
                     ->text(),
            QStringLiteral("Jean Mukendi"));
        QTRY_VERIFY(apparitionsFinies(*p));
        QVERIFY(pages::capturer(&nav, QStringLiteral("equipe_page_lecteur")));
    }

    // The form, creer_invitation, the invitation dialog, then the send
    // dialog: the links carry the encoded text, the copied text is plain.
    void invitation()
    {
        const Json org = semer(nullptr);
        // Supplies the name that closes the invitation message, "Invitation envoyée par Awa
        // Kasongo." It is set outside the page, so the test puts it back to empty at its end.
        recu::definirCompteConnecte([]() -> std::optional<Utilisateur> {
            Utilisateur u;
            u.email = QStringLiteral("awa@exemple.cd");
            u.metadonnees = Json{{"nom", "Awa Kasongo"}};
            return u;
        });
        ui::Navigateur nav;
        EquipePage *p = ouvrir(nav, org, {1100, 900});
        QVERIFY(p);

        // Refused on the device: said in the dialog, which stays open with
        // what was typed; nothing reaches the server.
        auto refus = std::make_shared<QStringList>();
        // The domain "exemple" has no dot, so the form refuses it. The error is recorded only if
        // the dialog is still visible after accept(): had it closed, the list would stay empty and
        // the comparison would fail. reject() then lets inviter() finish.
        dialogues_test::quand(QStringLiteral("dialogueInviter"), [refus](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Nom de la personne"), QStringLiteral("Gloria"));
            dialogues_test::remplir(d, QStringLiteral("Adresse e-mail (facultatif)"), QStringLiteral("gloria@exemple"));
            d->accept();
            if (d->isVisible())
                *refus << static_cast<ui::DialogueSaisie *>(d)->erreur()->text();
            d->reject();
        });
        attendre(p->inviter());
        QCOMPARE(*refus, QStringList{QStringLiteral("Adresse e-mail incorrecte (ou laisse la case vide).")});
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/creer_invitation")).isEmpty());

        QString texteEnvoye;
        // Handlers for both dialogs are registered before inviter(), because accepting the form
        // leads straight to the invitation dialog within the same call.
        dialogues_test::quand(QStringLiteral("dialogueInviter"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Nom de la personne"), QStringLiteral("Gloria Banza"));
            dialogues_test::remplir(
                d, QStringLiteral("Adresse e-mail (facultatif)"), QStringLiteral("  Gloria@Exemple.CD "));
            // The choice made here is found again in two places: "accès pendant 30 jours" in the
            // invitation dialog and expire_le on the server.
            d->findChild<QComboBox *>(QStringLiteral("duree"))->setCurrentIndex(2); // 30 jours
            QVERIFY(pages::capturer(d, QStringLiteral("equipe_inviter")));
            d->accept();
        });
        dialogues_test::quand(QStringLiteral("dialogueInvitation"), [this, &texteEnvoye](QDialog *inv) {
            QVERIFY(inv->findChild<QLabel *>(QStringLiteral("lien")));
            const QString lien = inv->findChild<QLabel *>(QStringLiteral("lien"))->text();
            const QString code = inv->findChild<QLabel *>(QStringLiteral("code"))->text();
            QVERIFY(lien.startsWith(QStringLiteral("https://nuvra.example/app/?i=")));
            QCOMPARE(inv->findChild<QLabel *>(QStringLiteral("ligne"))->text(),
                QStringLiteral(
                    "Secrétaire · accès pendant 30 jours\nValable 7 jours, pour un seul appareil. Il ne sera "
                    "plus affiché : envoie-le maintenant."));
            QVERIFY(pages::capturer(inv, QStringLiteral("equipe_invitation")));
            inv->findChild<QPushButton *>(QStringLiteral("copierCode"))->click();
            QCOMPARE(m_bureau->copies.last(), code);
            // Escape does not lose the code.
            QTest::keyClick(inv, Qt::Key_Escape);
            // A QDialog closes on Escape by default, so the invitation dialog must handle the key
            // itself. Closing would lose a code that is not shown again.
            QVERIFY(inv->isVisible());

            // Registered from inside the invitation dialog, before the click on "envoyer" that
            // opens the send dialog. Link and code are captured by value, for comparison with the
            // message. The handler closes the send dialog first, then the invitation.
            dialogues_test::quand(QStringLiteral("dialogueEnvoi"), [this, inv, lien, code, &texteEnvoye](QDialog *e) {
                const QString texte = e->findChild<QPlainTextEdit *>(QStringLiteral("message"))->toPlainText();
                texteEnvoye = texte;
                QVERIFY(texte.contains(lien));
                QVERIFY(texte.contains(QStringLiteral("2. Écris ton nom et ce code : ") + code));
                QVERIFY(texte.endsWith(QStringLiteral("Invitation envoyée par Awa Kasongo.")));
                e->findChild<QPushButton *>(QStringLiteral("whatsapp"))->click();
                e->findChild<QPushButton *>(QStringLiteral("email"))->click();
                // From here the fake desktop reports that links cannot be opened, so only the SMS
                // button gives the error message. The attempt is still recorded, which is why
                // three links are counted later.
                m_bureau->lienOuvert = false;
                e->findChild<QPushButton *>(QStringLiteral("sms"))->click();
                QVERIFY(pages::messages(e).contains(
                    QStringLiteral("Impossible d'ouvrir cette application ici. Touche « Copier le message ».")));
                e->findChild<QPushButton *>(QStringLiteral("copier"))->click();
                QVERIFY(pages::messages(e).contains(QStringLiteral("Message copié : colle-le dans WhatsApp ou SMS.")));
                QVERIFY(pages::capturer(e, QStringLiteral("equipe_envoi_message")));
                e->accept();
                inv->accept();
            });
            inv->findChild<QPushButton *>(QStringLiteral("envoyer"))->click();
        });
        attendre(p->inviter());
        QTRY_VERIFY(!texteEnvoye.isEmpty());

        // The server's new row: trimmed lower-case e-mail, 30 days of access.
        Json nouvelle;
        // The server chooses the id of the new row, so it is found by name; its id then gives the
        // name of the widget expected on the page.
        for (const Json &l : m_serveur->lignes("equipe_org"))
            if (json::texte(l, "nom") == QLatin1String("Gloria Banza"))
                nouvelle = l;
        QCOMPARE(json::texte(nouvelle, "email"), QStringLiteral("gloria@exemple.cd"));
        QCOMPARE(json::texte(nouvelle, "role"), QStringLiteral("secretaire"));
        QCOMPARE(json::texte(nouvelle, "expire_le"), Horloge::maintenantUtc().addDays(30).toString(Qt::ISODateWithMs));
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("ligne_") + json::texte(nouvelle, "id")));

        // The links carry the encoded text; the clipboard the plain text.
        QCOMPARE(m_bureau->liens.size(), 3);
        // The second argument keeps ! * ' ( ) as they are, while spaces, line breaks and accents
        // are encoded: a space becomes %20 and "·" becomes %C2%B7, as in the mail subject. The
        // links come in the order of the clicks: WhatsApp, e-mail, SMS.
        const QString encode = QString::fromLatin1(QUrl::toPercentEncoding(texteEnvoye, QByteArrayLiteral("!*'()")));
        QCOMPARE(
            QString::fromUtf8(m_bureau->liens[0].toEncoded()), QStringLiteral("https://wa.example/?text=") + encode);
        QCOMPARE(QString::fromUtf8(m_bureau->liens[1].toEncoded()),
            QStringLiteral("mailto:?subject=Invitation%20Nuvra%20%C2%B7%20AVEC%20Umoja&body=") + encode);
        QCOMPARE(QString::fromUtf8(m_bureau->liens[2].toEncoded()), QStringLiteral("sms:?&body=") + encode);
        QCOMPARE(m_bureau->copies.last(), texteEnvoye);
        recu::definirCompteConnecte({});
    }

    // A server that answers without a code, and one without custom roles.
    void invitationRefusee()
    {
        const Json org = semer(nullptr);
        ui::Navigateur nav;
        EquipePage *p = ouvrir(nav, org);
        QVERIFY(p);
        auto remplir = [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Nom de la personne"), QStringLiteral("Gloria"));
            d->accept();
        };
        // The procedure exists but answers null, so the call succeeds without a code. Further down
        // it is removed altogether, and the page must tell the two cases apart with different
        // sentences.
        m_serveur->procedure(QStringLiteral("creer_invitation"), [](const serveur_test::Appel &) { return Json(); });
        dialogues_test::quand(QStringLiteral("dialogueInviter"), remplir);
        attendre(p->inviter());
        QVERIFY(pages::messages(p).contains(
            QStringLiteral("Le serveur n'a pas renvoyé de code. Vérifie que les scripts SQL v0.15 "
                           "et v0.16 sont exécutés, puis réessaie.")));
        m_serveur->retirerProcedure(QStringLiteral("creer_invitation"));
        dialogues_test::quand(QStringLiteral("dialogueInviter"), remplir);
        attendre(p->inviter());
        QVERIFY(pages::messages(p).contains(QStringLiteral(
            "Le serveur n'a pas encore les rôles sur mesure : exécute d'abord le script SQL v0.16 dans Supabase.")));
        QVERIFY(!p->occupe());
    }

    // Chantal's row is shown invited; meanwhile she joined on her phone
    // with the first code. "Nouveau lien et nouveau code" keeps her access:
    // the server says it is already in use, the page says so and shows her
    // active once the list is read again.
    void nouveauCodeAccesUtilise()
    {
        const Json org = semer(nullptr);
        ui::Navigateur nav;
        EquipePage *p = ouvrir(nav, org);
        QVERIFY(p);
        // Changes e2 directly on the server: the table is read, edited, emptied and seeded again.
        // The page is not told and still shows her as invited.
        Json lignes = m_serveur->lignes(QStringLiteral("equipe_org"));
        for (Json &l : lignes)
            if (json::texte(l, "id") == u"e2") {
                l["statut"] = "actif";
                l["user_id"] = "u-chantal";
                l["appareil"] = "Téléphone 7C1B20";
            }
        m_serveur->vider(QStringLiteral("equipe_org"));
        m_serveur->semer(QStringLiteral("equipe_org"), lignes);
        // Read back after the seeding, so the later comparison covers the whole table as the
        // server holds it, not only e2.
        const Json avant = m_serveur->lignes(QStringLiteral("equipe_org"));
        attendre(p->agirSur(equipeDemo()[1], QStringLiteral("code")));
        QVERIFY(pages::messages(p).contains(
            QStringLiteral("Cet accès est déjà utilisé : le code envoyé plus tôt a servi. Rien n'a été changé.")));
        QCOMPARE(m_serveur->lignes(QStringLiteral("equipe_org")), avant);
        QTRY_VERIFY(sousTitre(p, "e2").contains(QStringLiteral("Téléphone 7C1B20")));
        QVERIFY(!p->occupe());
        QVERIFY(pages::capturer(&nav, QStringLiteral("equipe_code_deja_utilise")));
    }

    // A new code from an older server: the dialog without a link.
    void nouveauCodeSansLien()
    {
        const Json org = semer(nullptr);
        ui::Navigateur nav;
        EquipePage *p = ouvrir(nav, org);
        QVERIFY(p);
        m_serveur->retirerProcedure(QStringLiteral("nouvelle_invitation"));
        // A failed check inside the handler leaves only the handler, and a dialog that never opens
        // runs no check at all. This flag proves that it did open.
        bool vu = false;
        dialogues_test::quand(QStringLiteral("dialogueInvitation"), [&vu](QDialog *d) {
            vu = true;
            QVERIFY(!d->findChild<QLabel *>(QStringLiteral("lien")));
            QVERIFY(!d->findChild<QPushButton *>(QStringLiteral("copierLien")));
            QVERIFY(!d->findChild<QPushButton *>(QStringLiteral("envoyerLienSeul")));
            QCOMPARE(d->findChild<QPushButton *>(QStringLiteral("envoyer"))->text(), QStringLiteral("Envoyer"));
            // Only the role comes before the validity: e1 has no expire_le, so there is no "accès
            // pendant" part as in the invitation for 30 days.
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("ligne"))->text(),
                QStringLiteral(
                    "Trésorier(ère)\nValable 7 jours, pour un seul appareil. Il ne sera plus affiché : envoie-le "
                    "maintenant."));
            d->accept();
        });
        attendre(p->agirSur(equipeDemo()[0], QStringLiteral("code")));
        QVERIFY(vu);
        // With nouvelle_invitation gone, the page must have fallen back on nouveau_code, and
        // called it exactly once.
        QCOMPARE(m_serveur->journal(QStringLiteral("/rpc/nouveau_code")).size(), 1);
        QVERIFY(!p->occupe());
    }

    // 250 operations: all counted, 200 listed, the newest first.
    void activite()
    {
        const Json org = semer(nullptr);
        // The lookup is dereferenced at once, which is sound because semer() has just stored this
        // entry. The operations are added to that copy, then stored again before the page is
        // created.
        Json snap = *Local::lire(QStringLiteral("org_") + kOrg);
        Json mv = Json::array();
        // Amounts identify the rows: operation i is worth 5000 + i and is created 10 minutes after
        // the one before. date_mouvement is the same for all, so it cannot give the order. Every
        // fourth one, starting with 0, is a repayment.
        for (int i = 0; i < 250; ++i)
            mv.push_back(Json{{"id", u8(QStringLiteral("m%1").arg(i))}, {"organisation_id", u8(kOrg)},
                {"cree_par", "u-bahati"}, {"type", i % 4 ? "epargne" : "remboursement_credit"}, {"montant", 5000 + i},
                {"devise_code", "CDF"}, {"date_mouvement", "2024-05-01"},
                {"cree_le",
                    u8(QDateTime(QDate(2024, 4, 1), QTime(8, 0), Qt::UTC)
                            .addSecs(600 * i)
                            .toString(Qt::ISODateWithMs))}});
        snap["mv"] = mv;
        pages::semerOrg(org, snap);
        ui::Navigateur nav;
        auto *p = new ActiviteMembrePage(org, equipeDemo()[0], QStringLiteral("Bahati Kasongo"));
        nav.definirRacine(p);
        pages::montrer(&nav, {1100, 900});
        QTRY_VERIFY(p->findChild<QTableWidget *>(QStringLiteral("operations")));
        QCOMPARE(
            p->findChild<QLabel *>(QStringLiteral("total"))->text(), QStringLiteral("250 opération(s) enregistrée(s)"));
        auto *t = p->findChild<QTableWidget *>(QStringLiteral("operations"));
        QCOMPARE(t->rowCount(), 200);
        // The newest is i = 249: 249 × 10 minutes is 41 h 30 after 1 April 08:00, that is 3 April
        // 01:30. With 200 rows the last one is i = 50, hence 5050. Neither is a multiple of 4, so
        // both are "epargne".
        QCOMPARE(t->item(0, 0)->text(), QStringLiteral("epargne · 5249 CDF"));
        QCOMPARE(t->item(0, 1)->text(), QStringLiteral("2024-04-03 01:30:00"));
        QCOMPARE(t->item(199, 0)->text(), QStringLiteral("epargne · 5050 CDF"));
        QVERIFY(!p->findChild<QLabel *>(QStringLiteral("jamais")));
        QVERIFY(pages::capturer(&nav, QStringLiteral("equipe_activite")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("equipe_activite")));

        // Someone who never used the code.
        auto *q = new ActiviteMembrePage(org, equipeDemo()[1], QStringLiteral("Chantal Mwamba"));
        nav.empiler(q);
        QTRY_VERIFY(q->findChild<QLabel *>(QStringLiteral("jamais")));
        QCOMPARE(
            q->findChild<QLabel *>(QStringLiteral("total"))->text(), QStringLiteral("0 opération(s) enregistrée(s)"));
        QVERIFY(!q->findChild<QTableWidget *>(QStringLiteral("operations")));
    }
};

NUVRA_TEST_MAIN(TestEquipePage)
#include "tst_equipe_page.moc"
