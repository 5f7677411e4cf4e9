/*
 * Moves pictures between stored base64 text and QImage, in both directions. Reading runs a strict
 * base64 decode and then an image decode, and the display route puts a locked, process-wide cache
 * in front of both. Preparing takes a file through a bounded read, decode, downscale and encode to
 * base64 text under a byte limit. Reading reports failure as an empty optional or null image,
 * preparing as an IssueImage.
 */
#include "platform/images_texte.h"

#include "platform/images.h"
#include "platform/lecture_bornee.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QPromise>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace organisations {

std::optional<QByteArray> imageDe(const Json &valeur)
{
    if (!valeur.is_string())
        return std::nullopt;
    const std::string &t = valeur.get_ref<const std::string &>();
    if (t.empty())
        return std::nullopt;
    // fromRawData borrows the string's bytes without a copy, which holds because t outlives the
    // call. A character outside the alphabet, even a line break, fails the whole decode instead of
    // being skipped.
    auto r = QByteArray::fromBase64Encoding(
        QByteArray::fromRawData(t.data(), qsizetype(t.size())), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.isEmpty())
        return std::nullopt;
    return std::move(r.decoded);
}

QImage imageLisible(const Json &valeur)
{
    const auto octets = imageDe(valeur);
    return octets ? images::decoder(*octets) : QImage();
}

namespace {

// Pictures are shown from the window's thread, documents may be drawn from
// another: the cache is shared under a lock, held while one picture is
// decoded (two threads never decode the same text twice).
struct CacheAffichage
{
    QMutex verrou;
    QCache<QByteArray, QImage> images{kImagesAffichees};
};

CacheAffichage &cacheAffichage()
{
    static CacheAffichage c;
    return c;
}

} // namespace

QImage imageAffichee(const Json &valeur)
{
    if (!valeur.is_string() || valeur.get_ref<const std::string &>().empty())
        return {};
    const std::string &t = valeur.get_ref<const std::string &>();
    // The 32-byte hash as key spares the cache from keeping the long text itself.
    const QByteArray cle =
        QCryptographicHash::hash(QByteArrayView(t.data(), qsizetype(t.size())), QCryptographicHash::Sha256);
    CacheAffichage &c = cacheAffichage();
    QMutexLocker garde(&c.verrou);
    // object() also marks the entry as recently used, so even a hit needs the lock. The image is
    // copied before unlocking, since a later insert may delete the cached object.
    if (const QImage *deja = c.images.object(cle))
        return *deja;
    const auto octets = imageDe(valeur);
    QImage image = octets ? images::lire(*octets, kCoteAffichage).image : QImage();
    // The cache owns the new QImage. Each entry has the default cost of 1, so a 65th distinct text
    // evicts the least recently used one.
    c.images.insert(cle, new QImage(image));
    return image;
}

bool aImage(const Json &valeur)
{
    return !imageAffichee(valeur).isNull();
}

QString messageImage(IssueImage issue)
{
    switch (issue) {
    case IssueImage::Acceptee: return {};
    case IssueImage::TropLourde: return QStringLiteral("Image trop lourde. Choisis-en une plus petite.");
    case IssueImage::TropGrande:
        return QStringLiteral("Image trop grande : choisis-en une de moins de %1 mégapixels.")
            .arg(images::kPixelsMax / 1'000'000);
    case IssueImage::Illisible: break;
    }
    return QStringLiteral("Impossible d'ouvrir l'image.");
}

ImagePreparee appliquerLimite(const QByteArray &octets, qint64 limite)
{
    // The limit is inclusive and counts raw bytes, not text: 200000 bytes become 266668 base64
    // characters.
    if (octets.size() > limite)
        return {IssueImage::TropLourde, {}};
    return {IssueImage::Acceptee, QString::fromLatin1(octets.toBase64())};
}

namespace {

QByteArray encoder(const QImage &image, const char *format, int qualite)
{
    QByteArray octets;
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, format);
    w.setQuality(qualite);
    if (!w.write(image))
        return {};
    return octets;
}

} // namespace

ImagePreparee preparerImage(const QByteArray &octets, const OptionsImage &options)
{
    const images::Lecture lecture = images::lire(octets);
    if (lecture.refus == images::Refus::TropGrande)
        return {IssueImage::TropGrande, {}};
    QImage image = lecture.image;
    if (image.isNull())
        return {IssueImage::Illisible, {}};
    // A taille of 0.4 rounds to 0, and scaling to 0 would give a null image, hence the floor of 1.
    const int cote = std::max(1, int(std::lround(options.taille)));
    if (image.width() > cote || image.height() > cote)
        image = image.scaled(cote, cote, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int qualite = std::clamp(options.qualite, 0, 100);
    if (image.hasAlphaChannel()) {
        // A logo drawn on transparency keeps it when that still fits.
        const QByteArray png = encoder(image, "png", qualite);
        // A PNG over the limit is not refused here but falls through to the JPEG attempt.
        if (!png.isEmpty() && png.size() <= options.limite)
            return appliquerLimite(png, options.limite);
        // JPEG has no alpha channel, so transparent areas are flattened onto white before
        // encoding.
        QImage plein(image.size(), QImage::Format_RGB32);
        plein.fill(Qt::white);
        QPainter p(&plein);
        p.drawImage(0, 0, image);
        p.end();
        image = plein;
    }
    const QByteArray jpeg = encoder(image.convertToFormat(QImage::Format_RGB32), "jpeg", qualite);
    if (jpeg.isEmpty())
        return {IssueImage::Illisible, {}};
    return appliquerLimite(jpeg, options.limite);
}

ImagePreparee imageDuFichier(const QString &chemin, const OptionsImage &options)
{
    std::optional<QByteArray> octets;
    try {
        octets = lecture_bornee::lire(chemin, kFichierImageMax);
    } catch (...) {
        return {IssueImage::Illisible, {}};
    }
    if (!octets)
        return {IssueImage::TropLourde, {}};
    return preparerImage(*octets, options);
}

QFuture<ImagePreparee> imageDuFichierEnFond(const QString &chemin, const OptionsImage &options)
{
    // A QPromise cannot be copied, so the copyable task shares it by pointer and keeps it alive
    // after this function returns.
    auto promesse = std::make_shared<QPromise<ImagePreparee>>();
    QFuture<ImagePreparee> issue = promesse->future();
    promesse->start();
    QThreadPool::globalInstance()->start([promesse, chemin, options] {
        ImagePreparee r;
        try {
            r = imageDuFichier(chemin, options);
        } catch (...) {
            // An exception must not leave the pool thread, so it becomes an ordinary result for
            // the future.
            r = {IssueImage::Illisible, {}};
        }
        promesse->addResult(std::move(r));
        promesse->finish();
    });
    return issue;
}

} // namespace organisations
