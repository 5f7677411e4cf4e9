#include "pages/messages.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/principal.h"

#include <QtTest>

class TestMessages : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { appli::messager = nullptr; }

    void msgParLaZoneLaPlusProche()
    {
        QWidget fenetre;
        auto *zone = new ui::ZoneMessages(&fenetre);
        auto *page = new QWidget(&fenetre);
        auto *enfant = new QWidget(page);
        fenetre.resize(400, 600);
        fenetre.show();
        ui::BarreMessage *b = appli::msg(enfant, QStringLiteral("Organisation modifiée."));
        QVERIFY(b);
        QCOMPARE(b->texte(), QStringLiteral("Organisation modifiée."));
        QCOMPARE(b->duree(), ui::ZoneMessages::dureeParDefaut);
        QCOMPARE(zone->courante(), b);
        QVERIFY(b->isVisible());
        // The next bar waits its turn.
        ui::BarreMessage *b2 = appli::msg(page, QStringLiteral("Deuxième"));
        QVERIFY(!b2->isVisible());
        QCOMPARE(zone->courante(), b);
    }

    void sansZone()
    {
        QWidget seul;
        QCOMPARE(appli::msg(&seul, QStringLiteral("x")), nullptr);
        appli::annoncer(QStringLiteral("rien ne se passe")); // no message area: a no-op
    }

    // The announcement outlives the page that made it.
    void annoncerSurvitALaPage()
    {
        QWidget fenetre;
        fenetre.resize(400, 600);
        appli::messager = new ui::ZoneMessages(&fenetre);
        fenetre.show();
        auto *page = new QWidget(&fenetre);
        QPointer<QWidget> garde(page);
        appli::annoncer(QStringLiteral("« Kinshasa Sud » est restaurée."));
        delete page;
        QCoreApplication::processEvents();
        QVERIFY(!garde);
        ui::BarreMessage *b = appli::messager->courante();
        QVERIFY(b && b->isVisible());
        QCOMPARE(b->duree(), 6000);
        QCOMPARE(b->texte(), QStringLiteral("« Kinshasa Sud » est restaurée."));
        // A page without an area of its own uses the application's.
        QWidget autre;
        QVERIFY(appli::msg(&autre, QStringLiteral("y")));
    }
};

NUVRA_TEST_MAIN(TestMessages)
#include "tst_messages.moc"
