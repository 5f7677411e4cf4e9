#pragma once
// What the cycle management card decides, as plain values: the members
// still free to be replaced or withdrawn, the order dialog's moves, the
// parameters of each procedure, the reading of a missing procedure, and the
// lines of the cycle's history.

#include "base/json.h"
#include "tontines/tontine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace tontine {

// The members with at least one hand whose pot is not designated yet, in
// the order of the cycle's members.
QStringList libres(const EtatTontine &etat);
// The replacement candidates: active members other than the one replaced,
// in the bundle's order, as (id, label).
QList<QPair<QString, QString>> candidatsRemplacement(const Json &membres, const QString &remplace);

// The order dialog: positions up to fixes are locked.
struct OrdreCycle
{
    QStringList entrees; // one per hand
    int fixes = 0; // tours with a designated beneficiary

    bool verrouillee(int position) const { return position <= fixes; } // 1-based
    bool peutMonter(int position) const { return position > fixes + 1 && position <= entrees.size(); }
    bool peutDescendre(int position) const { return position > fixes && position < entrees.size(); }
    void monter(int position);
    void descendre(int position);
};
OrdreCycle ordreDe(const EtatTontine &etat);
// Whether the order may be changed (fixed and negotiated orders).
bool ordreModifiable(const QString &mode);

// The fee and rules dialog's start values.
struct ReglesCycle
{
    QString frais, retard, defaillance, cloture;
};
ReglesCycle reglesDe(const Json &cycle);

Json parametresRegles(const QString &cycleId, const ReglesCycle &r);
// The fee field's reading: why its text is not an amount, naming the
// field, or empty (empty: no fee). "abc" or "5.000" are never sent as 0 or 5.
QString lectureFrais(const QString &texte, const QString &devise);
Json parametresOrdre(const QString &cycleId, const QStringList &entrees, const QString &motif);
Json parametresRemplacement(
    const QString &cycleId, const QString &ancien, const QString &nouveau, const QString &motif);
Json parametresRetrait(const QString &cycleId, const QString &membre, const QString &motif);
Json parametresDefaillance(const QString &cycleId, const QString &membre, const QString &motif);

inline const QString kProcedureAbsente =
    QStringLiteral("Le serveur n'a pas encore cette fonction : exécute d'abord le script SQL v0.22 dans Supabase.");

// The label of an event type; the code itself for an unknown one.
QString libelleEvenement(const QString &type);
struct LigneHistorique
{
    QString titre, sousTitre;
};
LigneHistorique ligneHistorique(const Json &evenement, const QHash<QString, QString> &noms);
// The cycle's events, newest first, read from the server (20 seconds);
// throws when they cannot be read.
QCoro::Task<Json> evenementsCycle(QString cycleId);

} // namespace tontine
