// The join link of an organisation and the requests people send through it:
// the link read by lien_adhesion for the organisation's team and changed by
// it for whoever manages the members, the requests of demandes_adhesion read
// by the organisation's team, and traiter_adhesion (the right to manage the
// members) accepting (a new member with the next number) or refusing a
// waiting request.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

#include <QDateTime>
#include <QRandomGenerator>

using namespace serveur_test;

namespace {

// Ends the procedure by throwing, so callers need no return after it; the status is 400 unless one
// is given.
[[noreturn]] void refuser(const QString &code, const QString &message, int statut = 400)
{
    throw ErreurSql{code, message, {}, {}, statut};
}

// Ten characters drawn from 57: the alphabet leaves out I, O, l, 0 and 1, which are easily
// confused when copied by hand. Both cases are used, so a code's case matters.
QString nouveauCodeAdhesion()
{
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString c;
    // sizeof counts the closing zero byte, hence the minus one: 58 - 1 = 57, and bounded gives 0
    // to 56.
    for (int i = 0; i < 10; ++i)
        c += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
    return c;
}

// The part of a link row that goes out in an answer: organisation_id is left out, and a missing
// field comes out as null.
Json lienPublic(const Json &l)
{
    return Json{{"code", l.value("code", Json())}, {"actif", l.value("actif", Json())},
        {"message", l.value("message", Json())}};
}

// The team reads the link; the right "membres" changes it. The join code
// lets one in as a member: never a donor's to read.
void exigerDroitsLien(const Appel &a)
{
    const Json org = a.parametres.value("p_org", Json());
    // Only "voir" takes the lighter check; any other action, even an unknown one, needs the right
    // "membres" before lien looks at it.
    if (json::texte(a.parametres, "p_action") == QLatin1String("voir")) {
        if (exigerEquipe(a, org).bailleur)
            throw refus(QStringLiteral("permission denied for organisation"));
    } else
        exigerDroit(a, org, QStringLiteral("membres"));
}

// Works on a copy of the whole table and writes it back only at the end, so a refusal on the way
// leaves the stored links untouched.
Json lien(const Appel &a)
{
    const Json org = a.parametres.value("p_org", Json());
    const QString action = json::texte(a.parametres, "p_action");
    exigerDroitsLien(a);
    Json lignes = a.serveur.lignes(QStringLiteral("liens_adhesion"));
    Json *courant = nullptr;
    for (Json &l : lignes)
        if (l.value("organisation_id", Json()) == org)
            courant = &l;
    // An organisation's first call creates its link, active and without message, even when the
    // action is only "voir".
    if (!courant) {
        lignes.push_back(
            Json{{"organisation_id", org}, {"code", u8(nouveauCodeAdhesion())}, {"actif", true}, {"message", nullptr}});
        // Taken after push_back, which may move the rows and would leave an earlier pointer
        // dangling.
        courant = &lignes.back();
    }
    if (action == QLatin1String("message")) {
        // The parameter must be present, so that forgetting it does not erase the message; sent
        // empty, it clears the message to null.
        if (!a.parametres.contains("p_message"))
            refuser(QStringLiteral("22023"), QStringLiteral("p_message manquant"));
        const QString m = json::texte(a.parametres, "p_message");
        (*courant)["message"] = m.isEmpty() ? Json() : Json(u8(m));
    } else if (action == QLatin1String("nouveau")) {
        (*courant)["code"] = u8(nouveauCodeAdhesion());
    } else if (action == QLatin1String("activer") || action == QLatin1String("desactiver")) {
        (*courant)["actif"] = action == QLatin1String("activer");
    } else if (action != QLatin1String("voir")) {
        refuser(QStringLiteral("22023"), QStringLiteral("action inconnue : ") + action);
    }
    // Comes after the edits but still before the write: "nouveau" sent with a p_message is refused
    // and the old code stays in force.
    if (action != QLatin1String("message") && a.parametres.contains("p_message"))
        refuser(QStringLiteral("22023"), QStringLiteral("p_message inattendu"));
    const Json r = lienPublic(*courant);
    // Emptied first because semer adds rows: without this the old links would stay beside the new
    // ones.
    a.serveur.vider(QStringLiteral("liens_adhesion"));
    a.serveur.semer(QStringLiteral("liens_adhesion"), lignes);
    return r;
}

// The join request of p_demande, after the caller's right on its
// organisation.
Json demandeATraiter(const Appel &a)
{
    // Also serves as the check registered with traiter_adhesion. The organisation comes from the
    // stored request, so the caller cannot name another one where it holds the right.
    const Json lignes = a.serveur.lignesOu(
        QStringLiteral("demandes_adhesion"), QStringLiteral("id"), a.parametres.value("p_demande", Json()));
    if (lignes.empty())
        refuser(QStringLiteral("P0001"), QStringLiteral("Demande introuvable."));
    exigerDroit(a, lignes[0].value("organisation_id", Json()), QStringLiteral("membres"));
    return lignes[0];
}

Json traiter(const Appel &a)
{
    Json d = demandeATraiter(a);
    const Json org = d.value("organisation_id", Json());
    // A request is handled once: accepting it again would create a second member for the same
    // person.
    if (json::texte(d, "statut") != QLatin1String("en_attente"))
        refuser(QStringLiteral("P0001"), QStringLiteral("Demande déjà traitée."));
    const bool accepter = json::booleen(a.parametres, "p_accepter");
    Json r = Json::object();
    if (accepter) {
        // One above the highest number in the organisation, inactive members included: 1, 2 and 5
        // give 6, and an organisation without members starts at 1.
        qint64 numero = 1;
        for (const Json &m : a.serveur.lignesOu(QStringLiteral("membres"), QStringLiteral("organisation_id"), org))
            numero = std::max(numero, json::entier(m, "numero") + 1);
        const QString id = ServeurTest::uuid();
        a.serveur.semer(QStringLiteral("membres"),
            Json{{"id", u8(id)}, {"organisation_id", org}, {"numero", numero},
                {"nom_complet", d.value("nom_complet", Json())}, {"telephone", d.value("telephone", Json())},
                {"actif", true}});
        // Only an acceptance fills the answer; a refusal returns an empty object.
        r["numero"] = numero;
        r["membre_id"] = u8(id);
    }
    Json toutes = a.serveur.lignes(QStringLiteral("demandes_adhesion"));
    for (Json &l : toutes)
        if (l.value("id", Json()) == d.value("id", Json())) {
            l["statut"] = accepter ? "acceptee" : "refusee";
            l["traite_le"] = u8(ServeurTest::maintenantIso());
        }
    a.serveur.vider(QStringLiteral("demandes_adhesion"));
    a.serveur.semer(QStringLiteral("demandes_adhesion"), toutes);
    return r;
}

void schemaAdhesion(ServeurTest &s)
{
    {
        Table t;
        t.nom = QStringLiteral("demandes_adhesion");
        t.colonnes = {
            "id", "organisation_id", "statut", "nom_complet", "telephone", "email", "message", "cree_le", "traite_le"};
        t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
            {QStringLiteral("cree_le"), [] { return Json(u8(ServeurTest::maintenantIso())); }},
            {QStringLiteral("statut"), [] { return Json("en_attente"); }}};
        // The device only reads them; the public join page writes them
        // through the server.
        t.securite = regleOrg(s, RegleOrg{});
        s.table(t);
    }
    {
        // Seen only through lien_adhesion.
        Table t;
        t.nom = QStringLiteral("liens_adhesion");
        // Keyed by organisation: one link each.
        t.cle = {QStringLiteral("organisation_id")};
        t.securite = regleFermee();
        s.table(t);
    }
    procedureAvecCle(s, QStringLiteral("lien_adhesion"), &lien, &exigerDroitsLien);
    // The check leaves out the status test of traiter: when an answered call is sent again, its
    // request is already handled, and only the caller's right still has to hold.
    procedureAvecCle(s, QStringLiteral("traiter_adhesion"), &traiter, [](const Appel &a) { demandeATraiter(a); });
}

// The demonstration (installed after it, by name): two people waiting to
// join the demo group and one already accepted.
void schemaVitrineAdhesion(ServeurTest &s)
{
    if (qEnvironmentVariable("NUVRA_SERVEUR_DEMO") != QLatin1String("1"))
        return;
    for (const Json &o : s.lignes(QStringLiteral("organisations"))) {
        if (json::texte(o, "nom") != QLatin1String("AVEC Tujenge"))
            continue;
        const Json org = o.value("id", Json());
        const QString hier = QDateTime::currentDateTimeUtc().addDays(-1).toString(Qt::ISODate);
        const QString avant = QDateTime::currentDateTimeUtc().addDays(-9).toString(Qt::ISODate);
        s.semer(QStringLiteral("liens_adhesion"),
            Json{{"organisation_id", org}, {"code", u8(nouveauCodeAdhesion())}, {"actif", true},
                {"message", "Réunion chaque samedi à 10 h, à l'école."}});
        // The first two rows give no statut and rely on the table's default, "en_attente", so they
        // can be handled; the third is already refused, with its handling date.
        s.semer(QStringLiteral("demandes_adhesion"),
            Json::array(
                {Json{{"organisation_id", org}, {"nom_complet", "Furaha Mbuyi"}, {"telephone", "+243 81 234 5678"},
                     {"message", "Je vends au marché et je veux épargner."}, {"cree_le", u8(hier)}},
                    Json{{"organisation_id", org}, {"nom_complet", "Jean-Paul Kalombo"},
                        {"email", "jp.kalombo@exemple.cd"}, {"cree_le", u8(hier)}},
                    Json{{"organisation_id", org}, {"nom_complet", "Grâce Ngoy"}, {"statut", "refusee"},
                        {"cree_le", u8(avant)}, {"traite_le", u8(avant)}}}));
        return;
    }
}

} // namespace

NUVRA_SCHEMA_TEST(schemaAdhesion);
// The name must also sort after schemaVitrine, which creates the demo group: installed earlier,
// the loop would find no group and add nothing.
NUVRA_SCHEMA_TEST(schemaVitrineAdhesion);
