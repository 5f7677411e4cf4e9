// The creation wizard as values: the rank of the organisation types, the
// country order, the step checks and their messages, what choosing a type
// resets, the modules sent, the summary and its warnings, the exact
// parameter of creer_organisation for two wizards, the organisation id each
// wizard makes, and the activation's sequence with its stops (empty answer,
// conformity failure, a donor that cannot be recorded) and its look-up
// before a creation is sent again.
#include "organisations/creation.h"

#include "base/erreurs.h"
#include "core/operations.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/numerote.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace creation;

namespace {

// Without a name the module takes its code as name, which is why the summary test expects
// "solidarite" in lower case beside "Épargne".
Json module(const char *code, bool sensible = false, bool disponible = true, const char *nom = nullptr)
{
    return Json{{"code", code}, {"nom", nom ? nom : code}, {"description", "Description"}, {"sensible", sensible},
        {"disponible", disponible}};
}

// The order matters: the final modules and the summary come out in this order, whatever order they
// were ticked in. "epargne" and "credit" are the sensitive ones, and "parts_sociales" is the one
// that is unavailable.
Json modules()
{
    return Json::array({module("reunions", false, true, "Réunions"), module("epargne", true, true, "Épargne"),
        module("credit", true, true, "Crédit"), module("solidarite"), module("sanctions"), module("caisse"),
        module("tontine"), module("parts_sociales", false, false)});
}

// The type requires the name and the phone by default. Once chosen, the wizard lists the phone
// alone among its required fields, the name being added again when the parameter is built.
Json type(const char *code, Json defauts = Json::array(), bool reglemente = false)
{
    return Json{{"id", std::string("t-") + code}, {"code", code}, {"nom", code}, {"modules_defaut", std::move(defauts)},
        {"champs_membre_requis", Json::array({"nom_complet", "telephone"})}, {"reglemente", reglemente},
        {"variantes", Json::array()}};
}

// A wizard whose reference lists are loaded, on the given step.
Etat etat(int etape = 0)
{
    // The rest keeps the defaults of a new wizard, on which several tests rely: country CD,
    // international currency USD, a cycle of 12 months and 1 to 5 shares.
    Etat e;
    e.modulesDispo = modules();
    e.devisesDispo =
        Json::array({Json{{"code", "CDF"}, {"nom", "Franc congolais"}}, Json{{"code", "USD"}, {"nom", "Dollar"}}});
    e.etapeCourante = etape;
    return e;
}

// What the fake backend saw and how it answers.
struct Faux
{
    // The backend answers a creation with the bare id as a JSON string; reponseVide() puts a null
    // here instead.
    Json reponse = "org-neuve";
    // The parameter of the last creation, still null as long as none was sent.
    Json p;
    int creations = 0;
    bool existe = false; // the organisation looked up is there
    bool echecRecherche = false; // the look-up fails
    Json cherches = Json::array(); // the ids looked up
    Json majs = Json::array();
    Json inseres = Json::array();
    Json operations = Json::array();
    // Compared with the count of rows inserted so far, so -1 matches no insert.
    int echecInsertion = -1; // the insert of that index (from 0) fails
    bool echecMaj = false;
    // The inserted row comes back without "fonds_id", so there is no fund to put money in.
    bool sansFonds = false;
};

// The fakes take the shared pointer and their arguments by value: a coroutine keeps its own copies
// in its frame, whereas a reference could dangle once the caller's temporaries are gone.
QCoro::Task<Json> fauxCreer(std::shared_ptr<Faux> f, Json p)
{
    f->p = std::move(p);
    ++f->creations;
    co_return f->reponse;
}

QCoro::Task<bool> fauxExiste(std::shared_ptr<Faux> f, QString id)
{
    // The failure comes before the id is noted, so "cherches" holds only the look-ups that got an
    // answer.
    if (f->echecRecherche)
        throw ErreurReseau(QStringLiteral("délai"), ErreurReseau::Genre::Delai);
    f->cherches.push_back(u8(id));
    co_return f->existe;
}

QCoro::Task<> fauxMaj(std::shared_ptr<Faux> f, QString org, Json champs)
{
    // A refused update leaves no trace in "majs"; the test that uses it watches the donors
    // instead.
    if (f->echecMaj)
        throw ErreurBackend(QStringLiteral("refusé"), QStringLiteral("42501"));
    f->majs.push_back(Json{{"org", u8(org)}, {"champs", std::move(champs)}});
    co_return;
}

QCoro::Task<Json> fauxInserer(std::shared_ptr<Faux> f, Json ligne)
{
    // The count grows on success only. With echecInsertion = 1, the first insert passes at count
    // 0, the second throws at count 1, and the count then stays at 1.
    if (int(f->inseres.size()) == f->echecInsertion)
        throw ErreurReseau(QStringLiteral("coupé"), ErreurReseau::Genre::Coupure);
    f->inseres.push_back(ligne);
    Json rendue = ligne;
    // The size is read after the push, so the ids start at 1: the first donor comes back as "b-1"
    // with the fund "f-1".
    rendue["id"] = numerote("b-", f->inseres.size());
    if (!f->sansFonds)
        rendue["fonds_id"] = numerote("f-", f->inseres.size());
    // The answer is an array holding the one inserted row, and that is where the activation finds
    // the donor's id and fund.
    Json r = Json::array();
    r.push_back(std::move(rendue));
    co_return r;
}

QCoro::Task<> fauxEmpiler(std::shared_ptr<Faux> f, Json op)
{
    f->operations.push_back(std::move(op));
    co_return;
}

// The lambdas are not coroutines themselves: they hand a copy of f to a fake that is one. Writing
// the coroutine body inside the lambda would tie it to captures that die with the Appels object.
Appels appelsFaux(const std::shared_ptr<Faux> &f)
{
    Appels a;
    a.creer = [f](Json p) { return fauxCreer(f, std::move(p)); };
    a.existe = [f](QString id) { return fauxExiste(f, std::move(id)); };
    a.majConformite = [f](QString org, Json champs) { return fauxMaj(f, std::move(org), std::move(champs)); };
    a.insererBailleur = [f](Json l) { return fauxInserer(f, std::move(l)); };
    a.empiler = [f](Json op) { return fauxEmpiler(f, std::move(op)); };
    return a;
}

Json bailleur(const char *nom, Json recu = Json(), const char *nature = "don")
{
    // "montant" is fixed at 1000 while "_recu" varies, so a test can tell the amount announced
    // from the amount received.
    Json b = Json{{"nom", nom}, {"type", "ong"}, {"nature", nature}, {"montant", 1000.0}, {"devise_code", "USD"},
        {"acces", "tableau"}};
    // A null means that nothing was entered and the key is left out; a 0 is kept as a value.
    // "_recu" belongs to the wizard and must not reach the insert.
    if (!recu.is_null())
        b["_recu"] = std::move(recu);
    return b;
}

} // namespace

class TestCreation : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every data row as well, so no row sees the
    // environment left by another.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    // This runs after a failed row too, so the environment is released before the next one is
    // made.
    void cleanup() { m_env.reset(); }

    void rangType_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<int>("rang");
        // The position in this array is the expected rank, from 0 for "avec" to 9 for "libre".
        // Moving a code here changes what the test asks for.
        const char *codes[] = {"avec", "cooperative", "microfinance", "mutuelle", "groupe_solidarite",
            "caisse_villageoise", "cooperative_agricole", "tontine", "credit_prive", "libre"};
        for (int i = 0; i < 10; ++i)
            QTest::newRow(codes[i]) << Json{{"code", codes[i]}} << i;
        QTest::newRow("inconnu") << Json{{"code", "club"}} << 100;
        QTest::newRow("sans code") << Json::object() << 100;
        // A type owned by a user loses the rank of its code: this "avec" gets 100 instead of 0,
        // like an unknown code.
        QTest::newRow("avec d'un utilisateur") << Json{{"code", "avec"}, {"proprietaire_id", "u-1"}} << 100;
        // A null owner counts as no owner, so the built-in rank holds: "tontine" is at position 7.
        QTest::newRow("propriétaire nul") << Json{{"code", "tontine"}, {"proprietaire_id", nullptr}} << 7;
    }
    void rangType()
    {
        QFETCH(Json, ligne);
        QFETCH(int, rang);
        QCOMPARE(_rangType(ligne), rang);
    }

    // Equal ranks keep the backend's order; a user's "avec" comes after "libre".
    void typesTries()
    {
        const Json types =
            Json::array({Json{{"id", 1}, {"code", "club"}}, Json{{"id", 2}, {"code", "avec"}, {"proprietaire_id", "u"}},
                Json{{"id", 3}, {"code", "libre"}}, Json{{"id", 4}, {"code", "zeta"}},
                Json{{"id", 5}, {"code", "avec"}}, Json{{"id", 6}, {"code", "tontine"}}});
        // The ranks of ids 1 to 6 are 100, 100, 9, 100, 0 and 7. Sorting gives 5, 6, 3, then the
        // three at 100 in their incoming order 1, 2, 4, which requires a stable sort.
        QStringList ordre;
        for (const Json &t : trierTypes(types))
            ordre << json::valeurTexte(t, "id");
        QCOMPARE(ordre, (QStringList{"5", "6", "3", "1", "2", "4"}));
    }

    void paysEnOrdreDesCodes()
    {
        const auto p = paysTries();
        QCOMPARE(p.size(), 195);
        // The comparison is strict, so it also proves that no country name appears twice.
        // QString's < compares character codes and ignores the language.
        for (qsizetype i = 1; i < p.size(); ++i)
            QVERIFY2(p[i - 1].second < p[i].second, qPrintable(p[i - 1].second + " / " + p[i].second));
        // Both start at -1, so a country missing from the list makes the check after the loop
        // fail.
        qsizetype zimbabwe = -1, egypte = -1;
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (p[i].second == QStringLiteral("Zimbabwe"))
                zimbabwe = i;
            if (p[i].second == QStringLiteral("Égypte"))
                egypte = i;
        }
        // By code, É comes after Z, so Égypte must follow Zimbabwe. A sort following French rules
        // would put it among the E and break this.
        QVERIFY(zimbabwe >= 0 && egypte > zimbabwe);
    }

    void controles_data()
    {
        QTest::addColumn<int>("etape");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("typeCode");
        QTest::addColumn<bool>("declaration");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<bool>("parts");
        QTest::addColumn<bool>("epargne");
        QTest::addColumn<QString>("valeur");
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        // Empty when the step accepts the input, since the test turns a missing message into an
        // empty text.
        QTest::addColumn<QString>("message");
        const QString nom = QStringLiteral("Indique le nom de l'organisation.");
        const QString type = QStringLiteral("Choisis le type d'organisation.");
        const QString decl = QStringLiteral(
            "Coche la déclaration : le créancier prête ses propres fonds et ne reçoit pas de dépôts du public.");
        const QString devise = QStringLiteral("Choisis la devise du pays.");
        const QString cycle = QStringLiteral("La durée du cycle doit être entre 1 et 120 mois.");
        const QString valeur = QStringLiteral("Indique la valeur d'une part.");
        const QString parts = QStringLiteral("Nombre de parts : le maximum doit être au moins égal au minimum.");
        // étape, nom, type, déclaration, devise, cycle, parts, épargne, valeur, min, max, message
        QTest::newRow("nom vide") << 0 << "   "
                                  << "avec" << false << "CDF"
                                  << "12" << false << true << ""
                                  << "1"
                                  << "5" << nom;
        QTest::newRow("sans type") << 0 << "Umoja"
                                   << "" << false << "CDF"
                                   << "12" << false << true << ""
                                   << "1"
                                   << "5" << type;
        // The currency and the cycle are left blank here and the step still passes: a step checks
        // its own fields and not those of the later ones.
        QTest::newRow("identité complète") << 0 << "Umoja"
                                           << "avec" << false << ""
                                           << "" << false << true << ""
                                           << ""
                                           << ""
                                           << "";
        // The declaration is asked of the "credit_prive" type only; the same unticked box passes
        // for an "avec" two rows below.
        QTest::newRow("créancier sans déclaration") << 1 << "U"
                                                    << "credit_prive" << false << ""
                                                    << "" << false << true << ""
                                                    << ""
                                                    << "" << decl;
        QTest::newRow("créancier déclaré") << 1 << "U"
                                           << "credit_prive" << true << ""
                                           << "" << false << true << ""
                                           << ""
                                           << ""
                                           << "";
        QTest::newRow("autre type, case non cochée") << 1 << "U"
                                                     << "avec" << false << ""
                                                     << "" << false << true << ""
                                                     << ""
                                                     << ""
                                                     << "";
        QTest::newRow("sans devise du pays") << 2 << "U"
                                             << "avec" << false << ""
                                             << "12" << false << true << ""
                                             << ""
                                             << "" << devise;
        // The cycle is blank but belongs to step 4, so step 2 accepts the state as soon as the
        // currency is chosen.
        QTest::newRow("devise choisie") << 2 << "U"
                                        << "avec" << false << "USD"
                                        << "" << false << true << ""
                                        << ""
                                        << ""
                                        << "";
        // 0 and 121 lie just outside the bounds, and 12.5 is not a whole number. "1 000" and "1e3"
        // do read as numbers but give 1000, above 120, while "1 5" is no valid grouping of digits.
        for (const char *c : {"0", "121", "12.5", "", "douze", "-3", "1 000", "1 5", "1e3"})
            QTest::newRow(qPrintable(QStringLiteral("cycle « %1 »").arg(c)))
                << 4 << "U"
                << "avec" << false << "CDF" << c << false << true << ""
                << "1"
                << "5" << cycle;
        // Both bounds are included. Spaces around the number are ignored, a decimal part of zero
        // still makes a whole number, and "1e2" reads as 100.
        for (const char *c : {"1", "120", " 36 ", "24,0", "1e2"})
            QTest::newRow(qPrintable(QStringLiteral("cycle « %1 » accepté").arg(c)))
                << 4 << "U"
                << "avec" << false << "CDF" << c << false << true << ""
                << "1"
                << "5"
                << "";
        // The value of a share must be above zero, and 0 gets the message for a missing value
        // rather than one about its format.
        QTest::newRow("part à 0") << 4 << "U"
                                  << "avec" << false << "CDF"
                                  << "12" << true << true << "0"
                                  << "1"
                                  << "5" << valeur;
        // What is no amount is refused naming the field, never read as 0 or 5.
        const QString lettres =
            QStringLiteral("Valeur d'une part : indique un montant en chiffres (par exemple 1 500,50).");
        QTest::newRow("part illisible") << 4 << "U"
                                        << "avec" << false << "CDF"
                                        << "12" << true << true << "abc"
                                        << "1"
                                        << "5" << lettres;
        // The text holds the letter O three times, not zeros: it looks like 5000 but must be
        // refused as letters.
        QTest::newRow("part 5OOO") << 4 << "U"
                                   << "avec" << false << "CDF"
                                   << "12" << true << true << "5OOO"
                                   << "1"
                                   << "5" << lettres;
        // A dot before three digits may mark decimals or thousands, so the message gives both
        // readings, 5 and 5000, instead of picking one.
        QTest::newRow("part 5.000") << 4 << "U"
                                    << "avec" << false << "CDF"
                                    << "12" << true << true << "5.000"
                                    << "1"
                                    << "5"
                                    << "Valeur d'une part : « 5.000 » peut se lire 5 ou 5000 : écris le montant sans "
                                       "séparateur de milliers (5000), les décimales après une virgule.";
        // The sign is the typographic minus and not the hyphen of the keyboard. It is still
        // understood as a minus, so the message is about the sign and not about unreadable digits.
        QTest::newRow("part négative") << 4 << "U"
                                       << "avec" << false << "CDF"
                                       << "12" << true << true << "−5"
                                       << "1"
                                       << "5"
                                       << "Valeur d'une part : indique un montant positif.";
        QTest::newRow("part 1e3") << 4 << "U"
                                  << "avec" << false << "CDF"
                                  << "12" << true << true << "1e3"
                                  << "1"
                                  << "5"
                                  << "";
        // A space groups the thousands and a comma starts the decimals, so this is 1000.5;
        // parametresExacts() checks that the same text is sent with that value.
        QTest::newRow("part à virgule") << 4 << "U"
                                        << "avec" << false << "CDF"
                                        << "12" << true << true << "1 000,5"
                                        << "1"
                                        << "5"
                                        << "";
        // The value of the share is valid here, so the message can come from the bounds alone.
        QTest::newRow("min 3 max 2") << 4 << "U"
                                     << "avec" << false << "CDF"
                                     << "12" << true << true << "500"
                                     << "3"
                                     << "2" << parts;
        QTest::newRow("min 0 max 1") << 4 << "U"
                                     << "avec" << false << "CDF"
                                     << "12" << true << true << "500"
                                     << "0"
                                     << "1"
                                     << "";
        // The maximum equals the minimum, yet 0 is refused: at least one share must be possible.
        QTest::newRow("max 0") << 4 << "U"
                               << "avec" << false << "CDF"
                               << "12" << true << true << "500"
                               << "0"
                               << "0" << parts;
        // A bound that cannot be read gets the same message as bounds in the wrong order.
        QTest::newRow("min illisible") << 4 << "U"
                                       << "avec" << false << "CDF"
                                       << "12" << true << true << "500"
                                       << "un"
                                       << "5" << parts;
        // Everything about the shares is wrong here, but the type comes without the savings
        // module, so none of it is checked.
        QTest::newRow("parts sans épargne ignorées") << 4 << "U"
                                                     << "avec" << false << "CDF"
                                                     << "12" << true << false << "0"
                                                     << "3"
                                                     << "2"
                                                     << "";
        // Savings are on but not counted in shares, so the same wrong values are left unchecked
        // again.
        QTest::newRow("épargne en montant libre") << 4 << "U"
                                                  << "avec" << false << "CDF"
                                                  << "12" << false << true << "0"
                                                  << "3"
                                                  << "2"
                                                  << "";
    }
    void controles()
    {
        QFETCH(int, etape);
        QFETCH(QString, nom);
        QFETCH(QString, typeCode);
        QFETCH(bool, declaration);
        QFETCH(QString, devise);
        QFETCH(QString, cycle);
        QFETCH(bool, parts);
        QFETCH(bool, epargne);
        QFETCH(QString, valeur);
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QString, message);
        Etat e = etat(etape);
        e.champNom = nom;
        // The type is chosen before the other fields are set, as in the wizard. Its default
        // modules carry the "epargne" column: with "caisse" instead, savings are off.
        if (!typeCode.isEmpty())
            choisirType(e, type(qPrintable(typeCode), epargne ? Json::array({"epargne"}) : Json::array({"caisse"})));
        e.declarationFondsPropres = declaration;
        // Without a currency in the row, the optional stays unset, which is the state the step has
        // to refuse.
        if (!devise.isEmpty())
            e.deviseDuPays = devise;
        e.champCycle = cycle;
        e.epargneEnParts = parts;
        e.champValeurPart = valeur;
        e.champPartsMin = min;
        e.champPartsMax = max;
        QCOMPARE(validerEtape(e).value_or(QString()), message);
    }

    // Choosing a type, even the same one again, starts variant, regulated
    // switch, modules and required fields again from it; the rest stays.
    void choisirTypeRepart()
    {
        Etat e = etat();
        const Json coop = type("cooperative", Json::array({"epargne", "credit"}), true);
        choisirType(e, coop);
        QCOMPARE(e.modulesCoches, (QStringList{"epargne", "credit"}));
        // The type asks for the name and the phone, but the name is not listed because it is
        // required in any case and cannot be switched off here.
        QCOMPARE(e.champsObligatoires, QStringList{"telephone"});
        QVERIFY(e.estReglementee);
        // From here each field gets a value that differs from the type's defaults, so the second
        // choice shows which ones are reset and which ones stay.
        e.varianteChoisie = QStringLiteral("Rurale");
        e.estReglementee = false;
        e.modulesCoches = QStringList{"caisse"};
        e.champsObligatoires << QStringLiteral("email");
        e.declarationFondsPropres = true;
        e.champCycle = QStringLiteral("6");
        e.deviseEnPlus = QStringLiteral("EUR");
        // The same type is passed again on purpose: a shortcut for an unchanged type would leave
        // the edits above in place.
        choisirType(e, coop);
        QCOMPARE(e.varianteChoisie, QString());
        QVERIFY(e.estReglementee);
        QCOMPARE(e.modulesCoches, (QStringList{"epargne", "credit"}));
        QCOMPARE(e.champsObligatoires, QStringList{"telephone"});
        QVERIFY(e.declarationFondsPropres);
        QCOMPARE(e.champCycle, QStringLiteral("6"));
        QCOMPARE(e.deviseEnPlus.value_or(QString()), QStringLiteral("EUR"));
    }

    void modulesPris_data()
    {
        QTest::addColumn<QString>("typeCode");
        QTest::addColumn<QStringList>("coches");
        QTest::addColumn<bool>("reglementee");
        QTest::addColumn<bool>("verifiee");
        QTest::addColumn<QStringList>("finaux");
        // "tontine" is added without having been ticked, because a group of that type cannot go
        // without it.
        QTest::newRow("tontine toujours prise")
            << "tontine" << QStringList{"reunions"} << false << false << QStringList{"reunions", "tontine"};
        // The reverse rule: for another type the module is dropped even when it is ticked.
        QTest::newRow("tontine hors type tontine")
            << "avec" << QStringList{"tontine", "epargne"} << false << false << QStringList{"epargne"};
        // A regulated group that is not verified loses the sensitive modules, so of the three
        // ticked "caisse" alone remains.
        QTest::newRow("sensibles bloqués")
            << "avec" << QStringList{"credit", "epargne", "caisse"} << true << false << QStringList{"caisse"};
        // The same choices once verified: the sensitive modules come back, in the order of the
        // catalogue and not in the order ticked.
        QTest::newRow("bloc levé par la vérification") << "avec" << QStringList{"credit", "epargne", "caisse"} << true
                                                       << true << QStringList{"epargne", "credit", "caisse"};
        QTest::newRow("indisponible jamais pris")
            << "avec" << QStringList{"parts_sociales", "reunions"} << false << false << QStringList{"reunions"};
        QTest::newRow("ordre du catalogue") << "avec" << QStringList{"caisse", "reunions", "solidarite"} << false
                                            << false << QStringList{"reunions", "solidarite", "caisse"};
        QTest::newRow("aucun") << "avec" << QStringList{} << false << false << QStringList{};
    }
    void modulesPris()
    {
        QFETCH(QString, typeCode);
        QFETCH(QStringList, coches);
        QFETCH(bool, reglementee);
        QFETCH(bool, verifiee);
        QFETCH(QStringList, finaux);
        Etat e = etat();
        // This has to come first, because choosing a type rewrites the ticked modules and the
        // regulated switch set just below.
        choisirType(e, type(qPrintable(typeCode)));
        e.modulesCoches = coches;
        e.estReglementee = reglementee;
        // Verified means a name and a date together; parametresExacts() has a case with the date
        // alone, which does not lift the block.
        if (verifiee) {
            e.champVerifiePar = QStringLiteral("Me Kabasele");
            e.dateDeVerification = QDate(2024, 3, 1);
        }
        QCOMPARE(modulesFinaux(e), finaux);
        // A code left out stays among the switches chosen.
        QCOMPARE(e.modulesCoches, coches);
    }

    void lignesDeModules()
    {
        Etat e = etat();
        choisirType(e, type("avec", Json::array({"credit", "parts_sociales"}), true));
        // The module is among the type's defaults, so it is ticked in the state. The line still
        // shows it unticked and locked while the verification is missing.
        const LigneModule credit = ligneModule(e, module("credit", true));
        QCOMPARE(
            credit.sousTitre, QStringLiteral("Réglementé : disponible après vérification de la fiche de conformité"));
        QVERIFY(credit.alerte && !credit.coche && !credit.modifiable);
        // Unavailable is not the same as blocked: the line is locked too but raises no alert, as
        // no verification could open it.
        const LigneModule parts = ligneModule(e, module("parts_sociales", false, false));
        QCOMPARE(parts.sousTitre, QStringLiteral("Bientôt disponible"));
        QVERIFY(!parts.coche && !parts.modifiable && !parts.alerte);
        // The tontine line is hidden for the other types, in step with modulesFinaux(), which
        // drops the module for them.
        QVERIFY(!ligneModule(e, module("tontine")).visible);
        e.champVerifiePar = QStringLiteral("Me Kabasele");
        e.dateDeVerification = QDate(2024, 3, 1);
        // Nothing was ticked again in between: the choice had stayed in the state, so it shows as
        // soon as the verification lifts the block.
        const LigneModule levee = ligneModule(e, module("credit", true));
        QCOMPARE(levee.sousTitre, QStringLiteral("Description"));
        QVERIFY(levee.coche && levee.modifiable && !levee.alerte);
        choisirType(e, type("tontine"));
        const LigneModule tontine = ligneModule(e, module("tontine"));
        // For a tontine the line is shown ticked but cannot be changed, which matches the module
        // being taken even when it is not chosen.
        QVERIFY(tontine.visible && tontine.coche && !tontine.modifiable);
    }

    void fondsEtDevises()
    {
        Etat e = etat();
        choisirType(e, type("avec", Json::array({"credit"})));
        // One module may open several funds: credit brings one for the loans running and one for
        // interest and fees.
        QCOMPARE(fondsPrevus(e), (QStringList{"Crédits en cours", "Intérêts et frais"}));
        e.modulesCoches = QStringList{"reunions", "caisse"};
        QCOMPARE(fondsPrevus(e), QStringList());
        e.deviseDuPays = QStringLiteral("USD");
        e.deviseEnPlus = QStringLiteral("USD");
        // The country's currency, the international one and the extra one are all USD here; a
        // currency is listed once however often it is chosen.
        QCOMPARE(devisesChoisies(e), QStringList{"USD"});
        e.deviseIntl.reset();
        e.deviseEnPlus = QStringLiteral("");
        QCOMPARE(devisesChoisies(e), QStringList{"USD"});
        QCOMPARE(nomDevise(e, QStringLiteral("CDF")), QStringLiteral("CDF · Franc congolais"));
        // A code missing from the loaded list is shown as it is instead of failing.
        QCOMPARE(nomDevise(e, QStringLiteral("ZMW")), QStringLiteral("ZMW"));
        // A country without currencies leaves none, and the menu offers them all.
        appliquerPays(e, QStringLiteral("TV"), Json::array());
        // The USD set earlier must not survive the change of country, so the user has to choose
        // again and step 2 can ask for it.
        QVERIFY(!e.deviseDuPays);
        QCOMPARE(codesDevisesPays(e), (QStringList{"CDF", "USD"}));
        appliquerPays(e, QStringLiteral("CD"),
            Json::array({Json{{"devise_code", "CDF"}, {"principale", true}}, Json{{"devise_code", "USD"}}}));
        // Of the two currencies of the country, the one marked "principale" is chosen.
        QCOMPARE(e.deviseDuPays.value_or(QString()), QStringLiteral("CDF"));
        QCOMPARE(e.codePays, QStringLiteral("CD"));
    }

    void resumeEtAvertissements()
    {
        Etat e = etat(7);
        e.champNom = QStringLiteral("  Umoja  ");
        // Regulated and not yet verified: both default modules are sensitive and therefore
        // blocked, which explains "membres seulement" below.
        choisirType(e, type("avec", Json::array({"epargne", "credit"}), true));
        e.varianteChoisie = QStringLiteral("AVEC jeunes");
        e.deviseDuPays = QStringLiteral("CDF");
        // Shares are switched on, but as savings are blocked the first summary has no "Épargne"
        // line.
        e.epargneEnParts = true;
        e.champValeurPart = QStringLiteral(" 500 ");
        // A required field without a known label is shown by its key, next to "Téléphone", which
        // has one.
        e.champsObligatoires << QStringLiteral("cle_sans_puce");
        e.bailleursSaisis.push_back(bailleur("Caritas"));
        e.bailleursSaisis.push_back(bailleur("Mairie"));
        // The country, the USD and the 12 months were not set by the test: they are the defaults
        // of a new wizard. The name loses the spaces around it.
        QList<QPair<QString, QString>> attendu = {{"Nom", "Umoja"}, {"Logo", "aucun"}, {"Type", "avec (AVEC jeunes)"},
            {"Pays", "RD Congo"}, {"Devises", "CDF, USD"}, {"Modules", "membres seulement"}, {"Cycle", "12 mois"},
            {"Membres", "nom + Téléphone + cle_sans_puce"}, {"Conformité", "réglementée, non vérifiée"},
            {"Bailleurs", "Caritas, Mairie"}};
        QCOMPARE(resume(e), attendu);
        QCOMPARE(avertissements(e),
            (QStringList{"Aucun module activé : seule la gestion des membres sera disponible.",
                "Fiche de conformité non vérifiée : les fonctions réglementées sont désactivées."}));
        // From here the group is verified, which brings savings and credit back and removes both
        // warnings.
        e.champVerifiePar = QStringLiteral("Me Kabasele");
        e.dateDeVerification = QDate(2024, 3, 1);
        e.logoChoisi = QStringLiteral("iVBORw0KGgo=");
        const auto r = resume(e);
        QCOMPARE(r[1].second, QStringLiteral("ajouté"));
        // The modules by their names, as the list of modules shows them.
        QCOMPARE(r[5].second, QStringLiteral("Épargne, Crédit"));
        // "solidarite" was ticked before "reunions", but the summary follows the catalogue:
        // "Réunions" comes first and "solidarite" last.
        e.modulesCoches << QStringLiteral("solidarite") << QStringLiteral("reunions");
        QCOMPARE(resume(e)[5].second, QStringLiteral("Réunions, Épargne, Crédit, solidarite"));
        e.modulesCoches = QStringList{"epargne", "credit"};
        // The savings line is inserted at index 7, between the cycle and the members. It pushes
        // conformity from 8 to 9, so a fixed index means something else than in the first summary.
        QCOMPARE(r[7], qMakePair(QStringLiteral("Épargne"), QStringLiteral("en parts de 500 CDF (1 à 5 par réunion)")));
        QCOMPARE(r[9].second, QStringLiteral("réglementée, vérifiée"));
        QVERIFY(avertissements(e).isEmpty());
        // Credit alone is allowed, so this is a warning to read and not a refusal.
        e.modulesCoches = QStringList{"credit"};
        QCOMPARE(avertissements(e), QStringList{"Crédit activé sans épargne : vérifie que c'est voulu."});
    }

    void sousTitresDeBailleurs()
    {
        QCOMPARE(sousTitreBailleur(Json{{"nom", "Caritas"}, {"type", "ong"}, {"nature", "pret"}, {"montant", 1500.5},
                     {"devise_code", "USD"}, {"acces", "lecture"}}),
            QStringLiteral("ONG / association · Prêt · 1 500,50 USD · accès : Lecture complète"));
        // The parts that cannot be shown are left out together with their separator: the unknown
        // type gives no label and the null amount gives no sum.
        QCOMPARE(
            sousTitreBailleur(Json{{"type", "inconnu"}, {"nature", "don"}, {"montant", nullptr}, {"acces", "aucun"}}),
            QStringLiteral("Don · accès : Aucun accès"));
    }

    // The parameter of creer_organisation, keys in order, for two wizards.
    void parametresExacts_data()
    {
        // Selects which of the two states the test builds; the expected text of the row must match
        // that branch.
        QTest::addColumn<int>("cas");
        QTest::addColumn<QString>("attendu");
        // The default modules are given as "epargne", "reunions" but leave in the catalogue's
        // order. The cycle is sent twice, at the top level and inside "config".
        QTest::newRow("avec complet")
            << 0
            << R"({"nom":"Umoja","type_code":"avec","variante":"AVEC jeunes","pays_code":"RW",)"
               R"("devise_locale":"RWF","devise_internationale":"USD","devise_supplementaire":"EUR",)"
               R"("cycle_mois":9,"reglemente":false,"date_creation":"2019-04-02",)"
               R"("modules":["reunions","epargne"],"champs_membre_requis":["nom_complet","telephone","email"],)"
               R"("caisse_nom":"Coffre","config":{"cycle_mois":9,"logo":"iVBORw0KGgo=",)"
               R"("parts":{"actif":true,"valeur":1000.5,"min":0,"max":3}},)"
               R"("conformite":{"statut_juridique":"Association","numero_enregistrement":"",)"
               R"("agrement":"","autorite":"","textes":"Statuts","date_verification":"",)"
               R"("verifie_par":"Me K"},"id":"6f1c2a9e-0b7d-4c3e-9a55-2d8e1f4b7c60"})";
        // Without a logo and without savings, "config" keeps the cycle alone. The creation date
        // that was not entered is sent as null.
        QTest::newRow("créancier minimal")
            << 1
            << R"({"nom":"Prêts Kasa","type_code":"credit_prive","variante":"","pays_code":"CD",)"
               R"("devise_locale":"CDF","devise_internationale":"","devise_supplementaire":"",)"
               R"("cycle_mois":12,"reglemente":true,"date_creation":null,"modules":["caisse"],)"
               R"("champs_membre_requis":["nom_complet"],"caisse_nom":"","config":{"cycle_mois":12},)"
               R"("conformite":{"statut_juridique":"","numero_enregistrement":"","agrement":"",)"
               R"("autorite":"","textes":"","date_verification":"2024-02-29","verifie_par":""},)"
               R"("id":"6f1c2a9e-0b7d-4c3e-9a55-2d8e1f4b7c60"})";
    }
    void parametresExacts()
    {
        QFETCH(int, cas);
        QFETCH(QString, attendu);
        Etat e = etat(7);
        // A new wizard draws a random id, so the test sets a fixed one to be able to compare the
        // whole text.
        e.idOrganisation = QStringLiteral("6f1c2a9e-0b7d-4c3e-9a55-2d8e1f4b7c60");
        if (cas == 0) {
            e.champNom = QStringLiteral(" Umoja ");
            choisirType(e, type("avec", Json::array({"epargne", "reunions"})));
            e.varianteChoisie = QStringLiteral("AVEC jeunes");
            // A tontine switch left among the choices is never sent for a
            // group that is not a tontine.
            e.modulesCoches << QStringLiteral("tontine");
            e.logoChoisi = QStringLiteral("iVBORw0KGgo=");
            e.codePays = QStringLiteral("RW");
            e.deviseDuPays = QStringLiteral("RWF");
            e.deviseEnPlus = QStringLiteral("EUR");
            e.dateDeCreation = QDate(2019, 4, 2);
            // The counts and the amount are typed as text but sent as numbers: " 9 " becomes 9 and
            // "1 000,5" becomes 1000.5.
            e.champCycle = QStringLiteral(" 9 ");
            e.champsObligatoires << QStringLiteral("email");
            e.epargneEnParts = true;
            e.champValeurPart = QStringLiteral("1 000,5");
            e.champPartsMin = QStringLiteral(" 0 ");
            e.champPartsMax = QStringLiteral("3");
            e.champCaisse = QStringLiteral(" Coffre ");
            e.champStatut = QStringLiteral(" Association ");
            // The line break at the end is removed like the spaces around the other texts: the
            // backend gets "Statuts".
            e.champTextes = QStringLiteral("Statuts\n");
            e.champVerifiePar = QStringLiteral("Me K");
        } else {
            e.champNom = QStringLiteral("Prêts Kasa");
            Json t = type("credit_prive", Json::array({"credit", "caisse"}), true);
            // Replaces the fields required by the helper, so that the name is the only one left to
            // send.
            t["champs_membre_requis"] = Json::array({"nom_complet"});
            choisirType(e, t);
            e.deviseDuPays = QStringLiteral("CDF");
            // The international currency starts as USD, so leaving it out takes an explicit reset.
            e.deviseIntl.reset();
            e.champCaisse = QStringLiteral("   ");
            // A date without the name of the verifier does not count as a verification: "credit"
            // stays blocked and "caisse" is the only module sent.
            e.dateDeVerification = QDate(2024, 2, 29);
            // Shares switched on without savings: no "parts" in the configuration.
            e.epargneEnParts = true;
            e.champValeurPart = QStringLiteral("500");
        }
        // The comparison is made on the serialised text, so a key that changes place fails the
        // test even when its value is right.
        QCOMPARE(qs(parametres(e).dump()), attendu);
        // The 16 top-level keys are sent whether they are filled in or not; a new key has to be
        // added to both expected texts.
        QCOMPARE(parametres(e).size(), size_t(16));
    }

    // The cycle and the bounds of the shares as typed: what the step's
    // check took is what is sent, read the same one way.
    void comptesEnvoyes_data()
    {
        QTest::addColumn<QString>("texte");
        // The number that must be sent for the text, the same whichever of the three fields holds
        // it.
        QTest::addColumn<int>("attendu"); // -1: the step refuses it
        QTest::newRow("1 000") << "1 000" << 1000;
        QTest::newRow("24,0") << "24,0" << 24;
        QTest::newRow("4,0") << "4,0" << 4;
        QTest::newRow("1e2") << "1e2" << 100;
        QTest::newRow("1 5") << "1 5" << -1;
        QTest::newRow("abc") << "abc" << -1;
    }
    void comptesEnvoyes()
    {
        QFETCH(QString, texte);
        QFETCH(int, attendu);
        Etat e = etat(4);
        e.champNom = QStringLiteral("U");
        choisirType(e, type("avec", Json::array({"epargne"})));
        e.deviseDuPays = QStringLiteral("CDF");
        e.epargneEnParts = true;
        e.champValeurPart = QStringLiteral("500");
        // Each of the three counts in turn holds the text; the others read.
        for (int champ = 0; champ < 3; ++champ) {
            // The two fields that do not hold the text get values that pass, so a refusal can come
            // from the tested field alone. The maximum of 5000 leaves room for a minimum of 1000.
            e.champCycle = champ == 0 ? texte : QStringLiteral("12");
            e.champPartsMin = champ == 1 ? texte : QStringLiteral("0");
            e.champPartsMax = champ == 2 ? texte : QStringLiteral("5000");
            // A cycle lasts at most 120 months.
            const int lu = champ == 0 && attendu > 120 ? -1 : attendu;
            // "1 000" shows the difference between the fields: as a cycle it is 1000 months and
            // refused, as a bound of the shares it is accepted.
            QCOMPARE(validerEtape(e).has_value(), lu < 0);
            // A refused state is not turned into a parameter; the wizard would not get that far.
            if (lu < 0)
                continue;
            const Json p = parametres(e);
            const Json &config = p.at("config");
            // The cycle is read from both places it is sent in, since a change to one of them
            // alone would go unnoticed otherwise.
            QCOMPARE(json::entier(config, "cycle_mois"), qint64(champ == 0 ? lu : 12));
            QCOMPARE(json::entier(p, "cycle_mois"), qint64(champ == 0 ? lu : 12));
            QCOMPARE(json::entier(config.at("parts"), "min"), qint64(champ == 1 ? lu : 0));
            QCOMPARE(json::entier(config.at("parts"), "max"), qint64(champ == 2 ? lu : 5000));
        }
    }

    // Each wizard makes its own organisation id; its state keeps it.
    void identifiantParAssistant()
    {
        const Etat premier = etat();
        const Etat second = etat();
        // The form of a random UUID, version 4: the third group starts with 4 and the fourth with
        // 8, 9, a or b. It is in lower case and without the braces that QUuid adds by default.
        const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QVERIFY(uuid.match(premier.idOrganisation).hasMatch());
        QVERIFY(uuid.match(second.idOrganisation).hasMatch());
        QVERIFY(premier.idOrganisation != second.idOrganisation);
        // The id is part of the state and is not drawn again when the parameter is built. A copy
        // that was edited still names the same organisation, and a creation sent again relies on
        // that.
        Etat copie = premier;
        copie.champNom = QStringLiteral("Umoja");
        QCOMPARE(json::texte(parametres(copie), "id"), premier.idOrganisation);
    }

    // Pressed again after a creation that got no answer, the wizard first
    // looks up its organisation: there, it goes on with it and creates
    // nothing; absent, it sends the creation again with the same id. A
    // first press looks nothing up.
    void repriseApresEnvoi_data()
    {
        QTest::addColumn<bool>("envoyee");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<int>("recherches");
        QTest::addColumn<int>("creations");
        QTest::addColumn<QString>("id");
        // After a creation the activation goes on with the id from the answer, "org-neuve".
        QTest::newRow("première fois") << false << false << 0 << 1 << QStringLiteral("org-neuve");
        // The organisation was found, so no answer gives an id and the wizard's own is used.
        QTest::newRow("déjà créée") << true << true << 1 << 0 << QStringLiteral("6f1c2a9e-0b7d-4c3e-9a55-2d8e1f4b7c60");
        // The look-up finds nothing, so the creation is sent once and its answer gives the id, as
        // on a first press.
        QTest::newRow("pas créée") << true << false << 1 << 1 << QStringLiteral("org-neuve");
    }
    void repriseApresEnvoi()
    {
        QFETCH(bool, envoyee);
        QFETCH(bool, existe);
        QFETCH(int, recherches);
        QFETCH(int, creations);
        QFETCH(QString, id);
        auto f = std::make_shared<Faux>();
        f->existe = existe;
        Etat e = etat(7);
        e.idOrganisation = QStringLiteral("6f1c2a9e-0b7d-4c3e-9a55-2d8e1f4b7c60");
        // Puts the wizard in the state it has after a creation was sent, without running a first
        // activation.
        e.creationEnvoyee = envoyee;
        e.champNom = QStringLiteral("Umoja");
        choisirType(e, type("avec"));
        e.deviseDuPays = QStringLiteral("CDF");
        e.bailleursSaisis = Json::array({bailleur("Caritas", 400.0)});
        const Activation a = attendre(activer(e, appelsFaux(f)));
        QCOMPARE(a.id, id);
        QCOMPARE(int(f->cherches.size()), recherches);
        // The look-up must use the id the wizard sent, as the answer that would have given another
        // was lost.
        for (const Json &c : f->cherches)
            QCOMPARE(json::enTexte(c), e.idOrganisation);
        QCOMPARE(f->creations, creations);
        // Without a creation the fake's parameter is still null and has no id to read.
        if (creations)
            QCOMPARE(json::texte(f->p, "id"), e.idOrganisation);
        // The rest of the activation runs once, on that organisation.
        QCOMPARE(f->majs.size(), size_t(1));
        // The update and the donor must carry the id the activation ended with, which is not the
        // same for a found and for a created organisation.
        QCOMPARE(json::texte(f->majs[0], "org"), id);
        QCOMPARE(f->inseres.size(), size_t(1));
        QCOMPARE(json::texte(f->inseres[0], "organisation_id"), id);
        QCOMPARE(a.bailleursEnregistres, 1);
    }

    // The look-up itself fails: the failure shows as the creation's would,
    // and nothing is created.
    void rechercheEchouee()
    {
        auto f = std::make_shared<Faux>();
        f->echecRecherche = true;
        Etat e = etat(7);
        e.creationEnvoyee = true;
        e.champNom = QStringLiteral("Umoja");
        choisirType(e, type("avec"));
        e.deviseDuPays = QStringLiteral("CDF");
        // The error must come out of activer(): nobody knows yet whether the organisation exists,
        // so the activation can neither go on with it nor create it.
        QVERIFY(attente::echoueAvec<ErreurReseau>(activer(e, appelsFaux(f))));
        QCOMPARE(f->creations, 0);
        QVERIFY(f->majs.empty() && f->inseres.empty());
    }

    void conformiteApresCreation()
    {
        Etat e = etat();
        // Set before the type is chosen and still there afterwards: the declared status is not
        // among the things a type resets.
        e.statutReglementaire = QStringLiteral("declaree");
        choisirType(e, type("avec"));
        QCOMPARE(qs(majConformite(e).dump()), QStringLiteral(R"({"statut_activite":"declaree"})"));
        choisirType(e, type("credit_prive"));
        // The note depends on the type: it is added for "credit_prive" although the declaration
        // box was not ticked in this state.
        QCOMPARE(qs(majConformite(e).dump()),
            QStringLiteral(
                R"({"statut_activite":"declaree","note_reglementaire":"Déclaration : prêt sur fonds propres, pas de collecte de dépôts du public."})"));
    }

    // Three donors, the second cannot be inserted: the first stays with its
    // money queued, the third is not tried, and the loss is reported.
    void bailleursArretAuPremierEchec()
    {
        auto f = std::make_shared<Faux>();
        // The insert at index 1 fails, which is the second donor, "Mairie".
        f->echecInsertion = 1;
        Etat e = etat(7);
        e.champNom = QStringLiteral("Umoja");
        choisirType(e, type("avec"));
        e.deviseDuPays = QStringLiteral("CDF");
        e.bailleursSaisis =
            Json::array({bailleur("Caritas", 400.0, "pret"), bailleur("Mairie", 100.0), bailleur("Banque")});
        // The network error of the second insert does not come out of activer(), since the
        // organisation already exists by then. The result carries the loss instead.
        const Activation a = attendre(activer(e, appelsFaux(f)));
        QCOMPARE(a.id, QStringLiteral("org-neuve"));
        QCOMPARE(a.bailleursEnregistres, 1);
        QVERIFY(a.bailleursPerdus);
        QCOMPARE(f->inseres.size(), size_t(1));
        // The amount received travels in the queued movement, so the key is removed from the row
        // before the insert.
        QVERIFY(!f->inseres[0].contains("_recu"));
        QCOMPARE(json::texte(f->inseres[0], "organisation_id"), QStringLiteral("org-neuve"));
        QCOMPARE(f->operations.size(), size_t(1));
        const Json op = f->operations[0];
        QCOMPARE(json::texte(op, "type"), QStringLiteral("mouvements"));
        QCOMPARE(json::texte(op, "org"), QStringLiteral("org-neuve"));
        const Json mv = op["mouvements"][0];
        // The kind of movement follows the nature of the donor: this one was entered as "pret".
        QCOMPARE(json::texte(mv, "type"), QStringLiteral("pret_recu"));
        // The movement holds the 400 received and not the 1000 of the donor's "montant".
        QCOMPARE(json::nombre(mv, "montant"), 400.0);
        QCOMPARE(json::texte(mv, "devise_code"), QStringLiteral("USD"));
        // The fund and, further down, the donor's id come from the row the insert returned, so the
        // movement can only be built once that answer is there.
        QCOMPARE(json::texte(mv, "fonds_id"), QStringLiteral("f-1"));
        QCOMPARE(json::texte(mv["details"], "canal"), QStringLiteral("especes"));
        QCOMPARE(json::texte(mv["details"], "motif"), QStringLiteral("Fonds reçus du bailleur"));
        QCOMPARE(json::texte(mv["details"], "note"), QStringLiteral("Enregistré à la création"));
        QCOMPARE(json::texte(mv["details"], "bailleur_id"), QStringLiteral("b-1"));
        QCOMPARE(f->majs.size(), size_t(1));
    }

    void bailleursSansArgent_data()
    {
        QTest::addColumn<Json>("recu");
        QTest::addColumn<bool>("sansFonds");
        QTest::addColumn<int>("mouvements");
        // A 0 is a value that was entered, unlike the missing one in the next row, but neither
        // makes a movement.
        QTest::newRow("reçu à 0") << Json(0) << false << 0;
        QTest::newRow("sans reçu") << Json() << false << 0;
        // Money was received, but the returned row names no fund, so there is nowhere to record
        // it. The donor still counts as recorded.
        QTest::newRow("rendu sans fonds") << Json(250.0) << true << 0;
        // Two donors with money give two operations of one movement each, not one operation
        // holding both.
        QTest::newRow("reçu avec fonds") << Json(250.0) << false << 2;
    }
    void bailleursSansArgent()
    {
        QFETCH(Json, recu);
        QFETCH(bool, sansFonds);
        QFETCH(int, mouvements);
        auto f = std::make_shared<Faux>();
        f->sansFonds = sansFonds;
        // The conformity update fails: nothing shows, the donors go on.
        f->echecMaj = true;
        Etat e = etat(7);
        e.champNom = QStringLiteral("Umoja");
        choisirType(e, type("avec"));
        e.deviseDuPays = QStringLiteral("CDF");
        e.bailleursSaisis = Json::array({bailleur("Caritas", recu), bailleur("Mairie", recu)});
        const Activation a = attendre(activer(e, appelsFaux(f)));
        // Both donors are recorded in every row: missing money or a missing fund affects the
        // movements, not the donors.
        QCOMPARE(a.bailleursEnregistres, 2);
        QVERIFY(!a.bailleursPerdus);
        QCOMPARE(int(f->operations.size()), mouvements);
        for (const Json &op : f->operations)
            QCOMPARE(op["mouvements"].size(), size_t(1));
    }

    // An empty answer: nothing more is called, and donors entered are
    // reported lost instead of dropped silently.
    void reponseVide()
    {
        auto f = std::make_shared<Faux>();
        f->reponse = Json();
        Etat e = etat(7);
        e.champNom = QStringLiteral("Umoja");
        choisirType(e, type("avec"));
        e.deviseDuPays = QStringLiteral("CDF");
        // Without donors there is nothing to lose, so the empty id alone tells that the creation
        // gave no organisation.
        Activation a = attendre(activer(e, appelsFaux(f)));
        QVERIFY(a.id.isEmpty() && !a.bailleursPerdus);
        // The same state with one donor added: this alone turns the empty answer into a reported
        // loss.
        e.bailleursSaisis.push_back(bailleur("Caritas", 10.0));
        a = attendre(activer(e, appelsFaux(f)));
        QVERIFY(a.bailleursPerdus);
        // This covers both activations: without an id there is no organisation to update or to
        // attach a donor to.
        QVERIFY(f->majs.empty() && f->inseres.empty() && f->operations.empty());
    }

private:
    // Held by pointer so that init() can build a new one and cleanup() can destroy it around each
    // test.
    std::unique_ptr<EnvironnementTest> m_env;
};

// This main creates the application object that fits the Qt modules the test is linked with. The
// moc file follows because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestCreation)
#include "tst_creation.moc"
