/*
 * Builds the two dialogs through which a text or a new invitation leaves the application.
 * montrerInvitation shows the code, and the link if there is one; its sending buttons go through
 * partagerInvitation, which composes the text and passes it to envoyerMessage. That second dialog
 * opens over the first, which stays open, so the code remains readable after a sending. Both
 * coroutines hold their dialog in a QPointer across the wait, because it can be destroyed with its
 * parent, and delete it afterwards if it is still there.
 */
#include "team/ui/envoi.h"
#include "platform/ui/texte.h"

#include "base/theme.h"
#include "pages/messages.h"
#include "documents/partage.h"
#include "documents/recu.h"
#include "platform/ui/bureau.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/style.h"
#include "team/invitations.h"
#include "team/ui/elements_equipe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace equipe {

namespace {

// Shared look of the buttons in both dialogs: plein gives the filled main action, otherwise the
// outlined style is chosen through the "classe" property. nom becomes the object name.
QPushButton *bouton(const QString &texte, const QString &icone, const char *nom, bool plein, QWidget *parent)
{
    QPushButton *b = plein ? new ui::BoutonPlein(texte, parent) : new QPushButton(texte, parent);
    if (!plein)
        ui::definirPropriete(b, "classe", QStringLiteral("contour"));
    b->setIcon(ui::icone(icone, plein ? theme::texte() : theme::em(), 18));
    b->setObjectName(QString::fromLatin1(nom));
    // In a QDialog, an auto-default button can be triggered by Enter from another field; here a
    // copy or a sending must come from the button itself.
    b->setAutoDefault(false);
    // A button keeps its whole text; the row wraps instead.
    b->setMinimumWidth(b->sizeHint().width());
    return b;
}

// The buttons in rows of parLigne, each row aligned to the end.
void rangees(QVBoxLayout *corps, const QList<QPushButton *> &boutons, int parLigne)
{
    QHBoxLayout *r = nullptr;
    for (int i = 0; i < boutons.size(); ++i) {
        // True for i = 0, so r is set before its first use. Four buttons with parLigne 2 open rows
        // at i = 0 and i = 2; parLigne must not be zero.
        if (i % parLigne == 0) {
            r = new QHBoxLayout;
            r->addStretch(1);
            corps->addLayout(r);
        }
        r->addWidget(boutons[i]);
    }
}

void copier(QWidget *dialogue, const QString &texte, const QString &succes)
{
    // The clipboard reports failure by an exception. It is caught here because this runs inside a
    // click handler, and Qt does not support exceptions passing through its signal delivery.
    try {
        ui::bureau().copier(texte);
        appli::msg(dialogue, succes);
    } catch (...) {
        // Said as the share sheet says a failed channel.
        appli::msg(dialogue, recu::messageEchec(std::current_exception()));
    }
}

// Hands lien to the system; when nothing takes it and the dialog is still
// shown, says so there and leads to the copy button.
void ouvrir(QWidget *dialogue, const QString &lien, QPushButton *copie)
{
    bool ouvert = false;
    try {
        // The link arrives already percent-encoded, so it is parsed as such and not encoded a
        // second time. Strict mode makes a malformed link invalid, which ends in the same message
        // as a refusal by the system.
        const QUrl u = QUrl::fromEncoded(lien.toUtf8(), QUrl::StrictMode);
        ouvert = u.isValid() && ui::bureau().ouvrir(u);
    } catch (...) {}
    if (!ouvert && dialogue->isVisible()) {
        appli::msg(
            dialogue, QStringLiteral("Impossible d'ouvrir cette application ici. Touche « Copier le message »."));
        copie->setFocus();
    }
}

} // namespace

QCoro::Task<> envoyerMessage(QWidget *contexte, QString message, QString nom, OptionsEnvoi options)
{
    if (!contexte)
        co_return;
    // Without a telephone in the options, the messaging and SMS links are still built, with no
    // recipient.
    const std::optional<QString> numero = numeroInternational(options.telephone, options.indicatif);
    const QString sujet = sujetCourriel(options.sujet, nom);

    QPointer<ui::DialogueSaisie> d = new ui::DialogueSaisie(
        contexte, QStringLiteral("Envoyer le message"), QString(), QStringLiteral("Fermer"), QString());
    d->setObjectName(QStringLiteral("dialogueEnvoi"));
    d->setMinimumWidth(560);
    auto *texte = new QPlainTextEdit(message, d);
    texte->setObjectName(QStringLiteral("message"));
    texte->setReadOnly(true);
    texte->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texte->setMinimumHeight(200);
    d->corps()->addWidget(texte);
    QPushButton *whatsapp = bouton(QStringLiteral("WhatsApp"), QStringLiteral("chat"), "whatsapp", false, d);
    QPushButton *sms = bouton(QStringLiteral("SMS"), QStringLiteral("sms"), "sms", false, d);
    QPushButton *email = bouton(QStringLiteral("E-mail"), QStringLiteral("mail"), "email", false, d);
    QPushButton *copie = bouton(QStringLiteral("Copier le message"), QStringLiteral("content_copy"), "copier", true, d);
    rangees(d->corps(), {whatsapp, sms, email, copie}, 4);
    // Measured again once the buttons are in place: four on one row, each with its full text as
    // minimum width, can need more than 560 pixels.
    d->setMinimumWidth(std::max(560, d->sizeHint().width()));
    new ui::ZoneMessages(d);

    QWidget *dialogue = d;
    // The links are computed now and stored in the handlers, so a click has nothing left to build.
    // With d as context, the connections end with the dialog and the plain pointer is not used
    // after it.
    QObject::connect(whatsapp, &QPushButton::clicked, d,
        [dialogue, copie, lien = lienMessagerie(numero, message)]() { ouvrir(dialogue, lien, copie); });
    QObject::connect(sms, &QPushButton::clicked, d,
        [dialogue, copie, lien = lienSms(numero, message)]() { ouvrir(dialogue, lien, copie); });
    QObject::connect(email, &QPushButton::clicked, d,
        [dialogue, copie, lien = lienCourriel(sujet, message)]() { ouvrir(dialogue, lien, copie); });
    QObject::connect(copie, &QPushButton::clicked, d, [dialogue, message]() {
        copier(dialogue, message, QStringLiteral("Message copié : colle-le dans WhatsApp ou SMS."));
    });

    auto attente = ui::attendre(d);
    co_await std::move(attente);
    if (d)
        d->deleteLater();
}

QCoro::Task<> montrerInvitation(QWidget *contexte, Json org, QString nom, QString role, QString code,
    std::optional<QString> lien, std::optional<int> jours, int validite)
{
    if (!contexte)
        co_return;
    // Filled by position: name, role and code are all strings, so a swapped pair would still
    // compile and send a wrong text.
    Invitation inv{json::texte(org, "nom"), nom, role, code, std::nullopt, jours, validite};
    // The server's value is turned into the address to hand out. When there is none, inv.url stays
    // empty, and the link, its advice and its two buttons are left out below.
    if (lien)
        inv.url = lienInvitation(*lien);

    QPointer<ui::DialogueSaisie> d = new ui::DialogueSaisie(
        contexte, QStringLiteral("Invitation de ") + nom, QString(), QStringLiteral("Terminé"), QString());
    d->setObjectName(QStringLiteral("dialogueInvitation"));
    // The code is shown only here: a stray key or click must not lose it.
    d->ignorerEchap(true);
    d->setMinimumWidth(620);
    QVBoxLayout *c = d->corps();
    auto selectionnable = [](QLabel *l) {
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        return l;
    };
    if (inv.url) {
        c->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Lien"), d));
        QLabel *u = selectionnable(ui::texte(ui::Role::Valeur, *inv.url, d, theme::em()));
        u->setObjectName(QStringLiteral("lien"));
        c->addWidget(u);
    }
    c->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Code"), d));
    QLabel *k = selectionnable(ui::texte(ui::Role::Corps, code, d, theme::em()));
    k->setObjectName(QStringLiteral("code"));
    k->setFont(ui::police(1.6, QFont::Bold));
    c->addWidget(k);
    QLabel *ligne = ui::texte(ui::Role::Note, ligneInvitation(inv), d);
    ligne->setObjectName(QStringLiteral("ligne"));
    c->addWidget(ligne);
    if (inv.url)
        c->addWidget(ui::texte(ui::Role::Corps,
            QStringLiteral("Plus sûr : envoie le lien par WhatsApp et le code par SMS ou de vive voix. Le code "
                           "ne marche qu'avec ce lien."),
            d));
    QList<QPushButton *> boutons;
    QWidget *dialogue = d;
    if (inv.url) {
        QPushButton *b = bouton(QStringLiteral("Copier le lien"), QStringLiteral("link"), "copierLien", false, d);
        QObject::connect(b, &QPushButton::clicked, d,
            [dialogue, u = *inv.url]() { copier(dialogue, u, QStringLiteral("Lien copié.")); });
        boutons << b;
    }
    QPushButton *bc = bouton(QStringLiteral("Copier le code"), QStringLiteral("key"), "copierCode", false, d);
    QObject::connect(
        bc, &QPushButton::clicked, d, [dialogue, code]() { copier(dialogue, code, QStringLiteral("Code copié.")); });
    boutons << bc;
    // Captures copies of the invitation, and the sending is not awaited: the dialog stays usable
    // while the send dialog is over it.
    auto envoyer = [dialogue, org, inv](bool seulementLien) {
        partagerInvitation(dialogue, org, inv.nom, inv.role, inv.code, inv.url, inv.jours, inv.validite, seulementLien);
    };
    if (inv.url) {
        QPushButton *b =
            bouton(QStringLiteral("Envoyer le lien seul"), QStringLiteral("share"), "envoyerLienSeul", false, d);
        QObject::connect(b, &QPushButton::clicked, d, [envoyer]() { envoyer(true); });
        boutons << b;
    }
    QPushButton *tout = bouton(inv.url ? QStringLiteral("Envoyer lien + code") : QStringLiteral("Envoyer"),
        QStringLiteral("send"), "envoyer", true, d);
    QObject::connect(tout, &QPushButton::clicked, d, [envoyer]() { envoyer(false); });
    // With a link the list holds four buttons, giving two rows of two; without one, the copy and
    // send buttons share a single row.
    boutons << tout;
    // Copying on one line, sending on the next.
    rangees(c, boutons, 2);
    d->setMinimumWidth(std::max(620, d->sizeHint().width()));
    new ui::ZoneMessages(d);

    auto attente = ui::attendre(d);
    co_await std::move(attente);
    if (d)
        d->deleteLater();
}

QCoro::Task<> partagerInvitation(QWidget *contexte, Json org, QString nom, QString role, QString code,
    std::optional<QString> url, std::optional<int> jours, int validite, bool seulementLien)
{
    const QString orgNom = json::texte(org, "nom");
    const Invitation inv{orgNom, nom, role, code, url, jours, validite};
    // seulementLien leaves the code out of the text, so that it can travel by another channel.
    const QString texte = texteInvitation(inv, recu::caissierNom(), seulementLien);
    // The desktop has no system sheet for a text: the send dialog is it.
    OptionsEnvoi options;
    options.sujet = sujetInvitation(orgNom);
    // orgNom fills the name used for a default subject, but the subject set above takes its place.
    auto envoi = envoyerMessage(contexte, texte, orgNom, options);
    co_await std::move(envoi);
}

} // namespace equipe
