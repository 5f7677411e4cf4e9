#include "core/requetes.h"

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/horsligne.h"

#include <QDateTime>
#include <QMutex>

namespace requetes {

namespace {

const QString kCleStock = QStringLiteral("requetes");

// The request as the store knows it: the account that makes it, the
// procedure and its parameters (another account's identical gesture is
// another request).
std::string empreinte(const QString &procedure, const Json &parametres)
{
    return (Local::utilisateurActuel() + QChar(0x1f) + procedure + QChar(0x1f)).toStdString()
        + json::encoder(parametres);
}

QMutex &verrou()
{
    static QMutex v;
    return v;
}

// The keys under way as stored: a map from the request to {cle, le}. A
// stored value that cannot be read counts as none (its requests get new
// keys, as they did before keys were kept).
Json enCours()
{
    try {
        const JsonPtr v = Local::lire(kCleStock);
        if (v && v->is_object())
            return *v;
    } catch (const ErreurDecodage &) {}
    return Json::object();
}

void garder(const Json &cles)
{
    try {
        Local::ecrire(kCleStock, cles);
    } catch (const ErreurStockage &) {
        // Memory keeps it: the key then lasts until the program ends.
    }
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

QString cle(const QString &procedure, const Json &parametres)
{
    if (!creatrice(procedure))
        return {};
    QMutexLocker garde(&verrou());
    Json cles = enCours();
    // Keys of requests never tried again go after a while.
    const QDateTime maintenant = Horloge::maintenant();
    bool change = false;
    for (auto it = cles.begin(); it != cles.end();) {
        const QDateTime le = it->is_object() ? QDateTime::fromString(json::texte(*it, "le"), Qt::ISODate) : QDateTime();
        if (!le.isValid() || le.daysTo(maintenant) > kJoursGardee) {
            it = cles.erase(it);
            change = true;
        } else {
            ++it;
        }
    }
    const std::string e = empreinte(procedure, parametres);
    QString k;
    if (const auto it = cles.find(e); it != cles.end())
        k = json::texte(*it, "cle");
    if (k.isEmpty()) {
        k = horsligne::nouvelId();
        cles[e] = Json{{"cle", u8(k)}, {"le", u8(maintenant.toUTC().toString(Qt::ISODateWithMs))}};
        change = true;
    }
    // Stored before it is sent: a retry after a restart finds it.
    if (change)
        garder(cles);
    return k;
}

void aboutie(const QString &procedure, const Json &parametres)
{
    if (!creatrice(procedure))
        return;
    QMutexLocker garde(&verrou());
    Json cles = enCours();
    if (cles.erase(empreinte(procedure, parametres)) > 0)
        garder(cles);
}

Json avecCle(const QString &procedure, Json parametres)
{
    const QString k = cle(procedure, parametres);
    if (k.isEmpty())
        return parametres;
    if (!parametres.is_object())
        parametres = Json::object();
    parametres[kParametre] = u8(k);
    return parametres;
}

} // namespace requetes
