#pragma once
// Dialogs and bottom sheets whose answer is awaited: the dialog is opened
// (window-modal) and the coroutine waits for it, so no nested event loop ever
// re-enters the sync timer or the store listeners.
//
//     QPointer<MaPage> garde(this);
//     const bool oui = co_await ui::confirmer(this, titre, texte, QStringLiteral("Supprimer"));
//     if (!garde || !oui) co_return;

#include <QDialog>
#include <QString>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace ui {

// Opens d and completes when it is finished, with its result code;
// QDialog::Rejected when it is destroyed first (for instance with its page).
// The dialog is not deleted: it belongs to its parent, or to the caller.
QCoro::Task<int> attendre(QDialog *d);

// A sheet at the bottom of the window: surface colour, rounded top corners,
// dismissed (rejected) by a click outside it or Escape.
class FeuilleBas : public QDialog
{
    Q_OBJECT
public:
    explicit FeuilleBas(QWidget *parent);
    QVBoxLayout *contenu() const { return m_contenu; }

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void placer();
    QVBoxLayout *m_contenu;
};

// A confirmation dialog: title, text, "Annuler" and the action; true when
// the action is chosen. danger paints the action in the losses colour.
QCoro::Task<bool> confirmer(QWidget *parent, QString titre, QString texte, QString action, bool danger = false);

} // namespace ui
