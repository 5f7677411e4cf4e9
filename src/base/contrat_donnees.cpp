#include "base/contrat_donnees.h"

#include "base/bornes_textes.h"
#include "base/nombres.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace contrat {

namespace {

using G = Genre;

// --- The declarations --------------------------------------------------------

constexpr Colonne kMouvements[] = {
    {"id", G::Id, false},
    {"organisation_id", G::Id, false, "organisations"},
    {"membre_id", G::Id, true, "membres"},
    {"credit_id", G::Id, true, "credits"},
    {"reunion_id", G::Id, true, "reunions"},
    {"fonds_id", G::Id, true, "fonds"},
    {"caisse_id", G::Id, true, "caisses"},
    {"transfert_id", G::Id},
    {"type", G::Texte, false, {}, bornes_textes::kBorneCode},
    {"devise_code", G::Texte, false, {}, bornes_textes::kBorneCode},
    {"montant", G::Nombre, false},
    {"date_mouvement", G::Date},
    {"details", G::Carte},
    {"cree_par", G::Id},
    {"cree_le", G::Date},
};

constexpr Colonne kPresences[] = {
    {"id", G::Id, false},
    {"reunion_id", G::Id, false, "reunions"},
    {"membre_id", G::Id, false, "membres"},
    {"present", G::Booleen},
    {"statut", G::Texte, true, {}, bornes_textes::kBorneCode},
    {"cree_le", G::Date},
};

constexpr Table kTables[] = {
    {.nom = "mouvements", .colonnes = kMouvements, .jourCloture = "date_mouvement"},
    {.nom = "presences", .colonnes = kPresences, .parent = "reunion_id", .supprimer = Membres},
};

constexpr Procedure kProcedures[] = {
    {.nom = "", .parametres = {}},
};

// The reference columns of each table, worked out once from the columns.
struct Liens
{
    std::string_view table;
    std::vector<Reference> references;
};

const std::vector<Liens> &liens()
{
    static const std::vector<Liens> r = [] {
        std::vector<Liens> l;
        for (const Table &t : kTables) {
            Liens x{t.nom, {}};
            for (const Colonne &c : t.colonnes)
                if (!c.reference.empty() && c.nom != "organisation_id")
                    x.references.push_back(Reference{c.nom, c.reference});
            l.push_back(std::move(x));
        }
        return l;
    }();
    return r;
}

// --- Reading a value -----------------------------------------------------------

bool nombreLisible(const Json &v)
{
    const double x = v.get<double>();
    return std::isfinite(x) && std::fabs(x) <= nombres::lisibleMax;
}

// A calendar day AAAA-MM-JJ, alone or followed by a time.
bool dateLisible(std::string_view t)
{
    if (t.size() < 10 || (t.size() > 10 && t[10] != 'T' && t[10] != ' '))
        return false;
    return QDate::fromString(QString::fromLatin1(t.data(), 10), Qt::ISODate).isValid();
}

int borneTexte(const Colonne &c)
{
    if (c.borne > 0)
        return c.borne;
    switch (c.genre) {
    case G::Id:
    case G::Date:
        return bornes_textes::kBorneCode;
    default:
        return bornes_textes::borneDe(c.nom).value_or(bornes_textes::kBorneTexteLong);
    }
}

// The sentence refusing one cell of a declared column.
std::optional<QString> refusCellule(const Colonne &c, const Json &v)
{
    if (v.is_null())
        return c.videPermis ? std::nullopt : std::optional<QString>(messageVide(c.nom));
    bool bonGenre = false;
    switch (c.genre) {
    case G::Nombre:
        bonGenre = v.is_number();
        break;
    case G::Texte:
        bonGenre = v.is_string();
        break;
    case G::Booleen:
        bonGenre = v.is_boolean();
        break;
    case G::Date:
        bonGenre = v.is_string() && dateLisible(v.get_ref<const std::string &>());
        break;
    case G::Id:
        bonGenre = v.is_string() && !v.get_ref<const std::string &>().empty();
        break;
    case G::Carte:
        bonGenre = v.is_object();
        break;
    case G::Liste:
        bonGenre = v.is_array();
        break;
    }
    if (!bonGenre)
        return messageGenre(c.nom, c.genre);
    if (bornes_textes::contientNul(v))
        return bornes_textes::messageCaractereNul();
    if (v.is_number())
        return nombreLisible(v) ? std::nullopt : std::optional<QString>(bornes_textes::messageNombreTropGrand());
    if (v.is_string()) {
        const int borne = borneTexte(c);
        if (bornes_textes::caracteresUtf8(v.get_ref<const std::string &>()) > borne)
            return bornes_textes::messageTexteTropLong(borne);
        return std::nullopt;
    }
    if (const std::optional<int> b = bornes_textes::borneDepassee(c.nom, v))
        return bornes_textes::messageTexteTropLong(*b);
    if (!bornes_textes::nombresLisibles(v))
        return bornes_textes::messageNombreTropGrand();
    return std::nullopt;
}

QString texte(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Characters a JSON text writes for a string's content.
qsizetype tailleChaine(const std::string &s)
{
    qsizetype n = 2;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t')
            n += 2;
        else if (u < 0x20)
            n += 6;
        else
            ++n;
    }
    return n;
}

} // namespace

std::span<const Table> tables()
{
    return kTables;
}

const Table *table(std::string_view nom)
{
    for (const Table &t : kTables)
        if (t.nom == nom)
            return &t;
    return nullptr;
}

const Colonne *colonne(const Table &t, std::string_view nom)
{
    for (const Colonne &c : t.colonnes)
        if (c.nom == nom)
            return &c;
    return nullptr;
}

std::string_view colonneJour(std::string_view nom)
{
    const Table *t = table(nom);
    return t ? t->jourCloture : std::string_view();
}

std::span<const Reference> references(std::string_view nom)
{
    for (const Liens &l : liens())
        if (l.table == nom)
            return l.references;
    return {};
}

std::optional<Reference> parent(std::string_view nom)
{
    const Table *t = table(nom);
    if (!t || t->parent.empty())
        return std::nullopt;
    const Colonne *c = colonne(*t, t->parent);
    return c ? std::optional<Reference>(Reference{c->nom, c->reference}) : std::nullopt;
}

qsizetype tailleJson(const Json &racine)
{
    qsizetype n = 0;
    std::vector<const Json *> pile{&racine};
    while (!pile.empty()) {
        const Json *v = pile.back();
        pile.pop_back();
        if (v->is_object()) {
            n += 2 + (v->empty() ? 0 : qsizetype(v->size()) - 1); // braces, commas
            for (auto it = v->begin(); it != v->end(); ++it) {
                n += tailleChaine(it.key()) + 1; // key and colon
                pile.push_back(&it.value());
            }
        } else if (v->is_array()) {
            n += 2 + (v->empty() ? 0 : qsizetype(v->size()) - 1);
            for (const Json &e : *v)
                pile.push_back(&e);
        } else if (v->is_string()) {
            n += tailleChaine(v->get_ref<const std::string &>());
        } else {
            n += qsizetype(v->dump().size());
        }
    }
    return n;
}

int profondeur(const Json &racine)
{
    int max = 0;
    std::vector<std::pair<const Json *, int>> pile{{&racine, 0}};
    while (!pile.empty()) {
        const auto [v, p] = pile.back();
        pile.pop_back();
        if (!v->is_structured())
            continue;
        max = std::max(max, p + 1);
        for (const Json &e : *v)
            if (e.is_structured())
                pile.emplace_back(&e, p + 1);
    }
    return max;
}

int profondeurBrute(std::string_view texte, int limite)
{
    int p = 0;
    int max = 0;
    bool chaine = false;
    bool echappe = false;
    for (const char c : texte) {
        if (chaine) {
            if (echappe)
                echappe = false;
            else if (c == '\\')
                echappe = true;
            else if (c == '"')
                chaine = false;
            continue;
        }
        if (c == '"') {
            chaine = true;
        } else if (c == '[' || c == '{') {
            max = std::max(max, ++p);
            if (max > limite)
                return max;
        } else if (c == ']' || c == '}') {
            --p;
        }
    }
    return max;
}

std::optional<QString> refusLigne(std::string_view nom, const Json &ligne, const Json *avant)
{
    const Table *t = table(nom);
    if (!t)
        return messageTableInconnue(nom);
    if (profondeur(ligne) > kProfondeur)
        return messageProfondeur();
    if (!ligne.is_object())
        return QStringLiteral("Ligne illisible dans la table %1 : une ligne est une carte de colonnes.").arg(texte(nom));
    const int taille = t->taille > 0 ? t->taille : kTailleLigne;
    if (tailleJson(ligne) > taille)
        return messageTaille(taille);
    for (auto it = ligne.begin(); it != ligne.end(); ++it) {
        const Colonne *c = colonne(*t, it.key());
        if (!c)
            return messageColonneInconnue(nom, it.key());
        if (avant && avant->is_object()) {
            const auto a = avant->find(it.key());
            if (a != avant->end() && *a == it.value())
                continue;
        }
        if (std::optional<QString> r = refusCellule(*c, it.value()))
            return r;
    }
    if (!avant)
        for (const Colonne &c : t->colonnes)
            if (!c.videPermis && !ligne.contains(c.nom))
                return messageVide(c.nom);
    return std::nullopt;
}

std::span<const Procedure> procedures()
{
    return kProcedures;
}

std::optional<QString> refusParametres(std::string_view procedure, const Json &parametres)
{
    if (profondeur(parametres) > kProfondeur)
        return messageProfondeur();
    if (std::optional<QString> r = bornes_textes::refusParametres(parametres))
        return r;
    if (!parametres.is_object())
        return std::nullopt;
    for (const Procedure &p : kProcedures) {
        if (p.nom != procedure)
            continue;
        for (const Colonne &c : p.parametres) {
            const auto it = parametres.find(c.nom);
            if (it == parametres.end())
                continue;
            if (std::optional<QString> r = refusCellule(c, *it))
                return r;
        }
    }
    return std::nullopt;
}

QString messageTableInconnue(std::string_view table)
{
    return QStringLiteral("Table inconnue : %1.").arg(texte(table));
}

QString messageColonneInconnue(std::string_view table, std::string_view colonne)
{
    if (table == "mouvements")
        return QStringLiteral("Colonne inconnue dans un mouvement : %1.").arg(texte(colonne));
    return QStringLiteral("Colonne inconnue dans la table %1 : %2.").arg(texte(table), texte(colonne));
}

QString messageGenre(std::string_view colonne, Genre genre)
{
    static const char *const kAttendus[] = {
        "un nombre",
        "un texte",
        "vrai ou faux",
        "une date (AAAA-MM-JJ)",
        "un identifiant",
        "une carte",
        "une liste",
    };
    return QStringLiteral("La colonne %1 attend %2.")
        .arg(texte(colonne), QString::fromUtf8(kAttendus[static_cast<int>(genre)]));
}

QString messageVide(std::string_view colonne)
{
    return QStringLiteral("La colonne %1 ne peut pas être vide.").arg(texte(colonne));
}

QString messageTaille(int octets)
{
    return QStringLiteral("Ligne trop grande : %1 Kio au plus.").arg(octets / 1024);
}

QString messageProfondeur()
{
    return QStringLiteral("Données trop imbriquées : %1 niveaux au plus.").arg(kProfondeur);
}

QString documentation()
{
    return {};
}

} // namespace contrat
