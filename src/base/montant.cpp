/*
 * Keeps an amount as a whole number of minor units in 64 bits, with its currency and number of
 * decimals, so that sums and comparisons are exact. Typed text goes through saisir(), which works
 * on the digits without a floating-point step and gives either an amount or a refusal with its
 * reason in French; lire(), refusTaille(), refusChamp() and lireChamp() are different ways to call
 * it. Arithmetic and comparisons first require the same currency and decimals, and a result beyond
 * 64 bits throws instead of wrapping.
 */
#include "base/montant.h"

#include "base/nombres.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 unitesMax = std::numeric_limits<qint64>::max();
constexpr qint64 unitesMin = std::numeric_limits<qint64>::min();

// Exact up to d = 19; 10^20 no longer fits in 64 unsigned bits and would wrap.
quint64 puissanceDixEntiere(int d)
{
    quint64 p = 1;
    for (int i = 0; i < d; ++i)
        p *= 10;
    return p;
}

// The decimals are part of the name because two amounts may clash by them alone, with the same
// currency on both sides of the message.
QString nomDeDevise(const QString &devise, int decimales)
{
    return (devise.isEmpty() ? QStringLiteral("(none)") : devise) + QStringLiteral(" at ") + QString::number(decimales)
        + QStringLiteral(" decimals");
}

} // namespace

MelangeDevises::MelangeDevises(const QString &a, const QString &b)
    : std::logic_error(
        (QStringLiteral("amounts of two currencies mixed: ") + a + QStringLiteral(" and ") + b).toStdString())
{}

// The decimals are brought into range but the units are not rescaled to match: they are taken as
// counted in the decimals kept.
Montant::Montant(qint64 unites, QString devise, int decimales)
    : m_unites(unites), m_devise(std::move(devise)), m_decimales(std::clamp(decimales, 0, decimalesMax))
{}

std::optional<Montant> Montant::depuisValeur(double valeur, QString devise, int decimales)
{
    // Clamped before the conversion, so that the units are counted in the same decimals the
    // constructor will keep.
    decimales = std::clamp(decimales, 0, decimalesMax);
    const std::optional<qint64> u = nombres::enUnites(valeur, decimales);
    if (!u)
        return std::nullopt;
    return Montant(*u, std::move(devise), decimales);
}

namespace {

// The units of the typed cap: lisibleMax whole amounts where that fits.
qint64 unitesPlafond(int decimales)
{
    const quint64 p = puissanceDixEntiere(decimales);
    const auto lisible = quint64(nombres::lisibleMax);
    // Tested by division, because the product itself could wrap before being compared. When it
    // does not fit, the cap is simply the largest 64-bit amount.
    if (decimales > 18 || lisible > quint64(unitesMax) / p)
        return unitesMax;
    return qint64(lisible * p);
}

// For EUR and 2 decimals, TropFin reads "Montant trop précis : en EUR, 2 décimales au plus.";
// without a currency the "en EUR, " part is left out.
QString raisonDe(Montant::Refus r, const QString &devise, int decimales)
{
    switch (r) {
    case Montant::Refus::Aucun: return {};
    case Montant::Refus::Illisible: return QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50).");
    case Montant::Refus::Negatif: return QStringLiteral("Indique un montant positif.");
    case Montant::Refus::TropGrand: return Montant::texteTropGrand(devise, decimales);
    case Montant::Refus::Ambigu: return {}; // said with the text, in saisir()
    case Montant::Refus::TropFin: {
        const QString en = devise.isEmpty() ? QString() : QStringLiteral("en ") + devise + QStringLiteral(", ");
        if (decimales == 0)
            return QStringLiteral("Montant trop précis : ") + en + QStringLiteral("pas de décimales.");
        return QStringLiteral("Montant trop précis : ") + en + QString::number(decimales)
            + (decimales == 1 ? QStringLiteral(" décimale au plus.") : QStringLiteral(" décimales au plus."));
    }
    }
    return {};
}

// A figure that reads as two amounts: the decimal one and the one whose
// mark separates thousands.
QString texteAmbigu(const QString &texte, const QString &decimale, const QString &entiere, int decimales)
{
    return QStringLiteral("« ") + texte.trimmed() + QStringLiteral(" » peut se lire ") + decimale
        + QStringLiteral(" ou ") + entiere + QStringLiteral(" : écris le montant sans séparateur de milliers (")
        + entiere + QStringLiteral(")")
        + (decimales > 0 ? QStringLiteral(", les décimales après une virgule.") : QStringLiteral("."));
}

// Unbreakable: an eighteen-digit figure cut at the end of a line reads as
// two amounts.
QString texteLimite(qint64 unites, const QString &devise, int decimales)
{
    const Montant m(unites, devise, decimales);
    // texte() puts a space before the currency, which would be left dangling when there is none.
    return Montant::insecable(devise.isEmpty() ? m.nombre() : m.texte());
}

} // namespace

// The order of the tests decides which reason is given: ambiguous spacing, unreadable, ambiguous
// thousands, negative, too fine, then too large. An amount is set only on the two accepting paths,
// zero and the end.
Montant::Saisie Montant::saisir(const QString &texte, QString devise, int decimales)
{
    decimales = std::clamp(decimales, 0, decimalesMax);
    Saisie s;
    // Reads devise by reference, so devise may be moved away only where no refusal can follow.
    const auto refus = [&](Refus r) {
        s.refus = r;
        s.raison = raisonDe(r, devise, decimales);
        return s;
    };
    // "1,500 000" is a million and a half to whoever typed it and 1,50 to
    // whoever reads its decimals: neither is taken.
    if (const auto l = nombres::milliersDeChaqueCote(texte)) {
        // raisonDe() has no sentence for Ambigu, so the reason is filled in afterwards.
        refus(Refus::Ambigu);
        s.raison = texteAmbigu(texte, l->decimale, l->entiere, decimales);
        return s;
    }
    // "1 5" is no amount: neither 15 nor 1 and 5 would be what was meant.
    if (QString r = nombres::refusEspaces(texte); !r.isEmpty()) {
        refus(Refus::Ambigu);
        s.raison = std::move(r);
        return s;
    }
    // The two tests above depend on where the spaces are, so they are only removed now: "1 500,50"
    // becomes "1500.50", with ordinary, no-break and narrow no-break spaces treated alike.
    QString t = texte;
    t.remove(u' ');
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    t.replace(u',', u'.');
    t = t.trimmed();
    // Either side of the point may be empty, so "5," and ",5" are read; the test below refuses a
    // text with no digit on both sides. Without the Unicode option \d takes only 0 to 9.
    static const QRegularExpression forme(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const QRegularExpressionMatch m = forme.match(t);
    const QString entier = m.captured(2), fraction = m.captured(3);
    if (!m.hasMatch() || (entier.isEmpty() && fraction.isEmpty()))
        return refus(Refus::Illisible);
    // Also true when there is no integer part. ",500" and "0,500" can only be decimals, as no
    // thousands figure starts that way.
    const bool entierNul = std::all_of(entier.begin(), entier.end(), [](QChar c) { return c == u'0'; });
    // Only where the figure would be taken: a finer one ("5,005") is refused
    // as too precise already.
    const bool zerosAuDela = std::all_of(fraction.begin() + std::min<qsizetype>(decimales, fraction.size()),
        fraction.end(), [](QChar c) { return c == u'0'; });
    // With 2 decimals, "1,500" may mean 1,5 or 1500 and is refused. A currency with 3 decimals
    // takes it as written, and an exponent shows that no thousands were meant.
    if (fraction.size() == 3 && !entierNul && decimales < 3 && zerosAuDela && m.captured(4).isEmpty()) {
        refus(Refus::Ambigu);
        s.raison = texteAmbigu(texte, nombres::lectureDecimale(entier, fraction), entier + fraction, decimales);
        return s;
    }
    const QString chiffres = entier + fraction;
    const bool nul = std::all_of(chiffres.begin(), chiffres.end(), [](QChar c) { return c == u'0'; });
    // Settled before the sign and the precision, so "-0" and "0,0000" are both a plain zero. From
    // here on at least one digit is not zero, which the loop over the units needs in order to end
    // early.
    if (nul) {
        s.montant = Montant(0, std::move(devise), decimales);
        return s;
    }
    if (m.captured(1) == u"-")
        return refus(Refus::Negatif);
    // Where the units end among the digits: the decimal point moved by the
    // exponent and by the currency's decimals. A huge exponent only says
    // "far left" or "far right".
    qint64 exposant = 0;
    if (const QString e = m.captured(4); !e.isEmpty()) {
        const QString sansSigne = e.startsWith(u'+') || e.startsWith(u'-') ? e.mid(1) : e;
        const bool moins = e.startsWith(u'-');
        // Capped by its length before conversion, so that toLongLong() cannot overflow and the sum
        // below stays small.
        exposant = sansSigne.size() > 6 ? 10000000 : sansSigne.toLongLong();
        if (moins)
            exposant = -exposant;
    }
    // With 2 decimals, "12,5" has the digits 125 and a cut at 2 + 0 + 2 = 4, which gives 1250
    // units; "1,5e3" is cut at 1 + 3 + 2 = 6, which gives 150000. "5e-4" is cut at -1, so its 5
    // falls beyond the units.
    const qint64 coupe = qint64(entier.size()) + exposant + decimales;
    const qint64 n = chiffres.size();
    // Zeros beyond the cut are harmless: "1,5000" with 2 decimals is 150 units. Any other digit
    // there would be lost, so the amount is refused rather than rounded.
    for (qint64 i = std::max<qint64>(0, coupe); i < n; ++i)
        if (chiffres[i] != u'0')
            return refus(Refus::TropFin);
    // The units: the digits before the cut, then zeros up to it.
    quint64 u = 0;
    bool debut = false;
    int significatifs = 0;
    for (qint64 i = 0; i < coupe; ++i) {
        const int c = i < n ? chiffres[i].digitValue() : 0;
        if (!debut && c == 0)
            continue;
        debut = true;
        // Nineteen digits are below 2^64 whatever they are, so u cannot wrap before it is compared
        // with the cap. Leading zeros do not count. This also ends the loop quickly when a huge
        // exponent puts the cut millions of places away.
        if (++significatifs > 19)
            return refus(Refus::TropGrand);
        u = u * 10 + quint64(c);
    }
    if (u > quint64(unitesPlafond(decimales)))
        return refus(Refus::TropGrand);
    s.montant = Montant(qint64(u), std::move(devise), decimales);
    return s;
}

std::optional<Montant> Montant::lire(const QString &texte, QString devise, int decimales)
{
    return saisir(texte, std::move(devise), decimales).montant;
}

// Nothing is returned for an accepted amount, nor for a refusal of another kind: no text here does
// not mean that the amount is valid.
std::optional<QString> Montant::refusTaille(const QString &texte, QString devise, int decimales)
{
    Saisie s = saisir(texte, std::move(devise), decimales);
    if (refusDeTaille(s.refus))
        return std::move(s.raison);
    return std::nullopt;
}

std::optional<QString> Montant::refusChamp(const QString &texte, QString devise, int decimales, const QString &vide)
{
    QString t = texte;
    // The typographic minus becomes the ASCII one that saisir() knows, so that "−5" is refused as
    // negative and not as unreadable.
    t.replace(QChar(0x2212), u'-');
    const Saisie s = saisir(t, std::move(devise), decimales);
    if (s.refus != Refus::Aucun) {
        QString reste = t;
        reste.remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F));
        // A field holding nothing but spaces gets the caller's own sentence instead of the
        // parser's.
        return reste.trimmed().isEmpty() ? vide : s.raison;
    }
    // saisir() accepts zero, which this field does not.
    if (!s.montant->estPositif())
        return QStringLiteral("Indique un montant supérieur à zéro.");
    return std::nullopt;
}

Montant::Champ Montant::lireChamp(const QString &texte, QString devise, int decimales, const QString &vide, bool zero)
{
    Champ c;
    QString t = texte;
    t.replace(QChar(0x2212), u'-');
    QString reste = t;
    reste.remove(u' ').remove(QChar(0x00A0)).remove(QChar(0x202F));
    // Emptiness is settled before parsing, so a blank field gives vide whatever the parser would
    // say. After that either montant or refus is filled, never both; zero passes only when the
    // caller allows it.
    if (reste.trimmed().isEmpty()) {
        c.refus = vide;
        return c;
    }
    Saisie s = saisir(t, std::move(devise), decimales);
    if (s.refus != Refus::Aucun) {
        c.refus = std::move(s.raison);
        return c;
    }
    if (!zero && !s.montant->estPositif()) {
        c.refus = QStringLiteral("Indique un montant supérieur à zéro.");
        return c;
    }
    c.montant = std::move(s.montant);
    return c;
}

// The same cap as the one saisir() applies, so the amount given here is the largest that can be
// typed.
Montant Montant::plafond(QString devise, int decimales)
{
    decimales = std::clamp(decimales, 0, decimalesMax);
    return Montant(unitesPlafond(decimales), std::move(devise), decimales);
}

QString Montant::texteTropGrand(const QString &devise, int decimales)
{
    decimales = std::clamp(decimales, 0, decimalesMax);
    return QStringLiteral("Montant trop grand : au plus ") + texteLimite(unitesPlafond(decimales), devise, decimales)
        + u'.';
}

QString Montant::texteTotalTropGrand(const QString &devise, int decimales)
{
    decimales = std::clamp(decimales, 0, decimalesMax);
    // A total is bounded by the 64-bit range, as in somme(), and not by the lower cap put on a
    // single typed amount.
    return QStringLiteral("Montant trop grand : au total au plus ") + texteLimite(unitesMax, devise, decimales) + u'.';
}

std::optional<qint64> Montant::somme(qint64 total, qint64 unites)
{
    // The limit is moved to the other side so that the test itself cannot overflow, which is
    // undefined for signed integers: with total 5 below the maximum and 10 to add, total exceeds
    // unitesMax - 10 and nothing is returned.
    if ((unites > 0 && total > unitesMax - unites) || (unites < 0 && total < unitesMin - unites))
        return std::nullopt;
    return total + unites;
}

// Not written as somme() of the opposite, because the opposite of the smallest 64-bit integer does
// not exist.
std::optional<qint64> Montant::difference(qint64 total, qint64 unites)
{
    if ((unites < 0 && total > unitesMax + unites) || (unites > 0 && total < unitesMin + unites))
        return std::nullopt;
    return total - unites;
}

QString Montant::texteDe(double valeur, const QString &devise, int decimales)
{
    if (const auto m = depuisValeur(valeur, devise, decimales))
        return m->texte();
    return QStringLiteral("—") + u' ' + devise;
}

QString Montant::insecable(const QString &t)
{
    // A space between two digits followed by a whole group of three; a space
    // between a digit (or the "—" of a missing amount) and a three-letter
    // code; a space after a sign that starts a word and precedes a digit.
    static const QRegularExpression espaces(QStringLiteral(
        "(?<=\\d) (?=\\d{3}(?!\\d))|(?<=[\\d—]) (?=[A-Z]{3}(?![\\p{L}\\d]))|(?<=^[+\\-−]|\\s[+\\-−]) (?=\\d)"));
    QString r = t;
    // Only the space is matched, the digits and letters around it being merely looked at, so
    // neighbouring spaces are all found: "1 500 000 EUR" gets three no-break spaces. "12 5000" is
    // left as it is, its last group not having three digits.
    r.replace(espaces, QString(QChar(0x00A0)));
    return r;
}

QString Montant::nombreDe(double valeur, int decimales)
{
    if (const auto m = depuisValeur(valeur, QString(), decimales))
        return m->nombre();
    return QStringLiteral("—");
}

double Montant::valeur() const
{
    // A double holds every whole number only up to 2^53, so larger amounts may lose their last
    // units here; the operators work on m_unites instead.
    return double(m_unites) / nombres::puissanceDix(m_decimales);
}

QString Montant::nombre() const
{
    const quint64 p = puissanceDixEntiere(m_decimales);
    // The magnitude as unsigned: the most negative amount has no positive twin.
    const quint64 a = m_unites < 0 ? 0 - quint64(m_unites) : quint64(m_unites);
    // -1234567 units with 2 decimals split into 12345 and 67 and give "-12 345,67". The sign is
    // written apart, so an amount between -1 and 0 keeps it although its whole part is 0.
    const QString chiffres = QString::number(a / p);
    QString t;
    t.reserve(chiffres.size() * 4 / 3 + m_decimales + 3);
    if (m_unites < 0)
        t += u'-';
    for (qsizetype i = 0; i < chiffres.size(); ++i) {
        // A space goes where a multiple of three digits remains: in "12345" that is before the 3.
        if (i > 0 && (chiffres.size() - i) % 3 == 0)
            t += u' ';
        t += chiffres[i];
    }
    if (m_decimales > 0)
        t += u',' + QString::number(a % p).rightJustified(m_decimales, u'0');
    return t;
}

QString Montant::texte() const
{
    return nombre() + u' ' + m_devise;
}

// Throws, through the unary minus, for the smallest 64-bit amount.
Montant Montant::abs() const
{
    return m_unites < 0 ? -*this : *this;
}

Montant Montant::operator-() const
{
    if (m_unites == unitesMin)
        throw std::overflow_error("amount beyond 64-bit minor units");
    return Montant(-m_unites, m_devise, m_decimales);
}

Montant &Montant::operator+=(const Montant &autre)
{
    // Both checks come before m_unites is changed, so an amount whose addition throws keeps its
    // value.
    memeDevise(autre);
    const std::optional<qint64> r = somme(m_unites, autre.m_unites);
    if (!r)
        throw std::overflow_error("amount beyond 64-bit minor units");
    m_unites = *r;
    return *this;
}

Montant &Montant::operator-=(const Montant &autre)
{
    memeDevise(autre);
    const std::optional<qint64> r = difference(m_unites, autre.m_unites);
    if (!r)
        throw std::overflow_error("amount beyond 64-bit minor units");
    m_unites = *r;
    return *this;
}

// Amounts of different currencies are not unequal, they throw: a search or a sort must run over a
// single currency.
bool Montant::operator==(const Montant &autre) const
{
    memeDevise(autre);
    return m_unites == autre.m_unites;
}

std::strong_ordering Montant::operator<=>(const Montant &autre) const
{
    memeDevise(autre);
    return m_unites <=> autre.m_unites;
}

void Montant::memeDevise(const Montant &autre) const
{
    // The decimals have to match as well: 100 units are 1,00 with two decimals and 100 with none,
    // so bare units would compare different things.
    if (m_devise != autre.m_devise || m_decimales != autre.m_decimales)
        throw MelangeDevises(nomDeDevise(m_devise, m_decimales), nomDeDevise(autre.m_devise, autre.m_decimales));
}
