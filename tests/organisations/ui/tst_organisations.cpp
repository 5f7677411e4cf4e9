// The organisation's actions sheet, the secured confirmation before the
// trash, the renaming page and the trash, on the device store and, where a
// connection is needed, the local test server.
#include "base/erreurs.h"
#include "pages/messages.h"
#include "organisations/ui/organisations.h"
#include "platform/preferences_app.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/bureau_test.h"
#include "support/dialogues_test.h"
#include "support/images_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kEmailOrganisations = QStringLiteral("moi@exemple.org");
// The password given to the account made in connecter(), so it is also the only one the server
// accepts when a confirmation dialog is answered.
const QString kMotDePasse = QStringLiteral("secret123");

// Without a role the key "mon_role" is left out altogether, not set to null; the tests use that
// form for an organisation whose role plays no part in the check.
Json orgDeOrganisations(const char *id, const char *nom, const char *role = nullptr)
{
    Json o = {{"id", id}, {"nom", nom}, {"pays_code", "CD"}, {"devise_reference", "CDF"}};
    if (role)
        o["mon_role"] = role;
    return o;
}

// The operations of that type queued or already sent.
Json ops(const char *type)
{
    // Reading both lists lets a check hold whether or not the operation has left the device: with
    // a server running it may move from "file" to "envoyes" before the test looks.
    Json r = Json::array();
    for (const QString &liste : {QStringLiteral("envoyes"), QStringLiteral("file")})
        for (const Json &op : Local::file(liste))
            if (json::texte(op, "type") == QLatin1String(type))
                r.push_back(op);
    return r;
}

// Gives a null Json when no stored row has that id, which supprimer() relies on to tell that the
// device has forgotten the organisation.
Json ligneStockee(const QString &id)
{
    for (const Json &o : Local::liste(Local::lire(QStringLiteral("orgs"))))
        if (json::texte(o, "id") == id)
            return o;
    return Json();
}

// Names come in child order, and callers compare them with an exact list, so a moved button fails
// the test as well as a missing one. Buttons without the "action_" prefix are ignored.
QStringList nomsBoutons(QWidget *w)
{
    QStringList n;
    for (auto *b : w->findChildren<QPushButton *>())
        if (b->objectName().startsWith(QLatin1String("action_")))
            n << b->objectName();
    return n;
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data, and runs init() and
// cleanup() around every row, so no row sees the store or server of the one before.
class TestOrganisations : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementPages> m_env;
    // Stays null in the tests that don't call connecter(); those work on the device store alone.
    std::unique_ptr<ServeurInstalle> m_serveur;
    QString m_uid;

    // The order matters: signing in needs the account, and the seeded row needs the account's id
    // as its owner. The tests that also need the organisation on the device add it afterwards with
    // semerOrg; this row exists only on the server.
    void connecter()
    {
        m_serveur = std::make_unique<ServeurInstalle>();
        m_uid = m_serveur->creerCompte(kEmailOrganisations, kMotDePasse);
        attendre(appli::db().connecter(kEmailOrganisations, kMotDePasse));
        m_serveur->semer(QStringLiteral("organisations"),
            Json{{"id", "o1"}, {"nom", "Coopérative Étoile"}, {"proprietaire_id", u8(m_uid)}});
    }

private slots:
    void init()
    {
        // The environment comes first because the rest of the test runs inside it. The animation
        // preference is a shared object and not a member, so cleanup() has to put it back.
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
    }
    void cleanup()
    {
        // Runs even when a check failed midway. The preference is restored while the environment
        // still exists, then the server goes before the environment, the reverse of how they were
        // made.
        Pref::animations.definir(true);
        m_serveur.reset();
        m_env.reset();
    }

    // The rows by the right gerer_org; the sheet dismissed does nothing.
    void feuille_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("ligneRole");
        // The owner gets all three actions and no role line; the treasurer below gets only the
        // opening action, and a line naming the role. The lists are in the order the sheet must
        // show them.
        QTest::newRow("propriétaire") << "proprietaire"
                                      << QStringList{"action_ouvrir", "action_modifier", "action_corbeille"}
                                      << QString();
        QTest::newRow("trésorier") << "tresorier" << QStringList{"action_ouvrir"} << "Ton rôle : Trésorier(ère)";
    }
    void feuille()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, actions);
        QFETCH(QString, ligneRole);
        // The temporary byte array behind constData() lives until the end of this statement, which
        // is long enough for the helper to put the text into the row.
        Json logo = orgDeOrganisations("o1", "Coopérative Étoile", role.toUtf8().constData());
        logo["logo"] = u8(QString::fromLatin1(images_test::image(80, 80, QColor(30, 120, 60)).toBase64()));
        pages::semerOrg(logo);
        pages::Fenetre f(nullptr, {1000, 700});
        QStringList vus;
        QString role2;
        // The answer is registered before the sheet is opened, since the sheet appears while
        // attendre() is waiting below. Capturing by reference works because the locals outlive
        // that wait.
        dialogues_test::quand(QStringLiteral("feuilleActionsOrg"), [&](QDialog *d) {
            vus = nomsBoutons(d);
            // With no "ligneRole" widget, as for the owner, role2 stays empty and matches the
            // empty text expected in that row.
            if (auto *r = d->findChild<QWidget *>(QStringLiteral("ligneRole")))
                for (auto *l : r->findChildren<QLabel *>())
                    if (l->text().startsWith(QStringLiteral("Ton rôle")))
                        role2 = l->text();
            QTest::qWait(30);
            if (role == QLatin1String("proprietaire"))
                QVERIFY(d->grab().save(dossierCaptures() + QStringLiteral("/feuille_actions_org.png")));
            d->reject();
        });
        attendre(organisations::actionsOrg(f.racine, logo));
        QCOMPARE(vus, actions);
        QCOMPARE(role2, ligneRole);
        // A depth of 1 means that only the root page is there: dismissing the sheet pushed
        // nothing, and the next check shows that it queued nothing either.
        QCOMPARE(f.nav.profondeur(), 1);
        QVERIFY(Local::file().empty());
    }

    // "Modifier le nom et le logo" opens the page and completes once it closed.
    void feuilleOuvreLaPageDeRenommage()
    {
        const Json o = pages::semerOrg(orgDeOrganisations("o1", "AVEC Umoja"));
        pages::Fenetre f(nullptr, {1000, 700});
        dialogues_test::quand(QStringLiteral("feuilleActionsOrg"),
            [](QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("action_modifier"))->click(); });
        // The task is kept instead of awaited here, because it ends only when the renaming page
        // closes; waiting at this point would never reach the retour() that closes it.
        auto tache = organisations::actionsOrg(f.racine, o);
        QTRY_VERIFY(qobject_cast<ModifierOrgPage *>(f.nav.courante()));
        QVERIFY(!tache.isReady());
        f.nav.retour();
        attendre(std::move(tache));
    }

    // Into the trash: the name typed loosely but with its accents, the
    // password as typed, checked by the server; UTC mark with milliseconds.
    void miseALaCorbeille_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("motDePasse");
        QTest::addColumn<bool>("accepte"); // false: cancelled
        QTest::addColumn<bool>("horsLigne");
        // An empty text means that no message may appear, and "__sans_connexion__" is a marker
        // replaced in the test by the readable network error. A text opening with "« " also marks
        // the row where the operation must succeed.
        QTest::addColumn<QString>("message");
        // Case and outer spaces are forgiven in the name: "  COOPÉRATIVE étoile " matches
        // "Coopérative Étoile". The next row drops the accents and is refused.
        QTest::newRow("accepté") << "  COOPÉRATIVE étoile " << kMotDePasse << true << false
                                 << "« Coopérative Étoile » est dans la corbeille.";
        QTest::newRow("accent manquant") << "Cooperative Etoile" << kMotDePasse << true << false
                                         << "Le nom ne correspond pas. Rien n'a été fait.";
        QTest::newRow("mauvais mot de passe")
            << "Coopérative Étoile"
            << "faux" << true << false << "Mot de passe incorrect. Rien n'a été fait.";
        // Unlike the name, the password is not trimmed: " secret123" must fail although
        // "secret123" is right.
        QTest::newRow("espace gardé dans le mot de passe")
            << "Coopérative Étoile"
            << " secret123" << true << false << "Mot de passe incorrect. Rien n'a été fait.";
        QTest::newRow("hors ligne") << "Coopérative Étoile" << kMotDePasse << true << true << "__sans_connexion__";
        // Both answers are correct here, so only the cancelling can explain that nothing happens.
        QTest::newRow("annulé") << "Coopérative Étoile" << kMotDePasse << false << false << "";
    }
    void miseALaCorbeille()
    {
        QFETCH(QString, nom);
        QFETCH(QString, motDePasse);
        QFETCH(bool, accepte);
        QFETCH(bool, horsLigne);
        QFETCH(QString, message);
        connecter();
        const Json o = pages::semerOrg(orgDeOrganisations("o1", "Coopérative Étoile", "proprietaire"));
        pages::Fenetre f(nullptr, {1000, 700});
        // Suspended only now, because connecter() needs the server to create the account and sign
        // in.
        if (horsLigne)
            m_serveur->suspendre();
        // Two answers are lined up for one call: the click on the sheet leads to the secured
        // confirmation, which the second handler fills in. The attendre() below covers both
        // dialogs.
        dialogues_test::quand(QStringLiteral("feuilleActionsOrg"),
            [](QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("action_corbeille"))->click(); });
        dialogues_test::quand(QStringLiteral("confirmationSecurisee"), [=](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Nom de l'organisation"), nom);
            dialogues_test::remplir(d, QStringLiteral("Mot de passe de ton compte"), motDePasse);
            // Only the accepted row has a name starting with a space, so the capture is written
            // once.
            if (accepte && nom.startsWith(QLatin1Char(' ')))
                QVERIFY(d->grab().save(dossierCaptures() + QStringLiteral("/confirmation_securisee.png")));
            accepte ? d->accept() : d->reject();
        });
        attendre(organisations::actionsOrg(f.racine, o));
        const QStringList vus = pages::messages(&f.nav);
        if (message.isEmpty())
            QVERIFY(vus.isEmpty());
        else if (message == QLatin1String("__sans_connexion__"))
            QCOMPARE(vus, QStringList{horsligne::lisible(std::make_exception_ptr(ErreurReseau(QString())))});
        else
            QCOMPARE(vus, QStringList{message});
        const Json ligne = ligneStockee(QStringLiteral("o1"));
        if (message.startsWith(QStringLiteral("« "))) {
            // Accepts for example 2024-05-08T09:15:00.000Z: exactly three digits of milliseconds
            // and a final Z, with no other offset.
            static const QRegularExpression utc(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
            QVERIFY2(utc.match(json::texte(ligne, "supprimee_le")).hasMatch(),
                qPrintable(json::texte(ligne, "supprimee_le")));
            const Json maj = ops("org_maj");
            QCOMPARE(maj.size(), size_t(1));
            // The operation carries the mark alone, with the same value as the device's row, so
            // that both sides end up with one date.
            QCOMPARE(maj[0]["champs"], Json({{"supprimee_le", ligne["supprimee_le"]}}));
            QVERIFY(Local::orgsSupprimees().size() == 1);
        } else {
            // Every refusal, the lost connection and the cancelling must leave the same state: no
            // mark on the row and no operation to send.
            QVERIFY(json::estNul(ligne, "supprimee_le"));
            QVERIFY(ops("org_maj").empty());
        }
    }

    // The calling page closed while the password is checked: false, and
    // nothing shown anywhere.
    void pageFermeePendantLaConfirmation()
    {
        connecter();
        // Injected after connecter(), so its own sign-in is not slowed. The 300 ms keep the
        // password check pending long enough to delete the page during it.
        m_serveur->injecter(
            {.genre = serveur_test::Panne::Genre::Delai, .delaiMs = 300, .chemin = QStringLiteral("token")});
        pages::Fenetre f(nullptr, {1000, 700});
        auto *page = new QWidget(&f.nav);
        page->show();
        dialogues_test::quand(QStringLiteral("confirmationSecurisee"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Nom de l'organisation"), QStringLiteral("Coopérative Étoile"));
            // A wrong password on purpose: with the page still open it would end in a message, as
            // the "mauvais mot de passe" row shows, so the silence checked at the end means
            // something.
            dialogues_test::remplir(d, QStringLiteral("Mot de passe de ton compte"), QStringLiteral("faux"));
            d->accept();
        });
        // Taken before the call, so that the count going past it proves that this confirmation was
        // answered, not an earlier one.
        const int avant = dialogues_test::vus();
        auto t = organisations::confirmerSecurise(page, QStringLiteral("Mettre à la corbeille"),
            QStringLiteral("Coopérative Étoile"), QStringLiteral("…"), QStringLiteral("Mettre à la corbeille ?"));
        QTRY_VERIFY(dialogues_test::vus() > avant); // answered: the sign-in runs
        // 60 ms falls well inside the 300 ms delay. A wait longer than the delay would delete the
        // page after the answer and no longer test this case.
        QTest::qWait(60);
        delete page;
        QVERIFY(!attendre(std::move(t)));
        // Leaves time for a late message to turn up before checking that there is none.
        QTest::qWait(50);
        QVERIFY(pages::messages(&f.nav).isEmpty());
    }

    // Three spaces count as empty once trimmed. The refusal gives its message, queues nothing and
    // keeps the page open so that the name can be corrected.
    void renommageRefuseUnNomVide()
    {
        const Json o = pages::semerOrg(orgDeOrganisations("o1", "AVEC Umoja"));
        pages::Fenetre f(nullptr, {1000, 700});
        auto *p = new ModifierOrgPage(o);
        f.nav.empiler(p);
        p->findChild<QLineEdit *>(QStringLiteral("champNom"))->setText(QStringLiteral("   "));
        attendre(p->enregistrer());
        QCOMPARE(pages::messages(&f.nav), QStringList{QStringLiteral("Le nom est obligatoire.")});
        QVERIFY(Local::file().empty());
        QCOMPARE(f.nav.courante(), p);
    }

    // What a save queues, by what the logo did: only org_maj unless the logo
    // changed; the configuration is sent whole, without "logo" when removed.
    void renommage_data()
    {
        QTest::addColumn<QString>("logoLigne"); // the row's logo as JSON, empty: none
        QTest::addColumn<QString>("action"); // "", "retirer", "ajouter"
        QTest::addColumn<bool>("avecConfig");
        // The quotes make the Base64 text a valid JSON string for json::decoder. The column can
        // thus tell a stored empty logo, written as two quote characters, from no logo key at all.
        const QString png = QStringLiteral("\"%1\"").arg(QString::fromLatin1(images_test::image(60, 60).toBase64()));
        QTest::newRow("sans toucher au logo") << png << "" << false;
        QTest::newRow("logo vide, rien touché") << "\"\""
                                                << "" << false;
        QTest::newRow("logo retiré") << png << "retirer" << true;
        QTest::newRow("logo ajouté") << ""
                                     << "ajouter" << true;
    }
    void renommage()
    {
        QFETCH(QString, logoLigne);
        QFETCH(QString, action);
        QFETCH(bool, avecConfig);
        BureauInstalle bureau;
        // The folder and the picture in it are deleted when this object goes out of scope, so it
        // has to live through the whole save.
        QTemporaryDir dossier;
        Json o = orgDeOrganisations("o1", "AVEC Umoja");
        // A starting value is needed for the blank typed later to count as a change, seen as null
        // in the operation.
        o["variante"] = "Femmes";
        if (!logoLigne.isEmpty())
            o["logo"] = json::decoder(logoLigne);
        Json snap = Json::object();
        // The rule serves as a witness: membres_max must still be 25 in the queued configuration,
        // which shows that changing the logo does not drop the other settings.
        snap["cfg"] = Json{{"regles", {{"membres_max", 25}}}};
        if (!logoLigne.isEmpty())
            snap["cfg"]["logo"] = json::decoder(logoLigne);
        pages::semerOrg(o, snap);
        pages::Fenetre f(nullptr, {1000, 700});
        auto *p = new ModifierOrgPage(o);
        // The result is awaited after the save: the page closes itself with true, which is how its
        // opener learns that something changed.
        auto resultat = f.nav.pousser(p);
        QTRY_COMPARE(f.nav.courante(), p);
        if (action == QLatin1String("retirer")) {
            p->findChild<QPushButton *>(QStringLiteral("retirerLogo"))->click();
        } else if (action == QLatin1String("ajouter")) {
            QFile fichier(dossier.filePath(QStringLiteral("logo.jpg")));
            QVERIFY(fichier.open(QIODevice::WriteOnly));
            fichier.write(images_test::image(640, 480, QColor(20, 80, 160), "jpeg"));
            fichier.close();
            // The path that the file choice started by "choisirLogo" will return, so no real file
            // dialog opens. It must be set before the click.
            bureau->fichier = fichier.fileName();
            p->findChild<QPushButton *>(QStringLiteral("choisirLogo"))->click();
            // The picture is prepared off the window's thread: "Retirer" shows once it is in.
            QTRY_VERIFY(!p->findChild<QPushButton *>(QStringLiteral("retirerLogo"))->isHidden());
        }
        // Only the row with a real, untouched logo passes these three conditions, so the captures
        // are made once.
        if (action.isEmpty() && !logoLigne.isEmpty() && logoLigne != QLatin1String("\"\"")) {
            QTest::qWait(30);
            QVERIFY(pages::capturer(p, QStringLiteral("modifier_org")));
            QVERIFY(pages::aLaPlusPetiteTaille(p, QStringLiteral("modifier_org")));
        }
        // Spaces around the name are dropped, giving "AVEC Umoja Nord", while a variant made only
        // of spaces becomes null instead of an empty text.
        p->findChild<QLineEdit *>(QStringLiteral("champNom"))->setText(QStringLiteral("  AVEC Umoja Nord "));
        p->findChild<QLineEdit *>(QStringLiteral("champVariante"))->setText(QStringLiteral("  "));
        // Return in the name field is enough to save; no button is clicked.
        QTest::keyClick(p->findChild<QLineEdit *>(QStringLiteral("champNom")), Qt::Key_Return);
        QCOMPARE(attendre(std::move(resultat)), QVariant(true));
        QCOMPARE(pages::messages(&f.nav), QStringList{QStringLiteral("Organisation modifiée.")});
        const Json file = Local::file();
        // Two operations when the logo changed, otherwise one. The configuration is queued first
        // and org_maj last, hence file[0] and file.back() below.
        QCOMPARE(file.size(), size_t(avecConfig ? 2 : 1));
        const Json maj = file.back();
        QCOMPARE(json::texte(maj, "type"), QStringLiteral("org_maj"));
        // The logo never travels in org_maj, even when it changed; it goes through the
        // configuration only.
        QCOMPARE(maj["champs"], Json({{"nom", "AVEC Umoja Nord"}, {"variante", nullptr}}));
        const Json ligne = ligneStockee(QStringLiteral("o1"));
        QCOMPARE(json::texte(ligne, "nom"), QStringLiteral("AVEC Umoja Nord"));
        QVERIFY(ligne["variante"].is_null());
        if (avecConfig) {
            const Json cfg = file[0]["cfg"];
            QCOMPARE(json::texte(file[0], "type"), QStringLiteral("org_config"));
            QCOMPARE(cfg["regles"], Json({{"membres_max", 25}}));
            // A removed logo is absent from the configuration but null in the device's row, so the
            // two are checked differently.
            QCOMPARE(cfg.contains("logo"), action == QLatin1String("ajouter"));
            if (action == QLatin1String("ajouter")) {
                QCOMPARE(cfg["logo"], ligne["logo"]);
                // The 640 by 480 picture is reduced to 400 by 300: both sides are multiplied by
                // 0.625, which keeps the proportions.
                QCOMPARE(organisations::imageLisible(cfg["logo"]).size(), QSize(400, 300));
            } else {
                QVERIFY(ligne["logo"].is_null());
            }
        }
    }

    // The one stored organisation has no "supprimee_le", so it must not appear, and the empty text
    // stands in place of the cards.
    void corbeilleVide()
    {
        pages::semerOrg(orgDeOrganisations("o1", "AVEC Umoja"));
        CorbeillePage p;
        pages::montrer(&p);
        QCOMPARE(
            p.findChild<QLabel *>(QStringLiteral("corbeilleVide"))->text(), QStringLiteral("La corbeille est vide."));
        QVERIFY(p.findChildren<ui::Carte *>().isEmpty());
    }

    // Actions only with gerer_org; the others read their role. A mark
    // shorter than a day shows the dash.
    void corbeilleListe()
    {
        Json a = orgDeOrganisations("o1", "Coopérative Étoile", "proprietaire");
        a["supprimee_le"] = "2024-05-08T09:15:00.000Z";
        a["logo"] = u8(QString::fromLatin1(images_test::image(80, 80, QColor(30, 120, 60)).toBase64()));
        Json b = orgDeOrganisations("o2", "Mutuelle Amani", "tresorier");
        // Four characters hold a year but no day, so the card must show "—" and not a made-up
        // date.
        b["supprimee_le"] = "2024";
        Json c = orgDeOrganisations("o3", "AVEC Umoja");
        // Three rows are stored but two cards expected: the third has no mark. The cards are then
        // checked by position, in the order stored here.
        Local::ecrire(QStringLiteral("orgs"), Json::array({a, b, c}));
        CorbeillePage p;
        pages::montrer(&p, {1000, 600});
        const auto cartes = p.findChildren<ui::Carte *>(QStringLiteral("carteCorbeille"));
        QCOMPARE(cartes.size(), 2);
        QCOMPARE(cartes[0]->findChild<QLabel *>(QStringLiteral("dateCorbeille"))->text(),
            QStringLiteral("Mise à la corbeille le 08/05/2024"));
        QVERIFY(cartes[0]->findChild<QPushButton *>(QStringLiteral("restaurer")));
        QVERIFY(cartes[0]->findChild<QPushButton *>(QStringLiteral("supprimer")));
        QCOMPARE(cartes[1]->findChild<QLabel *>(QStringLiteral("dateCorbeille"))->text(),
            QStringLiteral("Mise à la corbeille le —"));
        QVERIFY(!cartes[1]->findChild<QPushButton *>(QStringLiteral("restaurer")));
        QVERIFY(!cartes[1]->findChild<QPushButton *>(QStringLiteral("supprimer")));
        QVERIFY(cartes[1]
                    ->findChild<QLabel *>(QStringLiteral("ligneRole"))
                    ->text()
                    .startsWith(QStringLiteral("Ton rôle : Trésorier")));
        // Captures wait until the cards have finished appearing, or they would show them half
        // drawn.
        QTRY_VERIFY(apparitionsFinies(p));
        QVERIFY(pages::capturer(&p, QStringLiteral("corbeille")));
        QVERIFY(pages::aLaPlusPetiteTaille(&p, QStringLiteral("corbeille")));
    }

    // Offline: queued at once, with its message, the card gone.
    void restaurerHorsLigne()
    {
        Json a = orgDeOrganisations("o1", "Coopérative Étoile", "proprietaire");
        a["supprimee_le"] = "2024-05-08T09:15:00.000Z";
        pages::semerOrg(a);
        pages::Fenetre f(nullptr, {1000, 700});
        auto *p = new CorbeillePage;
        f.nav.empiler(p);
        p->findChild<QPushButton *>(QStringLiteral("restaurer"))->click();
        // The click returns before the restoring is done, so the message is waited for; the checks
        // after it rely on the work being over.
        QTRY_COMPARE(pages::messages(&f.nav), QStringList{QStringLiteral("« Coopérative Étoile » est restaurée.")});
        const Json op = pages::derniereOp();
        QCOMPARE(json::texte(op, "type"), QStringLiteral("org_maj"));
        // The mark is sent as an explicit null, since leaving the field out would not ask for any
        // change.
        QCOMPARE(op["champs"], Json({{"supprimee_le", nullptr}}));
        QVERIFY(Local::orgsSupprimees().empty());
        QVERIFY(p->findChildren<ui::Carte *>(QStringLiteral("carteCorbeille")).isEmpty());
    }

    // Deleting for good: the server refusing or unreachable removes nothing;
    // its success forgets the organisation on the device.
    void supprimer_data()
    {
        QTest::addColumn<int>("panne"); // 0 none, 1 connection cut, 2 refused
        QTest::addColumn<QString>("message");
        QTest::newRow("supprimée") << 0 << "Organisation supprimée définitivement.";
        QTest::newRow("coupure") << 1 << "__sans_connexion__";
        QTest::newRow("refusée par le serveur") << 2 << "Suppression refusée";
    }
    void supprimer()
    {
        QFETCH(int, panne);
        QFETCH(QString, message);
        connecter();
        Json a = orgDeOrganisations("o1", "Coopérative Étoile", "proprietaire");
        a["supprimee_le"] = "2024-05-08T09:15:00.000Z";
        pages::semerOrg(a);
        // Both failures target the deletion call by its path, after the sign-in, so the password
        // check still succeeds and only the deletion fails.
        if (panne == 1)
            m_serveur->injecter(
                {.genre = serveur_test::Panne::Genre::Coupure, .chemin = QStringLiteral("supprimer_organisation")});
        if (panne == 2)
            m_serveur->injecter({.genre = serveur_test::Panne::Genre::Erreur,
                .erreur = {QStringLiteral("P0001"), QStringLiteral("Suppression refusée"), {}, {}, 400},
                .chemin = QStringLiteral("supprimer_organisation")});
        pages::Fenetre f(nullptr, {1000, 700});
        auto *p = new CorbeillePage;
        f.nav.empiler(p);
        dialogues_test::quand(QStringLiteral("confirmationSecurisee"), [](QDialog *d) {
            // All lower case but with its accents: the same loose match of the name as for the
            // trash.
            dialogues_test::remplir(d, QStringLiteral("Nom de l'organisation"), QStringLiteral("coopérative étoile"));
            dialogues_test::remplir(d, QStringLiteral("Mot de passe de ton compte"), kMotDePasse);
            d->accept();
        });
        attendre(p->supprimer(a));
        const QString attendu = message == QLatin1String("__sans_connexion__")
            ? horsligne::lisible(std::make_exception_ptr(ErreurReseau(QString())))
            : message;
        QCOMPARE(pages::messages(&f.nav), QStringList{attendu});
        const bool supprimee = panne == 0;
        // The device's row, the server's row and the card must agree: all gone after a success,
        // all still there after a failure.
        QCOMPARE(ligneStockee(QStringLiteral("o1")).is_null(), supprimee);
        QCOMPARE(m_serveur->lignes(QStringLiteral("organisations")).empty(), supprimee);
        QCOMPARE(p->findChildren<ui::Carte *>(QStringLiteral("carteCorbeille")).size(), supprimee ? 0 : 1);
        // Busy only while it ran.
        if (!supprimee)
            QVERIFY(p->findChild<QPushButton *>(QStringLiteral("supprimer"))->isEnabled());
    }
};

// The .moc include after it is needed because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
NUVRA_TEST_MAIN(TestOrganisations)
#include "tst_organisations.moc"
