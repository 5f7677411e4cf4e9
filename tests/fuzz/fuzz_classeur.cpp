// Any bytes, read as an XLSX workbook: the persons of its first sheet, or an
// ErreurDecodage. Anything else (crash, sanitizer report, another exception,
// memory over the limit) is a fault.

#include "base/erreurs.h"
#include "organisations/import_membres.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        import_membres::lireClasseur(octets);
    } catch (const ErreurDecodage &) {}
    return 0;
}
