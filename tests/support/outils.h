#pragma once
// Command-line tools the tests read their outputs with (poppler's pdftotext,
// pdfinfo, pdffonts, pdftoppm): found on the PATH, run to the end.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// The tool's path, empty when it is not installed.
inline QString outil(const char *nom)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(nom));
}

// Runs programme with args and gives what it printed.
inline QString lancer(const QString &programme, const QStringList &args)
{
    QProcess p;
    p.start(programme, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
