#pragma once
// The movements' keys that the money engines sum, read once per bundle into
// typed columns: the type as a code, the amount as a number, the currency,
// box and fund as indexes into small tables of their texts. An engine that
// sums every movement reads these arrays in one pass instead of searching
// six keys in each of 200,000 rows, each time a page is drawn.
//
// Each column holds what the readers of the rows read (json::vue,
// json::nombre, json::enTexte…), so that a sum over the columns equals the
// sum over the rows, damaged rows included: a missing or non-numeric amount
// reads 0, a currency that is not a text reads "" (and, for the readers that
// take any value's text, its JSON text), a box or fund that is null or
// missing reads as none.
//
// What an engine reads of each movement beyond these columns it reads with
// cles() below: the walk over a compact row's keys is made here alone, so
// that a change of the compact form touches base and this file only.

#include "base/lignes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace colonnage {

// The values of the keys noms in a row, each the first of its name; a key the
// row lacks (or a row that is not a map) reads as a missing field, as
// json::trouver gives it. A compact row is walked once over its keys rather
// than searched once per key. Inline, so that over a constant list of names
// each key is compared to them as to literals: the columns of 200,000 rows
// are read with it.
template<size_t N> std::array<Valeur, N> cles(Valeur ligne, const std::array<std::string_view, N> &noms)
{
    std::array<Valeur, N> valeurs{};
    if (const compact::Octet *p = ligne.compacte()) {
        compact::pourChaqueCle(p, [&](std::string_view k, const compact::Octet *v) {
            for (size_t j = 0; j < N; ++j) {
                if (k == noms[j]) {
                    if (!valeurs[j])
                        valeurs[j] = Valeur::compacte(v);
                    return;
                }
            }
        });
        return valeurs;
    }
    for (size_t j = 0; j < N; ++j)
        valeurs[j] = json::trouver(ligne, noms[j]);
    return valeurs;
}

// The movement types the money engines tell apart; any other reads Autre,
// or AutreTransfert when it begins with "transfert".
enum class Type : std::uint8_t {
    Autre,
    AutreTransfert,
    // Inflows into a box.
    Epargne,
    Solidarite,
    Sanction,
    Penalite,
    RemboursementCapital,
    RemboursementInteret,
    InteretRetard,
    PretRecu,
    TransfertEntree,
    SubventionRecue,
    CotisationTontine,
    ApportCapital,
    FraisCredit,
    // Outflows.
    Retrait,
    Depense,
    DecaissementCredit,
    TransfertSortie,
    RemboursementBailleur,
    VersementTontine,
    RetraitCapital,
    // Memo types: they move no money.
    AmendeDue,
    AmendeAnnulee,
    Annulation,
    Validation,
};

Type typeDe(std::string_view texte);
inline bool estNeutre(Type t)
{
    return t >= Type::AmendeDue;
}
inline bool estSortie(Type t)
{
    return t >= Type::Retrait && t <= Type::RetraitCapital;
}
inline bool entreEnCaisse(Type t)
{
    return t >= Type::Epargne && t <= Type::FraisCredit;
}
inline bool estTransfert(Type t)
{
    return t == Type::AutreTransfert || t == Type::TransfertEntree || t == Type::TransfertSortie;
}
// The types that make a fund a donor's.
inline bool estBailleur(Type t)
{
    return t == Type::SubventionRecue || t == Type::PretRecu || t == Type::RemboursementBailleur;
}

class Colonnes
{
public:
    static constexpr std::int32_t kAucun = -1;

    Colonnes() = default;
    // The columns of these rows, in their order.
    explicit Colonnes(Lignes lignes);

    size_t size() const { return m_type.size(); }
    Type type(size_t i) const { return m_type[i]; }
    // json::nombre(row, "montant").
    double montant(size_t i) const { return m_montant[i]; }
    // devise_code as json::vue reads it (a text, else "").
    std::uint32_t devise(size_t i) const { return m_devise[i]; }
    // devise_code as json::valeurTexte reads it (any value's text).
    std::uint32_t deviseTexte(size_t i) const { return m_deviseTexte[i]; }
    // caisse_id, fonds_id as json::enTexte reads them; kAucun when null or missing.
    std::int32_t caisse(size_t i) const { return m_caisse[i]; }
    std::int32_t fonds(size_t i) const { return m_fonds[i]; }

    // The texts the indexes stand for.
    const std::vector<std::string> &devises() const { return m_devises; }
    const std::vector<std::string> &ids() const { return m_ids; }
    // Whether the id of that index is a donor fund: a movement of a donor
    // type names it.
    bool fondsBailleur(std::int32_t id) const { return id >= 0 && m_bailleur[size_t(id)]; }

    // The expenses, in order: their row and their details.sur_solidarite
    // and details.sur_amendes (0 when missing or not numbers).
    struct Depense
    {
        std::uint32_t ligne = 0;
        double surSolidarite = 0;
        double surAmendes = 0;
    };
    const std::vector<Depense> &depenses() const { return m_depenses; }

private:
    std::vector<Type> m_type;
    std::vector<double> m_montant;
    std::vector<std::uint32_t> m_devise, m_deviseTexte;
    std::vector<std::int32_t> m_caisse, m_fonds;
    std::vector<std::string> m_devises, m_ids;
    std::vector<bool> m_bailleur;
    std::vector<Depense> m_depenses;
};

} // namespace colonnage
