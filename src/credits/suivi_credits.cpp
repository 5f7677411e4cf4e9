/*
 * Turns the computed state of a loan into the texts, tints and rows of the loan list, the loan's
 * card, its movement history and its schedule table. The functions read an EtatCredit and return
 * values ready to show; ordonner alone rearranges the list it is given, and lireVersions alone
 * queries the database. The state's amounts stay in whole minor units for sums and comparisons and
 * become text at the last step. Historique and LignesEcheances prepare their data once when built,
 * then format a row when it is asked for; historique and tableauEcheances use them to produce all
 * the rows at once.
 */
#include "credits/suivi_credits.h"
#include "base/montant.h"

#include "credits/modifier_echeancier.h"
#include "engine/credits.h"
#include "engine/echeancier_credit.h"
#include "engine/regles.h"
#include "platform/db.h"

#include <algorithm>
#include <array>
#include <vector>

namespace suivi_credits {

namespace {

namespace ec = echeancier_credit;

// Where the state's minor units become text: e.normal gives the figure to show, and the loan's own
// decimales sets how many decimals are written.
QString montant(const EtatCredit &e, qint64 u)
{
    return credits::fmtd(e.normal(u), e.decimales);
}
QString montantDev(const EtatCredit &e, qint64 u)
{
    return montant(e, u) + u' ' + json::texte(e.credit, "devise_code");
}
bool prive(const Json &org)
{
    return regles::typeCodeDe(org) == u"credit_prive";
}

} // namespace

bool estSolde(const EtatCredit &etat)
{
    return etat.solde();
}

// The sort key of ordonner: 0 for late, 1 for running, 2 for settled. A settled loan that still
// counts late periods goes to the end, not to the top.
int rang(const EtatCredit &etat)
{
    if (etat.periodesRetard > 0 && !estSolde(etat))
        return 0;
    return estSolde(etat) ? 2 : 1;
}

void ordonner(QList<EtatCredit> &etats)
{
    // Each loan's rank and due date read once, not at every comparison, and
    // the states moved once, in their new order.
    struct Cle
    {
        int rang;
        QString echeance;
        // The state's place in the list before the sort, used afterwards to fetch it.
        qsizetype indice;
    };
    std::vector<Cle> cles;
    cles.reserve(size_t(etats.size()));
    for (qsizetype i = 0; i < etats.size(); ++i)
        cles.push_back(Cle{rang(etats[i]), json::texte(etats[i].credit, "echeance"), i});
    // Due dates are compared as text, which follows the calendar only when the year comes first,
    // then month and day with two digits. An empty date sorts ahead of the others of its rank. The
    // stable sort leaves loans equal on both keys in the order they came in.
    std::stable_sort(cles.begin(), cles.end(), [](const Cle &a, const Cle &b) {
        if (a.rang != b.rang)
            return a.rang < b.rang;
        return a.echeance < b.echeance;
    });
    QList<EtatCredit> ordonnes;
    ordonnes.reserve(etats.size());
    // Each index occurs once in cles, so no state is moved from twice. Until the assignment below,
    // etats holds only emptied states and must not be read.
    for (const Cle &c : cles)
        ordonnes.push_back(std::move(etats[c.indice]));
    etats = std::move(ordonnes);
}

// Anything but an array gives an empty array, so the caller can loop over the result without a
// test.
Json demandesGardees(const Json &creditsEnAttente, const QDate &aujourdhui)
{
    // Calendar days: the window never moves with the clock time.
    const QString limite = credits::jour(aujourdhui.addDays(-30));
    Json r = Json::array();
    if (!creditsEnAttente.is_array())
        return r;
    for (const Json &c : creditsEnAttente) {
        const QString octroi = json::texte(c, "date_octroi");
        // A request awaiting approval stays whatever its age. Another one needs a date, compared
        // as text with the limit, which is itself included: on 31 March the limit is 1 March, and
        // a request of that day is kept.
        if (json::vue(c, "statut") == "a_valider" || (!octroi.isEmpty() && octroi >= limite))
            r.push_back(c);
    }
    return r;
}

LigneListe ligneCredit(const EtatCredit &etat, const QString &nom)
{
    LigneListe l;
    l.id = json::valeurTexte(etat.credit, "id");
    l.titre = nom;
    const QString dev = json::texte(etat.credit, "devise_code");
    l.sousTitre = QStringLiteral("Capital ") + montant(etat, etat.capital) + u' ' + dev + QStringLiteral(" · échéance ")
        + texteEcheance(etat);
    const bool solde = estSolde(etat);
    const bool retard = etat.periodesRetard > 0 && !solde;
    // The amount depends on the stored statut and the remaining total, while the badge and the
    // tick follow estSolde. A change to one of these tests does not carry over to the other.
    if (json::vue(etat.credit, "statut") != "solde" && etat.reste.total() > 0) {
        l.montant = montantDev(etat, etat.reste.total());
    } else {
        l.montant = QStringLiteral("Soldé");
        l.teinteMontant = Teinte::solde;
    }
    if (retard)
        l.retard = QStringLiteral("Retard : ") + QString::number(etat.periodesRetard) + QStringLiteral(" période(s)");
    // retard is already false for a settled loan, so the order of these choices cannot show a
    // settled loan as late.
    l.badge = retard ? Teinte::retard : solde ? Teinte::solde : Teinte::cours;
    l.coche = solde;
    return l;
}

LigneListe ligneDemande(const Json &demande, const QString &nom, int decimales)
{
    LigneListe l;
    l.titre = nom;
    // Only "refuse" counts as refused; any other statut is worded as waiting for the second
    // person. The capital comes from the request itself as a plain number, since there is no
    // EtatCredit here to convert minor units.
    l.refuse = json::vue(demande, "statut") == "refuse";
    l.sousTitre = QStringLiteral("Capital ") + credits::fmtd(json::nombre(demande, "capital"), decimales) + u' '
        + json::texte(demande, "devise_code") + QStringLiteral(" · ")
        + (l.refuse ? QStringLiteral("refusé") : QStringLiteral("attend l'accord d'une deuxième personne"));
    l.badge = l.refuse ? Teinte::grise : Teinte::attention;
    return l;
}

// The last line of the schedule wins over the credit's "echeance" field. The field is used when
// there is no schedule or when the schedule has no line.
QString texteEcheance(const EtatCredit &etat)
{
    if (etat.echeancier && !etat.echeancier->lignes.isEmpty())
        return credits::dateFr(credits::jour(etat.echeancier->lignes.last().ligne.date));
    return credits::dateFr(json::champ(etat.credit, "echeance"));
}

QString titreListe(const Json &org)
{
    return prive(org) ? QStringLiteral("Prêts et créances") : QStringLiteral("Crédits");
}
QString libelleNouveau(const Json &org)
{
    return prive(org) ? QStringLiteral("Nouveau prêt") : QStringLiteral("Nouveau crédit");
}
QString texteVide()
{
    return QStringLiteral("Aucun crédit pour le moment.\nAppuie sur « Nouveau crédit ».");
}

std::optional<QString> banniere(const EtatCredit &etat)
{
    if (etat.periodesRetard <= 0 || estSolde(etat))
        return std::nullopt;
    // With a schedule, the sentence names the first late line and counts days. When no line is
    // late although periodesRetard is above 0, control falls through to the sentence that counts
    // periods.
    if (etat.echeancier)
        if (const EtatLigne *l = etat.echeancier->premiereEnRetard())
            return QStringLiteral("En retard : ") + QString::number(etat.echeancier->joursRetard())
                + QStringLiteral(" jour(s) depuis l'échéance n° ") + QString::number(l->ligne.n)
                + QStringLiteral(" du ") + credits::dateFr(credits::jour(l->ligne.date)) + QStringLiteral(" · arriéré ")
                + montantDev(etat, etat.echeancier->arriere());
    return QStringLiteral("En retard : ") + QString::number(etat.periodesRetard)
        + QStringLiteral(" période(s) depuis l'échéance du ") + credits::dateFr(json::champ(etat.credit, "echeance"));
}

std::optional<QString> avertissementEcheancier(const EtatCredit &etat)
{
    const int n = ec::lignesIllisibles(etat.credit, etat.decimales);
    if (n <= 0)
        return std::nullopt;
    const QString suite = QStringLiteral(" : le reste dû peut être faux. Vérifie l'échéancier.");
    if (n == 1)
        return QStringLiteral("Une ligne de l'échéancier n'a pas pu être lue") + suite;
    return QString::number(n) + QStringLiteral(" lignes de l'échéancier n'ont pas pu être lues") + suite;
}

QList<LigneCarte> carte(const EtatCredit &etat)
{
    const Json &c = etat.credit;
    const bool ech = etat.echeancier.has_value();
    QList<LigneCarte> l;
    l << LigneCarte{QStringLiteral("Capital accordé"), montantDev(etat, etat.capital)};
    l << LigneCarte{QStringLiteral("Taux d'intérêt"),
        json::enTexte(json::champ(c, "taux")) + (ech ? QStringLiteral(" % par échéance") : QStringLiteral(" %"))};
    if (ech) {
        l << LigneCarte{QStringLiteral("Modalité"), ec::libelleModeEch(json::carte(c, "echeancier"))};
        l << LigneCarte{QStringLiteral("Intérêts"), ec::libelle(ec::methodes(), ec::methodeEcheancier(c))};
    }
    l << LigneCarte{QStringLiteral("Intérêt prévu"), montantDev(etat, etat.interet)};
    l << LigneCarte{QStringLiteral("Date d'octroi"), credits::dateFr(json::champ(c, "date_octroi"))};
    l << LigneCarte{ech ? QStringLiteral("Dernière échéance") : QStringLiteral("Échéance"), texteEcheance(etat)};
    if (ech)
        if (const EtatLigne *p = etat.echeancier->prochaine()) {
            // Each part is held at 0 on its own, so too much paid on one does not hide what is due
            // on another: capital 500 with 600 paid and fees of 20 unpaid give 20, not -80.
            // LignesEcheances::chiffres uses the same formula for its remaining amount; keep the
            // two alike, or the card and the table would disagree.
            const qint64 du = std::max<qint64>(p->ligne.capital - p->capitalPaye, 0) + p->resteInteret()
                + std::max<qint64>(p->ligne.frais - p->fraisPaye, 0);
            l << LigneCarte{QStringLiteral("Prochaine échéance"),
                credits::dateFr(credits::jour(p->ligne.date)) + QStringLiteral(" · ") + montantDev(etat, du), true};
        }
    return l;
}

QString titreEcheancier(const EtatCredit &etat)
{
    const Json &e = json::champ(etat.credit, "echeancier");
    // The version is read only once it is known to be there and not null; otherwise the title goes
    // without a number.
    if (e.is_object() && e.contains("version") && !e["version"].is_null())
        return QStringLiteral("Échéancier (version ") + json::enTexte(e["version"]) + u')';
    return QStringLiteral("Échéancier");
}

QList<LigneCarte> reste(const EtatCredit &etat)
{
    const Soldes &r = etat.reste;
    QList<LigneCarte> l;
    l << LigneCarte{QStringLiteral("Capital"), montantDev(etat, r.capital)};
    l << LigneCarte{QStringLiteral("Intérêts"), montantDev(etat, r.interet)};
    // Fees are listed only when some remain, whereas late interest and penalties stay listed at
    // zero and take the late tint from one minor unit upwards.
    if (r.frais > 0)
        l << LigneCarte{QStringLiteral("Frais"), montantDev(etat, r.frais)};
    l << LigneCarte{QStringLiteral("Intérêt de retard"), montantDev(etat, r.interetRetard), false,
        r.interetRetard >= 1 ? Teinte::retard : Teinte::normale};
    l << LigneCarte{QStringLiteral("Pénalités"), montantDev(etat, r.penalite), false,
        r.penalite >= 1 ? Teinte::retard : Teinte::normale};
    l << LigneCarte{
        QStringLiteral("Total"), montantDev(etat, r.total()), true, estSolde(etat) ? Teinte::solde : Teinte::normale};
    return l;
}

// A settled loan keeps only the contract and the history of schedules. The other entries also need
// a right, which peut is asked about by name, and renewal is offered only for the "interets_seuls"
// mode.
QList<EntreeMenu> menu(const EtatCredit &etat, const std::function<bool(const QString &)> &peut)
{
    const bool solde = estSolde(etat);
    QList<EntreeMenu> m;
    m << EntreeMenu{QStringLiteral("contrat"), QStringLiteral("Contrat et tableau d'amortissement")};
    if (!solde && peut(QStringLiteral("remboursement")))
        m << EntreeMenu{QStringLiteral("anticipe"), QStringLiteral("Remboursement anticipé (tout solder)")};
    if (!solde && peut(QStringLiteral("credit")))
        m << EntreeMenu{QStringLiteral("modifier"), QStringLiteral("Modifier l'échéancier (justifié)")};
    if (!solde && peut(QStringLiteral("credit")) && ec::modeEcheancier(etat.credit) == u"interets_seuls")
        m << EntreeMenu{QStringLiteral("renouveler"), QStringLiteral("Renouveler (accord du débiteur)")};
    m << EntreeMenu{QStringLiteral("versions"), QStringLiteral("Historique des échéanciers")};
    return m;
}

QList<LigneHistorique> historique(
    const EtatCredit &etat, Lignes mouvements, const std::function<QString(const QString &)> &libelleType)
{
    QList<LigneHistorique> l;
    const Historique h(etat, mouvements, libelleType);
    for (qsizetype i = 0; i < h.size(); ++i)
        l << h[i];
    return l;
}

Historique::Historique(const EtatCredit &etat, Lignes mouvements, std::function<QString(const QString &)> libelleType)
    : m_decimales(etat.decimales), m_devise(json::texte(etat.credit, "devise_code")),
      m_libelleType(std::move(libelleType))
{
    // Converted once to UTF-8, so each movement's credit_id can be compared without building a
    // QString for it.
    const std::string id = u8(json::valeurTexte(etat.credit, "id"));
    for (const Valeur m : mouvements)
        if (json::vue(m, "credit_id") == id)
            m_lignes.push_back(m);
    // Nothing is sorted by date here: the rows come out latest first only if mouvements came in
    // oldest first.
    std::reverse(m_lignes.begin(), m_lignes.end());
}

LigneHistorique Historique::operator[](qsizetype i) const
{
    const Valeur m = m_lignes[size_t(i)];
    const QString type = json::texte(m, "type");
    // The label function may be empty, and calling an empty std::function throws. Without a
    // function or a label, the row shows the raw type code.
    const QString lib = m_libelleType ? m_libelleType(type) : QString();
    return LigneHistorique{lib.isEmpty() ? type : lib, credits::dateFr(json::texte(m, "date_mouvement")),
        credits::fmtd(json::nombre(m, "montant"), m_decimales) + u' ' + m_devise, credits::estSortie(type)};
}

// Takes the codes produced by LignesEcheances::statut. "a_venir" has no test of its own and shares
// the last label with any unknown code. teinteStatut is built the same way, so a new status has to
// be added to both.
QString libelleStatut(const QString &statut)
{
    if (statut == u"payee")
        return QStringLiteral("Payée");
    if (statut == u"en_retard")
        return QStringLiteral("En retard");
    if (statut == u"partielle")
        return QStringLiteral("Payée en partie");
    return QStringLiteral("À venir");
}

Teinte teinteStatut(const QString &statut)
{
    if (statut == u"payee")
        return Teinte::solde;
    if (statut == u"en_retard")
        return Teinte::retard;
    if (statut == u"partielle")
        return Teinte::attention;
    return Teinte::grise;
}

QList<CelluleEch> tableauEcheances(const EtatCredit &etat)
{
    QList<CelluleEch> r;
    const LignesEcheances lignes(etat);
    for (qsizetype i = 0; i < lignes.size(); ++i)
        r << lignes[i];
    return r;
}

LignesEcheances::LignesEcheances(EtatCredit etat)
{
    // Without a schedule m_etat is not filled, and chiffres, statut and operator[] dereference it
    // without a test: call them only for an existing row.
    if (!etat.echeancier)
        return;
    QList<LigneEch> lignes;
    for (const EtatLigne &l : etat.echeancier->lignes)
        lignes << l.ligne;
    // Worked out once for the whole schedule, then read by index for each row and by plusLarges.
    m_restants = ec::capitalRestantApres(lignes, etat.capital);
    // One figure per line, whatever the schedule's own list gave.
    m_restants.resize(etat.echeancier->lignes.size());
    // The move comes last because the lines above still read etat.
    m_etat = std::move(etat);
}

// interet includes the fees, as the table has one column for both: interest 30 and fees 5 show as
// 35. reste is not capital plus interet minus paye: capital and fees are each held at 0, and the
// interest part comes from resteInteret.
LignesEcheances::Chiffres LignesEcheances::chiffres(qsizetype i) const
{
    const EtatLigne &l = m_etat->echeancier->lignes[i];
    Chiffres c;
    c.capital = l.ligne.capital;
    c.interet = l.ligne.interet + l.ligne.frais;
    c.paye = l.capitalPaye + l.interetPaye + l.fraisPaye;
    c.reste = std::max<qint64>(0, l.ligne.capital - l.capitalPaye) + l.resteInteret()
        + std::max<qint64>(0, l.ligne.frais - l.fraisPaye);
    return c;
}

QString LignesEcheances::statut(qsizetype i) const
{
    const Chiffres c = chiffres(i);
    // The order of the tests is the rule. A fully paid line is never late, and a past date counts
    // as late even when part is paid; a line dated on the reference day is not late yet. With 1000
    // due and 400 paid, the line is "partielle" up to its date and "en_retard" afterwards.
    return c.reste < 1                                                                   ? QStringLiteral("payee")
        : m_etat->echeancier->lignes[i].ligne.date < m_etat->echeancier->jourReference() ? QStringLiteral("en_retard")
        : c.paye < 1                                                                     ? QStringLiteral("a_venir")
                                                                                         : QStringLiteral("partielle");
}

CelluleEch LignesEcheances::operator[](qsizetype i) const
{
    const EtatCredit &etat = *m_etat;
    const EtatLigne &l = etat.echeancier->lignes[i];
    const Chiffres c = chiffres(i);
    CelluleEch r;
    r.resteNul = c.reste < 1;
    r.statut = statut(i);
    // The order of these eight texts is the order of the columns. A line whose interest is
    // cancelled shows the word in place of its figure.
    r.textes = {QString::number(l.ligne.n), credits::dateFr(credits::jour(l.ligne.date)), montant(etat, c.capital),
        l.interetAnnule ? QStringLiteral("annulé") : montant(etat, c.interet), montant(etat, c.paye),
        montant(etat, c.reste), montant(etat, m_restants[i]), libelleStatut(r.statut)};
    return r;
}

// Picks a few rows that together hold the extremes of the table's contents, so that widths can be
// judged without formatting each row. However long the schedule, at most 17 indices come back: the
// first and last rows, one cancelled line, one row for each of four statuses, and two for each of
// five figures.
QList<qsizetype> LignesEcheances::plusLarges() const
{
    QList<qsizetype> r;
    if (size() == 0)
        return r;
    // Keeps an index once, in the order found; the result is therefore not sorted.
    const auto garder = [&r](qsizetype i) {
        if (!r.contains(i))
            r << i;
    };
    // The instalment number and the date are not compared below; the first and last rows stand for
    // them.
    garder(0);
    garder(size() - 1);
    // Per figure, the largest and smallest: a minus sign or one more digit.
    const auto figures = [this](qsizetype i) {
        const Chiffres c = chiffres(i);
        return std::array<qint64, 5>{c.capital, c.interet, c.paye, c.reste, m_restants[i]};
    };
    // Both arrays start at row 0, matching the starting figures taken from that row. The strict
    // comparisons below keep the earliest row among equals, so a column that never varies adds no
    // row.
    std::array<qsizetype, 5> grand{}, petit{};
    std::array<qint64, 5> plusGrand = figures(0), plusPetit = plusGrand;
    QStringList statuts;
    bool annule = false;
    for (qsizetype i = 0; i < size(); ++i) {
        const std::array<qint64, 5> f = figures(i);
        for (size_t k = 0; k < f.size(); ++k) {
            if (f[k] > plusGrand[k]) {
                plusGrand[k] = f[k];
                grand[k] = i;
            }
            if (f[k] < plusPetit[k]) {
                plusPetit[k] = f[k];
                petit[k] = i;
            }
        }
        // One such row is enough, since the word shown is the same on each of them.
        if (!annule && m_etat->echeancier->lignes[i].interetAnnule) {
            annule = true;
            garder(i);
        }
        // The status label is a text of its own length, so the first row of each status is kept
        // too.
        if (const QString s = statut(i); !statuts.contains(s)) {
            statuts << s;
            garder(i);
        }
    }
    for (size_t k = 0; k < grand.size(); ++k) {
        garder(grand[k]);
        garder(petit[k]);
    }
    return r;
}

std::optional<QString> noteAnnule(const EtatCredit &etat)
{
    if (!etat.echeancier || etat.echeancier->interetAnnule() <= 0)
        return std::nullopt;
    return QStringLiteral("Remboursement anticipé : ") + montantDev(etat, etat.echeancier->interetAnnule())
        + QStringLiteral(" d'intérêts futurs ne sont plus dus (intérêts sur le capital restant dû).");
}

QString titreVersion(const Json &version)
{
    const QString nature = json::texte(version, "nature");
    // The original schedule is named here; the other natures are looked up in the list that
    // modifier_ech provides.
    if (nature == u"creation")
        return QStringLiteral("Échéancier d'origine");
    return libelleDe(modifier_ech::natures(), nature, nature);
}

QString sousTitreVersion(const Json &version)
{
    return credits::dateFr(json::texte(version, "cree_le")) + QStringLiteral(" · ") + json::texte(version, "motif");
}

QStringList lignesVersion(const Json &version, int decimales, const QString &devise)
{
    QStringList r;
    // lignesCredit expects a credit, so the version's schedule is wrapped under the same
    // "echeancier" key. A schedule it cannot read gives an empty list, not an error.
    const std::optional<QList<LigneEch>> lignes =
        ec::lignesCredit(Json{{"echeancier", json::champ(version, "echeancier")}}, decimales);
    if (!lignes)
        return r;
    // A single tab separates the number and date from the amounts. Interest and fees are added in
    // minor units before formatting, as in the schedule table.
    for (const LigneEch &l : *lignes)
        r << QString::number(l.n) + QStringLiteral(". ") + credits::dateFr(credits::jour(l.date)) + u'\t'
                + credits::fmtd(credits::_n(l.capital, decimales), decimales) + QStringLiteral(" + ")
                + Montant(l.interet + l.frais, devise, decimales).texte();
    return r;
}

} // namespace suivi_credits

namespace suivi_credits {

// Builds the query and returns its task without awaiting it, so the caller has to await the task
// to get the rows.
QCoro::Task<Json> lireVersions(QString credit)
{
    return appli::db()
        .table(QStringLiteral("credit_echeanciers"))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("credit_id"), u8(credit))
        .order(QStringLiteral("version"), false)
        .executer();
}

} // namespace suivi_credits
