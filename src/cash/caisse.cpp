/*
 * Derives pots, fund balances, box balances and bailleurs' money from a list of movements, sorting
 * each one by its type, fund, box and currency. Amounts become whole units at the currency's
 * decimals before they are summed, except the bailleurs' figures, which stay doubles. A pot that
 * leaves the 64-bit range is marked with depasse, while a balance is held at the limit. Most
 * functions walk the JSON rows for one result; potsDe and sommesCaisse read the same movements
 * from columns, the latter giving all the sums in one pass, so a rule changed on one side must
 * change on the other.
 */
#include "cash/caisse.h"

#include "base/montant.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "engine/devises.h"

#include <QSet>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace caisse {

namespace {

using namespace std::string_view_literals;

// The value under key k of the row's details (null when none or not a map).
Valeur detail(Valeur ligne, std::string_view cle)
{
    return json::champ(json::champ(ligne, "details"), cle);
}

double nombre(Valeur v)
{
    // A missing or non-numeric detail counts as 0, so an expense without a split takes nothing
    // from the pots.
    return json::commeNombre(v).value_or(0);
}

bool estNeutre(std::string_view t)
{
    // Callers must drop these types before asking estSortie: it answers false for them, and a
    // signed sum would then add them as money coming in.
    return t == "amende_due"sv || t == "amende_annulee"sv || t == "annulation"sv || t == "validation"sv;
}

bool estSortie(std::string_view t)
{
    // The signed sums of funds and totals take whatever is neither neutral nor listed here as an
    // entry. A new outgoing type left out of this list would therefore raise those balances
    // instead of lowering them.
    return t == "retrait"sv || t == "depense"sv || t == "decaissement_credit"sv || t == "transfert_sortie"sv
        || t == "remboursement_bailleur"sv || t == "versement_tontine"sv || t == "retrait_capital"sv;
}

// Per-currency accumulator for one pass over the movements: few currencies,
// so a short list searched by the stored text beats hashing a QString made
// for every movement.
template<typename T> class ParDevise
{
public:
    struct Entree
    {
        std::string code;
        int decimales = 2;
        T valeur{};
    };
    // The function is kept by reference (see m_decimales), so it has to outlive the accumulator.
    explicit ParDevise(const DecimalesDe &decimales) : m_decimales(decimales) {}

    // Finds the entry of a currency or appends it, asking for its decimals just once. The
    // reference holds until a later call adds another currency, since the vector may then move its
    // entries; callers fetch it anew for each movement.
    Entree &de(std::string_view code)
    {
        for (Entree &e : m_entrees)
            if (e.code == code)
                return e;
        Entree e;
        e.code = std::string(code);
        e.decimales = m_decimales ? m_decimales(qs(e.code)) : 2;
        m_entrees.push_back(std::move(e));
        return m_entrees.back();
    }
    ParCle<T> resultat() const
    {
        ParCle<T> r;
        for (const Entree &e : m_entrees)
            r[qs(e.code)] = e.valeur;
        return r;
    }

private:
    const DecimalesDe &m_decimales;
    std::vector<Entree> m_entrees;
};

// Used with both signs. The lower limit is -max and not the minimum of the type, so a bounded
// value can be negated for an outgoing movement without overflow.
constexpr qint64 kBorneSolde = std::numeric_limits<qint64>::max();

// A stored figure for a balance: one that no 64-bit units hold (too large,
// not finite) is taken at the limit, which the balance then keeps, rather
// than as 0.
qint64 unitesSolde(double v, int decimales)
{
    if (const std::optional<qint64> u = credits::enUnites(v, decimales))
        return *u;
    // NaN is not below 0, so it goes to the positive limit.
    return v < 0 ? -kBorneSolde : kBorneSolde;
}

qint64 unites(Valeur ligne, int decimales)
{
    return unitesSolde(json::nombre(ligne, "montant"), decimales);
}

// Adds a stored figure to a pot; a figure or a sum beyond 64-bit units
// marks the pot instead of wrapping it or counting the figure as 0.
void ajouterAuPot(qint64 &total, std::optional<qint64> u, bool &depasse)
{
    // On failure the total keeps its last value and the flag goes up; nothing here lowers it
    // again. A pot with depasse set therefore holds a partial sum, not a figure to show.
    const std::optional<qint64> r = u ? Montant::somme(total, *u) : std::nullopt;
    if (r)
        total = *r;
    else
        depasse = true;
}

// A balance's sum, held at the 64-bit limit rather than wrapped to the
// other sign when the stored figures leave it; once there it stays.
void cumulBorne(qint64 &total, qint64 u)
{
    // The limit is sticky: a later movement the other way would otherwise bring the sum back to a
    // plausible but wrong figure.
    if (soldeDepasse(total))
        return;
    const std::optional<qint64> r = Montant::somme(total, u);
    if (r && !soldeDepasse(*r))
        total = *r;
    else
        total = (r ? *r > 0 : u > 0) ? kBorneSolde : -kBorneSolde;
}

// Empty when the figure does not fit, which lets ajouterAuPot mark the pot. Balances go through
// unitesSolde instead, which answers with the limit.
std::optional<qint64> unitesLues(double v, int decimales)
{
    return credits::enUnites(v, decimales);
}

} // namespace

bool soldeDepasse(qint64 solde)
{
    return solde >= kBorneSolde || solde <= -kBorneSolde;
}

qint64 Caisse::solidariteDisponible() const
{
    // The 0 given when the difference does not fit is a placeholder. The functions that build pots
    // set depasse in that same case, so the flag has to be read before this figure is believed.
    return Montant::difference(solidarite, depensesSolidarite).value_or(0);
}

qint64 Caisse::amendesDisponibles() const
{
    return Montant::difference(amendes, depensesAmendes).value_or(0);
}

// The returned function keeps the bare pointer, so devises must live as long as the function is
// used. Without a table every currency gets 2 decimals.
DecimalesDe decimalesDe(const InfoDevises *devises)
{
    if (!devises)
        return [](const QString &) { return 2; };
    return [devises](const QString &code) { return devises->decimalesDe(code); };
}

double ArgentBailleurs::detenu() const
{
    // For 1000 received, 50 of other entries, 200 spent and 300 repaid, the sum is 550. The terms
    // are doubles added one by one, hence the last pass through sansResidu.
    return credits::sansResidu(recuBailleurs + autresEntrees - sorties - rembourse);
}

bool entreEnCaisse(std::string_view t)
{
    // An explicit list, unlike the fund and total sums: a type found neither here nor in estSortie
    // has no effect on a box, whereas those sums count it as an entry.
    return t == "epargne"sv || t == "solidarite"sv || t == "sanction"sv || t == "penalite"sv
        || t == "remboursement_capital"sv || t == "remboursement_interet"sv || t == "interet_retard"sv
        || t == "pret_recu"sv || t == "transfert_entree"sv || t == "subvention_recue"sv || t == "cotisation_tontine"sv
        || t == "apport_capital"sv || t == "frais_credit"sv;
}

bool sortDeCaisse(std::string_view t)
{
    return estSortie(t);
}

namespace {

// What may be spent must be a figure too.
void marquerDifferences(ParCle<Caisse> &pots)
{
    // Each pot can fit in 64 bits while the difference of two does not. The available amount would
    // then read as 0, so the pot is marked.
    for (const QString &devise : pots.cles()) {
        Caisse &c = pots[devise];
        if (!Montant::difference(c.solidarite, c.depensesSolidarite)
            || !Montant::difference(c.amendes, c.depensesAmendes))
            c.depasse = true;
    }
}

} // namespace

// Adds another set of pots to this one. Both must be in the same currency with the same decimals,
// since the units are added as they stand. An excess on either side is carried over, and the
// differences are checked again because two sums that fit may still differ by too much.
void Caisse::ajouter(const Caisse &autre)
{
    depasse = depasse || autre.depasse;
    ajouterAuPot(solidarite, autre.solidarite, depasse);
    ajouterAuPot(amendes, autre.amendes, depasse);
    ajouterAuPot(interets, autre.interets, depasse);
    ajouterAuPot(depensesSolidarite, autre.depensesSolidarite, depasse);
    ajouterAuPot(depensesAmendes, autre.depensesAmendes, depasse);
    if (!Montant::difference(solidarite, depensesSolidarite) || !Montant::difference(amendes, depensesAmendes))
        depasse = true;
}

// Sorts the movements into the solidarity, fines and interest pots of their currency, with the
// expenses charged to the first two kept apart so that the available amount can be worked out
// later. An empty filter keeps every row.
ParCle<Caisse> calculerCaisse(Lignes mouvements, const DecimalesDe &decimales, const Filtre &garder)
{
    ParDevise<Caisse> r(decimales);
    if (!mouvements.is_array())
        return {};
    for (const Valeur m : mouvements) {
        if (garder && !garder(m))
            continue;
        // The entry is made before the type is known, so a currency that saw nothing but savings
        // still comes back, with its pots at 0.
        auto &e = r.de(json::vue(m, "devise_code"));
        const std::string_view t = json::vue(m, "type");
        Caisse &c = e.valeur;
        // Converted on demand: an amount that does not fit marks the pots only when its type feeds
        // one of them.
        const auto montant = [&]() { return unitesLues(json::nombre(m, "montant"), e.decimales); };
        if (t == "solidarite"sv)
            ajouterAuPot(c.solidarite, montant(), c.depasse);
        else if (t == "sanction"sv || t == "penalite"sv)
            ajouterAuPot(c.amendes, montant(), c.depasse);
        else if (t == "remboursement_interet"sv || t == "interet_retard"sv)
            ajouterAuPot(c.interets, montant(), c.depasse);
        else if (t == "depense"sv) {
            // An expense is charged by the split in its details, not by its amount. With an amount
            // of 100, sur_solidarite 30 and sur_amendes 20, the remaining 50 touches neither pot.
            ajouterAuPot(c.depensesSolidarite, unitesLues(nombre(detail(m, "sur_solidarite")), e.decimales), c.depasse);
            ajouterAuPot(c.depensesAmendes, unitesLues(nombre(detail(m, "sur_amendes")), e.decimales), c.depasse);
        }
    }
    ParCle<Caisse> pots = r.resultat();
    marquerDifferences(pots);
    return pots;
}

// Gives the balance of each fund by currency. A movement that names a fund goes there with the
// sign of its type; one that names none is sent by its type to the first fund of the matching
// nature.
ParCle<ParCle<qint64>> soldesFonds(Lignes mouvements, const Json &fonds, const DecimalesDe &decimales)
{
    ParCle<ParCle<qint64>> r;
    // The first fund of each nature, looked up once rather than per movement.
    QHash<QString, QString> premierDeNature;
    if (fonds.is_array())
        for (const Json &f : fonds) {
            const QString id = json::valeurTexte(f, "id");
            // Creates the entry on purpose, so a listed fund without movements appears in the
            // result with no currency.
            r[id];
            const QString nature = json::valeurTexte(f, "nature");
            // The first fund listed keeps the nature; without this test a later one would take
            // over its unassigned movements.
            if (!premierDeNature.contains(nature))
                premierDeNature.insert(nature, id);
        }
    if (!mouvements.is_array())
        return r;
    const auto ajouter = [&](const QString &nature, const QString &devise, qint64 montant) {
        // With no fund of that nature in the list, the movement is left out of the result.
        const auto it = premierDeNature.constFind(nature);
        if (it != premierDeNature.constEnd())
            cumulBorne(r[*it][devise], montant);
    };
    QHash<QString, int> decimalesVues;
    for (const Valeur m : mouvements) {
        const std::string_view t = json::vue(m, "type");
        if (estNeutre(t))
            continue;
        const QString devise = json::valeurTexte(m, "devise_code");
        auto d = decimalesVues.constFind(devise);
        if (d == decimalesVues.constEnd())
            d = decimalesVues.insert(devise, decimales ? decimales(devise) : 2);
        const int dec = *d;
        const Valeur fondsId = json::champ(m, "fonds_id");
        // A named fund missing from the list still gets its own entry, so its money stays visible.
        if (!fondsId.is_null()) {
            const qint64 u = unites(m, dec);
            cumulBorne(r[json::enTexte(fondsId)][devise], estSortie(t) ? -u : u);
            continue;
        }
        // On this path the credit fund follows what borrowers owe: a disbursement adds and a
        // repayment of capital subtracts, so 500 lent and 200 repaid leave 300. The signs are the
        // reverse of those a named fund gets above. Types without a branch, such as transfers,
        // move no fund here.
        if (t == "epargne"sv)
            ajouter(QStringLiteral("epargne"), devise, unites(m, dec));
        else if (t == "retrait"sv)
            ajouter(QStringLiteral("epargne"), devise, -unites(m, dec));
        else if (t == "solidarite"sv)
            ajouter(QStringLiteral("solidarite"), devise, unites(m, dec));
        else if (t == "sanction"sv || t == "penalite"sv)
            ajouter(QStringLiteral("amendes"), devise, unites(m, dec));
        else if (t == "remboursement_interet"sv || t == "interet_retard"sv)
            ajouter(QStringLiteral("interets"), devise, unites(m, dec));
        else if (t == "decaissement_credit"sv)
            ajouter(QStringLiteral("credit"), devise, unites(m, dec));
        else if (t == "remboursement_capital"sv)
            ajouter(QStringLiteral("credit"), devise, -unites(m, dec));
        else if (t == "depense"sv) {
            ajouter(QStringLiteral("amendes"), devise, -unitesSolde(nombre(detail(m, "sur_amendes")), dec));
            ajouter(QStringLiteral("solidarite"), devise, -unitesSolde(nombre(detail(m, "sur_solidarite")), dec));
        }
    }
    return r;
}

// Balance of one fund in one currency, with the sign rules soldesFonds applies to a movement that
// names its fund. Movements without a fund are skipped here, even those soldesFonds would assign
// by nature.
qint64 soldeFondsPrecis(Lignes mouvements, const QString &fondsId, const QString &devise, int decimales)
{
    qint64 s = 0;
    if (!mouvements.is_array())
        return s;
    // Converted once so that the loop compares stored bytes without building a QString for each
    // row.
    const std::string id = u8(fondsId), code = u8(devise);
    for (const Valeur m : mouvements) {
        const Valeur f = json::champ(m, "fonds_id");
        if (f.is_null() || json::vue(m, "devise_code") != code)
            continue;
        // An id stored as something other than a string, a number for instance, is compared
        // through its text form.
        if (f.is_string() ? f.vue() != id : json::enTexte(f) != fondsId)
            continue;
        const std::string_view t = json::vue(m, "type");
        if (estNeutre(t))
            continue;
        const qint64 u = unites(m, decimales);
        cumulBorne(s, estSortie(t) ? -u : u);
    }
    return s;
}

// Net sum of each currency over all funds and boxes: entries minus exits. A currency met only in
// neutral movements is absent from the result, because its entry is made after that test.
ParCle<qint64> totalParDevise(Lignes mouvements, const DecimalesDe &decimales)
{
    ParDevise<qint64> r(decimales);
    if (!mouvements.is_array())
        return {};
    for (const Valeur m : mouvements) {
        const std::string_view t = json::vue(m, "type");
        if (estNeutre(t))
            continue;
        auto &e = r.de(json::vue(m, "devise_code"));
        const qint64 u = unites(m, e.decimales);
        cumulBorne(e.valeur, estSortie(t) ? -u : u);
    }
    return r.resultat();
}

namespace {

// Whether a movement counts for a box: it names the box, or it names none,
// is not a transfer and the box is its currency's default box.
bool compteDansCaisse(Valeur m, const std::string &caisseId, bool parDefaut)
{
    const Valeur c = json::champ(m, "caisse_id");
    if (!c.is_null())
        return c.is_string() ? c.vue() == caisseId : u8(json::enTexte(c)) == caisseId;
    // A transfer without a box stays out of every box: guessing the default one could put either
    // side of the transfer in the wrong place.
    return parDefaut && !json::vue(m, "type").starts_with("transfert");
}

qint64 effetEnCaisse(Valeur m, int decimales)
{
    const std::string_view t = json::vue(m, "type");
    if (entreEnCaisse(t))
        return unites(m, decimales);
    if (sortDeCaisse(t))
        return -unites(m, decimales);
    // The 0 is still added by callers, so a counted movement of no effect makes its currency
    // appear with a balance of 0.
    return 0;
}

} // namespace

// What one box should hold in one currency. The caller decides parDefaut, which must be worked out
// for this same currency, as a box may be the default of one and not of another.
qint64 attenduEnCaisse(Lignes mouvements, const QString &caisseId, bool parDefaut, const QString &devise, int decimales)
{
    qint64 s = 0;
    if (!mouvements.is_array())
        return s;
    const std::string id = u8(caisseId), code = u8(devise);
    for (const Valeur m : mouvements)
        if (json::vue(m, "devise_code") == code && compteDansCaisse(m, id, parDefaut))
            cumulBorne(s, effetEnCaisse(m, decimales));
    return s;
}

// Does for each currency met what attenduEnCaisse does for one, working out itself whether the box
// is the default.
ParCle<qint64> attenduParDevise(
    Lignes mouvements, const Json &caisse, const Json &caisses, const DecimalesDe &decimales)
{
    struct ParDefaut
    {
        std::string code;
        bool oui;
    };
    std::vector<ParDefaut> parDefaut; // computed once per currency
    const QString monId = json::valeurTexte(caisse, "id");
    const std::string id = u8(monId);
    ParDevise<qint64> r(decimales);
    if (!mouvements.is_array())
        return {};
    for (const Valeur m : mouvements) {
        const std::string_view code = json::vue(m, "devise_code");
        bool defaut = false;
        auto it = std::find_if(parDefaut.begin(), parDefaut.end(), [&](const ParDefaut &p) { return p.code == code; });
        if (it != parDefaut.end()) {
            defaut = it->oui;
        } else {
            // Searches the list of boxes, hence the cache. It may answer with a box of another
            // currency when none matches, and that box then takes the unassigned movements.
            const auto d = caisseParDefautDevise(caisses, qs(std::string(code)));
            defaut = d && *d == monId;
            parDefaut.push_back({std::string(code), defaut});
        }
        if (!compteDansCaisse(m, id, defaut))
            continue;
        auto &e = r.de(code);
        cumulBorne(e.valeur, effetEnCaisse(m, e.decimales));
    }
    return r.resultat();
}

// Gives for each listed box what attenduParDevise gives for one, in a single pass: each movement
// is led to its box instead of being tested against every box.
ParCle<ParCle<qint64>> attendusDesCaisses(Lignes mouvements, const Json &caisses, const DecimalesDe &decimales)
{
    struct Boite
    {
        std::string id;
        QString idTexte;
        std::vector<std::pair<std::string, qint64>> soldes;
    };
    std::vector<Boite> boites;
    if (caisses.is_array())
        for (const Json &c : caisses) {
            const QString id = json::valeurTexte(c, "id");
            boites.push_back({u8(id), id, {}});
        }
    // Per currency met: its decimals and the index of its default box (-1:
    // none listed), looked up once.
    struct Devise
    {
        std::string code;
        int decimales;
        int parDefaut;
    };
    std::vector<Devise> devises;
    // The first box wins when an id is listed twice; -1 means the id is not in the list.
    const auto indexDe = [&](std::string_view id) {
        for (size_t i = 0; i < boites.size(); ++i)
            if (boites[i].id == id)
                return int(i);
        return -1;
    };
    if (mouvements.is_array() && !boites.empty())
        for (const Valeur m : mouvements) {
            const std::string_view code = json::vue(m, "devise_code");
            auto d = std::find_if(devises.begin(), devises.end(), [&](const Devise &x) { return x.code == code; });
            if (d == devises.end()) {
                const QString devise = qs(std::string(code));
                const auto defaut = caisseParDefautDevise(caisses, devise);
                devises.push_back(
                    {std::string(code), decimales ? decimales(devise) : 2, defaut ? indexDe(u8(*defaut)) : -1});
                // push_back may have moved the entries, so the iterator from the search is no
                // longer valid and is taken again.
                d = devises.end() - 1;
            }
            const Valeur c = json::champ(m, "caisse_id");
            int i = -1;
            if (!c.is_null())
                i = c.is_string() ? indexDe(c.vue()) : indexDe(u8(json::enTexte(c)));
            else if (!json::vue(m, "type").starts_with("transfert"))
                i = d->parDefaut;
            // Either the movement names a box that is not listed, or it names none and is a
            // transfer or has no default box.
            if (i < 0)
                continue;
            auto &soldes = boites[size_t(i)].soldes;
            auto s = std::find_if(soldes.begin(), soldes.end(), [&](const auto &x) { return x.first == code; });
            if (s == soldes.end()) {
                soldes.emplace_back(std::string(code), 0);
                s = soldes.end() - 1;
            }
            cumulBorne(s->second, effetEnCaisse(m, d->decimales));
        }
    ParCle<ParCle<qint64>> r;
    for (const Boite &b : boites) {
        // Made before the loop on currencies, so a box without movements is present with an empty
        // map.
        ParCle<qint64> &x = r[b.idTexte];
        for (const auto &[code, u] : b.soldes)
            x[qs(code)] = u;
    }
    return r;
}

namespace {

// The entry of key k in a short list of (key, value), made at T{} at the
// end when missing: a few currencies per fund or box.
template<typename K, typename T> T &entreeDe(std::vector<std::pair<K, T>> &l, const K &k)
{
    for (auto &e : l)
        if (e.first == k)
            return e.second;
    l.emplace_back(k, T{});
    return l.back().second;
}

} // namespace

// Pots of one currency read from the columns, by the type rules of calculerCaisse. The filter
// receives the row's index, and an empty one keeps every row.
Caisse potsDe(
    const colonnage::Colonnes &c, std::uint32_t devise, int decimales, const std::function<bool(size_t)> &garder)
{
    using colonnage::Type;
    Caisse p;
    size_t depense = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Type t = c.type(i);
        // depenses() holds one element per expense row, in row order. The cursor must advance
        // before any row is skipped: if the first of two expenses is filtered out, the second
        // still has to read element 1, not element 0.
        const colonnage::Colonnes::Depense *dep = t == Type::Depense ? &c.depenses()[depense++] : nullptr;
        if (c.devise(i) != devise || (garder && !garder(i)))
            continue;
        switch (t) {
        case Type::Solidarite: ajouterAuPot(p.solidarite, unitesLues(c.montant(i), decimales), p.depasse); break;
        case Type::Sanction:
        case Type::Penalite: ajouterAuPot(p.amendes, unitesLues(c.montant(i), decimales), p.depasse); break;
        case Type::RemboursementInteret:
        case Type::InteretRetard: ajouterAuPot(p.interets, unitesLues(c.montant(i), decimales), p.depasse); break;
        case Type::Depense:
            ajouterAuPot(p.depensesSolidarite, unitesLues(dep->surSolidarite, decimales), p.depasse);
            ajouterAuPot(p.depensesAmendes, unitesLues(dep->surAmendes, decimales), p.depasse);
            break;
        default: break;
        }
    }
    if (!Montant::difference(p.solidarite, p.depensesSolidarite) || !Montant::difference(p.amendes, p.depensesAmendes))
        p.depasse = true;
    return p;
}

// Works out in one pass what calculerCaisse, totalParDevise, argentBailleurs, soldesFonds and
// attendusDesCaisses give separately over the rows. Currencies, funds and boxes are handled as
// indexes inside the loop and turned back into text at the end.
SommesCaisse sommesCaisse(
    const colonnage::Colonnes &c, const Json &fonds, const Json &caisses, const DecimalesDe &decimales)
{
    using colonnage::Type;
    const std::vector<std::string> &textes = c.devises();
    // Each currency's decimals asked once.
    std::vector<int> decs(textes.size(), -1);
    const auto dec = [&](std::uint32_t d) {
        if (decs[d] < 0)
            decs[d] = decimales ? decimales(qs(textes[d])) : 2;
        return decs[d];
    };
    // Each sum keeps its currencies in the order the rows first gave them,
    // as the engines over the rows do.
    std::vector<std::pair<std::uint32_t, Caisse>> pots;
    std::vector<std::pair<std::uint32_t, qint64>> totaux;
    std::vector<std::pair<std::uint32_t, ArgentBailleurs>> bailleurs;

    // The funds: the listed ones first, then those the rows name.
    struct Fonds
    {
        QString id;
        std::vector<std::pair<std::uint32_t, qint64>> soldes;
    };
    std::vector<Fonds> lesFonds;
    QHash<QString, int> fondsParId;
    // Returns an index and not a reference, because lesFonds may grow and move its elements when a
    // row names a fund that is not listed.
    const auto fondsDe = [&](const QString &id) {
        const auto it = fondsParId.constFind(id);
        if (it != fondsParId.constEnd())
            return *it;
        lesFonds.push_back({id, {}});
        fondsParId.insert(id, int(lesFonds.size() - 1));
        return int(lesFonds.size() - 1);
    };
    QHash<QString, int> premierDeNature;
    if (fonds.is_array())
        for (const Json &f : fonds) {
            const int k = fondsDe(json::valeurTexte(f, "id"));
            const QString nature = json::valeurTexte(f, "nature");
            if (!premierDeNature.contains(nature))
                premierDeNature.insert(nature, k);
        }
    // Looked up before the loop so that no row needs a text search; -1 makes versFonds drop the
    // movement.
    const int natEpargne = premierDeNature.value(QStringLiteral("epargne"), -1);
    const int natSolidarite = premierDeNature.value(QStringLiteral("solidarite"), -1);
    const int natAmendes = premierDeNature.value(QStringLiteral("amendes"), -1);
    const int natInterets = premierDeNature.value(QStringLiteral("interets"), -1);
    const int natCredit = premierDeNature.value(QStringLiteral("credit"), -1);
    std::vector<int> fondsDeId(c.ids().size(), -2); // -2: not looked up yet
    const auto versFonds = [&](int k, std::uint32_t d, qint64 u) {
        if (k >= 0)
            cumulBorne(entreeDe(lesFonds[size_t(k)].soldes, d), u);
    };

    struct Boite
    {
        std::string id;
        QString idTexte;
        std::vector<std::pair<std::uint32_t, qint64>> soldes;
    };
    std::vector<Boite> boites;
    if (caisses.is_array())
        for (const Json &x : caisses) {
            const QString id = json::valeurTexte(x, "id");
            boites.push_back({u8(id), id, {}});
        }
    const auto indexDe = [&](std::string_view id) {
        for (size_t i = 0; i < boites.size(); ++i)
            if (boites[i].id == id)
                return int(i);
        return -1;
    };
    // -2 means not searched yet and -1 searched without finding a box. Keeping them apart avoids a
    // new search for each row of an unknown box.
    std::vector<int> boiteDeId(c.ids().size(), -2), parDefaut(textes.size(), -2);

    size_t depense = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Type t = c.type(i);
        const std::uint32_t d = c.devise(i);
        const double montant = c.montant(i);
        const colonnage::Colonnes::Depense *dep = nullptr;
        // Has to run for each expense row, before any continue, to stay in step with the side
        // list.
        if (t == Type::Depense)
            dep = &c.depenses()[depense++];

        // Made for neutral rows too, as calculerCaisse does, so that both give the same set of
        // currencies.
        Caisse &p = entreeDe(pots, d);
        switch (t) {
        case Type::Solidarite: ajouterAuPot(p.solidarite, unitesLues(montant, dec(d)), p.depasse); break;
        case Type::Sanction:
        case Type::Penalite: ajouterAuPot(p.amendes, unitesLues(montant, dec(d)), p.depasse); break;
        case Type::RemboursementInteret:
        case Type::InteretRetard: ajouterAuPot(p.interets, unitesLues(montant, dec(d)), p.depasse); break;
        case Type::Depense:
            ajouterAuPot(p.depensesSolidarite, unitesLues(dep->surSolidarite, dec(d)), p.depasse);
            ajouterAuPot(p.depensesAmendes, unitesLues(dep->surAmendes, dec(d)), p.depasse);
            break;
        default: break;
        }

        const bool sortie = colonnage::estSortie(t);
        if (!colonnage::estNeutre(t)) {
            const qint64 u = unitesSolde(montant, dec(d));
            cumulBorne(entreeDe(totaux, d), sortie ? -u : u);

            const std::int32_t f = c.fonds(i);
            // Funds and bailleurs are filed under deviseTexte, the other sums under devise. The
            // row functions make the same split: soldesFonds and argentBailleurs read the code
            // with valeurTexte, the others with vue.
            const std::uint32_t dt = c.deviseTexte(i);
            // Without a fund, the type alone decides. With one, the fund decides, so an ordinary
            // expense paid from a bailleur's fund counts as well.
            if (f == colonnage::Colonnes::kAucun ? colonnage::estBailleur(t) : c.fondsBailleur(f)) {
                ArgentBailleurs &a = entreeDe(bailleurs, dt);
                if (t == Type::SubventionRecue || t == Type::PretRecu)
                    a.recuBailleurs += montant;
                else if (t == Type::RemboursementBailleur)
                    a.rembourse += montant;
                else if (sortie)
                    a.sorties += montant;
                else
                    a.autresEntrees += montant;
            }

            const int e = dec(dt);
            if (f != colonnage::Colonnes::kAucun) {
                // k refers into fondsDeId, whose size is fixed, so it remains valid while fondsDe
                // adds to lesFonds.
                int &k = fondsDeId[size_t(f)];
                if (k == -2)
                    k = fondsDe(qs(c.ids()[size_t(f)]));
                const qint64 uf = unitesSolde(montant, e);
                cumulBorne(entreeDe(lesFonds[size_t(k)].soldes, dt), sortie ? -uf : uf);
            } else {
                // Same assignment by nature as in soldesFonds, including the credit fund that
                // rises with a disbursement and falls with a repayment.
                switch (t) {
                case Type::Epargne: versFonds(natEpargne, dt, unitesSolde(montant, e)); break;
                case Type::Retrait: versFonds(natEpargne, dt, -unitesSolde(montant, e)); break;
                case Type::Solidarite: versFonds(natSolidarite, dt, unitesSolde(montant, e)); break;
                case Type::Sanction:
                case Type::Penalite: versFonds(natAmendes, dt, unitesSolde(montant, e)); break;
                case Type::RemboursementInteret:
                case Type::InteretRetard: versFonds(natInterets, dt, unitesSolde(montant, e)); break;
                case Type::DecaissementCredit: versFonds(natCredit, dt, unitesSolde(montant, e)); break;
                case Type::RemboursementCapital: versFonds(natCredit, dt, -unitesSolde(montant, e)); break;
                case Type::Depense:
                    versFonds(natAmendes, dt, -unitesSolde(dep->surAmendes, e));
                    versFonds(natSolidarite, dt, -unitesSolde(dep->surSolidarite, e));
                    break;
                default: break;
                }
            }
        }

        // The pots, totals and funds of this row are already done at this point; without a listed
        // box there is nothing more to add.
        if (boites.empty())
            continue;
        int b = -1;
        if (const std::int32_t x = c.caisse(i); x != colonnage::Colonnes::kAucun) {
            int &k = boiteDeId[size_t(x)];
            if (k == -2)
                k = indexDe(c.ids()[size_t(x)]);
            b = k;
        } else if (!colonnage::estTransfert(t)) {
            // Kept per currency: the default box depends on the list and the currency, not on the
            // row.
            int &k = parDefaut[d];
            if (k == -2) {
                const auto defaut = caisseParDefautDevise(caisses, qs(textes[d]));
                k = defaut ? indexDe(u8(*defaut)) : -1;
            }
            b = k;
        }
        if (b < 0)
            continue;
        // Creates the currency's entry even when the movement then adds 0, which matches the
        // result of attendusDesCaisses.
        qint64 &s = entreeDe(boites[size_t(b)].soldes, d);
        if (colonnage::entreEnCaisse(t))
            cumulBorne(s, unitesSolde(montant, dec(d)));
        else if (sortie)
            cumulBorne(s, -unitesSolde(montant, dec(d)));
        else
            cumulBorne(s, 0);
    }

    SommesCaisse r;
    for (const auto &[d, x] : pots)
        r.pots[qs(textes[d])] = x;
    // Needs the finished pots, since the difference is taken between complete sums.
    marquerDifferences(r.pots);
    for (const auto &[d, x] : totaux)
        r.totaux[qs(textes[d])] = x;
    for (const auto &[d, x] : bailleurs)
        r.bailleurs[qs(textes[d])] = x;
    for (const Fonds &f : lesFonds) {
        // Taken outside the inner loop so that a fund without movements keeps its empty entry.
        ParCle<qint64> &x = r.soldesFonds[f.id];
        for (const auto &[d, u] : f.soldes)
            x[qs(textes[d])] = u;
    }
    for (const Boite &b : boites) {
        ParCle<qint64> &x = r.attendus[b.idTexte];
        for (const auto &[d, u] : b.soldes)
            x[qs(textes[d])] = u;
    }
    return r;
}

bool estPhysique(const Json &caisse)
{
    const QString type = json::valeurTexte(caisse, "type");
    // A box with no type counts as physical.
    return type.isEmpty() || type == u"physique" || type == u"especes";
}

std::optional<QString> premierePhysique(const Json &caisses)
{
    if (caisses.is_array())
        for (const Json &c : caisses)
            if (estPhysique(c))
                return json::valeurTexte(c, "id");
    return std::nullopt;
}

// Prefers the first physical box, then settles for the first box of any kind. Empty when there is
// no box at all.
std::optional<QString> caisseParDefaut(const Json &caisses)
{
    if (!caisses.is_array() || caisses.empty())
        return std::nullopt;
    if (const std::optional<QString> c = premierePhysique(caisses))
        return c;
    return json::valeurTexte(caisses.front(), "id");
}

std::optional<QString> caisseParDefautDevise(const Json &caisses, const QString &devise)
{
    if (caisses.is_array())
        for (const Json &c : caisses) {
            // Only an explicit false excludes a box; a missing or non-boolean "actif" leaves it
            // eligible.
            const Json &actif = json::champ(c, "actif");
            if (estPhysique(c) && json::valeurTexte(c, "devise_code") == devise
                && !(actif.is_boolean() && !actif.get<bool>()))
                return json::valeurTexte(c, "id");
        }
    // The fallback looks at neither the currency nor "actif". If the only box is in EUR, it is
    // also the answer for USD.
    return caisseParDefaut(caisses);
}

// Follows the money of bailleurs by currency, in the stored figures and not in units. With a grant
// of 1000 on a fund, then an expense of 200 on the same fund, recuBailleurs is 1000, sorties 200
// and detenu() 800.
ParCle<ArgentBailleurs> argentBailleurs(Lignes mouvements)
{
    ParCle<ArgentBailleurs> r;
    if (!mouvements.is_array())
        return r;
    const auto estBailleur = [](std::string_view t) {
        return t == "subvention_recue"sv || t == "pret_recu"sv || t == "remboursement_bailleur"sv;
    };
    // Collected in a first pass of its own: an expense may come before the grant that marks its
    // fund, and a single pass would miss it.
    QSet<QString> fondsBailleurs;
    for (const Valeur m : mouvements)
        if (estBailleur(json::vue(m, "type")))
            if (const Valeur f = json::champ(m, "fonds_id"); !f.is_null())
                fondsBailleurs.insert(json::enTexte(f));
    for (const Valeur m : mouvements) {
        const std::string_view t = json::vue(m, "type");
        if (estNeutre(t))
            continue;
        const Valeur f = json::champ(m, "fonds_id");
        // A movement without a fund counts only if its type concerns bailleurs; one with a fund
        // counts whatever its type, provided the fund was marked above.
        if (f.is_null() ? !estBailleur(t) : !fondsBailleurs.contains(json::enTexte(f)))
            continue;
        ArgentBailleurs &a = r[json::valeurTexte(m, "devise_code")];
        const double montant = json::nombre(m, "montant");
        if (t == "subvention_recue"sv || t == "pret_recu"sv)
            a.recuBailleurs += montant;
        else if (t == "remboursement_bailleur"sv)
            a.rembourse += montant;
        else if (estSortie(t))
            a.sorties += montant;
        else
            a.autresEntrees += montant;
    }
    return r;
}

// Reads the organisation's bailleurs from local storage and keeps those that have a fund and are
// not closed. An absent or malformed entry gives an empty array, and a missing status does not
// exclude a bailleur.
Json fondsDesBailleurs(const QString &organisationId)
{
    const auto stocke = Local::lire(QStringLiteral("bailleurs_") + organisationId);
    Json r = Json::array();
    if (!stocke || !stocke->is_array())
        return r;
    for (const Json &b : *stocke)
        if (b.is_object() && !json::estNul(b, "fonds_id") && json::valeurTexte(b, "statut") != u"clos")
            r.push_back(b);
    return r;
}

// Completes the list of funds with those known only through a bailleur. The listed funds come
// first and win on a shared id.
Json fondsAvecBailleurs(const Json &fonds, const Json &bailleurs)
{
    Json r = fonds.is_array() ? fonds : Json::array();
    QSet<QString> connus;
    for (const Json &f : r)
        connus.insert(json::valeurTexte(f, "id"));
    if (!bailleurs.is_array())
        return r;
    for (const Json &b : bailleurs) {
        const QString id = json::valeurTexte(b, "fonds_id");
        if (!b.is_object() || id.isEmpty() || connus.contains(id))
            continue;
        // Recorded at once, so two bailleurs sharing a fund add it a single time, under the name
        // of the first.
        connus.insert(id);
        // No nature is set, so soldesFonds lists this fund without sending it the movements that
        // name no fund.
        Json f{{"id", u8(id)}, {"nom", u8(QStringLiteral("Fonds · ") + json::valeurTexte(b, "nom"))}};
        if (!json::estNul(b, "devise_code"))
            f["devise_code"] = u8(json::valeurTexte(b, "devise_code"));
        r.push_back(std::move(f));
    }
    return r;
}

// A motif "Location" with the note " salle A " gives "Location · salle A". A note that is null or
// made of spaces adds nothing, and a null motif gives "Dépense".
QString libelleDepense(Valeur mouvement)
{
    const Valeur motif = detail(mouvement, "motif");
    QString l = motif.is_null() ? QStringLiteral("Dépense") : json::enTexte(motif);
    const QString note = json::enTexte(detail(mouvement, "note")).trimmed();
    if (!detail(mouvement, "note").is_null() && !note.isEmpty())
        l += QStringLiteral(" · ") + note;
    return l;
}

// Prepares an outgoing payment with the balance it can draw on: the chosen box, or the currency's
// total when no box is given, lowered to the fund's balance when that is smaller. The name set in
// s tells which of them sets the limit.
moyens::Sortie sortieMoyens(Lignes mouvements, const Json &caisses, const std::optional<QString> &caisseId,
    const QString &devise, int decimales, qint64 montant, const std::optional<FondsSortie> &fonds)
{
    moyens::Sortie s;
    s.montant = Montant(montant, devise, decimales);
    qint64 solde = 0;
    if (caisseId && !caisseId->isEmpty()) {
        const std::optional<QString> parDefaut = caisseParDefautDevise(caisses, devise);
        // The default flag is worked out for this currency, so the movements without a box are
        // counted here as in the box's displayed balance.
        solde = attenduEnCaisse(mouvements, *caisseId, parDefaut && *parDefaut == *caisseId, devise, decimales);
        QString nom;
        if (caisses.is_array())
            for (const Json &c : caisses)
                if (c.is_object() && json::valeurTexte(c, "id") == *caisseId)
                    nom = json::texte(c, "nom");
        s.nom =
            nom.isEmpty() ? QStringLiteral("La caisse") : QStringLiteral("La caisse « ") + nom + QStringLiteral(" »");
    } else {
        // The same decimals are given for every currency, which does no harm because just the sum
        // of devise is read.
        solde = totalParDevise(mouvements, [decimales](const QString &) { return decimales; }).valeur(devise);
    }
    // The tighter limit wins: with 500 in the box and 300 in the fund, the balance is 300 and the
    // fund is named. On equal balances the box keeps its name.
    if (fonds && fonds->solde < solde) {
        solde = fonds->solde;
        s.nom = QStringLiteral("Le fonds « ") + fonds->nom + QStringLiteral(" »");
    }
    // A balance held at the limit is no figure to quote: nothing asked.
    if (!soldeDepasse(solde))
        s.solde = Montant(solde, devise, decimales);
    return s;
}

} // namespace caisse
