#pragma once
// The built-in roles of a team, as data: the sign-in flow names the role a
// code gives, the team layer judges rights with it.

#include <QList>
#include <QPair>
#include <QString>

namespace equipe {

// The built-in roles, code and label, in display order.
const QList<QPair<QString, QString>> &rolesIntegres();

} // namespace equipe
