/*
 * Builds the display settings: cards for the theme, contrast, animations and text size, then a
 * sample card in the current colours. A choice is only written to Pref; the change signal of the
 * preference then asks for a rebuild, and the whole column is made again from the stored values.
 * No card has to update another, and the marks show what Pref holds. Rebuilding waits for the
 * event loop, since the click that caused it comes from a widget about to be replaced.
 */
#include "app/affichage.h"
#include "platform/systeme.h"
#include "platform/ui/texte.h"
#include "platform/preferences_app.h"
#include "base/theme.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The radio mark of a card: shows the choice, the card takes the click.
QRadioButton *marque(bool choisie, QWidget *parent)
{
    auto *r = new QRadioButton(parent);
    r->setAutoExclusive(false); // each mark shows its own card's state
    r->setChecked(choisie);
    // Clicks pass through to the card underneath, which holds the action; without this, pressing
    // the mark would toggle it alone.
    r->setAttribute(Qt::WA_TransparentForMouseEvents);
    r->setFocusPolicy(Qt::NoFocus);
    const QColor c = choisie ? theme::em() : theme::gris();
    // The single argument fills each %1, so ring and dot share a colour. The dot is solid up to
    // 0.45 of the gradient's radius and gone at 0.5, which softens its edge.
    r->setStyleSheet(QStringLiteral("QRadioButton::indicator { width: 18px; height: 18px; border-radius: 10px;"
                                    " border: 2px solid %1; background: transparent; }"
                                    "QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5,"
                                    " radius:0.5, fx:0.5, fy:0.5, stop:0 %1, stop:0.45 %1, stop:0.5 transparent); }")
                         .arg(ui::css(c)));
    return r;
}

// A clickable card holding a row; returns the row's layout.
QHBoxLayout *carteRangee(
    QVBoxLayout *colonne, QWidget *parent, std::function<void()> action, ui::Carte **sortie = nullptr)
{
    auto *carte = new ui::Carte(parent);
    auto *rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(16, 12, 16, 12);
    rangee->setSpacing(12);
    // An empty action leaves the card inert, as carteInterrupteur() wants: there the switch takes
    // the click.
    if (action) {
        carte->definirCliquable(true);
        QObject::connect(carte, &ui::Carte::touchee, carte, [action = std::move(action)] { action(); });
    }
    colonne->addWidget(carte);
    if (sortie)
        *sortie = carte;
    return rangee;
}

void carteInterrupteur(QVBoxLayout *colonne, QWidget *parent, const QString &titre, const QString &sousTitre,
    bool valeur, std::function<void(bool)> changer)
{
    auto *rangee = carteRangee(colonne, parent, {});
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(ui::texte(ui::Role::Valeur, titre, parent));
    textes->addWidget(ui::texte(ui::Role::Note, sousTitre, parent));
    rangee->addLayout(textes, 1);
    auto *inter = new ui::Interrupteur(parent);
    // Set before the signal is connected, so that showing the stored value does not write it back
    // as a new choice.
    inter->setChecked(valeur);
    // The title is a separate label, so the switch needs its own name for screen readers.
    inter->setAccessibleName(titre);
    QObject::connect(inter, &ui::Interrupteur::toggled, inter, [changer = std::move(changer)](bool v) { changer(v); });
    rangee->addWidget(inter);
}

} // namespace

Nuancier::Nuancier(const Palette &p, QWidget *parent)
    : QWidget(parent), m_fond(p.couleurFond), m_bordure(p.couleurBordure), m_em(p.em), m_dore(p.dore), m_bord(p.bord)
{
    setFixedSize(sizeHint());
}

void Nuancier::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the 1 px border falls on whole pixels and stays sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_bordure, 1));
    p.setBrush(m_fond);
    p.drawRoundedRect(r, 6, 6);
    p.setPen(Qt::NoPen);
    // Three bands share this height, 5 px in from the top and bottom. They span 5 to 35, 38 to 47
    // and 50 to 59, with 3 px between them, so changing one width means moving the bands after it.
    const double h = r.height() - 10, y = r.top() + 5;
    p.setBrush(m_em);
    p.drawRoundedRect(QRectF(r.left() + 5, y, 30, h), 3, 3);
    p.setBrush(m_dore);
    p.drawRoundedRect(QRectF(r.left() + 38, y, 9, h), 3, 3);
    p.setBrush(m_bord);
    p.drawRoundedRect(QRectF(r.left() + 50, y, 9, h), 3, 3);
}

AffichagePage::AffichagePage(QWidget *parent) : ui::Page(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(new ui::BarreApp(QStringLiteral("Affichage"), this));
    m_defilement = new QScrollArea(this);
    m_defilement->setWidgetResizable(true);
    m_defilement->setFrameShape(QFrame::NoFrame);
    m_defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->addWidget(m_defilement, 1);
    // The preferences hold different types of value; their common base lets one loop connect them
    // all.
    for (NotifieBase *n :
        std::initializer_list<NotifieBase *>{&Pref::theme, &Pref::contraste, &Pref::police, &Pref::animations})
        connect(n, &NotifieBase::change, this, &AffichagePage::demanderReconstruction);
    m_corps = construireCorps();
    m_defilement->setWidget(m_corps);
}

// The change comes from a click inside the column: it is rebuilt once the
// click is over, and after the shell has applied the new palette.
void AffichagePage::demanderReconstruction()
{
    // Several changes in the same turn of the event loop lead to a single rebuild.
    if (m_demandee)
        return;
    m_demandee = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so that a change arriving meanwhile can ask for another one.
        m_demandee = false;
        reconstruire();
    });
}

void AffichagePage::reconstruire()
{
    const int position = m_defilement->verticalScrollBar() ? m_defilement->verticalScrollBar()->value() : 0;
    // Taken out first because setWidget() would delete the old column at once, perhaps while one
    // of its widgets is still handling an event; deleteLater() waits until that is over.
    QWidget *ancien = m_defilement->takeWidget();
    m_corps = construireCorps();
    m_defilement->setWidget(m_corps);
    if (ancien)
        ancien->deleteLater();
    // Puts the reader back where they were; a position beyond the new range is held to its end.
    m_defilement->verticalScrollBar()->setValue(position);
}

QWidget *AffichagePage::construireCorps()
{
    auto *corps = new QWidget;
    corps->setAttribute(Qt::WA_TranslucentBackground);
    QWidget *cadre = ui::colonneLisible(corps, ui::largeurLecture);
    auto *col = new QVBoxLayout(corps);
    col->setContentsMargins(16, 16, 16, 24);
    col->setSpacing(8);

    col->addWidget(ui::texte(ui::Role::Titre, QStringLiteral("Thème"), corps));
    col->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Les couleurs servent à lire : bleu pour l'action, or pour les boutons, "
                       "bordeaux pour les pertes et les retards."),
        corps));
    const auto &palettes = theme::palettes();
    for (const auto &[cle, libelle] : Pref::themes()) {
        // The lambda outlives the loop, so it keeps a copy of the key.
        const QString k = cle;
        auto *rangee = carteRangee(col, corps, [k] { Pref::choisirTheme(k); });
        rangee->addWidget(marque(Pref::theme.valeur() == cle, corps));
        rangee->addWidget(ui::texte(ui::Role::Corps, libelle, corps), 1);
        // "auto" has no swatch of its own and shows the light and dark palettes side by side. Any
        // other theme key is used directly to find its palette, so the two sets of keys must
        // match.
        if (cle == QLatin1String("auto")) {
            rangee->addWidget(new Nuancier(palettes.value(QStringLiteral("clair")), corps));
            rangee->addWidget(new Nuancier(palettes.value(QStringLiteral("sombre")), corps));
        } else {
            rangee->addWidget(new Nuancier(palettes.value(cle), corps));
        }
    }
    col->addSpacing(8);
    carteInterrupteur(col, corps, QStringLiteral("Contraste renforcé"),
        QStringLiteral("Textes plus marqués, pour le soleil ou une vue fatiguée"), Pref::contraste.valeur(),
        [](bool v) { Pref::choisirContraste(v); });
    carteInterrupteur(col, corps, QStringLiteral("Animations"),
        QStringLiteral("Glissement entre les écrans et apparition des listes"), Pref::animations.valeur(),
        [](bool v) { Pref::ecrire(QStringLiteral("pref_animations"), v); });

    col->addSpacing(12);
    col->addWidget(ui::texte(ui::Role::Titre, QStringLiteral("Taille du texte"), corps));
    col->addWidget(ui::texte(ui::Role::Note, systeme::reglageTailleTexte(systeme::type()), corps));
    for (const auto &[facteur, libelle] : Pref::tailles()) {
        const double f = facteur;
        auto *rangee = carteRangee(col, corps, [f] { Pref::choisirPolice(f); });
        // The factors are floating point, so they count as equal within a tiny margin and not by
        // ==.
        rangee->addWidget(marque(std::abs(Pref::police.valeur() - facteur) < 1e-9, corps));
        rangee->addWidget(ui::texte(ui::Role::Corps, libelle, corps), 1);
        // The sample at its own factor, whatever the current choice.
        auto *aa = ui::texte(ui::Role::Corps, QStringLiteral("Aa"), corps);
        QFont fa = ui::police(1.0, QFont::DemiBold);
        // The font comes already scaled by the current choice, so that factor is divided out
        // before the row's own is applied: 12 pt at a current 1.2 becomes 10, then 15 for a row of
        // 1.5.
        fa.setPointSizeF(fa.pointSizeF() / Pref::police.valeur() * facteur);
        aa->setFont(fa);
        aa->setObjectName(QStringLiteral("echantillon"));
        rangee->addWidget(aa);
    }

    col->addSpacing(12);
    // The sample takes its colours when it is made, so it follows a new theme only because the
    // whole column is rebuilt.
    auto *apercu = new ui::Carte(corps);
    auto *ca = new QVBoxLayout(apercu);
    ca->setContentsMargins(16, 14, 16, 14);
    ca->setSpacing(6);
    ca->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Aperçu"), apercu, theme::em()));
    ca->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("Épargne du membre n° 12 : 45 000 CDF"), apercu));
    ca->addWidget(ui::texte(
        ui::Role::Corps, QStringLiteral("Crédit restant dû : 120 000 CDF · échéance le 15/12"), apercu, theme::bord()));
    ca->addWidget(ui::texte(ui::Role::Corps, QStringLiteral("À surveiller : remboursement dans 3 jours"), apercu,
        theme::couleurAttention()));
    apercu->setObjectName(QStringLiteral("apercu"));
    col->addWidget(apercu);
    col->addStretch(1);
    // Returns the outer frame that limits the width, not the column itself; the scroll area then
    // owns both.
    return cadre;
}
