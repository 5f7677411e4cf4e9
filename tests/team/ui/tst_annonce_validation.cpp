// The notice of a validation request: shown over its page with the given
// texts, done once "Compris" is clicked, and harmless when its page closes
// while it is open.

#include "support/attente.h"
#include "team/ui/annonce_validation.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Opens the notice on a real widget and follows it to its end by three routes: a click, the page's
// destruction, and no page at all. Each test awaits the task that annoncer() returns, so a notice
// that never finished would be caught. The dialog is looked up as a child of the page.
class TestAnnonceValidation : public QObject
{
    Q_OBJECT

private slots:
    void compris()
    {
        QWidget page;
        page.show();
        auto tache =
            validations_ui::annoncer(&page, "En attente de validation", "La dépense de 1 000,00 CDF…", "Compris");
        QDialog *d = page.findChild<QDialog *>();
        QVERIFY(d);
        QTRY_VERIFY(d->isVisible());
        QStringList textes;
        for (QLabel *l : d->findChildren<QLabel *>())
            textes << l->text();
        QCOMPARE(textes, (QStringList{"En attente de validation", "La dépense de 1 000,00 CDF…"}));
        QList<QPushButton *> boutons = d->findChildren<QPushButton *>();
        QCOMPARE(boutons.size(), 1);
        QCOMPARE(boutons.first()->text(), QStringLiteral("Compris"));
        boutons.first()->click();
        attendre(std::move(tache));
        // Retried, since the dialog may be removed only once the event loop runs.
        QTRY_VERIFY(!page.findChild<QDialog *>());
    }

    void pageFermee()
    {
        auto *page = new QWidget;
        page->show();
        auto tache = validations_ui::annoncer(page, "T", "X", "Compris");
        QVERIFY(page->findChild<QDialog *>());
        // Destroys the child dialog too, while the task is still pending; the task must then end
        // without touching either.
        delete page;
        attendre(std::move(tache));
    }

    void sansPage() { attendre(validations_ui::annoncer(nullptr, "T", "X", "Compris")); }
};

QTEST_MAIN(TestAnnonceValidation)
#include "tst_annonce_validation.moc"
