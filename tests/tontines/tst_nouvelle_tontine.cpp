// What the new-cycle form decides: its checks in order, the hands and their
// positions, the copy of a previous cycle, the prefill of a launched cycle,
// and whether the settings call follows the creation.

#include "support/environnement.h"
#include "tontines/nouvelle_tontine.h"

#include <QtTest>

using tontine::FormulaireTontine;

namespace {

// The numbering runs on from the active members to the inactive ones, so no two share a numero.
// The id serves as the name too.
Json membres(const QStringList &actifs, const QStringList &inactifs = {})
{
    Json r = Json::array();
    int n = 1;
    for (const QString &m : actifs)
        r.push_back(Json{{"id", u8(m)}, {"numero", n++}, {"nom_complet", u8(m)}, {"actif", true}});
    for (const QString &m : inactifs)
        r.push_back(Json{{"id", u8(m)}, {"numero", n++}, {"nom_complet", u8(m)}, {"actif", false}});
    return r;
}

// Order and repeats are kept on purpose, since each entry is a hand and its place may be its tour.
Json listeJson(const QStringList &l)
{
    Json r = Json::array();
    for (const QString &x : l)
        r.push_back(u8(x));
    return r;
}

} // namespace

// The tests fill a FormulaireTontine by hand and pass it to the functions, without any window;
// each starts from a fresh form whose untouched fields keep their defaults.
class TestNouvelleTontine : public QObject
{
    Q_OBJECT
private slots:
    void verifications_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QStringList>("participants");
        QTest::addColumn<QString>("message");
        const QStringList deux{"A", "B"};
        // The amount and the participants are wrong as well, so this row proves that the name is
        // checked first. Its spaces are trimmed before counting, which leaves one character.
        QTest::newRow("nom d'un caractère") << " X "
                                            << "abc" << QStringList{} << "Donne un nom à la tontine.";
        // 0 is readable but is no contribution, so it gets the same message as an empty field.
        QTest::newRow("montant 0") << "Likelemba"
                                   << "0" << deux << "Indique la cotisation par tour.";
        QTest::newRow("montant vide") << "Likelemba"
                                      << "" << deux << "Indique la cotisation par tour.";
        // What is no amount is refused naming the field, never read as 0 or 5.
        const QString lettres =
            QStringLiteral("Cotisation par tour : indique un montant en chiffres (par exemple 1 500,50).");
        // The typed sign is U+2212, which must be read as a minus and not as a stray character.
        QTest::newRow("montant négatif") << "Likelemba"
                                         << "−5" << deux << "Cotisation par tour : indique un montant positif.";
        QTest::newRow("montant illisible") << "Likelemba"
                                           << "abc" << deux << lettres;
        QTest::newRow("montant 5OOO") << "Likelemba"
                                      << "5OOO" << deux << lettres;
        // The dot could mark decimals or thousands, giving 5 or 5000; the form asks for a clear
        // writing instead of picking one.
        QTest::newRow("montant 5.000") << "Likelemba"
                                       << "5.000" << deux
                                       << "« 5.000 » peut se lire 5 ou 5000 : écris le montant sans séparateur de "
                                          "milliers (5000), les décimales après une virgule.";
        // The minimum counts distinct members: three hands of A are still one member.
        QTest::newRow("un membre, 3 mains")
            << "Likelemba"
            << "1 500,50" << QStringList{"A", "A", "A"} << "Choisis au moins 2 membres.";
        // An empty message stands for a form that passes all the checks.
        QTest::newRow("valide") << "Likelemba"
                                << "1 500,50" << deux << "";
        QTest::newRow("trop précis") << "Likelemba"
                                     << "1 500,505" << deux << "Montant trop précis : en CDF, 2 décimales au plus.";
        // The amount would be fine in CDF; the test body recognises this row by its name and
        // switches the currency to XAF, which has no decimals.
        QTest::newRow("trop précis sans décimales")
            << "Likelemba"
            << "1 500,5" << deux << "Montant trop précis : en XAF, pas de décimales.";
        // The expected text comes from the Montant helper, so this row checks that the form passes
        // that message on, not its wording.
        QTest::newRow("trop grand") << "Likelemba"
                                    << "1e30" << deux << Montant::texteTropGrand(QStringLiteral("CDF"), 2);
    }
    void verifications()
    {
        QFETCH(QString, nom);
        QFETCH(QString, montant);
        QFETCH(QStringList, participants);
        QFETCH(QString, message);
        FormulaireTontine f;
        f.nom = nom;
        f.montant = montant;
        f.participants = participants;
        f.devise = QStringLiteral("CDF");
        // The allowed decimals are looked up by currency code, so the form needs an entry for the
        // currency it uses.
        f.decimalesDevises = {{QStringLiteral("CDF"), 2}, {QStringLiteral("XAF"), 0}};
        // QByteArray makes this a comparison of contents, not of pointers. The text must stay
        // identical to the row's name: otherwise the row would run in CDF, pass the checks and
        // miss its expected message.
        if (QByteArray(QTest::currentDataTag()) == "trop précis sans décimales")
            f.devise = QStringLiteral("XAF");
        QCOMPARE(tontine::verifierFormulaire(f).value_or(QString()), message);
        // The penalty and the fee are read the same way, empty being none.
        for (const char *champ : {"penalite", "frais"}) {
            // For these two an empty field is accepted, where the contribution refuses it.
            QCOMPARE(tontine::lectureMontant(f, champ, QString()), QString());
            // Only the part common to both fields is compared, because the start of the message
            // depends on the field.
            QVERIFY(tontine::lectureMontant(f, champ, QStringLiteral("5OOO")).contains(u"en chiffres"));
            QVERIFY(tontine::lectureMontant(f, champ, QStringLiteral("−5")).endsWith(u"montant positif."));
        }
        // The parameters are checked for the accepted form alone, where "1 500,50" must be sent as
        // the number 1500.5.
        if (message.isEmpty())
            QCOMPARE(tontine::parametresCreation(QStringLiteral("o1"), f)["p_montant"].get<double>(), 1500.5);
    }

    // Hands in fixed order: positions follow the order of adding.
    void mains()
    {
        FormulaireTontine f;
        f.cocher("A", true);
        f.cocher("B", true);
        // plus adds the new hand at the end of the list, not beside the member's first one; the
        // list becomes A, B, B and then A, B, B, A.
        f.plus("B");
        f.plus("A");
        QCOMPARE(f.participants, (QStringList{"A", "B", "B", "A"}));
        QCOMPARE(f.sousTitre("A"), QStringLiteral("Tour(s) n° 1, 4"));
        QCOMPARE(f.sousTitre("B"), QStringLiteral("Tour(s) n° 2, 3"));
        // The members are the distinct ids, here 2, and the hands are the entries, here 4; each
        // hand makes one tour.
        QCOMPARE(f.resume(), QStringLiteral("Participants : 2 membres, 4 mains (donc 4 tours)"));
        f.moins("A");
        // moins takes away the last hand, the one at position 4, so A keeps tour 1 and B's
        // positions do not shift.
        QCOMPARE(f.participants, (QStringList{"A", "B", "B"}));
        f.modeOrdre = QStringLiteral("tirage");
        // With a draw the place in the list says nothing about the tour, so the hands are counted
        // instead of numbered.
        QCOMPARE(f.sousTitre("B"), QStringLiteral("2 mains"));
        QCOMPARE(f.sousTitre("A"), QStringLiteral("1 main"));
        // A member without a hand gets no subtitle.
        QCOMPARE(f.sousTitre("C"), QString());

        // Unticking a 3-hand member removes all three; the others close up.
        f.participants = {"A", "C", "B", "C", "C"};
        // C stands at positions 2, 4 and 5; once they are removed, B moves from 3 to 2.
        f.cocher("C", false);
        QCOMPARE(f.participants, (QStringList{"A", "B"}));
        // Ticking twice keeps one hand.
        f.cocher("A", true);
        QCOMPARE(f.mains("A"), 1);

        // At most 5 hands; the fifth goes at the end.
        f.participants = {"A", "B", "A", "A", "A"};
        // A has four hands among the five entries, so this one is its fifth and last allowed.
        f.plus("A");
        QCOMPARE(f.participants, (QStringList{"A", "B", "A", "A", "A", "A"}));
        // A sixth hand is refused silently: the count stays at kMainsMax.
        f.plus("A");
        QCOMPARE(f.mains("A"), tontine::kMainsMax);
    }

    void preremplissage_data()
    {
        QTest::addColumn<bool>("suivant");
        QTest::addColumn<QStringList>("precedent");
        QTest::addColumn<QStringList>("actifs");
        QTest::addColumn<QStringList>("inactifs");
        QTest::addColumn<QStringList>("attendu");
        // With no earlier cycle to copy, all the active members are taken, one hand each.
        QTest::newRow("premier cycle") << true << QStringList{} << QStringList{"A", "B", "C"} << QStringList{}
                                       << QStringList{"A", "B", "C"};
        // Without the suivant flag the list stays empty, even though an earlier cycle is given.
        QTest::newRow("depuis la liste") << false << QStringList{"A", "B"} << QStringList{"A", "B", "C"}
                                         << QStringList{} << QStringList{};
        // C is inactive and drops out, A keeps both hands, and D, active but absent from the
        // earlier cycle, is not added.
        QTest::newRow("C devenu inactif") << true << QStringList{"A", "A", "B", "C"} << QStringList{"A", "B", "D"}
                                          << QStringList{"C"} << QStringList{"A", "A", "B"};
        // When filtering the earlier cycle leaves nobody, the active members are taken instead, in
        // their own order.
        QTest::newRow("plus personne du cycle") << true << QStringList{"A", "B", "C"} << QStringList{"E", "D"}
                                                << QStringList{"A", "B", "C"} << QStringList{"E", "D"};
    }
    void preremplissage()
    {
        QFETCH(bool, suivant);
        QFETCH(QStringList, precedent);
        QFETCH(QStringList, actifs);
        QFETCH(QStringList, inactifs);
        QFETCH(QStringList, attendu);
        const Json actifsJson = tontine::membresActifs(membres(actifs, inactifs));
        // Stays empty for a first cycle, which is not the same as a previous cycle without
        // participants.
        std::optional<Json> p;
        if (!precedent.isEmpty())
            p = Json{{"id", "t0"}, {"participants", listeJson(precedent)}};
        FormulaireTontine f;
        tontine::preremplir(f, suivant, p, actifsJson);
        QCOMPARE(f.participants, attendu);
        // Considered once only.
        f.participants.clear();
        // The form itself remembers that it was prefilled, so a list emptied afterwards is not
        // filled again by a second call.
        tontine::preremplir(f, suivant, p, actifsJson);
        QVERIFY(f.participants.isEmpty());
    }

    // The copy of a previous cycle: never its start date; fee and penalty
    // only above 0; unknown codes keep the defaults.
    void copieDuPrecedent()
    {
        const QDate aujourdhui(2026, 12, 13);
        const Json org{{"id", "o1"}, {"devise_reference", "USD"}};
        // The values are chosen to differ from the defaults or to be refused: bimestrielle is a
        // frequency the form does not know, the fee is 0 and the regles have no cloture.
        Json precedent{{"id", "t0"}, {"montant", 5000}, {"devise_code", "EUR"}, {"frequence", "bimestrielle"},
            {"mode_ordre", "tirage"}, {"penalite_retard", 2.5}, {"frais", 0}, {"date_debut", "2025-01-01"},
            {"regles", {{"retard", "5 % par semaine"}, {"defaillance", "exclusion"}}}};
        FormulaireTontine f = tontine::formulaireInitial(org, QStringLiteral("Cycle 2"), precedent, aujourdhui);
        QCOMPARE(f.nom, QStringLiteral("Cycle 2"));
        QCOMPARE(f.montant, QStringLiteral("5 000,00"));
        // The previous cycle's currency wins over the organisation's reference, which is USD here.
        QCOMPARE(f.devise, QStringLiteral("EUR"));
        // The unknown frequency falls back to the default, while the known mode tirage is copied.
        QCOMPARE(f.frequence, QStringLiteral("mensuelle"));
        QCOMPARE(f.modeOrdre, QStringLiteral("tirage"));
        QCOMPARE(f.penalite, QStringLiteral("2,50"));
        // A fee of 0 leaves the field empty instead of showing a zero, whereas the penalty of 2.5
        // is written out.
        QCOMPARE(f.frais, QString());
        QCOMPARE(f.retard, QStringLiteral("5 % par semaine"));
        QCOMPARE(f.cloture, QString());
        // The start is the day passed in, not the 2025 date of the previous cycle.
        QCOMPARE(f.dateDebut, aujourdhui);

        // Rules that are not an object must read as empty and not break the copy; the rest of the
        // previous cycle is unchanged.
        precedent["regles"] = "pas une carte";
        f = tontine::formulaireInitial(Json{{"id", "o1"}}, std::nullopt, precedent, aujourdhui);
        QCOMPARE(f.retard, QString());
        QCOMPARE(f.nom, QString());
        // CDF is the last resort, when neither a previous cycle nor the organisation gives a
        // currency.
        QCOMPARE(tontine::formulaireInitial(Json{{"id", "o1"}}, std::nullopt, std::nullopt, aujourdhui).devise,
            QStringLiteral("CDF"));
    }

    // The settings call follows only with an id and a fee or a rule.
    void appels_data()
    {
        QTest::addColumn<Json>("reponse");
        QTest::addColumn<QString>("frais");
        QTest::addColumn<QString>("retard");
        QTest::addColumn<bool>("suit");
        // A zero fee and a rule made of spaces both count as nothing to set.
        QTest::newRow("frais 0, règles vides") << Json("t9") << "0"
                                               << "  " << false;
        // Text that does not read as an amount counts as no fee, so alone it does not trigger the
        // call.
        QTest::newRow("frais illisibles") << Json("t9") << "abc"
                                          << "" << false;
        QTest::newRow("frais") << Json("t9") << "500"
                               << "" << true;
        // The creation may answer with the bare id, as above, or with an object holding it; idCree
        // accepts both.
        QTest::newRow("règle") << Json{{"id", "t9"}} << ""
                               << "5 %" << true;
        // Fee and rule are both present, but without an id there is no cycle to apply them to.
        QTest::newRow("sans id") << Json() << "500"
                                 << "5 %" << false;
    }
    void appels()
    {
        QFETCH(Json, reponse);
        QFETCH(QString, frais);
        QFETCH(QString, retard);
        QFETCH(bool, suit);
        FormulaireTontine f;
        f.frais = frais;
        f.retard = retard;
        const auto p = tontine::parametresParametrage(tontine::idCree(reponse), f);
        QCOMPARE(p.has_value(), suit);
        // Rows that expect no call stop here, as there are no parameters to read.
        if (p) {
            QCOMPARE(json::texte(*p, "p_tontine"), QStringLiteral("t9"));
            QCOMPARE(json::texte((*p)["p_regles"], "retard"), retard.trimmed());
            // Setting one rule sends the others too, empty, so the key is there even though the
            // form has no closing rule.
            QVERIFY((*p)["p_regles"].contains("cloture"));
        }
    }

    void parametresDeCreation()
    {
        FormulaireTontine f;
        f.nom = QStringLiteral("  Likelemba  ");
        f.montant = QStringLiteral("1 000");
        f.devise = QStringLiteral("USD");
        f.participants = {"A", "B", "A"};
        f.dateDebut = QDate(2026, 3, 1);
        // A penalty that does not read is sent as 0 by the builder, which refuses nothing itself;
        // lectureMontant is where such a text gets its message.
        f.penalite = QStringLiteral("x");
        const Json p = tontine::parametresCreation(QStringLiteral("o1"), f);
        QCOMPARE(json::texte(p, "p_nom"), QStringLiteral("Likelemba"));
        // Both hands of A are sent at their places, since in a fixed order the place is the tour.
        QCOMPARE(p["p_participants"], listeJson({"A", "B", "A"}));
        QCOMPARE(json::texte(p, "p_date_debut"), QStringLiteral("2026-03-01"));
        QCOMPARE(p["p_penalite"].get<double>(), 0.0);
        // The form was given neither frequency nor mode, so these two lines pin its defaults:
        // mensuelle and fixe.
        QCOMPARE(json::texte(p, "p_frequence"), QStringLiteral("mensuelle"));
        QCOMPARE(json::texte(p, "p_mode"), QStringLiteral("fixe"));
    }
};

// Generates a main around QCoreApplication that runs the slots of the class; the moc include below
// supplies the meta-object they are found through.
QTEST_GUILESS_MAIN(TestNouvelleTontine)
#include "tst_nouvelle_tontine.moc"
