#pragma once
// Images stored as text: logos, member photos and payment proofs travel as
// base64 text (standard alphabet, padded, no line breaks, no prefix) inside
// the row or the configuration that owns them. This module reads such text
// back and prepares a picked picture file into it; the picker itself is in
// organisations/ui/images.h.

#include "base/json.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

#include <optional>

namespace organisations {

// The bytes of a stored image text: none when the value is not text, is
// empty, or is not valid base64. The bytes are not checked to be a picture.
std::optional<QByteArray> imageDe(const Json &valeur);

// The picture of a stored image text, at its full size, decoded with the
// bounds of platform/images.h: a null image when there is none, or when the
// bytes do not decode, are cut short or declare too many pixels. Whatever
// reads a stored logo or photo reads it through here or imageAffichee, so
// that such a value counts as no image.
QImage imageLisible(const Json &valeur);

// Largest width and height of a stored picture once read for showing: an
// avatar or a thumbnail (at most 64 points wide) on a screen of up to four
// pixels a point.
constexpr int kCoteAffichage = 256;
// How many such pictures are kept (about 16 MB at most).
constexpr int kImagesAffichees = 64;

// The picture of a stored image text for showing: as imageLisible, made to
// fit kCoteAffichage × kCoteAffichage. The result, a refusal included, is
// kept for the last kImagesAffichees texts, keyed by the text's SHA-256: a
// logo drawn on every card and page is decoded and scaled once, however
// large the row holds it.
QImage imageAffichee(const Json &valeur);
// Whether the stored image text gives a picture (through imageAffichee).
bool aImage(const Json &valeur);

// What a caller asks of a picked picture.
struct OptionsImage
{
    // The label of the camera choice where a camera is offered (the desktop
    // picks files only).
    QString camera = QStringLiteral("Prendre une photo");
    // Largest accepted size of the prepared picture, in bytes (before base64).
    qint64 limite = 200000;
    // Compression quality asked of the encoder, 0 to 100.
    int qualite = 70;
    // Largest width and height of the prepared picture, in pixels.
    double taille = 400;
};

// A picked file larger than this is refused before it is read: no camera
// picture comes near it, and the whole file would sit in memory.
constexpr qint64 kFichierImageMax = 40 * 1024 * 1024;

enum class IssueImage { Acceptee, TropLourde, Illisible, TropGrande };

struct ImagePreparee
{
    IssueImage issue = IssueImage::Illisible;
    QString texte; // the image text when accepted
};

// The message shown for an issue; empty for an accepted picture.
QString messageImage(IssueImage issue);

// Applies the byte limit to prepared bytes: accepted (with their base64
// text) when they hold at most limite bytes, too heavy otherwise.
ImagePreparee appliquerLimite(const QByteArray &octets, qint64 limite);

// Decodes the bytes of a picked file (orientation mark applied; too large
// over images::kPixelsMax pixels, unreadable when cut short), scales the
// picture down to fit taille × taille, encodes it at qualite (JPEG, or PNG
// when it has transparency and fits the limit that way) and applies the
// byte limit to the result.
ImagePreparee preparerImage(const QByteArray &octets, const OptionsImage &options);

// The same from a file: its size is checked before it is read (a file over
// kFichierImageMax is too heavy); a file that cannot be read is unreadable.
ImagePreparee imageDuFichier(const QString &chemin, const OptionsImage &options);

// imageDuFichier on a thread of the global pool: decoding and scaling a
// large picture takes up to seconds, which the window's thread must not
// spend. Any failure there is an unreadable picture.
QFuture<ImagePreparee> imageDuFichierEnFond(const QString &chemin, const OptionsImage &options);

} // namespace organisations
