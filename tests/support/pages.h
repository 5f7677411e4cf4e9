#pragma once
// Set-up shared by the page tests: the device fixture with the light palette
// applied at normal text size, and the local test server installed as the
// application's backend. Header only: the support files are linked into the
// tests without widgets too, which lack the styling code.

#include "core/theme.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "support/environnement.h"
#include "support/serveur_test.h"

#include <memory>

// The device fixture, its pages drawn in the light palette at normal size.
class EnvironnementPages : public EnvironnementTest
{
public:
    EnvironnementPages()
    {
        theme::pal = theme::palettes().value(QStringLiteral("clair"));
        ui::appliquerStyle(theme::pal, 1.0);
    }
};

// A local test server that is the application's backend while it lives.
class ServeurInstalle : public ServeurTest
{
public:
    ServeurInstalle() { Backend::installer(std::make_unique<Backend>(reglages())); }
    ~ServeurInstalle() override { Backend::installer(nullptr); }
};

// Whether the entrances of w's list items are over: page pictures are taken
// once they are (QTRY_VERIFY(apparitionsFinies(page))).
inline bool apparitionsFinies(const QWidget &w)
{
    for (const ui::Apparition *a : w.findChildren<ui::Apparition *>())
        if (a->animation())
            return false;
    return true;
}
