/*
 * Lists the network analyses kept on the device for one organisation, and opens one of them, or a
 * blank one, in AnalyseReseauPage. The local store is the reference: charger() reads it,
 * recharger() rebuilds the model from it, and ouvrir() waits for the edited analysis, writes the
 * whole list back and reloads. A row's number is also its position in the stored list, so the
 * model has to keep the stored order. When the stored data cannot be read the page says so and
 * does not write over it.
 */
#include "closing/ui/risques_reseau_page.h"

#include "base/erreurs.h"
#include "base/theme.h"
#include "closing/risques.h"
#include "closing/ui/analyse_reseau_page.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// recharger() fills these two roles and CarteAnalyse reads them back; the analysis name travels as
// the display role.
constexpr int roleClasse = Qt::UserRole + 1;
constexpr int roleFraude = Qt::UserRole + 2;
// Shared by the delegate and the list's own size hint. They must agree: the list has no scroll
// bars, so a shorter list would cut off its last cards.
constexpr int hauteurCarteAnalyse = 72;

// One stored analysis drawn as a card: its icon, name and class, a chevron;
// the alert background when the scheme is fraudulent. Drawn rather than
// made of widgets, so that hundreds of analyses list at once.
class CarteAnalyse : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {320, hauteurCarteAnalyse};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override
    {
        const bool fraude = i.data(roleFraude).toBool();
        // The 4.5 pixels taken off above and below draw a 72-pixel row as a 63-pixel card, with a
        // gap of 9 between neighbours. The half pixels put the one-pixel border on whole pixels,
        // which keeps it sharp.
        const QRectF r = QRectF(o.rect).adjusted(0.5, 4.5, -0.5, -4.5);
        // The same painter goes on to the next row, so its pen, font and antialiasing are put back
        // at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath chemin;
        chemin.addRoundedRect(r, 16, 16);
        // Selection counts as well as focus, so the chosen card keeps its thicker border when the
        // keyboard focus leaves the list.
        const bool focus = o.state & QStyle::State_HasFocus || o.state & QStyle::State_Selected;
        p->fillPath(chemin, fraude ? theme::couleurFondAlerte() : theme::beige());
        p->setPen(QPen(focus ? theme::em() : theme::couleurBordure(), focus ? 2 : 1));
        p->drawPath(chemin);
        const int x = int(r.left()) + 16;
        const QPixmap icone = ui::imageIcone(fraude ? QStringLiteral("gpp_bad") : QStringLiteral("query_stats"),
            fraude ? theme::bord() : theme::em(), 28);
        p->drawPixmap(x, int(r.center().y()) - 14, icone);
        const QPixmap chevron = ui::imageIcone(QStringLiteral("chevron_right"), theme::gris(), 22);
        p->drawPixmap(int(r.right()) - 34, int(r.center().y()) - 11, chevron);
        // The icon is 28 wide, so 44 leaves 16 between it and the text. On the right the text
        // stops 44 short of the edge and the chevron starts at 34, leaving 10. In a row 320 wide
        // starting at 0, the text begins at 60 and has 215 pixels before it is elided.
        const int gauche = x + 44;
        const int largeur = int(r.right()) - 44 - gauche;
        QFont titre = ui::police(1.0, QFont::DemiBold);
        QFont sous = ui::police(0.9);
        p->setFont(titre);
        p->setPen(theme::texte());
        const QFontMetrics mt(titre), ms(sous);
        // Centres the name and the class as one block: the top is the card's middle less half
        // their joint height.
        const int haut = int(r.center().y()) - (mt.height() + ms.height()) / 2;
        p->drawText(QRect(gauche, haut, largeur, mt.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
            mt.elidedText(i.data(Qt::DisplayRole).toString(), Qt::ElideRight, largeur));
        p->setFont(sous);
        p->setPen(fraude ? theme::bord() : theme::gris());
        p->drawText(QRect(gauche, haut + mt.height(), largeur, ms.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
            ms.elidedText(i.data(roleClasse).toString(), Qt::ElideRight, largeur));
        p->restore();
    }
};

// The list grows with its rows: the page scrolls, not the list.
class ListeAnalyses : public QListView
{
public:
    using QListView::QListView;
    // Three analyses ask for 3 * 72 = 216 pixels, plus the frame, which is 0 once the page sets
    // NoFrame. A list without a model counts as empty.
    QSize sizeHint() const override
    {
        const int n = model() ? model()->rowCount() : 0;
        return {320, n * hauteurCarteAnalyse + 2 * frameWidth()};
    }
    // The minimum height is the full height, so the layout cannot squeeze the list and leave rows
    // out of reach.
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Enter or Space on a card opens it.
        if (currentIndex().isValid()
            && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
            emit activated(currentIndex());
            // The key stops here because the base view may emit activated for Enter too, and one
            // press could then open the page twice.
            return;
        }
        QListView::keyPressEvent(e);
    }
};

} // namespace

RisquesReseauPage::RisquesReseauPage(Json org, QWidget *parent)
    : ui::PageDefilante(QStringLiteral("Contrôle des risques économiques"), parent), m_org(std::move(org))
{
    setObjectName(QStringLiteral("RisquesReseauPage"));
    auto *explication = new ui::Carte(contenu());
    explication->definirSurlignee(true);
    auto *e = new QVBoxLayout(explication);
    e->setContentsMargins(16, 14, 16, 14);
    auto *texte = new QLabel(
        QStringLiteral(
            "Avant de rejoindre ou d'accepter un « système » qui promet de gros gains : saisis d'où vient l'argent "
            "(adhésions des nouveaux, ventes réelles) et à qui il est payé. Nuvra distingue un système pyramidal de "
            "recrutement, un système de Ponzi et une vente multiniveau avec de vraies ventes. Ce n'est pas un type "
            "d'organisation : Nuvra ne gère pas ces systèmes."),
        explication);
    texte->setWordWrap(true);
    texte->setFont(ui::police(0.93));
    ui::teinter(texte, theme::texte());
    e->addWidget(texte);
    corps()->addWidget(explication);

    m_vide = new QLabel(QStringLiteral("Aucune analyse."), contenu());
    m_vide->setObjectName(QStringLiteral("aucune"));
    m_vide->setAlignment(Qt::AlignCenter);
    ui::teinter(m_vide, theme::gris());
    corps()->addWidget(m_vide);
    m_erreur = new QLabel(contenu());
    m_erreur->setWordWrap(true);
    ui::teinter(m_erreur, theme::bord());
    corps()->addWidget(m_erreur);

    m_modele = new QStandardItemModel(this);
    m_liste = new ListeAnalyses(contenu());
    m_liste->setObjectName(QStringLiteral("analyses"));
    m_liste->setModel(m_modele);
    // The view does not take ownership of its delegate, so the list is given as its parent to
    // delete it.
    m_liste->setItemDelegate(new CarteAnalyse(m_liste));
    m_liste->setFrameShape(QFrame::NoFrame);
    m_liste->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_liste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Holds because CarteAnalyse returns one size whatever the row, and spares the view from
    // measuring each analysis.
    m_liste->setUniformItemSizes(true);
    m_liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_liste->setSelectionMode(QAbstractItemView::SingleSelection);
    m_liste->setMouseTracking(true);
    m_liste->viewport()->setCursor(Qt::PointingHandCursor);
    m_liste->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_liste, &QListView::activated, this, [this](const QModelIndex &i) { ouvrir(i.row()); });
    connect(m_liste, &QListView::clicked, this, [this](const QModelIndex &i) { ouvrir(i.row()); });
    corps()->addWidget(m_liste);
    corps()->addSpacing(72); // room under the last card for the floating button
    corps()->addStretch(1);

    auto *nouvelle = new ui::BoutonFlottant(QStringLiteral("Nouvelle analyse"), this, QStringLiteral("add"));
    nouvelle->setObjectName(QStringLiteral("nouvelleAnalyse"));
    nouvelle->setToolTip(QStringLiteral("Nouvelle analyse · Ctrl+N"));
    connect(nouvelle, &QPushButton::clicked, this, [this]() { ouvrir(); });
    auto *raccourci = new QShortcut(QKeySequence::New, this);
    connect(raccourci, &QShortcut::activated, this, [this]() { ouvrir(); });
    // Comes last because it uses the labels, the model and the list created above.
    recharger();
}

// The key is derived from the organisation's id, so each organisation has its own list.
QString RisquesReseauPage::cle() const
{
    return risques::cle(json::texte(m_org, "id"));
}

// Nothing stored, or a stored null, is an empty list and not an error. Data of another shape is
// expected to throw, and both callers catch it.
Json RisquesReseauPage::charger() const
{
    const JsonPtr stocke = Local::lire(cle());
    if (!stocke || stocke->is_null())
        return Json::array();
    return Local::liste(stocke);
}

void RisquesReseauPage::recharger()
{
    Json liste = Json::array();
    m_lisible = true;
    try {
        liste = charger();
        m_erreur->hide();
    } catch (const std::exception &) {
        // What is stored is not a list of analyses: it is kept as it is (a
        // new analysis would overwrite it) and the page says so.
        m_lisible = false;
        m_erreur->setText(QStringLiteral("Les analyses enregistrées sur cet appareil sont illisibles."));
        m_erreur->show();
    }
    // After a failed read liste is still the empty array, so the old rows go, and the list and the
    // "Aucune analyse." label are both hidden: the error stands alone.
    m_modele->clear();
    for (const Json &m : liste) {
        const AnalyseReseau a = AnalyseReseau::de(m);
        // The verdict is worked out again from the stored analysis at each reload, so the class
        // and the alert colour follow the present rules of analyserReseau().
        const ResultatRisque r = risques::analyserReseau(a);
        auto *item = new QStandardItem(a.nom);
        item->setData(risques::libelleClasse(r.classe), roleClasse);
        item->setData(r.frauduleux, roleFraude);
        item->setToolTip(a.nom + QStringLiteral("\n") + risques::libelleClasse(r.classe));
        m_modele->appendRow(item);
    }
    m_vide->setVisible(m_lisible && liste.empty());
    m_liste->setVisible(!liste.empty());
    // The size hint depends on the row count, so the layout has to ask for it again.
    m_liste->updateGeometry();
}

QCoro::Task<> RisquesReseauPage::ouvrir(std::optional<qsizetype> position)
{
    Json liste;
    try {
        liste = charger();
    } catch (const std::exception &) {
        // Never write over analyses this page cannot read.
        appli::msg(this, QStringLiteral("Les analyses enregistrées sur cet appareil sont illisibles."));
        co_return;
    }
    // A position outside the list is treated as a new analysis: with three stored, 0 to 2 open an
    // existing one, while -1 or 3 opens a blank one.
    if (position && (*position < 0 || *position >= qsizetype(liste.size())))
        position.reset();
    std::optional<AnalyseReseau> analyse;
    if (position)
        analyse = AnalyseReseau::de(liste[size_t(*position)]);
    // Checked before the page is created, so none is allocated without a navigator to take it.
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    // This page may be destroyed while the other one is open. The guard then turns null, and the
    // key is copied beforehand so that the result can still be written without touching the page.
    QPointer<RisquesReseauPage> garde(this);
    const QString cleStock = cle();
    const QVariant r = co_await nav->pousser(new AnalyseReseauPage(m_org, analyse));
    // No result, or one that is not Json, means there is nothing to keep: the store and the list
    // stay as they were.
    if (!r.isValid() || !r.canConvert<Json>())
        co_return;
    try {
        Local::ecrire(cleStock, risques::listeApres(std::move(liste), position, r.value<Json>()));
    } catch (const std::exception &) {
        // The analysis is still in the store's memory for this session; say
        // that it may not survive a restart.
        if (garde)
            appli::msg(this, QStringLiteral("L'analyse n'a pas pu être écrite sur cet appareil."));
    }
    // Runs after a failed write too, so the list shows what the store holds in memory.
    if (garde)
        recharger();
}
