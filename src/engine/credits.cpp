#include "engine/credits.h"

#include "base/horloge.h"
#include "base/montant.h"
#include "base/nombres.h"

#include <QRegularExpression>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace credits {

namespace {

qint64 borne128(__int128 v)
{
    if (v > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (v < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

// Exact tie at `decimales` digits: |v| × 10^d has a fractional part of
// exactly one half, that is the lowest set bit of v weighs 2^-(d+1).
bool estEgaliteExacte(double v, int decimales)
{
    if (v == 0 || !std::isfinite(v))
        return false;
    int exposant = 0;
    const double fraction = std::frexp(std::fabs(v), &exposant); // v = f × 2^e, f in [0.5, 1)
    const auto mantisse = quint64(std::ldexp(fraction, 53)); // exact: 53 significant bits
    const int bitBas = exposant - 53 + std::countr_zero(mantisse);
    return bitBas == -(decimales + 1);
}

// Add one unit at the last digit of a text of digits (with an optional
// leading "-" and one "."): "0.12" → "0.13", "9.99" → "10.00".
std::string augmenterDernierChiffre(std::string s)
{
    int i = int(s.size()) - 1;
    for (; i >= 0; --i) {
        if (s[size_t(i)] == '.')
            continue;
        if (s[size_t(i)] == '-')
            break;
        if (s[size_t(i)] == '9') {
            s[size_t(i)] = '0';
            continue;
        }
        ++s[size_t(i)];
        return s;
    }
    s.insert(size_t(i + 1), 1, '1'); // carried past the first digit
    return s;
}

bool estMot(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Insert a space at every position that is not a word boundary and is
// followed by whole groups of three digits up to a non-digit.
std::string grouperMilliers(const std::string &s)
{
    std::string r;
    r.reserve(s.size() + s.size() / 3);
    const size_t n = s.size();
    for (size_t p = 0; p <= n; ++p) {
        if (p > 0 && p < n) {
            const bool motAvant = estMot(s[p - 1]);
            const bool motApres = estMot(s[p]);
            if (motAvant == motApres) {
                size_t k = p;
                while (k < n && std::isdigit(static_cast<unsigned char>(s[k])))
                    ++k;
                const size_t chiffres = k - p;
                if (chiffres > 0 && chiffres % 3 == 0)
                    r.push_back(' ');
            }
        }
        if (p < n)
            r.push_back(s[p]);
    }
    return r;
}

const QStringList &typesSortie()
{
    static const QStringList l = {QStringLiteral("retrait"), QStringLiteral("depense"),
        QStringLiteral("decaissement_credit"), QStringLiteral("transfert_sortie"),
        QStringLiteral("remboursement_bailleur"), QStringLiteral("versement_tontine"),
        QStringLiteral("retrait_capital")};
    return l;
}

const QStringList &typesNeutres()
{
    static const QStringList l = {QStringLiteral("amende_due"), QStringLiteral("amende_annulee"),
        QStringLiteral("annulation"), QStringLiteral("validation")};
    return l;
}

} // namespace

qint64 _u(double montant, int decimales)
{
    return enUnites(montant, decimales).value_or(0);
}

double _n(qint64 unites, int decimales)
{
    return double(unites) / nombres::puissanceDix(decimales);
}

qint64 pointsBase(double pourcent)
{
    return _u(pourcent, 2);
}

qint64 pourcentage(qint64 bp, qint64 unites)
{
    return borne128((__int128(bp) * unites + 5000) / 10000);
}

std::string texteCourt(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-Infinity" : "Infinity";
    std::array<char, 64> tampon{};
    const auto r = std::to_chars(tampon.data(), tampon.data() + tampon.size(), v);
    std::string s(tampon.data(), r.ptr);
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

std::string texteFixe(double v, int decimales)
{
    decimales = std::clamp(decimales, 0, 20);
    if (!std::isfinite(v) || std::fabs(v) >= 1e21)
        return texteCourt(v);
    if (v == 0)
        v = 0; // no "-0"
    std::array<char, 64> tampon{};
    if (estEgaliteExacte(v, decimales)) {
        // The value has exactly one more digit, a 5: write it exactly and
        // round its magnitude up.
        const auto r =
            std::to_chars(tampon.data(), tampon.data() + tampon.size(), v, std::chars_format::fixed, decimales + 1);
        std::string s(tampon.data(), r.ptr);
        s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
        return augmenterDernierChiffre(std::move(s));
    }
    // No tie: the correctly rounded text is the nearest one.
    const auto r = std::to_chars(tampon.data(), tampon.data() + tampon.size(), v, std::chars_format::fixed, decimales);
    std::string s(tampon.data(), r.ptr);
    // A small negative value rounded to nothing is 0, never "-0.00".
    if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1);
    return s;
}

double sansResidu(double x)
{
    return std::abs(x) <= 0.00001 ? 0.0 : x;
}

QString fmtd(double valeur, int decimales)
{
    if (!std::isfinite(valeur))
        return QStringLiteral("—");
    std::string fixe = texteFixe(valeur, decimales);
    // The sign is set apart from the grouping, so that no space ever comes
    // between it and the first digit.
    const bool negatif = !fixe.empty() && fixe[0] == '-';
    if (negatif)
        fixe.erase(0, 1);
    const size_t point = fixe.find('.');
    std::string entier = grouperMilliers(fixe.substr(0, point));
    if (point != std::string::npos)
        entier += ',' + fixe.substr(point + 1);
    return QString::fromStdString(negatif ? '-' + entier : entier);
}

QString dateFr(const QString &texte)
{
    if (texte.isNull() || texte.size() < 10)
        return QStringLiteral("—");
    // Written into one text: reminders and lists write days by the thousand.
    const QStringView t(texte);
    QString r;
    r.reserve(10);
    r.append(t.mid(8, 2)).append(u'/').append(t.mid(5, 2)).append(u'/').append(t.left(4));
    return r;
}

QString dateFr(const Json &valeur)
{
    if (valeur.is_null())
        return QStringLiteral("—");
    return dateFr(json::enTexte(valeur));
}

QString jour(const QDate &date)
{
    if (!date.isValid())
        return {};
    // The usual years written digit by digit: states and reminders write
    // days by the thousand.
    if (const int a = date.year(); a >= 1 && a <= 9999) {
        QString t(10, Qt::Uninitialized);
        QChar *c = t.data();
        const auto deux = [](QChar *p, int v) {
            p[0] = QChar(char16_t(u'0' + v / 10));
            p[1] = QChar(char16_t(u'0' + v % 10));
        };
        deux(c, a / 100);
        deux(c + 2, a % 100);
        c[4] = u'-';
        deux(c + 5, date.month());
        c[7] = u'-';
        deux(c + 8, date.day());
        return t;
    }
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString jour(const QDateTime &date)
{
    return jour(date.date());
}

QDate aujourdhui()
{
    return Horloge::aujourdhui();
}

namespace {
// The calendar day of a year, month and day written with four and two
// digits, or null when there is no such day (year 0, month 13, 30 February).
// Same days as QDate's constructor, without its general calendar machinery.
std::optional<QDate> jourValide(int annee, int mois, int jour)
{
    static constexpr int joursDuMois[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (annee < 1 || mois < 1 || mois > 12 || jour < 1)
        return std::nullopt;
    const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
    if (jour > joursDuMois[mois - 1] + (mois == 2 && bissextile ? 1 : 0))
        return std::nullopt;
    // Julian day number of the proleptic Gregorian calendar.
    const int a = mois < 3 ? 1 : 0;
    const qint64 y = qint64(annee) + 4800 - a;
    const int m = mois + 12 * a - 3;
    return QDate::fromJulianDay(jour + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

// "AAAA-MM-JJ" from its ten characters (UTF-8 bytes or UTF-16 units), or
// null when it is not that shape or not a day.
template<typename Car> std::optional<std::optional<QDate>> jourIso(const Car *t, qsizetype n)
{
    if (n != 10 || t[4] != Car('-') || t[7] != Car('-'))
        return std::nullopt;
    int c[10];
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const auto x = static_cast<std::make_unsigned_t<Car>>(t[i]);
        if (x < '0' || x > '9')
            return std::nullopt;
        c[i] = int(x - '0');
    }
    return jourValide(c[0] * 1000 + c[1] * 100 + c[2] * 10 + c[3], c[5] * 10 + c[6], c[8] * 10 + c[9]);
}
} // namespace

std::optional<QDate> lireJour(const QString &texte)
{
    // The common day text, read without the general pattern.
    if (texte.size() == 10 && texte[4] == u'-' && texte[7] == u'-') {
        const auto iso = jourIso(reinterpret_cast<const char16_t *>(texte.utf16()), texte.size());
        return iso ? *iso : std::nullopt;
    }
    static const QRegularExpression forme(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"
                                                         "(?:[T ](\\d{2})(?::?(\\d{2})(?::?(\\d{2})(?:[.,]\\d+)?)?)?"
                                                         "(\\s?[zZ]|\\s?([-+])(\\d{2})(?::?(\\d{2}))?)?)?$"));
    const auto m = forme.match(texte);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return std::nullopt;
    if (m.captured(7).isEmpty())
        return d; // no zone: the day as written
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), se = m.captured(6).toInt();
    if (h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    int decalage = 0; // seconds east of UTC
    if (!m.captured(8).isEmpty()) {
        decalage = (m.captured(9).toInt() * 3600 + m.captured(10).toInt() * 60) * (m.captured(8) == u"-" ? -1 : 1);
    }
    return QDateTime(d, QTime(h, mi, se), Qt::UTC).addSecs(-decalage).date();
}

std::optional<QDate> lireJour(Valeur valeur)
{
    if (valeur.is_null())
        return std::nullopt;
    // The common day text read from its UTF-8 bytes, without a QString;
    // anything else takes the general reading.
    if (valeur.is_string()) {
        const std::string_view t = valeur.vue();
        if (const auto iso = jourIso(t.data(), qsizetype(t.size())))
            return *iso;
    }
    return lireJour(json::enTexte(valeur));
}

std::optional<QDate> lireJour(const Json &valeur)
{
    return lireJour(Valeur(valeur));
}

QString montantsTexte(const Json &montants, const std::function<int(const QString &)> &decimalesDe)
{
    QStringList morceaux;
    if (montants.is_object()) {
        for (auto it = montants.begin(); it != montants.end(); ++it) {
            if (!it.value().is_number())
                continue;
            const double v = sansResidu(it.value().get<double>());
            if (!(std::fabs(v) > 0)) // 0, or not a number
                continue;
            const QString code = qs(it.key());
            morceaux << Montant::texteDe(v, code, decimalesDe ? decimalesDe(code) : 2);
        }
    }
    return morceaux.isEmpty() ? QStringLiteral("0") : morceaux.join(QStringLiteral(" + "));
}

bool estSortie(const QString &type)
{
    return typesSortie().contains(type);
}
bool estNeutre(const QString &type)
{
    return typesNeutres().contains(type);
}
bool estSortie(const Json &type)
{
    return type.is_string() && estSortie(qs(type.get_ref<const std::string &>()));
}
bool estNeutre(const Json &type)
{
    return type.is_string() && estNeutre(qs(type.get_ref<const std::string &>()));
}

} // namespace credits
