/*
 * Decides which outflows need a second person, builds the request that stands in for them, queues
 * it and lists an organisation's requests. soumettreSiSeuil runs the whole path: demandeSiSeuil
 * reads the configuration and tests the movement, demande wraps it in a request, then the request
 * is queued and announced through the function set by definirAnnonceur. sortiesDemande works out
 * what a request takes out; demande uses it to state the amount and refusMontantDemande to check
 * it, so both reckon the same way. chargerValidations merges the unsent requests of the local
 * queue with the server's rows.
 */
#include "team/validations.h"

#include "team/role_edition.h"
#include "core/donnees_org.h"
#include "core/operations.h"

#include "base/erreurs.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "platform/db.h"
#include "team/equipe.h"

#include <QSet>
#include <cmath>

namespace validations {

namespace {

const int kLibelleMax = 200;
// A request's amounts are written and read at the decimals the app shows
// them with.
const int kDecimalesDemande = 2;

// The total of that currency among a request's totals, if any.
Montant *totalEn(QList<Montant> &totaux, const QString &devise)
{
    // The result points into the list itself, so the caller can replace a total in place; it must
    // not be used after the list grows.
    for (Montant &t : totaux)
        if (t.devise() == devise)
            return &t;
    return nullptr;
}

Annonceur &annonceurCourant()
{
    // Built at the first call, so it can be set or read without depending on the order in which
    // other statics are initialised.
    static Annonceur a;
    return a;
}

// The outflows that need a second person above the threshold.
bool estSortieAValider(const QString &type)
{
    static const QSet<QString> types = {
        "decaissement_credit", "retrait", "depense", "retrait_capital", "remboursement_bailleur"};
    return types.contains(type);
}

// The first n characters (code points, never half of a pair).
QString couper(const QString &texte, int n)
{
    // Lengths are counted in code points: a letter followed by an emoji is 2 here, while
    // QString::size() gives 3.
    const QList<uint> points = texte.toUcs4();
    if (points.size() <= n)
        return texte;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), n);
}

// A whole amount travels as an integer, like the rows the pages build.
Json montantJson(double montant)
{
    // 150.0 is written as 150 and 150.5 stays a double. The bound lies just under 2^53, up to
    // which a double holds every whole number exactly, and it keeps the cast within qint64.
    // Infinities and NaN stay doubles.
    if (std::isfinite(montant) && montant == std::trunc(montant) && std::abs(montant) < 9e15)
        return qint64(montant);
    return montant;
}

QCoro::Task<Json> lireValidations(QString orgId)
{
    // Sorting by demande_le, newest first, before the limit is what makes the 80 rows kept the
    // most recent ones.
    const Requete requete = appli::db()
                                .table(QStringLiteral("validations"))
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organisation_id"), u8(orgId))
                                .order(QStringLiteral("demande_le"), false)
                                .limit(80);
    // Named before the wait: GCC 12 destroys the temporaries of a co_await
    // expression twice when the wait throws.
    auto tache = requete.executer();
    co_return co_await std::move(tache);
}

} // namespace

Json _m(const Json &valeur)
{
    return equipe::_carte(valeur);
}

void definirAnnonceur(Annonceur annonceur)
{
    annonceurCourant() = std::move(annonceur);
}

std::optional<double> seuilValidation(const Json &cfg, const QString &code)
{
    // value() throws on JSON that is not an object, so each level passes through _m first. A
    // missing or wrongly typed level then reads as an empty map and ends as no threshold.
    const Json seuils = _m(_m(cfg).value("validation", Json()));
    const Json v = _m(seuils).value("seuils", Json());
    const Json entree = _m(v).value(u8(code), Json());
    const double seuil = regles::_d(entree);
    if (seuil > 0)
        return seuil;
    return std::nullopt;
}

bool exigeValidation(const Json &cfg, const QString &type, double montant, const QString &code)
{
    if (!estSortieAValider(type))
        return false;
    const auto seuil = seuilValidation(cfg, code);
    // The threshold itself is included: with 500 set, 500 needs approval and 499.99 does not.
    // Without a threshold in that currency the answer is false.
    return seuil && montant >= *seuil;
}

bool mouvementAValider(const Json &cfg, const Json &mouvement)
{
    if (!mouvement.is_object() || !json::estNul(mouvement, "reunion_id"))
        return false;
    const Json &montant = json::champ(mouvement, "montant");
    if (!montant.is_number())
        return false;
    return exigeValidation(
        cfg, json::valeurTexte(mouvement, "type"), montant.get<double>(), json::valeurTexte(mouvement, "devise_code"));
}

QString messageSortieAValider()
{
    return QStringLiteral(
        "Une sortie de ce montant hors réunion demande l'accord d'une deuxième personne : fais une demande de "
        "validation.");
}

bool sortDuGroupe(const Json &mouvement)
{
    const std::string_view type = json::vue(mouvement, "type");
    if (type == "annulation") {
        // Taking back what came in takes it out; taking back an outflow,
        // a transfer leg or a fine still owed takes nothing out.
        const QString annule = json::valeurTexte(json::champ(mouvement, "details"), "type_annule");
        // An empty type_annule counts as taking nothing out. The incoming transfer leg is excluded
        // by name, as cancelling it only concerns money moved between the group's own boxes.
        return !annule.isEmpty() && !credits::estSortie(annule) && !credits::estNeutre(annule)
            && annule != QLatin1String("transfert_entree");
    }
    // The length is passed along because a string_view does not promise a terminating zero.
    return type != "transfert_sortie" && credits::estSortie(QString::fromUtf8(type.data(), qsizetype(type.size())));
}

// Adds up the outgoing movements per currency in whole units, which avoids the drift of adding
// doubles. Rows of 100 EUR, 20 USD and 50.25 EUR give 150.25 EUR, then 20 USD.
std::optional<QList<Montant>> sortiesDemande(const Json &demande)
{
    const QString codeDemande = json::valeurTexte(demande, "devise_code");
    QList<Montant> totaux;
    for (const Json &mv : json::listeOuVide(demande, "contenu")) {
        if (!mv.is_object() || !sortDuGroupe(mv))
            continue;
        const Json &valeur = json::champ(mv, "montant");
        // Written as a negated comparison so that NaN is skipped too, along with zero and negative
        // amounts.
        if (!valeur.is_number() || !(valeur.get<double>() > 0))
            continue;
        const QString code = json::estNul(mv, "devise_code") ? codeDemande : json::valeurTexte(mv, "devise_code");
        const std::optional<Montant> m = Montant::depuisValeur(valeur.get<double>(), code, kDecimalesDemande);
        // One amount that cannot be held voids the whole result, since a total that left it out
        // would understate the request.
        if (!m)
            return std::nullopt;
        Montant *total = totalEn(totaux, code);
        if (!total) {
            totaux.push_back(*m);
            continue;
        }
        const std::optional<qint64> somme = Montant::somme(total->unites(), m->unites());
        if (!somme)
            return std::nullopt;
        *total = Montant(*somme, code, kDecimalesDemande);
    }
    return totaux;
}

QString messageMontantDemande()
{
    return QStringLiteral("Le montant de la demande ne correspond pas à ses mouvements.");
}

// Compares the stated amount with the computed total as Montant values, not as doubles. Rows of 60
// and 50 EUR total 110, so a request stating 100 EUR is refused, as is one whose rows take nothing
// out in the stated currency.
std::optional<QString> refusMontantDemande(const Json &demande)
{
    std::optional<QList<Montant>> sorties = sortiesDemande(demande);
    const Json &code = json::champ(demande, "devise_code");
    const Json &montant = json::champ(demande, "montant");
    if (!sorties || !code.is_string() || !montant.is_number())
        return messageMontantDemande();
    // get_ref throws on another type, so this line relies on the is_string test above.
    const QString devise = qs(code.get_ref<const std::string &>());
    const std::optional<Montant> annonce = Montant::depuisValeur(montant.get<double>(), devise, kDecimalesDemande);
    const Montant *total = totalEn(*sorties, devise);
    if (!annonce || !total || *annonce != *total)
        return messageMontantDemande();
    return std::nullopt;
}

Json demande(const Json &org, const QString &code, const QString &libelle, const std::optional<QString> &membreId,
    const Json &lignes, const QString &nature, const std::optional<QString> &creditId)
{
    const std::string orgId = u8(json::texte(org, "id"));
    Json demande = Json::object();
    demande["id"] = u8(horsligne::nouvelId());
    demande["organisation_id"] = orgId;
    demande["nature"] = u8(nature);
    demande["devise_code"] = u8(code);
    demande["montant"] = 0; // in its place; stated below from the rows
    if (membreId)
        demande["membre_id"] = u8(*membreId);
    if (creditId)
        demande["credit_id"] = u8(*creditId);
    const QString propre = libelle.trimmed();
    if (!propre.isEmpty())
        demande["libelle"] = u8(couper(propre, kLibelleMax));
    Json contenu = Json::array();
    if (lignes.is_array())
        for (const Json &ligne : lignes) {
            // The caller's rows stay unchanged. A row that is not a map becomes an empty one,
            // holding just the organisation's id.
            Json copie = _m(ligne);
            copie["organisation_id"] = orgId;
            contenu.push_back(std::move(copie));
        }
    demande["contenu"] = std::move(contenu);
    // Stated from the rows, never from the caller: what it takes out.
    std::optional<QList<Montant>> sorties = sortiesDemande(demande);
    // sortiesDemande reads devise_code and contenu from the request, so both must be set by now.
    // Rows of 300 and 200 EUR under the code EUR state 500; with no outflow in that currency the
    // pointer is null and the amount is 0.
    const Montant *total = sorties ? totalEn(*sorties, code) : nullptr;
    demande["montant"] = montantJson(total ? total->valeur() : 0);
    return operations::validation(QString::fromStdString(orgId), std::move(demande));
}

// Parameters are taken by value so that the coroutine's frame owns them; references could dangle
// once it is suspended.
QCoro::Task<> demanderValidation(Json org, QString code, QString libelle, std::optional<QString> membreId, Json lignes,
    QString nature, std::optional<QString> creditId)
{
    auto ajout = Local::empiler(demande(org, code, libelle, membreId, lignes, nature, creditId));
    co_await std::move(ajout);
}

QString texteAnnonce(const QString &sujet, double montant, const QString &code)
{
    return sujet + QStringLiteral(" de ") + Montant::texteDe(montant, code, 2)
        + QStringLiteral(
            " dépasse le seuil de validation du groupe.\n\nUne deuxième personne (propriétaire, président, "
            "trésorier ou rôle « valider ») doit l'approuver dans « À valider ». L'argent ne sort qu'après "
            "son accord.");
}

QCoro::Task<> annoncerDemande(QPointer<QObject> contexte, QString sujet, double montant, QString code)
{
    // An empty std::function throws when called, so the notice is skipped until an announcer is
    // set.
    if (!annonceurCourant())
        co_return;
    auto dialogue = annonceurCourant()(contexte.data(), QStringLiteral("En attente de validation"),
        texteAnnonce(sujet, montant, code), QStringLiteral("Compris"));
    co_await std::move(dialogue);
}

QCoro::Task<std::optional<Json>> demandeSiSeuil(Json org, Json mouvement, QString nature, QString libelle)
{
    auto lecture = Local::orgDonneesPartagees(json::texte(org, "id"));
    const auto bundle = co_await std::move(lecture);
    const Json cfg = json::carte(bundle->carte(), "cfg");
    // The test also establishes that the movement is an object, which the field reads below rely
    // on.
    if (!mouvementAValider(cfg, mouvement))
        co_return std::nullopt;
    const QString code = json::valeurTexte(mouvement, "devise_code");
    std::optional<QString> membre;
    // On a non-const JSON object, operator[] adds a missing key, so the field is tested before it
    // is read.
    if (!json::estNul(mouvement, "membre_id"))
        membre = json::enTexte(mouvement["membre_id"]);
    Json lignes = Json::array();
    lignes.push_back(mouvement);
    co_return demande(org, code, libelle, membre, lignes, nature);
}

QCoro::Task<bool> soumettreSiSeuil(
    QPointer<QObject> contexte, Json org, Json mouvement, QString nature, QString sujet, QString libelle)
{
    const double montant = json::nombre(mouvement, "montant", 0);
    const QString code = json::estNul(mouvement, "devise_code") ? QString() : json::enTexte(mouvement["devise_code"]);
    // An empty label falls back to the subject, so the request carries the same words as the
    // notice.
    auto lecture = demandeSiSeuil(org, mouvement, nature, libelle.isEmpty() ? sujet : libelle);
    std::optional<Json> op = co_await std::move(lecture);
    if (!op)
        co_return false;
    auto ajout = Local::empiler(std::move(*op));
    // The request is in the queue before anything is announced. If the write throws, no notice
    // appears and the caller never receives true.
    co_await std::move(ajout);
    // The page may have been destroyed during the waits. The notice is then dropped, but the
    // request is queued and the answer is still true.
    if (contexte) {
        auto annonce = annoncerDemande(contexte, sujet, montant, code);
        co_await std::move(annonce);
    }
    co_return true;
}

QCoro::Task<std::pair<Json, std::optional<QString>>> chargerValidations(QString orgId)
{
    // Requests not sent yet; a sent one is the server's to list.
    Json locales = Json::array();
    try {
        for (const auto &op : horsligne::operationsDe(orgId, {QStringLiteral("validation")})) {
            if (op.envoyee)
                continue;
            // A copy, so the status and the _local mark added for display do not reach the queued
            // operation.
            Json v = json::champ(*op, "validation");
            v["statut"] = std::string("en_attente");
            v["_local"] = true;
            locales.push_back(std::move(v));
        }
    } catch (const Erreur &) {
        // A damaged queue lists no local request; the server's still show.
    }

    Json serveur;
    std::exception_ptr erreur;
    try {
        std::function<QCoro::Task<Json>()> lecture = [orgId]() { return lireValidations(orgId); };
        auto tache = Local::net<Json>(std::move(lecture), 20);
        serveur = co_await std::move(tache);
    } catch (...) {
        // Whatever the read throws is kept here and turned into a sentence below, so the caller
        // gets the local requests with the error instead of an exception.
        erreur = std::current_exception();
    }
    if (erreur)
        co_return std::make_pair(locales, std::optional<QString>(horsligne::lisible(erreur)));

    // An id found on both sides is listed once, from the server's row: local A and B with server B
    // and C give A, B, C. A local request without an id cannot be matched and is kept.
    QSet<QString> connus;
    Json lignesServeur = Json::array();
    if (serveur.is_array())
        for (const Json &ligne : serveur) {
            if (!ligne.is_object())
                continue;
            if (!json::estNul(ligne, "id"))
                connus.insert(json::enTexte(ligne["id"]));
            lignesServeur.push_back(ligne);
        }
    Json resultat = Json::array();
    for (Json &v : locales)
        if (json::estNul(v, "id") || !connus.contains(json::enTexte(v["id"])))
            resultat.push_back(std::move(v));
    // Appended after the local requests and in the order received, so the server's newest-first
    // order is preserved.
    for (Json &ligne : lignesServeur)
        resultat.push_back(std::move(ligne));
    co_return std::make_pair(resultat, std::optional<QString>());
}

} // namespace validations
