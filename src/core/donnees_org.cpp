#include "core/donnees_org.h"

#include "core/horsligne.h"

struct DonneesOrg::Etat
{
    std::shared_ptr<const Json> bundle;
    Json org;
    QHash<QString, qsizetype> membres;
};

namespace {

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

const Json &champ(const Json &b, std::string_view cle, bool carte = false)
{
    const Json *v = json::trouver(b, cle);
    if (!v || (carte ? !v->is_object() : !v->is_array()))
        return carte ? carteVide() : vide();
    return *v;
}

} // namespace

DonneesOrg::DonneesOrg() : DonneesOrg(Json::object(), Json::object()) {}

DonneesOrg::DonneesOrg(Json bundle, Json org)
    : DonneesOrg(std::make_shared<const Json>(std::move(bundle)), std::move(org))
{
}

DonneesOrg::DonneesOrg(std::shared_ptr<const Json> bundle, Json org)
{
    auto e = std::make_shared<Etat>();
    static const auto vide = std::make_shared<const Json>(Json::object());
    e->bundle = bundle && bundle->is_object() ? std::move(bundle) : vide;
    e->org = org.is_object() ? std::move(org) : Json::object();
    const Json &ms = champ(*e->bundle, "m");
    e->membres.reserve(qsizetype(ms.size()));
    for (qsizetype i = 0; i < qsizetype(ms.size()); ++i)
        e->membres.insert(json::valeurTexte(ms[size_t(i)], "id"), i);
    m = std::move(e);
}

QCoro::Task<DonneesOrg> DonneesOrg::charger(Json org)
{
    auto lecture = Local::orgDonneesPartagees(json::texte(org, "id"));
    std::shared_ptr<const Json> b = co_await std::move(lecture);
    co_return DonneesOrg(std::move(b), std::move(org));
}

bool DonneesOrg::estVide() const { return m->bundle->empty(); }
const Json &DonneesOrg::org() const { return m->org; }
QString DonneesOrg::orgId() const { return json::texte(m->org, "id"); }
const Json &DonneesOrg::membres() const { return champ(*m->bundle, "m"); }
const Json &DonneesOrg::mouvements() const { return champ(*m->bundle, "mv"); }
const Json &DonneesOrg::tousMouvements() const { return champ(*m->bundle, "mvTous"); }
const Json &DonneesOrg::annulees() const { return champ(*m->bundle, "annulees"); }
const Json &DonneesOrg::credits() const { return champ(*m->bundle, "cr"); }
std::shared_ptr<const Json> DonneesOrg::credit(qsizetype i) const
{
    const Json &l = credits();
    if (i < 0 || i >= qsizetype(l.size()))
        return std::make_shared<const Json>(Json::object());
    // Shares ownership of the bundle, points at the row.
    return std::shared_ptr<const Json>(m, &l[size_t(i)]);
}
const Json &DonneesOrg::creditsEnAttente() const { return champ(*m->bundle, "crAttente"); }
const Json &DonneesOrg::ecritures() const { return champ(*m->bundle, "ecr"); }
const Json &DonneesOrg::clotures() const { return champ(*m->bundle, "clot"); }
const Json &DonneesOrg::totaux() const { return champ(*m->bundle, "tot", true); }
const Json &DonneesOrg::cfg() const { return champ(*m->bundle, "cfg", true); }
const Json &DonneesOrg::modules() const { return champ(*m->bundle, "mods"); }
const Json &DonneesOrg::fonds() const { return champ(*m->bundle, "fonds"); }
const Json &DonneesOrg::caisses() const { return champ(*m->bundle, "caisses"); }
const Json &DonneesOrg::comptages() const { return champ(*m->bundle, "cpt"); }
const Json &DonneesOrg::reunions() const { return champ(*m->bundle, "reun"); }
const Json &DonneesOrg::presences() const { return champ(*m->bundle, "pres"); }
const Json &DonneesOrg::recus() const { return champ(*m->bundle, "rec"); }
const Json &DonneesOrg::noms() const { return champ(*m->bundle, "noms", true); }
const Json &DonneesOrg::equipe() const { return champ(*m->bundle, "equipe"); }
const Json &DonneesOrg::roles() const { return champ(*m->bundle, "roles"); }
const Json &DonneesOrg::bundle() const { return *m->bundle; }

bool DonneesOrg::aModule(const QString &code) const
{
    return horsligne::aModule(*m->bundle, code);
}

const Json *DonneesOrg::membre(const QString &id) const
{
    const auto it = m->membres.constFind(id);
    if (it == m->membres.cend())
        return nullptr;
    return &membres()[size_t(*it)];
}

double DonneesOrg::epargneDe(const QString &membreId) const
{
    const Json *v = json::trouver(totaux(), u8(membreId));
    return v && v->is_number() ? v->get<double>() : 0.0;
}
