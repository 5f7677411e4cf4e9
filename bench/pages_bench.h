// What the page benchmarks share: pages drawn offscreen in the light palette
// without animations, an organisation's copy put on the device, a window of
// the desktop's size, and the median of the measures.
#pragma once

#include "base/json.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "pages/pageorg.h"
#include "platform/memoire_vive.h"
#include "platform/preferences_app.h"
#include "organisations/ui/moyeu_page.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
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

// The generated organisation put on the device fresh, with its currency
// table (the reference CDF and USD at 2,800): the row the pages open.
inline Json grandeSurLAppareil(const Json &copie)
{
    copieFraiche(QStringLiteral("org_grande"), copie);
    copieFraiche(QStringLiteral("devises_grande"),
        Json{{"codes", Json::array({"CDF", "USD"})}, {"taux", Json{{"CDF", 1}, {"USD", 2800}}}});
    return Json{{"id", "grande"}, {"nom", "Grande AVEC"}, {"devise_reference", "CDF"}};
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

// The goal line of a measure: "<quoi> : 12.3 ms (objectif < 100 ms : atteint)".
// Gives whether the goal was met.
inline bool objectif(const char *quoi, double ms, double limite)
{
    const bool atteint = ms < limite;
    std::printf("  %s : %.1f ms (objectif < %.0f ms : %s)\n", quoi, ms, limite, atteint ? "atteint" : "non atteint");
    return atteint;
}

// The same for a ratio to a reference measured in the same run ("≤ 1,5 ×").
inline bool objectifRapport(const char *quoi, double ms, double reference, double limite)
{
    const double r = ms / reference;
    const bool atteint = r <= limite;
    std::printf(
        "  %s : %.1f ms, %.2f × (objectif ≤ %.1f × : %s)\n", quoi, ms, r, limite, atteint ? "atteint" : "non atteint");
    return atteint;
}

// The same for a memory size in megabytes ("< 40 Mo").
inline bool objectifMo(const char *quoi, double mo, double limite)
{
    const bool atteint = mo < limite;
    std::printf("  %s : %.1f Mo (objectif < %.0f Mo : %s)\n", quoi, mo, limite, atteint ? "atteint" : "non atteint");
    return atteint;
}

// A pause of ms without input, as the program lives it: what that much
// quiet makes it do (the memory given back, once past the delay) is done
// at once instead of awaited.
inline void pause(int ms)
{
    memoire_vive::Repos::instance().ecouler(ms);
}

// The seconds a treasurer looks at the hub before tapping a tile: every
// page is opened after them, as it is in use.
constexpr int kRegardMs = 10000;
inline void dixSecondesSurLeMoyeu()
{
    pause(kRegardMs);
}

// The person away long enough for the program to give its free memory
// back (nothing left to give back: nothing happens). Whether it went back.
inline bool longRepos()
{
    bool rendue = false;
    const QMetaObject::Connection c = QObject::connect(
        &memoire_vive::Repos::instance(), &memoire_vive::Repos::memoireRendue, [&rendue]() { rendue = true; });
    pause(memoire_vive::Repos::instance().delai());
    QObject::disconnect(c);
    return rendue;
}

// The person back after a rest: the first input the system gives the
// program (the press of the click on a tile), as the program sees it.
inline void retourDeLaPersonne()
{
    QObject cible;
    QEvent e(QEvent::MouseButtonPress);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QCoreApplication::instance()->notify(&cible, &e);
}

// Handles every posted event until a is true (a page's data shown, a read
// ended), the loop's own waits included.
inline void attendre(const std::function<bool()> &a)
{
    while (!a())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The window as a treasurer has it: "Mes organisations" under, the
// organisation's hub over it, a page opened from the hub. Each round opens
// the hub anew over a bundle built anew (nobody holds the previous one once
// the hub and its pages are gone), as after any change of the
// organisation's data: a page opened then pays for what the bundle makes
// once (its typed columns, its indexes, what engines keep in it), as the
// first open after a change does. Nothing of a previous round is reused
// that the program would not have. The hub and every page are opened after
// ten seconds on what was under them (dixSecondesSurLeMoyeu): what the
// program does in such a pause is paid for in the measure.
class SurMoyeu
{
public:
    explicit SurMoyeu(Json org) : m_org(std::move(org))
    {
        if (!m_org.contains("types_organisation"))
            m_org["types_organisation"] = Json{{"code", "avec"}, {"nom", "AVEC"}};
        montrer(nav);
    }
    ~SurMoyeu() { fermerMoyeu(); }

    const Json &org() const { return m_org; }
    OrgPage *moyeu() const { return m_moyeu; }

    // Leaves the page and the hub (both deleted, what was posted after them
    // run), then opens the hub anew: the milliseconds from the tap on the
    // organisation to the hub's first complete frame with its data.
    double ouvrirMoyeu()
    {
        fermerMoyeu();
        dixSecondesSurLeMoyeu();
        QElapsedTimer t;
        t.start();
        m_moyeu = new OrgPage(m_org);
        bool affiche = false;
        QObject::connect(m_moyeu, &PageOrg::affichee, [&affiche]() { affiche = true; });
        nav.empiler(m_moyeu);
        attendre([&affiche]() { return affiche; });
        const double ms = jusquAImage(nav, t);
        QObject::disconnect(m_moyeu, &PageOrg::affichee, nullptr, nullptr);
        return ms;
    }

    // Opens over the hub, after ten seconds on it, the page fabrique makes
    // (the making counted, as a tap on a tile makes it), then waits until
    // pret says it shows its data (by default: its first afficher()); the
    // milliseconds to its first complete frame.
    template<class P> double ouvrir(const std::function<P *()> &fabrique, const std::function<bool(P *)> &pret = {})
    {
        fermerPage();
        dixSecondesSurLeMoyeu();
        QElapsedTimer t;
        t.start();
        P *p = fabrique();
        m_page = p;
        bool affiche = false;
        QObject::connect(p, &PageOrg::affichee, [&affiche]() { affiche = true; });
        nav.empiler(p);
        if (pret)
            attendre([&]() { return pret(p); });
        else
            attendre([&affiche]() { return affiche; });
        const double ms = jusquAImage(nav, t);
        QObject::disconnect(p, &PageOrg::affichee, nullptr, nullptr);
        return ms;
    }

    // Closes the page opened over the hub and waits for its deletion.
    void fermerPage()
    {
        if (!m_page)
            return;
        QPointer<ui::Page> p(m_page);
        m_page->fermer();
        attendreSuppression(p);
        m_page = nullptr;
    }

    void fermerMoyeu()
    {
        fermerPage();
        if (!m_moyeu)
            return;
        QPointer<ui::Page> p(m_moyeu);
        m_moyeu->fermer();
        attendreSuppression(p);
        m_moyeu = nullptr;
    }

    ui::Navigateur nav;

private:
    static void attendreSuppression(const QPointer<ui::Page> &p)
    {
        while (p) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    Json m_org;
    OrgPage *m_moyeu = nullptr;
    QPointer<ui::Page> m_page;
};

} // namespace bench
