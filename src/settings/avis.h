#pragma once
// Testers' notices, apart from the page's widgets: the status labels the
// console shares, the sections offered, the platform word sent, the row a
// notice is sent as, and a stored notice's title and subtitle.

#include "base/json.h"
#include "base/libelles.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace avis {

// nouveau "Envoyé", lu "Lu par Velmor", corrige "Corrigé", refuse "Non retenu".
const Libelles &libellesStatutAvis();
// The label of a status; empty for any other value.
QString libelleStatut(const Json &statut);
// The ten sections, in display order.
const QStringList &rubriques();
// The system the application runs on: "windows", "linux" or "macos".
QString plateformeNuvra();

inline constexpr int longueurMax = 4000;
// The refusal of a text too short once trimmed, or none.
std::optional<QString> refusTexte(const QString &texte);
// The row inserted: note only above 0, then rubrique, the trimmed message,
// version, plateforme and contact_ok.
Json ligneAvis(int note, const QString &rubrique, const QString &texte, bool contact);
// "Avis non envoyé : <phrase>.", and "Il faut une connexion Internet." when
// the network did not answer.
QString messageEchec(const std::exception_ptr &erreur);

// "Crédits · 4/5 · Corrigé".
QString titre(const Json &ligne);
// "20/05/2026 · text", then the reply on a second line when there is one.
QString sousTitre(const Json &ligne);

// The user's 50 latest reviews with their replies, the latest first.
QCoro::Task<Json> lireMiens(QString utilisateur);
// Sends the notice ligne, which carries its id: sent again after a lost
// answer, it is the same notice.
QCoro::Task<Json> envoyer(Json ligne);

} // namespace avis
