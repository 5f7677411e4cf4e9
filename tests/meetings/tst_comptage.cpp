// The cash count's values: the boxes offered and the one shown, the gap in
// minor units and its line, the history of a box, and the row of a count
// with the refusals that stop it.
#include "cash/caisse_vue.h"
#include "meetings/comptage.h"
#include "support/environnement.h"

#include <QtTest>

namespace {

// The id also serves as the name, so tests can tell boxes apart by one word. Keys in extra are
// laid over the defaults and replace them when they clash. "actif" isn't set by default: a box
// without it counts as active.
Json boiteCpt(const char *id, const char *type, Json extra = Json::object())
{
    Json c = {{"id", id}, {"nom", id}, {"type", type}, {"devise_code", "CDF"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        c[it.key()] = it.value();
    return c;
}

// The amount expected is held in the currency's minor units, so it goes with decimales: 1250000 /
// 100 = 12500.00. Changing one without the other shifts each gap in compte().
comptage::CadreComptage cadreCpt()
{
    comptage::CadreComptage c;
    c.id = QStringLiteral("k1");
    c.orgId = QStringLiteral("o1");
    c.utilisateur = QStringLiteral("u1");
    c.aujourdhui = QDate(2025, 6, 3);
    c.decimales = 2;
    c.attendu = 1250000; // 12 500,00
    return c;
}

} // namespace

class TestComptage : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init and cleanup around each data row, not just each test function, so every
    // row gets its own environment. cleanup resets the pointer so that the old environment is gone
    // before init builds the next; assignment alone would build the new one first.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    void caisseMontree_data()
    {
        QTest::addColumn<Json>("caisses");
        QTest::addColumn<QString>("choisie"); // empty: none given
        QTest::addColumn<QString>("montree"); // empty: no box
        const Json bp = Json::array({boiteCpt("banq", "banque"), boiteCpt("coffre", "physique")});
        // With no choice given, the physical box wins even though the bank is listed before it.
        QTest::newRow("banque puis physique") << bp << ""
                                              << "coffre";
        QTest::newRow("choisie") << bp << "banq"
                                 << "banq";
        // A choice that is no longer active is dropped. No active physical box is left either, so
        // the first active one, the bank, is shown.
        QTest::newRow("choisie puis désactivée") << Json::array({boiteCpt("banq", "banque"),
            boiteCpt("coffre", "physique", {{"actif", false}}), boiteCpt("mm", "mobile_money")})
                                                 << "coffre"
                                                 << "banq";
        QTest::newRow("sans physique active")
            << Json::array({boiteCpt("coffre", "physique", {{"actif", false}}), boiteCpt("mm", "mobile_money")}) << ""
            << "mm";
        QTest::newRow("aucune active") << Json::array({boiteCpt("coffre", "physique", {{"actif", false}})}) << ""
                                       << "";
    }
    void caisseMontree()
    {
        QFETCH(Json, caisses);
        QFETCH(QString, choisie);
        QFETCH(QString, montree);
        // caisseMontree returns a raw pointer, so the filtered array stays in a named variable
        // that lives as long as c.
        const Json actives = comptage::caissesActives(caisses);
        // The explicit optional gives the two branches a common type; a bare QString and nullopt
        // have none.
        const Json *c =
            comptage::caisseMontree(actives, choisie.isEmpty() ? std::nullopt : std::optional<QString>(choisie));
        // A null pointer means no box to show, and is compared as the empty string of the
        // "montree" column.
        QCOMPARE(c ? json::texte(*c, "id") : QString(), montree);
    }

    // Typed amount against 12 500,00 expected: the gap line, then the save's
    // refusal or row.
    void compte_data()
    {
        // Rows that expect a refusal fill the last three columns with 0.0 and an empty string only
        // because each column needs a value; compte() returns before it reads them.
        QTest::addColumn<QString>("compte");
        QTest::addColumn<QString>("explication");
        QTest::addColumn<QString>("ligne"); // empty: no gap line
        QTest::addColumn<QString>("refus");
        QTest::addColumn<double>("soldeCompte");
        QTest::addColumn<double>("ecart");
        QTest::addColumn<QString>("commentaire"); // "null": none
        const QString expliquer = QStringLiteral("Explique l'écart avant d'enregistrer (il ne sera jamais effacé).");
        const QString illisible = QStringLiteral("Indique l'argent réellement compté.");
        // 1250000 - 1250000 = 0 units. Without a gap no explanation is asked for, and the empty
        // one is stored as null.
        QTest::newRow("juste") << "12 500"
                               << ""
                               << "Aucun écart."
                               << "" << 12500.0 << 0.0 << "null";
        // An explanation made of spaces counts as none. The gap line still shows, as 1200000 -
        // 1250000 = -50000 units is -500,00; only saving is refused.
        QTest::newRow("manque sans explication") << "12 000"
                                                 << "  "
                                                 << "Écart : − 500,00 CDF" << expliquer << 0.0 << 0.0 << "";
        // The same gap passes once explained, and the explanation is stored without its outer
        // spaces.
        QTest::newRow("manque expliqué") << "12 000"
                                         << "  Billet déchiré  "
                                         << "Écart : − 500,00 CDF"
                                         << "" << 12000.0 << -500.0 << "Billet déchiré";
        // 1250075 - 1250000 = 75 units, hence 0,75: money in excess is signed + and needs an
        // explanation just as a shortage does.
        QTest::newRow("surplus") << "12 500,75"
                                 << "Oubli"
                                 << "Écart : + 0,75 CDF"
                                 << "" << 12500.75 << 0.75 << "Oubli";
        // Finer than the currency's minor unit: refused as every other
        // amount field refuses it, never saved rounded nor said as a gap.
        const QString tropPrecis = QStringLiteral("Montant trop précis : en CDF, 2 décimales au plus.");
        // Rounded to two decimals this would equal the amount expected and pass for "Aucun écart."
        QTest::newRow("sous l'unité") << "12 500,004"
                                      << ""
                                      << "" << tropPrecis << 0.0 << 0.0 << "";
        QTest::newRow("trois décimales") << "12500,555"
                                         << "Oubli"
                                         << "" << tropPrecis << 0.0 << 0.0 << "";
        // Letters, a negative or an ambiguous mark: the amount's own
        // sentence, never read as 0 or as another number.
        const QString chiffres = QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50).");
        QTest::newRow("mot") << "douze"
                             << "x"
                             << "" << chiffres << 0.0 << 0.0 << "";
        // The two last characters are capital letters O, not zeros.
        QTest::newRow("lettre O") << "12 5OO"
                                  << "x"
                                  << "" << chiffres << 0.0 << 0.0 << "";
        QTest::newRow("négatif") << "-5"
                                 << "x"
                                 << "" << QStringLiteral("Indique un montant positif.") << 0.0 << 0.0 << "";
        QTest::newRow("point de milliers")
            << "12.500"
            << "x"
            << ""
            << QStringLiteral("« 12.500 » peut se lire 12,5 ou 12500 : écris le montant sans séparateur de "
                              "milliers (12500), les décimales après une virgule.")
            << 0.0 << 0.0 << "";
        // An empty field gets a sentence of its own, not the one for text that isn't a number.
        QTest::newRow("vide") << ""
                              << ""
                              << "" << illisible << 0.0 << 0.0 << "";
    }
    void compte()
    {
        QFETCH(QString, compte);
        QFETCH(QString, explication);
        QFETCH(QString, ligne);
        QFETCH(QString, refus);
        QFETCH(double, soldeCompte);
        QFETCH(double, ecart);
        QFETCH(QString, commentaire);
        const comptage::CadreComptage c = cadreCpt();
        // ecartUnites gives no value when the typed amount can't be used, and the gap line is then
        // expected to be empty. A gap of zero is a value and does have a line.
        const auto e = comptage::ecartUnites(compte, c.attendu, 2);
        QCOMPARE(e ? comptage::ligneEcart(*e, 2, QStringLiteral("CDF")) : QString(), ligne);
        const comptage::Enregistrement r = comptage::preparer(boiteCpt("coffre", "physique"), compte, explication, c);
        QCOMPARE(r.refus.value_or(QString()), refus);
        // Said under the field as typed when it is the amount's own fault.
        const bool taille =
            refus.startsWith(QStringLiteral("Montant trop")) || refus.contains(QStringLiteral("peut se lire"));
        // refusCompte speaks only for amounts that are too precise or ambiguous. For letters, a
        // negative or an empty field it stays silent, though preparer refuses those too.
        QCOMPARE(
            comptage::refusCompte(compte, QStringLiteral("CDF"), 2).value_or(QString()), taille ? refus : QString());
        if (!refus.isEmpty())
            return;
        // The keys are compared in order as well as by name. The expected list isn't alphabetical,
        // so this relies on Json keeping insertion order: adding or moving a key in the row means
        // changing the list here.
        QStringList cles;
        for (auto it = r.ligne.begin(); it != r.ligne.end(); ++it)
            cles << QString::fromStdString(it.key());
        QCOMPARE(cles,
            (QStringList{"id", "organisation_id", "caisse_id", "devise_code", "date_comptage", "solde_theorique",
                "solde_compte", "ecart", "commentaire", "cree_par"}));
        QCOMPARE(json::texte(r.ligne, "caisse_id"), QStringLiteral("coffre"));
        QCOMPARE(json::texte(r.ligne, "date_comptage"), QStringLiteral("2025-06-03"));
        QCOMPARE(json::nombre(r.ligne, "solde_theorique"), 12500.0);
        QCOMPARE(r.ligne.at("solde_compte").get<double>(), soldeCompte); // as read, not rounded
        QCOMPARE(json::nombre(r.ligne, "ecart"), ecart);
        // The column holds a QString, which can't carry a JSON null, so the word "null" stands for
        // it. This tells a true null from an empty string in the row.
        if (commentaire == u"null")
            QVERIFY(r.ligne.at("commentaire").is_null());
        else
            QCOMPARE(json::texte(r.ligne, "commentaire"), commentaire);
    }

    void historique()
    {
        Json cpt = Json::array();
        // The day is padded to two digits ("2025-01-04") so that the dates are valid ISO ones. The
        // gap equals the day, which makes each line easy to trace; only the 12th has a comment.
        for (int i = 1; i <= 12; ++i)
            cpt.push_back(Json{{"caisse_id", "coffre"},
                {"date_comptage", QStringLiteral("2025-01-%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                {"solde_compte", 1000 + i}, {"solde_theorique", 1000}, {"ecart", i},
                {"commentaire", i == 12 ? "Pièce" : ""}});
        // Later than all the January counts, so it would come near the top if the filter on the
        // box failed.
        cpt.push_back(Json{{"caisse_id", "autre"}, {"date_comptage", "2025-02-01"}, {"ecart", 0}});
        // The newest count is added last and has a null comment, where most January ones have an
        // empty string: neither may leave a trailing separator after the date.
        cpt.push_back(Json{{"caisse_id", "coffre"}, {"date_comptage", "2025-02-02"}, {"solde_compte", 1000},
            {"solde_theorique", 1000}, {"ecart", 0}, {"commentaire", nullptr}});
        const auto h = comptage::historique(cpt, QStringLiteral("coffre"), 2);
        // The box has 13 counts and the history keeps the ten newest: 2 February, then 12 January
        // down to 4 January. The first three days of January fall off.
        QCOMPARE(h.size(), 10);
        QCOMPARE(h[0].titre, QStringLiteral("Compté 1 000,00 · attendu 1 000,00"));
        QCOMPARE(h[0].sousTitre, QStringLiteral("02/02/2025"));
        QCOMPARE(h[0].droite, QStringLiteral("OK"));
        QVERIFY(h[0].ok);
        QCOMPARE(h[1].sousTitre, QStringLiteral("12/01/2025 · Pièce"));
        // A gap shows as a bare amount, with no plus sign or currency, unlike the line from
        // ligneEcart; zero reads "OK".
        QCOMPARE(h[1].droite, QStringLiteral("12,00"));
        QVERIFY(!h[1].ok);
        QCOMPARE(h[9].sousTitre, QStringLiteral("04/01/2025"));
        QVERIFY(comptage::historique(cpt, QStringLiteral("vide"), 2).isEmpty());
    }

    // A count made during a meeting is one of the box's counts: its counted
    // and expected cash (the main and solidarity parts together), its day,
    // said to be a meeting's, between the box's own counts.
    void historiqueAvecReunions()
    {
        const Json caisses = Json::array({boiteCpt("coffre", "physique")});
        // The meeting's cash has two parts in CDF, the main one and the one under
        // "solidarite|CDF". Added up, they give 1000 + 200 = 1200 expected, 900 + 220 = 1120
        // counted and -100 + 20 = -80 of gap.
        const Json reunions = Json::array({Json{{"id", "r1"}, {"date_reunion", "2025-03-02"},
            {"bilan",
                {{"caisse",
                    {{"CDF", {{"attendu", 1000}, {"compte", 900}, {"ecart", -100}}},
                        {"solidarite|CDF", {{"attendu", 200}, {"compte", 220}, {"ecart", 20}}}}}}}}});
        // One count before the meeting and one after it, so merely appending the meeting at either
        // end would give the wrong order.
        const Json cpt = Json::array({Json{{"caisse_id", "coffre"}, {"date_comptage", "2025-02-01"},
                                          {"solde_compte", 500}, {"solde_theorique", 500}, {"ecart", 0}},
            Json{{"caisse_id", "coffre"}, {"date_comptage", "2025-04-01"}, {"solde_compte", 700},
                {"solde_theorique", 700}, {"ecart", 0}}});
        const auto h = comptage::historique(caisse::comptagesAvecReunions(cpt, reunions, caisses), "coffre", 2);
        QCOMPARE(h.size(), 3);
        QCOMPARE(h[0].sousTitre, QStringLiteral("01/04/2025"));
        QCOMPARE(h[1].titre, QStringLiteral("Compté 1 120,00 · attendu 1 200,00"));
        QCOMPARE(h[1].sousTitre, QStringLiteral("02/03/2025 · en réunion"));
        // The sign here is a plain hyphen, not the typographic minus followed by a space that
        // ligneEcart writes.
        QCOMPARE(h[1].droite, QStringLiteral("-80,00"));
        QVERIFY(!h[1].ok);
        QCOMPARE(h[2].sousTitre, QStringLiteral("01/02/2025"));
        // Only the meeting's count: the page no longer says "Aucun comptage."
        QCOMPARE(
            comptage::historique(caisse::comptagesAvecReunions(Json::array(), reunions, caisses), "coffre", 2).size(),
            1);
    }

private:
    // Holds a value only between init and cleanup.
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_GUILESS_MAIN(TestComptage)
#include "tst_comptage.moc"
