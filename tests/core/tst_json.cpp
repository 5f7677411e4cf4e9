/*
 * Checks the JSON layer by comparison: a value read one way must equal the same value read another
 * way. The references are the JSON library's own parse, the Json tree a view was made from, or the
 * rows that were handed to a writer. Rows go through compact::Ecrivain into a block, a single Json
 * value, and come back through Lignes and Valeur, which are views and need the list or block they
 * read to stay alive. Since numbers of different kinds can compare equal, several tests also
 * compare encoded text and value types. QtTest runs a slot once per row of its _data function, and
 * no state passes from one slot to another.
 */
#include "base/horloge.h"
#include "base/json.h"
#include "base/json_lots.h"
#include "base/erreurs.h"
#include "base/lignes.h"
#include "support/numerote.h"
#include <QtTest>

class TestJson : public QObject
{
    Q_OBJECT
private slots:
    void ordreEtNombres()
    {
        // The keys are deliberately out of alphabetical order: text that comes back identical
        // shows that the object keeps insertion order and that 5000.0 is not shortened to 5000.
        const Json j = json::decoder(std::string(R"({"z":1,"a":5000.0,"m":5000,"t":"x"})"));
        QCOMPARE(qs(json::encoder(j)), QStringLiteral(R"({"z":1,"a":5000.0,"m":5000,"t":"x"})"));
        // Being an integer depends on how the number was written, not on its value: 5000 is one,
        // 5000.0 is not.
        QVERIFY(json::estEntier(j["m"]));
        QVERIFY(!json::estEntier(j["a"]));
    }
    // A view of rows reads the same whether it views a list or pointers to
    // rows held elsewhere; anything but a list gives no rows and says so.
    void vueDeLignes_data()
    {
        QTest::addColumn<bool>("parPointeurs");
        QTest::newRow("liste") << false;
        QTest::newRow("pointeurs") << true;
    }
    void vueDeLignes()
    {
        QFETCH(bool, parPointeurs);
        const Json liste = Json::array({{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}});
        std::vector<Valeur> vues;
        // The loop variable must be a reference. The address check at the end compares the first
        // row with liste[0] itself, and a local copy would have another address and would be gone
        // after its turn.
        for (const Json &l : liste)
            vues.push_back(l);
        const Lignes v = parPointeurs ? Lignes(vues) : Lignes(liste);
        QVERIFY(v.is_array());
        QCOMPARE(v.size(), size_t(3));
        QCOMPARE(json::texte(v[1], "id"), QStringLiteral("b"));
        QCOMPARE(json::texte(v.back(), "id"), QStringLiteral("c"));
        // Iterators support subtraction and jumps, not only stepping, so begin() + 2 lands on the
        // third row, "c".
        QCOMPARE(v.end() - v.begin(), 3);
        QCOMPARE(json::texte(*(v.begin() + 2), "id"), QStringLiteral("c"));
        QStringList ids;
        for (const Valeur l : v)
            ids << json::texte(l, "id");
        QCOMPARE(ids, (QStringList{"a", "b", "c"}));
        QCOMPARE(v.copie(), liste);
        // Copies are views of the same rows, not of the first view.
        const Lignes copie = v;
        QCOMPARE(copie[0].json(), &liste[0]);

        // A value that is not a list can still be walked without a prior test: it has no rows, and
        // its copy is an empty array, not the object it was built from. Only is_array() tells it
        // apart from an empty list.
        const Lignes rien(Json::object());
        QVERIFY(!rien.is_array());
        QVERIFY(rien.empty() && rien.begin() == rien.end());
        QCOMPARE(rien.copie(), Json::array());
    }

    // Every reader gives over a view of a row what it gives over the row
    // itself, for each field of rows of every kind of value, and for a
    // missing field; nested fields (details) read the same way.
    void lecteursDeVue_data()
    {
        QTest::addColumn<QString>("ligne");
        QTest::newRow("textes") << R"({"id":"mv1","type":"epargne","membre_id":"m1","devise_code":"CDF"})";
        // The two large numbers sit on either side of the signed limit: f is the largest qint64,
        // while d is the largest quint64 and fits only an unsigned type.
        QTest::newRow("nombres")
            << R"({"a":5000,"b":5000.0,"c":-3,"d":18446744073709551615,"e":0.1,"f":9223372036854775807})";
        QTest::newRow("nul, booléens") << R"({"a":null,"b":true,"c":false})";
        QTest::newRow("détails")
            << R"({"details":{"parts":3,"motif":"Transport","dette":true,"n":{"x":[1,"2"]}},"l":[1,2]})";
        QTest::newRow("textes spéciaux") << R"({"a":"","b":"Téléphone \u0022ABC\u0022","c":"2024-05-01","d":"5000"})";
        // A row that is not an object has no keys to list, so only the missing key is tried on it.
        QTest::newRow("pas une carte") << R"([1,2])";
    }
    void lecteursDeVue()
    {
        QFETCH(QString, ligne);
        const Json j = json::decoder(ligne);
        // The same row held in a block of rows, between two others.
        compact::Ecrivain e;
        e.ajouter(Json{{"avant", 1}});
        e.ajouter(j);
        e.ajouter(Json::array());
        // Kept in a named variable because rangees reads its rows out of it for the rest of the
        // test.
        const Json bloc = e.fin();
        const Lignes rangees(bloc);
        QCOMPARE(rangees.size(), size_t(3));
        QVERIFY(rangees.is_array());
        // Comparing encoded text also covers key order and the way numbers are written, which the
        // equality checks below need not notice.
        QCOMPARE(json::encoder(rangees[1].enJson()), json::encoder(j));
        // Equality is tried against a Json, against a view, and with the packed row on either
        // side, since these can take different paths. The neighbouring row must differ, or an
        // equality that is always true would pass.
        QVERIFY(rangees[1] == j);
        QVERIFY(rangees[1] == Valeur(j));
        QVERIFY(Valeur(j) == rangees[1]);
        QVERIFY(!(rangees[0] == j));
        // The same checks run on a view of the Json tree and then on the row packed in the block,
        // so both forms must answer as the plain Json does.
        for (const Valeur v : {Valeur(j), rangees[1]}) {
            std::vector<std::string> cles = {"absente"};
            if (j.is_object())
                for (auto it = j.begin(); it != j.end(); ++it)
                    cles.push_back(it.key());
            // A failed QCOMPARE returns from this lambda only, not from the test. That is why
            // callers look at currentTestFailed() after each call and stop there.
            const auto memes = [](const Json &m, Valeur w, const std::string &k) {
                // No field of the data holds "?" or -1, so a reader that falls back on one side
                // only cannot match by chance.
                QCOMPARE(json::texte(w, k, QStringLiteral("?")), json::texte(m, k, QStringLiteral("?")));
                QCOMPARE(json::nombre(w, k, -1), json::nombre(m, k, -1));
                QCOMPARE(json::entier(w, k, -1), json::entier(m, k, -1));
                QCOMPARE(json::booleen(w, k, true), json::booleen(m, k, true));
                QCOMPARE(json::carte(w, k), json::carte(m, k));
                QCOMPARE(json::liste(w, k), json::liste(m, k));
                QCOMPARE(json::estNul(w, k), json::estNul(m, k));
                QCOMPARE(json::valeurTexte(w, k), json::valeurTexte(m, k));
                QCOMPARE(json::vue(w, k), json::vue(m, k));
                const Valeur c = json::champ(w, k);
                const Json &d = json::champ(m, k);
                QCOMPARE(bool(json::trouver(w, k)), json::trouver(m, k) != nullptr);
                QVERIFY(c == d);
                QCOMPARE(c.enJson(), d);
                QCOMPARE(json::enTexte(c), json::enTexte(d));
                QCOMPARE(json::commeTexte(c, QStringLiteral("?")), json::commeTexte(d, QStringLiteral("?")));
                QCOMPARE(json::commeNombre(c), json::commeNombre(d));
                QCOMPARE(json::estEntier(c), json::estEntier(d));
                QCOMPARE(c.is_null(), d.is_null());
                QCOMPARE(c.is_string(), d.is_string());
                QCOMPARE(c.is_number(), d.is_number());
                QCOMPARE(c.is_number_integer(), d.is_number_integer());
                QCOMPARE(c.is_number_float(), d.is_number_float());
                QCOMPARE(c.is_object(), d.is_object());
                QCOMPARE(c.is_array(), d.is_array());
                // Only a boolean true counts as true. The kind is tested first because get<bool>()
                // throws on any other kind.
                QCOMPARE(c.vrai(), d.is_boolean() && d.get<bool>());
                QCOMPARE(
                    c.vue(), d.is_string() ? std::string_view(d.get_ref<const std::string &>()) : std::string_view());
                const std::optional<qint64> entier = c.commeEntier();
                // is_number_integer() is also true for unsigned numbers, so the unsigned case is
                // split off first and held to the qint64 limit. 9223372036854775807 is therefore
                // expected back, 18446744073709551615 gives nothing, and so does 5000.0, being a
                // decimal.
                if (d.is_number_unsigned() ? d.get<quint64>() <= quint64(std::numeric_limits<qint64>::max())
                                           : d.is_number_integer())
                    QCOMPARE(entier, std::optional<qint64>(d.get<qint64>()));
                else
                    QCOMPARE(entier, std::nullopt);
            };
            for (const std::string &k : cles) {
                memes(j, v, k);
                if (QTest::currentTestFailed())
                    return;
                const Json &d = json::champ(j, k);
                if (d.is_object())
                    for (auto it = d.begin(); it != d.end(); ++it) {
                        // One level down, the view of the nested object is itself the row being
                        // read: for "details" the keys parts, motif, dette and n are each compared
                        // in turn.
                        memes(d, json::champ(v, k), it.key());
                        if (QTest::currentTestFailed())
                            return;
                    }
            }
        }
        // A missing row reads as null.
        QVERIFY(Valeur() == Json());
        QCOMPARE(json::enTexte(Valeur()), QStringLiteral("null"));
    }
    // A block of rows gives back every row exactly as it was given (kinds of
    // numbers, key order, bytes of texts), also after rows were appended to
    // a block taken over.
    void blocDeLignes()
    {
        // Odd positions hold integers and even ones a text as long as its index, so text lengths
        // run from 0 to 298 within a single list.
        Json grand = Json::array();
        for (int i = 0; i < 300; ++i)
            grand.push_back(i % 2 ? Json(i) : Json(std::string(size_t(i), 'x')));
        Json ordre = Json::object();
        // The empty string is a valid key and must survive like the others, in its place after
        // "m".
        for (const char *k : {"z", "a", "m", ""})
            ordre[k] = k;
        // The values 5, 5u and 5.0 are equal to the library, as are -0.0 and 0.0, so equality
        // alone would miss a changed kind or a lost sign. The text "a\0b" is given its length
        // because a plain literal would end at the NUL. The last rows are not objects: a row may
        // be any value.
        const Json lignes = Json::array({
            Json{{"entier", qint64(5)}, {"non_signe", 5u}, {"decimal", 5.0}},
            Json{{"min", std::numeric_limits<qint64>::min()}, {"max", std::numeric_limits<quint64>::max()},
                {"moins", -1}},
            Json{{"zero", -0.0}, {"grand", 1.7976931348623157e308}, {"petit", 5e-324}},
            Json{{"nul", std::string("a\0b", 3)}, {"invalide", std::string("\xff\xfe")},
                {"long", std::string(200, 'e')}},
            Json{{"vide", Json::object()}, {"liste", Json::array()}, {"grand", grand}, {"ordre", ordre}},
            Json(nullptr),
            Json(true),
            Json("texte"),
            Json(3.25),
        });
        compact::Ecrivain tout;
        for (const Json &l : lignes)
            tout.ajouter(l);
        const Json bloc = tout.fin();
        QVERIFY(compact::estBloc(bloc));
        // Being binary is not enough to be taken for a block.
        QVERIFY(!compact::estBloc(Json::binary({1, 2, 3})));
        const auto pareil = [&](const Json &b) {
            const Lignes r(b);
            // The sizes are compared first because the loop indexes r by the count of the original
            // rows.
            QCOMPARE(r.size(), lignes.size());
            for (size_t i = 0; i < lignes.size(); ++i) {
                const Json l = r[i].enJson();
                QCOMPARE(l, lignes[i]);
                QCOMPARE(l.type(), lignes[i].type());
                QCOMPARE(json::encoder(l), json::encoder(lignes[i]));
                // The type check above sees only the row's own kind. Here each field is read
                // straight from the packed row, so a 5u that came back as a signed 5 would show.
                if (l.is_object())
                    for (auto it = l.begin(); it != l.end(); ++it)
                        QCOMPARE(json::champ(r[i], it.key()).enJson().type(), lignes[i][it.key()].type());
            }
            QCOMPARE(r.copie(), lignes);
        };
        pareil(bloc);
        if (QTest::currentTestFailed())
            return;
        // Appended in two steps to a block taken over.
        compact::Ecrivain debut;
        for (size_t i = 0; i < 4; ++i)
            debut.ajouter(lignes[i]);
        // The new writer starts from the finished block and already counts its 4 rows, so what is
        // added next becomes row 4 and onward.
        compact::Ecrivain suite(debut.fin());
        QCOMPARE(suite.lignes(), size_t(4));
        for (size_t i = 4; i < lignes.size(); ++i)
            suite.ajouter(lignes[i]);
        const Json repris = suite.fin();
        pareil(repris);
        // The block must equal the one written in a single pass: resuming leaves no trace in it.
        QCOMPARE(repris, bloc);
        // A writer that was given nothing still produces a valid block, read as an empty list and
        // not as a missing one.
        const Json vide = compact::Ecrivain().fin();
        QVERIFY(Lignes(vide).is_array());
        QCOMPARE(Lignes(vide).size(), size_t(0));
    }
    void lecteursTolerants()
    {
        const Json j = json::decoder(std::string(R"({"n":"12","b":1,"l":{},"m":[]})"));
        // A number held as text is converted: "12" gives 12, not the fallback 7.
        QCOMPARE(json::nombre(j, "n", 7), 7.0);
        QCOMPARE(json::booleen(j, "b", true), true);
        // A field of the wrong kind does not come back as it is: asked for a list, {} yields an
        // array, and asked for a map, [] yields an object.
        QVERIFY(json::liste(j, "l").is_array());
        QVERIFY(json::carte(j, "m").is_object());
        QCOMPARE(json::texte(j, "absent", QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(json::texte(Json::array(), "x"), QString());
        // Broken text must surface as ErreurDecodage, the program's own error type.
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, json::decoder(std::string("{pas du json")));
    }

    // A large text (a stored snapshot) decodes to exactly what the JSON
    // library's parse gives: same kinds of numbers, same keys in the same
    // order, the same refusals.
    void grandTexte_data()
    {
        QTest::addColumn<QByteArray>("morceau");
        QTest::newRow("entiers") << QByteArray(
            R"({"a":5,"b":-5,"c":18446744073709551615,"d":-9223372036854775808,"e":0})");
        QTest::newRow("decimaux") << QByteArray(R"({"a":5000.0,"b":1e5,"c":0.1,"d":-0.0,"e":1.7976931348623157e308})");
        QTest::newRow("moins zero") << QByteArray(R"([-0,-0 ,{"x":-0}])");
        QTest::newRow("cle repetee") << QByteArray(R"({"a":1,"b":2,"a":{"c":3}})");
        QTest::newRow("textes") << QByteArray("{\"é\":\"Téléphone \\u00e9 \\ud83d\\ude00 \\\" \\\\ \\n \\u0000\"}");
        // Half of a surrogate pair stands for no character, so the library refuses it and the
        // decoder must too.
        QTest::newRow("substitut seul") << QByteArray("[\"\\ud83d\"]");
        // 1e400 exceeds the range of a double and is refused, which settles the whole text
        // whatever follows it.
        QTest::newRow("nombre trop grand") << QByteArray(R"([1e400, 123456789012345678901234567890])");
        QTest::newRow("utf8 invalide") << QByteArray("[\"\xff\xfe\"]");
        QTest::newRow("texte tronque") << QByteArray(R"({"a":[1,2)");
    }
    void grandTexte()
    {
        QFETCH(QByteArray, morceau);
        // Each of the 20000 filler rows is over 40 characters long, which takes the text well past
        // the 512 KiB checked below. The piece under test comes last, after all of it.
        std::string texte = "{\"remplissage\":[";
        for (int i = 0; i < 20000; ++i)
            texte += std::string(i ? "," : "") + numerote("{\"id\":\"mv", i)
                + "\",\"montant\":1000,\"date\":\"2024-05-01\"}";
        texte.append("],\"morceau\":").append(morceau.toStdString()).append("}");
        QVERIFY(texte.size() > 512 * 1024);
        // The data rows do not say which texts are refused: the library's parse decides, and an
        // empty optional means the decoder must throw as well.
        std::optional<Json> attendu;
        try {
            attendu = Json::parse(texte);
        } catch (const Json::exception &) {}
        if (!attendu) {
            QVERIFY_THROWS_EXCEPTION(ErreurDecodage, json::decoder(texte));
            return;
        }
        const Json lu = json::decoder(texte);
        // The dump shows values and key order but prints a signed 5 and an unsigned 5 alike;
        // genres() adds the kinds.
        QCOMPARE(qs(lu.dump()), qs(attendu->dump()));
        QCOMPARE(genres(lu), genres(*attendu));
    }

    // A list decoded a lot at a time from its elements' texts is the list
    // one decode of the joined text gives: every element, in order, the
    // kinds of numbers kept, across lot boundaries; a text that is not
    // exactly one value is refused wherever it falls.
    void listeParLots_data()
    {
        QTest::addColumn<int>("nombre"); // elements
        QTest::addColumn<int>("fautive"); // index of the faulty text, -1: none
        QTest::addColumn<QByteArray>("texte"); // the faulty text
        QTest::newRow("vide") << 0 << -1 << QByteArray();
        QTest::newRow("un lot") << 50 << -1 << QByteArray();
        QTest::newRow("plusieurs lots") << 30000 << -1 << QByteArray();
        // Once joined with commas, "1,2" would still make a valid array, only one element too
        // long. The decoder therefore has to notice that a single text held two values.
        QTest::newRow("deux valeurs, premier lot") << 30000 << 3 << QByteArray("1,2");
        QTest::newRow("deux valeurs, dernier lot") << 30000 << 29990 << QByteArray("{},{}");
        QTest::newRow("illisible, lot du milieu") << 30000 << 15000 << QByteArray("{\"a\":");
        QTest::newRow("texte vide") << 30000 << 20000 << QByteArray("");
        QTest::newRow("deux valeurs, seul élément") << 1 << 0 << QByteArray("[1],[2]");
        // Bytes after a NUL are not the end of the text.
        QTest::newRow("octet nul, seul élément") << 1 << 0 << QByteArray("888]\r\0{\"i\":1}", 13);
        QTest::newRow("octet nul, lot rapide") << 30000 << 29999 << QByteArray("{}]\0,{}", 7);
    }
    void listeParLots()
    {
        QFETCH(int, nombre);
        QFETCH(int, fautive);
        QFETCH(QByteArray, texte);
        std::vector<std::string> elements;
        const auto element = [](int i) -> std::string {
            const std::string id = numerote("\"id\":\"mv", i) + "\"";
            // A repeated key keeps its first place and its last value.
            if (i % 7 == 0)
                return "{" + id + ",\"x\":1,\"x\":{\"y\":[1,2.5,true,null,\"\\u00e9\"]}}";
            // Twenty keys k0 to k19 hold their own index, then k3 comes again: it stays fourth
            // after the id but holds "encore" instead of 3. The test on 7 goes first, so element 1
            // takes this form while 1001, which is 7 times 143, takes the one above.
            if (i % 1000 == 1) {
                std::string m = "{" + id;
                for (int k = 0; k < 20; ++k)
                    m += numerote(",\"k", k) + numerote("\":", k);
                return m + ",\"k3\":\"encore\"}";
            }
            // Neighbouring elements differ in kind: 3 has the decimal 5000.0, 4 the signed -5, and
            // 5 a number only an unsigned type can hold.
            return "{" + id + ",\"montant\":"
                + (i % 3 == 0        ? "5000.0"
                        : i % 3 == 1 ? "-5"
                                     : "18446744073709551615")
                + ",\"details\":{\"appareil\":\"Téléphone\"}}";
        };
        for (int i = 0; i < nombre; ++i)
            elements.push_back(i == fautive ? texte.toStdString() : element(i));
        compact::Ecrivain bloc;
        json::ListeParLots lots{bloc};
        // Reading is wrapped whole because a faulty text may be refused on being added or only at
        // the end. lots.fin() comes before bloc.fin(), so that anything still waiting is in the
        // block before it is closed.
        const auto lire = [&] {
            for (const std::string &e : elements)
                lots.ajouter(e);
            lots.fin();
            return Lignes(bloc.fin()).copie();
        };
        if (fautive >= 0) {
            QVERIFY_THROWS_EXCEPTION(ErreurDecodage, lire());
            return;
        }
        std::string joint = "[";
        for (size_t i = 0; i < elements.size(); ++i)
            joint += (i ? "," : "") + elements[i];
        // With no elements the joined text is "[]", so the empty case is compared like the others.
        const Json attendu = Json::parse(joint + "]");
        const Json lu = lire();
        QCOMPARE(lu.size(), size_t(nombre));
        QCOMPARE(qs(lu.dump()), qs(attendu.dump()));
        QCOMPARE(genres(lu), genres(attendu));
    }

private:
    // The kind of every value, depth first: tells 5 from 5u and 5.0.
    static QString genres(const Json &v)
    {
        // Each kind is a single digit in the library's numbering, and a container's digit comes
        // before those of its elements: [5,-5,5.0] once parsed gives 2657, as a non-negative
        // integer is read as unsigned. Keys are left out, which is why callers compare the dump
        // too.
        QString r = QString::number(int(v.type()));
        if (v.is_structured())
            for (const Json &x : v)
                r += genres(x);
        return r;
    }

    // Moments come from the backend (with or without milliseconds, sometimes
    // in the database's own form with a space), from the device's queue and
    // from stored copies; one reader reads them all the same way.
    void lireMoment_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu"); // ISO with ms, or empty for none
        QTest::newRow("ms, zone") << "2024-05-10T11:00:00.123Z"
                                  << "2024-05-10T11:00:00.123Z";
        QTest::newRow("sans ms, décalage") << "2024-05-10T11:00:00+01:00"
                                           << "2024-05-10T11:00:00.000+01:00";
        QTest::newRow("espace de la base") << "2024-05-10 11:00:00.5+00:00"
                                           << "2024-05-10T11:00:00.500Z";
        QTest::newRow("sans zone : local") << " 2024-05-10T11:00:00 "
                                           << "2024-05-10T11:00:00.000";
        QTest::newRow("date seule") << "2024-05-10"
                                    << "2024-05-10T00:00:00.000";
        QTest::newRow("vide") << ""
                              << "";
        QTest::newRow("texte") << "demain"
                               << "";
        QTest::newRow("mois 13") << "2024-13-10T11:00:00"
                                 << "";
    }
    void lireMoment()
    {
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        const std::optional<QDateTime> m = Horloge::lireMoment(texte);
        QCOMPARE(m.has_value(), !attendu.isEmpty());
        if (m)
            QCOMPARE(m->toString(Qt::ISODateWithMs), attendu);
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
