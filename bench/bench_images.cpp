// Large pictures on the window's thread. A 5600 × 5600 PNG of a few dozen
// kilobytes (one grey): (1) held as an organisation's stored logo, the time
// of each avatar drawn after the first, against decoding the full picture
// and scaling it for each avatar; (2) picked as a logo, the longest pause of
// the window's event loop (a timer every 2 ms) while the picture is
// prepared, against preparing it on the window's thread. Runs offscreen.
#include "organisations/ui/images.h"
#include "pages_bench.h"
#include "platform/images.h"
#include "support/bureau_test.h"
#include "support/environnement.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QByteArray grandPng()
{
    QImage i(5600, 5600, QImage::Format_Grayscale8);
    i.fill(180);
    QByteArray octets;
    QBuffer b(&octets);
    b.open(QIODevice::WriteOnly);
    i.save(&b, "png");
    return octets;
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The longest interval between two ticks of a 2 ms timer while f runs and
// its result is awaited, in milliseconds.
template<typename F> double plusLonguePause(F f)
{
    QElapsedTimer horloge;
    horloge.start();
    qint64 dernier = horloge.nsecsElapsed(), pire = 0;
    QTimer tic;
    tic.setInterval(2);
    QObject::connect(&tic, &QTimer::timeout, [&] {
        const qint64 n = horloge.nsecsElapsed();
        pire = std::max(pire, n - dernier);
        dernier = n;
    });
    tic.start();
    QApplication::processEvents();
    dernier = horloge.nsecsElapsed();
    f();
    pire = std::max(pire, horloge.nsecsElapsed() - dernier);
    return double(pire) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnvironnementTest env;
    bench::preparerPages();
    const QByteArray png = grandPng();
    const std::string texte = png.toBase64().toStdString();
    std::printf("Logo de 5600 x 5600 (PNG de %lld Ko)\n", static_cast<long long>(png.size() / 1024));

    // (1) Avatars of a row holding it.
    const Json org = {{"id", "o1"}, {"nom", "AVEC"}, {"logo", texte}};
    std::vector<double> avatars;
    QElapsedTimer t;
    t.start();
    delete organisations::avatarOrg(org, 22);
    const double premier = ms(t);
    for (int i = 0; i < 20; ++i) {
        t.restart();
        std::unique_ptr<QLabel> a(organisations::avatarOrg(org, 22));
        avatars.push_back(ms(t));
    }
    std::vector<double> complets;
    for (int i = 0; i < 3; ++i) {
        t.restart();
        const QImage logo = organisations::imageLisible(Json(texte));
        const QImage petit = logo.scaled(44, 44, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        complets.push_back(ms(t));
        if (petit.isNull())
            std::printf("image inattendue\n");
    }
    std::printf("  avatar : premier %.0f ms, suivants %.2f ms (médiane de 20) ;"
                " décoder et réduire à chaque fois : %.0f ms (ratio %.0f)\n",
        premier, bench::mediane(avatars), bench::mediane(complets),
        bench::mediane(complets) / std::max(0.001, bench::mediane(avatars)));

    // (2) Picked as a logo.
    QTemporaryDir dossier;
    QFile f(dossier.filePath(QStringLiteral("logo.png")));
    f.open(QIODevice::WriteOnly);
    f.write(png);
    f.close();
    BureauInstalle bureau;
    bureau->fichier = f.fileName();
    QWidget page;
    page.resize(400, 300);
    page.show();
    QApplication::processEvents();
    bool acceptee = false;
    const double enFond =
        plusLonguePause([&] { acceptee = QCoro::waitFor(organisations::choisirImage(&page)).has_value(); });
    const double surLeFil = plusLonguePause([&] {
        QTimer::singleShot(0, [&] {
            acceptee = acceptee
                && organisations::imageDuFichier(f.fileName(), {}).issue == organisations::IssueImage::Acceptee;
        });
        QApplication::processEvents();
    });
    std::printf("  logo choisi : plus longue pause de la fenêtre %.0f ms, contre %.0f ms préparé sur son fil (%s)\n",
        enFond, surLeFil, acceptee ? "accepté" : "refusé");
    return 0;
}
