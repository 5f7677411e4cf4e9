#include "core/file_recevable.h"

#include "base/contrat_donnees.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/donnees_org.h"
#include "core/horsligne_interne.h"
#include "core/operations.h"
#include "core/periode_locale.h"

#include <QHash>

#include <array>
#include <span>

namespace recevable {

namespace {

// An id as the copy keeps it: a text as it is, any other value as its JSON.
std::string texteId(const Json &v)
{
    return v.is_string() ? v.get_ref<const std::string &>() : v.dump();
}

// Whether the rows under cle are inserted by the operation (a new row's id
// may be named by the rows after it), not a change of rows that exist.
bool insere(const operations::Type &t, const char *cle)
{
    const QString c = QString::fromLatin1(cle);
    return t.lignes.contains(c) || t.listes.contains(c) || t.facultatives.contains(c);
}

// One row to judge: its table, its organisation, for a row without its
// day the day it takes and, for a change of a row that exists, its id.
struct Ligne
{
    const Json *ligne;
    std::string_view table;
    QString org;
    Json jourParDefaut;
    Json id = {};
    bool nouvelle = false;
    // A row made from the operation (a settle's status), kept alive here.
    std::shared_ptr<const Json> faite = {};
};

QString orgDe(const Json &ligne, const QString &orgOperation)
{
    const Json *o = json::trouver(ligne, "organisation_id");
    return o && o->is_string() ? qs(o->get_ref<const std::string &>()) : orgOperation;
}

// The day a row of the operation without its own takes: that of the first
// single row it inserts carrying its table's day (a meeting's movements
// take the meeting's, a disbursement its loan's grant day), else today's.
Json jourParDefaut(const operations::Type &t, const Json &op, const QString &aujourdhui)
{
    for (const operations::Ecrit &e : t.ecrits) {
        const std::string_view colonne = contrat::colonneJour(e.table);
        if (colonne.empty() || e.colonne || !t.lignes.contains(QString::fromLatin1(e.cle)))
            continue;
        const Json &jour = json::champ(json::champ(op, e.cle), colonne);
        if (!jour.is_null())
            return jour;
    }
    return u8(aujourdhui);
}

// The rows of an operation, in the order the sync writes them.
std::vector<Ligne> lignesDe(const Json &op, const QString &aujourdhui)
{
    std::vector<Ligne> lignes;
    if (!op.is_object())
        return lignes;
    const std::string_view type = json::vue(op, "type");
    const QString org = json::texte(op, "org");
    const operations::Type *t = operations::type(qs(std::string(type)));
    if (!t)
        return lignes;
    const Json defaut = jourParDefaut(*t, op, aujourdhui);
    for (const operations::Ecrit &e : t->ecrits) {
        // The organisation's own row (settings, a currency) holds no day
        // and names nothing.
        if (e.colonne)
            continue;
        const Json id = e.id ? json::champ(op, e.id) : Json();
        if (e.faire) {
            auto faite = std::make_shared<const Json>(operations::ligneEcrite(e, op));
            if (faite->is_object())
                lignes.push_back(Ligne{faite.get(), e.table, org, defaut, id, false, faite});
            continue;
        }
        const Json *v = json::trouver(op, e.cle);
        if (!v)
            continue;
        const bool nouvelle = insere(*t, e.cle);
        const auto ajouter = [&](const Json &l) {
            if (l.is_object())
                lignes.push_back(Ligne{&l, e.table, orgDe(l, org), defaut, id, nouvelle});
        };
        if (v->is_array())
            for (const Json &l : *v)
                ajouter(l);
        else
            ajouter(*v);
    }
    // An approval request's movements are written when it is approved:
    // today at the earliest, on a day the closing may have reached.
    if (type == "validation")
        for (const Json &l : json::listeOuVide(json::champ(op, "validation"), "contenu"))
            if (l.is_object())
                lignes.push_back(Ligne{&l, "mouvements", orgDe(l, org), Json(u8(aujourdhui))});
    return lignes;
}

// The rows inserted by the operations judged so far, by organisation,
// table and id: a meeting and its movements, a loan and its disbursement,
// a member and his first savings queued together.
using Nouvelles = QHash<QString, std::map<std::string, std::unordered_map<std::string, const Json *>, std::less<>>>;

const Json *nouvelle(const Nouvelles &n, const QString &org, std::string_view table, const std::string &id)
{
    const auto o = n.constFind(org);
    if (o == n.cend())
        return nullptr;
    const auto t = o->find(table);
    if (t == o->end())
        return nullptr;
    const auto l = t->second.find(id);
    return l == t->second.end() ? nullptr : l->second;
}

const Json *tenue(const Copie &copie, std::string_view table, const std::string &id)
{
    const auto t = copie.lignes.find(table);
    if (t == copie.lignes.end() || !t->second)
        return nullptr;
    const auto l = t->second->find(id);
    return l == t->second->end() ? nullptr : &l->second;
}

bool clos(const Json &jour, const QDate &cloture)
{
    const std::optional<QDate> d = periode_locale::jourEcrit(jour);
    return d && *d <= cloture;
}

// Whether a schedule ({"lignes": [{"date": …}, …]}) holds a line the
// closing reached.
bool ligneClose(const Json &echeancier, const QDate &cloture)
{
    for (const Json &l : json::listeOuVide(echeancier, "lignes"))
        if (l.is_object() && clos(json::champ(l, "date"), cloture))
            return true;
    return false;
}

QString phraseFigee(const QDate &cloture, std::string_view colonne)
{
    return QStringLiteral("La période jusqu'au %1 est clôturée et tient une échéance de ce crédit : %2 ne change "
                          "plus. Demande au propriétaire de rouvrir la période.")
        .arg(cloture.toString(QStringLiteral("dd/MM/yyyy")), qs(std::string(colonne)));
}

std::optional<QString> refusLigneCopie(const Ligne &l, const Copie &copie, const Nouvelles &nouvelles)
{
    const Json &ligne = *l.ligne;
    if (copie.cloture) {
        // Its own day: a change names only the cells it changes, so a day
        // it does not give is not judged.
        if (const std::string_view colonne = contrat::colonneJour(l.table); !colonne.empty()) {
            const Json *v = json::trouver(ligne, colonne);
            const bool donne = v && !v->is_null();
            if (donne || l.id.is_null()) {
                const std::optional<QDate> d = periode_locale::jourEcrit(donne ? *v : l.jourParDefaut);
                if (!d || *d <= *copie.cloture)
                    return periode_locale::phrase(*copie.cloture);
            }
        }
        // Its parent's day: presences added to a closed meeting.
        if (const std::optional<contrat::Reference> p = contrat::parent(l.table))
            if (const std::optional<contrat::Reference> jour = contrat::jourParent(l.table)) {
                const Json *pid = json::trouver(ligne, p->colonne);
                const std::string id = pid && !pid->is_null() ? texteId(*pid) : std::string();
                const Json *parent = id.empty() ? nullptr : nouvelle(nouvelles, l.org, jour->table, id);
                if (!parent && !id.empty())
                    parent = tenue(copie, jour->table, id);
                if (parent && clos(json::champ(*parent, jour->colonne), *copie.cloture))
                    return periode_locale::phrase(*copie.cloture);
            }
        // A change of a row whose schedule the closing reached keeps the
        // columns it freezes.
        if (const contrat::Table *t = contrat::table(l.table); t && !t->echeancier.empty() && !l.id.is_null()) {
            const Json *avant = tenue(copie, l.table, texteId(l.id));
            if (avant && ligneClose(json::champ(*avant, t->echeancier), *copie.cloture))
                for (const std::string_view f : t->figees) {
                    const Json *v = json::trouver(ligne, f);
                    const Json *tenueAvant = json::trouver(*avant, f);
                    if (v && tenueAvant && *v != *tenueAvant)
                        return phraseFigee(*copie.cloture, f);
                }
        }
    }
    // Every declared reference, against the rows the copy holds.
    for (const contrat::Reference &r : contrat::references(l.table)) {
        const Json *v = json::trouver(ligne, r.colonne);
        if (!v || v->is_null())
            continue;
        // A table the copy does not keep (a donor, a manual entry, a
        // team, a tontine cycle…) cannot be judged here: the row passes
        // and the server judges it.
        const auto ids = copie.ids.find(r.table);
        if (ids == copie.ids.end() || !ids->second)
            continue;
        const std::string id = texteId(*v);
        if (ids->second->count(id) || nouvelle(nouvelles, l.org, r.table, id))
            continue;
        return contrat::messageReference(r.colonne);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> refus(const Json &operations, const Copies &copies, const QDate &aujourdhui)
{
    if (!operations.is_array())
        return std::nullopt;
    const QString jour = aujourdhui.toString(Qt::ISODate);
    Nouvelles nouvelles;
    for (const Json &op : operations) {
        const std::vector<Ligne> lignes = lignesDe(op, jour);
        for (const Ligne &l : lignes)
            if (l.nouvelle)
                if (const Json *id = json::trouver(*l.ligne, "id"); id && !id->is_null())
                    nouvelles[l.org][std::string(l.table)].emplace(texteId(*id), l.ligne);
        for (const Ligne &l : lignes) {
            const Copie *copie = copies ? copies(l.org) : nullptr;
            if (!copie)
                continue;
            if (std::optional<QString> r = refusLigneCopie(l, *copie, nouvelles))
                return r;
        }
    }
    return std::nullopt;
}

namespace {

std::shared_ptr<const Ids> idsDe(const std::vector<const Json *> &listes)
{
    auto ids = std::make_shared<Ids>();
    for (const Json *l : listes)
        if (l && l->is_array())
            for (const Json &r : *l)
                if (const Json *id = r.is_object() ? json::trouver(r, "id") : nullptr; id && !id->is_null())
                    ids->insert(texteId(*id));
    return ids;
}

// The columns a rule reads of a table's rows held: its day when it is a
// parent's table, its schedule and what the schedule freezes.
std::vector<std::string_view> colonnesLues(std::string_view table)
{
    std::vector<std::string_view> c;
    for (const contrat::Table &t : contrat::tables())
        if (const std::optional<contrat::Reference> jour = contrat::jourParent(t.nom); jour && jour->table == table)
            c.push_back(jour->colonne);
    if (const contrat::Table *t = contrat::table(table); t && !t->echeancier.empty()) {
        c.push_back(t->echeancier);
        c.insert(c.end(), t->figees.begin(), t->figees.end());
    }
    return c;
}

std::shared_ptr<const Lignes> lignesDe(
    const std::vector<const Json *> &listes, std::span<const std::string_view> colonnes)
{
    auto lignes = std::make_shared<Lignes>();
    for (const Json *l : listes)
        if (l && l->is_array())
            for (const Json &r : *l) {
                const Json *id = r.is_object() ? json::trouver(r, "id") : nullptr;
                if (!id || id->is_null())
                    continue;
                Json gardee = Json::object();
                for (const std::string_view c : colonnes)
                    if (const Json *v = json::trouver(r, c))
                        gardee[std::string(c)] = *v;
                lignes->emplace(texteId(*id), std::move(gardee));
            }
    return lignes;
}

// The bundle's lists holding each table's rows.
struct Liste
{
    std::string_view table;
    std::array<std::string_view, 2> cles;
};

} // namespace

Copie copieDe(const DonneesAssemblees &bundle, const Json &instantane, const Json &fondsBailleurs)
{
    const Json &b = bundle.carte();
    Copie c;
    c.cloture = periode_locale::fin(b);
    const auto listes = [&b](std::span<const std::string_view> cles) {
        std::vector<const Json *> l;
        for (std::string_view cle : cles)
            if (!cle.empty())
                l.push_back(json::trouver(b, cle));
        return l;
    };
    const auto tenueDans = [&instantane](std::string_view cle) {
        const Json *l = json::trouver(instantane, cle);
        return l && l->is_array();
    };
    static const Liste kListes[] = {
        {"membres", {"m"}},
        {"credits", {"cr", "crAttente"}},
        {"caisses", {"caisses"}},
        {"reunions", {"reun"}},
    };
    for (const Liste &l : kListes) {
        if (!tenueDans(l.cles[0]))
            continue;
        const std::string table(l.table);
        // Kept with the bundle: every gesture of a page asks the same one.
        c.ids[table] = std::static_pointer_cast<const Ids>(bundle.memo("recevable.ids." + table, std::string(),
            [&]() { return std::shared_ptr<const void>(idsDe(listes(l.cles))); }));
        const std::vector<std::string_view> colonnes = colonnesLues(l.table);
        if (!colonnes.empty())
            c.lignes[table] = std::static_pointer_cast<const Lignes>(bundle.memo("recevable.lignes." + table,
                std::string(), [&]() { return std::shared_ptr<const void>(lignesDe(listes(l.cles), colonnes)); }));
    }
    // A fund is one of the organisation's, or the one a donor's row makes
    // (contrat::cibles): told only when both are stored.
    if (tenueDans("fonds") && fondsBailleurs.is_array()) {
        static constexpr std::string_view kFonds[] = {"fonds"};
        auto f = std::make_shared<Ids>(*idsDe(listes(kFonds)));
        for (const Json &d : fondsBailleurs)
            if (const Json *id = d.is_object() ? json::trouver(d, "fonds_id") : nullptr; id && !id->is_null())
                f->insert(texteId(*id));
        c.ids["fonds"] = std::move(f);
    }
    return c;
}

void exiger(const Json &operations)
{
    if (!operations.is_array() || operations.empty())
        return;
    // Each organisation's copy read once for the batch; the bundle is the
    // one the pages share (built again only when the queue changed).
    std::map<QString, std::optional<Copie>> lues;
    const Copies copies = [&lues](const QString &org) -> const Copie * {
        auto it = lues.find(org);
        if (it == lues.end()) {
            std::optional<Copie> c;
            JsonPtr instantane;
            if (const auto bundle = horsligne::interne::bundleStocke(org, instantane)) {
                const JsonPtr bailleurs = horsligne::interne::enMemoire(QStringLiteral("bailleurs_") + org);
                c = copieDe(*bundle, *instantane, bailleurs ? *bailleurs : Json());
            }
            it = lues.emplace(org, std::move(c)).first;
        }
        return it->second ? &*it->second : nullptr;
    };
    if (const std::optional<QString> r = refus(operations, copies, Horloge::maintenant().date()))
        throw Refus(*r);
}

} // namespace recevable
