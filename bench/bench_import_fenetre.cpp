// The window while a member-list file is read: a list of 100,000 persons
// (and a file of one 15 Mo line) chosen on the member list, until the review
// page is shown and drawn. Prints the longest time the window's event loop
// was held (a timer asks every 2 ms: the longest gap between two of its
// ticks, and the longest work of the window's thread between two; goal
// < 100 ms), the same at rest for reference, and the peak memory the import
// took against the file's size (goal ≤ 20 ×).
//   bench_import_fenetre [personnes]
#include "core/horsligne.h"
#include "memoire_processus.h"
#include "organisations/ui/membres_page.h"
#include "organisations/ui/revue_import_page.h"
#include "pages_bench.h"
#include "platform/preferences.h"
#include "platform/ui/navigation.h"
#include "support/numerote.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <tuple>

namespace {

QByteArray liste(int n)
{
    QByteArray f = "Nom;Téléphone;E-mail\n";
    f.reserve(n * 56);
    for (int i = 0; i < n; ++i)
        f += "Personne Numero " + QByteArray::number(i) + ";+243 99 " + QByteArray::number(1000000 + i) + ";p"
            + QByteArray::number(i) + "@exemple.org\n";
    return f;
}

// The processor time of the calling thread, in ns.
qint64 processeurFilNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Measures the gaps between the ticks of a 2 ms timer: a gap is the time
// the event loop could not run it. On a busy machine a gap also counts the
// time the window's thread waited for a processor: the processor time the
// thread spent between two ticks is the work that held the loop.
class Pouls : public QObject
{
public:
    Pouls()
    {
        m_minuteur.setInterval(2);
        m_minuteur.setTimerType(Qt::PreciseTimer);
        connect(&m_minuteur, &QTimer::timeout, this, [this] { battre(); });
    }
    void demarrer()
    {
        m_horloge.start();
        m_dernier = 0;
        m_dernierFil = processeurFilNs();
        m_pire = m_pireFil = 0;
        m_minuteur.start();
    }
    // {longest gap, longest work between two ticks}, in ms.
    std::pair<double, double> arreter()
    {
        battre();
        m_minuteur.stop();
        return {double(m_pire) / 1e6, double(m_pireFil) / 1e6};
    }

private:
    void battre()
    {
        const qint64 maintenant = m_horloge.nsecsElapsed(), fil = processeurFilNs();
        m_pire = std::max(m_pire, maintenant - m_dernier);
        m_pireFil = std::max(m_pireFil, fil - m_dernierFil);
        m_dernier = maintenant;
        m_dernierFil = fil;
    }

    QTimer m_minuteur;
    QElapsedTimer m_horloge;
    qint64 m_dernier = 0, m_dernierFil = 0, m_pire = 0, m_pireFil = 0;
};

void attendreQue(const std::function<bool()> &condition, int maxMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < maxMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Mesure
{
    double bloqueMs = 0, travailMs = 0;
    qint64 totalMs = 0;
    long picKo = 0;
    int personnes = -1;
};

Mesure importer(ui::Navigateur &nav, MembresPage *page, const QString &chemin)
{
    Mesure m;
    // What the window holds before, then the new peak from there.
    const long avant = statutKo("VmRSS");
    remettrePic();
    Pouls pouls;
    QElapsedTimer t;
    t.start();
    pouls.demarrer();
    page->ajouterFichier(chemin);
    RevueImportPage *revue = nullptr;
    attendreQue([&] { return (revue = qobject_cast<RevueImportPage *>(nav.courante())) != nullptr; });
    if (revue) {
        // Shown and drawn, then a search typed and cleared.
        bench::imageComplete(nav);
        m.personnes = revue->revue().taille();
    }
    m.totalMs = t.elapsed();
    std::tie(m.bloqueMs, m.travailMs) = pouls.arreter();
    m.picKo = picKo() - avant;
    if (revue) {
        revue->fermer();
        attendreQue([&] { return nav.profondeur() == 1; });
        // The list reloads once shown again; the next file waits for it.
        QElapsedTimer repos;
        repos.start();
        attendreQue([&] { return repos.elapsed() > 1000 && page->table() != nullptr; });
    }
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir dossier;
    Preferences::ouvrir(dossier.filePath(QStringLiteral("preferences.sqlite")));
    Local::reinitialiserMemoire();
    bench::preparerPages();

    const Json org = {{"id", "o1"}, {"nom", "Coopérative"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", "cooperative"}}}};
    Json membres = Json::array();
    for (int i = 0; i < 30; ++i)
        membres.push_back({{"id", numerote("m", i)}, {"numero", i + 1}, {"nom_complet", numerote("Membre ", i)}});
    bench::copieFraiche(QStringLiteral("org_o1"), Json{{"m", membres}, {"mods", Json::array({"epargne"})}});

    struct Fichier
    {
        const char *titre;
        QString chemin;
        qint64 taille;
    };
    QList<Fichier> fichiers;
    auto ecrire = [&](const char *titre, const QString &nom, const QByteArray &octets) {
        const QString chemin = dossier.filePath(nom);
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(octets);
        fichiers.append({titre, chemin, octets.size()});
    };
    ecrire("liste CSV", QStringLiteral("membres.csv"), liste(n));
    ecrire("une ligne de 15 Mo", QStringLiteral("ligne.txt"), QByteArray(15 << 20, 'a'));

    ui::Navigateur nav;
    auto *page = new MembresPage(org);
    nav.definirRacine(page);
    nav.resize(1400, 900);
    nav.show();
    attendreQue([page] { return page->table() != nullptr; });

    std::printf("objectifs : fenêtre tenue < 100 ms ; mémoire de pointe ≤ 20 × la taille du fichier\n");
    // The same pulse with nothing to do: what the machine alone holds the
    // loop for (other processes taking the processors).
    {
        Pouls pouls;
        pouls.demarrer();
        QElapsedTimer t;
        t.start();
        attendreQue([&] { return t.elapsed() > 2000; });
        const auto [ecart, travail] = pouls.arreter();
        std::printf("%-20s %24s plus long écart %6.1f ms, plus long travail de la fenêtre %6.1f ms\n", "au repos (2 s)",
            "", ecart, travail);
    }
    for (const Fichier &f : fichiers) {
        const Mesure m = importer(nav, page, f.chemin);
        const double ratio = double(m.picKo) * 1024.0 / double(f.taille);
        std::printf("%-20s %9lld octets : plus long écart %6.1f ms, plus long travail de la fenêtre %6.1f ms ; "
                    "%6lld ms jusqu'à la revue (%d personnes) ; mémoire de pointe +%ld Ko (%.1f × le fichier)\n",
            f.titre, static_cast<long long>(f.taille), m.bloqueMs, m.travailMs, static_cast<long long>(m.totalMs),
            m.personnes, m.picKo, ratio);
    }
    Preferences::fermer();
    return 0;
}
