/*
 * Loads the cycles of m_org and shows one of three things: a card saying they cannot be had, a
 * card for each running cycle, or the steps towards a new one. charger fetches, then construire
 * empties the layout and builds it again, so no card is updated in place. Texts and decisions come
 * from tontine:: functions as plain structs that the helpers lay out. Member names and the active
 * count are worked out once, in the constructor, while m_cycles is replaced by each successful
 * load and read by nouveauCycle. Pages open through the m_ouvrir callback.
 */
#include "tontines/ui/accueil_tontine_carte.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "platform/ui/texte.h"
#include "pages/registre.h"
#include "platform/ui/colonnes.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "team/equipe.h"
#include "tontines/accueil_tontine.h"
#include "tontines/actions.h"
#include "tontines/nouvelle_tontine.h"
#include "tontines/ui/nouvelle_tontine_page.h"
#include "tontines/ui/tontine_page.h"
#include "tontines/ui/tontines_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// From this hub width the running cycles stand side by side.
constexpr int kLargeurCyclesACote = 900;

// Gives a bare declaration, without a selector, so callers can place it inside their own braces.
// QColor::name() writes #rrggbb and drops the alpha, so a translucent colour comes out opaque.
QString fondCss(const QColor &c)
{
    return QStringLiteral("background: %1;").arg(c.name());
}

// Empties a layout but keeps the layout itself, which construire fills again. takeAt(0) hands over
// the item, so the loop ends when none is left, and nested layouts are emptied first by recursion.
void vider(QLayout *l)
{
    while (QLayoutItem *it = l->takeAt(0)) {
        // The widgets go through deleteLater because a rebuild can start from a click on one of
        // them, and a button must not be destroyed while its own signal is still running.
        if (QWidget *w = it->widget())
            w->deleteLater();
        else if (QLayout *sous = it->layout())
            vider(sous);
        // For a widget or a spacer this frees only the item that held it. For a nested layout the
        // item is the layout itself, so it must come after the recursive call.
        delete it;
    }
}

// A round badge: a check mark when done, else the number.
QLabel *pastille(const QString &texte, const QColor &fond, const QColor &encre, QWidget *parent)
{
    auto *b = new QLabel(texte, parent);
    b->setAlignment(Qt::AlignCenter);
    b->setFixedSize(28, 28);
    // A radius of 14 is half of the 28 pixel side, which makes the square a circle; change both
    // together. The wanted ink passes through theme::encreSurFond with the ground it will be read
    // on.
    b->setStyleSheet(QStringLiteral("QLabel { border-radius: 14px; %1 color: %2; font-weight: 600; }")
                         .arg(fondCss(fond), theme::encreSurFond(encre, fond).name()));
    return b;
}

// A finished cycle: its title and where its final report is.
void enteteCycleTermine(const tontine::CarteCycle &v, QWidget *carte, QVBoxLayout *l)
{
    auto *h = new QHBoxLayout();
    auto *icone = new QLabel(carte);
    icone->setPixmap(ui::icone(QStringLiteral("task_alt"), theme::em(), 24).pixmap(24, 24));
    // Top alignment keeps the icon beside the first line when a long title wraps onto several.
    h->addWidget(icone, 0, Qt::AlignTop);
    auto *t = new QVBoxLayout();
    auto *titre = ui::texte(ui::Role::Valeur, v.titreTermine, carte);
    titre->setObjectName(QStringLiteral("titreCycle"));
    titre->setWordWrap(true);
    t->addWidget(titre);
    t->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Ouvre le cycle pour le rapport final."), carte));
    h->addLayout(t, 1);
    l->addLayout(h);
}

// A running cycle's name, with its badge when suspended.
void enteteCycle(const tontine::CarteCycle &v, QWidget *carte, QVBoxLayout *l)
{
    QWidget *tete = ui::carteSection(v.nom, QStringLiteral("autorenew"), carte, QStringLiteral("titreCycle"));
    // The cast is unchecked: ui::carteSection must give a widget whose layout is a QHBoxLayout.
    // The badge is added to that row so that it stands on the line of the name.
    auto *entete = static_cast<QHBoxLayout *>(tete->layout());
    if (v.suspendue) {
        auto *puce = new QLabel(QStringLiteral("Suspendue"), carte);
        puce->setObjectName(QStringLiteral("suspendue"));
        puce->setStyleSheet(QStringLiteral("QLabel { %1 border-radius: 8px; padding: 2px 8px; }")
                                .arg(fondCss(theme::couleurFondAttention())));
        entete->addWidget(puce);
    }
    l->addWidget(tete);
}

// The tour, its beneficiary, its progress, the money and who to watch.
void lignesCycle(const tontine::CarteCycle &v, QWidget *carte, QVBoxLayout *l)
{
    // The tour line alone changes colour with the state of the cycle, through tourRouge; the risks
    // line further down is in theme::bord() whenever it is shown.
    auto *tour = ui::texte(ui::Role::Valeur, v.ligneTour, carte, v.tourRouge ? theme::bord() : theme::texte());
    tour->setObjectName(QStringLiteral("ligneTour"));
    tour->setWordWrap(true);
    l->addWidget(tour);
    auto *benef = ui::texte(ui::Role::PetiteNote, v.ligneBeneficiaire, carte, theme::texte());
    benef->setObjectName(QStringLiteral("ligneBeneficiaire"));
    benef->setWordWrap(true);
    l->addWidget(benef);
    auto *barre = new QProgressBar(carte);
    barre->setObjectName(QStringLiteral("progressionTour"));
    barre->setRange(0, 1000);
    // Progress is a fraction from 0 to 1, drawn in thousandths so that small steps show. Adding
    // 0.5 before the cut to int rounds to the nearest: two thirds gives 666.67, then 667.17, then
    // 667. QProgressBar ignores a value outside its range, so a fraction above 1 would not be
    // drawn as a full bar.
    barre->setValue(int(v.progression * 1000 + 0.5));
    barre->setTextVisible(false);
    barre->setFixedHeight(8);
    barre->setStyleSheet(QStringLiteral(
        "QProgressBar { border: none; border-radius: 4px; %1 } QProgressBar::chunk { border-radius: 4px; %2 }")
                             .arg(fondCss(theme::beige()), fondCss(theme::em())));
    l->addWidget(barre);
    auto *argent = ui::texte(ui::Role::PetiteNote, v.ligneArgent, carte, theme::texte());
    argent->setObjectName(QStringLiteral("ligneArgent"));
    argent->setWordWrap(true);
    l->addWidget(argent);
    // Empty text means nothing to report. The label is then not created at all, so the card keeps
    // no blank line and its spacing stays even; the absent members below follow the same rule.
    if (!v.ligneRisques.isEmpty()) {
        auto *r = ui::texte(ui::Role::PetiteNote, v.ligneRisques, carte, theme::bord());
        r->setObjectName(QStringLiteral("ligneRisques"));
        r->setWordWrap(true);
        l->addWidget(r);
    }
    if (!v.ligneAbsents.isEmpty()) {
        auto *a = ui::texte(ui::Role::PetiteNote, v.ligneAbsents, carte);
        a->setObjectName(QStringLiteral("ligneAbsents"));
        a->setWordWrap(true);
        l->addWidget(a);
    }
}

} // namespace

// The names, the active count and the layout must be ready before charger is called. A QCoro task
// starts at once and runs up to its first real wait, so construire could already need them. Later
// loads do not recompute the names or the count: a change of members needs a new widget.
AccueilTontine::AccueilTontine(Json org, DonneesOrg donnees, std::function<QCoro::Task<>(ui::Page *)> ouvrir,
    std::function<void()> ajouterMembres, QWidget *parent)
    : QWidget(parent), m_org(std::move(org)), m_donnees(std::move(donnees)), m_ouvrir(std::move(ouvrir)),
      m_ajouterMembres(std::move(ajouterMembres))
{
    setObjectName(QStringLiteral("accueilTontine"));
    m_noms = tontine::nomsMembres(m_donnees.membres());
    // Only the number of active members is wanted; the cast to void just marks the loop variable
    // as used.
    for (const Json &m : tontine::membresActifs(m_donnees.membres()))
        (void)m, ++m_actifs;
    m_l = new QVBoxLayout(this);
    m_l->setContentsMargins(0, 0, 0, 0);
    m_l->setSpacing(10);
    // The busy bar is an ordinary item of the layout, so the first construire removes it with
    // everything else.
    m_l->addWidget(ui::barreOccupee(this));
    charger();
}

QCoro::Task<> AccueilTontine::charger()
{
    QPointer<AccueilTontine> garde(this);
    // Each call takes the next number and remembers it. If load 1 is still waiting when load 2
    // starts, load 1 wakes with 1 against m_generation 2 and leaves without drawing its older
    // answer.
    const int generation = ++m_generation;
    std::optional<tontine::Chargement> c;
    QString erreur;
    try {
        auto t = tontine::chargerTontines(json::valeurTexte(m_org, "id"));
        c = co_await std::move(t);
    } catch (...) {
        // The failure is the card's own text (the latest load only), not a message.
        erreur = horsligne::lisible(std::current_exception());
    }
    // The pointer is tested first because m_generation belongs to the widget, which may have been
    // destroyed during the wait.
    if (!garde || generation != m_generation)
        co_return;
    // An empty c means that the load threw, and construire reads a null pointer as the failure
    // case. The pointer is good only for this call, as c lives in the coroutine's frame.
    construire(c ? &*c : nullptr, erreur);
}

// Draws the result of one load from scratch. A null c gives the unavailable card and leaves
// m_cycles as the last successful load set it; otherwise the list is copied, since c does not
// outlive the caller.
void AccueilTontine::construire(const tontine::Chargement *c, const QString &erreur)
{
    vider(m_l);
    m_charge = c != nullptr;
    if (!c) {
        auto *carte = new ui::Carte(this);
        carte->setObjectName(QStringLiteral("tontineIndisponible"));
        auto *l = new QHBoxLayout(carte);
        auto *icone = new QLabel(carte);
        icone->setPixmap(ui::icone(QStringLiteral("cloud_off"), theme::gris(), 24).pixmap(24, 24));
        l->addWidget(icone, 0, Qt::AlignTop);
        auto *textes = new QVBoxLayout();
        textes->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Tontine indisponible"), carte));
        auto *sous = ui::texte(ui::Role::PetiteNote,
            erreur.isEmpty() ? QStringLiteral("Ouvre Nuvra une fois avec Internet.") : erreur, carte);
        sous->setWordWrap(true);
        textes->addWidget(sous);
        l->addLayout(textes, 1);
        m_l->addWidget(carte);
        return;
    }
    m_cycles = c->tontines;
    // The device's copy is still shown in full, with this line above it so that the reader knows
    // the figures may be old.
    if (c->horsLigne) {
        auto *h =
            ui::texte(ui::Role::PetiteNote, QStringLiteral("Hors connexion : dernière copie connue des cycles."), this);
        h->setObjectName(QStringLiteral("horsLigneTontine"));
        m_l->addWidget(h);
    }
    const Json enCours = tontine::cyclesEnCours(c->tontines);
    if (enCours.empty()) {
        // The whole list is passed on, not the empty list of running cycles: the steps card needs
        // the number of earlier cycles.
        m_l->addWidget(premierCycle(c->tontines));
        return;
    }
    auto *colonnes = new ui::Colonnes(kLargeurCyclesACote, this, 12);
    for (const EtatTontine &e : tontine::etatsTontines(enCours, c->tours, m_donnees.mouvements()))
        colonnes->ajouter(carteCycle(e));
    m_l->addWidget(colonnes);
}

// Builds the card of one cycle. A finished cycle becomes a single clickable surface with no
// buttons; any other gets the header, the detail lines and two buttons.
QWidget *AccueilTontine::carteCycle(const EtatTontine &etat)
{
    const tontine::CarteCycle v = tontine::carteCycle(etat, m_noms, m_actifs, credits::aujourdhui());
    const Json cycle = etat.tontine;
    auto *carte = new ui::Carte(this);
    carte->setObjectName(QStringLiteral("carteCycle_") + json::valeurTexte(cycle, "id"));
    auto *l = new QVBoxLayout(carte);
    l->setSpacing(6);
    // The lambda keeps its own copy of the cycle because etat is only a reference for the length
    // of this call, while the click comes later. m_ouvrir is tested before the page is created, so
    // no page is left without an owner.
    const auto ouvrirCycle = [this, cycle] {
        if (m_ouvrir)
            m_ouvrir(new TontinePage(m_org, cycle));
    };
    if (v.termine) {
        carte->definirCliquable(true);
        enteteCycleTermine(v, carte, l);
        connect(carte, &ui::Carte::touchee, this, ouvrirCycle);
        return carte;
    }
    enteteCycle(v, carte, l);
    lignesCycle(v, carte, l);
    // The buttons wrap under each other in a narrow window.
    auto *boutons = new ui::Flux(nullptr, 8);
    auto *ouvrir = new ui::BoutonPlein(v.bouton, carte);
    ouvrir->setObjectName(QStringLiteral("ouvrirCycle"));
    ouvrir->setIcon(ui::icone(QStringLiteral("play_arrow"), theme::texte(), 18));
    connect(ouvrir, &QPushButton::clicked, this, ouvrirCycle);
    boutons->addWidget(ouvrir);
    auto *cal = new QPushButton(QStringLiteral("Calendrier"), carte);
    cal->setObjectName(QStringLiteral("calendrier"));
    cal->setProperty("classe", QStringLiteral("contour"));
    cal->setIcon(ui::icone(QStringLiteral("calendar_today"), theme::em(), 18));
    // The whole state is copied into the handler, so the calendar shows the same data as the card
    // it was opened from.
    connect(cal, &QPushButton::clicked, this, [this, etat] { calendrier(etat); });
    boutons->addWidget(cal);
    l->addLayout(boutons);
    return carte;
}

// Shown when no cycle is running, whether it is the first or a later one. The member count, the
// number of past cycles and two rights go into tontine::premierCycle, and the flags and texts it
// returns decide which controls appear.
QWidget *AccueilTontine::premierCycle(const Json &cycles)
{
    const int n = cycles.is_array() ? int(cycles.size()) : 0;
    const tontine::EtapesCycle e = tontine::premierCycle(
        m_actifs, n, tontine::peutCreerTontine(m_org), equipe::peut(m_org, QStringLiteral("membres")));
    auto *carte = new ui::Carte(this);
    carte->setObjectName(QStringLiteral("etapesTontine"));
    carte->definirSurlignee(true);
    auto *l = new QVBoxLayout(carte);
    l->setSpacing(10);
    l->addWidget(ui::carteSection(e.titre, QStringLiteral("autorenew"), carte, QStringLiteral("titreEtapes")));

    // Adds one numbered row to the card. The action may be null, and the state is also kept in the
    // "fait" property of the title, so it can be read without looking at the badge.
    const auto etape = [carte, l](int numero, const QString &t, const QString &sous, bool fait, QWidget *action) {
        auto *h = new QHBoxLayout();
        h->setSpacing(10);
        h->addWidget(fait ? pastille(QStringLiteral("✓"), theme::em(), theme::blanc(), carte)
                          : pastille(QString::number(numero), theme::beige(), theme::texte(), carte),
            0, Qt::AlignTop);
        auto *textes = new QVBoxLayout();
        textes->setSpacing(2);
        auto *lt = ui::texte(ui::Role::Valeur, t, carte);
        lt->setObjectName(QStringLiteral("etape_") + QString::number(numero));
        lt->setProperty("fait", fait);
        textes->addWidget(lt);
        auto *ls = ui::texte(ui::Role::PetiteNote, sous, carte);
        ls->setWordWrap(true);
        textes->addWidget(ls);
        h->addLayout(textes, 1);
        if (action)
            h->addWidget(action, 0, Qt::AlignVCenter);
        l->addLayout(h);
    };
    QPushButton *ajouter = nullptr;
    if (e.ajouter) {
        ajouter = new ui::BoutonTexte(QStringLiteral("Ajouter"), carte);
        ajouter->setObjectName(QStringLiteral("ajouterMembres"));
        connect(ajouter, &QPushButton::clicked, this, [this] {
            if (m_ajouterMembres)
                m_ajouterMembres();
        });
    }
    etape(1, QStringLiteral("Inscrire les membres"), e.sousTitreMembres, e.membresFaits, ajouter);
    // Steps 2 and 3 are reminders: they are passed as not done whatever the data, and only step 1
    // can show the check mark.
    etape(2, QStringLiteral("Fixer les règles du cycle"),
        QStringLiteral("Cotisation et devise, fréquence, ordre de passage (fixe, tirage, enchères…), frais, pénalités"),
        false, nullptr);
    etape(3, QStringLiteral("À chaque tour"),
        QStringLiteral(
            "Encaisser les cotisations, désigner le bénéficiaire, verser la cagnotte avec la preuve de distribution"),
        false, nullptr);
    // Two separate flags are at work: creer chooses between the button and an explanatory note,
    // while boutonActif can leave the button visible but disabled.
    if (e.creer) {
        auto *b = new ui::BoutonPlein(e.bouton, carte);
        b->setObjectName(QStringLiteral("lancerCycle"));
        b->setIcon(ui::icone(QStringLiteral("play_arrow"), theme::texte(), 18));
        b->setEnabled(e.boutonActif);
        connect(b, &QPushButton::clicked, this, [this] { nouveauCycle(); });
        l->addWidget(b, 0, Qt::AlignLeft);
    } else {
        auto *note = ui::texte(ui::Role::PetiteNote, e.note, carte);
        note->setObjectName(QStringLiteral("noteCreation"));
        l->addWidget(note);
    }
    if (!e.precedents.isEmpty()) {
        auto *b = new ui::BoutonTexte(e.precedents, carte);
        b->setObjectName(QStringLiteral("cyclesPrecedents"));
        connect(b, &QPushButton::clicked, this, [this] {
            if (m_ouvrir)
                m_ouvrir(new TontinesPage(m_org));
        });
        l->addWidget(b, 0, Qt::AlignLeft);
    }
    return carte;
}

// Opens the form, waits for the opened page's task to end, then reloads whether or not a cycle was
// created. The number in the proposed name counts all the loaded cycles, so two of them give
// "Cycle 3".
QCoro::Task<> AccueilTontine::nouveauCycle()
{
    QPointer<AccueilTontine> garde(this);
    const int n = m_cycles.is_array() ? int(m_cycles.size()) : 0;
    // The newest cycle (loaded first) is the one the next cycle continues.
    std::optional<Json> precedent;
    // Indexing an empty array is not allowed, so a first cycle leaves precedent without a value.
    if (n > 0)
        precedent = m_cycles[0];
    auto *page = new NouvelleTontinePage(m_org, true, QStringLiteral("Cycle ") + QString::number(n + 1), precedent);
    // The page was created without a parent, so with no callback to take it over it has to be
    // deleted here.
    if (!m_ouvrir) {
        delete page;
        co_return;
    }
    auto t = m_ouvrir(page);
    co_await std::move(t);
    // The hub may have been closed while the form was open; reloading would then use a destroyed
    // widget.
    if (garde)
        co_await charger();
}

// Shows every tour of one cycle in a bottom sheet. The state is taken by value because the
// coroutine outlives the click, and a reload may destroy the button whose handler held the other
// copy.
QCoro::Task<> AccueilTontine::calendrier(EtatTontine etat)
{
    QPointer<AccueilTontine> garde(this);
    auto *f = new ui::FeuilleBas(window());
    f->setObjectName(QStringLiteral("feuilleCalendrier"));
    f->contenu()->addWidget(ui::texte(ui::Role::Entete, tontine::titreCalendrier(etat), f));
    f->contenu()->addWidget(ui::texte(ui::Role::PetiteNote, tontine::sousTitreCalendrier(etat), f));
    const QList<tontine::LigneCalendrier> lignes = tontine::calendrier(etat, m_noms);
    auto *table = new QTableWidget(int(lignes.size()), 3, f);
    table->setObjectName(QStringLiteral("tableCalendrier"));
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Tour"), QStringLiteral("Date · bénéficiaire"), QStringLiteral("Situation")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The number column takes the width it needs and the other two share the rest, so the table
    // fits its width and can do without a horizontal scroll bar.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    table->setWordWrap(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at 30 pixels without wrapping, and the minimum height computed below counts
    // on that figure.
    table->verticalHeader()->setDefaultSectionSize(30);
    for (int i = 0; i < lignes.size(); ++i) {
        const tontine::LigneCalendrier &c = lignes[i];
        auto *n = new QTableWidgetItem(QString::number(c.numero));
        n->setTextAlignment(Qt::AlignCenter);
        // Only paid and current tours get a coloured number cell; any other state keeps the
        // table's own colours.
        if (c.etat == tontine::LigneCalendrier::Verse) {
            n->setBackground(theme::em());
            n->setForeground(theme::encreSurFond(theme::blanc(), theme::em()));
        } else if (c.etat == tontine::LigneCalendrier::Courant) {
            n->setBackground(theme::dore());
            n->setForeground(theme::encreSurFond(theme::texte(), theme::dore()));
        }
        table->setItem(i, 0, n);
        table->setItem(i, 1, new QTableWidgetItem(c.titre));
        table->setItem(i, 2, new QTableWidgetItem(c.sousTitre));
    }
    // Height is 30 per row plus 36 for the header and borders, capped at 460. Ten tours ask for
    // 336; twenty would ask for 636, get 460 and can scroll.
    table->setMinimumHeight(qMin(460, 30 * int(lignes.size()) + 36));
    f->setMinimumWidth(qMin(720, window()->width()));
    f->contenu()->addWidget(table);
    // The sheet may be destroyed with its window during the wait, so it is deleted through a
    // guarded pointer.
    QPointer<ui::FeuilleBas> feuille(f);
    co_await ui::attendre(f);
    if (feuille)
        feuille->deleteLater();
}
