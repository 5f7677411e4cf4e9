#pragma once
// A one-sheet XLSX workbook written with libxlsxwriter. The library can only
// write to a file: the workbook goes into a private temporary folder, its
// bytes are read back and the folder is removed at once. Every cell is a
// text cell (a text beginning with "=" stays text).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class Classeur
{
public:
    // A cell's look: bold and a font colour (0xRRGGBB).
    struct Style
    {
        bool gras = false;
        quint32 couleur = 0x000000;
    };

    explicit Classeur(const QString &nomFeuille);
    ~Classeur();
    Classeur(const Classeur &) = delete;
    Classeur &operator=(const Classeur &) = delete;

    // Throws Erreur when the library refuses the cell.
    void texte(int ligne, int colonne, const QString &texte, const Style *style = nullptr);
    void largeur(int premiere, int derniere, double largeur);
    // Closes the workbook and gives its bytes (empty when nothing was made).
    QByteArray octets();

private:
    lxw_format *format(const Style &style);

    std::unique_ptr<QTemporaryDir> m_dossier;
    QByteArray m_chemin;
    QByteArray m_temporaire;
    lxw_workbook *m_classeur = nullptr;
    lxw_worksheet *m_feuille = nullptr;
    QHash<quint64, lxw_format *> m_formats;
};
