// Currencies of an organisation: conversion and rounding, the device's copy
// and what the queue lays over it, the download, and the automatic rates.

#include "base/horloge.h"
#include "core/fraicheur.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "engine/devises.h"
#include "platform/backend.h"
#include "support/environnement.h"
#include "support/connexion_test.h"
#include "support/serveur_test.h"
#include "support/service_taux_test.h"
#include "team/equipe.h"

#include <QtTest>

namespace {

// Names the organisation in the rows, the queue and the key of its currency copy, "devises_org-1".
const QString kOrg = QStringLiteral("org-1");

// Without a role the "mon_role" key is left out altogether, and the automatic update still runs
// for such an organisation; a named role is what restricts it.
Json org(const char *role = nullptr, const char *ref = "CDF")
{
    Json o = {{"id", u8(kOrg)}, {"nom", "Groupe"}, {"devise_reference", ref}};
    if (role)
        o["mon_role"] = role;
    return o;
}

// A rate is the worth of one unit in the reference currency: 1 USD is 2800 CDF. USD has a rate but
// no decimals listed, so it shows the default of 2.
InfoDevises table()
{
    return InfoDevises({"CDF", "USD", "EUR", "XAF"}, {{"CDF", 1.0}, {"USD", 2800.0}, {"EUR", 3000.0}, {"XAF", 4.5}},
        {{"CDF", 2}, {"EUR", 2}, {"XAF", 0}}, Json::array());
}

// A fresh copy on the device, so that loading it calls nobody.
void copieFraiche(const Json &copie)
{
    // Writing stores the copy and marking records that it is fresh. A test that wants a stale copy
    // writes without marking.
    Local::ecrire(QStringLiteral("devises_") + kOrg, copie);
    Local::marquer(QStringLiteral("devises_") + kOrg);
}

// Copies the queued operations of one type, in queue order, and gives an empty array when there
// are none.
Json opsEnAttente(const char *type)
{
    Json r = Json::array();
    for (const Json &op : Local::file())
        if (json::texte(op, "type") == QLatin1String(type))
            r.push_back(op);
    return r;
}

} // namespace

// Every test gets a new environment, a local server and a local rate service, so no stored copy,
// queue or request log passes from one test to the next.
class TestDevises : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<ServeurTest> m_serveur;
    std::unique_ptr<ServiceTauxTest> m_service;

private slots:
    void init()
    {
        // The environment comes first, then the servers; the backend is built last because it
        // needs the running server's settings.
        m_env = std::make_unique<EnvironnementTest>();
        m_serveur = std::make_unique<ServeurTest>();
        m_service = std::make_unique<ServiceTauxTest>();
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        devises::definirAdresseServiceTaux(m_service->adresse());
    }
    void cleanup()
    {
        // The address is a global setting, so it is cleared before the service that answered there
        // is destroyed.
        devises::definirAdresseServiceTaux({});
        // Torn down in the reverse order of init, the environment last.
        m_service.reset();
        m_serveur.reset();
        m_env.reset();
    }

    void conversion_data()
    {
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("vers");
        QTest::addColumn<double>("attendu"); // -1: no rate
        // Same source and target return the amount untouched; going through the rounding would
        // give 100.46.
        QTest::newRow("même devise, non arrondi") << 100.456 << "USD"
                                                  << "USD" << 100.456;
        // Goes through the reference currency: 100 × 2800 / 3000 = 93.333, rounded to the 2
        // decimals of the target.
        QTest::newRow("USD vers EUR") << 100.0 << "USD"
                                      << "EUR" << 93.33;
        QTest::newRow("EUR vers CDF") << 1.5 << "EUR"
                                      << "CDF" << 4500.0;
        // 2800 / 4.5 = 622.22, and XAF has no decimals.
        QTest::newRow("vers 0 décimale") << 1.0 << "USD"
                                         << "XAF" << 622.0;
        // 4.5 / 2800 is about 0.0016, which rounds to 0.00. The result is a real zero, unlike a
        // missing rate, which gives no value.
        QTest::newRow("décimales inconnues: 2") << 1.0 << "XAF"
                                                << "USD" << 0.0;
        QTest::newRow("taux manquant") << 10.0 << "USD"
                                       << "GBP" << -1.0;
        QTest::newRow("taux manquant, source") << 10.0 << "GBP"
                                               << "CDF" << -1.0;
    }
    void conversion()
    {
        QFETCH(double, montant);
        QFETCH(QString, de);
        QFETCH(QString, vers);
        QFETCH(double, attendu);
        // The result is optional, so a missing rate on either side can be told from an amount of
        // 0.
        const auto r = table().convertir(montant, de, vers);
        if (attendu < 0)
            QVERIFY(!r);
        else
            QCOMPARE(r.value(), attendu);
    }

    void arrondi()
    {
        const InfoDevises t = table();
        // Halves go away from zero, as the -2.5 below shows. 0.125 is exact in binary, so 12.5 is
        // a true half here.
        QCOMPARE(t.arrondi("EUR", 0.125), 0.13);
        QCOMPARE(t.arrondi("EUR", 1.005), 1.0); // 1.005 × 100 lies just below 100.5
        QCOMPARE(t.arrondi("GBP", 0.125), 0.13); // unknown currency: 2 decimals
        QCOMPARE(t.arrondi("XAF", 2.5), 3.0);
        QCOMPARE(t.arrondi("XAF", -2.5), -3.0);
    }

    void tauxDuService()
    {
        // The service says how much foreign money one reference unit buys, so the rate is
        // inverted: 1 / 0.00035 = 2857.142857. It is kept to 8 significant digits, as the
        // 1.0869565 below also shows.
        QCOMPARE(devises::tauxDepuisService(0.00035), 2857.1429);
        QCOMPARE(devises::tauxDepuisService(0.000357), 2801.1204);
        QCOMPARE(devises::tauxDepuisService(0.92), 1.0869565);
        // A gap of about 0.04 % counts as no change, one of 0.25 % does. This keeps tiny daily
        // moves out of the queue.
        QVERIFY(!devises::tauxAChange(2856, 2857.1429));
        QVERIFY(!devises::tauxAChange(2800, 2801.1204));
        QVERIFY(devises::tauxAChange(2850, 2857.1429));
        QVERIFY(devises::tauxAChange(2700, 2801.1204));
    }

    void sansCopieNiReseau()
    {
        // With neither a stored copy nor a server there is nothing to show, so the network error
        // reaches the caller.
        m_serveur->suspendre();
        QVERIFY_THROWS_EXCEPTION(ErreurReseau, attendre(devises::chargerDevises(org())));
    }

    void copieSansReseau()
    {
        // A stale copy is used at once; its refresh fails in the background.
        Local::ecrire(QStringLiteral("devises_") + kOrg, Json{{"codes", {"USD", "CDF"}}, {"taux", {{"USD", 2800}}}});
        m_serveur->suspendre();
        const InfoDevises t = attendre(devises::chargerDevises(org()));
        QCOMPARE(t.codes, (QStringList{"USD", "CDF"})); // reference second keeps its place
        QCOMPARE(t.taux.value("USD"), 2800.0);
        // The copy has no rate for the reference currency; it is set to 1 on loading.
        QCOMPARE(t.taux.value("CDF"), 1.0);
        // The load has already returned, so the test lets the event loop run until the failed
        // refresh has been noted.
        QTRY_VERIFY(Local::horsLigneDepuis().isValid()); // the background refresh met no server
    }

    void copieAncienne()
    {
        // Older copies carried the decimals and the world list themselves.
        copieFraiche(Json{{"codes", {"USD"}},
            {"taux", {{"USD", 2800}, {"EUR", "3000"}, {"GBP", "x"}, {"RWF", nullptr}, {"XOF", 0}}},
            {"dec", {{"USD", 3}, {"XAF", 0}}},
            {"tous", {{{"code", "USD"}, {"nom", "Dollar"}, {"decimales", 2}}, "pas une ligne"}}});
        const InfoDevises t = attendre(devises::chargerDevises(org()));
        // The copy lists USD alone; the missing reference currency is put first.
        QCOMPARE(t.codes, (QStringList{"CDF", "USD"}));
        QCOMPARE(t.taux.value("EUR"), 3000.0); // a text holding a number is read
        QVERIFY(!t.taux.contains("GBP") && !t.taux.contains("RWF"));
        QVERIFY(!t.taux.contains("XOF")); // a zero rate would divide by zero
        QVERIFY(!t.convertir(1, "CDF", "XOF"));
        // The copy says 3 in "dec" and 2 in "tous". XAF, found in "dec" alone, keeps its value
        // from there.
        QCOMPARE(t.decimalesDe("USD"), 2); // the world list wins
        QCOMPARE(t.decimalesDe("XAF"), 0);
        // The entry that is not an object is dropped, and the decimals are taken out of the rows
        // since they are held apart.
        QCOMPARE(t.monde, (Json{{{"code", "USD"}, {"nom", "Dollar"}}}));
    }

    // Three layers are read in order: the stored copy, the operations already sent, then those
    // still waiting. A later layer replaces an earlier one.
    void fileSuperposee()
    {
        copieFraiche(Json{{"codes", {"CDF", "USD"}}, {"taux", {{"CDF", 1.0}, {"USD", 2800}}}});
        Json envoye = {{"type", "taux"}, {"org", u8(kOrg)}, {"taux", {{"devise_source", "USD"}, {"taux", 2750}}}};
        Local::ecrire(QStringLiteral("envoyes"), Json::array({envoye}));
        attendre(Local::empiler(Json{{"type", "devise_org"}, {"org", u8(kOrg)}, {"devise", "EUR"}}));
        attendre(Local::empiler(Json{
            {"type", "taux"}, {"org", u8(kOrg)}, {"taux", {{"id", "t1"}, {"devise_source", "EUR"}, {"taux", 3000}}}}));
        attendre(Local::empiler(Json{
            {"type", "taux"}, {"org", u8(kOrg)}, {"taux", {{"id", "t2"}, {"devise_source", "USD"}, {"taux", 2810}}}}));
        // This rate belongs to another organisation. Were it applied, USD would read 1 instead of
        // 2810.
        attendre(Local::empiler(
            Json{{"type", "taux"}, {"org", "autre"}, {"taux", {{"id", "t3"}, {"devise_source", "USD"}, {"taux", 1}}}}));
        const InfoDevises t = attendre(devises::chargerDevises(org()));
        QCOMPARE(t.codes, (QStringList{"CDF", "USD", "EUR"}));
        QCOMPARE(t.taux.value("USD"), 2810.0); // the pending one is later than the sent one
        // Both queued rates are used: 100 × 2810 / 3000 = 93.667.
        QCOMPARE(t.convertir(100, "USD", "EUR").value(), 93.67);
        // The copy is fresh, so the whole table was built without one request.
        QVERIFY(m_serveur->journal().isEmpty());
    }

    // A rate set by hand and sent stays in sight: the organisation's
    // download that follows does not hold it (only the currency copy does),
    // so the sent list keeps it until that copy is downloaded again, however
    // fresh or stale it is meanwhile.
    void tauxGardesApresEnvoi()
    {
        connecterProprietaire(*m_serveur, kOrg);
        m_serveur->semer("organisation_devises",
            Json::array({{{"organisation_id", u8(kOrg)}, {"devise_code", "CDF"}, {"role", "reference"}},
                {{"organisation_id", u8(kOrg)}, {"devise_code", "USD"}, {"role", "supplementaire"}}}));
        m_serveur->semer("taux_change",
            Json{{"organisation_id", u8(kOrg)}, {"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 2800},
                {"date_effet", "2024-05-02"}, {"cree_le", "2024-05-02T08:00:00Z"}});
        // The copy has no USD rate, so the 2800 read below can come from the sent list alone until
        // the next download.
        copieFraiche(Json{{"codes", {"CDF", "USD"}}, {"taux", {{"CDF", 1.0}}}});
        const QString envoyeLe = Horloge::maintenant().toString(Qt::ISODateWithMs);
        Local::ecrire(QStringLiteral("envoyes"),
            Json::array({Json{{"type", "taux"}, {"org", u8(kOrg)}, {"envoye_le", u8(envoyeLe)},
                             {"taux", {{"id", "t1"}, {"devise_source", "USD"}, {"taux", 2800}}}},
                Json{{"type", "membre"}, {"org", u8(kOrg)}, {"envoye_le", u8(envoyeLe)}}}));
        // The organisation downloaded after the send: the member's operation
        // leaves, the rate's stays.
        Horloge::avancer(1);
        // Called with a moment one second after the send, so both operations are old enough to be
        // forgotten and only their type sets them apart.
        attendre(horsligne::interne::oublierEnvoyes(kOrg, Horloge::maintenant()));
        QCOMPARE(Local::lire(QStringLiteral("envoyes"))->size(), size_t(1));
        QCOMPARE(attendre(devises::chargerDevises(org())).taux.value("USD"), 2800.0);
        // Past the copy's freshness: still shown while it downloads, then
        // held by the new copy, and only then gone from the sent list.
        Horloge::avancer(fraicheur::kDevises + 1);
        // The stale copy is used for this answer while the new download starts in the background.
        QCOMPARE(attendre(devises::chargerDevises(org())).taux.value("USD"), 2800.0);
        QTRY_VERIFY(Local::lire(QStringLiteral("envoyes"))->empty());
        // Read straight from the stored copy, this shows that the rate moved there and was not
        // just dropped from the sent list.
        QCOMPARE(json::nombre(json::carte(*Local::lire(QStringLiteral("devises_") + kOrg), "taux"), "USD"), 2800.0);
        QCOMPARE(attendre(devises::chargerDevises(org())).taux.value("USD"), 2800.0);
    }

    void telechargement()
    {
        connecterProprietaire(*m_serveur, kOrg);
        m_serveur->semer("devises",
            Json::array({{{"code", "USD"}, {"nom", "Dollar américain"}, {"decimales", 2}},
                {{"code", "CDF"}, {"nom", "Franc congolais"}, {"decimales", 2}},
                {{"code", "XAF"}, {"nom", "Franc CFA"}, {"decimales", 0}}}));
        // EUR belongs to another organisation and must not appear among the codes.
        m_serveur->semer("organisation_devises",
            Json::array({{{"organisation_id", u8(kOrg)}, {"devise_code", "CDF"}, {"role", "reference"}},
                {{"organisation_id", u8(kOrg)}, {"devise_code", "USD"}, {"role", "supplementaire"}},
                {{"organisation_id", u8(kOrg)}, {"devise_code", "XAF"}, {"role", "supplementaire"}},
                {{"organisation_id", "autre"}, {"devise_code", "EUR"}, {"role", "supplementaire"}}}));
        auto taux = [](const char *source, double v, const char *effet, const char *cree, const char *cible = "CDF") {
            return Json{{"organisation_id", u8(kOrg)}, {"devise_source", source}, {"devise_cible", cible}, {"taux", v},
                {"date_effet", effet}, {"cree_le", cree}};
        };
        // The two rows of 2 May differ by their creation time, so 2800 wins over 2790. The CDF row
        // tries to set the reference to 5, yet its rate stays 1.
        m_serveur->semer("taux_change",
            Json::array({taux("USD", 2700, "2024-05-01", "2024-05-01T08:00:00Z"),
                taux("USD", 2800, "2024-05-02", "2024-05-02T08:00:00Z"),
                taux("USD", 2790, "2024-05-02", "2024-05-01T09:00:00Z"),
                taux("CDF", 5, "2024-05-03", "2024-05-03T08:00:00Z"),
                taux("XAF", 0.2, "2024-05-03", "2024-05-03T08:00:00Z", "USD")}));
        // This counter moves when stored data changes, so the test checks differences rather than
        // an absolute value.
        const int avant = Local::synchro().valeur();
        const InfoDevises t = attendre(devises::chargerDevises(org()));
        QCOMPARE(t.codes, (QStringList{"CDF", "USD", "XAF"}));
        QCOMPARE(t.taux.value("USD"), 2800.0); // newest effect day, then newest row
        QCOMPARE(t.taux.value("CDF"), 1.0);
        QVERIFY(!t.taux.contains("XAF")); // rates to another currency are not read
        QCOMPARE(t.decimalesDe("XAF"), 0);
        QCOMPARE(t.monde.size(), size_t(3));
        // The server was seeded with USD first; the list comes back with CDF first.
        QCOMPARE(json::texte(t.monde[0], "code"), QStringLiteral("CDF"));
        QCOMPARE(Local::synchro().valeur(), avant + 1);
        // The same answer again changes nothing the pages would see.
        attendre(devises::_telechargerDevises(org()));
        QCOMPARE(Local::synchro().valeur(), avant + 1);
        // The world list is asked for again only once it is more than a week old.
        const QString monde = QStringLiteral("/rest/v1/devises");
        // Two downloads have run, yet the world list was requested once: it has an age of its own,
        // apart from the organisation's currencies.
        QCOMPARE(m_serveur->journal(monde).size(), 1);
        // Exactly 7 days in seconds is still within the limit; one second more, below, triggers a
        // new request.
        Horloge::avancer(604800);
        attendre(devises::_telechargerDevises(org()));
        QCOMPARE(m_serveur->journal(monde).size(), 1);
        Horloge::avancer(1);
        attendre(devises::_telechargerDevises(org()));
        QCOMPARE(m_serveur->journal(monde).size(), 2);
    }

    void tauxAutomatiques_data()
    {
        QTest::addColumn<double>("stocke");
        QTest::addColumn<int>("compte");
        // Compared with the service's 2857.1429: 2856 is within the tolerance, 2850 is beyond it,
        // and a stored value of 0 here means that no rate is written at all.
        QTest::newRow("0,04 % : gardé") << 2856.0 << 0;
        QTest::newRow("0,25 % : mis en file") << 2850.0 << 1;
        QTest::newRow("sans taux : mis en file") << 0.0 << 1;
    }
    void tauxAutomatiques()
    {
        QFETCH(double, stocke);
        QFETCH(int, compte);
        Json taux = {{"CDF", 1.0}};
        if (stocke > 0)
            taux["USD"] = stocke;
        copieFraiche(Json{{"codes", {"CDF", "USD", "EUR", "XAF"}}, {"taux", taux}});
        // EUR is not a number and XAF's inverse cannot be stored: both skipped.
        m_service->definirTaux("CDF", Json{{"USD", 0.00035}, {"EUR", "x"}, {"XAF", 1e-320}, {"CDF", 1}});
        // The flag true forces a run whatever the time of the last one. The result is the number
        // of rates queued; the inverse of 1e-320 overflows a double, so XAF adds none.
        QCOMPARE(attendre(devises::mettreAJourTauxAuto(org(), true)), compte);
        QCOMPARE(m_service->chemins, QStringList{"/v6/latest/CDF"});
        const Json ops = opsEnAttente("taux");
        QCOMPARE(int(ops.size()), compte);
        if (compte) {
            const Json &t = ops[0]["taux"];
            QCOMPARE(json::nombre(t, "taux"), 2857.1429);
            QCOMPARE(json::texte(t, "devise_source"), QStringLiteral("USD"));
            QCOMPARE(json::texte(t, "devise_cible"), QStringLiteral("CDF"));
            QCOMPARE(json::texte(t, "date_effet"), QStringLiteral("2024-05-10"));
            QCOMPARE(json::texte(t, "organisation_id"), kOrg);
            // The key list is compared in order, so both a missing or extra field and a changed
            // order make the test fail.
            QStringList cles;
            for (auto it = t.begin(); it != t.end(); ++it)
                cles << qs(it.key());
            QCOMPARE(cles,
                (QStringList{
                    "id", "organisation_id", "devise_source", "devise_cible", "taux", "date_effet", "cree_le"}));
            // The queued rate shows in the next table at once.
            QCOMPARE(attendre(devises::chargerDevises(org())).taux.value("USD"), 2857.1429);
        }
        // The run is recorded even when no rate was queued, which is what spaces out the next
        // checks.
        const Json info = devises::infoTauxAuto(kOrg);
        QCOMPARE(json::texte(info, "maj"), m_service->maj);
        QCOMPARE(json::texte(info, "verifie"), QStringLiteral("2024-05-10T12:00:00"));
        // The organisation is listed there during a run; a leftover entry would mean the run never
        // ended.
        QVERIFY(devises::_autoEnCours().isEmpty());
    }

    void espacementEtDroit()
    {
        copieFraiche(Json{{"codes", {"CDF", "USD"}}, {"taux", {{"USD", 2700}}}});
        m_service->definirTaux("CDF", Json{{"USD", 0.00035}});
        QCOMPARE(attendre(devises::mettreAJourTauxAuto(org())), 1);
        // One second short of 6 hours, so an unforced call returns 0 without asking the service.
        Horloge::avancer(5 * 3600 + 3599);
        Local::marquer(QStringLiteral("devises_") + kOrg); // keeps the backend out of it
        QCOMPARE(attendre(devises::mettreAJourTauxAuto(org())), 0); // within 6 hours
        QCOMPARE(m_service->chemins.size(), 1);
        // The rate queued by the first run already counts as the current one, so the same answer
        // queues nothing new.
        QCOMPARE(attendre(devises::mettreAJourTauxAuto(org(), true)), 0); // forced: asks, nothing moved
        QCOMPARE(m_service->chemins.size(), 2);
        // The forced run restarted the delay, so 6 full hours are added from that point; exactly 6
        // hours is enough.
        Horloge::avancer(6 * 3600);
        Local::marquer(QStringLiteral("devises_") + kOrg);
        QCOMPARE(attendre(devises::mettreAJourTauxAuto(org())), 0);
        QCOMPARE(m_service->chemins.size(), 3);
        // Without the right to manage the cash, never, even forced.
        QCOMPARE(attendre(devises::mettreAJourTauxAuto(org("agent"), true)), 0);
        // The permission holds the text "true", not a boolean, and does not grant the right.
        Json perso = org("perso");
        perso["permissions"] = {{"caisse", "true"}};
        QCOMPARE(attendre(devises::mettreAJourTauxAuto(perso, true)), 0);
        // The count has not moved: the right is checked before the service is called.
        QCOMPARE(m_service->chemins.size(), 3);
    }

    void chargementLanceLaMiseAJour()
    {
        copieFraiche(Json{{"codes", {"CDF", "USD"}}, {"taux", {{"USD", 2700}}}});
        m_service->definirTaux("CDF", Json{{"USD", 0.00035}});
        devises::definirTauxAuto(kOrg, true);
        QVERIFY(devises::tauxAutoActif(kOrg));
        // Loading returns without waiting for the automatic update it starts, hence the polling
        // below.
        attendre(devises::chargerDevises(org()));
        QTRY_COMPARE(opsEnAttente("taux").size(), size_t(1));
        // Waiting for the run to end keeps it from outliving the servers and the environment that
        // cleanup destroys.
        QTRY_VERIFY(devises::_autoEnCours().isEmpty());
        devises::definirTauxAuto(kOrg, false);
        QVERIFY(!devises::tauxAutoActif(kOrg));
    }

    void serviceEnEchec_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<int>("statut");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<QString>("message");
        // Tells whether the service is contacted at all or the code is refused beforehand.
        QTest::addColumn<bool>("appel");
        const QString moment = QStringLiteral("Taux indisponibles pour le moment.");
        const QString monnaie = QStringLiteral("Taux indisponibles pour cette monnaie.");
        // A status of 0 and an empty body in the rows below mean that nothing is forced and the
        // service answers by itself.
        QTest::newRow("503") << "CDF" << 503 << QByteArray() << moment << true;
        // The service knows the rates of CDF alone, so a well-formed code it lacks comes back as
        // an HTTP error and gives the same message as an outage.
        QTest::newRow("monnaie inconnue (404)") << "ZZZ" << 0 << QByteArray() << moment << true;
        QTest::newRow("résultat en erreur") << "CDF" << 0 << QByteArray(R"({"result":"error"})") << monnaie << true;
        // The status says success but the rates are a list instead of an object, so they cannot be
        // read by currency.
        QTest::newRow("rates absents") << "CDF" << 0 << QByteArray(R"({"result":"success","rates":[]})") << monnaie
                                       << true;
        QTest::newRow("pas du JSON") << "CDF" << 0 << QByteArray("<html>") << monnaie << true;
        // The code becomes part of the request path, so a malformed one is turned down before any
        // address is built from it. Lower case and an empty code are refused the same way.
        QTest::newRow("code avec chemin") << "../admin?x=" << 0 << QByteArray() << monnaie << false;
        QTest::newRow("code minuscule") << "cdf" << 0 << QByteArray() << monnaie << false;
        QTest::newRow("code vide") << "" << 0 << QByteArray() << monnaie << false;
    }
    void serviceEnEchec()
    {
        QFETCH(QString, reference);
        QFETCH(int, statut);
        QFETCH(QByteArray, corps);
        QFETCH(QString, message);
        QFETCH(bool, appel);
        copieFraiche(Json{{"codes", {u8(reference), "USD"}}, {"taux", {{"USD", 2700}}}});
        m_service->definirTaux("CDF", Json{{"USD", 0.00035}});
        m_service->statutForce = statut;
        m_service->corpsForce = corps;
        try {
            attendre(devises::mettreAJourTauxAuto(org(nullptr, u8(reference).c_str()), true));
            // Reached only when nothing was thrown; without it a silent success would skip the
            // message check and could pass.
            QFAIL("aurait dû échouer");
        } catch (const Refus &r) {
            QCOMPARE(r.message(), message);
        }
        QCOMPARE(m_service->chemins.size(), appel ? 1 : 0);
        // The mark of a run in progress must go on failure too, or later updates for this
        // organisation could be taken as already running.
        QVERIFY(devises::_autoEnCours().isEmpty());
        QVERIFY(devises::infoTauxAuto(kOrg).is_null()); // a failed run writes nothing
        QVERIFY(opsEnAttente("taux").empty());
    }
};

QTEST_GUILESS_MAIN(TestDevises)
#include "tst_devises.moc"
