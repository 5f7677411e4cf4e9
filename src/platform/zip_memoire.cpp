/*
 * Opens a ZIP archive held in memory and inflates its parts by name, calling libzip through
 * function pointers fetched at run time. The constructor turns the bytes into a libzip source,
 * then into an archive; lire finds a part through index and streams it to a callback, and lireTout
 * is that same stream gathered into one block. All reads on one object draw on a shared count of
 * inflated bytes, so reading a part twice uses up the archive's allowance twice. Failures in
 * libzip are thrown as ErreurDecodage with a French reason.
 */
#include "platform/zip_memoire.h"

#include "base/erreurs.h"
#include "platform/bibliotheque_differee.h"

#include <zip.h>

namespace {

// Only reading a workbook opens an archive: libzip is loaded then.
struct Libzip
{
    // Must stay the first member: members are initialised in declaration order, and every pointer
    // below is looked up through b.
    BibliothequeDifferee b{{QStringLiteral("zip"), QStringLiteral("libzip")}, 4, QStringLiteral("des archives ZIP")};
    decltype(&::zip_error_init) error_init = NUVRA_FONCTION(b, zip_error_init);
    decltype(&::zip_error_fini) error_fini = NUVRA_FONCTION(b, zip_error_fini);
    decltype(&::zip_error_code_zip) error_code_zip = NUVRA_FONCTION(b, zip_error_code_zip);
    decltype(&::zip_source_buffer_create) source_buffer_create = NUVRA_FONCTION(b, zip_source_buffer_create);
    decltype(&::zip_source_free) source_free = NUVRA_FONCTION(b, zip_source_free);
    decltype(&::zip_open_from_source) open_from_source = NUVRA_FONCTION(b, zip_open_from_source);
    decltype(&::zip_discard) discard = NUVRA_FONCTION(b, zip_discard);
    decltype(&::zip_name_locate) name_locate = NUVRA_FONCTION(b, zip_name_locate);
    decltype(&::zip_fopen_index) fopen_index = NUVRA_FONCTION(b, zip_fopen_index);
    decltype(&::zip_fread) file_read = NUVRA_FONCTION(b, zip_fread);
    decltype(&::zip_fclose) file_close = NUVRA_FONCTION(b, zip_fclose);
    decltype(&::zip_get_error) get_error = NUVRA_FONCTION(b, zip_get_error);
    decltype(&::zip_file_get_error) file_get_error = NUVRA_FONCTION(b, zip_file_get_error);
};

// Loaded once; a library that could not be loaded is tried again (and its
// sentence thrown again) at the next archive.
const Libzip &libzip()
{
    // When the constructor of a local static throws, the static counts as not initialised, so the
    // next call runs it again. That is what makes the retry work.
    static const Libzip z;
    return z;
}

ErreurDecodage illisible(const QString &raison)
{
    return ErreurDecodage(QStringLiteral("Archive illisible : ") + raison);
}

// libzip's own texts are English: each of its errors becomes a French reason.
QString raisonZip(int code)
{
    // Codes that mean the same to the reader share one sentence; a code not listed keeps its
    // number in the text, so it can still be identified.
    switch (code) {
    case ZIP_ER_NOZIP: return QStringLiteral("ce n'est pas une archive ZIP");
    case ZIP_ER_INCONS: return QStringLiteral("archive incohérente (abîmée ou incomplète)");
    case ZIP_ER_EOF: return QStringLiteral("fin de fichier prématurée (archive tronquée)");
    case ZIP_ER_CRC:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_ZLIB: return QStringLiteral("contenu abîmé");
    case ZIP_ER_MULTIDISK: return QStringLiteral("archive en plusieurs volumes, non prise en charge");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("méthode de compression non prise en charge");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("archive protégée par un mot de passe");
    case ZIP_ER_MEMORY: return QStringLiteral("mémoire insuffisante");
    case ZIP_ER_NOENT: return QStringLiteral("partie absente");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: return QStringLiteral("erreur de lecture");
    default: return QStringLiteral("erreur %1 de la bibliothèque ZIP").arg(code);
    }
}

QString raisonZip(zip_error_t *erreur)
{
    return raisonZip(libzip().error_code_zip(erreur));
}

// Closes a part opened for reading, on every path.
struct PartieOuverte
{
    zip_file_t *f = nullptr;
    ~PartieOuverte()
    {
        if (f)
            libzip().file_close(f);
    }
};

constexpr qint64 kMorceau = 64 * 1024;

} // namespace

ArchiveZip::ArchiveZip(const QByteArray &octets, Limites limites) : m_octets(octets), m_limites(limites)
{
    const Libzip &z = libzip();
    zip_error_t erreur;
    z.error_init(&erreur);
    // The source reads straight from m_octets, and the 0 tells libzip not to free that buffer. The
    // member must therefore stay unchanged for as long as m_zip is open.
    zip_source_t *source = z.source_buffer_create(m_octets.constData(), zip_uint64_t(m_octets.size()), 0, &erreur);
    if (!source) {
        // The reason is taken out before error_fini releases the error it is read from.
        const QString texte = raisonZip(&erreur);
        z.error_fini(&erreur);
        throw illisible(texte);
    }
    m_zip = z.open_from_source(source, ZIP_RDONLY, &erreur);
    if (!m_zip) {
        // A successful open hands the source over to the archive, while a failed one leaves it
        // with the caller. It is therefore freed here and nowhere else. A constructor that throws
        // gets no destructor call, so each failing branch cleans up after itself.
        z.source_free(source);
        const QString texte = raisonZip(&erreur);
        z.error_fini(&erreur);
        throw illisible(texte);
    }
    z.error_fini(&erreur);
}

ArchiveZip::~ArchiveZip()
{
    // This body runs before the members are destroyed, so the archive is closed while the bytes it
    // reads from still exist.
    if (m_zip)
        libzip().discard(m_zip);
}

qint64 ArchiveZip::index(const QString &nom) const
{
    const QByteArray n = nom.toUtf8();
    // The exact name wins: with both "A.xml" and "a.xml" present, each is found under its own
    // spelling. The search that ignores case runs only after a miss, and a second miss returns a
    // negative index.
    zip_int64_t i = libzip().name_locate(m_zip, n.constData(), 0);
    if (i < 0)
        i = libzip().name_locate(m_zip, n.constData(), ZIP_FL_NOCASE);
    return i;
}

bool ArchiveZip::contient(const QString &nom) const
{
    return index(nom) >= 0;
}

void ArchiveZip::lire(const QString &nom, const std::function<void(QByteArrayView)> &recevoir)
{
    const qint64 i = index(nom);
    if (i < 0)
        throw illisible(QStringLiteral("partie absente (%1)").arg(nom));
    // Declared before the part is opened so that its destructor closes the part on every exit,
    // including an exception thrown by recevoir.
    PartieOuverte partie;
    const Libzip &z = libzip();
    partie.f = z.fopen_index(m_zip, zip_uint64_t(i), 0);
    if (!partie.f)
        throw illisible(QStringLiteral("%1 (%2)").arg(raisonZip(z.get_error(m_zip)), nom));

    // The buffer has a fixed size whatever the headers announce; the caps
    // are checked before each chunk is handed over, and a read never asks
    // for more than what is left under them.
    QByteArray morceau(kMorceau, Qt::Uninitialized);
    qint64 lus = 0;
    for (;;) {
        // The tighter of the two caps decides. With the default limits, after 60 MiB read from one
        // part, the next may give min(64, 100 - 60) = 40 MiB.
        const qint64 reste = std::min(m_limites.parPartie - lus, m_limites.total - m_total);
        // One byte past a cap is enough to know the part is too large.
        const qint64 demande = std::min<qint64>(kMorceau, std::max<qint64>(reste, 0) + 1);
        const zip_int64_t n = z.file_read(partie.f, morceau.data(), zip_uint64_t(demande));
        if (n < 0)
            throw illisible(QStringLiteral("%1 (%2)").arg(raisonZip(z.file_get_error(partie.f)), nom));
        if (n == 0)
            return;
        // Checked before the counters move, so a refused chunk is neither counted nor handed over.
        // Chunks accepted earlier stay in m_total even when the read ends in an exception.
        if (n > reste)
            throw illisible(QStringLiteral("contenu décompressé trop volumineux (%1)").arg(nom));
        lus += n;
        m_total += n;
        // The view points into a buffer that the next turn overwrites, so a receiver must copy
        // what it wants to keep, as lireTout does by appending.
        recevoir(QByteArrayView(morceau.constData(), qsizetype(n)));
    }
}

QByteArray ArchiveZip::lireTout(const QString &nom)
{
    QByteArray tout;
    lire(nom, [&tout](QByteArrayView m) { tout.append(m); });
    return tout;
}
