/*
 * Computes the end-of-cycle closing of a savings group, with one section per currency, and lays
 * the result out as a printable report. A section is computed by two routes, calculer over the raw
 * rows and calculerColonnes over the bundle's typed columns; both fill the cycle totals and a
 * Cumuls of lookups, then hand over to partager, which takes debts out of savings and shares what
 * was earned. The two routes hold the same rules twice, so a rule changed in one needs the same
 * change in the other. Amounts are integer units of the section's currency until consolider turns
 * them into decimals to convert them.
 */
#include "closing/cloture.h"

#include "closing/rapports.h"

#include "cash/caisse.h"
#include "base/horloge.h"
#include "core/colonnes_mouvements.h"
#include "core/donnees_org.h"
#include "credits/credits.h"
#include "engine/avec.h"
#include "engine/credits.h"
#include "engine/credits_etat.h"
#include "engine/devises.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace std::string_view_literals;

// A member counts as active unless "actif" is the boolean false: a missing field, a null or a
// value of another type keeps the member in the share-out.
bool actif(const Json &membre)
{
    const Json &a = json::champ(membre, "actif");
    return !(a.is_boolean() && !a.get<bool>());
}

// What a member owes, split as the deduction from savings takes it.
struct Dettes
{
    // All four are in integer units of the section's currency. They are kept apart because
    // interest and penalties recovered from savings join the shared profits, whereas recovered
    // capital does not.
    qint64 capital = 0;
    qint64 interet = 0;
    qint64 interetRetard = 0;
    qint64 autre = 0; // penalty, fees and unpaid fines
};

// Member ids as texts, looked up by a view of a row's own text.
struct HachageDettes
{
    using is_transparent = void;
    // With is_transparent and std::equal_to<>, find accepts a string_view without building a
    // std::string. This relies on the standard's guarantee that a string and a view of the same
    // characters hash alike.
    size_t operator()(std::string_view t) const { return std::hash<std::string_view>()(t); }
};

// Money that enters (+1) or leaves (−1) the boxes for the expected cash of
// the closing; 0 for types it leaves out (transfers, creditor capital,
// dossier fees, "autre", memo types).
int sensAttendu(std::string_view t)
{
    // calculerColonnes repeats this list and the next one with the typed codes; a type added here
    // has to be added there too, or the expected cash would depend on the route taken.
    if (t == "epargne"sv || t == "solidarite"sv || t == "sanction"sv || t == "penalite"sv
        || t == "remboursement_capital"sv || t == "remboursement_interet"sv || t == "interet_retard"sv
        || t == "pret_recu"sv || t == "subvention_recue"sv || t == "cotisation_tontine"sv)
        return 1;
    if (t == "retrait"sv || t == "depense"sv || t == "decaissement_credit"sv || t == "remboursement_bailleur"sv
        || t == "versement_tontine"sv)
        return -1;
    // A type with no direction still gets its count and total in parType; it just leaves the
    // expected cash unchanged.
    return 0;
}

// Finds the value kept under a key, or appends a zero one, so the list stays in order of first
// appearance. The reference points into the list: use it at once, since a later append may move
// the elements.
template<typename T> T &entree(QList<QPair<QString, T>> &liste, const QString &cle)
{
    for (auto &e : liste)
        if (e.first == cle)
            return e.second;
    liste.append({cle, T{}});
    return liste.last().second;
}

} // namespace

// Formats an amount given in integer units with the section's own currency and decimals, so
// callers must not pass an amount of another section.
QString SectionCloture::n(qint64 montant) const
{
    return Montant(montant, devise, decimales).texte();
}

// The pair is the number of movements, then their total in units. A type not met in the cycle
// gives {0, 0}, which lets callers such as lignesInterets add it up without a test.
QPair<qint64, qint64> SectionCloture::duType(const QString &type) const
{
    for (const auto &e : parType)
        if (e.first == type)
            return e.second;
    return {0, 0};
}

// Gives none in two cases that look alike to the caller: the member is in no section, or the
// member is listed but an exchange rate was missing for one of the amounts.
std::optional<double> Consolide::aPercevoirDe(const QString &membreId) const
{
    for (const auto &e : aPercevoir)
        if (e.first == membreId)
            return e.second;
    return std::nullopt;
}

namespace cloture {

namespace {

// What the steps that read the movements give the rest of the closing: the
// cycle's totals in the section (argentAttendu, parType, depensesParMotif,
// creditsAccordes), and each member's savings, shares and unpaid fines
// looked up by the member's id text.
struct Cumuls
{
    // Net savings of the cycle (before the floor at 0), 0 for none.
    std::function<qint64(std::string_view)> epargne;
    // Shares held, none when the member has no entry.
    std::function<std::optional<qint64>(std::string_view)> parts;
    // f(member id text, unpaid fines in units) for each member owing some.
    std::function<void(const std::function<void(std::string_view, qint64)> &)> amendes;
    // Left at its default value by calculerColonnes when no movement carries the section's
    // currency, as happens when the currency comes from a loan alone.
    caisse::Caisse pots;
};

// The steps that need no movement: the loans still owed (lus, groupes: the
// bundle's loans read once and its movements grouped by loan, when the keys
// are a bundle's), the deduction from savings and the share-out.
void partager(SectionCloture &s, const Cumuls &c, const VueDonnees &donnees, Lignes mv, const credits::PretsLus *lus,
    const credits::ParCredit *groupes, const QDateTime &maintenant)
{
    const std::string code = u8(s.devise);
    const int decimales = s.decimales;
    // Step 6: loans of this currency.
    // member id text → debts, looked up by a view of the rows' own texts.
    std::unordered_map<std::string, Dettes, HachageDettes, std::equal_to<>> dettes;
    // Returns the member's debts, creating a zero entry on first request. References into an
    // unordered_map survive a rehash, so the one returned stays valid while other members are
    // added.
    const auto dettesDe = [&dettes](std::string_view id) -> Dettes & {
        auto it = dettes.find(id);
        if (it == dettes.end())
            it = dettes.emplace(std::string(id), Dettes{}).first;
        return it->second;
    };
    // Declared outside the loop because the key passed to dettesDe may be a view of this text,
    // which has to stay alive during the call.
    std::string texteMembre;
    // Grouping the movements by loan walks them all, so it is done here only when the caller
    // brought no grouping of its own.
    const credits::ParCredit propres = groupes ? credits::ParCredit() : credits::mouvementsParCredit(mv);
    const credits::ParCredit &parCredit = groupes ? *groupes : propres;
    size_t i = 0;
    for (const Json &pret : json::listeOuVide(donnees.cles, "cr")) {
        // The position advances before any loan is skipped, because lus->prets is indexed by the
        // loan's place in the whole list. Counting only the kept loans would read another loan's
        // data.
        const size_t n = i++;
        if (json::vue(pret, "devise_code") != code || json::vue(pret, "statut") == "solde"sv)
            continue;
        // The loans read in advance are used only if they were read with the section's number of
        // decimals, since their amounts are in units of that scale. Otherwise the state is worked
        // out again from the loan's movements.
        const EtatCredit e = lus && lus->prets[n].decimales == decimales
            ? lus->etat(credits::tenue(pret), n, maintenant)
            : credits::etatCredit(credits::tenue(pret), credits::mouvementsDe(parCredit, pret), decimales, maintenant);
        if (e.reste.total() == 0)
            continue;
        s.encoursCredit += e.reste.capital;
        // A single late period puts the loan's whole remaining capital at risk, not just the
        // overdue part: with 800 left and one instalment of 100 late, 800 is added.
        if (e.periodesRetard > 0) {
            s.portefeuilleARisque += e.reste.capital;
            ++s.creditsEnRetard;
        }
        // An id stored as something other than a text is turned into its text, so that 12 and "12"
        // lead to the same debts. The usual text id is looked up without a copy.
        const Json &membre = json::champ(pret, "membre_id");
        if (!membre.is_string())
            texteMembre = u8(json::valeurTexte(pret, "membre_id"));
        Dettes &d = dettesDe(membre.is_string() ? std::string_view(membre.get_ref<const std::string &>())
                                                : std::string_view(texteMembre));
        d.capital += e.reste.capital;
        d.interet += e.reste.interet;
        d.interetRetard += e.reste.interetRetard;
        // Penalties and fees are merged here, and the unpaid fines join them in step 7. From this
        // point on they are deducted and shared as one amount.
        d.autre += e.reste.penalite + e.reste.frais;
    }
    // Step 7: unpaid fines of this currency.
    c.amendes([&](std::string_view membre, qint64 u) { dettesDe(membre).autre += u; });

    // Step 8: the pots of the cycle.
    const caisse::Caisse &pots = c.pots;
    s.interetsEncaisses = pots.interets;
    // May be negative when more was spent from the fines than they brought in. It is not floored
    // here, so the shortfall first reduces the other profits in step 10.
    s.amendesNettes = pots.amendes - pots.depensesAmendes;

    // Step 9: each active member's debts taken out of the savings.
    struct Membre
    {
        // Points into the rows of donnees, which outlive this function; the row is copied only
        // when the final line is built.
        const Json *ligne;
        qint64 epargne;
        qint64 parts;
        Imputation imputation;
    };
    QList<Membre> membres;
    for (const Json &m : json::listeOuVide(donnees.cles, "m")) {
        // An inactive member has no line, and neither their savings nor their debts enter the
        // totals below. Their loans were already counted in encoursCredit and portefeuilleARisque,
        // which do not look at the member.
        if (!actif(m))
            continue;
        const std::string idTexte = u8(json::valeurTexte(m, "id"));
        // Withdrawals above the savings would give a negative balance; it is taken as 0 so that it
        // neither lowers the group's total nor gives a negative weight.
        const qint64 economies = std::max<qint64>(c.epargne(idTexte), 0);
        const auto dm = dettes.find(std::string_view(idTexte));
        const Dettes d = dm == dettes.end() ? Dettes{} : dm->second;
        Soldes du;
        du.capital = d.capital;
        du.interet = d.interet;
        du.interetRetard = d.interetRetard;
        // The penalty slot carries all of "autre": penalties, fees and unpaid fines. This is why
        // penalitesDeduites also includes recovered fines and fees.
        du.penalite = d.autre;
        // The savings act as a payment on the debts. The result is used in three parts below: paye
        // is what the savings covered, reste what the member still owes, and surplus what is left
        // of the savings to pay out.
        const Imputation imp = avec::imputer(du, economies, Priorite::capital);
        // A member without an entry and a member with more shares withdrawn than bought both weigh
        // 0.
        const qint64 nbParts = std::max<qint64>(c.parts(idTexte).value_or(0), 0);
        s.epargneTotale += economies;
        // Interest recovered from savings is income the group had not yet received, so it is
        // summed apart here and added to the profits to share in step 10.
        s.interetsDeduits += imp.paye.interet + imp.paye.interetRetard;
        s.penalitesDeduites += imp.paye.penalite;
        s.totalParts += nbParts;
        membres.append({&m, economies, nbParts, imp});
    }

    // Steps 10 to 14: what is shared, and how.
    s.parParts = s.totalParts > 0;
    // The floor applies to the sum, not to each term: interest 500, deducted 20, net fines −600
    // and penalties 10 make −70, and nothing is shared.
    s.beneficesAPartager =
        std::max<qint64>(s.interetsEncaisses + s.interetsDeduits + s.amendesNettes + s.penalitesDeduites, 0);
    s.solidariteAPartager = std::max<qint64>(pots.solidarite - pots.depensesSolidarite, 0);
    QList<qint64> poids;
    // The weights follow the order of membres; the results of both splits are read back by that
    // same index below.
    for (const Membre &m : membres)
        poids.append(s.parParts ? m.parts : m.epargne);
    const QList<qint64> benefices = avec::partager(s.beneficesAPartager, poids);
    const QList<qint64> solidarite = avec::partager(s.solidariteAPartager, poids);
    for (qsizetype i = 0; i < membres.size(); ++i) {
        const Membre &m = membres[i];
        LigneCloture l;
        l.membre = *m.ligne;
        l.epargne = m.epargne;
        l.parts = m.parts;
        l.deduit = m.imputation.paye.total();
        // QList::value gives 0 for an index past the end, so a result shorter than the list of
        // members would read as no share rather than fail.
        l.partBenefices = benefices.value(i);
        l.partSolidarite = solidarite.value(i);
        // What is paid out starts from the savings left after debts. With 1,000 saved, 300 owed,
        // 50 of profits and 20 of solidarity, the member receives 700 + 50 + 20 = 770.
        l.aPercevoir = m.imputation.surplus + l.partBenefices + l.partSolidarite;
        l.resteDu = m.imputation.reste.total();
        s.lignes.append(std::move(l));
    }
}

// The closing over the rows themselves.
SectionCloture calculer(const QString &devise, int decimales, const VueDonnees &donnees, const ConfigParts &parts,
    const QString &deviseReference, const QDateTime &maintenant)
{
    SectionCloture s;
    s.devise = devise;
    s.decimales = decimales;
    const std::string code = u8(devise);
    const Lignes &mv = donnees.mv;
    // None means that no cycle start is set; every movement then belongs to the cycle.
    const std::optional<QString> debut = regles::debutCycle(json::champ(donnees.cles, "cfg"));
    const std::string debutTexte = debut ? u8(*debut) : std::string();
    // Dates are compared as texts, which follows time for year-first dates. The start day is
    // included, and "2024-03-05T10:00" also passes a start of "2024-03-05" because it is the
    // longer text.
    const auto dansCycle = [&](Valeur m) {
        if (!debut)
            return true;
        const Valeur d = json::champ(m, "date_mouvement");
        if (d.is_string())
            return d.vue() >= std::string_view(debutTexte);
        // A null date reads as an empty text, which sorts before any start date, so an undated
        // movement is outside the cycle as soon as a start is set.
        return (d.is_null() ? std::string() : u8(json::enTexte(d))) >= debutTexte;
    };

    // Steps 2 to 4: the cycle's totals and each member's net savings, in one
    // pass, which also sums step 15 (the money the boxes should hold, over
    // every date): the rows are walked once for both.
    std::unordered_map<std::string_view, qint64> epargne;
    struct ParType
    {
        // A view into a movement's own text, so the rows have to outlive this list; it becomes an
        // owned text when copied to the section.
        std::string_view type;
        qint64 nombre = 0;
        qint64 total = 0;
    };
    std::vector<ParType> parType; // a few types: searched, not hashed
    for (const Valeur m : mv) {
        if (json::vue(m, "devise_code") != code)
            continue;
        const qint64 u = credits::_u(json::nombre(m, "montant"), decimales);
        const std::string_view t = json::vue(m, "type");
        // Kept above the cycle test on purpose of the count: the boxes still hold money from
        // earlier cycles, and moving this below the test would leave that money out of the
        // expected cash.
        if (const int sens = sensAttendu(t))
            s.argentAttendu += sens * u;
        if (!dansCycle(m))
            continue;
        // New types are added at the end, so the section lists them in the order in which the
        // cycle first meets them.
        auto pt = std::find_if(parType.begin(), parType.end(), [t](const ParType &p) { return p.type == t; });
        if (pt == parType.end())
            pt = parType.insert(parType.end(), ParType{t});
        ++pt->nombre;
        pt->total += u;
        if (t == "depense"sv) {
            // An expense without a reason is grouped under "Autre", together with those whose
            // reason is literally that word.
            const Valeur motif = json::champ(json::champ(m, "details"), "motif");
            entree(s.depensesParMotif, motif.is_null() ? QStringLiteral("Autre") : json::enTexte(motif)) += u;
        } else if (t == "decaissement_credit"sv) {
            // Counts disbursement movements, not loans: a loan paid out in two movements adds 2.
            ++s.creditsAccordes;
        }
        if (t == "epargne"sv || t == "retrait"sv) {
            // The map keeps this view as its key, pointing into the row. A movement without a
            // member text still counts in the totals by type but in nobody's savings.
            const std::string_view membre = json::vue(m, "membre_id");
            if (!membre.empty())
                epargne[membre] += t == "epargne"sv ? u : -u;
        }
    }

    for (const ParType &p : parType)
        s.parType.append({qs(std::string(p.type)), {p.nombre, p.total}});

    // Step 5: shares, only in the reference currency. A share value is an
    // amount of the reference currency, so only that currency's savings are
    // counted in shares (an explicit number of shares counts whatever its
    // currency): 10 USD and 5,000 CDF are not 5,010 units of a CDF share.
    Json parts_ = Json::object();
    // Outside the reference currency, or with shares turned off or valued at 0, parts_ stays
    // empty; totalParts is then 0 and partager falls back to savings as weights.
    if (devise == deviseReference && parts.actif && parts.valeur > 0) {
        const std::string reference = u8(deviseReference);
        parts_ = regles::partsParMembre(mv, parts, [&](Valeur m) {
            // Shares are those of the current cycle, like the savings; an explicit count from
            // before the start is left out too.
            if (!dansCycle(m))
                return false;
            if (json::vue(m, "devise_code") == reference)
                return true;
            return json::champ(json::champ(m, "details"), "parts").is_number();
        });
    }
    // Reads all the movements, not just the cycle's: a fine from an earlier cycle that is still
    // unpaid is deducted from savings now.
    const Json amendes = regles::amendesDues(mv);

    // The lookups below capture local variables by reference, so this object is usable only until
    // the function returns. partager calls them and keeps none.
    Cumuls c;
    c.epargne = [&](std::string_view id) {
        const auto e = epargne.find(id);
        return e == epargne.end() ? 0 : e->second;
    };
    c.parts = [&](std::string_view id) -> std::optional<qint64> {
        // No entry gives none, while an entry that is not an integer gives 0; partager ends up
        // with 0 shares in both cases.
        const Json *p = json::trouver(parts_, id);
        if (!p)
            return std::nullopt;
        return p->is_number_integer() ? p->get<qint64>() : 0;
    };
    c.amendes = [&](const std::function<void(std::string_view, qint64)> &f) {
        // The fines are held by member, then by currency, so a member who owes in several
        // currencies is reported here for this section's currency only.
        for (auto it = amendes.begin(); it != amendes.end(); ++it)
            if (const Json *a = json::trouver(it.value(), code); a && a->is_number())
                f(it.key(), credits::_u(a->get<double>(), decimales));
    };
    // The filter below lets through only this section's currency, so the 2 given for other codes
    // has no effect on the figures. The parameter hides the outer variable of the same name.
    const caisse::DecimalesDe decimalesDe = [&](const QString &c) { return c == devise ? decimales : 2; };
    c.pots = caisse::calculerCaisse(mv, decimalesDe, [&](Valeur m) {
        // The pots are limited to the cycle, unlike the expected cash, so the interest and fines
        // shared are those of this cycle alone.
        return json::vue(m, "devise_code") == code && dansCycle(m);
    }).valeur(devise);
    // The two null pointers make partager group the movements itself and work out each loan's
    // state from its rows.
    partager(s, c, donnees, mv, nullptr, nullptr, maintenant);
    // Step 15 was summed with steps 2 to 4.
    return s;
}

// Texts numbered in order of first appearance, the last one met tried first
// (consecutive rows mostly share their date).
class NumerosCloture
{
public:
    // Returns the number already given to the text, or the next free one. For "a", "b", "a" it
    // returns 0, 1, 0, and the texts are kept at those positions.
    std::uint32_t de(std::string_view t)
    {
        if (m_dernier < m_textes.size() && m_textes[m_dernier] == t)
            return std::uint32_t(m_dernier);
        auto it = m_index.find(t);
        if (it == m_index.end())
            it = m_index.emplace(std::string(t), std::uint32_t(m_textes.size())).first;
        // True only for a text just inserted, whose number equals the current size; a known text
        // has a smaller number and is not stored twice.
        if (it->second == m_textes.size())
            m_textes.emplace_back(t);
        m_dernier = it->second;
        return it->second;
    }
    // The number of a text, none when it was never met.
    std::optional<std::uint32_t> trouver(std::string_view t) const
    {
        // Unlike de, a lookup neither adds the text nor changes the last one met, so it can be
        // used on the shared constant columns.
        const auto it = m_index.find(t);
        return it == m_index.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
    }
    const std::vector<std::string> &textes() const { return m_textes; }
    // Moves the texts out but leaves the index as it is, so numbers would no longer match stored
    // texts. Call it last, once no more texts have to be numbered.
    std::vector<std::string> prendre() { return std::move(m_textes); }

private:
    std::vector<std::string> m_textes;
    std::unordered_map<std::string, std::uint32_t, HachageDettes, std::equal_to<>> m_index;
    // The largest size_t is above any list size, so the shortcut in de is skipped until a first
    // text has been numbered.
    size_t m_dernier = size_t(-1);
};

// What the closing reads of the movements beyond the bundle's typed
// columns, read once per bundle in one walk over each row's keys: each
// row's date as the cycle compares it, the member and shares of savings and
// withdrawals, the fines owed and forgiven, the reason of each expense and
// the text of the types the columns do not name.
struct ColonnesCloture
{
    // Dates repeat a lot, so a row holds a number; the cycle test can then be made once per
    // distinct date instead of once per row.
    std::vector<std::uint32_t> date; // per row: its index in dates
    std::vector<std::string> dates; // date_mouvement as text ("" when null or missing)
    NumerosCloture membres; // member id texts
    static constexpr std::int32_t kAucun = -1;
    // Savings and withdrawals, in row order.
    struct Epargne
    {
        std::uint32_t ligne = 0;
        // The two numbers differ for an id that is not a text. With membre_id 7, this one stays at
        // kAucun, so the row counts in no savings, while membreTexte gets the number of "7" and
        // the row can count in shares.
        std::int32_t membreVue = kAucun; // membre_id when a non-empty text
        std::int32_t membreTexte = kAucun; // membre_id's text when not null
        bool retrait = false;
        std::optional<qint64> parts; // details.parts
    };
    std::vector<Epargne> epargnes;
    // Fines owed (+1) and forgiven (−1) by a member, in row order.
    struct Amende
    {
        std::uint32_t ligne = 0;
        std::int32_t membre = kAucun;
        // A double because it multiplies the movement's decimal amount directly, before any
        // conversion to units.
        double signe = 0;
    };
    std::vector<Amende> amendes;
    std::vector<std::uint32_t> motifs; // per expense of the columns: its index in textesMotifs
    std::vector<QString> textesMotifs;
    // The text of each type: the named types' (by code) and the others'
    // (rows of Autre and AutreTransfert, in row order, with their text).
    std::vector<std::string> textesTypes; // by code; then the other texts
    std::vector<std::pair<std::uint32_t, std::uint32_t>> autresTypes; // row → index in textesTypes
};

// Counts on Validation having the highest code of the enumeration. The slots below this size
// belong to the named types, and the texts of other types are numbered from here on.
constexpr size_t kTypesNommes = size_t(colonnage::Type::Validation) + 1;
// The keys of a movement the closing reads beyond the columns.
constexpr std::array<std::string_view, 4> kClesCloture = {"type"sv, "date_mouvement"sv, "membre_id"sv, "details"sv};

// Reads nothing that depends on a currency, a cycle start or the share settings, because one
// result serves all the sections of a bundle.
ColonnesCloture lireColonnes(Lignes lignes, const colonnage::Colonnes &c)
{
    using colonnage::Type;
    ColonnesCloture r;
    const size_t n = c.size();
    r.date.reserve(n);
    // The named slots have to exist from the start: they are filled by code during the walk, and
    // the other texts are appended after them at the end.
    r.textesTypes.resize(kTypesNommes);
    NumerosCloture dates, textesAutres;
    std::unordered_map<QString, std::uint32_t> motifs;
    std::string texte;
    for (size_t i = 0; i < n; ++i) {
        const std::array<Valeur, 4> v = colonnage::cles(lignes[i], kClesCloture);
        // The values come in the order of kClesCloture; reordering that array without changing
        // these positions would mix up the fields.
        const Valeur type = v[0], date = v[1], membre = v[2], details = v[3];
        if (date.is_string()) {
            r.date.push_back(dates.de(date.vue()));
        } else {
            texte = date.is_null() ? std::string() : u8(json::enTexte(date));
            r.date.push_back(dates.de(texte));
        }
        const Type t = c.type(i);
        // Each type outside the enumeration keeps its own text, so two unknown types stay two
        // lines in parType instead of merging into one. Each of these rows adds an entry here,
        // which the cursor in calculerColonnes relies on.
        if (t == Type::Autre || t == Type::AutreTransfert)
            r.autresTypes.push_back({std::uint32_t(i), std::uint32_t(kTypesNommes + textesAutres.de(type.vue()))});
        else if (r.textesTypes[size_t(t)].empty())
            r.textesTypes[size_t(t)] = std::string(type.vue());
        // Called only for the movements that need it, so that membres is not filled with people
        // who have neither savings nor fines. A null id gives kAucun.
        const auto membreTexte = [&]() -> std::int32_t {
            if (membre.is_null())
                return ColonnesCloture::kAucun;
            return std::int32_t(
                membre.is_string() ? r.membres.de(membre.vue()) : r.membres.de(u8(json::enTexte(membre))));
        };
        switch (t) {
        case Type::Epargne:
        case Type::Retrait: {
            ColonnesCloture::Epargne e;
            e.ligne = std::uint32_t(i);
            if (!membre.vue().empty())
                e.membreVue = std::int32_t(r.membres.de(membre.vue()));
            e.membreTexte = membreTexte();
            e.retrait = t == Type::Retrait;
            e.parts = regles::partsDesDetails(details);
            // Exactly one entry per savings or withdrawal row, even without a member or in another
            // currency. calculerColonnes moves through the list one entry per such row, and a row
            // left out here would shift all those after it.
            r.epargnes.push_back(e);
            break;
        }
        case Type::AmendeDue:
        case Type::AmendeAnnulee:
        case Type::Sanction: {
            // A fine that names no member is owed by nobody and is dropped. It also ensures that
            // the member number stored below is a real index, which is used without a test later.
            if (membre.is_null())
                break;
            // A sanction reduces what is owed only when details.dette is true, meaning that it
            // settles a fine recorded earlier. Any other sanction is money received with no debt
            // behind it.
            if (t == Type::Sanction && !json::champ(details, "dette").vrai())
                break;
            r.amendes.push_back({std::uint32_t(i), membreTexte(), t == Type::AmendeDue ? 1.0 : -1.0});
            break;
        }
        case Type::Depense: {
            const Valeur motif = json::champ(details, "motif");
            const QString m = motif.is_null() ? QStringLiteral("Autre") : json::enTexte(motif);
            auto it = motifs.find(m);
            if (it == motifs.end()) {
                it = motifs.emplace(m, std::uint32_t(r.textesMotifs.size())).first;
                r.textesMotifs.push_back(m);
            }
            // One number per expense row, also when the reason is already known, so that the
            // expense cursor in calculerColonnes stays in step.
            r.motifs.push_back(it->second);
            break;
        }
        default: break;
        }
    }
    r.dates = dates.prendre();
    // Appended in the order of their numbers right after the named slots, which makes the indexes
    // stored in autresTypes correct: the first other text sits at kTypesNommes.
    for (std::string &a : textesAutres.prendre())
        r.textesTypes.push_back(std::move(a));
    return r;
}

std::shared_ptr<const ColonnesCloture> colonnesClotureDe(const DonneesOrg &d)
{
    // The columns are built on the first request and kept by the bundle under this key, so the
    // sections of several currencies share one walk over the movements.
    return d.memo<ColonnesCloture>("cloture.colonnes", {}, [&] { return lireColonnes(d.mouvements(), d.colonnes()); });
}

// The closing over the bundle's typed columns and what the closing reads
// beyond them, one pass over them per step; the loans read once.
SectionCloture calculerColonnes(const QString &devise, int decimales, const DonneesOrg &d, const ConfigParts &parts,
    const QString &deviseReference, const QDateTime &maintenant, const credits::PretsLus *lus)
{
    using colonnage::Type;
    SectionCloture s;
    s.devise = devise;
    s.decimales = decimales;
    const colonnage::Colonnes &c = d.colonnes();
    const std::shared_ptr<const ColonnesCloture> cc = colonnesClotureDe(d);
    const std::string code = u8(devise);
    const VueDonnees donnees = d.vue();
    const std::optional<QString> debut = regles::debutCycle(json::champ(donnees.cles, "cfg"));
    const std::string debutTexte = debut ? u8(*debut) : std::string();
    // One flag per distinct date, all set at first: without a cycle start, every movement is in
    // the cycle. An empty date fails the comparison when a start exists.
    std::vector<char> dedans(cc->dates.size(), 1);
    if (debut)
        for (size_t k = 0; k < dedans.size(); ++k)
            dedans[k] = cc->dates[k] >= debutTexte;
    // Takes the row's index among the movements, not an index into one of the partial lists; those
    // carry it in their "ligne" field.
    const auto dansCycle = [&](size_t i) { return dedans[cc->date[i]] != 0; };
    // The currency as json::vue reads it (a text), and as any value's text.
    const auto numero = [&](const std::string &texte) -> std::optional<std::uint32_t> {
        // Finds a currency's number in the column's own list. None means that no movement uses it,
        // which is possible for a currency known only through a loan.
        const std::vector<std::string> &t = c.devises();
        const auto it = std::find(t.begin(), t.end(), texte);
        return it == t.end() ? std::nullopt : std::optional<std::uint32_t>(std::uint32_t(it - t.begin()));
    };
    const std::optional<std::uint32_t> numeroCode = numero(code);

    // Steps 2 to 4 and 15, in one pass over the columns.
    std::vector<qint64> epargne(cc->membres.textes().size(), 0);
    struct ParType
    {
        std::uint32_t type;
        qint64 nombre = 0;
        qint64 total = 0;
    };
    std::vector<ParType> parType;
    std::vector<qint64> parMotif(cc->textesMotifs.size(), 0);
    // Remembers the reasons in the order this currency's cycle first meets them, as the row route
    // lists them. The numbers themselves follow the whole bundle, other currencies included.
    std::vector<std::uint32_t> ordreMotifs;
    // These cursors must advance on every matching row, before any row is skipped. If the first
    // expense is in CDF and the second in USD, the USD section skips the first but must read entry
    // 1 for the second, not entry 0.
    size_t depense = 0, epargnes = 0, autres = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Type t = c.type(i);
        // The cursors of the lists kept in row order.
        const size_t k = t == Type::Depense ? depense++ : 0;
        const ColonnesCloture::Epargne *e =
            t == Type::Epargne || t == Type::Retrait ? &cc->epargnes[epargnes++] : nullptr;
        std::uint32_t texteType = std::uint32_t(t);
        if (t == Type::Autre || t == Type::AutreTransfert)
            texteType = cc->autresTypes[autres++].second;
        // Rows of other currencies stop here, after the cursors have moved. When the currency has
        // no number, the whole loop only moves cursors and the totals stay at 0.
        if (!numeroCode || c.devise(i) != *numeroCode)
            continue;
        const qint64 u = credits::_u(c.montant(i), decimales);
        // The same two groups of types as sensAttendu, written with the typed codes; both lists
        // have to change together.
        const int sens = t == Type::Epargne || t == Type::Solidarite || t == Type::Sanction || t == Type::Penalite
                || t == Type::RemboursementCapital || t == Type::RemboursementInteret || t == Type::InteretRetard
                || t == Type::PretRecu || t == Type::SubventionRecue || t == Type::CotisationTontine
            ? 1
            : t == Type::Retrait || t == Type::Depense || t == Type::DecaissementCredit
                || t == Type::RemboursementBailleur || t == Type::VersementTontine
            ? -1
            : 0;
        s.argentAttendu += sens * u;
        // Comes after the expected cash has been summed, since that total covers all dates while
        // everything below covers the cycle.
        if (!dansCycle(i))
            continue;
        auto pt =
            std::find_if(parType.begin(), parType.end(), [texteType](const ParType &p) { return p.type == texteType; });
        if (pt == parType.end())
            pt = parType.insert(parType.end(), ParType{texteType});
        ++pt->nombre;
        pt->total += u;
        if (t == Type::Depense) {
            const std::uint32_t motif = cc->motifs[k];
            if (std::find(ordreMotifs.begin(), ordreMotifs.end(), motif) == ordreMotifs.end())
                ordreMotifs.push_back(motif);
            parMotif[motif] += u;
        } else if (t == Type::DecaissementCredit) {
            ++s.creditsAccordes;
        }
        // A withdrawal is subtracted. The balance may go below 0 here; partager applies the floor.
        if (e && e->membreVue != ColonnesCloture::kAucun)
            epargne[size_t(e->membreVue)] += e->retrait ? -u : u;
    }
    for (const ParType &p : parType)
        s.parType.append({qs(cc->textesTypes[p.type]), {p.nombre, p.total}});
    for (const std::uint32_t m : ordreMotifs)
        s.depensesParMotif.append({cc->textesMotifs[m], parMotif[m]});

    // Step 5: shares, only in the reference currency (as partsParMembre
    // counts them: explicit counts, then whole shares of the amounts).
    std::vector<qint64> comptes(cc->membres.textes().size(), 0);
    // Amounts are summed over the cycle before being turned into whole shares, so small deposits
    // add up: with a share at 1,000, two deposits of 500 make one share, whereas row by row they
    // would make none.
    std::vector<double> montants(cc->membres.textes().size(), 0);
    // These flags tell a member whose shares cancel out to 0 from a member with no entry at all,
    // for whom x.parts returns none.
    std::vector<char> aCompte(cc->membres.textes().size(), 0), aMontant(cc->membres.textes().size(), 0);
    const bool avecParts = devise == deviseReference && parts.actif && parts.valeur > 0;
    if (avecParts) {
        const std::optional<std::uint32_t> numeroReference = numero(u8(deviseReference));
        for (const ColonnesCloture::Epargne &e : cc->epargnes) {
            if (e.membreTexte == ColonnesCloture::kAucun || !dansCycle(e.ligne))
                continue;
            // A row without an explicit count is worth shares only through its amount, so it has
            // to be in the reference currency. A row with a count passes whatever its currency.
            if (!e.parts && !(numeroReference && c.devise(e.ligne) == *numeroReference))
                continue;
            const size_t m = size_t(e.membreTexte);
            const qint64 signe = e.retrait ? -1 : 1;
            // A row with an explicit count is not also counted by its amount, or the same deposit
            // would give shares twice.
            if (e.parts) {
                aCompte[m] = 1;
                comptes[m] += signe * *e.parts;
            } else {
                aMontant[m] = 1;
                montants[m] += double(signe) * c.montant(e.ligne);
            }
        }
    }

    Cumuls x;
    x.epargne = [&](std::string_view id) -> qint64 {
        const auto m = cc->membres.trouver(id);
        return m ? epargne[*m] : 0;
    };
    x.parts = [&](std::string_view id) -> std::optional<qint64> {
        const auto m = cc->membres.trouver(id);
        if (!avecParts || !m || !(aCompte[*m] || aMontant[*m]))
            return std::nullopt;
        // Adds both sources: 3 explicit shares and 2,500 in amounts at 1,000 a share give 3 + 2 =
        // 5.
        return comptes[*m] + (aMontant[*m] ? regles::partsEntieres(montants[*m], parts.valeur) : 0);
    };
    // Step 7: unpaid fines of this currency (as amendesDues reads them: any
    // date, the currency as any value's text).
    x.amendes = [&](const std::function<void(std::string_view, qint64)> &f) {
        std::vector<double> dues(cc->membres.textes().size(), 0);
        std::vector<char> vues(cc->membres.textes().size(), 0);
        std::vector<std::uint32_t> ordre;
        for (const ColonnesCloture::Amende &a : cc->amendes) {
            // Compares through deviseTexte, the currency as any value's text, where the main loop
            // uses devise, the currency as a text only.
            if (c.devises()[c.deviseTexte(a.ligne)] != code)
                continue;
            // The member number is valid without a test, because lireColonnes stores no fine whose
            // member is null.
            const size_t m = size_t(a.membre);
            if (!vues[m]) {
                vues[m] = 1;
                ordre.push_back(std::uint32_t(m));
            }
            // Kept to 4 decimals, as amendesDues keeps them.
            dues[m] = std::round((dues[m] + a.signe * c.montant(a.ligne)) * 10000) / 10000;
        }
        // Members come out in the order of their first fine in this currency. Someone whose
        // payments or cancellations match or exceed the fines is left out, so an excess never
        // becomes a credit.
        for (const std::uint32_t m : ordre)
            if (credits::sansResidu(dues[m]) > 0)
                f(cc->membres.textes()[m], credits::_u(dues[m], decimales));
    };
    // Without a number there is no movement to read, so the pots keep their default value.
    if (numeroCode)
        x.pots = caisse::potsDe(c, *numeroCode, decimales, dansCycle);
    // The grouping returned by parCreditDe lives until the end of this statement, so the plain
    // pointer stays valid for the whole of partager.
    partager(s, x, donnees, donnees.mv, lus, credits::parCreditDe(d).get(), maintenant);
    return s;
}

} // namespace

// The route over raw rows, for callers that hold a view of the data without a bundle.
SectionCloture calculerSection(const QString &devise, int decimales, const VueDonnees &donnees,
    const ConfigParts &parts, const QString &deviseReference, const QDateTime &maintenant)
{
    return calculer(devise, decimales, donnees, parts, deviseReference, maintenant);
}

// The route over a bundle. The typed columns and the loans are obtained from it, so calling this
// for several currencies does not read the movements again each time.
SectionCloture calculerSection(const QString &devise, const DonneesOrg &d, const DecimalesDe &decimalesDe,
    const ConfigParts &parts, const QString &deviseReference, const QDateTime &maintenant)
{
    // An empty function gives 2 decimals here, yet it is passed on unchanged to pretsLusDe;
    // partager compares the decimals loan by loan before using what that returned.
    const int decimales = decimalesDe ? decimalesDe(devise) : 2;
    return calculerColonnes(
        devise, decimales, d, parts, deviseReference, maintenant, credits::pretsLusDe(d, decimalesDe).get());
}

void preparer(const DonneesOrg &d)
{
    // Builds the closing's columns ahead of time and drops the returned pointer; the bundle keeps
    // them, so the next calculerSection on it finds them ready.
    colonnesClotureDe(d);
}

SectionCloture calculerSection(const QString &devise, int decimales, const VueDonnees &donnees,
    const ConfigParts &parts, const QString &deviseReference)
{
    // Takes the current time from Horloge. The moment matters because it decides which loan
    // periods are late and so what the members owe.
    return calculerSection(devise, decimales, donnees, parts, deviseReference, Horloge::maintenant());
}

QStringList devisesSections(const VueDonnees &donnees, const QString &deviseReference)
{
    // Loans are included as well as movements, so a currency that appears only on a loan still
    // gets its section.
    return devisesDesListes({donnees.mv, json::listeOuVide(donnees.cles, "cr")}, deviseReference);
}

// Collects the distinct currencies of several lists and sorts them. The reference currency is not
// added when no row carries it, so empty lists give an empty result.
QStringList devisesDesListes(const QList<Lignes> &listes, const QString &deviseReference)
{
    QStringList codes;
    QSet<QString> vus;
    for (const Lignes &liste : listes) {
        for (const Valeur l : liste) {
            const QString c = json::valeurTexte(l, "devise_code");
            if (!vus.contains(c)) {
                vus.insert(c);
                codes.append(c);
            }
        }
    }
    // The reference currency goes first and the others follow in text order: with USD as
    // reference, CDF, EUR and USD become USD, CDF, EUR.
    std::sort(codes.begin(), codes.end(), [&](const QString &a, const QString &b) {
        if ((a == deviseReference) != (b == deviseReference))
            return a == deviseReference;
        return a < b;
    });
    return codes;
}

QList<SectionCloture> sections(
    const VueDonnees &donnees, const InfoDevises *devises, const QString &deviseReference, const QDateTime &maintenant)
{
    const ConfigParts parts = ConfigParts::de(json::champ(donnees.cles, "cfg"));
    QList<SectionCloture> r;
    // Without currency information each section is computed with 2 decimals.
    for (const QString &code : devisesSections(donnees, deviseReference))
        r.append(calculerSection(
            code, devises ? devises->decimalesDe(code) : 2, donnees, parts, deviseReference, maintenant));
    return r;
}

QList<SectionCloture> sections(
    const DonneesOrg &d, const InfoDevises *devises, const QString &deviseReference, const QDateTime &maintenant)
{
    const VueDonnees donnees = d.vue();
    const ConfigParts parts = ConfigParts::de(json::champ(donnees.cles, "cfg"));
    const DecimalesDe decimalesDe = [devises](const QString &code) { return devises ? devises->decimalesDe(code) : 2; };
    // The movements' currencies as any value's text, from their column.
    const colonnage::Colonnes &c = d.colonnes();
    // Marks only the currencies that at least one movement refers to, so an entry of the column's
    // list that no row uses does not open an empty section.
    std::vector<char> vue(c.devises().size(), 0);
    for (size_t i = 0; i < c.size(); ++i)
        vue[c.deviseTexte(i)] = 1;
    // Wraps the codes as small rows so that devisesDesListes can merge them with the loans'
    // currencies and apply the same sorting as the row route.
    Json codes = Json::array();
    for (size_t k = 0; k < vue.size(); ++k)
        if (vue[k])
            codes.push_back(Json{{"devise_code", c.devises()[k]}});
    QList<SectionCloture> r;
    for (const QString &code :
        devisesDesListes({Lignes(codes), json::listeOuVide(donnees.cles, "cr")}, deviseReference))
        r.append(calculerSection(code, d, decimalesDe, parts, deviseReference, maintenant));
    return r;
}

// Value of one share at the end of the cycle, in units: savings plus profits divided by the
// shares. Solidarity and the members' debts play no part in it. Without shares it is 0, which
// avoids a division by zero.
qint64 valeurPart(const SectionCloture &section)
{
    if (section.totalParts <= 0)
        return 0;
    const qint64 total = section.epargneTotale + section.beneficesAPartager;
    // Integer division rounded halves away from zero (the total is never negative).
    const qint64 q = total / section.totalParts, reste = total % section.totalParts;
    // Compares twice the remainder with the divisor to round without decimals: 1,000 over 3 shares
    // leaves 1, and 2 < 3 keeps 333; 1,001 over 2 leaves 1, and 2 ≥ 2 gives 501.
    return 2 * reste >= section.totalParts ? q + 1 : q;
}

// A zero base gives "0 %" rather than a division by zero. Otherwise the result has one decimal and
// a comma: 1 of 8 gives "12,5 %".
QString _pct(qint64 a, qint64 b)
{
    if (b == 0)
        return QStringLiteral("0 %");
    // One decimal, ties away from zero like every amount of the engine.
    return QString::fromStdString(credits::texteFixe(double(a * 100) / double(b), 1)).replace(u'.', u',')
        + QStringLiteral(" %");
}

QList<LigneDoc> lignesInterets(const SectionCloture &section)
{
    const qint64 ordinaires = section.duType(QStringLiteral("remboursement_interet")).second;
    const qint64 retard = section.duType(QStringLiteral("interet_retard")).second;
    // Penalties received are counted among the earned interest in this table, although the summary
    // shows them with the fines.
    const qint64 penalites = section.duType(QStringLiteral("penalite")).second;
    const auto plus = [&](qint64 x) { return QStringLiteral("+ ") + section.n(x); };
    QList<LigneDoc> r;
    r.append({QStringLiteral("Intérêts ordinaires reçus"), plus(ordinaires)});
    r.append({QStringLiteral("Intérêts de retard reçus"), plus(retard)});
    r.append({QStringLiteral("Pénalités de retard reçues"), plus(penalites)});
    // The line is left out when nothing was recovered from savings. The total below can add the
    // amount in any case, since it is then 0.
    if (section.interetsDeduits > 0)
        r.append({QStringLiteral("Intérêts impayés récupérés sur l'épargne"), plus(section.interetsDeduits)});
    r.append({QStringLiteral("TOTAL DES INTÉRÊTS ACQUIS"),
        section.n(ordinaires + retard + penalites + section.interetsDeduits), true});
    return r;
}

Consolide consolider(const QList<SectionCloture> &sections, const InfoDevises *devises, const QString &cible)
{
    Consolide c;
    // Starts at 0 rather than none, so that an empty list of sections gives a total of 0. None is
    // reserved for a missing rate.
    c.totalCaisse = 0.0;
    const auto convertir = [&](double montant, const QString &de) -> std::optional<double> {
        // An amount already in the target currency needs no rate, so a group with a single
        // currency gets its totals even without currency information.
        if (de == cible)
            return montant;
        if (!devises)
            return std::nullopt;
        return devises->convertir(montant, de, cible);
    };
    // member id → its index in both lists (kept in step): thousands of
    // members are not searched one by one.
    QHash<QString, qsizetype> index;
    for (const SectionCloture &s : sections) {
        const auto caisse = convertir(credits::_n(s.argentAttendu, s.decimales), s.devise);
        // Once one conversion fails, the total stays none for the remaining sections: a sum
        // without one of its currencies would look complete and be too low.
        c.totalCaisse = c.totalCaisse && caisse ? std::optional<double>(*c.totalCaisse + *caisse) : std::nullopt;
        for (const LigneCloture &l : s.lignes) {
            const QString id = json::valeurTexte(l.membre, "id");
            const auto montant = convertir(credits::_n(l.aPercevoir, s.decimales), s.devise);
            auto it = index.constFind(id);
            // A member's first appearance adds an entry to both lists at once, which keeps one
            // index valid for the two of them.
            if (it == index.constEnd()) {
                it = index.insert(id, c.aPercevoir.size());
                c.aPercevoir.append({id, 0.0});
                c.membresParId.append({id, Json()});
            }
            // The row is overwritten at each section, so the last section that includes the member
            // provides the number and name.
            c.membresParId[*it].second = l.membre;
            std::optional<double> &total = c.aPercevoir[*it].second;
            // Works per member: if someone is due 10 USD and 5,000 CDF and the CDF rate is
            // missing, that member's total becomes none, while members paid only in USD keep
            // theirs.
            total = total && montant ? std::optional<double>(*total + *montant) : std::nullopt;
        }
    }
    // Sums of decimal amounts: a residue is 0, never a "− 0,00".
    if (c.totalCaisse)
        c.totalCaisse = credits::sansResidu(*c.totalCaisse);
    for (auto &e : c.aPercevoir)
        if (e.second)
            e.second = credits::sansResidu(*e.second);
    return c;
}

// Formats a converted amount. None is written "taux manquant", so that a missing rate is visible
// in the report instead of passing for zero. Without a decimals function, 2 decimals are used.
QString _m(std::optional<double> montant, const QString &code, const std::function<int(const QString &)> &decimalesDe)
{
    if (!montant)
        return QStringLiteral("taux manquant");
    const int d = decimalesDe ? decimalesDe(code) : 2;
    return Montant::texteDe(credits::sansResidu(*montant), code, d);
}

bool dansCycle(const QString &date, const std::optional<QString> &debut)
{
    // Text comparison, start day included. An empty date belongs to the cycle only when no start
    // is set.
    return !debut || date >= *debut;
}

namespace {

QString moinsTexte()
{
    return kSigneMoins;
}

// The member's number and name as the report writes them (empty when absent).
QString numeroDe(const Json &membre)
{
    return json::estNul(membre, "numero") ? QString() : json::valeurTexte(membre, "numero");
}
QString nomDe(const Json &membre)
{
    return json::estNul(membre, "nom_complet") ? QString() : json::valeurTexte(membre, "nom_complet");
}

} // namespace

QList<LigneDoc> rapportGeneral(const VueDonnees &donnees)
{
    const Json &cfg = json::champ(donnees.cles, "cfg");
    const std::optional<QString> debut = regles::debutCycle(cfg);
    qint64 actifs = 0, femmes = 0, hommes = 0;
    for (const Json &m : json::listeOuVide(donnees.cles, "m")) {
        if (!actif(m))
            continue;
        ++actifs;
        // A member whose "sexe" is neither F nor M counts among the active members but in neither
        // of the two groups, so the two figures may add up to less than the total.
        const std::string_view sexe = json::vue(m, "sexe");
        femmes += sexe == "F"sv;
        hommes += sexe == "M"sv;
    }
    // The ids of the cycle's meetings, gathered first because an attendance row is kept or dropped
    // according to its meeting, not by a date of its own.
    QSet<QString> reunions;
    qint64 tenues = 0;
    for (const Json &r : json::listeOuVide(donnees.cles, "reun"))
        if (dansCycle(json::estNul(r, "date_reunion") ? QString() : json::valeurTexte(r, "date_reunion"), debut)) {
            reunions.insert(json::valeurTexte(r, "id"));
            ++tenues;
        }
    qint64 notees = 0, presents = 0, retards = 0, excuses = 0, malades = 0, absents = 0;
    for (const Json &p : json::listeOuVide(donnees.cles, "pres")) {
        if (!reunions.contains(json::valeurTexte(p, "reunion_id")))
            continue;
        // The base of the attendance rate is the number of attendance rows noted for these
        // meetings, not members times meetings: 18 present of 24 noted gives "75,0 %".
        ++notees;
        const QString statut = json::texte(p, "statut");
        presents += regles::estPresent(statut);
        retards += statut == u"retard";
        excuses += statut == u"excuse";
        malades += statut == u"malade";
        absents += statut == u"absent";
    }
    // Only displayed, with 12 when it is not set; the planned length does not limit which
    // movements belong to the cycle.
    const Json &mois = json::champ(cfg, "cycle_mois");
    QList<LigneDoc> l;
    l << LigneDoc{QStringLiteral("Début du cycle"),
        debut ? credits::dateFr(*debut) : QStringLiteral("non défini (toutes les données)")};
    l << LigneDoc{QStringLiteral("Durée prévue"),
        (mois.is_null() ? QStringLiteral("12") : json::enTexte(mois)) + QStringLiteral(" mois")};
    l << LigneDoc{QStringLiteral("Membres actifs"), QString::number(actifs)};
    // Left out when no active member has a known sex, rather than printing "0 / 0".
    if (femmes + hommes > 0)
        l << LigneDoc{QStringLiteral("Femmes / hommes"),
            QString::number(femmes) + QStringLiteral(" / ") + QString::number(hommes)};
    l << LigneDoc{QStringLiteral("Réunions tenues"), QString::number(tenues)};
    l << LigneDoc{QStringLiteral("Taux de présence (ponctualité)"), _pct(presents, notees)};
    l << LigneDoc{QStringLiteral("Retards"), QString::number(retards)};
    l << LigneDoc{QStringLiteral("Absences excusées"), QString::number(excuses)};
    l << LigneDoc{QStringLiteral("Maladies"), QString::number(malades)};
    l << LigneDoc{QStringLiteral("Absences injustifiées"), QString::number(absents), false, absents > 0};
    return l;
}

BlocDoc blocCaissesDuCycle(const VueDonnees &donnees, const std::function<int(const QString &)> &decimalesDe)
{
    const std::optional<QString> debut = regles::debutCycle(json::champ(donnees.cles, "cfg"));
    QList<QStringList> rangees;
    for (const Json &r : json::listeOuVide(donnees.cles, "reun")) {
        if (!dansCycle(json::estNul(r, "date_reunion") ? QString() : json::valeurTexte(r, "date_reunion"), debut))
            continue;
        const QString numero = json::estNul(r, "numero") ? QString() : json::valeurTexte(r, "numero");
        const QString date = credits::dateFr(json::champ(r, "date_reunion"));
        const Json &caisses = json::champ(json::champ(r, "bilan"), "caisse");
        // A meeting without a recorded cash check still gets a row marked "non contrôlée", so that
        // the gap shows in the report.
        if (!caisses.is_object() || caisses.empty()) {
            rangees << QStringList{
                numero, date, QString(), QString(), QString(), recu::rouge(QStringLiteral("non contrôlée"))};
            continue;
        }
        // A meeting can have several boxes, one per key. The key gives the currency and tells
        // whether it is the solidarity box, and each box becomes a row of its own.
        for (const auto &[k, controle] : caisses.items()) {
            const QString cle = qs(k);
            const QString code = rapports::deviseCle(cle);
            const int d = decimalesDe ? decimalesDe(code) : 2;
            const double attendu = json::nombre(controle, "attendu");
            const std::optional<double> compte = json::commeNombre(json::champ(controle, "compte"));
            QStringList c{rapports::estCaisseSolidarite(cle) ? numero + QStringLiteral(" (solidarité)") : numero, date,
                Montant::texteDe(attendu, code, d), rapports::_celluleCompte(compte, code, d)};
            if (!compte) {
                // When the box was not counted there is no gap to show, but two empty cells are
                // added so the row keeps the six cells of the headings.
                c << QString() << QString();
            } else {
                const double ecart = *compte - attendu;
                // The amounts are decimals held as doubles, so two equal sums can differ by a tiny
                // fraction. A gap under 0.00001 is treated as none and needs no justification.
                if (std::abs(ecart) < 0.00001)
                    c << QStringLiteral("Aucun") << QString();
                else
                    c << (ecart > 0 ? QStringLiteral("+ ") + Montant::texteDe(ecart, code, d)
                                    : recu::rouge(moinsTexte() + Montant::texteDe(-ecart, code, d)))
                      << rapports::_celluleJustification(controle);
            }
            rangees << c;
        }
    }
    BlocDoc b{.titre = QStringLiteral("Contrôles de caisse des réunions du cycle"),
        .entetes = {QStringLiteral("Réunion"), QStringLiteral("Date"), QStringLiteral("Attendu"),
            QStringLiteral("Compté"), QStringLiteral("Écart"), QStringLiteral("Justification")},
        .rangees = rangees};
    if (rangees.isEmpty())
        b.notes << QStringLiteral("Aucune réunion dans ce cycle.");
    return b;
}

QList<LigneDoc> equivalents(
    const QList<SectionCloture> &sections, const InfoDevises *devises, const QString &deviseReference)
{
    const caisse::DecimalesDe decimalesDe = caisse::decimalesDe(devises);
    const Consolide total = consolider(sections, devises, deviseReference);
    const bool uneDevise = sections.size() <= 1;
    QList<LigneDoc> lignes;
    for (const QString &code : devisesConsolidees(sections, devises, deviseReference)) {
        // The reference currency is the first of the list and its total is already printed above
        // these lines, so it is skipped.
        if (code == deviseReference)
            continue;
        // Converts the consolidated total, already in the reference currency, and not each section
        // again. If that total is missing a rate, none of the equivalents can be given.
        const std::optional<double> converti =
            total.totalCaisse && devises ? devises->convertir(*total.totalCaisse, deviseReference, code) : std::nullopt;
        // With a single section, a currency without a rate is simply not listed. With several, the
        // line stays and reads "taux manquant".
        if (converti || !uneDevise)
            lignes << LigneDoc{QStringLiteral("Ce qui équivaut à"), _m(converti, code, decimalesDe)};
    }
    return lignes;
}

QStringList devisesConsolidees(
    const QList<SectionCloture> &sections, const InfoDevises *devises, const QString &deviseReference)
{
    // The reference comes first, then the configured currencies, then those met only in the
    // sections; ajouter keeps the first place of a repeated code.
    QStringList codes{deviseReference};
    const auto ajouter = [&](const QString &c) {
        if (!codes.contains(c))
            codes << c;
    };
    if (devises)
        for (const QString &c : devises->codes)
            ajouter(c);
    for (const SectionCloture &s : sections)
        ajouter(s.devise);
    return codes;
}

bool avecPartageConsolide(
    const QList<SectionCloture> &sections, const QString &deviseChoisie, const QString &deviseReference)
{
    // A single section is enough when the chosen currency is not the reference, because its
    // amounts then need converting to be read in the chosen one.
    return sections.size() >= 2 || deviseChoisie != deviseReference;
}

BlocDoc blocTotalGeneral(
    const QList<SectionCloture> &sections, const InfoDevises *devises, const QString &deviseReference)
{
    const caisse::DecimalesDe decimalesDe = caisse::decimalesDe(devises);
    const Consolide total = consolider(sections, devises, deviseReference);
    BlocDoc b{.titre = QStringLiteral("Total général en caisse")};
    for (const SectionCloture &s : sections)
        b.lignes << LigneDoc{QStringLiteral("En ") + s.devise, s.n(s.argentAttendu)};
    b.lignes << LigneDoc{
        QStringLiteral("TOTAL GÉNÉRAL EN CAISSE"), _m(total.totalCaisse, deviseReference, decimalesDe), true};
    b.lignes << equivalents(sections, devises, deviseReference);
    b.notes << QStringLiteral(
        "Conversion selon les taux enregistrés dans « Devises et taux » (fixes, saisis à la main ou "
        "automatiques).");
    return b;
}

// The order of these headings has to match the cells built by rangeesMembres and totalMembres: 8
// columns, or 10 when the share-out is by shares.
QStringList colonnesMembres(const SectionCloture &section)
{
    QStringList c{QStringLiteral("N°"), QStringLiteral("Nom")};
    if (section.parParts)
        c << QStringLiteral("Parts");
    c << QStringLiteral("Épargne") << QStringLiteral("Impayés déduits");
    if (section.parParts)
        c << QStringLiteral("Part du total des parts");
    c << QStringLiteral("Intérêts et gains reçus") << QStringLiteral("Part de la solidarité")
      << QStringLiteral("TOTAL À PERCEVOIR") << QStringLiteral("Reste dû (peut se racheter)");
    return c;
}

QList<QStringList> rangeesMembres(const SectionCloture &s)
{
    QList<QStringList> r;
    r.reserve(s.lignes.size());
    for (const LigneCloture &l : s.lignes) {
        QStringList c{numeroDe(l.membre), nomDe(l.membre)};
        if (s.parParts)
            c << QString::number(l.parts);
        // A zero deduction leaves the cell empty in the members' rows, whereas totalMembres prints
        // a zero in the same column.
        c << s.n(l.epargne) << (l.deduit > 0 ? recu::rouge(moinsTexte() + s.n(l.deduit)) : QString());
        if (s.parParts)
            c << _pct(l.parts, s.totalParts);
        // The leading § is the mark that totalMembres names "gras"; it is part of the cell's text
        // and not of the amount.
        c << QStringLiteral("+ ") + s.n(l.partBenefices) << QStringLiteral("+ ") + s.n(l.partSolidarite)
          << QStringLiteral("§") + s.n(l.aPercevoir) << (l.resteDu > 0 ? recu::rouge(s.n(l.resteDu)) : QString());
        r << c;
    }
    return r;
}

TotauxCloture totauxMembres(const SectionCloture &s)
{
    TotauxCloture t;
    // Sums whole units, so the totals are exact and do not inherit any rounding from the printed
    // amounts.
    for (const LigneCloture &l : s.lignes) {
        t.parts += l.parts;
        t.epargne += l.epargne;
        t.deduit += l.deduit;
        t.benefices += l.partBenefices;
        t.solidarite += l.partSolidarite;
        t.percevoir += l.aPercevoir;
        t.reste += l.resteDu;
    }
    return t;
}

QStringList totalMembres(const SectionCloture &s)
{
    // The names are bound by the declaration order of the fields of TotauxCloture. All are
    // integers, so reordering the fields would still compile while printing totals in the wrong
    // columns.
    const auto [parts, epargne, deduit, benefices, solidarite, percevoir, reste] = totauxMembres(s);
    const QString gras = QStringLiteral("§");
    QStringList c{QString(), gras + QStringLiteral("TOTAL")};
    if (s.parParts)
        c << gras + QString::number(parts);
    c << gras + s.n(epargne) << gras + (deduit > 0 ? moinsTexte() + s.n(deduit) : s.n(0));
    if (s.parParts)
        c << gras + _pct(parts, s.totalParts);
    c << gras + QStringLiteral("+ ") + s.n(benefices) << gras + QStringLiteral("+ ") + s.n(solidarite)
      << gras + s.n(percevoir) << gras + s.n(reste);
    return c;
}

// Checks whether the share-out pays more than the money the group can call its own, and returns
// none when it fits, an exact match included.
std::optional<EcartPartage> ecartPartage(const SectionCloture &s, const QList<creancier::DettePreteur> &dettes)
{
    EcartPartage e;
    for (const LigneCloture &l : s.lignes) {
        e.verse += l.aPercevoir;
        // Members whose savings did not cover their debts are listed because such unpaid debts can
        // explain the excess; texteEcart names them.
        if (l.resteDu > 0)
            e.dettesNonCouvertes.append({l.membre, l.resteDu});
    }
    // Lenders' debts in other currencies are left out, since a section is compared only with money
    // of its own currency.
    for (const creancier::DettePreteur &d : dettes)
        if (d.devise == s.devise && d.montant > 0) {
            e.duPreteurs += d.montant;
            e.preteurs.append({d.nom, d.montant});
        }
    const qint64 propre = e.argentPropre(s);
    if (e.verse <= propre)
        return std::nullopt;
    // With 1,500 expected in the boxes and 400 still due to lenders, the group's own money is
    // 1,100; a share-out of 1,200 therefore exceeds it by 100.
    e.exces = e.verse - propre;
    return e;
}

QString texteEcart(const SectionCloture &s, const EcartPartage &e)
{
    QString t = QStringLiteral("Le partage verse ") + s.n(e.verse) + QStringLiteral(", soit ") + s.n(e.exces);
    // Without lenders the excess is measured against the expected cash alone. Otherwise the
    // sentence breaks down the group's own money and names each lender with the amount due.
    if (e.duPreteurs == 0)
        t += QStringLiteral(" de plus que l'argent attendu dans les caisses (") + s.n(s.argentAttendu)
            + QStringLiteral(").");
    else {
        QStringList qui;
        for (const auto &[nom, montant] : e.preteurs)
            qui << nom + QStringLiteral(" ") + s.n(montant);
        t += QStringLiteral(" de plus que l'argent propre du groupe (") + s.n(e.argentPropre(s))
            + QStringLiteral(" : l'argent attendu dans les caisses, ") + s.n(s.argentAttendu)
            + QStringLiteral(", moins ") + s.n(e.duPreteurs) + QStringLiteral(" encore dus aux bailleurs : ")
            + qui.join(QStringLiteral(", "))
            + QStringLiteral("). Les membres seraient payés avec de l'argent que le groupe doit rembourser.");
    }
    if (e.dettesNonCouvertes.isEmpty())
        return t;
    QStringList qui;
    for (const auto &[membre, reste] : e.dettesNonCouvertes)
        qui << nomDe(membre) + QStringLiteral(" (") + s.n(reste) + QLatin1Char(')');
    return t + QStringLiteral(" Dettes non couvertes par l'épargne : ") + qui.join(QStringLiteral(", "))
        + QLatin1Char('.');
}

DocNuvra ficheCloture(const Json &org, const VueDonnees &donnees, const QList<SectionCloture> &sections,
    const InfoDevises *devises, const std::optional<QString> &deviseChoisie)
{
    const QString reference = json::texte(org, "devise_reference");
    // Without a choice the consolidated table uses the reference currency, and it then appears
    // only if there are at least two sections.
    const QString choisie = deviseChoisie.value_or(reference);
    const caisse::DecimalesDe decimalesDe = caisse::decimalesDe(devises);
    const std::optional<QString> debut = regles::debutCycle(json::champ(donnees.cles, "cfg"));
    const QString nom = json::valeurTexte(org, "nom");
    // Computed from all the movements, not just the cycle's, because a lender's older debt is
    // still due. It is done once and filtered by currency in ecartPartage.
    const QList<creancier::DettePreteur> dettes = creancier::dettesPreteurs(donnees.mv, decimalesDe);

    QList<BlocDoc> blocs;
    blocs << BlocDoc{.titre = QStringLiteral("Rapport général du cycle"), .lignes = rapportGeneral(donnees)};
    blocs << blocCaissesDuCycle(donnees, decimalesDe);

    // The balance blocks take a list of rows, so the cycle's movements are copied into a new one.
    // An undated movement is left out when a start is set, as in the sections' own totals.
    Json mouvementsCycle = Json::array();
    for (const Valeur m : donnees.mv) {
        const Valeur d = json::champ(m, "date_mouvement");
        if (dansCycle(d.is_null() ? QString() : json::enTexte(d), debut))
            mouvementsCycle.push_back(m.enJson());
    }
    blocs << rapports::blocsBilan(
        mouvementsCycle, reference, decimalesDe, devises, QStringLiteral("Totaux de tous les mouvements du cycle"));
    blocs << blocTotalGeneral(sections, devises, reference);

    if (avecPartageConsolide(sections, choisie, reference)) {
        const Consolide c = consolider(sections, devises, choisie);
        BlocDoc b{.titre = QStringLiteral("Partage consolidé : tout converti en ") + choisie,
            .entetes = {QStringLiteral("N°"), QStringLiteral("Nom"), QStringLiteral("Total à percevoir")}};
        // Becomes none as soon as one member's amount is none, so the table's total reads "taux
        // manquant" rather than a partial sum.
        std::optional<double> somme = 0.0;
        for (const auto &[id, montant] : c.aPercevoir) {
            Json membre;
            // Looks up the member's row by id to print the number and name; aPercevoir itself
            // carries only the id and the amount.
            for (const auto &e : c.membresParId)
                if (e.first == id)
                    membre = e.second;
            b.rangees << QStringList{
                numeroDe(membre), nomDe(membre), QStringLiteral("§") + _m(montant, choisie, decimalesDe)};
            somme = somme && montant ? std::optional<double>(*somme + *montant) : std::nullopt;
        }
        if (somme)
            somme = credits::sansResidu(*somme);
        b.rangees << recu::ligneTotal({QString(), QStringLiteral("TOTAL"), _m(somme, choisie, decimalesDe)});
        blocs << b;
    }

    for (const SectionCloture &s : sections) {
        const QString &c = s.devise;
        const auto plus = [&](qint64 x) { return QStringLiteral("+ ") + s.n(x); };
        // Nothing taken away reads as a plain zero, never "− 0,00".
        const auto moins = [&](qint64 x) { return x == 0 ? s.n(0) : moinsTexte() + s.n(x); };
        const qint64 vp = valeurPart(s);
        // Governs the blocks that print a share's value; with no shares, valeurPart gives 0 and
        // those lines are left out.
        const bool parts = s.parParts && s.totalParts > 0;

        // Currencies without an expense in the cycle get no expense table at all.
        if (!s.depensesParMotif.isEmpty()) {
            BlocDoc b{.titre = QStringLiteral("Dépenses par motif en ") + c,
                .entetes = {QStringLiteral("Motif"), QStringLiteral("Montant")}};
            qint64 total = 0;
            for (const auto &[motif, montant] : s.depensesParMotif) {
                b.rangees << QStringList{recu::rouge(motif), recu::rouge(moins(montant))};
                total += montant;
            }
            b.rangees << recu::ligneTotal({QStringLiteral("TOTAL DES DÉPENSES"), moins(total)}, true);
            blocs << b;
        }

        BlocDoc resume{.titre = QStringLiteral("Résumé de la clôture en ") + c};
        resume.lignes << LigneDoc{QStringLiteral("Épargne totale des membres"), s.n(s.epargneTotale), true};
        if (s.parParts)
            resume.lignes << LigneDoc{QStringLiteral("Parts achetées"), QString::number(s.totalParts)};
        resume.lignes << LigneDoc{QStringLiteral("Intérêts encaissés"), plus(s.interetsEncaisses)};
        resume.lignes << LigneDoc{
            QStringLiteral("Amendes, sanctions et pénalités (après dépenses)"), plus(s.amendesNettes)};
        resume.lignes << LigneDoc{QStringLiteral("Impayés déduits de l'épargne (intérêts)"), moins(s.interetsDeduits),
            false, s.interetsDeduits > 0};
        resume.lignes << LigneDoc{QStringLiteral("Impayés déduits de l'épargne (pénalités et amendes)"),
            moins(s.penalitesDeduites), false, s.penalitesDeduites > 0};
        resume.lignes << LigneDoc{QStringLiteral("Bénéfices à partager"), s.n(s.beneficesAPartager), true};
        resume.lignes << LigneDoc{QStringLiteral("Fonds de solidarité à partager"), s.n(s.solidariteAPartager)};
        if (parts)
            resume.lignes << LigneDoc{QStringLiteral("Valeur d'une part en fin de cycle"), s.n(vp), true};
        resume.lignes << LigneDoc{
            QStringLiteral("Crédits accordés pendant le cycle"), QString::number(s.creditsAccordes)};
        resume.lignes << LigneDoc{QStringLiteral("Encours de crédit (capital restant)"), s.n(s.encoursCredit)};
        // Shows the late loans' capital and its proportion of all remaining capital; with no loan
        // outstanding, _pct gives "0 %".
        resume.lignes << LigneDoc{QStringLiteral("Portefeuille à risque (en retard)"),
            s.n(s.portefeuilleARisque) + QStringLiteral(" · ") + _pct(s.portefeuilleARisque, s.encoursCredit), false,
            s.portefeuilleARisque > 0};
        resume.lignes << LigneDoc{QStringLiteral("Argent attendu dans les caisses"), s.n(s.argentAttendu), true};
        // Kept for the whole section: it adds lines to the summary here and the explanatory note
        // under the members' table further down.
        const std::optional<EcartPartage> ecart = ecartPartage(s, dettes);
        if (ecart && ecart->duPreteurs > 0)
            resume.lignes << LigneDoc{QStringLiteral("Encore dû aux bailleurs"), moins(ecart->duPreteurs)}
                          << LigneDoc{QStringLiteral("Argent propre du groupe"), s.n(ecart->argentPropre(s)), true}
                          << LigneDoc{QStringLiteral("Partage au-delà de l'argent propre du groupe"), s.n(ecart->exces),
                                 true, true};
        else if (ecart)
            resume.lignes << LigneDoc{
                QStringLiteral("Partage au-delà de l'argent attendu"), s.n(ecart->exces), true, true};
        blocs << resume;

        blocs << BlocDoc{
            .titre = QStringLiteral("Intérêts acquis au cours du cycle en ") + c, .lignes = lignesInterets(s)};

        if (parts)
            blocs << BlocDoc{.titre = QStringLiteral("Les parts en ") + c,
                .lignes = {LigneDoc{QStringLiteral("Total des parts de tous les membres"),
                               QString::number(s.totalParts), true},
                    LigneDoc{QStringLiteral("Valeur d'une part en fin de cycle"), s.n(vp), true}},
                .notes = {QStringLiteral("Valeur d'une part = (épargne totale + bénéfices à partager) ÷ nombre "
                                         "total de parts. Chaque membre reçoit : ses parts × cette valeur, plus sa "
                                         "part de solidarité, moins ses impayés.")}};

        BlocDoc partage{.titre = QStringLiteral("Partage par membre en ") + c};
        partage.entetes << QStringLiteral("N°") << QStringLiteral("Nom");
        if (s.parParts)
            partage.entetes << QStringLiteral("Parts") << QStringLiteral("Valeur des parts");
        partage.entetes << QStringLiteral("Épargne") << QStringLiteral("Intérêts reçus") << QStringLiteral("Solidarité")
                        << QStringLiteral("Déduit") << QStringLiteral("À percevoir") << QStringLiteral("Reste dû");
        for (const LigneCloture &l : s.lignes) {
            QStringList r{numeroDe(l.membre), nomDe(l.membre)};
            // Shows the shares at the rounded value of one share, so the column can differ by a
            // few units from the exact total: 3 shares at 333 show 999 for a total of 1,000. The
            // amount to receive is taken from the line itself.
            if (s.parParts)
                r << QString::number(l.parts) << s.n(l.parts * vp);
            r << s.n(l.epargne) << plus(l.partBenefices) << plus(l.partSolidarite)
              << (l.deduit < 1 ? QStringLiteral("0") : recu::rouge(moins(l.deduit)))
              << QStringLiteral("§") + s.n(l.aPercevoir)
              << (l.resteDu < 1 ? QStringLiteral("0") : recu::rouge(s.n(l.resteDu)));
            partage.rangees << r;
        }
        const TotauxCloture t = totauxMembres(s);
        QStringList total{QString(), QStringLiteral("TOTAL")};
        if (s.parParts)
            total << QString::number(t.parts) << s.n(t.parts * vp);
        total << s.n(t.epargne) << plus(t.benefices) << plus(t.solidarite) << moins(t.deduit) << s.n(t.percevoir)
              << s.n(t.reste);
        partage.rangees << recu::ligneTotal(total);
        // The wording follows the same flag that chose the weights in the share-out, so the note
        // describes the rule really applied to this section.
        partage.notes << (s.parParts ? QStringLiteral("Partage automatique au prorata des parts de chaque membre.")
                                     : QStringLiteral("Partage automatique au prorata de l'épargne de chaque membre."))
                      << QStringLiteral(
                             "Les crédits et amendes impayés sont déduits de l'épargne avant le partage. Les "
                             "intérêts ne servent jamais aux dépenses.");
        if (ecart)
            partage.notes << recu::rouge(texteEcart(s, *ecart));
        blocs << partage;

        // Adds one block per member after the table, and does so for each currency: a member
        // present in two sections gets two blocks.
        for (const LigneCloture &l : s.lignes)
            blocs << rapports::blocPartMembre(s, l);
    }

    // The author is named only when known; otherwise the sentence ends after the date.
    const QString auteur = recu::caissierNom();
    blocs << BlocDoc{.notes = {QStringLiteral("Simulation établie le ") + recu::maintenant()
                             + (auteur.isEmpty() ? QString() : QStringLiteral(" par ") + auteur) + QStringLiteral("."),
                         QStringLiteral("À valider en assemblée par les membres avant le paiement.")}};

    // Designated initialisers have to follow the declaration order of the fields in C++, so a
    // field added here goes at the place it has in DocNuvra.
    return DocNuvra{
        .titre = QStringLiteral("Rapport de clôture du cycle"),
        .sousTitre = nom + QStringLiteral(" · ")
            + (debut ? QStringLiteral("cycle depuis le ") + credits::dateFr(*debut)
                     : QStringLiteral("depuis le début")),
        .orgNom = nom,
        .fichier = recu::nomFichier(
            QStringLiteral("RAPPORT DE CLOTURE DU CYCLE - ") + nom + QStringLiteral(" - ") + recu::datePourFichier()),
        .blocs = blocs,
        .estRecu = false,
        .avecExcel = true,
    };
}

} // namespace cloture
