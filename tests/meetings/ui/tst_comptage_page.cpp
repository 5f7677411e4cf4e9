// The count page over a box of 10 000 CDF: a count typed as no amount
// ("abc", "5OOO", "12.000", a negative), whatever the gesture that saves
// (the button, Enter in the count, Enter in the explanation), queues
// nothing; the field is framed with the amount's sentence under it and
// keeps what was typed. Typed again, the count is saved as typed.
#include "core/horsligne.h"
#include "core/main.h"
#include "meetings/ui/comptage_page.h"
#include "platform/db.h"
#include "platform/ui/navigation.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Without an owner the proprietaire_id key is absent, not empty. compteCorrige() passes the id of
// the signed-in account, while compteRefuse() needs no owner since nothing is to be saved.
Json orgComptage(const std::string &proprietaire = {})
{
    Json o{{"id", "o1"}, {"nom", "AVEC Tujenge"}, {"devise_reference", "CDF"}};
    if (!proprietaire.empty())
        o["proprietaire_id"] = proprietaire;
    return o;
}

// One saving of 10000 CDF is the sole movement and Coffre the sole box, so the amount expected in
// it is 10000. The gaps checked in compteCorrige() depend on this figure.
Json copieComptage()
{
    return Json{{"m", Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}, {"actif", true}}})},
        {"mv",
            Json::array({Json{{"id", "v1"}, {"organisation_id", "o1"}, {"type", "epargne"}, {"devise_code", "CDF"},
                {"montant", 10000}, {"date_mouvement", "2024-05-02"}}})},
        {"caisses",
            Json::array({Json{{"id", "b1"}, {"organisation_id", "o1"}, {"nom", "Coffre"}, {"type", "physique"},
                {"devise_code", "CDF"}}})},
        {"cfg", Json::object()}, {"mods", Json::array({"reunions", "epargne", "caisse"})}};
}

// Types texte key by key, the minus sign "−" too (beyond QTest::keyClicks).
void taperCompte(QWidget *w, const QString &texte)
{
    // The character itself is the event's text, which the field inserts. Its upper-case code
    // serves as the key, since Qt numbers letter keys that way: "a" is sent as 0x41, which is
    // Qt::Key_A.
    for (const QChar c : texte)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

// A window with the count page already on its stack. The copy is seeded while the page's own
// argument is built, so the page finds the group's data when it loads.
struct FenetreComptage : pages::Fenetre
{
    ComptagePage *page;
    explicit FenetreComptage(const Json &org)
        : pages::Fenetre(nullptr, {1280, 800}), page(new ComptagePage(pages::semerOrg(org, copieComptage()), {}))
    {
        nav.empiler(page);
        // The field does not exist until the page has loaded, and the tests use it as soon as the
        // window is built.
        QTRY_VERIFY(page->champCompte());
    }
};

} // namespace

// Each test builds its own FenetreComptage as a local variable, so the window is gone before
// cleanup() releases the environment.
class TestComptagePage : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    // Four texts for each of the three gestures make twelve rows. The gesture is part of the row's
    // name, so a failure says which text and which way of saving it came from.
    void compteRefuse_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("geste");
        QTest::addColumn<QString>("refus");
        const QString chiffres = QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50).");
        // A point followed by three digits can be a decimal mark or a thousands separator, so the
        // sentence gives both readings instead of choosing one.
        const QString ambigu = QStringLiteral("« 12.000 » peut se lire 12 ou 12000 : écris le montant sans séparateur "
                                              "de milliers (12000), les décimales après une virgule.");
        for (const char *geste : {"bouton", "Entrée", "Entrée explication"}) {
            const QString g = QString::fromUtf8(geste);
            QTest::newRow(qPrintable(QStringLiteral("abc ") + g)) << "abc" << g << chiffres;
            // The last three characters are capital letters O, not zeros, so the text looks like
            // an amount but is not one.
            QTest::newRow(qPrintable(QStringLiteral("5OOO ") + g)) << "5OOO" << g << chiffres;
            QTest::newRow(qPrintable(QStringLiteral("12.000 ") + g)) << "12.000" << g << ambigu;
            QTest::newRow(qPrintable(QStringLiteral("négatif ") + g))
                << "\u22125" << g << QStringLiteral("Indique un montant positif.");
        }
    }
    // Checks the refusal twice, when the field is left and again after the gesture that saves,
    // because saving must neither clear what was typed nor lift the frame.
    void compteRefuse()
    {
        QFETCH(QString, texte);
        QFETCH(QString, geste);
        QFETCH(QString, refus);
        FenetreComptage f(orgComptage());
        ComptagePage *c = f.page;
        QLineEdit *champ = c->champCompte();
        champ->setFocus();
        taperCompte(champ, texte);
        // Moving the focus is what leaves the count field, and the checks below describe its state
        // at that moment, before any attempt to save.
        c->champExplication()->setFocus();
        taperCompte(c->champExplication(), QStringLiteral("Recompté"));
        // Left: framed, its sentence under it, no gap said.
        QVERIFY(champ->property("erreur").toBool());
        QVERIFY(c->ligneRefus()->isVisible());
        QCOMPARE(c->ligneRefus()->text(), refus);
        QVERIFY(!c->ligneEcart()->isVisible());
        if (geste == QLatin1String("bouton"))
            QTest::mouseClick(c->bouton(), Qt::LeftButton);
        else if (geste == QLatin1String("Entrée"))
            QTest::keyClick(champ, Qt::Key_Return);
        else
            QTest::keyClick(c->champExplication(), Qt::Key_Return);
        // The refusal is also announced as a message of the window. Waiting for it makes sure the
        // gesture has been handled before the queue is found empty; otherwise the check could pass
        // too early.
        QTRY_VERIFY(f.messages().contains(refus));
        QCOMPARE(f.nav.courante(), c);
        // An empty queue shows that the refused count was not kept to be sent later.
        QVERIFY(Local::file().empty());
        QCOMPARE(champ->text(), texte);
        QVERIFY(champ->property("erreur").toBool());
        QCOMPARE(c->ligneRefus()->text(), refus);
        QCOMPARE(c->champExplication()->text(), QStringLiteral("Recompté"));
        // One row out of the twelve takes the screenshot, so the others do not write the same
        // image again.
        if (texte == QLatin1String("abc") && geste == QLatin1String("bouton"))
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("comptage_refuse")));
    }

    // Typed again: the frame goes as it is typed, and the count is saved
    // as typed, its gap against the 10 000 expected.
    void compteCorrige()
    {
        ServeurInstalle serveur;
        const QString uid = serveur.creerCompte(QStringLiteral("tresoriere@exemple.org"), QStringLiteral("secret123"));
        // Signed in before the page is built, with the same account that is then set as the
        // group's owner.
        attendre(appli::db().connecter(QStringLiteral("tresoriere@exemple.org"), QStringLiteral("secret123")));
        FenetreComptage f(orgComptage(u8(uid)));
        ComptagePage *c = f.page;
        QLineEdit *champ = c->champCompte();
        champ->setFocus();
        // Ambiguous in the same way as "12.000": it reads as 9.5 or as 9500.
        QTest::keyClicks(champ, QStringLiteral("9.500"));
        QTest::keyClick(champ, Qt::Key_Return);
        QTRY_VERIFY(champ->property("erreur").toBool());
        QVERIFY(Local::file().empty());
        // With the text selected, the first key replaces it; without this the new digits would be
        // added to the old ones.
        champ->selectAll();
        QTest::keyClicks(champ, QStringLiteral("9 500"));
        // No gesture separates the typing from these checks: the frame and the sentence go, and
        // the gap appears, while the field still has the focus.
        QVERIFY(!champ->property("erreur").toBool());
        QVERIFY(!c->ligneRefus()->isVisible());
        // 9500 counted against 10000 expected leaves 500 missing, shown with a minus sign.
        QCOMPARE(c->ligneEcart()->text(), QStringLiteral("Écart : − 500,00 CDF"));
        QTest::keyClicks(c->champExplication(), QStringLiteral("Billet manquant"));
        QTest::keyClick(c->champExplication(), Qt::Key_Return);
        // The last queued operation is read after the stack has come down to one page, so it is
        // the one this save has written.
        QTRY_COMPARE(f.nav.profondeur(), 1);
        const Json ligne = pages::derniereOp()["comptage"];
        // The space typed as a thousands separator is gone: the operation holds the number 9500
        // and its signed gap, not the text.
        QCOMPARE(json::nombre(ligne, "solde_compte"), 9500.0);
        QCOMPARE(json::nombre(ligne, "ecart"), -500.0);
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestComptagePage)
#include "tst_comptage_page.moc"
