// Archive rows of receipts reach the backend through the operation queue:
// "recus" for freshly made receipts (not sent), "recu" each time a channel
// hands a document out.
#include "documents/recu.h"
#include "core/operations.h"

#include "core/horsligne.h"

QCoro::Task<> recu::archiverRecus(QString orgId, QList<DocNuvra> docs)
{
    Json lignes = Json::array();
    for (const DocNuvra &d : docs)
        if (d.archive)
            lignes.push_back(_ligneArchive(d, false));
    if (lignes.empty())
        co_return;
    auto ajout = Local::empiler(operations::recus(orgId, std::move(lignes)));
    co_await std::move(ajout);
}

QCoro::Task<> recu::marquerRecuEnvoye(DocNuvra doc, QString canal)
{
    if (!doc.archive)
        co_return;
    auto ajout = Local::empiler(operations::recu(doc.archive->orgId, _ligneArchive(doc, true, canal)));
    co_await std::move(ajout);
}
