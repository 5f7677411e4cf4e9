/*
 * Lets the signed-in user change their display name or password and delete the account, each
 * through a coroutine that reports its outcome in a message. The page can be rebuilt while it is
 * open, so the typed texts and the busy flag are kept in members that outlast the widgets.
 * Password change and deletion both go through confirmer, which leaves the controls disabled on
 * success so the caller can go straight on to its request. A guarded pointer tells, after a wait,
 * whether the page still exists.
 */
#include "settings/ui/compte_page.h"

#include "base/theme.h"
#include "pages/agir.h"
#include "pages/messages.h"
#include "pages/protection_ui.h"
#include "core/session.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/style.h"
#include "settings/compte.h"
#include "settings/parametres.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

MonComptePage::MonComptePage(QWidget *parent) : reglages::PageReglage(QStringLiteral("Mon compte"), parent)
{
    setObjectName(QStringLiteral("monComptePage"));
    // Set before the page starts: the first construire has no field to read from and fills the
    // name from this member.
    m_texteNom = parametres::nomUtilisateur();
    demarrer();
}

void MonComptePage::construire()
{
    // On a rebuild the pointers still lead to the previous fields, so their texts are saved before
    // new ones replace them. The three fields are made together, so testing one is enough; on the
    // first pass it is null and the name from the constructor stands.
    if (m_nom) {
        m_texteNom = m_nom->text();
        m_texteMdp = m_mdp->text();
        m_texteRepete = m_repete->text();
    }
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    // Drops the previous build's buttons, which definirOccupe would otherwise still reach through
    // this list.
    m_actions.clear();
    const auto u = session::utilisateur();
    auto *email = new QLabel(QStringLiteral("E-mail : ") + (u ? u->email : QString()), p);
    email->setObjectName(QStringLiteral("email"));
    ui::teinter(email, theme::gris());
    c->addWidget(email);

    m_nom = ui::champSaisie(QStringLiteral("Nom complet"), p);
    m_nom->setText(m_texteNom);
    ui::bornerChamp(m_nom, "nom_complet");
    c->addWidget(m_nom);
    auto *boutonNom = new ui::BoutonPlein(QStringLiteral("Enregistrer le nom"), p);
    c->addWidget(boutonNom, 0, Qt::AlignLeft);
    connect(boutonNom, &QPushButton::clicked, this, [this] { enregistrerNom(); });
    // Enter goes through the button's click, which does nothing on a disabled button, so the busy
    // state blocks the keyboard as well.
    connect(m_nom, &QLineEdit::returnPressed, boutonNom, &QPushButton::click);
    m_actions << boutonNom;

    reglages::separateur(c, p);
    reglages::entete(c, p, QStringLiteral("Changer le mot de passe"));
    // sans borne : un mot de passe
    m_mdp = ui::champSaisie(QStringLiteral("Nouveau mot de passe (8 caractères minimum)"), p, true);
    m_mdp->setText(m_texteMdp);
    c->addWidget(m_mdp);
    // sans borne : un mot de passe
    m_repete = ui::champSaisie(QStringLiteral("Répéter le nouveau mot de passe"), p, true);
    m_repete->setText(m_texteRepete);
    c->addWidget(m_repete);
    auto *boutonMdp = new ui::BoutonPlein(QStringLiteral("Changer le mot de passe"), p);
    c->addWidget(boutonMdp, 0, Qt::AlignLeft);
    connect(boutonMdp, &QPushButton::clicked, this, [this] { changerMdp(); });
    connect(m_repete, &QLineEdit::returnPressed, boutonMdp, &QPushButton::click);
    m_actions << boutonMdp;

    reglages::separateur(c, p);
    auto *avatar = reglages::avatarIcone(ui::Icone::RetirerPersonne, theme::bord(), theme::couleurFondAlerte(), p);
    QPointer<MonComptePage> moi(this);
    reglages::Rangee *suppr = reglages::rangee(c, p, avatar, QStringLiteral("Supprimer mon compte"),
        QStringLiteral("Efface ton nom, ton e-mail et tes accès. Les opérations des groupes restent, sans ton nom."),
        [moi] {
            if (moi)
                moi->supprimerCompte();
        });
    suppr->setObjectName(QStringLiteral("supprimerCompte"));
    suppr->libelleTitre()->setFont(ui::police(1.0, QFont::Bold));
    ui::teinter(suppr->libelleTitre(), theme::bord());
    m_actions << suppr;
    // New widgets start enabled; applying the current flag again keeps them disabled when the
    // rebuild falls in the middle of a request.
    definirOccupe(m_occupe);
}

// Acts on the two buttons and the deletion row only. The text fields stay editable while busy, so
// a request must work on values copied beforehand.
void MonComptePage::definirOccupe(bool oui)
{
    m_occupe = oui;
    for (QWidget *w : m_actions)
        w->setEnabled(!oui);
}

QCoro::Task<> MonComptePage::enregistrerNom()
{
    QPointer<MonComptePage> garde(this);
    const std::optional<QString> nom = compte::nomValide(m_nom->text());
    if (!nom) {
        appli::msg(this, QStringLiteral("Le nom ne peut pas être vide."));
        co_return;
    }
    definirOccupe(true);
    // The request owns its copy of the validated name and does not depend on a field that a
    // rebuild may replace.
    auto envoi = pages::agir(this, [nom = *nom]() { return compte::enregistrerNom(nom); });
    const bool fait = co_await std::move(envoi);
    if (!garde)
        co_return;
    if (fait)
        appli::msg(this, QStringLiteral("Nom enregistré."));
    definirOccupe(false);
}

// Busy is set before the question appears, so a second click cannot start another request. A page
// destroyed during the wait gives false even when the password was right.
QCoro::Task<bool> MonComptePage::confirmer(QString message)
{
    QPointer<MonComptePage> garde(this);
    definirOccupe(true);
    auto confirmation = protection::confirmerMotDePasse(this, message);
    const bool confirme = co_await std::move(confirmation);
    if (garde && !confirme)
        definirOccupe(false);
    co_return garde &&confirme;
}

QCoro::Task<> MonComptePage::changerMdp()
{
    QPointer<MonComptePage> garde(this);
    // Read once, before the password question: the text that passed the check is the text that is
    // sent, whatever is typed meanwhile.
    const QString nouveau = m_mdp->text();
    const QString refus = compte::erreurMotDePasse(nouveau, m_repete->text());
    if (!refus.isEmpty()) {
        appli::msg(this, refus);
        co_return;
    }
    // Someone at an unlocked desk must not take the account over: the
    // current password comes first.
    auto confirmation = confirmer(QStringLiteral("Tu changes le mot de passe de ton compte."));
    const bool confirme = co_await std::move(confirmation);
    if (!garde || !confirme)
        co_return;
    // The controls are still disabled from confirmer; the end of this method releases them on
    // success and on failure alike.
    auto changement = pages::agir(this, [nouveau]() { return compte::changerMotDePasse(nouveau); });
    const bool fait = co_await std::move(changement);
    if (!garde)
        co_return;
    // A failed change keeps both fields filled for another try.
    if (fait) {
        m_mdp->clear();
        m_repete->clear();
        appli::msg(this, QStringLiteral("Mot de passe changé."));
    }
    definirOccupe(false);
}

QCoro::Task<> MonComptePage::supprimerCompte()
{
    QPointer<MonComptePage> garde(this);
    const int n = Local::enAttente().valeur();
    auto *d = new ui::DialogueSaisie(
        this, QStringLiteral("Supprimer ton compte ?"), compte::texteSuppression(), QStringLiteral("Supprimer"));
    d->setObjectName(QStringLiteral("dialogueSuppression"));
    d->definirDanger(true);
    d->setMinimumWidth(480);
    const QString avertissement = compte::avertissementSuppression(n);
    if (!avertissement.isEmpty()) {
        auto *a = new QLabel(avertissement, d);
        a->setObjectName(QStringLiteral("avertissement"));
        a->setWordWrap(true);
        ui::teinter(a, theme::bord());
        d->corps()->addWidget(a);
    }
    // sans borne : un mot de confirmation, jamais enregistré
    QLineEdit *champ = d->ajouterChamp(QStringLiteral("Tape SUPPRIMER pour confirmer"));
    // Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [champ]() { return ui::valeurLue(champ->text()); });
    // No value ends the deletion silently, while a wrong word gets a message. Nothing is busy yet,
    // so neither exit has anything to release.
    const std::optional<QString> saisi = co_await std::move(geste);
    if (!garde || !saisi)
        co_return;
    if (!compte::confirmationValide(*saisi)) {
        appli::msg(this, QStringLiteral("Tape SUPPRIMER pour confirmer."));
        co_return;
    }
    // Destroying the account needs the account's password, as changing it does.
    auto confirmation = confirmer(QStringLiteral("Tu supprimes ton compte."));
    const bool confirme = co_await std::move(confirmation);
    if (!garde || !confirme)
        co_return;
    // The server goes first: if it fails, the method stops with the local data and the session
    // untouched. Once it has succeeded there is no way back, so failures of the next two steps are
    // swallowed.
    try {
        auto suppression = compte::supprimerSurServeur();
        co_await std::move(suppression);
    } catch (...) {
        // A server without the procedure gets the web page's address, which
        // the common sentence lacks.
        if (garde) {
            definirOccupe(false);
            appli::msg(this, compte::messageEchecSuppression(std::current_exception(), parametres::pageSuppression()));
        }
        co_return;
    }
    try {
        auto effacement = compte::effacerDonneesLocales();
        co_await std::move(effacement);
    } catch (...) {
        // The account is gone on the server: signing out still follows.
    }
    try {
        auto sortie = session::deconnecter();
        co_await std::move(sortie);
    } catch (...) {
        // The account is gone: the page closes whatever the sign-out said.
    }
    if (garde) {
        // The page closes: the message must outlive it when the shell can carry it.
        const QString fait = QStringLiteral("Ton compte a été supprimé.");
        if (appli::messager)
            appli::annoncer(fait);
        else
            appli::msg(this, fait);
        // Busy stays set, since the account these buttons act on no longer exists.
        reglages::revenirAuDebut(this);
    }
}
