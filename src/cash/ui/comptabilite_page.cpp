/*
 * Draws the accounting statements of an organisation for one currency and one period, and runs the
 * closing and reopening of periods. A load reaches afficher, which derives the entries in
 * m_toutes; dessiner then calls calculer, which settles the currency, filters the entries and
 * computes the statements, and builds the page around the tab chosen. Changing the currency or the
 * period goes through dessiner again, while changing the tab or the ledger's account redraws the
 * tab body from the figures already computed. The actions are coroutines that check, after a wait,
 * that the page still exists, and share the busy state m_occupe.
 */
#include "cash/ui/comptabilite_page.h"

#include "base/theme.h"
#include "cash/caisse.h"
#include "cash/comptabilite_vue.h"
#include "cash/ecriture_manuelle.h"
#include "cash/ui/ecriture_manuelle_page.h"
#include "core/attente_appareil.h"
#include "core/droits.h"
#include "core/operations.h"
#include "team/equipe.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "cash/cloture_periode.h"
#include "cash/reunion_periode.h"
#include "platform/ui/texte.h"
#include "pages/messages.h"
#include "documents/ui/partage.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/colonnes.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"

#include <QAbstractListModel>
#include <QButtonGroup>
#include <QHash>
#include <QSet>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using FabriqueRangee = std::function<compta_vue::Rangee(int)>;

// The switch has no default on purpose of the fall through: Normale leaves it by its break and
// takes the ordinary text colour returned at the end, as would a value outside the enumeration.
QColor couleurRangee(compta_vue::Teinte t)
{
    switch (t) {
    case compta_vue::Teinte::Em: return theme::em();
    case compta_vue::Teinte::Bord: return theme::bord();
    case compta_vue::Teinte::Gris: return theme::gris();
    case compta_vue::Teinte::Normale: break;
    }
    return theme::texte();
}

// The rows of a statement, made only as they are drawn: a period may hold
// many thousands of entries.
class ModeleRangees : public QAbstractListModel
{
public:
    // The number of rows is fixed for the model's life and no change is ever signalled: new
    // figures mean a new list with a new model, not an update of this one.
    ModeleRangees(int n, FabriqueRangee f, QObject *parent) : QAbstractListModel(parent), m_n(n), m_f(std::move(f)) {}
    // A flat list: an index that is itself a row has no children, so a valid parent counts 0 rows.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_n; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        // This text serves accessibility and whatever asks the model for plain text; the delegate
        // does not use it and reads the whole row through rangee, since it also needs the colour
        // and weight.
        return m_f(index.row()).cellules.join(u'|');
    }
    // Builds the row afresh at each call and checks no bound: i has to lie between 0 and the row
    // count less one, because the factories index their lists with it.
    compta_vue::Rangee rangee(int i) const { return m_f(i); }

private:
    int m_n;
    FabriqueRangee m_f;
};

// Draws a row as cells whose widths follow their weights: the first two
// aligned left, the others right; a class heading across the row; a row
// without cells as a divider.
class DelegueRangees : public QStyledItemDelegate
{
public:
    // flex holds one weight per cell position; taille is the factor handed to ui::police, used
    // both to draw and to measure a row.
    DelegueRangees(QList<int> flex, double taille, QObject *parent)
        : QStyledItemDelegate(parent), m_flex(std::move(flex)), m_taille(taille)
    {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cast is unchecked: this delegate may only serve a view whose model is directly a
        // ModeleRangees. A proxy model put between the two would make it read the wrong object.
        const auto *m = static_cast<const ModeleRangees *>(index.model());
        // The row is made again at each repaint, so a factory has to stay cheap: it should look
        // figures up, not compute a statement.
        const compta_vue::Rangee r = m->rangee(index.row());
        const QRect zone = option.rect.adjusted(6, 0, -6, 0);
        p->save();
        if (r.cellules.isEmpty()) {
            p->setPen(theme::gris().lighter(130));
            const int y = zone.center().y();
            p->drawLine(zone.left(), y, zone.right(), y);
            p->restore();
            return;
        }
        // A strong heading is semi-bold and a strong ordinary row, such as a total, is bold; a row
        // that is not strong stays normal even when it is a heading.
        QFont f = ui::police(m_taille, r.fort ? (r.titre ? QFont::DemiBold : QFont::Bold) : QFont::Normal);
        p->setFont(f);
        p->setPen(couleurRangee(r.teinte));
        const QFontMetrics fm(f);
        if (r.titre) {
            p->drawText(zone, Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(r.cellules.join(QString()), Qt::ElideRight, zone.width()));
            p->restore();
            return;
        }
        // Only the cells the row has are weighed. With the weights 3, 6, 3, 3, a row of three
        // cells shares its width over 12 and not 15, so its last amount still ends at the right
        // edge, under the fourth column of the rows that have four.
        int total = 0;
        for (int i = 0; i < r.cellules.size(); ++i)
            total += poids(i);
        int x = zone.left();
        for (int i = 0; i < r.cellules.size(); ++i) {
            // The last cell takes what remains, which absorbs the pixels lost by the integer
            // divisions. A zone 400 px wide starting at 6 with weights 2, 5, 3, 3 gives 61, 153
            // and 92, then 405 - 312 = 93 for the last. The max guards the division should the
            // weights add up to 0.
            const int w = i == r.cellules.size() - 1 ? zone.right() - x : zone.width() * poids(i) / std::max(1, total);
            // Six pixels are kept free at the right of a cell so that two neighbours never touch;
            // in a very narrow list the width stops at 0 instead of going negative.
            const QRect c(x, zone.top(), std::max(0, w - 6), zone.height());
            const Qt::Alignment a = (i < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            p->drawText(c, a, fm.elidedText(r.cellules[i], Qt::ElideRight, c.width()));
            x += w;
        }
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, hauteur()}; }
    // Height of one row: the font's own height and 10 px of air. listeRangees multiplies this same
    // value to fix the list's height, so sizeHint and that product have to keep using one formula,
    // or rows would be cut off or followed by a blank.
    int hauteur() const { return QFontMetrics(ui::police(m_taille)).height() + 10; }

private:
    // A cell beyond the weights given counts for 3, so a row with more cells than expected is
    // still laid out.
    int poids(int i) const { return i < m_flex.size() ? m_flex[i] : 3; }
    QList<int> m_flex;
    double m_taille;
};

// A list of statement rows: as tall as its rows up to maximum (0: no limit
// but a widget's own), scrolling its own rows beyond.
QListView *listeRangees(
    const QString &nom, int n, FabriqueRangee f, QList<int> flex, double taille, QWidget *parent, int maximum = 0)
{
    // The view owns its delegate and its model, both made with it as parent, and is itself owned
    // by the parent given: deleting the tab's content frees the whole chain.
    auto *v = new QListView(parent);
    v->setObjectName(nom);
    v->setAccessibleName(nom);
    auto *delegue = new DelegueRangees(std::move(flex), taille, v);
    // Everything that lays the rows out is set before the model: each such
    // change made after it would lay out every row again.
    v->setItemDelegate(delegue);
    // The view measures one row and takes its height for the others, which spares it thousands of
    // size requests on a long journal. It holds because the height depends on the font factor
    // alone, not on the row.
    v->setUniformItemSizes(true);
    v->setFrameShape(QFrame::NoFrame);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setModel(new ModeleRangees(n, std::move(f), v));
    v->viewport()->setAutoFillBackground(false);
    v->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A widget is at most 16 777 215 px tall: beyond, the list scrolls.
    const qint64 plein = qint64(n) * delegue->hauteur() + 2;
    // The full height is computed on 64 bits, so that a huge row count cannot overflow before it
    // is compared. With rows of 26 px, 1 000 rows ask for 26 002 px and fit, whereas 700 000 would
    // ask for 18 200 002 px and are held at 16 000 000.
    const int limite = maximum > 0 ? maximum : 16000000;
    if (plein > limite) {
        // A list held at the limit keeps its vertical bar and its keyboard focus, without which
        // the rows past the limit could not be reached.
        v->setFixedHeight(limite);
    } else {
        v->setFixedHeight(int(plein));
        // A list shown whole has nothing to scroll: it gets no bar, and the Tab key passes over it
        // instead of stopping on each table of the page.
        v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        v->setFocusPolicy(Qt::NoFocus);
    }
    return v;
}

// For the short tables whose rows are already made: the list of rows moves into the factory, which
// lives as long as the model, so the caller need not keep it.
QListView *listeFixe(
    const QString &nom, QList<compta_vue::Rangee> rangees, QList<int> flex, double taille, QWidget *parent)
{
    // The size is read before the call, because the rows are moved away among its arguments, whose
    // order of evaluation is not fixed.
    const int n = int(rangees.size());
    // An index out of range would give a default row, which has no cells and is drawn as a
    // divider, instead of reading outside the list.
    return listeRangees(
        nom, n, [rangees = std::move(rangees)](int i) { return rangees.value(i); }, std::move(flex), taille, parent);
}

// Relative widths by cell position, not pixels: the first set is for rows of account, label and
// amount, the two others for rows with two figures at the right. A table and its heading row must
// share one set for their columns to line up.
const QList<int> kFlexDefaut = {2, 6, 3};
const QList<int> kFlexLignes = {2, 5, 3, 3};
const QList<int> kFlexLivre = {3, 6, 3, 3};
constexpr double kTaille13 = 1.0;
// Manual entry cards built at once (more than a tall window shows), then by
// lots as the tab scrolls near its end: a group may hold thousands.
constexpr int kPremieresEcritures = 12;
// Number of cards added each time the scroll bar comes near its end, after the first lot.
constexpr int kLotEcritures = 20;
constexpr double kTaille12 = 0.92;

// A row without cells, which the delegate draws as a horizontal line; it takes the height of an
// ordinary row.
compta_vue::Rangee separateur()
{
    return compta_vue::Rangee{};
}

// Makes a titled card and hands its column back through colonne, which must not be null. The
// column belongs to the card; callers add their rows to it below the title.
ui::Carte *carte(const QString &titre, QWidget *parent, QVBoxLayout **colonne)
{
    auto *c = new ui::Carte(parent);
    auto *v = new QVBoxLayout(c);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(4);
    v->addWidget(ui::texte(ui::Role::Fort, titre, c, theme::em()));
    *colonne = v;
    return c;
}

QLabel *note(const QString &texte, QWidget *parent)
{
    auto *l = ui::texte(ui::Role::PetiteNote, texte, parent);
    l->setObjectName(QStringLiteral("note"));
    return l;
}

// Shows the outcome of a check as an icon and a sentence, on an alert background when it failed.
// The outcome is also set as the property "ok", so it can be read from the widget without
// comparing colours.
QWidget *controle(const compta_vue::Controle &c, QWidget *parent)
{
    auto *carteControle = new ui::Carte(parent);
    carteControle->setObjectName(QStringLiteral("controle"));
    carteControle->setProperty("ok", c.ok);
    // The selector names the card's class so that the alert colour stays on the card: a bare
    // background rule would be inherited as a rule by its children, and a QLabel is a QFrame too.
    if (!c.ok)
        carteControle->setStyleSheet(
            QStringLiteral("QFrame[classe=\"carte\"] { background: %1; }").arg(theme::couleurFondAlerte().name()));
    auto *h = new QHBoxLayout(carteControle);
    h->setContentsMargins(12, 8, 12, 8);
    auto *icone = new QLabel(carteControle);
    icone->setPixmap(ui::imageIcone(
        c.ok ? QStringLiteral("check_circle") : QStringLiteral("error"), c.ok ? theme::em() : theme::bord(), 20));
    h->addWidget(icone, 0, Qt::AlignTop);
    auto *t = ui::texte(ui::Role::Corps, c.texte, carteControle);
    t->setObjectName(QStringLiteral("texteControle"));
    h->addWidget(t, 1);
    return carteControle;
}

QLabel *centre(const QString &texte, QWidget *parent)
{
    auto *l = ui::texte(ui::Role::Note, texte, parent);
    l->setObjectName(QStringLiteral("vide"));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// (Out of the coroutine: a literal made of two pieces does not build in one.)
QString conseilCloture()
{
    return QStringLiteral("Conseil : exporte d'abord les états (bouton PDF/Excel en haut). Seul le propriétaire "
                          "pourra rouvrir, avec un motif.");
}

// The options are built in a function because the constructor needs them while it initialises its
// base, before its own body can run.
PageOrg::Options optionsCompta()
{
    PageOrg::Options o;
    o.devises = true;
    // The statements follow the refresh and the page's own changes, not a
    // background sync.
    o.suivreSynchro = false;
    o.actualisation = false; // its own refresh waits out a closing under way and says a failed download
    o.largeurMax = 1200;
    return o;
}

// The range of "Choisir…": two days between 1 January 2015 and 31 December
// of next year; none when closed without a choice.
QCoro::Task<std::optional<compta_vue::Periode>> choisirPlage(QWidget *parent, QDate du, QDate au)
{
    // The dialog has the page as parent, so the page may go, and the dialog with it, during the
    // wait; this guarded pointer tells so afterwards.
    QPointer<QWidget> garde(parent);
    const QDate premier(2015, 1, 1);
    const QDate dernier(credits::aujourdhui().year() + 1, 12, 31);
    auto *d = new ui::DialogueSaisie(parent, QStringLiteral("Période"), QString(), QStringLiteral("OK"));
    d->setObjectName(QStringLiteral("dialoguePeriode"));
    auto *f = new QFormLayout();
    const auto champ = [&](const QString &nom, const QString &libelle, QDate valeur) {
        auto *e = new ui::ChampDate(d);
        e->setObjectName(nom);
        e->setAccessibleName(libelle);
        e->setDateRange(premier, dernier);
        e->setDate(valeur);
        return e;
    };
    ui::ChampDate *debut = champ(QStringLiteral("du"), QStringLiteral("Du"), du);
    ui::ChampDate *fin = champ(QStringLiteral("au"), QStringLiteral("Au"), au);
    f->addRow(debut->accessibleName(), debut->avecRaison());
    f->addRow(fin->accessibleName(), fin->avecRaison());
    d->corps()->addLayout(f);
    // A day that does not exist keeps "OK" refused until it is typed again.
    const auto refus = [debut, fin]() { return ui::ChampDate::refusDe({debut, fin}); };
    d->definirVerification(refus);
    // Each field reports its own change, but the button depends on both: the two are asked again
    // each time, so that correcting one day does not allow OK while the other is still refused.
    for (ui::ChampDate *c : {debut, fin})
        QObject::connect(c, &ui::ChampDate::refusChange, d,
            [d, debut, fin]() { d->boutonAction()->setEnabled(!debut->refus() && !fin->refus()); });
    const int r = co_await ui::attendre(d);
    // Parent gone: the dialog went with it, so neither its fields nor deleteLater may be touched.
    if (!garde)
        co_return std::nullopt;
    // jour gives no value when the field holds no valid day, which is why both are tested again
    // below even after the dialog was accepted.
    const std::optional<QDate> a = debut->jour();
    const std::optional<QDate> b = fin->jour();
    d->deleteLater();
    if (r != QDialog::Accepted || !a || !b)
        co_return std::nullopt;
    // The two days are put in order, so du is never after au: 31 March typed as the start and 1
    // March as the end give 1 March to 31 March.
    co_return compta_vue::Periode{std::min(*a, *b), std::max(*a, *b)};
}

} // namespace

// The page opens on the current year up to today: opened on 10 May, it covers 1 January to 10 May.
// The constructor only prepares the bar, the shortcuts and the scrolling; the content waits for
// the first load, through afficher.
ComptabilitePage::ComptabilitePage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Comptabilité"), optionsCompta(), parent)
{
    setObjectName(QStringLiteral("ComptabilitePage"));
    const QDate auj = credits::aujourdhui();
    m_du = QDate(auj.year(), 1, 1);
    m_au = auj;
    QToolButton *pdf = barre()->ajouterAction(ui::icone(QStringLiteral("picture_as_pdf"), Qt::white),
        QStringLiteral("PDF / Excel"), [this]() { exporter(); });
    pdf->setObjectName(QStringLiteral("exporter"));
    m_actualiser = barre()->ajouterActualisation([this]() { actualiser(); });
    m_actualiser->setObjectName(QStringLiteral("actualiser"));
    m_actualiser->setToolTip(QStringLiteral("Actualiser"));

    // The shortcut acts only while the focus is in this page or one of its children, so another
    // page open in the same window keeps its own use of the same keys.
    const auto raccourci = [this](const QKeySequence &touches, std::function<void()> action) {
        auto *s = new QShortcut(touches, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(action));
    };
    raccourci(QKeySequence(Qt::CTRL | Qt::Key_E), [this]() { exporter(); });
    // The tabs range from a few lines to a long journal: a bar that came and
    // went with them would shift the whole page sideways at each change; no bar
    // either while nothing scrolls.
    reserverPlaceBarre();
    // Builds more entry cards once less than two screens remain below. With a view 800 px high and
    // a maximum of 5 000, that starts at 3 400. The cards added raise the maximum, so scrolling on
    // triggers the next lot; on the other tabs construireEcritures returns at once.
    connect(defilement()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valeur) {
        const QScrollBar *b = defilement()->verticalScrollBar();
        if (valeur >= b->maximum() - 2 * defilement()->viewport()->height())
            construireEcritures(kLotEcritures);
    });
    // The tabs go round: after the last, 6, comes (6 + 1) % 7 = 0. The 7 here and below must
    // follow the number of tabs added in dessiner.
    const auto suivant = [this]() { choisirOnglet((m_onglet + 1) % 7); };
    // Adding 6 steps back by one without a negative remainder: from tab 0, (0 + 6) % 7 = 6, where
    // 0 - 1 would give -1, which choisirOnglet refuses.
    const auto precedent = [this]() { choisirOnglet((m_onglet + 6) % 7); };
    raccourci(QKeySequence(Qt::CTRL | Qt::Key_Tab), suivant);
    raccourci(QKeySequence(Qt::CTRL | Qt::Key_PageDown), suivant);
    // Qt reports Tab pressed with Shift as Key_Backtab, so a sequence written with Key_Tab and
    // Shift would not match.
    raccourci(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), precedent);
    raccourci(QKeySequence(Qt::CTRL | Qt::Key_PageUp), precedent);
}

// Entry point of each load. It derives the entries of the organisation once, in all currencies,
// from the movements and the manual entries; the choice of currency and period is left to
// calculer, which can then run again without another load.
void ComptabilitePage::afficher(const DonneesOrg &donnees)
{
    m_cfg = compta_ui::_m(donnees.cfg());
    // Without a currency table the pointer is null, and the helpers that take it work without one.
    const InfoDevises *info = devisesChargees() ? &devises() : nullptr;
    const ContexteCompta contexte = ContexteCompta::depuis(donnees, caisse::decimalesDe(info));
    m_plan = contexte.plan;
    m_toutes = comptabilite::ecrituresDu(donnees.tousMouvements(), contexte, donnees.ecritures());
    // The filter kept from the previous load is dropped. Otherwise calculer, finding the same
    // currency, would go on showing the entries of the old data.
    m_deviseFiltree.reset();
    dessiner();
}

// The order matters: the currencies offered come from the entries, the currency chosen is settled
// among them, and the decimals, the filtered entries and the statements depend on that currency.
// m_devise may therefore change here without the user touching a chip, when the data no longer
// offers it.
void ComptabilitePage::calculer()
{
    const InfoDevises *info = devisesChargees() ? &devises() : nullptr;
    const QString reference = json::texte(org(), "devise_reference");
    m_offertes = compta_vue::devisesOffertes(info, reference, m_toutes);
    m_devise = compta_vue::deviseChoisie(m_devise, m_offertes, reference);
    m_decimales = compta_vue::decimalesDe(info, m_devise);
    // The entries of the currency change with the currency or a new load;
    // a change of period reuses them.
    if (!m_deviseFiltree || *m_deviseFiltree != m_devise) {
        // These entries and their count of unbalanced ones go together with m_deviseFiltree, which
        // says for which currency they were made: the three have to be updated as one.
        m_ecrituresDevise = compta_vue::ecrituresDe(m_toutes, m_devise);
        m_desequilibrees = comptabilite::ecrituresDesequilibrees(m_ecrituresDevise).size();
        m_deviseFiltree = m_devise;
    }
    // Computed at each call, since the period may have changed while the currency did not. The end
    // of the period is passed before its start.
    m_etats = comptabilite::etatsFinanciers(m_ecrituresDevise, m_devise, m_au, m_du);
}

// Rebuilds the whole body, so the widgets kept in members (progress bar, tab bar, tab body) are
// replaced here and must not be held elsewhere across a redraw. The tab, the period and the
// account of the ledger live in the page and survive it.
void ComptabilitePage::dessiner()
{
    if (!estCharge())
        return;
    // Comes before any widget is made: the chips, the period line and the tabs read the currency
    // and the figures it settles.
    calculer();
    viderCorps();
    QWidget *c = contenu();

    auto *progression = new QProgressBar(c);
    progression->setObjectName(QStringLiteral("progression"));
    // A range from 0 to 0 makes the bar run without a percentage, the length of a call being
    // unknown.
    progression->setRange(0, 0);
    progression->setFixedHeight(3);
    progression->setTextVisible(false);
    // A redraw may come while a call is under way, so the new bar takes up the current state;
    // afterwards definirOccupe shows and hides it.
    progression->setVisible(m_occupe);
    m_progression = progression;
    corps()->addWidget(progression);

    corps()->addWidget(pucesDevisesPeriodes(c));

    auto *ligne = ui::texte(
        ui::Role::PetiteNote, compta_vue::libPeriode(m_du, m_au) + QStringLiteral(" · montants en ") + m_devise, c);
    ligne->setObjectName(QStringLiteral("lignePeriode"));
    corps()->addWidget(ligne);

    auto *onglets = new QTabBar(c);
    onglets->setObjectName(QStringLiteral("onglets"));
    onglets->setDocumentMode(true);
    onglets->setExpanding(false);
    onglets->setUsesScrollButtons(true);
    onglets->setElideMode(Qt::ElideNone);
    // The order of these titles is that of the tab values used in the switch of dessinerOnglet: a
    // title moved or inserted here has to move there too, as well as in the count of the tab
    // shortcuts.
    for (const char *t : {"Bilan", "Résultat", "Journal", "Grand livre", "Balance", "Écritures", "Clôture"})
        onglets->addTab(QString::fromUtf8(t));
    // The tab is restored before the signal is connected. QTabBar makes the first tab added the
    // current one and signals it: connected earlier, that signal would bring the page back to the
    // balance sheet at each redraw.
    onglets->setCurrentIndex(m_onglet);
    connect(onglets, &QTabBar::currentChanged, this, [this](int i) { choisirOnglet(i); });
    m_onglets = onglets;
    corps()->addWidget(onglets);

    auto *corpsOnglet = new QWidget(c);
    corpsOnglet->setObjectName(QStringLiteral("corpsOnglet"));
    auto *v = new QVBoxLayout(corpsOnglet);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(10);
    m_corpsOnglet = corpsOnglet;
    corps()->addWidget(corpsOnglet);
    corps()->addStretch(1);
    boutonNouvelleEcriture();
    dessinerOnglet();
}

// The chips: the currencies (when there are several), then the periods.
QWidget *ComptabilitePage::pucesDevisesPeriodes(QWidget *c)
{
    // The chips are made anew at each redraw, their checked state taken from m_devise and
    // m_periode. A click only asks for a change; the redraw that follows is what shows the choice
    // really kept.
    auto *puces = new QWidget(c);
    puces->setObjectName(QStringLiteral("puces"));
    auto *flux = new ui::Flux(puces, 6);
    flux->setContentsMargins(0, 0, 0, 0);
    if (m_offertes.size() > 1) {
        // The group keeps one chip checked at a time. The chips listen to clicked and not toggled,
        // since a redraw sets the checked state itself and the chip losing its mark would signal
        // too.
        auto *groupe = new QButtonGroup(puces);
        for (const QString &code : m_offertes) {
            auto *p = new ui::Puce(code, ui::Puce::Choix, puces);
            p->setObjectName(QStringLiteral("devise_") + code);
            p->setCheckable(true);
            p->setChecked(code == m_devise);
            groupe->addButton(p);
            connect(p, &QPushButton::clicked, this, [this, code]() { choisirDevise(code); });
            flux->addWidget(p);
        }
    }
    auto *groupePeriodes = new QButtonGroup(puces);
    // The chip of the cycle is offered only when the organisation's settings allow one; the other
    // periods depend on the calendar or on the user's choice.
    for (const QString &cle : compta_vue::clesPeriodes()) {
        if (cle == u"cycle" && !compta_vue::cycleOffert(m_cfg))
            continue;
        auto *p = new ui::Puce(compta_vue::libellePeriode(cle), ui::Puce::Choix, puces);
        p->setObjectName(QStringLiteral("periode_") + cle);
        p->setFont(ui::police(kTaille12));
        p->setCheckable(true);
        p->setChecked(cle == m_periode);
        groupePeriodes->addButton(p);
        connect(p, &QPushButton::clicked, this, [this, cle]() { choisirPeriode(cle); });
        flux->addWidget(p);
    }
    return puces;
}

// Runs at each redraw. The old button goes first, whatever comes next, so two never overlap and a
// user whose right is gone after a reload no longer sees one.
void ComptabilitePage::boutonNouvelleEcriture()
{
    if (m_flottant)
        delete m_flottant;
    if (equipe::peut(org(), QStringLiteral("caisse"))) {
        auto *b = new ui::BoutonFlottant(QStringLiteral("Nouvelle écriture"), this, QStringLiteral("edit_note"));
        b->setObjectName(QStringLiteral("nouvelleEcriture"));
        b->setToolTip(QStringLiteral("Nouvelle écriture"));
        connect(b, &QPushButton::clicked, this, [this]() { nouvelleEcriture(); });
        // The journal's and the ledgers' figures end at the column's right
        // edge, under the button in a laptop's window.
        b->garderPlace(qobject_cast<QBoxLayout *>(layout()), contenu());
        // The page may already be on screen, and Qt does not show a child added to a visible
        // widget by itself.
        b->show();
        m_flottant = b;
    }
}

// Redraws the tab's body alone, from the figures calculer left in the members. It computes none of
// them again, so a change of currency or period has to pass through dessiner instead.
void ComptabilitePage::dessinerOnglet()
{
    if (!m_corpsOnglet)
        return;
    ui::vider(m_corpsOnglet);
    // The methods of the tabs fetch this layout with an unchecked cast, so it has to be a
    // QVBoxLayout and to be in place before one of them runs.
    new QVBoxLayout(m_corpsOnglet);
    auto *v = static_cast<QVBoxLayout *>(m_corpsOnglet->layout());
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(10);
    switch (m_onglet) {
    case Bilan: ongletBilan(); break;
    case Resultat: ongletResultat(); break;
    case Journal: ongletJournal(); break;
    case GrandLivre: ongletGrandLivre(); break;
    case Balance: ongletBalance(); break;
    case Ecritures: ongletEcritures(); break;
    case Cloture: ongletCloture(); break;
    default: ongletVide(); break;
    }
    montrerCorps();
}

// Assets and liabilities stand in two cards. The check drawn above them receives the number of
// unbalanced entries of the currency, besides the statements themselves.
void ComptabilitePage::ongletBilan()
{
    QWidget *c = m_corpsOnglet;
    auto *v = static_cast<QVBoxLayout *>(c->layout());
    const compta_vue::VueBilan b = compta_vue::bilan(m_etats, m_plan, m_desequilibrees, m_au, m_decimales);
    v->addWidget(controle(b.controle, c));

    auto *colonnes = new ui::Colonnes(900, c, 12);
    QVBoxLayout *col = nullptr;
    ui::Carte *actif = carte(b.titreActif, colonnes, &col);
    actif->setObjectName(QStringLiteral("carteActif"));
    if (b.actif.isEmpty())
        col->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Rien pour le moment."), actif));
    else
        col->addWidget(listeFixe(QStringLiteral("actif"), b.actif, kFlexDefaut, kTaille13, actif));
    // The total has its own short list, opened by a divider, so it is drawn even when the card has
    // no other row.
    col->addWidget(
        listeFixe(QStringLiteral("totalActif"), {separateur(), b.totalActif}, kFlexDefaut, kTaille13, actif));
    // When the two cards stand side by side the stretch takes the spare height, which keeps the
    // rows of the shorter one at the top.
    col->addStretch(1);
    colonnes->ajouter(actif);

    // The pointer col now designates the column of this second card: what belongs to the assets
    // has to be added before this line.
    ui::Carte *passif = carte(QStringLiteral("PASSIF (ce que le groupe doit, et ses fonds propres)"), colonnes, &col);
    passif->setObjectName(QStringLiteral("cartePassif"));
    col->addWidget(listeFixe(QStringLiteral("passif"), b.passif, kFlexDefaut, kTaille13, passif));
    col->addWidget(
        listeFixe(QStringLiteral("totalPassif"), {separateur(), b.totalPassif}, kFlexDefaut, kTaille13, passif));
    col->addStretch(1);
    colonnes->ajouter(passif);
    v->addWidget(colonnes);

    v->addWidget(
        note(QStringLiteral(
                 "L'épargne (251) et la solidarité (257) appartiennent aux membres : ce sont des dettes du "
                 "groupe envers eux. Les crédits aux membres (201) sont un actif : le groupe doit les récupérer."),
            c));
    v->addWidget(note(
        QStringLiteral("Plan inspiré du SYSCOHADA révisé : à faire relire par un comptable avant tout usage officiel."),
        c));
}

// Income and expenses in two cards, then the result of the period in a card of its own. An empty
// side gets a sentence in place of its rows, and its total is still drawn.
void ComptabilitePage::ongletResultat()
{
    QWidget *c = m_corpsOnglet;
    auto *v = static_cast<QVBoxLayout *>(c->layout());
    const compta_vue::VueResultat r = compta_vue::resultat(m_etats, m_plan, m_decimales);
    auto *colonnes = new ui::Colonnes(900, c, 12);
    QVBoxLayout *col = nullptr;
    ui::Carte *produits = carte(QStringLiteral("Produits (ce que le groupe a gagné)"), colonnes, &col);
    produits->setObjectName(QStringLiteral("carteProduits"));
    if (r.produits.isEmpty())
        col->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Aucun produit sur la période."), produits));
    else
        col->addWidget(listeFixe(QStringLiteral("produits"), r.produits, kFlexDefaut, kTaille13, produits));
    col->addWidget(
        listeFixe(QStringLiteral("totalProduits"), {separateur(), r.totalProduits}, kFlexDefaut, kTaille13, produits));
    col->addStretch(1);
    colonnes->ajouter(produits);
    ui::Carte *charges = carte(QStringLiteral("Charges (ce que le groupe a dépensé)"), colonnes, &col);
    charges->setObjectName(QStringLiteral("carteCharges"));
    if (r.charges.isEmpty())
        col->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Aucune charge sur la période."), charges));
    else
        col->addWidget(listeFixe(QStringLiteral("charges"), r.charges, kFlexDefaut, kTaille13, charges));
    col->addWidget(
        listeFixe(QStringLiteral("totalCharges"), {separateur(), r.totalCharges}, kFlexDefaut, kTaille13, charges));
    col->addStretch(1);
    colonnes->ajouter(charges);
    v->addWidget(colonnes);

    auto *carteResultat = new ui::Carte(c);
    carteResultat->setObjectName(QStringLiteral("carteResultat"));
    // The sign of the result is exposed as a property beside the colours: a gain highlights the
    // card, anything else gives it the alert background.
    carteResultat->setProperty("gain", r.gain);
    if (r.gain)
        carteResultat->definirSurlignee(true);
    else
        carteResultat->setStyleSheet(
            QStringLiteral("QFrame[classe=\"carte\"] { background: %1; }").arg(theme::couleurFondAlerte().name()));
    auto *l = new QVBoxLayout(carteResultat);
    l->setContentsMargins(14, 8, 14, 8);
    l->addWidget(listeFixe(QStringLiteral("resultat"), {r.resultat}, kFlexDefaut, 1.15, carteResultat));
    v->addWidget(carteResultat);
    v->addWidget(note(
        QStringLiteral("Les dépenses de solidarité (aides aux membres) diminuent le fonds de solidarité (257) : ce ne "
                       "sont pas des charges du groupe."),
        c));
}

// The journal may run to many thousands of rows, so none is made here: the method only counts them
// and notes where each entry begins, and the factory finds a row from its number when it is drawn.
void ComptabilitePage::ongletJournal()
{
    QWidget *c = m_corpsOnglet;
    auto *v = static_cast<QVBoxLayout *>(c->layout());
    // The rows read the currency's entries in place (the journal is shared,
    // not copied) through their positions, latest first.
    const JournalComptable toutes = m_ecrituresDevise;
    // Held by a shared pointer because a std::function copies what it captures: the copies then
    // share one list, and the list lives as long as the rows that read it.
    auto positions = std::make_shared<const QList<qsizetype>>(compta_vue::positionsJournal(toutes, m_du, m_au));
    if (positions->isEmpty()) {
        v->addSpacing(24);
        v->addWidget(centre(QStringLiteral("Aucune écriture sur la période."), c));
        return;
    }
    auto *intro = ui::texte(ui::Role::PetiteNote, compta_vue::introJournal(positions->size()), c);
    intro->setObjectName(QStringLiteral("introJournal"));
    v->addWidget(intro);
    v->addWidget(listeFixe(QStringLiteral("enteteJournal"),
        {compta_vue::Rangee{
            {QStringLiteral("Compte"), QStringLiteral("Libellé"), QStringLiteral("Débit"), QStringLiteral("Crédit")},
            compta_vue::Teinte::Normale, true}},
        kFlexLignes, kTaille12, c));
    // Row i: the heading of an entry, or one of its lines.
    auto debuts = std::make_shared<std::vector<int>>();
    // debuts holds the row number of each entry's heading, in rising order. Entries of 2 then 3
    // lines give the starts 0 and 3, and n ends at 7: two headings and five lines.
    debuts->reserve(size_t(positions->size()));
    int n = 0;
    for (const qsizetype p : *positions) {
        debuts->push_back(n);
        n += 1 + int(toutes.nombreLignes(p));
    }
    // The plan and the decimals are copied into the factory, since the rows are drawn long after
    // this method has returned.
    const PlanComptable plan = m_plan;
    const caisse::DecimalesDe decimales = caisse::decimalesDe(devisesChargees() ? &devises() : nullptr);
    FabriqueRangee f = [toutes, positions, debuts, plan, decimales](int i) {
        // Finds the first start beyond row i and steps back to the entry holding it. With the
        // starts 0 and 3, row 4 leads to the second entry and to 4 - 3 = 1, its first line, while
        // row 3 gives 0, its heading. Stepping back is valid because the first start is 0 and the
        // list is not empty here.
        const auto it = std::upper_bound(debuts->begin(), debuts->end(), i) - 1;
        return compta_vue::rangeeJournal(toutes, (*positions)[it - debuts->begin()], i - *it, plan, decimales);
    };
    // As tall as its rows: the page's own bar scrolls it (a list scrolling
    // inside the scrolling page showed a bar inside a bar).
    v->addWidget(listeRangees(QStringLiteral("journal"), n, std::move(f), kFlexLignes, kTaille12, c));
}

// The ledger of one account: opening balance, movements of the period with a running balance,
// closing balance. m_compteLivre is the account asked for; the one shown is livre->compte, which
// the view settles, so the box is set from the latter.
void ComptabilitePage::ongletGrandLivre()
{
    QWidget *c = m_corpsOnglet;
    auto *v = static_cast<QVBoxLayout *>(c->layout());
    // Shared with the row factory below, which reads the lines after this method has returned.
    const auto livre = std::make_shared<const compta_vue::VueLivre>(
        compta_vue::grandLivre(m_ecrituresDevise, m_devise, m_plan, m_compteLivre, m_du, m_au));
    if (livre->comptes.isEmpty()) {
        v->addSpacing(24);
        v->addWidget(centre(QStringLiteral("Aucun compte mouvementé."), c));
        return;
    }
    auto *choix = new QComboBox(c);
    choix->setObjectName(QStringLiteral("compteLivre"));
    choix->setAccessibleName(QStringLiteral("Compte"));
    choix->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choix->setMinimumContentsLength(12);
    // The account's number travels as the item's data, since the visible text also carries its
    // label and could not be used as a key.
    for (const QString &compte : livre->comptes)
        choix->addItem(compte + QStringLiteral(" · ") + m_plan.libelle(compte), compte);
    choix->setCurrentIndex(int(livre->comptes.indexOf(livre->compte)));
    // The signal activated comes from the user's choice alone, so setting the current index in
    // code does not trigger another redraw.
    connect(choix, &QComboBox::activated, this, [this, choix](int i) { choisirCompte(choix->itemData(i).toString()); });
    v->addWidget(choix);

    const int dec = m_decimales;
    // Opening balance, divider and column headings share the weights of the movement list that
    // follows, which keeps the figures aligned although these are separate lists.
    v->addWidget(listeFixe(QStringLiteral("ouvertureLivre"),
        {compta_vue::Rangee{
             {QString(), QStringLiteral("Solde au début de la période"), compta_vue::sens(livre->ouverture, dec)},
             compta_vue::Teinte::Normale, true},
            separateur(),
            compta_vue::Rangee{{QStringLiteral("Date"), QStringLiteral("Libellé"), QStringLiteral("Mouvement"),
                                   QStringLiteral("Solde")},
                compta_vue::Teinte::Normale, true}},
        kFlexLivre, kTaille12, c));
    v->addWidget(listeRangees(
        QStringLiteral("lignesLivre"), int(livre->lignes.size()),
        [livre, dec](int i) { return compta_vue::rangeeLivre(livre->lignes[i], dec); }, kFlexLivre, kTaille12, c));
    v->addWidget(listeFixe(QStringLiteral("clotureLivre"),
        {separateur(),
            compta_vue::Rangee{
                {QString(), QStringLiteral("Solde à la fin de la période"), compta_vue::sens(livre->cloture, dec)},
                compta_vue::Teinte::Normale, true}},
        kFlexLivre, kTaille12, c));
    v->addWidget(
        note(QStringLiteral(
                 "D : solde débiteur · C : solde créditeur. Pour une caisse, un solde débiteur est l'argent présent."),
            c));
}

// The trial balance of the period, under the check of its totals. The heading and the totals are
// drawn even for a period without movement, between which a sentence replaces the rows.
void ComptabilitePage::ongletBalance()
{
    QWidget *c = m_corpsOnglet;
    auto *v = static_cast<QVBoxLayout *>(c->layout());
    const compta_vue::VueBalance b = compta_vue::balance(m_ecrituresDevise, m_devise, m_plan, m_du, m_au, m_decimales);
    v->addWidget(controle(b.controle, c));
    auto *carteBalance = new ui::Carte(c);
    auto *col = new QVBoxLayout(carteBalance);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(0);
    col->addWidget(listeFixe(QStringLiteral("enteteBalance"),
        {compta_vue::Rangee{
            {QStringLiteral("Compte"), QStringLiteral("Libellé"), QStringLiteral("Débit"), QStringLiteral("Crédit")},
            compta_vue::Teinte::Normale, true}},
        kFlexLignes, kTaille12, carteBalance));
    if (b.vide)
        col->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Aucun mouvement sur la période."), carteBalance));
    else
        col->addWidget(listeFixe(QStringLiteral("balance"), b.rangees, kFlexLignes, kTaille12, carteBalance));
    col->addWidget(
        listeFixe(QStringLiteral("totauxBalance"), {separateur(), b.totaux}, kFlexLignes, kTaille12, carteBalance));
    v->addWidget(carteBalance);
}

// Prepares what the cards need, then builds only the first of them. The members filled here are
// read later by construireEcritures as the page scrolls, so they must match the list being shown.
void ComptabilitePage::ongletEcritures()
{
    QWidget *c = m_corpsOnglet;
    auto *v = static_cast<QVBoxLayout *>(c->layout());
    v->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral(
            "Écritures manuelles : soldes d'ouverture (ce que le groupe avait avant Nuvra), répartition du bénéfice, "
            "frais bancaires, corrections. Toujours équilibrées. Elles ne se modifient jamais : pour corriger, on "
            "contre-passe."),
        c));
    const Json &ecr = donnees().ecritures();
    m_manuelles = ecriture_manuelle::ecrituresDevise(ecr, m_devise);
    // Taken over the manual entries of the organisation and not only those of the currency: it
    // gives the identifiers of the entries already reversed, by which a card loses its button.
    m_inverses = ecriture_manuelle::contrePassees(ecr);
    // Maps an entry's identifier to its position in m_ecrituresDevise, for the journal "OD".
    // Positions are valid for that list alone, so the map is rebuilt each time the tab is drawn;
    // it spares each card a search through the whole journal.
    m_derivees.clear();
    for (qsizetype i = 0; i < m_ecrituresDevise.size(); ++i)
        if (m_ecrituresDevise.journal(i) == u"OD")
            m_derivees.insert(m_ecrituresDevise.id(i), i);
    // Set back to 0 before the first lot: the old cards went with the former body, and a count
    // left over would skip the first entries.
    m_cartesConstruites = 0;
    if (m_manuelles.isEmpty()) {
        auto *vide = ui::texte(ui::Role::Note, QStringLiteral("Aucune écriture manuelle en ") + m_devise + u'.', c);
        vide->setObjectName(QStringLiteral("vide"));
        v->addWidget(vide);
    }
    auto *liste = new QVBoxLayout();
    liste->setSpacing(10);
    m_listeEcritures = liste;
    v->addLayout(liste);
    construireEcritures(kPremieresEcritures);
    // Room for the floating button under the last card.
    v->addSpacing(72);
}

// Adds at most combien cards after those already built and stops at the end of the list: with 12
// built, 30 entries and a lot of 20, it aims at 32, is held at 30 and adds 18. Once they are all
// there a call does nothing.
void ComptabilitePage::construireEcritures(int combien)
{
    // The scroll bar calls this on whatever tab is open, and possibly before the list exists.
    if (m_onglet != Ecritures || !m_listeEcritures)
        return;
    const qsizetype fin = std::min(m_manuelles.size(), m_cartesConstruites + combien);
    for (; m_cartesConstruites < fin; ++m_cartesConstruites) {
        QWidget *carte = carteEcriture(m_manuelles[m_cartesConstruites]);
        m_listeEcritures->addWidget(carte);
        carte->show();
    }
}

// One card: title, state, accounting lines and, where allowed, the button that reverses the entry.
// The text comes from the stored row r, the lines from the entry derived from it.
QWidget *ComptabilitePage::carteEcriture(const Json &r)
{
    QWidget *c = m_corpsOnglet;
    const QString id = json::valeurTexte(r, "id");
    auto *carteEcriture = new ui::Carte(c);
    carteEcriture->setObjectName(QStringLiteral("ecriture_") + id);
    auto *col = new QVBoxLayout(carteEcriture);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(2);
    QString titre = credits::dateFr(json::valeurTexte(r, "date_ecriture")) + QStringLiteral(" · ")
        + json::valeurTexte(r, "libelle");
    if (const QString piece = json::valeurTexte(r, "piece"); !piece.isEmpty())
        titre += QStringLiteral(" · pièce ") + piece;
    auto *t = ui::texte(ui::Role::Valeur, titre, carteEcriture);
    t->setObjectName(QStringLiteral("titre"));
    col->addWidget(t);
    const auto petit = [&](const QString &texte, const QColor &couleur, const char *nom) {
        auto *l = ui::texte(ui::Role::PetiteNote, texte, carteEcriture, couleur);
        l->setObjectName(QString::fromLatin1(nom));
        col->addWidget(l);
    };
    // The type is tested before the value is read, so a field that is missing or is not a boolean
    // counts as not waiting.
    if (const Json *attente = json::trouver(r, "en_attente"); attente && attente->is_boolean() && attente->get<bool>())
        petit(QStringLiteral("Pas encore envoyée au serveur"), theme::couleurAttention(), "enAttente");
    const bool inverse = !json::valeurTexte(r, "contre_passe").isEmpty();
    if (inverse)
        petit(QStringLiteral("Contre-passation d'une écriture précédente"), theme::gris(), "inverse");
    // The lines are looked up by identifier; an entry with no derived counterpart keeps its card,
    // simply without lines.
    if (const auto derivee = m_derivees.constFind(id); derivee != m_derivees.cend())
        col->addWidget(listeFixe(QStringLiteral("lignes"),
            compta_vue::lignesEcriture(m_ecrituresDevise[*derivee], m_plan, m_decimales), kFlexLignes, kTaille12,
            carteEcriture));
    // Three cases: an entry already reversed says so and has no button; an entry that is itself a
    // reversal has none either, so reversals are not chained; any other has one if the user holds
    // the right to the cash.
    if (m_inverses.contains(id)) {
        petit(QStringLiteral("Contre-passée (annulée par une écriture inverse)"), theme::bord(), "contrePassee");
    } else if (!inverse && equipe::peut(org(), QStringLiteral("caisse"))) {
        auto *b = new ui::BoutonTexte(QStringLiteral("Contre-passer"), carteEcriture, QStringLiteral("undo"));
        b->setObjectName(QStringLiteral("contrePasser"));
        // A copy, because r refers to an element of m_manuelles, a list replaced when the tab is
        // drawn again, while the button's action needs the row later.
        const Json ligne = r;
        connect(b, &QPushButton::clicked, this, [this, ligne]() { contrePasser(ligne); });
        col->addWidget(b, 0, Qt::AlignRight);
    }
    return carteEcriture;
}

// The right is checked again at the click, not only when the button is drawn. The form is pushed
// as a page and the coroutine waits for its result: true reloads this page, anything else leaves
// it as it stands.
QCoro::Task<> ComptabilitePage::nouvelleEcriture()
{
    if (!equipe::verifierDroit(this, org(), QStringLiteral("caisse")))
        co_return;
    QPointer<ComptabilitePage> garde(this);
    const QVariant r = co_await navigateur()->pousser(new EcritureManuellePage(org(), m_devise, m_decimales, m_plan));
    if (garde && r.toBool())
        recharger();
}

// Asks, reads the data again, checks, then queues the reverse entry. The row is taken by value
// since the coroutine outlives the click that started it.
QCoro::Task<> ComptabilitePage::contrePasser(Json ecriture)
{
    // One reversal at a time, from the question to the queueing.
    if (m_contrePassage)
        co_return;
    if (!equipe::verifierDroit(this, org(), QStringLiteral("caisse")))
        co_return;
    // From here on, each exit taken while the page still exists has to set this flag back to
    // false, or no further reversal could be started from the page.
    m_contrePassage = true;
    QPointer<ComptabilitePage> garde(this);
    const QString id = json::valeurTexte(ecriture, "id");
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Contre-passer ?"),
        QStringLiteral("Une écriture inverse, datée d'aujourd'hui, annule « ") + json::valeurTexte(ecriture, "libelle")
            + QStringLiteral(" ». Les deux restent dans le journal."),
        QStringLiteral("Contre-passer"), QStringLiteral("Non"));
    d->setObjectName(QStringLiteral("dialogueContrePasser"));
    const int reponse = co_await ui::attendre(d);
    if (!garde)
        co_return;
    d->deleteLater();
    const bool oui = reponse == QDialog::Accepted;
    if (!oui) {
        m_contrePassage = false;
        co_return;
    }
    const QDate aujourdhui = credits::aujourdhui();
    // The page's data may have aged while the question stood open, so the period and the reversals
    // are judged on a copy read now.
    auto chargement = agirPour<DonneesOrg>([org = org()]() { return DonneesOrg::charger(org); });
    const std::optional<DonneesOrg> lues = co_await std::move(chargement);
    if (!garde)
        co_return;
    // Nothing could be read: nothing is queued, because neither check below could be made.
    if (!lues) {
        m_contrePassage = false;
        co_return;
    }
    const std::optional<QString> refus = compta_ui::refusPeriode(lues->cles(), aujourdhui);
    // Sent or queued, a reversal of this entry may have come meanwhile:
    // an entry is never reversed twice.
    const bool dejaFaite = ecriture_manuelle::contrePassees(lues->ecritures()).contains(id);
    // Either reason stops here and reloads the page, so that it shows the state found. A refused
    // date is explained; an entry already reversed is not, its card saying so after the reload.
    if (refus || dejaFaite) {
        if (refus)
            appli::msg(this, *refus);
        m_contrePassage = false;
        recharger();
        co_return;
    }
    // The reversal gets an identifier of its own and today's date, the same day that was checked
    // against the closed period above.
    Json ligne = ecriture_manuelle::contrePassation(horsligne::nouvelId(), orgId(), ecriture, aujourdhui);
    auto t = empiler(
        operations::ecriture(orgId(), std::move(ligne)), QString(), QStringLiteral("Contre-passation enregistrée."));
    co_await std::move(t);
    if (garde)
        m_contrePassage = false;
}

// Shows up to when the accounts are closed and offers the two actions by role: closing to those
// peutCloturer accepts, reopening to the owner alone and only when a closing exists.
void ComptabilitePage::ongletCloture()
{
    QWidget *c = m_corpsOnglet;
    auto *v = static_cast<QVBoxLayout *>(c->layout());
    const Json &bundle = donnees().cles();
    const std::optional<QDate> cloture = compta_ui::dateClotureLocale(bundle);
    auto *entete = new ui::Carte(c);
    entete->setObjectName(QStringLiteral("enteteCloture"));
    entete->definirSurlignee(true);
    auto *h = new QHBoxLayout(entete);
    h->setContentsMargins(14, 10, 14, 10);
    auto *icone = new QLabel(entete);
    icone->setPixmap(ui::imageIcone(cloture ? QStringLiteral("lock") : QStringLiteral("lock_open"), theme::em(), 24));
    h->addWidget(icone, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout();
    auto *titre = ui::texte(ui::Role::Valeur, cloture_periode::enTete(cloture), entete);
    titre->setObjectName(QStringLiteral("titreCloture"));
    textes->addWidget(titre);
    textes->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral(
            "Après la clôture, plus aucune opération, réunion, annulation ou écriture ne peut être datée dans la période. "
            "Les chiffres déjà remis (bailleurs, assemblée, comptable) ne bougent plus."),
        entete));
    h->addLayout(textes, 1);
    v->addWidget(entete);

    const bool peut = compta_ui::peutCloturer(org());
    if (peut) {
        auto *b = new ui::BoutonPlein(QStringLiteral("Clôturer une période"), c);
        // This name and "rouvrir" below are how definirOccupe finds the two buttons to disable
        // them during a call: renaming one here means renaming it there.
        b->setObjectName(QStringLiteral("cloturer"));
        b->setIcon(ui::icone(QStringLiteral("lock"), theme::texte(), 20));
        b->setEnabled(!m_occupe);
        connect(b, &QPushButton::clicked, this, [this]() { cloturer(); });
        v->addWidget(b, 0, Qt::AlignLeft);
    }
    if (equipe::monRole(org()) == u"proprietaire" && cloture) {
        auto *b = new ui::BoutonTexte(QStringLiteral("Rouvrir (propriétaire)"), c, QStringLiteral("lock_open"));
        b->setObjectName(QStringLiteral("rouvrir"));
        b->setEnabled(!m_occupe);
        // The day is copied for the button, so the dialog speaks of the closing that was displayed
        // when the button was drawn.
        const QDate jour = *cloture;
        connect(b, &QPushButton::clicked, this, [this, jour]() { rouvrir(jour); });
        v->addWidget(b, 0, Qt::AlignLeft);
    }
    if (!peut)
        v->addWidget(
            note(QStringLiteral("Seuls le propriétaire, le président ou le trésorier clôturent une période ; seul le "
                                "propriétaire la rouvre."),
                c));
    v->addSpacing(8);
    historiqueCloture(c, v);
}

// The closings and reopenings, latest first: their free texts cut for the
// list, a motive cut there read whole through the row's button.
void ComptabilitePage::historiqueCloture(QWidget *c, QVBoxLayout *v)
{
    const QList<cloture_periode::LigneHistorique> historique =
        cloture_periode::historique(donnees().clotures(), donnees().noms());
    // No closing yet: not even the heading is drawn.
    if (historique.isEmpty())
        return;
    v->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Historique"), c));
    for (const cloture_periode::LigneHistorique &l : historique) {
        auto *ligne = new QWidget(c);
        ligne->setObjectName(QStringLiteral("historique"));
        auto *r = new QHBoxLayout(ligne);
        r->setContentsMargins(0, 2, 0, 2);
        auto *i = new QLabel(ligne);
        i->setPixmap(ui::imageIcone(l.cloture ? QStringLiteral("lock") : QStringLiteral("lock_open"),
            l.cloture ? theme::em() : theme::couleurAttention(), 20));
        r->addWidget(i, 0, Qt::AlignTop);
        auto *col = new QVBoxLayout();
        col->setSpacing(0);
        col->addWidget(ui::texte(ui::Role::Corps, l.titre, ligne));
        auto *sous = ui::texte(ui::Role::PetiteNote, l.sousTitre, ligne);
        sous->setObjectName(QStringLiteral("sousTitreHistorique"));
        col->addWidget(sous);
        if (!l.motif.isEmpty()) {
            auto *lire = new ui::BoutonTexte(QStringLiteral("Lire le motif"), ligne);
            lire->setObjectName(QStringLiteral("lireMotif"));
            // Title and motive are copied into the action, as the list they come from ends with
            // this method.
            connect(lire, &QPushButton::clicked, this,
                [this, titre = l.titre, motif = l.motif]() { lireMotif(titre, motif); });
            col->addWidget(lire, 0, Qt::AlignLeft);
        }
        r->addLayout(col, 1);
        v->addWidget(ligne);
    }
}

// The texts are taken by value, because they must last through the wait, and the dialog is held by
// a guarded pointer: if the page goes meanwhile the dialog goes with it, and there is nothing left
// to delete.
QCoro::Task<> ComptabilitePage::lireMotif(QString titre, QString motif)
{
    QPointer<ui::DialogueSaisie> d =
        new ui::DialogueSaisie(this, titre, QString(), QStringLiteral("Fermer"), QString());
    d->setObjectName(QStringLiteral("dialogueMotif"));
    d->setMinimumWidth(520);
    // A text box lays out only the part in sight, however long the motive.
    auto *texte = new QPlainTextEdit(motif, d);
    texte->setObjectName(QStringLiteral("motifComplet"));
    texte->setReadOnly(true);
    texte->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texte->setMinimumHeight(220);
    d->corps()->addWidget(texte);
    co_await ui::attendre(d);
    if (d)
        d->deleteLater();
}

// The part common to closing and reopening: busy state, call to the server, then the message.
// annonce receives the closing date found after the call, not the one requested, so the message
// can tell the user when the two differ.
QCoro::Task<> ComptabilitePage::appelCloture(
    QString procedure, Json parametres, std::function<QString(const std::optional<QDate> &)> annonce)
{
    QPointer<ComptabilitePage> garde(this);
    definirOccupe(true);
    // The base says the failure, downloads the copy again and reloads on
    // success; the page only leaves its busy state (and reloads after a
    // failure, so that the tab shows what the server holds).
    auto appel = appeler(std::move(procedure), std::move(parametres), 25);
    const std::optional<Json> reponse = co_await std::move(appel);
    // The page may have been left during the call; from here its members are out of reach.
    if (!garde)
        co_return;
    if (!reponse) {
        definirOccupe(false);
        recharger();
        co_return;
    }
    // Said from the copy just downloaded, the one the reload shows.
    std::optional<QDate> affichee;
    // If the downloaded copy cannot be read, the date comes from the data the page already holds.
    // The handler only reads what is in memory, since a coroutine cannot wait inside a catch.
    try {
        auto lecture = DonneesOrg::charger(org());
        const DonneesOrg d = co_await std::move(lecture);
        affichee = compta_ui::dateClotureLocale(d.cles());
    } catch (...) {
        affichee = compta_ui::dateClotureLocale(donnees().cles());
    }
    if (!garde)
        co_return;
    // The busy state ends before the message, so the page is usable again while it is displayed.
    definirOccupe(false);
    appli::msg(this, annonce(affichee));
}

// Closes in stages, any of which may end it with nothing sent: operations still waiting, the
// choice of the day, then the confirmation with its note. Only the last stage leads to the call.
QCoro::Task<> ComptabilitePage::cloturer()
{
    if (m_occupe)
        co_return;
    QPointer<ComptabilitePage> garde(this);
    // Every operation of the organisation still waiting on this device holds
    // the closing back, whichever account queued it.
    QStringList enAttente;
    // The types of the waiting operations are collected, not just counted, for refusCloture to
    // judge them.
    for (const horsligne::OperationLue &o : horsligne::enAttenteTousComptes(orgId()))
        enAttente << json::texte(*o, "type");
    const QDate auj = credits::aujourdhui();
    // First day that can be closed, derived from the current closing. It bounds the date picker
    // below, with today as the other end.
    const QDate premier = cloture_periode::premierJour(compta_ui::dateClotureLocale(donnees().cles()));
    if (const auto refus = cloture_periode::refusCloture(enAttente, premier, auj)) {
        appli::msg(this, *refus);
        co_return;
    }
    auto choix = ui::choisirDate(
        this, QStringLiteral("Clôturer jusqu'au (inclus)"), premier, auj, cloture_periode::jourPropose(premier, auj));
    const std::optional<QDate> jour = co_await std::move(choix);
    if (!garde || !jour)
        co_return;
    // Counted over m_toutes, thus over the currencies together, because a closing applies to the
    // whole organisation; m_desequilibrees covers only the currency on display. The number is a
    // warning in the dialog and does not prevent closing.
    const qsizetype n = comptabilite::ecrituresDesequilibrees(m_toutes).size();
    auto *d = new ui::DialogueSaisie(this,
        QStringLiteral("Clôturer jusqu'au ") + credits::dateFr(credits::jour(*jour)) + QStringLiteral(" ?"),
        conseilCloture(), QStringLiteral("Clôturer"));
    d->setObjectName(QStringLiteral("dialogueCloture"));
    if (n > 0)
        d->corps()->addWidget(ui::texte(ui::Role::Corps,
            QStringLiteral("Attention : ") + QString::number(n) + QStringLiteral(" écriture(s) déséquilibrée(s)."), d,
            theme::bord()));
    QLineEdit *note = d->ajouterChamp(QStringLiteral("Note (facultatif), ex. « Exercice 2026 »"));
    note->setObjectName(QStringLiteral("note"));
    ui::bornerChamp(note, "motif");
    // Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [note]() { return ui::valeurLue(note->text().trimmed()); });
    const std::optional<QString> motif = co_await std::move(geste);
    // No value means that the dialog was given up. An optional is tested here, not its text, the
    // note being allowed to stay empty.
    if (!garde || !motif)
        co_return;
    Json parametres = Json::object();
    parametres["p_org"] = u8(orgId());
    parametres["p_jusqu_au"] = u8(credits::jour(*jour));
    parametres["p_motif"] = u8(*motif);
    // The day requested is copied into the announcement, which compares it with the closing date
    // read after the call.
    const QDate demandee = *jour;
    co_await appelCloture(
        QStringLiteral("cloturer_periode"), std::move(parametres), [demandee](const std::optional<QDate> &affichee) {
            return cloture_periode::annonceCloture(demandee, affichee);
        });
}

// Reopens everything, or only what follows a day to keep closed. The dialog starts on the complete
// reopening; choosing a day is optional, giving a motive is not.
QCoro::Task<> ComptabilitePage::rouvrir(QDate cloture)
{
    if (m_occupe)
        co_return;
    QPointer<ComptabilitePage> garde(this);
    const std::optional<QDate> dernier = cloture_periode::dernierJourGarde(cloture);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Rouvrir une période"),
        QStringLiteral("Clôturé aujourd'hui jusqu'au ") + credits::dateFr(credits::jour(cloture))
            + QStringLiteral(". La réouverture reste dans l'historique, avec ton motif."),
        QStringLiteral("Rouvrir"));
    d->setObjectName(QStringLiteral("dialogueReouverture"));
    // The day kept closed: none reopens everything. Before 1 January 2015
    // no day exists, and only the complete reopening is offered.
    auto garder = std::make_shared<std::optional<QDate>>();
    auto *choixJour = new ui::BoutonTexte(QStringLiteral("Tout rouvrir"), d, QStringLiteral("calendar_month"));
    choixJour->setObjectName(QStringLiteral("jourGarde"));
    choixJour->setToolTip(QStringLiteral("Touche pour garder une partie clôturée"));
    choixJour->setEnabled(dernier.has_value());
    d->corps()->addWidget(choixJour, 0, Qt::AlignLeft);
    if (dernier) {
        const QDate fin = *dernier;
        connect(choixJour, &QPushButton::clicked, d, [d, choixJour, garder, fin]() {
            // Guards the button, because the dialog may close while the date picker is still
            // waiting.
            QPointer<QPushButton> bouton(choixJour);
            // The lambda captures nothing and receives its data as parameters. Parameters are
            // copied into the coroutine's frame, whereas captures belong to the lambda object,
            // which is destroyed at the end of this statement, before the picker answers.
            [](QWidget *parent, QPointer<QPushButton> b, std::shared_ptr<std::optional<QDate>> g,
                QDate f) -> QCoro::Task<> {
                auto t = ui::choisirDate(parent, QStringLiteral("Garder clôturé jusqu'au"), QDate(2015, 1, 1), f, f);
                const std::optional<QDate> j = co_await std::move(t);
                // Leaving the picker without a day keeps the earlier choice, and the button's text
                // with it.
                if (!b || !j)
                    co_return;
                *g = j;
                b->setText(QStringLiteral("Garder clôturé jusqu'au ") + credits::dateFr(credits::jour(*j)));
            }(d, bouton, garder, fin);
        });
    }
    QLineEdit *motif = d->ajouterChamp(QStringLiteral("Motif (obligatoire)"));
    motif->setObjectName(QStringLiteral("motif"));
    ui::bornerChamp(motif, "motif");
    // A motive too short is said in the dialog, which keeps it.
    d->definirVerification([motif]() -> std::optional<QString> {
        if (cloture_periode::motifValide(motif->text().trimmed()))
            return std::nullopt;
        return cloture_periode::messageMotif();
    });
    // Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [motif]() { return ui::valeurLue(motif->text().trimmed()); });
    const std::optional<QString> texte = co_await std::move(geste);
    if (!garde || !texte)
        co_return;
    Json parametres = Json::object();
    parametres["p_org"] = u8(orgId());
    // A null is sent when no day is kept, which asks for a complete reopening; otherwise the last
    // day that stays closed.
    parametres["p_jusqu_au"] = *garder ? Json(u8(credits::jour(**garder))) : Json();
    parametres["p_motif"] = u8(*texte);
    const std::optional<QDate> gardee = *garder;
    co_await appelCloture(
        QStringLiteral("rouvrir_periode"), std::move(parametres), [gardee](const std::optional<QDate> &affichee) {
            return cloture_periode::annonceReouverture(gardee, affichee);
        });
}

void ComptabilitePage::ongletVide()
{
    static_cast<QVBoxLayout *>(m_corpsOnglet->layout())->addStretch(1);
}

// Only records the choice. The redraw calls calculer, which sees that m_deviseFiltree no longer
// matches and filters the entries again; the period and the tab are kept.
void ComptabilitePage::choisirDevise(const QString &code)
{
    if (code == m_devise)
        return;
    m_devise = code;
    dessiner();
}

// Finds the period of the chip, asking for two days when it is "libre", and redraws. The key is
// taken by value, as the wait may outlast the chip that was clicked.
QCoro::Task<> ComptabilitePage::choisirPeriode(QString cle)
{
    QPointer<ComptabilitePage> garde(this);
    std::optional<compta_vue::Periode> p;
    if (cle == u"libre") {
        auto choix = choisirPlage(this, m_du, m_au);
        p = co_await std::move(choix);
        if (!garde)
            co_return;
        if (!p) {
            dessiner(); // the chip of the period kept
            co_return;
        }
    } else {
        // No period for this key: the user is told, and the redraw gives the mark back to the chip
        // of the period still in force, the click having already moved it.
        p = compta_vue::periodeDe(cle, credits::aujourdhui(), m_cfg);
        if (!p) {
            appli::msg(this, compta_vue::messageCycle());
            dessiner();
            co_return;
        }
    }
    // The key and the two days change together, and only once a period is known, so a choice
    // refused or given up leaves the former period whole.
    m_periode = cle;
    m_du = p->du;
    m_au = p->au;
    dessiner();
}

// The account matters to the ledger alone, so the tab is redrawn without computing the statements
// again.
void ComptabilitePage::choisirCompte(const QString &compte)
{
    m_compteLivre = compte;
    dessinerOnglet();
}

// Serves the tab bar and the keyboard shortcuts alike. An index out of range, or the tab already
// open, is ignored, which also avoids rebuilding a long journal for nothing.
void ComptabilitePage::choisirOnglet(int onglet)
{
    if (onglet < 0 || onglet > Cloture || onglet == m_onglet)
        return;
    m_onglet = onglet;
    if (m_onglets && m_onglets->currentIndex() != onglet) {
        // When the change comes from the keyboard the bar has to follow; its signal is held back
        // meanwhile, so that moving it does not call this method again.
        const QSignalBlocker bloque(m_onglets);
        m_onglets->setCurrentIndex(onglet);
    }
    dessinerOnglet();
}

// Sets the busy state and carries it to the widgets in place. Those made later read m_occupe for
// themselves, which is why it is set first; the pointers are tested because no body exists before
// the first draw.
void ComptabilitePage::definirOccupe(bool oui)
{
    m_occupe = oui;
    if (m_progression)
        m_progression->setVisible(oui);
    if (m_actualiser)
        m_actualiser->setEnabled(!oui);
    // The closing tab's buttons follow the busy state where they stand: a
    // reload that ended while the page was busy drew them disabled, and
    // nothing else draws the tab again once the call is over.
    if (m_corpsOnglet)
        for (const QString &nom : {QStringLiteral("cloturer"), QStringLiteral("rouvrir")})
            if (auto *b = m_corpsOnglet->findChild<QPushButton *>(nom))
                b->setEnabled(!oui);
}

// Downloads the organisation's data again, then reloads the page from it. It refuses to start
// during another call, and the busy state it sets holds back closing and reopening in turn.
QCoro::Task<> ComptabilitePage::actualiser()
{
    if (m_occupe)
        co_return;
    QPointer<ComptabilitePage> garde(this);
    definirOccupe(true);
    // The task carries the identifier and not the page, so it can finish even if the page is
    // closed.
    const QString id = orgId();
    // A failure is said; the busy state ends and the page loads all the same.
    auto t = agir([id]() { return Local::actualiser(id); });
    co_await std::move(t);
    if (!garde)
        co_return;
    // The busy state ends before the reload, so that the closing tab is drawn with its buttons
    // enabled.
    definirOccupe(false);
    recharger();
}

// Exports what calculer last produced, so the document covers the currency and the period on
// display whatever the tab. The test for loaded data is needed because the button and Ctrl+E exist
// from the constructor on, before any figure does.
QCoro::Task<> ComptabilitePage::exporter()
{
    if (!estCharge())
        co_return;
    DocNuvra doc = compta_vue::documentExport(
        m_etats, m_ecrituresDevise, m_plan, m_devise, m_decimales, m_du, m_au, json::texte(org(), "nom"));
    auto partage = recu::partagerDoc(this, std::move(doc));
    co_await std::move(partage);
}
