/*
 * Draws the security page and the notifications page, and runs what their buttons and switches do.
 * construire reads the stored state, so an action changes the store first and then calls
 * reconstruire instead of adjusting widgets. The PIN actions are coroutines built on one dialog:
 * demanderPin reads a code, codeActuel and nouveauCode check it, and activer, changer and
 * desactiver chain these steps before Verrou is written. The page can be destroyed while a dialog
 * is open, so a coroutine that uses the page after a wait tests a QPointer to it first.
 */
#include "settings/ui/securite_page.h"
#include "platform/backend.h"

#include "platform/preferences_app.h"
#include "core/protection.h"
#include "base/theme.h"
#include "pages/agir.h"
#include "pages/messages.h"
#include "pages/protection_ui.h"
#include "core/verrou.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "settings/securite.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// --- Security -------------------------------------------------------------------------

SecuritePage::SecuritePage(QWidget *parent) : reglages::PageReglage(QStringLiteral("Sécurité"), parent)
{
    setObjectName(QStringLiteral("securitePage"));
    // construire is virtual, and a call from the base constructor would not reach this class's
    // version. demarrer is therefore called here, once the base part is built.
    demarrer();
}

void SecuritePage::construire()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();

    cartePin(c, p);
    rubriquesVerrouillees(c, p);
    dejaEnPlace(c, p);
}

// The PIN's state and what can be done with it.
void SecuritePage::cartePin(QVBoxLayout *c, QWidget *p)
{
    // Read once per build, so the icon, the label and the buttons agree. After a code is set or
    // removed, reconstruire brings the card to its other form.
    const bool pin = Verrou::codeDefini();
    auto *carte = new ui::Carte(p);
    carte->setObjectName(QStringLiteral("cartePin"));
    auto *interieur = new QVBoxLayout(carte);
    interieur->setContentsMargins(18, 16, 18, 16);
    interieur->setSpacing(10);
    auto *haut = new QHBoxLayout;
    haut->setSpacing(10);
    auto *cadenas = new QLabel(carte);
    cadenas->setPixmap(
        ui::imageIcone(pin ? ui::Icone::Cadenas : ui::Icone::CadenasOuvert, pin ? theme::em() : theme::bord(), 26));
    haut->addWidget(cadenas);
    auto *etat = new QLabel(pin ? QStringLiteral("Code PIN activé") : QStringLiteral("Code PIN désactivé"), carte);
    etat->setObjectName(QStringLiteral("etatPin"));
    etat->setFont(ui::police(1.15, QFont::DemiBold));
    ui::teinter(etat, theme::texte());
    haut->addWidget(etat, 1);
    interieur->addLayout(haut);
    auto *explication = new QLabel(QStringLiteral("Le code est demandé à l'ouverture de Nuvra et quand tu reviens dans "
                                                  "l'application après plus d'une minute. Après 5 erreurs, il faut "
                                                  "patienter 30 secondes."),
        carte);
    explication->setWordWrap(true);
    ui::teinter(explication, theme::texte());
    interieur->addWidget(explication);
    auto *boutons = new QHBoxLayout;
    boutons->setSpacing(12);
    // activer asks for no current code, so its button is built only while none is set. The two
    // other actions begin with codeActuel, which needs a code to compare with.
    if (!pin) {
        auto *activerBouton = new ui::BoutonPlein(QStringLiteral("Activer le code PIN"), carte);
        activerBouton->setIcon(ui::imageIcone(ui::Icone::Cadenas, theme::texte(), 18));
        // The slot drops the returned task. A QCoro task starts at once and its coroutine runs on
        // without the task object, so the dialogs still follow one another.
        connect(activerBouton, &QPushButton::clicked, this, [this] { activer(); });
        boutons->addWidget(activerBouton);
    } else {
        auto *changerBouton = new QPushButton(QStringLiteral("Changer le code"), carte);
        changerBouton->setIcon(ui::imageIcone(ui::Icone::Cle, theme::em(), 18));
        changerBouton->setProperty("classe", QStringLiteral("contour"));
        connect(changerBouton, &QPushButton::clicked, this, [this] { changer(); });
        boutons->addWidget(changerBouton);
        auto *retirer = new ui::BoutonTexte(QStringLiteral("Désactiver le code"), carte);
        retirer->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(ui::encreTexte(theme::bord()))));
        connect(retirer, &QPushButton::clicked, this, [this] { desactiver(); });
        boutons->addWidget(retirer);
    }
    boutons->addStretch(1);
    interieur->addLayout(boutons);
    c->addWidget(carte);
}

void SecuritePage::rubriquesVerrouillees(QVBoxLayout *c, QWidget *p)
{
    reglages::entete(c, p, QStringLiteral("Rubriques verrouillées"));
    reglages::note(c, p,
        QStringLiteral("Une rubrique verrouillée demande le code de protection de l'organisation (ou ton mot "
                       "de passe). La clôture du cycle et les réglages sont toujours protégés."));
    QPointer<SecuritePage> moi(this);
    for (const auto &[cle, libelle] : Protection::rubriques()) {
        // A structured binding cannot be captured by a lambda in C++17, so named copies are made.
        // They also give the callback its own strings, which stay valid after the loop.
        const QString k = cle, l = libelle;
        reglages::rangeeInterrupteur(c, p, libelle, QString(), Protection::verrous.contains(cle), [moi, k, l](bool v) {
            if (moi)
                moi->basculer(k, l, v);
        })->setObjectName(QStringLiteral("rubrique_") + cle);
    }
}

void SecuritePage::dejaEnPlace(QVBoxLayout *c, QWidget *p)
{
    reglages::entete(c, p, QStringLiteral("Déjà en place"));
    const QString adresse = ReglagesBackend::lire().adresse;
    {
        auto *etat = new QLabel(p);
        const bool chiffree = securite::connexionChiffree(adresse);
        etat->setPixmap(ui::imageIcone(
            chiffree ? ui::Icone::CocheCercle : ui::Icone::Erreur, chiffree ? theme::em() : theme::bord(), 20));
        reglages::rangee(c, p, etat, securite::ligneConnexion(adresse), QString(), {})
            ->setObjectName(QStringLiteral("connexion"));
    }
    for (const QString &t :
        {QStringLiteral("Chaque organisation ne voit que ses propres données (règles de sécurité du serveur)"),
            QStringLiteral("Opérations jamais effacées : historique et audit"),
            QStringLiteral("Réglages protégés par un code"), QStringLiteral("Application signée par Velmor")}) {
        auto *coche = new QLabel(p);
        coche->setPixmap(ui::imageIcone(ui::Icone::CocheCercle, theme::em(), 20));
        reglages::rangee(c, p, coche, t, QString(), {});
    }
}

// Returns the text without judging it: the callers test its format or compare it. A page destroyed
// during the wait gives the same empty result as a cancel.
QCoro::Task<std::optional<QString>> SecuritePage::demanderPin(QString titre)
{
    QPointer<SecuritePage> garde(this);
    auto *d = new ui::DialogueSaisie(this, titre, QString(), QStringLiteral("Valider"));
    d->setObjectName(QStringLiteral("dialoguePin"));
    // sans borne : un code de 4 chiffres
    QLineEdit *champ = d->ajouterChamp(QStringLiteral("Code à 4 chiffres"), true);
    // The limit applies before the trim: " 123" fills the four places and comes back as "123".
    // ImhDigitsOnly is only a hint to the input method, so letters can still be typed. This is why
    // nouveauCode passes the result to codeValide.
    champ->setMaxLength(4);
    champ->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(champ, &QLineEdit::returnPressed, d->boutonAction(), &QPushButton::click);
    // Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [champ]() { return ui::valeurLue(champ->text().trimmed()); });
    std::optional<QString> saisi = co_await std::move(geste);
    if (!garde)
        co_return std::nullopt;
    co_return saisi;
}

QCoro::Task<std::optional<QString>> SecuritePage::nouveauCode()
{
    QPointer<SecuritePage> garde(this);
    auto premiere = demanderPin(QStringLiteral("Choisis un code"));
    const std::optional<QString> code = co_await std::move(premiere);
    if (!garde || !code)
        co_return std::nullopt;
    // The format is tested before the repeat is asked, so a malformed code is refused after one
    // dialog, not two.
    if (!securite::codeValide(*code)) {
        appli::msg(this, QStringLiteral("Le code doit contenir exactement 4 chiffres."));
        co_return std::nullopt;
    }
    auto seconde = demanderPin(QStringLiteral("Répète le code"));
    const std::optional<QString> encore = co_await std::move(seconde);
    if (!garde || !encore)
        co_return std::nullopt;
    // With "1234" then "1243" the message is shown and nothing is returned, so definirNouveauCode
    // stops before writing to Verrou. The repeat needs no format test, since it must equal a code
    // that passed.
    if (*encore != *code) {
        appli::msg(this, QStringLiteral("Les deux codes ne sont pas identiques."));
        co_return std::nullopt;
    }
    co_return code;
}

QCoro::Task<bool> SecuritePage::codeActuel()
{
    QPointer<SecuritePage> garde(this);
    auto demande = demanderPin(QStringLiteral("Entre ton code actuel"));
    const std::optional<QString> actuel = co_await std::move(demande);
    if (!garde || !actuel)
        co_return false;
    // A cancel has already left without a message; only a wrong code gets one. Both give false, so
    // the callers need a single test.
    if (!Verrou::verifier(*actuel)) {
        appli::msg(this, QStringLiteral("Code incorrect."));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> SecuritePage::definirNouveauCode()
{
    QPointer<SecuritePage> garde(this);
    auto demande = nouveauCode();
    const std::optional<QString> code = co_await std::move(demande);
    if (!garde || !code)
        co_return;
    // A false result from essayer ends the coroutine here: the card is not redrawn and no success
    // is announced.
    if (!pages::essayer(this, [&code]() { Verrou::definir(*code); }))
        co_return;
    reconstruire();
    appli::msg(this, QStringLiteral("Code activé. Il sera demandé à chaque ouverture de Nuvra."));
}

QCoro::Task<> SecuritePage::activer()
{
    auto definition = definirNouveauCode();
    co_await std::move(definition);
}

QCoro::Task<> SecuritePage::desactiver()
{
    QPointer<SecuritePage> garde(this);
    auto verification = codeActuel();
    const bool bon = co_await std::move(verification);
    if (!garde || !bon)
        co_return;
    if (!pages::essayer(this, []() { Verrou::retirer(); }))
        co_return;
    reconstruire();
    appli::msg(this, QStringLiteral("Code désactivé."));
}

QCoro::Task<> SecuritePage::changer()
{
    QPointer<SecuritePage> garde(this);
    auto verification = codeActuel();
    const bool bon = co_await std::move(verification);
    if (!garde || !bon)
        co_return;
    // The old code is replaced only once the new one is confirmed: a
    // cancelled change must not leave the application without a code.
    auto definition = definirNouveauCode();
    co_await std::move(definition);
}

// Locking applies at once; unlocking must be confirmed first. With valeur true the code goes
// straight to Protection::basculer. The strings are taken by value, so the coroutine frame keeps
// them alive while the dialog is open.
QCoro::Task<> SecuritePage::basculer(QString cle, QString libelle, bool valeur)
{
    QPointer<SecuritePage> garde(this);
    if (!valeur) {
        auto confirmation = protection::confirmerMotDePasse(this, securite::texteRetraitProtection(libelle));
        const bool ok = co_await std::move(confirmation);
        // Tested apart from ok, because a refusal still has work to do on a live page: the switch
        // has already moved on the screen, and the rebuild returns it to the stored state.
        if (!garde)
            co_return;
        if (!ok) {
            reconstruire(); // the switch goes back on
            co_return;
        }
    }
    Protection::basculer(cle, valeur);
    reconstruire();
}

// --- Notifications ----------------------------------------------------------------------------

NotificationsPage::NotificationsPage(QWidget *parent) : reglages::PageReglage(QStringLiteral("Notifications"), parent)
{
    setObjectName(QStringLiteral("notificationsPage"));
    demarrer();
}

void NotificationsPage::construire()
{
    auto *intro = new QLabel(QStringLiteral("Les crédits en retard et les alertes de caisse sont toujours affichés. Tu "
                                            "peux masquer les autres rappels."),
        contenu());
    intro->setWordWrap(true);
    ui::teinter(intro, theme::gris());
    colonne()->addWidget(intro);
    colonne()->addSpacing(8);
    // Each call pairs a preference key with the value now in force. The two must belong to the
    // same preference, or the switch would show one setting and write another.
    choix(QStringLiteral("pref_alertes_echeances"), Pref::alertesEcheances,
        QStringLiteral("Échéances de crédit proches"),
        QStringLiteral("Rappel quelques jours avant la date de remboursement"));
    choix(QStringLiteral("pref_alertes_recus"), Pref::alertesRecus, QStringLiteral("Reçus non envoyés"),
        QStringLiteral("Rappel quand un membre n'a pas reçu son reçu"));
    choix(QStringLiteral("pref_alertes_absences"), Pref::alertesAbsences, QStringLiteral("Absences, retards et parts"),
        QStringLiteral("Absences répétées, retards et parts sous le minimum"));
}

void NotificationsPage::choix(const QString &cle, bool valeur, const QString &titre, const QString &sousTitre)
{
    QPointer<NotificationsPage> moi(this);
    // cle is copied into the callback, since the reference parameter ends with this call while the
    // switch lives on.
    reglages::rangeeInterrupteur(colonne(), contenu(), titre, sousTitre, valeur, [moi, cle](bool v) {
        // Written before the counter moves, so that a recomputation it sets off reads the new
        // value.
        Pref::ecrire(cle, v);
        // Every page that computes alerts recomputes them with the new switch.
        Local::synchro().incrementer();
        // Only the redraw needs the page: the preference is saved and the counter moved even when
        // it is gone.
        if (moi)
            moi->reconstruire();
    })->setObjectName(cle);
}
