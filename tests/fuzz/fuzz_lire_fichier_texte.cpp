// Any bytes, read as a member-list text file of each kind, then checked for
// duplicates: no crash, no sanitizer report, no exception.

#include "organisations/import_membres.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString texte = import_membres::decoderTexte(octets);
    QList<import_membres::PersonneImport> toutes;
    for (const char *nom : {"membres.csv", "contacts.vcf", "liste.txt"})
        toutes += import_membres::lireFichierTexte(QString::fromLatin1(nom), texte);

    // The persons found, as member rows, against themselves.
    Json membres = Json::array();
    for (const auto &p : std::as_const(toutes))
        membres.push_back({{"nom_complet", u8(p.nomComplet)}, {"telephone", u8(p.telephone)}, {"email", u8(p.email)}});
    const auto raisons = import_membres::doublons(toutes, membres);
    if (raisons.size() != toutes.size())
        __builtin_trap();
    return 0;
}
