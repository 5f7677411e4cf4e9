/*
 * Works out a lender's position from its loan rows and the organisation's movements: indicators
 * per currency, the loans in arrears, the creditor's sheet, capital rows, a printable dashboard
 * and what is still owed to those who lent to it. Movements are grouped by loan once, then each
 * loan's state is computed and handed to a visitor, which either keeps it in a portfolio or uses
 * it at once and drops it. The indicators first need every movement walked, since a loan counts
 * there only if a disbursement names it. States hold integers in the currency's smallest unit; the
 * indicators hold doubles in whole currency units.
 */
#include "donors/creancier.h"

#include "core/colonnes_mouvements.h"
#include "core/donnees_org.h"
#include "credits/credits.h"
#include "engine/credits.h"
#include "engine/devises.h"
#include "engine/echeancier_credit.h"
#include "engine/pret_lu.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_set>

using namespace std::literals;

namespace creancier {

namespace {

QString qs(std::string_view v)
{
    // The length is passed because a string_view need not end with a zero byte.
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// Finds the record of a currency, or appends an empty one, so records stand in the order
// currencies are first met. The index holds positions and not addresses: an append may move the
// list's storage, so a returned reference must not be used after another currency has been added.
IndicCreancier &entree(Indicateurs &r, QHash<QString, qsizetype> &index, const QString &code)
{
    auto it = index.constFind(code);
    if (it != index.constEnd())
        return r[*it];
    index.insert(code, r.size());
    IndicCreancier e;
    e.devise = code;
    r.append(e);
    return r.last();
}

QString argent(double valeur, const QString &devise, int decimales)
{
    return credits::fmtd(valeur, decimales) + QLatin1Char(' ') + devise;
}

} // namespace

// The returned function keeps a reference to prets, not a copy, so prets must outlive it. The
// index it takes is the loan's position in that array.
std::function<std::shared_ptr<const Json>(qsizetype)> rangeesTenues(const Json &prets)
{
    return [&prets](qsizetype i) { return credits::tenue(prets[size_t(i)]); };
}

// What is late, in the currency's smallest units. A schedule gives its own figure; without one, a
// single late period makes the whole remainder late, capital, interest and fees together. With
// 200.00 of capital and 10.00 of interest left, one late period gives 21000 at two decimals.
qint64 arriere(const EtatCredit &etat)
{
    if (etat.solde())
        return 0;
    if (etat.echeancier)
        return etat.echeancier->arriere();
    return etat.periodesRetard > 0 ? etat.reste.capital + etat.reste.interet + etat.reste.frais : 0;
}

// Visits the loans in the order of prets and returns the grouping of movements it used. Without
// loans it returns an empty grouping and the movements are not read. An empty partage means each
// row is copied for its state; an empty decimales means two decimals.
credits::ParCredit parcourir(const Json &prets, Lignes mouvements, const DecimalesDe &decimales,
    const QDateTime &maintenant, const std::function<std::shared_ptr<const Json>(qsizetype)> &partage,
    const std::function<void(Creance &&, const credits::ParCredit &)> &visiter)
{
    credits::ParCredit parCredit;
    if (!prets.is_array() || prets.empty())
        return parCredit;
    parCredit = credits::mouvementsParCredit(mouvements);
    qsizetype i = 0;
    // The decimals of a run of one currency are asked once.
    credits::SuiteDevise suite;
    int d = 2;
    for (const Json &pret : prets) {
        // Asked with the position before it is advanced: partage finds the row by index, so i must
        // move once per loan, whatever happens to the currency.
        std::shared_ptr<const Json> rangee = partage ? partage(i) : std::make_shared<const Json>(pret);
        ++i;
        if (!suite.suit(pret)) {
            d = decimales ? decimales(json::valeurTexte(pret, "devise_code")) : 2;
            suite.garder(pret);
        }
        EtatCredit etat = credits::etatCredit(std::move(rangee), credits::mouvementsDe(parCredit, pret), d, maintenant);
        // The days and the row are taken out before the state is moved into the Creance; read
        // afterwards, they would come from a moved-from object.
        const qint64 jours = etat.joursRetard();
        RangeeCredit credit = etat.credit;
        visiter(Creance{std::move(credit), std::move(etat), jours}, parCredit);
    }
    return parCredit;
}

Portefeuille portefeuille(const Json &prets, Lignes mouvements, const DecimalesDe &decimales,
    const QDateTime &maintenant, const std::function<std::shared_ptr<const Json>(qsizetype)> &partage)
{
    Portefeuille r;
    if (prets.is_array())
        r.prets.reserve(qsizetype(prets.size()));
    // The visitor fills r.prets while the walk runs, and the grouping is stored once it ends. The
    // pointer is set even when there are no loans, which tableauCreancier counts on when it
    // dereferences it.
    r.parCredit = std::make_shared<const credits::ParCredit>(parcourir(prets, mouvements, decimales, maintenant,
        partage, [&r](Creance &&c, const credits::ParCredit &) { r.prets.append(std::move(c)); }));
    return r;
}

namespace {

// A loan's own movements as the bundle read them, when they are the ones
// its group by id text holds that count; none when they are to be read from
// the rows (read at other decimals, or named by another value too).
using SesLus = std::optional<std::span<const credits::MouvementLu>>;

// The same walk over a bundle, using movements it has already read where they fit. The visitor
// gets a third argument: the loan's movements already read, or nothing when it must go back to the
// rows in parCredit. The grouping returned is never built here from the rows, but taken from the
// bundle, unless there are no loans.
template<typename V>
std::shared_ptr<const credits::ParCredit> parcourirLus(
    const DonneesOrg &d, const DecimalesDe &decimales, const QDateTime &maintenant, V &&visiter)
{
    const Json &prets = d.credits();
    if (!prets.is_array() || prets.empty())
        return std::make_shared<const credits::ParCredit>();
    const std::shared_ptr<const credits::PretsLus> lus = credits::pretsLusDe(d, decimales);
    std::shared_ptr<const credits::ParCredit> parCredit = credits::parCreditDe(d);
    // The decimals of a run of one currency are asked once, as from the rows.
    credits::SuiteDevise suite;
    int dec = 2;
    size_t i = 0;
    for (const Json &pret : prets) {
        // One position serves the loan row, the bundle's shared row and the readings in lus, so
        // the three must stay in the same order.
        const size_t n = i++;
        if (!suite.suit(pret)) {
            dec = decimales ? decimales(json::valeurTexte(pret, "devise_code")) : 2;
            suite.garder(pret);
        }
        std::shared_ptr<const Json> rangee = d.credit(qsizetype(n));
        // Units read at other decimals are on another scale: 12.50 is 1250 units at two decimals
        // and 12500 at three. When the decimals differ, the state is computed again from the rows.
        const bool lu = lus->prets[n].decimales == dec;
        EtatCredit etat = lu
            ? lus->etat(std::move(rangee), n, maintenant)
            : credits::etatCredit(std::move(rangee), credits::mouvementsDe(*parCredit, pret), dec, maintenant);
        const qint64 jours = etat.joursRetard();
        RangeeCredit credit = etat.credit;
        visiter(Creance{std::move(credit), std::move(etat), jours}, *parCredit,
            lu && !lus->prets[n].autresNoms ? SesLus(lus->mouvementsDe(n)) : SesLus());
    }
    return parCredit;
}

} // namespace

// Gives visitors that need no readings the plain signature, dropping the third argument.
std::shared_ptr<const credits::ParCredit> parcourir(const DonneesOrg &d, const DecimalesDe &decimales,
    const QDateTime &maintenant, const std::function<void(Creance &&, const credits::ParCredit &)> &visiter)
{
    return parcourirLus(d, decimales, maintenant,
        [&visiter](Creance &&c, const credits::ParCredit &parCredit, SesLus) { visiter(std::move(c), parCredit); });
}

Portefeuille portefeuille(const DonneesOrg &d, const DecimalesDe &decimales, const QDateTime &maintenant)
{
    Portefeuille r;
    r.prets.reserve(qsizetype(d.credits().size()));
    r.parCredit = parcourir(
        d, decimales, maintenant, [&r](Creance &&c, const credits::ParCredit &) { r.prets.append(std::move(c)); });
    return r;
}

namespace {

// The creditor's indicators, made in three steps: the movements walked once
// over their typed columns, then each disbursed loan added as its state
// comes, then the currencies kept.
class CumulCreancier
{
public:
    // Walking the movements here fills the set of disbursed loans, so it is complete before the
    // first call to ajouter. The rows must outlive this object, which keeps views of their texts.
    CumulCreancier(Lignes mouvements, const QDateTime &maintenant);
    // colonnes: those of mouvements, in their order (a bundle's).
    CumulCreancier(const colonnage::Colonnes &colonnes, Lignes mouvements, const QDateTime &maintenant);
    // sesLus: the loan's own movements read beforehand, else read from its
    // group in parCredit.
    void ajouter(const Creance &c, const credits::ParCredit &parCredit, SesLus sesLus = {});
    // To be called once, after the last loan: the debtor counts are written into the records only
    // then.
    Indicateurs fin();

private:
    // One movement of the currency of e, its row ligne.
    void compter(IndicCreancier &e, colonnage::Type t, double montant, Valeur ligne);

    // The text of an id, without a copy when the row holds a string. For another kind of value the
    // view points into the caller's texte, so a caller that keeps it must first store that text
    // somewhere lasting. Null gives the empty text.
    static std::string_view texteId(Valeur v, std::string &texte)
    {
        if (v.is_string())
            return v.vue();
        texte = v.is_null() ? std::string() : u8(json::enTexte(v));
        return texte;
    }

    Indicateurs r;
    QHash<QString, qsizetype> index;
    // The loans disbursed, by the text of their id: views of the rows' own
    // texts (an id that is not a text kept as its text).
    std::unordered_set<std::string_view> decaisses;
    // A deque, because adding at its end leaves the existing strings where they are. In a vector,
    // growth would move them and the views held in the set would dangle, short strings included.
    std::deque<std::string> idsTextes;
    // currency → its debtors' ids, views of the rows' own texts (an id that
    // is not a text kept as its text).
    QHash<QString, std::unordered_set<std::string_view>> debiteurs;
    std::deque<std::string> membresTextes;
    // The day of maintenant, against which due dates are compared.
    QDate aujourdhui;
    // The entry of a run of one currency is found once.
    credits::SuiteDevise suite;
    qsizetype ie = -1; // the entry of code in r
    QString code;
    // Points to a value inside debiteurs, where an insertion may move the values. It is therefore
    // cleared at each change of currency and looked up again before the next use.
    std::unordered_set<std::string_view> *sesDebiteurs = nullptr;
};

CumulCreancier::CumulCreancier(Lignes mouvements, const QDateTime &maintenant) : aujourdhui(maintenant.date())
{
    std::string_view codePrecedent, typePrecedent;
    // Null until the first row. A first row with an empty currency equals the initial
    // codePrecedent, and this null is what still makes it get its record. Later it points into r,
    // and is taken again whenever the currency changes, the one moment when r can grow.
    IndicCreancier *courant = nullptr;
    // Matches the initial empty typePrecedent: rows without a type that come first stay Autre
    // without a lookup.
    colonnage::Type type = colonnage::Type::Autre;
    for (const Valeur m : mouvements) {
        const std::string_view code = json::vue(m, "devise_code");
        // Rows of one currency come in runs: the record of the last one is kept.
        if (!courant || code != codePrecedent) {
            codePrecedent = code;
            courant = &entree(r, index, qs(code));
        }
        const std::string_view t = json::vue(m, "type");
        if (t != typePrecedent) {
            typePrecedent = t;
            type = colonnage::typeDe(t);
        }
        compter(*courant, type, json::nombre(m, "montant"), m);
    }
}

// Gives the same records as the walk over rows, but reads type, amount and currency from the
// columns. Position i must be the same movement in colonnes and mouvements, because compter still
// reads the loan id from the row.
CumulCreancier::CumulCreancier(const colonnage::Colonnes &colonnes, Lignes mouvements, const QDateTime &maintenant)
    : aujourdhui(maintenant.date())
{
    // Each currency's entry is found once, by its index in the columns.
    std::vector<qsizetype> entrees(colonnes.devises().size(), -1);
    for (size_t i = 0; i < colonnes.size(); ++i) {
        // Minus one means the currency has not been met yet. Its record is made at its first
        // movement and not from the list of currencies, which keeps the order of first mention.
        qsizetype &ie = entrees[colonnes.devise(i)];
        if (ie < 0) {
            const QString code = qs(colonnes.devises()[colonnes.devise(i)]);
            entree(r, index, code);
            ie = index.value(code);
        }
        compter(r[ie], colonnes.type(i), colonnes.montant(i), mouvements[i]);
    }
}

void CumulCreancier::compter(IndicCreancier &e, colonnage::Type t, double montant, Valeur ligne)
{
    using colonnage::Type;
    // Applied before the switch, so a type with no case below still moves the available balance
    // unless it is neutral. Amounts are expected unsigned, the sign coming from the type: 1000 in
    // and then 300 out leaves 700.
    if (!colonnage::estNeutre(t))
        e.disponible += colonnage::estSortie(t) ? -montant : montant;
    switch (t) {
    case Type::ApportCapital: e.apports += montant; break;
    case Type::RetraitCapital: e.retraits += montant; break;
    case Type::DecaissementCredit: {
        e.prete += montant;
        std::string texte;
        // The id may be a view of the local texte, which dies at the end of this case. Comparing
        // the data pointers tells the two apart, and such an id is first copied into idsTextes.
        const std::string_view credit = texteId(json::champ(ligne, "credit_id"), texte);
        if (!credit.empty())
            decaisses.insert(credit.data() == texte.data() ? std::string_view(idsTextes.emplace_back(texte)) : credit);
        break;
    }
    case Type::RemboursementCapital: e.capitalRembourse += montant; break;
    case Type::RemboursementInteret:
    case Type::InteretRetard: e.interets += montant; break;
    case Type::Penalite:
        // A penalty of no loan is not the creditor's income.
        if (!json::valeurTexte(ligne, "credit_id").isEmpty())
            e.penalites += montant;
        break;
    case Type::FraisCredit: e.frais += montant; break;
    case Type::Depense: e.depenses += montant; break;
    default: break;
    }
}

// Adds one loan to its currency's record. A loan that no disbursement names is skipped entirely,
// even from the count of settled loans. The currency comes from the loan row, not from its
// movements.
void CumulCreancier::ajouter(const Creance &c, const credits::ParCredit &parCredit, SesLus sesLus)
{
    if (decaisses.empty())
        return;
    const Json &pret = c.credit;
    std::string texte;
    if (!decaisses.contains(texteId(json::champ(Valeur(pret), "id"), texte)))
        return;
    const EtatCredit &etat = c.etat;
    const int d = etat.decimales;
    // The position and the debtor set are kept while consecutive loans share a currency. The
    // record may have to be created here, as the movements need not have named that currency.
    if (!suite.suit(pret)) {
        code = json::valeurTexte(pret, "devise_code");
        entree(r, index, code);
        ie = index.value(code);
        suite.garder(pret);
        sesDebiteurs = nullptr;
    }
    IndicCreancier &e = r[ie];
    // 10^d exactly, as std::pow gives it, without the library call.
    const double echelle = nombres::puissanceDix(d);

    // The lines fallen due: the schedule the state was computed on, or
    // the loan's single due date.
    qint64 du = 0;
    // The comparison is strict, so a line dated today is not yet due. With 100.00 due on 1 March
    // and again on 1 April, du is 10000 units on 15 March and also on 1 April, then 20000 from 2
    // April.
    if (etat.echeancier) {
        for (const EtatLigne &l : etat.echeancier->lignes)
            if (l.ligne.date < aujourdhui)
                du += l.ligne.capital + l.ligne.interet + l.ligne.frais;
    } else {
        for (const LigneEch &l : echeancier_credit::lignesOuUnique(pret, d))
            if (l.date < aujourdhui)
                du += l.capital + l.interet + l.frais;
    }
    // Paid: its repayments of capital and interest and its fees.
    qint64 paye = 0;
    // Penalties and late interest are left out because du does not contain them; counting them
    // would make a loan look better repaid than its schedule says. Both branches must keep the
    // same three types.
    if (sesLus) {
        using T = credits::MouvementLu::Type;
        for (const credits::MouvementLu &m : *sesLus)
            if (m.type == T::capital || m.type == T::interet || m.type == T::frais)
                paye += m.unites;
    } else {
        for (const Valeur m : credits::mouvementsDe(parCredit, pret)) {
            const std::string_view t = json::vue(m, "type");
            if (t == "remboursement_capital"sv || t == "remboursement_interet"sv || t == "frais_credit"sv)
                paye += credits::_u(json::nombre(m, "montant"), d);
        }
    }
    e.du += double(du) / echelle;
    // Capped loan by loan, so that one loan paid ahead does not hide another's shortfall. Two
    // loans with 100 due each, paid 150 and 50, add 100 and 50: the rate is 75 %, where an overall
    // sum would give 100 %.
    e.payeSurDu += double(std::min(paye, du)) / echelle;

    const Soldes &s = etat.reste;
    // A settled loan stops here, after its due and paid amounts were added: it still weighs in the
    // repayment rate, but not in the remaining capital, arrears or risk.
    if (json::vue(pret, "statut") == "solde"sv || s.total() == 0) {
        ++e.soldes;
        return;
    }
    e.capitalRestant += double(s.capital) / echelle;
    e.interetsAttendus += double(s.interet) / echelle;
    // A loan with only interest or fees left does not make its member a debtor. The ids form a
    // set, so a member with two loans in one currency counts once, and once again in another
    // currency.
    if (s.capital > 0) {
        if (!sesDebiteurs)
            sesDebiteurs = &debiteurs[code];
        // A string id is kept as a view of the loan row itself, so that row has to live until
        // fin(), longer than the Creance that carried it here.
        const Json &membre = json::champ(pret, "membre_id");
        sesDebiteurs->insert(membre.is_string()
                ? std::string_view(membre.get_ref<const std::string &>())
                : std::string_view(membresTextes.emplace_back(u8(json::valeurTexte(pret, "membre_id")))));
    }
    const qint64 a = arriere(etat);
    if (a > 0) {
        ++e.enRetard;
        e.impayes += double(a) / echelle;
    }
    // The whole remaining capital is at risk, not just the late part, and exactly 30 days does not
    // count. A loan 95 days late enters both this figure and the doubtful one.
    if (c.jours > 30)
        e.par30 += double(s.capital) / echelle;
    // The status "impaye" is enough by itself, whatever the number of days. This is the test of
    // douteux(), and the two must change together or the count would disagree with the labels
    // shown.
    if (c.jours > 90 || json::vue(pret, "statut") == "impaye"sv) {
        ++e.douteux;
        e.capitalDouteux += double(s.capital) / echelle;
    }
}

// Completes the debtor counts and drops a currency whose contributions, lending, balance and
// remaining capital are all exactly zero, whatever its other fields hold.
Indicateurs CumulCreancier::fin()
{
    Indicateurs garde;
    for (IndicCreancier &e : r) {
        const auto d = debiteurs.constFind(e.devise);
        e.debiteurs = d == debiteurs.constEnd() ? 0 : int(d->size());
        if (e.apports == 0 && e.prete == 0 && e.disponible == 0 && e.capitalRestant == 0)
            continue;
        garde.append(e);
    }
    return garde;
}

} // namespace

// The movements must be those the portfolio was made from: the disbursements come from mouvements,
// while each loan's payments come from the grouping stored in pf.
Indicateurs tableauCreancier(const Portefeuille &pf, Lignes mouvements, const QDateTime &maintenant)
{
    CumulCreancier t(mouvements, maintenant);
    for (const Creance &c : pf.prets)
        t.ajouter(c, *pf.parCredit);
    return t.fin();
}

namespace {

// Whether the loan belongs in the follow-up list. The stored status, a zero remainder or the
// computed state each suffice to rule it out. When there is a schedule it decides alone, and the
// late periods are not looked at.
bool creanceASuivre(const Creance &c)
{
    const EtatCredit &etat = c.etat;
    if (json::vue(c.credit, "statut") == "solde"sv || etat.reste.total() == 0 || etat.solde())
        return false;
    return etat.echeancier ? etat.echeancier->arriere() > 0
                           : etat.periodesRetard > 0 && etat.reste.capital + etat.reste.interet + etat.reste.frais > 0;
}

// Latest first; the stable sort leaves loans with equal days in the order of the loan rows.
void trierParRetard(QList<Creance> &r)
{
    std::stable_sort(r.begin(), r.end(), [](const Creance &a, const Creance &b) { return a.jours > b.jours; });
}

} // namespace

QList<Creance> creancesASuivre(const Portefeuille &pf)
{
    QList<Creance> r;
    for (const Creance &c : pf.prets)
        if (creanceASuivre(c))
            r.append(c);
    trierParRetard(r);
    return r;
}

Indicateurs tableauCreancier(
    const Json &prets, Lignes mouvements, const DecimalesDe &decimales, const QDateTime &maintenant)
{
    // The indicators keep no loan row: the states share the rows of prets
    // for the time of the call, without a copy.
    // Each loan is added as soon as its state is computed, its movements still
    // at hand, and its state dropped: no portfolio is kept.
    CumulCreancier t(mouvements, maintenant);
    // The rows must be shared and not copied here: a copy would go away with its Creance, while t
    // keeps views of the member ids until fin().
    parcourir(prets, mouvements, decimales, maintenant, rangeesTenues(prets),
        [&t](Creance &&c, const credits::ParCredit &parCredit) { t.ajouter(c, parCredit); });
    return t.fin();
}

Indicateurs tableauCreancier(const DonneesOrg &d, const DecimalesDe &decimales, const QDateTime &maintenant)
{
    // Walks every movement in its constructor, so it has to come before the loans are visited.
    CumulCreancier t(d.colonnes(), d.mouvements(), maintenant);
    parcourirLus(d, decimales, maintenant,
        [&t](Creance &&c, const credits::ParCredit &parCredit, SesLus sesLus) { t.ajouter(c, parCredit, sesLus); });
    return t.fin();
}

QList<Creance> creancesASuivre(const DonneesOrg &d, const DecimalesDe &decimales, const QDateTime &maintenant)
{
    QList<Creance> r;
    // The test reads the state before the move; loans that fail it are dropped as the walk goes
    // on.
    parcourir(d, decimales, maintenant, [&r](Creance &&c, const credits::ParCredit &) {
        if (creanceASuivre(c))
            r.append(std::move(c));
    });
    trierParRetard(r);
    return r;
}

QList<Creance> creancesASuivre(
    const Json &prets, Lignes mouvements, const DecimalesDe &decimales, const QDateTime &maintenant)
{
    // Only the loans followed are kept, each as soon as its state is computed.
    QList<Creance> r;
    parcourir(
        prets, mouvements, decimales, maintenant, rangeesTenues(prets), [&r](Creance &&c, const credits::ParCredit &) {
            if (creanceASuivre(c))
                r.append(std::move(c));
        });
    trierParRetard(r);
    return r;
}

// Null when the currency has no record, which includes one dropped by fin(). The pointer is into
// the caller's list and lasts as long as that list is neither changed nor destroyed.
const IndicCreancier *indicDe(const Indicateurs &indicateurs, const QString &devise)
{
    for (const IndicCreancier &e : indicateurs)
        if (e.devise == devise)
            return &e;
    return nullptr;
}

// Negative when more was withdrawn than contributed.
double fondsPropres(const IndicCreancier &i)
{
    return i.apports - i.retraits;
}

// No rate when nothing has fallen due, which is not the same as a rate of zero. With 150 paid out
// of 200 due, it gives 75.
std::optional<double> tauxRemboursement(const IndicCreancier &i)
{
    if (!(i.du > 0))
        return std::nullopt;
    return i.payeSurDu * 100 / i.du;
}

// Income less expenses, as a percentage of all capital ever lent, not of what is still out.
// Interest 80, penalties 10, fees 10 and expenses 40 on 1000 lent give 6. No figure when nothing
// was lent.
std::optional<double> rentabilite(const IndicCreancier &i)
{
    if (!(i.prete > 0))
        return std::nullopt;
    return (i.interets + i.penalites + i.frais - i.depenses) * 100 / i.prete;
}

// Zero, and not a missing value, when no capital remains. With 250 late by more than 30 days out
// of 1000 remaining, it gives 25.
double risque30(const IndicCreancier &i)
{
    return i.capitalRestant > 0 ? i.par30 * 100 / i.capitalRestant : 0;
}

QString pourcent(std::optional<double> taux)
{
    if (!taux)
        return QStringLiteral("—");
    return QString::fromStdString(credits::texteFixe(*taux, 1)) + QStringLiteral(" %");
}

// A missing rate stands for 100 and is not signalled; neither is exactly 95.
bool tauxSignale(std::optional<double> taux)
{
    return taux.value_or(100) < 95;
}
// A missing figure stands for 0, so it is not signalled: only a loss is.
bool rentabiliteSignalee(std::optional<double> r)
{
    return r.value_or(0) < 0;
}

bool douteux(const Creance &c)
{
    return c.jours > 90 || json::vue(c.credit, "statut") == "impaye"sv;
}

// The arrears are in smallest units, so they are brought back to an amount with the decimals the
// state was computed at, not with those asked for again.
QString texteArriere(const Creance &c)
{
    const int d = c.etat.decimales;
    return argent(credits::_n(arriere(c.etat), d), json::valeurTexte(c.credit, "devise_code"), d);
}

QString resumeCreance(const Creance &c)
{
    QString t = QStringLiteral("Arriéré ") + texteArriere(c) + QStringLiteral(" · ") + QString::number(c.jours)
        + QStringLiteral(" jour(s) de retard");
    if (douteux(c))
        t += QStringLiteral(" · créance douteuse");
    return t;
}

// --- Sheet ---------------------------------------------------------------------

const QList<QPair<QString, QString>> &statuts()
{
    // Built at the first call and kept, so the returned reference stays valid. Besides the labels,
    // it is the list of codes statutInitial accepts.
    static const QList<QPair<QString, QString>> t = {
        {QStringLiteral("particulier"), QStringLiteral("Particulier")},
        {QStringLiteral("entreprise"), QStringLiteral("Entreprise")},
        {QStringLiteral("organisation"), QStringLiteral("Organisation")},
    };
    return t;
}

// An unknown code comes back unchanged, so the reader still sees what is stored.
QString libelleStatut(const QString &code)
{
    for (const auto &s : statuts())
        if (s.first == code)
            return s.second;
    return code;
}

// A missing sheet, or one that is not an object, gives an empty object, so the callers can read
// its fields without testing for it.
Json ficheDe(const Json &cfg)
{
    if (!cfg.is_object())
        return Json::object();
    const Json *f = json::trouver(cfg, "creancier");
    return f && f->is_object() ? *f : Json::object();
}

QString titreFiche(const Json &fiche, const Json &org)
{
    const QString nom = json::valeurTexte(fiche, "nom");
    return nom.isEmpty() ? json::valeurTexte(org, "nom") : nom;
}

QString sousTitreFiche(const Json &fiche)
{
    const QString statut = json::valeurTexte(fiche, "statut");
    QStringList parts{statut.isEmpty() ? QStringLiteral("Statut à préciser") : libelleStatut(statut)};
    for (const char *cle : {"telephone", "identifiant"}) {
        const QString v = json::valeurTexte(fiche, cle);
        if (!v.isEmpty())
            parts << v;
    }
    return parts.join(QStringLiteral(" · "));
}

// The sheet's status comes first, then the organisation's "variante", then "particulier". The
// choice is made before the check: an unknown status in the sheet gives "particulier" without
// trying "variante". Case is ignored, so "Entreprise" gives "entreprise".
QString statutInitial(const Json &fiche, const Json &org)
{
    QString s = json::valeurTexte(fiche, "statut");
    if (s.isEmpty())
        s = json::valeurTexte(org, "variante");
    if (s.isEmpty())
        s = QStringLiteral("particulier");
    s = s.toLower();
    for (const auto &st : statuts())
        if (st.first == s)
            return s;
    return QStringLiteral("particulier");
}

SaisieFiche saisieInitiale(const Json &cfg, const Json &org)
{
    const Json fiche = ficheDe(cfg);
    SaisieFiche s;
    s.nom = titreFiche(fiche, org);
    s.statut = statutInitial(fiche, org);
    s.telephone = json::valeurTexte(fiche, "telephone");
    s.adresse = json::valeurTexte(fiche, "adresse");
    s.identifiant = json::valeurTexte(fiche, "identifiant");
    return s;
}

Json cfgAvecFiche(const Json &cfg, const SaisieFiche &s)
{
    Json r = cfg.is_object() ? cfg : Json::object();
    // Replaces the whole sheet, so a key outside these five does not survive in it; the other
    // settings of cfg are kept. Cleared fields are written as empty texts.
    r["creancier"] =
        Json{{"nom", u8(s.nom.trimmed())}, {"statut", u8(s.statut)}, {"telephone", u8(s.telephone.trimmed())},
            {"adresse", u8(s.adresse.trimmed())}, {"identifiant", u8(s.identifiant.trimmed())}};
    return r;
}

// --- Capital --------------------------------------------------------------------

QStringList devisesCapital(const InfoDevises *devises, const Json &org)
{
    if (devises && !devises->codes.isEmpty())
        return devises->codes;
    const QString ref = json::valeurTexte(org, "devise_reference");
    return {ref.isEmpty() ? QStringLiteral("USD") : ref};
}

// USD wins wherever it stands in the list; an empty list gives an empty text.
QString deviseInitiale(const QStringList &codes)
{
    if (codes.contains(QStringLiteral("USD")))
        return QStringLiteral("USD");
    return codes.value(0);
}

// The balance is a sum of doubles and may fall a hair short, hence the margin: 100 against
// 99.999999 passes, 100.01 against 100 is refused.
std::optional<QString> refusRetrait(double montant, double disponible, const QString &devise, int decimales)
{
    if (montant - disponible > 0.00001)
        return QStringLiteral("Retrait impossible : seulement ") + argent(disponible, devise, decimales)
            + QStringLiteral(" disponibles.");
    return std::nullopt;
}

// Builds the row of a contribution or withdrawal, without recording it. The amount is stored as
// given and the direction lies in the type alone, so a withdrawal is passed as a positive amount.
Json ligneCapital(const QString &id, const QString &orgId, std::optional<QString> caisseId, bool apport,
    const QString &devise, double montant, const QString &utilisateur, Json detailsPaiement, const QString &note,
    const QString &jour)
{
    Json details = detailsPaiement.is_object() ? std::move(detailsPaiement) : Json::object();
    // Written after the payment details, so it replaces a "categorie" they may carry. A "note" of
    // theirs is replaced only when the typed note is not blank.
    details["categorie"] = apport ? "Fonds propres du créancier" : "Retrait du créancier";
    const QString precision = note.trimmed();
    if (!precision.isEmpty())
        details["note"] = u8(precision);
    Json l{{"id", u8(id)}, {"organisation_id", u8(orgId)}, {"membre_id", nullptr}};
    // Without a cash box the key is left out, whereas membre_id is present and null.
    if (caisseId)
        l["caisse_id"] = u8(*caisseId);
    l["type"] = apport ? "apport_capital" : "retrait_capital";
    l["devise_code"] = u8(devise);
    l["montant"] = montant;
    l["cree_par"] = u8(utilisateur);
    l["details"] = std::move(details);
    l["date_mouvement"] = u8(jour);
    return l;
}

// --- Document -------------------------------------------------------------------

DocNuvra document(const Json &org, const Indicateurs &indicateurs, const QList<Creance> &creances,
    const QHash<QString, QString> &noms, const DecimalesDe &decimales, const Json &fiche, const QDate &aujourdhui)
{
    const QString orgNom = json::valeurTexte(org, "nom");
    QList<BlocDoc> blocs;
    const QString nom = json::valeurTexte(fiche, "nom");
    // The creditor's block depends on the name: a sheet with a status but no name shows neither.
    if (!nom.isEmpty()) {
        BlocDoc b{QStringLiteral("Créancier"), {{QStringLiteral("Nom"), nom, true}}};
        const QString statut = json::valeurTexte(fiche, "statut");
        if (!statut.isEmpty())
            b.lignes.append({QStringLiteral("Statut"), libelleStatut(statut)});
        blocs.append(b);
    }
    // One block per currency, in the order of the indicators; amounts in different currencies are
    // never added together.
    for (const IndicCreancier &i : indicateurs) {
        const int d = decimales ? decimales(i.devise) : 2;
        const auto a = [&](double v) { return argent(v, i.devise, d); };
        BlocDoc b{QStringLiteral("En ") + i.devise};
        b.lignes.append({QStringLiteral("Capital disponible"), a(i.disponible), true});
        b.lignes.append({QStringLiteral("Fonds propres apportés (net)"), a(fondsPropres(i))});
        b.lignes.append({QStringLiteral("Capital prêté (total)"), a(i.prete)});
        b.lignes.append({QStringLiteral("Capital restant à récupérer"), a(i.capitalRestant), true});
        b.lignes.append({QStringLiteral("Intérêts encaissés"), a(i.interets)});
        b.lignes.append({QStringLiteral("Intérêts attendus"), a(i.interetsAttendus)});
        // Fees and penalties appear only when there are some, while the other lines are printed
        // even at zero.
        if (i.frais > 0)
            b.lignes.append({QStringLiteral("Frais encaissés"), a(i.frais)});
        if (i.penalites > 0)
            b.lignes.append({QStringLiteral("Pénalités encaissées"), a(i.penalites)});
        b.lignes.append({QStringLiteral("Débiteurs actifs"), QString::number(i.debiteurs)});
        b.lignes.append({QStringLiteral("Crédits soldés"), QString::number(i.soldes)});
        b.lignes.append({QStringLiteral("Crédits en retard"), QString::number(i.enRetard), false, i.enRetard > 0});
        b.lignes.append({QStringLiteral("Impayés (échus non payés)"), a(i.impayes), false, i.impayes > 0});
        b.lignes.append({QStringLiteral("Taux de remboursement"), pourcent(tauxRemboursement(i))});
        const double par = risque30(i);
        b.lignes.append({QStringLiteral("Portefeuille à risque (> 30 jours)"), pourcent(par), false, par > 0});
        b.lignes.append({QStringLiteral("Rentabilité (revenus − dépenses) / prêté"), pourcent(rentabilite(i))});
        b.lignes.append({QStringLiteral("Créances douteuses (> 90 jours)"),
            QString::number(i.douteux) + QStringLiteral(" · ") + a(i.capitalDouteux), false, i.douteux > 0});
        blocs.append(b);
    }
    if (!creances.isEmpty()) {
        BlocDoc b{QStringLiteral("Créances à suivre")};
        b.entetes = {QStringLiteral("Débiteur"), QStringLiteral("Arriéré"), QStringLiteral("Jours de retard"),
            QStringLiteral("État")};
        // Rows follow the order of creances, so the caller sorts them. A member missing from noms
        // gives an empty name cell.
        for (const Creance &c : creances)
            b.rangees.append({noms.value(json::valeurTexte(c.credit, "membre_id")), texteArriere(c),
                QString::number(c.jours), douteux(c) ? QStringLiteral("douteuse") : QStringLiteral("en retard")});
        blocs.append(b);
    }
    // Added in all cases, so the document has its closing notes even with no indicator and no loan
    // to follow.
    BlocDoc fin;
    fin.notes = {QStringLiteral("Le capital disponible est calculé à partir des opérations enregistrées : apports et "
                                "remboursements, moins les prêts et les retraits."),
        QStringLiteral("Les fonds prêtés sont les fonds propres du créancier. Nuvra ne délivre aucune autorisation "
                       "d'exercer une activité financière réglementée.")};
    blocs.append(fin);
    return DocNuvra{
        .titre = QStringLiteral("Tableau de bord du créancier"),
        .sousTitre = QStringLiteral("Situation au ") + credits::dateFr(credits::jour(aujourdhui)),
        .orgNom = orgNom,
        .fichier =
            recu::nomFichier(QStringLiteral("Créancier - ") + orgNom + QStringLiteral(" - ") + recu::datePourFichier()),
        .blocs = blocs,
        .avecExcel = true,
    };
}

// What the organisation still owes its own lenders, per lender and currency. decimales must hold a
// function here, as it is called without a test.
QList<DettePreteur> dettesPreteurs(Lignes mouvements, const DecimalesDe &decimales)
{
    struct Compte
    {
        QString cle, devise, nom;
        qint64 recu = 0, rembourse = 0;
    };
    QList<Compte> comptes;
    for (const Valeur m : mouvements) {
        const std::string_view t = json::vue(m, "type");
        const bool pret = t == "pret_recu"sv;
        if (!pret && t != "remboursement_bailleur"sv)
            continue;
        const Valeur details = json::champ(m, "details");
        // The lender is known by the id in the details, else by the fund. Movements with neither
        // share one account per currency.
        QString cle = json::valeurTexte(details, "bailleur_id");
        if (cle.isEmpty())
            cle = json::valeurTexte(m, "fonds_id");
        const QString devise = json::texte(m, "devise_code");
        auto it = std::find_if(
            comptes.begin(), comptes.end(), [&](const Compte &c) { return c.cle == cle && c.devise == devise; });
        if (it == comptes.end()) {
            comptes.append({cle, devise, json::texte(details, "bailleur").trimmed()});
            // The append may have moved the list's storage, so the iterator is taken again from
            // the new end.
            it = comptes.end() - 1;
        }
        // The first name that is not blank is kept, even if it comes with a later movement.
        if (it->nom.isEmpty())
            it->nom = json::texte(details, "bailleur").trimmed();
        // Summed as integers, so the comparison below is exact: 500.00 received and 120.00 repaid
        // leave 50000 − 12000 = 38000 units, and a loan repaid in full leaves exactly zero and is
        // not listed.
        const qint64 u = credits::_u(json::nombre(m, "montant"), decimales(devise));
        (pret ? it->recu : it->rembourse) += u;
    }
    QList<DettePreteur> dettes;
    for (const Compte &c : comptes)
        if (c.recu > c.rembourse)
            dettes.append({c.devise, c.nom.isEmpty() ? QStringLiteral("Bailleur") : c.nom, c.recu - c.rembourse});
    return dettes;
}

} // namespace creancier
