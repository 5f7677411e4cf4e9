#pragma once
// Who may do what in an organisation, for the row rules and the procedures
// of the test server: the caller's place in the organisation's team and the
// rights of that place, judged by the application's own table of rights
// (core/droits). Every table rule and every procedure asks here, so the
// server and the application never disagree on a role.

#include "support/serveur_test.h"

#include <QDate>
#include <QStringList>

#include <optional>

namespace serveur_test {

// The caller's place in one organisation.
struct Place
{
    // "proprietaire" for the organisation's owner; for a team row, its role
    // while the row is active and its access open, else "lecteur" (an
    // invited or suspended person reads while the access lasts; one whose
    // access is over is terminee); empty when the caller is not of the team.
    QString role;
    Json permissions = Json::object(); // of a custom role ("perso")
    // A donor's access (a team row a donor row points to, the partner
    // role, or the custom role made for donors). Only while it is open:
    // a suspended, revoked or ended donor access is no place at all.
    bool bailleur = false;
    // The donor's convention grants the full read ("partenaire"): the books
    // as a reader sees them, never a write.
    bool lectureComplete = false;
    // The access has ended (its expire_le passed, whatever the row's statut
    // says, or the row is revoked; a donor whose convention gives no access
    // or is closed): the organisation's row and one's own team row,
    // nothing else, no procedure.
    bool terminee = false;

    bool dansLEquipe() const { return !role.isEmpty(); }
    // Reads the organisation's rows (members, movements, loans…): the team,
    // and a donor only when his convention grants the full read. A
    // dashboard donor gets his figures through the procedures alone.
    bool litLesLignes() const { return dansLEquipe() && !terminee && (!bailleur || lectureComplete); }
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
// (42501) when the caller is not of its team or lacks the right. A donor
// whose convention gives only the dashboard is refused too.
Place exigerEquipe(const Appel &a, const Json &org, const QString &message = {});
// The same, a dashboard donor admitted (the procedures that compute his
// figures).
Place exigerEquipeOuBailleur(const Appel &a, const Json &org);
Place exigerDroit(const Appel &a, const Json &org, const QString &droit, const QString &message = {});
// The backend's refusal of a caller without a signed-in user.
void exigerConnexion(const Appel &a);

// The check a keyed procedure makes of its caller before anything else,
// with the same refusal: the caller's place and right in the organisation
// the call acts on.
using Droits = std::function<void(const Appel &)>;

// Registers nom, a procedure that creates something, answering one result
// per request: a call carrying the request key p_requete that the same
// caller already sent gets the first call's answer, and nothing is done
// again. droits is checked first, as for a new call: a caller whose access
// has ended or was revoked since gets the refusal, never the kept answer. A
// call that failed leaves no answer (sent again, it runs). Without a key
// the procedure runs each time. nom must be one of the program's keyed
// procedures (requetes::proceduresCreatrices(): the one list both follow),
// else std::logic_error.
void procedureAvecCle(ServeurTest &s, const QString &nom, Procedure procedure, Droits droits);
// A call that gives a new code to the access of team row ligne with
// requetes::kInviteSeulement (the program sending again a request whose
// kept code expired): refused (P0001) unless the access is still invited,
// so that a first code used meanwhile on another device keeps its user and
// device. Without it, a new code is the manager's choice (a new device).
void exigerCodePermis(const Appel &a, const Json &ligne);
// The procedures s answers one result per request (procedureAvecCle), by
// name, sorted.
QStringList proceduresAvecCle(const ServeurTest &s);

// The name of the custom role made for dashboard donors.
const QString &nomRoleBailleur();

// The closing date of an organisation's books (the last day closed), none
// when nothing is closed or the last reopening opened everything.
std::optional<QDate> dateCloture(const ServeurTest &s, const Json &org);
// Refuses (P0001, the application's own sentence) a write dated on or
// before the organisation's closing date. jour: YYYY-MM-DD or a moment;
// empty or unreadable counts as today.
void exigerPeriodeOuverte(const ServeurTest &s, const Json &org, const QString &jour);

// The calendar day a date column holds: exactly YYYY-MM-DD, a day that
// exists. None for anything else (another form, spaces, null, absent).
std::optional<QDate> jourLisible(const Json &valeur);
// Refuses (P0001) a written date that is no calendar day: the closed
// period's sentence when the organisation has one (such a date may lie in
// it, as the application reads it), else a sentence of its own.
void exigerJourLisible(const ServeurTest &s, const Json &org, const Json &valeur);

// An invitation code: ten capitals and digits, without the ones read one
// for the other (0/O, 1/I). The only maker of codes of the server.
QString nouveauCodeInvitation();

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
// The rule, and for a write (insert, update, delete) of a row whose
// colonneDate falls in the organisation's closed period, the refusal of
// exigerPeriodeOuverte. A stored row whose day cannot be read counts as
// in the period: nobody can tell it is not.
Regle avecPeriode(const ServeurTest &s, Regle regle, QString colonneDate);
// The check of a written row's colonneDate (Table::controle): a calendar
// day, else the refusal of exigerJourLisible.
std::function<void(const Json &)> controleJour(const ServeurTest &s, QString colonneDate);
// Reference lists: read by any signed-in account, written by none.
Regle regleReference();
// Rows only procedures see and write.
Regle regleFermee();

} // namespace serveur_test
