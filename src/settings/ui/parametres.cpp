/*
 * Shows the settings menu with its account card, a placeholder page, the account header and the
 * maker's logo. The menu is rebuilt whole when a display preference changes, when the
 * administrator check says yes and when an opened sub-page is done, so construire() reads the
 * session, the lock and the preferences afresh each time. Opening a page, checking the
 * administrator and signing out are coroutines: each holds a QPointer to the page and tests it
 * after waiting, since the page may have been destroyed meanwhile. The logo is decoded once and
 * then drawn at any size asked.
 */
#include "settings/ui/parametres.h"

#include "settings/ui/avis_page.h"
#include "settings/ui/console_velmor.h"

#include "core/horsligne.h"
#include "platform/preferences_app.h"
#include "base/theme.h"
#include "core/verrou.h"
#include "pages/registre.h"
#include "core/session.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "settings/parametres.h"
#include "settings/ui/compte_page.h"
#include "settings/ui/langue_page.h"
#include "settings/ui/securite_page.h"
#include "settings/ui/synchro_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

// --- Settings page ------------------------------------------------------------------

namespace {
// The account's initial in bold on a disc.
QLabel *avatarInitiale(const QString &nom, int diametre, const QColor &fond, const QColor &encre, QWidget *parent)
{
    auto *l = new QLabel(parametres::initiale(nom), parent);
    l->setObjectName(QStringLiteral("initiale"));
    l->setAlignment(Qt::AlignCenter);
    l->setFixedSize(diametre, diametre);
    // The letter grows with the disc: 48 gives a factor of about 1.33, and 40 about 1.11. The
    // divisor is a decimal number so that the fraction is not lost.
    l->setFont(ui::police(diametre / 36.0, QFont::Bold));
    l->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px;")
                         .arg(ui::css(fond), ui::css(encre))
                         .arg(diametre / 2));
    return l;
}
} // namespace

ParametresPage::ParametresPage(QWidget *parent) : reglages::PageReglage(QStringLiteral("Paramètres"), parent)
{
    setObjectName(QStringLiteral("parametresPage"));
    // The page is shown without waiting for the administrator check started below; that entry is
    // added later if the answer is yes.
    demarrer();
    // The casts bring preferences of different value types to their common base, so that one loop
    // can connect them. A change rebuilds this page, which also renews the summary on the display
    // row.
    for (NotifieBase *n : {static_cast<NotifieBase *>(&Pref::theme), static_cast<NotifieBase *>(&Pref::police),
             static_cast<NotifieBase *>(&Pref::animations)})
        connect(n, &NotifieBase::change, this, &ParametresPage::reconstruire);
    // Asked once for the life of this page: coming back from a sub-page
    // rebuilds it without asking again.
    verifierAdmin();
}

QString ParametresPage::resumeAffichage()
{
    return parametres::resumeAffichage(Pref::theme.valeur(), Pref::police.valeur(), Pref::animations.valeur());
}

QCoro::Task<> ParametresPage::verifierAdmin()
{
    QPointer<ParametresPage> garde(this);
    auto question = admin::estAdminVelmor();
    const bool oui = co_await std::move(question);
    // The page may have been closed during the wait, and its members must not be touched then.
    if (!garde)
        co_return;
    m_admin = oui;
    // A negative answer needs no rebuild, as the entry is not on the page yet.
    if (oui)
        reconstruire();
}

// Takes charge of a page just created: it is handed to the navigator, or deleted when there is
// none to receive it. The rebuild that follows refreshes what the sub-page may have changed, such
// as the name on the card or the state of the PIN code.
QCoro::Task<> ParametresPage::ouvrir(ui::Page *page)
{
    QPointer<ParametresPage> garde(this);
    ui::Navigateur *nav = navigateur();
    if (!nav) {
        delete page;
        co_return;
    }
    auto poussee = nav->pousser(page);
    co_await std::move(poussee);
    if (garde)
        reconstruire();
}

// Asks for confirmation, signs out, then returns to the navigator's first page. Refusing the
// dialogue leaves everything as it was.
QCoro::Task<> ParametresPage::deconnecter()
{
    QPointer<ParametresPage> garde(this);
    // Read before the dialogue opens, because the warning depends on how many items still wait to
    // be sent and on whether the account is anonymous. Having no user counts as not anonymous.
    const int n = Local::enAttente().valeur();
    const auto u = session::utilisateur();
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Se déconnecter ?"),
        parametres::texteDeconnexion(n, u && u->anonyme), QStringLiteral("Se déconnecter"));
    d->setObjectName(QStringLiteral("dialogueDeconnexion"));
    d->definirDanger(true);
    d->setMinimumWidth(420);
    const int r = co_await ui::attendre(d);
    // Tested before d is used again: the dialogue was created with this page, and may be gone with
    // it.
    if (!garde)
        co_return;
    d->deleteLater();
    if (r != QDialog::Accepted)
        co_return;
    // A failure must not stop the return to the first page, so any exception ends here and the
    // code after the block runs in both cases.
    try {
        auto sortie = session::deconnecter();
        co_await std::move(sortie);
    } catch (...) {
        // The sign-in of this device is forgotten even without an answer.
    }
    if (garde)
        reglages::revenirAuDebut(this);
}

void ParametresPage::construire()
{
    QVBoxLayout *liste = colonne();
    QWidget *parent = contenu();
    const auto u = session::utilisateur();
    const QString nom = parametres::nomUtilisateur(u);

    // The account card, on the action colour.
    auto *carte = new QFrame(parent);
    // The style below selects the card by this name, which keeps the background and the rounding
    // off the labels inside. The two names must change together.
    carte->setObjectName(QStringLiteral("carteCompte"));
    carte->setStyleSheet(
        QStringLiteral("#carteCompte { background: %1; border-radius: 16px; }").arg(ui::css(theme::em())));
    auto *rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(18, 16, 18, 16);
    rangee->setSpacing(14);
    rangee->addWidget(avatarInitiale(nom, 48, theme::blanc(), theme::encreSurFond(theme::em(), theme::blanc()), carte));
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    // The fallback text is for display only: the disc above still receives the empty name.
    auto *ligneNom = new QLabel(nom.isEmpty() ? QStringLiteral("Mon compte") : nom, carte);
    ligneNom->setObjectName(QStringLiteral("nomCompte"));
    ligneNom->setFont(ui::police(1.1, QFont::DemiBold));
    ui::teinter(ligneNom, theme::encreSurFond(theme::blanc(), theme::em()));
    textes->addWidget(ligneNom);
    auto *email = new QLabel(u ? u->email : QString(), carte);
    email->setObjectName(QStringLiteral("emailCompte"));
    email->setFont(ui::police(0.86));
    ui::teinter(email, theme::encreSurFond(theme::blancDoux(), theme::em()));
    textes->addWidget(email);
    rangee->addLayout(textes, 1);
    liste->addWidget(carte);
    liste->addSpacing(8);

    // Captured by the click handlers instead of a bare pointer, so a click handled after the page
    // is gone does nothing.
    QPointer<ParametresPage> moi(this);
    // Adds one menu entry. It receives a function that makes the sub-page, not the page itself, so
    // nothing is built before the click and each opening gets a new one. The click handler copies
    // moi and page, because the locals of construire() are gone by the time it runs.
    auto entree = [&](ui::Icone icone, const QString &titre, const QString &sousTitre,
                      std::function<ui::Page *()> page) {
        auto *avatar = reglages::avatarIcone(icone, theme::em(), theme::couleurDoux(), parent);
        reglages::Rangee *r = reglages::rangee(
            liste, parent, avatar, titre, sousTitre,
            [moi, page] {
                // The returned task is not kept: a QCoro task starts at once and carries on
                // without its handle.
                if (moi)
                    moi->ouvrir(page());
            },
            true);
        r->setObjectName(QStringLiteral("entree"));
        return r;
    };
    entree(ui::Icone::Personne, QStringLiteral("Mon compte"), QStringLiteral("Nom, e-mail, mot de passe"),
        [] { return new MonComptePage; });
    entree(ui::Icone::Langue, QStringLiteral("Langue"), QStringLiteral("Français"), [] { return new LanguePage; });
    // The subtitle is computed at each build, so it is right again after a return from the PIN
    // page.
    entree(ui::Icone::Cadenas, QStringLiteral("Sécurité"),
        Verrou::codeDefini() ? QStringLiteral("Code PIN activé") : QStringLiteral("Code PIN désactivé"),
        [] { return new SecuritePage; });
    entree(ui::Icone::Cloche, QStringLiteral("Notifications"), QStringLiteral("Choisir les alertes affichées"),
        [] { return new NotificationsPage; });
    entree(ui::Icone::Synchro, QStringLiteral("Synchronisation"),
        QStringLiteral("Envoi au serveur, copie du téléphone"), [] { return new SynchroPage; });
    // This page is made by name through the registry, with an empty Json as its argument, so its
    // class is not needed here.
    entree(ui::Icone::Palette, QStringLiteral("Affichage"), resumeAffichage(), [] {
        return registre::creer(QStringLiteral("AffichagePage"), Json(), QStringLiteral("Affichage"));
    })->setProperty("resume", true);
    // Absent until verifierAdmin() has received a yes. It only decides whether the entry is shown;
    // the page behind it does its own check when opened.
    if (m_admin == true)
        entree(ui::Icone::Admin, QStringLiteral("Espace Velmor"),
            QStringLiteral("Statistiques, avis des testeurs, messages du site"), [] { return new EspaceVelmorPage; });
    entree(ui::Icone::Avis, QStringLiteral("Donner mon avis"),
        QStringLiteral("Version de test : dis-nous ce qui marche et ce qui coince"), [] { return new AvisPage; });
    entree(ui::Icone::Info, QStringLiteral("À propos"), parametres::versionCourte(), [] { return new AProposPage; });
    entree(ui::Icone::Assistance, QStringLiteral("Nous contacter"), QStringLiteral("Aide et service client"),
        [] { return registre::creer(QStringLiteral("ContactPage"), Json(), QStringLiteral("Nous contacter")); });

    reglages::separateur(liste, parent);
    auto *sortie = reglages::avatarIcone(ui::Icone::Sortie, theme::bord(), theme::couleurFondAlerte(), parent);
    // No chevron here, since the row opens a confirmation and not a sub-page.
    reglages::Rangee *deco =
        reglages::rangee(liste, parent, sortie, QStringLiteral("Se déconnecter"), QString(), [moi] {
            if (moi)
                moi->deconnecter();
        });
    deco->setObjectName(QStringLiteral("deconnexion"));
    // Applied after creation, as the row's constructor has already given the title its ordinary
    // font and colour.
    deco->libelleTitre()->setFont(ui::police(1.0, QFont::Bold));
    ui::teinter(deco->libelleTitre(), theme::bord());
}

// --- Page to come -----------------------------------------------------------------------

PageAVenir::PageAVenir(const QString &titre, QWidget *parent) : reglages::PageReglage(titre, parent)
{
    demarrer();
}

void PageAVenir::construire()
{
    reglages::note(colonne(), contenu(), QStringLiteral("Cette page arrive dans une prochaine version de Nuvra."));
}

// --- Account header ---------------------------------------------------------------------

EnteteCompte::EnteteCompte(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("enteteCompte"));
    setProperty("classe", QStringLiteral("carte"));
    // The account is read once, at construction, and nothing here listens for a change: showing
    // another account takes a new header.
    const auto u = session::utilisateur();
    const QString nom = parametres::nomUtilisateur(u);
    auto *rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(16, 10, 16, 10);
    rangee->setSpacing(12);
    rangee->addWidget(avatarInitiale(nom, 40, theme::em(), theme::blanc(), this));
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *ligne = new QLabel(nom.isEmpty() ? QStringLiteral("Mon compte") : nom, this);
    ligne->setFont(ui::police(1.0, QFont::Bold));
    ui::teinter(ligne, theme::texte());
    textes->addWidget(ligne);
    // An anonymous account gets a line saying how it is attached to the device; for the others
    // only the name is shown.
    if (u && u->anonyme) {
        auto *code = new QLabel(QStringLiteral("Accès par code d'invitation, lié à ce téléphone"), this);
        code->setWordWrap(true);
        ui::teinter(code, theme::gris());
        textes->addWidget(code);
    }
    rangee->addLayout(textes, 1);
}

// --- Logo and name line ------------------------------------------------------------------------

// Outside any namespace, as resource initialisation requires.
static void initialiserLogo()
{
    // Registers the resources of the logo file explicitly, because a linker can drop them when
    // they come from a static library. It must run before the image is loaded.
    Q_INIT_RESOURCE(logo);
}

namespace {
// Counts the runs of the decoding below: 0 before the first logo is asked for, then 1 however many
// are drawn.
int s_decodages = 0;

// The maker's mark, decoded from the program's PNG bytes once per run.
const QImage &imageLogo()
{
    // A local static is initialised on the first call only, even with several threads. A load that
    // fails leaves a null image, which is kept for the rest of the run and not tried again.
    static const QImage image = [] {
        initialiserLogo();
        ++s_decodages;
        QImage i;
        i.load(QStringLiteral(":/reglages/velmor.png"), "PNG");
        return i;
    }();
    return image;
}
} // namespace

QPixmap parametres::logoVelmor(int taille)
{
    const QImage &image = imageLogo();
    QPixmap p = ui::toile(taille, taille);
    // Without an image the caller still gets a canvas of the size asked, so the layout around it
    // does not change.
    if (image.isNull())
        return p;
    QPainter g(&p);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fits the whole image in the square without distortion and centres it. For a size of 200, an
    // image of 400 by 100 becomes 200 by 50, drawn at 0 across and 75 down.
    const QSizeF dans = QSizeF(image.size()).scaled(QSizeF(taille, taille), Qt::KeepAspectRatio);
    g.drawImage(QRectF(QPointF((taille - dans.width()) / 2, (taille - dans.height()) / 2), dans), image);
    return p;
}

int parametres::decodagesLogo()
{
    return s_decodages;
}
