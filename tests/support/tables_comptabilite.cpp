// The procedures that close and reopen an organisation's accounts: each
// writes one clotures_periode row stamped with the server's time and the
// caller. Closing is for the right "reglages" or the treasurer, reopening
// for the owner. A test may take them away (retirerProcedure) to stand for
// a server without the accounting.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

using namespace serveur_test;

namespace {

void refuserCloture(const QString &message)
{
    throw ErreurSql{QStringLiteral("42501"), message, {}, {}, 403};
}

void ecrireCloture(const Appel &a, Json jusquAu, const char *action)
{
    const Json motif = a.parametres.value("p_motif", Json());
    a.serveur.semer(QStringLiteral("clotures_periode"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", a.parametres.value("p_org", Json())},
            {"jusqu_au", std::move(jusquAu)}, {"action", action}, {"le", u8(ServeurTest::maintenantIso())},
            {"motif", motif}, {"par", u8(a.utilisateur)}});
}

Json cloturerPeriode(const Appel &a)
{
    const Place p = exigerEquipe(a, a.parametres.value("p_org", Json()));
    if (!p.peut(QStringLiteral("reglages")) && p.role != u"tresorier")
        refuserCloture(QStringLiteral("Droit insuffisant pour clôturer."));
    ecrireCloture(a, a.parametres.value("p_jusqu_au", Json()), "cloture");
    return Json();
}

Json rouvrirPeriode(const Appel &a)
{
    const Place p = exigerEquipe(a, a.parametres.value("p_org", Json()));
    if (p.role != u"proprietaire")
        refuserCloture(QStringLiteral("Seul le propriétaire rouvre une période."));
    const Json jour = a.parametres.value("p_jusqu_au", Json());
    ecrireCloture(a, jour.is_null() ? Json("1900-01-01") : jour, "reouverture");
    return Json();
}

void schemaClotures(ServeurTest &s)
{
    s.procedure(QStringLiteral("cloturer_periode"), unResultatParRequete(&cloturerPeriode));
    s.procedure(QStringLiteral("rouvrir_periode"), unResultatParRequete(&rouvrirPeriode));
}

} // namespace

NUVRA_SCHEMA_TEST(schemaClotures);
