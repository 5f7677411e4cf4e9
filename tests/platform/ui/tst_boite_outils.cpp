#include "platform/preferences_app.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "support/environnement.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QtTest>
#include <qcoro/qcorotask.h>

namespace {

class PageEssai : public ui::Page
{
    Q_OBJECT
public:
    using ui::Page::Page;
    int touchee = 0;
    int reconstructions = 0;
    void reconstruire() override { ++reconstructions; }
};

struct Suivi
{
    bool repris = false;
    bool pageDisparue = false;
    int resultat = -1;
};

// A page's coroutine as pages write them: await, then check the guard.
QCoro::Task<> demanderPuisToucher(PageEssai *page, std::shared_ptr<Suivi> s)
{
    QPointer<PageEssai> garde(page);
    auto *d = new QDialog(page);
    const int r = co_await ui::attendre(d);
    s->repris = true;
    s->resultat = r;
    if (!garde) {
        s->pageDisparue = true;
        co_return;
    }
    ++garde->touchee;
}

QCoro::Task<> pousserPuisLire(ui::Navigateur *n, ui::Page *p, std::shared_ptr<QVariant> sortie, std::shared_ptr<bool> fini)
{
    *sortie = co_await n->pousser(p);
    *fini = true;
}

} // namespace

class TestBoiteOutils : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        Pref::charger();
        Pref::ecrire(QStringLiteral("pref_animations"), false);
        ui::appliquerPreferences();
    }
    void cleanup() { m_env.reset(); }

    void pileEtResultat()
    {
        ui::Navigateur n;
        n.resize(400, 600);
        auto *racine = new PageEssai;
        n.definirRacine(racine);
        n.show();
        auto *p = new PageEssai;
        auto resultat = std::make_shared<QVariant>();
        auto fini = std::make_shared<bool>(false);
        QCoro::Task<> t = pousserPuisLire(&n, p, resultat, fini);
        QCOMPARE(n.courante(), p);
        QCOMPARE(n.profondeur(), 2);
        QVERIFY(!racine->isVisible()); // no animation: the change is immediate
        QVERIFY(p->isVisible());
        racine->fermer(true); // the root never closes
        QCOMPARE(n.profondeur(), 2);
        p->fermer(true);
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
        auto resultat = std::make_shared<QVariant>(42);
        auto fini = std::make_shared<bool>(false);
        QCoro::Task<> t = pousserPuisLire(n.get(), new PageEssai, resultat, fini);
        n.reset(); // the stack dies with the page on it
        QCoro::waitFor(std::move(t));
        QVERIFY(*fini);
        QVERIFY(!resultat->isValid());
    }

    void glissementQuandAnimationsActives()
    {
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
        auto *d = page->findChild<QDialog *>();
        QVERIFY(d && d->isVisible());
        QVERIFY(!s->repris);
        if (fermerLaPage)
            delete page;
        else
            d->accept();
        QCoro::waitFor(std::move(t));
        QVERIFY(s->repris);
        QCOMPARE(s->pageDisparue, fermerLaPage);
        QCOMPARE(s->resultat, fermerLaPage ? int(QDialog::Rejected) : int(QDialog::Accepted));
        if (!fermerLaPage) {
            QCOMPARE(page->touchee, 1);
            delete page;
        }
    }

    void confirmation()
    {
        QWidget parent;
        parent.show();
        auto t = ui::confirmer(&parent, QStringLiteral("Mettre à la corbeille ?"), QStringLiteral("Texte"),
                               QStringLiteral("Mettre à la corbeille"), true);
        auto *d = parent.findChild<QDialog *>();
        QVERIFY(d);
        d->reject();
        QCOMPARE(QCoro::waitFor(std::move(t)), false);
    }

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
        QCOMPARE(a.enfant()->y(), 18); // starts 18 px low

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
        for (const QColor &c : {p.dore, p.couleurBarre, p.beige, p.couleurBordure, p.couleurDoux, p.couleurFond})
            QVERIFY2(s.contains(c.name(), Qt::CaseInsensitive), qPrintable(c.name()));
        QVERIFY(s.contains(QStringLiteral("#14213D")));      // dark navy on gold
        QVERIFY(s.contains(QStringLiteral("border-radius: 16px"))); // cards

        // After a theme change every page rebuilds its colours.
        PageEssai a, b;
        auto *dedans = new PageEssai(&a);
        Q_UNUSED(dedans);
        theme::redessinerTout();
        QCOMPARE(a.reconstructions, 1);
        QCOMPARE(b.reconstructions, 1);
        QCOMPARE(dedans->reconstructions, 1);
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_MAIN(TestBoiteOutils)
#include "tst_boite_outils.moc"
