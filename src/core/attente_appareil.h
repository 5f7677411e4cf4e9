#pragma once
// What waits on this device to be sent, whichever account queued it. Every
// other reader of the queue sees the signed-in account's operations only
// (horsligne::operationsDe); the period closing is the one exception, and
// includes this header for it.

#include "core/horsligne.h"

#include <QString>

#include <vector>

namespace horsligne {
// Every operation of organisation org still waiting to be sent from this
// device, whichever account queued it, well formed or not, in its order. An
// operation of another account dated in a closed period would otherwise
// reach the server after the closing.
std::vector<OperationLue> enAttenteTousComptes(const QString &org);
} // namespace horsligne

namespace operations {
// What n operations of type code are, in French, without the number
// ("réunion", "réunions"); a code this version does not know is named as it
// stands.
QString nomType(const QString &code, qsizetype n);
} // namespace operations
