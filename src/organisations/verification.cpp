#include "organisations/verification.h"

#include <QChar>

namespace verification {
namespace {

// Calls f on each character of s (a surrogate pair as one character).
template<typename F> void parCaractere(QStringView s, F &&f)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        f(c);
    }
}

} // namespace

bool invisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: break;
    }
    switch (c) {
    case 0x034F: // combining grapheme joiner
    case 0x115F:
    case 0x1160: // Hangul fillers
    case 0x17B4:
    case 0x17B5: // Khmer inherent vowels
    case 0x180B:
    case 0x180C:
    case 0x180D:
    case 0x180E:
    case 0x180F:
    case 0x2800: // blank Braille pattern
    case 0x3164:
    case 0xFFA0: // Hangul fillers
        return true;
    default:
        // Variation selectors change how the character before them looks.
        return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || QChar::isSpace(c);
    }
}

Nom verifierNom(QStringView nom)
{
    // Characters counted from the first visible one to the last: the blanks
    // at both ends are trimmed when the name is stored. Past the cap with a
    // visible character, the rest is not read (one line of a damaged file
    // may hold millions).
    qint64 longueur = 0, jusquAuDernier = 0;
    for (qsizetype i = 0; i < nom.size(); ++i) {
        char32_t c = nom[i].unicode();
        if (nom[i].isHighSurrogate() && i + 1 < nom.size() && nom[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(nom[i], nom[i + 1]);
            ++i;
        }
        const bool vu = !invisible(c);
        if (longueur > 0 || vu)
            ++longueur;
        if (vu) {
            jusquAuDernier = longueur;
            if (jusquAuDernier > kNomMax)
                return Nom::TropLong;
        }
    }
    return jusquAuDernier == 0 ? Nom::Vide : Nom::Correct;
}

QString nomLu(QStringView nom)
{
    // Positions in UTF-16 units: a character outside the basic plane is
    // read as its pair, never cut in two.
    qsizetype debut = -1, fin = 0;
    for (qsizetype i = 0; i < nom.size(); ++i) {
        const qsizetype ici = i;
        char32_t c = nom[i].unicode();
        if (nom[i].isHighSurrogate() && i + 1 < nom.size() && nom[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(nom[i], nom[i + 1]);
            ++i;
        }
        if (invisible(c))
            continue;
        if (debut < 0)
            debut = ici;
        fin = i + 1;
    }
    return debut < 0 ? QString() : nom.mid(debut, fin - debut).toString();
}

QString messageNomTropLong()
{
    return QStringLiteral("Nom trop long : %1 caractères au plus.").arg(kNomMax);
}

std::optional<QString> refusNom(QStringView nom, const QString &siVide)
{
    switch (verifierNom(nom)) {
    case Nom::Vide: return siVide;
    case Nom::TropLong: return messageNomTropLong();
    case Nom::Correct: break;
    }
    return std::nullopt;
}

bool emailValide(QStringView email)
{
    const QStringView e = email.trimmed();
    if (e.isEmpty())
        return true;
    if (e.size() > kEmailMax)
        return false;
    const qsizetype a = e.indexOf(QLatin1Char('@'));
    if (a <= 0 || e.indexOf(QLatin1Char('@'), a + 1) >= 0)
        return false;
    bool permis = true;
    parCaractere(e, [&permis](char32_t c) {
        if (invisible(c))
            permis = false;
        switch (c) {
        case ',':
        case ';':
        case '<':
        case '>':
        case '(':
        case ')':
        case '[':
        case ']':
        case '"':
        case ':':
        case '\\': permis = false; break;
        default: break;
        }
    });
    if (!permis)
        return false;
    // A dot inside the domain, with a character on each side.
    const QStringView domaine = e.mid(a + 1);
    const qsizetype point = domaine.indexOf(QLatin1Char('.'), 1);
    return point > 0 && point < domaine.size() - 1 && !domaine.endsWith(QLatin1Char('.'));
}

QString messageEmail()
{
    return QStringLiteral("Adresse e-mail incorrecte : une seule adresse, sans virgule ni point-virgule.");
}

} // namespace verification
