#include "platform/classeur.h"

#include "base/erreurs.h"

#include <QDir>
#include <QFile>
#include <xlsxwriter.h>

namespace {
void verifier(lxw_error e)
{
    if (e != LXW_NO_ERROR)
        throw Erreur(QStringLiteral("Le classeur n'a pas pu être écrit : ") + QString::fromUtf8(lxw_strerror(e)));
}
} // namespace

Classeur::Classeur(const QString &nomFeuille) : m_dossier(std::make_unique<QTemporaryDir>())
{
    if (!m_dossier->isValid())
        throw Erreur(QStringLiteral("Le classeur n'a pas pu être écrit : pas de dossier temporaire."));
    m_chemin = QFile::encodeName(m_dossier->filePath(QStringLiteral("classeur.xlsx")));
    m_temporaire = QFile::encodeName(m_dossier->path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = m_temporaire.data();
    options.use_zip64 = LXW_FALSE;
    m_classeur = workbook_new_opt(m_chemin.constData(), &options);
    if (!m_classeur)
        throw Erreur(QStringLiteral("Le classeur n'a pas pu être écrit."));
    m_feuille = workbook_add_worksheet(m_classeur, nomFeuille.toUtf8().constData());
    if (!m_feuille) {
        workbook_close(m_classeur);
        m_classeur = nullptr;
        throw Erreur(QStringLiteral("Le classeur n'a pas pu être écrit."));
    }
}

Classeur::~Classeur()
{
    if (m_classeur)
        workbook_close(m_classeur);
}

lxw_format *Classeur::format(const Style &style)
{
    const quint64 cle = (quint64(style.gras) << 32) | style.couleur;
    auto it = m_formats.constFind(cle);
    if (it != m_formats.constEnd())
        return it.value();
    lxw_format *f = workbook_add_format(m_classeur);
    if (style.gras)
        format_set_bold(f);
    // The library reads 0 as "no colour": black has its own constant.
    format_set_font_color(f, style.couleur == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(style.couleur));
    m_formats.insert(cle, f);
    return f;
}

void Classeur::texte(int ligne, int colonne, const QString &texte, const Style *style)
{
    if (!m_classeur)
        throw Erreur(QStringLiteral("Le classeur est déjà fermé."));
    lxw_format *f = style ? format(*style) : nullptr;
    if (texte.isEmpty()) {
        // An empty text is a blank cell: it only exists when it has a style.
        if (f)
            verifier(worksheet_write_blank(m_feuille, lxw_row_t(ligne), lxw_col_t(colonne), f));
        return;
    }
    verifier(worksheet_write_string(m_feuille, lxw_row_t(ligne), lxw_col_t(colonne), texte.toUtf8().constData(), f));
}

void Classeur::largeur(int premiere, int derniere, double largeur)
{
    verifier(worksheet_set_column(m_feuille, lxw_col_t(premiere), lxw_col_t(derniere), largeur, nullptr));
}

QByteArray Classeur::octets()
{
    if (!m_classeur)
        return {};
    const lxw_error e = workbook_close(m_classeur);
    m_classeur = nullptr;
    QByteArray octets;
    if (e == LXW_NO_ERROR) {
        QFile f(QFile::decodeName(m_chemin));
        if (f.open(QIODevice::ReadOnly))
            octets = f.readAll();
    }
    m_dossier.reset(); // removes the folder and the file at once
    verifier(e);
    return octets;
}
