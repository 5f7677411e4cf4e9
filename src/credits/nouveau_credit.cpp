/*
 * Turns the entries of a new-loan form into figures, refusals, records to save and a receipt. An
 * Etat built by depart carries the form: the setters change it, the small readers derive amounts
 * from its text fields, and refusSaisie and refusConditions return the first reason to refuse.
 * Amounts are computed as integers in the currency's smallest unit and become decimal numbers when
 * shown or stored. refusConditions also prepares the schedule rows, so it has to run before
 * enregistrement and recuCredit, which read those rows as they stand. The records come back as
 * JSON, and Enregistrement::operations puts them in order.
 */
#include "credits/nouveau_credit.h"

#include "credits/credits.h"
#include "credits/produits_credit.h"
#include "core/operations.h"
#include "engine/credits.h"
#include "engine/echeancier_credit.h"
#include "team/validations.h"

#include <cmath>
#include <tuple>

namespace nouveau_credit {

namespace {

namespace ec = echeancier_credit;

QString fmtU(qint64 unites, int decimales)
{
    return credits::fmtd(credits::_n(unites, decimales), decimales);
}

// A rate of a schedule loan as stored: its fixed-point text with 4 decimals
// read back.
double quatreDecimales(double x)
{
    // Passing through text gives aideTaux and enregistrement the very same double, so the rate per
    // instalment announced on the form matches the one stored.
    return std::stod(credits::texteFixe(x, 4));
}

// These messages go both to the field reader and to refusNomme, so they are shared constants: the
// two calls must receive the same text.
const QString kTauxVide = QStringLiteral("Indique le taux d'intérêt (0 s'il n'y en a pas).");
const QString kPenaliteTauxVide = QStringLiteral("Indique le pourcentage de la pénalité, ou choisis « Aucune ».");
const QString kPenaliteMontantVide = QStringLiteral("Indique le montant de la pénalité, ou choisis « Aucune ».");

// Each field's one reading: the grant checks its refusal, the figures shown
// while it is typed and the loan saved take its value (0 until it reads),
// never another reading of the text.
nombres::Champ champTaux(const QString &texte)
{
    return nombres::lireChamp(texte, {.vide = kTauxVide, .unite = QStringLiteral("%")});
}
nombres::Champ champTauxRetard(const QString &texte)
{
    return nombres::lireChamp(texte, {.unite = QStringLiteral("%")});
}
nombres::Champ champPenaliteTaux(const QString &texte)
{
    // minExclu is set here and not for the other two rates: a loan rate of 0 is a valid answer,
    // whereas having no penalty is expressed by the mode "Aucune" and not by a percentage of 0.
    return nombres::lireChamp(texte, {.vide = kPenaliteTauxVide, .minExclu = true, .unite = QStringLiteral("%")});
}
Montant::Champ champPenaliteMontant(const Etat &e, const QString &texte)
{
    return Montant::lireChamp(texte, e.dev, decDe(e, e.dev), kPenaliteMontantVide);
}
Montant::Champ champMontant(const Etat &e, const QString &texte)
{
    // The decimals come from the currency currently in e.dev, so the same text may read
    // differently after a currency change. Nothing caches the result; callers read the field
    // again.
    return Montant::lireChamp(texte, e.dev, decDe(e, e.dev), QString(), true);
}

std::function<int(const QString &)> decimales(const Etat &e)
{
    // The returned function keeps a reference to e, so it must not outlive that Etat. Here it is
    // passed straight into calls made while e is alive.
    return [&e](const QString &code) { return decDe(e, code); };
}

} // namespace

const Libelles &libellesPeriodicite()
{
    static const Libelles l = {{QStringLiteral("hebdomadaire"), QStringLiteral("Hebdomadaire")},
        {QStringLiteral("mensuel"), QStringLiteral("Mensuelle")}, {QStringLiteral("autre"), QStringLiteral("Autre")}};
    return l;
}

const Libelles &libellesPenalite()
{
    return ConfigRetard::modes();
}
const Libelles &libellesBasePenalite()
{
    return ConfigRetard::bases();
}

Etat depart(Json org, Json cfg, std::optional<InfoDevises> devises, std::optional<QString> membreInitial,
    const QDate &aujourdhui)
{
    Etat e;
    // Everything read from org and cfg has to come before the moves at the end of this function;
    // reading them afterwards would see emptied values.
    const QString type = regles::typeCodeDe(org);
    e.regles = ConfigGroupe::de(cfg, type);
    e.interetOctroi = e.regles.interetMode == u"octroi";
    e.prive = type == u"credit_prive";
    e.echPossible = echeancier_ui::echeanciersActifs(org, cfg);
    e.dev = json::texte(org, "devise_reference");
    e.membreChoisi = std::move(membreInitial);
    e.dateOctroi = aujourdhui;
    e.echeance = aujourdhui.addDays(30);
    e.ech = ReglageEch::parDefaut(org, aujourdhui);
    e.produits = produits_credit::produitsCredit(cfg);
    const ConfigRetard r = ConfigRetard::de(cfg);
    // Without a configured late rate the field stays empty, which enregistrement stores as the
    // loan's own rate. Writing 0 here would mean something else: no late interest.
    if (r.tauxInteret)
        e.champTauxRetard = regles::fmtTaux(*r.tauxInteret);
    e.modePenalite = r.mode;
    e.basePenalite = r.base;
    e.repeterPenalite = r.repetee;
    // A configured penalty of 0 leaves its field blank, so the person is asked for a figure if
    // they then pick that mode.
    if (r.taux > 0)
        e.champPenaliteTaux = regles::fmtTaux(r.taux);
    if (r.montant > 0)
        e.champPenaliteMontant = regles::fmtTaux(r.montant);
    e.infoDevises = std::move(devises);
    e.org = std::move(org);
    e.cfg = std::move(cfg);
    return e;
}

namespace {
// What the person sets on the form, in one comparable value.
auto reglagesSaisis(const Etat &e)
{
    const ReglageEch &r = e.ech;
    // std::tie holds references, so the comparison is by value without copying, and both Etat must
    // stay alive during it. A new form setting must be added here or saisieFaite will miss its
    // changes. The schedule rows are not listed: an edit to them is seen through r.modifie.
    return std::tie(e.champMontant, e.champTaux, e.champTauxRetard, e.champPenaliteTaux, e.champPenaliteMontant,
        e.champGarantie, e.membreChoisi, e.dev, e.periodiciteChoisie, e.modePenalite, e.basePenalite, e.repeterPenalite,
        e.dateOctroi, e.echeance, e.interetOctroi, e.contratAccepte, e.produitChoisi, e.fondsChoisi, r.mode, r.methode,
        r.frequence, r.unite, r.n, r.premiere, r.differe, r.frais, r.fraisQuand, r.modifie);
}
} // namespace

bool saisieFaite(const Etat &depart, const Etat &courant)
{
    return reglagesSaisis(depart) != reglagesSaisis(courant);
}

int decDe(const Etat &e, const QString &code)
{
    // Without currency information every code is treated as having 2 decimals.
    return e.infoDevises ? e.infoDevises->decimalesDe(code) : 2;
}
int dec(const Etat &e)
{
    return decDe(e, e.dev);
}
double montant(const Etat &e)
{
    const Montant::Champ m = champMontant(e, e.champMontant);
    // An unreadable amount counts as 0 here and in capitalU, which keeps the live figures
    // computable while the person types. The refusal itself comes from lectureMontant.
    return m.montant ? m.montant->valeur() : 0;
}
qint64 capitalU(const Etat &e)
{
    const Montant::Champ m = champMontant(e, e.champMontant);
    return m.montant ? m.montant->unites() : 0;
}
std::optional<QString> refusMontant(const Etat &e)
{
    if (const QString r = lectureMontant(e, e.champMontant); !r.isEmpty())
        return r;
    return std::nullopt;
}
double tauxSaisi(const Etat &e)
{
    return champTaux(e.champTaux).valeur.value_or(0);
}

qint64 interetU(const Etat &e)
{
    // The rate is turned into basis points first, so the percentage is taken on integers. For
    // example 5 % is 500 basis points, and on 100000 units (1000.00 with 2 decimals) it gives 5000
    // units, or 50.00. This is the flat interest of a single due date; schedule loans go through
    // tauxPeriode and interetTotal.
    return credits::pourcentage(credits::pointsBase(tauxSaisi(e)), capitalU(e));
}

double tauxPeriode(const Etat &e)
{
    if (!e.ech.actif())
        return tauxSaisi(e);
    return ec::tauxParPeriode(e.ech.unite, e.ech.frequence, e.ech.n, tauxSaisi(e));
}

std::optional<qint64> interetTotal(const Etat &e)
{
    // A value is returned just for a rate expressed over the whole duration, where the total is
    // fixed first and then spread. With the other units the empty result tells the schedule code
    // to work from the rate per period.
    if (e.ech.actif() && e.ech.unite == u"duree")
        return ec::interetTotalDuree(capitalU(e), tauxSaisi(e));
    return std::nullopt;
}

QString libelleTaux(const Etat &e)
{
    if (!e.ech.actif())
        return QStringLiteral("Taux d'intérêt (%)");
    return QStringLiteral("Taux d'intérêt (%) ") + ec::libelle(ec::unitesTaux(), e.ech.unite);
}

std::optional<QString> aideTaux(const Etat &e)
{
    if (!e.ech.actif())
        return std::nullopt;
    const QString &u = e.ech.unite, &f = e.ech.frequence;
    if (u == u"duree")
        return QStringLiteral("Intérêt total : ") + fmtU(interetTotal(e).value_or(0), dec(e)) + u' ' + e.dev
            + QStringLiteral(" (") + regles::fmtTaux(tauxSaisi(e))
            + QStringLiteral(" % du capital), réparti sur les échéances");
    // When the rate's unit matches the instalment frequency there is nothing to convert, so no
    // hint is shown. A monthly rate with weekly instalments does get the hint.
    if ((u == u"jour" && f == u"quotidienne") || (u == u"semaine" && f == u"hebdomadaire")
        || (u == u"mois" && f == u"mensuelle"))
        return std::nullopt;
    return QStringLiteral("Soit ") + regles::fmtTaux(quatreDecimales(tauxPeriode(e)))
        + QStringLiteral(" % par échéance (calcul proportionnel, sans intérêts composés)");
}

QStringList carteInteret(const Etat &e)
{
    const int d = dec(e);
    const qint64 a = capitalU(e), i = interetU(e);
    const auto f = [&](qint64 u) { return fmtU(u, d) + u' ' + e.dev; };
    // With interest paid at the grant, the member receives less but owes the capital alone. For
    // 1000.00 and 50.00 of interest: 950.00 handed over and 1000.00 to repay, against 1050.00 to
    // repay in the other case.
    if (e.interetOctroi)
        return {QStringLiteral("Intérêt payé maintenant : ") + f(i), QStringLiteral("Montant net remis : ") + f(a - i),
            QStringLiteral("Reste à rembourser (capital) : ") + f(a)};
    return {QStringLiteral("Intérêt : ") + f(i), QStringLiteral("Total à rembourser : ") + f(a + i)};
}

editeur_ech::Hote hote(const Etat &e)
{
    editeur_ech::Hote h;
    // The editor gets a snapshot of figures, not a link to the Etat, so a new Hote is needed after
    // the amount, currency, rate or grant date changes.
    h.capital = capitalU(e);
    h.decimales = dec(e);
    h.devise = e.dev;
    h.tauxPeriode = tauxPeriode(e);
    h.interetTotal = interetTotal(e);
    h.octroi = e.dateOctroi;
    h.interetsSeuls = echeancier_ui::interetsSeulsPermis(e.org);
    h.classiquePermis = true;
    h.avecFrais = true;
    return h;
}

qint64 disponibleU(const Etat &e, Lignes mouvements, const QString &code)
{
    const int d = decDe(e, code);
    const std::string c = u8(code);
    qint64 s = 0;
    // Balance of one currency: outgoing types count as negative, neutral ones are skipped, and the
    // rest add up. Each amount is converted to units before the sum, so no floating-point error
    // builds up. An entry of 500.00 and an exit of 200.00 give 30000 units. The result can be
    // negative.
    for (const Valeur m : mouvements) {
        if (json::vue(m, "devise_code") != c)
            continue;
        const QString type = json::texte(m, "type");
        if (credits::estNeutre(type))
            continue;
        const qint64 u = credits::_u(json::nombre(m, "montant"), d);
        s += credits::estSortie(type) ? -u : u;
    }
    return s;
}

qint64 soldeFonds(Lignes mouvements, const QString &fondsId, const QString &devise, int decimales)
{
    const std::string c = u8(devise);
    qint64 s = 0;
    for (const Valeur m : mouvements) {
        // An empty fund id matches no line, giving 0. Without that test, movements that belong to
        // no fund could be counted as if they formed one.
        if (json::vue(m, "devise_code") != c || json::texte(m, "fonds_id") != fondsId || fondsId.isEmpty())
            continue;
        const QString type = json::texte(m, "type");
        if (credits::estNeutre(type))
            continue;
        const qint64 u = credits::_u(json::nombre(m, "montant"), decimales);
        s += credits::estSortie(type) ? -u : u;
    }
    return s;
}

QString ligneFonds(const Etat &e, Lignes mouvements)
{
    if (!e.fondsChoisi)
        return {};
    return QStringLiteral("Disponible dans ce fonds : ")
        + fmtU(soldeFonds(mouvements, *e.fondsChoisi, e.dev, dec(e)), dec(e)) + u' ' + e.dev
        + QStringLiteral(" · les remboursements du capital y reviendront.");
}

Json bailleurChoisi(const Etat &e)
{
    // A null Json is returned when no fund is chosen, when the list is not an array, or when no
    // lender in it has that fund; callers must accept all three.
    if (!e.fondsChoisi || !e.bailleursOuverts.is_array())
        return Json();
    for (const Json &b : e.bailleursOuverts)
        if (json::valeurTexte(b, "fonds_id") == *e.fondsChoisi)
            return b;
    return Json();
}

LigneEpargne ligneEpargne(
    const Etat &e, double epargne, const Json &prets, Lignes mouvements, const QDateTime &maintenant)
{
    if (!e.membreChoisi)
        return {};
    const QString ref = json::texte(e.org, "devise_reference");
    const Json dettes = credits::resteDuMembre(*e.membreChoisi, prets, mouvements, decimales(e), maintenant);
    // The second value tells the caller whether the member still owes anything, whatever the
    // currency.
    return {QStringLiteral("Épargne : ") + credits::fmtd(epargne, decDe(e, ref)) + u' ' + ref
            + QStringLiteral(" · Crédits en cours : ") + credits::montantsTexte(dettes, decimales(e)),
        dettes.is_object() && !dettes.empty()};
}

std::optional<QString> depassement(const Etat &e, double montant, double epargne, const Json &accordes,
    const Json &creditsEnAttente, Lignes mouvements, const QDateTime &maintenant)
{
    const double m = e.regles.creditMultiple;
    // A multiple of 0 or less means no ceiling is set, so there is nothing to check. Without a
    // member there are no debts to add up either.
    if (!(m > 0) || !e.membreChoisi)
        return std::nullopt;
    const QString ref = json::texte(e.org, "devise_reference");
    // Converts to the reference currency. An empty result means the conversion could not be made,
    // and it must stay distinct from 0, which would make a debt vanish from the total.
    const auto enRef = [&](double x, const QString &code) -> std::optional<double> {
        if (code == ref)
            return x;
        if (!e.infoDevises)
            return std::nullopt;
        return e.infoDevises->convertir(x, code, ref);
    };
    // Works on a copy, to which loans still waiting for approval are added. Otherwise several
    // requests could be filed one after the other, each under the ceiling but exceeding it
    // together.
    Json prets = accordes.is_array() ? accordes : Json::array();
    if (creditsEnAttente.is_array())
        for (const Json &c : creditsEnAttente)
            if (json::vue(c, "statut") == "a_valider")
                prets.push_back(c);
    std::optional<double> total = enRef(montant, e.dev);
    const Json dettes = credits::resteDuMembre(*e.membreChoisi, prets, mouvements, decimales(e), maintenant);
    // The loop stops at the first debt that cannot be converted, since a partial total would
    // understate what the member owes.
    for (auto it = dettes.begin(); total && it != dettes.end(); ++it) {
        const std::optional<double> v = enRef(json::commeNombre(it.value()).value_or(0), qs(it.key()));
        total = v ? std::optional<double>(*total + *v) : std::nullopt;
    }
    if (!total)
        return QStringLiteral("Taux de change manquant pour vérifier le plafond. Définis-le dans « Devises et taux ».");
    // Savings of 100000 and a multiple of 3 allow 300000. With 120000 already owed, asking for
    // 200000 makes 320000 and is refused, while 180000 lands exactly on the limit and passes. The
    // 0.0001 margin keeps rounding in the doubles from refusing that exact case.
    if (*total > epargne * m + 0.0001) {
        const int d = decDe(e, ref);
        return QStringLiteral("Plafond dépassé : le membre peut emprunter au plus ") + regles::fmtTaux(m)
            + QStringLiteral(" fois son épargne, soit ") + credits::fmtd(epargne * m, d) + u' ' + ref
            + QStringLiteral(" (crédits en cours compris). Demandé : ") + credits::fmtd(*total, d) + u' ' + ref + u'.';
    }
    return std::nullopt;
}

void choisirDateOctroi(Etat &e, const QDate &jour)
{
    e.dateOctroi = jour;
    // Calendar days: a change of clock time never moves the due day.
    if (e.echeance <= jour)
        e.echeance = jour.addDays(30);
    // The first instalment must also fall after the grant. Moving it clears the edited mark,
    // because rows adjusted by hand were dated from the previous first instalment.
    if (!e.ech.premiere.isValid() || e.ech.premiere <= jour) {
        e.ech.premiere = echeancier_ui::unMoisApres(jour);
        e.ech.modifie = false;
    }
}

void majFraisProduit(Etat &e)
{
    if (!e.produitChoisi || !e.ech.actif())
        return;
    const Json &pct = json::champ(*e.produitChoisi, "frais_pct");
    // A product without a positive fee percentage leaves the current fees alone; appliquerProduit
    // has already set them to 0 when it calls this.
    if (!pct.is_number() || !(pct.get<double>() > 0))
        return;
    e.ech.fraisQuand = QStringLiteral("decaissement");
    // The percentage becomes a fixed amount in units: 2.5 % of 100000 units gives 2500. It depends
    // on the capital at the time of the call, so a new amount needs another call.
    e.ech.frais = std::llround(double(capitalU(e)) * pct.get<double>() / 100.0);
    e.ech.modifie = false;
    ++e.versionEditeur;
}

void appliquerProduit(Etat &e, const std::optional<Json> &produit)
{
    // Stored first because majFraisProduit reads the product from the Etat. Removing the product
    // stops here: the fields it had filled keep their values.
    e.produitChoisi = produit;
    if (!produit)
        return;
    const Json &p = *produit;
    const auto nombre = [&p](const char *cle) -> std::optional<double> {
        const Json &v = json::champ(p, cle);
        return v.is_number() ? std::optional<double>(v.get<double>()) : std::nullopt;
    };
    const auto texte = [&p](const char *cle) -> std::optional<QString> {
        const Json &v = json::champ(p, cle);
        return v.is_string() ? std::optional<QString>(qs(v.get<std::string>())) : std::nullopt;
    };
    // The currency is applied before the fees are worked out, since the capital is read with its
    // decimals. An unknown code is ignored; without currency information, the current currency is
    // the one code accepted.
    if (const auto d = texte("devise")) {
        const bool connue = e.infoDevises ? e.infoDevises->codes.contains(*d) : *d == e.dev;
        if (connue)
            e.dev = *d;
    }
    if (const auto t = nombre("taux"))
        e.champTaux = regles::fmtTaux(*t);
    if (e.echPossible) {
        // Codes from the product are checked against the known lists, and interest-only also needs
        // the organisation's permission. A value that fails leaves the form's current choice in
        // place.
        if (const auto m = texte("mode");
            m && codeConnu(ec::modes(), *m) && (*m != u"interets_seuls" || echeancier_ui::interetsSeulsPermis(e.org)))
            e.ech.mode = *m;
        if (const auto m = texte("methode"); m && codeConnu(ec::methodes(), *m))
            e.ech.methode = *m;
        if (const auto f = texte("frequence"); f && codeConnu(ec::frequences(), *f))
            e.ech.frequence = *f;
        if (const auto u = texte("unite"); u && codeConnu(ec::unitesTaux(), *u))
            e.ech.unite = *u;
        if (const auto n = nombre("n"); n && *n >= 1)
            e.ech.n = int(*n);
        const auto differe = nombre("differe");
        // Unlike the settings above, the deferral, fees and totals are reset when the product says
        // nothing about them, so that nothing remains from a product chosen earlier.
        e.ech.differe = differe && *differe > 0 ? int(*differe) : 0;
        e.ech.frais = 0;
        e.ech.totaux.reset();
        e.ech.modifie = false;
        majFraisProduit(e);
        ++e.versionEditeur;
    }
    if (const Json &io = json::champ(p, "interet_octroi"); io.is_boolean())
        e.interetOctroi = io.get<bool>();
    if (const auto t = nombre("taux_retard"))
        e.champTauxRetard = regles::fmtTaux(*t);
    if (const auto m = texte("penalite_mode"); m && codeConnu(libellesPenalite(), *m))
        e.modePenalite = *m;
    if (const auto t = nombre("penalite_taux"))
        e.champPenaliteTaux = regles::fmtTaux(*t);
    if (const auto t = nombre("penalite"))
        e.champPenaliteMontant = regles::fmtTaux(*t);
}

void tauxChange(Etat &e)
{
    // In this mode the edited mark is dropped. In the others, rows edited by hand are kept and
    // just their interest is recalculated for the new rate, except with the manual method, where
    // the rows stay untouched.
    if (e.ech.mode == u"montants")
        e.ech.modifie = false;
    else if (e.ech.modifie && e.ech.methode != u"manuel")
        e.ech.lignes =
            ec::recalculerInterets(e.ech.lignes, capitalU(e), e.ech.methode, interetTotal(e), tauxPeriode(e));
}

std::optional<QString> refusSaisie(const Etat &e)
{
    if (!e.membreChoisi)
        return QStringLiteral("Choisis le membre.");
    if (std::optional<QString> r = refusMontant(e))
        return r;
    // Separate from the reading above: it also stops a field that gives 0 without any refusal.
    if (!(montant(e) > 0))
        return QStringLiteral("Indique le montant du crédit.");
    if (e.octroiRefuse)
        return e.octroiRefuse->raison;
    // The single due date does not apply to a schedule loan, so its refusal must not block one.
    if (e.echeanceRefusee && !e.ech.actif())
        return e.echeanceRefusee->raison;
    return std::nullopt;
}

// Etat is not const because the schedule is generated here. The checks stop at the first refusal,
// so an early return can leave the rows as they were before the call.
std::optional<QString> refusConditions(Etat &e, Lignes mouvements, const std::optional<QString> &erreurPaiement)
{
    const int d = dec(e);
    const qint64 capital = capitalU(e);
    if (e.produitChoisi)
        if (auto r = produits_credit::controleProduit(*e.produitChoisi, e.dev, montant(e)))
            return r;
    if (e.fondsChoisi) {
        // Compares the fund's balance in the loan's currency with the capital. The message shows
        // at least 0, even if the fund is overdrawn.
        const qint64 solde = soldeFonds(mouvements, *e.fondsChoisi, e.dev, d);
        if (solde < capital)
            return QStringLiteral("Fonds du bailleur insuffisant : ") + fmtU(std::max<qint64>(solde, 0), d) + u' '
                + e.dev + QStringLiteral(" disponibles.");
    }
    if (const QString r = lectureTaux(e.champTaux); !r.isEmpty())
        return r;
    if (e.ech.actif()) {
        // The rows are brought up to date with the current capital and rate before being checked;
        // checking first could pass judgement on rows from earlier entries.
        e.ech.generer(capital, d, interetTotal(e), tauxPeriode(e));
        if (auto r = ec::verifierLignes(e.ech.lignes, capital, e.dateOctroi, d))
            return r;
        // Fees equal to the capital are refused too, since nothing would be left to hand over.
        if (e.ech.fraisQuand == u"decaissement" && e.ech.frais >= capital)
            return QStringLiteral("Les frais retenus à la remise ne peuvent pas dépasser le crédit.");
    } else if (e.echeance <= e.dateOctroi) {
        return QStringLiteral("L'échéance doit être après la date d'octroi.");
    }
    if (erreurPaiement)
        return erreurPaiement;
    if (e.prive) {
        const qint64 dispo = disponibleU(e, mouvements, e.dev);
        // When a lender's fund finances the loan, its own balance was already checked above, so
        // the overall balance does not block it.
        if (dispo < capital && !e.fondsChoisi)
            return QStringLiteral("Capital disponible insuffisant : ") + fmtU(std::max<qint64>(dispo, 0), d) + u' '
                + e.dev + QStringLiteral(". Enregistre d'abord un apport du créancier (Espace du créancier).");
        if (!e.contratAccepte)
            return QStringLiteral("Coche « Le débiteur a lu et accepté le contrat » (contrat signé sur papier ou "
                                  "accepté par message).");
    }
    if (const QString r = lectureTauxRetard(e.champTauxRetard); !r.isEmpty())
        return r;
    // Just the field of the chosen penalty mode is checked. Text left in the other one cannot
    // block the grant, and enregistrement stores 0 for it.
    if (e.modePenalite == u"pourcentage")
        if (const QString r = lecturePenaliteTaux(e.champPenaliteTaux); !r.isEmpty())
            return r;
    if (e.modePenalite == u"fixe")
        if (const QString r = lecturePenaliteMontant(e, e.champPenaliteMontant); !r.isEmpty())
            return r;
    return std::nullopt;
}

QString lectureMontant(const Etat &e, const QString &texte)
{
    const Montant::Champ c = champMontant(e, texte);
    // A refusal about the amount's size is returned as it is; the others get the field's name
    // added so the person knows which entry to correct.
    if (!c.ok() && !Montant::refusDeTaille(Montant::saisir(texte, e.dev, dec(e)).refus))
        return nombres::refusNomme(QStringLiteral("Montant du crédit"), c.refus);
    return c.refus;
}

QString lectureTaux(const QString &texte)
{
    return nombres::refusNomme(QStringLiteral("Taux d'intérêt"), champTaux(texte).refus, kTauxVide);
}

QString lectureTauxRetard(const QString &texte)
{
    return nombres::refusNomme(QStringLiteral("Intérêt de retard"), champTauxRetard(texte).refus);
}

QString lecturePenaliteTaux(const QString &texte)
{
    return nombres::refusNomme(
        QStringLiteral("Pourcentage de la pénalité"), champPenaliteTaux(texte).refus, kPenaliteTauxVide);
}

QString lecturePenaliteMontant(const Etat &e, const QString &texte)
{
    return nombres::refusNomme(
        QStringLiteral("Montant de la pénalité"), champPenaliteMontant(e, texte).refus, kPenaliteMontantVide);
}

Json Enregistrement::operations(const QString &org, const std::optional<Json> &demande) const
{
    Json ops = Json::array();
    // A loan awaiting approval is saved without its money movements, followed by the approval
    // request if one is given. Otherwise the loan and its disbursement share one operation, and
    // fees and interest follow as their own.
    if (aValider) {
        ops.push_back(::operations::credit(org, credit));
        if (demande)
            ops.push_back(*demande);
        return ops;
    }
    ops.push_back(::operations::credit(org, credit, decaissement));
    if (frais)
        ops.push_back(::operations::mouvements(org, Json::array({*frais})));
    if (interet)
        ops.push_back(::operations::mouvements(org, Json::array({*interet})));
    return ops;
}

Json Enregistrement::lignesValidation() const
{
    // Same movements in the same order as the direct path of operations, gathered in one array for
    // the approval case, where operations leaves them out.
    Json l = Json::array({decaissement});
    if (frais)
        l.push_back(*frais);
    if (interet)
        l.push_back(*interet);
    return l;
}

Enregistrement enregistrement(const Etat &e, const Ids &ids, const QString &utilisateur, const Json &champsPaiement,
    const Json &detailsPaiement, const QDate &aujourdhui)
{
    const int d = dec(e);
    const qint64 capital = capitalU(e);
    const bool echeancier = e.ech.actif();
    const QString orgId = json::valeurTexte(e.org, "id");
    const QString membre = e.membreChoisi.value_or(QString());
    const QString jourOctroi = credits::jour(e.dateOctroi);
    Enregistrement r;
    // The decision rests on the amount and its currency. The movements below are built in both
    // cases; this flag changes the loan's status and what operations sends.
    r.aValider = validations::exigeValidation(e.cfg, QStringLiteral("decaissement_credit"), montant(e), e.dev);

    double taux = tauxSaisi(e);
    // The stored rate is per instalment. For a rate over the whole duration it is derived from the
    // rows, so they must already be generated.
    if (echeancier)
        taux = quatreDecimales(
            e.ech.unite == u"duree" ? ec::tauxEquivalent(e.ech.lignes, capital, e.ech.methode) : tauxPeriode(e));

    Json g = Json::object();
    // An empty late-interest field means "the loan's own rate": the rate per
    // period for a schedule loan (the late interest runs per period), the
    // rate typed for a single due date.
    const std::optional<double> retard = champTauxRetard(e.champTauxRetard).valeur;
    // Presence is tested, not the value: a typed 0 is kept as 0, and an empty field falls back to
    // the loan's rate.
    g["taux_retard"] = retard ? *retard : taux;
    g["penalite_mode"] = u8(e.modePenalite);
    const std::optional<Montant> penalite = champPenaliteMontant(e, e.champPenaliteMontant).montant;
    g["penalite_taux"] =
        e.modePenalite == u"pourcentage" ? champPenaliteTaux(e.champPenaliteTaux).valeur.value_or(0) : 0.0;
    g["penalite_base"] = u8(e.basePenalite);
    g["penalite_repetee"] = e.repeterPenalite;
    g["penalite"] = e.modePenalite == u"fixe" && penalite ? penalite->valeur() : 0.0;
    if (const QString t = e.champGarantie.trimmed(); !t.isEmpty())
        g["texte"] = u8(t);
    const bool fraisRemise = echeancier && e.ech.fraisQuand == u"decaissement" && e.ech.frais > 0;
    if (fraisRemise)
        g["frais_decaissement"] = credits::_n(e.ech.frais, d);
    if (e.prive)
        g["contrat_accepte_le"] = u8(credits::jour(aujourdhui));
    if (e.produitChoisi)
        g["produit"] = json::champ(*e.produitChoisi, "nom");

    Json c = Json::object();
    c["id"] = u8(ids.credit);
    c["organisation_id"] = u8(orgId);
    c["membre_id"] = u8(membre);
    c["devise_code"] = u8(e.dev);
    c["capital"] = credits::_n(capital, d);
    c["taux"] = taux;
    if (echeancier) {
        const QString &f = e.ech.frequence;
        // Frequencies other than weekly and monthly, daily among them, are stored as "autre"; the
        // exact one is kept in the schedule's own data.
        c["periodicite"] = f == u"hebdomadaire" ? "hebdomadaire" : f == u"mensuelle" ? "mensuel" : "autre";
    } else {
        c["periodicite"] = u8(e.periodiciteChoisie);
    }
    c["date_octroi"] = u8(jourOctroi);
    // A schedule loan is due on the date of its last row. The form's single due date serves when
    // there is no schedule or it has no rows.
    c["echeance"] = u8(credits::jour(echeancier && !e.ech.lignes.isEmpty() ? e.ech.lignes.last().date : e.echeance));
    c["statut"] = r.aValider ? "a_valider" : "en_cours";
    c["garantie"] = std::move(g);
    // The rate as typed and its unit are kept beside the rows, because the loan's "taux" holds the
    // converted rate and cannot show what was entered.
    if (echeancier)
        c["echeancier"] = ec::echeancierJson(d, e.ech.frequence, e.ech.lignes, e.ech.methode, e.ech.mode,
            {.differe = e.ech.differe, .tauxSaisi = tauxSaisi(e), .unite = e.ech.unite});
    r.credit = std::move(c);

    const auto mouvement = [&](const QString &id, const char *type, qint64 unites) {
        Json m = Json::object();
        m["id"] = u8(id);
        m["organisation_id"] = u8(orgId);
        m["membre_id"] = u8(membre);
        m["credit_id"] = u8(ids.credit);
        m["type"] = type;
        m["devise_code"] = u8(e.dev);
        m["montant"] = credits::_n(unites, d);
        m["cree_par"] = u8(utilisateur);
        return m;
    };
    Json dec = mouvement(ids.decaissement, "decaissement_credit", capital);
    if (e.fondsChoisi)
        dec["fonds_id"] = u8(*e.fondsChoisi);
    if (champsPaiement.is_object() && champsPaiement.contains("caisse_id"))
        dec["caisse_id"] = champsPaiement["caisse_id"];
    // Starts from the payment details supplied by the caller; the lender's name and id are then
    // added, replacing any entries under the same keys.
    Json details = detailsPaiement.is_object() ? detailsPaiement : Json::object();
    if (e.fondsChoisi) {
        const Json b = bailleurChoisi(e);
        details["finance_par"] = json::champ(b, "nom");
        details["bailleur_id"] = json::champ(b, "id");
    }
    dec["details"] = std::move(details);
    dec["date_mouvement"] = u8(jourOctroi);
    r.decaissement = std::move(dec);

    // The disbursement above carries the full capital, and the fees withheld are a separate
    // movement. For 1000.00 with 25.00 of fees, the two lines together show 975.00 handed over.
    if (echeancier && e.ech.fraisQuand == u"decaissement" && e.ech.frais >= 1) {
        Json m = mouvement(ids.frais, "frais_credit", e.ech.frais);
        m["details"] = {{"categorie", "Frais de dossier retenus à la remise"}, {"a_l_octroi", true}};
        m["date_mouvement"] = u8(jourOctroi);
        r.frais = std::move(m);
    }
    // Interest paid at the grant exists just for a single due date, and no line is written when it
    // comes to 0. Here too the disbursement stays at the full capital.
    if (!echeancier && e.interetOctroi && interetU(e) > 0) {
        Json m = mouvement(ids.interet, "remboursement_interet", interetU(e));
        m["details"] = {{"categorie", "Intérêt payé à l'octroi"}, {"a_l_octroi", true}};
        m["date_mouvement"] = u8(jourOctroi);
        r.interet = std::move(m);
    }
    return r;
}

recu::ParamsRecu recuCredit(
    const Etat &e, const Enregistrement &r, const Json &membre, double epargne, const Json &dettesAvant)
{
    const int d = dec(e);
    const qint64 a = capitalU(e);
    const auto f = [&](qint64 u) { return fmtU(u, d) + u' ' + e.dev; };
    QList<LigneDoc> op;
    op << LigneDoc{QStringLiteral("Crédit accordé"), f(a), true};
    // What this loan adds to the member's debt, in units. It is set in both branches and then used
    // for the "after" balance.
    qint64 ajout = 0;
    if (e.ech.actif()) {
        const QList<LigneEch> &l = e.ech.lignes;
        qint64 total = 0;
        // The total adds capital, interest and fees row by row. Fees withheld at the grant come
        // from a separate field and are shown on their own lines.
        for (const LigneEch &x : l)
            total += x.capital + x.interet + x.frais;
        ajout = total;
        op << LigneDoc{QStringLiteral("Taux d'intérêt"),
            regles::fmtTaux(tauxSaisi(e)) + QStringLiteral(" % ") + ec::libelle(ec::unitesTaux(), e.ech.unite)};
        op << LigneDoc{QStringLiteral("Modalité"), libelleDe(ec::modes(), e.ech.mode, e.ech.mode)};
        op << LigneDoc{QStringLiteral("Échéances"),
            QString::number(l.size()) + QStringLiteral(" · ") + ec::libelle(ec::frequences(), e.ech.frequence)};
        if (!l.isEmpty()) {
            const LigneEch &p = l.first();
            op << LigneDoc{QStringLiteral("Première échéance"),
                credits::dateFr(credits::jour(p.date)) + QStringLiteral(" · ") + f(p.capital + p.interet + p.frais)};
            op << LigneDoc{QStringLiteral("Dernière échéance"), credits::dateFr(credits::jour(l.last().date))};
        }
        if (e.ech.fraisQuand == u"decaissement" && e.ech.frais > 0) {
            op << LigneDoc{QStringLiteral("Frais de dossier retenus"), f(e.ech.frais)};
            op << LigneDoc{QStringLiteral("Montant net remis"), f(a - e.ech.frais)};
        }
        op << LigneDoc{QStringLiteral("Total à rembourser"), f(total), true};
        op << LigneDoc{QStringLiteral("Date d'octroi"), credits::dateFr(credits::jour(e.dateOctroi))};
    } else {
        const qint64 i = interetU(e);
        op << LigneDoc{QStringLiteral("Taux d'intérêt"), regles::fmtTaux(tauxSaisi(e)) + QStringLiteral(" %")};
        op << LigneDoc{QStringLiteral("Intérêt"), f(i)};
        if (e.interetOctroi) {
            op << LigneDoc{QStringLiteral("Intérêt payé aujourd'hui"), f(i)};
            op << LigneDoc{QStringLiteral("Montant net remis au membre"), f(a - i)};
        }
        // Interest already paid is not owed again: 1000.00 of capital with 50.00 of interest adds
        // 1000.00 to the debt if paid today, 1050.00 otherwise.
        ajout = e.interetOctroi ? a : a + i;
        op << LigneDoc{QStringLiteral("Reste à rembourser"), f(ajout), true};
        op << LigneDoc{QStringLiteral("Date d'octroi"), credits::dateFr(credits::jour(e.dateOctroi))};
        op << LigneDoc{QStringLiteral("Échéance"), credits::dateFr(credits::jour(e.echeance))};
    }
    const QString ref = json::texte(e.org, "devise_reference");
    const Json avant = dettesAvant.is_object() ? dettesAvant : Json::object();
    Json apres = avant;
    const std::string code = u8(e.dev);
    // The debt in this currency is created if the member had none, and debts in other currencies
    // are left as they were. dettesAvant must therefore not already include this loan, or it would
    // count twice.
    apres[code] = json::commeNombre(json::champ(avant, code)).value_or(0) + credits::_n(ajout, d);
    recu::ParamsRecu p;
    p.orgId = json::valeurTexte(e.org, "id");
    p.orgNom = json::texte(e.org, "nom");
    p.membre = membre;
    // The receipt number derives from the disbursement's id, so the same record gives the same
    // number again.
    p.numero = recu::numeroCourt(json::valeurTexte(r.decaissement, "id"));
    p.titre = QStringLiteral("Reçu de crédit accordé");
    p.type = QStringLiteral("credit");
    p.operation = op;
    p.avant = {LigneDoc{QStringLiteral("Épargne"), credits::fmtd(epargne, decDe(e, ref)) + u' ' + ref},
        LigneDoc{QStringLiteral("Crédits en cours (reste dû)"), credits::montantsTexte(avant, decimales(e))}};
    p.apres = {
        LigneDoc{QStringLiteral("Crédits en cours (reste dû)"), credits::montantsTexte(apres, decimales(e)), true}};
    // The late terms are read from the saved loan rather than the form, so the receipt states what
    // was recorded. Line breaks become separators to keep the note on one line.
    p.note = credits::conditionsRetard(r.credit).replace(u'\n', QStringLiteral(" · "));
    p.personne = echeancier_ui::motMembre(e.org);
    return p;
}

QString libelleDemande(const Json &membre)
{
    return QStringLiteral("Crédit à ") + json::texte(membre, "nom_complet");
}

} // namespace nouveau_credit
