#include "team/ui/annonce_validation.h"

#include "platform/ui/dialogues.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace validations_ui {

QCoro::Task<> annoncer(QObject *contexte, QString titre, QString texte, QString bouton)
{
    auto *parent = qobject_cast<QWidget *>(contexte);
    if (!parent)
        co_return;
    QPointer<QDialog> dialogue = new QDialog(parent);
    dialogue->setWindowTitle(titre);
    auto *disposition = new QVBoxLayout(dialogue);
    auto *titreVu = new QLabel(titre, dialogue);
    QFont f = titreVu->font();
    f.setBold(true);
    titreVu->setFont(f);
    disposition->addWidget(titreVu);
    auto *corps = new QLabel(texte, dialogue);
    corps->setWordWrap(true);
    disposition->addWidget(corps);
    auto *boutons = new QDialogButtonBox(dialogue);
    QPushButton *compris = boutons->addButton(bouton, QDialogButtonBox::AcceptRole);
    QObject::connect(compris, &QPushButton::clicked, dialogue, &QDialog::accept);
    disposition->addWidget(boutons);
    auto attente = ui::attendre(dialogue);
    co_await std::move(attente);
    // The dialog may have gone with its page while it was open.
    if (dialogue)
        dialogue->deleteLater();
}

} // namespace validations_ui
