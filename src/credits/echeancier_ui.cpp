/*
 * Works out the repayment schedule a user is preparing for a loan, and turns a stored loan into a
 * contract document. The settings object regenerates its own lines through the schedule engine; in
 * mode "montants" it first derives instalment totals, rounds them and keeps them under a key, so
 * that later redraws reuse them. The free functions keep no state: they round totals, step dates,
 * extend a schedule, and choose defaults and wording from the organisation's type code. The
 * contract builder reads JSON rows, computes in integer minor units and converts to text only when
 * it fills the document's blocks.
 */
#include "credits/echeancier_ui.h"

#include "credits/credits.h"
#include "engine/credits.h"
#include "engine/regles.h"

#include <cmath>

void ReglageEch::generer(qint64 capital, int decimales, std::optional<qint64> interetTotal, double tauxPeriode)
{
    if (mode == u"classique" || modifie)
        return;
    // The deferral is passed on for these three modes only, so a value left in differe from an
    // earlier choice of mode has no effect on the others.
    const bool avecDiffere = mode == u"constant" || mode == u"degressif" || mode == u"degressif_marque";
    const bool montants = mode == u"montants";
    if (montants) {
        // Without an interest total the key is capital - 1, which no total of 0 or more can
        // produce for the same capital. With capital 100000 the key is 99999; once a total of 0 is
        // known it becomes 100000, differs, and the totals are proposed again. While the total is
        // unknown, a changed key alone does not replace the totals.
        const qint64 cle = interetTotal ? capital + *interetTotal : capital - 1;
        const bool proposer = !totaux || totaux->size() != n || (interetTotal && cle != cleTotaux);
        if (proposer) {
            QList<qint64> proposes;
            // The proposal is made without options, so neither the deferral nor the fees enter the
            // proposed totals: each is capital plus interest of a "degressif_marque" line.
            for (const LigneEch &l : echeancier_credit::genererLignes(capital, frequence, interetTotal, methode,
                     QStringLiteral("degressif_marque"), n, tauxPeriode, premiere))
                proposes.append(l.capital + l.interet);
            totaux = echeancier_ui::totauxArrondis(proposes, decimales);
            cleTotaux = cle;
        }
    }
    echeancier_credit::OptionsGeneration options;
    options.differe = avecDiffere ? differe : 0;
    // Fees reach the lines only when they are due with the first instalment; otherwise the
    // generator is given 0.
    options.fraisPremiere = fraisQuand == u"premiere" ? frais : 0;
    if (montants)
        options.totaux = totaux;
    lignes = echeancier_credit::genererLignes(
        capital, frequence, interetTotal, methode, mode, n, tauxPeriode, premiere, options);
}

ReglageEch ReglageEch::parDefaut(const Json &organisation, const QDate &octroi)
{
    ReglageEch r;
    // Only mode and method depend on the type; the other settings keep the values given at their
    // declaration.
    if (regles::typeCodeDe(organisation) == u"credit_prive") {
        r.mode = QStringLiteral("constant");
        r.methode = QStringLiteral("fixe");
    }
    r.premiere = echeancier_ui::unMoisApres(octroi);
    return r;
}

namespace echeancier_ui {

QList<qint64> totauxArrondis(const QList<qint64> &totaux, int decimales)
{
    // 10^18 is the largest power of ten a qint64 holds, hence the limit of 18. With 0 decimals the
    // unit is 1 and the totals come out as they went in.
    if (totaux.size() < 2 || decimales < 0 || decimales > 18)
        return totaux;
    qint64 u = 1;
    for (int i = 0; i < decimales; ++i)
        u *= 10;
    QList<qint64> r;
    qint64 somme = 0, sommeArrondie = 0;
    for (qsizetype i = 0; i < totaux.size(); ++i) {
        somme += totaux[i];
        // The last total is counted in somme but not rounded: it is replaced below by whatever the
        // rounded ones leave, so the overall sum stays exact.
        if (i + 1 == totaux.size())
            break;
        // Nearest multiple of u, halves away from zero, in integers.
        const qint64 t = totaux[i];
        const qint64 q = t / u, reste = t % u;
        qint64 arrondi = q;
        // With 2 decimals u is 100: 1250 gives q 12 and reste 50, and 2 × 50 reaches 100, so it
        // becomes 1300; 1249 becomes 1200. The remainder has the sign of t, hence std::abs and the
        // signed step.
        if (2 * std::abs(reste) >= u)
            arrondi += t < 0 ? -1 : 1;
        r.append(arrondi * u);
        sommeArrondie += arrondi * u;
    }
    const qint64 reste = somme - sommeArrondie;
    // 3367, 3367, 3366 become 3400, 3400 and a rest of 3300, which is kept. 3333, 3333, 3334
    // become 3300, 3300 and a rest of 3400, above the last rounded total, so the original list is
    // returned.
    if (reste <= 0 || reste > r.last())
        return totaux;
    r.append(reste);
    return r;
}

QDate unMoisApres(const QDate &jour)
{
    if (!jour.isValid())
        return jour;
    // Counting days from the first of the next month is what carries 31 January into March;
    // QDate::addMonths would stop at the end of February instead. December is handled apart
    // because month 13 is not a valid date.
    const QDate debut = jour.month() == 12 ? QDate(jour.year() + 1, 1, 1) : QDate(jour.year(), jour.month() + 1, 1);
    return debut.addDays(jour.day() - 1);
}

bool echeanciersActifs(const Json &organisation, const Json &cfg)
{
    // Only a real boolean overrides the type's default; a value of another JSON type is ignored.
    if (const Json *e = json::trouver(cfg, "echeanciers"); e && e->is_boolean())
        return e->get<bool>();
    const QString type = regles::typeCodeDe(organisation);
    return type == u"cooperative" || type == u"microfinance" || type == u"credit_prive" || type == u"libre";
}

bool interetsSeulsPermis(const Json &organisation)
{
    const QString type = regles::typeCodeDe(organisation);
    return type == u"credit_prive" || type == u"libre" || type == u"microfinance";
}

QString motMembre(const Json &organisation, const OptionsMot &options)
{
    const bool debiteur = regles::typeCodeDe(organisation) == u"credit_prive";
    QString mot = debiteur ? QStringLiteral("débiteur") : QStringLiteral("membre");
    if (options.pluriel)
        mot += u's';
    // Indexing the first character is valid because mot is one of two non-empty words.
    if (options.majuscule)
        mot[0] = mot[0].toUpper();
    return mot;
}

QList<LigneEch> renouvelerLignes(const QList<LigneEch> &lignes, int n, const QString &frequence)
{
    if (lignes.isEmpty() || n < 1)
        return lignes;
    QList<LigneEch> r = lignes;
    // Copied before the line in r loses its capital, since the loop still needs that capital for
    // the final new line.
    const LigneEch derniere = lignes.last();
    r.last() = derniere.avec({.capital = 0});
    for (int i = 1; i <= n; ++i) {
        LigneEch l;
        l.n = derniere.n + i;
        // Each date is counted i periods from the old last day, not from the new line before it.
        l.date = echeancier_credit::dateEcheance(derniere.date, frequence, i);
        l.interet = derniere.interet;
        l.frais = 0;
        l.capital = i == n ? derniere.capital : 0;
        r.append(l);
    }
    return r;
}

DocNuvra contratPret(const Json &cfg, const Json &pret, int decimales, const Json &membre, const Json &organisation)
{
    namespace ec = echeancier_credit;
    const QString devise = json::texte(pret, "devise_code");
    const Json ech = json::carte(pret, "echeancier");
    const Json garantie = json::carte(pret, "garantie");
    const Json creancier = json::carte(cfg, "creancier");
    const QList<LigneEch> lignes = ec::lignesOuUnique(pret, decimales);
    const qint64 capital = credits::_u(json::nombre(pret, "capital"), decimales);
    // The remaining capital starts from the loan row's own capital, not from the sum of the lines.
    const QList<qint64> restants = ec::capitalRestantApres(lignes, capital);
    qint64 interets = 0, fraisLignes = 0;
    for (const LigneEch &l : lignes) {
        interets += l.interet;
        fraisLignes += l.frais;
    }
    // Fees stored under garantie are kept apart from those carried by the lines, because only the
    // latter count in the total to repay.
    const qint64 fraisRemise = credits::_u(json::nombre(garantie, "frais_decaissement"), decimales);
    const bool prive = regles::typeCodeDe(organisation) == u"credit_prive";
    const auto f = [decimales](qint64 u) { return credits::fmtd(credits::_n(u, decimales), decimales); };
    const auto fd = [&](qint64 u) { return f(u) + u' ' + devise; };

    BlocDoc parties{.titre = QStringLiteral("Les parties")};
    // The organisation's name is used only when the creditor settings have no "nom" key.
    QString preteur =
        json::trouver(creancier, "nom") ? json::texte(creancier, "nom") : json::texte(organisation, "nom");
    if (const QString statut = json::texte(creancier, "statut"); !statut.isEmpty())
        preteur += QStringLiteral(" (") + statut + u')';
    parties.lignes << LigneDoc{prive ? QStringLiteral("Créancier") : QStringLiteral("Prêteur"), preteur};
    if (const QString t = json::texte(creancier, "telephone"); !t.isEmpty())
        parties.lignes << LigneDoc{QStringLiteral("Contact du créancier"), t};
    parties.lignes << LigneDoc{
        prive ? QStringLiteral("Débiteur") : QStringLiteral("Emprunteur"), json::texte(membre, "nom_complet"), true};
    for (const auto &[cle, libelle] : {std::pair{"telephone", "Téléphone"},
             std::pair{"piece_identite", "Pièce d'identité"}, std::pair{"domicile", "Adresse"}})
        if (const QString v = json::texte(membre, cle); !v.isEmpty())
            parties.lignes << LigneDoc{QString::fromUtf8(libelle), v};

    BlocDoc conditions{.titre = QStringLiteral("Conditions")};
    conditions.lignes << LigneDoc{QStringLiteral("Capital prêté"), fd(capital), true};
    const QString unite = json::texte(ech, "taux_unite");
    QString taux;
    // The rate as typed is shown, with its equivalent per instalment, only when both the number
    // and its unit are stored; otherwise the loan's rate stands alone.
    if (json::commeNombre(json::champ(ech, "taux_saisi")) && !unite.isEmpty())
        taux = regles::fmtTaux(json::nombre(ech, "taux_saisi")) + QStringLiteral(" % ")
            + ec::libelle(ec::unitesTaux(), unite) + QStringLiteral(" (soit ")
            + regles::fmtTaux(json::nombre(pret, "taux")) + QStringLiteral(" % par échéance)");
    else
        taux = credits::tauxBrut(json::champ(pret, "taux")) + QStringLiteral(" %");
    conditions.lignes << LigneDoc{QStringLiteral("Taux d'intérêt"), taux};
    const QString methode = json::texte(ech, "methode_interet");
    conditions.lignes << LigneDoc{QStringLiteral("Calcul des intérêts"),
        libelleDe(ec::methodes(), methode, QStringLiteral("Intérêt fixe sur le capital"))};
    conditions.lignes << LigneDoc{QStringLiteral("Modalité"), ec::libelleModeEch(ech)};
    conditions.lignes << LigneDoc{QStringLiteral("Nombre d'échéances"),
        QString::number(lignes.size()) + QStringLiteral(" · ")
            + ec::libelle(ec::frequences(), json::texte(ech, "frequence"))};
    conditions.lignes << LigneDoc{
        QStringLiteral("Date de remise des fonds"), credits::dateFr(json::champ(pret, "date_octroi"))};
    // last() needs at least one line, so this relies on lignesOuUnique returning a non-empty list.
    conditions.lignes << LigneDoc{
        QStringLiteral("Échéance finale"), lignes.last().date.toString(QStringLiteral("dd/MM/yyyy"))};
    conditions.lignes << LigneDoc{QStringLiteral("Total des intérêts"), fd(interets)};
    if (fraisRemise + fraisLignes > 0)
        conditions.lignes << LigneDoc{QStringLiteral("Frais de dossier"), fd(fraisRemise + fraisLignes)};
    // With capital 100000, interest 10000, no line fees and 2000 under frais_decaissement, the
    // fees row shows 2000 but this total is 110000.
    conditions.lignes << LigneDoc{QStringLiteral("Total à rembourser"), fd(capital + interets + fraisLignes), true};
    if (const QString t = json::texte(garantie, "texte"); !t.isEmpty())
        conditions.lignes << LigneDoc{QStringLiteral("Garantie"), t};

    BlocDoc tableau{.titre = QStringLiteral("Tableau d'amortissement")};
    tableau.entetes = {QStringLiteral("N°"), QStringLiteral("Date"), QStringLiteral("Capital"),
        QStringLiteral("Intérêt"), QStringLiteral("Frais"), QStringLiteral("Total"), QStringLiteral("Capital restant")};
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        const LigneEch &l = lignes[i];
        // The cells must follow the order of entetes. Fees of 0 leave an empty cell, and value(i)
        // yields 0 rather than failing if restants is shorter than the lines.
        tableau.rangees << QStringList{QString::number(l.n), l.date.toString(QStringLiteral("dd/MM/yyyy")),
            f(l.capital), f(l.interet), l.frais > 0 ? f(l.frais) : QString(), f(l.capital + l.interet + l.frais),
            f(restants.value(i))};
    }

    BlocDoc retard{.titre = QStringLiteral("Retard de paiement")};
    retard.notes << credits::conditionsRetard(pret).replace(u'\n', QStringLiteral(" · "));

    BlocDoc clauses{.titre = QStringLiteral("Clauses")};
    // The early repayment clause depends on the stored method: any text other than "degressif", an
    // empty one included, gets the wording where the agreed interest stays due.
    clauses.notes
        << QStringLiteral("Les intérêts ne sont jamais ajoutés au capital : aucun intérêt composé n'est appliqué.")
        << QStringLiteral("Un remboursement partiel paie d'abord les frais et intérêts échus, puis le capital échu, "
                          "puis l'intérêt de retard et les pénalités ; le surplus réduit le capital à venir.")
        << (methode == u"degressif"
                   ? QStringLiteral("Remboursement anticipé : quand tout le capital est remboursé, seuls les intérêts "
                                    "des périodes commencées restent dus.")
                   : QStringLiteral("Remboursement anticipé possible à tout moment ; les intérêts prévus au contrat "
                                    "restent dus sauf accord écrit du créancier."))
        << QStringLiteral("Tout renouvellement ou report d'échéance doit être accepté par les deux parties et "
                          "enregistré : il n'y a jamais de reconduction automatique.")
        << QStringLiteral("Toute modification de ce tableau est justifiée et l'ancien tableau est conservé dans "
                          "l'historique.");
    if (prive)
        clauses.notes << QStringLiteral(
            "Le créancier prête ses propres fonds. Ce contrat ne vaut pas autorisation d'exercer "
            "une activité financière réglementée ; chaque partie vérifie les règles de son pays.");

    const QString trait(13, QChar(0x2026));
    BlocDoc signatures{.titre = QStringLiteral("Signatures")};
    // The signing date is the loan's grant date, so a contract produced again later still bears
    // the same day.
    signatures.lignes << LigneDoc{prive ? QStringLiteral("Le créancier") : QStringLiteral("Pour le prêteur"), trait}
                      << LigneDoc{prive ? QStringLiteral("Le débiteur (lu et approuvé)")
                                        : QStringLiteral("L'emprunteur (lu et approuvé)"),
                             trait}
                      << LigneDoc{QStringLiteral("Fait le"), credits::dateFr(json::champ(pret, "date_octroi"))};

    // Designated initialisers must follow the order in which DocNuvra declares its fields.
    return DocNuvra{
        .titre = QStringLiteral("Contrat de prêt"),
        .sousTitre = QStringLiteral("N° ") + recu::numeroCourt(json::valeurTexte(pret, "id")) + QStringLiteral(" · ")
            + credits::dateFr(json::champ(pret, "date_octroi")),
        .orgNom = json::texte(organisation, "nom"),
        .fichier = recu::nomFichier(QStringLiteral("Contrat de prêt - ") + json::texte(membre, "nom_complet")
            + QStringLiteral(" - ") + recu::datePourFichier()),
        .blocs = {parties, conditions, tableau, retard, clauses, signatures},
        .estRecu = false,
        .avecExcel = true,
        .personne = motMembre(organisation),
    };
}

} // namespace echeancier_ui
