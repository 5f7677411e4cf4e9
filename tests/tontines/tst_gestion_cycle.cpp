// What the cycle management card decides: the free members, the order
// dialog's locks and moves, each procedure's parameters, the missing
// procedure, and the history's lines.

#include "support/environnement.h"
#include "tontines/gestion_cycle.h"

#include <QtTest>

namespace {

// The default mode fixe is one of the two whose order can be edited, which the order test relies
// on. A repeated id in participants is again one more hand.
Json cycleGere(const QStringList &participants, const QString &mode = QStringLiteral("fixe"))
{
    Json p = Json::array();
    for (const QString &x : participants)
        p.push_back(u8(x));
    return Json{{"id", "t1"}, {"nom", "Cycle"}, {"montant", 100}, {"devise_code", "USD"}, {"frequence", "mensuelle"},
        {"mode_ordre", u8(mode)}, {"participants", p}, {"date_debut", "2026-01-31"}, {"statut", "active"}};
}

// The position in the list gives the tour: the first beneficiary gets tour 1, the second tour 2.
// The rows carry no bid and no fee, and the state is built from them all the same.
Json toursGeres(const QStringList &beneficiaires)
{
    Json r = Json::array();
    int n = 1;
    for (const QString &b : beneficiaires)
        r.push_back(Json{{"tontine_id", "t1"}, {"numero", n++}, {"beneficiaire_id", u8(b)}});
    return r;
}

} // namespace

// There is no init or cleanup here: each test builds its own cycle and hands it to the functions,
// so nothing is carried from one test to another.
class TestGestionCycle : public QObject
{
    Q_OBJECT
private slots:
    void membresLibres_data()
    {
        QTest::addColumn<QStringList>("participants");
        QTest::addColumn<QStringList>("designes");
        QTest::addColumn<QStringList>("libres");
        // A has 2 hands less 1 designation and stays free; B has 1 less 1 and drops out. The
        // result keeps the order of the participants.
        QTest::newRow("A deux mains, une désignée")
            << QStringList{"A", "A", "B", "C", "D"} << QStringList{"A", "B"} << QStringList{"A", "C", "D"};
        QTest::newRow("A servi deux fois") << QStringList{"A", "A", "B"} << QStringList{"A", "A"} << QStringList{"B"};
        // A cycle with all its hands designated gives an empty list.
        QTest::newRow("personne") << QStringList{"A", "B"} << QStringList{"A", "B"} << QStringList{};
    }
    void membresLibres()
    {
        QFETCH(QStringList, participants);
        QFETCH(QStringList, designes);
        QFETCH(QStringList, libres);
        QCOMPARE(tontine::libres(tontine::etatTontine(cycleGere(participants), toursGeres(designes), Json::array())),
            libres);
    }

    // 10 entries, 3 designated: 1 to 3 locked, 4 cannot go up, 10 cannot go
    // down; 7 up twice lands at 5; the whole list is sent.
    void ordre()
    {
        QStringList p;
        for (int i = 1; i <= 10; ++i)
            p << QStringLiteral("M%1").arg(i);
        tontine::OrdreCycle o =
            tontine::ordreDe(tontine::etatTontine(cycleGere(p), toursGeres({"M1", "M2", "M3"}), Json::array()));
        // The number of locked entries is the number of tours that already have a beneficiary.
        QCOMPARE(o.fixes, 3);
        // Positions passed to the order's methods count from 1, like tours, while entrees is
        // indexed from 0.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(o.verrouillee(i) && !o.peutMonter(i) && !o.peutDescendre(i));
        QVERIFY(!o.verrouillee(4));
        // Going up from 4 would take the place of entry 3, which is locked; going down only
        // touches 5.
        QVERIFY(!o.peutMonter(4) && o.peutDescendre(4));
        QVERIFY(o.peutMonter(10) && !o.peutDescendre(10));
        o.monter(7);
        // The argument is a position, not a member: M7 stands at 6 after the first call, so the
        // second must name 6 to bring it to 5.
        o.monter(6);
        QCOMPARE(o.entrees.indexOf(QStringLiteral("M7")) + 1, 5);
        o.monter(4); // locked above: nothing moves
        // The locked three and M4 are where they started; the refused move changes nothing and
        // raises no error.
        QCOMPARE(o.entrees.mid(0, 4), (QStringList{"M1", "M2", "M3", "M4"}));
        const Json params = tontine::parametresOrdre(QStringLiteral("t1"), o.entrees, QString());
        // All 10 entries are sent, the locked three included, not just those that moved.
        QCOMPARE(params["p_participants"].size(), size_t(10));
        QCOMPARE(json::texte(params, "p_motif"), QString());
        // An absent reason goes out as an empty text, not as null.
        QVERIFY(params["p_motif"].is_string());

        // The order can be edited in these two modes; in the three below it is refused.
        QVERIFY(
            tontine::ordreModifiable(QStringLiteral("fixe")) && tontine::ordreModifiable(QStringLiteral("negocie")));
        for (const char *m : {"tirage", "priorite", "enchere"})
            QVERIFY(!tontine::ordreModifiable(QString::fromLatin1(m)));
    }

    void remplacants()
    {
        // A is left out as the member being replaced and B because actif is false, which leaves C
        // alone.
        const Json membres = Json::array({Json{{"id", "A"}, {"numero", 1}, {"nom_complet", "Awa"}},
            Json{{"id", "B"}, {"numero", 2}, {"nom_complet", "Ben"}, {"actif", false}},
            Json{{"id", "C"}, {"numero", 3}, {"nom_complet", "Cléo"}, {"actif", true}}});
        const auto c = tontine::candidatsRemplacement(membres, QStringLiteral("A"));
        // QCOMPARE leaves the function when it fails, so the reads of c[0] below are not reached
        // with an empty list.
        QCOMPARE(c.size(), 1);
        QCOMPARE(c[0].first, QStringLiteral("C"));
        QCOMPARE(c[0].second, QStringLiteral("3. Cléo"));
    }

    void regles()
    {
        // Every field empty: a fee of 0 and three empty texts.
        const Json p =
            tontine::parametresRegles(QStringLiteral("t1"), tontine::reglesDe(Json{{"frais", 0}, {"regles", "x"}}));
        QCOMPARE(p["p_frais"].get<double>(), 0.0);
        // Rules stored as a plain text instead of an object read as three empty rules, and all
        // three keys are still sent. The extra parentheses keep the macro from splitting the
        // braces at their commas.
        QCOMPARE(p["p_regles"], (Json{{"retard", ""}, {"defaillance", ""}, {"cloture", ""}}));
        const tontine::ReglesCycle r =
            tontine::reglesDe(Json{{"frais", 250}, {"regles", {{"defaillance", "Exclusion"}}}});
        // The fee is held as the text of its field, so the number 250 comes back with two decimals
        // and a comma.
        QCOMPARE(r.frais, QStringLiteral("250,00"));
        QCOMPARE(r.defaillance, QStringLiteral("Exclusion"));
        // The braces give the fee first, then the three rules; the fee's text is turned into a
        // number only when the parameters are built.
        QCOMPARE(tontine::parametresRegles(QStringLiteral("t1"), {QStringLiteral("1 500,5"), {}, {}, {}})["p_frais"]
                     .get<double>(),
            1500.5);
        // A fee that does not read is said naming the field, never sent as 0 or 5.
        QCOMPARE(tontine::lectureFrais(QString(), "CDF"), QString());
        QCOMPARE(tontine::lectureFrais(QStringLiteral("abc"), "CDF"),
            QStringLiteral("Frais : indique un montant en chiffres (par exemple 1 500,50)."));
        QCOMPARE(
            tontine::lectureFrais(QStringLiteral("−5"), "CDF"), QStringLiteral("Frais : indique un montant positif."));
        // Only the start is compared: the field's name, then the typed text quoted back.
        QVERIFY(tontine::lectureFrais(QStringLiteral("5.000"), "CDF").startsWith(u"Frais : « 5.000 »"));
    }

    void historique_data()
    {
        QTest::addColumn<Json>("evenement");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("sousTitre");
        // Z is not in the name table and leaves the name empty rather than showing the id. The
        // missing reason likewise leaves the separator at the end.
        QTest::newRow("retrait d'un inconnu")
            << Json{{"type", "retrait"}, {"membre_id", "Z"}, {"le", "2026-11-12T10:00:00Z"}}
            << "Retrait exceptionnel · "
            << "12/11/2026 · ";
        // A replacement names both members, the one who leaves before the arrow and the one who
        // takes over after it.
        QTest::newRow("remplacement") << Json{{"type", "remplacement"}, {"membre_id", "A"}, {"remplacant_id", "C"},
            {"motif", "Départ"}, {"le", "2026-11-12T10:00:00Z"}}
                                      << "Remplacement · 1. Awa → 3. Cléo"
                                      << "12/11/2026 · Départ";
        // An unknown type becomes the title as it stands, so the event is still listed. The null
        // member adds nothing, and a date without a time is read too.
        QTest::newRow("type inconnu") << Json{{"type", "fusion"}, {"membre_id", nullptr}, {"le", "2026-11-12"}}
                                      << "fusion"
                                      << "12/11/2026 · ";
    }
    void historique()
    {
        QFETCH(Json, evenement);
        QFETCH(QString, titre);
        QFETCH(QString, sousTitre);
        const QHash<QString, QString> noms{{"A", "1. Awa"}, {"C", "3. Cléo"}};
        const tontine::LigneHistorique l = tontine::ligneHistorique(evenement, noms);
        QCOMPARE(l.titre, titre);
        QCOMPARE(l.sousTitre, sousTitre);
    }
};

// No display is needed, as the guiless main starts only a QCoreApplication; the moc include must
// stay below the class it serves.
QTEST_GUILESS_MAIN(TestGestionCycle)
#include "tst_gestion_cycle.moc"
