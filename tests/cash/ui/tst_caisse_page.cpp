// The cash page and the cash count on screen: the cards, funds, boxes and
// expenses; the menu and the expense button by right; a transfer from a
// mobile-money box (its proof first, the two legs linked) and a closed
// period stopping it; a new box showing at once in the page and the
// transfers; a box's count with its gap, its history and the page reloaded
// on return; and the whole road from the organisation hub to the local
// test server.
#include "base/montant.h"
#include "base/empreinte.h"
#include "cash/ui/caisse_page.h"
#include "core/horsligne.h"
#include "core/protection.h"
#include "meetings/ui/comptage_page.h"
#include "organisations/moyeu.h"
#include "organisations/ui/moyeu_page.h"
#include "cash/ui/depense_ui.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "platform/db.h"
#include "core/operations.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/connexion_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QToolButton>

namespace {

// The organisation, its rows and its keys in the local store share this id; a row with another one
// would not belong to the copy that the page reads.
const char *const kOrg = "org-caisse";

// Without a role the row has no "mon_role" key, which stands for the owner and gives every action
// of the page.
Json orgCaisse(const char *role = nullptr)
{
    Json o{{"id", kOrg}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"pays_code", "CD"},
        {"types_organisation", {{"code", "avec"}, {"nom", "AVEC"}}}};
    if (role)
        o["mon_role"] = role;
    return o;
}

// The date is fixed and extra is copied last, so a case can replace any key, the date included.
Json mvCaisse(const char *id, const char *type, double montant, Json extra = Json::object(), const char *devise = "CDF")
{
    Json m{{"id", id}, {"organisation_id", kOrg}, {"type", type}, {"devise_code", devise}, {"montant", montant},
        {"date_mouvement", "2024-05-02"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// The order matters: the transfer dialog lists the boxes in it, so index 0 is the cash box b1 and
// index 1 the mobile-money box b2 in the tests below.
Json caissesCaisse()
{
    return Json::array(
        {Json{{"id", "b1"}, {"organisation_id", kOrg}, {"nom", "Coffre"}, {"type", "physique"}, {"devise_code", "CDF"}},
            Json{{"id", "b2"}, {"organisation_id", kOrg}, {"nom", "M-Pesa groupe"}, {"type", "mobile_money"},
                {"devise_code", "CDF"}, {"operateur", "M-Pesa"}}});
}

// Savings 10 000 in no box, an expense of 2 000 from B2 during a meeting,
// 3 000 moved from B1 to B2, fines 1 500, 40 USD saved; B1 counted once.
Json copieCaisse(Json clot = Json::array())
{
    // Rows that name no box count in b1, the first cash box. That gives b1 10 000 + 1 500 − 3 000
    // = 8 500 and b2 3 000 − 2 000 = 1 000, the balances that the tests start from.
    return Json{{"m", Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}, {"actif", true}}})},
        {"mv",
            Json::array({mvCaisse("v1", "epargne", 10000), mvCaisse("v2", "sanction", 1500),
                mvCaisse("v3", "depense", 2000,
                    {{"caisse_id", "b2"}, {"reunion_id", "r1"},
                        {"details", {{"motif", "Transport"}, {"sur_amendes", 1000}}}}),
                mvCaisse("v4", "transfert_sortie", 3000, {{"caisse_id", "b1"}, {"transfert_id", "t"}}),
                mvCaisse("v5", "transfert_entree", 3000, {{"caisse_id", "b2"}, {"transfert_id", "t"}}),
                mvCaisse("v6", "epargne", 40, {}, "USD")})},
        {"fonds",
            Json::array({Json{{"id", "fe"}, {"nom", "Épargne des membres"}, {"nature", "epargne"}},
                Json{{"id", "fa"}, {"nom", "Amendes"}, {"nature", "amendes"}}})},
        {"caisses", caissesCaisse()},
        {"cpt",
            Json::array({Json{{"id", "k1"}, {"caisse_id", "b1"}, {"devise_code", "CDF"},
                {"date_comptage", "2024-05-03"}, {"solde_theorique", 8500}, {"solde_compte", 8500}, {"ecart", 0},
                {"cree_le", "2024-05-03T10:00:00Z"}}})},
        {"clot", std::move(clot)}, {"cfg", Json::object()},
        {"mods", Json::array({"reunions", "epargne", "sanctions", "caisse"})}};
}

// A missing widget or label gives an empty text, so a wrong name fails a comparison with both
// texts shown instead of crashing the test.
QString texteDe(QWidget *w, const QString &nom)
{
    auto *l = w ? w->findChild<QLabel *>(nom) : nullptr;
    return l ? l->text() : QString();
}

// The figures the page shows (card lines, boxes, funds), for comparing two
// loads.
QStringList chiffres(CaissePage *p)
{
    // Taken in the order of the widgets, so two loads compare equal only if the lines also stand
    // in the same order.
    QStringList t;
    for (QLabel *l : p->contenu()->findChildren<QLabel *>(QStringLiteral("valeur")))
        t << l->text();
    return t;
}

// The order of the queue is the order of sending, which is why the tests compare the whole list
// and not just its content.
QStringList typesEnFile()
{
    QStringList t;
    for (const Json &op : Local::file())
        t << json::texte(op, "type");
    return t;
}

} // namespace

// Each test builds its own environment and its own window; none relies on what another one left.
class TestCaissePage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The environment comes before the navigator, because the pages shown in it read the local
        // store as soon as they open.
        m_env = std::make_unique<EnvironnementPages>();
        // The locks are static and outlive a test: one left by the protected journey would ask for
        // a code in the next test.
        Protection::verrous.clear();
        Protection::reinitialiserMemoire();
        m_nav = std::make_unique<ui::Navigateur>();
        pages::zoneMessages(m_nav.get(), pages::Annonces::oui);
    }
    void cleanup()
    {
        // The window goes first, while the environment that its pages use still stands. Qt Test
        // calls cleanup after a failed test too, so the locks are cleared in that case as well.
        m_nav.reset();
        Protection::verrous.clear();
        m_env.reset();
    }

    void page()
    {
        // A donor recorded on this device: its fund is listed with the others.
        Local::ecrire(QStringLiteral("bailleurs_") + QLatin1String(kOrg),
            Json::array({Json{{"id", "bl1"}, {"nom", "Caritas"}, {"fonds_id", "fb"}, {"statut", "actif"}}}));
        // The donor was written before this line: the page has to find it while loading.
        CaissePage *p = ouvrir(pages::semerOrg(orgCaisse(), copieCaisse()));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("fonds_fb")));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("fonds_fb"))
                    ->findChild<QLabel *>()
                    ->text()
                    .contains(QStringLiteral("Caritas")));
        auto *cdf = p->findChild<ui::Carte *>(QStringLiteral("carte_CDF"));
        QVERIFY(cdf);
        QCOMPARE(texteDe(cdf, "code"), QStringLiteral("CDF"));
        // The card shows two figures, the total and the fines. The two legs of the transfer cancel
        // out, −3 000 and +3 000, and leave the total untouched.
        QStringList valeurs;
        for (QLabel *l : cdf->findChildren<QLabel *>(QStringLiteral("valeur")))
            valeurs << l->text();
        // 10 000 + 1 500 − 2 000; fines 1 500 − 1 000.
        QCOMPARE(valeurs, (QStringList{"9 500,00", "500,00"}));
        // A note would say that the currency has no box; CDF has two.
        QVERIFY(!cdf->findChild<QLabel *>(QStringLiteral("note")));
        QCOMPARE(texteDe(p->findChild<ui::Carte *>(QStringLiteral("carte_USD")), "note"),
            QStringLiteral(
                "Pas de caisse en USD : cet argent est compté dans « Coffre ». Ajoute une caisse USD (menu ⋮) pour "
                "le compter à part."));
        // The 40 USD have no box in their currency. They show as a second line under b1 and stay
        // out of its 8 500.
        auto *b1 = p->findChild<ui::Carte *>(QStringLiteral("caisse_b1"));
        // The page writes amounts with spaces that do not break, so the expected text goes through
        // the same conversion; an ordinary space would not compare equal.
        QCOMPARE(texteDe(b1, "valeur"), Montant::insecable(QStringLiteral("8 500,00")));
        QCOMPARE(texteDe(b1, "sous0"), QStringLiteral("Dernier comptage 03/05/2024 · écart 0,00"));
        QCOMPARE(texteDe(b1, "sous1"), QStringLiteral("Aussi dans cette caisse : 40,00 USD"));
        auto *b2 = p->findChild<ui::Carte *>(QStringLiteral("caisse_b2"));
        QCOMPARE(texteDe(b2, "valeur"), Montant::insecable(QStringLiteral("1 000,00")));
        QCOMPARE(texteDe(b2, "sous0"), QStringLiteral("Jamais comptée"));
        // The rows name no fund: the type of each one leads to the fund of that nature. One fund
        // can hold two currencies, which are written side by side and not added.
        QCOMPARE(texteDe(p->findChild<QWidget *>(QStringLiteral("fonds_fe")), "valeur"),
            Montant::insecable(QStringLiteral("10 000,00 CDF · 40,00 USD")));
        // 1 500 of fines less the 1 000 that the expense took from them. Its other 1 000 does not
        // lower the savings fund, which stays at 10 000.
        QCOMPARE(texteDe(p->findChild<QWidget *>(QStringLiteral("fonds_fa")), "valeur"),
            Montant::insecable(QStringLiteral("500,00 CDF")));
        // The donor's fund, empty, is listed with the others.
        QCOMPARE(texteDe(p->findChild<QWidget *>(QStringLiteral("fonds_fb")), "valeur"), QStringLiteral("0"));
        QVERIFY(p->tableDepenses());
        // The table is read through its model: a cell's text is there even when the cell is
        // scrolled out of sight.
        const QAbstractItemModel *t = p->tableDepenses()->model();
        QCOMPARE(t->rowCount(), 1);
        QCOMPARE(t->index(0, 0).data().toString(), QStringLiteral("Transport"));
        QCOMPARE(t->index(0, 1).data().toString(), QStringLiteral("02/05/2024 · pendant une réunion"));
        QCOMPARE(t->index(0, 2).data().toString(), QStringLiteral("− 2 000,00 CDF"));
        // Enter on an expense's row gives that expense's own movement.
        QStringList activees;
        // The list belongs to this function while the page lives until cleanup, so the connection
        // is cut as soon as the key has been tested.
        const QMetaObject::Connection c = connect(
            p, &CaissePage::depenseActivee, this, [&activees](const Json &m) { activees << json::texte(m, "id"); });
        // The current cell is in the middle column: any cell of a row stands for its movement.
        p->tableDepenses()->setCurrentIndex(t->index(0, 1));
        QTest::keyClick(p->tableDepenses(), Qt::Key_Return);
        disconnect(c);
        QCOMPARE(activees, QStringList{QStringLiteral("v3")});
        QVERIFY(p->boutonMenu());
        QVERIFY(p->boutonDepense());
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("caisse_page_1280x800")));
        QVERIFY(pages::aLaPlusPetiteTaille(m_nav.get(), QStringLiteral("caisse_page")));
        // In the smallest window the body stops above the button: whatever
        // the scrolling, it hides no amount.
        m_nav->resize(400, 600);
        // The new size reaches the page through the event loop, so the test waits for it before
        // measuring.
        QTRY_COMPARE(p->width(), 400);
        // Both rectangles are put in the page's coordinates before they are compared: the viewport
        // sits deeper in the tree than the button.
        const auto horsDuCorps = [p]() {
            const QWidget *vue = p->defilement()->viewport();
            const QRect corps(vue->mapTo(p, QPoint()), vue->size());
            return corps.bottom() < p->boutonDepense()->geometry().top();
        };
        QTRY_VERIFY(horsDuCorps());
        p->defilement()->ensureWidgetVisible(p->findChild<QWidget *>(QStringLiteral("caisse_b1")), 0, 0);
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("caisse_page_caisses_400x600")));
        // Back to the desktop size before the next rule, which differs: there the button floats
        // over the body instead of standing below it.
        m_nav->resize(1280, 800);
        QTRY_COMPARE(p->width(), 1280);
        // On a desktop the floating "Dépense" button covers no amount.
        const auto aucuneCouverte = [p]() {
            // An amount fails as soon as its right end passes the button's left edge, whatever its
            // height, since scrolling could bring it level with the button.
            const QRect bouton = p->boutonDepense()->geometry();
            for (QLabel *l : p->contenu()->findChildren<QLabel *>(QStringLiteral("valeur")))
                if (l->isVisible() && l->mapTo(p, QPoint(l->width(), 0)).x() > bouton.left()) {
                    // A bare false would only say that some size fails; the warning names the
                    // amount and the two positions.
                    qWarning() << "montant sous le bouton :" << l->text() << l->mapTo(p, QPoint(l->width(), 0)).x()
                               << bouton;
                    return false;
                }
            return true;
        };
        // A failed check leaves only the lambda, not the test, so the next size is still measured.
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            m_nav->resize(taille);
            QTRY_COMPARE(p->width(), taille.width());
            QTRY_VERIFY(aucuneCouverte());
            p->defilement()->ensureWidgetVisible(p->findChild<QWidget *>(QStringLiteral("caisse_b2")), 0, 0);
            QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("caisse_page") + suffixe));
        });
        m_nav->resize(1280, 800);

        // The menu: four entries in order, on its button or the menu key.
        QMenu *m = p->menu();
        // The texts are copied before the menu is deleted, and compared after.
        QStringList entrees;
        for (QAction *a : m->actions())
            entrees << a->text();
        // The test asked for this menu without showing it, so it deletes it itself.
        delete m;
        QCOMPARE(entrees,
            (QStringList{"Transfert entre fonds", "Transfert entre caisses",
                "Ajouter une caisse (espèces, banque, Mobile Money)", "Rapprochement Mobile Money et banque"}));
        // Ctrl+D opens the expense dialog.
        dialogues_test::quand(QStringLiteral("dialogueDepense"), [](QDialog *d) { d->reject(); });
        // The number of dialogs seen is taken before the key, so one more proves that this key
        // opened it. The handler above is set beforehand, as it has to answer a dialog that waits.
        const int vus = dialogues_test::vus();
        QTest::keyClick(p, Qt::Key_D, Qt::ControlModifier);
        QTRY_COMPARE(dialogues_test::vus(), vus + 1);
    }

    // An expense row with a proof opens it, by a click or Enter; one
    // without says it has none.
    void depenseOuvreSaPreuve()
    {
        // Index 2 is v3, the one expense of the copy; moving the rows in copieCaisse would put the
        // proof's group on another movement.
        Json copie = copieCaisse();
        copie["mv"][2]["details"]["groupe_paiement"] = "gp-v3";
        // The proof exists only in the queue, not in the copy: a payment made offline must show
        // its proof before it is sent. Its id equals the group set on the expense, which is what
        // links the two.
        attendre(Local::empiler(operations::preuve(QString::fromLatin1(kOrg),
            Json{{"id", "gp-v3"}, {"groupe_paiement", "gp-v3"}, {"organisation_id", kOrg}, {"canal", "mobile_money"},
                {"operateur", "M-Pesa"}, {"reference", "MP77"}, {"message", "Vous avez envoyé 2000 CDF. Réf. MP77"}})));
        CaissePage *p = ouvrir(pages::semerOrg(orgCaisse(), copie));
        QVERIFY(p);
        auto *table = p->findChild<QTableView *>(QStringLiteral("depenses"));
        QVERIFY(table);
        // The tooltip is the sign on screen that the row has a proof to open.
        QVERIFY(table->model()
                    ->index(0, 0)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("Voir la preuve (clic ou Entrée)")));
        // The two ways are run in turn on the same page, the click first.
        for (const bool clavier : {false, true}) {
            // The click falls on the first column and the key on the last one, so the action
            // covers the row and not one cell.
            const QModelIndex i = table->model()->index(0, clavier ? 2 : 0);
            if (clavier) {
                table->setFocus();
                table->setCurrentIndex(i);
                QTest::keyClick(table, Qt::Key_Return);
            } else {
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(i).center());
            }
            QDialog *vue = nullptr;
            // The search is part of the condition, so each retry looks again until the dialog
            // exists and is visible.
            QTRY_VERIFY((vue = p->findChild<QDialog *>(QStringLiteral("dialoguePreuve"))) && vue->isVisible());
            QCOMPARE(vue->windowTitle(), QStringLiteral("Preuve · réf. MP77"));
            vue->accept();
            // Waits until the dialog is destroyed; otherwise the second turn could find the first
            // one and pass without opening anything.
            QTRY_VERIFY(!p->findChild<QDialog *>(QStringLiteral("dialoguePreuve")));
        }
    }

    void actionsParRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("depense");
        // A reader sees the page without its menu or its expense button; the two other roles get
        // both.
        QTest::newRow("lecteur") << "lecteur" << false << false;
        QTest::newRow("agent") << "agent" << true << true;
        QTest::newRow("trésorier") << "tresorier" << true << true;
    }
    void actionsParRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, menu);
        QFETCH(bool, depense);
        // The temporary bytes of the role last until the end of the statement, and orgCaisse has
        // copied them by then.
        CaissePage *p = ouvrir(pages::semerOrg(orgCaisse(role.toUtf8().constData()), copieCaisse()));
        // A right that is missing leaves no button at all: the accessor gives null rather than a
        // hidden widget.
        QCOMPARE(p->boutonMenu() != nullptr, menu);
        QCOMPARE(p->boutonDepense() != nullptr, depense);
    }

    // From the mobile-money box to the cash box: the proof queued first,
    // the two legs share one transfer id, only the mobile-money leg holds
    // the transaction.
    void transfertMobileMoney()
    {
        // The owner's row is used, so no right stands in the way of the transfer.
        CaissePage *p = ouvrir(pages::semerOrg(orgCaisse(), copieCaisse()));
        // The handler is set before the transfer starts, because the wait further down ends only
        // once the dialogs are answered.
        dialogues_test::quand(QStringLiteral("dialogueTransfert"), [](QDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("source"))->setCurrentIndex(1);
            d->findChild<QComboBox *>(QStringLiteral("destination"))->setCurrentIndex(0);
            // Typed with a space between the thousands, which the field must accept.
            d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(QStringLiteral("3 000"));
            d->findChild<QLineEdit *>(QStringLiteral("motif"))->setText(QStringLiteral("Retrait pour la réunion"));
            // The transaction fields are there because the source chosen above is a mobile-money
            // box.
            auto *champs = d->findChild<ChampsTransaction *>();
            QVERIFY(champs);
            champs->sms()->setPlainText(QStringLiteral("Transaction ID: MP240510X. Retrait 3000 CDF confirmé"));
            // The reference was not typed: it is taken from the pasted message.
            QCOMPARE(champs->ref()->text(), QStringLiteral("MP240510X"));
            // Every field shows its whole hint and the pasted message its lines.
            for (QLineEdit *e : d->findChildren<QLineEdit *>())
                if (e->isVisible() && !e->placeholderText().isEmpty())
                    QVERIFY2(e->width() >= e->fontMetrics().horizontalAdvance(e->placeholderText()) + 16,
                        qPrintable(e->placeholderText()));
            QVERIFY(champs->sms()->height() >= 3 * champs->sms()->fontMetrics().lineSpacing());
            pages::capturer(d, QStringLiteral("caisse_transfert_mobile_money_dialogue"));
            // The same dialog is stretched to a desktop and then to the smallest window; neither
            // may need sideways scrolling.
            d->resize(1280, 800);
            QVERIFY(pages::sansDefilementLateral(d));
            pages::capturer(d, QStringLiteral("caisse_transfert_mobile_money_1280x800"));
            d->resize(400, 600);
            QVERIFY(pages::sansDefilementLateral(d));
            pages::capturer(d, QStringLiteral("caisse_transfert_mobile_money_400x600"));
            // Enter in a one-line field confirms the dialog, so this key ends the handler with the
            // entries above.
            QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("motif")), Qt::Key_Return);
        });
        // B2 holds 1 000 only: the transfer is asked first.
        auto question = std::make_shared<QString>();
        // Held through shared pointers, so the handler and the checks after the transfer use the
        // same objects however long the handler is kept.
        auto coupes = std::make_shared<QStringList>();
        dialogues_test::quand(QStringLiteral("dialogueSortie"), [question, coupes](QDialog *d) {
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->text().contains(QStringLiteral("continuer quand même")))
                    *question = l->text();
            // Gives the event loop time to lay out the buttons and place the focus; their widths
            // mean little before that.
            QTest::qWait(30);
            // Both answers whole, the one holding the keyboard too.
            for (QPushButton *b : d->findChildren<QPushButton *>()) {
                // The style tells how much room is left for the text inside the frame. A button
                // can be wide enough as a whole and still cut its label.
                QStyleOptionButton o;
                o.initFrom(b);
                o.text = b->text();
                const QRect place = b->style()->subElementRect(QStyle::SE_PushButtonContents, &o, b);
                if (b->width() < b->sizeHint().width() || place.width() < b->fontMetrics().horizontalAdvance(b->text()))
                    *coupes << b->text();
            }
            pages::capturer(d, QStringLiteral("caisse_dialogue_sortie"));
            d->accept();
        });
        // True asks for a transfer between boxes, false for one between funds.
        attendre(p->transfert(true));
        QVERIFY2(coupes->isEmpty(), qPrintable(coupes->join(u'|')));
        QVERIFY2(question->endsWith(
                     QStringLiteral(" n'a que 1 000,00 CDF pour une sortie de 3 000,00 CDF : continuer quand même ?")),
            qPrintable(*question));
        // The proof goes ahead of the movements because the source leg refers to it by its id.
        QCOMPARE(typesEnFile(), (QStringList{"preuve", "mouvements"}));
        const Json preuve = Local::file()[0]["preuve"];
        const Json legs = Local::file()[1]["mouvements"];
        QCOMPARE(legs.size(), size_t(2));
        // The leg going out comes first, the one coming in second; the checks below rely on that
        // order.
        QCOMPARE(json::texte(legs[0], "caisse_id"), QStringLiteral("b2"));
        QCOMPARE(json::texte(legs[0], "type"), QStringLiteral("transfert_sortie"));
        QCOMPARE(json::texte(legs[1], "caisse_id"), QStringLiteral("b1"));
        QCOMPARE(json::texte(legs[0], "transfert_id"), json::texte(legs[1], "transfert_id"));
        QCOMPARE(json::texte(legs[0]["details"], "reference"), QStringLiteral("MP240510X"));
        // The source leg's payment group is the proof's own id, so the expense list and the boxes
        // can find the proof from the movement.
        QCOMPARE(json::texte(legs[0]["details"], "groupe_paiement"), json::texte(preuve, "id"));
        // The exit beyond the balance was confirmed, and the answer is kept in the movement
        // itself, where it can be read later.
        QVERIFY(
            json::texte(legs[0]["details"], "note").startsWith(QStringLiteral("Sortie confirmée au-delà du solde : ")));
        // The motif goes on the receiving leg too, so that box's history explains the entry by
        // itself.
        QCOMPARE(json::texte(legs[1]["details"], "motif"), QStringLiteral("Retrait pour la réunion"));
        QCOMPARE(json::texte(legs[1]["details"], "genre"), QStringLiteral("caisses"));
        // The cash leg must not carry the transaction: two movements with one reference would look
        // like two payments.
        for (const char *cle : {"canal", "reference", "operateur", "groupe_paiement", "preuve"})
            QVERIFY(!legs[1]["details"].contains(cle));
        QTRY_VERIFY(
            pages::messages(m_nav.get()).contains(QStringLiteral("Transfert enregistré (deux mouvements liés).")));
        // The boxes follow: B1 8 500 + 3 000, B2 1 000 − 3 000.
        QTRY_COMPARE(texteDe(p->findChild<ui::Carte *>(QStringLiteral("caisse_b1")), "valeur"),
            Montant::insecable(QStringLiteral("11 500,00")));
        // A confirmed exit may take a box below zero, and the page shows that as it is.
        QCOMPARE(texteDe(p->findChild<ui::Carte *>(QStringLiteral("caisse_b2")), "valeur"),
            Montant::insecable(QStringLiteral("-2 000,00")));
    }

    // Refusals: nothing queued; the dialog stays open with what was typed
    // and the sentence under it, said once (not over the page too). A
    // transfer is dated today: the closed period's sentence has no day to
    // choose.
    void transfertRefuse_data()
    {
        // The last two columns say where the refusal appears: in the page's messages, or under the
        // field while the dialog stays open.
        QTest::addColumn<bool>("clos");
        QTest::addColumn<bool>("entreCaisses");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sousLeChamp");
        const QString close =
            QStringLiteral("La période jusqu'au 10/05/2024 est clôturée : demande au propriétaire de la rouvrir.");
        // The period is closed up to 10 May 2024, the day the test environment gives as today. The
        // closing day itself is refused, so the transfer stops.
        QTest::newRow("période close") << true << true << "100"
                                       << "" << close;
        // 100,005 needs three decimals and CDF has two: it is refused, not rounded to 100,01 or
        // 100,00.
        QTest::newRow("trop précis entre caisses") << false << true << "100,005"
                                                   << ""
                                                   << "Montant trop précis : en CDF, 2 décimales au plus.";
        // The amount is written with an exponent. It reads as a number, so the refusal is about
        // its size and names the limit for two decimals.
        QTest::newRow("trop grand entre fonds") << false << false << "1e30"
                                                << "" << Montant::texteTropGrand(QStringLiteral("CDF"), 2);
    }
    void transfertRefuse()
    {
        QFETCH(bool, clos);
        QFETCH(bool, entreCaisses);
        QFETCH(QString, montant);
        QFETCH(QString, message);
        QFETCH(QString, sousLeChamp);
        // The closing goes in with the copy, as on a device that has already downloaded it.
        const Json clot =
            clos ? Json::array({Json{{"jusqu_au", "2024-05-10"}, {"le", "2024-05-10T08:00:00Z"}}}) : Json::array();
        CaissePage *p = ouvrir(pages::semerOrg(orgCaisse(), copieCaisse(clot)));
        bool resteOuvert = false;
        // resteOuvert is captured by reference, which holds because the transfer is awaited before
        // this function ends.
        dialogues_test::quand(
            QStringLiteral("dialogueTransfert"), [montant, entreCaisses, sousLeChamp, &resteOuvert](QDialog *d) {
                if (!entreCaisses) // from the fines fund (500) to the savings fund
                    d->findChild<QComboBox *>(QStringLiteral("source"))->setCurrentIndex(1),
                        d->findChild<QComboBox *>(QStringLiteral("destination"))->setCurrentIndex(0);
                d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(montant);
                d->findChild<QLineEdit *>(QStringLiteral("motif"))->setText(QStringLiteral("Essai"));
                // Filled when the dialog asks for a transaction, so that a missing reference is
                // not what stops the transfer.
                if (auto *champs = d->findChild<ChampsTransaction *>())
                    champs->ref()->setText(QStringLiteral("REF-1234"));
                // The dialog's own button is clicked, so the refusal comes by the road a user
                // takes.
                auto *saisie = qobject_cast<ui::DialogueSaisie *>(d);
                saisie->boutonAction()->click();
                if (sousLeChamp.isEmpty())
                    return;
                // Three things together: the dialog is still visible, its error is exactly the
                // expected sentence, and the amount typed has not been erased.
                resteOuvert = d->isVisible() && saisie->erreur() && saisie->erreur()->text() == sousLeChamp
                    && d->findChild<QLineEdit *>(QStringLiteral("montant"))->text() == montant;
                pages::capturer(d, QStringLiteral("caisse_transfert_montant_refuse"));
                // A refused entry leaves the dialog open, so it has to be cancelled here or the
                // wait below would not end.
                d->reject();
            });
        attendre(p->transfert(entreCaisses));
        QVERIFY(Local::file().empty());
        // Also proves that the handler ran to its end: without a dialog the flag would have stayed
        // false.
        QCOMPARE(resteOuvert, !sousLeChamp.isEmpty());
        const QStringList vus = pages::messages(m_nav.get());
        if (sousLeChamp.isEmpty())
            QVERIFY(!vus.isEmpty());
        else
            QVERIFY2(!vus.contains(sousLeChamp), qPrintable(vus.join(u'|')));
        if (!message.isEmpty())
            QVERIFY(vus.contains(message));
        QVERIFY(!vus.contains(QStringLiteral("Transfert enregistré (deux mouvements liés).")));
    }

    // Between funds, beyond the source fund's balance: asked, not refused;
    // the answer goes with the source row.
    void transfertEntreFondsDemande_data()
    {
        // The same entry is answered both ways, to see what each answer leaves in the queue.
        QTest::addColumn<bool>("continuer");
        QTest::newRow("continuer") << true;
        QTest::newRow("annuler") << false;
    }
    void transfertEntreFondsDemande()
    {
        QFETCH(bool, continuer);
        CaissePage *p = ouvrir(pages::semerOrg(orgCaisse(), copieCaisse()));
        dialogues_test::quand(QStringLiteral("dialogueTransfert"), [](QDialog *d) {
            d->findChild<QComboBox *>(QStringLiteral("source"))->setCurrentIndex(1); // the fines fund: 500
            d->findChild<QComboBox *>(QStringLiteral("destination"))->setCurrentIndex(0);
            // One hundredth more than the 500 of the fines fund: the smallest amount in CDF that
            // brings up the question.
            d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(QStringLiteral("500,01"));
            d->findChild<QLineEdit *>(QStringLiteral("motif"))->setText(QStringLiteral("Rattrapage"));
            qobject_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        QString question;
        dialogues_test::quand(QStringLiteral("dialogueSortie"), [&question, continuer](QDialog *d) {
            // The texts of all the labels are joined, so the check does not depend on which one
            // holds the sentence.
            for (const QLabel *l : d->findChildren<QLabel *>())
                question += l->text() + QLatin1Char('|');
            continuer ? d->accept() : d->reject();
        });
        // Kept without waiting: after a refusal the first dialog comes back, and the test has to
        // answer it while the transfer is still running.
        auto operation = p->transfert(false);
        QTRY_VERIFY(!question.isEmpty());
        QVERIFY2(
            question.contains(QStringLiteral("Le fonds « Amendes » n'a que 500,00 CDF pour une sortie de 500,01 CDF : "
                                             "continuer quand même ?")),
            qPrintable(question));
        // The question takes the place of a refusal, so the sentence of a refused transfer must
        // not be said as well.
        QVERIFY(!pages::messages(m_nav.get()).contains(QStringLiteral("Solde insuffisant dans ce fonds.")));
        if (!continuer) {
            // Declined: the dialog comes back as it was left, with the
            // figures; cancelled then, nothing is queued.
            ui::DialogueSaisie *d = nullptr;
            // The dialog has to show its error as well as be visible, which tells its return apart
            // from its first opening.
            QTRY_VERIFY((d = p->findChild<ui::DialogueSaisie *>(QStringLiteral("dialogueTransfert"))) && d->isVisible()
                && d->erreur() && !d->erreur()->text().isEmpty());
            QCOMPARE(d->erreur()->text(),
                QStringLiteral("Le fonds « Amendes » n'a que 500,00 CDF pour une sortie de 500,01 CDF : sortie non "
                               "confirmée. Corrige le montant, ou valide à nouveau."));
            // The entries are still there, so correcting one figure does not mean typing
            // everything again.
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("montant"))->text(), QStringLiteral("500,01"));
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("motif"))->text(), QStringLiteral("Rattrapage"));
            // Cancelling the returned dialog is what lets the transfer finish; only then can the
            // queue be said to be empty.
            d->reject();
            attendre(std::move(operation));
            QVERIFY(Local::file().empty());
            return;
        }
        attendre(std::move(operation));
        // No proof this time: moving money between funds involves no mobile-money transaction.
        QCOMPARE(typesEnFile(), QStringList{"mouvements"});
        const Json rangs = Local::file()[0]["mouvements"];
        QCOMPARE(rangs.size(), size_t(2));
        QCOMPARE(json::texte(rangs[0], "type"), QStringLiteral("transfert_sortie"));
        // The first row takes from the fines fund, the source picked in the dialog.
        QCOMPARE(json::texte(rangs[0], "fonds_id"), QStringLiteral("fa"));
        QCOMPARE(json::nombre(rangs[0], "montant"), 500.01);
        QVERIFY(json::texte(rangs[0]["details"], "note")
                    .startsWith(QStringLiteral("Sortie confirmée au-delà du solde : Le fonds « Amendes »")));
        // The receiving row has no note: the confirmation concerns the fund that went below its
        // balance.
        QVERIFY(json::estNul(rangs[1]["details"], "note"));
    }

    // A new box: chips redraw and keep what was typed; it shows at once at
    // the end of the boxes and is offered in the transfers and payments.
    void nouvelleCaisse()
    {
        // The dialog is driven through its chips from mobile money to cash and back, which redraws
        // the fields between two entries.
        CaissePage *p = ouvrir(pages::semerOrg(orgCaisse(), copieCaisse()));
        dialogues_test::quand(QStringLiteral("dialogueCaisse"), [](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("nom"))->setText(QStringLiteral("  Airtel du groupe "));
            // Choosing mobile money brings up the operators and renames the number's label.
            d->findChild<QPushButton *>(QStringLiteral("type_mobile_money"))->click();
            QVERIFY(d->findChild<QWidget *>(QStringLiteral("operateurs"))->isVisible());
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("etiquetteNumero"))->text(),
                QStringLiteral("Numéro Mobile Money (facultatif)"));
            // Typed before the change of type, to be found again after it.
            d->findChild<QLineEdit *>(QStringLiteral("numero"))->setText(QStringLiteral("0990001122"));
            d->findChild<QPushButton *>(QStringLiteral("type_physique"))->click();
            // A cash box has neither an operator nor a number, so that whole part hides, but its
            // content is not cleared.
            QVERIFY(!d->findChild<QWidget *>(QStringLiteral("champsDistance"))->isVisible());
            d->findChild<QPushButton *>(QStringLiteral("type_mobile_money"))->click();
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("numero"))->text(), QStringLiteral("0990001122"));
            d->resize(1280, 800);
            QVERIFY(pages::sansDefilementLateral(d));
            pages::capturer(d, QStringLiteral("caisse_nouvelle_caisse_1280x800"));
            d->resize(400, 600);
            QVERIFY(pages::sansDefilementLateral(d));
            pages::capturer(d, QStringLiteral("caisse_nouvelle_caisse_400x600"));
            QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("nom")), Qt::Key_Return);
        });
        attendre(p->ajouterCaisse());
        QCOMPARE(typesEnFile(), QStringList{"caisse"});
        const Json ligne = Local::file()[0]["caisse"];
        const QString id = json::texte(ligne, "id");
        // The dump holds the whole row, so a key too many fails as well. The name is trimmed, and
        // the operator is M-Pesa though no chip was clicked for it: it is the one chosen at the
        // start.
        QCOMPARE(ligne.dump(),
            Json({{"id", u8(id)}, {"organisation_id", kOrg}, {"nom", "Airtel du groupe"}, {"type", "mobile_money"},
                     {"devise_code", "CDF"}, {"operateur", "M-Pesa"}, {"numero_compte", "0990001122"}})
                .dump());
        // The card's name ends with the id taken from the queue, so the card shown is that of the
        // queued box.
        QTRY_VERIFY(p->findChild<ui::Carte *>(QStringLiteral("caisse_") + id));
        QStringList ordre;
        // Other cards, such as those of the currencies, are passed over by their name; the prefix
        // "caisse_" has seven characters, and mid(7) leaves the id.
        for (ui::Carte *c : p->contenu()->findChildren<ui::Carte *>())
            if (c->objectName().startsWith(QLatin1String("caisse_")))
                ordre << c->objectName().mid(7);
        QCOMPARE(ordre, (QStringList{"b1", "b2", id}));
        // Offered in the transfers and in the payment chooser.
        dialogues_test::quand(QStringLiteral("dialogueTransfert"), [](QDialog *d) {
            // Three boxes although nothing was sent: the new one is offered from the local copy.
            QCOMPARE(d->findChild<QComboBox *>(QStringLiteral("source"))->count(), 3);
            d->reject();
        });
        attendre(p->transfert(true));
        QCOMPARE(paiements::caissesOrg(p->donnees().caisses()).size(), size_t(3));
        // A blank name: nothing queued, nothing said.
        const QStringList avant = pages::messages(m_nav.get());
        // The name is made of spaces, so it is empty once trimmed. The dialog closes without a
        // word, and the queue still holds just the first box.
        dialogues_test::quand(QStringLiteral("dialogueCaisse"), [](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("nom"))->setText(QStringLiteral("   "));
            d->accept();
        });
        attendre(p->ajouterCaisse());
        QCOMPARE(Local::file().size(), size_t(1));
        QCOMPARE(pages::messages(m_nav.get()), avant);
    }

    // A box's line opens its count; the count is saved, the page comes
    // back reloaded, and the count is first in the history before it is
    // sent.
    void comptageDepuisLaPage()
    {
        // The server is in place before the page opens, so the count runs with a signed-in owner.
        ServeurInstalle serveur;
        connecterProprietaire(serveur, QString::fromLatin1(kOrg));
        CaissePage *p = ouvrir(pages::semerOrg(orgCaisse(), copieCaisse()));
        // The signal stands for a tap on the card, without depending on where the card sits in the
        // scrolled body.
        emit p->findChild<ui::Carte *>(QStringLiteral("caisse_b1"))->touchee();
        ComptagePage *c = nullptr;
        // The count page is recognised by its type: the cast gives null as long as another page is
        // on top.
        QTRY_VERIFY((c = qobject_cast<ComptagePage *>(m_nav->courante())));
        QTRY_VERIFY(c->champCompte());
        // The box of the tapped card is already chosen, and the amount expected is the one its
        // card showed.
        QCOMPARE(c->choixCaisse()->currentText(), QStringLiteral("Coffre · CDF"));
        QCOMPARE(texteDe(c, "attendu"), QStringLiteral("8 500,00 CDF"));
        // With nothing typed there is no gap to state, not even a zero one.
        QVERIFY(!c->ligneEcart()->isVisible());
        // Three decimals in a currency of two: refused under the field as
        // typed, with no gap said, and never saved rounded.
        const QString tropPrecis = QStringLiteral("Montant trop précis : en CDF, 2 décimales au plus.");
        QVERIFY(!c->ligneRefus()->isVisible());
        // Typed key by key, so the refusal has to appear during the entry and not only on saving.
        QTest::keyClicks(c->champCompte(), QStringLiteral("4900,555"));
        QVERIFY(c->ligneRefus()->isVisible());
        QCOMPARE(c->ligneRefus()->text(), tropPrecis);
        QVERIFY(!c->ligneEcart()->isVisible());
        // An explanation is given so that its absence cannot be what stops the save: only the
        // third decimal is left to refuse.
        c->champExplication()->setText(QStringLiteral("Recompté"));
        QTest::keyClick(c->champCompte(), Qt::Key_Return);
        QTRY_VERIFY(pages::messages(m_nav.get()).contains(tropPrecis));
        QVERIFY(Local::file().empty());
        c->champExplication()->clear();
        c->champCompte()->clear();
        // Emptying the field takes the refusal away, so the next amount starts from a clean form.
        QVERIFY(!c->ligneRefus()->isVisible());
        QTest::keyClicks(c->champCompte(), QStringLiteral("8 000"));
        // Counted minus expected: 8 000 − 8 500 = −500.
        QCOMPARE(c->ligneEcart()->text(), QStringLiteral("Écart : − 500,00 CDF"));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("comptage_page_1280x800")));
        QVERIFY(pages::aLaPlusPetiteTaille(m_nav.get(), QStringLiteral("comptage_page")));
        // The amount is valid now but the gap has no explanation yet, and the save stops on that.
        QTest::keyClick(c->champCompte(), Qt::Key_Return);
        QTRY_VERIFY(pages::messages(m_nav.get())
                        .contains(QStringLiteral("Explique l'écart avant d'enregistrer (il ne sera jamais effacé).")));
        QVERIFY(Local::file().empty());
        QTest::keyClicks(c->champExplication(), QStringLiteral(" Billet manquant "));
        QTest::keyClick(c->champExplication(), Qt::Key_Return);
        // Depth 1 means that the count page closed itself after saving and left the cash page on
        // top.
        QTRY_COMPARE(m_nav->profondeur(), 1);
        // The queued row keeps the sign of the gap, and the explanation without the spaces typed
        // around it.
        const Json ligne = pages::derniereOp()["comptage"];
        QCOMPARE(json::nombre(ligne, "ecart"), -500.0);
        QCOMPARE(json::texte(ligne, "commentaire"), QStringLiteral("Billet manquant"));
        QCOMPARE(json::texte(ligne, "caisse_id"), QStringLiteral("b1"));
        // The count is not sent yet, but the card already shows it in place of the one of 3 May.
        QTRY_COMPARE(texteDe(p->findChild<ui::Carte *>(QStringLiteral("caisse_b1")), "sous0"),
            QStringLiteral("Dernier comptage 10/05/2024 · écart -500,00"));

        // Opened again (from the hub: no box given), the offline count leads.
        auto *again = ComptagePage::depuisRegistre(orgCaisse());
        m_nav->empiler(again);
        // The rows are numbered from the newest: comptage_0 is the count just made and comptage_1
        // the one that came with the copy.
        QTRY_VERIFY(again->findChild<QWidget *>(QStringLiteral("comptage_0")));
        QCOMPARE(texteDe(again->findChild<QWidget *>(QStringLiteral("comptage_0")), "sousTitre"),
            QStringLiteral("10/05/2024 · Billet manquant"));
        // A count without a gap shows "OK" where the others show their figure.
        QCOMPARE(texteDe(again->findChild<QWidget *>(QStringLiteral("comptage_1")), "droite"), QStringLiteral("OK"));
    }

    // A box counted only during a meeting: the count page lists that count
    // (never "Aucun comptage."), its cash counted and expected, the meeting
    // said, at desktop sizes.
    void comptageDeReunionListe()
    {
        Json copie = copieCaisse();
        // No box count is left, so the line that shows can only come from the meeting.
        copie["cpt"] = Json::array();
        // The meeting's record keeps the cash by currency, and a separate cash under a key that
        // joins a name and the currency.
        copie["reun"] = Json::array({Json{{"id", "r1"}, {"organisation_id", kOrg}, {"date_reunion", "2024-05-04"},
            {"bilan",
                {{"caisse",
                    {{"CDF", {{"attendu", 8500}, {"compte", 8400}, {"ecart", -100}}},
                        {"solidarite|CDF", {{"attendu", 500}, {"compte", 500}, {"ecart", 0}}}}}}}}});
        m_nav->empiler(ComptagePage::depuisRegistre(pages::semerOrg(orgCaisse(), copie)));
        ComptagePage *c = nullptr;
        QTRY_VERIFY((c = qobject_cast<ComptagePage *>(m_nav->courante())) && c->findChild<QWidget *>("comptage_0"));
        auto *ligne = c->findChild<QWidget *>(QStringLiteral("comptage_0"));
        // Both entries in CDF are added up: counted 8 400 + 500 = 8 900, expected 8 500 + 500 = 9
        // 000, hence the gap of −100 on the right.
        QCOMPARE(texteDe(ligne, "titre"), QStringLiteral("Compté 8 900,00 · attendu 9 000,00"));
        QCOMPARE(texteDe(ligne, "sousTitre"), QStringLiteral("04/05/2024 · en réunion"));
        QCOMPARE(texteDe(ligne, "droite"), QStringLiteral("-100,00"));
        for (QLabel *l : c->findChildren<QLabel *>())
            QVERIFY(l->text() != QStringLiteral("Aucun comptage."));
        for (const QSize taille : {QSize(1280, 800), QSize(1920, 1080)}) {
            m_nav->resize(taille);
            QTest::qWait(30);
            QVERIFY(pages::capturer(
                m_nav.get(), QStringLiteral("comptage_reunion_%1x%2").arg(taille.width()).arg(taille.height())));
        }
    }

    void comptageSansDroit()
    {
        // An empty root page lies underneath, so a save that closed the count page would show as a
        // change of the current page.
        m_nav->definirRacine(new ui::Page);
        auto *c = new ComptagePage(pages::semerOrg(orgCaisse("agent"), copieCaisse()), QStringLiteral("b2"));
        m_nav->empiler(c);
        pages::montrer(m_nav.get(), {1280, 800});
        QTRY_VERIFY(c->champCompte());
        // The box passed to the constructor is chosen although it is the second of the list.
        QCOMPARE(c->choixCaisse()->currentText(), QStringLiteral("M-Pesa groupe · CDF"));
        // Exactly what b2 should hold (3 000 − 2 000), so there is no gap to explain and the role
        // alone can stop the save.
        c->champCompte()->setText(QStringLiteral("1000"));
        QTest::keyClick(c->champCompte(), Qt::Key_Return);
        // Nothing is expected to happen, so there is no condition to wait for: a short pause
        // leaves time for a wrong save to show.
        QTest::qWait(50);
        QCOMPARE(m_nav->courante(), c);
        QVERIFY(Local::file().empty());
    }

    // From the hub (protected section) to the server and back.
    void boutEnBout()
    {
        ServeurInstalle serveur;
        // The configuration holds the code's digest, not the code, in the form that the protection
        // dialog's entry is compared with.
        const Json cfg{{"code", u8(reglages::empreinte(QStringLiteral("4321")))}};
        serveur.semer(QStringLiteral("organisations"),
            Json{{"id", kOrg}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"config", cfg}});
        // The id given to the signed-in user goes into the organisation below as its owner.
        const QString moi = connecterProprietaire(serveur, QString::fromLatin1(kOrg));
        serveur.semer(QStringLiteral("caisses"), caissesCaisse()[0]);
        // These two movements name no box: 10 000 + 5 000 count in b1, the single box at this
        // point.
        serveur.semer(QStringLiteral("mouvements"), mvCaisse("v1", "epargne", 10000));
        serveur.semer(QStringLiteral("mouvements"), mvCaisse("v2", "sanction", 5000));
        for (const char *m : {"reunions", "epargne", "sanctions", "caisse"})
            serveur.semer(QStringLiteral("organisation_modules"), Json{{"organisation_id", kOrg}, {"module_code", m}});
        Json org = orgCaisse();
        org["proprietaire_id"] = u8(moi);
        org["config"] = cfg;
        // The organisation is in the local list before the download, which then fills its copy
        // from the server.
        Local::ecrire(QStringLiteral("orgs"), Json::array({org}));
        attendre(Local::actualiser(QString::fromLatin1(kOrg)));
        // Locked after the download and before the hub opens, so going to the cash page has to
        // pass through the code.
        Protection::verrous = {QStringLiteral("caisse")};

        auto *hub = new OrgPage(org);
        m_nav->definirRacine(hub);
        pages::montrer(m_nav.get(), {1280, 800});
        QTRY_VERIFY(hub->estCharge());
        moyeu::Entree tuile;
        // The tile is found by the page it opens. If none matched, tuile would stay empty and the
        // label check below would fail.
        for (const moyeu::Entree &e : moyeu::tuiles(hub->contexte()))
            if (e.page == u"CaissePage")
                tuile = e;
        QCOMPARE(tuile.libelle, QStringLiteral("Caisse et fonds"));
        // Counted before the tile is opened, to prove that the code was asked exactly once.
        const int vus = dialogues_test::vus();
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Code de protection"), QStringLiteral("4321"));
            qobject_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        hub->activer(tuile); // ends when the page it opens is closed
        QTRY_COMPARE(dialogues_test::vus(), vus + 1);
        CaissePage *p = nullptr;
        // The cash page opens only after the code is accepted, so reaching it shows that the entry
        // matched the digest.
        QTRY_VERIFY((p = qobject_cast<CaissePage *>(m_nav->courante())));
        QTRY_VERIFY(p->estCharge());

        // A mobile-money box.
        dialogues_test::quand(QStringLiteral("dialogueCaisse"), [](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("nom"))->setText(QStringLiteral("Orange du groupe"));
            d->findChild<QPushButton *>(QStringLiteral("type_mobile_money"))->click();
            // Another operator than the one chosen at the start, so the chip's click is tested as
            // well.
            d->findChild<QPushButton *>(QStringLiteral("operateur_Orange Money"))->click();
            d->accept();
        });
        attendre(p->ajouterCaisse());
        QTRY_COMPARE(paiements::caissesOrg(p->donnees().caisses()).size(), size_t(2));
        // 3 000 from it to the cash box, with a reference and a pasted message.
        dialogues_test::quand(QStringLiteral("dialogueTransfert"), [](QDialog *d) {
            // The new box comes after b1 in the list, hence index 1 for the source and 0 for the
            // cash box.
            d->findChild<QComboBox *>(QStringLiteral("source"))->setCurrentIndex(1);
            d->findChild<QComboBox *>(QStringLiteral("destination"))->setCurrentIndex(0);
            d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(QStringLiteral("3000"));
            d->findChild<QLineEdit *>(QStringLiteral("motif"))->setText(QStringLiteral("Approvisionnement"));
            auto *champs = d->findChild<ChampsTransaction *>();
            // The reference is typed and the message pasted after it; the two agree, so the
            // reference stays as typed.
            champs->ref()->setText(QStringLiteral("OM-778899"));
            champs->sms()->setPlainText(QStringLiteral("Vous avez envoyé 3000 CDF. Réf OM-778899"));
            qobject_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        // The new box holds nothing yet: confirmed as a late entry.
        const int avantQuestion = dialogues_test::vus();
        // Both handlers are set before the transfer: the entry dialog comes up first and then this
        // question, as the source box is empty.
        dialogues_test::quand(QStringLiteral("dialogueSortie"), [](QDialog *d) { d->accept(); });
        attendre(p->transfert(true));
        // Two dialogs, the entry and the question; a third would mean that the entry was refused
        // and shown again.
        QCOMPARE(dialogues_test::vus(), avantQuestion + 2);
        QTRY_VERIFY(
            pages::messages(m_nav.get()).contains(QStringLiteral("Transfert enregistré (deux mouvements liés).")));
        // The cash box counted with a gap and its explanation.
        QTRY_VERIFY(p->findChild<ui::Carte *>(QStringLiteral("caisse_b1")));
        emit p->findChild<ui::Carte *>(QStringLiteral("caisse_b1"))->touchee();
        ComptagePage *c = nullptr;
        QTRY_VERIFY((c = qobject_cast<ComptagePage *>(m_nav->courante())));
        QTRY_VERIFY(c->champCompte());
        // 10 000 + 5 000 saved and fined, plus the 3 000 just received.
        QCOMPARE(texteDe(c, "attendu"), QStringLiteral("18 000,00 CDF"));
        // 17 900 against 18 000 expected leaves −100, the gap looked for on the server further
        // down.
        c->champCompte()->setText(QStringLiteral("17 900"));
        c->champExplication()->setText(QStringLiteral("Pièces égarées"));
        c->bouton()->click();
        // The count page closes by itself once the count is saved.
        QTRY_COMPARE(m_nav->courante(), p);
        // An expense from the floating button.
        dialogues_test::quand(QStringLiteral("dialogueDepense"), [](QDialog *d) {
            auto *dd = qobject_cast<DialogueDepense *>(d);
            dd->champMontant()->setText(QStringLiteral("1000"));
            d->accept();
        });
        // The cash page reloads when it comes back on top, and the button is clicked only once
        // that is done.
        QTRY_VERIFY(p->estCharge());
        p->boutonDepense()->click();
        QTRY_VERIFY(p->tableDepenses() && p->tableDepenses()->model()->rowCount() == 1);
        // Taken while the operations are still waiting: these are the figures computed on the
        // device alone.
        const QStringList avant = chiffres(p);

        // (A run the queueing started may still be going: sync until sent.)
        for (int i = 0; i < 40 && !Local::file().empty(); ++i) {
            // The loop is bounded: after 40 tries the test goes on, and the check after it fails
            // if something is still queued.
            attendre(Local::synchroniser());
            QTest::qWait(50);
        }
        QVERIFY(Local::file().empty());
        // The queue can also empty itself because operations failed; those land in "echecs", so it
        // has to be empty too.
        QVERIFY(Local::file(QStringLiteral("echecs")).empty());
        QCOMPARE(serveur.lignes(QStringLiteral("caisses")).size(), size_t(2));
        // One proof for the one mobile-money transaction, although the transfer has two legs.
        QCOMPARE(serveur.lignes(QStringLiteral("preuves_paiement")).size(), size_t(1));
        const Json cpt = serveur.lignes(QStringLiteral("comptages_caisse"));
        QCOMPARE(cpt.size(), size_t(1));
        // The gap and its explanation arrive on the server as they were entered.
        QCOMPARE(json::nombre(cpt[0], "ecart"), -100.0);
        QCOMPARE(json::texte(cpt[0], "commentaire"), QStringLiteral("Pièces égarées"));
        // The two legs are picked out by the beginning of their type, whichever order the server
        // gives them in.
        Json legs = Json::array();
        int depenses = 0;
        for (const Json &m : serveur.lignes(QStringLiteral("mouvements"))) {
            if (json::texte(m, "type").startsWith(QLatin1String("transfert")))
                legs.push_back(m);
            // The comparison adds 1 or 0, so an expense sent twice would give 2.
            depenses += json::texte(m, "type") == u"depense";
        }
        QCOMPARE(depenses, 1);
        QCOMPARE(legs.size(), size_t(2));
        QCOMPARE(json::texte(legs[0], "transfert_id"), json::texte(legs[1], "transfert_id"));
        // The details may come back as an object or as JSON text, so the text is parsed before it
        // is read.
        for (const Json &l : legs) {
            const Json det =
                l.at("details").is_string() ? Json::parse(l.at("details").get<std::string>()) : l.at("details");
            // The new box's id was made during the test, so its leg is known as the one that is
            // not in b1.
            const bool mobile = json::texte(l, "caisse_id") != u"b1";
            // The equality works both ways: the mobile leg must have the reference, and the cash
            // leg must not.
            QCOMPARE(json::texte(det, "reference") == u"OM-778899", mobile);
        }

        // Downloaded again: the same figures.
        attendre(Local::actualiser(QString::fromLatin1(kOrg)));
        // The copy was replaced by the server's, with nothing left in the queue to add: equal
        // figures show that the device and the server agree.
        p->recharger();
        QTRY_VERIFY(p->estCharge());
        // Lets the reloaded widgets replace the former ones, so that the comparison does not read
        // figures from before the reload.
        QTest::qWait(50);
        QTRY_COMPARE(chiffres(p), avant);
    }

private:
    // Opens the page in the test's navigator and gives it back for the checks; a test has to
    // prepare the store and the copy before calling it.
    CaissePage *ouvrir(const Json &org) { return pages::ouvrirAffichee(*m_nav, new CaissePage(org)); }

    // Declared before m_nav: members are destroyed in reverse order, so the window goes before the
    // environment even outside cleanup.
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ui::Navigateur> m_nav;
};

NUVRA_TEST_MAIN(TestCaissePage)
#include "tst_caisse_page.moc"
