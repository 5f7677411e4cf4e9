#include "base/montant.h"

#include "base/nombres.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 unitesMax = std::numeric_limits<qint64>::max();
constexpr qint64 unitesMin = std::numeric_limits<qint64>::min();

quint64 puissanceDixEntiere(int d)
{
    quint64 p = 1;
    for (int i = 0; i < d; ++i)
        p *= 10;
    return p;
}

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

Montant::Montant(qint64 unites, QString devise, int decimales)
    : m_unites(unites), m_devise(std::move(devise)), m_decimales(std::clamp(decimales, 0, decimalesMax))
{}

std::optional<Montant> Montant::depuisValeur(double valeur, QString devise, int decimales)
{
    decimales = std::clamp(decimales, 0, decimalesMax);
    const std::optional<qint64> u = nombres::enUnites(valeur, decimales);
    if (!u)
        return std::nullopt;
    return Montant(*u, std::move(devise), decimales);
}

std::optional<Montant> Montant::lire(const QString &texte, QString devise, int decimales)
{
    const std::optional<double> v = nombres::lireNombre(texte);
    if (!v)
        return std::nullopt;
    return depuisValeur(*v, std::move(devise), decimales);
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
    return double(m_unites) / nombres::puissanceDix(m_decimales);
}

QString Montant::nombre() const
{
    const quint64 p = puissanceDixEntiere(m_decimales);
    // The magnitude as unsigned: the most negative amount has no positive twin.
    const quint64 a = m_unites < 0 ? 0 - quint64(m_unites) : quint64(m_unites);
    const QString chiffres = QString::number(a / p);
    QString t;
    t.reserve(chiffres.size() * 4 / 3 + m_decimales + 3);
    if (m_unites < 0)
        t += u'-';
    for (qsizetype i = 0; i < chiffres.size(); ++i) {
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
    memeDevise(autre);
    const qint64 b = autre.m_unites;
    if ((b > 0 && m_unites > unitesMax - b) || (b < 0 && m_unites < unitesMin - b))
        throw std::overflow_error("amount beyond 64-bit minor units");
    m_unites += b;
    return *this;
}

Montant &Montant::operator-=(const Montant &autre)
{
    memeDevise(autre);
    const qint64 b = autre.m_unites;
    if ((b < 0 && m_unites > unitesMax + b) || (b > 0 && m_unites < unitesMin + b))
        throw std::overflow_error("amount beyond 64-bit minor units");
    m_unites -= b;
    return *this;
}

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
    if (m_devise != autre.m_devise || m_decimales != autre.m_decimales)
        throw MelangeDevises(nomDeDevise(m_devise, m_decimales), nomDeDevise(autre.m_devise, autre.m_decimales));
}
