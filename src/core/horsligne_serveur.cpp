// Calls whose outcome the server decides: sent at once under Local::net,
// never queued.
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "platform/db.h"

namespace interne = horsligne::interne;

namespace {

QCoro::Task<Json> appel(QString procedure, Json parametres)
{
    auto t = appli::db().rpc(std::move(procedure), std::move(parametres));
    Json r = co_await std::move(t);
    co_return r;
}

} // namespace

QCoro::Task<Json> Local::appeler(QString procedure, Json parametres, int secondes)
{
    std::function<QCoro::Task<Json>()> t = [procedure, parametres]() { return appel(procedure, parametres); };
    auto envoi = net<Json>(std::move(t), secondes);
    Json r = co_await std::move(envoi);
    co_return r;
}

QCoro::Task<Json> Local::vueServeur(QString cle, QString procedure, Json parametres, int secondes)
{
    const QString stockage = QStringLiteral("vue_") + cle;
    try {
        auto envoi = appeler(procedure, std::move(parametres), secondes);
        Json r = co_await std::move(envoi);
        ecrire(stockage, r);
        co_return r;
    } catch (const ErreurReseau &) {
        const JsonPtr garde = lire(stockage);
        if (garde->is_null())
            throw;
        Json r = *garde;
        if (r.is_object())
            r["_hors_ligne"] = true;
        co_return r;
    }
}

QCoro::Task<> Local::actualiserOrgs()
{
    auto t = interne::telechargerOrgs();
    co_await std::move(t);
}
