// Emptying a scrolling page's body that holds nested layouts as well as
// widgets and spacing, as pages that redraw in place do; a long list built a
// lot at a time as the body scrolls; a large body shown at once laid out
// once, not once per row; a body that keeps its width whether its scroll bar
// shows or not.
#include "platform/ui/flux.h"
#include "platform/ui/page_defilante.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A row that counts how often its height is asked for a width: each layout
// of the body asks it again.
class Sonde : public QWidget
{
public:
    explicit Sonde(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override
    {
        ++appels;
        return largeur > 200 ? 20 : 40;
    }
    QSize sizeHint() const override { return {200, 20}; }
    mutable int appels = 0;
};

} // namespace

class TestPageDefilante : public QObject
{
    Q_OBJECT
private slots:
    void viderCorpsAvecDesSousDispositions()
    {
        ui::PageDefilante p(QStringLiteral("Essai"));
        QPointer<QLabel> garde;
        for (int tour = 0; tour < 3; ++tour) {
            p.viderCorps();
            QVERIFY(!garde);
            QCOMPARE(p.corps()->count(), 0);
            auto *rangee = new QHBoxLayout();
            garde = new QLabel(QStringLiteral("dans la rangée"), p.contenu());
            rangee->addWidget(garde);
            auto *pile = new QVBoxLayout();
            pile->addWidget(new QLabel(QStringLiteral("dans la pile"), p.contenu()));
            rangee->addLayout(pile);
            p.corps()->addLayout(rangee);
            p.corps()->addSpacing(12);
            p.corps()->addWidget(new QLabel(QStringLiteral("seul"), p.contenu()));
            QCOMPARE(p.corps()->count(), 3);
        }
        p.viderCorps();
        QVERIFY(p.contenu()->findChildren<QWidget *>().isEmpty());
    }

    void listeConstruiteAuDefilement()
    {
        ui::PageDefilante p(QStringLiteral("Essai"));
        p.resize(400, 600);
        p.show();
        QList<int> construits;
        auto *liste = new QVBoxLayout();
        p.corps()->addLayout(liste);
        p.construireParLots(200, 20, [&](int i) {
            construits << i;
            auto *l = new QLabel(QString::number(i), p.contenu());
            l->setFixedHeight(40);
            liste->addWidget(l);
        });
        QCOMPARE(p.elementsConstruits(), 20);
        QTRY_VERIFY(p.defilement()->verticalScrollBar()->maximum() > 0);
        // Scrolled to the end: the next lot, and so on, in order.
        for (int tour = 0; tour < 3; ++tour) {
            const int avant = p.elementsConstruits();
            p.defilement()->verticalScrollBar()->setValue(p.defilement()->verticalScrollBar()->maximum());
            QCOMPARE(p.elementsConstruits(), avant + 20);
            QTRY_VERIFY(p.defilement()->verticalScrollBar()->maximum() > p.defilement()->verticalScrollBar()->value());
        }
        // At the top, nothing more.
        p.defilement()->verticalScrollBar()->setValue(0);
        QCOMPARE(p.elementsConstruits(), 80);
        p.construireReste();
        QCOMPARE(p.elementsConstruits(), 200);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(construits.value(i), i);
        // An emptied body ends the list: its builder is not called again.
        p.construireParLots(200, 20, [&](int i) { construits << i; });
        p.viderCorps();
        p.construireReste();
        QCOMPARE(construits.size(), 220);
        QCOMPARE(p.elementsConstruits(), 0);
    }

    // A body of many rows in two columns (as a hub lists its members) shown
    // at once: every row appears, the body laid out a few times in all.
    void grandCorpsMontreEnUneMiseEnPage()
    {
        ui::PageDefilante p(QStringLiteral("Essai"));
        p.resize(1000, 700);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        auto *colonnes = ui::Flux::colonnes(300, 20);
        auto *gauche = new QVBoxLayout(), *droite = new QVBoxLayout();
        auto *sonde = new Sonde(p.contenu());
        gauche->addWidget(sonde);
        QList<QLabel *> rangees;
        for (int i = 0; i < 400; ++i) {
            rangees << new QLabel(QStringLiteral("Membre %1").arg(i), p.contenu());
            rangees.last()->setWordWrap(true);
            (i % 2 ? droite : gauche)->addWidget(rangees.last());
        }
        colonnes->ajouterLayout(gauche);
        colonnes->ajouterLayout(droite);
        p.corps()->addLayout(colonnes);
        p.montrerCorps();
        for (QLabel *l : rangees)
            QVERIFY(l->isVisible());
        QVERIFY(sonde->isVisible());
        QVERIFY2(sonde->appels < 20, qPrintable(QString::number(sonde->appels)));
        QVERIFY(rangees.last()->geometry().bottom() > 3000);
    }

    // A page that keeps its body's width: a short body shows no scroll bar,
    // a long one does, and the body stays at the same place and width
    // either way.
    void placeDeLaBarreGardee()
    {
        ui::PageDefilante p(QStringLiteral("Essai"), nullptr, 0);
        p.reserverPlaceBarre();
        p.resize(800, 600);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        const auto poser = [&p](int lignes) {
            p.viderCorps();
            for (int i = 0; i < lignes; ++i)
                p.corps()->addWidget(new QLabel(QStringLiteral("Ligne %1").arg(i), p.contenu()));
            p.montrerCorps();
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        };
        QScrollBar *barre = p.defilement()->verticalScrollBar();
        poser(3);
        QTRY_VERIFY(!barre->isVisible());
        const QRect court = QRect(p.contenu()->mapTo(&p, QPoint()), p.contenu()->size());
        poser(200);
        QTRY_VERIFY(barre->isVisible());
        QTRY_COMPARE(QRect(p.contenu()->mapTo(&p, QPoint()), p.contenu()->size()).width(), court.width());
        QCOMPARE(p.contenu()->mapTo(&p, QPoint()).x(), court.x());
        poser(3);
        QTRY_VERIFY(!barre->isVisible());
        QTRY_COMPARE(QRect(p.contenu()->mapTo(&p, QPoint()), p.contenu()->size()), court);
    }
};

QTEST_MAIN(TestPageDefilante)
#include "tst_page_defilante.moc"
