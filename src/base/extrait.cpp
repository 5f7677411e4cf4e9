#include "base/extrait.h"

#include <algorithm>

namespace extrait {

QString pourListe(QStringView texte, qsizetype longueur)
{
    longueur = std::max<qsizetype>(longueur, 1);
    QString r;
    if (texte.size() > longueur) {
        qsizetype n = longueur;
        if (texte[n - 1].isHighSurrogate())
            --n;
        while (n > 0 && texte[n - 1].isSpace())
            --n;
        r.reserve(n + 1);
        r.append(texte.first(n));
        r.append(QChar(0x2026));
    } else {
        r = texte.toString();
    }
    for (QChar &c : r)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return r;
}

QString pourListe(std::string_view utf8, qsizetype longueur)
{
    longueur = std::max<qsizetype>(longueur, 1);
    // One UTF-16 code unit takes at most three bytes: this many bytes hold
    // more units than are shown whenever the text is longer.
    const size_t borne = size_t(longueur) * 3 + 4;
    if (utf8.size() <= borne)
        return pourListe(QStringView(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))), longueur);
    size_t fin = borne;
    // Not inside a character's bytes.
    while (fin > 0 && (static_cast<unsigned char>(utf8[fin]) & 0xC0) == 0x80)
        --fin;
    const QString debut = QString::fromUtf8(utf8.data(), qsizetype(fin));
    return pourListe(QStringView(debut), longueur);
}

} // namespace extrait
