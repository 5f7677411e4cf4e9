#include "platform/ui/controles.h"
#include "base/extrait.h"
#include "base/theme.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"

#include <QLayout>
#include <QProgressBar>
#include <QGuiApplication>

#include <QButtonGroup>
#include <QEasingCurve>
#include <QEvent>
#include <QFile>
#include <QGlyphRun>
#include <QHash>
#include <QKeyEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QResource>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QVariantAnimation>

#include <algorithm>
#include <optional>
#include <vector>

// Outside any namespace, as the resource initialiser requires.
static void initialiserIcones()
{
    Q_INIT_RESOURCE(icones);
}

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
    // A dialog or menu opened over the section is its child too, but not
    // part of what is rebuilt: deleting it would pull it from under the
    // person typing in it (and from the coroutine waiting for its answer).
    // It goes with the section itself.
    for (QWidget *enfant : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!enfant->isWindow())
            delete enfant;
    delete w->layout();
}

void viderPlusTard(QLayout *l)
{
    while (QLayoutItem *i = l->takeAt(0)) {
        if (QWidget *w = i->widget()) {
            w->hide();
            w->deleteLater();
            delete i;
        } else if (QLayout *sous = i->layout()) {
            viderPlusTard(sous);
            delete sous;
        } else {
            delete i;
        }
    }
}

namespace {

// The bytes of a resource file without a copy when it is stored as it is
// (the icon files are, see icones.qrc): a view into the program's own
// mapped image, of which only the pages read are ever loaded. A compressed
// one is unpacked.
QByteArray octetsRessource(const QString &chemin)
{
    const QResource r(chemin);
    if (!r.isValid())
        return {};
    if (r.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(r.data()), qsizetype(r.size()));
    return r.uncompressedData();
}

// The icon font and its names, read where the resources lie: the first page
// drawn with an icon pays neither a copy of the font nor a table of the two
// thousand names. The icons are drawn glyph by glyph from the font's bytes:
// the font is never added to the system's list of fonts (which reads every
// one of its glyphs, a few milliseconds at start), nor matched or shaped as
// text.
struct PoliceIcones
{
    QByteArray police;
    QByteArray codes; // the "name code" lines, sorted by name
    std::vector<std::pair<QLatin1StringView, char32_t>> points;
    mutable QHash<int, QRawFont> tailles; // by pixel size

    PoliceIcones()
    {
        initialiserRessources();
        police = octetsRessource(QStringLiteral(":/icones/MaterialIcons-Regular.ttf"));
        codes = octetsRessource(QStringLiteral(":/icones/codepoints"));
        points.reserve(size_t(codes.count('\n')) + 1);
        for (qsizetype debut = 0; debut < codes.size();) {
            qsizetype fin = codes.indexOf('\n', debut);
            if (fin < 0)
                fin = codes.size();
            const QByteArrayView ligne = QByteArrayView(codes).sliced(debut, fin - debut).trimmed();
            debut = fin + 1;
            const qsizetype espace = ligne.indexOf(' ');
            if (espace <= 0)
                continue;
            bool ok = false;
            const uint point = ligne.sliced(espace + 1).toUInt(&ok, 16);
            if (ok)
                points.emplace_back(QLatin1StringView(ligne.first(espace)), char32_t(point));
        }
        if (!std::is_sorted(points.begin(), points.end(), plusPetit))
            std::sort(points.begin(), points.end(), plusPetit);
    }
    static bool plusPetit(
        const std::pair<QLatin1StringView, char32_t> &a, const std::pair<QLatin1StringView, char32_t> &b)
    {
        return a.first < b.first;
    }
    // The code of the icon named nom, or nullopt.
    std::optional<char32_t> point(const QString &nom) const
    {
        const auto it = std::lower_bound(
            points.begin(), points.end(), nom, [](const std::pair<QLatin1StringView, char32_t> &p, const QString &n) {
                return QString::compare(p.first, n, Qt::CaseSensitive) < 0;
            });
        if (it == points.end() || QString::compare(it->first, nom, Qt::CaseSensitive) != 0)
            return std::nullopt;
        return it->second;
    }
    // The font at that pixel size, hinted as the system's fonts are by
    // default (lightly, vertically).
    const QRawFont &aTaille(int pixels) const
    {
        auto it = tailles.constFind(pixels);
        if (it == tailles.constEnd())
            it = tailles.insert(pixels, QRawFont(police, pixels, QFont::PreferVerticalHinting));
        return *it;
    }
    static void initialiserRessources();
    static const PoliceIcones &instance()
    {
        static const PoliceIcones p;
        return p;
    }
};

} // namespace

void PoliceIcones::initialiserRessources()
{
    ::initialiserIcones();
}

bool iconeConnue(const QString &nom)
{
    return PoliceIcones::instance().point(nom).has_value();
}

QPixmap imageIcone(const QString &nom, const QColor &c, int taille)
{
    const PoliceIcones &p = PoliceIcones::instance();
    const std::optional<char32_t> point = p.point(nom);
    if (!point || taille <= 0)
        return {};
    const QRawFont &f = p.aTaille(taille);
    const QList<quint32> glyphes =
        f.isValid() ? f.glyphIndexesForString(QString::fromUcs4(&*point, 1)) : QList<quint32>();
    if (glyphes.size() != 1 || glyphes.constFirst() == 0)
        return {};
    // Drawn at twice the size so that it stays sharp on high-density screens.
    QPixmap pm(taille * 2, taille * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter g(&pm);
    g.setRenderHint(QPainter::TextAntialiasing);
    g.setPen(c);
    // In the middle of its square, as a line of text is centred in a box:
    // its advance across, its ascent and descent down.
    QGlyphRun glyphe;
    glyphe.setRawFont(f);
    glyphe.setGlyphIndexes(glyphes);
    glyphe.setPositions({QPointF()});
    const qreal avance = f.advancesForGlyphIndexes(glyphes).constFirst().x();
    g.drawGlyphRun(QPointF((taille - avance) / 2, (taille - f.ascent() - f.descent()) / 2 + f.ascent()), glyphe);
    return pm;
}

QIcon icone(const QString &nom, const QColor &c, int taille)
{
    const QPixmap pm = imageIcone(nom, c, taille);
    return pm.isNull() ? QIcon() : QIcon(pm);
}

QString nomIcone(Icone i)
{
    switch (i) {
    case Icone::Retour: return QStringLiteral("arrow_back");
    case Icone::Actualiser: return QStringLiteral("refresh");
    case Icone::Cadenas: return QStringLiteral("lock");
    case Icone::Effacer: return QStringLiteral("backspace");
    case Icone::Coche: return QStringLiteral("check");
    case Icone::Imprimante: return QStringLiteral("print");
    case Icone::FichierPdf: return QStringLiteral("picture_as_pdf");
    case Icone::Tableau: return QStringLiteral("table_chart");
    case Icone::Sms: return QStringLiteral("sms");
    case Icone::Courriel: return QStringLiteral("email");
    case Icone::CourrielLu: return QStringLiteral("drafts");
    case Icone::Copier: return QStringLiteral("content_copy");
    case Icone::Remise: return QStringLiteral("handshake");
    case Icone::Recherche: return QStringLiteral("search");
    case Icone::Personne: return QStringLiteral("person");
    case Icone::Langue: return QStringLiteral("language");
    case Icone::CadenasOuvert: return QStringLiteral("lock_open");
    case Icone::Cloche: return QStringLiteral("notifications");
    case Icone::Synchro: return QStringLiteral("sync");
    case Icone::Palette: return QStringLiteral("palette");
    case Icone::Admin: return QStringLiteral("admin_panel_settings");
    case Icone::Avis: return QStringLiteral("rate_review");
    case Icone::Info: return QStringLiteral("info");
    case Icone::Assistance: return QStringLiteral("support_agent");
    case Icone::Sortie: return QStringLiteral("logout");
    case Icone::RetirerPersonne: return QStringLiteral("person_remove");
    case Icone::Liste: return QStringLiteral("list");
    case Icone::Nuage: return QStringLiteral("cloud");
    case Icone::NuageEnvoi: return QStringLiteral("cloud_upload");
    case Icone::Erreur: return QStringLiteral("error_outline");
    case Icone::Horloge: return QStringLiteral("schedule");
    case Icone::CocheCercle: return QStringLiteral("check_circle");
    case Icone::Radio: return QStringLiteral("radio_button_unchecked");
    case Icone::Telecharger: return QStringLiteral("download");
    case Icone::Rejouer: return QStringLiteral("replay");
    case Icone::Cle: return QStringLiteral("vpn_key");
    }
    return {};
}

QIcon icone(Icone i, const QColor &c, int taille)
{
    return icone(nomIcone(i), c, taille);
}

QPixmap imageIcone(Icone i, const QColor &c, int taille)
{
    return imageIcone(nomIcone(i), c, taille);
}

void definirPropriete(QWidget *w, const char *nom, const QVariant &valeur)
{
    w->setProperty(nom, valeur);
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

QWidget *colonneLisible(QWidget *contenu, int largeurMax, QWidget *parent)
{
    auto *cadre = new QWidget(parent);
    auto *rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(0);
    contenu->setParent(cadre);
    contenu->setMaximumWidth(largeurMax);
    // The column takes the width first; past its maximum, the margins share
    // the rest and keep it centred.
    rangee->addStretch(1);
    rangee->addWidget(contenu, 1000);
    rangee->addStretch(1);
    return cadre;
}

QProgressBar *barreOccupee(QWidget *parent, const QString &nom)
{
    auto *barre = new QProgressBar(parent);
    barre->setObjectName(nom);
    barre->setRange(0, 0);
    barre->setMaximumHeight(4);
    barre->setTextVisible(false);
    return barre;
}

bool toucheActivation(const QKeyEvent *e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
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
    setFocusPolicy(oui ? Qt::StrongFocus : Qt::NoFocus);
}

void Carte::keyPressEvent(QKeyEvent *e)
{
    if (m_cliquable && toucheActivation(e)) {
        emit touchee();
        return;
    }
    QFrame::keyPressEvent(e);
}

void Carte::definirSurlignee(bool oui)
{
    setProperty("surligne", oui);
    style()->unpolish(this);
    style()->polish(this);
}

// The keyboard's ring over whatever border the card's own sheet gives it (a
// chosen type, a coloured row): a card styled by hand still shows the focus.
void Carte::paintEvent(QPaintEvent *e)
{
    QFrame::paintEvent(e);
    if (!m_cliquable || !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::em(), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

// A long word (a name typed without a space, a pasted link) breaks inside
// the card rather than widening it past the window: every wrapped plain
// label the card holds, whichever page wrote its text. A text the person
// may select (a link to copy) is left as written: the invisible breaks
// would go along in the copy and spoil it.
void Carte::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    for (QLabel *l : findChildren<QLabel *>()) {
        if (!l->wordWrap() || l->textFormat() == Qt::RichText || l->textFormat() == Qt::MarkdownText)
            continue;
        if (l->textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
            continue;
        const QString t = l->text();
        if (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(t))
            continue;
        if (QString s = extrait::secable(t); s.size() != t.size())
            l->setText(s);
    }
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

BoutonTexte::BoutonTexte(const QString &texte, QWidget *parent, const QString &icone) : QPushButton(texte, parent)
{
    setProperty("classe", QStringLiteral("texte"));
    if (!icone.isEmpty())
        setIcon(ui::icone(icone, theme::em(), 18));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
}

void BoutonTexte::definirDanger(bool oui)
{
    definirPropriete(this, "danger", oui);
}

Puce::Puce(const QString &texte, Genre genre, QWidget *parent)
    : QPushButton(texte, parent), m_texte(texte), m_genre(genre)
{
    setProperty("classe", QStringLiteral("puce"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // A row squeezed by the smallest window may take it down to its
    // minimum hint; a push button's own policy never goes below its hint.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    connect(this, &QPushButton::toggled, this, &Puce::actualiserMarque);
}

QSize Puce::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    // The chosen chip draws its text semi-bold but centres its icon and
    // text as measured in the plain weight: the text starts half the
    // difference too far right and ends a whole difference past its place.
    // Room for that, whatever the state the button's own hint was taken in
    // (it is kept from one state to the next), with the padding and border
    // on each side (the focus ring takes its width from the padding) and a
    // little air.
    QFont simple = font(), gras = font();
    simple.setWeight(QFont::Normal);
    gras.setWeight(QFont::DemiBold);
    const int texte = QFontMetrics(simple).horizontalAdvance(text());
    const int enPlus = std::max(0, QFontMetrics(gras).horizontalAdvance(text()) - texte);
    int largeur = texte + 2 * enPlus + 2 * (12 + 1) + 8;
    if (!icon().isNull())
        largeur += iconSize().width() + 4;
    s.setWidth(std::max(s.width(), largeur));
    return s;
}

QSize Puce::minimumSizeHint() const
{
    // Squeezed by the smallest window, the text in its semi-bold width with
    // its padding, as long as the window holds that.
    QSize s = QPushButton::sizeHint();
    QFont gras = font();
    gras.setWeight(QFont::DemiBold);
    s.rwidth() +=
        std::max(0, QFontMetrics(gras).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text())) + 2;
    return s;
}

void Puce::actualiserMarque(bool choisie)
{
    if (m_genre == Filtre)
        setIcon(choisie ? icone(Icone::Coche, theme::texte(), 18) : QIcon());
}

namespace {
// The close mark of a removable chip, and the room kept for it at the end.
constexpr int kMarqueRetrait = 16;
constexpr int kPlaceRetrait = kMarqueRetrait + 14;
} // namespace

PuceRetirable::PuceRetirable(const QString &texte, QWidget *parent) : QPushButton(texte, parent)
{
    setProperty("classe", QStringLiteral("puce"));
    setCursor(Qt::PointingHandCursor);
    // The label keeps clear of the mark drawn in that room.
    setStyleSheet(QStringLiteral("QPushButton { padding-right: %1px; }").arg(kPlaceRetrait));
}

void PuceRetirable::paintEvent(QPaintEvent *e)
{
    QPushButton::paintEvent(e);
    QPainter p(this);
    const QRect r(width() - kPlaceRetrait + (kPlaceRetrait - kMarqueRetrait) / 2 - 4, (height() - kMarqueRetrait) / 2,
        kMarqueRetrait, kMarqueRetrait);
    icone(QStringLiteral("close"), theme::texte(), kMarqueRetrait).paint(&p, r);
}

BoutonFlottant::BoutonFlottant(const QString &texte, QWidget *parent, const QString &icone) : QPushButton(texte, parent)
{
    setProperty("classe", QStringLiteral("fab"));
    if (!icone.isEmpty())
        setIcon(ui::icone(icone, encreSurOr(), 20));
    setCursor(Qt::PointingHandCursor);
    parent->installEventFilter(this);
    placer();
}

BoutonFlottant::~BoutonFlottant()
{
    delete m_place;
}

void BoutonFlottant::garderPlace(QBoxLayout *colonne, QWidget *contenu)
{
    delete m_place;
    m_place = new QWidget(parentWidget());
    m_place->setObjectName(QStringLiteral("placeBoutonFlottant"));
    m_place->setFixedHeight(0);
    colonne->addWidget(m_place);
    m_contenu = contenu;
    contenu->installEventFilter(this);
    ajusterPlace();
}

bool BoutonFlottant::eventFilter(QObject *o, QEvent *e)
{
    const bool taille = e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Move;
    if (o == parentWidget() && taille)
        placer();
    else if (o == m_contenu && taille)
        ajusterPlace();
    return QPushButton::eventFilter(o, e);
}

void BoutonFlottant::placer()
{
    adjustSize();
    if (QWidget *p = parentWidget())
        move(p->width() - width() - 16, p->height() - height() - 16);
    raise();
    ajusterPlace();
}

void BoutonFlottant::ajusterPlace()
{
    QWidget *p = parentWidget();
    if (!m_place || !m_contenu || !p)
        return;
    // Where the button stands once placed, whatever its present place.
    const int gauche = p->width() - sizeHint().width() - 16;
    const int fin = m_contenu->mapTo(p, QPoint(m_contenu->width(), 0)).x();
    const int bande = fin > gauche - 8 ? sizeHint().height() + 24 : 0;
    if (m_place->height() != bande)
        m_place->setFixedHeight(bande);
}

// Bottom navigation -------------------------------------------------------

NavigationBas::NavigationBas(QWidget *parent) : QWidget(parent)
{
    setProperty("classe", QStringLiteral("navbas"));
    setAttribute(Qt::WA_StyledBackground, true);
    m_rangee = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_rangee->setContentsMargins(8, 8, 8, 8);
    m_rangee->setSpacing(4);
    // Takes the room below the entries of a rail; nothing at the bottom.
    m_reste = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_rangee->addSpacerItem(m_reste);
    m_groupe = new QButtonGroup(this);
    m_groupe->setExclusive(true);
    connect(m_groupe, &QButtonGroup::idClicked, this, &NavigationBas::choisi);
}

void NavigationBas::ajouter(const QString &libelle, const QIcon &icone)
{
    auto *b = new QToolButton(this);
    b->setProperty("classe", QStringLiteral("onglet"));
    b->setText(libelle);
    b->setToolTip(libelle);
    b->setIcon(icone);
    b->setIconSize({22, 22});
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    const int id = int(m_groupe->buttons().size());
    m_groupe->addButton(b, id);
    m_rangee->insertWidget(id, b);
    if (id == 0)
        b->setChecked(true);
    definirLaterale(m_laterale);
}

void NavigationBas::choisir(int index)
{
    if (auto *b = m_groupe->button(index))
        b->setChecked(true);
}

int NavigationBas::courant() const
{
    return m_groupe->checkedId();
}

QAbstractButton *NavigationBas::bouton(int index) const
{
    return m_groupe->button(index);
}

void NavigationBas::definirLaterale(bool oui)
{
    m_laterale = oui;
    m_rangee->setDirection(oui ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_reste->changeSize(0, 0, QSizePolicy::Fixed, oui ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    for (int i = 0; i < m_rangee->count() - 1; ++i)
        m_rangee->setStretch(i, oui ? 0 : 1);
    m_rangee->invalidate();
    for (QAbstractButton *a : m_groupe->buttons()) {
        auto *b = static_cast<QToolButton *>(a);
        const bool avecIcone = !b->icon().isNull();
        // Beside its icon on a rail; under it at the bottom. The bottom
        // entries share the width equally, whatever their text: a long label
        // at a large text size is drawn smaller rather than cut.
        b->setToolButtonStyle(!avecIcone ? Qt::ToolButtonTextOnly
                : oui                    ? Qt::ToolButtonTextBesideIcon
                                         : Qt::ToolButtonTextUnderIcon);
        b->setSizePolicy(oui ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Preferred);
        b->setMinimumWidth(oui ? 200 : 0);
        definirPropriete(b, "laterale", oui);
    }
    ajusterTextes();
    setSizePolicy(oui ? QSizePolicy::Fixed : QSizePolicy::Preferred, oui ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
}

// At the bottom each entry has a third of the width: a label wider than its
// share gets a smaller font, down to a floor, so that the chosen one (bold)
// is never cut either.
void NavigationBas::ajusterTextes()
{
    const int n = int(m_groupe->buttons().size());
    if (n == 0)
        return;
    const int part = (width() - 16 - 4 * (n - 1)) / n - 12;
    for (QAbstractButton *b : m_groupe->buttons()) {
        QFont f = police(1.0, QFont::DemiBold);
        if (!m_laterale && part > 0) {
            const int largeur = QFontMetrics(f).horizontalAdvance(b->text());
            if (largeur > part)
                f.setPointSizeF(std::max(f.pointSizeF() * part / largeur, f.pointSizeF() * 0.6));
        }
        f.setWeight(QFont::Normal);
        b->setFont(f);
    }
}

void NavigationBas::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    ajusterTextes();
}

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
    // The page revealed puts its own arrow under the pointer: the second
    // press of a double click lands there, and would close it too.
    m_retour->installEventFilter(this);
    connect(m_retour, &QToolButton::clicked, this, [this] {
        for (QWidget *p = parentWidget(); p; p = p->parentWidget())
            if (auto *page = qobject_cast<Page *>(p)) {
                page->retourDemande();
                return;
            }
    });
    m_titre = new QLabel(this);
    // Its width is what the bar leaves it, never its whole text's.
    m_titre->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_titre->installEventFilter(this);
    definirTitre(titre);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(0);
    l->addWidget(m_retour);
    l->addSpacing(8);
    l->addWidget(m_titre, 1);
    l->addLayout(m_actions);
    setMinimumHeight(56);
}

void BarreApp::definirTitre(const QString &titre)
{
    // A title is often a stored name: laid out bounded, whole in the
    // tooltip when cut.
    m_complet = titre;
    m_texte = extrait::pourListe(titre);
    ajusterTitre();
}
QString BarreApp::titre() const
{
    return m_texte;
}

void BarreApp::ajusterTitre()
{
    const QString vu = m_titre->width() > 0
        ? m_titre->fontMetrics().elidedText(m_texte, Qt::ElideRight, m_titre->contentsRect().width())
        : m_texte;
    m_titre->setText(vu);
    m_titre->setToolTip(vu != m_complet ? m_complet : QString());
}

bool BarreApp::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_retour && e->type() == QEvent::MouseButtonDblClick)
        return true;
    if (o == m_titre && (e->type() == QEvent::Resize || e->type() == QEvent::FontChange))
        ajusterTitre();
    return QWidget::eventFilter(o, e);
}

QToolButton *BarreApp::ajouterAction(const QIcon &ic, const QString &infobulle, std::function<void()> action)
{
    auto *b = new QToolButton(this);
    b->setIcon(ic);
    b->setIconSize({24, 24});
    // An icon alone says nothing without its tooltip.
    b->setToolTip(infobulle);
    b->setAccessibleName(infobulle);
    b->setFocusPolicy(Qt::StrongFocus);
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

QVariantAnimation *Apparition::animation() const
{
    return m_animation;
}

// The child's own minimum size counts as a layout would count it, had the
// child been laid out directly (a card given a minimum height stays whole).
QSize Apparition::sizeHint() const
{
    return m_enfant->sizeHint().expandedTo(m_enfant->minimumSize());
}
QSize Apparition::minimumSizeHint() const
{
    QSize s = m_enfant->minimumSizeHint();
    if (m_enfant->minimumWidth() > 0)
        s.setWidth(m_enfant->minimumWidth());
    if (m_enfant->minimumHeight() > 0)
        s.setHeight(m_enfant->minimumHeight());
    return s;
}
bool Apparition::hasHeightForWidth() const
{
    return m_enfant->hasHeightForWidth();
}
int Apparition::heightForWidth(int w) const
{
    return std::max(m_enfant->heightForWidth(w), m_enfant->minimumHeight());
}

namespace {
// Whether a widget above w is drawn through an effect of its own (a page
// sliding in fades as a whole). Qt draws an effect nested in another with a
// painter that is not active: the warnings fill the terminal and the row is
// not drawn.
bool effetAuDessus(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (p->graphicsEffect())
            return true;
    return false;
}
} // namespace

void Apparition::poser(double t)
{
    m_t = t;
    m_enfant->setGeometry(0, int((1.0 - t) * 18.0), width(), height());
    // The row fades on its own only while nothing above it fades: inside a
    // sliding page it only rises, the page's fade standing for its own.
    const bool fondu = m_animation && t < 1.0 && !effetAuDessus(this);
    auto *e = qobject_cast<QGraphicsOpacityEffect *>(m_enfant->graphicsEffect());
    if (!fondu) {
        if (e)
            m_enfant->setGraphicsEffect(nullptr);
        return;
    }
    if (!e) {
        e = new QGraphicsOpacityEffect(m_enfant);
        m_enfant->setGraphicsEffect(e);
    }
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
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(theme::dureeApparition(m_index));
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { poser(v.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_animation->deleteLater();
        m_animation = nullptr;
        poser(1.0);
    });
    poser(0.0);
    m_animation->start();
}

QSize TexteSouple::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2, QLabel::sizeHint().height()};
}

RadioLong::RadioLong(const QString &texte, QWidget *parent) : QRadioButton(texte, parent)
{
    // Narrower than its one-line text, and as tall as its lines.
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::RadioButton);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int RadioLong::retrait() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    return style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, this)
        + style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &opt, this);
}

QSize RadioLong::minimumSizeHint() const
{
    // As narrow as its longest word.
    int mot = 0;
    for (const QString &m : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        mot = std::max(mot, fontMetrics().horizontalAdvance(m));
    return {retrait() + mot + 4, QRadioButton::minimumSizeHint().height()};
}

int RadioLong::heightForWidth(int largeur) const
{
    const QRect r =
        fontMetrics().boundingRect(QRect(0, 0, std::max(1, largeur - retrait()), 100000), Qt::TextWordWrap, text());
    return std::max(QRadioButton::sizeHint().height(), r.height() + 4);
}

void RadioLong::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The round mark beside the first line.
    const int lw = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, this);
    const int lh = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &opt, this);
    const int premiereLigne = fontMetrics().height() + 4;
    QStyleOptionButton marque = opt;
    marque.rect = QRect(0, std::max(0, (premiereLigne - lh) / 2), lw, lh);
    style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &marque, &p, this);
    const QRect zone(retrait(), 2, std::max(1, width() - retrait()), std::max(1, height() - 4));
    const QRect texte = fontMetrics().boundingRect(zone, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    style()->drawItemText(
        &p, zone, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, opt.palette, isEnabled(), text(), foregroundRole());
    if (hasFocus()) {
        // The application's focus ring, around the label.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::em(), 2));
        p.drawRoundedRect(
            QRectF(texte.adjusted(-4, -2, 4, 2)).intersected(QRectF(rect()).adjusted(1, 1, -1, -1)), 4, 4);
    }
}

} // namespace ui
