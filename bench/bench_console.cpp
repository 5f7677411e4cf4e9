// The maker's console over a busy month's answers, against the local test
// server: the testers' notices page with 300 rows, and the public site's
// page with 300 applications and 300 messages (each tab), each shown from
// the answer already received (goal: under 100 ms each). Runs offscreen.
#include "pages_bench.h"
#include "platform/db.h"
#include "settings/ui/console_velmor.h"
#include "support/pages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>

#include <cstdio>
#include <vector>

namespace {

// Shared by both accounts: the same value creates them on the test server and later signs the
// maker in.
const QString kMdp = QStringLiteral("secret-123");

// Fills three of the test server's tables with 300 rows each. The fields vary with the row number
// through remainders, so every run shows the same mix of states, missing values and replies.
void semer(ServeurTest &s, const QString &testeur)
{
    const QDateTime base = QDateTime(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
    // Rows are ten minutes apart, so no two share a date: row 0 is at 08:00 UTC on 1 May, row 299
    // at 09:50 on 3 May.
    const auto quand = [&](int i) { return Json(u8(base.addSecs(i * 600).toString(Qt::ISODateWithMs))); };
    Json avis = Json::array(), candidatures = Json::array(), messages = Json::array();
    for (int i = 0; i < 300; ++i) {
        const QString n = QString::number(i);
        Json a{{"id", u8(QStringLiteral("a") + n)}, {"user_id", u8(testeur)}, {"rubrique", "Réunions"},
            {"message",
                u8(QStringLiteral("La réunion %1 se saisit bien, mais le total de la caisse n'apparaît qu'en fin de "
                                  "page : pouvez-vous l'afficher en haut ?")
                        .arg(i))},
            {"version", "0.26.0"}, {"plateforme", i % 2 ? "windows" : "linux"}, {"contact_ok", i % 3 == 0},
            {"statut", i % 4 ? "nouveau" : "corrige"}, {"cree_le", quand(i)}};
        // Every fifth row has no rating at all, the key being left out rather than null; the
        // others get 2 to 5 (row 7 gives 1 + 2 = 3).
        if (i % 5)
            a["note"] = 1 + i % 5;
        // The reply goes with the same remainder as the "corrige" status above, so the 75
        // corrected rows are the answered ones and the rest carry an explicit null.
        a["reponse"] = i % 4 ? Json(nullptr) : Json("Corrigé dans la version 0.27, merci !");
        avis.push_back(std::move(a));
        candidatures.push_back(
            Json{{"id", u8(QStringLiteral("c") + n)}, {"nom", u8(QStringLiteral("Candidate %1").arg(i))},
                {"telephone", i % 2 ? Json("+243 81 000 00 00") : Json(nullptr)},
                {"email", u8(QStringLiteral("candidate%1@exemple.cd").arg(i))}, {"organisation", "AVEC Umoja"},
                {"type_org", "AVEC"}, {"ville", "Goma"}, {"membres", 20 + i % 10},
                {"message", "Nous voulons tenir nos comptes sur ordinateur."}, {"statut", "nouveau"},
                {"cree_le", quand(i)}});
        messages.push_back(Json{{"id", u8(QStringLiteral("s") + n)}, {"nom", u8(QStringLiteral("Visiteur %1").arg(i))},
            {"contact", "+243 99 000 00 00"}, {"sujet", "Formation"},
            {"message", "Proposez-vous une formation pour les trésoriers de notre réseau ?"},
            {"statut", i % 2 ? "traite" : "nouveau"}, {"cree_le", quand(i)}});
    }
    s.semer(QStringLiteral("avis_testeurs"), avis);
    s.semer(QStringLiteral("candidatures_testeurs"), candidatures);
    s.semer(QStringLiteral("messages_site"), messages);
}

double ms(QElapsedTimer &t)
{
    // Nanoseconds are divided here because the timer's own millisecond count would drop the
    // fraction.
    return double(t.nsecsElapsed()) / 1e6;
}

// The page put over the window once its answer is in.
template<class Page> Page *ouvrir(ui::Navigateur &nav)
{
    auto *page = new Page;
    nav.empiler(page);
    // The server's answer is delivered through the event loop, so the wait has to keep turning it;
    // each turn handles events for at most 5 ms before the page is asked again.
    while (!page->estPrete())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // One more turn clears what the arrival of the answer left queued, so that it does not fall
    // into the first timing.
    QApplication::processEvents();
    return page;
}

// The list rebuilt from the answer and drawn, median of seven.
double afficher(ui::Navigateur &nav, ui::Page *page)
{
    std::vector<double> fois;
    for (int essai = 0; essai < 7; ++essai) {
        QElapsedTimer t;
        t.start();
        // Only the rebuilding and the drawing are timed: the answer was already in when ouvrir
        // returned.
        page->reconstruire();
        bench::imageComplete(nav);
        fois.push_back(ms(t));
    }
    return bench::mediane(fois);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is built, so this must come before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementPages env;
    ServeurInstalle serveur;
    const QString testeur = serveur.creerCompte(QStringLiteral("testeur@exemple.cd"), kMdp);
    const QString equipe = serveur.creerCompte(QStringLiteral("equipe@velmor.test"), kMdp);
    // The maker's account is listed here under the id the server gave it, before it signs in
    // below; the tester's account only serves as the author of the notices.
    serveur.semer(QStringLiteral("admins_velmor"), Json{{"user_id", u8(equipe)}});
    semer(serveur, testeur);
    attendre(appli::db().connecter(QStringLiteral("equipe@velmor.test"), kMdp));

    ui::Navigateur nav;
    bench::montrer(nav);
    auto *avis = ouvrir<AvisVelmorPage>(nav);
    // An unexpected count is printed but does not stop the run, so check for this line before
    // trusting the figures.
    if (avis->lignes().size() != 300)
        std::printf("données inattendues : %zu avis\n", avis->lignes().size());
    const double a = afficher(nav, avis);
    avis->fermer();
    QApplication::processEvents();

    auto *site = ouvrir<SiteVelmorPage>(nav);
    if (site->candidatures().size() != 300 || site->messages().size() != 300)
        std::printf("données inattendues\n");
    const double c = afficher(nav, site);
    // The first timing ran on the tab shown at opening; index 1 is the messages. The bar is found
    // by its object name, which the page must keep.
    site->findChild<QTabBar *>(QStringLiteral("onglets"))->setCurrentIndex(1);
    QApplication::processEvents();
    const double m = afficher(nav, site);

    std::printf("Console Velmor : listes reçues du serveur, affichées (médianes)\n");
    std::printf("  avis des testeurs, 300 lignes : %.1f ms (objectif < 100 ms)\n", a);
    std::printf("  site, 300 candidatures : %.1f ms (objectif < 100 ms)\n", c);
    std::printf("  site, 300 messages : %.1f ms (objectif < 100 ms)\n", m);
    return 0;
}
