#pragma once
// The code → label tables that name the choices of a setting, a role, a
// movement type: in display order, looked up by code with what to show for a
// code the table does not list (an older or newer client's value).

#include <QList>
#include <QPair>
#include <QString>

using Libelles = QList<QPair<QString, QString>>;

// The label of code, or repli when the table does not list it.
inline QString libelleDe(const Libelles &table, const QString &code, const QString &repli = {})
{
    for (const auto &[c, texte] : table)
        if (c == code)
            return texte;
    return repli;
}

// Whether the table lists code.
inline bool codeConnu(const Libelles &table, const QString &code)
{
    for (const auto &entree : table)
        if (entree.first == code)
            return true;
    return false;
}

// "de Béatrice", "d'Amani": the French elision before a name that starts
// with a vowel sound (a written vowel, accented or not).
inline QString deNom(const QString &nom)
{
    const QString t = nom.trimmed();
    const QString base = t.isEmpty() ? QString() : t.left(1).normalized(QString::NormalizationForm_D).left(1).toLower();
    if (!base.isEmpty() && QStringLiteral("aeiouy").contains(base))
        return QStringLiteral("d'") + t;
    return QStringLiteral("de ") + t;
}
