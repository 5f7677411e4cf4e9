#pragma once
// The PIN lock of the device: a 4-digit code kept only on the device as a
// salted, slow fingerprint ("pin_sel", "pin_empreinte"), the count of wrong
// codes with its 30-second wait ("pin_essais": a restart gives no fresh
// tries), and the lock state that the guard follows.

#include "base/notifie.h"
#include "core/echecs.h"

#include <QDateTime>
#include <QString>
#include <optional>

class Verrou
{
public:
    // True while the application is locked; false until charger() runs.
    static inline Notifie<bool> verrouille{false};

    // Reads the stored fingerprint and the wrong codes counted so far; locks
    // when a fingerprint exists. Store errors are ignored (the application
    // then runs without a code).
    static void charger();
    // Sets a new code (the caller checked it is 4 digits). Does not lock the
    // running application. Store errors reach the caller.
    static void definir(const QString &code);
    // Whether the code is right (true without a code). Counts wrong codes and
    // starts the wait at the fifth, in memory and in the store (a store that
    // refuses the write leaves the count in memory for the run); unlocks on
    // success. A right code checked against a fingerprint of the old form
    // rewrites it in the current form.
    static bool verifier(const QString &code);
    // Removes the code with its count of wrong codes and lifts the lock.
    // Store errors reach the caller.
    static void retirer();

    // Lifecycle hooks called by the guard.
    static void enArrierePlan();
    static void auRetour();

    // Fingerprint of code with the salt in memory, in the current form.
    static QString _calcul(const QString &code);

    static bool codeDefini() { return s_empreinte.has_value(); }
    // Wrong codes towards the next wait (0 again once it started).
    static int erreurs() { return s_echecs.echecs >= erreursAvantAttente ? 0 : s_echecs.echecs; }
    // Whether the lock screen must refuse keys now.
    static bool enAttente();

    // Tests: forget everything in memory (as at a new start).
    static void reinitialiserMemoire();

    static constexpr int erreursAvantAttente = 5;
    static constexpr int secondesAttente = 30;
    static constexpr int secondesArrierePlan = 60;

private:
    static inline std::optional<QString> s_empreinte;
    static inline QString s_sel;
    static inline SerieEchecs s_echecs;
    static inline std::optional<QDateTime> s_arrierePlan;
};
