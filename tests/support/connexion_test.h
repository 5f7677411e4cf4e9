#pragma once
// Signing the application in against the local test server as the owner of
// an organisation: like the hosted backend, the server shows and lets write
// an organisation's rows only to its team, so a test that reads or writes
// them through the application signs in first.

#include "platform/backend.h"
#include "support/attente.h"
#include "support/serveur_test.h"

// Makes an account (email, password "secret-123"), gives it the
// organisation org (seeded with that name when the server has no such row,
// else made its owner) and signs the installed backend in with it. Gives
// the account's id.
inline QString connecterProprietaire(ServeurTest &s, const QString &org,
    const QString &email = QStringLiteral("awa@exemple.cd"), const QString &nom = QStringLiteral("Groupe"))
{
    const QString uid = s.creerCompte(email, QStringLiteral("secret-123"));
    Json lignes = s.lignes(QStringLiteral("organisations"));
    bool trouvee = false;
    for (Json &o : lignes)
        if (json::texte(o, "id") == org) {
            o["proprietaire_id"] = u8(uid);
            trouvee = true;
        }
    if (!trouvee)
        lignes.push_back(Json{{"id", u8(org)}, {"nom", u8(nom)}, {"proprietaire_id", u8(uid)}});
    s.vider(QStringLiteral("organisations"));
    s.semer(QStringLiteral("organisations"), lignes);
    attendre(Backend::principal().connecter(email, QStringLiteral("secret-123")));
    return uid;
}
