/*
 * Gives errors their text form and recovers it from a caught exception. Both what() and
 * texteErreur rely on the virtual texte(), so overriding it changes both.
 */
#include "base/erreurs.h"

const char *Erreur::what() const noexcept
{
    // Kept in the object because the returned pointer must outlive this call; the next what()
    // rewrites it.
    m_what = texte().toStdString();
    return m_what.c_str();
}

QString ErreurBackend::texte() const
{
    // One arg() call takes all four strings, so a "%1" inside the message is left as it is.
    return QStringLiteral("ErreurBackend(message: %1, code: %2, details: %3, hint: %4)")
        .arg(m_message, m_code, m_details, m_hint);
}

QString ErreurAuth::texte() const
{
    return QStringLiteral("ErreurAuth(message: %1, statut: %2)").arg(m_message).arg(m_statut);
}

QString ErreurReseau::texte() const
{
    return QStringLiteral("ErreurReseau: ") + m_message;
}
QString ErreurDelai::texte() const
{
    return QStringLiteral("ErreurDelai: ") + m_message;
}
QString ErreurDecodage::texte() const
{
    return QStringLiteral("ErreurDecodage: ") + m_message;
}
QString ErreurStockage::texte() const
{
    return QStringLiteral("ErreurStockage: ") + m_message;
}
QString ErreurCopieIllisible::texte() const
{
    return QStringLiteral("ErreurCopieIllisible: ") + m_message;
}

QString texteErreur(const std::exception_ptr &erreur)
{
    try {
        if (erreur)
            std::rethrow_exception(erreur);
    } catch (const Erreur &e) {
        return e.texte();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {}
    return {};
}
