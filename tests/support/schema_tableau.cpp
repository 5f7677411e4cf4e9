// The donor dashboard and the consolidated report as the backend computes
// them: tableau_bailleur(p_org) gives an organisation's figures from the
// server's own tables (members, meetings, loans, movements per currency, the
// donors with their funds, their monthly evolution and use, the documents
// shared with them). A donor invited into the organisation (a donor row whose
// equipe_id is the caller's team row) gets only the rubrics its row's "vues"
// opens, flagged bailleur_invite; a suspended, revoked or expired access is
// refused (42501). tableau_consolide() gives one short entry per
// organisation whose dashboard the caller sees, a donor's with the figures
// of his rubrics only. sansTableau takes both away (a
// server from before them).
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

#include "base/horloge.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <map>

using namespace serveur_test;

namespace {

// This full list is what vuesDe gives to team members and to donors whose row names no rubrics, so
// a name added here opens at once to all of them. The names must match those tested in
// tableauBailleur and tableauConsolide.
const QStringList &rubriquesTableau()
{
    static const QStringList l = {"finances", "indicateurs", "credits", "remboursement", "par", "fonds", "utilisation",
        "projets", "resultats", "documents"};
    return l;
}

QString t(const Json &l, std::string_view cle)
{
    return json::valeurTexte(l, cle);
}
double n(const Json &l, std::string_view cle)
{
    return json::nombre(l, cle);
}
// Rounds to one decimal: 66.666 becomes 666.66, then 667, then 66.7.
double arrondi1(double v)
{
    return std::round(v * 10) / 10;
}

// Gives a null Json when no organisation has this id; tableauBailleur turns that into a refusal.
Json orgDe(const ServeurTest &s, const Json &id)
{
    for (const Json &o : s.lignesEnPlace(QStringLiteral("organisations")))
        if (o.value("id", Json()) == id)
            return o;
    return Json();
}

// A type missing from this list is counted as money coming in, so a new outgoing type has to be
// added here or it will raise the balance instead of lowering it.
bool estSortie(const QString &type)
{
    static const QStringList l = {"retrait", "retrait_epargne", "depense", "decaissement_credit", "transfert_sortie",
        "remboursement_bailleur", "versement_tontine", "retrait_capital"};
    return l.contains(type);
}

// These two types record what a member owes, not cash. devisesDe skips them before its test on the
// "amende" prefix, which would otherwise count them as fines received.
bool estNeutre(const QString &type)
{
    return type == u"amende_due" || type == u"amende_annulee";
}

// Values per currency, currencies in the order first met.
struct ParDevise
{
    QStringList ordre;
    std::map<QString, std::map<QString, double>> v;
    // Any access, even one whose result is dropped, records the currency and creates the value at
    // 0. Reading the inner map directly does not add the currency to the order.
    double &operator()(const QString &devise, const QString &cle)
    {
        if (!ordre.contains(devise))
            ordre << devise;
        return v[devise][cle];
    }
};

// A loan row with what was repaid on it. The repaid amount starts at 0 and is filled by figuresDe
// from the movements, so the remaining capital and the lateness mean something only after that.
struct Credit
{
    Json ligne;
    double capital = 0, rembourse = 0;
    bool finance = false; // lent from a donor's fund
    // Held at zero, so a loan repaid beyond its capital does not lower the outstanding total of
    // the others.
    double reste() const { return std::max(0.0, capital - rembourse); }
    bool actif() const
    {
        const QString st = t(ligne, "statut");
        return st == u"en_cours" || st == u"impaye";
    }
    // The instalments as (day, capital): the schedule's lines, else the
    // whole capital on the due date.
    QList<std::pair<QDate, double>> echeances() const
    {
        QList<std::pair<QDate, double>> l;
        // The instalments keep the order of the stored schedule, and retard adds them up in that
        // order, so it relies on the oldest coming first.
        const Json &lignes = json::champ(json::champ(ligne, "echeancier"), "lignes");
        if (lignes.is_array() && !lignes.empty()) {
            for (const Json &x : lignes)
                l << std::pair{QDate::fromString(t(x, "date").left(10), Qt::ISODate), n(x, "capital")};
        } else {
            l << std::pair{QDate::fromString(t(ligne, "echeance").left(10), Qt::ISODate), capital};
        }
        return l;
    }
    // The capital due by that day.
    double du(const QDate &aujourdhui) const
    {
        double d = 0;
        // An instalment due today is already due, whereas retard calls it late only from the next
        // day.
        for (const auto &[jour, montant] : echeances())
            if (jour.isValid() && jour <= aujourdhui)
                d += montant;
        return d;
    }
    // Days since the oldest instalment not covered by the repayments (0
    // when none is late).
    qint64 retard(const QDate &aujourdhui) const
    {
        if (!actif() || reste() <= 0)
            return 0;
        // Repayments cover the instalments in order. With 100 due on 1 January, 100 due on 1
        // February and 100 repaid, the running total passes the repayments at the second
        // instalment, so on 11 February the loan is 10 days late.
        double cumul = 0;
        for (const auto &[jour, montant] : echeances()) {
            cumul += montant;
            // The half-cent margin keeps a rounding residue from making a fully paid instalment
            // look late.
            if (cumul > rembourse + 0.005)
                return jour.isValid() && jour < aujourdhui ? jour.daysTo(aujourdhui) : 0;
        }
        return 0;
    }
};

// One organisation's data, read once by figuresDe and then shared by the builders of currencies
// and donors. Keeping the day here makes every lateness and every month of one answer use the same
// date.
struct Figures
{
    Json organisation;
    std::vector<Json> mouvements;
    std::vector<Credit> credits;
    std::vector<Json> bailleurs;
    QSet<QString> fondsBailleurs;
    QDate aujourdhui;
};

Figures figuresDe(const ServeurTest &s, const Json &org)
{
    Figures f;
    f.organisation = org;
    const QString id = t(org, "id");
    f.aujourdhui = Horloge::aujourdhui();
    f.mouvements = mouvementsEnVigueur(s, id);
    f.bailleurs = lignesOrg(s, QStringLiteral("bailleurs"), id);
    // The donors' funds must be gathered before the loans are read, because the loop below tests
    // them to tell which loans were lent from a donor's fund.
    for (const Json &b : f.bailleurs)
        if (!t(b, "fonds_id").isEmpty())
            f.fondsBailleurs.insert(t(b, "fonds_id"));
    for (const Json &c : lignesOrg(s, QStringLiteral("credits"), id)) {
        const QString st = t(c, "statut");
        // Loans awaiting approval or refused were never granted, so they stay out of every count,
        // rate and outstanding amount.
        if (st == u"a_valider" || st == u"refuse")
            continue;
        Credit cr{c, n(c, "capital")};
        for (const Json &m : f.mouvements)
            if (t(m, "credit_id") == t(c, "id")) {
                // Only capital repayments reduce a loan; interest is counted apart in devisesDe.
                if (t(m, "type") == u"remboursement_capital")
                    cr.rembourse += n(m, "montant");
                if (t(m, "type") == u"decaissement_credit" && f.fondsBailleurs.contains(t(m, "fonds_id")))
                    cr.finance = true;
            }
        f.credits.push_back(cr);
    }
    return f;
}

Json membresDe(const ServeurTest &s, const QString &org)
{
    int actifs = 0, femmes = 0, hommes = 0;
    for (const Json &m : lignesOrg(s, QStringLiteral("membres"), org)) {
        // A row without "actif" counts as an active member. One whose "sexe" is neither F nor M
        // enters the total only, so women and men together may be fewer than the active members.
        if (!json::booleen(m, "actif", true))
            continue;
        ++actifs;
        femmes += t(m, "sexe") == u"F";
        hommes += t(m, "sexe") == u"M";
    }
    return Json{{"actifs", actifs}, {"femmes", femmes}, {"hommes", hommes}};
}

Json reunionsDe(const ServeurTest &s, const QString &org)
{
    int nombre = 0;
    QString derniere;
    QSet<QString> ids;
    for (const Json &r : lignesOrg(s, QStringLiteral("reunions"), org)) {
        // A meeting row is written when the meeting is validated; a row
        // with another status (planned, cancelled) is not a meeting held.
        const QString statut = t(r, "statut");
        // A row without a status still counts as a meeting held; only another, named status
        // excludes it.
        if (!statut.isEmpty() && statut != u"validee")
            continue;
        ++nombre;
        ids.insert(t(r, "id"));
        // Dates in year-month-day form sort as text in calendar order, so the greater string is
        // the later meeting.
        derniere = std::max(derniere, t(r, "date_reunion").left(10));
    }
    Json r{{"nombre", nombre}};
    if (!derniere.isEmpty())
        r["derniere"] = u8(derniere);
    int presents = 0, total = 0;
    // The attendance table may be absent from a server; the percentage is then left out, as it is
    // when no attendance was recorded. Five present out of six gives 83.3.
    if (s.aTable(QStringLiteral("presences")))
        for (const Json &p : s.lignesEnPlace(QStringLiteral("presences")))
            if (ids.contains(t(p, "reunion_id"))) {
                ++total;
                presents += t(p, "statut") == u"present";
            }
    if (total > 0)
        r["presence_pct"] = arrondi1(presents * 100.0 / total);
    return r;
}

// Every currency's figures: the card of each currency, its portfolio and
// its repayment rate.
struct Devises
{
    // Beware of the names: "finances" holds the loans lent from donors' funds and is sent as
    // "credits_finances" with the credits rubric, while the rubric called "finances" opens
    // "devises".
    Json devises = Json::array(), portefeuille = Json::array(), remboursement = Json::array(), finances = Json::array();
};

// Movements first, then loans, feed one accumulator per currency, which is turned into the four
// lists at the end. A currency seen only in a loan therefore still gets its card.
Devises devisesDe(const Figures &f)
{
    ParDevise v;
    for (const Json &m : f.mouvements) {
        const QString type = t(m, "type"), d = t(m, "devise_code");
        const double x = n(m, "montant");
        if (estNeutre(type))
            continue;
        // This chain only sorts amounts into headings. A type that no branch knows still reaches
        // the balance below, as money in or out according to estSortie.
        if (type == u"epargne")
            v(d, "epargne") += x;
        else if (type == u"retrait" || type == u"retrait_epargne")
            v(d, "epargne") -= x;
        else if (type == u"solidarite")
            v(d, "solidarite") += x;
        else if (type.startsWith(QLatin1String("amende")))
            v(d, "amendes") += x;
        else if (type == u"decaissement_credit")
            v(d, "decaisse") += x;
        else if (type == u"remboursement_capital")
            v(d, "rembourse") += x;
        else if (type == u"remboursement_interet")
            v(d, "interets") += x;
        else if (type == u"depense")
            v(d, "depenses") += x;
        else if (type == u"pret_recu")
            v(d, "prets_recus") += x;
        // Each movement that is not neutral changes the balance once, whatever its heading: 100
        // saved then 30 withdrawn leaves 70 in both savings and balance.
        v(d, "solde") += estSortie(type) ? -x : x;
    }
    for (const Credit &c : f.credits) {
        const QString d = t(c.ligne, "devise_code");
        // The rate of the amounts due counts every loan granted, the ones
        // repaid in full too: a settled loan's repayments were all due (an
        // early payoff made them due), up to its capital.
        double du = c.du(f.aujourdhui);
        // A loan of 300 due next month but already settled has nothing due by date; the larger of
        // 0 and the 300 repaid makes 300 due and 300 paid, so the early payoff counts as 100
        // percent.
        if (t(c.ligne, "statut") == u"solde")
            du = std::min(c.capital, std::max(du, c.rembourse));
        if (du > 0) {
            v(d, "du") += du;
            // What is paid is capped at what is due, so an advance on one loan cannot hide arrears
            // on another: with 100 due and 150 repaid, only 100 counts.
            v(d, "paye") += std::min(du, c.rembourse);
        }
        // Settled loans had to reach the rate above, but they stop here because they have no
        // outstanding capital to report.
        if (!c.actif())
            continue;
        v(d, "encours") += c.reste();
        const qint64 retard = c.retard(f.aujourdhui);
        // One late instalment puts the loan's whole remaining capital at risk, not just the
        // overdue part.
        if (retard > 0)
            v(d, "en_retard") += c.reste();
        // Strictly more than 30 days, so a loan exactly 30 days late is in the first amount only.
        // This amount is always part of the previous one.
        if (retard > 30)
            v(d, "en_retard30") += c.reste();
        if (c.finance) {
            // The counts share the map of doubles with the amounts, so they are cast back to int
            // when the list is written.
            v(d, "fin_nombre") += 1;
            v(d, "fin_encours") += c.reste();
            v(d, "fin_retard") += retard > 0 ? 1 : 0;
            v(d, "fin_rembourse") += c.rembourse;
        }
    }
    Devises r;
    for (const QString &d : v.ordre) {
        auto &x = v.v[d];
        // The test on the outstanding capital avoids dividing by zero. With 1000 outstanding of
        // which 250 is late, the share at risk is 25.0.
        const double par = x["encours"] > 0 ? arrondi1(x["en_retard"] * 100 / x["encours"]) : 0;
        const double par30 = x["encours"] > 0 ? arrondi1(x["en_retard30"] * 100 / x["encours"]) : 0;
        // Null means that nothing was due yet, which differs from a rate of 0. The currency's card
        // then omits the rate, while the repayment list sends the null.
        const Json taux = x["du"] > 0 ? Json(arrondi1(x["paye"] * 100 / x["du"])) : Json(nullptr);
        Json e{{"devise", u8(d)}};
        // These names are both the accumulator's keys and the answer's fields. One never touched
        // reads as 0, so each card carries all of them.
        for (const char *cle : {"epargne", "solidarite", "amendes", "decaisse", "rembourse", "encours", "en_retard",
                 "interets", "depenses", "prets_recus", "solde"})
            e[cle] = x[QString::fromLatin1(cle)];
        e["par_pct"] = par;
        if (!taux.is_null())
            e["taux_remboursement"] = taux;
        r.devises.push_back(e);
        // A currency whose loans are all repaid stays in the portfolio if it had a disbursement,
        // with zeros for what is outstanding.
        if (x["encours"] > 0 || x["decaisse"] > 0)
            r.portefeuille.push_back(Json{{"devise", u8(d)}, {"encours", x["encours"]}, {"en_retard", x["en_retard"]},
                {"par_pct", par}, {"par30_pct", par30}});
        if (x["decaisse"] > 0)
            r.remboursement.push_back(Json{{"devise", u8(d)}, {"taux", taux}});
        if (x["fin_nombre"] > 0)
            r.finances.push_back(Json{{"devise", u8(d)}, {"nombre", int(x["fin_nombre"])},
                {"encours", x["fin_encours"]}, {"en_retard", int(x["fin_retard"])}, {"rembourse", x["fin_rembourse"]}});
    }
    return r;
}

bool duBailleur(const Json &m, const Json &b)
{
    // A movement belongs to a donor by the id in its details or by the donor's fund. The test for
    // an empty fund matters: without it, a donor with no fund would claim every movement that has
    // none.
    return t(json::carte(m, "details"), "bailleur_id") == t(b, "id")
        || (!t(b, "fonds_id").isEmpty() && t(m, "fonds_id") == t(b, "fonds_id"));
}

// One donor with its funds, their last twelve months and their use.
Json bailleurDe(const Figures &f, const Json &b, bool fonds, bool utilisation)
{
    Json r{{"id", b.value("id", Json())}, {"nom", b.value("nom", Json())}, {"nature", b.value("nature", Json())},
        {"montant", b.value("montant", Json())}, {"devise", b.value("devise_code", Json())},
        {"date_octroi", b.value("date_octroi", Json())}, {"date_fin", b.value("date_fin", Json())}};
    ParDevise v;
    std::map<std::pair<QString, QString>, std::pair<double, double>> parMois; // (devise, mois) → reçu, utilisé
    QList<std::pair<QString, QString>> categories;
    std::map<std::pair<QString, QString>, double> usages;
    for (const Json &m : f.mouvements) {
        if (!duBailleur(m, b))
            continue;
        const QString type = t(m, "type"), d = t(m, "devise_code"), mois = t(m, "date_mouvement").left(7);
        const double x = n(m, "montant");
        // Called for its side effect: it registers the currency, so a donor whose movements fit
        // none of the branches below still gets a line of zeros.
        v(d, "recu");
        if (type == u"subvention_recue" || type == u"pret_recu") {
            v(d, "recu") += x;
            parMois[{d, mois}].first += x;
        } else if (type == u"remboursement_bailleur") {
            v(d, "rembourse") += x;
        } else if (type == u"remboursement_capital" || type == u"remboursement_interet") {
            v(d, "retours_credits") += x;
        } else if (estSortie(type)) {
            // Repayments to the donor are also outgoing by estSortie, so their branch has to come
            // before this one or they would count as use of the fund.
            v(d, "utilise") += x;
            parMois[{d, mois}].second += x;
            QString cat = t(json::carte(m, "details"), "categorie");
            // Without a category of its own, a loan disbursement goes under credits and any other
            // outgoing movement under expenses.
            if (cat.isEmpty())
                cat = type == u"decaissement_credit" ? QStringLiteral("Crédits") : QStringLiteral("Dépenses");
            if (!categories.contains(std::pair{cat, d}))
                categories << std::pair{cat, d};
            usages[{cat, d}] += x;
        }
    }
    Json lf = Json::array(), le = Json::array(), lu = Json::array();
    for (const QString &d : v.ordre) {
        auto &x = v.v[d];
        // What is left counts loan repayments as coming back to the fund: 1000 received, 600 used,
        // 100 repaid to the donor and 250 returned by borrowers leaves 550.
        lf.push_back(Json{{"devise", u8(d)}, {"recu", x["recu"]}, {"utilise", x["utilise"]},
            {"retours_credits", x["retours_credits"]}, {"rembourse", x["rembourse"]},
            {"reste", x["recu"] - x["utilise"] - x["rembourse"] + x["retours_credits"]}});
        // Starting from the first of the month, eleven months back, gives twelve months ending
        // with the current one: in March 2024, from 2023-04 to 2024-03. Months without movements
        // are sent as zeros; older movements still count in the totals above.
        const QDate debut = QDate(f.aujourdhui.year(), f.aujourdhui.month(), 1).addMonths(-11);
        for (int i = 0; i < 12; ++i) {
            const QString mois = debut.addMonths(i).toString(QStringLiteral("yyyy-MM"));
            const auto it = parMois.find({d, mois});
            le.push_back(
                Json{{"devise", u8(d)}, {"mois", u8(mois)}, {"recu", it == parMois.end() ? 0.0 : it->second.first},
                    {"utilise", it == parMois.end() ? 0.0 : it->second.second}});
        }
    }
    for (const auto &c : categories)
        lu.push_back(Json{{"categorie", u8(c.first)}, {"devise", u8(c.second)}, {"montant", usages[c]}});
    // A rubric that is closed leaves its keys out altogether, whereas an open one with no
    // movements sends empty lists.
    if (fonds) {
        r["fonds"] = lf;
        r["evolution"] = le;
    }
    if (utilisation)
        r["utilisation"] = lu;
    return r;
}

// An empty donor id and an empty category list each mean no filter, which is how the team gets
// every share still standing.
Json documentsDe(const ServeurTest &s, const QString &org, const QString &bailleur, const QStringList &categories)
{
    Json r = Json::array();
    for (const Json &p : lignesOrg(s, QStringLiteral("partages_bailleur"), org)) {
        if (json::booleen(p, "retire") || !json::estNul(p, "retire_le"))
            continue;
        // A share that names no donor is meant for all of them; one that names a donor is kept
        // from the others.
        if (!bailleur.isEmpty() && !json::estNul(p, "bailleur_id") && t(p, "bailleur_id") != bailleur)
            continue;
        if (!categories.isEmpty() && !categories.contains(t(p, "categorie")))
            continue;
        r.push_back(Json{{"titre", p.value("titre", Json())}, {"categorie", p.value("categorie", Json())},
            {"periode", p.value("periode", Json())}, {"texte", p.value("texte", Json())},
            {"lien", p.value("lien", Json())}});
    }
    return r;
}

// The donor whose invited access the caller holds in org, if any; refuses
// an access suspended, revoked or over (the caller then has no place), and
// one whose convention now gives no access or is closed.
std::optional<Json> bailleurInvite(const ServeurTest &s, const QString &org, const QString &utilisateur)
{
    // Goes from the caller's team rows to the donor row that points at one of them. No value means
    // the caller is not an invited donor, and tableauBailleur then checks the ordinary team
    // rights.
    for (const Json &e : lignesOrg(s, QStringLiteral("equipe_org"), org)) {
        if (t(e, "user_id") != utilisateur)
            continue;
        for (const Json &b : lignesOrg(s, QStringLiteral("bailleurs"), org)) {
            if (json::estNul(b, "equipe_id") || t(b, "equipe_id") != t(e, "id"))
                continue;
            const Place p = placeDans(s, texteJ(org), utilisateur);
            // A closed access throws instead of returning no value, so the caller learns why and
            // does not go on to the team checks.
            if (!p.bailleur || p.terminee)
                throw refus(QStringLiteral("Ton accès au tableau de bord de cette organisation est fermé."));
            return b;
        }
    }
    return std::nullopt;
}

// The rubrics a donor row opens (all of them when it names none).
QStringList vuesDe(const std::optional<Json> &invite)
{
    QStringList vues = rubriquesTableau();
    if (invite) {
        const Json &v = json::champ(*invite, "vues");
        // A list replaces the default entirely, even an empty one: "vues" as [] opens nothing,
        // while a missing "vues" opens every rubric.
        if (v.is_array()) {
            vues.clear();
            for (const Json &x : v)
                vues << json::enTexte(x);
        }
    }
    return vues;
}

Json tableauBailleur(const Appel &a)
{
    exigerConnexion(a);
    const Json idOrg = a.parametres.value("p_org", Json());
    const Json org = orgDe(a.serveur, idOrg);
    if (org.is_null())
        throw refus(QStringLiteral("Organisation introuvable."));
    const QString id = t(org, "id");
    // The invitation is looked up before the team rights because it decides both which rubrics
    // open and whether those rights are checked at all.
    const std::optional<Json> invite = bailleurInvite(a.serveur, id, a.utilisateur);
    const QStringList vues = vuesDe(invite);
    if (!invite) {
        const Place p = exigerEquipeOuBailleur(a, idOrg);
        if (!p.voit(QStringLiteral("tableau")))
            throw refus(QStringLiteral("Ton rôle ne permet pas de voir le tableau de bord."));
    }
    const Figures f = figuresDe(a.serveur, org);
    const Devises d = devisesDe(f);
    Json r{{"organisation", org.value("nom", Json())}, {"date", u8(f.aujourdhui.toString(Qt::ISODate))}};
    if (invite) {
        r["bailleur_invite"] = true;
        Json lv = Json::array();
        for (const QString &v : vues)
            lv.push_back(u8(v));
        r["vues"] = lv;
    }
    if (vues.contains(QStringLiteral("indicateurs"))) {
        r["membres"] = membresDe(a.serveur, id);
        r["reunions"] = reunionsDe(a.serveur, id);
    }
    if (vues.contains(QStringLiteral("credits"))) {
        int enCours = 0, enRetard = 0, soldes = 0, impayes = 0;
        for (const Credit &c : f.credits) {
            // The tests add 0 or 1. An "impaye" loan counts both here and in its own total, since
            // actif accepts that status, so the four counts do not add up to the number of loans.
            enCours += c.actif();
            enRetard += c.retard(f.aujourdhui) > 0;
            soldes += t(c.ligne, "statut") == u"solde";
            impayes += t(c.ligne, "statut") == u"impaye";
        }
        r["credits"] = Json{{"en_cours", enCours}, {"en_retard", enRetard}, {"soldes", soldes}, {"impayes", impayes}};
        r["credits_finances"] = d.finances;
    }
    if (vues.contains(QStringLiteral("par")))
        r["portefeuille"] = d.portefeuille;
    if (vues.contains(QStringLiteral("remboursement")))
        r["remboursement"] = d.remboursement;
    if (vues.contains(QStringLiteral("finances")))
        r["devises"] = d.devises;
    const bool fonds = vues.contains(QStringLiteral("fonds")), usage = vues.contains(QStringLiteral("utilisation"));
    if (fonds || usage) {
        Json lb = Json::array();
        // An invited donor gets only the entry of his own row; the team gets every donor.
        for (const Json &b : f.bailleurs)
            if (!invite || t(b, "id") == t(*invite, "id"))
                lb.push_back(bailleurDe(f, b, fonds, usage));
        r["bailleurs"] = lb;
    }
    QStringList categories;
    for (const char *c : {"projets", "resultats", "documents"})
        if (vues.contains(QLatin1String(c)))
            categories << QLatin1String(c);
    // This test must stand before the call: a donor with none of the three rubrics has an empty
    // list, which documentsDe would read as no filter and answer with every category.
    if (!categories.isEmpty())
        r["documents"] =
            documentsDe(a.serveur, id, invite ? t(*invite, "id") : QString(), invite ? categories : QStringList());
    return r;
}

// One entry per organisation whose dashboard the caller sees: its team
// (a role that sees the dashboard) and its donors while their access is
// open, each donor with the figures of the rubrics opened to him only.
Json tableauConsolide(const Appel &a)
{
    exigerConnexion(a);
    Json r = Json::array();
    for (const Json &o : a.serveur.lignesEnPlace(QStringLiteral("organisations"))) {
        // Either column marks an organisation as deleted, and a deleted one is left out.
        if (!json::estNul(o, "supprime_le") || !json::estNul(o, "supprimee_le"))
            continue;
        const QString id = t(o, "id");
        const Place p = placeDans(a.serveur, texteJ(id), a.utilisateur);
        if (!p.dansLEquipe())
            continue;
        std::optional<Json> invite;
        if (p.bailleur) {
            try {
                // Here a closed donor access only drops this organisation from the list; left
                // uncaught, the refusal would lose the caller all the others.
                invite = bailleurInvite(a.serveur, id, a.utilisateur);
            } catch (const ErreurSql &) {
                continue;
            }
        }
        // An open invitation is enough by itself; anyone else needs a role that sees the
        // dashboard. Both are settled before any figure is computed.
        if (!invite && !p.voit(QStringLiteral("tableau")))
            continue;
        const QStringList vues = vuesDe(invite);
        const bool finances = vues.contains(QStringLiteral("finances"));
        // The risk figures open with either rubric, while tableauBailleur sends the portfolio for
        // "par" alone.
        const bool risque = vues.contains(QStringLiteral("par")) || vues.contains(QStringLiteral("credits"));
        const bool fondsOuverts = vues.contains(QStringLiteral("fonds"));
        const Figures f = figuresDe(a.serveur, o);
        const Devises d = devisesDe(f);
        Json devises = Json::array();
        // With none of these rubrics open, the organisation still gets its entry, with an empty
        // list of currencies.
        if (finances || risque || fondsOuverts)
            for (const Json &e : d.devises) {
                // Each entry is built up from the opened rubrics, not copied and trimmed, so a
                // figure added to devisesDe does not appear here unless it is named.
                Json entree{{"devise", e["devise"]}};
                if (finances) {
                    entree["epargne"] = e["epargne"];
                    entree["solde"] = e["solde"];
                }
                if (risque) {
                    entree["encours"] = e["encours"];
                    entree["en_retard"] = e["en_retard"];
                    entree["par_pct"] = e["par_pct"];
                }
                if (fondsOuverts) {
                    double fonds = 0;
                    for (const Json &m : f.mouvements)
                        if (t(m, "devise_code") == t(e, "devise")
                            && (t(m, "type") == u"subvention_recue" || t(m, "type") == u"pret_recu"))
                            fonds += n(m, "montant");
                    entree["fonds_recus"] = fonds;
                }
                devises.push_back(std::move(entree));
            }
        Json ligne{{"organisation", o.value("nom", Json())}, {"devises", devises}};
        // Only the number of active members is kept; the split between women and men stays in the
        // full dashboard.
        if (vues.contains(QStringLiteral("indicateurs")))
            ligne["membres"] = Json{{"actifs", membresDe(a.serveur, id)["actifs"]}};
        r.push_back(std::move(ligne));
    }
    return r;
}

void schemaTableau(ServeurTest &s)
{
    // sansTableau withdraws the procedures by these same two names, so a renaming has to be made
    // in both places.
    s.procedure(QStringLiteral("tableau_bailleur"), &tableauBailleur);
    s.procedure(QStringLiteral("tableau_consolide"), &tableauConsolide);
}

} // namespace

namespace serveur_test {
// A server from before the dashboards: both procedures answer that they do
// not exist.
void sansTableau(ServeurTest &s)
{
    s.retirerProcedure(QStringLiteral("tableau_bailleur"));
    s.retirerProcedure(QStringLiteral("tableau_consolide"));
}
} // namespace serveur_test

NUVRA_SCHEMA_TEST(schemaTableau);
