// The member list: the title with the count and the limit, the word for a
// private creditor's people, the search (a number never matched partly), the
// lines with shares, savings, the pending mark and the alert mark with its texts.
#include "core/donnees_org.h"
#include "organisations/liste_membres.h"
#include "support/numerote.h"

#include <QtTest>

using namespace liste_membres;

namespace {

// The type is nested under "types_organisation" as a code, and that code is what the rows of
// titres vary.
Json orgListeMembres(const char *type)
{
    return Json{{"id", "o1"}, {"devise_reference", "CDF"}, {"types_organisation", {{"code", type}}}};
}

// The members have no "actif" field, and the tests expect them to count as active. The letter
// follows the number: 1 gives "Membre B" and 26 gives "Membre A".
Json membresListeMembres(int n)
{
    Json m = Json::array();
    for (int i = 1; i <= n; ++i)
        m.push_back(Json{
            {"id", numerote("m", i)}, {"numero", i}, {"nom_complet", std::string("Membre ") + char('A' + i % 26)}});
    return m;
}

} // namespace

class TestListeMembres : public QObject
{
    Q_OBJECT
private slots:
    void titres_data()
    {
        // The rows below give plain literals, which QtTest stores as QString; the columns must
        // therefore be of that type.
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("actifs");
        QTest::addColumn<QString>("cfg");
        QTest::addColumn<QString>("titre");
        // No limit is set in the configuration, so the 25 comes from the type of organisation.
        QTest::newRow("avec sans limite enregistrée") << "avec" << 12 << "{}"
                                                      << "Membres (12 / 25)";
        QTest::newRow("prêteur privé") << "credit_prive" << 3 << "{}"
                                       << "Débiteurs (3)";
        // A maximum of 0 means that no limit is shown; it neither displays "/ 0" nor falls back to
        // 25.
        QTest::newRow("maximum 0") << "avec" << 4 << R"({"regles_groupe":{"membres_max":0}})"
                                   << "Membres (4)";
        QTest::newRow("coopérative avec maximum") << "cooperative" << 2 << R"({"regles_groupe":{"membres_max":40}})"
                                                  << "Membres (2 / 40)";
    }
    void titres()
    {
        QFETCH(QString, type);
        QFETCH(int, actifs);
        QFETCH(QString, cfg);
        QFETCH(QString, titre);
        Json m = membresListeMembres(actifs);
        // This member has left and must not be counted: with 12 active ones the title still says
        // 12, not 13.
        m.push_back(Json{{"id", "x"}, {"numero", 99}, {"nom_complet", "Parti"}, {"actif", false}});
        QCOMPARE(liste_membres::titre(orgListeMembres(u8(type).c_str()), Json{{"m", m}, {"cfg", json::decoder(cfg)}}),
            titre);
        // While loading: no member, the type's limit.
        if (type == QLatin1String("avec") && cfg == QLatin1String("{}"))
            QCOMPARE(liste_membres::titre(orgListeMembres("avec"), Json::object()), QStringLiteral("Membres (0 / 25)"));
    }

    void recherche_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QStringList>("ids");
        // Digits are compared with the whole number, so 2 finds neither 12 nor 20.
        QTest::newRow("2 : le numéro exact seulement") << "2" << QStringList{"m2"};
        // The blanks are trimmed and the case ignored; "ma" may stand inside the name, as in
        // Thomas.
        QTest::newRow("capitales") << "  MA  " << QStringList{"m2", "m12"};
        QTest::newRow("vide") << "" << QStringList{"m2", "m12", "m20"};
    }
    void recherche()
    {
        QFETCH(QString, q);
        QFETCH(QStringList, ids);
        const Json m = Json::array({Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Marie"}},
            Json{{"id", "m12"}, {"numero", 12}, {"nom_complet", "Thomas"}},
            Json{{"id", "m20"}, {"numero", 20}, {"nom_complet", "Jean"}}});
        QStringList r;
        for (const Json &x : m)
            if (garde(x, q))
                r << json::texte(x, "id");
        QCOMPARE(r, ids);
        // The search field appears from seven members on; these two lines hold both sides of that
        // threshold.
        QVERIFY(!rechercheVisible(6));
        QVERIFY(rechercheVisible(7));
    }

    void montants_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("texte");
        QTest::newRow("groupes") << 12500.0 << "12 500 CDF";
        // Halves go up: rounding to the nearest even number would give 2.
        QTest::newRow("moitié vers le haut") << 2.5 << "3 CDF";
        QTest::newRow("millions") << 1234567.4 << "1 234 567 CDF";
        QTest::newRow("zéro") << 0.0 << "0 CDF";
    }
    void montants()
    {
        QFETCH(double, v);
        QFETCH(QString, texte);
        QCOMPARE(montant(v, QStringLiteral("CDF")), texte);
    }

    void lignesDeLaListe()
    {
        // Three members cover the cases: m1 has savings and shares, m2 has left, and m3 waits to
        // be sent and owes a fine. m2 and m3 share the number 2, so the number cannot serve as a
        // key.
        Json b = {
            {"m",
                Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Awa"}, {"telephone", "0810000001"}},
                    Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Deo"}, {"actif", false}},
                    Json{{"id", "m3"}, {"numero", 2}, {"nom_complet", "Esther"}, {"en_attente", true}}})},
            {"mv",
                Json::array({Json{{"id", "v1"}, {"type", "epargne"}, {"montant", 15000}, {"membre_id", "m1"},
                                 {"details", {{"parts", 3}}}},
                    Json{{"id", "v2"}, {"type", "amende_due"}, {"montant", 500}, {"devise_code", "CDF"},
                        {"membre_id", "m3"}}})},
            {"tot", {{"m1", 15000}}}, {"cfg", {{"parts", {{"actif", true}, {"valeur", 5000}}}}},
            {"mods", Json::array({"epargne"})}};
        const DonneesOrg d(b, orgListeMembres("avec"));
        // An empty search keeps the active members, hence two lines out of three. Esther is then
        // at index 1, which the checks below rely on.
        QList<Ligne> l = lignes(d, QString());
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[0].numero, QStringLiteral("1"));
        QCOMPARE(l[0].parts, QStringLiteral("3 part(s)"));
        // The 15 000 agrees with the total under "tot", and the three shares with the details of
        // the movement.
        QCOMPARE(l[0].epargne, QStringLiteral("15 000 CDF"));
        QCOMPARE(l[0].sousTitre(), QStringLiteral("0810000001 · 3 part(s)"));
        // Esther has no phone, but its place is kept, so the text starts with the separator.
        QCOMPARE(l[1].sousTitre(), QStringLiteral(" · 0 part(s) · en attente d'envoi"));
        QCOMPARE(l[1].epargne, QStringLiteral("0 CDF"));
        // The mark says what it stands for: the member's alerts, by their own text.
        QCOMPARE(l[0].pastille, Pastille::Aucune);
        QVERIFY(l[0].alertes.isEmpty());
        QCOMPARE(l[1].pastille, Pastille::Attention);
        // The start of the text is compared, leaving the rest of the alert free to change.
        QVERIFY2(l[1].alertes.startsWith(QStringLiteral("Amendes à payer : 500")), qPrintable(l[1].alertes));

        // Without the share rule or the savings module: neither piece.
        b["cfg"] = Json::object();
        b["mods"] = Json::array({"reunions"});
        // A new DonneesOrg is built because the configuration and the modules have changed. The
        // subtitle then holds the phone alone, with no separator left behind.
        l = lignes(DonneesOrg(b, orgListeMembres("avec")), QString());
        QVERIFY(l[0].parts.isEmpty() && l[0].epargne.isEmpty());
        QCOMPARE(l[0].sousTitre(), QStringLiteral("0810000001"));
    }
};

QTEST_GUILESS_MAIN(TestListeMembres)
#include "tst_liste_membres.moc"
