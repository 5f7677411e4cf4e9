// Every dialog the kit opens from a page is a framed dialog window of the
// page's window (its transient parent), inside that window's screen and
// centred over the window as far as the screen allows: opened plainly, as
// a confirmation, a date, a gesture held open, grown by the program once
// shown, without a parent, after its flags were lost, and shown again over
// a window that moved.

#include "platform/preferences_app.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "support/attente.h"
#include "support/delais.h"
#include "support/environnement.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QtTest>

namespace dialogues_places {

enum Facon { Saisie, Confirmer, Date, Geste, Grandi, SansParent, DrapeauxPerdus, Rouvert };

QCoro::Task<std::optional<QString>> refuserToujours()
{
    co_return QStringLiteral("Refusé.");
}

QCoro::Task<> confirmer(QWidget *page)
{
    auto t = ui::confirmer(
        page, QStringLiteral("Supprimer ?"), QStringLiteral("Rien n'est effacé."), QStringLiteral("Supprimer"), true);
    co_await std::move(t);
}

QCoro::Task<> date(QWidget *page)
{
    auto t = ui::choisirDate(page, QStringLiteral("Date"), QDate(2026, 1, 1), QDate(2026, 12, 31), QDate(2026, 6, 1));
    co_await std::move(t);
}

QCoro::Task<> geste(ui::DialogueSaisie *d)
{
    auto t = ui::tenirOuvert(d, []() { return refuserToujours(); });
    co_await std::move(t);
}

QCoro::Task<> attendreSeul(QDialog *d)
{
    auto t = ui::attendre(d);
    co_await std::move(t);
}

// The first fault of d's window over fenetre, empty when none: a dialog
// window, framed, fenetre's transient child, inside ecran; centred over
// fenetre when centre, else against the screen's edges the window
// crosses (right and bottom).
QString faute(const QDialog *d, const QWidget *fenetre, const QRect &ecran, bool centre)
{
    if (!d->isWindow() || d->windowType() != Qt::Dialog)
        return QStringLiteral("pas une fenêtre de dialogue (type %1)").arg(int(d->windowType()));
    if (d->windowFlags() & Qt::FramelessWindowHint || !(d->windowFlags() & Qt::WindowTitleHint))
        return QStringLiteral("sans cadre ni titre");
    if (!d->windowHandle() || d->windowHandle()->transientParent() != fenetre->windowHandle())
        return QStringLiteral("la fenêtre de la page n'est pas son parent");
    const QRect cadre = d->frameGeometry();
    const auto texte = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    if (!ecran.contains(cadre))
        return QStringLiteral("hors de l'écran : %1 dans %2").arg(texte(cadre), texte(ecran));
    const QPoint ecart = cadre.center() - fenetre->frameGeometry().center();
    if (centre && (std::abs(ecart.x()) > 1 || std::abs(ecart.y()) > 1))
        return QStringLiteral("pas centré : %1 sur %2").arg(texte(cadre), texte(fenetre->frameGeometry()));
    if (!centre && (cadre.right() != ecran.right() || cadre.bottom() != ecran.bottom()))
        return QStringLiteral("loin du bord : %1 dans %2").arg(texte(cadre), texte(ecran));
    return {};
}

} // namespace dialogues_places

class TestDialoguesPlaces : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        Pref::charger();
        ui::appliquerPreferences();
    }
    void cleanup() { m_env.reset(); }

    void placeDialogue_data()
    {
        QTest::addColumn<QRect>("fenetre");
        QTest::addColumn<QSize>("cadre");
        QTest::addColumn<QPoint>("attendu");
        // On a screen of 1280 × 800.
        QTest::newRow("centré") << QRect(100, 50, 1000, 700) << QSize(400, 300) << QPoint(400, 250);
        QTest::newRow("fenêtre débordant à droite et en bas")
            << QRect(1000, 600, 1000, 700) << QSize(400, 300) << QPoint(880, 500);
        QTest::newRow("fenêtre débordant à gauche et en haut")
            << QRect(-900, -650, 1000, 700) << QSize(400, 300) << QPoint(0, 0);
        QTest::newRow("plus haut que l'écran : le titre en haut")
            << QRect(0, 0, 1280, 800) << QSize(400, 1000) << QPoint(440, 0);
        QTest::newRow("fenêtre plus petite que le dialogue")
            << QRect(500, 300, 200, 100) << QSize(400, 300) << QPoint(400, 200);
    }
    void placeDialogue()
    {
        QFETCH(QRect, fenetre);
        QFETCH(QSize, cadre);
        QFETCH(QPoint, attendu);
        QCOMPARE(ui::placeDialogue(fenetre, cadre, QRect(0, 0, 1280, 800)), attendu);
    }

    void ouverture_data()
    {
        using namespace dialogues_places;
        QTest::addColumn<int>("facon");
        QTest::addColumn<bool>("centre");
        const QList<std::pair<Facon, const char *>> facons = {{Saisie, "saisie"}, {Confirmer, "confirmation"},
            {Date, "date"}, {Geste, "geste tenu ouvert"}, {Grandi, "grandi une fois montré"},
            {SansParent, "sans parent"}, {DrapeauxPerdus, "drapeaux perdus"}, {Rouvert, "montré à nouveau"}};
        for (const auto &[facon, nom] : facons)
            for (const bool centre : {true, false})
                QTest::newRow(qPrintable(QString::fromUtf8(nom)
                    + (centre ? QStringLiteral(" · fenêtre dans l'écran") : QStringLiteral(" · fenêtre au bord"))))
                    << int(facon) << centre;
    }
    void ouverture()
    {
        using namespace dialogues_places;
        QFETCH(int, facon);
        QFETCH(bool, centre);
        const QRect ecran = QGuiApplication::primaryScreen()->availableGeometry();
        ui::Navigateur nav;
        auto *page = new ui::Page;
        nav.definirRacine(page);
        const QSize taille(ecran.width() * 3 / 4, ecran.height() * 3 / 4);
        nav.resize(taille);
        // At the edge, the window crosses the screen's right and bottom sides.
        nav.move(centre ? ecran.center() - QPoint(taille.width() / 2, taille.height() / 2)
                        : ecran.bottomRight() - QPoint(taille.width() / 3, taille.height() / 3));
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        nav.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&nav));

        std::optional<QCoro::Task<>> tache;
        std::unique_ptr<QDialog> sansParent;
        ui::DialogueSaisie *d = nullptr;
        switch (facon) {
        case Confirmer: tache.emplace(confirmer(page)); break;
        case Date: tache.emplace(date(page)); break;
        case SansParent:
            sansParent = std::make_unique<ui::DialogueSaisie>(
                nullptr, QStringLiteral("Sans parent"), QString(), QStringLiteral("OK"));
            tache.emplace(attendreSeul(sansParent.get()));
            break;
        default:
            d = new ui::DialogueSaisie(page, QStringLiteral("Motif"), QString(), QStringLiteral("Enregistrer"));
            d->ajouterChamp(QStringLiteral("Motif"));
            // A dialog reparented without its flags is a bare child widget.
            if (facon == DrapeauxPerdus)
                d->setParent(page);
            tache.emplace(facon == Geste ? geste(d) : attendreSeul(d));
        }
        QPointer<QDialog> ouvert;
        QTRY_VERIFY((ouvert = sansParent ? sansParent.get() : nav.findChild<QDialog *>()) && ouvert->isVisible());
        QString f = faute(ouvert, &nav, ecran, centre);
        QVERIFY2(f.isEmpty(), qPrintable(f));

        if (facon == Grandi) {
            // Grown once shown by a refusal longer than its line: placed again.
            const int hauteur = ouvert->height();
            d->montrerErreur(QStringLiteral("Texte trop long : 500 caractères au plus. ").repeated(12));
            QTRY_VERIFY(ouvert->height() > hauteur + 60);
        } else if (facon == Rouvert) {
            // Hidden (the lock), the window moved meanwhile, shown again.
            ouvert->hide();
            QTRY_VERIFY(!ouvert->isVisible());
            const QPoint ailleurs = nav.pos() + QPoint(centre ? -20 : 20, centre ? -16 : 16);
            nav.move(ailleurs);
            QTRY_COMPARE(nav.pos(), ailleurs);
            ouvert->show();
            QTRY_VERIFY(ouvert->isVisible());
        }
        f = faute(ouvert, &nav, ecran, centre);
        QVERIFY2(f.isEmpty(), qPrintable(f));

        ouvert->reject();
        attendre(std::move(*tache));
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_MAIN(TestDialoguesPlaces)
#include "tst_dialogues_places.moc"
