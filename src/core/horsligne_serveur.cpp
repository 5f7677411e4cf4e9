// Calls whose outcome the server decides: sent at once under Local::net,
// never queued.
#include "base/contrat_donnees.h"
#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "core/requetes.h"
#include "platform/db.h"
#include "platform/echeance_appels.h"

#include <algorithm>

namespace interne = horsligne::interne;

namespace {

// One step of a call under Local::net, within what is left of the call's
// bound: the wait ends then (rounded up to the second Local::net counts
// in), and the request the step sends is cut at that very moment.
QCoro::Task<Json> etape(std::function<QCoro::Task<Json>()> tache, QDeadlineTimer echeance, Local::Periode periode)
{
    const qint64 reste = std::max<qint64>(echeance.remainingTime(), 0);
    const EcheanceAppels portee(echeance);
    return Local::net<Json>(std::move(tache), int(std::max<qint64>((reste + 999) / 1000, 1)), periode);
}

QCoro::Task<Json> appel(QString procedure, Json parametres)
{
    auto t = appli::db().rpc(std::move(procedure), std::move(parametres));
    Json r = co_await std::move(t);
    co_return r;
}

// A call the server decides, sent once. periode: whether it is made during
// an offline period that came from a late answer only. demande: the request
// a creating call belongs to (invalid for a call that creates nothing).
QCoro::Task<Json> envoyerUneFois(
    QString procedure, Json parametres, QDeadlineTimer echeance, Local::Periode periode, requetes::Demande demande)
{
    // A call that creates something carries its request key: sent again
    // after a lost answer, it gets the first answer instead of a second
    // creation.
    Json envoyes = requetes::avecCle(parametres, demande.cle);
    std::function<QCoro::Task<Json>()> t = [procedure, envoyes = std::move(envoyes)]() {
        return appel(procedure, envoyes);
    };
    bool sansCle = false;
    // No answer at all (time-out, no network) goes out as it came: the
    // request stays pending, and its page offers to send it again.
    try {
        auto envoi = etape(std::move(t), echeance, periode);
        Json r = co_await std::move(envoi);
        requetes::connue(demande);
        co_return r;
    } catch (const ErreurBackend &e) {
        // A backend whose scripts predate the request key knows the
        // procedure only without it: the call is made as before there.
        if (!demande.valide() || !horsligne::procedureAbsente(e.texte(), procedure)) {
            // Refused: the request is over; the same gesture later, once
            // what stood in its way is mended, is a new one.
            if (!horsligne::estPassagere(e))
                requetes::connue(demande);
            throw;
        }
        sansCle = true;
    }
    if (sansCle) {
        requetes::connue(demande);
        std::function<QCoro::Task<Json>()> ancien = [procedure, parametres]() { return appel(procedure, parametres); };
        auto envoi = etape(std::move(ancien), echeance, periode);
        Json r = co_await std::move(envoi);
        co_return r;
    }
    co_return Json();
}

QCoro::Task<Json> appelServeur(
    QString procedure, Json parametres, int secondes, Local::Periode periode, requetes::Demande demande)
{
    // One bound for the whole call, whatever its steps (the call again
    // without its key, a second request for a fresh code): the person
    // waits secondes at most, not secondes per step.
    const QDeadlineTimer echeance(qint64(secondes) * 1000);
    const bool renvoi = demande.valide() && demande.renvoi;
    const QDateTime demandeLe = demande.le;
    // What the request was made with, read before its answer forgets it.
    const Json identite = renvoi ? requetes::identiteGardee(demande).value_or(parametres) : Json();
    auto premier = envoyerUneFois(procedure, parametres, echeance, periode, demande);
    Json r = co_await std::move(premier);
    if (!demande.valide() && requetes::lecture(procedure, parametres))
        requetes::choseConnue(procedure, parametres);
    // A request sent again long after it was asked may get back the answer
    // the server kept, with a code that no longer works: the person's
    // gesture today gets a new request, once, for a new code of the same
    // access while it is still invited (never resetting one in use).
    if (!renvoi || !requetes::codeEchu(procedure, parametres, r, demandeLe, Horloge::maintenant()))
        co_return r;
    requetes::Relance relance = requetes::relance(procedure, parametres, r);
    requetes::Demande suivante = requetes::suivante(demande, identite, relance);
    auto second = envoyerUneFois(relance.procedure, relance.parametres, echeance, periode, std::move(suivante));
    Json nouvelle = co_await std::move(second);
    if (nouvelle.is_object())
        for (auto it = relance.complement.begin(); it != relance.complement.end(); ++it)
            if (!nouvelle.contains(it.key()))
                nouvelle[it.key()] = it.value();
    co_return nouvelle;
}

// Parameters the server would refuse (a declared kind, texts, numbers,
// nesting: contrat::refusParametres) are refused here, with its sentence:
// nothing sent, no request made.
void exigerParametresAppel(const QString &procedure, const Json &parametres)
{
    if (const std::optional<QString> refus = contrat::refusParametres(procedure.toStdString(), parametres))
        throw Refus(*refus);
}

// The request of a creating call made without one of its own; none for a
// call that only reads. A call without a key on a thing (a revocation, a
// disconnection) is another gesture on it: the requests pending on that
// thing are no longer what the person wants, nor their kept answers one to
// give her.
requetes::Demande demandeDe(const QString &procedure, const Json &parametres)
{
    if (requetes::creatrice(procedure) && !requetes::lecture(procedure, parametres))
        return requetes::pour(procedure, parametres);
    if (!requetes::lecture(procedure, parametres))
        requetes::choseConnue(procedure, parametres);
    return requetes::Demande{};
}

} // namespace

QCoro::Task<Json> Local::appeler(QString procedure, Json parametres, int secondes)
{
    exigerParametresAppel(procedure, parametres);
    // The person tries again what came back too late: a late answer says
    // nothing against the network, so that retry is made.
    requetes::Demande demande = demandeDe(procedure, parametres);
    auto t =
        appelServeur(std::move(procedure), std::move(parametres), secondes, Periode::ApresDelai, std::move(demande));
    Json r = co_await std::move(t);
    co_return r;
}

QCoro::Task<Json> requetes::appeler(requetes::Demande demande, Json parametres, int secondes)
{
    try {
        exigerParametresAppel(demande.procedure, parametres);
    } catch (const Refus &) {
        requetes::connue(demande);
        throw;
    }
    QString procedure = demande.procedure;
    auto t = appelServeur(
        std::move(procedure), std::move(parametres), secondes, Local::Periode::ApresDelai, std::move(demande));
    Json r = co_await std::move(t);
    co_return r;
}

QCoro::Task<Json> Local::vueServeur(QString cle, QString procedure, Json parametres, int secondes)
{
    auto t = vueServeur(Vue{.cle = QStringLiteral("vue_") + cle,
        .procedure = std::move(procedure),
        .parametres = std::move(parametres),
        .secondes = secondes});
    Json r = co_await std::move(t);
    co_return r;
}

QCoro::Task<Json> Local::vueServeur(Vue vue)
{
    std::exception_ptr echec;
    try {
        // A view read keeps the offline period: the kept copy is shown at
        // once instead of waiting for another time-out.
        auto envoi = vue.requete ? net<Json>(vue.requete, vue.secondes)
                                 : appelServeur(vue.procedure, vue.parametres, vue.secondes, Periode::Refusee,
                                     demandeDe(vue.procedure, vue.parametres));
        Json r = co_await std::move(envoi);
        if (vue.forme)
            r = vue.forme(r);
        try {
            ecrire(vue.cle, r);
        } catch (const ErreurStockage &) {
            // The fresh answer stands; only the next offline reading misses it.
        }
        co_return r;
    } catch (const ErreurReseau &) {
        echec = std::current_exception();
    } catch (const ErreurBackend &e) {
        if (!vue.copieSansProcedure || !horsligne::procedureAbsente(e.texte(), vue.procedure))
            throw;
        echec = std::current_exception();
    }
    JsonPtr garde;
    try {
        garde = lire(vue.cle);
    } catch (const ErreurDecodage &) {
        std::rethrow_exception(echec);
    }
    Json r = *garde;
    // Rows were once kept as a bare list: read such a copy as rows today,
    // so a device offline since the update still shows what it had.
    if (vue.copieCarte && r.is_array() && vue.forme)
        r = vue.forme(r);
    if (r.is_null() || (vue.copieCarte && !r.is_object()))
        std::rethrow_exception(echec);
    if (r.is_object())
        r["_hors_ligne"] = true;
    co_return r;
}

QCoro::Task<> Local::actualiserOrgs()
{
    auto t = interne::telechargerOrgs();
    co_await std::move(t);
}
