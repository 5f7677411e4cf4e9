// The printing module as the program loads it beside itself: its one entry
// point gives a printer that prints the pages painted, at the document's
// own size, and its system dialog.
#include "platform/bibliotheque_differee.h"
#include "platform/ui/impression_module.h"
#include "support/chemins.h"

#include <QDialog>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

class TestImpressionModule : public QObject
{
    Q_OBJECT
private slots:
    void moduleConstruit()
    {
        BibliothequeDifferee module(
            {QStringLiteral(NUVRA_BUILD_DIR "/nuvra_impression")}, -1, QStringLiteral("d'impression"));
        QVERIFY(module.disponible());
        const impression::Fonctions *f = NUVRA_FONCTION(module, nuvra_impression)();
        QVERIFY(f);
        QVERIFY(f->creerImprimante && f->detruireImprimante && f->dialogue && f->imprimer);

        const QSizeF a5(419.53, 595.28);
        void *imprimante = f->creerImprimante(QStringLiteral("recu.pdf"), a5);
        auto *p = static_cast<QPrinter *>(imprimante);
        QCOMPARE(p->docName(), QStringLiteral("recu.pdf"));
        QWidget parent;
        QDialog *d = f->dialogue(imprimante, &parent);
        QCOMPARE(d->objectName(), QStringLiteral("dialogueImpression"));
        QCOMPARE(d->parent(), &parent);
        delete d;

        QTemporaryDir dossier;
        const QString sortie = dossier.filePath(QStringLiteral("imprime.pdf"));
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(sortie);
        QList<int> peintes;
        const QString refus = f->imprimer(imprimante, a5, 2, [&](QPainter &g, int i) {
            peintes << i;
            g.drawText(QPointF(20, 40), QStringLiteral("Page %1").arg(i + 1));
        });
        QCOMPARE(refus, QString());
        QCOMPARE(peintes, (QList<int>{0, 1}));
        // The document's own page size, whatever paper the printer had.
        QCOMPARE(p->pageLayout().pageSize().sizePoints(), QSize(420, 595));
        f->detruireImprimante(imprimante);
        QFile pdf(sortie);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF"));
    }

    // The module missing beside the program: a sentence saying so.
    void moduleAbsent()
    {
        BibliothequeDifferee module(
            {QStringLiteral(NUVRA_BUILD_DIR "/nuvra_absent")}, -1, QStringLiteral("d'impression"));
        QVERIFY(!module.disponible());
    }
};

QTEST_MAIN(TestImpressionModule)
#include "tst_impression_module.moc"
