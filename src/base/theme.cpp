/*
 * Builds the named palettes once, picks one by key, and serves the colours in force through
 * getters that read the shared pal at each call, so a replaced pal shows at the next call but not
 * in colours already handed out. The rest keeps text readable: contraste measures a pair,
 * encreSurFond moves an ink towards white or black for one ground, and encreLisible applies that
 * to the surface of a palette where the ink reads worst.
 */
#include "base/theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

namespace {

QColor c(const char *hex)
{
    return QColor(QLatin1String(hex));
}

// Fills the colour fields by position: the third string lands in bord because bord is third in
// champs. The list may hold at most as many strings as champs has entries, and a shorter one
// leaves the last fields as invalid colours.
Palette construire(const char *nom, Luminosite l, std::initializer_list<const char *> couleurs)
{
    Palette p;
    p.nom = QString::fromUtf8(nom);
    p.luminosite = l;
    QColor Palette::*champs[] = {&Palette::em, &Palette::dore, &Palette::bord, &Palette::couleurBarre,
        &Palette::couleurFond, &Palette::beige, &Palette::texte, &Palette::gris, &Palette::blanc, &Palette::blancDoux,
        &Palette::couleurBordure, &Palette::couleurDoux, &Palette::couleurIvoire, &Palette::couleurFondAlerte,
        &Palette::couleurFondAttention, &Palette::couleurAttention};
    int i = 0;
    for (const char *hex : couleurs)
        p.*champs[i++] = c(hex);
    return p;
}

// The system's own colour scheme, noted before the application replaces the
// application palette with its own.
bool sombreDuPaletteSysteme()
{
    // The static keeps the answer of the first call, so that call must come before the application
    // palette is replaced. A window darker than its own text means a dark scheme.
    static const bool sombre = [] {
        const QPalette p = QGuiApplication::palette();
        return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
    }();
    return sombre;
}

} // namespace

Palette Palette::renforcee() const
{
    Palette r = *this;
    const bool sombre = estSombre();
    r.texte = sombre ? QColor(Qt::white) : QColor(Qt::black);
    r.gris = sombre ? c("#D5DBE3") : c("#2E3640");
    r.blanc = QColor(Qt::white);
    r.blancDoux = QColor(Qt::white);
    r.couleurBordure = sombre ? c("#6B7A8F") : c("#7D8896");
    r.couleurAttention = sombre ? c("#FFC857") : c("#8A5F00");
    return r;
}

namespace theme {

const QMap<QString, Palette> &palettes()
{
    // Columns: em, dore, bord, couleurBarre, couleurFond, beige, texte, gris,
    // blanc, blancDoux, couleurBordure, couleurDoux, couleurIvoire,
    // couleurFondAlerte, couleurFondAttention, couleurAttention.
    static const QMap<QString, Palette> m{
        {QStringLiteral("clair"),
            construire("Clair professionnel", Luminosite::Claire,
                {"#163A64", "#D4AF37", "#7A1F2B", "#0E2A47", "#F2F5F9", "#FFFFFF", "#14213D", "#5B6675", "#F2F5F9",
                    "#DCE6F2", "#E1E7EF", "#E8EEF6", "#FBFCFE", "#F6E9EB", "#FBF3DD", "#98690A"})},
        {QStringLiteral("bleu"),
            construire("Bleu institutionnel", Luminosite::Claire,
                {"#0B4F9C", "#C9A227", "#8E2433", "#06305F", "#EEF3FA", "#FFFFFF", "#0F1E36", "#51607A", "#FFFFFF",
                    "#DCE8F7", "#D5E0EE", "#E2ECF8", "#F7FAFE", "#F7E6E9", "#FBF2D9", "#8F6408"})},
        {QStringLiteral("vert"),
            construire("Vert financier", Luminosite::Claire,
                {"#0B6E4F", "#C9A227", "#7A1F2B", "#08513A", "#F3F7F4", "#FFFFFF", "#1F2A24", "#5E625B", "#FFFFFF",
                    "#E3F1EA", "#D9E6DE", "#E3F1EA", "#FBFDFB", "#F6E9EB", "#FBF3DD", "#98690A"})},
        {QStringLiteral("sombre"),
            construire("Sombre professionnel", Luminosite::Sombre,
                {"#3A6FCF", "#E0BE55", "#C24E60", "#0B1220", "#0F1621", "#182230", "#E6EAF0", "#9AA6B5", "#FFFFFF",
                    "#DCE6F2", "#2A3647", "#1F2B3D", "#1B2534", "#3A1E24", "#3A3020", "#E0A93B"})},
    };
    return m;
}

// palettes() builds its map on first use, so the map is ready even during static initialisation. A
// global of another source file cannot count on pal being set yet when it is itself initialised.
Palette pal = palettes().value(QStringLiteral("clair"));

Palette choisirPalette(const QString &cle, bool sombreSysteme, bool contraste)
{
    QString k = cle;
    if (k == QLatin1String("auto"))
        k = sombreSysteme ? QStringLiteral("sombre") : QStringLiteral("clair");
    // The fallback comes before the contrast step, so an unknown key with contraste set gives the
    // reinforced "clair".
    const Palette p = palettes().value(k, palettes().value(QStringLiteral("clair")));
    return contraste ? p.renforcee() : p;
}

bool systemeSombre()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // An Unknown scheme is no answer, so it falls through to the palette comparison, as does a Qt
    // older than 6.5.
    if (auto *h = QGuiApplication::styleHints(); h && h->colorScheme() != Qt::ColorScheme::Unknown)
        return h->colorScheme() == Qt::ColorScheme::Dark;
#endif
    return sombreDuPaletteSysteme();
}

int dureeApparition(int index)
{
    // Index 0 gives 320, index 3 gives 455, and 8 or more stays at 680, so a long list does not
    // keep its last items waiting. A negative index counts as 0.
    return 320 + 45 * std::clamp(index, 0, 8);
}

QColor em()
{
    return pal.em;
}
QColor dore()
{
    return pal.dore;
}
QColor bord()
{
    return pal.bord;
}
QColor couleurFond()
{
    return pal.couleurFond;
}
QColor beige()
{
    return pal.beige;
}
QColor texte()
{
    return pal.texte;
}
QColor gris()
{
    return pal.gris;
}
QColor blanc()
{
    return pal.blanc;
}
QColor blancDoux()
{
    return pal.blancDoux;
}
QColor couleurBordure()
{
    return pal.couleurBordure;
}
QColor couleurDoux()
{
    return pal.couleurDoux;
}
QColor couleurIvoire()
{
    return pal.couleurIvoire;
}
QColor couleurFondAlerte()
{
    return pal.couleurFondAlerte;
}
QColor couleurFondAttention()
{
    return pal.couleurFondAttention;
}
QColor couleurAttention()
{
    return pal.couleurAttention;
}
QColor encreSurFond(const QColor &c)
{
    return encreLisible(pal.estSombre() ? c.lighter(150) : c, pal);
}

QColor encreLisible(const QColor &c, const Palette &p)
{
    // A light ink reads least on the lightest surface, a dark one on the
    // darkest: reading there, it reads on the others. Twice, for a surface
    // that a first move made the weakest.
    QColor r = c;
    for (int passe = 0; passe < 2; ++passe) {
        const QColor surfaces[] = {
            p.couleurFond, p.beige, p.couleurIvoire, p.couleurDoux, p.couleurFondAlerte, p.couleurFondAttention};
        const QColor *pire = &surfaces[0];
        for (const QColor &s : surfaces)
            if (contraste(r, s) < contraste(r, *pire))
                pire = &s;
        // An ink that already reads on its worst surface comes back unchanged, and then the second
        // pass changes nothing either.
        r = encreSurFond(r, *pire);
    }
    return r;
}

double contraste(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        // Undoes the sRGB gamma, since the luminance weights apply to linear light.
        const auto canal = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    // The larger luminance goes on top, so the order of the arguments does not matter. White and
    // black give 1.05 / 0.05 = 21, and the 0.05 also keeps the divisor above zero.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor encreSurFond(const QColor &c, const QColor &fond)
{
    // A little above 4.5: the colour is written out at 8 bits a channel,
    // and one a rounding away from failing is no fix.
    constexpr double kLisible = 4.6;
    if (contraste(c, fond) >= kLisible)
        return c;
    const QColor vers =
        contraste(Qt::white, fond) >= contraste(Qt::black, fond) ? QColor(Qt::white) : QColor(Qt::black);
    const auto melange = [&](double t) {
        return QColor::fromRgbF(float(c.redF() + (vers.redF() - c.redF()) * t),
            float(c.greenF() + (vers.greenF() - c.greenF()) * t), float(c.blueF() + (vers.blueF() - c.blueF()) * t));
    };
    // The least mix that reads: contrast grows with t all the way.
    double bas = 0, haut = 1;
    // On a ground of luminance near 0.18 both black and white reach only about 4.58, under the 4.6
    // asked for. The search would have no valid upper end there, so the best colour available is
    // returned.
    if (contraste(melange(haut), fond) < kLisible)
        return vers;
    // haut stays a mix that reads while bas closes in from below. Sixteen halvings leave a gap of
    // 1/65536, finer than an 8-bit channel step.
    for (int i = 0; i < 16; ++i) {
        const double t = (bas + haut) / 2;
        (contraste(melange(t), fond) >= kLisible ? haut : bas) = t;
    }
    return melange(haut);
}

} // namespace theme
