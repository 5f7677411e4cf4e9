// The pages of an organisation that exist, by name: one line each, kept in
// alphabetical order so that pages added side by side merge cleanly.
#include "pages/registre.h"

#include "app/affichage.h"
#include "app/contact_page.h"
#include "closing/ui/attestations_page.h"
#include "closing/ui/cloture_page.h"
#include "cash/ui/journal_page.h"
#include "cash/ui/caisse_page.h"
#include "cash/ui/comptabilite_page.h"
#include "closing/ui/indice_confiance_page.h"
#include "closing/ui/performance_page.h"
#include "cash/ui/plan_comptable_page.h"
#include "cash/ui/rapprochement_page.h"
#include "credits/ui/credit_detail.h"
#include "credits/ui/credits_page.h"
#include "credits/ui/nouveau_credit_page.h"
#include "credits/ui/produits_credit_page.h"
#include "closing/ui/risques_reseau_page.h"
#include "credits/ui/simulateur_page.h"
#include "documents/ui/archive_recus.h"
#include "donors/ui/bailleur_page.h"
#include "donors/ui/bailleurs_page.h"
#include "donors/ui/espace_creancier_page.h"
#include "donors/ui/rapport_consolide.h"
#include "donors/ui/tableau_bord_page.h"
#include "meetings/ui/alertes_page.h"
#include "meetings/ui/comptage_page.h"
#include "donors/ui/rappels_page.h"
#include "donors/ui/rappels_bailleurs.h"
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
#include "team/ui/validations_carte.h"
#include "team/ui/validations_page.h"
#include "tontines/ui/accueil_tontine_carte.h"
#include "tontines/ui/nouvelle_tontine_page.h"
#include "tontines/ui/tontines_page.h"

#include <QHash>

namespace registre {

// Two lookup tables turn a name into a factory function: one for the full pages of an
// organisation, one for the cards of the home screen. A page factory takes the organisation's Json
// and returns a page it has just built, while a card factory takes a context of data and callbacks
// plus the parent widget. Nothing is built when a table is filled, only when a factory is called.
// The tables meet in the reminders card, whose callback asks for a page by a name that is also a
// key here, so renaming a key means changing the strings that use it.
const QHash<QString, Fabrique> &table()
{
    // Filled once, on the first call, then shared by later calls. The hash ignores the order of
    // the lines, and if a name were entered twice the later line would replace the earlier one
    // without any error. Factories that leave their parameter unnamed build pages that don't
    // depend on the organisation; those that go through a static function leave it to the page's
    // class to build itself from the Json. No factory passes a parent, so whoever receives the
    // page has to see to its ownership.
    static const QHash<QString, Fabrique> t = {
        {QStringLiteral("ActiviteMembrePage"),
            [](const Json &org) -> ui::Page * { return ActiviteMembrePage::depuisOrg(org); }},
        {QStringLiteral("AlertesPage"), [](const Json &org) -> ui::Page * { return new AlertesPage(org); }},
        {QStringLiteral("ArchiveRecusPage"), [](const Json &org) -> ui::Page * { return new ArchiveRecusPage(org); }},
        {QStringLiteral("BailleurPage"),
            [](const Json &org) -> ui::Page * { return BailleurPage::depuisRegistre(org); }},
        {QStringLiteral("BailleursPage"), [](const Json &org) -> ui::Page * { return new BailleursPage(org); }},
        {QStringLiteral("AffichagePage"), [](const Json &) -> ui::Page * { return new AffichagePage; }},
        {QStringLiteral("CaissePage"), [](const Json &org) -> ui::Page * { return new CaissePage(org); }},
        {QStringLiteral("AttestationsPage"), [](const Json &org) -> ui::Page * { return new AttestationsPage(org); }},
        {QStringLiteral("CasSociauxPage"), [](const Json &org) -> ui::Page * { return new CasSociauxPage(org); }},
        {QStringLiteral("CloturePage"), [](const Json &org) -> ui::Page * { return new CloturePage(org); }},
        {QStringLiteral("ComptagePage"),
            [](const Json &org) -> ui::Page * { return ComptagePage::depuisRegistre(org); }},
        {QStringLiteral("ComptabilitePage"), [](const Json &org) -> ui::Page * { return new ComptabilitePage(org); }},
        {QStringLiteral("ContactPage"), [](const Json &) -> ui::Page * { return new ContactPage; }},
        {QStringLiteral("CreditDetail"), [](const Json &org) -> ui::Page * { return new CreditDetail(org); }},
        {QStringLiteral("CreditsPage"), [](const Json &org) -> ui::Page * { return new CreditsPage(org); }},
        {QStringLiteral("DecisionsPage"), [](const Json &org) -> ui::Page * { return new DecisionsPage(org); }},
        {QStringLiteral("DevisesPage"), [](const Json &org) -> ui::Page * { return new DevisesPage(org); }},
        {QStringLiteral("EspaceCreancierPage"),
            [](const Json &org) -> ui::Page * { return new EspaceCreancierPage(org); }},
        {QStringLiteral("EquipePage"), [](const Json &org) -> ui::Page * { return new EquipePage(org); }},
        {QStringLiteral("FicheMembre"), [](const Json &org) -> ui::Page * { return FicheMembre::depuisRegistre(org); }},
        {QStringLiteral("JournalPage"), [](const Json &org) -> ui::Page * { return new JournalPage(org); }},
        {QStringLiteral("IndiceConfiancePage"),
            [](const Json &org) -> ui::Page * { return IndiceConfiancePage::depuisRegistre(org); }},
        {QStringLiteral("LienAdhesionPage"), [](const Json &org) -> ui::Page * { return new LienAdhesionPage(org); }},
        {QStringLiteral("MembresPage"), [](const Json &org) -> ui::Page * { return new MembresPage(org); }},
        {QStringLiteral("ModulesPage"), [](const Json &org) -> ui::Page * { return new ModulesPage(org); }},
        {QStringLiteral("NouvelleTontinePage"),
            [](const Json &org) -> ui::Page * { return new NouvelleTontinePage(org); }},
        {QStringLiteral("NouveauCredit"), [](const Json &org) -> ui::Page * { return new NouveauCredit(org); }},
        {QStringLiteral("ParametresPage"), [](const Json &) -> ui::Page * { return new ParametresPage(); }},
        {QStringLiteral("PerformancePage"), [](const Json &org) -> ui::Page * { return new PerformancePage(org); }},
        {QStringLiteral("PlanComptablePage"), [](const Json &org) -> ui::Page * { return new PlanComptablePage(org); }},
        {QStringLiteral("ProduitsCreditPage"),
            [](const Json &org) -> ui::Page * { return new ProduitsCreditPage(org); }},
        {QStringLiteral("RapportConsolidePage"), [](const Json &) -> ui::Page * { return new RapportConsolidePage(); }},
        {QStringLiteral("RapprochementPage"), [](const Json &org) -> ui::Page * { return new RapprochementPage(org); }},
        {QStringLiteral("RappelsPage"), [](const Json &org) -> ui::Page * { return new RappelsPage(org); }},
        {QStringLiteral("ReglagesPage"), [](const Json &org) -> ui::Page * { return new ReglagesPage(org); }},
        {QStringLiteral("ReunionPage"), [](const Json &org) -> ui::Page * { return new ReunionPage(org); }},
        {QStringLiteral("ReunionsPage"), [](const Json &org) -> ui::Page * { return new ReunionsPage(org); }},
        {QStringLiteral("RisquesReseauPage"), [](const Json &org) -> ui::Page * { return new RisquesReseauPage(org); }},
        {QStringLiteral("RolesPage"), [](const Json &org) -> ui::Page * { return new RolesPage(org); }},
        {QStringLiteral("SeuilsValidationPage"),
            [](const Json &org) -> ui::Page * { return new SeuilsValidationPage(org); }},
        {QStringLiteral("SimulateurPage"), [](const Json &org) -> ui::Page * { return new SimulateurPage(org); }},
        {QStringLiteral("SituationPage"), [](const Json &org) -> ui::Page * { return new SituationPage(org); }},
        {QStringLiteral("TableauBordPage"), [](const Json &org) -> ui::Page * { return new TableauBordPage(org); }},
        {QStringLiteral("TontinesPage"), [](const Json &org) -> ui::Page * { return new TontinesPage(org); }},
        {QStringLiteral("ValidationsPage"), [](const Json &org) -> ui::Page * { return new ValidationsPage(org); }},
    };
    // The reference stays valid until the program's static objects are destroyed, so a caller may
    // keep it. Being const, it lets nobody add a page at run time: a new page needs a line above.
    return t;
}

// The home cards, by name: one line each.
const QHash<QString, FabriqueCarte> &tableCartes()
{
    // Built on first use like the page table, but with its own set of keys: a card name is not
    // found among the pages, nor a page name here. Each factory hands the given parent to the
    // card, which ties the card's life to that widget.
    static const QHash<QString, FabriqueCarte> t = {
        {QStringLiteral("AccueilTontine"),
            [](const ContexteCarte &c, QWidget *parent) -> QWidget * {
                // A null donnees gives the card an empty DonneesOrg instead of a dereferenced null
                // pointer. Both branches of the choice yield a temporary that dies at the end of
                // this statement, so the card must not hold a reference to it.
                return new AccueilTontine(
                    c.org, c.donnees ? *c.donnees : DonneesOrg(), c.ouvrir, c.ajouterMembres, parent);
            }},
        // The reminders are computed once for the hub's life: the computation
        // is the hub's child, found again at each of its rebuilds.
        {QStringLiteral("RappelsBailleurs"),
            [](const ContexteCarte &c, QWidget *parent) -> QWidget * {
                // Without a host the card's parent holds the computation, which then lasts only as
                // long as that parent. At least one of the two must be non-null, since the search
                // below is called on it.
                QObject *hote = c.hote ? c.hote : parent;
                // The search goes by type and only among direct children, so a computation held
                // deeper in the widget tree by something else is not picked up.
                auto *calcul = hote->findChild<RappelsBailleurs::Calcul *>(QString(), Qt::FindDirectChildrenOnly);
                // First build: nothing is found, so one is created and attached to hote. Second
                // build with the same hote: that one is found and reused, and the c.org of the
                // second call does not reach it.
                if (!calcul)
                    calcul = new RappelsBailleurs::Calcul(c.org, hote);
                // Copied out of the context because the callback below runs later, when the
                // context behind the reference c may be gone.
                auto ouvrir = c.ouvrirRubrique;
                // Copied for the same reason; the page opened later is given the organisation as
                // it was when this card was built.
                const Json org = c.org;
                // The card receives the computation as a plain pointer and must not delete it: it
                // belongs to hote and serves the next card too.
                return new RappelsBailleurs(
                    calcul,
                    [ouvrir, org]() {
                        // With no ouvrirRubrique the action does nothing, and since creer is
                        // called inside the test, no page is built that nobody would take.
                        // Otherwise a new page is made at each activation, not when the card is
                        // built.
                        if (ouvrir)
                            ouvrir(creer(QStringLiteral("BailleursPage"), org, QStringLiteral("Bailleurs de fonds")),
                                QStringLiteral("bailleurs"));
                    },
                    parent);
            }},
        {QStringLiteral("ValidationsCarte"),
            [](const ContexteCarte &c, QWidget *parent) -> QWidget * {
                // Nothing is kept on the host here, unlike the reminders: each rebuild starts from
                // a new card, with recharger passed on as the context gives it.
                return new ValidationsCarte(c.org, c.recharger, parent);
            }},
    };
    // Looking up an unknown name with value() yields a default-constructed factory, so a caller
    // has to test it before calling it.
    return t;
}

} // namespace registre
