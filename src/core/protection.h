#pragma once
// Protected sections of an organisation: the sections this device keeps
// locked, and the memory of recent unlocks (per organisation, less than five
// minutes). The dialogs that ask for the code or the password are in
// pages/protection_ui.h.

#include "base/json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class Protection
{
public:
    // The locked section keys, in insertion order; empty until charger().
    static inline QStringList verrous;
    // Organisation id → local time of its last unlock (memory only).
    static inline QHash<QString, QDateTime> _ouvertLe;

    static constexpr int secondesOuverture = 300;

    // Reads the locked set; a new device locks "equipe" once. Store errors
    // are ignored (what was read so far stays).
    static void charger();
    // Adds (oui) or removes the key, then saves the whole set; a write error
    // is ignored (the change holds for this run).
    static void basculer(const QString &rubrique, bool oui);
    static void noter(const QString &org);
    // Unlocked less than 300 seconds ago.
    static bool recent(const QString &org);

    // The sections and their labels, in the order of the security page.
    static const QList<QPair<QString, QString>> &rubriques();
    // The dialog title of a key: its label, or "Accès protégé".
    static QString titre(const QString &rubrique);

    // Tests: forget the memory state (unlocks, and the wrong-code counts
    // read from the store), as at a new start.
    static void reinitialiserMemoire();
};

namespace protection {

// The organisation's stored code fingerprint (cfg.code), or empty when it
// has none or its configuration cannot be read.
QCoro::Task<QString> codeStocke(Json org);

// Whether typed (exactly as typed) matches the stored fingerprint.
bool codeCorrect(const QString &saisi, const QString &empreinte);

// The code is short and its fingerprint sits in every member's copy, so
// guessing it on the device is cheap: after essaisMax wrong codes in a row
// for one organisation, every prompt checking it refuses tries for
// secondesAttente seconds (on the injectable clock). One count per
// organisation, shared by the rules page's gate and the protected sections,
// kept in the device's store with the moment of the last wrong code: a
// restart gives no fresh tries.
constexpr int essaisMax = 5;
constexpr int secondesAttente = 30;
// The French refusal while tries are held back, empty when a try may go on.
QString refusEssai(const QString &org);
// Records the result of a checked code: a right one clears the count.
void noterEssai(const QString &org, bool bon);
// Checks typed against the fingerprint under the throttle: empty when it is
// right, else the message to show ("Code incorrect." or the wait).
QString essayerCode(const QString &org, const QString &saisi, const QString &empreinte);

// A new sign-in with the signed-in user's e-mail (empty without one) and
// motDePasse, within 15 seconds. Throws on refusal, time-out or no network.
QCoro::Task<> reconnecter(QString motDePasse);

// The signed-in user's e-mail, empty when there is none.
QString emailActuel();

} // namespace protection
