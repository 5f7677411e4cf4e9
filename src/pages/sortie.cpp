/*
 * Asks about an outflow beyond the balance, and runs a money form's steps while its dialog stays
 * open. attendreSaisie hands essaiSaisie to tenirOuvert: a sentence from either step holds the
 * form open, and none lets it finish.
 */
#include "pages/sortie.h"

#include "platform/ui/dialogues.h"

#include <QPointer>

#include <memory>

namespace pages {

QCoro::Task<bool> confirmerSortie(QWidget *contexte, QString question)
{
    auto *d = new ui::DialogueSaisie(
        contexte, QStringLiteral("Sortie au-delà du solde"), question, QStringLiteral("Continuer"));
    d->setObjectName(QStringLiteral("dialogueSortie"));
    d->definirDanger(true);
    // The dialog can be destroyed during the wait, so it is deleted through a guard.
    QPointer<QDialog> garde(d);
    const int r = co_await ui::attendre(d);
    if (garde)
        garde->deleteLater();
    co_return r == QDialog::Accepted;
}

namespace {

// One "Valider": the questions, then the saving.
QCoro::Task<std::optional<QString>> essaiSaisie(std::shared_ptr<EtapesSaisie> etapes)
{
    if (etapes->confirmer) {
        auto confirmation = etapes->confirmer();
        if (std::optional<QString> retour = co_await std::move(confirmation))
            co_return retour;
    }
    if (!etapes->enregistrer)
        co_return std::nullopt;
    auto enregistrement = etapes->enregistrer();
    co_return co_await std::move(enregistrement);
}

} // namespace

QCoro::Task<bool> attendreSaisie(QWidget *contexte, ui::TenueGeste *tenue, EtapesSaisie etapes)
{
    QPointer<QWidget> garde(contexte);
    // Shared by both callbacks and by a suspended attempt, each copy keeping the steps alive.
    // retenir must be set, as it is called untested; the other two may be empty.
    auto partagees = std::make_shared<EtapesSaisie>(std::move(etapes));
    auto geste = ui::tenirOuvert(
        tenue, [partagees]() { return essaiSaisie(partagees); },
        [garde, partagees]() { return garde && partagees->retenir(); });
    const bool fait = co_await std::move(geste);
    co_return fait &&garde;
}

} // namespace pages
