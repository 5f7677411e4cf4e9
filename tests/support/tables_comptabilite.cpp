// The procedures that close and reopen an organisation's accounts: each
// writes one clotures_periode row stamped with the server's time and the
// caller. Closing is for the right "reglages" or the treasurer, reopening
// for the owner. A test may take them away (retirerProcedure) to stand for
// a server without the accounting.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

#include "base/horloge.h"
#include "engine/credits.h"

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

void refuserJour(const QString &message)
{
    throw ErreurSql{QStringLiteral("P0001"), message, {}, {}, 400};
}

// A closing ends on a calendar day that has come: a day to come would shut
// the books before anything is written in them. It never moves the closing
// back (the latest row decides): a day before the current closing would
// open the closed period to new writings, which the owner alone does, by
// a reopening with its motive. The current closing day itself is taken
// again: the closing stays where it is, and the history keeps the note.
void exigerCloturant(const Appel &a)
{
    const Place p = exigerEquipe(a, a.parametres.value("p_org", Json()));
    if (!p.peut(QStringLiteral("reglages")) && p.role != u"tresorier")
        refuserCloture(QStringLiteral("Droit insuffisant pour clôturer."));
}

Json cloturerPeriode(const Appel &a)
{
    const Json org = a.parametres.value("p_org", Json());
    exigerCloturant(a);
    const Json jour = a.parametres.value("p_jusqu_au", Json());
    const std::optional<QDate> fin = jourLisible(jour);
    if (!fin)
        refuserJour(QStringLiteral("Date de clôture illisible : une date s'écrit AAAA-MM-JJ."));
    if (*fin > Horloge::maintenant().date())
        refuserJour(
            QStringLiteral("On ne clôture pas une période qui n'est pas finie : choisis aujourd'hui au plus tard."));
    if (const std::optional<QDate> avant = dateCloture(a.serveur, org); avant && *fin < *avant)
        refuserJour(QStringLiteral("Les comptes sont déjà clôturés jusqu'au %1 : choisis un jour après ; seul le "
                                   "propriétaire peut rouvrir la période.")
                        .arg(credits::dateFr(credits::jour(*avant))));
    ecrireCloture(a, jour, "cloture");
    return Json();
}

// A reopening keeps closed a day before the closing date, or nothing.
void exigerProprietaireCompta(const Appel &a)
{
    if (exigerEquipe(a, a.parametres.value("p_org", Json())).role != u"proprietaire")
        refuserCloture(QStringLiteral("Seul le propriétaire rouvre une période."));
}

Json rouvrirPeriode(const Appel &a)
{
    const Json org = a.parametres.value("p_org", Json());
    exigerProprietaireCompta(a);
    const Json jour = a.parametres.value("p_jusqu_au", Json());
    if (!jour.is_null()) {
        const std::optional<QDate> garde = jourLisible(jour);
        if (!garde)
            refuserJour(QStringLiteral("Date illisible : une date s'écrit AAAA-MM-JJ."));
        const std::optional<QDate> fin = dateCloture(a.serveur, org);
        if (!fin || *garde >= *fin)
            refuserJour(QStringLiteral("Une réouverture garde clôturé un jour avant la clôture, ou rien."));
    }
    ecrireCloture(a, jour.is_null() ? Json("1900-01-01") : jour, "reouverture");
    return Json();
}

void schemaClotures(ServeurTest &s)
{
    procedureAvecCle(s, QStringLiteral("cloturer_periode"), &cloturerPeriode, &exigerCloturant);
    procedureAvecCle(s, QStringLiteral("rouvrir_periode"), &rouvrirPeriode, &exigerProprietaireCompta);
}

} // namespace

NUVRA_SCHEMA_TEST(schemaClotures);
