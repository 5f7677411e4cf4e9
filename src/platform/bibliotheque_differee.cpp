/*
 * Loads a shared library at its first use and hands out its functions by name. Each address
 * request first goes through the availability test, whose first call runs the one search over the
 * candidate names. From then on the stored failure text alone tells whether the library is there,
 * so a failed search is not tried again.
 */
#include "platform/bibliotheque_differee.h"

#include "base/erreurs.h"

BibliothequeDifferee::BibliothequeDifferee(QStringList noms, int version, QString quoi)
    : m_noms(std::move(noms)), m_version(version), m_quoi(std::move(quoi))
{}

void BibliothequeDifferee::charger()
{
    QStringList essais;
    for (const QString &nom : m_noms) {
        m_bibliotheque.setFileNameAndVersion(nom, m_version);
        if (m_bibliotheque.load()) {
            m_echec.clear();
            return;
        }
        essais << m_bibliotheque.errorString();
        // Without its version (a Windows DLL, or a build that only installed
        // the unversioned name).
        m_bibliotheque.setFileName(nom);
        if (m_bibliotheque.load()) {
            m_echec.clear();
            return;
        }
        essais << m_bibliotheque.errorString();
    }
    m_echec = essais.join(QStringLiteral(" ; "));
}

bool BibliothequeDifferee::disponible()
{
    // Threads arriving during the search wait for its end, so m_echec is settled when read below.
    std::call_once(m_essai, [this] { charger(); });
    return m_echec.isEmpty();
}

QFunctionPointer BibliothequeDifferee::adresse(const char *nom)
{
    if (!disponible())
        throw Erreur(QStringLiteral("La bibliothèque %1 est absente de cet appareil (%2) : réinstallez Nuvra.")
                         .arg(m_quoi, m_noms.value(0)));
    QFunctionPointer f = m_bibliotheque.resolve(nom);
    if (!f)
        throw Erreur(QStringLiteral("La bibliothèque %1 installée sur cet appareil est trop ancienne (%2 sans %3) : "
                                    "réinstallez Nuvra.")
                         .arg(m_quoi, m_noms.value(0), QString::fromLatin1(nom)));
    return f;
}
