/*
 * Computes what a loan owes at a reference moment from its row and its movements. The row's terms
 * are read into a PretLu first, because the movement reader needs the id and decimals found there.
 * Movements reach the computation through a source object, which either walks the rows or replays
 * a list read beforehand, so both ways share the same arithmetic. A loan with a readable schedule
 * has its payments replayed over the instalments; otherwise one due day and one flat interest
 * amount are used. The finished state takes shared ownership of the row.
 */
#include "engine/credits_etat.h"

#include "base/horloge.h"
#include "engine/credits.h"
#include "engine/pret_lu.h"
#include "engine/regles.h"

#include <algorithm>

namespace {

using json::champ;

bool estSolde(const Json &credit)
{
    return json::vue(credit, "statut") == "solde";
}

// Narrows a 128-bit product by pinning it to the nearest qint64 limit, so a huge amount times many
// periods stays huge instead of wrapping to a negative value.
qint64 sature(__int128 v)
{
    return qint64(std::clamp<__int128>(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
}

using TypeMvt = credits::MouvementLu::Type;

// The movement types a loan's state reads; any other type counts for nothing.
std::optional<TypeMvt> typeDe(std::string_view t)
{
    if (t == "remboursement_capital")
        return TypeMvt::capital;
    if (t == "remboursement_interet")
        return TypeMvt::interet;
    if (t == "frais_credit")
        return TypeMvt::frais;
    if (t == "interet_retard")
        return TypeMvt::retard;
    if (t == "penalite")
        return TypeMvt::penalite;
    return std::nullopt;
}

// The fields of a movement that a loan's state reads.
struct ChampsMvt
{
    Valeur creditId, type, montant, date;
};

// Found in one pass over the movement's keys rather than a search for each.
ChampsMvt champsDe(Valeur m)
{
    ChampsMvt r;
    const Json *j = m.json();
    if (!j) { // a row of a block, or nothing
        r.creditId = json::trouver(m, "credit_id");
        r.type = json::trouver(m, "type");
        r.montant = json::trouver(m, "montant");
        r.date = json::trouver(m, "date_mouvement");
        return r;
    }
    // A row that is neither an object nor part of a block leaves the four fields at their
    // defaults.
    if (!j->is_object())
        return r;
    for (const auto &[texteCle, v] : j->get_ref<const Json::object_t &>()) {
        const std::string_view cle = texteCle;
        if (cle == "credit_id")
            r.creditId = v;
        else if (cle == "type")
            r.type = v;
        else if (cle == "montant")
            r.montant = v;
        else if (cle == "date_mouvement")
            r.date = v;
    }
    return r;
}

using ModePenalite = credits::PretLu::ModePenalite;

// A movement's day: its date_mouvement, else the loan's grant day (read once
// into the loan, or from its row when not read yet).
std::optional<QDate> jourDu(const ChampsMvt &m, const credits::PretLu &lu, const Json &credit)
{
    // A date_mouvement that is present but unreadable gives no day; the grant day stands in only
    // when the field is null.
    if (!m.date.is_null())
        return credits::lireJour(m.date);
    // octroiLu tells "not read yet" apart from "read, but without a valid day", which octroi alone
    // could not express.
    return lu.octroiLu ? lu.octroi : credits::lireJour(Valeur(champ(credit, "date_octroi")));
}

// Calls f(movement) for each of the loan's own movements of a type that
// counts, in order, each read at the loan's decimals: the one reading of the
// rows, whether the state is computed at once or from movements kept.
// autres, when given, counts the movements that name a loan but not this
// one by value (7 for the loan "7").
template<typename F>
void pourSesMouvements(
    const credits::PretLu &lu, const Json &credit, const Lignes &mouvements, F f, size_t *autres = nullptr)
{
    if (!lu.id)
        return;
    const Json &id = *lu.id;
    // A null id must stop here, before any comparison, so that a loan without an id claims no
    // movement; autres is then left as it was.
    if (!mouvements.is_array() || id.is_null())
        return;
    for (const Valeur m : mouvements) {
        const ChampsMvt c = champsDe(m);
        if (!c.creditId || !(c.creditId == id)) {
            // Counted before the type is looked at, so another loan's movement counts here even
            // when its type is not one the state reads. A movement with a null credit_id is not
            // counted.
            if (autres && c.creditId && !c.creditId.is_null())
                ++*autres;
            continue;
        }
        const std::optional<TypeMvt> type = typeDe(c.type.vue());
        if (!type)
            continue;
        credits::MouvementLu x;
        x.type = *type;
        // An unreadable amount counts as 0 and the movement is still passed on.
        x.unites = credits::_u(c.montant.commeDecimal().value_or(0), lu.decimales);
        // Late interest and penalties are only summed, so their day is never needed and is not
        // parsed.
        if (x.type == TypeMvt::capital || x.type == TypeMvt::interet || x.type == TypeMvt::frais)
            x.jour = jourDu(c, lu, credit);
        f(x);
    }
}

// The movements as a state reads them: from the rows, or read beforehand.
struct DepuisLignes
{
    const credits::PretLu &lu;
    const Json &credit;
    const Lignes &mouvements;
    template<typename F> void operator()(F f) const { pourSesMouvements(lu, credit, mouvements, f); }
};
struct DepuisLus
{
    std::span<const credits::MouvementLu> mouvements;
    template<typename F> void operator()(F f) const
    {
        for (const credits::MouvementLu &m : mouvements)
            f(m);
    }
};

// Everything but the schedule's lines, the due day and the grant day.
void lireTermes(const Json &credit, int decimales, credits::PretLu &t)
{
    // A pointer into the row, not a copy: the row must stay alive and in place for as long as
    // these terms are used to match movements.
    t.id = &champ(credit, "id");
    t.decimales = decimales;
    t.solde = estSolde(credit);
    t.capital = echeancier_credit::_u(champ(credit, "capital"), decimales);
    const double taux = json::nombre(credit, "taux", 0);
    t.tauxBp = credits::pointsBase(taux);
    const Json &g = champ(credit, "garantie");
    const Json &tr = champ(g, "taux_retard");
    // Only a numeric taux_retard replaces the ordinary rate. An explicit 0 is kept and means no
    // late interest, while a missing or non-numeric value falls back to taux.
    t.tauxRetardBp = tr.is_number() ? credits::pointsBase(tr.get<double>()) : t.tauxBp;
    const Json &p = champ(g, "penalite");
    t.penaliteFixe = p.is_number() ? credits::_u(p.get<double>(), decimales) : 0;
    // Without a mode, a fixed amount is a fixed penalty; a mode that is not a
    // known text is none.
    const Json &mode = champ(g, "penalite_mode");
    const std::string_view m = json::vue(g, "penalite_mode");
    if (mode.is_null())
        t.mode = t.penaliteFixe > 0 ? ModePenalite::fixe : ModePenalite::aucune;
    else if (m == "fixe")
        t.mode = ModePenalite::fixe;
    else if (m == "pourcentage")
        t.mode = ModePenalite::pourcentage;
    else
        t.mode = ModePenalite::aucune;
    t.penaliteBp = credits::pointsBase(json::nombre(g, "penalite_taux", 0));
    t.baseInitiale = json::vue(g, "penalite_base") == "initial";
    const Json &rep = champ(g, "penalite_repetee");
    // Repeated unless the field is exactly false; a missing value or one of another kind leaves
    // the penalty repeated.
    t.repetee = !(rep.is_boolean() && !rep.get<bool>());
}

// The due day and late period of a loan without a schedule.
void lireEcheance(const Json &credit, credits::PretLu &t)
{
    t.echeance = credits::lireJour(champ(credit, "echeance"));
    // Days in one late period: anything other than the weekly text, a missing value included,
    // gives 30.
    t.periode = json::vue(credit, "periodicite") == "hebdomadaire" ? 7 : 30;
}

// Penalty for n late periods, charged once per period when repeated and at most once otherwise.
// The percentage is rounded for one period and then multiplied: 200 basis points on 10000 units
// give 200, so three periods give 600 if repeated and 200 if not.
qint64 penalite(const credits::PretLu &t, qint64 n, qint64 base)
{
    const qint64 fois = t.repetee ? n : (n > 0 ? 1 : 0);
    if (t.mode == ModePenalite::fixe)
        return sature(__int128(t.penaliteFixe) * fois);
    if (t.mode == ModePenalite::pourcentage)
        return sature(__int128(fois) * credits::pourcentage(t.penaliteBp, base));
    return 0;
}

qint64 auMoinsZero(qint64 v)
{
    return std::max<qint64>(v, 0);
}

} // namespace

// Default rows share one static empty object, so m can be dereferenced without a null check and
// building an empty state allocates no new row.
RangeeCredit::RangeeCredit()
{
    static const auto vide = std::make_shared<const Json>(Json::object());
    m = vide;
}

RangeeCredit::RangeeCredit(std::shared_ptr<const Json> ligne) : m(ligne ? std::move(ligne) : RangeeCredit().m) {}

// Either sign is enough: the row's own status, or balances that add up to zero even though the row
// is not marked.
bool EtatCredit::solde() const
{
    return estSolde(credit) || reste.total() == 0;
}

qint64 EtatCredit::joursRetard() const
{
    if (solde())
        return 0;
    // A schedule answers from its own instalments; the row's echeance is read only for loans
    // without one.
    if (echeancier)
        return echeancier->joursRetard();
    const auto echeance = credits::lireJour(champ(credit, "echeance"));
    if (!echeance || periodesRetard == 0)
        return 0;
    // Calendar days up to today, so that a change of clock time in between
    // does not make it a day short.
    return std::max<qint64>(echeance->daysTo(Horloge::aujourdhui()), 0);
}

double EtatCredit::normal(qint64 unites) const
{
    return credits::_n(unites, decimales);
}

namespace credits {

namespace {

// State of a loan with a single due day. Interest is charged once on the capital: 100000 units at
// 500 basis points give 5000. Two tallies run side by side: every payment lowers the remaining
// balance, but only those made by the due day lower cd and id, on which late charges rest. With
// 40000 repaid in time, two late periods at 500 basis points cost 2 × 3000 = 6000, and a later
// repayment does not reduce that.
template<typename Source>
EtatCredit etatSansEcheancier(
    std::shared_ptr<const Json> ligne, const PretLu &lu, const Source &sesMouvements, const QDateTime &reference)
{
    const int decimales = lu.decimales;
    const qint64 c = lu.capital;
    const qint64 i = pourcentage(lu.tauxBp, c);
    // Without a readable due day there is nothing to be late on.
    const std::optional<QDate> &echeance = lu.echeance;
    const qint64 n = echeance ? avec::periodesRetard(reference, *echeance, lu.periode) : 0;

    qint64 cd = c, id = i;
    qint64 capitalPaye = 0, interetPaye = 0, retardPaye = 0, penalitePaye = 0;
    sesMouvements([&](const MouvementLu &m) {
        const qint64 u = m.unites;
        // A payment on the due day itself is still in time. Without a readable movement day or due
        // day it is not treated as such, though it still counts as paid.
        const auto avantEcheance = [&] { return m.jour && echeance && *m.jour <= *echeance; };
        switch (m.type) {
        case TypeMvt::capital:
            capitalPaye += u;
            if (avantEcheance())
                cd -= u;
            break;
        case TypeMvt::interet:
            interetPaye += u;
            if (avantEcheance())
                id -= u;
            break;
        case TypeMvt::retard: retardPaye += u; break;
        case TypeMvt::penalite: penalitePaye += u; break;
        case TypeMvt::frais: break;
        }
    });
    // Floored before serving as bases, so that paying too much in time cannot produce negative
    // late charges.
    cd = auMoinsZero(cd);
    id = auMoinsZero(id);
    const qint64 pen = penalite(lu, n, lu.baseInitiale ? c + i : cd + id);
    const qint64 retard = sature(__int128(n) * pourcentage(lu.tauxRetardBp, cd));

    EtatCredit e;
    e.decimales = decimales;
    e.periodesRetard = n;
    e.capital = c;
    e.interet = i;
    // Each balance is floored on its own, so an excess paid on capital does not reduce the
    // interest, late interest or penalty still owed. Fees are 0 on this path, which ignores fee
    // movements.
    if (!lu.solde)
        e.reste = Soldes{auMoinsZero(c - capitalPaye), auMoinsZero(i - interetPaye), auMoinsZero(retard - retardPaye),
            auMoinsZero(pen - penalitePaye), 0};
    e.credit = RangeeCredit(std::move(ligne));
    return e;
}

// State of a loan with a schedule. Capital, interest and fee payments are replayed over the lines,
// while late interest and penalty payments are only summed and deducted from the charges computed
// afterwards. Here d is the length of a late period in days.
template<typename Source>
EtatCredit etatEcheancier(std::shared_ptr<const Json> ligne, const PretLu &lu, const Source &sesMouvements,
    const QDateTime &reference, std::span<const LigneEch> lignes, bool degressif, int d)
{
    const int decimales = lu.decimales;
    // The movements are usually the loan's own, a handful: held in place.
    QVarLengthArray<PaiementEch, 64> paiements;
    qint64 retardPaye = 0, penalitePaye = 0;
    sesMouvements([&](const MouvementLu &m) {
        const qint64 u = m.unites;
        // A payment without a usable day is placed on the reference day.
        const auto jour = [&] { return m.jour.value_or(reference.date()); };
        switch (m.type) {
        case TypeMvt::capital: paiements.push_back({jour(), PaiementEch::capital, u}); break;
        case TypeMvt::interet: paiements.push_back({jour(), PaiementEch::interet, u}); break;
        case TypeMvt::frais: paiements.push_back({jour(), PaiementEch::frais, u}); break;
        case TypeMvt::retard: retardPaye += u; break;
        case TypeMvt::penalite: penalitePaye += u; break;
        }
    });
    EtatEch etat = echeancier_credit::rejouerLignes(
        lignes, std::span<PaiementEch>(paiements.data(), size_t(paiements.size())), reference, degressif);
    const qint64 c = lu.capital;
    const EtatLigne *enRetard = etat.premiereEnRetard();
    // Late periods run from the date of the first late instalment, and there are none when no
    // instalment is late.
    const qint64 n = enRetard ? avec::periodesRetard(reference, enRetard->ligne.date, d) : 0;
    // The base is either the whole capital plus the schedule's total interest, or just the arrears
    // found by the replay.
    const qint64 pen = penalite(lu, n, lu.baseInitiale ? c + etat.interetTotal() : etat.arriere());
    const qint64 retard =
        auMoinsZero(echeancier_credit::interetRetardEcheancier(etat, lu.tauxRetardBp, d) - retardPaye);
    const qint64 penaliteDue = auMoinsZero(pen - penalitePaye);

    EtatCredit e;
    e.decimales = decimales;
    e.periodesRetard = n;
    e.capital = c;
    e.interet = etat.interetTotal();
    e.reste = Soldes::zero;
    // Set even for a settled loan, so exigible is present whenever there is a schedule and absent
    // otherwise.
    e.exigible = Soldes::zero;
    if (!lu.solde) {
        e.reste = Soldes{etat.capitalRestant(), etat.interetRestant(), retard, penaliteDue, etat.fraisRestant()};
        // Late interest and penalties are due in full at once, hence the same figures as in reste;
        // only capital, interest and fees are limited to their due part.
        e.exigible = Soldes{etat.exigibleCapital(), etat.exigibleInteret(), retard, penaliteDue, etat.exigibleFrais()};
    }
    // Moved only now, since enRetard and all the balances above are read from etat.
    e.echeancier = std::move(etat);
    e.credit = RangeeCredit(std::move(ligne));
    return e;
}

} // namespace

// Reads a loan's terms once so that several states can be computed from them. The result still
// points into credit through its id, so that row must outlive it.
PretLu lirePret(const Json &credit, int decimales)
{
    PretLu lu;
    lireTermes(credit, decimales, lu);
    lu.octroi = lireJour(Valeur(champ(credit, "date_octroi")));
    lu.octroiLu = true;
    echeancier_credit::EcheancierLu ech;
    lu.aEcheancier = echeancier_credit::lireEcheancier(credit, decimales, ech);
    if (lu.aEcheancier) {
        // Copied, because ech ends with this function while the lines must last as long as lu.
        lu.lignes.assign(ech.lignes.begin(), ech.lignes.end());
        lu.degressif = ech.degressif;
        lu.joursRetardEch = ech.joursRetard;
    } else {
        lireEcheance(credit, lu);
    }
    return lu;
}

namespace {

template<typename Source>
EtatCredit etatDe(
    std::shared_ptr<const Json> credit, const PretLu &lu, const Source &sesMouvements, const QDateTime &reference)
{
    if (lu.aEcheancier)
        return etatEcheancier(std::move(credit), lu, sesMouvements, reference,
            std::span<const LigneEch>(lu.lignes.data(), lu.lignes.size()), lu.degressif, lu.joursRetardEch);
    return etatSansEcheancier(std::move(credit), lu, sesMouvements, reference);
}

} // namespace

// Appends the loan's movements to dans without clearing it, and returns how many name another
// loan. What is kept is already filtered by this loan's id and converted at its decimals, so it
// fits only states of the same loan.
size_t lireMouvements(const Json &credit, const PretLu &lu, Lignes mouvements, std::vector<MouvementLu> &dans)
{
    size_t autres = 0;
    pourSesMouvements(
        lu, credit, mouvements, [&](const MouvementLu &m) { dans.push_back(m); }, &autres);
    return autres;
}

EtatCredit etatCredit(
    std::shared_ptr<const Json> credit, const PretLu &lu, Lignes mouvements, const QDateTime &reference)
{
    if (!credit)
        credit = std::make_shared<const Json>(Json::object());
    // Taken before credit is moved away: the move transfers ownership but leaves the row in place,
    // so the reference stays valid while the movements are read.
    const Json &ligne = *credit;
    return etatDe(std::move(credit), lu, DepuisLignes{lu, ligne, mouvements}, reference);
}

// The movements are taken as already belonging to this loan, since nothing here checks their
// credit_id; lireMouvements produces such a list.
EtatCredit etatCredit(std::shared_ptr<const Json> credit, const PretLu &lu, std::span<const MouvementLu> mouvements,
    const QDateTime &reference)
{
    if (!credit)
        credit = std::make_shared<const Json>(Json::object());
    return etatDe(std::move(credit), lu, DepuisLus{mouvements}, reference);
}

// Reads and computes in one go. The grant day is left unread in lu, so jourDu parses it from the
// row only when a movement has no date.
EtatCredit etatCredit(std::shared_ptr<const Json> credit, Lignes mouvements, int decimales, const QDateTime &reference)
{
    if (!credit)
        credit = std::make_shared<const Json>(Json::object());
    const Json &ligne = *credit;
    PretLu lu;
    lireTermes(ligne, decimales, lu);
    const DepuisLignes sesMouvements{lu, ligne, mouvements};
    // The schedule is read once, with everything the state needs from it,
    // into lines held here (a usual schedule costs no allocation).
    echeancier_credit::EcheancierLu ech;
    if (echeancier_credit::lireEcheancier(ligne, decimales, ech))
        return etatEcheancier(std::move(credit), lu, sesMouvements, reference,
            std::span<const LigneEch>(ech.lignes.data(), size_t(ech.lignes.size())), ech.degressif, ech.joursRetard);
    lireEcheance(ligne, lu);
    return etatSansEcheancier(std::move(credit), lu, sesMouvements, reference);
}

EtatCredit etatCredit(Json &&credit, Lignes mouvements, int decimales, const QDateTime &reference)
{
    return etatCredit(std::make_shared<const Json>(std::move(credit)), mouvements, decimales, reference);
}

// Takes the instalments from the caller instead of the row, though the method and the period
// length still come from credit. The row is copied, so the returned state does not depend on the
// caller's object.
EtatCredit _etatCreditEcheancier(const Json &credit, const Json &mouvements, int decimales, const QDateTime &reference,
    const QList<LigneEch> &lignes)
{
    const auto ligne = std::make_shared<const Json>(credit);
    PretLu lu;
    lireTermes(*ligne, decimales, lu);
    // A named local because DepuisLignes holds references and copies nothing.
    const Lignes sesLignes(mouvements);
    return etatEcheancier(ligne, lu, DepuisLignes{lu, *ligne, sesLignes}, reference,
        std::span<const LigneEch>(lignes.constData(), size_t(lignes.size())),
        echeancier_credit::methodeEcheancier(credit) == u"degressif",
        echeancier_credit::joursParPeriodeEch(echeancier_credit::frequenceEcheancier(credit)));
}

} // namespace credits
