#pragma once
// The person's request to a creating call while an earlier one of the same
// scope may still be without answer (core/requetes.h): the pending one
// when the choices are its own (sent again with its key), a new one
// otherwise, after the person agreed to leave the pending one aside.

#include "core/requetes.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace pages {

struct AutreDemande
{
    QString titre; // the question's title
    // The question about the pending request ("… Envoyer celle-ci à sa place ?").
    std::function<QString(const requetes::Demande &)> question;
};

// The request to send for identite, none when the person keeps the pending
// one (the question's dialog is named "dialogueAutreDemande").
QCoro::Task<std::optional<requetes::Demande>> demandePour(
    QWidget *page, QString procedure, QString portee, Json identite, Json choix, AutreDemande autre);

} // namespace pages
