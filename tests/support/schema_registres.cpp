// The group's registers the application reads and writes online: the
// assembly's decisions (numbered per organisation by the server at insert,
// never changed; recorded by the owner, president and secretary or a custom
// role holding "reunion") and the members' savings goals ("en_cours" by
// default; written by those and the treasurer, or a custom role holding
// "membres"), both read by the organisation's team.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

using namespace serveur_test;

namespace {

// Read by the team; written by the roles named, or a custom role holding
// the right.
Regle regleRegistre(const ServeurTest &s, QStringList roles, QString droitPerso, bool seulementInserer)
{
    const ServeurTest *serveur = &s;
    return [serveur, roles, droitPerso, seulementInserer](const Json &ligne, const QString &utilisateur, Acces acces) {
        const Place p = placeDans(*serveur, ligne.value("organisation_id", Json()), utilisateur);
        if (acces == Acces::Lire)
            return p.litLesLignes();
        if (p.bailleur)
            return false;
        if (seulementInserer && acces != Acces::Inserer)
            return false;
        if (p.role == QLatin1String("perso"))
            return p.peut(droitPerso);
        return roles.contains(p.role);
    };
}

void schemaRegistres(ServeurTest &s)
{
    {
        Table t;
        t.nom = QStringLiteral("decisions");
        t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
            {QStringLiteral("cree_le"), [] { return Json(u8(ServeurTest::maintenantIso())); }}};
        t.uniques = {Contrainte{{QStringLiteral("organisation_id"), QStringLiteral("numero")}, {}}};
        // The next number of the organisation, whatever the client sent.
        t.avantInsertion = [](Json &ligne, const std::vector<Json> &lignes) {
            qint64 numero = 0;
            for (const Json &l : lignes)
                if (l.value("organisation_id", Json()) == ligne.value("organisation_id", Json()))
                    numero = std::max(numero, json::entier(l, "numero"));
            ligne["numero"] = numero + 1;
        };
        // Only ever inserted: a decision is replaced, never changed nor removed.
        t.securite = regleRegistre(s,
            {QStringLiteral("proprietaire"), QStringLiteral("president"), QStringLiteral("secretaire")},
            QStringLiteral("reunion"), true);
        s.table(std::move(t));
    }
    {
        Table t;
        t.nom = QStringLiteral("objectifs_epargne");
        t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
            {QStringLiteral("statut"), [] { return Json("en_cours"); }},
            {QStringLiteral("cree_le"), [] { return Json(u8(ServeurTest::maintenantIso())); }}};
        t.securite = regleRegistre(s,
            {QStringLiteral("proprietaire"), QStringLiteral("president"), QStringLiteral("secretaire"),
                QStringLiteral("tresorier")},
            QStringLiteral("membres"), false);
        s.table(std::move(t));
    }
}

} // namespace

NUVRA_SCHEMA_TEST(schemaRegistres);
