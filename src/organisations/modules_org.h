#pragma once
// The modules and conformity sheet of an organisation as values: which
// module rows show and with which subtitle, which switches can be used, the
// sheet read from its row and the row written back.

#include "base/json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace modules_org {

// The activity statuses (code, chip label) in display order.
const QList<QPair<QString, QString>> &statutsActivite();

struct Fiche
{
    QString statutJuridique, numeroEnregistrement, agrement, autorite, textes, verifiePar, juridiction,
        noteReglementaire;
    std::optional<QDate> dateVerification;
    bool nouvellesColonnes = false; // the server's sheet has the activity status
    QString statutActivite = QStringLiteral("a_verifier");
    QStringList desactivees;
    bool reglemente = false;

    // A verification date and a verifier's name.
    bool verifiee() const;
};

// The sheet of a conformity row (null: no row yet).
Fiche lireFiche(const Json &ligne);
// The module codes whose switch is on.
QStringList actifs(const Json &lignesModules);

// Whether the module row is listed for an organisation of that type.
bool ligneVisible(const Json &module, const QString &typeOrg, const QStringList &actifs);
QString sousTitre(
    const Json &module, const QString &typeOrg, const QStringList &actifs, bool reglemente, bool verifiee);
bool interrupteurUtilisable(const Json &module, const QString &typeOrg, const QStringList &actifs);
// Modules offered among the disabled functions.
bool puceFonction(const Json &module);

// The row saved for the sheet; the newer columns only when the server has them.
Json ligneFiche(const Fiche &f, const QString &orgId, const QStringList &actifs, const QDateTime &maintenantUtc);

// The verification-date picker's range and its starting date, kept inside it.
QDate premiereDate();
QDate dateInitiale(const std::optional<QDate> &date, const QDate &aujourdhui);

} // namespace modules_org
