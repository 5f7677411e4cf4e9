// The role editor's decisions: the checks and the row of a save, what an
// existing role fills in, templates, the "reste visible" notice, the count
// of holders and the sentences for the server's refusals.
#include "support/json_test.h"
#include "team/role_edition.h"

#include <QtTest>

namespace {

// A JSON value from a literal.

roles::EtatRole etat(const QString &nom = QStringLiteral("Caissier"))
{
    // Only the name is set; the rest keeps the defaults of EtatRole, which ligneEnregistree()
    // shows to be seven days, no hours and no ceilings.
    roles::EtatRole e;
    e.nom = nom;
    return e;
}

// Looks a template up by name so that the tests do not depend on its position. The result is -1
// when the name is absent and must be checked before it is used as an index.
int indexModele(const QString &nom)
{
    for (int i = 0; i < roles::modeles().size(); ++i)
        if (roles::modeles()[i].nom == nom)
            return i;
    return -1;
}

} // namespace

// There is no shared state: each function builds its own EtatRole or JSON and calls the functions
// of roles directly, without server or storage.
class TestRoleEdition : public QObject
{
    Q_OBJECT
private slots:
    void verifications_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<int>("debut"); // -1: hours off
        QTest::addColumn<int>("fin");
        QTest::addColumn<QList<int>>("jours");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("jour");
        QTest::addColumn<QString>("erreur");
        // Days are numbered from 1 for Monday to 7 for Sunday.
        const QList<int> tous{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("une lettre") << "A" << -1 << 0 << tous << ""
                                    << ""
                                    << "Donne un nom au rôle (au moins 2 lettres).";
        // The spaces around the name are accepted, and two letters are enough.
        QTest::newRow("deux lettres") << " Ab " << -1 << 0 << tous << ""
                                      << ""
                                      << "";
        // Equal hours are refused when saving.
        QTest::newRow("8 à 8") << "Ab" << 8 << 8 << tous << ""
                               << ""
                               << "L'heure de début et l'heure de fin doivent être différentes.";
        // A start later than the end is valid: the service runs past midnight.
        QTest::newRow("22 à 6") << "Ab" << 22 << 6 << tous << ""
                                << ""
                                << "";
        QTest::newRow("aucun jour") << "Ab" << -1 << 0 << QList<int>{} << ""
                                    << ""
                                    << "Choisis au moins un jour de service.";
        // The daily ceiling of 50000 is below the 100000 allowed for one operation, so it is
        // refused. The comparison needs both fields, since either one may be left empty.
        QTest::newRow("jour sous opération")
            << "Ab" << -1 << 0 << tous << "100000"
            << "50000"
            << "En CDF, le plafond par opération ne peut pas dépasser le plafond par jour.";
        // Zero is refused while an empty field is accepted: no ceiling is written as nothing, not
        // as 0.
        QTest::newRow("zéro") << "Ab" << -1 << 0 << tous << "0"
                              << ""
                              << "Plafond par opération en CDF : écris un montant positif (ou laisse vide).";
        QTest::newRow("négatif par jour") << "Ab" << -1 << 0 << tous << ""
                                          << "-5"
                                          << "Plafond par jour en CDF : écris un montant positif (ou laisse vide).";
        QTest::newRow("lettres") << "Ab" << -1 << 0 << tous << "cent"
                                 << ""
                                 << "Plafond par opération en CDF : écris un montant positif (ou laisse vide).";
        // The space groups thousands and the comma marks decimals, so this reads as 1500.5, which
        // is under the daily 2000 and passes.
        QTest::newRow("milliers et virgule") << "Ab" << -1 << 0 << tous << "1 500,5"
                                             << "2000"
                                             << "";
    }
    void verifications()
    {
        QFETCH(QString, nom);
        QFETCH(int, debut);
        QFETCH(int, fin);
        QFETCH(QList<int>, jours);
        QFETCH(QString, operation);
        QFETCH(QString, jour);
        QFETCH(QString, erreur);
        roles::EtatRole e = etat(nom);
        // A negative start in the data row means that hours are off, and the default start and end
        // are then left alone.
        e.heures = debut >= 0;
        if (e.heures) {
            e.debut = debut;
            e.fin = fin;
        }
        e.jours = QSet<int>(jours.begin(), jours.end());
        // The single ceiling is in CDF, which is why the expected sentences name that currency.
        e.plafonds = {roles::Plafond{QStringLiteral("CDF"), operation, jour}};
        const roles::LigneRole r = roles::ligneRole(e, QStringLiteral("o1"));
        QCOMPARE(r.erreur, erreur);
        // A result carries either an error or a row, never both: the row is null exactly when
        // there is a message.
        QCOMPARE(r.ligne.is_null(), !erreur.isEmpty());
    }

    void ligneEnregistree()
    {
        // One state that gathers the clean-ups done on saving: spaces around the name, a blank
        // description, an unknown right, an empty currency and days out of order.
        roles::EtatRole e = etat(QStringLiteral("  Caissier du marché "));
        e.description = QStringLiteral("   ");
        e.droits = {QStringLiteral("caisse"), QStringLiteral("voir_caisse"), QStringLiteral("inconnu")};
        e.plafonds = {roles::Plafond{QStringLiteral("CDF"), QStringLiteral("100000"), QString()},
            roles::Plafond{QStringLiteral("USD"), QString(), QString()},
            roles::Plafond{QStringLiteral("EUR"), QStringLiteral("1 500,5"), QStringLiteral("3000")}};
        e.heures = true;
        e.debut = 22;
        e.fin = 6;
        e.jours = {5, 1, 3};
        const Json l = roles::ligneRole(e, QStringLiteral("o1")).ligne;
        QCOMPARE(json::texte(l, "nom"), QStringLiteral("Caissier du marché"));
        // A description made only of spaces is saved as null, not as an empty string.
        QVERIFY(l["description"].is_null());
        // The saved map has one entry for each known right, true or false, so a right that is not
        // granted is written as false and not left out. The unknown key is dropped.
        QCOMPARE(l["permissions"].size(), size_t(roles::clesDroits().size()));
        QVERIFY(l["permissions"]["caisse"].get<bool>());
        QVERIFY(!l["permissions"]["reunion"].get<bool>());
        QVERIFY(!l["permissions"].contains("inconnu"));
        const Json limites = l["limites"];
        // An empty daily field leaves only the per-operation ceiling; a
        // currency with neither is left out.
        QCOMPARE(limites["plafonds"], J(R"({"CDF":{"operation":100000.0},"EUR":{"operation":1500.5,"jour":3000.0}})"));
        QCOMPARE(limites["heure_debut"].get<int>(), 22);
        QCOMPARE(limites["heure_fin"].get<int>(), 6);
        // The days were given as 5, 1, 3 and are saved in ascending order.
        QCOMPARE(limites["jours"], J("[1,3,5]"));
        // The state never set a zone, so this is the default one, saved along with the hours.
        QCOMPARE(json::texte(limites, "fuseau"), QStringLiteral("Africa/Lubumbashi"));

        // All seven days and no hours: neither is saved.
        const Json tous = roles::ligneRole(etat(), QStringLiteral("o1")).ligne["limites"];
        QVERIFY(!tous.contains("jours") && !tous.contains("heure_debut") && !tous.contains("plafonds"));
    }

    void ouverture()
    {
        // A stored role with irregular values: a null description, a right holding text, a decimal
        // hour, an unknown zone and ceilings with a null or missing half. Opening it must give a
        // state that can be edited, not an error.
        const Json role = J(R"({"id":"r1","nom":"Agent","description":null,
            "permissions":{"epargne":true,"voir_epargne":true,"reunion":false,"credit":"oui"},
            "limites":{"heure_debut":7.9,"heure_fin":18,"jours":[1,2],"fuseau":"inconnu",
                       "plafonds":{"CDF":{"operation":100000,"jour":null},"USD":{"jour":2.5}}}})");
        const roles::EtatRole e = roles::etatDe(role);
        QCOMPARE(e.nom, QStringLiteral("Agent"));
        QCOMPARE(e.description, QString());
        // Only a boolean true grants a right: "reunion" is false and "credit" holds the text
        // "oui", so both are left out.
        QCOMPARE(e.droits, (roles::Droits{"epargne", "voir_epargne"}));
        QVERIFY(e.heures);
        // The stored 7.9 is cut to 7, not rounded to 8.
        QCOMPARE(e.debut, 7);
        QCOMPARE(e.fin, 18);
        QCOMPARE(e.jours, (QSet<int>{1, 2}));
        // A zone that is not recognised is replaced by the default.
        QCOMPARE(e.fuseau, QStringLiteral("Africa/Lubumbashi"));
        QCOMPARE(e.plafonds.size(), 2);
        // Ceilings come back as text for the input fields: a whole amount has no decimals, a null
        // or absent one is empty, and 2.5 keeps its point.
        QCOMPARE(e.plafonds[0].operation, QStringLiteral("100000"));
        QCOMPARE(e.plafonds[0].jour, QString());
        QCOMPARE(e.plafonds[1].jour, QStringLiteral("2.5"));

        // Currencies: the table's, then those with a ceiling; without table the reference.
        QCOMPARE(roles::devisesAffichees(QStringList{"CDF", "EUR"}, e, "CDF"), (QStringList{"CDF", "EUR", "USD"}));
        // Without a currency table, the ceilings add nothing: the state has them in CDF and USD,
        // yet only the reference is shown, or CDF when the reference is empty.
        QCOMPARE(roles::devisesAffichees(std::nullopt, e, ""), QStringList{"CDF"});
        QCOMPARE(roles::devisesAffichees(std::nullopt, e, "USD"), QStringList{"USD"});
    }

    void modeles()
    {
        const int agent = indexModele(QStringLiteral("Agent de collecte"));
        QVERIFY(agent >= 0);
        // The name is left empty so that the template may fill it, and the zone set next differs
        // from the default so that a reset would be noticed.
        roles::EtatRole e = etat(QString());
        e.fuseau = QStringLiteral("Africa/Kinshasa");
        roles::appliquerModele(e, roles::modeles()[agent]);
        QCOMPARE(e.nom, QStringLiteral("Agent de collecte"));
        QCOMPARE(e.description, roles::modeles()[agent].description);
        // Checks that these rights are present, reads included, without forbidding others. The
        // second argument of QVERIFY2 names the missing right on failure.
        for (const char *d : {"reunion", "epargne", "remboursement", "voir_reunions", "voir_epargne", "voir_credits"})
            QVERIFY2(e.droits.contains(QString::fromLatin1(d)), d);
        QVERIFY(e.heures);
        QCOMPARE(e.debut, 7);
        QCOMPARE(e.fin, 18);
        QCOMPARE(e.jours, (QSet<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(e.fuseau, QStringLiteral("Africa/Kinshasa")); // untouched

        // Another template replaces a template's name, never a typed one.
        const int autre = agent == 0 ? 1 : 0;
        // At this point the name is still the one set by the first template, so it counts as
        // untouched and is replaced.
        roles::appliquerModele(e, roles::modeles()[autre]);
        QCOMPARE(e.nom, roles::modeles()[autre].nom);
        // A template without days stands for the whole week, so applying it selects all seven and
        // does not keep the six of the previous template.
        QCOMPARE(e.jours.size(), roles::modeles()[autre].jours.isEmpty() ? 7 : roles::modeles()[autre].jours.size());
        // This name belongs to no template, so it is taken as typed by the user and must survive.
        e.nom = QStringLiteral("Mon rôle");
        roles::appliquerModele(e, roles::modeles()[agent]);
        QCOMPARE(e.nom, QStringLiteral("Mon rôle"));
    }

    void resteVisible()
    {
        // "Membres" to none while "Réunions" may write: Membres stays visible.
        roles::Droits d;
        // The rubrics are taken by position: 0 is "Réunions" and 1 is "Membres". Level 2 is
        // writing, 1 reading and 0 no access.
        roles::definirNiveau(d, roles::rubriques()[0], 2);
        roles::definirNiveau(d, roles::rubriques()[1], 0);
        // Level 0 was asked for, but the right to hold meetings implies reading the members, which
        // brings the level back to 1.
        QCOMPARE(roles::niveauRubrique(roles::rubriques()[1], d), 1);
        QCOMPARE(roles::resteVisible(roles::rubriques()[1], d, 0).value_or(QString()),
            QStringLiteral("« Membres » reste visible : une autre rubrique ouverte en a besoin."));
        // The level asked for, 2, is the level obtained, so there is no notice.
        QVERIFY(!roles::resteVisible(roles::rubriques()[0], d, 2));
    }

    void porteursEtErreurs()
    {
        const Json equipe = J(R"([{"role_perso_id":"r1","statut":"actif"},{"role_perso_id":"r1","statut":"suspendu"},
                                              {"role_perso_id":"r2"},{"role":"tresorier"}])");
        // The suspended member counts as a holder too: both entries with "r1" are counted,
        // whatever their status.
        QCOMPARE(roles::porteurs(equipe, QStringLiteral("r1")), 2);
        // An empty id matches nobody, even though the last member has no "role_perso_id" at all.
        QCOMPARE(roles::porteurs(equipe, QString()), 0);
        QCOMPARE(roles::refusPorteurs(2),
            QStringLiteral("Ce rôle est attribué à 2 personne(s). Donne-leur d'abord un autre rôle."));

        // The general sentence, returned unchanged when the server's message is not recognised.
        const QString l = QStringLiteral("phrase générale");
        QCOMPARE(roles::erreurEnregistrement("relation \"roles_org\" does not exist", l),
            QStringLiteral(
                "Le serveur n'a pas encore les rôles sur mesure : exécute d'abord le script SQL v0.16 dans Supabase."));
        QCOMPARE(roles::erreurEnregistrement("PGRST205 roles_org", l).contains(QStringLiteral("v0.16")), true);
        QCOMPARE(roles::erreurEnregistrement("duplicate key value (23505)", l),
            QStringLiteral("Un rôle porte déjà ce nom."));
        // Without the table's name, "does not exist" is not enough to conclude that the custom
        // roles are missing, so the general sentence is kept.
        QCOMPARE(roles::erreurEnregistrement("does not exist", l), l);
        QCOMPARE(roles::erreurSuppression("violates foreign key constraint", l),
            QStringLiteral("Ce rôle est encore attribué à quelqu'un. Donne-lui d'abord un autre rôle."));
        // The code alone is recognised as well as the wording: 23503 is PostgreSQL's foreign key
        // violation, and 23505 above its unique violation.
        QCOMPARE(roles::erreurSuppression("23503", l).startsWith(QStringLiteral("Ce rôle est encore")), true);
        QCOMPARE(roles::erreurSuppression("délai dépassé", l), l);
        QCOMPARE(roles::texteMontant(100000), QStringLiteral("100000"));
        QCOMPARE(roles::texteMontant(1500.5), QStringLiteral("1500.5"));
    }
};

QTEST_GUILESS_MAIN(TestRoleEdition)
#include "tst_role_edition.moc"
