/*
 * Reads the display, alert and home-page preferences from the store into static members, and
 * writes changes back. Loading goes through typed readers that tell a missing key, which gives the
 * default, from a key of another type, which throws; the two charger() methods catch that, so a
 * failure ends the reading without reaching the caller. A choice changes memory first, then is
 * saved through sauver(), which drops errors. The size table supplies labels and also filters the
 * stored factor.
 */
#include "platform/preferences_app.h"
#include "base/erreurs.h"
#include "platform/preferences.h"

#include <cmath>
#include <functional>

namespace {

// A value stored under the key but of another type is a store error: it
// stops the loading like an unreadable store would.
struct TypeInattendu : std::exception
{};

template<typename T> T lire(const std::optional<T> &valeur, const QString &cle, T defaut)
{
    if (valeur)
        return *valeur;
    // An empty result with the key present means a value of another type; only an absent key falls
    // through to the default.
    if (Preferences::instance().contient(cle))
        throw TypeInattendu{};
    return defaut;
}

bool lireBooleen(const QString &cle, bool defaut)
{
    return lire(Preferences::instance().booleen(cle), cle, defaut);
}

QString lireTexte(const QString &cle, const QString &defaut)
{
    return lire(Preferences::instance().texte(cle), cle, defaut);
}

// Saving is best effort: the value chosen stays in memory for the run.
void sauver(const std::function<void(Preferences &)> &ecriture)
{
    try {
        // instance() opens the store on first use, so it is called inside the try: a failure to
        // open is dropped like a failed write.
        ecriture(Preferences::instance());
    } catch (...) {}
}

// The factor of the table equal to f, or nothing (stored reals come back
// exactly, the tolerance only absorbs a value written by another build).
std::optional<double> facteurConnu(double f)
{
    // Returns the table's own value, not the one read: 1.1500000001 gives 1.15, while 1.1 matches
    // no entry and charger() then falls back to 1.0.
    for (const auto &[facteur, libelle] : Pref::tailles())
        if (std::abs(facteur - f) < 1e-9)
            return facteur;
    return std::nullopt;
}

} // namespace

const QList<std::pair<QString, QString>> &Pref::themes()
{
    static const QList<std::pair<QString, QString>> t{
        {QStringLiteral("auto"), QStringLiteral("Automatique (comme le téléphone)")},
        {QStringLiteral("clair"), QStringLiteral("Clair professionnel")},
        {QStringLiteral("sombre"), QStringLiteral("Sombre professionnel")},
        {QStringLiteral("bleu"), QStringLiteral("Bleu institutionnel")},
        {QStringLiteral("vert"), QStringLiteral("Vert financier")},
    };
    return t;
}

const QList<std::pair<double, QString>> &Pref::tailles()
{
    static const QList<std::pair<double, QString>> t{
        {0.85, QStringLiteral("Très petit")},
        {0.92, QStringLiteral("Petit")},
        {1.0, QStringLiteral("Normal")},
        {1.15, QStringLiteral("Grand")},
        {1.3, QStringLiteral("Très grand")},
    };
    return t;
}

QString Pref::libelleTheme(const QString &cle)
{
    for (const auto &[k, libelle] : themes())
        if (k == cle)
            return libelle;
    return {};
}

QString Pref::libelleTaille(double facteur)
{
    for (const auto &[f, libelle] : tailles())
        if (std::abs(f - facteur) < 1e-9)
            return libelle;
    return QStringLiteral("Normal");
}

void Pref::charger()
{
    // Values are applied one by one: if pref_contraste fails, animations and theme are already
    // loaded, while the size and the alerts keep what they held.
    try {
        animations.definir(lireBooleen(QStringLiteral("pref_animations"), true));
        theme.definir(lireTexte(QStringLiteral("pref_theme"), QStringLiteral("clair")));
        contraste.definir(lireBooleen(QStringLiteral("pref_contraste"), false));
        const double f =
            lire(Preferences::instance().decimal(QStringLiteral("pref_police")), QStringLiteral("pref_police"), 1.0);
        police.definir(facteurConnu(f).value_or(1.0));
        alertesEcheances = lireBooleen(QStringLiteral("pref_alertes_echeances"), true);
        alertesRecus = lireBooleen(QStringLiteral("pref_alertes_recus"), true);
        alertesAbsences = lireBooleen(QStringLiteral("pref_alertes_absences"), true);
    } catch (...) {
        // The values not read yet keep what they hold.
    }
    // Outside the try, so that an error above does not stop the home-page preferences from being
    // read.
    PrefAccueil::charger();
}

void Pref::choisirTheme(const QString &cle)
{
    theme.definir(cle);
    sauver([&](Preferences &p) { p.ecrireTexte(QStringLiteral("pref_theme"), cle); });
}

void Pref::choisirContraste(bool actif)
{
    contraste.definir(actif);
    sauver([&](Preferences &p) { p.ecrireBooleen(QStringLiteral("pref_contraste"), actif); });
}

void Pref::choisirPolice(double facteur)
{
    police.definir(facteur);
    sauver([&](Preferences &p) { p.ecrireDecimal(QStringLiteral("pref_police"), facteur); });
}

void Pref::ecrire(const QString &cle, bool valeur)
{
    // A key other than these four changes nothing in memory: pref_contraste passed here would be
    // saved, but contraste would follow only at the next charger().
    if (cle == QLatin1String("pref_animations"))
        animations.definir(valeur);
    else if (cle == QLatin1String("pref_alertes_echeances"))
        alertesEcheances = valeur;
    else if (cle == QLatin1String("pref_alertes_recus"))
        alertesRecus = valeur;
    else if (cle == QLatin1String("pref_alertes_absences"))
        alertesAbsences = valeur;
    sauver([&](Preferences &p) { p.ecrireBooleen(cle, valeur); });
}

void PrefAccueil::charger()
{
    try {
        // Both values are read before either is assigned, so an error on the second leaves the
        // pair as it was rather than half loaded.
        const bool g = lireBooleen(QStringLiteral("pref_accueil_grille"), false);
        const QString t = lireTexte(QStringLiteral("pref_accueil_tri"), QStringLiteral("nom"));
        grille = g;
        tri = t;
    } catch (...) {
        // An error leaves the current values.
    }
}

void PrefAccueil::enregistrer()
{
    sauver([](Preferences &p) {
        p.ecrireBooleen(QStringLiteral("pref_accueil_grille"), grille);
        p.ecrireTexte(QStringLiteral("pref_accueil_tri"), tri);
    });
}
