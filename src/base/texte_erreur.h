#pragma once
// The text form of a caught error, for the checks that read the backend's
// own words in it (a missing function, refused credentials).

#include <QString>
#include <exception>

// texte() of an Erreur, what() of another exception, empty for anything
// else or no error.
QString texteErreur(const std::exception_ptr &erreur);
