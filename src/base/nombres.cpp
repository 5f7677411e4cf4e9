/*
 * Turns typed text into numbers, or into the French sentence that explains a refusal, and scales
 * doubles to integer minor units. Field reading looks at the raw spacing first, then strips spaces
 * and turns the comma into a point, parses with lireDecimal, and last applies the caller's Regle.
 * That order matters: once the spaces are gone, "12 50" can't be told from 1250. lireNombre shares
 * the spacing check and the parser but gives no reason when it refuses. Nothing is kept between
 * calls except constant patterns and tables.
 */
#include "base/nombres.h"

#include <QLocale>
#include <QRegularExpression>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace nombres {

namespace {

// Doubles in [-2^63, 2^63) convert to qint64 without overflow.
constexpr double deuxPuissance63 = 9223372036854775808.0;

// std::round (halves away from zero) without the library call, which every
// amount read pays: below 2^52 in magnitude the whole part and the fraction
// of a double are exact, above it a double is a whole number already.
double arrondi(double x)
{
    // Written as a negated "less than" so that not-a-number, which fails every comparison, returns
    // here too; converting it to qint64 below would be undefined.
    if (!(std::fabs(x) < 4503599627370496.0)) // 2^52, or not a number
        return x;
    // The conversion cuts toward zero, so the fraction keeps the sign of x: -2.5 gives -2 and
    // -0.5, then -3.
    const double entier = double(qint64(x));
    const double fraction = x - entier;
    if (fraction >= 0.5)
        return entier + 1;
    if (fraction <= -0.5)
        return entier - 1;
    // Keeps the sign of a zero result, as std::round does: -0.3 gives -0.0.
    return entier == 0 ? std::copysign(0.0, x) : entier;
}

} // namespace

double puissanceDix(int d)
{
    // The table stops at 10^22, the last power of ten a double holds exactly; a negative or larger
    // d goes through std::pow.
    static constexpr std::array<double, 23> exactes = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (d >= 0 && d < int(exactes.size()))
        return exactes[size_t(d)];
    return std::pow(10.0, d);
}

std::optional<qint64> enUnites(double montant, int decimales)
{
    if (!std::isfinite(montant))
        return std::nullopt;
    // The product is itself rounded to a double before arrondi sees it: 2.675 × 100 comes out as
    // exactly 267.5, hence 268, although the stored 2.675 is slightly below its decimal.
    const double r = arrondi(montant * puissanceDix(decimales)); // halves away from zero
    // Tested after rounding, since scaling may overflow to infinity. The upper bound is excluded
    // because 2^63 is one more than the largest qint64.
    if (!(r >= -deuxPuissance63 && r < deuxPuissance63))
        return std::nullopt;
    return qint64(r);
}

std::optional<double> lireDecimal(QStringView texte)
{
    const QString t = texte.trimmed().toString();
    // At least one digit is required, so "5." and ".5" pass but "." does not. This also keeps out
    // the "inf" and "nan" that from_chars would accept, and makes front() below valid.
    static const QRegularExpression forme(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!forme.match(t).hasMatch())
        return std::nullopt;
    std::string s = t.toStdString();
    // from_chars accepts a leading minus but not a plus.
    if (s.front() == '+')
        s.erase(0, 1);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The same error covers both ends of the range and leaves v unchanged, so the text itself has
    // to tell them apart: "1e-400" becomes 0, "1e400" is refused.
    if (r.ec == std::errc::result_out_of_range) {
        // Too small a magnitude reads as zero; too large is refused.
        const size_t e = s.find_first_of("eE");
        const bool petit = (e != std::string::npos && s.find('-', e) != std::string::npos)
            || (e == std::string::npos && s.find_first_of("123456789") > s.find('.'));
        if (!petit)
            return std::nullopt;
        v = 0;
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// An empty result doesn't mean the text is a number: letters also give one, and the caller must
// still parse.
QString refusEspaces(const QString &texte)
{
    // Only a text written as a number but for its spaces is a number badly
    // grouped: "12 5OO" holds a letter, it is no number at all and its
    // reader says so in its own sentence.
    static const QRegularExpression chiffresSeuls(QStringLiteral(
        "^[ \\x{00A0}\\x{202F}]*[+\\x{2212}-]?[\\d ,.\\x{00A0}\\x{202F}]*(?:[eE][+-]?\\d+)?[ \\x{00A0}\\x{202F}]*$"));
    if (!chiffresSeuls.match(texte).hasMatch())
        return {};
    static const QRegularExpression groupes(QStringLiteral("\\d+(?:[ \\x{00A0}\\x{202F}]+\\d+)+"));
    static const QRegularExpression espaces(QStringLiteral("[ \\x{00A0}\\x{202F}]+"));
    // Each run of spaced digits is judged alone: "12 500,25" has one run, "12 500"; in "0,125 5"
    // the run is "125 5", right after the mark.
    for (auto it = groupes.globalMatch(texte); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QStringList g = m.captured(0).split(espaces);
        const qsizetype debut = m.capturedStart(0);
        // Digits after a mark run from the mark itself, so a spaced group
        // there begins right after it: decimals, which no space groups.
        if (debut > 0 && (texte.at(debut - 1) == u',' || texte.at(debut - 1) == u'.'))
            return QStringLiteral("« ") + texte.trimmed()
                + QStringLiteral(" » ne se lit pas comme un nombre : un espace sépare les milliers avant la "
                                 "virgule, jamais les décimales (1 000,25).");
        // One to three digits first, then exactly three in each group: "1 0000" and "1000 000"
        // both fail. Several spaces in a row count as one separator.
        bool lu = true;
        for (qsizetype i = 0; i < g.size(); ++i)
            lu = lu && (i == 0 ? g.at(i).size() <= 3 : g.at(i).size() == 3);
        if (!lu)
            return QStringLiteral("« ") + texte.trimmed()
                + QStringLiteral(" » ne se lit pas comme un nombre : un espace sépare les milliers, par groupes de "
                                 "trois chiffres (1 000).");
    }
    return {};
}

std::optional<DeuxLectures> milliersDeChaqueCote(const QString &texte)
{
    // The part after the mark needs at least two groups, so "1,500" alone doesn't match and is
    // left to the caller.
    static const QRegularExpression forme(
        QStringLiteral("^[ \\x{00A0}\\x{202F}]*([+\\x{2212}-]?)([1-9]\\d{0,2}(?:[ \\x{00A0}\\x{202F}]+\\d{3})*)[,.]"
                       "(\\d{3}(?:[ \\x{00A0}\\x{202F}]+\\d{3})+)[ \\x{00A0}\\x{202F}]*$"));
    const QRegularExpressionMatch m = forme.match(texte);
    if (!m.hasMatch())
        return std::nullopt;
    static const QRegularExpression espaces(QStringLiteral("[ \\x{00A0}\\x{202F}]+"));
    const QString signe = m.captured(1).isEmpty() || m.captured(1) == u"+" ? QString() : QStringLiteral("-");
    const QString entier = m.captured(2).remove(espaces), fraction = m.captured(3).remove(espaces);
    // "1,500 000" splits into "1" and "500000", giving "1,5" and "1500000".
    return DeuxLectures{signe + lectureDecimale(entier, fraction), signe + entier + fraction};
}

QString lectureDecimale(const QString &entier, const QString &fraction)
{
    // Works on the text, not on a double, so a long figure loses no digit.
    qsizetype n = fraction.size();
    while (n > 0 && fraction.at(n - 1) == u'0')
        --n;
    return n == 0 ? entier : entier + u',' + fraction.left(n);
}

std::optional<double> lireNombre(const QString &texte)
{
    if (!refusEspaces(texte).isEmpty())
        return std::nullopt;
    QString t = texte;
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    t.replace(u',', u'.');
    const auto v = lireDecimal(t);
    if (!v || *v < 0 || *v > lisibleMax)
        return std::nullopt;
    // "-0" parses as -0.0, which is not below zero; it is returned as plain 0.
    return *v == 0 ? 0.0 : *v;
}

namespace {

QString borneTexte(double v, const QString &unite)
{
    // Fifteen significant digits are enough to write lisibleMax in full, without an exponent.
    QString t = QLocale(QLocale::French).toString(v, 'g', 15);
    t.replace(QChar(0x202F), QChar(0x00A0));
    if (!unite.isEmpty())
        t += (unite == u"%" ? QStringLiteral("\u00a0") : QStringLiteral(" ")) + unite;
    return t;
}

} // namespace

Champ lireChamp(const QString &texte, const Regle &regle)
{
    Champ c;
    // Comes before refusEspaces, which would also refuse "1,500 000" but as badly spaced decimals,
    // without offering the figure to type instead.
    if (const auto l = milliersDeChaqueCote(texte)) {
        c.refus = QStringLiteral("« ") + texte.trimmed() + QStringLiteral(" » est ambigu : écris ") + l->entiere
            + QStringLiteral(" sans séparateur de milliers.");
        return c;
    }
    QString t = texte;
    // lireDecimal knows only the plain "-". The change is made on a copy, as texte is quoted in
    // the sentences.
    t.replace(QChar(0x2212), u'-');
    c.refus = refusEspaces(t);
    if (!c.ok())
        return c;
    t.remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F));
    t = t.trimmed();
    if (t.isEmpty()) {
        // When regle.vide is empty, refus stays empty too and the result is a field left blank:
        // ok(), with no value.
        c.refus = regle.vide;
        return c;
    }
    t.replace(u',', u'.');
    const std::optional<double> v = lireDecimal(t);
    if (!v) {
        c.refus = regle.entier ? QStringLiteral("Indique un nombre entier en chiffres (par exemple 12).")
                               : QStringLiteral("Indique un nombre en chiffres (par exemple 12 ou 2,5).");
        return c;
    }
    static const QRegularExpression milliers(QStringLiteral("^[+-]?\\d+\\.\\d{3}$"));
    // Must precede the whole-number test, which "5.000" would pass as 5. "5,000" is caught too,
    // its comma being a point by now.
    if (regle.entier && milliers.match(t).hasMatch()) {
        QString sans = t;
        sans.remove(u'.');
        c.refus = QStringLiteral("« ") + texte.trimmed() + QStringLiteral(" » est ambigu : écris ") + sans
            + QStringLiteral(" sans séparateur de milliers.");
        return c;
    }
    // Judges the value, not its spelling: "2,0" and "1e3" are whole numbers.
    if (regle.entier && *v != std::floor(*v)) {
        c.refus = QStringLiteral("Indique un nombre entier.");
        return c;
    }
    // A rule whose min is below zero skips this sentence and gets the one naming its bound.
    if (*v < 0 && regle.min >= 0) {
        c.refus = QStringLiteral("Indique un nombre positif.");
        return c;
    }
    if (*v < regle.min || (regle.minExclu && *v == regle.min)) {
        c.refus = regle.minExclu && regle.min == 0
            ? QStringLiteral("Indique un nombre supérieur à zéro.")
            : (regle.minExclu ? QStringLiteral("Indique un nombre supérieur à ") : QStringLiteral("Indique au moins "))
                + borneTexte(regle.min, regle.unite) + u'.';
        return c;
    }
    // Without a max of its own, a rule is still held to lisibleMax, and the sentence names that
    // figure.
    if ((regle.max && *v > *regle.max) || std::fabs(*v) > lisibleMax) {
        c.refus =
            QStringLiteral("Indique au plus ") + borneTexte(regle.max ? *regle.max : lisibleMax, regle.unite) + u'.';
        return c;
    }
    c.valeur = *v == 0 ? 0.0 : *v;
    return c;
}

QString refusNomme(const QString &champ, const QString &refus, const QString &vide)
{
    // An empty refusal stays empty, so an accepted field doesn't turn into a refused one.
    if (refus.isEmpty() || refus == vide || champ.isEmpty())
        return refus;
    // Only a capital followed by a small letter is lowered; a sentence opening with « or with
    // initials keeps its start.
    QString r = refus;
    // "Indique…" after the colon reads on: "Taux : indique un nombre…".
    if (r.size() > 1 && r.at(0).isUpper() && r.at(1).isLower())
        r[0] = r.at(0).toLower();
    return champ + QStringLiteral(" : ") + r;
}

} // namespace nombres
