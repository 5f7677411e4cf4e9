#pragma once
// The one value type for rows, snapshots and queued operations.
// nlohmann::ordered_json keeps the keys of a map in insertion order and keeps
// integers apart from decimals (5000 stays 5000, 5000.0 stays 5000.0).
// The readers below are tolerant: a missing key or a value of the wrong type
// gives the caller's default, never an exception.

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

inline QString qs(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string u8(const QString &s)
{
    return s.toStdString();
}

namespace json {

// The value under key k of a map, or nullptr (not a map, key missing).
const Json *trouver(const Json &m, std::string_view k);
// The same value, or a null value: lets readers go down nested maps without
// checking each level.
const Json &champ(const Json &m, std::string_view k);

// Tolerant readers of a map's entries.
QString texte(const Json &m, std::string_view k, const QString &defaut = {});
double nombre(const Json &m, std::string_view k, double defaut = 0);
qint64 entier(const Json &m, std::string_view k, qint64 defaut = 0);
bool booleen(const Json &m, std::string_view k, bool defaut = false);
Json carte(const Json &m, std::string_view k); // a map, else an empty map
Json carteOuVide(const Json &v); // v when a map, else an empty map
Json liste(const Json &m, std::string_view k); // a list, else an empty list
bool estNul(const Json &m, std::string_view k); // missing or null

// Tolerant readers of a value itself.
QString commeTexte(const Json &v, const QString &defaut = {});
std::optional<double> commeNombre(const Json &v);
bool estEntier(const Json &v); // an integer number (not a decimal)

// The value as text the way it prints in a sentence: a text as it is, a
// number in its shortest form (decimals keep ".0"), true/false, "null" for
// null, the JSON text for maps and lists.
QString enTexte(const Json &v);
// The value of key k as enTexte gives it; empty when missing or null.
QString valeurTexte(const Json &m, std::string_view k);

// For passes over large lists, without copying: the text under key k viewed
// in place (empty when missing or not a text), and the list under key k (an
// empty list when missing or not a list).
std::string_view vue(const Json &m, std::string_view k);
const Json &listeOuVide(const Json &m, std::string_view k);

// Decode a JSON text; throws ErreurDecodage (core/erreurs.h) when it is not JSON.
Json decoder(const std::string &texte);
Json decoder(const QString &texte);
// The compact JSON text of a value (UTF-8, no escaping of non-ASCII).
std::string encoder(const Json &v);

Json objet(); // an empty map
Json tableau(); // an empty list

} // namespace json
