#pragma once
// An organisation's data as pages read it: the bundle of Local::orgDonnees
// behind named accessors. Pages never reach into the bundle's keys; they ask
// for membres(), mouvements()… so that the representation underneath can
// change without touching them. Read-only: a change goes through an
// operation (core/operations.h), never through this object.

#include "base/asynchrone.h"
#include "base/json.h"
#include "base/lignes.h"
#include "core/colonnes_mouvements.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The bundle as Local builds it: the snapshot's movement rows viewed in
// place (the snapshot is held, its rows never copied), the rows the pending
// operations add kept beside them, and every other key of the bundle in one
// small map. Shared read-only between the pages that hold it.
class DonneesAssemblees
{
public:
    // A bundle given as one map (built by hand, or from an older form).
    explicit DonneesAssemblees(Json bundle);
    // instantane: keeps alive the rows tous and effectifs point into, with
    // ajoutes (never resized afterwards); autres: the keys but "mv" and "mvTous".
    DonneesAssemblees(std::shared_ptr<const Json> instantane, std::vector<Json> ajoutes, std::vector<Valeur> tous,
        std::vector<Valeur> effectifs, Json autres);
    DonneesAssemblees(const DonneesAssemblees &) = delete;
    DonneesAssemblees &operator=(const DonneesAssemblees &) = delete;

    Lignes mouvements() const; // "mv": in effect
    Lignes tousMouvements() const; // "mvTous"
    // Every other key ("m", "cr", "tot", "cfg", "mods"…); may hold the two
    // above as well when the bundle was given as one map.
    const Json &carte() const { return m_autres; }
    // The bundle as one map with every key in its place, for what takes it
    // whole: made on the first call only, then kept.
    const Json &complet() const;
    // A new copy of that map (for a caller that keeps it).
    Json materialiser() const;
    // The typed columns of mouvements(): made on the first call, then kept
    // for every holder of the bundle.
    const colonnage::Colonnes &colonnes() const;
    // A value derived from the bundle (an index, an engine's result): the
    // one kept under that name when it was made for the same version (what
    // else it depends on, as a text), else the one faire makes, kept in its
    // place. Made outside the lock: two first callers may both make it.
    std::shared_ptr<const void> memo(std::string_view nom, const std::string &version,
        const std::function<std::shared_ptr<const void>()> &faire) const;

private:
    std::shared_ptr<const Json> m_instantane;
    std::vector<Json> m_ajoutes;
    std::vector<Valeur> m_tous, m_effectifs;
    Json m_autres;
    bool m_entier = false; // m_autres is the whole bundle
    mutable std::once_flag m_fait;
    mutable Json m_complet;
    mutable std::once_flag m_colonnesFaites;
    mutable colonnage::Colonnes m_colonnes;
    mutable std::mutex m_verrouMemos;
    mutable std::unordered_map<std::string, std::pair<std::string, std::shared_ptr<const void>>> m_memos;
};

class DonneesOrg
{
public:
    DonneesOrg();
    // bundle: what Local::orgDonnees gave; org: the organisation's row.
    DonneesOrg(Json bundle, Json org);
    // A bundle shared with other holders (Local::orgDonneesPartagees).
    DonneesOrg(std::shared_ptr<const DonneesAssemblees> bundle, Json org);

    // Loads the bundle of the organisation (downloading it when the device
    // has none); throws as Local::orgDonnees does.
    static QCoro::Task<DonneesOrg> charger(Json org);

    bool estVide() const;
    const Json &org() const;
    QString orgId() const;

    const Json &membres() const; // ordered by number; pending ones "en_attente"
    // The movements are views of rows held once by the bundle.
    Lignes mouvements() const; // in effect: cancelled ones and cancellations left out
    Lignes tousMouvements() const; // every movement, cancellations included
    // The keys of mouvements() that the money engines sum, as typed columns
    // in the same order: made once per bundle.
    const colonnage::Colonnes &colonnes() const;
    const Json &annulees() const; // ids of cancelled movements
    const Json &credits() const; // loans granted
    const Json &creditsEnAttente() const; // loans waiting for approval or refused
    // The i-th row of credits() held together with the bundle, for results
    // that keep the loan row (its state) without copying it; an empty map
    // when i is out of range.
    std::shared_ptr<const Json> credit(qsizetype i) const;
    const Json &ecritures() const;
    const Json &clotures() const;
    const Json &totaux() const; // savings balance per member id
    const Json &cfg() const;
    const Json &modules() const;
    const Json &fonds() const;
    const Json &caisses() const;
    const Json &comptages() const;
    const Json &reunions() const; // ordered by number
    const Json &presences() const;
    const Json &recus() const; // receipt archive rows
    const Json &noms() const; // user id → display name
    const Json &equipe() const;
    const Json &roles() const;

    bool aModule(const QString &code) const;
    // The member of that id, or nullptr.
    const Json *membre(const QString &id) const;
    // The savings balance of a member (0 when none).
    double epargneDe(const QString &membreId) const;

    // The bundle's keys but the movements, which mouvements() gives: for the
    // engines that read several keys, without a copy of the movements.
    const Json &cles() const;
    // Those keys with the movements in effect, for the engines taking a
    // VueDonnees (base/lignes.h).
    VueDonnees vue() const { return {cles(), mouvements()}; }
    // The bundle as its keys stand, for the engines that take it whole: one
    // map made on the first call, shared by every holder of the bundle.
    const Json &bundle() const;
    // A value derived from the bundle, kept with it for every holder
    // (DonneesAssemblees::memo): faire gives a T.
    template<typename T, typename F>
    std::shared_ptr<const T> memo(std::string_view nom, const std::string &version, F &&faire) const
    {
        return std::static_pointer_cast<const T>(memoBrut(
            nom, version, [&]() -> std::shared_ptr<const void> { return std::make_shared<const T>(faire()); }));
    }

private:
    std::shared_ptr<const void> memoBrut(std::string_view nom, const std::string &version,
        const std::function<std::shared_ptr<const void>()> &faire) const;
    struct Etat;
    std::shared_ptr<const Etat> m;
};
