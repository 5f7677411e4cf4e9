// The decisions register as values: the vote's result under each rule, who
// records, the counts typed, the row inserted (and what is refused before
// any call), a card's lines and the register document.
#include "base/erreurs.h"
#include "meetings/decisions.h"

#include <QtTest>

namespace tst_dec {

class TestDecisions : public QObject
{
    Q_OBJECT
private slots:
    void vote_data()
    {
        QTest::addColumn<QString>("regle");
        QTest::addColumn<qint64>("pour");
        QTest::addColumn<qint64>("contre");
        QTest::addColumn<QString>("resultat");
        // QtTest checks the type of each value against its column at run time, so the counts need
        // the explicit qint64; a plain int would abort the test. Under the simple rule a tie is a
        // rejection, 0/0 included.
        QTest::newRow("simple 0/0") << "simple" << qint64(0) << qint64(0) << "rejetee";
        QTest::newRow("simple 4/4") << "simple" << qint64(4) << qint64(4) << "rejetee";
        QTest::newRow("simple 5/4") << "simple" << qint64(5) << qint64(4) << "adoptee";
        // Two of three votes is exactly two thirds, and reaching the threshold is enough.
        QTest::newRow("deux tiers 2/1") << "deux_tiers" << qint64(2) << qint64(1) << "adoptee";
        // 3 of 5 is 60 %, a simple majority but short of two thirds.
        QTest::newRow("deux tiers 3/2") << "deux_tiers" << qint64(3) << qint64(2) << "rejetee";
        // Needs its own care: a check like 3 x pour >= 2 x votes would hold for 0 >= 0 and adopt a
        // decision nobody voted for.
        QTest::newRow("deux tiers 0/0") << "deux_tiers" << qint64(0) << qint64(0) << "rejetee";
        QTest::newRow("unanimité 5/0") << "unanimite" << qint64(5) << qint64(0) << "adoptee";
        QTest::newRow("unanimité 5/1") << "unanimite" << qint64(5) << qint64(1) << "rejetee";
        // No vote against isn't enough for unanimity; at least one vote for is needed.
        QTest::newRow("unanimité 0/0") << "unanimite" << qint64(0) << qint64(0) << "rejetee";
        QTest::newRow("règle inconnue = simple") << "autre" << qint64(2) << qint64(1) << "adoptee";
    }
    void vote()
    {
        QFETCH(QString, regle);
        QFETCH(qint64, pour);
        QFETCH(qint64, contre);
        QFETCH(QString, resultat);
        QCOMPARE(decisions::resultatVote(pour, contre, regle), resultat);
    }

    void droits_data()
    {
        QTest::addColumn<Json>("org");
        QTest::addColumn<bool>("peut");
        // An organisation without a role is allowed, so a missing "mon_role" must not be taken for
        // a role without rights.
        QTest::newRow("sans rôle") << Json::object() << true;
        QTest::newRow("président") << Json{{"mon_role", "president"}} << true;
        QTest::newRow("secrétaire") << Json{{"mon_role", "secretaire"}} << true;
        QTest::newRow("trésorier") << Json{{"mon_role", "tresorier"}} << false;
        QTest::newRow("agent") << Json{{"mon_role", "agent"}} << false;
        QTest::newRow("lecteur") << Json{{"mon_role", "lecteur"}} << false;
        // For the "perso" role the permissions decide: "reunion" opens the register, while
        // "membres" alone, in the next row, doesn't.
        QTest::newRow("perso réunion") << Json{{"mon_role", "perso"}, {"permissions", {{"reunion", true}}}} << true;
        QTest::newRow("perso membres") << Json{{"mon_role", "perso"}, {"permissions", {{"membres", true}}}} << false;
    }
    void droits()
    {
        QFETCH(Json, org);
        QFETCH(bool, peut);
        QCOMPARE(decisions::peutNoterDecision(org), peut);
    }

    void saisie_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("pour");
        QTest::addColumn<QString>("contre");
        QTest::addColumn<bool>("reportee");
        QTest::addColumn<QString>("refus");
        QTest::addColumn<Json>("attendu"); // pour, contre, resultat
        // The length is taken after trimming: six characters typed, two that count. The next row
        // trims to three, which is the least accepted here.
        QTest::newRow("deux lettres") << "  ab  "
                                      << "3"
                                      << "1" << false << "Écris la question votée." << Json();
        QTest::newRow("trois lettres") << " abc "
                                       << "3"
                                       << "1" << false << "" << Json::array({3, 1, "adoptee"});
        // A count that is no whole number is refused with its field named,
        // never recorded as 0 votes; a blank count is nobody.
        QTest::newRow("décimal refusé") << "Cotisation"
                                        << "12,5"
                                        << "3" << false << "Pour : Indique un nombre entier." << Json();
        // Text that isn't a number gets a sentence with an example, while a decimal is only told
        // to be whole. Both start with the field at fault.
        QTest::newRow("mot refusé") << "Cotisation"
                                    << "12"
                                    << "beaucoup" << false
                                    << "Contre : Indique un nombre entier en chiffres (par exemple 12)." << Json();
        // The point could mark thousands or decimals, so the count is refused instead of being
        // read as 1 or 1000.
        QTest::newRow("point de milliers refusé")
            << "Cotisation"
            << "1.000"
            << "1" << false << "Pour : « 1.000 » est ambigu : écris 1000 sans séparateur de milliers." << Json();
        QTest::newRow("vide = personne") << "Cotisation"
                                         << "4"
                                         << " " << false << "" << Json::array({4, 0, "adoptee"});
        // This sentence covers the counts together, so it has no field name in front.
        QTest::newRow("négatif refusé") << "Cotisation"
                                        << "-3"
                                        << "1" << false << "Les nombres de voix ne peuvent pas être négatifs."
                                        << Json();
        // At 10 to 0 the vote would be adopted, but postponing overrides the result. The counts
        // are still recorded.
        QTest::newRow("reportée") << "Cotisation"
                                  << "10"
                                  << "0" << true << "" << Json::array({10, 0, "reportee"});
    }
    void saisie()
    {
        QFETCH(QString, question);
        QFETCH(QString, pour);
        QFETCH(QString, contre);
        QFETCH(bool, reportee);
        QFETCH(QString, refus);
        QFETCH(Json, attendu);
        // Abstention, majority and note keep their defaults in these rows, so the results also
        // rest on the default majority: 3 to 1 is adopted under it.
        decisions::Saisie s{.question = question, .pour = pour, .contre = contre, .reportee = reportee};
        const auto r = decisions::ligneDecision("o1", s, QDate(2026, 3, 5), "d-1");
        QCOMPARE(r.refus, refus);
        if (!refus.isEmpty()) {
            // A refusal comes with a null row, so there is nothing that could be inserted by
            // mistake.
            QVERIFY(r.ligne.is_null());
            // No result said live for a refused count, never one over 0.
            if (!reportee && !refus.startsWith(QStringLiteral("Écris"))) {
                // Rows refused for their question are left out of this check, because their
                // counts, 3 and 1, are readable.
                QCOMPARE(decisions::resultatSaisie(s), QString());
                // Nor an empty "Résultat :" label.
                QCOMPARE(decisions::texteResultat(s), QString());
            }
            return;
        }
        // The result shown while typing, the one in the row and the label all have to agree, so
        // the same expected value is checked against texteResultat, ligneDecision and
        // resultatSaisie.
        QCOMPARE(decisions::texteResultat(s),
            QStringLiteral("Résultat : ") + decisions::libelleResultat(json::enTexte(attendu[2])));
        QCOMPARE(r.ligne["pour"], attendu[0]);
        QCOMPARE(r.ligne["contre"], attendu[1]);
        QCOMPARE(r.ligne["resultat"], attendu[2]);
        QCOMPARE(decisions::resultatSaisie(s), json::enTexte(attendu[2]));
    }

    void ligneInseree()
    {
        // Every optional field is filled, some with outer spaces, so that the row shows its full
        // set of keys.
        decisions::Saisie s{.question = "Achat d'une caisse",
            .pour = "5",
            .contre = "1",
            .abstention = " 2 ",
            .majorite = "deux_tiers",
            .note = "  Urgent "};
        // The form holds the whole former decision, while the row keeps only its id.
        s.remplace = Json{{"id", "d-ancienne"}, {"numero", 1}};
        const Json l = decisions::ligneDecision("o1", s, QDate(2026, 3, 5), "d-2").ligne;
        QStringList cles;
        for (auto it = l.begin(); it != l.end(); ++it)
            cles << QString::fromStdString(it.key());
        // Order counts here too: the list follows the order in which the keys are put in the row.
        QCOMPARE(cles,
            (QStringList{"id", "organisation_id", "question", "pour", "contre", "abstention", "majorite", "resultat",
                "date_decision", "note", "remplace"}));
        QCOMPARE(l["remplace"], Json("d-ancienne"));
        QCOMPARE(l["date_decision"], Json("2026-03-05"));
        QCOMPARE(l["note"], Json("Urgent"));
        // The replaced decision has a number, and it must not slip into the new row.
        QVERIFY(!l.contains("numero"));
        // Only the question and one count are given. The optional keys are then left out of the
        // row, not set to null or to an empty string.
        decisions::Saisie nue{.question = "Achat", .pour = "1"};
        const Json n = decisions::ligneDecision("o1", nue, QDate(2026, 3, 5), "d-3").ligne;
        QVERIFY(!n.contains("note") && !n.contains("remplace"));
    }

    void carteEtRegistre()
    {
        // The decisions go in newest first, 3 to 1; the register below has them oldest first, 1 to
        // 3.
        const Json liste = Json::array(
            {Json{{"id", "d3"}, {"numero", 3}, {"question", "Trois"}, {"pour", 1}, {"contre", 0}, {"abstention", 0},
                 {"resultat", "reportee"}, {"date_decision", "2026-03-05"}, {"remplace", "d2"}, {"note", "Plus tard"}},
                Json{{"id", "d2"}, {"numero", 2}, {"question", "Deux"}, {"pour", 4}, {"contre", 4}, {"abstention", 1},
                    {"resultat", "rejetee"}, {"date_decision", "2026-02-05"}},
                Json{{"id", "d1"}, {"numero", 1}, {"question", "Un"}, {"pour", 5}, {"contre", 0}, {"abstention", 0},
                    {"resultat", "adoptee"}, {"date_decision", "2026-01-05"}}});
        // The date, result and votes share one line; the replacement notice and the note each add
        // a line of their own, only when present.
        QCOMPARE(decisions::sousTitreCarte(liste[0]),
            QStringLiteral(
                "05/03/2026 · Reportée · pour 1, contre 0, abstention 0\nRemplace une décision précédente\nPlus tard"));
        // An unknown result has an empty label, so the subtitle has to drop the separator along
        // with it.
        QCOMPARE(decisions::libelleResultat("x"), QString());
        // A row without a known result: no empty place in its subtitle.
        for (const Json &resultat : {Json("x"), Json(nullptr)}) {
            // A copy is changed, since liste is const and the register is built from it
            // afterwards.
            Json sans = liste[1];
            sans["resultat"] = resultat;
            QCOMPARE(decisions::sousTitreCarte(sans), QStringLiteral("05/02/2026 · pour 4, contre 4, abstention 1"));
        }
        const DocNuvra d = decisions::registre(Json{{"nom", "AVEC Umoja"}}, liste, QDate(2026, 3, 6));
        QCOMPARE(d.titre, QStringLiteral("Registre des décisions"));
        QCOMPARE(d.sousTitre, QStringLiteral("Au 06/03/2026"));
        QVERIFY(d.avecExcel && !d.estRecu && !d.lienVerification);
        // The title loses its accents in the file name, while the organisation's name is kept.
        // Only the start is compared; the name goes on after the last dash.
        QVERIFY(d.fichier.startsWith(QStringLiteral("REGISTRE DES DECISIONS - AVEC Umoja - ")));
        QCOMPARE(d.blocs.size(), 2);
        QCOMPARE(d.blocs[0].rangees.size(), 3);
        // The oldest decision is the first row, and its votes read for / against / abstention.
        QCOMPARE(d.blocs[0].rangees[0], (QStringList{"1", "05/01/2026", "Un", "5 / 0 / 0", "Adoptée"}));
        // In the table the replacement is told in brackets after the question, in the third
        // column, not on a separate line as on the card.
        QCOMPARE(d.blocs[0].rangees[2][2], QStringLiteral("Trois (remplace une décision précédente)"));
        // One full stop, and the connection named only when it failed.
        QCOMPARE(decisions::echecEnregistrement(std::make_exception_ptr(ErreurDelai(QStringLiteral("hors ligne")))),
            QStringLiteral("Enregistrement impossible : Pas de connexion Internet pour le moment. Réessaie quand le "
                           "réseau est revenu. Il faut une connexion Internet."));
        // A refusal's own text already ends with a full stop, so none is added, and the sentence
        // about the connection stays away. make_exception_ptr passes the error without a throw and
        // catch in the test.
        QCOMPARE(decisions::echecEnregistrement(
                     std::make_exception_ptr(Refus(QStringLiteral("Texte trop long : 500 caractères au plus.")))),
            QStringLiteral("Enregistrement impossible : Texte trop long : 500 caractères au plus."));
    }
};

} // namespace tst_dec

using tst_dec::TestDecisions;

QTEST_GUILESS_MAIN(TestDecisions)
#include "tst_decisions.moc"
