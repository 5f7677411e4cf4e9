/*
 * Turns the wizard's state into checks, display texts and the parameters of the creation call,
 * then carries out the activation. choisirType, appliquerPays and placerBailleur change an Etat
 * passed by reference; the checks and derived values only read it. modulesFinaux is the hub: the
 * planned funds, the summary, the warnings, the share rules and the saved parameters all start
 * from its result, not from the raw ticks. The numbers of the rules step are checked by
 * validerEtape and read again by parametres without a refusal, so the checks must have passed
 * first. activer runs last: an optional look-up, the creation, the conformity update, then the
 * donors one by one.
 */
#include "organisations/creation.h"

#include "base/montant.h"
#include "base/nombres.h"

#include "cash/paiements.h"
#include "core/horsligne.h"
#include "core/insertions.h"
#include "core/operations.h"
#include "core/pays.h"
#include "donors/bailleurs.h"
#include "engine/credits.h"
#include "organisations/membreform.h"
#include "organisations/verification.h"
#include "platform/db.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace creation {

namespace {

// The position in this list is the rank _rangType gives, from 0 for "avec" to 9 for "libre".
// Inserting a code in the middle shifts the ones after it; adding entries beyond a hundred would
// run into the rank 100 kept for the others.
const QStringList &typesCommuns()
{
    static const QStringList t = {QStringLiteral("avec"), QStringLiteral("cooperative"), QStringLiteral("microfinance"),
        QStringLiteral("mutuelle"), QStringLiteral("groupe_solidarite"), QStringLiteral("caisse_villageoise"),
        QStringLiteral("cooperative_agricole"), QStringLiteral("tontine"), QStringLiteral("credit_prive"),
        QStringLiteral("libre")};
    return t;
}

// A whole count of the form, read one way for its step's check and for
// the save alike ("1 000", "24,0" or "1e2" as a person writes them); none
// when the text holds no whole number from 0 up.
std::optional<int> entier(const QString &texte)
{
    // The upper bound is the largest int, which a double holds exactly, so the cast below cannot
    // overflow.
    const nombres::Champ c =
        nombres::lireChamp(texte, {.max = double(std::numeric_limits<int>::max()), .entier = true});
    if (!c.valeur)
        return std::nullopt;
    return int(*c.valeur);
}

// An unset currency becomes the empty string, both for reading amounts and in the saved
// parameters.
QString texteDevise(const std::optional<QString> &d)
{
    return d ? *d : QString();
}

// Asks modulesFinaux and not the savings tick alone. When savings is left out, a bad share value
// still in its field neither blocks the rules step nor reaches the saved parameters.
bool partsEnJeu(const Etat &e)
{
    return e.epargneEnParts && modulesFinaux(e).contains(QStringLiteral("epargne"));
}

// One sentence for two cases: lectureValeurPart gives it for a missing value and for a value of 0.
const QString kValeurPartVide = QStringLiteral("Indique la valeur d'une part.");

// Read once the step took it (lectureValeurPart).
double valeurPart(const Etat &e)
{
    const Montant::Champ c = Montant::lireChamp(e.champValeurPart, texteDevise(e.deviseDuPays), 2, kValeurPartVide);
    // A text that cannot be read gives 0 here instead of a message, so this relies on the check of
    // the rules step having passed.
    return c.montant ? c.montant->valeur() : 0.0;
}

// An absent date is stored as JSON null, unlike the verification date in parametres, which becomes
// an empty string.
Json texteOuNul(const std::optional<QDate> &d)
{
    return d ? Json(u8(credits::jour(*d))) : Json();
}

} // namespace

// The owner is tested before the code: a user's own type whose code is "tontine" still ranks 100
// and not 7. An unknown code gives -1 from indexOf and also ends at 100.
int _rangType(const Json &type)
{
    if (!json::estNul(type, "proprietaire_id"))
        return 100;
    const qsizetype i = typesCommuns().indexOf(json::texte(type, "code"));
    return i < 0 ? 100 : int(i);
}

// Anything but an array gives an empty array. Rows ranked 100, 7, 0, 100 come out as 0, 7, 100,
// 100, the two last ones in the order they arrived.
Json trierTypes(Json types)
{
    if (!types.is_array())
        return Json::array();
    std::vector<Json> lignes(types.begin(), types.end());
    std::stable_sort(
        lignes.begin(), lignes.end(), [](const Json &a, const Json &b) { return _rangType(a) < _rangType(b); });
    Json r = Json::array();
    for (Json &l : lignes)
        r.push_back(std::move(l));
    return r;
}

QList<QPair<QString, QString>> paysTries()
{
    QList<QPair<QString, QString>> r;
    // Bound to one name, so that both iterators of the loop come from the same container.
    const auto &table = pays::pays();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        r.append({it.key(), it.value()});
    // QString's operator< compares UTF-16 code units: "É" (U+00C9) sorts after "Z".
    std::stable_sort(r.begin(), r.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    return r;
}

// "nom_complet" is not in this list because the name is not optional: choisirType drops it from a
// type's required fields and parametres puts it back in front.
const QStringList &champsMembre()
{
    static const QStringList c = {QStringLiteral("telephone"), QStringLiteral("email"), QStringLiteral("domicile"),
        QStringLiteral("sexe"), QStringLiteral("date_naissance"), QStringLiteral("piece_identite"),
        QStringLiteral("profession"), QStringLiteral("personne_contact")};
    return c;
}

QString libelleChamp(const QString &cle)
{
    return membreform::libelle(cle);
}

// The position here is the step number that validerEtape switches on (0 Identité, 1
// Classification, 2 Devises, 4 Règles). Adding, removing or moving a step means changing those
// cases and nombreEtapes too.
const QList<Etape> &etapes()
{
    static const QList<Etape> e = {
        {QStringLiteral("Identité"), QStringLiteral("Identité"),
            QStringLiteral("Le nom, le type et le pays de l'organisation.")},
        {QStringLiteral("Classification"), QStringLiteral("Classification"),
            QStringLiteral("Statut déclaré et vérification par une personne compétente.")},
        {QStringLiteral("Devises"), QStringLiteral("Devises"),
            QStringLiteral("Les devises utilisées par l'organisation.")},
        {QStringLiteral("Modules"), QStringLiteral("Modules"),
            QStringLiteral("Active seulement ce dont l'organisation a besoin. Les membres sont toujours gérés.")},
        {QStringLiteral("Règles"), QStringLiteral("Règles"),
            QStringLiteral("Cycle et informations obligatoires pour chaque membre.")},
        {QStringLiteral("Fonds et caisses"), QStringLiteral("Fonds et caisses"),
            QStringLiteral("Créés automatiquement selon les modules. Ils restent séparés.")},
        {QStringLiteral("Bailleurs"), QStringLiteral("Bailleurs de fonds"),
            QStringLiteral(
                "Facultatif. Le groupe a-t-il reçu un fonds de démarrage ? Particulier, entreprise, ONG, banque, État, "
                "organisation internationale…")},
        {QStringLiteral("Vérification"), QStringLiteral("Vérification"),
            QStringLiteral("Relis avant d'activer l'organisation.")},
    };
    return e;
}

// The type is null until one is chosen. The empty code then matches none of the codes compared
// here, so nothing specific to a tontine or to private credit applies yet.
QString typeCode(const Etat &e)
{
    return e.typeChoisi.is_object() ? json::texte(e.typeChoisi, "code") : QString();
}

bool estTontine(const Etat &e)
{
    return typeCode(e) == QLatin1String("tontine");
}

// A verifier's name made only of spaces does not count.
bool verifie(const Etat &e)
{
    return e.dateDeVerification.has_value() && !e.champVerifiePar.trimmed().isEmpty();
}

// Worked out afresh at each call and stored nowhere: filling in the date and the verifier's name
// frees the module at once, and clearing either blocks it again.
bool bloque(const Etat &e, const Json &module)
{
    return json::booleen(module, "sensible") && e.estReglementee && !verifie(e);
}

namespace {
// A missing "disponible" counts as available.
bool disponible(const Json &module)
{
    return json::booleen(module, "disponible", true);
}
} // namespace

// The result follows the order of modulesDispo, not the order of ticking. A ticked code that the
// reference list does not hold is dropped, so nothing is sent before that list is loaded.
QStringList modulesFinaux(const Etat &e)
{
    QStringList r;
    if (!e.modulesDispo.is_array())
        return r;
    for (const Json &m : e.modulesDispo) {
        const QString code = json::texte(m, "code");
        // The type alone decides for this module. It is in for a tontine even if unticked, and out
        // for the other types even if ticked; availability and blocking are not looked at.
        if (code == QLatin1String("tontine")) {
            if (estTontine(e))
                r << code;
            continue;
        }
        if (e.modulesCoches.contains(code) && disponible(m) && !bloque(e, m))
            r << code;
    }
    return r;
}

QStringList nomsModules(const Etat &e, const QStringList &codes)
{
    QStringList r;
    for (const QString &code : codes) {
        QString nom;
        if (e.modulesDispo.is_array())
            for (const Json &m : e.modulesDispo)
                if (json::texte(m, "code") == code)
                    nom = json::texte(m, "nom").trimmed();
        // A blank name falls back to the code, so the result has one entry per code given. If the
        // reference list held a code twice, its last row would count.
        r << (nom.isEmpty() ? code : nom);
    }
    return r;
}

// The order is country, international, additional, and a repeated code keeps its first place: CDF,
// USD, USD gives CDF, USD.
QStringList devisesChoisies(const Etat &e)
{
    QStringList r;
    for (const auto &d : {e.deviseDuPays, e.deviseIntl, e.deviseEnPlus})
        if (d && !d->isEmpty() && !r.contains(*d))
            r << *d;
    return r;
}

// Built from modulesFinaux, so a credit module that is ticked but blocked announces no fund.
// Credit is the one module that brings two. This list is a forecast for display: parametres does
// not send it.
QStringList fondsPrevus(const Etat &e)
{
    const QStringList m = modulesFinaux(e);
    QStringList r;
    if (m.contains(QStringLiteral("epargne")))
        r << QStringLiteral("Épargne des membres");
    if (m.contains(QStringLiteral("credit")))
        r << QStringLiteral("Crédits en cours") << QStringLiteral("Intérêts et frais");
    if (m.contains(QStringLiteral("solidarite")))
        r << QStringLiteral("Fonds de solidarité");
    if (m.contains(QStringLiteral("sanctions")))
        r << QStringLiteral("Amendes et sanctions");
    if (m.contains(QStringLiteral("parts_sociales")))
        r << QStringLiteral("Capital social");
    return r;
}

QString nomDevise(const Etat &e, const QString &code)
{
    if (e.devisesDispo.is_array())
        for (const Json &d : e.devisesDispo)
            if (json::texte(d, "code") == code)
                return code + QStringLiteral(" · ") + json::texte(d, "nom");
    return code;
}

QStringList codesDevises(const Etat &e)
{
    QStringList r;
    if (e.devisesDispo.is_array())
        for (const Json &d : e.devisesDispo)
            r << json::texte(d, "code");
    return r;
}

QStringList codesDevisesPays(const Etat &e)
{
    QStringList r;
    if (e.devisesDuPays.is_array())
        for (const Json &d : e.devisesDuPays)
            r << json::texte(d, "devise_code");
    // A country without currency rows offers the whole currency list. Without this the menu would
    // be empty, and the currencies step could not be passed because it demands a country currency.
    return r.isEmpty() ? codesDevises(e) : r;
}

void placerBailleur(Etat &e, Json ligne, std::optional<int> index)
{
    if (!e.bailleursSaisis.is_array())
        e.bailleursSaisis = Json::array();
    // A negative index or one past the end is treated as no index, and the donor is appended.
    const bool remplace = index && *index >= 0 && size_t(*index) < e.bailleursSaisis.size();
    // The id carried by the form's row is overwritten in both cases: by the stored entry's id when
    // replacing, by null when adding, which leaves avecId to make one. Keeping the stored id is
    // what lets an edited donor stay the same one.
    ligne["id"] = remplace ? e.bailleursSaisis[size_t(*index)].value("id", Json()) : Json();
    ligne = operations::avecId(std::move(ligne));
    if (remplace)
        e.bailleursSaisis[size_t(*index)] = std::move(ligne);
    else
        e.bailleursSaisis.push_back(std::move(ligne));
}

// The share settings, the conformity texts and the donors are left as they are; only what depends
// on the type is replaced.
void choisirType(Etat &e, const Json &type)
{
    e.typeChoisi = type;
    e.varianteChoisie.clear();
    e.estReglementee = json::booleen(type, "reglemente");
    e.modulesCoches.clear();
    for (const Json &c : json::liste(type, "modules_defaut"))
        e.modulesCoches << json::enTexte(c);
    e.champsObligatoires.clear();
    // The name is skipped because parametres adds it itself; kept here, it would be sent twice and
    // shown twice in the summary.
    for (const Json &c : json::liste(type, "champs_membre_requis")) {
        const QString cle = json::enTexte(c);
        if (cle != QLatin1String("nom_complet"))
            e.champsObligatoires << cle;
    }
}

void appliquerPays(Etat &e, const QString &code, const Json &lignes)
{
    e.codePays = code;
    e.devisesDuPays = lignes.is_array() ? lignes : Json::array();
    // The first row gives the default currency, so the rows must come with the main one first, as
    // lirePaysDevises asks for them. With no rows the currency is cleared, so that the previous
    // country's does not stay selected. The international and additional currencies are not
    // touched.
    if (e.devisesDuPays.empty())
        e.deviseDuPays.reset();
    else
        e.deviseDuPays = json::texte(e.devisesDuPays[0], "devise_code");
}

// Looks only at the current step and returns the first problem found. Steps 3, 5, 6 and 7 have no
// condition and fall to the default case.
std::optional<QString> validerEtape(const Etat &e)
{
    switch (e.etapeCourante) {
    case 0:
        if (auto refus = verification::refusNom(e.champNom, QStringLiteral("Indique le nom de l'organisation.")))
            return refus;
        if (!e.typeChoisi.is_object())
            return QStringLiteral("Choisis le type d'organisation.");
        break;
    case 1:
        if (typeCode(e) == QLatin1String("credit_prive") && !e.declarationFondsPropres)
            return QStringLiteral(
                "Coche la déclaration : le créancier prête ses propres fonds et ne reçoit pas de dépôts du public.");
        break;
    case 2:
        if (!e.deviseDuPays || e.deviseDuPays->isEmpty())
            return QStringLiteral("Choisis la devise du pays.");
        break;
    case 4: {
        // A text that is no whole number gets the same message as one out of range: 1 and 120
        // pass, 0, 121 and letters do not.
        const auto cycle = entier(e.champCycle);
        if (!cycle || *cycle < 1 || *cycle > 120)
            return QStringLiteral("La durée du cycle doit être entre 1 et 120 mois.");
        if (partsEnJeu(e)) {
            if (const QString r = lectureValeurPart(e, e.champValeurPart); !r.isEmpty())
                return r;
            // An unreadable count becomes -1, which the test below refuses for either field. 1 and
            // 5 pass, as do 0 and 1; 6 and 5 fail because the maximum is smaller, 0 and 0 because
            // the maximum must be at least 1.
            const int min = entier(e.champPartsMin).value_or(-1);
            const int max = entier(e.champPartsMax).value_or(-1);
            if (min < 0 || max < 1 || max < min)
                return QStringLiteral("Nombre de parts : le maximum doit être au moins égal au minimum.");
        }
        break;
    }
    default: break;
    }
    return std::nullopt;
}

// The text is an argument, so one not yet stored in the state can be checked too; the currency
// still comes from the state.
QString lectureValeurPart(const Etat &e, const QString &texte)
{
    const Montant::Champ c = Montant::lireChamp(texte, texteDevise(e.deviseDuPays), 2, kValeurPartVide, true);
    // A share of 0 is no value: the field's own sentence asks for one.
    if (c.ok() && !c.montant->estPositif())
        return kValeurPartVide;
    return nombres::refusNomme(QStringLiteral("Valeur d'une part"), c.refus, kValeurPartVide);
}

LigneModule ligneModule(const Etat &e, const Json &module)
{
    LigneModule l;
    const QString code = json::texte(module, "code");
    // Mirrors modulesFinaux: shown only for a tontine, then ticked and locked, since the ticks
    // have no effect on this module.
    if (code == QLatin1String("tontine")) {
        l.visible = estTontine(e);
        l.sousTitre =
            QStringLiteral("Indispensable : c'est l'activité de la tontine rotative (cycles, tours, cagnottes).");
        l.coche = true;
        l.modifiable = false;
        return l;
    }
    const bool dispo = disponible(module);
    const bool bloc = bloque(e, module);
    // Unavailability is named before blocking, because a verified sheet would not make an
    // unavailable module usable.
    l.sousTitre = !dispo ? QStringLiteral("Bientôt disponible")
        : bloc           ? QStringLiteral("Réglementé : disponible après vérification de la fiche de conformité")
                         : json::texte(module, "description");
    l.alerte = bloc;
    // The same condition as in modulesFinaux, so the box shows what will be sent. The user's tick
    // stays in modulesCoches while the module is blocked and shows again once the sheet is
    // verified.
    l.coche = e.modulesCoches.contains(code) && dispo && !bloc;
    l.modifiable = dispo && !bloc;
    return l;
}

// Amounts and counts are shown as typed, only trimmed, whereas parametres sends the numbers read
// from them.
QList<QPair<QString, QString>> resume(const Etat &e)
{
    QList<QPair<QString, QString>> r;
    r.append({QStringLiteral("Nom"), e.champNom.trimmed()});
    r.append({QStringLiteral("Logo"), e.logoChoisi ? QStringLiteral("ajouté") : QStringLiteral("aucun")});
    QString type = json::texte(e.typeChoisi, "nom");
    if (!e.varianteChoisie.isEmpty())
        type += QStringLiteral(" (") + e.varianteChoisie + QLatin1Char(')');
    r.append({QStringLiteral("Type"), type});
    // A country code missing from the table is shown as the code itself.
    r.append({QStringLiteral("Pays"), pays::pays().value(e.codePays, e.codePays)});
    r.append({QStringLiteral("Devises"), devisesChoisies(e).join(QStringLiteral(", "))});
    const QStringList modules = modulesFinaux(e);
    r.append({QStringLiteral("Modules"),
        modules.isEmpty() ? QStringLiteral("membres seulement") : nomsModules(e, modules).join(QStringLiteral(", "))});
    r.append({QStringLiteral("Cycle"), e.champCycle.trimmed() + QStringLiteral(" mois")});
    // Present only when savings is really kept. A value of 500 in CDF with the default counts
    // reads "en parts de 500 CDF (1 à 5 par réunion)".
    if (modules.contains(QStringLiteral("epargne")))
        r.append({QStringLiteral("Épargne"),
            e.epargneEnParts ? QStringLiteral("en parts de ") + e.champValeurPart.trimmed() + QLatin1Char(' ')
                    + texteDevise(e.deviseDuPays) + QStringLiteral(" (") + e.champPartsMin.trimmed()
                    + QStringLiteral(" à ") + e.champPartsMax.trimmed() + QStringLiteral(" par réunion)")
                             : QStringLiteral("montant libre")});
    QStringList membres = {QStringLiteral("nom")};
    for (const QString &c : e.champsObligatoires)
        membres << libelleChamp(c);
    r.append({QStringLiteral("Membres"), membres.join(QStringLiteral(" + "))});
    r.append({QStringLiteral("Conformité"),
        !e.estReglementee ? QStringLiteral("non réglementée")
            : verifie(e)  ? QStringLiteral("réglementée, vérifiée")
                          : QStringLiteral("réglementée, non vérifiée")});
    QStringList noms;
    for (const Json &b : e.bailleursSaisis)
        noms << json::texte(b, "nom");
    r.append({QStringLiteral("Bailleurs"), noms.isEmpty() ? QStringLiteral("aucun") : noms.join(QStringLiteral(", "))});
    return r;
}

// These texts inform and do not block. They judge the modules kept, not the ticks: for a
// regulated, unverified organisation whose ticked modules are all blocked, the first two appear
// together.
QStringList avertissements(const Etat &e)
{
    QStringList r;
    const QStringList modules = modulesFinaux(e);
    if (modules.isEmpty())
        r << QStringLiteral("Aucun module activé : seule la gestion des membres sera disponible.");
    if (e.estReglementee && !verifie(e))
        r << QStringLiteral("Fiche de conformité non vérifiée : les fonctions réglementées sont désactivées.");
    if (modules.contains(QStringLiteral("credit")) && !modules.contains(QStringLiteral("epargne")))
        r << QStringLiteral("Crédit activé sans épargne : vérifie que c'est voulu.");
    return r;
}

QString sousTitreBailleur(const Json &b)
{
    QStringList parts = {bailleurs::libelle(bailleurs::typesBailleur(), json::texte(b, "type")),
        bailleurs::natureCourte(json::texte(b, "nature"))};
    if (!json::estNul(b, "montant"))
        parts << bailleurs::_montant(json::champ(b, "montant"), json::texte(b, "devise_code"));
    const QString acces = bailleurs::libelleAcces(json::texte(b, "acces"));
    parts << (QStringLiteral("accès : ") + acces);
    // An empty type or nature label is removed, otherwise the join would leave a separator with
    // nothing beside it.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

Json parametres(const Etat &e)
{
    // The fallback of 0 is outside the 1 to 120 that validerEtape accepts, so it cannot arise once
    // the rules step has passed.
    const int cycle = entier(e.champCycle).value_or(0);
    Json config = Json::object();
    config["cycle_mois"] = cycle;
    if (e.logoChoisi)
        config["logo"] = u8(*e.logoChoisi);
    // Without shares the key "parts" is absent altogether, rather than present with "actif" false.
    if (partsEnJeu(e)) {
        Json parts = Json::object();
        parts["actif"] = true;
        parts["valeur"] = valeurPart(e);
        // The fallbacks 1 and 5 are the values the two fields open with in Etat; after a passed
        // check they are not used.
        parts["min"] = entier(e.champPartsMin).value_or(1);
        parts["max"] = entier(e.champPartsMax).value_or(5);
        config["parts"] = std::move(parts);
    }
    Json conformite = Json::object();
    conformite["statut_juridique"] = u8(e.champStatut.trimmed());
    conformite["numero_enregistrement"] = u8(e.champNumero.trimmed());
    conformite["agrement"] = u8(e.champAgrement.trimmed());
    conformite["autorite"] = u8(e.champAutorite.trimmed());
    conformite["textes"] = u8(e.champTextes.trimmed());
    // Here no date means an empty string, like the other conformity texts, and not null as for
    // "date_creation".
    conformite["date_verification"] = e.dateDeVerification ? u8(credits::jour(*e.dateDeVerification)) : std::string();
    conformite["verifie_par"] = u8(e.champVerifiePar.trimmed());

    Json modules = Json::array();
    for (const QString &m : modulesFinaux(e))
        modules.push_back(u8(m));
    Json champs = Json::array();
    champs.push_back("nom_complet");
    for (const QString &c : e.champsObligatoires)
        champs.push_back(u8(c));

    Json p = Json::object();
    p["nom"] = u8(verification::nomLu(e.champNom));
    p["type_code"] = u8(typeCode(e));
    p["variante"] = u8(e.varianteChoisie);
    p["pays_code"] = u8(e.codePays);
    p["devise_locale"] = u8(texteDevise(e.deviseDuPays));
    p["devise_internationale"] = u8(texteDevise(e.deviseIntl));
    p["devise_supplementaire"] = u8(texteDevise(e.deviseEnPlus));
    p["cycle_mois"] = cycle;
    p["reglemente"] = e.estReglementee;
    p["date_creation"] = texteOuNul(e.dateDeCreation);
    p["modules"] = std::move(modules);
    p["champs_membre_requis"] = std::move(champs);
    p["caisse_nom"] = u8(e.champCaisse.trimmed());
    p["config"] = std::move(config);
    p["conformite"] = std::move(conformite);
    // Comes from the state and is not made here, so calling this again for a second attempt sends
    // the same identifier. activer's look-up depends on that.
    p["id"] = u8(e.idOrganisation);
    return p;
}

Json majConformite(const Etat &e)
{
    Json m = Json::object();
    m["statut_activite"] = u8(e.statutReglementaire);
    // The note is added only for private credit, whose classification step cannot be passed
    // without ticking the declaration. For the other types the key is left out of the update.
    if (typeCode(e) == QLatin1String("credit_prive"))
        m["note_reglementaire"] = "Déclaration : prêt sur fonds propres, pas de collecte de dépôts du public.";
    return m;
}

namespace {

// Wraps the parameters under the key "p", the name of the server function's single argument.
Json parametreP(Json p)
{
    Json r = Json::object();
    r["p"] = std::move(p);
    return r;
}

QCoro::Task<Json> creerSurServeur(Json p, int delaiMs)
{
    return appli::db().rpc(QStringLiteral("creer_organisation"), parametreP(std::move(p)), delaiMs);
}

QCoro::Task<bool> existeSurServeur(QString id, int delaiMs)
{
    auto t = appli::db()
                 .table(QStringLiteral("organisations"))
                 .select(QStringLiteral("id"))
                 .eq(QStringLiteral("id"), u8(id))
                 .delaiTransfert(delaiMs)
                 .executer();
    const Json lignes = co_await std::move(t);
    // An empty array means that no such organisation is visible to this user. A failed request is
    // not turned into false: it would make activer create where it should first know.
    co_return lignes.is_array() && !lignes.empty();
}

QCoro::Task<> majConformiteSurServeur(QString org, Json champs, int delaiMs)
{
    insertions::exiger(QStringLiteral("organisation_conformite"), champs, true);
    auto t = appli::db()
                 .table(QStringLiteral("organisation_conformite"))
                 .update(champs)
                 .eq(QStringLiteral("organisation_id"), u8(org))
                 .delaiTransfert(delaiMs)
                 .executer();
    co_await std::move(t);
}

QCoro::Task<Json> insererBailleurSurServeur(Json ligne, int delaiMs)
{
    // Asks for whole rows back, because activer needs the server's "fonds_id" and hands the row on
    // to the local copy and to the money movement.
    return insertions::inserer(QStringLiteral("bailleurs"), std::move(ligne), QStringLiteral("*"), delaiMs);
}

QCoro::Task<> empilerLocal(Json op)
{
    return Local::empiler(std::move(op));
}

// The queued movement of a donor's money received at once.
Json operationArgentRecu(const Json &ligneServeur, const Json &entree, const QString &org, double montant)
{
    Json liste = Json::array();
    // The fund comes from the row the server returned, the currency and the amount from what was
    // typed. The movement is recorded as cash.
    liste.push_back(bailleurs::mouvementBailleur(ligneServeur, json::texte(entree, "devise_code"),
        QStringLiteral("Enregistré à la création"), org, InfoPaiement::especes(), false, montant));
    return operations::mouvements(org, std::move(liste));
}

// Works on a copy: "_recu" is a key of the form and not part of the row sent, and activer still
// reads it from the original entry. The organisation's id can only be set here, once the creation
// has answered.
Json ligneAInserer(Json entree, const QString &org)
{
    entree.erase("_recu");
    entree["organisation_id"] = u8(org);
    return entree;
}

} // namespace

Appels appelsServeur(int delaiMs)
{
    Appels a;
    // The time-out is captured by value because these functions are called after this one has
    // returned; a reference would dangle.
    a.creer = [delaiMs](Json p) { return creerSurServeur(std::move(p), delaiMs); };
    a.existe = [delaiMs](QString id) { return existeSurServeur(std::move(id), delaiMs); };
    a.majConformite = [delaiMs](QString org, Json champs) {
        return majConformiteSurServeur(std::move(org), std::move(champs), delaiMs);
    };
    a.insererBailleur = [delaiMs](Json ligne) { return insererBailleurSurServeur(std::move(ligne), delaiMs); };
    // Takes no time-out, since it puts the operation in the device's queue and does not call the
    // server.
    a.empiler = &empilerLocal;
    return a;
}

// The state and the calls are taken by value, so the coroutine owns them across its suspensions:
// the page may change its own state or close without affecting a running activation.
QCoro::Task<Activation> activer(Etat etat, Appels appels)
{
    Activation r;
    bool dejaCreee = false;
    // A first attempt skips the look-up. If the look-up itself fails, the exception leaves the
    // coroutine before anything is created, and the caller can try again.
    if (etat.creationEnvoyee && appels.existe) {
        auto existe = appels.existe(etat.idOrganisation);
        dejaCreee = co_await std::move(existe);
    }
    if (dejaCreee) {
        r.id = etat.idOrganisation;
    } else {
        auto creer = appels.creer(parametres(etat));
        // Outside any try block, so a failed creation reaches the caller, with no conformity
        // update or donor attempted.
        const Json reponse = co_await std::move(creer);
        r.id = reponse.is_null() ? QString() : json::enTexte(reponse);
    }
    if (r.id.isEmpty()) {
        // Nothing to attach the donors to: they are lost, and the user is told.
        r.bailleursPerdus = !etat.bailleursSaisis.empty();
        co_return r;
    }
    try {
        auto maj = appels.majConformite(r.id, majConformite(etat));
        co_await std::move(maj);
    } catch (...) {
        // The organisation stands without its activity status; the modules
        // page completes the sheet later.
    }
    // One at a time and in the order of entry. With three donors and a failure on the second, the
    // count is 1, bailleursPerdus is true and the third is not tried.
    for (const Json &entree : etat.bailleursSaisis) {
        try {
            // Read from the entry itself, because ligneAInserer removes this key from the row it
            // prepares.
            const double recu = bailleurs::_n(json::champ(entree, "_recu"));
            auto inserer = appels.insererBailleur(ligneAInserer(entree, r.id));
            const Json lignes = co_await std::move(inserer);
            // Money is queued only for a positive amount and a returned row that has a fund to
            // receive it. Otherwise the donor still counts as recorded, without a movement.
            if (recu > 0 && lignes.is_array() && !lignes.empty() && !json::estNul(lignes[0], "fonds_id")) {
                bailleurs::garderEnCopie(r.id, lignes[0]);
                auto empiler = appels.empiler(operationArgentRecu(lignes[0], entree, r.id, recu));
                co_await std::move(empiler);
            }
            ++r.bailleursEnregistres;
        } catch (...) {
            r.bailleursPerdus = true;
            break;
        }
    }
    co_return r;
}

} // namespace creation

namespace creation {

// No order is requested, as trierTypes does the ranking. The code and the owner serve that
// ranking; the default modules, the required fields and the regulated flag are what choisirType
// copies into the state.
QCoro::Task<Json> lireTypes(int delaiMs)
{
    return appli::db()
        .table(QStringLiteral("types_organisation"))
        .select(
            QStringLiteral("id, code, nom, description, modules_defaut, champs_membre_requis, reglemente, variantes, "
                           "proprietaire_id"))
        .delaiTransfert(delaiMs)
        .executer();
}

// The order asked for here carries through modulesFinaux to the modules sent and to their names in
// the summary.
QCoro::Task<Json> lireModules(int delaiMs)
{
    return appli::db()
        .table(QStringLiteral("modules"))
        .select(QStringLiteral("code, nom, description, sensible, disponible, ordre"))
        .order(QStringLiteral("ordre"))
        .delaiTransfert(delaiMs)
        .executer();
}

QCoro::Task<Json> lireDevises(int delaiMs)
{
    return appli::db()
        .table(QStringLiteral("devises"))
        .select(QStringLiteral("code, nom"))
        .order(QStringLiteral("code"))
        .delaiTransfert(delaiMs)
        .executer();
}

// The descending order puts the main currency first, and appliquerPays takes the first row as the
// country's currency; without it another currency could be preselected.
QCoro::Task<Json> lirePaysDevises(QString pays, int delaiMs)
{
    return appli::db()
        .table(QStringLiteral("pays_devises"))
        .select(QStringLiteral("devise_code, principale"))
        .eq(QStringLiteral("pays_code"), u8(pays))
        .order(QStringLiteral("principale"), false)
        .delaiTransfert(delaiMs)
        .executer();
}

} // namespace creation
