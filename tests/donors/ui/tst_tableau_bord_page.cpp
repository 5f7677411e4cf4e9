// The dashboard page and the consolidated report over the test server: the
// load (fresh answer kept, the copy when no answer came or the server lacks
// the procedure, an answered refusal shown), the report to the demo donor
// handed out as PDF and read back on the donor's page, an invited donor's
// rubrics and its revoked access, the consolidated totals of the demo, and
// the pictures of each.

#include "base/horloge.h"
#include "core/horsligne.h"
#include "donors/bailleurs.h"
#include "donors/tableau_bord.h"
#include "donors/ui/rapport_consolide.h"
#include "donors/ui/tableau_bord_page.h"
#include "engine/credits.h"
#include "documents/ui/partage.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/liste_cartes.h"
#include "platform/ui/navigation.h"
#include "support/bureau_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/piege_ecriture.h"
#include "support/principal.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace essais_tableau_page {

// The same id goes into the seeded rows, the page's organisation and the key of the local copy;
// the server procedure in chargement() refuses any other.
const QString kOrgEssai = QStringLiteral("o-tableau");

// The date is a parameter so that two answers can be told apart. The copy on the device is written
// with 2026-02-01 and the server answers 2026-03-01, so the date on screen tells which of the two
// is shown.
Json reponseEssai(const char *date = "2026-03-01")
{
    return Json{{"organisation", "AVEC Essai"}, {"date", date}, {"membres", Json{{"actifs", 8}}},
        {"devises", Json::array({Json{{"devise", "CDF"}, {"epargne", 1500}, {"solde", 900}}})}};
}

// Accepts a null widget as well as a missing label and gives an empty string for both, so a failed
// search ends in a readable comparison and not in a crash.
QString texteDe(QWidget *w, const QString &nom)
{
    auto *l = w ? w->findChild<QLabel *>(nom) : nullptr;
    return l ? l->text() : QString();
}

// The titles of the cards shown, in order.
QStringList titresCartes(QWidget *page)
{
    // Cards without the "titre" property are skipped, so the list holds the titled ones and can be
    // compared or searched as plain text.
    QStringList l;
    for (QWidget *c : page->findChildren<ui::Carte *>())
        if (c->property("titre").isValid())
            l << c->property("titre").toString();
    return l;
}

// The value of the row labelled libelle in the card titled titre.
QString valeurRangee(QWidget *page, const QString &titre, const QString &libelle)
{
    // The rows are read through the accessible name of the "rangees" widget, one "label : value"
    // per line. With "Épargne des membres : 1 500 CDF" the label and the three characters " : "
    // are cut off and "1 500 CDF" remains. A missing card or row gives "(absente)", which cannot
    // be confused with an empty value.
    for (QWidget *c : page->findChildren<ui::Carte *>())
        if (c->property("titre").toString() == titre)
            if (QWidget *r = c->findChild<QWidget *>(QStringLiteral("rangees")))
                for (const QString &ligne : r->accessibleName().split(u'\n'))
                    if (ligne.startsWith(libelle + QStringLiteral(" : ")))
                        return ligne.mid(libelle.size() + 3);
    return QStringLiteral("(absente)");
}

QString valeurLigne(QWidget *page, const QString &ligne)
{
    // The line is found by its whole accessible name, not by its beginning. The empty result for
    // an absent line is used by the donor's test to check that no report has been sent yet.
    for (QWidget *w : page->findChildren<QWidget *>(QStringLiteral("ligne")))
        if (w->accessibleName() == ligne)
            return w->findChild<QLabel *>(QStringLiteral("valeur"))->text();
    return {};
}

// The page's body once a load ended.
bool charge(TableauBordPage *p)
{
    // A load ends either with a state message or with the header, so waiting for one of the two
    // covers success and failure alike. The caller then checks which one it got. The result is
    // false when neither comes in time.
    return QTest::qWaitFor(
        [p]() {
            return p->findChild<QLabel *>(QStringLiteral("etatPage"))
                || p->findChild<QLabel *>(QStringLiteral("entete"));
        },
        NUVRA_ATTENTE_MS);
}

} // namespace essais_tableau_page

using namespace essais_tableau_page;

// The tests with a _data function run once per row, with init() and cleanup() around each row, so
// no row sees the copy or the server of another. The other tests each walk one longer path.
class TestTableauBordPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;

    // Pictures at both sizes; gives whether nothing scrolls sideways.
    static bool photographier(ui::Navigateur &nav, const QString &nom)
    {
        // The wait lets the appearance animations end before the picture. Its result is dropped on
        // purpose: a late animation spoils a picture but does not decide the test. The value
        // returned comes from the smallest size, and the window is not put back to 1280
        // afterwards.
        nav.resize(1280, 800);
        QTest::qWait(30);
        (void)QTest::qWaitFor([&nav]() { return apparitionsFinies(nav); }, NUVRA_ATTENTE_MS);
        pages::capturer(&nav, nom + QStringLiteral("_1280x800"));
        return pages::aLaPlusPetiteTaille(&nav, nom);
    }

private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    // The offline state is cleared by a static call, after the environment is gone. The case where
    // the server is cut off sets it, and the next test would otherwise begin as if there were no
    // network.
    void cleanup()
    {
        m_env.reset();
        Local::effacerHorsLigne();
    }

    // What the page shows for each way the call ends, with or without a
    // copy on the device.
    void chargement_data()
    {
        QTest::addColumn<QString>("issue"); // reponse, coupure, refus, absente, liste, ecritureRefusee
        QTest::addColumn<bool>("copie");
        // Four words choose a branch in chargement(): "figures", "copie", "refus" and "vide". Any
        // other text goes to the last branch, where it is compared with the page's message.
        QTest::addColumn<QString>("attendu"); // "figures", "copie" or the start of the sentence
        QTest::newRow("réponse") << "reponse" << true << "figures";
        QTest::newRow("sans réponse, copie") << "coupure" << true << "copie";
        QTest::newRow("sans réponse, rien")
            << "coupure" << false
            << "Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.\n"
               "Le tableau de bord est calculé par le serveur : il faut Internet la première fois.";
        QTest::newRow("refus, copie") << "refus" << true << "refus";
        QTest::newRow("procédure absente, copie") << "absente" << true << "copie";
        QTest::newRow("procédure absente, rien")
            << "absente" << false
            << "Le serveur n'a pas encore le tableau de bord : exécute d'abord le script SQL v0.17 dans Supabase.";
        QTest::newRow("pas une carte") << "liste" << false << "vide";
        // The answer arrives but the copy cannot be written. The fresh figures must still be
        // shown, since a failure to save takes nothing away from the answer.
        QTest::newRow("copie non écrite") << "ecritureRefusee" << true << "figures";
    }
    void chargement()
    {
        QFETCH(QString, issue);
        QFETCH(bool, copie);
        QFETCH(QString, attendu);
        ServeurInstalle serveur;
        const QString cle = tableau_bord::cleCopie(kOrgEssai);
        // Written before the page is built, because the page starts its load by itself and may
        // need the copy during it.
        if (copie)
            Local::ecrire(cle, reponseEssai("2026-02-01"));
        // The wrong organisation is refused first, so a page that sent another id would fail even
        // in the cases that expect figures. The outcome is captured by value because the server
        // calls this later.
        serveur.procedure(QStringLiteral("tableau_bailleur"), [issue](const serveur_test::Appel &a) -> Json {
            if (json::texte(a.parametres, "p_org") != kOrgEssai)
                throw serveur_test::refus(QStringLiteral("mauvaise organisation"));
            if (issue == u"refus")
                throw serveur_test::refus(QStringLiteral("Accès du bailleur révoqué."));
            if (issue == u"liste")
                return Json::array({1, 2});
            return reponseEssai();
        });
        // The failures are put in place after the procedure is registered and before the page
        // exists, so that the page's first call already meets them.
        if (issue == u"coupure")
            serveur.suspendre();
        if (issue == u"absente")
            serveur_test::sansTableau(serveur);
        // Held by a pointer declared outside the condition so that the trap lasts to the end of
        // the test. Inside the block it would be removed before the page even starts to load.
        std::unique_ptr<PiegeEcriture> piege;
        if (issue == u"ecritureRefusee")
            piege = std::make_unique<PiegeEcriture>(m_env->cheminPreferences(), cle);

        ui::Navigateur nav;
        auto *p = new TableauBordPage(Json{{"id", u8(kOrgEssai)}, {"nom", "AVEC Essai"}});
        nav.definirRacine(p);
        pages::montrer(&nav, {1280, 800});
        QVERIFY(charge(p));
        const bool note = p->findChild<QWidget *>(QStringLiteral("noteHorsLigne")) != nullptr;
        if (attendu == u"figures") {
            QVERIFY(!p->horsLigne() && !note);
            QCOMPARE(texteDe(p, QStringLiteral("entete")), QStringLiteral("AVEC Essai · situation au 01/03/2026"));
            // The stored copy must have moved from 2026-02-01 to 2026-03-01, which proves that a
            // fresh answer replaces it. With the trap in place that write is refused, so the check
            // is left out.
            if (!piege)
                QCOMPARE(json::texte(*Local::lire(cle), "date"), QStringLiteral("2026-03-01"));
        } else if (attendu == u"copie") {
            QVERIFY(p->horsLigne() && note);
            // The date is the copy's own, 1 February, and not the server's 1 March, so the reader
            // knows how old the figures are.
            QCOMPARE(texteDe(p, QStringLiteral("sousTitreHorsLigne")),
                QStringLiteral("Chiffres du 01/02/2026. Tire vers le bas pour actualiser."));
            QCOMPARE(valeurRangee(p, QStringLiteral("Chiffres en CDF"), QStringLiteral("Épargne des membres")),
                QStringLiteral("1 500 CDF"));
            QVERIFY(p->findChild<QPushButton *>(QStringLiteral("partager")));
            // The other case that shows the copy is the missing procedure, and there the server
            // would still lack it on a second try. Coming back online is therefore tested for the
            // cut connection alone.
            if (issue == u"coupure") {
                QVERIFY(photographier(nav, QStringLiteral("tableau_bord_hors_ligne")));
                // Back online, a refresh removes the note.
                serveur.reprendre();
                // The server answers again, but the application still remembers being offline.
                // That memory is cleared before the refresh so that the call is really made.
                Local::effacerHorsLigne();
                QTest::keyClick(p, Qt::Key_F5);
                QTRY_VERIFY(!p->findChild<QWidget *>(QStringLiteral("noteHorsLigne")));
                QVERIFY(!p->horsLigne());
                QCOMPARE(texteDe(p, QStringLiteral("entete")), QStringLiteral("AVEC Essai · situation au 01/03/2026"));
            }
        } else if (attendu == u"refus") {
            // An answered refusal is never covered by the copy.
            QVERIFY(!note && !p->findChild<QLabel *>(QStringLiteral("entete")));
            // The sentence shown is the application's own wording for a refusal, not the text
            // thrown by the test's procedure. The copy was written beforehand, so its absence from
            // the screen is a choice of the page.
            QCOMPARE(texteDe(p, QStringLiteral("etatPage")),
                QStringLiteral(
                    "Ton rôle ne permet pas cette action. Demande au propriétaire de l'organisation.\nLe tableau "
                    "de bord est calculé par le serveur : il faut Internet la première fois."));
        } else if (attendu == u"vide") {
            // An answer that is a list is treated as an empty card: the header keeps its fixed
            // words with a dash for the date, no titled card is drawn, and the copy saved is an
            // empty object, not the list received.
            QCOMPARE(texteDe(p, QStringLiteral("entete")), QStringLiteral(" · situation au —"));
            QVERIFY(p->findChild<QPushButton *>(QStringLiteral("partager")));
            QVERIFY(p->findChild<QLabel *>(QStringLiteral("noteFin")));
            QVERIFY(titresCartes(p).isEmpty());
            QVERIFY(Local::lire(cle)->is_object() && Local::lire(cle)->empty());
        } else {
            QVERIFY(!note && !p->findChild<QLabel *>(QStringLiteral("entete")));
            QCOMPARE(texteDe(p, QStringLiteral("etatPage")), attendu);
        }
    }

    // A change of palette recolours the cards already shown: a title and
    // icon kept in the colour of the palette they were built in stood dark
    // blue on the dark cards.
    void couleursDuTheme()
    {
        ServeurInstalle serveur;
        serveur.procedure(
            QStringLiteral("tableau_bailleur"), [](const serveur_test::Appel &) -> Json { return reponseEssai(); });
        pages::Fenetre f;
        auto *p = f.ouvrir(new TableauBordPage(Json{{"id", u8(kOrgEssai)}, {"nom", "AVEC Essai"}}));
        QVERIFY(charge(p));
        // Counts the pixels that have exactly this colour. Smoothed edges of letters and icons are
        // mixed with the background and do not count, so the result is lower than the area seen.
        const auto pixels = [](const QImage &image, const QColor &couleur) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += QColor(image.pixel(x, y)).rgb() == couleur.rgb();
            return n;
        };
        // The palette in use is read inside the callback and not assumed, so the same checks hold
        // whichever palette is set for the picture being taken.
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            f.nav.resize(taille);
            QTRY_COMPARE(p->width(), taille.width());
            // The card is searched again for each picture, so no pointer is carried from one size
            // or palette to the next.
            ui::Carte *carte = nullptr;
            for (ui::Carte *c : p->findChildren<ui::Carte *>())
                if (c->property("titre").toString() == u"Chiffres en CDF")
                    carte = c;
            QVERIFY(carte);
            const QImage image = carte->grab().toImage();
            const bool sombre = theme::pal.estSombre();
            const QColor ici = theme::em();
            // The accent colour of the opposite palette. None of its pixels may remain, while more
            // than 20 of the current one are asked for, so a few stray matches are not taken for a
            // coloured title.
            const QColor autre =
                theme::palettes().value(sombre ? QStringLiteral("clair") : QStringLiteral("sombre")).em;
            QVERIFY2(pixels(image, ici) > 20, qPrintable(suffixe));
            QCOMPARE(pixels(image, autre), 0);
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("tableau_bord_couleurs") + suffixe));
        });
    }

    // The demo's donor report: prepared from the donor's page, saved as
    // PDF, then read back as the last report sent; the server holds the
    // archive row.
    void rapportAuBailleurDemo()
    {
        // The demo's rows are dated from today's date.
        Horloge::reel();
        // The variable surrounds the construction of the server and is removed straight after, so
        // that this server is filled with the demo and those built by later tests are not.
        qputenv("NUVRA_SERVEUR_DEMO", "1");
        ServeurInstalle serveur;
        qunsetenv("NUVRA_SERVEUR_DEMO");
        BureauInstalle bureau;
        QTemporaryDir dossier;
        // The path that the replaced desktop gives when a file is to be saved. It lies in a
        // temporary folder, deleted with its object when the test ends.
        bureau->chemin = dossier.filePath(QStringLiteral("rapport.pdf"));
        attendre(appli::db().connecter(QStringLiteral("demo@nuvra.test"), QStringLiteral("demo-nuvra-2024")));
        Json org;
        // Searched by name because the demo's ids are not fixed here. If nothing matches, org
        // stays null and the check after the loop stops the test before it is used.
        for (const Json &o : attendre(Local::orgs()))
            if (json::texte(o, "nom") == u"AVEC Tujenge")
                org = o;
        QVERIFY(org.is_object());
        const QString orgId = json::texte(org, "id");
        Json donneur;
        for (const Json &b : attendre(bailleurs::chargerBailleurs(orgId)))
            if (json::texte(b, "nom") == u"Fondation Kivu Solidaire")
                donneur = b;
        QVERIFY(donneur.is_object());

        pages::Fenetre f;
        // The donor travels inside a copy of the organisation, under "bailleur". The original is
        // left without it because it opens the owner's own dashboard later in the test.
        Json o = org;
        o["bailleur"] = donneur;
        auto *fiche = f.ouvrir(registre::creer(QStringLiteral("BailleurPage"), o, QStringLiteral("Bailleur")));
        QPushButton *preparer = nullptr;
        QTRY_VERIFY((preparer = fiche->findChild<QPushButton *>(QStringLiteral("preparerRapport"))));
        // Checked before anything is sent: without it, the date found at the end could have come
        // from the demo's own rows and not from the report made here.
        QVERIFY(valeurLigne(fiche, QStringLiteral("Dernier rapport envoyé")).isEmpty());
        preparer->click();
        TableauBordPage *tableau = nullptr;
        // The current page is still the donor's until the dashboard opens, and the cast gives null
        // for it, so the loop goes on until the right type is on top.
        QTRY_VERIFY((tableau = qobject_cast<TableauBordPage *>(f.courante())));
        QVERIFY(charge(tableau));
        QCOMPARE(tableau->barre()->titre(), QStringLiteral("Rapport à Fondation Kivu Solidaire"));
        QCOMPARE(tableau->findChild<QPushButton *>(QStringLiteral("partager"))->text(),
            QStringLiteral("Envoyer le rapport (PDF, Excel ou texte)"));
        // Only this donor's fund; every donor in the received funds.
        const QStringList titres = titresCartes(tableau);
        QVERIFY(titres.contains(QStringLiteral("Fonds de Fondation Kivu Solidaire")));
        QVERIFY(!titres.contains(QStringLiteral("Fonds de Banque Amani")));
        QCOMPARE(valeurRangee(tableau, QStringLiteral("Fonds de Fondation Kivu Solidaire"), QStringLiteral("Reçu")),
            QStringLiteral("3 000 USD"));
        QCOMPARE(valeurRangee(tableau, QStringLiteral("Fonds reçus des bailleurs"), QStringLiteral("Banque Amani")),
            QStringLiteral("1 000 USD"));
        QCOMPARE(valeurRangee(tableau, QStringLiteral("Membres et réunions"), QStringLiteral("Réunions tenues")),
            QStringLiteral("2"));
        QVERIFY(photographier(f.nav, QStringLiteral("tableau_bord_bailleur")));
        // On a desktop the months' chart spreads over its card and the funds
        // received are a card as wide as the others.
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            // At each size the chart is scrolled into view and its title awaited before the
            // picture is grabbed, so that the pixels read are those of a card already filled.
            f.nav.resize(taille);
            QTRY_COMPARE(tableau->width(), taille.width());
            auto *evolution = tableau->findChild<QWidget *>(QStringLiteral("evolution"));
            QVERIFY(evolution);
            tableau->defilement()->ensureWidgetVisible(evolution, 0, 0);
            QTRY_VERIFY(evolution->findChild<QWidget *>(QStringLiteral("titreCarte")));
            const QImage image = evolution->grab().toImage();
            // The rightmost pixel in one of the two chart colours. Each row is read from the right
            // and stops at the best column so far, so nothing already covered is read twice. On an
            // image 1200 pixels wide the result must be above 900. With no coloured pixel it stays
            // at -1 and the check fails.
            int droite = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = image.width() - 1; x > droite; --x)
                    if (const QColor c(image.pixel(x, y)); c == theme::dore() || c == theme::em()) {
                        droite = x;
                        break;
                    }
            QVERIFY2(
                droite > image.width() * 3 / 4, qPrintable(QStringLiteral("%1 sur %2").arg(droite).arg(image.width())));
            auto *fonds = tableau->findChild<QWidget *>(QStringLiteral("fondsRecus"));
            QVERIFY(fonds);
            QCOMPARE(fonds->width(), evolution->width());
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("tableau_bord_bailleur") + suffixe));
        });
        f.nav.resize(1280, 800);

        // From here the order matters: share, wait for the file to be written, finish, let the
        // sheet disappear, then close the dashboard to come back to the donor's page.
        tableau->findChild<QPushButton *>(QStringLiteral("partager"))->click();
        FeuillePartage *feuille = nullptr;
        QTRY_VERIFY((feuille = tableau->findChild<FeuillePartage *>()));
        QVERIFY(feuille->option(QStringLiteral("Main propre")));
        QCOMPARE(feuille->document().fichier,
            QStringLiteral("Rapport à Fondation Kivu Solidaire - AVEC Tujenge - ") + recu::datePourFichier());
        feuille->option(QStringLiteral("PDF"))->click();
        // The sheet is busy while the document is produced, so the file is looked for once that is
        // over and not right after the click.
        QTRY_VERIFY(!feuille->occupee());
        QVERIFY(QFile::exists(bureau->chemin));
        feuille->findChild<QPushButton *>(QStringLiteral("terminer"))->click();
        QTRY_VERIFY(!tableau->findChild<FeuillePartage *>());
        tableau->fermer();
        // The cast gives both sides the same pointer type, which QCOMPARE requires. Polling is
        // needed because the page does not have to change at once.
        QTRY_COMPARE(f.courante(), static_cast<ui::Page *>(fiche));
        const QDate aujourdhui = Horloge::aujourdhui();
        // The donor's page was built before the report existed, so seeing today's date shows that
        // it refreshed itself on return. The next report is expected three months after this one.
        QTRY_COMPARE(
            valeurLigne(fiche, QStringLiteral("Dernier rapport envoyé")), credits::dateFr(credits::jour(aujourdhui)));
        QVERIFY(valeurLigne(fiche, QStringLiteral("Prochain rapport"))
                    .startsWith(credits::dateFr(credits::jour(aujourdhui.addMonths(3)))));

        // The archive row is first kept on the device; it has to be sent before the server can be
        // asked for it.
        QVERIFY(pages::synchroniserTout());
        const Json archive =
            serveur.lignesOu(QStringLiteral("recus_archive"), QStringLiteral("type"), "rapport_bailleur");
        QCOMPARE(archive.size(), size_t(1));
        QCOMPARE(json::texte(archive[0], "canal"), QStringLiteral("PDF"));
        QCOMPARE(json::texte(archive[0], "reference"), json::texte(donneur, "id"));
        // The expected id is built again from the kind of document, the donor and the day. The
        // same three parts give the same id, so a second report to this donor on the same day
        // would carry the same one.
        QCOMPARE(json::texte(archive[0], "id"),
            recu::idStable(
                QStringLiteral("rapport_bailleur:") + json::texte(donneur, "id") + u':' + credits::jour(aujourdhui)));

        // The organisation's own dashboard, from the registry without a donor.
        auto *proprio = f.ouvrir(
            static_cast<TableauBordPage *>(registre::creer(QStringLiteral("TableauBordPage"), org, QString())));
        QVERIFY(charge(proprio));
        QCOMPARE(proprio->barre()->titre(), QStringLiteral("Tableau de bord"));
        QVERIFY(titresCartes(proprio).contains(QStringLiteral("Fonds de Banque Amani")));
        QVERIFY(photographier(f.nav, QStringLiteral("tableau_bord_proprietaire")));

        // The consolidated report of the demo's organisations.
        auto *rapport = f.ouvrir(new RapportConsolidePage);
        // Both conditions are needed: before the answer comes the list may not be an array, and an
        // empty one would make the comparisons below pass over nothing.
        QTRY_VERIFY(rapport->liste().is_array() && !rapport->liste().empty());
        const Json liste = rapport->liste();
        // Compared with the organisations the account really has, not with a number written here,
        // so the check follows the demo if its content changes.
        QCOMPARE(liste.size(), attendre(Local::orgs()).size());
        QStringList totaux;
        for (QWidget *c : rapport->findChildren<QWidget *>(QStringLiteral("total")))
            totaux << texteDe(c, QStringLiteral("titreCarte"));
        QCOMPARE(totaux, (QStringList{"Total en CDF", "Total en USD"}));
        // One card per organisation, each with its name and its lines.
        auto *organisations = rapport->findChild<ui::ListeCartes *>(QStringLiteral("organisations"));
        QVERIFY(organisations);
        QCOMPARE(organisations->model()->rowCount(), int(liste.size()));
        for (int i = 0; i < int(liste.size()); ++i) {
            // The text of each card is compared with what carteOrganisation gives for the same
            // index, so the test checks the order and the wiring of the model, not the wording
            // itself.
            const QModelIndex carte = organisations->model()->index(i, 0);
            QCOMPARE(carte.data().toString(), tableau_bord::carteOrganisation(liste[size_t(i)]).first);
            QCOMPARE(carte.data(ui::ModeleCartes::kSousTitre).toString(),
                tableau_bord::carteOrganisation(liste[size_t(i)]).second);
        }
        const DocNuvra doc = RapportConsolidePage::document(liste);
        QCOMPARE(doc.blocs[0].lignes[0].valeur, QString::number(liste.size()));
        // The demo group's savings are in the CDF total.
        double epargneCdf = 0;
        // The total is worked out again from the server's raw movements. The first entry of
        // totaux() is the CDF one, as the titles compared above show, and savings in other
        // currencies are left out.
        for (const Json &m : serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("type"), "epargne"))
            if (json::texte(m, "devise_code") == u"CDF")
                epargneCdf += json::nombre(m, "montant");
        QCOMPARE(RapportConsolidePage::totaux(liste)[0].second.epargne, epargneCdf);
        QVERIFY(photographier(f.nav, QStringLiteral("rapport_consolide")));
        // The page scrolls, not the list: at the desktop's width and at the
        // smallest, the first card on the first row and nothing of its own
        // to scroll.
        for (const int large : {1280, 400}) {
            // The list is waited for on each side of 1000 pixels, then its grid has to match the
            // width computed for its viewport. Without these waits the positions below could be
            // read from the layout of the previous size.
            f.nav.resize(large, 800);
            QTRY_VERIFY(large > 1000 ? organisations->width() > 1000 : organisations->width() < large);
            QTRY_COMPARE(
                organisations->gridSize().width(), organisations->largeurCellule(organisations->viewport()->width()));
            QCOMPARE(organisations->visualRect(organisations->model()->index(0, 0)).top(), 0);
            QCOMPARE(organisations->verticalScrollBar()->maximum(), 0);
        }
        f.nav.resize(1280, 800);
    }

    // A donor invited with two rubrics sees only those, with the note; once
    // its access is revoked, the refusal shows, not its copy.
    void bailleurInvite()
    {
        ServeurInstalle serveur;
        // Two accounts are needed: one owns the organisation, and the other is tied to it through
        // a team row alone.
        const QString proprio = serveur.creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        const QString invite = serveur.creerCompte(QStringLiteral("fonds@exemple.org"), QStringLiteral("secret-456"));
        serveur.semer(
            "organisations", Json{{"id", u8(kOrgEssai)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(proprio)}});
        // Kept in a variable because the same row is seeded again at the end with another status.
        // The donor row points to it through equipe_id and lists in "vues" the two rubrics opened.
        const Json equipe{{"id", "e-invite"}, {"organisation_id", u8(kOrgEssai)}, {"user_id", u8(invite)},
            {"nom", "Fonds Umoja"}, {"role", "partenaire"}, {"statut", "actif"}};
        serveur.semer("equipe_org", equipe);
        serveur.semer("bailleurs",
            Json{{"id", "b-invite"}, {"organisation_id", u8(kOrgEssai)}, {"nom", "Fonds Umoja"},
                {"nature", "subvention"}, {"fonds_id", "f-invite"}, {"equipe_id", "e-invite"},
                {"vues", Json::array({"fonds", "finances"})}});
        serveur.semer("bailleurs",
            Json{{"id", "b-autre"}, {"organisation_id", u8(kOrgEssai)}, {"nom", "Autre bailleur"}, {"nature", "don"},
                {"fonds_id", "f-autre"}});
        // The invited donor's fund receives 800 and spends 150, so 650 remains. The 999 belong to
        // the other donor and must not show. The saving has no fund: its empty string is turned
        // into a JSON null.
        for (const auto &[id, type, fonds, montant] :
            {std::tuple{"m1", "subvention_recue", "f-invite", 800}, std::tuple{"m2", "depense", "f-invite", 150},
                std::tuple{"m3", "subvention_recue", "f-autre", 999}, std::tuple{"m4", "epargne", "", 40}})
            serveur.semer("mouvements",
                Json{{"id", id}, {"organisation_id", u8(kOrgEssai)}, {"type", type}, {"devise_code", "USD"},
                    {"montant", montant}, {"fonds_id", fonds[0] ? Json(fonds) : Json(nullptr)},
                    {"date_mouvement", u8(credits::jour(Horloge::aujourdhui()))}, {"details", Json::object()}});
        attendre(appli::db().connecter(QStringLiteral("fonds@exemple.org"), QStringLiteral("secret-456")));

        pages::Fenetre f;
        const Json org{{"id", u8(kOrgEssai)}, {"nom", "AVEC Umoja"}, {"mon_role", "partenaire"}};
        auto *p = f.ouvrir(
            static_cast<TableauBordPage *>(registre::creer(QStringLiteral("TableauBordPage"), org, QString())));
        QVERIFY(charge(p));
        QCOMPARE(texteDe(p, QStringLiteral("texteInvite")),
            QStringLiteral(
                "Vous voyez les rubriques que l'organisation vous a ouvertes : Évolution de ses fonds · Rapports "
                "financiers (épargne, caisse, dépenses)."));
        const QStringList titres = titresCartes(p);
        // The two counts are added so that a single title on members or on loans is enough to
        // fail.
        QCOMPARE(titres.filter(QStringLiteral("Membres")).size() + titres.filter(QStringLiteral("Crédits")).size(), 0);
        QVERIFY(titres.contains(QStringLiteral("Chiffres en USD")));
        QVERIFY(!titres.contains(QStringLiteral("Fonds de Autre bailleur")));
        QCOMPARE(valeurRangee(p, QStringLiteral("Fonds de Fonds Umoja"), QStringLiteral("Reste")),
            QStringLiteral("650 USD"));
        QCOMPARE(p->findChildren<QWidget *>(QStringLiteral("evolution")).size(), 1);
        // The invited donor's document is never archived.
        QVERIFY(!p->document(p->reponse()).archive);
        QVERIFY(photographier(f.nav, QStringLiteral("tableau_bord_invite")));

        // The owner revokes the access: the refusal, never the copy.
        serveur.vider(QStringLiteral("equipe_org"));
        Json revoque = equipe;
        revoque["statut"] = "revoque";
        serveur.semer("equipe_org", revoque);
        // Makes sure that there is a copy to fall back on. Without it, the refusal shown below
        // would prove nothing about the copy being set aside.
        QVERIFY(Local::lire(tableau_bord::cleCopie(kOrgEssai))->is_object());
        p->actualiser();
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("etatPage")));
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("noteHorsLigne")));
        QVERIFY(
            texteDe(p, QStringLiteral("etatPage")).startsWith(QStringLiteral("Ton rôle ne permet pas cette action.")));
    }

    // The server's figures from what the application writes: a meeting row
    // as a validated meeting sends it (no status) is a meeting held, a
    // cancelled one is not; a loan repaid in full counts in the rate of the
    // amounts due, early payoff included.
    void chiffresDuServeur_data()
    {
        QTest::addColumn<Json>("credits");
        QTest::addColumn<Json>("remboursements");
        QTest::addColumn<QString>("taux");
        // The due days are read against the test's clock ("passe": 40 days
        // ago, "futur": in 40 days).
        const QString passe = QStringLiteral("passe");
        // These two words stand in the place of a date and are replaced in the test itself, where
        // the clock of that run is known.
        const QString futur = QStringLiteral("futur");
        const auto credit = [](const char *id, const char *statut, const QString &echeance) {
            return Json{{"id", id}, {"organisation_id", u8(kOrgEssai)}, {"membre_id", "m1"}, {"devise_code", "USD"},
                {"capital", 1000}, {"statut", statut}, {"echeance", u8(echeance)}};
        };
        // 1000 lent and 1000 repaid, but due in 40 days. The loan is settled, so it enters the
        // rate all the same and gives 100 %.
        QTest::newRow("soldé avant l'échéance")
            << Json::array({credit("c1", "solde", futur)}) << Json::array({Json{{"c1", 1000}}}) << "100.0 %";
        QTest::newRow("soldé à l'échéance")
            << Json::array({credit("c1", "solde", passe)}) << Json::array({Json{{"c1", 1000}}}) << "100.0 %";
        // Two loans of 1000 are past due and one is repaid: 1000 out of 2000 is 50 %.
        QTest::newRow("soldé et un autre impayé")
            << Json::array({credit("c1", "solde", passe), credit("c2", "en_cours", passe)})
            << Json::array({Json{{"c1", 1000}}}) << "50.0 %";
        // A single loan past due with 500 repaid out of 1000 gives the same 50 % by another way,
        // this time with a part payment.
        QTest::newRow("en cours payé à moitié")
            << Json::array({credit("c2", "en_cours", passe)}) << Json::array({Json{{"c2", 500}}}) << "50.0 %";
    }
    void chiffresDuServeur()
    {
        QFETCH(Json, credits);
        QFETCH(Json, remboursements);
        QFETCH(QString, taux);
        ServeurInstalle serveur;
        const QString proprio = serveur.creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        serveur.semer(
            "organisations", Json{{"id", u8(kOrgEssai)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(proprio)}});
        const QString hier = credits::jour(Horloge::aujourdhui().addDays(-1));
        // Two locked meetings without a status and one cancelled, all dated yesterday: the
        // expected count is 2, so the cancelled one is the one left out.
        serveur.semer("reunions",
            Json{{"id", "r1"}, {"organisation_id", u8(kOrgEssai)}, {"date_reunion", u8(hier)}, {"verrouillee", true}});
        serveur.semer("reunions",
            Json{{"id", "r2"}, {"organisation_id", u8(kOrgEssai)}, {"date_reunion", u8(hier)}, {"verrouillee", true}});
        serveur.semer("reunions",
            Json{{"id", "r3"}, {"organisation_id", u8(kOrgEssai)}, {"date_reunion", u8(hier)}, {"statut", "annulee"}});
        // One counter serves both loops, so the ids stay distinct: with two loans and one
        // repayment they are d1, d2, then p3.
        int n = 0;
        // Taken by copy, because the word in "echeance" is overwritten with a real day, 40 days
        // before or after today.
        for (Json c : credits) {
            c["echeance"] =
                u8(credits::jour(Horloge::aujourdhui().addDays(json::texte(c, "echeance") == u"passe" ? -40 : 40)));
            serveur.semer("credits", c);
            serveur.semer("mouvements",
                Json{{"id", u8(QStringLiteral("d%1").arg(++n))}, {"organisation_id", u8(kOrgEssai)},
                    {"type", "decaissement_credit"}, {"devise_code", "USD"}, {"montant", 1000}, {"credit_id", c["id"]},
                    {"date_mouvement", u8(hier)}, {"details", Json::object()}});
        }
        // Each entry is an object whose key is the loan's id and whose value is the amount repaid,
        // for example c1 with 1000, so the iterator's key gives the loan to credit.
        for (const Json &r : remboursements)
            for (auto it = r.begin(); it != r.end(); ++it)
                serveur.semer("mouvements",
                    Json{{"id", u8(QStringLiteral("p%1").arg(++n))}, {"organisation_id", u8(kOrgEssai)},
                        {"type", "remboursement_capital"}, {"devise_code", "USD"}, {"montant", it.value()},
                        {"credit_id", it.key()}, {"date_mouvement", u8(hier)}, {"details", Json::object()}});
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        pages::Fenetre f;
        const Json org{{"id", u8(kOrgEssai)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(proprio)}};
        auto *p = f.ouvrir(
            static_cast<TableauBordPage *>(registre::creer(QStringLiteral("TableauBordPage"), org, QString())));
        QVERIFY(charge(p));
        QCOMPARE(valeurRangee(p, QStringLiteral("Membres et réunions"), QStringLiteral("Réunions tenues")),
            QStringLiteral("2"));
        // The same rate appears on two cards, the figures by currency and the repayments, and both
        // must agree with the expected text.
        QCOMPARE(valeurRangee(p, QStringLiteral("Chiffres en USD"), QStringLiteral("Taux de remboursement")), taux);
        QCOMPARE(valeurRangee(p, QStringLiteral("Remboursement (USD)"),
                     QStringLiteral("Taux de remboursement des montants échus")),
            taux);
    }

    // The consolidated report: empty, missing on the server, not a list.
    void consolideEchecs_data()
    {
        QTest::addColumn<QString>("issue");
        QTest::addColumn<QString>("texte");
        // An empty list is a valid answer, so its message speaks of having no organisation to
        // show, while an answer of the wrong shape is reported as an error.
        QTest::newRow("vide") << "vide"
                              << "Aucune organisation avec un tableau de bord accessible.";
        QTest::newRow("absente")
            << "absente"
            << "Le serveur n'a pas encore la vue consolidée : exécute d'abord le script SQL v0.18 dans Supabase.";
        QTest::newRow("pas une liste")
            << "carte"
            << "Une erreur est survenue. Réessaie.\nLe rapport consolidé est calculé par le serveur : il "
               "faut Internet.";
    }
    void consolideEchecs()
    {
        QFETCH(QString, issue);
        QFETCH(QString, texte);
        ServeurInstalle serveur;
        // Either the procedures are removed or one is registered with the wanted answer. For the
        // last row that answer is a single object where a list is expected.
        if (issue == u"absente")
            serveur_test::sansTableau(serveur);
        else
            serveur.procedure(QStringLiteral("tableau_consolide"), [issue](const serveur_test::Appel &) -> Json {
                return issue == u"vide" ? Json::array() : Json{{"organisation", "X"}};
            });
        pages::Fenetre f;
        auto *p = f.ouvrir(new RapportConsolidePage);
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("etatPage")));
        QCOMPARE(texteDe(p, QStringLiteral("etatPage")), texte);
        // With a state message on screen there is no figure to hand out, so the share button must
        // be absent in all three cases.
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("partager")));
    }

    // A document's link: an open button for https only, any case.
    void liens()
    {
        ServeurInstalle serveur;
        BureauInstalle bureau;
        // The answer holds documents and nothing else, so the page must also load without the
        // other parts. One link uses https in capitals, one plain http, and the third document has
        // none.
        serveur.procedure(QStringLiteral("tableau_bailleur"), [](const serveur_test::Appel &) -> Json {
            return Json{{"documents",
                Json::array({Json{{"titre", "A"}, {"lien", "HTTPS://exemple.org/a"}},
                    Json{{"titre", "B"}, {"lien", "http://exemple.org/b"}}, Json{{"titre", "C"}}})}};
        });
        pages::Fenetre f;
        auto *p = f.ouvrir(new TableauBordPage(Json{{"id", u8(kOrgEssai)}}));
        QVERIFY(charge(p));
        const QList<QToolButton *> boutons = p->findChildren<QToolButton *>(QStringLiteral("ouvrirLien"));
        // A single button proves that both B and C were left without one; the link recorded after
        // the click shows that the button kept is A's.
        QCOMPARE(boutons.size(), 1);
        boutons[0]->click();
        QTRY_COMPARE(bureau->dernierLien(), QUrl(QStringLiteral("HTTPS://exemple.org/a")));
    }
};

// The moc code generated for the class above is included below, since the class is declared in
// this source file and not in a header.
NUVRA_TEST_MAIN(TestTableauBordPage)
#include "tst_tableau_bord_page.moc"
