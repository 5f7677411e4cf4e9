/*
 * Shows the user's organisations as a searchable, sortable list or grid, in a stack of tabs whose
 * other two pages, trash and settings, are made anew on each visit. Data flows one way:
 * recharger() starts charger(), which stores the answer of Local::orgs() in m_lignes, and
 * construireListe() draws from m_lignes, the search text and the saved preferences. Search, sort
 * and view changes therefore redraw without reading again. The actions that wait for another page
 * or a dialog may resume after this page is gone, so they hold a QPointer to it and test it before
 * touching a member.
 */
#include "app/accueil.h"

#include "core/horsligne.h"
#include "core/main.h"
#include "core/miseajour.h"
#include "core/pays.h"
#include "platform/preferences_app.h"
#include "base/theme.h"
#include "pages/bandeaux.h"
#include "app/connexion.h"
#include "donors/ui/rapport_consolide.h"
#include "organisations/ui/creation.h"
#include "organisations/ui/organisations.h"
#include "organisations/ui/moyeu_page.h"
#include "core/session.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "pages/nom_org.h"
#include "settings/ui/parametres.h"
#include "team/equipe.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A pressable row or card: a click opens, a right click or a long press
// (held 500 ms) opens the menu. Reached with Tab, Enter or Space opens it and
// the menu key (or Shift+F10) opens the menu.
class Appuyable : public QFrame
{
public:
    Appuyable(std::function<void()> toucher, std::function<void()> maintenir, QWidget *parent)
        : QFrame(parent), m_toucher(std::move(toucher)), m_maintenir(std::move(maintenir))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        m_minuterie.setSingleShot(true);
        m_minuterie.setInterval(500);
        // The timer fires only while the left button is still down. m_long is set before the
        // callback so that the release ending the long press finds it true and does not open the
        // row as well.
        connect(&m_minuterie, &QTimer::timeout, this, [this] {
            m_long = true;
            m_maintenir();
        });
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        m_long = false;
        // Only the left button arms the long press; a right click acts on release.
        if (e->button() == Qt::LeftButton)
            m_minuterie.start();
        QFrame::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The timer stops first, so a release after 300 ms leaves m_long false and opens the row,
        // while one after 700 ms finds it true and does nothing more. Releasing outside the row
        // cancels the click.
        m_minuterie.stop();
        if (e->button() == Qt::RightButton)
            m_maintenir();
        else if (e->button() == Qt::LeftButton && !m_long && rect().contains(e->position().toPoint()))
            m_toucher();
        QFrame::mouseReleaseEvent(e);
    }

    void keyPressEvent(QKeyEvent *e) override
    {
        if (ui::toucheActivation(e))
            m_toucher();
        else if (e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && e->modifiers() == Qt::ShiftModifier))
            m_maintenir();
        else
            QFrame::keyPressEvent(e);
    }

private:
    void resizeEvent(QResizeEvent *e) override
    {
        QFrame::resizeEvent(e);
        // The corner widget is in no layout, so each resize places it by hand: on a 220 px card a
        // 26 px button lands at x = 188. raise() keeps it above the children that the layout
        // spreads over the same area.
        if (coin) {
            coin->move(width() - coin->width() - 6, 6);
            coin->raise();
        }
    }

public:
    // Optional child pinned to the top right corner. It stays null for the list rows, whose
    // options button sits in their layout.
    QPointer<QWidget> coin;

private:
    std::function<void()> m_toucher, m_maintenir;
    QTimer m_minuterie;
    // True once the current press has lasted long enough to open the menu; the next press clears
    // it.
    bool m_long = false;
};

// The search and the name order both go through this key, so letter case changes neither.
QString minuscule(const Json &org)
{
    return json::texte(org, "nom").toLower();
}

// Room for one grid card, and the widest the list or grid grows on a wide
// window (wider, a card's menu would sit far from its name).
constexpr int largeurCarte = 220;
constexpr int largeurListe = 1040;

// Escape empties a search field before it closes anything.
class EffacerSurEchap : public QObject
{
public:
    using QObject::QObject;

protected:
    // Qt offers a key as ShortcutOverride before sending it as KeyPress. Accepting the first keeps
    // an Escape shortcut elsewhere from taking the key; the text is cleared only on the second,
    // because a field emptied earlier would fail the test above and let the KeyPress through. With
    // the field empty, Escape passes on as usual.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *champ = qobject_cast<QLineEdit *>(o);
        if (!champ || champ->text().isEmpty())
            return false;
        if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
                k->accept();
                if (e->type() == QEvent::KeyPress)
                    champ->clear();
                return true;
            }
        }
        return false;
    }
};

} // namespace

// --- Choosing and sorting --------------------------------------------------------------------

Json Accueil::choisir(const Json &orgs, const QString &recherche, const QString &tri)
{
    const QString cherche = recherche.trimmed().toLower();
    // Works on copies, so the caller's list keeps its own order and can be filtered again with
    // another search.
    std::vector<Json> lignes;
    // Anything but an array gives an empty result, and entries that are not objects are dropped.
    // An empty search keeps every object.
    if (orgs.is_array())
        for (const Json &o : orgs)
            if (o.is_object() && (cherche.isEmpty() || minuscule(o).contains(cherche)))
                lignes.push_back(o);
    // QString::compare without options compares UTF-16 code by code, so an
    // accented initial sorts after "z".
    if (tri == QLatin1String("recent")) {
        // Newest first, comparing the dates as text: this holds only while they share one format
        // that runs from year down to time. Rows with equal dates keep their incoming order, as
        // the sort is stable.
        std::stable_sort(lignes.begin(), lignes.end(), [](const Json &a, const Json &b) {
            return json::texte(a, "cree_le").compare(json::texte(b, "cree_le")) > 0;
        });
    } else if (tri == QLatin1String("type")) {
        // By type, then by name within a type: two rows of the same type compare equal on the
        // first key and fall through to the lower-cased names.
        std::stable_sort(lignes.begin(), lignes.end(), [](const Json &a, const Json &b) {
            const int c = appli::typeDe(a).compare(appli::typeDe(b));
            return c != 0 ? c < 0 : minuscule(a).compare(minuscule(b)) < 0;
        });
    } else {
        std::stable_sort(lignes.begin(), lignes.end(),
            [](const Json &a, const Json &b) { return minuscule(a).compare(minuscule(b)) < 0; });
    }
    Json r = Json::array();
    for (Json &l : lignes)
        r.push_back(std::move(l));
    return r;
}

QString Accueil::sousTitre(const Json &org)
{
    // Nothing is put between the type and the country here, so any separator has to come with the
    // text of typeDe().
    QString t = appli::typeDe(org) + pays::nom(json::texte(org, "pays_code")) + QStringLiteral(" · ")
        + json::texte(org, "devise_reference");
    // The role is added only for members who are not the owner; an owner's line ends at the
    // currency.
    if (equipe::monRole(org) != QLatin1String("proprietaire"))
        t += QStringLiteral(" · ") + equipe::nomMonRole(org);
    return t;
}

// --- The page -----------------------------------------------------------------------------------

Accueil::Accueil(QWidget *parent) : ui::Page(parent)
{
    setObjectName(QStringLiteral("accueil"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_onglets = new QStackedWidget(this);
    colonne->addWidget(m_onglets, 1);
    m_page0 = new QWidget(m_onglets);
    m_onglets->addWidget(m_page0);
    m_navigation = new ui::NavigationBas(this);
    m_navigation->setObjectName(QStringLiteral("navigation"));
    m_navigation->ajouter(QStringLiteral("Organisations"));
    m_navigation->ajouter(QStringLiteral("Corbeille"));
    m_navigation->ajouter(QStringLiteral("Paramètres"));
    teindreNavigation();
    // The first tab is chosen before the signal is connected, so this cannot run choisirOnglet()
    // while the page is only half built.
    m_navigation->choisir(0);
    connect(m_navigation, &ui::NavigationBas::choisi, this, &Accueil::choisirOnglet);
    colonne->addWidget(m_navigation);
    // Kept so that resizeEvent() can turn the layout when the bar becomes a rail.
    m_colonne = colonne;
    // Must come before recharger() below, whose result is drawn into the widgets made here.
    construireOnglet0();

    // Each change announced by the synchronisation reads the list again, so several reads can
    // overlap; charger() sorts out which one counts.
    connect(&Local::synchro(), &Notifieur::change, this, &Accueil::recharger);
    Local::fond<void>(&MiseAJour::verifier);
    recharger();
}

Accueil::~Accueil() = default;

// Runs once from the constructor and again from reconstruire(), after m_page0 has been emptied.
// What has to survive a rebuild, such as the search text and the rows read, is therefore kept in
// members and not in the widgets.
void Accueil::construireOnglet0()
{
    auto *colonne = new QVBoxLayout(m_page0);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_barre = new ui::BarreApp(QStringLiteral("Mes organisations"), m_page0);
    const QColor blanc(Qt::white);
    m_barre->ajouterActualisation([this] { recharger(); });
    // Made without icon or text: actualiserBoutonVue() sets both, here and after each switch of
    // view.
    m_vue = m_barre->ajouterAction(QIcon(), QString(), [this] { basculerVue(); });
    m_vue->setObjectName(QStringLiteral("vue"));
    actualiserBoutonVue();
    // The object names "tri" and "menu" are looked up by montrerTris() and montrerMenu() to place
    // their menus. If a name no longer matches, the menu opens at the mouse pointer instead.
    m_barre->ajouterAction(ui::icone(QStringLiteral("sort"), blanc), QStringLiteral("Trier"), [this] { montrerTris(); })
        ->setObjectName(QStringLiteral("tri"));
    m_barre
        ->ajouterAction(
            ui::icone(QStringLiteral("more_vert"), blanc), QStringLiteral("Plus d'actions"), [this] { montrerMenu(); })
        ->setObjectName(QStringLiteral("menu"));
    colonne->addWidget(m_barre);
    colonne->addWidget(new BandeauMiseAJour(m_page0));
    colonne->addWidget(new BandeauSync(m_page0));
    auto *entete = new QWidget(m_page0);
    entete->setObjectName(QStringLiteral("enteteAccueil"));
    auto *marge = new QVBoxLayout(entete);
    marge->setContentsMargins(16, 12, 16, 4);
    marge->addWidget(new EnteteCompte(entete));
    // In the list's column: on a wide window the account header stood across
    // the whole width above a narrower list.
    colonne->addWidget(ui::colonneLisible(entete, largeurListe, m_page0));

    m_zone = new QScrollArea(m_page0);
    m_zone->setWidgetResizable(true);
    m_zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *interieur = new QWidget;
    auto *pile = new QVBoxLayout(interieur);
    pile->setContentsMargins(16, 8, 16, 0);
    pile->setSpacing(8);
    // sans borne : une recherche, jamais enregistrée
    m_recherche = new QLineEdit(interieur);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->setPlaceholderText(QStringLiteral("Chercher une organisation"));
    m_recherche->setAccessibleName(m_recherche->placeholderText());
    m_recherche->setClearButtonEnabled(true);
    // The filter is a child of the field and is deleted with it.
    m_recherche->installEventFilter(new EffacerSurEchap(m_recherche));
    m_recherche->addAction(ui::icone(QStringLiteral("search"), theme::gris(), 20), QLineEdit::LeadingPosition);
    // The kept search goes in before textChanged is connected: otherwise construireListe() would
    // run while m_contenu does not yet point to the new widget.
    m_recherche->setText(m_texteRecherche);
    m_recherche->hide();
    connect(m_recherche, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_texteRecherche = t;
        construireListe();
    });
    pile->addWidget(m_recherche);
    m_contenu = new QWidget(interieur);
    // Resizes of the content reach eventFilter(), which watches for a change in the number of grid
    // columns.
    m_contenu->installEventFilter(this);
    pile->addWidget(m_contenu, 1);
    m_zone->setWidget(ui::colonneLisible(interieur, largeurListe));
    colonne->addWidget(m_zone, 1);

    // Anonymous accounts (joined by code) cannot create an organisation.
    const auto u = session::utilisateur();
    // Only a user known to be anonymous loses the button; with no user at all it is still made.
    if (!(u && u->anonyme)) {
        m_flottant = new ui::BoutonFlottant(QStringLiteral("Nouvelle organisation"), m_page0, QStringLiteral("add"));
        m_flottant->setObjectName(QStringLiteral("nouvelleOrganisation"));
        connect(m_flottant, &QPushButton::clicked, this, [this] { creer(); });
        // Not in a layout: a button made in a page already on screen is
        // shown by hand, or it stays hidden.
        m_flottant->show();
    } else {
        m_flottant = nullptr;
    }
    // Draws at once from what is in memory: the loading message the first time, the rows already
    // read after a rebuild.
    construireListe();
}

void Accueil::actualiserBoutonVue()
{
    // The button shows the view a press would lead to, not the current one. It has no text of its
    // own, so the tooltip also serves as its accessible name.
    m_vue->setIcon(
        ui::icone(PrefAccueil::grille ? QStringLiteral("view_list") : QStringLiteral("grid_view"), Qt::white));
    m_vue->setToolTip(PrefAccueil::grille ? QStringLiteral("Afficher en liste") : QStringLiteral("Afficher en grille"));
    m_vue->setAccessibleName(m_vue->toolTip());
}

int Accueil::colonnesGrille(int largeur)
{
    // Integer division, then bounds: 300 px gives 1, raised to 2; 700 px gives 3; 1300 px gives 5,
    // lowered to 4.
    return std::clamp(largeur / largeurCarte, 2, 4);
}

void Accueil::resizeEvent(QResizeEvent *e)
{
    ui::Page::resizeEvent(e);
    // A wide window puts the tabs on a rail on the left.
    const bool large = width() >= ui::NavigationBas::largeurRail;
    // Acts only when the width crosses the threshold, not on each step of a resize.
    if (large != m_navigation->laterale()) {
        m_navigation->definirLaterale(large);
        // The bar is the second item of the layout, so RightToLeft puts it on the left of the
        // pages and TopToBottom puts it below them.
        m_colonne->setDirection(large ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom);
    }
}

bool Accueil::eventFilter(QObject *o, QEvent *e)
{
    // The grid takes as many columns as its width holds; rebuilt after the
    // resize, not inside it.
    if (o == m_contenu && e->type() == QEvent::Resize && PrefAccueil::grille
        && colonnesGrille(m_contenu->width()) != m_colonnesGrille) {
        // Stored at once, so that further resize events with the same count do not queue more
        // rebuilds. Growing from 650 to 670 px goes from 2 to 3 columns and queues one.
        m_colonnesGrille = colonnesGrille(m_contenu->width());
        // With this as context, the call is dropped if the page is destroyed first.
        QTimer::singleShot(0, this, [this] { construireListe(); });
    }
    return ui::Page::eventFilter(o, e);
}

// The icons are pictures drawn in the text colour: a change of palette
// draws them again, or dark icons would stay on a dark rail.
void Accueil::teindreNavigation()
{
    const QColor encre = theme::texte();
    // Matched to the buttons by index, so the order must follow that of the ajouter() calls in the
    // constructor.
    const QStringList noms{QStringLiteral("business"), QStringLiteral("delete"), QStringLiteral("settings")};
    for (int i = 0; i < noms.size(); ++i)
        if (QAbstractButton *b = m_navigation->bouton(i))
            b->setIcon(ui::icone(noms[i], encre));
    m_navigation->definirLaterale(m_navigation->laterale());
}

void Accueil::reconstruire()
{
    teindreNavigation();
    // The palette changed: rebuild the tab with its colours.
    ui::vider(m_page0);
    // The old button was a child of m_page0 and went with its contents; its address must not be
    // kept. m_page0 itself stays in the stack, so the tab on screen does not change.
    m_flottant = nullptr;
    construireOnglet0();
}

void Accueil::recharger()
{
    // A QCoro task starts at once and runs on after its returned object is dropped, so nobody
    // waits for this one. That is why charger() does its own checks on resuming.
    charger();
}

QCoro::Task<> Accueil::charger()
{
    QPointer<Accueil> garde(this);
    // Each read takes the next number, and only the latest may write its result. If reads 4 and 5
    // overlap and 4 answers last, it finds 5 in m_generation and returns, leaving the newer rows
    // alone.
    const int generation = ++m_generation;
    m_enCours = true;
    try {
        Json lignes = co_await Local::orgs();
        // The guard is tested first because m_generation is itself a member and cannot be read
        // once the page is gone.
        if (!garde || generation != m_generation)
            co_return;
        m_lignes = std::move(lignes);
        m_echec = false;
    } catch (...) {
        if (!garde || generation != m_generation)
            co_return;
        // The rows of an earlier read stay in m_lignes, so a failed refresh still shows them; the
        // failure message appears only when nothing has been read yet.
        m_echec = true;
    }
    m_enCours = false;
    construireListe();
}

// A row of the list: the avatar, the name and what the organisation is.
QWidget *Accueil::tuileOrg(const Json &org)
{
    // The callbacks hold their own copy of the organisation, so a row still opens the right one
    // after m_lignes has been replaced.
    QPointer<Accueil> moi(this);
    auto *tuile = new Appuyable(
        [moi, org] {
            if (moi)
                moi->ouvrir(org);
        },
        [moi, org] {
            if (moi)
                moi->menuOrg(org);
        },
        m_contenu);
    tuile->setObjectName(QStringLiteral("tuile"));
    tuile->setProperty("classe", QStringLiteral("tuile"));
    tuile->setAccessibleName(json::texte(org, "nom"));
    auto *rangee = new QHBoxLayout(tuile);
    rangee->setContentsMargins(4, 8, 0, 8);
    rangee->setSpacing(16);
    rangee->addWidget(organisations::avatarOrg(org, 22, tuile));
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    QLabel *nom = ligneNomOrg(org, Qt::AlignLeft | Qt::AlignVCenter, 1, ui::police(1.05), tuile);
    ui::teinter(nom, theme::texte());
    textes->addWidget(nom);
    auto *sous = new QLabel(sousTitre(org), tuile);
    sous->setWordWrap(true);
    ui::teinter(sous, theme::gris());
    textes->addWidget(sous);
    rangee->addLayout(textes, 1);
    auto *options = new QToolButton(tuile);
    options->setIcon(ui::icone(QStringLiteral("more_vert"), theme::texte()));
    options->setToolTip(QStringLiteral("Options"));
    options->setFocusPolicy(Qt::NoFocus); // the row's menu key opens it
    options->setAutoRaise(true);
    // The button takes its own clicks, so pressing it opens the menu without also opening the row
    // beneath.
    connect(options, &QToolButton::clicked, this, [moi, org] {
        if (moi)
            moi->menuOrg(org);
    });
    rangee->addWidget(options);
    return tuile;
}

// A card of the grid: the avatar above the name and the type.
QWidget *Accueil::carteOrg(const Json &org)
{
    QPointer<Accueil> moi(this);
    auto *carte = new Appuyable(
        [moi, org] {
            if (moi)
                moi->ouvrir(org);
        },
        [moi, org] {
            if (moi)
                moi->menuOrg(org);
        },
        m_contenu);
    carte->setObjectName(QStringLiteral("carteOrg"));
    carte->setAccessibleName(json::texte(org, "nom"));
    carte->setProperty("classe", QStringLiteral("carte"));
    carte->setMinimumHeight(170);
    auto *centreCarte = new QVBoxLayout(carte);
    centreCarte->setContentsMargins(12, 16, 12, 12);
    centreCarte->setSpacing(6);
    centreCarte->addWidget(organisations::avatarOrg(org, 32, carte), 0, Qt::AlignHCenter);
    QLabel *nom = ligneNomOrg(org, Qt::AlignCenter, 2, ui::police(1.0, QFont::DemiBold), carte);
    ui::teinter(nom, theme::texte());
    centreCarte->addWidget(nom);
    auto *type = new QLabel(json::texte(json::carte(org, "types_organisation"), "nom"), carte);
    type->setAlignment(Qt::AlignCenter);
    type->setFont(ui::police(0.85));
    // The label's own width is ignored, so a long type name cannot widen its grid column.
    type->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui::teinter(type, theme::gris());
    centreCarte->addWidget(type);
    centreCarte->addStretch(1);
    auto *options = new QToolButton(carte);
    options->setIcon(ui::icone(QStringLiteral("more_vert"), theme::gris(), 18));
    options->setToolTip(QStringLiteral("Options"));
    options->setFocusPolicy(Qt::NoFocus);
    options->setAutoRaise(true);
    options->setFixedSize(26, 26);
    // A starting place only: once coin is set below, the card's next resize moves the button to
    // the top right. The fixed size above is needed because no layout sizes it.
    options->move(4, 4);
    connect(options, &QToolButton::clicked, this, [moi, org] {
        if (moi)
            moi->menuOrg(org);
    });
    carte->coin = options; // kept in the top right corner
    return carte;
}

void Accueil::construireListe()
{
    if (!m_contenu)
        return;
    // The previous layout has to go together with the rows, as Qt refuses a second layout on the
    // same widget.
    ui::vider(m_contenu);
    m_noms.clear();
    m_message.clear();
    auto *pile = new QVBoxLayout(m_contenu);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(0);

    // Places a message instead of rows. Stretches of 1 above and 2 below leave a third of the
    // spare height over it, so it sits a little above the middle.
    const auto centre = [&](const QString &texte) {
        m_message = texte;
        auto *l = new QLabel(texte, m_contenu);
        l->setObjectName(QStringLiteral("message"));
        l->setAlignment(Qt::AlignCenter);
        ui::teinter(l, theme::gris());
        pile->addStretch(1);
        pile->addWidget(l);
        pile->addStretch(2);
    };
    // No value means that no read has succeeded yet, which differs from an empty list, handled
    // next.
    if (!m_lignes) {
        m_recherche->hide();
        if (m_echec)
            centre(QStringLiteral("Connexion impossible.\nOuvre Nuvra une première fois avec Internet."));
        else
            centre(QStringLiteral("Chargement…"));
        return;
    }
    if (m_lignes->empty()) {
        m_recherche->hide();
        centre(QStringLiteral("Aucune organisation.\nCrée la première."));
        return;
    }
    // Counts all the organisations, not those the search keeps: with 5 of them and a search that
    // leaves 1, the field stays visible.
    m_recherche->setVisible(m_lignes->size() >= 5);
    const Json lignes = choisir(*m_lignes, m_texteRecherche, PrefAccueil::tri);
    int position = 0;
    QWidget *dernier = nullptr;
    if (!PrefAccueil::grille) {
        for (const Json &org : lignes) {
            auto *tuile = tuileOrg(org);
            dernier = tuile;
            pile->addWidget(new ui::Apparition(tuile, position++, m_contenu));
            m_noms << json::texte(org, "nom");
        }
    } else {
        auto *grille = new QGridLayout;
        grille->setSpacing(12);
        // The width may still change when the page is first laid out; eventFilter() compares
        // against the count stored here and rebuilds if another one fits.
        const int colonnes = m_colonnesGrille = colonnesGrille(m_contenu->width());
        for (const Json &org : lignes) {
            auto *carte = carteOrg(org);
            dernier = carte;
            const int i = position++;
            // Fills row by row: with 3 columns, the card at index 7 goes to row 2, column 1, both
            // counted from 0.
            grille->addWidget(new ui::Apparition(carte, i, m_contenu), i / colonnes, i % colonnes);
            m_noms << json::texte(org, "nom");
        }
        // Equal stretch on every column, empty ones included, so that a lone card keeps the width
        // of one column instead of filling the row.
        for (int c = 0; c < colonnes; ++c)
            grille->setColumnStretch(c, 1);
        pile->addLayout(grille);
    }
    // The floating button after the organisations in the Tab order, as it
    // stands after them on screen (made first, it came before the list).
    if (m_flottant && dernier)
        QWidget::setTabOrder(dernier, m_flottant);
    // Room below the last one, so the floating button leaves it clear.
    pile->addSpacing(88);
    pile->addStretch(1);
}

QStringList Accueil::nomsAffiches() const
{
    return m_noms;
}

QString Accueil::messageAffiche() const
{
    return m_message;
}

// --- Actions ----------------------------------------------------------------------------------

void Accueil::choisirOnglet(int index)
{
    m_onglet = index;
    // Brings the bar in line when the tab is chosen from code; when the bar itself sent the signal
    // it already shows this index.
    if (m_navigation->courant() != index)
        m_navigation->choisir(index);
    if (index == 1) {
        // Deleting the old page also takes it out of the stack. The pointer is null on the first
        // visit, which delete accepts.
        delete m_corbeille;
        m_corbeille = new CorbeillePage(m_onglets);
        m_onglets->addWidget(m_corbeille);
        m_onglets->setCurrentWidget(m_corbeille);
    } else if (index == 2) {
        // A new settings page each time the tab is shown: it asks again
        // whether the account is of the maker's staff.
        delete m_parametres;
        m_parametres = new ParametresPage(m_onglets);
        m_onglets->addWidget(m_parametres);
        m_onglets->setCurrentWidget(m_parametres);
    } else {
        m_onglets->setCurrentWidget(m_page0);
        // Coming back reads the list again, so what was restored, deleted or changed on another
        // tab shows here.
        recharger();
    }
}

void Accueil::basculerVue()
{
    // The preference changes first, because both the button and the list read it when they are
    // redrawn.
    PrefAccueil::grille = !PrefAccueil::grille;
    PrefAccueil::enregistrer();
    actualiserBoutonVue();
    construireListe();
}

void Accueil::choisirTri(const QString &tri)
{
    PrefAccueil::tri = tri;
    PrefAccueil::enregistrer();
    construireListe();
}

void Accueil::montrerTris()
{
    auto *menu = nouveauMenu();
    // One sort at a time: radio marks.
    auto *groupe = new QActionGroup(menu);
    groupe->setExclusive(true);
    const QList<QPair<QString, QString>> tris = {{QStringLiteral("nom"), QStringLiteral("Par nom (A → Z)")},
        {QStringLiteral("recent"), QStringLiteral("Plus récentes d'abord")},
        {QStringLiteral("type"), QStringLiteral("Par type")}};
    // An unknown stored key marks "nom", the same fallback that choisir() applies, so the mark
    // agrees with the order on screen.
    const QString courant = (PrefAccueil::tri == QLatin1String("recent") || PrefAccueil::tri == QLatin1String("type"))
        ? PrefAccueil::tri
        : QStringLiteral("nom");
    for (const auto &[cle, libelle] : tris) {
        QAction *a = menu->addAction(libelle);
        a->setCheckable(true);
        groupe->addAction(a);
        a->setChecked(cle == courant);
        // The lambda needs its own copy: cle refers into tris, which is gone by the time the menu
        // is clicked.
        const QString c = cle;
        connect(a, &QAction::triggered, this, [this, c] { choisirTri(c); });
    }
    montrerSous(menu, m_barre->findChild<QToolButton *>(QStringLiteral("tri")));
}

QMenu *Accueil::nouveauMenu()
{
    auto *menu = new QMenu(this);
    // The menu deletes itself on closing, so callers make a new one each time and keep no pointer
    // to it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Never wider than the window.
    menu->setMaximumWidth(std::max(200, window()->width() - 16));
    return menu;
}

void Accueil::montrerSous(QMenu *menu, QWidget *source)
{
    if (!source) {
        menu->popup(QCursor::pos());
        return;
    }
    // Right-aligned with its button, kept inside the window.
    const QSize taille = menu->sizeHint();
    // A 200 px menu under a 40 px button starts 160 px left of it, which lines up their right
    // edges.
    QPoint pos = source->mapTo(window(), QPoint(source->width() - taille.width(), source->height()));
    // Keeps 8 px free on both sides: in a 400 px window a 200 px menu may start from 8 to 192. The
    // inner max keeps the upper bound from falling below 8, as std::clamp is undefined with
    // crossed bounds.
    pos.setX(std::clamp(pos.x(), 8, std::max(8, window()->width() - taille.width() - 8)));
    menu->popup(window()->mapToGlobal(pos));
}

void Accueil::montrerMenu()
{
    auto *menu = nouveauMenu();
    connect(menu->addAction(ui::icone(QStringLiteral("key"), theme::texte()), QStringLiteral("Code d'invitation")),
        &QAction::triggered, this, [this] { rejoindre(); });
    // The flag passed with each page says whether to read the list again afterwards; of these
    // three, only the report does without.
    connect(menu->addAction(QStringLiteral("Rapport consolidé")), &QAction::triggered, this,
        [this] { pousserPuisRecharger(new RapportConsolidePage, false); });
    connect(menu->addAction(QStringLiteral("Paramètres")), &QAction::triggered, this,
        [this] { pousserPuisRecharger(new ParametresPage, true); });
    connect(menu->addAction(QStringLiteral("Corbeille")), &QAction::triggered, this,
        [this] { pousserPuisRecharger(new CorbeillePage, true); });
    montrerSous(menu, m_barre->findChild<QToolButton *>(QStringLiteral("menu")));
}

QCoro::Task<> Accueil::pousserPuisRecharger(ui::Page *page, bool rechargerApres)
{
    QPointer<Accueil> garde(this);
    ui::Navigateur *nav = navigateur();
    // The page arrives without a parent, so with no navigator to take it, it is deleted here or it
    // would leak.
    if (!nav) {
        delete page;
        co_return;
    }
    co_await nav->pousser(page);
    if (garde && rechargerApres)
        recharger();
}

QCoro::Task<> Accueil::ouvrir(Json org)
{
    return pousserPuisRecharger(new OrgPage(std::move(org)), true);
}

// Taken by value: a reference could be dead when the coroutine resumes. The list is read again
// whatever was done in the menu, even nothing.
QCoro::Task<> Accueil::menuOrg(Json org)
{
    QPointer<Accueil> garde(this);
    co_await organisations::actionsOrg(this, std::move(org));
    if (garde)
        recharger();
}

QCoro::Task<> Accueil::creer()
{
    QPointer<Accueil> garde(this);
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    const QVariant r = co_await nav->pousser(new CreationOrg);
    // Leaving without creating gives an invalid or false result, and then nothing needs
    // refreshing.
    if (!garde || !(r.isValid() && r.toBool()))
        co_return;
    try {
        co_await Local::actualiserOrgs();
    } catch (...) {
        // The stored list stays; the next refresh brings the new one.
    }
    if (garde)
        recharger();
}

QCoro::Task<> Accueil::rejoindre()
{
    QPointer<Accueil> garde(this);
    co_await appli::rejoindreParCode(this);
    // Read again whether or not a code was accepted, as the result of the dialog is not looked at.
    if (garde)
        recharger();
}
