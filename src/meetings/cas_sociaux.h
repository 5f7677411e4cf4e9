#pragma once
// The solidarity fund of an organisation as its overview shows it: what it
// holds per currency, the cases its rules cover, and every aid given so
// far (an expense carrying details.cas, given during a meeting). Values
// only: the page lays them out.

#include "base/json.h"
#include "base/lignes.h"
#include "engine/regles.h"

#include <QList>
#include <QString>

#include <functional>

namespace cas_sociaux {

struct LigneFonds
{
    QString libelle; // "Disponible en CDF"
    QString valeur; // "3 000,00 CDF"
};

struct Aide
{
    QString cas;
    QString sousTitre; // beneficiary · date
    QString montant; // "− 2 000,00 CDF"
};

struct Vue
{
    QList<LigneFonds> fonds; // empty: "Aucun mouvement pour le moment."
    QString totalAides; // empty when no aid
    bool actif = false;
    QList<QPair<QString, QString>> cas; // name, amount or "au cas par cas"
    QList<Aide> aides; // newest first
};

// The beneficiary: the member's number and name when the id names a member
// of the bundle, else the aid's note.
QString beneficiaire(const Json &details, const Json &membres);
// "2500 CDF", "7,5 USD", "au cas par cas" for 0.
QString montantCas(const CasSocial &c);
// The whole overview from the bundle's rows (movements in effect).
Vue vue(const Json &cfg, Lignes mouvements, const Json &membres, const QString &deviseReference,
    const std::function<int(const QString &)> &decimalesDe);

} // namespace cas_sociaux
