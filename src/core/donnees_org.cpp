/*
 * Gives pages read-only access to an organisation's bundle, where a key that is missing or of the
 * wrong kind reads as an empty list or map. DonneesAssemblees holds the bundle either as one whole
 * map or as movement views beside a map of the other keys, and makes the full map, the columns and
 * the memos on demand. DonneesOrg wraps it in a shared constant state with an index of members, so
 * copies of it share the same data. References and row views handed out stay valid only while
 * something still holds that state or bundle.
 */
#include "core/donnees_org.h"

#include "core/horsligne.h"

// Filled in the DonneesOrg constructor and constant from then on, which keeps the positions in
// membres valid for the bundle's member list.
struct DonneesOrg::Etat
{
    std::shared_ptr<const DonneesAssemblees> bundle;
    Json org;
    QHash<QString, qsizetype> membres;
};

namespace {

// Accessors return references, so the empty fallback has to be a static that outlives every call.
const Json &vide()
{
    static const Json v = Json::array();
    return v;
}

const Json &carteVide()
{
    static const Json v = Json::object();
    return v;
}

// carte tells which kind is expected: true wants a map, false a list. A "cr" holding null
// therefore reads as [], and a "tot" holding a list reads as {}. The result may point into b,
// which must outlive it.
const Json &champ(const Json &b, std::string_view cle, bool carte = false)
{
    const Json *v = json::trouver(b, cle);
    if (!v || (carte ? !v->is_object() : !v->is_array()))
        return carte ? carteVide() : vide();
    return *v;
}

} // namespace

DonneesAssemblees::DonneesAssemblees(Json bundle)
    : m_autres(bundle.is_object() ? std::move(bundle) : Json::object()), m_entier(true)
{}

// Moving a vector keeps its elements where they are, so views into ajoutes made by the caller
// still point at the right rows once it is a member. Copying it here would leave them pointing at
// the caller's rows.
DonneesAssemblees::DonneesAssemblees(std::shared_ptr<const Json> instantane, std::vector<Json> ajoutes,
    std::vector<Valeur> tous, std::vector<Valeur> effectifs, Json autres)
    : m_instantane(std::move(instantane)), m_ajoutes(std::move(ajoutes)), m_tous(std::move(tous)),
      m_effectifs(std::move(effectifs)), m_autres(std::move(autres))
{}

Lignes DonneesAssemblees::mouvements() const
{
    return m_entier ? Lignes(champ(m_autres, "mv")) : Lignes(m_effectifs);
}

Lignes DonneesAssemblees::tousMouvements() const
{
    return m_entier ? Lignes(champ(m_autres, "mvTous")) : Lignes(m_tous);
}

Json DonneesAssemblees::materialiser() const
{
    if (m_entier)
        return m_autres;
    // The keys in the order the bundle always had: the movements right
    // after the members.
    Json b = Json::object();
    auto &paires = b.get_ref<Json::object_t &>();
    paires.reserve(m_autres.size() + 2);
    // The keys m, cr come out as m, mv, mvTous, cr. The movements are written on meeting "m", so
    // they depend on that key being present.
    for (auto it = m_autres.begin(); it != m_autres.end(); ++it) {
        paires.emplace_back(it.key(), it.value());
        if (it.key() == "m") {
            paires.emplace_back("mv", mouvements().copie());
            paires.emplace_back("mvTous", tousMouvements().copie());
        }
    }
    return b;
}

const Json &DonneesAssemblees::complet() const
{
    if (m_entier)
        return m_autres;
    // Concurrent first callers wait for a single build and then share its result; if the build
    // throws, the next call tries again.
    std::call_once(m_fait, [this] { m_complet = materialiser(); });
    return m_complet;
}

const colonnage::Colonnes &DonneesAssemblees::colonnes() const
{
    // Built from the movements in effect, so index i of a column matches row i of mouvements(),
    // not of tousMouvements().
    std::call_once(m_colonnesFaites, [this] { m_colonnes = colonnage::Colonnes(mouvements()); });
    return m_colonnes;
}

std::shared_ptr<const void> DonneesAssemblees::memo(
    std::string_view nom, const std::string &version, const std::function<std::shared_ptr<const void>()> &faire) const
{
    {
        std::lock_guard<std::mutex> garde(m_verrouMemos);
        const auto it = m_memos.find(std::string(nom));
        if (it != m_memos.end() && it->second.first == version)
            return it->second.second;
    }
    // Run without the lock, so faire may itself ask this bundle for another memo without
    // deadlocking. One version is kept per name: asking for versions a, b, a in turn makes the
    // value three times. A caller still holding a replaced value keeps it alive.
    std::shared_ptr<const void> v = faire();
    std::lock_guard<std::mutex> garde(m_verrouMemos);
    m_memos[std::string(nom)] = {version, v};
    return v;
}

DonneesOrg::DonneesOrg() : DonneesOrg(Json::object(), Json::object()) {}

DonneesOrg::DonneesOrg(Json bundle, Json org)
    : DonneesOrg(std::make_shared<const DonneesAssemblees>(std::move(bundle)), std::move(org))
{}

DonneesOrg::DonneesOrg(std::shared_ptr<const DonneesAssemblees> bundle, Json org)
{
    auto e = std::make_shared<Etat>();
    static const auto vide = std::make_shared<const DonneesAssemblees>(Json::object());
    // A null bundle becomes a shared empty one, so the accessors can follow the pointer without
    // testing it.
    e->bundle = bundle ? std::move(bundle) : vide;
    e->org = org.is_object() ? std::move(org) : Json::object();
    const Json &ms = champ(e->bundle->carte(), "m");
    e->membres.reserve(qsizetype(ms.size()));
    // When two members carry the same id, the later position replaces the earlier one.
    for (qsizetype i = 0; i < qsizetype(ms.size()); ++i)
        e->membres.insert(json::valeurTexte(ms[size_t(i)], "id"), i);
    m = std::move(e);
}

QCoro::Task<DonneesOrg> DonneesOrg::charger(Json org)
{
    // The id is read before org is moved into the result. Taking org by value keeps it in the
    // coroutine across the wait.
    auto lecture = Local::orgDonneesPartagees(json::texte(org, "id"));
    std::shared_ptr<const DonneesAssemblees> b = co_await std::move(lecture);
    co_return DonneesOrg(std::move(b), std::move(org));
}

bool DonneesOrg::estVide() const
{
    // Looks at the map of keys alone: movements held apart from it do not count.
    return m->bundle->carte().empty();
}
const Json &DonneesOrg::org() const
{
    return m->org;
}
QString DonneesOrg::orgId() const
{
    return json::texte(m->org, "id");
}
const Json &DonneesOrg::membres() const
{
    return champ(m->bundle->carte(), "m");
}
Lignes DonneesOrg::mouvements() const
{
    return m->bundle->mouvements();
}
Lignes DonneesOrg::tousMouvements() const
{
    return m->bundle->tousMouvements();
}
const colonnage::Colonnes &DonneesOrg::colonnes() const
{
    return m->bundle->colonnes();
}
const Json &DonneesOrg::annulees() const
{
    return champ(m->bundle->carte(), "annulees");
}
const Json &DonneesOrg::credits() const
{
    return champ(m->bundle->carte(), "cr");
}
std::shared_ptr<const Json> DonneesOrg::credit(qsizetype i) const
{
    const Json &l = credits();
    // An index out of range gives a fresh empty map, so the returned pointer is never null.
    if (i < 0 || i >= qsizetype(l.size()))
        return std::make_shared<const Json>(Json::object());
    // Shares ownership of the bundle, points at the row.
    return std::shared_ptr<const Json>(m, &l[size_t(i)]);
}
const Json &DonneesOrg::creditsEnAttente() const
{
    return champ(m->bundle->carte(), "crAttente");
}
const Json &DonneesOrg::ecritures() const
{
    return champ(m->bundle->carte(), "ecr");
}
const Json &DonneesOrg::clotures() const
{
    return champ(m->bundle->carte(), "clot");
}
const Json &DonneesOrg::totaux() const
{
    return champ(m->bundle->carte(), "tot", true);
}
const Json &DonneesOrg::cfg() const
{
    return champ(m->bundle->carte(), "cfg", true);
}
const Json &DonneesOrg::modules() const
{
    return champ(m->bundle->carte(), "mods");
}
const Json &DonneesOrg::fonds() const
{
    return champ(m->bundle->carte(), "fonds");
}
const Json &DonneesOrg::caisses() const
{
    return champ(m->bundle->carte(), "caisses");
}
const Json &DonneesOrg::comptages() const
{
    return champ(m->bundle->carte(), "cpt");
}
const Json &DonneesOrg::reunions() const
{
    return champ(m->bundle->carte(), "reun");
}
const Json &DonneesOrg::presences() const
{
    return champ(m->bundle->carte(), "pres");
}
const Json &DonneesOrg::recus() const
{
    return champ(m->bundle->carte(), "rec");
}
const Json &DonneesOrg::noms() const
{
    return champ(m->bundle->carte(), "noms", true);
}
const Json &DonneesOrg::equipe() const
{
    return champ(m->bundle->carte(), "equipe");
}
const Json &DonneesOrg::roles() const
{
    return champ(m->bundle->carte(), "roles");
}
const Json &DonneesOrg::bundle() const
{
    // When the movements are held apart, the first call copies all of them into one map; cles()
    // avoids that cost.
    return m->bundle->complet();
}
const Json &DonneesOrg::cles() const
{
    return m->bundle->carte();
}

bool DonneesOrg::aModule(const QString &code) const
{
    return horsligne::aModule(m->bundle->carte(), code);
}

const Json *DonneesOrg::membre(const QString &id) const
{
    const auto it = m->membres.constFind(id);
    if (it == m->membres.cend())
        return nullptr;
    // Points into the bundle, so the caller must not keep it longer than the data.
    return &membres()[size_t(*it)];
}

double DonneesOrg::epargneDe(const QString &membreId) const
{
    // Only a true number counts: a balance stored as the text "500" reads 0.
    const Json *v = json::trouver(totaux(), u8(membreId));
    return v && v->is_number() ? v->get<double>() : 0.0;
}

// The type is erased here and memo<T> casts it back unchecked, so one name must always go with the
// same T.
std::shared_ptr<const void> DonneesOrg::memoBrut(
    std::string_view nom, const std::string &version, const std::function<std::shared_ptr<const void>()> &faire) const
{
    // The value held with the bundle, whose rows it may view: both live as
    // long as the caller holds it, even once the bundle keeps a newer one.
    std::shared_ptr<const void> v = m->bundle->memo(nom, version, faire);
    // This owner is built for each caller and not stored in the memo: a stored value that owned
    // the bundle would form a cycle, and neither would ever be freed.
    const auto garde =
        std::make_shared<const std::pair<std::shared_ptr<const Etat>, std::shared_ptr<const void>>>(m, v);
    return std::shared_ptr<const void>(garde, v.get());
}
