/*
 * Rebuilds the state of tontine cycles from three sources: the cycle rows, the tour rows and the
 * organisation's movements. Tour rows are indexed and movements grouped by cycle and tour, then
 * each cycle gets one tour per hand, filled from both; the figures, arrears and dates are computed
 * from that on demand. A tour counts as paid out because a payout movement names it, not because
 * of its row. Loading is separate: it reads both tables from the server, keeps a copy on the
 * device and falls back on that copy when the read fails.
 */
#include "tontines/tontine.h"

#include "base/erreurs.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "platform/db.h"

#include <QDateTime>
#include <algorithm>
#include <exception>
#include <functional>

namespace {

// A stored amount read tolerantly: a number as it is, a text read as a
// decimal, anything else 0.
double decimalDe(Valeur v)
{
    if (const auto d = v.commeDecimal())
        return *d;
    if (v.is_null())
        return 0;
    // A text that is not a decimal counts as 0, so one bad amount does not stop the whole state
    // from being computed.
    return credits::lireDecimal(json::enTexte(v)).value_or(0);
}

double sommeNette(double x)
{
    return credits::sansResidu(x);
}

QString texteTontine(const Json &ligne, std::string_view cle)
{
    return json::valeurTexte(ligne, cle);
}

// What a movement tells of a cycle: its cycle, its tour number (0 when it
// names none that a cycle could have), its type, member and amount.
struct Trace
{
    QString cycle;
    int tour = 0;
    bool versement = false;
    QString membre;
    double montant = 0;
};

// Gives nothing for a movement of another type, or one whose details lack a cycle or a usable tour
// number; such a movement then counts in no total.
std::optional<Trace> traceDe(Valeur mv)
{
    const std::string_view type = json::vue(mv, "type");
    const bool cotisation = type == "cotisation_tontine";
    const bool versement = type == "versement_tontine";
    if (!cotisation && !versement)
        return std::nullopt;
    const Valeur details = json::trouver(mv, "details");
    if (!details.is_object())
        return std::nullopt;
    const Valeur cycle = json::trouver(details, "tontine_id");
    const Valeur tour = json::trouver(details, "tour");
    if (!cycle || !tour)
        return std::nullopt;
    // The tour as its decimal text: "3" and 3 are one tour, "03" or 3.0 none.
    const QString texteTour = json::enTexte(tour);
    bool ok = false;
    const int n = texteTour.toInt(&ok);
    // Writing the number back and comparing rejects other spellings: "03" reads as 3, which gives
    // "3", so it is refused. indexerTours applies the same comparison, so rows and movements meet
    // under the same keys.
    if (!ok || n < 1 || QString::number(n) != texteTour)
        return std::nullopt;
    Trace t;
    t.cycle = json::enTexte(cycle);
    t.tour = n;
    t.versement = versement;
    t.membre = json::enTexte(json::trouver(mv, "membre_id"));
    t.montant = decimalDe(json::trouver(mv, "montant"));
    return t;
}

// A list and not a hash, because callers rely on the order of first appearance. Adding A 10, B 5,
// then A 5 leaves A 15, B 5.
void ajouter(QList<QPair<QString, double>> &carte, const QString &cle, double montant)
{
    for (auto &p : carte)
        if (p.first == cle) {
            p.second += montant;
            return;
        }
    carte.append({cle, montant});
}

QStringList participantsDe(const Json &cycle)
{
    QStringList r;
    const Json *p = json::trouver(cycle, "participants");
    if (!p || !p->is_array())
        return r;
    r.reserve(qsizetype(p->size()));
    // A null entry is kept as an empty id: the position of a hand is its tour number, and the
    // number of hands is the number of tours, so dropping one would shift those after it.
    for (const Json &e : *p)
        r << (e.is_null() ? QString() : json::enTexte(e));
    return r;
}

// The tour rows of a cycle by number, the first in the loaded order kept.
using ToursParNumero = QHash<int, const Json *>;

// The index holds pointers into tours, not copies, so tours must stay alive and unchanged while it
// is used. etatsTontines uses it only within its own call.
QHash<QString, ToursParNumero> indexerTours(const Json &tours)
{
    QHash<QString, ToursParNumero> index;
    if (!tours.is_array())
        return index;
    for (const Json &t : tours) {
        if (!t.is_object())
            continue;
        const QString texteNumero = texteTontine(t, "numero");
        bool ok = false;
        const int n = texteNumero.toInt(&ok);
        if (!ok || QString::number(n) != texteNumero)
            continue;
        ToursParNumero &cycle = index[texteTontine(t, "tontine_id")];
        // For two rows with the same number in one cycle the first stays; the later one is
        // ignored, not merged.
        if (!cycle.contains(n))
            cycle.insert(n, &t);
    }
    return index;
}

using TracesParTour = QHash<int, std::vector<Trace>>;

QHash<QString, TracesParTour> grouperMouvements(Lignes mouvements, const QSet<QString> &cycles)
{
    QHash<QString, TracesParTour> r;
    for (const Valeur mv : mouvements) {
        auto t = traceDe(mv);
        if (!t || !cycles.contains(t->cycle))
            continue;
        // The two keys are read before push_back moves the trace, so t->cycle is still intact when
        // it is looked up.
        r[t->cycle][t->tour].push_back(std::move(*t));
    }
    return r;
}

// The number of tours comes from the participants, not from the tour rows. With 3 hands, tours 1
// to 3 exist even without rows, and a row or a movement for tour 4 is never looked up.
EtatTontine construireEtat(const Json &cycle, const ToursParNumero &lignes, const TracesParTour &traces)
{
    const int n = int(participantsDe(cycle).size());
    QList<TourTontine> tours;
    tours.reserve(n);
    for (int i = 1; i <= n; ++i) {
        TourTontine t;
        t.numero = i;
        if (const Json *ligne = lignes.value(i, nullptr)) {
            const Json *b = json::trouver(*ligne, "beneficiaire_id");
            if (b && !b->is_null())
                t.beneficiaireId = json::enTexte(*b);
            t.enchere = regles::_d(json::champ(*ligne, "enchere"));
            t.frais = regles::_d(json::champ(*ligne, "frais"));
        }
        const auto it = traces.constFind(i);
        if (it != traces.constEnd())
            for (const Trace &tr : *it) {
                // Several payouts on one tour add up, and one is enough to mark the tour as paid
                // out, even with an amount of 0.
                if (tr.versement) {
                    t.verse = true;
                    t.montantVerse += tr.montant;
                } else {
                    ajouter(t.cotisations, tr.membre, tr.montant);
                }
            }
        tours.append(std::move(t));
    }
    // The cycle row is copied into the state and the tours are moved in, so the state does not
    // depend on the rows it was built from.
    return EtatTontine(cycle, std::move(tours));
}

// Brings a day down to the last one of its month: 31 in February 2024 gives 29.
int jourBorne(int annee, int mois, int jour)
{
    return std::min(jour, QDate(annee, mois, 1).daysInMonth());
}

} // namespace

// --- TourTontine -----------------------------------------------------------

double TourTontine::cotise(const QString &membreId) const
{
    for (const auto &p : cotisations)
        if (p.first == membreId)
            return p.second;
    return 0;
}

double TourTontine::collecte() const
{
    double s = 0;
    for (const auto &p : cotisations)
        s += p.second;
    return sommeNette(s);
}

// --- EtatTontine -----------------------------------------------------------

EtatTontine::EtatTontine(Json t, QList<TourTontine> lesTours)
    : tontine(std::move(t)), tours(std::move(lesTours)), m_participants(participantsDe(tontine))
{}

// Read once at construction; changing the tontine row afterwards would leave this list as it was.
QStringList EtatTontine::participants() const
{
    return m_participants;
}

QStringList EtatTontine::membres() const
{
    QStringList r;
    for (const QString &p : m_participants)
        if (!r.contains(p))
            r << p;
    return r;
}

int EtatTontine::mains(const QString &membreId) const
{
    return int(m_participants.count(membreId));
}

double EtatTontine::montant() const
{
    return regles::_d(json::champ(tontine, "montant"));
}

QString EtatTontine::devise() const
{
    return texteTontine(tontine, "devise_code");
}

double EtatTontine::frais() const
{
    return regles::_d(json::champ(tontine, "frais"));
}

// The cycle's amount is due per hand, not per member: 50 with 4 hands makes 200 a tour.
double EtatTontine::attenduParTour() const
{
    return montant() * double(m_participants.size());
}

double EtatTontine::attenduTotal() const
{
    // Since there are as many tours as hands, 50 with 4 hands makes 200 × 4 = 800.
    return attenduParTour() * double(tours.size());
}

double EtatTontine::encaisse() const
{
    double s = 0;
    for (const TourTontine &t : tours)
        s += t.collecte();
    return sommeNette(s);
}

double EtatTontine::distribue() const
{
    // Adds the amounts actually recorded as paid, not what aVerser works out from contributions,
    // bid and fee.
    double s = 0;
    for (const TourTontine &t : tours)
        s += t.montantVerse;
    return sommeNette(s);
}

double EtatTontine::soldeCaisse() const
{
    return sommeNette(encaisse() - distribue());
}

int EtatTontine::toursVerses() const
{
    return int(std::count_if(tours.cbegin(), tours.cend(), [](const TourTontine &t) { return t.verse; }));
}

// The pointer leads into tours, so it holds only while this state lives and its list is unchanged.
// arrieres compares addresses with it to recognise the current tour.
const TourTontine *EtatTontine::enCours() const
{
    for (const TourTontine &t : tours)
        if (!t.verse)
            return &t;
    return nullptr;
}

std::optional<QString> EtatTontine::prochainBeneficiaire() const
{
    const TourTontine *t = enCours();
    if (!t)
        return std::nullopt;
    if (t->beneficiaireId)
        return t->beneficiaireId;
    // Only these two orders make the list of hands the order of payout: tour 3 goes to the entry
    // at index 2. A beneficiary written in the tour's row comes first in every mode.
    const QString mode = texteTontine(tontine, "mode_ordre");
    if (mode == QLatin1String("fixe") || mode == QLatin1String("negocie")) {
        const qsizetype i = t->numero - 1;
        if (i >= 0 && i < m_participants.size())
            return m_participants.at(i);
    }
    return std::nullopt;
}

double EtatTontine::reste(const TourTontine &tour, const QString &membreId) const
{
    const double du = montant() * double(mains(membreId));
    const double r = sommeNette(du - tour.cotise(membreId));
    // This test must come before the clamp, whose upper bound may not be below its lower one. With
    // 2 hands at 50 the member owes 100: 30 paid leaves 70, and 120 paid gives -20, brought up to
    // 0.
    if (du <= 0)
        return 0;
    return std::clamp(r, 0.0, du);
}

QStringList EtatTontine::servis() const
{
    QStringList r;
    for (const TourTontine &t : tours)
        if (t.verse && t.beneficiaireId && !r.contains(*t.beneficiaireId))
            r << *t.beneficiaireId;
    return r;
}

QStringList EtatTontine::risques() const
{
    const TourTontine *courant = enCours();
    if (!courant)
        return {};
    const QStringList s = servis();
    QStringList r;
    // Being served is not enough to be listed: the member must also owe more than kZero on the
    // current tour, so a rounding leftover raises no alert.
    for (const QString &m : membres())
        if (s.contains(m) && reste(*courant, m) > tontine::kZero)
            r << m;
    return r;
}

QList<QPair<QString, double>> EtatTontine::arrieres(const QDate &aujourdhui) const
{
    const TourTontine *courant = enCours();
    const QStringList lesMembres = membres();
    QList<QPair<QString, double>> r;
    for (const TourTontine &t : tours) {
        // Unpaid tours after the current one are skipped even if their day has passed. Paid-out
        // tours stay in, because a payout does not clear a missing contribution.
        if (!t.verse && &t != courant)
            continue;
        // A tour planned for today is not late yet; it becomes so tomorrow.
        if (datePrevue(t.numero) >= aujourdhui)
            continue;
        for (const QString &m : lesMembres) {
            const double x = reste(t, m);
            if (x > tontine::kZero)
                ajouter(r, m, x);
        }
    }
    return r;
}

QList<QPair<QString, double>> EtatTontine::obligationsServis() const
{
    QList<QPair<QString, double>> r;
    for (const QString &m : servis()) {
        double s = 0;
        // Counts the current tour and all later ones not paid out, whatever their date. A member
        // with one hand at 50, served on tour 1 of 3 with nothing paid since, still owes 100. What
        // is missing on paid-out tours belongs to arrieres.
        for (const TourTontine &t : tours)
            if (!t.verse)
                s += reste(t, m);
        s = sommeNette(s);
        if (s > tontine::kZero)
            r.append({m, s});
    }
    return r;
}

QDate EtatTontine::datePrevue(int n) const
{
    QDate debut;
    if (const auto d = credits::lireJour(json::champ(tontine, "date_debut")))
        debut = *d;
    // Without a readable start date the plan starts today, so the dates then move from one day to
    // the next.
    if (!debut.isValid())
        debut = credits::aujourdhui();
    const QString frequence = texteTontine(tontine, "frequence");
    if (frequence == QLatin1String("hebdomadaire"))
        return debut.addDays(7LL * (n - 1));
    if (frequence == QLatin1String("bimensuelle"))
        return debut.addDays(14LL * (n - 1));
    // Months are counted from the start date, not from the previous tour, so a short month does
    // not pull the later days down. From 31 January 2024, tour 2 falls on 29 February, tour 3 on
    // 31 March, and tour 13 has index 12, hence January 2025. Any frequency other than the two
    // above is taken as monthly.
    const int index = (debut.month() - 1) + (n - 1);
    const int annee = debut.year() + index / 12;
    const int mois = index % 12 + 1;
    return QDate(annee, mois, jourBorne(annee, mois, debut.day()));
}

// --- tontine ----------------------------------------------------------------

namespace tontine {

const Table &libellesFrequence()
{
    // The first two codes are also compared in datePrevue, so renaming one here alone would change
    // its label lookup but not the dates.
    static const Table t = {{QStringLiteral("hebdomadaire"), QStringLiteral("Chaque semaine")},
        {QStringLiteral("bimensuelle"), QStringLiteral("Toutes les 2 semaines")},
        {QStringLiteral("mensuelle"), QStringLiteral("Chaque mois")}};
    return t;
}

const Table &libellesModeOrdre()
{
    static const Table t = {{QStringLiteral("fixe"), QStringLiteral("Ordre fixe")},
        {QStringLiteral("tirage"), QStringLiteral("Tirage au sort par le serveur")},
        {QStringLiteral("negocie"), QStringLiteral("Ordre négocié entre membres")},
        {QStringLiteral("priorite"), QStringLiteral("Priorité votée par l'assemblée")},
        {QStringLiteral("enchere"), QStringLiteral("Enchères")}};
    return t;
}

const Table &libellesRegles()
{
    static const Table t = {{QStringLiteral("retard"), QStringLiteral("Retards")},
        {QStringLiteral("defaillance"), QStringLiteral("Défaillance")},
        {QStringLiteral("cloture"), QStringLiteral("Clôture")}};
    return t;
}

QString libelle(const Table &table, const QString &code)
{
    for (const auto &p : table)
        if (p.first == code)
            return p.second;
    return {};
}

EtatTontine etatTontine(const Json &cycle, const Json &tours, Lignes mouvements)
{
    // One cycle goes through the same path as several, as a list of one, so both entry points give
    // the same state.
    Json un = Json::array();
    un.push_back(cycle);
    return etatsTontines(un, tours, mouvements).value(0);
}

QList<EtatTontine> etatsTontines(const Json &cycles, const Json &tours, Lignes mouvements)
{
    QList<EtatTontine> r;
    if (!cycles.is_array())
        return r;
    // The ids are gathered first so that the single pass over the movements can drop those of
    // other cycles.
    QSet<QString> ids;
    for (const Json &c : cycles)
        ids.insert(texteTontine(c, "id"));
    const auto index = indexerTours(tours);
    const auto traces = grouperMouvements(mouvements, ids);
    // Shared empty maps for a cycle without rows or movements. Both branches of the choice below
    // are then existing objects, and no map is copied.
    static const ToursParNumero aucunTour;
    static const TracesParTour aucuneTrace;
    for (const Json &c : cycles) {
        const QString id = texteTontine(c, "id");
        const auto lignes = index.constFind(id);
        const auto mv = traces.constFind(id);
        r.append(construireEtat(
            c, lignes == index.constEnd() ? aucunTour : *lignes, mv == traces.constEnd() ? aucuneTrace : *mv));
    }
    return r;
}

bool peutCreerTontine(const Json &org)
{
    return equipe::peut(org, QStringLiteral("caisse"));
}

bool peutDesigner(const Json &org)
{
    const QString role = equipe::monRole(org);
    static const QStringList bureau = {QStringLiteral("proprietaire"), QStringLiteral("president"),
        QStringLiteral("secretaire"), QStringLiteral("tresorier")};
    if (bureau.contains(role))
        return true;
    // This role depends on its rights, either of the two being enough; the office roles above need
    // no such right, and other roles are refused.
    if (role == QLatin1String("perso"))
        return equipe::peut(org, QStringLiteral("caisse")) || equipe::peut(org, QStringLiteral("reunion"));
    return false;
}

QString cleCopie(const QString &orgId)
{
    return QStringLiteral("tontines_") + orgId;
}

std::optional<Chargement> issueChargement(const std::optional<std::pair<Json, Json>> &lu, const Json &copie)
{
    if (lu)
        return Chargement{lu->first, lu->second, false};
    // The copy is null when nothing was kept, which ends here too. A copy that is used comes back
    // marked horsLigne.
    if (!copie.is_object())
        return std::nullopt;
    try {
        return Chargement{Local::liste(json::champ(copie, "t")), Local::liste(json::champ(copie, "r")), true};
    } catch (const Erreur &) {
        // A damaged copy is no copy: the read's own failure is said.
        return std::nullopt;
    }
}

namespace {

// The parameters are taken by value because the coroutine can outlive its caller's variables while
// it waits.
QCoro::Task<Json> lireTable(QString table, QString orgId, QString ordre)
{
    const Requete requete = appli::db()
                                .table(table)
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("organisation_id"), u8(orgId))
                                .order(ordre, false);
    // Named before the wait: GCC 12 destroys the temporaries of a co_await
    // expression twice when the wait throws.
    auto tache = requete.executer();
    co_return co_await std::move(tache);
}

// The tables are read one after the other, and a failure of either throws, so cycles are never
// returned without their tours.
QCoro::Task<std::pair<Json, Json>> lireServeur(QString orgId)
{
    std::function<QCoro::Task<Json>()> cycles = [orgId]() {
        return lireTable(QStringLiteral("tontines"), orgId, QStringLiteral("cree_le"));
    };
    auto t1 = Local::net<Json>(std::move(cycles), 20);
    const Json lignesCycles = co_await std::move(t1);
    std::function<QCoro::Task<Json>()> tours = [orgId]() {
        return lireTable(QStringLiteral("tontine_tours"), orgId, QStringLiteral("numero"));
    };
    auto t2 = Local::net<Json>(std::move(tours), 20);
    const Json lignesTours = co_await std::move(t2);
    co_return std::make_pair(Local::liste(lignesCycles), Local::liste(lignesTours));
}

} // namespace

QCoro::Task<Json> decisionsAdoptees(QString orgId)
{
    std::function<QCoro::Task<Json>()> lecture = [orgId]() -> QCoro::Task<Json> {
        return appli::db()
            .table(QStringLiteral("decisions"))
            .select(QStringLiteral("id, numero, question, date_decision"))
            .eq(QStringLiteral("organisation_id"), u8(orgId))
            .eq(QStringLiteral("resultat"), "adoptee")
            .order(QStringLiteral("numero"), false)
            .limit(30)
            .executer();
    };
    Json r;
    try {
        auto t = Local::net<Json>(std::move(lecture), 20);
        r = co_await std::move(t);
        // Inside the try as well, so an answer that cannot be turned into a list also ends as no
        // decisions.
        r = Local::liste(r);
    } catch (...) {
        // Unreadable decisions count as none: the page then asks to record
        // the adopted decision first.
        r = Json::array();
    }
    co_return r;
}

// The server is tried first whatever is kept on the device, and the copy is looked up only if that
// read fails.
QCoro::Task<Chargement> chargerTontines(QString orgId)
{
    const QString cle = cleCopie(orgId);
    std::optional<std::pair<Json, Json>> lu;
    // The failure is held, not thrown at once, because the kept copy may still give a result.
    std::exception_ptr erreur;
    try {
        auto t = lireServeur(orgId);
        lu = co_await std::move(t);
    } catch (...) {
        erreur = std::current_exception();
    }
    if (lu) {
        try {
            // Both lists go under one key in one write, so a kept copy pairs cycles and tours of
            // the same load.
            Local::ecrire(cle, Json{{"t", lu->first}, {"r", lu->second}});
        } catch (const Erreur &) {
            // The lists just read are shown all the same; the copy is
            // written again at the next load.
        }
    }
    Json copie;
    if (!lu) {
        try {
            const JsonPtr p = Local::lire(cle);
            if (p)
                copie = *p;
        } catch (const Erreur &) {
            // An unreadable copy is no copy.
        }
    }
    auto issue = issueChargement(lu, copie);
    // issueChargement gives a result whenever lu is set, so reaching this rethrow means the read
    // failed and erreur holds its exception.
    if (!issue)
        std::rethrow_exception(erreur);
    co_return std::move(*issue);
}

} // namespace tontine
