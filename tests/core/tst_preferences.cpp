/*
 * Checks how preferences travel from their setters to the store and back into memory through
 * Pref::charger(). The values of Pref and PrefAccueil are shared by the whole program and outlive
 * each test, so every test loads before it compares. Each one starts on its own environment, and
 * an empty store gives the defaults.
 */
#include "platform/preferences_app.h"
#include "support/environnement.h"

#include <QSignalSpy>
#include <QtTest>

class TestPreferences : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each data row too, so no row sees the factor stored by the one
    // before.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    void defautsSansRienStocke()
    {
        // These values are moved off their defaults first, to show that loading from an empty
        // store puts the defaults back.
        Pref::choisirTheme(QStringLiteral("sombre"));
        Pref::ecrire(QStringLiteral("pref_alertes_recus"), false);
        PrefAccueil::grille = true;
        m_env = std::make_unique<EnvironnementTest>(); // a new, empty store
        Pref::charger();
        QCOMPARE(Pref::theme.valeur(), QStringLiteral("clair"));
        QCOMPARE(Pref::contraste.valeur(), false);
        QCOMPARE(Pref::police.valeur(), 1.0);
        QCOMPARE(Pref::animations.valeur(), true);
        QVERIFY(Pref::alertesEcheances && Pref::alertesRecus && Pref::alertesAbsences);
        QCOMPARE(PrefAccueil::grille, false);
        QCOMPARE(PrefAccueil::tri, QStringLiteral("nom"));
    }

    void facteurStocke_data()
    {
        QTest::addColumn<double>("stocke");
        QTest::addColumn<double>("charge");
        // A factor outside the table is neither rounded nor clamped: 1.2 does not become 1.15 or
        // 1.3, and -4.0 does not become 0.92; both load as 1.0.
        QTest::newRow("hors table") << 1.2 << 1.0;
        QTest::newRow("petit") << 0.92 << 0.92;
        QTest::newRow("très grand") << 1.3 << 1.3;
        QTest::newRow("négatif") << -4.0 << 1.0;
    }
    void facteurStocke()
    {
        QFETCH(double, stocke);
        QFETCH(double, charge);
        Preferences::instance().ecrireDecimal(QStringLiteral("pref_police"), stocke);
        Pref::charger();
        QCOMPARE(Pref::police.valeur(), charge);
    }

    void choixSauvesEtRelus()
    {
        Pref::choisirTheme(QStringLiteral("vert"));
        Pref::choisirContraste(true);
        Pref::choisirPolice(1.15);
        Pref::ecrire(QStringLiteral("pref_animations"), false);
        Pref::ecrire(QStringLiteral("pref_alertes_absences"), false);
        PrefAccueil::grille = true;
        PrefAccueil::tri = QStringLiteral("recent");
        // Unlike the Pref setters above, the home-page fields are plain values, stored by this
        // call, which must come before the restart.
        PrefAccueil::enregistrer();
        m_env->redemarrer();
        // definir() changes the memory without storing, so the "vert" checked below can only come
        // from the store.
        Pref::theme.definir(QStringLiteral("clair"));
        PrefAccueil::grille = false;
        Pref::charger();
        QCOMPARE(Pref::theme.valeur(), QStringLiteral("vert"));
        QCOMPARE(Pref::contraste.valeur(), true);
        QCOMPARE(Pref::police.valeur(), 1.15);
        QCOMPARE(Pref::animations.valeur(), false);
        QCOMPARE(Pref::alertesAbsences, false);
        QCOMPARE(PrefAccueil::grille, true);
        QCOMPARE(PrefAccueil::tri, QStringLiteral("recent"));
    }

    void ecrireCleInconnue()
    {
        Pref::charger();
        const bool avant[] = {
            Pref::animations.valeur(), Pref::alertesEcheances, Pref::alertesRecus, Pref::alertesAbsences};
        // The four flags load as true from the empty store, so a false written to the wrong one
        // would show; the unknown key is stored all the same.
        Pref::ecrire(QStringLiteral("pref_autre"), false);
        const bool apres[] = {
            Pref::animations.valeur(), Pref::alertesEcheances, Pref::alertesRecus, Pref::alertesAbsences};
        QVERIFY(std::equal(std::begin(avant), std::end(avant), std::begin(apres)));
        QCOMPARE(Preferences::instance().booleen(QStringLiteral("pref_autre")), std::optional<bool>(false));
    }

    // The notifier speaks only on a real change.
    void notifieSeulementAuChangement()
    {
        Pref::charger();
        // The spy is attached after the loading, which may itself change a theme left by an
        // earlier test.
        QSignalSpy spy(&Pref::theme, &NotifieBase::change);
        Pref::choisirTheme(QStringLiteral("clair"));
        QCOMPARE(spy.count(), 0);
        Pref::choisirTheme(QStringLiteral("bleu"));
        QCOMPARE(spy.count(), 1);
    }

    // A value of another type stops the loading there: what follows keeps
    // its value, and the home-page preferences are still loaded.
    void valeurDUnAutreType()
    {
        Pref::charger();
        // The result rests on the order charger() reads in, not on the order of these writes: the
        // theme comes before the contrast and becomes "sombre", the font factor comes after and
        // keeps 1.0 despite the stored 1.3.
        Preferences::instance().ecrireTexte(QStringLiteral("pref_contraste"), QStringLiteral("oui"));
        Preferences::instance().ecrireTexte(QStringLiteral("pref_theme"), QStringLiteral("sombre"));
        Preferences::instance().ecrireDecimal(QStringLiteral("pref_police"), 1.3);
        Preferences::instance().ecrireBooleen(QStringLiteral("pref_accueil_grille"), true);
        Pref::charger();
        QCOMPARE(Pref::theme.valeur(), QStringLiteral("sombre"));
        QCOMPARE(Pref::police.valeur(), 1.0);
        QCOMPARE(PrefAccueil::grille, true);
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
