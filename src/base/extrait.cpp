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

QString secable(const QString &texte, qsizetype mot)
{
    mot = std::max<qsizetype>(mot, 2);
    constexpr QChar kCoupure(0x200B);
    // Where a line may already break: a blank (not the no-break ones that
    // hold an amount together), an invisible break, a hyphen.
    const auto coupe = [](QChar c) {
        return (c.isSpace() && c != QChar(0x00A0) && c != QChar(0x202F)) || c == kCoupure || c == u'-'
            || c == QChar(0x00AD);
    };
    // Most texts have no long word: they are given back as they are.
    qsizetype run = 0;
    bool long_ = false;
    for (const QChar c : texte) {
        run = coupe(c) ? 0 : run + 1;
        if (run > mot) {
            long_ = true;
            break;
        }
    }
    if (!long_)
        return texte;
    QString r;
    r.reserve(texte.size() + texte.size() / mot + 1);
    run = 0;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte[i];
        if (coupe(c)) {
            run = 0;
        } else if (run >= mot && !c.isLowSurrogate()) {
            r.append(kCoupure);
            run = 0;
        }
        r.append(c);
        if (!coupe(c) && !c.isHighSurrogate())
            ++run;
    }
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
