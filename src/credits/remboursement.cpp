/*
 * Carries a loan repayment from the amount typed to the movement rows and the receipt. The loan's
 * state gives what is owed; the typed amount is read into minor units, split into capital,
 * interest, fees, late interest and penalty, and that split feeds the preview, the rows and the
 * receipt alike. Amounts stay whole minor units until a row is written or a sentence is formatted.
 * With a schedule, the split follows the instalments; without one, it follows the chosen priority.
 */
#include "credits/remboursement.h"

#include "credits/echeancier_ui.h"
#include "engine/credits.h"
#include "engine/echeancier_credit.h"

namespace remboursement {

namespace {

QString f(const EtatCredit &e, qint64 u)
{
    return credits::fmtd(e.normal(u), e.decimales) + u' ' + json::texte(e.credit, "devise_code");
}

} // namespace

// On a declining-balance schedule, interest of instalments not yet due is dropped when the loan is
// paid off early: with 50000 of capital, 3000 of interest left and 1000 of it due, the result is
// 51000, not 53000. Fees, late interest and penalty stay owed in full. Other loans owe their whole
// remainder.
qint64 soldeAnticipe(const EtatCredit &etat)
{
    if (etat.echeancier && etat.exigible && echeancier_credit::methodeEcheancier(etat.credit) == u"degressif")
        return etat.reste.capital + etat.exigible->interet + etat.reste.frais + etat.reste.interetRetard
            + etat.reste.penalite;
    return etat.reste.total();
}

// Gives the amount in the form a user would type it, with a decimal comma: 12550 with 2 decimals
// gives "125,50".
QString saisie(qint64 montant, int decimales)
{
    return QString::fromStdString(credits::texteFixe(credits::_n(montant, decimales), decimales)).replace(u'.', u',');
}

QString saisieInitiale(const Saisie &s)
{
    if (s.anticipe)
        return saisie(soldeAnticipe(s.etat), s.etat.decimales);
    if (s.avecEcheancier()) {
        const qint64 du = s.etat.exigible->total();
        // Nothing due leaves the field empty rather than proposing a 0 that could not be
        // confirmed.
        return du >= 1 ? saisie(du, s.etat.decimales) : QString();
    }
    return {};
}

// The chosen priority has no effect on a loan with a schedule. Whatever exceeds the debt comes
// back as surplus, which vue uses to refuse the amount.
Imputation repartir(const Saisie &s, qint64 montant)
{
    if (s.avecEcheancier())
        return echeancier_credit::imputerEcheances(s.etat.reste, *s.etat.exigible, montant);
    return avec::imputer(s.etat.reste, montant, s.priorite);
}

std::optional<QString> fondsDuCredit(const Json &credit, Lignes mouvements)
{
    const std::string id = u8(json::valeurTexte(credit, "id"));
    std::optional<QString> fonds;
    for (const Valeur m : mouvements) {
        if (json::vue(m, "type") != "decaissement_credit" || json::vue(m, "credit_id") != id)
            continue;
        const QString f = json::texte(m, "fonds_id");
        // The loop goes on after a match, so with several disbursements of the loan the last one
        // naming a fund wins. Disbursements without a fund do not erase it.
        if (!f.isEmpty())
            fonds = f;
    }
    return fonds;
}

// Writes one row per share above zero, all with the same details and date. ids is called once for
// each row written, so skipped shares use up no id. The surplus gets no row: the caller must have
// refused it beforehand.
Json lignesPaiement(const Saisie &s, const Imputation &imp, const std::optional<QString> &fondsId, const Contexte &c,
    const std::function<QString()> &ids)
{
    const Json &credit = s.etat.credit;
    Json details = c.detailsPaiement.is_object() ? c.detailsPaiement : Json::object();
    // Records the rule that really made the split, so a loan with a schedule notes that instead of
    // the priority held in s.
    details["priorite"] = s.avecEcheancier() ? "echeancier" : s.priorite == Priorite::capital ? "capital" : "interet";
    if (s.anticipe)
        details["anticipe"] = true;
    Json lignes = Json::array();
    const auto ajoute = [&](const char *type, qint64 montant) {
        if (montant <= 0)
            return;
        Json m = Json::object();
        m["id"] = u8(ids());
        m["organisation_id"] = u8(c.orgId);
        m["membre_id"] = json::champ(credit, "membre_id");
        m["credit_id"] = json::champ(credit, "id");
        // Only returned capital goes back to the fund that lent it; interest, fees and penalties
        // carry no fund.
        if (fondsId && std::string_view(type) == "remboursement_capital")
            m["fonds_id"] = u8(*fondsId);
        if (c.champsPaiement.is_object() && c.champsPaiement.contains("caisse_id"))
            m["caisse_id"] = c.champsPaiement["caisse_id"];
        m["type"] = type;
        m["devise_code"] = json::champ(credit, "devise_code");
        // Rows hold amounts in currency units, so the minor units are converted here and not
        // earlier.
        m["montant"] = s.etat.normal(montant);
        m["cree_par"] = u8(c.utilisateur);
        m["details"] = details;
        m["date_mouvement"] = u8(credits::jour(c.aujourdhui));
        lignes.push_back(std::move(m));
    };
    // The order matters beyond display: recuRemboursement takes its number from the first row, so
    // the capital row gives it whenever some capital is paid.
    ajoute("remboursement_capital", imp.paye.capital);
    ajoute("remboursement_interet", imp.paye.interet);
    ajoute("frais_credit", imp.paye.frais);
    ajoute("interet_retard", imp.paye.interetRetard);
    ajoute("penalite", imp.paye.penalite);
    return lignes;
}

// Without a schedule the split already knows what is left. With one, the payment can change what
// the instalments still owe, so the rows are built as for a real payment, added to a copy of the
// loan's movements, and the state is computed again from them. The rows are used for this count
// only and are not returned.
Soldes restantApres(const Saisie &s, const Imputation &imp, Lignes mouvementsDuCredit, const QDateTime &maintenant)
{
    if (!s.avecEcheancier())
        return imp.reste;
    Json mv = Json::array();
    for (const Valeur m : mouvementsDuCredit)
        mv.push_back(m.enJson());
    Contexte c;
    c.aujourdhui = maintenant.date();
    int n = 0;
    // These ids only need to differ from one another within this calculation: "apres-1", "apres-2"
    // and so on.
    const Json lignes = lignesPaiement(s, imp, std::nullopt, c, [&n]() { return QStringLiteral("apres-%1").arg(++n); });
    for (const Json &l : lignes)
        mv.push_back(l);
    return credits::etatCredit(s.etat.credit.partage(), Lignes(mv), s.etat.decimales, maintenant).reste;
}

MontantLu lireMontant(const Saisie &s, const QString &texte)
{
    const Montant::Saisie lu = Montant::saisir(texte, json::texte(s.etat.credit, "devise_code"), s.etat.decimales);
    MontantLu r;
    // Only an amount too large or too fine brings its reason; any other unreadable text leaves the
    // result at its defaults.
    if (lu.refus == Montant::Refus::TropGrand || lu.refus == Montant::Refus::TropFin)
        r.refus = lu.raison;
    else if (lu.montant)
        r.unites = lu.montant->unites();
    return r;
}

Vue vue(const Saisie &s, const QString &texteMontant, Lignes mouvementsDuCredit, const QDateTime &maintenant)
{
    const EtatCredit &e = s.etat;
    Vue v;
    v.titre = s.anticipe ? QStringLiteral("Remboursement anticipé") : QStringLiteral("Remboursement");
    v.reste = QStringLiteral("Reste à payer : ") + f(e, e.reste.total());
    if (s.avecEcheancier()) {
        v.aPayer = QStringLiteral("À payer maintenant (échéances échues et en cours) : ") + f(e, e.exigible->total());
        // Shown only when paying everything today costs less than the full remainder, that is when
        // some future interest would be dropped.
        if (soldeAnticipe(e) < e.reste.total())
            v.pourSolder = QStringLiteral("Pour tout solder aujourd'hui : ") + f(e, soldeAnticipe(e));
        v.ordre = QStringLiteral(
            "Ordre : frais et intérêts échus, capital échu, intérêt de retard, pénalités, puis capital à venir.");
    }
    v.libelleMontant = QStringLiteral("Montant reçu (") + json::texte(e.credit, "devise_code") + u')';
    // "Valider" stays grey on a typed amount that pays nothing: it says why,
    // as every money field does. An empty field says nothing yet.
    if (std::optional<QString> refus =
            Montant::refusChamp(texteMontant, json::texte(e.credit, "devise_code"), e.decimales, QString())) {
        if (!refus->isEmpty())
            v.depassement = std::move(refus);
        // Returns before any split, so the figures below are worked out only for an amount that
        // was accepted.
        return v;
    }
    const qint64 montant = lireMontant(s, texteMontant).unites;
    const Imputation imp = repartir(s, montant);
    // With 10000 owed and 12000 typed, the message names the 2000 in excess and no split is shown.
    if (imp.surplus > 0) {
        v.depassement = QStringLiteral("Ce montant dépasse ce qui est dû de ") + f(e, imp.surplus) + u'.';
    } else if (montant > 0) {
        v.repartition << QStringLiteral("Ce paiement sera réparti ainsi :");
        for (const auto &[libelle, u] : {std::pair{"Frais", imp.paye.frais}, std::pair{"Intérêt", imp.paye.interet},
                 std::pair{"Capital", imp.paye.capital}, std::pair{"Intérêt de retard", imp.paye.interetRetard},
                 std::pair{"Pénalité", imp.paye.penalite}})
            if (u > 0)
                v.repartition << QString::fromUtf8(libelle) + QStringLiteral(" : ") + f(e, u);
        // Uses the recalculated remainder rather than a subtraction, so "soldé" agrees with the
        // state the loan will have once the rows count.
        const Soldes apres = restantApres(s, imp, mouvementsDuCredit, maintenant);
        v.solde = apres.total() == 0;
        v.resultat =
            v.solde ? QStringLiteral("Le crédit sera soldé.") : QStringLiteral("Il restera : ") + f(e, apres.total());
    }
    // At least one minor unit and no surplus: lignesPaiement would write no row for 0 and would
    // drop an excess.
    v.valider = montant >= 1 && imp.surplus == 0;
    return v;
}

// s must hold the state from before the payment, since the "before" line is read from it, while
// apres supplies the lines after it.
recu::ParamsRecu recuRemboursement(const Saisie &s, const Json &org, const Json &membre, const Json &lignes,
    const Imputation &imp, const Soldes &apres, const std::optional<QString> &moyen)
{
    const EtatCredit &e = s.etat;
    QList<LigneDoc> op;
    // The total is the sum of the shares paid, so the "dont" lines below always add up to it;
    // shares of zero are left out.
    op << LigneDoc{QStringLiteral("Montant reçu"), f(e, imp.paye.total()), true};
    for (const auto &[libelle, u] :
        {std::pair{"dont capital", imp.paye.capital}, std::pair{"dont intérêt", imp.paye.interet},
            std::pair{"dont frais", imp.paye.frais}, std::pair{"dont intérêt de retard", imp.paye.interetRetard},
            std::pair{"dont pénalité", imp.paye.penalite}})
        if (u > 0)
            op << LigneDoc{QString::fromUtf8(libelle), f(e, u)};
    if (moyen)
        op << LigneDoc{QStringLiteral("Moyen de paiement"), *moyen};
    op << LigneDoc{QStringLiteral("Crédit du"), credits::dateFr(json::champ(e.credit, "date_octroi"))};
    QList<LigneDoc> apresL;
    if (apres.total() > 0)
        apresL << LigneDoc{QStringLiteral("Reste à payer"), f(e, apres.total()), true}
               << LigneDoc{QStringLiteral("Échéance"), credits::dateFr(json::champ(e.credit, "echeance"))};
    else
        apresL << LigneDoc{
            QStringLiteral("Crédit soldé"), QStringLiteral("0 ") + json::texte(e.credit, "devise_code"), true};
    recu::ParamsRecu p;
    p.orgId = json::valeurTexte(org, "id");
    p.orgNom = json::texte(org, "nom");
    p.membre = membre;
    // Without rows there is nothing to number the receipt from, so the number stays empty.
    p.numero = lignes.is_array() && !lignes.empty() ? recu::numeroCourt(json::valeurTexte(lignes[0], "id")) : QString();
    p.titre = s.anticipe ? QStringLiteral("Reçu de remboursement anticipé") : QStringLiteral("Reçu de remboursement");
    p.type = QStringLiteral("remboursement");
    p.operation = op;
    p.avant = {LigneDoc{QStringLiteral("Reste à payer"), f(e, e.reste.total())}};
    p.apres = apresL;
    p.personne = echeancier_ui::motMembre(org);
    return p;
}

} // namespace remboursement
