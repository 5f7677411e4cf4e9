#pragma once
// Payment reminders to members: loans past their due date, unpaid fines and
// loans falling due within a week, each with its one-line summary and the
// message the member receives (in "vous"); the dialling prefix of the
// organisation's country; the committee's list. Nothing here sends: a
// message leaves only from the sending dialog. No widget.

#include "base/json.h"
#include "base/lignes.h"
#include "documents/recu.h"
#include "donors/creancier.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace rappels {

// A member's row as a reminder keeps it: copied once per computation and
// shared by that member's reminders (a member with many loans due is not
// copied once per loan). Reads as the row itself; an empty map by default.
class MembreRappel
{
public:
    MembreRappel();
    MembreRappel(const Json &ligne);
    explicit MembreRappel(std::shared_ptr<const Json> ligne);
    operator const Json &() const { return *m; }
    const Json &valeur() const { return *m; }

private:
    std::shared_ptr<const Json> m;
};

struct Rappel
{
    MembreRappel membre;
    QString type; // "retard", "amende", "bientot"
    QString resume;
    QString message;
    int jours = 0;
};

// (kind, heading) in display order.
const QList<QPair<QString, QString>> &sortes();

// The dialling prefix of a country code: "243" when missing or unknown.
QString indicatif(const QString &paysCode);

// prets: the loans with their states at maintenant (none when the user does
// not see the loans); mouvements: the ones they were made from.
QList<Rappel> rappelsMembres(const QDateTime &maintenant, const creancier::Portefeuille &prets,
    const std::function<int(const QString &)> &decimales, const Json &membres, Lignes mouvements, const QString &orgNom,
    const QString &instructions);
// The same, making the loans' states.
QList<Rappel> rappelsMembres(const QDateTime &maintenant, const Json &prets,
    const std::function<int(const QString &)> &decimales, const Json &membres, Lignes mouvements, const QString &orgNom,
    const QString &instructions);
// The same over an organisation's bundle: its members, movements and loans,
// the loans read once and kept with it (credits::pretsLusDe).
QList<Rappel> rappelsMembres(const QDateTime &maintenant, const DonneesOrg &d,
    const std::function<int(const QString &)> &decimales, const QString &orgNom, const QString &instructions);

// The card of a reminder: "12. Awa Diallo", and the summary over the phone
// (or the line asking for one).
QString titre(const Rappel &r);
QString sousTitre(const Rappel &r);

// The committee's list (not a receipt; the workbook offered).
DocNuvra liste(const QList<Rappel> &rappels, const QString &orgNom, const QDate &aujourdhui);

} // namespace rappels
