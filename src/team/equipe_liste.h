#pragma once
// The team page's decisions as plain values: role labels and descriptions,
// access durations, the rows shown with the changes of the visit laid over
// them, the state, avatar and lines of a row, the options of a person, the
// changes each option sends, the invitation's checks and parameters, and the
// sentence for a server without custom roles. Then the backend calls of the
// page (team table updates and deletes, invitation procedures), each through
// Local::net with 15 seconds.

#include "base/json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace equipe {

// The label of a role code ("Président(e)"…, "Rôle sur mesure" for perso);
// the code itself when the table does not have it.
QString libelleRole(const QString &code);
// The six roles a person can be given, code and description, in the order
// of the role chooser.
const QList<QPair<QString, QString>> &descriptionsRoles();
// The description of a built-in role; empty for another code.
QString descriptionRole(const QString &code);

// The access durations, label and days (none: no limit), in their order.
struct Duree
{
    QString libelle;
    std::optional<int> jours;
};
const QList<Duree> &durees();
// The end of an access of that many days from maintenant (UTC ISO 8601),
// none without a limit.
std::optional<QString> finAcces(std::optional<int> jours, const QDateTime &maintenant);
QString messageDuree(std::optional<int> jours);

// A stored moment (ISO 8601); none when absent or unreadable.
std::optional<QDateTime> moment(const Json &valeur);
// "dd/MM/yyyy HH:mm" in local time; empty when absent or unreadable.
QString dateHeure(const Json &valeur);

// The name shown for a row: nom, else the name of user_id in noms, else
// email, else "Membre".
QString nomDe(const Json &ligne, const Json &noms);
// The role label of a row; for perso the custom role's name, "Rôle sur
// mesure" when it is gone or nameless.
QString roleDe(const Json &ligne, const Json &roles);
// The label of a role choice (a code, or "perso:" and a custom role's id).
QString libelleChoix(const QString &choix, const Json &roles);

// Where an access stands: over when expire_le lies before maintenant,
// whatever statut says.
enum class Acces { Termine, Actif, Suspendu, Invite };
Acces acces(const Json &ligne, const QDateTime &maintenant);
// The icon of the row's avatar (Material icon name).
QString iconeAcces(const Json &ligne, const QDateTime &maintenant);
// The subtitle of a row: role and state, device, last operation, end of
// access, validity of the code.
QString sousTitre(const Json &ligne, const Json &roles, const QDateTime &maintenant);

// The rows shown: those of the bundle in order, without the removed ids and
// the owner's own row, each with its overlay entry laid over it.
Json lignesAffichees(const Json &equipe, const QSet<QString> &retires, const QHash<QString, Json> &surcouche);
// An overlay entry with the new fields laid over it.
Json fusionner(const Json &entree, const Json &champs);
// The owner card's title: the owner's name, else "Moi" for the signed-in
// owner, else "Propriétaire".
QString titreProprietaire(const Json &org, const Json &noms, const QString &moi);

// One entry of a person's options.
struct OptionMembre
{
    QString cle;
    QString titre;
    QString sousTitre;
    QString icone;
    enum Couleur { Normale, Perte, Action } couleur = Normale;
    bool texteColore = false; // the title too takes the colour
};
QList<OptionMembre> optionsMembre(const Json &ligne);

// The row's current role choice ("perso:" and its id for a custom role);
// none without a role.
std::optional<QString> choixDe(const Json &ligne);
// The fields a role choice sets: role, and role_perso_id (the custom role,
// or null for a built-in role, so that the custom role has no holder left).
Json changementRole(const QString &choix);
// statut after "Rétablir": invite without user_id, actif with one.
QString statutRetabli(const Json &ligne);

// "Le serveur n'a pas encore les rôles sur mesure…" when the error's text
// shows a server without custom roles or the newer invitation procedure.
std::optional<QString> _sansV16(const QString &texte);

// The invitation form once checked: the trimmed name, the trimmed lower-case
// e-mail, or the message of the first failed check.
struct SaisieInvitation
{
    QString nom;
    QString email;
    QString erreur;
};
SaisieInvitation verifierInvitation(const QString &nom, const QString &email);
// The parameters of creer_invitation.
Json parametresInvitation(const QString &org, const QString &choix, const SaisieInvitation &saisie,
    std::optional<int> jours, const QDateTime &maintenant);

// A code the server made, and its link value when it gave one.
struct CodeInvitation
{
    QString code;
    std::optional<QString> lien;
};
// The code of an answer of creer_invitation or nouvelle_invitation: a map
// with a code; none otherwise.
std::optional<CodeInvitation> codeDe(const Json &reponse);

} // namespace equipe

#include <qcoro/qcorotask.h>

namespace equipe {

// Updates the team row id with changements; throws the Refus "Le serveur
// n'a rien modifié…" when no row changed.
QCoro::Task<> majEquipe(QString id, Json changements);
// A role change: the fields of changementRole; a server whose schema lacks
// role_perso_id (its error names role_perso) gets role alone.
QCoro::Task<> changerRole(QString id, Json changement);
// Deletes the team row; throws the Refus "Le serveur n'a rien retiré…" when
// no row went.
QCoro::Task<> retirerMembre(QString id);
QCoro::Task<> deconnecterMembre(QString id);
// creer_invitation; an answer without a code throws the Refus that names
// the database scripts the server needs.
QCoro::Task<CodeInvitation> creerInvitation(Json parametres);
// nouvelle_invitation, or nouveau_code (a code without a link) on a server
// that lacks it. seulementInvite for a row shown invited: the new code only
// while it stays so (a first code used meanwhile on another device keeps
// its person, and the server says the access is already in use); without
// it, the manager's choice of a new device.
QCoro::Task<CodeInvitation> nouveauCode(QString id, bool seulementInvite = false);
// Whether a new code for the row is asked only while it stays invited.
bool codeSeulementSiInvite(const Json &ligne);

} // namespace equipe
