#pragma once
// Putting outside values into a link. Every value read from outside (a
// message, a subject, an address, a code made by the server) goes into a
// URL through these, so that it can never add a parameter, a recipient or
// a path of its own.

#include <QString>

namespace url {

// The URI-component encoding of t (UTF-8; letters, digits and - _ . ! ~ * ' ( )
// stay as they are, a space becomes %20).
QString composant(const QString &t);
// An e-mail address as the recipient part of a mailto: link: everything but
// letters, digits, "-", "_", ".", "~" and "@" is percent-encoded, so that
// "x@y.z?bcc=…" or "a@b.c,c@d.e" stays one recipient.
QString destinataire(const QString &adresse);

} // namespace url
