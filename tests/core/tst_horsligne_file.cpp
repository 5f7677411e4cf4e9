// The operation queue: order and identifiers, the device stamp, labels, and
// a refused write that must leave nothing to send.
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/piege_ecriture.h"
#include "support/numerote.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// A null details leaves the key out altogether instead of storing a null, so the queue itself has
// to create the map when it stamps the movement.
Json mouvement(const char *id, Json details)
{
    Json m = {{"id", id}, {"type", "epargne"}, {"montant", 5000}};
    if (!details.is_null())
        m["details"] = std::move(details);
    return m;
}

} // namespace

// Qt Test runs init() and cleanup() around every data row as well as every plain test. Local and
// Preferences are reached through static calls, so it is the environment rebuilt each time that
// keeps one case's queue out of the next.
class TestFile : public QObject
{
    Q_OBJECT
private slots:
    // The exact sizes checked below, such as 1 after a single queueing, hold only because each
    // case starts from an empty queue.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    void deuxOperationsGardentLeurOrdre()
    {
        attendre(Local::empiler({{"type", "membre"}, {"org", "o1"}, {"membre", {{"id", "m1"}}}}));
        attendre(Local::empiler({{"type", "org_maj"}, {"org", "o1"}, {"champs", {{"nom", "B"}}}}));
        const Json file = Local::file();
        QCOMPARE(file.size(), size_t(2));
        QCOMPARE(json::texte(file[0], "type"), QStringLiteral("membre"));
        QCOMPARE(json::texte(file[1], "type"), QStringLiteral("org_maj"));
        // The opid is what retirer() later matches on, so two queued operations must not share
        // one.
        QVERIFY(json::texte(file[0], "opid") != json::texte(file[1], "opid"));
        // A literal time can be compared because the test environment holds the clock still. The
        // text carries milliseconds and no zone suffix.
        QCOMPARE(json::texte(file[0], "cree_local"), QStringLiteral("2024-05-10T12:00:00.000"));
        // The pending counter must follow the queue without an explicit call to compteurs().
        QCOMPARE(Local::enAttente().valeur(), 2);
        // Survives a restart.
        m_env->redemarrer();
        QCOMPARE(Local::file().size(), size_t(2));
    }

    void tampon_data()
    {
        // @A@ stands for this device's label, @Z@ for now in UTC.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("attendu");
        // Without details the map is created, with appareil before fait_le. The order counts
        // because the comparison is made on the encoded text.
        QTest::newRow("sans details")
            << R"({"type":"mouvements","org":"o","mouvements":[{"id":"a"}]})"
            << R"({"type":"mouvements","org":"o","mouvements":[{"id":"a","details":{"appareil":"@A@","fait_le":"@Z@"}}]})";
        // Values already present stay, even ones that are neither a label nor a date, and so does
        // their key order. A null appareil counts as absent: movement b gets both keys.
        QTest::newRow("valeurs gardées")
            << R"({"type":"mouvements","org":"o","mouvements":[{"id":"a","details":{"fait_le":"X","appareil":"Y","n":1}},{"id":"b","details":{"appareil":null}}]})"
            << R"({"type":"mouvements","org":"o","mouvements":[{"id":"a","details":{"fait_le":"X","appareil":"Y","n":1}},{"id":"b","details":{"appareil":"@A@","fait_le":"@Z@"}}]})";
        // A credit operation carries one movement under "mouvement", not a list, and it is stamped
        // too. Details that are not a map are replaced whole, so the text is lost.
        QTest::newRow("mouvement du crédit")
            << R"({"type":"credit","org":"o","credit":{"id":"c"},"mouvement":{"id":"a","details":"pas une carte"}})"
            << R"({"type":"credit","org":"o","credit":{"id":"c"},"mouvement":{"id":"a","details":{"appareil":"@A@","fait_le":"@Z@"}}})";
        // Only movements are stamped: a details map sitting inside another key, here cfg, stays
        // empty.
        QTest::newRow("sans mouvement") << R"({"type":"org_config","org":"o","cfg":{"details":{}}})"
                                        << R"({"type":"org_config","org":"o","cfg":{"details":{}}})";
    }
    void tampon()
    {
        QFETCH(QString, operation);
        QFETCH(QString, attendu);
        attendre(Local::empiler(json::decoder(operation)));
        Json stocke = Local::file()[0];
        // The queue adds these three keys itself. They are checked for presence, then taken out so
        // that the rest can be compared with a fixed text; the opid differs at each run.
        for (const char *k : {"opid", "cree_local", "utilisateur"}) {
            QVERIFY(stocke.contains(k));
            stocke.erase(k);
        }
        // The placeholders are filled in here and not in tampon_data(), because Qt Test calls the
        // data function before init(), when the environment holding the label does not exist yet.
        attendu.replace(QStringLiteral("@A@"), Local::appareil());
        attendu.replace(QStringLiteral("@Z@"), Horloge::maintenantUtc().toString(Qt::ISODateWithMs));
        // Comparing the encoded text, and not the values, also catches a change in key order.
        QCOMPARE(qs(stocke.dump()), attendu);
    }

    void appareilStable()
    {
        const QString l = Local::appareil();
        // The accents are part of the label, followed by one space and six upper-case hexadecimal
        // digits.
        QVERIFY(QRegularExpression(QStringLiteral("^Téléphone [0-9A-F]{6}$")).match(l).hasMatch());
        // "Téléphone " is 10 characters long, so mid(10) leaves the six digits. Only those are
        // stored, and the label is built around them.
        QCOMPARE(Preferences::instance().texte(QStringLiteral("appareil_id")).value_or(QString()), l.mid(10));
        // After the restart the label has to come from the stored digits; drawing new ones would
        // make one device look like two in the stamps.
        m_env->redemarrer();
        QCOMPARE(Local::appareil(), l);
    }

    void nouvelId()
    {
        // The shape of a random UUID, version 4: the third group starts with 4, the fourth with 8,
        // 9, a or b, and letters are lower case.
        const QRegularExpression forme(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> vus;
        for (int i = 0; i < 500; ++i) {
            const QString id = horsligne::nouvelId();
            QVERIFY2(forme.match(id).hasMatch(), qPrintable(id));
            vus.insert(id);
        }
        // The set drops duplicates, so a single repeated id would give 499.
        QCOMPARE(vus.size(), 500);
    }

    void libelles_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("libelle");
        QTest::newRow("membre") << R"({"type":"membre","membre":{"nom_complet":"Awa Diallo"}})"
                                << "Nouveau membre : Awa Diallo";
        // Missing parts do not fail: the date becomes an empty text, hence the two spaces after
        // "du", and absent lists count as 0.
        QTest::newRow("réunion vide") << R"({"type":"reunion"})"
                                      << "Réunion du  · 0 opération(s), 0 présence(s)";
        QTest::newRow("réunion")
            << R"({"type":"reunion","reunion":{"date_reunion":"2024-05-02"},"mouvements":[{},{}],"presences":[{}]})"
            << "Réunion du 2024-05-02 · 2 opération(s), 1 présence(s)";
        QTest::newRow("mouvements") << R"({"type":"mouvements","mouvements":[{}]})"
                                    << "1 opération(s) de caisse ou d'annulation";
        QTest::newRow("reçus") << R"({"type":"recus","recus":[{},{},{}]})"
                               << "3 reçu(s) archivé(s)";
        QTest::newRow("preuve") << R"({"type":"preuve","preuve":{"reference":"TX-9"}})"
                                << "Preuve de paiement (réf. TX-9)";
        // The amount keeps its decimal point and gets no padding: 2500.5, not 2500.50.
        QTest::newRow("validation") << R"({"type":"validation","validation":{"montant":2500.5,"devise_code":"CDF"}})"
                                    << "Demande de validation (2500.5 CDF)";
        QTest::newRow("écriture") << R"({"type":"ecriture","ecriture":{"libelle":"Loyer"}})"
                                  << "Écriture comptable : Loyer";
        // A type without a sentence of its own is shown as it is; with no type at all, the next
        // row, a general word stands in.
        QTest::newRow("inconnu") << R"({"type":"autre_chose"})"
                                 << "autre_chose";
        QTest::newRow("sans type") << R"({"org":"o"})"
                                   << "Opération";
    }
    void libelles()
    {
        QFETCH(QString, operation);
        QFETCH(QString, libelle);
        QCOMPARE(Local::libelleOp(json::decoder(operation)), libelle);
    }

    void ecritureRefuseeNeLaisseRien()
    {
        // One operation is stored before the trap is set, so a refusal must bring the queue back
        // to 1 and not merely leave it empty.
        attendre(Local::empiler({{"type", "caisse"}, {"org", "o1"}, {"caisse", {{"id", "c1"}}}}));
        {
            // The trap refuses writes to the "file" list for as long as it lives. The inner block
            // ends it before the restart and the last queueing.
            PiegeEcriture piege(m_env->cheminPreferences(), QStringLiteral("file"));
            Json op = {{"type", "mouvements"}, {"org", "o1"}, {"mouvements", Json::array({mouvement("a", nullptr)})}};
            QVERIFY(attente::echoueAvec<ErreurStockage>(Local::empiler(op)));
            // Neither the cache of this run nor the store keep it.
            QCOMPARE(Local::file().size(), size_t(1));
            // The counter must not run ahead of the store: it would announce an operation that
            // will never be sent.
            QCOMPARE(Local::enAttente().valeur(), 1);
            // The same refusal from a step of the sync run.
            QVERIFY(attente::echoueAvec<ErreurStockage>(horsligne::interne::retirer(Local::file()[0])));
            // A refused removal keeps the entry, so the operation is still there to be handled
            // again.
            QCOMPARE(Local::file().size(), size_t(1));
        }
        // The restart drops what memory holds, so the checks after it read what the store really
        // kept.
        m_env->redemarrer();
        QCOMPARE(Local::file().size(), size_t(1));
        QCOMPARE(json::texte(Local::file()[0], "type"), QStringLiteral("caisse"));
        // The chain was not blocked by the failed steps.
        attendre(Local::empiler({{"type", "taux"}, {"org", "o1"}, {"taux", {{"id", "t1"}}}}));
        QCOMPARE(Local::file().size(), size_t(2));
    }

    // Every row an operation inserts carries an id made on the device; the
    // queue refuses one without (a caller's mistake), and keeps nothing of it.
    void ligneSansId_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("manque"); // "" when accepted
        // The answer names the operation's type, then the key holding the faulty row: "taux.taux"
        // is the row "taux" of an operation of type "taux".
        QTest::newRow("taux sans id") << R"({"type":"taux","org":"o","taux":{"devise_source":"USD","taux":2800}})"
                                      << "taux.taux";
        // An empty id is refused just like a missing one.
        QTest::newRow("taux à l'id vide") << R"({"type":"taux","org":"o","taux":{"id":""}})"
                                          << "taux.taux";
        // In a list the position is added, counted from 0: "a" passes, so the second movement is
        // reported as [1].
        QTest::newRow("mouvement sans id au milieu")
            << R"({"type":"mouvements","org":"o","mouvements":[{"id":"a"},{"montant":5}]})"
            << "mouvements.mouvements[1]";
        QTest::newRow("réunion : la réunion")
            << R"({"type":"reunion","org":"o","reunion":{"date_reunion":"2024-05-02"}})"
            << "reunion.reunion";
        // The presence has no id either, yet the movement is the one reported: presences are not
        // held to the rule.
        QTest::newRow("réunion : présences sans id, mouvement sans id")
            << R"({"type":"reunion","org":"o","reunion":{"id":"r"},"presences":[{"reunion_id":"r","membre_id":"m"}],"mouvements":[{"montant":1}]})"
            << "reunion.mouvements[0]";
        QTest::newRow("crédit : mouvement sans id")
            << R"({"type":"credit","org":"o","credit":{"id":"c"},"mouvement":{"montant":1}})"
            << "credit.mouvement";
        // The movement of a credit is optional; its id is required only when it is there.
        QTest::newRow("crédit sans mouvement") << R"({"type":"credit","org":"o","credit":{"id":"c"}})"
                                               << "";
        // An operation meant to insert a row but carrying none is refused under the same name as a
        // row without id.
        QTest::newRow("membre sans ligne") << R"({"type":"membre","org":"o"})"
                                           << "membre.membre";
        // A map where a list is expected is refused even though it has an id. No position is
        // given, since there is no list to count in.
        QTest::newRow("reçus : pas une liste") << R"({"type":"recus","org":"o","recus":{"id":"x"}})"
                                               << "recus.recus";
        QTest::newRow("reçu, preuve, validation, écriture, caisse, comptage : id présent")
            << R"({"type":"recu","org":"o","recu":{"id":"x"}})"
            << "";
        QTest::newRow("validation sans id") << R"({"type":"validation","org":"o","validation":{"montant":1}})"
                                            << "validation.validation";
        QTest::newRow("devise de l'organisation : clé naturelle") << R"({"type":"devise_org","org":"o","devise":"USD"})"
                                                                  << "";
        QTest::newRow("mise à jour : rien n'est inséré")
            << R"({"type":"membre_maj","org":"o","id":"m","champs":{"nom_complet":"A"}})"
            << "";
    }
    void ligneSansId()
    {
        QFETCH(QString, operation);
        QFETCH(QString, manque);
        const Json op = json::decoder(operation);
        // An accepted operation gives no value, turned into "" here to match the column.
        QCOMPARE(horsligne::ligneSansId(op).value_or(QString()), manque);
        if (manque.isEmpty()) {
            attendre(Local::empiler(op));
            QCOMPARE(Local::file().size(), size_t(1));
            return;
        }
        // The expected message has to be announced before the call that logs it. Qt Test also
        // fails the case if it never comes, so the log line is checked as well, for example
        // "(taux.taux)" at its end.
        QTest::ignoreMessage(QtCriticalMsg,
            qPrintable(QStringLiteral("Opération refusée : ligne sans identifiant (") + manque + QLatin1Char(')')));
        QVERIFY(attente::echoueAvec<Erreur>(Local::empiler(op)));
        QCOMPARE(Local::file().size(), size_t(0));
        QCOMPARE(Local::enAttente().valeur(), 0);
    }

    // Several operations in one chain step and one write: in their order,
    // behind what was queued, each with its own opid; all or nothing.
    void plusieursEnUneEcriture()
    {
        // Queued first so that the batch has something to line up behind. It has no "membre",
        // which explains the empty id at the head of the list compared below.
        attendre(Local::empiler({{"type", "org_maj"}, {"org", "o1"}}));
        Json lot = Json::array();
        for (const char *id : {"m1", "m2", "m3"})
            lot.push_back(Json{{"type", "membre"}, {"org", "o1"}, {"membre", {{"id", id}}}});
        attendre(Local::empilerPlusieurs(lot));
        Json file = Local::file();
        QCOMPARE(file.size(), size_t(4));
        QStringList ids, opids;
        for (const Json &op : file) {
            ids << json::texte(json::carte(op, "membre"), "id");
            opids << json::texte(op, "opid");
            QVERIFY(!json::texte(op, "cree_local").isEmpty());
        }
        QCOMPARE(ids, (QStringList{QString(), "m1", "m2", "m3"}));
        // Four opids must remain once duplicates are gone: the operations of a batch do not share
        // one.
        opids.removeDuplicates();
        QCOMPARE(opids.size(), 4);
        QCOMPARE(Local::enAttente().valeur(), 4);

        {
            PiegeEcriture piege(m_env->cheminPreferences(), QStringLiteral("file"));
            // The same three operations again: a batch partly kept would show as 5 or 6, a batch
            // kept whole as 7.
            QVERIFY(attente::echoueAvec<ErreurStockage>(Local::empilerPlusieurs(lot)));
            QCOMPARE(Local::file().size(), size_t(4));
            QCOMPARE(Local::enAttente().valeur(), 4);
        }
        m_env->redemarrer();
        QCOMPARE(Local::file().size(), size_t(4));
        // An empty list queues nothing; a list holding a non-map is refused whole.
        attendre(Local::empilerPlusieurs(Json::array()));
        QVERIFY(attente::echoueAvec<Erreur>(Local::empilerPlusieurs(Json::array({Json{{"type", "taux"}}, Json(3)}))));
        QCOMPARE(Local::file().size(), size_t(4));
    }

    // The batches of a long queueing that do not wait for the disk are
    // committed all the same: another connection to the store (as the
    // program started again after being killed) reads them at once, in order,
    // before and after the last batch, which waits.
    void lotsSansAttendreLeDisque()
    {
        // Three operations numbered from de: lot(4) gives m4, m5 and m6, so the three batches
        // follow on without gap or overlap.
        auto lot = [](int de) {
            Json l = Json::array();
            for (int i = de; i < de + 3; ++i)
                l.push_back(Json{{"type", "membre"}, {"org", "o1"}, {"membre", {{"id", numerote("m", i)}}}});
            return l;
        };
        // Counts the queued rows through a connection of its own, which sees only what has been
        // committed. It starts at -1 so that a failed opening or query cannot pass for an empty
        // queue.
        auto temoin = [this]() {
            qint64 n = -1;
            {
                // The inner block destroys the query and the database handle before
                // removeDatabase(), which Qt requires to be called with no object still using the
                // connection.
                auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("temoin"));
                db.setDatabaseName(m_env->cheminPreferences());
                db.open();
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM lignes WHERE liste = 'file'")) && q.next())
                    n = q.value(0).toLongLong();
                db.close();
            }
            // Frees the name "temoin", which the next call registers again.
            QSqlDatabase::removeDatabase(QStringLiteral("temoin"));
            return n;
        };
        // The second argument, false, asks not to wait for the disk; left out, as in the last
        // batch, it means waiting.
        attendre(Local::empilerPlusieurs(lot(1), false));
        QCOMPARE(temoin(), 3);
        attendre(Local::empilerPlusieurs(lot(4), false));
        QCOMPARE(temoin(), 6);
        attendre(Local::empilerPlusieurs(lot(7)));
        QCOMPARE(temoin(), 9);
        m_env->redemarrer();
        QStringList ids;
        for (const Json &op : Local::file())
            ids << json::texte(json::carte(op, "membre"), "id");
        QCOMPARE(ids, (QStringList{"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"}));
    }

    void retirerEtAjouter()
    {
        for (const char *t : {"a", "b", "c"})
            attendre(Local::empiler({{"type", t}, {"org", "o1"}}));
        // A copy taken before any removal: its entries keep their opids, which the calls below use
        // after the queue itself has changed.
        const Json file = Local::file();
        // The entry is found by its opid, not its place: taking b out of the middle leaves a and
        // c, and that remainder is what the call returns.
        Json reste = attendre(horsligne::interne::retirer(file[1]));
        QCOMPARE(reste.size(), size_t(2));
        QCOMPARE(json::texte(reste[1], "type"), QStringLiteral("c"));
        // Without opid, the head goes.
        reste = attendre(horsligne::interne::retirer(Json{{"type", "x"}}));
        QCOMPARE(reste.size(), size_t(1));
        QCOMPARE(json::texte(reste[0], "type"), QStringLiteral("c"));
        // An opid no longer queued removes nothing.
        reste = attendre(horsligne::interne::retirer(file[0]));
        QCOMPARE(reste.size(), size_t(1));
        // Entries a and b, both already out of the queue, go to a second list kept under its own
        // name.
        attendre(horsligne::interne::ajouterA(QStringLiteral("echecs"), file[0]));
        attendre(horsligne::interne::ajouterA(QStringLiteral("echecs"), file[1]));
        horsligne::interne::compteurs();
        // One left in the queue, c, and two among the failures, a and b.
        QCOMPARE(Local::enAttente().valeur(), 1);
        QCOMPARE(Local::echecs().valeur(), 2);
        // The named list is read with the same function as the queue and keeps the order of
        // adding, so b comes second.
        QCOMPARE(json::texte(Local::file(QStringLiteral("echecs"))[1], "type"), QStringLiteral("b"));
    }

private:
    // Owned here and destroyed by cleanup(), so nothing may use it between two cases.
    std::unique_ptr<EnvironnementTest> m_env;
};

// Runs with an application object but no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestFile)
#include "tst_horsligne_file.moc"
