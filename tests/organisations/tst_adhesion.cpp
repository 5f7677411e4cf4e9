/*
 * Checks the helpers for joining an organisation by link: building the address and the request
 * parameters, reading replies, sorting requests and wording the texts shown. Most tests take rows
 * from their _data slot, with JSON written as text and decoded in the test body, so malformed
 * shapes are as easy to supply as valid ones. Requests come from one small builder whose numbered
 * ids let the sorting test check which entries were kept. Everything runs on local values, and
 * server or network failures are simulated with exception objects.
 */
#include "organisations/adhesion.h"
#include "base/erreurs.h"
#include "core/horsligne.h"

#include <QtTest>

namespace {
// Builds a request with a predictable id, for example i = 100 gives "d100" and "Personne 100". It
// carries no date, which is why the treated lines checked below end right after "le ".
Json demande(const char *statut, int i = 0)
{
    return Json{{"id", u8(QStringLiteral("d%1").arg(i))}, {"statut", statut},
        {"nom_complet", u8(QStringLiteral("Personne %1").arg(i))}};
}
} // namespace

class TestAdhesion : public QObject
{
    Q_OBJECT
private slots:
    // The code goes in as a query value: its "&", "#", "+" or spaces cannot
    // change what the address says.
    void lien_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("code simple") << "Ab3xK9pQ"
                                     << "https://nuvra.example/adherer/?g=Ab3xK9pQ";
        // Each reserved character is percent-encoded, the space as %20 rather than "+", and the
        // "+" itself as %2B. Left raw, "&" would start another parameter and "#" would cut the
        // query short.
        QTest::newRow("caractères réservés") << "a+b/c=d&e#f g"
                                             << "https://nuvra.example/adherer/?g=a%2Bb%2Fc%3Dd%26e%23f%20g";
        // An empty code still yields the address with an empty "g" value.
        QTest::newRow("vide") << ""
                              << "https://nuvra.example/adherer/?g=";
    }
    void lien()
    {
        QFETCH(QString, code);
        QFETCH(QString, attendu);
        QCOMPARE(ajout_membres::lienAdhesion(code, QStringLiteral("https://nuvra.example")), attendu);
    }

    void dateFrCourte_data()
    {
        QTest::addColumn<QString>("valeur"); // JSON
        QTest::addColumn<QString>("attendu");
        // The expected day is computed in the machine's own zone, so the row holds anywhere: 23:30
        // UTC on 9 May reads 09/05/2024 at UTC but 10/05/2024 at +2 hours.
        const QDateTime m = QDateTime::fromString(QStringLiteral("2024-05-09T23:30:00Z"), Qt::ISODate);
        QTest::newRow("moment UTC en heure locale")
            << "\"2024-05-09T23:30:00Z\"" << m.toLocalTime().date().toString("dd/MM/yyyy");
        // Six fractional digits and a numeric offset in place of "Z" must be read as well.
        QTest::newRow("microsecondes et décalage") << "\"2024-05-10T08:00:00.123456+00:00\""
                                                   << "10/05/2024";
        // A null, a text that is no date and a number all give an empty text, not an error.
        QTest::newRow("absent") << "null"
                                << "";
        QTest::newRow("pas une date") << "\"hier\""
                                      << "";
        QTest::newRow("nombre") << "12"
                                << "";
    }
    void dateFrCourte()
    {
        QFETCH(QString, valeur);
        QFETCH(QString, attendu);
        QCOMPARE(ajout_membres::dateFrCourte(json::decoder(valeur)), attendu);
    }

    // p_message only for "message", trimmed, even empty.
    void parametres_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("attendu");
        // A message is passed on purpose with actions that do not use it, to check that it is left
        // out of the parameters.
        QTest::newRow("voir") << "voir"
                              << "Bienvenue"
                              << R"({"p_org":"o1","p_action":"voir"})";
        QTest::newRow("message") << "message"
                                 << "  Réunion le samedi  "
                                 << R"({"p_org":"o1","p_action":"message","p_message":"Réunion le samedi"})";
        // Three spaces trim to an empty text, and the key must still be sent.
        QTest::newRow("message vide") << "message"
                                      << "   "
                                      << R"({"p_org":"o1","p_action":"message","p_message":""})";
        QTest::newRow("nouveau") << "nouveau"
                                 << "x"
                                 << R"({"p_org":"o1","p_action":"nouveau"})";
        QTest::newRow("desactiver") << "desactiver"
                                    << "x"
                                    << R"({"p_org":"o1","p_action":"desactiver"})";
    }
    void parametres()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QString, attendu);
        // Both sides are compared as JSON values, so the spacing of the expected text does not
        // matter.
        QCOMPARE(adhesion::parametresLien(QStringLiteral("o1"), action, message), json::decoder(attendu));
    }

    void lienDe()
    {
        // Only an object counts as a link. Null, an array and a bare string give no value, even
        // when the string reads "code".
        QVERIFY(!adhesion::lienDe(Json()).has_value());
        QVERIFY(!adhesion::lienDe(Json::array({1})).has_value());
        QVERIFY(!adhesion::lienDe(Json("code")).has_value());
        // The object comes back whole, not reduced to its code.
        QCOMPARE(*adhesion::lienDe(Json{{"code", "x"}}), Json({{"code", "x"}}));
    }

    // Waiting ones counted among what was read; at most 30 treated listed,
    // in list order; any other status counts as refused.
    void repartir()
    {
        // 65 waiting requests come first, then 35 treated ones with ids d100 to d134. Odd
        // positions are "acceptee", even ones carry an unknown status.
        Json lignes = Json::array();
        for (int i = 0; i < 65; ++i)
            lignes.push_back(demande("en_attente", i));
        for (int i = 0; i < 35; ++i)
            lignes.push_back(demande(i % 2 ? "acceptee" : "autre", 100 + i));
        const adhesion::Demandes d = adhesion::repartir(lignes);
        // The limit of 30 does not apply to waiting requests: all 65 are kept, and the title shows
        // that number.
        QCOMPARE(d.attente.size(), size_t(65));
        QCOMPARE(adhesion::titreAttente(d), QStringLiteral("Demandes en attente (65)"));
        QCOMPARE(d.traitees.size(), size_t(30));
        QCOMPARE(json::texte(d.traitees[0], "id"), QStringLiteral("d100"));
        // Keeping the first 30 of d100 to d134 ends at d129, so d130 to d134 are dropped.
        QCOMPARE(json::texte(d.traitees[29], "id"), QStringLiteral("d129"));
        // d100 comes from i = 0, hence the status "autre", which reads as refused; d101 comes from
        // i = 1 and is accepted.
        QVERIFY(!adhesion::estAcceptee(d.traitees[0]));
        QCOMPARE(adhesion::ligneTraitee(d.traitees[0]), QStringLiteral("Refusée le "));
        QCOMPARE(adhesion::ligneTraitee(d.traitees[1]), QStringLiteral("Acceptée le "));
        // A null reply gives empty lists and a count of 0.
        QCOMPARE(adhesion::titreAttente(adhesion::repartir(Json())), QStringLiteral("Demandes en attente (0)"));
    }

    void contact_data()
    {
        QTest::addColumn<QString>("ligne");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("les deux") << R"({"telephone":"+243810000000","email":"a@b.cd"})"
                                  << "+243810000000 · a@b.cd";
        // The separator appears only when both parts have text, so an empty email leaves the
        // telephone alone. A null telephone with no email key gives an empty text.
        QTest::newRow("téléphone seul") << R"({"telephone":"0810000000","email":""})"
                                        << "0810000000";
        QTest::newRow("rien") << R"({"telephone":null})"
                              << "";
    }
    void contact()
    {
        QFETCH(QString, ligne);
        QFETCH(QString, attendu);
        QCOMPARE(adhesion::contactDe(json::decoder(ligne)), attendu);
    }

    void messageTraitement_data()
    {
        QTest::addColumn<bool>("accepter");
        QTest::addColumn<QString>("reponse");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("acceptée") << true << R"({"numero":12})"
                                  << "Amani Kito est membre n° 12.";
        // Without a usable number the sentence keeps its form with a blank in that place. The next
        // row shows that a reply which is an array is treated the same way.
        QTest::newRow("sans numéro") << true << R"({})"
                                     << "Amani Kito est membre n° .";
        QTest::newRow("réponse non carte") << true << R"([1])"
                                           << "Amani Kito est membre n° .";
        // The number in the reply is ignored for a refusal, and so is the name.
        QTest::newRow("refusée") << false << R"({"numero":12})"
                                 << "Demande refusée.";
    }
    void messageTraitement()
    {
        QFETCH(bool, accepter);
        QFETCH(QString, reponse);
        QFETCH(QString, attendu);
        QCOMPARE(adhesion::messageTraitement(Json{{"nom_complet", "Amani Kito"}}, accepter, json::decoder(reponse)),
            attendu);
    }

    void explication_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("scriptManquant");
        // Two things must agree: a code for a missing function or table, and a message naming one
        // of this feature's procedures or its table. The last two rows each break one condition,
        // first the name, then the code.
        QTest::newRow("fonction absente") << "Could not find the function public.lien_adhesion(p_action, p_org)"
                                          << "PGRST202" << true;
        QTest::newRow("table absente") << "Could not find the table 'public.demandes_adhesion'"
                                       << "PGRST205" << true;
        QTest::newRow("traiter absente, code seul") << "traiter_adhesion"
                                                    << "PGRST202" << true;
        QTest::newRow("PGRST202 d'une autre fonction") << "Could not find the function public.autre"
                                                       << "PGRST202" << false;
        QTest::newRow("refus de droits") << "permission denied for lien_adhesion"
                                         << "42501" << false;
    }
    void explication()
    {
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(bool, scriptManquant);
        // make_exception_ptr gives the helper an exception without a throw and catch in the test.
        const auto e = std::make_exception_ptr(ErreurBackend(message, code));
        const QString phrase = QStringLiteral("Le serveur n'a pas encore le lien d'adhésion : exécute d'abord le "
                                              "script SQL v0.23 dans Supabase.");
        // The negative rows only require a different sentence, leaving the general wording free to
        // change.
        if (scriptManquant)
            QCOMPARE(horsligne::lisible(e), phrase);
        else
            QVERIFY(horsligne::lisible(e) != phrase);
        // A network failure naming the procedure is no missing script.
        const auto reseau = std::make_exception_ptr(
            ErreurReseau(QStringLiteral("lien_adhesion"), ErreurReseau::Genre::AucuneConnexion));
        // This part does not depend on the row, so it is repeated for each one. The message
        // contains "lien_adhesion", yet the error type decides and the no-connection sentence is
        // expected.
        QCOMPARE(horsligne::lisible(reseau),
            QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu."));
    }

    void invitation()
    {
        // The whole text is compared, line breaks included, so any change of wording must be made
        // here too. The address is inserted exactly as given.
        QCOMPARE(adhesion::texteInvitation(QStringLiteral("AVEC Tujenge"), QStringLiteral("https://x/adherer/?g=A")),
            QStringLiteral("Bonjour, tu es invité(e) à rejoindre « AVEC Tujenge » sur Nuvra.\n"
                           "Remplis ta demande ici (nom et téléphone) : https://x/adherer/?g=A\n"
                           "Le groupe l'accepte ensuite. Aucun paiement n'est demandé par ce lien."));
    }
};

// Runs without a graphical session, since only values and texts are tested. The generated moc file
// must be included after the class it describes.
QTEST_GUILESS_MAIN(TestAdhesion)
#include "tst_adhesion.moc"
