/*
 * Builds the hub of one organisation: a home tab with header, notices and tiles, a "Plus" tab with
 * further sections, and two tabs that host a whole page. Loads, state changes and tab changes meet
 * in construire, which refreshes m_contexte, lets the moyeu functions derive tabs, tiles and texts
 * from it, and redraws the body and the bottom bar. A tap on a tile or row goes through activer,
 * which checks the right, then ouvrir, which opens the page and reloads the hub afterwards. The
 * grave-alert notice floats over the bottom and follows the same data.
 */
#include "organisations/ui/moyeu_page.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "core/protection.h"
#include "engine/regles.h"
#include "pages/nom_org.h"
#include "pages/messages.h"
#include "pages/protection_ui.h"
#include "donors/bailleurs.h"
#include "organisations/ui/ajout_membres_ui.h"
#include "organisations/ui/espace_bailleur.h"
#include "platform/ui/texte.h"
#include "organisations/ui/hub_donnees.h"
#include "organisations/ui/organisations.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/messages.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The grave-alert notice. It shares the bottom of the window with the
// message bars: a bar said while it shows (the success of what was just
// done) takes the place, and the notice goes.
class NoticeGrave : public QFrame
{
public:
    NoticeGrave(QWidget *parent, ui::ZoneMessages *zone) : QFrame(parent)
    {
        // Without a zone there is no bar to give way to, and the notice stays until it is closed
        // in another way. The filter needs no removal: Qt drops it when the notice is destroyed.
        if (zone)
            zone->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Only a new child widget counts as a bar; other child objects are ignored. deleteLater is
        // used because the notice is still running its own filter here, and the event is passed on
        // so that the zone handles it as usual.
        if (e->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(e)->child()->isWidgetType())
            deleteLater();
        return QFrame::eventFilter(o, e);
    }
};

PageOrg::Options optionsOrgpage()
{
    PageOrg::Options o;
    o.devises = true;
    o.direEchecActualisation = true; // the hub is where the group sees that its copy is not fresh
    return o;
}

// An icon drawn as a glyph of the application font.
QLabel *glypheOrgpage(const QString &nom, const QColor &c, int px, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(ui::imageIcone(nom, c, px));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QString feuilleFond(const QColor &fond)
{
    // Bare declarations, without a selector: the callers wrap them in one with the object name,
    // which keeps the background off the child widgets.
    return QStringLiteral("background-color: %1; border-radius: 16px;").arg(fond.name());
}

// The grave-alert notice's colours, from the palette in force: its text,
// "Voir" in gold and the closing cross on the losses colour, each made
// readable there.
void teinterNotice(QFrame *n)
{
    // The parts are found by object name, so the names set in montrerNotice and used here must
    // change together; a part not found is passed over. This lets the same function colour a new
    // notice and recolour one already on screen.
    const QColor fond = theme::bord();
    n->setStyleSheet(
        QStringLiteral("QFrame#noticeGrave { background-color: %1; border-radius: 10px; }").arg(fond.name()));
    if (auto *message = n->findChild<QLabel *>(QStringLiteral("texteNotice")))
        ui::teinter(message, theme::encreSurFond(Qt::white, fond));
    if (auto *voir = n->findChild<QPushButton *>(QStringLiteral("voirNotice")))
        voir->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; border: none; padding: 6px 10px;")
                                .arg(theme::encreSurFond(theme::dore(), fond).name()));
    if (auto *fermer = n->findChild<QToolButton *>(QStringLiteral("fermerNotice")))
        fermer->setStyleSheet(QStringLiteral("color: %1; border: none; font-size: 16px;")
                                  .arg(theme::encreSurFond(Qt::white, fond).name()));
}

// One section tile: icon and label centred, the padlock at the top left and
// the badge at the top right laid over the card.
class Tuile : public ui::Carte
{
public:
    Tuile(const moyeu::Entree &e, QWidget *parent) : ui::Carte(parent)
    {
        setObjectName(QStringLiteral("tuile_") + e.page);
        setProperty("cadenas", e.cadenas);
        setProperty("badge", e.badge);
        setProperty("libelle", e.libelle);
        definirCliquable(true);
        setMinimumHeight(112);
        setToolTip(e.libelle);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(10, 14, 10, 12);
        l->setSpacing(6);
        l->addStretch(1);
        l->addWidget(glypheOrgpage(e.icone, e.rouge ? theme::bord() : theme::em(), 30, this));
        auto *nom = ui::texte(ui::Role::Accent, e.libelle, this);
        nom->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Room for two lines of text at most: with a line spacing of 18 pixels the label stops at
        // 38. A long name cannot stretch the tile further, and its whole text remains in the
        // tooltip.
        nom->setMaximumHeight(nom->fontMetrics().lineSpacing() * 2 + 2);
        l->addWidget(nom);
        l->addStretch(1);
        // The padlock and the badge stay out of the layout, so they take no room from the icon and
        // the name. They are created only when the entry asks for them, and a null pointer tells
        // resizeEvent that there is nothing to place.
        if (e.cadenas) {
            m_cadenas = new QLabel(this);
            m_cadenas->setObjectName(QStringLiteral("cadenas"));
            m_cadenas->setPixmap(ui::icone(ui::Icone::Cadenas, theme::gris(), 14).pixmap(14, 14));
        }
        if (e.badge > 0) {
            m_badge = new QLabel(QString::number(e.badge), this);
            m_badge->setObjectName(QStringLiteral("badge"));
            m_badge->setAlignment(Qt::AlignCenter);
            m_badge->setMinimumSize(20, 20);
            QFont f = m_badge->font();
            f.setPointSizeF(8);
            m_badge->setFont(f);
            m_badge->setStyleSheet(
                QStringLiteral("background-color: %1; color: %2; border-radius: 10px; padding: 0 5px;")
                    .arg(theme::bord().name(), theme::encreSurFond(theme::blanc(), theme::bord()).name()));
            // The size has to be settled here, since resizeEvent uses the badge's width to align
            // it on the right.
            m_badge->adjustSize();
        }
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        ui::Carte::resizeEvent(e);
        if (m_cadenas)
            m_cadenas->move(8, 8);
        // Keeps 8 pixels to the right edge whatever the number of digits: on a tile 170 wide, a
        // badge 24 wide goes to x = 170 - 24 - 8 = 138.
        if (m_badge)
            m_badge->move(width() - m_badge->width() - 8, 8);
    }

private:
    QLabel *m_cadenas = nullptr;
    QLabel *m_badge = nullptr;
};

} // namespace

OrgPage::OrgPage(Json org, QWidget *parent) : PageOrg(org, json::texte(org, "nom"), optionsOrgpage(), parent)
{
    setObjectName(QStringLiteral("orgPage"));
    m_contexte.org = this->org();
    // m_hote receives the page of tabs 1 and 2, and m_placeNotice is an empty strip whose height
    // makes room for the floating notice. Both are appended to the page's own column and take no
    // room at first, one hidden and the other 0 pixels high.
    m_hote = new QWidget(this);
    m_hote->setObjectName(QStringLiteral("hoteOnglet"));
    auto *lh = new QVBoxLayout(m_hote);
    lh->setContentsMargins(0, 0, 0, 0);
    m_hote->hide();
    m_placeNotice = new QWidget(this);
    m_placeNotice->setObjectName(QStringLiteral("placeNotice"));
    m_placeNotice->setFixedHeight(0);
    if (auto *colonne = qobject_cast<QBoxLayout *>(layout())) {
        colonne->addWidget(m_hote, 1);
        colonne->addWidget(m_placeNotice);
    }
    // From a short home to the long "Plus", a scroll bar that came and went
    // with the tab would shift the whole body sideways at each change; no bar
    // either while nothing scrolls.
    reserverPlaceBarre();
    // Header, tiles and tabs are usable before the data is there.
    construire(nullptr, QString(), false);
}

OrgPage::~OrgPage()
{
    // Closed, the organisation's next opening says its alerts again.
    if (m_noticeNotee)
        moyeu::oublierNotice(orgId());
}

// A spontaneous hide comes from the window system, for example when the window is minimised. The
// hub is then still the page in front, and the notice stays.
void OrgPage::hideEvent(QHideEvent *e)
{
    // A page opened over the hub: the notice was said for the hub, and
    // does not wait there to be said again on the way back.
    if (!e->spontaneous() && m_notice)
        delete m_notice;
    PageOrg::hideEvent(e);
}

// The states without data. On the home tab a failure gives the offline sentence and the other
// states the busy bar, while the header and the tiles stay in place in both cases.
void OrgPage::afficherEtat(const QString &etat, bool echec)
{
    if (echec)
        construire(nullptr, etat, true);
    else
        construire(nullptr, QString(), false);
}

// Draws first, then starts the preparation. The task captures copies of the data and of the
// currency table, not the page, so it can finish after the page is closed.
void OrgPage::afficher(const DonneesOrg &d)
{
    construire(&d, QString(), false);
    // Each bundle loaded is then prepared on another thread for the pages
    // opened from here (what the hub itself read is made already, and costs
    // a look-up). A failure there is the page's to say, when it makes the same.
    if (!d.estVide())
        QThreadPool::globalInstance()->start(
            [d, table = devisesChargees() ? std::optional<InfoDevises>(devises()) : std::nullopt]() {
                try {
                    hub_donnees::preparer(d, table);
                } catch (...) {}
            });
}

// Redraws the page for the present state. With d null only the organisation and the locks are
// refreshed: modules, alert counts and receipts keep their last known values in m_contexte, so the
// tabs and badges do not jump while data is being read.
void OrgPage::construire(const DonneesOrg *d, const QString &, bool echec)
{
    m_contexte.org = org();
    m_contexte.verrous = Protection::verrous;
    QStringList alertesGraves;
    if (d) {
        m_contexte.modules.clear();
        for (const Json &m : d->modules())
            m_contexte.modules << json::enTexte(m);
        // Counted anew at each pass. For a person who may not see the alerts both stay at 0, which
        // also keeps the notice from coming up.
        m_contexte.graves = m_contexte.attentions = 0;
        if (equipe::voit(org(), QStringLiteral("alertes"))) {
            const std::optional<InfoDevises> table =
                devisesChargees() ? std::optional<InfoDevises>(devises()) : std::nullopt;
            for (const hub_donnees::Alerte &a : hub_donnees::alertes(*d, table)) {
                if (a.niveau == u"grave") {
                    ++m_contexte.graves;
                    // Kept in the order of the alerts. The notice is given only the first one,
                    // through value(0), which yields an empty string and not an error when the
                    // list is empty.
                    alertesGraves << a.message;
                } else if (a.niveau == u"attention") {
                    ++m_contexte.attentions;
                }
            }
        }
        m_contexte.recus = moyeu::recusAEnvoyer(d->recus());
    }
    // Worked out after the context was refreshed, as the tabs offered may have changed with it.
    // The tab kept from before goes through ongletAffiche, and everything below builds for the tab
    // it returns.
    const QList<int> disponibles = moyeu::onglets(m_contexte);
    m_onglet = moyeu::ongletAffiche(m_onglet, disponibles);

    // For tabs 1 and 2 the home is built as well, and placerOnglet then hides it in favour of the
    // hosted page.
    viderCorps();
    if (m_onglet == 3)
        construirePlus();
    else
        construireAccueil(d, QString(), echec, alertesGraves);
    barre()->definirTitre(titreOnglet());
    placerOnglet(disponibles);

    // A notice still shown follows the data: the alerts it names may have
    // changed (a late loan paid) or gone.
    if (d && m_notice) {
        if (m_contexte.graves == 0) {
            delete m_notice;
        } else if (auto *l = m_notice->findChild<QLabel *>(QStringLiteral("texteNotice"))) {
            const QString t = moyeu::texteAlerteGrave(m_contexte.graves, alertesGraves.value(0));
            m_notice->setProperty("texte", t);
            l->setText(t);
            teinterNotice(m_notice); // in the palette of the page drawn again
            placerNotice();
        }
    }
    // The grave-alert notice, once per opening of the organisation.
    if (d && m_contexte.graves > 0 && moyeu::noterNotice(orgId())) {
        // Remembered so that the destructor takes the mark back only when this page was the one to
        // set it.
        m_noticeNotee = true;
        const QString t = moyeu::texteAlerteGrave(m_contexte.graves, alertesGraves.value(0));
        QPointer<OrgPage> garde(this);
        // Put off to the next turn of the event loop: montrerNotice gives up on a page that is not
        // visible yet and places the notice from the page's size, so it must not run in the middle
        // of this drawing.
        QTimer::singleShot(0, this, [garde, t]() {
            if (garde)
                garde->montrerNotice(t);
        });
    }
}

QString OrgPage::titreOnglet() const
{
    const QString nom = json::texte(org(), "nom");
    return m_onglet == 3 ? QStringLiteral("Plus · ") + nom : nom;
}

void OrgPage::construireAccueil(const DonneesOrg *d, const QString &, bool echec, const QList<QString> &)
{
    // The organisation alone is enough for the header and the tiles. Without data, one line above
    // them tells a failed read from one still going on.
    if (echec && !d) {
        auto *l = new QLabel(
            QStringLiteral("Données indisponibles hors ligne. Ouvre cette organisation une fois avec Internet."),
            contenu());
        l->setObjectName(QStringLiteral("etatPage"));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        corps()->addWidget(l);
    } else if (!d) {
        corps()->addWidget(ui::barreOccupee(contenu()));
    }
    corps()->addWidget(entete(d));

    // Taken from the counts in m_contexte and not from d, so the card keeps its last known numbers
    // while a reload runs.
    const moyeu::Irregularites irr = moyeu::irregularites(m_contexte.graves, m_contexte.attentions);
    if (irr.visible) {
        auto *c = new ui::Carte(contenu());
        c->setObjectName(QStringLiteral("carteIrregularites"));
        c->definirCliquable(true);
        // A Qt style sheet writes the class ui::Carte as ui--Carte. The object name limits the
        // colour to this one card.
        c->setStyleSheet(QStringLiteral("ui--Carte#carteIrregularites { %1 }")
                             .arg(feuilleFond(irr.grave ? theme::couleurFondAlerte() : theme::couleurFondAttention())));
        auto *l = new QHBoxLayout(c);
        l->setContentsMargins(16, 12, 16, 12);
        l->addWidget(glypheOrgpage(irr.grave ? QStringLiteral("error") : QStringLiteral("warning"),
            irr.grave ? theme::bord() : theme::couleurAttention(), 26, c));
        auto *textes = new QVBoxLayout();
        auto *titre = ui::texte(ui::Role::Intertitre, irr.titre, c);
        titre->setObjectName(QStringLiteral("titreIrregularites"));
        auto *sous = ui::texte(ui::Role::PetiteNote, irr.sousTitre, c);
        sous->setObjectName(QStringLiteral("sousTitreIrregularites"));
        textes->addWidget(titre);
        textes->addWidget(sous);
        l->addLayout(textes, 1);
        l->addWidget(glypheOrgpage(QStringLiteral("chevron_right"), theme::gris(), 24, c));
        connect(c, &ui::Carte::touchee, this,
            [this]() { ouvrir(registre::creer(QStringLiteral("AlertesPage"), org(), QStringLiteral("Alertes"))); });
        corps()->addWidget(c);
    }
    // Requests waiting for this person's approval: hidden while there are none.
    const registre::ContexteCarte contexte = contexteCarte(d);
    // registre::carte may give null, so each card is tested before it goes into the layout.
    if (QWidget *carte = registre::carte(QStringLiteral("ValidationsCarte"), contexte, contenu()))
        corps()->addWidget(carte);
    if (equipe::voit(org(), QStringLiteral("bailleurs"))) {
        if (QWidget *carte = registre::carte(QStringLiteral("RappelsBailleurs"), contexte, contenu()))
            corps()->addWidget(carte);
    }
    if (bailleurs::estBailleurInvite(org())) {
        auto *carte = new EspaceBailleurCarte(org(), contenu());
        // The donor's pages are pushed over the hub; nothing follows their closing.
        connect(carte, &EspaceBailleurCarte::ouvrirPage, this, [this](const QString &nom, const QString &titre) {
            if (ui::Navigateur *n = navigateur())
                n->empiler(registre::creer(nom, org(), titre));
        });
        corps()->addWidget(carte);
    }

    // A rotating savings group's everyday entrance: its running cycles, or
    // the steps to start one.
    if (d && regles::typeCodeDe(org()) == QLatin1String("tontine") && d->aModule(QStringLiteral("tontine"))
        && equipe::voit(org(), QStringLiteral("caisse"))) {
        if (QWidget *carte = registre::carte(QStringLiteral("AccueilTontine"), contexte, contenu()))
            corps()->addWidget(carte);
    }

    auto *rubriques = ui::texte(ui::Role::Titre, QStringLiteral("Rubriques"), contenu());
    corps()->addWidget(rubriques);
    corps()->addWidget(new ui::Apparition(grille(moyeu::tuiles(m_contexte)), 1, contenu()));
    auto *note = ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Les rubriques avec un cadenas demandent le code de protection (Paramètres › Sécurité). "
                       "Tableau de bord, bailleurs, devises, journal et modules sont dans « Plus »."),
        contenu());
    note->setObjectName(QStringLiteral("noteCadenas"));
    corps()->addWidget(note);
}

QWidget *OrgPage::entete(const DonneesOrg *d)
{
    auto *c = new QFrame(contenu());
    c->setObjectName(QStringLiteral("entete"));
    c->setAttribute(Qt::WA_StyledBackground, true);
    c->setStyleSheet(QStringLiteral("QFrame#entete { %1 }").arg(feuilleFond(theme::em())));
    auto *l = new QHBoxLayout(c);
    l->setContentsMargins(18, 16, 18, 16);
    l->setSpacing(14);
    l->addWidget(organisations::avatarOrg(org(), 28, c), 0, Qt::AlignTop);
    auto *lignes = new QVBoxLayout();
    lignes->setSpacing(3);
    // Every line in its colour made readable on the banner's (the gold of
    // the role falls too close to the action blue of most palettes).
    const QColor blanc = theme::encreSurFond(theme::blanc(), theme::em());
    QLabel *nom = ligneNomOrg(org(), Qt::AlignLeft | Qt::AlignVCenter, 2, ui::police(1.3, QFont::Bold), c);
    ui::teinter(nom, blanc);
    lignes->addWidget(nom);
    auto *type = ui::texte(ui::Role::PetiteNote, moyeu::ligneType(org()), c, blanc);
    type->setObjectName(QStringLiteral("ligneType"));
    lignes->addWidget(type);
    // Before the first load d is null: the count is then 0 and the settings an empty object. An
    // empty text from ligneMembres gives no line at all.
    const QString membres =
        moyeu::ligneMembres(org(), d ? moyeu::membresActifs(d->membres()) : 0, d ? d->cfg() : Json::object());
    if (!membres.isEmpty()) {
        auto *m = ui::texte(ui::Role::PetiteNote, membres, c, blanc);
        m->setObjectName(QStringLiteral("ligneMembres"));
        lignes->addWidget(m);
    }
    auto *role =
        ui::texte(ui::Role::Legende, moyeu::titreRole(org()), c, theme::encreSurFond(theme::dore(), theme::em()));
    role->setObjectName(QStringLiteral("ligneRole"));
    lignes->addWidget(role);
    l->addLayout(lignes, 1);
    return c;
}

QWidget *OrgPage::grille(const QList<moyeu::Entree> &entrees)
{
    auto *g = new QWidget(contenu());
    g->setObjectName(QStringLiteral("grilleTuiles"));
    // Three columns on a narrow window, up to six on a wide one, following
    // the window as it is resized.
    auto *l = ui::Flux::colonnes(170, 10);
    l->bornerColonnes(3, 6);
    g->setLayout(l);
    l->setContentsMargins(0, 0, 0, 0);
    // Each connection captures its entry by value, because the list is a temporary of the caller
    // and is gone by the time a tile is tapped.
    for (const moyeu::Entree &e : entrees) {
        auto *t = new Tuile(e, g);
        connect(t, &ui::Carte::touchee, this, [this, e]() { activer(e); });
        l->addWidget(t);
    }
    return g;
}

QWidget *OrgPage::ligne(const moyeu::Entree &e)
{
    // The row form of an entry, for the "Plus" tab. It ends in activer just as a tile does, so
    // rights and protection are handled in one place for both.
    auto *c = new ui::Carte(contenu());
    c->setObjectName(QStringLiteral("ligne_") + e.page);
    c->setProperty("libelle", e.libelle);
    c->definirCliquable(true);
    auto *l = new QHBoxLayout(c);
    l->setContentsMargins(14, 10, 14, 10);
    l->setSpacing(12);
    auto *rond = glypheOrgpage(e.icone, theme::em(), 20, c);
    rond->setFixedSize(40, 40);
    // A radius of 20, half of the fixed side of 40, turns the square into a disc.
    rond->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 20px;").arg(theme::couleurDoux().name()));
    l->addWidget(rond);
    auto *textes = new QVBoxLayout();
    textes->setSpacing(2);
    textes->addWidget(ui::texte(ui::Role::Accent, e.libelle, c));
    if (!e.sousTitre.isEmpty())
        textes->addWidget(ui::texte(ui::Role::PetiteNote, e.sousTitre, c));
    l->addLayout(textes, 1);
    l->addWidget(glypheOrgpage(QStringLiteral("chevron_right"), theme::gris(), 22, c));
    connect(c, &ui::Carte::touchee, this, [this, e]() { activer(e); });
    return c;
}

void OrgPage::construirePlus()
{
    // Needs no loaded data: the role comes from the organisation and the rows from m_contexte, so
    // this tab can be drawn at any time.
    auto *role = new ui::Carte(contenu());
    role->setObjectName(QStringLiteral("carteRole"));
    auto *l = new QHBoxLayout(role);
    l->setContentsMargins(14, 12, 14, 12);
    l->setSpacing(12);
    l->addWidget(glypheOrgpage(QStringLiteral("badge"), theme::em(), 24, role));
    auto *textes = new QVBoxLayout();
    auto *titre = ui::texte(ui::Role::Valeur, moyeu::titreRole(org()), role);
    titre->setObjectName(QStringLiteral("titreRole"));
    auto *sous = ui::texte(ui::Role::PetiteNote, moyeu::sousTitreRole(equipe::monRole(org())), role);
    sous->setObjectName(QStringLiteral("sousTitreRole"));
    textes->addWidget(titre);
    textes->addWidget(sous);
    l->addLayout(textes, 1);
    corps()->addWidget(role);
    for (const moyeu::Entree &e : moyeu::lignesPlus(m_contexte))
        corps()->addWidget(ligne(e));
}

// Decides whether the hub's own body or a hosted page fills the window, then sets up the bottom
// bar for the tabs offered. It expects m_onglet to have been settled against the same list.
void OrgPage::placerOnglet(const QList<int> &disponibles)
{
    // Tabs 1 and 2 show the meetings or members page with its own bar.
    const bool sousPage = m_onglet == 1 || m_onglet == 2;
    // The hosted page is kept while its tab stays the same, so a redraw of the hub does not throw
    // away what the user was doing in it. Going from tab 1 to tab 2, or finding the page gone,
    // makes a new one.
    if (sousPage && (m_ongletHote != m_onglet || !m_sousPage)) {
        delete m_sousPage;
        const QString nom = m_onglet == 1 ? QStringLiteral("ReunionsPage") : QStringLiteral("MembresPage");
        m_sousPage = registre::creer(nom, org(), moyeu::libelleOnglet(m_onglet, org()));
        m_sousPage->setParent(m_hote);
        m_hote->layout()->addWidget(m_sousPage);
        m_ongletHote = m_onglet;
    } else if (!sousPage && m_sousPage) {
        // Back on one of the hub's own tabs, the hosted page is destroyed with what it held. -1
        // matches no tab, so the next visit creates a page again.
        delete m_sousPage;
        m_ongletHote = -1;
    }
    // The hub's bar and body on one side, the hosted page on the other: one side is visible and
    // the other hidden, so that two bars never stand one above the other.
    barre()->setVisible(!sousPage);
    defilement()->setVisible(!sousPage);
    m_hote->setVisible(sousPage);
    if (sousPage && m_sousPage)
        m_sousPage->show();

    delete m_navigation;
    m_navigation = new ui::NavigationBas(this);
    m_navigation->setObjectName(QStringLiteral("navigationOrg"));
    for (int o : disponibles)
        m_navigation->ajouter(moyeu::libelleOnglet(o, org()));
    // choisir takes a position in the bar, not a tab number: with tabs 0, 2 and 3 offered, tab 2
    // is at position 1. It is called before the connection below, so this first selection cannot
    // come back as a tab change.
    m_navigation->choisir(int(disponibles.indexOf(m_onglet)));
    connect(m_navigation, &ui::NavigationBas::choisi, this, [this](int position) { choisirDestination(position); });
    if (auto *colonne = qobject_cast<QBoxLayout *>(layout()))
        colonne->addWidget(m_navigation);
}

QCoro::Task<> OrgPage::choisirDestination(int position)
{
    QPointer<OrgPage> garde(this);
    // The way back from placerOnglet: the position in the bar is turned into a tab number through
    // the same list. A position outside the list is ignored.
    const QList<int> disponibles = moyeu::onglets(m_contexte);
    if (position < 0 || position >= disponibles.size())
        co_return;
    const int choisi = disponibles[position];
    // The members tab is hosted and does not pass through ouvrir, so its lock is checked here.
    // m_onglet changes only after the check, and a refusal therefore leaves the tab shown as it
    // was.
    if (choisi == 2 && Protection::verrous.contains(QStringLiteral("membres"))) {
        auto verification = protection::verifierAdmin(this, org(), QStringLiteral("Membres"));
        const bool ok = co_await std::move(verification);
        if (!garde)
            co_return;
        if (!ok) {
            // The highlighted destination goes back to the tab shown.
            if (m_navigation)
                m_navigation->choisir(int(disponibles.indexOf(m_onglet)));
            co_return;
        }
    }
    m_onglet = choisi;
    // Drawn at once with what is in hand: the loaded data, or else the failure or the waiting
    // state.
    if (estCharge())
        construire(&donnees(), QString(), false);
    else
        construire(nullptr, QString(), !erreur().isEmpty());
    // On the home tab the data is also read again after this drawing, so that the counts and
    // badges catch up with what was changed in the hosted pages.
    if (choisi == 0)
        recharger();
}

// Takes charge of page: it is handed to the protection step when a rubrique or toujours asks for
// it, pushed on the navigator otherwise, and deleted when there is no navigator to take it. The
// caller must not use the pointer afterwards. Once the awaited call is done, the hub reloads, as
// the page may have changed the data.
QCoro::Task<> OrgPage::ouvrir(ui::Page *page, QString rubrique, bool toujours)
{
    QPointer<OrgPage> garde(this);
    if (!rubrique.isEmpty() || toujours) {
        auto t = protection::ouvrirProtege(this, org(), rubrique, page, toujours);
        co_await std::move(t);
    } else if (ui::Navigateur *n = navigateur()) {
        auto t = n->pousser(page);
        co_await std::move(t);
    } else {
        delete page;
    }
    if (garde)
        recharger();
}

QCoro::Task<> OrgPage::ajouterMembresAccueil()
{
    // The cards reach this through contexteCarte, whose callback checks nothing but the guard, so
    // the right is tested here. The outcome of the adding is not looked at: the reload follows
    // whether members were added or not.
    if (!equipe::verifierDroit(this, org(), QStringLiteral("membres")))
        co_return;
    QPointer<OrgPage> garde(this);
    auto t = ajout_membres::ajouterDesMembres(this, org(), donnees());
    co_await std::move(t);
    if (garde)
        recharger();
}

QCoro::Task<> OrgPage::activer(moyeu::Entree e)
{
    // Tested before registre::creer, so that a refusal does not build a page for nothing. An entry
    // with an empty droit is open to everyone at this step; its rubrique and toujours are still
    // dealt with in ouvrir.
    if (!e.droit.isEmpty() && !equipe::verifierDroit(this, org(), e.droit))
        co_return;
    auto t = ouvrir(registre::creer(e.page, org(), e.libelle), e.rubrique, e.toujours);
    co_await std::move(t);
}

QCoro::Task<> OrgPage::actualiser()
{
    // Not a coroutine itself: the task of rafraichir is handed on for the caller to await.
    return rafraichir();
}

void OrgPage::montrerNotice(const QString &t)
{
    // Only over the hub in sight: opened meanwhile, a page covers it.
    if (!isVisible())
        return;
    // The notice and the message bars share the bottom of the window: a
    // bar in sight (the success of what was just done) keeps the place, and
    // the notice comes once it is gone.
    ui::ZoneMessages *zone = ui::ZoneMessages::de(this);
    // A page without a zone of its own falls back on the application's, which may be null too;
    // hence the test below.
    if (!zone)
        zone = appli::messager;
    if (zone && zone->courante()) {
        // Waits for the bar in sight to be destroyed, then one more turn of the event loop, and
        // starts over from the top: by then another bar may have come, or a page may cover the
        // hub.
        connect(zone->courante(), &QObject::destroyed, this,
            [this, t] { QTimer::singleShot(0, this, [this, t] { montrerNotice(t); }); });
        return;
    }
    // One notice at a time. The old one is deleted at once and not later, so that its destroyed
    // signal, which sets the strip to 0, comes before placerNotice gives the strip its new height.
    delete m_notice;
    auto *n = new NoticeGrave(this, zone);
    m_notice = n;
    n->setObjectName(QStringLiteral("noticeGrave"));
    n->setProperty("texte", t);
    n->setAttribute(Qt::WA_StyledBackground, true);
    auto *l = new QHBoxLayout(n);
    l->setContentsMargins(16, 10, 8, 10);
    auto *message = new QLabel(t, n);
    message->setObjectName(QStringLiteral("texteNotice"));
    message->setWordWrap(true);
    // Three lines at most: with a line spacing of 20 pixels the text stops at 3 × 20 + 2 = 62.
    message->setMaximumHeight(message->fontMetrics().lineSpacing() * 3 + 2);
    l->addWidget(message, 1);
    auto *voir = new QPushButton(QStringLiteral("Voir"), n);
    voir->setObjectName(QStringLiteral("voirNotice"));
    voir->setFlat(true);
    voir->setCursor(Qt::PointingHandCursor);
    auto *fermer = new QToolButton(n);
    fermer->setObjectName(QStringLiteral("fermerNotice"));
    fermer->setText(QStringLiteral("×"));
    fermer->setToolTip(QStringLiteral("Fermer"));
    teinterNotice(n);
    l->addWidget(voir);
    l->addWidget(fermer);
    connect(voir, &QPushButton::clicked, this, [this]() {
        // Deleted later, because the button being clicked is a child of the notice and its signal
        // is still being handled. The cross and Escape close it in the same way.
        if (m_notice)
            m_notice->deleteLater();
        ouvrir(registre::creer(QStringLiteral("AlertesPage"), org(), QStringLiteral("Alertes")));
    });
    connect(fermer, &QToolButton::clicked, n, &QObject::deleteLater);
    // Gone, it gives its room back to the body.
    connect(n, &QObject::destroyed, m_placeNotice, [place = m_placeNotice]() { place->setFixedHeight(0); });
    // Escape closes it too, wherever the keyboard is on the hub.
    auto *echap = new QShortcut(QKeySequence(Qt::Key_Escape), n);
    // The shortcut is a child of the notice and goes with it, after which Escape has its usual
    // effect on the page again.
    echap->setContext(Qt::WindowShortcut);
    connect(echap, &QShortcut::activated, n, &QObject::deleteLater);
    // Placed before it is shown, so that it does not flash in the top left corner. It is in no
    // layout and overlaps its siblings, hence the raise after the show.
    placerNotice();
    n->show();
    n->raise();
}

// Sizes the notice and its strip together. It is called when the notice is shown, when its text
// changes and when the page is resized; without a notice it only closes the strip.
void OrgPage::placerNotice()
{
    if (!m_notice) {
        m_placeNotice->setFixedHeight(0);
        return;
    }
    // 16 pixels are left on each side, up to a width of 720: a page 500 wide gives 468, one of
    // 1200 gives 720. The next line sets a floor of 200, so a page 220 wide gives 200 and not 188.
    const int largeur = qMin(width() - 32, 720);
    m_notice->setFixedWidth(qMax(largeur, 200));
    // After the width is fixed, because the height of wrapped text depends on it. The strip then
    // gets that height plus 32, which is 16 pixels above the notice and 16 below.
    m_notice->adjustSize();
    m_placeNotice->setFixedHeight(m_notice->height() + 32);
    // Over its strip, whatever the strip's present place: the page's layout
    // moves it at its next pass.
    const int bas = m_navigation ? m_navigation->height() : 0;
    // Centred, 16 pixels above the bottom bar. On a page 800 high with a bar of 60 and a notice of
    // 50, y = 800 - 60 - 50 - 16 = 674.
    m_notice->move((width() - m_notice->width()) / 2, height() - bas - m_notice->height() - 16);
}

void OrgPage::resizeEvent(QResizeEvent *e)
{
    // The notice is in no layout, so nothing else would move it when the page changes size.
    PageOrg::resizeEvent(e);
    placerNotice();
}

// What the cards of the home tab receive: the organisation, the data, null before a load, and ways
// to act on the hub. The callbacks hold a guarded pointer instead of this, since a card's work can
// end after the hub was closed. A page passed to them at that point would have no owner, so it is
// deleted.
registre::ContexteCarte OrgPage::contexteCarte(const DonneesOrg *d)
{
    registre::ContexteCarte contexte;
    contexte.org = org();
    contexte.donnees = d;
    contexte.hote = this;
    QPointer<OrgPage> page(this);
    contexte.ouvrir = [page](ui::Page *p) -> QCoro::Task<> {
        if (!page) {
            delete p;
            co_return;
        }
        co_await page->ouvrir(p);
    };
    // The same with a rubrique, which makes ouvrir go through the protection step when it is not
    // empty.
    contexte.ouvrirRubrique = [page](ui::Page *p, QString rubrique) -> QCoro::Task<> {
        if (!page) {
            delete p;
            co_return;
        }
        co_await page->ouvrir(p, std::move(rubrique));
    };
    // Starts the adding without waiting for it: the callback returns to the card, and
    // ajouterMembresAccueil does its own checks and the reload.
    contexte.ajouterMembres = [page]() {
        if (page)
            page->ajouterMembresAccueil();
    };
    contexte.recharger = [page]() {
        if (page)
            page->recharger();
    };
    return contexte;
}
