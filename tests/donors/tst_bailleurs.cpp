// A donor's loan schedule and its repayments, the report due dates and the
// hub's reminders, the donors' kept copy, and the decisions of the donors
// list and of a donor's invitation.

#include "base/erreurs.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "donors/bailleurs.h"
#include "engine/credits.h"
#include "platform/backend.h"
#include "platform/db.h"
#include "support/environnement.h"
#include "support/json_test.h"
#include "support/principal.h"
#include "support/serveur_test.h"

#include <QtTest>

using namespace bailleurs;

namespace {

// Checks the donor rules on small JSON values: a loan's instalments and what repayments cover,
// report dates and reminders, a fund's money, typed amounts, invitations, and the lines shown for
// a donor. The helpers here build a loan, a repayment or a movement, and turn results into one
// line of text so that a whole list is compared at once. Functions that depend on the day take it
// as an argument or read the clock, which the tests set first. The test of the kept copy also
// needs a local server and a connected backend, taken down again in cleanup. Data rows carry much
// of their JSON as bytes, decoded in the test body.
QByteArray enOctets(const Json &j)
{
    return QByteArray::fromStdString(j.dump());
}

// A loan of donor b1 in USD on fund f1, with no report promised so that report reminders do not
// mix with those of the instalments. The duration is a Json value, which lets a row pass 12, the
// text "18" or the unreadable "abc".
Json pret(double montant, double taux, Json duree, const QString &rythme, const QString &mode,
    const QString &octroi = QStringLiteral("2026-01-15"))
{
    Json c = Json::object();
    c["taux"] = taux;
    c["duree_mois"] = duree;
    c["periodicite"] = u8(rythme);
    c["mode"] = u8(mode);
    return Json{{"id", "b1"}, {"nom", "Caritas"}, {"nature", "pret"}, {"montant", montant}, {"devise_code", "USD"},
        {"fonds_id", "f1"}, {"date_octroi", u8(octroi)}, {"conditions", c}, {"rapport_frequence", "aucune"},
        {"statut", "actif"}};
}

// Writes an instalment as number, date, capital+interest, for example "1 15/02/2026 83,33+10,00".
// What has been paid is not in the text, so two schedules that differ there look the same here.
QString lignes(const QList<Echeance> &l)
{
    QStringList t;
    for (const Echeance &e : l)
        t << QStringLiteral("%1 %2 %3+%4")
                 .arg(e.numero)
                 .arg(e.date.toString(u"dd/MM/yyyy"), credits::fmtd(e.capital, 2), credits::fmtd(e.interet, 2));
    return t.join(u" | ");
}

// Without details, the repayment is tied to its donor through the fund alone; a bailleur_id in the
// details is the other link.
Json remboursement(
    double montant, const QString &devise, const QString &fonds = QStringLiteral("f1"), Json details = Json::object())
{
    return Json{{"type", "remboursement_bailleur"}, {"montant", montant}, {"devise_code", u8(devise)},
        {"fonds_id", u8(fonds)}, {"details", details}};
}

// A movement with neither id nor details, so it belongs to a donor through its fund. The tests
// that need an id add it afterwards.
Json mvt(const char *type, double montant, const QString &devise = QStringLiteral("USD"),
    const QString &fonds = QStringLiteral("f1"), const QString &date = QStringLiteral("2026-03-01"))
{
    return Json{{"type", type}, {"montant", montant}, {"devise_code", u8(devise)}, {"fonds_id", u8(fonds)},
        {"date_mouvement", u8(date)}};
}

// Bold and red are written as [gras] and [rouge] after the value, so a comparison of texts also
// catches a line that loses or gains its emphasis.
QString fiche(const QList<LigneFiche> &l)
{
    QStringList t;
    for (const LigneFiche &x : l)
        t << x.libelle + u'=' + x.valeur + (x.fort ? QStringLiteral(" [gras]") : QString())
                + (x.rouge ? QStringLiteral(" [rouge]") : QString());
    return t.join(u" | ");
}

// Sets the application's clock to ten in the morning, local time, of the given day. It has to be
// called before the function under test reads the day.
void aujourdhui(const QDate &d)
{
    Horloge::fixer(QDateTime(d, QTime(10, 0)));
}

} // namespace

class TestBailleurs : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementTest> m_env;
    // Set by the test of the kept copy and null in the others, which is how cleanup knows whether
    // a backend was installed.
    std::unique_ptr<ServeurTest> m_serveur;

private slots:
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    // Runs after each row, also after a failed one. The backend goes first because it was built
    // from the server's settings, then the server, then the environment.
    void cleanup()
    {
        if (m_serveur) {
            Backend::installer(nullptr);
            m_serveur.reset();
        }
        m_env.reset();
    }

    // A day the target month lacks becomes that month's last day: 31 January plus one month is 28
    // February, or 29 in 2024. Plus two months is 31 March, so the day is taken from the start
    // date and not from a shortened February.
    void mois()
    {
        QCOMPARE(ajouterMois(QDate(2026, 1, 31), 1), QDate(2026, 2, 28));
        QCOMPARE(ajouterMois(QDate(2024, 1, 31), 1), QDate(2024, 2, 29));
        QCOMPARE(ajouterMois(QDate(2026, 1, 31), 2), QDate(2026, 3, 31));
        QCOMPARE(ajouterMois(QDate(2026, 1, 15), -1), QDate(2025, 12, 15));
        QCOMPARE(ajouterMois(QDate(2026, 1, 15), -13), QDate(2024, 12, 15));
        QCOMPARE(ajouterMois(QDate(2026, 1, 15), 0), QDate(2026, 1, 15));
        // 0.125 is exact in binary, so this is a true half: it is rounded away from zero on both
        // sides.
        QCOMPARE(_arr(0.125), 0.13);
        QCOMPARE(_arr(-0.125), -0.13);
    }

    void echeances_data()
    {
        QTest::addColumn<QByteArray>("bailleur");
        QTest::addColumn<QString>("attendu"); // the lines; "…" closes a prefix
        QTest::addColumn<double>("total");
        // 1000 over 12 months gives 83.33 of capital each month. Interest is 1 % of what is still
        // owed: 10.00 on 1000, 9.17 on 916.67, 8.33 on 833.34.
        QTest::newRow("capital égal") << enOctets(pret(1000, 12, 12, "mensuelle", "constant"))
                                      << "1 15/02/2026 83,33+10,00 | 2 15/03/2026 83,33+9,17 | 3 15/04/2026 83,33+8,33…"
                                      << 1065.0;
        // The payment stays at 88.85 and its split moves: 10.00 of interest leaves 78.85 of
        // capital, then 1 % of 921.15 is 9.21 and leaves 79.64.
        QTest::newRow("annuités") << enOctets(pret(1000, 12, 12, "mensuelle", "annuite"))
                                  << "1 15/02/2026 78,85+10,00 | 2 15/03/2026 79,64+9,21 | 3 15/04/2026 80,43+8,42…"
                                  << 1066.19;
        // A loan granted on the last day of December falls due on 31 January, 28 February, 31
        // March and 30 April: the short February does not pull the later dates down to the 28th.
        QTest::newRow("annuités sur 4 mois") << enOctets(pret(5000, 24, 4, "mensuelle", "annuite", "2025-12-31"))
                                             << "1 31/01/2026 1 213,12+100,00 | 2 28/02/2026 1 237,38+75,74 | "
                                                "3 31/03/2026 1 262,13+50,99 | 4 30/04/2026 1 287,37+25,75"
                                             << 5252.48;
        // Ten months hold three full quarters and a part, which makes four instalments; the last
        // falls twelve months after the grant. A quarter at 12 % a year costs 3 %, so 30.00 on the
        // first 1000.
        QTest::newRow("trimestres")
            << enOctets(pret(1000, 12, 10, "trimestrielle", "constant"))
            << "1 15/04/2026 250,00+30,00 | 2 15/07/2026 250,00+22,50 | 3 15/10/2026 250,00+15,00 | "
               "4 15/01/2027 250,00+7,50"
            << 1075.0;
        // One instalment at the end, with interest for the whole term: 1000 at 10 % for 18 months
        // is 150.
        QTest::newRow("in fine") << enOctets(pret(1000, 10, 18, "in_fine", "constant"))
                                 << "1 15/07/2027 1 000,00+150,00" << 1150.0;
        // The duration is a text here and still reads as 18, and the annuity mode changes nothing
        // for a single instalment. The given first date moves the due day but not the interest,
        // which stays at 18 months' worth.
        Json premiere = pret(1000, 10, "18", "in_fine", "annuite");
        premiere["conditions"]["premiere_echeance"] = "2026-09-01";
        QTest::newRow("in fine à date donnée") << enOctets(premiere) << "1 01/09/2026 1 000,00+150,00" << 1150.0;
        // The usual annuity formula divides by zero at a rate of 0, so this case needs equal
        // shares. The last one takes the cent left over, 33.34. The dates run from the first
        // instalment: 31 January gives 28 February, then the 28th of each month.
        QTest::newRow("taux nul en annuités")
            << enOctets(pret(100, 0, 3, "mensuelle", "annuite", "2026-01-31"))
            << "1 28/02/2026 33,33+0,00 | 2 28/03/2026 33,33+0,00 | 3 28/04/2026 33,34+0,00" << 100.0;
        // A gift keeps its loan terms in conditions here, and the nature alone has to stop the
        // schedule.
        Json don = pret(1000, 12, 12, "mensuelle", "constant");
        don["nature"] = "don";
        QTest::newRow("pas un prêt") << enOctets(don) << "" << 0.0;
        QTest::newRow("montant nul") << enOctets(pret(0, 12, 12, "mensuelle", "constant")) << "" << 0.0;
        // A duration that does not read gives an empty schedule, as a zero amount does, and not a
        // failure.
        QTest::newRow("durée illisible") << enOctets(pret(1000, 12, "abc", "mensuelle", "constant")) << "" << 0.0;
    }
    void echeances()
    {
        QFETCH(QByteArray, bailleur);
        QFETCH(QString, attendu);
        QFETCH(double, total);
        const QList<Echeance> l = echeancier(json::decoder(QString::fromUtf8(bailleur)));
        const QString obtenu = lignes(l);
        // An expected text that ends in "…" covers the first instalments; the mark is cut off
        // before comparing. The total below runs over the whole schedule, so the lines after the
        // prefix are still checked.
        if (attendu.endsWith(u'…'))
            QVERIFY2(obtenu.startsWith(attendu.chopped(1)), qPrintable(obtenu));
        else
            QCOMPARE(obtenu, attendu);
        double somme = 0, capital = 0;
        for (const Echeance &e : l) {
            somme += e.capital + e.interet;
            capital += e.capital;
        }
        // The sum of doubles carries tiny errors, so it is rounded to the hundredth before it is
        // compared.
        QCOMPARE(_arr(somme), total);
        // The capital shares must add up to the amount lent: rounding each share may neither lose
        // nor create a cent. An empty schedule has nothing to add up.
        if (!l.isEmpty())
            QCOMPARE(_arr(capital), _arr(json::nombre(json::decoder(QString::fromUtf8(bailleur)), "montant")));
    }

    // The ends of the two monthly schedules of 1 000 at 12 %.
    void derniereEcheance()
    {
        QList<Echeance> l = echeancier(pret(1000, 12, 12, "mensuelle", "constant"));
        QCOMPARE(l.size(), 12);
        // Eleven shares of 83.33 make 916.63, so the last one takes 83.37 and not 83.33.
        QCOMPARE(l.last().capital, 83.37);
        QCOMPARE(l.last().interet, 0.83);
        l = echeancier(pret(1000, 12, 12, "mensuelle", "annuite"));
        // The first eleven payments are equal. The twelfth repays the capital still owed, 87.96,
        // plus 0.88 of interest, and comes out one cent lower at 88.84.
        for (qsizetype i = 0; i < 11; ++i)
            QCOMPARE(l[i].du(), 88.85);
        QCOMPARE(l.last().capital, 87.96);
        QCOMPARE(l.last().interet, 0.88);
        QCOMPARE(l.last().du(), 88.84);
    }

    void etatDuPret()
    {
        Json b = pret(1000, 12, 12, "mensuelle", "constant");
        // Of these four movements the first alone counts: the second is in another currency, the
        // third is no repayment, and the last sits on another fund without naming the donor.
        Json mv = Json::array({remboursement(200, "USD"), remboursement(50, "CDF"),
            Json{{"type", "subvention_recue"}, {"montant", 900}, {"devise_code", "USD"}, {"fonds_id", "f1"}},
            remboursement(500, "USD", "autre-fonds")});
        QList<Echeance> l = etatPret(b, mv);
        // Money fills the instalments in order. Of 200, 93.33 goes to the first and 92.50 to the
        // second, and the 14.17 left over stays on the third, which is due 91.66.
        QCOMPARE(l[0].paye, 93.33);
        QCOMPARE(l[1].paye, 92.5);
        QCOMPARE(l[2].paye, 14.17);
        QCOMPARE(l[3].paye, 0.0);
        // Without a currency, every currency counts.
        b.erase("devise_code");
        l = etatPret(b, mv);
        // The 50 in CDF is now added as it stands, without conversion: 14.17 becomes 64.17.
        QCOMPARE(l[2].paye, 64.17);
        // Named in its details rather than on its fund, counted once even when both.
        b["devise_code"] = "USD";
        // The first repayment has no fund and is found through bailleur_id. The second matches by
        // fund and by name; counted twice, it would put 20 on the second instalment instead of 10.
        mv = Json::array({remboursement(93.33, "USD", "", Json{{"bailleur_id", "b1"}}),
            remboursement(10, "USD", "f1", Json{{"bailleur_id", "b1"}})});
        l = etatPret(b, mv);
        QCOMPARE(l[0].paye, 93.33);
        QCOMPARE(l[1].paye, 10.0);
        // Beyond the schedule: every line full, the rest gone.
        mv = Json::array({remboursement(5000, "USD")});
        l = etatPret(b, mv);
        for (const Echeance &e : l)
            QVERIFY(e.estPayee());
        // 5000 is well above the 1065 due, yet the last line stops at its own amount: what is paid
        // on a line may not exceed what it owes.
        QCOMPARE(l.last().paye, l.last().du());
        // Half a cent short counts as paid.
        Echeance e{1, QDate(2026, 2, 15), 83.33, 10, 93.325};
        // Due 93.33 and paid 93.325 leaves 0.005, which is still taken as paid; at 93.32 a full
        // cent is missing.
        QVERIFY(e.estPayee());
        e.paye = 93.32;
        QVERIFY(!e.estPayee());
    }

    void rapports_data()
    {
        QTest::addColumn<QString>("frequence");
        QTest::addColumn<QString>("octroi");
        QTest::addColumn<QString>("envoi"); // last report sent, "" for none
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QDate>("prochain"); // null: none
        // The next report is counted from the last one sent, 10 March plus three months, and the
        // grant date no longer matters.
        QTest::newRow("après le dernier rapport") << "trimestrielle"
                                                  << "2025-06-01"
                                                  << "2026-03-10T09:00:00Z"
                                                  << "actif" << QDate(2026, 6, 10);
        // With no report sent, the count starts at the grant: 30 November plus three months falls
        // on 28 February, the last day of that month.
        QTest::newRow("depuis l'octroi") << "trimestrielle"
                                         << "2025-11-30"
                                         << ""
                                         << "actif" << QDate(2026, 2, 28);
        QTest::newRow("aucun rapport promis") << "aucune"
                                              << "2025-11-30"
                                              << ""
                                              << "actif" << QDate();
        // in_fine is a rhythm for loans and not for reports. An unknown rhythm gives no date at
        // all instead of falling back on some usual one.
        QTest::newRow("rythme inconnu") << "in_fine"
                                        << "2025-11-30"
                                        << ""
                                        << "actif" << QDate();
        QTest::newRow("convention close") << "mensuelle"
                                          << "2025-11-30"
                                          << ""
                                          << "clos" << QDate();
    }
    void rapports()
    {
        QFETCH(QString, frequence);
        QFETCH(QString, octroi);
        QFETCH(QString, envoi);
        QFETCH(QString, statut);
        QFETCH(QDate, prochain);
        const Json b{
            {"id", "b1"}, {"rapport_frequence", u8(frequence)}, {"date_octroi", u8(octroi)}, {"statut", u8(statut)}};
        Json archive = Json::array();
        // Another donor's report and one never sent do not count.
        archive.push_back(
            Json{{"type", "rapport_bailleur"}, {"reference", "b2"}, {"envoye_le", "2026-05-01T09:00:00Z"}});
        archive.push_back(Json{{"type", "rapport_bailleur"}, {"reference", "b1"}, {"envoye_le", nullptr}});
        // Two reports of this donor, the older one first: both are counted as sent, and the later
        // one has to be picked as the last.
        if (!envoi.isEmpty()) {
            archive.push_back(
                Json{{"type", "rapport_bailleur"}, {"reference", "b1"}, {"envoye_le", "2026-01-02T09:00:00Z"}});
            archive.push_back(Json{{"type", "rapport_bailleur"}, {"reference", "b1"}, {"envoye_le", u8(envoi)}});
        }
        const EtatRapport e = etatRapport(b, archive);
        QCOMPARE(e.prochain.value_or(QDate()), prochain);
        QCOMPARE(rapportsEnvoyes(b, archive).size(), envoi.isEmpty() ? size_t(0) : size_t(2));
        // The expected date is written here and not fetched, so it fits the one row that has a
        // sending date; another such row would need its own date in the data.
        if (!envoi.isEmpty())
            QCOMPARE(e.dernierEnvoi->date(), QDate(2026, 3, 10));
    }

    void rappels_data()
    {
        QTest::addColumn<QDate>("aujourdhui");
        QTest::addColumn<QByteArray>("bailleurs");
        QTest::addColumn<QByteArray>("mouvements");
        QTest::addColumn<QStringList>("textes"); // "!" before an urgent one
        // This donor has no statut, which must not silence its reminders. Its first quarterly
        // report falls due on 15 April 2026, the date the first rows turn around.
        Json rapport{{"id", "b2"}, {"nom", "Oxfam"}, {"nature", "don"}, {"rapport_frequence", "trimestrielle"},
            {"date_octroi", "2026-01-15"}};
        const auto liste = [](std::initializer_list<Json> l) {
            Json a = Json::array();
            for (const Json &b : l)
                a.push_back(b);
            return enOctets(a);
        };
        const QByteArray aucun = "[]";
        QTest::newRow("rapport aujourd'hui") << QDate(2026, 4, 15) << liste({rapport}) << aucun
                                             << QStringList{"Rapport à Oxfam à envoyer aujourd'hui (15/04/2026)"};
        // Seven days ahead is the last day on which the report is announced early; the next row,
        // at eight days, stays silent.
        QTest::newRow("rapport dans 7 jours") << QDate(2026, 4, 8) << liste({rapport}) << aucun
                                              << QStringList{"Rapport à Oxfam à envoyer dans 7 jour(s) (15/04/2026)"};
        QTest::newRow("rapport dans 8 jours") << QDate(2026, 4, 7) << liste({rapport}) << aucun << QStringList{};
        QTest::newRow("rapport en retard") << QDate(2026, 4, 18) << liste({rapport}) << aucun
                                           << QStringList{"!Rapport à Oxfam en retard de 3 jour(s)"};
        Json p = pret(1000, 12, 12, "mensuelle", "constant");
        p["rapport_frequence"] = "trimestrielle";
        // The 200 repaid covers the first two instalments and 14.17 of the third, so 91.66 minus
        // 14.17 leaves 77.49 late. The fourth is due 25 days later and is not announced.
        QTest::newRow("prêt et rapport en retard")
            << QDate(2026, 4, 20) << liste({p}) << liste({remboursement(200, "USD")})
            << QStringList{"!Rapport à Caritas en retard de 5 jour(s)",
                   "!Échéance n° 3 à Caritas en retard : 77,49 USD (depuis le 15/04/2026)"};
        p["rapport_frequence"] = "aucune";
        // Each late instalment gets its own reminder with what it still lacks. The third, due on
        // 15 April, is too far off to be announced.
        QTest::newRow("deux échéances en retard, la suivante dans 20 jours")
            << QDate(2026, 3, 26) << liste({p}) << aucun
            << QStringList{"!Échéance n° 1 à Caritas en retard : 93,33 USD (depuis le 15/02/2026)",
                   "!Échéance n° 2 à Caritas en retard : 92,50 USD (depuis le 15/03/2026)"};
        QTest::newRow("échéance dans 3 jours") << QDate(2026, 2, 12) << liste({p}) << aucun
                                               << QStringList{"Échéance n° 1 à Caritas le 15/02/2026 : 93,33 USD"};
        // The due date is one day past, but the instalment is paid in full, so nothing is said of
        // it.
        QTest::newRow("échéance payée") << QDate(2026, 2, 16) << liste({p}) << liste({remboursement(93.33, "USD")})
                                        << QStringList{};
        // Calendar days: a change to summer time on 29 March does not make 8 days 7.
        Json debutAvril = pret(1000, 12, 12, "mensuelle", "constant", "2026-03-01");
        debutAvril["rapport_frequence"] = "aucune";
        // The first instalment falls on 1 April, eight calendar days away. Counted in elapsed
        // hours, the lost hour would leave seven whole days and bring a reminder too early.
        QTest::newRow("passage à l'heure d'été") << QDate(2026, 3, 24) << liste({debutAvril}) << aucun << QStringList{};
        // By June both instalments and monthly reports would be late; the closed convention
        // silences the two kinds together.
        Json clos = p;
        clos["statut"] = "clos";
        clos["rapport_frequence"] = "mensuelle";
        QTest::newRow("convention close") << QDate(2026, 6, 1) << liste({clos}) << aucun << QStringList{};
        // The report stands first in the input but is due today, which is not late, so it goes
        // behind the urgent ones. Within each group the order of the donors is kept.
        QTest::newRow("urgents d'abord") << QDate(2026, 4, 15) << liste({rapport, p}) << aucun
                                         << QStringList{
                                                "!Échéance n° 1 à Caritas en retard : 93,33 USD (depuis le 15/02/2026)",
                                                "!Échéance n° 2 à Caritas en retard : 92,50 USD (depuis le 15/03/2026)",
                                                "Rapport à Oxfam à envoyer aujourd'hui (15/04/2026)",
                                                "Échéance n° 3 à Caritas le 15/04/2026 : 91,66 USD"};
    }
    void rappels()
    {
        // This fetched variable hides the helper of the same name, which is why the helper is
        // called with a leading :: below.
        QFETCH(QDate, aujourdhui);
        QFETCH(QByteArray, bailleurs);
        QFETCH(QByteArray, mouvements);
        QFETCH(QStringList, textes);
        ::aujourdhui(aujourdhui);
        const Json mv = json::decoder(QString::fromUtf8(mouvements));
        // The archive is empty, so report dates are counted from the grant in these rows.
        const QList<Rappel> r = rappelsBailleurs(json::decoder(QString::fromUtf8(bailleurs)), mv, Json::array());
        QStringList obtenus;
        for (const Rappel &x : r)
            obtenus << (x.urgent ? QStringLiteral("!") : QString()) + x.texte;
        QCOMPARE(obtenus, textes);
    }

    void carteRappels()
    {
        QCOMPARE(titreRappels(1), QStringLiteral("Rappel bailleur"));
        QCOMPARE(titreRappels(2), QStringLiteral("2 rappels bailleurs"));
        QList<Rappel> cinq;
        // Only the fourth reminder is urgent, which lets the sort and the cut be seen in one
        // result.
        for (int i = 1; i <= 5; ++i)
            cinq.append({QStringLiteral("r%1").arg(i), i == 4});
        std::stable_sort(
            cinq.begin(), cinq.end(), [](const Rappel &x, const Rappel &y) { return x.urgent && !y.urgent; });
        QCOMPARE(titreRappels(cinq.size()), QStringLiteral("5 rappels bailleurs"));
        // The subtitle takes the first three of the list as it is given and does not sort: the
        // stable sort above brings r4 to the front and leaves r1 and r2 in their order. The title
        // still counts all five.
        QCOMPARE(sousTitreRappels(cinq), QStringLiteral("r4\nr1\nr2"));
    }

    // The kept copy: an empty list is kept too, a copy comes back as it was,
    // and without a copy the call's own failure is passed on.
    void copie()
    {
        // The server is kept in a member and not in a local variable, so that cleanup can take the
        // backend down before it, also when a check fails halfway.
        m_serveur = std::make_unique<ServeurTest>();
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        const QString uid = m_serveur->creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        m_serveur->semer("organisations", Json{{"id", "o1"}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(uid)}});
        m_serveur->semer("organisations", Json{{"id", "o2"}, {"nom", "AVEC Amani"}, {"proprietaire_id", u8(uid)}});
        // Seeded in the opposite order of their grant dates, so a list that merely follows
        // insertion would fail the check on the first name.
        m_serveur->semer("bailleurs",
            Json{{"id", "b2"}, {"organisation_id", "o2"}, {"nom", "Oxfam"}, {"date_octroi", "2026-02-01"}});
        m_serveur->semer("bailleurs",
            Json{{"id", "b1"}, {"organisation_id", "o2"}, {"nom", "Caritas"}, {"date_octroi", "2025-02-01"}});

        QCOMPARE(attendre(chargerBailleurs(QStringLiteral("o1"))), Json::array());
        // The copy exists and holds an empty array. That tells an organisation known to have no
        // donors from one never loaded, which matters once the server is gone.
        QCOMPARE(*Local::lire(QStringLiteral("bailleurs_o1")), Json::array());
        const Json deux = attendre(chargerBailleurs(QStringLiteral("o2")));
        QCOMPARE(deux.size(), size_t(2));
        QCOMPARE(json::texte(deux[0], "nom"), QStringLiteral("Caritas")); // by grant date

        // From here the server no longer answers, and what comes back can be told from the copies
        // made above: o1 and o2 were loaded before, o3 was not.
        m_serveur->suspendre();
        QCOMPARE(attendre(chargerBailleurs(QStringLiteral("o1"))), Json::array());
        QCOMPARE(attendre(chargerBailleurs(QStringLiteral("o2"))), deux);
        QCOMPARE(attendre(bailleursEnCache(QStringLiteral("o2"))), deux);
        // For an organisation never loaded, reading the copy gives an empty array, while loading
        // it, just below, has to fail.
        QCOMPARE(attendre(bailleursEnCache(QStringLiteral("o3"))), Json::array());
        const std::exception_ptr e = attente::echec(chargerBailleurs(QStringLiteral("o3")));
        QVERIFY(e);
        // The failures are compared through the text a person would read, and it must be that of a
        // timeout.
        QCOMPARE(horsligne::lisible(e),
            horsligne::lisible(std::make_exception_ptr(ErreurDelai(QStringLiteral("hors ligne")))));
    }

    void joursDAcces_data()
    {
        QTest::addColumn<int>("finDans");
        QTest::addColumn<int>("jours"); // -1: none
        // The last day still counts as one day of access, the same as the day before it; once the
        // end is past there is no number at all.
        QTest::newRow("aujourd'hui") << 0 << 1;
        QTest::newRow("demain") << 1 << 1;
        QTest::newRow("dans 10 jours") << 10 << 10;
        QTest::newRow("hier") << -1 << -1;
    }
    void joursDAcces()
    {
        QFETCH(int, finDans);
        QFETCH(int, jours);
        // The day is passed as an argument, so this test does not depend on the clock.
        const QDate auj(2026, 5, 10);
        QCOMPARE(joursAcces(auj.addDays(finDans), auj).value_or(-1), jours);
        // A donor without an end date gets no number, as one whose end is past.
        QVERIFY(!joursAcces(std::nullopt, auj));
    }

    void invitation()
    {
        Json b{{"id", "b1"}, {"nom", "Caritas"}, {"contact_nom", "  "}, {"email", " Info@Caritas.CD "},
            {"acces", "tableau"}, {"date_fin", "2026-06-30"}};
        // A tableau access is sent as a custom role with the identifier given here. The contact is
        // blanks, so the donor's own name goes out instead, and the address is trimmed and put in
        // lower case.
        Json p = parametresInvitation(QStringLiteral("o1"), b, QStringLiteral("r9"));
        QCOMPARE(json::texte(p, "p_role"), QStringLiteral("perso"));
        QCOMPARE(json::texte(p, "p_role_perso"), QStringLiteral("r9"));
        QCOMPARE(json::texte(p, "p_nom"), QStringLiteral("Caritas"));
        QCOMPARE(json::texte(p, "p_email"), QStringLiteral("info@caritas.cd"));
        const QDateTime fin = QDateTime::fromString(json::texte(p, "p_expire_le"), Qt::ISODate);
        QCOMPARE(fin.timeSpec(), Qt::UTC);
        // The expiry is sent in UTC but stands for 23:59 local time on the last day, so the donor
        // keeps his access through that whole day.
        QCOMPARE(fin.toLocalTime(), QDateTime(QDate(2026, 6, 30), QTime(23, 59)));
        b["acces"] = "lecture";
        b["contact_nom"] = "Jean Mukendi";
        b["email"] = "";
        b.erase("date_fin");
        p = parametresInvitation(QStringLiteral("o1"), b, std::nullopt);
        // A lecture access goes out as partenaire, and the key for the custom role is left out
        // altogether. The empty address and the missing end are sent as null.
        QCOMPARE(qs(p.dump()),
            QStringLiteral(R"({"p_org":"o1","p_role":"partenaire","p_nom":"Jean Mukendi","p_email":null,)"
                           R"("p_expire_le":null})"));
        QCOMPARE(libelleRole(QStringLiteral("tableau")), QStringLiteral("Tableau de bord (bailleur)"));
        const ReponseInvitation r = lireReponse(Json{{"code", "AB12CD"}, {"lien", "nuvra://x"}, {"id", "e7"}});
        QCOMPARE(r.code.value_or(QString()), QStringLiteral("AB12CD"));
        QCOMPARE(r.lien.value_or(QString()), QStringLiteral("nuvra://x"));
        QCOMPARE(r.id.value_or(QString()), QStringLiteral("e7"));
        const ReponseInvitation sansCode = lireReponse(Json{{"id", "e8"}});
        // A reply without a code gives an absent value, which the caller can tell from an empty
        // code; the id is still read.
        QVERIFY(!sansCode.code);
        QCOMPARE(sansCode.id.value_or(QString()), QStringLiteral("e8"));
        // The stored role must bear this exact name: the test of invited donors recognises a
        // custom role as a donor's by the same text, so changing one without the other would break
        // that link.
        QCOMPARE(
            json::texte(ligneRoleBailleur(QStringLiteral("o1")), "nom"), QStringLiteral("Bailleur · tableau de bord"));
    }

    void invites_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("roleNom");
        QTest::addColumn<bool>("invite");
        QTest::newRow("partenaire") << "partenaire"
                                    << "" << true;
        // The role perso covers custom roles of many kinds, so the name decides: this one marks a
        // donor, the cashier's in the next row does not.
        QTest::newRow("rôle des bailleurs") << "perso"
                                            << "Bailleur · tableau de bord" << true;
        QTest::newRow("autre rôle sur mesure") << "perso"
                                               << "Caissier" << false;
        QTest::newRow("agent") << "agent"
                               << "" << false;
    }
    void invites()
    {
        QFETCH(QString, role);
        QFETCH(QString, roleNom);
        QFETCH(bool, invite);
        // mon_role and role carry the same value here, so these rows do not tell which of the two
        // is read.
        QCOMPARE(estBailleurInvite(
                     Json{{"id", "o1"}, {"mon_role", u8(role)}, {"role", u8(role)}, {"role_nom", u8(roleNom)}}),
            invite);
    }

    void cartes_data()
    {
        QTest::addColumn<QByteArray>("bailleur");
        QTest::addColumn<QString>("lignes");
        QTest::addColumn<bool>("attend");
        QTest::addColumn<QString>("bouton");
        // One donor is changed from row to row. Since enOctets writes it out at once, earlier rows
        // keep the values they were given.
        Json lecture{{"id", "b1"}, {"nom", "Caritas"}, {"type", "ong"}, {"nature", "pret"}, {"acces", "lecture"},
            {"montant", 1500.5}, {"devise_code", "USD"}, {"date_octroi", "2026-01-15"}, {"date_fin", "2027-01-14"},
            {"rapport_frequence", "trimestrielle"}, {"statut", "actif"}};
        QTest::newRow("lecture pas encore invité")
            << enOctets(lecture)
            << "ONG / association · Prêt\n1 500,50 USD\ndepuis le 15/01/2026 jusqu'au 14/01/2027\n"
               "Accès : Lecture complète · Rapports : chaque trimestre"
            << true << "Donner son accès";
        // equipe_id is what makes the donor invited: the access line says so, nothing is awaited
        // any more, and the button offers a new link instead of a first one.
        lecture["equipe_id"] = "e1";
        lecture["montant"] = 2000;
        lecture.erase("date_octroi");
        QTest::newRow("invité") << enOctets(lecture)
                                << "ONG / association · Prêt\n2 000 USD\njusqu'au 14/01/2027\n"
                                   "Accès : Lecture complète (invité) · Rapports : chaque trimestre"
                                << false << "Nouveau lien et code";
        // The donor has an access level and no invitation, as in the first row, but a closed
        // convention neither waits for an access nor offers a button.
        lecture["statut"] = "clos";
        lecture.erase("equipe_id");
        QTest::newRow("convention close") << enOctets(lecture)
                                          << "ONG / association · Prêt\n2 000 USD\njusqu'au 14/01/2027\n"
                                             "Accès : Lecture complète · Rapports : chaque trimestre\nConvention close"
                                          << false << "";
        // Missing values remove their lines: no amount, no dates and no report rhythm. An unknown
        // type is shown by its code, and a missing access reads as none.
        const Json nu{{"id", "b2"}, {"nom", "Zed"}, {"type", "mecene"}, {"nature", "don"}};
        QTest::newRow("sans montant ni dates") << enOctets(nu) << "mecene · Don\nAccès : Aucun accès" << false << "";
    }
    void cartes()
    {
        QFETCH(QByteArray, bailleur);
        QFETCH(QString, lignes);
        QFETCH(bool, attend);
        QFETCH(QString, bouton);
        const Json b = json::decoder(QString::fromUtf8(bailleur));
        QCOMPARE(lignesCarte(b).join(u'\n'), lignes);
        QCOMPARE(attendAcces(b), attend);
        QCOMPARE(boutonAcces(b).value_or(QString()), bouton);
    }

    void proposition()
    {
        Json b{{"id", "b1"}, {"nom", "Caritas"}, {"acces", "tableau"}};
        // An access is offered when a level is set and nobody has been invited yet; the three
        // refusals below are a level of none, a missing level, and a donor already invited.
        QVERIFY(proposerAcces(b));
        QCOMPARE(questionAcces(b),
            QStringLiteral(
                "Caritas recevra un lien et un code pour voir tableau de bord, jusqu'à la fin de sa convention."));
        b["acces"] = "aucun";
        QVERIFY(!proposerAcces(b));
        b.erase("acces");
        QVERIFY(!proposerAcces(b));
        b["acces"] = "lecture";
        b["equipe_id"] = "e1";
        QVERIFY(!proposerAcces(b));
    }

    // The money of one donor's fund: per currency, each movement type in its
    // group, the rest to the hundredth; what the donor itself gave.
    void flux()
    {
        const Json b =
            Json{{"id", "b1"}, {"nom", "Caritas"}, {"fonds_id", "f1"}, {"devise_code", "USD"}, {"montant", 250}};
        // A fund with each kind of movement. The interest of 2 and the loan in CDF on another fund
        // are there to be left out.
        const Json mv = Json::array({mvt("subvention_recue", 100), mvt("transfert_entree", 20), mvt("depense", 30),
            mvt("remboursement_capital", 5), mvt("remboursement_bailleur", 10), mvt("remboursement_interet", 2),
            mvt("pret_recu", 400, "CDF", "autre")});
        const FluxFonds f = fluxFonds(b, mv);
        // The 400 in CDF belongs to another fund, so no record for that currency may appear.
        QCOMPARE(f.size(), 1);
        QCOMPARE(f[0].first, QStringLiteral("USD"));
        QCOMPARE(f[0].second.recu, 120.0);
        QCOMPARE(f[0].second.utilise, 30.0);
        QCOMPARE(f[0].second.retours, 5.0);
        QCOMPARE(f[0].second.rembourse, 10.0);
        // 120 received, minus 30 spent, plus 5 come back, minus 10 repaid to the donor, gives 85.
        // With the interest counted it would be 87.
        QCOMPARE(f[0].second.reste, 85.0);
        const auto recu = recuDuBailleur(b, mv);
        QCOMPARE(recu.size(), 1);
        QCOMPARE(recu[0].second, 100.0); // the transfer is not the donor's
        // The rest of a convention of 250, offered as 150.
        const auto r = rappelNonRecu(b, mv, true);
        QVERIFY(r);
        QCOMPARE(r->titre, QStringLiteral("Reste de la convention pas encore reçu : 150 USD"));
        // The reminder and the amount offered agree: 250 promised minus 100 given by the donor.
        // Counting the transfer of 20 as his would leave 130.
        QCOMPARE(texteCourt(*montantPropose(false, b, mv, r->reste)), QStringLiteral("150.0"));
        // Nothing returned nor repaid: those lines go.
        QCOMPARE(fiche(lignesArgent(QStringLiteral("USD"), Flux{100, 30, 5, 10, 65})),
            QStringLiteral("Reçu=100 USD | Utilisé (dépenses, crédits)=30 USD | Revenu des crédits remboursés=5 USD | "
                           "Remboursé au bailleur=10 USD | Reste disponible=65 USD [gras]"));
        // Spending beyond what came in gives a negative rest, shown in red. The two zero figures
        // lose their lines, while the rest is shown whatever its value.
        QCOMPARE(fiche(lignesArgent(QStringLiteral("USD"), Flux{100, 130.5, 0, 0, -30.5})),
            QStringLiteral(
                "Reçu=100 USD | Utilisé (dépenses, crédits)=130,50 USD | Reste disponible=-30,50 USD [gras] [rouge]"));
        // An interest-only fund still has its record (no empty note).
        const FluxFonds z = fluxFonds(b, Json::array({mvt("remboursement_interet", 2, "CDF")}));
        QCOMPARE(z.size(), 1);
        QCOMPARE(z[0].first, QStringLiteral("CDF"));
        // The interest opens a record for its currency without adding to the rest.
        QCOMPARE(z[0].second.reste, 0.0);
    }

    // A donor's own movements: its fund's, and its repayments named in their
    // details from another fund; the page's figures over them are those
    // over every movement.
    void mouvementsDuBailleur_data()
    {
        QTest::addColumn<Json>("bailleur");
        QTest::addColumn<QStringList>("ids");
        const Json pretB1 = pret(1000, 12, 12, "mensuelle", "constant");
        Json sansFonds = pretB1;
        sansFonds.erase("fonds_id");
        Json autre = pretB1;
        autre["id"] = "b2";
        autre["fonds_id"] = "f2";
        // m4 sits on fund f3 and belongs to the donor because its details name b1; m1, m2 and m6
        // come in through fund f1.
        QTest::newRow("fonds et remboursements nommés") << pretB1 << QStringList{"m1", "m2", "m4", "m6"};
        // Without a fund, the repayment that names the donor is all that is left. m7, whose fund
        // is an empty text, must not match the missing one.
        QTest::newRow("sans fonds") << sansFonds << QStringList{"m4"};
        QTest::newRow("un autre bailleur") << autre << QStringList{"m3", "m5"};
    }
    void mouvementsDuBailleur()
    {
        QFETCH(Json, bailleur);
        QFETCH(QStringList, ids);
        const auto avecId = [](Json m, const char *id) {
            m["id"] = id;
            return m;
        };
        const Json mv = Json::array({avecId(mvt("subvention_recue", 900), "m1"),
            avecId(remboursement(200, "USD"), "m2"), avecId(mvt("depense", 30, "USD", "f2", "2026-02-01"), "m3"),
            avecId(remboursement(50, "USD", "f3", Json{{"bailleur_id", "b1"}}), "m4"),
            avecId(remboursement(70, "USD", "f3", Json{{"bailleur_id", "b2"}}), "m5"),
            avecId(mvt("depense", 100, "USD", "f1", "2026-04-01"), "m6"), avecId(mvt("epargne", 5, "USD", ""), "m7")});
        // The namespace is needed because this test method has the same name.
        const std::vector<Valeur> siens = bailleurs::mouvementsDuBailleur(bailleur, mv);
        QStringList obtenus;
        for (const Valeur m : siens)
            obtenus << json::texte(m, "id");
        QCOMPARE(obtenus, ids);
        const Lignes l(siens);
        // The donor without a fund has no record at all, so value(0) is used: it gives a default
        // one on an empty list, where an index would be out of range.
        QCOMPARE(fiche(lignesArgent(QStringLiteral("USD"), fluxFonds(bailleur, l).value(0).second)),
            fiche(lignesArgent(QStringLiteral("USD"), fluxFonds(bailleur, mv).value(0).second)));
        QCOMPARE(lignes(etatPret(bailleur, l)), lignes(etatPret(bailleur, mv)));
        // The text compared above leaves out what is paid, so these amounts are gathered and
        // compared on their own.
        QList<double> payes, payesTous;
        for (const Echeance &e : etatPret(bailleur, l))
            payes << e.paye;
        for (const Echeance &e : etatPret(bailleur, mv))
            payesTous << e.paye;
        QCOMPARE(payes, payesTous);
        QCOMPARE(operationsFonds(bailleur, l), operationsFonds(bailleur, mv));
        const auto r = rappelNonRecu(bailleur, l, true), rTous = rappelNonRecu(bailleur, mv, true);
        QCOMPARE(r ? r->titre : QString(), rTous ? rTous->titre : QString());
    }

    void nonRecus_data()
    {
        QTest::addColumn<Json>("bailleur");
        QTest::addColumn<Json>("mouvements");
        QTest::addColumn<bool>("droit");
        QTest::addColumn<QString>("titre"); // empty: no reminder
        const Json b{{"id", "b1"}, {"fonds_id", "f1"}, {"devise_code", "USD"}, {"montant", 1000}, {"statut", "actif"}};
        Json sansFonds = b;
        sansFonds.erase("fonds_id");
        Json clos = b;
        clos["statut"] = "clos";
        QTest::newRow("rien reçu") << b << Json::array() << true
                                   << "L'argent de ce bailleur n'est pas encore dans la caisse";
        // 0.004 is missing, less than half a cent: the convention counts as fully received.
        QTest::newRow("999,996 reçus") << b << Json::array({mvt("subvention_recue", 999.996)}) << true << "";
        QTest::newRow("sans fonds") << sansFonds << Json::array() << true << "";
        QTest::newRow("convention close") << clos << Json::array() << true << "";
        QTest::newRow("sans droit sur la caisse") << b << Json::array() << false << "";
        // 400 in CDF says nothing about a convention in USD, so the title is the one for nothing
        // received and gives no amount still to come.
        QTest::newRow("reçu dans une autre devise") << b << Json::array({mvt("subvention_recue", 400, "CDF")}) << true
                                                    << "L'argent de ce bailleur n'est pas encore dans la caisse";
    }
    void nonRecus()
    {
        QFETCH(Json, bailleur);
        QFETCH(Json, mouvements);
        QFETCH(bool, droit);
        QFETCH(QString, titre);
        const auto r = bailleurs::rappelNonRecu(bailleur, mouvements, droit);
        QCOMPARE(r ? r->titre : QString(), titre);
    }

    // A loan's schedule on the page, seen on 20 April 2026 with 200 USD repaid.
    void echeancesDeLaFiche()
    {
        // The clock is set before credits::aujourdhui is read below, so that the third instalment
        // is five days late and the fourth still to come.
        aujourdhui(QDate(2026, 4, 20));
        const Json b = pret(1000, 12, 12, "mensuelle", "constant");
        const Json mv = Json::array({remboursement(200, "USD")});
        const QList<Echeance> l = etatPret(b, mv);
        const QDate auj = credits::aujourdhui();
        QCOMPARE(fiche({ligneEcheance(l[0], QStringLiteral("USD"), auj)}),
            QStringLiteral("N° 1 · 15/02/2026=93,33 USD · payée"));
        // Late and paid in part: the line says what was paid, and the red alone tells that the
        // date is past.
        QCOMPARE(fiche({ligneEcheance(l[2], QStringLiteral("USD"), auj)}),
            QStringLiteral("N° 3 · 15/04/2026=91,66 USD · payé 14,17 [rouge]"));
        QCOMPARE(fiche({ligneEcheance(l[3], QStringLiteral("USD"), auj)}),
            QStringLiteral("N° 4 · 15/05/2026=90,83 USD · à venir"));
        QCOMPARE(fiche(totauxEcheances(l, QStringLiteral("USD"))),
            QStringLiteral("Total à rembourser=1 065,00 USD [gras] | Déjà remboursé=200,00 USD"));
        // The first two instalments are covered, so the offer is what the third still lacks: 91.66
        // minus 14.17.
        QCOMPARE(texteCourt(*montantPropose(true, b, mv, std::nullopt)), QStringLiteral("77.49"));
        // Due yesterday, nothing paid: late; paid to within 0.004: paid.
        Echeance hier{1, auj.addDays(-1), 100, 0, 0};
        // The part after the equals sign is kept, since the number and date in the label are
        // checked above. The empty currency leaves no trace behind the amount.
        QCOMPARE(fiche({ligneEcheance(hier, QString(), auj)}).section(u'=', 1),
            QStringLiteral("100,00 · en retard [rouge]"));
        hier.paye = 50;
        QCOMPARE(fiche({ligneEcheance(hier, QString(), auj)}).section(u'=', 1),
            QStringLiteral("100,00 · payé 50,00 [rouge]"));
        hier.paye = 99.996;
        QCOMPARE(fiche({ligneEcheance(hier, QString(), auj)}).section(u'=', 1), QStringLiteral("100,00 · payée"));
        // All paid: nothing offered.
        QVERIFY(!montantPropose(true, b, Json::array({remboursement(5000, "USD")}), std::nullopt));
    }

    void offres_data()
    {
        QTest::addColumn<double>("propose");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("saisie");
        QTest::newRow("750") << 750.0 << "750.0"
                             << "750";
        // The offer is rounded to the hundredth, so the stray 0.004 does not reach the field.
        QTest::newRow("reste 250,004") << 250.004 << "250.0"
                                       << "250";
        // With nothing left there is no offer, and the field stays empty instead of showing 0.
        QTest::newRow("zéro") << 0.0 << ""
                              << "";
        QTest::newRow("1500") << 1500.0 << "1500.0"
                              << "1500";
        QTest::newRow("décimales") << 77.49 << "77.49"
                                   << "77,49";
        // The typed form drops a trailing zero, 92,5 and not 92,50, while the other form keeps a
        // decimal point.
        QTest::newRow("une décimale") << 92.5 << "92.5"
                                      << "92,5";
    }
    // The field is filled as a person types an amount, with a decimal
    // comma, and reads back as the amount offered.
    void offres()
    {
        QFETCH(double, propose);
        QFETCH(QString, texte);
        QFETCH(QString, saisie);
        // Outside a repayment the last argument is the amount to offer, so an empty donor and no
        // movements are enough here.
        const std::optional<double> o = montantPropose(false, Json::object(), Json::array(), propose);
        QCOMPARE(o ? texteCourt(*o) : QString(), texte);
        QCOMPARE(o ? texteSaisie(*o) : QString(), saisie);
        if (o) {
            // Both texts must read back as the amount offered; otherwise accepting the proposal
            // untouched would record another sum.
            QCOMPARE(credits::lireNombre(texte).value_or(-1), *o);
            const std::optional<Montant> lu = Montant::lire(saisie, QStringLiteral("USD"), 2);
            QVERIFY(lu);
            QCOMPARE(lu->valeur(), *o);
        }
    }

    // A repayment offers the rest of the first instalment not paid in full.
    void offreRemboursement()
    {
        // Two instalments of 1200 without interest. 1650 fills the first and puts 450 on the
        // second, which leaves 750.
        Json b = pret(2400, 0, 2, "mensuelle", "constant");
        QCOMPARE(texteCourt(*montantPropose(true, b, Json::array({remboursement(1650, "USD")}), std::nullopt)),
            QStringLiteral("750.0"));
        // A gift has no schedule, so there is no instalment to take an amount from.
        b["nature"] = "don";
        QVERIFY(!montantPropose(true, b, Json::array(), std::nullopt));
    }

    // The donors' money fields read as every money field: an empty field
    // asks the amount, any other wrong text says what is wrong with it;
    // what is taken is read exactly, never rounded or cut.
    void montantsSaisis_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("devise");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("refus"); // empty: taken
        QTest::addColumn<double>("valeur");
        const QString chiffres = QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50).");
        const QString zero = QStringLiteral("Indique un montant supérieur à zéro.");
        const QString negatif = QStringLiteral("Indique un montant positif.");
        QTest::newRow("vide") << ""
                              << "USD" << 2 << "Indique le montant." << 0.0;
        QTest::newRow("espaces") << "   "
                                 << "USD" << 2 << "Indique le montant." << 0.0;
        QTest::newRow("lettres") << "abc"
                                 << "USD" << 2 << chiffres << 0.0;
        // The text must read as a whole: taking 12 and dropping the letter would accept a sum
        // nobody typed.
        QTest::newRow("chiffres et lettres") << "12 F"
                                             << "USD" << 2 << chiffres << 0.0;
        QTest::newRow("deux virgules") << "1,2,3"
                                       << "USD" << 2 << chiffres << 0.0;
        QTest::newRow("zéro") << "0"
                              << "USD" << 2 << zero << 0.0;
        QTest::newRow("zéro à décimales") << "0,00"
                                          << "USD" << 2 << zero << 0.0;
        // Minus zero is zero, so the message asks for more than zero and not for a positive
        // amount.
        QTest::newRow("moins zéro") << "-0"
                                    << "USD" << 2 << zero << 0.0;
        QTest::newRow("négatif") << "-500"
                                 << "USD" << 2 << negatif << 0.0;
        // The escape is the typographic minus, which is read as the hyphen is in the row above.
        QTest::newRow("moins typographique") << "\u2212500"
                                             << "USD" << 2 << negatif << 0.0;
        // A third decimal is refused and not rounded to 750.26 or 750.25, since the person would
        // not see the change.
        QTest::newRow("trop précis") << "750,255"
                                     << "USD" << 2 << "Montant trop précis : en USD, 2 décimales au plus." << 0.0;
        // The limit follows the number of decimals passed with the currency: with 0, even one
        // decimal is too many.
        QTest::newRow("trop précis sans décimales")
            << "10,5"
            << "XAF" << 0 << "Montant trop précis : en XAF, pas de décimales." << 0.0;
        // The exponent is understood as a number, and the result is then stopped by the upper
        // bound instead of overflowing.
        QTest::newRow("trop grand") << "1e30"
                                    << "USD" << 2 << "Montant trop grand : au plus 922 337 203 685 477,00 USD." << 0.0;
        // A decimal point is taken as well as a comma, so the short text of an offer such as 750.0
        // can be typed back.
        QTest::newRow("montant") << "750.0"
                                 << "USD" << 2 << "" << 750.0;
        QTest::newRow("au centime") << "750,25"
                                    << "USD" << 2 << "" << 750.25;
        QTest::newRow("milliers") << "1 500,50"
                                  << "USD" << 2 << "" << 1500.5;
        QTest::newRow("sans décimales") << "25000"
                                        << "XAF" << 0 << "" << 25000.0;
        QTest::newRow("groupes de trois") << "12 500"
                                          << "XAF" << 0 << "" << 12500.0;
        // A space is a thousands mark and nothing else: 12 500 reads, while 12 50 is refused and
        // not joined into 1250.
        QTest::newRow("espace hors milliers") << "12 50"
                                              << "XAF" << 0
                                              << "« 12 50 » ne se lit pas comme un nombre : un espace sépare les "
                                                 "milliers, par groupes de trois chiffres (1 000)."
                                              << 0.0;
    }
    void montantsSaisis()
    {
        QFETCH(QString, texte);
        QFETCH(QString, devise);
        QFETCH(int, decimales);
        QFETCH(QString, refus);
        QFETCH(double, valeur);
        const std::optional<QString> lu = refusMontant(texte, devise, decimales);
        // The messages may hold no-break spaces, plain or narrow. They become ordinary ones here
        // so that the expected texts can be typed normally.
        QCOMPARE(lu.value_or(QString()).replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' '), refus);
        const std::optional<double> m = montantSaisi(texte, devise, decimales);
        // Exactly one of the two exists, a refusal or an amount: a text refused without a reason,
        // or taken with one, fails here.
        QCOMPARE(m.has_value(), refus.isEmpty());
        if (m)
            QCOMPARE(*m, valeur);
        // The check and the amount recorded come from one reading.
        const Montant::Champ c = lireMontant(texte, devise, decimales);
        QCOMPARE(c.refus, lu.value_or(QString()));
        QVERIFY((c.montant ? std::optional<double>(c.montant->valeur()) : std::nullopt) == m);
    }

    void devises()
    {
        QString choisie;
        const Json org{{"devise_reference", "CDF"}};
        // Without a list, the reference currency is the whole choice, and the pointer receives the
        // one to select.
        QCOMPARE(devisesOperation(std::nullopt, Json::object(), org, &choisie), QStringList{"CDF"});
        QCOMPARE(choisie, QStringLiteral("CDF"));
        QCOMPARE(devisesOperation(std::nullopt, Json::object(), Json::object(), &choisie), QStringList{"USD"});
        // The donor's currency is added at the end when the list lacks it, and it is selected in
        // preference to the reference currency.
        QCOMPARE(devisesOperation(QStringList{"CDF", "USD"}, Json{{"devise_code", "EUR"}}, org, &choisie),
            (QStringList{"CDF", "USD", "EUR"}));
        QCOMPARE(choisie, QStringLiteral("EUR"));
        // A currency already in the list is selected without being added a second time.
        QCOMPARE(devisesOperation(QStringList{"CDF", "USD"}, Json{{"devise_code", "USD"}}, org, &choisie),
            (QStringList{"CDF", "USD"}));
        QCOMPARE(choisie, QStringLiteral("USD"));
    }

    // The convention's lines, the reports' and the fund's operations.
    void sections()
    {
        aujourdhui(QDate(2026, 4, 20));
        Json b = pret(1000, 12, 12, "mensuelle", "constant");
        b["type"] = "ong";
        b["contact_nom"] = "Jean";
        b["email"] = "jean@caritas.cd";
        b["acces"] = "tableau";
        b["equipe_id"] = "e1";
        // An empty purpose must give no line, and the expected text below has none.
        b["objet"] = "";
        QCOMPARE(fiche(lignesConvention(b)),
            QStringLiteral(
                "Type=ONG / association | Nature=%1 | Montant de la convention=1 000 USD [gras] | Octroi=15/01/2026 | "
                "Taux=12 % par an | Durée=12 mois · chaque mois | Contact=Jean · jean@caritas.cd | "
                "Accès à Nuvra=Tableau de bord (invité)")
                .arg(libelle(naturesFinancement(), QStringLiteral("pret"))));
        // Type and access only, with unknown codes as they are.
        QCOMPARE(fiche(lignesConvention(Json{{"type", "x"}, {"nature", "y"}, {"acces", "z"}})),
            QStringLiteral("Type=x | Nature=y | Accès à Nuvra=z"));

        EtatRapport e;
        // The state is filled by hand so that the wording can be checked without an archive.
        // Against the clock's 20 April this date is five days past.
        e.prochain = QDate(2026, 4, 15);
        e.dernierEnvoi = QDateTime(QDate(2026, 1, 15), QTime(9, 0));
        b["rapport_frequence"] = "trimestrielle";
        QCOMPARE(fiche(lignesRapports(b, e)),
            QStringLiteral("Fréquence promise=Chaque trimestre | Dernier rapport envoyé=15/01/2026 | "
                           "Prochain rapport=15/04/2026 · en retard de 5 j [rouge]"));
        e.prochain = QDate(2026, 4, 23);
        QCOMPARE(lignesRapports(b, e).last().valeur, QStringLiteral("23/04/2026 · dans 3 j"));
        // At 33 days the date stands alone; the count of days appears for the nearer date above.
        e.prochain = QDate(2026, 5, 23);
        QCOMPARE(lignesRapports(b, e).last().valeur, QStringLiteral("23/05/2026"));

        Json archive = Json::array();
        // Thirteen reports, one more than the page shows. The months run from February round to
        // January, and February comes twice.
        for (int i = 1; i <= 13; ++i)
            archive.push_back(Json{{"type", "rapport_bailleur"}, {"reference", "b1"},
                {"envoye_le", u8(QStringLiteral("2025-%1-01T10:00:00Z").arg(i % 12 + 1, 2, 10, QLatin1Char('0')))}});
        QCOMPARE(rapportsAffiches(rapportsEnvoyes(b, archive)).size(), size_t(12));

        Json mv = Json::array();
        // One operation a day in January, each with its day as the amount: odd days are expenses,
        // even days are grants. The amount thus tells which operation a line comes from.
        for (int i = 1; i <= 31; ++i)
            mv.push_back(mvt(i % 2 ? "depense" : "subvention_recue", i, QStringLiteral("USD"), QStringLiteral("f1"),
                QStringLiteral("2026-01-%1").arg(i, 2, 10, QLatin1Char('0'))));
        // This one is on another fund and has the latest date, so it would come first if the fund
        // were not checked.
        mv.push_back(mvt("depense", 99, QStringLiteral("USD"), QStringLiteral("autre")));
        const Json ops = operationsFonds(b, mv);
        // The 31 operations are cut to 30 after sorting from the newest, so 1 January is the one
        // that drops out.
        QCOMPARE(ops.size(), size_t(30));
        QCOMPARE(json::texte(ops[0], "date_mouvement"), QStringLiteral("2026-01-31"));
        QCOMPARE(ligneOperation(ops[0]).valeur, QStringLiteral("\u2212 31 USD"));
        QCOMPARE(ligneOperation(ops[1]).valeur, QStringLiteral("+ 30 USD"));
        QVERIFY(ligneOperation(ops[0]).libelle.startsWith(QStringLiteral("31/01/2026 · ")));
        // Without a fund there is nothing to list or add up, and a note takes the place of the
        // figures.
        b.erase("fonds_id");
        QVERIFY(operationsFonds(b, mv).empty());
        QVERIFY(fluxFonds(b, mv).isEmpty());
        QCOMPARE(noteSansFlux(b), QStringLiteral("Le fonds de ce bailleur sera créé par le script SQL v0.18."));
    }

    void signes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("signe");
        // The types of money leaving the fund are the ones that are named to get a minus; the sign
        // is the typographic one, followed by a space.
        for (const char *t : {"depense", "decaissement_credit", "transfert_sortie", "remboursement_bailleur", "retrait",
                 "retrait_capital"})
            QTest::newRow(t) << t << "\u2212 ";
        // A plus is what remains for the other types, an unknown one included, so a new type of
        // money going out has to be added to those with a minus.
        for (const char *t : {"subvention_recue", "pret_recu", "remboursement_interet", "versement_tontine", "inconnu"})
            QTest::newRow(t) << t << "+ ";
    }
    void signes()
    {
        QFETCH(QString, type);
        QFETCH(QString, signe);
        QCOMPARE(signeOperation(type), signe);
    }
};

NUVRA_TEST_MAIN(TestBailleurs)
#include "tst_bailleurs.moc"
