#include "pages/messages.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/principal.h"

#include <QDialog>
#include <QtTest>

namespace {

// A window with the application's message area, a navigator whose root a
// form covers, and something on the form to press.
struct FenetreFormulaire
{
    QWidget fenetre;
    ui::Navigateur *nav = new ui::Navigateur(&fenetre);
    ui::Page *formulaire = new ui::Page;
    QWidget *bouton = new QWidget(formulaire);
    FenetreFormulaire()
    {
        fenetre.resize(400, 600);
        appli::messager = new ui::ZoneMessages(&fenetre);
        nav->resize(400, 600);
        nav->definirRacine(new ui::Page(nav));
        nav->empiler(formulaire);
        bouton->resize(40, 40);
        fenetre.show();
    }
};

} // namespace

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

    // A confirmation speaks of what was just done: it goes, with the ones
    // waiting their turn, when the person then opens another page or a
    // dialog; not when the gesture that said it opens what follows from it,
    // nor when going back, nor for an announcement.
    void quitteLaPage_data()
    {
        QTest::addColumn<bool>("annonce");
        QTest::addColumn<bool>("appui"); // the person presses something after the bar appeared
        QTest::addColumn<QString>("suite");
        QTest::addColumn<bool>("reste");
        QTest::newRow("page suivante") << false << true << QStringLiteral("pousser") << false;
        QTest::newRow("dialogue") << false << true << QStringLiteral("dialogue") << false;
        QTest::newRow("page du meme geste") << false << false << QStringLiteral("pousser") << true;
        QTest::newRow("dialogue du meme geste") << false << false << QStringLiteral("dialogue") << true;
        QTest::newRow("retour") << false << true << QStringLiteral("retour") << true;
        QTest::newRow("annonce") << true << true << QStringLiteral("pousser") << true;
    }
    void quitteLaPage()
    {
        QFETCH(bool, annonce);
        QFETCH(bool, appui);
        QFETCH(QString, suite);
        QFETCH(bool, reste);
        FenetreFormulaire f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.fenetre));
        ui::Navigateur *nav = f.nav;
        ui::Page *formulaire = f.formulaire;
        QWidget *bouton = f.bouton;

        const QString texte = QStringLiteral("Transfert enregistré (deux mouvements liés).");
        if (annonce)
            appli::annoncer(texte);
        QPointer<ui::BarreMessage> b = annonce ? appli::messager->courante() : appli::msg(formulaire, texte);
        QPointer<ui::BarreMessage> suivant = appli::msg(formulaire, QStringLiteral("Deuxième"));
        QVERIFY(b && b->isVisible());
        if (appui)
            QTest::mouseClick(bouton, Qt::LeftButton);
        QDialog dialogue(&f.fenetre);
        if (suite == QLatin1String("pousser"))
            nav->empiler(new ui::Page);
        else if (suite == QLatin1String("retour"))
            formulaire->fermer();
        else
            dialogue.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(bool(b) && b->isVisible(), reste);
        // A message said before the person moved on does not follow either.
        if (reste)
            QCOMPARE(appli::messager->courante(), b.data());
        else
            QVERIFY(!suivant && !appli::messager->courante() && !appli::messager->isVisible());
    }

    // A sentence holds until the person acts again: the next gesture's
    // sentence replaces it, and a form closed done after a later gesture
    // takes its earlier refusal with it. The same gesture's sentences, an
    // announcement, and a form left without a result keep theirs.
    void depasseeParLaSuite_data()
    {
        QTest::addColumn<bool>("annonce");
        QTest::addColumn<bool>("appui"); // the person presses something after the first bar
        QTest::addColumn<QString>("suite");
        QTest::addColumn<bool>("reste");
        QTest::newRow("phrase d'un geste suivant") << false << true << QStringLiteral("phrase") << false;
        QTest::newRow("phrase du meme geste") << false << false << QStringLiteral("phrase") << true;
        QTest::newRow("annonce puis phrase") << true << true << QStringLiteral("phrase") << true;
        QTest::newRow("formulaire fini apres un geste") << false << true << QStringLiteral("fini") << false;
        QTest::newRow("formulaire fini du meme geste") << false << false << QStringLiteral("fini") << true;
        QTest::newRow("formulaire quitte") << false << true << QStringLiteral("quitte") << true;
    }
    void depasseeParLaSuite()
    {
        QFETCH(bool, annonce);
        QFETCH(bool, appui);
        QFETCH(QString, suite);
        QFETCH(bool, reste);
        FenetreFormulaire f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.fenetre));
        ui::Page *formulaire = f.formulaire;
        QWidget *bouton = f.bouton;

        const QString refus = QStringLiteral("Frais : indique un montant en chiffres (par exemple 1 500,50).");
        if (annonce)
            appli::annoncer(refus);
        QPointer<ui::BarreMessage> b = annonce ? appli::messager->courante() : appli::msg(bouton, refus);
        QVERIFY(b && b->isVisible());
        if (appui)
            QTest::mouseClick(bouton, Qt::LeftButton);
        QPointer<ui::BarreMessage> apres;
        if (suite == QLatin1String("phrase"))
            apres = appli::msg(bouton, QStringLiteral("Remplacement enregistré."));
        else
            formulaire->fermer(suite == QLatin1String("fini") ? QVariant(true) : QVariant());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(bool(b) && b->isVisible(), reste);
        if (reste)
            QCOMPARE(appli::messager->courante(), b.data());
        else if (apres)
            QVERIFY(appli::messager->courante() == apres.data() && apres->isVisible());
        else
            QVERIFY(!appli::messager->courante() && !appli::messager->isVisible());
    }
};

NUVRA_TEST_MAIN(TestMessages)
#include "tst_messages.moc"
