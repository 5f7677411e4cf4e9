// A meeting's expenses and social aid without a screen: the aid's row, the
// solidarity available counting the meeting's own rows, an expense charged
// on the meeting's fines then its solidarity, the cash check that follows,
// and the checks at validation (final date, a fund left short).
#include "cash/depense.h"
#include "meetings/reunion_modele.h"
#include "engine/devises.h"
#include "support/environnement.h"
#include "support/numerote.h"

#include <QtTest>

namespace {

// Numbering starts at 1, so membres[4] is member 5, with the id "m5".
Json membresAides(int n)
{
    Json l = Json::array();
    for (int i = 1; i <= n; ++i)
        l.push_back(Json{{"id", numerote("m", i)}, {"numero", i}, {"nom_complet", numerote("Membre ", i)}});
    return l;
}

// There is no "parts" entry, so the meeting yields no share purchases and its cash comes from
// solidarity and fines alone. The second social case is in USD, a currency in which the meeting
// collects nothing.
Json cfg()
{
    return Json{{"solidarite", {{"montant", 500}}},
        {"sanctions",
            Json::array({Json{{"code", "retard"}, {"nom", "Retard"}, {"montant", 500}, {"declencheur", "retard"}}})},
        {"cas_sociaux",
            {{"actif", true},
                {"liste",
                    Json::array({Json{{"code", "deuil"}, {"nom", "Deuil"}, {"devise", "CDF"}, {"montant", 3000}},
                        Json{{"code", "soins"}, {"nom", "Soins"}, {"devise", "USD"}, {"montant", 0}}})}}}};
}

// 20 members each paying 500 of solidarity, three of them late (1 500 of
// fines paid), the pots empty before the meeting.
ReunionModele reunionDeVingt(Json mv = Json::array())
{
    ReunionModele m(Json{{"id", "o1"}, {"devise_reference", "CDF"}}, membresAides(20), QStringLiteral("u1"));
    // CDF has no decimals, so its 64-bit units are whole francs; USD has two.
    m.appliquerDevises(
        InfoDevises({"CDF", "USD"}, {{"CDF", 1.0}, {"USD", 2850.0}}, {{"CDF", 0}, {"USD", 2}}, Json::array()));
    // The data must be loaded before the statuses change below: the automatic fine for lateness is
    // found in cfg's sanctions.
    m.appliquerDonnees(
        VueDonnees{Json{{"cfg", cfg()}, {"mods", Json::array({"reunions", "solidarite", "sanctions"})}}, mv}, {});
    m.reunionId = QStringLiteral("r1");
    m.date = QDate(2025, 3, 15);
    for (const char *id : {"m1", "m2", "m3"})
        m.changerStatut(QString::fromLatin1(id), QStringLiteral("retard"));
    return m;
}

CasSocial cas(const ReunionModele &m, int i)
{
    return m.casSociaux().liste.at(i);
}

// Keys in the order the row holds them, so the tests can check the order as well as the names.
QStringList clesAide(const Json &o)
{
    QStringList l;
    for (auto it = o.begin(); it != o.end(); ++it)
        l << qs(it.key());
    return l;
}

} // namespace

// There is no shared fixture: the tests build their own meeting with reunionDeVingt, so rows added
// in one do not reach another.
class TestReunionAides : public QObject
{
    Q_OBJECT
private slots:
    void aideEtDepenseDansLaReunion()
    {
        const Json avant = Json::array();
        ReunionModele m = reunionDeVingt();
        // 20 × 500 = 10 000. Nothing came before the meeting, so this is made up of its own rows.
        QCOMPARE(m.solidariteDisponible(avant, "CDF"), qint64(10000));

        const Json aide = m.ligneAide(m.membres[4], cas(m, 0), "CDF", 3000);
        QCOMPARE(clesAide(aide),
            (QStringList{"id", "organisation_id", "membre_id", "reunion_id", "type", "devise_code", "montant",
                "cree_par", "details", "date_mouvement"}));
        // The aid is the group's expense, not a movement of the member: membre_id stays null and
        // the person helped is named in details, under "beneficiaire".
        QVERIFY(aide["membre_id"].is_null());
        QCOMPARE(aide["details"],
            (Json{{"motif", "Cas social : Deuil"}, {"note", "5. Membre 5"}, {"cas", "Deuil"}, {"beneficiaire", "m5"},
                {"sur_solidarite", 3000.0}, {"sur_amendes", 0}}));
        // Asked before the row joins m.aides, because an aid already listed lowers what is
        // available.
        QVERIFY(!m.refusAide(avant, "CDF", 3000));
        m.aides.push_back(aide);

        // The expense dialog, during the meeting, counts the meeting's rows.
        caisse::CadreDepense c;
        c.org = m.org;
        c.reunionId = m.reunionId;
        c.decimales = 0;
        c.aujourdhui = QDate(2025, 3, 15);
        // The pots now hold 1 500 of fines (3 × 500) and 7 000 of solidarity (10 000 less the aid
        // of 3 000).
        c.pots = caisse::potsDepense(avant, m.mouvementsTous(), [&](const QString &d) { return m.decDe(d); });
        caisse::SaisieDepense s;
        s.devise = QStringLiteral("CDF");
        s.texteMontant = QStringLiteral("2000");
        const caisse::DecisionDepense d = caisse::deciderDepense(s, c);
        QVERIFY(d.accepte());
        // The 2 000 empty the fines first, 1 500, and the remaining 500 come from solidarity.
        QCOMPARE(json::nombre(d.ligne["details"], "sur_amendes"), 1500.0);
        QCOMPARE(json::nombre(d.ligne["details"], "sur_solidarite"), 500.0);
        QVERIFY(!d.ligne.contains("caisse_id"));
        // The row has to be in m.depenses before encaisse() is called, or the cash expected would
        // still include the 2 000.
        m.depenses.push_back(d.ligne);

        const Json e = m.encaisse();
        // 10 000 of solidarity and 1 500 of fines come in, 3 000 and 2 000 go out: 6 500.
        QCOMPARE(json::nombre(e, "CDF"), 6500.0);
        const QList<QPair<QString, double>> boites = m.caissesAttendues(e);
        // The same 6 500 split by box: fines 1 500 - 1 500 = 0 in the main one, 10 000 - 3 000 -
        // 500 = 6 500 in solidarity. USD is in the currency table but has no movement, so it gets
        // no box.
        QCOMPARE(boites.size(), 2);
        QCOMPARE(boites[0], qMakePair(QStringLiteral("CDF"), 0.0));
        QCOMPARE(boites[1], qMakePair(QStringLiteral("solidarite|CDF"), 6500.0));
        QVERIFY(!m.fondsInsuffisant(avant));
    }

    void solidariteDisponible_data()
    {
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<bool>("retirerLaPremiere");
        QTest::addColumn<QString>("refus");
        const QString suite =
            ". L'aide ne peut pas être prise sur l'épargne ni sur les intérêts : le groupe doit décider.";
        // An aid of 6 000 is already listed, leaving 10 000 - 6 000 = 4 000. Taking exactly that
        // is accepted; one franc more is not.
        QTest::newRow("égale au disponible") << 4000.0 << "CDF" << false << "";
        QTest::newRow("une unité de plus") << 4001.0 << "CDF" << false << "Disponible : 4 000 CDF" + suite;
        QTest::newRow("l'aide retirée libère son montant") << 10000.0 << "CDF" << true << "";
        // The CDF solidarity is not converted to cover a case in USD.
        QTest::newRow("cas en USD : la solidarité en USD") << 0.01 << "USD" << false << "Disponible : 0,00 USD" + suite;
    }
    void solidariteDisponible()
    {
        QFETCH(double, montant);
        QFETCH(QString, devise);
        QFETCH(bool, retirerLaPremiere);
        QFETCH(QString, refus);
        ReunionModele m = reunionDeVingt();
        m.aides.push_back(m.ligneAide(m.membres[0], cas(m, 0), "CDF", 6000));
        // Dropping the row is enough to free its 6 000: what is available is worked out again from
        // the rows, not kept as a running balance.
        if (retirerLaPremiere)
            m.aides.erase(0);
        QCOMPARE(m.refusAide(Json::array(), devise, montant).value_or(QString()), refus);
    }

    // Stored receipts whose sum leaves 64-bit units: the aid is refused with
    // the limit, not measured against a wrapped "Disponible : 0".
    void potQuiDeborde()
    {
        // One receipt fits in a qint64, whose maximum is about 9.22e18, but two make 9.4e18.
        const Json recu = Json{{"type", "solidarite"}, {"montant", 4.7e18}, {"devise_code", "CDF"}};
        const Json mv = Json::array({recu, recu});
        QCOMPARE(reunionDeVingt().refusAide(mv, "CDF", 100).value_or(QString()),
            QStringLiteral(
                "Montant trop grand : au total au plus 9\u00a0223\u00a0372\u00a0036\u00a0854\u00a0775\u00a0807\u00a0CDF. Les mouvements enregistrés en "
                "CDF ne peuvent pas être additionnés : vérifie-les avant toute dépense."));
    }

    // The bundle's movements count before the meeting's.
    void soldeAnterieur()
    {
        const Json mv = Json::array({Json{{"type", "solidarite"}, {"montant", 700}, {"devise_code", "CDF"}},
            Json{{"type", "depense"}, {"montant", 200}, {"devise_code", "CDF"},
                {"details", {{"sur_solidarite", 200}}}}});
        // 700 - 200 = 500 from earlier, plus the meeting's 10 000, gives 10 500.
        QCOMPARE(reunionDeVingt().solidariteDisponible(mv, "CDF"), qint64(10500));
    }

    void validation()
    {
        ReunionModele m = reunionDeVingt();
        // This aid takes the whole solidarity of the meeting, so that losing a single contribution
        // later leaves it short.
        m.aides.push_back(m.ligneAide(m.membres[4], cas(m, 0), "CDF", 10000));
        m.depenses.push_back(Json{{"id", "d1"}, {"type", "depense"}, {"montant", 100}, {"devise_code", "CDF"},
            {"details", {{"sur_amendes", 100}, {"sur_solidarite", 0}}}, {"date_mouvement", "2025-03-15"}});
        // The date changed after the rows were added: they carry the final one.
        m.date = QDate(2025, 3, 22);
        int vus = 0;
        for (const Json &r : m.mouvementsTous())
            if (json::texte(r, "type") == u"depense") {
                QCOMPARE(json::texte(r, "date_mouvement"), QStringLiteral("2025-03-22"));
                ++vus;
            }
        // The aid is a "depense" row too, so two rows are expected. The count also proves that the
        // loop did check some.
        QCOMPARE(vus, 2);
        // Solidarity stands at exactly 0 and the fines at 1 400: an emptied pot is not a short
        // one.
        QVERIFY(!m.fondsInsuffisant(Json::array()));

        // A member turned absent after his solidarity paid the aid.
        m.changerStatut(QStringLiteral("m7"), QStringLiteral("absent"));
        // Solidarity falls to 19 × 500 = 9 500 against an aid of 10 000. The 1 400 left in the
        // fines do not make up the missing 500, as the aid was charged to solidarity.
        QCOMPARE(m.fondsInsuffisant(Json::array()).value_or(QString()),
            QStringLiteral(
                "Il manque 500 CDF. Les dépenses ne sont jamais prises sur les intérêts : le groupe doit décider."));

        // A pot already overdrawn before the meeting, and not lowered by it, passes.
        const Json dette = Json::array(
            {Json{{"type", "depense"}, {"montant", 900}, {"devise_code", "CDF"}, {"details", {{"sur_amendes", 900}}}}});
        ReunionModele n = reunionDeVingt(dette);
        QVERIFY(!n.fondsInsuffisant(dette));
    }
};

QTEST_GUILESS_MAIN(TestReunionAides)
#include "tst_reunion_aides.moc"
