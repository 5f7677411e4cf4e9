// The figures of the financial situation page from a fixture bundle: the
// grand total in the reference currency or its missing rate, the conversion,
// savings of active and inactive members, shares, loans in progress and
// late, the donors' money line, and residues of decimal sums read as 0.
#include "core/donnees_org.h"
#include "core/horsligne_interne.h"
#include "engine/credits.h"
#include "organisations/situation.h"
#include "support/environnement.h"

#include <QtTest>

namespace {

// CDF is the reference currency, so every expected total in these tests is in CDF.
const Json orgSituation = Json{{"id", "o1"}, {"nom", "AVEC Essai"}, {"devise_reference", "CDF"}};

// Builds one movement with a fresh id. Without a member the key membre_id is left out entirely, as
// for a group expense.
Json mvtSituation(
    const char *type, double montant, const char *devise, const char *membre = nullptr, Json extra = Json::object())
{
    Json m = Json{{"id", u8(horsligne::nouvelId())}, {"type", type}, {"montant", montant}, {"devise_code", devise},
        {"date_mouvement", "2024-04-01"}};
    if (membre)
        m["membre_id"] = membre;
    // Copied last, so a key in extra replaces a default of the same name. The loan tests use it to
    // attach credit_id.
    for (auto &[k, v] : extra.items())
        m[k] = v;
    return m;
}

// Puts movements, loans, modules and settings around three fixed members and assembles them into a
// DonneesOrg. m2 is inactive, which the savings test relies on.
DonneesOrg donneesSituation(Json mouvements, Json credits = Json::array(),
    Json mods = Json::array({"epargne", "credit", "caisse"}), Json cfg = Json::object())
{
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}},
        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Béatrice"}, {"actif", false}},
        Json{{"id", "m3"}, {"numero", 3}, {"nom_complet", "Chantal"}}});
    s["mv"] = std::move(mouvements);
    s["cr"] = std::move(credits);
    s["mods"] = std::move(mods);
    s["cfg"] = std::move(cfg);
    return DonneesOrg(
        horsligne::interne::assembler(QStringLiteral("o1"), std::make_shared<const Json>(s)), orgSituation);
}

// A rate is the value of one unit in the reference currency: with USD at 2800, 10 USD count as
// 28000 CDF.
InfoDevises tableSituation(QStringList codes, QHash<QString, double> taux)
{
    return InfoDevises(std::move(codes), std::move(taux), {{"CDF", 0}, {"USD", 2}}, Json::array());
}

// Cash per currency as the cash engine gives it, for these fixtures.
Json soldes(Lignes mouvements)
{
    // Adds each amount to its currency, counted negative when credits::estSortie says the type is
    // money going out. A currency without movements gets no key.
    Json r = Json::object();
    for (const Valeur m : mouvements) {
        const std::string code = u8(json::texte(m, "devise_code"));
        const double v = json::nombre(m, "montant") * (credits::estSortie(json::texte(m, "type")) ? -1 : 1);
        // The first movement of a currency finds no entry yet and relies on json::nombre reading a
        // missing key as 0. Nothing is rounded here, so decimal residues reach the code under
        // test.
        r[code] = json::nombre(r, code) + v;
    }
    return r;
}

// Derives the cash from the same movements as the bundle, so the two cannot disagree. The clock is
// fixed at 10 May 2024, noon, which keeps the late loans the same whatever day the tests run.
situation::Chiffres calculer(const DonneesOrg &d, const std::optional<InfoDevises> &t, Json argent = Json::object())
{
    return situation::calculer(d, t, soldes(d.mouvements()), argent, QDateTime(QDate(2024, 5, 10), QTime(12, 0)));
}

} // namespace

class TestSituation : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before and cleanup after every test function, and for each data row too,
    // so no row inherits the environment of another.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    // Destroys the environment before the next init builds one; otherwise the new one would be
    // constructed while the old one still existed.
    void cleanup() { m_env.reset(); }

    void fmt_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("texte");
        QTest::newRow("groupes") << 1234567.6 << "1 234 568";
        // Halves round away from zero, on both sides: 2.5 gives 3 and -2.5 gives -3. Rounding to
        // even would give 2 and -2.
        QTest::newRow("demi") << 2.5 << "3";
        QTest::newRow("moins demi") << -2.5 << "-3";
        QTest::newRow("petit") << 999.0 << "999";
        QTest::newRow("zéro") << 0.0 << "0";
    }
    void fmt()
    {
        QFETCH(double, x);
        QFETCH(QString, texte);
        QCOMPARE(orgpage::fmt(x), texte);
    }

    // When present is false the total column is only a filler and is not compared.
    void totalGeneral_data()
    {
        QTest::addColumn<Json>("mouvements");
        QTest::addColumn<bool>("avecTable");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("total");
        const QStringList deux = {"CDF", "USD"};
        // No movement gives a total of 0, which is different from a total that cannot be worked
        // out.
        QTest::newRow("aucun mouvement") << Json::array() << true << deux << true << 0.0;
        // 5000 - 1000 = 4000: amounts already in the reference currency need no rate, so a missing
        // table does no harm.
        QTest::newRow("référence seule, sans table")
            << Json::array({mvtSituation("epargne", 5000, "CDF", "m1"), mvtSituation("depense", 1000, "CDF")}) << false
            << QStringList{"CDF"} << true << 4000.0;
        // 5000 + 10 x 2800 = 33000.
        QTest::newRow("dollars convertis")
            << Json::array({mvtSituation("epargne", 5000, "CDF", "m1"), mvtSituation("epargne", 10, "USD", "m3")})
            << true << deux << true << 33000.0;
        // One amount without a rate removes the whole total; a partial 5000 would be misleading.
        // Without a table the code list holds just the reference.
        QTest::newRow("dollars sans table")
            << Json::array({mvtSituation("epargne", 5000, "CDF", "m1"), mvtSituation("epargne", 10, "USD", "m3")})
            << false << QStringList{"CDF"} << false << 0.0;
        QTest::newRow("euros sans taux") << Json::array(
            {mvtSituation("epargne", 5000, "CDF", "m1"), mvtSituation("epargne", 10, "EUR", "m3")})
                                         << true << deux << false << 0.0;
    }
    void totalGeneral()
    {
        QFETCH(Json, mouvements);
        QFETCH(bool, avecTable);
        QFETCH(QStringList, codes);
        QFETCH(bool, present);
        QFETCH(double, total);
        // Both branches have to yield the same optional type, hence the explicit wrapping of the
        // table.
        const std::optional<InfoDevises> t = avecTable
            ? std::optional<InfoDevises>(tableSituation({"CDF", "USD"}, {{"CDF", 1.0}, {"USD", 2800.0}}))
            : std::nullopt;
        const situation::Chiffres c = calculer(donneesSituation(mouvements), t);
        QCOMPARE(c.codes, codes);
        QCOMPARE(c.total.has_value(), present);
        if (present)
            QCOMPARE(*c.total, total);
    }

    void conversion()
    {
        const DonneesOrg d = donneesSituation(
            Json::array({mvtSituation("epargne", 28000, "CDF", "m1"), mvtSituation("epargne", 10, "USD", "m3")}));
        // 28000 + 10 x 2800 = 56000 CDF, and 56000 / 2800 = 20 USD. The currency proposed first is
        // the one that is not the reference.
        const situation::Chiffres c = calculer(d, tableSituation({"CDF", "USD"}, {{"CDF", 1.0}, {"USD", 2800.0}}));
        QCOMPARE(situation::deviseProposee(c), QStringLiteral("USD"));
        QCOMPARE(*situation::converti(c, "USD"), 20.0);
        QCOMPARE(*situation::converti(c, "CDF"), 56000.0);
        // Choosing another currency changes only the converted amount.
        QCOMPARE(*c.total, 56000.0);
        // One code in the table: the reference is proposed, no second currency to offer.
        const situation::Chiffres seul =
            calculer(donneesSituation(Json::array({mvtSituation("epargne", 500, "CDF", "m1")})),
                tableSituation({"CDF"}, {{"CDF", 1.0}}));
        QCOMPARE(seul.codes.size(), 1);
        QCOMPARE(situation::deviseProposee(seul), QStringLiteral("CDF"));
        QCOMPARE(*seul.total, 500.0);
        // Without a table there is never a conversion.
        QVERIFY(!situation::converti(calculer(d, std::nullopt), "USD"));
    }

    void epargneEtParts()
    {
        const Json cfg = Json{{"parts", {{"actif", true}, {"valeur", 1000}, {"min", 1}, {"max", 5}}}};
        // m1 has 3000 - 500 = 2500, the inactive m2 has 2000 and m3 has 1000, together 5500.
        const DonneesOrg d = donneesSituation(
            Json::array({mvtSituation("epargne", 3000, "CDF", "m1"), mvtSituation("epargne", 2000, "CDF", "m2"),
                mvtSituation("retrait", 500, "CDF", "m1"), mvtSituation("epargne", 1000, "CDF", "m3")}),
            Json::array(), Json::array({"epargne"}), cfg);
        const situation::Chiffres c = calculer(d, std::nullopt);
        // The inactive member's savings count in the total, not in the ring.
        QCOMPARE(c.epargneTotale, 5500.0);
        // One figure per active member, in member order: m1, then m3.
        QCOMPARE(c.epargnesActifs, (QList<double>{2500.0, 1000.0}));
        QVERIFY(c.parts.has_value());
        // The default settings hold no "parts" entry, so there is no share figure at all rather
        // than one of zero.
        QVERIFY(!calculer(donneesSituation(Json::array()), std::nullopt).parts.has_value());
    }

    void credits()
    {
        // The loans differ only in id, status and due date, so these alone decide how each is
        // counted.
        auto pret = [](const char *id, const char *statut, const char *echeance) {
            return Json{{"id", id}, {"membre_id", "m1"}, {"capital", 10000}, {"taux", 10}, {"periodicite", "mensuel"},
                {"date_octroi", "2024-01-01"}, {"echeance", echeance}, {"statut", statut}, {"devise_code", "CDF"}};
        };
        // Seen from 10 May, c1 is settled, c2 is past its due date and c3 runs until December. c4
        // has the same dates and status as c3, so only its repayments can take it out of the
        // count.
        const Json cr = Json::array({pret("c1", "solde", "2024-02-01"), pret("c2", "en_cours", "2024-02-01"),
            pret("c3", "en_cours", "2024-12-01"), pret("c4", "en_cours", "2024-12-01")});
        // c4 is fully repaid: no balance left.
        const Json mv =
            Json::array({mvtSituation("remboursement_capital", 10000, "CDF", "m1", Json{{"credit_id", "c4"}}),
                mvtSituation("remboursement_interet", 1000, "CDF", "m1", Json{{"credit_id", "c4"}})});
        const situation::Chiffres c = calculer(donneesSituation(mv, cr), std::nullopt);
        // c2 and c3 are in progress. A late loan still counts as in progress, so c2 is in both
        // figures.
        QCOMPARE(c.enCours, 2);
        QCOMPARE(c.enRetard, 1);
        QVERIFY(c.dus.contains("CDF"));
        // A floor, not an exact sum: two loans of 10000 with at least 10 % interest each make
        // 22000.
        QVERIFY(json::nombre(c.dus, "CDF") >= 22000);
    }

    // What is left is received - used + income - repaid: 100000 - 30000 + 0 - 5000 = 65000 in CDF,
    // and 12.50 in USD from income alone.
    void bailleurs()
    {
        const Json argent = Json{{"CDF", {{"recu", 100000}, {"utilise", 30000}, {"revenu", 0}, {"rembourse", 5000}}},
            {"USD", {{"recu", 0}, {"utilise", 0}, {"revenu", 12.5}, {"rembourse", 0}}}};
        const situation::Chiffres c =
            calculer(donneesSituation(Json::array({mvtSituation("epargne", 7000, "CDF", "m1")})), std::nullopt, argent);
        QCOMPARE(c.bailleurs.size(), 2);
        const situation::Bailleurs b = c.bailleurs[0].second;
        QCOMPARE(b.reste(), 65000.0);
        // Income and repayment are left out of the line when they are 0, while received and used
        // are shown even at 0,00. The last argument is the number of decimals.
        QCOMPARE(situation::ligneBailleurs("CDF", b, 0),
            QStringLiteral("CDF : reçu 100 000 · utilisé 30 000 · remboursé 5 000 · reste 65 000"));
        QCOMPARE(situation::ligneBailleurs("USD", c.bailleurs[1].second, 2),
            QStringLiteral("USD : reçu 0,00 · utilisé 0,00 · revenu des crédits 12,50 · reste 12,50"));
        // The cash is the 7000 saved and nothing else; the donors' amounts are not added to it.
        // value(0) gives a default pair on an empty list, so a missing entry fails the comparison
        // instead of reading out of range.
        QCOMPARE(c.caisse.value(0).second, 7000.0);
    }

    // Residues of decimal sums are 0: the cash, the total and the donors'
    // money left never show "-0,00" nor count below 0.
    void residus()
    {
        // In doubles 0.3 - 0.2 - 0.1 is about -2.8e-17, not 0, so the raw cash is slightly
        // negative.
        const Json mv = Json::array({mvtSituation("epargne", 0.3, "CDF", "m1"),
            mvtSituation("retrait", 0.2, "CDF", "m1"), mvtSituation("retrait", 0.1, "CDF", "m1")});
        // 0.1 + 0.2 is a little more than 0.3, which would leave about -5.6e-17 of the donors'
        // money.
        const Json argent = Json{{"CDF", {{"recu", 0.3}, {"utilise", 0.1 + 0.2}, {"revenu", 0}, {"rembourse", 0}}}};
        const situation::Chiffres c = calculer(donneesSituation(mv), std::nullopt, argent);
        QCOMPARE(c.caisse.value(0).second, 0.0);
        // -0.0 equals 0.0 in a comparison, so only the sign bit shows whether a minus sign could
        // still be printed.
        QVERIFY(!std::signbit(c.caisse.value(0).second));
        QVERIFY(c.total && *c.total == 0.0 && !std::signbit(*c.total));
        QCOMPARE(c.bailleurs[0].second.reste(), 0.0);
        QVERIFY(!std::signbit(c.bailleurs[0].second.reste()));
        QCOMPARE(situation::ligneBailleurs("CDF", c.bailleurs[0].second, 2),
            QStringLiteral("CDF : reçu 0,30 · utilisé 0,30 · reste 0,00"));
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_MAIN(TestSituation)
#include "tst_situation.moc"
