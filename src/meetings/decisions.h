#pragma once
// The register of the assembly's decisions: the result of a vote, who may
// record, the row inserted, a decision card's texts and the register
// document. A decision is never changed nor deleted; a later one may
// replace it and then names it.

#include "base/json.h"
#include "documents/recu.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>

namespace decisions {

// "adoptee" or "rejetee"; abstentions never count.
QString resultatVote(qint64 pour, qint64 contre, const QString &majorite);
bool peutNoterDecision(const Json &org);

// "Adoptée", "Rejetée", "Reportée"; empty for anything else.
QString libelleResultat(const QString &code);
// The rules in the order offered: code, label.
const QList<QPair<QString, QString>> &majorites();

// A typed count of votes, read one way (nombres::lireChamp): blank is 0
// (nobody), a whole number is taken. None for anything else, never read as
// 0, with why in refus: a negative (messageNegatif), letters, decimals or
// an ambiguous "1.000" (the count's own sentence).
std::optional<qint64> lireVoix(const QString &texte, QString *refus = nullptr);
inline const QString messageNegatif = QStringLiteral("Les nombres de voix ne peuvent pas être négatifs.");

// What the dialog typed.
struct Saisie
{
    QString question;
    QString pour, contre, abstention;
    QString majorite = QStringLiteral("simple");
    bool reportee = false;
    QString note;
    Json remplace; // the replaced row, null for a new decision
};
// The result the dialog shows live; empty while a count is refused.
QString resultatSaisie(const Saisie &s);
// The dialog's live line, "Résultat : Adoptée"; empty (the line hidden)
// while there is no result to say.
QString texteResultat(const Saisie &s);
// The row to insert, or the message that refuses it. id: made on the
// device once per dialog, so that a retry never inserts twice.
struct Insertion
{
    Json ligne;
    QString refus;
};
Insertion ligneDecision(const QString &orgId, const Saisie &s, const QDate &aujourdhui, const QString &id);

// A card: subtitle (date · result · counts, the replacement, the note).
QString sousTitreCarte(const Json &decision);
// The register of the decisions listed (newest first), lowest number first.
DocNuvra registre(const Json &org, const Json &liste, const QDate &aujourdhui);

// The failure of a save: "Enregistrement impossible : " and the sentence,
// then, when the network did not answer, that saving needs it.
QString echecEnregistrement(const std::exception_ptr &erreur);

// The organisation's register (its id as stored), the latest number first.
QCoro::Task<Json> lire(Json org);
// Adds the decision; the same row sent again after a lost answer is no
// second decision.
QCoro::Task<Json> enregistrer(Json ligne);

} // namespace decisions
