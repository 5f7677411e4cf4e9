#pragma once
// Answering the awaited dialogs of a page from a test: remplir runs on the
// dialog of that object name as soon as it is shown (the test then awaits
// the flow with attendre()); quandTourATour answers several dialogs of one
// name, one after the other.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace dialogues_test {

// Counts the dialogs answered so far by quand().
inline int &vus()
{
    static int n = 0;
    return n;
}

inline void quand(const QString &nom, std::function<void(QDialog *)> remplir)
{
    auto *t = new QTimer(qApp);
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, t, [t, nom, remplir] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QDialog *>(w);
            if (d && d->objectName() == nom && d->isVisible() && !d->property("repondu").toBool()) {
                d->setProperty("repondu", true);
                t->stop();
                t->deleteLater();
                ++vus();
                remplir(d);
                return;
            }
        }
    });
    t->start();
}

// Answers the next dialogs of that name in turn, each with its own answer:
// the second is looked for only once the first was answered, never after a
// time a loaded machine may take before the first one even shows.
inline void quandTourATour(const QString &nom, QList<std::function<void(QDialog *)>> reponses)
{
    if (reponses.isEmpty())
        return;
    std::function<void(QDialog *)> premiere = reponses.takeFirst();
    quand(nom, [nom, premiere, reste = std::move(reponses)](QDialog *d) {
        // Before the answer: the next dialog may come from within it (d,
        // answered, is not taken again).
        quandTourATour(nom, reste);
        premiere(d);
    });
}

// Fills the field of that placeholder in d.
inline void remplir(QDialog *d, const QString &champ, const QString &valeur)
{
    for (QLineEdit *e : d->findChildren<QLineEdit *>())
        if (e->placeholderText() == champ)
            e->setText(valeur);
}

} // namespace dialogues_test
