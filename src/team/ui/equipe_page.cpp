/*
 * Lists the people of an organisation and lets whoever holds the "equipe" right invite, change,
 * suspend or remove them. afficher draws the locally held rows with two local corrections laid
 * over them: m_retires, the ids removed, and m_surcouche, the fields changed. Choices on a person
 * go from options to agirSur, and most end in faire, which runs the server action, records the
 * correction, redraws and starts a refresh. actualiser clears m_surcouche once a download begun
 * after the last change has succeeded. Each wait can outlive the page, so the coroutines check a
 * QPointer to it before touching a member again.
 */
#include "team/ui/equipe_page.h"
#include "platform/ui/texte.h"

#include "base/erreurs.h"
#include "base/horloge.h"
#include "base/theme.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "platform/ui/bureau.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "team/equipe.h"
#include "team/equipe_liste.h"
#include "team/invitations.h"
#include "team/role_edition.h"
#include "team/roles.h"
#include "team/ui/activite_membre_page.h"
#include "team/ui/choix.h"
#include "team/ui/elements_equipe.h"
#include "team/ui/envoi.h"
#include "team/ui/roles_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Built outside the class because the base constructor needs it before the page exists.
PageOrg::Options optionsEquipe()
{
    PageOrg::Options o;
    o.actualisation = false; // the page's own refresh downloads the team rows too
    o.largeurMax = 1000;
    return o;
}

// A new code, noting the server's refusal: the access moved since the list
// was read (the person joined with the first code), which a refresh shows.
QCoro::Task<equipe::CodeInvitation> codeNotantRefus(QString id, bool seulementInvite, std::shared_ptr<bool> refuse)
{
    // The refusal is noted and then thrown on, so the caller's usual error handling still sees it.
    // Other exceptions pass without setting the flag, which lets nouveauCode tell a refusal by the
    // server from, say, a lost connection.
    try {
        auto t = equipe::nouveauCode(std::move(id), seulementInvite);
        co_return co_await std::move(t);
    } catch (const ErreurBackend &) {
        *refuse = true;
        throw;
    }
}

QColor couleurAcces(equipe::Acces a)
{
    // There is no default case, so a compiler that checks switches can point out a state added
    // later. Invite leaves the switch and takes the colour returned after it.
    switch (a) {
    case equipe::Acces::Termine: return theme::gris();
    case equipe::Acces::Actif: return theme::em();
    case equipe::Acces::Suspendu: return theme::bord();
    case equipe::Acces::Invite: break;
    }
    return theme::dore();
}

QColor couleurOption(equipe::OptionMembre::Couleur c)
{
    switch (c) {
    case equipe::OptionMembre::Perte: return theme::bord();
    case equipe::OptionMembre::Action: return theme::em();
    case equipe::OptionMembre::Normale: break;
    }
    return theme::texte();
}

// A card with an avatar, a title and a muted subtitle.
ui::Carte *carteEquipePage(QWidget *avatar, const QString &titre, const QString &sous, QWidget *parent)
{
    auto *c = new ui::Carte(parent);
    auto *rang = new QHBoxLayout(c);
    // The callers create the avatar without a parent; from here on the card owns it and destroys
    // it.
    avatar->setParent(c);
    rang->addWidget(avatar, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *t = ui::texte(ui::Role::Valeur, titre, c);
    t->setObjectName(QStringLiteral("titre"));
    textes->addWidget(t);
    auto *s = ui::texte(ui::Role::Note, sous, c);
    s->setObjectName(QStringLiteral("sousTitre"));
    textes->addWidget(s);
    rang->addLayout(textes, 1);
    return c;
}

// A dense line of the explanations: an optional icon, a title, a subtitle.
QWidget *ligneDense(const QString &icone, const QString &titre, const QString &sous, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *rang = new QHBoxLayout(w);
    rang->setContentsMargins(0, 4, 0, 4);
    if (!icone.isEmpty()) {
        auto *i = new QLabel(w);
        i->setPixmap(ui::imageIcone(icone, theme::em(), 20));
        rang->addWidget(i, 0, Qt::AlignTop);
    }
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    textes->addWidget(ui::texte(ui::Role::Valeur, titre, w));
    textes->addWidget(ui::texte(ui::Role::Note, sous, w));
    rang->addLayout(textes, 1);
    return w;
}

// Reads the locally loaded data anew rather than using the page's copy, so a role created a moment
// ago can be found. On any failure it gives an empty array, which the callers can walk as it is.
QCoro::Task<Json> rolesPerso(Json org)
{
    // Without the organisation's copy the chooser still offers the built-in
    // roles: a failure here is not worth a message.
    try {
        auto t = DonneesOrg::charger(org);
        const DonneesOrg d = co_await std::move(t);
        co_return d.roles();
    } catch (...) {}
    co_return Json::array();
}

// A coroutine around a plain call, because agir takes an action that returns a task. As the body
// runs inside the coroutine, an exception from the clipboard is kept in the task and reaches
// whoever awaits it.
QCoro::Task<> copierTexte(QString texte)
{
    ui::bureau().copier(texte);
    co_return;
}

// The role chooser's entries for the current choice.
QList<equipe_ui::Choix> choixRoles(const std::optional<QString> &actuel, const Json &roles)
{
    // The keys come in three forms: the bare code of a standard role, "perso:" followed by the id
    // of a custom one, and "nouveau" to create one. choisirRole and montrerRoleInvitation tell
    // them apart by this text, so the forms must change together. The entry equal to actuel gets
    // the action colour.
    QList<equipe_ui::Choix> l;
    for (const auto &[code, description] : equipe::descriptionsRoles())
        l << equipe_ui::Choix{
            code, equipe::libelleRole(code), description, {}, {}, actuel == code ? theme::em() : theme::texte()};
    // The separating line goes before the first custom role only; without custom roles, the one
    // before "nouveau" remains.
    bool premier = true;
    for (const Json &r : roles) {
        const QString cle = QStringLiteral("perso:") + json::texte(r, "id");
        l << equipe_ui::Choix{cle, json::texte(r, "nom"), roles::resumeRole(r), QStringLiteral("tune"), theme::em(),
            actuel == cle ? theme::em() : theme::texte(), premier};
        premier = false;
    }
    l << equipe_ui::Choix{QStringLiteral("nouveau"), QStringLiteral("Créer un rôle sur mesure…"), {},
        QStringLiteral("add"), theme::em(), theme::em(), true};
    return l;
}

// Hides an open form and the dimming it laid over the window; gives that
// dimming, to be shown again with the form.
QList<QWidget *> cacherFormulaire(QDialog *formulaire)
{
    QList<QWidget *> voiles;
    // With no form, or one without a parent, there is nothing to hide: this is the case when the
    // role is changed from a person's options.
    if (!formulaire || !formulaire->parentWidget())
        return voiles;
    // The dimming widgets are sought among the direct children of the window. Those already hidden
    // are left out of the list, so that showing the form again does not bring back a dimming that
    // was not there before.
    for (ui::Voile *v : formulaire->parentWidget()->window()->findChildren<ui::Voile *>(Qt::FindDirectChildrenOnly))
        if (v->isVisible()) {
            v->hide();
            voiles << v;
        }
    formulaire->hide();
    return voiles;
}

// Undoes cacherFormulaire in the reverse order: the dimming first, then the form raised above it
// and given the keyboard. It does nothing if the form has been destroyed in the meantime.
void remontrerFormulaire(QDialog *formulaire, const QList<QWidget *> &voiles)
{
    if (!formulaire)
        return;
    for (QWidget *v : voiles)
        v->show();
    formulaire->show();
    formulaire->raise();
    formulaire->activateWindow();
}

// A dialog of choices in a scrolling area; the chosen key, or none.
QCoro::Task<std::optional<QString>> choisirDans(
    QWidget *parent, QString titre, QString nom, QList<equipe_ui::Choix> choix)
{
    // Choosing is the action: the dialog keeps only its cancel button.
    QPointer<ui::DialogueSaisie> d = new ui::DialogueSaisie(parent, titre, QString(), QStringLiteral("Choisir"));
    // The button is hidden rather than omitted, as the dialog creates it itself. Touching a card
    // accepts the dialog.
    d->boutonAction()->hide();
    d->setObjectName(nom);
    d->setMinimumWidth(460);
    auto *zone = new QScrollArea(d);
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    auto *liste = new QWidget(zone);
    auto *l = new QVBoxLayout(liste);
    l->setContentsMargins(0, 0, 0, 0);
    equipe_ui::ajouterChoix(d, l, choix);
    zone->setWidget(liste);
    // The area is as high as its list up to 480 pixels, then scrolls. A list of 300 gives 304, one
    // of 900 gives 480.
    zone->setMinimumHeight(std::min(liste->sizeHint().height() + 4, 480));
    d->corps()->addWidget(zone);
    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    // The key lives in a property of the dialog, so it is read before the deletion. If the dialog
    // went away during the wait, d is null and the result is none.
    std::optional<QString> cle = equipe_ui::choixFait(d, r);
    if (d)
        d->deleteLater();
    co_return cle;
}

} // namespace

EquipePage::EquipePage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Équipe de l'organisation"), optionsEquipe(), parent)
{
    setObjectName(QStringLiteral("EquipePage"));
    // this->org() is needed: the parameter of the same name hides the method and has already been
    // moved from. m_gere then decides whether the page offers any change at all or is just a list
    // to read.
    m_gere = equipe::peut(this->org(), QStringLiteral("equipe"));
    barre()->ajouterActualisation([this]() { actualiser(true); });
    // Created before the first call of actualiser and for every user, since definirOccupe uses it
    // without a test; the invite button exists only for those who manage the team.
    m_barreOccupee = equipe_ui::barreOccupee(this);
    m_barreOccupee->setMaximumHeight(3);
    m_barreOccupee->hide();
    ajouterBandeau(m_barreOccupee);
    if (m_gere) {
        QToolButton *roles = barre()->ajouterAction(ui::icone(QStringLiteral("tune"), Qt::white),
            QStringLiteral("Rôles sur mesure"), [this]() { ouvrirRoles(); });
        roles->setObjectName(QStringLiteral("rolesSurMesure"));
        m_inviter = new ui::BoutonFlottant(QStringLiteral("Inviter"), this, QStringLiteral("person_add"));
        m_inviter->setObjectName(QStringLiteral("inviter"));
        m_inviter->setToolTip(QStringLiteral("Inviter une personne (Ctrl+N)"));
        connect(m_inviter, &QPushButton::clicked, this, [this]() { inviter(); });
        // The shortcut does not pass through the button, so disabling the button would not stop
        // it; the test of m_occupe does.
        auto *raccourci = new QShortcut(QKeySequence::New, this);
        connect(raccourci, &QShortcut::activated, this, [this]() {
            if (!m_occupe)
                inviter();
        });
    }
    // Not awaited, as a constructor cannot wait: the QCoro task starts at once and goes on by
    // itself. The page is redrawn when it ends.
    actualiser(false);
}

// Adds to the body without emptying it, so the body must be cleared beforehand, as redessiner
// does. The rows are merged anew with the local corrections each time, which leaves the loaded
// data untouched.
void EquipePage::afficher(const DonneesOrg &d)
{
    const QDateTime maintenant = Horloge::maintenant();
    const Json noms = json::carteOuVide(d.noms());
    const Json &roles = d.roles();
    const Json lignes = equipe::lignesAffichees(d.equipe(), m_retires, m_surcouche);

    carteProprietaire(noms);
    if (lignes.empty())
        aucunePersonne();
    // Numbers the cards in order for their entrance; the widget around each card is owned by
    // contenu().
    int index = 0;
    for (const Json &ligne : lignes)
        corps()->addWidget(new ui::Apparition(cartePersonne(ligne, noms, roles, maintenant), index++, contenu()));
    if (m_gere)
        cartePortail();
    const bool avecRoles = roles.is_array() && !roles.empty();
    explicationsRoles(roles);
    // The button is offered while there is no custom role; afterwards the action in the bar and
    // the chooser's last entry still lead there.
    if (m_gere && !avecRoles)
        boutonCreerRole();
    noteDroits();
    corps()->addSpacing(m_gere ? 80 : 16); // the floating button stays clear of the last line
    corps()->addStretch(1);
}

void EquipePage::carteProprietaire(const Json &noms)
{
    ui::Carte *proprio =
        carteEquipePage(equipe_ui::avatar(theme::em(), QStringLiteral("military_tech"), theme::blanc(), nullptr),
            equipe::titreProprietaire(org(), noms, Local::utilisateurActuel()),
            QStringLiteral("Propriétaire · tous les droits ; gère l'équipe de l'organisation"), contenu());
    proprio->setObjectName(QStringLiteral("proprietaire"));
    corps()->addWidget(proprio);
}

void EquipePage::aucunePersonne()
{
    auto *vide = ui::texte(ui::Role::Note,
        QStringLiteral("Aucune autre personne pour le moment. Invite le président, le secrétaire, le trésorier "
                       "ou une personne avec un rôle sur mesure : chacun utilise Nuvra sur son propre "
                       "appareil — application ou simple navigateur — avec ses propres droits, sans adresse "
                       "e-mail."),
        contenu());
    vide->setObjectName(QStringLiteral("aucunePersonne"));
    vide->setContentsMargins(16, 16, 16, 16);
    corps()->addWidget(vide);
}

ui::Carte *EquipePage::cartePersonne(
    const Json &ligne, const Json &noms, const Json &roles, const QDateTime &maintenant)
{
    // The state depends on the present moment as well as on the row, since a limited access can
    // end without the row changing. One maintenant serves the whole list, so all its cards are
    // judged at the same instant.
    const equipe::Acces a = equipe::acces(ligne, maintenant);
    const QString icone = equipe::iconeAcces(ligne, maintenant);
    ui::Carte *c = carteEquipePage(equipe_ui::avatar(couleurAcces(a), icone, theme::blanc(), nullptr),
        equipe::nomDe(ligne, noms), equipe::sousTitre(ligne, roles, maintenant), contenu());
    c->setObjectName(QStringLiteral("ligne_") + json::texte(ligne, "id"));
    // The icon's name and the colour are also kept as properties, because the painted avatar no
    // longer tells them.
    c->setProperty("icone", icone);
    c->setProperty("couleur", couleurAcces(a).name());
    if (m_gere) {
        c->definirCliquable(true);
        auto *plus = new QToolButton(c);
        plus->setObjectName(QStringLiteral("plus"));
        plus->setIcon(ui::icone(QStringLiteral("more_vert"), theme::gris()));
        plus->setToolTip(QStringLiteral("Options de la personne"));
        plus->setAutoRaise(true);
        // The cast relies on carteEquipePage giving its card a QHBoxLayout; another kind of layout
        // there would break this line.
        static_cast<QHBoxLayout *>(c->layout())->addWidget(plus, 0, Qt::AlignVCenter);
        // The row is captured by value: the reference points into a list local to afficher, gone
        // long before a click.
        connect(plus, &QToolButton::clicked, this, [this, ligne]() { options(ligne); });
        connect(c, &ui::Carte::touchee, this, [this, ligne]() { options(ligne); });
    }
    return c;
}

// Where the invited people work from a browser; a touch copies its address.
void EquipePage::cartePortail()
{
    const QString portail = equipe::adressePortail();
    ui::Carte *p =
        carteEquipePage(equipe_ui::avatar(theme::couleurDoux(), QStringLiteral("public"), theme::em(), nullptr),
            QStringLiteral("Portail web de l'équipe"),
            QStringLiteral("Tes invités peuvent travailler depuis n'importe quel navigateur, sur ordinateur ou "
                           "téléphone, sans installer Nuvra :\n")
                + portail,
            contenu());
    p->setObjectName(QStringLiteral("portail"));
    p->definirCliquable(true);
    p->setToolTip(QStringLiteral("Copier l'adresse du portail"));
    connect(p, &ui::Carte::touchee, this, [this, portail]() { copierPortail(portail); });
    corps()->addWidget(p);
}

// What each role may do: the standard roles, then the custom ones.
void EquipePage::explicationsRoles(const Json &roles)
{
    auto *titre = ui::texte(ui::Role::Valeur, QStringLiteral("Ce que chaque rôle peut faire"), contenu());
    titre->setContentsMargins(0, 12, 0, 0);
    corps()->addWidget(titre);
    auto *explications = new QWidget(contenu());
    auto *grille = new QGridLayout(explications);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setHorizontalSpacing(24);
    // n is a running cell number: n / 2 is the row and n % 2 the column of a two-column grid.
    int n = 0;
    for (const auto &[code, description] : equipe::descriptionsRoles()) {
        grille->addWidget(ligneDense(QString(), equipe::libelleRole(code), description, explications), n / 2, n % 2);
        ++n;
    }
    // Rounds up to an even number so that the custom roles begin on a new row. After five standard
    // roles n goes from 5 to 6, which is row 3, column 0; after four it stays 4.
    n += n % 2;
    const bool avecRoles = roles.is_array() && !roles.empty();
    if (avecRoles)
        for (const Json &r : roles) {
            grille->addWidget(
                ligneDense(QStringLiteral("tune"), json::texte(r, "nom"), roles::resumeRole(r), explications), n / 2,
                n % 2);
            ++n;
        }
    grille->setColumnStretch(0, 1);
    grille->setColumnStretch(1, 1);
    corps()->addWidget(explications);
}

void EquipePage::boutonCreerRole()
{
    auto *creer = new ui::BoutonTexte(QStringLiteral("Créer un rôle sur mesure (droits, plafonds, heures)"), contenu());
    creer->setObjectName(QStringLiteral("creerRole"));
    connect(creer, &QPushButton::clicked, this, [this]() { ouvrirRoles(); });
    corps()->addWidget(creer, 0, Qt::AlignLeft);
}

void EquipePage::noteDroits()
{
    auto *note = ui::texte(ui::Role::Note,
        QStringLiteral("Les droits sont vérifiés par le serveur : même avec une application modifiée, personne ne "
                       "peut faire plus que son rôle. Une invitation n'ouvre l'accès que sur un seul appareil ; "
                       "un accès à durée limitée se ferme tout seul."),
        contenu());
    note->setContentsMargins(0, 12, 0, 0);
    corps()->addWidget(note);
}

// Draws again from the data already loaded, with no download, to show a correction at once. Before
// the first load there are no data to draw and nothing happens.
void EquipePage::redessiner()
{
    if (!estCharge())
        return;
    viderCorps();
    afficher(donnees());
}

// A plain flag, not a counter: the first call with false ends the busy state whatever else is
// running. Each path that sets it must therefore clear it, on failure too.
void EquipePage::definirOccupe(bool oui)
{
    m_occupe = oui;
    m_barreOccupee->setVisible(oui);
    if (m_inviter) {
        m_inviter->setEnabled(!oui);
        m_inviter->setText(oui ? QStringLiteral("Patiente…") : QStringLiteral("Inviter"));
        m_inviter->setIcon(
            ui::icone(oui ? QStringLiteral("hourglass_empty") : QStringLiteral("person_add"), theme::texte(), 20));
    }
}

// Downloads the team rows, preceded by the organisation's whole copy when complet is true, then
// has the page reload what is held locally. Gives false if a download failed; that is the only way
// a failure is told.
QCoro::Task<bool> EquipePage::actualiser(bool complet)
{
    QPointer<EquipePage> garde(this);
    const QString id = orgId();
    // Remembers how many changes had been made when the download began. If this is 3 and a change
    // raises the counter to 4 meanwhile, the rows received may predate that change, so the
    // corrections are kept; the refresh started by faire begins at 4 and may clear them.
    const int changements = m_changements;
    bool ok = true;
    // A failed download is not said: the page shows the rows it has, and
    // the sync band tells about the connection.
    try {
        if (complet) {
            auto copie = Local::actualiser(id);
            co_await std::move(copie);
            if (!garde)
                co_return false;
        }
        auto equipe = Local::actualiserEquipe(id);
        co_await std::move(equipe);
    } catch (...) {
        ok = false;
    }
    // Tested after the catch as well, because the page can have been destroyed during a download
    // that failed.
    if (!garde)
        co_return ok;
    // Rows read before a change was made locally do not show it yet: the
    // change stays laid over them until a later refresh brings it.
    if (ok && changements == m_changements)
        m_surcouche.clear();
    recharger();
    co_return ok;
}

// Waits on the pushed page before refreshing, so the roles edited there are taken into account on
// return. Without a navigator around the page it does nothing.
QCoro::Task<> EquipePage::ouvrirRoles()
{
    QPointer<EquipePage> garde(this);
    ui::Navigateur *nav = ui::Navigateur::de(this);
    if (!nav)
        co_return;
    auto poussee = nav->pousser(new RolesPage(org()));
    co_await std::move(poussee);
    if (garde)
        actualiser(false);
}

// A valid result means that the editor has something to report, and the team is refreshed; an
// invalid one leaves the page as it is.
QCoro::Task<> EquipePage::ouvrirEditeurRole(Json role)
{
    QPointer<EquipePage> garde(this);
    auto edition = editerRole(this, org(), std::move(role));
    const QVariant r = co_await std::move(edition);
    if (garde && r.isValid())
        actualiser(false);
}

// Gives the code of a standard role, "perso:" and an id, or none if the person gave up. actuel is
// the choice to highlight, and sur the form over which the chooser opens, null when it opens over
// the page itself. Nothing is changed on the server for the member: that is up to the caller.
QCoro::Task<std::optional<QString>> EquipePage::choisirRole(std::optional<QString> actuel, QDialog *sur)
{
    QPointer<EquipePage> garde(this);
    // The form can be closed or destroyed during any of the waits below, independently of the
    // page, so it gets its own guard.
    QPointer<QDialog> formulaire(sur);
    auto lecture = rolesPerso(org());
    const Json roles = co_await std::move(lecture);
    if (!garde)
        co_return std::nullopt;
    QWidget *parent = formulaire ? static_cast<QWidget *>(formulaire.data()) : this;
    auto choix = choisirDans(parent, QStringLiteral("Rôle"), QStringLiteral("choixRole"), choixRoles(actuel, roles));
    const std::optional<QString> r = co_await std::move(choix);
    if (!garde || !r)
        co_return std::nullopt;
    if (*r != QLatin1String("nouveau"))
        co_return r;
    // A form open over the page steps aside while the editor is used (it
    // would cover the editor and keep it from the keyboard), then returns.
    const QList<QWidget *> voiles = cacherFormulaire(formulaire);
    // An empty Json stands for a role yet to be created, where ouvrirEditeurRole passes an
    // existing one.
    auto edition = editerRole(this, org(), Json());
    const QVariant id = co_await std::move(edition);
    // Comes before every exit below, so the form returns also when the editor was cancelled.
    remontrerFormulaire(formulaire, voiles);
    if (!garde || !id.isValid() || id.toString().isEmpty())
        co_return std::nullopt;
    // Awaited here, unlike in most other places: the caller looks up the new role's name straight
    // after, so the refresh has to be over by then.
    auto rafraichi = actualiser(false);
    co_await std::move(rafraichi);
    if (!garde)
        co_return std::nullopt;
    // The same form as the keys of choixRoles: an id of 42 gives "perso:42".
    co_return QStringLiteral("perso:") + id.toString();
}

namespace {

// The invitation form's fields; the role chosen rides on the dialog's
// "choix" and "libelle" properties.
struct FormulaireInvitation
{
    // The other pointers are children of this dialog and die with it. They may be used only while
    // this one is not null.
    QPointer<ui::DialogueSaisie> dialogue;
    QLineEdit *nom = nullptr;
    QPushButton *role = nullptr;
    QLabel *description = nullptr;
    QComboBox *duree = nullptr;
    QLineEdit *email = nullptr;
};

// Only redraws the button and its description; the choice itself is kept in the dialog's
// properties, which the caller sets.
void montrerRoleInvitation(QPushButton *role, QLabel *description, const QString &choix, const QString &libelle)
{
    const bool perso = choix.startsWith(QLatin1String("perso:"));
    role->setText(QStringLiteral("Rôle : ") + libelle);
    role->setIcon(ui::icone(perso ? QStringLiteral("tune") : QStringLiteral("badge"), theme::em(), 18));
    description->setText(perso ? QStringLiteral("Rôle sur mesure : droits, plafonds et heures choisis par toi")
                               : equipe::descriptionRole(choix));
}

// The role's button, which opens the chooser, and what the role may do.
void choixRoleInvitation(FormulaireInvitation &f)
{
    ui::DialogueSaisie *d = f.dialogue;
    f.role = new QPushButton(d);
    f.role->setObjectName(QStringLiteral("role"));
    ui::definirPropriete(f.role, "classe", QStringLiteral("contour"));
    f.role->setAutoDefault(false);
    f.description = ui::texte(ui::Role::PetiteNote, QString(), d);
    f.description->setObjectName(QStringLiteral("descriptionRole"));
    // Reads the label from the dialog's property, so formulaireInvitation must have set it before
    // calling this function. The starting code has to be the same as the one put there in "choix".
    montrerRoleInvitation(f.role, f.description, QStringLiteral("secretaire"), d->property("libelle").toString());
    d->corps()->addWidget(f.role, 0, Qt::AlignLeft);
    d->corps()->addWidget(f.description);
}

void choixDureeInvitation(FormulaireInvitation &f)
{
    ui::DialogueSaisie *d = f.dialogue;
    auto *libelleDuree = new QLabel(QStringLiteral("Durée de l'accès"), d);
    libelleDuree->setProperty("role", QStringLiteral("etiquette"));
    d->corps()->addWidget(libelleDuree);
    f.duree = new QComboBox(d);
    libelleDuree->setBuddy(f.duree);
    f.duree->setObjectName(QStringLiteral("duree"));
    f.duree->setAccessibleName(QStringLiteral("Durée de l'accès"));
    // The entries follow the order of durees() and carry no other data: inviter uses the selected
    // index to find the duration again.
    for (const equipe::Duree &x : equipe::durees())
        f.duree->addItem(x.libelle);
    d->corps()->addWidget(f.duree);
}

FormulaireInvitation formulaireInvitation(QWidget *page)
{
    FormulaireInvitation f;
    f.dialogue = new ui::DialogueSaisie(
        page, QStringLiteral("Inviter une personne"), QString(), QStringLiteral("Créer l'invitation"));
    ui::DialogueSaisie *d = f.dialogue;
    d->setObjectName(QStringLiteral("dialogueInviter"));
    d->setMinimumWidth(500);
    // Both properties are set before the role button is built, and are what inviter reads if the
    // role is never touched.
    d->setProperty("choix", QStringLiteral("secretaire"));
    d->setProperty("libelle", equipe::libelleRole(QStringLiteral("secretaire")));
    f.nom = d->ajouterChamp(QStringLiteral("Nom de la personne"));
    ui::bornerChamp(f.nom, "nom");
    ui::majusculesAuxMots(f.nom);
    choixRoleInvitation(f);
    choixDureeInvitation(f);
    // sans borne : une adresse e-mail, vérifiée avant l'envoi
    f.email = d->ajouterChamp(QStringLiteral("Adresse e-mail (facultatif)"));
    f.email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // A name or an address refused is said in the dialog, which keeps them.
    d->definirVerification([nom = f.nom, email = f.email]() -> std::optional<QString> {
        // An empty error lets the dialog close; any other text keeps it open with what was typed.
        const equipe::SaisieInvitation s = equipe::verifierInvitation(nom->text(), email->text());
        if (s.erreur.isEmpty())
            return std::nullopt;
        return s.erreur;
    });
    d->corps()->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Nuvra crée un lien et un code à usage unique, valables 7 jours. La personne "
                       "ouvre le lien dans n'importe quel navigateur (ordinateur ou téléphone) ou "
                       "dans l'application Nuvra, puis tape le code. Pas besoin d'adresse e-mail."),
        d));
    return f;
}

} // namespace

// Runs in three stages: the form, the creation on the server, then the display of the code. Giving
// up or failing at any stage ends it without starting the next.
QCoro::Task<> EquipePage::inviter()
{
    QPointer<EquipePage> garde(this);
    const FormulaireInvitation f = formulaireInvitation(this);
    QPointer<ui::DialogueSaisie> d = f.dialogue;
    QPushButton *role = f.role;
    QLabel *description = f.description;
    auto montrerChoix = [role, description](const QString &choix, const QString &libelle) {
        montrerRoleInvitation(role, description, choix, libelle);
    };
    // The role chooser runs over the form; its answer lands in the form
    // while both are still there.
    QPointer<QDialog> formulaire(d.data());
    connect(role, &QPushButton::clicked, d, [this, formulaire, montrerChoix]() {
        // The lambda captures nothing and takes all it needs as parameters. A coroutine copies its
        // parameters into its own frame, whereas captures stay in the lambda object, which is
        // destroyed when the click handler returns while the coroutine is still waiting.
        auto suite = [](QPointer<EquipePage> page, QPointer<QDialog> f,
                         std::function<void(QString, QString)> montrer) -> QCoro::Task<> {
            if (!page || !f)
                co_return;
            auto choix = page->choisirRole(f->property("choix").toString(), f);
            const std::optional<QString> r = co_await std::move(choix);
            if (!page || !f || !r)
                co_return;
            // The roles are read again after the choice, because the chooser may just have created
            // the one whose label is wanted.
            auto lecture = rolesPerso(page->org());
            const Json roles = co_await std::move(lecture);
            if (!page || !f)
                co_return;
            const QString libelle = equipe::libelleChoix(*r, roles);
            // Key and label are stored together, as the first goes to the server and the second
            // into the invitation. A label left behind would name another role than the one
            // granted.
            f->setProperty("choix", *r);
            f->setProperty("libelle", libelle);
            montrer(*r, libelle);
        };
        suite(QPointer<EquipePage>(this), formulaire, montrerChoix);
    });

    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    if (!garde || !d) {
        co_return;
    }
    // All the fields are read before the deletion is asked for, since the dialog will be destroyed
    // at a later wait of this coroutine.
    const QString nomSaisi = f.nom->text();
    const QString emailSaisi = f.email->text();
    const QString choix = d->property("choix").toString();
    const QString libelle = d->property("libelle").toString();
    // currentIndex() is -1 when nothing is selected; the first duration is then taken.
    const int indexDuree = std::max(0, f.duree->currentIndex());
    d->deleteLater();
    if (r != QDialog::Accepted)
        co_return;

    // The same check as in the dialog, made again for its result: it supplies the name and address
    // in the form used from here on.
    const equipe::SaisieInvitation saisie = equipe::verifierInvitation(nomSaisi, emailSaisi);
    if (!saisie.erreur.isEmpty()) {
        appli::msg(this, saisie.erreur);
        co_return;
    }
    const std::optional<int> jours = equipe::durees().value(indexDuree).jours;
    definirOccupe(true);
    const Json parametres = equipe::parametresInvitation(orgId(), choix, saisie, jours, Horloge::maintenantUtc());
    // The creation is wrapped in a function, so the request starts when agirPour calls it and not
    // before.
    std::function<QCoro::Task<equipe::CodeInvitation>()> creation = [parametres]() {
        return equipe::creerInvitation(parametres);
    };
    auto t = agirPour(std::move(creation));
    const std::optional<equipe::CodeInvitation> code = co_await std::move(t);
    if (!garde)
        co_return;
    definirOccupe(false);
    if (!code)
        co_return;
    // Not awaited, so that the code is shown without waiting for the download.
    actualiser(false);
    auto montre = montrerCode(saisie.nom, libelle, code->code, code->lien, jours);
    co_await std::move(montre);
}

// The confirmation appears only if agir reports success, and if the page is still there to show
// it.
QCoro::Task<> EquipePage::copierPortail(QString portail)
{
    QPointer<EquipePage> garde(this);
    std::function<QCoro::Task<>()> copie = [portail]() { return copierTexte(portail); };
    auto t = agir(std::move(copie));
    const bool fait = co_await std::move(t);
    if (garde && fait)
        appli::msg(this, QStringLiteral("Adresse du portail copiée."));
}

QCoro::Task<> EquipePage::montrerCode(
    QString nom, QString role, QString code, std::optional<QString> lien, std::optional<int> jours)
{
    // The 7 is the code's validity in days, the same as the invitation form announces; both have
    // to change together. jours is something else, the length of the access.
    auto t = equipe::montrerInvitation(this, org(), nom, role, code, lien, jours, 7);
    co_await std::move(t);
}

// Shows what can be done with a person in a bottom sheet, then leaves the chosen key to agirSur.
// The list of entries depends on the row alone.
QCoro::Task<> EquipePage::options(Json ligne)
{
    QPointer<EquipePage> garde(this);
    const Json noms = json::carteOuVide(donnees().noms());
    const QString nom = equipe::nomDe(ligne, noms);
    QPointer<ui::FeuilleBas> f = new ui::FeuilleBas(this);
    f->setObjectName(QStringLiteral("optionsMembre"));
    f->contenu()->addWidget(ui::texte(ui::Role::Valeur, nom, f));
    f->contenu()->addWidget(ui::texte(ui::Role::Note, equipe::roleDe(ligne, donnees().roles()), f));
    QList<equipe_ui::Choix> entrees;
    for (const equipe::OptionMembre &o : equipe::optionsMembre(ligne)) {
        // An ordinary option has an icon in the action colour and a title in the text colour. For
        // the others the icon takes the option's colour, and the title follows only if texteColore
        // is set: a Perte option without it has a coloured icon and a plain title.
        const QColor couleur = couleurOption(o.couleur);
        entrees << equipe_ui::Choix{o.cle, o.titre, o.sousTitre, o.icone,
            o.couleur == equipe::OptionMembre::Normale ? theme::em() : couleur,
            o.texteColore ? couleur : theme::texte()};
    }
    equipe_ui::ajouterChoix(f, f->contenu(), entrees);
    auto attente = ui::attendre(f);
    const int r = co_await std::move(attente);
    const std::optional<QString> cle = equipe_ui::choixFait(f, r);
    if (f)
        f->deleteLater();
    if (!garde || !cle)
        co_return;
    auto action = agirSur(ligne, *cle);
    co_await std::move(action);
}

// Carries out the option whose key was chosen. The keys are those given by equipe::optionsMembre;
// an unknown one does nothing. The row is a copy from the moment the card was drawn, so it stays
// usable whatever a refresh does meanwhile.
QCoro::Task<> EquipePage::agirSur(Json ligne, QString cle)
{
    QPointer<EquipePage> garde(this);
    const QString id = json::texte(ligne, "id");
    const Json noms = json::carteOuVide(donnees().noms());
    const QString nom = equipe::nomDe(ligne, noms);
    if (cle == QLatin1String("activite")) {
        // Opened without waiting, since that page only reads and leaves nothing to refresh.
        if (ui::Navigateur *nav = ui::Navigateur::de(this))
            nav->empiler(new ActiviteMembrePage(org(), ligne, nom));
    } else if (cle == QLatin1String("role")) {
        auto choix = choisirRole(equipe::choixDe(ligne));
        const std::optional<QString> r = co_await std::move(choix);
        if (!garde || !r)
            co_return;
        auto lecture = rolesPerso(org());
        const Json roles = co_await std::move(lecture);
        if (!garde)
            co_return;
        // One set of fields serves twice: sent to the server by the action, and laid over the row
        // by faire. The page then shows what was sent.
        const Json changement = equipe::changementRole(*r);
        std::function<QCoro::Task<>()> action = [id, changement]() { return equipe::changerRole(id, changement); };
        auto t = faire(std::move(action),
            QStringLiteral("Rôle changé : ") + equipe::libelleChoix(*r, roles) + QLatin1Char('.'), id, changement);
        co_await std::move(t);
    } else if (cle == QLatin1String("droits")) {
        const QString roleId = json::texte(ligne, "role_perso_id");
        // The role is sought among those loaded; if none has this id, nothing opens.
        for (const Json &role : donnees().roles())
            if (json::texte(role, "id") == roleId) {
                auto t = ouvrirEditeurRole(role);
                co_await std::move(t);
                // Must directly follow the wait: the page may have closed or reloaded its data
                // meanwhile, so the list must not be walked any further.
                break;
            }
    } else if (cle == QLatin1String("duree")) {
        auto t = duree(ligne);
        co_await std::move(t);
    } else if (cle == QLatin1String("code")) {
        auto t = nouveauCode(ligne);
        co_await std::move(t);
    } else if (cle == QLatin1String("deconnecter")) {
        // These fields are not sent: deconnecterMembre takes just the id. They describe the row as
        // it should look until the refresh, invited again, with neither account nor device.
        Json champs = Json::object();
        champs["statut"] = "invite";
        champs["user_id"] = nullptr;
        champs["appareil"] = nullptr;
        std::function<QCoro::Task<>()> action = [id]() { return equipe::deconnecterMembre(id); };
        auto t = faire(
            std::move(action), QStringLiteral("Appareil déconnecté. Un nouveau code sera nécessaire."), id, champs);
        co_await std::move(t);
    } else if (cle == QLatin1String("suspendre") || cle == QLatin1String("retablir")) {
        const bool suspendre = cle == QLatin1String("suspendre");
        Json champs = Json::object();
        // Suspending writes a fixed status, while restoring asks statutRetabli for it, as the
        // status to return to depends on the row.
        champs["statut"] = u8(suspendre ? QStringLiteral("suspendu") : equipe::statutRetabli(ligne));
        std::function<QCoro::Task<>()> action = [id, champs]() { return equipe::majEquipe(id, champs); };
        auto t = faire(std::move(action),
            suspendre ? QStringLiteral("Accès suspendu.") : QStringLiteral("Accès rétabli."), id, champs);
        co_await std::move(t);
    } else if (cle == QLatin1String("retirer")) {
        auto t = retirer(ligne);
        co_await std::move(t);
    }
}

QCoro::Task<> EquipePage::duree(Json ligne)
{
    QPointer<EquipePage> garde(this);
    QList<equipe_ui::Choix> entrees;
    // The key of each entry is its index written as text, which is turned back into a number after
    // the choice: "2" leads to durees()[2].
    for (int i = 0; i < equipe::durees().size(); ++i)
        entrees << equipe_ui::Choix{QString::number(i), equipe::durees()[i].libelle, {}, QStringLiteral("timer")};
    auto choix = choisirDans(this, QStringLiteral("Accès valable encore…"), QStringLiteral("choixDuree"), entrees);
    const std::optional<QString> r = co_await std::move(choix);
    if (!garde || !r)
        co_return;
    const std::optional<int> jours = equipe::durees().value(r->toInt()).jours;
    // The end is counted from now, not from the previous end: a new duration replaces what was
    // left.
    const std::optional<QString> fin = equipe::finAcces(jours, Horloge::maintenantUtc());
    Json champs = Json::object();
    // Without an end the field is set to null rather than left out, so that an earlier limit is
    // overwritten both on the server and in the local correction.
    champs["expire_le"] = fin ? Json(u8(*fin)) : Json();
    const QString id = json::texte(ligne, "id");
    std::function<QCoro::Task<>()> action = [id, champs]() { return equipe::majEquipe(id, champs); };
    auto t = faire(std::move(action), equipe::messageDuree(jours), id, champs);
    co_await std::move(t);
}

QCoro::Task<> EquipePage::nouveauCode(Json ligne)
{
    QPointer<EquipePage> garde(this);
    // Name and role are taken before the request, because the data may be reloaded while it runs.
    const QString nom = equipe::nomDe(ligne, donnees().noms());
    const QString role = equipe::roleDe(ligne, donnees().roles());
    definirOccupe(true);
    const QString id = json::texte(ligne, "id");
    const bool seulementInvite = equipe::codeSeulementSiInvite(ligne);
    // Shared between this coroutine and the request, which is run by agirPour: its result only
    // says that there is no code, and this flag adds whether the server refused.
    auto refuse = std::make_shared<bool>(false);
    std::function<QCoro::Task<equipe::CodeInvitation>()> demande = [id, seulementInvite, refuse]() {
        return codeNotantRefus(id, seulementInvite, refuse);
    };
    auto t = agirPour(std::move(demande));
    const std::optional<equipe::CodeInvitation> c = co_await std::move(t);
    if (!garde)
        co_return;
    definirOccupe(false);
    if (!c) {
        // After a refusal the list shown is probably out of date, so it is refreshed. Other
        // failures leave it alone.
        if (*refuse)
            actualiser(false);
        co_return;
    }
    actualiser(false);
    // No duration is passed: a new code does not set one, and the invitation then mentions none.
    auto montre = montrerCode(nom, role, c->code, c->lien, std::nullopt);
    co_await std::move(montre);
}

QCoro::Task<> EquipePage::retirer(Json ligne)
{
    QPointer<EquipePage> garde(this);
    const QString nom = equipe::nomDe(ligne, donnees().noms());
    QPointer<ui::DialogueSaisie> d =
        new ui::DialogueSaisie(this, QStringLiteral("Retirer ") + nom + QStringLiteral(" ?"),
            QStringLiteral(
                "Son accès est fermé tout de suite. Les opérations déjà faites gardent son nom dans le journal."),
            QStringLiteral("Retirer"));
    d->setObjectName(QStringLiteral("confirmerRetrait"));
    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    if (d)
        d->deleteLater();
    // The result was copied before this test, so it holds even if the dialog was destroyed with
    // its parent.
    if (!garde || r != QDialog::Accepted)
        co_return;
    const QString id = json::texte(ligne, "id");
    std::function<QCoro::Task<>()> action = [id]() { return equipe::retirerMembre(id); };
    // The empty fields are not used: with retrait true, faire records the id as removed instead of
    // laying changes over the row.
    auto t = faire(std::move(action), QStringLiteral("Personne retirée de l'équipe."), id, Json::object(), true);
    co_await std::move(t);
}

// Common path of the changes to a person: run the action, then show its effect without waiting for
// a download. champs are the fields to lay over the row id, and succes the message shown. Gives
// whether the action succeeded, even if the page has gone.
QCoro::Task<bool> EquipePage::faire(
    std::function<QCoro::Task<>()> action, QString succes, QString id, Json champs, bool retrait)
{
    QPointer<EquipePage> garde(this);
    definirOccupe(true);
    auto t = agir(std::move(action));
    const bool fait = co_await std::move(t);
    if (!garde)
        co_return fait;
    // A failed action leaves no local correction, so the page goes on showing the rows as they
    // were.
    if (!fait) {
        definirOccupe(false);
        co_return false;
    }
    // Raised before the refresh below starts, so that this refresh counts as later than the
    // change, while one already under way no longer clears the corrections.
    ++m_changements;
    // A removal hides the row. Other changes are merged with those already waiting for the same
    // id: a suspension followed by a new role keeps both, where a plain replacement would make the
    // row look active again.
    if (retrait)
        m_retires.insert(id);
    else
        m_surcouche.insert(id, equipe::fusionner(m_surcouche.value(id), champs));
    redessiner();
    appli::msg(this, succes);
    // Left to run by itself: the busy state ends now, and the next action need not wait for the
    // download.
    actualiser(false);
    definirOccupe(false);
    co_return true;
}
