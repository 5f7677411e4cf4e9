/*
 * Reads the movement rows in one pass and spreads the keys that sums need over parallel arrays,
 * where entry i of each per-row column belongs to row i. Type texts become enum codes through
 * typeDe, while currency, box and fund texts become small indexes handed out by Numeros. Boxes and
 * funds share one table of ids, and the donor flags are indexed by that same table. All the work
 * happens in the Colonnes constructor; afterwards the object is only read.
 */
#include "core/colonnes_mouvements.h"

#include <unordered_map>

namespace colonnage {

namespace {

using namespace std::string_view_literals;

// Together with std::equal_to<> this lets the map be searched with a string_view, so a lookup
// builds no std::string.
struct HachageTexte
{
    using is_transparent = void;
    size_t operator()(std::string_view t) const { return std::hash<std::string_view>{}(t); }
};

// Texts numbered in order of first appearance; the last one met is tried
// first, as consecutive rows mostly share their currency and box.
class Numeros
{
public:
    explicit Numeros(std::vector<std::string> &textes) : m_textes(textes) {}
    std::uint32_t de(std::string_view t)
    {
        // m_dernier starts at the largest size_t, so the bounds test fails until a first text has
        // been numbered. The texts a, a, b, a give 0, 0, 1, 0, and only the second is answered
        // here.
        if (m_dernier < m_textes.size() && m_textes[m_dernier] == t)
            return std::uint32_t(m_dernier);
        auto it = m_index.find(t);
        if (it == m_index.end()) {
            m_textes.emplace_back(t);
            // The map keeps its own copy of the text as key, so the vector may reallocate as it
            // grows without harming the index.
            it = m_index.emplace(m_textes.back(), std::uint32_t(m_textes.size() - 1)).first;
        }
        m_dernier = it->second;
        return it->second;
    }

private:
    std::vector<std::string> &m_textes;
    std::unordered_map<std::string, std::uint32_t, HachageTexte, std::equal_to<>> m_index;
    size_t m_dernier = size_t(-1);
};

// The keys of a row that the columns read.
constexpr std::array<std::string_view, 6> kCles = {
    "type"sv, "montant"sv, "devise_code"sv, "caisse_id"sv, "fonds_id"sv, "details"sv};

std::string texteDe(Valeur v)
{
    return v.is_string() ? std::string(v.vue()) : u8(json::enTexte(v));
}

} // namespace

// Exact names win over the prefix: "transfert_entree" has its own code, while an unlisted text
// such as "transfert_x" falls to AutreTransfert.
Type typeDe(std::string_view t)
{
    static const std::unordered_map<std::string_view, Type> types = {
        {"epargne", Type::Epargne},
        {"solidarite", Type::Solidarite},
        {"sanction", Type::Sanction},
        {"penalite", Type::Penalite},
        {"remboursement_capital", Type::RemboursementCapital},
        {"remboursement_interet", Type::RemboursementInteret},
        {"interet_retard", Type::InteretRetard},
        {"pret_recu", Type::PretRecu},
        {"transfert_entree", Type::TransfertEntree},
        {"subvention_recue", Type::SubventionRecue},
        {"cotisation_tontine", Type::CotisationTontine},
        {"apport_capital", Type::ApportCapital},
        {"frais_credit", Type::FraisCredit},
        {"retrait", Type::Retrait},
        {"depense", Type::Depense},
        {"decaissement_credit", Type::DecaissementCredit},
        {"transfert_sortie", Type::TransfertSortie},
        {"remboursement_bailleur", Type::RemboursementBailleur},
        {"versement_tontine", Type::VersementTontine},
        {"retrait_capital", Type::RetraitCapital},
        {"amende_due", Type::AmendeDue},
        {"amende_annulee", Type::AmendeAnnulee},
        {"annulation", Type::Annulation},
        {"validation", Type::Validation},
    };
    const auto it = types.find(t);
    if (it != types.end())
        return it->second;
    return t.starts_with("transfert"sv) ? Type::AutreTransfert : Type::Autre;
}

Colonnes::Colonnes(Lignes lignes)
{
    // Rows that are not an array leave every column empty.
    const size_t n = lignes.is_array() ? lignes.size() : 0;
    m_type.reserve(n);
    m_montant.reserve(n);
    m_devise.reserve(n);
    m_deviseTexte.reserve(n);
    m_caisse.reserve(n);
    m_fonds.reserve(n);
    Numeros devises(m_devises), ids(m_ids);
    // The type text of the previous row, whose code is reused when the next
    // has the same.
    std::string_view typePrecedent;
    Type codePrecedent = Type::Autre;
    bool precedent = false;
    for (size_t i = 0; i < n; ++i) {
        const auto [type, montant, devise, caisse, fonds, details] = cles(lignes[i], kCles);
        const std::string_view texteType = type.vue();
        Type t;
        if (precedent && texteType == typePrecedent) {
            t = codePrecedent;
        } else {
            t = typeDe(texteType);
            typePrecedent = texteType;
            codePrecedent = t;
            precedent = true;
        }
        m_type.push_back(t);
        // An unreadable amount still pushes a 0: skipping it would shift this column against the
        // others.
        m_montant.push_back(montant.commeDecimal().value_or(0));
        // With the number 5 as the first row's currency, "" takes index 0 here and its text "5"
        // takes index 1 in m_deviseTexte.
        const std::uint32_t d = devises.de(devise.vue());
        m_devise.push_back(d);
        // Only a currency that is neither a text nor null reads otherwise
        // as a text of any value.
        m_deviseTexte.push_back(devise.is_string() || devise.is_null() ? d : devises.de(texteDe(devise)));
        m_caisse.push_back(caisse.is_null()
                ? kAucun
                : std::int32_t(caisse.is_string() ? ids.de(caisse.vue()) : ids.de(texteDe(caisse))));
        const std::int32_t f =
            fonds.is_null() ? kAucun : std::int32_t(fonds.is_string() ? ids.de(fonds.vue()) : ids.de(texteDe(fonds)));
        m_fonds.push_back(f);
        // The flag belongs to the fund, not to the row, so it also holds for movements of that
        // fund read earlier. With two flags held and f = 4, the vector grows to five, the gap
        // filled with false.
        if (f != kAucun && estBailleur(t)) {
            if (m_bailleur.size() <= size_t(f))
                m_bailleur.resize(size_t(f) + 1, false);
            m_bailleur[size_t(f)] = true;
        }
        if (t == Type::Depense)
            m_depenses.push_back(
                {std::uint32_t(i), json::commeNombre(json::champ(details, "sur_solidarite")).value_or(0),
                    json::commeNombre(json::champ(details, "sur_amendes")).value_or(0)});
    }
    // Ids numbered after the last donor movement still need a flag, because fondsBailleur checks
    // only for a negative id before indexing.
    m_bailleur.resize(m_ids.size(), false);
}

} // namespace colonnage
