// The widget tests' watch over the painter: a widget that opens a second
// painter on its own picture while it paints makes the running test fail,
// with the warning said, instead of passing with the warning lost in the
// log. And a page sliding in while its rows rise into place is drawn
// without a painter's warning.
#include "platform/ui/page_defilante.h"
#include "support/pages.h"

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QPainter>
#include <QProcess>
#include <QWidget>
#include <QtTest>

namespace {

// Paints its picture with a second painter while the first one is still
// open on it (the fault the watch catches), then shows it.
class PeintreDouble : public QWidget
{
public:
    void paintEvent(QPaintEvent *) override
    {
        QPainter premier(&m_image);
        QPainter second(&m_image);
        premier.fillRect(m_image.rect(), Qt::white);
        premier.end();
        QPainter(this).drawImage(0, 0, m_image);
    }

private:
    QImage m_image{120, 80, QImage::Format_ARGB32_Premultiplied};
};

const char *const kFautif = "NUVRA_TEST_PEINTRE_FAUTIF";

} // namespace

class TestPeintres : public QObject
{
    Q_OBJECT
private slots:
    void peintreEnTrop()
    {
        // In the child run: the faulty widget painted, the test goes on to
        // its end (so only the watch can fail it).
        if (qEnvironmentVariableIsSet(kFautif)) {
            PeintreDouble w;
            w.resize(120, 80);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.repaint();
            return;
        }
        QProcess enfant;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFautif), QStringLiteral("1"));
        enfant.setProcessEnvironment(env);
        enfant.setProcessChannelMode(QProcess::MergedChannels);
        enfant.start(
            QCoreApplication::applicationFilePath(), {QStringLiteral("tst_peintres"), QStringLiteral("peintreEnTrop")});
        QVERIFY(enfant.waitForStarted());
        QVERIFY(enfant.waitForFinished(-1));
        const QString sortie = QString::fromUtf8(enfant.readAll());
        QVERIFY2(enfant.exitCode() != 0, qPrintable(sortie));
        QVERIFY2(
            sortie.contains(QLatin1String("FAIL!  : TestPeintres::peintreEnTrop() Avertissement du peintre : "
                                          "QPainter::begin: A paint device can only be painted by one painter at a "
                                          "time.")),
            qPrintable(sortie));
    }

    // A page sliding in while its rows rise into place, then left before
    // they are all in place, each drawn on the way (the page fades as a
    // whole while each row fades on its own): drawn without a painter's
    // warning.
    void glissementAvecApparitions()
    {
        EnvironnementPages env;
        Pref::animations.definir(true);
        ui::Navigateur nav;
        nav.definirRacine(new ui::Page);
        pages::montrer(&nav, {1280, 800});
        QPointer<ui::PageDefilante> page = pageDeCartes(12);
        nav.empiler(page);
        const auto apparitionEnCours = [&page] {
            for (const ui::Apparition *a : page->findChildren<ui::Apparition *>())
                if (a->animation())
                    return true;
            return false;
        };
        QTRY_VERIFY(page->graphicsEffect() && apparitionEnCours());
        nav.repaint();
        nav.retour();
        QVERIFY(page && page->graphicsEffect() && apparitionEnCours());
        nav.repaint();
        QVERIFY(pages::capturer(&nav, QStringLiteral("glissement_apparitions")));
        QTRY_VERIFY(!page);
    }

private:
    static ui::PageDefilante *pageDeCartes(int n)
    {
        auto *p = new ui::PageDefilante(QStringLiteral("Liste"));
        for (int i = 0; i < n; ++i) {
            auto *carte = new ui::Carte;
            auto *l = new QVBoxLayout(carte);
            l->addWidget(new QLabel(QStringLiteral("Carte %1").arg(i), carte));
            p->corps()->addWidget(new ui::Apparition(carte, i, p->contenu()));
        }
        p->corps()->addStretch(1);
        return p;
    }
};

QTEST_MAIN(TestPeintres)
#include "tst_peintres.moc"
