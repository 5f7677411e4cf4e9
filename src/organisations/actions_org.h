#pragma once
// What acts on an organisation as a whole decides: the rows of its actions
// sheet, the secured confirmation's name check and message, the trash mark,
// what renaming writes, and the lines of the trash. Plain functions; the
// sheet, the dialog and the pages are in organisations/ui/organisations.h.

#include "base/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

namespace organisations {

// The rows of the actions sheet after its header, in order.
enum class LigneActions { Ouvrir, Role, Modifier, Corbeille };
// "Ouvrir", then the role row for a user without the right gerer_org, or
// renaming and the trash for one with it.
QList<LigneActions> lignesActions(const Json &org);

// Whether the typed name is the organisation's: both trimmed and in lower
// case; accents must match.
bool nomConfirme(const QString &tape, const QString &nom);
// The sentence of a failed sign-in during the secured confirmation: the
// backend's refusal of the credentials (its text holds "nvalid"), or the
// usual sentence (no connection, time-out, other error).
QString messageConfirmation(const std::exception_ptr &erreur);

// The trash mark of that moment: UTC, ISO 8601 with milliseconds and "Z".
QString marqueCorbeille(const QDateTime &moment);
// The server fields of putting an organisation in the trash (at that
// moment) or taking it out.
Json champsCorbeille(const QDateTime &moment);
Json champsRestauration();

// Renaming: the logo of a row (a non-empty text, else none), whether a new
// logo differs from the row's (none counted as empty text), the
// configuration to queue with that logo, and the fields written.
std::optional<QString> logoDe(const Json &org);
bool logoChange(const Json &org, const std::optional<QString> &logo);
Json cfgAvecLogo(Json cfg, const std::optional<QString> &logo);
// The sentence that refuses a new name ("Le nom est obligatoire." for a name
// without a visible character, the cap's sentence past it), or none.
std::optional<QString> refusRenommage(const QString &nom);
// {nom, variante (null when empty)} for the server; the same with the logo
// for the stored row.
Json champsServeurRenommage(const QString &nom, const QString &variante);
Json champsLocauxRenommage(const QString &nom, const QString &variante, const std::optional<QString> &logo);

// The trash card's line: "Mise à la corbeille le " and the date of the
// mark's first ten characters ("—" when it is shorter).
QString ligneCorbeille(const Json &org);
// Whether the trash offers "Restaurer" and "Supprimer définitivement": only
// to a user who may manage the organisation (the server refuses the
// others, and a queued restore would only end among the refused).
bool actionsCorbeille(const Json &org);

} // namespace organisations
