// The versions of a loan's schedule: table credit_echeanciers, read by the
// team of the loan's organisation and written only by the procedure
// modifier_echeancier, which keeps the schedule given at grant as version 1
// the first time, replaces the loan's schedule by the one sent (with its
// number under "version") and answers the new number, one version per
// request (its key: a restructure sent again after a lost answer writes
// no second version). A version with a line in the closed period is
// neither removed nor changed, whatever the path. Taking the procedure
// away (ServeurTest::retirerProcedure) makes a server that lacks it.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"
#include "support/serveur_test_saisies.h"

using namespace serveur_test;

namespace {

void refuserEcheancier(const QString &message)
{
    throw ErreurSql{QStringLiteral("P0001"), message, {}, {}, 400};
}

Json organisationDuCredit(const ServeurTest &s, const Json &ligne)
{
    for (const Json &c : s.lignesEnPlace(QStringLiteral("credits")))
        if (c.value("id", Json()) == ligne.value("credit_id", Json()))
            return c.value("organisation_id", Json());
    return Json();
}

Json modifierEcheancier(const Appel &a)
{
    ServeurTest &s = a.serveur;
    const Json credits =
        s.lignesOu(QStringLiteral("credits"), QStringLiteral("id"), a.parametres.value("p_credit", Json()));
    if (credits.empty())
        refuserEcheancier(QStringLiteral("Crédit introuvable."));
    const Json credit = credits[0];
    exigerDroit(a, credit.value("organisation_id", Json()), QStringLiteral("credit"));
    // Lines the application reads whole; the days of a closed period as
    // the current schedule holds them.
    const Json nouveau = a.parametres.value("p_echeancier", Json());
    exigerEcheancier(s, credit.value("organisation_id", Json()), nouveau, credit.value("echeancier", Json()));

    const Json idCredit = credit.value("id", Json());
    const Json versions = s.lignesOu(QStringLiteral("credit_echeanciers"), QStringLiteral("credit_id"), idCredit);
    qint64 derniere = 0;
    for (const Json &v : versions)
        derniere = std::max<qint64>(derniere, json::entier(v, "version"));
    if (derniere == 0) {
        s.semer(QStringLiteral("credit_echeanciers"),
            Json{{"id", u8(ServeurTest::uuid())}, {"credit_id", idCredit}, {"version", 1}, {"nature", "creation"},
                {"motif", nullptr}, {"echeancier", credit.value("echeancier", Json())},
                {"cree_le", credit.value("cree_le", Json(u8(ServeurTest::maintenantIso())))}});
        derniere = 1;
    }
    const qint64 version = derniere + 1;
    Json echeancier = nouveau;
    echeancier["version"] = version;
    s.semer(QStringLiteral("credit_echeanciers"),
        Json{{"id", u8(ServeurTest::uuid())}, {"credit_id", idCredit}, {"version", version},
            {"nature", a.parametres.value("p_nature", Json("modification"))},
            {"motif", a.parametres.value("p_motif", Json())}, {"echeancier", echeancier},
            {"cree_le", u8(ServeurTest::maintenantIso())}});
    Json lignes = s.lignes(QStringLiteral("credits"));
    for (Json &c : lignes)
        if (c.value("id", Json()) == idCredit)
            c["echeancier"] = echeancier;
    s.vider(QStringLiteral("credits"));
    s.semer(QStringLiteral("credits"), lignes);
    return Json(version);
}

void schemaEcheanciers(ServeurTest &s)
{
    Table t;
    t.nom = QStringLiteral("credit_echeanciers");
    t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
        {QStringLiteral("cree_le"), [] { return Json(u8(ServeurTest::maintenantIso())); }}};
    t.securite = regleOrg(s, RegleOrg{{}, {}, {}, &organisationDuCredit});
    // A version whose schedule has closed lines is history the closed
    // books hold: neither removed nor changed, whatever the path.
    const ServeurTest *serveur = &s;
    t.porte = [serveur](const Ecriture &e) {
        if (!e.avant)
            return;
        if (e.apres && e.apres->value("id", Json()) == e.avant->value("id", Json())
            && e.apres->value("credit_id", Json()) == e.avant->value("credit_id", Json())
            && e.apres->value("echeancier", Json()) == e.avant->value("echeancier", Json()))
            return;
        exigerLignesOuvertes(*serveur, organisationDuCredit(*serveur, *e.avant), e.avant->value("echeancier", Json()));
    };
    s.table(std::move(t));
    procedureAvecCle(s, QStringLiteral("modifier_echeancier"), &modifierEcheancier, [](const Appel &a) {
        const Json credits =
            a.serveur.lignesOu(QStringLiteral("credits"), QStringLiteral("id"), a.parametres.value("p_credit", Json()));
        if (credits.empty())
            refuserEcheancier(QStringLiteral("Crédit introuvable."));
        exigerDroit(a, credits[0].value("organisation_id", Json()), QStringLiteral("credit"));
    });
}

} // namespace

NUVRA_SCHEMA_TEST(schemaEcheanciers);
