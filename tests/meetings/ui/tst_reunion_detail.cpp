// A validated meeting on screen: its detail page (just validated: the
// banner, and nothing queued since the receipts' archive went with the
// meeting; an unknown meeting), the meetings hub (history order, counts, the
// new-meeting button by members and rights) and page 1 of a receipt and of
// the report as a person sees them.
#include "base/horloge.h"
#include "core/horsligne.h"
#include "documents/recu_pdf.h"
#include "meetings/reunion_scenario.h"
#include "meetings/reunions.h"
#include "meetings/ui/reunion_detail.h"
#include "meetings/ui/reunions_page.h"
#include "pages/registre.h"
#include "platform/preferences_app.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/pages.h"
#include "support/principal.h"
#include "support/numerote.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {

// The organisation's copy after two meetings: meeting 4 (synced) and
// meeting 5, just validated and still in the queue, with its attendance,
// movements and cash control. Member 1's receipt of meeting 5 was handed out.
Json copieValidee()
{
    // Starts from the scenario's copy for 8 members. Only meeting 5 carries en_attente and a
    // bilan. Its caisse entries are keyed by currency, or by fund and currency as in
    // "solidarite|CDF", and the detail page's gap labels take those keys in their names.
    Json c = scenario::copie(8);
    c["reun"] = Json::array({Json{{"id", "r4"}, {"organisation_id", "o1"}, {"numero", 4},
                                 {"date_reunion", "2025-03-01"}, {"heure", "09:00:00"}},
        Json{{"id", "r5"}, {"organisation_id", "o1"}, {"numero", 5}, {"date_reunion", "2025-03-15"}, {"heure", "14:30"},
            {"en_attente", true},
            {"bilan",
                {{"caisse",
                     {{"CDF", {{"attendu", 9300}, {"compte", 9000}, {"justification", ""}}},
                         {"solidarite|CDF", {{"attendu", 3500}, {"compte", 3500}}}}},
                    {"prochaine_date", "2025-03-29"}, {"taches", "Apporter les carnets et la liste des absents."},
                    {"graves", 1}, {"graves_vues", false}}}}});
    // One status per member, read at i - 1: 5 present, 1 late (m2), 1 absent (m3) and 1 excused
    // (m7). The attendance texts checked further down depend on this tally.
    const char *statuts[] = {"present", "retard", "absent", "present", "present", "present", "excuse", "present"};
    Json pres = Json::array();
    // A copy of the scenario's movements, so the rows pushed here reach c only through the
    // assignment after the loop.
    Json mv = c["mv"];
    for (int i = 1; i <= 8; ++i) {
        const std::string m = numerote("m", i);
        pres.push_back(Json{{"reunion_id", "r5"}, {"membre_id", m}, {"statut", statuts[i - 1]}});
        pres.push_back(Json{{"reunion_id", "r4"}, {"membre_id", m}, {"statut", "present"}});
        // Meeting 4 comes before the two continue statements, so all eight members have an
        // attendance and 1 000 of savings there, m3 and m7 included.
        mv.push_back(Json{{"id", "e4" + m}, {"membre_id", m}, {"reunion_id", "r4"}, {"type", "epargne"},
            {"montant", 1000}, {"devise_code", "CDF"}, {"date_mouvement", "2025-03-01"}});
        if (i == 3) {
            // The absent member gets a fine still due and neither savings nor solidarity at
            // meeting 5, hence his "Épargne 0 · À payer 1 000,00 CDF" on the detail page.
            mv.push_back(Json{{"id", "d" + m}, {"membre_id", m}, {"reunion_id", "r5"}, {"type", "amende_due"},
                {"montant", 1000}, {"devise_code", "CDF"}, {"details", {{"categorie", "Absence"}}}});
            continue;
        }
        // The excused member has an attendance row but no money at all at meeting 5.
        if (i == 7)
            continue;
        // Six members save here: five times 1 000 plus 3 000 for m4, which makes the 8 000 the hub
        // shows for meeting 5.
        mv.push_back(Json{{"id", "e5" + m}, {"membre_id", m}, {"reunion_id", "r5"}, {"type", "epargne"},
            {"montant", i == 4 ? 3000 : 1000}, {"devise_code", "CDF"}, {"date_mouvement", "2025-03-15"}});
        mv.push_back(Json{{"id", "s5" + m}, {"membre_id", m}, {"reunion_id", "r5"}, {"type", "solidarite"},
            {"montant", 500}, {"devise_code", "CDF"}});
    }
    mv.push_back(Json{{"id", "p2"}, {"membre_id", "m2"}, {"reunion_id", "r5"}, {"type", "sanction"}, {"montant", 500},
        {"devise_code", "CDF"}, {"details", {{"categorie", "Retard"}}}});
    // The expense belongs to the meeting and to no member, so it has no membre_id.
    mv.push_back(Json{{"id", "dep"}, {"reunion_id", "r5"}, {"type", "depense"}, {"montant", 700},
        {"devise_code", "CDF"}, {"details", {{"motif", "Cahiers"}}}});
    c["mv"] = mv;
    c["pres"] = pres;
    // The receipt's id is computed from its kind, meeting and member. The detail page can only tie
    // this row to m1 of r5 through that id, since the row names neither.
    c["rec"] = Json::array({Json{{"id", u8(recu::idStable(QStringLiteral("reunion|r5|m1")))},
        {"envoye_le", "2025-03-15T15:00:00Z"}, {"canal", "PDF"}}});
    // Totals must agree with the savings rows above: m4 has 1 000 from meeting 4 and 3 000 from
    // meeting 5, so 4 000.
    c["tot"] = Json{{"m1", 2000}, {"m2", 2000}, {"m4", 4000}};
    return c;
}

// Page 1 of a document as printed, at 110 dots per inch.
bool capturerPage1(const DocNuvra &d, const QString &nom)
{
    const recu::MiseEnPage m = recu::mettreEnPage(d, std::nullopt);
    // The layout is in points, 72 to the inch. At 110 dots per inch a width of 595 points becomes
    // 909 pixels.
    const double f = 110.0 / 72.0;
    QImage image((m.page * f).toSize(), QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the paper has to be painted white before the
    // page is drawn.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // With the scale on the painter, the page is drawn in its own point coordinates while the
    // image is sized in pixels.
    p.scale(f, f);
    recu::peindrePage(p, m, 0);
    // Painting is finished before the image is read for saving. The result of save goes back to
    // the caller, so a picture that can't be written fails the test.
    p.end();
    return image.save(dossierCaptures() + QLatin1Char('/') + nom + QStringLiteral(".png"));
}

} // namespace

// Each page test seeds the local copy, opens a page in a window and waits for a widget or for
// estCharge() before reading labels, because the content arrives through the event loop. Widgets
// are found by object name, so renaming one in a page breaks these lookups.
class TestReunionDetail : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
    }
    // Qt Test runs this even when a check has made the test return early, so the animations
    // setting is restored here and not at the end of each test. It is restored while the
    // environment still exists.
    void cleanup()
    {
        Pref::animations.definir(true);
        m_env.reset();
    }

    void justeValidee()
    {
        // The banner says the meeting is recorded; its receipts' archive went
        // with it into the queue, so nothing is queued here, even on reloads.
        const Json org = pages::semerOrg(scenario::org(), copieValidee());
        // The last argument marks the meeting as just validated. It brings the banner, which the
        // same meeting opened with false must not show.
        auto *page = new ReunionDetail(org, QStringLiteral("r5"), true);
        pages::Fenetre f(page, {1280, 900});
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("bandeauValidee")));
        QCOMPARE(page->barre()->titre(), QStringLiteral("Réunion n° 5"));
        page->recharger();
        // Turns the event loop so that the first reload can get going before the second is asked
        // for.
        QTest::qWait(50);
        page->recharger();
        QTRY_VERIFY(page->estCharge());
        // An absence can't be polled for: the count would be 0 at once. The wait leaves time for a
        // late operation to reach the queue before counting.
        QTest::qWait(50);
        QCOMPARE(int(pages::operationsEnFile(QStringLiteral("recus")).size()), 0);
        QVERIFY(f.messages().isEmpty());
    }

    void depuisLHistorique()
    {
        const Json org = pages::semerOrg(scenario::org(), copieValidee());
        auto *page = new ReunionDetail(org, QStringLiteral("r5"), false);
        pages::Fenetre f(page, {1280, 1080});
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("listeMembres")));
        QTest::qWait(50);
        QCOMPARE(int(pages::operationsEnFile(QStringLiteral("recus")).size()), 0);
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("bandeauValidee")));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("comptesPresences"))->text(),
            QStringLiteral("5 présent(s) · 1 en retard · 1 excusé(s) · 0 malade(s) · 1 absent(s)"));
        // The expected title comes from the same function the application offers, so this checks
        // the counts 1 and 8 and not the wording.
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("titreMembres"))->text(), reunions::titreMembres(1, 8));
        // 9 300 expected less 9 000 counted leaves 300 missing, and the justification in the
        // fixture is empty, hence "à justifier".
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("ecart_CDF"))->text(),
            QStringLiteral("Manque : 300,00 CDF · à justifier"));
        QCOMPARE(
            page->findChild<QLabel *>(QStringLiteral("ecart_solidarite|CDF"))->text(), QStringLiteral("✓ Aucun écart"));
        auto *m1 = page->findChild<QWidget *>(QStringLiteral("membre_m1"));
        auto *m3 = page->findChild<QWidget *>(QStringLiteral("membre_m3"));
        // m1 has the receipt row with a sending date, m3 has none: the button's property must tell
        // them apart.
        QVERIFY(m1->findChild<QToolButton *>(QStringLiteral("recu"))->property("envoye").toBool());
        QVERIFY(!m3->findChild<QToolButton *>(QStringLiteral("recu"))->property("envoye").toBool());
        QCOMPARE(m3->findChild<QLabel *>(QStringLiteral("detail"))->text(),
            QStringLiteral("Absent injustifié · 0 part(s) · Épargne 0 · À payer 1 000,00 CDF"));
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("boutonRapport"))->isVisible());
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("section_CDF"))->text(),
            QStringLiteral("En CDF (monnaie principale)"));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("reunion_detail")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("reunion_detail")));
    }

    void introuvable()
    {
        const Json org = pages::semerOrg(scenario::org(), copieValidee());
        // No meeting has this id, yet the page is told it was just validated: even so it must
        // queue no receipt.
        auto *page = new ReunionDetail(org, QStringLiteral("r404"), true);
        pages::Fenetre f(page, {1280, 900});
        QTRY_VERIFY(page->estCharge());
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("etatPage")));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("etatPage"))->text(), QStringLiteral("Réunion introuvable."));
        QCOMPARE(page->barre()->titre(), QString());
        // The report button must still exist here, only hidden. Were the page to stop creating it,
        // this lookup would give null and the call would crash.
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("boutonRapport"))->isVisible());
        QTest::qWait(30);
        QCOMPARE(int(pages::operationsEnFile(QStringLiteral("recus")).size()), 0);
    }

    void hub()
    {
        const Json org = pages::semerOrg(scenario::org(), copieValidee());
        auto *page = new ReunionsPage(org);
        pages::Fenetre f(page, {1280, 900});
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("reunion_r5")));
        QCOMPARE(page->barre()->titre(), QStringLiteral("Réunions · AVEC Tujenge"));
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("nouvelleReunion"))->isEnabled());
        // The queued meeting first, with its mark and its counts.
        auto *r5 = page->findChild<QWidget *>(QStringLiteral("reunion_r5"));
        auto *r4 = page->findChild<QWidget *>(QStringLiteral("reunion_r4"));
        // The fixture lists meeting 4 first, so the page has to reorder them. y() is relative to
        // the parent widget, so the comparison holds only while both rows share one parent.
        QVERIFY(r5->y() < r4->y());
        QCOMPARE(r5->findChild<QLabel *>(QStringLiteral("titre"))->text(),
            QStringLiteral("Réunion n° 5 · en attente d'envoi"));
        // The late member counts as present, the excused and the absent do not: 5 + 1 = 6 of 8.
        QCOMPARE(r5->findChild<QLabel *>(QStringLiteral("sousTitre"))->text(),
            QStringLiteral("15/03/2025 à 14:30 · 6 présent(s) sur 8"));
        // Savings only: the solidarity, the late member's 500 and the expense of 700 stay out of
        // this figure.
        QCOMPARE(r5->findChild<QLabel *>(QStringLiteral("fin"))->text(), QStringLiteral("8 000,00 CDF"));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("carteProchaine")));
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("membre_m4"))
                     ->findChild<QLabel *>(QStringLiteral("sousTitre"))
                     ->text(),
            QStringLiteral("4 000,00 CDF · 4 part(s)"));
        // The archive shortcut says how many receipts wait.
        auto *archive = page->findChild<QPushButton *>(QStringLiteral("raccourci_ArchiveRecusPage"));
        QVERIFY(archive);
        // The copy's single receipt row has a sending date, and the label expected is the bare
        // one, without a number.
        QCOMPARE(archive->text(), QStringLiteral("Archive des reçus"));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("reunions_hub")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("reunions_hub")));
        // A meeting of the history opens its detail, which archives nothing
        // (its row found again: the pictures turned the event loop, and a
        // reload in between builds the rows anew).
        QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("reunion_r4")), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ReunionDetail *>(f.nav.courante()));
        QCOMPARE(qobject_cast<ReunionDetail *>(f.nav.courante())->reunionId(), QStringLiteral("r4"));
        QTest::qWait(30);
        QCOMPARE(int(pages::operationsEnFile(QStringLiteral("recus")).size()), 0);
    }

    void hubSansMembreOuSansDroit_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("actifs");
        QTest::addColumn<int>("bouton"); // 0 absent, 1 disabled, 2 enabled
        // An empty role keeps the one the scenario gives, so this row varies only the members.
        QTest::newRow("tous inactifs") << "" << false << 1;
        QTest::newRow("lecteur") << "lecteur" << true << 0;
        QTest::newRow("trésorier") << "tresorier" << true << 2;
    }
    void hubSansMembreOuSansDroit()
    {
        QFETCH(QString, role);
        QFETCH(bool, actifs);
        QFETCH(int, bouton);
        Json o = scenario::org();
        if (!role.isEmpty())
            o["mon_role"] = u8(role);
        Json c = scenario::copie(3);
        // The loop takes references so that the members change inside c itself, before it is
        // seeded.
        if (!actifs)
            for (Json &m : c["m"])
                m["actif"] = false;
        const Json org = pages::semerOrg(o, c);
        auto *page = new ReunionsPage(org);
        pages::Fenetre f(page, {1280, 900});
        // Waits for the page and not for the button, because one of the rows expects no button at
        // all.
        QTRY_VERIFY(page->estCharge());
        auto *b = page->findChild<QPushButton *>(QStringLiteral("nouvelleReunion"));
        // The pointer is tested first, so an absent button gives 0 without being dereferenced.
        QCOMPARE(b ? (b->isEnabled() ? 2 : 1) : 0, bouton);
        bool texteVide = false;
        for (QLabel *l : page->findChildren<QLabel *>())
            texteVide |= l->text() == u"Ajoute d'abord des membres.";
        // The sentence depends on members alone: a reader with active members sees neither the
        // button nor this text.
        QCOMPARE(texteVide, !actifs);
    }

    // A member's alert glyph says what it stands for: a receipt not yet sent.
    void pastilleExpliquee()
    {
        Json c = copieValidee();
        // Replaces the sent receipt with one for m4 that has no sending date. Its creation time is
        // taken from the clock, so the receipt is new on whatever day the test runs.
        c["rec"] = Json::array({Json{{"id", "rec-1"}, {"membre_id", "m4"}, {"reunion_id", "r4"}, {"envoye_le", nullptr},
            {"cree_le", u8(Horloge::maintenant().toUTC().toString(Qt::ISODate))}}});
        auto *page = new ReunionsPage(pages::semerOrg(scenario::org(), c));
        pages::Fenetre f(page, {1280, 900});
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("membre_m4")));
        auto *pastille =
            page->findChild<QWidget *>(QStringLiteral("membre_m4"))->findChild<QLabel *>(QStringLiteral("pastille"));
        QVERIFY(pastille);
        // The tooltip may hold several reasons, one to a line. Splitting it demands a whole line
        // equal to the sentence, and a failure prints the full tooltip.
        QVERIFY2(pastille->toolTip().split(u'\n').contains(QStringLiteral("1 reçu(s) pas encore envoyé(s) au membre")),
            qPrintable(pastille->toolTip()));
    }

    void documents()
    {
        // No window or seeding here: both documents are built straight from the copy, where index
        // 1 of the meetings is r5.
        const Json c = copieValidee();
        const Json org = scenario::org();
        const Json r5 = c["reun"][1];
        const DocNuvra recu = reunions::recuReunion(org, c, nullptr, r5, c["m"][1]);
        QVERIFY(capturerPage1(recu, QStringLiteral("reunion_recu")));
        const DocNuvra rapport = reunions::ficheReunion(org, c, nullptr, r5);
        QVERIFY(capturerPage1(rapport, QStringLiteral("reunion_rapport")));
        QVERIFY(registre::existe(QStringLiteral("ReunionsPage")));
    }

private:
    // Qt Test uses one object for all the tests. Resetting this in cleanup destroys the old
    // environment before init builds the next; assigning alone would build the new one while the
    // old still lived.
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestReunionDetail)
#include "tst_reunion_detail.moc"
