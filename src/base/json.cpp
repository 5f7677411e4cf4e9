#include "base/json.h"
#include "base/erreurs.h"

namespace json {

const Json *trouver(const Json &m, std::string_view k)
{
    if (!m.is_object())
        return nullptr;
    auto it = m.find(k);
    if (it == m.end())
        return nullptr;
    return &*it;
}

const Json &champ(const Json &m, std::string_view k)
{
    static const Json nul;
    const Json *v = trouver(m, k);
    return v ? *v : nul;
}

QString texte(const Json &m, std::string_view k, const QString &defaut)
{
    const Json *v = trouver(m, k);
    return v ? commeTexte(*v, defaut) : defaut;
}

double nombre(const Json &m, std::string_view k, double defaut)
{
    const Json *v = trouver(m, k);
    if (!v)
        return defaut;
    return commeNombre(*v).value_or(defaut);
}

qint64 entier(const Json &m, std::string_view k, qint64 defaut)
{
    const Json *v = trouver(m, k);
    if (!v)
        return defaut;
    if (v->is_number_integer())
        return v->get<qint64>();
    if (v->is_number_unsigned()) {
        auto u = v->get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? defaut : qint64(u);
    }
    return defaut;
}

bool booleen(const Json &m, std::string_view k, bool defaut)
{
    const Json *v = trouver(m, k);
    return (v && v->is_boolean()) ? v->get<bool>() : defaut;
}

Json carte(const Json &m, std::string_view k)
{
    const Json *v = trouver(m, k);
    return (v && v->is_object()) ? *v : Json::object();
}

Json liste(const Json &m, std::string_view k)
{
    const Json *v = trouver(m, k);
    return (v && v->is_array()) ? *v : Json::array();
}

bool estNul(const Json &m, std::string_view k)
{
    const Json *v = trouver(m, k);
    return !v || v->is_null();
}

QString commeTexte(const Json &v, const QString &defaut)
{
    return v.is_string() ? qs(v.get_ref<const std::string &>()) : defaut;
}

std::optional<double> commeNombre(const Json &v)
{
    if (v.is_number())
        return v.get<double>();
    return std::nullopt;
}

bool estEntier(const Json &v) { return v.is_number_integer() || v.is_number_unsigned(); }

QString valeurTexte(const Json &m, std::string_view k)
{
    const Json *v = trouver(m, k);
    return !v || v->is_null() ? QString() : enTexte(*v);
}

std::string_view vue(const Json &m, std::string_view k)
{
    const Json *v = trouver(m, k);
    return v && v->is_string() ? std::string_view(v->get_ref<const std::string &>()) : std::string_view();
}

const Json &listeOuVide(const Json &m, std::string_view k)
{
    static const Json vide = Json::array();
    const Json *l = trouver(m, k);
    return l && l->is_array() ? *l : vide;
}

QString enTexte(const Json &v)
{
    if (v.is_string())
        return qs(v.get_ref<const std::string &>());
    return qs(v.dump());
}

Json decoder(const std::string &texte)
{
    try {
        return Json::parse(texte);
    } catch (const Json::exception &e) {
        throw ErreurDecodage(QString::fromUtf8(e.what()));
    }
}

Json decoder(const QString &texte) { return decoder(texte.toStdString()); }

std::string encoder(const Json &v)
{
    // Invalid UTF-8 inside a text is replaced rather than making the write fail.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json objet() { return Json::object(); }
Json tableau() { return Json::array(); }

} // namespace json
