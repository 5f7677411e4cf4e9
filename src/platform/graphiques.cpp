/*
 * Turns chart values into fractions, heights and angles, without drawing anything. Bars and
 * columns are scaled to their largest finite value, and non-finite values count as 0 so that
 * results keep the positions of their inputs. arcsAnneau() lays out the ring in radians, and
 * versQt() converts one of its arcs to Qt's units.
 */
#include "platform/graphiques.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace graphiques {

QList<double> fractionsBarres(const QList<double> &valeurs)
{
    double echelle = 0;
    for (double v : valeurs)
        if (std::isfinite(v))
            echelle = std::max(echelle, std::abs(v));
    QList<double> r;
    // {-50, 100, 25} gives {0.5, 1, 0.25}: a negative bar is drawn by its size.
    for (double v : valeurs)
        r.append(echelle > 0 && std::isfinite(v) ? std::clamp(std::abs(v) / echelle, 0.0, 1.0) : 0.0);
    return r;
}

Hauteurs hauteursColonnes(const QList<double> &serieA, const QList<double> &serieB)
{
    // One scale for both series keeps paired columns comparable: {30, -10} and {60} give {45, 0}
    // and {90}.
    double echelle = 0;
    for (const QList<double> *serie : {&serieA, &serieB})
        for (double v : *serie)
            if (std::isfinite(v))
                echelle = std::max(echelle, v);
    const auto hauteurs = [echelle](const QList<double> &serie) {
        QList<double> h;
        for (double v : serie)
            h.append(echelle > 0 && std::isfinite(v) ? hauteurColonnesMax * std::clamp(v / echelle, 0.0, 1.0) : 0.0);
        return h;
    };
    return {hauteurs(serieA), hauteurs(serieB)};
}

QString libelleMois(const QString &mois)
{
    if (mois.size() < 7)
        return mois;
    return mois.mid(5, 2) + u'/' + mois.mid(2, 2);
}

QColor couleurAnneau(int position)
{
    static const QColor verts[3] = {QColor(0x0B, 0x6E, 0x4F), QColor(0x12, 0x80, 0x5C), QColor(0x1E, 0x94, 0x70)};
    // The second modulo keeps a negative position in range: -1 gives -1 + 3 = 2.
    return verts[((position % 3) + 3) % 3];
}

QList<Arc> arcsAnneau(const QList<double> &valeurs)
{
    QList<Arc> r;
    if (valeurs.isEmpty())
        return r;
    QList<double> v;
    double total = 0;
    for (double x : valeurs) {
        const double y = std::isfinite(x) && x > 0 ? x : 0.0;
        v.append(y);
        total += y;
    }
    if (total <= 0) {
        // Nothing to weigh: equal parts.
        std::fill(v.begin(), v.end(), 1.0);
        total = double(v.size());
    }
    const double tour = 2 * std::numbers::pi;
    double angle = -std::numbers::pi / 2;
    for (qsizetype i = 0; i < v.size(); ++i) {
        // Values {1, 3} sweep π/2 and 3π/2, starting at -π/2 and 0; the first is drawn as about
        // 1.52, leaving a gap of 0.05.
        const double a = v[i] * tour / total;
        if (a > 0.01)
            r.append({int(i), angle, std::max(a - 0.05, 0.02), couleurAnneau(int(i))});
        // Advances by the full angle, even for a segment too thin to draw, so later ones keep
        // their true place.
        angle += a;
    }
    return r;
}

AngleQt versQt(const Arc &arc)
{
    // Qt measures counter-clockwise from three o'clock in 1/16 degree; the
    // ring's angles run clockwise on screen, so both change sign.
    const double seiziemes = 16 * 180 / std::numbers::pi;
    // The top, -π/2, becomes 1440 (90 × 16), and a clockwise quarter turn becomes -1440.
    return {int(std::lround(-arc.debut * seiziemes)), int(std::lround(-arc.balayage * seiziemes))};
}

} // namespace graphiques
