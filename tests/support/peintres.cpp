#include "support/peintres.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

// Qt Test puts its own message handler in place when it starts a run, over
// any set before: the watch is set after it, at the first event of the
// first test function, and hands every message on to it.
QtMessageHandler gestionnaireQtTest = nullptr;
std::atomic_bool surveillanceEnPlace = false;

// Warnings of another thread, failed on the test's own thread.
QMutex verrouPeintres;
QStringList avertissementsEnAttente;
std::atomic_bool avertissementsAFaillir = false;

bool avertissementDuPeintre(QtMsgType type, const QString &message)
{
    return (type == QtWarningMsg || type == QtCriticalMsg) && message.contains(QLatin1String("QPainter"));
}

void faillir(const QString &message, const char *fichier, int ligne)
{
    const QByteArray texte = QByteArrayLiteral("Avertissement du peintre : ") + message.toUtf8();
    if (!QTest::currentTestFunction()) {
        std::fprintf(stderr, "%s (hors de toute fonction de test)\n", texte.constData());
        std::fflush(stderr);
        std::abort();
    }
    QTest::qFail(texte.constData(), fichier ? fichier : __FILE__, fichier ? ligne : __LINE__);
}

void gestionnairePeintres(QtMsgType type, const QMessageLogContext &contexte, const QString &message)
{
    if (gestionnaireQtTest)
        gestionnaireQtTest(type, contexte, message);
    if (!avertissementDuPeintre(type, message))
        return;
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        faillir(message, contexte.file, contexte.line);
        return;
    }
    const QMutexLocker verrou(&verrouPeintres);
    avertissementsEnAttente << message;
    avertissementsAFaillir = true;
}

class GuetPeintres : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *) override
    {
        // Every paint goes through an event: the handler is in place
        // before the first one of the run.
        if (!surveillanceEnPlace && QTest::currentTestFunction()) {
            surveillanceEnPlace = true;
            gestionnaireQtTest = qInstallMessageHandler(gestionnairePeintres);
        }
        if (avertissementsAFaillir.exchange(false)) {
            QStringList messages;
            {
                const QMutexLocker verrou(&verrouPeintres);
                messages.swap(avertissementsEnAttente);
            }
            for (const QString &m : std::as_const(messages))
                faillir(m, nullptr, 0);
        }
        return false;
    }
};

} // namespace

namespace nuvra_tests {

void surveillerPeintres()
{
    if (auto *app = QCoreApplication::instance())
        app->installEventFilter(new GuetPeintres(app));
}

} // namespace nuvra_tests
