// Tables and procedures of the application shell: the published version,
// invitations and their use, deleting an organisation (creating one is in
// schema_creation.cpp). With
// NUVRA_SERVEUR_DEMO=1 in the environment the server also holds a small
// demo (see scripts/demarrer.sh): one account, one organisation with a few
// members, and an invitation code.
#include "support/schema_creation.h"
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"
#include "support/serveur_test_saisies.h"
#include "support/numerote.h"

#include "base/horloge.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

using namespace serveur_test;

namespace {

void ajouter(ServeurTest &s, Table t)
{
    if (!s.aTable(t.nom))
        s.table(std::move(t));
}

// Keeps the rows of a table for which garder is true.
void filtrer(ServeurTest &s, const QString &table, const std::function<bool(const Json &)> &garder)
{
    Json gardees = Json::array();
    for (const Json &l : s.lignes(table))
        if (garder(l))
            gardees.push_back(l);
    s.vider(table);
    if (!gardees.empty())
        s.semer(table, gardees);
}

QString typeId(ServeurTest &s, const QString &code)
{
    for (const Json &t : s.lignesOu(QStringLiteral("types_organisation"), QStringLiteral("code"), texteJ(code)))
        return json::texte(t, "id");
    static const QHash<QString, QString> noms = {
        {QStringLiteral("avec"), QStringLiteral("AVEC")},
        {QStringLiteral("cooperative"), QStringLiteral("Coopérative")},
        {QStringLiteral("tontine"), QStringLiteral("Tontine")},
    };
    const QString id = ServeurTest::uuid();
    s.semer(QStringLiteral("types_organisation"),
        Json{{"id", u8(id)}, {"code", u8(code)}, {"nom", u8(noms.value(code, code))}});
    return id;
}

QString creerOrganisation(ServeurTest &s, const QString &proprietaire, const Json &p)
{
    const QString id = ServeurTest::uuid();
    Json org = Json::object();
    org["id"] = u8(id);
    org["nom"] = u8(json::texte(p, "nom"));
    org["pays_code"] = u8(json::texte(p, "pays_code", QStringLiteral("CD")));
    org["devise_reference"] = u8(json::texte(p, "devise_reference", QStringLiteral("CDF")));
    org["type_id"] = u8(typeId(s, json::texte(p, "type_code", QStringLiteral("avec"))));
    org["variante"] = nullptr;
    org["reglemente"] = false;
    org["supprimee_le"] = nullptr;
    org["proprietaire_id"] = u8(proprietaire);
    org["config"] = Json::object();
    org["cree_le"] = u8(ServeurTest::maintenantIso());
    s.semer(QStringLiteral("organisations"), org);
    s.semer(QStringLiteral("equipe_org"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(id)}, {"user_id", u8(proprietaire)},
            {"role", "proprietaire"}, {"statut", "actif"}});
    return id;
}

Json supprimerOrganisation(const Appel &a)
{
    const QString org = json::texte(a.parametres, "p_org");
    const Json lignes = a.serveur.lignesOu(QStringLiteral("organisations"), QStringLiteral("id"), u8(org));
    if (lignes.empty())
        throw ErreurSql{QStringLiteral("P0002"), QStringLiteral("Organisation introuvable"), {}, {}, 404};
    exigerDroit(
        a, u8(org), QStringLiteral("gerer_org"), QStringLiteral("Seul le propriétaire peut supprimer l'organisation"));
    if (json::texte(lignes[0], "nom")
            .trimmed()
            .compare(json::texte(a.parametres, "p_nom").trimmed(), Qt::CaseInsensitive)
        != 0)
        throw ErreurSql{QStringLiteral("22023"), QStringLiteral("Le nom ne correspond pas"), {}, {}, 400};
    for (const QString &table :
        {QStringLiteral("equipe_org"), QStringLiteral("membres"), QStringLiteral("invitations")})
        if (a.serveur.aTable(table))
            filtrer(a.serveur, table, [&](const Json &l) { return json::texte(l, "organisation_id") != org; });
    filtrer(a.serveur, QStringLiteral("organisations"), [&](const Json &l) { return json::texte(l, "id") != org; });
    return Json();
}

const int kEssaisCodeParHeure = 5;
const qint64 kHeureEssaisMs = 3600 * 1000;

// Wrong codes tried within the last hour by the account, on the device, or
// with the code itself (whichever is the most).
int essaisRecents(const ServeurTest &s, const QString &utilisateur, const QString &appareil, const QString &code)
{
    int compte = 0, surAppareil = 0, surCode = 0;
    const qint64 depuis = Horloge::epochMs() - kHeureEssaisMs;
    for (const Json &e : s.lignesEnPlace(QStringLiteral("essais_invitation"))) {
        if (json::entier(e, "le_ms") <= depuis)
            continue;
        compte += json::texte(e, "user_id") == utilisateur;
        surAppareil += !appareil.isEmpty() && json::texte(e, "appareil") == appareil;
        surCode += json::texte(e, "code").compare(code, Qt::CaseInsensitive) == 0;
    }
    return std::max({compte, surAppareil, surCode});
}

// The moment a code stops working: its own, else its team row's.
QString expirationCode(const ServeurTest &s, const Json &inv)
{
    if (const QString propre = json::valeurTexte(inv, "expire_le"); !propre.isEmpty())
        return propre;
    const QString equipeId = json::texte(inv, "equipe_id");
    if (equipeId.isEmpty())
        return {};
    for (const Json &e : s.lignesEnPlace(QStringLiteral("equipe_org")))
        if (json::texte(e, "id") == equipeId)
            return json::valeurTexte(e, "code_expire_le");
    return {};
}

// The code as sent (case kept); null when it is unknown or already used.
// The code is the proof: whoever holds it joins, in the role it gives.
// Wrong codes are counted per account, per device and per code: from the
// fifth within an hour every code is refused, the right one too, until the
// hour has passed. An expired code is refused with its own sentence.
Json utiliserInvitation(const Appel &a)
{
    exigerConnexion(a);
    const QString code = json::texte(a.parametres, "p_code");
    const QString appareil = json::texte(a.parametres, "p_appareil");
    if (essaisRecents(a.serveur, a.utilisateur, appareil, code) >= kEssaisCodeParHeure)
        throw ErreurSql{QStringLiteral("P0001"),
            QStringLiteral("Trop d'essais de code d'invitation : 5 essais par heure. Réessaie dans une heure, "
                           "ou demande un nouveau code."),
            {}, {}, 400};
    // Codes are made of capitals: one typed in small letters is the same.
    Json trouvees = a.serveur.lignesOu(QStringLiteral("invitations"), QStringLiteral("code"), u8(code));
    if (trouvees.empty())
        trouvees = a.serveur.lignesOu(QStringLiteral("invitations"), QStringLiteral("code"), u8(code.toUpper()));
    if (trouvees.empty() || json::booleen(trouvees[0], "utilisee")) {
        a.serveur.semer(QStringLiteral("essais_invitation"),
            Json{{"id", u8(ServeurTest::uuid())}, {"user_id", u8(a.utilisateur)}, {"appareil", u8(appareil)},
                {"code", u8(code)}, {"le_ms", Horloge::epochMs()}});
        return Json();
    }
    const Json inv = trouvees[0];
    // A code whose end cannot be read has expired: it never works for ever.
    const QString expiration = expirationCode(a.serveur, inv);
    const std::optional<QDateTime> fin = momentLisible(Json(u8(expiration)));
    if (!expiration.isEmpty() && (!fin || fin->toMSecsSinceEpoch() <= Horloge::epochMs()))
        throw ErreurSql{QStringLiteral("P0001"),
            QStringLiteral("Ce code d'invitation a expiré. Demande un nouveau code au responsable de "
                           "l'organisation."),
            {}, {}, 400};
    filtrer(a.serveur, QStringLiteral("invitations"),
        [&](const Json &l) { return json::texte(l, "code") != json::texte(inv, "code"); });
    Json utilisee = inv;
    utilisee["utilisee"] = true;
    utilisee["appareil"] = u8(json::texte(a.parametres, "p_appareil"));
    utilisee["nom"] = u8(json::texte(a.parametres, "p_nom"));
    a.serveur.semer(QStringLiteral("invitations"), utilisee);
    const QString orgId = json::texte(inv, "organisation_id");
    const QString equipeId = json::texte(inv, "equipe_id");
    if (!equipeId.isEmpty()) {
        // An invitation made from the team page: its waiting row becomes active.
        Json lignes = a.serveur.lignes(QStringLiteral("equipe_org"));
        for (Json &l : lignes)
            if (json::texte(l, "id") == equipeId) {
                l["user_id"] = u8(a.utilisateur);
                l["statut"] = "actif";
                l["appareil"] = u8(json::texte(a.parametres, "p_appareil"));
                l["accepte_le"] = u8(ServeurTest::maintenantIso());
            }
        a.serveur.vider(QStringLiteral("equipe_org"));
        a.serveur.semer(QStringLiteral("equipe_org"), lignes);
    } else {
        a.serveur.semer(QStringLiteral("equipe_org"),
            Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(orgId)}, {"user_id", u8(a.utilisateur)},
                {"role", u8(json::texte(inv, "role"))}, {"statut", "actif"}});
    }
    QString nom;
    for (const Json &o : a.serveur.lignesOu(QStringLiteral("organisations"), QStringLiteral("id"), u8(orgId)))
        nom = json::texte(o, "nom");
    return Json{{"organisation", u8(nom)}, {"role", u8(json::texte(inv, "role"))}};
}

// Sending again a join already answered: the access the code opened for
// the caller must still be open (not ended, not revoked), as the code
// lets in nobody else.
void exigerRejointOuvert(const Appel &a)
{
    exigerConnexion(a);
    const QString code = json::texte(a.parametres, "p_code");
    for (const Json &inv : a.serveur.lignes(QStringLiteral("invitations"))) {
        if (json::texte(inv, "code").compare(code, Qt::CaseInsensitive) != 0 || !json::booleen(inv, "utilisee"))
            continue;
        const Place p = placeDans(a.serveur, inv.value("organisation_id", Json()), a.utilisateur);
        if (!p.dansLEquipe() || p.terminee)
            throw refus(QStringLiteral("Ton accès à cette organisation est terminé."));
    }
}

// A date count days before today, as YYYY-MM-DD.
std::string jourAvant(int jours)
{
    return u8(QDate::currentDate().addDays(-jours).toString(Qt::ISODate));
}

// The fines of the demo group.
Json sanctionsDemo()
{
    return Json::array(
        {Json{{"code", "absence"}, {"nom", "Absence injustifiée"}, {"montant", 1000}, {"declencheur", "absence"}},
            Json{{"code", "retard"}, {"nom", "Retard"}, {"montant", 500}, {"declencheur", "retard"}}});
}

// A private lender beside the group: its own capital, three loans (one
// late, one doubtful), a two-person threshold in dollars and a
// mobile-money box with its number (the reminders' payment line).
void semerCreancierDemo(ServeurTest &s, const QString &uid)
{
    const QString org = creerOrganisation(s, uid,
        Json{{"nom", "Prêts Mwamba"}, {"pays_code", "CD"}, {"devise_reference", "USD"}, {"type_code", "credit_prive"}});
    for (const Json &o : s.lignesOu(QStringLiteral("organisations"), QStringLiteral("id"), u8(org))) {
        Json maj = o;
        maj["config"] = Json{{"validation", {{"seuils", {{"USD", 2000}}}}}};
        filtrer(s, QStringLiteral("organisations"), [&](const Json &l) { return json::texte(l, "id") != org; });
        s.semer(QStringLiteral("organisations"), maj);
    }
    for (const char *code : {"credit", "caisse"})
        s.semer(QStringLiteral("organisation_modules"),
            Json{{"organisation_id", u8(org)}, {"module_code", code}, {"actif", true}});
    if (s.aTable(QStringLiteral("caisses")))
        s.semer(QStringLiteral("caisses"),
            Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"nom", "M-Pesa"},
                {"type", "mobile_money"}, {"operateur", "M-Pesa"}, {"numero_compte", "0812345678"},
                {"devise_code", "USD"}, {"actif", true}});
    const auto mouvement = [&](const char *type, double montant, const QString &membre, const QString &credit,
                               int jours) {
        Json m{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"type", type}, {"devise_code", "USD"},
            {"montant", montant}, {"date_mouvement", jourAvant(jours)}, {"details", Json::object()}};
        m["membre_id"] = membre.isEmpty() ? Json(nullptr) : Json(u8(membre));
        if (!credit.isEmpty())
            m["credit_id"] = u8(credit);
        if (std::string_view(type) == "apport_capital")
            m["details"] = Json{{"canal", "especes"}, {"categorie", "Fonds propres du créancier"}};
        s.semer(QStringLiteral("mouvements"), m);
    };
    mouvement("apport_capital", 5000, {}, {}, 120);
    const char *debiteurs[] = {"Jean Bosco", "Marie Neema", "Patrick Lukusa"};
    // Due in 10 days, late by 20 days, doubtful (late by 100 days).
    const int echeances[] = {-10, 20, 100};
    const double capitaux[] = {800, 600, 1000};
    for (int i = 0; i < 3; ++i) {
        const QString membre = ServeurTest::uuid();
        s.semer(QStringLiteral("membres"),
            Json{{"id", u8(membre)}, {"organisation_id", u8(org)}, {"numero", i + 1}, {"nom_complet", debiteurs[i]},
                {"telephone", numerote("099000000", i)}, {"actif", true}});
        const QString credit = ServeurTest::uuid();
        s.semer(QStringLiteral("credits"),
            Json{{"id", u8(credit)}, {"organisation_id", u8(org)}, {"membre_id", u8(membre)}, {"capital", capitaux[i]},
                {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", jourAvant(echeances[i] + 60)},
                {"echeance", jourAvant(echeances[i])}, {"devise_code", "USD"},
                {"statut", i == 2 ? "impaye" : "en_cours"}});
        mouvement("decaissement_credit", capitaux[i], membre, credit, echeances[i] + 60);
        if (i == 1)
            mouvement("remboursement_interet", 60, membre, credit, echeances[i] + 5);
    }
}

void semerDemo(ServeurTest &s)
{
    // The reference types first: the demo group takes the full AVEC type
    // (its default modules, variants and description), and an organisation
    // created in the demo finds them too.
    if (s.aTable(QStringLiteral("types_organisation")) && s.aTable(QStringLiteral("devises")))
        semerReferencesCreation(s);
    const QString uid =
        s.creerCompte(QStringLiteral("demo@nuvra.test"), QStringLiteral("demo-nuvra-2024"), Json{{"nom", "Awa Demo"}});
    const QString org = creerOrganisation(
        s, uid, Json{{"nom", "AVEC Tujenge"}, {"pays_code", "CD"}, {"devise_reference", "CDF"}, {"type_code", "avec"}});
    // A cycle under way: five members, two meetings with their savings, one
    // loan being repaid and a receipt not handed out yet.
    for (const Json &o : s.lignesOu(QStringLiteral("organisations"), QStringLiteral("id"), u8(org))) {
        Json maj = o;
        maj["config"] = Json{{"cycle_debut", jourAvant(60)}, {"cycle_mois", 12}, {"sanctions", sanctionsDemo()},
            {"produits_credit",
                Json::array({Json{{"id", "produit-demo"}, {"nom", "Crédit saison"}, {"taux", 10}, {"devise", "CDF"},
                    {"montant_max", 200000}, {"interet_octroi", false}}})},
            // Money going out in dollars from 200 waits for a second person.
            {"validation", {{"seuils", {{"USD", 200}}}}}};
        filtrer(s, QStringLiteral("organisations"), [&](const Json &l) { return json::texte(l, "id") != org; });
        s.semer(QStringLiteral("organisations"), maj);
    }
    for (const char *code : {"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"})
        s.semer(QStringLiteral("organisation_modules"),
            Json{{"organisation_id", u8(org)}, {"module_code", code}, {"actif", true}});
    const char *membres[] = {"Awa Demo", "Bahati Kasongo", "Chantal Mwamba", "Deo Ilunga", "Esther Kabila"};
    QStringList ids;
    int numero = 1;
    for (const char *nom : membres) {
        ids << ServeurTest::uuid();
        s.semer(QStringLiteral("membres"),
            Json{{"id", u8(ids.last())}, {"organisation_id", u8(org)}, {"numero", numero++}, {"nom_complet", nom},
                {"actif", true}});
    }
    const int ilYa[] = {28, 14};
    for (int r = 0; r < 2; ++r) {
        const QString reunion = ServeurTest::uuid();
        Json ligneReunion = {{"id", u8(reunion)}, {"organisation_id", u8(org)}, {"numero", r + 1},
            {"date_reunion", jourAvant(ilYa[r])}, {"statut", "validee"}};
        // The latest meeting counted its box, 500 short and not explained
        // yet; the first one was not counted: the closing report shows both.
        if (r == 1)
            ligneReunion["bilan"] = {
                {"caisse", {{"CDF", {{"attendu", 40000}, {"compte", 39500}, {"justification", ""}}}}}};
        s.semer(QStringLiteral("reunions"), ligneReunion);
        for (int m = 0; m < ids.size(); ++m) {
            s.semer(QStringLiteral("presences"),
                Json{{"reunion_id", u8(reunion)}, {"membre_id", u8(ids[m])},
                    {"statut", m == 3 && r == 1 ? "absent" : "present"}});
            if (m == 3 && r == 1) {
                // The absence is fined, still to pay: the member's page offers to collect it.
                s.semer(QStringLiteral("mouvements"),
                    Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"membre_id", u8(ids[m])},
                        {"reunion_id", u8(reunion)}, {"type", "amende_due"}, {"devise_code", "CDF"}, {"montant", 1000},
                        {"date_mouvement", jourAvant(ilYa[r])},
                        {"details",
                            {{"categorie", "Absence injustifiée"}, {"code", "absence"}, {"gravite", "normale"}}}});
                continue;
            }
            s.semer(QStringLiteral("mouvements"),
                Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"membre_id", u8(ids[m])},
                    {"reunion_id", u8(reunion)}, {"type", "epargne"}, {"devise_code", "CDF"},
                    {"montant", 5000 * (1 + m % 3)}, {"date_mouvement", jourAvant(ilYa[r])},
                    {"details", Json::object()}});
        }
    }
    const QString credit = ServeurTest::uuid();
    s.semer(QStringLiteral("credits"),
        Json{{"id", u8(credit)}, {"organisation_id", u8(org)}, {"membre_id", u8(ids[1])}, {"capital", 20000},
            {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", jourAvant(14)}, {"echeance", jourAvant(-46)},
            {"devise_code", "CDF"}, {"statut", "en_cours"}});
    s.semer(QStringLiteral("mouvements"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"membre_id", u8(ids[1])},
            {"credit_id", u8(credit)}, {"type", "decaissement_credit"}, {"devise_code", "CDF"}, {"montant", 20000},
            {"date_mouvement", jourAvant(14)}, {"details", Json::object()}});
    // The loans' road: a schedule loan with its first instalment paid and
    // the second overdue, an interest-only loan, one waiting for a second
    // person and one refused last week.
    {
        const auto pret = [&](int membre, Json ligne) {
            const QString id = ServeurTest::uuid();
            ligne["id"] = u8(id);
            ligne["organisation_id"] = u8(org);
            ligne["membre_id"] = u8(ids[membre]);
            ligne["devise_code"] = "CDF";
            s.semer(QStringLiteral("credits"), ligne);
            if (json::texte(ligne, "statut") == QLatin1String("en_cours"))
                s.semer(QStringLiteral("mouvements"),
                    Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"membre_id", u8(ids[membre])},
                        {"credit_id", u8(id)}, {"type", "decaissement_credit"}, {"devise_code", "CDF"},
                        {"montant", ligne["capital"]}, {"date_mouvement", ligne["date_octroi"]},
                        {"details", {{"canal", "especes"}}}});
            return id;
        };
        const auto lignes = [&](int premier, int n, double capital, double interet, bool seulsInterets) {
            Json l = Json::array();
            for (int i = 0; i < n; ++i)
                l.push_back(Json{{"n", i + 1}, {"date", jourAvant(premier - 30 * i)},
                    {"capital", seulsInterets ? (i + 1 == n ? capital : 0.0) : capital / n}, {"interet", interet}});
            return l;
        };
        const QString echelonne = pret(2,
            Json{{"capital", 30000}, {"taux", 2}, {"periodicite", "mensuel"}, {"date_octroi", jourAvant(75)},
                {"echeance", jourAvant(-15)}, {"statut", "en_cours"},
                {"garantie", {{"taux_retard", 2}, {"penalite_mode", "aucune"}}},
                {"echeancier",
                    {{"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"},
                        {"taux_unite", "mois"}, {"taux_saisi", 2}, {"lignes", lignes(45, 3, 30000, 600, false)}}}});
        for (const auto &[type, montant] :
            {std::pair{"remboursement_capital", 10000}, std::pair{"remboursement_interet", 600}})
            s.semer(QStringLiteral("mouvements"),
                Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"membre_id", u8(ids[2])},
                    {"credit_id", u8(echelonne)}, {"type", type}, {"devise_code", "CDF"}, {"montant", montant},
                    {"date_mouvement", jourAvant(44)},
                    {"details", {{"canal", "especes"}, {"priorite", "echeancier"}}}});
        pret(3,
            Json{{"capital", 40000}, {"taux", 3}, {"periodicite", "mensuel"}, {"date_octroi", jourAvant(10)},
                {"echeance", jourAvant(-80)}, {"statut", "en_cours"},
                {"echeancier",
                    {{"mode", "interets_seuls"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"},
                        {"lignes", lignes(-20, 3, 40000, 1200, true)}}}});
        pret(4,
            Json{{"capital", 150000}, {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", jourAvant(2)},
                {"echeance", jourAvant(-28)}, {"statut", "a_valider"}});
        pret(0,
            Json{{"capital", 90000}, {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", jourAvant(7)},
                {"echeance", jourAvant(-23)}, {"statut", "refuse"}});
    }
    // A second currency with its rate: dollars saved by two members, so the
    // closing shows two sections and a consolidated total.
    if (s.aTable(QStringLiteral("organisation_devises")) && s.aTable(QStringLiteral("taux_change"))) {
        QStringList presentes;
        for (const Json &d :
            s.lignesOu(QStringLiteral("organisation_devises"), QStringLiteral("organisation_id"), u8(org)))
            presentes << json::texte(d, "devise_code");
        for (const char *code : {"CDF", "USD"})
            if (!presentes.contains(QLatin1String(code)))
                s.semer(QStringLiteral("organisation_devises"),
                    Json{{"organisation_id", u8(org)}, {"devise_code", code},
                        {"role", std::string_view(code) == "CDF" ? "reference" : "autre"}});
        s.semer(QStringLiteral("taux_change"),
            Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"devise_source", "USD"},
                {"devise_cible", "CDF"}, {"taux", 2800}, {"date_effet", jourAvant(30)},
                {"cree_le", u8(ServeurTest::maintenantIso())}});
        for (int m = 0; m < 2; ++m)
            s.semer(QStringLiteral("mouvements"),
                Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"membre_id", u8(ids[m])},
                    {"type", "epargne"}, {"devise_code", "USD"}, {"montant", 10 * (m + 1)},
                    {"date_mouvement", jourAvant(14)}, {"details", Json::object()}});
    }
    s.semer(QStringLiteral("recus_archive"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"membre_id", u8(ids[2])},
            {"type", "reunion"}, {"reference", "R-0002"}, {"titre", "Reçu de réunion n° 2"}, {"contenu", ""},
            {"envoye_le", nullptr}, {"canal", nullptr}, {"cree_le", u8(ServeurTest::maintenantIso())}});
    // The team: a treasurer at work on her phone, a secretary whose
    // invitation waits, and a reader whose access is suspended.
    const QString tresoriere = ServeurTest::uuid();
    const QString hier = QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODateWithMs);
    s.semer(QStringLiteral("equipe_org"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"nom", "Chantal Mwamba"},
            {"role", "tresorier"}, {"statut", "actif"}, {"user_id", u8(tresoriere)}, {"appareil", "Téléphone 3F2A91"},
            {"derniere_activite", u8(hier)}, {"cree_le", u8(ServeurTest::maintenantIso())}});
    s.semer(QStringLiteral("equipe_org"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"nom", "Deo Ilunga"},
            {"role", "secretaire"}, {"statut", "invite"},
            {"code_expire_le", u8(QDateTime::currentDateTimeUtc().addDays(5).toString(Qt::ISODateWithMs))},
            {"cree_le", u8(ServeurTest::maintenantIso())}});
    s.semer(QStringLiteral("equipe_org"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"nom", "Esther Kabila"},
            {"role", "lecteur"}, {"statut", "suspendu"}, {"user_id", u8(ServeurTest::uuid())},
            {"appareil", "Navigateur Firefox"}, {"cree_le", u8(ServeurTest::maintenantIso())}});
    for (int i = 0; i < 3; ++i)
        s.semer(QStringLiteral("mouvements"),
            Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"membre_id", u8(ids[i])},
                {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 2000}, {"date_mouvement", jourAvant(1)},
                {"cree_par", u8(tresoriere)}, {"cree_le", u8(hier)}, {"details", Json::object()}});
    // Two donors: a grant of 5 000 USD of which 3 000 came in, and a loan of
    // 1 000 USD at 12 % over 12 months, one instalment repaid and the next
    // one overdue.
    if (s.aTable(QStringLiteral("bailleurs"))) {
        const auto donneur = [&](Json ligne) {
            const QString id = ServeurTest::uuid();
            const QString fonds = ServeurTest::uuid();
            ligne["id"] = u8(id);
            ligne["fonds_id"] = u8(fonds);
            ligne["organisation_id"] = u8(org);
            ligne["statut"] = "actif";
            ligne["cree_le"] = u8(ServeurTest::maintenantIso());
            s.semer(QStringLiteral("bailleurs"), ligne);
            return std::pair{id, fonds};
        };
        const auto argent = [&](const std::pair<QString, QString> &b, const char *nom, const char *type, double montant,
                                const std::string &jour) {
            s.semer(QStringLiteral("mouvements"),
                Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"membre_id", nullptr},
                    {"type", type}, {"devise_code", "USD"}, {"montant", montant}, {"fonds_id", u8(b.second)},
                    {"date_mouvement", jour},
                    {"details", Json{{"canal", "especes"}, {"bailleur_id", u8(b.first)}, {"bailleur", nom}}}});
        };
        const auto subvention = donneur(
            Json{{"nom", "Fondation Kivu Solidaire"}, {"type", "ong"}, {"nature", "subvention"}, {"montant", 5000},
                {"devise_code", "USD"}, {"date_octroi", jourAvant(50)}, {"objet", "Fonds de crédit des femmes"},
                {"conditions", Json::object()}, {"rapport_frequence", "trimestrielle"}, {"acces", "tableau"}});
        argent(subvention, "Fondation Kivu Solidaire", "subvention_recue", 3000, jourAvant(50));
        const auto pret = donneur(Json{{"nom", "Banque Amani"}, {"type", "banque"}, {"nature", "pret"},
            {"montant", 1000}, {"devise_code", "USD"}, {"date_octroi", jourAvant(75)},
            {"conditions", Json{{"taux", 12}, {"duree_mois", 12}, {"periodicite", "mensuelle"}, {"mode", "constant"}}},
            {"rapport_frequence", "aucune"}, {"acces", "aucun"}});
        argent(pret, "Banque Amani", "pret_recu", 1000, jourAvant(75));
        argent(pret, "Banque Amani", "remboursement_bailleur", 93.33, jourAvant(44));
    }
    semerCreancierDemo(s, uid);
    // A code is good once: each run of the demo has a fresh one (printed by
    // the server at start).
    s.semer(QStringLiteral("invitations"),
        Json{{"code", u8(nouveauCodeInvitation())}, {"organisation_id", u8(org)}, {"role", "tresorier"},
            {"utilisee", false}});
    // The group's trust attestation, already checked twice by a lender.
    if (s.aTable(QStringLiteral("attestations")))
        s.semer(QStringLiteral("attestations"),
            Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)}, {"code", "TJG7K2M9QA"},
                {"sujet", "groupe"}, {"membre_id", nullptr},
                {"contenu",
                    {{"sujet", "groupe"}, {"organisation", {{"nom", "AVEC Tujenge"}}}, {"score", 74}, {"niveau", "Bon"},
                        {"membres", {{"actifs", 5}, {"inscrits", 5}}}, {"reunions", {{"nombre", 2}}}}},
                {"empreinte", "9f2c4e1a7b3d5f60c8e2a4b6d8f01357"}, {"emise_le", jourAvant(20) + "T09:00:00Z"},
                {"expire_le", jourAvant(-70) + "T09:00:00Z"}, {"revoquee_le", nullptr}, {"motif_revocation", nullptr},
                {"verifications", 2}, {"derniere_verification", jourAvant(3) + "T14:30:00Z"}});
    // The books closed up to the end of an earlier quarter, so that the
    // accounting page shows a closed period and its history.
    if (s.aTable(QStringLiteral("clotures_periode")))
        s.semer(QStringLiteral("clotures_periode"),
            // By the clock a test may fix: what it records today falls after it.
            Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(org)},
                {"jusqu_au", u8(Horloge::aujourdhui().addDays(-100).toString(Qt::ISODate))}, {"action", "cloture"},
                {"le", jourAvant(95) + "T18:00:00Z"}, {"motif", "Clôture du trimestre"}, {"par", u8(uid)}});
    s.semer(QStringLiteral("version_app"),
        Json{{"id", 1}, {"version", "0.26.0"}, {"build", 30}, {"message", ""}, {"lien", ""}, {"obligatoire", false}});
}

void schemaAppli(ServeurTest &s)
{
    {
        Table t;
        t.nom = QStringLiteral("version_app");
        t.securite = regleReference();
        ajouter(s, t);
    }
    {
        // A code lets anyone join: only those who manage the team see
        // them, and only the procedures write them.
        Table t;
        t.nom = QStringLiteral("invitations");
        t.cle = {QStringLiteral("code")};
        t.securite = regleOrg(s, RegleOrg{{}, {}, {QStringLiteral("equipe")}, {}});
        ajouter(s, t);
    }
    {
        // The wrong codes tried, for the throttle: no client sees them.
        Table t;
        t.nom = QStringLiteral("essais_invitation");
        t.securite = regleFermee();
        ajouter(s, t);
    }
    s.procedure(QStringLiteral("supprimer_organisation"), &supprimerOrganisation);
    procedureAvecCle(s, QStringLiteral("utiliser_invitation"), &utiliserInvitation, &exigerRejointOuvert);
}

// Schemas install in the order of their names: this one comes after the
// organisation tables it fills.
void schemaVitrine(ServeurTest &s)
{
    if (qEnvironmentVariable("NUVRA_SERVEUR_DEMO") == QLatin1String("1") && s.aTable(QStringLiteral("organisations"))
        && s.aTable(QStringLiteral("membres")) && s.aTable(QStringLiteral("mouvements")))
        semerDemo(s);
}

} // namespace

NUVRA_SCHEMA_TEST(schemaAppli);
NUVRA_SCHEMA_TEST(schemaVitrine);
