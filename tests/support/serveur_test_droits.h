#pragma once
// Who may do what in an organisation, for the row rules and the procedures
// of the test server: the caller's place in the organisation's team and the
// rights of that place, judged by the application's own table of rights
// (core/droits). Every table rule and every procedure asks here, so the
// server and the application never disagree on a role.

#include "support/serveur_test.h"

#include <QStringList>

namespace serveur_test {

// The caller's place in one organisation.
struct Place
{
    // "proprietaire" for the organisation's owner; for a team row, its role
    // while the row is active and its access open, else "lecteur" (an
    // invited or suspended person, an access that is over, still reads);
    // empty when the caller is not of the team.
    QString role;
    Json permissions = Json::object(); // of a custom role ("perso")

    bool dansLEquipe() const { return !role.isEmpty(); }
    bool peut(const QString &droit) const;
    bool peutUnDe(const QStringList &droits) const;
    bool voit(const QString &section) const;
};

Place placeDans(const ServeurTest &s, const Json &org, const QString &utilisateur);
bool membreDeOrg(const ServeurTest &s, const Json &org, const QString &utilisateur);
bool aLeDroit(const ServeurTest &s, const Json &org, const QString &utilisateur, const QString &droit);

// Whether two accounts are of one organisation's team (its owner or a
// team row each): then each reads the other's profile.
bool memeEquipe(const ServeurTest &s, const QString &un, const QString &autre);

// Drops the invitations of the team row equipeId (their codes stop
// working), then keeps nouvelle when given: a row has one open invitation
// at most. Nothing when the server has no invitations table.
void remplacerInvitation(ServeurTest &s, const QString &equipeId, const Json &nouvelle = Json());

// The rights that move money (payments at the counter, loans, cash): any
// one of them writes movements and what goes with them.
const QStringList &droitsGuichet();

// For procedures: the caller's place in org, or the backend's refusal
// (42501) when the caller is not of its team or lacks the right.
Place exigerEquipe(const Appel &a, const Json &org, const QString &message = {});
Place exigerDroit(const Appel &a, const Json &org, const QString &droit, const QString &message = {});
// The backend's refusal of a caller without a signed-in user.
void exigerConnexion(const Appel &a);

using Regle = std::function<bool(const Json &ligne, const QString &utilisateur, Acces acces)>;

// The rule of rows that belong to an organisation.
struct RegleOrg
{
    // The rights of which any one writes the rows (insert, update, delete);
    // empty: the rows are written only by procedures.
    QStringList ecriture;
    // When set, only a place that sees this section of the application
    // reads the rows (equipe::voit); else the whole team reads them.
    QString section;
    // When set, only a place holding one of these rights reads the rows.
    QStringList lecture;
    // The organisation of a row; by default its organisation_id.
    std::function<Json(const ServeurTest &, const Json &ligne)> organisation;
};
Regle regleOrg(const ServeurTest &s, RegleOrg regle);
// Reference lists: read by any signed-in account, written by none.
Regle regleReference();
// Rows only procedures see and write.
Regle regleFermee();

} // namespace serveur_test
