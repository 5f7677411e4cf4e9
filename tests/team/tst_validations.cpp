// Two-person validation: thresholds, the queued request, the hook pages
// call before an outflow, and the list of requests (queue and server).

#include "core/horsligne.h"
#include "engine/credits.h"
#include "platform/backend.h"
#include "support/environnement.h"
#include "support/connexion_test.h"
#include "support/serveur_test.h"
#include "team/validations.h"

#include <QtTest>

namespace {

// The same id must appear in three places for the tests to hold together: the key of the device's
// copy, the "org" of queued entries, and the rows seeded on the server. Anything under another id,
// such as "autre", stands for a different organisation and must stay out of the results.
const QString kOrgValidations = QStringLiteral("org-1");

// One notice as the announcer received it. The context is kept as a bare pointer and only its
// address is compared, so the record owns nothing.
struct Annonce
{
    QObject *contexte;
    QString titre, texte, bouton;
};
// The list is a function-local static, so it outlives each test; init() has to empty it or the
// counts would carry over from one data row to the next.
QList<Annonce> &annonces()
{
    static QList<Annonce> a;
    return a;
}
// Takes its texts by value, so they live in the coroutine's own frame. It ends without suspending,
// which lets a submission awaiting it finish with no dialog and no click.
QCoro::Task<> noterAnnonce(QObject *contexte, QString titre, QString texte, QString bouton)
{
    annonces().append({contexte, titre, texte, bouton});
    co_return;
}

// Holds no thresholds: a test that needs them for a submission has to store them through
// configuration() first.
Json orgValidations()
{
    return Json{{"id", u8(kOrgValidations)}, {"nom", "Groupe"}, {"devise_reference", "CDF"}};
}

// The organisation's copy on the device, fresh, with this configuration.
void configuration(const Json &cfg)
{
    // Submission is handed an organisation without thresholds, so the limits it applies come from
    // this stored copy, under the key "org_org-1". Call this before submitting anything that
    // should be held.
    Local::ecrire(QStringLiteral("org_") + kOrgValidations, Json{{"format", 13}, {"cfg", cfg}});
    Local::marquer(QStringLiteral("org_") + kOrgValidations);
}

// Keeps the queue's order, which is why tests can take ops[0] as the first request made and ops[1]
// as the second. Entries of every organisation are kept; only the type is filtered.
Json demandesEnFile()
{
    Json r = Json::array();
    for (const Json &op : Local::file())
        if (json::texte(op, "type") == QLatin1String("validation"))
            r.push_back(op);
    return r;
}

// Wraps a currency map at the depth where the rule looks for it: {"CDF": 100000} becomes
// {"validation": {"seuils": {"CDF": 100000}}}.
Json seuils(const Json &s)
{
    return Json{{"validation", {{"seuils", s}}}};
}

} // namespace

// Runs the validation rules against a test environment and a test server, both rebuilt for each
// data row. The tests go from the pure decision (is this amount held?) to the request placed in
// the local queue, then to the submission that links the two, and end with the list that merges
// queue and server. Requests are checked by reading the queue back, and notices through the
// recording announcer that init() installs, so no window is needed.
class TestValidations : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementTest> m_env;
    // Declared after the environment, so it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<ServeurTest> m_serveur;

private slots:
    // The order counts: the environment comes first, and the backend can only be built once the
    // server exists, since it takes its settings from it.
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        m_serveur = std::make_unique<ServeurTest>();
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        annonces().clear();
        validations::definirAnnonceur(&noterAnnonce);
    }
    // The announcer is process-wide state, so it is put back to an empty one. The server then goes
    // before the environment, the reverse of init().
    void cleanup()
    {
        validations::definirAnnonceur({});
        m_serveur.reset();
        m_env.reset();
    }

    void seuil_data()
    {
        QTest::addColumn<QString>("cfg");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<bool>("exige");
        // One configuration serves nearly all the rows: a number, a number written as text, then a
        // zero, a negative and an unreadable threshold.
        const QString cfg =
            R"({"validation": {"seuils": {"CDF": 100000, "USD": "5000", "EUR": 0, "XAF": -5, "GBP": "abc"}}})";
        // The threshold is inclusive: 100000 against 100000 needs a second person, 99999 does not.
        QTest::newRow("égal au seuil") << cfg << "depense" << 100000.0 << "CDF" << true;
        QTest::newRow("sous le seuil") << cfg << "depense" << 99999.0 << "CDF" << false;
        QTest::newRow("autre devise sans seuil") << cfg << "depense" << 1e9 << "RWF" << false;
        QTest::newRow("seuil en texte") << cfg << "retrait" << 5000.0 << "USD" << true;
        // A zero, negative or unreadable threshold counts as none at all. Taken literally, 0 would
        // hold back every EUR expense; here even 1e9 passes.
        QTest::newRow("seuil 0") << cfg << "depense" << 1e9 << "EUR" << false;
        QTest::newRow("seuil négatif") << cfg << "depense" << 1e9 << "XAF" << false;
        QTest::newRow("seuil illisible") << cfg << "depense" << 1e9 << "GBP" << false;
        // The type is checked as well as the amount: 1e9 is far above the CDF threshold of 100000,
        // yet savings are not held, while a disbursement of 1e6 is.
        QTest::newRow("épargne jamais") << cfg << "epargne" << 1e9 << "CDF" << false;
        QTest::newRow("décaissement") << cfg << "decaissement_credit" << 1e6 << "CDF" << true;
        QTest::newRow("capital") << cfg << "retrait_capital" << 1e6 << "CDF" << true;
        QTest::newRow("bailleur") << cfg << "remboursement_bailleur" << 1e6 << "CDF" << true;
        QTest::newRow("transfert jamais") << cfg << "transfert_sortie" << 1e9 << "CDF" << false;
        // A list or a bare string where a map is expected must read as "no threshold" and must not
        // throw.
        QTest::newRow("validation pas une carte") << R"({"validation": [1]})"
                                                  << "depense" << 1e9 << "CDF" << false;
        QTest::newRow("cfg pas une carte") << R"("x")"
                                           << "depense" << 1e9 << "CDF" << false;
    }
    void seuil()
    {
        QFETCH(QString, cfg);
        QFETCH(QString, type);
        QFETCH(double, montant);
        QFETCH(QString, devise);
        QFETCH(bool, exige);
        QCOMPARE(validations::exigeValidation(json::decoder(cfg), type, montant, devise), exige);
    }

    // The one rule the pages follow before queueing an outflow and the
    // server follows for a movement written directly.
    void sortieAValider_data()
    {
        QTest::addColumn<QString>("mouvement");
        QTest::addColumn<bool>("aValider");
        QTest::newRow("dépense au seuil") << R"({"type":"depense","montant":100000,"devise_code":"CDF"})" << true;
        QTest::newRow("dépense sous le seuil")
            << R"({"type":"depense","montant":99999.99,"devise_code":"CDF"})" << false;
        // A movement tied to a meeting is exempt whatever its amount. The next row shows that a
        // null "reunion_id" counts as no meeting, so the key's mere presence is not enough.
        QTest::newRow("dépense de réunion")
            << R"({"type":"depense","montant":900000,"devise_code":"CDF","reunion_id":"r-1"})" << false;
        QTest::newRow("réunion nulle") << R"({"type":"depense","montant":900000,"devise_code":"CDF","reunion_id":null})"
                                       << true;
        QTest::newRow("décaissement") << R"({"type":"decaissement_credit","montant":100000,"devise_code":"CDF"})"
                                      << true;
        QTest::newRow("épargne") << R"({"type":"epargne","montant":900000,"devise_code":"CDF"})" << false;
        QTest::newRow("transfert") << R"({"type":"transfert_sortie","montant":900000,"devise_code":"CDF"})" << false;
        QTest::newRow("devise sans seuil") << R"({"type":"depense","montant":900000,"devise_code":"USD"})" << false;
        // Text is accepted for a threshold (see "5000" in seuil_data) but not for a movement's
        // amount: "900000" is not held, although the number 900000 would be.
        QTest::newRow("montant en texte") << R"({"type":"depense","montant":"900000","devise_code":"CDF"})" << false;
        QTest::newRow("pas un mouvement") << R"("depense")" << false;
    }
    void sortieAValider()
    {
        QFETCH(QString, mouvement);
        QFETCH(bool, aValider);
        QCOMPARE(validations::mouvementAValider(seuils(Json{{"CDF", 100000}}), json::decoder(mouvement)), aValider);
    }

    void demande()
    {
        // 2 spaces, 250 letters and 2 spaces make 254 characters. The label is trimmed before it
        // is cut to 200; the other way round, two of the 200 places would go to the leading spaces
        // and only 198 letters would remain.
        const QString long250 = QStringLiteral("  ") + QString(250, QLatin1Char('a')) + QStringLiteral("  ");
        // The line names another organisation on purpose, to see it replaced by the one making the
        // request.
        Json ligne = {
            {"id", "mv-1"}, {"type", "decaissement_credit"}, {"montant", 500000}, {"organisation_id", "autre"}};
        attendre(validations::demanderValidation(orgValidations(), "CDF", long250, QStringLiteral("m-1"),
            Json::array({ligne}), "credit", QStringLiteral("cr-1")));
        // A blank label, no member and no loan: these three keys must be left out of the request,
        // not written as null or empty.
        attendre(validations::demanderValidation(orgValidations(), "USD", "   ", std::nullopt,
            Json::array({Json{{"type", "depense"}, {"montant", 1250.5}, {"devise_code", "USD"}}}), "depense"));
        const Json ops = demandesEnFile();
        QCOMPARE(ops.size(), size_t(2));
        QCOMPARE(json::texte(ops[0], "org"), kOrgValidations);
        const Json v = ops[0]["validation"];
        QStringList cles;
        for (auto it = v.begin(); it != v.end(); ++it)
            cles << qs(it.key());
        // Comparing lists pins the order of the keys as well as their presence, so adding,
        // removing or moving a field of the request fails here.
        QCOMPARE(cles,
            (QStringList{"id", "organisation_id", "nature", "devise_code", "montant", "membre_id", "credit_id",
                "libelle", "contenu"}));
        QCOMPARE(json::texte(v, "libelle"), QString(200, QLatin1Char('a')));
        // No amount is passed to demanderValidation(): 500000 comes from the movement inside the
        // request.
        QCOMPARE(v["montant"], Json(500000));
        // "autre" has become "org-1", while the movement keeps the id it came with.
        QCOMPARE(json::texte(v["contenu"][0], "organisation_id"), kOrgValidations);
        QCOMPARE(json::texte(v["contenu"][0], "id"), QStringLiteral("mv-1"));
        const Json w = ops[1]["validation"];
        QVERIFY(!w.contains("libelle") && !w.contains("membre_id") && !w.contains("credit_id"));
        QCOMPARE(json::nombre(w, "montant"), 1250.5);
        QVERIFY(json::texte(v, "id") != json::texte(w, "id"));
    }

    void libelleSansCouperUnCaractere()
    {
        // 199 letters then a character outside the basic plane: it stays whole.
        const QString texte = QString(199, QLatin1Char('b')) + QString::fromUcs4(U"\U0001F4B0") + QStringLiteral("zz");
        attendre(
            validations::demanderValidation(orgValidations(), "CDF", texte, std::nullopt, Json::array(), "depense"));
        const QString libelle = json::texte(demandesEnFile()[0]["validation"], "libelle");
        // The limit counts whole characters: 199 letters and the symbol make 200, and only "zz" is
        // dropped. In UTF-16 that is 201 units, so a cut at 200 units would leave half a surrogate
        // pair.
        QCOMPARE(libelle, QString(199, QLatin1Char('b')) + QString::fromUcs4(U"\U0001F4B0"));
    }

    void soumission_data()
    {
        QTest::addColumn<QString>("mouvement");
        QTest::addColumn<bool>("detourne");
        QTest::newRow("dépense au seuil")
            << R"({"id": "mv", "type": "depense", "montant": 100000, "devise_code": "CDF", "membre_id": "m-7"})"
            << true;
        QTest::newRow("dépense sous le seuil")
            << R"({"type": "depense", "montant": 99999, "devise_code": "CDF"})" << false;
        QTest::newRow("mouvement de réunion")
            << R"({"type": "depense", "montant": 900000, "devise_code": "CDF", "reunion_id": "r-1"})" << false;
        QTest::newRow("réunion nulle")
            << R"({"type": "depense", "montant": 900000, "devise_code": "CDF", "reunion_id": null})" << true;
        QTest::newRow("épargne") << R"({"type": "epargne", "montant": 900000, "devise_code": "CDF"})" << false;
        QTest::newRow("autre devise") << R"({"type": "depense", "montant": 900000, "devise_code": "USD"})" << false;
        // A null amount is not held and must not throw.
        QTest::newRow("montant nul") << R"({"type": "depense", "montant": null, "devise_code": "CDF"})" << false;
    }
    void soumission()
    {
        QFETCH(QString, mouvement);
        QFETCH(bool, detourne);
        // Must precede the submission, which finds its threshold in this copy.
        configuration(seuils(Json{{"CDF", 100000}}));
        // Any QObject will do as the page, since the announcer only records its address.
        QObject page;
        const bool r = attendre(validations::soumettreSiSeuil(&page, orgValidations(), json::decoder(mouvement),
            "depense", QStringLiteral("La dépense"), QStringLiteral("Loyer")));
        // The result tells the page whether the movement was diverted. It has to agree with the
        // two counts below: one request and one notice when true, none of either when false.
        QCOMPARE(r, detourne);
        const Json ops = demandesEnFile();
        QCOMPARE(ops.size(), size_t(detourne ? 1 : 0));
        QCOMPARE(annonces().size(), detourne ? 1 : 0);
        // Nothing was queued or announced, so ops[0] and first() below would read from empty
        // lists.
        if (!detourne)
            return;
        const Json v = ops[0]["validation"];
        QCOMPARE(json::texte(v, "libelle"), QStringLiteral("Loyer"));
        QCOMPARE(json::texte(v, "nature"), QStringLiteral("depense"));
        QCOMPARE(v["contenu"].size(), size_t(1));
        const Annonce &a = annonces().first();
        QCOMPARE(a.contexte, &page);
        QCOMPARE(a.titre, QStringLiteral("En attente de validation"));
        QCOMPARE(a.bouton, QStringLiteral("Compris"));
        QCOMPARE(a.texte,
            QStringLiteral("La dépense de ") + credits::fmtd(json::nombre(json::decoder(mouvement), "montant"), 2)
                + QStringLiteral(" CDF dépasse le seuil de validation du groupe.\n\nUne deuxième personne "
                                 "(propriétaire, président, trésorier ou rôle « valider ») doit l'approuver "
                                 "dans « À valider ». L'argent ne sort qu'après son accord."));
    }

    void pageFermee()
    {
        // The request is queued; no notice for a page that is gone.
        configuration(seuils(Json{{"CDF", 10}}));
        // 10 against a threshold of 10 is just enough to be held.
        Json mvt = {{"type", "depense"}, {"montant", 10}, {"devise_code", "CDF"}};
        QVERIFY(attendre(
            validations::soumettreSiSeuil(nullptr, orgValidations(), mvt, "depense", QStringLiteral("La dépense"))));
        // With no label given, the phrase naming the outflow becomes the label; in soumission()
        // the explicit "Loyer" takes its place.
        QCOMPARE(json::texte(demandesEnFile()[0]["validation"], "libelle"), QStringLiteral("La dépense"));
        QVERIFY(annonces().isEmpty());
    }

    void liste()
    {
        // Three queued entries for three cases: this one will also exist on the server, the next
        // stays local only, and the last belongs to another organisation and must not be listed.
        attendre(validations::demanderValidation(
            orgValidations(), "CDF", "déjà envoyée", std::nullopt, Json::array(), "depense"));
        attendre(
            validations::demanderValidation(orgValidations(), "CDF", "locale", std::nullopt, Json::array(), "depense"));
        attendre(Local::empiler(Json{{"type", "validation"}, {"org", "autre"}, {"validation", {{"id", "x"}}}}));
        const Json ops = demandesEnFile();
        // Ids are generated at queueing, so they are read back here to seed the server with a row
        // bearing the very same id.
        const std::string envoyee = ops[0]["validation"]["id"];
        const std::string locale = ops[1]["validation"]["id"];
        // The rows are seeded oldest first to prove that the list sorts them. "ailleurs" is the
        // latest of the three, so it would come ahead of the other server rows if the organisation
        // filter failed.
        m_serveur->semer("validations",
            Json::array({{{"id", envoyee}, {"organisation_id", u8(kOrgValidations)}, {"statut", "approuvee"},
                             {"demande_le", "2024-05-10T09:00:00Z"}},
                {{"id", "plus-recente"}, {"organisation_id", u8(kOrgValidations)}, {"statut", "en_attente"},
                    {"demande_le", "2024-05-10T10:00:00Z"}},
                {{"id", "ailleurs"}, {"organisation_id", "autre"}, {"demande_le", "2024-05-10T11:00:00Z"}}}));
        // Read as the organisation's owner, once the queue is made.
        connecterProprietaire(*m_serveur, kOrgValidations);
        const auto [liste, erreur] = attendre(validations::chargerValidations(kOrgValidations));
        QVERIFY(!erreur);
        QStringList ids;
        for (const Json &v : liste)
            ids << json::texte(v, "id");
        // Requests still only in the queue come first, then the server's from newest to oldest:
        // 10:00 before 09:00. The request known to both sides appears once.
        QCOMPARE(ids, (QStringList{qs(locale), "plus-recente", qs(envoyee)}));
        QCOMPARE(liste[0]["_local"], Json(true));
        QCOMPARE(json::texte(liste[0], "statut"), QStringLiteral("en_attente"));
        // For a request found on both sides the server's row wins: its decided status is shown and
        // it is no longer marked local.
        QCOMPARE(json::texte(liste[2], "statut"), QStringLiteral("approuvee"));
        QVERIFY(!liste[2].contains("_local"));
        const auto journal = m_serveur->journal(QStringLiteral("/rest/v1/validations"));
        // The whole list must cost a single read, bounded to 80 rows.
        QCOMPARE(journal.size(), 1);
        QVERIFY(journal.first().requete.contains(QStringLiteral("limit=80")));
    }

    void listeSansServeur_data()
    {
        QTest::addColumn<bool>("coupe");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("phrase");
        // The expected phrase is built by the same function that words network failures, so a
        // change of wording there does not break this row.
        QTest::newRow("hors ligne") << true << ""
                                    << "" << horsligne::lisible(ErreurReseau(QStringLiteral("refus")));
        // This code is turned into an instruction the user can follow, whereas the next row's
        // unknown code lets the server's message through unchanged.
        QTest::newRow("table inconnue")
            << false << "PGRST205"
            << "Could not find the table 'nuvra.validations' in the schema cache"
            << "Le serveur n'a pas encore la validation à deux personnes : exécute d'abord le "
               "script SQL v0.25 dans Supabase.";
        QTest::newRow("autre erreur") << false << "XX000"
                                      << "validations: panne"
                                      << "validations: panne";
    }
    void listeSansServeur()
    {
        QFETCH(bool, coupe);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, phrase);
        // Queued before the failure is set up, so that there is a local request to show in every
        // row.
        attendre(
            validations::demanderValidation(orgValidations(), "CDF", "locale", std::nullopt, Json::array(), "depense"));
        // Two kinds of failure: a suspended server gives no usable answer, while the injected
        // fault is an answer carrying an error, limited to the "validations" path.
        if (coupe) {
            m_serveur->suspendre();
        } else {
            serveur_test::Panne p;
            p.genre = serveur_test::Panne::Genre::Erreur;
            p.erreur = {code, message, {}, {}, 404};
            p.chemin = QStringLiteral("validations");
            m_serveur->injecter(p);
        }
        const auto [liste, erreur] = attendre(validations::chargerValidations(kOrgValidations));
        // The list and the error come back together: a failed read must not hide what is waiting
        // on the device.
        QCOMPARE(liste.size(), size_t(1));
        QCOMPARE(erreur.value_or(QString()), phrase);
    }
};

QTEST_GUILESS_MAIN(TestValidations)
#include "tst_validations.moc"
