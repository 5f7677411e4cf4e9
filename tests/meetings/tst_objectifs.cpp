// Savings goals as values: a member's savings per currency, a goal's
// progress, who manages, the currencies offered, the row inserted and
// what is refused, a card's line, the goals shown.
#include "meetings/objectifs.h"

#include <QtTest>

namespace tst_obj {

// The id is passed as text, so the row holds a JSON string. A numeric membre_id has to be built by
// hand, as epargne() does for 7.
Json mv(const char *membre, const char *type, double montant, const char *devise = "CDF")
{
    return Json{{"membre_id", membre}, {"type", type}, {"montant", montant}, {"devise_code", devise}};
}

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, then its
// namesake runs once per row. No state is kept between them.
class TestObjectifs : public QObject
{
    Q_OBJECT
private slots:
    void epargne()
    {
        // For m1 in CDF: 30 000 saved less 10 000 withdrawn leaves 20 000. The capital repayment
        // of 999 is neither savings nor a withdrawal, and the 5 000 belong to m2. In USD, 5 less 5
        // leaves an entry at 0, which stays in the result.
        const Json l = Json::array({mv("m1", "epargne", 30000), mv("m2", "epargne", 5000), mv("m1", "retrait", 10000),
            mv("m1", "remboursement_capital", 999), mv("m1", "epargne", 5, "USD"), mv("m1", "retrait", 5, "USD")});
        const auto e = objectifs::epargneParDevise(l, "m1");
        QCOMPARE(e, (objectifs::Epargne{{"CDF", 20000.0}, {"USD", 0.0}}));
        // A member with no rows gets an empty result, not a currency at 0.
        QVERIFY(objectifs::epargneParDevise(l, "m9").isEmpty());
        // An id that is a number, or not ASCII, is the member's as its text.
        Json autres = Json::array({mv("é1", "epargne", 40), mv("e1", "epargne", 1)});
        // The stored id is the number 7 while the lookup below asks for the text "7"; both must
        // meet as text. The row for "e1" above checks that the accent is not dropped in the
        // comparison.
        autres.push_back(Json{{"membre_id", 7}, {"type", "epargne"}, {"montant", 12}, {"devise_code", "CDF"}});
        QCOMPARE(objectifs::epargneParDevise(autres, QStringLiteral("é1")), (objectifs::Epargne{{"CDF", 40.0}}));
        QCOMPARE(objectifs::epargneParDevise(autres, QStringLiteral("7")), (objectifs::Epargne{{"CDF", 12.0}}));
    }

    void avancement_data()
    {
        QTest::addColumn<Json>("objectif");
        QTest::addColumn<double>("epargne"); // in CDF
        QTest::addColumn<double>("avancement");
        QTest::addColumn<QString>("ligne");
        // 20 000 out of 40 000 gives 0.5.
        QTest::newRow("moitié") << Json{{"montant", 40000}, {"devise_code", "CDF"}} << 20000.0 << 0.5
                                << "20 000,00 sur 40 000,00 CDF";
        // The savings are in CDF and the goal in USD: nothing is converted, so both the progress
        // and the amount shown are 0.
        QTest::newRow("autre devise") << Json{{"montant", 100}, {"devise_code", "USD"}, {"date_cible", "2026-09-01"}}
                                      << 20000.0 << 0.0 << "0,00 sur 100,00 USD · pour le 01/09/2026";
        // 20 000 / 1 000 would be 20: progress stops at 1, while the card's line still tells the
        // real savings.
        QTest::newRow("au-dessus") << Json{{"montant", 1000}, {"devise_code", "CDF"}} << 20000.0 << 1.0
                                   << "20 000,00 sur 1 000,00 CDF";
        // Withdrawals above savings give a negative amount: progress stays at 0, the line keeps
        // the sign.
        QTest::newRow("négatif") << Json{{"montant", 1000}, {"devise_code", "CDF"}} << -500.0 << 0.0
                                 << "-500,00 sur 1 000,00 CDF";
        // A target of 0 must not be divided by: progress is 0 even with savings.
        QTest::newRow("cible 0") << Json{{"montant", 0}, {"devise_code", "CDF"}} << 20000.0 << 0.0
                                 << "20 000,00 sur 0,00 CDF";
    }
    void avancement()
    {
        QFETCH(Json, objectif);
        QFETCH(double, epargne);
        QFETCH(double, avancement);
        QFETCH(QString, ligne);
        const objectifs::Epargne e = {{"CDF", epargne}};
        QCOMPARE(objectifs::avancementObjectif(objectif, e), avancement);
        QCOMPARE(objectifs::ligneCarte(objectif, e), ligne);
    }

    void droits_data()
    {
        QTest::addColumn<Json>("org");
        QTest::addColumn<bool>("peut");
        // An organisation without mon_role is allowed to manage; a refusal needs a role that says
        // so.
        QTest::newRow("sans rôle") << Json::object() << true;
        QTest::newRow("trésorier") << Json{{"mon_role", "tresorier"}} << true;
        QTest::newRow("agent") << Json{{"mon_role", "agent"}} << false;
        QTest::newRow("lecteur") << Json{{"mon_role", "lecteur"}} << false;
        // For the role "perso" the permissions decide, and "membres" is the one that counts:
        // "reunion" alone, in the next row, is refused.
        QTest::newRow("perso membres") << Json{{"mon_role", "perso"}, {"permissions", {{"membres", true}}}} << true;
        QTest::newRow("perso sans") << Json{{"mon_role", "perso"}, {"permissions", {{"reunion", true}}}} << false;
    }
    void droits()
    {
        QFETCH(Json, org);
        QFETCH(bool, peut);
        QCOMPARE(objectifs::peutGererObjectifs(org), peut);
    }

    void devises()
    {
        // With neither savings nor a reference currency to go by, CDF is the fallback.
        QCOMPARE(objectifs::deviseInitiale({}, Json::object()), QStringLiteral("CDF"));
        QCOMPARE(objectifs::devisesProposees("CDF", {}, Json::object()), QStringList{"CDF"});
        const objectifs::Epargne e = {{"USD", 10.0}, {"CDF", 5.0}};
        const Json org = {{"devise_reference", "EUR"}};
        // The member's own savings come before the organisation's reference currency, EUR here.
        QCOMPARE(objectifs::deviseInitiale(e, org), QStringLiteral("USD"));
        // The currency passed in comes first, then those of the savings, then the reference. CDF
        // is both passed in and saved in, and is listed once.
        QCOMPARE(objectifs::devisesProposees("CDF", e, org), (QStringList{"CDF", "USD", "EUR"}));
    }

    void insertion_data()
    {
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<double>("attendu"); // 0: refused
        QTest::addColumn<QString>("refus");
        // One sentence serves two cases: a title that is too short and an amount left empty.
        const QString vide = QStringLiteral("Indique le motif et le montant visé.");
        // The amount is valid here, so the refusal comes from the title alone.
        QTest::newRow("une lettre") << "A"
                                    << "1000" << 0.0 << vide;
        QTest::newRow("zéro") << "Frais scolaires"
                              << "0" << 0.0 << "Montant visé : indique un montant supérieur à zéro.";
        QTest::newRow("vide") << "Frais scolaires"
                              << "" << 0.0 << vide;
        QTest::newRow("mot") << "Frais scolaires"
                             << "beaucoup" << 0.0
                             << "Montant visé : indique un montant en chiffres (par exemple 1 500,50).";
        QTest::newRow("lettre O") << "Frais scolaires"
                                  << "5OOO" << 0.0
                                  << "Montant visé : indique un montant en chiffres (par exemple 1 500,50).";
        // The sign is U+2212, not the keyboard's hyphen: it must still be read as a minus, giving
        // the "positif" sentence and not the "en chiffres" one.
        QTest::newRow("négatif") << "Frais scolaires"
                                 << "−5" << 0.0 << "Montant visé : indique un montant positif.";
        QTest::newRow("milliers ambigus") << "Frais scolaires"
                                          << "5.000" << 0.0
                                          << "Montant visé : « 5.000 » peut se lire 5 ou 5000 : écris le montant sans "
                                             "séparateur de milliers (5000), les décimales après une virgule.";
        // Spaces around the title are trimmed, a space may separate thousands, and the comma marks
        // decimals: 1500.5.
        QTest::newRow("espace et virgule") << " Frais scolaires "
                                           << "1 500,5" << 1500.5 << "";
        QTest::newRow("exposant") << "Frais scolaires"
                                  << "1e3" << 1000.0 << "";
    }
    void insertion()
    {
        QFETCH(QString, titre);
        QFETCH(QString, montant);
        QFETCH(double, attendu);
        QFETCH(QString, refus);
        const auto r = objectifs::ligneObjectif("o1", "m1", titre, montant, "CDF", QDate(2026, 9, 1), "g-1");
        QCOMPARE(r.refus, refus);
        // lectureMontantVise judges the amount without the title. For the one-letter title, whose
        // amount is 1000, it therefore has nothing to refuse; elsewhere it gives the same sentence
        // as the full row.
        QCOMPARE(objectifs::lectureMontantVise(montant, "CDF"), titre.size() < 2 ? QString() : refus);
        // A refusal comes with a null row, so there is nothing further to read.
        if (attendu == 0) {
            QVERIFY(r.ligne.is_null());
            return;
        }
        QVERIFY(r.refus.isEmpty());
        QStringList cles;
        for (auto it = r.ligne.begin(); it != r.ligne.end(); ++it)
            cles << QString::fromStdString(it.key());
        // The keys are compared in order, so a column added, dropped or moved in the row fails
        // here.
        QCOMPARE(
            cles, (QStringList{"id", "organisation_id", "membre_id", "titre", "montant", "devise_code", "date_cible"}));
        QCOMPARE(r.ligne["montant"].get<double>(), attendu);
        QCOMPARE(r.ligne["titre"], Json("Frais scolaires"));
        QCOMPARE(r.ligne["date_cible"], Json("2026-09-01"));
        // Without a target date the key is left out altogether, not written as null.
        QVERIFY(!objectifs::ligneObjectif("o1", "m1", titre, montant, "CDF", std::nullopt, "g")
                     .ligne.contains("date_cible"));
    }

    void visibles()
    {
        const Json l = Json::array({Json{{"id", "a"}, {"statut", "en_cours"}},
            Json{{"id", "b"}, {"statut", "abandonne"}}, Json{{"id", "c"}, {"statut", "atteint"}}});
        // The abandoned goal is dropped, the reached one stays, and the order is kept: "c" moves
        // from index 2 to 1.
        const Json v = objectifs::visibles(l);
        QCOMPARE(v.size(), size_t(2));
        QCOMPARE(v[1]["id"], Json("c"));
    }
};

} // namespace tst_obj

using tst_obj::TestObjectifs;

QTEST_GUILESS_MAIN(TestObjectifs)
#include "tst_objectifs.moc"
