// The row rules and procedure checks of the local test server, which stands
// for the hosted backend in every end-to-end test: each table and each
// procedure tried by the owner of an organisation, members of its team with
// and without the right, a suspended member, a custom role, its donors (on
// the dashboard, through the portal, suspended, past their end date), one
// who tried an expired code, a stranger (the owner of another
// organisation), an anonymous account and a caller with the public key
// alone; and those whose access has ended: a treasurer past his end (his
// row active, suspended or revoked), and full-read donors whose convention
// now gives no access or is closed. The same table is written out in
// docs/serveur.md for the hosted backend.
#include "base/contrat_donnees.h"
#include "base/horloge.h"
#include "core/main_acces.h"
#include "core/requetes.h"
#include "support/chemins.h"
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"
#include "support/serveur_test_saisies.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>
#include <QtTest>

using namespace serveur_test;

namespace regles_serveur {

// The callers, by letter: P owner, T treasurer, S secretary, L reader,
// U suspended treasurer, V custom role that validates, D donor invited to
// the dashboard (one rubric), B donor invited through the portal (another
// rubric), Z donor whose access is suspended, F donor past his end date,
// C the holder of an expired donor code, X stranger, N an anonymous
// account, A the public key alone; E a treasurer whose access ended
// (expire_le passed, his row still "actif"), W one whose access ended and
// whose row was then suspended, R one whose access ended and whose row was
// then revoked, G a full-read donor whose convention now says "Aucun
// accès", H a full-read donor whose convention is closed.
const QString kComptes = QStringLiteral("PTSLUVDBZFCXNEGHWR");
const QString kAppelants = kComptes + QLatin1Char('A');
const QString kEquipe = QStringLiteral("PTSLUV");
const QString kConnectes = kComptes;
// The donors whose access is open: they see their organisation's row.
const QString kBailleursOuverts = QStringLiteral("DB");
// Those whose access has ended read the organisation's name, nothing more.
const QString kTermines = QStringLiteral("EGHWR");

const char *const kOrg = "org-a";

// "$moi" in a row or parameters stands for the caller's id.
Json avecAppelant(Json v, const QString &uid)
{
    if (v.is_string() && v.get_ref<const std::string &>() == "$moi")
        return u8(uid);
    if (v.is_object() || v.is_array())
        for (auto &e : v)
            e = avecAppelant(e, uid);
    return v;
}

// A table, its target row (by key), the change tried on it, the row tried
// as an insert, and who may read, insert, update and delete.
struct CasTable
{
    const char *table;
    Json cle;
    const char *colonne;
    Json valeur;
    Json nouvelle;
    const char *lecture, *insertion, *modification, *suppression;
};

// The refusal the contract gives a client's action on a table before row
// security (a table it does not declare, a write it gives to procedures
// only); empty when the contract lets row security judge.
QString refusDuContrat(const char *table, const QString &action)
{
    const contrat::Table *t = contrat::table(table);
    if (action == QLatin1String("lire"))
        return {};
    if (!t)
        return contrat::messageTableInconnue(table);
    const Acces acces = action == QLatin1String("inserer") ? Acces::Inserer
        : action == QLatin1String("supprimer")             ? Acces::Supprimer
                                                           : Acces::MettreAJour;
    const std::uint8_t qui = acces == Acces::Inserer ? t->inserer
        : acces == Acces::Supprimer                  ? t->supprimer
                                                     : t->modifier;
    return qui == contrat::Personne ? messageEcritureDirecte(acces) : QString();
}

const std::vector<CasTable> &casTables()
{
    static const std::vector<CasTable> t = {
        {"organisations", {{"id", kOrg}}, "nom", "Renommée",
            {{"id", "org-n"}, {"nom", "N"}, {"proprietaire_id", "$moi"}}, "PTSLUVDBEGHWR", "", "P", ""},
        // A stranger's team row of his own: the way in to any organisation.
        {"equipe_org", {{"id", "e-invite"}}, "role", "lecteur",
            {{"id", "e-n"}, {"organisation_id", kOrg}, {"user_id", "$moi"}, {"role", "tresorier"}, {"statut", "actif"}},
            "PTSLUV", "", "P", "P"},
        {"roles_org", {{"id", "r-libre"}}, "nom", "Autre",
            {{"id", "r-n"}, {"organisation_id", kOrg}, {"nom", "Nouveau"}}, "PTSLUV", "P", "P", "P"},
        {"organisation_modules", {{"organisation_id", kOrg}, {"module_code", "epargne"}}, "actif", false,
            {{"organisation_id", kOrg}, {"module_code", "credit"}}, "PTSLUV", "P", "P", "P"},
        {"membres", {{"id", "m1"}}, "nom_complet", "Autre", {{"id", "m-n"}, {"organisation_id", kOrg}, {"numero", 2}},
            "PTSLUV", "PS", "PS", "PS"},
        {"reunions", {{"id", "r1"}}, "statut", "validee",
            {{"id", "r-n"}, {"organisation_id", kOrg}, {"numero", 2}, {"date_reunion", "2024-06-01"}}, "PTSLUV", "PTS",
            "PTS", "PTS"},
        {"presences", {{"reunion_id", "r1"}, {"membre_id", "m1"}}, "statut", "absent",
            {{"reunion_id", "r1"}, {"membre_id", "m-pres"}, {"statut", "present"}}, "PTSLUV", "PTS", "PTS", "PTS"},
        // The row carries the caller's own user id: it must not open the door.
        {"mouvements", {{"id", "mv1"}}, "montant", 1,
            {{"id", "mv-n"}, {"organisation_id", kOrg}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 10},
                {"cree_par", "$moi"}, {"date_mouvement", "2024-06-01"}},
            "PTSLUV", "PTS", "PTS", "PTS"},
        {"credits", {{"id", "c1"}}, "statut", "solde", {{"id", "c-n"}, {"organisation_id", kOrg}, {"capital", 10}},
            "PTSLUV", "PTS", "PTS", "PTS"},
        {"preuves_paiement", {{"id", "pp1"}}, "libelle", "x", {{"id", "pp-n"}, {"organisation_id", kOrg}}, "PTSLUV",
            "PTS", "PTS", "PTS"},
        {"recus_archive", {{"id", "ra1"}}, "canal", "PDF", {{"id", "ra-n"}, {"organisation_id", kOrg}}, "PTSLUV",
            "PTSV", "PTSV", "PTSV"},
        {"fonds", {{"id", "f1"}}, "nom", "x", {{"id", "f-n"}, {"organisation_id", kOrg}}, "PTSLUV", "PT", "PT", "PT"},
        {"caisses", {{"id", "k1"}}, "nom", "x", {{"id", "k-n"}, {"organisation_id", kOrg}}, "PTSLUV", "PT", "PT", "PT"},
        {"comptages_caisse", {{"id", "cc1"}}, "ecart", 1,
            {{"id", "cc-n"}, {"organisation_id", kOrg}, {"date_comptage", "2024-06-01"}}, "PTSLUV", "PT", "PT", "PT"},
        {"ecritures_manuelles", {{"id", "em1"}}, "libelle", "x",
            {{"id", "em-n"}, {"organisation_id", kOrg}, {"date_ecriture", "2024-06-01"}}, "PTSLUV", "PT", "PT", "PT"},
        // The history of closings: the procedures alone write it, or a
        // treasurer would sign a reopening in the owner's name.
        {"clotures_periode", {{"id", "cp1"}}, "libelle", "x",
            {{"id", "cp-n"}, {"organisation_id", kOrg}, {"jusqu_au", "1900-01-01"}, {"action", "reouverture"},
                {"le", "2999-01-01T00:00:00Z"}, {"par", "$P"}},
            "PTSLUV", "", "", ""},
        {"organisation_devises", {{"organisation_id", kOrg}, {"devise_code", "USD"}}, "role", "reference",
            {{"organisation_id", kOrg}, {"devise_code", "EUR"}, {"role", "autre"}}, "PTSLUV", "PT", "PT", "PT"},
        {"taux_change", {{"id", "tc1"}}, "taux", 1,
            {{"id", "tc-n"}, {"organisation_id", kOrg}, {"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 1},
                {"date_effet", "2024-06-01"}},
            "PTSLUV", "PT", "PT", "PT"},
        // Asked for in one's own name; decided through the procedures only.
        {"validations", {{"id", "v1"}}, "statut", "approuvee",
            {{"id", "v-n"}, {"organisation_id", kOrg}, {"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 1},
                {"contenu", Json::array({{{"type", "depense"}, {"devise_code", "CDF"}, {"montant", 1}}})}},
            "PTSLUV", "PTS", "", ""},
        // b1 is D's access: removing it is the team manager's.
        {"bailleurs", {{"id", "b1"}}, "notes", "x", {{"id", "b-n"}, {"organisation_id", kOrg}, {"nom", "Autre"}},
            "PTSV", "PT", "PT", "P"},
        {"organisation_conformite", {{"organisation_id", kOrg}}, "autorite", "x",
            {{"organisation_id", kOrg}, {"statut_juridique", "y"}}, "PTSLUV", "P", "P", "P"},
        {"demandes_adhesion", {{"id", "d1"}}, "statut", "acceptee", {{"id", "d-n"}, {"organisation_id", kOrg}},
            "PTSLUV", "", "", ""},
        {"invitations", {{"code", "CODEA2345"}}, "role", "president",
            {{"code", "CODEN2345"}, {"organisation_id", kOrg}, {"role", "president"}, {"utilisee", false}}, "P", "", "",
            ""},
        {"liens_adhesion", {{"organisation_id", kOrg}}, "actif", false, {{"organisation_id", kOrg}, {"code", "n"}}, "",
            "", "", ""},
        {"types_organisation", {{"id", "t-avec"}}, "nom", "x", {{"id", "t-n"}, {"code", "n"}}, "PTSLUVDBZFCXNEGHWR", "",
            "", ""},
        {"devises", {{"code", "CDF"}}, "nom", "x", {{"code", "EUR"}, {"nom", "Euro"}}, "PTSLUVDBZFCXNEGHWR", "", "",
            ""},
        {"pays_devises", {{"pays_code", "CD"}, {"devise_code", "CDF"}}, "principale", false,
            {{"pays_code", "RW"}, {"devise_code", "RWF"}}, "PTSLUVDBZFCXNEGHWR", "", "", ""},
        {"modules", {{"code", "epargne"}}, "nom", "x", {{"code", "n"}, {"nom", "N"}}, "PTSLUVDBZFCXNEGHWR", "", "", ""},
        // The published version: read by every account, written by the maker's staff (P here).
        {"version_app", {{"id", 1}}, "obligatoire", true, {{"id", 2}, {"version", "9.9.9"}}, "PTSLUVDBZFCXNEGHWR", "P",
            "P", "P"},
        // The owner's profile: read by those who work with her; one writes one's own.
        {"profils", {{"id", "$P"}}, "nom_complet", "x", {{"id", "$moi"}, {"nom_complet", "Moi"}}, "PTSLUV",
            "PTSLUVDBZFCXNEGHWR", "P", "P"},
        {"admins_velmor", {{"user_id", "$P"}}, "note", "x", {{"user_id", "$moi"}}, "", "", "", ""},
        // The group's attestations and cycles: the team reads them, the
        // procedures write them.
        {"attestations", {{"id", "at1"}}, "code", "x",
            {{"id", "at-n"}, {"organisation_id", kOrg}, {"code", "NOUVEAU234"}}, "PTSLUV", "", "", ""},
        {"tontines", {{"id", "tn1"}}, "statut", "terminee", {{"id", "tn-n"}, {"organisation_id", kOrg}, {"nom", "N"}},
            "PTSLUV", "", "", ""},
        // Reports shared with the donors: those who see the donors read
        // them, the team's managers write them.
        {"partages_bailleur", {{"id", "pb1"}}, "titre", "x",
            {{"id", "pb-n"}, {"organisation_id", kOrg}, {"categorie", "projets"}}, "PTSV", "P", "P", "P"},
        {"journal_bailleurs", {{"id", "jb1"}}, "action", "x",
            {{"id", "jb-n"}, {"organisation_id", kOrg}, {"action", "x"}}, "PTSV", "", "", ""},
        {"indices_confiance", {{"id", "ic1"}}, "note", "x", {{"id", "ic-n"}, {"organisation_id", kOrg}}, "", "", "",
            ""},
        {"essais_invitation", {{"id", "ei1"}}, "code", "x", {{"id", "ei-n"}, {"code", "x"}}, "", "", "", ""},
    };
    return t;
}

// A request to the server as utilisateur (empty: the public key alone).
ServeurTest::Reponse appelerServeur(ServeurTest &serveur, const QString &utilisateur, const QByteArray &methode,
    const QString &chemin, const Json &corps = Json())
{
    QMap<QString, QString> entetes;
    entetes.insert(QStringLiteral("apikey"), ServeurTest::cle());
    const QString jeton = utilisateur.isEmpty() ? ServeurTest::cle() : serveur.jetonPour(utilisateur);
    entetes.insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + jeton);
    entetes.insert(QStringLiteral("accept-profile"), QStringLiteral("nuvra"));
    entetes.insert(QStringLiteral("content-profile"), QStringLiteral("nuvra"));
    entetes.insert(QStringLiteral("prefer"), QStringLiteral("return=representation"));
    QString qui;
    return serveur.traiter(methode, chemin.toUtf8(), entetes,
        corps.is_null() ? QByteArray() : QByteArray::fromStdString(json::encoder(corps)), &qui);
}

size_t nombreLu(const ServeurTest::Reponse &r)
{
    const Json l = json::decoder(r.corps.toStdString());
    return r.statut == 200 && l.is_array() ? l.size() : 0;
}

class Banc
{
public:
    ServeurTest serveur;
    QHash<QChar, QString> comptes;

    Banc()
    {
        for (const QChar c : kComptes)
            comptes.insert(c,
                c == QLatin1Char('N')
                    ? serveur.creerCompte(QString(), QString())
                    : serveur.creerCompte(QStringLiteral("%1@exemple.cd").arg(c), QStringLiteral("secret123")));
        semer();
        // C tries the expired code of the donor row waiting for him.
        essaiExpire = appeler('C', "POST", QStringLiteral("/rest/v1/rpc/utiliser_invitation"),
            Json{{"p_code", "EXPIRE2345"}, {"p_appareil", "PC-C"}, {"p_nom", "C"}});
    }

    ServeurTest::Reponse essaiExpire;

    QString id(QChar c) const { return comptes.value(c); }

    // "$P"… stand for the accounts' ids.
    Json comptesDans(Json v) const
    {
        if (v.is_string()) {
            const QString t = qs(v.get_ref<const std::string &>());
            if (t.size() == 2 && t[0] == QLatin1Char('$') && comptes.contains(t[1]))
                return u8(id(t[1]));
        }
        if (v.is_object() || v.is_array())
            for (auto &e : v)
                e = comptesDans(e);
        return v;
    }

    ServeurTest::Reponse appeler(
        QChar appelant, const QByteArray &methode, const QString &chemin, const Json &corps = Json())
    {
        return appelerServeur(serveur, appelant == QLatin1Char('A') ? QString() : id(appelant), methode, chemin, corps);
    }

    // The stored rows whose columns hold the key's values.
    Json lignesDe(const QString &table, const Json &cle) const
    {
        Json r = Json::array();
        for (const Json &l : serveur.lignes(table)) {
            bool tout = true;
            for (auto it = cle.begin(); it != cle.end(); ++it)
                tout = tout && l.value(it.key(), Json()) == it.value();
            if (tout)
                r.push_back(l);
        }
        return r;
    }

    void retirer(const QString &table, const Json &cle)
    {
        const Json avant = serveur.lignes(table);
        serveur.vider(table);
        for (const Json &l : avant) {
            bool tout = true;
            for (auto it = cle.begin(); it != cle.end(); ++it)
                tout = tout && l.value(it.key(), Json()) == it.value();
            if (!tout)
                serveur.semer(table, l);
        }
    }

    // The books closed by the owner up to jusquAu at the moment le: the
    // organisation's only closing.
    void closAu(const char *jusquAu, const char *le)
    {
        serveur.vider(QStringLiteral("clotures_periode"));
        serveur.semer(QStringLiteral("clotures_periode"),
            Json{{"id", "cp-clos"}, {"organisation_id", kOrg}, {"jusqu_au", jusquAu}, {"action", "cloture"}, {"le", le},
                {"par", u8(id('P'))}});
    }

private:
    void semer()
    {
        ServeurTest &s = serveur;
        const auto org = [](const char *id, Json l) {
            l["id"] = id;
            l["organisation_id"] = kOrg;
            return l;
        };
        s.semer("types_organisation", Json{{"id", "t-avec"}, {"code", "avec"}, {"nom", "AVEC"}});
        s.semer("organisations",
            Json::array({Json{{"id", kOrg}, {"nom", "AVEC Umoja"}, {"type_id", "t-avec"}, {"devise_reference", "CDF"},
                             {"proprietaire_id", u8(id('P'))}},
                Json{
                    {"id", "org-b"}, {"nom", "AVEC Autre"}, {"type_id", "t-avec"}, {"proprietaire_id", u8(id('X'))}}}));
        s.semer("roles_org",
            Json::array(
                {org("r-valideur", {{"nom", "Valideur"}, {"permissions", {{"valider", true}, {"rapports", true}}}}),
                    org("r-libre", {{"nom", "Libre"}, {"permissions", Json::object()}})}));
        const auto equipe = [&](const char *ligne, QChar c, const char *role, const char *statut) {
            return org(ligne, {{"user_id", u8(id(c))}, {"role", role}, {"statut", statut}});
        };
        Json v = equipe("e-v", 'V', "perso", "actif");
        v["role_perso_id"] = "r-valideur";
        s.semer("equipe_org",
            Json::array({equipe("e-p", 'P', "proprietaire", "actif"), equipe("e-t", 'T', "tresorier", "actif"),
                equipe("e-s", 'S', "secretaire", "actif"), equipe("e-l", 'L', "lecteur", "actif"),
                equipe("e-u", 'U', "tresorier", "suspendu"), v,
                org("e-e",
                    {{"user_id", u8(id('E'))}, {"role", "tresorier"}, {"statut", "actif"},
                        {"expire_le", "2020-06-30T23:59:59Z"}}),
                org("e-w",
                    {{"user_id", u8(id('W'))}, {"role", "tresorier"}, {"statut", "suspendu"},
                        {"expire_le", "2020-06-30T23:59:59Z"}}),
                org("e-r",
                    {{"user_id", u8(id('R'))}, {"role", "tresorier"}, {"statut", "revoque"},
                        {"expire_le", "2020-06-30T23:59:59Z"}}),
                org("e-invite", {{"role", "agent"}, {"statut", "invite"}, {"user_id", nullptr}}),
                Json{{"id", "e-x"}, {"organisation_id", "org-b"}, {"user_id", u8(id('X'))}, {"role", "proprietaire"},
                    {"statut", "actif"}}}));
        s.semer("organisation_modules", Json{{"organisation_id", kOrg}, {"module_code", "epargne"}, {"actif", true}});
        s.semer("membres", org("m1", {{"numero", 1}, {"nom_complet", "Awa"}, {"telephone", "+243 81 000 0001"}}));
        s.semer("reunions", org("r1", {{"numero", 1}, {"date_reunion", "2024-05-04"}}));
        s.semer("presences", Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"statut", "present"}});
        s.semer("mouvements",
            org("mv1",
                {{"membre_id", "m1"}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 5000},
                    {"date_mouvement", "2024-05-04"}}));
        s.semer("credits", org("c1", {{"membre_id", "m1"}, {"capital", 20000}, {"statut", "en_cours"}}));
        for (const auto &[table, ligne] : {std::pair{"preuves_paiement", "pp1"}, std::pair{"recus_archive", "ra1"},
                 std::pair{"fonds", "f1"}, std::pair{"caisses", "k1"}, std::pair{"comptages_caisse", "cc1"},
                 std::pair{"ecritures_manuelles", "em1"}, std::pair{"clotures_periode", "cp1"}})
            s.semer(QString::fromLatin1(table), org(ligne, Json::object()));
        // Dated rows hold a calendar day.
        for (const auto &[table, colonne] :
            {std::pair{"comptages_caisse", "date_comptage"}, std::pair{"ecritures_manuelles", "date_ecriture"}}) {
            Json l = s.lignes(table)[0];
            l[colonne] = "2024-05-04";
            s.vider(table);
            s.semer(table, l);
        }
        s.semer("devises", Json{{"code", "CDF"}, {"nom", "Franc congolais"}, {"decimales", 2}});
        s.semer("pays_devises", Json{{"pays_code", "CD"}, {"devise_code", "CDF"}, {"principale", true}});
        s.semer("organisation_devises", Json{{"organisation_id", kOrg}, {"devise_code", "USD"}, {"role", "autre"}});
        s.semer("taux_change",
            org("tc1",
                {{"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 2800}, {"date_effet", "2024-05-01"}}));
        // A pending request of 900,000 asked by the treasurer.
        s.semer("validations",
            org("v1",
                {{"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 900000}, {"statut", "en_attente"},
                    {"demande_par", u8(id('T'))},
                    {"contenu",
                        Json::array(
                            {{{"id", "mv-v1"}, {"type", "depense"}, {"devise_code", "CDF"}, {"montant", 900000}}})}}));
        s.semer("bailleurs",
            org("b1", {{"nom", "Fondation Amani"}, {"telephone", "+243 99 000 0000"}, {"montant", 1000000}}));
        s.semer("organisation_conformite", Json{{"organisation_id", kOrg}, {"statut_juridique", "association"}});
        s.semer("demandes_adhesion", org("d1", {{"nom_complet", "Furaha"}, {"telephone", "+243 81 234 5678"}}));
        s.semer("invitations",
            Json{{"code", "CODEA2345"}, {"organisation_id", kOrg}, {"role", "tresorier"}, {"utilisee", false}});
        s.semer("liens_adhesion", Json{{"organisation_id", kOrg}, {"code", "abcdefghij"}, {"actif", true}});
        s.semer("version_app", Json{{"id", 1}, {"version", "1.0.0"}, {"obligatoire", false}});
        for (const QChar c : QStringLiteral("PTSLUVX"))
            s.semer("profils", Json{{"id", u8(id(c))}, {"nom_complet", u8(QString(c))}});
        s.semer("admins_velmor", Json{{"user_id", u8(id('P'))}});
        s.semer("attestations", org("at1", {{"code", "TJG7K2M9QA"}, {"sujet", "groupe"}}));
        s.semer("tontines",
            org("tn1", {{"nom", "Likelemba"}, {"statut", "active"}, {"participants", Json::array({"m1"})}}));
        s.semer("partages_bailleur", org("pb1", {{"categorie", "projets"}, {"titre", "Rapport"}}));
        s.semer("journal_bailleurs", org("jb1", {{"action", "invitation"}}));
        s.semer("indices_confiance", org("ic1", {{"membre_id", nullptr}, {"indice", {{"score", 80}}}}));
        s.semer(
            "essais_invitation", Json{{"id", "ei1"}, {"code", "FAUX234567"}, {"user_id", u8(id('X'))}, {"le_ms", 0}});
        semerBailleurs();
    }

    // The donors of org-a and their accesses: D through the dashboard's
    // custom role (the rubric "indicateurs"), B through the portal (the
    // rubric "finances"), Z suspended, F past his end date, and the code
    // sent to C, expired yesterday.
    void semerBailleurs()
    {
        ServeurTest &s = serveur;
        const auto org = [](const char *id, Json l) {
            l["id"] = id;
            l["organisation_id"] = kOrg;
            return l;
        };
        s.semer("roles_org",
            org("r-bailleur",
                {{"nom", "Bailleur · tableau de bord"},
                    {"description", "Chiffres clés sans données personnelles (créé pour les bailleurs)"},
                    {"permissions", {{"tableau", true}}}, {"limites", Json::object()}}));
        const auto acces = [&](const char *ligne, QChar c, const char *statut, Json plus = Json::object()) {
            Json l =
                org(ligne, {{"user_id", c.isNull() ? Json() : Json(u8(id(c)))}, {"role", "perso"}, {"statut", statut}});
            for (auto it = plus.begin(); it != plus.end(); ++it)
                l[it.key()] = it.value();
            return l;
        };
        s.semer("equipe_org",
            Json::array({acces("e-d", 'D', "actif", {{"role_perso_id", "r-bailleur"}}), acces("e-b", 'B', "actif"),
                acces("e-z", 'Z', "suspendu"), acces("e-f", 'F', "actif", {{"expire_le", "2020-06-30T23:59:59Z"}}),
                acces("e-c", QChar(), "invite", {{"code_expire_le", "2020-01-01T00:00:00Z"}}),
                org("e-g", {{"user_id", u8(id('G'))}, {"role", "partenaire"}, {"statut", "actif"}}),
                org("e-h", {{"user_id", u8(id('H'))}, {"role", "partenaire"}, {"statut", "actif"}})}));
        // b1 (already seeded) is D's.
        Json bailleurs = s.lignes("bailleurs");
        s.vider("bailleurs");
        for (Json &b : bailleurs)
            if (json::texte(b, "id") == QLatin1String("b1")) {
                b["equipe_id"] = "e-d";
                b["acces"] = "tableau";
                b["vues"] = Json::array({"indicateurs"});
            }
        s.semer("bailleurs", bailleurs);
        s.semer("bailleurs",
            Json::array({org("b2",
                             {{"nom", "Banque B"}, {"acces", "tableau"}, {"equipe_id", "e-b"},
                                 {"vues", Json::array({"finances"})}}),
                org("b3",
                    {{"nom", "ONG Z"}, {"acces", "tableau"}, {"equipe_id", "e-z"},
                        {"vues", Json::array({"finances"})}}),
                org("b4",
                    {{"nom", "Fonds F"}, {"acces", "tableau"}, {"equipe_id", "e-f"},
                        {"vues", Json::array({"finances"})}, {"date_fin", "2020-06-30"}}),
                org("b5",
                    {{"nom", "Mission C"}, {"acces", "tableau"}, {"equipe_id", "e-c"},
                        {"vues", Json::array({"finances"})}}),
                // Invited for the full read, then the convention changed.
                org("b6", {{"nom", "Fonds G"}, {"acces", "aucun"}, {"equipe_id", "e-g"}, {"statut", "actif"}}),
                org("b7", {{"nom", "Banque H"}, {"acces", "lecture"}, {"equipe_id", "e-h"}, {"statut", "clos"}})}));
        s.semer("invitations",
            Json{{"code", "EXPIRE2345"}, {"organisation_id", kOrg}, {"role", "perso"}, {"equipe_id", "e-c"},
                {"utilisee", false}});
    }
};

// The query string selecting the key's row.
QString filtre(const Json &cle)
{
    QStringList f;
    for (auto it = cle.begin(); it != cle.end(); ++it)
        f << qs(it.key()) + QStringLiteral("=eq.")
                + QString::fromUtf8(QUrl::toPercentEncoding(json::enTexte(it.value())));
    return f.join(QLatin1Char('&'));
}

// A procedure that creates something, the parameters of a call that
// succeeds, its caller, the table it writes one row to (none: it changes
// a row) and the rows made once another key was sent too.
struct CasCle
{
    const char *nom;
    Json parametres;
    QChar appelant;
    const char *table;
    int apresAutre;
    // The place whose access then ends (cleApresFin): "tresorier",
    // "president", "proprietaire" (the owner, who then hands the
    // organisation back to P and stays treasurer), or none (the join:
    // the place the code gave).
    const char *role;
};

const std::vector<CasCle> &casCles()
{
    static const std::vector<CasCle> t = {
        {"creer_tontine",
            {{"p_org", kOrg}, {"p_nom", "Cycle"}, {"p_montant", 10}, {"p_frequence", "mensuelle"}, {"p_mode", "fixe"},
                {"p_date_debut", "2024-05-01"}, {"p_participants", Json::array({"m1", "m2"})}, {"p_devise", "CDF"}},
            'P', "tontines", 2, "tresorier"},
        {"designer_beneficiaire", {{"p_tontine", "tn2"}}, 'P', "tontine_tours", 2, "tresorier"},
        {"noter_tontine", {{"p_tontine", "tn2"}, {"p_type", "note"}, {"p_motif", "Réunion tenue"}}, 'P',
            "tontine_evenements", 2, "tresorier"},
        {"retirer_participant", {{"p_tontine", "tn2"}, {"p_membre", "m3"}, {"p_motif", "Départ"}}, 'P',
            "tontine_evenements", 1, "tresorier"},
        {"remplacer_participant",
            {{"p_tontine", "tn2"}, {"p_ancien", "m2"}, {"p_nouveau", "m3"}, {"p_motif", "Départ"}}, 'P',
            "tontine_evenements", 1, "tresorier"},
        {"emettre_attestation", {{"p_org", kOrg}, {"p_jours", 90}}, 'P', "attestations", 2, "tresorier"},
        {"creer_invitation", {{"p_org", kOrg}, {"p_role", "tresorier"}, {"p_nom", "Neema"}}, 'P', "equipe_org", 2,
            "proprietaire"},
        {"nouvelle_invitation", {{"p_id", "e-invite"}}, 'P', "", 0, "proprietaire"},
        {"nouveau_code", {{"p_id", "e-invite"}}, 'P', "", 0, "proprietaire"},
        {"inviter_bailleur", {{"p_bailleur", "b2"}, {"p_vues", Json::array({"finances"})}, {"p_jours", 7}}, 'P',
            "journal_bailleurs", 2, "proprietaire"},
        {"lien_adhesion", {{"p_org", kOrg}, {"p_action", "nouveau"}}, 'P', "", 0, "president"},
        {"traiter_adhesion", {{"p_demande", "d1"}, {"p_accepter", true}}, 'P', "membres", 1, "president"},
        {"decider_validation", {{"p_id", "v1"}, {"p_approuver", true}}, 'P', "mouvements", 1, "tresorier"},
        {"rapprocher_caisse",
            {{"p_caisse", "k1"}, {"p_du", "2024-01-01"}, {"p_au", "2024-01-31"}, {"p_solde_releve", 0}}, 'P',
            "rapprochements", 2, "tresorier"},
        {"cloturer_periode", {{"p_org", kOrg}, {"p_jusqu_au", "2024-01-31"}, {"p_motif", "Mois clos"}}, 'P',
            "clotures_periode", 2, "tresorier"},
        {"rouvrir_periode", {{"p_org", kOrg}, {"p_motif", "Erreur de date"}}, 'P', "clotures_periode", 2,
            "proprietaire"},
        {"utiliser_invitation", {{"p_code", "CODEA2345"}, {"p_appareil", "PC"}, {"p_nom", "Neema"}}, 'N', "equipe_org",
            1, ""},
        // A restructure: one schedule version per request.
        {"modifier_echeancier",
            {{"p_credit", "c1"},
                {"p_echeancier",
                    {{"lignes",
                        Json::array({{{"date", "2024-08-01"}, {"capital", 20000}, {"interet", 0}, {"frais", 0}}})}}},
                {"p_nature", "restructuration"}, {"p_motif", "Récolte perdue"}},
            'P', "credit_echeanciers", 2, "tresorier"},
        // The cycle's settings and order: one history line per request.
        {"parametrer_tontine", {{"p_tontine", "tn2"}, {"p_frais", 0}, {"p_regles", Json::object()}}, 'P',
            "tontine_evenements", 2, "tresorier"},
        {"reordonner_tontine",
            {{"p_tontine", "tn2"}, {"p_participants", Json::array({"m2", "m1", "m3"})}, {"p_motif", "Échange"}}, 'P',
            "tontine_evenements", 2, "tresorier"},
        // The organisation's own id made on the device is its request key.
        {"creer_organisation", Json::object(), 'P', "organisations", 2, nullptr},
    };
    return t;
}

// A call that succeeds of each procedure of the server without a key
// (casCles holds the keyed ones and creer_organisation), its caller, and
// whether the test server has nothing to change for it (it binds invitations
// by e-mail on the hosted backend).
struct CasReprise
{
    const char *nom;
    Json parametres;
    QChar appelant;
    bool rienIci = false;
};

const std::vector<CasReprise> &casReprise()
{
    static const std::vector<CasReprise> t = {
        {"changer_statut_tontine", {{"p_tontine", "tn2"}, {"p_statut", "suspendue"}}, 'P'},
        {"revoquer_attestation", {{"p_id", "at1"}, {"p_motif", "Erreur"}}, 'P'},
        {"deconnecter_membre", {{"p_id", "e-t"}}, 'P'},
        {"accepter_invitations", Json::object(), 'T', true},
        {"acces_bailleur", {{"p_bailleur", "b2"}, {"p_action", "suspendre"}}, 'P'},
        {"acces_bailleur", {{"p_bailleur", "b3"}, {"p_action", "reactiver"}}, 'P'},
        {"acces_bailleur", {{"p_bailleur", "b2"}, {"p_action", "revoquer"}}, 'P'},
        {"droits_bailleur",
            {{"p_bailleur", "b2"}, {"p_vues", Json::array({"finances", "fonds"})}, {"p_fin", "2030-12-31"}}, 'P'},
        {"retirer_validation", {{"p_id", "v1"}}, 'T'},
        {"supprimer_organisation", {{"p_org", kOrg}, {"p_nom", "AVEC Umoja"}}, 'P'},
        {"supprimer_mon_compte", {{"p_confirmation", "SUPPRIMER"}}, 'L'},
        {"acces_bailleurs", {{"p_org", kOrg}}, 'P'},
        {"indice_confiance", {{"p_org", kOrg}}, 'P'},
        {"tableau_bailleur", {{"p_org", kOrg}}, 'P'},
        {"tableau_consolide", Json::object(), 'P'},
        {"mes_permissions", Json::object(), 'T'},
        {"est_admin_velmor", Json::object(), 'P'},
        {"stats_velmor", Json::object(), 'P'},
        {"lien_adhesion", {{"p_org", kOrg}, {"p_action", "voir"}}, 'P'},
    };
    return t;
}

// Every row of every table of the server.
std::map<QString, Json> toutesLesLignes(const ServeurTest &s)
{
    std::map<QString, Json> r;
    for (const QString &t : s.nomsTables())
        r[t] = s.lignes(t);
    return r;
}

// The tables whose rows differ.
QStringList tablesChangees(const std::map<QString, Json> &avant, const std::map<QString, Json> &apres)
{
    QStringList r;
    for (const auto &[table, lignes] : apres)
        if (!avant.contains(table) || avant.at(table) != lignes)
            r << table;
    return r;
}

// The parameters of the case's call with the key cle.
Json parametresCle(const CasCle &c, const QString &cle)
{
    if (QLatin1String(c.nom) == QLatin1String("creer_organisation")) {
        Json o{{"nom", "AVEC Neuve"}, {"type_code", "avec"}, {"variante", ""}, {"pays_code", "CD"},
            {"devise_locale", "CDF"}, {"devise_internationale", ""}, {"devise_supplementaire", ""}, {"cycle_mois", 12},
            {"reglemente", false}, {"date_creation", "2024-05-01"}, {"modules", Json::array({"epargne"})},
            {"champs_membre_requis", Json::array()}, {"caisse_nom", ""}, {"config", Json::object()},
            {"conformite", Json::object()}, {"id", u8(cle)}};
        return Json{{"p", o}};
    }
    Json p = c.parametres;
    p["p_requete"] = u8(cle);
    return p;
}

// Two more members and a running cycle tn2 of three, for the tontine cases;
// c1's schedule as granted (its version 1), for the restructure.
void semerCycleCles(ServeurTest &s)
{
    s.semer(QStringLiteral("credit_echeanciers"),
        Json{{"id", "ce1"}, {"credit_id", "c1"}, {"version", 1}, {"nature", "creation"},
            {"echeancier",
                {{"lignes",
                    Json::array({{{"date", "2024-07-01"}, {"capital", 20000}, {"interet", 0}, {"frais", 0}}})}}},
            {"cree_le", "2024-05-04T10:00:00Z"}});
    for (const char *m : {"m2", "m3"})
        s.semer(QStringLiteral("membres"),
            Json{{"id", m}, {"organisation_id", kOrg}, {"numero", m[1] - '0'}, {"nom_complet", m}});
    s.semer(QStringLiteral("tontines"),
        Json{{"id", "tn2"}, {"organisation_id", kOrg}, {"nom", "Cycle"}, {"statut", "active"}, {"mode_ordre", "fixe"},
            {"montant", 10}, {"devise_code", "CDF"}, {"participants", Json::array({"m1", "m2", "m3"})}});
}

// The procedure names of docs/serveur.md's table "One result per request".
QStringList procedureDuDocument()
{
    QFile f(QStringLiteral(NUVRA_SOURCE_DIR "/docs/serveur.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString texte = QString::fromUtf8(f.readAll());
    const qsizetype debut = texte.indexOf(QStringLiteral("## One result per request"));
    const qsizetype fin = texte.indexOf(QStringLiteral("\n## "), debut + 1);
    QStringList noms;
    static const QRegularExpression nom(QStringLiteral("`([a-z_]+)`"));
    for (const QString &ligne : texte.mid(debut, fin - debut).split(u'\n')) {
        if (!ligne.startsWith(QStringLiteral("| `")))
            continue;
        // The first cell names the procedures; its words in parentheses are
        // actions.
        QString cellule = ligne.section(u'|', 1, 1);
        cellule = cellule.left(cellule.indexOf(u'('));
        for (auto it = nom.globalMatch(cellule); it.hasNext();)
            noms << it.next().captured(1);
    }
    noms.sort();
    return noms;
}

} // namespace regles_serveur

using namespace regles_serveur;

class TestReglesServeur : public QObject
{
    Q_OBJECT

private slots:
    void tables_data()
    {
        QTest::addColumn<int>("cas");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<bool>("permis");
        const QStringList actions = {
            QStringLiteral("lire"), QStringLiteral("inserer"), QStringLiteral("modifier"), QStringLiteral("supprimer")};
        for (int i = 0; i < int(casTables().size()); ++i) {
            const CasTable &c = casTables()[size_t(i)];
            const char *permis[] = {c.lecture, c.insertion, c.modification, c.suppression};
            for (int a = 0; a < actions.size(); ++a)
                for (const QChar appelant : kAppelants)
                    QTest::addRow("%s %s %c", c.table, qPrintable(actions[a]), appelant.toLatin1())
                        << i << actions[a] << appelant
                        << (QString::fromLatin1(permis[a]).contains(appelant)
                               && refusDuContrat(c.table, actions[a]).isEmpty());
        }
    }
    void tables()
    {
        QFETCH(int, cas);
        QFETCH(QString, action);
        QFETCH(QChar, appelant);
        QFETCH(bool, permis);
        const CasTable &c = casTables()[size_t(cas)];
        Banc b;
        const QString table = QString::fromLatin1(c.table);
        // The member a new attendance row names, of the meeting's
        // organisation.
        if (table == QLatin1String("presences"))
            b.serveur.semer(QStringLiteral("membres"),
                Json{{"id", "m-pres"}, {"organisation_id", kOrg}, {"numero", 5}, {"nom_complet", "Baraka"}});
        const QString moi = appelant == QLatin1Char('A') ? QString() : b.id(appelant);
        const Json cle = b.comptesDans(c.cle);
        QCOMPARE(b.lignesDe(table, cle).size(), size_t(1)); // the target is there
        const QString chemin = QStringLiteral("/rest/v1/") + table;

        if (action == QLatin1String("lire")) {
            const auto r = b.appeler(appelant, "GET", chemin + QLatin1Char('?') + filtre(cle));
            QCOMPARE(r.statut, 200);
            QCOMPARE(json::decoder(r.corps.toStdString()).size(), size_t(permis ? 1 : 0));
        } else if (action == QLatin1String("inserer")) {
            const Json ligne = b.comptesDans(avecAppelant(c.nouvelle, moi));
            // A row of the same key (one per organisation, one's own profile) makes room.
            Json cleNouvelle = Json::object();
            for (const char *k : {"id", "code", "user_id"})
                if (ligne.contains(k))
                    cleNouvelle[k] = ligne[k];
            if (cleNouvelle.empty())
                cleNouvelle = ligne;
            if (table == QLatin1String("organisation_conformite") || table == QLatin1String("liens_adhesion"))
                cleNouvelle = Json{{"organisation_id", kOrg}};
            b.retirer(table, cleNouvelle);
            const auto r = b.appeler(appelant, "POST", chemin, ligne);
            QCOMPARE(b.lignesDe(table, cleNouvelle).size(), size_t(permis ? 1 : 0));
            if (!permis) {
                const QString contrat = refusDuContrat(c.table, action);
                QVERIFY2(contrat.isEmpty() ? r.corps.contains("42501")
                                           : json::texte(json::decoder(r.corps.toStdString()), "message") == contrat,
                    r.corps.constData());
            }
        } else if (action == QLatin1String("modifier")) {
            b.appeler(appelant, "PATCH", chemin + QLatin1Char('?') + filtre(cle), Json{{c.colonne, c.valeur}});
            const Json apres = b.lignesDe(table, cle);
            QCOMPARE(!apres.empty() && apres[0].value(c.colonne, Json()) == c.valeur, permis);
        } else {
            b.appeler(appelant, "DELETE", chemin + QLatin1Char('?') + filtre(cle));
            QCOMPARE(b.lignesDe(table, cle).empty(), permis);
        }
    }

    void procedures_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("parametres");
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<bool>("permis");
        const Json creation{{"nom", "AVEC Neuve"}, {"type_code", "avec"}, {"variante", ""}, {"pays_code", "CD"},
            {"devise_locale", "CDF"}, {"devise_internationale", ""}, {"devise_supplementaire", ""}, {"cycle_mois", 12},
            {"reglemente", false}, {"date_creation", "2024-05-01"}, {"modules", Json::array({"epargne"})},
            {"champs_membre_requis", Json::array()}, {"caisse_nom", ""}, {"config", Json::object()},
            {"conformite", Json::object()}};
        const struct
        {
            const char *nom;
            Json parametres;
            QString permis;
        } procedures[] = {
            // A stranger approving another organisation's 900,000 would
            // record its movement; the requester never approves her own.
            {"decider_validation", {{"p_id", "v1"}, {"p_approuver", true}}, QStringLiteral("PV")},
            {"decider_validation", {{"p_id", "v1"}, {"p_approuver", false}}, QStringLiteral("PV")},
            {"retirer_validation", {{"p_id", "v1"}}, QStringLiteral("T")},
            {"creer_invitation", {{"p_org", kOrg}, {"p_role", "tresorier"}, {"p_nom", "Neema"}}, QStringLiteral("P")},
            {"nouvelle_invitation", {{"p_id", "e-invite"}}, QStringLiteral("P")},
            {"nouveau_code", {{"p_id", "e-invite"}}, QStringLiteral("P")},
            {"deconnecter_membre", {{"p_id", "e-t"}}, QStringLiteral("P")},
            {"lien_adhesion", {{"p_org", kOrg}, {"p_action", "voir"}}, kEquipe},
            {"lien_adhesion", {{"p_org", kOrg}, {"p_action", "nouveau"}}, QStringLiteral("PS")},
            {"traiter_adhesion", {{"p_demande", "d1"}, {"p_accepter", true}}, QStringLiteral("PS")},
            {"supprimer_organisation", {{"p_org", kOrg}, {"p_nom", "AVEC Umoja"}}, QStringLiteral("P")},
            {"mes_permissions", Json::object(), kConnectes},
            {"accepter_invitations", Json::object(), kConnectes},
            // The code is the proof: whoever holds it joins.
            {"utiliser_invitation", {{"p_code", "CODEA2345"}, {"p_appareil", "PC"}, {"p_nom", "Moi"}}, kConnectes},
            // An account signed in by a code creates no organisation.
            {"creer_organisation", {{"p", creation}}, QString(kConnectes).remove(QLatin1Char('N'))},
            {"est_admin_velmor", Json::object(), kAppelants},
            {"supprimer_mon_compte", {{"p_confirmation", "SUPPRIMER"}}, kConnectes},
            // The figures computed by the server: the team, and the donors
            // while their access is open.
            {"tableau_bailleur", {{"p_org", kOrg}}, kEquipe + kBailleursOuverts},
            {"indice_confiance", {{"p_org", kOrg}}, kEquipe + kBailleursOuverts},
            // A member's index is personal: never a donor's.
            {"indice_confiance", {{"p_org", kOrg}, {"p_membre", "m1"}}, kEquipe},
            {"emettre_attestation", {{"p_org", kOrg}, {"p_jours", 90}}, QStringLiteral("PTS")},
            // An expired code lets nobody in.
            {"utiliser_invitation", {{"p_code", "EXPIRE2345"}, {"p_appareil", "PC"}, {"p_nom", "Moi"}}, QString()},
            // The donors' portal is managed by the owner.
            {"acces_bailleurs", {{"p_org", kOrg}}, QStringLiteral("P")},
            {"inviter_bailleur", {{"p_bailleur", "b2"}, {"p_vues", Json::array({"finances"})}, {"p_jours", 7}},
                QStringLiteral("P")},
            {"acces_bailleur", {{"p_bailleur", "b3"}, {"p_action", "reactiver"}}, QStringLiteral("P")},
            // Whatever the convention says now, the owner ends an access.
            {"acces_bailleur", {{"p_bailleur", "b7"}, {"p_action", "revoquer"}}, QStringLiteral("P")},
        };
        for (const auto &p : procedures)
            for (const QChar appelant : kAppelants)
                QTest::addRow("%s %s %c", p.nom, json::encoder(p.parametres).c_str(), appelant.toLatin1())
                    << QString::fromLatin1(p.nom) << QString::fromStdString(json::encoder(p.parametres)) << appelant
                    << p.permis.contains(appelant);
    }
    void procedures()
    {
        QFETCH(QString, nom);
        QFETCH(QString, parametres);
        QFETCH(QChar, appelant);
        QFETCH(bool, permis);
        Banc b;
        const size_t mouvements = b.serveur.lignes(QStringLiteral("mouvements")).size();
        const auto r = b.appeler(appelant, "POST", QStringLiteral("/rest/v1/rpc/") + nom, json::decoder(parametres));
        QVERIFY2((r.statut == 200) == permis, r.corps.constData());
        // Outsiders meet the refusal of their rights, not a procedure's own
        // rule (a code is for whoever holds it: an expired one is refused by
        // its own rule, for everyone).
        if (!permis && (appelant == QLatin1Char('X') || appelant == QLatin1Char('A'))
            && nom != QLatin1String("utiliser_invitation"))
            QVERIFY2(r.corps.contains("42501"), r.corps.constData());
        // Whatever a procedure answered, the donors and outsiders still
        // read no member.
        if (!kEquipe.contains(appelant) && appelant != QLatin1Char('A')
            && !(nom == QLatin1String("utiliser_invitation") && permis))
            QCOMPARE(nombreLu(b.appeler(appelant, "GET", QStringLiteral("/rest/v1/membres"))), size_t(0));
        if (nom == QLatin1String("decider_validation")) {
            const bool approuve = json::booleen(json::decoder(parametres), "p_approuver");
            QCOMPARE(b.serveur.lignes(QStringLiteral("mouvements")).size(), mouvements + (permis && approuve ? 1 : 0));
            QCOMPARE(
                json::texte(b.serveur.lignesOu(QStringLiteral("validations"), QStringLiteral("id"), "v1")[0], "statut")
                    == QLatin1String("en_attente"),
                !permis);
        }
    }

    // A row of another organisation does not move into this one through an
    // update either, nor does a request in someone else's name get asked.
    void ecrituresDetournees()
    {
        Banc b;
        b.serveur.semer(QStringLiteral("mouvements"),
            Json{{"id", "mv-b"}, {"organisation_id", "org-b"}, {"type", "epargne"}, {"montant", 1}});
        b.appeler('X', "PATCH", QStringLiteral("/rest/v1/mouvements?id=eq.mv-b"), Json{{"organisation_id", kOrg}});
        QCOMPARE(json::texte(b.serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "mv-b")[0],
                     "organisation_id"),
            QStringLiteral("org-b"));
        const Json contenu = Json::array({{{"type", "depense"}, {"devise_code", "CDF"}, {"montant", 1}}});
        QVERIFY(b.appeler('T', "POST", QStringLiteral("/rest/v1/validations"),
                     Json{{"id", "v-autre"}, {"organisation_id", kOrg}, {"nature", "depense"}, {"devise_code", "CDF"},
                         {"montant", 1}, {"contenu", contenu}, {"demande_par", u8(b.id('S'))}})
                    .corps.contains("42501"));
        const auto r = b.appeler('T', "POST", QStringLiteral("/rest/v1/validations"),
            Json{{"id", "v-moi"}, {"organisation_id", kOrg}, {"nature", "depense"}, {"devise_code", "CDF"},
                {"montant", 1}, {"contenu", contenu}});
        QCOMPARE(r.statut, 201);
        QCOMPARE(json::texte(b.serveur.lignesOu(QStringLiteral("validations"), QStringLiteral("id"), "v-moi")[0],
                     "demande_par"),
            b.id('T'));
    }

    // Pages read after a key (cree_le, id), and by offset, give each caller
    // the rows of the organisations he sees and may read, in order, each
    // once: the rows of the other organisation share the moments and sit
    // between them in the order, and a reader has no right to the donors.
    void lecturesParCle_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<QString>("ids");
        const QString a = QStringLiteral("k-a0,k-a1,k-a2,k-a3,k-a4"), b = QStringLiteral("k-b0,k-b1,k-b2,k-b3,k-b4");
        for (const QString &table : {QStringLiteral("mouvements"), QStringLiteral("bailleurs")}) {
            const QByteArray nom = table.toUtf8();
            const bool bailleurs = table == QLatin1String("bailleurs");
            QTest::addRow("%s propriétaire", nom.constData()) << table << QChar('P') << a;
            QTest::addRow("%s lecteur", nom.constData()) << table << QChar('L') << (bailleurs ? QString() : a);
            QTest::addRow("%s étranger", nom.constData()) << table << QChar('X') << b;
            QTest::addRow("%s clé publique seule", nom.constData()) << table << QChar('A') << QString();
        }
    }
    void lecturesParCle()
    {
        QFETCH(QString, table);
        QFETCH(QChar, appelant);
        QFETCH(QString, ids);
        Banc b;
        // Two rows a moment, both organisations, seeded newest first.
        Json lignes = Json::array();
        for (int i = 4; i >= 0; --i)
            for (const char *org : {"org-b", kOrg}) {
                const QString id = QStringLiteral("k-%1%2").arg(QLatin1Char(org == kOrg ? 'a' : 'b')).arg(i);
                lignes.push_back({{"id", u8(id)}, {"organisation_id", org}, {"nom", "Clé"}, {"type", "epargne"},
                    {"cree_le", u8(QStringLiteral("2024-01-01T10:00:0%1.000Z").arg(i / 2))}});
            }
        b.serveur.semer(table, lignes);
        const QString base =
            QStringLiteral("/rest/v1/%1?select=id,cree_le&id=like.k-*&order=cree_le,id&limit=2").arg(table);
        const auto enc = [](const QString &t) { return QString::fromLatin1(QUrl::toPercentEncoding(t)); };
        QStringList parCle, parDecalage;
        for (Json derniere;;) {
            QString chemin = base;
            if (!derniere.is_null()) {
                const QString c = json::texte(derniere, "cree_le"), i = json::texte(derniere, "id");
                chemin += QStringLiteral("&or=")
                    + enc(QStringLiteral("(cree_le.gt.\"%1\",and(cree_le.eq.\"%1\",id.gt.\"%2\"))").arg(c, i));
            }
            const auto r = b.appeler(appelant, "GET", chemin);
            QCOMPARE(r.statut, 200);
            const Json page = json::decoder(r.corps.toStdString());
            for (const Json &l : page)
                parCle << json::texte(l, "id");
            if (page.size() < 2)
                break;
            derniere = page.back();
        }
        for (int de = 0;; de += 2) {
            const auto r = b.appeler(appelant, "GET", base + QStringLiteral("&offset=%1").arg(de));
            const Json page = json::decoder(r.corps.toStdString());
            for (const Json &l : page)
                parDecalage << json::texte(l, "id");
            if (page.size() < 2)
                break;
        }
        QCOMPARE(parCle.join(QLatin1Char(',')), ids);
        QCOMPARE(parDecalage.join(QLatin1Char(',')), ids);
    }

    // The consolidated report follows each caller's place and rubrics: the
    // team sees every figure, a donor those of his rubrics only, a donor
    // whose access is closed (or who never got in) no organisation at all.
    void consolide_data()
    {
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<QString>("organisations");
        QTest::addColumn<bool>("membres");
        QTest::addColumn<QString>("chiffres");
        const QString tout = QStringLiteral("devise,en_retard,encours,epargne,fonds_recus,par_pct,solde");
        QTest::newRow("propriétaire") << QChar('P') << "AVEC Umoja" << true << tout;
        QTest::newRow("trésorier") << QChar('T') << "AVEC Umoja" << true << tout;
        QTest::newRow("bailleur du tableau (indicateurs)") << QChar('D') << "AVEC Umoja" << true << "";
        QTest::newRow("bailleur du portail (finances)")
            << QChar('B') << "AVEC Umoja" << false << "devise,epargne,solde";
        QTest::newRow("bailleur suspendu") << QChar('Z') << "" << false << "";
        QTest::newRow("bailleur après sa date de fin") << QChar('F') << "" << false << "";
        QTest::newRow("code expiré") << QChar('C') << "" << false << "";
        QTest::newRow("étranger") << QChar('X') << "AVEC Autre" << true << "";
        QTest::newRow("anonyme") << QChar('N') << "" << false << "";
        QTest::newRow("trésorier après sa fin") << QChar('E') << "" << false << "";
        QTest::newRow("trésorier après sa fin, puis suspendu") << QChar('W') << "" << false << "";
        QTest::newRow("trésorier après sa fin, puis révoqué") << QChar('R') << "" << false << "";
        QTest::newRow("bailleur sans accès") << QChar('G') << "" << false << "";
        QTest::newRow("bailleur à convention close") << QChar('H') << "" << false << "";
    }
    void consolide()
    {
        QFETCH(QChar, appelant);
        QFETCH(QString, organisations);
        QFETCH(bool, membres);
        QFETCH(QString, chiffres);
        Banc b;
        const auto r = b.appeler(appelant, "POST", QStringLiteral("/rest/v1/rpc/tableau_consolide"), Json::object());
        QCOMPARE(r.statut, 200);
        const Json l = json::decoder(r.corps.toStdString());
        QStringList noms;
        for (const Json &o : l)
            noms << json::texte(o, "organisation");
        QCOMPARE(noms.join(QLatin1Char(',')), organisations);
        if (l.empty())
            return;
        QCOMPARE(l[0].contains("membres"), membres);
        QStringList cles;
        const Json devises = json::liste(l[0], "devises");
        if (!devises.empty())
            for (auto it = devises[0].begin(); it != devises[0].end(); ++it)
                cles << qs(it.key());
        cles.sort();
        QCOMPARE(cles.join(QLatin1Char(',')), chiffres);
    }

    // The dashboard of a donor holds his rubrics only; closed, it is
    // refused with its sentence.
    void tableauDuBailleur()
    {
        Banc b;
        const auto d = b.appeler('D', "POST", QStringLiteral("/rest/v1/rpc/tableau_bailleur"), Json{{"p_org", kOrg}});
        QCOMPARE(d.statut, 200);
        const Json t = json::decoder(d.corps.toStdString());
        QVERIFY(json::booleen(t, "bailleur_invite"));
        QVERIFY(t.contains("membres"));
        for (const char *cle : {"devises", "credits", "portefeuille", "remboursement", "bailleurs", "documents"})
            QVERIFY2(!t.contains(cle), cle);
        for (const QChar c : QStringLiteral("ZFGH")) {
            const auto r = b.appeler(c, "POST", QStringLiteral("/rest/v1/rpc/tableau_bailleur"), Json{{"p_org", kOrg}});
            QVERIFY2(
                r.corps.contains("Ton accès au tableau de bord de cette organisation est fermé."), r.corps.constData());
        }
        // Suspending through the portal closes every path of an open donor at once.
        QCOMPARE(nombreLu(b.appeler('B', "GET", QStringLiteral("/rest/v1/organisations"))), size_t(1));
        QCOMPARE(b.appeler('P', "POST", QStringLiteral("/rest/v1/rpc/acces_bailleur"),
                      Json{{"p_bailleur", "b2"}, {"p_action", "suspendre"}})
                     .statut,
            200);
        QCOMPARE(nombreLu(b.appeler('B', "GET", QStringLiteral("/rest/v1/organisations"))), size_t(0));
        QCOMPARE(
            b.appeler('B', "POST", QStringLiteral("/rest/v1/rpc/tableau_bailleur"), Json{{"p_org", kOrg}}).statut, 403);
        QCOMPARE(json::decoder(b.appeler('B', "POST", QStringLiteral("/rest/v1/rpc/tableau_consolide"), Json::object())
                                   .corps.toStdString())
                     .size(),
            size_t(0));
    }

    // An expired code lets nobody in, with its sentence.
    void codeExpire()
    {
        Banc b;
        QVERIFY2(b.essaiExpire.corps.contains(
                     "Ce code d'invitation a expiré. Demande un nouveau code au responsable de l'organisation."),
            b.essaiExpire.corps.constData());
        const Json inv = b.serveur.lignesOu(QStringLiteral("invitations"), QStringLiteral("code"), "EXPIRE2345");
        QVERIFY(!json::booleen(inv[0], "utilisee"));
        QCOMPARE(
            json::texte(b.serveur.lignesOu(QStringLiteral("equipe_org"), QStringLiteral("id"), "e-c")[0], "statut"),
            QStringLiteral("invite"));
    }

    // Wrong codes are counted per account, per device and per code: from
    // the fifth within an hour the next try is refused with a sentence,
    // the right code too; an hour later it passes.
    void essaisDeCodes_data()
    {
        QTest::addColumn<bool>("memeCompte");
        QTest::addColumn<bool>("memeAppareil");
        QTest::addColumn<bool>("memeCode");
        QTest::newRow("par compte") << true << false << false;
        QTest::newRow("par appareil") << false << true << false;
        QTest::newRow("par code") << false << false << true;
    }
    void essaisDeCodes()
    {
        QFETCH(bool, memeCompte);
        QFETCH(bool, memeAppareil);
        QFETCH(bool, memeCode);
        Horloge::fixer(QDateTime(QDate(2026, 3, 2), QTime(10, 0), QTimeZone::utc()));
        Banc b;
        const QString premier = b.serveur.creerCompte(QString(), QString());
        const auto essayer = [&](const QString &compte, const QString &appareil, const QString &code) {
            return appelerServeur(b.serveur, compte, "POST", QStringLiteral("/rest/v1/rpc/utiliser_invitation"),
                Json{{"p_code", u8(code)}, {"p_appareil", u8(appareil)}, {"p_nom", "Essai"}});
        };
        for (int i = 0; i < 5; ++i) {
            const auto r = essayer(memeCompte ? premier : b.serveur.creerCompte(QString(), QString()),
                memeAppareil ? QStringLiteral("PC-1") : QStringLiteral("PC-%1").arg(10 + i),
                memeCode ? QStringLiteral("FAUX234567") : QStringLiteral("FAUX%1").arg(100000 + i));
            QCOMPARE(r.statut, 200);
            QCOMPARE(r.corps, QByteArray("null"));
        }
        const QString dernier = memeCompte ? premier : b.serveur.creerCompte(QString(), QString());
        const QString appareil = memeAppareil ? QStringLiteral("PC-1") : QStringLiteral("PC-99");
        const QString code = memeCode ? QStringLiteral("FAUX234567") : QStringLiteral("CODEA2345");
        const auto refuse = essayer(dernier, appareil, code);
        QVERIFY2(refuse.corps.contains("Trop d'essais de code d'invitation : 5 essais par heure."),
            refuse.corps.constData());
        QVERIFY(!json::booleen(
            b.serveur.lignesOu(QStringLiteral("invitations"), QStringLiteral("code"), "CODEA2345")[0], "utilisee"));
        QCOMPARE(nombreLu(appelerServeur(b.serveur, dernier, "GET", QStringLiteral("/rest/v1/membres"))), size_t(0));
        // Another code from elsewhere is not held back by this one.
        if (memeCode)
            QCOMPARE(json::texte(json::decoder(essayer(b.serveur.creerCompte(QString(), QString()),
                                     QStringLiteral("PC-77"), QStringLiteral("CODEA2345"))
                                                   .corps.toStdString()),
                         "organisation"),
                QStringLiteral("AVEC Umoja"));
        Horloge::avancer(3601);
        const auto apres = essayer(dernier, appareil, code);
        QCOMPARE(apres.statut, 200);
        if (!memeCode)
            QCOMPARE(
                json::texte(json::decoder(apres.corps.toStdString()), "organisation"), QStringLiteral("AVEC Umoja"));
        Horloge::reel();
    }

    // Nothing is written into a closed period, whoever sends it and
    // however (insert, upsert, update, an approval's movement); the
    // refusal is the application's sentence; reopening lifts it.
    void periodesCloses_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QString>("jour");
        QTest::addColumn<bool>("refuse");
        QTest::newRow("mouvement le jour clos") << "mouvement"
                                                << "2024-03-31" << true;
        QTest::newRow("mouvement le lendemain") << "mouvement"
                                                << "2024-04-01" << false;
        QTest::newRow("écriture manuelle") << "ecriture"
                                           << "2024-03-15" << true;
        QTest::newRow("annulation") << "annulation"
                                    << "2024-03-30" << true;
        QTest::newRow("transfert") << "transfert"
                                   << "2024-01-10" << true;
        QTest::newRow("mise à jour d'un mouvement clos") << "modification"
                                                         << "2024-02-01" << true;
        QTest::newRow("upsert d'un mouvement clos") << "upsert"
                                                    << "2024-02-01" << true;
        QTest::newRow("accord d'une demande") << "accord"
                                              << "2024-03-20" << true;
        QTest::newRow("accord après") << "accord"
                                      << "2024-04-20" << false;
        QTest::newRow("réunion close") << "reunion"
                                       << "2024-03-31" << true;
        QTest::newRow("réunion après") << "reunion"
                                       << "2024-04-01" << false;
        QTest::newRow("comptage clos") << "comptage"
                                       << "2024-02-29" << true;
    }
    void periodesCloses()
    {
        QFETCH(QString, genre);
        QFETCH(QString, jour);
        QFETCH(bool, refuse);
        Banc b;
        b.closAu("2024-03-31", "2024-04-02T10:00:00Z");
        b.serveur.semer(QStringLiteral("mouvements"),
            Json{{"id", "mv-c"}, {"organisation_id", kOrg}, {"type", "epargne"}, {"devise_code", "CDF"},
                {"montant", 100}, {"date_mouvement", u8(jour)}});
        b.serveur.semer(QStringLiteral("validations"),
            Json{{"id", "v-c"}, {"organisation_id", kOrg}, {"nature", "depense"}, {"devise_code", "CDF"},
                {"montant", 9}, {"statut", "en_attente"}, {"demande_par", u8(b.id('T'))},
                {"contenu",
                    Json::array({{{"id", "mv-v"}, {"type", "depense"}, {"devise_code", "CDF"}, {"montant", 9},
                        {"date_mouvement", u8(jour)}}})}});
        const auto envoyer = [&]() {
            const Json mv{{"id", "mv-n"}, {"organisation_id", kOrg}, {"type", "epargne"}, {"devise_code", "CDF"},
                {"montant", 10}, {"date_mouvement", u8(jour)}};
            if (genre == QLatin1String("mouvement"))
                return b.appeler('T', "POST", QStringLiteral("/rest/v1/mouvements"), mv);
            if (genre == QLatin1String("ecriture"))
                return b.appeler('T', "POST", QStringLiteral("/rest/v1/ecritures_manuelles"),
                    Json{{"id", "em-n"}, {"organisation_id", kOrg}, {"libelle", "x"}, {"date_ecriture", u8(jour)}});
            if (genre == QLatin1String("reunion"))
                return b.appeler('T', "POST", QStringLiteral("/rest/v1/reunions"),
                    Json{{"id", "r-n"}, {"organisation_id", kOrg}, {"numero", 2}, {"date_reunion", u8(jour)}});
            if (genre == QLatin1String("comptage"))
                return b.appeler('T', "POST", QStringLiteral("/rest/v1/comptages_caisse"),
                    Json{{"id", "cc-n"}, {"organisation_id", kOrg}, {"caisse_id", "k1"}, {"ecart", 0},
                        {"date_comptage", u8(jour)}});
            if (genre == QLatin1String("annulation")) {
                Json a = mv;
                a["type"] = "annulation";
                a["cree_par"] = u8(b.id('T'));
                a["details"] = Json{{"annule", "mv1"}};
                return b.appeler('T', "POST", QStringLiteral("/rest/v1/mouvements"), a);
            }
            if (genre == QLatin1String("transfert")) {
                Json t = mv;
                t["type"] = "transfert_sortie";
                return b.appeler('T', "POST", QStringLiteral("/rest/v1/mouvements"), t);
            }
            if (genre == QLatin1String("modification"))
                return b.appeler('T', "PATCH", QStringLiteral("/rest/v1/mouvements?id=eq.mv-c"), Json{{"montant", 1}});
            if (genre == QLatin1String("upsert")) {
                QMap<QString, QString> entetes;
                entetes.insert(QStringLiteral("apikey"), ServeurTest::cle());
                entetes.insert(
                    QStringLiteral("authorization"), QStringLiteral("Bearer ") + b.serveur.jetonPour(b.id('T')));
                entetes.insert(QStringLiteral("content-profile"), QStringLiteral("nuvra"));
                entetes.insert(
                    QStringLiteral("prefer"), QStringLiteral("return=representation,resolution=merge-duplicates"));
                Json l = mv;
                l["id"] = "mv-c";
                l["date_mouvement"] = "2024-05-01";
                QString qui;
                return b.serveur.traiter(
                    "POST", "/rest/v1/mouvements", entetes, QByteArray::fromStdString(json::encoder(l)), &qui);
            }
            return b.appeler('P', "POST", QStringLiteral("/rest/v1/rpc/decider_validation"),
                Json{{"p_id", "v-c"}, {"p_approuver", true}});
        };
        const auto ecrit = [&]() {
            if (genre == QLatin1String("ecriture"))
                return !b.serveur.lignesOu(QStringLiteral("ecritures_manuelles"), QStringLiteral("id"), "em-n").empty();
            if (genre == QLatin1String("reunion"))
                return !b.serveur.lignesOu(QStringLiteral("reunions"), QStringLiteral("id"), "r-n").empty();
            if (genre == QLatin1String("comptage"))
                return !b.serveur.lignesOu(QStringLiteral("comptages_caisse"), QStringLiteral("id"), "cc-n").empty();
            if (genre == QLatin1String("modification") || genre == QLatin1String("upsert"))
                return json::nombre(
                           b.serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "mv-c")[0], "montant")
                    != 100;
            if (genre == QLatin1String("accord"))
                return !b.serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "mv-v").empty();
            return !b.serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "mv-n").empty();
        };
        const auto r = envoyer();
        QCOMPARE(ecrit(), !refuse);
        if (!refuse)
            return;
        QVERIFY2(
            r.corps.contains(
                "La période jusqu'au 31/03/2024 est clôturée : choisis une date après, ou demande au propriétaire de la "
                "rouvrir."),
            r.corps.constData());
        QVERIFY2(r.corps.contains("P0001"), r.corps.constData());
        QCOMPARE(b.appeler('P', "POST", QStringLiteral("/rest/v1/rpc/rouvrir_periode"),
                      Json{{"p_org", kOrg}, {"p_motif", "Erreur de date"}})
                     .statut,
            200);
        const auto apres = envoyer();
        QVERIFY2(apres.statut < 300, apres.corps.constData());
        QVERIFY(ecrit());
    }

    // A dated row holds a calendar day: any other text, null or no date is
    // refused on insert, upsert and update, with the closed period's
    // sentence while a period is closed (the application would read such a
    // day inside it), else with a sentence of its own; nothing is written.
    void datesIllisibles_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("colonne");
        QTest::addColumn<QString>("methode");
        QTest::addColumn<QString>("valeur"); // JSON; "absente": the key left out
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("refuse");
        const struct
        {
            const char *table, *colonne;
        } tables[] = {{"mouvements", "date_mouvement"}, {"ecritures_manuelles", "date_ecriture"},
            {"reunions", "date_reunion"}, {"comptages_caisse", "date_comptage"}};
        const char *illisibles[] = {
            R"("2020-6-1")", R"(" 2020-06-01")", R"("01/06/2020")", R"("2020-13-01")", R"("n/a")", "null", "absente"};
        for (const auto &t : tables)
            for (const char *methode : {"insertion", "upsert", "modification"}) {
                for (const char *v : illisibles) {
                    // An upsert or an update without the key keeps the stored day.
                    if (QByteArray(v) == "absente" && QByteArray(methode) != "insertion")
                        continue;
                    QTest::addRow("%s %s %s", t.table, methode, v)
                        << t.table << t.colonne << methode << v << true << true;
                }
                QTest::addRow("%s %s lisible", t.table, methode)
                    << t.table << t.colonne << methode << R"("2024-06-01")" << true << false;
            }
        QTest::newRow("sans période close") << "mouvements"
                                            << "date_mouvement"
                                            << "insertion"
                                            << R"("2020-6-1")" << false << true;
        QTest::newRow("sans période close, mise à jour") << "mouvements"
                                                         << "date_mouvement"
                                                         << "modification"
                                                         << R"("n/a")" << false << true;
    }
    void datesIllisibles()
    {
        QFETCH(QString, table);
        QFETCH(QString, colonne);
        QFETCH(QString, methode);
        QFETCH(QString, valeur);
        QFETCH(bool, close);
        QFETCH(bool, refuse);
        Banc b;
        ServeurTest &s = b.serveur;
        if (close)
            b.closAu("2024-03-31", "2024-04-02T10:00:00Z");
        // A movement holds its label in its details, and only a movement's
        // columns; a meeting its note, a count its comment; each row only
        // the columns of its table.
        const bool mouvement = table == QLatin1String("mouvements");
        const std::string libelle = table == QLatin1String("reunions") ? "note"
            : table == QLatin1String("comptages_caisse")               ? "commentaire"
                                                                       : "libelle";
        const auto dansLaTable = [&](Json l) {
            if (!mouvement) {
                if (l.contains("libelle") && libelle != "libelle") {
                    l[libelle] = l["libelle"];
                    l.erase("libelle");
                }
                const contrat::Table *t = contrat::table(table.toStdString());
                for (const char *c : {"numero", "type", "montant"})
                    if (t && !contrat::colonne(*t, c))
                        l.erase(c);
                return l;
            }
            l.erase("numero");
            if (l.contains("libelle")) {
                l["details"] = Json{{"libelle", l["libelle"]}};
                l.erase("libelle");
            }
            if (l.contains("type"))
                l["devise_code"] = "CDF";
            return l;
        };
        const auto marque = [&](const Json &l) {
            return mouvement ? json::texte(json::carte(l, "details"), "libelle") : json::texte(l, libelle);
        };
        // The row already there, on an open day.
        const Json ancienne = dansLaTable(Json{{"id", "x-1"}, {"organisation_id", kOrg}, {"numero", 7},
            {"type", "epargne"}, {"montant", 1}, {"libelle", "avant"}, {u8(colonne), "2024-05-02"}});
        s.semer(table, ancienne);
        Json ligne = dansLaTable(Json{{"id", methode == QLatin1String("insertion") ? "x-n" : "x-1"},
            {"organisation_id", kOrg}, {"numero", 8}, {"type", "epargne"}, {"montant", 1}, {"libelle", "après"}});
        if (valeur != QLatin1String("absente"))
            ligne[u8(colonne)] = json::decoder(valeur.toStdString());
        const QString chemin = QStringLiteral("/rest/v1/") + table;
        ServeurTest::Reponse r;
        if (methode == QLatin1String("modification")) {
            r = b.appeler('T', "PATCH", chemin + QStringLiteral("?id=eq.x-1"),
                dansLaTable(Json{{"libelle", "après"}, {u8(colonne), ligne[u8(colonne)]}}));
        } else if (methode == QLatin1String("upsert")) {
            QMap<QString, QString> entetes;
            entetes.insert(QStringLiteral("apikey"), ServeurTest::cle());
            entetes.insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + s.jetonPour(b.id('T')));
            entetes.insert(QStringLiteral("content-profile"), QStringLiteral("nuvra"));
            entetes.insert(
                QStringLiteral("prefer"), QStringLiteral("return=representation,resolution=merge-duplicates"));
            QString qui;
            r = s.traiter("POST", chemin.toUtf8(), entetes, QByteArray::fromStdString(json::encoder(ligne)), &qui);
        } else {
            r = b.appeler('T', "POST", chemin, ligne);
        }
        const Json apres = s.lignes(table);
        bool ecrit = false;
        for (const Json &l : apres)
            ecrit = ecrit || marque(l) == QStringLiteral("après");
        QCOMPARE(ecrit, !refuse);
        if (!refuse) {
            QVERIFY2(r.statut < 300, r.corps.constData());
            return;
        }
        QVERIFY2(r.corps.contains("P0001"), r.corps.constData());
        QVERIFY2(r.corps.contains(close ? "La période jusqu'au 31/03/2024 est clôturée : choisis une date après"
                                        : "Date illisible : une date s'écrit AAAA-MM-JJ"),
            r.corps.constData());
    }

    // The closing history is written by its two procedures only: a closing
    // ends on a calendar day that has come, a reopening keeps closed a day
    // before the closing or nothing, and only the owner reopens.
    void cloturesParLesProcedures_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<QString>("jour"); // JSON
        QTest::addColumn<bool>("permis");
        QTest::newRow("clôture du mois") << "cloturer_periode" << QChar('T') << R"("2024-04-30")" << true;
        QTest::newRow("clôture à venir") << "cloturer_periode" << QChar('P') << R"("2999-12-31")" << false;
        QTest::newRow("clôture illisible") << "cloturer_periode" << QChar('P') << R"("2024-4-30")" << false;
        QTest::newRow("clôture sans date") << "cloturer_periode" << QChar('P') << "null" << false;
        QTest::newRow("réouverture complète") << "rouvrir_periode" << QChar('P') << "null" << true;
        QTest::newRow("réouverture partielle") << "rouvrir_periode" << QChar('P') << R"("2024-02-29")" << true;
        QTest::newRow("réouverture qui clôture plus") << "rouvrir_periode" << QChar('P') << R"("2999-01-01")" << false;
        QTest::newRow("réouverture illisible") << "rouvrir_periode" << QChar('P') << R"("n/a")" << false;
        QTest::newRow("réouverture du trésorier") << "rouvrir_periode" << QChar('T') << "null" << false;
    }
    void cloturesParLesProcedures()
    {
        QFETCH(QString, procedure);
        QFETCH(QChar, appelant);
        QFETCH(QString, jour);
        QFETCH(bool, permis);
        Horloge::fixer(QDateTime(QDate(2024, 6, 10), QTime(9, 0), QTimeZone::utc()));
        Banc b;
        b.closAu("2024-03-31", "2024-04-02T10:00:00Z");
        const auto r = b.appeler(appelant, "POST", QStringLiteral("/rest/v1/rpc/") + procedure,
            Json{{"p_org", kOrg}, {"p_jusqu_au", json::decoder(jour.toStdString())}, {"p_motif", "Erreur de date"}});
        Horloge::reel();
        QVERIFY2((r.statut == 200) == permis, r.corps.constData());
        const Json h = b.serveur.lignes(QStringLiteral("clotures_periode"));
        QCOMPARE(h.size(), size_t(permis ? 2 : 1));
        if (!permis)
            return;
        // Stamped by the server: its moment, its caller.
        QCOMPARE(json::texte(h[1], "par"), b.id(appelant));
        QVERIFY(json::texte(h[1], "le").startsWith(QStringLiteral("2024-06-10T")));
    }

    // cloturer_periode never moves the closing back, whoever calls it: over
    // the owner's closing at 16/12/2026 an earlier day (2000, 1900, the day
    // before) is refused with its sentence and a movement of 2020 is still
    // refused; the same day is taken again, the closing staying where it
    // is; a later day closes further, for those who close. Only the owner's
    // reopening moves it back (cloturesParLesProcedures).
    void clotureEnArriere_data()
    {
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<QString>("jour");
        QTest::addColumn<bool>("permis");
        QTest::addColumn<QString>("cloture"); // the closing day afterwards
        const QString cloturent = QStringLiteral("PT");
        for (const QChar c : kAppelants)
            for (const char *jour : {"1900-01-01", "2000-01-01", "2026-12-15", "2026-12-16", "2026-12-17"}) {
                const bool permis = cloturent.contains(c) && QByteArray(jour) >= "2026-12-16";
                QTest::addRow("%c %s", c.toLatin1(), jour)
                    << c << QString::fromLatin1(jour) << permis << QString::fromLatin1(permis ? jour : "2026-12-16");
            }
    }
    void clotureEnArriere()
    {
        QFETCH(QChar, appelant);
        QFETCH(QString, jour);
        QFETCH(bool, permis);
        QFETCH(QString, cloture);
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(10, 0), QTimeZone::utc()));
        Banc b;
        b.closAu("2026-12-16", "2026-12-16T18:00:00Z");
        const auto r = b.appeler(appelant, "POST", QStringLiteral("/rest/v1/rpc/cloturer_periode"),
            Json{{"p_org", kOrg}, {"p_jusqu_au", u8(jour)}, {"p_motif", "Fin d'année"}});
        const auto mouvement = b.appeler('T', "POST", QStringLiteral("/rest/v1/mouvements"),
            Json{{"id", "mv-2020"}, {"organisation_id", kOrg}, {"type", "epargne"}, {"devise_code", "CDF"},
                {"montant", 10}, {"date_mouvement", "2020-06-01"}});
        Horloge::reel();
        QVERIFY2((r.statut == 200) == permis, r.corps.constData());
        QCOMPARE(b.serveur.lignes(QStringLiteral("clotures_periode")).size(), size_t(permis ? 2 : 1));
        const QString fin = QDate::fromString(cloture, Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
        QVERIFY2(mouvement.corps.contains(u8(QStringLiteral("La période jusqu'au %1 est clôturée").arg(fin)).c_str()),
            mouvement.corps.constData());
        QVERIFY(b.serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "mv-2020").empty());
        // One who may close learns why an earlier day is refused.
        if (QStringLiteral("PT").contains(appelant) && jour < QLatin1String("2026-12-16"))
            QVERIFY2(r.corps.contains("Les comptes sont déjà clôturés jusqu'au 16/12/2026 : choisis un jour après ; "
                                      "seul le propriétaire peut rouvrir la période."),
                r.corps.constData());
    }

    // The end of an access decides before its statut: up to that moment,
    // itself included, an active treasurer works and a suspended one
    // reads; after it neither reads a row (nor through an embedding) nor
    // gets a figure; a revoked row gives nothing at any time.
    void finDAcces_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("avecFin");
        QTest::addColumn<qint64>("finMs"); // the end, from now
        QTest::addColumn<bool>("lit");
        QTest::addColumn<bool>("ecrit");
        QTest::newRow("actif, fin à l'instant") << "actif" << true << qint64(0) << true << true;
        QTest::newRow("actif, fin passée d'une milliseconde") << "actif" << true << qint64(-1) << false << false;
        QTest::newRow("suspendu, sans fin") << "suspendu" << false << qint64(0) << true << false;
        QTest::newRow("suspendu, fin à l'instant") << "suspendu" << true << qint64(0) << true << false;
        QTest::newRow("suspendu, fin passée d'une milliseconde") << "suspendu" << true << qint64(-1) << false << false;
        QTest::newRow("révoqué, sans fin") << "revoque" << false << qint64(0) << false << false;
        QTest::newRow("révoqué, fin à venir") << "revoque" << true << qint64(86400000) << false << false;
    }
    void finDAcces()
    {
        QFETCH(QString, statut);
        QFETCH(bool, avecFin);
        QFETCH(qint64, finMs);
        QFETCH(bool, lit);
        QFETCH(bool, ecrit);
        const QDateTime maintenant(QDate(2026, 12, 17), QTime(10, 0, 0, 500), QTimeZone::utc());
        Horloge::fixer(maintenant);
        Banc b;
        ServeurTest &s = b.serveur;
        const QString k = s.creerCompte(QStringLiteral("k@exemple.cd"), QStringLiteral("secret123"));
        Json ligne{{"id", "e-k"}, {"organisation_id", kOrg}, {"user_id", u8(k)}, {"role", "tresorier"},
            {"statut", u8(statut)}};
        if (avecFin)
            ligne["expire_le"] = u8(maintenant.addMSecs(finMs).toString(Qt::ISODateWithMs));
        s.semer(QStringLiteral("equipe_org"), ligne);
        const size_t membres = nombreLu(appelerServeur(s, k, "GET", QStringLiteral("/rest/v1/membres")));
        // The organisation's row he still reads does not carry its members in.
        const Json imbrique = json::decoder(
            appelerServeur(s, k, "GET", QStringLiteral("/rest/v1/organisations?select=id,membres(id)&id=eq.org-a"))
                .corps.toStdString());
        const size_t membresImbriques =
            imbrique.is_array() && imbrique.size() == 1 ? json::liste(imbrique[0], "membres").size() : 0;
        QStringList figures;
        for (const char *procedure : {"tableau_bailleur", "indice_confiance"})
            if (appelerServeur(s, k, "POST", QStringLiteral("/rest/v1/rpc/") + QString::fromLatin1(procedure),
                    Json{{"p_org", kOrg}})
                    .statut
                == 200)
                figures << QString::fromLatin1(procedure);
        const size_t organisations =
            nombreLu(appelerServeur(s, k, "POST", QStringLiteral("/rest/v1/rpc/tableau_consolide"), Json::object()));
        appelerServeur(s, k, "POST", QStringLiteral("/rest/v1/mouvements"),
            Json{{"id", "mv-k"}, {"organisation_id", kOrg}, {"type", "epargne"}, {"devise_code", "CDF"},
                {"montant", 10}, {"date_mouvement", "2026-12-17"}});
        Horloge::reel();
        QCOMPARE(membres, size_t(lit ? 1 : 0));
        QCOMPARE(membresImbriques, size_t(lit ? 1 : 0));
        QCOMPARE(figures.join(QLatin1Char(',')), lit ? QStringLiteral("tableau_bailleur,indice_confiance") : QString());
        QCOMPARE(organisations, size_t(lit ? 1 : 0));
        QCOMPARE(s.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "mv-k").size(), size_t(ecrit ? 1 : 0));
    }

    // A procedure is all or nothing, whoever calls it: an approval whose
    // second movement cannot be written (its id is taken) leaves the
    // request waiting, its loan held and its first movement unbooked; a
    // creation that fails half-way leaves no organisation, team row or
    // module behind.
    void toutOuRien_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<QChar>("appelant");
        for (const char *cas : {"demande", "credit", "creation"})
            for (const QChar c : kAppelants)
                QTest::addRow("%s %c", cas, c.toLatin1()) << QString::fromLatin1(cas) << c;
    }
    void toutOuRien()
    {
        QFETCH(QString, cas);
        QFETCH(QChar, appelant);
        Banc b;
        ServeurTest &s = b.serveur;
        const bool credit = cas == QLatin1String("credit");
        s.semer(QStringLiteral("credits"),
            Json{{"id", "c-v"}, {"organisation_id", kOrg}, {"membre_id", "m1"}, {"capital", 50000},
                {"statut", "a_valider"}});
        // Asked by the secretary: the owner, the treasurer and the custom
        // role may decide it.
        const char *type = credit ? "decaissement_credit" : "depense";
        s.semer(QStringLiteral("validations"),
            Json{{"id", "v-2"}, {"organisation_id", kOrg}, {"nature", credit ? "credit" : "depense"},
                {"credit_id", credit ? Json("c-v") : Json()}, {"devise_code", "CDF"}, {"montant", 60000},
                {"statut", "en_attente"}, {"demande_par", u8(b.id('S'))},
                {"contenu",
                    Json::array({{{"id", "mv-neuf"}, {"type", type}, {"devise_code", "CDF"}, {"montant", 10000}},
                        {{"id", "mv1"}, {"type", type}, {"devise_code", "CDF"}, {"montant", 50000}}})}});
        std::map<QString, size_t> avant;
        const QStringList tables = {QStringLiteral("organisations"), QStringLiteral("equipe_org"),
            QStringLiteral("organisation_modules"), QStringLiteral("mouvements"), QStringLiteral("validations")};
        for (const QString &t : tables)
            avant[t] = s.lignes(t).size();
        const auto r = cas == QLatin1String("creation")
            ? b.appeler(appelant, "POST", QStringLiteral("/rest/v1/rpc/creer_organisation"),
                Json{{"p",
                    {{"nom", "AVEC Double"}, {"type_code", "avec"}, {"variante", ""}, {"pays_code", "CD"},
                        {"devise_locale", "CDF"}, {"devise_internationale", ""}, {"devise_supplementaire", ""},
                        {"cycle_mois", 12}, {"reglemente", false}, {"date_creation", "2024-05-01"},
                        {"modules", Json::array({"epargne", "epargne"})}, {"champs_membre_requis", Json::array()},
                        {"caisse_nom", ""}, {"config", Json::object()}, {"conformite", Json::object()}}}})
            : b.appeler(appelant, "POST", QStringLiteral("/rest/v1/rpc/decider_validation"),
                Json{{"p_id", "v-2"}, {"p_approuver", true}});
        QVERIFY2(r.statut >= 400, r.corps.constData());
        for (const QString &t : tables)
            QVERIFY2(s.lignes(t).size() == avant[t], qPrintable(t));
        QCOMPARE(json::texte(s.lignesOu(QStringLiteral("validations"), QStringLiteral("id"), "v-2")[0], "statut"),
            QStringLiteral("en_attente"));
        QCOMPARE(json::texte(s.lignesOu(QStringLiteral("credits"), QStringLiteral("id"), "c-v")[0], "statut"),
            QStringLiteral("a_valider"));
        QVERIFY(s.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "mv-neuf").empty());
    }

    // Every procedure that creates something answers a repeated request
    // (the same key from the same caller) with its first answer and does
    // the work once; another key is another request.
    void unResultatParRequete_data()
    {
        QTest::addColumn<int>("cas");
        for (int i = 0; i < int(casCles().size()); ++i)
            QTest::newRow(casCles()[size_t(i)].nom) << i;
    }
    void unResultatParRequete()
    {
        QFETCH(int, cas);
        const CasCle &c = casCles()[size_t(cas)];
        const QString nom = QString::fromLatin1(c.nom);
        const QChar appelant = c.appelant;
        const QString table = QString::fromLatin1(c.table);
        const int apresAutre = c.apresAutre;
        Banc b;
        ServeurTest &s = b.serveur;
        semerCycleCles(s);
        const auto avecCle = [&](const QString &cle) { return parametresCle(c, cle); };
        const auto nombre = [&]() { return table.isEmpty() ? 0 : int(s.lignes(table).size()); };
        const int avant = nombre();
        const QString chemin = QStringLiteral("/rest/v1/rpc/") + nom;
        const QString cle = ServeurTest::uuid(), autre = ServeurTest::uuid();
        const auto premier = b.appeler(appelant, "POST", chemin, avecCle(cle));
        QVERIFY2(premier.statut == 200, premier.corps.constData());
        const auto second = b.appeler(appelant, "POST", chemin, avecCle(cle));
        QVERIFY2(second.statut == 200, second.corps.constData());
        QCOMPARE(second.corps, premier.corps);
        QCOMPARE(nombre(), avant + (table.isEmpty() ? 0 : 1));
        const auto troisieme = b.appeler(appelant, "POST", chemin, avecCle(autre));
        QCOMPARE(nombre(), avant + apresAutre);
        if (table.isEmpty()) {
            QCOMPARE(troisieme.statut, 200);
            QVERIFY(troisieme.corps != premier.corps);
        }
        // The key is the caller's: another caller's same key is his own request.
        if (nom == QLatin1String("creer_tontine")) {
            b.appeler('T', "POST", chemin, avecCle(cle));
            QCOMPARE(nombre(), avant + 3);
        }
    }

    // One list of the keyed procedures: the program's, the server's
    // wrappers, this test's rows and the table of docs/serveur.md agree.
    void listesDesCles()
    {
        QStringList programme = requetes::proceduresCreatrices();
        programme.sort();
        QStringList lignes;
        for (const CasCle &c : casCles())
            if (c.role)
                lignes << QString::fromLatin1(c.nom);
        lignes.sort();
        Banc b;
        QCOMPARE(proceduresAvecCle(b.serveur), programme);
        QCOMPARE(lignes, programme);
        QCOMPARE(procedureDuDocument(), programme);
        // The server keys nothing the program does not.
        QVERIFY_THROWS_EXCEPTION(std::logic_error,
            procedureAvecCle(
                b.serveur, QStringLiteral("indice_confiance"), [](const Appel &) { return Json(); },
                [](const Appel &) {}));
    }

    // Every procedure of the server is classed by the program (keyed, made
    // under the program's id, setting a state, or reading) and has a call
    // below: a procedure added to the server without one fails here.
    void proceduresClassees()
    {
        Banc b;
        QStringList classees, essayees;
        for (const requetes::ProcedureServeur &p : requetes::proceduresServeur())
            classees << QString::fromLatin1(p.nom);
        for (const CasCle &c : casCles())
            essayees << QString::fromLatin1(c.nom);
        for (const CasReprise &c : casReprise())
            essayees << QString::fromLatin1(c.nom);
        classees.sort();
        essayees.removeDuplicates();
        essayees.sort();
        QCOMPARE(b.serveur.nomsProcedures(), classees);
        QCOMPARE(essayees, classees);
    }

    // Each procedure called twice with the same parameters and request key,
    // as the program sends a call again after a lost answer: the rows after
    // the second call are those after the first. A procedure classed as a
    // read changes no row; any other changes some.
    void repriseSansDouble_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("parametres");
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<bool>("rienIci");
        const QString cle = QStringLiteral("0b8e2f7c-4d1a-4e8b-9c3f-5a6b7c8d9e0f");
        for (const CasCle &c : casCles())
            QTest::addRow("%s", c.nom) << QString::fromLatin1(c.nom)
                                       << QString::fromStdString(json::encoder(parametresCle(c, cle))) << c.appelant
                                       << false;
        for (const CasReprise &c : casReprise()) {
            Json p = c.parametres;
            p[requetes::kParametre] = u8(cle);
            QTest::addRow("%s %s", c.nom, json::encoder(c.parametres).c_str())
                << QString::fromLatin1(c.nom) << QString::fromStdString(json::encoder(p)) << c.appelant << c.rienIci;
        }
    }
    void repriseSansDouble()
    {
        QFETCH(QString, nom);
        QFETCH(QString, parametres);
        QFETCH(QChar, appelant);
        QFETCH(bool, rienIci);
        const requetes::ProcedureServeur *classe = requetes::procedureServeur(nom);
        QVERIFY2(classe, qPrintable(nom));
        Banc b;
        ServeurTest &s = b.serveur;
        semerCycleCles(s);
        const QString chemin = QStringLiteral("/rest/v1/rpc/") + nom;
        const Json p = json::decoder(parametres.toStdString());
        const std::map<QString, Json> avant = toutesLesLignes(s);
        const auto premier = b.appeler(appelant, "POST", chemin, p);
        QVERIFY2(premier.statut == 200, premier.corps.constData());
        const std::map<QString, Json> apresUn = toutesLesLignes(s);
        const bool lecture = classe->reprise == requetes::Reprise::Lecture || requetes::lecture(nom, p);
        QCOMPARE(tablesChangees(avant, apresUn).isEmpty(), lecture || rienIci);
        b.appeler(appelant, "POST", chemin, p);
        const QStringList changees = tablesChangees(apresUn, toutesLesLignes(s));
        QVERIFY2(changees.isEmpty(), qPrintable(changees.join(u' ')));
    }

    // A kept answer goes only to a caller who may still make the call: the
    // active caller's retry gets the first answer; once his access has
    // ended (his end date passed) or was revoked, the same key is refused
    // as a new call would be, and no row changes.
    void cleApresFin_data()
    {
        QTest::addColumn<int>("cas");
        QTest::addColumn<bool>("revoque");
        for (int i = 0; i < int(casCles().size()); ++i)
            if (casCles()[size_t(i)].role)
                for (const bool revoque : {false, true})
                    QTest::addRow("%s %s", casCles()[size_t(i)].nom, revoque ? "révoqué" : "fin passée")
                        << i << revoque;
    }
    void cleApresFin()
    {
        QFETCH(int, cas);
        QFETCH(bool, revoque);
        const CasCle &c = casCles()[size_t(cas)];
        Banc b;
        ServeurTest &s = b.serveur;
        semerCycleCles(s);
        const QString k = s.creerCompte(QStringLiteral("k@exemple.cd"), QStringLiteral("secret123"));
        const QString role = QString::fromLatin1(c.role);
        const auto changer = [&](const QString &table, const QString &colonne, const QString &valeur,
                                 const Json &changements) {
            Json lignes = s.lignes(table);
            for (Json &l : lignes)
                if (json::texte(l, qPrintable(colonne)) == valeur)
                    for (auto it = changements.begin(); it != changements.end(); ++it)
                        l[it.key()] = it.value();
            s.vider(table);
            s.semer(table, lignes);
        };
        if (!role.isEmpty())
            s.semer(QStringLiteral("equipe_org"),
                Json{{"id", "e-k"}, {"organisation_id", kOrg}, {"user_id", u8(k)},
                    {"role", role == u"president" ? "president" : "tresorier"}, {"statut", "actif"}});
        if (role == u"proprietaire")
            changer(QStringLiteral("organisations"), QStringLiteral("id"), QString::fromLatin1(kOrg),
                Json{{"proprietaire_id", u8(k)}});
        const QString chemin = QStringLiteral("/rest/v1/rpc/") + QString::fromLatin1(c.nom);
        const Json p = parametresCle(c, ServeurTest::uuid());
        const auto premier = appelerServeur(s, k, "POST", chemin, p);
        QVERIFY2(premier.statut == 200, premier.corps.constData());
        const auto second = appelerServeur(s, k, "POST", chemin, p);
        QCOMPARE(second.statut, 200);
        QCOMPARE(second.corps, premier.corps);

        // His access ends: the owner takes her organisation back, and the
        // team row he keeps (or the one the code gave him) is past its end
        // or revoked.
        if (role == u"proprietaire")
            changer(QStringLiteral("organisations"), QStringLiteral("id"), QString::fromLatin1(kOrg),
                Json{{"proprietaire_id", u8(b.id('P'))}});
        changer(QStringLiteral("equipe_org"), QStringLiteral("user_id"), k,
            revoque ? Json{{"statut", "revoque"}} : Json{{"expire_le", "2020-06-30T23:59:59Z"}});
        const QStringList tables = {QStringLiteral("tontines"), QStringLiteral("tontine_tours"),
            QStringLiteral("tontine_evenements"), QStringLiteral("attestations"), QStringLiteral("equipe_org"),
            QStringLiteral("invitations"), QStringLiteral("journal_bailleurs"), QStringLiteral("liens_adhesion"),
            QStringLiteral("membres"), QStringLiteral("demandes_adhesion"), QStringLiteral("mouvements"),
            QStringLiteral("validations"), QStringLiteral("rapprochements"), QStringLiteral("clotures_periode"),
            QStringLiteral("credits"), QStringLiteral("credit_echeanciers")};
        std::map<QString, Json> avant;
        for (const QString &t : tables)
            avant[t] = s.lignes(t);
        const auto apres = appelerServeur(s, k, "POST", chemin, p);
        QVERIFY2(apres.statut == 403, apres.corps.constData());
        for (const QString &t : tables)
            QVERIFY2(s.lignes(t) == avant[t], qPrintable(t));
    }

    // A notice's note is 1 to 5, its message 4000 characters at most, its
    // version and platform a few dozen, its section one of the page's; the
    // staff's average counts only valid notes.
    void avisBornes_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("longueur");
        QTest::addColumn<QString>("refus");
        QTest::addColumn<QString>("colonne"); // the text of that length
        QTest::newRow("note 5") << "5" << 20 << ""
                                << "";
        QTest::newRow("sans note") << "null" << 20 << ""
                                   << "";
        QTest::newRow("note 1e9") << "1e9" << 20 << "La note va de 1 à 5."
                                  << "";
        QTest::newRow("note 0") << "0" << 20 << "La note va de 1 à 5."
                                << "";
        QTest::newRow("note 3,5") << "3.5" << 20 << "La note va de 1 à 5."
                                  << "";
        // The contract of the rows reads the kind first.
        QTest::newRow("note en texte") << "\"5\"" << 20 << "La colonne note attend un nombre."
                                       << "";
        QTest::newRow("message de 4000") << "4" << 4000 << ""
                                         << "";
        QTest::newRow("message de 4001") << "4" << 4001 << "Ton avis est trop long : 4000 caractères au plus."
                                         << "";
        QTest::newRow("message de 1 Mio") << "4" << (1 << 20) << "Ton avis est trop long : 4000 caractères au plus."
                                          << "";
        QTest::newRow("version de 1 Mio")
            << "4" << (1 << 20) << "La version de l'avis est un texte de 32 caractères au plus."
            << "version";
        QTest::newRow("plateforme de 1 Mio")
            << "4" << (1 << 20) << "La plateforme de l'avis est un texte de 32 caractères au plus."
            << "plateforme";
        QTest::newRow("rubrique de 1 Mio")
            << "4" << (1 << 20) << "Rubrique inconnue : choisis une des rubriques proposées."
            << "rubrique";
        QTest::newRow("rubrique inconnue") << "4" << 5 << "Rubrique inconnue : choisis une des rubriques proposées."
                                           << "rubrique";
    }
    void avisBornes()
    {
        QFETCH(QString, note);
        QFETCH(int, longueur);
        QFETCH(QString, refus);
        QFETCH(QString, colonne);
        Banc b;
        // As the feedback page sends it.
        Json ligne{{"id", "avis-1"}, {"note", json::decoder(note.toStdString())}, {"rubrique", "Autre"},
            {"message", "Bien"}, {"version", "0.26.0"}, {"plateforme", "linux"}, {"contact_ok", false}};
        ligne[u8(colonne.isEmpty() ? QStringLiteral("message") : colonne)] = u8(QString(longueur, QLatin1Char('a')));
        const auto r = b.appeler('T', "POST", QStringLiteral("/rest/v1/avis_testeurs"), ligne);
        QCOMPARE(b.serveur.lignes(QStringLiteral("avis_testeurs")).size(), size_t(refus.isEmpty() ? 1 : 0));
        // The contract's refusal of a cell comes first, the notice's own
        // after it.
        static const Json aucune = Json::object();
        if (const std::optional<QString> contrat = contrat::refusLigne("avis_testeurs", ligne, &aucune);
            contrat && !refus.isEmpty())
            refus = *contrat;
        if (!refus.isEmpty())
            QVERIFY2(r.corps.contains(u8(refus).c_str()), r.corps.constData());
    }
    void avisMoyenne()
    {
        Banc b;
        // Rows stored before the bounds: only the valid notes count.
        for (const Json &note : {Json(4), Json(5), Json(1e9), Json(-3), Json("5"), Json()})
            b.serveur.semer(QStringLiteral("avis_testeurs"),
                Json{{"id", u8(ServeurTest::uuid())}, {"user_id", u8(b.id('T'))}, {"note", note}, {"message", "x"},
                    {"statut", "nouveau"}});
        const auto r = b.appeler('P', "POST", QStringLiteral("/rest/v1/rpc/stats_velmor"), Json::object());
        QCOMPARE(r.statut, 200);
        QCOMPARE(json::nombre(json::decoder(r.corps.toStdString()), "note_moyenne"), 4.5);
    }

    // Every code the server makes is one the application reads.
    void codesLisibles_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("parametres");
        QTest::newRow("creer_invitation") << "creer_invitation"
                                          << R"({"p_org":"org-a","p_role":"tresorier","p_nom":"Neema"})";
        QTest::newRow("nouvelle_invitation") << "nouvelle_invitation"
                                             << R"({"p_id":"e-invite"})";
        QTest::newRow("nouveau_code") << "nouveau_code"
                                      << R"({"p_id":"e-invite"})";
        QTest::newRow("inviter_bailleur") << "inviter_bailleur"
                                          << R"({"p_bailleur":"b2","p_vues":["finances"],"p_jours":7})";
    }
    void codesLisibles()
    {
        QFETCH(QString, nom);
        QFETCH(QString, parametres);
        Banc b;
        const auto r =
            b.appeler('P', "POST", QStringLiteral("/rest/v1/rpc/") + nom, json::decoder(parametres.toStdString()));
        QCOMPARE(r.statut, 200);
        const Json reponse = json::decoder(r.corps.toStdString());
        const QString code =
            reponse.is_string() ? qs(reponse.get_ref<const std::string &>()) : json::texte(reponse, "code");
        // As the invitation dialog shows it, and as typed back.
        const QString montre = code.left(5) + QLatin1Char('-') + code.mid(5);
        QVERIFY2(appli::codeValide(appli::nettoyerCode(montre)), qPrintable(code));
        // The invited person joins with it.
        const QString invite = b.serveur.creerCompte(QString(), QString());
        const auto joint = appelerServeur(b.serveur, invite, "POST", QStringLiteral("/rest/v1/rpc/utiliser_invitation"),
            Json{{"p_code", u8(appli::nettoyerCode(montre))}, {"p_appareil", "PC"}, {"p_nom", "Neema"}});
        QCOMPARE(json::texte(json::decoder(joint.corps.toStdString()), "organisation"), QStringLiteral("AVEC Umoja"));
    }

    // The demonstration's invitations: the code it prints at start, and a
    // code its owner makes, each let an invited person into its group.
    void demonstrationRejoindre()
    {
        qputenv("NUVRA_SERVEUR_DEMO", "1");
        ServeurTest s;
        qunsetenv("NUVRA_SERVEUR_DEMO");
        QString code;
        for (const Json &i : s.lignes(QStringLiteral("invitations")))
            if (!json::booleen(i, "utilisee"))
                code = json::texte(i, "code");
        // As scripts/demarrer.sh prints it.
        const QString imprime = code.left(5) + QLatin1Char('-') + code.mid(5);
        QVERIFY2(appli::codeValide(appli::nettoyerCode(imprime)), qPrintable(imprime));
        const auto rejoindre = [&](const QString &saisi) {
            const QString invite = s.creerCompte(QString(), QString());
            const auto r = appelerServeur(s, invite, "POST", QStringLiteral("/rest/v1/rpc/utiliser_invitation"),
                Json{{"p_code", u8(appli::nettoyerCode(saisi))}, {"p_appareil", "PC"}, {"p_nom", "Neema"}});
            return std::pair{invite, appli::messageBienvenue(json::decoder(r.corps.toStdString()))};
        };
        const auto [tresorier, bienvenue] = rejoindre(imprime);
        QCOMPARE(bienvenue, QStringLiteral("Bienvenue dans « AVEC Tujenge » comme Trésorier(ère)."));
        QVERIFY(nombreLu(appelerServeur(s, tresorier, "GET", QStringLiteral("/rest/v1/membres"))) >= 5);
        const Compte *demo = s.compte(QStringLiteral("demo@nuvra.test"));
        QString org;
        for (const Json &o : s.lignes(QStringLiteral("organisations")))
            if (json::texte(o, "nom") == QLatin1String("AVEC Tujenge"))
                org = json::texte(o, "id");
        const auto nouvelle = appelerServeur(s, demo->id, "POST", QStringLiteral("/rest/v1/rpc/creer_invitation"),
            Json{{"p_org", u8(org)}, {"p_role", "secretaire"}, {"p_nom", "Neema"}});
        const QString second = json::texte(json::decoder(nouvelle.corps.toStdString()), "code");
        const auto [secretaire, accueil] =
            rejoindre(second.left(5).toLower() + QLatin1Char(' ') + second.mid(5).toLower());
        QVERIFY2(accueil.startsWith(QStringLiteral("Bienvenue dans « AVEC Tujenge » comme ")), qPrintable(accueil));
        QVERIFY(nombreLu(appelerServeur(s, secretaire, "GET", QStringLiteral("/rest/v1/membres"))) >= 5);
    }

    // The demonstration server: its account still sees its organisation,
    // the members, the team and the join requests.
    void demonstration()
    {
        qputenv("NUVRA_SERVEUR_DEMO", "1");
        ServeurTest s;
        qunsetenv("NUVRA_SERVEUR_DEMO");
        const Compte *demo = s.compte(QStringLiteral("demo@nuvra.test"));
        QVERIFY(demo);
        // The savings group, the two tontine groups (one cycle running, one
        // cycle finished) and the private lender.
        const auto orgs =
            appelerServeur(s, demo->id, "GET", QStringLiteral("/rest/v1/organisations?select=id,nom&order=nom"));
        QCOMPARE(nombreLu(orgs), size_t(4));
        const Json lues = json::decoder(orgs.corps.toStdString());
        QCOMPARE(json::texte(lues[0], "nom"), QStringLiteral("AVEC Tujenge"));
        QCOMPARE(json::texte(lues[1], "nom"), QStringLiteral("Likelemba Matonge"));
        QCOMPARE(json::texte(lues[2], "nom"), QStringLiteral("Prêts Mwamba"));
        QCOMPARE(json::texte(lues[3], "nom"), QStringLiteral("Tontine des Mamans de Lemba"));
        const QString org = json::texte(lues[0], "id");
        for (const auto &[table, nombre] : {std::pair{"membres", 5}, std::pair{"equipe_org", 4},
                 std::pair{"demandes_adhesion", 3}, std::pair{"reunions", 2}, std::pair{"credits", 5}})
            QCOMPARE(nombreLu(appelerServeur(s, demo->id, "GET",
                         QStringLiteral("/rest/v1/%1?organisation_id=eq.%2").arg(QString::fromLatin1(table), org))),
                size_t(nombre));
        QCOMPARE(nombreLu(appelerServeur(s, demo->id, "GET", QStringLiteral("/rest/v1/presences"))), size_t(10));
        QCOMPARE(nombreLu(appelerServeur(s, {}, "GET", QStringLiteral("/rest/v1/membres"))), size_t(0));
        // One AVEC type, the full one: an AVEC created in the demo starts with
        // its default modules, its variants and its description.
        const Json types = s.lignesOu(QStringLiteral("types_organisation"), QStringLiteral("code"), "avec");
        QCOMPARE(types.size(), size_t(1));
        QCOMPARE(json::liste(types[0], "modules_defaut").size(), size_t(7));
        QVERIFY(!json::liste(types[0], "variantes").empty());
        QVERIFY(!json::texte(types[0], "description").isEmpty());
        for (const Json &o : s.lignesOu(QStringLiteral("organisations"), QStringLiteral("id"), u8(org)))
            QCOMPARE(json::texte(o, "type_id"), json::texte(types[0], "id"));
    }
};

QTEST_GUILESS_MAIN(TestReglesServeur)
#include "tst_regles_serveur.moc"
