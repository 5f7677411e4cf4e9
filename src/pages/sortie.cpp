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

} // namespace pages
