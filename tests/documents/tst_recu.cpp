/*
 * Checks how receipts and reports turn into plain text, an Excel workbook and the archive row that
 * is queued for sending. Two sample documents feed most of these tests, with the expected results
 * written out in full. Workbooks are built in memory, then unzipped and read back from their XML,
 * so the checks bear on the stored file and not on the code that wrote it. The signed-in account
 * and the contact channels are shared settings that end up in the output: init clears them, and a
 * test that needs them sets them before building its document.
 */
#include "base/contact.h"
#include "documents/recu.h"
#include "platform/zip_memoire.h"
#include "support/attente.h"
#include "support/environnement.h"

#include <QXmlStreamReader>
#include <QtTest>

namespace {

// --- Reading back a workbook: unzip it and read the sheet XML ---------------
struct CelluleLue
{
    // Holds the plain text for a shared string only. Any other cell reads as '#', its type and its
    // raw value, so a number written in place of a text cannot pass for it.
    QString texte;
    bool style = false; // the cell carries a style
    bool gras = false;
    QString couleur; // ARGB of the font when styled
};

// What the tests need from the first sheet, next to the names of all the sheets. Cells are keyed
// by their reference, so the number of entries is also the number of cells written.
struct ClasseurLu
{
    QStringList feuilles;
    QMap<QString, CelluleLue> cellules; // "A1" -> cell
    QMap<int, double> largeurs; // column (1-based) -> width
    // Takes the number of the last row element met, which is the bottom row because rows are
    // stored in ascending order.
    int dernieresLigne = 0;
};

// The sheet is read last because its cells hold only indexes: a text cell points into the shared
// strings, and a style number points to a format that in turn points to a font. One XML reader
// serves the four parts in turn and is cleared before each new one.
ClasseurLu lireClasseur(const QByteArray &octets)
{
    ClasseurLu r;
    ArchiveZip zip(octets);
    const QByteArray classeur = zip.lireTout(QStringLiteral("xl/workbook.xml"));
    const QByteArray partages = zip.lireTout(QStringLiteral("xl/sharedStrings.xml"));
    const QByteArray styles = zip.lireTout(QStringLiteral("xl/styles.xml"));
    const QByteArray feuille = zip.lireTout(QStringLiteral("xl/worksheets/sheet1.xml"));

    QXmlStreamReader x(classeur);
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet")
            r.feuilles << x.attributes().value(QLatin1String("name")).toString();

    // A string's position in this list is the index that cells use. This relies on each shared
    // string holding a single text element; one split into several runs would shift the indexes
    // after it.
    QStringList chaines;
    x.clear();
    x.addData(partages);
    while (!x.atEnd())
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"t")
            chaines << x.readElementText();

    struct Police
    {
        bool gras = false;
        QString couleur;
    };
    QList<Police> polices;
    // Position is the style number found on a cell, value is the index of its font in polices.
    QList<int> xfPolice;
    // The same element names occur elsewhere in the styles part: xf also under cellStyleXfs, color
    // also under borders. Counting those would shift the indexes or overwrite a font's colour, so
    // the flags limit the reading to the two sections that matter.
    bool dansPolices = false, dansXf = false;
    x.clear();
    x.addData(styles);
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"fonts")
                dansPolices = true;
            else if (x.name() == u"cellXfs")
                dansXf = true;
            else if (dansPolices && x.name() == u"font")
                polices << Police{};
            else if (dansPolices && x.name() == u"b")
                polices.last().gras = true;
            else if (dansPolices && x.name() == u"color")
                polices.last().couleur = x.attributes().value(QLatin1String("rgb")).toString();
            else if (dansXf && x.name() == u"xf")
                xfPolice << x.attributes().value(QLatin1String("fontId")).toInt();
        } else if (t == QXmlStreamReader::EndElement) {
            if (x.name() == u"fonts")
                dansPolices = false;
            else if (x.name() == u"cellXfs")
                dansXf = false;
        }
    }

    x.clear();
    x.addData(feuille);
    // Kept outside the loop because the value element comes after the start of its cell and
    // carries neither the reference nor the type.
    QString ref;
    QString type;
    int s = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t != QXmlStreamReader::StartElement)
            continue;
        // One col element may cover a range: min 3 and max 10 would set the width of the eight
        // columns from 3 to 10.
        if (x.name() == u"col") {
            const int min = x.attributes().value(QLatin1String("min")).toInt();
            const int max = x.attributes().value(QLatin1String("max")).toInt();
            for (int c = min; c <= max; ++c)
                r.largeurs[c] = x.attributes().value(QLatin1String("width")).toDouble();
        } else if (x.name() == u"row") {
            r.dernieresLigne = x.attributes().value(QLatin1String("r")).toInt();
        } else if (x.name() == u"c") {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
            s = x.attributes().value(QLatin1String("s")).toInt();
            CelluleLue c;
            // Style 0 is the default format, and a cell without the attribute also reads as 0, so
            // both count as unstyled.
            c.style = s > 0;
            // An index outside either list leaves the cell with no bold and no colour instead of
            // reading past the end.
            if (c.style && s < xfPolice.size() && xfPolice[s] < polices.size()) {
                c.gras = polices[xfPolice[s]].gras;
                c.couleur = polices[xfPolice[s]].couleur;
            }
            // Recorded before any value is read, so a cell that has a style but no content still
            // exists in the map and is counted.
            r.cellules[ref] = c;
        } else if (x.name() == u"v") {
            const QString v = x.readElementText();
            // With type "s", a value of 4 means the fifth shared string, and an index beyond the
            // list gives an empty text. A plain number 12 without a type would read "#12".
            r.cellules[ref].texte = type == u"s" ? chaines.value(v.toInt()) : QStringLiteral("#") + type + v;
        }
    }
    return r;
}

// A receipt used by several tests.
DocNuvra unRecuRecu()
{
    // The phone has outer spaces and the e-mail is empty, to show how both are cleaned. The two
    // flags on the penalty line make it bold and red in the workbook. The cashier's name becomes a
    // note while the receipt is being built, so the account must be set before this call.
    return recu::recu({
        .orgId = QStringLiteral("org-1"),
        .orgNom = QStringLiteral("AVEC Espoir"),
        .membre = Json{{"id", "m-1"}, {"numero", 7}, {"nom_complet", "Awa Diallo"}, {"telephone", " +243 81 234 5678 "},
            {"email", ""}},
        .numero = QStringLiteral("3F2A9C1E"),
        .titre = QStringLiteral("Reçu de remboursement"),
        .type = QStringLiteral("remboursement"),
        .operation = {LigneDoc{QStringLiteral("Montant payé"), QStringLiteral("25 000 CDF")},
            LigneDoc{QStringLiteral("Pénalité"), QStringLiteral("− 500 CDF"), true, true}},
        .avant = {LigneDoc{QStringLiteral("Reste dû"), QStringLiteral("100 000 CDF")}},
        .apres = {LigneDoc{QStringLiteral("Reste dû"), QStringLiteral("75 000 CDF")}},
        .note = QStringLiteral("Paiement en espèces."),
    });
}

// A report with a numbered table, a total row, a red cell, marked notes and
// a titled block with a header and no rows.
DocNuvra unRapportRecu()
{
    // The cell "=SOMME(A1)" looks like a formula and must come out as ordinary text. No archive
    // information is given, which makes this the document that the archive functions have to
    // refuse or skip.
    return DocNuvra{
        .titre = QStringLiteral("Registre des membres"),
        .orgNom = QStringLiteral("Coopérative Lumière"),
        .fichier = QStringLiteral("Registre"),
        .blocs = {BlocDoc{.titre = QStringLiteral("Membres"),
                      .entetes = {QStringLiteral("N°"), QStringLiteral("Nom"), QStringLiteral("Épargne")},
                      .rangees = {{QStringLiteral("1"), QStringLiteral("Awa"), QStringLiteral("10 000")},
                          {QStringLiteral("2"), QStringLiteral("Binta"), recu::rouge(QStringLiteral("− 300"))},
                          {QStringLiteral("3"), QStringLiteral("=SOMME(A1)"), QStringLiteral("0")},
                          recu::ligneTotal({QString(), QStringLiteral("TOTAL"), QStringLiteral("9 700")})},
                      .notes = {QStringLiteral("¤Attention : solde négatif"), QStringLiteral("§Note en gras"),
                          QStringLiteral("simple")}},
            BlocDoc{
                .titre = QStringLiteral("Crédits"), .entetes = {QStringLiteral("Membre"), QStringLiteral("Montant")}}},
        .avecExcel = true,
        .lienVerification = QStringLiteral("https://velmor.test/verifier/?c=ABC"),
    };
}

// The name in the metadata is printed as the cashier, and the id ends up as the author of the
// archive row.
std::optional<Utilisateur> unCompte()
{
    return Utilisateur{.id = QStringLiteral("u-1"),
        .email = QStringLiteral("caisse@espoir.test"),
        .metadonnees = Json{{"nom", "Jean K."}}};
}

} // namespace

class TestRecu : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementTest> env;

private slots:
    // recuComplet expects 10/05/2024 at 12:00 without touching the clock, so a new environment has
    // to supply that time, even after a test that fixed another one. The account and the channels
    // are emptied here so that no name or address is left over.
    void init()
    {
        env = std::make_unique<EnvironnementTest>();
        contact::definirCanaux({});
        recu::definirCompteConnecte({});
    }
    void cleanup()
    {
        recu::definirCompteConnecte({});
        env.reset();
    }

    // The rule shown by these rows: runs of blanks fold into one space, forbidden and control
    // characters become hyphens, the ends are trimmed and the result stops at 110 UTF-16 units.
    void nomFichier_data()
    {
        QTest::addColumn<QString>("entree");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("neuf interdits") << QStringLiteral("a\\b/c:d*e?f\"g<h>i|j")
                                        << QStringLiteral("a-b-c-d-e-f-g-h-i-j");
        QTest::newRow("titre") << QStringLiteral("Rapport: mai/juin **") << QStringLiteral("Rapport- mai-juin --");
        QTest::newRow("blancs seuls") << QStringLiteral(" \t\n  ") << QString();
        // Tab and line break are control characters too, yet they give one space and no hyphen, so
        // blanks must be folded before control characters are replaced.
        QTest::newRow("blancs repliés") << QStringLiteral("  a \t\n b  ") << QStringLiteral("a b");
        QTest::newRow("111 lettres") << QString(111, QLatin1Char('x')) << QString(110, QLatin1Char('x'));
        // The cut at 110 leaves a blank in last place, so trimming must also happen after the cut:
        // 109 letters remain.
        QTest::newRow("110e blanc") << QString(109, QLatin1Char('x')) + QStringLiteral(" yy")
                                    << QString(109, QLatin1Char('x'));
        QTest::newRow("contrôles") << QStringLiteral("a") + QChar(0x01) + QStringLiteral("b") + QChar(0x7F)
                + QChar(0x1F) << QStringLiteral("a-b--");
        // The emoji takes two UTF-16 units, the 110th and 111th. The cut falls between them, and
        // the orphaned half has to go too, or the name would not be valid text.
        QTest::newRow("paire coupée") << QString(109, QLatin1Char('x')) + QStringLiteral("😀z")
                                      << QString(109, QLatin1Char('x'));
    }
    void nomFichier()
    {
        QFETCH(QString, entree);
        QFETCH(QString, attendu);
        QCOMPARE(recu::nomFichier(entree), attendu);
    }

    // At the start of a text '§' means bold and '¤' means red, in either order and even repeated.
    // Further inside, as in "a§b", they are ordinary characters.
    void marques_data()
    {
        QTest::addColumn<QString>("t");
        QTest::addColumn<QString>("sans");
        QTest::addColumn<bool>("gras");
        QTest::addColumn<bool>("rouge");
        QTest::newRow("§¤§Total") << QStringLiteral("§¤§Total") << QStringLiteral("Total") << true << true;
        QTest::newRow("a§b") << QStringLiteral("a§b") << QStringLiteral("a§b") << false << false;
        // A lone marker gives an empty text that is still bold, which is what ligneTotal produces
        // for an empty cell.
        QTest::newRow("§ seul") << QStringLiteral("§") << QString() << true << false;
        QTest::newRow("§¤mot") << QStringLiteral("§¤mot") << QStringLiteral("mot") << true << true;
        QTest::newRow("¤§mot") << QStringLiteral("¤§mot") << QStringLiteral("mot") << true << true;
        QTest::newRow("§5") << QStringLiteral("§5") << QStringLiteral("5") << true << false;
        QTest::newRow("¤5") << QStringLiteral("¤5") << QStringLiteral("5") << false << true;
    }
    void marques()
    {
        QFETCH(QString, t);
        QFETCH(QString, sans);
        QFETCH(bool, gras);
        QFETCH(bool, rouge);
        QCOMPARE(recu::sansMarque(t), sans);
        QCOMPARE(recu::_estGras(t), gras);
        QCOMPARE(recu::_estRouge(t), rouge);
    }

    // Every cell gets the bold mark, the empty one included, so the style covers the whole total
    // row. The second argument adds the red mark after it: "x" becomes "§¤x".
    void ligneTotal()
    {
        QCOMPARE(recu::ligneTotal({QString(), QStringLiteral("TOTAL"), QStringLiteral("5 000")}),
            QStringList({QStringLiteral("§"), QStringLiteral("§TOTAL"), QStringLiteral("§5 000")}));
        QCOMPARE(recu::ligneTotal({QStringLiteral("x")}, true), QStringList{QStringLiteral("§¤x")});
        QCOMPARE(recu::rouge(QStringLiteral("x")), QStringLiteral("¤x"));
    }

    void petitsTextes()
    {
        // These ids are pinned because archive rows are recognised by them: with another digest or
        // layout, a receipt that is already stored would get a different id and appear twice.
        QCOMPARE(recu::idStable(QStringLiteral("abc")), QStringLiteral("90015098-3cd2-4fb0-a696-3f7d28e17f72"));
        // The UTF-8 bytes of the key are digested.
        QCOMPARE(recu::idStable(QStringLiteral("é")), QStringLiteral("66ddcd97-cfde-4bb2-a6fb-8a999b4bc76f"));
        QCOMPARE(
            recu::idStable(QStringLiteral("reunion|r-1|m-1")), QStringLiteral("22534cc5-dc56-4c0c-a0a3-f566816a38ec"));
        // One minute past midnight shows the zero padding and catches a date that slips to the day
        // before.
        Horloge::fixer(QDateTime(QDate(2026, 3, 7), QTime(0, 1)));
        QCOMPARE(recu::maintenant(), QStringLiteral("07/03/2026 à 00:01"));
        QCOMPARE(recu::datePourFichier(), QStringLiteral("2026-03-07"));
        Horloge::fixer(QDateTime(QDate(2026, 3, 7), QTime(21, 5)));
        QCOMPARE(recu::maintenant(), QStringLiteral("07/03/2026 à 21:05"));
        QCOMPARE(recu::numeroCourt(QStringLiteral("3f2a9c1e-0b7d-4aaa-8bbb-123456789abc")), QStringLiteral("3F2A9C1E"));
        // Hyphens are removed before the first eight characters are taken: "3f-2a-9c1e0b" becomes
        // "3f2a9c1e0b", then "3F2A9C1E". Cutting first would give only six characters.
        QCOMPARE(recu::numeroCourt(QStringLiteral("3f-2a-9c1e0b")), QStringLiteral("3F2A9C1E"));
        QCOMPARE(recu::_d2(7), QStringLiteral("07"));
        QCOMPARE(recu::_d2(12), QStringLiteral("12"));
    }

    // A name that is present wins even when it is empty. Only a missing or null name falls back to
    // the e-mail, so "nom vide" gives an empty text although an address exists.
    void caissierNom_data()
    {
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("nom") << QByteArray(R"({"nom":"Jean"})") << QStringLiteral("e@x.t") << QStringLiteral("Jean");
        QTest::newRow("nom vide") << QByteArray(R"({"nom":""})") << QStringLiteral("e@x.t") << QString();
        QTest::newRow("sans nom") << QByteArray("{}") << QStringLiteral("e@x.t") << QStringLiteral("e@x.t");
        QTest::newRow("nom nul") << QByteArray(R"({"nom":null})") << QStringLiteral("e@x.t") << QStringLiteral("e@x.t");
        QTest::newRow("anonyme") << QByteArray("{}") << QString() << QString();
    }
    void caissierNom()
    {
        QFETCH(QByteArray, meta);
        QFETCH(QString, email);
        QFETCH(QString, attendu);
        const Utilisateur u{
            .id = QStringLiteral("u"), .email = email, .metadonnees = json::decoder(meta.toStdString())};
        // The account is copied into the function, which may be called at any moment until it is
        // replaced.
        recu::definirCompteConnecte([u] { return std::optional<Utilisateur>(u); });
        QCOMPARE(recu::caissierNom(), attendu);
        // A function that returns no account must give an empty name for every row, whatever the
        // account before it held.
        recu::definirCompteConnecte([] { return std::optional<Utilisateur>(); });
        QCOMPARE(recu::caissierNom(), QString());
    }

    // Both shared settings show up in the text: the account gives the "Caissier" line and the
    // contact channel ends the last line. The receipt number and the time share one line under the
    // title, which is put in capitals, accents included.
    void recuComplet()
    {
        recu::definirCompteConnecte(unCompte);
        contact::definirCanaux({.email = QStringLiteral("aide@velmor.test")});
        const DocNuvra d = unRecuRecu();
        QCOMPARE(d.texte(),
            QStringLiteral("AVEC Espoir\n"
                           "REÇU DE REMBOURSEMENT\n"
                           "Reçu n° 3F2A9C1E · 10/05/2024 à 12:00\n"
                           "— Membre —\n"
                           "Nom : Awa Diallo\n"
                           "N° de membre : 7\n"
                           "— Opération —\n"
                           "Montant payé : 25 000 CDF\n"
                           "Pénalité : − 500 CDF\n"
                           "— Situation avant —\n"
                           "Reste dû : 100 000 CDF\n"
                           "— Situation après —\n"
                           "Reste dû : 75 000 CDF\n"
                           "Paiement en espèces.\n"
                           "Caissier : Jean K.\n"
                           "Merci de garder ce reçu.\n"
                           "Nuvra · Velmor · aide@velmor.test"));
        // The operation in the file name is the title without "Reçu de", and the fixed first word
        // carries no accent.
        QCOMPARE(d.fichier, QStringLiteral("RECU DU MEMBRE 7 - Awa Diallo - remboursement - 3F2A9C1E"));
        QCOMPARE(d.telephone, std::optional<QString>(QStringLiteral("+243 81 234 5678")));
        QVERIFY(!d.email);
        QVERIFY(d.estRecu && !d.avecExcel);
        QVERIFY(d.archive);
        // No archive key was passed, so one is made from the type, the receipt number and the
        // member's id, joined with bars.
        QCOMPARE(d.archive->cle, QStringLiteral("remboursement|3F2A9C1E|m-1"));
        QCOMPARE(d.archive->membreId, std::optional<QString>(QStringLiteral("m-1")));
        // The own id, text and reference are left unset on a new receipt; they belong to rows
        // reopened from the archive.
        QVERIFY(!d.archive->reunionId && !d.archive->id && !d.archive->contenu && !d.archive->reference);
    }

    // The opening words are removed from the title, the longest form first: cutting only "Reçu de
    // " from "Reçu de la réunion n° 4" would leave "la réunion n° 4". They must stand at the very
    // start and match in case, otherwise the title is kept whole.
    void recuTitresEtBlocs_data()
    {
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("court");
        QTest::newRow("réunion") << QStringLiteral("Reçu de la réunion n° 4") << QStringLiteral("réunion n° 4");
        QTest::newRow("anticipé") << QStringLiteral("Reçu de remboursement anticipé")
                                  << QStringLiteral("remboursement anticipé");
        QTest::newRow("amendes") << QStringLiteral("Reçu de règlement d'amendes")
                                 << QStringLiteral("règlement d'amendes");
        QTest::newRow("d'") << QStringLiteral("Reçu d'adhésion") << QStringLiteral("adhésion");
        QTest::newRow("sans préfixe") << QStringLiteral("Attestation de reçu") << QStringLiteral("Attestation de reçu");
        QTest::newRow("casse") << QStringLiteral("reçu de crédit") << QStringLiteral("reçu de crédit");
    }
    void recuTitresEtBlocs()
    {
        QFETCH(QString, titre);
        QFETCH(QString, court);
        // A member without number or phone, nobody signed in, no lines
        // before or after: blocks Membre, Opération and the notes only.
        const DocNuvra d = recu::recu({.orgId = QStringLiteral("o"),
            .orgNom = QStringLiteral("O"),
            .membre = Json{{"id", "m"}, {"nom_complet", "Binta"}},
            .numero = QStringLiteral("AB12CD34"),
            .titre = titre,
            .type = QStringLiteral("reunion"),
            .operation = {LigneDoc{QStringLiteral("Épargne"), QStringLiteral("1 000")}},
            .avant = {},
            .apres = {},
            .cleArchive = QStringLiteral("reunion|r-1|m"),
            .reunionId = QStringLiteral("r-1")});
        // Without a member number the name follows "MEMBRE" directly, with no gap or placeholder
        // left for it.
        QCOMPARE(d.fichier, QStringLiteral("RECU DU MEMBRE - Binta - ") + court + QStringLiteral(" - AB12CD34"));
        // The empty lists before and after the operation give no block at all, not blocks with a
        // heading and nothing below.
        QCOMPARE(d.blocs.size(), 3);
        QCOMPARE(d.blocs[0].titre, std::optional<QString>(QStringLiteral("Membre")));
        QCOMPARE(d.blocs[1].titre, std::optional<QString>(QStringLiteral("Opération")));
        QVERIFY(!d.blocs[2].titre);
        // With nobody signed in, the cashier line is dropped entirely.
        QCOMPARE(d.blocs[2].notes, QStringList{QStringLiteral("Merci de garder ce reçu.")});
        QVERIFY(!d.telephone && !d.email);
        // The key passed in is used as it is, in place of the one built from type, number and
        // member.
        QCOMPARE(d.archive->cle, QStringLiteral("reunion|r-1|m"));
        QCOMPARE(d.archive->reunionId, std::optional<QString>(QStringLiteral("r-1")));
    }

    void texteRapport()
    {
        // The credits block has headers but no rows, so the text prints its heading and leaves the
        // header line out. The empty first cell of the total row still takes its place before the
        // bar, and the colour and bold marks are removed.
        QCOMPARE(unRapportRecu().texte(),
            QStringLiteral("Coopérative Lumière\n"
                           "REGISTRE DES MEMBRES\n"
                           "— Membres —\n"
                           "N° | Nom | Épargne\n"
                           "1 | Awa | 10 000\n"
                           "2 | Binta | − 300\n"
                           "3 | =SOMME(A1) | 0\n"
                           " | TOTAL | 9 700\n"
                           "Attention : solde négatif\n"
                           "Note en gras\n"
                           "simple\n"
                           "— Crédits —\n"
                           "Vérifier : https://velmor.test/verifier/?c=ABC\n"
                           "Nuvra · Velmor"));
        // Without blocks only the organisation, title, subtitle and closing line remain, with no
        // blank line between them.
        const DocNuvra vide{
            .titre = QStringLiteral("Titre"), .sousTitre = QStringLiteral("Sous"), .orgNom = QStringLiteral("Org")};
        QCOMPARE(vide.texte(), QStringLiteral("Org\nTITRE\nSous\nNuvra · Velmor"));
    }

    void classeurRecu()
    {
        recu::definirCompteConnecte(unCompte);
        const ClasseurLu c = lireClasseur(recu::construireExcel(unRecuRecu()));
        QCOMPARE(c.feuilles, QStringList{QStringLiteral("Fiche")});
        // The row numbers fix the layout: two empty rows under the heading, then one before each
        // following titled block. The closing notes have no title and start at row 19, directly
        // after row 18, and the last line follows one empty row.
        const QList<QPair<QString, QString>> attendu = {{"A1", "AVEC Espoir"}, {"A2", "Reçu de remboursement"},
            {"A3", "Reçu n° 3F2A9C1E · 10/05/2024 à 12:00"}, {"A6", "Membre"}, {"A7", "Nom"}, {"B7", "Awa Diallo"},
            {"A8", "N° de membre"}, {"B8", "7"}, {"A10", "Opération"}, {"A11", "Montant payé"}, {"B11", "25 000 CDF"},
            {"A12", "Pénalité"}, {"B12", "− 500 CDF"}, {"A14", "Situation avant"}, {"A15", "Reste dû"},
            {"B15", "100 000 CDF"}, {"A17", "Situation après"}, {"A18", "Reste dû"}, {"B18", "75 000 CDF"},
            {"A19", "Paiement en espèces."}, {"A20", "Caissier : Jean K."}, {"A21", "Merci de garder ce reçu."},
            {"A23", "Nuvra · Velmor"}};
        for (const auto &[ref, texte] : attendu)
            QCOMPARE(c.cellules.value(ref).texte, texte);
        // value() gives an empty cell for a missing reference, so the loop alone cannot notice
        // extra cells. The equal count does.
        QCOMPARE(c.cellules.size(), attendu.size());
        QCOMPARE(c.dernieresLigne, 23);
        // Styles only on bold or red cells.
        for (const QString ref : {"A2", "A6", "A10", "A14", "A17"}) {
            QVERIFY2(c.cellules[ref].gras, qPrintable(ref));
            QCOMPARE(c.cellules[ref].couleur, QStringLiteral("FF000000"));
        }
        // The penalty's two flags apply to the label as well as to the amount.
        for (const QString ref : {"A12", "B12"}) {
            QVERIFY(c.cellules[ref].gras);
            QCOMPARE(c.cellules[ref].couleur, QStringLiteral("FF7A1F2B"));
        }
        for (const QString ref : {"A1", "A3", "A7", "B7", "A11", "B11", "A19", "A23"})
            QVERIFY2(!c.cellules[ref].style, qPrintable(ref));
        // Compared by whole part, since the width stored in the file may carry a small fraction.
        QCOMPARE(qFloor(c.largeurs.value(1)), 34);
        QCOMPARE(qFloor(c.largeurs.value(2)), 30);
        QCOMPARE(qFloor(c.largeurs.value(3)), 18);
        QCOMPARE(qFloor(c.largeurs.value(10)), 18);
        // Widths are set for the first ten columns only.
        QVERIFY(!c.largeurs.contains(11));
    }

    // Checks the table side of the workbook. Unlike the text version, an empty table keeps its
    // header row, at A16 and B16, and the verification link is not written, which the cell count
    // confirms.
    void classeurRapport()
    {
        const ClasseurLu c = lireClasseur(recu::construireExcel(unRapportRecu()));
        QCOMPARE(c.feuilles, QStringList{QStringLiteral("Fiche")});
        const QList<QPair<QString, QString>> attendu = {{"A1", "Coopérative Lumière"}, {"A2", "Registre des membres"},
            {"A5", "Membres"}, {"A6", "N°"}, {"B6", "Nom"}, {"C6", "Épargne"}, {"A7", "1"}, {"B7", "Awa"},
            {"C7", "10 000"}, {"A8", "2"}, {"B8", "Binta"}, {"C8", "− 300"}, {"A9", "3"}, {"B9", "=SOMME(A1)"},
            {"C9", "0"}, {"A10", ""}, {"B10", "TOTAL"}, {"C10", "9 700"}, {"A11", "Attention : solde négatif"},
            {"A12", "Note en gras"}, {"A13", "simple"}, {"A15", "Crédits"}, {"A16", "Membre"}, {"B16", "Montant"},
            {"A18", "Nuvra · Velmor"}};
        for (const auto &[ref, texte] : attendu)
            QCOMPARE(c.cellules.value(ref).texte, texte);
        // Also proves that A10, the empty first cell of the total row, was really written: in the
        // loop a missing cell would compare equal to an empty text.
        QCOMPARE(c.cellules.size(), attendu.size());
        // Bold and colour are listed separately because they are independent: C8 and A11 are red
        // without being bold.
        struct Look
        {
            const char *ref;
            bool gras;
            const char *couleur;
        };
        const Look looks[] = {{"A6", true, "FF000000"}, {"C8", false, "FF7A1F2B"}, {"A10", true, "FF000000"},
            {"B10", true, "FF000000"}, {"C10", true, "FF000000"}, {"A11", false, "FF7A1F2B"}, {"A12", true, "FF000000"},
            {"A16", true, "FF000000"}, {"B16", true, "FF000000"}};
        for (const Look &l : looks) {
            QVERIFY2(c.cellules[l.ref].style, l.ref);
            QCOMPARE(c.cellules[l.ref].gras, l.gras);
            QCOMPARE(c.cellules[l.ref].couleur, QString::fromLatin1(l.couleur));
        }
        // Covers the cell that looks like a formula: B9 is plain text without any style.
        for (const QString ref : {"A7", "B8", "B9", "A13"})
            QVERIFY2(!c.cellules[ref].style, qPrintable(ref));
    }

    void ligneArchive()
    {
        recu::definirCompteConnecte(unCompte);
        const DocNuvra d = unRecuRecu();
        const Json nonEnvoye = recu::_ligneArchive(d, false);
        QStringList cles;
        for (auto it = nonEnvoye.begin(); it != nonEnvoye.end(); ++it)
            cles << qs(it.key());
        // The comparison includes the order of the keys, which is not alphabetical, so Json must
        // keep them as they were inserted.
        QCOMPARE(cles,
            QStringList({"id", "organisation_id", "membre_id", "reunion_id", "type", "reference", "titre", "contenu",
                "envoye_le", "canal", "cree_par"}));
        // The id comes from the archive key and nothing else, so archiving the same receipt again
        // leads to the same row.
        QCOMPARE(qs(nonEnvoye["id"]), recu::idStable(QStringLiteral("remboursement|3F2A9C1E|m-1")));
        QCOMPARE(qs(nonEnvoye["organisation_id"]), QStringLiteral("org-1"));
        QCOMPARE(qs(nonEnvoye["membre_id"]), QStringLiteral("m-1"));
        QVERIFY(nonEnvoye["reunion_id"].is_null());
        // With no stored reference or text in the archive information, the file name and the
        // document's own text are used.
        QCOMPARE(qs(nonEnvoye["reference"]), d.fichier);
        QCOMPARE(qs(nonEnvoye["contenu"]), d.texte());
        QVERIFY(nonEnvoye["envoye_le"].is_null() && nonEnvoye["canal"].is_null());
        QCOMPARE(qs(nonEnvoye["cree_par"]), QStringLiteral("u-1"));

        // The time is given in UTC, so the expected text does not depend on the time zone of the
        // machine.
        Horloge::fixer(QDateTime(QDate(2026, 3, 7), QTime(0, 1), QTimeZone::utc()));
        const Json envoye = recu::_ligneArchive(d, true, QStringLiteral("SMS"));
        QCOMPARE(qs(envoye["envoye_le"]), QStringLiteral("2026-03-07T00:01:00.000Z"));
        QCOMPARE(qs(envoye["canal"]), QStringLiteral("SMS"));
        // Marking the receipt as sent must not change its id, or the sending would land on a new
        // row.
        QCOMPARE(envoye["id"], nonEnvoye["id"]);

        // A reopened stored row keeps its own id, text and reference.
        DocNuvra rouvert = d;
        // The stored id wins over the key "x", and the stored text and reference win over what the
        // document itself would give.
        rouvert.archive = ArchiveInfo{.orgId = QStringLiteral("org-1"),
            .type = QStringLiteral("recu"),
            .cle = QStringLiteral("x"),
            .id = QStringLiteral("id-stocke"),
            .contenu = QStringLiteral("texte stocké"),
            .reference = QStringLiteral("REF")};
        recu::definirCompteConnecte({});
        const Json r = recu::_ligneArchive(rouvert, false);
        QCOMPARE(qs(r["id"]), QStringLiteral("id-stocke"));
        QCOMPARE(qs(r["contenu"]), QStringLiteral("texte stocké"));
        QCOMPARE(qs(r["reference"]), QStringLiteral("REF"));
        // No member in the archive information and nobody signed in give JSON null, not an empty
        // string.
        QVERIFY(r["membre_id"].is_null() && r["cree_par"].is_null());

        // Building a row from a document without archive information is an error here, while the
        // calls that archive or mark one pass over it, as operationsArchive shows.
        QVERIFY_THROWS_EXCEPTION(Erreur, recu::_ligneArchive(unRapportRecu(), false));
    }

    void operationsArchive()
    {
        // A meeting's receipts are archived (not sent) as one operation,
        // then each channel queues the row marked as sent.
        const auto recuReunion = [](const QString &membre) {
            // The archive key differs only by member, so each receipt of the same meeting gets its
            // own row although they share one receipt number.
            return recu::recu({.orgId = QStringLiteral("org-1"),
                .orgNom = QStringLiteral("AVEC"),
                .membre = Json{{"id", u8(membre)}, {"numero", 1}, {"nom_complet", "X"}},
                .numero = QStringLiteral("AAAA0000"),
                .titre = QStringLiteral("Reçu de la réunion n° 3"),
                .type = QStringLiteral("reunion"),
                .operation = {},
                .avant = {},
                .apres = {},
                .cleArchive = QStringLiteral("reunion|r-3|") + membre,
                .reunionId = QStringLiteral("r-3")});
        };
        const DocNuvra a = recuReunion(QStringLiteral("m-1"));
        const DocNuvra b = recuReunion(QStringLiteral("m-2"));

        attendre(recu::archiverRecus(QStringLiteral("org-1"), {unRapportRecu()}));
        // A list with nothing to archive leaves the queue untouched; an operation with an empty
        // list is not added.
        QCOMPARE(Local::file().size(), size_t(0));

        // The report between the two receipts is skipped without holding up the one after it.
        attendre(recu::archiverRecus(QStringLiteral("org-1"), {a, unRapportRecu(), b}));
        attendre(recu::marquerRecuEnvoye(a, QStringLiteral("PDF")));
        attendre(recu::marquerRecuEnvoye(unRapportRecu(), QStringLiteral("PDF")));
        // Moves the clock so that the second sending gets a later moment; with equal times the
        // comparison at the end would fail.
        Horloge::avancer(60);
        attendre(recu::marquerRecuEnvoye(a, QStringLiteral("SMS")));

        const Json file = Local::file();
        // One operation for the group of receipts and one for each of the two sendings of a;
        // marking the report added none.
        QCOMPARE(file.size(), size_t(3));
        const Json &recus = file[0];
        QCOMPARE(qs(recus["type"]), QStringLiteral("recus"));
        QCOMPARE(qs(recus["org"]), QStringLiteral("org-1"));
        QCOMPARE(recus["recus"].size(), size_t(2));
        // Computed from the key given in the lambda, so it shows that the queued row uses that key
        // and not the one built by default.
        const QString idA = recu::idStable(QStringLiteral("reunion|r-3|m-1"));
        QCOMPARE(qs(recus["recus"][0]["id"]), idA);
        QCOMPARE(qs(recus["recus"][1]["membre_id"]), QStringLiteral("m-2"));
        QCOMPARE(qs(recus["recus"][0]["reunion_id"]), QStringLiteral("r-3"));
        QVERIFY(recus["recus"][0]["envoye_le"].is_null() && recus["recus"][0]["canal"].is_null());

        // Both sendings land on the same row; the later one carries the
        // later channel and moment, so the row ends with it.
        QCOMPARE(qs(file[1]["type"]), QStringLiteral("recu"));
        QCOMPARE(qs(file[1]["recu"]["id"]), idA);
        QCOMPARE(qs(file[2]["recu"]["id"]), idA);
        QCOMPARE(qs(file[1]["recu"]["canal"]), QStringLiteral("PDF"));
        QCOMPARE(qs(file[2]["recu"]["canal"]), QStringLiteral("SMS"));
        // Comparing as text is enough, because the fixed-width UTC format sorts in the order of
        // time.
        QVERIFY(qs(file[2]["recu"]["envoye_le"]) > qs(file[1]["recu"]["envoye_le"]));
        QCOMPARE(qs(file[2]["org"]), QStringLiteral("org-1"));
    }
};

QTEST_MAIN(TestRecu)
#include "tst_recu.moc"
