#pragma once
// Donors of an organisation as the rest of the application asks about them:
// the invited-donor test, the code tables of a donor row with their French
// labels, and the cash movement of money received from or repaid to a donor.

#include "base/json.h"

#include <QList>
#include <QPair>
#include <QString>

struct InfoPaiement;

namespace bailleurs {

// Whether the user was invited into the organisation as a donor: the role
// "partenaire", or a custom role named "Bailleur · tableau de bord".
bool estBailleurInvite(const Json &org);

// Code tables (code, label), in the order of their lists.
using Table = QList<QPair<QString, QString>>;
const Table &typesBailleur();
const Table &naturesFinancement();
const Table &frequencesRapport();
const Table &periodicitesRemboursement();
const Table &modesCalcul();
struct NiveauAcces
{
    QString code, libelle, description;
};
const QList<NiveauAcces> &niveauxAcces();
// The label of a code in a table; the empty text for a code it lacks.
QString libelle(const Table &table, const QString &code);
QString libelleAcces(const QString &code);
// A nature's label as lists show it: the part before " (".
QString natureCourte(const QString &code);

// Any value as a decimal: a number's value, else its text read as a decimal
// (0 when it is not one).
double _n(const Json &valeur);
// "1 500 USD", "1 500,50 USD": no decimals for a whole amount, else 2.
QString _montant(const Json &valeur, const QString &devise);

// The movement of money received from the donor (subvention_recue, or
// pret_recu for a loan) or repaid to it (remboursement_bailleur), on the
// donor's fund, dated today. Builds the row; queues nothing.
Json mouvementBailleur(const Json &bailleur, const QString &devise, const QString &note, const QString &orgId,
                       const InfoPaiement &paiement, bool remboursement, double montant);

} // namespace bailleurs
