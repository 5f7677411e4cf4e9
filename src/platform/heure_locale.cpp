/*
 * Breaks an instant into local time, refusing first any value that std::time_t cannot hold.
 */
#include "platform/heure_locale.h"

bool heure_locale::decomposer(qint64 secondes, std::tm &tm)
{
    const std::time_t t = std::time_t(secondes);
    if (qint64(t) != secondes)
        return false;
#ifdef _WIN32
    return localtime_s(&tm, &t) == 0;
#else
    return localtime_r(&t, &tm) != nullptr;
#endif
}
