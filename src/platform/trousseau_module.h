#pragma once
// The credential-store library (QtKeychain) in a module of its own,
// nuvra_trousseau, loaded beside the program the first time a store is
// asked: a start where none can answer (see StockageSessionTrousseau::
// sansServicePossible) does not load it, nor the bus library it binds.

#include <QString>

#include <functional>

namespace trousseau_module {

struct Fonctions
{
    // Reads the entry cle of service, started from the event loop; fini is
    // called with the library's code (QKeychain::Error) and the text once
    // the store answered, and never when it does not.
    void (*lire)(const QString &service, const QString &cle, std::function<void(int, const QString &)> fini);
    // Writes or removes the entry without waiting; the store takes the
    // requests one after the other, in the order sent.
    void (*ecrire)(const QString &service, const QString &cle, const QString &texte);
    void (*effacer)(const QString &service, const QString &cle);
};

// The module's functions, loading it the first time; throws Erreur with a
// French sentence when it is missing.
const Fonctions &fonctions();

} // namespace trousseau_module

// The module's one entry point, looked up by name once loaded.
extern "C" Q_DECL_EXPORT const trousseau_module::Fonctions *nuvra_trousseau();
