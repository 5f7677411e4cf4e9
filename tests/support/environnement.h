#pragma once
// Test fixture of the device: a fresh preferences store in a temporary
// folder, an empty memory of Local, and a fixed clock.

#include "base/horloge.h"
#include "core/horsligne.h"
#include "platform/preferences.h"
#include "support/attente.h"

#include <QTemporaryDir>
#include <memory>

class EnvironnementTest
{
public:
    // Opens a new store and fixes the clock at 2024-05-10 12:00 local time.
    EnvironnementTest();
    ~EnvironnementTest();
    QString dossier() const { return m_dossier->path(); }
    QString cheminPreferences() const { return m_dossier->filePath(QStringLiteral("preferences.sqlite")); }
    // Forget everything in memory and reopen the store (as after a restart).
    void redemarrer();
    // The store as an earlier version left it, without its checksums (the
    // column dropped; reopened, it gets it back empty): what is written
    // there without a checksum is read as that version's.
    void versionPrecedente();

private:
    std::unique_ptr<QTemporaryDir> m_dossier;
};

// Where tests save screenshots for a person to look at.
QString dossierCaptures();
