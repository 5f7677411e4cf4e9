#pragma once
// The reference lists the creation wizard reads (organisation types,
// currencies and the currencies of a few countries), for tests and for the
// demo server.

class ServeurTest;

namespace serveur_test {
void semerReferencesCreation(ServeurTest &s);
} // namespace serveur_test
