// The financial situation page from a fixture organisation: cash per
// currency with the donors' share, the grand total and the conversion line
// whose drop-down changes only the converted amount, the missing-rate text,
// and the cash and donors' money read from the movements.
#include "closing/cloture.h"
#include "closing/rapports.h"
#include "credits/credits.h"
#include "engine/credits_etat.h"
#include "organisations/ui/hub_donnees.h"
#include "organisations/ui/situation_page.h"
#include "platform/preferences_app.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QComboBox>
#include <QLabel>

namespace {

const Json orgSituationPage = Json{{"id", "org-s"}, {"nom", "AVEC Tujenge"}, {"devise_reference", "CDF"}};

// Keys in extra are written last, so they add to the common fields or replace them, the date for
// example.
Json mvtSituationPage(const char *id, const char *type, double montant, const char *devise, Json extra = Json::object())
{
    Json m = Json{
        {"id", id}, {"type", type}, {"montant", montant}, {"devise_code", devise}, {"date_mouvement", "2024-04-01"}};
    for (auto &[k, v] : extra.items())
        m[k] = v;
    return m;
}

// The CDF savings add up to 250 000. With the 300 000 received and the 45 000 spent, the cash is
// 505 000, while the 9 999 of fine due must change no balance. The fund keeps 300 000 less 45 000,
// so 255 000. There is no loan list, which the page test relies on.
Json snapshotSituationPage(bool dollars)
{
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}},
        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Béatrice"}},
        Json{{"id", "m3"}, {"numero", 3}, {"nom_complet", "Chantal"}}});
    Json mv = Json::array({mvtSituationPage("v1", "epargne", 120000, "CDF", Json{{"membre_id", "m1"}}),
        mvtSituationPage("v2", "epargne", 80000, "CDF", Json{{"membre_id", "m2"}}),
        mvtSituationPage("v3", "epargne", 50000, "CDF", Json{{"membre_id", "m3"}}),
        mvtSituationPage("v4", "subvention_recue", 300000, "CDF", Json{{"fonds_id", "f1"}}),
        mvtSituationPage("v5", "depense", 45000, "CDF", Json{{"fonds_id", "f1"}}),
        mvtSituationPage("v6", "amende_due", 9999, "CDF", Json{{"membre_id", "m2"}})});
    if (dollars)
        mv.push_back(mvtSituationPage("v7", "autre", 40, "USD"));
    s["mv"] = mv;
    s["mods"] = Json::array({"epargne", "caisse"});
    return s;
}

// The key ends with the id in orgSituationPage, and the two must change together. Rates are CDF
// for one unit of the currency: 2500 for USD makes 40 USD worth 100 000 CDF.
void semerDevisesSituationPage(QStringList codes, Json taux)
{
    Json c = Json::array();
    for (const QString &x : codes)
        c.push_back(u8(x));
    Local::ecrire(QStringLiteral("devises_org-s"), Json{{"codes", c}, {"taux", taux}});
    Local::marquer(QStringLiteral("devises_org-s"));
}

// A missing label gives a text of its own instead of a null pointer, so the comparison fails with
// a readable message.
QString texteSituationPage(QWidget *w, const QString &nom)
{
    auto *l = w->findChild<QLabel *>(nom);
    return l ? l->text() : QStringLiteral("(absent)");
}

} // namespace

// The first two tests check the calculations on plain data, and the others check the page's labels
// for the same movements. A wrong figure that fails only in the second group therefore points to
// the page or to the currency table.
class TestSituationPage : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    void soldesEtBailleurs()
    {
        const Json mv = snapshotSituationPage(true)["mv"];
        const Json s = rapports::soldesParDevise(mv);
        // Memo movements move no money; outflows are taken off.
        QCOMPARE(json::nombre(s, "CDF"), 505000.0);
        QCOMPARE(json::nombre(s, "USD"), 40.0);
        QCOMPARE(s.begin().key(), std::string("CDF"));
        // The 40 USD movement has no fund and is not of a donor type, so it must not create a USD
        // entry: the result has one key, CDF.
        const Json b = hub_donnees::argentBailleurs(mv);
        QCOMPARE(b.size(), size_t(1));
        QCOMPARE(json::nombre(b["CDF"], "recu"), 300000.0);
        QCOMPARE(json::nombre(b["CDF"], "utilise"), 45000.0);
        // A donor type without a fund counts too; a fund's other movements count as income.
        const Json c = hub_donnees::argentBailleurs(Json::array({mvtSituationPage("a", "pret_recu", 100, "USD"),
            mvtSituationPage("b", "remboursement_interet", 7, "USD", Json{{"fonds_id", "f2"}}),
            mvtSituationPage("c", "pret_recu", 50, "USD", Json{{"fonds_id", "f2"}})}));
        // The two loans received, 100 without a fund and 50 with one, add up to 150. The interest
        // of 7 stays apart as income and does not raise the amount received.
        QCOMPARE(json::nombre(c["USD"], "recu"), 150.0);
        QCOMPARE(json::nombre(c["USD"], "revenu"), 7.0);
    }

    // A bundle the hub prepared gives every engine the figures a bundle
    // that kept nothing gives: the closing, a member's debt, the loans'
    // states at the currencies' decimals.
    void bundlePrepareMemesChiffres()
    {
        // One loan is in USD with cents and part of its capital repaid, 20.25 out of 100.5. The
        // other is in CDF with only interest paid. Together they cover both kinds of repayment and
        // two currencies with different decimals.
        Json b = snapshotSituationPage(true);
        b["cr"] = Json::array(
            {Json{{"id", "c1"}, {"membre_id", "m2"}, {"devise_code", "USD"}, {"capital", 100.5}, {"taux", 10},
                 {"date_octroi", "2024-03-01"}, {"echeance", "2024-04-20"}, {"statut", "en_cours"}},
                Json{{"id", "c2"}, {"membre_id", "m1"}, {"devise_code", "CDF"}, {"capital", 50000}, {"taux", 5},
                    {"date_octroi", "2024-02-01"}, {"echeance", "2024-03-01"}, {"statut", "en_cours"}}});
        b["mv"].push_back(mvtSituationPage("v8", "remboursement_capital", 20.25, "USD", Json{{"credit_id", "c1"}}));
        b["mv"].push_back(mvtSituationPage("v9", "remboursement_interet", 2500, "CDF", Json{{"credit_id", "c2"}}));
        // USD is given 3 decimals here instead of the usual 2, so the figures have to be worked
        // out with this table's decimals.
        const InfoDevises table({"CDF", "USD"}, {{"CDF", 1.0}, {"USD", 2800.0}}, {{"USD", 3}}, Json::array());
        // The moment is fixed and passed to every calculation. Both loans are past their due
        // dates, 20 April and 1 March, and the result does not depend on the day the test runs.
        const QDateTime maintenant(QDate(2024, 6, 1), QTime(12, 0));
        // Both bundles are built from the same data, after the last movement was added. Only the
        // first is prepared: preparing the second as well would compare the kept figures with
        // themselves.
        const DonneesOrg prepare(b, orgSituationPage), neuf(b, orgSituationPage);
        hub_donnees::preparer(prepare, table);
        QCOMPARE(cloture::sections(prepare, &table, QStringLiteral("CDF"), maintenant),
            cloture::sections(neuf, &table, QStringLiteral("CDF"), maintenant));
        const auto decimales = [&table](const QString &c) { return table.decimalesDe(c); };
        for (const QString &m : {QStringLiteral("m1"), QStringLiteral("m2")})
            QCOMPARE(credits::resteDuMembre(m, prepare, decimales, maintenant),
                credits::resteDuMembre(m, b["cr"], neuf.mouvements(), decimales, maintenant));
        const auto lus = credits::pretsLusDe(prepare, decimales);
        QCOMPARE(lus->size(), size_t(2));
        // The same index is used for the prepared loans and for the raw list, so pretsLusDe must
        // keep the order of the bundle. The expected side starts again from the raw loan and its
        // own movements.
        for (size_t i = 0; i < lus->size(); ++i) {
            const Json &pret = b["cr"][i];
            const std::vector<Valeur> siens = credits::mouvementsDuCredit(neuf.mouvements(), pret);
            const int d = table.decimalesDe(json::valeurTexte(pret, "devise_code"));
            QCOMPARE(lus->etat(prepare.credit(qsizetype(i)), i, maintenant).reste,
                credits::etatCredit(credits::tenue(pret), Lignes(siens), d, maintenant).reste);
        }
    }

    void deuxDevises()
    {
        pages::semerOrg(orgSituationPage, snapshotSituationPage(true));
        // The total is 505 000 plus 40 times 2500, so 605 000 CDF. Divided by 2500 it gives the
        // 242,00 of the converted line, whose currency is not in the label but in the drop-down.
        semerDevisesSituationPage({"CDF", "USD"}, Json{{"CDF", 1}, {"USD", 2500}});
        SituationPage p(orgSituationPage);
        pages::montrer(&p, {1100, 760});
        QTRY_VERIFY(p.estCharge());
        QCOMPARE(texteSituationPage(&p, "caisse_CDF"), QStringLiteral("505 000,00 CDF"));
        QCOMPARE(texteSituationPage(&p, "bailleurs_CDF"), QStringLiteral("255 000,00 CDF"));
        QCOMPARE(texteSituationPage(&p, "totalGeneral"), QStringLiteral("Total général : 605 000,00 CDF"));
        QCOMPARE(texteSituationPage(&p, "converti"), QStringLiteral("Ce qui équivaut à : 242,00 "));
        QCOMPARE(texteSituationPage(&p, "epargneTotale"), QStringLiteral("250 000"));
        QVERIFY(p.findChild<QWidget *>(QStringLiteral("carteBailleurs")));
        // The snapshot has neither loans nor the credit module, so the loans card must not be
        // created at all.
        QVERIFY(!p.findChild<QWidget *>(QStringLiteral("carteCredits")));
        QTest::qWait(40);
        QVERIFY(pages::capturer(&p, QStringLiteral("situation_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&p, QStringLiteral("situation_page")));

        // Another currency in the drop-down: only the converted line changes.
        p.findChild<QComboBox *>(QStringLiteral("choixDevise"))->setCurrentText(QStringLiteral("CDF"));
        QTRY_COMPARE(texteSituationPage(&p, "converti"), QStringLiteral("Ce qui équivaut à : 605 000,00 "));
        QCOMPARE(texteSituationPage(&p, "totalGeneral"), QStringLiteral("Total général : 605 000,00 CDF"));
        QCOMPARE(p.deviseChoisie(), QStringLiteral("CDF"));
    }

    void tauxManquant()
    {
        // No currency table on the device and no server: the page still shows.
        pages::semerOrg(orgSituationPage, snapshotSituationPage(true));
        // The snapshot holds dollars but no rate was seeded, so the 40 USD cannot be added to the
        // CDF. The page must still finish loading, then show the sentence in place of the
        // conversion choice.
        SituationPage p(orgSituationPage);
        pages::montrer(&p);
        QTRY_VERIFY(p.estCharge());
        QCOMPARE(texteSituationPage(&p, "tauxManquant"),
            QStringLiteral("Taux de change manquant : définis-le dans « Devises et taux »."));
        QVERIFY(!p.findChild<QComboBox *>(QStringLiteral("choixDevise")));
    }

    // Without the dollar movement the total is just the CDF cash, 505 000, and with nothing to
    // convert to, the drop-down is left out.
    void uneSeuleDevise()
    {
        pages::semerOrg(orgSituationPage, snapshotSituationPage(false));
        semerDevisesSituationPage({"CDF"}, Json{{"CDF", 1}});
        SituationPage p(orgSituationPage);
        pages::montrer(&p);
        QTRY_VERIFY(p.estCharge());
        QCOMPARE(texteSituationPage(&p, "totalGeneral"), QStringLiteral("Total général : 505 000,00 CDF"));
        QVERIFY(!p.findChild<QComboBox *>(QStringLiteral("choixDevise")));
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

// The moc file is included after the class because a Q_OBJECT class declared in a .cpp file needs
// its generated code in the same unit.
NUVRA_TEST_MAIN(TestSituationPage)
#include "tst_situation_page.moc"
