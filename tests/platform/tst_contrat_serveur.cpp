// The test server's gate applies the contract of the rows
// (base/contrat_donnees.h) on every verb: driven by the declarations
// themselves, every declared table × every fault its columns allow (an
// unknown column, a text where a number is declared, "NaN" as a text, a
// row over its size with each text within its bound, a nesting over its
// depth, a reference to another organisation's row) × every verb the
// contract lets a client use on it (insert, upsert, update): refused with
// the contract's sentence (P0001, 400) and every row as it was, beside the
// well-formed twin, which is written. And a body of 100,000 nested lists
// is refused before it is read, the server serving on.
//
// The whole table of rules, on one server built once and put back after
// each case: every declared table × every rule it declares (an unknown
// column, a kind, a required column, a sign or a whole number, each
// reference to another organisation's row and to no row, the day in a
// closed period, who may insert, change or delete, the size of the row a
// write makes) × every verb (insert, batch, upsert, update, delete) × each
// caller (the owner, a treasurer without the team right, a stranger):
// refused, every row as it was, with the rule's sentence whenever the
// caller may write the well-formed twin, which is written.
#include "support/serveur_test.h"
#include "support/serveur_test_saisies.h"

#include "base/contrat_donnees.h"
#include "team/validations.h"

#include <QtTest>

#include <memory>

using namespace serveur_test;

namespace contrat_serveur {

const char *const kOrgContrat = "org-a";

QString vueContrat(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A map nested n levels deep.
Json imbriqueContrat(int n)
{
    Json v = Json::object();
    for (int i = 1; i < n; ++i)
        v = Json{{"a", std::move(v)}};
    return v;
}

// A map of n texts of 2000 characters, each within its bound.
Json lourdContrat(int n)
{
    Json d = Json::object();
    for (int i = 0; i < n; ++i)
        d["note_" + std::to_string(i)] = std::string(2000, 'x');
    return d;
}

// What each declared table's rows are in the bench: a stored row of
// org-a (its filter for an update), a well-formed new one to insert, and
// the row of org-b each reference column may name instead of org-a's.
struct ModeleContrat
{
    Json stockee;
    QString filtre;
    Json nouvelle;
};

Json deOrgContrat(const char *id, Json l)
{
    if (id)
        l["id"] = id;
    l["organisation_id"] = kOrgContrat;
    return l;
}

const std::map<std::string, ModeleContrat> &modelesContrat()
{
    static const std::map<std::string, ModeleContrat> m = {
        {"organisations", {Json(), QStringLiteral("id=eq.org-a"), Json()}},
        {"membres",
            {deOrgContrat("m1", {{"numero", 1}, {"nom_complet", "Awa"}}), QStringLiteral("id=eq.m1"),
                deOrgContrat("m-n", {{"nom_complet", "Neema"}, {"numero", 9}})}},
        {"reunions",
            {deOrgContrat("r1", {{"numero", 1}, {"date_reunion", "2026-05-02"}}), QStringLiteral("id=eq.r1"),
                deOrgContrat("r-n", {{"numero", 9}, {"date_reunion", "2026-06-02"}})}},
        {"presences",
            {Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"present", true}},
                QStringLiteral("reunion_id=eq.r1&membre_id=eq.m1"),
                Json{{"reunion_id", "r1"}, {"membre_id", "m3"}, {"present", false}}}},
        {"mouvements",
            {deOrgContrat("mv1",
                 {{"membre_id", "m1"}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 5000},
                     {"date_mouvement", "2026-05-02"}, {"details", {{"canal", "especes"}}}}),
                QStringLiteral("id=eq.mv1"),
                deOrgContrat("mv-n",
                    {{"membre_id", "m1"}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 2000},
                        {"date_mouvement", "2026-05-03"}, {"details", {{"canal", "especes"}}}})}},
        {"credits",
            {deOrgContrat("c1",
                 {{"membre_id", "m1"}, {"capital", 30000}, {"taux", 5}, {"devise_code", "CDF"}, {"statut", "en_cours"},
                     {"date_octroi", "2026-01-10"}}),
                QStringLiteral("id=eq.c1"),
                deOrgContrat("c-n",
                    {{"membre_id", "m1"}, {"capital", 10000}, {"taux", 3}, {"devise_code", "CDF"},
                        {"statut", "en_cours"}, {"date_octroi", "2026-02-10"}, {"garantie", Json::object()}})}},
        {"caisses",
            {deOrgContrat("k1", {{"nom", "M-Pesa"}, {"type", "mobile_money"}, {"devise_code", "CDF"}}),
                QStringLiteral("id=eq.k1"), deOrgContrat("k-n", {{"nom", "Coffre"}, {"devise_code", "CDF"}})}},
        {"comptages_caisse",
            {deOrgContrat("cc1",
                 {{"caisse_id", "k1"}, {"date_comptage", "2026-05-02"}, {"devise_code", "CDF"}, {"solde_compte", 100},
                     {"solde_theorique", 100}, {"ecart", 0}}),
                QStringLiteral("id=eq.cc1"),
                deOrgContrat("cc-n",
                    {{"caisse_id", "k1"}, {"date_comptage", "2026-05-03"}, {"devise_code", "CDF"}, {"solde_compte", 90},
                        {"solde_theorique", 100}, {"ecart", -10}})}},
        {"ecritures_manuelles",
            {deOrgContrat("e1", {{"date_ecriture", "2026-05-02"}, {"libelle", "Report"}, {"lignes", Json::array()}}),
                QStringLiteral("id=eq.e1"),
                deOrgContrat(
                    "e-n", {{"date_ecriture", "2026-05-03"}, {"libelle", "Report"}, {"lignes", Json::array()}})}},
        {"taux_change",
            {deOrgContrat("t1",
                 {{"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 2800}, {"date_effet", "2026-05-01"}}),
                QStringLiteral("id=eq.t1"),
                deOrgContrat("t-n",
                    {{"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 2850},
                        {"date_effet", "2026-05-02"}})}},
        {"organisation_devises",
            {deOrgContrat(nullptr, {{"devise_code", "USD"}, {"role", "supplementaire"}}),
                QStringLiteral("organisation_id=eq.org-a&devise_code=eq.USD"),
                deOrgContrat(nullptr, {{"devise_code", "EUR"}, {"role", "supplementaire"}})}},
        {"recus_archive",
            {deOrgContrat("rc1",
                 {{"membre_id", "m1"}, {"reunion_id", "r1"}, {"type", "reunion"}, {"reference", "RECU-1"},
                     {"titre", "Reçu de la réunion n° 1"}, {"contenu", "RECU\nMontant : 5 000 CDF"}}),
                QStringLiteral("id=eq.rc1"),
                deOrgContrat("rc-n",
                    {{"membre_id", "m1"}, {"type", "recu"}, {"reference", "RECU-2"}, {"titre", "Reçu"},
                        {"contenu", "RECU\nMontant : 2 000 CDF"}})}},
        {"preuves_paiement",
            {deOrgContrat("pp1", {{"caisse_id", "k1"}, {"canal", "mobile_money"}, {"reference", "X1"}}),
                QStringLiteral("id=eq.pp1"),
                deOrgContrat("pp-n", {{"caisse_id", "k1"}, {"canal", "mobile_money"}, {"reference", "X2"}})}},
        // A request states what its movements take out, as the program
        // writes it.
        {"validations",
            {deOrgContrat("v1",
                 {{"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 100},
                     {"contenu",
                         Json::array(
                             {deOrgContrat("vm1", {{"type", "depense"}, {"devise_code", "CDF"}, {"montant", 100}})})}}),
                QStringLiteral("id=eq.v1"),
                deOrgContrat("v-n",
                    {{"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 200},
                        {"contenu",
                            Json::array({deOrgContrat(
                                "vm-n", {{"type", "depense"}, {"devise_code", "CDF"}, {"montant", 200}})})}})}},
        {"bailleurs",
            {deOrgContrat("b1", {{"nom", "Fondation"}, {"montant", 1000}, {"devise_code", "CDF"}, {"statut", "actif"}}),
                QStringLiteral("id=eq.b1"),
                deOrgContrat("b-n",
                    {{"nom", "Banque"}, {"montant", 500}, {"devise_code", "CDF"}, {"statut", "actif"},
                        {"conditions", Json::object()}})}},
        {"organisation_modules",
            {deOrgContrat(nullptr, {{"module_code", "tontines"}, {"actif", true}}),
                QStringLiteral("organisation_id=eq.org-a&module_code=eq.tontines"),
                deOrgContrat(nullptr, {{"module_code", "credits"}, {"actif", true}})}},
        // The tables the program writes outside the queue.
        {"roles_org",
            {deOrgContrat("ro1", {{"nom", "Caissier"}, {"permissions", Json::object()}, {"limites", Json::object()}}),
                QStringLiteral("id=eq.ro1"),
                deOrgContrat(
                    "ro-n", {{"nom", "Secrétaire"}, {"permissions", Json::object()}, {"limites", Json::object()}})}},
        {"equipe_org",
            {deOrgContrat("e-t", {{"nom", "Trésorier"}, {"role", "tresorier"}, {"statut", "invite"}}),
                QStringLiteral("id=eq.e-t"), Json()}},
        {"partages_bailleur",
            {deOrgContrat("pb1", {{"categorie", "rapport"}, {"titre", "Rapport"}}), QStringLiteral("id=eq.pb1"),
                deOrgContrat("pb-n", {{"categorie", "rapport"}, {"titre", "Bilan"}})}},
        {"objectifs_epargne",
            {deOrgContrat("ob1", {{"membre_id", "m1"}, {"titre", "Toit"}, {"montant", 1000}, {"devise_code", "CDF"}}),
                QStringLiteral("id=eq.ob1"),
                deOrgContrat(
                    "ob-n", {{"membre_id", "m1"}, {"titre", "Moto"}, {"montant", 5000}, {"devise_code", "CDF"}})}},
        {"decisions",
            {Json(), QStringLiteral("id=eq.d1"),
                deOrgContrat("d-n",
                    {{"question", "Acheter ?"}, {"pour", 3}, {"contre", 1}, {"abstention", 0}, {"majorite", "simple"},
                        {"resultat", "adoptee"}, {"date_decision", "2026-05-02"}})}},
        {"organisation_conformite",
            {deOrgContrat(nullptr, {{"statut_juridique", "ASBL"}}), QStringLiteral("organisation_id=eq.org-a"),
                Json()}},
        // Rows of a user's own or of the publisher's: no team member writes
        // them.
        {"profils", {Json(), QStringLiteral("id=eq.x"), Json()}},
        {"version_app", {Json(), QStringLiteral("id=eq.1"), Json()}},
        {"avis_testeurs", {Json(), QStringLiteral("id=eq.x"), Json()}},
        {"candidatures_testeurs", {Json(), QStringLiteral("id=eq.x"), Json()}},
        {"messages_site", {Json(), QStringLiteral("id=eq.x"), Json()}},
    };
    return m;
}

// The row of org-b a reference may name instead of org-a's.
const std::map<std::string_view, const char *> &autresOrgContrat()
{
    static const std::map<std::string_view, const char *> a = {{"membres", "m2"}, {"reunions", "r2"}, {"caisses", "k2"},
        {"credits", "c2"}, {"bailleurs", "b2"}, {"ecritures_manuelles", "e2"}, {"equipe_org", "e-x"}, {"fonds", "f2"},
        {"roles_org", "ro2"}, {"decisions", "d2"}, {"types_organisation", nullptr}, {"organisations", nullptr}};
    return a;
}
const std::map<std::string_view, const char *> &deLOrgContrat()
{
    static const std::map<std::string_view, const char *> a = {{"membres", "m1"}, {"reunions", "r1"}, {"caisses", "k1"},
        {"credits", "c1"}, {"bailleurs", "b1"}, {"ecritures_manuelles", "e1"}, {"equipe_org", "e-t"}, {"fonds", "f1"},
        {"roles_org", "ro1"}, {"decisions", "d1"}, {"types_organisation", "t-avec"}, {"organisations", "org-a"}};
    return a;
}

// Org-a of P, org-b of X, and one stored row of org-a for each table.
class BancContrat
{
public:
    ServeurTest serveur;
    // The owner of org-a, its treasurer (no team right), the owner of org-b.
    QString p, x, t;

    BancContrat()
    {
        p = serveur.creerCompte(QStringLiteral("p@contrat.cd"), QStringLiteral("secret123"));
        x = serveur.creerCompte(QStringLiteral("x@contrat.cd"), QStringLiteral("secret123"));
        ServeurTest &s = serveur;
        s.semer("types_organisation", Json{{"id", "t-avec"}, {"code", "avec"}, {"nom", "AVEC"}});
        s.semer("organisations",
            Json::array({Json{{"id", kOrgContrat}, {"nom", "AVEC Umoja"}, {"type_id", "t-avec"},
                             {"devise_reference", "CDF"}, {"proprietaire_id", u8(p)}, {"config", Json::object()}},
                Json{{"id", "org-b"}, {"nom", "AVEC Autre"}, {"type_id", "t-avec"}, {"devise_reference", "CDF"},
                    {"proprietaire_id", u8(x)}}}));
        t = serveur.creerCompte(QStringLiteral("t@contrat.cd"), QStringLiteral("secret123"));
        s.semer("equipe_org",
            Json::array({deOrgContrat("e-p", {{"user_id", u8(p)}, {"role", "proprietaire"}, {"statut", "actif"}}),
                deOrgContrat("e-tr", {{"user_id", u8(t)}, {"role", "tresorier"}, {"statut", "actif"}}),
                Json{{"id", "e-x"}, {"organisation_id", "org-b"}, {"user_id", u8(x)}, {"role", "proprietaire"},
                    {"statut", "actif"}}}));
        const auto deB = [](const char *id, Json l) {
            l["id"] = id;
            l["organisation_id"] = "org-b";
            return l;
        };
        s.semer("membres",
            Json::array({deOrgContrat("m3", {{"numero", 3}, {"nom_complet", "Furaha"}}),
                deB("m2", {{"numero", 1}, {"nom_complet", "Neema"}})}));
        s.semer("reunions", deB("r2", {{"numero", 1}, {"date_reunion", "2026-05-02"}}));
        s.semer("caisses", deB("k2", {{"nom", "Coffre"}, {"devise_code", "CDF"}}));
        s.semer("credits", deB("c2", {{"membre_id", "m2"}, {"capital", 100}, {"devise_code", "CDF"}}));
        s.semer("bailleurs", deB("b2", {{"nom", "Autre fondation"}, {"devise_code", "CDF"}}));
        s.semer("ecritures_manuelles", deB("e2", {{"date_ecriture", "2026-05-02"}, {"libelle", "Report"}}));
        if (s.aTable(QStringLiteral("fonds")))
            s.semer("fonds", Json::array({deOrgContrat("f1", {{"nom", "Fonds"}}), deB("f2", {{"nom", "Fonds"}})}));
        s.semer("roles_org", deB("ro2", {{"nom", "Caissier"}, {"permissions", Json::object()}}));
        s.semer("decisions",
            Json::array({deOrgContrat("d1", {{"numero", 1}, {"question", "Cotiser ?"}}),
                deB("d2", {{"numero", 1}, {"question", "Cotiser ?"}})}));
        for (const auto &[table, modele] : modelesContrat())
            if (!modele.stockee.is_null())
                s.semer(QString::fromStdString(table), modele.stockee);
    }

    // methode "UPSERT": a POST that merges a row whose key is taken;
    // "BATCH": a list of rows posted, duplicates ignored, as the sync sends.
    ServeurTest::Reponse appeler(
        QByteArray methode, const QString &chemin, const QByteArray &corps, const QString &qui = {})
    {
        QMap<QString, QString> entetes;
        const bool upsert = methode == "UPSERT";
        const bool lot = methode == "BATCH";
        if (upsert || lot)
            methode = "POST";
        entetes.insert(QStringLiteral("apikey"), ServeurTest::cle());
        entetes.insert(
            QStringLiteral("authorization"), QStringLiteral("Bearer ") + serveur.jetonPour(qui.isEmpty() ? p : qui));
        entetes.insert(QStringLiteral("accept-profile"), QStringLiteral("nuvra"));
        entetes.insert(QStringLiteral("content-profile"), QStringLiteral("nuvra"));
        entetes.insert(QStringLiteral("prefer"),
            upsert    ? QStringLiteral("return=representation,resolution=merge-duplicates")
                : lot ? QStringLiteral("return=representation,resolution=ignore-duplicates")
                      : QStringLiteral("return=representation"));
        QString moi;
        return serveur.traiter(methode, "/rest/v1/" + chemin.toUtf8(), entetes, corps, &moi);
    }

    std::map<QString, Json> etat() const
    {
        std::map<QString, Json> r;
        for (const QString &t : serveur.nomsTables())
            r[t] = serveur.lignes(t);
        return r;
    }

    // Every table back as e held it.
    void remettre(const std::map<QString, Json> &e)
    {
        for (const auto &[table, lignes] : e)
            if (serveur.lignes(table) != lignes) {
                serveur.vider(table);
                if (!lignes.empty())
                    serveur.semer(table, lignes);
            }
    }

    // Org-a's books closed up to the 31st of January 2026.
    void clore()
    {
        serveur.semer(QStringLiteral("clotures_periode"),
            Json{{"id", "cp-contrat"}, {"organisation_id", kOrgContrat}, {"jusqu_au", "2026-01-31"},
                {"action", "cloture"}, {"le", "2026-02-01T08:00:00Z"}, {"par", u8(p)}});
    }
};

// One fault: the cell written, the cell its well-formed twin writes, the
// sentence.
struct FauteContrat
{
    std::string nom;
    std::string colonne;
    Json mauvaise;
    std::string colonneBonne;
    Json bonne;
    QString phrase;
};

// The faults a table's declared columns allow.
std::vector<FauteContrat> fautesContrat(const contrat::Table &t, const ModeleContrat &m)
{
    std::vector<FauteContrat> r;
    const Json &base = m.nouvelle.is_null() ? m.stockee : m.nouvelle;
    // The twin of an unknown column writes a declared one instead: the
    // first the well-formed row gives besides its keys and references.
    std::string temoin = "nom";
    Json valeurTemoin = "AVEC Umoja 2";
    if (base.is_object())
        for (auto it = base.begin(); it != base.end(); ++it)
            if (it.key() != "id" && !it.key().ends_with("_id")) {
                temoin = it.key();
                valeurTemoin = it.value();
                break;
            }
    r.push_back(FauteContrat{
        "colonne inconnue", "bonus", Json(1), temoin, valeurTemoin, contrat::messageColonneInconnue(t.nom, "bonus")});
    const contrat::Colonne *nombre = nullptr;
    const contrat::Colonne *carte = nullptr;
    for (const contrat::Colonne &c : t.colonnes) {
        // (A member's or meeting's number is unique in its organisation.)
        if (!nombre && c.genre == contrat::Genre::Nombre && c.nom != "numero")
            nombre = &c;
        if (!carte && c.genre == contrat::Genre::Carte)
            carte = &c;
    }
    if (nombre) {
        const std::string col(nombre->nom);
        const QString phrase = contrat::messageGenre(col, nombre->genre);
        // The twin keeps the row's own number where it gives one: another
        // rule may tie it to the row (a request's amount is what its
        // movements take out).
        const auto jumeau = [&](int autre) {
            return base.contains(col) && base[col].is_number() ? base[col] : Json(autre);
        };
        r.push_back(FauteContrat{"nombre en texte", col, Json("12"), col, jumeau(12), phrase});
        r.push_back(FauteContrat{"NaN en texte", col, Json("NaN"), col, jumeau(7), phrase});
    }
    if (carte) {
        const std::string col(carte->nom);
        const int taille = t.taille > 0 ? t.taille : contrat::kTailleLigne;
        r.push_back(FauteContrat{"ligne trop grande", col, lourdContrat(taille / 2000 + 2), col, lourdContrat(2),
            contrat::messageTaille(taille)});
        r.push_back(FauteContrat{"trop imbriquée", col, imbriqueContrat(contrat::kProfondeur), col, imbriqueContrat(3),
            contrat::messageProfondeur()});
    }
    for (const contrat::Reference &ref : contrat::references(t.nom)) {
        const auto b = autresOrgContrat().find(ref.table);
        if (b == autresOrgContrat().end() || !b->second || ref.colonne == t.parent)
            continue;
        const std::string col(ref.colonne);
        const Json bonne = base.contains(col) ? base[col] : Json(deLOrgContrat().at(ref.table));
        r.push_back(FauteContrat{"autre organisation", col, Json(b->second), col, bonne,
            messageReferenceIntrouvable(vueContrat(ref.colonne))});
        break;
    }
    return r;
}

// One case of the whole table: a rule of a table, the cells of its faulty
// row and of its well-formed twin (a null column: the column left out),
// the sentence (empty: worked out once the case's state is laid, or a
// refusal without its own sentence for those who may not write anyway).
struct RegleContrat
{
    std::string regle;
    std::string colonne;
    Json mauvaise;
    Json bonne;
    QString phrase;
    // Judged from the request's cells, before row security: every caller
    // meets the sentence.
    bool avantSecurite = false;
    bool insertionSeule = false;
    bool modificationSeule = false;
    // The case needs org-a's books closed; its stored row takes these
    // cells first.
    bool clos = false;
    Json stockee = Json::object();
    // The twin's value is the model's own, kept as written (a value the
    // bench makes up may be the server's to give: a number).
    bool gardee = true;
};

// A cell the contract refuses, with the contract's own sentence for it.
QString phraseCellule(std::string_view table, const std::string &colonne, const Json &v)
{
    static const Json aucune = Json::object();
    return contrat::refusLigne(table, Json{{colonne, v}}, &aucune).value_or(QString());
}

// The rules a declared table states, each as a case.
std::vector<RegleContrat> reglesContrat(const contrat::Table &t, const ModeleContrat &m)
{
    std::vector<RegleContrat> r;
    for (const FauteContrat &f : fautesContrat(t, m)) {
        RegleContrat c{f.nom, f.colonne, f.mauvaise, f.bonne, f.phrase};
        c.avantSecurite = f.nom != "autre organisation";
        if (f.colonne != f.colonneBonne)
            c.bonne = Json();
        if (f.nom == "ligne trop grande")
            c.avantSecurite = false;
        if (f.nom != "autre organisation")
            r.push_back(std::move(c));
    }
    const Json &base = m.nouvelle.is_null() ? m.stockee : m.nouvelle;
    const auto valeurDe = [&](const contrat::Colonne &c, Json defaut) {
        const std::string col(c.nom);
        return base.contains(col) ? base[col] : defaut;
    };
    for (const contrat::Colonne &c : t.colonnes) {
        const std::string col(c.nom);
        const auto nombre = [&](std::string nom, Json v) {
            RegleContrat n{std::move(nom), col, v, valeurDe(c, Json(1)), phraseCellule(t.nom, col, v), true};
            n.gardee = base.contains(col);
            r.push_back(std::move(n));
        };
        if (c.genre == contrat::Genre::Nombre && c.signe != contrat::Signe::Libre) {
            nombre("signe de " + col, Json(-5));
            nombre("moins zéro de " + col, Json(-0.0));
        }
        if (c.genre == contrat::Genre::Nombre && c.entier)
            nombre("entier " + col, Json(1.5));
        if (!c.videPermis && c.nom != "id" && c.nom != "organisation_id" && c.nom != t.parent && base.contains(col)) {
            RegleContrat requise{"requise " + col, col, Json(), base[col], contrat::messageVide(c.nom)};
            requise.insertionSeule = true;
            r.push_back(std::move(requise));
        }
    }
    // Each reference, to another organisation's row and to no row.
    for (const contrat::Reference &ref : contrat::references(t.nom)) {
        if (ref.colonne == t.parent)
            continue;
        const std::string col(ref.colonne);
        const auto propre = deLOrgContrat().find(ref.table);
        const auto autre = autresOrgContrat().find(ref.table);
        if (propre == deLOrgContrat().end())
            continue;
        const Json bonne = base.contains(col) ? base[col] : Json(propre->second);
        const QString phrase = messageReferenceIntrouvable(vueContrat(ref.colonne));
        if (autre->second)
            r.push_back(RegleContrat{"autre organisation " + col, col, Json(autre->second), bonne, phrase});
        // (A row that makes the row it names — a donor's fund — names no
        // row yet.)
        bool faite = false;
        for (const contrat::Cible &cible : contrat::cibles(ref.table))
            faite = faite || (cible.table == t.nom && cible.colonne == ref.colonne);
        if (!faite)
            r.push_back(RegleContrat{"aucune ligne " + col, col, Json("nulle-part"), bonne, phrase});
    }
    // The day of the closed period (org-a closed up to 2026-01-31).
    if (!t.jourCloture.empty() && base.contains(std::string(t.jourCloture))) {
        RegleContrat c{"période close", std::string(t.jourCloture), Json("2026-01-15"),
            base[std::string(t.jourCloture)], QString()};
        c.clos = true;
        r.push_back(std::move(c));
    }
    // The row a write makes, judged whole: two maps of 60 % of the size,
    // one already stored, the other written.
    std::vector<std::string> cartes;
    for (const contrat::Colonne &c : t.colonnes)
        if (c.genre == contrat::Genre::Carte && c.nom != t.echeancier)
            cartes.emplace_back(c.nom);
    if (cartes.size() >= 2 && !m.stockee.is_null()) {
        const int taille = t.taille > 0 ? t.taille : contrat::kTailleLigne;
        const Json moitie = lourdContrat(taille * 6 / 10 / 2000);
        RegleContrat c{
            "taille après l'écriture", cartes.back(), moitie, lourdContrat(2), contrat::messageTaille(taille)};
        c.modificationSeule = true;
        c.stockee = Json{{cartes.front(), moitie}};
        r.push_back(std::move(c));
    }
    return r;
}

// The callers: the owner of org-a, its treasurer (no team right), the
// owner of org-b.
const char *const kAppelantsContrat[] = {"propriétaire", "trésorier", "étranger"};

} // namespace contrat_serveur

using namespace contrat_serveur;

class TestContratServeur : public QObject
{
    Q_OBJECT

    // One bench for the whole table, put back to initial after each case.
    std::unique_ptr<BancContrat> banc;
    std::map<QString, Json> initial;

private slots:
    void initTestCase()
    {
        banc = std::make_unique<BancContrat>();
        initial = banc->etat();
    }
    void cleanupTestCase() { banc.reset(); }

    void regles_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("verbe");
        QTest::addColumn<QString>("appelant");
        QTest::addColumn<int>("regle");
        for (const contrat::Table &t : contrat::tables()) {
            const auto m = modelesContrat().find(std::string(t.nom));
            if (m == modelesContrat().end())
                continue;
            const std::vector<RegleContrat> regles = reglesContrat(t, m->second);
            for (size_t i = 0; i < regles.size(); ++i) {
                const RegleContrat &c = regles[i];
                QStringList verbes;
                if (t.inserer != contrat::Personne && !m->second.nouvelle.is_null() && !c.modificationSeule)
                    verbes << QStringLiteral("insert") << QStringLiteral("batch");
                if (t.modifier != contrat::Personne && !m->second.stockee.is_null() && !c.insertionSeule) {
                    verbes << QStringLiteral("update");
                    if (!c.modificationSeule && t.inserer != contrat::Personne)
                        verbes << QStringLiteral("upsert");
                }
                for (const QString &verbe : verbes)
                    for (const char *appelant : kAppelantsContrat)
                        QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3, %4")
                                                     .arg(vueContrat(t.nom), QString::fromStdString(c.regle), verbe,
                                                         QString::fromUtf8(appelant))))
                            << vueContrat(t.nom) << verbe << QString::fromUtf8(appelant) << int(i);
            }
        }
    }
    void regles()
    {
        QFETCH(QString, table);
        QFETCH(QString, verbe);
        QFETCH(QString, appelant);
        QFETCH(int, regle);
        const contrat::Table &t = *contrat::table(table.toStdString());
        const ModeleContrat &m = modelesContrat().at(table.toStdString());
        const RegleContrat c = reglesContrat(t, m).at(size_t(regle));
        const QString qui = appelant == QStringLiteral("propriétaire") ? banc->p
            : appelant == QStringLiteral("trésorier")                  ? banc->t
                                                                       : banc->x;
        // The case's state: org-a closed, its stored row prepared.
        const auto preparer = [&] {
            banc->remettre(initial);
            if (c.clos)
                banc->clore();
            if (!c.stockee.empty()) {
                Json lignes = banc->serveur.lignes(table);
                for (Json &l : lignes)
                    if (l.value("id", Json()) == m.stockee.value("id", Json()))
                        l.update(c.stockee);
                banc->serveur.vider(table);
                banc->serveur.semer(table, lignes);
            }
        };
        const auto requete = [&](const Json &v) {
            Json corps = verbe == QLatin1String("insert") || verbe == QLatin1String("batch") ? m.nouvelle
                : verbe == QLatin1String("upsert")                                           ? m.stockee
                                                                                             : Json::object();
            if (v.is_null())
                corps.erase(c.colonne);
            else
                corps[c.colonne] = v;
            const QByteArray brut =
                QByteArray::fromStdString((verbe == QLatin1String("batch") ? Json::array({corps}) : corps).dump());
            if (verbe == QLatin1String("update"))
                return banc->appeler("PATCH", table + QLatin1Char('?') + m.filtre, brut, qui);
            return banc->appeler(verbe == QLatin1String("upsert") ? "UPSERT"
                    : verbe == QLatin1String("batch")             ? "BATCH"
                                                                  : "POST",
                table, brut, qui);
        };
        // The well-formed twin first: whether this caller may write the row.
        preparer();
        const ServeurTest::Reponse jumeau = requete(c.bonne.is_null() ? Json() : c.bonne);
        // (A row the caller does not see is no row written: an update then
        // matches none.)
        const bool ecrit =
            (jumeau.statut == 200 || jumeau.statut == 201) && !json::decoder(jumeau.corps.toStdString()).empty();
        if (appelant == QStringLiteral("propriétaire")) {
            QVERIFY2(ecrit, jumeau.corps.constData());
            const Json lignes = json::decoder(jumeau.corps.toStdString());
            QVERIFY(lignes.is_array() && lignes.size() == 1);
            if (!c.bonne.is_null() && c.gardee)
                QCOMPARE(lignes[0].value(c.colonne, Json()), c.bonne);
        }
        if (appelant == QStringLiteral("étranger"))
            QVERIFY2(!ecrit, jumeau.corps.constData());
        // The faulty row: refused, nothing written.
        preparer();
        const auto avant = banc->etat();
        QString phrase = c.phrase;
        if (c.clos)
            try {
                exigerPeriodeOuverte(banc->serveur, Json(kOrgContrat), QStringLiteral("2026-01-15"));
            } catch (const ErreurSql &e) {
                phrase = e.message;
            }
        const ServeurTest::Reponse r = requete(c.mauvaise);
        QVERIFY(banc->etat() == avant);
        if (ecrit || c.avantSecurite) {
            QCOMPARE(r.statut, 400);
            const Json erreur = json::decoder(r.corps.toStdString());
            QCOMPARE(json::texte(erreur, "code"), QStringLiteral("P0001"));
            QCOMPARE(json::texte(erreur, "message"), phrase);
        }
    }

    // A loan holding a line of the closed period keeps what it lent, to
    // whom, at what rate and from when (the contract's frozen columns), and
    // is marked ended only once the repayments the server holds settle it;
    // its open columns and the program's own settling still pass. Its
    // meeting's presences stay as the closed books hold them.
    void pretClos_data()
    {
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QByteArray>("methode");
        QTest::addColumn<Json>("corps");
        QTest::addColumn<bool>("rembourse");
        QTest::addColumn<bool>("admis");
        const QString pret = QStringLiteral("credits?id=eq.c-clos");
        for (const std::string_view figee : contrat::table("credits")->figees) {
            const std::string col(figee);
            const Json v = col == "membre_id" ? Json("m3")
                : col == "devise_code"        ? Json("USD")
                : col == "periodicite"        ? Json("hebdomadaire")
                : col == "date_octroi"        ? Json("2026-03-01")
                                              : Json(1);
            QTest::newRow(col.c_str()) << pret << QByteArray("PATCH") << Json{{col, v}} << true << false;
        }
        QTest::newRow("soldé sans remboursement")
            << pret << QByteArray("PATCH") << Json{{"statut", "solde"}} << false << false;
        QTest::newRow("radié sans remboursement")
            << pret << QByteArray("PATCH") << Json{{"statut", "radie"}} << false << false;
        QTest::newRow("soldé, remboursé") << pret << QByteArray("PATCH") << Json{{"statut", "solde"}} << true << true;
        QTest::newRow("garantie") << pret << QByteArray("PATCH") << Json{{"garantie", {{"type", "caution"}}}} << false
                                  << true;
        QTest::newRow("présence ajoutée à une réunion close")
            << QStringLiteral("presences") << QByteArray("POST")
            << Json{{"reunion_id", "r-close"}, {"membre_id", "m3"}, {"present", true}} << false << false;
        QTest::newRow("présence retirée d'une réunion close")
            << QStringLiteral("presences?reunion_id=eq.r-close&membre_id=eq.m1") << QByteArray("DELETE") << Json()
            << false << false;
        QTest::newRow("présence retirée d'une réunion ouverte")
            << QStringLiteral("presences?reunion_id=eq.r1&membre_id=eq.m1") << QByteArray("DELETE") << Json() << false
            << true;
    }
    void pretClos()
    {
        QFETCH(QString, chemin);
        QFETCH(QByteArray, methode);
        QFETCH(Json, corps);
        QFETCH(bool, rembourse);
        QFETCH(bool, admis);
        banc->remettre(initial);
        ServeurTest &s = banc->serveur;
        banc->clore();
        const Json lignes{{"lignes",
            Json::array({Json{{"date", "2026-01-10"}, {"capital", 5000}, {"interet", 500}},
                Json{{"date", "2026-02-10"}, {"capital", 5000}, {"interet", 500}}})}};
        s.semer(QStringLiteral("credits"),
            deOrgContrat("c-clos",
                {{"membre_id", "m1"}, {"capital", 10000}, {"taux", 10}, {"devise_code", "CDF"},
                    {"periodicite", "mensuel"}, {"statut", "en_cours"}, {"date_octroi", "2025-12-10"},
                    {"echeancier", lignes}}));
        // (Repaid whole at the first due day: no late interest.)
        if (rembourse)
            for (const char *type : {"remboursement_capital", "remboursement_interet"})
                s.semer(QStringLiteral("mouvements"),
                    deOrgContrat(type,
                        {{"credit_id", "c-clos"}, {"membre_id", "m1"}, {"type", type}, {"devise_code", "CDF"},
                            {"montant", std::string_view(type) == "remboursement_capital" ? 10000 : 1000},
                            {"date_mouvement", "2026-01-10"}}));
        s.semer(QStringLiteral("reunions"), deOrgContrat("r-close", {{"numero", 30}, {"date_reunion", "2026-01-20"}}));
        s.semer(QStringLiteral("presences"),
            Json::array({Json{{"reunion_id", "r-close"}, {"membre_id", "m1"}, {"present", true}}}));
        const auto avant = banc->etat();
        const ServeurTest::Reponse r =
            banc->appeler(methode, chemin, corps.is_null() ? QByteArray() : QByteArray::fromStdString(corps.dump()));
        if (admis) {
            QVERIFY2(r.statut < 300, r.corps.constData());
            QVERIFY(banc->etat() != avant);
            return;
        }
        QString periode;
        try {
            exigerPeriodeOuverte(s, Json(kOrgContrat), QStringLiteral("2026-01-15"));
        } catch (const ErreurSql &e) {
            periode = e.message;
        }
        QCOMPARE(r.statut, 400);
        QCOMPARE(json::texte(json::decoder(r.corps.toStdString()), "message"), periode);
        QVERIFY(banc->etat() == avant);
    }

    // Who may delete, from the declaration: a table given to procedures
    // keeps its row against every caller; another loses it to its owner
    // only.
    void suppressions_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("appelant");
        for (const contrat::Table &t : contrat::tables()) {
            const auto m = modelesContrat().find(std::string(t.nom));
            if (m == modelesContrat().end() || m->second.stockee.is_null())
                continue;
            for (const char *appelant : kAppelantsContrat)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(vueContrat(t.nom), QString::fromUtf8(appelant))))
                    << vueContrat(t.nom) << QString::fromUtf8(appelant);
        }
    }
    void suppressions()
    {
        QFETCH(QString, table);
        QFETCH(QString, appelant);
        const contrat::Table &t = *contrat::table(table.toStdString());
        const ModeleContrat &m = modelesContrat().at(table.toStdString());
        const QString qui = appelant == QStringLiteral("propriétaire") ? banc->p
            : appelant == QStringLiteral("trésorier")                  ? banc->t
                                                                       : banc->x;
        banc->remettre(initial);
        const auto avant = banc->etat();
        const ServeurTest::Reponse r = banc->appeler("DELETE", table + QLatin1Char('?') + m.filtre, {}, qui);
        if (t.supprimer == contrat::Personne) {
            QCOMPARE(r.statut, 400);
            QCOMPARE(
                json::texte(json::decoder(r.corps.toStdString()), "message"), messageEcritureDirecte(Acces::Supprimer));
            QVERIFY(banc->etat() == avant);
        } else if (appelant == QStringLiteral("propriétaire")) {
            QVERIFY2(r.statut == 200 || r.statut == 204, r.corps.constData());
            QCOMPARE(banc->serveur.lignes(table).size() + 1, avant.at(table).size());
        } else if (appelant == QStringLiteral("étranger")) {
            QVERIFY(banc->etat() == avant);
        }
    }

    // Who may insert and change, from the declaration: a table given to
    // procedures only refuses the owner's well-formed row too.
    void ecrituresDirectes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("verbe");
        for (const contrat::Table &t : contrat::tables()) {
            const auto m = modelesContrat().find(std::string(t.nom));
            if (m == modelesContrat().end())
                continue;
            if (t.inserer == contrat::Personne && !m->second.nouvelle.is_null())
                QTest::newRow(qPrintable(vueContrat(t.nom) + QStringLiteral(", insert")))
                    << vueContrat(t.nom) << QStringLiteral("insert");
            if (t.modifier == contrat::Personne && !m->second.stockee.is_null())
                QTest::newRow(qPrintable(vueContrat(t.nom) + QStringLiteral(", update")))
                    << vueContrat(t.nom) << QStringLiteral("update");
        }
    }
    void ecrituresDirectes()
    {
        QFETCH(QString, table);
        QFETCH(QString, verbe);
        const ModeleContrat &m = modelesContrat().at(table.toStdString());
        banc->remettre(initial);
        const auto avant = banc->etat();
        const bool insertion = verbe == QLatin1String("insert");
        Json corps = insertion ? m.nouvelle : m.stockee;
        corps.erase("id");
        const ServeurTest::Reponse r = insertion
            ? banc->appeler("POST", table, QByteArray::fromStdString(m.nouvelle.dump()))
            : banc->appeler("PATCH", table + QLatin1Char('?') + m.filtre, QByteArray::fromStdString(corps.dump()));
        QCOMPARE(r.statut, 400);
        QCOMPARE(json::texte(json::decoder(r.corps.toStdString()), "message"),
            messageEcritureDirecte(insertion ? Acces::Inserer : Acces::MettreAJour));
        QVERIFY(banc->etat() == avant);
    }

    // A table the contract does not declare takes no client write, on
    // any verb.
    void tableNonDeclaree_data()
    {
        QTest::addColumn<QByteArray>("methode");
        QTest::addColumn<QString>("chemin");
        QTest::addColumn<QByteArray>("corps");
        const QByteArray ligne = R"({"id":"cp-x","organisation_id":"org-a","jusqu_au":"2026-12-31"})";
        QTest::newRow("insert") << QByteArray("POST") << QStringLiteral("clotures_periode") << ligne;
        QTest::newRow("batch") << QByteArray("BATCH") << QStringLiteral("clotures_periode") << "[" + ligne + "]";
        QTest::newRow("update") << QByteArray("PATCH") << QStringLiteral("clotures_periode?id=eq.cp-contrat")
                                << QByteArray(R"({"jusqu_au":"2026-12-31"})");
        QTest::newRow("delete") << QByteArray("DELETE") << QStringLiteral("clotures_periode?id=eq.cp-contrat")
                                << QByteArray();
    }
    void tableNonDeclaree()
    {
        QFETCH(QByteArray, methode);
        QFETCH(QString, chemin);
        QFETCH(QByteArray, corps);
        QVERIFY(!contrat::table("clotures_periode"));
        banc->remettre(initial);
        banc->clore();
        const auto avant = banc->etat();
        const ServeurTest::Reponse r = banc->appeler(methode, chemin, corps);
        QCOMPARE(r.statut, 400);
        QCOMPARE(json::texte(json::decoder(r.corps.toStdString()), "message"),
            contrat::messageTableInconnue("clotures_periode"));
        QVERIFY(banc->etat() == avant);
    }

    // A row under the id of another organisation's row is refused on
    // every verb with its sentence, never answered as done; this
    // organisation's own row sent again is ignored as before.
    void identifiantDUneAutreOrganisation_data()
    {
        QTest::addColumn<QByteArray>("methode");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("refuse");
        QTest::newRow("insert") << QByteArray("POST") << QStringLiteral("m2") << true;
        QTest::newRow("batch") << QByteArray("BATCH") << QStringLiteral("m2") << true;
        QTest::newRow("upsert") << QByteArray("UPSERT") << QStringLiteral("m2") << true;
        QTest::newRow("batch, own row") << QByteArray("BATCH") << QStringLiteral("m1") << false;
    }
    void identifiantDUneAutreOrganisation()
    {
        QFETCH(QByteArray, methode);
        QFETCH(QString, id);
        QFETCH(bool, refuse);
        banc->remettre(initial);
        const auto avant = banc->etat();
        Json ligne = deOrgContrat(nullptr, {{"numero", 40}, {"nom_complet", "Imani"}});
        ligne["id"] = u8(id);
        const Json corps = methode == "BATCH" ? Json::array({ligne}) : ligne;
        const ServeurTest::Reponse r =
            banc->appeler(methode, QStringLiteral("membres"), QByteArray::fromStdString(corps.dump()));
        QVERIFY(banc->etat() == avant);
        if (!refuse) {
            QCOMPARE(r.statut, 201);
            QCOMPARE(json::decoder(r.corps.toStdString()), Json::array());
            return;
        }
        QCOMPARE(r.statut, 400);
        QCOMPARE(json::texte(json::decoder(r.corps.toStdString()), "message"), messageIdentifiantPris());
    }

    // An outflow over the threshold counts as made in a meeting only when
    // it names an open meeting of its organisation on its own day.
    void sortieEnReunion_data()
    {
        QTest::addColumn<QString>("reunion");
        QTest::addColumn<QString>("jour");
        QTest::addColumn<bool>("admise");
        QTest::addColumn<QString>("phrase");
        const QString aValider = validations::messageSortieAValider();
        QTest::newRow("réunion ouverte du jour")
            << QStringLiteral("r-ouverte") << QStringLiteral("2026-06-10") << true << QString();
        QTest::newRow("réunion verrouillée, ses mouvements avec elle")
            << QStringLiteral("r-neuve") << QStringLiteral("2026-06-10") << true << QString();
        QTest::newRow("réunion déjà validée")
            << QStringLiteral("r-validee") << QStringLiteral("2026-06-03") << false << aValider;
        QTest::newRow("autre jour") << QStringLiteral("r-ouverte") << QStringLiteral("2026-06-11") << false << aValider;
        // (Another organisation's meeting is no reference of this one.)
        QTest::newRow("autre organisation") << QStringLiteral("r2") << QStringLiteral("2026-05-02") << false
                                            << messageReferenceIntrouvable(QStringLiteral("reunion_id"));
        QTest::newRow("hors réunion") << QString() << QStringLiteral("2026-06-10") << false << aValider;
    }
    void sortieEnReunion()
    {
        QFETCH(QString, reunion);
        QFETCH(QString, jour);
        QFETCH(bool, admise);
        QFETCH(QString, phrase);
        banc->remettre(initial);
        ServeurTest &s = banc->serveur;
        Json orgs = s.lignes(QStringLiteral("organisations"));
        for (Json &o : orgs)
            if (o.value("id", Json()) == kOrgContrat)
                o["config"] = Json{{"validation", {{"seuils", {{"CDF", 1000}}}}}};
        s.vider(QStringLiteral("organisations"));
        s.semer(QStringLiteral("organisations"), orgs);
        s.semer(QStringLiteral("reunions"),
            Json::array({deOrgContrat("r-ouverte", {{"numero", 20}, {"date_reunion", "2026-06-10"}}),
                deOrgContrat("r-neuve", {{"numero", 21}, {"date_reunion", "2026-06-10"}, {"verrouillee", true}}),
                deOrgContrat("r-validee", {{"numero", 22}, {"date_reunion", "2026-06-03"}, {"verrouillee", true}})}));
        s.semer(QStringLiteral("mouvements"),
            deOrgContrat("mv-validee",
                {{"reunion_id", "r-validee"}, {"membre_id", "m1"}, {"type", "epargne"}, {"devise_code", "CDF"},
                    {"montant", 500}, {"date_mouvement", "2026-06-03"}}));
        const auto avant = banc->etat();
        Json sortie = deOrgContrat("mv-sortie",
            {{"type", "depense"}, {"devise_code", "CDF"}, {"montant", 5000}, {"date_mouvement", u8(jour)}});
        if (!reunion.isEmpty())
            sortie["reunion_id"] = u8(reunion);
        const ServeurTest::Reponse r = banc->appeler(
            "BATCH", QStringLiteral("mouvements"), QByteArray::fromStdString(Json::array({sortie}).dump()));
        if (admise) {
            QVERIFY2(r.statut == 201, r.corps.constData());
            return;
        }
        QCOMPARE(r.statut, 400);
        QCOMPARE(json::texte(json::decoder(r.corps.toStdString()), "message"), phrase);
        QVERIFY(banc->etat() == avant);
    }

    // Every table a declared reference names has rows in the bench, of
    // org-a and of org-b: a reference added to the contract is tried too.
    void chaqueReferenceEssayee()
    {
        for (const contrat::Table &t : contrat::tables())
            for (const contrat::Reference &ref : contrat::references(t.nom))
                QVERIFY2(deLOrgContrat().count(ref.table) && autresOrgContrat().count(ref.table),
                    qPrintable(vueContrat(t.nom) + QLatin1Char('.') + vueContrat(ref.colonne)));
    }

    // Every declared table the bench holds has a model: a table added to
    // the contract is tried here too.
    void chaqueTableEssayee()
    {
        for (const contrat::Table &t : contrat::tables())
            QVERIFY2(modelesContrat().count(std::string(t.nom)), qPrintable(vueContrat(t.nom)));
    }

    void portes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("verbe");
        QTest::addColumn<QString>("colonne");
        QTest::addColumn<Json>("mauvaise");
        QTest::addColumn<QString>("colonneBonne");
        QTest::addColumn<Json>("bonne");
        QTest::addColumn<QString>("phrase");
        for (const contrat::Table &t : contrat::tables()) {
            const auto m = modelesContrat().find(std::string(t.nom));
            if (m == modelesContrat().end())
                continue;
            for (const FauteContrat &f : fautesContrat(t, m->second)) {
                const auto ligne = [&](const char *verbe) {
                    const QString nom =
                        QStringLiteral("%1, %2, %3")
                            .arg(vueContrat(t.nom), QString::fromStdString(f.nom), QString::fromLatin1(verbe));
                    QTest::newRow(qPrintable(nom))
                        << vueContrat(t.nom) << QString::fromLatin1(verbe) << QString::fromStdString(f.colonne)
                        << f.mauvaise << QString::fromStdString(f.colonneBonne) << f.bonne << f.phrase;
                };
                if ((t.inserer & (contrat::Membres | contrat::Proprietaire)) && !m->second.nouvelle.is_null())
                    ligne("insert");
                // (An upsert is an insert too, for row rules as for the
                // backend's.)
                if (t.modifier & (contrat::Membres | contrat::Proprietaire)) {
                    ligne("update");
                    if (!m->second.stockee.is_null() && t.inserer != contrat::Personne)
                        ligne("upsert");
                }
            }
        }
    }
    void portes()
    {
        QFETCH(QString, table);
        QFETCH(QString, verbe);
        QFETCH(QString, colonne);
        QFETCH(Json, mauvaise);
        QFETCH(QString, colonneBonne);
        QFETCH(Json, bonne);
        QFETCH(QString, phrase);
        const ModeleContrat &m = modelesContrat().at(table.toStdString());
        // The request of the verb, its column col holding v.
        const auto requete = [&](BancContrat &banc, const QString &col, const Json &v) {
            Json corps = verbe == QLatin1String("insert") ? m.nouvelle
                : verbe == QLatin1String("upsert")        ? m.stockee
                                                          : Json::object();
            corps[col.toStdString()] = v;
            const QByteArray brut = QByteArray::fromStdString(corps.dump());
            if (verbe == QLatin1String("update"))
                return banc.appeler("PATCH", table + QLatin1Char('?') + m.filtre, brut);
            return banc.appeler(verbe == QLatin1String("upsert") ? "UPSERT" : "POST", table, brut);
        };
        {
            BancContrat banc;
            const auto avant = banc.etat();
            const ServeurTest::Reponse r = requete(banc, colonne, mauvaise);
            QCOMPARE(r.statut, 400);
            const Json erreur = json::decoder(r.corps.toStdString());
            QCOMPARE(json::texte(erreur, "code"), QStringLiteral("P0001"));
            QCOMPARE(json::texte(erreur, "message"), phrase);
            QVERIFY(banc.etat() == avant);
        }
        // The well-formed twin: written, the row holding it.
        BancContrat banc;
        const ServeurTest::Reponse r = requete(banc, colonneBonne, bonne);
        QVERIFY2(r.statut == 200 || r.statut == 201, r.corps.constData());
        const Json lignes = json::decoder(r.corps.toStdString());
        QVERIFY(lignes.is_array() && lignes.size() == 1);
        QCOMPARE(lignes[0].value(colonneBonne.toStdString(), Json()), bonne);
    }

    // A body of 100,000 nested lists: refused before it is read, every row
    // as it was, and the server serves the next request.
    void imbricationExtreme()
    {
        BancContrat banc;
        const auto avant = banc.etat();
        const QByteArray profond = QByteArray(100000, '[') + QByteArray(100000, ']');
        const ServeurTest::Reponse r = banc.appeler("POST", QStringLiteral("mouvements"), profond);
        QCOMPARE(r.statut, 400);
        const Json erreur = json::decoder(r.corps.toStdString());
        QCOMPARE(json::texte(erreur, "code"), QStringLiteral("P0001"));
        QCOMPARE(json::texte(erreur, "message"), contrat::messageProfondeur());
        QVERIFY(banc.etat() == avant);
        const ServeurTest::Reponse suivante = banc.appeler("POST", QStringLiteral("mouvements"),
            QByteArray::fromStdString(modelesContrat().at("mouvements").nouvelle.dump()));
        QCOMPARE(suivante.statut, 201);
    }

    // A presence names its organisation through its meeting: another
    // organisation's member is refused there, on every verb.
    void presenceDUneAutreOrganisation()
    {
        BancContrat banc;
        const auto avant = banc.etat();
        const Json autre{{"reunion_id", "r1"}, {"membre_id", "m2"}, {"present", true}};
        const ServeurTest::Reponse r =
            banc.appeler("POST", QStringLiteral("presences"), QByteArray::fromStdString(autre.dump()));
        QCOMPARE(r.statut, 400);
        QCOMPARE(json::texte(json::decoder(r.corps.toStdString()), "message"),
            messageReferenceIntrouvable(QStringLiteral("membre_id")));
        QVERIFY(banc.etat() == avant);
        const Json sansReunion{{"reunion_id", "r-nulle"}, {"membre_id", "m3"}, {"present", true}};
        const ServeurTest::Reponse s =
            banc.appeler("POST", QStringLiteral("presences"), QByteArray::fromStdString(sansReunion.dump()));
        // A meeting that is no row gives no organisation: row security
        // refuses it before the gate.
        QCOMPARE(s.statut, 403);
        QVERIFY(banc.etat() == avant);
    }
};

QTEST_GUILESS_MAIN(TestContratServeur)
#include "tst_contrat_serveur.moc"
