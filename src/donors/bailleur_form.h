#pragma once
// The donor convention form as values: what the user typed, filled from a
// donor row when one is edited, and the row it gives on saving with the
// checks that refuse it. Opened by the creation wizard, the form writes
// nothing: it gives the row, with the money received at once under "_recu".

#include "base/json.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace bailleur_form {

struct Saisie
{
    QString nom, contact, telephone, email, montant, objet, notes;
    QString taux, duree, contrepartie, clauses, recuMaintenant;
    QString type = QStringLiteral("ong");
    QString nature = QStringLiteral("don");
    QString rapport = QStringLiteral("trimestrielle");
    QString acces = QStringLiteral("tableau");
    QString statut = QStringLiteral("actif");
    QString periodicite = QStringLiteral("mensuelle");
    QString mode = QStringLiteral("constant");
    std::optional<QDate> dateOctroi, dateFin, premiereEcheance;
    QString devise;       // chosen currency ("" for none)
    bool dejaRecu = true; // the money-received switch
};

// The state of the form for a donor row (a map), or its starting values.
Saisie depuisLigne(const Json &ligne);
// The currencies offered and the one chosen: the list given, its first
// code when none is chosen.
void choisirDevises(Saisie &s, const QStringList &devises);
// Whether the money-received block shows: a new donor whose amount reads
// above 0.
bool offreRecu(const Saisie &s, bool nouveau);
// The money received at once (0 when it does not apply; -1 when unreadable).
double recuMaintenant(const Saisie &s, bool nouveau);

struct Resultat
{
    QString erreur; // the message that refuses the form, empty when saved
    Json ligne;     // the donor row, with "_recu" when money came at once
};
Resultat enregistrer(const Saisie &s, bool nouveau);

} // namespace bailleur_form
