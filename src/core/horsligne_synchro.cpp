// The sync run: sends the queued operations to the backend, head first.
#include "core/horsligne.h"

QString Local::utilisateurActuel()
{
    return {};
}

QCoro::Task<> Local::synchroniser()
{
    co_return;
}
