// The team page's decisions (access states, lines, names, options, the
// changes each action sends, the invitation's checks), a person's activity,
// and the page's backend calls against the local test server: the role
// change clears the custom role (and still works on a schema without that
// column), an update or delete that touches nothing is refused, and a new
// code falls back to the older procedure.

#include "support/json_test.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "platform/backend.h"
#include "platform/db.h"
#include "support/environnement.h"
#include "support/principal.h"
#include "support/serveur_test.h"
#include "team/activite.h"
#include "team/equipe_liste.h"

#include <QtTest>

namespace {

// The id shared by the seeded rows and the invitation parameters.
const QString kOrg = QStringLiteral("o1");

// A moment as the server stores it: UTC ISO 8601.
QString iso(const QDateTime &d)
{
    // The milliseconds matter: cut to the second, an end equal to now would fall up to 999 ms
    // before it, and the "fin égale à maintenant" row of acces would read as over.
    return d.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// Two kinds of tests share this class: those of pure functions, which pass JSON rows and a moment,
// and those that begin with connecte and go through a signed-in backend to the local server. The
// latter judge both the rows left on the server and the requests it logged.
class TestEquipeListe : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementTest> m_env;
    // Stays null in the tests that don't call connecte; cleanup relies on that to know whether a
    // backend was installed.
    std::unique_ptr<ServeurTest> m_serveur;

    // Starts the server, installs a backend on its settings, signs in and seeds what the backend
    // tests act on: one organisation, the custom role r1 and the line e1, Bea, active with an
    // account and holding r1. The account must exist before the sign-in, and its id makes the
    // signed-in person the organisation's owner.
    void connecte()
    {
        m_serveur = std::make_unique<ServeurTest>();
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        const QString uid = m_serveur->creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        m_serveur->semer("organisations", Json{{"id", u8(kOrg)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(uid)}});
        m_serveur->semer("roles_org", Json{{"id", "r1"}, {"organisation_id", u8(kOrg)}, {"nom", "Caissier"}});
        // e1 begins with a custom role, an active status and a user_id, so that a test can see
        // each of them being cleared or kept.
        m_serveur->semer("equipe_org",
            Json{{"id", "e1"}, {"organisation_id", u8(kOrg)}, {"nom", "Bea"}, {"role", "perso"},
                {"role_perso_id", "r1"}, {"statut", "actif"}, {"user_id", "u-bea"}});
    }

private slots:
    // The environment is rebuilt for each test and each data row, so nothing carries over from one
    // to the next.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup()
    {
        // Undone in the reverse order of the set-up: the backend goes before the server it talks
        // to, and the environment last.
        if (m_serveur) {
            Backend::installer(nullptr);
            m_serveur.reset();
        }
        m_env.reset();
    }

    // The end of access decides before the status; an end equal to now is
    // still open.
    void acces_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<qint64>("finDans"); // seconds from now; LLONG_MIN: no end
        QTest::addColumn<QString>("appareil");
        QTest::addColumn<QString>("etat");
        QTest::addColumn<QString>("icone");
        // Stands for a line without expire_le. acces tests for it before computing a date, since
        // it is no offset to hand to addSecs.
        const qint64 sansFin = std::numeric_limits<qint64>::min();
        QTest::newRow("actif terminé") << "actif" << qint64(-1) << ""
                                       << "accès terminé"
                                       << "timer_off";
        // The status alone would say "suspendu"; an end one day past takes its place, in the text
        // as in the icon.
        QTest::newRow("suspendu terminé") << "suspendu" << qint64(-86400) << ""
                                          << "accès terminé"
                                          << "timer_off";
        QTest::newRow("invité terminé") << "invite" << qint64(-60) << ""
                                        << "accès terminé"
                                        << "timer_off";
        // The comparison is strict: an end at this very moment still leaves the access open, while
        // one second earlier closes it in the first row.
        QTest::newRow("fin égale à maintenant") << "actif" << qint64(0) << ""
                                                << "actif"
                                                << "person";
        // For an active access the icon follows the device: a browser gives "public", where the
        // row above, without a device, gives "person".
        QTest::newRow("actif navigateur") << "actif" << sansFin << "Navigateur Firefox"
                                          << "actif"
                                          << "public";
        // An end still to come leaves the status to decide, and acces expects the end line to show
        // for a suspended person too.
        QTest::newRow("suspendu") << "suspendu" << qint64(3600) << ""
                                  << "suspendu"
                                  << "block";
        QTest::newRow("invité") << "invite" << sansFin << ""
                                << "invitation envoyée, pas encore utilisée"
                                << "key";
        // An empty status is read as an invitation still waiting, not as an active access.
        QTest::newRow("statut inconnu") << "" << sansFin << ""
                                        << "invitation envoyée, pas encore utilisée"
                                        << "key";
    }
    void acces()
    {
        QFETCH(QString, statut);
        QFETCH(qint64, finDans);
        QFETCH(QString, appareil);
        QFETCH(QString, etat);
        QFETCH(QString, icone);
        // One reading of the clock serves for the row's end and for the calls below. With a second
        // reading, the zero offset would already lie in the past.
        const QDateTime maintenant = Horloge::maintenant();
        Json l = Json{{"id", "e1"}, {"role", "tresorier"}, {"statut", u8(statut)}, {"appareil", u8(appareil)}};
        if (finDans != std::numeric_limits<qint64>::min())
            l["expire_le"] = u8(iso(maintenant.addSecs(finDans)));
        const QString sous = equipe::sousTitre(l, Json::array(), maintenant);
        // The first line alone holds the role and the state; the device and the dates follow on
        // lines of their own.
        QCOMPARE(sous.section(QLatin1Char('\n'), 0, 0), QStringLiteral("Trésorier(ère) · ") + etat);
        QCOMPARE(equipe::iconeAcces(l, maintenant), icone);
        // An access that is over shows no end line.
        QCOMPARE(sous.contains(QStringLiteral("Accès jusqu'au ")),
            finDans >= 0 && finDans != std::numeric_limits<qint64>::min());
    }

    void lignesDuSousTitre()
    {
        // The text expected below shows the end of access, so it holds while this clock stands no
        // later than 3 June 2024, 08:05.
        const QDateTime maintenant = Horloge::maintenant();
        const QDateTime fin(QDate(2024, 6, 3), QTime(8, 5));
        // The custom role id matches nothing in the empty roles list, so the general label "Rôle
        // sur mesure" is expected in place of a name.
        Json l = J(R"({"role": "perso", "role_perso_id": "gone", "statut": "invite", "appareil": "Téléphone 3F2A91"})");
        // The moments are built in local time, stored in UTC by iso and shown in local time again,
        // so the expected hours don't depend on the machine's time zone.
        l["derniere_activite"] = u8(iso(QDateTime(QDate(2024, 5, 9), QTime(17, 30))));
        l["expire_le"] = u8(iso(fin));
        l["code_expire_le"] = u8(iso(QDateTime(QDate(2024, 5, 17), QTime(9, 0))));
        QCOMPARE(equipe::sousTitre(l, Json::array(), maintenant),
            QStringLiteral("Rôle sur mesure · invitation envoyée, pas encore utilisée\nTéléphone 3F2A91\n"
                           "Dernière opération : 09/05/2024 17:30\nAccès jusqu'au 03/06/2024 08:05\n"
                           "Code valable jusqu'au 17/05/2024 09:00"));
        // The code's end shows only while the invitation waits.
        l["statut"] = "actif";
        QVERIFY(!equipe::sousTitre(l, Json::array(), maintenant).contains(QStringLiteral("Code valable")));
        // A date that can't be read, or is null, gives an empty text and no error.
        QCOMPARE(equipe::dateHeure(Json("pas une date")), QString());
        QCOMPARE(equipe::dateHeure(Json()), QString());
        // The day and the month are padded to two digits, the year is not: 987 stays "987".
        QCOMPARE(equipe::dateHeure(Json(u8(iso(QDateTime(QDate(987, 1, 2), QTime(3, 4)))))),
            QStringLiteral("02/01/987 03:04"));
        // An unreadable end counts as no end: the access stays open.
        QCOMPARE(equipe::acces(J(R"({"statut": "actif", "expire_le": "bientôt"})"), maintenant), equipe::Acces::Actif);
    }

    // The rows go down the order of preference: the line's own name, the account's name found
    // through user_id, the e-mail, then "Membre".
    void noms_data()
    {
        QTest::addColumn<QString>("ligne");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("nom") << R"({"nom": "Awa", "user_id": "u1", "email": "a@b.cd"})"
                             << "Awa";
        // An empty name counts as none, so the lookup of u1 in the names map decides.
        QTest::newRow("nom du compte") << R"({"nom": "", "user_id": "u1", "email": "a@b.cd"})"
                                       << "Awa Kasongo";
        // u2 is not in the names map, so the search goes on to the e-mail.
        QTest::newRow("e-mail") << R"({"user_id": "u2", "email": "a@b.cd"})"
                                << "a@b.cd";
        QTest::newRow("Membre") << R"({"user_id": null})"
                                << "Membre";
    }
    void noms()
    {
        QFETCH(QString, ligne);
        QFETCH(QString, attendu);
        const Json noms = J(R"({"u1": "Awa Kasongo"})");
        QCOMPARE(equipe::nomDe(json::decoder(ligne), noms), attendu);
        // A names map that is not a map counts as empty.
        if (attendu != QLatin1String("Awa Kasongo"))
            QCOMPARE(equipe::nomDe(json::decoder(ligne), Json("x")), attendu);
    }

    void rolesEtProprietaire()
    {
        const Json roles = J(R"([{"id": "r1", "nom": "Caissier"}, {"id": "r2", "nom": ""}])");
        QCOMPARE(equipe::roleDe(J(R"({"role": "perso", "role_perso_id": "r1"})"), roles), QStringLiteral("Caissier"));
        // r2 exists with an empty name and r9, below, doesn't exist at all: both fall back to the
        // same general label.
        QCOMPARE(
            equipe::roleDe(J(R"({"role": "perso", "role_perso_id": "r2"})"), roles), QStringLiteral("Rôle sur mesure"));
        QCOMPARE(
            equipe::roleDe(J(R"({"role": "perso", "role_perso_id": "r9"})"), roles), QStringLiteral("Rôle sur mesure"));
        // A built-in role ignores a leftover custom role id.
        QCOMPARE(equipe::roleDe(J(R"({"role": "agent", "role_perso_id": "r1"})"), roles),
            QStringLiteral("Agent de terrain"));
        // An unknown role key is shown as it stands, not hidden behind a general word.
        QCOMPARE(equipe::roleDe(J(R"({"role": "comptable"})"), roles), QStringLiteral("comptable"));
        // A choice in the role list is one text: "perso:" and the role's id for a custom role, the
        // bare key for a built-in one.
        QCOMPARE(equipe::libelleChoix(QStringLiteral("perso:r1"), roles), QStringLiteral("Caissier"));
        QCOMPARE(equipe::libelleChoix(QStringLiteral("perso:r9"), roles), QStringLiteral("Rôle sur mesure"));
        QCOMPARE(equipe::libelleChoix(QStringLiteral("tresorier"), roles), QStringLiteral("Trésorier(ère)"));

        const Json org = J(R"({"proprietaire_id": "u0"})");
        // The name in the map comes first, even for oneself. Without it, the third argument
        // decides: the owner's own id gives "Moi", another id "Propriétaire".
        QCOMPARE(equipe::titreProprietaire(org, J(R"({"u0": "Awa"})"), QStringLiteral("u0")), QStringLiteral("Awa"));
        QCOMPARE(equipe::titreProprietaire(org, Json::object(), QStringLiteral("u0")), QStringLiteral("Moi"));
        QCOMPARE(equipe::titreProprietaire(org, Json::object(), QStringLiteral("u5")), QStringLiteral("Propriétaire"));
    }

    void lignesAvecSurcouche()
    {
        // Four lines go in and two come out: the owner's is not listed, b is among the removed
        // ids, and a and c remain in their order.
        const Json equipe = J(R"([{"id": "p", "role": "proprietaire"}, {"id": "a", "statut": "actif", "user_id": "u1"},
                                  {"id": "b", "statut": "invite"}, {"id": "c", "statut": "suspendu"}])");
        QHash<QString, Json> surcouche;
        // The overlay holds a change laid over the stored line. Its null user_id must replace
        // "u1": a null here is a value, not a missing key.
        surcouche.insert(QStringLiteral("a"), J(R"({"statut": "invite", "user_id": null})"));
        const Json l = equipe::lignesAffichees(equipe, {QStringLiteral("b")}, surcouche);
        QCOMPARE(l.size(), size_t(2));
        QCOMPARE(json::texte(l[0], "id"), QStringLiteral("a"));
        QCOMPARE(json::texte(l[0], "statut"), QStringLiteral("invite"));
        QVERIFY(l[0]["user_id"].is_null());
        QCOMPARE(json::texte(l[1], "id"), QStringLiteral("c"));
        // A key present on both sides takes the second one's value, and the others are kept.
        QCOMPARE(equipe::fusionner(J(R"({"a": 1, "b": 2})"), J(R"({"b": 3})")), J(R"({"a": 1, "b": 3})"));
    }

    void options_data()
    {
        QTest::addColumn<QString>("ligne");
        QTest::addColumn<QString>("cles");
        QTest::addColumn<QString>("code");
        // The fullest menu: droits shows with a role_perso_id and deconnecter with an active
        // access. The next row has role "perso" without an id, and gets no droits.
        QTest::newRow("actif, rôle sur mesure") << R"({"statut": "actif", "role": "perso", "role_perso_id": "r1"})"
                                                << "activite role droits duree code deconnecter suspendre retirer"
                                                << "Nouvel appareil (nouveau lien et code)";
        QTest::newRow("invité") << R"({"statut": "invite", "role": "perso"})"
                                << "activite role duree code suspendre retirer"
                                << "Nouveau lien et nouveau code";
        // A suspended person gets retablir where the others get suspendre, and the code option
        // keeps its "Nouvel appareil" wording.
        QTest::newRow("suspendu") << R"({"statut": "suspendu", "role": "lecteur"})"
                                  << "activite role duree code retablir retirer"
                                  << "Nouvel appareil (nouveau lien et code)";
    }
    void options()
    {
        QFETCH(QString, ligne);
        QFETCH(QString, cles);
        QFETCH(QString, code);
        QStringList vues;
        QString titreCode;
        for (const equipe::OptionMembre &o : equipe::optionsMembre(json::decoder(ligne))) {
            vues << o.cle;
            if (o.cle == QLatin1String("code"))
                titreCode = o.titre;
        }
        // Joined into one text, so the comparison checks the order of the options as well as their
        // presence.
        QCOMPARE(vues.join(QLatin1Char(' ')), cles);
        QCOMPARE(titreCode, code);
    }

    void changements()
    {
        QCOMPARE(equipe::changementRole(QStringLiteral("perso:r1")), J(R"({"role": "perso", "role_perso_id": "r1"})"));
        // The built-in choice carries an explicit null and doesn't leave the key out: an update
        // without the key would keep the old custom role on the row.
        QCOMPARE(
            equipe::changementRole(QStringLiteral("tresorier")), J(R"({"role": "tresorier", "role_perso_id": null})"));
        QCOMPARE(equipe::choixDe(J(R"({"role": "perso", "role_perso_id": "r1"})")).value_or(QString()),
            QStringLiteral("perso:r1"));
        QCOMPARE(equipe::choixDe(J(R"({"role": "agent"})")).value_or(QString()), QStringLiteral("agent"));
        // A line without a role gives no choice at all, rather than an empty one.
        QVERIFY(!equipe::choixDe(J(R"({})")));
        // Restoring: back to waiting without an account, active with one.
        QCOMPARE(equipe::statutRetabli(J(R"({"statut": "suspendu"})")), QStringLiteral("invite"));
        QCOMPARE(equipe::statutRetabli(J(R"({"statut": "suspendu", "user_id": null})")), QStringLiteral("invite"));
        QCOMPARE(equipe::statutRetabli(J(R"({"statut": "suspendu", "user_id": "u1"})")), QStringLiteral("actif"));

        const QDateTime maintenant = QDateTime(QDate(2024, 5, 10), QTime(10, 0), Qt::UTC);
        // No duration means no end, so there is nothing to send as a date.
        QVERIFY(!equipe::finAcces(std::nullopt, maintenant));
        // 365 days are added, not a calendar year. From 10 May 2024 both land on 10 May 2025, as
        // the leap day of 2024 is already past.
        QCOMPARE(*equipe::finAcces(365, maintenant), QStringLiteral("2025-05-10T10:00:00.000Z"));
        QCOMPARE(equipe::messageDuree(std::nullopt), QStringLiteral("Accès sans limite de durée."));
        QCOMPARE(equipe::messageDuree(365), QStringLiteral("Accès valable encore 365 jours."));
    }

    void invitation_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("erreur");
        QTest::addColumn<QString>("envoye"); // p_email sent, "null" for null
        // The spaces around both fields are removed and the e-mail is lower-cased before it is
        // sent.
        QTest::newRow("e-mail nettoyé") << "  Awa  "
                                        << "  Awa@Exemple.CD "
                                        << ""
                                        << "awa@exemple.cd";
        // A field holding nothing but spaces means no e-mail, which is allowed, and null is sent
        // rather than an empty text.
        QTest::newRow("sans e-mail") << "Awa"
                                     << "   "
                                     << ""
                                     << "null";
        // The check asks for a dot in the domain and, in the next row, for a single "@".
        QTest::newRow("sans point") << "Awa"
                                    << "awa@exemple"
                                    << "Adresse e-mail incorrecte (ou laisse la case vide)."
                                    << "";
        QTest::newRow("deux arobases") << "Awa"
                                       << "a@b@c.d"
                                       << "Adresse e-mail incorrecte (ou laisse la case vide)."
                                       << "";
        QTest::newRow("sans nom") << "   "
                                  << "awa@exemple.cd"
                                  << "Indique le nom de la personne."
                                  << "";
    }
    void invitation()
    {
        QFETCH(QString, nom);
        QFETCH(QString, email);
        QFETCH(QString, erreur);
        QFETCH(QString, envoye);
        const equipe::SaisieInvitation s = equipe::verifierInvitation(nom, email);
        QCOMPARE(s.erreur, erreur);
        // A refused entry is never turned into parameters, so the rest has nothing to judge.
        if (!erreur.isEmpty())
            return;
        const QDateTime maintenant = QDateTime(QDate(2024, 5, 10), QTime(10, 0), Qt::UTC);
        const Json p = equipe::parametresInvitation(kOrg, QStringLiteral("tresorier"), s, std::nullopt, maintenant);
        QCOMPARE(json::texte(p, "p_nom"), QStringLiteral("Awa"));
        // enTexte writes a JSON null as "null", which lets one column describe both an address and
        // its absence.
        QCOMPARE(json::enTexte(p["p_email"]), envoye);
        QVERIFY(p["p_expire_le"].is_null());
        // For a built-in role the key is left out, not sent as null; the custom choice below is
        // split into p_role "perso" and p_role_perso "r1".
        QVERIFY(!p.contains("p_role_perso"));
        QCOMPARE(json::texte(p, "p_role"), QStringLiteral("tresorier"));
        const Json perso = equipe::parametresInvitation(kOrg, QStringLiteral("perso:r1"), s, 365, maintenant);
        QCOMPARE(json::texte(perso, "p_role"), QStringLiteral("perso"));
        QCOMPARE(json::texte(perso, "p_role_perso"), QStringLiteral("r1"));
        QCOMPARE(json::texte(perso, "p_expire_le"), QStringLiteral("2025-05-10T10:00:00.000Z"));
    }

    void serveurSansRoles_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("reconnu");
        // The three rows to recognise are a procedure PostgREST can't find, a missing
        // role_perso_id column and a missing procedure named in plain words without a code. A
        // plain refusal of rights must not be taken for an old schema.
        QTest::newRow("PGRST202") << "PGRST202 · Could not find the function nuvra.creer_invitation" << true;
        QTest::newRow("colonne") << "42703 · column equipe_org.role_perso_id does not exist" << true;
        QTest::newRow("procédure") << "function nouvelle_invitation(uuid) does not exist" << true;
        QTest::newRow("autre") << "42501 · permission denied" << false;
    }
    void serveurSansRoles()
    {
        QFETCH(QString, texte);
        QFETCH(bool, reconnu);
        // An empty result means the error is of another kind and keeps its own text.
        QCOMPARE(equipe::_sansV16(texte).has_value(), reconnu);
        if (reconnu)
            QCOMPARE(*equipe::_sansV16(texte),
                QStringLiteral(
                    "Le serveur n'a pas encore les rôles sur mesure : exécute d'abord le script SQL v0.16 dans Supabase."));
    }

    // 250 operations: all counted, the 200 newest listed, newest first;
    // those still waiting (no cree_le) come last with their date.
    void activite()
    {
        // Of the 248 dated rows, i from 0 to 247, the multiples of 3 make 83 repayments and the
        // rest 165 savings. The dates rise with i, one minute apart and sixty to a day: i = 247
        // gives day 1 + 4 and minute 7, that is 5 May, 08:07.
        Json tous = Json::array();
        for (int i = 0; i < 248; ++i)
            tous.push_back(Json{{"id", i}, {"cree_par", "u1"}, {"type", i % 3 ? "epargne" : "remboursement_credit"},
                {"montant", 1000 + i}, {"devise_code", "CDF"},
                {"cree_le",
                    u8(QStringLiteral("2024-05-%1T08:%2:00.123+00:00")
                            .arg(1 + i / 60, 2, 10, QLatin1Char('0'))
                            .arg(i % 60, 2, 10, QLatin1Char('0')))}});
        // This one has no cree_le and no devise_code: it is the operation still waiting, dated by
        // date_mouvement.
        tous.push_back(Json{
            {"id", 900}, {"cree_par", "u1"}, {"type", "amende"}, {"montant", 2.5}, {"date_mouvement", "2024-05-09"}});
        tous.push_back(Json{{"id", 901}, {"cree_par", "u1"}, {"type", "epargne"}, {"montant", 10},
            {"devise_code", "USD"}, {"cree_le", "2024-05-09T10:00:00"}});
        // Another person's operation, later than all the others: if it weren't filtered out, it
        // would come first and make the total 251.
        tous.push_back(Json{{"id", 902}, {"cree_par", "u2"}, {"type", "epargne"}, {"cree_le", "2024-06-01T00:00:00"}});
        const Json ligne = J(R"({"user_id": "u1"})");
        const equipe::Activite a = equipe::activite(tous, Json::array(), ligne);
        QCOMPARE(a.total, 250);
        QCOMPARE(a.lignes.size(), size_t(200));
        // Added near the end but dated 9 May, 901 comes before 247, dated 5 May: the sort decides,
        // not the order of arrival.
        QCOMPARE(json::entier(a.lignes[0], "id"), 901);
        QCOMPARE(json::entier(a.lignes[1], "id"), 247);
        for (size_t i = 1; i < a.lignes.size(); ++i)
            QVERIFY(json::texte(a.lignes[i - 1], "cree_le") >= json::texte(a.lignes[i], "cree_le"));
        QCOMPARE(a.parType.size(), 3);
        // The counts cover all 250 operations and not the 200 listed, largest first: 165 + 1
        // savings, 83 repayments and 1 fine.
        QCOMPARE(a.parType[0], qMakePair(QStringLiteral("epargne"), 166));
        QCOMPARE(a.parType[1], qMakePair(QStringLiteral("remboursement_credit"), 83));
        QCOMPARE(a.parType[2], qMakePair(QStringLiteral("amende"), 1));
        QCOMPARE(equipe::titreOperation(a.lignes[1]), QStringLiteral("epargne · 1247 CDF"));
        // An underscore in the type is shown as a space.
        QCOMPARE(equipe::titreOperation(a.lignes[2]), QStringLiteral("remboursement credit · 1246 CDF"));
        // The moment is the stored text tidied up: the T becomes a space, and the fraction and the
        // offset are dropped.
        QCOMPARE(equipe::momentOperation(a.lignes[1]), QStringLiteral("2024-05-05 08:07:00"));

        // With a limit above the count, the pending one is last with its date.
        const equipe::Activite toute = equipe::activite(tous, Json::array(), ligne, 1000);
        QCOMPARE(json::entier(toute.lignes.back(), "id"), 900);
        QCOMPARE(equipe::momentOperation(toute.lignes.back()), QStringLiteral("2024-05-09"));
        // Without a currency the space after the amount remains, hence the blank at the end of the
        // expected text.
        QCOMPARE(equipe::titreOperation(toute.lignes.back()), QStringLiteral("amende · 2.5 "));

        // Without a user_id: nothing. Without mvTous: the movements in effect.
        QCOMPARE(equipe::activite(tous, Json::array(), J(R"({"user_id": null})")).total, 0);
        QCOMPARE(equipe::activite(Json(), tous, J(R"({"user_id": "u2"})")).total, 1);
    }

    // Moving from a custom role to a built-in one clears role_perso_id, so
    // that the custom role has no holder left and can be deleted.
    void changementDeRoleEfface()
    {
        connecte();
        attendre(equipe::changerRole(QStringLiteral("e1"), equipe::changementRole(QStringLiteral("tresorier"))));
        // Read from the server's own table, so the test judges what was stored and not what the
        // call returned.
        const Json l = m_serveur->lignesOu("equipe_org", "id", "e1")[0];
        QCOMPARE(json::texte(l, "role"), QStringLiteral("tresorier"));
        QVERIFY(l["role_perso_id"].is_null());
        const Json envoye =
            json::decoder(QString::fromUtf8(m_serveur->journal(QStringLiteral("/rest/v1/equipe_org")).last().corps));
        // The body must carry the null itself: the page clears the column, and the test server has
        // no rule to do it in its place.
        QCOMPARE(envoye, J(R"({"role": "tresorier", "role_perso_id": null})"));
    }

    // A schema without the column: the first update is refused naming it,
    // the second sends the role alone and succeeds.
    void ancienSchemaSansRolePerso()
    {
        // connecte seeds e1 with a role_perso_id, so the narrower table is declared after it,
        // emptied and given a line that fits its columns.
        connecte();
        serveur_test::Table t;
        t.nom = QStringLiteral("equipe_org");
        t.colonnes = QStringList{"id", "organisation_id", "nom", "email", "role", "statut", "user_id", "appareil",
            "cree_le", "expire_le", "code_expire_le", "derniere_activite", "accepte_le", "code_indice"};
        m_serveur->table(t);
        m_serveur->vider("equipe_org");
        m_serveur->semer(
            "equipe_org", Json{{"id", "e1"}, {"organisation_id", u8(kOrg)}, {"role", "agent"}, {"statut", "actif"}});
        // The log is cleared here so that the two requests counted below are those of the role
        // change alone.
        m_serveur->viderJournal();
        attendre(equipe::changerRole(QStringLiteral("e1"), equipe::changementRole(QStringLiteral("lecteur"))));
        QCOMPARE(json::texte(m_serveur->lignesOu("equipe_org", "id", "e1")[0], "role"), QStringLiteral("lecteur"));
        const auto envois = m_serveur->journal(QStringLiteral("/rest/v1/equipe_org"));
        QCOMPARE(envois.size(), 2);
        // The first request is answered 400, for the column the table lacks; the second carries
        // the role without role_perso_id and goes through.
        QCOMPARE(envois[0].statut, 400);
        QCOMPARE(json::decoder(QString::fromUtf8(envois[1].corps)), J(R"({"role": "lecteur"})"));

        // A custom role on that server is not retried: its error stays.
        const std::exception_ptr e = attente::echec(
            equipe::changerRole(QStringLiteral("e1"), equipe::changementRole(QStringLiteral("perso:r1"))));
        QVERIFY(e);
        // The error that stays is one _sansV16 recognises, so it can be turned into the sentence
        // about the missing script.
        QVERIFY(equipe::_sansV16(texteErreur(e)));
    }

    void rienModifieNiRetire()
    {
        connecte();
        // No row has this id, so the update matches nothing. The call is made twice: once to read
        // its sentence, once to check that the error is a Refus.
        const std::exception_ptr maj =
            attente::echec(equipe::majEquipe(QStringLiteral("absent"), J(R"({"statut": "suspendu"})")));
        QVERIFY(
            attente::echoueAvec<Refus>(equipe::majEquipe(QStringLiteral("absent"), J(R"({"statut": "suspendu"})"))));
        QCOMPARE(horsligne::lisible(maj),
            QStringLiteral("Le serveur n'a rien modifié (personne déjà retirée ?). Tire la liste vers "
                           "le bas pour l'actualiser."));
        const std::exception_ptr ret = attente::echec(equipe::retirerMembre(QStringLiteral("absent")));
        QCOMPARE(horsligne::lisible(ret),
            QStringLiteral("Le serveur n'a rien retiré (déjà retiré ?). Tire la liste vers le bas pour l'actualiser."));
        // The same call with a real id succeeds and removes the row, so the refusal above came
        // from the id and not from the request.
        attendre(equipe::retirerMembre(QStringLiteral("e1")));
        QVERIFY(m_serveur->lignesOu("equipe_org", "id", "e1").empty());
    }

    // A new code asked for a row the page shows invited, whose person
    // joined meanwhile with the first code (Bea, active on her phone): the
    // server keeps her access and says it is already in use, on the older
    // procedure too. "Nouvel appareil", asked for a row shown active, is
    // the manager's choice: the row waits for its new code.
    void nouveauCodeAccesUtilise_data()
    {
        QTest::addColumn<bool>("ancienServeur");
        QTest::newRow("nouvelle_invitation") << false;
        QTest::newRow("nouveau_code") << true;
    }
    void nouveauCodeAccesUtilise()
    {
        QFETCH(bool, ancienServeur);
        connecte();
        // Without the newer procedure nouveauCode falls back to nouveau_code, and the rest of the
        // test must hold there unchanged.
        if (ancienServeur)
            m_serveur->retirerProcedure(QStringLiteral("nouvelle_invitation"));
        // This answer, taken from the line as the page shows it, is what nouveauCode receives as
        // its second argument: true asks the server to act on a waiting invitation alone.
        QVERIFY(equipe::codeSeulementSiInvite(J(R"({"statut": "invite"})")));
        QVERIFY(!equipe::codeSeulementSiInvite(J(R"({"statut": "actif"})")));
        // A copy of the whole table, compared after the refusal: neither the status nor the
        // account of e1 may have moved. The invitations must be empty too, so no code was prepared
        // in passing.
        const Json avant = m_serveur->lignes(QStringLiteral("equipe_org"));
        QCOMPARE(horsligne::lisible(attente::echec(equipe::nouveauCode(QStringLiteral("e1"), true))),
            QStringLiteral("Cet accès est déjà utilisé : le code envoyé plus tôt a servi. Rien n'a été changé."));
        QCOMPARE(m_serveur->lignes(QStringLiteral("equipe_org")), avant);
        QVERIFY(m_serveur->lignes(QStringLiteral("invitations")).empty());
        // Without the second argument the same active line gets a new code: it goes back to
        // "invite" and loses its user_id until the code is used.
        QVERIFY(!attendre(equipe::nouveauCode(QStringLiteral("e1"))).code.isEmpty());
        const Json e1 = m_serveur->lignesOu("equipe_org", "id", "e1")[0];
        QCOMPARE(json::texte(e1, "statut"), QStringLiteral("invite"));
        QVERIFY(json::estNul(e1, "user_id"));
    }

    void nouveauCodeEtRepli()
    {
        connecte();
        const equipe::CodeInvitation c = attendre(equipe::nouveauCode(QStringLiteral("e1")));
        QVERIFY(!c.code.isEmpty());
        // The newer procedure gives a link beside the code; the older one leaves lien without a
        // value, which the page must accept.
        QVERIFY(c.lien && !c.lien->isEmpty());
        // An older server: the code alone, without a link.
        m_serveur->retirerProcedure(QStringLiteral("nouvelle_invitation"));
        m_serveur->viderJournal();
        const equipe::CodeInvitation ancien = attendre(equipe::nouveauCode(QStringLiteral("e1")));
        QVERIFY(!ancien.code.isEmpty());
        QVERIFY(!ancien.lien);
        // One call to the older procedure: the fallback is tried once and not repeated.
        QCOMPARE(m_serveur->journal(QStringLiteral("/rpc/nouveau_code")).size(), 1);
        // Any other refusal is not retried.
        m_serveur->procedure(QStringLiteral("nouvelle_invitation"), [](const serveur_test::Appel &) -> Json {
            // The procedure exists again but refuses. An error other than a missing procedure must
            // reach the caller, or a lack of rights would be got round through the older one.
            throw serveur_test::ErreurSql{QStringLiteral("42501"), QStringLiteral("permission denied"), {}, {}, 403};
        });
        // The fallback above left a nouveau_code call in the log; without this clearing, the
        // isEmpty check below would fail on it.
        m_serveur->viderJournal();
        QVERIFY(attente::echec(equipe::nouveauCode(QStringLiteral("e1"))));
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/nouveau_code")).isEmpty());
        // An answer without a code is a failure, never an empty code shown.
        m_serveur->procedure(
            QStringLiteral("nouvelle_invitation"), [](const serveur_test::Appel &) { return J(R"({"lien": "x"})"); });
        // The answer holds a link but no code, and the call must fail with a sentence naming the
        // scripts to check.
        QCOMPARE(horsligne::lisible(attente::echec(equipe::nouveauCode(QStringLiteral("e1")))),
            QStringLiteral(
                "Le serveur n'a pas renvoyé de code. Vérifie que les scripts SQL v0.15 et v0.16 sont exécutés, "
                "puis réessaie."));
    }
};

NUVRA_TEST_MAIN(TestEquipeListe)
#include "tst_equipe_liste.moc"
