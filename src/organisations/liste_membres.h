#pragma once
// What the member list shows: the active members, the title with the count
// and the limit, the search, and each member's line (number, name, phone,
// shares, savings, pending mark, alert mark). Plain values; MembresPage
// lays them out as a table.

#include "core/donnees_org.h"

#include <QHash>
#include <QList>
#include <QString>

namespace liste_membres {

// A member counts as active unless its "actif" is false (rows without it,
// and members still queued, count).
bool estActif(const Json &membre);
qint64 nombreActifs(const Json &membres);
// The active rows, in the list's order.
Json actifs(const Json &membres);

// "Membres (12 / 25)", "Débiteurs (3)"; bundle may be empty (loading): the
// count is then 0 with the type's limit.
QString titre(const Json &org, const Json &bundle);

// The search field shows from 7 active members.
bool rechercheVisible(qsizetype actifs);
// Whether the member stays for the search text: its name, lower-cased,
// contains the trimmed lower-cased query, or its number equals it exactly.
bool garde(const Json &membre, const QString &recherche);

// A whole amount, halves away from zero, digits grouped by three with a
// plain space, then the currency code: "12 500 CDF".
QString montant(double valeur, const QString &devise);

enum class Pastille { Aucune, Attention, Grave };

struct Ligne
{
    QString id;
    QString numero;
    QString nom;
    QString telephone;
    QString parts; // "3 part(s)"; empty when the share rule is off
    QString epargne; // "12 500 CDF"; empty without the savings module
    bool enAttente = false;
    Pastille pastille = Pastille::Aucune;
    // The texts of the member's grave and attention alerts, one per line:
    // what the mark means, shown over it.
    QString alertes;
    // The line's subtitle in one text: the phone, " · n part(s)" and
    // " · en attente d'envoi".
    QString sousTitre() const;
};

// The alert mark of each member id with open alerts, and their texts.
struct Marque
{
    Pastille pastille = Pastille::Aucune;
    QString alertes;
};
QHash<QString, Marque> pastilles(const DonneesOrg &d);

// The lines of the active members kept by the search, in order.
QList<Ligne> lignes(const DonneesOrg &d, const QString &recherche);

// Whether the shares column and the savings column are shown.
bool avecParts(const DonneesOrg &d);
bool avecEpargne(const DonneesOrg &d);

} // namespace liste_membres
