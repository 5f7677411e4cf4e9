// What the member page shows and writes, from fixture data: sections by
// module, personal details with "Non renseigné", history titles, signs and
// colours, punctuality over the cycle, loan lines, and the rows and receipts
// of the fine actions.
#include "core/donnees_org.h"
#include "core/horsligne_interne.h"
#include "documents/recu.h"
#include "engine/credits.h"
#include "engine/devises.h"
#include "organisations/fiche_membre.h"
#include "support/environnement.h"
#include "support/numerote.h"

#include <QtTest>

using namespace fiche_membre;

namespace {

// Organisation record handed to the data builders, to the row builders and to the receipts. It is
// shared by the tests and const, so one test cannot alter what the next one sees.
const Json orgFicheMembre = Json{{"id", "o1"}, {"nom", "AVEC Essai"}, {"devise_reference", "CDF"}};

// Builds one movement row for the tests. The date is fixed at 2024-04-01, which the history tests
// rely on when they expect "01/04/2024". Keys in extra are written last, so they can add fields
// such as details or credit_id and would replace a default of the same name.
Json mvtFicheMembre(const char *id, const char *type, double montant, const char *devise = "CDF",
    const char *membre = "m1", Json extra = Json::object())
{
    Json m = Json{
        {"id", id}, {"type", type}, {"montant", montant}, {"devise_code", devise}, {"date_mouvement", "2024-04-01"}};
    // A null membre leaves the membre_id key out altogether instead of storing an empty value.
    if (membre)
        m["membre_id"] = membre;
    for (auto &[k, v] : extra.items())
        m[k] = v;
    return m;
}

// Assembles an organisation with two members, m1 and m2, so a test can check that rows of the
// other member stay out of the page. The arguments are taken by value and moved into the snapshot
// under its short keys; credits and settings may be omitted and default to empty. Meetings,
// attendance and receipts are not set here, so a test that needs them has to build its own
// snapshot.
DonneesOrg donneesFicheMembre(Json mouvements, Json mods, Json credits = Json::array(), Json cfg = Json::object())
{
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}},
        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Béatrice"}}});
    s["mv"] = std::move(mouvements);
    s["cr"] = std::move(credits);
    s["mods"] = std::move(mods);
    s["cfg"] = std::move(cfg);
    return DonneesOrg(
        horsligne::interne::assembler(QStringLiteral("o1"), std::make_shared<const Json>(s)), orgFicheMembre);
}

// Currency table in which both currencies have two decimals. The card test builds its own table
// because it also needs a currency without decimals.
InfoDevises devisesCdfUsd()
{
    return InfoDevises({QStringLiteral("CDF"), QStringLiteral("USD")}, {},
        {{QStringLiteral("CDF"), 2}, {QStringLiteral("USD"), 2}}, Json::array());
}

} // namespace

// Each X_data slot supplies the rows with which QtTest runs slot X. QFETCH finds a column by the
// name given to addColumn and expects the same type, so a column and its fetch have to be changed
// together.
class TestFicheMembre : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before each test function, and again before each data row, so no row
    // inherits the environment of the previous one.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    // Destroys the environment after each row instead of leaving it until the next init replaces
    // it.
    void cleanup() { m_env.reset(); }

    void sectionsParModule_data()
    {
        QTest::addColumn<Json>("mods");
        QTest::addColumn<QString>("attendu");
        // The expected letters follow the order of the ifs in the test body, E S R C, not the
        // order of the module list. Here "reunions" comes first in the input but R is third in the
        // result.
        QTest::newRow("tous") << Json::array({"reunions", "epargne", "credit", "sanctions"}) << QStringLiteral("ESRC");
        QTest::newRow("aucun") << Json::array() << QString();
        // "caisse" has no section in this check, so its presence must not switch on any of the
        // four.
        QTest::newRow("épargne seule") << Json::array({"epargne", "caisse"}) << QStringLiteral("E");
        // A number and a null in the module list have to be skipped without failing and without
        // hiding the valid name between them.
        QTest::newRow("textes seulement") << Json::array({1, "sanctions", Json()}) << QStringLiteral("S");
    }
    void sectionsParModule()
    {
        QFETCH(Json, mods);
        QFETCH(QString, attendu);
        const Sections s = sections(mods);
        QString t;
        if (s.epargne)
            t += u'E';
        if (s.sanctions)
            t += u'S';
        if (s.reunions)
            t += u'R';
        if (s.credit)
            t += u'C';
        QCOMPARE(t, attendu);
    }

    void details_data()
    {
        QTest::addColumn<Json>("membre");
        QTest::addColumn<QStringList>("attendu");
        const QString nr = QStringLiteral("Non renseigné");
        // A member with no fields at all still yields eight entries, each reading as not provided.
        QTest::newRow("vide") << Json::object() << QStringList{nr, nr, nr, nr, nr, nr, nr, nr};
        // Spaces, an empty string, a null, a lone tab and a sex code other than F or M must all
        // read the same as a missing key. Fields left out of this row cover the missing case at
        // the same time.
        QTest::newRow("blancs et sexe inconnu")
            << Json{{"sexe", "X"}, {"telephone", "  "}, {"email", ""}, {"date_naissance", nullptr}, {"domicile", "\t"}}
            << QStringList{nr, nr, nr, nr, nr, nr, nr, nr};
        // The values are listed in display order, which differs from the key order of the input:
        // the date of birth comes second on the page. It is also turned round, from 1990-03-07 to
        // 07/03/1990.
        QTest::newRow("rempli") << Json{{"sexe", "F"}, {"date_naissance", "1990-03-07"}, {"telephone", "+243 81"},
            {"email", "a@b.cd"}, {"domicile", "Goma"}, {"piece_identite", "CI-9"}, {"profession", "Couturière"},
            {"personne_contact", "Jean"}}
                                << QStringList{"Féminin", "07/03/1990", "+243 81", "a@b.cd", "Goma", "CI-9",
                                       "Couturière", "Jean"};
        QTest::newRow("masculin") << Json{{"sexe", "M"}} << QStringList{"Masculin", nr, nr, nr, nr, nr, nr, nr};
    }
    void details()
    {
        QFETCH(Json, membre);
        QFETCH(QStringList, attendu);
        const QList<Detail> d = fiche_membre::details(membre);
        // Labels and values are collected separately so that the label list is checked for each
        // row. That fixes the order of the entries and proves that an empty field keeps its line
        // instead of disappearing.
        QStringList libelles, valeurs;
        for (const Detail &x : d) {
            libelles << x.libelle;
            valeurs << texteDetail(x.valeur);
        }
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // without them the commas in the list would split the macro's arguments.
        QCOMPARE(libelles,
            (QStringList{"Sexe", "Date de naissance", "Téléphone", "E-mail", "Domicile", "N° pièce d'identité",
                "Profession", "Personne à contacter"}));
        QCOMPARE(valeurs, attendu);
    }

    void historiqueTitresEtSignes_data()
    {
        QTest::addColumn<Json>("mouvement");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<int>("sens");
        // A category in details wins over the label of the type, so the title is the category
        // although the type is "sanction". The direction is stored as an int to match the column,
        // and the test body converts the enum in the same way before comparing.
        QTest::newRow("catégorie") << mvtFicheMembre(
            "a", "sanction", 1500, "CDF", "m1", Json{{"details", {{"categorie", "Règlement des amendes"}}}})
                                   << "Règlement des amendes"
                                   << "+ 1 500,00 CDF" << int(Sens::Entree);
        // Without details, the title falls back to the readable label of the type.
        QTest::newRow("libellé du type") << mvtFicheMembre("b", "epargne", 2000) << "Épargne"
                                         << "+ 2 000,00 CDF" << int(Sens::Entree);
        // Money going out carries U+2212, the true minus sign, not the ASCII hyphen. Typing a
        // plain "-" here would make the comparison fail.
        QTest::newRow("sortie") << mvtFicheMembre("c", "retrait", 500.5) << "Retrait"
                                << "\u2212 500,50 CDF" << int(Sens::Sortie);
        // A fine that is owed has moved no money yet, so its amount has no sign and its direction
        // is neutral.
        QTest::newRow("mémo") << mvtFicheMembre(
            "d", "amende_due", 1000, "USD", "m1", Json{{"details", {{"categorie", "Absence"}}}})
                              << "Absence"
                              << "1 000,00 USD" << int(Sens::Neutre);
        // Last fallback for the title: a type with no label is shown as its raw code. Its amount
        // is still treated as an entry, with a plus sign.
        QTest::newRow("type sans libellé") << mvtFicheMembre("e", "type_inconnu", 1) << "type_inconnu"
                                           << "+ 1,00 CDF" << int(Sens::Entree);
        // When details is a string there is no category to look up, and the title must fall back
        // to the type label instead of raising a JSON type error.
        QTest::newRow("détails qui ne sont pas une carte")
            << mvtFicheMembre("f", "epargne", 1, "CDF", "m1", Json{{"details", "texte"}}) << "Épargne"
            << "+ 1,00 CDF" << int(Sens::Entree);
    }
    void historiqueTitresEtSignes()
    {
        QFETCH(Json, mouvement);
        QFETCH(QString, titre);
        QFETCH(QString, montant);
        QFETCH(int, sens);
        // The null currency table makes the amounts use two decimals, as the expected texts show.
        // One movement goes in and exactly one line must come out, which also makes h[0] valid to
        // read.
        const QList<LigneHistorique> h = historique(Json::array({mouvement}), decimalesDe(nullptr));
        QCOMPARE(h.size(), 1);
        QCOMPARE(h[0].titre, titre);
        QCOMPARE(h[0].montant, montant);
        QCOMPARE(int(h[0].sens), sens);
        QCOMPARE(h[0].date, QStringLiteral("01/04/2024"));
    }

    void historiqueRecent()
    {
        Json mv = Json::array();
        // Amounts run from 1 to 30 in array order, so an amount identifies its position. The
        // pointer from c_str() belongs to a temporary string, which lives until the end of this
        // statement; by then the JSON row holds its own copy.
        for (int i = 0; i < 30; ++i)
            mv.push_back(mvtFicheMembre((numerote("v", i)).c_str(), "epargne", i + 1));
        // The last movement loses its date. It must still appear, in first place, with a dash
        // where the date would be.
        mv[29].erase("date_mouvement");
        const QList<LigneHistorique> h = historique(mv, decimalesDe(nullptr));
        // The list is cut to 25 lines and runs from the end of the array backwards: amounts 30
        // down to 6 are kept, and the five oldest positions, 5 down to 1, are dropped.
        QCOMPARE(h.size(), 25);
        QCOMPARE(h.first().montant, QStringLiteral("+ 30,00 CDF"));
        QCOMPARE(h.first().date, QStringLiteral("—"));
        QCOMPARE(h.last().montant, QStringLiteral("+ 6,00 CDF"));
        QVERIFY(historique(Json::array(), decimalesDe(nullptr)).isEmpty());
    }

    void ponctualiteDuCycle()
    {
        // r1 lies before the cycle start used further down, r3 has no date, and r2 and r4 fall
        // after that start. The absence of m2 at r4 is there to show that another member's
        // attendance is not counted.
        const Json reun = Json::array(
            {Json{{"id", "r1"}, {"date_reunion", "2024-01-10"}}, Json{{"id", "r2"}, {"date_reunion", "2024-03-10"}},
                Json{{"id", "r3"}}, Json{{"id", "r4"}, {"date_reunion", "2024-04-10"}}});
        const Json pres = Json::array({Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"statut", "absent"}},
            Json{{"reunion_id", "r2"}, {"membre_id", "m1"}, {"statut", "present"}},
            Json{{"reunion_id", "r3"}, {"membre_id", "m1"}, {"statut", "retard"}},
            Json{{"reunion_id", "r4"}, {"membre_id", "m1"}, {"statut", "present"}},
            Json{{"reunion_id", "r4"}, {"membre_id", "m2"}, {"statut", "absent"}}});
        // Without a cycle start every meeting counts.
        QHash<QString, qint64> c = comptesPresence(reun, pres, Json::object(), QStringLiteral("m1"));
        // For m1: present at r2 and r4, absent at r1, late at r3. An absence count of 2 would mean
        // that the row of m2 had been included.
        QCOMPARE(c.value("present"), 2);
        QCOMPARE(c.value("absent"), 1);
        QCOMPARE(c.value("retard"), 1);
        QList<Ponctualite> p = ponctualite(c);
        // There are five statuses in a fixed order, including those with a count of zero, so the
        // indexes used below stay valid whatever the counts are.
        QCOMPARE(p.size(), 5);
        QCOMPARE(p[0].texte, QStringLiteral("Présent : 2"));
        QCOMPARE(p[2].texte, QStringLiteral("Absent excusé : 0"));
        QCOMPARE(p[4].texte, QStringLiteral("Absent injustifié : 1"));
        // The unjustified absence line is flagged because its count is 1; the second half of the
        // test shows the flag gone when the count is 0.
        QVERIFY(p[4].alerte);
        // From the cycle start on: earlier meetings and undated ones are left out.
        c = comptesPresence(reun, pres, Json{{"cycle_debut", "2024-03-01"}}, QStringLiteral("m1"));
        // With a start of 2024-03-01, r1 is too early and r3 cannot be placed in time, which
        // removes the absence and the lateness. Both presences remain.
        QCOMPARE(c.value("present"), 2);
        QCOMPARE(c.value("absent"), 0);
        QCOMPARE(c.value("retard"), 0);
        p = ponctualite(c);
        QCOMPARE(p[1].texte, QStringLiteral("En retard : 0"));
        QVERIFY(!p[4].alerte);
    }

    void vueDuMembre()
    {
        // Each kind of row exists for both members, so a missing filter would show in the figures:
        // 5 parts instead of 2, five movements instead of three, and 1 700 CDF of fines instead of
        // 1 000.
        const Json mv =
            Json::array({mvtFicheMembre("e1", "epargne", 5000, "CDF", "m1", Json{{"details", {{"parts", 2}}}}),
                mvtFicheMembre("e2", "epargne", 9000, "CDF", "m2", Json{{"details", {{"parts", 3}}}}),
                mvtFicheMembre("a1", "amende_due", 1000, "CDF"), mvtFicheMembre("a2", "amende_due", 2.5, "USD"),
                mvtFicheMembre("a3", "amende_due", 700, "CDF", "m2")});
        // The share rule has to be active and to have a value for the parts line to appear: 2
        // parts held at 2 500 each.
        const Json cfg = Json{{"parts", {{"actif", true}, {"valeur", 2500}}}};
        const DonneesOrg d = donneesFicheMembre(mv, Json::array({"epargne", "sanctions"}), Json::array(), cfg);
        const InfoDevises dev = devisesCdfUsd();
        const Vue v = vue(d, &dev, QStringLiteral("m1"), Horloge::maintenant());
        QVERIFY(v.trouve);
        QCOMPARE(v.partsDetenues, 2);
        QCOMPARE(v.mouvements.size(), size_t(3));
        // Fines are kept per currency and joined with a plus sign; amounts in different currencies
        // are not converted or added together.
        QCOMPARE(credits::montantsTexte(v.amendes, decimalesDe(&dev)), QStringLiteral("1 000,00 CDF + 2,50 USD"));
        QCOMPARE(ligneParts(v, decimalesDe(&dev)), QStringLiteral("2 part(s) × 2 500,00 CDF"));
        // The share rule off: no parts line.
        const Vue sans =
            vue(donneesFicheMembre(mv, Json::array({"epargne"})), nullptr, QStringLiteral("m1"), Horloge::maintenant());
        // The movements still carry parts here, but with no rule in the settings the line must be
        // empty.
        QVERIFY(ligneParts(sans, decimalesDe(nullptr)).isEmpty());
        // An unknown id gives a view marked as not found instead of an error, so a caller has to
        // test trouve before using the rest.
        QVERIFY(!vue(d, nullptr, QStringLiteral("inconnu"), Horloge::maintenant()).trouve);
        QCOMPARE(sousTitreIdentite(Json{{"numero", 4}, {"en_attente", true}}),
            QStringLiteral("Membre n° 4 · en attente d'envoi"));
        QCOMPARE(sousTitreIdentite(Json{{"numero", 4}}), QStringLiteral("Membre n° 4"));
    }

    // The figures the savings and unpaid fines cards show, with the
    // currency's own decimals, and without a currency table.
    void textesDesCartes_data()
    {
        QTest::addColumn<double>("epargne");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("amendes");
        QTest::addColumn<bool>("avecTable");
        QTest::addColumn<QString>("attenduEpargne");
        QTest::addColumn<QString>("attenduAmendes");
        // The fines are given as JSON text in a string column and parsed in the test body.
        QTest::newRow("deux devises") << 12500.0 << "CDF"
                                      << R"({"CDF":1000,"USD":2.5})" << true << "12 500,00 CDF"
                                      << "Amendes à payer : 1 000,00 CDF + 2,50 USD";
        // XAF has zero decimals in the table, so 3000 reads "3 000 XAF" with no comma part.
        QTest::newRow("sans decimales") << 3000.0 << "XAF"
                                        << R"({"XAF":150})" << true << "3 000 XAF"
                                        << "Amendes à payer : 150 XAF";
        // Two different zeros: the savings keep their currency and two default decimals, while a
        // fine of zero is dropped from the sum and leaves a bare "0" with no currency.
        QTest::newRow("sans table") << 0.0 << "CDF"
                                    << R"({"CDF":0})" << false << "0,00 CDF"
                                    << "Amendes à payer : 0";
    }
    void textesDesCartes()
    {
        QFETCH(double, epargne);
        QFETCH(QString, reference);
        QFETCH(QString, amendes);
        QFETCH(bool, avecTable);
        QFETCH(QString, attenduEpargne);
        QFETCH(QString, attenduAmendes);
        const InfoDevises dev({QStringLiteral("CDF"), QStringLiteral("USD"), QStringLiteral("XAF")}, {},
            {{QStringLiteral("CDF"), 2}, {QStringLiteral("USD"), 2}, {QStringLiteral("XAF"), 0}}, Json::array());
        // The view is filled by hand, so these rows check the two text functions alone and do not
        // depend on how vue() computes the figures.
        Vue v;
        v.epargne = epargne;
        v.reference = reference;
        v.amendes = Json::parse(amendes.toStdString());
        const Decimales dec = decimalesDe(avecTable ? &dev : nullptr);
        QCOMPARE(texteEpargne(v, dec), attenduEpargne);
        QCOMPARE(texteAmendes(v, dec), attenduAmendes);
    }

    void lignesDeCredit()
    {
        // Builds a loan of m1 where only the id, status and due date vary, the three things that
        // decide between settled, late and running.
        auto pret = [](const char *id, const char *statut, const char *echeance) {
            return Json{{"id", id}, {"membre_id", "m1"}, {"capital", 10000}, {"taux", 10}, {"periodicite", "mensuel"},
                {"date_octroi", "2024-01-01"}, {"echeance", echeance}, {"statut", statut}, {"devise_code", "CDF"}};
        };
        // In order: c1 settled with an old due date, c2 running and past due, c3 running with a
        // later due date, c4 the same but repaid by movements. c5 belongs to m2 and must not be
        // listed.
        const Json cr = Json::array({pret("c1", "solde", "2024-02-01"), pret("c2", "en_cours", "2024-02-01"),
            pret("c3", "en_cours", "2024-12-01"), pret("c4", "en_cours", "2024-12-01"),
            Json{{"id", "c5"}, {"membre_id", "m2"}, {"capital", 5}, {"devise_code", "CDF"}}});
        // Both repayments are attached to c4 through credit_id but carry m2 as their member.
        // Selecting a loan's movements by membre_id would miss them and show c4 as unpaid.
        const Json mv =
            Json::array({mvtFicheMembre("r1", "remboursement_capital", 10000, "CDF", "m2", Json{{"credit_id", "c4"}}),
                mvtFicheMembre("r2", "remboursement_interet", 1000, "CDF", "m2", Json{{"credit_id", "c4"}})});
        // The DonneesOrg is a temporary that ends with this statement, so what is read from the
        // view afterwards must not need that object to be alive. The checks below also need the
        // clock to fall between the due dates 2024-02-01 and 2024-12-01.
        const Vue v = vue(
            donneesFicheMembre(mv, Json::array({"credit"}), cr), nullptr, QStringLiteral("m1"), Horloge::maintenant());
        // Four loans, in the order of the input array; the indexes below rely on that order.
        QCOMPARE(v.credits.size(), 4);
        const LigneCredit solde = ligneCredit(v.credits[0]);
        // The status alone settles this loan, since no repayment row refers to c1. It also
        // prevents the late flag, although its due date is the same as that of the late loan c2.
        QCOMPARE(solde.reste, QStringLiteral("Soldé"));
        QVERIFY(!solde.enRetard);
        QCOMPARE(solde.sousTitre, QStringLiteral("Échéance 01/02/2024"));
        QCOMPARE(solde.titre, QStringLiteral("10 000,00 CDF"));
        const LigneCredit retard = ligneCredit(v.credits[1]);
        // Late and still owed are separate flags: this loan has both, the next one is still owed
        // without being late.
        QVERIFY(retard.enRetard);
        QVERIFY(retard.resteDu);
        QCOMPARE(retard.sousTitre, QStringLiteral("En retard · échéance 01/02/2024"));
        const LigneCredit courant = ligneCredit(v.credits[2]);
        QVERIFY(!courant.enRetard);
        QVERIFY(courant.resteDu);
        // Repaid by movements another member carried: the loan's own rows count.
        const LigneCredit rembourse = ligneCredit(v.credits[3]);
        // Repaying 10 000 of capital and 1 000 of interest is enough to settle the loan even
        // though its status still says "en_cours".
        QCOMPARE(rembourse.reste, QStringLiteral("Soldé"));
    }

    void alertesDuMembreCommeCellesDeLOrganisation()
    {
        // Every kind of member alert, for two members: cut down to one
        // member, the data give that member's alerts exactly.
        Json mv = Json::array(
            {mvtFicheMembre("a1", "amende_due", 1000, "CDF", "m1", Json{{"details", {{"gravite", "grave"}}}}),
                mvtFicheMembre("a2", "amende_due", 500, "CDF", "m2"),
                mvtFicheMembre("d1", "decaissement_credit", 10000, "CDF", "m2", Json{{"credit_id", "c1"}}),
                mvtFicheMembre("p1", "remboursement_capital", 2000, "CDF", "m2", Json{{"credit_id", "c1"}})});
        // Over four monthly meetings m1 is late once and then absent three times in a row, while
        // m2 is late at the odd meetings and present at the even ones. This gives each member a
        // different attendance pattern.
        Json reun = Json::array(), pres = Json::array();
        for (int r = 1; r <= 4; ++r) {
            const std::string id = numerote("r", r);
            reun.push_back(Json{{"id", id}, {"date_reunion", numerote("2024-0", r) + "-15"}});
            pres.push_back(Json{{"reunion_id", id}, {"membre_id", "m1"}, {"statut", r > 1 ? "absent" : "retard"}});
            pres.push_back(Json{{"reunion_id", id}, {"membre_id", "m2"}, {"statut", r % 2 ? "retard" : "present"}});
            // m2 saves at each meeting but with 0 parts, below the minimum of 1 set in the
            // settings further down; m1 has no savings row at all.
            mv.push_back(mvtFicheMembre((numerote("e", r)).c_str(), "epargne", 100, "CDF", "m2",
                Json{{"reunion_id", id}, {"details", {{"parts", 0}}}}));
        }
        // The snapshot is built here and not with donneesFicheMembre because the alerts also need
        // meetings, attendance and receipts. Only m2 has a phone number, another difference
        // between the two members.
        Json s = Json::object();
        s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}},
            Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Béatrice"}, {"telephone", "1"}}});
        s["mv"] = mv;
        // The loan belongs to m1 while its payout and its repayment are rows of m2. Narrowing the
        // data to m1 by membre_id alone would lose them and could change the loan's alert.
        s["cr"] = Json::array({Json{{"id", "c1"}, {"membre_id", "m1"}, {"capital", 10000}, {"taux", 10},
            {"periodicite", "mensuel"}, {"date_octroi", "2024-01-01"}, {"echeance", "2024-03-01"},
            {"statut", "en_cours"}, {"devise_code", "CDF"}}});
        s["reun"] = reun;
        s["pres"] = pres;
        s["rec"] = Json::array({Json{{"id", "x1"}, {"membre_id", "m1"}, {"type", "reunion"}, {"envoye_le", nullptr},
                                    {"cree_le", "2024-04-01T10:00:00Z"}},
            Json{{"id", "x2"}, {"membre_id", "m2"}, {"type", "reunion"}, {"envoye_le", nullptr},
                {"cree_le", "2024-05-10T09:00:00Z"}}});
        s["mods"] = Json::array({"reunions", "epargne", "credit", "sanctions"});
        s["cfg"] = Json{{"parts", {{"actif", true}, {"valeur", 500}, {"min", 1}}}};
        const DonneesOrg d(
            horsligne::interne::assembler(QStringLiteral("o1"), std::make_shared<const Json>(s)), orgFicheMembre);
        // The reference result: alerts computed over the whole organisation, then filtered by
        // member in the loop below.
        const QList<Alerte> toutes = alertes::calculerAlertes(d.bundle(), nullptr);
        for (const QString &id : {QStringLiteral("m1"), QStringLiteral("m2")}) {
            QList<Alerte> attendues;
            for (const Alerte &a : toutes)
                if (a.membreId == id)
                    attendues << a;
            // Guards the comparison that follows: without it, two empty lists would be equal and
            // the test would pass without checking anything.
            QVERIFY(attendues.size() >= 3);
            // List equality covers the order as well as the contents, so the member page must give
            // the same alerts in the same sequence as the filtered organisation list.
            QCOMPARE(alertesDuMembre(d, vue(d, nullptr, id, Horloge::maintenant()), nullptr, id), attendues);
        }
    }

    void mouvementEtLignes()
    {
        const QDate jour(2024, 5, 10);
        // The amount has a decimal part so that the check further down shows it is stored as a
        // number, without rounding or formatting.
        const Json l = mouvement(orgFicheMembre, QStringLiteral("m1"), QStringLiteral("sanction"),
            QStringLiteral("CDF"), 1500.5, Json{{"categorie", "Retard"}}, QStringLiteral("u1"), jour);
        QStringList cles;
        for (auto it = l.begin(); it != l.end(); ++it)
            cles << qs(it.key());
        // The JSON type keeps keys in insertion order, so this pins both the set of columns and
        // their sequence. Adding a field to mouvement() has to be followed here.
        QCOMPARE(cles,
            (QStringList{"id", "organisation_id", "membre_id", "type", "devise_code", "montant", "cree_par", "details",
                "date_mouvement"}));
        QCOMPARE(json::texte(l, "date_mouvement"), QStringLiteral("2024-05-10"));
        QCOMPARE(json::nombre(l, "montant"), 1500.5);
        QVERIFY(!json::texte(l, "id").isEmpty());

        // Settling: one row per currency, in the map's order, only what is owed.
        const Json amendes = Json{{"USD", 2.5}, {"CDF", 1000}, {"EUR", 0}};
        // USD comes before CDF because it was inserted first, not by alphabet. EUR is present with
        // 0 and gives no row, hence two rows for three currencies.
        const Json r = lignesReglement(orgFicheMembre, QStringLiteral("m1"), amendes, QStringLiteral("u1"), jour);
        QCOMPARE(r.size(), size_t(2));
        QCOMPARE(json::texte(r[0], "devise_code"), QStringLiteral("USD"));
        QCOMPARE(json::texte(r[1], "devise_code"), QStringLiteral("CDF"));
        QCOMPARE(json::texte(r[1], "type"), QStringLiteral("sanction"));
        // The settlement is an ordinary "sanction" row; its category and the dette flag in details
        // are what mark it as paying off fines.
        QCOMPARE(r[1]["details"], (Json{{"categorie", "Règlement des amendes"}, {"dette", true}}));
        // Each row needs its own id, even when several are made by one action for the same member
        // and day.
        QVERIFY(r[0]["id"] != r[1]["id"]);

        // Cancelling: the reason trimmed; a blank one is refused.
        QVERIFY(!motifValide(QStringLiteral("   ")).has_value());
        QCOMPARE(*motifValide(QStringLiteral("  Décision du 3 mai ")), QStringLiteral("Décision du 3 mai"));
        // The reason is passed with spaces around it, and the stored one must be trimmed, so the
        // caller does not have to clean it first.
        const Json a = lignesAnnulation(
            orgFicheMembre, QStringLiteral("m1"), amendes, QStringLiteral(" Décision "), QStringLiteral("u1"), jour);
        QCOMPARE(a.size(), size_t(2));
        // A cancellation has its own type, unlike a settlement, and records the reason in details.
        QCOMPARE(json::texte(a[0], "type"), QStringLiteral("amende_annulee"));
        QCOMPARE(a[0]["details"], (Json{{"categorie", "Amende annulée"}, {"motif", "Décision"}}));
    }

    void textesDesSanctions_data()
    {
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("gravite");
        QTest::addColumn<QString>("sousTitre");
        QTest::addColumn<QString>("annonce");
        // These texts use a shorter number form than the history: no thousands separator and no
        // padding, so 1500.5 gives "1500,5" and not "1 500,50". A normal severity adds nothing to
        // the subtitle.
        QTest::newRow("décimale") << 1500.5 << "normale"
                                  << "1500,5 CDF"
                                  << "Amende notée : 1500,5 CDF à payer.";
        // A whole amount has no decimal part. The severity appears in the subtitle but not in the
        // announcement.
        QTest::newRow("entière grave") << 2000.0 << "grave"
                                       << "2000 CDF · grave"
                                       << "Amende notée : 2000 CDF à payer.";
    }
    void textesDesSanctions()
    {
        QFETCH(double, montant);
        QFETCH(QString, gravite);
        QFETCH(QString, sousTitre);
        QFETCH(QString, annonce);
        Sanction s;
        s.nom = QStringLiteral("Retard");
        s.devise = QStringLiteral("CDF");
        s.montant = montant;
        s.gravite = gravite;
        QCOMPARE(sousTitreSanction(s), sousTitre);
        QCOMPARE(annonceDifferee(s), annonce);
    }

    void recus()
    {
        Sanction s;
        s.code = QStringLiteral("retard");
        s.nom = QStringLiteral("Retard");
        s.devise = QStringLiteral("CDF");
        s.montant = 1500.5;
        const Json membre = Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}};
        // The receipt tests give the movement row nothing but an id, from which the short receipt
        // number is derived.
        const Json l = Json{{"id", "abcdef12-0000-4000-a000-000000000000"}};
        const InfoDevises dev = devisesCdfUsd();
        // A member who owes nothing: before and after both read "0".
        DocNuvra doc = recu::recu(recuSanction(orgFicheMembre, membre, s, l, Json::object(), decimalesDe(&dev)));
        QCOMPARE(doc.titre, QStringLiteral("Reçu de sanction"));
        QCOMPARE(doc.archive->type, QStringLiteral("sanction"));
        // In both receipts block 1 holds the amount of the action, block 2 what was owed before
        // and block 3 what is owed after.
        QCOMPARE(doc.blocs[1].lignes[0].valeur, QStringLiteral("\u2212 1 500,50 CDF"));
        QVERIFY(doc.blocs[1].lignes[0].gras && doc.blocs[1].lignes[0].enRouge);
        QCOMPARE(doc.blocs[2].lignes[0].valeur, QStringLiteral("0"));
        // The sanction of 1 500,50 does not enter the balance: with no fines owed beforehand, the
        // amount after stays "0", and it is neither bold nor red.
        QCOMPARE(doc.blocs[3].lignes[0].valeur, QStringLiteral("0"));
        QVERIFY(!doc.blocs[3].lignes[0].gras && !doc.blocs[3].lignes[0].enRouge);
        QVERIFY(doc.sousTitre.startsWith(QStringLiteral("Reçu n° ") + recu::numeroCourt(json::texte(l, "id"))));

        const Json amendes = Json{{"CDF", 1000}, {"USD", 2.5}};
        doc = recu::recu(recuReglement(orgFicheMembre, membre, amendes, l, decimalesDe(&dev)));
        QCOMPARE(doc.titre, QStringLiteral("Reçu de règlement d'amendes"));
        QCOMPARE(doc.archive->type, QStringLiteral("amendes"));
        QCOMPARE(doc.blocs[1].lignes[0].libelle, QStringLiteral("Amendes réglées"));
        // With two currencies there is a single minus sign in front of the whole sum, not one per
        // amount.
        QCOMPARE(doc.blocs[1].lignes[0].valeur, QStringLiteral("\u2212 1 000,00 CDF + 2,50 USD"));
        QCOMPARE(doc.blocs[2].lignes[0].valeur, QStringLiteral("1 000,00 CDF + 2,50 USD"));
        // Settling clears all the fines passed in, so what was 1 000,00 CDF + 2,50 USD before
        // becomes "0" after. Here that line is bold, unlike on the sanction receipt.
        QCOMPARE(doc.blocs[3].lignes[0].valeur, QStringLiteral("0"));
        QVERIFY(doc.blocs[3].lignes[0].gras && !doc.blocs[3].lignes[0].enRouge);
    }

private:
    // Owned by the fixture and non-null only between init and cleanup.
    std::unique_ptr<EnvironnementTest> m_env;
};

// Runs the tests on a QCoreApplication, without a display. The moc include that follows is needed
// because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestFicheMembre)
#include "tst_fiche_membre.moc"
