// What a meeting's validation queues: the meeting and the archive of its
// members' receipts in one write (one row per member with an attendance row,
// the absent one too, none sent, on the meeting as the bundle will show it),
// the meeting alone when nobody has an attendance row; a damaged copy of the
// organisation queues nothing and gets its own sentence, not the network's.
#include "base/erreurs.h"
#include "core/donnees_org.h"
#include "core/horsligne.h"
#include "documents/recu.h"
#include "meetings/reunion_controle.h"
#include "meetings/reunion_modele.h"
#include "meetings/reunion_scenario.h"
#include "meetings/reunion_validation.h"
#include "platform/preferences.h"
#include "support/attente.h"
#include "support/environnement.h"

#include <QtTest>

namespace {

// The scenario's meeting as the page validates it (member 3 absent).
Json reunionValidee()
{
    // The copy is loaded first and m3's status is changed on top of it. One balance, computed from
    // the model's own receipts, then feeds both the control points and the operation, so the two
    // describe the same figures.
    ReunionModele m(scenario::org(), scenario::membres(), QString());
    m.appliquerDonnees(scenario::copie(), {});
    m.changerStatut(QStringLiteral("m3"), QStringLiteral("absent"));
    const Json bilan = m.bilanCaisse(m.encaisse());
    return m.operation(bilan, controle::resultat(m.pointsControle(bilan), 0, false, std::nullopt, QString()));
}

QString typeDe(const Json &op)
{
    return json::texte(op, "type");
}

} // namespace

// Qt Test runs init and cleanup around each test function, and again around each row of a
// data-driven one. A test therefore starts with a new environment and must set up the local copy
// it needs itself; the exact queue sizes checked below rely on that.
class TestReunionValidation : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    void laReunionEtSonArchive()
    {
        // The organisation's copy has to be stored before the validation is saved, because the
        // receipts are built from the members it holds.
        Local::ecrire(QStringLiteral("org_o1"), scenario::copie());
        Local::marquer(QStringLiteral("org_o1"));
        const Json op = reunionValidee();
        // The identifier is read from the operation instead of being written out here, and the
        // queued rows and the receipt key are then checked against that same value.
        const QString reunionId = json::valeurTexte(op["reunion"], "id");
        attendre(reunion_validation::enregistrer(scenario::org(), op, std::nullopt));

        const Json file = Local::file();
        // The order counts as well as the size: the meeting sits first in the queue and the
        // archive of receipts that refers to it comes second.
        QCOMPARE(file.size(), size_t(2));
        QCOMPARE(typeDe(file[0]), QStringLiteral("reunion"));
        QCOMPARE(json::valeurTexte(file[0]["reunion"], "id"), reunionId);
        QCOMPARE(typeDe(file[1]), QStringLiteral("recus"));
        const Json lignes = json::liste(file[1], "recus");
        QCOMPARE(lignes.size(), size_t(12));
        for (const Json &l : lignes) {
            QCOMPARE(json::valeurTexte(l, "reunion_id"), reunionId);
            QCOMPARE(json::valeurTexte(l, "organisation_id"), QStringLiteral("o1"));
            QVERIFY(json::estNul(l, "envoye_le") && json::estNul(l, "canal"));
        }
        const Json premier = lignes[0];
        // The row's id is derived from the key "reunion|<meeting id>|<member id>", so the same
        // meeting and member give the same id again.
        QCOMPARE(
            json::texte(premier, "id"), recu::idStable(QStringLiteral("reunion|") + reunionId + QStringLiteral("|m1")));
        QCOMPARE(json::texte(premier, "membre_id"), QStringLiteral("m1"));
        // The meeting's provisional number, as the bundle shows it once queued.
        QCOMPARE(
            json::texte(premier, "reference"), QStringLiteral("RECU DU MEMBRE 1 - Amani Furaha - réunion n° 1 - 1-1"));
        // Rows follow the order of the members, so index 2 is m3, the member set to absent in
        // reunionValidee; an absence still earns a receipt.
        QCOMPARE(json::texte(lignes[2], "membre_id"), QStringLiteral("m3"));

        // The bundle holds the meeting and its twelve rows, none sent.
        const Json bundle = attendre(Local::orgDonnees(QStringLiteral("o1")));
        // The bundle is read back through Local while both operations are still queued, so it
        // shows what a page would display before anything is sent.
        QCOMPARE(json::liste(bundle, "reun").size(), size_t(1));
        QCOMPARE(json::liste(bundle, "rec").size(), size_t(12));
    }

    void sansPresenceLaReunionSeule()
    {
        Json op = reunionValidee();
        op["presences"] = Json::array();
        // This bundle has the members and the meeting but no attendance list, and the operation's
        // own list is emptied too. No member has an attendance row left, so operations must return
        // the meeting's operation alone and unchanged.
        const Json vide = Json{{"m", scenario::membres()}, {"reun", Json::array({op["reunion"]})}};
        const DonneesOrg d(vide, scenario::org());
        const Json ops = reunion_validation::operations(scenario::org(), d.vue(), nullptr, op);
        QCOMPARE(ops.size(), size_t(1));
        QCOMPARE(ops[0], op);
    }

    void copieIllisible()
    {
        // The text is cut off in the middle of the member list and written straight to the
        // preferences, since Local::ecrire is given a Json value and could not store broken text.
        Preferences::instance().ecrireTexte(QStringLiteral("org_o1"), QStringLiteral(R"({"m":[{"id":"m1"},)"));
        Local::marquerHorsLigne();
        const std::exception_ptr e =
            attente::echec(reunion_validation::enregistrer(scenario::org(), reunionValidee(), std::nullopt));
        // A null pointer would mean that saving succeeded, so this check must pass before the
        // exception is turned into a sentence.
        QVERIFY(e);
        QCOMPARE(reunion_validation::messageEchec(e),
            QStringLiteral("La copie locale de cette organisation est illisible. Tes saisies sont gardées : actualise "
                           "l'organisation avec une connexion, puis valide de nouveau."));
        // The failure must leave no half-queued validation behind, neither the meeting nor its
        // receipts.
        QVERIFY(Local::file().empty());
    }

    void messages_data()
    {
        // The number is an index into the erreurs array of messages(), so rows and array must stay
        // in step: a new row needs its exception at the same position.
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("copie illisible") << 0
                                         << QStringLiteral(
                                                "La copie locale de cette organisation est illisible. Tes saisies sont "
                                                "gardées : actualise l'organisation avec une connexion, puis valide de "
                                                "nouveau.");
        QTest::newRow("réseau")
            << 1 << QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.");
        // The exception carries the word "verrou", yet the expected sentence is the general one:
        // the internal detail is not shown to the user.
        QTest::newRow("stockage") << 2 << QStringLiteral("Une erreur est survenue. Réessaie.");
        QTest::newRow("disque plein")
            << 3
            << QStringLiteral(
                   "Espace disque insuffisant : libère de la place sur le disque de l'ordinateur, puis réessaie. Rien n'a été perdu.");
    }
    void messages()
    {
        QFETCH(int, genre);
        QFETCH(QString, phrase);
        const std::exception_ptr erreurs[] = {std::make_exception_ptr(ErreurCopieIllisible(QStringLiteral("org_o1"))),
            std::make_exception_ptr(ErreurReseau(QStringLiteral("Connection refused"))),
            std::make_exception_ptr(ErreurStockage(QStringLiteral("verrou"))),
            std::make_exception_ptr(ErreurDisquePlein(QStringLiteral("plein")))};
        QCOMPARE(reunion_validation::messageEchec(erreurs[genre]), phrase);
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_GUILESS_MAIN(TestReunionValidation)
#include "tst_reunion_validation.moc"
