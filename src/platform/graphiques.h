#pragma once
// The geometry of the three small charts (horizontal bars, paired monthly
// columns, ring), as plain functions the chart widgets draw from.

#include <QColor>
#include <QList>
#include <QString>

namespace graphiques {

// Each bar's share of the track, |value| ÷ the largest |value|, held in
// [0, 1]; all 0 when every value is 0.
QList<double> fractionsBarres(const QList<double> &valeurs);

// Height of each column: 90 × value ÷ the largest value of both series
// (negative values never raise the scale), held in [0, 90]; 0 without scale.
inline constexpr double hauteurColonnesMax = 90;
struct Hauteurs
{
    QList<double> a;
    QList<double> b;
};
Hauteurs hauteursColonnes(const QList<double> &serieA, const QList<double> &serieB);

// A month label of 7 characters or more shows as "MM/AA" (2024-03 → 03/24);
// a shorter one unchanged.
QString libelleMois(const QString &mois);

// One drawn segment of the ring, angles in radians, clockwise from the top
// (start −π/2 is the top; angles grow clockwise on a screen whose y axis
// points down).
struct Arc
{
    int position = 0; // index of its value
    double debut = 0; // start angle
    double balayage = 0; // sweep
    QColor couleur;
};
// The segments of the ring: values below 0 count as 0; a zero total splits
// the ring equally; a segment of 0.01 radian or less is not drawn; a drawn
// one sweeps its angle − 0.05, at least 0.02. An empty list: no segment.
QList<Arc> arcsAnneau(const QList<double> &valeurs);
// The three greens of the ring, repeated by position.
QColor couleurAnneau(int position);

// Qt's arc angles: counter-clockwise from three o'clock, in 1/16 degree.
struct AngleQt
{
    int debut = 0;
    int balayage = 0;
};
AngleQt versQt(const Arc &arc);

} // namespace graphiques
