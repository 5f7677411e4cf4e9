// The closed-period rule read from the organisation's copy: the latest row
// by its "le" decides, a 1900 or empty end reopens everything, a date on the
// closing day is refused; who may close; the sentence of a server without
// the accounting.
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "cash/reunion_periode.h"

#include <QtTest>

class TestReunionPeriode : public QObject
{
    Q_OBJECT
private slots:
    // The closings are given as JSON text, so a case can also hold a null or a damaged list.
    void periode_data()
    {
        QTest::addColumn<QString>("clot");
        QTest::addColumn<QDate>("jour");
        QTest::addColumn<bool>("refuse");
        const QString mars =
            QStringLiteral(R"([{"le":"2024-04-02T09:00:00","jusqu_au":"2024-03-31","action":"cloture"}])");
        // Without a closing even 1 January 1900 passes, though that date serves elsewhere as the
        // mark of a reopened period.
        QTest::newRow("aucune clôture, 1900") << "[]" << QDate(1900, 1, 1) << false;
        QTest::newRow("le dernier jour clos") << mars << QDate(2024, 3, 31) << true;
        QTest::newRow("le lendemain") << mars << QDate(2024, 4, 1) << false;
        QTest::newRow("bien avant") << mars << QDate(2023, 1, 1) << true;
        // The reopening stands before the closing here and after it in the next case, with the
        // same outcome: the "le" of the rows decides, not their place in the list.
        const QString rouvert =
            QStringLiteral(R"([{"le":"2024-04-05T09:00:00","jusqu_au":"1900-01-01","action":"reouverture"},
            {"le":"2024-04-02T09:00:00","jusqu_au":"2024-03-31","action":"cloture"}])");
        QTest::newRow("rouvert en 1900") << rouvert << QDate(2024, 3, 1) << false;
        QTest::newRow("rouvert sans date")
            << R"([{"le":"2024-04-02","jusqu_au":"2024-03-31"},{"le":"2024-04-05","jusqu_au":""}])" << QDate(2024, 3, 1)
            << false;
        // The later row moves the end back from 31 March to 28 February. Keeping the furthest end
        // instead would still refuse 1 March.
        const QString fevrier = QStringLiteral(
            R"([{"le":"2024-04-02","jusqu_au":"2024-03-31"},{"le":"2024-04-05","jusqu_au":"2024-02-28"}])");
        QTest::newRow("rouvert jusqu'en février: mars passe") << fevrier << QDate(2024, 3, 1) << false;
        QTest::newRow("rouvert jusqu'en février: le 28 refusé") << fevrier << QDate(2024, 2, 28) << true;
        // One year after the reopening mark, the end is an ordinary date again and closes its own
        // day.
        QTest::newRow("1901 ferme") << R"([{"le":"2024-01-01","jusqu_au":"1901-01-01"}])" << QDate(1901, 1, 1) << true;
        // An end that cannot be read closes nothing.
        QTest::newRow("illisible") << R"([{"le":"2024-01-01","jusqu_au":"bientôt"}])" << QDate(2020, 1, 1) << false;
        QTest::newRow("clot absent") << "null" << QDate(2020, 1, 1) << false;
    }
    void periode()
    {
        QFETCH(QString, clot);
        QFETCH(QDate, jour);
        QFETCH(bool, refuse);
        Json bundle = Json::object();
        const Json c = json::decoder(clot);
        // A null list is left out, so that case tests a bundle without the "clot" key.
        if (!c.is_null())
            bundle["clot"] = c;
        const std::optional<QString> refus = compta_ui::refusPeriode(bundle, jour);
        QCOMPARE(bool(refus), refuse);
    }

    // The end carries a time here: its day alone is kept, and the sentence writes it day first.
    void message()
    {
        const Json bundle =
            Json{{"clot", Json::array({Json{{"le", "2024-04-02"}, {"jusqu_au", "2024-03-31T00:00:00"}}})}};
        QCOMPARE(*compta_ui::dateClotureLocale(bundle), QDate(2024, 3, 31));
        QCOMPARE(*compta_ui::refusPeriode(bundle, QDate(2024, 3, 31)),
            QStringLiteral(
                "La période jusqu'au 31/03/2024 est clôturée : choisis une date après, ou demande au propriétaire de "
                "la rouvrir."));
    }

    // A row without "mon_role" is the owner's. For a custom role the "reglages" permission
    // decides; holding "caisse" is not enough.
    void peutCloturer_data()
    {
        QTest::addColumn<QString>("org");
        QTest::addColumn<bool>("peut");
        QTest::newRow("propriétaire") << R"({"id":"o1"})" << true;
        QTest::newRow("trésorier") << R"({"mon_role":"tresorier"})" << true;
        QTest::newRow("secrétaire") << R"({"mon_role":"secretaire"})" << false;
        QTest::newRow("rôle perso avec réglages") << R"({"mon_role":"perso","permissions":{"reglages":true}})" << true;
        QTest::newRow("rôle perso sans") << R"({"mon_role":"perso","permissions":{"caisse":true}})" << false;
    }
    void peutCloturer()
    {
        QFETCH(QString, org);
        QFETCH(bool, peut);
        QCOMPARE(compta_ui::peutCloturer(json::decoder(org)), peut);
    }

    // The sentence about the missing accounting needs both the server's missing-function code and
    // a function of the accounting.
    void erreurCompta()
    {
        const QString serveur = QStringLiteral(
            "Le serveur n'a pas encore la comptabilité : exécute d'abord le script SQL v0.25 dans Supabase.");
        QCOMPARE(
            horsligne::lisible(std::make_exception_ptr(ErreurBackend(
                QStringLiteral("Could not find the function public.cloturer_periode"), QStringLiteral("PGRST202")))),
            serveur);
        // A missing table outside the accounting must not get that sentence, or it would send the
        // user to the wrong remedy.
        QVERIFY(horsligne::lisible(std::make_exception_ptr(
                    ErreurBackend(QStringLiteral("Could not find the table membres"), QStringLiteral("PGRST205"))))
            != serveur);
        // The kind of the error comes before its words: the text names a closing, yet a network
        // error is said as a lost connection.
        QCOMPARE(horsligne::lisible(std::make_exception_ptr(ErreurReseau(QStringLiteral("cloturer: hors ligne")))),
            QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu."));
        // A list where an object is expected becomes an object, so callers can look up keys in it.
        QVERIFY(compta_ui::_m(Json::array()).is_object());
    }
};

QTEST_GUILESS_MAIN(TestReunionPeriode)
#include "tst_reunion_periode.moc"
