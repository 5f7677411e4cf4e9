// The accounting page on screen: the chips of the currencies and periods,
// every tab, the refresh and the export, and the road from the hub through
// the protection code to the statements, the refresh against the server and
// the PDF and workbook read back.
#include "base/empreinte.h"
#include "cash/comptabilite_vue.h"
#include "cash/ui/comptabilite_page.h"
#include "cash/ui/ecriture_manuelle_page.h"
#include "cash/cloture_periode.h"
#include "meetings/ui/reunion_page.h"
#include "core/horsligne.h"
#include "core/protection.h"
#include "engine/credits.h"
#include "organisations/moyeu.h"
#include "organisations/ui/moyeu_page.h"
#include "documents/partage.h"
#include "pages/messages.h"
#include "documents/ui/partage.h"
#include "pages/registre.h"
#include "platform/db.h"
#include "platform/lecteur_xlsx.h"
#include "platform/preferences_app.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "support/bureau_test.h"
#include "support/dialogues_test.h"
#include "support/outils.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QApplication>
#include <QClipboard>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Organisation id shared by the local fixtures and the server rows. Movements, manual entries,
// modules, members and queued operations carry it, so a row under another id counts as a
// neighbour's, which is how clotureRefuseeOperationsAutresComptes writes its "org-voisine"
// operation.
constexpr const char *kOrgCompta = "org-compta";

// CDF is the reference currency here, which is why the page opens on CDF and offers it before USD.
// The object has no proprietaire_id. The tests that sign in add the id of the account they have
// just created, on this object as on the server's row.
Json orgCompta()
{
    return Json{{"id", kOrgCompta}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"pays_code", "CD"},
        {"types_organisation", {{"code", "avec"}, {"nom", "AVEC"}}}};
}

// Dates are built from the app's own "today", so the fixtures stay in last year and this year
// whenever the tests run: in 2031, (-1, 3, 2) gives 2030-03-02. The day must exist, since an
// invalid QDate prints as an empty string; dateIllisible therefore passes its bad date as raw
// text.
QString jourCompta(int decalageAnnees, int mois, int jour)
{
    return QDate(credits::aujourdhui().year() + decalageAnnees, mois, jour).toString(Qt::ISODate);
}

// The date is used twice: as the day of the movement and, at 10:00 UTC, as its creation stamp. The
// member is fixed to m1, the one member in snapshotCompta, whose name the journal rows then show.
Json mvCompta(const char *id, const char *type, double montant, const char *devise, const QString &date)
{
    return Json{{"id", id}, {"organisation_id", kOrgCompta}, {"type", type}, {"montant", montant},
        {"devise_code", devise}, {"date_mouvement", u8(date)}, {"membre_id", "m1"},
        {"cree_le", u8(date + "T10:00:00Z")}};
}

// Savings, a fine and an expense in CDF and in USD, last year and this one.
Json mouvementsCompta()
{
    // The amounts asserted in the tests come from here. Last year's cash is 50000 + 2000 = 52000
    // in CDF and 120 + 5.5 − 20 = 105.5 in USD. This year has just u4, in USD, so CDF is empty
    // over the default period. Changing a row means working out those figures again.
    return Json::array({mvCompta("c1", "epargne", 50000, "CDF", jourCompta(-1, 3, 2)),
        mvCompta("c2", "sanction", 2000, "CDF", jourCompta(-1, 4, 5)),
        mvCompta("u1", "epargne", 120, "USD", jourCompta(-1, 2, 1)),
        mvCompta("u2", "sanction", 5.5, "USD", jourCompta(-1, 6, 10)),
        mvCompta("u3", "depense", 20, "USD", jourCompta(-1, 9, 15)),
        mvCompta("u4", "epargne", 30, "USD", jourCompta(0, 1, 1))});
}

// Builds the local copy that pages::semerOrg writes for the organisation. Tests that need manual
// entries or closings add "ecr" or "clot" to the result before seeding it. The configuration is
// empty by default, so there is no cycle start and no protection code.
Json snapshotCompta(Json cfg = Json::object())
{
    return Json{{"m", Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amina Bisimwa"}}})},
        {"mv", mouvementsCompta()}, {"mods", Json::array({"reunions", "epargne", "credit", "caisse", "sanctions"})},
        {"cfg", std::move(cfg)}};
}

// Rows are read from the model, not from the screen, so those scrolled out of sight count too. A
// missing view gives an empty list, which makes a comparison fail without a crash. Callers that
// take first() or last() need at least one row.
QStringList rangees(QWidget *p, const char *nom)
{
    auto *v = p->findChild<QListView *>(QString::fromLatin1(nom));
    QStringList l;
    if (!v)
        return l;
    for (int i = 0; i < v->model()->rowCount(); ++i)
        l << v->model()->index(i, 0).data().toString();
    return l;
}

// The search goes down from p through all its descendants, so passing a card instead of the page
// limits it to that card. A missing label and an empty one both give an empty string: expect a
// non-empty text to prove that the label is there.
QString texteCompta(QWidget *p, const char *nom)
{
    auto *l = p->findChild<QLabel *>(QString::fromLatin1(nom));
    return l ? l->text() : QString();
}

// The names come in the order findChildren returns them, and ongletsEtChoix compares that order
// whole. uneDevise relies on it as well when it takes the first name. The container named "puces"
// must exist.
QStringList puces(QWidget *p)
{
    QStringList l;
    for (auto *b : p->findChild<QWidget *>(QStringLiteral("puces"))->findChildren<ui::Puce *>())
        l << b->objectName();
    return l;
}

// The chip is looked up by name at each call, so no pointer to one is kept while the page redraws.
// The click goes through the button itself, as a user's would, rather than through the page's
// setters.
void cliquerPuce(QWidget *p, const QString &nom)
{
    p->findChild<ui::Puce *>(nom)->click();
}

// Expected amounts go through the app's own formatter, so the separators match those on screen
// without being written in the tests. The two decimals by default agree with p->decimales(),
// checked in ongletsEtChoix.
QString nombreCompta(double x, int decimales = 2)
{
    return credits::fmtd(x, decimales);
}

} // namespace

// Tests without a server seed the device with pages::semerOrg, open the page in a pages::Fenetre,
// wait for estCharge() and only then drive it. Those with a server first create the account and
// the rows, then sign in, and seed or download last. Dialogs are answered by handlers that must be
// registered before the call that opens them.
class TestComptabilitePage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each row of a data-driven one.
    // The locks and the animation preference are global to the process, so they are set here
    // whatever the previous test left. Without animations, the waits and the captures do not
    // depend on a transition in progress.
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
        Protection::verrous.clear();
        Protection::reinitialiserMemoire();
    }
    // Runs after a failed test too, so the fake desktop and the "caisse" lock that boutEnBout sets
    // do not leak into the next one. The environment goes last, so that the calls before it still
    // run inside it.
    void cleanup()
    {
        ui::definirBureau(nullptr);
        Protection::verrous.clear();
        Pref::animations.definir(true);
        m_env.reset();
    }

    // The page is registered under a name, and the hub's entry carries that same name in its page
    // field. boutEnBout looks for it there before it activates the entry.
    void registre() { QVERIFY(registre::existe(QStringLiteral("ComptabilitePage"))); }

    // Currencies not loaded (no table on the device): the reference, then
    // USD found in the entries, 2 decimals; every tab drawn; the choices
    // redraw from the data in hand.
    void ongletsEtChoix()
    {
        // "pas une date" is enough for the cycle chip to be offered, as the list of chips below
        // shows, but not for it to be used: the refusal comes at the click. With no cycle_debut at
        // all, as in uneDevise, the row has no such chip.
        const Json org = pages::semerOrg(orgCompta(), snapshotCompta(Json{{"cycle_debut", "pas une date"}}));
        pages::Fenetre f;
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        QCOMPARE(p->devisesOffertes(), (QStringList{"CDF", "USD"}));
        QCOMPARE(p->devise(), QStringLiteral("CDF"));
        QCOMPARE(p->decimales(), 2);
        QCOMPARE(puces(p),
            (QStringList{"devise_CDF", "devise_USD", "periode_cycle", "periode_annee", "periode_annee_prec",
                "periode_mois", "periode_mois_prec", "periode_libre"}));
        // The capture loops further down run over the indexes 0 to 6, so a tab added to the page
        // has to change them along with this count.
        QCOMPARE(p->onglets()->count(), 7);
        QCOMPARE(p->onglets()->tabText(5), QStringLiteral("Écritures"));
        QCOMPARE(p->periode(), QStringLiteral("annee"));

        // A cycle start that is no date: the message, nothing changed.
        cliquerPuce(p, QStringLiteral("periode_cycle"));
        QTRY_VERIFY(f.messages().contains(compta_vue::messageCycle()));
        QCOMPARE(p->periode(), QStringLiteral("annee"));
        // A checkable button can take the mark by itself when clicked. The chip is therefore
        // tested apart from periode(): after the refusal, the mark must be back on the period
        // really shown.
        QVERIFY(p->findChild<ui::Puce *>(QStringLiteral("periode_annee"))->isChecked());

        // USD over last year.
        cliquerPuce(p, QStringLiteral("devise_USD"));
        cliquerPuce(p, QStringLiteral("periode_annee_prec"));
        QCOMPARE(p->devise(), QStringLiteral("USD"));
        const int an = credits::aujourdhui().year() - 1;
        // Both ends belong to the period, from 1 January to 31 December. This leaves out u4, dated
        // the very next day, 1 January of this year.
        QCOMPARE(p->du(), QDate(an, 1, 1));
        QCOMPARE(p->au(), QDate(an, 12, 31));
        QCOMPARE(texteCompta(p, "lignePeriode"), QStringLiteral("Du 01/01/%1 au 31/12/%1 · montants en USD").arg(an));
        QCOMPARE(texteCompta(p, "texteControle"), QStringLiteral("Bilan équilibré : actif = passif."));
        // 120 + 5.5 − 20 in cash; 120 saved; result 5.5 − 20.
        QCOMPARE(rangees(p, "actif"), QStringList{"571|Caisse (espèces)|" + nombreCompta(105.5)});
        // The 120 saved leaves out u4's 30. The liabilities add up to 120 − 14.5 = 105.5, the
        // amount in cash on the other side, which is what the sentence "actif = passif" above
        // states.
        QCOMPARE(rangees(p, "passif"),
            (QStringList{"251|Épargne des membres|" + nombreCompta(120),
                "|Résultat de la période (perte)|" + nombreCompta(-14.5)}));

        p->choisirOnglet(ComptabilitePage::Resultat);
        QCOMPARE(rangees(p, "resultat"), QStringList{"|PERTE de la période|" + nombreCompta(-14.5)});
        // A property that was not set also reads as false, so this line alone would not prove a
        // loss. The row "PERTE" just before does.
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("carteResultat"))->property("gain").toBool());

        // Ctrl+Tab moves to the journal, latest first.
        QTest::keyClick(p, Qt::Key_Tab, Qt::ControlModifier);
        // The two keyboard steps, here and below, fix the order of three tabs: Resultat, then
        // Journal, then GrandLivre. Moving one of them in the page breaks this test even though
        // each tab still draws.
        QCOMPARE(p->onglets()->currentIndex(), int(ComptabilitePage::Journal));
        // The three entries are u1, u2 and u3. The two CDF movements belong to the other currency
        // and u4 to the next year. The latest is u3, of 15 September, which gives the first row
        // checked below.
        QVERIFY(texteCompta(p, "introJournal").startsWith(QStringLiteral("3 écriture(s)")));
        QCOMPARE(rangees(p, "journal").first(), QStringLiteral("15/09/%1 · OP · Dépense · Amina Bisimwa").arg(an));

        QTest::keyClick(p, Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(p->onglets()->currentIndex(), int(ComptabilitePage::GrandLivre));
        auto *comptes = p->findChild<QComboBox *>(QStringLiteral("compteLivre"));
        // The ledger opens on account 571 with nothing chosen by the user. boutEnBout relies on
        // the same default before it compares the rows around a refresh.
        QCOMPARE(comptes->currentData().toString(), QStringLiteral("571"));
        QCOMPARE(rangees(p, "clotureLivre").last(), "|Solde à la fin de la période|" + nombreCompta(105.5) + " D");
        // One row for each USD movement of the year, since each passes through cash: 120 in, 5.5
        // in, 20 out. That leaves the 105.5 on the debit side read just above.
        QCOMPARE(rangees(p, "lignesLivre").size(), 3);
        // The savings account; a currency change keeps it when moved.
        comptes->setCurrentIndex(comptes->findData(QStringLiteral("251")));
        // setCurrentIndex() changes the box without emitting activated(), which Qt keeps for a
        // choice made by the user. The signal is sent by hand so that the page learns of the
        // account as it would from a click in the list.
        emit comptes->activated(comptes->currentIndex());
        QCOMPARE(p->compteLivre(), QStringLiteral("251"));
        // The first USD movement dates from last year, so nothing comes before the period and the
        // savings account opens at zero. The zero is written without decimals, hence the plain
        // text instead of nombreCompta(0).
        QCOMPARE(rangees(p, "ouvertureLivre").first(), QStringLiteral("|Solde au début de la période|0"));

        p->choisirOnglet(ComptabilitePage::Balance);
        QVERIFY(rangees(p, "balance").first().startsWith(QStringLiteral("Classe 2 · ")));
        // These are the totals of what was moved, not of what remains: 120 + 5.5 + 20 = 145.5.
        // Each movement is debited to one account and credited to another, so the two columns must
        // be equal.
        QCOMPARE(rangees(p, "totauxBalance").last(), "|Totaux|" + nombreCompta(145.5) + "|" + nombreCompta(145.5));

        // The screenshots of every tab, light and dark, wide and narrow.
        pages::pourChaqueAffichage([&](QSize taille, const QString &suffixe) {
            // The check macros return from the function they stand in, here the lambda. A failure
            // therefore ends this size and records the test as failed, while the helper that
            // called the lambda goes on by itself.
            f.nav.resize(taille);
            // The page is built again for each display, so that what is captured was laid out for
            // this size and appearance and not carried over from the one before.
            p->reconstruire();
            for (int i = 0; i < 7; ++i) {
                p->choisirOnglet(i);
                // Gives the event loop a moment to lay out and paint the tab just chosen. Without
                // it, the capture and the check on sideways scrolling could see the geometry of
                // the previous tab.
                QTest::qWait(20);
                QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptabilite_%1%2").arg(i).arg(suffixe)));
                QVERIFY2(pages::sansDefilementLateral(&f.nav), qPrintable(QString::number(i) + suffixe));
            }
        });
        // On a desktop, no tab shifts the page sideways, and the journal and
        // the ledger scroll with the page, never inside it.
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            f.nav.resize(taille);
            p->reconstruire();
            QTRY_COMPARE(p->width(), taille.width());
            QList<int> gauches;
            for (int i = 0; i < 7; ++i) {
                p->choisirOnglet(i);
                QTRY_VERIFY(p->contenu()->isVisible());
                // Layout and move events still waiting are delivered before the position is read.
                // Otherwise the x recorded could be the one the content had under the previous
                // tab.
                QCoreApplication::processEvents();
                // The left edge is taken in the coordinates of the window, not of the parent, so a
                // shift in any widget between the two shows up too. One value is kept per tab for
                // the comparison after the loop.
                gauches << p->contenu()->mapTo(&f.nav, QPoint()).x();
                // A visible vertical bar on a list would mean that the list scrolls inside the
                // page. The lists have to be as tall as their content and leave the scrolling to
                // the page.
                for (QAbstractScrollArea *liste : p->contenu()->findChildren<QListView *>())
                    QVERIFY2(!liste->verticalScrollBar()->isVisible(), qPrintable(liste->objectName()));
                // A tab that fits shows no scroll bar.
                QVERIFY2(pages::sansDefilementInutile(&f.nav), qPrintable(QString::number(i) + suffixe));
                QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptabilite_%1%2").arg(i).arg(suffixe)));
            }
            // The seven positions must equal the first one. If one tab had, say, a scroll bar that
            // moved its content by a few pixels, its entry would differ and the page would seem to
            // jump when tabs change.
            QCOMPARE(gauches, QList<int>(7, gauches.first()));
        });
    }

    // A journal longer than the window: in a laptop's window the body stops
    // above the floating "Nouvelle écriture", which covers no amount at the
    // top or at the end of the journal; a wide window keeps the whole height.
    void boutonHorsDesMontants()
    {
        Json snap = snapshotCompta();
        // Adds thirty entries from 1000 to 2073 CDF to make the journal long. The days run from 1
        // to 28 and start again at 1 for i = 28, so they stay real days of January, in the year
        // the page shows by default.
        for (int i = 0; i < 30; ++i)
            snap["mv"].push_back(mvCompta(
                ("e" + std::to_string(i)).c_str(), "epargne", 1000 + 37 * i, "CDF", jourCompta(0, 1, 1 + i % 28)));
        const Json org = pages::semerOrg(orgCompta(), snap);
        pages::Fenetre f(nullptr, {1280, 800});
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        p->choisirOnglet(ComptabilitePage::Journal);
        auto *bouton = p->findChild<ui::BoutonFlottant *>(QStringLiteral("nouvelleEcriture"));
        QVERIFY(bouton);
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            f.nav.resize(taille);
            QTRY_COMPARE(p->width(), taille.width());
            p->choisirOnglet(ComptabilitePage::Journal);
            // Looked up again after the resize and the choice of the tab, so that the test does
            // not go through an old pointer if the page has built another button. The wait accepts
            // a null result and tries again.
            bouton = p->findChild<ui::BoutonFlottant *>(QStringLiteral("nouvelleEcriture"));
            QTRY_VERIFY(bouton && bouton->isVisible());
            QScrollBar *barre = p->defilement()->verticalScrollBar();
            // Proves that the journal overflows the window. Were the maximum 0, the two positions
            // of the loop would be the same and the end of the journal would not be tested.
            QTRY_VERIFY(barre->maximum() > 0);
            // Top, then end. The maximum is read once, when the list of positions is built. Each
            // position is waited for, because the content moves under the button after the bar has
            // changed.
            for (const int position : {0, barre->maximum()}) {
                barre->setValue(position);
                QTRY_VERIFY(pages::rienSousLeBouton(p, bouton, p->defilement()));
            }
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptabilite_journal_bouton") + suffixe));
            // place() is the strip kept free under the body for the button. From a width of 1920
            // it takes no height, so the journal gets the whole window; narrower sizes are held
            // just to the overlap check above.
            if (taille.width() >= 1920)
                QCOMPARE(bouton->place()->height(), 0);
        });
    }

    // A single currency: no currency chips, the periods start the row; the
    // chosen currency gone after a reload gives the first one.
    void uneDevise()
    {
        Json snap = snapshotCompta();
        // The rows kept go into a separate array because the loop is still reading snap["mv"].
        // Replacing it during the loop would pull the elements from under the iteration. What
        // remains is c1 and c2, both of last year.
        Json mv = Json::array();
        for (const Json &m : snap["mv"])
            if (json::texte(m, "devise_code") == u"CDF")
                mv.push_back(m);
        snap["mv"] = mv;
        const Json org = pages::semerOrg(orgCompta(), snap);
        pages::Fenetre f;
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        // The first chip is a period for two reasons: a single currency gives no currency chip,
        // and the empty configuration gives no cycle chip.
        QCOMPARE(puces(p).first(), QStringLiteral("periode_annee"));
        // No chip offers USD here, so the choice is made through the method. It leaves the page on
        // a currency its data does not have, the state that the reload has to repair.
        p->choisirDevise(QStringLiteral("USD"));
        // Created after the first load, so that the signal counted can come just from the reload.
        // A spy set up earlier could already hold an emission, and the wait below would end too
        // soon.
        QSignalSpy affichee(p, &PageOrg::affichee);
        p->recharger();
        QTRY_VERIFY(!affichee.isEmpty());
        QCOMPARE(p->devise(), QStringLiteral("CDF"));
        // The journal of an empty period.
        QCOMPARE(p->periode(), QStringLiteral("annee"));
        p->choisirOnglet(ComptabilitePage::Journal);
        // The page is on CDF for this year, while c1 and c2 date from last year. The tab has to
        // say that it is empty rather than show an empty list.
        QCOMPARE(texteCompta(p, "vide"), QStringLiteral("Aucune écriture sur la période."));
    }

    // The manual entries of the currency, their state, and a reversal asked
    // twice that queues once.
    void ecrituresEtContrePassation()
    {
        Json snap = snapshotCompta();
        const QString veille = jourCompta(-1, 1, 1);
        // A balanced entry: 100 in debit against 60 + 40 in credit. The same lines serve for o1
        // and o2, since the test is about the state of the entries and not their amounts.
        const Json lignesOuverture = Json::array({Json{{"compte", "571"}, {"debit", 100}, {"credit", 0}},
            Json{{"compte", "251"}, {"debit", 0}, {"credit", 60}},
            Json{{"compte", "121"}, {"debit", 0}, {"credit", 40}}});
        // o1 is free to be reversed. o2 is already reversed by u1, through its contre_passe field,
        // although u1 is in USD and so is not listed on a page in CDF. The state of an entry must
        // therefore be worked out from all the entries and not from those shown.
        snap["ecr"] =
            Json::array({Json{{"id", "o1"}, {"organisation_id", kOrgCompta}, {"date_ecriture", u8(veille)},
                             {"devise_code", "CDF"}, {"libelle", "Soldes d'ouverture (situation avant Nuvra)"},
                             {"lignes", lignesOuverture}, {"cree_le", u8(veille + "T08:00:00Z")}},
                Json{{"id", "o2"}, {"organisation_id", kOrgCompta}, {"date_ecriture", u8(veille)},
                    {"devise_code", "CDF"}, {"libelle", "Frais"}, {"piece", "F-1"}, {"lignes", lignesOuverture},
                    {"cree_le", u8(veille + "T09:00:00Z")}},
                Json{{"id", "u1"}, {"organisation_id", kOrgCompta}, {"date_ecriture", u8(veille)},
                    {"devise_code", "USD"}, {"libelle", "Contre-passation · Frais"}, {"contre_passe", "o2"},
                    {"lignes", Json::array()}, {"cree_le", u8(veille + "T10:00:00Z")}}});
        const Json org = pages::semerOrg(orgCompta(), snap);
        pages::Fenetre f;
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("nouvelleEcriture")));
        p->choisirOnglet(ComptabilitePage::Ecritures);
        auto *o1 = p->findChild<ui::Carte *>(QStringLiteral("ecriture_o1"));
        auto *o2 = p->findChild<ui::Carte *>(QStringLiteral("ecriture_o2"));
        QVERIFY(o1 && o2);
        QVERIFY(!p->findChild<ui::Carte *>(QStringLiteral("ecriture_u1"))); // another currency
        QCOMPARE(texteCompta(o2, "titre"),
            QStringLiteral("01/01/%1 · Frais · pièce F-1").arg(credits::aujourdhui().year() - 1));
        // A reversed entry carries the label and loses its button, while o1 still has one. The
        // searches start from the card, because the names contrePassee and contrePasser are the
        // same on each card.
        QVERIFY(o2->findChild<QLabel *>(QStringLiteral("contrePassee")));
        QVERIFY(!o2->findChild<QPushButton *>(QStringLiteral("contrePasser")));
        QVERIFY(o1->findChild<QPushButton *>(QStringLiteral("contrePasser")));
        QCOMPARE(rangees(o1, "lignes").size(), 3);
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptabilite_ecritures")));

        // Two clicks: one question, one reversal.
        const size_t avant = Local::file().size();
        dialogues_test::quand(QStringLiteral("dialogueContrePasser"), [](QDialog *d) { d->accept(); });
        // Both calls are made before either is awaited, as two quick clicks would be. Awaiting the
        // first at once would test two reversals in a row, which is the case further down, and not
        // the overlap.
        auto t1 = p->contrePasser(snap["ecr"][0]);
        auto t2 = p->contrePasser(snap["ecr"][0]);
        attendre(std::move(t1));
        attendre(std::move(t2));
        QCOMPARE(Local::file().size(), avant + 1);
        // The operation last queued is the reversal itself. Its label is the original one behind a
        // prefix, and contre_passe names the entry it cancels, the link by which the tab later
        // shows o1 as reversed.
        const Json r = pages::derniereOp().at("ecriture");
        QCOMPARE(
            json::texte(r, "libelle"), QStringLiteral("Contre-passation · Soldes d'ouverture (situation avant Nuvra)"));
        QCOMPARE(json::texte(r, "contre_passe"), QStringLiteral("o1"));
        // The reversal is dated today and not on the day of o1, 1 January of last year, so it adds
        // nothing to a past period.
        QCOMPARE(json::texte(r, "date_ecriture"), credits::jour(credits::aujourdhui()));
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Contre-passation enregistrée.")));
        // Asked again once queued: nothing more.
        dialogues_test::quand(QStringLiteral("dialogueContrePasser"), [](QDialog *d) { d->accept(); });
        // The entry passed is the test's own copy, which has no trace of the reversal. The refusal
        // must then come from what the device holds, the queued operation included, and not from
        // the argument.
        attendre(p->contrePasser(snap["ecr"][0]));
        QCOMPARE(Local::file().size(), avant + 1);
        // The card is searched for at each try instead of through o1, a pointer taken before the
        // page was redrawn. The first half of the condition protects the second while the card is
        // not there.
        QTRY_VERIFY(p->findChild<ui::Carte *>(QStringLiteral("ecriture_o1"))
            && p->findChild<ui::Carte *>(QStringLiteral("ecriture_o1"))
                   ->findChild<QLabel *>(QStringLiteral("contrePassee")));
    }

    // An entry on the cash account says, under its totals, that the cash
    // pages follow movements and will differ from the books by it; an entry
    // on other accounts says nothing.
    void ecritureSurLaCaisse()
    {
        const Json org = pages::semerOrg(orgCompta(), snapshotCompta());
        pages::Fenetre f;
        auto *e = f.ouvrir(new EcritureManuellePage(org, QStringLiteral("CDF"), 0, PlanComptable::parDefaut()));
        auto *note = e->findChild<QLabel *>(QStringLiteral("noteTresorerie"));
        // The note is there from the start but hidden, so the same pointer serves for the whole
        // test. It must not show before an account has been typed.
        QVERIFY(note && !note->isVisible());
        e->findChild<QLineEdit *>(QStringLiteral("compte_0"))->setText(QStringLiteral("658"));
        e->findChild<QLineEdit *>(QStringLiteral("montant_0"))->setText(QStringLiteral("200"));
        e->findChild<QLineEdit *>(QStringLiteral("compte_1"))->setText(QStringLiteral("121"));
        // Accounts 658 and 121 leave cash alone, so the note stays hidden even with an amount
        // typed. Replacing just the second account by 571 then shows that the account is what
        // brings it up.
        QVERIFY(!note->isVisible());
        e->findChild<QLineEdit *>(QStringLiteral("compte_1"))->setText(QStringLiteral("571"));
        QTRY_VERIFY(note->isVisible());
        QVERIFY(note->text().startsWith(
            QStringLiteral("Les pages de caisse suivent les mouvements, pas les écritures manuelles")));
        for (const QSize taille : {QSize(1280, 800), QSize(1920, 1080)}) {
            f.nav.resize(taille);
            QTRY_COMPARE(e->width(), taille.width());
            QVERIFY(pages::capturer(
                &f.nav, QStringLiteral("ecriture_manuelle_caisse_%1x%2").arg(taille.width()).arg(taille.height())));
        }
    }

    // An account picked from the field's list is accepted: through the
    // popup with the keyboard (the field keeps the whole suggestion,
    // "658 · Dépenses de fonctionnement"), and a suggestion written out in
    // full. The label under each line names its account, and the entry is
    // saved with the numbers.
    void compteChoisiDansLaListe()
    {
        const Json org = pages::semerOrg(orgCompta(), snapshotCompta());
        pages::Fenetre f;
        auto *e = f.ouvrir(new EcritureManuellePage(org, QStringLiteral("CDF"), 0, PlanComptable::parDefaut()));
        e->findChild<QLineEdit *>(QStringLiteral("libelle"))->setText(QStringLiteral("Fournitures"));
        auto *compte = e->findChild<QLineEdit *>(QStringLiteral("compte_0"));
        compte->setFocus();
        // The typed keys and the completion popup need the focus in the field, and the window may
        // give it a little after setFocus(). Going on without the wait could leave the popup
        // closed.
        QTRY_VERIFY(compte->hasFocus());
        // Real key presses are needed here: QLineEdit starts its completer on edited text, and
        // setText() would not open the popup. The second account below goes the other way on
        // purpose.
        QTest::keyClicks(compte, QStringLiteral("658"));
        QCompleter *c = compte->completer();
        QTRY_VERIFY(c->popup()->isVisible());
        // Opening the popup does not select a suggestion. The Down key takes the first one, and
        // the check after it makes sure that it is account 658 before Enter accepts it.
        QTest::keyClick(c->popup(), Qt::Key_Down);
        QCOMPARE(
            c->popup()->currentIndex().data().toString().section(QStringLiteral(" · "), 0, 0), QStringLiteral("658"));
        QTest::keyClick(c->popup(), Qt::Key_Return);
        QTRY_VERIFY(!c->popup()->isVisible());
        // The label is compared with the same default chart that was given to the page, so the
        // test does not repeat the name of the account.
        QTRY_COMPARE(texteCompta(e, "libelleCompte_0"), PlanComptable::parDefaut().libelle(QStringLiteral("658")));
        e->findChild<QLineEdit *>(QStringLiteral("montant_0"))->setText(QStringLiteral("200"));
        auto *compte1 = e->findChild<QLineEdit *>(QStringLiteral("compte_1"));
        // The whole suggestion is put in as text, without the popup. The page must find the number
        // 571 before the separator, for the label under the line as well as for the note on cash
        // checked below.
        compte1->setText(QStringLiteral("571 · Caisse (espèces)"));
        e->findChild<QLineEdit *>(QStringLiteral("montant_1"))->setText(QStringLiteral("200"));
        QCOMPARE(texteCompta(e, "libelleCompte_1"), PlanComptable::parDefaut().libelle(QStringLiteral("571")));
        QVERIFY(e->findChild<QLabel *>(QStringLiteral("noteTresorerie"))->isVisible());
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("ecriture_manuelle_compte_choisi")));
        const size_t avant = Local::file().size();
        attendre(e->enregistrer());
        // On failure, the messages shown by the page are printed, since a refused entry leaves the
        // queue unchanged and says why in a message.
        QVERIFY2(Local::file().size() == avant + 1, qPrintable(f.messages().join(u'|')));
        // The fields hold "658 · …" and "571 · …", but the operation must carry the bare numbers.
        // The text of a suggestion left in it would name an account that the chart does not have.
        QCOMPARE(pages::derniereOp().at("ecriture").at("lignes"),
            Json::array({Json{{"compte", "658"}, {"debit", 200.0}, {"credit", 0}},
                Json{{"compte", "571"}, {"debit", 0}, {"credit", 200.0}}}));
    }

    // The entry page: an opening balanced on 121, saved twice at once as
    // one operation, and the refusals before it.
    void saisie()
    {
        const Json org = pages::semerOrg(orgCompta(), snapshotCompta());
        pages::Fenetre f;
        auto *e = f.ouvrir(new EcritureManuellePage(org, QStringLiteral("CDF"), 0, PlanComptable::parDefaut()));
        QSignalSpy fermee(e, &ui::Page::fermee);
        e->appliquer(QStringLiteral("ouverture"));
        QCOMPARE(e->lignes().size(), 8);
        e->findChild<QLineEdit *>(QStringLiteral("montant_0"))->setText(QStringLiteral("100"));
        e->findChild<QLineEdit *>(QStringLiteral("montant_4"))->setText(QStringLiteral("60"));
        QCOMPARE(texteCompta(e, "totaux"), QStringLiteral("Débit 100 · Crédit 60 · écart 40"));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("ecriture_manuelle_ouverture")));
        e->equilibrer();
        // The missing 40 goes to account 121. The last member, false, puts it on the credit side,
        // which brings both totals to 100.
        QCOMPARE(e->lignes().last(), (ecriture_manuelle::_LigneSaisie{"121", "40", false}));
        QCOMPARE(texteCompta(e, "totaux"), QStringLiteral("Débit 100 · Crédit 100 · équilibrée"));
        // Choosing the template again clears the lines.
        e->appliquer(QStringLiteral("ouverture"));
        QCOMPARE(e->totalD(), 0);
        e->findChild<QLineEdit *>(QStringLiteral("montant_0"))->setText(QStringLiteral("100"));
        e->findChild<QLineEdit *>(QStringLiteral("montant_4"))->setText(QStringLiteral("60"));
        e->equilibrer();
        e->definirDate(QDate(credits::aujourdhui().year() - 1, 12, 31));
        // Counted just before the two saves, which are started before either is awaited. The queue
        // must grow by one and, further down, the page must close a single time.
        const size_t avant = Local::file().size();
        auto t1 = e->enregistrer();
        auto t2 = e->enregistrer();
        attendre(std::move(t1));
        attendre(std::move(t2));
        QCOMPARE(Local::file().size(), avant + 1);
        const Json r = pages::derniereOp().at("ecriture");
        // The form has eight lines, but the operation has just the three with an amount. The lines
        // of the template left empty are dropped, and the order of the form is kept.
        QCOMPARE(r.at("lignes"),
            Json::array({Json{{"compte", "571"}, {"debit", 100.0}, {"credit", 0}},
                Json{{"compte", "251"}, {"debit", 0}, {"credit", 60.0}},
                Json{{"compte", "121"}, {"debit", 0}, {"credit", 40.0}}}));
        QCOMPARE(json::texte(r, "libelle"), QStringLiteral("Soldes d'ouverture (situation avant Nuvra)"));
        QTRY_COMPARE(fermee.size(), 1);

        // The free template: fifty lines at most through "Ligne".
        auto *l = f.ouvrir(new EcritureManuellePage(org, QStringLiteral("CDF"), 0, PlanComptable::parDefaut()));
        // What is typed at once goes to the label.
        const auto champ = [l](const QString &nom) { return static_cast<QWidget *>(l->findChild<QLineEdit *>(nom)); };
        QTRY_COMPARE(QApplication::focusWidget(), champ(QStringLiteral("libelle")));
        for (int i = 0; i < 60; ++i)
            l->ajouterLigne();
        // Sixty additions stop at fifty lines, and the button that adds one is disabled at that
        // point. Both are checked because the test calls the method, which a disabled button does
        // not hold back.
        QCOMPARE(l->lignes().size(), 50);
        QVERIFY(!l->findChild<QPushButton *>(QStringLiteral("ajouterLigne"))->isEnabled());
        l->findChild<QLineEdit *>(QStringLiteral("montant_0"))->setText(QStringLiteral("5"));
        l->equilibrer();
        // Balancing may go one line past the limit of fifty, otherwise a full form could not be
        // balanced. The field names count from zero, so the 51st line is compte_50, where the
        // focus is expected below.
        QCOMPARE(l->lignes().size(), 51);
        // The free template has no account to balance on, unlike the opening template with its
        // 121. The amount is filled in and the account is left to the user.
        QCOMPARE(l->lignes().last().compte, QString());
        // The balancing line without an account asks for one: the keyboard in its field.
        QTRY_COMPARE(QApplication::focusWidget(), champ(QStringLiteral("compte_50")));
        // The lines lack accounts and the label is empty, and it is the label that is asked for.
        // Once it is filled, the same call gets as far as the accounts.
        attendre(l->enregistrer());
        QVERIFY(f.messages().contains(QStringLiteral("Indique le libellé de l'écriture.")));
        // A refused account takes the keyboard to the first line that lacks one.
        l->findChild<QLineEdit *>(QStringLiteral("libelle"))->setText(QStringLiteral("Frais"));
        attendre(l->enregistrer());
        QVERIFY(f.messages().contains(QStringLiteral("Compte «  » : numéro de 2 à 10 chiffres.")));
        // The first line and the balancing line both have an amount and no account. The focus goes
        // to the first in the order of the form, although it was last on compte_50.
        QTRY_COMPARE(QApplication::focusWidget(), champ(QStringLiteral("compte_0")));

        // An amount that does not read: the form says that line's problem,
        // as the totals under the lines do, never a false count of lines.
        auto *m = f.ouvrir(new EcritureManuellePage(org, QStringLiteral("CDF"), 0, PlanComptable::parDefaut()));
        m->findChild<QLineEdit *>(QStringLiteral("libelle"))->setText(QStringLiteral("Achat"));
        m->findChild<QLineEdit *>(QStringLiteral("montant_0"))->setText(QStringLiteral("100"));
        m->findChild<QLineEdit *>(QStringLiteral("montant_1"))->setText(QStringLiteral("cent"));
        const size_t avantIllisible = Local::file().size();
        attendre(m->enregistrer());
        // The sentence counts the lines from 1 while the field names count from 0, so montant_1 is
        // "Ligne 2". The same text has to appear in the totals and in the message of the refused
        // save.
        const QString illisible = QStringLiteral("Ligne 2 — Indique un montant en chiffres (par exemple 1 500,50).");
        QCOMPARE(texteCompta(m, "totaux"), illisible);
        QVERIFY(f.messages().contains(illisible));
        QVERIFY(!f.messages().contains(QStringLiteral("Il faut au moins deux lignes avec un montant.")));
        QCOMPARE(Local::file().size(), avantIllisible);
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("ecriture_manuelle_montant_illisible")));
    }

    // A movement stored with a date that is no calendar day: the balance
    // sheet's check says its figures miss it, rather than placing it on
    // some day of a period.
    void dateIllisible()
    {
        Json snap = snapshotCompta();
        // The month and the day lack their leading zeros, so the text is not the yyyy-MM-dd form
        // the fixtures use. It is given as it stands because jourCompta would write a proper one.
        snap["mv"].push_back(mvCompta("x1", "depense", 9000, "CDF", QStringLiteral("2020-6-1")));
        const Json org = pages::semerOrg(orgCompta(), snap);
        pages::Fenetre f;
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        cliquerPuce(p, QStringLiteral("periode_annee_prec"));
        QCOMPARE(texteCompta(p, "texteControle"), compta_vue::texteDatesIllisibles(1));
        // The cash stays at 50000 + 2000 = 52000. Had the 9000 spent been placed on some day of
        // the period, it would read 43000. The sentence above tells the user that one movement is
        // missing.
        QCOMPARE(rangees(p, "actif"), QStringList{"571|Caisse (espèces)|" + nombreCompta(52000)});
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptabilite_date_illisible")));
    }

    // The entry page of each template, the entries tab and the closing tab
    // with their dialogs, wide and narrow, light and dark: nothing scrolls
    // sideways.
    void captures()
    {
        Json snap = snapshotCompta();
        const QString veille = jourCompta(-1, 1, 1);
        const Json lignes = Json::array({Json{{"compte", "571"}, {"debit", 100}, {"credit", 0}},
            Json{{"compte", "251"}, {"debit", 0}, {"credit", 60}},
            Json{{"compte", "121"}, {"debit", 0}, {"credit", 40}}});
        // o2 reverses o1 and has a document number, so the captures show a card marked as reversed
        // beside one with the longest title, the cases most likely to overflow a narrow window.
        snap["ecr"] =
            Json::array({Json{{"id", "o1"}, {"organisation_id", kOrgCompta}, {"date_ecriture", u8(veille)},
                             {"devise_code", "CDF"}, {"libelle", "Soldes d'ouverture (situation avant Nuvra)"},
                             {"lignes", lignes}, {"cree_le", u8(veille + "T08:00:00Z")}},
                Json{{"id", "o2"}, {"organisation_id", kOrgCompta}, {"date_ecriture", u8(jourCompta(0, 1, 2))},
                    {"devise_code", "CDF"},
                    {"libelle", "Contre-passation · Soldes d'ouverture (situation avant Nuvra)"}, {"piece", "PV-2"},
                    {"contre_passe", "o1"}, {"lignes", lignes}, {"cree_le", u8(jourCompta(0, 1, 2) + "T08:00:00Z")}}});
        // Closed up to 31 December of last year, so that the closing tab has a history and a
        // period to reopen in the captures.
        snap["clot"] = Json::array({Json{{"le", u8(jourCompta(0, 1, 5) + "T10:00:00Z")},
            {"jusqu_au", u8(jourCompta(-1, 12, 31))}, {"action", "cloture"}, {"motif", "Exercice"}}});
        const Json org = pages::semerOrg(orgCompta(), snap);
        pages::pourChaqueAffichage([&](QSize taille, const QString &suffixe) {
            // A new window for each display, of the right size from the start. Nothing typed or
            // opened for the previous size is carried over.
            pages::Fenetre f(nullptr, taille);
            auto *e = f.ouvrir(new EcritureManuellePage(org, QStringLiteral("CDF"), 2, PlanComptable::parDefaut()));
            for (const ecriture_manuelle::Modele &m : ecriture_manuelle::modeles()) {
                e->appliquer(m.cle);
                // The amount has a space for the thousands and a comma for the decimals, the
                // notation that the form gives as its example in saisie. The two amounts differ,
                // so the totals are captured with their gap.
                e->findChild<QLineEdit *>(QStringLiteral("montant_0"))->setText(QStringLiteral("1 000,50"));
                e->findChild<QLineEdit *>(QStringLiteral("montant_1"))->setText(QStringLiteral("250"));
                QVERIFY(pages::capturer(&f.nav, QStringLiteral("ecriture_manuelle_%1%2").arg(m.cle, suffixe)));
                QVERIFY2(pages::sansDefilementLateral(&f.nav), qPrintable(m.cle + suffixe));
            }
            e->fermer();
            auto *p = f.ouvrir(new ComptabilitePage(org));
            QTRY_VERIFY(p->estCharge());
            p->choisirOnglet(ComptabilitePage::Ecritures);
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptabilite_ecritures%1").arg(suffixe)));
            QVERIFY2(pages::sansDefilementLateral(&f.nav), qPrintable(suffixe));
            // The dialogs of this test are captured, then rejected where accepting would write
            // something. The following displays thus find the same entries and the same closing.
            dialogues_test::quand(QStringLiteral("dialogueContrePasser"), [&](QDialog *d) {
                pages::capturer(d, QStringLiteral("comptabilite_dialogue_contrepasser%1").arg(suffixe));
                d->reject();
            });
            attendre(p->contrePasser(snap["ecr"][0]));

            p->choisirOnglet(ComptabilitePage::Cloture);
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptabilite_cloture%1").arg(suffixe)));
            QVERIFY2(pages::sansDefilementLateral(&f.nav), qPrintable(suffixe));
            // Closing goes through two dialogs. The one for the date is accepted, because the
            // confirmation opens only after it, and the confirmation is rejected so that no server
            // is needed.
            dialogues_test::quand(QStringLiteral("dialogueDate"), [&](QDialog *d) {
                pages::capturer(d, QStringLiteral("comptabilite_dialogue_date_cloture%1").arg(suffixe));
                d->accept();
            });
            dialogues_test::quand(QStringLiteral("dialogueCloture"), [&](QDialog *d) {
                pages::capturer(d, QStringLiteral("comptabilite_dialogue_cloture%1").arg(suffixe));
                d->reject();
            });
            attendre(p->cloturer());
            dialogues_test::quand(QStringLiteral("dialogueReouverture"), [&](QDialog *d) {
                pages::capturer(d, QStringLiteral("comptabilite_dialogue_reouverture%1").arg(suffixe));
                d->reject();
            });
            attendre(p->rouvrir(QDate(credits::aujourdhui().year() - 1, 12, 31)));
        });
    }

    // A motive pasted over its bound into the reopening dialog: the
    // sentence under the field is said whole, on the lines it needs, and
    // the field keeps its line's height, in a window of 1280x800 and with
    // the dialog at its smallest.
    void motifTropLongRouvert()
    {
        Json snap = snapshotCompta();
        snap["clot"] = Json::array({Json{{"le", u8(jourCompta(0, 1, 5) + "T10:00:00Z")},
            {"jusqu_au", u8(jourCompta(-1, 12, 31))}, {"action", "cloture"}, {"motif", "Exercice"}}});
        const Json org = pages::semerOrg(orgCompta(), snap);
        pages::Fenetre f(nullptr, {1280, 800});
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        // The findings leave the handler through this list and are checked after the flow. A
        // failed check inside the handler would return from the handler alone, so an empty list at
        // the end also tells that it stopped early or did not run.
        auto constats = std::make_shared<QStringList>();
        dialogues_test::quand(QStringLiteral("dialogueReouverture"), [constats](QDialog *d) {
            // Closed whatever is found, so that the flow ends.
            const auto fermer = qScopeGuard([d]() { d->reject(); });
            auto *motif = d->findChild<QLineEdit *>(QStringLiteral("motif"));
            QString colle;
            // 120 times six characters make 720. The field keeps 500 and leaves 220 aside, the two
            // numbers in the expected sentence.
            for (int i = 0; i < 120; ++i)
                colle += QStringLiteral("motif ");
            QApplication::clipboard()->setText(colle);
            motif->setFocus();
            // Pasting goes through the field as a user's action does, so the bound is applied to
            // it and the sentence is shown. The clipboard has to be filled first.
            motif->paste();
            const QString phrase = QStringLiteral("220 caractères laissés de côté : 500 caractères au plus.");
            // What is wrong, or nothing once the sentence and the field are whole.
            const auto defaut = [d, motif, phrase]() -> QString {
                // The function returns what is wrong instead of failing, so QTRY_COMPARE can call
                // it again until the layout has settled and, if it does not, print the reason. The
                // label is looked up at each call for the same cause.
                auto *avis = d->findChild<QLabel *>(QStringLiteral("avisBorne"));
                if (!avis || !avis->isVisible() || avis->text() != phrase || !avis->wordWrap())
                    return QStringLiteral("phrase absente : ") + (avis ? avis->text() : QString());
                // heightForWidth() gives the height that the wrapped sentence needs at its present
                // width. A label lower than that would cut its last line.
                if (avis->height() < avis->heightForWidth(avis->width()))
                    return QStringLiteral("phrase coupée : %1 px pour %2")
                        .arg(avis->height())
                        .arg(avis->heightForWidth(avis->width()));
                // Inside each of the widgets holding it, up to the dialog:
                // none clips a line.
                for (QWidget *w = avis; w != d; w = w->parentWidget())
                    if (!w->parentWidget()->rect().contains(w->geometry()))
                        return QStringLiteral("phrase coupée par ") + w->parentWidget()->objectName();
                // Each geometry is relative to its widget's own parent, so the comparison holds as
                // long as the container of the sentence and the field have the same parent. The
                // sentence must start no higher than the last row of the field.
                if (avis->parentWidget()->geometry().top() < motif->geometry().bottom())
                    return QStringLiteral("phrase sur le champ");
                if (motif->height() < motif->minimumSizeHint().height()
                    || motif->height() < motif->fontMetrics().height())
                    return QStringLiteral("champ écrasé : %1 px").arg(motif->height());
                return {};
            };
            QTRY_COMPARE(defaut(), QString());
            pages::capturer(d, QStringLiteral("comptabilite_reouverture_motif_long"));
            // The smallest dialog is the hardest case: the sentence wraps on more lines and the
            // layout could take their height from the field. The same checks are run again after
            // the resize.
            d->resize(d->minimumSize());
            QTRY_COMPARE(defaut(), QString());
            pages::capturer(d, QStringLiteral("comptabilite_reouverture_motif_long_min"));
            *constats << motif->text().left(12) << QString::number(motif->text().size());
        });
        attendre(p->rouvrir(QDate(credits::aujourdhui().year() - 1, 12, 31)));
        // The field holds the start of the pasted text, cut at 500 characters. This also proves
        // that the handler reached its last line.
        QCOMPARE(*constats, (QStringList{QStringLiteral("motif motif "), QStringLiteral("500")}));
    }

    // Ten closings of one day, each with a motive of 1 MiB on several
    // lines (rows another client or an older backend wrote): the tab lists
    // each motive cut on one line, ending with "…", under a button that
    // shows it whole; a short motive stays whole in the list, without one.
    void motifsDemesures()
    {
        Json snap = snapshotCompta();
        // The text is repeated until it reaches 1 MiB, counted in bytes of UTF-8. It has a line
        // break and accents, so the cut on one line and the full reading are both tested on them.
        const std::string corps = [] {
            std::string t;
            while (t.size() < (size_t(1) << 20))
                t += "Décision de l'assemblée sur le fonds social,\nreportée à la prochaine réunion. ";
            return t;
        }();
        Json clot = Json::array();
        // The ten closings have the same day and end, and differ by the minute: 10:00 for number
        // 0, 10:09 for number 9. The order of the list therefore rests on the time of the closing.
        for (int i = 0; i < 10; ++i)
            clot.push_back(Json{{"le", u8(jourCompta(0, 1, 5) + QStringLiteral("T10:0%1:00Z").arg(i))},
                {"jusqu_au", u8(jourCompta(-1, 12, 31))}, {"action", "cloture"},
                {"motif", "Motif " + std::to_string(i) + " : " + corps}});
        // Recorded one day earlier than the others, so it comes last in the list, at index 10. Its
        // motive is short and has to be shown whole.
        clot.push_back(Json{{"le", u8(jourCompta(0, 1, 4) + "T10:00:00Z")}, {"jusqu_au", u8(jourCompta(-1, 11, 30))},
            {"action", "cloture"}, {"motif", "Fin d'exercice"}});
        snap["clot"] = clot;
        const Json org = pages::semerOrg(orgCompta(), snap);
        pages::Fenetre f(nullptr, {1280, 800});
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        p->choisirOnglet(ComptabilitePage::Cloture);
        const QList<QLabel *> sous = p->findChildren<QLabel *>(QStringLiteral("sousTitreHistorique"));
        QCOMPARE(sous.size(), 11);
        for (int i = 0; i < 10; ++i) {
            const QString t = sous[i]->text();
            // The latest closing comes first, so row 0 shows motive 9 and row 9 shows motive 0.
            QVERIFY2(t.contains(QStringLiteral("Motif %1 : Décision de l'assemblée").arg(9 - i)), qPrintable(t));
            // The bound of 300 covers the whole label, with what the row says before the motive.
            // The list must not lay out a text of 1 MiB for each row.
            QVERIFY2(t.endsWith(QStringLiteral("…")) && t.size() < 300, qPrintable(t));
            QVERIFY(!t.contains(QLatin1Char('\n')));
        }
        QVERIFY(sous[10]->text().endsWith(QStringLiteral(" · Fin d'exercice")));
        const QList<QPushButton *> lire = p->findChildren<QPushButton *>(QStringLiteral("lireMotif"));
        // Eleven rows but ten buttons: the short motive is already readable in full and has none.
        QCOMPARE(lire.size(), 10);
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptabilite_cloture_motifs_longs")));
        QVERIFY(pages::sansDefilementLateral(&f.nav));

        // Read whole where it is read.
        QString lu;
        dialogues_test::quand(QStringLiteral("dialogueMotif"), [&](QDialog *d) {
            lu = d->findChild<QPlainTextEdit *>(QStringLiteral("motifComplet"))->toPlainText();
            pages::capturer(d, QStringLiteral("comptabilite_dialogue_motif"));
            d->accept();
        });
        // The first button belongs to the first row, the closing numbered 9. The dialog is
        // answered through the event loop, hence the wait on the text it leaves behind.
        lire[0]->click();
        QTRY_VERIFY(!lu.isEmpty());
        // The whole text is compared, line breaks included: the cut made for the list must not
        // touch the motive that is stored.
        QCOMPARE(lu, QStringLiteral("Motif 9 : ") + qs(corps));
    }

    // Closing to the end of last month with a note, then reopening
    // everything with a motive, through the server.
    void clotureEtReouverture()
    {
        ServeurInstalle serveur;
        const QString moi = serveur.creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        serveur.semer(QStringLiteral("organisations"),
            Json{{"id", kOrgCompta}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"proprietaire_id", u8(moi)}});
        for (const char *code : {"reunions", "epargne", "caisse"})
            serveur.semer(QStringLiteral("organisation_modules"),
                Json{{"organisation_id", kOrgCompta}, {"module_code", code}, {"actif", true}});
        serveur.semer(QStringLiteral("membres"),
            Json{{"id", "m1"}, {"organisation_id", kOrgCompta}, {"numero", 1}, {"nom_complet", "Amina Bisimwa"}});
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
        // The owner has to be the account just created, on the server's row and in the local copy
        // alike, for the page to offer this user the closing and the reopening.
        Json org = orgCompta();
        org["proprietaire_id"] = u8(moi);
        org = pages::semerOrg(org, snapshotCompta());
        attendre(Local::actualiser(QString::fromLatin1(kOrgCompta)));
        pages::Fenetre f(nullptr, {1280, 800});
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        p->choisirOnglet(ComptabilitePage::Cloture);
        QCOMPARE(texteCompta(p, "titreCloture"), QStringLiteral("Aucune période clôturée"));
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("rouvrir")));
        const QDate auj = credits::aujourdhui();
        // The day before the first of this month. On 15 March 2023 it gives 28 February, and in
        // January it gives 31 December of the year before, without a special case.
        const QDate fin = QDate(auj.year(), auj.month(), 1).addDays(-1);
        dialogues_test::quand(QStringLiteral("dialogueDate"), [fin](QDialog *d) {
            // The date dialog must already propose the end of last month: the test accepts it
            // without touching the calendar, and the row written on the server is then checked
            // against the same day.
            QCOMPARE(d->findChild<QCalendarWidget *>(QStringLiteral("calendrier"))->selectedDate(), fin);
            d->accept();
        });
        dialogues_test::quand(QStringLiteral("dialogueCloture"), [](QDialog *d) {
            // The note is typed with spaces around it and must be stored without them, as the
            // "Exercice" read on the server shows.
            d->findChild<QLineEdit *>(QStringLiteral("note"))->setText(QStringLiteral(" Exercice "));
            pages::capturer(d, QStringLiteral("comptabilite_dialogue_cloture"));
            d->accept();
        });
        attendre(p->cloturer());
        const Json lignes = serveur.lignes(QStringLiteral("clotures_periode"));
        QCOMPARE(lignes.size(), size_t(1));
        QCOMPARE(json::texte(lignes[0], "jusqu_au"), credits::jour(fin));
        QCOMPARE(json::texte(lignes[0], "motif"), QStringLiteral("Exercice"));
        QCOMPARE(json::texte(lignes[0], "par"), moi);
        // The title comes from the books of the device, which have to be downloaded again after
        // the server has closed the period. It is therefore waited for, while the row on the
        // server can be read at once.
        QTRY_COMPARE(texteCompta(p, "titreCloture"),
            QStringLiteral("Clôturé jusqu'au ") + credits::dateFr(credits::jour(fin)) + QStringLiteral(" inclus"));
        QVERIFY(f.messages().contains(
            QStringLiteral("Période clôturée jusqu'au ") + credits::dateFr(credits::jour(fin)) + u'.'));
        // Once the call is over the buttons are usable again, without leaving the page.
        QVERIFY(!p->occupe());
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("cloturer"))->isEnabled());
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("rouvrir"))->isEnabled());
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptabilite_cloture")));

        // An entry dated in the closed period is refused.
        auto *e = f.ouvrir(new EcritureManuellePage(org, QStringLiteral("CDF"), 0, PlanComptable::parDefaut()));
        // The template and two equal amounts make an entry that could be saved. The date, the last
        // day of the closed period, is then the one thing left to refuse.
        e->appliquer(QStringLiteral("frais_banque"));
        e->findChild<QLineEdit *>(QStringLiteral("montant_0"))->setText(QStringLiteral("5"));
        e->findChild<QLineEdit *>(QStringLiteral("montant_1"))->setText(QStringLiteral("5"));
        e->definirDate(fin);
        const size_t avant = Local::file().size();
        attendre(e->enregistrer());
        QCOMPARE(Local::file().size(), avant);
        QVERIFY(f.messages().join(u'\n').contains(QStringLiteral("La période jusqu'au ")
            + credits::dateFr(credits::jour(fin)) + QStringLiteral(" est clôturée : ")));
        e->fermer();
        QTRY_COMPARE(f.courante(), p);

        // So is a meeting dated then: the sentence at validation, nothing
        // queued, no checklist.
        auto *reunion = f.ouvrir(new ReunionPage(org));
        QTRY_VERIFY(reunion->findChild<QWidget *>(QStringLiteral("carteMembre_m1")));
        // The member's cards can go on being built after the first one is there. Validation is
        // tried on a meeting whose cards are complete, so that the refusal concerns its date.
        QTRY_VERIFY(reunion->cartesCompletes());
        // Its date picker offers no day of the closed period, in French.
        dialogues_test::quand(QStringLiteral("dialogueDate"), [fin](QDialog *d) {
            auto *cal = d->findChild<QCalendarWidget *>(QStringLiteral("calendrier"));
            QCOMPARE(cal->minimumDate(), fin.addDays(1));
            QCOMPARE(cal->maximumDate(), credits::aujourdhui());
            QCOMPARE(cal->locale().language(), QLocale::French);
            d->reject();
        });
        attendre(reunion->changerDate());
        // The date is written straight into the model, because the picker has just been shown not
        // to offer it. Validation must refuse such a day by itself, as for a meeting whose period
        // was closed while it was open.
        reunion->modele()->date = fin;
        reunion->modele()->textesEpargne["m1"] = QStringLiteral("1000");
        attendre(reunion->valider());
        QVERIFY(f.messages().contains(QStringLiteral("La période jusqu'au ") + credits::dateFr(credits::jour(fin))
            + QStringLiteral(" est clôturée : choisis une date après, ou demande au propriétaire de la "
                             "rouvrir.")));
        QCOMPARE(Local::file().size(), avant);
        QCOMPARE(f.courante(), reunion);
        QVERIFY(!reunion->validationEnCours());
        reunion->fermer();
        QTRY_COMPARE(f.courante(), p);

        // A motive too short is refused in the dialog, which stays open with
        // it; corrected there, everything reopened.
        auto refus = std::make_shared<QStringList>();
        // The handler accepts twice. The first motive is refused and must stay in the field as
        // typed, spaces included; if the dialog closed instead, nothing would be noted in refus
        // and the comparison after the call would fail.
        dialogues_test::quand(QStringLiteral("dialogueReouverture"), [refus](QDialog *d) {
            QCOMPARE(d->findChild<QPushButton *>(QStringLiteral("jourGarde"))->text(), QStringLiteral("Tout rouvrir"));
            auto *motif = d->findChild<QLineEdit *>(QStringLiteral("motif"));
            motif->setText(QStringLiteral(" abcd "));
            d->accept();
            if (d->isVisible())
                *refus << static_cast<ui::DialogueSaisie *>(d)->erreur()->text() << motif->text();
            pages::capturer(d, QStringLiteral("comptabilite_dialogue_reouverture"));
            motif->setText(QStringLiteral("Erreur de date"));
            d->accept();
        });
        attendre(p->rouvrir(fin));
        QCOMPARE(*refus, (QStringList{cloture_periode::messageMotif(), QStringLiteral(" abcd ")}));
        const Json apres = serveur.lignes(QStringLiteral("clotures_periode"));
        // Reopening adds a row and keeps the closing, so the history stays whole. The new row has
        // an end in 1900, before any entry, which is how the books come to have no closed period.
        QCOMPARE(apres.size(), size_t(2));
        QVERIFY(json::texte(apres[1], "jusqu_au").startsWith(QStringLiteral("1900")));
        QTRY_COMPARE(texteCompta(p, "titreCloture"), QStringLiteral("Aucune période clôturée"));
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("rouvrir")));
        QVERIFY(!p->occupe());
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("cloturer"))->isEnabled());

        // A server without the procedures: the sentence of the script.
        serveur.retirerProcedure(QStringLiteral("cloturer_periode"));
        dialogues_test::quand(QStringLiteral("dialogueDate"), [](QDialog *d) { d->accept(); });
        dialogues_test::quand(QStringLiteral("dialogueCloture"), [](QDialog *d) { d->accept(); });
        // The date and the confirmation are accepted as in the first closing, which worked. The
        // removed procedure is the difference, and the page must turn the server's error into the
        // sentence naming the script to run.
        attendre(p->cloturer());
        QTRY_VERIFY(f.messages().contains(QStringLiteral(
            "Le serveur n'a pas encore la comptabilité : exécute d'abord le script SQL v0.25 dans Supabase.")));
    }

    // An answer that did not close the books (as a kept answer of an older
    // request would) is not told as a closing: the page says what its books
    // show once downloaded again.
    void annonceSelonLesComptes()
    {
        ServeurInstalle serveur;
        const QString moi = serveur.creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        serveur.semer(QStringLiteral("organisations"),
            Json{{"id", kOrgCompta}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"proprietaire_id", u8(moi)}});
        // The procedure answers without an error but writes no row. The call looks like a success,
        // and just the books downloaded afterwards show that nothing was closed.
        serveur.procedure(QStringLiteral("cloturer_periode"), [](const serveur_test::Appel &) { return Json(); });
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
        Json org = orgCompta();
        org["proprietaire_id"] = u8(moi);
        org = pages::semerOrg(org, snapshotCompta());
        attendre(Local::actualiser(QString::fromLatin1(kOrgCompta)));
        pages::Fenetre f;
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        p->choisirOnglet(ComptabilitePage::Cloture);
        const QDate auj = credits::aujourdhui();
        const QString fin = credits::dateFr(credits::jour(QDate(auj.year(), auj.month(), 1).addDays(-1)));
        dialogues_test::quand(QStringLiteral("dialogueDate"), [](QDialog *d) { d->accept(); });
        dialogues_test::quand(QStringLiteral("dialogueCloture"), [](QDialog *d) { d->accept(); });
        attendre(p->cloturer());
        // The usual message of success must be absent. The page has to compare the end asked for
        // with the one in its books before it announces anything.
        QVERIFY(!f.messages().contains(QStringLiteral("Période clôturée jusqu'au ") + fin + u'.'));
        QVERIFY2(f.messages().contains(QStringLiteral("La clôture jusqu'au ") + fin
                     + QStringLiteral(" n'apparaît pas dans les comptes : aucune période n'est clôturée. Actualise, "
                                      "puis clôture à nouveau si besoin.")),
            qPrintable(f.messages().join(u'\n')));
        QTRY_COMPARE(texteCompta(p, "titreCloture"), QStringLiteral("Aucune période clôturée"));
        QVERIFY(!p->occupe());
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptabilite_cloture_sans_effet")));
    }

    // Operations of the organisation queued on this device by other
    // accounts and not sent yet refuse the closing, as this account's would:
    // sent later, they would reach the server after the period closed. One
    // of another organisation does not count.
    void clotureRefuseeOperationsAutresComptes()
    {
        ServeurInstalle serveur;
        const QString moi = serveur.creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        serveur.semer(QStringLiteral("organisations"),
            Json{{"id", kOrgCompta}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"proprietaire_id", u8(moi)}});
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
        Json org = orgCompta();
        org["proprietaire_id"] = u8(moi);
        org = pages::semerOrg(org, snapshotCompta());
        const Json mvt{{"id", "mv-autre"}, {"organisation_id", kOrgCompta}, {"type", "depense"}, {"montant", 10},
            {"devise_code", "CDF"}, {"date_mouvement", u8(jourCompta(-1, 5, 5))}};
        // Writes the queue directly, with users other than the one signed in. Two operations
        // belong to this organisation, one of movements and one entry, and the third to a
        // neighbour, so the refusal must count 2 and name one of each kind.
        Local::ecrire(QStringLiteral("file"),
            Json::array({Json{{"type", "mouvements"}, {"org", kOrgCompta}, {"opid", "a1"}, {"utilisateur", "autre-1"},
                             {"mouvements", Json::array({mvt})}},
                Json{{"type", "ecriture"}, {"org", kOrgCompta}, {"opid", "a2"}, {"utilisateur", "autre-2"},
                    {"ecriture", {{"id", "e-autre"}, {"libelle", "Loyer"}}}},
                Json{{"type", "ecriture"}, {"org", "org-voisine"}, {"opid", "a3"}, {"utilisateur", "autre-1"},
                    {"ecriture", {{"id", "e-voisine"}, {"libelle", "Loyer"}}}}}));
        pages::Fenetre f;
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        p->choisirOnglet(ComptabilitePage::Cloture);
        // Refused before any day is asked for: the flow ends with no dialog.
        attendre(p->cloturer());
        QVERIFY(f.messages().contains(QStringLiteral(
            "2 opération(s) du téléphone ne sont pas encore envoyées. Connecte-toi et attends leur envoi avant de "
            "clôturer. En attente : 1 saisie de caisse ou d'annulation, 1 écriture comptable.")));
        // The dialog may exist without being shown, so it is enough that none is visible. No
        // handler is registered in this test, and a dialog opened by mistake would have nobody to
        // answer it.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QLatin1String("dialogueDate") || !w->isVisible());
        QCOMPARE(serveur.lignes(QStringLiteral("clotures_periode")).size(), size_t(0));
        // They still wait for their accounts, untouched.
        QCOMPARE(Local::file().size(), size_t(3));
    }

    // A failed refresh: the message, the busy state over, a new load.
    void actualisationEchouee()
    {
        // No server is installed and nobody is signed in here, unlike in the closing tests, so the
        // refresh cannot succeed.
        const Json org = pages::semerOrg(orgCompta(), snapshotCompta());
        pages::Fenetre f;
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        QSignalSpy affichee(p, &PageOrg::affichee);
        // The export stays enabled whatever the page does.
        QVERIFY(p->findChild<QToolButton *>(QStringLiteral("exporter"))->isEnabled());
        attendre(p->actualiser());
        QVERIFY(p->findChild<QToolButton *>(QStringLiteral("actualiser"))->isEnabled());
        QVERIFY(!p->occupe());
        QVERIFY(!f.messages().isEmpty());
        // The page loads again even after a failure, so what it shows is what the device holds.
        // The spy was created after the first load and counts just this one.
        QTRY_VERIFY(!affichee.isEmpty());
    }

    // From the hub, behind the protection code, to the statements; the
    // refresh against the server; the PDF and the workbook read back.
    void boutEnBout()
    {
        ServeurInstalle serveur;
        const QString moi = serveur.creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        // The configuration holds the digest of the code and not the code itself. The dialog is
        // given "4321" in clear, and the app has to compute the same digest to let the user in.
        const Json cfg{{"code", u8(reglages::empreinte(QStringLiteral("4321")))}};
        serveur.semer(QStringLiteral("organisations"),
            Json{{"id", kOrgCompta}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"proprietaire_id", u8(moi)},
                {"config", cfg}});
        for (const char *code : {"reunions", "epargne", "caisse", "sanctions"})
            serveur.semer(QStringLiteral("organisation_modules"),
                Json{{"organisation_id", kOrgCompta}, {"module_code", code}, {"actif", true}});
        serveur.semer(QStringLiteral("membres"),
            Json{{"id", "m1"}, {"organisation_id", kOrgCompta}, {"numero", 1}, {"nom_complet", "Amina Bisimwa"}});
        for (const Json &m : mouvementsCompta())
            serveur.semer(QStringLiteral("mouvements"), m);
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
        // Nothing is seeded on the device in this test: the list of organisations and then the
        // content of this one are downloaded from the server, after the sign-in they depend on.
        attendre(Local::actualiserOrgs());
        attendre(Local::actualiser(QString::fromLatin1(kOrgCompta)));
        Json org = orgCompta();
        org["proprietaire_id"] = u8(moi);

        ui::Navigateur nav;
        auto *hub = new OrgPage(org);
        nav.definirRacine(hub);
        pages::montrer(&nav, {1280, 800});
        QTRY_VERIFY(hub->estCharge());
        moyeu::Entree entree;
        // The page can be a tile or one of the further lines of the hub, so both lists are
        // searched and the first match is kept. If neither has it, the comparison below fails on
        // an empty name.
        for (const moyeu::Entree &e : moyeu::tuiles(hub->contexte()) + moyeu::lignesPlus(hub->contexte()))
            if (e.page == u"ComptabilitePage" && entree.page.isEmpty())
                entree = e;
        QCOMPARE(entree.page, QStringLiteral("ComptabilitePage"));
        // The lock is set once the hub has loaded and before the entry is activated. The
        // accounting page falls under the "caisse" lock, so activating it must ask for the code.
        Protection::verrous = {QStringLiteral("caisse")};
        // The count of dialogs seen runs on, so it is read before and compared after. The page
        // must open behind exactly one request for the code.
        const int vus = dialogues_test::vus();
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) {
            d->findChild<QLineEdit *>()->setText(QStringLiteral("4321"));
            d->accept();
        });
        hub->activer(entree);
        QTRY_COMPARE(nav.profondeur(), 2);
        QCOMPARE(dialogues_test::vus(), vus + 1);
        auto *p = qobject_cast<ComptabilitePage *>(nav.courante());
        QVERIFY(p);
        QTRY_VERIFY(p->estCharge());

        cliquerPuce(p, QStringLiteral("devise_USD"));
        cliquerPuce(p, QStringLiteral("periode_annee_prec"));
        p->choisirOnglet(ComptabilitePage::GrandLivre);
        QCOMPARE(
            p->findChild<QComboBox *>(QStringLiteral("compteLivre"))->currentData().toString(), QStringLiteral("571"));
        // The rows before the refresh. The server holds the same movements, so after it the same
        // currency, period and account must give the same rows: a refresh does not undo the user's
        // choices.
        const QStringList livre = rangees(p, "lignesLivre");
        QSignalSpy affichee(p, &PageOrg::affichee);
        attendre(p->actualiser());
        QTRY_VERIFY(!affichee.isEmpty());
        QCOMPARE(p->devise(), QStringLiteral("USD"));
        QCOMPARE(rangees(p, "lignesLivre"), livre);
        const QStringList actif = [&]() {
            p->choisirOnglet(ComptabilitePage::Bilan);
            return rangees(p, "actif");
        }();

        // The PDF through the share sheet, read back as text.
        QTemporaryDir dossier;
        auto bureau = std::make_unique<BureauFaux>();
        // The plain pointer is taken before the ownership moves to the interface. It stays valid
        // until another desktop is installed, which cleanup() does, and lets the test choose where
        // each file goes.
        BureauFaux *faux = bureau.get();
        ui::definirBureau(std::move(bureau));
        // The export is started and not awaited yet: it ends when the sheet is closed, and the
        // clicks that lead there come below. Awaiting it here would block the test.
        auto t = p->exporter();
        FeuillePartage *feuille = nullptr;
        QTRY_VERIFY((feuille = p->findChild<FeuillePartage *>()));
        // The path has to be set before the click, since the fake desktop gives it in answer to
        // the request for a place to save. It is changed between the two formats so that the
        // workbook does not overwrite the PDF.
        faux->chemin = dossier.filePath(QStringLiteral("compta.pdf"));
        feuille->option(recu::canal::pdf)->click();
        QTRY_VERIFY(!feuille->occupee());
        faux->chemin = dossier.filePath(QStringLiteral("compta.xlsx"));
        feuille->option(recu::canal::excel)->click();
        QTRY_VERIFY(!feuille->occupee());
        feuille->findChild<QPushButton *>(QStringLiteral("terminer"))->click();
        attendre(std::move(t));
        QVERIFY(QFile::exists(dossier.filePath(QStringLiteral("compta.pdf"))));
        const QString pdftotext = outil("pdftotext");
        // The tool may be absent from the machine. The text of the PDF is then not checked, and
        // the test still requires the file to exist and the workbook to be readable.
        if (!pdftotext.isEmpty()) {
            const QString texte = lancer(pdftotext,
                {QStringLiteral("-layout"), dossier.filePath(QStringLiteral("compta.pdf")), QStringLiteral("-")});
            for (const char *titre : {"États financiers (USD)", "Bilan au 31/12/", "Compte de résultat", "Balance",
                     "Journal", "Comptabilité en partie double"})
                QVERIFY2(texte.contains(QString::fromUtf8(titre)), titre);
            // A row reads "account|name|amount", so section 2 is the amount of the first asset,
            // taken from the screen. The PDF must show the same figure as the page.
            QVERIFY(texte.contains(actif.first().section(u'|', 2, 2)));
            QVERIFY(texte.contains(QStringLiteral("PERTE")));
        }
        QFile classeur(dossier.filePath(QStringLiteral("compta.xlsx")));
        QVERIFY(classeur.open(QIODevice::ReadOnly));
        QStringList cellules;
        // The cells of the first sheet are put in one list, without their place. The test asks
        // that the headings of the statements be there, not that they stand in a given cell.
        for (const lecteur_xlsx::Ligne &l : lecteur_xlsx::premiereFeuille(classeur.readAll()))
            for (const lecteur_xlsx::Cellule &c : l)
                cellules << c.texte;
        for (const char *entete : {"Actif", "Charges", "Débit", "Jnl"})
            QVERIFY2(cellules.contains(QString::fromUtf8(entete)), entete);
    }

    // "Choisir…" a period: a day that does not exist, typed into either end
    // and left by Tab, a click on the other end or Enter, stays as typed,
    // marked, with why under it, and "OK" is refused until it is typed
    // again; the period taken is then the one typed.
    void periodeDateImpossible_data()
    {
        // Two ends and three ways to leave the field give six rows, named like "du, tab". Both
        // columns are QString, the type Qt Test stores for the plain C strings streamed into a
        // row.
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("sortie");
        for (const char *champ : {"du", "au"})
            for (const char *sortie : {"tab", "clic", "entree"})
                QTest::addRow("%s, %s", champ, sortie) << champ << sortie;
    }
    void periodeDateImpossible()
    {
        QFETCH(QString, champ);
        QFETCH(QString, sortie);
        const Json org = pages::semerOrg(orgCompta(), snapshotCompta());
        pages::Fenetre f;
        auto *p = f.ouvrir(new ComptabilitePage(org));
        QTRY_VERIFY(p->estCharge());
        const QDate du = p->du(), au = p->au();
        // A day of the period the dialog offers: this year.
        const int an = credits::aujourdhui().year();
        // 31 February exists in no year, so the typed day is impossible whenever the test runs,
        // while its year stays within what the dialog offers.
        const QString jourFaux = QStringLiteral("31/02/%1").arg(an);
        cliquerPuce(p, QStringLiteral("periode_libre"));
        ui::DialogueSaisie *d = nullptr;
        QTRY_VERIFY((d = qobject_cast<ui::DialogueSaisie *>(QApplication::activeModalWidget()))
            && d->objectName() == u"dialoguePeriode" && d->isVisible());
        auto *date = d->findChild<ui::ChampDate *>(champ);
        auto *autre = d->findChild<ui::ChampDate *>(champ == u"du" ? QStringLiteral("au") : QStringLiteral("du"));
        QVERIFY(date && autre);
        d->activateWindow();
        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        QTest::keyClicks(date, jourFaux);
        // The three ways out reach the field differently: Tab and the click take the focus away,
        // while Enter leaves it there and could also accept the dialog. None may correct the day
        // or close the dialog.
        if (sortie == u"tab")
            QTest::keyClick(date, Qt::Key_Tab);
        else if (sortie == u"clic")
            QTest::mouseClick(autre, Qt::LeftButton);
        else
            QTest::keyClick(date, Qt::Key_Return);
        // The number of days is computed for the year of the run, 28 or 29, because the sentence
        // shown gives the length of this very February.
        const QString pourquoi = QStringLiteral("Le %1 n'existe pas : février %2 n'a que %3 jours.")
                                     .arg(jourFaux)
                                     .arg(an)
                                     .arg(QDate(an, 2, 1).daysInMonth());
        QVERIFY(d->isVisible());
        QCOMPARE(date->findChild<QLineEdit *>()->text(), jourFaux);
        // The reason is looked for beside the field tested, through its parent, because the label
        // has the same name for either end of the period.
        auto *ligne = date->parentWidget()->findChild<QLabel *>(QStringLiteral("raisonDate"));
        QVERIFY(ligne && ligne->isVisible());
        QCOMPARE(ligne->text(), pourquoi);
        QVERIFY(!d->boutonAction()->isEnabled());
        // The field and its line whole, within the dialog.
        QVERIFY(date->height() >= date->sizeHint().height());
        QVERIFY(ligne->height() >= ligne->heightForWidth(ligne->width()));
        // The rectangle of the sentence is brought into the coordinates of the dialog before the
        // comparison, since its own geometry is relative to its parent.
        QVERIFY(d->rect().contains(QRect(ligne->mapTo(d, QPoint()), ligne->size())));
        // One row out of the six takes the captures. The others show the same refusal and would
        // write over the same pictures.
        if (champ == u"du" && sortie == u"tab")
            pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
                f.nav.resize(taille);
                QVERIFY(pages::capturer(d, QStringLiteral("comptabilite_periode_date_refusee") + suffixe));
            });
        // Its check refuses it all the same.
        d->accept();
        // accept() was called directly, which a disabled button does not prevent. The dialog's own
        // check has to hold it open, as it must for Enter in the field.
        QVERIFY(d->isVisible());
        // Typed again as a day, Enter takes it and the period.
        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        // 28 February exists in each year, so the correction is valid without a look at leap
        // years.
        const QDate jour(an, 2, 28);
        QTest::keyClicks(date, jour.toString(QStringLiteral("dd/MM/yyyy")));
        QTest::keyClick(date, Qt::Key_Return);
        QTRY_COMPARE(p->periode(), QStringLiteral("libre"));
        // The day typed replaces one end and the other keeps its value from before the dialog. If
        // the new start came after the end kept, the page must put the two in order, hence the min
        // and max below, so that du() does not pass au().
        const QDate a = champ == u"du" ? jour : du, b = champ == u"du" ? au : jour;
        QCOMPARE(p->du(), std::min(a, b));
        QCOMPARE(p->au(), std::max(a, b));
    }

private:
    // Built by init() and released by cleanup(), so each test function has its own. The windows
    // are local to the tests and are gone before it is released.
    std::unique_ptr<EnvironnementPages> m_env;
};

// The class is declared in this source file with Q_OBJECT, so the moc output has to be included at
// its end. Without it, the test functions would be unknown to Qt Test and the link would fail.
NUVRA_TEST_MAIN(TestComptabilitePage)
#include "tst_comptabilite_page.moc"
