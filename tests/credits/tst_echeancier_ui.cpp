#include "credits/echeancier_ui.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<qint64>)

namespace {

Json org(const char *type) { return {{"types_organisation", {{"code", type}}}}; }

LigneEch ligne(int n, QDate date, qint64 capital, qint64 interet, qint64 frais = 0) { return {n, date, capital, interet, frais}; }

} // namespace

class TestEcheancierUi : public QObject
{
    Q_OBJECT
private slots:
    void actifs_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Json>("cfg");
        QTest::addColumn<bool>("actifs");
        QTest::newRow("avec par defaut") << "avec" << Json::object() << false;
        QTest::newRow("microfinance par defaut") << "microfinance" << Json::object() << true;
        QTest::newRow("libre") << "libre" << Json{{"echeanciers", "oui"}} << true;
        QTest::newRow("texte true n'est pas un booléen") << "avec" << Json{{"echeanciers", "true"}} << false;
        QTest::newRow("choix de la configuration") << "avec" << Json{{"echeanciers", true}} << true;
        QTest::newRow("choix contraire") << "cooperative" << Json{{"echeanciers", false}} << false;
        QTest::newRow("faux même en microfinance") << "microfinance" << Json{{"echeanciers", false}} << false;
        QTest::newRow("type inconnu") << "" << Json() << false;
    }
    void actifs()
    {
        QFETCH(QString, type);
        QFETCH(Json, cfg);
        QFETCH(bool, actifs);
        const Json org = {{"types_organisation", {{"code", u8(type)}}}};
        QCOMPARE(echeancier_ui::echeanciersActifs(org, cfg), actifs);
    }

    void interetsSeulsEtMot_data()
    {
        QTest::addColumn<Json>("organisation");
        QTest::addColumn<bool>("interetsSeuls");
        QTest::addColumn<QStringList>("mots"); // simple, majuscule, pluriel, les deux
        const QStringList membres{"membre", "Membre", "membres", "Membres"};
        QTest::newRow("créancier privé") << org("credit_prive") << true
                                         << QStringList{"débiteur", "Débiteur", "débiteurs", "Débiteurs"};
        QTest::newRow("microfinance") << org("microfinance") << true << membres;
        QTest::newRow("libre") << org("libre") << true << membres;
        QTest::newRow("avec") << org("avec") << false << membres;
        QTest::newRow("sans type") << Json::object() << false << membres;
    }
    void interetsSeulsEtMot()
    {
        QFETCH(Json, organisation);
        QFETCH(bool, interetsSeuls);
        QFETCH(QStringList, mots);
        QCOMPARE(echeancier_ui::interetsSeulsPermis(organisation), interetsSeuls);
        QCOMPARE(echeancier_ui::motMembre(organisation), mots[0]);
        QCOMPARE(echeancier_ui::motMembre(organisation, {.majuscule = true}), mots[1]);
        QCOMPARE(echeancier_ui::motMembre(organisation, {.pluriel = true}), mots[2]);
        QCOMPARE(echeancier_ui::motMembre(organisation, {.majuscule = true, .pluriel = true}), mots[3]);
    }

    void totauxArrondis_data()
    {
        QTest::addColumn<QList<qint64>>("totaux");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QList<qint64>>("attendu");
        QTest::newRow("exemple") << QList<qint64>{40250, 33480, 26270} << 2 << QList<qint64>{40300, 33500, 26200};
        QTest::newRow("un seul") << QList<qint64>{40250} << 2 << QList<qint64>{40250};
        QTest::newRow("reste au-dessus du dernier arrondi") << QList<qint64>{10333, 10333, 10334} << 2
                                                            << QList<qint64>{10333, 10333, 10334};
        QTest::newRow("reste nul") << QList<qint64>{150, 50} << 2 << QList<qint64>{150, 50};
        QTest::newRow("moitié vers le haut") << QList<qint64>{1050, 1000} << 2 << QList<qint64>{1100, 950};
        QTest::newRow("0 décimale inchangé") << QList<qint64>{7, 5, 3} << 0 << QList<qint64>{7, 5, 3};
    }
    void totauxArrondis()
    {
        QFETCH(QList<qint64>, totaux);
        QFETCH(int, decimales);
        QFETCH(QList<qint64>, attendu);
        QCOMPARE(echeancier_ui::totauxArrondis(totaux, decimales), attendu);
    }

    void parDefaut()
    {
        const ReglageEch a = ReglageEch::parDefaut(org("avec"), QDate(2025, 12, 15));
        QCOMPARE(a.mode, QStringLiteral("classique"));
        QCOMPARE(a.methode, QStringLiteral("degressif"));
        QCOMPARE(a.premiere, QDate(2026, 1, 15));
        QVERIFY(!a.actif());
        const ReglageEch p = ReglageEch::parDefaut(org("credit_prive"), QDate(2025, 1, 31));
        QCOMPARE(p.mode, QStringLiteral("constant"));
        QCOMPARE(p.methode, QStringLiteral("fixe"));
        QCOMPARE(p.premiere, QDate(2025, 3, 3));
        QCOMPARE(p.n, 6);
        QCOMPARE(p.fraisQuand, QStringLiteral("decaissement"));
        QVERIFY(p.actif());
        QCOMPARE(echeancier_ui::unMoisApres(QDate(2024, 1, 31)), QDate(2024, 3, 2));
    }

    void generer()
    {
        ReglageEch r = ReglageEch::parDefaut(org("avec"), QDate(2024, 1, 10));
        r.generer(60000, 2, std::nullopt, 1);
        QVERIFY(r.lignes.isEmpty()); // "classique": no schedule

        r.mode = QStringLiteral("personnalise");
        r.differe = 2;
        r.generer(60000, 2, std::nullopt, 1);
        QCOMPARE(r.lignes.size(), 6);
        QCOMPARE(r.lignes[0].capital, 10000); // deferment ignored in this mode

        r.mode = QStringLiteral("constant");
        r.methode = QStringLiteral("fixe");
        r.generer(60000, 2, std::nullopt, 1);
        QCOMPARE(r.lignes[0].capital, 0);
        QCOMPARE(r.lignes[1].capital, 0);

        r.modifie = true;
        const QList<LigneEch> avant = r.lignes;
        r.generer(90000, 2, std::nullopt, 5);
        QCOMPARE(r.lignes, avant);

        r.modifie = false;
        r.differe = 0;
        r.frais = 5000;
        r.generer(60000, 2, std::nullopt, 1);
        QCOMPARE(r.lignes[0].frais, 0);
        r.fraisQuand = QStringLiteral("premiere");
        r.generer(60000, 2, std::nullopt, 1);
        QCOMPARE(r.lignes[0].frais, 5000);
        QCOMPARE(r.lignes[1].frais, 0);
    }

    void genererMontants()
    {
        ReglageEch r = ReglageEch::parDefaut(org("libre"), QDate(2024, 1, 10));
        r.mode = QStringLiteral("montants");
        r.generer(60000, 2, std::nullopt, 0);
        QVERIFY(r.totaux);
        QCOMPARE(r.totaux->size(), 6);
        QCOMPARE(r.cleTotaux, 59999);
        qint64 somme = 0;
        for (qint64 t : *r.totaux) {
            somme += t;
        }
        QCOMPARE(somme, 60000);

        // Typed totals stay when only the first day changes, or the capital
        // without interest total.
        r.totaux = QList<qint64>{20000, 20000, 5000, 5000, 5000, 5000};
        r.premiere = QDate(2024, 2, 1);
        r.generer(60000, 2, std::nullopt, 0);
        QCOMPARE(r.totaux->first(), 20000);
        r.generer(70000, 2, std::nullopt, 0);
        QCOMPARE(r.totaux->first(), 20000);
        // A new interest total proposes them again, and so does a new count.
        r.generer(60000, 2, 6000, 0);
        QCOMPARE(r.cleTotaux, 66000);
        QVERIFY(r.totaux->first() != 20000);
        r.n = 8;
        r.generer(60000, 2, 6000, 0);
        QCOMPARE(r.totaux->size(), 8);
        QCOMPARE(r.lignes.size(), 8);
    }

    void renouveler()
    {
        const QList<LigneEch> l = {ligne(1, QDate(2024, 1, 10), 0, 1000), ligne(2, QDate(2024, 2, 10), 0, 1000),
                                   ligne(3, QDate(2024, 3, 10), 50000, 1000, 300)};
        const QList<LigneEch> r = echeancier_ui::renouvelerLignes(l, 2, QStringLiteral("mensuelle"));
        const QList<LigneEch> attendu = {l[0], l[1], ligne(3, QDate(2024, 3, 10), 0, 1000, 300),
                                         ligne(4, QDate(2024, 4, 10), 0, 1000), ligne(5, QDate(2024, 5, 10), 50000, 1000)};
        QCOMPARE(r, attendu);
        QCOMPARE(echeancier_ui::renouvelerLignes(l, 0, QStringLiteral("mensuelle")), l);
        QCOMPARE(echeancier_ui::renouvelerLignes({}, 3, QStringLiteral("mensuelle")), QList<LigneEch>{});
        QCOMPARE(echeancier_ui::renouvelerLignes(l, 1, QStringLiteral("hebdomadaire")).last().date, QDate(2024, 3, 17));
    }
};

QTEST_GUILESS_MAIN(TestEcheancierUi)
#include "tst_echeancier_ui.moc"
