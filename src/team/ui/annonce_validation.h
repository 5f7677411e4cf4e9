#pragma once
// The notice shown to a person whose outflow became a validation request:
// a dialog with a title, the text and one button, awaited until closed.
// The application shell installs it with validations::definirAnnonceur.

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace validations_ui {

QCoro::Task<> annoncer(QObject *contexte, QString titre, QString texte, QString bouton);

} // namespace validations_ui
