#pragma once
// Handing a text to a person outside the application: the send dialog
// (messaging service, SMS, e-mail, clipboard), the dialog that shows a new
// invitation once, and the invitation text sent from it. On the desktop the
// send dialog is the sheet a text goes out through: links open in the
// application the system gives their scheme to (ui::bureau()), and when
// none takes one the dialog says so and the text stays ready to copy.

#include "base/json.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace equipe {

struct OptionsEnvoi
{
    QString indicatif = QStringLiteral("243");
    std::optional<QString> sujet = {}; // the e-mail subject; default "Invitation Nuvra · " + nom
    std::optional<QString> telephone = {}; // none: the messaging and SMS links have no recipient
};

// The dialog "Envoyer le message" over contexte; completes when it closes.
// nom is used only in the default e-mail subject.
QCoro::Task<> envoyerMessage(QWidget *contexte, QString message, QString nom, OptionsEnvoi options = {});

// The dialog that shows a new invitation (link and code) once; only its
// "Terminé" button closes it. lien: the server's link value, none when it
// gave only a code. jours: days of access, none without a limit.
QCoro::Task<> montrerInvitation(QWidget *contexte, Json org, QString nom, QString role, QString code,
    std::optional<QString> lien, std::optional<int> jours, int validite = 7);

// The invitation text (code only without a URL, link only with
// seulementLien, else link and code) handed to the send dialog with the
// subject "Invitation Nuvra · " and the organisation's name.
QCoro::Task<> partagerInvitation(QWidget *contexte, Json org, QString nom, QString role, QString code,
    std::optional<QString> url, std::optional<int> jours, int validite, bool seulementLien = false);

} // namespace equipe
