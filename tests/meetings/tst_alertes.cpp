/*
 * Checks which alerts an organisation's data raises at a given moment, in what words, at what
 * severity and in what order, then how they are grouped, badged and laid out for display. Most
 * tests start from a bundle that raises nothing, add the rows for one kind of alert and compare
 * the list of messages. The moment is passed in as a constant, so results do not depend on the day
 * of the run. One test goes through the shared clock instead, since the function it checks takes
 * no moment, and sets the real clock back at its end.
 */
#include "meetings/alertes.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "core/donnees_org.h"
#include "support/numerote.h"

#include <QtTest>

// Needed for the level to be a column of the receipts table, whose cells are held in QVariant.
Q_DECLARE_METATYPE(Niveau)

namespace {

// Due dates, receipt ages and days late below are counted from this local noon; moving it changes
// the expected numbers of days.
const QDateTime maintenant(QDate(2024, 5, 10), QTime(12, 0));

// A bundle with one active member "m1" whose sheet is complete.
Json bundle()
{
    // The member has no "actif" key, and absence counts as active. The contact fields are filled
    // so that no incomplete-sheet alert slips into the lists the other tests expect.
    return Json{
        {"m", Json::array({{{"id", "m1"}, {"numero", 1}, {"telephone", "1"}, {"email", "a@b"}, {"domicile", "x"}}})},
        {"mv", Json::array()}, {"cr", Json::array()}, {"reun", Json::array()}, {"pres", Json::array()},
        {"cpt", Json::array()}, {"caisses", Json::array()}, {"rec", Json::array()}, {"cfg", Json::object()},
        {"mods", Json::array({"reunions", "epargne", "credit"})}};
}

// Keeps the order of the alerts, so comparing two lists checks the sorting as well as the words.
QStringList messages(const QList<Alerte> &l)
{
    QStringList r;
    for (const Alerte &a : l)
        r << a.message;
    return r;
}

// Meetings r0, r1, … dated one week apart, with m1's status at each ("" : no row).
void presences(Json &b, const QStringList &statuts)
{
    // r0 falls on 1 January 2024, r1 on the 8th, r4 on the 29th. An empty status still creates the
    // meeting, just without a row for the member.
    for (int i = 0; i < statuts.size(); ++i) {
        const std::string id = numerote("r", i);
        b["reun"].push_back({{"id", id}, {"numero", i + 1},
            {"date_reunion", u8(QDate(2024, 1, 1).addDays(7 * i).toString(Qt::ISODate))}});
        if (!statuts[i].isEmpty())
            b["pres"].push_back({{"reunion_id", id}, {"membre_id", "m1"}, {"statut", u8(statuts[i])}});
    }
}

} // namespace

// QtTest runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table.
class TestAlertes : public QObject
{
    Q_OBJECT
private slots:
    void videRienNiPanne()
    {
        QVERIFY(alertes::calculerAlertes(Json::object(), nullptr, {}, maintenant).isEmpty());
        QVERIFY(alertes::calculerAlertes(bundle(), nullptr, {}, maintenant).isEmpty());
        // Keys of the wrong type, a number for the members and a text for the movements, are read
        // as holding nothing instead of throwing.
        QVERIFY(alertes::calculerAlertes(Json{{"m", 3}, {"mv", "x"}}, nullptr, {}, maintenant).isEmpty());
    }

    void absences_data()
    {
        QTest::addColumn<QStringList>("statuts");
        QTest::addColumn<Json>("seuils");
        QTest::addColumn<QStringList>("attendu");
        const QString A = QStringLiteral("absent"), P = QStringLiteral("present"), R = QStringLiteral("retard");
        // With default thresholds both limits are reached, 2 in a row and 4 in all; the run alone
        // is reported, so one member does not get two alerts for the same absences.
        QTest::newRow("absent absent présent absent absent : une seule grave")
            << QStringList{A, A, P, A, A} << Json::object() << QStringList{"2 absences injustifiées de suite"};
        // The run is the one still going at the last meeting. Here it is 1, the earlier pair
        // having been cut by a presence, so the total of 3 is reported instead.
        QTest::newRow("absent absent présent absent : cycle") << QStringList{
            A, A, P, A} << Json::object() << QStringList{"3 absences injustifiées depuis le début du cycle"};
        // r2 has no row for the member: it is skipped, and the absences at r1 and r3 follow each
        // other.
        QTest::newRow("réunion sans ligne : ni coupure ni allongement")
            << QStringList{P, A, "", A} << Json::object() << QStringList{"2 absences injustifiées de suite"};
        QTest::newRow("réunion sans ligne ne compte pas")
            << QStringList{A, "", P, ""} << Json::object() << QStringList{};
        // An excuse ends the run without being an absence: the run is 1 and the total 2, both
        // under their thresholds.
        QTest::newRow("excusé coupe la suite")
            << QStringList{A, QStringLiteral("excuse"), A} << Json::object() << QStringList{};
        // A threshold of 0 switches its rule off. With the run silenced, the total of 4 that it
        // was hiding comes out.
        QTest::newRow("seuil 0 : la suite est éteinte") << QStringList{A, A, P, A,
            A} << Json{{"absences_suite", 0}} << QStringList{"4 absences injustifiées depuis le début du cycle"};
        QTest::newRow("tous seuils à 0") << QStringList{A, A, A, R, R, R}
                                         << Json{{"absences_suite", 0}, {"absences_total", 0}, {"retards_total", 0}}
                                         << QStringList{};
        // Coming late also breaks a run of absences: the last run is 1 and the total 2, which
        // leaves the three late arrivals alone.
        QTest::newRow("retards à part") << QStringList{R, R, A, R, A} << Json::object()
                                        << QStringList{"3 retards depuis le début du cycle"};
        QTest::newRow("retards et suite")
            << QStringList{R, R, R, A, A} << Json::object()
            << QStringList{"2 absences injustifiées de suite", "3 retards depuis le début du cycle"};
    }
    void absences()
    {
        QFETCH(QStringList, statuts);
        QFETCH(Json, seuils);
        QFETCH(QStringList, attendu);
        Json b = bundle();
        // Set even when empty: an empty object leaves the default thresholds in place.
        b["cfg"]["alertes"] = seuils;
        presences(b, statuts);
        QCOMPARE(messages(alertes::calculerAlertes(b, nullptr, {}, maintenant)), attendu);
    }

    void absencesConditions()
    {
        Json b = bundle();
        presences(b, {"absent", "absent"});
        QCOMPARE(alertes::calculerAlertes(b, nullptr, {}, maintenant).size(), 1);
        // The switches are, in order, loans falling due, receipts and attendance; the third is off
        // here.
        QCOMPARE(alertes::calculerAlertes(b, nullptr, {true, true, false}, maintenant).size(), 0);
        // Meetings before the cycle start do not count.
        b["cfg"]["cycle_debut"] = "2024-01-05";
        // r0, on 1 January, falls before the cycle and r1, on the 8th, after it: one absence is
        // left, under the threshold of 2.
        QCOMPARE(alertes::calculerAlertes(b, nullptr, {}, maintenant).size(), 0);
        b["cfg"].erase("cycle_debut");
        b["m"][0]["actif"] = false;
        QCOMPARE(alertes::calculerAlertes(b, nullptr, {}, maintenant).size(), 0);
        // Put back before the next check, so that the missing "reunions" module is the sole reason
        // for the silence.
        b["m"][0]["actif"] = true;
        b["mods"] = Json::array({"credit"});
        QCOMPARE(alertes::calculerAlertes(b, nullptr, {}, maintenant).size(), 0);
    }

    void partsSousLeMinimum()
    {
        Json b = bundle();
        b["cfg"]["parts"] = {{"actif", true}, {"valeur", 1000}, {"min", 2}};
        presences(b, {"present", "retard", "present", "absent"});
        // r0: 1,9 share counted as 1; r1: 1 500 in amounts = 1 share; r2: 2 shares; r3: absent.
        b["mv"] = Json::array({{{"type", "epargne"}, {"reunion_id", "r0"}, {"membre_id", "m1"}, {"montant", 1900},
                                   {"details", {{"parts", 1.9}}}},
            {{"type", "epargne"}, {"reunion_id", "r1"}, {"membre_id", "m1"}, {"montant", 1500}},
            {{"type", "epargne"}, {"reunion_id", "r2"}, {"membre_id", "m1"}, {"montant", 2000},
                {"details", {{"parts", 2}}}}});
        // r0 and r1 each give 1 share where 2 are needed, r2 gives 2, and an absent member is not
        // blamed for r3. The result, 2 meetings, just reaches the default threshold.
        QCOMPARE(messages(alertes::calculerAlertes(b, nullptr, {}, maintenant)),
            QStringList{"2 réunion(s) sans le minimum de 2 part(s)"});
        b["cfg"]["alertes"] = {{"epargne_manquee", 3}};
        QVERIFY(alertes::calculerAlertes(b, nullptr, {}, maintenant).isEmpty());
    }

    // An unsent receipt is overdue from 3 whole days.
    void recus_data()
    {
        QTest::addColumn<QString>("creeLe");
        QTest::addColumn<Niveau>("niveau");
        // One hour short of three days stays at attention; the next row, at exactly three days, is
        // grave.
        QTest::newRow("2 j 23 h") << maintenant.addSecs(-(2 * 86400 + 23 * 3600)).toString(Qt::ISODate)
                                  << Niveau::attention;
        QTest::newRow("3 j") << maintenant.addDays(-3).toString(Qt::ISODate) << Niveau::grave;
        // The same instant written in UTC with milliseconds must give the same age, whatever the
        // zone of the machine.
        QTest::newRow("3 j en UTC") << maintenant.addDays(-3).toUTC().toString(Qt::ISODateWithMs) << Niveau::grave;
        // A date that cannot be read does not hide the receipt: it is counted, but never as
        // overdue.
        QTest::newRow("illisible") << "hier" << Niveau::attention;
    }
    void recus()
    {
        QFETCH(QString, creeLe);
        QFETCH(Niveau, niveau);
        Json b = bundle();
        // Two rows count: the first, and the last one, which has no creation date. The sent
        // receipt, the one of type "fiche" and the unknown member's are left out. Were either of
        // the 2020 rows counted, the level would be grave in each case of the table.
        b["rec"] = Json::array({{{"membre_id", "m1"}, {"type", "reunion"}, {"cree_le", u8(creeLe)}},
            {{"membre_id", "m1"}, {"type", "reunion"}, {"cree_le", u8(creeLe)}, {"envoye_le", "2024-05-01"}},
            {{"membre_id", "m1"}, {"type", "fiche"}, {"cree_le", "2020-01-01"}},
            {{"membre_id", "inconnu"}, {"type", "reunion"}, {"cree_le", "2020-01-01"}},
            {{"membre_id", "m1"}, {"type", "reunion"}}});
        const QList<Alerte> r = alertes::calculerAlertes(b, nullptr, {}, maintenant);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].message, QStringLiteral("2 reçu(s) pas encore envoyé(s) au membre"));
        QCOMPARE(r[0].niveau, niveau);
        QCOMPARE(r[0].membreId, QStringLiteral("m1"));
        // The second switch silences receipts whatever their age.
        QVERIFY(alertes::calculerAlertes(b, nullptr, {true, false, true}, maintenant).isEmpty());
    }

    void prets_data()
    {
        QTest::addColumn<QString>("echeance");
        QTest::addColumn<int>("joursEcheance");
        QTest::addColumn<bool>("interrupteur");
        QTest::addColumn<QStringList>("attendu");
        // The amount is the capital plus 10 % interest, 1 000 + 100. The threshold is inclusive: 7
        // days away is announced, 8 is not.
        QTest::newRow("dans 7 jours, seuil 7")
            << "2024-05-17" << 7 << true << QStringList{"Échéance du crédit dans 7 jour(s) : 1 100,00 CDF"};
        QTest::newRow("dans 8 jours, seuil 7") << "2024-05-18" << 7 << true << QStringList{};
        QTest::newRow("dans 8 jours, seuil 8")
            << "2024-05-18" << 8 << true << QStringList{"Échéance du crédit dans 8 jour(s) : 1 100,00 CDF"};
        QTest::newRow("aujourd'hui") << "2024-05-10" << 7 << true
                                     << QStringList{"Crédit à rembourser aujourd'hui : 1 100,00 CDF"};
        // Unlike the attendance thresholds, 0 does not switch this one off: the due day itself is
        // still announced. A negative value does, as the next row shows.
        QTest::newRow("aujourd'hui, seuil 0")
            << "2024-05-10" << 0 << true << QStringList{"Crédit à rembourser aujourd'hui : 1 100,00 CDF"};
        QTest::newRow("seuil négatif") << "2024-05-10" << -1 << true << QStringList{};
        QTest::newRow("interrupteur éteint") << "2024-05-12" << 7 << false << QStringList{};
        // A due date that is not a date gives no alert and no error.
        QTest::newRow("pas une date") << "bientôt" << 7 << true << QStringList{};
        // 39 days late: 2 started periods of 30 days, late interest 2 × 10 % of 1 000.
        QTest::newRow("en retard, même interrupteur éteint")
            << "2024-04-01" << 7 << false << QStringList{"Crédit en retard de 2 période(s) : 1 300,00 CDF à payer"};
    }
    // The bundle's alerts are computed once for the moment's minute and
    // read again by the next caller; a later moment computes them anew.
    void alertesDuBundle()
    {
        Json b = bundle();
        b["cr"] = Json::array({{{"id", "c1"}, {"membre_id", "m1"}, {"devise_code", "CDF"}, {"capital", 1000},
            {"taux", 10}, {"date_octroi", "2024-03-01"}, {"echeance", "2024-05-17"}, {"statut", "en_cours"}}});
        const DonneesOrg d(b, Json::object());
        // Computes the alerts afresh from the same data and switches, reading the clock at each
        // call, so the expected list moves with the time set below.
        const auto attendu = [&] {
            return alertes::calculerAlertes(
                d.cles(), d.mouvements(), nullptr, alertes::Interrupteurs::depuisPreferences(), Horloge::maintenant());
        };
        // The clock has to be set before the first call, as alertesDe reads the moment from it.
        Horloge::fixer(maintenant);
        const QList<Alerte> premier = alertes::alertesDe(d, nullptr);
        QCOMPARE(premier, attendu());
        QVERIFY(messages(premier).join(u'|').contains(QStringLiteral("dans 7 jour(s)")));
        // A copy of the data gives the same alerts as the original.
        QCOMPARE(alertes::alertesDe(DonneesOrg(d), nullptr), premier);
        // One day on, the due date is 6 days away. A result kept from the first call would still
        // say 7.
        Horloge::avancer(86400);
        const QList<Alerte> lendemain = alertes::alertesDe(d, nullptr);
        QCOMPARE(lendemain, attendu());
        QVERIFY(messages(lendemain).join(u'|').contains(QStringLiteral("dans 6 jour(s)")));
        // The clock is shared by the whole process: without this, the slots that follow would run
        // with the time set here.
        Horloge::reel();
    }

    void prets()
    {
        QFETCH(QString, echeance);
        QFETCH(int, joursEcheance);
        QFETCH(bool, interrupteur);
        QFETCH(QStringList, attendu);
        Json b = bundle();
        b["cfg"]["alertes"] = {{"jours_echeance", joursEcheance}};
        // Two more loans must stay silent in each case of the table: c2 is past due but marked
        // "solde", and c3 falls due the next day but has nothing left to pay.
        b["cr"] =
            Json::array({{{"id", "c1"}, {"membre_id", "m1"}, {"devise_code", "CDF"}, {"capital", 1000}, {"taux", 10},
                             {"date_octroi", "2024-03-01"}, {"echeance", u8(echeance)}, {"statut", "en_cours"}},
                {{"id", "c2"}, {"membre_id", "m1"}, {"devise_code", "CDF"}, {"capital", 1000}, {"taux", 10},
                    {"date_octroi", "2024-03-01"}, {"echeance", "2024-04-01"}, {"statut", "solde"}},
                {{"id", "c3"}, {"membre_id", "m1"}, {"devise_code", "CDF"}, {"capital", 100}, {"taux", 0},
                    {"date_octroi", "2024-03-01"}, {"echeance", "2024-05-11"}, {"statut", "en_cours"}}});
        // c3 is fully repaid: nothing left, no alert.
        b["mv"] = Json::array({{{"type", "remboursement_capital"}, {"credit_id", "c3"}, {"montant", 100},
            {"devise_code", "CDF"}, {"date_mouvement", "2024-04-01"}}});
        const QList<Alerte> r = alertes::calculerAlertes(b, nullptr, {interrupteur, true, true}, maintenant);
        QCOMPARE(messages(r), attendu);
        // Through the bundle, which reads its loans once: the same alerts.
        QCOMPARE(
            alertes::calculerAlertes(DonneesOrg(b, Json::object()), nullptr, {interrupteur, true, true}, maintenant),
            r);
        // Without the "credit" module even the late loan, which ignores the switch, raises
        // nothing.
        b["mods"] = Json::array({"reunions"});
        QVERIFY(alertes::calculerAlertes(b, nullptr, {interrupteur, true, true}, maintenant).isEmpty());
    }

    void amendesAtteintesFiches()
    {
        Json b = bundle();
        b["m"].push_back({{"id", "m2"}, {"numero", 2}, {"actif", false}});
        // A telephone made of spaces counts as missing.
        b["m"].push_back({{"id", "m3"}, {"numero", 3}, {"telephone", "  "}, {"sexe", "F"}});
        // Neither m1 nor m3 has a nom_complet, yet the messages do not list it. A field without a
        // known label, like "metier", is shown by its key.
        b["cfg"]["champs_membre_requis"] = Json::array({"nom_complet", "telephone", "piece_identite", "metier"});
        b["cfg"]["cycle_debut"] = "2024-01-01";
        // For m2 the fine and its settlement are a single breach, counted once, and 500 - 500
        // leaves nothing to pay. For m1 the grave sanction is older than the cycle and is not
        // counted, while the undated fine of 2,50 USD is still owed.
        b["mv"] = Json::array({
            {{"type", "amende_due"}, {"membre_id", "m2"}, {"montant", 500}, {"devise_code", "CDF"},
                {"date_mouvement", "2024-02-01"}, {"details", {{"gravite", "grave"}}}},
            {{"type", "sanction"}, {"membre_id", "m2"}, {"montant", 500}, {"devise_code", "CDF"},
                {"date_mouvement", "2024-02-01"}, {"details", {{"gravite", "grave"}, {"dette", true}}}},
            {{"type", "sanction"}, {"membre_id", "m1"}, {"montant", 1}, {"devise_code", "USD"},
                {"date_mouvement", "2023-12-01"}, {"details", {{"gravite", "grave"}}}},
            {{"type", "amende_due"}, {"membre_id", "m1"}, {"montant", 2.5}, {"devise_code", "USD"}},
        });
        const QList<Alerte> r = alertes::calculerAlertes(b, nullptr, {}, maintenant);
        QCOMPARE(messages(r),
            (QStringList{"Atteinte grave aux règles du groupe : 1 fois dans le cycle", "Amendes à payer : 2,50 USD",
                "Fiche incomplète : Pièce d'identité, metier",
                "Fiche incomplète : Téléphone, Pièce d'identité, metier"}));
        // An inactive member is still reported for a grave breach, though not for an incomplete
        // sheet.
        QCOMPARE(r[0].membreId, QStringLiteral("m2"));
        QCOMPARE(r[2].niveau, Niveau::info);
    }

    // Only each box's last count counts.
    void ecartCaisse_data()
    {
        QTest::addColumn<QList<double>>("ecarts");
        QTest::addColumn<QStringList>("attendu");
        // The shortage of 200 was followed by a count that matched, so it is no longer reported.
        QTest::newRow("dernier sans écart") << QList<double>{-200, 0} << QStringList{};
        QTest::newRow("dernier négatif") << QList<double>{
            0, -1500} << QStringList{"Écart de -1 500,00 CDF au dernier contrôle de « Caisse » (03/05/2024)"};
        // A surplus is reported as well, with an explicit plus sign.
        QTest::newRow("dernier positif") << QList<double>{
            0, 12.5} << QStringList{"Écart de +12,50 CDF au dernier contrôle de « Caisse » (03/05/2024)"};
        // A remainder far below a hundredth comes from floating-point sums and is taken as no
        // difference.
        QTest::newRow("résidu") << QList<double>{0.000004} << QStringList{};
    }
    void ecartCaisse()
    {
        QFETCH(QList<double>, ecarts);
        QFETCH(QStringList, attendu);
        Json b = bundle();
        b["caisses"] =
            Json::array({{{"id", "k1"}, {"nom", "Caisse"}, {"devise_code", "CDF"}}, {{"id", "k2"}, {"nom", "Vide"}}});
        // The counts all bear the same date, so their place in the list decides which one is the
        // last.
        for (double e : ecarts)
            b["cpt"].push_back({{"caisse_id", "k1"}, {"ecart", e}, {"date_comptage", "2024-05-03"}});
        // A count for a box that is not in the list is ignored, and k2, which was never counted,
        // raises nothing.
        b["cpt"].push_back({{"caisse_id", "autre"}, {"ecart", 99}});
        const QList<Alerte> r = alertes::calculerAlertes(b, nullptr, {}, maintenant);
        QCOMPARE(messages(r), attendu);
        for (const Alerte &a : r) {
            // A cash difference belongs to the organisation, so no member is attached to it.
            QCOMPARE(a.membreId, std::nullopt);
            QCOMPARE(a.niveau, Niveau::grave);
        }
    }

    void triEtRegroupement()
    {
        const QList<Alerte> l = {{QStringLiteral("a"), Niveau::info, IconeAlerte::badge, "1"},
            {std::nullopt, Niveau::grave, IconeAlerte::portefeuille, "2"},
            {QStringLiteral("b"), Niveau::attention, IconeAlerte::marteau, "3"},
            {QStringLiteral("a"), Niveau::attention, IconeAlerte::marteau, "4"}};
        // Groups follow the first appearance of each member, a then none then b, and alerts keep
        // their order within a group: a holds "1" then "4". Nothing is sorted by severity at this
        // step.
        const auto g = alertes::parMembre(l);
        QCOMPARE(g.size(), 3);
        QCOMPARE(g[0].membreId, QStringLiteral("a"));
        QCOMPARE(g[0].alertes.size(), 2);
        QCOMPARE(g[0].alertes[1].message, QStringLiteral("4"));
        QCOMPARE(g[1].membreId, std::nullopt);
        QCOMPARE(alertes::duMembre(g, QStringLiteral("b")).size(), 1);
        // A member without alerts gets an empty list, not an error.
        QVERIFY(alertes::duMembre(g, QStringLiteral("z")).isEmpty());

        QVERIFY(!alertes::pastille({}));
        // An alert of level info is not enough for a badge.
        QVERIFY(!alertes::pastille({l[0]}));
        QCOMPARE(alertes::pastille({l[0], l[3]})->icone, alertes::Pastille::Icone::avertissement);
        QCOMPARE(alertes::pastille({l[0], l[3]})->couleur, theme::couleurAttention());
        // The worst level decides, wherever it stands in the list: here the grave alert comes
        // last.
        QCOMPARE(alertes::pastille({l[3], l[1]})->icone, alertes::Pastille::Icone::erreur);
        QCOMPARE(alertes::pastille({l[3], l[1]})->taille, 18);
        QCOMPARE(alertes::couleurNiveau(Niveau::info), theme::gris());
        QCOMPARE(alertes::couleurNiveau(Niveau::grave), theme::bord());
    }

    // What the alerts page shows: counts over all, the filter, members of
    // the bundle only, the most severe first and then by numero.
    void vuePage()
    {
        // A null member makes an alert of the organisation itself.
        const auto a = [](const char *membre, Niveau n, const char *message) {
            return Alerte{membre ? std::optional<QString>(QString::fromUtf8(membre)) : std::nullopt, n,
                IconeAlerte::badge, QString::fromUtf8(message)};
        };
        const Json membres = Json::array({Json{{"id", "m1"}, {"numero", 1}}, Json{{"id", "m2"}, {"numero", 2}},
            Json{{"id", "m3"}, {"numero", 3}}, Json{{"id", "m4"}, {"numero", 4}}});
        // Out of order on purpose: m4 comes before m2, and one alert names a member who is not in
        // the bundle.
        const QList<Alerte> toutes{a("m4", Niveau::grave, "g4"), a("m2", Niveau::grave, "g2"),
            a(nullptr, Niveau::grave, "org"), a("m1", Niveau::attention, "a1"), a("inconnu", Niveau::attention, "x"),
            a("m3", Niveau::info, "fiche"), a("m1", Niveau::info, "fiche1")};
        alertes::VuePage v = alertes::vuePage(toutes, membres, false);
        // The totals cover the whole list, including the organisation's alert and the unknown
        // member's, though the latter has no line on the page.
        QCOMPARE(v.toutes, 7);
        QCOMPARE(v.graves, 3);
        QCOMPARE(v.organisation.size(), 1);
        QStringList ordre;
        for (const auto &m : v.membres)
            ordre << json::texte(m.ligne, "id");
        // m2 and m4 are grave and ordered by numero, then m1 by its attention alert, then m3,
        // which has nothing above info.
        QCOMPARE(ordre, (QStringList{"m2", "m4", "m1", "m3"}));
        QCOMPARE(v.membres[2].alertes.size(), 2);

        // The filter changes what is listed, not the counts: 7 and 3 stay as they were, and m1 and
        // m3 leave the list.
        v = alertes::vuePage(toutes, membres, true);
        QCOMPARE(v.toutes, 7);
        QCOMPARE(v.graves, 3);
        ordre.clear();
        for (const auto &m : v.membres)
            ordre << json::texte(m.ligne, "id");
        QCOMPARE(ordre, (QStringList{"m2", "m4"}));

        // Only attention alerts with the grave filter: nothing visible.
        v = alertes::vuePage({a("m1", Niveau::attention, "a1")}, membres, true);
        QCOMPARE(v.toutes, 1);
        QCOMPARE(v.graves, 0);
        // Empty speaks of what the filter lets through: one alert is counted, yet there is nothing
        // to list.
        QVERIFY(v.vide());
        QVERIFY(alertes::vuePage({}, membres, false).vide());
    }
};

QTEST_GUILESS_MAIN(TestAlertes)
#include "tst_alertes.moc"
