/*
 * Turns what a person types into a day, or into the sentence saying why it isn't one. Both lire
 * and raison go through decouper, which only splits the text into day, month and year numbers;
 * jourValide then asks the calendar. Keeping the two steps apart lets raison tell unreadable text
 * from a well-formed day that doesn't exist. Nothing is kept between calls.
 */
#include "base/date_saisie.h"

#include <QStringList>

namespace date_saisie {

namespace {

bool separateur(QChar c)
{
    return c == u'/' || c == u'.' || c == u'-' || c == u' ' || c == QChar(0x00A0);
}

struct Parties
{
    int j = 0, m = 0, a = 0;
};

std::optional<QDate> jourValide(const Parties &p)
{
    const QDate d(p.a, p.m, p.j);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

int annee(const QString &texte, bool *ok)
{
    const int a = texte.toInt(ok);
    if (!*ok)
        return 0;
    // Two digits count from 2000, so "26" gives 2026; a length other than two or four is refused,
    // even when it is a number.
    if (texte.size() == 2)
        return 2000 + a;
    if (texte.size() == 4)
        return a;
    *ok = false;
    return 0;
}

// The day, month and year as typed, whether or not they make a day.
std::optional<Parties> decouper(const QString &texte, QDate reference)
{
    // Trimmed first, so blanks around the text don't count towards the length enCours allows.
    const QString t = texte.trimmed();
    if (t.isEmpty() || !enCours(t))
        return std::nullopt;
    QStringList parts;
    QString courant;
    for (QChar c : t) {
        if (separateur(c)) {
            // Empty pieces are dropped, so "5 / 9 / 2026" still gives three parts.
            if (!courant.isEmpty())
                parts << courant;
            courant.clear();
        } else {
            courant += c;
        }
    }
    if (!courant.isEmpty())
        parts << courant;
    bool ok = true;
    if (parts.size() == 1) {
        // Digits alone: two for the day, two for the month, then the year.
        const QString &n = parts.front();
        // "050926" leaves "26" after its fourth digit, hence 2026; "05092026" leaves the whole
        // year.
        if (n.size() == 8 || n.size() == 6) {
            const int a = annee(n.mid(4), &ok);
            if (!ok)
                return std::nullopt;
            return Parties{n.left(2).toInt(), n.mid(2, 2).toInt(), a};
        }
        if (n.size() == 4 && reference.isValid())
            return Parties{n.left(2).toInt(), n.mid(2, 2).toInt(), reference.year()};
        return std::nullopt;
    }
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
    // Refuses year-first input: "2026-09-05" starts with a part of four digits.
    if (parts[0].size() > 2 || parts[1].size() > 2)
        return std::nullopt;
    const int j = parts[0].toInt(&ok);
    if (!ok)
        return std::nullopt;
    const int m = parts[1].toInt(&ok);
    if (!ok)
        return std::nullopt;
    int a = 0;
    if (parts.size() == 3) {
        a = annee(parts[2], &ok);
        if (!ok)
            return std::nullopt;
    } else {
        if (!reference.isValid())
            return std::nullopt;
        a = reference.year();
    }
    return Parties{j, m, a};
}

} // namespace

std::optional<QDate> lire(const QString &texte, QDate reference)
{
    const std::optional<Parties> p = decouper(texte, reference);
    return p ? jourValide(*p) : std::nullopt;
}

std::optional<QString> raison(const QString &texte, QDate reference)
{
    if (texte.trimmed().isEmpty() || lire(texte, reference))
        return std::nullopt;
    const std::optional<Parties> p = decouper(texte, reference);
    if (!p)
        return QStringLiteral("Date illisible : écris le jour, le mois et l'année (par exemple 05/09/2026).");
    // The month is settled first, since it indexes mois and the first of that month is built
    // below.
    if (p->m < 1 || p->m > 12)
        return QStringLiteral("Le mois %1 n'existe pas : écris un mois de 1 à 12.").arg(p->m);
    const QString jour = QStringLiteral("%1/%2/%3")
                             .arg(p->j, 2, 10, QLatin1Char('0'))
                             .arg(p->m, 2, 10, QLatin1Char('0'))
                             .arg(p->a, 4, 10, QLatin1Char('0'));
    const int jours = QDate(p->a, p->m, 1).daysInMonth();
    if (p->j < 1)
        return QStringLiteral("Le %1 n'existe pas : un mois commence le 1.").arg(jour);
    static const char *const mois[] = {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août",
        "septembre", "octobre", "novembre", "décembre"};
    // For 31/02/2026, p->m is 2, so index 1 picks février and jours is 28.
    return QStringLiteral("Le %1 n'existe pas : %2 %3 n'a que %4 jours.")
        .arg(jour, QString::fromUtf8(mois[p->m - 1]))
        .arg(p->a)
        .arg(jours);
}

bool enCours(const QString &texte)
{
    // The longest usual form, "05/09/2026", takes ten characters; two more leave room for extra
    // separators.
    if (texte.size() > 12)
        return false;
    for (QChar c : texte)
        if (!(c >= u'0' && c <= u'9') && !separateur(c))
            return false;
    return true;
}

} // namespace date_saisie
