/*
 * Keeps the list of requests whose outcome is unknown, as one stored JSON object whose entries
 * hold a key, a salted digest, a date and the page's choices. nouvelle() and pour() write an entry
 * before handing the request out, enAttente() and pour() find it again for a retry, and connue()
 * or choseConnue() remove it once the outcome is known. These functions load the whole object
 * through enCours() and save it with garder(), under one mutex. The parameters themselves stay in
 * the memory map identites(), under the same lock. The table of proceduresServeur() says what a
 * call acts on and how long its code lasts.
 */
#include "core/requetes.h"

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/horsligne.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace requetes {

namespace {

const QString kCleStock = QStringLiteral("requetes");

// Guards both the stored object and identites(). A QMutex is not recursive: enCours(), garder()
// and oublierChose() run with it held and must not take it, and a function that locks, such as
// connue(), must not be called while it is held.
QMutex &verrou()
{
    static QMutex v;
    return v;
}

// What each request of this run was made with, by key: a code typed by the
// person stays in memory only.
QHash<QString, Json> &identites()
{
    static QHash<QString, Json> h;
    return h;
}

// A control character between the parts of a name keeps them apart: "a" with "bc" and "ab" with
// "c" give different names. The prefix searches in pour() and oublierChose() rely on it too.
const QChar kSeparateur(0x1f);

// The scope as the store knows it: another account's identical gesture is
// another request.
QString porteeTexte(const QString &procedure, const QString &portee)
{
    return Local::utilisateurActuel() + kSeparateur + procedure + kSeparateur + portee;
}
std::string porteeStockee(const QString &procedure, const QString &portee)
{
    return porteeTexte(procedure, portee).toStdString();
}
// A request of pour(): one of several in its scope, under its own key.
std::string nomParAppel(const QString &procedure, const QString &portee, const QString &cle)
{
    // With an empty cle the name ends in the separator, which is exactly the prefix pour()
    // searches by.
    return (porteeTexte(procedure, portee) + kSeparateur + cle).toStdString();
}
// Must rebuild the name the entry was written under, or connue() would not find it: nouvelle()
// stores under account, procedure and scope, pour() adds the key.
std::string nomDe(const Demande &d)
{
    return d.parAppel ? nomParAppel(d.procedure, d.portee, d.cle) : porteeStockee(d.procedure, d.portee);
}
// The thing a request of pour() acts on, as stored: its scope and the
// thing (ids, never a parameter's value).
std::string choseStockee(const QString &portee, const QString &chose)
{
    // Without a thing the result is empty, not the scope alone. oublierChose() ignores an empty
    // value, so creations in the same scope do not end one another.
    return chose.isEmpty() ? std::string() : (portee + kSeparateur + chose).toStdString();
}

// The digest of what identifies a request, salted with its key: equal
// parameters give equal digests for the same request only, and nothing
// precomputed tells a short code from its digest. Keys sorted, so the order
// the parameters were built in does not matter.
QString calculer(const QString &cle, const Json &identite)
{
    // The key parameter is left out, so parameters that already went through avecCle() give the
    // same digest as before.
    Json sans = identite;
    if (sans.is_object())
        sans.erase(kParametre);
    // Parsing the text again into a plain nlohmann::json sorts the keys of its objects:
    // {"b":1,"a":2} and {"a":2,"b":1} both come out as {"a":2,"b":1}. Changing this text form
    // would make the digests already stored stop matching.
    const std::string trie = nlohmann::json::parse(json::encoder(sans)).dump();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(cle.toUtf8());
    h.addData(QByteArrayView("\x1f", 1));
    h.addData(QByteArray::fromStdString(trie));
    return QString::fromLatin1(h.result().toHex());
}

// Key, digest and date are required because a retry cannot be recognised or aged without them. The
// choices and the thing may be absent.
bool lisible(const Json &e)
{
    return e.is_object() && !json::texte(e, "cle").isEmpty() && !json::texte(e, "empreinte").isEmpty()
        && QDateTime::fromString(json::texte(e, "le"), Qt::ISODate).isValid();
}

// An entry of the layout that named a call's scope by an unsalted digest
// of its parameters (found back from a guess of them): dropped.
bool ancienneEmpreinte(const std::string &nom)
{
    static const QRegularExpression forme(QStringLiteral("#[0-9a-f]{32}$"));
    return forme.match(QString::fromStdString(nom)).hasMatch();
}

// The pending requests as stored, those past their time and those of an
// older layout (which kept the parameters in clear) left out. A stored value
// that cannot be read counts as none.
Json enCours(bool &change)
{
    // change is only ever set to true here, when an entry is dropped, so the caller starts it at
    // false and decides itself whether to save.
    Json cles = Json::object();
    try {
        const JsonPtr v = Local::lire(kCleStock);
        if (v && v->is_object())
            cles = *v;
    } catch (const ErreurDecodage &) {}
    const QDateTime maintenant = Horloge::maintenant();
    for (auto it = cles.begin(); it != cles.end();) {
        // lisible() comes first, so the date read for the age is valid. daysTo() counts calendar
        // days: an entry of 1 March is kept through 31 March (30 days) and dropped on 1 April
        // (31).
        if (!lisible(*it) || ancienneEmpreinte(it.key())
            || QDateTime::fromString(json::texte(*it, "le"), Qt::ISODate).daysTo(maintenant) > kJoursGardee) {
            it = cles.erase(it);
            change = true;
        } else {
            ++it;
        }
    }
    return cles;
}

void garder(const Json &cles)
{
    try {
        Local::ecrire(kCleStock, cles);
    } catch (const ErreurStockage &) {
        // Memory keeps the key for this run: the retry made before the
        // program ends still gets the first answer.
    }
}

// Leaves parAppel, chose and renvoi at their defaults, since the entry alone does not fill them:
// the caller sets those it needs.
Demande depuis(const QString &procedure, const QString &portee, const Json &e)
{
    Demande d;
    d.procedure = procedure;
    d.portee = portee;
    d.cle = json::texte(e, "cle");
    d.empreinte = json::texte(e, "empreinte");
    d.le = QDateTime::fromString(json::texte(e, "le"), Qt::ISODate);
    if (const Json *c = json::trouver(e, "choix"); c && c->is_object())
        d.choix = *c;
    return d;
}

// Forgets the account's requests pending on a thing (under the lock).
bool oublierChose(Json &cles, const std::string &chose)
{
    if (chose.empty())
        return false;
    // The stored thing does not name the account, so the entry's name is checked for it: another
    // account's requests on the same thing stay pending. The closing separator stops one account
    // id from matching a longer one that begins with it.
    const std::string compte = (Local::utilisateurActuel() + kSeparateur).toStdString();
    bool change = false;
    for (auto it = cles.begin(); it != cles.end();) {
        if (it.key().starts_with(compte) && json::texte(*it, "chose").toStdString() == chose) {
            // The kept parameters go first, because their key is read from the entry erased on the
            // next step.
            identites().remove(json::texte(*it, "cle"));
            it = cles.erase(it);
            change = true;
        } else {
            ++it;
        }
    }
    return change;
}

Json entree(const Demande &d)
{
    Json e{{"cle", u8(d.cle)}, {"empreinte", u8(d.empreinte)}, {"le", u8(d.le.toString(Qt::ISODateWithMs))},
        {"choix", d.choix}};
    if (const std::string c = choseStockee(d.portee, d.chose); !c.empty())
        e["chose"] = c;
    return e;
}

Demande demandeNeuve(const QString &procedure, const QString &portee, const Json &identite, Json choix)
{
    Demande d;
    d.procedure = procedure;
    d.portee = portee;
    // The key is drawn before the digest, which is salted with it.
    d.cle = horsligne::nouvelId();
    d.empreinte = calculer(d.cle, identite);
    d.le = Horloge::maintenant().toUTC();
    d.choix = choix.is_object() ? std::move(choix) : Json::object();
    return d;
}

} // namespace

// Rows that give the same thing end each other's pending requests: "periode" ties the closing to
// the reopening, and "acces:" with the same p_id ties a new code to a disconnection. A prefix
// ending in a colon needs its champChose, or the calls on different rows would share one thing.
// The table is built once and stays constant, so the pointers procedureServeur() returns remain
// valid.
const std::vector<ProcedureServeur> &proceduresServeur()
{
    using enum Reprise;
    static const std::vector<ProcedureServeur> t = {
        // Tontines: the cycle is the scope (p_tontine).
        {.nom = "creer_tontine", .reprise = Cle},
        {.nom = "designer_beneficiaire", .reprise = Cle},
        {.nom = "remplacer_participant", .reprise = Cle, .chose = "participants"},
        {.nom = "retirer_participant", .reprise = Cle, .chose = "participants"},
        {.nom = "reordonner_tontine", .reprise = Cle, .chose = "participants"},
        {.nom = "parametrer_tontine", .reprise = Cle, .chose = "reglages"},
        {.nom = "changer_statut_tontine", .reprise = Etat, .chose = "statut"},
        {.nom = "noter_tontine", .reprise = Cle},
        // Loans: a restructure writes a new version of the schedule.
        {.nom = "modifier_echeancier", .reprise = Cle, .chose = "echeancier:", .champChose = "p_credit"},
        // Attestations.
        {.nom = "emettre_attestation", .reprise = Cle},
        {.nom = "revoquer_attestation", .reprise = Etat, .chose = "attestation:", .champChose = "p_id"},
        // The team's accesses and their codes.
        {.nom = "creer_invitation", .reprise = Cle, .joursCode = 7, .nouveauCodePar = "nouvelle_invitation"},
        {.nom = "nouvelle_invitation", .reprise = Cle, .chose = "acces:", .champChose = "p_id", .joursCode = 7},
        {.nom = "nouveau_code", .reprise = Cle, .chose = "acces:", .champChose = "p_id", .joursCode = 7},
        {.nom = "deconnecter_membre", .reprise = Etat, .chose = "acces:", .champChose = "p_id"},
        {.nom = "utiliser_invitation", .reprise = Cle},
        {.nom = "accepter_invitations", .reprise = Etat},
        // The donors' accesses.
        {.nom = "inviter_bailleur",
            .reprise = Cle,
            .chose = "bailleur:",
            .champChose = "p_bailleur",
            .joursCode = 7,
            .champJours = "p_jours"},
        {.nom = "acces_bailleur", .reprise = Etat, .chose = "bailleur:", .champChose = "p_bailleur"},
        {.nom = "droits_bailleur", .reprise = Etat, .chose = "bailleur:", .champChose = "p_bailleur"},
        // Joining, approvals, cash and books.
        {.nom = "lien_adhesion", .reprise = Cle, .chose = "lien", .actionLecture = "voir"},
        {.nom = "traiter_adhesion", .reprise = Cle, .chose = "adhesion:", .champChose = "p_demande"},
        {.nom = "decider_validation", .reprise = Cle, .chose = "validation:", .champChose = "p_id"},
        {.nom = "retirer_validation", .reprise = Etat, .chose = "validation:", .champChose = "p_id"},
        {.nom = "rapprocher_caisse", .reprise = Cle},
        {.nom = "cloturer_periode", .reprise = Cle, .chose = "periode"},
        {.nom = "rouvrir_periode", .reprise = Cle, .chose = "periode"},
        // Organisations and accounts.
        {.nom = "creer_organisation", .reprise = IdProgramme},
        {.nom = "supprimer_organisation", .reprise = Etat},
        {.nom = "supprimer_mon_compte", .reprise = Etat},
        // Reads.
        {.nom = "acces_bailleurs", .reprise = Lecture},
        {.nom = "indice_confiance", .reprise = Lecture},
        {.nom = "tableau_bailleur", .reprise = Lecture},
        {.nom = "tableau_consolide", .reprise = Lecture},
        {.nom = "mes_permissions", .reprise = Lecture},
        {.nom = "est_admin_velmor", .reprise = Lecture},
        {.nom = "stats_velmor", .reprise = Lecture},
    };
    return t;
}

const ProcedureServeur *procedureServeur(const QString &nom)
{
    for (const ProcedureServeur &p : proceduresServeur())
        if (nom == QLatin1String(p.nom))
            return &p;
    return nullptr;
}

const QStringList &proceduresCreatrices()
{
    static const QStringList l = [] {
        QStringList r;
        for (const ProcedureServeur &p : proceduresServeur())
            if (p.reprise == Reprise::Cle)
                r << QString::fromLatin1(p.nom);
        return r;
    }();
    return l;
}

bool creatrice(const QString &procedure)
{
    const ProcedureServeur *p = procedureServeur(procedure);
    return p && p->reprise == Reprise::Cle;
}

// True only for a row with an actionLecture, such as lien_adhesion with p_action "voir".
// Procedures marked Reprise::Lecture have none and give false here.
bool lecture(const QString &procedure, const Json &parametres)
{
    const ProcedureServeur *p = procedureServeur(procedure);
    return p && p->actionLecture && json::texte(parametres, "p_action") == QLatin1String(p->actionLecture);
}

// The entry is named by its scope alone, so there is one at a time for an account, procedure and
// scope. It carries no thing, so oublierChose() does not match it.
Demande nouvelle(const QString &procedure, const QString &portee, const Json &identite, Json choix)
{
    Demande d = demandeNeuve(procedure, portee, identite, std::move(choix));
    QMutexLocker garde(&verrou());
    bool change = false;
    Json cles = enCours(change);
    const std::string ici = porteeStockee(procedure, portee);
    // Drops the parameters of the request being replaced; nothing would name their key afterwards
    // and they would stay in memory.
    if (const auto it = cles.find(ici); it != cles.end())
        identites().remove(json::texte(*it, "cle"));
    cles[ici] = entree(d);
    identites().insert(d.cle, identite);
    // Stored before it is sent: a retry after a restart finds it.
    garder(cles);
    return d;
}

std::optional<Demande> enAttente(const QString &procedure, const QString &portee)
{
    QMutexLocker garde(&verrou());
    bool change = false;
    Json cles = enCours(change);
    // Saved only when enCours() dropped something, so a plain lookup does not write to the store.
    if (change)
        garder(cles);
    const auto it = cles.find(porteeStockee(procedure, portee));
    if (it == cles.end())
        return std::nullopt;
    Demande d = depuis(procedure, portee, *it);
    // Tells the caller that the answer may be one the server kept from the first sending, whose
    // code can have expired.
    d.renvoi = true;
    return d;
}

void connue(const Demande &demande)
{
    if (!demande.valide())
        return;
    QMutexLocker garde(&verrou());
    identites().remove(demande.cle);
    bool change = false;
    Json cles = enCours(change);
    const auto it = cles.find(nomDe(demande));
    // The keys are compared because a newer request may hold the same name by now: a late answer
    // to the old one must not end it.
    if (it != cles.end() && json::texte(*it, "cle") == demande.cle) {
        cles.erase(it);
        change = true;
    }
    // Runs even when the request's own entry is already gone, since its outcome still settles the
    // others pending on the thing.
    if (demande.parAppel && oublierChose(cles, choseStockee(demande.portee, demande.chose)))
        change = true;
    if (change)
        garder(cles);
}

bool memes(const Demande &demande, const Json &identite)
{
    // The digest is computed with the request's own key, so digests of two requests cannot be
    // compared with each other directly.
    return demande.valide() && calculer(demande.cle, identite) == demande.empreinte;
}

std::optional<Json> identiteGardee(const Demande &demande)
{
    QMutexLocker garde(&verrou());
    const auto it = identites().constFind(demande.cle);
    if (it == identites().cend())
        return std::nullopt;
    // Returns a copy made under the lock; a reference into the map could be invalidated by another
    // thread.
    return *it;
}

void oublierIdentites()
{
    QMutexLocker garde(&verrou());
    identites().clear();
}

Envoi envoi(const std::optional<Demande> &enAttente, const Json &identite)
{
    if (!enAttente || !enAttente->valide())
        return Envoi::Nouvelle;
    return memes(*enAttente, identite) ? Envoi::Renvoi : Envoi::Choisir;
}

bool issueInconnue(const std::exception_ptr &erreur)
{
    // No exception means no failure, so nothing is left unknown. Otherwise the error is thrown
    // again only to sort it by type.
    if (!erreur)
        return false;
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurReseau &) {
        return true;
    } catch (const ErreurBackend &e) {
        return horsligne::estPassagere(e);
    } catch (...) {
        return false;
    }
}

QString quand(const QDateTime &le)
{
    const QDateTime local = le.toLocalTime();
    return QStringLiteral("le ") + local.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ")
        + local.toString(QStringLiteral("HH:mm"));
}

Json avecCle(Json parametres, const QString &cle)
{
    if (cle.isEmpty())
        return parametres;
    // Naming a field on a JSON array or text would throw, so anything but an object is replaced by
    // an empty one before the key is added.
    if (!parametres.is_object())
        parametres = Json::object();
    parametres[kParametre] = u8(cle);
    return parametres;
}

QString porteeDe(const Json &parametres)
{
    // The organisation wins when both are present; an empty value counts as absent.
    for (const char *champ : {"p_org", "p_tontine"})
        if (const QString v = json::valeurTexte(parametres, champ); !v.isEmpty())
            return v;
    return {};
}

QString choseDe(const QString &procedure, const Json &parametres)
{
    const ProcedureServeur *p = procedureServeur(procedure);
    // An empty prefix marks a creation, as does an unknown procedure. With a p_id of "v7",
    // decider_validation and retirer_validation both give "validation:v7", which is how one
    // settles the other.
    if (!p || !*p->chose)
        return {};
    const QString chose = QString::fromLatin1(p->chose);
    return p->champChose ? chose + json::valeurTexte(parametres, p->champChose) : chose;
}

Demande pour(const QString &procedure, const Json &parametres)
{
    const QString portee = porteeDe(parametres);
    // Held from the search to the write, so two identical calls made at once end up with one key:
    // the second finds the entry of the first.
    QMutexLocker garde(&verrou());
    bool change = false;
    Json cles = enCours(change);
    // The same gesture repeated: the pending request whose salted digest
    // its parameters give.
    const std::string prefixe = nomParAppel(procedure, portee, QString());
    // Each entry is salted with its own key, so the digest has to be computed again for each
    // candidate; there is no direct lookup. Entries of nouvelle() lack the final separator and are
    // passed over.
    for (auto it = cles.begin(); it != cles.end(); ++it) {
        if (!it.key().starts_with(prefixe))
            continue;
        Demande d = depuis(procedure, portee, *it);
        if (!memes(d, parametres))
            continue;
        d.parAppel = true;
        d.chose = choseDe(procedure, parametres);
        d.renvoi = true;
        if (change)
            garder(cles);
        return d;
    }
    Demande d = demandeNeuve(procedure, portee, parametres, Json::object());
    d.parAppel = true;
    d.chose = choseDe(procedure, parametres);
    // Another gesture on the thing: what was asked of it before is no
    // longer what the person wants, nor an answer to give this one.
    oublierChose(cles, choseStockee(portee, d.chose));
    // Written after oublierChose(), which would otherwise erase this new entry along with the
    // older ones on the same thing.
    cles[nomParAppel(procedure, portee, d.cle)] = entree(d);
    identites().insert(d.cle, parametres);
    garder(cles);
    return d;
}

// For calls that have no Demande of their own to pass to connue(). A creation has no thing, so
// nothing is touched.
void choseConnue(const QString &procedure, const Json &parametres)
{
    const QString chose = choseDe(procedure, parametres);
    if (chose.isEmpty())
        return;
    QMutexLocker garde(&verrou());
    bool change = false;
    Json cles = enCours(change);
    if (oublierChose(cles, choseStockee(porteeDe(parametres), chose)))
        change = true;
    if (change)
        garder(cles);
}

std::optional<int> joursCode(const QString &procedure, const Json &parametres)
{
    const ProcedureServeur *p = procedureServeur(procedure);
    if (!p || p->joursCode <= 0)
        return std::nullopt;
    // A count of zero or less falls back to the row's own: inviter_bailleur with p_jours at 30
    // gives 30, and with 0 gives 7.
    if (p->champJours)
        if (const qint64 jours = json::entier(parametres, p->champJours); jours > 0)
            return int(jours);
    return p->joursCode;
}

bool codeEchu(const QString &procedure, const Json &parametres, const Json &reponse, const QDateTime &demandeLe,
    const QDateTime &maintenant)
{
    // The code is either the "code" field of an object or the whole answer as a text; any other
    // form, or an empty one, carries no code and cannot have expired.
    const bool code = reponse.is_object() ? !json::valeurTexte(reponse, "code").isEmpty()
                                          : reponse.is_string() && !reponse.get_ref<const std::string &>().empty();
    if (!code)
        return false;
    // The first readable date decides alone, even when it lies ahead; the code's usual life is not
    // consulted then.
    if (reponse.is_object())
        for (const char *champ : {"code_expire_le", "expire_le"})
            if (const std::optional<QDateTime> fin = Horloge::lireMoment(json::valeurTexte(reponse, champ)))
                return *fin <= maintenant;
    // Without a date in the answer, the life runs from the asking: a 7-day code asked on 1 March
    // at 10:00 has expired from 8 March at 10:00, that moment included.
    const std::optional<int> jours = joursCode(procedure, parametres);
    return jours && demandeLe.isValid() && demandeLe.addDays(*jours) <= maintenant;
}

Relance relance(const QString &procedure, const Json &parametres, const Json &reponseGardee)
{
    Relance r{procedure, parametres.is_object() ? parametres : Json::object()};
    const ProcedureServeur *p = procedureServeur(procedure);
    if (p && p->nouveauCodePar && reponseGardee.is_object()) {
        // An answer to creer_invitation with the id "a1" turns into nouvelle_invitation with p_id
        // "a1". Without a text id the procedure and parameters stay those of the first call.
        if (const Json *id = json::trouver(reponseGardee, "id"); id && id->is_string()) {
            r.procedure = QString::fromLatin1(p->nouveauCodePar);
            r.parametres = Json{{"p_id", *id}};
            r.complement = Json{{"id", *id}};
        }
    }
    // A code for an access that exists: only while nobody uses it.
    if (const ProcedureServeur *q = procedureServeur(r.procedure); q && *q->chose && q->joursCode > 0)
        r.parametres[kInviteSeulement] = true;
    return r;
}

Demande suivante(const Demande &demande, const Json &identite, const Relance &relance)
{
    // Must come before the new request: pour() could otherwise find the old entry by its digest
    // and hand back the key whose answer has expired. It also takes and releases the lock itself.
    connue(demande);
    // A change of procedure needs pour() because the old scope, identity and choices belong to the
    // first procedure. Otherwise nouvelle() reuses all three under a fresh key.
    if (demande.parAppel || relance.procedure != demande.procedure)
        return pour(relance.procedure, relance.parametres);
    return nouvelle(demande.procedure, demande.portee, identite, demande.choix);
}

} // namespace requetes
