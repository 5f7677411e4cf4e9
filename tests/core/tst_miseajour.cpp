/*
 * Checks how the notice of a new version is decided, worded and linked, and how the row behind it
 * is fetched. MiseAJour::info is shared static state: the table-driven tests fill it directly with
 * decoded JSON, while the last test lets verifier() fill it from a local test server through the
 * installed Backend. Because that state outlives a test, init() and cleanup() both reset it. The
 * configured site matters too, since the fallback link is built from it.
 */
#include "core/miseajour.h"
#include "platform/configuration.h"
#include "support/environnement.h"
#include "support/serveur_test.h"

#include <QtTest>

class TestMiseAJour : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Created first and released last, so the test environment is there for the whole life of
        // the state set below.
        m_env = std::make_unique<EnvironnementTest>();
        MiseAJour::info.definir(Json());
        ConfigurationApp c;
        // The fallback link is this address followed by "/telecharger/", as the expected links
        // below show.
        c.site = QStringLiteral("https://site.exemple");
        ConfigurationApp::definir(c);
    }
    void cleanup()
    {
        MiseAJour::info.definir(Json());
        Backend::installer(nullptr);
        m_env.reset();
    }

    void disponible_data()
    {
        QTest::addColumn<QString>("ligne");
        QTest::addColumn<bool>("disponible");
        // 30 and 31 frame the limit: 31 is the first build seen as newer, so these rows have to
        // move when the application's own build number goes up.
        QTest::newRow("build 30") << R"({"version":"0.26.0","build":30})" << false;
        QTest::newRow("build 31") << R"({"version":"0.27.0","build":31})" << true;
        // The version text does not count: without a numeric build nothing is announced, even for
        // "0.27.0".
        QTest::newRow("sans build") << R"({"version":"0.27.0"})" << false;
        QTest::newRow("build pas un nombre") << R"({"build":"beaucoup"})" << false;
        QTest::newRow("rien") << "null" << false;
    }
    void disponible()
    {
        QFETCH(QString, ligne);
        QFETCH(bool, disponible);
        MiseAJour::info.definir(json::decoder(ligne));
        QCOMPARE(MiseAJour::disponible(), disponible);
    }

    void texteEtLien_data()
    {
        QTest::addColumn<QString>("ligne");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("lien");
        // Being a QString, it lets "literal" + fin compile; + binds tighter than <<, so the joined
        // text enters the row as one value.
        const QString fin = QStringLiteral("\nTouche ici pour la télécharger.");
        QTest::newRow("message et lien")
            << R"({"version":"0.27.0","build":31,"message":" Corrections ","lien":" https://dl.exemple/n.exe "})"
            << "Mise à jour disponible : Nuvra v0.27.0\nCorrections" + fin << "https://dl.exemple/n.exe";
        // A message of spaces adds no empty line, and an empty link gives way to the site's page.
        QTest::newRow("message d'espaces, lien vide")
            << R"({"version":"0.27.0","build":31,"message":"   ","lien":""})"
            << "Mise à jour disponible : Nuvra v0.27.0" + fin << "https://site.exemple/telecharger/";
        QTest::newRow("lien d'espaces") << R"({"version":"1","build":31,"lien":"   "})"
                                        << "Mise à jour disponible : Nuvra v1" + fin
                                        << "https://site.exemple/telecharger/";
        // Only http and https links from the rows are kept; file: and javascript: are replaced,
        // because the link comes from the server's row.
        QTest::newRow("lien vers un fichier")
            << R"({"version":"1","build":31,"lien":"file:///tmp/x.exe"})"
            << "Mise à jour disponible : Nuvra v1" + fin << "https://site.exemple/telecharger/";
        // The delimiter j is needed: alert(1)" contains )" and would end a plain raw string too
        // early.
        QTest::newRow("lien javascript") << R"j({"version":"1","build":31,"lien":"javascript:alert(1)"})j"
                                         << "Mise à jour disponible : Nuvra v1" + fin
                                         << "https://site.exemple/telecharger/";
        QTest::newRow("http") << R"({"version":"1","build":31,"lien":"http://dl.exemple/x"})"
                              << "Mise à jour disponible : Nuvra v1" + fin << "http://dl.exemple/x";
    }
    void texteEtLien()
    {
        QFETCH(QString, ligne);
        QFETCH(QString, texte);
        QFETCH(QString, lien);
        MiseAJour::info.definir(json::decoder(ligne));
        QCOMPARE(MiseAJour::texte(), texte);
        QCOMPARE(MiseAJour::lien(), lien);
    }

    void verifierAupresDuServeur()
    {
        ServeurTest serveur;
        // Must come before connecter() and verifier(), which work through the installed Backend.
        Backend::installer(std::make_unique<Backend>(serveur.reglages()));
        // The home page checks, once signed in.
        serveur.creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        attendre(Backend::principal().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        attendre(MiseAJour::verifier()); // no row: nothing held
        QVERIFY(MiseAJour::info.valeur().is_null());
        serveur.semer(QStringLiteral("version_app"),
            Json{
                {"id", 1}, {"version", "0.27.0"}, {"build", 31}, {"message", ""}, {"lien", ""}, {"obligatoire", true}});
        attendre(MiseAJour::verifier());
        QVERIFY(MiseAJour::disponible());
        QCOMPARE(json::texte(MiseAJour::info.valeur(), "version"), QStringLiteral("0.27.0"));
        // A failure leaves the row held.
        serveur.suspendre();
        // The row from the previous call is still held, so the notice does not vanish with the
        // network.
        attendre(MiseAJour::verifier());
        QVERIFY(MiseAJour::disponible());
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_GUILESS_MAIN(TestMiseAJour)
#include "tst_miseajour.moc"
