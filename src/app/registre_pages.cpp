// The pages of an organisation that exist, by name: one line each, kept in
// alphabetical order so that pages added side by side merge cleanly.
#include "pages/registre.h"

#include "app/affichage.h"
#include "app/contact_page.h"
#include "closing/ui/attestations_page.h"
#include "closing/ui/cloture_page.h"
#include "closing/ui/indice_confiance_page.h"
#include "closing/ui/performance_page.h"
#include "cash/ui/plan_comptable_page.h"
#include "credits/ui/produits_credit_page.h"
#include "closing/ui/risques_reseau_page.h"
#include "credits/ui/simulateur_page.h"
#include "documents/ui/archive_recus.h"
#include "donors/ui/bailleurs_page.h"
#include "donors/ui/rapport_consolide.h"
#include "meetings/ui/cas_sociaux_page.h"
#include "meetings/ui/decisions_page.h"
#include "meetings/ui/reunion_page.h"
#include "meetings/ui/reunions_page.h"
#include "organisations/ui/devises_page.h"
#include "organisations/ui/fiche_membre.h"
#include "organisations/ui/lien_adhesion_page.h"
#include "organisations/ui/membres_page.h"
#include "organisations/ui/modules_page.h"
#include "organisations/ui/reglages_page.h"
#include "organisations/ui/situation_page.h"
#include "settings/ui/parametres.h"
#include "team/ui/activite_membre_page.h"
#include "team/ui/equipe_page.h"
#include "team/ui/roles_page.h"
#include "team/ui/seuils_validation_page.h"
#include "team/ui/validations_page.h"
#include "tontines/ui/tontines_page.h"

#include <QHash>

namespace registre {

const QHash<QString, Fabrique> &table()
{
    static const QHash<QString, Fabrique> t = {
        {QStringLiteral("ActiviteMembrePage"), [](const Json &org) -> ui::Page * { return ActiviteMembrePage::depuisOrg(org); }},
        {QStringLiteral("ArchiveRecusPage"), [](const Json &org) -> ui::Page * { return new ArchiveRecusPage(org); }},
        {QStringLiteral("AttestationsPage"), [](const Json &org) -> ui::Page * { return new AttestationsPage(org); }},
        {QStringLiteral("BailleursPage"), [](const Json &org) -> ui::Page * { return new BailleursPage(org); }},
        {QStringLiteral("AffichagePage"), [](const Json &) -> ui::Page * { return new AffichagePage; }},
        {QStringLiteral("CasSociauxPage"), [](const Json &org) -> ui::Page * { return new CasSociauxPage(org); }},
        {QStringLiteral("CloturePage"), [](const Json &org) -> ui::Page * { return new CloturePage(org); }},
        {QStringLiteral("ContactPage"), [](const Json &) -> ui::Page * { return new ContactPage; }},
        {QStringLiteral("DecisionsPage"), [](const Json &org) -> ui::Page * { return new DecisionsPage(org); }},
        {QStringLiteral("DevisesPage"), [](const Json &org) -> ui::Page * { return new DevisesPage(org); }},
        {QStringLiteral("EquipePage"), [](const Json &org) -> ui::Page * { return new EquipePage(org); }},
        {QStringLiteral("FicheMembre"), [](const Json &org) -> ui::Page * { return FicheMembre::depuisRegistre(org); }},
        {QStringLiteral("IndiceConfiancePage"), [](const Json &org) -> ui::Page * { return IndiceConfiancePage::depuisRegistre(org); }},
        {QStringLiteral("LienAdhesionPage"), [](const Json &org) -> ui::Page * { return new LienAdhesionPage(org); }},
        {QStringLiteral("MembresPage"), [](const Json &org) -> ui::Page * { return new MembresPage(org); }},
        {QStringLiteral("ModulesPage"), [](const Json &org) -> ui::Page * { return new ModulesPage(org); }},
        {QStringLiteral("ParametresPage"), [](const Json &) -> ui::Page * { return new ParametresPage(); }},
        {QStringLiteral("PerformancePage"), [](const Json &org) -> ui::Page * { return new PerformancePage(org); }},
        {QStringLiteral("PlanComptablePage"), [](const Json &org) -> ui::Page * { return new PlanComptablePage(org); }},
        {QStringLiteral("ProduitsCreditPage"), [](const Json &org) -> ui::Page * { return new ProduitsCreditPage(org); }},
        {QStringLiteral("RapportConsolidePage"), [](const Json &) -> ui::Page * { return new RapportConsolidePage(); }},
        {QStringLiteral("ReglagesPage"), [](const Json &org) -> ui::Page * { return new ReglagesPage(org); }},
        {QStringLiteral("ReunionPage"), [](const Json &org) -> ui::Page * { return new ReunionPage(org); }},
        {QStringLiteral("ReunionsPage"), [](const Json &org) -> ui::Page * { return new ReunionsPage(org); }},
        {QStringLiteral("RisquesReseauPage"), [](const Json &org) -> ui::Page * { return new RisquesReseauPage(org); }},
        {QStringLiteral("RolesPage"), [](const Json &org) -> ui::Page * { return new RolesPage(org); }},
        {QStringLiteral("SeuilsValidationPage"), [](const Json &org) -> ui::Page * { return new SeuilsValidationPage(org); }},
        {QStringLiteral("SimulateurPage"), [](const Json &org) -> ui::Page * { return new SimulateurPage(org); }},
        {QStringLiteral("SituationPage"), [](const Json &org) -> ui::Page * { return new SituationPage(org); }},
        {QStringLiteral("TontinesPage"), [](const Json &org) -> ui::Page * { return new TontinesPage(org); }},
        {QStringLiteral("ValidationsPage"), [](const Json &org) -> ui::Page * { return new ValidationsPage(org); }},
    };
    return t;
}

} // namespace registre
