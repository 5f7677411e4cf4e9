// The trust index and its attestations as the backend keeps them: the
// procedure indice_confiance answers the index a test set for the group or
// a member (table indices_confiance, seen by no client), else the index
// computed from the organisation's members, meetings, loans and movements; attestations, read by the organisation's
// team and written only by emettre_attestation (a ten-character code, the frozen index, a fingerprint) and
// revoquer_attestation. Taking the procedures away (sansConfiance) makes a server that lacks them.
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

#include "base/horloge.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

using namespace serveur_test;

namespace {

// It throws, so control never comes back and callers use it as a guard with no return after it.
// P0001 is the code PostgreSQL gives to an exception raised by a procedure.
void refuserConfiance(const QString &message)
{
    throw ErreurSql{QStringLiteral("P0001"), message, {}, {}, 400};
}

// An unknown id gives an empty object, not null, so that the later lookups on the organisation
// fall back to their defaults.
Json orgConfiance(const ServeurTest &s, const Json &id)
{
    for (const Json &o : s.lignesEnPlace(QStringLiteral("organisations")))
        if (o.value("id", Json()) == id)
            return o;
    return Json::object();
}

// An unknown member gives null, which indiceCalcule turns into a refusal.
Json membreConfiance(const ServeurTest &s, const Json &id)
{
    for (const Json &m : s.lignesEnPlace(QStringLiteral("membres")))
        if (m.value("id", Json()) == id)
            return m;
    return Json();
}

QString texteConfiance(const Json &l, std::string_view cle)
{
    return json::valeurTexte(l, cle);
}

// Keeps the first ten characters, so 2024-03-05T10:00:00Z gives 5 March 2024, with no time zone
// conversion. Missing or malformed text gives an invalid date, which is why callers test isValid
// before comparing.
QDate jourConfiance(const Json &l, std::string_view cle)
{
    return QDate::fromString(texteConfiance(l, cle).left(10), Qt::ISODate);
}

// A loan's standing from its instalments (the schedule's lines, else the
// whole capital on its due day) and its capital repaid.
struct PretConfiance
{
    // The row from the credits table; the status and schedule are read from it on demand.
    Json ligne;
    // The sum of the capital repayments found among the movements, filled in by indiceCalcule
    // after construction.
    double capital = 0, rembourse = 0;
    // Stays invalid until a dated capital repayment is found.
    QDate dernierPaiement;

    bool actif() const
    {
        const QString st = texteConfiance(ligne, "statut");
        return st == u"en_cours" || st == u"impaye";
    }
    // The lines keep the order in which the schedule stores them. retard adds them up in that
    // order, so it counts on the oldest instalment coming first.
    QList<std::pair<QDate, double>> echeances() const
    {
        QList<std::pair<QDate, double>> l;
        const Json &lignes = json::champ(json::champ(ligne, "echeancier"), "lignes");
        if (lignes.is_array() && !lignes.empty())
            for (const Json &x : lignes)
                l << std::pair{jourConfiance(x, "date"), json::nombre(x, "capital")};
        else
            l << std::pair{jourConfiance(ligne, "echeance"), capital};
        return l;
    }
    // Compares all the dates, so it does not depend on the order of the lines. It is invalid when
    // no instalment has a date.
    QDate derniereEcheance() const
    {
        QDate d;
        for (const auto &e : echeances())
            if (e.first.isValid() && (!d.isValid() || e.first > d))
                d = e.first;
        return d;
    }
    // Days since the oldest instalment the repayments do not cover.
    qint64 retard(const QDate &aujourdhui) const
    {
        // The 0.005 margin absorbs rounding in sums of doubles: a loan with half a hundredth or
        // less left to pay counts as repaid.
        if (!actif() || capital - rembourse <= 0.005)
            return 0;
        double cumul = 0;
        // Walks the schedule until the running total passes what was repaid. With three
        // instalments of 100 and 150 repaid, the first is covered (100) and the second is not
        // (200), so the delay runs from the second one's day. An instalment due today is not late
        // yet, and an undated one gives 0.
        for (const auto &[jour, montant] : echeances()) {
            cumul += montant;
            if (cumul > rembourse + 0.005)
                return jour.isValid() && jour < aujourdhui ? jour.daysTo(aujourdhui) : 0;
        }
        // Reached when the repayments cover the whole schedule, which can happen with capital
        // still due if the instalments add up to less than the capital.
        return 0;
    }
    // Repaid in full by its last instalment's day.
    bool aTemps() const
    {
        // The status "solde" is enough by itself, whatever the movements add up to; otherwise the
        // capital must be repaid within the margin.
        if (texteConfiance(ligne, "statut") != u"solde" && capital - rembourse > 0.005)
            return false;
        const QDate fin = derniereEcheance();
        // Only the last payment is compared with the last due day, so a delay on an earlier
        // instalment does not count here. Paying on the day itself is on time, and so is a loan
        // where either date is unknown.
        return !fin.isValid() || !dernierPaiement.isValid() || dernierPaiement <= fin;
    }
};

// Lets callers pass raw ratios: 36 months out of 24 gives 1, and a negative share gives 0.
double bornee(double x)
{
    return std::clamp(x, 0.0, 1.0);
}
// Rounds to one decimal, so 12.34 becomes 12.3.
double arrondiConfiance(double v)
{
    return std::round(v * 10) / 10;
}

// The bounds are tested from the top and are inclusive: 65 is "Bon", 64 is "Correct".
QString niveauDe(double score)
{
    if (score >= 80)
        return QStringLiteral("Excellent");
    if (score >= 65)
        return QStringLiteral("Bon");
    if (score >= 50)
        return QStringLiteral("Correct");
    return QStringLiteral("Faible");
}

// Turns a share into whole points: 0.6 of 25 gives 15. Rounding happens here, per component, so
// the score is exactly the sum of the points shown.
Json composante(const char *cle, const char *titre, double part, int max, const QString &explication)
{
    return Json{{"cle", cle}, {"titre", titre}, {"points", int(std::lround(bornee(part) * max))}, {"max", max},
        {"explication", u8(explication)}};
}

// The index computed from the organisation's journal as the backend does:
// for the group, the portfolio at risk at 30 days (30 points), loans repaid
// on time (25), attendance (20), seniority (15) and members staying (10);
// for a member, its loans repaid on time (40), regular savings (25),
// attendance (20), seniority (10) and discipline (5). Where a subject has
// no history yet, a neutral 60 % of the component's points.
Json indiceCalcule(const ServeurTest &s, const Json &org, const Json &idMembre)
{
    constexpr double neutre = 0.6;
    const QDate aujourdhui = Horloge::aujourdhui();
    const Json o = orgConfiance(s, org);
    // An empty string stands for the whole group, and the filters below test it to let every
    // member's rows through.
    const QString membre = idMembre.is_null() ? QString() : json::enTexte(idMembre);
    const std::vector<Json> mouvements = serveur_test::mouvementsEnVigueur(s, json::enTexte(org));

    // Savings per currency, in the order first met.
    QStringList devises;
    // The map sorts by currency code, so the list above is what keeps the order of first
    // appearance.
    std::map<QString, double> epargne;
    int sanctions = 0;
    for (const Json &m : mouvements) {
        if (!membre.isEmpty() && texteConfiance(m, "membre_id") != membre)
            continue;
        const QString type = texteConfiance(m, "type"), d = texteConfiance(m, "devise_code");
        const double x = json::nombre(m, "montant");
        if (type == u"epargne" || type == u"retrait" || type == u"retrait_epargne") {
            if (!devises.contains(d))
                devises << d;
            // The amount is net: 100 saved and 30 withdrawn leave 70. It goes negative if
            // withdrawals exceed savings.
            epargne[d] += type == u"epargne" ? x : -x;
        }
        if (type == u"sanction" || type == u"amende_due")
            ++sanctions;
    }
    Json lesEpargnes = Json::array();
    for (const QString &d : devises)
        lesEpargnes.push_back(Json{{"montant", epargne[d]}, {"devise", u8(d)}});

    // Loans.
    int total = 0, aTemps = 0, enRetard = 0;
    double encours = 0, retard30 = 0;
    for (const Json &c : lignesOrg(s, QStringLiteral("credits"), json::enTexte(org))) {
        const QString st = texteConfiance(c, "statut");
        // These loans are left out of everything, the total included.
        if (st == u"a_valider" || st == u"refuse")
            continue;
        if (!membre.isEmpty() && texteConfiance(c, "membre_id") != membre)
            continue;
        PretConfiance p{c, json::nombre(c, "capital")};
        // Repayments are matched by loan, not by the member on the movement, and only the capital
        // part reduces what is owed.
        for (const Json &m : mouvements)
            if (texteConfiance(m, "credit_id") == texteConfiance(c, "id")
                && texteConfiance(m, "type") == u"remboursement_capital") {
                p.rembourse += json::nombre(m, "montant");
                const QDate j = jourConfiance(m, "date_mouvement");
                if (j.isValid() && (!p.dernierPaiement.isValid() || j > p.dernierPaiement))
                    p.dernierPaiement = j;
            }
        ++total;
        const qint64 r = p.retard(aujourdhui);
        // A loan counts as late, on time or neither. One that is running and up to date, or that
        // was repaid after its last day, only adds to the total.
        enRetard += r > 0;
        aTemps += r == 0 && p.aTemps();
        if (p.actif()) {
            // An overpaid loan counts as 0, so it cannot hide what other loans still owe.
            const double reste = std::max(0.0, p.capital - p.rembourse);
            encours += reste;
            // Past 30 days the whole remaining capital is at risk, not just the overdue
            // instalments. Exactly 30 days does not count.
            if (r > 30)
                retard30 += reste;
        }
    }
    // A percentage of the outstanding capital: 200 at risk out of 1600 gives 12.5. The test avoids
    // dividing by zero when nothing is outstanding.
    const double par30 = encours > 0 ? arrondiConfiance(retard30 * 100 / encours) : 0;
    // Three loans on time and one late give 0.75. With neither kind, the neutral share applies.
    const double partRemb = aTemps + enRetard > 0 ? double(aTemps) / (aTemps + enRetard) : neutre;

    // Meetings held and attendance.
    QSet<QString> tenues;
    QDate premiereReunion;
    for (const Json &r : lignesOrg(s, QStringLiteral("reunions"), json::enTexte(org))) {
        const QString st = texteConfiance(r, "statut");
        // A meeting without a status counts as held; one with a status must be "validee".
        if (!st.isEmpty() && st != u"validee")
            continue;
        tenues.insert(texteConfiance(r, "id"));
        const QDate j = jourConfiance(r, "date_reunion");
        if (j.isValid() && (!premiereReunion.isValid() || j < premiereReunion))
            premiereReunion = j;
    }
    int presents = 0, appels = 0;
    // The attendance table may not exist on this server, in which case there are no roll calls and
    // the share is neutral. Its rows are tied to the organisation through the meetings held.
    if (s.aTable(QStringLiteral("presences")))
        for (const Json &p : s.lignesEnPlace(QStringLiteral("presences")))
            if (tenues.contains(texteConfiance(p, "reunion_id"))
                && (membre.isEmpty() || texteConfiance(p, "membre_id") == membre)) {
                ++appels;
                // Every row is a roll call, but only "present" counts as attended.
                presents += texteConfiance(p, "statut") == u"present";
            }
    const double partPresence = appels > 0 ? double(presents) / appels : neutre;

    Json r = Json::object();
    Json composantes = Json::array();
    QDate depuis;
    if (membre.isEmpty()) {
        depuis = jourConfiance(o, "cree_le");
        // The group's start is the earlier of its creation and its first held meeting, since
        // meetings may be dated before the organisation was recorded.
        if (!depuis.isValid() || (premiereReunion.isValid() && premiereReunion < depuis))
            depuis = premiereReunion;
        int inscrits = 0, actifs = 0;
        for (const Json &m : lignesOrg(s, QStringLiteral("membres"), json::enTexte(org))) {
            ++inscrits;
            actifs += json::booleen(m, "actif", true);
        }
        // Months are blocks of 30 days, rounded down: 100 days make 3. A start in the future, or
        // an unknown one, gives 0.
        const qint64 mois = depuis.isValid() ? std::max<qint64>(0, depuis.daysTo(aujourdhui) / 30) : 0;
        // The points fall to zero at 20 % at risk: 5 % gives a share of 0.75, or 23 points after
        // rounding. A group that never had a loan gets the neutral 18, while one whose loans are
        // all repaid gets the full 30.
        composantes.push_back(
            composante("par30", "Portefeuille à risque (30 jours)", total > 0 ? 1 - par30 / 20 : neutre, 30,
                QStringLiteral("%1 % de l'encours en retard de plus de 30 jours.").arg(par30)));
        composantes.push_back(composante("remboursement", "Remboursements à temps", partRemb, 25,
            QStringLiteral("%1 crédit(s) remboursé(s) à temps, %2 en retard.").arg(aTemps).arg(enRetard)));
        composantes.push_back(composante("presence", "Présence aux réunions", partPresence, 20,
            QStringLiteral("%1 présence(s) sur %2 appel(s).").arg(presents).arg(appels)));
        // Full points come at 24 months; 12 months give 8 of 15. There is no neutral share here,
        // so an unknown start gives 0.
        composantes.push_back(
            composante("anciennete", "Ancienneté", mois / 24.0, 15, QStringLiteral("%1 mois d'activité.").arg(mois)));
        composantes.push_back(
            composante("fidelite", "Fidélité des membres", inscrits > 0 ? double(actifs) / inscrits : neutre, 10,
                QStringLiteral("%1 membre(s) actif(s) sur %2.").arg(actifs).arg(inscrits)));
        r["sujet"] = "groupe";
        r["anciennete_mois"] = mois;
    } else {
        const Json m = membreConfiance(s, idMembre);
        if (m.is_null())
            refuserConfiance(QStringLiteral("Membre introuvable."));
        r["sujet"] = "membre";
        r["membre"] = {{"nom", m.value("nom_complet", Json(""))}, {"numero", m.value("numero", Json())}};
        // The joining date comes first, with the record's creation date as a fallback.
        depuis = jourConfiance(m, "date_adhesion");
        if (!depuis.isValid())
            depuis = jourConfiance(m, "cree_le");
        const qint64 mois = depuis.isValid() ? std::max<qint64>(0, depuis.daysTo(aujourdhui) / 30) : 0;
        // Regular savings: the meetings held where the member saved.
        QSet<QString> avecEpargne;
        for (const Json &mv : mouvements)
            if (texteConfiance(mv, "membre_id") == membre && texteConfiance(mv, "type") == u"epargne")
                avecEpargne.insert(texteConfiance(mv, "reunion_id"));
        int reunionsEpargne = 0;
        // Counting over the held meetings drops savings made outside them, and the set makes
        // several deposits at one meeting count once. Saving at 6 meetings out of 8 gives 19
        // points of 25.
        for (const QString &id : tenues)
            reunionsEpargne += avecEpargne.contains(id);
        composantes.push_back(composante("remboursement", "Remboursement des crédits", partRemb, 40,
            QStringLiteral("%1 crédit(s) remboursé(s) à temps, %2 en retard.").arg(aTemps).arg(enRetard)));
        composantes.push_back(composante("epargne", "Épargne régulière",
            tenues.isEmpty() ? neutre : double(reunionsEpargne) / tenues.size(), 25,
            QStringLiteral("Épargne à %1 réunion(s) sur %2.").arg(reunionsEpargne).arg(tenues.size())));
        composantes.push_back(composante("presence", "Présence aux réunions", partPresence, 20,
            QStringLiteral("%1 présence(s) sur %2 appel(s).").arg(presents).arg(appels)));
        composantes.push_back(composante(
            "anciennete", "Ancienneté", mois / 24.0, 10, QStringLiteral("%1 mois dans le groupe.").arg(mois)));
        // Each sanction costs one of the five points, down to 0 from the fifth on. Dividing by 5.0
        // keeps the fraction that integer division would lose.
        composantes.push_back(composante("discipline", "Discipline", 1 - sanctions / 5.0, 5,
            QStringLiteral("%1 sanction(s) reçue(s).").arg(sanctions)));
        r["anciennete_mois"] = mois;
    }
    // The maximums add up to 100 for the group as for a member, which is the scale niveauDe
    // expects.
    int score = 0;
    for (const Json &c : composantes)
        score += json::entier(c, "points", 0);
    r["score"] = score;
    r["niveau"] = u8(niveauDe(score));
    r["organisation"] = {{"nom", o.value("nom", Json(""))}};
    if (depuis.isValid())
        r["depuis"] = u8(depuis.toString(Qt::ISODate));
    r["composantes"] = composantes;
    r["epargne"] = lesEpargnes;
    r["credits"] = {{"total", total}, {"a_temps", aTemps}, {"en_retard", enRetard}, {"par30_pct", par30}};
    return r;
}

// The index a test set for that subject, else the one computed from the
// organisation's data.
Json indiceDe(const ServeurTest &s, const Json &org, const Json &idMembre)
{
    // A row without membre_id reads as null and so matches the group. The stored index is returned
    // as it is, with none of the computed fields added.
    for (const Json &l : s.lignesEnPlace(QStringLiteral("indices_confiance")))
        if (l.value("organisation_id", Json()) == org && l.value("membre_id", Json()) == idMembre)
            return l.value("indice", Json::object());
    return indiceCalcule(s, org, idMembre);
}

Json indiceConfiance(const Appel &a)
{
    const Json org = a.parametres.value("p_org", Json());
    const Json membre = a.parametres.value("p_membre", Json());
    // A donor sees the group's index, never a member's.
    const Place p = exigerEquipeOuBailleur(a, org);
    if (p.bailleur && !membre.is_null())
        throw refus(QStringLiteral("permission denied for organisation"));
    return indiceDe(a.serveur, org, membre);
}

// Issuing is for the owner, president, secretary and treasurer, and a
// custom role holding both reports and members.
void exigerEmetteur(const Appel &a, const Json &org)
{
    const Place p = exigerEquipe(a, org);
    // A custom role needs both permissions; either one alone is refused.
    const bool perso = p.role == QLatin1String("perso") && json::booleen(p.permissions, "rapports")
        && json::booleen(p.permissions, "membres");
    if (!perso
        && !QStringList{QStringLiteral("proprietaire"), QStringLiteral("president"), QStringLiteral("secretaire"),
            QStringLiteral("tresorier")}
                .contains(p.role))
        throw refus(QStringLiteral("Tu n'as pas le droit d'émettre une attestation."));
}

QString nouveauCode()
{
    // I, O, 0 and 1 are left out because they are easily confused when a code is read or typed.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString c;
    // sizeof counts the string's closing null character, so one is taken off to draw only from the
    // 32 visible ones.
    for (int i = 0; i < 10; ++i)
        c += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))]);
    return c;
}

Json emettreAttestation(const Appel &a)
{
    const Json org = a.parametres.value("p_org", Json());
    exigerEmetteur(a, org);
    const Json idMembre = a.parametres.value("p_membre", Json());
    // Consent is asked only when the attestation concerns a member; one for the group needs none.
    if (!idMembre.is_null() && !json::booleen(a.parametres, "p_consentement"))
        refuserConfiance(QStringLiteral("L'accord du membre est nécessaire."));
    const qint64 jours = json::entier(a.parametres, "p_jours", 90);
    if (jours != 30 && jours != 90 && jours != 180 && jours != 365)
        refuserConfiance(QStringLiteral("Durée de validité invalide."));
    // This copy is what gets frozen: later loans or meetings do not change an attestation already
    // issued.
    Json contenu = indiceDe(a.serveur, org, idMembre);
    // Amounts are included unless the caller declines them. The score and its components stay
    // either way. The checks on credits are needed because an index set by a test can have any
    // shape.
    if (!json::booleen(a.parametres, "p_montants", true)) {
        contenu.erase("epargne");
        if (contenu.contains("credits") && contenu["credits"].is_object())
            contenu["credits"].erase("par_devise");
    }
    const QDateTime maintenant = QDateTime::fromString(ServeurTest::maintenantIso(), Qt::ISODateWithMs);
    const QString code = nouveauCode();
    Json ligne = {{"id", u8(ServeurTest::uuid())}, {"organisation_id", org}, {"code", u8(code)},
        {"sujet", idMembre.is_null() ? "groupe" : "membre"}, {"membre_id", idMembre}, {"contenu", contenu},
        {"emise_le", u8(ServeurTest::maintenantIso())},
        {"expire_le", u8(maintenant.addDays(jours).toUTC().toString(Qt::ISODateWithMs))}, {"revoquee_le", nullptr},
        {"motif_revocation", nullptr}, {"verifications", 0}, {"derniere_verification", nullptr},
        {"emise_par", u8(a.utilisateur)}};
    // The right-hand side is evaluated before the key is created, so the SHA-256 covers every
    // field of the row except the fingerprint itself. It describes the row as issued: a revocation
    // changes the row without recomputing it.
    ligne["empreinte"] =
        QCryptographicHash::hash(QByteArray::fromStdString(json::encoder(ligne)), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    a.serveur.semer(QStringLiteral("attestations"), ligne);
    return ligne;
}

Json revoquerAttestation(const Appel &a)
{
    ServeurTest &s = a.serveur;
    const Json id = a.parametres.value("p_id", Json());
    // A working copy: the changes below reach the table only when the rows are written back at the
    // end.
    Json lignes = s.lignes(QStringLiteral("attestations"));
    Json *cible = nullptr;
    for (Json &l : lignes)
        if (l.value("id", Json()) == id)
            cible = &l;
    if (!cible)
        refuserConfiance(QStringLiteral("Attestation introuvable."));
    // The right is checked after the lookup because the organisation is known only from the
    // attestation itself.
    exigerEmetteur(a, cible->value("organisation_id", Json()));
    // A second revocation is refused, which preserves the first date and reason.
    if (!json::estNul(*cible, "revoquee_le"))
        refuserConfiance(QStringLiteral("Cette attestation est déjà révoquée."));
    (*cible)["revoquee_le"] = u8(ServeurTest::maintenantIso());
    // A reason that is missing or only blanks is stored as null.
    const QString motif = json::texte(a.parametres, "p_motif").trimmed();
    (*cible)["motif_revocation"] = motif.isEmpty() ? Json() : Json(u8(motif));
    // The table is emptied first so that putting back all the rows, changed or not, does not
    // duplicate them.
    s.vider(QStringLiteral("attestations"));
    s.semer(QStringLiteral("attestations"), lignes);
    return Json();
}

void schemaConfiance(ServeurTest &s)
{
    Table i;
    i.nom = QStringLiteral("indices_confiance");
    // The default is a function, so each row seeded without an id gets its own.
    i.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }}};
    i.securite = regleFermee();
    s.table(std::move(i));

    Table t;
    t.nom = QStringLiteral("attestations");
    t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
        {QStringLiteral("verifications"), [] { return Json(0); }},
        {QStringLiteral("derniere_verification"), [] { return Json(); }},
        {QStringLiteral("revoquee_le"), [] { return Json(); }},
        {QStringLiteral("motif_revocation"), [] { return Json(); }}};
    // Unlike the table of set indices, this one takes the organisation rule, which lets the team
    // read it.
    t.securite = regleOrg(s, RegleOrg{});
    s.table(std::move(t));

    s.procedure(QStringLiteral("indice_confiance"), &indiceConfiance);
    // The right to issue is also handed over as a separate check, in addition to the one
    // emettreAttestation makes itself.
    procedureAvecCle(s, QStringLiteral("emettre_attestation"), &emettreAttestation,
        [](const Appel &a) { exigerEmetteur(a, a.parametres.value("p_org", Json())); });
    s.procedure(QStringLiteral("revoquer_attestation"), &revoquerAttestation);
}

} // namespace

namespace serveur_test {
// A server from before the trust index: its procedures answer that they
// do not exist.
void sansConfiance(ServeurTest &s)
{
    // Only the procedures go; both tables stay declared.
    s.retirerProcedure(QStringLiteral("indice_confiance"));
    s.retirerProcedure(QStringLiteral("emettre_attestation"));
    s.retirerProcedure(QStringLiteral("revoquer_attestation"));
}
} // namespace serveur_test

NUVRA_SCHEMA_TEST(schemaConfiance);
