#pragma once
// The PDF rendering of a document: A5 for receipts, A4 otherwise, 2 cm
// margins, one flowing column over as many pages as needed, a footer with the
// brand and the page count on every page.
//
// It works in two steps: mettreEnPage turns a document into pages of
// positioned items (points from the top-left corner of the page), and
// peindrePage paints one page on any painter whose unit is the point (the
// PDF writer here, a printer elsewhere).

#include "documents/recu.h"
#include "platform/qr.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>

class QPainter;

namespace recu {

// Printable form of a text: a few typographic characters get plain
// equivalents, any other character beyond U+00FF becomes "?".
QString pdfTxt(const QString &t);

// The logo of the first stored organisation called nom that has one;
// nothing when none has, or when it cannot be read.
QCoro::Task<std::optional<QByteArray>> logoOrganisation(QString nom);

// The bytes of the PDF file of the document.
QCoro::Task<QByteArray> construirePdf(DocNuvra doc);

struct ElementPage
{
    enum class Role {
        Logo,
        Organisation,
        Titre,
        SousTitre,
        Photo,
        Filet,
        CadreVerification,
        Qr,
        TitreVerification,
        LibelleVerification,
        LienVerification,
        TitreBloc,
        Libelle,
        Valeur,
        FondEntete,
        Entete,
        FondRangee,
        Cellule,
        Note,
        Marque,
        NumeroPage,
    };
    Role role = Role::Titre;
    QRectF cadre = {}; // texts: one printed line, its advance and its line height
    QString texte = {}; // already printable (pdfTxt)
    double taille = 0;
    bool gras = false;
    QColor couleur = {}; // text, fill or QR colour
    double ligneBase = 0; // texts: baseline
    double epaisseur = 0; // frames: border width (couleur is the border)
    QImage image = {}; // logo, photo: already cropped to the frame's shape
    std::optional<MatriceQr> qr = {};
    int bloc = -1; // block, table row (-1: header) and column of the item
    int rangee = -1;
    int colonne = -1;
};

struct PageDoc
{
    QList<ElementPage> elements;
};

struct MiseEnPage
{
    QSizeF page;
    double marge = 0;
    double tailleBase = 0;
    QList<PageDoc> pages;
};

// Lays the document out. The logo bytes are those found for the
// organisation; logo or photo bytes that are not a decodable image (or
// declare more than 40 megapixels) are left out.
MiseEnPage mettreEnPage(const DocNuvra &doc, const std::optional<QByteArray> &logo);
void peindrePage(QPainter &p, const MiseEnPage &m, int page);

} // namespace recu
