// A new version of a running loan's schedule, decided without a screen:
// the settings the change page starts from, the checks of a save, the map
// sent to the server, and the lines of a renewal.
#include "credits/modifier_echeancier.h"
#include "engine/credits_etat.h"

#include <QtTest>

namespace {

// A loan of 60 000 CDF granted 15 January 2025; with a mode, monthly lines
// from 15 February of 1 000 interest each, the capital spread by parts.
Json pretEch(const QString &mode = {}, const QList<qint64> &parts = {}, Json extra = Json::object())
{
    // The dates and the rate are those of a loan in one piece, due on 15 July 2025. Without a mode
    // it is returned like this, with no echeancier key, which is what makes it a classic loan for
    // the functions tested.
    Json c{{"id", "c1"}, {"organisation_id", "o1"}, {"capital", 60000}, {"taux", 5}, {"devise_code", "CDF"},
        {"date_octroi", "2025-01-15"}, {"echeance", "2025-07-15"}};
    if (mode.isEmpty())
        return c;
    // Lines are numbered from 1, and each date is counted from 15 February rather than from the
    // line before. Six parts thus end on 15 July, the due day of the loan.
    Json lignes = Json::array();
    for (int i = 0; i < parts.size(); ++i)
        lignes.push_back(Json{{"n", i + 1}, {"date", u8(QDate(2025, 2, 15).addMonths(i).toString(Qt::ISODate))},
            {"capital", parts[i]}, {"interet", 1000}});
    Json e{{"mode", u8(mode)}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"}, {"lignes", lignes}};
    // The extra keys are written last, so they can add to the schedule, such as profil or saisie,
    // or replace one of the values set above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        e[it.key()] = it.value();
    c["echeancier"] = e;
    return c;
}

// Six lines that pay interest only, with the whole capital on the last one.
const QList<qint64> kInteretsSeuls{0, 0, 0, 0, 0, 60000};

} // namespace

// The tests go from the settings the page opens on, to the checks and the map of a save, then to
// what the change drops from the debt. They share no state: each builds its loan as a JSON map and
// passes the number of decimals along, so 0 means whole francs and 2 means cents.
class TestModifierEcheancier : public QObject
{
    Q_OBJECT
private slots:
    void pretSansEcheancier()
    {
        const Json c = pretEch();
        QVERIFY(modifier_ech::classique(c, 0));
        // The 5 % of a classic loan covers its whole duration. It is no rate per period, so the
        // rate given to the editor is 0; used as a periodic rate, it would charge the interest
        // again on each line.
        QCOMPARE(modifier_ech::taux(c, 0), 0.0);
        // The loan opens as a single line on its due day, carrying all the capital and 60 000 x 5
        // % = 3 000 of interest. With manuel and the hand-edit mark set, that line is treated as
        // typed and not as something to generate.
        const ReglageEch r = modifier_ech::reglageDepart(c, 0);
        QCOMPARE(r.mode, QStringLiteral("personnalise"));
        QCOMPARE(r.methode, QStringLiteral("manuel"));
        QVERIFY(r.modifie);
        QCOMPARE(r.n, 1);
        QCOMPARE(r.lignes.size(), 1);
        QCOMPARE(r.lignes[0].date, QDate(2025, 7, 15));
        QCOMPARE(r.lignes[0].capital, 60000);
        QCOMPARE(r.lignes[0].interet, 3000); // 5 % flat for the whole loan
        // The note is optional and exists only for a classic loan; an absent one becomes an empty
        // text here, so the comparison fails cleanly instead of reading a missing value.
        QCOMPARE(modifier_ech::noteClassique(c, 0).value_or(QString()),
            QStringLiteral(
                "Crédit classique : son intérêt (3 000 CDF) valait pour toute la durée. Répartis-le à la main "
                "sur les nouvelles échéances (méthode « saisi échéance par échéance »)."));
        QVERIFY(
            modifier_ech::texteIntro(c, 0).startsWith(QStringLiteral("Le crédit reste le même (capital 60 000 CDF).")));
    }

    void pretAvecEcheancier()
    {
        Json c = pretEch(QStringLiteral("degressif"), {10000, 10000, 10000, 10000, 10000, 10000});
        // The helper writes the method fixe, so it is replaced here to get a schedule with
        // declining interest.
        c["echeancier"]["methode_interet"] = "degressif";
        QVERIFY(!modifier_ech::classique(c, 0));
        // Once the loan has a schedule its rate is one per period, and it is returned as stored.
        QCOMPARE(modifier_ech::taux(c, 0), 5.0);
        QVERIFY(!modifier_ech::noteClassique(c, 0));
        const ReglageEch r = modifier_ech::reglageDepart(c, 0);
        QCOMPARE(r.methode, QStringLiteral("degressif"));
        // The number of lines and the first day are read back from the stored lines, and the unit
        // mois from the frequency mensuelle.
        QCOMPARE(r.n, 6);
        QCOMPARE(r.premiere, QDate(2025, 2, 15));
        QCOMPARE(r.unite, QStringLiteral("mois"));
        // A stored schedule with the method fixe opens on manuel, while a declining one keeps its
        // method, as checked above.
        QCOMPARE(modifier_ech::reglageDepart(pretEch(QStringLiteral("constant"), {60000}), 0).methode,
            QStringLiteral("manuel"));
    }

    void enregistrer_data()
    {
        // An empty erreur means the save is accepted, and attendu then lists the keys to check in
        // the map; for a refused row attendu is left empty.
        QTest::addColumn<Json>("credit");
        QTest::addColumn<QList<qint64>>("parts"); // the lines sent, monthly from 15 February
        QTest::addColumn<QString>("motif");
        QTest::addColumn<QString>("nature");
        QTest::addColumn<QString>("erreur");
        QTest::addColumn<Json>("attendu"); // keys expected in the map sent
        const Json seuls = pretEch(QStringLiteral("interets_seuls"), kInteretsSeuls);
        // Four characters are one short of the minimum. The capital of the lines is right, so the
        // reason is the only thing that can stop this save.
        QTest::newRow("raison de 4 caractères")
            << seuls << kInteretsSeuls << "abcd"
            << "modification"
            << "Écris la raison de la modification (au moins 5 caractères) : elle reste "
               "dans l'historique."
            << Json();
        // Two faults at once: the lines hold 50 000 of the 60 000, and the reason is too short.
        // The capital is the one named, which fixes the order of the checks.
        QTest::newRow("capital incomplet avant la raison")
            << seuls << QList<qint64>{0, 0, 50000} << "ab"
            << "modification"
            << "La somme du capital des échéances (50 000) doit être égale au "
               "capital du crédit (60 000)."
            << Json();
        // The reason counts without its outer spaces: five letters are left, exactly the minimum.
        // The lines now repay capital evenly, yet the mode stored stays that of the loan, and a
        // restructuring does not carry the renewal mark.
        QTest::newRow("raison rognée, mode du prêt gardé")
            << seuls << QList<qint64>{10000, 10000, 10000, 10000, 10000, 10000} << "  abcde  "
            << "restructuration"
            << "" << Json{{"mode", "interets_seuls"}, {"renouvellement", nullptr}};
        // Same loan and lines as in the first row; only the nature differs, and it alone puts the
        // renouvellement mark in the map.
        QTest::newRow("renouvellement") << seuls << kInteretsSeuls
                                        << "Renouvellement de 3 période(s) accepté par le débiteur"
                                        << "renouvellement"
                                        << "" << Json{{"mode", "interets_seuls"}, {"renouvellement", true}};
        // A classic loan has no stored mode to keep, so its new schedule is saved as personnalise.
        QTest::newRow("classique stocké personnalisé") << pretEch() << QList<qint64>{30000, 30000} << "Accord du comité"
                                                       << "modification"
                                                       << "" << Json{{"mode", "personnalise"}};
        // Two lines replace three. The profil key tells this loan from a plain declining one, and
        // it must come through the change or the schedule would lose that distinction.
        QTest::newRow("dégressif marqué garde son profil")
            << pretEch(QStringLiteral("degressif"), {20000, 20000, 20000}, Json{{"profil", "marque"}})
            << QList<qint64>{30000, 30000} << "Récolte retardée"
            << "modification"
            << "" << Json{{"mode", "degressif"}, {"profil", "marque"}};
        // The same rule for saisie: the mode alone says personnalise, and only this key tells that
        // the amounts were fixed line by line.
        QTest::newRow("montants fixés gardent leur saisie")
            << pretEch(QStringLiteral("personnalise"), {20000, 20000, 20000}, Json{{"saisie", "montants"}})
            << QList<qint64>{30000, 30000} << "Récolte retardée"
            << "modification"
            << "" << Json{{"mode", "personnalise"}, {"saisie", "montants"}};
    }
    void enregistrer()
    {
        QFETCH(Json, credit);
        QFETCH(QList<qint64>, parts);
        QFETCH(QString, motif);
        QFETCH(QString, nature);
        QFETCH(QString, erreur);
        QFETCH(Json, attendu);
        // The settings come from the loan, as on the page, and only the lines are then replaced.
        // This way the mode and its keys in the map come from the loan and not from the test.
        ReglageEch r = modifier_ech::reglageDepart(credit, 0);
        r.lignes.clear();
        for (int i = 0; i < parts.size(); ++i)
            r.lignes.append({i + 1, QDate(2025, 2, 15).addMonths(i), parts[i], 1000, 0});
        // The last argument is the interest already paid on the loan. It is 0 here, so that check
        // never interferes; interetsPayes covers it.
        const auto p = modifier_ech::preparer(credit, 0, r, motif, nature, 0);
        // preparer returns either a sentence, when the save is refused, or the map to send, never
        // both. A refused row ends here.
        if (!erreur.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(p));
            QCOMPARE(std::get<QString>(p), erreur);
            return;
        }
        // std::get throws when the variant holds the other type, so the message first asks which
        // one is there.
        QVERIFY2(std::holds_alternative<Json>(p),
            qPrintable(std::holds_alternative<QString>(p) ? std::get<QString>(p) : QString()));
        const Json &j = std::get<Json>(p);
        QCOMPARE(json::texte(j, "p_credit"), QStringLiteral("c1"));
        // What is sent is the trimmed reason, the same text whose length was checked.
        QCOMPARE(json::texte(j, "p_motif"), motif.trimmed());
        QCOMPARE(json::texte(j, "p_nature"), nature);
        const Json &e = j["p_echeancier"];
        // Only the keys the row names are compared, so a row states what it is about and leaves
        // the rest of the map free.
        for (auto it = attendu.begin(); it != attendu.end(); ++it)
            QCOMPARE(json::champ(e, it.key()), it.value());
        QCOMPARE(json::liste(e, "lignes").size(), size_t(parts.size()));
        // These settings describe how lines were generated or typed; the map must not contain them
        // at all.
        for (const char *absente : {"taux_unite", "taux_saisi", "differe"})
            QVERIFY(!json::trouver(e, absente));
    }

    void renouvellement()
    {
        const Json c = pretEch(QStringLiteral("interets_seuls"), kInteretsSeuls);
        // The lines are read from the loan itself, then extended by three periods at the frequency
        // of its schedule.
        const QList<LigneEch> l = echeancier_credit::lignesOuUnique(c, 0);
        const QList<LigneEch> r = echeancier_ui::renouvelerLignes(l, 3, echeancier_credit::frequenceEcheancier(c));
        QCOMPARE(r.size(), 9);
        // The old last line gives up its capital but keeps its interest: it becomes an
        // interest-only line like those before it.
        QCOMPARE(r[5].capital, 0);
        QCOMPARE(r[5].interet, 1000);
        // The three added lines follow 15 July by one, two and three months, so the last falls on
        // 15 October. Numbers go on from 7 to 9, and only the ninth line carries the 60 000.
        for (int i = 6; i < 9; ++i) {
            QCOMPARE(r[i].n, i + 1);
            QCOMPARE(r[i].date, QDate(2025, 7, 15).addMonths(i - 5));
            QCOMPARE(r[i].interet, 1000);
            QCOMPARE(r[i].capital, i == 8 ? 60000 : 0);
        }
        QCOMPARE(modifier_ech::motifRenouvellement(3),
            QStringLiteral("Renouvellement de 3 période(s) accepté par le débiteur"));
        // A last due day on the 31st falls on the last day of shorter months.
        const QList<LigneEch> fin{{1, QDate(2025, 1, 31), 50000, 1000, 0}};
        // Both dates are counted from 31 January. Counting March from the shortened 28 February
        // would give 28 March and lose the 31st for good.
        const QList<LigneEch> f = echeancier_ui::renouvelerLignes(fin, 2, QStringLiteral("mensuelle"));
        QCOMPARE(f[1].date, QDate(2025, 2, 28));
        QCOMPARE(f[2].date, QDate(2025, 3, 31));
        // The number of added periods is held between 1 and 24: 0 is raised to 1, 25 is lowered to
        // 24, and 24 itself passes.
        QCOMPARE(modifier_ech::bornerPeriodes(0), 1);
        QCOMPARE(modifier_ech::bornerPeriodes(25), 24);
        QCOMPARE(modifier_ech::bornerPeriodes(24), 24);
        // The interest named for each added period, 1 000 CDF, is that of the lines passed in.
        QCOMPARE(modifier_ech::texteRenouvellement(c, 0, 60000, l),
            QStringLiteral(
                "Le capital (60 000 CDF) reste dû ; chaque période ajoutée porte le même intérêt (1 000 CDF). Ce "
                "n'est jamais automatique : le débiteur doit être d'accord."));
    }

    // A new schedule whose days are not yet past owes no late charge: what
    // the loan owed late is named before sending, and nothing when the new
    // lines keep it.
    // New lines may not count less interest than the loan's payments
    // already hold: the difference would be counted nowhere (a loan that
    // paid 1 800,00 given declining lines of 1 514,85 would owe 285,15 more
    // than its schedule leaves).
    void interetsPayes_data()
    {
        QTest::addColumn<QList<qint64>>("payes"); // interest payments of the loan, in units
        QTest::addColumn<QList<qint64>>("interets"); // the new lines' interest
        QTest::addColumn<QString>("refus");
        const QString moins = QStringLiteral(
            "Intérêts déjà payés : 1 800,00 CDF ; le nouvel échéancier n'en compte que 1 514,85 CDF. Choisis un "
            "échéancier qui en compte au moins autant.");
        // Amounts are in cents: three payments of 60000 make 180000, or 1 800,00, and the new
        // lines add up to 50000 + 40000 + 35000 + 26485 = 151485, or 1 514,85.
        QTest::newRow("dégressif sous le payé")
            << QList<qint64>{60000, 60000, 60000} << QList<qint64>{50000, 40000, 35000, 26485} << moins;
        // Equality is enough: 2 x 90000 = 180000 matches what was paid, and nothing is refused.
        QTest::newRow("autant que le payé")
            << QList<qint64>{60000, 60000, 60000} << QList<qint64>{90000, 90000} << QString();
        QTest::newRow("plus que le payé") << QList<qint64>{180000} << QList<qint64>{100000, 100000} << QString();
        QTest::newRow("rien de payé, sans intérêt") << QList<qint64>{} << QList<qint64>{0, 0} << QString();
        // The smallest possible gap, one cent paid against none counted, is already refused; there
        // is no tolerance.
        QTest::newRow("un centime de moins")
            << QList<qint64>{1} << QList<qint64>{0, 0}
            << "Intérêts déjà payés : 0,01 CDF ; le nouvel échéancier n'en compte que 0,00 CDF. Choisis un "
               "échéancier qui en compte au moins autant.";
    }
    void interetsPayes()
    {
        QFETCH(QList<qint64>, payes);
        QFETCH(QList<qint64>, interets);
        QFETCH(QString, refus);
        // With two decimals the 60000 of capital is 6000000 units, the figure the new lines must
        // add up to further down.
        const Json c = pretEch(QStringLiteral("constant"), {20000, 20000, 20000});
        // The loan's interest payments, among its capital and another
        // loan's interest, which count for nothing here.
        Json mv = Json::array({Json{{"id", "k1"}, {"credit_id", "c1"}, {"type", "remboursement_capital"},
                                   {"montant", 5000}, {"devise_code", "CDF"}, {"date_mouvement", "2025-02-15"}},
            Json{{"id", "x1"}, {"credit_id", "c2"}, {"type", "remboursement_interet"}, {"montant", 9000},
                {"devise_code", "CDF"}, {"date_mouvement", "2025-02-15"}}});
        qint64 total = 0;
        for (const qint64 u : payes) {
            // The movement holds an amount in francs, so units are divided by 100. The id uses the
            // current size of the list, starting at 2, which keeps it different for each payment.
            mv.push_back(Json{{"id", u8(QStringLiteral("i%1").arg(mv.size()))}, {"credit_id", "c1"},
                {"type", "remboursement_interet"}, {"montant", double(u) / 100}, {"devise_code", "CDF"},
                {"date_mouvement", "2025-02-15"}});
            total += u;
        }
        // Only the interest of loan c1 may count. Were the 5000 of capital or the 9000 of loan c2
        // included, the sum would differ from total in each row, even the one with no payment.
        QCOMPARE(modifier_ech::interetsPayes(c, Lignes(mv), 2), total);
        ReglageEch r = modifier_ech::reglageDepart(c, 2);
        r.lignes.clear();
        // The capital is shared over two or four lines, which divides without remainder. The lines
        // thus add up to the loan, and the check on the capital cannot hide the one on the
        // interest.
        for (int i = 0; i < interets.size(); ++i)
            r.lignes.append({i + 1, QDate(2025, 3, 15).addMonths(i), 6000000 / interets.size(), interets[i], 0});
        QCOMPARE(modifier_ech::refusInterets(total, r.lignes, QStringLiteral("CDF"), 2).value_or(QString()), refus);
        // The save's one gate says it before the reason, and sends nothing.
        const auto p = modifier_ech::preparer(c, 2, r, QString(), QStringLiteral("restructuration"), total);
        QVERIFY(std::holds_alternative<QString>(p));
        if (!refus.isEmpty())
            QCOMPARE(std::get<QString>(p), refus);
        else
            QVERIFY(std::get<QString>(p).startsWith(QStringLiteral("Écris la raison")));
    }

    void fraisRetires_data()
    {
        // For the last two columns, -1 stands for the whole amount owed before the change, which
        // the test works out itself; 0 means that nothing is dropped.
        QTest::addColumn<Json>("garantie");
        QTest::addColumn<QDate>("premiere"); // first day of the new lines
        QTest::addColumn<QDate>("jour"); // the moment of the change
        QTest::addColumn<qint64>("interetRetard");
        QTest::addColumn<qint64>("penalite");
        const Json retard{{"taux_retard", 2}, {"penalite", 500}};
        // On 1 June the lines of 15 February to 15 May are past due. Moved to start on 15 July,
        // none is late any more, so the charges they had gathered vanish.
        QTest::newRow("lignes repoussées")
            << retard << QDate(2025, 7, 15) << QDate(2025, 6, 1) << qint64(-1) << qint64(-1);
        // The new lines fall on the same days, so the same ones are late and the charges remain.
        QTest::newRow("mêmes jours") << retard << QDate(2025, 2, 15) << QDate(2025, 6, 1) << qint64(0) << qint64(0);
        QTest::newRow("sans pénalité") << Json{{"taux_retard", 2}} << QDate(2025, 7, 15) << QDate(2025, 6, 1)
                                       << qint64(-1) << qint64(0);
        // On 1 February no line is due yet; moving them drops nothing, although the loan does
        // provide for late charges.
        QTest::newRow("rien d'échu") << retard << QDate(2025, 7, 15) << QDate(2025, 2, 1) << qint64(0) << qint64(0);
    }
    void fraisRetires()
    {
        QFETCH(Json, garantie);
        QFETCH(QDate, premiere);
        QFETCH(QDate, jour);
        QFETCH(qint64, interetRetard);
        QFETCH(qint64, penalite);
        Json c = pretEch(QStringLiteral("constant"), {10000, 10000, 10000, 10000, 10000, 10000});
        c["garantie"] = garantie;
        const QDateTime moment(jour, QTime(10, 0));
        // The state before the change, with no payment made and at the same moment as the
        // comparison below; the charges depend on the time, so another moment would give other
        // amounts.
        const EtatCredit avant = credits::etatCredit(Json(c), Lignes(Json::array()), 0, moment);
        // -1: all the loan owed of it before the change.
        if (interetRetard < 0) {
            interetRetard = avant.reste.interetRetard;
            // Makes sure there was something to lose; with 0 owed, the row would pass without
            // testing anything.
            QVERIFY(interetRetard > 0);
        }
        if (penalite < 0) {
            penalite = avant.reste.penalite;
            QVERIFY(penalite > 0);
        }
        // Only the dates change. Capital and interest of each line stay as stored, so no interest
        // of the loan itself is dropped and only late charges can appear in the result.
        ReglageEch r = modifier_ech::reglageDepart(c, 0);
        for (int i = 0; i < r.lignes.size(); ++i)
            r.lignes[i].date = premiere.addMonths(i);
        const std::optional<modifier_ech::FraisRetires> f = modifier_ech::fraisRetires(c, Lignes(Json::array()), 0,
            modifier_ech::carteEcheancier(c, 0, r, QStringLiteral("restructuration")), moment);
        // No result means that nothing is dropped, which value_or turns into amounts of zero so
        // that one comparison serves all rows.
        QCOMPARE(f.value_or(modifier_ech::FraisRetires{}), (modifier_ech::FraisRetires{interetRetard, penalite}));
    }

    // A loan without schedule of 15 000 at 10 % for its duration (1 500 of
    // interest), due 1 March 2025, 5 000 repaid before then, 10 % of late
    // interest and 550 of penalty each late month; on 15 May (three months
    // late) it is given three constant lines from 15 June. Everything the new
    // lines drop of what it still owes is named, its own interest with the
    // late charges, each with its amount.
    void sommesRetirees_data()
    {
        QTest::addColumn<QDate>("jour"); // the moment of the change
        QTest::addColumn<qint64>("interetParLigne"); // typed on each new line
        QTest::addColumn<qint64>("interet");
        QTest::addColumn<qint64>("interetRetard");
        QTest::addColumn<qint64>("penalite");
        QTest::addColumn<QString>("titre"); // empty: nothing dropped, no question
        QTest::addColumn<QString>("question");
        // 10 000 of capital is left after the repayment. Three late months at 10 % give 3 x 1 000
        // = 3 000, and the penalty 3 x 550 = 1 650. The new lines count no interest, so the 1 500
        // of the loan goes too.
        QTest::newRow("lignes sans intérêt, en retard")
            << QDate(2025, 5, 15) << qint64(0) << qint64(1500) << qint64(3000) << qint64(1650) << "Sommes dues retirées"
            << "Le nouvel échéancier retire des sommes que l'échéancier actuel fait encore payer : 1 500 CDF "
               "d'intérêts du crédit, 3 000 CDF d'intérêts de retard et 1 650 CDF de pénalités ne seront plus à "
               "payer. Les paiements déjà faits restent. Confirme seulement si le groupe a décidé de les effacer ; "
               "sinon, reviens à l'échéancier et répartis les intérêts du crédit sur les nouvelles échéances.";
        // 3 x 500 = 1 500 covers the interest of the loan, so only late charges are dropped. The
        // title and the question then speak of late fees alone, and the advice to spread the
        // interest is left out.
        QTest::newRow("intérêt réparti sur les lignes")
            << QDate(2025, 5, 15) << qint64(500) << qint64(0) << qint64(3000) << qint64(1650)
            << "Frais de retard retirés"
            << "Le nouvel échéancier retire les frais de retard déjà dus : 3 000 CDF d'intérêts de retard et 1 650 "
               "CDF de pénalités ne seront plus à payer. Les paiements déjà faits restent. Confirme seulement si le "
               "groupe a décidé de les effacer ; sinon, reviens à l'échéancier.";
        // 3 x 300 = 900 is kept of the 1 500, so 600 is dropped; any part of the loan's own
        // interest is enough to bring the wider wording.
        QTest::newRow("intérêt en partie")
            << QDate(2025, 5, 15) << qint64(300) << qint64(600) << qint64(3000) << qint64(1650)
            << "Sommes dues retirées"
            << "Le nouvel échéancier retire des sommes que l'échéancier actuel fait encore payer : 600 CDF "
               "d'intérêts du crédit, 3 000 CDF d'intérêts de retard et 1 650 CDF de pénalités ne seront plus à "
               "payer. Les paiements déjà faits restent. Confirme seulement si le groupe a décidé de les effacer ; "
               "sinon, reviens à l'échéancier et répartis les intérêts du crédit sur les nouvelles échéances.";
        // Before the due day there are no late charges, but the 1 500 of interest is still owed
        // and would be lost. The sentence names that sum only and leaves out those that are zero.
        QTest::newRow("rien d'échu, sans intérêt")
            << QDate(2025, 2, 1) << qint64(0) << qint64(1500) << qint64(0) << qint64(0) << "Sommes dues retirées"
            << "Le nouvel échéancier retire des sommes que l'échéancier actuel fait encore payer : 1 500 CDF "
               "d'intérêts du crédit ne seront plus à payer. Les paiements déjà faits restent. Confirme seulement si "
               "le groupe a décidé de les effacer ; sinon, reviens à l'échéancier et répartis les intérêts du crédit "
               "sur les nouvelles échéances.";
        QTest::newRow("rien d'échu, intérêt gardé")
            << QDate(2025, 2, 1) << qint64(500) << qint64(0) << qint64(0) << qint64(0) << ""
            << "";
    }
    void sommesRetirees()
    {
        QFETCH(QDate, jour);
        QFETCH(qint64, interetParLigne);
        QFETCH(qint64, interet);
        QFETCH(qint64, interetRetard);
        QFETCH(qint64, penalite);
        QFETCH(QString, titre);
        QFETCH(QString, question);
        const Json c{{"id", "c1"}, {"organisation_id", "o1"}, {"capital", 15000}, {"taux", 10}, {"devise_code", "CDF"},
            {"date_octroi", "2025-01-01"}, {"echeance", "2025-03-01"},
            {"garantie", {{"taux_retard", 10}, {"penalite", 550}}}};
        const Json mv = Json::array({Json{{"id", "r1"}, {"credit_id", "c1"}, {"type", "remboursement_capital"},
            {"montant", 5000}, {"devise_code", "CDF"}, {"date_mouvement", "2025-02-10"}}});
        // The page's own lines: three constant ones, no interest (the loan's
        // rate is not a rate per period), then what is typed on each.
        ReglageEch r = modifier_ech::reglageDepart(c, 0);
        r.mode = QStringLiteral("constant");
        r.modifie = false;
        r.n = 3;
        r.premiere = QDate(2025, 6, 15);
        // The rate passed is 0 for a classic loan, so the three lines come out without interest,
        // as the loop checks before it writes the typed amount on each.
        r.generer(modifier_ech::capital(c, 0), 0, std::nullopt, modifier_ech::taux(c, 0));
        QCOMPARE(r.lignes.size(), 3);
        for (LigneEch &l : r.lignes) {
            QCOMPARE(l.interet, 0);
            l.interet = interetParLigne;
        }
        const std::optional<modifier_ech::FraisRetires> f = modifier_ech::fraisRetires(c, Lignes(mv), 0,
            modifier_ech::carteEcheancier(c, 0, r, QStringLiteral("restructuration")), QDateTime(jour, QTime(10, 0)));
        // An empty title in the row stands for no result at all: with nothing dropped there is no
        // question to ask, and the test stops there.
        QCOMPARE(f.has_value(), !titre.isEmpty());
        if (!f)
            return;
        QCOMPARE(*f, (modifier_ech::FraisRetires{interetRetard, penalite, interet, 0}));
        QCOMPARE(modifier_ech::titreFraisRetires(*f), titre);
        QCOMPARE(modifier_ech::questionFraisRetires(*f, QStringLiteral("CDF"), 0), question);
        // The button follows the same split as the title: ces frais when only late charges go, ces
        // sommes as soon as interest of the loan goes with them.
        QCOMPARE(modifier_ech::actionFraisRetires(*f),
            f->retardSeul() ? QStringLiteral("Enregistrer sans ces frais")
                            : QStringLiteral("Enregistrer sans ces sommes"));
    }

    void questionFraisRetires()
    {
        // Only the two late amounts are given, in units: with two decimals, 95249 reads 952,49 and
        // 25053 reads 250,53.
        QCOMPARE(modifier_ech::questionFraisRetires({95249, 25053}, QStringLiteral("CDF"), 2),
            QStringLiteral("Le nouvel échéancier retire les frais de retard déjà dus : 952,49 CDF d'intérêts de retard "
                           "et 250,53 CDF de pénalités ne seront plus à payer. Les paiements déjà faits restent. "
                           "Confirme seulement si le groupe a décidé de les effacer ; sinon, reviens à l'échéancier."));
        // Late interest of 0 leaves the sentence together with its joining et, so the penalty
        // stands alone.
        QCOMPARE(modifier_ech::questionFraisRetires({0, 500}, QStringLiteral("CDF"), 0),
            QStringLiteral("Le nouvel échéancier retire les frais de retard déjà dus : 500 CDF de pénalités ne seront "
                           "plus à payer. Les paiements déjà faits restent. Confirme seulement si le groupe a décidé "
                           "de les effacer ; sinon, reviens à l'échéancier."));
    }

    void succes()
    {
        // The version number is accepted both as a JSON number and as a JSON text, and the
        // sentence is built the same way from either.
        QCOMPARE(modifier_ech::succes(Json(2)),
            QStringLiteral("Échéancier enregistré (version 2). L'ancien reste dans l'historique."));
        QCOMPARE(modifier_ech::succes(Json("3")),
            QStringLiteral("Échéancier enregistré (version 3). L'ancien reste dans l'historique."));
    }
};

// These tests need no screen either, so a core application is enough to run them.
QTEST_GUILESS_MAIN(TestModifierEcheancier)
#include "tst_modifier_echeancier.moc"
