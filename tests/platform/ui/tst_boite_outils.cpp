/*
 * Checks the shared widgets under ui:: by driving real ones: pages stacked in a navigator, awaited
 * dialogs, entrances, palette and icons, chips, keyboard focus, the bottom bar and sheet, and the
 * choice of a save folder. Two small coroutines stand in for page code; they report through shared
 * records that outlive the widgets, so a test can destroy a page or a navigator during an await
 * and still read the outcome. Preferences, the current palette and the applied style are global to
 * the process. Each run therefore starts from a new environment with animations off, and a test
 * that needs another setting writes it itself.
 */
#include "platform/ui/bureau.h"
#include "platform/preferences_app.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "support/environnement.h"
#include "support/pages.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QtTest>
#include <qcoro/qcorotask.h>

namespace {

// A page whose only behaviour is to count, so a test can tell that something reached it and how
// many times.
class PageEssai : public ui::Page
{
    Q_OBJECT
public:
    using ui::Page::Page;
    // Raised by demanderPuisToucher after its guard has been found alive; 1 means the coroutine
    // went on to use the page.
    int touchee = 0;
    // A count rather than a flag, so that a page rebuilt twice for one theme change is noticed.
    int reconstructions = 0;
    void reconstruire() override { ++reconstructions; }
};

// What the coroutine leaves behind. It is held through a shared_ptr by both the test and the
// coroutine, because the page may be gone when the result is read.
struct Suivi
{
    // Set as soon as the await returns, before the guard is looked at, so it becomes true whether
    // or not the page survived.
    bool repris = false;
    bool pageDisparue = false;
    // -1 is neither QDialog::Rejected (0) nor QDialog::Accepted (1): a dialog that has not
    // answered cannot pass for a refused one.
    int resultat = -1;
};

// A page's coroutine as pages write them: await, then check the guard.
QCoro::Task<> demanderPuisToucher(PageEssai *page, std::shared_ptr<Suivi> s)
{
    // Taken before the await, while the page surely exists; QPointer turns null when the page is
    // destroyed, which the raw pointer cannot show.
    QPointer<PageEssai> garde(page);
    // The page is the dialog's parent, so deleting the page during the await destroys the dialog
    // too, and the await has to end all the same.
    auto *d = new QDialog(page);
    const int r = co_await ui::attendre(d);
    s->repris = true;
    s->resultat = r;
    if (!garde) {
        s->pageDisparue = true;
        co_return;
    }
    // Goes through the guard, past the early return: from the await on, the page may be touched
    // only once the guard is known to be non-null.
    ++garde->touchee;
}

// Pushes a page and stores the result it closes with. The two outputs are shared_ptr taken by
// value, so the coroutine keeps them alive itself; n and p are not used after the await, since
// either may have been destroyed by then.
QCoro::Task<> pousserPuisLire(
    ui::Navigateur *n, ui::Page *p, std::shared_ptr<QVariant> sortie, std::shared_ptr<bool> fini)
{
    *sortie = co_await n->pousser(p);
    *fini = true;
}

} // namespace

class TestBoiteOutils : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and again before each data row. The environment comes first,
    // then the preferences are loaded, changed and applied, so that what is applied already has
    // animations off.
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        Pref::charger();
        Pref::ecrire(QStringLiteral("pref_animations"), false);
        ui::appliquerPreferences();
    }
    // Runs after each row, failed or not, so one environment is gone before init makes the next.
    void cleanup() { m_env.reset(); }

    void pileEtResultat()
    {
        // The root counts in the depth: with the root alone it is 1, and with p pushed it is 2.
        ui::Navigateur n;
        n.resize(400, 600);
        auto *racine = new PageEssai;
        n.definirRacine(racine);
        n.show();
        auto *p = new PageEssai;
        auto resultat = std::make_shared<QVariant>();
        auto fini = std::make_shared<bool>(false);
        // The task starts at once and runs to its first suspension, so p is already on the stack
        // when the call returns and the checks below need no event loop.
        QCoro::Task<> t = pousserPuisLire(&n, p, resultat, fini);
        QCOMPARE(n.courante(), p);
        QCOMPARE(n.profondeur(), 2);
        QVERIFY(!racine->isVisible()); // no animation: the change is immediate
        QVERIFY(p->isVisible());
        racine->fermer(true); // the root never closes
        QCOMPARE(n.profondeur(), 2);
        // The value given to fermer travels through the navigator and comes out of the awaited
        // pousser as a QVariant.
        p->fermer(true);
        // Turns the event loop until the coroutine has ended; only then are fini and resultat
        // settled.
        QCoro::waitFor(std::move(t));
        QVERIFY(*fini);
        QCOMPARE(*resultat, QVariant(true));
        QCOMPARE(n.courante(), racine);
        QVERIFY(racine->isVisible());
    }

    void fermetureSansResultatEtNavigateurDetruit()
    {
        auto n = std::make_unique<ui::Navigateur>();
        n->definirRacine(new PageEssai);
        // Starts with a valid value, 42, so that finding it invalid at the end proves the
        // coroutine wrote an empty result over it.
        auto resultat = std::make_shared<QVariant>(42);
        auto fini = std::make_shared<bool>(false);
        QCoro::Task<> t = pousserPuisLire(n.get(), new PageEssai, resultat, fini);
        n.reset(); // the stack dies with the page on it
        // Returns only if destroying the navigator resumed the waiting coroutine; a push left
        // unanswered would block here.
        QCoro::waitFor(std::move(t));
        QVERIFY(*fini);
        QVERIFY(!resultat->isValid());
    }

    void glissementQuandAnimationsActives()
    {
        // Turns back on what init turned off, before the navigator is made and the page pushed.
        Pref::ecrire(QStringLiteral("pref_animations"), true);
        ui::Navigateur n;
        n.resize(400, 600);
        auto *racine = new PageEssai;
        n.definirRacine(racine);
        n.show();
        QVERIFY(QTest::qWaitForWindowExposed(&n));
        auto *p = new PageEssai;
        n.empiler(p);
        // The entering page starts to the right, transparent; the covered one stays visible.
        QVERIFY(p->x() > 0);
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(p->graphicsEffect()));
        QVERIFY(racine->isVisible());
        // A second move settles the first one at once.
        p->fermer();
        // Checked with no wait after the close: the slide is still under way, yet the stack and
        // what is visible must already be in their final state.
        QCOMPARE(n.courante(), racine);
        QVERIFY(racine->isVisible());
        QCOMPARE(n.profondeur(), 1);
    }

    void dialogueAttendu_data()
    {
        QTest::addColumn<bool>("fermerLaPage");
        QTest::newRow("réponse") << false;
        QTest::newRow("page fermée pendant l'attente") << true;
    }
    void dialogueAttendu()
    {
        QFETCH(bool, fermerLaPage);
        auto *page = new PageEssai;
        QPointer<PageEssai> garde(page);
        page->show();
        auto s = std::make_shared<Suivi>();
        QCoro::Task<> t = demanderPuisToucher(page, s);
        // Found through the page because the coroutine made the dialog its child; the task has
        // already run as far as the await, so the dialog is open.
        auto *d = page->findChild<QDialog *>();
        QVERIFY(d && d->isVisible());
        QVERIFY(!s->repris);
        // Two ways to end the await: the page dies and takes its dialog along, or the person
        // accepts.
        if (fermerLaPage)
            delete page;
        else
            d->accept();
        QCoro::waitFor(std::move(t));
        QVERIFY(s->repris);
        QCOMPARE(s->pageDisparue, fermerLaPage);
        // A dialog destroyed without an answer reads as Rejected, so a caller never takes a
        // vanished page for a yes.
        QCOMPARE(s->resultat, fermerLaPage ? int(QDialog::Rejected) : int(QDialog::Accepted));
        // The page may be touched and deleted only here; in the other row it is already gone.
        if (!fermerLaPage) {
            QCOMPARE(page->touchee, 1);
            delete page;
        }
    }

    // A section built anew while a dialog opened over it waits for its
    // answer: its own widgets go, the dialog stays and answers.
    void viderGardeLeDialogueOuvert()
    {
        QWidget section;
        auto *l = new QVBoxLayout(&section);
        // A QPointer, so that the label's deletion can be seen as null after the section is
        // emptied.
        QPointer<QLabel> ancienne = new QLabel(QStringLiteral("ligne"), &section);
        l->addWidget(ancienne);
        section.show();
        auto t = ui::confirmer(
            &section, QStringLiteral("Objectif atteint ?"), QStringLiteral("Texte"), QStringLiteral("Oui"));
        QPointer<QDialog> d = section.findChild<QDialog *>();
        QVERIFY(d && d->isVisible());
        // The checks follow without a turn of the event loop: the label must be deleted at once,
        // not by a deferred delete.
        ui::vider(&section);
        QVERIFY(!ancienne);
        // The old layout has to go as well, because a QWidget that still has a layout does not
        // accept another, and the rebuilt section needs its own.
        QVERIFY(!section.layout());
        QVERIFY(d && d->isVisible());
        // The question still answers after the emptying: accepting it ends the awaited task with
        // true.
        d->accept();
        QCOMPARE(QCoro::waitFor(std::move(t)), true);
    }

    void confirmation()
    {
        QWidget parent;
        parent.show();
        auto t = ui::confirmer(&parent, QStringLiteral("Mettre à la corbeille ?"), QStringLiteral("Texte"),
            QStringLiteral("Mettre à la corbeille"), true);
        auto *d = parent.findChild<QDialog *>();
        QVERIFY(d);
        // Refusing is the counterpart of the accepted question above: the task ends with false,
        // not with an error or an endless wait.
        d->reject();
        QCOMPARE(QCoro::waitFor(std::move(t)), false);
    }

    // The durations follow 320 ms plus 45 ms per index, up to index 8: index 3 gives 320 + 3 × 45
    // = 455, index 8 gives 320 + 8 × 45 = 680, and index 50 stays at 680, so the end of a long
    // list does not keep one waiting.
    void apparition_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("ms");
        QTest::newRow("0") << 0 << 320;
        QTest::newRow("3") << 3 << 455;
        QTest::newRow("8") << 8 << 680;
        QTest::newRow("50") << 50 << 680;
    }
    void apparition()
    {
        QFETCH(int, index);
        QFETCH(int, ms);
        Pref::ecrire(QStringLiteral("pref_animations"), true);
        ui::Apparition a(new QWidget, index);
        a.show();
        QVERIFY(a.animation());
        QCOMPARE(a.animation()->duration(), ms);
        QCOMPARE(a.animation()->easingCurve().type(), QEasingCurve::OutCubic);
        // Read right after show, before the event loop has let the animation move the child.
        QCOMPARE(a.enfant()->y(), 18); // starts 18 px low

        // With the preference off, a new wrapper makes no animation at all and its child is at its
        // final place from the start.
        Pref::ecrire(QStringLiteral("pref_animations"), false);
        ui::Apparition sans(new QWidget, index);
        sans.show();
        QVERIFY(!sans.animation());
        QCOMPARE(sans.enfant()->y(), 0);
    }

    void styleDeLaPalette()
    {
        const Palette p = theme::palettes().value(QStringLiteral("vert"));
        const QString s = ui::feuilleStyle(p, 1.0);
        // Colours are searched as "#rrggbb" text; QColor::name() writes lowercase digits, hence
        // the comparison that ignores case.
        for (const QColor &c : {p.dore, p.couleurBarre, p.beige, p.couleurBordure, p.couleurDoux, p.couleurFond})
            QVERIFY2(s.contains(c.name(), Qt::CaseInsensitive), qPrintable(c.name()));
        QVERIFY(s.contains(QStringLiteral("#14213D"))); // dark navy on gold
        QVERIFY(s.contains(QStringLiteral("border-radius: 16px"))); // cards

        // After a theme change every page rebuilds its colours.
        PageEssai a, b;
        // A page inside another: it must be redrawn in its own right, but exactly once, not a
        // second time through its parent.
        auto *dedans = new PageEssai(&a);
        Q_UNUSED(dedans);
        theme::redessinerTout();
        QCOMPARE(a.reconstructions, 1);
        QCOMPARE(b.reconstructions, 1);
        QCOMPARE(dedans->reconstructions, 1);
    }

    // Every icon the pages ask for by name is in the bundled font.
    void icones_data()
    {
        QTest::addColumn<QString>("nom");
        for (const char *n :
            {"arrow_back", "refresh", "lock", "backspace", "check", "key", "badge", "chat", "thumb_up", "visibility",
                "visibility_off", "view_list", "grid_view", "sort", "more_vert", "search", "add", "business", "delete",
                "settings", "system_update", "person", "mail", "phone", "music_note", "photo_camera", "language"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void icones()
    {
        QFETCH(QString, nom);
        QVERIFY(ui::iconeConnue(nom));
        const QImage image = ui::imageIcone(nom, Qt::red, 24).toImage();
        // Counts the pixels more than half opaque. A known name is not enough: a glyph that draws
        // nothing would leave this at 0, and more than 10 are required.
        int peints = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                peints += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        QVERIFY2(peints > 10, qPrintable(nom));
        // An unknown name gives a null icon, which a caller can test for, rather than an empty
        // picture.
        QVERIFY(ui::icone(QStringLiteral("inexistante"), Qt::red).isNull());
    }

    // A card given a minimum height keeps it inside its entrance wrapper.
    void apparitionGardeLeMinimum()
    {
        QWidget hote;
        auto *grille = new QGridLayout(&hote);
        auto *carte = new ui::Carte;
        carte->setMinimumHeight(170);
        new QVBoxLayout(carte);
        carte->layout()->addWidget(new QLabel(QStringLiteral("Nom")));
        grille->addWidget(new ui::Apparition(carte, 0), 0, 0);
        // Asks for 50 px, far less than the card's 170, so the card keeps its height only if the
        // wrapper passes the minimum on to the grid.
        hote.resize(400, 50);
        hote.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hote));
        QVERIFY2(carte->height() >= 170, qPrintable(QString::number(carte->height())));
    }

    void carteAuClavier()
    {
        ui::Carte carte;
        carte.definirCliquable(true);
        // StrongFocus takes the keyboard by Tab as well as by click; without it the keys below
        // could not reach the card in use.
        QCOMPARE(carte.focusPolicy(), Qt::StrongFocus);
        int touchee = 0;
        connect(&carte, &ui::Carte::touchee, &carte, [&touchee] { ++touchee; });
        QTest::keyClick(&carte, Qt::Key_Return);
        QTest::keyClick(&carte, Qt::Key_Space);
        QTest::keyClick(&carte, Qt::Key_A);
        // Return and Space each count once and the letter A does not, hence 2 for three keys.
        QCOMPARE(touchee, 2);
    }

    // Enter on a focused button acts at once: a page that rebuilds its
    // widgets right after the key (new data arriving) must not swallow it.
    void entreeSurBoutonSansDelai()
    {
        ui::appliquerStyle(theme::pal, 1.0);
        QWidget fenetre;
        auto *b = new QPushButton(QStringLiteral("Créer"), &fenetre);
        int clics = 0;
        // The window is the context of the connection and outlives the button, which is deleted
        // further down.
        connect(b, &QPushButton::clicked, &fenetre, [&clics] { ++clics; });
        fenetre.show();
        b->setFocus();
        QTRY_VERIFY(b->hasFocus());
        QTest::keyClick(b, Qt::Key_Return);
        // Plays the page that rebuilds itself: the click must have been emitted during keyClick,
        // since nothing is left to emit it afterwards.
        delete b;
        // Leaves time for anything delayed to show up, so that the count below is exactly one
        // click and not a first of two.
        QTest::qWait(200);
        QCOMPARE(clics, 1);
    }

    // The chosen chip of a group stands out: outlined in the action colour,
    // in both palettes, and wide enough for its semi-bold label and icon.
    void puceChoisieVisible_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::newRow("clair") << "clair";
        QTest::newRow("sombre") << "sombre";
    }
    void puceChoisieVisible()
    {
        QFETCH(QString, palette);
        // The palette is set before the style is applied and before theme::em() is asked for the
        // icon's colour, so all three agree.
        theme::pal = theme::palettes().value(palette);
        ui::appliquerStyle(theme::pal, 1.0);
        QWidget fenetre;
        auto *l = new QHBoxLayout(&fenetre);
        auto *choisie = new ui::Puce(QStringLiteral("M-Pesa groupe"), ui::Puce::Choix, &fenetre);
        auto *autre = new ui::Puce(QStringLiteral("Coffre"), ui::Puce::Choix, &fenetre);
        // Both chips get the same icon and come from the same kind, so the checked state is what
        // sets them apart.
        for (ui::Puce *p : {choisie, autre}) {
            p->setIcon(ui::icone(QStringLiteral("smartphone"), theme::em(), 18));
            l->addWidget(p);
        }
        // The stretch takes the spare width; otherwise the chips could be widened by the row and
        // the width check would prove nothing.
        l->addStretch(1);
        choisie->setChecked(true);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QTRY_VERIFY(choisie->width() >= choisie->sizeHint().width());
        const QImage a = choisie->grab().toImage(), b = autre->grab().toImage();
        // The largest difference over the three channels: (10, 20, 30) against (15, 20, 60) gives
        // max(5, 0, 30) = 30.
        const auto ecart = [](QColor x, QColor y) {
            return std::max({qAbs(x.red() - y.red()), qAbs(x.green() - y.green()), qAbs(x.blue() - y.blue())});
        };
        // The leftmost pixel at mid-height lies on the outline and away from the corners, where
        // rounding would let the background through.
        const QColor bordChoisie = a.pixelColor(0, a.height() / 2), bordAutre = b.pixelColor(0, b.height() / 2);
        // Near the action colour, within 24 on each channel, and in the next check more than 40
        // away from the other chip on at least one channel.
        QVERIFY2(ecart(bordChoisie, theme::em()) <= 24, qPrintable(bordChoisie.name()));
        QVERIFY2(ecart(bordChoisie, bordAutre) > 40, qPrintable(bordChoisie.name() + u' ' + bordAutre.name()));
        // The semi-bold label and the icon fit inside the chip.
        QFont gras = choisie->font();
        // Measured in semi-bold whatever weight the widget's own font reports, as that is the
        // wider text to fit; 18 for the icon and 24 px more are added to it.
        gras.setWeight(QFont::DemiBold);
        QVERIFY(choisie->width() >= QFontMetrics(gras).horizontalAdvance(choisie->text()) + 18 + 24);
        // Puts the light palette and normal scale back, because both are global and would carry
        // over into the next tests.
        theme::pal = theme::palettes().value(QStringLiteral("clair"));
        ui::appliquerStyle(theme::pal, 1.0);
    }

    void retour_data()
    {
        QTest::addColumn<QString>("geste");
        QTest::newRow("Échap") << "echap";
        QTest::newRow("Alt+Gauche") << "alt";
        QTest::newRow("bouton Précédent de la souris") << "souris";
    }
    void retour()
    {
        QFETCH(QString, geste);
        ui::Navigateur n;
        n.resize(400, 300);
        auto *racine = new PageEssai;
        n.definirRacine(racine);
        n.show();
        QVERIFY(QTest::qWaitForWindowExposed(&n));
        auto *p = new PageEssai;
        auto *bouton = new QPushButton(QStringLiteral("Rien"), p);
        n.empiler(p);
        const auto faire = [&] {
            // Looked up on each call, as the current page changes between the two: the key goes to
            // the page's focused widget, or to the page itself when it has none.
            QWidget *cible = n.courante()->focusWidget() ? n.courante()->focusWidget() : n.courante();
            if (geste == QLatin1String("echap"))
                QTest::keyClick(cible, Qt::Key_Escape);
            else if (geste == QLatin1String("alt"))
                QTest::keyClick(cible, Qt::Key_Left, Qt::AltModifier);
            else
                QTest::mousePress(bouton, Qt::BackButton);
        };
        // With the focus on a button, the gesture has to get past a child widget before the
        // navigator can act on it.
        bouton->setFocus();
        faire();
        QCOMPARE(n.courante(), racine);
        QCOMPARE(n.profondeur(), 1);
        faire(); // the root stays
        QCOMPARE(n.courante(), racine);
    }

    // A page opens with the keyboard on its first entry (a first Tab does
    // not land on the back arrow); shown again, a page has the keyboard
    // where it was when another covered it.
    void focusDesPages()
    {
        ui::Navigateur n;
        n.resize(400, 300);
        auto *racine = new PageEssai;
        auto *premier = new QLineEdit(racine);
        auto *second = new QLineEdit(racine);
        (new QVBoxLayout(racine))->addWidget(premier);
        racine->layout()->addWidget(second);
        racine->definirFocusInitial(premier);
        n.definirRacine(racine);
        n.show();
        QVERIFY(QTest::qWaitForWindowExposed(&n));
        // A widget has the keyboard only in an active window, and activation comes through the
        // event loop, hence the QTRY checks that poll instead of testing once.
        n.activateWindow();
        QTRY_VERIFY(premier->hasFocus());
        // Moves away from the initial entry, so that coming back to second later proves the
        // position was remembered and not merely reset to premier.
        second->setFocus();
        auto *p = new PageEssai;
        auto *champ = new QLineEdit(p);
        p->definirFocusInitial(champ);
        n.empiler(p);
        QTRY_VERIFY(champ->hasFocus());
        p->fermer();
        QTRY_VERIFY(second->hasFocus());
        // Without an initial entry, the page itself.
        auto *sans = new PageEssai;
        // The page does contain a field, but none was declared as initial: the focus goes to the
        // page and not to the first field found.
        new QLineEdit(sans);
        n.empiler(sans);
        QTRY_VERIFY(sans->hasFocus());
    }

    // A page that rebuilds its body once shown again (a reload after a
    // sub-page closed with a message) deletes the widget that held the
    // keyboard: the keyboard comes back to the page, and Escape leaves it
    // without a click first.
    void focusApresReconstruction_data()
    {
        QTest::addColumn<bool>("message");
        QTest::newRow("sans message") << false;
        QTest::newRow("avec un message affiché") << true;
    }
    void focusApresReconstruction()
    {
        QFETCH(bool, message);
        // The navigator sits inside a window here, because the message area is attached to that
        // window and not to the pages.
        QWidget fenetre;
        auto *n = new ui::Navigateur(&fenetre);
        (new QVBoxLayout(&fenetre))->addWidget(n);
        auto *zone = pages::zoneMessages(&fenetre);
        fenetre.resize(400, 300);
        n->definirRacine(new PageEssai);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        fenetre.activateWindow();
        QTRY_VERIFY(fenetre.isActiveWindow());
        auto *liste = new PageEssai;
        // Watched by a QPointer, and the only widget of the page that can hold the keyboard until
        // the rebuild replaces it.
        QPointer<QPushButton> ouvrir = new QPushButton(QStringLiteral("Ouvrir"), liste);
        n->empiler(liste);
        ouvrir->setFocus();
        QTRY_VERIFY(ouvrir->hasFocus());
        auto *sous = new PageEssai;
        auto *champ = new QLineEdit(sous);
        sous->definirFocusInitial(champ);
        n->empiler(sous);
        QTRY_VERIFY(champ->hasFocus());
        if (message) {
            // Two messages in a row: the first stays current while the second waits its turn.
            zone->afficher(QStringLiteral("Produit enregistré."));
            zone->afficher(QStringLiteral("Second message."));
            QCOMPARE(zone->courante()->texte(), QStringLiteral("Produit enregistré."));
        }
        sous->fermer();
        // The focus must first be back on the old button, so that deleting it really removes the
        // widget holding the keyboard.
        QTRY_VERIFY(ouvrir->hasFocus());
        // The reload rebuilds the body.
        delete ouvrir;
        new QPushButton(QStringLiteral("Ouvrir"), liste);
        // isAncestorOf does not count the widget itself, so the page as focus holder is tested
        // apart; the focus may also be null for a moment, hence the first condition.
        QTRY_VERIFY((QApplication::focusWidget() && liste->isAncestorOf(QApplication::focusWidget()))
            || QApplication::focusWidget() == liste);
        // Sent to whatever holds the keyboard, with no click or setFocus before it; the depth
        // falls from 2, the root and the list, to 1.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(n->profondeur(), 1);
        if (message) {
            // The second message comes after the first.
            QTRY_VERIFY_WITH_TIMEOUT(
                zone->courante() && zone->courante()->texte() == QStringLiteral("Second message."), 15000);
        }
    }

    // Saving proposes a folder that exists: the last one used, else the
    // documents folder, else home (a missing documents folder made the
    // save fail).
    void dossierEnregistrement_data()
    {
        QTest::addColumn<bool>("dernierExiste");
        QTest::addColumn<bool>("documentsExiste");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("le dernier") << true << true << "dernier";
        QTest::newRow("dernier disparu : documents") << false << true << "documents";
        QTest::newRow("ni l'un ni l'autre : maison") << false << false << "maison";
    }
    void dossierEnregistrement()
    {
        QFETCH(bool, dernierExiste);
        QFETCH(bool, documentsExiste);
        QFETCH(QString, attendu);
        // A new directory for each row, removed with the object, so that only the folders made
        // below exist.
        QTemporaryDir racine;
        QDir d(racine.path());
        const QString dernier = d.filePath(QStringLiteral("dernier")),
                      documents = d.filePath(QStringLiteral("documents")),
                      maison = d.filePath(QStringLiteral("maison"));
        if (dernierExiste)
            d.mkdir(QStringLiteral("dernier"));
        if (documentsExiste)
            d.mkdir(QStringLiteral("documents"));
        // The home folder is never created here, yet it is the answer in the last row: the final
        // fallback is returned without needing to exist.
        QCOMPARE(ui::dossierEnregistrement(dernier, documents, maison), d.filePath(attendu));
        // With no last folder at all, the choice goes straight to the documents folder if it
        // exists, else home, even in the row where "dernier" is there.
        QCOMPARE(ui::dossierEnregistrement(QString(), documents, maison),
            d.filePath(documentsExiste ? "documents" : "maison"));
    }

    // Three entries at 360 px and the largest text: no label is cut.
    void navigationEtroite()
    {
        ui::appliquerStyle(theme::pal, 1.3);
        ui::NavigationBas nav;
        for (const char *l : {"Organisations", "Corbeille", "Paramètres"})
            nav.ajouter(QString::fromUtf8(l), ui::icone(QStringLiteral("business"), Qt::black));
        nav.choisir(0);
        // 360 px for three entries is 120 px each when shared evenly, which the enlarged
        // "Organisations" has to fit.
        nav.resize(360, nav.sizeHint().height());
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        for (int i = 0; i < 3; ++i) {
            QAbstractButton *b = nav.bouton(i);
            QFont gras = b->font();
            // Each label is measured in semi-bold, the wider case, though only entry 0 is chosen;
            // 8 px of the button must remain beside the text.
            gras.setWeight(QFont::DemiBold);
            QVERIFY2(QFontMetrics(gras).horizontalAdvance(b->text()) <= b->width() - 8, qPrintable(b->text()));
        }
        nav.definirLaterale(true);
        QVERIFY(nav.laterale());
        // The text scale is global: it goes back to 1.0 for the tests that follow.
        ui::appliquerStyle(theme::pal, 1.0);
    }

    // Without a compositor the sheet's rounded corners are cut by its mask.
    void feuilleSansCoinsNoirs()
    {
        QWidget fenetre;
        fenetre.resize(500, 600);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        auto *f = new ui::FeuilleBas(&fenetre);
        f->contenu()->addWidget(new QLabel(QStringLiteral("Ouvrir")));
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        // A widget without a mask returns an empty region, which contains no point; without this
        // check the two corner checks would pass with nothing cut.
        QVERIFY(!f->mask().isEmpty());
        QVERIFY(!f->mask().contains(QPoint(1, 1)));
        QVERIFY(!f->mask().contains(QPoint(f->width() - 2, 1)));
        QVERIFY(f->mask().contains(f->rect().center()));
        // Only the top corners are cut: the bottom left one, a pixel in from the edges, still
        // belongs to the sheet.
        QVERIFY(f->mask().contains(QPoint(1, f->height() - 2)));
        delete f;
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

// Supplies main with a QApplication, which widgets need. The .moc is included after it because the
// Q_OBJECT classes are declared in a source file, so their generated code has to be compiled here.
QTEST_MAIN(TestBoiteOutils)
#include "tst_boite_outils.moc"
