#include "core/requetes.h"

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/horsligne.h"

#include <QCryptographicHash>
#include <QHash>
#include <QMutex>

#include <nlohmann/json.hpp>

namespace requetes {

namespace {

const QString kCleStock = QStringLiteral("requetes");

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

// The scope as the store knows it: another account's identical gesture is
// another request.
std::string porteeStockee(const QString &procedure, const QString &portee)
{
    return (Local::utilisateurActuel() + QChar(0x1f) + procedure + QChar(0x1f) + portee).toStdString();
}

// The digest of what identifies a request, salted with its key: equal
// parameters give equal digests for the same request only, and nothing
// precomputed tells a short code from its digest. Keys sorted, so the order
// the parameters were built in does not matter.
QString calculer(const QString &cle, const Json &identite)
{
    Json sans = identite;
    if (sans.is_object())
        sans.erase(kParametre);
    const std::string trie = nlohmann::json::parse(json::encoder(sans)).dump();
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(cle.toUtf8());
    h.addData(QByteArrayView("\x1f", 1));
    h.addData(QByteArray::fromStdString(trie));
    return QString::fromLatin1(h.result().toHex());
}

bool lisible(const Json &e)
{
    return e.is_object() && !json::texte(e, "cle").isEmpty() && !json::texte(e, "empreinte").isEmpty()
        && QDateTime::fromString(json::texte(e, "le"), Qt::ISODate).isValid();
}

// The pending requests as stored, those past their time and those of an
// older layout (which kept the parameters in clear) left out. A stored value
// that cannot be read counts as none.
Json enCours(bool &change)
{
    Json cles = Json::object();
    try {
        const JsonPtr v = Local::lire(kCleStock);
        if (v && v->is_object())
            cles = *v;
    } catch (const ErreurDecodage &) {}
    const QDateTime maintenant = Horloge::maintenant();
    for (auto it = cles.begin(); it != cles.end();) {
        if (!lisible(*it)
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

} // namespace

const QStringList &proceduresCreatrices()
{
    static const QStringList l = {
        QStringLiteral("creer_tontine"),
        QStringLiteral("designer_beneficiaire"),
        QStringLiteral("remplacer_participant"),
        QStringLiteral("retirer_participant"),
        QStringLiteral("noter_tontine"),
        QStringLiteral("emettre_attestation"),
        QStringLiteral("creer_invitation"),
        QStringLiteral("nouvelle_invitation"),
        QStringLiteral("nouveau_code"),
        QStringLiteral("inviter_bailleur"),
        QStringLiteral("lien_adhesion"),
        QStringLiteral("traiter_adhesion"),
        QStringLiteral("decider_validation"),
        QStringLiteral("rapprocher_caisse"),
        QStringLiteral("cloturer_periode"),
        QStringLiteral("rouvrir_periode"),
        QStringLiteral("utiliser_invitation"),
    };
    return l;
}

bool creatrice(const QString &procedure)
{
    return proceduresCreatrices().contains(procedure);
}

Demande nouvelle(const QString &procedure, const QString &portee, const Json &identite, Json choix)
{
    Demande d;
    d.procedure = procedure;
    d.portee = portee;
    d.cle = horsligne::nouvelId();
    d.empreinte = calculer(d.cle, identite);
    d.le = Horloge::maintenant().toUTC();
    d.choix = choix.is_object() ? std::move(choix) : Json::object();
    QMutexLocker garde(&verrou());
    bool change = false;
    Json cles = enCours(change);
    const std::string ici = porteeStockee(procedure, portee);
    if (const auto it = cles.find(ici); it != cles.end())
        identites().remove(json::texte(*it, "cle"));
    cles[ici] = Json{{"cle", u8(d.cle)}, {"empreinte", u8(d.empreinte)}, {"le", u8(d.le.toString(Qt::ISODateWithMs))},
        {"choix", d.choix}};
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
    if (change)
        garder(cles);
    const auto it = cles.find(porteeStockee(procedure, portee));
    if (it == cles.end())
        return std::nullopt;
    return depuis(procedure, portee, *it);
}

void connue(const Demande &demande)
{
    if (!demande.valide())
        return;
    QMutexLocker garde(&verrou());
    identites().remove(demande.cle);
    bool change = false;
    Json cles = enCours(change);
    const auto it = cles.find(porteeStockee(demande.procedure, demande.portee));
    if (it != cles.end() && json::texte(*it, "cle") == demande.cle) {
        cles.erase(it);
        change = true;
    }
    if (change)
        garder(cles);
}

bool memes(const Demande &demande, const Json &identite)
{
    return demande.valide() && calculer(demande.cle, identite) == demande.empreinte;
}

std::optional<Json> identiteGardee(const Demande &demande)
{
    QMutexLocker garde(&verrou());
    const auto it = identites().constFind(demande.cle);
    if (it == identites().cend())
        return std::nullopt;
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
    if (!parametres.is_object())
        parametres = Json::object();
    parametres[kParametre] = u8(cle);
    return parametres;
}

QString porteeDe(const Json &parametres)
{
    for (const char *champ : {"p_org", "p_tontine"})
        if (const QString v = json::valeurTexte(parametres, champ); !v.isEmpty())
            return v;
    return {};
}

Demande pour(const QString &procedure, const Json &parametres)
{
    // Each set of parameters its own scope, as the page cannot tell which
    // of two different requests a retry belongs to: the digest of the
    // parameters (unsalted, so the retry finds it) stands in the scope.
    const QString portee = porteeDe(parametres) + QLatin1Char('#') + calculer(QString(), parametres).left(32);
    const std::optional<Demande> d = enAttente(procedure, portee);
    if (envoi(d, parametres) == Envoi::Renvoi)
        return *d;
    return nouvelle(procedure, portee, parametres);
}

} // namespace requetes
