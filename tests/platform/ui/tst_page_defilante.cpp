// Emptying a scrolling page's body that holds nested layouts as well as
// widgets and spacing, as pages that redraw in place do.
#include "platform/ui/page_defilante.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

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
};

QTEST_MAIN(TestPageDefilante)
#include "tst_page_defilante.moc"
