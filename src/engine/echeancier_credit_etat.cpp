// Replay of the repayments of a scheduled loan over its instalments.

#include "engine/credits.h"
#include "engine/echeancier_credit.h"

#include <algorithm>

// Waived interest counts as zero, and the floor hides an overpayment: interest 50 with 70 paid
// leaves 0, not -20.
qint64 EtatLigne::resteInteret() const
{
    return std::max<qint64>((interetAnnule ? 0 : ligne.interet) - interetPaye, 0);
}

// The reference day is read once per pass: reading it from the moment
// converts the moment each time.
const EtatLigne *EtatEch::premiereEnRetard() const
{
    // The search follows list order, not dates, so it finds the oldest late line only when the
    // lines are in day order. The pointer returned points into lignes and is valid as long as that
    // list is not changed.
    const QDate jour = jourReference();
    for (const EtatLigne &l : lignes)
        if (l.ligne.date < jour && l.du() > 0)
            return &l;
    return nullptr;
}

// A line due on the reference day itself counts here and not as late. Settled lines are passed
// over, so this may be a line well after the next due day, or null when nothing is left to come.
const EtatLigne *EtatEch::prochaine() const
{
    const QDate jour = jourReference();
    for (const EtatLigne &l : lignes)
        if (!(l.ligne.date < jour) && l.du() > 0)
            return &l;
    return nullptr;
}

// Past lines are listed even when fully paid; they then add 0 to the sums. The next line is
// recognised by its address, so it must come from this same list, and the pointers live no longer
// than this state.
QList<const EtatLigne *> EtatEch::_exigibles() const
{
    const EtatLigne *suivante = prochaine();
    QList<const EtatLigne *> r;
    for (const EtatLigne &l : lignes)
        if (_echue(l) || &l == suivante)
            r.push_back(&l);
    return r;
}

namespace {
template<typename F> qint64 somme(const QList<EtatLigne> &lignes, F f)
{
    qint64 s = 0;
    for (const EtatLigne &l : lignes)
        s += f(l);
    return s;
}

// The sum over the lines _exigibles() lists, without building the list.
template<typename F> qint64 sommeExigible(const EtatEch &e, F f)
{
    const EtatLigne *suivante = e.prochaine();
    const QDate jour = e.jourReference();
    qint64 s = 0;
    for (const EtatLigne &l : e.lignes)
        if (l.ligne.date < jour || &l == suivante)
            s += f(l);
    return s;
}
} // namespace

// Adds the unpaid capital of past lines to that of the next unpaid one: 20 left on a past line and
// 100 on the next give 120.
qint64 EtatEch::exigibleCapital() const
{
    return sommeExigible(*this, [](const EtatLigne &l) { return l.resteCapital(); });
}
qint64 EtatEch::exigibleInteret() const
{
    return sommeExigible(*this, [](const EtatLigne &l) { return l.resteInteret(); });
}
qint64 EtatEch::exigibleFrais() const
{
    return sommeExigible(*this, [](const EtatLigne &l) { return l.resteFrais(); });
}
qint64 EtatEch::capitalRestant() const
{
    return somme(lignes, [](const EtatLigne &l) { return l.resteCapital(); });
}
qint64 EtatEch::interetRestant() const
{
    return somme(lignes, [](const EtatLigne &l) { return l.resteInteret(); });
}
qint64 EtatEch::fraisRestant() const
{
    return somme(lignes, [](const EtatLigne &l) { return l.resteFrais(); });
}

// Unlike the exigible sums, this leaves out the next instalment and counts capital, interest and
// fees together.
qint64 EtatEch::arriere() const
{
    const QDate jour = jourReference();
    return somme(lignes, [jour](const EtatLigne &l) { return l.ligne.date < jour ? l.du() : 0; });
}

qint64 EtatEch::interetTotal() const
{
    return somme(lignes, [](const EtatLigne &l) { return l.interetAnnule ? 0 : l.ligne.interet; });
}

// Complements interetTotal(): a waived line moves its interest from that sum to this one, so the
// two together give the scheduled interest.
qint64 EtatEch::interetAnnule() const
{
    return somme(lignes, [](const EtatLigne &l) { return l.interetAnnule ? l.ligne.interet : 0; });
}

qint64 EtatEch::joursRetard() const
{
    const EtatLigne *l = premiereEnRetard();
    // Calendar days: a change of clock time in between does not make it a day short.
    return l ? l->ligne.date.daysTo(jourReference()) : 0;
}

namespace echeancier_credit {

namespace {

// Walk the lines from the first one with something left to pay, each taking
// the smaller of what is left of the payment and its own balance. A line
// whose balance is exactly 0 takes nothing, so lines before the cursor never
// take again. Returns what no line took.
template<typename Du, typename Prendre>
qint64 repartir(QList<EtatLigne> &etats, qsizetype &curseur, qint64 montant, Du du, Prendre prendre)
{
    // The caller keeps the cursor between payments, so settled lines at the front are not walked
    // again for the next one.
    while (curseur < etats.size() && du(etats[curseur]) == 0)
        ++curseur;
    // The cursor stays put while the payment is spread; the next call moves it. With two lines of
    // 100, a payment of 150 takes 100 and 50; a following 80 starts at the second line, takes 50
    // and returns 30.
    for (qsizetype i = curseur; i < etats.size() && montant > 0; ++i) {
        // A line with a negative balance gives a negative amount, which brings that line to 0 and
        // raises what is left for the lines after it.
        const qint64 pris = std::min(montant, du(etats[i]));
        if (pris != 0)
            prendre(etats[i], pris);
        montant -= pris;
    }
    return montant;
}

} // namespace

// The payments come in by value, so the sort done by the replay reorders this copy and not the
// caller's list.
EtatEch etatLignes(
    const QList<LigneEch> &lignes, QList<PaiementEch> paiements, const QDateTime &reference, const QString &methode)
{
    return rejouerLignes(
        lignes, std::span<PaiementEch>(paiements.data(), size_t(paiements.size())), reference, methode == u"degressif");
}

EtatEch rejouerLignes(
    std::span<const LigneEch> lignes, std::span<PaiementEch> paiements, const QDateTime &reference, bool degressif)
{
    // Repayments usually come in day order already; sorting them anyway
    // would cost a buffer per loan.
    const auto avant = [](const PaiementEch &a, const PaiementEch &b) { return a.jour < b.jour; };
    // A stable sort keeps payments of the same day in the order they were given.
    if (!std::is_sorted(paiements.begin(), paiements.end(), avant))
        std::stable_sort(paiements.begin(), paiements.end(), avant);
    EtatEch e;
    e.reference = reference;
    e.lignes.reserve(qsizetype(lignes.size()));
    // Sum of the scheduled capital, the mark at which the loan counts as repaid.
    qint64 k = 0;
    for (const LigneEch &l : lignes) {
        e.lignes.push_back(EtatLigne{l, 0, 0, 0, false, {}});
        k += l.capital;
    }
    // Capital, interest and fees are paid down independently, so each has its own cursor: a line
    // may have its capital settled and its interest still open.
    qsizetype curseurCapital = 0, curseurInteret = 0, curseurFrais = 0;
    qint64 capitalPaye = 0;
    std::optional<QDate> jourSolde;
    for (const PaiementEch &p : paiements) {
        if (p.type == PaiementEch::capital) {
            repartir(
                e.lignes, curseurCapital, p.montant, [](const EtatLigne &l) { return l.ligne.capital - l.capitalPaye; },
                [&p](EtatLigne &l, qint64 pris) {
                    l.capitalPaye += pris;
                    // Late interest is later charged piece by piece from these days, so negative
                    // takings are kept out.
                    if (pris > 0)
                        l.morceaux.push_back({pris, p.jour});
                });
            capitalPaye += p.montant;
            // Set once, on the day the running sum reaches the scheduled capital: with 300
            // scheduled, payments of 100 and then 200 give the day of the second.
            if (!jourSolde && capitalPaye >= k)
                jourSolde = p.jour;
        } else if (p.type == PaiementEch::interet) {
            const qint64 reste = repartir(
                e.lignes, curseurInteret, p.montant, [](const EtatLigne &l) { return l.ligne.interet - l.interetPaye; },
                [](EtatLigne &l, qint64 pris) { l.interetPaye += pris; });
            // The surplus is kept on the last line so that no paid interest is lost. A later
            // payment still adds up: interest 50 with 70 paid, then 10 more, first takes back -20,
            // leaves 30 over and ends at 80.
            if (reste > 0 && !e.lignes.isEmpty())
                e.lignes.last().interetPaye += reste;
        } else {
            const qint64 reste = repartir(
                e.lignes, curseurFrais, p.montant, [](const EtatLigne &l) { return l.ligne.frais - l.fraisPaye; },
                [](EtatLigne &l, qint64 pris) { l.fraisPaye += pris; });
            if (reste > 0 && !e.lignes.isEmpty())
                e.lignes.last().fraisPaye += reste;
        }
    }
    // Capital repaid in full early: interest on the declining capital is not
    // owed for the periods after the next due day.
    if (degressif && jourSolde) {
        // Relies on lines in day order. With due days 1 February, 1 March and 1 April and capital
        // settled on 10 February, March keeps its interest and April is waived.
        bool premiereGardee = false;
        for (EtatLigne &l : e.lignes) {
            if (!(l.ligne.date > *jourSolde))
                continue;
            if (!premiereGardee) {
                premiereGardee = true;
                continue;
            }
            // A line on which some interest was already paid keeps its interest, so the payment
            // still has something to stand against.
            if (l.interetPaye == 0)
                l.interetAnnule = true;
        }
    }
    return e;
}

// Here l is the late rate and d the days of one late period; a rate below 1 charges nothing.
qint64 interetRetardEcheancier(const EtatEch &e, qint64 l, int d)
{
    if (l < 1)
        return 0;
    qint64 total = 0;
    const QDate reference = e.jourReference();
    for (const EtatLigne &x : e.lignes) {
        // Capital already paid is late up to its own payment day, the unpaid rest up to the
        // reference day. A line of 100 with 40 paid is charged on 40 and on 60 separately.
        for (const auto &[unites, jour] : x.morceaux)
            total += avec::periodesRetard(jour, x.ligne.date, d) * credits::pourcentage(l, unites);
        const qint64 impaye = x.ligne.capital - x.capitalPaye;
        if (impaye > 0)
            total += avec::periodesRetard(reference, x.ligne.date, d) * credits::pourcentage(l, impaye);
    }
    return total;
}

// The order of the prendre calls is the order of payment, since each one lowers reste: fees,
// interest and capital due now, late interest, penalty, then future capital, fees and interest.
Imputation imputerEcheances(const Soldes &r, const Soldes &dNow, qint64 paiement)
{
    qint64 reste = paiement;
    auto prendre = [&reste](qint64 solde) {
        const qint64 pris = std::min(reste, std::max<qint64>(solde, 0));
        reste -= pris;
        return pris;
    };
    const qint64 fraisDus = prendre(dNow.frais);
    const qint64 interetDu = prendre(dNow.interet);
    const qint64 capitalDu = prendre(dNow.capital);
    const qint64 retard = prendre(r.interetRetard);
    const qint64 penalite = prendre(r.penalite);
    // What was just taken as due is subtracted so it is not paid twice. With capital 300 of which
    // 100 due, interest 10 due and nothing else due, a payment of 150 takes 10, 100 and then 40
    // here.
    const qint64 capitalAVenir = prendre(r.capital - capitalDu);
    const qint64 fraisAVenir = prendre(r.frais - fraisDus);
    const qint64 interetAVenir = prendre(r.interet - interetDu);
    const Soldes paye{capitalDu + capitalAVenir, interetDu + interetAVenir, retard, penalite, fraisDus + fraisAVenir};
    const Soldes restant{r.capital - paye.capital, r.interet - paye.interet, r.interetRetard - paye.interetRetard,
        r.penalite - paye.penalite, r.frais - paye.frais};
    // The third value is the part of the payment that found no balance to settle.
    return {paye, restant, reste};
}

} // namespace echeancier_credit
