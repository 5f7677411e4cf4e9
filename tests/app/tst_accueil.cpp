// The home page against the local test server: search from 5 organisations,
// sorts, subtitles, the floating button, and the list and grid pictures.
#include "platform/preferences_app.h"
#include "app/accueil.h"
#include "organisations/ui/creation.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/navigation.h"
#include "support/pages.h"
#include "support/principal.h"
#include "support/schema_creation.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

namespace {
// Leaves out the keys that are not given instead of writing nulls, which lets the sorts be tried
// on an organisation without a type or a date.
Json org(const char *nom, const char *type = nullptr, const char *creeLe = nullptr)
{
    Json o = {{"nom", nom}};
    if (type)
        o["types_organisation"] = Json{{"nom", type}};
    if (creeLe)
        o["cree_le"] = creeLe;
    return o;
}

// The labels that would draw text looking like markup as markup.
QStringList etiquettesInterpretees(QWidget *w)
{
    // Hidden labels are searched too. A label left on automatic format counts as soon as its text
    // looks like markup; one set to plain text does not. Each entry starts with the object name,
    // so a failed comparison tells which label is at fault.
    QStringList r;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (Qt::mightBeRichText(l->text()) && l->textFormat() != Qt::PlainText)
            r << l->objectName() + QStringLiteral(": ") + l->text();
    return r;
}

QStringList noms(const Json &lignes)
{
    QStringList r;
    for (const Json &l : lignes)
        r << json::texte(l, "nom");
    return r;
}

// The colour an icon is drawn in: that of its opaque pixels.
QRgb encreIcone(const QIcon &icone)
{
    // Edge pixels are blended and partly transparent, so only a fully opaque one gives the true
    // colour. An icon without such a pixel gives 0, whose alpha is zero and which therefore
    // differs from any opaque theme colour.
    const QImage image = icone.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return image.pixel(x, y);
    return 0;
}

} // namespace

// Qt Test calls init before and cleanup after each test function, and around each row of a
// data-driven one, so every case starts with a new environment and a new server.
class TestAccueil : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
        // The view and the sort outlive a page, and some tests switch to the grid: both are set
        // back here so that the order of the tests does not matter.
        PrefAccueil::grille = false;
        PrefAccueil::tri = QStringLiteral("nom");
        m_serveur = std::make_unique<ServeurInstalle>();
        // The organisations seeded further down point to these two types by their ids.
        m_serveur->semer(QStringLiteral("types_organisation"),
            Json::array({Json{{"id", "t-avec"}, {"code", "avec"}, {"nom", "AVEC"}},
                Json{{"id", "t-coop"}, {"code", "cooperative"}, {"nom", "Coopérative"}}}));
    }
    void cleanup()
    {
        // The server goes before the environment, in the reverse order of init, and the animations
        // are turned on again while the environment still exists.
        m_serveur.reset();
        Pref::animations.definir(true);
        m_env.reset();
    }

    void tri_data()
    {
        QTest::addColumn<QString>("tri");
        QTest::addColumn<QString>("recherche");
        QTest::addColumn<QStringList>("attendus");
        // Names compare without case but by character code, not by the French alphabet: "zoo"
        // comes before "zèbre" because o (U+006F) is below è (U+00E8), and "éclair" comes last
        // because é (U+00E9) is above z. With case counted, "Zoo" would stand before "abeille".
        QTest::newRow("nom, codes") << "nom"
                                    << "" << QStringList{"abeille", "Zoo", "Zèbre", "Éclair"};
        // An unknown sort key falls back to the order by name.
        QTest::newRow("clé inconnue") << "autre"
                                      << "" << QStringList{"abeille", "Zoo", "Zèbre", "Éclair"};
        // The newest date comes first: March, February, January, then "Éclair", which has no date.
        QTest::newRow("récentes") << "recent"
                                  << "" << QStringList{"Zèbre", "Zoo", "abeille", "Éclair"};
        // "Éclair" has no type and leads; the two AVEC groups follow, then the Coopérative.
        QTest::newRow("type, sans type d'abord") << "type"
                                                 << "" << QStringList{"Éclair", "abeille", "Zèbre", "Zoo"};
        // The spaces around the search are dropped as well: "  ZO " finds "Zoo", while "Zèbre"
        // does not contain "zo".
        QTest::newRow("casse ignorée") << "nom"
                                       << "  ZO " << QStringList{"Zoo"};
        QTest::newRow("accents non ignorés") << "nom"
                                             << "eclair" << QStringList{};
        // Ignoring case also works on accented letters: "écl" finds "Éclair", although "eclair" in
        // the row above does not.
        QTest::newRow("accent tapé") << "nom"
                                     << "écl" << QStringList{"Éclair"};
    }
    void tri()
    {
        QFETCH(QString, tri);
        QFETCH(QString, recherche);
        QFETCH(QStringList, attendus);
        // The input follows none of the expected orders, so a sort that did nothing would fail.
        // The function is static and needs neither a page nor a request.
        const Json orgs = Json::array({org("Zoo", "Coopérative", "2024-02-01"), org("Éclair"),
            org("abeille", "AVEC", "2024-01-01"), org("Zèbre", "AVEC", "2024-03-01")});
        QCOMPARE(noms(Accueil::choisir(orgs, recherche, tri)), attendus);
    }

    void sousTitre()
    {
        Json o = org("X", "AVEC");
        o["pays_code"] = "CD";
        o["devise_reference"] = "CDF";
        // The country code becomes a name here, while the currency stays a code.
        QCOMPARE(Accueil::sousTitre(o), QStringLiteral("AVEC · RD Congo · CDF"));
        o["mon_role"] = "tresorier";
        o["pays_code"] = "ZZ";
        o["devise_reference"] = nullptr;
        // A country code without a name is shown as it is. A null currency keeps its place between
        // the separators, hence the two dots with only spaces between them, and the role is added
        // at the end once it is present.
        QCOMPARE(Accueil::sousTitre(o), QStringLiteral("AVEC · ZZ ·  · Trésorier(ère)"));
    }

    void rechercheDesCinq()
    {
        const QString uid = connecter();
        semer(uid, 4);
        Accueil page;
        montrer(page);
        QTRY_COMPARE(page.nomsAffiches().size(), 4);
        // Four organisations are one too few for the search field, which appears with the fifth.
        QVERIFY(page.champRecherche()->isHidden());
        QVERIFY(page.boutonFlottant());
        QTRY_VERIFY(apparitionsFinies(page));
        QVERIFY(page.grab().save(dossierCaptures() + QStringLiteral("/accueil_liste.png")));

        // Adds only "org-4", since numbering starts at 4 and one row is asked for.
        semer(uid, 1, 4);
        page.recharger();
        QTRY_COMPARE(page.nomsAffiches().size(), 5);
        QVERIFY(!page.champRecherche()->isHidden());
        page.champRecherche()->setText(QStringLiteral("introuvable"));
        // The filter works on the list already loaded, so the result is compared at once, without
        // waiting.
        QCOMPARE(page.nomsAffiches(), QStringList());
        QCOMPARE(page.messageAffiche(), QString()); // no empty-list text: the field stays alone
        // The field depends on how many organisations there are, not on how many match: otherwise
        // a search without a result would hide the only way to correct it.
        QVERIFY(!page.champRecherche()->isHidden());
        // Switching to the grid keeps the search and the sort.
        page.champRecherche()->setText(QStringLiteral("groupe 3"));
        page.basculerVue();
        QVERIFY(PrefAccueil::grille);
        QCOMPARE(page.champRecherche()->text(), QStringLiteral("groupe 3"));
        QCOMPARE(page.nomsAffiches(), QStringList{QStringLiteral("Groupe 3")});
        page.champRecherche()->clear();
        QCOMPARE(page.nomsAffiches().size(), 5);
        QTest::qWait(50); // the rebuilt widgets show from the event loop
        QTRY_VERIFY(apparitionsFinies(page));
        QVERIFY(page.grab().save(dossierCaptures() + QStringLiteral("/accueil_grille.png")));
    }

    // An organisation's name and type written as markup are drawn as
    // written, in the list and in the grid: no heading, no link.
    void nomsEnTexteBrut()
    {
        // The name starts with "<h1" so that the label can be recognised below, and it holds a
        // heading, a colour and a link, which would all show if the text were drawn as markup.
        const QString nom = QStringLiteral("<h1 style=color:red>Groupe piégé<a href=https://exemple.org>lien</a></h1>");
        m_serveur->semer(QStringLiteral("types_organisation"),
            Json::array({Json{{"id", "t-piege"}, {"code", "piege"}, {"nom", "<b>Type</b>"}}}));
        const QString uid = connecter();
        m_serveur->semer(QStringLiteral("organisations"),
            Json{{"id", "org-piege"}, {"nom", u8(nom)}, {"pays_code", "CD"}, {"devise_reference", "CDF"},
                {"type_id", "t-piege"}, {"proprietaire_id", u8(uid)}, {"supprimee_le", nullptr}});
        // This row is seeded directly on the server, so the local copy of the list is emptied by
        // hand, as semer does at its end.
        Local::ecrire(QStringLiteral("orgs"), Json());
        Accueil page;
        montrer(page);
        QTRY_COMPARE(page.nomsAffiches(), QStringList{nom});
        for (bool grille : {false, true}) {
            // basculerVue only toggles, so it is called when the view differs from the wanted one:
            // not in the first pass, since init chose the list, but in the second.
            if (grille != PrefAccueil::grille)
                page.basculerVue();
            QTRY_VERIFY(apparitionsFinies(page));
            // Proves that the name is really on screen with its tags. Without this check, a page
            // showing no name at all would pass the next comparison.
            const auto montre = [&page]() {
                for (QLabel *l : page.findChildren<QLabel *>())
                    if (l->isVisible() && l->text().startsWith(QStringLiteral("<h1")))
                        return true;
                return false;
            };
            // Retried because the widgets rebuilt by a switch become visible only from the event
            // loop; the message tells which view failed.
            QTRY_VERIFY2(montre(), grille ? "grille" : "liste");
            QCOMPARE(etiquettesInterpretees(&page), QStringList());
        }
        QVERIFY(page.grab().save(dossierCaptures() + QStringLiteral("/accueil_nom_balise.png")));
    }

    // On a desktop the account header stands in the list's column, not
    // across the whole window above it.
    void enteteDansLaColonne()
    {
        const QString uid = connecter();
        semer(uid, 4);
        Accueil page;
        montrer(page);
        QTRY_COMPARE(page.nomsAffiches().size(), 4);
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            page.resize(taille);
            QTRY_COMPARE(page.width(), taille.width());
            // (A change of palette rebuilds the page: the old header goes.)
            QTRY_COMPARE(page.findChildren<QWidget *>(QStringLiteral("enteteAccueil")).size(), 1);
            // Looked up again for each size, because a rebuild replaces the header and an older
            // pointer would dangle.
            auto *entete = page.findChild<QWidget *>(QStringLiteral("enteteAccueil"));
            // A header across the whole window would be wider than 1040 px on a large screen and
            // would start at x = 0; the next check rules out the second case.
            QTRY_VERIFY(entete->isVisible() && entete->width() <= 1040);
            QTRY_VERIFY(entete->mapTo(&page, QPoint()).x() > 0);
            // The rail's icons follow the palette: dark ones would vanish on a dark rail.
            for (int i = 0; i < 3; ++i)
                QCOMPARE(encreIcone(page.navigation()->bouton(i)->icon()), theme::texte().rgb());
            QTRY_VERIFY(apparitionsFinies(page));
            QVERIFY(page.grab().save(
                dossierCaptures() + QStringLiteral("/accueil_liste") + suffixe + QStringLiteral(".png")));
        });
    }

    void anonymeSansBouton()
    {
        attendre(appli::db().connecterAnonyme(Json{{"nom", "Deo"}}));
        Accueil page;
        montrer(page);
        // An anonymous session gets no creation button, although its empty list shows the same
        // text as that of a full account.
        QVERIFY(!page.boutonFlottant());
        QTRY_COMPARE(page.messageAffiche(), QStringLiteral("Aucune organisation.\nCrée la première."));
    }

    // The floating button's flow: a wizard closed without creating downloads
    // nothing; a created organisation comes back with the downloaded list.
    void creation()
    {
        semer(connecter(), 1);
        ui::Navigateur nav;
        auto *page = new Accueil;
        nav.definirRacine(page);
        montrer(nav);
        QTRY_COMPARE(page->nomsAffiches().size(), 1);
        // Empties the request journal, so that the checks below see only what the wizard causes
        // and not the first download.
        m_serveur->viderJournal();

        // The coroutine runs at once up to its first wait, so the wizard is already the current
        // page on the next line. The task is kept so that its end can be awaited after the wizard
        // closes.
        QCoro::Task<> abandon = page->creer();
        auto *assistant = qobject_cast<CreationOrg *>(nav.courante());
        QVERIFY(assistant);
        assistant->fermer();
        attendre(std::move(abandon));
        QCOMPARE(nav.courante(), page);
        QVERIFY(m_serveur->journal(QStringLiteral("/organisations")).isEmpty());

        // The wizard loads these reference rows when it opens, so they must be on the server
        // before creer is called.
        serveur_test::semerReferencesCreation(*m_serveur);
        QCoro::Task<> creation = page->creer();
        assistant = qobject_cast<CreationOrg *>(nav.courante());
        QVERIFY(assistant);
        // The available types are read just below: taking the first one before the loading ends
        // could index an empty list.
        QTRY_VERIFY(!assistant->enChargement());
        assistant->findChild<QLineEdit *>(QStringLiteral("nom"))->setText(QStringLiteral("Umoja"));
        assistant->choisirType(assistant->etat().typesDispo[0]);
        // Seven moves lead to step 7. A step that refused its input would leave the counter lower,
        // which the next comparison catches.
        for (int etape = 0; etape < 7; ++etape)
            assistant->suivant();
        QCOMPARE(assistant->etat().etapeCourante, 7);
        attendre(assistant->activer());
        // The activation ends first; then the flow started by creer is awaited, so that the checks
        // run once it has finished.
        attendre(std::move(creation));
        QCOMPARE(nav.courante(), page);
        QVERIFY(!m_serveur->journal(QStringLiteral("/organisations")).isEmpty());
        // The new organisation stands beside the one already there, in order of name.
        QTRY_COMPARE(page->nomsAffiches(), (QStringList{QStringLiteral("Groupe 0"), QStringLiteral("Umoja")}));
    }

    // Tab goes through the organisations, then to the floating button; Enter
    // presses the button under the keyboard (as Space does).
    void clavier()
    {
        semer(connecter(), 3);
        ui::Navigateur nav;
        auto *page = new Accueil;
        nav.definirRacine(page);
        montrer(nav);
        QTRY_COMPARE(page->nomsAffiches().size(), 3);
        QList<QWidget *> tuiles;
        for (QWidget *w : page->findChildren<QWidget *>(QStringLiteral("tuile")))
            tuiles << w;
        QCOMPARE(tuiles.size(), 3);
        // findChildren follows the object tree, not the screen, so the last tile is found by its
        // vertical position: only from there does one Tab lead to the floating button.
        QWidget *derniere = tuiles.first();
        for (QWidget *t : tuiles)
            if (t->mapTo(page, QPoint()).y() > derniere->mapTo(page, QPoint()).y())
                derniere = t;
        derniere->setFocus();
        QTest::keyClick(derniere, Qt::Key_Tab);
        // QCOMPARE needs the same type on both sides, hence the cast to the widget base class.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(page->boutonFlottant()));
        serveur_test::semerReferencesCreation(*m_serveur);
        QTest::keyClick(page->boutonFlottant(), Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<CreationOrg *>(nav.courante()));
        // Closes the wizard so that the flow opened by the key press ends and the home page is
        // current again before the test finishes.
        nav.courante()->fermer();
        QTRY_COMPARE(nav.courante(), static_cast<ui::Page *>(page));
    }

    // The floating button stays through view switches and a palette change,
    // also beside the empty list's "Crée la première."
    void boutonApresBascules()
    {
        // No organisation is seeded, so the page shows the empty list and its text.
        connecter();
        Accueil page;
        montrer(page);
        QTRY_COMPARE(page.messageAffiche(), QStringLiteral("Aucune organisation.\nCrée la première."));
        QVERIFY(page.boutonFlottant() && page.boutonFlottant()->isVisible());
        // Two switches go to the grid and back, so the button is checked in both views.
        for (int i = 0; i < 2; ++i) {
            page.basculerVue();
            QVERIFY(page.boutonFlottant() && page.boutonFlottant()->isVisible());
        }
        // Calls the rebuild directly, without having to change the system's palette.
        page.reconstruire();
        QVERIFY(page.boutonFlottant() && page.boutonFlottant()->isVisible());
    }

    void rechercheEffaceeParEchap()
    {
        // Five organisations are needed here, since the search field stays hidden with four.
        semer(connecter(), 5);
        Accueil page;
        montrer(page);
        QTRY_COMPARE(page.nomsAffiches().size(), 5);
        page.champRecherche()->setFocus();
        QTest::keyClicks(page.champRecherche(), QStringLiteral("groupe 3"));
        QCOMPARE(page.nomsAffiches().size(), 1);
        // The first Escape empties the field, and the whole list returns at once.
        QTest::keyClick(page.champRecherche(), Qt::Key_Escape);
        QCOMPARE(page.champRecherche()->text(), QString());
        QCOMPARE(page.nomsAffiches().size(), 5);
    }

    void colonnes_data()
    {
        QTest::addColumn<int>("largeur");
        QTest::addColumn<int>("attendues");
        QTest::newRow("téléphone") << 328 << 2;
        QTest::newRow("moyenne") << 700 << 3;
        QTest::newRow("large") << 1000 << 4;
        // The count stops at 4: a window more than twice as wide as the one above gets no extra
        // column.
        QTest::newRow("très large") << 2400 << 4;
    }
    void colonnes()
    {
        QFETCH(int, largeur);
        QFETCH(int, attendues);
        QCOMPARE(Accueil::colonnesGrille(largeur), attendues);
    }

    // Grid cards keep their whole height at 420 and at 1280 px, and the
    // wide window puts the tabs on a rail.
    void cartesEntieres_data()
    {
        QTest::addColumn<int>("largeur");
        QTest::newRow("420") << 420;
        QTest::newRow("1280") << 1280;
    }
    void cartesEntieres()
    {
        QFETCH(int, largeur);
        semer(connecter(), 6);
        // Set before the page is built, so that it opens directly in the grid.
        PrefAccueil::grille = true;
        Accueil page;
        // montrer would force a width of 420, so the page is sized and shown by hand here.
        page.resize(largeur, 720);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(page.nomsAffiches().size(), 6);
        // Leaves the layout a moment to settle, as the heights are measured just once below.
        QTest::qWait(20);
        const QList<QWidget *> cartes = page.findChildren<QWidget *>(QStringLiteral("carteOrg"));
        QCOMPARE(cartes.size(), 6);
        // A squeezed card would fall under 170 px; the message then gives its real height.
        for (QWidget *c : cartes)
            QVERIFY2(c->height() >= 170, qPrintable(QString::number(c->height())));
        // The tabs move to the side from 900 px: 420 expects false and 1280 expects true.
        QCOMPARE(page.navigation()->laterale(), largeur >= 900);
    }

    // A new account sees no organisation but its own; a team row opens one.
    void accesAuxLignes()
    {
        // Another account owns "org-0" and "org-1", so the one signed in below starts with nothing
        // of its own.
        const QString autre = m_serveur->creerCompte(QStringLiteral("bahati@exemple.cd"), QStringLiteral("secret-456"));
        semer(autre, 2);
        const QString uid = connecter();
        {
            Accueil page;
            montrer(page);
            QTRY_COMPARE(page.messageAffiche(), QStringLiteral("Aucune organisation.\nCrée la première."));
        }
        // The active row names "org-1" only, so "Groupe 1" must appear while "Groupe 0" stays out
        // of the list.
        m_serveur->semer(QStringLiteral("equipe_org"),
            Json{{"id", "e-1"}, {"organisation_id", "org-1"}, {"user_id", u8(uid)}, {"role", "tresorier"},
                {"statut", "actif"}});
        // Empties the local copy, so that the second page has to ask the server again.
        Local::ecrire(QStringLiteral("orgs"), Json());
        Accueil page;
        montrer(page);
        QTRY_COMPARE(page.nomsAffiches(), QStringList{QStringLiteral("Groupe 1")});
    }

    void connexionImpossible()
    {
        connecter();
        // Suspended only after the sign-in, which needs the server itself.
        m_serveur->suspendre();
        Accueil page;
        montrer(page);
        QTRY_COMPARE(page.messageAffiche(),
            QStringLiteral("Connexion impossible.\nOuvre Nuvra une première fois avec Internet."));
    }

private:
    // Returns the id of the new account, which the tests pass to semer as the owner of the
    // organisations.
    QString connecter()
    {
        const QString uid = m_serveur->creerCompte(
            QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"), Json{{"nom", "Awa Demo"}});
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        return uid;
    }
    // Writes the numbers from depuis to depuis + n - 1. Odd ones are AVEC groups in CD with CDF,
    // even ones cooperatives in BI with BIF: semer(uid, 3) gives "Groupe 0" and "Groupe 2" in BI
    // and "Groupe 1" in CD.
    void semer(const QString &uid, int n, int depuis = 0)
    {
        for (int i = depuis; i < depuis + n; ++i)
            m_serveur->semer(QStringLiteral("organisations"),
                Json{{"id", u8(QStringLiteral("org-%1").arg(i))}, {"nom", u8(QStringLiteral("Groupe %1").arg(i))},
                    {"pays_code", i % 2 ? "CD" : "BI"}, {"devise_reference", i % 2 ? "CDF" : "BIF"},
                    {"type_id", i % 2 ? "t-avec" : "t-coop"}, {"proprietaire_id", u8(uid)}, {"supprimee_le", nullptr}});
        // Comes last: the stored list is emptied so that rows added during a test are not hidden
        // by an older copy.
        Local::ecrire(QStringLiteral("orgs"), Json());
    }
    void montrer(QWidget &page)
    {
        page.resize(420, 720);
        page.show();
        // A QVERIFY that fails in a helper returns from the helper only: the failure is recorded,
        // but the calling test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }

    // Declared before the server, so it is destroyed after it, in the same order as in cleanup.
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

// A class with Q_OBJECT defined in a source file needs its moc output included there, hence the
// include at the end.
NUVRA_TEST_MAIN(TestAccueil)
#include "tst_accueil.moc"
