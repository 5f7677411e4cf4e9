// The trust index and its attestations as the backend keeps them: the
// procedure indice_confiance answers the index a test set for the group or
// a member (table indices_confiance, seen by no client) or a plain default
// one; attestations, read by the organisation's team and written only by
// emettre_attestation (a ten-character code, the frozen index, a
// fingerprint) and revoquer_attestation. Taking the procedures away
// (sansConfiance) makes a server that lacks them.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

using namespace serveur_test;

namespace {

void refuserConfiance(const QString &message)
{
    throw ErreurSql{QStringLiteral("P0001"), message, {}, {}, 400};
}

Json orgConfiance(const ServeurTest &s, const Json &id)
{
    for (const Json &o : s.lignesEnPlace(QStringLiteral("organisations")))
        if (o.value("id", Json()) == id)
            return o;
    return Json::object();
}

Json membreConfiance(const ServeurTest &s, const Json &id)
{
    for (const Json &m : s.lignesEnPlace(QStringLiteral("membres")))
        if (m.value("id", Json()) == id)
            return m;
    return Json();
}

// The index set for that subject, or a neutral one.
Json indiceDe(const ServeurTest &s, const Json &org, const Json &idMembre)
{
    for (const Json &l : s.lignesEnPlace(QStringLiteral("indices_confiance")))
        if (l.value("organisation_id", Json()) == org && l.value("membre_id", Json()) == idMembre)
            return l.value("indice", Json::object());
    const Json o = orgConfiance(s, org);
    Json r = {{"score", 60}, {"niveau", "Correct"}, {"organisation", {{"nom", o.value("nom", Json(""))}}},
              {"composantes", Json::array()}, {"epargne", Json::array()},
              {"credits", {{"total", 0}, {"a_temps", 0}, {"en_retard", 0}, {"par30_pct", 0}}}};
    if (idMembre.is_null()) {
        r["sujet"] = "groupe";
    } else {
        const Json m = membreConfiance(s, idMembre);
        if (m.is_null())
            refuserConfiance(QStringLiteral("Membre introuvable."));
        r["sujet"] = "membre";
        r["membre"] = {{"nom", m.value("nom_complet", Json(""))}, {"numero", m.value("numero", Json())}};
    }
    return r;
}

Json indiceConfiance(const Appel &a)
{
    const Json org = a.parametres.value("p_org", Json());
    const Json membre = a.parametres.value("p_membre", Json());
    // A donor sees the group's index, never a member's.
    const Place p = exigerEquipeOuBailleur(a, org);
    if (p.bailleur && !membre.is_null())
        throw refus(QStringLiteral("permission denied for organisation"));
    return indiceDe(a.serveur, org, membre);
}

// Issuing is for the owner, president, secretary and treasurer, and a
// custom role holding both reports and members.
void exigerEmetteur(const Appel &a, const Json &org)
{
    const Place p = exigerEquipe(a, org);
    const bool perso = p.role == QLatin1String("perso") && json::booleen(p.permissions, "rapports") &&
                       json::booleen(p.permissions, "membres");
    if (!perso && !QStringList{QStringLiteral("proprietaire"), QStringLiteral("president"), QStringLiteral("secretaire"),
                               QStringLiteral("tresorier")}
                       .contains(p.role))
        throw refus(QStringLiteral("Tu n'as pas le droit d'émettre une attestation."));
}

QString nouveauCode()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString c;
    for (int i = 0; i < 10; ++i)
        c += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    return c;
}

Json emettreAttestation(const Appel &a)
{
    const Json org = a.parametres.value("p_org", Json());
    exigerEmetteur(a, org);
    const Json idMembre = a.parametres.value("p_membre", Json());
    if (!idMembre.is_null() && !json::booleen(a.parametres, "p_consentement"))
        refuserConfiance(QStringLiteral("L'accord du membre est nécessaire."));
    const qint64 jours = json::entier(a.parametres, "p_jours", 90);
    if (jours != 30 && jours != 90 && jours != 180 && jours != 365)
        refuserConfiance(QStringLiteral("Durée de validité invalide."));
    Json contenu = indiceDe(a.serveur, org, idMembre);
    if (!json::booleen(a.parametres, "p_montants", true)) {
        contenu.erase("epargne");
        if (contenu.contains("credits") && contenu["credits"].is_object())
            contenu["credits"].erase("par_devise");
    }
    const QDateTime maintenant = QDateTime::fromString(ServeurTest::maintenantIso(), Qt::ISODateWithMs);
    const QString code = nouveauCode();
    Json ligne = {{"id", u8(ServeurTest::uuid())},
                  {"organisation_id", org},
                  {"code", u8(code)},
                  {"sujet", idMembre.is_null() ? "groupe" : "membre"},
                  {"membre_id", idMembre},
                  {"contenu", contenu},
                  {"emise_le", u8(ServeurTest::maintenantIso())},
                  {"expire_le", u8(maintenant.addDays(jours).toUTC().toString(Qt::ISODateWithMs))},
                  {"revoquee_le", nullptr},
                  {"motif_revocation", nullptr},
                  {"verifications", 0},
                  {"derniere_verification", nullptr},
                  {"emise_par", u8(a.utilisateur)}};
    ligne["empreinte"] = QCryptographicHash::hash(QByteArray::fromStdString(json::encoder(ligne)), QCryptographicHash::Sha256)
                             .toHex()
                             .toStdString();
    a.serveur.semer(QStringLiteral("attestations"), ligne);
    return ligne;
}

Json revoquerAttestation(const Appel &a)
{
    ServeurTest &s = a.serveur;
    const Json id = a.parametres.value("p_id", Json());
    Json lignes = s.lignes(QStringLiteral("attestations"));
    Json *cible = nullptr;
    for (Json &l : lignes)
        if (l.value("id", Json()) == id)
            cible = &l;
    if (!cible)
        refuserConfiance(QStringLiteral("Attestation introuvable."));
    exigerEmetteur(a, cible->value("organisation_id", Json()));
    if (!json::estNul(*cible, "revoquee_le"))
        refuserConfiance(QStringLiteral("Cette attestation est déjà révoquée."));
    (*cible)["revoquee_le"] = u8(ServeurTest::maintenantIso());
    const QString motif = json::texte(a.parametres, "p_motif").trimmed();
    (*cible)["motif_revocation"] = motif.isEmpty() ? Json() : Json(u8(motif));
    s.vider(QStringLiteral("attestations"));
    s.semer(QStringLiteral("attestations"), lignes);
    return Json();
}

void schemaConfiance(ServeurTest &s)
{
    Table i;
    i.nom = QStringLiteral("indices_confiance");
    i.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }}};
    i.securite = regleFermee();
    s.table(std::move(i));

    Table t;
    t.nom = QStringLiteral("attestations");
    t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
                 {QStringLiteral("verifications"), [] { return Json(0); }},
                 {QStringLiteral("derniere_verification"), [] { return Json(); }},
                 {QStringLiteral("revoquee_le"), [] { return Json(); }},
                 {QStringLiteral("motif_revocation"), [] { return Json(); }}};
    t.securite = regleOrg(s, RegleOrg{});
    s.table(std::move(t));

    s.procedure(QStringLiteral("indice_confiance"), &indiceConfiance);
    s.procedure(QStringLiteral("emettre_attestation"), unResultatParRequete(&emettreAttestation));
    s.procedure(QStringLiteral("revoquer_attestation"), &revoquerAttestation);
}

} // namespace

namespace serveur_test {
// A server from before the trust index: its procedures answer that they
// do not exist.
void sansConfiance(ServeurTest &s)
{
    s.retirerProcedure(QStringLiteral("indice_confiance"));
    s.retirerProcedure(QStringLiteral("emettre_attestation"));
    s.retirerProcedure(QStringLiteral("revoquer_attestation"));
}
} // namespace serveur_test

NUVRA_SCHEMA_TEST(schemaConfiance);
