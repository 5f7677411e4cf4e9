/*
 * Builds and queues the write that validates a meeting. enregistrer first reads the bundle with
 * the operation laid over it, because operations needs the receipts as they will stand afterwards,
 * then it queues the result as one batch. messageEchec words a failure of either step.
 */
#include "meetings/reunion_validation.h"

#include "base/erreurs.h"
#include "core/donnees_org.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "documents/recu.h"
#include "meetings/reunions.h"

namespace reunion_validation {

Json operations(const Json &org, const VueDonnees &apres, const InfoDevises *devises, Json operationReunion)
{
    // Read before operationReunion is moved from below.
    const QString reunionId = json::valeurTexte(json::carte(operationReunion, "reunion"), "id");
    Json lignes = Json::array();
    for (const DocNuvra &d : reunions::recusAArchiver(org, apres, devises, reunionId))
        if (d.archive)
            lignes.push_back(recu::_ligneArchive(d, false));
    Json ops = Json::array();
    ops.push_back(std::move(operationReunion));
    if (!lignes.empty())
        ops.push_back(operations::recus(json::valeurTexte(org, "id"), std::move(lignes)));
    return ops;
}

QCoro::Task<> enregistrer(Json org, Json operationReunion, std::optional<InfoDevises> devises)
{
    const QString orgId = json::valeurTexte(org, "id");
    // Receives a copy, as the operation is needed again to build the batch.
    auto lecture = Local::orgDonneesAvec(orgId, Json::array({operationReunion}));
    const std::shared_ptr<const DonneesAssemblees> apres = co_await std::move(lecture);
    const DonneesOrg d(apres, org);
    Json ops = operations(org, d.vue(), devises ? &*devises : nullptr, std::move(operationReunion));
    auto ajout = Local::empilerPlusieurs(std::move(ops));
    co_await std::move(ajout);
}

QString messageEchec(const std::exception_ptr &erreur)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, so a null one goes straight to
        // the general wording, as does any other error type.
        if (erreur)
            std::rethrow_exception(erreur);
    } catch (const ErreurCopieIllisible &) {
        return QStringLiteral(
            "La copie locale de cette organisation est illisible. Tes saisies sont gardées : actualise "
            "l'organisation avec une connexion, puis valide de nouveau.");
    } catch (...) {}
    return horsligne::lisible(erreur);
}

} // namespace reunion_validation
