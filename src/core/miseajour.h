#pragma once
// The update check: the version the maker published (backend table
// version_app, row 1) against this build, and what its banner says and opens.

#include "base/json.h"
#include "base/notifie.h"

#include <QString>
#include <qcoro/qcorotask.h>

class MiseAJour
{
public:
    static constexpr const char *version = "0.26.0";
    static constexpr int build = 30;

    // The published row, or null (at start, and when nothing was read).
    static inline Notifie<Json> info{Json()};

    // A row is held and its build is greater than this one's.
    static bool disponible();
    // Reads the published row through Local::net; every error is ignored.
    static QCoro::Task<> verifier();

    // The banner's text for the row held.
    static QString texte();
    // The address the banner opens: lien when it is an http(s) address,
    // else the download page of the maker's site.
    static QString lien();
};
