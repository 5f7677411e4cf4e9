/*
 * Shows one donor's access to the application and lets the organisation invite, limit, suspend or
 * revoke it and share documents. The card draws itself from the donor row, the server's access row
 * and the choices being made (rubrics, days, end date); construire rebuilds the whole view from
 * that state, so a change of state is followed by a rebuild. The first display starts charger,
 * which reads access, journal and shares, and a completed action ends by loading again so that the
 * server's state is what shows. Actions are coroutines that may outlast the card, hence the guard
 * checked after their waits. A server lacking the portal procedures leads to a reduced card and a
 * simple invitation.
 */
#include "donors/ui/acces_bailleur_carte.h"

#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "core/requetes.h"
#include "donors/bailleurs.h"
#include "donors/portail_bailleur.h"
#include "engine/credits.h"
#include "team/ui/envoi.h"
#include "pages/agir.h"
#include "pages/messages.h"
#include "platform/ui/bureau.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace portail_bailleur;

namespace {

// Used for the reads, the writes of shares and the procedure calls; the invitation alone takes the
// longer value below.
constexpr int kDelaiLecture = 20;
constexpr int kDelaiInvitation = 25;

QFrame *trait(QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setStyleSheet(QStringLiteral("color: %1;").arg(theme::gris().name()));
    return f;
}

// The first ten characters of a server moment: its day, as the server wrote it.
QString jourServeur(const Json &ligne, const char *cle)
{
    // A plain cut of the text, with no conversion to local time: "2026-03-05T23:30:00+00:00" gives
    // the day "2026-03-05", even where the local date is already the 6th.
    return credits::dateFr(json::valeurTexte(ligne, cle).left(10));
}

// The rows of table whose colonne is valeur, newest first by ordre (at most
// limite of them when given).
QCoro::Task<Json> lireRecentsEnLigne(QString table, QString colonne, QString valeur, QString ordre, int limite = 0)
{
    // Captured by value: the callable is moved into Local::net and must not depend on references
    // to this coroutine's parameters. A limite of 0 stands for "none given".
    std::function<QCoro::Task<Json>()> lecture = [table, colonne, valeur, ordre, limite]() {
        return portail_bailleur::lireRecents(table, colonne, valeur, ordre, limite);
    };
    auto t = Local::net<Json>(std::move(lecture), kDelaiLecture);
    co_return co_await std::move(t);
}

// Drops the row the write answers with and keeps only its end or its exception, the form that
// m_agir and pages::refusDe are handed here.
QCoro::Task<> ecrirePartage(std::function<QCoro::Task<Json>()> ecriture)
{
    auto t = Local::net<Json>(std::move(ecriture), kDelaiLecture);
    co_await std::move(t);
}

// The same for a server procedure: the answer is ignored and a failure still reaches the caller as
// an exception.
QCoro::Task<> appelerSansReponse(QString procedure, Json parametres)
{
    auto t = Local::appeler(std::move(procedure), std::move(parametres), kDelaiLecture);
    co_await std::move(t);
}

} // namespace

// Builds the card from the donor row alone, without asking the server anything; the load waits for
// the first display. m_vues and m_fin must be set before construire, which ticks the chips and
// words the end date button from them.
AccesBailleurCarte::AccesBailleurCarte(
    Json org, Json bailleur, InviterSimple inviterSimple, ChangerBailleur changerBailleur, Agir agir, QWidget *parent)
    : ui::Carte(parent), m_org(std::move(org)), m_b(std::move(bailleur)), m_inviterSimple(std::move(inviterSimple)),
      m_changerBailleur(std::move(changerBailleur)), m_agir(std::move(agir))
{
    setObjectName(QStringLiteral("accesBailleur"));
    m_vues = vuesDepart(m_b);
    m_fin = credits::lireJour(json::champ(m_b, "date_fin"));
    construire();
}

// Worked out at each call from the donor row and the access row, not stored. Replacing either one
// can therefore change the colour, the label and the buttons, which are redrawn only by
// construire.
QString AccesBailleurCarte::etat() const
{
    return portail_bailleur::etat(m_b, m_acces);
}

// The filter is installed here and not in the constructor because window() is the real top-level
// window only once the card has been placed in it. The flag matters since a widget gets a show
// event each time it reappears: without it every return to the page would load again.
void AccesBailleurCarte::showEvent(QShowEvent *e)
{
    ui::Carte::showEvent(e);
    if (m_premierAffichage) {
        m_premierAffichage = false;
        window()->installEventFilter(this);
        ajusterPuces();
        charger();
    }
}

// Rebuilds the card from its fields. What the user has chosen survives because it lives in m_vues,
// m_jours and m_fin, not in the widgets; what lives only in a widget, such as the unfolded
// journal, is lost. The children are deleted at once, so calling this directly from a child's own
// signal would destroy the sender while it is still emitting.
void AccesBailleurCarte::construire()
{
    // Its own widgets only: a dialog open over the card (the invitation,
    // the share, the end date) stays while a load ends behind it.
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            delete w;
    // Qt refuses a second layout on a widget that has one, so the old one must go before the new
    // QVBoxLayout. Deleting a layout does not delete the widgets it placed, which is why they are
    // removed first.
    delete layout();
    // Both lists are filled again by the methods called below; left as they were, they would grow
    // with entries for deleted widgets at each rebuild.
    m_boutonsAcces.clear();
    m_puces.clear();
    // Not active: the card asks for the owner's eye.
    setStyleSheet(etat() == u"actif" ? QString()
                                     : QStringLiteral("ui--Carte#accesBailleur { background-color: %1; }")
                                           .arg(theme::couleurFondAttention().name()));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(16, 12, 16, 14);
    l->setSpacing(8);
    ajouterEntete(l);
    if (m_portailAbsent) {
        auto *n = ui::texte(ui::Role::PetiteNote, kPortailAbsent, this, theme::bord());
        n->setObjectName(QStringLiteral("portailAbsent"));
        l->addWidget(n);
    }
    // Three forms: the full section, the state and buttons around a note when only ending the
    // access is left, or the note alone. The days and chips exist only in the first, which is why
    // the methods that update them test their pointers.
    const GenreCarte genre = genreCarte(m_b, true);
    if (genre == GenreCarte::Complete) {
        ajouterAcces(l);
    } else {
        // An access he still holds is ended here whatever his convention says.
        if (genre == GenreCarte::FinSeulement)
            ajouterEtat(l);
        auto *n = ui::texte(ui::Role::PetiteNote, noteSansAcces(m_b), this);
        n->setObjectName(QStringLiteral("sansAcces"));
        l->addWidget(n);
        if (genre == GenreCarte::FinSeulement)
            ajouterBoutonsAcces(l);
    }
    // Held back until a load has ended, so that "nothing shared" is not announced while the answer
    // is still awaited. The journal sits inside this section and is hidden with it.
    if (!m_portailAbsent && m_charge)
        ajouterPartages(l);
    // The new buttons are born enabled and the new bar visible; a rebuild in the middle of an
    // action must put the busy state back on them.
    montrerOccupe();
    ajusterPuces();
}

void AccesBailleurCarte::resizeEvent(QResizeEvent *e)
{
    ui::Carte::resizeEvent(e);
    ajusterPuces();
}

// On a narrow window a long rubric goes on two lines, its detail in
// brackets below, rather than pushing the page sideways.
void AccesBailleurCarte::ajusterPuces()
{
    // The card never gets narrower than its widest chip: the window says
    // how much room there is.
    const int dispo = std::min(width(), window()->width() - 100) - 32;
    for (const auto &[puce, libelle] : m_puces) {
        if (!puce)
            continue;
        // The cut is made in the full label, not in the text on show, so a chip goes back to one
        // line when the window widens. "Fonds (reçus et utilisés)" is cut at 5: "Fonds", then
        // "(reçus et utilisés)" without the space. A label with no bracket gives -1 and stays
        // whole.
        const qsizetype coupure = libelle.indexOf(QStringLiteral(" ("));
        const bool large = puce->fontMetrics().horizontalAdvance(libelle) + 64 > dispo;
        const QString texte = large && coupure > 0 ? libelle.left(coupure) + u'\n' + libelle.mid(coupure + 1) : libelle;
        if (puce->text() != texte)
            puce->setText(texte);
        // Room for the check mark and the bold text of the chosen state,
        // chosen or not: a chip keeps its width when toggled.
        QFont gras = puce->font();
        gras.setWeight(QFont::DemiBold);
        int ligne = 0;
        for (const QString &l : texte.split(u'\n'))
            ligne = std::max(ligne, QFontMetrics(gras).horizontalAdvance(l));
        // The widest line, since a folded label has two, plus 88 in all: a line of 120 gives a
        // minimum of 208.
        puce->setMinimumWidth(ligne + 18 + 6 + 24 + 40);
    }
}

void AccesBailleurCarte::ajouterEntete(QVBoxLayout *l)
{
    auto *haut = new QHBoxLayout;
    auto *ic = new QLabel(this);
    ic->setPixmap(ui::imageIcone(QStringLiteral("key"), theme::em(), 20));
    haut->addWidget(ic);
    auto *t = ui::texte(ui::Role::Fort, QStringLiteral("Accès du bailleur à Nuvra"), this);
    t->setObjectName(QStringLiteral("titreAcces"));
    haut->addWidget(t, 1);
    // This bar follows m_occupe, the actions in progress; the one added below stands for the first
    // load. They are separate because an action and a load can overlap.
    auto *roue = ui::barreOccupee(this, QStringLiteral("occupe"));
    roue->setFixedSize(36, 4);
    m_roue = roue;
    haut->addWidget(roue, 0, Qt::AlignVCenter);
    l->addLayout(haut);
    // charger sets m_charge on failure as well as on success, so this bar goes away even when the
    // server could not be reached. Later loads run without it.
    if (!m_charge) {
        auto *p = ui::barreOccupee(this, QStringLiteral("chargementAcces"));
        p->setFixedHeight(3);
        l->addWidget(p);
    }
}

void AccesBailleurCarte::ajouterAcces(QVBoxLayout *l)
{
    ajouterEtat(l);
    ajouterRubriques(l);
    ajouterJours(l);
    ajouterFin(l);
    ajouterBoutonsAcces(l);
}

// The state the server reports, with the dates of the code and the access
// and the donor's last visit.
void AccesBailleurCarte::ajouterEtat(QVBoxLayout *l)
{
    const QString e = etat();
    auto *etiquetteEtat = ui::texte(ui::Role::Valeur, QStringLiteral("État : ") + libelleOuCode(etats(), e), this,
        e == u"actif" ? theme::em() : theme::bord());
    etiquetteEtat->setObjectName(QStringLiteral("etatAcces"));
    l->addWidget(etiquetteEtat);
    // Without an access row, before the first load or for a donor who has none, an empty object
    // lets the lines below read it the same way and the dates are left out.
    const Json acces = m_acces.value_or(Json::object());
    // The code's own limit is shown only while the invitation is pending; the access's end date,
    // just below, is a different one and does not depend on the state.
    if (e == u"invite" && !json::estNul(acces, "code_expire_le"))
        l->addWidget(ui::texte(ui::Role::PetiteNote,
            QStringLiteral("Code valable jusqu'au ") + jourServeur(acces, "code_expire_le"), this));
    if (!json::estNul(acces, "expire_le"))
        l->addWidget(
            ui::texte(ui::Role::PetiteNote, QStringLiteral("Accès jusqu'au ") + jourServeur(acces, "expire_le"), this));
    if (!json::estNul(acces, "derniere_consultation"))
        l->addWidget(ui::texte(ui::Role::PetiteNote,
            QStringLiteral("Dernière consultation : ") + jourServeur(acces, "derniere_consultation")
                + QStringLiteral(" · ") + QString::number(json::entier(acces, "consultations"))
                + QStringLiteral(" consultation(s)"),
            this));
}

// The rubrics the donor may see, one chip each.
void AccesBailleurCarte::ajouterRubriques(QVBoxLayout *l)
{
    l->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Ce que le bailleur peut voir"), this));
    l->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Jamais les données personnelles des membres (sauf « Lecture complète »)."), this));
    auto *zone = new QWidget(this);
    auto *flux = new ui::Flux(zone, 6);
    for (const auto &[cle, libelle] : rubriques()) {
        auto *p = new ui::Puce(libelle, ui::Puce::Filtre, zone);
        p->setObjectName(QStringLiteral("rubrique_") + cle);
        // Reached with Tab, toggled with Space.
        p->setFocusPolicy(Qt::StrongFocus);
        // Ticked before the connection is made, so drawing the card does not run the handler and
        // alter m_vues.
        p->setChecked(m_vues.contains(cle));
        p->setAccessibleName(libelle);
        m_puces.append({p, libelle});
        const QString k = cle;
        // A toggle changes m_vues only; nothing reaches the server until the rubrics are saved or
        // an invitation is sent. The test before adding keeps each key single. A key that has no
        // chip would stay in the list and be sent with the others.
        connect(p, &QPushButton::toggled, this, [this, k](bool oui) {
            if (oui && !m_vues.contains(k))
                m_vues << k;
            else if (!oui)
                m_vues.removeAll(k);
        });
        flux->addWidget(p);
    }
    l->addWidget(zone);
}

void AccesBailleurCarte::ajouterJours(QVBoxLayout *l)
{
    // The days: − and + with the mouse, the arrow keys on either or on the row.
    auto *rangee = new QWidget(this);
    rangee->setObjectName(QStringLiteral("joursCode"));
    rangee->setAccessibleName(QStringLiteral("Code valable (jours)"));
    rangee->setFocusPolicy(Qt::StrongFocus);
    // The filter goes on the row and on both buttons, because a key event is delivered to
    // whichever of them has the focus.
    rangee->installEventFilter(this);
    m_rangeeJours = rangee;
    auto *lj = new QHBoxLayout(rangee);
    lj->setContentsMargins(0, 0, 0, 0);
    lj->addWidget(ui::texte(ui::Role::PetiteNote, QStringLiteral("Code valable (jours)"), rangee, theme::texte()), 1);
    auto *moins = new QToolButton(rangee);
    moins->setObjectName(QStringLiteral("moinsJours"));
    moins->setText(QStringLiteral("−"));
    moins->setIcon(ui::icone(QStringLiteral("remove"), theme::em(), 18));
    moins->setToolTip(QStringLiteral("Un jour de moins (flèche gauche)"));
    moins->installEventFilter(this);
    connect(moins, &QToolButton::clicked, this, [this]() { changerJours(-1); });
    auto *valeur = ui::texte(ui::Role::Fort, QString(), rangee);
    valeur->setObjectName(QStringLiteral("jours"));
    valeur->setAlignment(Qt::AlignCenter);
    valeur->setMinimumWidth(28);
    auto *plus = new QToolButton(rangee);
    plus->setObjectName(QStringLiteral("plusJours"));
    plus->setText(QStringLiteral("+"));
    plus->setIcon(ui::icone(QStringLiteral("add"), theme::em(), 18));
    plus->setToolTip(QStringLiteral("Un jour de plus (flèche droite)"));
    plus->installEventFilter(this);
    connect(plus, &QToolButton::clicked, this, [this]() { changerJours(1); });
    lj->addWidget(moins);
    lj->addWidget(valeur);
    lj->addWidget(plus);
    l->addWidget(rangee);
    // Set before montrerJours, which writes the number into the label created empty above and
    // enables the two buttons according to the bounds.
    m_moins = moins;
    m_plus = plus;
    m_valeurJours = valeur;
    montrerJours();
}

void AccesBailleurCarte::ajouterFin(QVBoxLayout *l)
{
    // The wording is fixed when the button is made, so choisirFin rebuilds the card to show a new
    // date.
    auto *finBouton =
        new ui::BoutonTexte(m_fin ? QStringLiteral("Fin de l'accès : ") + credits::dateFr(credits::jour(*m_fin))
                                  : QStringLiteral("Accès sans date de fin"),
            this, QStringLiteral("calendar_today"));
    finBouton->setObjectName(QStringLiteral("finAcces"));
    connect(finBouton, &QPushButton::clicked, this, [this]() { choisirFin(); });
    auto *rangeeFin = new QHBoxLayout;
    rangeeFin->addWidget(finBouton);
    rangeeFin->addStretch(1);
    l->addLayout(rangeeFin);
}

// The invitation and, as the state allows, the rubrics saved and the
// access suspended, reactivated or revoked.
void AccesBailleurCarte::ajouterBoutonsAcces(QVBoxLayout *l)
{
    // Which buttons exist is decided by the donor row, the access state and the portal's absence
    // together. An empty text in b.inviter means no invitation button; otherwise it is the
    // button's wording.
    const Boutons b = boutons(m_b, etat(), m_portailAbsent);
    auto *actions = new ui::Flux(nullptr, 8);
    if (!b.inviter.isEmpty()) {
        auto *inviter = new ui::BoutonPlein(b.inviter, this);
        inviter->setObjectName(QStringLiteral("inviterBailleur"));
        inviter->setIcon(ui::icone(QStringLiteral("send"), ui::encreSurOr(), 18));
        connect(inviter, &QPushButton::clicked, this, [this]() { this->inviter(); });
        actions->addWidget(inviter);
        m_boutonsAcces << inviter;
    }
    // Makes an outlined button and registers it in m_boutonsAcces. A button of this section left
    // out of that list would stay clickable during an action.
    const auto contour = [&](const QString &texte, const QString &icone, const QString &nom, std::function<void()> f) {
        auto *bouton = new ui::BoutonTexte(texte, this, icone);
        bouton->setObjectName(nom);
        ui::definirPropriete(bouton, "classe", QStringLiteral("contour"));
        connect(bouton, &QPushButton::clicked, this, std::move(f));
        actions->addWidget(bouton);
        m_boutonsAcces << bouton;
        return bouton;
    };
    if (b.enregistrer)
        contour(QStringLiteral("Enregistrer les rubriques"), QStringLiteral("save"),
            QStringLiteral("enregistrerRubriques"), [this]() { enregistrerVues(); });
    if (b.suspendre)
        contour(QStringLiteral("Suspendre"), QStringLiteral("pause"), QStringLiteral("suspendre"),
            [this]() { action(QStringLiteral("suspendre")); });
    if (b.reactiver)
        contour(QStringLiteral("Réactiver"), QStringLiteral("play_arrow"), QStringLiteral("reactiver"),
            [this]() { action(QStringLiteral("reactiver")); });
    // Made apart from the outlined ones because it takes the danger style; it is registered like
    // them.
    if (b.revoquer) {
        auto *r = new ui::BoutonTexte(QStringLiteral("Révoquer"), this, QStringLiteral("block"));
        r->setObjectName(QStringLiteral("revoquer"));
        r->definirDanger(true);
        connect(r, &QPushButton::clicked, this, [this]() { action(QStringLiteral("revoquer")); });
        actions->addWidget(r);
        m_boutonsAcces << r;
    }
    l->addLayout(actions);
}

void AccesBailleurCarte::ajouterPartages(QVBoxLayout *l)
{
    l->addWidget(trait(this));
    auto *tete = new QHBoxLayout;
    tete->addWidget(ui::texte(ui::Role::Valeur, QStringLiteral("Rapports et documents partagés"), this), 1);
    auto *partagerBouton = new ui::BoutonTexte(QStringLiteral("Partager"), this, QStringLiteral("add"));
    partagerBouton->setObjectName(QStringLiteral("partager"));
    connect(partagerBouton, &QPushButton::clicked, this, [this]() { partager(); });
    tete->addWidget(partagerBouton);
    l->addLayout(tete);
    if (m_partages.empty()) {
        auto *n = ui::texte(ui::Role::PetiteNote, QStringLiteral("Rien de partagé pour le moment."), this);
        n->setObjectName(QStringLiteral("sansPartage"));
        l->addWidget(n);
    }
    // The position only names the row ("partage_0", "partage_1"); it changes when a load brings
    // other shares, so the removal works from the share itself.
    int i = 0;
    for (const Json &p : m_partages)
        l->addWidget(rangeePartage(p, i++));
    if (!m_journal.empty())
        ajouterJournal(l);
}

// A shared document: its title and what it is, its link, its removal.
QWidget *AccesBailleurCarte::rangeePartage(const Json &p, int i)
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("partage_%1").arg(i));
    auto *lp = new QHBoxLayout(w);
    lp->setContentsMargins(0, 2, 0, 2);
    auto *ic = new QLabel(w);
    ic->setPixmap(ui::imageIcone(QStringLiteral("description"), theme::em(), 18));
    lp->addWidget(ic, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    textes->addWidget(ui::texte(ui::Role::Accent, json::valeurTexte(p, "titre"), w));
    auto *sous = ui::texte(ui::Role::PetiteNote, sousTitrePartage(p), w);
    sous->setObjectName(QStringLiteral("sousTitre"));
    textes->addWidget(sous);
    lp->addLayout(textes, 1);
    const QString lien = json::valeurTexte(p, "lien");
    if (!lien.isEmpty()) {
        auto *ouvrir = new QToolButton(w);
        ouvrir->setObjectName(QStringLiteral("ouvrirLien"));
        ouvrir->setIcon(ui::icone(QStringLiteral("open_in_new"), theme::em(), 18));
        ouvrir->setToolTip(QStringLiteral("Ouvrir le document"));
        ouvrir->setAccessibleName(QStringLiteral("Ouvrir le document"));
        connect(ouvrir, &QToolButton::clicked, this, [lien]() { ui::bureau().ouvrir(QUrl(lien)); });
        lp->addWidget(ouvrir);
    }
    auto *retirer = new QToolButton(w);
    retirer->setObjectName(QStringLiteral("retirer"));
    retirer->setIcon(ui::icone(QStringLiteral("delete"), theme::bord(), 18));
    retirer->setToolTip(QStringLiteral("Retirer"));
    retirer->setAccessibleName(QStringLiteral("Retirer"));
    // The share is copied into the handler: a later load replaces m_partages, and a reference to
    // its element would no longer be valid.
    connect(retirer, &QToolButton::clicked, this, [this, p]() { retirerPartage(p); });
    lp->addWidget(retirer);
    return w;
}

void AccesBailleurCarte::ajouterJournal(QVBoxLayout *l)
{
    l->addWidget(trait(this));
    // Folded at first; opened and closed by its header.
    auto *tete = new QToolButton(this);
    tete->setObjectName(QStringLiteral("journalAcces"));
    tete->setText(QStringLiteral("Journal des accès (%1)").arg(m_journal.size()));
    tete->setCheckable(true);
    tete->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tete->setArrowType(Qt::RightArrow);
    tete->setAutoRaise(true);
    auto *liste = new QWidget(this);
    liste->setObjectName(QStringLiteral("entreesJournal"));
    auto *lj = new QVBoxLayout(liste);
    lj->setContentsMargins(8, 0, 0, 0);
    for (const Json &j : m_journal) {
        auto *rangee = new QHBoxLayout;
        auto *ic = new QLabel(liste);
        ic->setPixmap(ui::imageIcone(QStringLiteral("history"), theme::gris(), 16));
        rangee->addWidget(ic);
        rangee->addWidget(
            ui::texte(ui::Role::PetiteNote, libelleOuCode(portail_bailleur::actions(), json::valeurTexte(j, "action")),
                liste, theme::texte()),
            1);
        rangee->addWidget(ui::texte(ui::Role::PetiteNote, _dateHeure(json::valeurTexte(j, "le")), liste));
        lj->addLayout(rangee);
    }
    // Hidden before it is placed, in step with the right arrow and the unchecked header; the
    // handler then keeps the arrow and the list together.
    liste->setVisible(false);
    connect(tete, &QToolButton::toggled, this, [tete, liste](bool ouvert) {
        liste->setVisible(ouvert);
        tete->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
    });
    l->addWidget(tete, 0, Qt::AlignLeft);
    l->addWidget(liste);
}

// The pointers are tested because the days section is not part of each form of the card. At 1 the
// minus button is greyed, at 30 the plus button; the bounds must match those of changerJours.
void AccesBailleurCarte::montrerJours()
{
    if (m_valeurJours)
        m_valeurJours->setText(QString::number(m_jours));
    if (m_moins)
        m_moins->setEnabled(m_jours > 1);
    if (m_plus)
        m_plus->setEnabled(m_jours < 30);
}

void AccesBailleurCarte::changerJours(int delta)
{
    // The clamp is needed although the buttons grey out at the bounds, because the arrow keys on
    // the row come here directly: 30 + 1 stays 30 and 1 - 1 stays 1.
    m_jours = std::clamp(m_jours + delta, 1, 30);
    montrerJours();
}

// Watches two things: the window's size, to fold or unfold the chips, and the arrow keys on the
// days row. The resize is only observed and goes on to the window, whereas a key that was used
// returns true so that the focused widget does not handle it as well.
bool AccesBailleurCarte::eventFilter(QObject *objet, QEvent *e)
{
    if (objet == window() && e->type() == QEvent::Resize)
        ajusterPuces();
    if (e->type() == QEvent::KeyPress && (objet == m_moins || objet == m_plus || objet == m_rangeeJours)) {
        const int touche = static_cast<QKeyEvent *>(e)->key();
        if (touche == Qt::Key_Left || touche == Qt::Key_Down) {
            changerJours(-1);
            return true;
        }
        if (touche == Qt::Key_Right || touche == Qt::Key_Up) {
            changerJours(1);
            return true;
        }
    }
    return ui::Carte::eventFilter(objet, e);
}

// Greys the access buttons and shows the bar according to m_occupe, so each change of the flag is
// followed by this call or by construire. The chips, the days and the shares are not in the list
// and stay usable during an action.
void AccesBailleurCarte::montrerOccupe()
{
    for (const QPointer<QPushButton> &b : m_boutonsAcces)
        if (b)
            b->setEnabled(!m_occupe);
    if (m_roue)
        m_roue->setVisible(m_occupe);
}

// Replaces the card's copy of the donor row and hands the new one to the owner's callback, if
// there is one. It does not redraw: the callers follow it with construire or a load.
void AccesBailleurCarte::definirBailleur(Json b)
{
    m_b = std::move(b);
    if (m_changerBailleur)
        m_changerBailleur(m_b);
}

Json AccesBailleurCarte::parametresVues() const
{
    // Created explicitly as an array so that no rubric at all gives [] and not null.
    Json vues = Json::array();
    for (const QString &v : m_vues)
        vues.push_back(u8(v));
    return vues;
}

// Changes only the card's own date. It reaches the server with the next invitation or the next
// saving of the rubrics.
QCoro::Task<> AccesBailleurCarte::choisirFin()
{
    // The card may be destroyed while a coroutine waits, and the QPointer then becomes null. After
    // a wait it has to be tested before any member is touched; the coroutines below follow the
    // same rule.
    QPointer<AccesBailleurCarte> garde(this);
    const QDate auj = credits::aujourdhui();
    auto t =
        ui::choisirDate(this, QStringLiteral("Fin de l'accès"), auj, QDate(2100, 1, 1), dateInitialeFin(m_fin, auj));
    const std::optional<QDate> d = co_await std::move(t);
    if (!garde || !d)
        co_return;
    m_fin = *d;
    construire();
}

// Reads the access, the journal and the shares one after the other into locals and applies them
// together at the end. A failure of any of the three therefore leaves the three previous values in
// place, not a mixture of old and new.
QCoro::Task<> AccesBailleurCarte::charger()
{
    QPointer<AccesBailleurCarte> garde(this);
    const QString orgId = json::valeurTexte(m_org, "id");
    const QString id = json::valeurTexte(m_b, "id");
    // The latest load wins.
    const int generation = ++m_generation;
    Json acces, journal, partages;
    // A failed load says nothing: the card keeps what it showed, and names
    // the missing portal when the server lacks it.
    try {
        // The procedure is asked for the whole organisation; ligneAcces then takes this donor's
        // row by its id.
        auto a = Local::appeler(QStringLiteral("acces_bailleurs"), Json{{"p_org", u8(orgId)}}, kDelaiLecture);
        acces = Local::liste(co_await std::move(a));
        // The 30 newest entries of this donor's journal, which is also the most its header can
        // count.
        auto j = lireRecentsEnLigne(
            QStringLiteral("journal_bailleurs"), QStringLiteral("bailleur_id"), id, QStringLiteral("le"), 30);
        journal = Local::liste(co_await std::move(j));
        // Read for the organisation and not for the donor, since a share can be addressed to all
        // the donors; partagesVisibles then sorts them out with the donor's id.
        auto p = lireRecentsEnLigne(
            QStringLiteral("partages_bailleur"), QStringLiteral("organisation_id"), orgId, QStringLiteral("cree_le"));
        partages = Local::liste(co_await std::move(p));
    } catch (...) {
        if (!garde || generation != m_generation)
            co_return;
        const QString texte = texteErreur(std::current_exception());
        // Two signs of a server without the portal: the first procedure is unknown to it, or the
        // error's text names the journal's table. Other failures, such as a lost connection, do
        // not count as an absence.
        m_portailAbsent = horsligne::procedureAbsente(texte, QStringLiteral("acces_bailleurs"))
            || texte.contains(QLatin1String("journal_bailleurs"));
        m_charge = true;
        construire();
        emit chargee();
        co_return;
    }
    if (!garde || generation != m_generation)
        co_return;
    m_acces = ligneAcces(acces, id);
    m_journal = std::move(journal);
    m_partages = partagesVisibles(partages, id);
    m_charge = true;
    construire();
    emit chargee();
}

// Sends the invitation, records the team member it created in the donor row, then shows the code.
// The busy state lasts from the request until the code's dialog is closed. Each way out after the
// request has to clear it, or leave that to inviterSansPortail; otherwise the buttons would stay
// grey.
QCoro::Task<> AccesBailleurCarte::inviter()
{
    QPointer<AccesBailleurCarte> garde(this);
    // Checked before anything is marked busy or sent: with no rubric ticked, the user gets the
    // message and the server is not asked.
    if (m_vues.isEmpty()) {
        appli::msg(this, kSansRubrique);
        co_return;
    }
    m_occupe = true;
    montrerOccupe();
    Json p = portail_bailleur::parametresInvitation(json::champ(m_b, "id"), parametresVues(), m_jours, m_fin, etat());
    // The exception is kept and dealt with after the try, because C++ does not allow co_await
    // inside a catch block and both the simple invitation and the reload have to wait.
    std::exception_ptr echec;
    Json reponse;
    try {
        auto t = Local::appeler(QStringLiteral("inviter_bailleur"), std::move(p), kDelaiInvitation);
        reponse = co_await std::move(t);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!garde)
        co_return;
    if (echec) {
        // A server without the portal: the simple invitation instead.
        if (horsligne::procedureAbsente(texteErreur(echec), QStringLiteral("inviter_bailleur"))) {
            // The busy state is left on here: inviterSansPortail carries on with it and clears it
            // at its end.
            auto simple = inviterSansPortail();
            co_await std::move(simple);
            co_return;
        }
        appli::msg(this, horsligne::lisible(echec));
        m_occupe = false;
        montrerOccupe();
        // A refusal tells the access's state has moved (already in use on
        // another device): the card shows it as the server has it.
        if (!requetes::issueInconnue(echec)) {
            auto c = charger();
            co_await std::move(c);
        }
        co_return;
    }
    // An answer that is not an object becomes an empty one, so its code and id read as empty and
    // it ends in the "no code" case below.
    const Json r = reponse.is_object() ? reponse : Json::object();
    const QString code = json::valeurTexte(r, "code");
    const QString equipeId = json::valeurTexte(r, "id");
    // An answer without a code or an id made nothing the donor can use:
    // the card and the donor row stay as they were.
    if (code.isEmpty() || equipeId.isEmpty()) {
        appli::msg(this, bailleurs::kSansCode);
        m_occupe = false;
        montrerOccupe();
        co_return;
    }
    // A copy is changed and then set as a whole, so the owner's callback receives one complete row
    // with both the member's id and the rubrics just granted.
    Json b = m_b;
    b["equipe_id"] = u8(equipeId);
    b["vues"] = parametresVues();
    definirBailleur(std::move(b));
    const QString orgId = json::valeurTexte(m_org, "id");
    // The team's refresh is not awaited and may end after the card is gone, so it captures the
    // organisation's id and not the card.
    unawaitedSafe([orgId]() { return Local::actualiserEquipe(orgId); });
    construire();
    // Still busy behind the dialog: the redrawn buttons stay grey until the code has been shown
    // and closed, so no second invitation starts meanwhile.
    m_occupe = true;
    montrerOccupe();
    // Trimmed first, so a contact made only of spaces also falls back to the donor's name.
    const QString contact = json::valeurTexte(m_b, "contact_nom").trimmed();
    const QString nom = contact.isEmpty() ? json::valeurTexte(m_b, "nom") : contact;
    const QString lien = json::valeurTexte(r, "lien");
    auto montre = equipe::montrerInvitation(this, m_org, nom, QStringLiteral("Bailleur de fonds"), code,
        lien.isEmpty() ? std::nullopt : std::optional<QString>(lien), joursAcces(m_fin, credits::aujourdhui()),
        m_jours);
    co_await std::move(montre);
    if (!garde)
        co_return;
    m_occupe = false;
    montrerOccupe();
    auto c = charger();
    co_await std::move(c);
}

// The way out for a server without the portal: the card is redrawn in its reduced form, then the
// owner's own invitation runs. It gives the new member's id, or nothing when there is no callback
// or no member was made; in that case the donor row is left alone.
QCoro::Task<> AccesBailleurCarte::inviterSansPortail()
{
    QPointer<AccesBailleurCarte> garde(this);
    m_portailAbsent = true;
    construire();
    m_occupe = true;
    montrerOccupe();
    std::optional<QString> id;
    if (m_inviterSimple) {
        auto t = m_inviterSimple();
        id = co_await std::move(t);
    }
    if (!garde)
        co_return;
    if (id) {
        Json b = m_b;
        // Only the member's id is recorded. Unlike the portal's invitation, this one has sent no
        // rubrics, so the row's rubrics are not changed.
        b["equipe_id"] = u8(*id);
        definirBailleur(std::move(b));
    }
    // Cleared before the rebuild, which applies it to the new buttons.
    m_occupe = false;
    construire();
}

// Sends the ticked rubrics and the end date for an access that already exists. The donor row is
// updated only once the write is reported done; otherwise the row, and with it the owner's copy,
// keeps its former rubrics.
QCoro::Task<> AccesBailleurCarte::enregistrerVues()
{
    QPointer<AccesBailleurCarte> garde(this);
    m_occupe = true;
    montrerOccupe();
    Json p{{"p_bailleur", json::champ(m_b, "id")}, {"p_vues", parametresVues()}};
    // Without a date the key is left out altogether, not sent as null.
    if (m_fin)
        p["p_fin"] = u8(credits::jour(*m_fin));
    auto t = m_agir([p]() { return appelerSansReponse(QStringLiteral("droits_bailleur"), p); });
    const bool fait = co_await std::move(t);
    if (!garde)
        co_return;
    m_occupe = false;
    montrerOccupe();
    if (!fait)
        co_return;
    Json b = m_b;
    b["vues"] = parametresVues();
    definirBailleur(std::move(b));
    appli::msg(
        this, QStringLiteral("Rubriques enregistrées : le bailleur les voit tout de suite, sans nouveau compte."));
    auto c = charger();
    co_await std::move(c);
}

// Applies one of three codes: "suspendre", "reactiver" or "revoquer". The code is taken by value
// because a coroutine outlives the call that started it, and a reference to the button's temporary
// text would be lost at the first wait. The card does not guess the new state; it comes from the
// reload at the end.
QCoro::Task<> AccesBailleurCarte::action(QString code)
{
    QPointer<AccesBailleurCarte> garde(this);
    // Only the revocation asks first, as it cannot be undone by a button: the old link and code
    // stay dead. Declining leaves before anything is marked busy.
    if (code == u"revoquer") {
        auto q = ui::confirmer(this, QStringLiteral("Révoquer l'accès ?"),
            QStringLiteral("Le bailleur perd l'accès tout de suite. Son lien et son code ne marcheront plus "
                           "jamais. Tu pourras l'inviter de nouveau plus tard."),
            QStringLiteral("Révoquer"), true);
        const bool oui = co_await std::move(q);
        if (!garde || !oui)
            co_return;
    }
    m_occupe = true;
    montrerOccupe();
    const Json p{{"p_bailleur", json::champ(m_b, "id")}, {"p_action", u8(code)}};
    auto t = m_agir([p]() { return appelerSansReponse(QStringLiteral("acces_bailleur"), p); });
    const bool fait = co_await std::move(t);
    if (!garde)
        co_return;
    m_occupe = false;
    montrerOccupe();
    if (!fait)
        co_return;
    // The last wording is the fallback for whatever is neither of the first two codes, so a new
    // action needs its own case here.
    appli::msg(this,
        code == u"suspendre"       ? QStringLiteral("Accès suspendu.")
            : code == u"reactiver" ? QStringLiteral("Accès réactivé.")
                                   : QStringLiteral("Accès révoqué."));
    auto c = charger();
    co_await std::move(c);
}

// Asks for a document to share and keeps the dialog open until it is accepted or given up. It does
// not go through m_agir like the other writes: a refusal has to come back to the dialog, beside
// what was typed.
QCoro::Task<> AccesBailleurCarte::partager()
{
    QPointer<AccesBailleurCarte> garde(this);
    auto *d = new ui::DialogueSaisie(
        this, QStringLiteral("Partager avec le bailleur"), QString(), QStringLiteral("Partager"));
    d->setObjectName(QStringLiteral("dialoguePartage"));
    d->setMinimumWidth(380);
    auto *zone = new QWidget(d);
    auto *flux = new ui::Flux(zone, 6);
    auto *groupe = new QButtonGroup(d);
    groupe->setExclusive(true);
    for (const auto &[cle, libelle] : categories()) {
        auto *p = new ui::Puce(libelle, ui::Puce::Choix, zone);
        p->setObjectName(QStringLiteral("categorie_") + cle);
        p->setProperty("cle", cle);
        p->setFocusPolicy(Qt::StrongFocus);
        // One category is ticked from the start and the group is exclusive, so the user can change
        // the choice but not empty it. Each chip carries its key in the "cle" property, read back
        // when sending.
        p->setChecked(cle == u"projets");
        groupe->addButton(p);
        flux->addWidget(p);
    }
    d->corps()->addWidget(zone);
    QLineEdit *titre = d->ajouterChamp(QStringLiteral("Titre *"));
    titre->setObjectName(QStringLiteral("titre"));
    ui::bornerChamp(titre, "titre");
    QLineEdit *periode = d->ajouterChamp(QStringLiteral("Période (ex. : 3e trimestre 2026)"));
    periode->setObjectName(QStringLiteral("periode"));
    ui::bornerChamp(periode, bornes_textes::kBorneNom);
    auto *libTexte = new QLabel(QStringLiteral("Résumé ou contenu"), d);
    libTexte->setProperty("role", QStringLiteral("etiquette"));
    d->corps()->addWidget(libTexte);
    auto *texte = new QPlainTextEdit(d);
    texte->setObjectName(QStringLiteral("texte"));
    texte->setAccessibleName(QStringLiteral("Résumé ou contenu"));
    texte->setTabChangesFocus(true);
    texte->setFixedHeight(texte->fontMetrics().lineSpacing() * 4 + 16);
    d->corps()->addWidget(texte);
    ui::bornerChamp(texte, "texte");
    QLineEdit *lien = d->ajouterChamp(QStringLiteral("Lien du document (https://…, facultatif)")); // sans borne : lien
    lien->setObjectName(QStringLiteral("lien"));
    lien->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    auto *tous = new QCheckBox(QStringLiteral("Visible par tous les bailleurs autorisés"), d);
    tous->setObjectName(QStringLiteral("tous"));
    d->corps()->addWidget(tous);
    d->corps()->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Le bailleur le voit seulement si la rubrique correspondante lui est ouverte."), d));
    titre->setFocus();
    // Refused (a title missing, the server's answer), the dialog stays open
    // with what was typed and why.
    d->definirVerification([titre, lien]() { return refusPartage(titre->text(), lien->text()); });
    // Made outside the sending function on purpose: if a first attempt was written but its answer
    // was lost, the second carries the same id and can be recognised as the same share. Made
    // inside, each attempt would be a new document.
    const QString idPartage = horsligne::nouvelId(); // one share per dialog, however often it is sent
    // Runs at each attempt and reads the fields again then, so corrections made after a refusal
    // are what is sent.
    auto geste = ui::tenirOuvert(d, [this, groupe, titre, periode, texte, lien, tous, idPartage]() {
        QString categorie = QStringLiteral("projets");
        if (QAbstractButton *choisie = groupe->checkedButton())
            categorie = choisie->property("cle").toString();
        const Json ligne = lignePartage(json::valeurTexte(m_org, "id"), json::valeurTexte(m_b, "id"), categorie,
            titre->text(), periode->text(), texte->toPlainText(), lien->text(), tous->isChecked(), idPartage);
        // Holds its own copy of the row, so the write no longer depends on the dialog's fields
        // once it has started.
        std::function<QCoro::Task<Json>()> ecriture = [ligne]() { return portail_bailleur::ajouterPartage(ligne); };
        return pages::refusDe([ecriture]() { return ecrirePartage(ecriture); });
    });
    const bool fait = co_await std::move(geste);
    if (!garde || !fait)
        co_return;
    appli::msg(this, QStringLiteral("Partagé."));
    auto c = charger();
    co_await std::move(c);
}

// Withdraws a share by writing the moment of its withdrawal on its row, which is kept and not
// deleted. The list on the card changes only with the reload, so a write that was not done leaves
// the share on show.
QCoro::Task<> AccesBailleurCarte::retirerPartage(Json partage)
{
    QPointer<AccesBailleurCarte> garde(this);
    const Json id = json::champ(partage, "id");
    // Converted to UTC before being written, so devices in different time zones record comparable
    // moments: 14:04:05.678 at UTC+1 becomes "2026-03-05T13:04:05.678Z".
    const Json maj{{"retire_le", u8(Horloge::maintenant().toUTC().toString(Qt::ISODateWithMs))}};
    std::function<QCoro::Task<Json>()> ecriture = [id, maj]() { return portail_bailleur::modifierPartage(id, maj); };
    auto a = m_agir([ecriture]() { return ecrirePartage(ecriture); });
    const bool fait = co_await std::move(a);
    if (!garde || !fait)
        co_return;
    auto c = charger();
    co_await std::move(c);
}
