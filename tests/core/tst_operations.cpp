// Operation builders: every inserted row carries an id made on the device, a
// given id is kept, and the table of types knows every type the sync run sends.
#include "core/operations.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "support/environnement.h"

#include <QtTest>

// Checks the JSON operations that the builders make, the table that describes their types, and the
// French sentences written from them for labels and refusals. Small hand-written rows or JSON
// texts go in, and the tests compare the fields or the whole sentence that comes out. Data-driven
// tests pair a `_data` slot, which fills a table, with the slot of the same name, which Qt Test
// runs once per row. The tests share nothing but an environment that is rebuilt around each run,
// so they do not depend on their order.
class TestOperations : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and before each data row, so a row never sees
    // what the one before it left in the environment.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    void idsDesLignesInserees_data()
    {
        QTest::addColumn<QString>("type");
        // Key under which the operation holds its inserted row. In these rows it equals the type
        // code; the accents appear only in the row names.
        QTest::addColumn<QString>("cle");
        QTest::newRow("membre") << "membre"
                                << "membre";
        QTest::newRow("crédit") << "credit"
                                << "credit";
        QTest::newRow("comptage") << "comptage"
                                  << "comptage";
        QTest::newRow("caisse") << "caisse"
                                << "caisse";
        QTest::newRow("taux") << "taux"
                              << "taux";
        QTest::newRow("reçu") << "recu"
                              << "recu";
        QTest::newRow("preuve") << "preuve"
                                << "preuve";
        QTest::newRow("validation") << "validation"
                                    << "validation";
        QTest::newRow("écriture") << "ecriture"
                                  << "ecriture";
    }
    void idsDesLignesInserees()
    {
        QFETCH(QString, type);
        QFETCH(QString, cle);
        const QString org = QStringLiteral("o1");
        // The row has no id on purpose, so the one found later can only come from the builder.
        const Json ligne = {{"montant", 5}};
        // Stays null when no branch below matches, so a new data row also needs its own branch
        // here.
        Json op;
        if (type == "membre")
            op = operations::membre(org, ligne);
        else if (type == "credit")
            op = operations::credit(org, ligne);
        else if (type == "comptage")
            op = operations::comptage(org, ligne);
        else if (type == "caisse")
            op = operations::caisse(org, ligne);
        else if (type == "taux")
            op = operations::taux(org, ligne);
        else if (type == "recu")
            op = operations::recu(org, ligne);
        else if (type == "preuve")
            op = operations::preuve(org, ligne);
        else if (type == "validation")
            op = operations::validation(org, ligne);
        else if (type == "ecriture")
            op = operations::ecriture(org, ligne);
        QCOMPARE(json::texte(op, "type"), type);
        QCOMPARE(json::texte(op, "org"), org);
        const Json l = json::carte(op, cle.toStdString());
        // Only the length of the generated id is checked, since its value changes at each run.
        QCOMPARE(json::texte(l, "id").size(), 36);
        QCOMPARE(l["montant"], Json(5));
        // Must come before the next line: a failed QVERIFY leaves the function, so the result is
        // dereferenced only when the type is known.
        QVERIFY(operations::type(type));
        QVERIFY(operations::type(type)->lignes.contains(cle));
        // Asks the offline queue's own check as well: it must find no row without an id in what
        // the builder returned.
        QVERIFY(!horsligne::ligneSansId(op));
    }

    void listesEtIdsDonnes()
    {
        // Three cases in one list: an id given, an id missing, and an id present but null. The
        // last must be treated as missing.
        const Json mv = Json::array({Json{{"id", "a"}}, Json{{"montant", 1}}, Json{{"id", nullptr}}});
        const Json op = operations::mouvements(QStringLiteral("o1"), mv);
        QCOMPARE(json::texte(op["mouvements"][0], "id"), QStringLiteral("a"));
        QCOMPARE(json::texte(op["mouvements"][1], "id").size(), 36);
        QCOMPARE(json::texte(op["mouvements"][2], "id").size(), 36);
        // Two ids of the right length could still be the same one used for the whole list, so they
        // are compared with each other.
        QVERIFY(json::texte(op["mouvements"][1], "id") != json::texte(op["mouvements"][2], "id"));

        // The meeting, its presences and its cash rows go in as separate arguments. The cash row
        // is an empty object, and it still has to receive an id.
        const Json r = operations::reunion(QStringLiteral("o1"), Json{{"date_reunion", "2024-05-02"}},
            Json::array({Json{{"reunion_id", "r"}, {"membre_id", "m"}}}), Json::array({Json::object()}));
        QCOMPARE(json::texte(r["reunion"], "id").size(), 36);
        QVERIFY(!r["presences"][0].contains("id")); // keyed by meeting and member
        QCOMPARE(json::texte(r["mouvements"][0], "id").size(), 36);

        // The row does not name its organisation; the builder copies it in from its first
        // argument.
        const Json m = operations::membre(QStringLiteral("o1"), Json{{"nom_complet", "A"}});
        QCOMPARE(json::texte(m["membre"], "organisation_id"), QStringLiteral("o1"));
        // The whole object is compared, so an extra key would fail too. The outer parentheses keep
        // the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(operations::deviseOrg(QStringLiteral("o1"), QStringLiteral("USD")),
            (Json{{"type", "devise_org"}, {"org", "o1"}, {"devise", "USD"}}));
        // An update inserts nothing: the id is the one passed in, beside the changed fields and
        // not among them.
        QCOMPARE(operations::membreMaj(QStringLiteral("o1"), QStringLiteral("m"), Json{{"nom_complet", "B"}}),
            (Json{{"type", "membre_maj"}, {"org", "o1"}, {"id", "m"}, {"champs", {{"nom_complet", "B"}}}}));
    }

    void table()
    {
        // A type added to or removed from the table must change this count.
        QCOMPARE(operations::types().size(), 17);
        QVERIFY(!operations::type(QStringLiteral("inconnu")));
        // The label falls back in two steps: an unknown type shows its raw code, and an operation
        // with no type shows a general word.
        QCOMPARE(operations::libelle(Json{{"type", "inconnu"}}), QStringLiteral("inconnu"));
        QCOMPARE(operations::libelle(Json::object()), QStringLiteral("Opération"));
        // Neither row has an amount, so the label stops at the count, with no colon or total.
        QCOMPARE(Local::libelleOp(
                     operations::mouvements(QStringLiteral("o"), Json::array({Json::object(), Json::object()}))),
            QStringLiteral("2 opération(s) de caisse ou d'annulation"));
        // Every type a page can queue is one the sync run can send.
        QStringList codes;
        for (const operations::Type &t : operations::types())
            codes << QLatin1String(t.code);
        // Lists are compared element by element, so the sync run must give the types in the
        // table's order, not just the same set.
        QCOMPARE(horsligne::interne::typesEnvoyes(), codes);
    }

    // A money operation's label names the amount and, when the page named
    // it, the member: what the refused list and the thing's page say.
    void libellesArgent_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("libelle");
        // Amounts in one currency are added up: 600 + 400 gives 1 000,00 CDF.
        QTest::newRow("remboursement") << R"({"type":"remboursement","membre_nom":"Amani Kavira","mouvements":[
                {"montant":600,"devise_code":"CDF"},{"montant":400,"devise_code":"CDF"}]})"
                                       << "Remboursement de 1 000,00 CDF (Amani Kavira)";
        // Different currencies are never summed: each keeps its own total, joined by a plus sign.
        // Without a member name the parentheses go too.
        QTest::newRow("remboursement sans nom, deux devises")
            << R"({"type":"remboursement","mouvements":[{"montant":1000,"devise_code":"CDF"},{"montant":20.5,"devise_code":"USD"}]})"
            << "Remboursement de 1 000,00 CDF + 20,50 USD";
        // With no row to total, the label changes its wording instead of showing a zero amount.
        QTest::newRow("remboursement sans montant") << R"({"type":"remboursement","mouvements":[]})"
                                                    << "Remboursement de crédit";
        // Here the amount is read from the capital of the credit row, not from a list of cash
        // rows.
        QTest::newRow("crédit")
            << R"({"type":"credit","membre_nom":"Neema","credit":{"capital":50000,"devise_code":"CDF"}})"
            << "Crédit accordé : 50 000,00 CDF (Neema)";
        QTest::newRow("caisse") << R"({"type":"mouvements","mouvements":[{"montant":2500,"devise_code":"XAF"}]})"
                                << "1 opération(s) de caisse ou d'annulation : 2 500,00 XAF";
    }
    void libellesArgent()
    {
        QFETCH(QString, operation);
        QFETCH(QString, libelle);
        QCOMPARE(operations::libelle(json::decoder(operation)), libelle);
    }

    // The refused operations a thing's page says: those of its
    // organisation and of the user signed in that name it, in a row or in
    // the operation itself.
    void refusNommant()
    {
        // Only the first two must come out. The second names c1 only inside its row. Each of the
        // other three differs in one respect: organisation o2, user u2, or credit c9.
        const Json echecs = json::decoder(QStringLiteral(R"([
            {"type":"remboursement","org":"o1","credit_id":"c1","membre_nom":"Amani Kavira","utilisateur":"u1",
             "mouvements":[{"credit_id":"c1","montant":1000,"devise_code":"CDF"}],"erreur":"Période close."},
            {"type":"mouvements","org":"o1","utilisateur":"u1",
             "mouvements":[{"credit_id":"c1","montant":300,"devise_code":"CDF"}]},
            {"type":"remboursement","org":"o2","credit_id":"c1","erreur":"Autre organisation."},
            {"type":"remboursement","org":"o1","credit_id":"c1","utilisateur":"u2","erreur":"Autre compte."},
            {"type":"remboursement","org":"o1","credit_id":"c9","erreur":"Autre crédit."}])"));
        const QString debut = QStringLiteral("Opération refusée par le serveur : ");
        const QString suite =
            QStringLiteral(" Elle n'est pas comptée : renvoie-la ou retire-la dans Paramètres › Synchronisation.");
        // The order of the list is kept, and the first operation gives one sentence although it
        // names c1 twice. The second has no error text, so its reason reads "inconnue".
        QCOMPARE(operations::refusNommant(
                     echecs, QStringLiteral("o1"), "credit_id", QStringLiteral("c1"), QStringLiteral("u1")),
            (QStringList{
                debut + QStringLiteral("Remboursement de 1 000,00 CDF (Amani Kavira). Raison : Période close.") + suite,
                debut + QStringLiteral("1 opération(s) de caisse ou d'annulation : 300,00 CDF. Raison : inconnue.")
                    + suite}));
        // The meeting a refused operation inserts is named by it.
        const Json reunion = json::decoder(QStringLiteral(
            R"([{"type":"reunion","org":"o1","reunion":{"id":"r1","date_reunion":"2024-05-02"},"erreur":"Non."}])"));
        // The search is for reunion_id, yet the operation holds r1 only as the id of its own row.
        // It also records no user, and is still reported to u1.
        QCOMPARE(operations::refusNommant(
                     reunion, QStringLiteral("o1"), "reunion_id", QStringLiteral("r1"), QStringLiteral("u1")),
            QStringList{debut + QStringLiteral("Réunion du 2024-05-02 · 0 opération(s), 0 présence(s). Raison : Non.")
                + suite});
        // The value c1 does occur in the list, but under credit_id; the key has to match as well
        // as the value.
        QVERIFY(operations::refusNommant(
            echecs, QStringLiteral("o1"), "membre_id", QStringLiteral("c1"), QStringLiteral("u1"))
                    .isEmpty());
    }

    // What can never pass as it stands (today's contract refuses one of its
    // rows) is said so, with what to do and without "renvoie-la"; a refusal
    // that may pass later keeps its sentence.
    void refusNommantJamais_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("jamais");
        // Same operation as the third row plus a montant, so that one extra field is what turns
        // the answer to true.
        QTest::newRow("colonne que le programme n'écrit pas") << QStringLiteral(
            R"({"type":"caisse","org":"o1","caisse":{"id":"k1","organisation_id":"o1","nom":"Coffre","montant":5}})")
                                                              << true;
        QTest::newRow("texte où un nombre est dû") << QStringLiteral(
            R"({"type":"mouvements","org":"o1","mouvements":[{"id":"v1","caisse_id":"k1","montant":"cinq"}]})")
                                                   << true;
        QTest::newRow("règle du contrat qui passe") << QStringLiteral(
            R"({"type":"caisse","org":"o1","caisse":{"id":"k1","organisation_id":"o1","nom":"Coffre"}})")
                                                    << false;
        // The nested object and the NUL character in pret do not make this one hopeless. Its
        // caisse_id stands at the top level, which is how the search finds it.
        QTest::newRow("type d'une version plus récente")
            << QStringLiteral(R"({"type":"pret_groupe","org":"o1","caisse_id":"k1","pret":{"x":{"y":"\u0000"}}})")
            << false;
    }
    void refusNommantJamais()
    {
        QFETCH(QString, operation);
        QFETCH(bool, jamais);
        Json op = json::decoder(operation);
        // Judged before the error text is added, while the sentence below is built with it; both
        // must reach the same verdict.
        QCOMPARE(operations::jamais(op).has_value(), jamais);
        op["erreur"] = "Refusée.";
        const QStringList phrases = operations::refusNommant(
            Json::array({op}), QStringLiteral("o1"), "caisse_id", QStringLiteral("k1"), QStringLiteral("u1"));
        // Guards the indexing below: with no sentence found, the test stops here.
        QCOMPARE(phrases.size(), 1);
        // Comparing with the flag tests both directions: the ending must be there when true and
        // absent when false.
        QCOMPARE(phrases[0].endsWith(QStringLiteral(
                     " Elle ne passera jamais telle quelle : retire-la dans Paramètres › Synchronisation, puis "
                     "refais le geste.")),
            jamais);
        QCOMPARE(phrases[0].contains(QStringLiteral("renvoie-la")), !jamais);
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOperations)
#include "tst_operations.moc"
