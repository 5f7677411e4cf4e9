// The schedule editor's decisions without a screen: which choices it
// offers, what a choice does to the other settings, the hand edits of a
// line (spread, typed amounts, typed totals) and the summary it draws.
#include "credits/editeur_echeancier_modele.h"

#include <QtTest>

namespace {

editeur_ech::Hote hote(qint64 capital = 100000)
{
    editeur_ech::Hote h;
    h.capital = capital;
    h.decimales = 0;
    h.devise = QStringLiteral("CDF");
    h.tauxPeriode = 2;
    h.octroi = QDate(2025, 1, 15);
    h.interetsSeuls = true;
    h.classiquePermis = true;
    h.avecFrais = true;
    return h;
}

ReglageEch reglage(const QString &mode, int n, const QString &methode = QStringLiteral("fixe"))
{
    ReglageEch r;
    r.mode = mode;
    r.methode = methode;
    r.n = n;
    r.premiere = QDate(2025, 2, 15);
    return r;
}

QStringList codes(const QList<editeur_ech::Choix> &c)
{
    QStringList r;
    for (const auto &x : c)
        r << x.code;
    return r;
}

QList<qint64> capitaux(const ReglageEch &r, int depuis = 0)
{
    QList<qint64> c;
    for (qsizetype i = depuis; i < r.lignes.size(); ++i)
        c << r.lignes[i].capital;
    return c;
}

bool sommaireContient(const editeur_ech::VueEditeur &v, const QString &texte)
{
    for (const auto &l : v.sommaire)
        if (l.texte.contains(texte))
            return true;
    return false;
}

} // namespace

class TestEditeurEcheancierModele : public QObject
{
    Q_OBJECT
private slots:
    void modesOfferts_data()
    {
        QTest::addColumn<bool>("classiquePermis");
        QTest::addColumn<bool>("interetsSeuls");
        QTest::addColumn<QStringList>("attendus");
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
        QTest::newRow("montants depuis manuel") << "manuel"
                                                << "montants"
                                                << "degressif" << false;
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
        ReglageEch r = reglage(QStringLiteral("personnalise"), 4, methodeAvant);
        r.modifie = true;
        editeur_ech::choisirMode(r, mode);
        QCOMPARE(r.methode, methodeApres);
        QVERIFY(!r.modifie);
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QCOMPARE(codes(v.methodes).contains(QStringLiteral("manuel")), manuelOffert);
        if (mode.startsWith(QLatin1String("degressif")))
            QVERIFY(v.interetsTexte.startsWith(QStringLiteral("Calculés sur le capital restant dû")));
    }

    void compteurs()
    {
        ReglageEch r = reglage(QStringLiteral("constant"), 1);
        editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QVERIFY(!v.nombre.moins());
        QVERIFY(v.nombre.plus());
        QVERIFY(v.differe);
        QCOMPARE(v.differe->max, 0);
        QVERIFY(!v.differe->plus() && !v.differe->moins());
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
        ReglageEch r = reglage(QStringLiteral("constant"), 6);
        r.differe = 4;
        editeur_ech::choisirNombre(r, 5);
        QCOMPARE(r.differe, 4);
        editeur_ech::choisirNombre(r, 4);
        QCOMPARE(r.differe, 3);
        for (int n = 3; n >= 1; --n)
            editeur_ech::choisirNombre(r, n);
        QCOMPARE(r.differe, 0);
        QCOMPARE(r.n, 1);
    }

    void pucheChoisieRefaitLesLignes()
    {
        ReglageEch r = reglage(QStringLiteral("personnalise"), 4);
        editeur_ech::vue(r, hote());
        const QList<LigneEch> generees = r.lignes;
        QVERIFY(editeur_ech::saisirMontant(r, hote(), 0, false, QStringLiteral("40 000")));
        QVERIFY(r.modifie);
        editeur_ech::vue(r, hote());
        QCOMPARE(r.lignes[0].capital, 40000);
        QCOMPARE(editeur_ech::vue(r, hote()).recalculer, QStringLiteral("Recalculer"));
        editeur_ech::choisirMode(r, QStringLiteral("personnalise")); // the chip already selected
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QCOMPARE(r.lignes, generees);
        QVERIFY(v.recalculer.isEmpty());
    }

    void frais_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<qint64>("frais");
        QTest::addColumn<bool>("puces");
        QTest::newRow("lettres") << "abc" << qint64(0) << false;
        QTest::newRow("vide") << "" << qint64(0) << false;
        QTest::newRow("négatif") << "-500" << qint64(0) << false;
        QTest::newRow("groupé") << "5 000" << qint64(5000) << true;
        QTest::newRow("virgule") << "2,5" << qint64(3) << true; // 0 decimals: rounded
    }
    void frais()
    {
        QFETCH(QString, texte);
        QFETCH(qint64, frais);
        QFETCH(bool, puces);
        ReglageEch r = reglage(QStringLiteral("constant"), 4);
        r.frais = 1000;
        editeur_ech::saisirFrais(r, texte, 0);
        QCOMPARE(r.frais, frais);
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QCOMPARE(!v.fraisQuand.isEmpty(), puces);
        QCOMPARE(v.libelleFrais, QStringLiteral("Frais de dossier (CDF, facultatif)"));
        QCOMPARE(editeur_ech::texteFrais(r, 0).isEmpty(), frais == 0);
        // What the field says when left: a text that is no amount of the
        // currency is refused naming it (the grant stops on it).
        QCOMPARE(editeur_ech::lectureFrais(texte, 0).isEmpty(), frais > 0 ? texte != u"2,5" : texte.isEmpty());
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
    void uneSeuleLigne()
    {
        QFETCH(QString, mode);
        ReglageEch r = reglage(mode, 1);
        const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QCOMPARE(r.lignes.size(), 1);
        QVERIFY(v.aideAppuiLong.isEmpty());
        QVERIFY(!sommaireContient(v, QStringLiteral("Dégressif :")));
        QVERIFY(!sommaireContient(v, QStringLiteral("plus élevée que la précédente")));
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
        QTest::newRow("juste") << qint64(100000) << "40000" << QList<qint64>{20000, 20000, 20000} << qint64(60000);
        QTest::newRow("reste sur la dernière")
            << qint64(100001) << "40000" << QList<qint64>{20000, 20000, 20001} << qint64(60001);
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
        const editeur_ech::Cellule &restant = v.tableau[0][6];
        QCOMPARE(restant.texte, editeur_ech::montant(restantApres1, 0));
        QCOMPARE(restant.teinte, restantApres1 < 0 ? editeur_ech::Teinte::perte : editeur_ech::Teinte::grise);
        QCOMPARE(restant.geste, editeur_ech::Geste::repartir);
        if (restantApres1 < 0)
            QVERIFY(v.erreur.startsWith(QStringLiteral("La somme du capital des échéances (120 000)")));
        else
            QVERIFY(v.erreur.isEmpty());
        // After the last line there is nothing to spread.
        const QList<LigneEch> avant = r.lignes;
        QVERIFY(!editeur_ech::repartirApres(r, h, 3));
        QCOMPARE(r.lignes, avant);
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
        QCOMPARE(v.tableau[1][3].geste, editeur_ech::Geste::interet);
        QCOMPARE(v.tableau[1][3].teinte, editeur_ech::Teinte::action);
        // Unreadable or negative input changes nothing.
        const QList<LigneEch> avant = r.lignes;
        QVERIFY(!editeur_ech::saisirMontant(r, hote(), 1, true, QStringLiteral("douze")));
        QVERIFY(!editeur_ech::saisirMontant(r, hote(), 1, true, QStringLiteral("-3")));
        QVERIFY(!editeur_ech::saisirMontant(r, hote(), 9, true, QStringLiteral("3")));
        QCOMPARE(r.lignes, avant);
    }

    void totauxSaisis()
    {
        for (const bool modifie : {false, true}) {
            ReglageEch r = reglage(QStringLiteral("montants"), 3, QStringLiteral("aucun"));
            editeur_ech::vue(r, hote());
            r.modifie = modifie;
            QVERIFY(editeur_ech::saisirTotal(r, hote(), 0, QStringLiteral("60000")));
            QVERIFY(editeur_ech::saisirTotal(r, hote(), 1, QStringLiteral("60000")));
            QCOMPARE(r.modifie, modifie);
            r.modifie = false;
            const editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
            // The last line takes what is left of the capital.
            QCOMPARE(capitaux(r), (QList<qint64>{60000, 40000, 0}));
            const QString attendu =
                QStringLiteral("Les montants saisis ne tombent pas juste : la dernière échéance devient 0 CDF "
                               "(au lieu de %1 CDF) pour solder capital et intérêts.")
                    .arg(editeur_ech::montant(r.totaux->last(), 0));
            QVERIFY2(sommaireContient(v, attendu), qPrintable(v.sommaire.last().texte));
            QCOMPARE(v.recalculer, QStringLiteral("Proposition de départ"));
            QCOMPARE(v.tableau[0][5].geste, editeur_ech::Geste::total);
            editeur_ech::recalculer(r);
            QVERIFY(!r.totaux);
        }
    }

    void fraisRetenus()
    {
        ReglageEch r = reglage(QStringLiteral("constant"), 2, QStringLiteral("aucun"));
        editeur_ech::saisirFrais(r, QStringLiteral("5000"), 0);
        editeur_ech::VueEditeur v = editeur_ech::vue(r, hote());
        QVERIFY(sommaireContient(v, QStringLiteral("Montant net remis : 95 000 CDF (frais retenus à la remise)")));
        QVERIFY(sommaireContient(v, QStringLiteral("Total à rembourser : 100 000 CDF")));
        QVERIFY(sommaireContient(v, QStringLiteral("Capital : 100 000 CDF · intérêts : 0 CDF · frais : 5 000 CDF")));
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

QTEST_GUILESS_MAIN(TestEditeurEcheancierModele)
#include "tst_editeur_echeancier_modele.moc"
