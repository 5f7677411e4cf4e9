/*
 * Works out what members still owe on their loans and words a loan's late-payment terms. Movements
 * are first grouped by loan id into a ParCredit, a hash index over one contiguous array, so that a
 * loan's state is computed from its own run of movements. With a DonneesOrg, the indexes and the
 * loans once read go through its memo for later calls to share; with plain JSON rows they are
 * built on each call. Both paths add the debts in minor units per currency and turn them into
 * amounts at the end.
 */
#include "credits/credits.h"

#include "base/horloge.h"
#include "core/donnees_org.h"
#include "engine/credits.h"
#include "engine/credits_etat.h"
#include "engine/pret_lu.h"
#include "engine/regles.h"

namespace credits {

namespace {
// Marks both a free slot of the table and a movement without a group. It must stay outside the
// group indices, which start at 0.
constexpr int32_t kSansGroupe = -1;
size_t hachageId(std::string_view id)
{
    return std::hash<std::string_view>()(id);
}
} // namespace

// Linear probing: returns the slot that holds the id's group, or the free slot where it would go.
// The table must not be empty, and its size must be a power of two for the mask to work: with 64
// slots, hash 70 starts at slot 6, then tries 7. The loop ends because the table always keeps free
// slots.
size_t ParCredit::place(std::string_view id, size_t hachage) const
{
    const size_t masque = m_table.size() - 1;
    size_t i = hachage & masque;
    for (; m_table[i] != kSansGroupe; i = (i + 1) & masque) {
        const Groupe &x = m_groupes[size_t(m_table[i])];
        // The stored hash is compared first, so that texts are compared only when the hashes
        // agree.
        if (x.hachage == hachage && idDe(x) == id)
            break;
    }
    return i;
}

// place must be the free slot that place() gave for this same id, with no group added since, as
// growing the table moves the slots. The group records where its id starts in m_ids, so it is
// pushed before the id is appended. Returns the new group's index, which growing does not change.
int32_t ParCredit::ajouter(size_t place, std::string_view id, size_t hachage)
{
    m_table[place] = int32_t(m_groupes.size());
    m_groupes.push_back({hachage, uint32_t(m_ids.size()), uint32_t(id.size()), 0, 0});
    m_ids.append(id);
    // At most half full, so that a probe stays short.
    if (m_groupes.size() * 2 > m_table.size())
        agrandir();
    return int32_t(m_groupes.size() - 1);
}

// Starts at 64 slots, then doubles: the 33rd group makes 66 > 64 and takes the table to 128.
// Groups stay where they are; only their slots are found again, from the stored hashes. No id is
// compared, since the groups are already distinct.
void ParCredit::agrandir()
{
    m_table.assign(std::max<size_t>(m_table.size() * 2, 64), kSansGroupe);
    const size_t masque = m_table.size() - 1;
    for (size_t g = 0; g < m_groupes.size(); ++g) {
        size_t i = m_groupes[g].hachage & masque;
        while (m_table[i] != kSansGroupe)
            i = (i + 1) & masque;
        m_table[i] = int32_t(g);
    }
}

// An unknown id, or an index never filled, gives an empty run. The result points into m_lignes, so
// this ParCredit must outlive it.
Lignes ParCredit::de(std::string_view id) const
{
    const int32_t g = m_table.empty() ? kSansGroupe : m_table[place(id, hachageId(id))];
    if (g == kSansGroupe)
        return Lignes(m_lignes.data(), 0);
    const Groupe &x = m_groupes[size_t(g)];
    return Lignes(m_lignes.data() + x.debut, x.nombre);
}

// A counting sort in two passes over the movements: the first finds each one's group and counts,
// the second places the rows. Groups with 2 and 1 movements start at 0 and 2 in an array of 3.
// Within a loan the movements keep their original order. With prets given, only those loans get a
// group.
ParCredit mouvementsParCredit(Lignes mouvements, const std::vector<const Json *> *prets)
{
    ParCredit r;
    // place() needs a table that is not empty, even when there turns out to be no loan or
    // movement.
    r.agrandir();
    // Only these loans: their ids make the groups, other movements are passed.
    if (prets)
        for (const Json *p : *prets) {
            const Json &id = json::champ(*p, "id");
            // Holds the text of an id that is not a string while t views it; ajouter copies it
            // into the index before it goes out of scope.
            std::string texte;
            const std::string_view t = id.is_string() ? std::string_view(id.get_ref<const std::string &>())
                                                      : std::string_view(texte = u8(json::valeurTexte(*p, "id")));
            const size_t h = hachageId(t);
            const size_t place = r.place(t, h);
            // Two loans with the same id share one group.
            if (r.m_table[place] == kSansGroupe)
                r.ajouter(place, t, h);
        }
    if (!mouvements.is_array())
        return r;
    // Each movement's group first (none: kSansGroupe), then every group's run.
    std::vector<int32_t> groupes(mouvements.size(), kSansGroupe);
    std::string_view precedent;
    int32_t groupePrecedent = kSansGroupe;
    // Declared outside the loop and reused as a buffer. precedent never views it, but the group's
    // own copy, so overwriting it is harmless.
    std::string texte;
    size_t i = 0;
    for (const Valeur m : mouvements) {
        const size_t n = i++;
        const Valeur c = json::champ(m, "credit_id");
        // Left without a group; the remembered loan stays valid for the next movement.
        if (c.is_null())
            continue;
        std::string_view id;
        if (c.is_string()) {
            id = c.vue();
        } else {
            texte = u8(json::enTexte(c));
            id = texte;
        }
        // A loan's movements often come one after another: its group is kept.
        if (groupePrecedent == kSansGroupe || id != precedent) {
            const size_t h = hachageId(id);
            const size_t place = r.place(id, h);
            groupePrecedent = r.m_table[place];
            // With prets given, an id not found belongs to a loan that was not asked for, so no
            // group is made.
            if (groupePrecedent == kSansGroupe && !prets)
                groupePrecedent = r.ajouter(place, id, h);
            // A view of the group's own copy, valid until a group is added,
            // which only follows a movement of another id.
            precedent =
                groupePrecedent == kSansGroupe ? std::string_view() : r.idDe(r.m_groupes[size_t(groupePrecedent)]);
            if (groupePrecedent == kSansGroupe)
                continue;
        }
        groupes[n] = groupePrecedent;
        ++r.m_groupes[size_t(groupePrecedent)].nombre;
    }
    // Turns the counts into starting positions. nombre goes back to 0 to serve as the write cursor
    // below, and ends at the same count once the rows are placed.
    uint32_t debut = 0;
    for (ParCredit::Groupe &g : r.m_groupes) {
        g.debut = debut;
        debut += g.nombre;
        g.nombre = 0;
    }
    r.m_lignes.resize(debut);
    // Must walk the movements in the same order as the first pass, as groupes is indexed by
    // position.
    i = 0;
    for (const Valeur m : mouvements) {
        const int32_t g = groupes[i++];
        if (g == kSansGroupe)
            continue;
        ParCredit::Groupe &x = r.m_groupes[size_t(g)];
        r.m_lignes[x.debut + x.nombre++] = m;
    }
    return r;
}

// An id that is not a string is looked up by its text, the same form under which
// mouvementsParCredit stored it.
Lignes mouvementsDe(const ParCredit &parCredit, const Json &pret)
{
    const Json &id = json::champ(pret, "id");
    return id.is_string() ? parCredit.de(id.get_ref<const std::string &>())
                          : parCredit.de(u8(json::valeurTexte(pret, "id")));
}

// Reads every movement for one loan, without an index; for many loans, mouvementsParCredit needs
// far fewer passes. A loan id 12 also matches a movement whose credit_id is the text "12". A loan
// without an id gets nothing.
std::vector<Valeur> mouvementsDuCredit(Lignes mouvements, const Json &pret)
{
    std::vector<Valeur> r;
    const Json &id = json::champ(pret, "id");
    if (!mouvements.is_array() || id.is_null())
        return r;
    // The same value, or the id's text (a loan id read as a number).
    const std::string texte = u8(json::enTexte(id));
    for (const Valeur m : mouvements) {
        const Valeur c = json::trouver(m, "credit_id");
        if (c && !c.is_null() && (c == id || (c.is_string() && c.vue() == texte)))
            r.push_back(m);
    }
    return r;
}

namespace {

// The member's loans not settled, picked on the rows' own texts, without a
// text made per loan of the organisation.
std::vector<const Json *> pretsOuverts(const QString &membre, const Json &prets)
{
    // Points into prets, which must stay unchanged while the result is in use.
    std::vector<const Json *> siens;
    if (!prets.is_array())
        return siens;
    const std::string cible = u8(membre);
    const auto sien = [&](const Json &p) {
        const Json &m = json::champ(p, "membre_id");
        return m.is_string() ? m.get_ref<const std::string &>() == cible : json::valeurTexte(p, "membre_id") == membre;
    };
    for (const Json &p : prets)
        if (sien(p) && json::vue(p, "statut") != "solde")
            siens.push_back(&p);
    return siens;
}

// Debts summed in minor units, turned into an amount once per currency, so
// that two debts of 0,10 and 0,20 make 0,30 exactly; currencies in order of
// first appearance.
class Dettes
{
public:
    // A zero debt is dropped first, so a currency with nothing owed does not appear at all. The
    // decimals of a currency's first debt serve for its whole sum, so callers must give the same
    // decimals for each loan in one currency.
    void ajouter(const QString &devise, int decimales, qint64 reste)
    {
        if (reste == 0)
            return;
        auto it = std::find_if(m_dettes.begin(), m_dettes.end(), [&](const Dette &x) { return x.devise == devise; });
        if (it == m_dettes.end())
            m_dettes.append({devise, decimales, reste});
        else
            it->unites += reste;
    }
    Json montants() const
    {
        Json r = Json::object();
        for (const Dette &x : m_dettes)
            r[u8(x.devise)] = credits::_n(x.unites, x.decimales);
        return r;
    }

private:
    struct Dette
    {
        QString devise;
        int decimales;
        qint64 unites;
    };
    QList<Dette> m_dettes;
};

// decimalesDe may be empty: 2 decimals are then assumed. The same value is used to compute the
// loan's state and to turn its minor units back into an amount.
Json resteDesPrets(const std::vector<const Json *> &siens, const ParCredit &parCredit,
    const std::function<int(const QString &)> &decimalesDe, const QDateTime &maintenant)
{
    Dettes dettes;
    for (const Json *p : siens) {
        const QString devise = json::valeurTexte(*p, "devise_code");
        const int d = decimalesDe ? decimalesDe(devise) : 2;
        const Lignes leurs = mouvementsDe(parCredit, *p);
        dettes.ajouter(devise, d, credits::etatCredit(credits::tenue(*p), leurs, d, maintenant).reste.total());
    }
    return dettes.montants();
}

} // namespace

// The version is empty because the grouping depends on the movements alone, not on decimals or the
// date.
std::shared_ptr<const ParCredit> parCreditDe(const DonneesOrg &d)
{
    return d.memo<ParCredit>("credits.parCredit", {}, [&] { return mouvementsParCredit(d.mouvements()); });
}

// i must be the position in prets of the very loan that ligne holds, since the terms and movements
// are taken by index.
EtatCredit PretsLus::etat(std::shared_ptr<const Json> ligne, size_t i, const QDateTime &reference) const
{
    return etatCredit(std::move(ligne), prets[i], mouvementsDe(i), reference);
}

namespace {

// The loans' currency texts, each loan's index among them: what the
// decimals of the loans read at depend on.
struct DevisesPrets
{
    // Parallel to the loans: EUR, EUR, USD give devises {EUR, USD} and devise {0, 0, 1}.
    std::vector<QString> devises;
    std::vector<uint32_t> devise;
};

std::shared_ptr<const DevisesPrets> devisesPretsDe(const DonneesOrg &d)
{
    return d.memo<DevisesPrets>("credits.devises", {}, [&] {
        DevisesPrets r;
        const Json &prets = d.credits();
        if (!prets.is_array())
            return r;
        r.devise.reserve(prets.size());
        SuiteDevise suite;
        uint32_t courante = 0;
        for (const Json &p : prets) {
            // A loan that continues the run of the one before keeps its index, with no text made
            // and no search.
            if (!suite.suit(p)) {
                const QString code = json::valeurTexte(p, "devise_code");
                const auto it = std::find(r.devises.begin(), r.devises.end(), code);
                // Taken before push_back, which may invalidate the iterator. For a new code, the
                // distance to end() is already the index it is about to get.
                courante = uint32_t(it - r.devises.begin());
                if (it == r.devises.end())
                    r.devises.push_back(code);
                suite.garder(p);
            }
            r.devise.push_back(courante);
        }
        return r;
    });
}

} // namespace

// The version lists the decimals in the order of the currencies, such as "2,0,". Different
// decimals therefore give another version, and the loans are read again at them.
std::shared_ptr<const PretsLus> pretsLusDe(const DonneesOrg &d, const std::function<int(const QString &)> &decimalesDe)
{
    const std::shared_ptr<const DevisesPrets> devises = devisesPretsDe(d);
    std::vector<int> decimales;
    std::string version;
    for (const QString &code : devises->devises) {
        decimales.push_back(decimalesDe ? decimalesDe(code) : 2);
        version += std::to_string(decimales.back()) + ',';
    }
    return d.memo<PretsLus>("credits.pretsLus", version, [&] {
        PretsLus r;
        const Json &prets = d.credits();
        r.devises = devises->devises;
        r.devise = devises->devise;
        // One more entry than there are loans: loan i owns the movements from debuts[i] up to
        // debuts[i + 1]. Loans with 2, 0 and 3 movements give 0, 2, 2, 5.
        r.debuts.push_back(0);
        if (!prets.is_array())
            return r;
        const ParCredit &parCredit = *parCreditDe(d);
        r.prets.reserve(prets.size());
        r.debuts.reserve(prets.size() + 1);
        size_t i = 0;
        for (const Json &p : prets) {
            // The loan is added before its movements are read, because lireMouvements works from
            // the loan as read. Currency indices follow the same order of d.credits().
            r.prets.push_back(lirePret(p, decimales[r.devise[i++]]));
            r.prets.back().autresNoms = lireMouvements(p, r.prets.back(), mouvementsDe(parCredit, p), r.mouvements) > 0;
            r.debuts.push_back(uint32_t(r.mouvements.size()));
        }
        return r;
    });
}

namespace {

// member id (as the loan row's text) → the member's loans in the bundle, in
// their order: a member's sheet then reads its own loans rather than every
// loan of the organisation.
struct ParMembre
{
    struct Pret
    {
        // Points into the rows of d.credits(), not a copy.
        const Json *ligne;
        QString devise;
        bool solde;
    };
    // Being transparent, it lets find() take a string_view without building a std::string for the
    // lookup.
    struct HachageTexte
    {
        using is_transparent = void;
        size_t operator()(std::string_view t) const { return std::hash<std::string_view>{}(t); }
    };
    std::unordered_map<std::string, std::vector<Pret>, HachageTexte, std::equal_to<>> prets;
};

std::shared_ptr<const ParMembre> parMembreDe(const DonneesOrg &d)
{
    return d.memo<ParMembre>("credits.parMembre", {}, [&] {
        ParMembre r;
        const Json &prets = d.credits();
        if (!prets.is_array())
            return r;
        for (const Json &p : prets) {
            const ParMembre::Pret x{&p, json::valeurTexte(p, "devise_code"), json::vue(p, "statut") == "solde"};
            const Json &m = json::champ(p, "membre_id");
            if (m.is_string())
                r.prets[m.get_ref<const std::string &>()].push_back(x);
            else
                r.prets[u8(json::valeurTexte(p, "membre_id"))].push_back(x);
        }
        return r;
    });
}

} // namespace

// Builds both indexes ahead of need. The results are dropped here on purpose: the memo of d is
// what hands them to resteDuMembre later.
void preparer(const DonneesOrg &d)
{
    parCreditDe(d);
    parMembreDe(d);
}

// Takes the member's loans from the index, keeps those not settled, reads them through the memo,
// then adds up what remains on each. Only the reading is memoised; the state is computed on each
// call, so maintenant needs no place in the version. An unknown member, or one whose loans are all
// settled, gives an empty object.
Json resteDuMembre(const QString &membre, const DonneesOrg &d, const std::function<int(const QString &)> &decimalesDe,
    const QDateTime &maintenant)
{
    const std::shared_ptr<const ParMembre> index = parMembreDe(d);
    const std::string cle = u8(membre);
    const auto it = index->prets.find(std::string_view(cle));
    if (it == index->prets.end())
        return Json::object();
    std::vector<const ParMembre::Pret *> siens;
    std::vector<int> decimales;
    std::string version; // the decimals each open loan is read at
    for (const ParMembre::Pret &p : it->second)
        if (!p.solde) {
            siens.push_back(&p);
            decimales.push_back(decimalesDe ? decimalesDe(p.devise) : 2);
            version += std::to_string(decimales.back()) + ',';
        }
    if (siens.empty())
        return Json::object();
    // The member's loans read once, for every later call at the same decimals.
    const auto lus = d.memo<std::vector<PretLu>>("credits.lus:" + cle, version, [&] {
        std::vector<PretLu> r;
        r.reserve(siens.size());
        for (size_t i = 0; i < siens.size(); ++i)
            r.push_back(lirePret(*siens[i]->ligne, decimales[i]));
        return r;
    });
    const ParCredit &parCredit = *parCreditDe(d);
    Dettes dettes;
    // lus was filled in the order of siens, so one index serves both.
    for (size_t i = 0; i < siens.size(); ++i) {
        const Json &p = *siens[i]->ligne;
        const PretLu &lu = (*lus)[i];
        dettes.ajouter(siens[i]->devise, lu.decimales,
            etatCredit(tenue(p), lu, mouvementsDe(parCredit, p), maintenant).reste.total());
    }
    return dettes.montants();
}

Json resteDuMembre(const QString &membre, const DonneesOrg &d, const std::function<int(const QString &)> &decimalesDe)
{
    return resteDuMembre(membre, d, decimalesDe, Horloge::maintenant());
}

// The same sum from plain rows, with no memo: the loans are filtered and the movements grouped on
// each call. prets must last for the whole call, as the picked loans are pointers into it.
Json resteDuMembre(const QString &membre, const Json &prets, Lignes mouvements,
    const std::function<int(const QString &)> &decimalesDe, const QDateTime &maintenant)
{
    const std::vector<const Json *> siens = pretsOuverts(membre, prets);
    if (siens.empty())
        return Json::object();
    // One pass picks the movements of the member's own loans, rather than
    // each loan reading every movement of the organisation.
    return resteDesPrets(siens, mouvementsParCredit(mouvements, siens), decimalesDe, maintenant);
}

Json resteDuMembre(
    const QString &membre, const Json &prets, Lignes mouvements, const std::function<int(const QString &)> &decimalesDe)
{
    return resteDuMembre(membre, prets, mouvements, decimalesDe, Horloge::maintenant());
}

// A whole number keeps its own text, another number goes through texteCourt, and a value that is
// not a number reads as 0.
QString tauxBrut(const Json &valeur)
{
    if (json::estEntier(valeur))
        return json::enTexte(valeur);
    const std::optional<double> v = valeur.is_number() ? std::optional<double>(valeur.get<double>()) : std::nullopt;
    return QString::fromStdString(texteCourt(v.value_or(0)));
}

// Two lines of French text, the late interest and then the penalty, drawn from the loan's
// "garantie" map. A penalite of 5 in EUR with no other field gives the second line "Pénalité : 5
// EUR par période de retard".
QString conditionsRetard(const Json &pret)
{
    const Json g = json::carte(pret, "garantie");
    // A late rate of its own wins when it is present and reads as a number; otherwise the loan's
    // ordinary rate applies.
    const QString taux = json::trouver(g, "taux_retard") && json::commeNombre(json::champ(g, "taux_retard"))
        ? regles::fmtTaux(json::nombre(g, "taux_retard"))
        : tauxBrut(json::champ(pret, "taux"));
    QString mode = json::texte(g, "penalite_mode");
    // Without a mode in text form, the amount decides: above 0 it is a fixed penalty, otherwise
    // none.
    if (!json::trouver(g, "penalite_mode") || !json::champ(g, "penalite_mode").is_string())
        mode = json::nombre(g, "penalite") > 0 ? QStringLiteral("fixe") : QStringLiteral("aucune");
    const Json &repetee = json::champ(g, "penalite_repetee");
    // Only an explicit false means a single penalty; a missing or other value counts as repeated.
    const QString repetition = repetee.is_boolean() && !repetee.get<bool>() ? QStringLiteral("une seule fois")
                                                                            : QStringLiteral("par période de retard");
    QString penalite;
    // A fixed penalty is an amount in the loan's currency, a percentage names the base it applies
    // to. A mode that is neither, unknown texts included, is worded as no penalty.
    if (mode == u"fixe")
        penalite = QStringLiteral("Pénalité : ") + regles::fmtTaux(json::nombre(g, "penalite")) + u' '
            + json::texte(pret, "devise_code") + u' ' + repetition;
    else if (mode == u"pourcentage")
        penalite = QStringLiteral("Pénalité : ") + regles::fmtTaux(json::nombre(g, "penalite_taux"))
            + QStringLiteral(" % ")
            + (json::texte(g, "penalite_base") == u"initial" ? QStringLiteral("du capital + intérêt du crédit")
                                                             : QStringLiteral("du capital + intérêt restant dû"))
            + QStringLiteral(", ") + repetition;
    else
        penalite = QStringLiteral("Pénalité : aucune");
    return QStringLiteral("Intérêt de retard : ") + taux + QStringLiteral(" % par période\n") + penalite;
}

} // namespace credits
