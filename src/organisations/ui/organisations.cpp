/*
 * Builds the sheets, dialogs and pages that act on a whole organisation, and carries out what the
 * user picks in them. The actions sheet closes with a code for the row touched, which actionsOrg
 * turns into opening a page or a move to the trash; the trash page erases through the same secured
 * confirmation. Changes are run by pages::agir, whose boolean decides whether success is
 * announced. The work is done in coroutines, so those that use a widget after a wait keep a
 * QPointer to it and test it on resuming.
 */
#include "organisations/ui/organisations.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "core/donnees_org.h"
#include "core/operations.h"
#include "core/protection.h"
#include "pages/agir.h"
#include "pages/messages.h"
#include "organisations/actions_org.h"
#include "organisations/verification.h"
#include "organisations/ui/moyeu_page.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace organisations {

namespace {

// A row of a sheet: an icon, a title and an optional subtitle, the whole
// row one flat button (Tab, Enter and Space work on it).
QPushButton *ligneFeuille(
    QWidget *parent, const QString &icone, const QString &titre, const QString &sousTitre, const QColor &couleur)
{
    // The button has no text of its own: its content is a layout of labels laid on top of it. The
    // accessible name therefore carries the title for screen readers.
    auto *b = new QPushButton(parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setAccessibleName(titre);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 8px; padding: 8px; }"
                                    "QPushButton:hover, QPushButton:focus { background: %1; }")
                         .arg(theme::couleurBordure().name()));
    auto *l = new QHBoxLayout(b);
    l->setContentsMargins(12, 8, 12, 8);
    l->setSpacing(16);
    auto *i = new QLabel(b);
    i->setPixmap(ui::imageIcone(icone, couleur, 22));
    l->addWidget(i, 0, Qt::AlignVCenter);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    auto *t = new QLabel(titre, b);
    ui::teinter(t, couleur);
    textes->addWidget(t);
    if (!sousTitre.isEmpty()) {
        auto *s = new QLabel(sousTitre, b);
        s->setFont(ui::police(0.86));
        ui::teinter(s, theme::gris());
        textes->addWidget(s);
    }
    l->addLayout(textes, 1);
    // Clicks landing on the icon or the text pass through the labels to the button. The loop must
    // stay after the creation of the last label, as it treats those that exist at that moment.
    for (QLabel *x : b->findChildren<QLabel *>())
        x->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A push button computes its size from its own text and icon, both absent here, and not from a
    // layout set on it. Without this minimum the title and subtitle would be squeezed into the
    // height of an empty button.
    b->setMinimumHeight(l->sizeHint().height());
    return b;
}

// Takes charge of page: it is pushed on the navigator found from contexte, or deleted here when
// there is none, so a caller must not use the pointer after the call. The coroutine ends when the
// task given by pousser does.
QCoro::Task<> ouvrirPage(QWidget *contexte, ui::Page *page)
{
    ui::Navigateur *nav = ui::Navigateur::de(contexte);
    if (!nav) {
        delete page;
        co_return;
    }
    auto attente = nav->pousser(page);
    co_await std::move(attente);
}

QCoro::Task<> reconnecter(QString motDePasse)
{
    return protection::reconnecter(std::move(motDePasse));
}

} // namespace

// Listens to textEdited, which setText does not emit, so the correction below does not call this
// handler again and a name filled in by the program keeps its own capitals. A letter is raised
// when it is the first character or follows a space: "jean paul" becomes "Jean Paul", but
// "l'union" becomes "L'union" because an apostrophe does not start a word.
void capitaliserEnSaisie(QLineEdit *champ)
{
    QObject::connect(champ, &QLineEdit::textEdited, champ, [champ](const QString &texte) {
        QString t = texte;
        bool debut = true;
        for (QChar &c : t) {
            if (debut && c.isLetter())
                c = c.toUpper();
            // A character that is not a space ends the start of the word even when it is not a
            // letter: in "2e groupe" the e stays small and the g is raised.
            debut = c.isSpace();
        }
        // setText moves the cursor to the end and clears the undo history, so it is called just
        // when a letter has changed, and the cursor is put back. The saved position stays valid
        // because QChar::toUpper replaces one character by one and the length does not change.
        if (t != texte) {
            const int curseur = champ->cursorPosition();
            champ->setText(t);
            champ->setCursorPosition(curseur);
        }
    });
}

// The checks follow one another: the dialog must give its values, the typed name must match nom,
// and then the password is tried by signing in again. A wrong name thus never reaches the sign-in.
// Cancelling and the destruction of contexte give false without a message. The texts are taken by
// value because the coroutine outlives the call that started it.
QCoro::Task<bool> confirmerSecurise(
    QWidget *contexte, QString action, QString nom, QString avertissement, QString titre)
{
    QPointer<QWidget> garde(contexte);
    auto *d = new ui::DialogueSaisie(contexte, titre, avertissement, action);
    d->setObjectName(QStringLiteral("confirmationSecurisee"));
    d->setMinimumWidth(420);
    d->definirDanger(true);
    d->corps()->addSpacing(4);
    auto *consigne =
        new QLabel(QStringLiteral("Pour confirmer, tape le nom exact : « ") + nom + QStringLiteral(" »"), d);
    consigne->setWordWrap(true);
    consigne->setFont(ui::police(0.86));
    ui::teinter(consigne, theme::gris());
    d->corps()->addWidget(consigne);
    // sans borne : le nom tapé pour confirmer, jamais enregistré
    QLineEdit *champNom = d->ajouterChamp(QStringLiteral("Nom de l'organisation"));
    // sans borne : un mot de passe
    QLineEdit *champMotDePasse = d->ajouterChamp(QStringLiteral("Mot de passe de ton compte"), true);
    // Read as the dialog closes, while it is open; the password as typed (a
    // space may belong to it).
    auto geste = ui::tenirOuvert(d,
        [champNom, champMotDePasse]() { return ui::valeurLue(std::pair(champNom->text(), champMotDePasse->text())); });
    const std::optional<std::pair<QString, QString>> lu = co_await std::move(geste);
    // garde comes first because the wait may have ended with contexte already destroyed. An empty
    // lu means that the dialog gave no values.
    if (!garde || !lu)
        co_return false;
    const auto &[tape, motDePasse] = *lu;
    if (!nomConfirme(tape, nom)) {
        appli::msg(contexte, QStringLiteral("Le nom ne correspond pas. Rien n'a été fait."));
        co_return false;
    }
    // The exception is kept instead of being answered in the catch block, so that success and
    // failure both pass the test of garde before contexte is used to show a message.
    std::exception_ptr erreur;
    try {
        auto connexion = reconnecter(motDePasse);
        co_await std::move(connexion);
    } catch (...) {
        erreur = std::current_exception();
    }
    if (!garde)
        co_return false;
    if (erreur) {
        // Wrong credentials get their own sentence, which the common one lacks.
        appli::msg(contexte, messageConfirmation(erreur));
        co_return false;
    }
    co_return true;
}

namespace {

// The organisation's logo and name over the sheet's actions.
void enteteActionsOrg(ui::FeuilleBas *feuille, const Json &org)
{
    auto *entete = new QHBoxLayout;
    entete->setContentsMargins(12, 0, 12, 4);
    entete->setSpacing(12);
    entete->addWidget(avatarOrg(org, 18, feuille));
    auto *nom = new QLabel(json::valeurTexte(org, "nom"), feuille);
    nom->setFont(ui::police(1.05, QFont::DemiBold));
    entete->addWidget(nom, 1);
    feuille->contenu()->addLayout(entete);
    auto *trait = new QFrame(feuille);
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(theme::couleurBordure().name()));
    feuille->contenu()->addWidget(trait);
}

// In place of the owner's actions: the user's role, and why he may not change the organisation.
void ligneRoleActionsOrg(ui::FeuilleBas *feuille, const Json &org)
{
    auto *role = new QWidget(feuille);
    role->setObjectName(QStringLiteral("ligneRole"));
    auto *rl = new QHBoxLayout(role);
    rl->setContentsMargins(20, 8, 12, 8);
    rl->setSpacing(16);
    auto *i = new QLabel(role);
    i->setPixmap(ui::imageIcone(QStringLiteral("info"), theme::gris(), 22));
    rl->addWidget(i);
    auto *textes = new QVBoxLayout;
    textes->addWidget(new QLabel(QStringLiteral("Ton rôle : ") + equipe::nomMonRole(org), role));
    auto *s = new QLabel(QStringLiteral("Seul le propriétaire peut modifier ou supprimer cette organisation"), role);
    s->setWordWrap(true);
    s->setFont(ui::police(0.86));
    ui::teinter(s, theme::gris());
    textes->addWidget(s);
    rl->addLayout(textes, 1);
    feuille->contenu()->addWidget(role);
}

// An action's row; it closes the sheet with 10 + the action.
void boutonActionOrg(ui::FeuilleBas *feuille, LigneActions l)
{
    // Role returns from the switch because it has a row of its own and no button. The other cases
    // each set b; a new action needs its case here too, or b would reach the connection below as
    // null.
    QPushButton *b = nullptr;
    switch (l) {
    case LigneActions::Ouvrir:
        b = ligneFeuille(feuille, QStringLiteral("open_in_new"), QStringLiteral("Ouvrir"), {}, theme::texte());
        b->setObjectName(QStringLiteral("action_ouvrir"));
        break;
    case LigneActions::Role: return;
    case LigneActions::Modifier:
        b = ligneFeuille(
            feuille, QStringLiteral("edit"), QStringLiteral("Modifier le nom et le logo"), {}, theme::texte());
        b->setObjectName(QStringLiteral("action_modifier"));
        break;
    case LigneActions::Corbeille:
        b = ligneFeuille(feuille, QStringLiteral("delete"), QStringLiteral("Mettre à la corbeille"),
            QStringLiteral("Restaurable à tout moment depuis la corbeille"), theme::bord());
        b->setObjectName(QStringLiteral("action_corbeille"));
        break;
    }
    // Results under 10 are left to a sheet closed without an action. An enumerator worth 2, for
    // example, closes the sheet with 12, and actionsOrg takes the 10 off to find the action again.
    const int code = 10 + int(l);
    QObject::connect(b, &QPushButton::clicked, feuille, [feuille, code] { feuille->done(code); });
    feuille->contenu()->addWidget(b);
}

} // namespace

// The rows come from lignesActions, and the same list serves to check the answer, so an action
// that was not offered is not run. Opening and editing end with the task of their page; the trash
// case leaves the switch and goes on below it with the confirmation and the write.
QCoro::Task<> actionsOrg(QWidget *contexte, Json org)
{
    QPointer<QWidget> garde(contexte);
    auto *feuille = new ui::FeuilleBas(contexte);
    feuille->setObjectName(QStringLiteral("feuilleActionsOrg"));
    enteteActionsOrg(feuille, org);
    const QList<LigneActions> lignes = lignesActions(org);
    for (const LigneActions l : lignes) {
        if (l == LigneActions::Role)
            ligneRoleActionsOrg(feuille, org);
        else
            boutonActionOrg(feuille, l);
    }
    auto attente = ui::attendre(feuille);
    const int choix = co_await std::move(attente);
    if (!garde)
        co_return;
    // The destruction is left to the event loop, because this coroutine may have been resumed from
    // within the sheet's own closing.
    feuille->deleteLater();
    // The comparison with 10 comes first, so that a sheet closed without an action is never turned
    // into a negative value cast to an action.
    if (choix < 10 || !lignes.contains(LigneActions(choix - 10)))
        co_return;
    switch (LigneActions(choix - 10)) {
    case LigneActions::Ouvrir: {
        auto t = ouvrirPage(contexte, new OrgPage(org));
        co_await std::move(t);
        co_return;
    }
    case LigneActions::Modifier: {
        auto t = ouvrirPage(contexte, new ModifierOrgPage(org));
        co_await std::move(t);
        co_return;
    }
    case LigneActions::Corbeille: break;
    case LigneActions::Role: co_return;
    }
    auto confirmation = confirmerSecurise(contexte, QStringLiteral("Mettre à la corbeille"),
        json::valeurTexte(org, "nom"),
        QStringLiteral("L'organisation disparaîtra de la liste. Ses données restent sur le serveur et elle pourra être "
                       "restaurée depuis la corbeille."),
        QStringLiteral("Mettre à la corbeille ?"));
    const bool ok = co_await std::move(confirmation);
    if (!ok || !garde)
        co_return;
    // The time is read after the confirmation, so it is that of the decision and not of the
    // opening of the sheet. The fields are passed twice to modifierOrg, once for the local copy
    // and once for the server, because they are the same for both here.
    const Json champs = champsCorbeille(Horloge::maintenantUtc());
    auto ecriture = pages::agir(
        contexte, [id = json::valeurTexte(org, "id"), champs]() { return Local::modifierOrg(id, champs, champs); });
    const bool fait = co_await std::move(ecriture);
    if (fait && garde)
        appli::msg(contexte,
            QStringLiteral("« ") + json::valeurTexte(org, "nom") + QStringLiteral(" » est dans la corbeille."));
}

} // namespace organisations

// --- Renaming -------------------------------------------------------------------------------

ModifierOrgPage::ModifierOrgPage(Json org, QWidget *parent)
    : ui::PageDefilante(QStringLiteral("Modifier l'organisation"), parent, ui::largeurFormulaire),
      m_org(std::move(org)), m_logo(organisations::logoDe(m_org))
{
    // The initialisers above read m_org and not the parameter, which has been moved from by then.
    // This relies on m_org being declared before m_logo in the class, since members are
    // initialised in the order of their declaration.
    setObjectName(QStringLiteral("ModifierOrgPage"));
    corps()->setContentsMargins(16, 16, 16, 16);
    corps()->setSpacing(8);
    m_nom = ui::ajouterChampEtiquete(corps(), QStringLiteral("Nom de l'organisation *"), contenu());
    m_nom->setObjectName(QStringLiteral("champNom"));
    m_nom->setText(json::valeurTexte(m_org, "nom"));
    ui::bornerChamp(m_nom, "nom");
    organisations::capitaliserEnSaisie(m_nom);
    m_variante = ui::ajouterChampEtiquete(corps(), QStringLiteral("Précision sur le type (facultatif)"), contenu());
    m_variante->setObjectName(QStringLiteral("champVariante"));
    ui::bornerChamp(m_variante, bornes_textes::kBorneNom);
    m_variante->setText(json::valeurTexte(m_org, "variante"));
    corps()->addSpacing(8);
    QPointer<ModifierOrgPage> moi(this);
    // The chooser reports a choice through this callback, and m_logo holds it until the form is
    // saved. The callback belongs to the chooser, so it reaches the page through a QPointer
    // instead of assuming that the page still exists.
    corps()->addWidget(new ChoixLogo(
        m_logo,
        [moi](std::optional<QString> logo) {
            if (moi)
                moi->m_logo = std::move(logo);
        },
        contenu()));
    corps()->addSpacing(8);
    auto *note =
        new QLabel(QStringLiteral("Le pays et la monnaie principale ne peuvent pas être changés (ils servent à "
                                  "tous les calculs). Les règles se modifient dans « Réglages protégés » de "
                                  "l'organisation."),
            contenu());
    note->setWordWrap(true);
    note->setFont(ui::police(0.86));
    ui::teinter(note, theme::gris());
    corps()->addWidget(note);
    corps()->addSpacing(8);
    m_enregistrer = new ui::BoutonPlein(QStringLiteral("Enregistrer"), contenu());
    m_enregistrer->setObjectName(QStringLiteral("enregistrer"));
    corps()->addWidget(m_enregistrer);
    corps()->addStretch(1);
    // Both ways of saving meet in this click. QPushButton::click does nothing on a disabled
    // button, so Enter has no effect either while a save is running.
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { enregistrer(); });
    // Enter in either field saves, as the button does.
    for (QLineEdit *e : {m_nom, m_variante})
        connect(e, &QLineEdit::returnPressed, m_enregistrer, &QPushButton::click);
}

// A refused name returns before anything is locked. After that, m_occupe and the disabled button
// hold until the write ends: a failure releases them so the user can try again, while a success
// leaves them set because the page closes.
QCoro::Task<> ModifierOrgPage::enregistrer()
{
    if (m_occupe)
        co_return;
    const QString nom = verification::nomLu(m_nom->text());
    if (const auto refus = organisations::refusRenommage(nom)) {
        appli::msg(this, *refus);
        co_return;
    }
    QPointer<ModifierOrgPage> garde(this);
    m_occupe = true;
    m_enregistrer->setEnabled(false);
    const QString id = json::valeurTexte(m_org, "id");
    const QString variante = m_variante->text().trimmed();
    // The lambda carries copies of the values to write, so it does not go back to the page's
    // fields, and text typed while the save runs does not end up in it.
    auto ecriture = pages::agir(this, [org = m_org, id, nom, variante, logo = m_logo]() -> QCoro::Task<> {
        // The logo is part of the configuration, so a changed one is queued as a whole
        // configuration operation, ahead of the name and the variant. With the same logo no
        // configuration operation is queued.
        if (organisations::logoChange(org, logo)) {
            // The rest of the configuration goes as the bundle shows it,
            // changes still queued included.
            auto lecture = Local::orgDonneesPartagees(id);
            const auto bundle = co_await std::move(lecture);
            Json op = operations::orgConfig(id, organisations::cfgAvecLogo(json::carte(bundle->carte(), "cfg"), logo));
            auto file = Local::empiler(std::move(op));
            co_await std::move(file);
        }
        // The two sets of fields differ: the local one is built with the logo, the server one
        // without it, since the logo travels in the configuration operation queued above.
        auto ecriture = Local::modifierOrg(id, organisations::champsLocauxRenommage(nom, variante, logo),
            organisations::champsServeurRenommage(nom, variante));
        co_await std::move(ecriture);
    });
    const bool fait = co_await std::move(ecriture);
    if (!garde)
        co_return;
    if (!fait) {
        m_occupe = false;
        m_enregistrer->setEnabled(true);
        co_return;
    }
    appli::msg(this, QStringLiteral("Organisation modifiée."));
    fermer(true);
}

// --- Trash ----------------------------------------------------------------------------------

CorbeillePage::CorbeillePage(QWidget *parent)
    : ui::PageDefilante(QStringLiteral("Corbeille"), parent, ui::largeurLecture)
{
    setObjectName(QStringLiteral("CorbeillePage"));
    corps()->setContentsMargins(16, 16, 16, 16);
    corps()->setSpacing(10);
    recharger();
}

// Empties the page and draws it again from the organisations deleted on this device. The cards and
// their buttons are destroyed on the way, so this must not run directly inside a click on one of
// them; boutonsCorbeille defers its calls for that reason.
void CorbeillePage::recharger()
{
    viderCorps();
    Json orgs = Json::array();
    try {
        orgs = Local::orgsSupprimees();
    } catch (...) {
        // An unreadable store shows an empty trash rather than nothing.
    }
    if (orgs.empty()) {
        corbeilleVide();
        return;
    }
    auto *note =
        new QLabel(QStringLiteral("Les organisations de la corbeille gardent toutes leurs données. La suppression "
                                  "définitive demande le nom et ton mot de passe, et Internet."),
            contenu());
    note->setWordWrap(true);
    note->setFont(ui::police(0.86));
    ui::teinter(note, theme::gris());
    corps()->addWidget(note);
    int i = 0;
    for (const Json &org : orgs)
        corps()->addWidget(new ui::Apparition(carteCorbeille(org), i++, contenu()));
    corps()->addStretch(1);
}

void CorbeillePage::corbeilleVide()
{
    // Stretches of 1 and 2 place the message a third of the way down: with 300 pixels free, 100 go
    // above it and 200 below.
    corps()->addStretch(1);
    auto *vide = new QLabel(QStringLiteral("La corbeille est vide."), contenu());
    vide->setObjectName(QStringLiteral("corbeilleVide"));
    vide->setAlignment(Qt::AlignCenter);
    ui::teinter(vide, theme::gris());
    corps()->addWidget(vide);
    corps()->addStretch(2);
}

// Gives back a card that is not yet placed; recharger wraps it and adds it to the page.
// actionsCorbeille chooses how the row ends: the two buttons for a user who may act, otherwise the
// line with the user's role.
ui::Carte *CorbeillePage::carteCorbeille(const Json &org)
{
    auto *carte = new ui::Carte(contenu());
    carte->setObjectName(QStringLiteral("carteCorbeille"));
    // One line in a wide window; in a narrow one the actions go under
    // the name.
    auto *rangee = new ui::Flux(carte, 12);
    rangee->setContentsMargins(16, 12, 12, 12);
    rangee->addWidget(organisations::avatarOrg(org, 22, carte));
    auto *bloc = new QWidget(carte);
    auto *textes = new QVBoxLayout(bloc);
    textes->setContentsMargins(0, 0, 0, 0);
    textes->setSpacing(2);
    auto *nom = new QLabel(json::valeurTexte(org, "nom"), carte);
    nom->setFont(ui::police(1.0, QFont::DemiBold));
    nom->setWordWrap(true);
    textes->addWidget(nom);
    auto *date = new QLabel(organisations::ligneCorbeille(org), carte);
    date->setObjectName(QStringLiteral("dateCorbeille"));
    date->setWordWrap(true);
    ui::teinter(date, theme::gris());
    textes->addWidget(date);
    rangee->ajouterEtire(bloc);
    if (organisations::actionsCorbeille(org))
        boutonsCorbeille(org, carte, rangee);
    else
        ligneRoleCorbeille(org, carte, rangee);
    return carte;
}

// Restore and delete for good, started once the click is over: both redraw
// the list, and with it the button clicked.
void CorbeillePage::boutonsCorbeille(const Json &org, ui::Carte *carte, ui::Flux *rangee)
{
    auto *restaurer = new ui::BoutonTexte(QStringLiteral("Restaurer"), carte);
    ui::definirPropriete(restaurer, "classe", QStringLiteral("contour"));
    restaurer->setObjectName(QStringLiteral("restaurer"));
    restaurer->setIcon(ui::icone(QStringLiteral("restore_from_trash"), theme::em(), 18));
    auto *supprimer = new ui::BoutonTexte(QStringLiteral("Supprimer définitivement"), carte);
    supprimer->setObjectName(QStringLiteral("supprimer"));
    supprimer->definirDanger(true);
    for (QPushButton *b : {static_cast<QPushButton *>(restaurer), static_cast<QPushButton *>(supprimer)}) {
        // A card drawn while a deletion is running starts with its buttons disabled. The property
        // marks these buttons so that definirOccupe can tell them from the others of the page.
        b->setEnabled(!m_occupe);
        b->setProperty("actionCorbeille", true);
    }
    // org is copied into the lambdas because the reference points into a list local to recharger.
    // With this as its context, the queued call is dropped if the page is destroyed first. The
    // explicit this-> is needed since the local button bears the method's name and hides it.
    connect(restaurer, &QPushButton::clicked, this, [this, org] {
        QMetaObject::invokeMethod(
            this, [this, org] { this->restaurer(org); }, Qt::QueuedConnection);
    });
    connect(supprimer, &QPushButton::clicked, this, [this, org] {
        QMetaObject::invokeMethod(
            this, [this, org] { this->supprimer(org); }, Qt::QueuedConnection);
    });
    rangee->addWidget(restaurer);
    rangee->addWidget(supprimer);
}

// The same role row as in the actions sheet: only a manager may bring the
// organisation back or erase it.
void CorbeillePage::ligneRoleCorbeille(const Json &org, ui::Carte *carte, ui::Flux *rangee)
{
    auto *role = new QLabel(QStringLiteral("Ton rôle : ") + equipe::nomMonRole(org) + QLatin1Char('\n')
            + QStringLiteral("Seul le propriétaire peut modifier ou supprimer cette organisation"),
        carte);
    role->setObjectName(QStringLiteral("ligneRole"));
    role->setWordWrap(true);
    role->setFont(ui::police(0.86));
    ui::teinter(role, theme::gris());
    rangee->ajouterEtire(role);
}

// Covers both kinds of cards: those on screen are changed here through their marked buttons, and
// those drawn later read m_occupe in boutonsCorbeille.
void CorbeillePage::definirOccupe(bool oui)
{
    m_occupe = oui;
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->property("actionCorbeille").toBool())
            b->setEnabled(!oui);
}

// org is a copy, because the list it came from is gone when the coroutine resumes. The page is
// drawn again after a failure as well as after a success, so it shows what the store holds and not
// a supposed result.
QCoro::Task<> CorbeillePage::restaurer(Json org)
{
    QPointer<CorbeillePage> garde(this);
    const Json champs = organisations::champsRestauration();
    auto ecriture = pages::agir(
        this, [id = json::valeurTexte(org, "id"), champs]() { return Local::modifierOrg(id, champs, champs); });
    const bool fait = co_await std::move(ecriture);
    if (!garde)
        co_return;
    if (fait)
        appli::msg(this, QStringLiteral("« ") + json::valeurTexte(org, "nom") + QStringLiteral(" » est restaurée."));
    recharger();
}

namespace {

// The name sent is the stored one and not the text typed in the confirmation, which may differ
// from it in case and in outer spaces.
Json parametresSuppression(const Json &org)
{
    Json p = Json::object();
    p["p_org"] = json::champ(org, "id");
    p["p_nom"] = json::champ(org, "nom");
    return p;
}

} // namespace

// The page becomes busy once the confirmation has succeeded, not while its dialog is open. From
// then on the flag and the disabled buttons refuse another deletion until this one has ended.
QCoro::Task<> CorbeillePage::supprimer(Json org)
{
    if (m_occupe)
        co_return;
    QPointer<CorbeillePage> garde(this);
    auto confirmation = organisations::confirmerSecurise(this, QStringLiteral("Supprimer définitivement"),
        json::valeurTexte(org, "nom"),
        QStringLiteral(
            "ATTENTION : toutes les données de cette organisation (membres, réunions, épargne, crédits, reçus) "
            "seront effacées. Cette action ne peut pas être annulée."),
        QStringLiteral("Supprimer définitivement ?"));
    const bool ok = co_await std::move(confirmation);
    if (!ok || !garde)
        co_return;
    definirOccupe(true);
    auto suppression = pages::agir(
        this, [parametres = parametresSuppression(org), id = json::valeurTexte(org, "id")]() -> QCoro::Task<> {
            // The local copy is forgotten after the server call has returned. If that call throws,
            // oublierOrg is not reached and the organisation stays in the trash, where the
            // deletion can be asked for again.
            auto tache = Local::appeler(QStringLiteral("supprimer_organisation"), parametres, 30);
            co_await std::move(tache);
            Local::oublierOrg(id);
        });
    const bool fait = co_await std::move(suppression);
    if (!garde)
        co_return;
    if (fait)
        appli::msg(this, QStringLiteral("Organisation supprimée définitivement."));
    // Success and failure both end here. The flag is cleared before the redraw because the new
    // cards read it to enable their buttons.
    definirOccupe(false);
    recharger();
}
