/*
 * Builds small workbooks as ZIP archives in memory, reads them back and compares the rows, the
 * refusals and the amounts read. The helpers make the archive and flatten the rows into strings,
 * so that a test row is just a piece of sheet XML and its expected form. Refusals arrive as
 * ErreurDecodage, whose message is checked in part or in full. The last tests use ArchiveZip
 * directly, below the sheet reader, to check its caps on one part and on the total.
 */
#include "support/chemins.h"
#include "platform/lecteur_xlsx.h"
#include "platform/zip_memoire.h"
#include "base/erreurs.h"

#include <QFile>
#include <QtTest>

#include <zip.h>

namespace {

using Parties = QList<QPair<QString, QByteArray>>;

// A ZIP archive made in memory with the given parts.
QByteArray archive(const Parties &parties)
{
    zip_error_t erreur;
    zip_error_init(&erreur);
    zip_source_t *source = zip_source_buffer_create(nullptr, 0, 0, &erreur);
    // zip_open_from_source takes over one reference and zip_close gives it up. This extra one
    // keeps the source alive so that the finished archive can be read back from it.
    zip_source_keep(source);
    zip_t *z = zip_open_from_source(source, ZIP_TRUNCATE, &erreur);
    for (const auto &[nom, contenu] : parties) {
        // libzip neither copies nor frees this buffer (last argument 0), so the contents must stay
        // alive until zip_close, which is what compresses and writes them.
        zip_source_t *s = zip_source_buffer(z, contenu.constData(), zip_uint64_t(contenu.size()), 0);
        zip_file_add(z, nom.toUtf8().constData(), s, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
    QByteArray octets;
    zip_source_open(source);
    char tampon[4096];
    zip_int64_t n;
    // The read returns 0 at the end and a negative number on error; both stop the loop.
    while ((n = zip_source_read(source, tampon, sizeof tampon)) > 0)
        octets.append(tampon, qsizetype(n));
    zip_source_close(source);
    // Gives back the reference kept above; the octets were copied out first.
    zip_source_free(source);
    zip_error_fini(&erreur);
    return octets;
}

// Declares the r prefix as well, without which the r:id attribute linking a sheet to its part
// would not be well formed for a namespace-aware reader.
const QByteArray kNs =
    "xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main' xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'";
const QByteArray kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A workbook of one sheet whose <sheetData> holds `lignes`.
QByteArray classeur(const QByteArray &lignes, const QByteArray &partages = {}, const QByteArray &feuilleEntiere = {})
{
    // The sheet is reached in steps: the workbook names rId1, the relationships turn rId1 into
    // worksheets/sheet1.xml, and that part holds the rows. When feuilleEntiere is given it
    // replaces the whole part and `lignes` is ignored.
    Parties p{
        {QStringLiteral("xl/workbook.xml"),
            "<workbook " + kNs + "><sheets><sheet name='A' sheetId='1' r:id='rId1'/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
            "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'><Relationship Id='rId1' Type='"
                + kR + "worksheet' Target='worksheets/sheet1.xml'/><Relationship Id='rId2' Type='" + kR
                + "sharedStrings' Target='sharedStrings.xml'/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
            feuilleEntiere.isEmpty() ? "<worksheet " + kNs + "><sheetData>" + lignes + "</sheetData></worksheet>"
                                     : feuilleEntiere},
    };
    // The relationship to sharedStrings.xml is declared in any case, so a workbook without shared
    // texts points to a part that does not exist, and the reader has to accept that.
    if (!partages.isEmpty())
        p << qMakePair(QStringLiteral("xl/sharedStrings.xml"),
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + partages + "</sst>");
    return archive(p);
}

// The same workbook with its parts stored as they are (not compressed).
QByteArray classeurStocke(const QByteArray &lignes)
{
    const QByteArray octets = classeur(lignes);
    zip_error_t erreur;
    zip_error_init(&erreur);
    zip_source_t *source = zip_source_buffer_create(nullptr, 0, 0, &erreur);
    zip_source_keep(source);
    zip_t *z = zip_open_from_source(source, ZIP_TRUNCATE, &erreur);
    zip_source_t *lu = zip_source_buffer_create(octets.constData(), zip_uint64_t(octets.size()), 0, &erreur);
    zip_t *origine = zip_open_from_source(lu, ZIP_RDONLY, &erreur);
    // The new archive reads these buffers only at zip_close, so they must outlive the loop.
    // Growing the list moves the QByteArray handles, not the bytes they point to.
    QList<QByteArray> contenus;
    for (zip_int64_t i = 0; i < zip_get_num_entries(origine, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(origine, zip_uint64_t(i), 0, &st);
        zip_file_t *f = zip_fopen_index(origine, zip_uint64_t(i), 0);
        QByteArray contenu(qsizetype(st.size), Qt::Uninitialized);
        zip_fread(f, contenu.data(), st.size);
        zip_fclose(f);
        contenus << contenu;
        const zip_int64_t k =
            zip_file_add(z, st.name, zip_source_buffer(z, contenus.last().constData(), st.size, 0), 0);
        // Storing the part uncompressed leaves its text readable in the archive, which lets a test
        // alter it by a plain replacement.
        zip_set_file_compression(z, zip_uint64_t(k), ZIP_CM_STORE, 0);
    }
    zip_close(z);
    // This archive was only read, so it is dropped without writing; its contents were already
    // copied into the list.
    zip_discard(origine);
    QByteArray r;
    zip_source_open(source);
    char tampon[4096];
    zip_int64_t n;
    while ((n = zip_source_read(source, tampon, sizeof tampon)) > 0)
        r.append(tampon, qsizetype(n));
    zip_source_close(source);
    zip_source_free(source);
    zip_error_fini(&erreur);
    return r;
}

// Rows as "colonne=texte" joined by "|".
QStringList formes(const std::vector<lecteur_xlsx::Ligne> &lignes)
{
    // Columns count from 0, so B2=5 gives "1=5". Row numbers are not shown: the tests see the
    // order of the rows but not the gaps between them.
    QStringList r;
    for (const auto &l : lignes) {
        QStringList cellules;
        // The text is substituted last, so a percent sign followed by a digit inside a cell is not
        // taken for a placeholder.
        for (const auto &c : l)
            cellules << QStringLiteral("%1=%2").arg(c.colonne).arg(c.texte);
        r << cellules.join(QLatin1Char('|'));
    }
    return r;
}

QByteArray fixture(const char *nom)
{
    // The directory macro must expand to a string literal, since it is joined to the path at
    // compile time.
    QFile f(QStringLiteral(NUVRA_FIXTURES_DIR "/import_membres/") + QLatin1String(nom));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture absente : %s", nom);
    return f.readAll();
}

} // namespace

class TestLecteurXlsx : public QObject
{
    Q_OBJECT
private slots:
    // In the row about escapes, the X and the hexadecimal digits count in either case (_X00e9_
    // gives é), while _x00, which lacks digits and its closing underscore, stays as written.
    void feuille_data()
    {
        QTest::addColumn<QByteArray>("lignes");
        QTest::addColumn<QByteArray>("partages");
        QTest::addColumn<QStringList>("attendu");
        // A cell without a reference takes the column after the previous one, and an empty cell
        // still uses up its place: in the second row the value 2 lands in column 1.
        QTest::newRow("cellules et lignes sans référence") << QByteArray(
            "<row><c t='inlineStr'><is><t>a</t></is></c><c><v>1</v></c></row><row><c/><c><v>2</v></c></row>")
                                                           << QByteArray() << QStringList{"0=a|1=1", "1=2"};
        // Rows and cells come back sorted by position: row 2 precedes row 3, and A3 precedes B3.
        // A2 is written twice, 3 then 4, and 4 is kept.
        QTest::newRow("lignes et cellules dans le désordre, doublon : la dernière") << QByteArray(
            "<row r='3'><c r='B3'><v>1</v></c><c r='A3'><v>2</v></c></row><row r='2'><c r='A2'><v>3</v></c><c r='A2'><v>4</v></c></row>")
                                                                                    << QByteArray()
                                                                                    << QStringList{"0=4", "0=2|1=1"};
        // A whole number in scientific notation is written out in full, 2.43810000001E+11 becoming
        // 243810000001. The error cell gives nothing, hence no column 4, and the formula gives its
        // stored value, not its expression.
        QTest::newRow("nombres, booléen, erreur, formule, date") << QByteArray(
            "<row r='1'><c r='A1'><v>2.43810000001E+11</v></c><c r='B1'><v>12.5</v></c><c r='C1' t='n'><v>-3</v></c><c r='D1' t='b'><v>1</v></c><c r='E1' t='e'><v>#N/A</v></c><c r='F1' t='str'><f>A1</f><v>x</v></c><c r='G1' t='d'><v>2024-05-10</v></c></row>")
                                                                 << QByteArray()
                                                                 << QStringList{
                                                                        "0=243810000001|1=12.5|2=-3|3=1|5=x|6=2024-05-10"};
        // The table has two entries, so indexes 7 and -1 fall outside it and yield no cell instead
        // of refusing the workbook. The runs of a rich text are joined, without the phonetic part.
        QTest::newRow("textes partagés : riche, phonétique ôtée, index hors table")
            << QByteArray(
                   "<row r='1'><c r='A1' t='s'><v>0</v></c><c r='B1' t='s'><v>1</v></c><c r='C1' t='s'><v>7</v></c><c r='D1' t='s'><v>-1</v></c></row>")
            << QByteArray(
                   "<si><r><t>Jean </t></r><r><t>Kabongo</t></r><rPh><t>ジャン</t></rPh></si><si><t>&amp;&#233;</t></si>")
            << QStringList{"0=Jean Kabongo|1=&é"};
        // A row left with no cell is dropped too, so the result is an empty list and not a list of
        // empty rows.
        QTest::newRow("valeurs vides et lignes vides omises")
            << QByteArray("<row r='1'><c r='A1' t='inlineStr'><is><t></t></is></c><c r='B1'/></row><row r='2'/>")
            << QByteArray() << QStringList{};
        // A workbook writes a line break inside a cell as _x000D_ and a line
        // feed; _x005F_ is an underscore that starts no escape.
        QTest::newRow("échappements _xHHHH_") << QByteArray(
            "<row r='1'><c r='A1' t='s'><v>0</v></c><c r='B1' t='s'><v>1</v></c>"
            "<c r='C1' t='inlineStr'><is><t>_x0041_wa</t></is></c><c r='D1' t='str'><v>x_x0009_y_X00e9_</v></c></row>")
                                              << QByteArray(
                                                     "<si><t>Awa_x000D_\nDiallo</t></si><si><t>a_x005F_x000D_b_x00</t></si>")
                                              << QStringList{"0=Awa\r\nDiallo|1=a_x000D_b_x00|2=Awa|3=x\tyé"};
        // XFD is 24 x 676 + 6 x 26 + 4 = 16384, the last column, so 16383 counting from 0.
        // Lower-case letters are accepted in a reference.
        QTest::newRow("colonne XFD, ligne 1048576")
            << QByteArray("<row r='1048576'><c r='xfd1048576'><v>7</v></c></row>") << QByteArray()
            << QStringList{"16383=7"};
    }
    void feuille()
    {
        QFETCH(QByteArray, lignes);
        QFETCH(QByteArray, partages);
        QFETCH(QStringList, attendu);
        QCOMPARE(formes(lecteur_xlsx::premiereFeuille(classeur(lignes, partages))), attendu);
    }

    void refus_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("raison");
        QTest::newRow("référence A0") << classeur("<row><c r='A0'><v>1</v></c></row>")
                                      << QStringLiteral("référence de cellule");
        // XFE is column 16385, one past the last.
        QTest::newRow("colonne après XFD")
            << classeur("<row><c r='XFE1'><v>1</v></c></row>") << QStringLiteral("référence de cellule");
        QTest::newRow("référence à l'envers")
            << classeur("<row><c r='1A'><v>1</v></c></row>") << QStringLiteral("référence de cellule");
        QTest::newRow("ligne 0") << classeur("<row r='0'><c><v>1</v></c></row>") << QStringLiteral("numéro de ligne");
        QTest::newRow("entité non déclarée")
            << classeur("<row><c><v>&xxe;</v></c></row>") << QStringLiteral("Classeur illisible");
        // With a whole sheet given, the empty first argument plays no part; the document simply
        // stops inside a row.
        QTest::newRow("XML inachevé") << classeur({}, {}, "<worksheet><sheetData><row>")
                                      << QStringLiteral("Classeur illisible");
        // The expected reason names the document type declaration, not the entity it defines.
        QTest::newRow("DTD dans la feuille") << classeur({}, {},
            "<?xml version='1.0'?><!DOCTYPE w [<!ENTITY e SYSTEM 'file:/etc/passwd'>]><worksheet><sheetData><row><c t='inlineStr'><is><t>&e;</t></is></c></row></sheetData></worksheet>")
                                             << QStringLiteral("déclaration de type de document");
        // The relationship targets sheet9.xml, and the archive holds no such part.
        QTest::newRow("feuille absente") << archive(
            {{QStringLiteral("xl/workbook.xml"),
                 "<workbook " + kNs + "><sheets><sheet r:id='rId1'/></sheets></workbook>"},
                {QStringLiteral("xl/_rels/workbook.xml.rels"),
                    "<Relationships><Relationship Id='rId1' Target='worksheets/sheet9.xml'/></Relationships>"}})
                                         << QStringLiteral("première feuille introuvable");
        // This is a well-formed ZIP, so the reason must differ from the one given for bytes that
        // are no archive.
        QTest::newRow("archive sans classeur")
            << archive({{QStringLiteral("a.txt"), "x"}}) << QStringLiteral("pas un classeur");
    }
    void refus()
    {
        QFETCH(QByteArray, octets);
        QFETCH(QString, raison);
        try {
            lecteur_xlsx::premiereFeuille(octets);
            QFAIL("classeur accepté");
        } catch (const ErreurDecodage &e) {
            // Only ErreurDecodage is caught: any other exception is left to fail the test instead
            // of passing for a refusal. The reason is searched for within the message, whose full
            // wording is checked in raisonsEnFrancais.
            QVERIFY2(e.message().contains(raison), qPrintable(e.message()));
        }
    }

    // The reasons are French: libzip's and the XML reader's own texts are
    // English.
    void raisonsEnFrancais_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("message");
        // The bytes begin with PK like a ZIP but have none of its structure, so those two letters
        // are not enough.
        QTest::newRow("pas une archive") << QByteArray("PK pas une archive")
                                         << "Archive illisible : ce n'est pas une archive ZIP";
        QTest::newRow("XML inachevé") << classeur({}, {}, "<worksheet><sheetData>\n<row>")
                                      << "Classeur illisible : XML inachevé, ligne 2 (xl/worksheets/sheet1.xml)";
        QTest::newRow("entité non déclarée")
            << classeur("<row><c><v>&xxe;</v></c></row>")
            << "Classeur illisible : XML mal formé, ligne 1 (xl/worksheets/sheet1.xml)";
        // A stored part whose bytes no longer match their checksum.
        QByteArray abime = classeurStocke("<row><c t='inlineStr'><is><t>Awa Diallo</t></is></c></row>");
        // The replacement has the same length, so every offset and size in the archive stays right
        // and only the checksum of the part is wrong.
        abime.replace("Awa Diallo", "Awa Diallp");
        QTest::newRow("somme de contrôle fausse")
            << abime << "Archive illisible : contenu abîmé (xl/worksheets/sheet1.xml)";
    }
    void raisonsEnFrancais()
    {
        QFETCH(QByteArray, octets);
        QFETCH(QString, message);
        try {
            lecteur_xlsx::premiereFeuille(octets);
            QFAIL("classeur accepté");
        } catch (const ErreurDecodage &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void sansFeuille()
    {
        // An empty list of sheets gives no rows and no error, unlike a listed sheet whose part
        // cannot be found.
        const QByteArray octets =
            archive({{QStringLiteral("xl/workbook.xml"), "<workbook " + kNs + "><sheets/></workbook>"}});
        QVERIFY(lecteur_xlsx::premiereFeuille(octets).empty());
    }

    void plafondsDeCellulesEtDeTextes()
    {
        const QByteArray octets = classeur("<row><c t='s'><v>0</v></c><c t='s'><v>1</v></c><c><v>3</v></c></row>",
            "<si><t>a</t></si><si><t>b</t></si>");
        // The workbook has three cells and two shared texts, exactly the caps, so it passes; each
        // cap is then lowered by one in turn.
        lecteur_xlsx::Limites l;
        l.cellules = 3;
        l.textesPartages = 2;
        QCOMPARE(lecteur_xlsx::premiereFeuille(octets, l).size(), size_t(1));
        l.cellules = 2;
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, lecteur_xlsx::premiereFeuille(octets, l));
        // Put back to 3 so that only the cap on shared texts can cause the next refusal.
        l.cellules = 3;
        l.textesPartages = 1;
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, lecteur_xlsx::premiereFeuille(octets, l));
    }

    // Cells pointing to one long shared text share its data instead of each
    // holding a copy, and the text all cells yield together is capped: a
    // workbook of a few kilobytes cannot make its reader hold gigabytes.
    void textePartageLong()
    {
        const QByteArray cellules = QByteArray("<c t='s'><v>0</v></c>").repeated(20);
        const QByteArray octets = classeur("<row>" + cellules + "</row><row>" + cellules + "</row>",
            "<si><t>" + QByteArray(100'000, 'a') + "</t></si>");
        lecteur_xlsx::Limites l;
        // Two rows of 20 cells with 100000 characters each make exactly 4000000. Each cell counts
        // in full, although the text is held only once.
        l.texteTotal = 4'000'000;
        const auto lignes = lecteur_xlsx::premiereFeuille(octets, l);
        QCOMPARE(lignes.size(), size_t(2));
        QCOMPARE(lignes[1].size(), size_t(20));
        QCOMPARE(lignes[1][19].texte.size(), 100'000);
        // Compares addresses, not contents: the first and last cells must point to the same
        // characters. constData() does not detach, so looking does not create a copy.
        QCOMPARE(lignes[1][19].texte.constData(), lignes[0][0].texte.constData());
        l.texteTotal = 3'999'999;
        try {
            lecteur_xlsx::premiereFeuille(octets, l);
            QFAIL("classeur accepté");
        } catch (const ErreurDecodage &e) {
            QCOMPARE(e.message(), QStringLiteral("Classeur illisible : trop de texte"));
        }
    }

    // The caps are exact: a part of exactly the cap is read, one byte more is not.
    void plafondsDeLArchive()
    {
        const QByteArray a(1000, 'a'), b(3000, 'b');
        const QByteArray octets = archive({{QStringLiteral("a"), a}, {QStringLiteral("b"), b}});
        {
            // The limits are the cap of one part, then the cap of the total: b is exactly 3000
            // bytes, and 1000 + 3000 is exactly 4000.
            ArchiveZip zip(octets, {3000, 4000});
            QCOMPARE(zip.lireTout(QStringLiteral("a")), a);
            QCOMPARE(zip.lireTout(QStringLiteral("B")), b); // a name is found ignoring case as a last resort
            QCOMPARE(zip.totalLu(), 4000);
        }
        {
            // The total is far out of reach here, so the refusal can come only from the cap of a
            // part, one byte short.
            ArchiveZip zip(octets, {2999, 100000});
            QVERIFY_THROWS_EXCEPTION(ErreurDecodage, zip.lireTout(QStringLiteral("b")));
        }
        {
            // After a, 2999 bytes of the total remain for the 3000 of b, although b respects its
            // own cap.
            ArchiveZip zip(octets, {3000, 3999});
            zip.lireTout(QStringLiteral("a"));
            QVERIFY_THROWS_EXCEPTION(ErreurDecodage, zip.lireTout(QStringLiteral("b")));
            // Even after a refusal, the count of bytes read must not pass the total cap.
            QVERIFY(zip.totalLu() <= 3999);
        }
        {
            ArchiveZip zip(octets);
            QVERIFY_THROWS_EXCEPTION(ErreurDecodage, zip.lireTout(QStringLiteral("absente")));
        }
    }

    // 80 MiB of inflated content from 80 KB: reading stops at the cap of a
    // part, whatever the archive announces.
    void bombe()
    {
        ArchiveZip zip(fixture("bombe_zip.xlsx"));
        qint64 recus = 0;
        // The content is handed over in pieces as it is inflated, so the callback may already have
        // received some when the exception comes.
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage,
            zip.lire(QStringLiteral("xl/worksheets/sheet1.xml"), [&recus](QByteArrayView m) { recus += m.size(); }));
        QVERIFY(recus <= ArchiveZip::Limites{}.parPartie);
        // The count includes just the bytes handed to the callback, even though the reading ended
        // in a refusal.
        QCOMPARE(zip.totalLu(), recus);
    }
};

QTEST_GUILESS_MAIN(TestLecteurXlsx)
#include "tst_lecteur_xlsx.moc"
