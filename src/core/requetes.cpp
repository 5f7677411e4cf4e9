#include "core/requetes.h"

#include "core/horsligne.h"

#include <QHash>
#include <QMutex>

namespace requetes {

namespace {

QString empreinte(const QString &procedure, const Json &parametres)
{
    return procedure + QChar(0x1f) + QString::fromStdString(json::encoder(parametres));
}

struct Cles
{
    QMutex verrou;
    QHash<QString, QString> enCours;
};

Cles &cles()
{
    static Cles c;
    return c;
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
    Cles &c = cles();
    QMutexLocker garde(&c.verrou);
    QString &k = c.enCours[empreinte(procedure, parametres)];
    if (k.isEmpty())
        k = horsligne::nouvelId();
    return k;
}

void aboutie(const QString &procedure, const Json &parametres)
{
    if (!creatrice(procedure))
        return;
    Cles &c = cles();
    QMutexLocker garde(&c.verrou);
    c.enCours.remove(empreinte(procedure, parametres));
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
