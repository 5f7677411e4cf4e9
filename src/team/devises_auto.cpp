/*
 * Fetches market rates for an organisation's reference currency and queues a rate row for each
 * listed currency that moved enough. The checks that can end the update early come first, then two
 * awaited loads (the currency table and the service's answer), then the loop that queues rows. The
 * stamps stored under the organisation's id are written last, and the next unforced call reads one
 * of them. An exception on the way leaves them as they were, so a failed update does not start a
 * new waiting period.
 */
#include "team/devises_auto.h"

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "engine/credits.h"
#include "engine/devises.h"
#include "platform/service_taux.h"
#include "team/equipe.h"

#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace devises {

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

namespace {
// Runs the lambda during static initialisation, only for its effect of registering the update.
// Updates started through this hook pass forcer as false, so the six-hour wait applies to them.
const bool miseAJourEnregistree = [] {
    definirMiseAJourAuto([](Json org) { return mettreAJourTauxAuto(std::move(org), false); });
    return true;
}();
} // namespace

QSet<QString> &_autoEnCours()
{
    // A function-local static is built at the first call, so it does not depend on the
    // initialisation order of other files.
    static QSet<QString> s;
    return s;
}

QCoro::Task<int> mettreAJourTauxAuto(Json org, bool forcer)
{
    const QString id = json::texte(org, "id");
    const QString ref = json::texte(org, "devise_reference");
    if (_autoEnCours().contains(id))
        co_return 0;
    if (!equipe::peut(org, QStringLiteral("caisse")))
        co_return 0;
    if (!forcer) {
        const Json le = _lireOuNul(QStringLiteral("tauxauto_le_") + id);
        const QDateTime derniere = QDateTime::fromString(json::commeTexte(le), Qt::ISODate);
        // Whole-hour division: 5 h 59 min is 21540 s, which gives 5 and stops here, while 6 h
        // gives 6 and goes on. An absent or unreadable stamp counts as never updated.
        if (derniere.isValid() && derniere.secsTo(Horloge::maintenant()) / 3600 < 6)
            co_return 0;
    }
    // Must stay before the first co_await: a second call arriving while this one is suspended then
    // finds the id and returns 0.
    const EnCours garde(id);

    auto chargement = chargerDevises(org);
    const InfoDevises table = co_await std::move(chargement);

    // The code goes into the service's address: only three capital letters.
    static const QRegularExpression codeIso(QStringLiteral("^[A-Z]{3}$"));
    if (!codeIso.match(ref).hasMatch())
        throw Refus(kMonnaieSansTaux);
    const QUrl url(adresseServiceTaux() + QStringLiteral("/v6/latest/") + ref);
    std::function<QCoro::Task<QByteArray>()> lecture = [url]() { return service_taux::lire(url, kDelaiServiceMs); };
    auto tache = asynchrone::avecDelai<QByteArray>(std::move(lecture), kDelaiServiceMs, QStringLiteral("délai dépassé"));
    const QByteArray corps = co_await std::move(tache);

    Json doc;
    try {
        doc = json::decoder(corps.toStdString());
    } catch (const ErreurDecodage &) {
        throw Refus(kMonnaieSansTaux);
    }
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
        // The service quotes the reference currency in code, while the row stores code in the
        // reference currency, hence the inversion: 4 becomes about 0.25.
        const double nouveau = tauxDepuisService(v->get<double>());
        if (!std::isfinite(nouveau) || !(nouveau > 0))
            continue; // a service rate so small that its inverse cannot be stored
        // A currency without a known rate skips the comparison and is queued.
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
        co_await std::move(ajout);
        ++compte;
    }

    // Written even when compte is 0, so a check that found no change also starts the six-hour
    // wait.
    Local::ecrire(QStringLiteral("tauxauto_le_") + id, u8(_maintenantLocalIso()));
    const Json *maj = json::trouver(doc, "time_last_update_utc");
    Json info = Json::object();
    info["maj"] = maj && !maj->is_null() ? u8(json::enTexte(*maj)) : std::string();
    info["verifie"] = u8(_maintenantLocalIso());
    Local::ecrire(QStringLiteral("tauxauto_info_") + id, std::move(info));
    if (compte > 0)
        Local::synchro().incrementer();
    co_return compte;
}

} // namespace devises
