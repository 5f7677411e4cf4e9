#pragma once
// The trust index the server computes for the group or one member, and the
// attestations that freeze it: who may see and issue them, how the index's
// values read, and the texts and document an attestation goes out as.
// Nothing here is computed from the books: the page shows what the server
// sends, with colours and bar lengths only.

#include "base/json.h"
#include "documents/recu.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

namespace confiance {

// Whether the user may see the group's index (membre false) or a member's.
bool peutVoirConfiance(const Json &org, bool membre = false);
// Whether the user may issue attestations and list those issued.
bool peutAttester(const Json &org);

// 65 or more: action colour; 50 to below 65: attention; below: losses.
QColor couleurScore(double score);
// A component's bar: its fill (0 to 1) and its colour; "anciennete" is
// always gold.
double remplissageComposante(const Json &composante);
QColor couleurComposante(const Json &composante);

// A number as received, or a text parsed as a decimal number; 0 otherwise.
double _n(const Json &valeur);
// A copy of a map, else an empty map.
Json _m(const Json &valeur);
// "150 000 CDF + 12,50 USD": CDF without decimals, others with two; zero
// amounts left out; "0" when none is left.
QString _montants(const Json &liste);
// A value as the server sent it ("72", "12.5"), empty when missing or null.
QString tel(const Json &valeur);

// "AB12C-D34EF" for a code of ten characters; any other text unchanged.
QString codeLisible(const QString &code);
// The public verification page: the site's base address + "/verifier/".
QString adresseVerification();
// That address without its first "https://".
QString adresseVerificationCourte();
// The page's address, "?c=" and the code, percent-encoded so that any code
// names exactly itself.
QString lienVerification(const QString &code);

// The key of the stored copy of an index: "confiance_" + org id + "_" +
// member id, or "groupe".
QString cleIndice(const QString &orgId, const QString &membreId);
// The title of the index page.
QString titreIndice(const QString &membreId, const QString &nomMembre);
// The summary lines of an index map ("Épargne : …", "Crédits : …", and the
// group's risk line).
QStringList resume(const Json &indice);

// The parameters of emettre_attestation.
Json parametresEmission(const QString &orgId, const QString &membreId, int jours, bool montants, bool consentement);

// An attestation asked whose answer was lost stays pending per subject:
// the group, or one member of it.
inline const QString kEmission = QStringLiteral("emettre_attestation");
QString porteeEmission(const QString &orgId, const QString &membreId);
// What is kept with the request to show and send it again: the days, the
// amounts switch and the consent (no name, no amount).
struct ChoixAttestation
{
    int jours = 90;
    bool montants = true;
    bool consentement = false;
};
Json versChoix(const ChoixAttestation &c);
// The kept choices read back (the defaults for what cannot be read).
ChoixAttestation depuisChoix(const Json &choix);
// The sentence under the issue button while the answer is unknown.
QString noteEnAttente(const QDateTime &le, const ChoixAttestation &c);
// The question when other choices are asked while one is pending.
QString questionAutreEmission(const QDateTime &le, const ChoixAttestation &enAttente);
// "30 jours", "90 jours", "180 jours", "1 an".
QString libelleDuree(int jours);

// The message an attestation is sent as.
QString texteAttestation(const Json &attestation);
// The attestation as a document carrying its verification link (QR box).
DocNuvra documentAttestation(const Json &attestation);

// "Révoquée", "Expirée", "Valable", or "Date de validité illisible" when
// the end of validity cannot be read. debutJour: local midnight of today.
QString statutAttestation(const Json &ligne, const QDateTime &debutJour);
inline const QString illisible = QStringLiteral("Date de validité illisible");
// The row's title and its two lines under it.
QString titreLigne(const Json &ligne);
QString sousTitreLigne(const Json &ligne, const QString &statut);
QString verificationsLigne(const Json &ligne);

// The attestations the organisation (its id as stored) issued, the 200
// latest first.
QCoro::Task<Json> lireAttestations(Json org);

} // namespace confiance
