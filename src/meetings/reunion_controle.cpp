/*
 * Computes the texts, date limits and closing summary of the meeting checklist from its control
 * points; open points change the button's wording and are counted in the summary, but block
 * nothing here.
 */
#include "meetings/reunion_controle.h"

#include "engine/credits.h"

namespace controle {

int pointsOuverts(const QList<PointControle> &points)
{
    int n = 0;
    for (const PointControle &p : points)
        n += p.ouvert();
    return n;
}

QString texteBouton(const QList<PointControle> &points)
{
    return pointsOuverts(points) == 0 ? QStringLiteral("Valider la réunion") : QStringLiteral("Valider quand même");
}

BornesDate bornesProchaine(const QDate &dateReunion, const std::optional<QDate> &prochaine)
{
    BornesDate b;
    b.initiale = prochaine ? *prochaine : dateReunion.addDays(7);
    b.premiere = dateReunion;
    // A meeting on 10/05/2026 allows dates up to 01/01/2029.
    b.derniere = QDate(dateReunion.year() + 3, 1, 1);
    return b;
}

QString suiteGraves(int nombre)
{
    if (nombre <= gravesListees)
        return {};
    // With 11 alerts, 8 are listed and the line announces 3 more.
    return QStringLiteral("… et ") + QString::number(nombre - gravesListees)
        + QStringLiteral(" autre(s). Voir « Alertes ».");
}

Json resultat(const QList<PointControle> &points, int graves, bool gravesVues, const std::optional<QDate> &prochaine,
    const QString &taches)
{
    Json r = Json::object();
    r["prochaine_date"] = prochaine ? Json(u8(credits::jour(*prochaine))) : Json();
    r["taches"] = u8(taches.trimmed());
    r["graves"] = graves;
    // With no grave alert there is nothing to have seen, so the value is true whatever was passed.
    r["graves_vues"] = graves > 0 ? gravesVues : true;
    r["points_ouverts"] = pointsOuverts(points);
    return r;
}

} // namespace controle
