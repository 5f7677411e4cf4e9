// What the page benchmarks share: pages drawn offscreen in the light palette
// without animations, an organisation's copy put on the device, a window of
// the desktop's size, and the median of the measures.
#pragma once

#include "base/json.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "pages/pageorg.h"
#include "platform/preferences_app.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace bench {

inline double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The style a user sees; no slide-in, which would be measured otherwise.
inline void preparerPages()
{
    theme::pal = theme::palettes().value(QStringLiteral("clair"));
    ui::appliquerStyle(theme::pal, 1.0);
    Pref::animations.definir(false);
}

// A copy on the device marked fresh: opening reads it without a download.
inline void copieFraiche(const QString &cle, const Json &valeur)
{
    Local::ecrire(cle, valeur);
    Local::marquer(cle);
}

// A shown window of 1,400 × 900 with an empty first page.
inline void montrer(ui::Navigateur &nav)
{
    nav.definirRacine(new ui::Page);
    nav.resize(1400, 900);
    nav.show();
    QApplication::processEvents();
}

// Puts page over the window and returns once it has shown its data (its
// first afficher), events of the loop included.
inline void empilerAffichee(ui::Navigateur &nav, PageOrg *page)
{
    bool affichee = false;
    QObject::connect(page, &PageOrg::affichee, [&affichee]() { affichee = true; });
    nav.empiler(page);
    while (!affichee)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Brings a window to its first complete frame, the moment a person sees the
// page: the widgets a page adds to a shown layout appear by a queued call, and
// only then ask for their layout and measure their texts, so painting right
// after afficher() would draw a body still hidden. Every posted event is
// handled (the old body's deletion included) until none is left, then the
// window is painted at once.
inline void imageComplete(QWidget &fenetre)
{
    QAbstractEventDispatcher *repartiteur = QAbstractEventDispatcher::instance();
    for (int passe = 0; passe < 200; ++passe) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!repartiteur->processEvents(QEventLoop::ExcludeUserInputEvents))
            break;
    }
    fenetre.repaint();
}

// Milliseconds from t's start to the window's first complete frame.
inline double jusquAImage(QWidget &fenetre, const QElapsedTimer &t)
{
    imageComplete(fenetre);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace bench
