/*
 * Builds an organisation's conversion table from the copy on the device and keeps that copy
 * current. chargerDevises reads the stored copy, lays the queued operations over it and may start
 * two background jobs, a download and an automatic rate update. The download rewrites the copy
 * under the organisation's key and signals through Local::synchro() when its content changed. The
 * rate update loads the same table, compares it with the service's rates and queues the new ones,
 * which later loads then pick up from the queue.
 */
#include "engine/devises.h"
#include "core/operations.h"

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "core/fraicheur.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "core/droits.h"
#include "platform/service_taux.h"
#include "platform/db.h"

#include <QRegularExpression>
#include <QUrl>

#include <charconv>
#include <cmath>
#include <memory>

// --- The table ---------------------------------------------------------------

double InfoDevises::arrondi(const QString &code, double x) const
{
    const int d = decimalesDe(code);
    const double p = std::pow(10.0, d);
    return std::round(x * p) / p;
}

std::optional<double> InfoDevises::convertir(double montant, const QString &de, const QString &vers) const
{
    // This comes before the lookup, so the same code on both sides works even without a rate, and
    // the amount comes back unrounded.
    if (de == vers)
        return montant;
    const auto a = taux.constFind(de), b = taux.constFind(vers);
    if (a == taux.constEnd() || b == taux.constEnd())
        return std::nullopt;
    // The amount passes through the reference currency: multiplied by the value of one unit of de,
    // divided by that of one unit of vers. With de at 1.0 and vers at 0.0004, 100 becomes 250000.
    // The division relies on tauxLu having kept zero rates out of the table.
    return arrondi(vers, montant * a.value() / b.value());
}

namespace devises {

namespace {

QString &adresseReglee()
{
    static QString a;
    return a;
}

QString cleDevises(const QString &id)
{
    return QStringLiteral("devises_") + id;
}

// A stored value, or null when the stored text is not JSON: a damaged copy
// counts as no copy and is replaced by the next download.
} // namespace

Json lireOuNul(const QString &cle)
{
    try {
        return *Local::lire(cle);
    } catch (const ErreurDecodage &) {
        return nullptr;
    }
}

// A rate as stored or received: a number, or a text holding one. A rate
// that is not above 0 counts as no rate: conversions divide by it.
namespace {
std::optional<double> tauxLu(const Json *v)
{
    const double t = v ? regles::_d(*v) : 0;
    if (std::isfinite(t) && t > 0)
        return t;
    return std::nullopt;
}
} // namespace

// Local time to the second with no offset, such as 2024-03-05T14:07:09. mettreAJourTauxAuto reads
// it back with Qt::ISODate, which takes a text without offset as local time, so the two formats
// must stay compatible.
QString maintenantLocalIso()
{
    return Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

namespace {

// The three reads of a download, waited for one after the other so that a
// failure never leaves a request running without its waiter.
QCoro::Task<Json> lireTables(QString id, QString ref, bool avecMonde)
{
    Json r = Json::object();
    // Each request is made by the client of its moment: the one of the
    // start may be gone after a wait.
    // Each request and its task are named before the wait: GCC 12 destroys
    // the temporaries of a co_await expression twice when the wait throws.
    const Requete codes = appli::db()
                              .table(QStringLiteral("organisation_devises"))
                              .select(QStringLiteral("devise_code"))
                              .eq(QStringLiteral("organisation_id"), u8(id));
    auto tacheCodes = codes.executer();
    r["codes"] = co_await std::move(tacheCodes);
    // The descending order by date_effet, then by cree_le, is what lets _telechargerDevises keep
    // the first usable row of each currency; cree_le decides between rates of the same day.
    const Requete taux = appli::db()
                             .table(QStringLiteral("taux_change"))
                             .select(QStringLiteral("devise_source, taux"))
                             .eq(QStringLiteral("organisation_id"), u8(id))
                             .eq(QStringLiteral("devise_cible"), u8(ref))
                             .order(QStringLiteral("date_effet"), false)
                             .order(QStringLiteral("cree_le"), false);
    auto tacheTaux = taux.executer();
    r["taux"] = co_await std::move(tacheTaux);
    if (avecMonde) {
        const Requete monde = appli::db()
                                  .table(QStringLiteral("devises"))
                                  .select(QStringLiteral("code, nom, decimales"))
                                  .order(QStringLiteral("code"));
        auto tacheMonde = monde.executer();
        r["monde"] = co_await std::move(tacheMonde);
    }
    co_return r;
}

} // namespace

namespace {
// Built outside the coroutines below: GCC 12 miscompiles braced
// initialiser lists written inside a coroutine body.
Json entreeMonde(const Json &ligne)
{
    return Json{{"code", ligne.value("code", Json())}, {"nom", ligne.value("nom", Json())}};
}

Json copieDevises(Json codes, Json taux)
{
    Json copie = Json::object();
    copie["codes"] = std::move(codes);
    copie["taux"] = std::move(taux);
    return copie;
}
} // namespace

QCoro::Task<InfoDevises> chargerDevises(Json org)
{
    const QString id = json::texte(org, "id");
    const QString ref = json::texte(org, "devise_reference");
    const QString cle = cleDevises(id);

    Json copie = lireOuNul(cle);
    if (copie.is_null()) {
        auto telechargement = _telechargerDevises(org);
        co_await std::move(telechargement);
        copie = lireOuNul(cle);
    } else if (Local::perime(cle, fraicheur::kDevises)) {
        Local::fond<void>([org]() { return _telechargerDevises(org); });
    }

    QStringList codes;
    for (const Json &c : json::liste(copie, "codes"))
        if (!c.is_null())
            codes << json::enTexte(c);
    if (!codes.contains(ref))
        codes.prepend(ref);

    QHash<QString, double> taux;
    taux.insert(ref, 1.0);
    const Json tauxStockes = json::carte(copie, "taux");
    for (auto it = tauxStockes.begin(); it != tauxStockes.end(); ++it)
        if (const auto v = tauxLu(&it.value()))
            taux.insert(qs(it.key()), *v);

    Json mondeStocke = lireOuNul(QStringLiteral("devises_monde"));
    if (mondeStocke.is_null())
        mondeStocke = json::liste(copie, "tous");
    if (!mondeStocke.is_array())
        mondeStocke = Json::array();

    // Decimals under dec go in first and those of the world list after, so the world list wins for
    // a code present in both. A code in neither keeps the default of decimalesDe.
    QHash<QString, int> decimales;
    const Json dec = json::carte(copie, "dec");
    for (auto it = dec.begin(); it != dec.end(); ++it)
        if (json::estEntier(it.value()))
            decimales.insert(qs(it.key()), it.value().get<int>());
    Json monde = Json::array();
    for (const Json &ligne : mondeStocke) {
        if (!ligne.is_object())
            continue;
        const QString code = json::texte(ligne, "code");
        if (const Json *d = json::trouver(ligne, "decimales"); d && d->is_number())
            decimales.insert(code, int(d->get<double>()));
        monde.push_back(entreeMonde(ligne));
    }

    // Currencies and rates still travelling through the queue show at once.
    for (const auto &op : horsligne::operationsDe(id, {QStringLiteral("devise_org"), QStringLiteral("taux")})) {
        if (json::texte(*op, "type") == QLatin1String("devise_org")) {
            const QString code = json::texte(*op, "devise");
            if (!code.isEmpty() && !codes.contains(code))
                codes << code;
        } else if (const auto v = tauxLu(json::trouver(json::champ(*op, "taux"), "taux"))) {
            // insert replaces, so a queued rate takes the place of the stored one; among several
            // queued for one currency, the last visited stays.
            taux.insert(json::texte(json::champ(*op, "taux"), "devise_source"), *v);
        }
    }

    // The update started here loads the table again and so comes back to this line; _autoEnCours
    // stops a second update while the first runs, and the 6-hour limit stops one after it has
    // completed.
    if (tauxAutoActif(id))
        Local::fond<int>([org]() { return mettreAJourTauxAuto(org, false); });

    co_return InfoDevises(codes, taux, decimales, monde);
}

QCoro::Task<> _telechargerDevises(Json org)
{
    const QString id = json::texte(org, "id");
    const QString ref = json::texte(org, "devise_reference");
    const QString cleMonde = QStringLiteral("devises_monde");
    const bool avecMonde = lireOuNul(cleMonde).is_null() || Local::perime(cleMonde, fraicheur::kMonde);
    // Taken before the requests start: what reaches the backend after this moment may be missing
    // from the answer, so Local::devisesTelechargees is given the start and not the end.
    const QDateTime debut = Horloge::maintenant();

    std::function<QCoro::Task<Json>()> lecture = [id, ref, avecMonde]() { return lireTables(id, ref, avecMonde); };
    auto tache = Local::net<Json>(std::move(lecture), 20);
    // A failed read throws here, before anything is written, so the previous copies and their
    // marks stay as they were.
    const Json r = co_await std::move(tache);

    if (avecMonde) {
        Local::ecrire(cleMonde, json::liste(r, "monde"));
        Local::marquer(cleMonde);
    }
    Json codes = Json::array();
    codes.push_back(u8(ref));
    for (const Json &ligne : json::liste(r, "codes")) {
        const QString code = json::texte(ligne, "devise_code");
        if (!code.isEmpty() && code != ref)
            codes.push_back(u8(code));
    }
    Json taux = Json::object();
    taux[u8(ref)] = 1.0;
    // Two rows for one currency, 0.00036 then the older 0.00035, give 0.00036. A row without a
    // usable rate does not take the place, so the next older one can still serve. A row for ref is
    // ignored because its 1.0 is already there.
    for (const Json &ligne : json::liste(r, "taux")) {
        const std::string source = u8(json::texte(ligne, "devise_source"));
        const auto v = tauxLu(json::trouver(ligne, "taux"));
        // Rows come newest first: the first one of each currency wins.
        if (source.empty() || taux.contains(source) || !v)
            continue;
        taux[source] = *v;
    }
    const QString cle = cleDevises(id);
    const std::string avant = json::encoder(lireOuNul(cle));
    Local::marquer(cle);
    Json copie = copieDevises(std::move(codes), std::move(taux));
    // This must come before the write, which moves copie away.
    const std::string apres = json::encoder(copie);
    Local::ecrire(cle, std::move(copie));
    auto elagage = Local::devisesTelechargees(id, debut);
    co_await std::move(elagage);
    // The signal goes out only when the organisation's copy differs from the one before; an
    // identical download stays silent. The world list is not part of this comparison.
    if (avant != apres)
        Local::synchro().incrementer();
}

// --- Automatic rates ---------------------------------------------------------

bool tauxAutoActif(const QString &orgId)
{
    const Json v = lireOuNul(QStringLiteral("taux_auto_") + orgId);
    return v.is_boolean() && v.get<bool>();
}

void definirTauxAuto(const QString &orgId, bool actif)
{
    Local::ecrire(QStringLiteral("taux_auto_") + orgId, actif);
}

Json infoTauxAuto(const QString &orgId)
{
    Json v = lireOuNul(QStringLiteral("tauxauto_info_") + orgId);
    return v.is_object() ? v : Json();
}

double tauxDepuisService(double unitesParReference)
{
    // Eight significant digits, from the decimal text of the exact value.
    const double brut = 1.0 / unitesParReference;
    // With 2800 units per reference the inverse is about 0.00035714285714, written as
    // 3.5714286e-04: one digit before the point and seven after. An input of 0 gives infinity,
    // which mettreAJourTauxAuto refuses.
    char tampon[64];
    auto fin = std::to_chars(tampon, tampon + sizeof tampon, brut, std::chars_format::scientific, 7).ptr;
    double r = brut;
    std::from_chars(tampon, fin, r);
    return r;
}

bool tauxAChange(double ancien, double nouveau)
{
    // The negation makes a comparison with NaN count as a change. Against a new rate of 1000, an
    // old one of 999.5 differs by 0.0005 and is kept; 998 differs by 0.002 and gives way.
    return !(std::abs(ancien - nouveau) / nouveau < 0.001);
}

QString adresseServiceTaux()
{
    if (!adresseReglee().isEmpty())
        return adresseReglee();
    const QString env = qEnvironmentVariable("NUVRA_TAUX_URL");
    if (!env.isEmpty())
        return env;
    return QStringLiteral("https://open.er-api.com");
}

void definirAdresseServiceTaux(const QString &adresse)
{
    QString a = adresse;
    // The path added by mettreAJourTauxAuto starts with a slash, so those at the end are removed
    // here. An address made only of slashes becomes empty.
    while (a.endsWith(QLatin1Char('/')))
        a.chop(1);
    adresseReglee() = a;
}

namespace {

const int kDelaiServiceMs = 15000;
const QString kMonnaieSansTaux = QStringLiteral("Taux indisponibles pour cette monnaie.");
// Removes the organisation from the running updates whatever way the
// update ends.
struct EnCours
{
    QString id;
    explicit EnCours(QString i) : id(std::move(i)) { _autoEnCours().insert(id); }
    ~EnCours() { _autoEnCours().remove(id); }
};

} // namespace

QSet<QString> &_autoEnCours()
{
    static QSet<QString> s;
    return s;
}

QCoro::Task<int> mettreAJourTauxAuto(Json org, bool forcer)
{
    const QString id = json::texte(org, "id");
    const QString ref = json::texte(org, "devise_reference");
    // There is no wait between this test and the creation of garde, so on one thread two calls
    // cannot both pass for the same organisation.
    if (_autoEnCours().contains(id))
        co_return 0;
    if (!equipe::peut(org, QStringLiteral("caisse")))
        co_return 0;
    if (!forcer) {
        const Json le = lireOuNul(QStringLiteral("tauxauto_le_") + id);
        const QDateTime derniere = QDateTime::fromString(json::commeTexte(le), Qt::ISODate);
        // Whole hours by integer division: 21599 seconds give 5 and stop the update, 21600 give 6
        // and let it through. An unreadable time does not hold it back.
        if (derniere.isValid() && derniere.secsTo(Horloge::maintenant()) / 3600 < 6)
            co_return 0;
    }
    const EnCours garde(id);

    auto chargement = chargerDevises(org);
    // The table already includes the rates waiting in the queue, so a rate queued by an earlier
    // update and not yet sent is not queued again.
    const InfoDevises table = co_await std::move(chargement);

    // The code goes into the service's address: only three capital letters.
    static const QRegularExpression codeIso(QStringLiteral("^[A-Z]{3}$"));
    if (!codeIso.match(ref).hasMatch())
        throw Refus(kMonnaieSansTaux);
    const QUrl url(adresseServiceTaux() + QStringLiteral("/v6/latest/") + ref);
    std::function<QCoro::Task<QByteArray>()> lecture = [url]() { return service_taux::lire(url, kDelaiServiceMs); };
    auto tache =
        asynchrone::avecDelai<QByteArray>(std::move(lecture), kDelaiServiceMs, QStringLiteral("délai dépassé"));
    const QByteArray corps = co_await std::move(tache);

    Json doc;
    try {
        doc = json::decoder(corps.toStdString());
    } catch (const ErreurDecodage &) {
        throw Refus(kMonnaieSansTaux);
    }
    // rates points into doc, which must therefore stay alive and unchanged until the loop ends.
    const Json *rates = json::trouver(doc, "rates");
    if (json::texte(doc, "result") != QLatin1String("success") || !rates || !rates->is_object())
        throw Refus(kMonnaieSansTaux);

    int compte = 0;
    for (const QString &code : table.codes) {
        if (code == ref)
            continue;
        const Json *v = json::trouver(*rates, u8(code));
        if (!v || !v->is_number() || !(v->get<double>() > 0))
            continue;
        const double nouveau = tauxDepuisService(v->get<double>());
        if (!std::isfinite(nouveau) || !(nouveau > 0))
            continue; // a service rate so small that its inverse cannot be stored
        if (table.taux.contains(code) && !tauxAChange(table.taux.value(code), nouveau))
            continue;
        Json ligne = Json::object();
        ligne["id"] = u8(horsligne::nouvelId());
        ligne["organisation_id"] = u8(id);
        ligne["devise_source"] = u8(code);
        ligne["devise_cible"] = u8(ref);
        ligne["taux"] = nouveau;
        ligne["date_effet"] = u8(credits::jour(Horloge::aujourdhui()));
        ligne["cree_le"] = u8(Horloge::maintenantUtc().toString(Qt::ISODateWithMs));
        auto ajout = Local::empiler(operations::taux(id, std::move(ligne)));
        // Each addition is awaited before the next. If one fails, those before it stay queued and
        // the time below is not written, so a later call can try again at once and finds them in
        // the table.
        co_await std::move(ajout);
        ++compte;
    }

    // Written even when no rate moved, since the 6-hour limit counts completed checks and not
    // changes.
    Local::ecrire(QStringLiteral("tauxauto_le_") + id, u8(maintenantLocalIso()));
    const Json *maj = json::trouver(doc, "time_last_update_utc");
    Json info = Json::object();
    info["maj"] = maj && !maj->is_null() ? u8(json::enTexte(*maj)) : std::string();
    info["verifie"] = u8(maintenantLocalIso());
    Local::ecrire(QStringLiteral("tauxauto_info_") + id, std::move(info));
    if (compte > 0)
        Local::synchro().incrementer();
    co_return compte;
}

} // namespace devises
