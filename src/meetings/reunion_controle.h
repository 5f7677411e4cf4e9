#pragma once
// The end-of-meeting checklist without its screen: the control points a
// meeting hands it, the wording of its main button, the dates its picker
// allows, the lines of grave alerts it lists and the summary map it answers
// with, which the meeting row keeps in its bilan.

#include "base/json.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// One point of the checklist: done, a reminder of something to do, or open
// (neither).
struct PointControle
{
    QString libelle;
    bool ok = false;
    bool rappel = false;
    bool ouvert() const { return !ok && !rappel; }
};

namespace controle {

int pointsOuverts(const QList<PointControle> &points);
// "Valider la réunion" when no point is open, else "Valider quand même".
QString texteBouton(const QList<PointControle> &points);

// The next-meeting picker: where it opens, its first and last dates.
struct BornesDate
{
    QDate initiale;
    QDate premiere;
    QDate derniere;
};
BornesDate bornesProchaine(const QDate &dateReunion, const std::optional<QDate> &prochaine);

// How many grave alerts are listed (8 at most) and the line that follows
// them, empty when all are listed.
inline constexpr int gravesListees = 8;
QString suiteGraves(int nombre);

// The answer: prochaine_date, taches, graves, graves_vues, points_ouverts.
Json resultat(const QList<PointControle> &points, int graves, bool gravesVues, const std::optional<QDate> &prochaine,
    const QString &taches);

} // namespace controle
