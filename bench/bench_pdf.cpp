// Renders a member register of about 50 pages to PDF and reports pages per
// second (layout and painting together, then the layout alone).
#include "documents/recu_pdf.h"
#include "support/environnement.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <qcoro/qcorotask.h>

#include <cstdio>

// Builds one register of 2,600 rows, then times five full PDF constructions and five layouts of
// that same document, each total divided by five. One untimed construction comes first so that the
// timed ones find the caches filled. The page count comes from the layout loop and serves both
// rates, which is why nothing is printed until both loops are done.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // before it; no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    EnvironnementTest env;

    QList<QStringList> rangees;
    // Every seventh row takes the red path: row 7 shows "− 700 CDF" in red, row 8 a plain "8000
    // CDF".
    for (int i = 1; i <= 2600; ++i)
        rangees << QStringList{QString::number(i), QStringLiteral("Membre numéro %1 du registre").arg(i),
            QStringLiteral("+243 81 000 %1").arg(i % 10000, 4, 10, QLatin1Char('0')),
            i % 7 == 0 ? recu::rouge(QStringLiteral("− %1 CDF").arg(i * 100)) : QStringLiteral("%1 CDF").arg(i * 1000)};
    const DocNuvra doc{.titre = QStringLiteral("Registre des membres"),
        .sousTitre = QStringLiteral("État au 10/05/2024"),
        .orgNom = QStringLiteral("Coopérative Lumière"),
        .fichier = QStringLiteral("Registre"),
        .blocs = {BlocDoc{.titre = QStringLiteral("Membres"),
            .entetes = {QStringLiteral("N°"), QStringLiteral("Nom"), QStringLiteral("Téléphone"),
                QStringLiteral("Épargne")},
            .rangees = rangees}},
        .avecExcel = true};

    QCoro::waitFor(recu::construirePdf(doc)); // warm-up: fonts, caches
    const int tours = 5;
    QElapsedTimer t;
    t.start();
    qsizetype octets = 0;
    for (int i = 0; i < tours; ++i)
        octets = QCoro::waitFor(recu::construirePdf(doc)).size();
    // Nanoseconds to seconds, then per document: 2.5 s for five gives 0.5 s, and 50 pages would
    // then read 100 pages/s.
    const double complet = t.nsecsElapsed() / 1e9 / tours;

    int pages = 0;
    t.restart();
    for (int i = 0; i < tours; ++i)
        pages = int(recu::mettreEnPage(doc, std::nullopt).pages.size());
    const double miseEnPage = t.nsecsElapsed() / 1e9 / tours;

    std::printf("registre : %d pages, %lld octets\n", pages, static_cast<long long>(octets));
    std::printf("PDF complet : %.3f s par document, %.1f pages/s\n", complet, pages / complet);
    std::printf("mise en page seule : %.3f s par document, %.1f pages/s\n", miseEnPage, pages / miseEnPage);
    return 0;
}
