// The printing module (see impression_module.h): the only source that uses
// the toolkit's print library. Built as the module nuvra_impression, and
// linked into the programs that print without it (NUVRA_IMPRESSION_LIEE).
#include "platform/ui/impression_module.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace {

QPageLayout miseEnPage(QSizeF page)
{
    // A fuzzy match names A4 and A5 as such, so that printers take their own paper.
    return QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::FuzzyMatch), QPageLayout::Portrait,
        QMarginsF(), QPageLayout::Point);
}

void *creerImprimante(const QString &nom, QSizeF page)
{
    auto imprimante = std::make_unique<QPrinter>(QPrinter::HighResolution);
    imprimante->setDocName(nom);
    imprimante->setPageLayout(miseEnPage(page));
    return imprimante.release();
}

void detruireImprimante(void *imprimante)
{
    delete static_cast<QPrinter *>(imprimante);
}

QDialog *dialogue(void *imprimante, QWidget *parent)
{
    auto *d = new QPrintDialog(static_cast<QPrinter *>(imprimante), parent);
    d->setObjectName(QStringLiteral("dialogueImpression"));
    d->setOption(QAbstractPrintDialog::PrintToFile, true);
    return d;
}

QString imprimer(void *pointeur, QSizeF page, int pages, const impression::Peintre &peindre)
{
    QPrinter &imprimante = *static_cast<QPrinter *>(pointeur);
    const QString refus = QStringLiteral("l'imprimante n'a pas accepté le document.");
    // The document keeps its own format whatever the dialog offered.
    imprimante.setFullPage(true);
    imprimante.setPageLayout(miseEnPage(page));
    QPainter p;
    if (!p.begin(&imprimante))
        return refus;
    // The layout is in points; the printer counts in its own dots.
    const double echelle = imprimante.resolution() / 72.0;
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !imprimante.newPage())
            return refus;
        p.save();
        p.scale(echelle, echelle);
        peindre(p, i);
        p.restore();
    }
    if (!p.end())
        return refus;
    return {};
}

const impression::Fonctions lesFonctions{&creerImprimante, &detruireImprimante, &dialogue, &imprimer};

#ifdef NUVRA_IMPRESSION_LIEE
const bool liee = (impression::lier(&lesFonctions), true);
#endif

} // namespace

const impression::Fonctions *nuvra_impression()
{
    return &lesFonctions;
}
