/*
 * Declares the shape of the rows the program writes, and judges a row or a procedure's parameters
 * against it. One constant array per table lists its columns; kTables joins each with who may
 * write it, its closing day and its size. The lookups, the two refusal functions and the generated
 * documentation read these same arrays, so a column changed there reaches the checks and the text
 * together. A refusal is a French sentence, and an empty optional means accepted. Depth is judged
 * before cells, and cells before size. Reference lists and target places are worked out at first
 * use and then kept.
 */
#include "base/contrat_donnees.h"

#include "base/bornes_textes.h"
#include "base/nombres.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace contrat {

namespace {

using G = Genre;

// --- The declarations --------------------------------------------------------

// Shorthands: a required id, an organisation's row, an optional
// reference, a short code read from one of the program's lists.
constexpr Colonne cId(std::string_view nom = "id")
{
    // The false is videPermis: refusCellule refuses a null here, and refusLigne refuses an
    // inserted row that leaves the column out.
    return {nom, G::Id, false};
}
constexpr Colonne cOrg()
{
    // The reference shows in the documentation, but liens() skips organisation_id, so references()
    // does not return it.
    return {"organisation_id", G::Id, false, "organisations"};
}
constexpr Colonne cRef(std::string_view nom, std::string_view table)
{
    // The true lets the link be null. A link that must be present is written out in full instead,
    // as reunion_id is in kPresences.
    return {nom, G::Id, true, table};
}
constexpr Colonne cCode(std::string_view nom, bool videPermis = true)
{
    // The empty braces mean no reference and are there to reach the fifth field. That bound is the
    // column's own, so borneTexte takes it before looking for one by the column's name.
    return {nom, G::Texte, videPermis, {}, bornes_textes::kBorneCode};
}
constexpr Colonne cCol(std::string_view nom, Genre genre)
{
    // Leaves the other fields at the defaults of Colonne. An Id declared this way names no table,
    // so references() does not list it, and here it is judged only as a text: transfert_id and
    // cree_par are such columns.
    return {nom, genre};
}
// A number the program never writes below zero (a rate may be zero), one
// it never writes at zero or below (an amount, a capital), and a row's
// number (1, 2, 3…).
constexpr Colonne cPositif(std::string_view nom, bool videPermis = true)
{
    // Zero is refused along with the negatives: 0.01 passes, 0 does not.
    return {.nom = nom, .genre = G::Nombre, .videPermis = videPermis, .signe = Signe::Positif};
}
constexpr Colonne cNonNegatif(std::string_view nom, bool entier = false)
{
    // Zero passes but -0 does not, because refusNombre looks at the sign bit. With entier set, 3
    // and 3.0 pass and 2.5 is refused.
    return {.nom = nom, .genre = G::Nombre, .signe = Signe::NonNegatif, .entier = entier};
}
constexpr Colonne cNumero(std::string_view nom = "numero")
{
    // The sign refuses 0 and the wholeness refuses 1.5, which leaves 1 as the smallest number
    // accepted.
    return {.nom = nom, .genre = G::Nombre, .signe = Signe::Positif, .entier = true};
}

// A movement may stand without any of its links (member, loan, meeting, fund, cash box), but not
// without its type, its currency and an amount above zero. The amount carries no direction, so a
// withdrawal written as a negative number is refused.
constexpr Colonne kMouvements[] = {
    cId(),
    cOrg(),
    cRef("membre_id", "membres"),
    cRef("credit_id", "credits"),
    cRef("reunion_id", "reunions"),
    cRef("fonds_id", "fonds"),
    cRef("caisse_id", "caisses"),
    cCol("transfert_id", G::Id),
    cCode("type", false),
    cCode("devise_code", false),
    cPositif("montant", false),
    cCol("date_mouvement", G::Date),
    cCol("details", G::Carte),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// There is no organisation_id here: the organisation is reached through the meeting, as parent()
// reports. Hence reunion_id and membre_id are spelled out with false, where cRef would let them be
// null.
constexpr Colonne kPresences[] = {
    cCol("id", G::Id),
    {"reunion_id", G::Id, false, "reunions"},
    {"membre_id", G::Id, false, "membres"},
    cCol("present", G::Booleen),
    cCode("statut"),
    cCol("retard", G::Booleen),
    cCol("note", G::Texte),
    cCol("cree_le", G::Date),
};

// numero has to be whole and above zero, while parts only has to be zero or more: 2.5 shares pass,
// -1 does not. The photo travels in the row as text, which goes with the larger size given to this
// table in kTables.
constexpr Colonne kMembres[] = {
    cId(),
    cOrg(),
    cNumero(),
    cCol("nom_complet", G::Texte),
    cCol("telephone", G::Texte),
    cCol("email", G::Texte),
    cCol("domicile", G::Texte),
    cCode("sexe"),
    cCol("date_naissance", G::Date),
    cCol("piece_identite", G::Texte),
    cCol("profession", G::Texte),
    cCol("personne_contact", G::Texte),
    cCol("photo", G::Texte),
    cCode("statut"),
    cCol("actif", G::Booleen),
    cCol("date_adhesion", G::Date),
    cNonNegatif("parts"),
    cCol("details", G::Carte),
    cCol("user_id", G::Id),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// date_reunion serves twice: it is the closing day of the meeting itself and, through jourParent,
// that of its attendance rows.
constexpr Colonne kReunions[] = {
    cId(),
    cOrg(),
    cNumero(),
    cCol("date_reunion", G::Date),
    // Its hour as the meeting page writes it, "14:30".
    {"heure", G::Texte, true, {}, bornes_textes::kBorneCode},
    cCol("verrouillee", G::Booleen),
    cCode("statut"),
    cCol("bilan", G::Carte),
    cCol("details", G::Carte),
    cCol("note", G::Texte),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// kTables and kCreditFigees name several of these columns by their text (date_octroi, echeancier,
// capital and others). Nothing ties the spellings together at compile time, so a column renamed
// here has to be renamed there too.
constexpr Colonne kCredits[] = {
    cId(),
    cOrg(),
    cRef("membre_id", "membres"),
    cCode("devise_code"),
    cPositif("capital"),
    // A loan without interest is written at a rate of zero.
    cNonNegatif("taux"),
    cCode("periodicite"),
    cCol("date_octroi", G::Date),
    cCol("echeance", G::Date),
    cCode("statut"),
    cCol("garantie", G::Carte),
    cCol("echeancier", G::Carte),
    cCol("details", G::Carte),
    cRef("fonds_id", "fonds"),
    cRef("caisse_id", "caisses"),
    cRef("bailleur_id", "bailleurs"),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

constexpr Colonne kComptages[] = {
    cId(),
    cOrg(),
    cRef("caisse_id", "caisses"),
    cCol("date_comptage", G::Date),
    cCode("devise_code"),
    // What was counted; the expected balance and the gap may run below zero.
    cNonNegatif("solde_compte"),
    cCol("solde_theorique", G::Nombre),
    cCol("ecart", G::Nombre),
    cCol("commentaire", G::Texte),
    cCol("details", G::Carte),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// No balance is declared, so a row that carries one is refused as having an unknown column.
constexpr Colonne kCaisses[] = {
    cId(),
    cOrg(),
    cCol("nom", G::Texte),
    cCode("type"),
    cCode("devise_code"),
    cCol("numero_compte", G::Texte),
    // A bank or Mobile Money account's holder, as typed.
    cCol("titulaire", G::Texte),
    cCol("operateur", G::Texte),
    cCol("details", G::Carte),
    cCol("actif", G::Booleen),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// A rate needs both currencies and a value above zero. Unlike a loan's taux, which may be zero, an
// exchange rate of 0 is refused.
constexpr Colonne kTauxChange[] = {
    cId(),
    cOrg(),
    cCode("devise_source", false),
    cCode("devise_cible", false),
    cPositif("taux", false),
    cCol("date_effet", G::Date),
    cCol("cree_le", G::Date),
};

// These rows have no id column: the organisation and the currency are the two cells an insert must
// bring, and a row sent with an "id" is refused as having an unknown column.
constexpr Colonne kOrganisationDevises[] = {
    cOrg(),
    cCode("devise_code", false),
    cCode("role"),
};

// numero is a text here, not the whole number cNumero declares: "12" passes and the JSON number 12
// is refused. operation_id names no table, so it is not among the references of this table.
constexpr Colonne kRecus[] = {
    cId(),
    cOrg(),
    cRef("membre_id", "membres"),
    cRef("reunion_id", "reunions"),
    cCol("numero", G::Texte),
    cCol("operation_id", G::Id),
    cCode("type"),
    cCol("reference", G::Texte),
    cCol("titre", G::Texte),
    cCode("devise_code"),
    cNonNegatif("montant"),
    // The document's whole text, as it was handed out (a donor's report
    // runs long): only the row's size bounds it.
    {"contenu", G::Texte, true, {}, kTailleLigne},
    cCol("envoye", G::Booleen),
    cCode("canal"),
    cCol("envoye_le", G::Date),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// The image is a text cell like the others: it has to fit the bound borneTexte finds for its name,
// and then the whole row has to fit kTailleLigneImage.
constexpr Colonne kPreuves[] = {
    cId(),
    cOrg(),
    cRef("caisse_id", "caisses"),
    cRef("membre_id", "membres"),
    cCol("groupe_paiement", G::Id),
    cCode("canal"),
    cCol("operateur", G::Texte),
    cCol("reference", G::Texte),
    cCol("telephone_payeur", G::Texte),
    cCol("message", G::Texte),
    cCol("image", G::Texte),
    cCode("image_type"),
    cCol("libelle", G::Texte),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// contenu is a list, so the texts and numbers inside it are judged at any depth by refusCellule,
// not against columns of their own. Once inserted, the row is changed by procedures only, as
// kTables says.
constexpr Colonne kValidations[] = {
    cId(),
    cOrg(),
    cCode("nature"),
    cCode("devise_code"),
    // A request whose amount its rows state is written at zero first.
    cNonNegatif("montant"),
    cRef("membre_id", "membres"),
    cRef("credit_id", "credits"),
    cCol("libelle", G::Texte),
    cCol("contenu", G::Liste),
    cCode("statut"),
    cCol("demande_par", G::Id),
    cCol("demande_le", G::Date),
    cCol("motif", G::Texte),
};

// contre_passe refers to this same table, so an entry and its reversal are both rows of
// ecritures_manuelles.
constexpr Colonne kEcritures[] = {
    cId(),
    cOrg(),
    cNumero(),
    cCol("date_ecriture", G::Date),
    cCol("libelle", G::Texte),
    // A receipt's or statement's number, typed in a field of a name's bound.
    {"piece", G::Texte, true, {}, bornes_textes::kBorneNom},
    cCode("devise_code"),
    cCol("lignes", G::Liste),
    cNonNegatif("montant"),
    // A reversal names the entry it cancels.
    cRef("contre_passe", "ecritures_manuelles"),
    cCol("details", G::Carte),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// The row is the organisation itself, so its own id takes the place of organisation_id. type_id
// points to types_organisation, which kTables does not declare; cibles() knows that table only
// because this column names it.
constexpr Colonne kOrganisations[] = {
    cId(),
    cCol("nom", G::Texte),
    cRef("type_id", "types_organisation"),
    cCode("devise_reference"),
    cCode("pays_code"),
    cCol("config", G::Carte),
    cCol("logo", G::Texte),
    cCode("variante"),
    cCol("reglemente", G::Booleen),
    cCol("date_creation", G::Date),
    cCol("supprimee_le", G::Date),
    cCol("proprietaire_id", G::Id),
    cCol("cree_le", G::Date),
};

// Because the fund is made by this row, a fund's id may be found in bailleurs.fonds_id as well as
// in fonds.id. cibles() carries that exception, and the two have to be changed together.
constexpr Colonne kBailleurs[] = {
    cId(),
    cOrg(),
    cCol("nom", G::Texte),
    cCode("type"),
    cCol("contact_nom", G::Texte),
    cCol("telephone", G::Texte),
    cCol("email", G::Texte),
    cCode("nature"),
    cNonNegatif("montant"),
    cCode("devise_code"),
    cCol("date_octroi", G::Date),
    cCol("date_fin", G::Date),
    cCol("objet", G::Texte),
    cCol("conditions", G::Carte),
    cCode("rapport_frequence"),
    cCode("acces"),
    cCode("statut"),
    cCol("notes", G::Texte),
    // The fund the donor's row makes: the row names it, never finds it.
    cRef("fonds_id", "fonds"),
    cRef("equipe_id", "equipe_org"),
    cCol("vues", G::Liste),
    cCol("cree_le", G::Date),
};

// Like the currencies, a module's row has no id: the organisation and the module's code are what
// an insert must bring.
constexpr Colonne kOrganisationModules[] = {
    cOrg(),
    cCode("module_code", false),
    cCol("actif", G::Booleen),
};

// A custom role: its rights and limits, as the role editor writes them.
constexpr Colonne kRoles[] = {
    cId(),
    cOrg(),
    cCol("nom", G::Texte),
    cCol("description", G::Texte),
    cCol("permissions", G::Carte),
    cCol("limites", G::Carte),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// A team row: made by the invitation procedures, its role, status and end
// changed by the owner or the managers.
constexpr Colonne kEquipe[] = {
    cId(),
    cOrg(),
    cCol("user_id", G::Id),
    cCol("nom", G::Texte),
    cCol("email", G::Texte),
    cCode("role"),
    cRef("role_perso_id", "roles_org"),
    cCode("statut"),
    cCol("expire_le", G::Date),
    cCol("code_expire_le", G::Date),
    cCode("code_indice"),
    cCol("appareil", G::Texte),
    cCol("derniere_activite", G::Date),
    cCol("accepte_le", G::Date),
    cCol("cree_le", G::Date),
};

// A report or a document shared with one donor, or with all of them.
constexpr Colonne kPartages[] = {
    cId(),
    cOrg(),
    cRef("bailleur_id", "bailleurs"),
    cCode("categorie"),
    cCol("titre", G::Texte),
    cCol("periode", G::Texte),
    cCol("texte", G::Texte),
    cCol("lien", G::Texte),
    cCol("retire_le", G::Date),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// A member's savings goal.
constexpr Colonne kObjectifs[] = {
    cId(),
    cOrg(),
    {"membre_id", G::Id, false, "membres"},
    cCol("titre", G::Texte),
    cPositif("montant", false),
    cCode("devise_code"),
    cCol("date_cible", G::Date),
    cCode("statut"),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// A decision of the assembly: its votes are counts of people.
constexpr Colonne kDecisions[] = {
    cId(),
    cOrg(),
    cNumero(),
    cCol("question", G::Texte),
    cNonNegatif("pour", true),
    cNonNegatif("contre", true),
    cNonNegatif("abstention", true),
    cCode("majorite"),
    cCode("resultat"),
    cCol("date_decision", G::Date),
    cCol("note", G::Texte),
    // A new decision names the one it replaces.
    cRef("remplace", "decisions"),
    cCol("cree_par", G::Id),
    cCol("cree_le", G::Date),
};

// Only these two columns may be written. A profile sent with anything more, an e-mail address for
// instance, is refused as a whole, not trimmed.
constexpr Colonne kProfils[] = {
    cId(),
    cCol("nom_complet", G::Texte),
};

// The organisation's legal sheet, one row each.
constexpr Colonne kConformite[] = {
    cOrg(),
    cCol("statut_juridique", G::Texte),
    cCol("numero_enregistrement", G::Texte),
    cCol("agrement", G::Texte),
    cCol("autorite", G::Texte),
    cCol("textes", G::Texte),
    cCol("date_verification", G::Date),
    cCol("verifie_par", G::Texte),
    cCol("maj_le", G::Date),
    cCode("statut_activite"),
    cCol("juridiction", G::Texte),
    cCol("note_reglementaire", G::Texte),
    cCol("fonctions_desactivees", G::Liste),
    cCol("fonctions_autorisees", G::Liste),
};

// The version every installed program reads: one row, numbered 1.
constexpr Colonne kVersion[] = {
    {.nom = "id", .genre = G::Nombre, .videPermis = false, .signe = Signe::Positif, .entier = true},
    cCode("version"),
    cNonNegatif("build", true),
    cCol("lien", G::Texte),
    cCol("message", G::Texte),
    cCol("obligatoire", G::Booleen),
    cCol("maj_le", G::Date),
};

// A tester's opinion: written by him, answered by the publisher's console.
// Its own rules (a note from 1 to 5, a known heading, an opinion of 4000
// characters) speak past the kind of each cell: the bounds here leave
// them the word.
constexpr Colonne kAvis[] = {
    cCol("id", G::Id),
    cCol("user_id", G::Id),
    cCol("note", G::Nombre),
    {"rubrique", G::Texte, true, {}, kTailleLigneImage},
    {"message", G::Texte, true, {}, kTailleLigneImage},
    {"version", G::Texte, true, {}, kTailleLigneImage},
    {"plateforme", G::Texte, true, {}, kTailleLigneImage},
    cCol("contact_ok", G::Booleen),
    cCode("statut"),
    cCol("reponse", G::Texte),
    cCol("cree_le", G::Date),
};

// What the public site receives, followed up from the publisher's console.
constexpr Colonne kCandidatures[] = {
    cId(),
    cCol("nom", G::Texte),
    cCol("telephone", G::Texte),
    cCol("email", G::Texte),
    cCol("organisation", G::Texte),
    cCol("type_org", G::Texte),
    cCol("ville", G::Texte),
    cNonNegatif("membres", true),
    cCol("message", G::Texte),
    cCode("statut"),
    cCol("cree_le", G::Date),
};

// The contact is one free text, whereas kCandidatures keeps telephone and email apart.
constexpr Colonne kMessagesSite[] = {
    cId(),
    cCol("nom", G::Texte),
    cCol("contact", G::Texte),
    cCol("sujet", G::Texte),
    cCol("message", G::Texte),
    cCode("statut"),
    cCol("cree_le", G::Date),
};

// Once a line of a loan's schedule is on or before the closing, what the
// loan lent, to whom, at what rate and from when stays; its status does
// not (a repayment that settles it sets it).
constexpr std::string_view kCreditFigees[] = {
    "capital", "taux", "devise_code", "membre_id", "date_octroi", "periodicite"};

// A field left out takes the default of Table, and a taille that is not above zero means
// kTailleLigne. jourCloture, parent, echeancier and figees hold column names as plain text, so a
// misspelt one still compiles: a wrong parent, for example, would make parent() find nothing and
// the table would lose its link. C++ wants the designators in the order in which Table declares
// its fields.
constexpr Table kTables[] = {
    {.nom = "organisations",
        .colonnes = kOrganisations,
        .inserer = Personne,
        .modifier = Membres | Proprietaire,
        .taille = kTailleLigneImage},
    {.nom = "membres", .colonnes = kMembres, .taille = kTailleLigneImage},
    {.nom = "reunions", .colonnes = kReunions, .jourCloture = "date_reunion"},
    // Its closed day is its meeting's.
    {.nom = "presences", .colonnes = kPresences, .parent = "reunion_id", .supprimer = Membres},
    {.nom = "mouvements", .colonnes = kMouvements, .jourCloture = "date_mouvement"},
    {.nom = "credits",
        .colonnes = kCredits,
        .jourCloture = "date_octroi",
        .echeancier = "echeancier",
        .figees = kCreditFigees},
    {.nom = "caisses", .colonnes = kCaisses},
    {.nom = "comptages_caisse", .colonnes = kComptages, .jourCloture = "date_comptage"},
    {.nom = "ecritures_manuelles", .colonnes = kEcritures, .jourCloture = "date_ecriture"},
    {.nom = "taux_change", .colonnes = kTauxChange, .jourCloture = "date_effet"},
    {.nom = "organisation_devises", .colonnes = kOrganisationDevises, .supprimer = Membres},
    {.nom = "recus_archive", .colonnes = kRecus},
    {.nom = "preuves_paiement", .colonnes = kPreuves, .taille = kTailleLigneImage},
    {.nom = "validations", .colonnes = kValidations, .modifier = Personne},
    {.nom = "bailleurs", .colonnes = kBailleurs, .supprimer = Membres},
    {.nom = "organisation_modules", .colonnes = kOrganisationModules},
    {.nom = "roles_org", .colonnes = kRoles, .supprimer = Membres},
    {.nom = "equipe_org",
        .colonnes = kEquipe,
        .inserer = Personne,
        .modifier = Proprietaire,
        .supprimer = Proprietaire},
    {.nom = "partages_bailleur", .colonnes = kPartages},
    {.nom = "objectifs_epargne", .colonnes = kObjectifs},
    // A decision is replaced by a new one, never changed nor removed.
    {.nom = "decisions", .colonnes = kDecisions, .modifier = Personne},
    {.nom = "profils", .colonnes = kProfils, .inserer = Lui, .modifier = Lui},
    {.nom = "organisation_conformite", .colonnes = kConformite},
    {.nom = "version_app", .colonnes = kVersion, .inserer = Personne, .modifier = Editeur},
    {.nom = "avis_testeurs", .colonnes = kAvis, .inserer = Lui, .modifier = Editeur, .taille = kTailleLigneImage},
    {.nom = "candidatures_testeurs", .colonnes = kCandidatures, .inserer = Personne, .modifier = Editeur},
    {.nom = "messages_site", .colonnes = kMessagesSite, .inserer = Personne, .modifier = Editeur},
};

// The parameters the program sends whose kind a text could be mistaken
// for: every boolean and number, whatever the procedure.
constexpr Colonne kParametres[] = {
    cCol("p_invite_seulement", G::Booleen),
    cCol("p_approuver", G::Booleen),
    cCol("p_accepter", G::Booleen),
    cCol("p_consentement", G::Booleen),
    cCol("p_montants", G::Booleen),
    cCol("p_jours", G::Nombre),
    cCol("p_montant", G::Nombre),
    cCol("p_frais", G::Nombre),
    cCol("p_penalite", G::Nombre),
    cCol("p_enchere", G::Nombre),
    cCol("p_solde_releve", G::Nombre),
    cCol("p_regles", G::Carte),
    cCol("p_echeancier", G::Carte),
    cCol("p_participants", G::Liste),
    cCol("p_vues", G::Liste),
};

// The name "*" matches whatever procedure is called. An entry under a procedure's own name would
// be applied as well as this one, not in its place, since refusParametres goes through all the
// entries that match.
constexpr Procedure kProcedures[] = {
    {.nom = "*", .parametres = kParametres},
};

// The reference columns of each table, worked out once from the columns.
struct Liens
{
    std::string_view table;
    std::vector<Reference> references;
};

// Gives, for each table, its columns that name another row. For presences these are reunion_id to
// reunions and membre_id to membres.
const std::vector<Liens> &liens()
{
    // Filled by the first call, once even when several threads arrive together, and not changed
    // afterwards. references() returns spans into these vectors, so adding to them later would
    // leave callers with dangling views.
    static const std::vector<Liens> r = [] {
        std::vector<Liens> l;
        for (const Table &t : kTables) {
            Liens x{t.nom, {}};
            // The owning organisation is left out, so callers of references() get only the links
            // between rows inside it.
            for (const Colonne &c : t.colonnes)
                if (!c.reference.empty() && c.nom != "organisation_id")
                    x.references.push_back(Reference{c.nom, c.reference});
            l.push_back(std::move(x));
        }
        return l;
    }();
    return r;
}

// --- Reading a value -----------------------------------------------------------

bool nombreLisible(const Json &v)
{
    // The caller must already know that v is a number. The finite test comes first in meaning too:
    // an infinity or a NaN is refused whatever its sign, and the magnitude is then compared as a
    // double, the limit itself being accepted.
    const double x = v.get<double>();
    return std::isfinite(x) && std::fabs(x) <= nombres::lisibleMax;
}

// Picks the longest text a cell may hold, from the most precise source to the least: the column's
// own bound, then the code's bound for ids and dates, then the bound known for the column's name,
// and at last the long text's bound. In kEcritures, piece declares kBorneNom and so never reaches
// the lookup by name.
int borneTexte(const Colonne &c)
{
    if (c.borne > 0)
        return c.borne;
    switch (c.genre) {
    case G::Id:
    case G::Date: return bornes_textes::kBorneCode;
    default: return bornes_textes::borneDe(c.nom).value_or(bornes_textes::kBorneTexteLong);
    }
}

QString texteVue(std::string_view s)
{
    // The length is passed because a string_view need not end with a zero byte.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// "La colonne capital attend un nombre.", "Le paramètre p_jours attend…".
QString messageGenreDe(const QString &qui, std::string_view nom, Genre genre)
{
    // Indexed by the value of Genre, so the phrases must keep the order of its enumerators. A kind
    // added to Genre needs its phrase at the same place, otherwise the sentence would be wrong or
    // the read would go past the end.
    static const char *const kAttendus[] = {
        "un nombre",
        "un texte",
        "vrai ou faux",
        "une date (AAAA-MM-JJ)",
        "un identifiant",
        "une carte",
        "une liste",
    };
    // The three values go in with a single call, so a "%2" inside a name stays as it is and is not
    // taken for a place to fill.
    return QStringLiteral("%1 %2 attend %3.")
        .arg(qui, texteVue(nom), QString::fromUtf8(kAttendus[static_cast<int>(genre)]));
}

// The sign and wholeness a column states of a readable number.
std::optional<QString> refusNombre(std::string_view table, const Colonne &c, double x)
{
    // The comparison x >= 0 would let -0 through, since it equals zero; signbit tells them apart.
    // So for NonNegatif 0 passes and -0 is refused, and for Positif both are refused.
    const bool signeBon = c.signe == Signe::Libre || (c.signe == Signe::Positif && x > 0)
        || (c.signe == Signe::NonNegatif && !std::signbit(x));
    // The sign is judged before the wholeness: -2.5 in a count of votes gets the sentence on the
    // sign.
    if (!signeBon)
        return messageSigne(table, c.nom, c.signe);
    if (c.entier && std::trunc(x) != x)
        return messageEntier(c.nom);
    return std::nullopt;
}

// The sentence refusing one cell of a declared column of table.
std::optional<QString> refusCellule(std::string_view table, const Colonne &c, const Json &v, const QString &qui = {})
{
    // Null is settled here for every kind, before the kind is tested, as it would otherwise fail
    // as the wrong one. An empty text is not null: "" goes on and passes the kind test of a text
    // column.
    if (v.is_null())
        return c.videPermis ? std::nullopt : std::optional<QString>(messageVide(c.nom));
    bool bonGenre = false;
    switch (c.genre) {
    case G::Nombre: bonGenre = v.is_number(); break;
    case G::Texte: bonGenre = v.is_string(); break;
    case G::Booleen: bonGenre = v.is_boolean(); break;
    case G::Date:
        // Its day is read by the rules of the column (a closed period's
        // day, an access's end), each with its sentence.
        bonGenre = v.is_string();
        break;
    case G::Id: bonGenre = v.is_string(); break;
    case G::Carte: bonGenre = v.is_object(); break;
    case G::Liste: bonGenre = v.is_array(); break;
    }
    // qui is what the sentence speaks of. It is empty for a column, which gets the usual wording,
    // and "Le paramètre" when refusParametres is the caller.
    if (!bonGenre)
        return qui.isEmpty() ? messageGenre(c.nom, c.genre) : messageGenreDe(qui, c.nom, c.genre);
    // Comes before the bounds, so a text that is too long and also holds a NUL gets the sentence
    // on the NUL.
    if (bornes_textes::contientNul(v))
        return bornes_textes::messageCaractereNul();
    if (v.is_number()) {
        // Magnitude first: refusNombre expects a readable number, and its sign and wholeness would
        // say little of a NaN.
        if (!nombreLisible(v))
            return bornes_textes::messageNombreTropGrand();
        return refusNombre(table, c, v.get<double>());
    }
    if (v.is_string()) {
        const int borne = borneTexte(c);
        // Counts characters, not bytes, so accented letters do not shorten what may be typed. A
        // text of exactly the bound passes. get_ref reads the string in place, without copying
        // what may be a whole image.
        if (bornes_textes::caracteresUtf8(v.get_ref<const std::string &>()) > borne)
            return bornes_textes::messageTexteTropLong(borne);
        return std::nullopt;
    }
    // Only maps, lists and booleans come this far. A map or a list has no single length to
    // measure, so the texts inside are held to the bounds of their own keys, and the sentence
    // gives the bound that was passed.
    if (const std::optional<int> b = bornes_textes::borneDepassee(c.nom, v))
        return bornes_textes::messageTexteTropLong(*b);
    if (!bornes_textes::nombresLisibles(v))
        return bornes_textes::messageNombreTropGrand();
    return std::nullopt;
}

// Characters a JSON text writes for a string's content.
qsizetype tailleChaine(const std::string &s)
{
    // Starts at 2 for the quotes. The text a"b followed by a line feed makes 2 + 1 + 2 + 1 + 2 =
    // 8, as the quote and the line feed each take a backslash.
    qsizetype n = 2;
    for (const char c : s) {
        // Where char is signed, the bytes of an accented letter are negative and would fall under
        // 0x20, counting six each. Read as unsigned they count one each, so "é" adds 2, its size
        // in UTF-8.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t')
            n += 2;
        else if (u < 0x20)
            n += 6;
        else
            ++n;
    }
    return n;
}

} // namespace

std::span<const Table> tables()
{
    // The array lives as long as the program, so this span, and the pointers table() and colonne()
    // return, may be kept.
    return kTables;
}

// Looks the name up exactly, case included, and gives a null pointer for a table that is not
// declared. refusLigne turns that into a refusal; the other lookups here answer with an empty
// result.
const Table *table(std::string_view nom)
{
    for (const Table &t : kTables)
        if (t.nom == nom)
            return &t;
    return nullptr;
}

const Colonne *colonne(const Table &t, std::string_view nom)
{
    for (const Colonne &c : t.colonnes)
        if (c.nom == nom)
            return &c;
    return nullptr;
}

// An empty answer covers two cases, a table without a closing day of its own and a table that is
// not declared. For presences it is empty too, and the day comes from jourParent.
std::string_view colonneJour(std::string_view nom)
{
    const Table *t = table(nom);
    return t ? t->jourCloture : std::string_view();
}

// Lists the places where the row named by a reference may be found, as a table and the column to
// search. A fund has two; any other table known here has one, its id. A name found neither among
// the tables nor among their references gives an empty span.
std::span<const Cible> cibles(std::string_view tableReferencee)
{
    static constexpr Cible kFonds[] = {{"fonds", "id"}, {"bailleurs", "fonds_id"}};
    static const std::vector<Cible> autres = [] {
        std::vector<Cible> r;
        const auto ajouter = [&r](std::string_view nom) {
            // Many columns name the same table, membres or caisses for instance, so a name already
            // present is not added again. The empty name is the mark of a column without a
            // reference.
            if (!nom.empty() && std::none_of(r.begin(), r.end(), [nom](const Cible &c) { return c.table == nom; }))
                r.push_back(Cible{nom, "id"});
        };
        // Both the declared tables and those the columns name are taken, since a referenced table
        // such as types_organisation need not have its own entry in kTables.
        for (const Table &t : kTables) {
            ajouter(t.nom);
            for (const Colonne &c : t.colonnes)
                ajouter(c.reference);
        }
        return r;
    }();
    // Tested before the general list, which also holds fonds, but with its id alone: searching
    // that list first would lose the funds made by donors.
    if (tableReferencee == "fonds")
        return kFonds;
    for (const Cible &c : autres)
        if (c.table == tableReferencee)
            return std::span<const Cible>(&c, 1);
    return {};
}

// For presences, parent() gives reunion_id and reunions, and colonneJour("reunions") gives
// date_reunion, so the answer is date_reunion in reunions. The column returned belongs to the
// parent's table, not to nom. A table with no parent, or whose parent has no closing day, gives
// nothing.
std::optional<Reference> jourParent(std::string_view nom)
{
    const std::optional<Reference> p = parent(nom);
    if (!p)
        return std::nullopt;
    const std::string_view jour = colonneJour(p->table);
    return jour.empty() ? std::nullopt : std::optional<Reference>(Reference{jour, p->table});
}

std::span<const Reference> references(std::string_view nom)
{
    for (const Liens &l : liens())
        if (l.table == nom)
            return l.references;
    return {};
}

// Turns the column named by Table::parent into that column and the table it refers to. The name is
// looked up among the table's own columns, so the parent link must be one of them and must state a
// reference to be of use.
std::optional<Reference> parent(std::string_view nom)
{
    const Table *t = table(nom);
    if (!t || t->parent.empty())
        return std::nullopt;
    const Colonne *c = colonne(*t, t->parent);
    return c ? std::optional<Reference>(Reference{c->nom, c->reference}) : std::nullopt;
}

// Measures the compact JSON text without building it for maps, lists and strings. {"a":[1,2]}
// makes 2 for the braces, 4 for the key and its colon, 3 for the brackets and the comma, and 2 for
// the digits: 11 in all.
qsizetype tailleJson(const Json &racine)
{
    qsizetype n = 0;
    // A stack of its own replaces recursion, so deep data uses heap memory instead of the call
    // stack. Values come off in another order than in the text, which does not matter to a sum.
    // The pointers lead into racine, which must stay unchanged meanwhile.
    std::vector<const Json *> pile{&racine};
    while (!pile.empty()) {
        const Json *v = pile.back();
        pile.pop_back();
        if (v->is_object()) {
            n += 2 + (v->empty() ? 0 : qsizetype(v->size()) - 1); // braces, commas
            for (auto it = v->begin(); it != v->end(); ++it) {
                n += tailleChaine(it.key()) + 1; // key and colon
                pile.push_back(&it.value());
            }
        } else if (v->is_array()) {
            n += 2 + (v->empty() ? 0 : qsizetype(v->size()) - 1);
            for (const Json &e : *v)
                pile.push_back(&e);
        } else if (v->is_string()) {
            n += tailleChaine(v->get_ref<const std::string &>());
        } else {
            // What is left is a number, a boolean or null, whose text is short enough to be
            // written out and measured.
            n += qsizetype(v->dump().size());
        }
    }
    return n;
}

// Counts nested maps and lists: 0 for a lone number or text, 1 for an empty map, 2 for {"a":[1]}.
// It walks with its own stack too, so it can be run on data whose depth is not yet known.
int profondeur(const Json &racine)
{
    int max = 0;
    std::vector<std::pair<const Json *, int>> pile{{&racine, 0}};
    while (!pile.empty()) {
        // The pair is copied, not bound by reference, because pop_back destroys the element on the
        // next line.
        const auto [v, p] = pile.back();
        pile.pop_back();
        if (!v->is_structured())
            continue;
        max = std::max(max, p + 1);
        for (const Json &e : *v)
            if (e.is_structured())
                pile.emplace_back(&e, p + 1);
    }
    return max;
}

// Finds the depth from the text alone, so nothing has to be parsed first. It only counts openings
// and closings, without checking that they match in kind.
int profondeurBrute(std::string_view texte, int limite)
{
    int p = 0;
    int max = 0;
    bool chaine = false;
    bool echappe = false;
    for (const char c : texte) {
        // Brackets inside a string are text: {"a":"[["} has a depth of 1. The flag echappe covers
        // the one character after a backslash, so an escaped quote does not end the string, while
        // the quote after an escaped backslash does.
        if (chaine) {
            if (echappe)
                echappe = false;
            else if (c == '\\')
                echappe = true;
            else if (c == '"')
                chaine = false;
            continue;
        }
        if (c == '"') {
            chaine = true;
        } else if (c == '[' || c == '{') {
            max = std::max(max, ++p);
            // Stops at the first level too many, so a long run of brackets is not read to its end.
            // The result is then the limit plus one, not the true depth: "[[[[" with a limit of 2
            // gives 3.
            if (max > limite)
                return max;
        } else if (c == ']' || c == '}') {
            --p;
        }
    }
    return max;
}

// Judges a row to be written: avant is null for an insert and holds the stored row for a change,
// of which ligne then brings only the cells sent. The first refusal met is returned, in this
// order: unknown table, depth, shape, cells, missing columns, size.
std::optional<QString> refusLigne(std::string_view nom, const Json &ligne, const Json *avant)
{
    const Table *t = table(nom);
    if (!t)
        return messageTableInconnue(nom);
    // Has to stay ahead of the cells and the size: the cell checks reach into maps and lists
    // through functions that count on this bound.
    if (profondeur(ligne) > kProfondeur)
        return messageProfondeur();
    if (!ligne.is_object())
        return QStringLiteral("Ligne illisible dans la table %1 : une ligne est une carte de colonnes.")
            .arg(texteVue(nom));
    // Nested within its bound, the row is walked without risk: its cells
    // first, so that a text over its bound keeps its own sentence, then
    // its whole size.
    for (auto it = ligne.begin(); it != ligne.end(); ++it) {
        // Comes before the comparison with the stored row, so an undeclared column is refused even
        // when its value has not changed.
        const Colonne *c = colonne(*t, it.key());
        if (!c)
            return messageColonneInconnue(nom, it.key());
        if (avant && avant->is_object()) {
            const auto a = avant->find(it.key());
            // A cell sent back as it was stored is not judged again. A row written before a rule
            // was tightened can thus still be saved with its old value, as long as that cell is
            // left alone.
            if (a != avant->end() && *a == it.value())
                continue;
        }
        if (std::optional<QString> r = refusCellule(nom, *c, it.value()))
            return r;
    }
    // Only an insert must bring all the required columns; in a change, an absent one keeps its
    // stored value. A required column sent as null has already been refused in the loop above.
    if (!avant)
        for (const Colonne &c : t->colonnes)
            if (!c.videPermis && !ligne.contains(c.nom))
                return messageVide(c.nom);
    const int taille = t->taille > 0 ? t->taille : kTailleLigne;
    if (!avant || !avant->is_object())
        return tailleJson(ligne) <= taille ? std::nullopt : std::optional<QString>(messageTaille(taille));
    // The row the write makes, measured whole: many small writes never
    // grow it past the bound. A row stored over it before the bound stays
    // changeable (a request that can never be approved must still be
    // refused) as long as the write does not make it larger.
    const qsizetype avantOctets = tailleJson(*avant);
    // Starts from the stored size and adds what each cell changes, without building the merged
    // row. On {"a":1}, 7 bytes, sending {"b":22} adds 6 and a comma, which makes 14; sending
    // {"a":100} adds 3 - 1, which makes 9.
    qsizetype apres = avantOctets;
    for (auto it = ligne.begin(); it != ligne.end(); ++it) {
        const qsizetype cellule = tailleChaine(it.key()) + 1 + tailleJson(it.value());
        const auto a = avant->find(it.key());
        // An empty map measures 2, so the comma is counted only once the row holds something. A
        // null value is a cell like another here: it replaces the old one and counts 4, it does
        // not remove the column.
        if (a == avant->end())
            apres += cellule + (apres > 2 ? 1 : 0); // and its comma
        else
            apres += tailleJson(it.value()) - tailleJson(*a);
    }
    // With a bound of 100 and a stored row of 130, a write that leaves 130 or less passes and one
    // that makes 131 is refused.
    if (apres <= taille || apres <= avantOctets)
        return std::nullopt;
    return messageTaille(taille);
}

std::span<const Procedure> procedures()
{
    return kProcedures;
}

// Judges the parameters in three passes: depth, then the general rules of bornes_textes on the
// whole value, then the kind of those declared in kProcedures. A parameter not declared there
// passes the third without a word, unlike a row's unknown column.
std::optional<QString> refusParametres(std::string_view procedure, const Json &parametres)
{
    if (profondeur(parametres) > kProfondeur)
        return messageProfondeur();
    if (std::optional<QString> r = bornes_textes::refusParametres(parametres))
        return r;
    // Without names there is nothing to match with the declarations, so only the first two passes
    // apply.
    if (!parametres.is_object())
        return std::nullopt;
    for (const Procedure &p : kProcedures) {
        if (p.nom != procedure && p.nom != "*")
            continue;
        for (const Colonne &c : p.parametres) {
            const auto it = parametres.find(c.nom);
            // An absent parameter is not refused: this checks the kind of what is sent, not that
            // everything is sent.
            if (it == parametres.end())
                continue;
            if (std::optional<QString> r = refusCellule(p.nom, c, *it, QStringLiteral("Le paramètre")))
                return r;
        }
    }
    return std::nullopt;
}

QString messageTableInconnue(std::string_view table)
{
    return QStringLiteral("Table inconnue : %1.").arg(texteVue(table));
}

QString messageColonneInconnue(std::string_view table, std::string_view colonne)
{
    // The column's name comes from the row being judged, so it may hold any text; both names are
    // filled in by one call, and a "%2" in the first stays as written.
    if (table == "mouvements")
        return QStringLiteral("Colonne inconnue dans un mouvement : %1.").arg(texteVue(colonne));
    return QStringLiteral("Colonne inconnue dans la table %1 : %2.").arg(texteVue(table), texteVue(colonne));
}

QString messageGenre(std::string_view colonne, Genre genre)
{
    return messageGenreDe(QStringLiteral("La colonne"), colonne, genre);
}

QString messageVide(std::string_view colonne)
{
    return QStringLiteral("La colonne %1 ne peut pas être vide.").arg(texteVue(colonne));
}

QString messageTaille(int octets)
{
    // The division drops the remainder, so a bound should be a multiple of 1024 for the sentence
    // to be exact: 1536 would read as 1 Kio.
    return QStringLiteral("Ligne trop grande : %1 Kio au plus.").arg(octets / 1024);
}

QString messageProfondeur()
{
    return QStringLiteral("Données trop imbriquées : %1 niveaux au plus.").arg(kProfondeur);
}

QString messageSigne(std::string_view table, std::string_view colonne, Signe signe)
{
    // The movement's own sentence says why: its type gives the direction.
    if (table == "mouvements" && colonne == "montant")
        return QStringLiteral("Montant invalide : un mouvement porte un montant positif, son type en donne le sens.");
    // Only two wordings exist, so this is meant for a column that states a sign; refusNombre does
    // not call it for Signe::Libre.
    return QStringLiteral("La colonne %1 attend un nombre %2.")
        .arg(texteVue(colonne),
            signe == Signe::NonNegatif ? QStringLiteral("positif ou nul") : QStringLiteral("positif"));
}

QString messageEntier(std::string_view colonne)
{
    return QStringLiteral("La colonne %1 attend un nombre entier.").arg(texteVue(colonne));
}

// Chosen by the column's name alone, so a name shared by several tables, such as membre_id, has
// one sentence for all. An unlisted column gives an empty string, which callers must test for, as
// referenceDoc does.
QString messageReference(std::string_view colonne)
{
    static constexpr std::pair<std::string_view, const char *> phrases[] = {
        {"caisse_id", "Caisse introuvable dans cette organisation."},
        {"credit_id", "Crédit introuvable dans cette organisation."},
        {"membre_id", "Membre introuvable dans cette organisation."},
        {"fonds_id", "Fonds introuvable dans cette organisation."},
        {"reunion_id", "Réunion introuvable dans cette organisation."},
        {"tontine_id", "Cycle de tontine introuvable dans cette organisation."},
        {"bailleur_id", "Bailleur introuvable dans cette organisation."},
        {"contre_passe", "Écriture introuvable dans cette organisation."},
        {"equipe_id", "Accès d'équipe introuvable dans cette organisation."},
        {"role_perso_id", "Rôle introuvable dans cette organisation."},
        {"remplace", "Décision introuvable dans cette organisation."},
        {"type_id", "Type d'organisation introuvable."},
    };
    for (const auto &[nom, phrase] : phrases)
        if (nom == colonne)
            return QString::fromUtf8(phrase);
    return {};
}

namespace {

// The English words of the documentation, apart from the French ones of the refusals. There is no
// default case, so a compiler that warns about switches can point out a kind added later.
const char *nomGenre(Genre g)
{
    switch (g) {
    case G::Nombre: return "number";
    case G::Texte: return "text";
    case G::Booleen: return "boolean";
    case G::Date: return "date";
    case G::Id: return "id";
    case G::Carte: return "map";
    case G::Liste: return "list";
    }
    return "";
}

// The rights are bits that add up: Membres | Proprietaire, as for changing organisations, gives
// both phrases joined by a comma. When no bit is set, the answer is that only procedures write.
QString quiEcrit(std::uint8_t qui)
{
    QStringList r;
    if (qui & Membres)
        r << QStringLiteral("the team, with the table's right");
    if (qui & Proprietaire)
        r << QStringLiteral("the owner");
    if (qui & Lui)
        r << QStringLiteral("the signed-in user, his own row");
    if (qui & Editeur)
        r << QStringLiteral("the publisher's staff");
    return r.isEmpty() ? QStringLiteral("procedures only") : r.join(QStringLiteral(", "));
}

QString enCode(std::string_view s)
{
    return QLatin1Char('`') + texteVue(s) + QLatin1Char('`');
}

// The table a reference names and the places its row may be, with the
// sentence refusing it.
QString referenceDoc(const Colonne &c)
{
    if (c.reference.empty())
        return QStringLiteral("—");
    QStringList ou;
    for (const Cible &x : cibles(c.reference))
        ou << enCode(std::string(x.table) + '.' + std::string(x.colonne));
    QString r = enCode(c.reference);
    // The places are listed only when there are several, a single one being the table's id. A
    // fonds_id thus shows fonds, then fonds.id and bailleurs.fonds_id, then its refusal sentence.
    if (ou.size() > 1)
        r += QStringLiteral(" (") + ou.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (const QString phrase = messageReference(c.nom); !phrase.isEmpty())
        r += QStringLiteral(": « ") + phrase + QStringLiteral(" »");
    return r;
}

QString borneDoc(const Colonne &c)
{
    switch (c.genre) {
    case G::Texte:
    case G::Id:
    // Asks the same function as the check, so the bound shown is the one applied.
    case G::Date: return QStringLiteral("%1 characters").arg(borneTexte(c));
    case G::Nombre: {
        // This limit is written out by hand, while nombreLisible compares with
        // nombres::lisibleMax: whoever changes the constant has to change this text too.
        QString r = QStringLiteral("finite, at most 922 337 203 685 477 in magnitude");
        if (c.signe == Signe::Positif)
            r += QStringLiteral("; more than zero");
        else if (c.signe == Signe::NonNegatif)
            r += QStringLiteral("; zero or more, never -0");
        if (c.entier)
            r += QStringLiteral("; whole");
        return r;
    }
    case G::Carte:
    case G::Liste: return QStringLiteral("texts at any depth by their key");
    case G::Booleen: break;
    }
    return QStringLiteral("—");
}

} // namespace

// Writes the whole contract as Markdown: the general rules, then a section and a table of columns
// for each table, then the parameters. It reads the arrays anew at each call and keeps nothing.
QString documentation()
{
    QString r;
    r += QStringLiteral("Every row is a map of the columns below and nothing else, at most %1 Kio as compact JSON "
                        "(%2 Kio for a table holding an image) and %3 levels of maps and lists deep; a request's "
                        "body is refused past %4 levels before it is read. The size is the row's once written: a "
                        "change is measured on the row it makes, and a row stored over its size stays changeable "
                        "by a write that does not make it larger. A reference names a row of the same "
                        "organisation, found in the places listed under its table. A row dated on or before its "
                        "organisation's closing is neither written, changed nor deleted.\n")
             .arg(kTailleLigne / 1024)
             .arg(kTailleLigneImage / 1024)
             .arg(kProfondeur)
             .arg(kProfondeur + 1);
    for (const Table &t : kTables) {
        r += QStringLiteral("\n#### %1\n\n").arg(enCode(t.nom));
        // The same fallback as in refusLigne: a table without a size of its own shows the ordinary
        // one.
        r += QStringLiteral("Size: %1 Kio. ").arg((t.taille > 0 ? t.taille : kTailleLigne) / 1024);
        if (!t.jourCloture.empty())
            r += QStringLiteral("Closed period: %1. ").arg(enCode(t.jourCloture));
        // Of the tables declared here only presences has a parent. It gets this sentence and the
        // next, on reunion_id and on the meeting's date_reunion, instead of a closing day of its
        // own.
        if (const std::optional<Reference> p = parent(t.nom))
            r += QStringLiteral("Organisation: through %1 (%2). ").arg(enCode(p->colonne), enCode(p->table));
        if (const std::optional<Reference> j = jourParent(t.nom))
            r += QStringLiteral("Closed period: its parent's %1 (%2). ").arg(enCode(j->colonne), enCode(j->table));
        if (!t.echeancier.empty()) {
            QStringList figees;
            for (const std::string_view f : t.figees)
                figees << enCode(f);
            r += QStringLiteral("Schedule: %1 (`lignes`, each with its `date`); once a line is on or before the "
                                "closing, %2 keep their values. ")
                     .arg(enCode(t.echeancier), figees.join(QStringLiteral(", ")));
        }
        r += QStringLiteral("Insert: %1. Change: %2. Delete: %3.\n\n")
                 .arg(quiEcrit(t.inserer), quiEcrit(t.modifier), quiEcrit(t.supprimer));
        r += QStringLiteral("| Column | Kind | Bound | Empty | References |\n|---|---|---|---|---|\n");
        for (const Colonne &c : t.colonnes)
            r += QStringLiteral("| %1 | %2 | %3 | %4 | %5 |\n")
                     .arg(enCode(c.nom), QString::fromLatin1(nomGenre(c.genre)), borneDoc(c),
                         c.videPermis ? QStringLiteral("yes") : QStringLiteral("no"), referenceDoc(c));
    }
    r += QStringLiteral("\n#### Parameters of procedures\n\n"
                        "A parameter the program sends, of whatever procedure; any other is not judged by kind.\n\n"
                        "| Parameter | Kind |\n|---|---|\n");
    // Lists the parameters without the procedure they belong to, which suits declarations made
    // under "*".
    for (const Procedure &p : kProcedures)
        for (const Colonne &c : p.parametres)
            r += QStringLiteral("| %1 | %2 |\n").arg(enCode(c.nom), QString::fromLatin1(nomGenre(c.genre)));
    return r;
}

} // namespace contrat
