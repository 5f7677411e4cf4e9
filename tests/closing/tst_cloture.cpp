/*
 * Checks the closing of a savings cycle by computing sections, one per currency, from small JSON
 * bundles and comparing them with amounts worked out by hand. The helpers build members, movements
 * and bundles, and the section helper runs each calculation twice, over the raw rows and through
 * DonneesOrg, which must agree. Later tests take finished sections and check what is derived from
 * them: share value, consolidation into one currency, equivalents and text. Section amounts are
 * whole numbers in the currency's smallest unit, so 620.00 at two decimals is 62000. The clock is
 * fixed, which keeps lateness the same on any day.
 */
#include "closing/cloture.h"
#include "core/donnees_org.h"

#include "engine/credits.h"
#include "engine/devises.h"
#include "support/numerote.h"

#include <QtTest>

// Makes the list usable as a column type in the test tables of deduction and partage.
Q_DECLARE_METATYPE(QList<qint64>)

namespace {

// Lateness is measured from this moment: a loan due on 20 April 2024 is 20 days late. Moving the
// date would change the late interest expected in deduction.
const QDateTime maintenant(QDate(2024, 5, 10), QTime(12, 0));

// The active flag is written only when it is false, so the ordinary members also check that a
// missing flag counts as active.
Json membre(const char *id, int numero, bool actif = true)
{
    Json m = {{"id", id}, {"numero", numero}, {"nom_complet", std::string("Membre ") + id}};
    if (!actif)
        m["actif"] = false;
    return m;
}

// Without a member or details the key is left out altogether rather than set to null. Details may
// be any JSON value, which lets tests pass a plain text where an object is expected.
Json mv(const char *type, double montant, const char *membre = nullptr, const char *devise = "CDF",
    const char *date = "2024-03-01", Json details = nullptr)
{
    Json m = {{"type", type}, {"montant", montant}, {"devise_code", devise}, {"date_mouvement", date}};
    if (membre)
        m["membre_id"] = membre;
    if (!details.is_null())
        m["details"] = details;
    return m;
}

Json bundle(Json membres, Json mouvements, Json prets = Json::array(), Json cfg = Json::object())
{
    return {{"m", membres}, {"mv", mouvements}, {"cr", prets}, {"cfg", cfg}};
}

// Computes one section with CDF as the reference currency. With the default of 0 decimals, the
// amounts compared are the same numbers as in the movements.
SectionCloture section(const Json &b, const char *devise = "CDF", int decimales = 0)
{
    const ConfigParts parts = ConfigParts::de(json::champ(b, "cfg"));
    const SectionCloture r =
        cloture::calculerSection(QString::fromUtf8(devise), decimales, b, parts, QStringLiteral("CDF"), maintenant);
    // Through a bundle, which reads its loans once: the same section.
    const DonneesOrg d(b, Json::object());
    // qFail records the failure but does not leave the function, so the section is still returned
    // and the caller's own checks run as well.
    if (!(cloture::calculerSection(
              QString::fromUtf8(devise), d, [decimales](const QString &) { return decimales; }, parts,
              QStringLiteral("CDF"), maintenant)
            == r))
        QTest::qFail("the bundle's section differs from the rows'", __FILE__, __LINE__);
    return r;
}

// One section per code, each holding one member's expected cash: 2,000 in
// CDF, 2.00 in any other currency.
QList<SectionCloture> sectionsDe(const QStringList &devises, const InfoDevises &d)
{
    QList<SectionCloture> sections;
    for (const QString &code : devises) {
        SectionCloture s;
        s.devise = code;
        s.decimales = d.decimalesDe(code);
        // Both amounts are in smallest units, so they mean 2,000 and 2.00 only if the table gives
        // CDF 0 decimals and the others 2. The tests that call this pass a table with CDF set to
        // 0.
        s.argentAttendu = code == u"CDF" ? 2000 : 200;
        // The only amount set on the line is what the member is to receive, equal to the section's
        // cash. That is why consolider can expect the same total for the box and for m1.
        s.lignes.append({Json{{"id", "m1"}}, 0, 0, 0, 0, 0, s.argentAttendu, 0});
        sections.append(s);
    }
    return sections;
}

} // namespace

class TestCloture : public QObject
{
    Q_OBJECT
private slots:
    // Debts are taken from savings capital first, then interest, late
    // interest and the other debts (penalty, fees, fines).
    void deduction_data()
    {
        QTest::addColumn<double>("epargne");
        QTest::addColumn<QList<qint64>>("paye"); // capital, intérêt, retard, autre
        QTest::addColumn<qint64>("surplus");
        // The debts are 300, 100, 50 and 200, or 650 in all. Savings of 500 cover the first three
        // and leave 50 for the last, so 150 stays owed.
        QTest::newRow("500") << 500.0 << QList<qint64>{300, 100, 50, 50} << qint64(0);
        QTest::newRow("350 : capital puis intérêt") << 350.0 << QList<qint64>{300, 50, 0, 0} << qint64(0);
        QTest::newRow("1000 : tout payé") << 1000.0 << QList<qint64>{300, 100, 50, 200} << qint64(350);
        // A negative figure stands for a withdrawal without savings: the line shows savings of 0,
        // nothing is deducted and the whole 650 stays due.
        QTest::newRow("retraits plus grands") << -10.0 << QList<qint64>{0, 0, 0, 0} << qint64(0);
    }
    void deduction()
    {
        QFETCH(double, epargne);
        QFETCH(QList<qint64>, paye);
        QFETCH(qint64, surplus);
        // Loan of 1 000 at 10 %: 700 repaid before the due day, 20 days late
        // (1 period): late interest 16,67 % of 300 = 50, fixed penalty 20;
        // plus 180 of unpaid fines. Debts: 300, 100, 50 and 200.
        Json pret = {{"id", "c1"}, {"membre_id", "m1"}, {"devise_code", "CDF"}, {"capital", 1000}, {"taux", 10},
            {"date_octroi", "2024-03-01"}, {"echeance", "2024-04-20"}, {"statut", "en_cours"},
            {"garantie", {{"taux_retard", 16.67}, {"penalite_mode", "fixe"}, {"penalite", 20}}}};
        // The repayment is written out because the mv helper has no loan id. It names the loan and
        // no member, so it is tied to m1 only through c1.
        Json mouvements = Json::array({mv("amende_due", 180, "m1"),
            {{"type", "remboursement_capital"}, {"montant", 700}, {"credit_id", "c1"}, {"devise_code", "CDF"},
                {"date_mouvement", "2024-04-01"}}});
        // The sign chooses the type and the amount stays positive: −10 becomes a withdrawal of 10.
        mouvements.push_back(mv(epargne >= 0 ? "epargne" : "retrait", std::abs(epargne), "m1"));
        const SectionCloture s = section(bundle(Json::array({membre("m1", 1)}), mouvements, Json::array({pret})));
        QCOMPARE(s.lignes.size(), 1);
        const LigneCloture &l = s.lignes[0];
        QCOMPARE(l.epargne, qint64(std::max(epargne, 0.0)));
        QCOMPARE(l.deduit, paye[0] + paye[1] + paye[2] + paye[3]);
        QCOMPARE(l.resteDu, 650 - l.deduit);
        QCOMPARE(s.interetsDeduits, paye[1] + paye[2]);
        QCOMPARE(s.penalitesDeduites, paye[3]);
        QCOMPARE(s.encoursCredit, 300);
        // Once the loan is late, all of its remaining capital is at risk, 1,000 − 700 = 300,
        // whatever the savings then pay off.
        QCOMPARE(s.portefeuilleARisque, 300);
        QCOMPARE(s.creditsEnRetard, 1);
        QCOMPARE(s.beneficesAPartager, paye[1] + paye[2] + paye[3]);
        // The only member gets the profit back; the capital paid is no profit.
        QCOMPARE(l.aPercevoir, surplus + s.beneficesAPartager);
    }

    // Largest remainder, the earlier position taking a tie; nothing shared
    // when the weights add up to 0.
    void partage_data()
    {
        QTest::addColumn<QList<qint64>>("epargnes");
        QTest::addColumn<qint64>("amendes");
        QTest::addColumn<QList<qint64>>("parts");
        // Each exact part is 33.33, so 33 is given three times and the one unit left goes to the
        // first of the equal remainders.
        QTest::newRow("100 sur 1, 1, 1") << QList<qint64>{1, 1, 1} << qint64(100) << QList<qint64>{34, 33, 33};
        QTest::newRow("10 sur 5 et 0") << QList<qint64>{5, 0} << qint64(10) << QList<qint64>{10, 0};
        QTest::newRow("poids nuls : rien") << QList<qint64>{0, 0} << qint64(10) << QList<qint64>{0, 0};
        // The exact parts are 1.4, 2.1 and 3.5. Rounded down they make 6, and the missing unit
        // goes to the largest remainder, which turns 3 into 4.
        QTest::newRow("7 sur 2, 3, 5") << QList<qint64>{2, 3, 5} << qint64(7) << QList<qint64>{1, 2, 4};
    }
    void partage()
    {
        QFETCH(QList<qint64>, epargnes);
        QFETCH(qint64, amendes);
        QFETCH(QList<qint64>, parts);
        // The fine names no member, so it feeds the profit to share without becoming anyone's debt
        // or lowering anyone's savings.
        Json membres = Json::array(), mouvements = Json::array({mv("sanction", double(amendes))});
        for (int i = 0; i < epargnes.size(); ++i) {
            const std::string id = numerote("m", i);
            membres.push_back(membre(id.c_str(), i + 1));
            // A member with a weight of 0 gets no savings movement but still has a line, with a
            // part of 0.
            if (epargnes[i] > 0)
                mouvements.push_back(mv("epargne", double(epargnes[i]), id.c_str()));
        }
        const SectionCloture s = section(bundle(membres, mouvements));
        QCOMPARE(s.beneficesAPartager, amendes);
        QList<qint64> r;
        for (const LigneCloture &l : s.lignes)
            r << l.partBenefices;
        QCOMPARE(r, parts);
    }

    // Shares are counted from the reference currency's savings only, plus
    // explicit share counts whatever their currency.
    void partsDeLaDeviseDeReference()
    {
        const Json cfg = {{"parts", {{"actif", true}, {"valeur", 1000}}}};
        const Json mouvements =
            Json::array({mv("epargne", 4500, "m1"), mv("epargne", 600, "m1", "USD"), mv("epargne", 1000, "m2"),
                mv("epargne", 20, "m2", "USD", "2024-03-01", {{"parts", 2}}), mv("sanction", 100)});
        const Json b = bundle(Json::array({membre("m1", 1), membre("m2", 2)}), mouvements, Json::array(), cfg);
        const SectionCloture cdf = section(b);
        QVERIFY(cdf.parParts);
        // For m1, 4,500 CDF at 1,000 a share makes 4 whole shares, and the 600 USD add none. For
        // m2, 1,000 CDF makes 1 and the explicit count on the USD row adds 2.
        QCOMPARE(cdf.lignes[0].parts, 4);
        QCOMPARE(cdf.lignes[1].parts, 3);
        QCOMPARE(cdf.totalParts, 7);
        const SectionCloture usd = section(b, "USD", 2);
        // The USD section is not shared by shares at all, yet its savings are complete: 600 + 20 =
        // 620.00, or 62000 at two decimals.
        QVERIFY(!usd.parParts);
        QCOMPARE(usd.totalParts, 0);
        QCOMPARE(usd.epargneTotale, 62000);
    }

    void totauxDuCycle()
    {
        const Json cfg = {{"cycle_debut", "2024-02-01T00:00:00"}};
        const Json mouvements = Json::array({
            mv("epargne", 1000, "m1"),
            mv("epargne", 1000, "m2"), // m2 inactive: not in savings
            mv("epargne", 500, "m1", "CDF", "2024-01-15"), // before the cycle
            {{"type", "epargne"}, {"montant", 50}, {"membre_id", "m1"}, {"devise_code", "CDF"}}, // no date
            mv("depense", 30, nullptr, "CDF", "2024-03-01", {{"motif", "Deuil"}, {"sur_amendes", 30}}),
            mv("depense", 20),
            mv("depense", 5, nullptr, "CDF", "2024-03-01", Json("x")),
            mv("sanction", 10),
            mv("penalite", 15),
            mv("remboursement_interet", 40),
            mv("interet_retard", 2),
            mv("solidarite", 60),
            mv("decaissement_credit", 100),
            mv("transfert_entree", 70),
            mv("autre", 9),
            mv("frais_credit", 4),
            mv("epargne", 3, "m1", "USD"),
        });
        const SectionCloture s =
            section(bundle(Json::array({membre("m1", 1), membre("m2", 2, false)}), mouvements, Json::array(), cfg));
        // Member savings keep only the 1,000 of m1: the inactive member, the January row, the
        // undated row and the USD row are all left out.
        QCOMPARE(s.epargneTotale, 1000);
        QCOMPARE(s.lignes.size(), 1);
        // Totals by type follow the movements and not the members, so the 1,000 of the inactive m2
        // counts here: two rows, 2,000 in all.
        QCOMPARE(s.duType(QStringLiteral("epargne")), (QPair<qint64, qint64>(2, 2000)));
        QCOMPARE(s.parType.first().first, QStringLiteral("epargne"));
        // An expense without details and one whose details are a plain text both fall under
        // "Autre", 20 + 5 = 25.
        QCOMPARE(s.depensesParMotif, (QList<QPair<QString, qint64>>{{"Deuil", 30}, {"Autre", 25}}));
        QCOMPARE(s.creditsAccordes, 1);
        QCOMPARE(s.interetsEncaisses, 42);
        // Fines and penalties bring in 10 + 15 = 25, and the expense charged to them takes 30. The
        // result may go below zero, and it then lowers the profit: 42 − 5 = 37.
        QCOMPARE(s.amendesNettes, -5);
        QCOMPARE(s.beneficesAPartager, 37);
        QCOMPARE(s.solidariteAPartager, 60);
        // Every date; transfers, "autre" and dossier fees left out.
        QCOMPARE(s.argentAttendu, 1000 + 1000 + 500 + 50 - 55 + 25 + 42 + 60 - 100);
        QCOMPARE(cloture::lignesInterets(s).size(), 4);
        // The bold last row totals ordinary interest, late interest and the penalty, 40 + 2 + 15 =
        // 57. The sanction of 10 is not part of it.
        QCOMPARE(cloture::lignesInterets(s).last().valeur, QStringLiteral("57 CDF"));
        QVERIFY(cloture::lignesInterets(s).last().gras);
    }

    void sectionsDeLOrganisation()
    {
        const Json b = bundle(Json::array(),
            Json::array({mv("epargne", 1, "m1", "USD"), mv("epargne", 1, "m1", "CDF"), mv("epargne", 1, "m1", "EUR")}),
            Json::array({{{"devise_code", "AOA"}, {"statut", "solde"}}}));
        // The reference comes first and the others follow in alphabetical order. AOA is there only
        // because of a loan, and a settled one is enough.
        QCOMPARE(cloture::devisesSections(b, QStringLiteral("CDF")), (QStringList{"CDF", "AOA", "EUR", "USD"}));
        // A reference currency that no movement or loan uses gets no section of its own.
        QCOMPARE(cloture::devisesSections(b, QStringLiteral("XAF")), (QStringList{"AOA", "CDF", "EUR", "USD"}));
        const InfoDevises d({"CDF", "USD"}, {{"CDF", 1.0}, {"USD", 2800.0}}, {{"CDF", 0}}, Json::array());
        const QList<SectionCloture> s = cloture::sections(b, &d, QStringLiteral("CDF"), maintenant);
        QCOMPARE(cloture::sections(DonneesOrg(b, Json::object()), &d, QStringLiteral("CDF"), maintenant), s);
        QCOMPARE(s.size(), 4);
        QCOMPARE(s[0].decimales, 0);
        // USD has no entry in the table of decimals, so it falls back to 2, while CDF follows its
        // explicit 0.
        QCOMPARE(s[3].decimales, 2);
        QVERIFY(s[1].lignes.isEmpty());
    }

    // Every section through the bundle (its typed columns and what the
    // closing reads beyond them, as Json rows and as a block of rows) is the
    // one over the rows: damaged rows, texts where numbers are expected,
    // types the columns do not name, shares and fines in every form.
    void memesSectionsQueLesLignes_data()
    {
        QTest::addColumn<Json>("bundle");
        // The last member has a number for an id, to be matched by movements whose membre_id is
        // the number 7. An inactive member is included as well.
        const Json membres = Json::array({membre("m1", 1), membre("m2", 2), membre("m3", 3, false),
            Json{{"id", 7}, {"numero", 4}, {"nom_complet", "Sept"}}});
        const Json pret = {{"id", "c1"}, {"membre_id", "m2"}, {"devise_code", "CDF"}, {"capital", 1000}, {"taux", 10},
            {"date_octroi", "2024-03-01"}, {"echeance", "2024-04-20"}, {"statut", "en_cours"},
            {"garantie", {{"taux_retard", 16.67}, {"penalite_mode", "fixe"}, {"penalite", 20}}}};
        // Some amounts sit on rounding edges. The fines of m2 in CDF come to 20.5 after adding 0.1
        // and 0.2 and removing 0.3. In USD, at the 4 decimals used below, three times 0.00006
        // gives 2 units if summed first but 3 if each is rounded first. Both ways of reading must
        // round at the same point.
        Json abimes = Json::array({mv("epargne", 4500, "m1"), mv("retrait", 700, "m1"), mv("epargne", 3000, "m2"),
            mv("epargne", 10, "m2", "USD"), mv("amende_due", 180, "m1"), mv("amende_due", 20.5, "m2"),
            mv("amende_annulee", 80, "m1"), mv("amende_due", 0.1, "m2"), mv("amende_due", 0.2, "m2"),
            mv("amende_annulee", 0.3, "m2"), mv("amende_due", 5, "m1", "USD"), mv("amende_due", 0.00006, "m2", "USD"),
            mv("amende_due", 0.00006, "m2", "USD"), mv("amende_due", 0.00006, "m2", "USD"),
            mv("sanction", 50, "m1", "CDF", "2024-03-02", {{"dette", true}}), mv("sanction", 30, "m2"),
            mv("depense", 12, nullptr, "CDF", "2024-03-01", {{"motif", "Deuil"}, {"sur_solidarite", 10}}),
            mv("depense", 8, nullptr, "CDF", "2024-03-01", {{"motif", 4}, {"sur_amendes", "3"}}),
            mv("depense", 6, nullptr, "CDF", "2024-03-01", Json("pas une carte")), mv("cotisation_speciale", 9),
            mv("transfert_special", 11), mv("autre", 2), mv("solidarite", 60), mv("remboursement_interet", 40),
            mv("interet_retard", 2), mv("penalite", 15), mv("decaissement_credit", 1000),
            mv("remboursement_capital", 700), mv("epargne", 500, "m1", "CDF", "2024-01-15"), mv("epargne", 25, "m3")});
        // The helper takes only text for the member, date, currency and type, so the rows with a
        // wrong or missing value are altered after they are built.
        Json x = mv("epargne", 300);
        x["membre_id"] = 7;
        abimes.push_back(x);
        x = mv("amende_due", 40);
        x["membre_id"] = 7;
        abimes.push_back(x);
        x = mv("epargne", 90, "m2");
        x["date_mouvement"] = 20240301;
        abimes.push_back(x);
        x = mv("epargne", 70, "m2");
        x.erase("date_mouvement");
        abimes.push_back(x);
        x = mv("epargne", 0, "m1");
        x["montant"] = "100";
        abimes.push_back(x);
        x = mv("penalite", 4);
        x["devise_code"] = 5;
        abimes.push_back(x);
        x = mv("solidarite", 3);
        x["devise_code"] = nullptr;
        abimes.push_back(x);
        x = mv("remboursement_interet", 1);
        x["type"] = 4;
        abimes.push_back(x);
        // This entry is not even an object, so code that reads fields without checking the kind of
        // row would stumble here.
        abimes.push_back(Json("pas une ligne"));
        QTest::newRow("lignes abîmées, sans début de cycle") << bundle(membres, abimes, Json::array({pret}));
        QTest::newRow("lignes abîmées, cycle commencé")
            << bundle(membres, abimes, Json::array({pret}), {{"cycle_debut", "2024-02-01T00:00:00"}});
        QTest::newRow("début de cycle en nombre")
            << bundle(membres, abimes, Json::array({pret}), {{"cycle_debut", 20240301}});

        const Json parts = {{"parts", {{"actif", true}, {"valeur", 1000}}}, {"cycle_debut", "2024-02-01"}};
        // Share counts come in awkward forms: on a USD row, fractional, as text, on a withdrawal
        // and before the cycle. The 999.5 falls just short of one share at 1,000.
        Json enParts = Json::array({mv("epargne", 4500, "m1"), mv("epargne", 600, "m1", "USD"),
            mv("epargne", 20, "m2", "USD", "2024-03-01", {{"parts", 2}}),
            mv("epargne", 1, "m2", "CDF", "2024-03-01", {{"parts", 1.7}}),
            mv("retrait", 1, "m2", "CDF", "2024-03-01", {{"parts", 1}}), mv("retrait", 1500, "m1"),
            mv("epargne", 2000, "m2", "CDF", "2024-01-01", {{"parts", 5}}), mv("epargne", 999.5, "m2"),
            mv("epargne", 1, "m1", "CDF", "2024-03-01", {{"parts", "3"}}), mv("sanction", 100)});
        x = mv("epargne", 2500);
        x["membre_id"] = 7;
        enParts.push_back(x);
        QTest::newRow("parts") << bundle(membres, enParts, Json::array({pret}), parts);
    }
    // No amount is stated for what a damaged row is worth; the test requires only that each way of
    // reading gives the same sections. A change in how such rows count must therefore reach all of
    // them together.
    void memesSectionsQueLesLignes()
    {
        QFETCH(Json, bundle);
        const InfoDevises d({"CDF", "USD"}, {{"CDF", 1.0}, {"USD", 2800.0}}, {{"CDF", 0}, {"USD", 4}}, Json::array());
        const QList<SectionCloture> lignes = cloture::sections(bundle, &d, QStringLiteral("CDF"), maintenant);
        // Guards against an empty success: the data holds at least CDF and USD, so two empty lists
        // cannot pass as equal.
        QVERIFY(lignes.size() >= 2);
        const DonneesOrg enJson(bundle, Json::object());
        QCOMPARE(cloture::sections(enJson, &d, QStringLiteral("CDF"), maintenant), lignes);
        // Again from what the bundle kept.
        QCOMPARE(cloture::sections(enJson, &d, QStringLiteral("CDF"), maintenant), lignes);

        // The movements as a block of rows, as the store gives them.
        const auto bloc = std::make_shared<const Json>(compact::enBloc(bundle["mv"]));
        // The views refer to rows inside the block, so the block has to outlive them; it is held
        // by a shared pointer that is also handed to the assembled data.
        std::vector<Valeur> vues;
        for (const Valeur v : Lignes(*bloc))
            vues.push_back(v);
        Json autres = bundle;
        // With the movements removed from the remaining JSON, the sections can find them only
        // through the block.
        autres.erase("mv");
        const DonneesOrg enBloc(
            std::make_shared<const DonneesAssemblees>(bloc, std::vector<Json>(), vues, vues, autres), Json::object());
        // This bundle is prepared ahead of the calculation, whereas enJson went straight to it;
        // the sections must be the same either way.
        cloture::preparer(enBloc);
        QCOMPARE(cloture::sections(enBloc, &d, QStringLiteral("CDF"), maintenant), lignes);
    }

    void valeurPartEtPourcentage()
    {
        SectionCloture s;
        s.epargneTotale = 1000;
        s.beneficesAPartager = 251;
        s.totalParts = 2;
        // Savings and profit together are 1,251. Over 2 shares that is 625.5, rounded up to 626,
        // and over 3 it is exactly 417. Zero shares give 0 instead of a division by zero.
        QCOMPARE(cloture::valeurPart(s), 626);
        s.totalParts = 3;
        QCOMPARE(cloture::valeurPart(s), 417);
        s.totalParts = 0;
        QCOMPARE(cloture::valeurPart(s), 0);
        QCOMPARE(cloture::_pct(1, 3), QStringLiteral("33,3 %"));
        QCOMPARE(cloture::_pct(2, 3), QStringLiteral("66,7 %"));
        QCOMPARE(cloture::_pct(5, 5), QStringLiteral("100,0 %"));
        // 1 out of 400 is 0.25 %, and the half goes up to 0.3. A total of 0 gives a plain "0 %"
        // without a decimal.
        QCOMPARE(cloture::_pct(1, 400), QStringLiteral("0,3 %"));
        QCOMPARE(cloture::_pct(0, 0), QStringLiteral("0 %"));
        s.devise = QStringLiteral("CDF");
        s.decimales = 2;
        QCOMPARE(s.n(123456), QStringLiteral("1 234,56 CDF"));
    }

    void consolider_data()
    {
        QTest::addColumn<QStringList>("devises");
        QTest::addColumn<QString>("cible");
        QTest::addColumn<std::optional<double>>("total");
        // EUR has no rate, so there is no total at all, rather than one that silently leaves the
        // euros out.
        QTest::newRow("un taux manquant") << QStringList{"CDF", "EUR"} << "CDF" << std::optional<double>();
        QTest::newRow("tous les taux") << QStringList{"CDF", "USD"} << "CDF" << std::optional<double>(2000 + 2 * 2800);
        // Money already in the target currency needs no rate, so EUR into EUR works even though
        // EUR has none.
        QTest::newRow("déjà dans la cible") << QStringList{"EUR"} << "EUR" << std::optional<double>(2);
        QTest::newRow("vers une devise") << QStringList{"USD", "CDF"} << "USD"
                                         << std::optional<double>(2 + 2000.0 / 2800);
    }
    void consolider()
    {
        QFETCH(QStringList, devises);
        QFETCH(QString, cible);
        QFETCH(std::optional<double>, total);
        const InfoDevises d({"CDF", "USD", "EUR"}, {{"CDF", 1.0}, {"USD", 2800.0}}, {{"CDF", 0}}, Json::array());
        const QList<SectionCloture> sections = sectionsDe(devises, d);
        const Consolide c = cloture::consolider(sections, &d, cible);
        // Two results agree when both are absent, or when both exist and differ by less than 0.01.
        // The tolerance is needed for divisions such as 2,000 / 2,800.
        const auto pres = [](std::optional<double> a, std::optional<double> b) {
            return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 0.01);
        };
        QVERIFY(pres(c.totalCaisse, total));
        QVERIFY(pres(c.aPercevoirDe(QStringLiteral("m1")), total));
        // The member appears in every section but must be merged by id into a single entry.
        QCOMPARE(c.membresParId.size(), 1);
        // Without a currency table, and with a target that none of the sections uses, no total can
        // be formed.
        QVERIFY(!cloture::consolider(sections, nullptr, QStringLiteral("GBP")).totalCaisse);
        const auto dec = [](const QString &) { return 2; };
        QCOMPARE(cloture::_m(c.totalCaisse, cible, dec),
            total ? credits::fmtd(*total, 2) + u' ' + cible : QStringLiteral("taux manquant"));
    }

    // The total in the other currencies: every one when the money is in
    // several (a missing rate said), only those with a rate when it is in
    // one (a currency merely listed says nothing).
    void equivalents_data()
    {
        QTest::addColumn<QStringList>("table"); // empty: no table
        QTest::addColumn<QStringList>("devises");
        QTest::addColumn<QStringList>("lignes");
        QTest::newRow("une devise, seule dans la table") << QStringList{"CDF"} << QStringList{"CDF"} << QStringList{};
        QTest::newRow("une devise, une autre listée sans taux")
            << QStringList{"CDF", "EUR"} << QStringList{"CDF"} << QStringList{};
        // 2,000 CDF at 2,800 to the dollar is 0.714, shown as 0,71. EUR is listed without a rate
        // and gives no row, since all the money is in CDF.
        QTest::newRow("une devise, une autre avec son taux")
            << QStringList{"CDF", "USD", "EUR"} << QStringList{"CDF"} << QStringList{"0,71 USD"};
        QTest::newRow("une devise, sans table") << QStringList{} << QStringList{"CDF"} << QStringList{};
        // The two boxes make 2 + 0.714 = 2.71 USD. Now that the money is in two currencies, EUR
        // gets a row too, saying that its rate is missing.
        QTest::newRow("deux devises, tous les taux") << QStringList{"CDF", "USD", "EUR"} << QStringList{"CDF", "USD"}
                                                     << QStringList{"2,71 USD", "taux manquant"};
        // The euros held cannot be converted, so the overall total is unknown in every currency
        // and even the USD row has no amount.
        QTest::newRow("deux devises, un taux manquant") << QStringList{"CDF", "USD", "EUR"} << QStringList{"CDF", "EUR"}
                                                        << QStringList{"taux manquant", "taux manquant"};
        QTest::newRow("deux devises, sans table")
            << QStringList{} << QStringList{"CDF", "USD"} << QStringList{"taux manquant"};
    }
    void equivalents()
    {
        QFETCH(QStringList, table);
        QFETCH(QStringList, devises);
        QFETCH(QStringList, lignes);
        const InfoDevises d(table, {{"CDF", 1.0}, {"USD", 2800.0}}, {{"CDF", 0}}, Json::array());
        const QList<SectionCloture> sections = sectionsDe(devises, d);
        QStringList vues;
        // An empty table column stands for having no table, so a null pointer is passed instead of
        // an empty table.
        for (const LigneDoc &l :
            cloture::equivalents(sections, table.isEmpty() ? nullptr : &d, QStringLiteral("CDF"))) {
            QCOMPARE(l.libelle, QStringLiteral("Ce qui équivaut à"));
            vues << l.valeur;
        }
        QCOMPARE(vues, lignes);
        // The report's block shows the same rows under its total.
        const BlocDoc bloc = cloture::blocTotalGeneral(sections, table.isEmpty() ? nullptr : &d, QStringLiteral("CDF"));
        // The block has one row per section, one for the total and then the equivalents. CDF and
        // USD with the full table make 2 + 1 + 2 = 5 rows.
        QCOMPARE(bloc.lignes.size(), devises.size() + 1 + lignes.size());
    }

    void montantConvertiSansResidu()
    {
        const auto dec = [](const QString &) { return 2; };
        // A tiny negative left over from a conversion must be shown as zero without a minus sign.
        QCOMPARE(cloture::_m(-0.000001, QStringLiteral("USD"), dec), QStringLiteral("0,00 USD"));
        QCOMPARE(cloture::_m(std::nullopt, QStringLiteral("USD"), dec), QStringLiteral("taux manquant"));
    }
};

// Runs with a core application and no graphical one, so the closing code exercised here must not
// need widgets or fonts.
QTEST_GUILESS_MAIN(TestCloture)
#include "tst_cloture.moc"
