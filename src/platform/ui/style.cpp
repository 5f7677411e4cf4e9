#include "platform/ui/style.h"
#include "platform/preferences_app.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/navigation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include <optional>

// Outside any namespace, as the resource initialiser requires.
static void initialiserCoches()
{
    Q_INIT_RESOURCE(coches);
}

namespace ui {

namespace {

// The application font before any scaling, noted at the first styling.
QFont &policeDeBase()
{
    static QFont base = QApplication::font();
    return base;
}

double s_police = 1.0;

} // namespace

QString css(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name();
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor encreSurOr()
{
    return QColor(0x14, 0x21, 0x3D);
}

namespace {

// A font size relative to the application's, at the chosen scale.
QString pointsStyle(double facteur, double relatif)
{
    return QString::number(policeDeBase().pointSizeF() * facteur * relatif, 'f', 1) + QStringLiteral("pt");
}

// The page, the scroll areas, the top bar and the cards.
QString surfacesStyle(const Palette &p, double facteur)
{
    const auto pt = [facteur](double relatif) { return pointsStyle(facteur, relatif); };
    QString s;
    s += QStringLiteral("QWidget[classe=\"page\"] { background: %1; }\n").arg(css(p.couleurFond));
    s += QStringLiteral("QScrollArea { background: transparent; border: none; }\n"
                        "QScrollArea > QWidget > QWidget { background: transparent; }\n");
    // Top bar.
    s +=
        QStringLiteral("QWidget[classe=\"barreapp\"] { background: %1; }\n"
                       "QWidget[classe=\"barreapp\"] QLabel { color: white; font-size: %2; font-weight: 600; }\n"
                       "QWidget[classe=\"barreapp\"] QToolButton { color: white; background: transparent; border: none;"
                       " border-radius: 20px; padding: 8px; }\n"
                       "QWidget[classe=\"barreapp\"] QToolButton:hover { background: rgba(255,255,255,30); }\n")
            .arg(css(p.couleurBarre), pt(1.3));
    // Cards.
    s += QStringLiteral("QFrame[classe=\"carte\"] { background: %1; border: 1px solid %2; border-radius: 16px; }\n"
                        "QFrame[classe=\"carte\"] QLabel { background: transparent; border: none; }\n"
                        "QFrame[classe=\"carte\"][surligne=\"true\"] { background: %3; }\n"
                        "QFrame[classe=\"carte\"][alerte=\"true\"] { background: %4; }\n")
             .arg(css(p.beige), css(p.couleurBordure), css(p.couleurIvoire), css(p.couleurFondAlerte));
    return s;
}

// The buttons and the chips.
QString boutonsStyle(const Palette &p, double facteur)
{
    const auto pt = [facteur](double relatif) { return pointsStyle(facteur, relatif); };
    const QString marine = encreSurOr().name().toUpper();
    QString s;
    // Filled stadium buttons and floating action button (dark navy on gold).
    s += QStringLiteral("QPushButton[classe=\"plein\"] { background: %1; color: %2; border: none; border-radius: 20px;"
                        " min-height: 40px; padding: 0 24px; font-weight: 600; }\n"
                        "QPushButton[classe=\"plein\"]:hover { background: %3; }\n"
                        "QPushButton[classe=\"plein\"]:disabled { background: %4; color: %5; }\n"
                        "QPushButton[classe=\"fab\"] { background: %1; color: %2; border: none; border-radius: 16px;"
                        " min-width: 56px; min-height: 56px; font-size: %6; font-weight: 600; padding: 0 16px; }\n"
                        "QPushButton[classe=\"fab\"]:hover { background: %3; }\n")
             .arg(css(p.dore), marine, css(p.dore.lighter(108)), css(p.couleurBordure), css(p.gris), pt(1.1));
    // Text buttons and outlined buttons.
    s += QStringLiteral("QPushButton[classe=\"texte\"] { background: transparent; color: %1; border: none;"
                        " border-radius: 20px; min-height: 40px; padding: 0 12px; font-weight: 600; }\n"
                        "QPushButton[classe=\"texte\"]:hover { background: %2; }\n"
                        "QPushButton[classe=\"contour\"] { background: transparent; color: %1; border: 1px solid %3;"
                        " border-radius: 20px; min-height: 40px; padding: 0 20px; font-weight: 600; }\n")
             .arg(css(theme::encreLisible(p.em, p)), css(p.couleurDoux), css(p.couleurBordure));
    // Chips. The chosen one is outlined in the action colour: its soft tint
    // alone hardly showed on a white card.
    s += QStringLiteral("QPushButton[classe=\"puce\"] { background: %1; color: %2; border: 1px solid %3;"
                        " border-radius: 8px; min-height: 32px; padding: 0 12px; }\n"
                        "QPushButton[classe=\"puce\"]:checked { background: %4; border-color: %6; color: %2;"
                        " font-weight: 600; }\n"
                        "QPushButton[classe=\"puce\"][alerte=\"true\"]:checked { background: %5; border-color: %6; }\n"
                        "QPushButton[classe=\"puce\"]:focus, QPushButton[classe=\"texte\"]:focus,"
                        " QPushButton[classe=\"contour\"]:focus { border: 2px solid %6; }\n"
                        // The focus ring is wider than the border at rest: the
                        // padding gives it that room, or the text is cut.
                        "QPushButton[classe=\"texte\"]:focus { padding: 0 10px; }\n"
                        "QPushButton[classe=\"contour\"]:focus { padding: 0 19px; }\n"
                        "QPushButton[classe=\"puce\"]:focus { padding: 0 11px; }\n"
                        "QPushButton[classe=\"plein\"]:focus { padding: 0 22px; }\n"
                        "QPushButton[classe=\"fab\"]:focus { padding: 0 14px; }\n")
             .arg(css(p.beige), css(p.texte), css(p.couleurBordure), css(p.couleurDoux), css(p.couleurFondAlerte),
                 css(p.em));
    return s;
}

// The bottom navigation, the fields, dialogs and labels.
QString champsStyle(const Palette &p, double facteur)
{
    const auto pt = [facteur](double relatif) { return pointsStyle(facteur, relatif); };
    QString s;
    // Bottom navigation.
    s += QStringLiteral("QWidget[classe=\"navbas\"] { background: %1; border-top: 1px solid %2; }\n"
                        "QToolButton[classe=\"onglet\"] { background: transparent; color: %3; border: none;"
                        " border-radius: 16px; padding: 4px 6px; }\n"
                        "QToolButton[classe=\"onglet\"]:checked { background: %4; color: %5; font-weight: 600; }\n")
             .arg(css(p.beige), css(p.couleurBordure), css(p.gris), css(p.couleurDoux), css(p.texte));
    // Fields and dialogs.
    s += QStringLiteral(
        "QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {"
        " background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 6px 8px; }\n"
        // The thicker frame of a focused or refused field takes a pixel of
        // its padding: the field keeps the size it was laid out at, and its
        // text keeps its room.
        "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus {"
        " border: 2px solid %4; padding: 5px 7px; }\n"
        // A field holding what it refused (a day that does not exist) is
        // framed in the losses colour, focused or not.
        "QLineEdit[erreur=\"true\"], QDateEdit[erreur=\"true\"] { border: 2px solid %8; padding: 5px 7px; }\n"
        "QDialog { background: %1; }\n"
        "QDialog QLabel { color: %2; }\n"
        "QLabel[role=\"titre\"] { font-size: %5; font-weight: 600; color: %2; }\n"
        "QLabel[role=\"entete\"] { font-size: %6; font-weight: 600; color: %4; }\n"
        "QLabel[role=\"note\"] { color: %7; }\n")
             .arg(css(p.beige), css(p.texte), css(p.couleurBordure), css(theme::encreLisible(p.em, p)), pt(1.35),
                 pt(1.1), css(p.gris), css(p.bord));
    // Labels of fields, and the losses colour of an irreversible action.
    s += QStringLiteral(
        "QLabel[role=\"etiquette\"] { color: %1; font-size: %2; font-weight: 600; background: transparent; }\n"
        "QPushButton[classe=\"texte\"][danger=\"true\"] { color: %3; }\n"
        "QPushButton[classe=\"texte\"][danger=\"true\"]:disabled { color: %4; }\n"
        "QPushButton[classe=\"texte\"]:disabled { color: %4; }\n")
             .arg(css(p.texte), pt(0.9), css(theme::encreLisible(p.bord, p)), css(p.gris));
    return s;
}

// The tick drawn in a checked box: white on a dark action colour, navy on
// a light one (a filled square alone does not say "checked").
QString cocheSur(const QColor &fond)
{
    return fond.lightnessF() < 0.6 ? QStringLiteral(":/coches/coche_blanche.png")
                                   : QStringLiteral(":/coches/coche_marine.png");
}

// The focus ring and the marks of radio buttons and check boxes.
QString focusStyle(const Palette &p)
{
    QString s;
    // The keyboard focus, visible in every palette: a ring in the action
    // colour (white on the top bar).
    // One ring: the style's own dotted focus frame is drawn inside it otherwise.
    s += QStringLiteral(
        "QPushButton[classe=\"plein\"]:focus, QPushButton[classe=\"fab\"]:focus { border: 2px solid %1; outline: none; }\n"
        "QPushButton[classe=\"texte\"]:focus, QPushButton[classe=\"contour\"]:focus,"
        " QPushButton[classe=\"puce\"]:focus { border: 2px solid %2; outline: none; }\n"
        "QFrame[classe=\"carte\"]:focus, QFrame[classe=\"tuile\"]:focus { border: 2px solid %2; }\n"
        "QFrame[classe=\"tuile\"] { border: 2px solid transparent; border-radius: 12px; background: transparent; }\n"
        "QFrame[classe=\"tuile\"]:hover { background: %3; }\n"
        "QToolButton[classe=\"onglet\"]:focus { border: 2px solid %2; }\n"
        "QToolButton:focus { border: 2px solid %2; border-radius: 6px; }\n"
        "QWidget[classe=\"barreapp\"] QToolButton:focus { border: 2px solid white; }\n")
             .arg(css(p.texte), css(p.em), css(p.couleurDoux));
    // Radio buttons whose mark shows in every palette: a ring, filled with
    // the action colour around a dot once chosen.
    s += QStringLiteral(
        "QRadioButton { color: %3; }\n"
        "QRadioButton::indicator { width: 14px; height: 14px; border: 2px solid %1; border-radius: 9px;"
        " background: %2; }\n"
        "QRadioButton::indicator:checked { border-color: %4; background: qradialgradient(cx: 0.5, cy: 0.5,"
        " radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %4, stop: 0.5 %4, stop: 0.6 %2, stop: 1 %2); }\n"
        "QRadioButton::indicator:disabled { border-color: %5; }\n"
        "QCheckBox { color: %3; }\n"
        "QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid %1; border-radius: 3px;"
        " background: %2; }\n"
        "QCheckBox::indicator:checked { border-color: %4; background: %4; image: url(%6); }\n"
        "QCheckBox::indicator:disabled { border-color: %5; }\n"
        // The boxes of a table's or a list's rows, drawn by the style from
        // the window's colours otherwise: on a dark palette an empty one
        // hardly stood out from its row. On a chosen row, in the action
        // colour, a ticked box keeps an outline in the cards' colour.
        "QAbstractItemView::indicator { width: 14px; height: 14px; border: 2px solid %1; border-radius: 3px;"
        " background: %2; }\n"
        "QAbstractItemView::indicator:checked { border-color: %4; background: %4; image: url(%6); }\n"
        "QAbstractItemView::indicator:checked:selected { border-color: %7; }\n"
        "QAbstractItemView::indicator:disabled { border-color: %5; }\n")
             .arg(css(p.gris), css(p.beige), css(p.texte), css(p.em), css(p.couleurBordure), cocheSur(p.em),
                 css(p.beige));
    return s;
}

// The side rail, the scroll bars, the menus and the message bars.
QString barresStyle(const Palette &p)
{
    QString s;
    // A rail on the side of a wide window: entries one under the other.
    s += QStringLiteral(
        "QWidget[classe=\"navbas\"][laterale=\"true\"] { border-top: none; border-right: 1px solid %1; }\n"
        "QToolButton[classe=\"onglet\"][laterale=\"true\"] { padding: 10px 16px; text-align: left; }\n")
             .arg(css(p.couleurBordure));
    // Scroll bars that show in every palette.
    s += QStringLiteral(
        "QScrollBar:vertical { background: %1; width: 12px; margin: 0; border: none; }\n"
        "QScrollBar:horizontal { background: %1; height: 12px; margin: 0; border: none; }\n"
        "QScrollBar::handle:vertical { background: %2; min-height: 32px; border-radius: 4px; margin: 2px; }\n"
        "QScrollBar::handle:horizontal { background: %2; min-width: 32px; border-radius: 4px; margin: 2px; }\n"
        "QScrollBar::handle:hover { background: %3; }\n"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }\n"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(css(p.couleurDoux), css(p.gris), css(p.em));
    // Menus and tooltips in the palette's colours.
    s += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 4px 0; }\n"
                        "QMenu::item { padding: 8px 24px 8px 12px; }\n"
                        "QMenu::item:selected { background: %4; color: %2; }\n"
                        "QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 4px; }\n")
             .arg(css(p.beige), css(p.texte), css(p.couleurBordure), css(p.couleurDoux));
    // Message bars.
    s += QStringLiteral("QFrame[classe=\"barremessage\"] { background: %1; border-radius: 8px; }\n"
                        "QFrame[classe=\"barremessage\"] QLabel { color: %2; }\n")
             .arg(css(p.estSombre() ? p.texte : QColor(QStringLiteral("#2B3440"))),
                 css(p.estSombre() ? p.couleurFond : QColor(Qt::white)));
    return s;
}

} // namespace

QString feuilleStyle(const Palette &p, double facteur)
{
    QString s;
    s += surfacesStyle(p, facteur);
    s += boutonsStyle(p, facteur);
    s += champsStyle(p, facteur);
    s += focusStyle(p);
    s += barresStyle(p);
    return s;
}

namespace {

// Enter presses the focused button, as Space does, wherever it stands: on a
// desktop Enter is the key of the thing under the keyboard. A push button of
// a dialog already does so (its default button machinery), and is left to it.
class EntreeSurBouton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || k->modifiers() & ~Qt::KeypadModifier
            || k->isAutoRepeat())
            return false;
        auto *b = qobject_cast<QAbstractButton *>(o);
        if (!b || !b->hasFocus() || !b->isEnabled())
            return false;
        if (qobject_cast<QPushButton *>(b) && qobject_cast<QDialog *>(b->window()))
            return false;
        // At once, not animated: a page rebuilding its widgets within the
        // animation (fresh data arriving) would delete the button before
        // its click, and the treasurer's Enter would do nothing.
        b->click();
        return true;
    }
};

// Outside text (a name, a note, a message from the server) is drawn as it
// was written. A label left to guess would take an organisation named
// "<h1>…<a href=…>" for a heading with a link: every label is plain text
// unless it asks for rich text itself, and a tooltip that looks like markup
// is shown escaped unless its widget sets the "infobulleRiche" property.
class TexteBrut : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Polish) {
            if (auto *l = qobject_cast<QLabel *>(o)) {
                if (l->textFormat() == Qt::AutoText)
                    l->setTextFormat(Qt::PlainText);
                laisserPlaceAuxAccents(l);
            }
            return false;
        }
        if (e->type() == QEvent::FontChange) {
            if (auto *l = qobject_cast<QLabel *>(o))
                laisserPlaceAuxAccents(l);
            return false;
        }
        if (e->type() != QEvent::ToolTip)
            return false;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            return false;
        const QString bulle = w->toolTip();
        if (bulle.isEmpty() || !Qt::mightBeRichText(bulle) || w->property("infobulleRiche").toBool())
            return false;
        QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(),
            QStringLiteral("<p style=\"white-space:pre\">") + bulle.toHtmlEscaped() + QStringLiteral("</p>"), w,
            QRect(), w->toolTipDuration());
        return true;
    }
};

} // namespace

int debordAccents(const QFont &f)
{
    // Measured once per font: a page polishes hundreds of labels.
    static QHash<QString, int> connus;
    const QString cle = f.key();
    if (const auto it = connus.constFind(cle); it != connus.cend())
        return *it;
    const QFontMetrics m(f);
    const int d = std::max(0,
        -m.tightBoundingRect(QStringLiteral("\u00C0\u00C2\u00C9\u00C8\u00CA\u00CB\u00CE\u00CF\u00D4\u00D9\u00DB\u00DC"))
                .top()
            - m.ascent());
    connus.insert(cle, d);
    return d;
}

void laisserPlaceAuxAccents(QLabel *l)
{
    const int d = debordAccents(l->font());
    const int haut = l->contentsRect().top();
    if (haut >= d)
        return;
    QMargins m = l->contentsMargins();
    m.setTop(m.top() + d - haut);
    l->setContentsMargins(m);
}

void appliquerPalette(const Palette &p, double facteur)
{
    theme::systemeSombre(); // notes the system scheme before it is covered
    policeDeBase();
    if (qApp->style()->name() != QLatin1String("fusion"))
        if (auto *f = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(f);
    QPalette q;
    q.setColor(QPalette::Window, p.couleurFond);
    q.setColor(QPalette::WindowText, p.texte);
    q.setColor(QPalette::Base, p.beige);
    q.setColor(QPalette::AlternateBase, p.couleurIvoire);
    q.setColor(QPalette::Text, p.texte);
    q.setColor(QPalette::Button, p.beige);
    q.setColor(QPalette::ButtonText, p.texte);
    q.setColor(QPalette::Highlight, p.em);
    q.setColor(QPalette::HighlightedText, Qt::white);
    q.setColor(QPalette::PlaceholderText, p.gris);
    q.setColor(QPalette::ToolTipBase, p.beige);
    q.setColor(QPalette::ToolTipText, p.texte);
    q.setColor(QPalette::Link, p.em);
    q.setColor(QPalette::Mid, p.couleurBordure);
    q.setColor(QPalette::Disabled, QPalette::Text, p.gris);
    q.setColor(QPalette::Disabled, QPalette::ButtonText, p.gris);
    q.setColor(QPalette::Disabled, QPalette::WindowText, p.gris);
    QApplication::setPalette(q);
    QFont f = policeDeBase();
    f.setPointSizeF(policeDeBase().pointSizeF() * facteur);
    s_police = facteur;
    // At start the font is set with the window's colours, then again with
    // the style sheet: the toolkit would send every widget the change again
    // (it does not for an unchanged palette).
    static std::optional<QFont> policeMise;
    if (!policeMise || *policeMise != f || QApplication::font() != f) {
        QApplication::setFont(f);
        policeMise = f;
    }
}

void appliquerStyle(const Palette &p, double facteur)
{
    static QPointer<EntreeSurBouton> entree;
    if (!entree)
        qApp->installEventFilter(entree = new EntreeSurBouton(qApp));
    static QPointer<TexteBrut> brut;
    if (!brut)
        qApp->installEventFilter(brut = new TexteBrut(qApp));
    installerReglagesSaisie();
    static const bool coches = (initialiserCoches(), true);
    Q_UNUSED(coches);
    appliquerPalette(p, facteur);
    qApp->setStyleSheet(feuilleStyle(p, facteur));
}

void appliquerPaletteDesPreferences()
{
    theme::pal = theme::choisirPalette(Pref::theme.valeur(), theme::systemeSombre(), Pref::contraste.valeur());
    appliquerPalette(theme::pal, Pref::police.valeur());
}

void appliquerPreferences(bool redessiner)
{
    theme::pal = theme::choisirPalette(Pref::theme.valeur(), theme::systemeSombre(), Pref::contraste.valeur());
    appliquerStyle(theme::pal, Pref::police.valeur());
    if (redessiner)
        theme::redessinerTout();
}

QFont police(double relatif, QFont::Weight graisse)
{
    QFont f = QApplication::font();
    f.setPointSizeF(policeDeBase().pointSizeF() * s_police * relatif);
    f.setWeight(graisse);
    return f;
}

QColor encreTexte(const QColor &c)
{
    const Palette &p = theme::pal;
    if (c == p.em || c == p.bord || c == p.couleurAttention)
        return theme::encreLisible(c, p);
    return c;
}

void teinter(QWidget *w, const QColor &c)
{
    w->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(encreTexte(c))));
}

bool animationsActives()
{
    return Pref::animations.valeur();
}

QLabel *texteColore(
    const QString &texte, double relatif, QFont::Weight graisse, const QColor &couleur, QWidget *parent, bool retour)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(retour);
    l->setFont(police(relatif, graisse));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, encreTexte(couleur));
    l->setPalette(p);
    return l;
}

} // namespace ui

namespace theme {

void redessinerTout()
{
    // Collected first: a page that rebuilds replaces its own children.
    QList<QPointer<QWidget>> visites;
    std::function<void(QWidget *)> parcourir = [&](QWidget *w) {
        visites << w;
        for (QObject *o : w->children())
            if (auto *e = qobject_cast<QWidget *>(o))
                parcourir(e);
    };
    for (QWidget *w : QApplication::topLevelWidgets())
        parcourir(w);
    for (const QPointer<QWidget> &w : visites) {
        if (!w)
            continue;
        if (auto *page = qobject_cast<ui::Page *>(w.data()))
            page->reconstruire();
        w->update();
    }
}

} // namespace theme
