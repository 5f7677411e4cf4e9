#pragma once
// The device's display and alert preferences, and the two home-page
// preferences. Loaded once at start-up, kept in memory for the run and saved
// in the preferences store at each change; a store error never stops the
// application (the defaults, or the value chosen during the run, stand in).

#include "base/notifie.h"

#include <QList>
#include <QString>
#include <utility>

class Pref
{
public:
    // Followed by the application shell and the theme: a change applies at once.
    static inline Notifie<QString> theme{QStringLiteral("clair")};
    static inline Notifie<bool> contraste{false};
    static inline Notifie<double> police{1.0};
    static inline Notifie<bool> animations{true};

    // Read by the alerts; set from the notifications page through ecrire().
    static inline bool alertesEcheances = true;
    static inline bool alertesRecus = true;
    static inline bool alertesAbsences = true;

    // Theme keys and their labels, in display order.
    static const QList<std::pair<QString, QString>> &themes();
    // Text-size factors and their labels, in display order.
    static const QList<std::pair<double, QString>> &tailles();
    // Label of a theme key / of a size factor (empty / "Normal" when unknown).
    static QString libelleTheme(const QString &cle);
    static QString libelleTaille(double facteur);

    static void charger();
    static void choisirTheme(const QString &cle);
    static void choisirContraste(bool actif);
    static void choisirPolice(double facteur);
    // A boolean preference: updates the memory value of the four known keys,
    // then saves the value under the key, whatever it is.
    static void ecrire(const QString &cle, bool valeur);
};

class PrefAccueil
{
public:
    static inline bool grille = false; // grid (true) or list (false)
    static inline QString tri = QStringLiteral("nom"); // "nom", "recent" or "type"

    static void charger();
    static void enregistrer();
};
