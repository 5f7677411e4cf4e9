/*
 * Turns the typed fields and choices of a loan simulation into figures, for the page through
 * resultat and for the printable document through document. Both start again from the raw Saisie,
 * pass it through lire and compute a cost only when the entries are valid. The genre then picks
 * one of two paths: a single repayment worked out here, or a schedule asked from
 * bailleurs::echeancier and summed by totaux. Nothing is kept between calls, and the start day is
 * a parameter.
 */
#include "credits/simulateur.h"

#include "base/montant.h"
#include "base/nombres.h"
#include "engine/credits.h"

#include <cmath>

namespace {

// The card's and the document's date: jj/mm/aaaa.
QString dateSimulation(const QDate &d)
{
    return credits::dateFr(credits::jour(d));
}

// The page's rows, the document's rows and totaux all take an instalment's amount from here, so
// the total paid adds the very figures the rows are formatted from.
double aPayer(const bailleurs::Echeance &e)
{
    return bailleurs::_arr(e.capital + e.interet);
}

// Shared by lire and lectureDuree, so the number kept and the refusal shown follow the same
// bounds. messageInvalide repeats the 1 to 120 in its sentence and has to follow a change made
// here.
nombres::Regle regleDuree()
{
    return {.min = 1, .max = 120, .entier = true, .unite = QStringLiteral("mois")};
}

} // namespace

namespace simulateur {

SimulationGroupe simulerGroupe(int mois, const QDate &debut, double montant, double taux)
{
    // The inner / 100 turns the percentage into a fraction; the × 100 and / 100 around std::round
    // keep two decimals. For 1234.56 at 2.5 %, 30.864 becomes 30.86.
    const double interet = std::round(montant * taux / 100 * 100) / 100;
    // Filled by position: the second interet lands in retardParPeriode. Swapping two of the double
    // fields in SimulationGroupe would still compile and exchange their values.
    return {montant, interet, interet, bailleurs::ajouterMois(debut, mois)};
}

QList<bailleurs::Echeance> simulerEcheances(
    int mois, const QString &periodicite, const QString &mode, const QDate &debut, double montant, double taux)
{
    // bailleurs::echeancier takes a convention, so the inputs are put in that shape: amount and
    // start day at the top level, the other terms under "conditions".
    const Json convention = {
        {"nature", "pret"},
        {"montant", montant},
        {"date_octroi", u8(credits::jour(debut))},
        {"conditions", {{"taux", taux}, {"duree_mois", mois}, {"periodicite", u8(periodicite)}, {"mode", u8(mode)}}},
    };
    return bailleurs::echeancier(convention);
}

// Reads the text with the same arguments as lire. The two calls must change together, or a field
// could show a refusal while its amount is still counted.
QString lectureMontant(const QString &texte)
{
    return nombres::refusNomme(QStringLiteral("Montant du crédit"),
        Montant::lireChamp(texte, QString(), decimalesSimulation, QString()).refus);
}

QString lectureTaux(const QString &texte)
{
    return nombres::refusNomme(
        QStringLiteral("Taux d'intérêt"), nombres::lireChamp(texte, {.unite = QStringLiteral("%")}).refus);
}

QString lectureDuree(const QString &texte)
{
    return nombres::refusNomme(QStringLiteral("Durée"), nombres::lireChamp(texte, regleDuree()).refus);
}

Entrees lire(const Saisie &saisie)
{
    Entrees e;
    const Montant::Champ m = Montant::lireChamp(saisie.montant, QString(), decimalesSimulation, QString());
    if (m.montant)
        e.montant = m.montant->valeur();
    // An empty rate is a loan without interest.
    const nombres::Champ t = nombres::lireChamp(saisie.taux, {.unite = QStringLiteral("%")});
    // A refused rate also falls back to 0, but its refusal is picked up below and keeps valide
    // false, so no cost is computed from that 0.
    e.taux = t.valeur.value_or(0.0);
    const nombres::Champ d = nombres::lireChamp(saisie.duree, regleDuree());
    if (d.valeur)
        e.mois = int(*d.valeur);
    // The list follows the order of the fields and the first refusal stays: with both the amount
    // and the duration refused, only the amount's sentence is kept.
    for (const QString &r : {lectureMontant(saisie.montant), lectureTaux(saisie.taux), lectureDuree(saisie.duree)})
        if (e.refus.isEmpty())
            e.refus = r;
    // An empty amount or duration gives no refusal and leaves its number at 0, so the two values
    // have to be tested as well.
    e.valide = e.refus.isEmpty() && e.montant > 0 && e.mois >= 1;
    return e;
}

QString messageInvalide()
{
    return QStringLiteral("Entre le montant et la durée (1 à 120 mois).");
}

Totaux totaux(const QList<bailleurs::Echeance> &echeances, double montant)
{
    Totaux t;
    for (const bailleurs::Echeance &e : echeances) {
        t.interets += e.interet;
        t.paye += aPayer(e);
    }
    // The interest as a share of the amount: 20 on 1000 gives "2,0 % du montant". The test on
    // montant avoids a division by zero.
    t.cout = credits::fmtd(montant > 0 ? t.interets * 100 / montant : 0, 1) + QStringLiteral(" % du montant");
    return t;
}

QString argent(double valeur, const QString &devise)
{
    const QString t = credits::fmtd(credits::sansResidu(valeur), 2);
    return devise.isEmpty() ? t : t + u' ' + devise;
}

QString libelleMontant(const QString &devise)
{
    return devise.isEmpty() ? QStringLiteral("Montant du crédit")
                            : QStringLiteral("Montant du crédit (") + devise + u')';
}

Resultat resultat(const Saisie &saisie, const QString &devise, const QDate &aujourdhui)
{
    Resultat r;
    const Entrees e = lire(saisie);
    // The empty Resultat says only that nothing could be computed. It has no field for the reason,
    // which lire and the lecture functions give.
    if (!e.valide)
        return r;
    r.valide = true;
    // Any genre other than "echeances" takes the group rule, an empty or unknown one included.
    // document makes the same test, and the two must agree.
    if (saisie.genre != QLatin1String("echeances")) {
        const SimulationGroupe g = simulerGroupe(e.mois, aujourdhui, e.montant, e.taux);
        r.lignes = {{QStringLiteral("Intérêt"), argent(g.interetGroupe, devise)},
            {QStringLiteral("Total à rembourser"), argent(g.montantCredit + g.interetGroupe, devise), true},
            {QStringLiteral("Échéance"), dateSimulation(g.dateRemboursement)}};
        r.note = QStringLiteral("En cas de retard, le règlement du groupe peut ajouter un intérêt de retard (environ ")
            + argent(g.retardParPeriode, devise) + QStringLiteral(" par période) et une pénalité.");
        return r;
    }
    const QList<bailleurs::Echeance> liste =
        simulerEcheances(e.mois, saisie.periodicite, saisie.mode, aujourdhui, e.montant, e.taux);
    const Totaux t = totaux(liste, e.montant);
    r.nombreEcheances = int(liste.size());
    r.lignes.append({QStringLiteral("Nombre d'échéances"), QString::number(liste.size())});
    // first() must not be called on an empty list, so an empty schedule goes without this line
    // while the totals still appear.
    if (!liste.isEmpty())
        r.lignes.append({QStringLiteral("Première échéance"),
            dateSimulation(liste.first().date) + QStringLiteral(" · ") + argent(aPayer(liste.first()), devise)});
    r.lignes.append({QStringLiteral("Total des intérêts"), argent(t.interets, devise)});
    r.lignes.append({QStringLiteral("Total payé"), argent(t.paye, devise), true});
    r.lignes.append({QStringLiteral("Coût du crédit"), t.cout});
    // Only the rows are cut at rangeesEcran; the totals above cover the whole schedule. With 30
    // instalments, 24 rows are listed and suite announces the 6 others.
    for (qsizetype i = 0; i < liste.size() && i < rangeesEcran; ++i)
        r.rangees.append({liste[i].numero, dateSimulation(liste[i].date), credits::fmtd(aPayer(liste[i]), 2)});
    if (liste.size() > rangeesEcran)
        r.suite = QStringLiteral("… et ") + QString::number(liste.size() - rangeesEcran)
            + QStringLiteral(" autres échéances (voir le PDF).");
    return r;
}

// Invalid entries do not stop the document: the request block and the closing note are still
// written, with 0 for a number that did not read.
DocNuvra document(const Json &org, const Saisie &saisie, const QDate &aujourdhui)
{
    const Entrees e = lire(saisie);
    const QString devise = json::texte(org, "devise_reference");
    const QString nom = json::texte(org, "nom");
    const bool groupe = saisie.genre != QLatin1String("echeances");
    QList<BlocDoc> blocs;
    blocs.append({QStringLiteral("Demande"),
        {{QStringLiteral("Montant"), argent(e.montant, devise), true},
            {QStringLiteral("Durée"), QString::number(e.mois) + QStringLiteral(" mois")}}});
    if (groupe && e.valide) {
        const SimulationGroupe g = simulerGroupe(e.mois, aujourdhui, e.montant, e.taux);
        blocs.append({QStringLiteral("Résultat"),
            {{QStringLiteral("Intérêt (") + credits::fmtd(e.taux, 2) + QStringLiteral(" %)"),
                 argent(g.interetGroupe, devise)},
                {QStringLiteral("Total à rembourser"), argent(g.montantCredit + g.interetGroupe, devise), true},
                {QStringLiteral("Échéance"), dateSimulation(g.dateRemboursement)}}});
    }
    // Left empty for the group rule and for invalid entries, so the isEmpty test below is enough
    // to decide on the schedule block. Unlike the page, the document lists each instalment.
    const QList<bailleurs::Echeance> liste = !groupe && e.valide
        ? simulerEcheances(e.mois, saisie.periodicite, saisie.mode, aujourdhui, e.montant, e.taux)
        : QList<bailleurs::Echeance>();
    if (!liste.isEmpty()) {
        const Totaux t = totaux(liste, e.montant);
        // The five column titles and the five cells appended per row below go together by
        // position; a column added to one needs its match in the other.
        BlocDoc b{QStringLiteral("Échéancier"),
            {{QStringLiteral("Total des intérêts"), argent(t.interets, devise)},
                {QStringLiteral("Total payé"), argent(t.paye, devise), true}},
            {QStringLiteral("N°"), QStringLiteral("Date"), QStringLiteral("Capital"), QStringLiteral("Intérêt"),
                QStringLiteral("À payer")}};
        for (const bailleurs::Echeance &x : liste)
            b.rangees.append({QString::number(x.numero), dateSimulation(x.date), credits::fmtd(x.capital, 2),
                credits::fmtd(x.interet, 2), credits::fmtd(aPayer(x), 2)});
        blocs.append(b);
    }
    BlocDoc fin;
    fin.notes = {QStringLiteral("Simulation indicative. Les conditions réelles sont celles du règlement du groupe "
                                "ou du contrat du prêteur.")};
    blocs.append(fin);
    return DocNuvra{
        .titre = QStringLiteral("Simulation de crédit"),
        .sousTitre = groupe
            ? QStringLiteral("Règle du groupe : intérêt fixe payé une fois")
            : QStringLiteral("Prêt à échéances : taux annuel de ") + credits::fmtd(e.taux, 2) + QStringLiteral(" %"),
        .orgNom = nom,
        .fichier = recu::nomFichier(
            QStringLiteral("SIMULATION DE CREDIT - ") + nom + QStringLiteral(" - ") + recu::datePourFichier()),
        .blocs = blocs,
        .estRecu = false,
        .avecExcel = true,
    };
}

} // namespace simulateur
