#include "platform/ui/controles.h"
#include "base/theme.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"

#include <QGuiApplication>

#include <QButtonGroup>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStyle>
#include <QVariantAnimation>

namespace ui {

QPixmap toile(int largeur, int hauteur)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap p(QSize(largeur, hauteur) * ratio);
    p.setDevicePixelRatio(ratio);
    p.fill(Qt::transparent);
    return p;
}

void vider(QWidget *w)
{
    qDeleteAll(w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    delete w->layout();
}

QIcon icone(Icone i, const QColor &c, int taille)
{
    QPixmap pm(taille * 2, taille * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = taille / 24.0; // drawn on a 24-unit grid
    p.scale(u, u);
    QPen stylo(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stylo);
    p.setBrush(Qt::NoBrush);
    switch (i) {
    case Icone::Retour:
        p.drawLine(QPointF(20, 12), QPointF(4, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 5), QPointF(4, 12), QPointF(11, 19)}));
        break;
    case Icone::Actualiser: {
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 300 * 16);
        p.drawPolyline(QPolygonF({QPointF(14, 2.5), QPointF(17.5, 5.2), QPointF(14, 8.5)}));
        break;
    }
    case Icone::Cadenas:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
        p.drawArc(QRectF(8, 3, 8, 12), 0, 180 * 16);
        p.drawLine(QPointF(8, 9), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 9), QPointF(16, 10.5));
        p.drawLine(QPointF(12, 14.5), QPointF(12, 17));
        break;
    case Icone::Effacer: {
        QPainterPath chemin;
        chemin.moveTo(8, 5);
        chemin.lineTo(21, 5);
        chemin.lineTo(21, 19);
        chemin.lineTo(8, 19);
        chemin.lineTo(2, 12);
        chemin.closeSubpath();
        p.drawPath(chemin);
        p.drawLine(QPointF(11, 9), QPointF(17, 15));
        p.drawLine(QPointF(17, 9), QPointF(11, 15));
        break;
    }
    case Icone::Coche:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    case Icone::Imprimante:
        p.drawRect(QRectF(7, 3, 10, 5));
        p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
        p.drawRect(QRectF(7, 14, 10, 7));
        p.drawLine(QPointF(9.5, 17), QPointF(14.5, 17));
        break;
    case Icone::FichierPdf: {
        QPainterPath page;
        page.moveTo(5, 2.5);
        page.lineTo(14, 2.5);
        page.lineTo(19, 7.5);
        page.lineTo(19, 21.5);
        page.lineTo(5, 21.5);
        page.closeSubpath();
        p.drawPath(page);
        p.drawPolyline(QPolygonF({QPointF(14, 2.5), QPointF(14, 7.5), QPointF(19, 7.5)}));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(8.5, 15.5), QPointF(15.5, 15.5));
        p.drawLine(QPointF(8.5, 19), QPointF(12.5, 19));
        break;
    }
    case Icone::Tableau:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.drawLine(QPointF(3, 9.5), QPointF(21, 9.5));
        p.drawLine(QPointF(3, 14.75), QPointF(21, 14.75));
        p.drawLine(QPointF(9, 4), QPointF(9, 20));
        break;
    case Icone::Sms: {
        QPainterPath bulle;
        bulle.addRoundedRect(QRectF(3, 4, 18, 13), 3, 3);
        p.drawPath(bulle);
        p.drawPolyline(QPolygonF({QPointF(7, 17), QPointF(7, 21), QPointF(11.5, 17)}));
        p.drawLine(QPointF(7.5, 9), QPointF(16.5, 9));
        p.drawLine(QPointF(7.5, 12.5), QPointF(13.5, 12.5));
        break;
    }
    case Icone::Courriel:
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3.5, 6.5), QPointF(12, 13), QPointF(20.5, 6.5)}));
        break;
    case Icone::CourrielLu:
        p.drawPolyline(QPolygonF({QPointF(3, 10), QPointF(3, 20), QPointF(21, 20), QPointF(21, 10), QPointF(12, 3.5),
                                  QPointF(3, 10), QPointF(12, 15.5), QPointF(21, 10)}));
        break;
    case Icone::Copier:
        p.drawRoundedRect(QRectF(8, 8, 13, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(16, 3), QPointF(3, 3), QPointF(3, 16), QPointF(8, 16)}));
        break;
    case Icone::Remise:
        // Two hands meeting.
        p.drawPolyline(QPolygonF({QPointF(2, 10), QPointF(6, 8), QPointF(10, 9), QPointF(14, 7), QPointF(18, 8),
                                  QPointF(22, 10)}));
        p.drawPolyline(QPolygonF({QPointF(2, 15), QPointF(6, 16), QPointF(10, 18.5), QPointF(12.5, 17),
                                  QPointF(9, 13), QPointF(12, 11), QPointF(17, 14), QPointF(22, 14)}));
        break;
    case Icone::Recherche:
        p.drawEllipse(QRectF(4, 4, 12, 12));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    }
    p.end();
    return QIcon(pm);
}

// Cards -----------------------------------------------------------------

Carte::Carte(QWidget *parent) : QFrame(parent)
{
    setProperty("classe", QStringLiteral("carte"));
    setAttribute(Qt::WA_StyledBackground, true);
}

void Carte::definirCliquable(bool oui)
{
    m_cliquable = oui;
    setCursor(oui ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Carte::definirSurlignee(bool oui)
{
    setProperty("surligne", oui);
    style()->unpolish(this);
    style()->polish(this);
}

void Carte::mouseReleaseEvent(QMouseEvent *e)
{
    QFrame::mouseReleaseEvent(e);
    if (m_cliquable && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit touchee();
}

// Buttons and chips -------------------------------------------------------

BoutonPlein::BoutonPlein(const QString &texte, QWidget *parent) : QPushButton(texte, parent)
{
    setProperty("classe", QStringLiteral("plein"));
    setCursor(Qt::PointingHandCursor);
}

BoutonTexte::BoutonTexte(const QString &texte, QWidget *parent) : QPushButton(texte, parent)
{
    setProperty("classe", QStringLiteral("texte"));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
}

Puce::Puce(const QString &texte, Genre genre, QWidget *parent) : QPushButton(texte, parent), m_texte(texte), m_genre(genre)
{
    setProperty("classe", QStringLiteral("puce"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::toggled, this, &Puce::actualiserMarque);
}

QSize Puce::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    QFont gras = font();
    gras.setWeight(QFont::DemiBold);
    const int enPlus = QFontMetrics(gras).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text());
    s.rwidth() += std::max(0, enPlus) + 2;
    return s;
}

void Puce::actualiserMarque(bool choisie)
{
    if (m_genre == Filtre)
        setIcon(choisie ? icone(Icone::Coche, theme::texte(), 18) : QIcon());
}

BoutonFlottant::BoutonFlottant(const QString &texte, QWidget *parent) : QPushButton(texte, parent)
{
    setProperty("classe", QStringLiteral("fab"));
    setCursor(Qt::PointingHandCursor);
    parent->installEventFilter(this);
    placer();
}

bool BoutonFlottant::eventFilter(QObject *o, QEvent *e)
{
    if (o == parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
        placer();
    return QPushButton::eventFilter(o, e);
}

void BoutonFlottant::placer()
{
    adjustSize();
    if (QWidget *p = parentWidget())
        move(p->width() - width() - 16, p->height() - height() - 16);
    raise();
}

// Bottom navigation -------------------------------------------------------

NavigationBas::NavigationBas(QWidget *parent) : QWidget(parent)
{
    setProperty("classe", QStringLiteral("navbas"));
    setAttribute(Qt::WA_StyledBackground, true);
    m_rangee = new QHBoxLayout(this);
    m_rangee->setContentsMargins(8, 8, 8, 8);
    m_groupe = new QButtonGroup(this);
    m_groupe->setExclusive(true);
    connect(m_groupe, &QButtonGroup::idClicked, this, &NavigationBas::choisi);
}

void NavigationBas::ajouter(const QString &libelle, const QIcon &icone)
{
    auto *b = new QToolButton(this);
    b->setProperty("classe", QStringLiteral("navbas"));
    b->setText(libelle);
    b->setIcon(icone);
    b->setToolButtonStyle(icone.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const int id = int(m_groupe->buttons().size());
    m_groupe->addButton(b, id);
    m_rangee->addWidget(b);
    if (id == 0)
        b->setChecked(true);
}

void NavigationBas::choisir(int index)
{
    if (auto *b = m_groupe->button(index))
        b->setChecked(true);
}

int NavigationBas::courant() const { return m_groupe->checkedId(); }

// App bar ------------------------------------------------------------------

BarreApp::BarreApp(const QString &titre, QWidget *parent) : QWidget(parent)
{
    setProperty("classe", QStringLiteral("barreapp"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(8, 8, 8, 8);
    l->setSpacing(4);
    m_retour = new QToolButton(this);
    m_retour->setIcon(icone(Icone::Retour, Qt::white));
    m_retour->setIconSize({24, 24});
    m_retour->setToolTip(QStringLiteral("Retour"));
    m_retour->hide();
    connect(m_retour, &QToolButton::clicked, this, [this] {
        for (QWidget *p = parentWidget(); p; p = p->parentWidget())
            if (auto *page = qobject_cast<Page *>(p)) {
                page->fermer();
                return;
            }
    });
    m_titre = new QLabel(titre, this);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(0);
    l->addWidget(m_retour);
    l->addSpacing(8);
    l->addWidget(m_titre, 1);
    l->addLayout(m_actions);
    setMinimumHeight(56);
}

void BarreApp::definirTitre(const QString &titre) { m_titre->setText(titre); }
QString BarreApp::titre() const { return m_titre->text(); }

QToolButton *BarreApp::ajouterAction(const QIcon &ic, const QString &infobulle, std::function<void()> action)
{
    auto *b = new QToolButton(this);
    b->setIcon(ic);
    b->setIconSize({24, 24});
    b->setToolTip(infobulle);
    connect(b, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
    m_actions->addWidget(b);
    return b;
}

QToolButton *BarreApp::ajouterActualisation(std::function<void()> action)
{
    QToolButton *b = ajouterAction(icone(Icone::Actualiser, Qt::white), QStringLiteral("Actualiser (F5)"), action);
    // F5 anywhere on the page holding the bar.
    QWidget *portee = parentWidget() ? parentWidget() : this;
    auto *raccourci = new QShortcut(QKeySequence(Qt::Key_F5), portee);
    raccourci->setContext(Qt::WidgetWithChildrenShortcut);
    connect(raccourci, &QShortcut::activated, b, &QToolButton::click);
    return b;
}

void BarreApp::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A back button only for a page that the stack can close.
    Page *page = nullptr;
    for (QWidget *p = parentWidget(); p && !page; p = p->parentWidget())
        page = qobject_cast<Page *>(p);
    Navigateur *n = page ? page->navigateur() : nullptr;
    m_retour->setVisible(n && n->profondeur() > 1 && n->courante() == page);
}

// Switch ---------------------------------------------------------------------

Interrupteur::Interrupteur(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Interrupteur::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF piste = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double r = piste.height() / 2;
    const bool oui = isChecked();
    p.setPen(oui ? Qt::NoPen : QPen(theme::gris(), 2));
    p.setBrush(oui ? theme::em() : theme::couleurDoux());
    p.drawRoundedRect(piste.adjusted(1, 1, -1, -1), r - 1, r - 1);
    const double d = oui ? piste.height() - 8 : piste.height() - 14;
    const QPointF centre(oui ? piste.right() - r : piste.left() + r, piste.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(oui ? QColor(Qt::white) : theme::gris());
    p.drawEllipse(centre, d / 2, d / 2);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(theme::em(), 1, Qt::DotLine));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
}

// Entrance of list items --------------------------------------------------------

Apparition::Apparition(QWidget *enfant, int index, QWidget *parent) : QWidget(parent), m_enfant(enfant), m_index(index)
{
    enfant->setParent(this);
    enfant->installEventFilter(this);
    setSizePolicy(enfant->sizePolicy());
}

bool Apparition::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_enfant && e->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(o, e);
}

QVariantAnimation *Apparition::animation() const { return m_animation; }

QSize Apparition::sizeHint() const { return m_enfant->sizeHint(); }
QSize Apparition::minimumSizeHint() const { return m_enfant->minimumSizeHint(); }
bool Apparition::hasHeightForWidth() const { return m_enfant->hasHeightForWidth(); }
int Apparition::heightForWidth(int w) const { return m_enfant->heightForWidth(w); }

void Apparition::poser(double t)
{
    m_t = t;
    m_enfant->setGeometry(0, int((1.0 - t) * 18.0), width(), height());
    if (auto *e = qobject_cast<QGraphicsOpacityEffect *>(m_enfant->graphicsEffect()))
        e->setOpacity(t);
}

void Apparition::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    poser(m_t);
}

void Apparition::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_lancee)
        return;
    m_lancee = true;
    if (!animationsActives())
        return;
    m_enfant->setGraphicsEffect(new QGraphicsOpacityEffect(m_enfant));
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(theme::dureeApparition(m_index));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { poser(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_enfant->setGraphicsEffect(nullptr);
        m_animation->deleteLater();
        m_animation = nullptr;
        poser(1.0);
    });
    poser(0.0);
    m_animation->start();
}

} // namespace ui
