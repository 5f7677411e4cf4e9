#pragma once
// The count of one cash box against what the movements say it should hold:
// which boxes are offered and which one is shown, the gap line, the history
// of counts and the comptages_caisse row with the refusals that stop a save.
// Plain values in, plain values out; the page only shows them.

#include "base/json.h"
#include "base/montant.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace comptage {

// The boxes whose actif is not false, in the bundle's order.
Json caissesActives(const Json &caisses);
// The box shown: the one of choisie when still active, else the first one;
// without choisie the default box (first physical one, else the first).
// Null when there is no active box.
const Json *caisseMontree(const Json &actives, const std::optional<QString> &choisie);

// The gap in minor units when the counted text reads as an amount of the
// box's currency (no finer than its minor unit).
std::optional<qint64> ecartUnites(const QString &compte, qint64 attendu, int decimales);
// Why the counted text, a number, is no amount of the box's currency (too
// large, finer than its minor unit: "Montant trop précis : …"); none
// otherwise, an empty or unreadable text included.
std::optional<QString> refusCompte(const QString &compte, const QString &devise, int decimales);
// The one reading of the count when the field is left or saved: an empty
// box counted 0 is a count; empty, letters, a negative or an ambiguous
// "5.000" are refused with their sentence.
Montant::Champ lireCompte(const QString &compte, const QString &devise, int decimales);
// "Aucun écart." or "Écart : + 500,00 CDF" / "Écart : − 500,00 CDF".
QString ligneEcart(qint64 ecart, int decimales, const QString &devise);

struct LigneHistorique
{
    QString titre, sousTitre, droite;
    bool ok = false; // no gap
};
// The 10 newest counts of the box, newest first; comptages may hold the
// counts made during meetings (caisse::comptagesAvecReunions), said so.
QList<LigneHistorique> historique(const Json &comptages, const QString &caisseId, int decimales);

struct Enregistrement
{
    std::optional<QString> refus;
    Json ligne;
};
struct CadreComptage
{
    QString id, orgId, utilisateur;
    QDate aujourdhui;
    int decimales = 2;
    qint64 attendu = 0;
};
// The checks of a save in their order, then the row (keys in order).
Enregistrement preparer(
    const Json &caisse, const QString &compte, const QString &explication, const CadreComptage &cadre);

} // namespace comptage
