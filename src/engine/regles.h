#pragma once
// An organisation's rules read from its configuration map, each with fixed
// defaults and a tolerant reading of badly typed values, and written back
// as maps of the same keys; plus small readers of movements and loose values.

#include "base/json.h"
#include "base/libelles.h"
#include "base/lignes.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Share savings: members save in whole shares of a fixed value.
struct ConfigParts
{
    bool actif = false;
    double valeur = 0;
    qint64 min = 1;
    qint64 max = 5;

    bool utilisable() const { return actif && valeur > 0; }
    static ConfigParts de(const Json &cfg);
    Json versJson() const;
};

// Group limits; defaults depend on the organisation type code.
struct ConfigGroupe
{
    qint64 membresMax = 0;
    qint64 partsCycleMax = 0;
    double creditMultiple = 0;
    QString interetMode = QStringLiteral("fin");

    static ConfigGroupe de(const Json &cfg, const QString &typeCode);
    Json versJson() const;
};

// Late-repayment terms a new loan starts from.
struct ConfigRetard
{
    std::optional<double> tauxInteret;
    QString mode = QStringLiteral("pourcentage");
    double taux = 0;
    QString base = QStringLiteral("reste_echeance");
    bool repetee = true;
    double montant = 0;

    using Libelles = ::Libelles;
    static const Libelles &modes();
    static const Libelles &bases();
    static ConfigRetard de(const Json &cfg);
    Json versJson() const;
};

struct SeuilsAlertes
{
    qint64 absencesSuite = 2;
    qint64 absencesTotal = 3;
    qint64 retardsTotal = 3;
    qint64 epargneManquee = 2;
    qint64 joursEcheance = 7;

    static SeuilsAlertes de(const Json &cfg);
    Json versJson() const;
};

struct CasSocial
{
    QString code;
    QString nom;
    QString devise;
    double montant = 0;

    static CasSocial de(const Json &m, const QString &deviseParDefaut);
    Json versJson() const;
};

struct ConfigCasSociaux
{
    bool actif = false;
    QList<CasSocial> liste;

    static ConfigCasSociaux de(const Json &cfg, const QString &deviseParDefaut);
    Json versJson() const;
};

// One fixed fine.
struct Sanction
{
    QString code;
    QString nom;
    QString devise;
    QString declencheur = QStringLiteral("aucun");
    QString gravite = QStringLiteral("normale");
    double montant = 0;

    static Sanction de(const Json &m, const QString &deviseParDefaut);
    Json versJson() const;
    // The details of a fine movement.
    Json details() const;
};

namespace regles {

QList<Sanction> sanctionsDe(const Json &cfg, const QString &deviseParDefaut);
// member id → (currency → fines still owed), members and currencies in order of appearance.
Json amendesDues(Lignes mouvements);
// member id → whole shares held.
Json partsParMembre(Lignes mouvements, const ConfigParts &parts, const std::function<bool(Valeur)> &garder = {});
// The share count a movement's details hold (details.parts), when it is a
// number; none when the details are no map.
std::optional<qint64> partsDesDetails(Valeur details);
// The whole shares an amount buys: floor(total / valeur), 0 when that is no
// 64-bit integer.
qint64 partsEntieres(double total, double valeur);
qint64 partsALaReunion(Lignes mouvements, const QString &reunionId, const QString &membreId, const ConfigParts &parts);
QString typeCodeDe(const Json &organisation);
std::optional<QString> debutCycle(const Json &cfg);
// The required member field codes of the configuration's "champs_membre_requis",
// in their order and without "nom_complet"; telephone, email and domicile when
// the key is missing or not a list.
QStringList champsMembreRequis(const Json &cfg);
bool estPresent(const QString &statut);
QString fmtTaux(double x);

// Tolerant readers: a number, or a text read as a decimal integer / number.
qint64 _i(const Json &valeur, qint64 defaut);
double _d(const Json &valeur);

} // namespace regles
