/*
 * Talks to the server through the client that appli::db() returns, one awaited request at a time.
 * Reads hand back the reply as JSON; writes pass their row through insertions::exiger before the
 * request is built. Parameters are taken by value because a coroutine may outlive its caller's
 * variables. Nothing is caught here, so a failure ends the call at that request and reaches
 * whoever awaits it.
 */
#include "core/serveur_org.h"

#include "core/insertions.h"
#include "platform/db.h"

namespace serveur_org {

// The four requests run in sequence, and a throw in one abandons the map, so a caller never
// receives a partial one.
QCoro::Task<Json> lireModules(QString org)
{
    Json m = Json::object();
    auto catalogue = appli::db()
                         .table(QStringLiteral("modules"))
                         .select(QStringLiteral("code, nom, description, sensible, disponible, ordre"))
                         .order(QStringLiteral("ordre"))
                         .executer();
    m["catalogue"] = co_await std::move(catalogue);
    auto actifs = appli::db()
                      .table(QStringLiteral("organisation_modules"))
                      .select(QStringLiteral("module_code, actif"))
                      .eq(QStringLiteral("organisation_id"), u8(org))
                      .executer();
    m["actifs"] = co_await std::move(actifs);
    auto conformite = appli::db()
                          .table(QStringLiteral("organisation_conformite"))
                          .select()
                          .eq(QStringLiteral("organisation_id"), u8(org))
                          .executer();
    m["conformite"] = co_await std::move(conformite);
    auto reglemente = appli::db()
                          .table(QStringLiteral("organisations"))
                          .select(QStringLiteral("reglemente"))
                          .eq(QStringLiteral("id"), u8(org))
                          .executer();
    m["reglemente"] = co_await std::move(reglemente);
    co_return m;
}

// An upsert rather than an update, so that a module the organisation has never switched also gets
// its row.
QCoro::Task<> basculerModule(QString org, QString code, bool actif)
{
    Json ligne = Json::object();
    ligne["organisation_id"] = u8(org);
    ligne["module_code"] = u8(code);
    ligne["actif"] = actif;
    insertions::exiger(QStringLiteral("organisation_modules"), ligne);
    auto t = appli::db().table(QStringLiteral("organisation_modules")).upsert(ligne).executer();
    co_await std::move(t);
}

// The sheet goes first: if its write throws, "reglemente" is left as it was. org serves the second
// write only; the first relies on the organisation_id that fiche carries.
QCoro::Task<> enregistrerConformite(QString org, Json fiche, bool reglemente)
{
    insertions::exiger(QStringLiteral("organisation_conformite"), fiche);
    auto t = appli::db()
                 .table(QStringLiteral("organisation_conformite"))
                 .upsert(fiche, Requete::Doublons::Fusionner, QStringLiteral("organisation_id"))
                 .executer();
    co_await std::move(t);
    Json champs = Json::object();
    champs["reglemente"] = reglemente;
    insertions::exiger(QStringLiteral("organisations"), champs, true);
    auto u =
        appli::db().table(QStringLiteral("organisations")).update(champs).eq(QStringLiteral("id"), u8(org)).executer();
    co_await std::move(u);
}

// The false asks for descending cree_le, so when there are more than limite requests the oldest
// are the ones cut.
QCoro::Task<Json> demandesAdhesion(QString org, int limite)
{
    auto t = appli::db()
                 .table(QStringLiteral("demandes_adhesion"))
                 .select()
                 .eq(QStringLiteral("organisation_id"), Json(u8(org)))
                 .order(QStringLiteral("cree_le"), false)
                 .limit(limite)
                 .executer();
    Json r = co_await std::move(t);
    co_return r;
}

// Only ids are fetched, in no stated order. A result of exactly limite rows means "at least that
// many".
QCoro::Task<Json> demandesEnAttente(QString org, int limite)
{
    auto t = appli::db()
                 .table(QStringLiteral("demandes_adhesion"))
                 .select(QStringLiteral("id"))
                 .eq(QStringLiteral("organisation_id"), Json(u8(org)))
                 .eq(QStringLiteral("statut"), Json("en_attente"))
                 .limit(limite)
                 .executer();
    Json r = co_await std::move(t);
    co_return r;
}

} // namespace serveur_org
