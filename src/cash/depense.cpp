/*
 * Works out whether an expense may be recorded and, if so, builds its movement row. The pots or
 * the donor fund's balance are first counted over stored and unsaved movements, then given to the
 * decision by the caller in CadreDepense; nothing is kept between calls. The field's message and
 * the final decision share one reading of the typed amount, so they agree. Sums and comparisons
 * are made in whole minor units, and the decimal number only appears in the result.
 */
#include "cash/depense.h"

#include "base/bornes_textes.h"
#include "base/montant.h"
#include "core/horsligne.h"
#include "engine/avec.h"
#include "engine/credits.h"
#include "engine/devises.h"

#include <algorithm>

namespace caisse {

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. The default motif in SaisieDepense repeats the first text: change both together.
const QStringList &motifsDepense()
{
    static const QStringList m = {QStringLiteral("Deuil"), QStringLiteral("Maladie"), QStringLiteral("Mariage"),
        QStringLiteral("Naissance"), QStringLiteral("Incident social grave"), QStringLiteral("Fonctionnement"),
        QStringLiteral("Autre")};
    return m;
}

ParCle<Caisse> potsDepense(Lignes mouvements, Lignes enCours, const DecimalesDe &decimales)
{
    // Two passes summed: copying a large group's movements to append a
    // meeting's few rows would cost more than the count itself.
    ParCle<Caisse> pots = calculerCaisse(mouvements, decimales);
    const ParCle<Caisse> enPlus = calculerCaisse(enCours, decimales);
    // Adding pot to pot by currency also brings in a currency that only the unsaved rows use.
    for (const auto &e : enPlus)
        pots[e.first].ajouter(e.second);
    return pots;
}

qint64 soldeFondsDepense(
    Lignes mouvements, Lignes enCours, const QString &fondsId, const QString &devise, int decimales)
{
    // The fund's balance reads a Json list: only the fund's own rows are
    // copied into one.
    Json rows = Json::array();
    for (const Lignes *l : {&mouvements, &enCours})
        for (Valeur m : *l) {
            // A row without a fund, or with a null one, belongs to the group's cash and is left
            // out; ids are compared as text.
            const Valeur f = json::trouver(m, "fonds_id");
            if (f && !f.is_null() && json::enTexte(f.enJson()) == fondsId)
                rows.push_back(m.enJson());
        }
    return soldeFondsPrecis(rows, fondsId, devise, decimales);
}

QStringList choixDevisesDepense(const InfoDevises *devises, const QString &reference, const ParCle<Caisse> &pots)
{
    // With codes CDF and USD and pots in USD and EUR, the choice is CDF, USD, EUR: table order
    // first, then the currencies met only in the pots.
    QStringList l = devises && !devises->codes.isEmpty() ? devises->codes : QStringList{reference};
    for (const QString &c : pots.cles())
        if (!l.contains(c))
            l << c;
    l.removeDuplicates();
    return l;
}

std::optional<qint64> disponibleGroupe(const ParCle<Caisse> &pots, const QString &devise)
{
    const Caisse c = pots.valeur(devise);
    if (c.depasse)
        return std::nullopt;
    // Each part is floored at 0 before the sum, so an overspent pot does not eat the other one:
    // fines at -500 and solidarity at 2000 give 2000, not 1500. A sum that does not fit also gives
    // none.
    return Montant::somme(std::max<qint64>(0, c.amendesDisponibles()), std::max<qint64>(0, c.solidariteDisponible()));
}

QString texteDepasse(const QString &devise, int decimales)
{
    return Montant::texteTotalTropGrand(devise, decimales) + QStringLiteral(" Les mouvements enregistrés en ") + devise
        + QStringLiteral(" ne peuvent pas être additionnés : vérifie-les avant toute dépense.");
}

QString ligneDisponible(
    const ParCle<Caisse> &pots, const QString &devise, int decimales, std::optional<qint64> soldeFonds)
{
    // The option itself is tested, not its value: a fund balance of 0 still selects the fund's
    // sentence.
    if (soldeFonds)
        return QStringLiteral("Disponible dans ce fonds : ") + Montant(*soldeFonds, devise, decimales).texte();
    const std::optional<qint64> dispo = disponibleGroupe(pots, devise);
    if (!dispo)
        return QStringLiteral("Disponible (amendes + solidarité) : inconnu. ") + texteDepasse(devise, decimales);
    return QStringLiteral("Disponible (amendes + solidarité) : ") + Montant(*dispo, devise, decimales).texte();
}

namespace {
// The expense's one reading: the refusal its check says, or the amount
// recorded.
Montant::Champ lireMontantDepense(const QString &texte, const QString &devise, int decimales)
{
    Montant::Champ c;
    Montant::Saisie s = Montant::saisir(texte, devise, decimales);
    // Only a refusal about size keeps its own sentence. Empty, unreadable, zero and negative
    // entries all get the same request for an amount.
    if (Montant::refusDeTaille(s.refus))
        c.refus = std::move(s.raison);
    else if (!s.montant || !s.montant->estPositif())
        c.refus = QStringLiteral("Indique le montant de la dépense.");
    else
        c.montant = std::move(s.montant);
    return c;
}
} // namespace

std::optional<QString> refusMontantDepense(const QString &texte, const QString &devise, int decimales)
{
    Montant::Champ c = lireMontantDepense(texte, devise, decimales);
    return c.ok() ? std::nullopt : std::optional<QString>(std::move(c.refus));
}

namespace {

// An empty title marks a plain message; the row and the amount stay at their defaults.
DecisionDepense refus(QString texte, QString titre = {})
{
    DecisionDepense d;
    d.refus = std::move(texte);
    d.titreRefus = std::move(titre);
    return d;
}

} // namespace

// The checks run in a fixed order and the first failure is the one returned: amount, payment,
// money available, then the length of the texts. The pots and soldeFonds in the frame must already
// be those of the chosen currency and fund, since nothing is recounted here.
DecisionDepense deciderDepense(const SaisieDepense &s, const CadreDepense &c)
{
    const Montant::Champ champ = lireMontantDepense(s.texteMontant, s.devise, c.decimales);
    if (!champ.ok())
        return refus(champ.refus);
    const Montant lu = *champ.montant;
    const double montant = lu.valeur();
    if (const std::optional<QString> e = s.paiement.erreur())
        return refus(*e);
    const qint64 unites = lu.unites();
    const QString devise = s.devise;
    auto texteUnites = [&](qint64 u) { return Montant(u, devise, c.decimales).texte(); };

    Json details = s.paiement.details();
    // Written after the payment's own details, so these keys win if a name is shared.
    details["motif"] = u8(s.motif);
    details["note"] = u8(s.note.trimmed());
    QString donateur;
    Json bailleur;
    if (!s.fondsId) {
        const Caisse pot = c.pots.valeur(devise);
        // Tested before the split, because the figures of such a pot cannot be relied on to say
        // what is missing.
        if (pot.depasse)
            return refus(texteDepasse(devise, c.decimales), QStringLiteral("Fonds insuffisant"));
        // Overspent pots enter the split as 0, as in disponibleGroupe, so the refusal matches the
        // figure displayed.
        const ImputationDepense part = avec::imputerDepense(
            std::max<qint64>(0, pot.amendesDisponibles()), unites, std::max<qint64>(0, pot.solidariteDisponible()));
        if (part.manque > 0)
            return refus(QStringLiteral("Il manque ") + texteUnites(part.manque)
                    + QStringLiteral(". Les dépenses ne sont jamais prises sur les intérêts : le groupe doit décider."),
                QStringLiteral("Fonds insuffisant"));
        details["sur_amendes"] = credits::_n(part.surAmendes, c.decimales);
        details["sur_solidarite"] = credits::_n(part.surSolidarite, c.decimales);
    } else {
        // An expense equal to the balance is accepted. A negative balance is shown as 0 in the
        // refusal.
        if (c.soldeFonds < unites)
            return refus(QStringLiteral("Fonds du bailleur insuffisant : ")
                + texteUnites(std::max<qint64>(0, c.soldeFonds)) + QStringLiteral(" disponibles."));
        for (const Json &b : c.bailleurs)
            if (json::valeurTexte(b, "fonds_id") == *s.fondsId) {
                bailleur = b;
                break;
            }
        donateur = json::valeurTexte(bailleur, "nom");
        details["bailleur_id"] = bailleur.is_object() ? json::champ(bailleur, "id") : Json();
        details["finance_par"] = u8(donateur);
        // The group's pots bear nothing when a donor fund pays.
        details["sur_amendes"] = 0;
        details["sur_solidarite"] = 0;
    }

    Json r = Json::object();
    r["id"] = u8(horsligne::nouvelId());
    r["organisation_id"] = json::champ(c.org, "id");
    r["membre_id"] = nullptr;
    // The key is absent, not null, when the expense is made outside a meeting.
    if (c.reunionId)
        r["reunion_id"] = u8(*c.reunionId);
    r["type"] = "depense";
    r["devise_code"] = u8(devise);
    r["montant"] = montant;
    if (s.fondsId)
        r["fonds_id"] = u8(*s.fondsId);
    const Json champs = s.paiement.champs();
    // The payment's columns go in before the author, details and date, which therefore keep the
    // last word on their keys.
    for (auto it = champs.begin(); it != champs.end(); ++it)
        r[it.key()] = it.value();
    r["cree_par"] = u8(c.utilisateur);
    r["details"] = std::move(details);
    r["date_mouvement"] = u8(credits::jour(c.aujourdhui));
    // A text the server would refuse is said now, the form kept.
    if (std::optional<QString> e = bornes_textes::refusLigne(r))
        return refus(*e);

    DecisionDepense d;
    d.montant = montant;
    d.libelleSeuil = s.fondsId ? s.motif + QStringLiteral(" · ") + donateur : libelleDepense(r);
    d.messageSucces = s.fondsId ? QStringLiteral("Dépense enregistrée sur le fonds de ") + donateur + QLatin1Char('.')
                                : QStringLiteral("Dépense enregistrée.");
    // Moved last: the text check and libelleDepense read the row before it is given away.
    d.ligne = std::move(r);
    return d;
}

} // namespace caisse
