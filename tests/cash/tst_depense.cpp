/*
 * Checks how a group's expense is accepted or refused, which money it draws on and what row it
 * leaves. The helpers turn movements into pots through potsDepense, place them in a CadreDepense
 * with a fixed date and user, and pair that with a typed SaisieDepense; deciderDepense then gives
 * back a refusal or the finished row. Filled pots must be computed with the same number of
 * decimals as the frame, so the test that works at 2 decimals on them rebuilds them. An expense on
 * a funder's fund is measured against soldeFonds, in units, and takes nothing from the pots.
 */
#include "cash/depense.h"
#include "engine/credits.h"
#include "engine/devises.h"

#include <QtTest>

namespace {

// A movement with only the keys a test needs. The extra keys are laid on last, so fonds_id is
// added to the row, and a key already there, such as montant, would be replaced.
Json mvDep(
    const char *type, double montant, const char *devise = "CDF", Json details = Json(), Json extra = Json::object())
{
    Json m = {{"type", type}, {"montant", montant}, {"devise_code", devise}};
    // Without details the key stays absent, which is not the same row as one holding a null.
    if (!details.is_null())
        m["details"] = details;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// With 0 decimals one unit is one whole CDF, so the figures below can be read directly as units.
const caisse::DecimalesDe sansDecimales = [](const QString &) { return 0; };

// Fines 3 000 and solidarity 5 000 available in CDF, and interest held.
Json groupe(double interets = 0)
{
    return Json::array({mvDep("sanction", 2000), mvDep("penalite", 1000), mvDep("solidarite", 5000),
        mvDep("remboursement_interet", interets)});
}

// enCours holds the rows of a meeting not yet saved, which potsDepense counts along with the saved
// ones.
caisse::CadreDepense cadre(const Json &mouvements, const Json &enCours = Json::array())
{
    caisse::CadreDepense c;
    c.org = Json{{"id", "o1"}, {"devise_reference", "CDF"}};
    c.utilisateur = QStringLiteral("u1");
    // Fixed, so that date_mouvement can be compared as text whatever the day the tests run.
    c.aujourdhui = QDate(2025, 3, 15);
    c.decimales = 0;
    c.pots = caisse::potsDepense(mouvements, enCours, sansDecimales);
    return c;
}

// Neither reason nor payment is set, so the defaults of SaisieDepense show in the results: the
// label of ligne() starts with "Deuil". The spaces around the note are there to be trimmed.
caisse::SaisieDepense saisie(const QString &montant)
{
    caisse::SaisieDepense s;
    s.texteMontant = montant;
    s.devise = QStringLiteral("CDF");
    s.note = QStringLiteral("  Cercueil  ");
    return s;
}

// Relies on Json iterating in insertion order. The lists compared in ligne() have organisation_id
// before membre_id, so sorted keys would fail them.
QStringList clesDep(const Json &m)
{
    QStringList l;
    for (auto it = m.begin(); it != m.end(); ++it)
        l << qs(it.key());
    return l;
}

} // namespace

class TestDepense : public QObject
{
    Q_OBJECT
private slots:
    // Fines first, then solidarity, never the interest.
    void partageSurLeGroupe_data()
    {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<double>("interets");
        QTest::addColumn<double>("surAmendes");
        QTest::addColumn<double>("surSolidarite");
        QTest::addColumn<QString>("refus");
        // 9 000 asked against 3 000 + 5 000 leaves 1 000 missing. The row with 50 000 of interest
        // expects the same text: interest neither fills the gap nor changes the figure.
        const QString manque =
            "Il manque 1 000 CDF. Les dépenses ne sont jamais prises sur les intérêts : le groupe doit décider.";
        QTest::newRow("6 000 : amendes puis solidarité") << "6 000" << 0.0 << 3000.0 << 3000.0 << "";
        QTest::newRow("2 000 : amendes seules") << "2000" << 0.0 << 2000.0 << 0.0 << "";
        QTest::newRow("8 000 : tout") << "8000" << 0.0 << 3000.0 << 5000.0 << "";
        QTest::newRow("9 000 : manque 1 000") << "9000" << 0.0 << 0.0 << 0.0 << manque;
        QTest::newRow("9 000 malgré 50 000 d'intérêts") << "9000" << 50000.0 << 0.0 << 0.0 << manque;
        QTest::newRow("zéro") << "0" << 0.0 << 0.0 << 0.0 << "Indique le montant de la dépense.";
        QTest::newRow("vide") << "" << 0.0 << 0.0 << 0.0 << "Indique le montant de la dépense.";
        QTest::newRow("un mot") << "cinq" << 0.0 << 0.0 << 0.0 << "Indique le montant de la dépense.";
        QTest::newRow("négatif") << "-500" << 0.0 << 0.0 << 0.0 << "Indique le montant de la dépense.";
        // The cap is the largest whole amount whose units fit in 64 bits at 4 decimals (9 223 372
        // 036 854 775 807 / 10 000). It holds here too, although CDF has no decimals in this
        // frame.
        QTest::newRow("au-delà du plafond")
            << "1e15" << 0.0 << 0.0 << 0.0
            << "Montant trop grand : au plus 922\u00a0337\u00a0203\u00a0685\u00a0477\u00a0CDF.";
        // Refused as typed, not rounded to 0 or 1.
        QTest::newRow("plus fin que l'unité")
            << "0,5" << 0.0 << 0.0 << 0.0 << "Montant trop précis : en CDF, pas de décimales.";
    }
    void partageSurLeGroupe()
    {
        QFETCH(QString, montant);
        QFETCH(double, interets);
        QFETCH(double, surAmendes);
        QFETCH(double, surSolidarite);
        QFETCH(QString, refus);
        const caisse::DecisionDepense d = caisse::deciderDepense(saisie(montant), cadre(groupe(interets)));
        // An empty text in the column means the expense is accepted, so one comparison covers both
        // outcomes.
        QCOMPARE(d.refus.value_or(QString()), refus);
        // Only a shortage carries a title; a wrong amount is refused with the title left empty.
        QCOMPARE(d.titreRefus, refus.startsWith(u"Il manque") ? QStringLiteral("Fonds insuffisant") : QString());
        // A refused row says nothing about the split, so the two pot columns count only for
        // accepted ones.
        if (refus.isEmpty()) {
            QCOMPARE(json::nombre(d.ligne["details"], "sur_amendes"), surAmendes);
            QCOMPARE(json::nombre(d.ligne["details"], "sur_solidarite"), surSolidarite);
        }
    }

    // Stored figures whose sum leaves 64-bit units: the pot says so and no
    // expense is taken on it, instead of a wrapped "0,00" or a figure read
    // as 0.
    void potQuiDeborde_data()
    {
        QTest::addColumn<QList<double>>("solidarite");
        // At 2 decimals 4.7e16 is 4.7e18 units, which fits under 9.22e18; two of them make 9.4e18
        // and do not.
        QTest::newRow("deux reçus de 4,7e16") << QList<double>{4.7e16, 4.7e16};
        QTest::newRow("un reçu au-delà de 64 bits") << QList<double>{1e17};
        // -1 is a marker, not an amount: it sends a second receipt of 4.7e16 to the meeting's
        // rows, so the overflow appears only once saved and unsaved are added.
        QTest::newRow("un reçu de 4,7e16 dans la réunion") << QList<double>{4.7e16, -1};
    }
    void potQuiDeborde()
    {
        QFETCH(QList<double>, solidarite);
        Json mv = Json::array(), enCours = Json::array();
        for (double v : solidarite)
            (v < 0 ? enCours : mv).push_back(mvDep("solidarite", v < 0 ? 4.7e16 : v));
        caisse::CadreDepense c = cadre(mv, enCours);
        c.decimales = 2;
        // cadre() counted at 0 decimals, where these sums still fit; the pots are counted again at
        // 2 decimals to go past the limit.
        c.pots = caisse::potsDepense(mv, enCours, [](const QString &) { return 2; });
        QVERIFY(c.pots.valeur("CDF").depasse);
        // No figure at all is given, so a caller cannot mistake the overflow for an empty pot.
        QVERIFY(!caisse::disponibleGroupe(c.pots, "CDF"));
        const QString attendu = QStringLiteral(
            "Montant trop grand : au total au plus 92\u00a0233\u00a0720\u00a0368\u00a0547\u00a0758,07\u00a0CDF. Les mouvements "
            "enregistrés en CDF ne peuvent pas être additionnés : vérifie-les avant toute dépense.");
        QCOMPARE(caisse::ligneDisponible(c.pots, "CDF", 2),
            QStringLiteral("Disponible (amendes + solidarité) : inconnu. ") + attendu);
        // Even 100 is refused, with the very text that the available line shows.
        const caisse::DecisionDepense d = caisse::deciderDepense(saisie("100"), c);
        QCOMPARE(d.refus.value_or(QString()), attendu);
        // The other currencies still count.
        QVERIFY(!c.pots.valeur("USD").depasse);
    }

    // A pot spent beyond its receipts counts 0 and does not lower the other.
    void potDepasse()
    {
        Json l = groupe();
        // Fines stand at 3 000 - 4 000 = -1 000 and count as 0. Adding the debt in would leave 4
        // 000 and refuse the 5 000 asked below.
        l.push_back(mvDep("depense", 4000, "CDF", Json{{"sur_amendes", 4000}, {"sur_solidarite", 0}}));
        const caisse::CadreDepense c = cadre(l);
        QCOMPARE(
            caisse::ligneDisponible(c.pots, "CDF", 0), QStringLiteral("Disponible (amendes + solidarité) : 5 000 CDF"));
        const caisse::DecisionDepense d = caisse::deciderDepense(saisie("5000"), c);
        QVERIFY(d.accepte());
        QCOMPARE(json::nombre(d.ligne["details"], "sur_amendes"), 0.0);
        QCOMPARE(json::nombre(d.ligne["details"], "sur_solidarite"), 5000.0);
    }

    // The row of an expense outside a meeting paid in cash from a box, and
    // of one in a meeting: keys in order, the meeting's unsaved solidarity
    // counting as available.
    void ligne()
    {
        caisse::SaisieDepense s = saisie("6000");
        // Naming a box is what puts caisse_id in the row; the meeting case further down sets none
        // and has no such key.
        s.paiement.caisseId = QStringLiteral("coffre");
        caisse::DecisionDepense d = caisse::deciderDepense(s, cadre(groupe()));
        QCOMPARE(clesDep(d.ligne),
            (QStringList{"id", "organisation_id", "membre_id", "type", "devise_code", "montant", "caisse_id",
                "cree_par", "details", "date_mouvement"}));
        QCOMPARE(clesDep(d.ligne["details"]), (QStringList{"canal", "motif", "note", "sur_amendes", "sur_solidarite"}));
        QCOMPARE(json::texte(d.ligne["details"], "note"), QStringLiteral("Cercueil"));
        QCOMPARE(json::texte(d.ligne, "date_mouvement"), QStringLiteral("2025-03-15"));
        // The key is present with a null value, since the expense belongs to no member.
        QVERIFY(d.ligne["membre_id"].is_null());
        QCOMPARE(d.libelleSeuil, QStringLiteral("Deuil · Cercueil"));
        QCOMPARE(d.messageSucces, QStringLiteral("Dépense enregistrée."));

        // In a meeting: no box, cash, reunion_id, the meeting's rows count.
        caisse::CadreDepense c =
            cadre(Json::array(), Json::array({mvDep("solidarite", 500), mvDep("solidarite", 500)}));
        // The 1 000 available comes only from the two unsaved rows of 500, so 1 000 is accepted to
        // the last unit and 1 001 is not.
        c.reunionId = QStringLiteral("r1");
        d = caisse::deciderDepense(saisie("1000"), c);
        QVERIFY(d.accepte());
        QCOMPARE(clesDep(d.ligne),
            (QStringList{"id", "organisation_id", "membre_id", "reunion_id", "type", "devise_code", "montant",
                "cree_par", "details", "date_mouvement"}));
        QCOMPARE(json::texte(d.ligne["details"], "canal"), QStringLiteral("especes"));
        QCOMPARE(json::nombre(d.ligne["details"], "sur_solidarite"), 1000.0);
        QVERIFY(!caisse::deciderDepense(saisie("1001"), c).accepte());

        // A payment error stops it before the money is looked at.
        s = saisie("6000");
        // The pots cover 6 000, so this refusal can come only from the missing proof of the bank
        // payment.
        s.paiement.canal = QStringLiteral("banque");
        s.paiement.reference = QStringLiteral("AB12");
        QCOMPARE(caisse::deciderDepense(s, cadre(groupe())).refus.value_or(QString()),
            QStringLiteral("Opération bancaire : joins la preuve (photo du bordereau ou message de la banque)."));
    }

    void fondsDuBailleur_data()
    {
        QTest::addColumn<qint64>("solde");
        QTest::addColumn<QString>("refus");
        // 2 500,50 at 2 decimals is 250050 units: a balance equal to the amount is enough, and one
        // unit less is refused.
        QTest::newRow("exactement le montant") << qint64(250050) << "";
        QTest::newRow("une unité de moins")
            << qint64(250049) << "Fonds du bailleur insuffisant : 2 500,49 USD disponibles.";
        // An overdrawn fund is shown as 0,00 available, not as a negative figure.
        QTest::newRow("fonds à découvert") << qint64(-300) << "Fonds du bailleur insuffisant : 0,00 USD disponibles.";
    }
    void fondsDuBailleur()
    {
        QFETCH(qint64, solde);
        QFETCH(QString, refus);
        caisse::SaisieDepense s = saisie("2 500,50");
        s.devise = QStringLiteral("USD");
        s.motif = QStringLiteral("Fonctionnement");
        s.fondsId = QStringLiteral("f9");
        // No movement at all: the group's own money is empty, so an accepted expense here is paid
        // by the fund alone.
        caisse::CadreDepense c = cadre(Json::array());
        c.decimales = 2;
        c.soldeFonds = solde;
        // The link from fonds_id to the funder gives the name used in the label and the success
        // message.
        c.bailleurs = Json::array({Json{{"id", "b1"}, {"nom", "ONG Espoir"}, {"fonds_id", "f9"}}});
        const caisse::DecisionDepense d = caisse::deciderDepense(s, c);
        QCOMPARE(d.refus.value_or(QString()), refus);
        if (!refus.isEmpty())
            return;
        // The two pot keys stay in the row even though the fund pays.
        QCOMPARE(clesDep(d.ligne["details"]),
            (QStringList{"canal", "motif", "note", "bailleur_id", "finance_par", "sur_amendes", "sur_solidarite"}));
        QCOMPARE(json::texte(d.ligne, "fonds_id"), QStringLiteral("f9"));
        QCOMPARE(json::nombre(d.ligne, "montant"), 2500.5);
        QCOMPARE(json::nombre(d.ligne["details"], "sur_solidarite"), 0.0);
        QCOMPARE(d.libelleSeuil, QStringLiteral("Fonctionnement · ONG Espoir"));
        QCOMPARE(d.messageSucces, QStringLiteral("Dépense enregistrée sur le fonds de ONG Espoir."));
    }

    void soldeFondsEtDevises()
    {
        const Json l = Json::array({mvDep("subvention_recue", 100, "USD", Json(), Json{{"fonds_id", "f9"}}),
            mvDep("depense", 30, "USD", Json(), Json{{"fonds_id", "f9"}}),
            mvDep("subvention_recue", 70, "USD", Json(), Json{{"fonds_id", "autre"}})});
        const Json enCours = Json::array({mvDep("depense", 5, "USD", Json(), Json{{"fonds_id", "f9"}})});
        // 100 - 30 - 5 = 65,00, or 6500 units: the unsaved expense is taken off, and the 70
        // received on the other fund is left out.
        QCOMPARE(caisse::soldeFondsDepense(l, enCours, "f9", "USD", 2), qint64(6500));
        // A fund balance as last argument replaces the pots as the source of the line.
        QCOMPARE(caisse::ligneDisponible({}, "USD", 2, qint64(6500)),
            QStringLiteral("Disponible dans ce fonds : 65,00 USD"));

        // EUR is put in first, so the lists below show that the order starts from the reference
        // currency and not from the rows.
        const caisse::ParCle<caisse::Caisse> pots = caisse::potsDepense(
            Json::array({mvDep("solidarite", 1, "EUR"), mvDep("solidarite", 1, "CDF")}), Json::array(), sansDecimales);
        QCOMPARE(caisse::choixDevisesDepense(nullptr, "CDF", pots), (QStringList{"CDF", "EUR"}));
        InfoDevises dev({"CDF", "USD"}, {}, {}, Json::array());
        // The configured currencies come first, then those found only in the pots; CDF is in both
        // and appears once.
        QCOMPARE(caisse::choixDevisesDepense(&dev, "CDF", pots), (QStringList{"CDF", "USD", "EUR"}));
    }
};

// Runs without a GUI application. The moc file is included after it because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestDepense)
#include "tst_depense.moc"
