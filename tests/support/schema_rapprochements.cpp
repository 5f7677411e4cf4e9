// The reconciliations of mobile-money and bank boxes: the table the team
// reads and only the procedure writes, and the procedure that computes the
// box's balance from the movements it holds (cancelled ones left out) up to
// the statement's day, stores the comparison and answers the gap.
#include "engine/credits.h"
#include "support/serveur_test.h"
#include "support/serveur_test_droits.h"

#include <QDate>
#include <QSet>

#include <cmath>

using namespace serveur_test;

namespace {

// Always throws, so the code after a call may count on the check having passed: caisseARapprocher
// then reads caisses[0] and rapprocher dereferences both dates, with no other guard.
void refuserRapprochement(const QString &message)
{
    throw ErreurSql{QStringLiteral("P0001"), message, {}, {}, 400};
}

// The movements of the organisation cancelled for good: an automatic or
// approved request not refused.
QSet<QString> annuleesServeur(const Json &mouvements)
{
    // Two passes, because a validation may stand before or after the request it answers in the
    // rows. The first gathers the request ids that validations name under "valide" or "refuse";
    // only then can the second judge each cancellation.
    QSet<QString> valides, refusees, r;
    for (const Json &m : mouvements) {
        if (json::texte(m, "type") != u"validation")
            continue;
        const Json d = json::carteOuVide(json::champ(m, "details"));
        if (!json::estNul(d, "valide"))
            valides.insert(json::valeurTexte(d, "valide"));
        if (!json::estNul(d, "refuse"))
            refusees.insert(json::valeurTexte(d, "refuse"));
    }
    for (const Json &m : mouvements) {
        if (json::texte(m, "type") != u"annulation")
            continue;
        const Json d = json::carteOuVide(json::champ(m, "details"));
        const QString id = json::valeurTexte(m, "id");
        // A refusal outweighs both an automatic request and an approval. For example, request A1
        // with "auto" true and "annule" M7 puts M7 in the set, but a validation whose "refuse" is
        // A1 keeps M7 out, and the movement counts again in the balance.
        if ((json::booleen(d, "auto") || valides.contains(id)) && !refusees.contains(id))
            r.insert(json::valeurTexte(d, "annule"));
    }
    return r;
}

// The box of p_caisse, after the caller's right on its organisation.
Json caisseARapprocher(const Appel &a)
{
    // The organisation whose right is checked comes from the stored box, not from the caller's
    // parameters, so the box has to be found before exigerDroit can run.
    const Json caisses =
        a.serveur.lignesOu(QStringLiteral("caisses"), QStringLiteral("id"), a.parametres.value("p_caisse", Json()));
    if (caisses.empty())
        refuserRapprochement(QStringLiteral("Caisse introuvable."));
    exigerDroit(a, caisses[0].value("organisation_id", Json()), QStringLiteral("caisse"));
    return caisses[0];
}

// Runs every check before the sum and stores the row last, so a refusal leaves no reconciliation
// behind. The first day is checked and stored but does not narrow the sum: the balance is built
// from all the box's movements up to the last day.
Json rapprocher(const Appel &a)
{
    const Json caisse = caisseARapprocher(a);
    const Json org = caisse.value("organisation_id", Json());
    const std::optional<QDate> deb = jourLisible(json::champ(a.parametres, "p_du"));
    const std::optional<QDate> fin = jourLisible(json::champ(a.parametres, "p_au"));
    // A one-day period passes, since only a start after the end is refused. The null tests must
    // come first: the comparison dereferences both dates.
    if (!deb || !fin || *deb > *fin)
        refuserRapprochement(QStringLiteral("Période invalide."));
    const QDate du = *deb, au = *fin;
    // A reconciliation is dated by its statement's last day: never inside
    // the closed books.
    exigerPeriodeOuverte(a.serveur, org, credits::jour(au));
    const Json &releveV = json::champ(a.parametres, "p_solde_releve");
    // Only a JSON number is taken; a balance sent as the text "1500" is refused. Zero and negative
    // balances pass.
    if (!releveV.is_number())
        refuserRapprochement(QStringLiteral("Solde du relevé invalide."));
    const double releve = releveV.get<double>();

    const Json mouvements = a.serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("organisation_id"), org);
    const QSet<QString> sansEffet = annuleesServeur(mouvements);
    const QString id = json::valeurTexte(caisse, "id");
    double solde = 0;
    for (const Json &m : mouvements) {
        const QString type = json::texte(m, "type");
        // Types that credits::estNeutre names and movements cancelled for good must not touch the
        // balance. The rows cover the whole organisation, so the box is compared here too.
        if (json::valeurTexte(m, "caisse_id") != id || credits::estNeutre(type)
            || sansEffet.contains(json::valeurTexte(m, "id")))
            continue;
        // The first ten characters keep the day of a full timestamp. A movement on the last day
        // itself counts, and so does one whose date cannot be read, since only a valid later day
        // is left out.
        const QDate jour = QDate::fromString(json::texte(m, "date_mouvement").left(10), Qt::ISODate);
        if (jour.isValid() && jour > au)
            continue;
        solde += credits::estSortie(type) ? -json::nombre(m, "montant") : json::nombre(m, "montant");
    }
    // Statement less computed balance, so a negative gap means the statement shows less money.
    // Rounding to two decimals drops the residue of binary sums: 22300 against 22500 gives -200.
    // The balance itself is stored unrounded.
    const double ecart = std::round((releve - solde) * 100) / 100;
    const Json devise = caisse.value("devise_code", Json());
    a.serveur.semer(QStringLiteral("rapprochements"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", org}, {"caisse_id", u8(id)},
            {"du", u8(credits::jour(du))}, {"au", u8(credits::jour(au))}, {"solde_releve", releve},
            {"solde_nuvra", solde}, {"ecart", ecart}, {"devise", devise},
            {"note", a.parametres.value("p_note", Json(""))}, {"cree_par", u8(a.utilisateur)},
            {"cree_le", u8(ServeurTest::maintenantIso())}});
    return Json{{"ecart", ecart}, {"devise", devise}};
}

void schemaRapprochements(ServeurTest &s)
{
    // The table is declared only when it is not there yet, while the procedure below is registered
    // in both cases.
    if (!s.aTable(QStringLiteral("rapprochements"))) {
        Table t;
        t.nom = QStringLiteral("rapprochements");
        t.defauts = {{QStringLiteral("id"), [] { return Json(u8(ServeurTest::uuid())); }},
            {QStringLiteral("cree_le"), [] { return Json(u8(ServeurTest::maintenantIso())); }}};
        // The team reads them; only the procedure writes them.
        t.securite = regleOrg(s, RegleOrg{});
        s.table(std::move(t));
    }
    // The second callback runs the box lookup and the right check on their own and drops the box;
    // rapprocher repeats them through the same function, which keeps the two in agreement.
    procedureAvecCle(s, QStringLiteral("rapprocher_caisse"), &rapprocher, [](const Appel &a) { caisseARapprocher(a); });
}

// The demonstration (installed after the demo group, by name): a
// mobile-money box of the group with a few payments, one reconciliation
// already recorded with a small gap to explain.
void schemaVitrineRapprochements(ServeurTest &s)
{
    if (qEnvironmentVariable("NUVRA_SERVEUR_DEMO") != QLatin1String("1") || !s.aTable(QStringLiteral("organisations")))
        return;
    const Json orgs = s.lignesOu(QStringLiteral("organisations"), QStringLiteral("nom"), Json("AVEC Tujenge"));
    if (orgs.empty())
        return;
    const Json org = orgs[0].value("id", Json());
    // Dates are counted back from today, so the sample payments stay recent whenever the server
    // starts.
    const auto jour = [](int jours) { return Json(u8(QDate::currentDate().addDays(-jours).toString(Qt::ISODate))); };
    const QString caisse = ServeurTest::uuid();
    s.semer(QStringLiteral("caisses"),
        Json{{"id", u8(caisse)}, {"organisation_id", org}, {"nom", "M-Pesa du groupe"}, {"type", "mobile_money"},
            {"devise_code", "CDF"}, {"actif", true}, {"numero_compte", "+243 990 000 111"}});
    const struct
    {
        const char *type;
        double montant;
        int jours;
        const char *reference;
    } paiements[] = {
        {"epargne", 15000, 9, "MP240101"}, {"epargne", 10000, 6, "MP240102"}, {"depense", 2500, 3, "MP240103"}};
    double solde = 0;
    for (const auto &p : paiements) {
        s.semer(QStringLiteral("mouvements"),
            Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", org}, {"caisse_id", u8(caisse)}, {"type", p.type},
                {"devise_code", "CDF"}, {"montant", p.montant}, {"date_mouvement", jour(p.jours)},
                {"details", {{"canal", "mobile_money"}, {"operateur", "M-Pesa"}, {"reference", p.reference}}}});
        solde += credits::estSortie(QString::fromUtf8(p.type)) ? -p.montant : p.montant;
    }
    // The payments give 15000 + 10000 - 2500 = 22500, against a statement of 22300, hence the gap
    // of -200. The period ends two days ago and the latest payment is three days old, so all three
    // fall inside it. Changing a payment's age or the period must keep this true.
    s.semer(QStringLiteral("rapprochements"),
        Json{{"id", u8(ServeurTest::uuid())}, {"organisation_id", org}, {"caisse_id", u8(caisse)}, {"du", jour(30)},
            {"au", jour(2)}, {"solde_releve", solde - 200}, {"solde_nuvra", solde}, {"ecart", -200}, {"devise", "CDF"},
            {"note", "Frais de retrait de l'opérateur"}, {"cree_le", u8(ServeurTest::maintenantIso())}});
}

} // namespace

NUVRA_SCHEMA_TEST(schemaRapprochements);
NUVRA_SCHEMA_TEST(schemaVitrineRapprochements);
