/*
 * Shows an organisation's join link with its settings beside the requests received through it, and
 * feeds the member list's card that counts those still waiting. Actions on the link pass through
 * one loading coroutine, which sends the action, reads the link and then the requests, and
 * rebuilds the whole body from the page's fields. Answering a request calls the server separately
 * and then uses the same loading. A shared busy flag disables the marked controls meanwhile. The
 * card opens the page and counts again once it is closed.
 */
#include "organisations/ui/lien_adhesion_page.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "pages/agir.h"
#include "pages/messages.h"
#include "organisations/adhesion.h"
#include "core/serveur_org.h"
#include "platform/ui/bureau.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "team/equipe.h"
#include "team/ui/envoi.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace {

// Shared by the field's limit and by the counter shown under it, so the two cannot disagree.
constexpr int kMessageMax = 300;
// From this width the link card and the requests stand side by side.
constexpr int kLargeurDeuxColonnes = 860;

QCoro::Task<Json> lireDemandes(QString org)
{
    return serveur_org::demandesAdhesion(std::move(org), adhesion::kDemandesLues);
}

QCoro::Task<Json> lireAttente(QString org)
{
    return serveur_org::demandesEnAttente(std::move(org), adhesion::kCompteCarte);
}

QCoro::Task<> actualiserOrg(QString org)
{
    return Local::actualiser(std::move(org));
}

// One server call serves both answers: p_accepter alone tells an acceptance from a refusal.
Json parametresTraitement(const Json &demande, bool accepter)
{
    Json p = Json::object();
    p["p_demande"] = json::champ(demande, "id");
    p["p_accepter"] = accepter;
    return p;
}

// Runs f once the current event is over: an action that redraws the page
// must not delete the control whose signal started it.
void apres(QObject *contexte, std::function<void()> f)
{
    QMetaObject::invokeMethod(contexte, std::move(f), Qt::QueuedConnection);
}

QLabel *texteLienAdhesionPage(
    const QString &t, QWidget *parent, double taille = 1.0, QFont::Weight graisse = QFont::Normal)
{
    auto *l = new QLabel(t, parent);
    // Names and messages of join requests are typed by anyone on the
    // public form: never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(ui::police(taille, graisse));
    return l;
}

ui::Carte *carteTeintee(QWidget *parent, const QColor &fond)
{
    auto *c = new ui::Carte(parent);
    // The selector confines the fill to frames whose "classe" is "carte"; a bare background rule
    // would also reach the labels inside.
    c->setStyleSheet(QStringLiteral("QFrame[classe=\"carte\"] { background: %1; }").arg(fond.name()));
    return c;
}

} // namespace

LienAdhesionPage::LienAdhesionPage(Json org, QWidget *parent)
    : ui::PageDefilante(QStringLiteral("Lien d'adhésion"), parent, 1100), m_org(std::move(org))
{
    setObjectName(QStringLiteral("LienAdhesionPage"));
    m_actualiser = barre()->ajouterActualisation([this] {
        // A load already under way is not doubled. charger does not test the flag itself, so its
        // callers have to.
        if (!m_occupe)
            charger();
    });
    m_actualiser->setToolTip(QStringLiteral("Actualiser"));
    m_progression = new QProgressBar(this);
    m_progression->setObjectName(QStringLiteral("progression"));
    // An empty range makes Qt show a moving bar without a percentage, as the length of the wait is
    // unknown.
    m_progression->setRange(0, 0);
    m_progression->setTextVisible(false);
    m_progression->setFixedHeight(3);
    m_progression->hide();
    ajouterBandeau(m_progression);
    corps()->setContentsMargins(16, 16, 16, 16);
    corps()->setSpacing(12);
    // Draws the still empty page first, so that it appears at once; charger builds it again when
    // the answer is there. Its task is not kept: the coroutine goes on by itself and checks that
    // the page still exists.
    construire();
    charger();
}

QString LienAdhesionPage::orgId() const
{
    return json::valeurTexte(m_org, "id");
}

QCoro::Task<> LienAdhesionPage::charger(QString action)
{
    // The page may be closed during either wait. After them no member is touched until this guard
    // has been tested.
    QPointer<LienAdhesionPage> garde(this);
    m_occupe = true;
    majOccupe();
    const QString org = orgId();
    // The message is taken before the wait, so text typed while the call runs is not part of what
    // is sent.
    const Json parametres = adhesion::parametresLien(org, action, m_message);
    Json reponse;
    Json lignes;
    std::exception_ptr erreur;
    // Tells which of the two calls failed. If "nouveau" succeeds and reading the requests then
    // fails, the page shows the new link and the error above the requests it already had. If the
    // first call fails, the former link stays too.
    bool lienRecu = false;
    try {
        auto appel = Local::appeler(QStringLiteral("lien_adhesion"), parametres, 25);
        reponse = co_await std::move(appel);
        lienRecu = true;
        std::function<QCoro::Task<Json>()> lecture = [org]() { return lireDemandes(org); };
        auto demandes = Local::net<Json>(std::move(lecture), 25);
        lignes = co_await std::move(demandes);
    } catch (...) {
        // Only kept here: the error is handled below, after the guard, because turning it into
        // text writes to the page.
        erreur = std::current_exception();
    }
    if (!garde)
        co_return;
    if (erreur) {
        // The list keeps what it showed; a link the server has just replaced
        // is not: the old one no longer works.
        if (lienRecu)
            m_lien = adhesion::lienDe(reponse);
        m_erreur = horsligne::lisible(erreur);
    } else {
        m_lien = adhesion::lienDe(reponse);
        // After the other actions the typed text stays as it is.
        if (action == QLatin1String("voir"))
            m_message = m_lien ? json::texte(*m_lien, "message") : QString();
        // An answer that is not an array becomes an empty list, so the drawing code can rely on an
        // array after a successful load.
        m_demandes = lignes.is_array() ? lignes : Json::array();
        m_erreur.clear();
    }
    // Must be cleared before construire, which ends with majOccupe: otherwise the new controls
    // would be created disabled and stay so.
    m_occupe = false;
    construire();
}

void LienAdhesionPage::majOccupe()
{
    m_progression->setVisible(m_occupe);
    m_actualiser->setEnabled(!m_occupe);
    // A control opts in through the "bloqueOccupe" property, set where it is created. Copying and
    // sending the link are not marked and stay usable during a load.
    for (QWidget *w : contenu()->findChildren<QWidget *>())
        if (w->property("bloqueOccupe").toBool())
            w->setEnabled(!m_occupe);
    // Actions are not widgets, so the search above misses the save icon inside the message field.
    for (QAction *a : contenu()->findChildren<QAction *>())
        if (a->property("bloqueOccupe").toBool())
            a->setEnabled(!m_occupe);
}

void LienAdhesionPage::construire()
{
    // Everything is redrawn from m_erreur, m_lien, m_demandes and m_message. Anything that must
    // survive a redraw, such as the text being typed, has to be in a field of the page.
    viderCorps();
    // resizeEvent reads this pointer, so it must not keep naming the row that has just been
    // removed. It stays null while there is no link.
    m_colonnes = nullptr;
    if (!m_erreur.isEmpty()) {
        auto *c = carteTeintee(contenu(), theme::couleurFondAlerte());
        c->setObjectName(QStringLiteral("carteErreur"));
        auto *l = new QVBoxLayout(c);
        l->setContentsMargins(16, 12, 16, 12);
        auto *t = texteLienAdhesionPage(m_erreur, c);
        t->setObjectName(QStringLiteral("texteErreur"));
        ui::teinter(t, theme::bord());
        l->addWidget(t);
        corps()->addWidget(c);
    }
    // Without a link, as before the first answer or when that load failed, the requests are left
    // out too and at most the error card shows.
    if (m_lien) {
        auto *rangee =
            new QBoxLayout(width() >= kLargeurDeuxColonnes ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        rangee->setSpacing(16);
        m_colonnes = rangee;
        auto *lien = carteLien(contenu());
        // Side by side, the link card stops at 440 pixels and the requests take the rest through
        // their stretch of 1. Stacked, it may use the full width.
        lien->setMaximumWidth(rangee->direction() == QBoxLayout::LeftToRight ? 440 : QWIDGETSIZE_MAX);
        rangee->addWidget(lien, 0, Qt::AlignTop);
        rangee->addWidget(colonneDemandes(contenu()), 1, Qt::AlignTop);
        corps()->addLayout(rangee);
    }
    corps()->addStretch(1);
    majOccupe();
}

void LienAdhesionPage::resizeEvent(QResizeEvent *e)
{
    ui::PageDefilante::resizeEvent(e);
    if (!m_colonnes)
        return;
    const auto voulue = e->size().width() >= kLargeurDeuxColonnes ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Rebuilds only when the threshold is crossed: going from 850 to 870 does, from 870 to 900
    // does not. Turning the row alone would not be enough, as the card's maximum width depends on
    // the direction as well.
    if (m_colonnes->direction() != voulue)
        construire();
}

QWidget *LienAdhesionPage::carteLien(QWidget *parent)
{
    // m_lien is read without a test here: construire calls this method only when there is a link.
    const bool actif = json::booleen(*m_lien, "actif");
    const QString adresse = ajout_membres::lienAdhesion(json::texte(*m_lien, "code"));
    auto *carte = new ui::Carte(parent);
    carte->setObjectName(QStringLiteral("carteLien"));
    auto *l = new QVBoxLayout(carte);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(10);
    auto *etat = texteLienAdhesionPage(
        actif ? QStringLiteral("Lien actif") : QStringLiteral("Lien coupé : personne ne peut demander"), carte, 1.0,
        QFont::Bold);
    etat->setObjectName(QStringLiteral("etatLien"));
    ui::teinter(etat, actif ? theme::em() : theme::bord());
    l->addWidget(etat);
    auto *url = texteLienAdhesionPage(adresse, carte, 0.93);
    url->setObjectName(QStringLiteral("adresseLien"));
    url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->addWidget(url);

    boutonsLien(l, carte, actif);
    interrupteurLien(l, carte, actif);
    boutonChangerLien(l, carte);
    messageAccueil(l, carte);
    return carte;
}

// "Envoyer le lien" (while it is active) and "Copier".
void LienAdhesionPage::boutonsLien(QVBoxLayout *l, QWidget *carte, bool actif)
{
    auto *boutons = new QHBoxLayout;
    auto *envoyer = new ui::BoutonPlein(QStringLiteral("Envoyer le lien"), carte);
    envoyer->setObjectName(QStringLiteral("envoyerLien"));
    envoyer->setIcon(ui::icone(QStringLiteral("share"), theme::texte(), 18));
    // Depends on the link alone. Marking this button "bloqueOccupe" would let majOccupe enable it
    // again on a link that is cut.
    envoyer->setEnabled(actif);
    connect(envoyer, &QPushButton::clicked, this, [this] { partager(); });
    boutons->addWidget(envoyer);
    auto *copie = new ui::BoutonTexte(QStringLiteral("Copier"), carte);
    copie->setObjectName(QStringLiteral("copierLien"));
    copie->setIcon(ui::icone(QStringLiteral("content_copy"), theme::em(), 18));
    connect(copie, &QPushButton::clicked, this, [this] { copier(); });
    boutons->addWidget(copie);
    boutons->addStretch(1);
    l->addLayout(boutons);
}

void LienAdhesionPage::interrupteurLien(QVBoxLayout *l, QWidget *carte, bool actif)
{
    auto *ligneInter = new QHBoxLayout;
    auto *libelle = texteLienAdhesionPage(QStringLiteral("Accepter de nouvelles demandes"), carte);
    ligneInter->addWidget(libelle, 1);
    auto *inter = new ui::Interrupteur(carte);
    inter->setObjectName(QStringLiteral("interrupteurLien"));
    inter->setAccessibleName(libelle->text());
    // Set before the signal is connected; otherwise merely drawing an active link would send
    // "activer" to the server.
    inter->setChecked(actif);
    inter->setProperty("bloqueOccupe", true);
    connect(inter, &QAbstractButton::toggled, this, [this](bool oui) {
        // The switch is rebuilt from m_lien after the call, so when the server cannot be reached
        // it goes back to the last known state.
        apres(this, [this, oui] { charger(oui ? QStringLiteral("activer") : QStringLiteral("desactiver")); });
    });
    ligneInter->addWidget(inter);
    l->addLayout(ligneInter);
}

void LienAdhesionPage::boutonChangerLien(QVBoxLayout *l, QWidget *carte)
{
    auto *renouveler = new ui::BoutonTexte(QStringLiteral("Changer le lien"), carte);
    renouveler->setObjectName(QStringLiteral("changerLien"));
    renouveler->setIcon(ui::icone(QStringLiteral("autorenew"), theme::em(), 18));
    renouveler->setProperty("bloqueOccupe", true);
    // The local button hides the method of the same name, hence this->. No apres is needed:
    // renouveler first waits for its dialog, and nothing is rebuilt before that.
    connect(renouveler, &QPushButton::clicked, this, [this] { this->renouveler(); });
    l->addWidget(renouveler, 0, Qt::AlignLeft);
}

// The welcome message, its count of characters, saved by its button or Enter.
void LienAdhesionPage::messageAccueil(QVBoxLayout *l, QWidget *carte)
{
    auto *champ = ui::ajouterChampEtiquete(l, QStringLiteral("Message d'accueil (facultatif)"), carte);
    champ->setObjectName(QStringLiteral("messageAccueil"));
    // Filled before textChanged is connected, so drawing the field does not write back into
    // m_message.
    champ->setText(ui::debutBorne(m_message, kMessageMax));
    // Counted in characters as the server counts them; a paste beyond says
    // how much was left out. The page shows its own counter.
    if (ui::BorneTexte *borne = ui::bornerChamp(champ, kMessageMax))
        borne->sansCompteur();
    QAction *enregistrer =
        champ->addAction(ui::icone(QStringLiteral("save"), theme::em(), 20), QLineEdit::TrailingPosition);
    enregistrer->setObjectName(QStringLiteral("enregistrerMessage"));
    enregistrer->setToolTip(QStringLiteral("Enregistrer"));
    enregistrer->setProperty("bloqueOccupe", true);
    auto *aide = new QHBoxLayout;
    auto *note = texteLienAdhesionPage(
        QStringLiteral("Visible sur la page de demande (jour de réunion, conditions…)"), carte, 0.86);
    ui::teinter(note, theme::gris());
    aide->addWidget(note, 1);
    auto *compteur =
        texteLienAdhesionPage(QStringLiteral("%1/%2").arg(ui::caracteres(champ->text())).arg(kMessageMax), carte, 0.86);
    compteur->setObjectName(QStringLiteral("compteurMessage"));
    compteur->setWordWrap(false);
    ui::teinter(compteur, theme::gris());
    aide->addWidget(compteur, 0, Qt::AlignTop);
    l->addLayout(aide);
    connect(champ, &QLineEdit::textChanged, this, [this, compteur](const QString &t) {
        // Kept at each edit: a redraw caused by a resize or another action fills the field again
        // from m_message, so unsaved text is not lost.
        m_message = t;
        compteur->setText(QStringLiteral("%1/%2").arg(ui::caracteres(t)).arg(kMessageMax));
    });
    // The save icon is disabled during a load, but the field is not, and Enter would still arrive:
    // the flag is therefore tested here as well.
    const auto sauver = [this] {
        if (!m_occupe)
            apres(this, [this] { charger(QStringLiteral("message")); });
    };
    connect(enregistrer, &QAction::triggered, this, sauver);
    connect(champ, &QLineEdit::returnPressed, this, sauver);
}

namespace {

// A request already dealt with: accepted or refused, and when.
QWidget *ligneDemandeTraitee(const Json &demande, QWidget *colonne)
{
    auto *ligne = new QWidget(colonne);
    ligne->setObjectName(QStringLiteral("demandeTraitee"));
    auto *rl = new QHBoxLayout(ligne);
    rl->setContentsMargins(8, 2, 8, 2);
    rl->setSpacing(12);
    // The outcome only picks the icon and its colour. The row has no buttons, as a request is
    // answered once.
    const bool acceptee = adhesion::estAcceptee(demande);
    auto *icone = new QLabel(ligne);
    icone->setPixmap(ui::imageIcone(acceptee ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
        acceptee ? theme::em() : theme::gris(), 20));
    rl->addWidget(icone, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    textes->addWidget(texteLienAdhesionPage(json::texte(demande, "nom_complet"), ligne));
    auto *quand = texteLienAdhesionPage(adhesion::ligneTraitee(demande), ligne, 0.86);
    ui::teinter(quand, theme::gris());
    textes->addWidget(quand);
    rl->addLayout(textes, 1);
    return ligne;
}

} // namespace

// A waiting request: who, how to reach him, his message, and the buttons to
// refuse or accept it.
ui::Carte *LienAdhesionPage::carteDemande(const Json &demande, QWidget *colonne)
{
    auto *carte = new ui::Carte(colonne);
    carte->setObjectName(QStringLiteral("demandeAttente"));
    auto *cl = new QHBoxLayout(carte);
    cl->setContentsMargins(16, 12, 12, 12);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(texteLienAdhesionPage(json::texte(demande, "nom_complet"), carte, 1.0, QFont::DemiBold));
    auto *contact = texteLienAdhesionPage(adhesion::contactDe(demande), carte, 0.93);
    contact->setObjectName(QStringLiteral("contactDemande"));
    ui::teinter(contact, theme::gris());
    textes->addWidget(contact);
    const QString message = json::texte(demande, "message");
    // The message is optional; without this test an empty one would show as a bare pair of
    // quotation marks.
    if (!message.isEmpty())
        textes->addWidget(texteLienAdhesionPage(QStringLiteral("« ") + message + QStringLiteral(" »"), carte, 0.93));
    auto *recue = texteLienAdhesionPage(adhesion::ligneRecue(demande), carte, 0.79);
    ui::teinter(recue, theme::gris());
    textes->addWidget(recue);
    cl->addLayout(textes, 1);
    auto *refuser = new ui::BoutonTexte(QStringLiteral("Refuser"), carte);
    refuser->setObjectName(QStringLiteral("refuser"));
    refuser->definirDanger(true);
    auto *accepter = new ui::BoutonPlein(QStringLiteral("Accepter"), carte);
    accepter->setObjectName(QStringLiteral("accepter"));
    // The two buttons have different classes, and a braced list needs a single element type, hence
    // the casts to their common base.
    for (QPushButton *b : {static_cast<QPushButton *>(refuser), static_cast<QPushButton *>(accepter)})
        b->setProperty("bloqueOccupe", true);
    // The request is captured by value, twice: the list it comes from is local to colonneDemandes
    // and is gone by the time of a click, and the queued call outlives the button's own handler.
    connect(refuser, &QPushButton::clicked, this,
        [this, demande] { apres(this, [this, demande] { traiter(demande, false); }); });
    connect(accepter, &QPushButton::clicked, this,
        [this, demande] { apres(this, [this, demande] { traiter(demande, true); }); });
    cl->addWidget(refuser, 0, Qt::AlignBottom);
    cl->addWidget(accepter, 0, Qt::AlignBottom);
    return carte;
}

QWidget *LienAdhesionPage::colonneDemandes(QWidget *parent)
{
    auto *colonne = new QWidget(parent);
    colonne->setObjectName(QStringLiteral("colonneDemandes"));
    auto *l = new QVBoxLayout(colonne);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    // Splits the rows into those waiting and those dealt with. The result is local, so the widgets
    // made below must copy what they need from it.
    const adhesion::Demandes d = adhesion::repartir(m_demandes);
    auto *titre = new QLabel(adhesion::titreAttente(d), colonne);
    titre->setObjectName(QStringLiteral("titreAttente"));
    titre->setProperty("role", "entete");
    l->addWidget(titre);
    if (d.attente.empty()) {
        auto *vide = texteLienAdhesionPage(QStringLiteral("Aucune demande pour le moment."), colonne);
        ui::teinter(vide, theme::gris());
        l->addWidget(vide);
    }
    int i = 0;
    // i numbers the waiting cards from 0, in the order of the list, for their Apparition wrapper.
    for (const Json &demande : d.attente)
        l->addWidget(new ui::Apparition(carteDemande(demande, colonne), i++, colonne));
    // The heading appears only when there is something under it, whereas the waiting part keeps
    // its title and says that it is empty.
    if (!d.traitees.empty()) {
        l->addSpacing(8);
        auto *titreTraitees = new QLabel(QStringLiteral("Déjà traitées"), colonne);
        titreTraitees->setProperty("role", "entete");
        l->addWidget(titreTraitees);
        for (const Json &demande : d.traitees)
            l->addWidget(ligneDemandeTraitee(demande, colonne));
    }
    l->addSpacing(8);
    auto *note = texteLienAdhesionPage(
        QStringLiteral("Ne mets jamais de paiement dans ce lien. Le serveur limite les demandes répétées et ne "
                       "montre au public que le nom et le type du groupe."),
        colonne, 0.79);
    ui::teinter(note, theme::gris());
    l->addWidget(note);
    return colonne;
}

QCoro::Task<> LienAdhesionPage::traiter(Json demande, bool accepter)
{
    // Accepting and refusing both decide who joins: the same right on the
    // device for both.
    if (!equipe::verifierDroit(this, m_org, QStringLiteral("membres")) || m_occupe)
        co_return;
    // Taken before the first wait. The flag set next makes a second click, queued before the
    // buttons were disabled, end at the test above.
    QPointer<LienAdhesionPage> garde(this);
    m_occupe = true;
    majOccupe();
    auto appel = pages::agirPour<Json>(this, [parametres = parametresTraitement(demande, accepter)]() {
        return Local::appeler(QStringLiteral("traiter_adhesion"), parametres, 25);
    });
    const std::optional<Json> reponse = co_await std::move(appel);
    if (!garde)
        co_return;
    // No answer means that the action did not go through. The page is left as drawn, with the
    // request still waiting, and only the controls are released, so the user can try again.
    if (!reponse) {
        m_occupe = false;
        majOccupe();
        co_return;
    }
    appli::msg(this, adhesion::messageTraitement(demande, accepter, *reponse));
    // The new member shows in the list with its number once downloaded.
    const QString org = orgId();
    // Runs in the background without being awaited, so it captures the id by value and not the
    // page, which may be closed before it ends.
    Local::fond<void>([org]() { return actualiserOrg(org); });
    // m_occupe is still true here and stays so: charger does not test it and clears it at the end,
    // which leaves no moment between the answer and the new list when a request could be answered
    // again.
    auto rechargement = charger();
    co_await std::move(rechargement);
}

QCoro::Task<> LienAdhesionPage::partager()
{
    if (!m_lien)
        co_return;
    // The link is built from the code at the time of the click, so it follows the last load.
    const QString lien = ajout_membres::lienAdhesion(json::texte(*m_lien, "code"));
    const QString nom = json::valeurTexte(m_org, "nom");
    // No phone number: the messaging and SMS choices open without an addressee.
    equipe::OptionsEnvoi options;
    options.sujet = QStringLiteral("Adhésion à ") + nom;
    auto envoi = equipe::envoyerMessage(this, adhesion::texteInvitation(nom, lien), nom, options);
    co_await std::move(envoi);
}

void LienAdhesionPage::copier()
{
    if (!m_lien)
        return;
    const QString lien = ajout_membres::lienAdhesion(json::texte(*m_lien, "code"));
    // The confirmation shows only if the copy went through, that is when essayer returns true.
    if (pages::essayer(this, [&lien]() { ui::bureau().copier(lien); }))
        appli::msg(this, QStringLiteral("Lien copié."));
}

QCoro::Task<> LienAdhesionPage::renouveler()
{
    if (m_occupe)
        co_return;
    QPointer<LienAdhesionPage> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Nouveau lien ?"),
        QStringLiteral("L'ancien lien ne marchera plus (utile s'il a circulé trop largement)."),
        QStringLiteral("Nouveau lien"));
    d->setObjectName(QStringLiteral("nouveauLien"));
    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    // The dialog is touched only after this test, since the page may have been closed while it was
    // open.
    if (!garde)
        co_return;
    d->deleteLater();
    // Closing or cancelling the dialog leaves the current link in force; only a confirmation goes
    // on to replace it.
    if (r != QDialog::Accepted)
        co_return;
    auto t = charger(QStringLiteral("nouveau"));
    co_await std::move(t);
}

// --- The member list's card -----------------------------------------------------------------

DemandesAdhesionCarte::DemandesAdhesionCarte(Json org, QWidget *parent) : ui::Carte(parent), m_org(std::move(org))
{
    setObjectName(QStringLiteral("demandesAdhesionCarte"));
    setStyleSheet(
        QStringLiteral("QFrame[classe=\"carte\"] { background: %1; }").arg(theme::couleurFondAttention().name()));
    definirCliquable(true);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(16, 12, 12, 12);
    l->setSpacing(12);
    auto *icone = new QLabel(this);
    icone->setPixmap(ui::imageIcone(QStringLiteral("how_to_reg"), theme::couleurAttention(), 24));
    l->addWidget(icone);
    auto *t = new QLabel(this);
    t->setObjectName(QStringLiteral("texteDemandes"));
    l->addWidget(t, 1);
    auto *chevron = new QLabel(this);
    chevron->setPixmap(ui::imageIcone(QStringLiteral("chevron_right"), theme::gris(), 22));
    l->addWidget(chevron);
    hide(); // no space until there is something to count
    connect(this, &ui::Carte::touchee, this, [this] { ouvrir(); });
    // The card listens to its own signal, so its text and visibility change together with whatever
    // else listens. A count of 0 hides it again.
    connect(this, &DemandesAdhesionCarte::compteChange, this, [this, t](int n) {
        t->setText(QStringLiteral("%1 demande(s) d'adhésion à examiner").arg(n));
        setVisible(n > 0);
    });
    // Must come after the connection above: without the right on members the count returns 0
    // without waiting, and the signal is then emitted during this very call.
    actualiser();
}

QCoro::Task<int> DemandesAdhesionCarte::compter(Json org)
{
    // Without the right on members the server is not asked, and the count of 0 keeps the card
    // hidden.
    if (!equipe::peut(org, QStringLiteral("membres")))
        co_return 0;
    const QString id = json::valeurTexte(org, "id");
    try {
        std::function<QCoro::Task<Json>()> lecture = [id]() { return lireAttente(id); };
        auto tache = Local::net<Json>(std::move(lecture), 15);
        const Json lignes = co_await std::move(tache);
        // The number of rows received is the count; an answer that is not an array counts as 0.
        co_return lignes.is_array() ? int(lignes.size()) : 0;
    } catch (...) {
        // A failure, such as being offline or running out of the 15 seconds, looks like no
        // request: the card hides and no error is shown.
        co_return 0;
    }
}

QCoro::Task<> DemandesAdhesionCarte::actualiser()
{
    QPointer<DemandesAdhesionCarte> garde(this);
    auto tache = compter(m_org);
    const int n = co_await std::move(tache);
    if (!garde)
        co_return;
    // Stored before the signal, so that code called by it already finds the new count.
    m_compte = n;
    emit compteChange(n);
}

QCoro::Task<> DemandesAdhesionCarte::ouvrir()
{
    QPointer<DemandesAdhesionCarte> garde(this);
    ui::Navigateur *nav = ui::Navigateur::de(this);
    // A card that is not inside a navigator has nowhere to open the page, so the touch does
    // nothing.
    if (!nav)
        co_return;
    auto page = nav->pousser(new LienAdhesionPage(m_org));
    // Resumes once the pushed page is closed. Requests may have been answered there, so the count
    // is read again, unless the card itself has gone meanwhile.
    co_await std::move(page);
    if (!garde)
        co_return;
    auto t = actualiser();
    co_await std::move(t);
}
