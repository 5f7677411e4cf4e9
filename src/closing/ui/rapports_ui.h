#pragma once
// The card "Situation du membre" of the member page: the headline
// statements of a member's situation, a divider, then the figures behind
// them, each line in the loss colour when it is red.

#include "closing/rapports.h"

class QWidget;

namespace rapports {

// A new card (ivory, bordered, rounded) drawing s; parent may be null.
QWidget *carteSituation(const SituationMembre &s, QWidget *parent = nullptr);

} // namespace rapports
