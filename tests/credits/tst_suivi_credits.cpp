/*
 * Checks the order, texts and table rows that suivi_credits derives from loans, with no window
 * opened. Small builders make loans and repayments as Json, with amounts in main currency units;
 * where a test needs a computed state, credits::etatCredit makes it from the loan, the movements
 * and a given moment. The sc:: functions then read that state, and their results are compared with
 * the exact French text expected. The tests share only the builders and a constant moment, so they
 * can run in any order.
 */
#include "credits/suivi_credits.h"

#include <QtTest>

namespace sc = suivi_credits;

namespace {

// Passed as the present moment wherever a state is computed, so that a loan due on 1 March is late
// and one due on 1 July is not, whatever day the tests run.
const QDateTime juin30(QDate(2025, 6, 30), QTime(12, 0));

// A loan without a schedule: its due day is the echeance field alone. The id also serves as
// membre_id, and paye() must be given the same id for its movement to count for this loan.
Json pretSuivi(const char *id, const char *echeance, const char *statut = "en_cours", double capital = 1000)
{
    return {{"id", id}, {"membre_id", id}, {"devise_code", "XAF"}, {"capital", capital}, {"taux", 10},
        {"date_octroi", "2025-01-01"}, {"echeance", echeance}, {"statut", statut}};
}

// One movement in the loan's currency, dated before juin30 so that it has already happened when
// the state is computed.
Json paye(const char *credit, const char *type, double montant)
{
    return {{"credit_id", credit}, {"type", type}, {"montant", montant}, {"devise_code", "XAF"},
        {"date_mouvement", "2025-02-01"}};
}

// Three monthly lines of 400,00 + 20,00 from 1 April 2025.
Json pretEcheancier(const char *id)
{
    // The month is 4 + 2 * i, so the lines fall on 1 April, 1 June and 1 August: at juin30 two are
    // past and one is still to come.
    Json lignes = Json::array();
    for (int i = 0; i < 3; ++i)
        lignes.push_back(Json{{"n", i + 1}, {"date", u8(QDate(2025, 4 + i * 2, 1).toString(Qt::ISODate))},
            {"capital", 400}, {"interet", 20}});
    // The capital is the sum of the lines, 3 x 400 = 1200, and the stored due day is that of the
    // last line. Tests that need the two to disagree change one of them afterwards.
    Json p = pretSuivi(id, "2025-08-01", "en_cours", 1200);
    p["echeancier"] = {
        {"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"}, {"lignes", lignes}};
    return p;
}

} // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data only fills the rows,
// and the slot without the suffix then runs once per row.
class TestSuiviCredits : public QObject
{
    Q_OBJECT
private slots:
    // Five loans put in the wrong order on purpose: X is late, Z falls due the day after juin30
    // and Y two months later, while W and S are settled in two different ways. The late one must
    // come first, the running ones by due day, the settled ones last.
    void ordre()
    {
        // Pays W in full: 1000 of capital and 100 of interest, 10 % of it. W keeps the statut
        // "en_cours", so being settled has to come from the movements, whereas S is settled by its
        // statut. The same movements are handed to all five loans, and X, Y and Z must ignore them
        // since the credit_id differs.
        const Json mv =
            Json::array({paye("W", "remboursement_capital", 1000), paye("W", "remboursement_interet", 100)});
        QList<EtatCredit> etats;
        for (const Json &p : {pretSuivi("X", "2025-03-01"), pretSuivi("Y", "2025-09-01"), pretSuivi("Z", "2025-07-01"),
                 pretSuivi("W", "2025-03-01"), pretSuivi("S", "2025-01-15", "solde")})
            etats << credits::etatCredit(Json(p), Lignes(mv), 2, juin30);
        sc::ordonner(etats);
        QStringList ids;
        for (const EtatCredit &e : etats)
            ids << json::texte(e.credit, "id");
        // Compares the first three ids and no more: W and S share rank 2, and their order between
        // themselves is left open.
        QCOMPARE(ids.mid(0, 3), QStringList({"X", "Z", "Y"}));
        QCOMPARE(sc::rang(etats[0]), 0);
        QCOMPARE(sc::rang(etats[3]), 2);
        QCOMPARE(sc::rang(etats[4]), 2);
        const sc::LigneListe x = sc::ligneCredit(etats[0], "Awa");
        QVERIFY(x.retard && x.retard->startsWith("Retard : "));
        QCOMPARE(x.badge, sc::Teinte::retard);
        QCOMPARE(x.sousTitre, QStringLiteral("Capital 1 000,00 XAF · échéance 01/03/2025"));
        // Both settled loans must read alike, whether movements or the statut settled them, and
        // show no delay although their due days are past.
        for (int i = 3; i < 5; ++i) {
            const sc::LigneListe w = sc::ligneCredit(etats[i], "W");
            QCOMPARE(w.montant, QStringLiteral("Soldé"));
            QVERIFY(w.coche);
            QVERIFY(!w.retard);
            QCOMPARE(w.badge, sc::Teinte::solde);
        }
    }

    // Measured from 30 June 2025, 31 May is 30 days back and still kept, 30 May is 31 days back
    // and dropped. A refusal with no date is dropped as well, while a request awaiting approval
    // stays however old it is.
    void demandes_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<bool>("gardee");
        QTest::newRow("refusé il y a 30 jours") << Json{{"statut", "refuse"}, {"date_octroi", "2025-05-31"}} << true;
        QTest::newRow("refusé il y a 31 jours") << Json{{"statut", "refuse"}, {"date_octroi", "2025-05-30"}} << false;
        QTest::newRow("refusé sans date") << Json{{"statut", "refuse"}} << false;
        QTest::newRow("à valider ancien") << Json{{"statut", "a_valider"}, {"date_octroi", "2020-01-01"}} << true;
    }
    void demandes()
    {
        QFETCH(Json, ligne);
        QFETCH(bool, gardee);
        // The cast matches the type that Json's size() returns, since QCOMPARE wants the same type
        // on both sides.
        QCOMPARE(sc::demandesGardees(Json::array({ligne}), QDate(2025, 6, 30)).size(), size_t(gardee ? 1 : 0));
        // Called on the dropped rows too: the wording depends on the statut, not on whether the
        // list keeps the request.
        const sc::LigneListe l = sc::ligneDemande(ligne, "Awa", 2);
        QVERIFY(l.sousTitre.endsWith(
            json::texte(ligne, "statut") == "refuse" ? "refusé" : "attend l'accord d'une deuxième personne"));
    }

    // The organisation's type code picks the vocabulary: "credit_prive" speaks of loans and
    // claims, "avec" of credits.
    void textesDeLaListe()
    {
        const Json prive = {{"types_organisation", {{"code", "credit_prive"}}}};
        QCOMPARE(sc::titreListe(prive), QStringLiteral("Prêts et créances"));
        QCOMPARE(sc::libelleNouveau(prive), QStringLiteral("Nouveau prêt"));
        QCOMPARE(sc::titreListe(Json{{"types_organisation", {{"code", "avec"}}}}), QStringLiteral("Crédits"));
    }

    void detailSolde()
    {
        const Json mv =
            Json::array({paye("W", "remboursement_capital", 1000), paye("W", "remboursement_interet", 100)});
        const EtatCredit e = credits::etatCredit(pretSuivi("W", "2025-03-01"), Lignes(mv), 2, juin30);
        // A settled loan has no banner, even with a due day four months before juin30.
        QVERIFY(!sc::banniere(e));
        QStringList menu;
        // The permission callback says yes to everything, so the entries missing here compared
        // with a late loan's menu are withheld because the loan is settled, not for lack of a
        // right.
        for (const sc::EntreeMenu &m : sc::menu(e, [](const QString &) { return true; }))
            menu << m.valeur;
        QCOMPARE(menu, QStringList({"contrat", "versions"}));
        const QList<sc::LigneCarte> reste = sc::reste(e);
        QCOMPARE(reste.last().libelle, QStringLiteral("Total"));
        QCOMPARE(reste.last().valeur, QStringLiteral("0,00 XAF"));
        QCOMPARE(reste.last().teinte, sc::Teinte::solde);
        // No fee was ever charged on this loan, so the breakdown must leave the fee line out
        // instead of showing it at zero.
        for (const sc::LigneCarte &l : reste)
            QVERIFY(l.libelle != QStringLiteral("Frais"));
        // Both movements bear the same date, and the one given last comes out first. The callback
        // answers with an empty text, and the label expected is then the bare type code.
        const QList<sc::LigneHistorique> h = sc::historique(e, Lignes(mv), [](const QString &) { return QString(); });
        QCOMPARE(h.size(), 2);
        QCOMPARE(h.first().libelle, QStringLiteral("remboursement_interet"));
    }

    void detailSansEcheancierEnRetard()
    {
        const EtatCredit e = credits::etatCredit(pretSuivi("X", "2025-03-01"), Lignes(), 2, juin30);
        // value_or turns a missing banner into an empty text, so the check fails cleanly instead
        // of reading an empty optional.
        QVERIFY(
            sc::banniere(e).value_or(QString()).contains(QStringLiteral("période(s) depuis l'échéance du 01/03/2025")));
        QStringList libelles;
        for (const sc::LigneCarte &l : sc::carte(e))
            libelles << l.libelle + "=" + l.valeur;
        // Label and value are joined by "=" because contains() on a QStringList matches whole
        // entries: this way the right value under the wrong label does not pass.
        QVERIFY(libelles.contains("Échéance=01/03/2025"));
        QVERIFY(libelles.contains("Taux d'intérêt=10 %"));
        // Joined into one text first, so that the search finds the words inside an entry;
        // contains() on the list would want an entry equal to them.
        QVERIFY(!libelles.join(',').contains("Prochaine échéance"));
        QVERIFY(sc::tableauEcheances(e).isEmpty());
        QStringList menu;
        for (const sc::EntreeMenu &m : sc::menu(e, [](const QString &) { return true; }))
            menu << m.valeur;
        QCOMPARE(menu, QStringList({"contrat", "anticipe", "modifier", "versions"}));
        // With every right refused, two of the four entries remain: those do not depend on the
        // callback.
        QCOMPARE(sc::menu(e, [](const QString &) { return false; }).size(), 2);
    }

    // The last day shown in the list and on the detail is the schedule's
    // last line: a changed or renewed schedule moves it, whatever the day
    // stored at the grant.
    void derniereEcheance_data()
    {
        QTest::addColumn<Json>("pret");
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("attendu");
        // The stored day, 1 May, comes before the last line, 1 August: the line wins.
        Json change = pretEcheancier("E");
        change["echeance"] = "2025-05-01";
        QTest::newRow("échéancier, jour d'octroi dépassé") << change << "Dernière échéance"
                                                           << "01/08/2025";
        // A fourth line that carries interest but no capital still moves the last day, from 1
        // August 2025 to 5 February 2026.
        Json renouvele = pretEcheancier("E");
        renouvele["echeancier"]["lignes"].push_back(
            Json{{"n", 4}, {"date", "2026-02-05"}, {"capital", 0}, {"interet", 20}});
        QTest::newRow("échéancier prolongé") << renouvele << "Dernière échéance"
                                             << "05/02/2026";
        // A schedule with no line has no last day to give, so the stored day is used, under the
        // label of a loan without a schedule.
        Json vide = pretEcheancier("E");
        vide["echeancier"]["lignes"] = Json::array();
        vide["echeance"] = "2025-09-01";
        QTest::newRow("échéancier sans ligne") << vide << "Échéance"
                                               << "01/09/2025";
        QTest::newRow("sans échéancier") << pretSuivi("X", "2025-03-01") << "Échéance"
                                         << "01/03/2025";
    }
    // The same day must come out in three places: the bare text, the detail's card with its label,
    // and the end of the list's subtitle.
    void derniereEcheance()
    {
        QFETCH(Json, pret);
        QFETCH(QString, libelle);
        QFETCH(QString, attendu);
        const EtatCredit e = credits::etatCredit(Json(pret), Lignes(), 2, juin30);
        QCOMPARE(sc::texteEcheance(e), attendu);
        QStringList carte;
        for (const sc::LigneCarte &l : sc::carte(e))
            carte << l.libelle + "=" + l.valeur;
        QVERIFY2(carte.contains(libelle + "=" + attendu), qPrintable(carte.join(", ")));
        QVERIFY(sc::ligneCredit(e, "Awa").sousTitre.endsWith(QStringLiteral("échéance ") + attendu));
    }

    void tableau()
    {
        // First line paid, second due 1 June partly paid, third due 1 August.
        const Json mv = Json::array({Json{{"credit_id", "E"}, {"type", "remboursement_capital"}, {"montant", 400},
                                         {"devise_code", "XAF"}, {"date_mouvement", "2025-04-01"}},
            Json{{"credit_id", "E"}, {"type", "remboursement_interet"}, {"montant", 20}, {"devise_code", "XAF"},
                {"date_mouvement", "2025-04-01"}},
            Json{{"credit_id", "E"}, {"type", "remboursement_interet"}, {"montant", 20}, {"devise_code", "XAF"},
                {"date_mouvement", "2025-05-20"}}});
        // The movements add up to 400 of capital and 40 of interest. The first line takes 400 +
        // 20; the second gets its 20 of interest and still owes 400 of capital.
        const EtatCredit e = credits::etatCredit(pretEcheancier("E"), Lignes(mv), 2, juin30);
        const QList<sc::CelluleEch> t = sc::tableauEcheances(e);
        QCOMPARE(t.size(), 3);
        QCOMPARE(t[0].statut, QStringLiteral("payee"));
        QVERIFY(t[0].resteNul);
        QCOMPARE(t[0].textes[5], QStringLiteral("0,00"));
        // Partly paid and past its day: being late takes precedence over being partly paid.
        QCOMPARE(t[1].statut, QStringLiteral("en_retard"));
        QCOMPARE(t[1].textes[7], QStringLiteral("En retard"));
        QCOMPARE(t[2].statut, QStringLiteral("a_venir"));
        QVERIFY(sc::banniere(e).value_or(QString()).contains(QStringLiteral("depuis l'échéance n° 2 du 01/06/2025")));
        // Asked for directly, because no line of this schedule ends up with that status.
        QCOMPARE(sc::libelleStatut(QStringLiteral("partielle")), QStringLiteral("Payée en partie"));
    }

    // The page's word on schedule lines it could not read: none for a sound
    // schedule or a loan without one, one line or several said as such;
    // the state is made of the readable lines.
    void avertissementEcheancier_data()
    {
        QTest::addColumn<QStringList>("dates"); // of the three lines
        QTest::addColumn<QString>("avertissement"); // empty: none
        QTest::addColumn<qint64>("capitalRestant");
        const QString suite = QStringLiteral(" : le reste dû peut être faux. Vérifie l'échéancier.");
        // The remaining capital is counted in hundredths: three readable lines give 3 x 400,00 =
        // 120000, two give 80000, one gives 40000. A date such as "2025-6-1", without its leading
        // zeros, counts as unreadable.
        QTest::newRow("lisible") << QStringList{"2025-04-01", "2025-06-01", "2025-08-01"} << QString()
                                 << qint64(120000);
        QTest::newRow("une ligne") << QStringList{"2025-04-01", "2025-6-1", "2025-08-01"}
                                   << QStringLiteral("Une ligne de l'échéancier n'a pas pu être lue") + suite
                                   << qint64(80000);
        QTest::newRow("deux lignes") << QStringList{"2025-04-01", "1er juin", "2025-8-01"}
                                     << QStringLiteral("2 lignes de l'échéancier n'ont pas pu être lues") + suite
                                     << qint64(40000);
    }
    void avertissementEcheancier()
    {
        QFETCH(QStringList, dates);
        QFETCH(QString, avertissement);
        QFETCH(qint64, capitalRestant);
        Json p = pretEcheancier("E");
        for (int i = 0; i < 3; ++i)
            p["echeancier"]["lignes"][size_t(i)]["date"] = u8(dates[i]);
        const EtatCredit e = credits::etatCredit(Json(p), Lignes(), 2, juin30);
        QCOMPARE(sc::avertissementEcheancier(e).value_or(QString()), avertissement);
        // A failed QVERIFY leaves the test here, so the next line never goes through a missing
        // schedule.
        QVERIFY(e.echeancier);
        QCOMPARE(e.echeancier->capitalRestant(), capitalRestant);
        QVERIFY(!sc::avertissementEcheancier(credits::etatCredit(pretSuivi("X", "2025-03-01"), Lignes(), 2, juin30)));
    }

    // The lines a table sizes its columns by hold, for every column, a text
    // as long as the longest of all lines: one more digit in the middle of
    // the schedule, a line partly paid, a line late.
    void lignesLesPlusLarges()
    {
        // Thirty lines from January 2025 to June 2027. The longest amounts are set in the middle,
        // the capital at index 13 and the interest at index 21, where a sample of just the two
        // ends would miss them.
        Json lignes = Json::array();
        for (int i = 0; i < 30; ++i)
            lignes.push_back(Json{{"n", i + 1}, {"date", u8(QDate(2025, 1, 1).addMonths(i).toString(Qt::ISODate))},
                {"capital", i == 13 ? 123456 : 100 + 37 * (i % 5)}, {"interet", i == 21 ? 4321 : 5 + i % 3}});
        Json p = pretSuivi("L", "2027-06-01", "en_cours", 130000);
        p["echeancier"] = {
            {"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"}, {"lignes", lignes}};
        // Capital of the first four lines is 100 + 137 + 174 + 211 = 622 and the fifth brings it
        // to 870, so 700 stops inside the fifth. That line is due on 1 May, before juin30, which
        // leaves it both partly paid and late.
        const Json mv = Json::array({Json{{"credit_id", "L"}, {"type", "remboursement_capital"}, {"montant", 700},
                                         {"devise_code", "XAF"}, {"date_mouvement", "2025-03-01"}},
            Json{{"credit_id", "L"}, {"type", "remboursement_interet"}, {"montant", 30}, {"devise_code", "XAF"},
                {"date_mouvement", "2025-03-01"}}});
        const EtatCredit e = credits::etatCredit(Json(p), Lignes(mv), 2, juin30);
        const QList<sc::CelluleEch> toutes = sc::tableauEcheances(e);
        const sc::LignesEcheances lignesLues(e);
        QCOMPARE(lignesLues.size(), toutes.size());
        const QList<qsizetype> larges = lignesLues.plusLarges();
        QVERIFY(larges.contains(0) && larges.contains(29));
        // Without this bound, returning all thirty indexes would pass the column check below while
        // sparing no measuring.
        QVERIFY(larges.size() < 20);
        QStringList statuts;
        for (qsizetype i = 0; i < toutes.size(); ++i) {
            statuts << toutes[i].statut;
        }
        QVERIFY(statuts.contains("payee") && statuts.contains("en_retard") && statuts.contains("a_venir"));
        // Lengths are counted in characters, column by column: the longest text among the chosen
        // lines must equal the longest among all lines.
        for (int col = 0; col < 8; ++col) {
            qsizetype plusLong = 0, parmiLarges = 0;
            for (qsizetype i = 0; i < toutes.size(); ++i) {
                plusLong = std::max(plusLong, toutes[i].textes[col].size());
                if (larges.contains(i))
                    parmiLarges = std::max(parmiLarges, toutes[i].textes[col].size());
            }
            QCOMPARE(parmiLarges, plusLong);
        }
    }

    void versions()
    {
        // The fee of 5 is there to show up in the line's text, where it is added to the interest:
        // 10 + 5 gives "15,00" beside the capital.
        const Json v = {{"version", 2}, {"nature", "restructuration"}, {"cree_le", "2025-06-01T10:00:00Z"},
            {"motif", "Récolte"},
            {"echeancier",
                {{"lignes",
                    Json::array(
                        {Json{{"n", 1}, {"date", "2025-07-01"}, {"capital", 500}, {"interet", 10}, {"frais", 5}}})}}}};
        QCOMPARE(sc::titreVersion(Json{{"nature", "creation"}}), QStringLiteral("Échéancier d'origine"));
        // A nature with no wording of its own is shown as its code.
        QCOMPARE(sc::titreVersion(Json{{"nature", "autre_code"}}), QStringLiteral("autre_code"));
        QCOMPARE(sc::sousTitreVersion(v), QStringLiteral("01/06/2025 · Récolte"));
        QCOMPARE(sc::lignesVersion(v, 2, "XAF"), QStringList{"1. 01/07/2025\t500,00 + 15,00 XAF"});
    }
};

// Runs on a QCoreApplication, without a display: code reached from these tests must not need
// widgets. The .moc file is included below because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSuiviCredits)
#include "tst_suivi_credits.moc"
