// The schedule editor's decisions without a screen: which choices it
// offers, what a choice does to the other settings, the hand edits of a
// line (spread, typed amounts, typed totals) and the summary it draws.
#include "credits/editeur_echeancier_modele.h"

#include <QtTest>

namespace {

// Builds the loan that the tests edit. With no decimals one unit is one franc, so 100000 reads as
// 100 000 CDF. The three flags are all on, so each optional part of the editor is offered unless a
// test turns one off.
editeur_ech::Hote hote(qint64 capital = 100000)
{
    editeur_ech::Hote h;
    h.capital = capital;
    h.decimales = 0;
    h.devise = QStringLiteral("CDF");
    h.tauxPeriode = 2;
    // The grant day bounds the schedule: the first day a line may take is the day after, 16
    // January, as dateDUneLigne checks.
    h.octroi = QDate(2025, 1, 15);
    h.interetsSeuls = true;
    h.classiquePermis = true;
    h.avecFrais = true;
    return h;
}

// Sets only the choices and leaves the lines empty. The lines appear once vue has run on the
// settings, which is why the tests call vue before they edit or compare r.lignes.
ReglageEch reglage(const QString &mode, int n, const QString &methode = QStringLiteral("fixe"))
{
    ReglageEch r;
    r.mode = mode;
    r.methode = methode;
    r.n = n;
    r.premiere = QDate(2025, 2, 15);
    return r;
}

// Keeps the order of the choices, so comparing the result with a list checks the order of the
// chips as well as their presence.
QStringList codes(const QList<editeur_ech::Choix> &c)
{
    QStringList r;
    for (const auto &x : c)
        r << x.code;
    return r;
}

// Takes the capital of the lines from index depuis on; passing 1 leaves out the first line, the
// one typed by hand, and shows only what a spread wrote after it.
QList<qint64> capitaux(const ReglageEch &r, int depuis = 0)
{
    QList<qint64> c;
    for (qsizetype i = depuis; i < r.lignes.size(); ++i)
        c << r.lignes[i].capital;
    return c;
}

// Looks for a fragment in any summary line, so a test can name one sentence without fixing its
// rank or the rest of the summary.
bool sommaireContient(const editeur_ech::VueEditeur &v, const QString &texte)
{
    for (const auto &l : v.sommaire)
        if (l.texte.contains(texte))
            return true;
    return false;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data first fills the
// table of rows for the slot of the same name. Each test builds its own settings and host, so no
// state passes from one to the next.
class TestEditeurEcheancierModele : public QObject
{
    Q_OBJECT
private slots:
    void modesOfferts_data()
    {
        QTest::addColumn<bool>("classiquePermis");
        QTest::addColumn<bool>("interetsSeuls");
        QTest::addColumn<QStringList>("attendus");
        // These five modes are offered whatever the host allows. The two flags only add classique
        // in front and interets_seuls at the end, which gives the four combinations below.
        const QStringList milieu{"constant", "degressif", "degressif_marque", "montants", "personnalise"};
        QTest::newRow("tout") << true << true << (QStringList{"classique"} + milieu + QStringList{"interets_seuls"});
        QTest::newRow("sans échéance unique") << false << true << (milieu + QStringList{"interets_seuls"});
        QTest::newRow("sans intérêts seuls") << true << false << (QStringList{"classique"} + milieu);
        QTest::newRow("page de modification") << false << false << milieu;
    }
    void modesOfferts()
    {
        QFETCH(bool, classiquePermis);
        QFETCH(bool, interetsSeuls);
        QFETCH(QStringList, attendus);
        editeur_ech::Hote h = hote();
        h.classiquePermis = classiquePermis;
        h.interetsSeuls = interetsSeuls;
        ReglageEch r = reglage(QStringLiteral("constant"), 6);
        QCOMPARE(codes(editeur_ech::vue(r, h).modes), attendus);
    }

    void choixDuMode_data()
    {
        QTest::addColumn<QString>("methodeAvant");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("methodeApres");
        QTest::addColumn<bool>("manuelOffert");
        // A typed amount per line leaves no room for interest typed by hand, so leaving manuel for
        // montants falls back to degressif, and manuel is no longer among the methods.
        QTest::newRow("montants depuis manuel") << "manuel"
                                                << "montants"
                                                << "degressif" << false;
        // With interets_seuls a declining method is replaced by fixe, while the next row shows
        // that aucun is compatible and stays as it was.
        QTest::newRow("intérêts seuls depuis dégressif") << "degressif"
                                                         << "interets_seuls"
                                                         << "fixe" << true;
        QTest::newRow("intérêts seuls garde aucun") << "aucun"
                                                    << "interets_seuls"
                                                    << "aucun" << true;
        QTest::newRow("constant garde manuel") << "manuel"
                                               << "constant"
                                               << "manuel" << true;
        QTest::newRow("dégressif marqué") << "fixe"
                                          << "degressif_marque"
                                          << "degressif" << false;
    }
    void choixDuMode()
    {
        QFETCH(QString, methodeAvant);
        QFETCH(QString, mode);
        QFETCH(QString, methodeApres);
        QFETCH(bool, manuelOffert);
        // Starts from a mode that no row chooses and with the hand-edit mark set, so the test sees
        // both a real change of mode and the mark being cleared by it.
        ReglageEch r = reglage(QStringLiteral("personnalise"), 4, methodeAvant);
        r.modifie = true;
        editeur_ech::choisirMode(r, mode);
        QCOMPARE(r.methode, methodeApres);
        QVERIFY(!r.modifie);
        // The offered methods are read from a view built after the choice; choisirMode changes the
        // settings only.
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QCOMPARE(codes(v.methodes).contains(QStringLiteral("manuel")), manuelOffert);
        if (mode.startsWith(QLatin1String("degressif")))
            QVERIFY(v.interetsTexte.startsWith(QStringLiteral("Calculés sur le capital restant dû")));
    }

    void compteurs()
    {
        // One line is the lower end of the counter: it can go up but not down. The deferment
        // stepper is still shown, but its maximum is 0 because at least one line has to repay
        // capital, so neither of its buttons works.
        ReglageEch r = reglage(QStringLiteral("constant"), 1);
        editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QVERIFY(!v.nombre.moins());
        QVERIFY(v.nombre.plus());
        // The stepper is optional, and QVERIFY leaves the test when it is absent, so the
        // dereferences below are reached only with a value.
        QVERIFY(v.differe);
        QCOMPARE(v.differe->max, 0);
        QVERIFY(!v.differe->plus() && !v.differe->moins());
        // 360 is the upper end. The view is a picture of the settings at one moment, so it has to
        // be built again after choisirNombre before its buttons and the new lines can be checked.
        editeur_ech::choisirNombre(r, 360);
        v = editeur_ech::vue(r, hote());
        QVERIFY(v.nombre.moins());
        QVERIFY(!v.nombre.plus());
        QCOMPARE(r.lignes.size(), 360);
        // No deferment stepper where it does not apply.
        ReglageEch p = reglage(QStringLiteral("personnalise"), 3);
        QVERIFY(!editeur_ech::vue(p, hote()).differe);
    }

    void differeSuitLeNombre()
    {
        // The deferment may reach n - 1 at most. From 6 lines with 4 deferred, going to 5 keeps 4,
        // since 4 is still the maximum; going to 4 cuts it to 3.
        ReglageEch r = reglage(QStringLiteral("constant"), 6);
        r.differe = 4;
        editeur_ech::choisirNombre(r, 5);
        QCOMPARE(r.differe, 4);
        editeur_ech::choisirNombre(r, 4);
        QCOMPARE(r.differe, 3);
        // Steps down one line at a time as the minus button would: 3 lines leave 2 deferred, 2
        // leave 1, and 1 leaves 0.
        for (int n = 3; n >= 1; --n)
            editeur_ech::choisirNombre(r, n);
        QCOMPARE(r.differe, 0);
        QCOMPARE(r.n, 1);
    }

    void pucheChoisieRefaitLesLignes()
    {
        ReglageEch r = reglage(QStringLiteral("personnalise"), 4);
        // This first view generates the lines; the copy taken next is what the test expects to
        // find again once the hand edit is dropped.
        editeur_ech::vue(r, hote());
        const QList<LigneEch> generees = r.lignes;
        QVERIFY(editeur_ech::saisirMontant(r, hote(), 0, false, QStringLiteral("40 000")));
        QVERIFY(r.modifie);
        // The view is drawn again while modifie is true, and must keep the typed 40 000 instead of
        // generating the lines afresh. The same mark makes the Recalculer action appear.
        editeur_ech::vue(r, hote());
        QCOMPARE(r.lignes[0].capital, 40000);
        QCOMPARE(editeur_ech::vue(r, hote()).recalculer, QStringLiteral("Recalculer"));
        // Choosing the mode already in force is not ignored: it clears modifie, so the next view
        // rebuilds the lines and they equal the first ones, with nothing left to recalculate.
        editeur_ech::choisirMode(r, QStringLiteral("personnalise")); // the chip already selected
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QCOMPARE(r.lignes, generees);
        QVERIFY(v.recalculer.isEmpty());
    }

    void frais_data()
    {
        // Columns: the text typed, the fee it must count in units, and whether the choice of when
        // the fee is paid is shown, which happens only for a fee above 0.
        QTest::addColumn<QString>("texte");
        QTest::addColumn<qint64>("frais");
        QTest::addColumn<bool>("puces");
        QTest::newRow("lettres") << "abc" << qint64(0) << false;
        QTest::newRow("vide") << "" << qint64(0) << false;
        QTest::newRow("négatif") << "-500" << qint64(0) << false;
        QTest::newRow("groupé") << "5 000" << qint64(5000) << true;
        // The fee the lines count is the one the field's check reads: finer
        // than the currency it is refused, so it counts 0 like any other
        // text that does not read, never a rounded 3.
        QTest::newRow("virgule") << "2,5" << qint64(0) << false;
        QTest::newRow("espace fine") << "5\u202F000" << qint64(5000) << true;
        QTest::newRow("espace hors milliers") << "50 00" << qint64(0) << false;
    }
    void frais()
    {
        QFETCH(QString, texte);
        QFETCH(qint64, frais);
        QFETCH(bool, puces);
        ReglageEch r = reglage(QStringLiteral("constant"), 4);
        // A fee is already set, so a text that does not read must bring it back to 0; were the old
        // value merely left in place, the rows expecting 0 would fail on 1000.
        r.frais = 1000;
        editeur_ech::saisirFrais(r, texte, 0);
        QCOMPARE(r.frais, frais);
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QCOMPARE(!v.fraisQuand.isEmpty(), puces);
        QCOMPARE(v.libelleFrais, QStringLiteral("Frais de dossier (CDF, facultatif)"));
        // A fee of 0 is shown as an empty field, not as a zero.
        QCOMPARE(editeur_ech::texteFrais(r, 0).isEmpty(), frais == 0);
        // What the field says when left: a text that is no amount of the
        // currency is refused naming it (the grant stops on it).
        QCOMPARE(editeur_ech::lectureFrais(texte, 0).isEmpty(), frais > 0 || texte.isEmpty());
        // Near misses of a number: the letter O in place of zeros, a dot as thousands separator,
        // and the typographic minus sign instead of the hyphen. Each gets a sentence that starts
        // with the name of the field.
        for (const QString &t : {QStringLiteral("5OOO"), QStringLiteral("5.000"), QStringLiteral("−5")})
            QVERIFY(editeur_ech::lectureFrais(t, 0).startsWith(u"Frais de dossier : "));
    }

    void uneSeuleLigne_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("personnalisé") << "personnalise";
        QTest::newRow("dégressif") << "degressif";
        QTest::newRow("montants") << "montants";
    }
    // With one line there is no line after it to spread over and no earlier line to compare with,
    // so neither the spread hint nor a remark on declining amounts may appear.
    void uneSeuleLigne()
    {
        QFETCH(QString, mode);
        ReglageEch r = reglage(mode, 1);
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QCOMPARE(r.lignes.size(), 1);
        QVERIFY(v.aideAppuiLong.isEmpty());
        QVERIFY(!sommaireContient(v, QStringLiteral("Dégressif :")));
        QVERIFY(!sommaireContient(v, QStringLiteral("plus élevée que la précédente")));
        // The same mode with two lines is the counterpart: the spread hint comes back only for
        // personnalise, and the declining remark only for the other two modes. Without it the
        // checks above would also pass if the sentences were never written.
        ReglageEch deux = reglage(mode, 2);
        const editeur_ech::VueEditeur v2 = editeur_ech::vue(deux, hote());
        QCOMPARE(!v2.aideAppuiLong.isEmpty(), mode == u"personnalise");
        QCOMPARE(sommaireContient(v2, QStringLiteral("✓ Dégressif")), mode != u"personnalise");
    }

    void repartir_data()
    {
        QTest::addColumn<qint64>("capital");
        QTest::addColumn<QString>("saisi");
        QTest::addColumn<QList<qint64>>("suivants");
        QTest::addColumn<qint64>("restantApres1");
        // 100000 - 40000 leaves 60000, which three lines share as 20000 each.
        QTest::newRow("juste") << qint64(100000) << "40000" << QList<qint64>{20000, 20000, 20000} << qint64(60000);
        // 60001 over three lines gives 20000 each and 1 over; the last line takes that unit, so
        // the capital still adds up exactly.
        QTest::newRow("reste sur la dernière")
            << qint64(100001) << "40000" << QList<qint64>{20000, 20000, 20001} << qint64(60001);
        // Typing more than the capital is accepted. The lines after it get 0 rather than a
        // negative amount, and the remaining capital shown is 100000 - 120000 = -20000.
        QTest::newRow("au-delà du capital") << qint64(100000) << "120000" << QList<qint64>{0, 0, 0} << qint64(-20000);
    }
    void repartir()
    {
        QFETCH(qint64, capital);
        QFETCH(QString, saisi);
        QFETCH(QList<qint64>, suivants);
        QFETCH(qint64, restantApres1);
        const editeur_ech::Hote h = hote(capital);
        ReglageEch r = reglage(QStringLiteral("personnalise"), 4);
        editeur_ech::vue(r, h);
        QVERIFY(editeur_ech::saisirMontant(r, h, 0, false, saisi));
        QVERIFY(editeur_ech::repartirApres(r, h, 0));
        QVERIFY(r.modifie);
        QCOMPARE(capitaux(r, 1), suivants);
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, h);
        // Column 6 holds the capital still due after the line. It is the cell that carries the
        // spread gesture, and it turns to the loss tint when the amount is below 0.
        const editeur_ech::Cellule &restant = v.tableau[0][6];
        QCOMPARE(restant.texte, editeur_ech::montant(restantApres1, 0));
        QCOMPARE(restant.teinte, restantApres1 < 0 ? editeur_ech::Teinte::perte : editeur_ech::Teinte::grise);
        QCOMPARE(restant.geste, editeur_ech::Geste::repartir);
        // In the row beyond the capital, the lines add up to 120000 + 0 + 0 + 0, so the view names
        // that sum as an error; the other two rows add up to the capital and give none.
        if (restantApres1 < 0)
            QVERIFY(v.erreur.startsWith(QStringLiteral("La somme du capital des échéances (120 000)")));
        else
            QVERIFY(v.erreur.isEmpty());
        // After the last line there is nothing to spread.
        const QList<LigneEch> avant = r.lignes;
        // Index 3 is the last of four lines. The call answers false and leaves the lines as they
        // were.
        QVERIFY(!editeur_ech::repartirApres(r, h, 3));
        QCOMPARE(r.lignes, avant);
    }

    // A line's dialog reads through the one reading of a money field, in
    // the loan's currency and decimals: a refused text changes nothing and
    // gets the field kit's sentence; a taken one is put on the line as read,
    // never rounded (a reader with rounding saved "12,345" as 12,35).
    void chiffreSaisi_data()
    {
        QTest::addColumn<int>("decimales");
        QTest::addColumn<int>("chiffre");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<qint64>("unites"); // -1: refused
        QTest::addColumn<QString>("refus"); // the sentence, or its start
        // The kind of figure travels through the table as an int and is turned back into a Chiffre
        // in the test.
        const int capital = int(editeur_ech::Chiffre::capital), interet = int(editeur_ech::Chiffre::interet),
                  total = int(editeur_ech::Chiffre::total);
        QTest::newRow("capital groupé") << 0 << capital << "40 000" << qint64(40000) << "";
        // Amounts are kept in the smallest unit of the currency: with two decimals, 12,34 is 1234
        // units, while with none 40 000 is 40000.
        QTest::newRow("intérêt à deux décimales") << 2 << interet << "12,34" << qint64(1234) << "";
        QTest::newRow("intérêt nul") << 0 << interet << "0" << qint64(0) << "";
        QTest::newRow("total") << 0 << total << "60000" << qint64(60000) << "";
        QTest::newRow("trop précis, jamais arrondi")
            << 2 << interet << "12,345" << qint64(-1) << "Montant trop précis : en CDF, 2 décimales au plus.";
        QTest::newRow("décimales sans en avoir")
            << 0 << capital << "1,5" << qint64(-1) << "Montant trop précis : en CDF, pas de décimales.";
        QTest::newRow("lettres") << 0 << total << "abc" << qint64(-1)
                                 << "Indique un montant en chiffres (par exemple 1 500,50).";
        QTest::newRow("négatif") << 0 << interet << "-3" << qint64(-1) << "Indique un montant positif.";
        QTest::newRow("espace hors milliers") << 0 << capital << "1 5" << qint64(-1) << "« 1 5 » ne se lit pas";
        QTest::newRow("vide") << 0 << capital << "  " << qint64(-1) << "Indique le montant.";
    }
    void chiffreSaisi()
    {
        QFETCH(int, decimales);
        QFETCH(int, chiffre);
        QFETCH(QString, texte);
        QFETCH(qint64, unites);
        QFETCH(QString, refus);
        editeur_ech::Hote h = hote();
        h.decimales = decimales;
        const auto c = editeur_ech::Chiffre(chiffre);
        // A total is typed in montants, where the method aucun makes it equal to the capital.
        // Capital and interest are typed in personnalise with manuel, the setting in which
        // interest can be entered on a line.
        ReglageEch r = c == editeur_ech::Chiffre::total
            ? reglage(QStringLiteral("montants"), 3, QStringLiteral("aucun"))
            : reglage(QStringLiteral("personnalise"), 3, QStringLiteral("manuel"));
        editeur_ech::vue(r, h);
        const QList<LigneEch> avant = r.lignes;
        // The reading is taken apart from the edit, so the test can check that the sentence shown
        // by the dialog and the answer of the edit agree on the same text.
        const Montant::Champ lu = editeur_ech::lireChiffre(texte, h);
        const bool fait = c == editeur_ech::Chiffre::total
            ? editeur_ech::saisirTotal(r, h, 0, texte)
            : editeur_ech::saisirMontant(r, h, 0, c == editeur_ech::Chiffre::interet, texte);
        // For a refused text three things hold together: the sentence, the false answer and the
        // untouched lines. startsWith is used because one row gives only the start of its
        // sentence.
        if (unites < 0) {
            QVERIFY2(lu.refus.startsWith(refus), qPrintable(lu.refus));
            QVERIFY(!fait);
            QCOMPARE(r.lignes, avant);
            return;
        }
        QVERIFY2(lu.ok() && lu.montant, qPrintable(lu.refus));
        QCOMPARE(lu.montant->unites(), unites);
        QVERIFY(fait);
        const LigneEch &l = r.lignes[0];
        // A line has no field for its total, so it is checked as capital plus interest.
        QCOMPARE(c == editeur_ech::Chiffre::capital  ? l.capital
                : c == editeur_ech::Chiffre::interet ? l.interet
                                                     : l.capital + l.interet,
            unites);
        // The dialog opens again on what was put on the line.
        QCOMPARE(editeur_ech::lireChiffre(editeur_ech::texteChiffre(r, h, 0, c), h).montant->unites(), unites);
    }

    void interetManuelGarde()
    {
        ReglageEch r = reglage(QStringLiteral("personnalise"), 3, QStringLiteral("manuel"));
        editeur_ech::vue(r, hote());
        QVERIFY(editeur_ech::saisirMontant(r, hote(), 1, true, QStringLiteral("777")));
        QVERIFY(editeur_ech::saisirMontant(r, hote(), 0, false, QStringLiteral("50000")));
        QVERIFY(editeur_ech::repartirApres(r, hote(), 0));
        QCOMPARE(r.lignes[1].interet, 777);
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        // Column 3 is the interest; with manuel it can be edited and wears the action tint.
        QCOMPARE(v.tableau[1][3].geste, editeur_ech::Geste::interet);
        QCOMPARE(v.tableau[1][3].teinte, editeur_ech::Teinte::action);
        // Unreadable or negative input changes nothing.
        const QList<LigneEch> avant = r.lignes;
        QVERIFY(!editeur_ech::saisirMontant(r, hote(), 1, true, QStringLiteral("douze")));
        QVERIFY(!editeur_ech::saisirMontant(r, hote(), 1, true, QStringLiteral("-3")));
        // The text reads well, but the index lies beyond the three lines: the edit is refused
        // instead of reaching outside the list.
        QVERIFY(!editeur_ech::saisirMontant(r, hote(), 9, true, QStringLiteral("3")));
        QCOMPARE(r.lignes, avant);
    }

    void totauxSaisis()
    {
        // Runs with the hand-edit mark off and on, because a typed total must leave that mark as
        // it finds it.
        for (const bool modifie : {false, true}) {
            ReglageEch r = reglage(QStringLiteral("montants"), 3, QStringLiteral("aucun"));
            editeur_ech::vue(r, hote());
            r.modifie = modifie;
            QVERIFY(editeur_ech::saisirTotal(r, hote(), 0, QStringLiteral("60000")));
            QVERIFY(editeur_ech::saisirTotal(r, hote(), 1, QStringLiteral("60000")));
            QCOMPARE(r.modifie, modifie);
            // The mark is cleared so that the next view works the lines out from the typed totals;
            // with it set, lines are kept as they stand.
            r.modifie = false;
            const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
            // The last line takes what is left of the capital.
            QCOMPARE(capitaux(r), (QList<qint64>{60000, 40000, 0}));
            // The sentence compares the 0 obtained with the total last held for that line, which
            // is still in r.totaux, so the expected amount is read from there.
            const QString attendu =
                QStringLiteral("Les montants saisis ne tombent pas juste : la dernière échéance devient 0 CDF "
                               "(au lieu de %1 CDF) pour solder capital et intérêts.")
                    .arg(editeur_ech::montant(r.totaux->last(), 0));
            QVERIFY2(sommaireContient(v, attendu), qPrintable(v.sommaire.last().texte));
            // While totals are typed the action is named Proposition de départ, and recalculer
            // drops them, so the next lines start from the proposal again.
            QCOMPARE(v.recalculer, QStringLiteral("Proposition de départ"));
            QCOMPARE(v.tableau[0][5].geste, editeur_ech::Geste::total);
            editeur_ech::recalculer(r);
            QVERIFY(!r.totaux);
        }
    }

    void fraisRetenus()
    {
        // Without interest the sums show the fee alone. Held back at the grant, it lowers what is
        // handed over, 100 000 - 5 000 = 95 000, and the total to repay stays at 100 000.
        ReglageEch r = reglage(QStringLiteral("constant"), 2, QStringLiteral("aucun"));
        editeur_ech::saisirFrais(r, QStringLiteral("5000"), 0);
        editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QVERIFY(sommaireContient(v, QStringLiteral("Montant net remis : 95 000 CDF (frais retenus à la remise)")));
        QVERIFY(sommaireContient(v, QStringLiteral("Total à rembourser : 100 000 CDF")));
        QVERIFY(sommaireContient(v, QStringLiteral("Capital : 100 000 CDF · intérêts : 0 CDF · frais : 5 000 CDF")));
        // Paid with the first line instead, the fee leaves the amount handed over whole and joins
        // the repayments: 100 000 + 5 000 = 105 000. It stands in column 4 of the first line only.
        editeur_ech::choisirFraisQuand(r, QStringLiteral("premiere"));
        v = editeur_ech::vue(r, hote());
        QVERIFY(!sommaireContient(v, QStringLiteral("Montant net remis")));
        QVERIFY(sommaireContient(v, QStringLiteral("Total à rembourser : 105 000 CDF")));
        QCOMPARE(v.tableau[0][4].texte, QStringLiteral("5 000"));
        QVERIFY(v.tableau[1][4].texte.isEmpty());
    }

    void dateDUneLigne()
    {
        ReglageEch r = reglage(QStringLiteral("constant"), 3);
        editeur_ech::vue(r, hote());
        QCOMPARE(editeur_ech::premierJour(hote()), QDate(2025, 1, 16));
        QVERIFY(editeur_ech::choisirDate(r, 1, QDate(2025, 2, 10)));
        QVERIFY(r.modifie);
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QCOMPARE(r.lignes[1].date, QDate(2025, 2, 10));
        QCOMPARE(v.erreur, QStringLiteral("Échéance 2 : la date doit être après le 15/02/2025."));
    }
};

// Starts the tests on a core application, without any window system. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEditeurEcheancierModele)
#include "tst_editeur_echeancier_modele.moc"
