#include "core/demarrage.h"

#include "base/erreurs.h"
#include "core/horsligne.h"

namespace demarrage {

Suite suite(InstanceUnique::Issue verrou, bool premiereAvertie, const std::exception_ptr &stockage)
{
    switch (verrou) {
    case InstanceUnique::Issue::Tenue:
        // Its window comes forward: nothing more to say.
        return {false, premiereAvertie ? QString() : texteDejaOuvert(), 0};
    case InstanceUnique::Issue::NonEcrite:
        // Nobody holds the store, but a store whose lock cannot be written
        // cannot keep anything either.
        return {false, horsligne::texteDisquePlein(), 1};
    case InstanceUnique::Issue::Prise: break;
    }
    if (stockage) {
        try {
            std::rethrow_exception(stockage);
        } catch (const ErreurDisquePlein &) {
            // Without its store the program cannot keep a session, nor a
            // change: signing in would only end on an error.
            return {false, horsligne::texteDisquePlein(), 1};
        } catch (...) {
            // Any other failure: the window opens, each part falls back to
            // its defaults, and a page that needs the store tells its error.
        }
    }
    return {};
}

} // namespace demarrage
