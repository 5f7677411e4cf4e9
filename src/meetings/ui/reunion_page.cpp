/*
 * Runs the entry of a meeting, from the member cards to one queued operation. The entries live in
 * a ReunionModele that is kept over reloads, while the widgets are rebuilt by afficher and
 * refreshed by actualiserMembre and actualiserTotaux. Member cards are built in batches, and a
 * batch number drops the work of an earlier display. The dialogs are coroutines, which check that
 * the page still exists after a wait before they touch it. Validation goes through the entries,
 * the period, the rates, the funds and the final control in that order, and only then queues the
 * operation.
 */
#include "meetings/ui/reunion_page.h"
#include "platform/ui/texte.h"

#include "base/horloge.h"
#include "base/montant.h"
#include "base/theme.h"
#include "closing/rapports.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "engine/credits.h"
#include "cash/cloture_periode.h"
#include "meetings/reunion_alertes.h"
#include "cash/reunion_periode.h"
#include "meetings/reunion_validation.h"
#include "meetings/ui/carte_caisse_reunion.h"
#include "meetings/ui/carte_membre_reunion.h"
#include "meetings/ui/controle_fin_reunion.h"
#include "meetings/ui/grille_reunion.h"
#include "meetings/ui/reunion_choix.h"
#include "meetings/ui/reunion_detail.h"
#include "meetings/ui/reunion_periode_ui.h"
#include "cash/ui/depense_ui.h"
#include "pages/registre.h"
#include "team/equipe.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using reunion_ui::montantRef;
using reunion_ui::noteReunion;
using reunion_ui::separateur;
using reunion_ui::teinte;

namespace {

PageOrg::Options optionsReunionPage()
{
    PageOrg::Options o;
    o.suivreSynchro = false; // a sync run must never wipe the entries being typed
    // Wider than a single column of text needs, as the member cards are laid out side by side.
    o.largeurMax = 1400;
    return o;
}

// Used when the notes are built and again when the currency table arrives, because the table can
// change the decimals of the share's value.
QString lignePart(const ReunionModele &m)
{
    const ConfigParts cp = m.cp();
    return QStringLiteral("1 part = ") + montantRef(m, cp.valeur) + QStringLiteral(" · de ") + QString::number(cp.min)
        + QStringLiteral(" à ") + QString::number(cp.max) + QStringLiteral(" part(s) par réunion");
}

Json membresActifs(const Json &membres)
{
    Json l = Json::array();
    for (const Json &m : membres) {
        // A member is left out only when actif is the boolean false. A missing field, a null or a
        // value of another type keeps the member in the meeting.
        const Json *actif = json::trouver(m, "actif");
        if (!(actif && actif->is_boolean() && !actif->get<bool>()))
            l.push_back(m);
    }
    return l;
}

} // namespace

// The parameter org is moved into the base class, so the body reads the page's own copy through
// this->org(). The period check and the queueing step start with their usual functions, and
// definirEtapes can replace them.
ReunionPage::ReunionPage(Json org, Json membres, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Réunion"), optionsReunionPage(), parent),
      m_membresDonnes(std::move(membres)), m_periode(&compta_ui::verifierPeriode),
      m_empiler(&reunion_validation::enregistrer)
{
    setObjectName(QStringLiteral("reunionPage"));
    // Members handed to the constructor are taken as they are, without the filter on active ones.
    // Otherwise the model is created by the first afficher, so code that can run earlier has to
    // test m_modele.
    if (m_membresDonnes.is_array())
        m_modele = std::make_unique<ReunionModele>(this->org(), m_membresDonnes, Local::utilisateurActuel());
    barre()->ajouterAction(ui::icone(QStringLiteral("currency_exchange"), Qt::white, 24),
        QStringLiteral("Devises et taux"), [this]() { ouvrirDevises(); });

    // The bar fixed at the bottom: the totals on the left, the validation on the right.
    auto *barreBas = new QFrame(this);
    barreBas->setObjectName(QStringLiteral("barreReunion"));
    barreBas->setStyleSheet(QStringLiteral("QFrame#barreReunion { background: %1; border-top: 1px solid %2; }")
                                .arg(theme::beige().name(), theme::couleurBordure().name()));
    auto *b = new QHBoxLayout(barreBas);
    b->setContentsMargins(20, 10, 20, 10);
    m_resume = new QLabel(barreBas);
    m_resume->setObjectName(QStringLiteral("resume"));
    // The totals are shown as plain text, so a character such as < coming from the data is printed
    // and not read as markup.
    m_resume->setTextFormat(Qt::PlainText);
    m_resume->setWordWrap(true);
    b->addWidget(m_resume, 1);
    m_valider = new ui::BoutonPlein(QStringLiteral("Valider la réunion"), barreBas);
    m_valider->setObjectName(QStringLiteral("boutonValider"));
    m_valider->setToolTip(QStringLiteral("Ctrl+Entrée"));
    connect(m_valider, &QPushButton::clicked, this, [this]() { valider(); });
    b->addWidget(m_valider);
    // Hidden until afficher has filled the page. The Ctrl+Enter handler tests this visibility, so
    // the shortcut does nothing before that either.
    barreBas->hide();
    static_cast<QVBoxLayout *>(layout())->addWidget(barreBas);
    // The main Enter key and the one of the numeric keypad are two different keys for Qt, so each
    // needs its own shortcut.
    for (auto touche : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto *s = new QShortcut(QKeySequence(touche), this);
        // The shortcut acts only while the focus is in this page or one of its children, not in
        // another page of the same window.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this]() {
            // A shortcut does not go through the button, so what a hidden or disabled button would
            // refuse is tested here.
            if (m_valider->isVisible() && m_valider->isEnabled())
                valider();
        });
    }
    // The add actions of the expenses and social aid (Ctrl+Enter validates).
    const QList<QPair<QKeySequence, std::function<void()>>> ajouts = {
        {QKeySequence(Qt::CTRL | Qt::Key_D),
            [this]() {
                // The button is null before the first drawing. The test ties the shortcut to what
                // the page offers at that moment.
                if (m_ajouterDepense && m_ajouterDepense->isVisible())
                    ajouterDepense();
            }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this]() {
             // This button is not created at all when the solidarity module is off or social cases
             // are not active, and the shortcut then does nothing.
             if (m_ajouterAide && m_ajouterAide->isVisible())
                 ajouterAide();
         }}};
    for (const auto &[touche, action] : ajouts) {
        auto *s = new QShortcut(touche, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, action);
    }
    // The constructor does not wait for the table. If it arrives before the model exists, it is
    // kept in m_devises and applied by afficher.
    chargerDevises();
}

ReunionPage::~ReunionPage() = default;

// Replaces the two steps that valider depends on: the check of the period and the queueing of the
// operation. They are read when a validation reaches them, so they should be set before one
// starts.
void ReunionPage::definirEtapes(VerifierPeriode periode, Empiler empiler)
{
    m_periode = std::move(periode);
    m_empiler = std::move(empiler);
}

void ReunionPage::charger()
{
    // The table and the page's data are loaded independently. Whichever comes last, the model ends
    // up with both, as chargerDevises and afficher each apply the table.
    chargerDevises();
    recharger();
}

QCoro::Task<> ReunionPage::chargerDevises()
{
    QPointer<ReunionPage> garde(this);
    try {
        auto lecture = devises::chargerDevises(org());
        InfoDevises d = co_await std::move(lecture);
        // The page may have been closed during the load; the table is then dropped with this
        // coroutine and no member is written.
        if (!garde)
            co_return;
        m_devises = std::move(d);
        if (m_modele) {
            // Put in place: the cards stay, with the focus and what is typed.
            m_modele->appliquerDevises(*m_devises);
            for (CarteMembreReunion *c : std::as_const(m_cartes))
                c->actualiserDevises();
            // The line exists only when savings are entered in shares; ajouterNotes sets the
            // pointer to null otherwise.
            if (m_lignePart)
                m_lignePart->setText(lignePart(*m_modele));
            actualiserTotaux();
        }
    } catch (...) {
        // The page works without the table (2 decimals, no conversion);
        // a table loaded earlier stays in use.
    }
}

bool ReunionPage::saisieEnCours() const
{
    // While a validation runs there is nothing to warn about, and after a successful one
    // m_validation stays true, so the entries just recorded are not reported as unsaved.
    return m_modele && !m_validation && m_modele->aDesSaisies();
}

ui::Page::QuestionSortie ReunionPage::questionSortie() const
{
    return {.titre = QStringLiteral("Quitter sans valider ?"),
        .texte = QStringLiteral("Les saisies de cette réunion seront perdues.")};
}

// Rebuilds every widget of the body while keeping the model, and with it the meeting being
// entered. The order matters: the old pointers are dropped first, the model gets the currency
// table before the data, the first cards follow, and the totals come once the labels they fill
// exist.
void ReunionPage::afficher(const DonneesOrg &d)
{
    viderCorps();
    // The batch number changes before the old cards are forgotten, so a timer left by an earlier
    // display finds another number and adds nothing to the new grid.
    ++m_lot;
    m_cartes.clear();
    m_caisse = nullptr;
    // Created once, with the active members of that moment. A later reload keeps the same model,
    // so its list of members is not rebuilt here.
    if (!m_modele)
        m_modele = std::make_unique<ReunionModele>(org(), membresActifs(d.membres()), Local::utilisateurActuel());
    ReunionModele &m = *m_modele;
    if (m_devises)
        m.appliquerDevises(*m_devises);
    // The alerts are computed with the model's currency table, which is why the table is applied
    // just before; without one they get a null pointer.
    m.appliquerDonnees(d.vue(), reunion::alertesOrg(d.vue(), m.devises ? &*m.devises : nullptr));
    barre()->definirTitre(QStringLiteral("Réunion · ") + json::texte(org(), "nom"));

    auto *quand = new QHBoxLayout();
    m_date = new QPushButton(contenu());
    m_date->setObjectName(QStringLiteral("boutonDate"));
    m_date->setProperty("classe", QStringLiteral("contour"));
    connect(m_date, &QPushButton::clicked, this, [this]() { changerDate(); });
    quand->addWidget(m_date);
    m_heure = new QPushButton(contenu());
    m_heure->setObjectName(QStringLiteral("boutonHeure"));
    m_heure->setProperty("classe", QStringLiteral("contour"));
    connect(m_heure, &QPushButton::clicked, this, [this]() { changerHeure(); });
    quand->addWidget(m_heure);
    quand->addStretch(1);
    corps()->addLayout(quand);

    ajouterNotes(m);

    // The grid has to exist before construireCartes runs, since it is the parent of each card.
    m_grille = new GrilleReunion(contenu());
    // The cards a window shows first are built now, the others a few at a
    // time once the page is on screen: fifty cards of some twenty styled
    // controls each would keep the page blank for most of a second.
    m_grille->definir(construireCartes(cartesPremieres));
    corps()->addWidget(m_grille);

    // The meeting's expenses and social aid, after the member cards.
    m_depenses = new QWidget(contenu());
    m_depenses->setObjectName(QStringLiteral("depensesReunion"));
    new QVBoxLayout(m_depenses);
    m_depenses->layout()->setContentsMargins(0, 0, 0, 0);
    corps()->addWidget(m_depenses);
    dessinerDepenses();

    corps()->addWidget(separateur(contenu()));
    m_argentAttendu = new QLabel(contenu());
    m_argentAttendu->setObjectName(QStringLiteral("argentAttendu"));
    m_argentAttendu->setFont(ui::police(1.05, QFont::DemiBold));
    corps()->addWidget(m_argentAttendu);
    corps()->addWidget(noteReunion(QStringLiteral("(épargne + solidarité + sanctions payées − dépenses)"), contenu()));
    m_caisse = new CarteCaisseReunion(&m, contenu());
    m_caisse->setMaximumWidth(640);
    corps()->addWidget(m_caisse);

    findChild<QFrame *>(QStringLiteral("barreReunion"))->show();
    // A display that happens while the operation is being queued must not offer the button again.
    m_valider->setEnabled(!m.enCours);
    // Called after the date, the expected money and the cash card are created, because it writes
    // to all three.
    actualiserTotaux();
    ordonnerTabulation();
    planifierCartes();
}

void ReunionPage::ajouterNotes(const ReunionModele &m)
{
    // The keys of the page, said once where they are used.
    auto *touches = noteReunion(QStringLiteral("Clavier : Tab passe d'un membre à l'autre ; statut avec P, R, E, M, A "
                                               "ou 1 à 5 ; parts avec + et − ; Ctrl+D dépense ; Ctrl+Entrée valide."),
        contenu());
    touches->setObjectName(QStringLiteral("aideClavier"));
    corps()->addWidget(touches);
    const ConfigParts cp = m.cp();
    // The tip shows only when savings are collected but the share settings can't be used.
    if (m.aModule(QStringLiteral("epargne")) && !cp.utilisable())
        corps()->addWidget(
            noteReunion(QStringLiteral("Astuce : définis la valeur d'une part dans « Réglages protégés » pour saisir "
                                       "l'épargne en parts."),
                contenu()));
    // The previous label went away with the old body. The pointer is cleared even when no new line
    // follows, or chargerDevises would write to a deleted label.
    m_lignePart = nullptr;
    if (m.modeParts()) {
        m_lignePart = noteReunion(lignePart(m), contenu(), theme::texte());
        corps()->addWidget(m_lignePart);
    }
    if (m.aModule(QStringLiteral("sanctions")) && m.sanctions().isEmpty())
        corps()->addWidget(noteReunion(
            QStringLiteral("Sanctions : à définir dans « Réglages protégés » (menu ⋮ de l'organisation)."), contenu()));
}

void ReunionPage::planifierCartes()
{
    // A new number for this series of cards; what an earlier series still has scheduled compares
    // its own number with it and stops.
    const int lot = ++m_lot;
    // A hidden page gets no paint event to wait for, so it goes on at once. A complete grid does
    // too, as only the closing steps are left.
    if (!isVisible() || cartesCompletes()) {
        poursuivreCartes(lot);
        return;
    }
    // The cards below the first screen are built once it is drawn: built
    // in the same pass, a meeting of fifty kept the first frame back until
    // every card was laid out. A window that is not drawn (minimised) gets
    // them a little later all the same.
    m_lotApresImage = lot;
    // Two triggers are armed: the first paint of the grid and a timer of 250 ms. The one that
    // comes first sets m_lotApresImage to 0, which makes the other do nothing, so the series
    // starts once.
    m_grille->installEventFilter(this);
    QTimer::singleShot(250, this, [this, lot]() {
        if (m_lotApresImage == lot) {
            m_lotApresImage = 0;
            poursuivreCartes(lot);
        }
    });
}

bool ReunionPage::eventFilter(QObject *objet, QEvent *e)
{
    // Only the first paint of the current series counts. The test for 0 keeps the cleared state
    // from being taken for a series.
    if (e->type() == QEvent::Paint && objet == m_grille && m_lotApresImage == m_lot && m_lot != 0) {
        m_lotApresImage = 0;
        // One frame later: the drawn screen goes out before the work on
        // the cards under it starts.
        QTimer::singleShot(16, this, [this, lot = m_lot]() { poursuivreCartes(lot); });
    }
    // The event is only observed: it goes on to the base class, so the grid still paints itself.
    return PageOrg::eventFilter(objet, e);
}

// Builds at most combien cards, continuing where the last call stopped: the number of cards
// already made is the index of the next member. With 6 cards made, 8 members and a request for 4,
// it builds those at index 6 and 7. This keeps m_cartes[i] on the member ids()[i], which
// actualiserMembre depends on. An empty list means that no member is left.
QList<QWidget *> ReunionPage::construireCartes(int combien)
{
    QList<QWidget *> cartes;
    const QStringList &ids = m_modele->ids();
    while (cartes.size() < combien && m_cartes.size() < ids.size()) {
        auto *c = new CarteMembreReunion(this, ids[m_cartes.size()], m_grille);
        m_cartes << c;
        cartes << c;
    }
    return cartes;
}

bool ReunionPage::cartesCompletes() const
{
    return m_modele && m_grille && m_cartes.size() == m_modele->ids().size();
}

void ReunionPage::poursuivreCartes(int lot)
{
    // A later load (or the page's end) drops the cards still to come of an
    // earlier one.
    if (lot != m_lot || !m_modele || !m_grille)
        return;
    // The end of a series, reached also when the first cards were enough. The tab order is made
    // again because the cards added since the first display are not in it yet.
    if (cartesCompletes()) {
        ordonnerTabulation();
        emit cartesPretes();
        return;
    }
    // Each batch goes through the event loop, so typing and drawing are served between two
    // batches. A reload can slip in there as well, hence the same test again inside the handler.
    QTimer::singleShot(0, this, [this, lot]() {
        if (lot != m_lot || !m_modele || !m_grille)
            return;
        m_grille->ajouter(construireCartes(cartesParPas));
        poursuivreCartes(lot);
    });
}

void ReunionPage::changerStatut(const QString &id, const QString &statut)
{
    if (!m_modele)
        return;
    // The model changes first, as the card and the totals are redrawn from it.
    m_modele->changerStatut(id, statut);
    actualiserMembre(id);
}

// Refreshes one member's card, then the totals, which depend on all members. The tab order is
// linked again only when a card or the cash card reports a change of its controls, not at every
// key typed.
void ReunionPage::actualiserMembre(const QString &id)
{
    if (!m_modele)
        return;
    const qsizetype i = m_modele->ids().indexOf(id);
    bool structure = false;
    // An unknown id gives -1, and a member whose card is not built yet has an index past the end
    // of m_cartes. Neither has a card to refresh, but the totals are still brought up to date.
    if (i >= 0 && i < m_cartes.size()) {
        m_cartes[i]->actualiser();
        structure = m_cartes[i]->structureChangee();
    }
    actualiserTotaux();
    // The cash card is asked after actualiserTotaux, because that call is what updates it.
    if (structure || (m_caisse && m_caisse->structureChangee()))
        ordonnerTabulation();
}

void ReunionPage::actualiserTotaux()
{
    // The model can exist before the labels do, for instance when the currency table arrives
    // before the first display.
    if (!m_modele || !m_date)
        return;
    ReunionModele &m = *m_modele;
    m_date->setText(credits::dateFr(credits::jour(m.date)));
    m_heure->setText(m.heure.toString(QStringLiteral("HH:mm")));
    const Json e = m.encaisse();
    const auto dec = [&m](const QString &c) { return m.decDe(c); };
    // A refused savings leaves the totals unworked, never counted as 0:
    // the bar names the fields to correct.
    const QList<SaisieRefusee> refusees = m.epargnesRefusees();
    const bool calculable = refusees.isEmpty();
    m_argentAttendu->setText(calculable ? QStringLiteral("Argent attendu : ") + credits::montantsTexte(e, dec)
                                        : QStringLiteral("Argent attendu : non calculé (épargne refusée plus haut)"));
    QStringList lignes = calculable ? reunion::lignesTotaux(e, m.devsCaisse(e), m.reference, dec)
                                    : QStringList{reunion::ligneNonCalculee(refusees)};
    // The count runs over the model's members, so those whose card is still to be built are
    // included.
    QString presents =
        QString::number(m.nombrePresents()) + QStringLiteral(" présent(s) sur ") + QString::number(m.ids().size());
    if (m.aModule(QStringLiteral("epargne"))) {
        // Without a value the savings could not be worked out, and the text says so instead of
        // printing 0. The total is printed without decimals.
        const std::optional<double> total = m.totalEpargne();
        presents += total ? QStringLiteral(" · épargne ") + Montant::texteDe(*total, m.reference, 0)
                          : QStringLiteral(" · épargne non calculée");
    }
    lignes << presents;
    m_resume->setText(lignes.join(QLatin1Char('\n')));
    // Coloured only when it changes: the bar is redrawn at every key typed.
    if (m_resume->property("nonCalcule").toBool() == calculable) {
        // The property holds the last state drawn. It equals calculable exactly when the state has
        // turned: false stored with false now means that the totals have just become unworkable.
        // An unset property reads as false, so a first workable total changes nothing.
        m_resume->setProperty("nonCalcule", !calculable);
        ui::teinter(m_resume, calculable ? theme::texte() : theme::bord());
    }
    if (m_caisse)
        m_caisse->actualiser(e, calculable);
}

void ReunionPage::ordonnerTabulation()
{
    // Tab goes through the date and the time, the cards in member order, the cash card and last
    // the validation button.
    QList<QWidget *> ordre = {m_date, m_heure};
    for (CarteMembreReunion *c : std::as_const(m_cartes)) {
        ordre += c->focusables();
        // Follows the reading of the card's controls, so that structureChangee speaks of changes
        // made after this order was set.
        c->structureVue();
    }
    if (m_caisse) {
        ordre += m_caisse->focusables();
        m_caisse->structureVue();
    }
    ordre << m_valider;
    // Qt links the widgets in pairs, each with the one before it, so the pairs have to be set from
    // first to last.
    for (int i = 1; i < ordre.size(); ++i)
        QWidget::setTabOrder(ordre[i - 1], ordre[i]);
}

QCoro::Task<> ReunionPage::choisirSanction(QString id)
{
    if (!m_modele)
        co_return;
    const QList<Sanction> liste = m_modele->sanctions();
    if (liste.isEmpty()) {
        appli::msg(this, QStringLiteral("Aucune sanction définie. Ajoute-les dans « Réglages protégés »."));
        co_return;
    }
    QPointer<ReunionPage> garde(this);
    auto *d = new ui::DialogueSaisie(
        this, QStringLiteral("Ajouter une sanction"), QString(), QString(), QStringLiteral("Annuler"));
    d->setObjectName(QStringLiteral("dialogueSanction"));
    // There is nothing to confirm: a click on one of the sanctions accepts the dialog by itself.
    d->boutonAction()->hide();
    d->setMinimumWidth(380);
    for (const Sanction &s : liste) {
        const bool grave = s.gravite == QLatin1String("grave");
        auto *b = new QPushButton(
            s.nom + QStringLiteral(" · ") + reunion::montantSanction(s.montant) + QLatin1Char(' ') + s.devise, d);
        b->setObjectName(QStringLiteral("choix_") + s.code);
        b->setProperty("classe", QStringLiteral("texte"));
        b->setIcon(ui::icone(
            grave ? QStringLiteral("warning") : QStringLiteral("gavel"), grave ? theme::bord() : theme::em(), 18));
        b->setStyleSheet(QStringLiteral("text-align: left;"));
        // The handler runs after the loop has moved on, so it takes its own copy of the code.
        const QString code = s.code;
        connect(b, &QPushButton::clicked, d, [d, code]() {
            // The choice is stored on the dialog before accept, and the coroutine reads it there
            // once the wait is over.
            d->setProperty("choisie", code);
            d->accept();
        });
        d->corps()->addWidget(b);
    }
    const int r = co_await ui::attendre(d);
    // The dialog was created with the page as its parent and may be gone with it, so nothing of it
    // is read in that case.
    if (!garde)
        co_return;
    const QString choisie = d->property("choisie").toString();
    d->deleteLater();
    // The dialog could be accepted without one of the buttons being clicked. The code is then
    // empty and no sanction is added.
    if (r != QDialog::Accepted || choisie.isEmpty())
        co_return;
    m_modele->ajouterSanction(id, choisie);
    actualiserMembre(id);
}

QCoro::Task<> ReunionPage::ouvrirDevises()
{
    if (!navigateur())
        co_return;
    QPointer<ReunionPage> garde(this);
    auto retour =
        navigateur()->pousser(registre::creer(QStringLiteral("DevisesPage"), org(), QStringLiteral("Devises et taux")));
    co_await std::move(retour);
    if (!garde)
        co_return;
    // The reload happens however the currency page was left. The model stays the same, so the
    // meeting goes on with the table now in force.
    charger();
}

QCoro::Task<> ReunionPage::changerDate()
{
    if (!m_modele)
        co_return;
    QPointer<ReunionPage> garde(this);
    // Days of a closed period are not offered: the refusal would only come
    // at validation, after every entry was typed.
    const QDate auj = Horloge::aujourdhui();
    // The lower bound must not pass today, the upper bound. If the first open day is the 16th
    // while today is the 15th, the minimum gives the 15th and the range holds a single day instead
    // of being reversed.
    const QDate premier = std::min(cloture_periode::premierJour(compta_ui::dateClotureLocale(donnees().cles())), auj);
    auto choix = ui::choisirDate(this, QStringLiteral("Date de la réunion"), premier, auj, m_modele->date);
    const std::optional<QDate> jour = co_await std::move(choix);
    // No day means that the picker was cancelled; the date in the model then stays as it was.
    if (!garde || !jour)
        co_return;
    m_modele->date = *jour;
    actualiserTotaux();
}

QCoro::Task<> ReunionPage::changerHeure()
{
    if (!m_modele)
        co_return;
    QPointer<ReunionPage> garde(this);
    auto choix = reunion_ui::choisirHeure(this, m_modele->heure);
    const std::optional<QTime> h = co_await std::move(choix);
    if (!garde || !h)
        co_return;
    m_modele->heure = *h;
    actualiserTotaux();
}

// Answers true only when the period check says so. A check that fails with an exception shows its
// message and counts as a refusal, so the meeting is not validated on an unknown period.
QCoro::Task<bool> ReunionPage::jourOuvert()
{
    QPointer<ReunionPage> garde(this);
    try {
        auto verification = m_periode(this, org(), m_modele->date);
        co_return co_await std::move(verification);
    } catch (...) {
        // A damaged copy gets its own sentence, saying the entries are kept.
        if (garde)
            appli::msg(this, reunion_validation::messageEchec(std::current_exception()));
    }
    co_return false;
}

// Checks the typed amounts in two passes. The fields on screen are handed over together to
// ChampLu, in page order; the answer itself comes from the model, which also knows the members
// whose card is not built yet. Only the first refusal is put into words.
bool ReunionPage::saisiesLisibles()
{
    QList<ui::ChampLu *> champs;
    // A card can have no savings field, and it then gives a null pointer that must not reach
    // ChampLu.
    for (CarteMembreReunion *c : std::as_const(m_cartes))
        if (QLineEdit *e = c->champEpargne())
            champs << ui::ChampLu::de(e);
    if (m_caisse)
        for (QLineEdit *e : m_caisse->champsCompte())
            champs << ui::ChampLu::de(e);
    ui::ChampLu::verifier(champs);
    // The model reads every member's text, a card not built yet included.
    const QList<SaisieRefusee> refus = m_modele->saisiesRefusees();
    if (refus.isEmpty())
        return true;
    appli::msg(this, refus.first().phrase());
    return false;
}

// Gives true without any wait when the funds are enough. Otherwise it shows the reason and gives
// false once the dialog is closed, and also when the page disappeared meanwhile.
QCoro::Task<bool> ReunionPage::fondsSuffisants()
{
    // The meeting's own rows must not leave the fines or the solidarity
    // below zero (a member marked absent after his contribution paid an aid).
    const std::optional<QString> manque = m_modele->fondsInsuffisant(donnees().mouvements());
    if (!manque)
        co_return true;
    QPointer<ReunionPage> garde(this);
    auto *d = new ui::DialogueSaisie(
        this, QStringLiteral("Fonds insuffisant"), *manque, QStringLiteral("Compris"), QString());
    d->setObjectName(QStringLiteral("dialogueFondsInsuffisant"));
    auto attente = ui::attendre(d);
    co_await std::move(attente);
    if (garde)
        d->deleteLater();
    co_return false;
}

QCoro::Task<> ReunionPage::valider()
{
    // One validated meeting gives one queued operation: a click or Ctrl+Enter
    // while an earlier start waits does nothing.
    if (m_validation || !m_modele || m_modele->enCours || !estCharge())
        co_return;
    // Set before the first wait, so that a second start finds it. The model's enCours comes much
    // later, when the operation is really being queued.
    m_validation = true;
    QPointer<ReunionPage> garde(this);
    // Gives the flag back at every way out of the coroutine, a refusal or an exception included,
    // without each of them having to do it. The page is held through a QPointer because it can be
    // destroyed before this object.
    struct Liberer
    {
        QPointer<ReunionPage> page;
        bool garder = false;
        ~Liberer()
        {
            if (page && !garder)
                page->m_validation = false;
        }
    } liberer{garde};

    // Before anything is asked: a typed text that is no amount stops the
    // validation, named with its member, every text kept as typed.
    if (!saisiesLisibles())
        co_return;
    // The period is checked before the rates, the funds and the final control, so nobody goes
    // through that control for a day that will be refused.
    auto verification = jourOuvert();
    const bool ouverte = co_await std::move(verification);
    if (!garde || !ouverte)
        co_return;
    // The reference holds over the waits below as long as the page exists, because afficher
    // creates a model only when there is none.
    ReunionModele &m = *m_modele;
    if (const std::optional<QString> manque = m.tauxManquant()) {
        appli::msg(this, *manque);
        co_return;
    }
    // No separate test of garde is needed here: true comes back only without a wait, and a page
    // that is gone gives false.
    auto fonds = fondsSuffisants();
    if (!co_await std::move(fonds))
        co_return;
    // Worked out once, before the final control, and used again for the operation. What is
    // recorded is therefore the balance from which the points of control were made.
    const Json bilan = m.bilanCaisse(m.encaisse());
    const QList<PointControle> points = m.pointsControle(bilan);
    if (!navigateur())
        co_return;
    auto reponse = navigateur()->pousser(new ControleFinReunion(points, m.alertesGraves(), m.date));
    const QVariant r = co_await std::move(reponse);
    if (!garde)
        co_return;
    const Json controle = ControleFinReunion::lire(r);
    // Leaving the control without an answer gives something other than an object. Nothing is
    // written then, and the entries stay in the model.
    if (!controle.is_object())
        co_return;

    // From here the operation is on its way. The flag in the model also keeps the button disabled
    // if the page is displayed again meanwhile.
    m.enCours = true;
    m_valider->setEnabled(false);
    try {
        // The meeting and its receipts' archive, in one write.
        auto empile = m_empiler(org(), m.operation(bilan, controle), m_devises);
        co_await std::move(empile);
    } catch (...) {
        if (!garde)
            co_return;
        // The queueing failed, so the flag and the button are given back and the same entries can
        // be validated again. Liberer resets m_validation on the way out.
        m_modele->enCours = false;
        m_valider->setEnabled(true);
        appli::msg(this, reunion_validation::messageEchec(std::current_exception()));
        co_return;
    }
    if (!garde)
        co_return;
    // After a success m_validation stays set: the page can't start a second operation and no
    // longer reports unsaved entries while it closes.
    liberer.garder = true;
    emit validee();
    // The meeting's detail takes this page's place: its receipts are
    // handed out from there.
    if (ui::Navigateur *nav = navigateur())
        nav->empiler(new ReunionDetail(org(), m.reunionId, true));
    // Comes last, since the lines above still read the organisation, the model and the navigator
    // of this page.
    fermer(true);
}

// --- Expenses and social aid ----------------------------------------------------------------

namespace {

// One row for an expense or an aid, with a button that removes it. The row knows nothing of the
// model: the caller gives the action, and nom becomes the object name under which the row can be
// found.
QWidget *ligneDepense(const QString &icone, const QString &libelle, const QString &sousLigne, const QString &nom,
    QWidget *parent, std::function<void()> retirer)
{
    auto *carte = new ui::Carte(parent);
    carte->setObjectName(nom);
    auto *l = new QHBoxLayout(carte);
    l->setContentsMargins(12, 8, 8, 8);
    auto *i = new QLabel(carte);
    i->setPixmap(ui::imageIcone(icone, theme::bord(), 22));
    l->addWidget(i, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout();
    textes->setSpacing(2);
    auto *t = new QLabel(libelle, carte);
    t->setObjectName(QStringLiteral("libelle"));
    t->setWordWrap(true);
    t->setFont(ui::police(1.0, QFont::DemiBold));
    textes->addWidget(t);
    auto *s = new QLabel(sousLigne, carte);
    s->setObjectName(QStringLiteral("montant"));
    s->setWordWrap(true);
    ui::teinter(s, theme::gris());
    textes->addWidget(s);
    l->addLayout(textes, 1);
    auto *x = new QToolButton(carte);
    x->setObjectName(QStringLiteral("retirer"));
    x->setIcon(ui::icone(QStringLiteral("close"), theme::gris(), 18));
    x->setToolTip(QStringLiteral("Retirer"));
    x->setAccessibleName(QStringLiteral("Retirer ") + libelle);
    // The card is the context of the connection, so the action can't run any more once the row is
    // destroyed.
    QObject::connect(x, &QToolButton::clicked, carte, std::move(retirer));
    l->addWidget(x, 0, Qt::AlignTop);
    carte->setMaximumWidth(640);
    return carte;
}

} // namespace

// Draws the expenses and the social aid again from the model, after each addition or removal. Rows
// are not updated one by one, because their buttons hold an index that has to match the present
// lists.
void ReunionPage::dessinerDepenses()
{
    if (!m_depenses || !m_modele)
        return;
    auto *l = static_cast<QVBoxLayout *>(m_depenses->layout());
    // A removal gets here from the click of a button inside one of these rows, so the rows must
    // outlast that handler; deleting them on the spot would destroy the button that is still
    // sending its signal.
    ui::viderPlusTard(l);
    // Both pointers are cleared before anything is created, since the aid button may not come back
    // and the shortcuts test them.
    m_ajouterDepense = nullptr;
    m_ajouterAide = nullptr;
    const ReunionModele &m = *m_modele;
    QWidget *p = m_depenses;

    auto *tete = new QHBoxLayout();
    tete->addWidget(ui::texte(ui::Role::Fort, QStringLiteral("Dépenses de la réunion"), p), 1);
    m_ajouterDepense = new ui::BoutonTexte(QStringLiteral("Ajouter"), p, QStringLiteral("add"));
    m_ajouterDepense->setObjectName(QStringLiteral("ajouterDepense"));
    m_ajouterDepense->setToolTip(QStringLiteral("Ajouter une dépense (Ctrl+D)"));
    connect(m_ajouterDepense, &QPushButton::clicked, this, [this]() { ajouterDepense(); });
    tete->addWidget(m_ajouterDepense);
    l->addLayout(tete);
    if (m.depenses.empty())
        l->addWidget(noteReunion(QStringLiteral("Aucune dépense."), p));
    // The index captured by each row is right until the next redraw. With rows 0, 1 and 2,
    // removing row 1 redraws the list, and the former row 2 gets index 1.
    for (int i = 0; i < int(m.depenses.size()); ++i) {
        const Json &r = m.depenses[size_t(i)];
        const QString devise = json::texte(r, "devise_code");
        const int d = m.decDe(devise);
        l->addWidget(ligneDepense(QStringLiteral("remove_circle"), caisse::libelleDepense(r),
            Montant::texteDe(json::nombre(r, "montant"), devise, d), QStringLiteral("depense_%1").arg(i), p,
            [this, i]() { retirerDepense(i); }));
    }

    if (!m.aModule(QStringLiteral("solidarite")))
        return;
    const ConfigCasSociaux cas = m.casSociaux();
    auto *teteAide = new QHBoxLayout();
    teteAide->addWidget(ui::texte(ui::Role::Fort, QStringLiteral("Cas sociaux (caisse de solidarité)"), p), 1);
    // With social cases inactive there is no button to add an aid; a button that leads to the
    // settings takes its place below.
    if (cas.actif) {
        m_ajouterAide = new ui::BoutonTexte(QStringLiteral("Aide"), p, QStringLiteral("add"));
        m_ajouterAide->setObjectName(QStringLiteral("ajouterAide"));
        m_ajouterAide->setToolTip(QStringLiteral("Ajouter une aide sociale (Ctrl+Maj+A)"));
        connect(m_ajouterAide, &QPushButton::clicked, this, [this]() { ajouterAide(); });
        teteAide->addWidget(m_ajouterAide);
    }
    l->addLayout(teteAide);
    if (!cas.actif) {
        auto *activer = new ui::BoutonTexte(
            QStringLiteral("Activer les cas sociaux (Réglages protégés)"), p, QStringLiteral("settings"));
        activer->setObjectName(QStringLiteral("activerCasSociaux"));
        connect(activer, &QPushButton::clicked, this, [this]() { activerCasSociaux(); });
        l->addWidget(activer, 0, Qt::AlignLeft);
    } else if (m.aides.empty()) {
        l->addWidget(noteReunion(QStringLiteral("Aucune aide sociale pendant cette réunion."), p));
    }
    // Outside the test on the setting: aids already in the model stay listed, and can be removed,
    // even if social cases were switched off after they were added.
    for (int i = 0; i < int(m.aides.size()); ++i) {
        const Json &r = m.aides[size_t(i)];
        const QString devise = json::texte(r, "devise_code");
        const int d = m.decDe(devise);
        l->addWidget(ligneDepense(QStringLiteral("groups"), caisse::libelleDepense(r),
            QStringLiteral("− ") + Montant::texteDe(json::nombre(r, "montant"), devise, d)
                + QStringLiteral(" · caisse de solidarité"),
            QStringLiteral("aide_%1").arg(i), p, [this, i]() { retirerAide(i); }));
    }
}

void ReunionPage::retirerDepense(int index)
{
    // The bounds are tested first because erasing past the end of a JSON array throws.
    if (!m_modele || index < 0 || index >= int(m_modele->depenses.size()))
        return;
    // The cast chooses the overload that erases by position in the array.
    m_modele->depenses.erase(size_t(index));
    dessinerDepenses();
    actualiserTotaux();
}

void ReunionPage::retirerAide(int index)
{
    if (!m_modele || index < 0 || index >= int(m_modele->aides.size()))
        return;
    // The same rule as for an expense: the position is that of the row drawn last, and the redraw
    // that follows gives the rows new ones.
    m_modele->aides.erase(size_t(index));
    dessinerDepenses();
    actualiserTotaux();
}

QCoro::Task<> ReunionPage::ajouterDepense()
{
    if (!m_modele)
        co_return;
    QPointer<ReunionPage> garde(this);
    caisse::OptionsDepense options;
    options.enCours = m_modele->mouvementsTous();
    // The dialog returns the row instead of recording it. It waits in the model with the other
    // entries and leaves with the meeting's operation.
    options.enregistrer = false;
    options.reunionId = m_modele->reunionId;
    auto saisie = caisse::saisirDepense(this, org(), donnees(), m_devises, std::move(options));
    std::optional<Json> ligne = co_await std::move(saisie);
    // Without a row the dialog was cancelled, and the expenses stay as they were.
    if (!garde || !ligne || !m_modele)
        co_return;
    (*ligne)["date_mouvement"] = u8(credits::jour(m_modele->date));
    m_modele->depenses.push_back(std::move(*ligne));
    dessinerDepenses();
    actualiserTotaux();
}

QCoro::Task<> ReunionPage::activerCasSociaux()
{
    QPointer<ReunionPage> garde(this);
    if (!navigateur())
        co_return;
    auto t = navigateur()->pousser(
        registre::creer(QStringLiteral("ReglagesPage"), org(), QStringLiteral("Réglages protégés")));
    co_await std::move(t);
    // The settings may have changed the social cases, the sanctions or the share, and all of them
    // are read again by the reload.
    if (garde)
        charger();
}

namespace {

// The aid dialog's fields.
struct FormulaireAide
{
    // The pointers are to widgets owned by the dialog. Copies of this struct share them, and none
    // may be used after the dialog is deleted.
    ui::DialogueSaisie *dialogue = nullptr;
    QComboBox *membre = nullptr;
    QButtonGroup *cas = nullptr;
    QLineEdit *montant = nullptr;
    QComboBox *devise = nullptr;

    // The member: the chosen row, or the one whose text was typed whole.
    int membreChoisi() const
    {
        // A text that matches a whole row, in any case, wins over the row last picked: typing "4.
        // abc" finds "4. ABC". Without a match the current row is used, which is -1 as long as
        // none was chosen.
        const int i = membre->findText(membre->currentText().trimmed(), Qt::MatchFixedString);
        return i < 0 ? membre->currentIndex() : i;
    }
};

// The beneficiary: typed by number or name, or picked from the list.
QComboBox *choixBeneficiaireAide(const ReunionModele &m, ui::DialogueSaisie *d)
{
    // The rows follow the order of m.membres and must keep it, because ajouterAide uses the row as
    // an index into that list.
    auto *membre = new QComboBox(d);
    membre->setObjectName(QStringLiteral("membre"));
    membre->setEditable(true);
    // Pressing Enter on a free text would otherwise add a row with no member behind it.
    membre->setInsertPolicy(QComboBox::NoInsert);
    membre->lineEdit()->setPlaceholderText(QStringLiteral("Membre bénéficiaire"));
    membre->setAccessibleName(QStringLiteral("Membre bénéficiaire"));
    for (const Json &r : m.membres)
        membre->addItem(json::valeurTexte(r, "numero") + QStringLiteral(". ") + json::valeurTexte(r, "nom_complet"),
            json::valeurTexte(r, "id"));
    // The text is searched anywhere in the row, so a part of the name works as well as the number
    // in front of it.
    membre->completer()->setFilterMode(Qt::MatchContains);
    membre->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Adding the first item selects it. This undoes the selection, so a beneficiary is never
    // proposed by default.
    membre->setCurrentIndex(-1);
    d->corps()->addWidget(membre);
    return membre;
}

QButtonGroup *pucesCasSocialAide(const QList<CasSocial> &cas, ui::DialogueSaisie *d)
{
    auto *legende = new QLabel(QStringLiteral("Cas social"), d);
    legende->setFont(ui::police(0.85, QFont::DemiBold));
    d->corps()->addWidget(legende);
    auto *groupe = new QButtonGroup(d);
    auto *flux = new ui::Flux(nullptr, 6);
    for (int i = 0; i < cas.size(); ++i) {
        auto *p = new ui::Puce(cas[i].nom, ui::Puce::Choix, d);
        p->setObjectName(QStringLiteral("cas_") + cas[i].code);
        p->setCheckable(true);
        // The button's id is the position of the case in cas. ajouterAide reads it back through
        // checkedId, which gives -1 while none is chosen.
        groupe->addButton(p, i);
        flux->addWidget(p);
    }
    d->corps()->addLayout(flux);
    return groupe;
}

void rangeeMontantAide(FormulaireAide &f, ReunionPage *page)
{
    const ReunionModele &m = *page->modele();
    ui::DialogueSaisie *d = f.dialogue;
    auto *rangee = new QHBoxLayout();
    f.montant = new QLineEdit(d);
    f.montant->setObjectName(QStringLiteral("montantAide"));
    f.montant->setPlaceholderText(QStringLiteral("Montant de l'aide"));
    f.montant->setAccessibleName(QStringLiteral("Montant de l'aide"));
    f.montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Created before the reading of the amount is set up, since that reading looks up the currency
    // chosen here.
    f.devise = new QComboBox(d);
    // Read in the chosen currency when left: a refused text stays, framed,
    // its sentence under it. An empty field is only refused by "Ajouter".
    auto *lu = ui::lireChamp(f.montant, [garde = QPointer<ReunionPage>(page), devise = f.devise](const QString &t) {
        // An empty answer means no refusal. It is also the answer when the page or its model is
        // gone, as there is then nothing to read the amount with.
        if (!garde || !garde->modele() || t.trimmed().isEmpty())
            return QString();
        return garde->modele()->refusMontantAide(t, devise->currentText()).value_or(QString());
    });
    rangee->addWidget(lu->avecRaison(), 1);
    f.devise->setObjectName(QStringLiteral("deviseAide"));
    f.devise->setAccessibleName(QStringLiteral("Devise"));
    f.devise->addItems(m.choixDevises());
    // A reference currency that is not in the list gives -1, raised to 0 so that the first
    // currency is selected.
    f.devise->setCurrentIndex(std::max<qsizetype>(0, m.choixDevises().indexOf(m.reference)));
    rangee->addWidget(f.devise, 0, Qt::AlignTop);
    d->corps()->addLayout(rangee);
}

// cas outlives the dialog: a chosen case fills in its currency and amount.
FormulaireAide formulaireAide(ReunionPage *page, const QList<CasSocial> &cas)
{
    FormulaireAide f;
    f.dialogue = new ui::DialogueSaisie(page, QStringLiteral("Aide sociale"), QString(), QStringLiteral("Ajouter"));
    f.dialogue->setObjectName(QStringLiteral("dialogueAide"));
    f.membre = choixBeneficiaireAide(*page->modele(), f.dialogue);
    f.cas = pucesCasSocialAide(cas, f.dialogue);
    rangeeMontantAide(f, page);
    QLineEdit *montant = f.montant;
    QComboBox *devise = f.devise;
    QObject::connect(f.cas, &QButtonGroup::idClicked, f.dialogue, [&cas, montant, devise](int i) {
        const CasSocial &c = cas[i];
        // The box is not editable, so setCurrentText finds only what is listed; the currency of
        // the case is added first when it is missing.
        if (devise->findText(c.devise) < 0)
            devise->addItem(c.devise);
        devise->setCurrentText(c.devise);
        // A case without an amount of its own leaves the field as it was typed.
        if (c.montant > 0) {
            montant->setText(regles::fmtTaux(c.montant));
            // Text set by the program does not leave the field as a person would, so the reading
            // is asked for here. It comes after the currency was changed, because the amount is
            // read in that currency.
            ui::ChampLu::de(montant)->lire();
        }
    });
    return f;
}

} // namespace

QCoro::Task<> ReunionPage::ajouterAide()
{
    if (!m_modele)
        co_return;
    QPointer<ReunionPage> garde(this);
    // The right to spend is checked before the form opens, so nobody fills it in for nothing.
    if (!equipe::verifierDroit(this, org(), QStringLiteral("depense")))
        co_return;
    // A copy held by this coroutine for the whole dialog: the handler of the cases keeps a
    // reference to it, and the chosen case is read from it at the end.
    const QList<CasSocial> cas = m_modele->casSociaux().liste;
    if (cas.isEmpty()) {
        appli::msg(this, QStringLiteral("Aucun cas social défini. Ajoute-les dans « Réglages protégés »."));
        co_return;
    }
    const FormulaireAide f = formulaireAide(this, cas);
    ui::DialogueSaisie *d = f.dialogue;
    // A refused entry keeps the dialog open with what was typed; the amount
    // recorded is the one this check read.
    auto retenu = std::make_shared<std::optional<Montant>>();
    d->definirVerification([this, f, retenu]() -> std::optional<QString> {
        // No refusal is given, which lets the dialog close; the test on the model after the wait
        // then stops the addition.
        if (!m_modele)
            return std::nullopt;
        const int i = f.membreChoisi();
        // The amount's own refusal is framed on its field whatever else is missing.
        ui::ChampLu::de(f.montant)->lire();
        std::optional<QString> refus;
        // Emptied at each attempt, so that an amount read by an earlier one can't pass for the
        // present one.
        retenu->reset();
        if (i < 0 || i >= int(m_modele->membres.size()) || f.cas->checkedId() < 0) {
            refus = QStringLiteral("Choisis le membre, le cas social et le montant.");
        } else {
            Montant::Champ lu = m_modele->lireMontantAide(f.montant->text(), f.devise->currentText());
            *retenu = lu.montant;
            if (!lu.ok())
                refus = std::move(lu.refus);
        }
        if (refus)
            appli::msg(this, *refus);
        return refus;
    });

    auto attente = ui::attendre(d);
    const int issue = co_await std::move(attente);
    if (!garde)
        co_return;
    // The deletion is deferred to the event loop, and there is no wait before the fields are read
    // below, so the pointers in f are still valid there.
    d->deleteLater();
    if (issue != QDialog::Accepted || !m_modele)
        co_return;

    const int im = f.membreChoisi();
    const int ic = f.cas->checkedId();
    const QString code = f.devise->currentText();
    const std::optional<Montant> lu = *retenu;
    // No amount retained becomes 0, which the next test refuses.
    const double valeur = lu ? lu->valeur() : 0;
    // Both indexes are tested again because they are used to read the lists below. Writing the
    // test as not above zero also stops a value that is not a number.
    if (im < 0 || im >= int(m_modele->membres.size()) || ic < 0 || !(valeur > 0)) {
        appli::msg(this, QStringLiteral("Choisis le membre, le cas social et le montant."));
        co_return;
    }
    // A custom role's ceiling holds for an aid as for any outflow.
    if (!equipe::verifierLimites(this, org(), code, valeur))
        co_return;
    // Asked with the recorded movements, the currency and the amount. On a refusal the reason is
    // shown and the aid is not added.
    if (const std::optional<QString> refus = m_modele->refusAide(donnees().mouvements(), code, valeur)) {
        auto *r = new ui::DialogueSaisie(
            this, QStringLiteral("Caisse de solidarité insuffisante"), *refus, QStringLiteral("Compris"), QString());
        r->setObjectName(QStringLiteral("dialogueSolidariteInsuffisante"));
        auto attenteRefus = ui::attendre(r);
        co_await std::move(attenteRefus);
        if (garde)
            r->deleteLater();
        co_return;
    }
    // Here im is the row in the member list and ic the position among the cases. The aid joins the
    // model's other entries and is recorded when the meeting is validated.
    m_modele->aides.push_back(m_modele->ligneAide(m_modele->membres[size_t(im)], cas[ic], code, valeur));
    dessinerDepenses();
    actualiserTotaux();
}
