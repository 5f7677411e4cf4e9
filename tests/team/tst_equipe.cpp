// Rights checks: the built-in table, custom roles, sections, ceilings and
// service hours with the exact refusal sentences.

#include "base/horloge.h"
#include "core/horsligne.h"
#include "team/equipe.h"

#include <QtTest>

namespace {

// Builds the smallest organisation the checks need. A null role leaves mon_role out altogether,
// and null permissions or limites leave their keys out, so a test can tell a missing key from an
// empty or malformed value: rolePerso, for one, passes a JSON text as permissions.
Json org(const char *role, Json permissions = nullptr, Json limites = nullptr)
{
    Json o = {{"id", "o1"}, {"nom", "Groupe"}};
    if (role)
        o["mon_role"] = role;
    if (!permissions.is_null())
        o["permissions"] = permissions;
    if (!limites.is_null())
        o["limites"] = limites;
    return o;
}

} // namespace

// Calls the rights functions directly, without a server. The sentences they would show go through
// the messenger that init replaces, and m_messages collects them, so a test compares both the yes
// or no and the exact text.
class TestEquipe : public QObject
{
    Q_OBJECT

    QStringList m_messages;

private slots:
    void init()
    {
        m_messages.clear();
        // The messenger captures this object, so cleanup puts an empty one back. Qt Test runs init
        // before each data row too, which is why a row starts with an empty list.
        equipe::definirMessager([this](QObject *, const QString &t) { m_messages << t; });
    }
    void cleanup()
    {
        equipe::definirMessager({});
        // limites fixes the clock; without this the tests after it would run at that fixed moment.
        Horloge::reel();
    }

    // The table as the organisation's rules describe it, written out here
    // independently of the code's own data.
    void tableIntegree_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("titulaires"); // pres, secr, tres, agent, lect, part
        QTest::newRow("reunion") << "reunion"
                                 << "111100";
        QTest::newRow("epargne") << "epargne"
                                 << "111100";
        QTest::newRow("retrait") << "retrait"
                                 << "111100";
        QTest::newRow("remboursement") << "remboursement"
                                       << "111100";
        QTest::newRow("depense") << "depense"
                                 << "111100";
        QTest::newRow("transfert") << "transfert"
                                   << "111100";
        QTest::newRow("membres") << "membres"
                                 << "110000";
        QTest::newRow("credit") << "credit"
                                << "101000";
        QTest::newRow("caisse") << "caisse"
                                << "101000";
        QTest::newRow("reglages") << "reglages"
                                  << "100000";
        // None of the six roles holds this right; the owner gets it through the separate check in
        // tableIntegree.
        QTest::newRow("equipe") << "equipe"
                                << "000000";
        QTest::newRow("annuler") << "annuler"
                                 << "111000";
        QTest::newRow("valider") << "valider"
                                 << "101000";
        QTest::newRow("gerer_org") << "gerer_org"
                                   << "000000";
        QTest::newRow("rapports") << "rapports"
                                  << "111111";
        // An action the table doesn't know is refused to the six roles, yet tableIntegree still
        // expects the owner to have it: the owner's yes needs no row.
        QTest::newRow("hors table") << "inconnue"
                                    << "000000";
    }
    void tableIntegree()
    {
        QFETCH(QString, action);
        QFETCH(QString, titulaires);
        // The order must match the digits of the titulaires column: "101000" for credit reads yes
        // for the president, no for the secretary, yes for the treasurer and no for the last
        // three.
        static const char *rolesTable[] = {"president", "secretaire", "tresorier", "agent", "lecteur", "partenaire"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(equipe::peut(org(rolesTable[i]), action), titulaires[i] == QLatin1Char('1'));
        QVERIFY(equipe::peut(org("proprietaire"), action));
        QVERIFY(equipe::peut(org(nullptr), action)); // no role: the owner
        // A role key outside the known ones gets nothing, not even rapports, which the six roles
        // all hold.
        QVERIFY(!equipe::peut(org("role_inconnu"), action));
    }

    void rolePerso_data()
    {
        QTest::addColumn<QString>("permissions"); // JSON
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("attendu");
        QTest::newRow("vrai") << R"({"depense": true})"
                              << "depense" << true;
        QTest::newRow("faux") << R"({"depense": false})"
                              << "depense" << false;
        // A JSON true grants, while the text "true" and the number 1 do not: a badly typed
        // permission closes rather than opens.
        QTest::newRow("texte true") << R"({"depense": "true"})"
                                    << "depense" << false;
        QTest::newRow("nombre 1") << R"({"depense": 1})"
                                  << "depense" << false;
        QTest::newRow("absente") << R"({})"
                                 << "depense" << false;
        // Permissions that are not an object grant nothing, and reading them must not throw.
        QTest::newRow("pas une carte") << R"("tout")"
                                       << "depense" << false;
        // For a custom role, transfert is decided by the caisse permission: this row has no
        // transfert key and passes, the next has transfert alone and is refused.
        QTest::newRow("transfert suit caisse") << R"({"caisse": true})"
                                               << "transfert" << true;
        QTest::newRow("transfert sans caisse") << R"({"transfert": true})"
                                               << "transfert" << false;
        QTest::newRow("equipe") << R"({"equipe": true})"
                                << "equipe" << true;
    }
    void rolePerso()
    {
        QFETCH(QString, permissions);
        QFETCH(QString, action);
        QFETCH(bool, attendu);
        QCOMPARE(equipe::peut(org("perso", json::decoder(permissions)), action), attendu);
    }

    void sections_data()
    {
        // visibles and cachees are samples: a section named in neither column is not judged by
        // that row.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<QString>("visibles");
        QTest::addColumn<QString>("cachees");
        QTest::newRow("proprietaire") << "proprietaire"
                                      << "{}"
                                      << "equipe,bailleurs,modules"
                                      << "";
        QTest::newRow("agent") << "agent"
                               << "{}"
                               << "equipe,modules,caisse"
                               << "bailleurs";
        QTest::newRow("lecteur") << "lecteur"
                                 << "{}"
                                 << "reglages"
                                 << "bailleurs";
        QTest::newRow("partenaire") << "partenaire"
                                    << "{}"
                                    << "membres"
                                    << "bailleurs";
        QTest::newRow("president") << "president"
                                   << "{}"
                                   << "bailleurs"
                                   << "";
        QTest::newRow("secretaire") << "secretaire"
                                    << "{}"
                                    << "bailleurs"
                                    << "";
        QTest::newRow("tresorier") << "tresorier"
                                   << "{}"
                                   << "bailleurs"
                                   << "";
        // An unknown role still sees the equipe section, although tableIntegree refuses such a
        // role the actions it lists: seeing a section and being allowed to act are separate
        // answers.
        QTest::newRow("inconnu") << "autre"
                                 << "{}"
                                 << "equipe"
                                 << "bailleurs";
        QTest::newRow("perso credit") << "perso"
                                      << R"({"credit": true})"
                                      << "membres,credits"
                                      << "epargne,equipe,caisse";
        QTest::newRow("perso depense") << "perso"
                                       << R"({"depense": true})"
                                       << "cas_sociaux,caisse,devises"
                                       << "reglages,equipe";
        QTest::newRow("perso reglages") << "perso"
                                        << R"({"reglages": true})"
                                        << "cas_sociaux,reglages,modules"
                                        << "equipe";
        QTest::newRow("perso rapports")
            << "perso"
            << R"({"rapports": true})"
            << "reunions,membres,epargne,credits,caisse,devises,journal,archive,situation,alertes,cloture,bailleurs,performance,tableau"
            << "cas_sociaux,reglages,modules,equipe";
        // The equipe permission does not open the equipe section, and a section name the code
        // doesn't know stays hidden even with four permissions granted.
        QTest::newRow("perso tout") << "perso"
                                    << R"({"rapports": true, "reglages": true, "depense": true, "equipe": true})"
                                    << "modules"
                                    << "equipe,inconnue";
        // As in rolePerso, the text "true" is no grant. visibles is empty here, and SkipEmptyParts
        // then yields nothing to check instead of one empty name.
        QTest::newRow("perso texte") << "perso"
                                     << R"({"rapports": "true"})"
                                     << ""
                                     << "situation,membres";
    }
    void sections()
    {
        QFETCH(QString, role);
        QFETCH(QString, permissions);
        QFETCH(QString, visibles);
        QFETCH(QString, cachees);
        const Json o = org(u8(role).c_str(), json::decoder(permissions));
        // One row checks several sections, so QVERIFY2 prints the name of the one that failed.
        for (const QString &s : visibles.split(',', Qt::SkipEmptyParts))
            QVERIFY2(equipe::voit(o, s), qPrintable(s));
        for (const QString &s : cachees.split(',', Qt::SkipEmptyParts))
            QVERIFY2(!equipe::voit(o, s), qPrintable(s));
    }

    void nomDuRole()
    {
        QCOMPARE(equipe::nomMonRole(org(nullptr)), QStringLiteral("Propriétaire"));
        QCOMPARE(equipe::nomMonRole(org("tresorier")), QStringLiteral("Trésorier(ère)"));
        QCOMPARE(equipe::nomMonRole(org("perso")), QStringLiteral("Rôle sur mesure"));
        Json p = org("perso");
        p["role_nom"] = "Caissière du marché";
        QCOMPARE(equipe::nomMonRole(p), QStringLiteral("Caissière du marché"));
        // A role key without a known label is shown as it stands.
        QCOMPARE(equipe::nomMonRole(org("auditeur")), QStringLiteral("auditeur"));
        // Here mon_role is present but null, which must read like a missing key: the owner.
        Json nul = org(nullptr);
        nul["mon_role"] = nullptr;
        QCOMPARE(equipe::monRole(nul), QStringLiteral("proprietaire"));
    }

    void verifierDroitMessage()
    {
        // A granted right sends no message. A refusal returns false and sends one sentence,
        // carrying the role's displayed name and not its key.
        QVERIFY(equipe::verifierDroit(nullptr, org("tresorier"), "credit"));
        QVERIFY(m_messages.isEmpty());
        QVERIFY(!equipe::verifierDroit(nullptr, org("agent"), "credit"));
        QCOMPARE(m_messages,
            QStringList{QStringLiteral(
                "Ton rôle (Agent de terrain) ne permet pas cette action. Demande au propriétaire de l'organisation.")});
    }

    void limites_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("limites");
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<double>("montant");
        QTest::addColumn<QString>("message"); // empty: passes
        const QDateTime vendredi(QDate(2024, 5, 10), QTime(12, 0));
        const QDateTime samedi(QDate(2024, 5, 11), QTime(10, 0));
        const QString plafond = R"({"plafonds": {"CDF": {"operation": 50000, "jour": 200000}}})";
        // The ceiling is inclusive: 50000 passes, and the next row's 50000.01 is refused.
        QTest::newRow("plafond égal") << "perso" << plafond << vendredi << "CDF" << 50000.0 << "";
        QTest::newRow("plafond dépassé")
            << "perso" << plafond << vendredi << "CDF" << 50000.01
            << "Montant au-dessus de ton plafond par opération (50000 CDF). Demande au propriétaire.";
        // A currency without a ceiling of its own is not limited: the 50000 set for CDF says
        // nothing about USD.
        QTest::newRow("autre devise") << "perso" << plafond << vendredi << "USD" << 1e9 << "";
        // A ceiling written as text is ignored, not read as 10, and so are plafonds that are not
        // an object. Malformed limits let the operation through, whereas malformed permissions
        // refuse it.
        QTest::newRow("plafond texte") << "perso"
                                       << R"({"plafonds": {"CDF": {"operation": "10"}}})" << vendredi << "CDF" << 1e9
                                       << "";
        QTest::newRow("plafonds malformés") << "perso"
                                            << R"({"plafonds": [1, 2]})" << vendredi << "CDF" << 1e9 << "";
        // 10:00 lies between 7 and 18, so the refusal comes from the day alone: Saturday is 6 and
        // jours stops at 5.
        QTest::newRow("samedi hors jours")
            << "perso"
            << R"({"heure_debut": 7, "heure_fin": 18, "jours": [1, 2, 3, 4, 5]})" << samedi << "CDF" << 1.0
            << "En dehors de tes heures de service (Service : 7 h – 18 h, lun, mar, mer, jeu, ven). Demande au propriétaire.";
        // Limits don't bind a built-in role: the treasurer passes on a day outside jours and far
        // above a ceiling of 1, two things that stop a custom role in the rows above.
        QTest::newRow("rôle intégré avec limites")
            << "tresorier"
            << R"({"jours": [1], "plafonds": {"CDF": {"operation": 1}}})" << samedi << "CDF" << 1e9 << "";
    }
    void limites()
    {
        QFETCH(QString, role);
        QFETCH(QString, limites);
        QFETCH(QDateTime, moment);
        QFETCH(QString, devise);
        QFETCH(double, montant);
        QFETCH(QString, message);
        // verifierLimites takes no moment, so the row's moment goes in through the program's
        // clock, which must be set before the call.
        Horloge::fixer(moment);
        const bool passe = equipe::verifierLimites(
            nullptr, org(u8(role).c_str(), Json::object(), json::decoder(limites)), devise, montant);
        QCOMPARE(passe, message.isEmpty());
        // The whole list is compared, so a refusal must send exactly one message and a pass none.
        QCOMPARE(m_messages, message.isEmpty() ? QStringList{} : QStringList{message});
    }

    void messageErreur()
    {
        // A Refus keeps its own sentence, whether handed over as an object or inside an
        // exception_ptr, while a network error's inner text ("refus") gives way to the general
        // offline sentence.
        QCOMPARE(horsligne::lisible(Refus(QStringLiteral("Cette personne a déjà un rôle."))),
            QStringLiteral("Cette personne a déjà un rôle."));
        QCOMPARE(horsligne::lisible(std::make_exception_ptr(Refus(QStringLiteral("Non.")))), QStringLiteral("Non."));
        const ErreurReseau reseau(QStringLiteral("refus"), ErreurReseau::Genre::Refus);
        QCOMPARE(horsligne::lisible(reseau),
            QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu."));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestEquipe)
#include "tst_equipe.moc"
