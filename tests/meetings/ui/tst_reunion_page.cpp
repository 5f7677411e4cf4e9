// The meeting page on screen: member cards in columns on a wide window, the
// keyboard walk through a member's controls, the status and share keys, the
// cash card's live verdict; the validation's stops in their order (closed
// period, missing rate, checklist left), one operation for a double start,
// a failing period check or queue leaving the entries as they were; the
// checklist page; a savings or a count typed as no amount, refused at each
// gesture with its field framed and kept, across a reload too; and a
// meeting of twelve members validated, synced to the local server and
// found there row for row, then its detail page with two receipts handed
// out and their archive rows on the server.
#include "core/horsligne.h"
#include "core/main.h"
#include "core/operations.h"
#include "pages/messages.h"
#include "meetings/reunion_scenario.h"
#include "meetings/ui/controle_fin_reunion.h"
#include "meetings/ui/reunion_periode_ui.h"
#include "meetings/ui/reunion_page.h"
#include "meetings/ui/reunion_detail.h"
#include "meetings/reunions.h"
#include "meetings/reunion_validation.h"
#include "platform/preferences.h"
#include "documents/partage.h"
#include "documents/ui/partage.h"
#include "platform/ui/bureau.h"
#include "pages/registre.h"
#include "platform/preferences_app.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "base/theme.h"
#include "support/dialogues_test.h"
#include "support/bureau_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>
#include <QPushButton>
#include <QRegularExpression>
#include <qcoro/qcorotimer.h>

namespace {

QCoro::Task<bool> periodeLente(QWidget *, Json, QDate)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(150));
    co_return true;
}

QCoro::Task<bool> periodeEnPanne(QWidget *, Json, QDate)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    throw ErreurReseau(QStringLiteral("connexion refusée"));
}

QCoro::Task<> fileEnPanne(Json, Json, std::optional<InfoDevises>)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    throw ErreurStockage(QStringLiteral("disque plein"));
}

// A window with a navigator (the hub at its root) and a message area over it.
struct FenetreReunionPage : pages::Fenetre
{
    ReunionPage *page = nullptr;

    explicit FenetreReunionPage(const Json &org, QSize taille = {1400, 900})
        : FenetreReunionPage(new ReunionPage(org), taille)
    {}
    FenetreReunionPage(ReunionPage *p, QSize taille) : pages::Fenetre(p, taille), page(p)
    {
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("carteMembre_m1")));
        QTRY_VERIFY(page->cartesCompletes());
    }
    QString message() const
    {
        const QStringList t = messages();
        return t.isEmpty() ? QString() : t.last();
    }
    QWidget *carte(const QString &id) const { return page->findChild<QWidget *>(QStringLiteral("carteMembre_") + id); }
    template<class T> T *dans(const QString &id, const QString &nom) const { return carte(id)->findChild<T *>(nom); }
    ControleFinReunion *controle() const { return qobject_cast<ControleFinReunion *>(nav.courante()); }
};

// Types texte key by key into w, a character beyond Latin-1 (the minus
// sign "−") too, which QTest::keyClicks cannot type.
void taperTexte(QWidget *w, const QString &texte)
{
    for (const QChar c : texte)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// Hands the member's receipt out through one channel of the share sheet.
void remettre(FenetreReunionPage &f, const QString &membre, const QString &canal)
{
    auto *detail = qobject_cast<ReunionDetail *>(f.nav.courante());
    QVERIFY(detail);
    QTRY_VERIFY(detail->findChild<QWidget *>(QStringLiteral("membre_") + membre));
    auto *bouton = detail->findChild<QWidget *>(QStringLiteral("membre_") + membre)
                       ->findChild<QToolButton *>(QStringLiteral("recu"));
    QVERIFY(!bouton->property("envoye").toBool());
    bouton->click();
    FeuillePartage *feuille = nullptr;
    QTRY_VERIFY((feuille = detail->findChild<FeuillePartage *>()));
    QVERIFY(feuille->option(canal));
    feuille->option(canal)->click();
    QTRY_VERIFY(!feuille->occupee());
    feuille->findChild<QPushButton *>(QStringLiteral("terminer"))->click();
    QTRY_VERIFY(!detail->findChild<FeuillePartage *>());
}

} // namespace

class TestReunionPage : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    // The first cards are on screen before the others are built; a reload
    // while they are being built leaves each member's card once, and the
    // tab order reaches the last member.
    // Escape leaves a meeting with nothing entered at once; with entries it
    // asks first, and Enter (or "Annuler") keeps the meeting.
    void quitterSansValider()
    {
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(3));
        FenetreReunionPage f(org);
        const int vus = dialogues_test::vus();
        QCOMPARE(f.nav.profondeur(), 2);
        QVERIFY(!f.page->modele()->aDesSaisies());
        f.page->changerStatut(QStringLiteral("m1"), QStringLiteral("retard"));
        QVERIFY(f.page->modele()->aDesSaisies());
        dialogues_test::quand(QStringLiteral("dialogueAbandon"), [](QDialog *d) {
            QVERIFY(pages::capturer(d, QStringLiteral("reunion_quitter")));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Return);
        });
        QTest::keyClick(f.page, Qt::Key_Escape);
        QTRY_COMPARE(dialogues_test::vus(), vus + 1);
        QTest::qWait(50);
        QCOMPARE(f.nav.profondeur(), 2); // kept, with its entries
        QCOMPARE(f.page->modele()->statuts.value(QStringLiteral("m1")), QStringLiteral("retard"));
        QPointer<ReunionPage> page(f.page);
        dialogues_test::quand(QStringLiteral("dialogueAbandon"),
            [](QDialog *d) { static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click(); });
        QTest::keyClick(f.page, Qt::Key_Escape);
        QTRY_COMPARE(f.nav.profondeur(), 1);
        // Nothing entered: no question.
        auto *vide = new ReunionPage(org);
        f.nav.empiler(vide);
        QTRY_VERIFY(vide->modele() && vide->modele()->estCharge());
        QTest::keyClick(vide, Qt::Key_Escape);
        QTRY_COMPARE(f.nav.profondeur(), 1);
        QCOMPARE(dialogues_test::vus(), vus + 2);
    }

    void cartesParPas()
    {
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(25));
        ui::Navigateur nav;
        nav.definirRacine(new ui::Page);
        auto *page = new ReunionPage(org);
        int aLAffichage = -1;
        connect(page, &PageOrg::affichee, page, [&aLAffichage, page]() {
            if (aLAffichage < 0)
                aLAffichage =
                    int(page->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^carteMembre_"))).size());
        });
        nav.empiler(page);
        pages::montrer(&nav, {1400, 900});
        QTRY_VERIFY(aLAffichage >= 0);
        QVERIFY2(aLAffichage > 0 && aLAffichage < 25, qPrintable(QString::number(aLAffichage)));
        page->charger();
        QTRY_VERIFY(page->cartesCompletes());
        QTest::qWait(20);
        QStringList noms;
        for (QWidget *c : page->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^carteMembre_"))))
            noms << c->objectName();
        QCOMPARE(noms.size(), 25);
        QCOMPARE(QSet<QString>(noms.begin(), noms.end()).size(), 25);
        auto *avantDernier = page->findChild<QWidget *>(QStringLiteral("carteMembre_m24"));
        auto *dernier = page->findChild<QWidget *>(QStringLiteral("carteMembre_m25"));
        QWidget *w = avantDernier->findChild<QWidget *>(QStringLiteral("choixStatut"));
        w->setFocus();
        for (int pas = 0; pas < 12 && !dernier->isAncestorOf(QApplication::focusWidget()); ++pas)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(dernier->isAncestorOf(QApplication::focusWidget()));
    }

    // Before the cards below it are built, a laptop's window shows a whole
    // screen of cards in their columns: the last frame drawn with only the
    // first cards has them in the page's columns, reaching below the
    // window's bottom edge.
    void premierEcranPlein_data()
    {
        QTest::addColumn<QSize>("taille");
        QTest::newRow("portable") << QSize(1280, 800);
        QTest::newRow("grand écran") << QSize(1920, 1080);
    }
    void premierEcranPlein()
    {
        QFETCH(QSize, taille);
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(40));
        ui::Navigateur nav;
        nav.definirRacine(new ui::Page);
        pages::montrer(&nav, taille);
        auto *page = new ReunionPage(org);
        int cartes = 0, bas = 0, colonnes = 0;
        struct Images : QObject
        {
            std::function<void()> vue;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    vue();
                return false;
            }
        } images;
        images.vue = [&]() {
            const auto liste = page->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^carteMembre_")));
            if (cartes > 0 && liste.size() != cartes)
                return; // a later batch
            cartes = int(liste.size());
            bas = 0;
            QSet<int> x;
            for (QWidget *c : liste) {
                bas = std::max(bas, c->mapTo(&nav, QPoint(0, c->height())).y());
                x << c->x();
            }
            colonnes = int(x.size());
        };
        connect(page, &PageOrg::affichee, page, [page, &images]() {
            if (auto *g = page->findChild<QWidget *>(QStringLiteral("grilleMembres")))
                g->installEventFilter(&images);
        });
        nav.empiler(page);
        QTRY_VERIFY(page->cartesCompletes());
        QSet<int> x;
        for (QWidget *c : page->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^carteMembre_"))))
            x << c->x();
        const QString vu = QStringLiteral("%1 cartes sur %2 colonnes, bas %3").arg(cartes).arg(colonnes).arg(bas);
        QVERIFY2(cartes > 0 && cartes < 40 && colonnes == x.size() && bas >= nav.height(), qPrintable(vu));
        if (taille.width() == 1280)
            QVERIFY(pages::capturer(&nav, QStringLiteral("reunion_premier_ecran")));
    }

    void ecranEtClavier()
    {
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(25));
        FenetreReunionPage f(org);
        ReunionModele *m = f.page->modele();
        QCOMPARE(int(m->ids().size()), 25);
        QCOMPARE(f.page->barre()->titre(), QStringLiteral("Réunion · AVEC Tujenge"));
        // Wide window: cards side by side.
        QTRY_VERIFY(f.carte("m2")->x() > f.carte("m1")->x());
        QCOMPARE(f.carte("m2")->y(), f.carte("m1")->y());
        QVERIFY(f.carte("m3")->height() > 100); // cards keep their height in columns
        // The opening gave everyone the minimum share.
        QCOMPARE(m->parts.value("m1"), qint64(1));
        auto *statut = f.dans<QWidget>("m1", "choixStatut");
        statut->setFocus();
        QTest::keyClick(statut, Qt::Key_R);
        QCOMPARE(m->statuts.value("m1"), QStringLiteral("retard"));
        QCOMPARE(m->sanctionsChoisies.value("m1"), QStringList{"retard"});
        QVERIFY(f.dans<QPushButton>("m1", "sanction_retard"));
        QTest::keyClick(statut, Qt::Key_Right);
        QCOMPARE(m->statuts.value("m1"), QStringLiteral("excuse"));
        QTest::keyClick(statut, Qt::Key_1);
        QCOMPARE(m->statuts.value("m1"), QStringLiteral("present"));
        // Tab walks member 1's controls, then reaches member 2's status.
        QWidget *compteur = f.dans<QWidget>("m1", "compteurParts");
        QTest::keyClick(statut, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), compteur);
        QTest::keyClick(compteur, Qt::Key_Plus);
        QTest::keyClick(compteur, Qt::Key_Plus);
        QCOMPARE(m->parts.value("m1"), qint64(3));
        QTest::keyClick(compteur, Qt::Key_Minus);
        QCOMPARE(m->parts.value("m1"), qint64(2));
        QCOMPARE(f.dans<QLabel>("m1", "valeurParts")->text(), QStringLiteral("= 2 000,00 CDF"));
        QWidget *suivant = f.dans<QWidget>("m2", "choixStatut");
        int pas = 0;
        while (QApplication::focusWidget() != suivant && pas < 12) {
            QVERIFY2(
                f.carte("m1")->isAncestorOf(QApplication::focusWidget()), "le focus a quitté le membre 1 trop tôt");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ++pas;
        }
        QCOMPARE(QApplication::focusWidget(), suivant);
        QTest::keyClick(suivant, Qt::Key_Backtab);
        QVERIFY(f.carte("m1")->isAncestorOf(QApplication::focusWidget()));
        // The share ceiling: + stops at the rule's max.
        compteur->setFocus();
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(compteur, Qt::Key_Plus);
        QCOMPARE(m->parts.value("m1"), qint64(5));
        // The totals follow the entries.
        const QString resume = f.page->findChild<QLabel *>(QStringLiteral("resume"))->text();
        QVERIFY2(resume.contains(QStringLiteral("25 présent(s) sur 25 · épargne 29 000 CDF")), qPrintable(resume));
        // An absent member: alert background, the hint, the fine noted as due.
        QTest::mouseClick(f.dans<QPushButton>("m3", "statut_absent"), Qt::LeftButton);
        QCOMPARE(m->parts.value("m3"), qint64(0));
        QVERIFY(f.carte("m3")->property("alerte").toBool());
        QVERIFY(f.dans<QLabel>("m3", "noteAbsent")->isVisible());
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("reunion_large")));
        // No card is squeezed below what its controls need (one with fines
        // due and a wrapped note once clipped its status row).
        for (int i = 1; i <= 25; ++i) {
            QWidget *c = f.carte(QStringLiteral("m%1").arg(i));
            QVERIFY2(c->height() >= c->minimumSizeHint().height(), qPrintable(c->objectName()));
        }
        f.nav.resize(720, 900);
        QTest::qWait(30);
        QTRY_COMPARE(f.carte("m2")->x(), f.carte("m1")->x()); // one column
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("reunion_etroite")));
    }

    // The fine dialog from the keyboard: it opens on its first choice, Tab
    // moves between the choices with the focus drawn, Enter takes the one
    // under the focus, and the keyboard is back on "Sanction" afterwards.
    void sanctionAuClavier()
    {
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(4));
        FenetreReunionPage f(org);
        const auto colonnes = [&f] {
            QSet<int> x;
            for (const char *id : {"m1", "m2", "m3", "m4"})
                x << f.carte(id)->x();
            return x.size();
        };
        // The cards take their columns once the grid is laid out.
        QTRY_VERIFY(colonnes() >= 2);
        const int avant = colonnes();
        auto *ouvrir = f.dans<QPushButton>("m2", "ajouterSanction");
        QVERIFY(ouvrir);
        ouvrir->setFocus();
        QTest::keyClick(ouvrir, Qt::Key_Space);
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qobject_cast<QDialog *>(f.page->findChild<QDialog *>(QStringLiteral("dialogueSanction"))))
            && d->isVisible());
        QTRY_VERIFY(QApplication::focusWidget() && d->isAncestorOf(QApplication::focusWidget()));
        QWidget *premier = QApplication::focusWidget();
        QVERIFY2(premier->objectName().startsWith(QStringLiteral("choix_")), qPrintable(premier->objectName()));
        QTest::keyClick(premier, Qt::Key_Tab);
        QWidget *second = QApplication::focusWidget();
        QVERIFY(second != premier);
        QVERIFY2(second->objectName().startsWith(QStringLiteral("choix_")), qPrintable(second->objectName()));
        QVERIFY(second->hasFocus());
        QVERIFY(pages::capturer(d, QStringLiteral("reunion_sanction_clavier")));
        const QString code = second->objectName().mid(6);
        QTest::keyClick(second, Qt::Key_Return);
        QTRY_VERIFY(f.page->modele()->sanctionsChoisies.value("m2").contains(code));
        // (The window's focus: offscreen, closing a dialog does not give the
        // window back its activation.)
        QTRY_COMPARE(
            f.nav.window()->focusWidget(), static_cast<QWidget *>(f.dans<QPushButton>("m2", "ajouterSanction")));
        // The card grew with its fine; the page keeps its columns.
        QTest::qWait(50);
        QCOMPARE(colonnes(), avant);
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("reunion_carte_agrandie")));
    }

    // The page in both palettes, in a desktop window and at the smallest
    // window the application allows: nothing scrolls sideways, and a fine
    // chosen for an absent member shows as its chip.
    void capturesPalettes()
    {
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(25));
        pages::pourChaqueAffichage([&](QSize taille, const QString &suffixe) {
            FenetreReunionPage f(org, taille);
            QTest::mouseClick(f.dans<QPushButton>("m3", "statut_absent"), Qt::LeftButton);
            QVERIFY(f.dans<QLabel>("m3", "noteAbsent")->isVisible());
            QTest::qWait(30);
            QVERIFY(pages::sansDefilementLateral(&f.nav));
            // A row of choices wrapped on two lines gets the height of both.
            for (const char *rangee : {"choixStatut", "compteurParts"}) {
                auto *w = f.dans<QWidget>("m3", QLatin1String(rangee));
                QVERIFY2(w->height()
                        >= (w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height()),
                    rangee);
            }
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("reunion") + suffixe));
        });
    }

    // The controls a card builds only once the member's state shows them
    // take their place in the card and in the tab order, and leave no room
    // once hidden again.
    void controlesConstruitsAuBesoin()
    {
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(6));
        FenetreReunionPage f(org);
        QWidget *carte = f.carte("m1");
        const auto y = [&carte](const char *nom) {
            auto *w = carte->findChild<QWidget *>(QLatin1String(nom));
            return w && w->isVisible() ? w->mapTo(carte, QPoint()).y() : -1;
        };
        const auto tabulationsJusquA = [](QWidget *depart, QWidget *fin) {
            QStringList vus;
            depart->setFocus();
            for (int pas = 0; pas < 14 && QApplication::focusWidget() != fin; ++pas) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                vus << QApplication::focusWidget()->objectName();
            }
            return vus;
        };
        const int hauteur = carte->height();
        auto *statut = f.dans<QWidget>("m1", "choixStatut");
        auto *suivant = f.dans<QWidget>("m2", "choixStatut");
        // Late: the choice to pay the fine later, under the chips, is the
        // last stop before the next member.
        statut->setFocus();
        QTest::keyClick(statut, Qt::Key_R);
        QTRY_VERIFY(y("payerPlusTard") > y("solidarite"));
        QVERIFY(y("solidarite") > y("compteurParts"));
        QStringList vus = tabulationsJusquA(statut, suivant);
        QCOMPARE(vus.value(vus.size() - 2), QStringLiteral("payerPlusTard"));
        // Absent: the hint between the status and the shares, the note last.
        QTest::keyClick(statut, Qt::Key_A);
        QTRY_VERIFY(y("astuceAbsent") > y("choixStatut"));
        QVERIFY(y("compteurParts") > y("astuceAbsent"));
        QVERIFY(y("noteAbsent") > y("sanction_absence"));
        QCOMPARE(y("payerPlusTard"), -1);
        // Present again: the card as it was.
        QTest::keyClick(statut, Qt::Key_P);
        QTRY_COMPARE(carte->height(), hauteur);
        QCOMPARE(y("astuceAbsent"), -1);
        QCOMPARE(y("noteAbsent"), -1);

        // Without a share value: the savings field and its currency under
        // the status, in the tab order.
        Json copie = scenario::copie(6);
        copie["cfg"]["parts"]["actif"] = false;
        FenetreReunionPage libre(pages::semerOrg(scenario::org(), copie));
        carte = libre.carte("m1");
        QTRY_VERIFY(y("epargne") > y("choixStatut"));
        QCOMPARE(y("compteurParts"), -1);
        vus = tabulationsJusquA(libre.dans<QWidget>("m1", "choixStatut"), libre.dans<QWidget>("m2", "choixStatut"));
        QCOMPARE(vus.mid(0, 2), (QStringList{QStringLiteral("epargne"), QStringLiteral("deviseEpargne")}));
    }

    void carteCaisse()
    {
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(3));
        FenetreReunionPage f(org);
        // 3 shares and 3 contributions: 3,000 in the main box, 1,500 in solidarity.
        QCOMPARE(f.page->findChild<QLabel *>(QStringLiteral("attendu_CDF"))->text(), QStringLiteral("3 000,00 CDF"));
        QCOMPARE(f.page->findChild<QLabel *>(QStringLiteral("attendu_solidarite|CDF"))->text(),
            QStringLiteral("1 500,00 CDF"));
        auto *compte = f.page->findChild<QLineEdit *>(QStringLiteral("compte_CDF"));
        // Each field names the cash it asks for.
        QCOMPARE(compte->accessibleName(), QStringLiteral("Montant compté (CDF)"));
        QCOMPARE(f.page->findChild<QLineEdit *>(QStringLiteral("compte_solidarite|CDF"))->accessibleName(),
            QStringLiteral("Montant compté, solidarité (CDF)"));
        auto *verdict = f.page->findChild<QLabel *>(QStringLiteral("verdict_CDF"));
        auto *justification = f.page->findChild<QLineEdit *>(QStringLiteral("justification_CDF"));
        QTest::keyClicks(compte, QStringLiteral("deux"));
        QVERIFY(!verdict->isVisible());
        compte->clear();
        QTest::keyClicks(compte, QStringLiteral("2 000"));
        QCOMPARE(verdict->text(), QStringLiteral("Manque : 1 000,00 CDF"));
        QVERIFY(justification->isVisible());
        QTest::keyClicks(
            f.page->findChild<QLineEdit *>(QStringLiteral("compte_solidarite|CDF")), QStringLiteral("1500"));
        QCOMPARE(f.page->findChild<QLabel *>(QStringLiteral("verdict_solidarite|CDF"))->text(),
            QStringLiteral("✓ Aucun écart"));
        // A change of entries moves the expected cash and the verdict with it.
        QTest::mouseClick(f.dans<QPushButton>("m1", "statut_absent"), Qt::LeftButton);
        QCOMPARE(verdict->text(), QStringLiteral("✓ Aucun écart"));
        QVERIFY(!justification->isVisible());
        f.page->defilement()->ensureWidgetVisible(f.page->findChild<QWidget *>(QStringLiteral("carteCaisse")));
        QTest::qWait(20);
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("reunion_caisse")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("reunion_caisse")));
        // F5 rebuilds the page (its date and hour row is a nested layout).
        QSignalSpy affichee(f.page, &PageOrg::affichee);
        f.page->recharger();
        QTRY_COMPARE(int(affichee.size()), 1);
        QVERIFY(f.carte("m1"));
    }

    // A savings typed as no amount ("abc", "5OOO" with letters O, "5.000"
    // in a currency of two decimals, a negative), whatever the gesture that
    // validates (the button, Enter on it, Ctrl+Enter): nothing queued, no
    // checklist, the field framed with its sentence under it, the text
    // kept, the totals not worked out; the message names the field and the
    // member. Typed again, it validates with the right figures.
    void epargneRefusee_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("geste");
        QTest::addColumn<QString>("palette");
        for (const char *texte : {"abc", "5OOO", "5.000", "\u22125"})
            for (const char *geste : {"bouton", "Entrée", "Ctrl+Entrée"})
                QTest::newRow(qPrintable(QString::fromUtf8(texte) + u' ' + QString::fromUtf8(geste)))
                    << texte << geste << "clair";
        QTest::newRow("abc bouton sombre") << "abc"
                                           << "bouton"
                                           << "sombre";
    }
    void epargneRefusee()
    {
        QFETCH(QString, texte);
        QFETCH(QString, geste);
        QFETCH(QString, palette);
        theme::pal = theme::palettes().value(palette);
        ui::appliquerStyle(theme::pal, 1.0);
        struct Clair
        {
            ~Clair()
            {
                theme::pal = theme::palettes().value(QStringLiteral("clair"));
                ui::appliquerStyle(theme::pal, 1.0);
            }
        } clair;
        Json copie = scenario::copie(3);
        Json cfg = scenario::cfg();
        cfg.erase("parts"); // savings typed freely
        copie["cfg"] = cfg;
        FenetreReunionPage f(pages::semerOrg(scenario::org(), copie), {1280, 800});
        ReunionModele *m = f.page->modele();
        auto *premier = f.dans<QLineEdit>("m1", "epargne");
        auto *champ = f.dans<QLineEdit>("m2", "epargne");
        QVERIFY(premier && champ);
        QTest::keyClicks(premier, QStringLiteral("1000"));
        champ->setFocus();
        taperTexte(champ, texte);
        // Left: framed, its sentence under it, the totals not worked out.
        QTest::keyClick(champ, Qt::Key_Tab);
        const QString refus = reunion::lireMontant(texte, QStringLiteral("CDF"), m->decDe(QStringLiteral("CDF"))).refus;
        QVERIFY(!refus.isEmpty());
        QVERIFY(champ->property("erreur").toBool());
        auto *raison = f.carte("m2")->findChild<QLabel *>(QStringLiteral("raisonChamp"));
        QVERIFY(raison && raison->isVisible());
        QCOMPARE(raison->text(), refus);
        const QString resume = f.page->findChild<QLabel *>(QStringLiteral("resume"))->text();
        QVERIFY2(
            resume.startsWith(QStringLiteral("Total non calculé : 1 montant refusé (Épargne de Béatrice Kavira).")),
            qPrintable(resume));
        QVERIFY2(resume.contains(QStringLiteral("épargne non calculée")), qPrintable(resume));
        QCOMPARE(f.page->findChild<QLabel *>(QStringLiteral("attendu_CDF"))->text(), QStringLiteral("non calculé"));
        if (geste == QLatin1String("bouton") && texte == QLatin1String("abc"))
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("reunion_epargne_refusee_") + palette));
        // The gesture: refused, the member named, nothing queued.
        auto *valider = f.page->findChild<QPushButton *>(QStringLiteral("boutonValider"));
        if (geste == QLatin1String("bouton")) {
            QTest::mouseClick(valider, Qt::LeftButton);
        } else if (geste == QLatin1String("Entrée")) {
            valider->setFocus();
            QTest::keyClick(valider, Qt::Key_Return);
        } else {
            QTest::keyClick(f.dans<QWidget>("m3", "choixStatut"), Qt::Key_Return, Qt::ControlModifier);
        }
        QTRY_COMPARE(f.message(), QStringLiteral("Épargne de Béatrice Kavira : ") + refus);
        QTRY_VERIFY(!f.page->validationEnCours());
        QCOMPARE(f.nav.profondeur(), 2);
        QVERIFY(!f.controle());
        QVERIFY(Local::file().empty());
        QCOMPARE(champ->text(), texte);
        QCOMPARE(m->textesEpargne.value("m2"), texte);
        QVERIFY(champ->property("erreur").toBool());
        QCOMPARE(QApplication::focusWidget(), champ);

        // Typed again: the frame goes at once, the figures come back, and
        // the meeting validates with them.
        champ->selectAll();
        QTest::keyClicks(champ, QStringLiteral("2 000"));
        QVERIFY(!champ->property("erreur").toBool());
        QVERIFY2(
            f.page->findChild<QLabel *>(QStringLiteral("resume"))->text().contains(QStringLiteral("épargne 3 000 CDF")),
            qPrintable(f.page->findChild<QLabel *>(QStringLiteral("resume"))->text()));
        QTest::mouseClick(valider, Qt::LeftButton);
        QTRY_VERIFY(f.controle());
        QTest::mouseClick(f.controle()->boutonValider(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<ReunionDetail *>(f.nav.courante()));
        QCOMPARE(json::texte(Local::file()[0], "type"), QStringLiteral("reunion"));
        QStringList epargnes;
        for (const QString &l : scenario::mouvementsDe(Local::file()[0]["mouvements"]))
            if (l.startsWith(QLatin1String("epargne")))
                epargnes << l;
        QCOMPARE(epargnes, (QStringList{"epargne m1 1000", "epargne m2 2000"}));
    }

    // A count typed as no amount: framed when left, its sentence where the
    // gap goes, the validation refused naming its box, the text kept.
    void compteRefuse()
    {
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(2));
        FenetreReunionPage f(org);
        auto *champ = f.page->findChild<QLineEdit *>(QStringLiteral("compte_CDF"));
        champ->setFocus();
        QTest::keyClicks(champ, QStringLiteral("3.500"));
        QTest::keyClick(champ, Qt::Key_Return); // Enter reads it too
        QVERIFY(champ->property("erreur").toBool());
        const QString refus = QStringLiteral("« 3.500 » peut se lire 3,5 ou 3500 : écris le montant sans séparateur de "
                                             "milliers (3500), les décimales après une virgule.");
        auto *verdict = f.page->findChild<QLabel *>(QStringLiteral("verdict_CDF"));
        QCOMPARE(verdict->text(), refus);
        QVERIFY(verdict->isVisible());
        QTest::mouseClick(f.page->findChild<QPushButton *>(QStringLiteral("boutonValider")), Qt::LeftButton);
        QTRY_COMPARE(f.message(), QStringLiteral("Montant compté, Caisse principale · CDF : ") + refus);
        QTRY_VERIFY(!f.page->validationEnCours());
        QVERIFY(!f.controle());
        QVERIFY(Local::file().empty());
        QCOMPARE(champ->text(), QStringLiteral("3.500"));
    }

    // The page drawn again (F5): each refused text is back as typed, framed
    // with its sentence, the totals still not worked out.
    void saisiesRefuseesApresRechargement()
    {
        Json copie = scenario::copie(2);
        Json cfg = scenario::cfg();
        cfg.erase("parts");
        copie["cfg"] = cfg;
        FenetreReunionPage f(pages::semerOrg(scenario::org(), copie));
        auto *epargne = f.dans<QLineEdit>("m1", "epargne");
        epargne->setFocus();
        QTest::keyClicks(epargne, QStringLiteral("5OOO"));
        auto *compte = f.page->findChild<QLineEdit *>(QStringLiteral("compte_CDF"));
        compte->setFocus();
        QTest::keyClicks(compte, QStringLiteral("abc"));
        QTest::keyClick(compte, Qt::Key_Tab);
        QSignalSpy affichee(f.page, &PageOrg::affichee);
        f.page->recharger();
        QTRY_COMPARE(int(affichee.size()), 1);
        QTRY_VERIFY(f.page->cartesCompletes());
        epargne = f.dans<QLineEdit>("m1", "epargne");
        compte = f.page->findChild<QLineEdit *>(QStringLiteral("compte_CDF"));
        QCOMPARE(epargne->text(), QStringLiteral("5OOO"));
        QVERIFY(epargne->property("erreur").toBool());
        QCOMPARE(f.carte("m1")->findChild<QLabel *>(QStringLiteral("raisonChamp"))->text(),
            QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50)."));
        QCOMPARE(compte->text(), QStringLiteral("abc"));
        QVERIFY(compte->property("erreur").toBool());
        QCOMPARE(f.page->findChild<QLabel *>(QStringLiteral("verdict_CDF"))->text(),
            QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50)."));
        QVERIFY(f.page->findChild<QLabel *>(QStringLiteral("resume"))
                    ->text()
                    .startsWith(QStringLiteral("Total non calculé : 1 montant refusé (Épargne d'Amani Furaha).")));
    }

    void arretsDansLOrdre()
    {
        // 1. A closed period: its message, nothing queued, no checklist.
        Json copie = scenario::copie(2);
        copie["clot"] =
            Json::array({Json{{"le", "2024-05-01T10:00:00"}, {"jusqu_au", "2024-05-31"}, {"action", "cloture"}},
                Json{{"le", "2024-04-01T10:00:00"}, {"jusqu_au", "1900-01-01"}, {"action", "reouverture"}}});
        Json cfgMontants = scenario::cfg();
        cfgMontants.erase("parts");
        copie["cfg"] = cfgMontants;
        const Json org = pages::semerOrg(scenario::org(), copie);
        FenetreReunionPage f(org);
        f.page->modele()->textesEpargne["m2"] = QStringLiteral("10");
        f.page->modele()->devisesEpargne["m2"] = QStringLiteral("USD");
        const QString reunionId = f.page->modele()->reunionId;
        attendre(f.page->valider());
        QCOMPARE(f.message(),
            QStringLiteral("La période jusqu'au 31/05/2024 est clôturée : choisis une date après, ou demande au "
                           "propriétaire de la rouvrir."));
        QCOMPARE(f.nav.profondeur(), 2);
        QVERIFY(Local::file().empty());
        QVERIFY(!f.page->validationEnCours());
        // 2. A date after it: the missing rate, with the currency and the number.
        f.page->modele()->date = QDate(2024, 6, 1);
        attendre(f.page->valider());
        QCOMPARE(f.message(), QStringLiteral("Taux manquant pour USD (membre 2). Définis-le dans Devises et taux."));
        QCOMPARE(f.nav.profondeur(), 2);
        QVERIFY(Local::file().empty());
        // 3. The checklist left with "Retour": nothing written, entries kept.
        f.page->modele()->devisesEpargne["m2"] = QStringLiteral("CDF");
        f.page->valider();
        QTRY_VERIFY(f.controle());
        QCOMPARE(f.controle()->boutonValider()->text(), QStringLiteral("Valider quand même")); // counts not entered
        QTest::mouseClick(
            f.controle()->findChild<QPushButton *>(QStringLiteral("boutonRetourControle")), Qt::LeftButton);
        QTRY_COMPARE(f.nav.profondeur(), 2);
        QTRY_VERIFY(!f.page->validationEnCours());
        QVERIFY(Local::file().empty());
        QCOMPARE(f.page->modele()->textesEpargne.value("m2"), QStringLiteral("10"));
        QCOMPARE(f.page->modele()->reunionId, reunionId);
    }

    void uneSeuleOperation()
    {
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(2));
        FenetreReunionPage f(org);
        f.page->definirEtapes(&periodeLente, &reunion_validation::enregistrer);
        const QString reunionId = f.page->modele()->reunionId;
        auto *valider = f.page->findChild<QPushButton *>(QStringLiteral("boutonValider"));
        QTest::mouseClick(valider, Qt::LeftButton);
        QTest::mouseClick(valider, Qt::LeftButton);
        QTest::keyClick(f.dans<QWidget>("m1", "choixStatut"), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(f.controle());
        QCOMPARE(f.nav.profondeur(), 3); // one checklist
        QTest::mouseClick(f.controle()->boutonValider(), Qt::LeftButton);
        // The detail in the meeting page's place; the receipts' archive was
        // queued with the meeting.
        QTRY_VERIFY(qobject_cast<ReunionDetail *>(f.nav.courante()));
        QCOMPARE(f.nav.profondeur(), 2);
        QCOMPARE(Local::file().size(), size_t(2));
        QCOMPARE(json::texte(Local::file()[1], "type"), QStringLiteral("recus"));
        const Json op = Local::file()[0];
        QCOMPARE(json::texte(op, "type"), QStringLiteral("reunion"));
        QCOMPARE(json::texte(op["reunion"], "id"), reunionId);
    }

    void pannes()
    {
        const Json org = pages::semerOrg(scenario::org(), scenario::copie(2));
        FenetreReunionPage f(org);
        f.page->modele()->parts["m1"] = 4;
        // The period check cannot load the data: its sentence, the guard freed.
        f.page->definirEtapes(&periodeEnPanne, &reunion_validation::enregistrer);
        attendre(f.page->valider());
        QCOMPARE(f.message(),
            QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu."));
        QVERIFY(!f.page->validationEnCours());
        QCOMPARE(f.page->modele()->parts.value("m1"), qint64(4));
        // The queue fails: its sentence, the button back, the entries kept.
        f.page->definirEtapes(
            [](QWidget *c, Json o, QDate d) { return compta_ui::verifierPeriode(c, std::move(o), d); }, &fileEnPanne);
        f.page->valider();
        QTRY_VERIFY(f.controle());
        QTest::mouseClick(f.controle()->boutonValider(), Qt::LeftButton);
        QTRY_VERIFY(!f.page->validationEnCours());
        QCOMPARE(f.nav.profondeur(), 2);
        QVERIFY(!f.message().isEmpty());
        QVERIFY(f.page->findChild<QPushButton *>(QStringLiteral("boutonValider"))->isEnabled());
        QVERIFY(!f.page->modele()->enCours);
        QCOMPARE(f.page->modele()->parts.value("m1"), qint64(4));
        QVERIFY(Local::file().empty());
        // The stored copy is damaged and there is no connection to fetch it
        // again: its own sentence, not the network's; the entries kept.
        Preferences::instance().ecrireTexte(QStringLiteral("org_o1"), QStringLiteral(R"({"m":[{"id":"m1"},)"));
        Local::oublierCle(QStringLiteral("org_o1"));
        Local::marquerHorsLigne();
        f.page->definirEtapes(
            [](QWidget *c, Json o, QDate d) { return compta_ui::verifierPeriode(c, std::move(o), d); },
            &reunion_validation::enregistrer);
        attendre(f.page->valider());
        QCOMPARE(f.message(),
            QStringLiteral("La copie locale de cette organisation est illisible. Tes saisies sont gardées : "
                           "actualise l'organisation avec une connexion, puis valide de nouveau."));
        QVERIFY(!f.page->validationEnCours());
        QCOMPARE(f.nav.profondeur(), 2);
        QCOMPARE(f.page->modele()->parts.value("m1"), qint64(4));
        QVERIFY(Local::file().empty());
    }

    void listeDeControle()
    {
        QList<AlerteReunion> graves;
        for (int i = 0; i < 11; ++i)
            graves << AlerteReunion{
                QStringLiteral("m1"), 0, QStringLiteral("Crédit en retard de %1 période(s)").arg(i + 1)};
        const QList<PointControle> points = {
            {QStringLiteral("Caisse principale · CDF : le montant compté correspond au montant attendu"), true, false},
            {QStringLiteral("Caisse de solidarité · CDF : écart de -500 CDF à justifier"), false, false},
            {QStringLiteral("Après validation : envoyer son reçu à chacun des 12 membres"), false, true}};
        ui::Navigateur nav;
        nav.definirRacine(new ui::Page);
        auto *c = new ControleFinReunion(points, graves, QDate(2025, 3, 15));
        nav.empiler(c);
        pages::montrer(&nav, {900, 860});
        QCOMPARE(int(c->findChildren<QWidget *>(QStringLiteral("alerteGrave")).size()), 8);
        QCOMPARE(c->findChild<QLabel *>(QStringLiteral("suiteGraves"))->text(),
            QStringLiteral("… et 3 autre(s). Voir « Alertes »."));
        QCOMPARE(c->boutonValider()->text(), QStringLiteral("Valider quand même"));
        c->choisirDate(QDate(2025, 3, 22));
        c->findChild<QPlainTextEdit *>(QStringLiteral("taches"))
            ->setPlainText(QStringLiteral("  Apporter les carnets  "));
        QVERIFY(pages::capturer(&nav, QStringLiteral("reunion_controle_fin")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("reunion_controle_fin")));
        QCOMPARE(QString::fromStdString(json::encoder(c->resultat())),
            QStringLiteral(
                R"({"prochaine_date":"2025-03-22","taches":"Apporter les carnets","graves":11,"graves_vues":false,"points_ouverts":1})"));
        c->findChild<QCheckBox *>(QStringLiteral("gravesVues"))->setChecked(true);
        QVERIFY(json::booleen(c->resultat(), "graves_vues"));
        // Escape goes back without an answer.
        QSignalSpy fermee(c, &ui::Page::fermee);
        QTest::keyClick(c->boutonValider(), Qt::Key_Escape);
        QTRY_COMPARE(int(fermee.size()), 1);
        QVERIFY(ControleFinReunion::lire(fermee.first().first()).is_null());
    }

    void reunionValideeEtSynchronisee()
    {
        ServeurInstalle serveur;
        const QString uid = serveur.creerCompte(QStringLiteral("tresoriere@exemple.org"), QStringLiteral("secret123"));
        serveur.semer(QStringLiteral("organisations"), scenario::org(u8(uid)));
        serveur.semer(QStringLiteral("membres"), scenario::membres());
        serveur.semer(QStringLiteral("reunions"), Json{{"id", "r4"}, {"organisation_id", "o1"}, {"numero", 4}});
        attendre(appli::db().connecter(QStringLiteral("tresoriere@exemple.org"), QStringLiteral("secret123")));
        const Json org = pages::semerOrg(scenario::org(u8(uid)), scenario::copie());
        FenetreReunionPage f(org);
        f.page->definirEtapes(
            [](QWidget *c, Json o, QDate d) { return compta_ui::verifierPeriode(c, std::move(o), d); },
            &reunion_validation::enregistrer);
        QTest::mouseClick(f.dans<QPushButton>("m2", "statut_retard"), Qt::LeftButton);
        QTest::mouseClick(f.dans<QPushButton>("m3", "statut_absent"), Qt::LeftButton);
        auto *compteur = f.dans<QWidget>("m4", "compteurParts");
        compteur->setFocus();
        QTest::keyClick(compteur, Qt::Key_Plus);
        QTest::keyClick(compteur, Qt::Key_Plus);
        auto *regler = f.dans<QPushButton>("m5", "reglerAmendes");
        QVERIFY(regler->isVisible());
        QCOMPARE(regler->text(), QStringLiteral("Régler les amendes (300,00 CDF)"));
        QTest::mouseClick(regler, Qt::LeftButton);
        QTest::keyClicks(f.page->findChild<QLineEdit *>(QStringLiteral("compte_CDF")), QStringLiteral("13 800"));
        QTest::keyClicks(
            f.page->findChild<QLineEdit *>(QStringLiteral("compte_solidarite|CDF")), QStringLiteral("5500"));
        const QString reunionId = f.page->modele()->reunionId;

        QTest::mouseClick(f.page->findChild<QPushButton *>(QStringLiteral("boutonValider")), Qt::LeftButton);
        QTRY_VERIFY(f.controle());
        QCOMPARE(f.controle()->boutonValider()->text(), QStringLiteral("Valider la réunion"));
        QTest::mouseClick(f.controle()->boutonValider(), Qt::LeftButton);
        // The meeting's detail takes the meeting page's place; the receipts'
        // archive was queued with the meeting, once.
        QTRY_VERIFY(qobject_cast<ReunionDetail *>(f.nav.courante()));
        QCOMPARE(f.nav.profondeur(), 2);
        auto *detail = qobject_cast<ReunionDetail *>(f.nav.courante());
        QCOMPARE(detail->reunionId(), reunionId);
        QTRY_VERIFY(detail->findChild<QWidget *>(QStringLiteral("membre_m12")));
        QTest::qWait(50);
        int archives = 0;
        for (const QString &liste : {QStringLiteral("file"), QStringLiteral("envoyes")})
            for (const Json &op : Local::file(liste))
                archives += json::texte(op, "type") == u"recus";
        QCOMPARE(archives, 1);

        // The bundle shows the meeting at once, then the sync sends it.
        for (int i = 0; i < 50 && !Local::file().empty(); ++i) {
            attendre(Local::synchroniser());
            QTest::qWait(20);
        }
        QVERIFY(Local::file().empty());
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
        const Json reunions = serveur.lignesOu(QStringLiteral("reunions"), QStringLiteral("id"), u8(reunionId));
        QCOMPARE(reunions.size(), size_t(1));
        QCOMPARE(json::entier(reunions[0], "numero"), qint64(5));
        QVERIFY(json::booleen(reunions[0], "verrouillee"));
        QCOMPARE(json::nombre(reunions[0]["bilan"]["caisse"]["CDF"], "ecart"), 0.0);
        QCOMPARE(json::entier(reunions[0]["bilan"], "points_ouverts"), qint64(0));
        const Json presences = serveur.lignes(QStringLiteral("presences"));
        QCOMPARE(presences.size(), size_t(12));
        QCOMPARE(
            json::texte(serveur.lignesOu(QStringLiteral("presences"), QStringLiteral("membre_id"), "m2")[0], "statut"),
            QStringLiteral("retard"));
        const Json mv = serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("reunion_id"), u8(reunionId));
        QCOMPARE(scenario::mouvementsDe(mv), scenario::mouvementsAttendus());
        QCOMPARE(serveur.lignes(QStringLiteral("mouvements")).size(), mv.size());
        for (const Json &r : mv) {
            QCOMPARE(json::texte(r, "cree_par"), uid);
            QVERIFY(json::texte(r["details"], "appareil").startsWith(QStringLiteral("Téléphone ")));
        }
        // One archive row per member, none sent yet.
        QCOMPARE(serveur.lignesOu(QStringLiteral("recus_archive"), QStringLiteral("reunion_id"), u8(reunionId)).size(),
            size_t(12));

        // Two receipts handed out from the detail page: a PDF, then by hand.
        QTemporaryDir dossier;
        auto bureau = std::make_unique<BureauFaux>();
        bureau->lienOuvert = false;
        bureau->chemin = dossier.filePath(QStringLiteral("recu.pdf"));
        ui::definirBureau(std::move(bureau));
        remettre(f, QStringLiteral("m1"), recu::canal::pdf);
        QVERIFY(QFile::exists(dossier.filePath(QStringLiteral("recu.pdf"))));
        remettre(f, QStringLiteral("m2"), recu::canal::mainPropre);
        ui::definirBureau(nullptr);
        detail = qobject_cast<ReunionDetail *>(f.nav.courante());
        QTRY_VERIFY(detail->findChild<QWidget *>(QStringLiteral("membre_m2"))
                        ->findChild<QToolButton *>(QStringLiteral("recu"))
                        ->property("envoye")
                        .toBool());
        QTRY_COMPARE(
            detail->findChild<QLabel *>(QStringLiteral("titreMembres"))->text(), reunions::titreMembres(2, 12));
        for (int i = 0; i < 50 && !Local::file().empty(); ++i) {
            attendre(Local::synchroniser());
            QTest::qWait(20);
        }
        QVERIFY(Local::file().empty());
        QMap<QString, QString> canaux;
        for (const Json &r :
            serveur.lignesOu(QStringLiteral("recus_archive"), QStringLiteral("reunion_id"), u8(reunionId)))
            if (!json::valeurTexte(r, "envoye_le").isEmpty())
                canaux.insert(json::valeurTexte(r, "membre_id"), json::texte(r, "canal"));
        QCOMPARE(canaux, (QMap<QString, QString>{{"m1", recu::canal::pdf}, {"m2", recu::canal::mainPropre}}));
    }

    void registre() { QVERIFY(registre::existe(QStringLiteral("ReunionPage"))); }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestReunionPage)
#include "tst_reunion_page.moc"
