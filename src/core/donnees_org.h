#pragma once
// An organisation's data as pages read it: the bundle of Local::orgDonnees
// behind named accessors. Pages never reach into the bundle's keys; they ask
// for membres(), mouvements()… so that the representation underneath can
// change without touching them. Read-only: a change goes through an
// operation (core/operations.h), never through this object.

#include "base/asynchrone.h"
#include "base/json.h"

#include <QHash>
#include <QString>
#include <memory>

class DonneesOrg
{
public:
    DonneesOrg();
    // bundle: what Local::orgDonnees gave; org: the organisation's row.
    DonneesOrg(Json bundle, Json org);
    // A bundle shared with other holders (Local::orgDonneesPartagees).
    DonneesOrg(std::shared_ptr<const Json> bundle, Json org);

    // Loads the bundle of the organisation (downloading it when the device
    // has none); throws as Local::orgDonnees does.
    static QCoro::Task<DonneesOrg> charger(Json org);

    bool estVide() const;
    const Json &org() const;
    QString orgId() const;

    const Json &membres() const;             // ordered by number; pending ones "en_attente"
    const Json &mouvements() const;          // in effect: cancelled ones and cancellations left out
    const Json &tousMouvements() const;      // every movement, cancellations included
    const Json &annulees() const;            // ids of cancelled movements
    const Json &credits() const;             // loans granted
    const Json &creditsEnAttente() const;    // loans waiting for approval or refused
    // The i-th row of credits() held together with the bundle, for results
    // that keep the loan row (its state) without copying it; an empty map
    // when i is out of range.
    std::shared_ptr<const Json> credit(qsizetype i) const;
    const Json &ecritures() const;
    const Json &clotures() const;
    const Json &totaux() const;              // savings balance per member id
    const Json &cfg() const;
    const Json &modules() const;
    const Json &fonds() const;
    const Json &caisses() const;
    const Json &comptages() const;
    const Json &reunions() const;            // ordered by number
    const Json &presences() const;
    const Json &recus() const;               // receipt archive rows
    const Json &noms() const;                // user id → display name
    const Json &equipe() const;
    const Json &roles() const;

    bool aModule(const QString &code) const;
    // The member of that id, or nullptr.
    const Json *membre(const QString &id) const;
    // The savings balance of a member (0 when none).
    double epargneDe(const QString &membreId) const;

    // The bundle as its keys stand, for the engines that take it whole.
    const Json &bundle() const;

private:
    struct Etat;
    std::shared_ptr<const Etat> m;
};
