/*
 * Checks the layout and PDF output of receipts and reports at two levels. Most tests build a
 * document with one of two fixtures or inline, run recu::mettreEnPage() on it and inspect the
 * returned pages as a list of placed elements, filtered by role, row, column or block, so they
 * never need to parse a PDF. The poppler test goes further: it writes real PDF files, reads them
 * back with external tools and compares text, page counts, fonts and QR modules. Each test runs in
 * its own test environment, but the contact channels and the connected account are set through
 * global functions, so they have to be put back after use.
 */
#include "base/contact.h"
#include "documents/recu_pdf.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/outils.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using Role = recu::ElementPage::Role;

namespace {

// Keeps the page's own order, which lets the tests address elements by index. Callers often take
// first() on the result without a check, which is valid only when the page holds at least one
// element of that role.
QList<recu::ElementPage> elementsDe(const recu::PageDoc &p, Role r)
{
    QList<recu::ElementPage> l;
    for (const recu::ElementPage &e : p.elements)
        if (e.role == r)
            l << e;
    return l;
}

// Sums over every page, so a result of 0 means the role appears nowhere in the document, not just
// not on the first page.
int compter(const recu::MiseEnPage &m, Role r)
{
    int n = 0;
    for (const recu::PageDoc &p : m.pages)
        n += int(elementsDe(p, r).size());
    return n;
}

// The penalty line carries both flags and a typographic minus, and the note a colour mark and a
// curly apostrophe, because formats() checks how each is printed. That test also reads the penalty
// as the fourth value of the page, so a line added before it, here or in the member's details,
// shifts the index.
DocNuvra unRecuRecuPdf()
{
    return recu::recu({.orgId = QStringLiteral("org-1"),
        .orgNom = QStringLiteral("AVEC Espoir de Kinshasa"),
        .membre = Json{{"id", "m-1"}, {"numero", 7}, {"nom_complet", "Awa Diallo"}},
        .numero = QStringLiteral("3F2A9C1E"),
        .titre = QStringLiteral("Reçu de remboursement"),
        .type = QStringLiteral("remboursement"),
        .operation = {LigneDoc{QStringLiteral("Montant payé"), QStringLiteral("25 000 CDF")},
            LigneDoc{QStringLiteral("Pénalité de retard"), QStringLiteral("− 500 CDF"), true, true}},
        .avant = {LigneDoc{QStringLiteral("Reste dû"), QStringLiteral("100 000 CDF")}},
        .apres = {LigneDoc{QStringLiteral("Reste dû"), QStringLiteral("75 000 CDF")}},
        .note = QStringLiteral("¤Paiement reçu après l’échéance.")});
}

// A register of n members.
DocNuvra unRegistre(int n, const QString &premiereEntete = QStringLiteral("N°"))
{
    QList<QStringList> rangees;
    // Members count from 1 but rows from 0, so member i sits in row i - 1. Every seventh member
    // gets a red negative amount: i = 7 gives "− 700 CDF" in row 6, which colonnesEtCellules()
    // looks for.
    for (int i = 1; i <= n; ++i)
        rangees << QStringList{QString::number(i), QStringLiteral("Membre numéro %1").arg(i),
            QStringLiteral("+243 81 000 %1").arg(i, 4, 10, QLatin1Char('0')),
            i % 7 == 0 ? recu::rouge(QStringLiteral("− %1 CDF").arg(i * 100)) : QStringLiteral("%1 CDF").arg(i * 1000)};
    // The total goes last, in row n, so a register of 200 members has 201 rows, numbered 0 to 200.
    rangees << recu::ligneTotal({QString(), QStringLiteral("TOTAL"), QString(), QStringLiteral("9 999 CDF")});
    // Only the middle block has table rows, so a row number alone identifies a row in the whole
    // document. The tests index cells by row without looking at the block, and a second table with
    // rows would mix up their counts.
    return DocNuvra{
        .titre = QStringLiteral("Registre des membres"),
        .sousTitre = QStringLiteral("Cycle 2024 · état au 10/05/2024"),
        .orgNom = QStringLiteral("Coopérative Lumière"),
        .fichier = QStringLiteral("Registre"),
        .blocs = {BlocDoc{.titre = QStringLiteral("Résumé"),
                      .lignes = {LigneDoc{QStringLiteral("Membres actifs"), QString::number(n)},
                          LigneDoc{QStringLiteral("Épargne totale"), QStringLiteral("1 275 000 CDF"), true}}},
            BlocDoc{.titre = QStringLiteral("Membres"),
                .entetes = {premiereEntete, QStringLiteral("Nom"), QStringLiteral("Téléphone"),
                    QStringLiteral("Épargne")},
                .rangees = rangees,
                .notes = {QStringLiteral("¤Montants en rouge : retraits."), QStringLiteral("§¤Note grise.")}},
            BlocDoc{
                .titre = QStringLiteral("Crédits"), .entetes = {QStringLiteral("Membre"), QStringLiteral("Montant")}}},
        .avecExcel = true,
    };
}

// The file is closed when f goes out of scope, so its content is flushed by the time the caller
// hands the returned path to an external program.
QString ecrireFichier(const QByteArray &octets, const QString &nom)
{
    const QString chemin = dossierCaptures() + QLatin1Char('/') + nom;
    QFile f(chemin);
    f.open(QIODevice::WriteOnly);
    f.write(octets);
    return chemin;
}

} // namespace

class TestRecuPdf : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementTest> env;

private slots:
    // Qt Test calls this before each test function and again before each data row. The contact
    // channels are emptied because pagesEtTableau() sets an e-mail address that shows in the
    // footer mark.
    void init()
    {
        env = std::make_unique<EnvironnementTest>();
        contact::definirCanaux({});
    }
    // Destroying the environment here matters for the order: the assignment in init() alone would
    // build the new environment while the old one still exists.
    void cleanup() { env.reset(); }

    // Page sizes are in points, 1/72 inch. A5 is 148 × 210 mm, so its width is 148 / 25.4 × 72 =
    // 419.53; A4 is 210 × 297 mm, so its width is 210 / 25.4 × 72 = 595.28, which is also the
    // height of A5.
    void formats_data()
    {
        QTest::addColumn<bool>("estRecu");
        QTest::addColumn<double>("largeur");
        QTest::addColumn<double>("hauteur");
        QTest::addColumn<double>("titre");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("titreBloc");
        QTest::newRow("reçu A5") << true << 419.5275590551181 << 595.275590551181 << 15.0 << 10.0 << 11.0;
        QTest::newRow("rapport A4") << false << 595.275590551181 << 841.8897637795275 << 18.0 << 9.5 << 12.0;
    }
    void formats()
    {
        QFETCH(bool, estRecu);
        QFETCH(double, largeur);
        QFETCH(double, hauteur);
        QFETCH(double, titre);
        QFETCH(double, base);
        QFETCH(double, titreBloc);
        DocNuvra d = unRecuRecuPdf();
        // Both rows lay out the same content and differ only by this flag, so any difference in
        // page or font size comes from it.
        d.estRecu = estRecu;
        const recu::MiseEnPage m = recu::mettreEnPage(d, std::nullopt);
        QCOMPARE(m.page, QSizeF(largeur, hauteur));
        // The fonts shipped with the application are the ones in use.
        QVERIFY(QFile::exists(QStringLiteral(":/polices/DejaVuSans.ttf")));
        QVERIFY(QFile::exists(QStringLiteral(":/polices/DejaVuSans-Bold.ttf")));
        // 20 mm in points: 20 / 25.4 × 72 = 56.69. The margin is the same for both formats.
        QCOMPARE(m.marge, 56.69291338582677);
        const recu::PageDoc &p = m.pages[0];
        QCOMPARE(elementsDe(p, Role::Titre).first().taille, titre);
        QVERIFY(elementsDe(p, Role::Titre).first().gras);
        QCOMPARE(elementsDe(p, Role::Libelle).first().taille, base);
        QCOMPARE(elementsDe(p, Role::TitreBloc).first().taille, titreBloc);
        QCOMPARE(elementsDe(p, Role::Organisation).first().taille, 10.0);
        QCOMPARE(elementsDe(p, Role::SousTitre).first().taille, 9.0);
        // Everything inside the margins.
        for (const recu::ElementPage &e : p.elements) {
            // The tolerance of a millionth of a point absorbs floating-point rounding for elements
            // that touch the margin exactly.
            QVERIFY(e.cadre.left() >= m.marge - 1e-6);
            QVERIFY(e.cadre.right() <= largeur - m.marge + 1e-6);
            QVERIFY(e.cadre.top() >= m.marge - 1e-6);
            QVERIFY(e.cadre.bottom() <= hauteur - m.marge + 1e-6);
        }
        // The red bold line, and the red note without its mark.
        const auto valeurs = elementsDe(p, Role::Valeur);
        // The fixture writes this amount with the minus sign U+2212; the layout holds the plain
        // hyphen that pdfTxt() puts in its place. The value just before it checks that bold and
        // red stay on the flagged line.
        QCOMPARE(valeurs[3].texte, QStringLiteral("- 500 CDF"));
        QVERIFY(valeurs[3].gras);
        QCOMPARE(valeurs[3].couleur, QColor(0x7A, 0x1F, 0x2B));
        QVERIFY(!valeurs[2].gras);
        QCOMPARE(valeurs[2].couleur, QColor(Qt::black));
        const auto notes = elementsDe(p, Role::Note);
        // The mark in front of the note selects red and is not printed. The first and last notes
        // must differ in colour, so this also requires at least two notes on the page, the
        // fixture's own being the first.
        QCOMPARE(notes.first().texte, QStringLiteral("Paiement reçu après l'échéance."));
        QCOMPARE(notes.first().couleur, QColor(0x7A, 0x1F, 0x2B));
        QCOMPARE(notes.last().couleur, QColor(0x5B, 0x66, 0x75));
    }

    void pagesEtTableau()
    {
        contact::definirCanaux({.email = QStringLiteral("aide@velmor.test")});
        // 200 members are enough to run over several pages, and requiring three of them guarantees
        // a middle page that is neither first nor last.
        DocNuvra registre = unRegistre(200);
        registre.lienVerification = QStringLiteral("https://velmor.test/verifier/?c=REG");
        const recu::MiseEnPage m = recu::mettreEnPage(registre, std::nullopt);
        const int n = int(m.pages.size());
        QVERIFY(n >= 3);
        for (int i = 0; i < n; ++i) {
            const recu::PageDoc &p = m.pages[i];
            QCOMPARE(elementsDe(p, Role::NumeroPage).first().texte,
                QString::number(i + 1) + QLatin1Char('/') + QString::number(n));
            QCOMPARE(elementsDe(p, Role::Marque).first().texte, QStringLiteral("Nuvra · Velmor · aide@velmor.test"));
            // The title, the rule, the verification frame and the QR code belong to the first page
            // only; the following pages must have none of them, while the page number and the mark
            // are repeated.
            const int attendu = i == 0 ? 1 : 0;
            QCOMPARE(int(elementsDe(p, Role::Titre).size()), attendu);
            QCOMPARE(int(elementsDe(p, Role::Filet).size()), attendu);
            QCOMPARE(int(elementsDe(p, Role::CadreVerification).size()), attendu);
            QCOMPARE(int(elementsDe(p, Role::Qr).size()), attendu);
            // The header row opens the table on every page it runs on.
            QVERIFY(!elementsDe(p, Role::FondEntete).isEmpty());
            // Nothing reaches into the footer.
            const double basPied = elementsDe(p, Role::Marque).first().cadre.top() - 6;
            for (const recu::ElementPage &e : p.elements)
                if (e.role != Role::Marque && e.role != Role::NumeroPage)
                    QVERIFY(e.cadre.bottom() <= basPied + 1e-6);
        }
        // Each of the 201 rows printed once, whole, on one page; zebra rows.
        QMap<int, QSet<int>> pagesDeRangee;
        QSet<int> fonds;
        for (int i = 0; i < n; ++i)
            for (const recu::ElementPage &e : m.pages[i].elements) {
                // A row gives several cell elements, and a wrapped cell several more, so the pages
                // are gathered in a set: a row cut by a page break would show two pages in it.
                if (e.role == Role::Cellule)
                    pagesDeRangee[e.rangee] << i;
                if (e.role == Role::FondRangee)
                    fonds << e.rangee;
            }
        // 200 members and the total row. A row that was dropped would be missing from the map,
        // which the loop below could not notice.
        QCOMPARE(pagesDeRangee.size(), 201);
        for (auto it = pagesDeRangee.cbegin(); it != pagesDeRangee.cend(); ++it)
            QCOMPARE(it.value().size(), 1);
        // Rows count from 0, so the background falls on rows 1, 3, 5 and so on: the second member
        // has it, the first member and the total in row 200 do not.
        for (int r = 0; r <= 200; ++r)
            QCOMPARE(fonds.contains(r), r % 2 == 1);
    }

    // In a table of many narrow columns an amount stays on one line with its
    // currency (printed smaller when it must), while words of other cells
    // still wrap; "2 000 CDF" inside a sentence never splits either.
    // A share-out table of ten columns: the headings keep their words whole
    // ("Solidarité", never "Solidarit" then "é"), every amount is on one
    // line, and a column's amounts, its zeros too, share one size.
    void colonnesSelonLeurContenu()
    {
        const QStringList entetes{"N°", "Nom", "Parts", "Valeur des parts", "Épargne", "Intérêts reçus", "Solidarité",
            "Déduit", "À percevoir", "Reste dû"};
        QList<QStringList> rangees;
        // The last columns mix long amounts, bare zeros and an amount with a mark, so that one
        // column size has to suit contents of very different widths.
        for (int i = 0; i < 3; ++i)
            rangees << QStringList{QString::number(i + 1), QStringLiteral("Membre numéro %1").arg(i + 1), "5",
                "125 000,00 CDF", "100 000,00 CDF", "+ 12 500,00 CDF", "+ 2 500,00 CDF", "0", "§140 000,00 CDF", "0"};
        DocNuvra d{.titre = QStringLiteral("Rapport de clôture"),
            .orgNom = QStringLiteral("Org"),
            .fichier = QStringLiteral("R"),
            .blocs = {BlocDoc{.entetes = entetes, .rangees = rangees}}};
        const recu::MiseEnPage m = recu::mettreEnPage(d, std::nullopt);
        QStringList mots;
        // The headings are converted with pdfTxt() first because the layout is compared after that
        // same conversion. A heading such as "Valeur des parts" gives three allowed words.
        for (const QString &e : entetes)
            mots << recu::pdfTxt(e).split(u' ', Qt::SkipEmptyParts);
        QMap<QPair<int, int>, int> lignes;
        QMap<int, double> tailles;
        for (const recu::ElementPage &e : m.pages[0].elements) {
            // A wrapped heading gives one element per line. Each word of each line must be a full
            // word from the headings, so a piece such as "Solidarit" is not found and fails.
            if (e.role == Role::Entete)
                for (const QString &mot : e.texte.split(u' ', Qt::SkipEmptyParts))
                    QVERIFY2(mots.contains(mot), qPrintable(e.texte));
            if (e.role == Role::Cellule && e.colonne >= 3) {
                // The first cell met in a column fixes the size that the others in that column
                // must have. Different columns may still differ here, down to a floor of 6 points.
                if (!tailles.contains(e.colonne))
                    tailles[e.colonne] = e.taille;
                QCOMPARE(e.taille, tailles[e.colonne]);
                QVERIFY(e.taille >= 6.0);
                // Each printed line of a cell is an element of its own, so this count is the
                // number of lines the cell takes.
                ++lignes[{e.rangee, e.colonne}];
            }
        }
        // Three rows by the seven columns 3 to 9. Without this total, cells missing from the first
        // page would go unnoticed, as the loop below sees only the cells that were counted.
        QCOMPARE(lignes.size(), 3 * 7);
        for (auto it = lignes.cbegin(); it != lignes.cend(); ++it)
            QVERIFY2(it.value() == 1,
                qPrintable(QStringLiteral("rangée %1, colonne %2").arg(it.key().first).arg(it.key().second)));
    }

    // The members' share-out of a closing with shares, eleven columns too
    // wide for the page at full size: a name wraps between its words only
    // ("Amani" and "Bisimwa", never "Ama" and "ni"), "TOTAL" stays whole,
    // and every amount of the table, the zeros beside them too, is printed
    // at one size, on one line.
    void motsEntiersEtMontantsUneTaille()
    {
        const QStringList entetes{"N°", "Nom", "Parts", "Valeur des parts", "Épargne", "Intérêts reçus", "Solidarité",
            "Déduit", "À percevoir", "Reste dû"};
        const QStringList noms{"Amani Bisimwa", "Baraka Mugisho Kabila", "Neema Furaha"};
        QList<QStringList> rangees;
        // Only the first member has a deduction and a remaining debt, both marked red; the others
        // have "0" there, which puts short zeros beside very wide amounts.
        for (int i = 0; i < noms.size(); ++i)
            rangees << QStringList{QString::number(i + 1), noms[i], "12", "12 125 000,00 CDF", "10 000 000,00 CDF",
                "+ 2 125 000,00 CDF", "+ 2 500,00 CDF", i == 0 ? "¤− 50 000,00 CDF" : "0", "§12 150 000,00 CDF",
                i == 0 ? "¤16 872,19 CDF" : "0"};
        rangees << recu::ligneTotal({QString(), "TOTAL", "36", "36 375 000,00 CDF", "30 000 000,00 CDF",
            "+ 6 375 000,00 CDF", "+ 7 500,00 CDF", "− 50 000,00 CDF", "36 450 000,00 CDF", "16 872,19 CDF"});
        DocNuvra d{.titre = QStringLiteral("Rapport de clôture du cycle"),
            .orgNom = QStringLiteral("Org"),
            .fichier = QStringLiteral("R"),
            .blocs = {BlocDoc{.entetes = entetes, .rangees = rangees}}};
        const recu::MiseEnPage m = recu::mettreEnPage(d, std::nullopt);
        QSet<double> tailles;
        QMap<QPair<int, int>, int> lignesMontants;
        for (const recu::ElementPage &e : m.pages[0].elements) {
            if (e.role != Role::Cellule)
                continue;
            // The element's row and column index straight into the source table, the total being
            // row 3. The mark is removed and the text converted so that the source reads like the
            // printed cell.
            const QString cellule = recu::pdfTxt(recu::sansMarque(rangees[e.rangee][e.colonne]));
            const QStringList mots = cellule.split(u' ', Qt::SkipEmptyParts);
            // The words are compared with those of the same cell, not of the whole table: for
            // "Amani Bisimwa", a line "Amani" passes and a line "Ama" fails.
            for (const QString &mot : e.texte.split(u' ', Qt::SkipEmptyParts))
                QVERIFY2(mots.contains(mot), qPrintable(e.texte + QStringLiteral(" dans « ") + cellule + u'»'));
            // The share counts of column 2 are included with the amounts, so they too must have
            // the common size and stay on one line.
            if (e.colonne >= 2) {
                tailles << e.taille;
                ++lignesMontants[{e.rangee, e.colonne}];
            }
        }
        // The set compares sizes exactly, so two columns whose sizes differ by a rounding error
        // already count as two. A size of 1 also proves that there is an element to read on the
        // next line.
        QCOMPARE(tailles.size(), 1);
        QVERIFY(*tailles.begin() >= 5.0);
        for (auto it = lignesMontants.cbegin(); it != lignesMontants.cend(); ++it)
            QVERIFY2(it.value() == 1,
                qPrintable(QStringLiteral("rangée %1, colonne %2").arg(it.key().first).arg(it.key().second)));
    }

    void montantsSurUneLigne()
    {
        QStringList entetes;
        QStringList rangee;
        // Nine columns make each one narrow. Column 4 holds nothing but an amount and column 5 a
        // sentence with an amount inside it, so the two wrapping rules are tested side by side.
        for (int c = 0; c < 9; ++c) {
            entetes << QStringLiteral("Col %1").arg(c);
            rangee << (c == 4 ? QStringLiteral("1 250 000,00 CDF")
                    : c == 5  ? QStringLiteral("Payé 2 000 CDF le mardi")
                              : QStringLiteral("x"));
        }
        DocNuvra d{.titre = QStringLiteral("Rapport"),
            .orgNom = QStringLiteral("Org"),
            .fichier = QStringLiteral("R"),
            .blocs = {BlocDoc{.entetes = entetes, .rangees = {rangee}}}};
        const recu::MiseEnPage m = recu::mettreEnPage(d, std::nullopt);
        QStringList montant, phrase;
        for (const recu::ElementPage &e : m.pages[0].elements) {
            if (e.role != Role::Cellule)
                continue;
            if (e.colonne == 4) {
                montant << e.texte;
                QVERIFY(e.taille <= 8.0);
            }
            if (e.colonne == 5)
                phrase << e.texte;
        }
        // Comparing the whole list checks the text and the line count at once: an amount cut in
        // two would give two entries.
        QCOMPARE(montant, QStringList{QStringLiteral("1 250 000,00 CDF")});
        // The sentence has to wrap, otherwise the next check would prove nothing. It may break
        // around "2 000 CDF", but a break such as "Payé 2" then "000 CDF" leaves no line
        // containing it and fails.
        QVERIFY(phrase.size() > 1);
        QVERIFY2(phrase.contains(QStringLiteral("2 000 CDF"))
                || std::any_of(phrase.begin(), phrase.end(),
                    [](const QString &l) { return l.contains(QStringLiteral("2 000 CDF")); }),
            qPrintable(phrase.join(QLatin1Char('|'))));
    }

    // Only the exact heading "N°" makes the first column narrow. The other rows are near misses: a
    // plain letter o, a trailing space, and the ordinal sign U+00BA, which looks like the degree
    // sign U+00B0.
    void colonnesEtCellules_data()
    {
        QTest::addColumn<QString>("entete");
        QTest::addColumn<bool>("etroite");
        QTest::newRow("N°") << QStringLiteral("N°") << true;
        QTest::newRow("No") << QStringLiteral("No") << false;
        QTest::newRow("N° espace") << QStringLiteral("N° ") << false;
        QTest::newRow("Nº") << QStringLiteral("Nº") << false;
    }
    void colonnesEtCellules()
    {
        QFETCH(QString, entete);
        QFETCH(bool, etroite);
        const recu::MiseEnPage m = recu::mettreEnPage(unRegistre(8, entete), std::nullopt);
        QMap<int, double> x;
        QList<recu::ElementPage> cellules;
        for (const recu::ElementPage &e : m.pages[0].elements)
            if (e.role == Role::Entete)
                x[e.colonne] = e.cadre.left() - 3;
            else if (e.role == Role::Cellule)
                cellules << e;
        const double largeur = m.page.width() - 2 * m.marge;
        // Columns share the width between the margins by weight. With "N°" the weights are 0.45,
        // 1.6, 1 and 1, so a width of 405 would give 45, 160, 100 and 100; otherwise the four
        // columns are equal, 101.25 each.
        const double total = etroite ? 0.45 + 1.6 + 2 : 4;
        QVERIFY(qAbs(x[1] - x[0] - largeur * (etroite ? 0.45 : 1) / total) < 1e-6);
        QVERIFY(qAbs(x[2] - x[1] - largeur * (etroite ? 1.6 : 1) / total) < 1e-6);
        QVERIFY(qAbs(x[3] - x[2] - largeur / total) < 1e-6);
        for (const recu::ElementPage &e : m.pages[0].elements)
            if (e.role == Role::Entete) {
                QVERIFY(e.gras);
                QCOMPARE(e.couleur, QColor(Qt::white));
            } else if (e.role == Role::FondEntete) {
                QCOMPARE(e.couleur, QColor(0x16, 0x3A, 0x64));
            } else if (e.role == Role::FondRangee) {
                QCOMPARE(e.couleur, QColor(0xE8, 0xEE, 0xF6));
            }
        // Row 7 (the 7th member) has a red cell; the total row is bold.
        bool rouge = false, total8 = false;
        for (const recu::ElementPage &c : cellules) {
            if (c.rangee == 6 && c.colonne == 3) {
                QCOMPARE(c.texte, QStringLiteral("- 700 CDF"));
                QCOMPARE(c.couleur, QColor(0x7A, 0x1F, 0x2B));
                QVERIFY(!c.gras);
                rouge = true;
            }
            if (c.rangee == 8 && c.colonne == 1) {
                QCOMPARE(c.texte, QStringLiteral("TOTAL"));
                QVERIFY(c.gras);
                QCOMPARE(c.couleur, QColor(Qt::black));
                total8 = true;
            }
            if (c.rangee == 0 && c.colonne == 1)
                QVERIFY(!c.gras);
        }
        QVERIFY(rouge && total8);
        // Notes read red only: "§¤" prints grey, not bold, without marks.
        const auto notes = elementsDe(m.pages.last(), Role::Note);
        QCOMPARE(notes.last().texte, QStringLiteral("Note grise."));
        QCOMPARE(notes.last().couleur, QColor(0x5B, 0x66, 0x75));
        QVERIFY(!notes.last().gras);
        // The third block has a header and no row: no table at all.
        for (const recu::PageDoc &p : m.pages)
            for (const recu::ElementPage &e : p.elements)
                if (e.bloc == 2)
                    QVERIFY(e.role == Role::TitreBloc);
    }

    // Each row covers one family of characters that are replaced, sometimes by several letters,
    // such as "5 €" which becomes "5 EUR". A character with no replacement becomes one question
    // mark; the emoji takes two UTF-16 units yet must give a single one. Latin-1 letters and
    // guillemets pass unchanged.
    void pdfTxt_data()
    {
        QTest::addColumn<QString>("entree");
        QTest::addColumn<QString>("sortie");
        QTest::newRow("euro") << QStringLiteral("5 €") << QStringLiteral("5 EUR");
        QTest::newRow("espaces") << QStringLiteral("1\u202F000\u00A0F") << QStringLiteral("1 000 F");
        QTest::newRow("Œ œ") << QStringLiteral("Œuvre cœur") << QStringLiteral("OEuvre coeur");
        QTest::newRow("coche") << QStringLiteral("✓ ⚠") << QStringLiteral("v !");
        QTest::newRow("tirets") << QStringLiteral("− – — •") << QStringLiteral("- - - -");
        QTest::newRow("guillemets") << QStringLiteral("‘a’ “b”") << QStringLiteral("'a' \"b\"");
        QTest::newRow("divers") << QStringLiteral("a → b ≈ c…") << QStringLiteral("a -> b ~ c...");
        QTest::newRow("grec cyrillique emoji") << QStringLiteral("αЖ😀x") << QStringLiteral("???x");
        QTest::newRow("latin-1") << QStringLiteral("éàç «»ÿ") << QStringLiteral("éàç «»ÿ");
    }
    void pdfTxt()
    {
        QFETCH(QString, entree);
        QFETCH(QString, sortie);
        QCOMPARE(recu::pdfTxt(entree), sortie);
    }

    void logo()
    {
        // The image is encoded in memory as a 20 × 10 PNG, twice as wide as it is high, so that
        // the fitting checked below has one side that limits the scale.
        const QByteArray png = [] {
            QImage i(20, 10, QImage::Format_RGB32);
            i.fill(Qt::red);
            QByteArray b;
            QBuffer buf(&b);
            buf.open(QIODevice::WriteOnly);
            i.save(&buf, "PNG");
            return b;
        }();
        // Two organisations share the name "Espoir" and the first has a null logo, so the lookup
        // must go on past it to the second. "Autre" holds a valid logo that must not be returned
        // for an unknown name.
        Local::ecrire(QStringLiteral("orgs"),
            Json::array({Json{{"nom", "Autre"}, {"logo", png.toBase64().toStdString()}},
                Json{{"nom", "Espoir"}, {"logo", nullptr}},
                Json{{"nom", "Espoir"}, {"logo", png.toBase64().toStdString()}},
                Json{{"nom", "Cassé"}, {"logo", "pas du base64 !"}}}));
        QCOMPARE(attendre(recu::logoOrganisation(QStringLiteral("Espoir"))), std::optional<QByteArray>(png));
        QVERIFY(!attendre(recu::logoOrganisation(QStringLiteral("Inconnue"))));
        QVERIFY(!attendre(recu::logoOrganisation(QStringLiteral("Cassé"))));

        DocNuvra d = unRecuRecuPdf();
        // The logo is passed as an argument and not looked up by name, so the organisation name in
        // the fixture plays no part here.
        const recu::MiseEnPage m = recu::mettreEnPage(d, png);
        const auto logos = elementsDe(m.pages[0], Role::Logo);
        QCOMPARE(logos.size(), 1);
        // 20 × 10 fitted in 44 × 44, centred.
        QCOMPARE(logos[0].cadre.size(), QSizeF(44, 22));
    }

    void imagesIllisibles_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::newRow("pas une image") << QByteArray("ceci n'est pas une image");
        QTest::newRow("vide") << QByteArray();
        // A bitmap header that declares 8000 × 8000 pixels and holds none.
        QByteArray bmp(54, '\0');
        bmp[0] = 'B';
        bmp[1] = 'M';
        // BMP fields are little-endian, hence the explicit conversion on any host. The two headers
        // take 14 + 40 = 54 bytes, which is also where the pixels would start. At 24 bits per
        // pixel the declared size would need 192 million bytes.
        qToLittleEndian<quint32>(54, bmp.data() + 10);
        qToLittleEndian<quint32>(40, bmp.data() + 14);
        qToLittleEndian<qint32>(8000, bmp.data() + 18);
        qToLittleEndian<qint32>(8000, bmp.data() + 22);
        qToLittleEndian<quint16>(1, bmp.data() + 26);
        qToLittleEndian<quint16>(24, bmp.data() + 28);
        QTest::newRow("64 mégapixels") << bmp;
    }
    void imagesIllisibles()
    {
        QFETCH(QByteArray, octets);
        DocNuvra d = unRecuRecuPdf();
        // The same bytes serve as the photo, carried by the document, and as the logo, passed
        // separately. Both must be left out of the layout, and the PDF must still be produced.
        d.photo = octets;
        const recu::MiseEnPage m = recu::mettreEnPage(d, octets);
        QCOMPARE(compter(m, Role::Photo), 0);
        QCOMPARE(compter(m, Role::Logo), 0);
        QVERIFY(!attendre(recu::construirePdf(d)).isEmpty());
    }

    void verification()
    {
        DocNuvra d = unRecuRecuPdf();
        d.lienVerification = QStringLiteral("https://velmor.test/verifier/?c=AB12-CD34");
        recu::MiseEnPage m = recu::mettreEnPage(d, std::nullopt);
        const recu::PageDoc &p = m.pages[0];
        QCOMPARE(elementsDe(p, Role::Qr).first().cadre.size(), QSizeF(80, 80));
        QCOMPARE(elementsDe(p, Role::TitreVerification).first().texte, QStringLiteral("Attestation vérifiable"));
        // With no label given, the link itself stands in for it, so the same text is expected in
        // both places.
        QCOMPARE(elementsDe(p, Role::LibelleVerification).first().texte, *d.lienVerification);
        QCOMPARE(elementsDe(p, Role::LibelleVerification).first().couleur, QColor(0x5B, 0x66, 0x75));
        QCOMPARE(elementsDe(p, Role::LienVerification).first().texte, *d.lienVerification);
        QCOMPARE(elementsDe(p, Role::LienVerification).first().taille, 7.5);
        d.libelleVerification = QStringLiteral("Attestation n° 12");
        // This assignment replaces the pages that p refers to, so p must not be used after it; the
        // check below goes back to m.pages[0].
        m = recu::mettreEnPage(d, std::nullopt);
        QCOMPARE(elementsDe(m.pages[0], Role::LibelleVerification).first().texte, QStringLiteral("Attestation n° 12"));
    }

    void poppler()
    {
        // The test depends on external programs, so it is skipped where they are not installed
        // instead of failing.
        if (outil("pdftotext").isEmpty() || outil("pdftoppm").isEmpty())
            QSKIP("poppler-utils absent");
        // The name of the connected account is expected on the receipt as the cashier, "Caissier :
        // Jean K.".
        recu::definirCompteConnecte([] {
            return std::optional<Utilisateur>(
                Utilisateur{.id = QStringLiteral("u"), .email = {}, .metadonnees = Json{{"nom", "Jean K."}}});
        });
        DocNuvra r = unRecuRecuPdf();
        r.lienVerification = QStringLiteral("https://velmor.test/verifier/?c=AB12-CD34");
        const QString fr = ecrireFichier(attendre(recu::construirePdf(r)), QStringLiteral("recu.pdf"));
        // The account is removed only once the PDF has been awaited and written, and before any
        // check that could leave the function early, so it does not stay set for later tests.
        recu::definirCompteConnecte({});
        const QString texteRecu = lancer(outil("pdftotext"), {QStringLiteral("-layout"), fr, QStringLiteral("-")});
        // unRecuRecuPdf() sets no date, so the date and time expected here do not come from the
        // fixture.
        for (const QString &attendu : {QStringLiteral("AVEC Espoir de Kinshasa"),
                 QStringLiteral("Reçu de remboursement"), QStringLiteral("Reçu n° 3F2A9C1E · 10/05/2024 à 12:00"),
                 QStringLiteral("Pénalité de retard"), QStringLiteral("- 500 CDF"),
                 QStringLiteral("Caissier : Jean K."), QStringLiteral("Nuvra · Velmor"), QStringLiteral("1/1")})
            QVERIFY2(texteRecu.contains(attendu), qPrintable(attendu + QStringLiteral(" absent de :\n") + texteRecu));
        const QString info = lancer(outil("pdfinfo"), {fr});
        QVERIFY(info.contains(QStringLiteral("Pages:           1")));
        QVERIFY(info.contains(QStringLiteral("Reçu de remboursement")));
        QVERIFY(info.contains(QStringLiteral("Velmor")));
        QVERIFY(info.contains(QStringLiteral("(A5)")));
        const QString polices = lancer(outil("pdffonts"), {fr});
        // The trailing space in "DejaVuSans " matters: without it the bold font's name would
        // satisfy both conditions.
        QVERIFY(polices.contains(QStringLiteral("DejaVuSans ")) && polices.contains(QStringLiteral("DejaVuSans-Bold")));

        // The QR code read back from the picture: every module matches.
        const int dpi = 288;
        const QTemporaryDir lecture; // the picture is read back, not kept
        // With -singlefile, pdftoppm adds no page number to the name, so the picture is exactly
        // recu-qr.png.
        lancer(outil("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), fr,
                lecture.filePath(QStringLiteral("recu-qr"))});
        const QImage image(lecture.filePath(QStringLiteral("recu-qr.png")));
        QVERIFY(!image.isNull());
        // The layout is computed again with the same document to learn where the QR code lies, in
        // points; the picture is in pixels, 288 / 72 = 4 per point.
        const recu::ElementPage qr = elementsDe(recu::mettreEnPage(r, std::nullopt).pages[0], Role::Qr).first();
        const MatriceQr attendue = *matriceQr(r.lienVerification->toUtf8());
        // The code is 80 points wide, or 320 pixels, divided by the number of modules on a side.
        // With 29 modules, each would be about 11 pixels.
        const double module = 80.0 / attendue.cote * dpi / 72;
        for (int y = 0; y < attendue.cote; ++y)
            for (int x = 0; x < attendue.cote; ++x) {
                // Sampling the centre of each module, hence the added half, keeps clear of the
                // smoothed edges between black and white.
                const QPoint c(int(qr.cadre.x() * dpi / 72 + (x + 0.5) * module),
                    int(qr.cadre.y() * dpi / 72 + (y + 0.5) * module));
                QCOMPARE(qGray(image.pixel(c)) < 128, attendue.noir(x, y));
            }

        const QString fa = ecrireFichier(attendre(recu::construirePdf(unRegistre(120))), QStringLiteral("rapport.pdf"));
        const QString texteRapport = lancer(outil("pdftotext"), {QStringLiteral("-layout"), fa, QStringLiteral("-")});
        // The space after "Membre numéro 1 " keeps it from matching members 10 or 100. The page
        // marks fix the length at three pages, so a change of row height or spacing may require
        // new figures here.
        for (const QString &attendu : {QStringLiteral("Registre des membres"), QStringLiteral("Membre numéro 1 "),
                 QStringLiteral("Membre numéro 120"), QStringLiteral("TOTAL"),
                 QStringLiteral("Montants en rouge : retraits."), QStringLiteral("1/3"), QStringLiteral("2/3"),
                 QStringLiteral("3/3")})
            QVERIFY2(texteRapport.contains(attendu), qPrintable(attendu));
        QVERIFY(lancer(outil("pdfinfo"), {fa}).contains(QStringLiteral("Pages:           3")));

        // Page 1 of each, for a person to look at.
        for (const auto &[pdf, nom] : {std::pair{fr, QStringLiteral("recu")}, std::pair{fa, QStringLiteral("rapport")}})
            lancer(outil("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-f"),
                    QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                    dossierCaptures() + QLatin1Char('/') + nom});
        QVERIFY(QFile::exists(dossierCaptures() + QStringLiteral("/recu.png")));
    }
};

// TestRecuPdf declares Q_OBJECT in a .cpp file, so the moc output has to be included after the
// class for the program to link.
QTEST_MAIN(TestRecuPdf)
#include "tst_recu_pdf.moc"
