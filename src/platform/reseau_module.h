#pragma once
// The network (the toolkit's network library, and what it binds in turn:
// Kerberos, proxy discovery, the resolver) in a module of its own,
// nuvra_reseau, loaded beside the program at the first request, or once the
// first page is shown for the local socket that later launches call: a
// start does not map and bind those libraries before its window is painted.
// Programs that run without the module beside them (the tests, the
// benchmarks) link its source, and declare its functions with lier().
//
// Only the module knows the network library's types: a client and a local
// server are handed around as the QObject that owns their requests.

#include "base/erreurs.h"
#include "platform/bibliotheque_differee.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

namespace reseau_module {

struct Demande
{
    QByteArray methode;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> entetes;
    QByteArray corps;
    // The longest wait from the sending to the whole answer, whatever the
    // server does meanwhile (holds the connection without a word, sends its
    // headers and never the body, trickles a byte at a time): the request
    // is then cut and fails with genre Delai. 0: two minutes, so that
    // nothing waits forever (callers set their own, shorter ones).
    int delaiTransfertMs = 0;
};

struct Reponse
{
    // An HTTP answer came (a success or an error status); otherwise the
    // transport failed, for the reason genre and texteErreur tell.
    bool recue = false;
    ErreurReseau::Genre genre = ErreurReseau::Genre::Autre;
    QString texteErreur;
    int statut = 0; // the HTTP status, 0 when none came
    QByteArray corps;
    QList<QPair<QByteArray, QByteArray>> entetes;
};

struct Fonctions
{
    // A client whose requests belong to proprietaire and go with it.
    QObject *(*creerClient)(QObject *proprietaire);
    // Sends d through client. fini is called once, from the event loop, with
    // the answer; with a cut connection when the request is destroyed
    // unfinished (its client deleted).
    void (*envoyer)(QObject *client, const Demande &d, std::function<void(const Reponse &)> fini);
    // Cuts the requests still waiting: their fini is called at once.
    void (*couper)(QObject *client);
    // Listens on the local socket nom (this user only, a socket left by a
    // process that died replaced); appelee is called for each connection
    // that sends the line message. The server belongs to proprietaire;
    // nullptr when it could not listen.
    QObject *(*ecouter)(
        const QString &nom, const QByteArray &message, QObject *proprietaire, std::function<void()> appelee);
    // Sends the line message to the socket nom and waits until the other
    // side has read it; false when nobody answered within delaiMs.
    bool (*avertir)(const QString &nom, const QByteArray &message, int delaiMs);
};

// The module beside the program, or its source linked into the program.
ModuleProgramme<Fonctions> &module();
// Declares the functions of a module linked into the program itself.
inline void lier(const Fonctions *f)
{
    module().lier(f);
}
// The module's functions, loading it beside the program the first time;
// throws Erreur with a French sentence when it is missing.
inline const Fonctions &fonctions()
{
    return module().fonctions();
}

} // namespace reseau_module

// The module's one entry point, looked up by name once loaded.
extern "C" Q_DECL_EXPORT const reseau_module::Fonctions *nuvra_reseau();
