#include "team/ui/annonce_validation.h"

#include "platform/ui/dialogues.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace validations_ui {

QCoro::Task<> annoncer(QObject *contexte, QString titre, QString texte, QString bouton)
{
    auto *parent = qobject_cast<QWidget *>(contexte);
    if (!parent)
        co_return;
    // A notice: its one button acknowledges it.
    QPointer<QDialog> dialogue = new ui::DialogueSaisie(parent, titre, texte, bouton, QString());
    auto attente = ui::attendre(dialogue);
    co_await std::move(attente);
    // The dialog may have gone with its page while it was open.
    if (dialogue)
        dialogue->deleteLater();
}

} // namespace validations_ui
