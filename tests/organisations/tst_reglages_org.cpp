// The settings pages' decisions: the converter and rate lines, the rules
// form's defaults, checks and saved map, the protection code's creation and
// the fines and social-cases editors.
#include "base/empreinte.h"
#include "base/horloge.h"
#include "organisations/reglages_org.h"
#include "support/environnement.h"

#include <QtTest>

using namespace reglages_org;

namespace {
// A small currency table with CDF as reference at rate 1. USD is always among the codes, but has a
// rate only when asked, which gives the "missing rate" cases. CDF is given zero decimals and USD
// none in particular. EUR is in the catalogue but not in the codes, so it is the one currency left
// to add.
InfoDevises table(bool avecTaux)
{
    QHash<QString, double> t{{QStringLiteral("CDF"), 1.0}};
    if (avecTaux)
        t.insert(QStringLiteral("USD"), 2800.0);
    return InfoDevises({QStringLiteral("CDF"), QStringLiteral("USD")}, t, {{QStringLiteral("CDF"), 0}},
        Json::array({Json{{"code", "CDF"}, {"nom", "Franc congolais"}}, Json{{"code", "EUR"}, {"nom", "Euro"}},
            Json{{"code", "USD"}, {"nom", "Dollar américain"}}}));
}

// The smallest organisation the form needs: a reference currency, and the avec type that selects
// the defaults.
Json orgAvec()
{
    return Json{{"id", "o1"}, {"devise_reference", "CDF"}, {"types_organisation", {{"code", "avec"}}}};
}
} // namespace

// Covers four groups of functions that work on plain values: currencies, the rules form from
// filling to saving, the protection code, and the two list editors. Several slots bear the name of
// the function they test; inside the class that name hides the one brought in by the using
// directive, so those calls are written with reglages_org:: in front.
class TestReglagesOrg : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and cleanup after it, and does so for each data
    // row as well, so no row inherits the environment of the one before.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    void convertisseur_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<double>("lu");
        // Comma and point are both read as the decimal mark, and the space in "1 000" as a
        // thousands separator.
        QTest::newRow("virgule") << "12,5" << 12.5;
        QTest::newRow("point") << "12.5" << 12.5;
        QTest::newRow("espace") << "1 000" << 1000.0;
        // Letters and an empty field both convert as 0, but only the letters call for a message:
        // an empty field is simply not filled yet.
        QTest::newRow("lettres") << "abc" << 0.0;
        QTest::newRow("vide") << "" << 0.0;
    }
    void convertisseur()
    {
        QFETCH(QString, saisi);
        QFETCH(double, lu);
        QCOMPARE(devises_org::montantConverti(saisi), lu);
        // A text that is no number is said, never shown converted as 0 unseen.
        QCOMPARE(devises_org::lectureConverti(saisi).isEmpty(), saisi != u"abc");
    }

    void devises()
    {
        const InfoDevises seule(
            {QStringLiteral("CDF")}, {{QStringLiteral("CDF"), 1.0}}, {{QStringLiteral("CDF"), 0}}, Json::array());
        // With a single currency both sides of the converter have to be the same one.
        QCOMPARE(devises_org::paireInitiale(seule.codes), (QPair<QString, QString>("CDF", "CDF")));
        // CDF has zero decimals, so 12.5 is rounded for display and becomes 13.
        QCOMPARE(devises_org::resultat(seule, 12.5, "CDF", "CDF"), QStringLiteral("13 CDF"));
        const InfoDevises sans = table(false);
        QCOMPARE(devises_org::paireInitiale(sans.codes), (QPair<QString, QString>("USD", "CDF")));
        // A missing rate gives a sentence in place of the result, so that no figure is shown that
        // rests on no rate.
        QCOMPARE(
            devises_org::resultat(sans, 2, "USD", "CDF"), QStringLiteral("Taux manquant : définis-le ci-dessous."));
        QCOMPARE(devises_org::ligneTaux(sans, "USD"), QStringLiteral("1 USD = taux non défini"));
        const InfoDevises avec = table(true);
        QCOMPARE(devises_org::ligneTaux(avec, "USD"), QStringLiteral("1 USD = 2800.0 CDF"));
        // Rates are units of the reference for one unit of the currency: 12.5 × 2800 = 35000. The
        // other way divides, 5600 / 2800 = 2, shown with two decimals because the table sets none
        // for USD.
        QCOMPARE(devises_org::resultat(avec, 12.5, "USD", "CDF"), QStringLiteral("35000 CDF"));
        QCOMPARE(devises_org::resultat(avec, 5600, "CDF", "USD"), QStringLiteral("2.00 USD"));
        // The catalogue minus the currencies already in use: CDF and USD drop out and EUR remains,
        // as a code paired with the label to show.
        const auto a = devises_org::ajoutables(avec);
        QCOMPARE(a.size(), 1);
        QCOMPARE(a.first(), (QPair<QString, QString>("EUR", "EUR · Euro")));
        QCOMPARE(devises_org::messageMiseAJour(3), QStringLiteral("3 taux mis à jour."));
        QCOMPARE(devises_org::messageMiseAJour(0), QStringLiteral("Les taux sont déjà à jour."));
    }

    void tauxSaisi_data()
    {
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<double>("taux"); // 0: nothing queued
        QTest::newRow("entier") << "2800" << 2800.0;
        QTest::newRow("virgule") << "0,5" << 0.5;
        // Zero, a negative number and a word are all refused, since a rate has to be above zero to
        // be used for conversion.
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negatif") << "-3" << 0.0;
        QTest::newRow("texte") << "beaucoup" << 0.0;
    }
    void tauxSaisi()
    {
        QFETCH(QString, saisi);
        QFETCH(double, taux);
        // A refused text comes back as an empty optional, which value_or turns into the 0 of the
        // table. The next check makes sure that each refusal also has a message and that an
        // accepted rate has none.
        QCOMPARE(devises_org::tauxSaisi(saisi).value_or(0), taux);
        QCOMPARE(devises_org::lectureTaux(saisi).isEmpty(), taux > 0);
    }

    void ligneTauxManuel()
    {
        // date_effet is taken from this clock, so it is fixed to make the expected day,
        // 2026-03-04, hold whenever the test runs.
        Horloge::fixer(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
        const Json l = devises_org::ligneTauxManuel("o1", "USD", "CDF", 2800);
        QCOMPARE(json::texte(l, "devise_source"), QStringLiteral("USD"));
        QCOMPARE(json::texte(l, "devise_cible"), QStringLiteral("CDF"));
        QCOMPARE(json::nombre(l, "taux"), 2800.0);
        QCOMPARE(json::texte(l, "date_effet"), QStringLiteral("2026-03-04"));
        // The identifier is made anew for each line, so only its presence can be checked.
        QVERIFY(!json::texte(l, "id").isEmpty());
        // Gives the real clock back, so the fixed day does not reach the tests that follow.
        Horloge::reel();
    }

    // An empty configuration: the defaults of the form by organisation type.
    void defauts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("membres");
        QTest::addColumn<QString>("multiple");
        QTest::addColumn<bool>("echeanciers");
        // Only avec starts with a member limit and a credit multiple, 25 and 3; the other types
        // get 0 for both. The instalment schedules start switched off for avec and tontine and on
        // for the rest.
        QTest::newRow("avec") << "avec"
                              << "25"
                              << "3" << false;
        QTest::newRow("tontine") << "tontine"
                                 << "0"
                                 << "0" << false;
        QTest::newRow("cooperative") << "cooperative"
                                     << "0"
                                     << "0" << true;
        QTest::newRow("microfinance") << "microfinance"
                                      << "0"
                                      << "0" << true;
        QTest::newRow("credit_prive") << "credit_prive"
                                      << "0"
                                      << "0" << true;
        QTest::newRow("libre") << "libre"
                               << "0"
                               << "0" << true;
    }
    void defauts()
    {
        QFETCH(QString, type);
        QFETCH(QString, membres);
        QFETCH(QString, multiple);
        QFETCH(bool, echeanciers);
        const Json org = {{"devise_reference", "CDF"}, {"types_organisation", {{"code", u8(type)}}}};
        // The configuration is empty, so each value checked below is a default, and only the first
        // three depend on the type.
        const FormReglages f = remplir(Json::object(), org);
        QCOMPARE(f.membresMax, membres);
        QCOMPARE(f.creditMultiple, multiple);
        QCOMPARE(f.echeanciers, echeanciers);
        QVERIFY(!f.partsActif);
        // The form holds typed text. An empty string means that nothing was entered, which is not
        // the same as "0": here the user still has to give the value of a share.
        QCOMPARE(f.partValeur, QString());
        QCOMPARE(f.partMin, QStringLiteral("1"));
        QCOMPARE(f.partMax, QStringLiteral("5"));
        QCOMPARE(f.solMontant, QString());
        QCOMPARE(f.solDevise, QStringLiteral("CDF"));
        QVERIFY(f.sanctions.isEmpty());
        QCOMPARE(f.retardInteret, QString());
        QCOMPARE(f.penMode, QStringLiteral("pourcentage"));
        QCOMPARE(f.penBase, QStringLiteral("reste_echeance"));
        QVERIFY(f.penRepetee);
        // The alert thresholds are held by position, so their order matters: the last one, 7, is
        // the one saved as jours_echeance in carteEnregistree.
        QCOMPARE(QStringList(f.alertes.begin(), f.alertes.end()), (QStringList{"2", "3", "3", "2", "7"}));
        QCOMPARE(f.cycleMois, QStringLiteral("12"));
        QCOMPARE(f.partsCycleMax, QStringLiteral("0"));
        QCOMPARE(f.interetMode, QStringLiteral("fin"));
        QVERIFY(!f.casActif);
        QVERIFY(!f.cycleDebut);
    }

    void verifications_data()
    {
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QString>("valeur");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("pourcentage");
        QTest::addColumn<QString>("message");
        const QStringList tous{"epargne", "credit"};
        const QString parts = QStringLiteral("Nombre de parts : le maximum doit être au moins égal au minimum.");
        // Three things are wrong in this row: no value, a minimum above the maximum and no
        // percentage. Only the first is reported, so the rows also fix the order of the checks.
        QTest::newRow("valeur vide") << tous << ""
                                     << "3"
                                     << "2"
                                     << ""
                                     << "Indique la valeur d'une part, ou désactive l'épargne en parts.";
        // Shares are checked only with the epargne module and the penalty only with credit. With
        // neither, the empty fields pass.
        QTest::newRow("sans epargne") << QStringList{} << ""
                                      << "1"
                                      << "5"
                                      << ""
                                      << "";
        QTest::newRow("min 3 max 2") << tous << "500"
                                     << "3"
                                     << "2"
                                     << "" << parts;
        // Equal bounds are not enough: 0 and 0 is refused with the same message as 3 and 2,
        // because the maximum must allow at least one share. A minimum of 0 is fine once the
        // maximum is 1, as the row "0 1" shows.
        QTest::newRow("0 0") << tous << "500"
                             << "0"
                             << "0"
                             << "10" << parts;
        // A negative minimum has its own message and is caught before the two bounds are compared;
        // by comparison alone, -1 and 3 would pass.
        QTest::newRow("-1 3") << tous << "500"
                              << "-1"
                              << "3"
                              << "10"
                              << "Minimum de parts par réunion : indique un nombre positif.";
        QTest::newRow("0 1") << tous << "500"
                             << "0"
                             << "1"
                             << "10"
                             << "";
        QTest::newRow("pourcentage vide") << tous << "500"
                                          << "0"
                                          << "1"
                                          << ""
                                          << "Indique le pourcentage de la pénalité de retard, ou choisis « Aucune ».";
        // The percentage is empty, but without the credit module it is not looked at. An empty
        // maximum is accepted as well.
        QTest::newRow("sans credit") << QStringList{"epargne"} << "1,5"
                                     << "1"
                                     << ""
                                     << ""
                                     << "";
        // A typed text that is no value of its field is refused naming it,
        // never read as the default or as 0.
        QTest::newRow("min en lettres") << QStringList{"epargne"} << "1,5"
                                        << "x"
                                        << ""
                                        << ""
                                        << "Minimum de parts par réunion : indique un nombre entier en chiffres (par "
                                           "exemple 12).";
        QTest::newRow("valeur en lettres")
            << tous << "abc"
            << "1"
            << "5"
            << "10"
            << "Valeur d'une part : indique un montant en chiffres (par exemple 1 500,50).";
        // The three characters after the 5 are capital letters O, not zeros, so the text is no
        // number and must not be read as 5.
        QTest::newRow("valeur 5OOO") << tous << "5OOO"
                                     << "1"
                                     << "5"
                                     << "10"
                                     << "Valeur d'une part : indique un montant en chiffres (par exemple 1 500,50).";
        // A point followed by three digits may be a decimal mark or a thousands separator, 5 or
        // 5000, so the form asks again instead of choosing.
        QTest::newRow("valeur 5.000") << tous << "5.000"
                                      << "1"
                                      << "5"
                                      << "10"
                                      << "Valeur d'une part : « 5.000 » peut se lire 5 ou 5000 : écris le montant sans "
                                         "séparateur de milliers (5000), les décimales après une virgule.";
        // The sign here is the typographic minus, not the hyphen of the keyboard. It must be
        // understood as a minus, or the message would ask for digits instead of a positive amount.
        QTest::newRow("valeur négative") << tous << "−5"
                                         << "1"
                                         << "5"
                                         << "10"
                                         << "Valeur d'une part : indique un montant positif.";
        // The same doubt for a number of shares has a shorter message, with no mention of
        // decimals, since a count has none.
        QTest::newRow("max 5.000") << tous << "500"
                                   << "1"
                                   << "5.000"
                                   << "10"
                                   << "Maximum de parts par réunion : « 5.000 » est ambigu : écris 5000 sans "
                                      "séparateur de milliers.";
        QTest::newRow("pourcentage en lettres") << tous << "500"
                                                << "1"
                                                << "5"
                                                << "dix"
                                                << "Pourcentage de la pénalité : indique un nombre en chiffres (par "
                                                   "exemple 12 ou 2,5).";
        // Exponent notation is a readable number, so 1e3 is accepted as a value.
        QTest::newRow("valeur 1e3") << tous << "1e3"
                                    << "1"
                                    << "5"
                                    << "10"
                                    << "";
    }
    void verifications()
    {
        QFETCH(QStringList, modules);
        QFETCH(QString, valeur);
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, pourcentage);
        QFETCH(QString, message);
        // Only the share fields and the percentage are set. The penalty mode keeps the default of
        // FormReglages, under which the percentage is required when credit is active.
        FormReglages f;
        f.partsActif = true;
        f.partValeur = valeur;
        f.partMin = min;
        f.partMax = max;
        f.penTaux = pourcentage;
        // No refusal is an empty optional, which value_or turns into the empty message of the
        // accepted rows.
        QCOMPARE(refus(f, modules).value_or(QString()), message);
    }

    // A fixture configuration filled, edited and saved over a newer copy:
    // the saved map key by key.
    void carteEnregistree()
    {
        // The copy the form is filled from. It holds a fine in the old single form, a date that
        // cannot be read, and a logo the form knows nothing about, to see what becomes of each on
        // saving.
        const Json copie = {{"code", "abc"}, {"sanction_retard", {{"montant", 500}}}, {"cycle_debut", "pas une date"},
            {"solidarite", {{"montant", 5000.0}, {"devise", "CDF"}}}, {"logo", "l.png"}};
        FormReglages f = remplir(copie, orgAvec());
        QCOMPARE(f.solMontant, QStringLiteral("5000.0"));
        QCOMPARE(f.sanctions.size(), 1); // the legacy fine is read
        // The code is set by hand so that the expected map below can name it.
        f.sanctions.first().code = QStringLiteral("r1");
        f.partsActif = true;
        f.partValeur = QStringLiteral("1,5");
        // The next lines put unusable or odd texts in the form and save without calling refus, to
        // show what configuration does alone: "beaucoup" becomes 0, -2 is kept as it is, and
        // blanks become null.
        f.membresMax = QStringLiteral("beaucoup");
        f.partsCycleMax = QStringLiteral("-2");
        f.retardInteret = QStringLiteral("  ");
        // Choosing no penalty does not erase its rate: the 4 typed below is still saved beside the
        // mode "aucune".
        f.penMode = QStringLiteral("aucune");
        f.penTaux = QStringLiteral("4");
        // An unreadable threshold goes back to its default, 7, and not to 0 as the member limit
        // does.
        f.alertes[4] = QStringLiteral("x");
        // No amount is set, so the case is saved with 0.
        CasSocial c;
        c.code = QStringLiteral("c1");
        c.nom = QStringLiteral("Naissance");
        c.devise = QStringLiteral("CDF");
        f.cas = {c};
        f.casActif = true;
        // The configuration as it stands by the time of saving: it has gained a chart of accounts
        // that the form's copy never saw.
        const Json derniere = {
            {"code", "abc"}, {"plan_comptable", {{"571", "Caisse"}}}, {"cycle_debut", "pas une date"}};
        // The form is written over both copies merged, so keys known to only one of them survive:
        // logo from the older copy, plan_comptable from the newer.
        const Json m = configuration(f, fusionner(copie, derniere));

        Json attendu = Json::object();
        attendu["code"] = "abc";
        // The form could not read this date and holds none, so the stored text is left as it was
        // instead of being erased.
        attendu["cycle_debut"] = "pas une date";
        attendu["solidarite"] = {{"montant", 5000.0}, {"devise", "CDF"}};
        attendu["logo"] = "l.png";
        attendu["plan_comptable"] = {{"571", "Caisse"}};
        attendu["parts"] = {{"actif", true}, {"valeur", 1.5}, {"min", 1}, {"max", 5}};
        // The old sanction_retard key is gone and its fine is now the only entry of this list. The
        // names and labels are taken from the form, since remplir chose them; the code and the
        // amount are what this test fixes.
        attendu["sanctions"] = Json::array({Json{{"code", "r1"}, {"nom", u8(f.sanctions.first().nom)},
            {"montant", 500.0}, {"devise", u8(f.sanctions.first().devise)},
            {"declencheur", u8(f.sanctions.first().declencheur)}, {"gravite", u8(f.sanctions.first().gravite)}}});
        attendu["retard_credit"] = {{"taux_interet", nullptr}, {"mode", "aucune"}, {"taux", 4.0},
            {"base", "reste_echeance"}, {"repetee", true}, {"montant", 0.0}};
        attendu["alertes"] = {{"absences_suite", 2}, {"absences_total", 3}, {"retards_total", 3},
            {"epargne_manquee", 2}, {"jours_echeance", 7}};
        attendu["cycle_mois"] = 12;
        // The multiple was not touched, so 3 is the avec default, written out as a number on
        // saving.
        attendu["regles_groupe"] = {
            {"membres_max", 0}, {"parts_cycle_max", -2}, {"credit_multiple", 3.0}, {"interet_mode", "fin"}};
        attendu["cas_sociaux"] = {{"actif", true},
            {"liste", Json::array({Json{{"code", "c1"}, {"nom", "Naissance"}, {"montant", 0.0}, {"devise", "CDF"}}})}};
        attendu["echeanciers"] = false;

        // The key names are compared first, as sorted lists, so an extra or missing key fails
        // here. This has to come before the loop on values, because at() throws when a key is
        // absent.
        QStringList cles;
        for (auto it = m.begin(); it != m.end(); ++it)
            cles << qs(it.key());
        QStringList clesAttendues;
        for (auto it = attendu.begin(); it != attendu.end(); ++it)
            clesAttendues << qs(it.key());
        cles.sort();
        clesAttendues.sort();
        QCOMPARE(cles, clesAttendues);
        // Json compares an integer and a floating value as numbers, so this checks the amounts and
        // not whether 12 or 12.0 is stored. The key is passed as the message, to tell which entry
        // differs.
        for (auto it = attendu.begin(); it != attendu.end(); ++it)
            QVERIFY2(m.at(it.key()) == it.value(), it.key().c_str());

        // A cycle start set is written as a day.
        f.cycleDebut = QDate(2026, 1, 15);
        QCOMPARE(json::texte(configuration(f, copie), "cycle_debut"), QStringLiteral("2026-01-15"));
        // A typed 0 late interest saves 0, not none.
        f.retardInteret = QStringLiteral("0");
        QVERIFY(configuration(f, copie).at("retard_credit").at("taux_interet") == Json(0.0));
    }

    void nouveauCode_data()
    {
        QTest::addColumn<QString>("nouveau");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        const QString court = QStringLiteral("Le code doit avoir au moins 4 caractères.");
        QTest::newRow("trois lettres") << "abc"
                                       << "abc" << court;
        // The length is counted without the outer spaces: seven characters are typed here, but
        // only three count.
        QTest::newRow("espaces autour") << "  abc  "
                                        << "  abc  " << court;
        QTest::newRow("differents") << "abcd"
                                    << "abce"
                                    << "Les deux codes ne sont pas identiques.";
        // The two entries are compared exactly as typed, so a space in front of one of them is a
        // difference. The next row has it in both and is accepted.
        QTest::newRow("espace oublie") << " abcd"
                                       << "abcd"
                                       << "Les deux codes ne sont pas identiques.";
        QTest::newRow("espace devant") << " abcd"
                                       << " abcd"
                                       << "";
    }
    void nouveauCode()
    {
        QFETCH(QString, nouveau);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QCOMPARE(refusNouveauCode(nouveau, confirmation).value_or(QString()), message);
    }

    void empreinteTelleQueTapee()
    {
        // Adding a code keeps the other settings, and what is stored is the fingerprint, never the
        // typed text.
        const Json cfg = avecCode(Json{{"logo", "x"}}, QStringLiteral(" abcd"));
        QCOMPARE(json::texte(cfg, "code"), reglages::empreinte(QStringLiteral(" abcd")));
        // The space in front is part of the code: with and without it the fingerprints differ, so
        // the code must later be typed in the same way.
        QVERIFY(json::texte(cfg, "code") != reglages::empreinte(QStringLiteral("abcd")));
        QCOMPARE(json::texte(cfg, "logo"), QStringLiteral("x"));
    }

    void sanctionSaisie_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<bool>("acceptee");
        QTest::addColumn<QString>("refus");
        const QString vide = QStringLiteral("Indique un intitulé et un montant.");
        const QString lettres = QStringLiteral("Montant fixe : indique un montant en chiffres (par exemple 1 500,50).");
        // A missing amount and a missing name share one message, while a typed amount that cannot
        // be used gets one that names the field. A fine of zero is refused too.
        QTest::newRow("vide") << "Retard"
                              << "" << false << vide;
        QTest::newRow("zero") << "Retard"
                              << "0" << false << "Montant fixe : indique un montant supérieur à zéro.";
        QTest::newRow("negatif") << "Retard"
                                 << "−5" << false << "Montant fixe : indique un montant positif.";
        QTest::newRow("texte") << "Retard"
                               << "cinq" << false << lettres;
        QTest::newRow("lettre O") << "Retard"
                                  << "5OOO" << false << lettres;
        QTest::newRow("milliers ambigus") << "Retard"
                                          << "5.000" << false
                                          << "Montant fixe : « 5.000 » peut se lire 5 ou 5000 : écris le montant sans "
                                             "séparateur de milliers (5000), les décimales après une virgule.";
        QTest::newRow("sans nom") << "   "
                                  << "500" << false << vide;
        // The spaces around the name are removed, and the amount is read with its space and comma
        // as 1500.5.
        QTest::newRow("virgule") << " Retard "
                                 << "1 500,5" << true << "";
    }
    void sanctionSaisie()
    {
        QFETCH(QString, nom);
        QFETCH(QString, montant);
        QFETCH(bool, acceptee);
        QFETCH(QString, refus);
        // No existing fine is passed, so the given code is used. The result is either the fine or
        // the refusal message, never both, which is why the variant is tested before being read.
        const auto r = reglages_org::sanctionSaisie(std::nullopt, "abcd1234", nom, montant, "CDF", "retard", "normale");
        QCOMPARE(std::holds_alternative<Sanction>(r), acceptee);
        if (acceptee) {
            const Sanction s = std::get<Sanction>(r);
            QCOMPARE(s.nom, QStringLiteral("Retard"));
            QCOMPARE(s.montant, 1500.5);
            QCOMPARE(s.code, QStringLiteral("abcd1234"));
        } else {
            QCOMPARE(std::get<QString>(r), refus);
        }
    }

    void listesEtSuggestions()
    {
        QList<Sanction> l;
        auto a = std::get<Sanction>(
            reglages_org::sanctionSaisie(std::nullopt, "a", "retard à la réunion", "500", "USD", "retard", "normale"));
        auto b = std::get<Sanction>(
            reglages_org::sanctionSaisie(std::nullopt, "b", "Bruit", "200", "CDF", "aucun", "normale"));
        // The last argument tells whether the fine is new, in which case it is added at the end of
        // the list.
        placer(l, a, true);
        placer(l, b, true);
        QCOMPARE(suggestionsSanctionsRestantes(l).size(), 5); // other letter case hides it
        // Editing keeps the code and the place.
        auto a2 = std::get<Sanction>(reglages_org::sanctionSaisie(a, "zzz", "Retard", "700", "USD", "retard", "grave"));
        // When a fine is edited it keeps its own code and the new one, "zzz", is ignored; placer
        // relies on this to find the entry to replace.
        QCOMPARE(a2.code, QStringLiteral("a"));
        // As an edit, this replaces the entry with the same code where it stands: the list keeps
        // its two fines and the changed one stays first.
        placer(l, a2, false);
        QCOMPARE(l.first().montant, 700.0);
        QCOMPARE(l.first().gravite, QStringLiteral("grave"));
        QCOMPARE(l.size(), 2);
        retirer(l, QStringLiteral("a"));
        QCOMPARE(l.size(), 1);
        // The suggestion returns once its fine is removed, from five to six.
        QCOMPARE(suggestionsSanctionsRestantes(l).size(), 6);
        // A fine with the trigger "aucun" is one applied by hand, and its line says so.
        QCOMPARE(detailSanction(b), QStringLiteral("200 CDF · Appliquée à la main"));
        // A fine's currency outside the table still joins the lists.
        QCOMPARE(codes(QStringList{"CDF", "USD"}, "CDF", "CDF", {a, b}), (QStringList{"CDF", "USD"}));
        a.devise = QStringLiteral("EUR");
        // The table's currencies come first, then the others in use that are not yet listed: RWF
        // from the argument, then EUR from the fine. A code already there is not repeated.
        QCOMPARE(codes(QStringList{"CDF", "USD"}, "CDF", "RWF", {a, b}), (QStringList{"CDF", "USD", "RWF", "EUR"}));
        // Without a currency table the reference alone is offered, and the empty code is left out.
        QCOMPARE(codes(std::nullopt, "CDF", "", {}), QStringList{"CDF"});
        QCOMPARE(reglages_org::nouveauCode().size(), 8);
    }

    void casSaisi()
    {
        // Unlike a fine, a social case may have no amount: it is saved as 0, and its line then
        // says that the amount is decided case by case.
        const auto vide = reglages_org::casSaisi(std::nullopt, "c", "Naissance", "", "CDF");
        QVERIFY(std::holds_alternative<CasSocial>(vide));
        QCOMPARE(std::get<CasSocial>(vide).montant, 0.0);
        QCOMPARE(detailCas(std::get<CasSocial>(vide)), QStringLiteral("Montant décidé au cas par cas"));
        const auto aide = std::get<CasSocial>(reglages_org::casSaisi(std::nullopt, "c", "Décès", "50000", "CDF"));
        QCOMPARE(detailCas(aide), QStringLiteral("Aide prévue : 50000 CDF"));
        // The name is required, and one made of spaces counts as missing even when the amount is
        // good.
        QCOMPARE(std::get<QString>(reglages_org::casSaisi(std::nullopt, "c", " ", "5", "CDF")),
            QStringLiteral("Indique le nom du cas social."));
        // With both cases in the list, seven suggestions are left to offer.
        QCOMPARE(suggestionsCasRestantes({aide, std::get<CasSocial>(vide)}).size(), 7);
        // An aid typed wrong is refused naming the field, never kept as 0.
        for (const QString &t :
            {QStringLiteral("abc"), QStringLiteral("5OOO"), QStringLiteral("5.000"), QStringLiteral("−5")})
            QVERIFY(std::get<QString>(reglages_org::casSaisi(std::nullopt, "c", "Décès", t, "CDF"))
                        .startsWith(QStringLiteral("Aide prévue : ")));
    }

private:
    // Owned here so that init can create it and cleanup can destroy it around each run.
    std::unique_ptr<EnvironnementTest> m_env;
};

// Runs without a graphical application, which is enough because the tests handle values only. The
// moc include below is needed because the class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestReglagesOrg)
#include "tst_reglages_org.moc"
