// The trust index and attestations as values: who sees and issues, the
// colours and bars, the numbers and amounts as the server sends them, the
// readable code and the verification link (any code names itself), the
// message, the document, and an attestation's status.
#include "closing/confiance.h"

#include "base/theme.h"
#include "platform/configuration.h"

#include <QtTest>

namespace tst_conf {

// A null role leaves out "mon_role", which the rights table reads as the owner. Empty permissions
// are left out too, so a custom role can be tested with no permission map at all.
Json orgRole(const char *role, Json permissions = Json::object())
{
    Json o = {{"id", "o1"}, {"nom", "AVEC Umoja"}};
    if (role)
        o["mon_role"] = role;
    if (!permissions.empty())
        o["permissions"] = permissions;
    return o;
}

// The default code has ten characters, the length that codeLisible splits in two. The subject is
// written both on the row and inside "contenu", so the row can still be described when its content
// is lost, as in lignes.
Json attestation(const char *code = "AB12CD34EF", const char *sujet = "groupe")
{
    Json c = {{"sujet", sujet}, {"organisation", {{"nom", "AVEC Umoja"}}}, {"score", 72}, {"niveau", "Bon"}};
    // Going through QByteArray compares the text; comparing two const char pointers would compare
    // addresses.
    if (QByteArray(sujet) == "membre")
        c["membre"] = {{"nom", "Aline Kahindo"}, {"numero", 7}};
    return Json{{"id", "a1"}, {"code", code}, {"sujet", sujet}, {"contenu", c}, {"emise_le", "2026-03-01T10:00:00Z"},
        {"expire_le", "2027-03-01T10:00:00Z"}};
}

QString texteDoc(const DocNuvra &d)
{
    return d.texte();
}

class TestConfiance : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the tests. The verification links start with this site address, and the
    // colour checks read the palette, so both must be in place first.
    void initTestCase()
    {
        ConfigurationApp c;
        c.site = QStringLiteral("https://nuvra.example");
        ConfigurationApp::definir(c);
        theme::pal = theme::palettes().value(QStringLiteral("clair"));
    }

    // The three booleans are: sees the group's index, sees a member's index, may issue an
    // attestation. Fixed roles have set rights, while a "perso" role draws them from its
    // permissions.
    void droits_data()
    {
        QTest::addColumn<Json>("org");
        QTest::addColumn<bool>("groupe");
        QTest::addColumn<bool>("membre");
        QTest::addColumn<bool>("attester");
        QTest::newRow("sans rôle = propriétaire") << orgRole(nullptr) << true << true << true;
        QTest::newRow("président") << orgRole("president") << true << true << true;
        QTest::newRow("secrétaire") << orgRole("secretaire") << true << true << true;
        QTest::newRow("trésorier") << orgRole("tresorier") << true << true << true;
        // Agents and readers see both indexes but cannot issue, so seeing does not imply
        // attesting.
        QTest::newRow("agent") << orgRole("agent") << true << true << false;
        QTest::newRow("lecteur") << orgRole("lecteur") << true << true << false;
        QTest::newRow("partenaire") << orgRole("partenaire") << true << false << false;
        // The dashboard permission opens the group's index only, and either member permission
        // opens the members' index only.
        QTest::newRow("perso tableau") << orgRole("perso", {{"tableau", true}}) << true << false << false;
        QTest::newRow("perso voir_membres") << orgRole("perso", {{"voir_membres", true}}) << false << true << false;
        QTest::newRow("perso membres") << orgRole("perso", {{"membres", true}}) << false << true << false;
        // Reports alone opens both views; issuing also takes the members permission, as the next
        // row shows.
        QTest::newRow("perso rapports") << orgRole("perso", {{"rapports", true}}) << true << true << false;
        QTest::newRow("perso rapports+membres")
            << orgRole("perso", {{"rapports", true}, {"membres", true}}) << true << true << true;
        // Only a JSON true grants a right: the text "true" and the number 1 are both refused.
        QTest::newRow("perso valeur non vraie")
            << orgRole("perso", {{"rapports", "true"}, {"tableau", 1}}) << false << false << false;
        // Permissions that are not a map must count as none, even though the text names a real
        // permission.
        Json p = orgRole("perso");
        p["permissions"] = "rapports";
        QTest::newRow("perso permissions pas une carte") << p << false << false << false;
    }
    void droits()
    {
        QFETCH(Json, org);
        QFETCH(bool, groupe);
        QFETCH(bool, membre);
        QFETCH(bool, attester);
        QCOMPARE(confiance::peutVoirConfiance(org), groupe);
        // The second argument asks about a member's index instead of the group's.
        QCOMPARE(confiance::peutVoirConfiance(org, true), membre);
        QCOMPARE(confiance::peutAttester(org), attester);
    }

    void couleurs_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<QString>("couleur");
        // The limits are inclusive: 65 is already green and 50 already amber, while 64 and 49 fall
        // in the band below. A score beyond 100 stays in the top band.
        QTest::newRow("65") << 65.0 << "em";
        QTest::newRow("64") << 64.0 << "attention";
        QTest::newRow("50") << 50.0 << "attention";
        QTest::newRow("49") << 49.0 << "bord";
        QTest::newRow("130") << 130.0 << "em";
    }
    void couleurs()
    {
        QFETCH(double, score);
        QFETCH(QString, couleur);
        // The data rows name the colour and the active palette supplies it here, so the test does
        // not depend on exact colour values. A name other than "em" or "bord" means the attention
        // colour.
        const QColor attendue = couleur == "em" ? theme::em()
            : couleur == "bord"                 ? theme::bord()
                                                : theme::couleurAttention();
        QCOMPARE(confiance::couleurScore(score), attendue);
    }

    void composantes()
    {
        // A maximum of zero gives an empty bar in the border colour, even with 5 points, instead
        // of a division by zero.
        const Json vide = {{"cle", "presence"}, {"points", 5}, {"max", 0}};
        QCOMPARE(confiance::remplissageComposante(vide), 0.0);
        QCOMPARE(confiance::couleurComposante(vide), theme::bord());
        // The "anciennete" component is gold because of its key, not its score: 1 of 10 would
        // otherwise fall in the lowest band.
        const Json anc = {{"cle", "anciennete"}, {"points", 1}, {"max", 10}};
        QCOMPARE(confiance::couleurComposante(anc), theme::dore());
        // Numbers sent as text are read too: 13 / 20 = 0.65, which also lands exactly on the green
        // limit.
        const Json texte = {{"cle", "x"}, {"points", "13"}, {"max", "20"}};
        QCOMPARE(confiance::remplissageComposante(texte), 0.65);
        QCOMPARE(confiance::couleurComposante(texte), theme::em());
        // 30 of 20 would be 1.5, so the fill is capped at 1 and the bar cannot run past its frame.
        QCOMPARE(confiance::remplissageComposante(Json{{"points", 30}, {"max", 20}}), 1.0);
    }

    // Text is trimmed and read with a decimal point. Whatever cannot be read as a number,
    // including null and lists, becomes 0 rather than an error.
    void nombres_data()
    {
        QTest::addColumn<Json>("valeur");
        QTest::addColumn<double>("attendu");
        QTest::newRow("nombre") << Json(64.5) << 64.5;
        QTest::newRow("texte 72") << Json("72") << 72.0;
        QTest::newRow("texte décimal") << Json(" 12.5 ") << 12.5;
        QTest::newRow("illisible") << Json("abc") << 0.0;
        QTest::newRow("absent") << Json() << 0.0;
        QTest::newRow("liste") << Json::array({1}) << 0.0;
    }
    void nombres()
    {
        QFETCH(Json, valeur);
        QFETCH(double, attendu);
        QCOMPARE(confiance::_n(valeur), attendu);
    }

    void montants_data()
    {
        QTest::addColumn<Json>("liste");
        QTest::addColumn<QString>("attendu");
        // The EUR entry is zero and is dropped from the sum text. The 12.5 given as text prints as
        // 12,50, while 150000 prints without decimals.
        QTest::newRow("trois devises") << Json::array({Json{{"montant", 150000}, {"devise", "CDF"}},
            Json{{"montant", "12.5"}, {"devise", "USD"}}, Json{{"montant", 0}, {"devise", "EUR"}}})
                                       << QStringLiteral("150 000 CDF + 12,50 USD");
        // When no amount is left, the result is a bare "0" with no currency, the same as for an
        // empty, missing or malformed list.
        QTest::newRow("que des zéros") << Json::array({Json{{"montant", 0}, {"devise", "CDF"}}}) << "0";
        QTest::newRow("vide") << Json::array() << "0";
        QTest::newRow("absent") << Json() << "0";
        QTest::newRow("pas une liste") << Json("x") << "0";
    }
    void montants()
    {
        QFETCH(Json, liste);
        QFETCH(QString, attendu);
        QCOMPARE(confiance::_montants(liste), attendu);
    }

    void indice()
    {
        QCOMPARE(confiance::_m(Json("pas une carte")), Json::object());
        // An empty member id means the group, both in the key and in the title, so the group's
        // index and a member's get separate keys.
        QCOMPARE(confiance::cleIndice("o1", {}), QStringLiteral("confiance_o1_groupe"));
        QCOMPARE(confiance::cleIndice("o1", "m9"), QStringLiteral("confiance_o1_m9"));
        QCOMPARE(confiance::titreIndice({}, {}), QStringLiteral("Confiance du groupe"));
        // Without a name the title falls back to the word "membre" and does not show the id.
        QCOMPARE(confiance::titreIndice("m9", {}), QStringLiteral("Confiance · membre"));
        QCOMPARE(confiance::titreIndice("m9", "Aline"), QStringLiteral("Confiance · Aline"));
        // An empty index still gives both lines with zeros. The line on risk appears once the
        // group's credits carry a 30 day figure.
        QCOMPARE(confiance::resume(Json::object()),
            QStringList({"Épargne : 0", "Crédits : 0 reçu(s), 0 remboursé(s) à temps, 0 en retard"}));
        const Json g = {
            {"sujet", "groupe"}, {"credits", {{"total", 4}, {"a_temps", 3}, {"en_retard", 1}, {"par30_pct", 2.5}}}};
        QCOMPARE(confiance::resume(g).last(), QStringLiteral("Portefeuille à risque (30 jours) : 2.5 %"));
        // For a group there is no member to agree, so consent is sent as false although both flags
        // are true, and the member parameter is null.
        const Json p = confiance::parametresEmission("o1", {}, 365, true, true);
        QVERIFY(p["p_membre"].is_null());
        QCOMPARE(p["p_consentement"], Json(false));
        QCOMPARE(p["p_jours"], Json(365));
        // With a member, consent comes out true although the fourth argument is false, so it does
        // not come from that argument.
        QCOMPARE(confiance::parametresEmission("o1", "m1", 90, false, true)["p_consentement"], Json(true));
    }

    // Only a ten character code is split, five and five around a hyphen. Nine and eleven
    // characters are shown as they are.
    void codes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("lisible");
        QTest::addColumn<QString>("lien");
        QTest::newRow("dix") << "AB12CD34EF"
                             << "AB12C-D34EF"
                             << "https://nuvra.example/verifier/?c=AB12CD34EF";
        QTest::newRow("neuf") << "AB12CD34E"
                              << "AB12CD34E"
                              << "https://nuvra.example/verifier/?c=AB12CD34E";
        QTest::newRow("onze") << "AB12CD34EFG"
                              << "AB12CD34EFG"
                              << "https://nuvra.example/verifier/?c=AB12CD34EFG";
        // A code with the link's own signs stays one parameter naming it.
        QTest::newRow("signes") << "A&B#C"
                                << "A&B#C"
                                << "https://nuvra.example/verifier/?c=A%26B%23C";
        // The percent sign must itself be encoded, or what follows could be read as an escape. The
        // plus is encoded because form decoding turns a raw + into a blank.
        QTest::newRow("plus pour cent blanc") << "A+B%C D"
                                              << "A+B%C D"
                                              << "https://nuvra.example/verifier/?c=A%2BB%25C%20D";
    }
    void codes()
    {
        QFETCH(QString, code);
        QFETCH(QString, lisible);
        QFETCH(QString, lien);
        QCOMPARE(confiance::codeLisible(code), lisible);
        QCOMPARE(confiance::lienVerification(code), lien);
        // Reads the link back as a URL, so the check covers what a receiver would decode and not
        // just the spelling of the link.
        const QUrl u(confiance::lienVerification(code));
        QCOMPARE(QUrlQuery(u).queryItemValue(QStringLiteral("c"), QUrl::FullyDecoded), code);
        // The document must carry the same link as the direct call, for unusual codes as well.
        const DocNuvra d = confiance::documentAttestation(attestation(code.toUtf8().constData()));
        QCOMPARE(d.lienVerification.value_or(QString()), lien);
    }

    void message()
    {
        QCOMPARE(confiance::texteAttestation(attestation()),
            QStringLiteral("Attestation de confiance Nuvra du groupe AVEC Umoja : 72/100 (Bon).\n"
                           "Vérifiez-la ici : https://nuvra.example/verifier/?c=AB12CD34EF\n"
                           "Code : AB12C-D34EF · valable jusqu'au 01/03/2027."));
        // For a member the name comes first and the group follows in brackets, where the group's
        // own message has only the group's name.
        QVERIFY(confiance::texteAttestation(attestation("AB12CD34EF", "membre"))
                    .startsWith(QStringLiteral("Attestation de confiance Nuvra Aline Kahindo (AVEC Umoja) : 72/100")));
    }

    void document()
    {
        Json a = attestation("AB12CD34EF", "membre");
        // The USD entry has a null granted amount, so no USD line may appear. The 30 day risk is
        // filled in to check that a member's document leaves it out.
        a["contenu"]["credits"] = {{"total", 3}, {"en_retard", 1}, {"par30_pct", 5},
            {"par_devise",
                Json::array({Json{{"devise", "CDF"}, {"accorde", 150000}, {"reste", 2000}},
                    Json{{"devise", "USD"}, {"accorde", nullptr}}})}};
        a["contenu"]["epargne"] = Json::array({Json{{"montant", 150000}, {"devise", "CDF"}}});
        // Nineteen characters, so the document prints the first sixteen followed by an ellipsis.
        a["empreinte"] = "0123456789abcdefXYZ";
        const DocNuvra d = confiance::documentAttestation(a);
        const QString t = d.texte();
        QCOMPARE(d.titre, QStringLiteral("Attestation de confiance"));
        QCOMPARE(d.sousTitre, QStringLiteral("Code AB12C-D34EF · émise le 01/03/2026 · valable jusqu'au 01/03/2027"));
        QVERIFY(!d.avecExcel && !d.estRecu && !d.archive);
        QVERIFY(d.fichier.startsWith(QStringLiteral("ATTESTATION Aline Kahindo - AVEC Umoja - AB12C-D34EF")));
        QVERIFY(t.contains(QStringLiteral("150 000,00 / 2 000,00")));
        QVERIFY(t.contains(QStringLiteral("Épargne nette")));
        QVERIFY(t.contains(QStringLiteral("150 000 CDF")));
        QVERIFY(!t.contains(QStringLiteral("(USD)")));
        QVERIFY(!t.contains(QStringLiteral("Portefeuille à risque"))); // a member's attestation has no group risk
        QVERIFY(t.contains(QStringLiteral("Délivrée avec l'accord du membre.")));
        QVERIFY(t.contains(QStringLiteral("Empreinte de contrôle : 0123456789abcdef…")));
        QVERIFY(
            d.libelleVerification->startsWith(QStringLiteral("Scannez ce code, ou ouvrez nuvra.example/verifier/ et "
                                                             "tapez le code AB12C-D34EF.")));

        // Fifteen characters is too short to show, so the line is left out just as when the field
        // is missing.
        a["empreinte"] = "0123456789abcde";
        QVERIFY(!confiance::documentAttestation(a).texte().contains(QStringLiteral("Empreinte")));
        a.erase("empreinte");
        QVERIFY(!confiance::documentAttestation(a).texte().contains(QStringLiteral("Empreinte")));

        // Nothing readable: empty names, zero counts, no savings block.
        Json vide = {{"code", "X"}, {"contenu", "cassé"}};
        const DocNuvra dv = confiance::documentAttestation(vide);
        QCOMPARE(dv.blocs.size(), 4);
        QVERIFY(dv.texte().contains(QStringLiteral("0 / 100")));
    }

    void statut_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<QString>("attendu");
        // Each row is judged at midnight starting 10 March 2026. An expiry at 23:00 the evening
        // before is past, while a bare date equal to today is still valid.
        QTest::newRow("hier") << Json{{"expire_le", "2026-03-09T23:00:00"}} << "Expirée";
        QTest::newRow("aujourd'hui jour") << Json{{"expire_le", "2026-03-10"}} << "Valable";
        QTest::newRow("aujourd'hui midi") << Json{{"expire_le", "2026-03-10T12:00:00"}} << "Valable";
        // The expiry may also come in the database form, with a blank instead of the T and a short
        // offset.
        QTest::newRow("base de données") << Json{{"expire_le", "2027-03-10 12:00:00+00"}} << "Valable";
        // Revocation is tested against both a future and a past expiry, and wins in both.
        QTest::newRow("révoquée future") << Json{{"expire_le", "2027-03-10"}, {"revoquee_le", "2026-03-01"}}
                                         << "Révoquée";
        QTest::newRow("révoquée expirée")
            << Json{{"expire_le", "2020-03-10"}, {"revoquee_le", "2026-03-01"}} << "Révoquée";
        // An unreadable or missing date gets its own wording, so it is shown neither as valid nor
        // as expired.
        QTest::newRow("illisible") << Json{{"expire_le", "bientôt"}} << "Date de validité illisible";
        QTest::newRow("absente") << Json::object() << "Date de validité illisible";
    }
    void statut()
    {
        QFETCH(Json, ligne);
        QFETCH(QString, attendu);
        // The current time is passed in, so the result does not depend on the day the test runs.
        QCOMPARE(confiance::statutAttestation(ligne, QDateTime(QDate(2026, 3, 10), QTime(0, 0))), attendu);
    }

    void lignes()
    {
        Json l = attestation("AB12CD34EF", "membre");
        QCOMPARE(confiance::titreLigne(l), QStringLiteral("Aline Kahindo · 72/100"));
        // With the content gone, the title falls back on the row's subject for the name and shows
        // "?" for the score, not a 0 that would look like a real result.
        l["contenu"] = nullptr;
        QCOMPARE(confiance::titreLigne(l), QStringLiteral("Membre · ?/100"));
        QCOMPARE(confiance::titreLigne(Json{{"sujet", "groupe"}}), QStringLiteral("Groupe · ?/100"));
        QCOMPARE(
            confiance::sousTitreLigne(l, "Valable"), QStringLiteral("AB12C-D34EF · Valable · émise le 01/03/2026"));
        // A missing counter reads as 0, and a null last date drops the bracketed part.
        QCOMPARE(
            confiance::verificationsLigne(Json{{"derniere_verification", nullptr}}), QStringLiteral("Vérifiée 0 fois"));
        QCOMPARE(confiance::verificationsLigne(
                     Json{{"verifications", 2}, {"derniere_verification", "2026-03-04T08:00:00Z"}}),
            QStringLiteral("Vérifiée 2 fois (dernière le 04/03/2026)"));
    }
};

} // namespace tst_conf

using tst_conf::TestConfiance;

QTEST_GUILESS_MAIN(TestConfiance)
#include "tst_confiance.moc"
