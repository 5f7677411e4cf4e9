#include "app/connexion.h"
#include "platform/ui/texte.h"

#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/main_acces.h"
#include "core/requetes.h"
#include "base/theme.h"
#include "pages/demande.h"
#include "pages/messages.h"
#include "core/verrou.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The sign-in flows' dialogs: their grey notes and fields go in the body.
ui::DialogueSaisie *nouveauDialogue(QWidget *parent, const QString &nom, const QString &titre, const QString &action)
{
    auto *d = new ui::DialogueSaisie(parent, titre, QString(), action);
    d->setObjectName(nom);
    d->setMinimumWidth(340);
    return d;
}

QString messageAuth(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const ErreurAuth &a) {
        return horsligne::messageConnexion(a.message());
    } catch (...) {
        return horsligne::lisible(e);
    }
}

} // namespace

// --- The page ---------------------------------------------------------------------------

Connexion::Connexion(QWidget *parent) : ui::Page(parent)
{
    setObjectName(QStringLiteral("connexion"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_bande = new QWidget(this);
    m_bande->setFixedHeight(4);
    colonne->addWidget(m_bande);

    auto *defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The form keeps a readable width in the middle of a wide window.
    auto *colonneForm = new QWidget;
    auto *formulaire = new QVBoxLayout(colonneForm);
    formulaire->setContentsMargins(24, 0, 24, 24);
    formulaire->setSpacing(12);
    QWidget *corps = ui::colonneLisible(colonneForm, ui::largeurFormulaire, defilement);
    formulaire->addSpacing(40);
    m_titre = new QLabel(QStringLiteral("Nuvra"), colonneForm);
    m_titre->setAlignment(Qt::AlignCenter);
    formulaire->addWidget(m_titre);
    m_sousTitre = new QLabel(QStringLiteral("La comptabilité des groupes d'épargne et de crédit"), colonneForm);
    m_sousTitre->setAlignment(Qt::AlignCenter);
    m_sousTitre->setWordWrap(true);
    formulaire->addWidget(m_sousTitre);
    formulaire->addSpacing(16);
    m_formulaire = formulaire;
    m_placeNom = formulaire->count();
    // sans borne : une adresse e-mail, vérifiée par le serveur
    m_email = ui::ajouterChampEtiquete(formulaire, QStringLiteral("E-mail"), colonneForm);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // sans borne : un mot de passe
    m_motDePasse = ui::ajouterChampEtiquete(formulaire, QStringLiteral("Mot de passe"), colonneForm, true);
    formulaire->addSpacing(4);
    m_principal = new ui::BoutonPlein(QString(), colonneForm);
    formulaire->addWidget(m_principal);
    m_mode = new ui::BoutonTexte(QString(), colonneForm);
    formulaire->addWidget(m_mode);
    m_code = new QPushButton(QStringLiteral("J'ai un code d'invitation"), colonneForm);
    m_code->setIcon(ui::icone(QStringLiteral("key"), theme::em(), 18));
    m_code->setProperty("classe", QStringLiteral("contour"));
    formulaire->addWidget(m_code);
    m_oubli = new ui::BoutonTexte(QStringLiteral("Mot de passe oublié ?"), colonneForm);
    formulaire->addWidget(m_oubli);
    formulaire->addStretch(1);
    defilement->setWidget(corps);
    colonne->addWidget(defilement, 1);

    connect(m_principal, &QPushButton::clicked, this, [this] { valider(); });
    // Enter in any field submits the form, as its one action.
    for (QLineEdit *champ : {m_email, m_motDePasse})
        connect(champ, &QLineEdit::returnPressed, this, [this] {
            if (!m_occupe)
                valider();
        });
    connect(m_mode, &QPushButton::clicked, this, &Connexion::basculerMode);
    connect(m_code, &QPushButton::clicked, this, [this] { appli::rejoindreParCode(this); });
    connect(
        m_oubli, &QPushButton::clicked, this, [this] { appli::recupererMotDePasse(this, m_email->text().trimmed()); });
    // Typing starts in the e-mail field: the form is what the page is for.
    definirFocusInitial(m_email);
    styler();
    actualiser();
}

void Connexion::reconstruire()
{
    styler();
}

// Colours and sizes through palettes and fonts where the application's style
// sheet has no rule for the widget: a widget's own style sheet is parsed and
// matched apart, at every start.
void Connexion::styler()
{
    const auto colorer = [](QWidget *w, QPalette::ColorRole role, const QColor &c) {
        QPalette p = w->palette();
        p.setColor(role, c);
        w->setPalette(p);
    };
    m_bande->setAutoFillBackground(true);
    colorer(m_bande, QPalette::Window, theme::bord());
    QFont titre = QApplication::font();
    titre.setPointSize(qRound(ui::police().pointSizeF() * 2.4));
    titre.setWeight(QFont::DemiBold);
    m_titre->setFont(titre);
    colorer(m_titre, QPalette::WindowText, theme::em());
    colorer(m_sousTitre, QPalette::WindowText, theme::gris());
    // The text button's colour is a rule of the style sheet: only a sheet of
    // its own overrides it.
    m_oubli->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(ui::encreTexte(theme::bord()))));
}

// The name field of an account's creation, made the first time it is shown:
// most starts show the sign-in page, drawn sooner without it.
void Connexion::creerChampNom()
{
    QWidget *colonneForm = m_formulaire->parentWidget();
    m_nom = ui::ajouterChampEtiquete(m_formulaire, QStringLiteral("Nom complet"), colonneForm, false, m_placeNom);
    ui::bornerChamp(m_nom, "nom_complet");
    connect(m_nom, &QLineEdit::returnPressed, this, [this] {
        if (!m_occupe)
            valider();
    });
    // Before the e-mail in the keyboard's order, as on the page: after the
    // widget that takes the focus before it.
    QWidget *avant = m_email->previousInFocusChain();
    while (avant != m_email && avant->focusPolicy() == Qt::NoFocus)
        avant = avant->previousInFocusChain();
    if (avant != m_email)
        QWidget::setTabOrder(avant, m_nom);
}

void Connexion::actualiser()
{
    if (m_inscription && !m_nom)
        creerChampNom();
    if (m_nom)
        m_nom->setVisible(m_inscription);
    m_principal->setText(m_inscription ? QStringLiteral("Créer mon compte") : QStringLiteral("Se connecter"));
    m_mode->setText(m_inscription ? QStringLiteral("J'ai déjà un compte") : QStringLiteral("Créer un compte"));
    m_oubli->setVisible(!m_inscription);
    m_principal->setEnabled(!m_occupe);
    m_code->setEnabled(!m_occupe);
    m_oubli->setEnabled(!m_occupe);
}

void Connexion::basculerMode()
{
    m_inscription = !m_inscription;
    actualiser();
}

void Connexion::definirOccupe(bool oui)
{
    m_occupe = oui;
    actualiser();
}

QCoro::Task<> Connexion::valider()
{
    QPointer<Connexion> garde(this);
    definirOccupe(true);
    const QString email = m_email->text().trimmed();
    const QString motDePasse = m_motDePasse->text();
    try {
        if (m_inscription) {
            Json metadonnees = Json::object();
            metadonnees["nom"] = u8(m_nom->text().trimmed());
            const ReponseInscription r = co_await appli::db().inscrire(email, motDePasse, std::move(metadonnees));
            if (!r.session && garde)
                appli::msg(this, QStringLiteral("Compte créé. Vérifie ton e-mail, puis connecte-toi."));
        } else {
            co_await appli::db().connecter(email, motDePasse);
            Verrou::verrouille.definir(false);
        }
    } catch (...) {
        if (garde)
            appli::msg(this, horsligne::lisible(std::current_exception()));
    }
    if (garde)
        definirOccupe(false);
}

// --- Forgotten password ---------------------------------------------------------------------

namespace appli {

namespace {
// The code dialog: its fields and the eye button that shows both passwords.
struct ChampsCode
{
    QLineEdit *code;
    QLineEdit *nouveau;
    QLineEdit *repete;
};

ChampsCode remplirDialogueCode(ui::DialogueSaisie *d, const QString &email)
{
    d->corps()->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Si un compte existe pour ") + email
            + QStringLiteral(", un e-mail vient d'être envoyé avec un code. Il n'est valable qu'une fois "
                             "et peu de temps."),
        d));
    ChampsCode c;
    // sans borne : un code et des mots de passe, vérifiés par le serveur
    c.code = d->ajouterChamp(QStringLiteral("Code reçu par e-mail"));
    c.code->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *rangee = new QHBoxLayout;
    // sans borne : un mot de passe
    c.nouveau = ui::champSaisie(QStringLiteral("Nouveau mot de passe (8 caractères ou plus)"), d, true);
    rangee->addWidget(c.nouveau, 1);
    d->corps()->addWidget(ui::etiqueter(c.nouveau, d));
    d->corps()->addLayout(rangee);
    // sans borne : un mot de passe
    c.repete = d->ajouterChamp(QStringLiteral("Répète le nouveau mot de passe"), true);
    rangee->addWidget(ui::boutonOeil({c.nouveau, c.repete}, d));
    return c;
}
} // namespace

QCoro::Task<> recupererMotDePasse(QWidget *contexte, QString email)
{
    QPointer<QWidget> garde(contexte);
    auto *d1 = nouveauDialogue(contexte, QStringLiteral("dialogueOubli"), QStringLiteral("Mot de passe oublié"),
        QStringLiteral("Recevoir le code"));
    d1->corps()->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Entre l'adresse e-mail de ton compte Nuvra. Tu vas recevoir un code de "
                       "vérification."),
        d1));
    // sans borne : une adresse e-mail, vérifiée par le serveur
    QLineEdit *champEmail = d1->ajouterChamp(QStringLiteral("E-mail"));
    champEmail->setText(email);
    const int r1 = co_await ui::attendre(d1);
    if (!garde)
        co_return;
    const QString adresse = nettoyerEmail(champEmail->text());
    d1->deleteLater();
    if (r1 != QDialog::Accepted)
        co_return;
    if (!emailValide(adresse)) {
        appli::msg(contexte, QStringLiteral("Adresse e-mail incorrecte."));
        co_return;
    }
    try {
        co_await appli::db().demanderCodeRecuperation(adresse);
    } catch (...) {
        if (garde)
            appli::msg(contexte, messageAuth(std::current_exception()));
        co_return;
    }
    if (!garde)
        co_return;

    // The code is already sent: the dialog is closed only by its buttons.
    auto *d2 = nouveauDialogue(contexte, QStringLiteral("dialogueCode"), QStringLiteral("Code de vérification"),
        QStringLiteral("Changer le mot de passe"));
    d2->ignorerEchap(true);
    const ChampsCode c = remplirDialogueCode(d2, adresse);
    const int r2 = co_await ui::attendre(d2);
    if (!garde)
        co_return;
    const QString code = c.code->text();
    const QString nouveau = c.nouveau->text();
    const QString repete = c.repete->text();
    d2->deleteLater();
    if (r2 != QDialog::Accepted)
        co_return;
    if (!codeUniqueValide(code)) {
        appli::msg(contexte, QStringLiteral("Le code reçu par e-mail compte au moins 6 chiffres."));
        co_return;
    }
    if (nouveau.size() < 8) {
        appli::msg(contexte, QStringLiteral("Le mot de passe doit avoir au moins 8 caractères."));
        co_return;
    }
    if (repete != nouveau) {
        appli::msg(contexte, QStringLiteral("Les deux mots de passe ne sont pas identiques."));
        co_return;
    }
    QString propre = code;
    propre.remove(QRegularExpression(QStringLiteral("\\s")));
    try {
        const QString type = QStringLiteral("recovery");
        co_await appli::db().verifierCode(adresse, propre, type);
        ChangementsUtilisateur changement;
        changement.motDePasse = nouveau;
        co_await appli::db().modifierUtilisateur(changement);
    } catch (...) {
        if (garde)
            appli::msg(contexte, messageAuth(std::current_exception()));
        co_return;
    }
    try {
        co_await appli::db().deconnecter(Backend::Portee::Autres);
    } catch (...) {
        // The other devices are signed out when they next refresh anyway.
    }
    Verrou::verrouille.definir(false);
    if (garde)
        appli::msg(contexte,
            QStringLiteral("Mot de passe changé. Tes données sont intactes. Les autres téléphones devront "
                           "se reconnecter."));
}

// --- Joining by code -------------------------------------------------------------------------

namespace {
const QString kRejoindre = QStringLiteral("utiliser_invitation");

// What makes a join the same request: its code (the name and the device go
// along with it).
Json identiteRejoindre(const QString &code)
{
    return Json{{"p_code", u8(code)}};
}

QCoro::Task<> deconnecterSansErreur()
{
    try {
        co_await appli::db().deconnecter();
    } catch (...) {}
}

struct SaisieCode
{
    bool acceptee = false;
    QString nom;
    QString code;
};

// The dialog: the name, the code (the one of a lost request while this run
// lasts: it is never stored).
QCoro::Task<SaisieCode> saisirCode(QWidget *contexte, std::optional<requetes::Demande> attente)
{
    QPointer<QWidget> garde(contexte);
    const auto utilisateur = appli::db().utilisateur();
    auto *d = nouveauDialogue(contexte, QStringLiteral("dialogueRejoindre"),
        QStringLiteral("J'ai un code d'invitation"), QStringLiteral("Rejoindre"));
    d->corps()->addWidget(ui::texte(ui::Role::Note,
        QStringLiteral("Écris ton nom et le code reçu du responsable de l'organisation (par WhatsApp "
                       "ou SMS)."),
        d));
    if (attente)
        d->corps()->addWidget(ui::texte(ui::Role::Note,
            QStringLiteral("Ta demande envoyée ") + requetes::quand(attente->le)
                + QStringLiteral(" n'a pas eu de réponse du serveur : envoie le même code, inutile d'en demander "
                                 "un nouveau."),
            d));
    QLineEdit *champNom = d->ajouterChamp(QStringLiteral("Ton nom complet"));
    champNom->setText(utilisateur ? json::texte(utilisateur->metadonnees, "nom") : QString());
    ui::bornerChamp(champNom, "nom_complet");
    // sans borne : un code d'invitation, vérifié par le serveur
    QLineEdit *champCode = d->ajouterChamp(QStringLiteral("Code d'invitation"));
    champCode->setPlaceholderText(QStringLiteral("XXXXX-XXXXX"));
    champCode->setInputMethodHints(Qt::ImhUppercaseOnly);
    // Codes are printed in capitals: what is typed follows the hint.
    ui::majusculesEnSaisie(champCode);
    if (const std::optional<Json> gardee = attente ? requetes::identiteGardee(*attente) : std::nullopt)
        champCode->setText(json::texte(*gardee, "p_code"));
    d->corps()->addWidget(ui::texte(ui::Role::Note,
        appli::db().session().has_value()
            ? QStringLiteral("L'organisation s'ajoutera à ton compte.")
            : QStringLiteral("Pas besoin d'adresse e-mail : ton accès sera lié à ce téléphone."),
        d));
    const int r = co_await ui::attendre(d);
    if (!garde)
        co_return SaisieCode{};
    SaisieCode saisie{r == QDialog::Accepted, champNom->text().trimmed(), nettoyerCode(champCode->text())};
    d->deleteLater();
    co_return saisie;
}

// The join's request, as the pages make theirs: the lost one when the
// same code is sent again (the server answers it as the first time instead
// of "déjà utilisé"), else a new one once the person agreed to leave the
// lost one aside (it may have let her in already).
QCoro::Task<std::optional<requetes::Demande>> demandeRejoindre(QWidget *contexte, QString code)
{
    auto t = pages::demandePour(contexte, kRejoindre, QString(), identiteRejoindre(code), Json::object(),
        {QStringLiteral("Code sans réponse"), [](const requetes::Demande &attente) {
             return QStringLiteral("Ta demande envoyée ") + requetes::quand(attente.le)
                 + QStringLiteral(" avec un autre code n'a pas eu de réponse du serveur : elle t'a peut-être déjà "
                                  "fait entrer. Envoyer celle-ci, avec le nouveau code, à sa place ?");
         }});
    co_return co_await std::move(t);
}
} // namespace

QCoro::Task<> rejoindreParCode(QWidget *contexte)
{
    QPointer<QWidget> garde(contexte);
    const std::optional<requetes::Demande> attente =
        appli::db().session() ? requetes::enAttente(kRejoindre, QString()) : std::nullopt;
    auto dialogue = saisirCode(contexte, attente);
    const SaisieCode saisie = co_await std::move(dialogue);
    if (!garde || !saisie.acceptee)
        co_return;
    const QString nom = saisie.nom;
    const QString code = saisie.code;
    if (nom.isEmpty()) {
        appli::msg(contexte, QStringLiteral("Écris ton nom complet."));
        co_return;
    }
    if (!codeValide(code)) {
        appli::msg(
            contexte, QStringLiteral("Le code d'invitation compte 10 lettres et chiffres (par exemple ABCDE-FGH23)."));
        co_return;
    }
    const QString appareil = Local::appareil();
    bool connecteIci = false;
    std::exception_ptr erreur;
    bool refuse = false;
    std::optional<requetes::Demande> demande;
    try {
        if (!appli::db().session()) {
            connecteIci = true;
            Json metadonnees = Json::object();
            metadonnees["nom"] = u8(nom);
            co_await appli::db().connecterAnonyme(std::move(metadonnees));
        }
        // Made once the account that sends it is known: the request is
        // that account's.
        auto choix = demandeRejoindre(contexte, code);
        demande = co_await std::move(choix);
        if (!demande) {
            // The person kept the lost one: nothing sent.
            if (connecteIci && appli::db().session())
                co_await deconnecterSansErreur();
            co_return;
        }
        // Sent as the pages send theirs: answered in time, its outcome is
        // known; an answer come after the time-out is not shown, so the
        // request stays pending for the retry to show it.
        const Json parametres{{"p_code", u8(code)}, {"p_nom", u8(nom)}, {"p_appareil", u8(appareil)}};
        auto tache = requetes::appeler(*demande, parametres, 20);
        const Json resultat = co_await std::move(tache);
        if (resultat.is_null())
            refuse = true;
        else
            appli::annoncer(messageBienvenue(resultat));
    } catch (...) {
        erreur = std::current_exception();
    }
    if (erreur || refuse) {
        // A lost answer keeps the account that sent the code, and its
        // session: the retry sends the same request from it. A refusal
        // ends the request, and the anonymous account made for it goes.
        if (demande && !requetes::issueInconnue(erreur)) {
            requetes::connue(*demande);
            if (connecteIci && appli::db().session())
                co_await deconnecterSansErreur();
        } else if (!demande && connecteIci && appli::db().session()) {
            co_await deconnecterSansErreur();
        }
        appli::annoncer(erreur
                ? messageAuth(erreur)
                : QStringLiteral("Code incorrect, déjà utilisé ou expiré. Vérifie les lettres, ou demande un "
                                 "nouveau code (5 essais par heure)."));
        co_return;
    }
    try {
        co_await Local::actualiserOrgs();
    } catch (...) {
        // The home page's own refresh brings the list later.
    }
}

} // namespace appli
