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

struct InfoPaiement;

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
    QString devise; // chosen currency ("" for none)
    bool dejaRecu = true; // the money-received switch
    bool operator==(const Saisie &) const = default;
};

// A number field's reading ("montant", "recuMaintenant", "taux", "duree"):
// why its text is not taken, naming the field, or empty (each may be left
// empty). Letters, a negative or an ambiguous "5.000" are never read as 0
// or as 5; texteDe gives the text the form holds for a field.
QString lecture(const Saisie &s, const QString &champ, const QString &texte);
QString texteDe(const Saisie &s, const QString &champ);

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
    Json ligne; // the donor row, with "_recu" when money came at once
};
// paiement: the capture of the money received now, inside an organisation
// (none in the creation wizard, whose money goes in as cash); its own error
// refuses the form when money comes at once.
Resultat enregistrer(const Saisie &s, bool nouveau, const InfoPaiement *paiement = nullptr);

// --- Inside an organisation ------------------------------------------------
// What of an edited donor the person may change. The access level, a closed
// donor set back to active, and the end of a donor who has an access moved
// later need the right to manage the team ("equipe"), as the donor access
// card's actions do: the server refuses them to anyone else.
struct Modifiables
{
    bool acces = true; // the access level
    bool rouvrir = true; // a closed donor set back to active
    std::optional<QDate> finAuPlusTard; // the latest end the form may choose; none: any
    bool operator==(const Modifiables &) const = default;
};
// bailleur: the stored row (null for a new donor: an insertion changes no
// access); droitEquipe: whether the person holds that right.
Modifiables modifiables(const Json &bailleur, bool droitEquipe);
// Said beside the controls the person may not change.
inline const QString kAccesReserve =
    QStringLiteral("Changer l'accès d'un bailleur, ou rouvrir un bailleur clos, demande le droit de gérer l'équipe.");
// The row to send without the access level when the person may not change
// it: the stored value stays (one the form does not know is never replaced
// by the form's default).
Json ligneModifiable(Json ligne, const Modifiables &m);

// The currencies offered: those loaded (none when loading failed: the
// organisation's reference currency, "USD" without one), the donor's own
// added at the end when missing; the first is chosen when none is.
QStringList devisesOrg(const std::optional<QStringList> &chargees, const Json &org, Saisie &s);
// The cash boxes money may go into: those not marked inactive.
Json caissesActives(const Json &caisses);
// The operation of the money received with the saved row, on its fund.
Json operationArgent(
    const Json &ligneServeur, const QString &devise, const QString &orgId, const InfoPaiement &paiement, double recu);
// The confirmation once saved; sansFonds: money was typed but the saved row
// has no fund to put it on, so nothing was queued.
QString messageEnregistre(const QString &nom, double recu, const QString &devise, bool sansFonds);
inline const QString kRienModifie = QStringLiteral("Le serveur n'a rien modifié. Actualise la liste et réessaie.");

} // namespace bailleur_form
