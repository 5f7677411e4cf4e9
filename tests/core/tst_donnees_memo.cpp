// What the bundle keeps beside its rows: the typed columns of its
// movements, made once for every holder, and the values derived from it,
// made again only for another version and alive while a caller holds them.
#include "core/donnees_org.h"

#include <QtTest>

class TestDonneesMemo : public QObject
{
    Q_OBJECT
private slots:
    void colonnesUneFoisParBundle()
    {
        const Json mv = Json::array({{{"type", "epargne"}, {"montant", 5}, {"devise_code", "CDF"}},
            {{"type", "retrait"}, {"montant", 2}, {"devise_code", "USD"}, {"caisse_id", "k"}}});
        const DonneesOrg d(Json{{"mv", mv}}, Json::object());
        const DonneesOrg copie = d;
        QCOMPARE(&d.colonnes(), &copie.colonnes());
        QCOMPARE(d.colonnes().size(), d.mouvements().size());
        QCOMPARE(d.colonnes().type(1), colonnage::Type::Retrait);
        QCOMPARE(d.colonnes().ids()[size_t(d.colonnes().caisse(1))], std::string("k"));
        QCOMPARE(DonneesOrg().colonnes().size(), size_t(0));
    }

    void memoParVersion()
    {
        const DonneesOrg d(Json{{"mv", Json::array()}}, Json::object());
        int faits = 0;
        const auto faire = [&](int v) {
            return [&faits, v] {
                ++faits;
                return v;
            };
        };
        const std::shared_ptr<const int> a = d.memo<int>("n", "1", faire(10));
        QCOMPARE(*DonneesOrg(d).memo<int>("n", "1", faire(11)), 10);
        QCOMPARE(faits, 1);
        QCOMPARE(*d.memo<int>("autre", "1", faire(12)), 12);
        // A new version replaces the kept value; the one still held lives on.
        QCOMPARE(*d.memo<int>("n", "2", faire(13)), 13);
        QCOMPARE(*d.memo<int>("n", "2", faire(14)), 13);
        QCOMPARE(faits, 3);
        QCOMPARE(*a, 10);
    }

    // A value held beyond its bundle's last holder keeps the bundle alive.
    void memoGardeLeBundle()
    {
        std::shared_ptr<const Lignes> lignes;
        {
            const DonneesOrg d(Json{{"mv", Json::array({{{"type", "epargne"}, {"montant", 7}}})}}, Json::object());
            lignes = d.memo<Lignes>("lignes", {}, [&] { return d.mouvements(); });
        }
        QCOMPARE(lignes->size(), size_t(1));
        QCOMPARE(json::nombre((*lignes)[0], "montant"), 7.0);
    }
};

QTEST_GUILESS_MAIN(TestDonneesMemo)
#include "tst_donnees_memo.moc"
