#include "settings/ui/elements.h"

#include "base/theme.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>
#include <cmath>

namespace reglages {

namespace {
constexpr int kLargeurLisible = 760;

void arc(QPainter &g, const QRectF &r, double debut, double etendue) { g.drawArc(r, int(debut * 16), int(etendue * 16)); }

void fleche(QPainter &g, QPointF bout, double angleDeg, double l)
{
    const double a = qDegreesToRadians(angleDeg);
    for (double d : {150.0, -150.0}) {
        const double b = a + qDegreesToRadians(d);
        g.drawLine(bout, bout + QPointF(std::cos(b) * l, -std::sin(b) * l));
    }
}

void cadenas(QPainter &g, double t, bool ouvert)
{
    g.drawRoundedRect(QRectF(t * 0.22, t * 0.45, t * 0.56, t * 0.42), t * 0.06, t * 0.06);
    QPainterPath anse;
    const double droite = ouvert ? t * 0.80 : t * 0.66;
    const double gauche = ouvert ? t * 0.48 : t * 0.34;
    anse.moveTo(gauche, t * 0.45);
    anse.lineTo(gauche, t * 0.30);
    anse.arcTo(QRectF(gauche, t * 0.12, droite - gauche, t * 0.34), 180, -180);
    anse.lineTo(droite, ouvert ? t * 0.32 : t * 0.45);
    g.drawPath(anse);
}

void nuage(QPainter &g, double t)
{
    QPainterPath p;
    p.moveTo(t * 0.25, t * 0.72);
    p.arcTo(QRectF(t * 0.08, t * 0.42, t * 0.30, t * 0.30), 270, -180);
    p.arcTo(QRectF(t * 0.26, t * 0.22, t * 0.42, t * 0.42), 160, -150);
    p.arcTo(QRectF(t * 0.62, t * 0.44, t * 0.28, t * 0.28), 90, -180);
    p.closeSubpath();
    g.drawPath(p);
}
} // namespace

QPixmap icone(Icone i, const QColor &c, int taille)
{
    QPixmap p = ui::toile(taille, taille);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const double t = taille;
    QPen stylo(c, qMax(1.5, t / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    g.setPen(stylo);
    g.setBrush(Qt::NoBrush);
    switch (i) {
    case Icone::Personne:
    case Icone::RetirerPersonne:
        g.drawEllipse(QRectF(t * 0.33, t * 0.12, t * 0.30, t * 0.30));
        arc(g, QRectF(t * 0.16, t * 0.50, t * 0.64, t * 0.60), 0, 180);
        if (i == Icone::RetirerPersonne)
            g.drawLine(QPointF(t * 0.70, t * 0.30), QPointF(t * 0.92, t * 0.30));
        break;
    case Icone::Langue:
        g.drawEllipse(QRectF(t * 0.12, t * 0.12, t * 0.76, t * 0.76));
        g.drawEllipse(QRectF(t * 0.32, t * 0.12, t * 0.36, t * 0.76));
        g.drawLine(QPointF(t * 0.12, t * 0.5), QPointF(t * 0.88, t * 0.5));
        break;
    case Icone::CadenasFerme:
    case Icone::CadenasOuvert:
        cadenas(g, t, i == Icone::CadenasOuvert);
        break;
    case Icone::Cloche: {
        QPainterPath b;
        b.moveTo(t * 0.22, t * 0.72);
        b.lineTo(t * 0.28, t * 0.62);
        b.lineTo(t * 0.28, t * 0.42);
        b.arcTo(QRectF(t * 0.28, t * 0.16, t * 0.44, t * 0.44), 180, -180);
        b.lineTo(t * 0.72, t * 0.62);
        b.lineTo(t * 0.78, t * 0.72);
        b.closeSubpath();
        g.drawPath(b);
        g.drawLine(QPointF(t * 0.44, t * 0.84), QPointF(t * 0.56, t * 0.84));
        break;
    }
    case Icone::Synchro:
    case Icone::Rejouer:
        arc(g, QRectF(t * 0.18, t * 0.18, t * 0.64, t * 0.64), 30, 150);
        fleche(g, QPointF(t * 0.18, t * 0.5), 270, t * 0.14);
        if (i == Icone::Synchro) {
            arc(g, QRectF(t * 0.18, t * 0.18, t * 0.64, t * 0.64), 210, 150);
            fleche(g, QPointF(t * 0.82, t * 0.5), 90, t * 0.14);
        } else {
            arc(g, QRectF(t * 0.18, t * 0.18, t * 0.64, t * 0.64), 180, 120);
        }
        break;
    case Icone::Palette:
        g.drawEllipse(QRectF(t * 0.12, t * 0.14, t * 0.76, t * 0.70));
        g.setBrush(c);
        for (const QPointF &o : {QPointF(0.35, 0.36), QPointF(0.55, 0.30), QPointF(0.68, 0.48)})
            g.drawEllipse(QPointF(t * o.x(), t * o.y()), t * 0.05, t * 0.05);
        break;
    case Icone::Admin: {
        QPainterPath s;
        s.moveTo(t * 0.5, t * 0.1);
        s.lineTo(t * 0.84, t * 0.24);
        s.quadTo(t * 0.84, t * 0.72, t * 0.5, t * 0.9);
        s.quadTo(t * 0.16, t * 0.72, t * 0.16, t * 0.24);
        s.closeSubpath();
        g.drawPath(s);
        g.drawLine(QPointF(t * 0.36, t * 0.5), QPointF(t * 0.46, t * 0.6));
        g.drawLine(QPointF(t * 0.46, t * 0.6), QPointF(t * 0.66, t * 0.38));
        break;
    }
    case Icone::Avis: {
        QPainterPath e;
        for (int k = 0; k < 10; ++k) {
            const double r = (k % 2 ? 0.18 : 0.40) * t;
            const double a = qDegreesToRadians(90.0 + k * 36.0);
            const QPointF q(t * 0.5 + std::cos(a) * r, t * 0.53 - std::sin(a) * r);
            k ? e.lineTo(q) : e.moveTo(q);
        }
        e.closeSubpath();
        g.drawPath(e);
        break;
    }
    case Icone::Info:
    case Icone::Erreur:
        g.drawEllipse(QRectF(t * 0.12, t * 0.12, t * 0.76, t * 0.76));
        if (i == Icone::Info) {
            g.drawLine(QPointF(t * 0.5, t * 0.46), QPointF(t * 0.5, t * 0.70));
            g.drawPoint(QPointF(t * 0.5, t * 0.32));
        } else {
            g.drawLine(QPointF(t * 0.5, t * 0.28), QPointF(t * 0.5, t * 0.54));
            g.drawPoint(QPointF(t * 0.5, t * 0.70));
        }
        break;
    case Icone::Assistance:
        arc(g, QRectF(t * 0.18, t * 0.14, t * 0.64, t * 0.64), 0, 180);
        g.drawRoundedRect(QRectF(t * 0.14, t * 0.46, t * 0.14, t * 0.24), t * 0.04, t * 0.04);
        g.drawRoundedRect(QRectF(t * 0.72, t * 0.46, t * 0.14, t * 0.24), t * 0.04, t * 0.04);
        g.drawLine(QPointF(t * 0.79, t * 0.70), QPointF(t * 0.56, t * 0.86));
        break;
    case Icone::Sortie:
        g.drawLine(QPointF(t * 0.40, t * 0.16), QPointF(t * 0.16, t * 0.16));
        g.drawLine(QPointF(t * 0.16, t * 0.16), QPointF(t * 0.16, t * 0.84));
        g.drawLine(QPointF(t * 0.16, t * 0.84), QPointF(t * 0.40, t * 0.84));
        g.drawLine(QPointF(t * 0.38, t * 0.5), QPointF(t * 0.86, t * 0.5));
        fleche(g, QPointF(t * 0.86, t * 0.5), 0, t * 0.16);
        break;
    case Icone::Liste:
        for (double y : {0.28, 0.5, 0.72}) {
            g.drawPoint(QPointF(t * 0.18, t * y));
            g.drawLine(QPointF(t * 0.32, t * y), QPointF(t * 0.84, t * y));
        }
        break;
    case Icone::Nuage:
        nuage(g, t);
        g.drawLine(QPointF(t * 0.38, t * 0.52), QPointF(t * 0.47, t * 0.60));
        g.drawLine(QPointF(t * 0.47, t * 0.60), QPointF(t * 0.63, t * 0.44));
        break;
    case Icone::NuageEnvoi:
        nuage(g, t);
        g.drawLine(QPointF(t * 0.5, t * 0.64), QPointF(t * 0.5, t * 0.40));
        fleche(g, QPointF(t * 0.5, t * 0.40), 90, t * 0.10);
        break;
    case Icone::Horloge:
        g.drawEllipse(QRectF(t * 0.12, t * 0.12, t * 0.76, t * 0.76));
        g.drawLine(QPointF(t * 0.5, t * 0.5), QPointF(t * 0.5, t * 0.28));
        g.drawLine(QPointF(t * 0.5, t * 0.5), QPointF(t * 0.66, t * 0.58));
        break;
    case Icone::Coche:
        g.setPen(Qt::NoPen);
        g.setBrush(c);
        g.drawEllipse(QRectF(t * 0.08, t * 0.08, t * 0.84, t * 0.84));
        g.setPen(QPen(theme::blanc(), qMax(1.5, t / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        g.drawLine(QPointF(t * 0.30, t * 0.52), QPointF(t * 0.44, t * 0.66));
        g.drawLine(QPointF(t * 0.44, t * 0.66), QPointF(t * 0.70, t * 0.38));
        break;
    case Icone::Radio:
        g.drawEllipse(QRectF(t * 0.14, t * 0.14, t * 0.72, t * 0.72));
        break;
    case Icone::Telecharger:
        g.drawLine(QPointF(t * 0.5, t * 0.14), QPointF(t * 0.5, t * 0.66));
        fleche(g, QPointF(t * 0.5, t * 0.66), 270, t * 0.18);
        g.drawLine(QPointF(t * 0.18, t * 0.86), QPointF(t * 0.82, t * 0.86));
        break;
    case Icone::Cle:
        g.drawEllipse(QRectF(t * 0.12, t * 0.34, t * 0.32, t * 0.32));
        g.drawLine(QPointF(t * 0.44, t * 0.5), QPointF(t * 0.88, t * 0.5));
        g.drawLine(QPointF(t * 0.76, t * 0.5), QPointF(t * 0.76, t * 0.66));
        g.drawLine(QPointF(t * 0.64, t * 0.5), QPointF(t * 0.64, t * 0.62));
        break;
    }
    return p;
}

QLabel *avatarIcone(Icone i, const QColor &couleur, const QColor &fond, QWidget *parent, int diametre)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(diametre, diametre);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(icone(i, couleur, diametre * 11 / 20));
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(ui::css(fond)).arg(diametre / 2));
    return l;
}

// --- Page -------------------------------------------------------------------------------

PageReglage::PageReglage(const QString &titre, QWidget *parent) : ui::PageDefilante(titre, parent, kLargeurLisible)
{
    corps()->setContentsMargins(24, 16, 24, 24);
    corps()->setSpacing(8);
    // Escape goes back, as the bar's back button does (ignored on a root page).
    auto *retour = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    retour->setContext(Qt::WidgetWithChildrenShortcut);
    connect(retour, &QShortcut::activated, this, [this] { fermer(); });
}

void PageReglage::demarrer() { reconstruire(); }

void PageReglage::reconstruire()
{
    // The scroll position survives a rebuild (a switch flipped far down the page).
    const int position = defilement()->verticalScrollBar()->value();
    // The old content leaves the page at once but is deleted later: a switch
    // of it may be the one calling.
    while (QLayoutItem *item = corps()->takeAt(0))
        delete item;
    for (QWidget *ancien : contenu()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        ancien->hide();
        ancien->setParent(nullptr);
        ancien->deleteLater();
    }
    construire();
    corps()->addStretch(1);
    defilement()->verticalScrollBar()->setValue(position);
}

// --- Rows ---------------------------------------------------------------------------------

Rangee::Rangee(QWidget *avant, const QString &titre, const QString &sousTitre, bool chevron, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(titre);
    setAccessibleName(titre);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *r = new QHBoxLayout(this);
    r->setContentsMargins(12, 8, 12, 8);
    r->setSpacing(14);
    if (avant) {
        avant->setParent(this);
        avant->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(avant, 0, Qt::AlignVCenter);
    }
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    m_titre = new QLabel(titre, this);
    m_titre->setWordWrap(true);
    m_titre->setFont(ui::police(1.0, QFont::Medium));
    ui::teinter(m_titre, theme::texte());
    m_titre->setAttribute(Qt::WA_TransparentForMouseEvents);
    textes->addWidget(m_titre);
    if (!sousTitre.isEmpty()) {
        m_sousTitre = new QLabel(sousTitre, this);
        m_sousTitre->setWordWrap(true);
        m_sousTitre->setFont(ui::police(0.86));
        ui::teinter(m_sousTitre, theme::gris());
        m_sousTitre->setAttribute(Qt::WA_TransparentForMouseEvents);
        textes->addWidget(m_sousTitre);
    }
    r->addLayout(textes, 1);
    if (chevron) {
        auto *c = new QLabel(QStringLiteral("›"), this);
        c->setFont(ui::police(1.5));
        ui::teinter(c, theme::gris());
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
        r->addWidget(c, 0, Qt::AlignVCenter);
    }
}

void Rangee::definirActive(bool active)
{
    m_active = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
}

QSize Rangee::sizeHint() const { return layout()->sizeHint(); }
QSize Rangee::minimumSizeHint() const { return layout()->minimumSize(); }

void Rangee::paintEvent(QPaintEvent *)
{
    if (!m_active)
        return;
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown() || hasFocus()) {
        QColor fond = theme::couleurDoux();
        fond.setAlpha(isDown() ? 200 : 120);
        g.setPen(hasFocus() ? QPen(theme::em(), 1.5) : Qt::NoPen);
        g.setBrush(fond);
        g.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
}

void Rangee::keyPressEvent(QKeyEvent *e)
{
    if (m_active && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

Rangee *rangee(QVBoxLayout *colonne, QWidget *parent, QWidget *avant, const QString &titre, const QString &sousTitre,
               std::function<void()> action, bool chevron)
{
    auto *r = new Rangee(avant, titre, sousTitre, chevron, parent);
    if (action)
        QObject::connect(r, &QAbstractButton::clicked, r, [action = std::move(action)] { action(); });
    else
        r->definirActive(false);
    colonne->addWidget(r);
    return r;
}

QLabel *entete(QVBoxLayout *colonne, QWidget *parent, const QString &texte, const QColor &couleur)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    l->setFont(ui::police(1.05, QFont::DemiBold));
    ui::teinter(l, couleur.isValid() ? couleur : theme::texte());
    colonne->addSpacing(8);
    colonne->addWidget(l);
    return l;
}

QLabel *note(QVBoxLayout *colonne, QWidget *parent, const QString &texte)
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    l->setFont(ui::police(0.86));
    ui::teinter(l, theme::gris());
    colonne->addWidget(l);
    return l;
}

void separateur(QVBoxLayout *colonne, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFixedHeight(1);
    f->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ui::css(theme::gris().lighter(160))));
    colonne->addSpacing(6);
    colonne->addWidget(f);
    colonne->addSpacing(6);
}

ui::Interrupteur *rangeeInterrupteur(QVBoxLayout *colonne, QWidget *parent, const QString &titre,
                                     const QString &sousTitre, bool valeur, std::function<void(bool)> changer)
{
    auto *ligne = new QWidget(parent);
    auto *r = new QHBoxLayout(ligne);
    r->setContentsMargins(12, 4, 12, 4);
    r->setSpacing(14);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *t = new QLabel(titre, ligne);
    t->setWordWrap(true);
    ui::teinter(t, theme::texte());
    textes->addWidget(t);
    if (!sousTitre.isEmpty()) {
        auto *s = new QLabel(sousTitre, ligne);
        s->setWordWrap(true);
        s->setFont(ui::police(0.86));
        ui::teinter(s, theme::gris());
        textes->addWidget(s);
    }
    r->addLayout(textes, 1);
    auto *inter = new ui::Interrupteur(ligne);
    inter->setChecked(valeur);
    inter->setAccessibleName(titre);
    inter->setText(titre);
    inter->setFocusPolicy(Qt::StrongFocus);
    r->addWidget(inter, 0, Qt::AlignVCenter);
    QObject::connect(inter, &QAbstractButton::toggled, inter, [changer = std::move(changer)](bool v) { changer(v); });
    colonne->addWidget(ligne);
    return inter;
}

void revenirAuDebut(QWidget *depuis)
{
    ui::Navigateur *nav = ui::Navigateur::de(depuis);
    if (!nav)
        return;
    while (nav->profondeur() > 1) {
        ui::Page *haut = nav->courante();
        const int avant = nav->profondeur();
        if (!haut)
            break;
        haut->fermer();
        if (nav->profondeur() == avant)
            break; // a page that refuses to close (root) ends it
    }
}

} // namespace reglages
