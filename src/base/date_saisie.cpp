#include "base/date_saisie.h"

#include <QStringList>

namespace date_saisie {

namespace {

bool separateur(QChar c)
{
    return c == u'/' || c == u'.' || c == u'-' || c == u' ' || c == QChar(0x00A0);
}

std::optional<QDate> jourValide(int j, int m, int a)
{
    const QDate d(a, m, j);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

int annee(const QString &texte, bool *ok)
{
    const int a = texte.toInt(ok);
    if (!*ok)
        return 0;
    if (texte.size() == 2)
        return 2000 + a;
    if (texte.size() == 4)
        return a;
    *ok = false;
    return 0;
}

} // namespace

std::optional<QDate> lire(const QString &texte, QDate reference)
{
    const QString t = texte.trimmed();
    if (t.isEmpty() || !enCours(t))
        return std::nullopt;
    QStringList parts;
    QString courant;
    for (QChar c : t) {
        if (separateur(c)) {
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
        if (n.size() == 8 || n.size() == 6) {
            const int a = annee(n.mid(4), &ok);
            if (!ok)
                return std::nullopt;
            return jourValide(n.left(2).toInt(), n.mid(2, 2).toInt(), a);
        }
        if (n.size() == 4 && reference.isValid())
            return jourValide(n.left(2).toInt(), n.mid(2, 2).toInt(), reference.year());
        return std::nullopt;
    }
    if (parts.size() != 2 && parts.size() != 3)
        return std::nullopt;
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
    return jourValide(j, m, a);
}

bool enCours(const QString &texte)
{
    if (texte.size() > 12)
        return false;
    for (QChar c : texte)
        if (!(c >= u'0' && c <= u'9') && !separateur(c))
            return false;
    return true;
}

} // namespace date_saisie
