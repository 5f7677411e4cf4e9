#include "pages/sortie.h"

#include "platform/ui/dialogues.h"

#include <QPointer>

namespace pages {

QCoro::Task<bool> confirmerSortie(QWidget *contexte, QString question)
{
    auto *d = new ui::DialogueSaisie(
        contexte, QStringLiteral("Sortie au-delà du solde"), question, QStringLiteral("Continuer"));
    d->setObjectName(QStringLiteral("dialogueSortie"));
    d->definirDanger(true);
    QPointer<QDialog> garde(d);
    const int r = co_await ui::attendre(d);
    if (garde)
        garde->deleteLater();
    co_return r == QDialog::Accepted;
}

QCoro::Task<bool> attendreSaisie(QWidget *contexte, QDialog *dialogue, EtapesSaisie etapes)
{
    QPointer<QWidget> garde(contexte);
    QPointer<QDialog> gardeDialogue(dialogue);
    for (;;) {
        auto attente = ui::attendre(dialogue);
        const int issue = co_await std::move(attente);
        if (!garde || !gardeDialogue)
            co_return false;
        if (issue != QDialog::Accepted || !etapes.retenir()) {
            dialogue->hide();
            dialogue->deleteLater();
            co_return false;
        }
        if (etapes.confirmer) {
            auto confirmation = etapes.confirmer();
            const std::optional<QString> retour = co_await std::move(confirmation);
            if (!garde || !gardeDialogue)
                co_return false;
            // Declined: the dialog again, as it was left, with the figures.
            if (retour) {
                etapes.montrerRefus(*retour);
                continue;
            }
        }
        dialogue->deleteLater();
        co_return true;
    }
}

} // namespace pages
