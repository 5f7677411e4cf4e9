// The import review: reasons and their precedence on the page, ticks,
// correction (unticks a new "Déjà…", never re-ticks), search by name key or
// phone digits, the persons added, capacity and stop messages, batches and
// the summary.
#include "organisations/revue_import.h"

#include <QtTest>

using namespace revue_import;

namespace {

// Passes the text on exactly as written, with no trimming or phone clean-up, so the tests see how
// the code under test treats stray spaces and different spellings.
PersonneImport P(const char *nom, const char *tel = "", const char *email = "")
{
    return {QString::fromUtf8(nom), QString::fromUtf8(tel), QString::fromUtf8(email)};
}

// m1 can be matched by phone, e-mail or name. m2 has neither phone nor e-mail, so only the name
// can match it, and it is inactive.
Json membresExistants()
{
    return Json::array(
        {Json{{"id", "m1"}, {"nom_complet", "Awa Demo"}, {"telephone", "+243 810 000 001"}, {"email", "awa@x.cd"}},
            Json{{"id", "m2"}, {"nom_complet", "Deo Ilunga"}, {"actif", false}}});
}

// Walks the rows upwards, so the result is in ascending order and can be compared with a plain
// list of expected indices.
QList<int> coches(const Revue &r)
{
    QList<int> c;
    for (int i = 0; i < r.taille(); ++i)
        if (r.coche(i))
            c << i;
    return c;
}

} // namespace

class TestRevueImport : public QObject
{
    Q_OBJECT
private slots:
    void raisonsEtCoches()
    {
        // Each row isolates one rule. 00243810000001 and +243 810 000 001 both end in 810000001,
        // the e-mail matches despite its spaces and capitals, and "deo  ilunga" matches despite
        // its case and double space.
        Revue r(
            {P("Bahati K", "00243810000001"), // same last 9 digits as Awa
                P("Esther", "", " AWA@x.cd "),
                P("deo  ilunga"), // inactive member, still a member
                P("Chantal", "0990000001"), P("Chantal M", "+243990000001"), // same last 9 digits as the previous one
                P("Jean")},
            membresExistants());
        const QStringList attendu = {"Déjà membre (même téléphone)", "Déjà membre (même e-mail)",
            "Déjà membre (même nom)", "", "En double dans la liste", ""};
        for (int i = 0; i < r.taille(); ++i)
            QCOMPARE(r.raison(i).value_or(QString()), attendu[i]);
        // Only rows without a reason start ticked. Of the two Chantals the first keeps its tick,
        // because the duplicate reason falls on the later row.
        QCOMPARE(coches(r), (QList<int>{3, 5}));
        QVERIFY(!r.cochable(0));
        r.cocher(0, true); // never for a member already
        QVERIFY(!r.coche(0));
        r.cocher(4, true); // a duplicate in the list may be ticked
        // Rows 3, 4 and 5: the refused tick on row 0 does not count.
        QCOMPARE(r.nombreCoches(), 3);
        QCOMPARE(r.sousTitre(4), QStringLiteral("+243990000001 · En double dans la liste"));
        QCOMPARE(r.titre(5), QStringLiteral("Jean"));

        // The title action: three ticked but two without reason → "tout cocher".
        QCOMPARE(r.libelleBascule(), QStringLiteral("Tout cocher (sauf les doublons)"));
        // This does not simply add ticks: row 4, ticked by hand above, loses its tick because it
        // has a reason. Only when the ticked rows are exactly those without a reason does the next
        // call clear everything.
        r.basculerTout();
        QCOMPARE(coches(r), (QList<int>{3, 5}));
        QCOMPARE(r.libelleBascule(), QStringLiteral("Tout décocher"));
        r.basculerTout();
        QVERIFY(coches(r).isEmpty());

        // With false as third argument even rows without a reason start unticked.
        Revue sans({P("Awa"), P("Jean")}, Json::array(), false);
        QVERIFY(coches(sans).isEmpty());
    }

    // The corrections build on each other: row 1 goes into a conflict and out again, so its tick
    // at the end depends on the earlier step.
    void correction()
    {
        Revue r({P("Chantal", "0990000001"), P("Jean", "0970000001")}, membresExistants());
        QCOMPARE(coches(r), (QList<int>{0, 1}));
        // Into a member's phone: "Déjà…" and unticked.
        r.corriger(1, QStringLiteral(" Jean Paul "), QStringLiteral("+243 (81) 000-0001"), QStringLiteral(" j@x.cd "));
        // Names and e-mails are trimmed, and the phone keeps its plus sign and digits only. The
        // result ends in 810000001 like Awa's number, hence the reason checked next.
        QCOMPARE(r.personnes()[1].nomComplet, QStringLiteral("Jean Paul"));
        QCOMPARE(r.personnes()[1].telephone, QStringLiteral("+243810000001"));
        QCOMPARE(r.personnes()[1].email, QStringLiteral("j@x.cd"));
        QCOMPARE(r.raison(1).value_or(QString()), QStringLiteral("Déjà membre (même téléphone)"));
        QCOMPARE(coches(r), (QList<int>{0}));
        // Back again: no reason, but it stays unticked.
        r.corriger(1, QStringLiteral("Jean Paul"), QStringLiteral("0970000001"), QString());
        // The reason is worked out afresh after a correction, but the tick is not, so the user has
        // to tick the row again.
        QVERIFY(!r.raison(1));
        QCOMPARE(coches(r), (QList<int>{0}));
        // A ticked person whose name is emptied stays ticked, shows
        // "(sans nom)" and is not added.
        r.corriger(0, QStringLiteral("  "), QStringLiteral("0990000001"), QString());
        QVERIFY(r.coche(0));
        QCOMPARE(r.titre(0), QStringLiteral("(sans nom)"));
        // Empty for two different causes: row 0 is ticked but has no name, row 1 has a name but is
        // not ticked.
        QVERIFY(r.aAjouter().isEmpty());
    }

    // The expected numbers are indices into the three persons built in recherche(), so changing
    // their order there breaks these rows. An empty text filters nothing.
    void recherche_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QList<int>>("visibles");
        QTest::newRow("vide") << "" << QList<int>{0, 1, 2};
        QTest::newRow("nom sans accent ni casse") << "ELODIE" << QList<int>{0};
        QTest::newRow("chiffres du téléphone (9 derniers)") << "810000" << QList<int>{1};
        // +243810000002 is searched as 810000002, which contains 810000 but not 243. The country
        // prefix therefore finds nobody.
        QTest::newRow("préfixe au-delà des 9 chiffres") << "243" << QList<int>{};
        QTest::newRow("apostrophe") << "n'sele" << QList<int>{2};
    }
    void recherche()
    {
        QFETCH(QString, texte);
        QFETCH(QList<int>, visibles);
        Revue r({P("Élodie Kasongo"), P("Paul", "+243810000002"), P("Marie N'Sele")}, Json::array());
        QCOMPARE(r.visibles(texte), visibles);
    }

    // The limit lies between 12 and 13 persons: twelve show no search field, the thirteenth brings
    // it up.
    void rechercheVisible()
    {
        QList<PersonneImport> douze;
        for (int i = 0; i < 12; ++i)
            douze << P("Personne", "", "");
        QVERIFY(!Revue(douze, Json::array()).rechercheVisible());
        douze << P("Une de plus");
        QVERIFY(Revue(douze, Json::array()).rechercheVisible());
    }

    void messages()
    {
        // 5 ticked for 3 places leaves 5 - 3 = 2 to untick.
        QCOMPARE(messageCapacite(3, 5).value_or(QString()),
            QStringLiteral(
                "Il reste 3 place(s) dans le groupe : décoche 2 personne(s) ou change la limite dans « Réglages protégés »."));
        // No value for the places left means no limit, so even 5000 persons give no message.
        // Below, exactly as many persons as places is also accepted.
        QVERIFY(!messageCapacite(std::nullopt, 5000));
        QVERIFY(!messageCapacite(5, 5));
        QCOMPARE(messageArret(500, QStringLiteral("Disque plein.")),
            QStringLiteral("Arrêt après 500 membre(s) : Disque plein."));
        QCOMPARE(messageAucunCoche(), QStringLiteral("Coche au moins une personne."));
        QCOMPARE(titrePage(40), QStringLiteral("40 personne(s) trouvée(s)"));
        QCOMPARE(libelleAjouter(3), QStringLiteral("Ajouter 3 membre(s)"));
        QVERIFY(texteEcartees(0).isEmpty());
        QVERIFY(texteEcartees(2).startsWith(QStringLiteral("2 ligne(s) ou fiche(s)")));
    }

    // Phone and e-mail never appear in the added sentence, since the import can already supply
    // them. The other codes are listed in the order given, and one without a label is printed as
    // it is.
    void resume_data()
    {
        QTest::addColumn<QStringList>("requis");
        QTest::addColumn<QString>("suite");
        QTest::newRow("téléphone et e-mail seulement") << QStringList{"telephone", "email"} << "";
        QTest::newRow("défaut : domicile")
            << QStringList{"telephone", "email", "domicile"}
            << "\n\nÀ compléter dans leur fiche (obligatoire pour ce groupe) : Domicile. Les fiches incomplètes apparaissent dans les Alertes.";
        QTest::newRow("code inconnu tel quel")
            << QStringList{"sexe", "ville"}
            << "\n\nÀ compléter dans leur fiche (obligatoire pour ce groupe) : Sexe, ville. Les fiches incomplètes apparaissent dans les Alertes.";
    }
    void resume()
    {
        QFETCH(QStringList, requis);
        QFETCH(QString, suite);
        QCOMPARE(texteResume(requis),
            QStringLiteral(
                "Ils reçoivent leur numéro au moment de l'envoi au serveur (tout de suite avec Internet, sinon dès que "
                "la connexion revient).")
                + suite);
        QCOMPARE(titreResume(7), QStringLiteral("7 membre(s) ajouté(s)"));
    }

    void lignesEtLots()
    {
        const Json l = lignes(QStringLiteral("o1"), {P(" Awa Demo ", "+243810000001", " a@x.cd"), P("Jean")});
        QCOMPARE(l.size(), size_t(2));
        // The id is generated, so everything up to the first comma is cut off. Comparing the
        // remaining text also fixes the order of the keys and requires empty fields to be written
        // as "" instead of left out.
        QCOMPARE(QString::fromStdString(l[1].dump()).section(QLatin1Char(','), 1),
            QStringLiteral(R"("organisation_id":"o1","nom_complet":"Jean","telephone":"","email":""})"));
        QCOMPARE(json::texte(l[0], "nom_complet"), QStringLiteral("Awa Demo"));
        QCOMPARE(json::texte(l[0], "email"), QStringLiteral("a@x.cd"));
        QVERIFY(json::texte(l[0], "id") != json::texte(l[1], "id"));

        Json beaucoup = Json::array();
        // 1201 rows make batches of 500, 500 and 201, which covers both full batches and a shorter
        // last one.
        for (int i = 0; i < 1201; ++i)
            beaucoup.push_back(Json{{"id", std::to_string(i)}, {"organisation_id", "o1"}, {"nom_complet", "X"}});
        const QList<Json> ls = lots(QStringLiteral("o1"), beaucoup);
        QCOMPARE(ls.size(), 3);
        QCOMPARE(ls[0].size(), size_t(500));
        QCOMPARE(ls[2].size(), size_t(201));
        // Entry 200 of the third batch is row 500 + 500 + 200 = 1200, the last one, so no row was
        // lost or moved. Each row is wrapped: type and org outside, the member itself under
        // "membre".
        QCOMPARE(json::texte(ls[2][200], "type"), QStringLiteral("membre"));
        QCOMPARE(json::texte(json::carte(ls[2][200], "membre"), "id"), QStringLiteral("1200"));
        QCOMPARE(json::texte(ls[2][200], "org"), QStringLiteral("o1"));
    }
};

QTEST_GUILESS_MAIN(TestRevueImport)
#include "tst_revue_import.moc"
