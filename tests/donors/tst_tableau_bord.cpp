// The donor dashboard and the consolidated report as values: the reading of
// loosely typed figures, what the page shows for an answer, the report's
// document with its archiving, the totals and the consolidated document.

#include "base/horloge.h"
#include "donors/tableau_bord.h"
#include "support/principal.h"

#include <QtTest>

namespace essais_tableau {

// The rows of the card titled titre, as "libellé=valeur" ("!" ahead of an
// alert's value); none when the card is absent.
std::optional<QStringList> rangeesDe(const tableau_bord::Affichage &a, const QString &titre)
{
    // The received funds are an optional card kept apart from a.cartes, so they are added to this
    // copy to be found by title like the others.
    QList<tableau_bord::CarteChiffres> toutes = a.cartes;
    if (a.fondsRecus)
        toutes << *a.fondsRecus;
    for (const tableau_bord::CarteChiffres &c : toutes)
        if (c.titre == titre) {
            QStringList l;
            for (const tableau_bord::Rangee &r : c.rangees)
                l << r.libelle + u'=' + (r.alerte ? QStringLiteral("!") : QString()) + r.valeur;
            return l;
        }
    // No value means no such card, which differs from a card without rows.
    return std::nullopt;
}

// Titles in a fixed sequence: cards, then evolution charts, then use charts. The received funds
// are not among them, so filtreEtGraphiques() checks them separately.
QStringList titres(const tableau_bord::Affichage &a)
{
    QStringList l;
    for (const tableau_bord::CarteChiffres &c : a.cartes)
        l << c.titre;
    for (const tableau_bord::Evolution &e : a.evolutions)
        l << e.titre;
    for (const tableau_bord::Utilisation &u : a.utilisations)
        l << u.titre;
    return l;
}

// The lines of the block titled titre as "libellé=valeur" ("*" bold, "!" red).
QStringList lignesBloc(const DocNuvra &d, const QString &titre)
{
    for (const BlocDoc &b : d.blocs)
        if (b.titre.value_or(QString()) == titre) {
            QStringList l;
            // Both marks can stand together, bold first: a bold red value of 5 would read "*!5".
            for (const LigneDoc &x : b.lignes)
                l << x.libelle + u'=' + (x.gras ? QStringLiteral("*") : QString())
                        + (x.enRouge ? QStringLiteral("!") : QString()) + x.valeur;
            return l;
        }
    // A marker instead of an empty list, so a missing block cannot pass for one without lines.
    return {QStringLiteral("(absent)")};
}

// The pointer leads into d.blocs: the document must outlive it and keep its blocks unchanged.
// Callers hold the document in a const local for that and must not pass a temporary.
const BlocDoc *bloc(const DocNuvra &d, const QString &titre)
{
    for (const BlocDoc &b : d.blocs)
        if (b.titre.value_or(QString()) == titre)
            return &b;
    return nullptr;
}

// Two donors that differ in what they leave out. The first has two currencies interleaved in its
// evolution and one figure as text; the second has an unknown nature, a null amount, a negative
// remainder and no evolution or use, so it yields a funds card without charts.
Json deuxBailleurs()
{
    return Json::array(
        {Json{{"id", "b1"}, {"nom", "Fonds A"}, {"nature", "don"}, {"montant", 5000}, {"devise", "USD"},
             {"date_octroi", "2026-01-10"},
             {"fonds",
                 Json::array({Json{{"devise", "USD"}, {"recu", 3000}, {"utilise", 1000}, {"retours_credits", 0},
                     {"rembourse", 0}, {"reste", 2000}}})},
             {"evolution",
                 Json::array({Json{{"devise", "CDF"}, {"mois", "2026-01"}, {"recu", 10}, {"utilise", 2}},
                     Json{{"devise", "USD"}, {"mois", "2026-01"}, {"recu", 5}, {"utilise", 1}},
                     Json{{"devise", "CDF"}, {"mois", "2026-02"}, {"recu", "7"}, {"utilise", 0}}})},
             {"utilisation", Json::array({Json{{"categorie", "Crédits"}, {"devise", "USD"}, {"montant", 1000}}})}},
            Json{{"id", "b2"}, {"nom", "Banque B"}, {"nature", "inconnue"}, {"montant", nullptr},
                {"fonds", Json::array({Json{{"devise", "USD"}, {"recu", 100}, {"reste", -5}}})}}});
}

} // namespace essais_tableau

using namespace essais_tableau;

// Mostly table-driven: a slot ending in _data fills the rows and its twin runs once per row. The
// expected texts are literal French wording, accents and separators included, so a change of
// wording in tableau_bord shows up here.
class TestTableauBord : public QObject
{
    Q_OBJECT

private slots:
    // The consolidated report takes its date and file name from this clock, hence 05/03/2026 and
    // 2026-03-05 in consolide().
    void init() { Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(10, 0))); }
    void cleanup() { Horloge::reel(); }

    void lecture_data()
    {
        // One value goes through three readings: compte and pourcent keep the figure as it was
        // given, while montant parses it and lays it out as money.
        QTest::addColumn<Json>("valeur");
        QTest::addColumn<QString>("compte");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("pourcent");
        QTest::newRow("entier") << Json(12) << "12"
                                << "12 USD"
                                << "12 %";
        QTest::newRow("texte") << Json("7") << "7"
                               << "7 USD"
                               << "7 %";
        // Text that holds a decimal keeps its point as a count and a percentage; as money it
        // becomes 35,50, with a comma and two decimals. Whole amounts such as 12 get no decimals.
        QTest::newRow("décimal en texte") << Json("35.5") << "35.5"
                                          << "35,50 USD"
                                          << "35.5 %";
        QTest::newRow("négatif") << Json(-0.5) << "-0.5"
                                 << "-0,50 USD"
                                 << "-0.5 %";
        QTest::newRow("milliers") << Json(1200) << "1200"
                                  << "1 200 USD"
                                  << "1200 %";
        // This row and the next both hold a JSON null. lecture() tells them apart by the row's
        // name: here the key exists with a null value, there it is missing.
        QTest::newRow("nul") << Json(nullptr) << "0"
                             << "0 USD"
                             << "0 %";
        QTest::newRow("absent") << Json() << "0"
                                << "0 USD"
                                << "0 %";
        // Unreadable text is shown as it is by compte and pourcent, but counts as 0 in montant.
        QTest::newRow("texte non numérique") << Json("abc") << "abc"
                                             << "0 USD"
                                             << "abc %";
    }
    void lecture()
    {
        QFETCH(Json, valeur);
        // The row's tag decides whether the key x is left out, so renaming the "absent" row would
        // silently turn it into a second null case.
        const Json carte =
            valeur.is_null() && QByteArray(QTest::currentDataTag()) == "absent" ? Json::object() : Json{{"x", valeur}};
        QFETCH(QString, compte);
        QFETCH(QString, montant);
        QFETCH(QString, pourcent);
        QCOMPARE(tableau_bord::compte(carte, "x"), compte);
        QCOMPARE(tableau_bord::montant(carte, "x", QStringLiteral("USD")), montant);
        QCOMPARE(tableau_bord::pourcent(carte, "x"), pourcent);
        // present asks for the key, renseigne for a value: a null under x is present but not
        // filled in, and a missing key is neither.
        QCOMPARE(tableau_bord::present(carte, "x"), QByteArray(QTest::currentDataTag()) != "absent");
        QCOMPARE(tableau_bord::renseigne(carte, "x"), !valeur.is_null());
    }

    // A list absent, null or not a list is empty; an entry not a map is
    // skipped.
    void listes()
    {
        QCOMPARE(tableau_bord::entrees(Json::object(), "l").size(), 0);
        QCOMPARE(tableau_bord::entrees(Json{{"l", nullptr}}, "l").size(), 0);
        QCOMPARE(tableau_bord::entrees(Json{{"l", "texte"}}, "l").size(), 0);
        // Of the four entries the map alone survives: the number, the text and the null are
        // dropped.
        QCOMPARE(tableau_bord::entrees(Json{{"l", Json::array({1, Json{{"a", 1}}, "x", nullptr})}}, "l").size(), 1);
        // Such an answer still makes a page and a document.
        const Json bizarre{
            {"devises", Json::array({1, "x"})}, {"membres", 3}, {"bailleurs", "?"}, {"credits", Json::array()}};
        const tableau_bord::Affichage a = tableau_bord::affichage(bizarre, std::nullopt);
        // A key of the wrong type still brings out the members and credits cards, while the
        // unusable lists of currencies and donors add none.
        QCOMPARE(titres(a), (QStringList{"Membres et réunions", "Crédits"}));
        QCOMPARE(rangeesDe(a, "Membres et réunions"), (QStringList{"Membres actifs=0", "Réunions tenues=0"}));
        // The members and credits blocks, plus the closing block that carries the notes.
        QCOMPARE(tableau_bord::document(bizarre, Json::object(), std::nullopt).blocs.size(), 3);
    }

    void cartes_data()
    {
        QTest::addColumn<Json>("reponse");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QStringList>("rangees"); // {"(absente)"}: no such card
        // Must match the fallback used in cartes(), which writes this marker when rangeesDe()
        // finds no card.
        const QStringList absente{QStringLiteral("(absente)")};
        QTest::newRow("ni membres ni crédits") << Json{{"organisation", "G"}} << "Membres et réunions" << absente;
        QTest::newRow("pas de crédits") << Json{{"membres", Json::object()}} << "Crédits" << absente;
        // Zeros still make a card; what counts is that the key is there. No loan is late, so
        // nothing is marked.
        QTest::newRow("crédits à zéro") << Json{{"credits", Json{{"en_cours", 0}, {"en_retard", 0}, {"soldes", 0}}}}
                                        << "Crédits" << QStringList{"En cours=0", "En retard=0", "Soldés=0"};
        // The late count arrives as text and still raises the alert; the missing soldes reads as
        // 0.
        QTest::newRow("crédits en retard") << Json{{"credits", Json{{"en_cours", 4}, {"en_retard", "2"}}}} << "Crédits"
                                           << QStringList{"En cours=4", "En retard=!2", "Soldés=0"};
        // With no woman counted and no figure for men, the women and men row is left out.
        QTest::newRow("femmes 0, hommes absents")
            << Json{{"membres", Json{{"actifs", 5}, {"femmes", 0}}}} << "Membres et réunions"
            << QStringList{"Membres actifs=5", "Réunions tenues=0"};
        // Text "3" is enough to bring the row back, with the missing men as 0. The null attendance
        // drops its row instead of showing 0 %.
        QTest::newRow("femmes en texte") << Json{{"membres", Json{{"actifs", 5}, {"femmes", "3"}}},
            {"reunions", Json{{"nombre", 2}, {"presence_pct", nullptr}}}}
                                         << "Membres et réunions"
                                         << QStringList{
                                                "Membres actifs=5", "Femmes / hommes=3 / 0", "Réunions tenues=2"};
        QTest::newRow("présence") << Json{{"membres", Json::object()},
            {"reunions", Json{{"nombre", 2}, {"presence_pct", 87.5}}}}
                                  << "Membres et réunions"
                                  << QStringList{"Membres actifs=0", "Réunions tenues=2", "Présence moyenne=87.5 %"};
        // The null par_pct still gives a row, 0 %, because nothing is late. The repayment rate is
        // marked at 94.9, and the balance because it is negative.
        QTest::newRow("devise") << Json{{"devises",
            Json::array({Json{{"devise", "USD"}, {"epargne", 1200}, {"solidarite", "35.5"}, {"encours", 0},
                {"en_retard", 0}, {"par_pct", nullptr}, {"taux_remboursement", 94.9}, {"interets", 12},
                {"depenses", 3.25}, {"solde", -0.5}}})}}
                                << "Chiffres en USD"
                                << QStringList{"Épargne des membres=1 200 USD", "Solidarité=35,50 USD",
                                       "Encours de crédit=0 USD", "En retard (PAR)=0 %",
                                       "Taux de remboursement=!94.9 %", "Intérêts perçus=12 USD", "Dépenses=3,25 USD",
                                       "Solde=!-0,50 USD"};
        // Here 150 is late but no percentage came, so the risk row disappears instead of claiming
        // 0 %. A rate of exactly 95 is not marked.
        QTest::newRow("devise sans PAR, taux 95, retard") << Json{{"devises",
            Json::array({Json{{"devise", "CDF"}, {"en_retard", 150}, {"taux_remboursement", 95}, {"solde", 1200}}})}}
                                                          << "Chiffres en CDF"
                                                          << QStringList{"Épargne des membres=0 CDF",
                                                                 "Solidarité=0 CDF", "Encours de crédit=0 CDF",
                                                                 "Taux de remboursement=95 %", "Intérêts perçus=0 CDF",
                                                                 "Dépenses=0 CDF", "Solde=1 200 CDF"};
        // With par_pct given, the risk row is back and marked. No repayment rate was sent, so that
        // row is missing altogether.
        QTest::newRow("PAR en alerte") << Json{{"devises",
            Json::array({Json{{"devise", "CDF"}, {"en_retard", 150}, {"par_pct", 15}}})}}
                                       << "Chiffres en CDF"
                                       << QStringList{"Épargne des membres=0 CDF", "Solidarité=0 CDF",
                                              "Encours de crédit=0 CDF", "En retard (PAR)=!15 %",
                                              "Intérêts perçus=0 CDF", "Dépenses=0 CDF", "Solde=0 CDF"};
        // 95 sits on the limit and carries no mark; the next row takes 94.9, just below it.
        QTest::newRow("taux 95") << Json{{"remboursement", Json::array({Json{{"devise", "USD"}, {"taux", 95}}})}}
                                 << "Remboursement (USD)"
                                 << QStringList{"Taux de remboursement des montants échus=95 %"};
        QTest::newRow("taux 94.9") << Json{{"remboursement", Json::array({Json{{"devise", "USD"}, {"taux", 94.9}}})}}
                                   << "Remboursement (USD)"
                                   << QStringList{"Taux de remboursement des montants échus=!94.9 %"};
        // A null rate keeps its row, shows a dash in place of the figure and is marked like a low
        // rate.
        QTest::newRow("taux nul") << Json{{"remboursement", Json::array({Json{{"devise", "USD"}, {"taux", nullptr}}})}}
                                  << "Remboursement (USD)"
                                  << QStringList{"Taux de remboursement des montants échus=!— %"};
        // Two percentages judged separately: 0 stays plain while the 30-day figure, sent as text,
        // is above 0 and marked.
        QTest::newRow("portefeuille") << Json{{"portefeuille",
            Json::array(
                {Json{{"devise", "USD"}, {"encours", 1000}, {"en_retard", 0}, {"par_pct", 0}, {"par30_pct", "2.5"}}})}}
                                      << "Portefeuille à risque (USD)"
                                      << QStringList{"Encours de crédit=1 000 USD", "En retard=0 USD",
                                             "PAR (tout retard)=0 %", "PAR 30 jours=!2.5 %"};
        QTest::newRow("crédits financés") << Json{{"credits_finances",
            Json::array(
                {Json{{"devise", "USD"}, {"nombre", 3}, {"encours", 750.5}, {"en_retard", 1}, {"rembourse", 250}}})}}
                                          << "Crédits financés par vos fonds (USD)"
                                          << QStringList{"Nombre=3", "Encours=750,50 USD", "En retard=!1",
                                                 "Capital remboursé=250 USD"};
        // Figures the donor's entry lacks, such as utilise, get no row on the card; the document's
        // block for the same donor shows a 0 for it. The remainder below zero is marked.
        QTest::newRow("fonds d'un bailleur") << Json{{"bailleurs", deuxBailleurs()}} << "Fonds de Banque B"
                                             << QStringList{"Reçu=100 USD", "Reste=!-5 USD"};
        // A null amount shows as a dash, so an unstated sum is not read as zero.
        QTest::newRow("fonds reçus") << Json{{"bailleurs", deuxBailleurs()}} << "Fonds reçus des bailleurs"
                                     << QStringList{"Fonds A=5 000 USD", "Banque B=—"};
    }
    void cartes()
    {
        QFETCH(Json, reponse);
        QFETCH(QString, titre);
        QFETCH(QStringList, rangees);
        QCOMPARE(rangeesDe(tableau_bord::affichage(reponse, std::nullopt), titre).value_or(QStringList{"(absente)"}),
            rangees);
    }

    // The order of the cards, the donor filter and the charts per currency.
    void filtreEtGraphiques_data()
    {
        QTest::addColumn<Json>("bailleur");
        QTest::addColumn<QStringList>("titres");
        // The first donor's interleaved evolution gives one chart per currency, while its use
        // gives a single chart. The second has neither list, so it adds a card and no chart.
        QTest::newRow("organisation") << Json()
                                      << QStringList{"Fonds de Fonds A", "Fonds de Banque B",
                                             "Évolution du fonds de Fonds A (CDF, 12 derniers mois)",
                                             "Évolution du fonds de Fonds A (USD, 12 derniers mois)",
                                             "Utilisation du fonds de Fonds A"};
        QTest::newRow("un bailleur") << Json{{"id", "b2"}, {"nom", "Banque B"}} << QStringList{"Fonds de Banque B"};
    }
    void filtreEtGraphiques()
    {
        QFETCH(Json, bailleur);
        QFETCH(QStringList, titres);
        // The null must become nullopt: wrapped in the optional, it would count as a donor that
        // was given.
        const std::optional<Json> b = bailleur.is_null() ? std::nullopt : std::optional<Json>(bailleur);
        const tableau_bord::Affichage a = tableau_bord::affichage(Json{{"bailleurs", deuxBailleurs()}}, b);
        // The qualified name is needed because the fetched column titres hides the function of
        // that name.
        QCOMPARE(essais_tableau::titres(a), titres);
        // Every donor in the received funds, whatever the filter.
        QVERIFY(a.fondsRecus);
        QCOMPARE(a.fondsRecus->rangees.size(), 2);
        if (!b) {
            // The USD entry between the two CDF ones does not break the CDF series: January and
            // February stay together, in order.
            QCOMPARE(a.evolutions[0].mois, (QStringList{"2026-01", "2026-02"}));
            QCOMPARE(a.evolutions[0].recu, (QList<double>{10, 7}));
            QCOMPARE(a.evolutions[1].utilise, (QList<double>{1}));
            // The currency is part of the bar's label, so amounts in different currencies are not
            // mistaken for one another.
            QCOMPARE(a.utilisations[0].barres, (QList<QPair<QString, double>>{{"Crédits (USD)", 1000}}));
            QCOMPARE(a.partager, QStringLiteral("Partager (PDF, Excel ou texte)"));
        } else {
            QCOMPARE(a.partager, QStringLiteral("Envoyer le rapport (PDF, Excel ou texte)"));
        }
    }

    void notesEtDocuments()
    {
        const Json r{{"organisation", "Groupe 1"}, {"date", "2026-03-01"}, {"bailleur_invite", true},
            {"vues", Json::array({"fonds", "par", "inconnue"})},
            {"documents",
                Json::array({Json{{"titre", "Rapport T1"}, {"categorie", "projets"}, {"periode", "T1"},
                                 {"lien", "https://exemple.org/t1.pdf"}},
                    Json{{"titre", "Photos"}, {"categorie", "autre"}, {"texte", "Visite"},
                        {"lien", "HTTPS://exemple.org/p"}},
                    Json{{"titre", "Ancien"}, {"categorie", "documents"}, {"lien", "http://exemple.org"}},
                    Json{{"titre", "Sans lien"}, {"periode", ""}}})}};
        const tableau_bord::Affichage a = tableau_bord::affichage(r, std::nullopt);
        QCOMPARE(a.entete, QStringLiteral("Groupe 1 · situation au 01/03/2026"));
        // Known views are replaced by their wording; an unknown code is shown as it came instead
        // of being dropped.
        QCOMPARE(a.noteInvite.value_or(QString()),
            QStringLiteral("Vous voyez les rubriques que l'organisation vous a ouvertes : Évolution de ses fonds · "
                           "Portefeuille à risque (PAR) · inconnue."));
        QCOMPARE(a.documents.size(), 4);
        QCOMPARE(a.documents[0].sousTitre, QStringLiteral("Rapport de projet · T1"));
        // An unknown category keeps its raw code, and the text takes the place the period has in
        // the first document.
        QCOMPARE(a.documents[1].sousTitre, QStringLiteral("autre · Visite"));
        QCOMPARE(a.documents[3].sousTitre, QString());
        QCOMPARE(a.documents[0].lien.value_or(QString()), QStringLiteral("https://exemple.org/t1.pdf"));
        // A scheme typed in capitals opens too; plain HTTP or none does not.
        QCOMPARE(a.documents[1].lien.value_or(QString()), QStringLiteral("HTTPS://exemple.org/p"));
        QVERIFY(!a.documents[2].lien);
        QVERIFY(!a.documents[3].lien);
        QCOMPARE(tableau_bord::noteHorsLigne(r),
            QStringLiteral("Chiffres du 01/03/2026. Tire vers le bas pour actualiser."));
        // No date, no organisation; not invited.
        const tableau_bord::Affichage vide = tableau_bord::affichage(Json::object(), std::nullopt);
        // The separator stays even without a name, hence the leading space; a missing date shows
        // as a dash.
        QCOMPARE(vide.entete, QStringLiteral(" · situation au —"));
        QVERIFY(!vide.noteInvite);
        // The page shows nothing for an empty answer, whereas document() still writes its members
        // and credits blocks; documentBlocs() checks that side.
        QVERIFY(vide.cartes.isEmpty() && vide.documents.isEmpty() && !vide.fondsRecus);
    }

    // The report to one donor: title, file name and archive key; archived
    // only by a managing role.
    void documentRapport_data()
    {
        QTest::addColumn<QString>("role"); // "-": the organisation's dashboard
        QTest::addColumn<bool>("archive");
        QTest::newRow("trésorier") << "tresorier" << true;
        // A missing role archives as the managing ones do; a custom role does not.
        QTest::newRow("sans rôle") << "" << true;
        QTest::newRow("président") << "president" << true;
        QTest::newRow("sur mesure") << "perso" << false;
        QTest::newRow("agent") << "agent" << false;
        // This row leaves mon_role out like the empty role above, so the missing donor alone
        // explains that nothing is archived.
        QTest::newRow("tableau de l'organisation") << "-" << false;
    }
    void documentRapport()
    {
        QFETCH(QString, role);
        QFETCH(bool, archive);
        Json org{{"id", "o1"}, {"nom", "Nom local"}};
        // An empty role leaves the key out, so "sans rôle" tests a missing mon_role and not an
        // empty text.
        if (!role.isEmpty() && role != u"-")
            org["mon_role"] = u8(role);
        const Json donneur{{"id", "11111111-2222-3333-4444-555555555555"}, {"nom", "Fonds A/B"}, {"objet", ""}};
        const std::optional<Json> b = role == u"-" ? std::nullopt : std::optional<Json>(donneur);
        const DocNuvra d = tableau_bord::document(Json{{"organisation", "Groupe 1"}, {"date", "2026-03-05"}}, org, b);
        QCOMPARE(d.archive.has_value(), archive);
        QVERIFY(d.avecExcel);
        QVERIFY(!d.estRecu);
        // The answer's organisation wins over the local "Nom local"; documentTable() covers the
        // fallback.
        QCOMPARE(d.orgNom, QStringLiteral("Groupe 1"));
        if (!b) {
            QCOMPARE(d.titre, QStringLiteral("Tableau de bord"));
            QCOMPARE(d.sousTitre, QStringLiteral("Situation au 05/03/2026"));
            QCOMPARE(d.fichier, QStringLiteral("Tableau de bord - Groupe 1 - 2026-03-05"));
            return;
        }
        QCOMPARE(d.titre, QStringLiteral("Rapport au bailleur"));
        QCOMPARE(d.sousTitre, QStringLiteral("Pour : Fonds A/B · Situation au 05/03/2026"));
        // The slash of "Fonds A/B" becomes a hyphen here, since it would split a path; the
        // subtitle keeps the name as written.
        QCOMPARE(d.fichier, QStringLiteral("Rapport à Fonds A-B - Groupe 1 - 2026-03-05"));
        // An empty object adds no note.
        QCOMPARE(d.blocs.last().notes.size(), 2);
        if (archive) {
            // The key joins the type, the donor's id and the date, so a second report to the donor
            // on the same day has the same key.
            QCOMPARE(
                d.archive->cle, QStringLiteral("rapport_bailleur:11111111-2222-3333-4444-555555555555:2026-03-05"));
            QCOMPARE(d.archive->type, QStringLiteral("rapport_bailleur"));
            QCOMPARE(d.archive->orgId, QStringLiteral("o1"));
            QCOMPARE(d.archive->reference.value_or(QString()), QStringLiteral("11111111-2222-3333-4444-555555555555"));
            const Json ligne = recu::_ligneArchive(d, true, QStringLiteral("PDF"));
            // A fixed value can be expected because the id must not vary between runs or between
            // the three roles that archive; a random id would fail here.
            QCOMPARE(json::texte(ligne, "id"), QStringLiteral("2dc8c70c-b115-49c8-adba-5c0f20cf7e0b"));
            QCOMPARE(json::texte(ligne, "titre"), QStringLiteral("Rapport au bailleur"));
            QCOMPARE(json::texte(ligne, "reference"), QStringLiteral("11111111-2222-3333-4444-555555555555"));
        }
    }

    void documentBlocs_data()
    {
        QTest::addColumn<Json>("reponse");
        QTest::addColumn<QString>("bloc");
        QTest::addColumn<QStringList>("lignes");
        // Unlike the page, the document keeps these two blocks for an empty answer, filled with
        // zeros.
        QTest::newRow("sans membres") << Json::object() << "Membres et réunions"
                                      << QStringList{"Membres actifs=*0", "Réunions tenues=0"};
        QTest::newRow("sans crédits") << Json::object() << "Crédits"
                                      << QStringList{"En cours=0", "En retard=0", "Soldés=0"};
        // The missing women count reads as 0 since the men's is given. The date of the last
        // meeting turns from 2026-02-20 into 20/02/2026.
        QTest::newRow("réunions") << Json{{"membres", Json{{"actifs", "9"}, {"hommes", 4}}},
            {"reunions", Json{{"nombre", 3}, {"derniere", "2026-02-20"}, {"presence_pct", 90}}}}
                                  << "Membres et réunions"
                                  << QStringList{"Membres actifs=*9", "Femmes / hommes=0 / 4", "Réunions tenues=3",
                                         "Dernière réunion=20/02/2026", "Présence moyenne=90 %"};
        QTest::newRow("impayés") << Json{{"credits", Json{{"en_cours", 2}, {"en_retard", 1}, {"impayes", 1}}}}
                                 << "Crédits" << QStringList{"En cours=2", "En retard=!1", "Soldés=0", "Impayés=!1"};
        // Loans received at 0 get no row. The risk line holds the amount and the percentage
        // together, and with nothing late it is not red.
        QTest::newRow("devise") << Json{{"devises",
            Json::array({Json{
                {"devise", "USD"}, {"epargne", 100}, {"prets_recus", 0}, {"en_retard", 0}, {"par_pct", nullptr}}})}}
                                << "Chiffres en USD"
                                << QStringList{"Épargne des membres=*100 USD", "Caisse de solidarité=0 USD",
                                       "Amendes et pénalités perçues=0 USD", "Crédits accordés=0 USD",
                                       "Capital remboursé=0 USD", "Encours de crédit=*0 USD",
                                       "Portefeuille en retard (PAR)=0 USD · 0 %", "Intérêts perçus=0 USD",
                                       "Dépenses=0 USD", "Solde (entrées − sorties)=*0 USD"};
        // Loans received now have a row, placed between expenses and balance. The late 150 turns
        // the risk line red as a whole.
        QTest::newRow("prêts reçus et retard")
            << Json{{"devises",
                   Json::array({Json{
                       {"devise", "CDF"}, {"en_retard", 150}, {"par_pct", 15}, {"prets_recus", 500}, {"solde", 10}}})}}
            << "Chiffres en CDF"
            << QStringList{"Épargne des membres=*0 CDF", "Caisse de solidarité=0 CDF",
                   "Amendes et pénalités perçues=0 CDF", "Crédits accordés=0 CDF", "Capital remboursé=0 CDF",
                   "Encours de crédit=*0 CDF", "Portefeuille en retard (PAR)=!150 CDF · 15 %", "Intérêts perçus=0 CDF",
                   "Dépenses=0 CDF", "Prêts reçus=500 CDF", "Solde (entrées − sorties)=*10 CDF"};
        // Unlike the card, the block shows a 0 for the missing utilise and does not redden the
        // negative remainder.
        QTest::newRow("fonds") << Json{{"bailleurs", deuxBailleurs()}} << "Fonds de Banque B"
                               << QStringList{"Reçu (USD)=100 USD", "Utilisé (dépenses, crédits)=0 USD",
                                      "Reste disponible=*-5 USD"};
    }
    void documentBlocs()
    {
        QFETCH(Json, reponse);
        QFETCH(QString, bloc);
        QFETCH(QStringList, lignes);
        QCOMPARE(lignesBloc(tableau_bord::document(reponse, Json::object(), std::nullopt), bloc), lignes);
    }

    // The received funds' table lists every donor; the note of the
    // financing's object follows the donor.
    void documentTable()
    {
        const Json donneur{{"id", "b1"}, {"nom", "Fonds A"}, {"objet", "Crédit des femmes"}};
        const DocNuvra d =
            tableau_bord::document(Json{{"bailleurs", deuxBailleurs()}}, Json{{"id", "o1"}, {"nom", "Local"}}, donneur);
        // The answer names no organisation, so the local name is used.
        QCOMPARE(d.orgNom, QStringLiteral("Local"));
        QVERIFY(!bloc(d, QStringLiteral("Fonds de Banque B")));
        QVERIFY(bloc(d, QStringLiteral("Fonds de Fonds A")));
        const BlocDoc *t = bloc(d, QStringLiteral("Fonds reçus des bailleurs"));
        QVERIFY(t);
        QCOMPARE(t->entetes, (QStringList{"Bailleur", "Nature", "Montant", "Octroi", "Fin"}));
        // Cells without data stay blank, where the card writes a dash for the null amount. The
        // known nature gets its wording, the unknown one its raw code.
        QCOMPARE(t->rangees,
            (QList<QStringList>{
                {"Fonds A", "Don", "5 000 USD", "10/01/2026", ""}, {"Banque B", "inconnue", "", "", ""}}));
        QCOMPARE(d.blocs.last().notes.last(), QStringLiteral("Objet du financement : Crédit des femmes"));
        // The notes' block has no title, so it is reached by position, as the last one.
        QVERIFY(!d.blocs.last().titre);
    }

    void consolide_data()
    {
        QTest::addColumn<Json>("liste");
        QTest::addColumn<QStringList>("totaux"); // per currency: épargne/encours/retard/solde/fonds
        QTest::addColumn<QStringList>("ensemble");
        QTest::addColumn<QStringList>("premierTotal");
        // CDF: savings 1000 + 500 = 1500, balance 500 + 100 = 600, while loans and lateness come
        // from Org 1 alone. Members: 12 + "7" + nothing = 19. Org 3 has no figures but counts as
        // an organisation.
        const Json trois =
            Json::array({Json{{"organisation", "Org 1"}, {"membres", Json{{"actifs", 12}}},
                             {"devises",
                                 Json::array({Json{{"devise", "CDF"}, {"epargne", 1000}, {"encours", 1000},
                                     {"en_retard", 150}, {"solde", 500}, {"par_pct", 15}}})}},
                Json{{"organisation", "Org 2"}, {"membres", Json{{"actifs", "7"}}},
                    {"devises",
                        Json::array({Json{{"devise", "CDF"}, {"epargne", 500}, {"solde", 100}, {"fonds_recus", 300}},
                            Json{{"devise", "USD"}, {"epargne", 20}, {"solde", 20}}})}},
                Json{{"organisation", "Org 3"}}});
        // The risk rate agrees with the totals, 150 / 1000 = 15.0 %, and is written with one
        // decimal.
        QTest::newRow("trois organisations")
            << trois << QStringList{"CDF:1500/1000/150/600/300", "USD:20/0/0/20/0"}
            << QStringList{"Organisations=3", "Membres actifs=*19"}
            << QStringList{"Épargne des membres=*1 500 CDF", "Encours de crédit=1 000 CDF",
                   "En retard (PAR)=!150 CDF · 15.0 %", "Fonds reçus des bailleurs=300 CDF", "Solde=*600 CDF"};
        // With no outstanding loans there is nothing to divide by, so the rate is a plain 0 %,
        // without the decimal, yet the late 150 keeps the line red. Savings of "abc" add 0.
        QTest::newRow("sans encours") << Json::array(
            {Json{{"devises", Json::array({Json{{"devise", "CDF"}, {"en_retard", 150}, {"epargne", "abc"}}})}}})
                                      << QStringList{"CDF:0/0/150/0/0"}
                                      << QStringList{"Organisations=1", "Membres actifs=*0"}
                                      << QStringList{"Épargne des membres=*0 CDF", "Encours de crédit=0 CDF",
                                             "En retard (PAR)=!150 CDF · 0 %", "Fonds reçus des bailleurs=0 CDF",
                                             "Solde=*0 CDF"};
        // The stray 3 in the currencies is skipped. With loans of 10 the rate can be worked out,
        // so 0 / 10 is written 0.0 %, unlike the plain 0 % above.
        QTest::newRow("USD sans retard") << Json::array(
            {Json{{"devises", Json::array({Json{{"devise", "USD"}, {"encours", 10}}, 3})}}})
                                         << QStringList{"USD:0/10/0/0/0"}
                                         << QStringList{"Organisations=1", "Membres actifs=*0"}
                                         << QStringList{"Épargne des membres=*0 USD", "Encours de crédit=10 USD",
                                                "En retard (PAR)=0 USD · 0.0 %", "Fonds reçus des bailleurs=0 USD",
                                                "Solde=*0 USD"};
        // No organisation means no currency, hence no total block; the first block remains with
        // its zeros.
        QTest::newRow("vide") << Json::array() << QStringList{} << QStringList{"Organisations=0", "Membres actifs=*0"}
                              << QStringList{"(absent)"};
    }
    void consolide()
    {
        QFETCH(Json, liste);
        QFETCH(QStringList, totaux);
        QFETCH(QStringList, ensemble);
        QFETCH(QStringList, premierTotal);
        QStringList obtenus;
        // totaux() gives a sequence of code and sums, so the comparison also fixes the order of
        // the currencies, CDF before USD in the first row.
        for (const auto &[code, t] : tableau_bord::totaux(liste))
            obtenus << code
                    + QStringLiteral(":%1/%2/%3/%4/%5")
                          .arg(t.epargne)
                          .arg(t.encours)
                          .arg(t.en_retard)
                          .arg(t.solde)
                          .arg(t.fonds_recus);
        QCOMPARE(obtenus, totaux);
        const DocNuvra d = tableau_bord::documentConsolide(liste);
        QCOMPARE(d.titre, QStringLiteral("Rapport consolidé"));
        QCOMPARE(d.orgNom, QStringLiteral("NUVRA"));
        QCOMPARE(d.fichier, QStringLiteral("Rapport consolidé - 2026-03-05"));
        QCOMPARE(
            d.sousTitre, QString::number(liste.size()) + QStringLiteral(" organisation(s) · situation au 05/03/2026"));
        QVERIFY(!d.archive);
        QCOMPARE(lignesBloc(d, QStringLiteral("Ensemble")), ensemble);
        // The currency code is the first three characters of the expected total, "CDF:1500/..."
        // giving CDF. For an empty list, "?" asks for a block that does not exist, and
        // lignesBloc() returns its marker.
        const QString premier = totaux.isEmpty() ? QStringLiteral("?") : totaux.first().left(3);
        QCOMPARE(lignesBloc(d, QStringLiteral("Total en ") + premier), premierTotal);
        QCOMPARE(d.blocs.last().notes,
            QStringList{
                "Chiffres calculés par le serveur NUVRA (opérations annulées exclues). Aucune donnée personnelle des membres."});
    }

    // One table row per entry of the currency; the cards' texts.
    void consolideTables()
    {
        // One organisation with two entries in the same currency, so that rows per entry and sums
        // per currency give different results.
        const Json liste = Json::array({Json{{"organisation", "Org 1"}, {"membres", Json{{"actifs", 4}}},
            {"devises",
                Json::array({Json{{"devise", "CDF"}, {"epargne", 10}, {"par_pct", 2.5}},
                    Json{{"devise", "CDF"}, {"epargne", 5}, {"par_pct", nullptr}}})}}});
        const DocNuvra d = tableau_bord::documentConsolide(liste);
        const BlocDoc *t = bloc(d, QStringLiteral("Par organisation (CDF)"));
        QVERIFY(t);
        QCOMPARE(t->entetes, (QStringList{"Organisation", "Membres", "Épargne", "Encours", "PAR", "Solde"}));
        // The entries are not merged: the member count is repeated on both rows, and the null
        // percentage reads 0 %.
        QCOMPARE(t->rangees,
            (QList<QStringList>{{"Org 1", "4", "10 CDF", "0 CDF", "2.5 %", "0 CDF"},
                {"Org 1", "4", "5 CDF", "0 CDF", "0 %", "0 CDF"}}));
        QCOMPARE(tableau_bord::carteOrganisation(liste[0]),
            (QPair<QString, QString>{
                "Org 1", "4 membre(s)\nCDF : épargne 10 CDF, PAR 2.5 %\nCDF : épargne 5 CDF, PAR 0 %"}));
        QCOMPARE(tableau_bord::carteOrganisation(Json::object()), (QPair<QString, QString>{"", "0 membre(s)"}));
        // Here the two entries are merged: 10 + 5 = 15 CDF.
        QCOMPARE(tableau_bord::carteTotal(QStringLiteral("CDF"), tableau_bord::totaux(liste)[0].second),
            (QPair<QString, QString>{"Total en CDF", "Épargne 15 CDF · Encours 0 CDF\nEn retard 0 CDF · Solde 0 CDF"}));
    }

    void echecs_data()
    {
        // The column holds a number because the error itself is built in echecs(), with a
        // different procedure name for the dashboard and for the consolidated view.
        QTest::addColumn<int>("genre"); // 0 network, 1 missing procedure
        QTest::addColumn<QString>("tableau");
        QTest::addColumn<QString>("consolide");
        QTest::newRow("réseau")
            << 0
            << "Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.\nLe tableau de "
               "bord est calculé par le serveur : il faut Internet la première fois."
            << "Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.\nLe rapport "
               "consolidé est calculé par le serveur : il faut Internet.";
        QTest::newRow("procédure absente")
            << 1 << "Le serveur n'a pas encore le tableau de bord : exécute d'abord le script SQL v0.17 dans Supabase."
            << "Le serveur n'a pas encore la vue consolidée : exécute d'abord le script SQL v0.18 dans Supabase.";
    }
    void echecs()
    {
        QFETCH(int, genre);
        QFETCH(QString, tableau);
        QFETCH(QString, consolide);
        // Exception pointers let both error types come out of one function and reach the text
        // functions without a throw here.
        const auto erreur = [genre](const char *procedure) {
            if (genre == 0)
                return std::make_exception_ptr(ErreurReseau(QStringLiteral("Connection refused")));
            // PGRST202 is PostgREST's code for a function it cannot find, so this imitates a
            // server where the procedure was not installed.
            return std::make_exception_ptr(
                ErreurBackend(QStringLiteral("Could not find the function nuvra.%1").arg(QLatin1String(procedure)),
                    QStringLiteral("PGRST202")));
        };
        QCOMPARE(tableau_bord::texteEchec(erreur("tableau_bailleur")), tableau);
        QCOMPARE(tableau_bord::texteEchecConsolide(erreur("tableau_consolide")), consolide);
    }

    void titresEtBailleur()
    {
        QCOMPARE(tableau_bord::titreDoc(std::nullopt), QStringLiteral("Tableau de bord"));
        QCOMPARE(tableau_bord::titreDoc(Json{{"nom", "Fonds A"}}), QStringLiteral("Rapport à Fonds A"));
        // A missing key and a null one both mean no donor.
        QVERIFY(!tableau_bord::bailleurDe(Json{{"id", "o1"}}));
        QVERIFY(!tableau_bord::bailleurDe(Json{{"id", "o1"}, {"bailleur", nullptr}}));
        QCOMPARE(
            json::texte(*tableau_bord::bailleurDe(Json{{"bailleur", Json{{"id", "b"}}}}), "id"), QStringLiteral("b"));
        // The key contains the organisation's id, so two organisations get different keys.
        QCOMPARE(tableau_bord::cleCopie(QStringLiteral("o1")), QStringLiteral("tableau_o1"));
    }
};

NUVRA_TEST_MAIN(TestTableauBord)
#include "tst_tableau_bord.moc"
