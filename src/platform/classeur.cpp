/*
 * Builds a one-sheet workbook through function pointers taken from libxlsxwriter at run time. The
 * constructor opens the workbook in a temporary folder, texte() and largeur() fill its sheet, and
 * octets() closes it, reads the file back and deletes the folder. A non-null m_classeur means the
 * workbook is still open, so cells and widths belong before octets(). verifier() turns the
 * library's error codes into Erreur.
 */
#include "platform/classeur.h"

#include "base/erreurs.h"
#include "platform/bibliotheque_differee.h"

#include <QDir>
#include <QFile>
#include <xlsxwriter.h>

namespace {

// Only exports write a workbook: libxlsxwriter (and the compression and
// cryptography libraries it needs) is loaded then.
struct Libxlsxwriter
{
    // Must stay the first member: members are initialised in declaration order, and each pointer
    // below is looked up through b.
    BibliothequeDifferee b{
        {QStringLiteral("xlsxwriter"), QStringLiteral("libxlsxwriter")}, 4, QStringLiteral("des classeurs Excel")};
    // A failed lookup throws, so a constructed object has all its pointers.
    decltype(&::lxw_strerror) texte_erreur = NUVRA_FONCTION(b, lxw_strerror);
    decltype(&::workbook_new_opt) workbook_new_opt = NUVRA_FONCTION(b, workbook_new_opt);
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = NUVRA_FONCTION(b, workbook_add_worksheet);
    decltype(&::workbook_add_format) workbook_add_format = NUVRA_FONCTION(b, workbook_add_format);
    decltype(&::workbook_close) workbook_close = NUVRA_FONCTION(b, workbook_close);
    decltype(&::format_set_bold) format_set_bold = NUVRA_FONCTION(b, format_set_bold);
    decltype(&::format_set_font_color) format_set_font_color = NUVRA_FONCTION(b, format_set_font_color);
    decltype(&::worksheet_write_blank) worksheet_write_blank = NUVRA_FONCTION(b, worksheet_write_blank);
    decltype(&::worksheet_write_string) worksheet_write_string = NUVRA_FONCTION(b, worksheet_write_string);
    decltype(&::worksheet_set_column) worksheet_set_column = NUVRA_FONCTION(b, worksheet_set_column);
};

// Loaded once; a library that could not be loaded is tried again (and its
// sentence thrown again) at the next workbook.
const Libxlsxwriter &lxw()
{
    // A static whose constructor throws stays uninitialised, which is what makes the next call try
    // again.
    static const Libxlsxwriter x;
    return x;
}

void verifier(lxw_error e)
{
    if (e != LXW_NO_ERROR)
        throw Erreur(QStringLiteral("Le classeur n'a pas pu être écrit : ") + QString::fromUtf8(lxw().texte_erreur(e)));
}

} // namespace

Classeur::Classeur(const QString &nomFeuille) : m_dossier(std::make_unique<QTemporaryDir>())
{
    if (!m_dossier->isValid())
        throw Erreur(QStringLiteral("Le classeur n'a pas pu être écrit : pas de dossier temporaire."));
    m_chemin = QFile::encodeName(m_dossier->filePath(QStringLiteral("classeur.xlsx")));
    m_temporaire = QFile::encodeName(m_dossier->path());
    lxw_workbook_options options{};
    // Cells stay in memory until the close, so they may be written in any order.
    options.constant_memory = LXW_FALSE;
    // The library's own scratch files land in the same folder and disappear with it.
    options.tmpdir = m_temporaire.data();
    options.use_zip64 = LXW_FALSE;
    m_classeur = lxw().workbook_new_opt(m_chemin.constData(), &options);
    if (!m_classeur)
        throw Erreur(QStringLiteral("Le classeur n'a pas pu être écrit."));
    m_feuille = lxw().workbook_add_worksheet(m_classeur, nomFeuille.toUtf8().constData());
    if (!m_feuille) {
        // The destructor does not run when a constructor throws, so the workbook is closed here;
        // m_dossier, already built, still removes its folder.
        lxw().workbook_close(m_classeur);
        m_classeur = nullptr;
        throw Erreur(QStringLiteral("Le classeur n'a pas pu être écrit."));
    }
}

Classeur::~Classeur()
{
    // Reached with an open workbook when octets() was not called: closing is what frees it. The
    // folder still exists here, since members are destroyed after this body.
    if (m_classeur)
        lxw().workbook_close(m_classeur);
}

lxw_format *Classeur::format(const Style &style)
{
    // Bold sits in bit 32, above the 32-bit colour, so two styles never share a key: bold 0xFF0000
    // gives 0x100FF0000, plain gives 0xFF0000. Cells of the same look thus share one format.
    const quint64 cle = (quint64(style.gras) << 32) | style.couleur;
    auto it = m_formats.constFind(cle);
    if (it != m_formats.constEnd())
        return it.value();
    lxw_format *f = lxw().workbook_add_format(m_classeur);
    if (style.gras)
        lxw().format_set_bold(f);
    // The library reads 0 as "no colour": black has its own constant.
    lxw().format_set_font_color(f, style.couleur == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(style.couleur));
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
            verifier(lxw().worksheet_write_blank(m_feuille, lxw_row_t(ligne), lxw_col_t(colonne), f));
        return;
    }
    verifier(
        lxw().worksheet_write_string(m_feuille, lxw_row_t(ligne), lxw_col_t(colonne), texte.toUtf8().constData(), f));
}

void Classeur::largeur(int premiere, int derniere, double largeur)
{
    verifier(lxw().worksheet_set_column(m_feuille, lxw_col_t(premiere), lxw_col_t(derniere), largeur, nullptr));
}

QByteArray Classeur::octets()
{
    if (!m_classeur)
        return {};
    const lxw_error e = lxw().workbook_close(m_classeur);
    // The close freed the workbook with its sheet and formats; null keeps the destructor from
    // closing it twice and makes a second octets() return empty.
    m_classeur = nullptr;
    QByteArray octets;
    if (e == LXW_NO_ERROR) {
        QFile f(QFile::decodeName(m_chemin));
        if (f.open(QIODevice::ReadOnly))
            octets = f.readAll();
    }
    m_dossier.reset(); // removes the folder and the file at once
    // Checked only now, so that the folder is gone even when the close failed and this throws.
    verifier(e);
    return octets;
}
