/*
 * Chooses the request a creating call sends, according to the one still pending for the same
 * procedure and scope: that one again, a new one, or a new one only after a dialog has asked.
 */
#include "pages/demande.h"

#include "platform/ui/dialogues.h"

#include <QPointer>

namespace pages {

QCoro::Task<std::optional<requetes::Demande>> demandePour(
    QWidget *page, QString procedure, QString portee, Json identite, Json choix, AutreDemande autre)
{
    QPointer<QWidget> garde(page);
    const std::optional<requetes::Demande> attente = requetes::enAttente(procedure, portee);
    switch (requetes::envoi(attente, identite)) {
    case requetes::Envoi::Renvoi: co_return *attente;
    case requetes::Envoi::Choisir: {
        // Might have been done: the person decides, never the program.
        auto *d =
            new ui::DialogueSaisie(page, autre.titre, autre.question(*attente), QStringLiteral("Envoyer celle-ci"));
        d->setObjectName(QStringLiteral("dialogueAutreDemande"));
        QPointer<QDialog> dialogue(d);
        const int r = co_await ui::attendre(d);
        // The dialog is a child of the page and may have been destroyed with it during the wait.
        if (dialogue)
            dialogue->deleteLater();
        // A refusal or a closed page sends nothing.
        if (!garde || r != QDialog::Accepted)
            co_return std::nullopt;
        requetes::connue(*attente);
        break;
    }
    case requetes::Envoi::Nouvelle: break;
    }
    co_return requetes::nouvelle(procedure, portee, identite, std::move(choix));
}

} // namespace pages
