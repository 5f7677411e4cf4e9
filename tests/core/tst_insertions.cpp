// The rows the program inserts directly, each sent twice under the same
// id, the first answer held back until the program gave up on it: one row
// on the local server, the late answer said as safe to send again, and the
// row given back as the server holds it. The server makes no id for a
// client's row: one sent without it is refused with its sentence, nothing
// written.
#include "base/contrat_donnees.h"
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/insertions.h"
#include "platform/db.h"
#include "support/attente.h"
#include "support/connexion_test.h"
#include "support/environnement.h"
#include "support/principal.h"
#include "support/serveur_test.h"

#include <QtTest>

using namespace serveur_test;

namespace {

const QString kOrg = QStringLiteral("o1");
const QString kDelaiSur = QStringLiteral("Le serveur n'a pas répondu à temps. Réessaie : rien ne sera créé en double.");
const QString kSansId = QStringLiteral("Identifiant manquant : la ligne doit porter son identifiant.");

// A row of each table the program inserts into directly, as it writes it
// (its id aside).
Json ligneDe(const QString &table)
{
    static const std::map<QString, Json> lignes = {
        {QStringLiteral("roles_org"),
            Json{{"organisation_id", "o1"}, {"nom", "Caissier"}, {"description", "Au guichet"},
                {"permissions", {{"caisse", true}}}, {"limites", Json::object()}}},
        {QStringLiteral("bailleurs"),
            Json{{"organisation_id", "o1"}, {"nom", "Fondation D"}, {"type", "ong"}, {"nature", "don"},
                {"montant", 50000}, {"devise_code", "CDF"}}},
        {QStringLiteral("partages_bailleur"),
            Json{{"organisation_id", "o1"}, {"bailleur_id", nullptr}, {"categorie", "projets"}, {"titre", "Bilan"},
                {"texte", "Trois puits creusés."}}},
        {QStringLiteral("avis_testeurs"),
            Json{{"note", 4}, {"rubrique", "Crédits"}, {"message", "Le reçu est flou."}, {"version", "0.9"},
                {"plateforme", "linux"}, {"contact_ok", true}}},
        {QStringLiteral("objectifs_epargne"),
            Json{{"organisation_id", "o1"}, {"membre_id", "m1"}, {"titre", "Toit de tôles"}, {"montant", 90000},
                {"devise_code", "CDF"}}},
        {QStringLiteral("decisions"),
            Json{{"organisation_id", "o1"}, {"question", "Cotisation à 2 000 ?"}, {"pour", 9}, {"contre", 1},
                {"abstention", 0}, {"majorite", "simple"}, {"resultat", "adoptee"}, {"date_decision", "2026-05-02"}}},
    };
    const auto it = lignes.find(table);
    return it == lignes.end() ? Json() : it->second;
}

QString messageRefus(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const ErreurBackend &b) {
        return b.message();
    } catch (const Erreur &e) {
        return e.message();
    } catch (...) {
        return horsligne::lisible(std::current_exception());
    }
}

} // namespace

class TestInsertions : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        m_serveur = std::make_unique<ServeurTest>();
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        connecterProprietaire(*m_serveur, kOrg);
        m_serveur->semer(QStringLiteral("membres"),
            Json{{"id", "m1"}, {"organisation_id", "o1"}, {"numero", 1}, {"nom_complet", "Awa"}});
    }
    void cleanup()
    {
        m_serveur->relacher();
        Backend::installer(nullptr);
        m_serveur.reset();
        m_env.reset();
    }

    // Every table of the list has its row here: a new direct insert is
    // tried as soon as it is added to the list.
    void uneFois_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("colonnes"); // read back; empty: nothing asked
        for (const QString &t : insertions::tables()) {
            QTest::newRow(qPrintable(t)) << t << QString();
            QTest::newRow(qPrintable(t + QStringLiteral(", relue"))) << t << QStringLiteral("*");
        }
    }
    void uneFois()
    {
        QFETCH(QString, table);
        QFETCH(QString, colonnes);
        Json ligne = ligneDe(table);
        QVERIFY2(ligne.is_object(), "no row for this table in the test");
        const QString id = horsligne::nouvelId();
        ligne["id"] = u8(id);

        // Carried out, its answer held back: the program gives up waiting.
        Panne retenue;
        retenue.genre = Panne::Genre::Retenue;
        retenue.chemin = QStringLiteral("/rest/v1/") + table;
        retenue.methode = QStringLiteral("POST");
        m_serveur->injecter(retenue);
        const std::exception_ptr perdue = attente::echec(insertions::inserer(table, ligne, colonnes, 300));
        QVERIFY(perdue);
        QCOMPARE(horsligne::lisible(perdue), kDelaiSur);
        QCOMPARE(m_serveur->lignesOu(table, QStringLiteral("id"), u8(id)).size(), size_t(1));

        // Sent again as the form sends it: the same row, once.
        const Json r = attendre(insertions::inserer(table, ligne, colonnes));
        QCOMPARE(m_serveur->lignesOu(table, QStringLiteral("id"), u8(id)).size(), size_t(1));
        QCOMPARE(m_serveur->lignes(table).size(), size_t(1));
        if (colonnes.isEmpty()) {
            QCOMPARE(r, Json::array());
        } else {
            QCOMPARE(r.size(), size_t(1));
            QCOMPARE(r[0], m_serveur->lignesOu(table, QStringLiteral("id"), u8(id))[0]);
        }
    }

    // Without its id, a row is refused by the server with its sentence,
    // and by the program before anything is sent.
    void sansIdentifiant_data()
    {
        QTest::addColumn<QString>("table");
        for (const QString &t : insertions::tables())
            QTest::newRow(qPrintable(t)) << t;
    }
    void sansIdentifiant()
    {
        QFETCH(QString, table);
        const Json ligne = ligneDe(table);
        QVERIFY2(ligne.is_object(), "no row for this table in the test");
        const std::exception_ptr refus =
            attente::echec(appli::db().table(table).insert(ligne).select(QStringLiteral("id")).executer());
        QVERIFY(refus);
        QCOMPARE(messageRefus(refus), kSansId);
        QVERIFY(m_serveur->lignes(table).empty());

        m_serveur->viderJournal();
        const std::exception_ptr avant = attente::echec(insertions::inserer(table, ligne));
        QVERIFY(avant);
        QCOMPARE(messageRefus(avant), kSansId);
        QVERIFY(m_serveur->journal(QStringLiteral("/rest/v1/") + table).isEmpty());
    }

    // A row its table's contract refuses (a column the contract does not
    // declare) is refused by the program, inserted or changed, before
    // anything is sent, with the server's sentence in the same form.
    void contrat_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("changement");
        for (const QString &t : insertions::tables()) {
            QTest::newRow(qPrintable(t)) << t << false;
            QTest::newRow(qPrintable(t + QStringLiteral(", changée"))) << t << true;
        }
    }
    void contrat()
    {
        QFETCH(QString, table);
        QFETCH(bool, changement);
        QVERIFY2(contrat::table(u8(table)), "a table the program writes is declared by the contract");
        Json ligne = ligneDe(table);
        ligne["id"] = u8(horsligne::nouvelId());
        ligne["inconnue"] = 1;
        m_serveur->viderJournal();
        const std::exception_ptr refus =
            attente::echec(changement ? insertions::modifier(table, Json{{"inconnue", 1}}, QStringLiteral("x"))
                                      : insertions::inserer(table, ligne));
        QVERIFY(refus);
        try {
            std::rethrow_exception(refus);
        } catch (const ErreurBackend &e) {
            QCOMPARE(e.message(), contrat::messageColonneInconnue(u8(table), "inconnue"));
        } catch (...) {
            QFAIL("not refused the way the server refuses");
        }
        QVERIFY(m_serveur->journal(QStringLiteral("/rest/v1/") + table).isEmpty());
        ligne.erase("inconnue");
        // The well-formed twin passes.
        QString jumelle;
        try {
            insertions::exiger(table, ligne);
        } catch (const Erreur &e) {
            jumelle = e.message();
        }
        QCOMPARE(jumelle, QString());
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<ServeurTest> m_serveur;
};

NUVRA_TEST_MAIN(TestInsertions)
#include "tst_insertions.moc"
