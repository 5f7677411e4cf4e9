/*
 * Asks for the organisation's code, or the account password when no code is stored, before a
 * protected page opens. ouvrirProtege calls verifierAdmin, which accepts a recent unlock, else
 * shows demanderSecret's dialog, checks the answer and records the unlock under the organisation's
 * id. confirmerMotDePasse shares the dialog and the password check but neither reads nor records
 * an unlock. The calling widget can be destroyed during a wait, so the functions that take one
 * test a QPointer before using it again.
 */
#include "pages/protection_ui.h"

#include "core/protection.h"
#include "pages/messages.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"

#include <QLineEdit>
#include <optional>

namespace protection {

namespace {

// Shows the hidden-field dialog and gives what was typed, or nothing when
// it was cancelled or the calling page closed meanwhile.
QCoro::Task<std::optional<QString>> demanderSecret(
    QWidget *contexte, QString titre, QString texte, QString libelle, QString action)
{
    QPointer<QWidget> garde(contexte);
    auto *d = new ui::DialogueSaisie(contexte, titre, texte, action);
    d->setObjectName(QStringLiteral("dialogueProtection"));
    // sans borne : un code secret
    QLineEdit *champ = d->ajouterChamp(libelle, true);
    // Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [champ]() { return ui::valeurLue(champ->text()); });
    std::optional<QString> saisi = co_await std::move(geste);
    if (!garde)
        co_return std::nullopt;
    co_return saisi;
}

const QString kMauvaisMotDePasse = QStringLiteral("Mot de passe incorrect (ou pas de connexion Internet).");

// Any exception from reconnecter ends as false, so a wrong password and a lost connection look
// alike to the callers; kMauvaisMotDePasse therefore names both causes.
QCoro::Task<bool> essayerMotDePasse(QString motDePasse)
{
    try {
        co_await reconnecter(motDePasse);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace

QCoro::Task<> ouvrirProtege(QWidget *contexte, Json org, QString rubrique, ui::Page *page, bool toujours)
{
    QPointer<QWidget> garde(contexte);
    // Owns the page before the first wait, so that a refused check, a closed widget or a missing
    // navigator deletes it on return. release() gives it up only at the push.
    std::unique_ptr<ui::Page> enAttente(page);
    if (toujours || Protection::verrous.contains(rubrique)) {
        // toujours forces this check on a section that is not locked, but forcer stays false: an
        // unlock still recent for the organisation passes without a dialog.
        const bool ok = co_await verifierAdmin(contexte, org, Protection::titre(rubrique));
        if (!ok || !garde)
            co_return;
    }
    ui::Navigateur *nav = ui::Navigateur::de(contexte);
    if (!nav)
        co_return;
    co_await nav->pousser(enAttente.release());
}

QCoro::Task<bool> verifierAdmin(QWidget *contexte, Json org, QString titre, bool forcer)
{
    QPointer<QWidget> garde(contexte);
    const QString id = json::texte(org, "id");
    if (!forcer && Protection::recent(id))
        co_return true;
    const QString empreinte = co_await codeStocke(org);
    if (!garde)
        co_return false;
    const bool avecCode = !empreinte.isEmpty();
    if (avecCode) {
        // Held back after too many wrong codes: say so before asking again.
        const QString refus = refusEssai(id);
        if (!refus.isEmpty()) {
            appli::msg(contexte, refus);
            co_return false;
        }
    }
    auto demande = demanderSecret(contexte, titre,
        avecCode ? QStringLiteral("Entre le code de protection de l'organisation.")
                 : QStringLiteral("Entre le mot de passe de ton compte."),
        avecCode ? QStringLiteral("Code de protection") : QStringLiteral("Mot de passe"), QStringLiteral("Ouvrir"));
    const std::optional<QString> reponse = co_await std::move(demande);
    if (!garde || !reponse)
        co_return false;
    const QString saisi = *reponse;
    if (avecCode) {
        // An empty string means the code was right; otherwise it is the sentence to show.
        const QString refus = essayerCode(id, saisi, empreinte);
        if (refus.isEmpty()) {
            Protection::noter(id);
            co_return true;
        }
        appli::msg(contexte, refus);
        co_return false;
    }
    const bool ok = co_await essayerMotDePasse(saisi);
    if (ok) {
        // Recorded even if the widget closed during the password check: the unlock belongs to the
        // organisation's id, and ouvrirProtege tests its own guard before it goes on.
        Protection::noter(id);
        co_return true;
    }
    if (garde)
        appli::msg(contexte, kMauvaisMotDePasse);
    co_return false;
}

QCoro::Task<bool> confirmerMotDePasse(QWidget *contexte, QString message)
{
    QPointer<QWidget> garde(contexte);
    if (emailActuel().isEmpty())
        co_return true;
    auto demande = demanderSecret(contexte, QStringLiteral("Confirme avec ton mot de passe"), message,
        QStringLiteral("Mot de passe du compte"), QStringLiteral("Confirmer"));
    const std::optional<QString> reponse = co_await std::move(demande);
    if (!garde || !reponse)
        co_return false;
    const bool ok = co_await essayerMotDePasse(*reponse);
    if (!ok && garde)
        appli::msg(contexte, kMauvaisMotDePasse);
    co_return ok;
}

} // namespace protection
