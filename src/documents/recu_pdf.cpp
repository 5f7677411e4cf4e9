/*
 * Turns a DocNuvra into a PDF in two stages. Metteur first lays the whole document out as pages of
 * positioned items, in points from the top left corner, and peindrePage then draws one page of
 * those items on any painter. Text passes through pdfTxt before it is measured, and both stages
 * take glyphs from the same cached fonts with design metrics, so the widths used for wrapping are
 * those drawn. Content goes down the page through placer, which alone decides page breaks inside a
 * unit; footers come last, once the page count is known. construirePdf chains the logo lookup, the
 * layout and the writer.
 */
#include "documents/recu_pdf.h"

#include "base/erreurs.h"
#include "core/horsligne.h"
#include "platform/images.h"
#include "platform/pdf.h"

#include <QRegularExpression>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <numeric>

// The resource of the shipped fonts lives in a static library: it must be
// registered once by name, outside any namespace.
static void initialiserPolices()
{
    Q_INIT_RESOURCE(polices);
}

namespace {

using Role = recu::ElementPage::Role;

const QColor kMarine(0x16, 0x3A, 0x64);
const QColor kOr(0xD4, 0xAF, 0x37);
const QColor kGris(0x5B, 0x66, 0x75);
const QColor kClair(0xE8, 0xEE, 0xF6);
const QColor kBordeauxPdf(0x7A, 0x1F, 0x2B);
const QColor kGrisPied(0x75, 0x75, 0x75);
const QColor kNoir(Qt::black);
const QColor kBlanc(Qt::white);

// All lengths are in points (1/72 inch): the margin is 20 mm (20 × 72 / 25.4 = 56.69), and the two
// pages are 148 × 210 mm and 210 × 297 mm, upright.
constexpr double kMarge = 56.69291338582677;
const QSizeF kA5(419.5275590551181, 595.275590551181);
const QSizeF kA4(595.275590551181, 841.8897637795275);

// --- Fonts -------------------------------------------------------------------

QString famille()
{
    // Initialised on the first call only, so the two fonts are registered once. The bold file is
    // added for its side effect: setBold in police can then find a real bold face in the same
    // family. If the regular file cannot be registered, the list of families is empty and the
    // fixed name is used.
    static const QString f = [] {
        initialiserPolices();
        const int normal = QFontDatabase::addApplicationFont(QStringLiteral(":/polices/DejaVuSans.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/polices/DejaVuSans-Bold.ttf"));
        return QFontDatabase::applicationFontFamilies(normal).value(0, QStringLiteral("DejaVu Sans"));
    }();
    return f;
}

// The font at a size in points, without hinting: advances are the design
// ones, the same for the layout and for any painter.
const QRawFont &police(bool gras, double taille)
{
    // The key is the size in hundredths of a point, doubled, plus one for bold: 9.5 bold gives 950
    // × 2 + 1 = 1901. The returned reference points into this hash, and inserting another font may
    // move its entries, so do not keep it across a call that asks for a new size or weight.
    static QHash<qint64, QRawFont> cache;
    const qint64 cle = qint64(std::lround(taille * 100)) * 2 + (gras ? 1 : 0);
    auto it = cache.find(cle);
    if (it == cache.end()) {
        QFont f(famille());
        f.setBold(gras);
        f.setHintingPreference(QFont::PreferNoHinting);
        QRawFont r = QRawFont::fromFont(f);
        // One pixel of the raw font stands for one point of the page, which lets glyph advances be
        // added directly to page coordinates.
        r.setPixelSize(taille);
        it = cache.insert(cle, r);
    }
    return it.value();
}

double hauteurLigne(bool gras, double taille)
{
    // Ascent plus descent, with no extra leading: successive lines of a paragraph touch, and the
    // spacing seen between pieces comes from the units' avant and apres.
    const QRawFont &f = police(gras, taille);
    return f.ascent() + f.descent();
}

double largeur(const QRawFont &f, const QString &t)
{
    if (t.isEmpty())
        return 0;
    // The sum of the separate glyph advances, without kerning. peindrePage places glyphs by the
    // same sum, so the two must change together or right-aligned and wrapped text would drift.
    const QList<QPointF> avances = f.advancesForGlyphIndexes(f.glyphIndexesForString(t), QRawFont::UseDesignMetrics);
    double l = 0;
    for (const QPointF &a : avances)
        l += a.x();
    return l;
}

// The longest prefix of t (at least one character, never half of a
// surrogate pair) that fits in max.
qsizetype prefixeRecuPdf(const QRawFont &f, const QString &t, double max)
{
    // Starts from one whole character even if it is wider than max, so that a caller cutting text
    // in a loop gets shorter each time. t must not be empty, since the result would then exceed
    // its length.
    qsizetype n = 1;
    if (t.size() > 1 && t[0].isHighSurrogate())
        n = 2;
    while (n < t.size()) {
        qsizetype suivant = n + (t[n].isHighSurrogate() && n + 1 < t.size() ? 2 : 1);
        if (largeur(f, t.left(suivant)) > max)
            break;
        n = suivant;
    }
    return n;
}

// Word wrap: lines of t that fit in max (line feeds kept, a word too long
// for a line broken where it must).
// The words of a paragraph, an amount kept whole: its groups of digits and
// the currency code after them never go to separate lines ("1 000,00 CDF").
QStringList motsInsecables(const QString &paragraphe)
{
    // A currency code may carry one closing punctuation mark, so "CDF," still sticks to its
    // amount. "Total 1 000,00 CDF net" gives "Total", "1 000,00 CDF" and "net": after the code the
    // last word no longer ends in a digit, which stops the joining.
    static const QRegularExpression code(QStringLiteral("^[A-Z]{3}[.,;:)]?$"));
    const auto chiffreFinal = [](const QString &m) { return !m.isEmpty() && m.back().isDigit(); };
    QStringList mots;
    // Runs of spaces collapse here, and no word is empty, which front() below relies on. Joining
    // looks only at digits, so two separate numbers side by side also become one word.
    for (const QString &mot : paragraphe.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool suite =
            !mots.isEmpty() && chiffreFinal(mots.last()) && (mot.front().isDigit() || code.match(mot).hasMatch());
        if (suite)
            mots.last() += QLatin1Char(' ') + mot;
        else
            mots << mot;
    }
    return mots;
}

// Whether a table cell holds an amount and nothing else.
bool estMontantSeul(const QString &t)
{
    // Accepts "1 250,50 USD", "-300" and a bare "3"; refuses "12/03/2026" and "5 membres". A plain
    // count or row number is therefore treated as an amount too, and is printed at the amounts'
    // common size.
    static const QRegularExpression montant(
        QStringLiteral("^[-−+]? ?\\d[\\d \\x{00A0}\\x{202F}]*(,\\d+)?( [A-Z]{3})?$"));
    return montant.match(t.trimmed()).hasMatch();
}

// Fills each line greedily. An empty text or paragraph still gives one empty line, so a blank line
// takes its height on the page and the result is never an empty list.
QStringList couper(const QRawFont &f, const QString &t, double max)
{
    QStringList lignes;
    for (const QString &paragraphe : t.split(QLatin1Char('\n'))) {
        QString ligne;
        for (const QString &mot : motsInsecables(paragraphe)) {
            const QString essai = ligne.isEmpty() ? mot : ligne + QLatin1Char(' ') + mot;
            if (largeur(f, essai) <= max) {
                ligne = essai;
                continue;
            }
            if (!ligne.isEmpty())
                lignes << ligne;
            ligne = mot;
            // A word wider than a whole line is cut into prefixes, and its remainder stays the
            // current line, to which the next words may still be added.
            while (largeur(f, ligne) > max && ligne.size() > 1) {
                const qsizetype n = prefixeRecuPdf(f, ligne, max);
                // Reached when the whole remainder is a single surrogate pair wider than max:
                // cutting it would leave an empty line behind it.
                if (n >= ligne.size())
                    break;
                lignes << ligne.left(n);
                ligne = ligne.mid(n);
            }
        }
        lignes << ligne;
    }
    return lignes;
}

// --- Layout ------------------------------------------------------------------

// A slice of a unit that may start a new page; its items are placed from
// its own top.
struct Bande
{
    // Must equal the space the elements use, because placer advances by this number and does not
    // look at the elements.
    double hauteur = 0;
    QList<recu::ElementPage> elements;
};

// A piece of the column: space above, bands, space below. It stays whole
// when it can; one taller than a page goes over page breaks between bands.
struct Unite
{
    double avant = 0;
    QList<Bande> bandes;
    double apres = 0;
    double hauteur() const
    {
        // Includes the space above and below, so a unit whose bands alone would fit can still be
        // moved to the next page.
        double h = avant + apres;
        for (const Bande &b : bandes)
            h += b.hauteur;
        return h;
    }
};

// y is the top of the line; the baseline is derived from the font's ascent. The text is taken as
// it is, so callers pass it through pdfTxt first, and the frame's width is the measured width, not
// the column's.
recu::ElementPage texte(Role role, double x, double y, const QString &t, double taille, bool gras, const QColor &c)
{
    const QRawFont &f = police(gras, taille);
    recu::ElementPage e{.role = role};
    e.cadre = QRectF(x, y, largeur(f, t), f.ascent() + f.descent());
    e.texte = t;
    e.taille = taille;
    e.gras = gras;
    e.couleur = c;
    e.ligneBase = y + f.ascent();
    return e;
}

// The lines of a paragraph as items, one under the other from y; gives the
// height used.
double paragraphe(QList<recu::ElementPage> &sortie, Role role, double x, double y, double max, const QString &t,
    double taille, bool gras, const QColor &c)
{
    // Everything goes into one list without bands, so the result cannot be split between pages. It
    // serves the heading and the verification box; text that may run over a page goes through
    // bandesDe.
    const double h = hauteurLigne(gras, taille);
    const QStringList lignes = couper(police(gras, taille), recu::pdfTxt(t), max);
    for (int i = 0; i < lignes.size(); ++i)
        sortie << texte(role, x, y + i * h, lignes[i], taille, gras, c);
    return h * lignes.size();
}

// A paragraph as one band per printed line.
QList<Bande> bandesDe(Role role, double x, double max, const QString &t, double taille, bool gras, const QColor &c)
{
    // Each line sits at y 0 of its own band; placer later moves it to its place on the page.
    const double h = hauteurLigne(gras, taille);
    QList<Bande> bandes;
    for (const QString &l : couper(police(gras, taille), recu::pdfTxt(t), max))
        bandes << Bande{h, {texte(role, x, 0, l, taille, gras, c)}};
    return bandes;
}

// The baseline has to move with the frame: peindrePage draws text from ligneBase and ignores the
// frame's y, so moving only one would separate the text from its box.
void decaler(QList<recu::ElementPage> &elements, double dx, double dy)
{
    for (recu::ElementPage &e : elements) {
        e.cadre.translate(dx, dy);
        e.ligneBase += dy;
    }
}

// Lays out one document. It holds references to the document and the logo, which must outlive it,
// and executer moves the result out, so an instance serves once.
class Metteur
{
public:
    Metteur(const DocNuvra &doc, const std::optional<QByteArray> &logo) : m_doc(doc), m_logo(logo)
    {
        m_m.page = doc.estRecu ? kA5 : kA4;
        m_m.marge = kMarge;
        m_m.tailleBase = doc.estRecu ? 10 : 9.5;
        // The usable width is about 481.9 points on A4 and 306.1 on A5. m_bas is the lowest point
        // content may reach: the footer's line and the 6 points above it are reserved over the
        // bottom margin.
        m_largeur = m_m.page.width() - 2 * kMarge;
        m_hauteurPied = 6 + hauteurLigne(false, 6.5);
        m_bas = m_m.page.height() - kMarge - m_hauteurPied;
    }

    recu::MiseEnPage executer()
    {
        // A page must exist before anything is placed, since placer adds to the last one.
        nouvellePage();
        entete();
        for (int i = 0; i < m_doc.blocs.size(); ++i)
            bloc(i, m_doc.blocs[i]);
        // Comes after all the blocks because each footer prints the total number of pages.
        pieds();
        return std::move(m_m);
    }

private:
    void nouvellePage()
    {
        m_m.pages << recu::PageDoc{};
        m_y = kMarge;
    }

    // The small tolerance absorbs the rounding of many added heights, so that content filling a
    // page exactly is not pushed to the next one.
    bool tient(double h) const { return m_y + h <= m_bas + 1e-6; }
    // Judged by the cursor alone. It keeps placer from leaving a blank page behind when a piece is
    // too tall for any page.
    bool pageVide() const { return m_y <= kMarge + 1e-6; }

    void placer(const Unite &u)
    {
        // The whole unit moves to a new page if it does not fit in what is left. The test on each
        // band below then splits a unit that is taller than a full page.
        if (!tient(u.hauteur()) && !pageVide())
            nouvellePage();
        m_y += u.avant;
        // The band is copied on purpose: decaler changes coordinates, and tableau places the same
        // header unit again on later pages, which must start from its own top each time.
        for (Bande b : u.bandes) {
            if (!tient(b.hauteur) && !pageVide())
                nouvellePage();
            decaler(b.elements, 0, m_y);
            m_m.pages.last().elements << b.elements;
            m_y += b.hauteur;
        }
        m_y += u.apres;
    }

    // Builds the logo, the text column and the photo as one band measured from y 0, so the three
    // stay together, then adds the gold rule and, if the document has a link, the verification
    // box.
    void entete()
    {
        const double x0 = kMarge;
        QList<recu::ElementPage> elts;
        double hauteur = 0;
        double gauche = x0;
        double droite = x0 + m_largeur;
        QImage logo = m_logo ? images::decoder(*m_logo) : QImage();
        QImage photo = m_doc.photo ? images::decoder(*m_doc.photo) : QImage();
        // Tested on the decoded image rather than on the bytes, so one that decodes to nothing
        // reserves no room. With both pictures on A4 the text column keeps 481.9 - 54 - 70 = 357.9
        // points.
        if (!logo.isNull()) {
            gauche += 44 + 10;
            hauteur = 44;
        }
        if (!photo.isNull()) {
            droite -= 60 + 10;
            hauteur = std::max(hauteur, 60.0);
        }
        QList<recu::ElementPage> colonne;
        const double largeurCol = std::max(droite - gauche, 1.0);
        double h = paragraphe(colonne, Role::Organisation, gauche, 0, largeurCol, m_doc.orgNom, 10, false, kGris);
        h += 2;
        h += paragraphe(
            colonne, Role::Titre, gauche, h, largeurCol, m_doc.titre, m_doc.estRecu ? 15 : 18, true, kMarine);
        if (!m_doc.sousTitre.isEmpty())
            h += paragraphe(colonne, Role::SousTitre, gauche, h, largeurCol, m_doc.sousTitre, 9, false, kGris);
        // The band is as tall as its tallest part, and the others are centred in it: a 50-point
        // text column beside the 60-point photo moves down by 5.
        hauteur = std::max(hauteur, h);
        decaler(colonne, 0, (hauteur - h) / 2);
        elts << colonne;
        if (!logo.isNull()) {
            // Scaled to fit inside its box, centred.
            const QSizeF s = QSizeF(logo.size()).scaled(44, 44, Qt::KeepAspectRatio);
            recu::ElementPage e{.role = Role::Logo};
            // A 200 × 100 logo becomes 44 × 22: it fills the box's width and is centred on the
            // heading's height.
            e.cadre = QRectF(x0 + (44 - s.width()) / 2, (hauteur - s.height()) / 2, s.width(), s.height());
            e.image = logo;
            elts << e;
        }
        if (!photo.isNull()) {
            // Scaled to cover its box: the middle of the photo, cut square.
            const int cote = std::min(photo.width(), photo.height());
            recu::ElementPage e{.role = Role::Photo};
            e.cadre = QRectF(x0 + m_largeur - 60, (hauteur - 60) / 2, 60, 60);
            // A 300 × 400 photo gives a side of 300, cut from (0, 50), so the drawing into the
            // 60-point square does not stretch it.
            e.image = photo.copy((photo.width() - cote) / 2, (photo.height() - cote) / 2, cote, cote);
            elts << e;
        }
        placer(Unite{0, {Bande{hauteur, elts}}, 0});

        recu::ElementPage filet{.role = Role::Filet};
        filet.cadre = QRectF(x0, 0, m_largeur, 2);
        filet.couleur = kOr;
        placer(Unite{6, {Bande{2, {filet}}}, 6});

        if (m_doc.lienVerification)
            verification(*m_doc.lienVerification);
    }

    // Draws a framed box with a QR code of 80 points on the left and three texts on its right,
    // kept whole as a single band. The code encodes the exact link, while the printed copy goes
    // through pdfTxt.
    void verification(const QString &lien)
    {
        // No matrix means no document: the exception leaves the layout and reaches whoever awaits
        // construirePdf, rather than printing an attestation without its code.
        const std::optional<MatriceQr> qr = matriceQr(lien.toUtf8());
        if (!qr)
            throw Erreur(QStringLiteral("Le lien de vérification est trop long pour un code QR."));
        const double x0 = kMarge;
        const double xCol = x0 + 8 + 80 + 12;
        const double largeurCol = std::max(x0 + m_largeur - 8 - xCol, 1.0);
        QList<recu::ElementPage> col;
        double h = paragraphe(col, Role::TitreVerification, xCol, 0, largeurCol,
            QStringLiteral("Attestation vérifiable"), 11, true, kMarine);
        h += 3;
        h += paragraphe(col, Role::LibelleVerification, xCol, h, largeurCol, m_doc.libelleVerification.value_or(lien),
            8.5, false, kGris);
        h += 2;
        h += paragraphe(col, Role::LienVerification, xCol, h, largeurCol, lien, 7.5, false, kMarine);
        // The taller of code and text sets the inner height, and 8 points are added on each side.
        // With 100 points of text the box is 116 high and the code starts at 8 + 10 = 18.
        const double rangee = std::max(80.0, h);
        decaler(col, 0, 8 + (rangee - h) / 2);

        QList<recu::ElementPage> elts;
        recu::ElementPage cadre{.role = Role::CadreVerification};
        cadre.cadre = QRectF(x0, 0, m_largeur, rangee + 16);
        cadre.couleur = kOr;
        cadre.epaisseur = 1;
        elts << cadre;
        recu::ElementPage code{.role = Role::Qr};
        code.cadre = QRectF(x0 + 8, 8 + (rangee - 80) / 2, 80, 80);
        code.couleur = kNoir;
        code.qr = qr;
        elts << code << col;
        placer(Unite{0, {Bande{rangee + 16, elts}}, 6});
    }

    // Places a block's parts in their fixed order, each as its own unit, so a page may break
    // between any two of them. indice is stamped on the items to tell which block they came from.
    void bloc(int indice, const BlocDoc &b)
    {
        const double x0 = kMarge;
        const double base = m_m.tailleBase;
        if (b.titre) {
            QList<Bande> bandes =
                bandesDe(Role::TitreBloc, x0, m_largeur, *b.titre, m_doc.estRecu ? 11 : 12, true, kMarine);
            marquer(bandes, indice);
            placer(Unite{7, bandes, 3});
        }
        for (const LigneDoc &l : b.lignes)
            placer(ligne(indice, l, base));
        // Headers without any row print nothing.
        if (!b.rangees.isEmpty())
            tableau(indice, b);
        for (const QString &n : b.notes) {
            const QColor c = n.startsWith(QChar(0x00A4)) ? kBordeauxPdf : kGris;
            QList<Bande> bandes = bandesDe(Role::Note, x0, m_largeur, recu::sansMarque(n), 8.5, false, c);
            marquer(bandes, indice);
            placer(Unite{3, bandes, 0});
        }
    }

    // rangee stays -1 for whatever is not a data row, table headers included. Call it before
    // placer, which copies the items into the page.
    static void marquer(QList<Bande> &bandes, int indice, int rangee = -1)
    {
        for (Bande &b : bandes)
            for (recu::ElementPage &e : b.elements) {
                e.bloc = indice;
                e.rangee = rangee;
            }
    }

    Unite ligne(int indice, const LigneDoc &l, double taille)
    {
        const QColor c = l.enRouge ? kBordeauxPdf : kNoir;
        const QRawFont &f = police(l.gras, taille);
        const QString libelle = recu::pdfTxt(l.libelle);
        const QString valeur = recu::pdfTxt(l.valeur);
        // The value keeps its natural width unless the two cannot share
        // the line; the label takes the rest.
        const double naturelle = largeur(f, valeur);
        // The value gets its natural width up to the larger of 60% of the line and what the label
        // leaves. On A4, a label of 100 and a value of 300 both fit; a label of 300 and a value of
        // 400 give the value 289.1 and the label 184.8, and both wrap.
        const double lv = std::min(naturelle, std::max(m_largeur * 0.6, m_largeur - 8 - largeur(f, libelle)));
        const double ll = std::max(m_largeur - 8 - lv, 1.0);
        const QStringList gauche = couper(f, libelle, ll);
        // An empty value must give no line, whereas couper would give one empty line. The label
        // supplies at least one, so the unit has a band in every case.
        const QStringList droite = valeur.isEmpty() ? QStringList() : couper(f, valeur, std::max(lv, 1.0));
        const double h = f.ascent() + f.descent();
        Unite u{1.5, {}, 1.5};
        // Label and value lines are paired by index, so a page break falls between printed lines
        // and keeps both sides level.
        for (int i = 0; i < std::max(gauche.size(), droite.size()); ++i) {
            Bande b{h, {}};
            if (i < gauche.size())
                b.elements << texte(Role::Libelle, kMarge, 0, gauche[i], taille, l.gras, c);
            if (i < droite.size())
                b.elements << texte(Role::Valeur, kMarge + m_largeur - lv, 0, droite[i], taille, l.gras, c);
            u.bandes << b;
        }
        marquer(u.bandes, indice);
        return u;
    }

    // One row of a table as bands: the i-th band holds the i-th printed line
    // of every cell, on the row's background.
    Unite rangeeTableau(int indice, int rangee, const QStringList &cellules, const QList<double> &largeurs, bool entete,
        const std::optional<QColor> &fond, const QList<double> &taillesMontants = {})
    {
        QList<QStringList> lignes;
        QList<double> tailles;
        QList<bool> gras;
        QList<QColor> couleurs;
        int n = 1;
        for (int c = 0; c < largeurs.size(); ++c) {
            // A row may be shorter than the table; its missing cells are printed empty, on the
            // same background.
            const QString brut = c < cellules.size() ? cellules[c] : QString();
            const bool g = entete || recu::_estGras(brut);
            const QColor col = entete ? kBlanc : (recu::_estRouge(brut) ? kBordeauxPdf : kNoir);
            const QString t = recu::pdfTxt(entete ? brut : recu::sansMarque(brut));
            // The 6 points are the 3 left free on each side of the text.
            const double max = std::max(largeurs[c] - 6, 1.0);
            // An amount wider than its column is printed smaller, on one
            // line, rather than with its currency under its digits.
            double taille = 8;
            if (!entete && estMontantSeul(t)) {
                const double w = largeur(police(g, taille), t);
                if (w > max)
                    taille = std::max(5.0, std::floor(taille * max / w * 10) / 10);
                // One size for every amount of a column, its zeros too.
                if (c < taillesMontants.size())
                    taille = std::min(taille, taillesMontants[c]);
            }
            // Wrapped at the final size. An amount that is too wide even at 5 points is therefore
            // broken like any other text.
            lignes << couper(police(g, taille), t, max);
            tailles << taille;
            gras << g;
            couleurs << col;
            n = std::max(n, int(lignes.last().size()));
        }
        // Smaller amounts keep the line step of 8-point text, so the lines of neighbouring cells
        // stay level and every band has the same step.
        const double h = hauteurLigne(false, 8);
        Unite u;
        for (int i = 0; i < n; ++i) {
            // The 2-point padding goes only above the first line and below the last; a row of one
            // line is thus its line height plus 4.
            const double haut = i == 0 ? 2 : 0;
            const double bas = i == n - 1 ? 2 : 0;
            Bande b{haut + h + bas, {}};
            if (fond) {
                // Added before the texts because items are painted in list order, and a background
                // painted later would cover them. Each band has its own, so a row split over two
                // pages is coloured on both.
                recu::ElementPage e{.role = entete ? Role::FondEntete : Role::FondRangee};
                e.cadre = QRectF(kMarge, 0, m_largeur, b.hauteur);
                e.couleur = *fond;
                b.elements << e;
            }
            double x = kMarge;
            for (int c = 0; c < largeurs.size(); ++c) {
                if (i < lignes[c].size()) {
                    recu::ElementPage e = texte(entete ? Role::Entete : Role::Cellule, x + 3, haut, lignes[c][i],
                        tailles[c], gras[c], couleurs[c]);
                    e.colonne = c;
                    b.elements << e;
                }
                x += largeurs[c];
            }
            u.bandes << b;
        }
        marquer(u.bandes, indice, rangee);
        return u;
    }

    // The columns' widths and the one size of the table's amounts. In
    // proportion to their weights, unless a column would then break a word
    // (of its header or of any of its cells: "Solidarit/é", "Ama/ni") or
    // print its amounts smaller: such a column gets the width it needs,
    // taken from the columns with room to spare. When the amounts do not
    // fit at full size beside every word, they are all printed at the one
    // size that lets them fit (down to 5 points); only a table too wide
    // even then shares the width in proportion to its needs.
    struct Colonnes
    {
        QList<double> largeurs;
        double tailleMontants = 8;
    };
    Colonnes largeursColonnes(const BlocDoc &b, const QList<double> &poids) const
    {
        // Measures what each column needs, finds the largest common size for the amounts, then
        // shares the width by weight while protecting the columns whose share would be too small.
        const qsizetype colonnes = poids.size();
        // mots: the widest word of a column (never broken); montants: its
        // widest amount at 8 points (printed on one line). A word longer
        // than a third of the page (an address, a reference) is broken
        // rather than given the table.
        QList<double> mots(colonnes, 0.0), montants(colonnes, 0.0);
        const double motMax = m_largeur / 3;
        // The 7 points are the cell's 6 of padding plus 1 to spare. Words are split with
        // motsInsecables as in couper, so what is measured here is what wrapping will keep
        // together.
        const auto motsDe = [&](qsizetype c, const QString &t, bool gras) {
            for (const QString &paragraphe : t.split(QLatin1Char('\n')))
                for (const QString &mot : motsInsecables(paragraphe))
                    mots[c] = std::max(mots[c], std::min(largeur(police(gras, 8), mot) + 7, motMax));
        };
        for (qsizetype c = 0; c < colonnes && c < b.entetes.size(); ++c)
            motsDe(c, recu::pdfTxt(b.entetes[c]), true);
        for (const QStringList &r : b.rangees)
            for (qsizetype c = 0; c < colonnes && c < r.size(); ++c) {
                const QString t = recu::pdfTxt(recu::sansMarque(r[c]));
                const bool gras = recu::_estGras(r[c]);
                if (estMontantSeul(t))
                    montants[c] = std::max(montants[c], largeur(police(gras, 8), t));
                else
                    motsDe(c, t, gras);
            }
        // What each column needs with its amounts at echelle × 8 points.
        const auto besoins = [&](double echelle) {
            // Only amounts shrink with the scale. An amount of 60 points needs 67 at full size and
            // 60 × 5/8 + 7 = 44.5 at 5 points; the column's widest word sets a floor under that.
            QList<double> l(colonnes, 0.0);
            for (qsizetype c = 0; c < colonnes; ++c)
                l[c] = std::max(mots[c], montants[c] > 0 ? montants[c] * echelle + 7 : 0.0);
            return l;
        };
        const auto somme = [](const QList<double> &l) { return std::accumulate(l.begin(), l.end(), 0.0); };
        double echelle = 1;
        if (somme(besoins(1)) > m_largeur) {
            double bas = 5.0 / 8, haut = 1;
            // Even at 5 points the needs exceed the page, so each column gets the same fraction of
            // its need: needs of 300 and 600 on 450 points give 150 and 300. Words may then be
            // broken.
            if (somme(besoins(bas)) > m_largeur) {
                const QList<double> besoin = besoins(bas);
                const double total = somme(besoin);
                Colonnes r{{}, 5};
                for (double x : besoin)
                    r.largeurs << m_largeur * x / total;
                return r;
            }
            // Bisection between a scale known to fit (bas) and one known not to (haut). Taking bas
            // at the end is what guarantees that the needs fit the width.
            for (int i = 0; i < 30; ++i) {
                const double milieu = (bas + haut) / 2;
                (somme(besoins(milieu)) <= m_largeur ? bas : haut) = milieu;
            }
            echelle = bas;
        }
        // A tenth of a point below the scale found: every amount fits.
        Colonnes r{{}, std::max(5.0, std::floor(8 * echelle * 10) / 10)};
        // Computed again at the rounded size actually printed, which is the one the widths must
        // suit.
        const QList<double> besoin = besoins(r.tailleMontants / 8);
        double total = 0;
        for (double p : poids)
            total += p;
        QList<bool> fixee(colonnes, false);
        // Repeats until no column falls below its need. On 480 points with equal weights and needs
        // of 200, 100 and 50, each share is 160, so the first is fixed at 200; the others then get
        // 140 each and the loop ends. Every further pass fixes at least one more column, so it
        // terminates.
        for (bool change = true; change;) {
            change = false;
            double reste = m_largeur, poidsLibres = 0;
            for (qsizetype c = 0; c < colonnes; ++c)
                fixee[c] ? reste -= besoin[c] : poidsLibres += poids[c];
            for (qsizetype c = 0; c < colonnes; ++c) {
                if (fixee[c])
                    continue;
                const double l = poidsLibres > 0 ? reste * poids[c] / poidsLibres : 0;
                if (l < besoin[c]) {
                    fixee[c] = true;
                    change = true;
                }
            }
        }
        // The loop's own totals are local to each pass, so they are taken once more from the final
        // set of fixed columns.
        double reste = m_largeur, poidsLibres = 0;
        for (qsizetype c = 0; c < colonnes; ++c)
            fixee[c] ? reste -= besoin[c] : poidsLibres += poids[c];
        reste = std::max(reste, 0.0);
        // The division happens only for a free column, whose positive weight makes poidsLibres
        // positive.
        for (qsizetype c = 0; c < colonnes; ++c)
            r.largeurs << (fixee[c] ? besoin[c] : reste * poids[c] / poidsLibres);
        if (poidsLibres == 0) // every column at its need: the room left is shared by weight
            for (qsizetype c = 0; c < colonnes; ++c)
                r.largeurs[c] += reste * poids[c] / total;
        return r;
    }

    void tableau(int indice, const BlocDoc &b)
    {
        // The widest of the header and all rows decides, so no cell is dropped when a row is
        // longer than the header.
        qsizetype colonnes = b.entetes.size();
        for (const QStringList &r : b.rangees)
            colonnes = std::max(colonnes, r.size());
        if (colonnes == 0)
            return;
        QList<double> poids(colonnes, 1.0);
        // A first column headed "N°" is made narrow and the next one wide. With five columns on A4
        // the weights add up to 5.05, giving shares of 42.9, 152.7 and three of 95.4 before the
        // columns' needs are considered.
        if (!b.entetes.isEmpty() && b.entetes.first() == QStringLiteral("N°")) {
            poids[0] = 0.45;
            if (colonnes > 1)
                poids[1] = 1.6;
        }
        const Colonnes mise = largeursColonnes(b, poids);
        const QList<double> &largeurs = mise.largeurs;

        // Built once and placed as often as needed; it stays unset when the block has no header
        // texts.
        std::optional<Unite> entete;
        if (!b.entetes.isEmpty())
            entete = rangeeTableau(indice, -1, b.entetes, largeurs, true, kMarine);
        // Every amount of the table at one size, its zeros too.
        const QList<double> taillesMontants(largeurs.size(), mise.tailleMontants);
        // The header goes with the first row, and comes again at the top of
        // every page the table continues on.
        for (int i = 0; i < b.rangees.size(); ++i) {
            // Every second row is shaded, by its index in the table, so the alternation carries on
            // across a page break.
            const Unite r = rangeeTableau(indice, i, b.rangees[i], largeurs, false,
                i % 2 == 1 ? std::optional<QColor>(kClair) : std::nullopt, taillesMontants);
            // The first row is tested together with the header: with 20 points left, a header of
            // 14 would fit alone but not with a row of 14, so both start the next page.
            const double avecEntete = r.hauteur() + (entete ? entete->hauteur() : 0);
            if (i == 0 || !tient(r.hauteur())) {
                if (!tient(i == 0 ? avecEntete : r.hauteur()) && !pageVide())
                    nouvellePage();
                if (entete)
                    placer(*entete);
            }
            placer(r);
        }
    }

    void pieds()
    {
        const int n = int(m_m.pages.size());
        // Lies in the strip kept free under m_bas. Footers are added to the pages directly, since
        // placer would move the cursor and could open a page.
        const double y = m_bas + 6;
        const QRawFont &f = police(false, 6.5);
        // A long contact line is cut: the footer keeps one line. The brand
        // is the same on every page, so it is measured once.
        const double largeurMarque = m_largeur * 0.8;
        // Converted before it is measured, as pdfTxt can change the length. The cut keeps the
        // brand within 80% of the width, leaving the rest for the page number on the right.
        QString marque = recu::pdfTxt(recu::ligneMarque());
        if (largeur(f, marque) > largeurMarque)
            marque = marque.left(prefixeRecuPdf(f, marque, largeurMarque));
        for (int i = 0; i < n; ++i) {
            const QString numero = QString::number(i + 1) + QLatin1Char('/') + QString::number(n);
            QList<recu::ElementPage> &elts = m_m.pages[i].elements;
            elts << texte(Role::Marque, kMarge, y, marque, 6.5, false, kGrisPied);
            elts << texte(Role::NumeroPage, kMarge + m_largeur - largeur(f, numero), y, numero, 6.5, false, kGrisPied);
        }
    }

    const DocNuvra &m_doc;
    const std::optional<QByteArray> &m_logo;
    recu::MiseEnPage m_m;
    double m_largeur = 0;
    double m_hauteurPied = 0;
    // Lower limit for content, fixed by the constructor.
    double m_bas = 0;
    // Distance from the top of the current page to where the next piece goes; nouvellePage resets
    // it to the margin.
    double m_y = 0;
};

} // namespace

// ---------------------------------------------------------------------------

QString recu::pdfTxt(const QString &t)
{
    // Leaves only characters up to U+00FF. Line feeds survive, which couper needs to separate
    // paragraphs, and so do the marks "§" and "¤", so it may run before or after sansMarque. The
    // text can grow ("€" becomes "EUR"), so measure only afterwards.
    QString r;
    r.reserve(t.size());
    // By code point: a surrogate pair is one character.
    for (const char32_t c : t.toUcs4()) {
        switch (c) {
        case 0x2212:
        case 0x2013:
        case 0x2014:
        case 0x2022: r += QLatin1Char('-'); break;
        case 0x2026: r += QStringLiteral("..."); break;
        case 0x2019:
        case 0x2018: r += QLatin1Char('\''); break;
        case 0x201C:
        case 0x201D: r += QLatin1Char('"'); break;
        case 0x0153: r += QStringLiteral("oe"); break;
        case 0x0152: r += QStringLiteral("OE"); break;
        case 0x2192: r += QStringLiteral("->"); break;
        case 0x2248: r += QLatin1Char('~'); break;
        case 0x2713: r += QLatin1Char('v'); break;
        case 0x26A0: r += QLatin1Char('!'); break;
        case 0x20AC: r += QStringLiteral("EUR"); break;
        // Non-breaking spaces become ordinary ones, so from here on it is motsInsecables that
        // holds an amount together.
        case 0x202F:
        case 0x00A0: r += QLatin1Char(' '); break;
        // One "?" per code point, so an emoji gives a single one. Accented letters such as "é" are
        // kept, but a separate combining accent becomes "?".
        default: r += c <= 0xFF ? QChar(char16_t(c)) : QChar(QLatin1Char('?'));
        }
    }
    return r;
}

QCoro::Task<std::optional<QByteArray>> recu::logoOrganisation(QString nom)
{
    // A logo is optional: any exception while reading or parsing the local list ends in "no logo",
    // and the document is still produced.
    try {
        const Json orgs = Local::liste(Local::lire(QStringLiteral("orgs")));
        for (const Json &o : orgs) {
            const Json *n = json::trouver(o, "nom");
            // Organisations are matched by exact name. One without a logo is passed over, and a
            // later one of the same name may still supply it.
            if (!n || n->is_null() || json::enTexte(*n) != nom)
                continue;
            const QString logo = json::texte(o, "logo");
            if (logo.isEmpty())
                continue;
            // Decoding is strict: bad base64 ends the search with no logo instead of giving
            // damaged bytes.
            const auto r = QByteArray::fromBase64Encoding(logo.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!r)
                co_return std::nullopt;
            co_return *r;
        }
    } catch (...) {}
    co_return std::nullopt;
}

// Depends only on its arguments and the fonts, so pages can be laid out and inspected without a
// painter. It throws Erreur when the verification link gives no QR code.
recu::MiseEnPage recu::mettreEnPage(const DocNuvra &doc, const std::optional<QByteArray> &logo)
{
    return Metteur(doc, logo).executer();
}

void recu::peindrePage(QPainter &p, const MiseEnPage &m, int page)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // What an item holds decides how it is drawn: text first, then image, QR code, outline and
    // fill. An index outside the document gives an empty page, and nothing is painted.
    for (const ElementPage &e : m.pages.value(page).elements) {
        if (!e.texte.isEmpty()) {
            const QRawFont &f = police(e.gras, e.taille);
            const QList<quint32> glyphes = f.glyphIndexesForString(e.texte);
            const QList<QPointF> avances = f.advancesForGlyphIndexes(glyphes, QRawFont::UseDesignMetrics);
            // Each glyph starts where the previous advances end: advances of 5, 6 and 4 give
            // positions 0, 5 and 11. Fixed positions keep the painter from spacing the text in its
            // own way.
            QList<QPointF> positions;
            positions.reserve(avances.size());
            double x = 0;
            for (const QPointF &a : avances) {
                positions << QPointF(x, 0);
                x += a.x();
            }
            QGlyphRun run;
            run.setRawFont(f);
            run.setGlyphIndexes(glyphes);
            run.setPositions(positions);
            p.setPen(e.couleur);
            p.drawGlyphRun(QPointF(e.cadre.x(), e.ligneBase), run);
        } else if (!e.image.isNull()) {
            p.drawImage(e.cadre, e.image);
        } else if (e.qr) {
            // The frame's width divided by the number of modules per side: 25 modules in 80 points
            // are 3.2 points each.
            const double module = e.cadre.width() / e.qr->cote;
            for (int y = 0; y < e.qr->cote; ++y)
                for (int x = 0; x < e.qr->cote;) {
                    if (!e.qr->noir(x, y)) {
                        ++x;
                        continue;
                    }
                    // Neighbouring dark modules of a row are painted as one rectangle, which
                    // avoids seams between them; seven in a row give one fill 7 modules wide.
                    // Light modules are left unpainted.
                    int fin = x;
                    while (fin < e.qr->cote && e.qr->noir(fin, y))
                        ++fin;
                    p.fillRect(QRectF(e.cadre.x() + x * module, e.cadre.y() + y * module, (fin - x) * module, module),
                        e.couleur);
                    x = fin;
                }
        } else if (e.epaisseur > 0) {
            p.setPen(QPen(e.couleur, e.epaisseur));
            p.setBrush(Qt::NoBrush);
            // The pen is centred on its path, so the rectangle is drawn in by half the thickness
            // to keep the stroke inside the frame.
            const double d = e.epaisseur / 2;
            p.drawRect(e.cadre.adjusted(d, d, -d, -d));
        } else if (e.role == Role::Filet || e.role == Role::FondEntete || e.role == Role::FondRangee) {
            p.fillRect(e.cadre, e.couleur);
        }
    }
    p.restore();
}

// doc is taken by value so that the coroutine owns it while it waits for the logo; the layout
// refers to it afterwards.
QCoro::Task<QByteArray> recu::construirePdf(DocNuvra doc)
{
    const std::optional<QByteArray> logo = co_await logoOrganisation(doc.orgNom);
    // The layout is complete before writing starts, because the writer is given the page count
    // first. m stays alive in this coroutine for the whole call, which the lambda capturing it by
    // reference needs.
    const MiseEnPage m = mettreEnPage(doc, logo);
    co_return pdf::ecrire(m.page, pdf::Infos{.titre = pdfTxt(doc.titre), .auteur = QStringLiteral("Velmor")},
        int(m.pages.size()), [&m](QPainter &p, int i) { peindrePage(p, m, i); });
}
