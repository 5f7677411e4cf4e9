#pragma once
// An organisation's avatar and its action sheet, and the trash of
// organisations.

#include "base/json.h"
#include "platform/ui/navigation.h"

#include <QLabel>
#include <qcoro/qcorotask.h>

namespace organisations {

// A circle of radius rayon: the row's logo (base64 image) on the surface
// colour, or a groups mark on the action colour when there is no usable logo.
QLabel *avatarOrg(const Json &org, int rayon = 22, QWidget *parent = nullptr);

// The sheet of an organisation's actions: open it, and for a user allowed
// to manage it, put it in the trash; others see their role. Completes once
// the sheet is closed and the chosen action done.
QCoro::Task<> actionsOrg(QWidget *contexte, Json org);

// Asks for the organisation's name typed exactly (trimmed, case ignored)
// and the account password, checked by a new sign-in; true when both hold.
QCoro::Task<bool> confirmerSuppression(QWidget *contexte, Json org, QString titre, QString texte, QString action);

} // namespace organisations

class CorbeillePage : public ui::Page
{
    Q_OBJECT
public:
    explicit CorbeillePage(QWidget *parent = nullptr);
    void recharger();
    void reconstruire() override { recharger(); }

private:
    QCoro::Task<> restaurer(Json org);
    QCoro::Task<> supprimer(Json org);
    QWidget *m_liste = nullptr;
};
