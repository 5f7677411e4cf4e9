#pragma once
// A new version of a running loan's schedule: the settings the change page
// starts from, its texts, and the checks and parameters of the call that
// saves the version on the server.

#include "credits/echeancier_ui.h"
#include "base/lignes.h"
#include "engine/echeancier_credit.h"

#include <QDateTime>

#include <QString>

#include <optional>
#include <variant>

namespace modifier_ech {

// Natures of a version, in the order offered: modification, restructuration,
// renouvellement, remboursement_anticipe.
const echeancier_credit::Libelles &natures();

// The loan has no schedule lines.
bool classique(const Json &credit, int decimales);
// The rate per period given to the editor: 0 for a loan without schedule.
double taux(const Json &credit, int decimales);
// Capital of the loan in minor units.
qint64 capital(const Json &credit, int decimales);
// The day of the grant (invalid when unreadable).
QDate octroi(const Json &credit);

// The settings the page starts from: the given lines, else the loan's own
// (or its one line), shown as they are (modifie true) in mode "personnalise".
ReglageEch reglageDepart(
    const Json &credit, int decimales, const std::optional<QList<LigneEch>> &lignes = std::nullopt);

// What the person sets on the page: the schedule's settings and lines, the
// nature of the version and its reason.
struct SaisieEch
{
    ReglageEch r;
    QString nature;
    QString motif;
};
// Something was typed since the page opened with `depart`: a line's date or
// amount, the count, frequency, method or first day, the nature or the
// reason. Only what is sent counts (the page's own bookkeeping, such as the
// flag of lines edited by hand or the key of proposed totals, does not).
bool saisieFaite(const SaisieEch &depart, const SaisieEch &courant);

QString texteIntro(const Json &credit, int decimales);
// The attention note of a loan without schedule; none otherwise.
std::optional<QString> noteClassique(const Json &credit, int decimales);

// The schedule map sent: the loan's own mode ("classique" stored as
// "personnalise"), the lines of the editor, "renouvellement" for a renewal,
// and the loan's "profil" and "saisie" kept so that its mode label stays.
Json carteEcheancier(const Json &credit, int decimales, const ReglageEch &r, const QString &nature);

// The interest the loan's own payments already hold, in minor units.
qint64 interetsPayes(const Json &credit, Lignes mouvements, int decimales);
// Why new lines cannot replace the schedule of a loan whose payments
// already hold `payes` of interest: lines counting less interest would
// leave the difference counted nowhere (the loan would owe more than its
// schedule leaves, its last line showing less to pay than it owes). None
// when they count at least as much.
std::optional<QString> refusInterets(qint64 payes, const QList<LigneEch> &lignes, const QString &devise, int decimales);

// The parameters of modifier_echeancier, or the sentence that stops the save
// (the lines' check first, then the interest already paid, then the
// reason): every path that saves a new version goes through it.
std::variant<QString, Json> preparer(const Json &credit, int decimales, const ReglageEch &r, const QString &motif,
    const QString &nature, qint64 interetsPayes);

// What a new schedule would drop of what the loan still owes under its
// current one, each in minor units: its own interest and fees (new lines
// carrying less of them, a loan without schedule whose lines were made
// again without interest), and the late interest and penalty it owes now,
// less what it would owe under the new lines at the same moment with the
// same payments (new lines whose days are not yet past owe none). None when
// nothing is dropped.
struct FraisRetires
{
    qint64 interetRetard = 0;
    qint64 penalite = 0;
    qint64 interet = 0;
    qint64 frais = 0;
    bool operator==(const FraisRetires &) const = default;
    // Only late charges: the loan's own interest and fees are all kept.
    bool retardSeul() const { return interet == 0 && frais == 0; }
};
std::optional<FraisRetires> fraisRetires(
    const Json &credit, Lignes mouvements, int decimales, const Json &echeancier, const QDateTime &maintenant);
// The question asked before the schedule is sent: its title, what the new
// lines remove, each amount named, and its confirming action.
QString titreFraisRetires(const FraisRetires &f);
QString questionFraisRetires(const FraisRetires &f, const QString &devise, int decimales);
QString actionFraisRetires(const FraisRetires &f);

QString motifRenouvellement(int periodes);
// "Échéancier enregistré (version N). …" with the number as the server gave it.
QString succes(const Json &version);

// The renewal dialog's count stays within 1 and 24.
inline constexpr int periodesMin = 1;
inline constexpr int periodesMax = 24;
int bornerPeriodes(int n);
// The renewal dialog's text.
QString texteRenouvellement(const Json &credit, int decimales, qint64 capitalRestant, const QList<LigneEch> &lignes);

} // namespace modifier_ech
