/*
 * Turns the entries, balances and statements computed by comptabilite into French text rows,
 * control messages and an exportable document. The currency comes from devisesOffertes then
 * deviseChoisie, the dates from periodeDe, and both then feed the balance sheet, income statement,
 * journal, ledger and trial balance builders. Amounts stay integers of minor units until mt or
 * Montant writes them, so the number of decimals passed must be that of the currency of the
 * amounts. The functions work on their arguments alone, and the only thing kept between calls is
 * the constant list of period keys.
 */
#include "cash/comptabilite_vue.h"
#include "base/montant.h"

#include "engine/credits.h"
#include "engine/regles.h"

#include <algorithm>
#include <cmath>

namespace compta_vue {

namespace {

QString dateJour(const QDate &d)
{
    return credits::dateFr(credits::jour(d));
}

// Zero and negative amounts give an empty cell, so an entry line with 500 in debit and 0 in credit
// fills its debit column only.
QString sansZero(qint64 a, int decimales)
{
    return a >= 1 ? mt(a, decimales) : QString();
}

// The first cell, where account rows have their number, stays empty so that the label and the
// amount fall under the same columns as theirs.
Rangee totalRangee(const QString &libelle, const QString &montant)
{
    return Rangee{{QString(), libelle, montant}, Teinte::Normale, true};
}

} // namespace

QString mt(qint64 a, int decimales)
{
    // From the units themselves: a double keeps 15 or 16 digits, and a large
    // total at two decimals has more.
    return Montant(a, QString(), decimales).nombre();
}

// Writes a debit-minus-credit balance as a magnitude followed by its side: D for a debit balance,
// C for a credit one, and a bare 0 without a side.
QString sens(qint64 x, int decimales)
{
    if (x == 0)
        return QStringLiteral("0");
    // The magnitude without negating x: the most negative units have no
    // positive twin.
    QString t = mt(x, decimales);
    // The one character removed is the sign that opens the text of a negative amount, so this
    // relies on mt putting it first: at 0 decimals, -350 becomes "350 C".
    if (x < 0)
        return t.remove(0, 1) + QStringLiteral(" C");
    return t + QStringLiteral(" D");
}

QString libPeriode(const QDate &du, const QDate &au)
{
    return QStringLiteral("Du ") + dateJour(du) + QStringLiteral(" au ") + dateJour(au);
}

QDate dateCalendrier(int annee, int mois, int jour)
{
    // Months and days out of range roll over, as a calendar date does.
    const int m0 = mois - 1;
    // C++ division truncates toward zero, so months before January need their own branch to round
    // down to the earlier year. Month 0 of 2024 gives m0 = -1, (11 + 1) / 12 = 1, hence 2023;
    // month 13 gives m0 = 12, hence 2025.
    const int a = annee + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    // The remainder of a negative m0 is negative too, so 12 is added before the second modulo: m0
    // = -1 gives 11, then month 12.
    const int m = ((m0 % 12) + 12) % 12 + 1;
    // Counting from the 1st lets day 0 mean the last day of the month before, which periodeDe uses
    // to end the previous month without knowing its length.
    return QDate(a, m, 1).addDays(jour - 1);
}

// The reference currency counts only when there is no currency table. Currencies met in the
// entries are then added in order of first appearance, so entries in a currency the table lacks
// can still be chosen.
QStringList devisesOffertes(const InfoDevises *devises, const QString &reference, const JournalComptable &ecritures)
{
    QStringList l;
    if (devises) {
        l = devises->codes;
    } else if (!reference.isEmpty()) {
        l << reference;
    }
    for (qsizetype i = 0; i < ecritures.size(); ++i) {
        const QString &d = ecritures.devise(i);
        if (!d.isEmpty() && !l.contains(d))
            l << d;
    }
    return l;
}

// An empty choice means the reference currency. A currency that is not offered gives way to the
// first one offered, except when nothing is offered: the wanted code is then returned as it is,
// and first() is not called on an empty list.
QString deviseChoisie(const QString &choisie, const QStringList &offertes, const QString &reference)
{
    const QString d = choisie.isEmpty() ? reference : choisie;
    if (offertes.contains(d) || offertes.isEmpty())
        return d;
    return offertes.first();
}

// Without a currency table amounts are taken at two decimals, so 1250 units stand for 12.50.
int decimalesDe(const InfoDevises *devises, const QString &code)
{
    return devises ? devises->decimalesDe(code) : 2;
}

const QStringList &clesPeriodes()
{
    static const QStringList c = {QStringLiteral("cycle"), QStringLiteral("annee"), QStringLiteral("annee_prec"),
        QStringLiteral("mois"), QStringLiteral("mois_prec"), QStringLiteral("libre")};
    return c;
}

// The last label serves "libre" and also any key not in clesPeriodes.
QString libellePeriode(const QString &cle)
{
    if (cle == u"cycle")
        return QStringLiteral("Cycle");
    if (cle == u"annee")
        return QStringLiteral("Cette année");
    if (cle == u"annee_prec")
        return QStringLiteral("Année passée");
    if (cle == u"mois")
        return QStringLiteral("Ce mois");
    if (cle == u"mois_prec")
        return QStringLiteral("Mois passé");
    return QStringLiteral("Choisir…");
}

bool cycleOffert(const Json &cfg)
{
    return regles::debutCycle(cfg).has_value();
}

// Gives both ends of the period, each included. The current periods (cycle, year, month) stop at
// auj and not at their calendar end. "libre" and unknown keys give nothing, as does a cycle whose
// start is missing or is not an ISO date, so the result must be tested before use.
std::optional<Periode> periodeDe(const QString &cle, const QDate &auj, const Json &cfg)
{
    const int y = auj.year();
    const int m = auj.month();
    if (cle == u"cycle") {
        const std::optional<QString> debut = regles::debutCycle(cfg);
        const QDate d = debut ? QDate::fromString(*debut, Qt::ISODate) : QDate();
        if (!d.isValid())
            return std::nullopt;
        return Periode{d, auj};
    }
    if (cle == u"annee")
        return Periode{QDate(y, 1, 1), auj};
    if (cle == u"annee_prec")
        return Periode{QDate(y - 1, 1, 1), QDate(y - 1, 12, 31)};
    if (cle == u"mois")
        return Periode{QDate(y, m, 1), auj};
    // For 15 January 2024 this asks for month 0 day 1, which is 1 December 2023, and month 1 day
    // 0, which is 31 December 2023: the roll-over of dateCalendrier covers the change of year.
    if (cle == u"mois_prec")
        return Periode{dateCalendrier(y, m - 1, 1), dateCalendrier(y, m, 0)};
    return std::nullopt;
}

JournalComptable ecrituresDe(const JournalComptable &ecritures, const QString &devise)
{
    return ecritures.selection([&ecritures, &devise](qsizetype i) { return ecritures.devise(i) == devise; });
}

JournalComptable dansPeriode(const JournalComptable &ecritures, const QDate &du, const QDate &au)
{
    return ecritures.selection([&ecritures, &du, &au](qsizetype i) {
        // An entry whose date cannot be read has an invalid QDate, which compares as earlier than
        // every valid one, so it fails the first test and belongs to no period.
        const QDate d = ecritures.date(i);
        return d >= du && d <= au;
    });
}

QList<Rangee> lignesEcriture(const Ecriture &e, const PlanComptable &plan, int decimales)
{
    QList<Rangee> r;
    r.reserve(e.lignes.size());
    for (const LigneEcriture &l : e.lignes)
        r << Rangee{{l.compte, plan.libelle(l.compte), sansZero(l.debit, decimales), sansZero(l.credit, decimales)}};
    return r;
}

QString texteDatesIllisibles(qsizetype n)
{
    return QString::number(n)
        + QStringLiteral(" écriture(s) à la date illisible, comptée(s) dans aucune période : ces chiffres ne sont pas "
                         "ceux des comptes. Signale-le au support.");
}

// Builds both sides of the balance sheet at the date au and the verdict shown with them.
// desequilibrees is counted by the caller, since the statements hold only totals per account.
VueBilan bilan(
    const EtatsFinanciers &etats, const PlanComptable &plan, qsizetype desequilibrees, const QDate &au, int decimales)
{
    VueBilan v;
    // Equal totals are not enough: one entry with 10 too much in debit and another with 10 too
    // much in credit cancel out in the totals, yet both are wrong. Entries without a readable date
    // are missing from the figures, so they also rule out a good verdict.
    v.controle.ok = etats.equilibre() && desequilibrees == 0 && etats.datesIllisibles == 0;
    // The first cause that applies gives the message, and the order matters: missing entries or
    // sums held at the 64-bit limit make the figures themselves unreliable, so they are reported
    // before any talk of balance. The last case is left for totals that differ although no
    // unbalanced entry was counted.
    if (etats.datesIllisibles > 0)
        v.controle.texte = texteDatesIllisibles(etats.datesIllisibles);
    else if (etats.totauxDepasses())
        v.controle.texte = Montant::texteTotalTropGrand(QString(), decimales)
            + QStringLiteral(
                " Les écritures de cette devise ne peuvent pas être additionnées : signale-le au support.");
    else if (v.controle.ok)
        v.controle.texte = QStringLiteral("Bilan équilibré : actif = passif.");
    else if (desequilibrees > 0)
        v.controle.texte =
            QString::number(desequilibrees) + QStringLiteral(" écriture(s) déséquilibrée(s) : signale-le au support.");
    else
        v.controle.texte = QStringLiteral("Bilan déséquilibré : signale-le au support.");
    v.titreActif = QStringLiteral("ACTIF (ce que le groupe possède) au ") + dateJour(au);
    // Assets are shown as debit minus credit and liabilities as credit minus debit, so each side
    // normally reads as positive: an asset with 1000 in debit and 400 in credit shows 600.
    for (const SoldeCompte &s : etats.actif)
        v.actif << Rangee{{s.compte, plan.libelle(s.compte), mt(s.debit - s.credit, decimales)}};
    v.totalActif = totalRangee(QStringLiteral("Total actif"), mt(etats.totalActif(), decimales));
    for (const SoldeCompte &s : etats.passif)
        v.passif << Rangee{{s.compte, plan.libelle(s.compte), mt(s.credit - s.debit, decimales)}};
    // Earlier results get a row only when they are not zero, which leaves the total unchanged. The
    // result of the period below has its row even at zero, where it reads as a profit.
    if (etats.resultatAnterieur != 0)
        v.passif << Rangee{{QString(), QStringLiteral("Résultats des périodes précédentes (non répartis)"),
            mt(etats.resultatAnterieur, decimales)}};
    const bool perte = etats.resultat < 0;
    v.passif << Rangee{{QString(),
                           perte ? QStringLiteral("Résultat de la période (perte)")
                                 : QStringLiteral("Résultat de la période (bénéfice)"),
                           mt(etats.resultat, decimales)},
        perte ? Teinte::Bord : Teinte::Em};
    // totalPassif already includes both results, so it is the sum of the account rows and the
    // result rows above it.
    v.totalPassif = totalRangee(QStringLiteral("Total passif"), mt(etats.totalPassif(), decimales));
    return v;
}

// Income is shown as credit minus debit and charges as debit minus credit. A result of exactly
// zero is presented as a profit, as in bilan.
VueResultat resultat(const EtatsFinanciers &etats, const PlanComptable &plan, int decimales)
{
    VueResultat v;
    for (const SoldeCompte &s : etats.produits)
        v.produits << Rangee{{s.compte, plan.libelle(s.compte), mt(s.credit - s.debit, decimales)}};
    v.totalProduits = totalRangee(QStringLiteral("Total des produits"), mt(etats.totalProduits(), decimales));
    for (const SoldeCompte &s : etats.charges)
        v.charges << Rangee{{s.compte, plan.libelle(s.compte), mt(s.debit - s.credit, decimales)}};
    v.totalCharges = totalRangee(QStringLiteral("Total des charges"), mt(etats.totalCharges(), decimales));
    v.gain = etats.resultat >= 0;
    v.resultat =
        Rangee{{QString(), v.gain ? QStringLiteral("BÉNÉFICE de la période") : QStringLiteral("PERTE de la période"),
                   mt(etats.resultat, decimales)},
            v.gain ? Teinte::Em : Teinte::Bord, true};
    return v;
}

// Walks the journal from its end because it is sorted by ascending date, so the latest entries
// come first. The positions are places in the journal passed and mean nothing in another one, such
// as a selection made from it.
QList<qsizetype> positionsJournal(const JournalComptable &ecritures, const QDate &du, const QDate &au)
{
    QList<qsizetype> r;
    for (qsizetype i = ecritures.size() - 1; i >= 0; --i) {
        const QDate d = ecritures.date(i);
        if (d >= du && d <= au)
            r << i;
    }
    return r;
}

// Copies each entry with its texts and lines; for a long period, positionsJournal with the
// rangeeJournal that reads in place avoids these copies.
QList<Ecriture> journalPeriode(const JournalComptable &ecritures, const QDate &du, const QDate &au)
{
    const QList<qsizetype> positions = positionsJournal(ecritures, du, au);
    QList<Ecriture> r;
    r.reserve(positions.size());
    for (const qsizetype i : positions)
        r << ecritures[i];
    return r;
}

QString introJournal(qsizetype n)
{
    return QString::number(n)
        + QStringLiteral(
            " écriture(s), les plus récentes d'abord. OP : opérations · AN : annulations · OD : écritures manuelles.");
}

QString enteteEcriture(const Ecriture &e)
{
    return dateJour(e.date) + QStringLiteral(" · ") + e.journal + QStringLiteral(" · ") + e.libelle;
}

Rangee rangeeJournal(const Ecriture &e, qsizetype k, const PlanComptable &plan, const caisse::DecimalesDe &decimales)
{
    if (k == 0)
        return Rangee{{enteteEcriture(e)}, Teinte::Normale, true, true};
    const LigneEcriture &l = e.lignes[k - 1];
    // The decimals are looked up from the entry's own currency, so rows of entries in different
    // currencies can follow one another in one list.
    const int d = decimales(e.devise);
    const auto cellule = [&e, d](qint64 u) { return u >= 1 ? Montant(u, e.devise, d).nombre() : QString(); };
    return Rangee{{l.compte, plan.libelle(l.compte), cellule(l.debit), cellule(l.credit)}};
}

// Same rows as the overload above, but the entry stays in the journal's blocks: only the texts and
// the line that this row needs are read.
Rangee rangeeJournal(const JournalComptable &j, qsizetype i, qsizetype k, const PlanComptable &plan,
    const caisse::DecimalesDe &decimales)
{
    if (k == 0)
        return Rangee{
            {dateJour(j.date(i)) + QStringLiteral(" · ") + j.journal(i) + QStringLiteral(" · ") + j.libelle(i)},
            Teinte::Normale, true, true};
    const LigneEcriture l = j.ligne(i, k - 1);
    const QString &devise = j.devise(i);
    const int d = decimales(devise);
    const auto cellule = [&devise, d](qint64 u) { return u >= 1 ? Montant(u, devise, d).nombre() : QString(); };
    return Rangee{{l.compte, plan.libelle(l.compte), cellule(l.debit), cellule(l.credit)}};
}

// Offers the accounts that have entries up to au, opens one of them, and gives its lines for the
// period between an opening and a closing balance.
VueLivre grandLivre(const JournalComptable &ecritures, const QString &devise, const PlanComptable &plan,
    const QString &compteLivre, const QDate &du, const QDate &au)
{
    VueLivre v;
    // No start date is passed, so an account whose only movements are before du is still offered,
    // with its opening balance and no lines.
    for (const SoldeCompte &s : comptabilite::balance(ecritures, devise, au))
        v.comptes << s.compte;
    if (v.comptes.isEmpty())
        return v;
    const QString caisse = plan.compte(PlanComptable::Caisse);
    // The account asked for is kept only if it has entries in this currency; otherwise the cash
    // account of the chart is taken, then the first in text order. This covers a choice left over
    // from another currency.
    if (!compteLivre.isEmpty() && v.comptes.contains(compteLivre))
        v.compte = compteLivre;
    else if (v.comptes.contains(caisse))
        v.compte = caisse;
    else
        v.compte = v.comptes.first();
    v.ouverture = comptabilite::soldeAvant(ecritures, devise, v.compte, du);
    v.lignes = comptabilite::grandLivre(ecritures, devise, v.compte, au, du);
    // The running balance of each line already includes everything before it, so the last one is
    // the closing balance. Opening at 500, a debit of 200 then a credit of 50 give 700 and 650,
    // and the closing is 650.
    v.cloture = v.lignes.isEmpty() ? v.ouverture : v.lignes.last().solde;
    return v;
}

// One amount column carries both sides: a debit is written with a plus and a credit with the minus
// sign U+2212. The balance after the line is written by sens, with its side.
Rangee rangeeLivre(const LigneGrandLivre &l, int decimales)
{
    const QString mouvement = l.ligne.debit >= 1 ? QStringLiteral("+") + mt(l.ligne.debit, decimales)
                                                 : QString(QChar(0x2212)) + mt(l.ligne.credit, decimales);
    return Rangee{{dateJour(l.ecriture.date()).left(5),
        l.ecriture.journal() + QStringLiteral(" · ") + l.ecriture.libelle(), mouvement, sens(l.solde, decimales)}};
}

VueBalance balance(const JournalComptable &ecritures, const QString &devise, const PlanComptable &plan, const QDate &du,
    const QDate &au, int decimales)
{
    VueBalance v;
    // The start date is passed here, so these are the movements of the period alone, without the
    // opening balances that the ledger shows.
    const QList<SoldeCompte> soldes = comptabilite::balance(ecritures, devise, au, du);
    qint64 debit = 0;
    qint64 credit = 0;
    QChar classe;
    for (const SoldeCompte &s : soldes) {
        debit += s.debit;
        credit += s.credit;
        const QChar premier = s.compte.isEmpty() ? QChar() : s.compte.front();
        // A heading opens each time the first digit changes, which gives one heading per class
        // only because the accounts arrive sorted as text. The empty test is needed for the first
        // row: classe starts as a null character, which an empty account number would equal.
        if (v.rangees.isEmpty() || premier != classe) {
            classe = premier;
            v.rangees << Rangee{
                {QStringLiteral("Classe ") + premier + QStringLiteral(" · ") + comptabilite::libelleClasse(premier)},
                Teinte::Em, true, true};
        }
        v.rangees << Rangee{{s.compte, plan.libelle(s.compte), mt(s.debit, decimales), mt(s.credit, decimales)}};
    }
    v.vide = soldes.isEmpty();
    const qsizetype illisibles = comptabilite::datesIllisibles(ecritures, devise);
    // Unreadable dates are counted over the whole currency, since such entries belong to no
    // period; even one withholds the good verdict and takes over the message.
    v.controle.ok = debit == credit && illisibles == 0;
    v.controle.texte = illisibles > 0 ? texteDatesIllisibles(illisibles)
        : v.controle.ok               ? QStringLiteral("Balance équilibrée : total débit = total crédit.")
                                      : QStringLiteral("Balance déséquilibrée : signale-le au support.");
    v.totaux = Rangee{
        {QString(), QStringLiteral("Totaux"), mt(debit, decimales), mt(credit, decimales)}, Teinte::Normale, true};
    return v;
}

// Gathers the balance sheet, income statement, trial balance, journal and closing note into one
// document. etats must come from the same entries, currency and dates as the other arguments: the
// first two tables are read from it, while the trial balance and the journal are worked out again
// from ecrituresDevise.
DocNuvra documentExport(const EtatsFinanciers &etats, const JournalComptable &ecrituresDevise,
    const PlanComptable &plan, const QString &devise, int decimales, const QDate &du, const QDate &au,
    const QString &orgNom)
{
    const auto m = [decimales](qint64 a) { return mt(a, decimales); };

    BlocDoc bilanDoc{.titre = QStringLiteral("Bilan au ") + dateJour(au),
        .entetes = {
            QStringLiteral("Compte"), QStringLiteral("Libellé"), QStringLiteral("Actif"), QStringLiteral("Passif")}};
    for (const SoldeCompte &s : etats.actif)
        bilanDoc.rangees << QStringList{s.compte, plan.libelle(s.compte), m(s.debit - s.credit), QString()};
    for (const SoldeCompte &s : etats.passif)
        bilanDoc.rangees << QStringList{s.compte, plan.libelle(s.compte), QString(), m(s.credit - s.debit)};
    if (etats.resultatAnterieur != 0)
        bilanDoc.rangees << QStringList{
            QString(), QStringLiteral("Résultats des périodes précédentes"), QString(), m(etats.resultatAnterieur)};
    // Both results go in the liabilities column, where totalPassif counts them, so the columns add
    // up to the totals of the last row.
    bilanDoc.rangees << QStringList{QString(), QStringLiteral("Résultat de la période"), QString(), m(etats.resultat)};
    bilanDoc.rangees << QStringList{QString(), QStringLiteral("TOTAL"), m(etats.totalActif()), m(etats.totalPassif())};

    BlocDoc resultatDoc{.titre = QStringLiteral("Compte de résultat"),
        .entetes = {QStringLiteral("Compte"), QStringLiteral("Libellé"), QStringLiteral("Charges"),
            QStringLiteral("Produits")}};
    for (const SoldeCompte &s : etats.charges)
        resultatDoc.rangees << QStringList{s.compte, plan.libelle(s.compte), m(s.debit - s.credit), QString()};
    for (const SoldeCompte &s : etats.produits)
        resultatDoc.rangees << QStringList{s.compte, plan.libelle(s.compte), QString(), m(s.credit - s.debit)};
    resultatDoc.rangees << QStringList{
        QString(), QStringLiteral("TOTAL"), m(etats.totalCharges()), m(etats.totalProduits())};
    // The result stays in the income column whatever its sign, and the label tells which it is:
    // income of 200 against charges of 300 gives a PERTE row with -100.
    resultatDoc.rangees << QStringList{QString(),
        etats.resultat < 0 ? QStringLiteral("PERTE") : QStringLiteral("BÉNÉFICE"), QString(), m(etats.resultat)};

    BlocDoc balanceDoc{.titre = QStringLiteral("Balance"),
        .entetes = {
            QStringLiteral("Compte"), QStringLiteral("Libellé"), QStringLiteral("Débit"), QStringLiteral("Crédit")}};
    qint64 debit = 0;
    qint64 credit = 0;
    for (const SoldeCompte &s : comptabilite::balance(ecrituresDevise, devise, au, du)) {
        debit += s.debit;
        credit += s.credit;
        balanceDoc.rangees << QStringList{s.compte, plan.libelle(s.compte), m(s.debit), m(s.credit)};
    }
    balanceDoc.rangees << QStringList{QString(), QStringLiteral("TOTAL"), m(debit), m(credit)};

    BlocDoc journalDoc{.titre = QStringLiteral("Journal"),
        .entetes = {QStringLiteral("Date"), QStringLiteral("Jnl"), QStringLiteral("Libellé"), QStringLiteral("Compte"),
            QStringLiteral("Débit"), QStringLiteral("Crédit")}};
    // The journal is exported in its own order, oldest first, unlike positionsJournal. Each line
    // repeats the date, journal code and label of its entry, so a row still makes sense alone once
    // sorted or filtered in a spreadsheet.
    for (qsizetype i = 0; i < ecrituresDevise.size(); ++i) {
        const QDate jour = ecrituresDevise.date(i);
        // The currency is tested again, so a journal that holds several currencies gives no
        // foreign rows. An invalid date compares as earlier than du and is skipped too.
        if (ecrituresDevise.devise(i) != devise || jour < du || jour > au)
            continue;
        const QString date = dateJour(jour);
        const QString libelle = ecrituresDevise.libelle(i);
        for (qsizetype k = 0; k < ecrituresDevise.nombreLignes(i); ++k) {
            const LigneEcriture l = ecrituresDevise.ligne(i, k);
            journalDoc.rangees << QStringList{date, ecrituresDevise.journal(i), libelle, l.compte,
                sansZero(l.debit, decimales), sansZero(l.credit, decimales)};
        }
    }

    BlocDoc note{
        .notes = {QStringLiteral("Comptabilité en partie double tenue par Nuvra à partir des opérations enregistrées. "
                                 "Plan de comptes inspiré du SYSCOHADA révisé, à faire valider par un comptable.")}};
    // The warning goes ahead of the standing note, so a reader of the exported document learns
    // that entries are missing from the figures.
    if (etats.datesIllisibles > 0)
        note.notes.prepend(QStringLiteral("¤") + texteDatesIllisibles(etats.datesIllisibles));

    // The file name carries the organisation, the currency and both dates in ISO form, so exports
    // of different currencies or periods get different names.
    return DocNuvra{.titre = QStringLiteral("États financiers (") + devise + u')',
        .sousTitre = libPeriode(du, au),
        .orgNom = orgNom,
        .fichier = recu::nomFichier(QStringLiteral("Comptabilite - ") + orgNom + QStringLiteral(" - ") + devise
            + QStringLiteral(" - ") + du.toString(Qt::ISODate) + QStringLiteral(" au ") + au.toString(Qt::ISODate)),
        .blocs = {bilanDoc, resultatDoc, balanceDoc, journalDoc, note},
        .estRecu = false,
        .avecExcel = true};
}

} // namespace compta_vue
