#pragma once
// Reading the parts of a ZIP archive held in memory (workbooks picked by the
// user, so possibly hostile). Nothing is ever written to disk. The sizes that
// the archive announces are never believed: every part is inflated chunk by
// chunk while counters of the inflated bytes, per part and for the whole
// archive, are checked against fixed caps, so that a small file that inflates
// to gigabytes ("zip bomb") is refused after at most a cap's worth of work.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

typedef struct zip zip_t;

struct LimitesZip
{
    qint64 parPartie = 64ll << 20; // inflated bytes of one part
    qint64 total = 100ll << 20; // inflated bytes of all parts read
};

class ArchiveZip
{
public:
    using Limites = LimitesZip;

    // Throws ErreurDecodage when the bytes are not a readable archive, Erreur
    // when the ZIP library is missing from the device.
    explicit ArchiveZip(const QByteArray &octets, Limites limites = Limites{});
    ArchiveZip(const ArchiveZip &) = delete;
    ArchiveZip &operator=(const ArchiveZip &) = delete;
    ~ArchiveZip();

    // Whether a part of that name exists (exact name, else ignoring case).
    bool contient(const QString &nom) const;

    // Inflates the part and hands it over in chunks, in order. Throws
    // ErreurDecodage when the part is missing, damaged or over a cap (the
    // chunks already handed over stay with the receiver).
    void lire(const QString &nom, const std::function<void(QByteArrayView)> &recevoir);

    // The whole part in one block (for small parts), under the same caps.
    QByteArray lireTout(const QString &nom);

    // Inflated bytes handed over so far, all parts together.
    qint64 totalLu() const { return m_total; }

private:
    qint64 index(const QString &nom) const;

    QByteArray m_octets; // kept alive: the archive reads from it
    Limites m_limites;
    zip_t *m_zip = nullptr;
    qint64 m_total = 0;
};
