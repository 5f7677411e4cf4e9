/*
 * Rethrows the captured exception so that the catch clauses can sort it by type and extract its
 * text.
 */
#include "base/texte_erreur.h"

#include "base/erreurs.h"

QString texteErreur(const std::exception_ptr &erreur)
{
    if (!erreur)
        return {};
    try {
        std::rethrow_exception(erreur);
    } catch (const Erreur &e) {
        return e.texte();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}
