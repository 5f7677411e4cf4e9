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

namespace recevable {

namespace {

// The tables a reference may name: the copy holds their ids.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kReferences = {{
    {"caisse_id", "caisses"},
    {"credit_id", "credits"},
    {"membre_id", "membres"},
    {"fonds_id", "fonds"},
    {"reunion_id", "reunions"},
    {"tontine_id", "tontines"},
}};

bool estReferencee(std::string_view table)
{
    for (const auto &[colonne, cible] : kReferences)
        if (cible == table)
            return true;
    return false;
}

// Whether the rows under cle are inserted by the operation (a new row's id
// may be named by the rows after it), not a change of rows that exist.
bool insere(const operations::Type &t, const char *cle)
{
    const QString c = QString::fromLatin1(cle);
    return t.lignes.contains(c) || t.listes.contains(c) || t.facultatives.contains(c);
}

// An id as the copy keeps it: a text as it is, any other value as its JSON.
std::string texteId(const Json &v)
{
    return v.is_string() ? v.get_ref<const std::string &>() : v.dump();
}

// One row to judge: its table, its organisation and, for a movement
// without a day, the day it takes.
struct Ligne
{
    const Json *ligne;
    std::string_view table;
    QString org;
    Json jourParDefaut;
};

QString orgDe(const Json &ligne, const QString &orgOperation)
{
    const Json *o = json::trouver(ligne, "organisation_id");
    return o && o->is_string() ? qs(o->get_ref<const std::string &>()) : orgOperation;
}

// The rows of an operation, in the order the sync writes them.
std::vector<Ligne> lignesDe(const Json &op, const QString &aujourdhui)
{
    std::vector<Ligne> lignes;
    if (!op.is_object())
        return lignes;
    const std::string_view type = json::vue(op, "type");
    const QString org = json::texte(op, "org");
    // The day a movement without one takes: its meeting's, its loan's
    // grant day, else today's.
    Json defaut = u8(aujourdhui);
    if (type == "reunion" || type == "credit") {
        const Json &parent = json::champ(op, type == "reunion" ? "reunion" : "credit");
        const Json &jour = json::champ(parent, type == "reunion" ? "date_reunion" : "date_octroi");
        if (!jour.is_null())
            defaut = jour;
    }
    const operations::Type *t = operations::type(qs(std::string(type)));
    for (const operations::Ecrit &e : t ? t->ecrits : QList<operations::Ecrit>()) {
        // The organisation's own row (settings, name, a currency) holds no
        // day and names nothing.
        if (e.colonne)
            continue;
        const Json *v = json::trouver(op, e.cle);
        if (!v)
            continue;
        const auto ajouter = [&](const Json &l) {
            if (l.is_object())
                lignes.push_back(Ligne{&l, e.table, orgDe(l, org), defaut});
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

// The rows the operation inserts into a table that references name.
void ajouterNouvelles(const Json &op, const std::vector<Ligne> &lignes,
    QHash<QString, std::map<std::string, Ids, std::less<>>> &nouvelles)
{
    const operations::Type *t = operations::type(qs(std::string(json::vue(op, "type"))));
    if (!t)
        return;
    for (const Ligne &l : lignes) {
        if (!estReferencee(l.table))
            continue;
        bool nouvelle = false;
        for (const operations::Ecrit &e : t->ecrits)
            if (e.table == l.table && insere(*t, e.cle))
                nouvelle = true;
        const Json *id = json::trouver(*l.ligne, "id");
        if (nouvelle && id && !id->is_null())
            nouvelles[l.org][std::string(l.table)].insert(texteId(*id));
    }
}

} // namespace

std::optional<QString> refus(const Json &operations, const Copies &copies, const QDate &aujourdhui)
{
    if (!operations.is_array())
        return std::nullopt;
    const QString jour = aujourdhui.toString(Qt::ISODate);
    // Rows inserted by the operations judged so far, with the current one:
    // a meeting and its movements, a loan and its disbursement, a member
    // and his first savings queued together.
    QHash<QString, std::map<std::string, Ids, std::less<>>> nouvelles;
    for (const Json &op : operations) {
        const std::vector<Ligne> lignes = lignesDe(op, jour);
        ajouterNouvelles(op, lignes, nouvelles);
        for (const Ligne &l : lignes) {
            const Copie *copie = copies ? copies(l.org) : nullptr;
            if (!copie)
                continue;
            if (const std::string_view colonne = contrat::colonneJour(l.table); !colonne.empty() && copie->cloture) {
                const Json *v = json::trouver(*l.ligne, colonne);
                const Json &valeur = v && !v->is_null() ? *v : l.jourParDefaut;
                const std::optional<QDate> d = periode_locale::jourEcrit(valeur);
                if (!d || *d <= *copie->cloture)
                    return periode_locale::phrase(*copie->cloture);
            }
            for (const auto &[colonne, cible] : kReferences) {
                const Json *v = json::trouver(*l.ligne, colonne);
                if (!v || v->is_null())
                    continue;
                const auto tenue = copie->ids.find(cible);
                if (tenue == copie->ids.end() || !tenue->second)
                    continue;
                const std::string id = texteId(*v);
                if (tenue->second->count(id))
                    continue;
                const auto n = nouvelles.constFind(l.org);
                if (n != nouvelles.cend()) {
                    const auto t = n->find(cible);
                    if (t != n->end() && t->second.count(id))
                        continue;
                }
                return contrat::messageReference(colonne);
            }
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

} // namespace

Copie copieDe(const DonneesAssemblees &bundle, const Json &instantane, const Json &fondsBailleurs)
{
    const Json &b = bundle.carte();
    Copie c;
    c.cloture = periode_locale::fin(b);
    // Kept with the bundle: every gesture of a page asks the same one.
    const auto ids = [&](std::string_view nom, std::initializer_list<std::string_view> cles) {
        return std::static_pointer_cast<const Ids>(bundle.memo(nom, std::string(), [&]() {
            std::vector<const Json *> listes;
            for (std::string_view cle : cles)
                listes.push_back(json::trouver(b, cle));
            return std::shared_ptr<const void>(idsDe(listes));
        }));
    };
    const auto tenue = [&instantane](std::string_view cle) {
        const Json *l = json::trouver(instantane, cle);
        return l && l->is_array();
    };
    if (tenue("m"))
        c.ids["membres"] = ids("recevable.membres", {"m"});
    if (tenue("cr"))
        c.ids["credits"] = ids("recevable.credits", {"cr", "crAttente"});
    if (tenue("caisses"))
        c.ids["caisses"] = ids("recevable.caisses", {"caisses"});
    if (tenue("reun"))
        c.ids["reunions"] = ids("recevable.reunions", {"reun"});
    // A fund is one of the organisation's, or the one a donor's row makes:
    // told only when both are stored.
    if (tenue("fonds") && fondsBailleurs.is_array()) {
        auto f = std::make_shared<Ids>(*ids("recevable.fonds", {"fonds"}));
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
