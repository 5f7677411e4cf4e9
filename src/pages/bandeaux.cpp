/*
 * Draws the bands around the pages. The two banners listen to shared notifiers; their actualiser()
 * rereads the current state, sets the text and shows or hides the frame, and the constructor calls
 * it once so that the first state needs no signal. The footer holds no label: it keeps its line in
 * m_texte, measures it for the layout and paints it itself.
 */
#include "pages/bandeaux.h"
#include "platform/ui/controles.h"

#include "base/contact.h"
#include "core/horsligne.h"
#include "core/miseajour.h"
#include "platform/preferences_app.h"
#include "base/theme.h"
#include "platform/ui/liens.h"
#include "platform/ui/style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
// The update banner keeps the same blue in every palette.
const QColor kBleuMiseAJour(0x1F, 0x5F, 0xA8);

} // namespace

// --- Update banner ------------------------------------------------------------

BandeauMiseAJour::BandeauMiseAJour(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("bandeauMiseAJour"));
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    auto *rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(16, 10, 16, 10);
    rangee->setSpacing(12);
    m_icone = new QLabel(this);
    m_icone->setPixmap(ui::imageIcone(QStringLiteral("system_update"), Qt::white, 24));
    m_icone->setStyleSheet(QStringLiteral("background: transparent;"));
    m_texte = new QLabel(this);
    m_texte->setWordWrap(true);
    m_texte->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    rangee->addWidget(m_icone, 0, Qt::AlignTop);
    rangee->addWidget(m_texte, 1);
    // Selected by object name so that the blue applies to this frame alone: a QLabel is a QFrame
    // too and would match a plain type selector.
    setStyleSheet(QStringLiteral("QFrame#bandeauMiseAJour { background: %1; }").arg(kBleuMiseAJour.name()));
    connect(&MiseAJour::info, &NotifieBase::change, this, &BandeauMiseAJour::actualiser);
    actualiser();
}

QString BandeauMiseAJour::texte() const
{
    // isHidden() tells whether the banner itself was hidden, not whether it is on screen: the text
    // is given even while the parent window is not shown yet.
    return isHidden() ? QString() : m_texte->text();
}

void BandeauMiseAJour::actualiser()
{
    const bool montre = MiseAJour::disponible();
    m_texte->setText(montre ? MiseAJour::texte() : QString());
    setVisible(montre);
}

void BandeauMiseAJour::mouseReleaseEvent(QMouseEvent *e)
{
    // As with a button, the click counts on release and inside the banner: a press dragged outside
    // opens nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && MiseAJour::disponible())
        liens::ouvrir(MiseAJour::lien());
    QFrame::mouseReleaseEvent(e);
}

// --- Sync banner -----------------------------------------------------------------

BandeauSync::BandeauSync(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("bandeauSync"));
    auto *rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(16, 8, 16, 8);
    m_texte = new QLabel(this);
    m_texte->setAlignment(Qt::AlignCenter);
    m_texte->setWordWrap(true);
    rangee->addWidget(m_texte);
    // Either count can change the text, the colours or the visibility, so both are followed.
    connect(&Local::enAttente(), &Notifieur::change, this, &BandeauSync::actualiser);
    connect(&Local::echecs(), &Notifieur::change, this, &BandeauSync::actualiser);
    actualiser();
}

QString BandeauSync::texte() const
{
    return isHidden() ? QString() : m_texte->text();
}

void BandeauSync::actualiser()
{
    const int attente = Local::enAttente().valeur();
    const int refusees = Local::echecs().valeur();
    if (attente == 0 && refusees == 0) {
        m_texte->clear();
        hide();
        return;
    }
    QColor fond, encre;
    // Refusals come before waiting operations: with 3 pending and 1 refused, only the 1 refused is
    // told.
    if (refusees >= 1) {
        m_texte->setText(QString::number(refusees)
            + QStringLiteral(" opération(s) refusée(s) par le serveur. Contacte le support."));
        fond = theme::bord();
        encre = theme::encreSurFond(theme::blanc(), fond);
    } else {
        m_texte->setText(QString::number(attente) + QStringLiteral(" opération(s) en attente de synchronisation"));
        fond = theme::dore();
        // The palette's text is light on a dark palette: on the gold it is
        // taken dark.
        encre = theme::encreSurFond(theme::texte(), fond);
    }
    // Set again only when it changes: each setting restyles the banner,
    // and the count changes at every batch of a long import.
    const QString style = QStringLiteral("QFrame#bandeauSync { background: %1; } QFrame#bandeauSync QLabel { color: %2;"
                                         " background: transparent; }")
                              .arg(ui::css(fond), ui::css(encre));
    if (styleSheet() != style)
        setStyleSheet(style);
    show();
}

// --- Fixed footer -------------------------------------------------------------------

PiedFixe::PiedFixe(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("piedFixe"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The preference is the divisor in policeLigne(), so a change means measuring and painting the
    // line again.
    connect(&Pref::police, &NotifieBase::change, this, &PiedFixe::actualiser);
    actualiser();
}

QString PiedFixe::ligne()
{
    QString t = QStringLiteral("Nuvra v") + QString::fromLatin1(MiseAJour::version) + QStringLiteral(" · Velmor");
    const QString contact = contact::contactLigne();
    // The separator is added with the contact, so an empty contact leaves no dot at the end of the
    // line.
    if (!contact.isEmpty())
        t += QStringLiteral(" · ") + contact;
    return t;
}

QFont PiedFixe::policeLigne() const
{
    // The application font carries the text-size preference; the footer
    // undoes it so that only the system's own scale applies.
    const double facteur = Pref::police.valeur() > 0 ? Pref::police.valeur() : 1.0;
    // With a preference of 1.25 the size asked is 0.8 / 1.25 = 0.64, which the enlarged
    // application font brings back to 0.8. A preference of zero or less counts as 1, so the
    // division is always defined.
    return ui::police(0.8 / facteur);
}

void PiedFixe::actualiser()
{
    // The text comes first: the layout, told by updateGeometry(), asks for a sizeHint() measured
    // on m_texte. update() repaints even when the size stays the same.
    m_texte = ligne();
    updateGeometry();
    update();
}

QSize PiedFixe::sizeHint() const
{
    const QFontMetrics m(policeLigne());
    return {m.horizontalAdvance(m_texte) + 24, m.height() + 10};
}

QSize PiedFixe::minimumSizeHint() const
{
    // No minimum width, so a long contact line never keeps the window from narrowing; paintEvent
    // shrinks the text instead. The height stays that of the full-size line.
    return {0, sizeHint().height()};
}

void PiedFixe::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.fillRect(rect(), theme::couleurDoux());
    g.setPen(QPen(theme::couleurBordure(), 1));
    g.drawLine(0, 0, width(), 0);
    // One line, scaled down as a whole when the window is narrower.
    QFont f = policeLigne();
    const QFontMetrics m(f);
    const int largeur = m.horizontalAdvance(m_texte);
    // The 16 pixels are the two margins of 8 left around the text when it is drawn below.
    const int place = width() - 16;
    // A line of 400 pixels in a footer 316 wide has 300 of room, so a font of 8 points becomes 6.
    // The tests above zero keep the division defined and the point size positive.
    if (largeur > place && largeur > 0 && place > 0)
        f.setPointSizeF(f.pointSizeF() * place / largeur);
    g.setFont(f);
    g.setPen(theme::gris());
    g.drawText(rect().adjusted(8, 1, -8, 0), Qt::AlignCenter, m_texte);
}
