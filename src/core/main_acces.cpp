/*
 * Cleans and checks what a person types to sign in or join, and words the welcome. codeValide()
 * and emailValide() judge the text as given, so nettoyerCode() or nettoyerEmail() has to run
 * first.
 */
#include "core/main_acces.h"

#include "core/droits.h"

#include <QRegularExpression>

namespace appli {

QString nettoyerCode(const QString &saisie)
{
    QString r;
    // Explicit ranges drop accented letters too: "ab-12é" gives "ab12".
    for (const QChar c : saisie)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            r += c;
    return r;
}

bool codeValide(const QString &code)
{
    return code.size() == 10;
}

QString nettoyerEmail(const QString &saisie)
{
    return saisie.trimmed().toLower();
}

bool emailValide(const QString &email)
{
    static const QRegularExpression forme(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return forme.match(email).hasMatch();
}

bool codeUniqueValide(const QString &code)
{
    // Works on a copy: "123 456" passes with 6 characters.
    QString s = code;
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s.size() >= 6;
}

QString messageBienvenue(const Json &resultat)
{
    const Json r = resultat.is_object() ? resultat : Json::object();
    const QString role = json::texte(r, "role");
    QString t = QStringLiteral("Bienvenue dans « ") + json::texte(r, "organisation") + QStringLiteral(" »");
    if (role != QLatin1String("perso")) {
        // A code rolesIntegres() does not list is shown as it stands.
        QString libelle = role;
        for (const auto &[code, nom] : equipe::rolesIntegres())
            if (code == role)
                libelle = nom;
        t += QStringLiteral(" comme ") + libelle;
    }
    return t + QLatin1Char('.');
}

} // namespace appli
