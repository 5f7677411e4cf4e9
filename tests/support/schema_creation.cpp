// What creating an organisation needs of the backend: the currencies of each
// country (pays_devises), the donors table (bailleurs, which makes the
// donor's fund on insert) and the procedure creer_organisation. The
// procedure checks its parameter as the backend does (every one of its
// fifteen keys, a known type, known modules, a cycle of 1 to 120 months) and
// makes the organisation with its owner, modules, currencies, funds, main
// cash box and conformity sheet. Given the organisation's id ("id", made by
// the client), a request sent again gets the first one's answer and creates
// nothing more. With NUVRA_SERVEUR_DEMO=1 the reference lists are seeded as
// well.
#include "support/schema_creation.h"

#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"
#include "support/serveur_test_saisies.h"

#include <QUuid>

using namespace serveur_test;

namespace {

// 22023 is PostgreSQL's code for an invalid parameter value. The refusals below about the content
// of the request go through here, except the blank name and the id already taken, which carry
// their own codes.
ErreurSql invalide(const QString &message)
{
    return ErreurSql{QStringLiteral("22023"), message, {}, {}, 400};
}

// Keys a request has to carry. "id" is left out because it is optional: without it the procedure
// draws one. Presence alone is tested, so a key holding null gets past this list and is left to
// the checks that follow.
const char *const kCles[] = {"nom", "type_code", "variante", "pays_code", "devise_locale", "devise_internationale",
    "devise_supplementaire", "cycle_mois", "reglemente", "date_creation", "modules", "champs_membre_requis",
    "caisse_nom", "config", "conformite"};

// The funds the backend makes for the modules of a new organisation (name, nature).
QList<QPair<QString, QString>> fondsDesModules(const QStringList &modules)
{
    // The funds come in the order of these tests, not in the order of the request, and a module
    // named twice still gives its funds once. With {"reunions", "credit"} the result is "Crédits
    // en cours" and "Intérêts et frais": "credit" makes two funds, "reunions" none.
    QList<QPair<QString, QString>> r;
    if (modules.contains(QStringLiteral("epargne")))
        r.append({QStringLiteral("Épargne des membres"), QStringLiteral("epargne")});
    if (modules.contains(QStringLiteral("credit"))) {
        r.append({QStringLiteral("Crédits en cours"), QStringLiteral("credit")});
        r.append({QStringLiteral("Intérêts et frais"), QStringLiteral("interets")});
    }
    if (modules.contains(QStringLiteral("solidarite")))
        r.append({QStringLiteral("Fonds de solidarité"), QStringLiteral("solidarite")});
    if (modules.contains(QStringLiteral("sanctions")))
        r.append({QStringLiteral("Amendes et sanctions"), QStringLiteral("amendes")});
    if (modules.contains(QStringLiteral("parts_sociales")))
        r.append({QStringLiteral("Capital social"), QStringLiteral("capital")});
    return r;
}

// The procedure's own checks all come before the first semer, so a request they refuse leaves no
// half-made organisation behind. A new check belongs above that point too.
Json procedureCreerOrganisation(const Appel &a)
{
    const Compte *c = a.serveur.compte(a.utilisateur);
    if (!c)
        throw refus(QStringLiteral("Connexion requise"));
    // An anonymous account does exist, so the test above lets it through; it has to be turned away
    // by itself, before it can become an owner.
    if (c->anonyme)
        throw refus(QStringLiteral("Un accès par code ne peut pas créer d'organisation"));
    const Json p = json::carte(a.parametres, "p");
    const QString idDemande = json::texte(p, "id");
    if (!idDemande.isEmpty()) {
        // fromString gives the null UUID for text it cannot read, so malformed text and the
        // all-zero UUID are both refused here.
        if (QUuid::fromString(idDemande).isNull())
            throw invalide(QStringLiteral("Identifiant d'organisation invalide"));
        // This search comes before the key checks: a repeated request is answered from the row
        // already there, whatever its other parameters hold. Moved lower, it could refuse a retry
        // whose first sending succeeded.
        const Json deja = a.serveur.lignesOu(QStringLiteral("organisations"), QStringLiteral("id"), texteJ(idDemande));
        if (!deja.empty()) {
            // Only the owner gets the id back as a success. For another user the id is simply
            // taken, and the answer is the unique-key error a real insert would give (23505, HTTP
            // 409).
            if (json::texte(deja[0], "proprietaire_id") != a.utilisateur)
                throw ErreurSql{QStringLiteral("23505"),
                    QStringLiteral("duplicate key value violates unique constraint \"organisations_pkey\""), {}, {},
                    409};
            return texteJ(idDemande);
        }
    }
    // This loop has to stay ahead of the p["..."] reads below: p is const, so indexing it cannot
    // create a key that is missing.
    for (const char *cle : kCles)
        if (!p.contains(cle))
            throw invalide(QStringLiteral("Paramètre manquant : ") + QString::fromLatin1(cle));
    // Trimmed before the test, so a name made of spaces counts as empty; the trimmed form is also
    // the one stored. 23502 is PostgreSQL's not-null violation.
    const QString nom = json::texte(p, "nom").trimmed();
    if (nom.isEmpty())
        throw ErreurSql{QStringLiteral("23502"), QStringLiteral("Le nom est obligatoire"), {}, {}, 400};
    // The rows found are kept, not just counted: the request names the type by its code, while the
    // organisation stores the type's id, taken from the first row.
    const Json types = a.serveur.lignesOu(QStringLiteral("types_organisation"), QStringLiteral("code"), p["type_code"]);
    if (types.empty())
        throw invalide(QStringLiteral("Type d'organisation inconnu"));
    const qint64 cycle = json::entier(p, "cycle_mois");
    // The type is tested as well as the range, so 12 passes while 12.5 and the text "12" are
    // refused. Both ends are allowed: 1 and 120 pass, 0 and 121 do not.
    if (!p["cycle_mois"].is_number_integer() || cycle < 1 || cycle > 120)
        throw invalide(QStringLiteral("Durée du cycle invalide"));
    // This currency is used three times below: as the organisation's reference, as the first of
    // its currencies and as the currency of the main cash box. Hence it may not be empty, unlike
    // the other two.
    const QString devise = json::texte(p, "devise_locale");
    if (devise.isEmpty())
        throw invalide(QStringLiteral("Devise du pays manquante"));
    // One unknown code refuses the whole request. An empty list is accepted and makes an
    // organisation without modules or funds.
    QStringList modules;
    for (const Json &m : json::liste(p, "modules")) {
        if (a.serveur.lignesOu(QStringLiteral("modules"), QStringLiteral("code"), m).empty())
            throw invalide(QStringLiteral("Module inconnu : ") + json::enTexte(m));
        modules << json::enTexte(m);
    }

    // From here on the id is settled: the client's own or a new one. The rows written below all
    // carry it.
    const QString id = idDemande.isEmpty() ? ServeurTest::uuid() : idDemande;
    Json config = json::carte(p, "config");
    // Written after config is copied, so the separate parameter wins over a "champs_membre_requis"
    // that config may already hold.
    config["champs_membre_requis"] = p["champs_membre_requis"];
    Json org = Json::object();
    org["id"] = u8(id);
    org["nom"] = u8(nom);
    org["pays_code"] = p["pays_code"];
    org["devise_reference"] = u8(devise);
    org["type_id"] = types[0]["id"];
    const QString variante = json::texte(p, "variante");
    // No variant is stored as null rather than as empty text.
    org["variante"] = variante.isEmpty() ? Json() : texteJ(variante);
    org["reglemente"] = json::booleen(p, "reglemente");
    org["date_creation"] = p["date_creation"];
    org["supprimee_le"] = nullptr;
    org["proprietaire_id"] = u8(a.utilisateur);
    org["config"] = std::move(config);
    org["cree_le"] = u8(ServeurTest::maintenantIso());
    a.serveur.semer(QStringLiteral("organisations"), org);
    // The owner is recorded twice: in proprietaire_id on the organisation, which the retry test
    // above compares, and here as an active member of the team.
    a.serveur.semer(QStringLiteral("equipe_org"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(id)}, {"user_id", u8(a.utilisateur)},
            {"role", "proprietaire"}, {"statut", "actif"}});
    for (const QString &m : modules)
        a.serveur.semer(QStringLiteral("organisation_modules"),
            Json{{"organisation_id", u8(id)}, {"module_code", u8(m)}, {"actif", true}});
    QStringList devises;
    for (const char *cle : {"devise_locale", "devise_internationale", "devise_supplementaire"}) {
        const QString d = json::texte(p, cle);
        // Optional currencies left empty are skipped, and so is one already taken, since the
        // table's key is the organisation with the currency. CDF, USD, CDF gives two rows: CDF,
        // then USD.
        if (d.isEmpty() || devises.contains(d))
            continue;
        devises << d;
        // The size is read after the currency was added, so 1 means the first. As devise_locale
        // comes first and is not empty, it is the one marked "reference", in line with
        // devise_reference.
        a.serveur.semer(QStringLiteral("organisation_devises"),
            Json{{"organisation_id", u8(id)}, {"devise_code", u8(d)},
                {"role", devises.size() == 1 ? "reference" : "autre"}});
    }
    for (const auto &[fonds, nature] : fondsDesModules(modules))
        a.serveur.semer(QStringLiteral("fonds"),
            Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(id)}, {"nom", u8(fonds)},
                {"nature", u8(nature)}, {"actif", true}});
    // A name that is missing or blank once trimmed falls back to "Caisse principale", so the cash
    // box always has a name.
    const QString caisse = json::texte(p, "caisse_nom").trimmed();
    a.serveur.semer(QStringLiteral("caisses"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", u8(id)},
            {"nom", u8(caisse.isEmpty() ? QStringLiteral("Caisse principale") : caisse)}, {"type", "especes"},
            {"devise_code", u8(devise)}, {"actif", true}});
    Json fiche = json::carte(p, "conformite");
    Json ligne = Json::object();
    ligne["organisation_id"] = u8(id);
    // A field absent from the sheet becomes empty text; one that is present is copied as it
    // stands, null included.
    for (const char *cle :
        {"statut_juridique", "numero_enregistrement", "agrement", "autorite", "textes", "verifie_par"})
        ligne[cle] = fiche.value(cle, Json(""));
    // Unlike the text fields above, a date left empty becomes null, not empty text.
    const QString verification = json::texte(fiche, "date_verification");
    ligne["date_verification"] = verification.isEmpty() ? Json() : texteJ(verification);
    a.serveur.semer(QStringLiteral("organisation_conformite"), ligne);
    return u8(id);
}

// Tables are declared only if absent, so a definition installed earlier is kept. The procedure is
// registered in either case.
void schemaCreation(ServeurTest &s)
{
    if (!s.aTable(QStringLiteral("pays_devises"))) {
        Table t;
        t.nom = QStringLiteral("pays_devises");
        // The key is the pair, because a country may have several currencies: CD has both USD and
        // CDF in the demo lists.
        t.cle = {QStringLiteral("pays_code"), QStringLiteral("devise_code")};
        t.colonnes = {"pays_code", "devise_code", "principale"};
        t.securite = regleReference();
        s.table(t);
    }
    if (!s.aTable(QStringLiteral("bailleurs"))) {
        // The donor's fund is made with the row: a new fund id comes back.
        Table t;
        t.nom = QStringLiteral("bailleurs");
        t.colonnes = {"id", "organisation_id", "nom", "type", "contact_nom", "telephone", "email", "nature", "montant",
            "devise_code", "date_octroi", "date_fin", "objet", "conditions", "rapport_frequence", "acces", "statut",
            "notes", "fonds_id", "equipe_id", "vues", "cree_le"};
        // Defaults are functions, not values, so that an id or a time is worked out when called
        // instead of once at installation.
        t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
            {QStringLiteral("fonds_id"), [] { return Json(u8(ServeurTest::uuid())); }},
            {QStringLiteral("cree_le"), [] { return Json(u8(ServeurTest::maintenantIso())); }}};
        // Donors' names, phones and amounts: only the roles that see the
        // donors section read them. Their access is the team manager's.
        t.securite = regleOrg(
            s, RegleOrg{{QStringLiteral("reglages"), QStringLiteral("caisse")}, QStringLiteral("bailleurs"), {}, {}});
        t.controle = controleBailleurs();
        t.porte = porteBailleurs(s);
        s.table(t);
    }
    s.procedure(QStringLiteral("creer_organisation"), &procedureCreerOrganisation);
}

// Schemas install in the order of their names: this one comes after the
// tables it fills.
void schemaVitrineCreation(ServeurTest &s)
{
    // Any value other than exactly "1" leaves the lists unseeded. pays_devises needs no test here
    // because schemaCreation, whose name sorts first, has made sure of it; renaming either
    // function must keep that order.
    if (qEnvironmentVariable("NUVRA_SERVEUR_DEMO") == QLatin1String("1")
        && s.aTable(QStringLiteral("types_organisation")) && s.aTable(QStringLiteral("devises")))
        semerReferencesCreation(s);
}

} // namespace

namespace serveur_test {

// Safe to call on tables that already hold rows: each entry is looked up first and added only if
// missing, so a second call adds nothing.
void semerReferencesCreation(ServeurTest &s)
{
    const auto type = [](const char *id, const char *code, const char *nom, const char *description, Json modules,
                          Json champs, bool reglemente, Json variantes) {
        // Every inner pair starts with a text key, which makes the JSON library build an object
        // here and not an array. A null owner marks a type that belongs to no user.
        return Json{{"id", id}, {"code", code}, {"nom", nom}, {"description", description},
            {"modules_defaut", std::move(modules)}, {"champs_membre_requis", std::move(champs)},
            {"reglemente", reglemente}, {"variantes", std::move(variantes)}, {"proprietaire_id", nullptr}};
    };
    const Json groupe = Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"});
    Json types = Json::array(
        {type("t-avec", "avec", "AVEC", "Association villageoise d'épargne et de crédit.", groupe,
             Json::array({"nom_complet", "telephone"}), false, Json::array({"AVEC classique", "AVEC jeunes"})),
            type("t-coop", "cooperative", "Coopérative d'épargne et de crédit", "Coopérative agréée.",
                Json::array({"reunions", "epargne", "credit", "caisse"}),
                Json::array({"nom_complet", "piece_identite"}), true, Json::array()),
            type("t-tontine", "tontine", "Tontine rotative", "Likelemba : chacun reçoit la cagnotte à son tour.",
                Json::array({"reunions", "tontine"}), Json::array({"nom_complet"}), false, Json::array()),
            type("t-credit", "credit_prive", "Crédit privé", "Prêts sur les fonds propres du créancier.",
                Json::array({"credit", "caisse"}), Json::array({"nom_complet", "telephone"}), false, Json::array())});
    // The code alone decides: a type already there under the same code keeps its own id, name and
    // modules.
    for (const Json &t : types)
        if (s.lignesOu(QStringLiteral("types_organisation"), QStringLiteral("code"), t["code"]).empty())
            s.semer(QStringLiteral("types_organisation"), t);
    const Json devises = Json::array({Json{{"code", "CDF"}, {"nom", "Franc congolais"}, {"decimales", 2}},
        Json{{"code", "EUR"}, {"nom", "Euro"}, {"decimales", 2}},
        Json{{"code", "RWF"}, {"nom", "Franc rwandais"}, {"decimales", 0}},
        Json{{"code", "USD"}, {"nom", "Dollar américain"}, {"decimales", 2}},
        Json{{"code", "XOF"}, {"nom", "Franc CFA (BCEAO)"}, {"decimales", 0}}});
    for (const Json &d : devises)
        if (s.lignesOu(QStringLiteral("devises"), QStringLiteral("code"), d["code"]).empty())
            s.semer(QStringLiteral("devises"), d);
    // The main currency is told by "principale", not by position: for CD, USD is listed first but
    // CDF is the main one.
    const Json paysDevises = Json::array({Json{{"pays_code", "CD"}, {"devise_code", "USD"}, {"principale", false}},
        Json{{"pays_code", "CD"}, {"devise_code", "CDF"}, {"principale", true}},
        Json{{"pays_code", "RW"}, {"devise_code", "RWF"}, {"principale", true}},
        Json{{"pays_code", "SN"}, {"devise_code", "XOF"}, {"principale", true}},
        Json{{"pays_code", "FR"}, {"devise_code", "EUR"}, {"principale", true}}});
    for (const Json &l : paysDevises) {
        bool present = false;
        // lignesOu filters on one column, so the country's rows are fetched and their currencies
        // compared here. If only CD with USD is present, that entry is skipped and CD with CDF is
        // still added. Testing the country alone would lose it.
        for (const Json &e : s.lignesOu(QStringLiteral("pays_devises"), QStringLiteral("pays_code"), l["pays_code"]))
            present = present || e["devise_code"] == l["devise_code"];
        if (!present)
            s.semer(QStringLiteral("pays_devises"), l);
    }
}

} // namespace serveur_test

NUVRA_SCHEMA_TEST(schemaCreation);
NUVRA_SCHEMA_TEST(schemaVitrineCreation);
