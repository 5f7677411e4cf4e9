#pragma once
// The role editor's state and decisions as plain values: what an existing
// role fills in, what a template changes, the checks and the row a save
// sends, the currencies whose ceilings are shown, and the sentences for the
// server's refusals of a save or a delete.

#include "team/roles.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace roles {

struct Plafond
{
    QString code;
    QString operation; // the typed texts
    QString jour;
};

struct EtatRole
{
    QString nom;
    QString description;
    Droits droits;
    QList<Plafond> plafonds; // in the order the currencies are shown
    bool heures = false;
    int debut = 7;
    int fin = 18;
    QSet<int> jours = {1, 2, 3, 4, 5, 6, 7};
    QString fuseau = QStringLiteral("Africa/Lubumbashi");

    Plafond *plafond(const QString &code);
};

// The editor's fields for an existing role.
EtatRole etatDe(const Json &role);
// A number as a ceiling field shows it: whole without decimals, else its
// shortest text.
QString texteMontant(double valeur);
// Applies a template: the name and description only when blank or still a
// template's, the rights, hours and days; the time zone and ceilings stay.
void appliquerModele(EtatRole &etat, const ModeleRole &modele);
// The currencies shown: the table's codes (reference first), then those with
// a loaded ceiling; without a table, the reference currency alone.
QStringList devisesAffichees(
    const std::optional<QStringList> &table, const EtatRole &etat, const QString &deviseReference);
// The message when choosing that level leaves the rubric higher.
std::optional<QString> resteVisible(const RubriqueRole &rubrique, const Droits &droits, int niveau);

// The row saved for the organisation, or the message of the first failed check.
struct LigneRole
{
    Json ligne;
    QString erreur;
};
LigneRole ligneRole(const EtatRole &etat, const QString &orgId);

// The number of team rows, whatever their status, holding the role.
int porteurs(const Json &equipe, const QString &roleId);
QString refusPorteurs(int n);

// Sentences for a failed save and a failed delete, from the error's text;
// lisible is the general sentence used otherwise.
QString erreurEnregistrement(const QString &texte, const QString &lisible);
QString erreurSuppression(const QString &texte, const QString &lisible);

} // namespace roles

#include <qcoro/qcorotask.h>

namespace roles {

// Through the backend's roles_org (15 s): inserts the row under id when
// nouveau (the id the editor made once: sent again after a lost answer, it
// is the same role), else updates the role id with the whole row; gives id.
QCoro::Task<QString> enregistrer(Json ligne, QString id, bool nouveau);
// Deletes the role; gives the number of rows the server deleted.
QCoro::Task<int> supprimer(QString id);

} // namespace roles
