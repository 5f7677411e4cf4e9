/*
 * Checks what the loan form and the contract rely on: which organisations use schedules, the
 * wording for a member, the default settings, the generated and renewed lines, and the text of the
 * contract. Amounts in schedule lines are whole minor units, so expected values are exact.
 * ReglageEch is a set of choices that generer() turns into lines; it also remembers earlier totals
 * and manual changes, so the steps within those tests depend on their order. The contract test
 * puts these parts together and reads the resulting document block by block.
 */
#include "credits/echeancier_ui.h"

#include "credits/credits.h"

#include <QtTest>

// Lets a list of minor-unit amounts be used as a column type in the test tables. It has to stand
// at global scope, before the first use of the type.
Q_DECLARE_METATYPE(QList<qint64>)

namespace {

// The smallest organisation the code under test can work with: its type code and nothing else.
Json org(const char *type)
{
    return {{"types_organisation", {{"code", type}}}};
}

// Fills LigneEch by position: number, date, capital, interest, fees. Reordering the fields of that
// struct would silently swap amounts here.
LigneEch ligne(int n, QDate date, qint64 capital, qint64 interet, qint64 frais = 0)
{
    return {n, date, capital, interet, frais};
}

} // namespace

class TestEcheancierUi : public QObject
{
    Q_OBJECT
private slots:
    void actifs_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Json>("cfg");
        QTest::addColumn<bool>("actifs");
        // Without a choice in the configuration the type decides: off for "avec", on for
        // "microfinance".
        QTest::newRow("avec par defaut") << "avec" << Json::object() << false;
        QTest::newRow("microfinance par defaut") << "microfinance" << Json::object() << true;
        QTest::newRow("libre") << "libre" << Json{{"echeanciers", "oui"}} << true;
        // Accepted as yes are the boolean true and the text "oui", but not the text "true".
        QTest::newRow("texte true n'est pas un booléen") << "avec" << Json{{"echeanciers", "true"}} << false;
        QTest::newRow("choix de la configuration") << "avec" << Json{{"echeanciers", true}} << true;
        QTest::newRow("choix contraire") << "cooperative" << Json{{"echeanciers", false}} << false;
        // An explicit false wins over the type's default, just as an explicit true does.
        QTest::newRow("faux même en microfinance") << "microfinance" << Json{{"echeanciers", false}} << false;
        QTest::newRow("type inconnu") << "" << Json() << false;
    }
    void actifs()
    {
        QFETCH(QString, type);
        QFETCH(Json, cfg);
        QFETCH(bool, actifs);
        // The local variable hides the helper org(), so the record is written out in full.
        const Json org = {{"types_organisation", {{"code", u8(type)}}}};
        QCOMPARE(echeancier_ui::echeanciersActifs(org, cfg), actifs);
    }

    void interetsSeulsEtMot_data()
    {
        QTest::addColumn<Json>("organisation");
        QTest::addColumn<bool>("interetsSeuls");
        // The order matters: interetsSeulsEtMot() reads the forms by index, from 0 for the plain
        // word to 3 for the capitalised plural.
        QTest::addColumn<QStringList>("mots"); // simple, majuscule, pluriel, les deux
        const QStringList membres{"membre", "Membre", "membres", "Membres"};
        // Of the types listed, this is the one that changes the word for a member; the right to
        // interest-only loans is shared with "microfinance" and "libre".
        QTest::newRow("créancier privé") << org("credit_prive") << true
                                         << QStringList{"débiteur", "Débiteur", "débiteurs", "Débiteurs"};
        QTest::newRow("microfinance") << org("microfinance") << true << membres;
        QTest::newRow("libre") << org("libre") << true << membres;
        QTest::newRow("avec") << org("avec") << false << membres;
        QTest::newRow("sans type") << Json::object() << false << membres;
    }
    void interetsSeulsEtMot()
    {
        QFETCH(Json, organisation);
        QFETCH(bool, interetsSeuls);
        QFETCH(QStringList, mots);
        QCOMPARE(echeancier_ui::interetsSeulsPermis(organisation), interetsSeuls);
        QCOMPARE(echeancier_ui::motMembre(organisation), mots[0]);
        QCOMPARE(echeancier_ui::motMembre(organisation, {.majuscule = true}), mots[1]);
        QCOMPARE(echeancier_ui::motMembre(organisation, {.pluriel = true}), mots[2]);
        QCOMPARE(echeancier_ui::motMembre(organisation, {.majuscule = true, .pluriel = true}), mots[3]);
    }

    void totauxArrondis_data()
    {
        QTest::addColumn<QList<qint64>>("totaux");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QList<qint64>>("attendu");
        // Lines but the last are rounded to whole units, halves going up, and the last takes what
        // is left: 40250 becomes 40300, 33480 becomes 33500, and 100000 − 73800 = 26200.
        QTest::newRow("exemple") << QList<qint64>{40250, 33480, 26270} << 2 << QList<qint64>{40300, 33500, 26200};
        QTest::newRow("un seul") << QList<qint64>{40250} << 2 << QList<qint64>{40250};
        // Rounding would give 10300 twice and leave 31000 − 20600 = 10400, more than the last
        // line's own rounded 10300, so the list is returned as it was.
        QTest::newRow("reste au-dessus du dernier arrondi")
            << QList<qint64>{10333, 10333, 10334} << 2 << QList<qint64>{10333, 10333, 10334};
        // 150 would round to 200 and leave nothing for the last line, so the totals stay
        // unchanged.
        QTest::newRow("reste nul") << QList<qint64>{150, 50} << 2 << QList<qint64>{150, 50};
        QTest::newRow("moitié vers le haut") << QList<qint64>{1050, 1000} << 2 << QList<qint64>{1100, 950};
        // Without decimals a minor unit is already a whole unit, and there is nothing to round.
        QTest::newRow("0 décimale inchangé") << QList<qint64>{7, 5, 3} << 0 << QList<qint64>{7, 5, 3};
    }
    void totauxArrondis()
    {
        QFETCH(QList<qint64>, totaux);
        QFETCH(int, decimales);
        QFETCH(QList<qint64>, attendu);
        QCOMPARE(echeancier_ui::totauxArrondis(totaux, decimales), attendu);
    }

    void parDefaut()
    {
        // "classique" means no schedule, hence actif() is false. The month after December also has
        // to move to the next year.
        const ReglageEch a = ReglageEch::parDefaut(org("avec"), QDate(2025, 12, 15));
        QCOMPARE(a.mode, QStringLiteral("classique"));
        QCOMPARE(a.methode, QStringLiteral("degressif"));
        QCOMPARE(a.premiere, QDate(2026, 1, 15));
        QVERIFY(!a.actif());
        const ReglageEch p = ReglageEch::parDefaut(org("credit_prive"), QDate(2025, 1, 31));
        QCOMPARE(p.mode, QStringLiteral("constant"));
        QCOMPARE(p.methode, QStringLiteral("fixe"));
        // 31 January plus one month is 31 February, which runs over into March: 28 days in 2025
        // leave 3, so 3 March. QDate::addMonths() would stop at 28 February instead.
        QCOMPARE(p.premiere, QDate(2025, 3, 3));
        QCOMPARE(p.n, 6);
        QCOMPARE(p.fraisQuand, QStringLiteral("decaissement"));
        QVERIFY(p.actif());
        // In a leap year February has 29 days, so the overflow is 2 days.
        QCOMPARE(echeancier_ui::unMoisApres(QDate(2024, 1, 31)), QDate(2024, 3, 2));
    }

    // One ReglageEch goes through all the steps, so each block starts from the settings and lines
    // left by the one before.
    void generer()
    {
        ReglageEch r = ReglageEch::parDefaut(org("avec"), QDate(2024, 1, 10));
        r.generer(60000, 2, std::nullopt, 1);
        QVERIFY(r.lignes.isEmpty()); // "classique": no schedule

        r.mode = QStringLiteral("personnalise");
        r.differe = 2;
        r.generer(60000, 2, std::nullopt, 1);
        QCOMPARE(r.lignes.size(), 6);
        // 60000 over six lines is 10000 each. With the deferment of 2 applied, the first line
        // would have had no capital.
        QCOMPARE(r.lignes[0].capital, 10000); // deferment ignored in this mode

        r.mode = QStringLiteral("constant");
        r.methode = QStringLiteral("fixe");
        r.generer(60000, 2, std::nullopt, 1);
        // The same deferment now counts: the first two lines carry no capital.
        QCOMPARE(r.lignes[0].capital, 0);
        QCOMPARE(r.lignes[1].capital, 0);

        // Lines changed by hand are protected: another capital and another last argument leave
        // them as they were until modifie is cleared.
        r.modifie = true;
        const QList<LigneEch> avant = r.lignes;
        r.generer(90000, 2, std::nullopt, 5);
        QCOMPARE(r.lignes, avant);

        r.modifie = false;
        r.differe = 0;
        r.frais = 5000;
        r.generer(60000, 2, std::nullopt, 1);
        // Fees are set but not yet placed on the first instalment, so they do not appear in the
        // schedule. With "premiere" they go on the first line and no other.
        QCOMPARE(r.lignes[0].frais, 0);
        r.fraisQuand = QStringLiteral("premiere");
        r.generer(60000, 2, std::nullopt, 1);
        QCOMPARE(r.lignes[0].frais, 5000);
        QCOMPARE(r.lignes[1].frais, 0);
    }

    void genererMontants()
    {
        ReglageEch r = ReglageEch::parDefaut(org("libre"), QDate(2024, 1, 10));
        r.mode = QStringLiteral("montants");
        r.generer(60000, 2, std::nullopt, 0);
        // The totals are optional and are dereferenced just below, so the test has to stop here if
        // none were proposed.
        QVERIFY(r.totaux);
        QCOMPARE(r.totaux->size(), 6);
        // The key shows what the totals were proposed for: with no interest total it is one less
        // than the capital, 59999 for 60000; with 6000 of interest it is their sum, 66000.
        QCOMPARE(r.cleTotaux, 59999);
        qint64 somme = 0;
        for (qint64 t : *r.totaux) {
            somme += t;
        }
        // Rounding the proposals must not change what is owed: the six totals add up to the
        // capital, as there is no interest.
        QCOMPARE(somme, 60000);

        // Typed totals stay when only the first day changes, or the capital
        // without interest total.
        r.totaux = QList<qint64>{20000, 20000, 5000, 5000, 5000, 5000};
        r.premiere = QDate(2024, 2, 1);
        r.generer(60000, 2, std::nullopt, 0);
        QCOMPARE(r.totaux->first(), 20000);
        r.generer(70000, 2, std::nullopt, 0);
        QCOMPARE(r.totaux->first(), 20000);
        // A new interest total proposes them again, and so does a new count.
        r.generer(60000, 2, 6000, 0);
        QCOMPARE(r.cleTotaux, 66000);
        // 20000 was the typed first total, so any other value shows that the typed list has been
        // replaced.
        QVERIFY(r.totaux->first() != 20000);
        r.n = 8;
        r.generer(60000, 2, 6000, 0);
        QCOMPARE(r.totaux->size(), 8);
        QCOMPARE(r.lignes.size(), 8);
    }

    void renouveler()
    {
        // An interest-only loan: 1000 of interest a month, and the whole capital with the last
        // line.
        const QList<LigneEch> l = {ligne(1, QDate(2024, 1, 10), 0, 1000), ligne(2, QDate(2024, 2, 10), 0, 1000),
            ligne(3, QDate(2024, 3, 10), 50000, 1000, 300)};
        const QList<LigneEch> r = echeancier_ui::renouvelerLignes(l, 2, QStringLiteral("mensuelle"));
        // Renewing by 2 pushes the capital to the new last line. The old third line keeps its
        // interest and its fees of 300, while the added lines repeat the interest without fees,
        // each a month after the previous one.
        const QList<LigneEch> attendu = {l[0], l[1], ligne(3, QDate(2024, 3, 10), 0, 1000, 300),
            ligne(4, QDate(2024, 4, 10), 0, 1000), ligne(5, QDate(2024, 5, 10), 50000, 1000)};
        QCOMPARE(r, attendu);
        QCOMPARE(echeancier_ui::renouvelerLignes(l, 0, QStringLiteral("mensuelle")), l);
        QCOMPARE(echeancier_ui::renouvelerLignes({}, 3, QStringLiteral("mensuelle")), QList<LigneEch>{});
        // The step follows the frequency given: one week after 10 March is 17 March.
        QCOMPARE(echeancier_ui::renouvelerLignes(l, 1, QStringLiteral("hebdomadaire")).last().date, QDate(2024, 3, 17));
    }
    void retard_data()
    {
        QTest::addColumn<Json>("garantie");
        QTest::addColumn<QString>("texte");
        // Without taux_retard the loan's own rate is used and printed with a point, "5.0". Rates
        // taken from the garantie use a decimal comma, as "2,5" in the last row.
        QTest::newRow("vide : taux du crédit, aucune")
            << Json::object() << "Intérêt de retard : 5.0 % par période\nPénalité : aucune";
        QTest::newRow("montant sans mode") << Json{{"taux_retard", 2},
            {"penalite", 1500}} << "Intérêt de retard : 2 % par période\nPénalité : 1500 CDF par période de retard";
        // A late rate of 0 is a choice and does not fall back to the loan's rate. "initial" bases
        // the penalty on the loan's full capital and interest; without penalite_base, as in the
        // next row, it is what remains due.
        QTest::newRow("pourcentage une fois")
            << Json{{"taux_retard", 0}, {"penalite_mode", "pourcentage"}, {"penalite_taux", 5},
                   {"penalite_base", "initial"}, {"penalite_repetee", false}}
            << "Intérêt de retard : 0 % par période\nPénalité : 5 % du capital + intérêt du crédit, une seule fois";
        QTest::newRow("pourcentage restant")
            << Json{{"taux_retard", 2.5}, {"penalite_mode", "pourcentage"}, {"penalite_taux", 5}}
            << "Intérêt de retard : 2,5 % par période\nPénalité : 5 % du capital + intérêt "
               "restant dû, par période de retard";
    }
    void retard()
    {
        QFETCH(Json, garantie);
        QFETCH(QString, texte);
        const Json pret = {{"taux", 5.0}, {"devise_code", "CDF"}, {"garantie", garantie}};
        QCOMPARE(credits::conditionsRetard(pret), texte);
    }

    void contrat_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<Json>("cfg");
        QTest::addColumn<bool>("avecEcheancier");
        QTest::newRow("groupe sans échéancier") << "avec" << Json::object() << false;
        QTest::newRow("créancier privé") << "credit_prive"
                                         << Json{{"creancier", {{"nom", "M. Kali"}, {"statut", "commerçant"}}}} << true;
        // With a blank status the creditor's name stands alone, without empty brackets.
        QTest::newRow("nom du créancier, statut vide")
            << "microfinance" << Json{{"creancier", {{"nom", "M. Kali"}, {"statut", ""}}}} << true;
    }
    void contrat()
    {
        QFETCH(QString, type);
        QFETCH(Json, cfg);
        QFETCH(bool, avecEcheancier);
        const Json organisation = {{"nom", "Groupe Espoir"}, {"types_organisation", {{"code", u8(type)}}}};
        // The rate is the one per instalment: 0.8333 over six lines makes the 5 % for the whole
        // loan that the contract prints.
        Json pret = {{"id", "abcd1234-0000"}, {"capital", 50000}, {"taux", 0.8333}, {"devise_code", "XAF"},
            {"date_octroi", "2025-01-31"}, {"echeance", "2025-03-02"},
            {"garantie", {{"frais_decaissement", 1000}, {"texte", "Une chèvre"}}}};
        if (avecEcheancier) {
            QList<LigneEch> l;
            // Five lines of 833333 and one of 833335 make 5000000 minor units, the capital of
            // 50000.00; the last line absorbs the rounding. Interest is 6 × 50000 = 300000, or
            // 3000.00.
            for (int i = 0; i < 6; ++i)
                l << ligne(i + 1, QDate(2025, 3 + i, 3), i < 5 ? 833333 : 833335, 50000);
            // The rate as typed and its unit are stored with the schedule, and the contract quotes
            // this 5 % first and the rate per instalment second.
            pret["echeancier"] = echeancier_credit::echeancierJson(
                2, "mensuelle", l, "degressif", "constant", {.tauxSaisi = 5.0, .unite = QStringLiteral("duree")});
        } else {
            pret["taux"] = 6;
        }
        const DocNuvra d =
            echeancier_ui::contratPret(cfg, pret, 2, {{"nom_complet", "Awa"}, {"telephone", "+237 6"}}, organisation);
        const bool prive = type == "credit_prive";
        QCOMPARE(d.titre, QStringLiteral("Contrat de prêt"));
        // The number shown is the first eight characters of the loan's id, in capitals.
        QCOMPARE(d.sousTitre, QStringLiteral("N° ABCD1234 · 31/01/2025"));
        QVERIFY(d.fichier.endsWith(recu::datePourFichier()));
        QCOMPARE(d.blocs.size(), 6);
        // Looks a value up by its label, so the order of lines within a block may change. A
        // missing label gives "<absent>", which cannot be confused with a line whose value is
        // blank.
        const auto ligneDe = [&d](int bloc, const QString &libelle) {
            for (const LigneDoc &l : d.blocs[bloc].lignes)
                if (l.libelle == libelle)
                    return l.valeur;
            return QStringLiteral("<absent>");
        };
        // The configured creditor comes before the organisation's name, which is used when there
        // is no configuration.
        const QString preteur = cfg.empty() ? "Groupe Espoir" : prive ? "M. Kali (commerçant)" : "M. Kali";
        QCOMPARE(ligneDe(0, prive ? "Créancier" : "Prêteur"), preteur);
        QCOMPARE(ligneDe(0, prive ? "Débiteur" : "Emprunteur"), QStringLiteral("Awa"));
        QCOMPARE(ligneDe(0, "Adresse"), QStringLiteral("<absent>"));
        if (avecEcheancier) {
            QCOMPARE(ligneDe(1, "Taux d'intérêt"),
                QStringLiteral("5 % pour toute la durée du crédit (soit 0,8333 % par échéance)"));
            QCOMPARE(ligneDe(1, "Nombre d'échéances"), QStringLiteral("6 · Chaque mois"));
            QCOMPARE(ligneDe(1, "Total des intérêts"), QStringLiteral("3 000,00 XAF"));
            QCOMPARE(ligneDe(1, "Frais de dossier"), QStringLiteral("1 000,00 XAF"));
            // Capital and interest, 50000 + 3000; the 1000 of fees are listed apart and are not in
            // this total.
            QCOMPARE(ligneDe(1, "Total à rembourser"), QStringLiteral("53 000,00 XAF"));
            QCOMPARE(d.blocs[2].rangees.size(), 6);
            QVERIFY(d.blocs[4].notes[2].startsWith("Remboursement anticipé : quand"));
        } else {
            QCOMPARE(ligneDe(1, "Taux d'intérêt"), QStringLiteral("6 %"));
            // Without a schedule the loan counts as one instalment with no frequency, so nothing
            // follows the separator.
            QCOMPARE(ligneDe(1, "Nombre d'échéances"), QStringLiteral("1 · "));
            QCOMPARE(ligneDe(1, "Calcul des intérêts"), QStringLiteral("Intérêt fixe sur le capital"));
            QCOMPARE(d.blocs[2].rangees.size(), 1);
            QCOMPARE(d.blocs[2].rangees[0][4], QString());
            QCOMPARE(d.blocs[2].rangees[0][6], QStringLiteral("0,00"));
            QVERIFY(d.blocs[4].notes[2].startsWith("Remboursement anticipé possible"));
        }
        QCOMPARE(ligneDe(1, "Garantie"), QStringLiteral("Une chèvre"));
        // A private creditor's contract has one more note than the others.
        QCOMPARE(d.blocs[4].notes.size(), prive ? 6 : 5);
        // The garantie sets neither a late rate nor a penalty, so the loan's own rate is printed,
        // with a point as in the first row of retard_data().
        QCOMPARE(d.blocs[3].notes,
            QStringList{"Intérêt de retard : " + QString(avecEcheancier ? "0.8333" : "6")
                + " % par période · Pénalité : aucune"});
        // The value to fill in by hand is a dotted line of 13 ellipsis characters (U+2026).
        QCOMPARE(d.blocs[5].lignes[0].valeur, QString(13, QChar(0x2026)));
    }
};

QTEST_GUILESS_MAIN(TestEcheancierUi)
#include "tst_echeancier_ui.moc"
