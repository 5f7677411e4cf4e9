/*
 * Builds a PDF in a memory buffer: one painter stays open on the writer for the whole document,
 * and the caller's callback draws the pages in turn.
 */
#include "platform/pdf.h"

#include "base/erreurs.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

QByteArray pdf::ecrire(QSizeF page, const Infos &infos, int pages, const std::function<void(QPainter &, int)> &peindre)
{
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the painter and the writer before octets is returned, while
        // their buffer still exists.
        QPdfWriter ecrivain(&tampon);
        // 72 dots per inch: one device unit is one point.
        ecrivain.setResolution(72);
        // ExactMatch keeps the requested size instead of snapping it to a nearby standard format.
        ecrivain.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch),
            QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        ecrivain.setTitle(infos.titre);
        ecrivain.setCreator(infos.auteur);
        // The author travels in the document's metadata.
        ecrivain.setDocumentXmpMetadata(QStringLiteral(
            "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
            "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
            "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>"
            "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
                                            .arg(infos.titre.toHtmlEscaped(), infos.auteur.toHtmlEscaped())
                                            .toUtf8());
        // Declared after the writer so that it is destroyed first if peindre throws: a painter
        // must not outlive its device.
        QPainter p;
        if (!p.begin(&ecrivain))
            throw Erreur(QStringLiteral("Le PDF n'a pas pu être créé."));
        for (int i = 0; i < pages; ++i) {
            // The writer starts on its first page: 3 pages take 2 breaks, and a count of 0 still
            // gives one blank page.
            if (i > 0)
                ecrivain.newPage();
            peindre(p, i);
        }
        p.end();
    }
    return octets;
}
