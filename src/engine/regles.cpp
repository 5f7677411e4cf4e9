/*
 * Turns an organisation's loosely typed configuration into settings with defaults, and totals its
 * movements into fines owed and shares held. Each settings type is built by its de function, where
 * a missing or badly typed value falls back instead of failing, and versJson writes it back under
 * the keys de reads. Numbers that may be typed as text pass through _i and _d, while nombreEntier
 * accepts real numbers only. The totals walk the movements once, sum per member beside the result,
 * then build the result map at the end. Nothing is kept between calls except constant tables.
 */
#include "engine/regles.h"

#include "engine/credits.h"

#include <QHash>
#include <algorithm>
#include <unordered_map>
#include <vector>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace {

QString S(const char16_t *t)
{
    return QString::fromUtf16(t);
}

using json::champ;

// A sub-map of the configuration, or an empty map.
const Json &sousCarte(const Json &cfg, std::string_view cle)
{
    // Static, because the function returns a reference that must outlive the call.
    static const Json vide = Json::object();
    const Json &v = champ(cfg, cle);
    // A list or a text under the key counts as an empty map, so the caller's defaults apply to
    // each setting.
    return v.is_object() ? v : vide;
}

// The text form of a value: a text as it is, null as the empty text.
QString texteDeRegles(Valeur v)
{
    if (v.is_null())
        return {};
    return json::enTexte(v);
}

// The value as text, or the fallback when it is absent or null.
QString texteOu(const Json &m, std::string_view cle, const QString &sinon)
{
    const Json &v = champ(m, cle);
    return v.is_null() ? sinon : json::enTexte(v);
}

// The integer part of a number, when it fits in 64 bits.
std::optional<qint64> partieEntiere(double v)
{
    const double t = std::trunc(v);
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too. The
    // upper bound is strict because 2^63 itself does not fit in a qint64; converting an
    // out-of-range double would be undefined.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        return std::nullopt;
    return qint64(t);
}

// A decimal loses its fraction (2.9 gives 2, -2.9 gives -2). A text gives none, even "3": only _i
// reads integers from texts.
std::optional<qint64> nombreEntier(Valeur v)
{
    if (json::estEntier(v))
        return v.commeEntier();
    if (v.is_number_float())
        return partieEntiere(*json::commeNombre(v));
    return std::nullopt;
}

bool estVrai(Valeur v)
{
    return v.vrai();
}

// A share count held in details.parts, when it is a number.
std::optional<qint64> partsDe(Valeur mouvement)
{
    return regles::partsDesDetails(champ(mouvement, "details"));
}

double montantDeRegles(Valeur mouvement)
{
    return json::nombre(mouvement, "montant", 0);
}

// Compares without converting: the number 7 does not equal the text "7", unlike comparisons made
// after json::enTexte.
bool egalTexte(Valeur v, const QString &t)
{
    const std::string_view s = v.vue();
    return v.is_string() && QString::fromUtf8(s.data(), qsizetype(s.size())) == t;
}

} // namespace

std::optional<qint64> regles::partsDesDetails(Valeur details)
{
    if (!details.is_object())
        return std::nullopt;
    const Valeur p = champ(details, "parts");
    if (!p.is_number())
        return std::nullopt;
    // A number too large for 64 bits gives 0 rather than none. The difference matters to callers:
    // none sends the movement to the amounts, 0 keeps it among the share counts.
    return nombreEntier(p).value_or(0);
}

// Rounds down, not towards zero: at 1000 a share, 2500 gives 2 and -500 gives -1. A zero valeur
// gives an infinity or NaN, which ends as 0.
qint64 regles::partsEntieres(double total, double valeur)
{
    return partieEntiere(std::floor(total / valeur)).value_or(0);
}

// ---- ConfigParts

ConfigParts ConfigParts::de(const Json &cfg)
{
    const Json &p = champ(cfg, "parts");
    if (!p.is_object())
        return {};
    ConfigParts c;
    // The defaults given here repeat those of the struct, which serve when "parts" is no map at
    // all; both places must change together.
    c.min = regles::_i(champ(p, "min"), 1);
    c.max = regles::_i(champ(p, "max"), 5);
    c.actif = estVrai(champ(p, "actif"));
    c.valeur = regles::_d(champ(p, "valeur"));
    // The bounds are put in order, minimum first, since the maximum is then compared with the
    // corrected minimum. A minimum of 8 with no maximum reads 5, then becomes 8, so min <= max
    // holds for what de returns.
    if (c.min < 0)
        c.min = 0;
    if (c.max < c.min)
        c.max = c.min;
    return c;
}

Json ConfigParts::versJson() const
{
    Json j = Json::object();
    j["actif"] = actif;
    j["valeur"] = valeur;
    j["min"] = min;
    j["max"] = max;
    return j;
}

// ---- ConfigGroupe

ConfigGroupe ConfigGroupe::de(const Json &cfg, const QString &typeCode)
{
    // The type code only chooses the defaults: "avec" gets 25 members and a multiple of 3, others
    // get 0. A number present in the configuration wins for either type, including an explicit 0.
    const bool avec = typeCode == u"avec";
    const Json &g = sousCarte(cfg, "regles_groupe");
    ConfigGroupe c;
    c.membresMax = nombreEntier(champ(g, "membres_max")).value_or(avec ? 25 : 0);
    c.partsCycleMax = nombreEntier(champ(g, "parts_cycle_max")).value_or(0);
    const Json &m = champ(g, "credit_multiple");
    // Only a real number is taken; the text "2" falls back to the default, as it does for the two
    // limits above.
    c.creditMultiple = m.is_number() ? m.get<double>() : (avec ? 3.0 : 0.0);
    c.interetMode = texteOu(g, "interet_mode", QStringLiteral("fin"));
    return c;
}

Json ConfigGroupe::versJson() const
{
    Json j = Json::object();
    j["membres_max"] = membresMax;
    j["parts_cycle_max"] = partsCycleMax;
    j["credit_multiple"] = creditMultiple;
    j["interet_mode"] = u8(interetMode);
    return j;
}

// ---- ConfigRetard

const ConfigRetard::Libelles &ConfigRetard::modes()
{
    static const Libelles l = {
        {S(u"pourcentage"), S(u"Pourcentage")}, {S(u"fixe"), S(u"Montant fixe")}, {S(u"aucune"), S(u"Aucune")}};
    return l;
}

const ConfigRetard::Libelles &ConfigRetard::bases()
{
    static const Libelles l = {{S(u"reste_echeance"), S(u"Capital + intérêt restant dû à l'échéance")},
        {S(u"initial"), S(u"Capital + intérêt du crédit (montant initial)")}};
    return l;
}

namespace {
// The comparison is exact, case included. A code outside the list is replaced by the fallback, so
// mode and base hold a listed code after reading.
QString codeAccepte(const Json &v, const ConfigRetard::Libelles &l, const QString &sinon)
{
    for (const auto &entree : l)
        if (egalTexte(v, entree.first))
            return entree.first;
    return sinon;
}
} // namespace

ConfigRetard ConfigRetard::de(const Json &cfg)
{
    const Json &r = champ(cfg, "retard_credit");
    if (!r.is_object())
        return {};
    ConfigRetard c;
    const Json &ti = champ(r, "taux_interet");
    // No rate and a zero rate are different: null or "" leaves tauxInteret empty, while 0 or "0"
    // sets it to 0. A text that is no number also sets 0, through _d.
    if (!ti.is_null() && !texteDeRegles(ti).isEmpty())
        c.tauxInteret = regles::_d(ti);
    c.mode = codeAccepte(champ(r, "mode"), modes(), QStringLiteral("pourcentage"));
    c.base = codeAccepte(champ(r, "base"), bases(), QStringLiteral("reste_echeance"));
    c.taux = regles::_d(champ(r, "taux"));
    c.montant = regles::_d(champ(r, "montant"));
    const Json &rep = champ(r, "repetee");
    // Only a true boolean false turns repetition off; a missing key, a 0 or the text "false"
    // leaves it on.
    c.repetee = !(rep.is_boolean() && !rep.get<bool>());
    return c;
}

Json ConfigRetard::versJson() const
{
    Json j = Json::object();
    // An absent rate is written as null, which de reads back as absent rather than as zero.
    j["taux_interet"] = tauxInteret ? Json(*tauxInteret) : Json();
    j["mode"] = u8(mode);
    j["taux"] = taux;
    j["base"] = u8(base);
    j["repetee"] = repetee;
    j["montant"] = montant;
    return j;
}

// ---- SeuilsAlertes

SeuilsAlertes SeuilsAlertes::de(const Json &cfg)
{
    const Json &a = champ(cfg, "alertes");
    if (!a.is_object())
        return {};
    // Each threshold falls back on its own, so one bad value does not reset the others. No range
    // is imposed: 0 and negative numbers are kept as given.
    SeuilsAlertes s;
    s.absencesSuite = regles::_i(champ(a, "absences_suite"), 2);
    s.absencesTotal = regles::_i(champ(a, "absences_total"), 3);
    s.retardsTotal = regles::_i(champ(a, "retards_total"), 3);
    s.epargneManquee = regles::_i(champ(a, "epargne_manquee"), 2);
    s.joursEcheance = regles::_i(champ(a, "jours_echeance"), 7);
    return s;
}

Json SeuilsAlertes::versJson() const
{
    Json j = Json::object();
    j["absences_suite"] = absencesSuite;
    j["absences_total"] = absencesTotal;
    j["retards_total"] = retardsTotal;
    j["epargne_manquee"] = epargneManquee;
    j["jours_echeance"] = joursEcheance;
    return j;
}

// ---- Social cases and fines

namespace {
// code = code, else nom, else the empty text.
QString codeDe(const Json &m)
{
    // Only null falls through to the name; an empty text counts as a code and is kept.
    const Json &c = champ(m, "code");
    if (!c.is_null())
        return json::enTexte(c);
    return texteOu(m, "nom", QString());
}
} // namespace

CasSocial CasSocial::de(const Json &m, const QString &deviseParDefaut)
{
    CasSocial c;
    c.code = codeDe(m);
    c.nom = texteOu(m, "nom", QString());
    const Json &mt = champ(m, "montant");
    // A number is required here: an amount typed as text gives 0, whereas a Sanction reads it
    // through _d.
    c.montant = mt.is_number() ? mt.get<double>() : 0;
    c.devise = texteOu(m, "devise", deviseParDefaut);
    return c;
}

Json CasSocial::versJson() const
{
    Json j = Json::object();
    j["code"] = u8(code);
    j["nom"] = u8(nom);
    j["montant"] = montant;
    j["devise"] = u8(devise);
    return j;
}

ConfigCasSociaux ConfigCasSociaux::de(const Json &cfg, const QString &deviseParDefaut)
{
    const Json &c = sousCarte(cfg, "cas_sociaux");
    ConfigCasSociaux r;
    r.actif = estVrai(champ(c, "actif"));
    // Entries that are not maps are skipped, and the rest keep their order. The list is read even
    // when the cases are not active, so switching them off and saving does not lose it.
    const Json &l = champ(c, "liste");
    if (l.is_array())
        for (const Json &e : l)
            if (e.is_object())
                r.liste.push_back(CasSocial::de(e, deviseParDefaut));
    return r;
}

Json ConfigCasSociaux::versJson() const
{
    Json l = Json::array();
    for (const CasSocial &c : liste)
        l.push_back(c.versJson());
    Json j = Json::object();
    j["actif"] = actif;
    j["liste"] = std::move(l);
    return j;
}

Sanction Sanction::de(const Json &m, const QString &deviseParDefaut)
{
    Sanction s;
    s.code = codeDe(m);
    s.nom = texteOu(m, "nom", QStringLiteral("Sanction"));
    // Read through _d, so both 500 and "500" give 500, and an unreadable text gives 0.
    s.montant = regles::_d(champ(m, "montant"));
    s.devise = texteOu(m, "devise", deviseParDefaut);
    s.declencheur = texteOu(m, "declencheur", QStringLiteral("aucun"));
    s.gravite = texteOu(m, "gravite", QStringLiteral("normale"));
    return s;
}

Json Sanction::versJson() const
{
    Json j = Json::object();
    j["code"] = u8(code);
    j["nom"] = u8(nom);
    j["montant"] = montant;
    j["devise"] = u8(devise);
    j["declencheur"] = u8(declencheur);
    j["gravite"] = u8(gravite);
    return j;
}

Json Sanction::details() const
{
    Json j = Json::object();
    // The name goes under "categorie" here, not under "nom" as in versJson, so de would not find
    // it in this map.
    j["categorie"] = u8(nom);
    j["code"] = u8(code);
    j["gravite"] = u8(gravite);
    return j;
}

namespace regles {

QStringList champsMembreRequis(const Json &cfg)
{
    // Looked up by pointer to tell a missing key from an empty list: the first gives the three
    // default fields, the second requires none.
    const Json *l = json::trouver(cfg, "champs_membre_requis");
    if (!l || !l->is_array())
        return {QStringLiteral("telephone"), QStringLiteral("email"), QStringLiteral("domicile")};
    QStringList r;
    for (const Json &c : *l) {
        // An entry that is not a text is still turned into one, so it stays in the list instead of
        // being dropped.
        const QString code = json::commeTexte(c, json::enTexte(c));
        if (code != QLatin1String("nom_complet"))
            r << code;
    }
    return r;
}

QList<Sanction> sanctionsDe(const Json &cfg, const QString &deviseParDefaut)
{
    QList<Sanction> r;
    const Json &liste = champ(cfg, "sanctions");
    if (liste.is_array()) {
        for (const Json &e : liste)
            if (e.is_object())
                r.push_back(Sanction::de(e, deviseParDefaut));
        // Returns even when the list is empty: once "sanctions" is a list, the older keys no
        // longer count, and fines removed by the user do not come back.
        return r;
    }
    // Older forms, kept readable until the rules are saved again.
    const Json &retard = champ(cfg, "sanction_retard");
    if (retard.is_object()) {
        const double montant = _d(champ(retard, "montant"));
        // The older late fine exists only with a positive amount; the other older penalties below
        // are kept even at 0.
        if (montant > 0) {
            Sanction s;
            s.code = QStringLiteral("retard");
            s.nom = S(u"Retard à la réunion");
            s.montant = montant;
            s.devise = texteOu(retard, "devise", deviseParDefaut);
            s.declencheur = QStringLiteral("retard");
            r.push_back(s);
        }
    }
    const Json &autres = champ(cfg, "autres_penalites");
    if (autres.is_array()) {
        // Counts only the entries that are maps, so the generated codes have no gaps: a map, a
        // text and a map give ancienne_1 and ancienne_2. The codes follow position, so reordering
        // the list changes them.
        int rang = 0;
        for (const Json &e : autres) {
            if (!e.is_object())
                continue;
            Sanction s;
            s.code = QStringLiteral("ancienne_%1").arg(++rang);
            s.nom = texteOu(e, "nom", QStringLiteral("Sanction"));
            s.montant = _d(champ(e, "montant"));
            s.devise = texteOu(e, "devise", deviseParDefaut);
            r.push_back(s);
        }
    }
    return r;
}

Json amendesDues(Lignes mouvements)
{
    Json r = Json::object();
    if (!mouvements.is_array())
        return r;
    // Summed beside the result, members found through a hash: a map of the
    // result searches its keys one by one, and an organisation has thousands
    // of members. Members and currencies keep their order of appearance.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, double>>>> dues;
    // Maps a member's id to its position in dues; positions stay valid when the vector grows,
    // where pointers would not.
    std::unordered_map<std::string, size_t> index;
    for (const Valeur m : mouvements) {
        const Valeur membre = champ(m, "membre_id");
        if (membre.is_null())
            continue;
        // Read in place: one text fewer made per movement.
        const std::string_view type = json::vue(m, "type");
        // A fine due adds; a cancellation, or a sanction whose details mark a debt, subtracts. Any
        // other sanction is passed over. With 500 due, then 200 paid as a debt, 300 remains.
        double signe = 0;
        if (type == "amende_due")
            signe = 1;
        else if (type == "amende_annulee")
            signe = -1;
        else if (type == "sanction" && estVrai(champ(champ(m, "details"), "dette")))
            signe = -1;
        else
            continue;
        std::string id = u8(json::enTexte(membre));
        // The size before insertion is the position the new member is about to take. The map holds
        // its own copy of the id, which is why the original can then be moved into dues.
        const auto [it, nouveau] = index.try_emplace(id, dues.size());
        if (nouveau)
            dues.emplace_back(std::move(id), std::vector<std::pair<std::string, double>>());
        // Currencies are never added together: each has its own total, and a movement without one
        // is counted under the empty text.
        auto &parDevise = dues[it->second].second;
        const std::string devise = u8(texteDeRegles(champ(m, "devise_code")));
        // A plain search, since one member's currencies are expected to be few.
        auto d = std::find_if(parDevise.begin(), parDevise.end(), [&](const auto &x) { return x.first == devise; });
        if (d == parDevise.end())
            d = parDevise.insert(parDevise.end(), {devise, 0.0});
        // Kept to 4 decimals so that 0.1 + 0.2 is 0.3 and a paid fine is exactly 0.
        d->second = std::round((d->second + signe * montantDeRegles(m)) * 10000) / 10000;
    }
    // The keys are distinct: they are appended, not searched.
    auto &sortie = r.get_ref<Json::object_t &>();
    for (auto &[id, parDevise] : dues) {
        // Filtered only once all movements are summed, because a total may pass below zero on the
        // way when a payment comes before its fine. Settled or overpaid currencies are dropped,
        // and a member with none left does not appear.
        Json gardees = Json::object();
        auto &g = gardees.get_ref<Json::object_t &>();
        for (const auto &[devise, montant] : parDevise)
            if (credits::sansResidu(montant) > 0)
                g.emplace_back(devise, Json(montant));
        if (!g.empty())
            sortie.emplace_back(std::move(id), std::move(gardees));
    }
    return r;
}

Json partsParMembre(Lignes mouvements, const ConfigParts &parts, const std::function<bool(Valeur)> &garder)
{
    // Members are found through a hash, not by a search of the result map:
    // an organisation of thousands of members has hundreds of thousands of
    // savings movements. The result keeps the same order: members with a
    // counted share first, in order of appearance, then those with amounts only.
    QList<std::pair<std::string, qint64>> comptes;
    QList<std::pair<std::string, double>> montants;
    // Two indexes, because one member may have movements with a share count and others with only
    // an amount; both are joined after the loop.
    QHash<QString, qsizetype> indexComptes, indexMontants;
    if (mouvements.is_array()) {
        for (const Valeur m : mouvements) {
            const Valeur membre = champ(m, "membre_id");
            if (membre.is_null())
                continue;
            const std::string_view type = json::vue(m, "type");
            if (type != "epargne" && type != "retrait")
                continue;
            // An empty garder keeps everything; testing it first matters, since calling an empty
            // std::function throws.
            if (garder && !garder(m))
                continue;
            const qint64 signe = type == "retrait" ? -1 : 1;
            const QString id = json::enTexte(membre);
            // A recorded count wins over the amount, so a movement saved as 3 shares stays 3 even
            // if the share value changes later.
            if (const auto p = partsDe(m)) {
                auto it = indexComptes.constFind(id);
                if (it == indexComptes.constEnd()) {
                    it = indexComptes.insert(id, comptes.size());
                    comptes.append({u8(id), 0});
                }
                comptes[*it].second += signe * *p;
            } else {
                auto it = indexMontants.constFind(id);
                if (it == indexMontants.constEnd()) {
                    it = indexMontants.insert(id, montants.size());
                    montants.append({u8(id), 0.0});
                }
                montants[*it].second += double(signe) * montantDeRegles(m);
            }
        }
    }
    // Amounts are converted after summing, not one by one: at 1000 a share, two savings of 500
    // make 1 share instead of 0. Without a positive value they are ignored, and members with
    // amounts only are left out. parts.actif plays no role here.
    if (parts.valeur > 0)
        for (const auto &[id, total] : montants) {
            const qint64 entieres = partsEntieres(total, parts.valeur);
            const auto it = indexComptes.constFind(qs(id));
            // A member already counted gets the converted shares added to its entry; another is
            // appended, which puts the amount-only members last.
            if (it != indexComptes.constEnd()) {
                comptes[*it].second += entieres;
            } else {
                indexComptes.insert(qs(id), comptes.size());
                comptes.append({id, entieres});
            }
        }
    // The ids are distinct: appended, not searched.
    Json r = Json::object();
    auto &sortie = r.get_ref<Json::object_t &>();
    sortie.reserve(size_t(comptes.size()));
    for (const auto &[id, n] : comptes)
        sortie.emplace_back(id, Json(n));
    return r;
}

// Counts savings only: unlike partsParMembre, withdrawals are not subtracted. Both ids must be
// texts in the movement, as egalTexte matches nothing else.
qint64 partsALaReunion(Lignes mouvements, const QString &reunionId, const QString &membreId, const ConfigParts &parts)
{
    qint64 compte = 0;
    double montant = 0;
    if (mouvements.is_array()) {
        for (const Valeur m : mouvements) {
            if (!egalTexte(champ(m, "reunion_id"), reunionId) || !egalTexte(champ(m, "membre_id"), membreId)
                || json::vue(m, "type") != "epargne")
                continue;
            if (const auto p = partsDe(m))
                compte += *p;
            else
                montant += montantDeRegles(m);
        }
    }
    // The same rule as partsParMembre: the amounts are summed first, then converted, and ignored
    // when a share has no positive value.
    return parts.valeur > 0 ? compte + partsEntieres(montant, parts.valeur) : compte;
}

// The code sits in a nested map of the organisation. An empty text is returned when it is missing,
// which ConfigGroupe::de treats as any type other than "avec".
QString typeCodeDe(const Json &organisation)
{
    const Json &t = champ(organisation, "types_organisation");
    if (!t.is_object())
        return {};
    return texteDeRegles(champ(t, "code"));
}

std::optional<QString> debutCycle(const Json &cfg)
{
    const Json &c = champ(cfg, "cycle_debut");
    if (c.is_null())
        return std::nullopt;
    const QString t = json::enTexte(c);
    if (t.size() < 10)
        return std::nullopt;
    // Keeps the day part of a longer timestamp: "2024-03-01T08:00" gives "2024-03-01". Only the
    // length is checked, not that the text is a date.
    return t.left(10);
}

bool estPresent(const QString &statut)
{
    // Arriving late still counts as being there.
    return statut == u"present" || statut == u"retard";
}

QString fmtTaux(double x)
{
    // Whole rates are shown without decimals, 5.0 as "5"; others get a decimal comma, as in "2,5".
    // The finite test is needed because an infinity equals its own truncation.
    if (std::isfinite(x) && x == std::trunc(x))
        return QString::fromStdString(credits::texteFixe(x, 0));
    return QString::fromStdString(credits::texteCourt(x)).replace(u'.', u',');
}

qint64 _i(const Json &valeur, qint64 defaut)
{
    // A number never reaches the text reading: a decimal is truncated, and one beyond 64 bits
    // gives the default.
    if (valeur.is_number())
        return nombreEntier(valeur).value_or(defaut);
    static const QRegularExpression forme(QStringLiteral("^[+-]?\\d+$"));
    // Null becomes an empty text, which the pattern refuses, so an absent value gives the default.
    // So does "2.5", although the number 2.5 gives 2.
    const QString t = texteDeRegles(valeur).trimmed();
    if (!forme.match(t).hasMatch())
        return defaut;
    std::string s = t.toStdString();
    // std::from_chars accepts a minus sign but not a plus.
    if (s.front() == '+')
        s.erase(0, 1);
    qint64 v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The pattern does not limit the number of digits, so a text too long for 64 bits is caught
    // here and gives the default.
    return r.ec == std::errc() ? v : defaut;
}

double _d(const Json &valeur)
{
    if (valeur.is_number())
        return valeur.get<double>();
    // Absent (a schedule line without fees): zero, without reading a text.
    if (valeur.is_null())
        return 0;
    // An unreadable text gives 0, so callers cannot tell it from a real zero; ConfigRetard::de
    // tests for emptiness beforehand for that reason.
    return credits::lireDecimal(texteDeRegles(valeur)).value_or(0);
}

} // namespace regles
