// The tontine list and cycle pages against the local test server: the
// list's cards, the cycle's terms and members table, the controls per
// status and rights, the designation through the server, contributions
// (one offline, sent on reconnection), the payout with its dialog and its
// proof saved as PDF, and the state after sync.
#include "core/horsligne.h"
#include "core/requetes.h"
#include "engine/credits.h"
#include "platform/db.h"
#include "platform/preferences_app.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/bureau_test.h"
#include "support/connexion_test.h"
#include "platform/ui/dialogues.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "pages/registre.h"
#include "team/equipe.h"
#include "tontines/ui/nouvelle_tontine_page.h"
#include "organisations/ui/moyeu_page.h"
#include "tontines/gestion_cycle.h"
#include "tontines/ui/gestion_cycle_carte.h"
#include "tontines/ui/rapport_cycle_carte.h"
#include "tontines/ui/tontine_page.h"
#include "tontines/ui/tontines_page.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QClipboard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// The signed-in owner, the rows seeded on the server and the group handed to the pages carry this
// same id, so the server's data and the local copy describe one group. A row seeded with another
// id would belong to another group than the one on screen.
const QString kOrgTontine = QStringLiteral("org-tontine");

// The number and the name together make the label the pages show, such as "1. Awa Mbuyi". Several
// tests name rows by position (row 0 is m1, row 2 is m3), so a member added or moved here shifts
// what they read.
Json membresTontine()
{
    return Json::array({Json{{"id", "m1"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 1},
                            {"nom_complet", "Awa Mbuyi"}},
        Json{{"id", "m2"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 2}, {"nom_complet", "Benoît Kasa"}},
        Json{{"id", "m3"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 3}, {"nom_complet", "Chantal Ilunga"}}});
}

// Nearly every figure expected below comes from this cycle. m1 is listed twice and so holds two
// hands: 4 hands make 4 tours, m1 owes 2 × 1000 = 2000 on each, a tour pays out 4 × 1000 = 4000
// and the whole cycle expects 4 × 4000 = 16000. The defaults give a fixed order, an active status
// and a monthly rhythm; cree sets the place in the list of cycles.
Json cycleTontine(const QString &id, const QString &nom, const QString &cree,
    const QString &mode = QStringLiteral("fixe"), const QString &statut = QStringLiteral("active"),
    const QString &frequence = QStringLiteral("mensuelle"))
{
    // The start on 31 January makes the monthly dates meet a shorter month: tour 2 is expected on
    // 28/02/2026. A start earlier in the month would leave that case out.
    return Json{{"id", u8(id)}, {"organisation_id", u8(kOrgTontine)}, {"nom", u8(nom)}, {"montant", 1000},
        {"devise_code", "USD"}, {"frequence", u8(frequence)}, {"mode_ordre", u8(mode)},
        {"participants", Json::array({"m1", "m1", "m2", "m3"})}, {"date_debut", "2026-01-31"}, {"statut", u8(statut)},
        {"frais", 0}, {"regles", {{"retard", "Pénalité de 5 % par semaine"}}}, {"cree_le", u8(cree)}};
}

// The local snapshot given to pages::semerOrg, with the members under "m" and a single cash box.
// With that one box a contribution is recorded without asking where the money went;
// paiementExterne adds two more boxes precisely to make the dialog appear.
Json snapTontine()
{
    Json s = Json::object();
    s["m"] = membresTontine();
    s["caisses"] = Json::array(
        {Json{{"id", "k1"}, {"organisation_id", u8(kOrgTontine)}, {"nom", "Caisse principale"}, {"type", "physique"}}});
    s["modules"] = Json::array({"tontine"});
    return s;
}

// Texts of the labels actually on screen. Since isVisible() is false under a parent not yet shown,
// the page must have been shown first. Callers use contains() on the list, which matches the whole
// text of one label and not a part of it.
QStringList textes(QWidget *w)
{
    QStringList t;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisible())
            t << l->text();
    return t;
}

// Gives an empty text for a null table, a row out of range or a cell without an item, so a missing
// row shows up as a failed comparison instead of a crash. A cell filled only by a widget also
// reads as empty.
QString cellule(QTableWidget *t, int l, int c)
{
    return t && t->item(l, c) ? t->item(l, c)->text() : QString();
}

// Saves what the share sheet asks to save under a folder of the test.
class BureauEnregistreur : public BureauFaux
{
public:
    // To be set before the first save: the paths are built from it. The tests give it the path of
    // a temporary folder that lives as long as the test.
    QString dossier;
    QStringList enregistres;
    // Answers at once with a path, in place of a file dialog nobody could close in a test. The
    // name arrives with its extension, which the tests check on the recorded path. The path is
    // noted before anything is written to it, so a test that wants the file itself also checks
    // QFile::exists.
    QCoro::Task<QString> cheminEnregistrement(QWidget *, QString nom, QString) override
    {
        const QString chemin = dossier + QLatin1Char('/') + nom;
        enregistres << chemin;
        co_return chemin;
    }
};

// Pushes page and keeps what it closes with (also when the page only goes
// with the navigator, after the test's own variables).
QCoro::Task<> pousserVers(ui::Navigateur *nav, ui::Page *page, std::shared_ptr<QVariant> resultat)
{
    *resultat = co_await nav->pousser(page);
}

} // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it, and once
// per row where a slot of the same name ending in _data exists. Each run thus starts from a new
// environment and a new server, and no test may count on rows left by another.
class TestTontinesPages : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The environment comes first, then the server, then the sign-in, which needs the server.
        // The seeding comes last and gives the server the same members and boxes as snapTontine()
        // puts in the local copy.
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        m_uid = connecterProprietaire(
            *m_serveur, kOrgTontine, QStringLiteral("awa@exemple.cd"), QStringLiteral("Likelemba Kinshasa"));
        m_serveur->semer("membres", membresTontine());
        m_serveur->semer("caisses", snapTontine()["caisses"]);
        // The cycles run in dollars, a currency of the group.
        m_serveur->semer("organisation_devises",
            Json{{"organisation_id", u8(kOrgTontine)}, {"devise_code", "USD"}, {"role", "autre"}});
    }
    void cleanup()
    {
        // The reverse of init(): the server goes while the environment it was started in still
        // stands.
        m_serveur.reset();
        m_env.reset();
    }

    // Cycles oldest first, the subtitle's labels, the offline copy, and the
    // floating button only with the cash right.
    void liste()
    {
        // B is seeded before A so that the expected order A, B, C can only come from the creation
        // dates, not from the order of insertion. The three cycles also differ in status and mode,
        // and B has a frequency shown as stored ("annuelle"), where "mensuelle" becomes "Chaque
        // mois".
        m_serveur->semer(
            "tontines", cycleTontine("tb", "B", "2026-01-02T00:00:00Z", "tirage", "suspendue", "annuelle"));
        m_serveur->semer("tontines", cycleTontine("ta", "A", "2026-01-01T00:00:00Z"));
        m_serveur->semer("tontines", cycleTontine("tc", "C", "2026-01-03T00:00:00Z", "enchere", "terminee"));
        // Tours 1 of A paid to m1 and m2... two served members owing on tour 3.
        m_serveur->semer("tontine_tours",
            Json::array({Json{{"tontine_id", "ta"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 1},
                             {"beneficiaire_id", "m1"}},
                Json{{"tontine_id", "ta"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 2},
                    {"beneficiaire_id", "m2"}}}));
        // The payouts of tours 1 and 2 go into the local snapshot's movements, each tied to its
        // cycle and its tour by "details", while the designations are rows on the server. The
        // subtitle of A is then expected to say 2 tours paid out of 4, one tour per hand.
        Json snap = snapTontine();
        snap["mv"] = Json::array();
        for (int tour : {1, 2})
            snap["mv"].push_back(
                Json{{"id", u8("v" + QString::number(tour))}, {"type", "versement_tontine"}, {"membre_id", "m1"},
                    {"montant", 4000}, {"devise_code", "USD"}, {"details", {{"tontine_id", "ta"}, {"tour", tour}}}});
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snap);
        ui::Navigateur nav;
        auto *p = pages::ouvrirRacine(nav, new TontinesPage(org), {1280, 800});
        // The newest cycle is the one waited for: its card comes last, so the list is complete
        // when the names are collected.
        QTRY_VERIFY(p->findChild<ui::Carte *>(QStringLiteral("cycle_tc")));
        QStringList ordre;
        // The cards come out in the order of the widget tree, which stands here for the order on
        // screen. The prefix keeps out the page's other cards, if it has some.
        for (auto *c : p->findChildren<ui::Carte *>())
            if (c->objectName().startsWith(QStringLiteral("cycle_")))
                ordre << c->objectName();
        QCOMPARE(ordre, QStringList({"cycle_ta", "cycle_tb", "cycle_tc"}));
        // The label is looked for inside its own card because the cards of the list share the name
        // "sousTitre"; a search from the page would return the first one found.
        const QString a = p->findChild<ui::Carte *>(QStringLiteral("cycle_ta"))
                              ->findChild<QLabel *>(QStringLiteral("sousTitre"))
                              ->text();
        QCOMPARE(a,
            QStringLiteral("1 000,00 USD · Chaque mois · Ordre fixe\nTours versés : 2 sur 4 · 2 retard(s) à risque"));
        const QString b = p->findChild<ui::Carte *>(QStringLiteral("cycle_tb"))
                              ->findChild<QLabel *>(QStringLiteral("sousTitre"))
                              ->text();
        QVERIFY(b.startsWith(QStringLiteral("1 000,00 USD · annuelle · Tirage au sort par le serveur\n")));
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("nouvelleTontine")));
        QVERIFY(!p->findChild<QLabel *>(QStringLiteral("horsLigne")));
        // The picture waits for the appearance effects to end, so that it does not catch the cards
        // half shown.
        QTRY_VERIFY(apparitionsFinies(*p));
        QVERIFY(pages::capturer(&nav, QStringLiteral("tontines_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("tontines_page")));

        // Out of reach: the copy, marked.
        m_serveur->suspendre();
        // The first load has succeeded, so there is a copy to fall back on. The reload must keep
        // the cards and add the "horsLigne" label, whose absence was checked above while the
        // server answered.
        p->recharger();
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("horsLigne")));
        QVERIFY(p->findChild<ui::Carte *>(QStringLiteral("cycle_ta")));
        m_serveur->reprendre();

        // The hub opens it by its name.
        std::unique_ptr<ui::Page> duRegistre(
            registre::creer(QStringLiteral("TontinesPage"), org, QStringLiteral("Cycles de tontine")));
        // The registry returns a plain ui::Page; the cast proves that the name leads to the right
        // class. The page is never given to a navigator, so the unique_ptr is its only owner.
        QVERIFY(qobject_cast<TontinesPage *>(duRegistre.get()));

        // A secretary: no "Nouvelle tontine".
        Json secretaire = org;
        // Without "mon_role" the group is seen as its owner sees it, with every control. Setting
        // the role on a copy leaves org as it was for the pages already open.
        secretaire["mon_role"] = "secretaire";
        TontinesPage sans(secretaire);
        QVERIFY(!sans.findChild<QPushButton *>(QStringLiteral("nouvelleTontine")));
    }

    // Which controls show for a status and rights.
    void controlesSelonStatut_data()
    {
        // An empty role leaves the group as seeded, which is the owner's view. An empty "bouton"
        // means that no status button is expected at all, not a button without text: the test
        // reads a missing button as an empty string.
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("designer");
        QTest::addColumn<bool>("cotiser");
        QTest::addColumn<QString>("bouton");
        QTest::newRow("active, propriétaire") << "active"
                                              << "" << true << true << "Suspendre la tontine";
        QTest::newRow("suspendue") << "suspendue"
                                   << "" << false << false << "Reprendre la tontine";
        QTest::newRow("terminée") << "terminee"
                                  << "" << false << false << "";
        QTest::newRow("active, lecteur") << "active"
                                         << "lecteur" << false << false << "";
    }
    void controlesSelonStatut()
    {
        QFETCH(QString, statut);
        QFETCH(QString, role);
        QFETCH(bool, designer);
        QFETCH(bool, cotiser);
        QFETCH(QString, bouton);
        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z", "fixe", statut);
        m_serveur->semer("tontines", cycle);
        Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snapTontine());
        if (!role.isEmpty())
            org["mon_role"] = u8(role);
        ui::Navigateur nav;
        auto *p = new TontinePage(org, cycle);
        nav.definirRacine(p);
        pages::montrer(&nav, {1280, 800});
        // The members table is waited for first because several rows expect a button to be absent,
        // and an absence proves nothing on a page that has not drawn its content yet.
        QTRY_VERIFY(p->findChild<QTableWidget *>(QStringLiteral("membresTour")));
        QCOMPARE(p->findChild<QPushButton *>(QStringLiteral("designer")) != nullptr, designer);
        QCOMPARE(p->findChild<QPushButton *>(QStringLiteral("cotiser_m2")) != nullptr, cotiser);
        auto *s = p->findChild<QPushButton *>(QStringLiteral("statut"));
        QCOMPARE(s ? s->text() : QString(), bouton);
        auto *t = p->findChild<QTableWidget *>(QStringLiteral("membresTour"));
        // Four hands give three rows: m1's two hands share one row, marked "2 mains", and its
        // remaining due is 2 × 1000 = 2000. Nothing is paid in this test, so the amount is the
        // same for every status and role.
        QCOMPARE(cellule(t, 0, 0), QStringLiteral("1. Awa Mbuyi · 2 mains"));
        QCOMPARE(cellule(t, 1, 0), QStringLiteral("2. Benoît Kasa"));
        // The column is headed "Reste": the cell holds the amount alone.
        QCOMPARE(cellule(t, 0, 3), QStringLiteral("2 000,00 USD"));
        // The buttons' column only where a member may pay: never blank.
        QCOMPARE(t->isColumnHidden(4), !cotiser);
    }

    // The whole road of a tour: designation, contributions (one offline),
    // payout with its proof, sync.
    void parcours()
    {
        BureauInstalle bureauDeBase;
        auto b = std::make_unique<BureauEnregistreur>();
        QTemporaryDir dossier;
        b->dossier = dossier.path();
        // The pointer is taken before the move, since b is empty afterwards. It only serves to
        // read the recorded paths; the desk itself now belongs to ui, so the pointer must not be
        // used once definirBureau(nullptr) has run at the end.
        BureauEnregistreur *bureau = b.get();
        ui::definirBureau(std::move(b));

        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z");
        m_serveur->semer("tontines", cycle);
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snapTontine());
        ui::Navigateur nav;
        auto *p = pages::ouvrirRacine(nav, new TontinePage(org, cycle), {1280, 800});
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("designer")));
        QVERIFY(textes(p).contains(QStringLiteral("Retards : Pénalité de 5 % par semaine")));
        // No payout is offered while the tour has no beneficiary; the button is expected further
        // down, once the tour is designated.
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("verser")));

        // The page's coroutine is called directly and waited for to its end, so the server's rows
        // can be read on the next line. In a fixed order tour 1 goes to the first of the
        // participants, m1.
        attendre(p->designer());
        QCOMPARE(m_serveur->lignes("tontine_tours").size(), size_t(1));
        QTRY_VERIFY(textes(p).contains(QStringLiteral("Bénéficiaire : 1. Awa Mbuyi")));
        QVERIFY(pages::messages(p).contains(QStringLiteral("Tour 1 : Awa Mbuyi.")));
        QVERIFY(!p->occupe());

        // A double click records one contribution, of the whole due.
        auto *c1 = p->findChild<QPushButton *>(QStringLiteral("cotiser_m1"));
        QVERIFY(c1);
        // The two clicks follow each other without the test going back to the event loop. Their
        // effect is checked further down on the server: 3 contributions for 3 members, m1's being
        // 2000. A second record from the double click would make 4.
        c1->click();
        c1->click();
        QTRY_VERIFY(!p->findChild<QPushButton *>(QStringLiteral("cotiser_m1")));
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m2")));
        {
            // The paid row is as tall as the rows still holding a button.
            auto *t = p->findChild<QTableWidget *>(QStringLiteral("membresTour"));
            QVERIFY(t && t->rowCount() >= 2);
            QCOMPARE(cellule(t, 0, 3), QStringLiteral("A cotisé"));
            for (int r = 1; r < t->rowCount(); ++r)
                QCOMPARE(t->rowHeight(r), t->rowHeight(0));
            // Nothing paid out yet: no blank column for a proof.
            auto *historique = p->findChild<QTableWidget *>(QStringLiteral("tableHistorique"));
            QVERIFY(historique && historique->isColumnHidden(3));
            // The width is waited for because the layout follows the resize, and a picture taken
            // too early would show the former size. A failed check inside the lambda marks the
            // test as failed but only leaves the lambda, so the remaining sizes are still tried.
            pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
                nav.resize(taille);
                QTRY_COMPARE(p->width(), taille.width());
                QVERIFY(pages::capturer(&nav, QStringLiteral("tontine_tour_un_paye") + suffixe));
            });
            nav.resize(1280, 800);
        }
        attendre(p->cotiser(QStringLiteral("m2")));
        QTRY_VERIFY(!p->findChild<QPushButton *>(QStringLiteral("cotiser_m2")));

        // Offline: queued, sent on reconnection.
        m_serveur->suspendre();
        // The server is cut at this point, yet the member's button must still go once the
        // contribution is made: the page counts what waits in the queue like what was sent.
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m3")));
        attendre(p->cotiser(QStringLiteral("m3")));
        QTRY_VERIFY(!p->findChild<QPushButton *>(QStringLiteral("cotiser_m3")));
        m_serveur->reprendre();
        // The offline state is cleared by hand so that the synchronisation tries the server at
        // once. designationSansReponse gets past the same state by moving the clock forward
        // instead.
        Local::effacerHorsLigne();
        attendre(Local::synchroniser());
        // One contribution per member is expected, made in three ways: by clicks, by a direct call
        // and from the offline queue. Each must name its cycle and its tour in "details",
        // whichever way it took.
        int cotisations = 0;
        for (const Json &mv : m_serveur->lignes("mouvements"))
            if (json::texte(mv, "type") == QLatin1String("cotisation_tontine")) {
                ++cotisations;
                QCOMPARE(json::texte(mv["details"], "tontine_id"), QStringLiteral("t1"));
                QCOMPARE(mv["details"]["tour"], Json(1));
                if (json::texte(mv, "membre_id") == QLatin1String("m1"))
                    QCOMPARE(mv["montant"].get<double>(), 2000.0);
            }
        QCOMPARE(cotisations, 3);

        // The payout: its dialog, then the proof saved as PDF.
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("verser")));
        QCOMPARE(p->findChild<QPushButton *>(QStringLiteral("verser"))->text(),
            QStringLiteral("Verser 4 000,00 USD au bénéficiaire"));
        QString texteDialogue;
        // The answer to a dialog is registered before the call that opens it, because attendre()
        // only returns once the dialog has been closed. The texts are joined with a bar so that a
        // sentence is found inside one label and not across two neighbours.
        dialogues_test::quand(QStringLiteral("dialogueVersement"), [&nav, &texteDialogue](QDialog *d) {
            for (QLabel *l : d->findChildren<QLabel *>())
                texteDialogue += l->text() + QLatin1Char('|');
            pages::capturer(d, QStringLiteral("tontine_versement"));
            d->accept();
            Q_UNUSED(nav);
        });
        // The choice of PDF starts the saving, and the sheet is closed 300 ms later through its
        // "terminer" button, or rejected if that button is not there. Left open, the sheet would
        // keep verser() from ending. With d as the timer's context, the closing is dropped if the
        // dialog is destroyed before then.
        dialogues_test::quand(QStringLiteral("feuillePartage"), [](QDialog *d) {
            if (auto *pdf = d->findChild<QAbstractButton *>(QStringLiteral("option_PDF")))
                pdf->click();
            QTimer::singleShot(300, d, [d] {
                if (auto *fin = d->findChild<QAbstractButton *>(QStringLiteral("terminer")))
                    fin->click();
                else
                    d->reject();
            });
        });
        attendre(p->verser());
        QVERIFY(texteDialogue.contains(QStringLiteral("À 1. Awa Mbuyi : 4 000,00 USD.")));
        QCOMPARE(bureau->enregistres.size(), 1);
        QVERIFY(bureau->enregistres[0].endsWith(QStringLiteral(".pdf")));
        QVERIFY(QFile::exists(bureau->enregistres[0]));
        attendre(Local::synchroniser());
        // The flag is needed because the loop would pass without checking anything if the payout
        // were missing. The amount is 4 hands × 1000, with no fee and no bid to take off, paid in
        // cash from k1, the only box.
        bool verse = false;
        for (const Json &mv : m_serveur->lignes("mouvements"))
            if (json::texte(mv, "type") == QLatin1String("versement_tontine")) {
                verse = true;
                QCOMPARE(mv["montant"].get<double>(), 4000.0);
                QCOMPARE(json::texte(mv, "caisse_id"), QStringLiteral("k1"));
                QCOMPARE(json::texte(mv["details"], "canal"), QStringLiteral("especes"));
                QCOMPARE(mv["details"]["tour"], Json(1));
            }
        QVERIFY(verse);
        // The label is waited for by itself first, so that the next wait does not read the text of
        // a null pointer. It is looked up again on each try because the page is redrawn after the
        // payout. The date is one month after 31 January, brought back to the last day of
        // February.
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("titreTour")));
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("titreTour"))
                        ->text()
                        .startsWith(QStringLiteral("Tour 2 sur 4 · prévu le 28/02/2026")));
        // The proof's button carries the number of the tour paid, and the history column hidden
        // while nothing was paid out is now shown.
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("preuve_1")));
        auto *historique = p->findChild<QTableWidget *>(QStringLiteral("tableHistorique"));
        QVERIFY(!historique->isColumnHidden(3));
        QCOMPARE(historique->horizontalHeaderItem(3)->text(), QStringLiteral("Preuve"));

        // The cycle's report card, and its report saved as PDF.
        auto *rapport = p->findChild<QWidget *>(QStringLiteral("rapportCycle"));
        QVERIFY(rapport);
        // 16 000 is the whole cycle, 4 tours of 4000, and not what has been collected so far. The
        // next tour named by the card must agree with the title checked above, number 2 on
        // 28/02/2026.
        QStringList chiffres;
        for (QLabel *l : rapport->findChildren<QLabel *>())
            chiffres << l->text();
        QVERIFY(chiffres.contains(QStringLiteral("Attendu sur le cycle")));
        QVERIFY(chiffres.contains(QStringLiteral("16 000,00 USD")));
        QVERIFY(chiffres.contains(QStringLiteral("n° 2 · 28/02/2026")));
        dialogues_test::quand(QStringLiteral("feuillePartage"), [](QDialog *d) {
            if (auto *pdf = d->findChild<QAbstractButton *>(QStringLiteral("option_PDF")))
                pdf->click();
            QTimer::singleShot(300, d, [d] {
                if (auto *fin = d->findChild<QAbstractButton *>(QStringLiteral("terminer")))
                    fin->click();
                else
                    d->reject();
            });
        });
        // The cast is not checked at run time: it relies on the widget named "rapportCycle" being
        // a RapportCycleCarte. If the name moved to a wrapper around the card, this call would be
        // undefined behaviour.
        attendre(static_cast<RapportCycleCarte *>(rapport)->partager());
        QCOMPARE(bureau->enregistres.size(), 2);
        QVERIFY(bureau->enregistres[1].contains(QStringLiteral("Rapport tontine - Likelemba")));
        QVERIFY(QFile::exists(bureau->enregistres[1]));
        QVERIFY(pages::capturer(&nav, QStringLiteral("tontine_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("tontine_page")));
        // The recording desk is taken out before the temporary folder it writes to is deleted with
        // the locals of the test.
        ui::definirBureau(nullptr);
    }

    // Auction: the winner and an empty bid send 0; designation failure.
    void enchere()
    {
        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z", "enchere");
        m_serveur->semer("tontines", cycle);
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snapTontine());
        ui::Navigateur nav;
        auto *p = pages::ouvrirRacine(nav, new TontinePage(org, cycle), {1280, 800});
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("designer")));
        // Only the member is chosen and the bid is left empty; the server is then expected to hold
        // a bid of 0, not a missing value.
        dialogues_test::quand(QStringLiteral("dialogueEnchere"), [](QDialog *d) {
            d->findChild<QRadioButton *>(QStringLiteral("membre_m2"))->setChecked(true);
            d->accept();
        });
        attendre(p->designer());
        const Json tours = m_serveur->lignes("tontine_tours");
        QCOMPARE(tours.size(), size_t(1));
        QCOMPARE(json::texte(tours[0], "beneficiaire_id"), QStringLiteral("m2"));
        QCOMPARE(tours[0]["enchere"].get<double>(), 0.0);

        // Priority without an adopted decision: the message and no call.
        const Json prio = cycleTontine("t2", "Prio", "2026-01-02T00:00:00Z", "priorite");
        m_serveur->semer("tontines", prio);
        auto *q = new TontinePage(org, prio);
        nav.empiler(q);
        pages::zoneMessages(q);
        QTRY_VERIFY(q->findChild<QPushButton *>(QStringLiteral("designer")));
        // The journal still holds the designation of the first cycle. Without this clearing, the
        // check that no call was made for the priority cycle would fail on that earlier one.
        m_serveur->viderJournal();
        attendre(q->designer());
        QVERIFY(pages::messages(q).contains(tontine::kSansDecision));
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/designer_beneficiaire")).isEmpty());

        // The server refuses: the message, occupe cleared.
        m_serveur->retirerProcedure(QStringLiteral("designer_beneficiaire"));
        // With the procedure withdrawn the server still answers, but with an error. That is a
        // different case from a cut connection, so the sentence shown must not send the user to
        // check the network.
        const Json fixe = cycleTontine("t3", "Fixe", "2026-01-03T00:00:00Z");
        m_serveur->semer("tontines", fixe);
        auto *r = new TontinePage(org, fixe);
        nav.empiler(r);
        pages::zoneMessages(r);
        QTRY_VERIFY(r->findChild<QPushButton *>(QStringLiteral("designer")));
        attendre(r->designer());
        QVERIFY(!r->occupe());
        // The four conditions must hold for one and the same message: the right opening, no
        // mention of the connection, a final full stop and no doubled one. The doubled stop would
        // come from adding one to a server sentence that already ends with its own.
        bool echec = false;
        for (const QString &m : pages::messages(r))
            // The server answered: the connection is not named, one full stop.
            echec |= m.startsWith(QStringLiteral("Désignation impossible : "))
                && !m.contains(QStringLiteral("connexion Internet")) && m.endsWith(u'.')
                && !m.contains(QStringLiteral(".."));
        QVERIFY(echec);
    }

    // A designation whose answer is lost (the connection cut before the
    // server did anything): the tour's card says so and its button sends it
    // again with the same key and the same choices, at once in the same run;
    // after a restart (the bid, an amount, is never stored) through the
    // auction dialog holding the member chosen, the bid typed again. The
    // server then designates once.
    void designationSansReponse_data()
    {
        QTest::addColumn<bool>("redemarrage");
        QTest::newRow("même session") << false;
        QTest::newRow("après redémarrage") << true;
    }
    void designationSansReponse()
    {
        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z", "enchere");
        m_serveur->semer("tontines", cycle);
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snapTontine());
        ui::Navigateur nav;
        auto *p = pages::ouvrirRacine(nav, new TontinePage(org, cycle), {1280, 800});
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("designer")));
        // The cut hits the designation call alone, so the rest of the page goes on working. It
        // serves once: the second attempt below goes through without anything being removed.
        serveur_test::Panne coupee;
        coupee.genre = serveur_test::Panne::Genre::Coupure;
        coupee.chemin = QStringLiteral("/rpc/designer_beneficiaire");
        m_serveur->injecter(coupee);
        dialogues_test::quand(QStringLiteral("dialogueEnchere"), [](QDialog *d) {
            d->findChild<QRadioButton *>(QStringLiteral("membre_m2"))->setChecked(true);
            d->findChild<QLineEdit *>(QStringLiteral("enchere"))->setText(QStringLiteral("300"));
            d->accept();
        });
        attendre(p->designer());
        // The server has no row for the tour, but the page cannot know that: all it has is a call
        // without an answer. Hence the card saying that the designation is pending and a button
        // that sends it again instead of starting a new one.
        QVERIFY(m_serveur->lignes("tontine_tours").empty());
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("designationEnAttente")));
        QCOMPARE(
            p->findChild<QPushButton *>(QStringLiteral("designer"))->text(), QStringLiteral("Renvoyer la désignation"));
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            nav.resize(taille);
            QTRY_COMPARE(p->width(), taille.width());
            QVERIFY(pages::capturer(&nav, QStringLiteral("tontine_designation_sans_reponse") + suffixe));
        });
        nav.resize(1280, 800);

        // Once the network is back (the offline period a cut connection
        // opens has passed), the button sends it again.
        Horloge::avancer(60);
        QFETCH(bool, redemarrage);
        // Stays false when no dialog is expected, which lets one comparison with "redemarrage"
        // serve both rows. It is shared because the registered answer keeps its own hold on it.
        auto membreRepris = std::make_shared<bool>(false);
        if (redemarrage) {
            // The restart concerns the application's state; the page object p is kept and used
            // again. The bid was held in memory only, so the dialog must open once more, with m2
            // already ticked and the amount to type.
            m_env->redemarrer();
            dialogues_test::quand(QStringLiteral("dialogueEnchere"), [membreRepris](QDialog *d) {
                *membreRepris = d->findChild<QRadioButton *>(QStringLiteral("membre_m2"))->isChecked();
                d->findChild<QLineEdit *>(QStringLiteral("enchere"))->setText(QStringLiteral("300"));
                d->accept();
            });
        }
        // The difference in the number of dialogs seen tells the two cases apart: 0 in the same
        // run, where everything is still known, and 1 after the restart, where the bid is asked
        // again.
        const int dialogues = dialogues_test::vus();
        attendre(p->designer());
        QCOMPARE(dialogues_test::vus() - dialogues, redemarrage ? 1 : 0);
        QCOMPARE(*membreRepris, redemarrage);
        const Json tours = m_serveur->lignes("tontine_tours");
        QCOMPARE(tours.size(), size_t(1));
        QCOMPARE(json::texte(tours[0], "beneficiaire_id"), QStringLiteral("m2"));
        QCOMPARE(tours[0]["enchere"].get<double>(), 300.0);
        // The journal keeps the cut call too, so two are expected for one row on the server. Both
        // must carry the same key: with a new key, the second would be another designation to the
        // server and not a repeat of the first.
        const auto appels = m_serveur->journal(QStringLiteral("/rpc/designer_beneficiaire"));
        QCOMPARE(appels.size(), 2);
        QCOMPARE(json::texte(json::decoder(appels[1].corps.toStdString()), requetes::kParametre),
            json::texte(json::decoder(appels[0].corps.toStdString()), requetes::kParametre));
        // Once the answer has come nothing may stay pending, or the page would go on offering to
        // send again a designation already made.
        QVERIFY(!requetes::enAttente(tontine::kDesignation, QStringLiteral("t1")));
        QTRY_VERIFY(!p->findChild<QLabel *>(QStringLiteral("designationEnAttente")));
    }

    // With a mobile-money and a bank box, the contribution asks which box
    // received it: the proof is queued ahead of its movement, an invalid
    // capture queues nothing; the payout's capture is checked the same way.
    void paiementExterne()
    {
        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z");
        m_serveur->semer("tontines", cycle);
        // Tour 1 is designated from the start because the end of the test needs the payout button,
        // which is not offered without a beneficiary.
        m_serveur->semer("tontine_tours",
            Json{{"id", "tt1"}, {"organisation_id", u8(kOrgTontine)}, {"tontine_id", "t1"}, {"numero", 1},
                {"beneficiaire_id", "m2"}, {"enchere", 0}, {"frais", 0}});
        Json snap = snapTontine();
        snap["caisses"].push_back(Json{{"id", "k2"}, {"organisation_id", u8(kOrgTontine)}, {"nom", "M-Pesa du groupe"},
            {"type", "mobile_money"}, {"operateur", "M-Pesa"}});
        snap["caisses"].push_back(
            Json{{"id", "k3"}, {"organisation_id", u8(kOrgTontine)}, {"nom", "Rawbank"}, {"type", "banque"}});
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snap);
        ui::Navigateur nav;
        auto *p = pages::ouvrirRacine(nav, new TontinePage(org, cycle), {1280, 800});
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m2")));

        // The box is clicked before anything is typed: the fields for the reference and the
        // message belong to the kind of box chosen, and they are checked for only after the click.
        // The caller accepts the dialog itself, which leaves it time to take a picture.
        const auto saisir = [](QDialog *d, const QString &caisse, const QString &ref, const QString &sms) {
            auto *s = d->findChild<SelecteurPaiement *>();
            QVERIFY(s);
            d->findChild<QAbstractButton *>(QStringLiteral("caisse_") + caisse)->click();
            QVERIFY(s->champs());
            s->champs()->ref()->setText(ref);
            s->champs()->sms()->setPlainText(sms);
        };
        // Out of reach: what is queued stays in the queue to be read.
        m_serveur->suspendre();
        // The queue is measured first and the entries are read relative to this size, so the test
        // does not depend on what may already be waiting. One contribution through mobile money
        // adds two entries: the proof at avant, then the movement at avant + 1.
        const size_t avant = Local::file().size();
        dialogues_test::quand(QStringLiteral("dialogueCotisation"), [&](QDialog *d) {
            saisir(d, QStringLiteral("k2"), QStringLiteral("MP2612ab"),
                QStringLiteral("Vous avez reçu 1000 USD, réf. MP2612AB"));
            pages::capturer(d, QStringLiteral("tontine_cotisation_mobile"));
            d->accept();
        });
        attendre(p->cotiser(QStringLiteral("m2")));
        // The order matters because the movement refers to the proof through "groupe_paiement",
        // which holds the proof's id. Sent in the order of the queue, the proof comes before the
        // movement that names it.
        const Json file = Local::file();
        QCOMPARE(file.size(), avant + 2);
        QCOMPARE(json::texte(file[avant], "type"), QStringLiteral("preuve"));
        QCOMPARE(json::texte(file[avant + 1], "type"), QStringLiteral("mouvements"));
        const Json preuve = file[avant]["preuve"];
        const Json mv = file[avant + 1]["mouvements"][0];
        QCOMPARE(json::texte(mv, "caisse_id"), QStringLiteral("k2"));
        QCOMPARE(mv["montant"].get<double>(), 1000.0);
        QCOMPARE(json::texte(mv["details"], "canal"), QStringLiteral("mobile_money"));
        QCOMPARE(json::texte(mv["details"], "operateur"), QStringLiteral("M-Pesa"));
        // Typed as "MP2612ab", the reference is recorded in capitals, as it stands in the
        // operator's message.
        QCOMPARE(json::texte(mv["details"], "reference"), QStringLiteral("MP2612AB"));
        QCOMPARE(json::texte(mv["details"], "groupe_paiement"), json::texte(preuve, "id"));
        QCOMPARE(mv["details"]["tour"], Json(1));
        QCOMPARE(mv["details"].begin().key(), std::string("canal"));

        // A reference too short: its message, nothing queued, the button back.
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m3")));
        dialogues_test::quand(QStringLiteral("dialogueCotisation"), [&](QDialog *d) {
            saisir(d, QStringLiteral("k2"), QStringLiteral("AB"), QString());
            d->accept();
        });
        attendre(p->cotiser(QStringLiteral("m3")));
        // Neither the proof nor the movement was added. A refusal that came after the proof had
        // been queued would leave a proof without its movement, and the size would be avant + 1.
        QCOMPARE(Local::file().size(), avant + 2);
        QVERIFY(pages::messages(p).contains(
            QStringLiteral("Indique le numéro de la transaction Mobile Money (au moins 4 caractères).")));
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m3"))->isEnabled());

        // A bank payout without its proof: refused before anything is queued.
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("verser")));
        // The reference is long enough this time, but there is neither photo nor bank message, and
        // a bank operation needs one of them. The payout is offered although only m2's
        // contribution is recorded: it does not wait for the other members.
        dialogues_test::quand(QStringLiteral("dialogueVersement"), [&](QDialog *d) {
            saisir(d, QStringLiteral("k3"), QStringLiteral("VIR-0042"), QString());
            pages::capturer(d, QStringLiteral("tontine_versement_banque"));
            d->accept();
        });
        attendre(p->verser());
        QCOMPARE(Local::file().size(), avant + 2);
        QVERIFY(pages::messages(p).contains(
            QStringLiteral("Opération bancaire : joins la preuve (photo du bordereau ou message de la banque).")));
    }

    // The new-cycle form: empty from the list; launched with a previous
    // cycle, prefilled, created through the server with its fee and rule;
    // the failures of either call.
    void nouvelleTontine()
    {
        const Json precedent = cycleTontine("t0", "Cycle 1", "2025-01-01T00:00:00Z", "fixe", "terminee");
        m_serveur->semer("tontines", precedent);
        const Json org = pages::semerOrg(
            Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}, {"devise_reference", "USD"}}, snapTontine());
        ui::Navigateur nav;
        auto *liste = new TontinesPage(org);
        nav.definirRacine(liste);
        pages::zoneMessages(&nav, pages::Annonces::oui);
        pages::montrer(&nav, {1280, 800});
        QTRY_VERIFY(liste->findChild<QPushButton *>(QStringLiteral("nouvelleTontine")));
        liste->findChild<QPushButton *>(QStringLiteral("nouvelleTontine"))->click();
        // The click opens the page through the navigator, so the current page is asked for again
        // on each try until it is the form.
        QTRY_VERIFY(qobject_cast<NouvelleTontinePage *>(nav.courante()));
        auto *vide = qobject_cast<NouvelleTontinePage *>(nav.courante());
        QTRY_VERIFY(vide->findChild<QTableWidget *>(QStringLiteral("participants")));
        QVERIFY(vide->formulaire().participants.isEmpty());
        QVERIFY(vide->findChild<QLineEdit *>(QStringLiteral("nom"))->text().isEmpty());
        QVERIFY(vide->findChild<QPushButton *>(QStringLiteral("creer"))->text() == QStringLiteral("Créer la tontine"));
        // Escape leaves without creating.
        QTest::keyClick(vide, Qt::Key_Escape);
        QTRY_COMPARE(nav.courante(), static_cast<ui::Page *>(liste));

        auto *p = new NouvelleTontinePage(org, true, QStringLiteral("Cycle 2"), precedent);
        // The text "rien" marks a page that has not closed yet. It differs from true and from an
        // empty value, so it can be checked later that a refusal left the form open.
        auto resultat = std::make_shared<QVariant>(QStringLiteral("rien"));
        // The coroutine is started and not waited for: it stays suspended until the form closes,
        // while the test goes on with the page. It holds its own share of the result, which it may
        // still write after the test's variables are gone.
        pousserVers(&nav, p, resultat);
        auto *table = static_cast<QTableWidget *>(nullptr);
        // The table is assigned inside the condition, so once the wait succeeds the pointer is the
        // one found by the last try. The second pair of parentheses marks the assignment as
        // intended.
        QTRY_VERIFY((table = p->findChild<QTableWidget *>(QStringLiteral("participants"))));
        QCOMPARE(p->formulaire().participants, (QStringList{"m1", "m1", "m2", "m3"}));
        QCOMPARE(p->findChild<QLineEdit *>(QStringLiteral("montant"))->text(), QStringLiteral("1 000,00"));
        QCOMPARE(
            p->findChild<QLineEdit *>(QStringLiteral("retard"))->text(), QStringLiteral("Pénalité de 5 % par semaine"));
        // m1 holds the first two places of the list, hence tours 1 and 2 on a single row. The
        // summary counts the same list in two ways, 3 different members and 4 hands, and the
        // number of tours follows the hands.
        QCOMPARE(cellule(table, 0, 1), QStringLiteral("Tour(s) n° 1, 2"));
        QCOMPARE(p->findChild<QLabel *>(QStringLiteral("resumeParticipants"))->text(),
            QStringLiteral("Participants : 3 membres, 4 mains (donc 4 tours)"));
        // Keyboard: Space unticks the selected member, + gives it back a hand.
        table->setFocus();
        // Row 2 is m3. Space takes its only hand away and + puts it back at the end of the list,
        // which happens to be its former place, so the order is the same as at the start.
        table->setCurrentCell(2, 1);
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(p->formulaire().participants, (QStringList{"m1", "m1", "m2"}));
        QTest::keyClick(table, Qt::Key_Plus);
        QCOMPARE(p->formulaire().participants, (QStringList{"m1", "m1", "m2", "m3"}));
        QVERIFY(pages::capturer(&nav, QStringLiteral("nouvelle_tontine")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("nouvelle_tontine")));

        // A fee that does not read is refused; mended, the cycle is launched
        // and the refusal does not stay over it.
        auto *frais = p->findChild<QLineEdit *>(QStringLiteral("frais"));
        auto *creer = p->findChild<QPushButton *>(QStringLiteral("creer"));
        frais->setText(QStringLiteral("cinq cents"));
        creer->setFocus();
        QTest::keyClick(creer, Qt::Key_Return);
        // The expected sentence is asked of lectureMontant and not written out here, so a change
        // of wording does not break the test; only its opening, which names the field, is fixed.
        const QString refusFrais = tontine::lectureMontant(p->formulaire(), QStringLiteral("frais"), frais->text());
        QVERIFY(refusFrais.startsWith(QStringLiteral("Frais : ")));
        QTRY_VERIFY(pages::messages(&nav).contains(refusFrais));
        QCOMPARE(*resultat, QVariant(QStringLiteral("rien")));

        // Created with its fee and rule; Enter on the main button.
        frais->setText(QStringLiteral("500"));
        creer->setFocus();
        QTest::keyClick(creer, Qt::Key_Return);
        // The form closes with true, which is how the page that opened it learns that a cycle was
        // created.
        QTRY_COMPARE(*resultat, QVariant(true));
        QTRY_VERIFY(!pages::messages(&nav).contains(refusFrais));
        QVERIFY(pages::capturer(&nav, QStringLiteral("tontine_lancee_sans_refus")));
        // The cycles created by the form, without the finished one seeded at the start. It reads
        // the server again at each call: one cycle after the first launch, two after the next.
        const auto nouveaux = [this]() {
            Json r = Json::array();
            for (const Json &c : m_serveur->lignes("tontines"))
                if (json::texte(c, "id") != QLatin1String("t0"))
                    r.push_back(c);
            return r;
        };
        const Json cycles = nouveaux();
        QCOMPARE(cycles.size(), size_t(1));
        QCOMPARE(json::texte(cycles[0], "nom"), QStringLiteral("Cycle 2"));
        QCOMPARE(json::texte(cycles[0], "statut"), QStringLiteral("active"));
        QCOMPARE(cycles[0]["participants"], Json::array({"m1", "m1", "m2", "m3"}));
        QCOMPARE(cycles[0]["frais"].get<double>(), 500.0);
        QCOMPARE(json::texte(cycles[0]["regles"], "retard"), QStringLiteral("Pénalité de 5 % par semaine"));
        // The cycle starts today: the participants, the amount and the rule are taken from the
        // previous cycle, but not its start date.
        QCOMPARE(json::texte(cycles[0], "date_debut"), credits::jour(credits::aujourdhui()));

        // The settings refused: the notice, and the opener still gets true.
        m_serveur->retirerProcedure(QStringLiteral("parametrer_tontine"));
        // Creating the cycle and recording its settings are two calls, and only the second fails
        // here. The cycle exists by then, so the form must still close with true; staying open
        // would invite the user to create it a second time. The notice says that the settings are
        // missing.
        auto *q = new NouvelleTontinePage(org, true, QStringLiteral("Cycle 3"), precedent);
        // A new variant and not a new value in the old one: each pushed page writes to the result
        // it was given, and the former one stays out of reach of this step.
        resultat = std::make_shared<QVariant>(QStringLiteral("rien"));
        pousserVers(&nav, q, resultat);
        QTRY_VERIFY(q->findChild<QTableWidget *>(QStringLiteral("participants")));
        attendre(q->creer());
        QTRY_COMPARE(*resultat, QVariant(true));
        QTRY_VERIFY(pages::messages(&nav).contains(tontine::kNoticeParametrage));
        QCOMPARE(nouveaux().size(), size_t(2));

        // The server refuses the creation: its sentence, the button enabled
        // again, the page still open.
        m_serveur->retirerProcedure(QStringLiteral("creer_tontine"));
        // The creation itself fails now, so nothing exists on the server for this form. It must
        // stay open with its button enabled and its result untouched, which lets the user try
        // again with what was typed.
        auto *r = new NouvelleTontinePage(org, true, QStringLiteral("Cycle 4"), precedent);
        resultat = std::make_shared<QVariant>(QStringLiteral("rien"));
        pousserVers(&nav, r, resultat);
        QTRY_VERIFY(r->findChild<QTableWidget *>(QStringLiteral("participants")));
        attendre(r->creer());
        bool echec = false;
        for (const QString &m : pages::messages(&nav))
            // The server answered: the connection is not named, one full stop.
            echec |= m.startsWith(QStringLiteral("Création impossible : "))
                && !m.contains(QStringLiteral("connexion Internet")) && m.endsWith(u'.')
                && !m.contains(QStringLiteral(".."));
        QVERIFY(echec);
        QVERIFY(r->findChild<QPushButton *>(QStringLiteral("creer"))->isEnabled());
        QVERIFY(!r->occupe());
        QCOMPARE(*resultat, QVariant(QStringLiteral("rien")));
        // The messenger is global and outlives nav, a local of this test. The tests that ask for
        // pages::Annonces::oui clear it at their end so that the next one does not find it set.
        appli::messager = nullptr;
    }

    // The participants' table in the light and the dark palette at
    // 1280 × 800: every column named, the member's box in the member's cell
    // and the buttons changing the hands in the hands' cell, filled where a
    // member takes part.
    void participants()
    {
        const Json precedent = cycleTontine("t0", "Cycle 1", "2025-01-01T00:00:00Z", "fixe", "terminee");
        const Json org = pages::semerOrg(
            Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}, {"devise_reference", "USD"}}, snapTontine());
        // Each palette gets a navigator and a form of its own, built after the style is applied,
        // so that no widget keeps colours from the other round.
        for (const QString &cle : {QStringLiteral("clair"), QStringLiteral("sombre")}) {
            theme::pal = theme::palettes().value(cle);
            ui::appliquerStyle(theme::pal, 1.0);
            ui::Navigateur nav;
            auto *p = pages::ouvrirRacine(
                nav, new NouvelleTontinePage(org, true, QStringLiteral("Cycle 2"), precedent), {1280, 800});
            QTableWidget *table = nullptr;
            QTRY_VERIFY((table = p->findChild<QTableWidget *>(QStringLiteral("participants"))));
            table->setFocus();
            // Row 2 is m3; unticking it gives the table both cases at once, members who take part
            // and one who does not. The checks below compare the two.
            table->setCurrentCell(2, 0);
            QTest::keyClick(table, Qt::Key_Space);
            QCOMPARE(p->formulaire().participants, (QStringList{"m1", "m1", "m2"}));
            QStringList entetes;
            for (int c = 0; c < table->columnCount(); ++c)
                entetes << table->horizontalHeaderItem(c)->text();
            QCOMPARE(entetes, (QStringList{"Membre", "Tours", "Mains"}));
            QCOMPARE(cellule(table, 0, 0), QStringLiteral("1. Awa Mbuyi"));
            QCOMPARE(table->item(0, 0)->checkState(), Qt::Checked);
            QCOMPARE(table->item(2, 0)->checkState(), Qt::Unchecked);
            QCOMPARE(cellule(table, 0, 2), QStringLiteral("2"));
            // The count is the text of the cell's item while the buttons are a widget laid over
            // the same cell, each named after its member. For the member unticked there is no
            // widget at all, so no button could act on a hand that does not exist.
            QVERIFY(table->cellWidget(0, 2)->findChild<QToolButton *>(QStringLiteral("plus_m1")));
            QVERIFY(!table->cellWidget(2, 2));
            // The count shows left of its buttons.
            const QRect boutons =
                table->cellWidget(0, 2)->findChild<QToolButton *>(QStringLiteral("moins_m1"))->geometry();
            // Text and buttons share the cell without knowing of each other, so the room is
            // measured: the width of "2" plus 8 pixels must end before the left edge of the first
            // button.
            QVERIFY(table->fontMetrics().horizontalAdvance(QStringLiteral("2")) + 8 < boutons.left());
            // The three columns fill the width exactly. Less would leave an empty band on the
            // right, more would bring a horizontal scroll bar.
            const int largeurs = table->columnWidth(0) + table->columnWidth(1) + table->columnWidth(2);
            QCOMPARE(largeurs, table->viewport()->width());
            QVERIFY(pages::entetesEntieres(table));
            // The unticked member's buttons, taken off, go before the picture.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(pages::capturer(&nav, QStringLiteral("nouvelle_tontine_%1_1280x800").arg(cle)));
        }
        // The palette and the style are global: the light ones are put back so that the tests and
        // pictures that follow do not come out dark.
        theme::pal = theme::palettes().value(QStringLiteral("clair"));
        ui::appliquerStyle(theme::pal, 1.0);
    }

    // The management card: a replacement with its motive, recorded in the
    // history; cancelling calls nothing; a server without the procedure.
    void gestion()
    {
        // m4 is a member of the group, on the server and in the local copy, but not a participant
        // of the cycle. It is the one who can come in, and it must be absent from the list of
        // those who can leave.
        const Json dieu{
            {"id", "m4"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 4}, {"nom_complet", "Dieudonné Mwamba"}};
        m_serveur->semer("membres", dieu);
        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z");
        m_serveur->semer("tontines", cycle);
        // Tour 1 is already designated to m1. This fixes the first place of the order, while m1's
        // second hand is still to come.
        m_serveur->semer("tontine_tours",
            Json{{"id", "tt1"}, {"organisation_id", u8(kOrgTontine)}, {"tontine_id", "t1"}, {"numero", 1},
                {"beneficiaire_id", "m1"}, {"enchere", 0}, {"frais", 0}});
        Json snap = snapTontine();
        snap["m"].push_back(dieu);
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snap);
        ui::Navigateur nav;
        auto *p = new TontinePage(org, cycle);
        nav.definirRacine(p);
        pages::montrerAvecMessages(&nav, {1280, 800});
        QTRY_VERIFY(p->findChild<GestionCycleCarte *>());
        auto *carte = p->findChild<GestionCycleCarte *>();
        QVERIFY(carte->findChild<QPushButton *>(QStringLiteral("ordre")));
        carte->findChild<QPushButton *>(QStringLiteral("ouvrirGestion"))->click();

        // Cancelling the motive: nothing is called.
        m_serveur->viderJournal();
        // Builds an answer that picks a member by id, read from the item's user data, so that it
        // does not depend on the order or the wording of the list. The id is captured by value
        // because the answer runs after this function has returned. An id not found leaves the
        // selection as it is and still accepts.
        const auto choisir = [](const QString &id) {
            return [id](QDialog *d) {
                auto *l = d->findChild<QListWidget *>(QStringLiteral("candidats"));
                for (int i = 0; l && i < l->count(); ++i)
                    if (l->item(i)->data(Qt::UserRole).toString() == id)
                        l->setCurrentRow(i);
                d->accept();
            };
        };
        QStringList offerts;
        // The member leaving, then the one coming in: the same dialog twice.
        dialogues_test::quandTourATour(QStringLiteral("dialogueMembre"),
            {[&offerts, &choisir](QDialog *d) {
                 auto *l = d->findChild<QListWidget *>(QStringLiteral("candidats"));
                 for (int i = 0; i < l->count(); ++i)
                     offerts << l->item(i)->text();
                 pages::capturer(d, QStringLiteral("tontine_gestion_membre"));
                 choisir(QStringLiteral("m2"))(d);
             },
                choisir(QStringLiteral("m4"))});
        dialogues_test::quand(QStringLiteral("dialogueMotif"), [](QDialog *d) { d->reject(); });
        attendre(carte->remplacer());
        // m1 has one of its two hands designated: still offered.
        QCOMPARE(offerts, (QStringList{"1. Awa Mbuyi", "2. Benoît Kasa", "3. Chantal Ilunga"}));
        // The two members were chosen and only the motive was cancelled; the call must therefore
        // wait for the last dialog, with nothing sent along the way.
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/remplacer_participant")).isEmpty());

        // The replacement, with its motive.
        dialogues_test::quandTourATour(
            QStringLiteral("dialogueMembre"), {choisir(QStringLiteral("m2")), choisir(QStringLiteral("m4"))});
        dialogues_test::quand(QStringLiteral("dialogueMotif"), [](QDialog *d) {
            // The spaces around the motive are typed on purpose: the event recorded on the server
            // is expected without them.
            d->findChild<QLineEdit *>(QStringLiteral("motif"))->setText(QStringLiteral("  Départ de la ville  "));
            pages::capturer(d, QStringLiteral("tontine_gestion_motif"));
            d->accept();
        });
        // The card redrawn is checked by the old one's end, not by another
        // address: a new card may be allocated where the old one was.
        const QPointer<GestionCycleCarte> avant(carte);
        attendre(carte->remplacer());
        // m4 takes the very place of m2, third in the order, and the others do not move. Added at
        // the end instead, it would change the tour of m3 as well.
        QTRY_COMPARE(m_serveur->lignes("tontines")[0]["participants"], Json::array({"m1", "m1", "m4", "m3"}));
        QVERIFY(pages::messages(&nav).contains(QStringLiteral("Remplacement enregistré.")));
        // A single event: the attempt cancelled earlier left no trace.
        const Json evenements = m_serveur->lignes("tontine_evenements");
        QCOMPARE(evenements.size(), size_t(1));
        QCOMPARE(json::texte(evenements[0], "motif"), QStringLiteral("Départ de la ville"));

        // The history sheet shows it.
        QTRY_VERIFY(!avant && p->findChild<GestionCycleCarte *>());
        // The former card was destroyed when the page was redrawn, so the pointer is taken again
        // before it is used.
        carte = p->findChild<GestionCycleCarte *>();
        QString ligne;
        dialogues_test::quand(QStringLiteral("feuilleHistorique"), [&ligne](QDialog *d) {
            auto *l = d->findChild<QListWidget *>(QStringLiteral("evenements"));
            if (l && l->count())
                ligne = l->item(0)->text();
            pages::capturer(d, QStringLiteral("tontine_historique"));
            d->reject();
        });
        attendre(carte->historique());
        // The line starts with the kind of change and the two members, and ends with the motive.
        // What stands between them is not compared; the whole line is printed if the check fails.
        QVERIFY2(ligne.startsWith(QStringLiteral("Remplacement · 2. Benoît Kasa → 4. Dieudonné Mwamba\n")),
            qPrintable(ligne));
        QVERIFY(ligne.endsWith(QStringLiteral(" · Départ de la ville")));

        // The order and the fee dialogs, seen then cancelled.
        dialogues_test::quand(QStringLiteral("dialogueOrdre"), [](QDialog *d) {
            auto *l = d->findChild<QListWidget *>(QStringLiteral("ordre"));
            QCOMPARE(l->count(), 4);
            QCOMPARE(l->currentRow(), 1);
            QVERIFY(!d->findChild<QPushButton *>(QStringLiteral("monter"))->isEnabled());
            QTest::keyClick(l, Qt::Key_Down, Qt::AltModifier);
            QCOMPARE(l->item(2)->text(), QStringLiteral("Tour 3 : 1. Awa Mbuyi"));
            pages::capturer(d, QStringLiteral("tontine_gestion_ordre"));
            d->reject();
        });
        attendre(carte->ordre());
        dialogues_test::quand(QStringLiteral("dialogueRegles"), [](QDialog *d) {
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("retard"))->text(),
                QStringLiteral("Pénalité de 5 % par semaine"));
            pages::capturer(d, QStringLiteral("tontine_gestion_regles"));
            d->reject();
        });
        attendre(carte->parametres());
        // The journal was last cleared before the replacements, so these checks show that no order
        // and no settings were sent, neither by the cancelled dialogs nor along with the
        // replacement.
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/parametrer_tontine")).isEmpty());
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/reordonner_tontine")).isEmpty());

        // A server without the procedure.
        m_serveur->retirerProcedure(QStringLiteral("noter_tontine"));
        dialogues_test::quand(QStringLiteral("dialogueMembre"), choisir(QStringLiteral("m3")));
        dialogues_test::quand(QStringLiteral("dialogueMotif"), [](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("motif"))->setText(QStringLiteral("Pas cotisé au tour 3"));
            d->accept();
        });
        // Said in the dialog, which stays open with the motive typed.
        auto t = carte->defaillance();
        ui::DialogueSaisie *d = nullptr;
        // The coroutine is kept in t and not waited for, since it cannot end while the dialog is
        // open. The conditions are tried in order, so the error label is read only once the dialog
        // exists and is visible.
        QTRY_VERIFY((d = carte->findChild<ui::DialogueSaisie *>(QStringLiteral("dialogueMotif"))) && d->isVisible()
            && d->erreur() && d->erreur()->text() == tontine::kProcedureAbsente);
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("motif"))->text(), QStringLiteral("Pas cotisé au tour 3"));
        d->reject();
        // Only after the dialog has been rejected can the task end; waiting for it before that
        // would block the test.
        attendre(std::move(t));
        QVERIFY(pages::capturer(&nav, QStringLiteral("tontine_gestion")));
    }

    // A rule stored longer than its bound (another client, an older
    // version) is kept whole in the rules dialog; saved as it is, the
    // dialog stays open with the rule and says why, nothing sent; what is
    // pasted over the bound of another rule is left out with its sentence.
    // Shortened, the rules are saved and the dialog closes.
    void reglesTropLongues()
    {
        QString longue;
        // The sentence is 29 characters long, so the loop stops after 73 turns at 2117 characters,
        // above the bound of 2000.
        while (longue.size() < 2100)
            longue += QStringLiteral("Pénalité de 5 % par semaine. ");
        Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z");
        cycle["regles"]["retard"] = u8(longue);
        m_serveur->semer("tontines", cycle);
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snapTontine());
        ui::Navigateur nav;
        auto *p = pages::ouvrirRacine(nav, new TontinePage(org, cycle), {1280, 800});
        QTRY_VERIFY(p->findChild<GestionCycleCarte *>());
        auto *carte = p->findChild<GestionCycleCarte *>();
        m_serveur->viderJournal();
        // Started without waiting, because the dialog must stay open through a refused save. The
        // task is waited for only after the second save, which closes it.
        auto t = carte->parametres();
        ui::DialogueSaisie *d = nullptr;
        QTRY_VERIFY((d = carte->findChild<ui::DialogueSaisie *>(QStringLiteral("dialogueRegles"))) && d->isVisible());
        auto *retard = d->findChild<QLineEdit *>(QStringLiteral("retard"));
        auto *cloture = d->findChild<QLineEdit *>(QStringLiteral("cloture"));
        QCOMPARE(retard->text(), longue);
        // 2100 characters are pasted into a field that takes 2000: the first 2000 stay and the
        // notice counts the other 100. The bound works on what is typed or pasted, unlike the
        // stored rule above, which is shown whole.
        QApplication::clipboard()->setText(QString(2100, QLatin1Char('c')));
        cloture->setFocus();
        cloture->paste();
        QCOMPARE(cloture->text(), QString(2000, QLatin1Char('c')));
        QCOMPARE(ui::BorneTexte::de(cloture)->avis(),
            QStringLiteral("100 caractères laissés de côté : 2000 caractères au plus."));
        d->boutonAction()->click();
        // Saving is refused because of the stored rule, not the pasted one, which fits exactly.
        // The text is left as it is, so the user can shorten it and loses nothing.
        QTRY_COMPARE(d->erreur()->text(), bornes_textes::messageTexteTropLong(2000));
        QVERIFY(d->isVisible());
        QCOMPARE(retard->text(), longue);
        QVERIFY(pages::capturer(d, QStringLiteral("tontine_regles_trop_longues")));
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/parametrer_tontine")).isEmpty());
        retard->setText(QStringLiteral("Pénalité de 5 % par semaine"));
        d->boutonAction()->click();
        attendre(std::move(t));
        // One call in all: the refused save sent nothing and the second one sent the shortened
        // rule.
        QCOMPARE(m_serveur->journal(QStringLiteral("/rpc/parametrer_tontine")).size(), 1);
    }

    // The hub of a group whose only cycle is finished: the steps card, the
    // next cycle launched from it (prefilled, with a fee), the running
    // cycle's card and its calendar, then the cycle page's management (a
    // replacement and its history) and report.
    void accueil()
    {
        BureauInstalle bureauDeBase;
        auto b = std::make_unique<BureauEnregistreur>();
        QTemporaryDir dossier;
        b->dossier = dossier.path();
        BureauEnregistreur *bureau = b.get();
        ui::definirBureau(std::move(b));

        m_serveur->semer("tontines", cycleTontine("t0", "Cycle 1", "2025-06-01T00:00:00Z", "fixe", "terminee"));
        // The modules are active on the server and listed in the local snapshot as well, so the
        // hub finds the same ones before and after it loads.
        for (const char *code : {"tontine", "caisse"})
            m_serveur->semer("organisation_modules",
                Json{{"organisation_id", u8(kOrgTontine)}, {"module_code", code}, {"actif", true}});
        Json snap = snapTontine();
        snap["mods"] = Json::array({"tontine", "caisse"});
        const Json org =
            pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}, {"devise_reference", "USD"},
                                {"types_organisation", {{"code", "tontine"}}}},
                snap);
        ui::Navigateur nav;
        auto *hub = new OrgPage(org);
        nav.definirRacine(hub);
        pages::zoneMessages(&nav, pages::Annonces::oui);
        pages::montrer(&nav, {1280, 800});
        QTRY_VERIFY(hub->findChild<QWidget *>(QStringLiteral("etapesTontine")));
        QCOMPARE(hub->findChild<QLabel *>(QStringLiteral("titreEtapes"))->text(),
            QStringLiteral("Cycle terminé : lancer le suivant"));
        // The number comes from the cycles already there: one finished cycle makes the next one
        // number 2. The same number gives the name proposed by the form opened from this button.
        auto *lancer = hub->findChild<QPushButton *>(QStringLiteral("lancerCycle"));
        QCOMPARE(lancer->text(), QStringLiteral("Lancer le cycle 2"));
        QVERIFY(lancer->isEnabled());
        QCOMPARE(hub->findChild<QPushButton *>(QStringLiteral("cyclesPrecedents"))->text(),
            QStringLiteral("Voir les 1 cycle(s) précédent(s)"));
        QVERIFY(hub->findChild<QLabel *>(QStringLiteral("etape_1"))->property("fait").toBool());
        QVERIFY(pages::capturer(&nav, QStringLiteral("accueil_tontine_etapes")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("accueil_tontine_etapes")));

        // The next cycle, prefilled from the finished one, with a fee.
        lancer->click();
        QTRY_VERIFY(qobject_cast<NouvelleTontinePage *>(nav.courante()));
        auto *form = qobject_cast<NouvelleTontinePage *>(nav.courante());
        QTRY_VERIFY(form->findChild<QTableWidget *>(QStringLiteral("participants")));
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("nom"))->text(), QStringLiteral("Cycle 2"));
        QCOMPARE(form->formulaire().participants, (QStringList{"m1", "m1", "m2", "m3"}));
        form->findChild<QLineEdit *>(QStringLiteral("frais"))->setText(QStringLiteral("100"));
        form->findChild<QPushButton *>(QStringLiteral("creer"))->click();
        QTRY_COMPARE(nav.courante(), static_cast<ui::Page *>(hub));
        // The form closes back to the hub, which must then replace the steps by the card of the
        // running cycle on its own, without being reopened.
        QTRY_VERIFY(hub->findChild<QLabel *>(QStringLiteral("ligneTour")));
        QVERIFY(hub->findChild<QLabel *>(QStringLiteral("ligneTour"))
                    ->text()
                    .startsWith(QStringLiteral("Tour 1 sur 4 · ")));
        // The beneficiary is only foreseen, from the first place of the fixed order: no tour has
        // been designated yet.
        QCOMPARE(hub->findChild<QLabel *>(QStringLiteral("ligneBeneficiaire"))->text(),
            QStringLiteral("Bénéficiaire prévu : 1. Awa Mbuyi"));
        QCOMPARE(hub->findChild<QPushButton *>(QStringLiteral("ouvrirCycle"))->text(),
            QStringLiteral("Cotisations et désignation"));
        QVERIFY(pages::capturer(&nav, QStringLiteral("accueil_tontine_cycle")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("accueil_tontine_cycle")));
        // The cycle is picked by its name because the finished one is still among the server's
        // rows.
        Json cree;
        for (const Json &c : m_serveur->lignes("tontines"))
            if (json::texte(c, "nom") == QLatin1String("Cycle 2"))
                cree = c;
        QCOMPARE(cree["frais"].get<double>(), 100.0);

        // The calendar.
        int tours = 0;
        // The calendar is opened by a click and not by a task the test could wait for, so the
        // number of rows serves as the signal: it stays 0 until the sheet is seen. Four rows are
        // expected, one per tour.
        dialogues_test::quand(QStringLiteral("feuilleCalendrier"), [&tours](QDialog *d) {
            tours = d->findChild<QTableWidget *>(QStringLiteral("tableCalendrier"))->rowCount();
            pages::capturer(d, QStringLiteral("accueil_tontine_calendrier"));
            d->reject();
        });
        hub->findChild<QPushButton *>(QStringLiteral("calendrier"))->click();
        QTRY_COMPARE(tours, 4);

        // The cycle page: a replacement with its motive, seen in the history.
        hub->findChild<QPushButton *>(QStringLiteral("ouvrirCycle"))->click();
        QTRY_VERIFY(qobject_cast<TontinePage *>(nav.courante()));
        auto *page = qobject_cast<TontinePage *>(nav.courante());
        QTRY_VERIFY(page->findChild<GestionCycleCarte *>());
        auto *gestion = page->findChild<GestionCycleCarte *>();
        const auto choisir = [](const QString &id) {
            return [id](QDialog *d) {
                auto *l = d->findChild<QListWidget *>(QStringLiteral("candidats"));
                for (int i = 0; l && i < l->count(); ++i)
                    if (l->item(i)->data(Qt::UserRole).toString() == id)
                        l->setCurrentRow(i);
                d->accept();
            };
        };
        // m3 leaves and m2 comes in although it already takes part: a member may take over a
        // further hand. In gestion the newcomer was from outside the cycle.
        dialogues_test::quandTourATour(
            QStringLiteral("dialogueMembre"), {choisir(QStringLiteral("m3")), choisir(QStringLiteral("m2"))});
        dialogues_test::quand(QStringLiteral("dialogueMotif"), [](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("motif"))->setText(QStringLiteral("Accord du groupe"));
            d->accept();
        });
        // Follows the old card so that the test can tell when the page has been redrawn. The
        // history is then opened from the new card, looked up again.
        const QPointer<GestionCycleCarte> avantRemplacement(gestion);
        attendre(gestion->remplacer());
        QTRY_VERIFY(!avantRemplacement && page->findChild<GestionCycleCarte *>());
        QStringList lignes;
        dialogues_test::quand(QStringLiteral("feuilleHistorique"), [&lignes](QDialog *d) {
            auto *l = d->findChild<QListWidget *>(QStringLiteral("evenements"));
            for (int i = 0; l && i < l->count(); ++i)
                lignes << l->item(i)->text();
            d->reject();
        });
        attendre(page->findChild<GestionCycleCarte *>()->historique());
        // The settings of the launch and the replacement, in the same second.
        QCOMPARE(lignes.size(), 2);
        // The two events may bear the same time, so their order is not fixed. The line is found by
        // its content and must be there exactly once.
        QVERIFY2(lignes.filter(QStringLiteral("Remplacement · 3. Chantal Ilunga → 2. Benoît Kasa\n")).size() == 1,
            qPrintable(lignes.join(QLatin1Char('|'))));

        // The report saved as PDF.
        dialogues_test::quand(QStringLiteral("feuillePartage"), [](QDialog *d) {
            // The same closing of the share sheet as in parcours: save as PDF, then finish 300 ms
            // later or reject, so that partager() can end.
            if (auto *pdf = d->findChild<QAbstractButton *>(QStringLiteral("option_PDF")))
                pdf->click();
            QTimer::singleShot(300, d, [d] {
                if (auto *fin = d->findChild<QAbstractButton *>(QStringLiteral("terminer")))
                    fin->click();
                else
                    d->reject();
            });
        });
        attendre(page->findChild<RapportCycleCarte *>()->partager());
        QCOMPARE(bureau->enregistres.size(), 1);
        QVERIFY(bureau->enregistres[0].endsWith(QStringLiteral(".pdf")));
        appli::messager = nullptr;
        ui::definirBureau(nullptr);
    }

    // A custom role beyond its ceiling: nothing queued.
    void limites()
    {
        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z");
        m_serveur->semer("tontines", cycle);
        Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snapTontine());
        // The custom role has the rights to collect, so the contribution's button is shown. The
        // refusal can then only come from the ceiling: 500 USD per operation, against the 1000
        // that m2 owes.
        org["mon_role"] = "perso";
        org["permissions"] = Json{{"epargne", true}, {"caisse", true}};
        org["limites"] = Json{{"plafonds", {{"USD", {{"operation", 500}}}}}};
        ui::Navigateur nav;
        auto *p = pages::ouvrirRacine(nav, new TontinePage(org, cycle), {1280, 800});
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m2")));
        QStringList refus;
        // The messenger is global and this one writes to refus, a local of the test; it is removed
        // again before refus goes out of scope.
        equipe::definirMessager([&refus](QObject *, const QString &texte) { refus << texte; });
        const size_t avant = Local::file().size();
        attendre(p->cotiser(QStringLiteral("m2")));
        // The queue is compared although the server can be reached: the refusal must come before
        // anything is recorded locally. One message is expected, so the user is told once.
        QCOMPARE(Local::file().size(), avant);
        equipe::definirMessager({});
        QCOMPARE(refus.size(), 1);
        QVERIFY(refus[0].startsWith(QStringLiteral("Montant au-dessus de ton plafond")));
        // The button is given back: nothing was recorded.
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m2"))->isEnabled());
    }

private:
    // Declared before the server so that, should cleanup() not run, the members are still
    // destroyed in the right order: the last declared goes first.
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
    QString m_uid;
};

// The test class is declared in this source file and uses Q_OBJECT, so the code generated by moc
// must be included at the end of the same file; without that include the program would not link.
NUVRA_TEST_MAIN(TestTontinesPages)
#include "tst_tontines_pages.moc"
