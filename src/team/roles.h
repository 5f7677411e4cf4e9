#pragma once
// Custom roles of an organisation (rows of roles_org): their 20 right keys,
// the ten rubrics in which the editor groups them, the six templates a new
// role can start from, the reads implied by a right to act, the one-line
// summary of a role, and the service hours and days of its limites.

#include "base/json.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace roles {

using Droits = QSet<QString>;

// The 20 right keys, in the order a saved role lists them.
const QStringList &clesDroits();

// One section of rights of the role editor.
struct RubriqueRole
{
    QString titre;
    QString description;
    QString icone; // name of the rubric's own icon
    QString droitLecture; // empty: the rubric has no read level
    QString droitEcriture; // empty: the rubric has no write level
    QString libelleLecture;
    QString libelleEcriture;
    QList<QPair<QString, QString>> extras; // right key, label
};
const QList<RubriqueRole> &rubriques();

// A template a new role can start from.
struct ModeleRole
{
    QString nom;
    QString description;
    Droits droits;
    std::optional<int> heureDebut;
    std::optional<int> heureFin;
    QList<int> jours; // empty: every day
};
const QList<ModeleRole> &modeles();

// Time zones a role's service hours can be given in: key and label, the
// first being the default.
const QList<QPair<QString, QString>> &fuseaux();

// 0 none, 1 read, 2 write.
int niveauRubrique(const RubriqueRole &rubrique, const Droits &droits);
// Adds the rights to see what the rights to act need (never removes).
void impliquerLectures(Droits &droits);
// Sets a rubric to a level, then completes the implied reads; reading the
// level back may give more when another rubric's right implies its read.
void definirNiveau(Droits &droits, const RubriqueRole &rubrique, int niveau);
// Ticking / unticking an extra right of a rubric.
void cocherExtra(Droits &droits, const QString &cle, bool coche);
// The rights of a row's permissions map: the keys whose value is true.
Droits droitsDe(const Json &permissions);

// One line: the rubrics held, the ceilings per currency and the service
// line, joined by " · ".
QString resumeRole(const Json &role);

// Whether the present local moment lies within the service days and hours.
bool dansHoraire(const Json &limites);
// "Service : 7 h – 18 h, lun, mar, …", or nothing without hours and days.
std::optional<QString> horaireTexte(const Json &limites);

// A copy of the value when it is a map, else an empty map.
Json _map(const Json &valeur);

} // namespace roles
