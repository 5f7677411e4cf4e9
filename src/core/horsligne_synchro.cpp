// The sync run: sends the queued operations to the backend, head first.
#include "core/horsligne.h"

QCoro::Task<> Local::synchroniser()
{
    co_return;
}
