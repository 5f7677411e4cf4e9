// The donor portal: a donor's access is a team row of its organisation
// (equipe_org, its id kept in the donor row's equipe_id) with the rubrics the
// donor sees in the donor row's vues. The procedures acces_bailleurs (one row
// per donor: its state and dates), inviter_bailleur (a new link and code with
// the chosen rubrics), droits_bailleur (the rubrics and the end date) and
// acces_bailleur (suspend, reactivate, revoke) are for the one who manages
// the team (the right "equipe") of the donor's organisation, and each change
// writes a row of journal_bailleurs. partages_bailleur holds the reports and
// documents shared with the donors: read by whoever sees the donors, written
// by whoever manages the team. sansPortailBailleurs makes a server from
// before the portal.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"
#include "support/serveur_test_saisies.h"

#include "base/horloge.h"

#include <QDateTime>

using namespace serveur_test;

namespace {

const QString kGerant = QStringLiteral("Seul le propriétaire gère l'accès des bailleurs");

QString dansJours(int jours)
{
    return QDateTime::fromString(ServeurTest::maintenantIso(), Qt::ISODateWithMs)
        .addDays(jours)
        .toUTC()
        .toString(Qt::ISODateWithMs);
}

void refuserPortail(const QString &message)
{
    throw ErreurSql{QStringLiteral("P0001"), message, {}, {}, 400};
}

// Rewrites the rows of table whose id is id with the changes.
void changer(ServeurTest &s, const QString &table, const QString &id, const Json &changements)
{
    Json lignes = s.lignes(table);
    for (Json &l : lignes)
        if (json::texte(l, "id") == id)
            for (auto it = changements.begin(); it != changements.end(); ++it)
                l[it.key()] = it.value();
    s.vider(table);
    if (!lignes.empty())
        s.semer(table, lignes);
}

// The donor of p_bailleur, after the caller's right on its organisation.
Json bailleurDe(const Appel &a)
{
    const Json l =
        a.serveur.lignesOu(QStringLiteral("bailleurs"), QStringLiteral("id"), a.parametres.value("p_bailleur", Json()));
    if (l.empty())
        throw ErreurSql{QStringLiteral("P0002"), QStringLiteral("Bailleur introuvable"), {}, {}, 404};
    exigerDroit(a, l[0].value("organisation_id", Json()), QStringLiteral("equipe"), kGerant);
    return l[0];
}

Json ligneEquipe(const ServeurTest &s, const Json &bailleur)
{
    const QString id = json::texte(bailleur, "equipe_id");
    if (id.isEmpty())
        return Json();
    const Json l = s.lignesOu(QStringLiteral("equipe_org"), QStringLiteral("id"), texteJ(id));
    return l.empty() ? Json() : l[0];
}

void journaliser(const Appel &a, const Json &bailleur, const char *action)
{
    a.serveur.semer(QStringLiteral("journal_bailleurs"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", bailleur.value("organisation_id", Json())},
            {"bailleur_id", bailleur.value("id", Json())}, {"action", action}, {"le", u8(ServeurTest::maintenantIso())},
            {"par", u8(a.utilisateur)}});
}

// A moment that cannot be read has passed, as for the access itself.
bool passe(const QString &moment)
{
    if (moment.isEmpty())
        return false;
    const std::optional<QDateTime> m = momentLisible(Json(u8(moment)));
    return !m || m->toMSecsSinceEpoch() < Horloge::epochMs();
}

// The state of a donor's access from its team row.
QString etatAcces(const Json &equipe)
{
    if (!equipe.is_object())
        return QStringLiteral("aucune");
    const QString statut = json::texte(equipe, "statut");
    if (statut == u"invite")
        return passe(json::texte(equipe, "code_expire_le")) ? QStringLiteral("invitation_expiree")
                                                            : QStringLiteral("invite");
    if (statut == u"actif")
        return passe(json::texte(equipe, "expire_le")) ? QStringLiteral("expire") : QStringLiteral("actif");
    if (statut == u"suspendu" || statut == u"revoque")
        return statut;
    return QStringLiteral("aucune");
}

Json accesBailleurs(const Appel &a)
{
    const Json org = a.parametres.value("p_org", Json());
    exigerDroit(a, org, QStringLiteral("equipe"), kGerant);
    Json r = Json::array();
    for (const Json &b : a.serveur.lignesOu(QStringLiteral("bailleurs"), QStringLiteral("organisation_id"), org)) {
        const Json e = ligneEquipe(a.serveur, b);
        int consultations = 0;
        QString derniere;
        for (const Json &j : a.serveur.lignesOu(
                 QStringLiteral("journal_bailleurs"), QStringLiteral("bailleur_id"), b.value("id", Json())))
            if (json::texte(j, "action") == u"consultation") {
                ++consultations;
                derniere = std::max(derniere, json::texte(j, "le"));
            }
        r.push_back(Json{{"bailleur_id", b.value("id", Json())}, {"etat", u8(etatAcces(e))},
            {"code_expire_le", e.is_object() ? e.value("code_expire_le", Json()) : Json()},
            {"expire_le", e.is_object() ? e.value("expire_le", Json()) : Json()},
            {"derniere_consultation", derniere.isEmpty() ? Json() : Json(u8(derniere))},
            {"consultations", consultations}});
    }
    return r;
}

Json inviterBailleur(const Appel &a)
{
    ServeurTest &s = a.serveur;
    const Json b = bailleurDe(a);
    if (json::texte(b, "acces") == u"aucun" || json::texte(b, "acces").isEmpty())
        refuserPortail(QStringLiteral("Sa convention ne lui donne aucun accès."));
    const Json vues = a.parametres.value("p_vues", Json::array());
    if (!vues.is_array() || vues.empty())
        refuserPortail(QStringLiteral("Choisis au moins une rubrique."));
    const qint64 jours = json::entier(a.parametres, "p_jours");
    if (jours < 1 || jours > 30)
        refuserPortail(QStringLiteral("Validité du code invalide."));
    const Json fin = a.parametres.value("p_fin", Json());
    exigerJourFinLisible(fin);
    const QString orgId = json::texte(b, "organisation_id");
    Json equipe = ligneEquipe(s, b);
    QString equipeId = json::texte(equipe, "id");
    const Json expire = fin.is_string() ? Json(u8(json::enTexte(fin) + QStringLiteral("T23:59:59Z"))) : Json();
    // A dashboard donor holds a custom role that grants nothing of the books;
    // the full read is the partner's role.
    const QString role = json::texte(b, "acces") == u"lecture" ? QStringLiteral("partenaire") : QStringLiteral("perso");
    if (equipeId.isEmpty()) {
        equipeId = ServeurTest::uuid();
        s.semer(QStringLiteral("equipe_org"),
            Json{{"id", u8(equipeId)}, {"organisation_id", u8(orgId)},
                {"nom", b.value("contact_nom", Json()).is_string() ? b["contact_nom"] : b.value("nom", Json())},
                {"role", u8(role)}, {"statut", "invite"}, {"expire_le", expire},
                {"cree_le", u8(ServeurTest::maintenantIso())}});
    } else {
        exigerCodePermis(a, equipe);
        // A new code also means a new device: the donor signs in again.
        changer(s, QStringLiteral("equipe_org"), equipeId,
            Json{{"statut", "invite"}, {"user_id", nullptr}, {"appareil", nullptr}, {"expire_le", expire}});
    }
    const QString code = nouveauCodeInvitation();
    const QString lien = QStringLiteral("https://nuvra.app/bailleur/") + ServeurTest::uuid();
    remplacerInvitation(s, equipeId,
        Json{{"code", u8(code)}, {"lien", u8(lien)}, {"equipe_id", u8(equipeId)}, {"organisation_id", u8(orgId)},
            {"role", u8(role)}, {"utilisee", false}});
    const QString finCode = dansJours(int(jours));
    changer(s, QStringLiteral("equipe_org"), equipeId, Json{{"code_expire_le", u8(finCode)}});
    Json maj{{"equipe_id", u8(equipeId)}, {"vues", vues}};
    if (fin.is_string())
        maj["date_fin"] = fin;
    changer(s, QStringLiteral("bailleurs"), json::texte(b, "id"), maj);
    journaliser(a, b, "invitation");
    return Json{{"id", u8(equipeId)}, {"code", u8(code)}, {"lien", u8(lien)}, {"code_expire_le", u8(finCode)}};
}

Json droitsBailleur(const Appel &a)
{
    const Json b = bailleurDe(a);
    const Json vues = a.parametres.value("p_vues", Json::array());
    if (!vues.is_array())
        refuserPortail(QStringLiteral("Rubriques invalides."));
    Json maj{{"vues", vues}};
    const Json fin = a.parametres.value("p_fin", Json());
    exigerJourFinLisible(fin);
    if (fin.is_string()) {
        maj["date_fin"] = fin;
        // The access ends with the new end date, as with the first one.
        if (const Json e = ligneEquipe(a.serveur, b); e.is_object())
            changer(a.serveur, QStringLiteral("equipe_org"), json::texte(e, "id"),
                Json{{"expire_le", u8(json::enTexte(fin) + QStringLiteral("T23:59:59Z"))}});
    }
    bool change = false;
    for (auto it = maj.begin(); it != maj.end(); ++it)
        change = change || b.value(it.key(), Json()) != it.value();
    // The same rights set again (a call sent again after a lost answer):
    // nothing to write, no second journal line.
    if (!change)
        return Json();
    changer(a.serveur, QStringLiteral("bailleurs"), json::texte(b, "id"), maj);
    journaliser(a, b, "droits_modifies");
    return Json();
}

Json accesBailleur(const Appel &a)
{
    ServeurTest &s = a.serveur;
    const Json b = bailleurDe(a);
    const Json equipe = ligneEquipe(s, b);
    if (!equipe.is_object())
        refuserPortail(QStringLiteral("Ce bailleur n'a pas encore été invité."));
    const QString id = json::texte(equipe, "id");
    const QString action = json::texte(a.parametres, "p_action");
    const QString etat = etatAcces(equipe);
    // The state already set: a call sent again after a lost answer changes
    // nothing and writes no second journal line.
    const QString voulu = action == u"suspendre" ? QStringLiteral("suspendu")
        : action == u"reactiver"                 ? QStringLiteral("actif")
        : action == u"revoquer"                  ? QStringLiteral("revoque")
                                                 : QString();
    if (!voulu.isEmpty() && etat == voulu)
        return Json();
    if (action == u"suspendre") {
        if (etat != u"actif")
            refuserPortail(QStringLiteral("Seul un accès actif peut être suspendu."));
        changer(s, QStringLiteral("equipe_org"), id, Json{{"statut", "suspendu"}});
        journaliser(a, b, "suspension");
    } else if (action == u"reactiver") {
        if (etat != u"suspendu")
            refuserPortail(QStringLiteral("Seul un accès suspendu peut être réactivé."));
        changer(s, QStringLiteral("equipe_org"), id, Json{{"statut", "actif"}});
        journaliser(a, b, "reactivation");
    } else if (action == u"revoquer") {
        // The donor leaves the team at once and its codes stop working.
        changer(s, QStringLiteral("equipe_org"), id,
            Json{{"statut", "revoque"}, {"user_id", nullptr}, {"appareil", nullptr}});
        remplacerInvitation(s, id);
        journaliser(a, b, "revocation");
    } else {
        throw ErreurSql{QStringLiteral("22023"), QStringLiteral("Action inconnue"), {}, {}, 400};
    }
    return Json();
}

void schemaPortailBailleurs(ServeurTest &s)
{
    {
        Table t;
        t.nom = QStringLiteral("journal_bailleurs");
        t.colonnes = {"id", "organisation_id", "bailleur_id", "action", "le", "par"};
        t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
            {QStringLiteral("le"), [] { return Json(u8(ServeurTest::maintenantIso())); }}};
        // Written only by the procedures.
        t.securite = regleOrg(s, RegleOrg{{}, QStringLiteral("bailleurs"), {}, {}});
        s.table(std::move(t));
    }
    {
        Table t;
        t.nom = QStringLiteral("partages_bailleur");
        t.colonnes = {"id", "organisation_id", "bailleur_id", "categorie", "titre", "periode", "texte", "lien",
            "retire_le", "cree_le", "cree_par"};
        t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
            {QStringLiteral("cree_le"), [] { return Json(u8(ServeurTest::maintenantIso())); }}};
        t.colonnesAppelant = {QStringLiteral("cree_par")};
        t.securite = regleOrg(s, RegleOrg{{QStringLiteral("equipe")}, QStringLiteral("bailleurs"), {}, {}});
        s.table(std::move(t));
    }
    s.procedure(QStringLiteral("acces_bailleurs"), &accesBailleurs);
    procedureAvecCle(s, QStringLiteral("inviter_bailleur"), &inviterBailleur, [](const Appel &a) { bailleurDe(a); });
    s.procedure(QStringLiteral("droits_bailleur"), &droitsBailleur);
    s.procedure(QStringLiteral("acces_bailleur"), &accesBailleur);
}

} // namespace

namespace serveur_test {
// A server from before the donor portal: its procedures and tables answer
// that they do not exist.
void sansPortailBailleurs(ServeurTest &s)
{
    for (const char *p : {"acces_bailleurs", "inviter_bailleur", "droits_bailleur", "acces_bailleur"})
        s.retirerProcedure(QString::fromLatin1(p));
    s.retirerTable(QStringLiteral("journal_bailleurs"));
    s.retirerTable(QStringLiteral("partages_bailleur"));
}
} // namespace serveur_test

NUVRA_SCHEMA_TEST(schemaPortailBailleurs);
