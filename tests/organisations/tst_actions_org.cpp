/*
 * Checks the helpers behind an organisation's actions: which actions a role gets, name
 * confirmation, error wording, trash stamps, logo changes and rename fields. Most tests are table
 * driven: Qt Test runs the matching _data slot first, then calls the test once per row, and QFETCH
 * reads that row's columns by name. Rows carry plain strings and numbers, which the test bodies
 * turn into Json, optionals or exceptions before calling the helper. No state passes from one test
 * to another.
 */
#include "organisations/actions_org.h"
#include "base/erreurs.h"
#include "core/horsligne.h"

#include <QTimeZone>

#include <QtTest>

namespace {
// A null role leaves "mon_role" out of the object altogether, which is how tests obtain an
// organisation without a stated role. The guard also keeps a null pointer from being turned into a
// string, which is undefined behaviour.
Json org(const char *role)
{
    Json o = {{"id", "o1"}, {"nom", "AVEC Tujenge"}};
    if (role)
        o["mon_role"] = role;
    return o;
}
} // namespace

class TestActionsOrg : public QObject
{
    Q_OBJECT
private slots:
    // The sheet and the trash by the right gerer_org: only the owner.
    void lignesSelonLeRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("gerer");
        QTest::newRow("propriétaire") << "proprietaire" << true;
        // The empty text stands for a missing "mon_role" key, not for an empty role: the test body
        // turns it into a null pointer. A missing role must grant the same rights as
        // "proprietaire".
        QTest::newRow("sans rôle (propriétaire)") << "" << true;
        QTest::newRow("président") << "president" << false;
        QTest::newRow("trésorier") << "tresorier" << false;
    }
    void lignesSelonLeRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, gerer);
        // The bytes from toUtf8() are a temporary that lives until the end of this full
        // expression, so the pointer is still valid while org() runs.
        const Json o = org(role.isEmpty() ? nullptr : role.toUtf8().constData());
        using L = organisations::LigneActions;
        // Comparing lists also fixes the order of the entries. An owner gets Ouvrir, Modifier,
        // Corbeille; the other roles get Ouvrir, then Role.
        const QList<L> attendu = gerer ? QList<L>{L::Ouvrir, L::Modifier, L::Corbeille} : QList<L>{L::Ouvrir, L::Role};
        QCOMPARE(organisations::lignesActions(o), attendu);
        QCOMPARE(organisations::actionsCorbeille(o), gerer);
    }

    void nomConfirme_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<bool>("ok");
        QTest::newRow("exact") << "Coopérative Étoile" << true;
        // Outer spaces and letter case are ignored, including for accented capitals such as É. The
        // accents themselves count, as the next row shows, and a mere beginning of the name is
        // refused.
        QTest::newRow("capitales et espaces") << "  COOPÉRATIVE ÉTOILE  " << true;
        QTest::newRow("accent manquant") << "Cooperative Etoile" << false;
        QTest::newRow("vide") << "" << false;
        QTest::newRow("autre nom") << "Coopérative" << false;
    }
    void nomConfirme()
    {
        QFETCH(QString, tape);
        QFETCH(bool, ok);
        QCOMPARE(organisations::nomConfirme(tape, QStringLiteral("Coopérative Étoile")), ok);
    }

    void messageConfirmation_data()
    {
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("identifiants refusés") << 0 << "Mot de passe incorrect. Rien n'a été fait.";
        // A marker, not a real message: the test body sees it and asks horsligne::lisible for the
        // expected text, so that wording is not copied here.
        QTest::newRow("pas de réseau") << 1 << "__sans_connexion__";
        QTest::newRow("autre erreur du serveur") << 2 << "Erreur interne";
    }
    void messageConfirmation()
    {
        QFETCH(int, genre);
        QFETCH(QString, attendu);
        // An exception_ptr column would need a registered metatype, so rows carry a number and the
        // matching exception is built here: 0 authentication, 1 network, anything else server.
        std::exception_ptr e;
        if (genre == 0)
            e = std::make_exception_ptr(ErreurAuth(QStringLiteral("Invalid login credentials"), 400));
        else if (genre == 1)
            e = std::make_exception_ptr(ErreurReseau(QStringLiteral("refusée"), ErreurReseau::Genre::AucuneConnexion));
        else
            e = std::make_exception_ptr(ErreurBackend(QStringLiteral("Erreur interne"), QStringLiteral("XX000")));
        const QString m = organisations::messageConfirmation(e);
        if (attendu == QLatin1String("__sans_connexion__"))
            QCOMPARE(m, horsligne::lisible(e));
        else
            QCOMPARE(m, attendu);
        // Guards the marker case, where two empty texts would compare equal.
        QVERIFY(!m.isEmpty());
    }

    // UTC with milliseconds and "Z", whatever the zone of the moment given.
    void marqueCorbeille()
    {
        // 14:03:07.042 at a fixed offset of +2 hours is 12:03:07.042 in UTC. The explicit offset
        // keeps the result independent of the machine's zone.
        const QDateTime local(QDate(2024, 5, 10), QTime(14, 3, 7, 42), QTimeZone(3600 * 2));
        QCOMPARE(organisations::marqueCorbeille(local), QStringLiteral("2024-05-10T12:03:07.042Z"));
        QCOMPARE(organisations::champsCorbeille(local), Json({{"supprimee_le", "2024-05-10T12:03:07.042Z"}}));
        // Restoring sends an explicit null for the key instead of leaving it out.
        QCOMPARE(organisations::champsRestauration(), Json({{"supprimee_le", nullptr}}));
    }

    void logo_data()
    {
        QTest::addColumn<QString>("ligne"); // the row's logo as JSON, empty: absent
        QTest::addColumn<QString>("nouveau"); // "-": none
        QTest::addColumn<bool>("change");
        QTest::newRow("sans logo, sans logo") << ""
                                              << "-" << false;
        // The text is JSON, so this row decodes to an empty string that is present in the object,
        // unlike the first row, where the key is absent.
        QTest::newRow("logo vide compte comme aucun") << "\"\""
                                                      << "-" << false;
        QTest::newRow("logo non texte compte comme aucun") << "5"
                                                           << "-" << false;
        QTest::newRow("même logo") << "\"aGk=\""
                                   << "aGk=" << false;
        QTest::newRow("logo retiré") << "\"aGk=\""
                                     << "-" << true;
        QTest::newRow("logo ajouté") << ""
                                     << "aGk=" << true;
        QTest::newRow("logo changé") << "\"aGk=\""
                                     << "aGV5" << true;
    }
    void logo()
    {
        QFETCH(QString, ligne);
        QFETCH(QString, nouveau);
        QFETCH(bool, change);
        Json o = org(nullptr);
        if (!ligne.isEmpty())
            o["logo"] = json::decoder(ligne);
        // Only "-" becomes nullopt, since a text column cannot hold an absent value.
        const std::optional<QString> l = nouveau == QLatin1String("-") ? std::nullopt : std::optional<QString>(nouveau);
        QCOMPARE(organisations::logoChange(o, l), change);
    }

    // The configuration keeps its other keys; no logo means no key at all.
    void cfgAvecLogo()
    {
        const Json cfg = {{"regles", {{"max", 25}}}, {"logo", "aGk="}};
        QCOMPARE(organisations::cfgAvecLogo(cfg, std::nullopt), Json({{"regles", {{"max", 25}}}}));
        QCOMPARE(organisations::cfgAvecLogo(cfg, QStringLiteral("aGV5")),
            Json({{"regles", {{"max", 25}}}, {"logo", "aGV5"}}));
        // A null configuration must become an object holding just the logo.
        QCOMPARE(organisations::cfgAvecLogo(Json(), QStringLiteral("aGV5")), Json({{"logo", "aGV5"}}));
    }

    void champsRenommage()
    {
        // An empty variant becomes null. In the local fields below, a missing logo becomes null
        // too, whereas cfgAvecLogo drops the key.
        QCOMPARE(organisations::champsServeurRenommage(QStringLiteral("AVEC Umoja"), QString()),
            Json({{"nom", "AVEC Umoja"}, {"variante", nullptr}}));
        QCOMPARE(
            organisations::champsLocauxRenommage(QStringLiteral("AVEC Umoja"), QStringLiteral("Femmes"), std::nullopt),
            Json({{"nom", "AVEC Umoja"}, {"variante", "Femmes"}, {"logo", nullptr}}));
    }

    void ligneCorbeille_data()
    {
        QTest::addColumn<QString>("marque");
        QTest::addColumn<QString>("attendu");
        // 23:30 UTC is already 11 May at +2 hours, yet 10/05 is expected: the day is the one
        // written in the mark, without conversion to local time.
        QTest::newRow("moment UTC") << "2024-05-10T23:30:00.000Z"
                                    << "Mise à la corbeille le 10/05/2024";
        QTest::newRow("trop court") << "2024-05"
                                    << "Mise à la corbeille le —";
        QTest::newRow("absente") << ""
                                 << "Mise à la corbeille le —";
    }
    void ligneCorbeille()
    {
        QFETCH(QString, marque);
        QFETCH(QString, attendu);
        Json o = org(nullptr);
        if (!marque.isEmpty())
            o["supprimee_le"] = u8(marque);
        QCOMPARE(organisations::ligneCorbeille(o), attendu);
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The moc include that follows
// is required because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestActionsOrg)
#include "tst_actions_org.moc"
