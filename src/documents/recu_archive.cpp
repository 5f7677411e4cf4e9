// Archive rows of receipts reach the backend through the operation queue:
// "recus" for freshly made receipts (not sent), "recu" each time a channel
// hands a document out.
#include "documents/recu.h"

#include "core/horsligne.h"

QCoro::Task<> recu::archiverRecus(QString orgId, QList<DocNuvra> docs)
{
    Json lignes = Json::array();
    for (const DocNuvra &d : docs)
        if (d.archive)
            lignes.push_back(_ligneArchive(d, false));
    if (lignes.empty())
        co_return;
    Json op = Json::object();
    op["type"] = "recus";
    op["org"] = u8(orgId);
    op["recus"] = std::move(lignes);
    co_await Local::empiler(std::move(op));
}

QCoro::Task<> recu::marquerRecuEnvoye(DocNuvra doc, QString canal)
{
    if (!doc.archive)
        co_return;
    Json op = Json::object();
    op["type"] = "recu";
    op["org"] = u8(doc.archive->orgId);
    op["recu"] = _ligneArchive(doc, true, canal);
    co_await Local::empiler(std::move(op));
}
