// The procedures the team page calls: creating an invitation (a team row
// waiting for its code, and the code itself in invitations), a new link and
// code for a row, the older servers' new code alone, and disconnecting a
// person's device. Only a member of the organisation's team whose role
// manages the team (the right "equipe") may call them. The team rows
// themselves are updated and deleted through the REST layer
// (schema_orgs.cpp).
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"
#include "support/serveur_test_saisies.h"

#include <QDateTime>

using namespace serveur_test;

namespace {

QString dansSeptJours()
{
    return QDateTime::fromString(ServeurTest::maintenantIso(), Qt::ISODateWithMs)
        .addDays(7)
        .toUTC()
        .toString(Qt::ISODateWithMs);
}

void verifierGerant(const Appel &a, const QString &org)
{
    exigerDroit(a, texteJ(org), QStringLiteral("equipe"), QStringLiteral("Seul un gérant de l'équipe peut faire cela"));
}

// The team row of p_id, after the caller's right on its organisation.
Json ligneDe(const Appel &a)
{
    const Json lignes =
        a.serveur.lignesOu(QStringLiteral("equipe_org"), QStringLiteral("id"), a.parametres.value("p_id", Json()));
    if (lignes.empty())
        throw ErreurSql{QStringLiteral("P0002"), QStringLiteral("Personne introuvable"), {}, {}, 404};
    verifierGerant(a, json::texte(lignes[0], "organisation_id"));
    // The owner's own row is not an invitation to renew or a device to cut.
    if (json::texte(lignes[0], "role") == QLatin1String("proprietaire"))
        throw refus(QStringLiteral("Seul un gérant de l'équipe peut faire cela"));
    return lignes[0];
}

// Rewrites the team row id with the changes.
void changer(ServeurTest &s, const QString &id, const Json &changements)
{
    Json lignes = s.lignes(QStringLiteral("equipe_org"));
    for (Json &l : lignes)
        if (json::texte(l, "id") == id)
            for (auto it = changements.begin(); it != changements.end(); ++it)
                l[it.key()] = it.value();
    s.vider(QStringLiteral("equipe_org"));
    s.semer(QStringLiteral("equipe_org"), lignes);
}

// A fresh code for the row: the old ones stop working. The answer says
// when it expires: a device that gets it back for a request sent again
// long after knows it no longer works.
Json emettre(ServeurTest &s, const Json &ligne)
{
    const QString code = nouveauCodeInvitation();
    const QString lien = ServeurTest::uuid();
    const QString id = json::texte(ligne, "id");
    const QString fin = dansSeptJours();
    remplacerInvitation(s, id,
        Json{{"code", u8(code)}, {"lien", u8(lien)}, {"equipe_id", u8(id)},
            {"organisation_id", ligne.value("organisation_id", Json())}, {"role", ligne.value("role", Json())},
            {"utilisee", false}});
    changer(s, id, Json{{"code_expire_le", u8(fin)}, {"code_indice", u8(code.left(2))}});
    return Json{{"code", u8(code)}, {"lien", u8(lien)}, {"code_expire_le", u8(fin)}};
}

Json creerInvitation(const Appel &a)
{
    const QString org = json::texte(a.parametres, "p_org");
    verifierGerant(a, org);
    const QString role = json::texte(a.parametres, "p_role");
    if (role.isEmpty() || role == QLatin1String("proprietaire"))
        throw ErreurSql{QStringLiteral("22023"), QStringLiteral("Rôle invalide"), {}, {}, 400};
    // An end that cannot be read would leave the access open for ever.
    exigerFinLisible(a.parametres.value("p_expire_le", Json()));
    Json ligne = Json::object();
    ligne["id"] = u8(ServeurTest::uuid());
    ligne["organisation_id"] = u8(org);
    ligne["nom"] = a.parametres.value("p_nom", Json());
    ligne["email"] = a.parametres.value("p_email", Json());
    ligne["role"] = u8(role);
    ligne["role_perso_id"] = a.parametres.value("p_role_perso", Json());
    ligne["statut"] = "invite";
    ligne["expire_le"] = a.parametres.value("p_expire_le", Json());
    ligne["cree_le"] = u8(ServeurTest::maintenantIso());
    a.serveur.semer(QStringLiteral("equipe_org"), ligne);
    // The new team row's id comes back too: a donor row keeps it.
    Json reponse = emettre(a.serveur, ligne);
    reponse["id"] = ligne["id"];
    return reponse;
}

Json nouvelleInvitation(const Appel &a)
{
    const Json ligne = ligneDe(a);
    exigerCodePermis(a, ligne);
    // A new code also means a new device: the person signs in again.
    changer(
        a.serveur, json::texte(ligne, "id"), Json{{"statut", "invite"}, {"user_id", nullptr}, {"appareil", nullptr}});
    return emettre(a.serveur, ligne);
}

Json nouveauCodeSeul(const Appel &a)
{
    const Json r = nouvelleInvitation(a);
    return r.value("code", Json());
}

Json deconnecter(const Appel &a)
{
    const Json ligne = ligneDe(a);
    changer(
        a.serveur, json::texte(ligne, "id"), Json{{"statut", "invite"}, {"user_id", nullptr}, {"appareil", nullptr}});
    return Json();
}

void schemaEquipe(ServeurTest &s)
{
    procedureAvecCle(s, QStringLiteral("creer_invitation"), &creerInvitation,
        [](const Appel &a) { verifierGerant(a, json::texte(a.parametres, "p_org")); });
    const Droits gerantDeLaLigne = [](const Appel &a) { ligneDe(a); };
    procedureAvecCle(s, QStringLiteral("nouvelle_invitation"), &nouvelleInvitation, gerantDeLaLigne);
    procedureAvecCle(s, QStringLiteral("nouveau_code"), &nouveauCodeSeul, gerantDeLaLigne);
    s.procedure(QStringLiteral("deconnecter_membre"), &deconnecter);
}

} // namespace

NUVRA_SCHEMA_TEST(schemaEquipe);
