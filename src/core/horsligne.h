#pragma once
// The offline store: everything the application keeps on the device lives in
// the preferences store as JSON text, read through a memory cache. Local also
// wraps every backend call of a page (Local::net): a time-out per call and a
// short offline period after a call that got no answer.

#include "core/asynchrone.h"
#include "core/json.h"
#include "core/notifieur.h"
#include "core/horloge.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>

using JsonPtr = std::shared_ptr<const Json>;

class Local
{
public:
    // --- Values in the store -------------------------------------------
    // The decoded value of key (the cached object itself: copy it before
    // changing it). A key never written gives null, and is read again from
    // the store next time. A stored text that is not JSON throws
    // ErreurDecodage; the key's owner can still overwrite it.
    static JsonPtr lire(const QString &cle);
    // Stores value as JSON text; the cache holds it at once, even when the
    // store then fails (ErreurStockage).
    static void ecrire(const QString &cle, Json valeur);
    // A new list of maps, each a one-level copy of the stored element.
    // Throws ErreurDecodage when value is not a list of maps.
    static Json liste(const Json &valeur);
    static Json liste(const JsonPtr &valeur) { return liste(*valeur); }

    // --- Freshness -----------------------------------------------------
    static bool perime(const QString &cle, int secondes);
    static void marquer(const QString &cle);
    static QDateTime derniereMiseAJour();

    // --- Background work and backend calls ------------------------------
    template <typename T>
    static void fond(std::function<QCoro::Task<T>()> tache) { asynchrone::fond<T>(std::move(tache)); }

    template <typename T>
    static QCoro::Task<T> net(std::function<QCoro::Task<T>()> tache, int secondes = 10);

    // The moment of the last call that got no answer (null when cleared).
    static QDateTime horsLigneDepuis();
    static void marquerHorsLigne();
    static void effacerHorsLigne();
    // Records how a backend call ended: an answer of the backend (a
    // success, or a REST or authentication error) clears the offline mark,
    // no answer (transport failure, time-out) sets it.
    static void noterIssue(const std::exception_ptr &erreur);

    // --- The mutual-exclusion chain of the queue lists -----------------
    template <typename T>
    static QCoro::Task<T> _sousVerrou(std::function<QCoro::Task<T>()> tache) { return chaine().executer<T>(std::move(tache)); }

    // --- Erasing ---------------------------------------------------------
    static QCoro::Task<> toutEffacer();
    static QCoro::Task<> viderCopie();
    static QCoro::Task<> _oublierEnvoyes(const QString &org, const QDateTime &depuis);

    // --- Counters pages listen to ---------------------------------------
    static Notifieur &enAttente();
    static Notifieur &echecs();
    static Notifieur &synchro();

    // Tests: forget everything held in memory (as at a new start).
    static void reinitialiserMemoire();

private:
    static asynchrone::Chaine &chaine();
    static QCoro::Task<> effacerListesQueue();
};

namespace horsligne {
// True when the bundle's list "mods" contains code.
bool aModule(const Json &bundle, const QString &code);
// The sentence for the user about any error.
QString lisible(const std::exception_ptr &erreur);
QString lisible(const std::exception &erreur);
// The French sentence for an authentication service's message.
QString messageConnexion(const QString &texte);
} // namespace horsligne

template <typename T>
QCoro::Task<T> Local::net(std::function<QCoro::Task<T>()> tache, int secondes)
{
    const QDateTime depuis = horsLigneDepuis();
    if (depuis.isValid() && depuis.secsTo(Horloge::maintenant()) < 15)
        throw ErreurDelai(QStringLiteral("hors ligne"));
    try {
        if constexpr (std::is_void_v<T>) {
            co_await asynchrone::avecDelai<T>(std::move(tache), secondes * 1000, QStringLiteral("délai dépassé"));
            effacerHorsLigne();
            co_return;
        } else {
            T r = co_await asynchrone::avecDelai<T>(std::move(tache), secondes * 1000, QStringLiteral("délai dépassé"));
            effacerHorsLigne();
            co_return r;
        }
    } catch (...) {
        noterIssue(std::current_exception());
        throw;
    }
}
