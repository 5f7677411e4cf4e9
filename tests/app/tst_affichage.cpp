/*
 * Drives the display settings page with real mouse clicks and checks three results: the preference
 * in memory, the stored value and what the page then shows. Each test gets its own environment,
 * preference wiring and page from init(), and cleanup() takes them down in reverse. The helpers
 * find widgets by their visible French text, so a changed label breaks the lookups. The last test
 * saves pictures of the page under several palettes.
 */
#include "platform/preferences_app.h"
#include "base/theme.h"
#include "app/affichage.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "support/environnement.h"
#include "support/principal.h"

#include <QLabel>
#include <QRadioButton>
#include <QtTest>

class TestAffichage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        // Loaded before the connections below exist, so a change notified while loading triggers
        // nothing; the direct appliquerPreferences() call applies the starting state before the
        // page is built.
        Pref::charger();
        // What the application shell does: the palette follows the choices.
        m_suivi = std::make_unique<QObject>();
        // m_suivi is the context of the connections: destroying it in cleanup() cuts them, so they
        // don't pile up on the shared preferences from one test to the next.
        for (NotifieBase *n : std::initializer_list<NotifieBase *>{&Pref::theme, &Pref::contraste, &Pref::police})
            connect(n, &NotifieBase::change, m_suivi.get(), [] { ui::appliquerPreferences(); });
        ui::appliquerPreferences();
        m_page = std::make_unique<AffichagePage>();
        m_page->resize(480, 1500);
        m_page->show();
    }
    void cleanup()
    {
        m_page.reset();
        m_suivi.reset();
        m_env.reset();
    }

    void choixDuTheme()
    {
        cliquer(QStringLiteral("Automatique (comme le téléphone)"));
        QCOMPARE(Pref::theme.valeur(), QStringLiteral("auto"));
        QCOMPARE(Preferences::instance().texte(QStringLiteral("pref_theme")),
            std::optional<QString>(QStringLiteral("auto")));
        QVERIFY(marque(QStringLiteral("Automatique (comme le téléphone)"))->isChecked());
        QVERIFY(!marque(QStringLiteral("Clair professionnel"))->isChecked());
        // Compared with the palette chosen for the system's current mode, so the check holds on a
        // light or a dark desktop.
        QVERIFY(theme::pal == theme::choisirPalette(QStringLiteral("auto"), theme::systemeSombre(), false));

        cliquer(QStringLiteral("Sombre professionnel"));
        QCOMPARE(theme::pal.nom, QStringLiteral("Sombre professionnel"));
        // The preview follows the palette in force: its losses colour, as
        // it reads on the palette's cards.
        const Palette &sombre = theme::palettes()["sombre"];
        QVERIFY(couleurDe(QStringLiteral("Crédit restant dû : 120 000 CDF · échéance le 15/12"))
                    .contains(theme::encreLisible(sombre.bord, sombre).name()));
    }

    // The swatches keep their own palette's colours whatever is in force.
    void nuanciers()
    {
        cliquer(QStringLiteral("Sombre professionnel"));
        const QList<Nuancier *> n = m_page->corps()->findChildren<Nuancier *>();
        QCOMPARE(n.size(), 6); // auto has two
        const QImage clair = n[0]->grab().toImage();
        const QImage vert = n[5]->grab().toImage();
        // A point in logical pixels, 20/64 across and halfway down. The grabbed image is in device
        // pixels, hence the factor below: at a ratio of 2, x = 20 is read at x = 40.
        const QPoint barreEm(n[0]->width() * 20 / 64, n[0]->height() / 2);
        QCOMPARE(clair.pixelColor(barreEm * clair.devicePixelRatio()).name(), theme::palettes()["clair"].em.name());
        QCOMPARE(vert.pixelColor(barreEm * vert.devicePixelRatio()).name(), theme::palettes()["vert"].em.name());
    }

    void taillesEtInterrupteurs()
    {
        cliquer(QStringLiteral("Très grand"));
        QCOMPARE(Pref::police.valeur(), 1.3);
        QVERIFY(marque(QStringLiteral("Très grand"))->isChecked());
        // Each sample at its own factor, whatever the current choice.
        const QList<QLabel *> aa = m_page->corps()->findChildren<QLabel *>(QStringLiteral("echantillon"));
        QCOMPARE(aa.size(), 5);
        // The largest over the smallest sample: 1.3 / 0.85 is about 1.53, and the 0.02 leaves room
        // for rounded font sizes.
        QVERIFY(qAbs(aa[4]->font().pointSizeF() / aa[0]->font().pointSizeF() - 1.3 / 0.85) < 0.02);

        auto inter = m_page->corps()->findChildren<ui::Interrupteur *>();
        QCOMPARE(inter.size(), 2);
        QTest::mouseClick(inter[0], Qt::LeftButton);
        QCOMPARE(Pref::contraste.valeur(), true);
        QCoreApplication::processEvents();
        // Searched again once the events have run, since pointers found before the change may no
        // longer be the page's current switches.
        inter = m_page->corps()->findChildren<ui::Interrupteur *>();
        QVERIFY(inter[0]->isChecked());
        QTest::mouseClick(inter[1], Qt::LeftButton);
        QCOMPARE(Pref::animations.valeur(), false);
        QCOMPARE(Preferences::instance().booleen(QStringLiteral("pref_animations")), std::optional<bool>(false));
    }

    void captures()
    {
        for (const QString &cle :
            {QStringLiteral("clair"), QStringLiteral("bleu"), QStringLiteral("vert"), QStringLiteral("sombre")}) {
            Pref::choisirTheme(cle);
            QCoreApplication::processEvents();
            QVERIFY(m_page->grab().save(dossierCaptures() + QStringLiteral("/affichage_%1.png").arg(cle)));
        }
        // Relies on "sombre" being the last key of the loop: the contrast is added to the palette
        // still in force, which the file name states.
        Pref::choisirContraste(true);
        QCoreApplication::processEvents();
        QVERIFY(m_page->grab().save(dossierCaptures() + QStringLiteral("/affichage_sombre_contraste.png")));
    }

private:
    // The text must match exactly; the first such label gives its direct parent, or null if there
    // is none.
    QWidget *carteDe(const QString &libelle)
    {
        for (QLabel *l : m_page->corps()->findChildren<QLabel *>())
            if (l->text() == libelle)
                return l->parentWidget();
        return nullptr;
    }
    void cliquer(const QString &libelle)
    {
        QWidget *c = carteDe(libelle);
        QVERIFY2(c, qPrintable(libelle));
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(c->width() / 2, c->height() / 2));
        QCoreApplication::processEvents();
    }
    QRadioButton *marque(const QString &libelle)
    {
        QWidget *c = carteDe(libelle);
        return c ? c->findChild<QRadioButton *>() : nullptr;
    }
    // Lower-cased because QColor::name() writes its hex digits in lower case. Without a matching
    // label the result is empty, so the caller's contains() fails.
    QString couleurDe(const QString &texte)
    {
        for (QLabel *l : m_page->corps()->findChildren<QLabel *>())
            if (l->text() == texte)
                return l->styleSheet().toLower();
        return {};
    }

    // Declared in order of creation, so implicit destruction also runs page, connections,
    // environment.
    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<QObject> m_suivi;
    std::unique_ptr<AffichagePage> m_page;
};

NUVRA_TEST_MAIN(TestAffichage)
#include "tst_affichage.moc"
