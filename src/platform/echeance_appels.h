#pragma once
// The moment by which every request a call sends must have its whole
// answer. A caller that bounds a whole call of several steps (a procedure
// sent again without its key, a second request for a fresh code) sets one
// around each step's start, so that a request the server holds is cut at
// the call's bound instead of keeping its connection, and the calls queued
// behind it on that connection, for minutes after the person was told.
// Only what a step sends before its first wait is reached (the backend
// client reads the moment when a request starts). Scopes nest; the earlier
// moment holds. The backend client (platform/backend.h) bounds each request
// by the earlier of this moment and the request's own time-out.

#include <QDeadlineTimer>

class EcheanceAppels
{
public:
    explicit EcheanceAppels(QDeadlineTimer echeance);
    ~EcheanceAppels();
    EcheanceAppels(const EcheanceAppels &) = delete;
    EcheanceAppels &operator=(const EcheanceAppels &) = delete;
    // The moment in force (forever outside any scope).
    static QDeadlineTimer courante();
    // The earlier of the moment in force and ms from now (ms 0: none of
    // its own).
    static QDeadlineTimer pour(int ms);

private:
    QDeadlineTimer m_precedente;
};
