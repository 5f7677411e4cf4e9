#pragma once
// The maker's console, apart from its widgets: the statistics lines, the
// lines of a testers' notice, of a site application and of a site message,
// the contact a right click copies, the follow-up and status updates, and
// the published version's form and row.

#include "base/json.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace console {

// A copy of the value when it is a map, else an empty map.
Json _m(const Json &valeur);

struct LigneStat
{
    QString libelle;
    QString valeur;
};
// The twelve lines, from "Comptes" to "Messages du site à traiter".
QList<LigneStat> lignesStats(const Json &stats);
// One line per element of par_type (label from "type") or par_pays ("pays").
QList<LigneStat> lignesListe(const Json &stats, const char *cle, const char *libelle);

// A notice as the console lists it: "20/05/2026 · v0.26.0 · linux · accepte
// d'être contacté", then the notice on a second line.
QString sousTitreAvis(const Json &ligne);
// The same as the console's table columns, after the notice's title: date,
// version ("?" when unknown), system, contact ("Oui" when the tester accepts
// to be contacted, else empty) and the message.
QStringList entetesAvis();
QStringList colonnesAvis(const Json &ligne);
// The follow-up: statut, and the trimmed reply or null.
Json suiviAvis(const QString &code, const QString &reponse);

// An application: "Nom · statut", and its subtitle.
QString titreCandidature(const Json &ligne);
QString sousTitreCandidature(const Json &ligne);
// What a right click copies: the phone, else the e-mail, else nothing.
QString contactCandidature(const Json &ligne);
// (code, menu label): contacte, accepte, refuse.
const QList<QPair<QString, QString>> &statutsCandidature();

// A site message: "Nom · sujet" (or "Sans sujet"), and its subtitle.
QString titreMessage(const Json &ligne);
QString sousTitreMessage(const Json &ligne);
bool messageTraite(const Json &ligne);

// What a line's icon says in the notices' and the messages' tables: its
// name (read back by the tests and screen readers), the icon font's glyph,
// and whether it wears the gold of what is still to be looked at.
struct Marque
{
    QString nom, icone;
    bool aTraiter = false;
};
// A notice: "nouveau" → the closed envelope in gold, else the open one.
Marque marqueAvis(const Json &ligne);
// A message: "traite" → the double check, else the closed envelope in gold.
Marque marqueMessage(const Json &ligne);

// The version form.
struct FormVersion
{
    QString version, build, lien, message;
    bool obligatoire = false;
};
// From the row read (an empty map when none); site: the maker's site's
// download page.
FormVersion formVersion(const Json &ligne, const QString &pageTelechargement);
// The refusal of publier, or none.
std::optional<QString> refusPublication(const FormVersion &f);
// The row written (checked first): version, build, lien (null when empty),
// message, obligatoire, maj_le in UTC.
Json ligneVersion(const FormVersion &f, const QDateTime &maintenant);

// Said when an update came back without any row.
QString rienModifie();

// The table's 300 latest rows, the latest first.
QCoro::Task<Json> lireTable(QString table);
// Changes the row; gives the ids of the rows changed (none: not allowed or
// gone).
QCoro::Task<Json> modifierLigne(QString table, QString id, Json valeurs);
QCoro::Task<Json> lireStats();
// The published version's row (null when there is none).
QCoro::Task<Json> lireVersion();
QCoro::Task<Json> modifierVersion(Json ligne);

} // namespace console
