/*
 * Checks how lists of members are read from workbooks, CSV, vCards and pasted text, and how
 * persons already known are spotted. The first tests run whole fixtures through the same choice of
 * reader as the file flow; later ones call a single step with text written in place. A function
 * ending in _data fills a table, and QtTest runs the slot of the same name once per row, fetching
 * the columns by name. Persons are compared in the form name|phone|e-mail, so an empty field still
 * shows as an empty place between the bars.
 */
#include "support/chemins.h"
#include "organisations/import_membres.h"
#include "base/erreurs.h"

#include <QFile>
#include <QtTest>

using namespace import_membres;

namespace {

// Returns the raw bytes, so that decoding stays with the code under test. A file that cannot be
// opened stops the whole program: returned as empty bytes it could pass in classeursRefuses, where
// empty input is expected to be refused too.
QByteArray fixture(const QString &nom)
{
    // The macro must expand to a string literal, because it is joined to the next literal at
    // compile time.
    QFile f(QStringLiteral(NUVRA_FIXTURES_DIR "/import_membres/") + nom);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture absente : %s", qPrintable(nom));
    return f.readAll();
}

// Comparing texts lets QCOMPARE print the first entry that differs. "Marie||" stands for a person
// with a name and neither phone nor e-mail.
QStringList formes(const QList<PersonneImport> &personnes)
{
    QStringList r;
    for (const auto &p : personnes)
        r << p.texte();
    return r;
}

// What the file flow does with a picked file.
QList<PersonneImport> lireFixture(const QString &nom)
{
    const QByteArray octets = fixture(nom);
    // endsWith is case-sensitive, hence the lowering. The lowered name is also what
    // lireFichierTexte gets here, so names in capitals are covered by choixDuLecteur, which passes
    // them unchanged.
    const QString n = nom.toLower();
    if (n.endsWith(QLatin1String(".xlsx")) || n.endsWith(QLatin1String(".xlsm")))
        return lireClasseur(octets);
    // Text is decoded before the reader is chosen, while a workbook goes to lireClasseur as bytes:
    // it is a zip archive, and decoding it as text would destroy it.
    return lireFichierTexte(n, decoderTexte(octets));
}

// Reads up to the first NUL, as it has no length to go by; a literal with a NUL inside needs
// avecNul. The source must stay in UTF-8 for the accents to match.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// A text literal that may hold NUL characters.
template<size_t N> QString avecNul(const char (&s)[N])
{
    // N counts the closing NUL of the literal, which must not enter the text: "Awa\0Diallo" has N
    // = 11 and gives 10 characters.
    return QString::fromUtf8(s, N - 1);
}

} // namespace

class TestImportMembres : public QObject
{
    Q_OBJECT
private slots:
    void fichiers_data()
    {
        // The names and types given here must match the QFETCH lines of fichiers; a mismatch shows
        // up when the test runs, not when it is compiled.
        QTest::addColumn<QString>("fichier");
        QTest::addColumn<QStringList>("attendu");
        // "Mukendi, Paul" keeps its comma because the semicolon separates the cells here. Phones
        // keep their local or international form, and the e-mail keeps its capitals: neither is
        // normalised further at this stage.
        QTest::newRow("CSV UTF-8 BOM, CRLF, point-virgule, guillemets")
            << u("csv_bom_crlf_point_virgule.csv")
            << QStringList{u("Mukendi, Paul|+243810000001|paul@exemple.cd"), u("Awa \"la grande\" Diallo|0810000002|"),
                   u("Kasongo Marie|+243810000003|MARIE@exemple.cd")};
        // A contact with nothing but a name is still a person, hence the two empty fields of the
        // last one.
        QTest::newRow("export de contacts, colonnes « - Type » écartées")
            << u("contacts_google_colonnes_type.csv")
            << QStringList{u("Jean Kabongo|+243810000011|jean@exemple.cd"), u("Esther Mbuyi Tshala|0990000014|"),
                   u("Chez Nous Boutique||")};
        QTest::newRow("lignes sans en-tête devinées")
            << u("lignes_sans_entete_devinees.csv")
            << QStringList{u("Paul Mukendi|0810000021|paul@exemple.cd"),
                   u("Marie Kasongo|+243810000022|marie@exemple.cd"), u("Esther Tshala|0810000023|autre@exemple.cd")};
        // A leading 00 becomes a plus, as in +33612345678. The five digits of "Code 12345 Nsimba"
        // are too few for a phone and stay in the name.
        QTest::newRow("liste collée : marques, points, préfixe 00")
            << u("liste_collee_marques_points_00.txt")
            << QStringList{u("Paul Mukendi|0810000031|paul@exemple.cd"), u("Marie Kasongo|+243810000032|"),
                   u("Esther Tshala||esther@exemple.cd"), u("Joseph Ilunga|+33612345678|"), u("Code 12345 Nsimba||")};
        QTest::newRow("vCard 2.1 quoted-printable, BOM, Latin-1")
            << u("vcard21_quoted_printable_bom.vcf")
            << QStringList{u("Adèle Mulé Kabamba|+243810000041|"), u("José Ilunga||jose@exemple.cd")};
        // The second name must come out with its comma and semicolon as plain characters, not as
        // marks between parts of a name.
        QTest::newRow("vCard 3.0 plié, groupes, minuscules, imbriqué, sans END")
            << u("vcard30_plie_groupes_imbrique.vcf")
            << QStringList{u("Esther Mbuyi Tshala|+243810000051|esther@exemple.cd"),
                   u("Kabila, Joseph;fils|+243810000052|"), u("Marie-Claire Nsimba||")};
        QTest::newRow("UTF-16 avec BOM") << u(
            "liste_utf16le_bom.txt") << QStringList{u("Paul Mukendi|0810000061|"), u("Adèle Mulé||adele@exemple.cd")};
        QTest::newRow("CSV Latin-1") << u("csv_latin1.csv") << QStringList{u("Adèle Mulé|0810000071|")};
        // The phone 243810000001 stays without a plus: no country prefix is guessed from the
        // digits.
        QTest::newRow("classeur : première feuille sheet2, partagés, en ligne, riches")
            << u("classeur_premiere_feuille_sheet2_partages_enligne_riches.xlsx")
            << QStringList{u("Awa Diallo|243810000001|awa@exemple.cd"), u("Jean Kabongo||jean@exemple.cd"),
                   u("Zoé Nsimba|243810000005|")};
        QTest::newRow("classeur aux parties non compressées")
            << u("classeur_parties_non_compressees.xlsx") << QStringList{u("Awa Diallo||awa@exemple.cd")};
        // The expected persons are the same as for the workbook with shared and rich texts above:
        // wrong announced sizes must not change or shorten what is read.
        QTest::newRow("classeur aux tailles annoncées fausses")
            << u("classeur_tailles_annoncees_fausses.xlsx")
            << QStringList{u("Awa Diallo|243810000001|awa@exemple.cd"), u("Jean Kabongo||jean@exemple.cd"),
                   u("Zoé Nsimba|243810000005|")};
    }
    void fichiers()
    {
        QFETCH(QString, fichier);
        QFETCH(QStringList, attendu);
        QCOMPARE(formes(lireFixture(fichier)), attendu);
    }

    void classeursRefuses_data()
    {
        // The bytes are loaded while the table is built. The reason is a fragment looked for
        // inside the message, so the wording around it may change without breaking the test.
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("raison");
        QTest::newRow("bombe zip") << fixture(u("bombe_zip.xlsx")) << u("trop volumineux");
        QTest::newRow("DTD") << fixture(u("classeur_dtd_refuse.xlsx")) << u("déclaration de type de document");
        // A workbook stores a shared text once and its cells refer to it, so 2 000 cells can
        // multiply a text that takes little room in the archive. The reason expected is therefore
        // the amount of text, not the size of the file.
        QTest::newRow("un long texte partagé par 2 000 cellules")
            << fixture(u("classeur_texte_partage_long.xlsx")) << u("trop de texte");
        QTest::newRow("pas une archive") << fixture(u("csv_latin1.csv")) << u("Archive illisible");
        // The same workbook is read with success in fichiers. A zip archive keeps its directory at
        // the end, so keeping the first 1200 bytes loses it.
        QTest::newRow("archive tronquée")
            << fixture(u("classeur_premiere_feuille_sheet2_partages_enligne_riches.xlsx")).left(1200)
            << u("Archive illisible");
        // Empty input must throw like other unreadable bytes; an empty list would look like a
        // workbook without members.
        QTest::newRow("vide") << QByteArray() << u("illisible");
    }
    void classeursRefuses()
    {
        QFETCH(QByteArray, octets);
        QFETCH(QString, raison);
        try {
            lireClasseur(octets);
            // Reached when nothing was thrown. QFAIL marks the test as failed, so an accepted
            // workbook cannot go unnoticed.
            QFAIL("classeur accepté");
        } catch (const ErreurDecodage &e) {
            // The full message is printed on failure, since the fragment alone would not tell
            // which refusal came instead.
            QVERIFY2(e.message().contains(raison), qPrintable(e.message()));
        }
    }

    void decodage_data()
    {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("attendu");
        // The literal is cut after the BOM because a \x escape takes in the hexadecimal digits
        // that follow: "\xBFAd" would be read as one escape. The BOM stays in the decoded text as
        // U+FEFF, and the readers have to skip it.
        QTest::newRow("UTF-8, BOM gardé") << QByteArray("\xEF\xBB\xBF"
                                                        "Ad\xC3\xA8le")
                                          << QChar(0xFEFF) + u("Adèle");
        // E8 announces a three-byte UTF-8 sequence, but "l" cannot continue it. The text as a
        // whole is then read one byte per character, where E8 is è.
        QTest::newRow("UTF-8 invalide -> Latin-1") << QByteArray("Ad\xE8le") << u("Adèle");
        // C3 needs a second byte and the input ends there, so a sequence cut at the end counts as
        // invalid too and C3 becomes Ã.
        QTest::newRow("séquence coupée -> Latin-1") << QByteArray("Jos\xC3") << u("JosÃ");
        // The length is given by hand since the bytes hold NULs: two for the BOM and two for each
        // of the two characters make 6.
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\x00J\x00\xE9", 6) << QChar(0xFEFF) + u("Jé");
        // Without a BOM the place of the NULs tells the byte order. Here they are the second byte
        // of each of the six pairs, hence little-endian.
        QTest::newRow("UTF-16 LE sans BOM") << QByteArray("P\0a\0u\0l\0 \0\xE9\0", 12) << u("Paul é");
        // The last pair, 06 27, has no NUL: a text may hold letters beyond Latin and still be
        // recognised by its other pairs.
        QTest::newRow("UTF-16 BE sans BOM") << QByteArray("\0A\0w\0a\x06\x27", 8) << u("Awa") + QChar(0x0627);
        // One NUL in ten bytes is damage, not an encoding. It passes through the decoder
        // unchanged, and the readers treat it as a blank later on.
        QTest::newRow("un seul NUL : pas de l'UTF-16") << QByteArray("Awa\0Diallo", 10) << avecNul("Awa\0Diallo");
        // In strict Latin-1 the bytes 92, 8C and 80 are control codes; the fallback must give them
        // their Windows-1252 meaning, or the apostrophe in such names would be lost.
        QTest::newRow("Windows-1252 : apostrophe, Œ, euro")
            << QByteArray("N\x92Guessan \x8C \x80") << u("N’Guessan Œ €");
    }
    void decodage()
    {
        QFETCH(QByteArray, octets);
        QFETCH(QString, attendu);
        QCOMPARE(decoderTexte(octets), attendu);
    }

    void choixDuLecteur_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QStringList>("attendu");
        // The content wins over the name: a text that starts with a card is read as vCard even
        // when called .txt.
        QTest::newRow("contenu vCard, nom quelconque")
            << u("contacts.txt") << u("BEGIN:VCARD\nFN:Paul Mukendi\nEND:VCARD\n") << QStringList{u("Paul Mukendi||")};
        QTest::newRow(".VCF en capitales")
            << u("CONTACTS.VCF") << u("begin:vcard\nfn:Paul Mukendi\nend:vcard\n") << QStringList{u("Paul Mukendi||")};
        QTest::newRow("TSV") << u("l.tsv") << u("Nom\tTel\nPaul Mukendi\t081 000 0001\n")
                             << QStringList{u("Paul Mukendi|0810000001|")};
        QTest::newRow("texte : une personne par ligne") << u("l.txt") << u("Paul Mukendi, 0810000001\nMarie\n")
                                                        << QStringList{u("Paul Mukendi|0810000001|"), u("Marie||")};
        // BEGIN:VCARD counts at the start of the text, not somewhere inside it; otherwise this
        // table would be read as a broken card and both persons lost.
        QTest::newRow("CSV qui cite BEGIN:VCARD dans une cellule")
            << u("l.csv") << u("Nom,Note\nPaul Mukendi,BEGIN:VCARD\nAwa Diallo,\n")
            << QStringList{u("Paul Mukendi||"), u("Awa Diallo||")};
        // The BOM and the blank lines must be skipped before looking for BEGIN:VCARD, since the
        // decoder leaves the BOM in place.
        QTest::newRow("vCard après BOM et blancs, nom quelconque")
            << u("l.txt") << QChar(0xFEFF) + u("\r\n\r\nbegin:vcard\nFN:Paul Mukendi\nEND:VCARD\n")
            << QStringList{u("Paul Mukendi||")};
        // A control between two words (a NUL of a damaged export) separates
        // them as a blank would; at the ends it is trimmed.
        QTest::newRow("caractères de contrôle : des blancs (CSV)")
            << u("l.csv")
            << avecNul("Nom,Tel,E-mail\nAwa\0Diallo\x01 Mu\x7F"
                       "kendi,081\x1F"
                       "0000001,\0p@x.cd\x02\n")
            << QStringList{u("Awa Diallo Mu kendi|0810000001|p@x.cd")};
        QTest::newRow("caractères de contrôle : des blancs (vCard)")
            << u("l.vcf") << avecNul("BEGIN:VCARD\nFN:\0Awa\0Diallo\x1B\nEMAIL:a@x.cd\0\nEND:VCARD\n")
            << QStringList{u("Awa Diallo||a@x.cd")};
        // The bytes C2 85 are U+0085, a control that some readers take for a line end. Here it
        // must not cut the line, or the phone would be parted from its name.
        QTest::newRow("caractères de contrôle ôtés (liste)")
            << u("l.txt") << avecNul("Awa\0 Diallo\xC2\x85 0810000001\n") << QStringList{u("Awa Diallo|0810000001|")};
        // A spreadsheet's tab-delimited export: the header is not a person
        // and each record keeps its columns apart.
        QTest::newRow(".txt avec TAB en première ligne : tableau")
            << u("export.txt")
            << u("First Name\tLast Name\tMobile Phone\tE-mail Address\nPaul\tMukendi\t081 000 0001\tp@x.cd\n")
            << QStringList{u("Paul Mukendi|0810000001|p@x.cd")};
        // The BOM must not stick to "Nom", or the first column would not be recognised. The tab in
        // the first line makes this .txt a table, with its extension in capitals.
        QTest::newRow("texte Unicode (UTF-16) avec TAB")
            << u("contacts.TXT") << u("\uFEFFNom\tTéléphone\nAwa Demo\t+243 81 000 0002\n")
            << QStringList{u("Awa Demo|+243810000002|")};
    }
    void choixDuLecteur()
    {
        QFETCH(QString, nom);
        QFETCH(QString, texte);
        QFETCH(QStringList, attendu);
        QCOMPARE(formes(lireFichierTexte(nom, texte)), attendu);
    }

    // The rows, lines or cards that gave nobody are counted for the review.
    void ecartees_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("personnes");
        QTest::addColumn<int>("ecartees");
        // Of the three rows under the header, one gives a person. The second has no name and the
        // third has a single letter, which is not enough for one: 1 person, 2 set aside.
        QTest::newRow("CSV : ligne sans nom")
            << u("l.csv") << u("Nom,Email\nAwa Demo,a@x.cd\n,seul@x.cd\nX,x@x.cd\n") << 1 << 2;
        // A phone or an e-mail without a name does not make a person, so the first and third cards
        // are counted as set aside.
        QTest::newRow("vCard : contact avec seulement un e-mail")
            << u("c.vcf")
            << u("BEGIN:VCARD\nEMAIL:a@x.cd\nEND:VCARD\nBEGIN:VCARD\nFN:Awa\nEND:VCARD\nBEGIN:VCARD\nTEL:0810000001\nEND:VCARD\n")
            << 1 << 2;
        // The line of digits is counted but the blank one is not: 1 and 1.
        QTest::newRow("lignes : chiffres seuls") << u("l.txt") << u("Awa Demo\n0810000001\n\n") << 1 << 1;
        // A recognised header is not counted as a row that gave nobody.
        QTest::newRow("rien d'écarté") << u("l.csv") << u("Nom\nAwa\n") << 1 << 0;
    }
    void ecartees()
    {
        QFETCH(QString, nom);
        QFETCH(QString, texte);
        QFETCH(int, personnes);
        QFETCH(int, ecartees);
        int n = 0;
        // The third argument receives the count; the other tests leave it out. The size is cast
        // because QCOMPARE wants the same type on both sides.
        QCOMPARE(int(lireFichierTexte(nom, texte, &n).size()), personnes);
        QCOMPARE(n, ecartees);
    }

    void csvBrut_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QList<QStringList>>("attendu");
        // Outside the quotes the first line has one comma and no semicolon, so the comma separates
        // and "a;b;c,d" stays one cell.
        QTest::newRow("séparateur compté sans les guillemets")
            << u("\"a;b;c,d\",e\ng,h") << QList<QStringList>{{u("a;b;c,d"), u("e")}, {u("g"), u("h")}};
        // One semicolon against one comma: on a tie the comma wins and "a;b" remains whole.
        QTest::newRow("égalité : la virgule") << u("a;b,c\n") << QList<QStringList>{{u("a;b"), u("c")}};
        QTest::newRow("tabulation") << u("a\tb,c\tc2") << QList<QStringList>{{u("a"), u("b,c"), u("c2")}};
        // A quote opens a quoted cell at its start only. In the last cell the doubled quote gives
        // one, and the h after the closing quote is appended: f"gh.
        QTest::newRow("guillemet au milieu d'une cellule : un caractère")
            << u("ab\"c,d\ne,\"f\"\"g\"h") << QList<QStringList>{{u("ab\"c"), u("d")}, {u("e"), u("f\"gh")}};
        QTest::newRow("guillemets dans un nom non cité : les lignes suivantes restent")
            << u("Nom,Tel\nAwa \"la grande\" Diallo,081\nPaul,082\n")
            << QList<QStringList>{
                   {u("Nom"), u("Tel")}, {u("Awa \"la grande\" Diallo"), u("081")}, {u("Paul"), u("082")}};
        // The second line has one semicolon and one comma, a tie that would go to the comma. The
        // declared separator decides instead, and its line is not returned as a row.
        QTest::newRow("première ligne sep=; : le séparateur, pas une ligne")
            << u("sep=;\r\nNom;Tel,fixe\n") << QList<QStringList>{{u("Nom"), u("Tel,fixe")}};
        // The title has nothing to count, so the guess moves on to the header: two semicolons
        // against one comma. The title itself stays as a row of one cell.
        QTest::newRow("ligne de titre sans séparateur : deviné sur la suivante")
            << u("Liste des membres\n\nNom;Tel;E-mail, pro\nAwa;081\n")
            << QList<QStringList>{
                   {u("Liste des membres")}, {u("Nom"), u("Tel"), u("E-mail, pro")}, {u("Awa"), u("081")}};
        // Blanks around a value are left for lireTableau to trim. A row whose cells are all blank
        // is dropped, as is the empty line made by the doubled carriage return.
        QTest::newRow("espaces gardés, lignes blanches ôtées")
            << u(" a , b \r\r\n , \n") << QList<QStringList>{{u(" a "), u(" b ")}};
    }
    void csvBrut()
    {
        QFETCH(QString, texte);
        QFETCH(QList<QStringList>, attendu);
        QCOMPARE(lireCsvBrut(texte), attendu);
    }

    void tableau_data()
    {
        QTest::addColumn<QList<QStringList>>("lignes");
        QTest::addColumn<QStringList>("attendu");
        // The header is recognised in capitals and with accents. The double blank inside the name
        // shrinks to one.
        QTest::newRow("NOM et TÉLÉPHONE : en-tête")
            << QList<QStringList>{{u("NOM"), u("TÉLÉPHONE")}, {u("Paul  Mukendi "), u("081 000 0001")}}
            << QStringList{u("Paul Mukendi|0810000001|")};
        // A phone number in the first row shows that it is data; taking it for a header would lose
        // the first person.
        QTest::newRow("première ligne de données : pas d'en-tête")
            << QList<QStringList>{{u("Paul Mukendi"), u("0810000001")}, {u("Marie"), u("")}}
            << QStringList{u("Paul Mukendi|0810000001|"), u("Marie||")};
        // Both columns hold e-mails. The first is empty for Paul, so the next one supplies the
        // value.
        QTest::newRow("E-mail Address, Courriel")
            << QList<QStringList>{{u("Nom"), u("E-mail Address"), u("Courriel pro")}, {u("Paul"), u(""), u("p@x.cd")}}
            << QStringList{u("Paul||p@x.cd")};
        // The member number must not be taken for a phone: 12 appears nowhere in the result.
        QTest::newRow("Numéro seul : téléphone ; Numéro de membre : non")
            << QList<QStringList>{{u("Numéro de membre"), u("Nom"), u("Numéro")}, {u("12"), u("Paul"), u("0810000001")}}
            << QStringList{u("Paul|0810000001|")};
        // This word alone does not prove a header, so the row is kept as a person rather than
        // dropped.
        QTest::newRow("deuxième prénom seul : pas d'en-tête")
            << QList<QStringList>{{u("Post-nom")}, {u("Mbuyi")}} << QStringList{u("Post-nom||"), u("Mbuyi||")};
        // The name is put together as first name, middle name, family name, whatever the order of
        // the columns. The missing fourth cell counts as empty instead of being read past the end
        // of the row.
        QTest::newRow("prénom, post-nom, nom ; ligne courte") << QList<QStringList>{
            {u("Nom de famille"), u("Prénoms"), u("Postnom"), u("Mobile")},
            {u("Tshala"), u("Esther"), u("Mbuyi")}} << QStringList{u("Esther Mbuyi Tshala||")};
        // The part before ::: is blank here, so the phone comes from the next column and not from
        // the second part of the same cell.
        QTest::newRow("plusieurs valeurs ::: et colonnes suivantes") << QList<QStringList>{
            {u("Nom"), u("Phone 1 - Value"), u("Phone 2 - Value")},
            {u("Paul"), u(" ::: 0810000002"), u("0810000003")}} << QStringList{u("Paul|0810000003|")};
        // Rows above the header are skipped and give nobody. The column "Note" is recognised as
        // none of the three fields and its x is ignored.
        QTest::newRow("titre et blancs au-dessus de l'en-tête") << QList<QStringList>{{u("Membres 2024")},
            {u(""), u(" ")}, {u("Nom"), u("Tel"), u("Note")}, {u("Paul"), u("081 000 0001"), u("x")}}
                                                                << QStringList{u("Paul|0810000001|")};
        // Once a row of data has come first, a later "Nom, Tel" is no longer a header. It becomes
        // a person, odd as it looks, so that no row above it is lost.
        QTest::newRow("en-tête plus bas que des données : pas d'en-tête")
            << QList<QStringList>{{u("Paul Mukendi"), u("0810000001")}, {u("Nom"), u("Tel")}}
            << QStringList{u("Paul Mukendi|0810000001|"), u("Nom Tel||")};
        // Beside a first-name column, "Nom" means the family name, so it goes last. The extension
        // after "poste" is cut, or its 12 would lengthen the number.
        QTest::newRow("Nom;Prénom à la française : prénom puis nom") << QList<QStringList>{
            {u("Nom"), u("Prénom"), u("Téléphone")},
            {u("Kahindo"), u("Mwamini"), u("0997 555 001 poste 12")}} << QStringList{u("Mwamini Kahindo|0997555001|")};
        // Joining both columns would give "Mwamini Mwamini Kahindo"; the full name is used alone.
        QTest::newRow("Nom complet et Prénom : le nom complet") << QList<QStringList>{{u("Nom complet"), u("Prénom")},
            {u("Mwamini Kahindo"), u("Mwamini")}} << QStringList{u("Mwamini Kahindo||")};
        QTest::newRow("aucune ligne") << QList<QStringList>{} << QStringList{};
        // The error value of a spreadsheet formula counts as an empty cell, even with blanks
        // around it.
        QTest::newRow("#N/A : cellule vide")
            << QList<QStringList>{{u("Nom"), u("Téléphone"), u("E-mail")}, {u("Paul"), u("#N/A"), u(" #N/A ")}}
            << QStringList{u("Paul||")};
    }
    void tableau()
    {
        QFETCH(QList<QStringList>, lignes);
        QFETCH(QStringList, attendu);
        QCOMPARE(formes(lireTableau(lignes)), attendu);
    }

    void casesDevinees_data()
    {
        QTest::addColumn<QStringList>("ligne");
        QTest::addColumn<QString>("attendu");
        // What a cell holds decides its field, not its place. The two remaining cells form the
        // name in the order in which they come.
        QTest::newRow("ordre quelconque") << QStringList{u("p@x.cd"), u(" Paul "), u("+243 (81) 000/0001"),
            u("Mukendi")} << u("Paul Mukendi|+243810000001|p@x.cd");
        // The first phone and the first e-mail are kept. 42 is too short for a phone and has no
        // letter for a name, so it is dropped.
        QTest::newRow("second téléphone, second e-mail, nombre écartés")
            << QStringList{u("0810000001"), u("0990000002"), u("p@x.cd"), u("q@x.cd"), u("42"), u("Élodie")}
            << u("Élodie|0810000001|p@x.cd");
        QTest::newRow("moins de 6 chiffres : ni téléphone ni nom") << QStringList{u("12345"), u("Awa")} << u("Awa||");
        // Guessing among cells accepts Latin letters for a name, whereas lireListe takes letters
        // of other scripts: the same Arabic name gives a person in liste_data.
        QTest::newRow("lettre hors latin : pas une partie du nom") << QStringList{u("أحمد"), u("Awa")} << u("Awa||");
    }
    void casesDevinees()
    {
        QFETCH(QStringList, ligne);
        QFETCH(QString, attendu);
        QCOMPARE(devinerCases(ligne).texte(), attendu);
    }

    void quotedPrintable_data()
    {
        QTest::addColumn<QString>("entree");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("UTF-8 sur deux octets") << u("Mul=C3=A9") << u("Mulé");
        // E9 alone is not valid UTF-8, so the bytes are read as Latin-1, as in decoderTexte.
        QTest::newRow("octet Latin-1") << u("Jos=E9") << u("José");
        QTest::newRow("pas hexadécimal") << u("a=ZZb") << u("a=ZZb");
        // An equals sign needs two hexadecimal digits after it; with one left it stays as written.
        QTest::newRow("= final") << u("a=4") << u("a=4");
        // The input is text already decoded, so an é beside the escapes must come through
        // unchanged.
        QTest::newRow("minuscules hexadécimales, caractère tel quel") << u("=c3=a9 é") << u("é é");
    }
    void quotedPrintable()
    {
        QFETCH(QString, entree);
        QFETCH(QString, attendu);
        QCOMPARE(decoderQP(entree), attendu);
    }

    void vcard_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QStringList>("attendu");
        // N gives the family name first, then the first and middle names, and is reordered. "FN:A"
        // is too short for a name, so the second FN is used; for TEL and EMAIL the first one wins.
        QTest::newRow("N sans FN ; deux TEL, deux EMAIL, deux FN") << u(
            "BEGIN:VCARD\nN:Tshala;Esther;Mbuyi\nEND:VCARD\n"
            "BEGIN:VCARD\nFN:A\nFN:Paul Mukendi\nTEL:081 000 0001\nTEL:0990000002\nEMAIL:a@x.cd\nEMAIL:b@x.cd\nEND:VCARD\n")
                                                                   << QStringList{u("Esther Mbuyi Tshala||"),
                                                                          u("Paul Mukendi|0810000001|a@x.cd")};
        // An equals sign at the end of a line joins it to the next. The pieces must be joined
        // before decoding: "Ad", "=C3=A8" and "le" give Adèle.
        QTest::newRow("plusieurs lignes douces quoted-printable")
            << u("BEGIN:VCARD\nFN;ENCODING=QUOTED-PRINTABLE:Ad=\n=C3=A8=\nle\nEND:VCARD\n")
            << QStringList{u("Adèle||")};
        QTest::newRow("\\n devient un espace, \\; un point-virgule")
            << u("BEGIN:VCARD\nFN:Paul\\nMukendi\nEMAIL:p\\;m@x.cd\nEND:VCARD")
            << QStringList{u("Paul Mukendi||p;m@x.cd")};
        QTest::newRow("lignes avant la carte ignorées")
            << u("FN:Hors Carte\nEND:VCARD\nBEGIN:VCARD\nFN:Awa\nEND:VCARD") << QStringList{u("Awa||")};
        // In a tel: address the parameters follow the first semicolon. Without the cut, the digits
        // of ext=102 would be added to the number.
        QTest::newRow("tel: s'arrête au premier ;")
            << u("BEGIN:VCARD\nVERSION:4.0\nFN:Awa\nTEL;VALUE=uri;TYPE=work:tel:+1-418-656-9254;ext=102\nEND:VCARD")
            << QStringList{u("Awa|+14186569254|")};
        QTest::newRow("numéro sans tel: garde ses chiffres")
            << u("BEGIN:VCARD\nFN:Awa\nTEL;TYPE=CELL:+243 81 000 0002\nEND:VCARD")
            << QStringList{u("Awa|+243810000002|")};
    }
    void vcard()
    {
        QFETCH(QString, texte);
        QFETCH(QStringList, attendu);
        QCOMPARE(formes(lireVcard(texte)), attendu);
    }

    // The patterns: "digit" is 0-9, "blank" is any Unicode space (U+00A0
    // and U+202F too), "letter" any Unicode letter.
    void liste_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QStringList>("attendu");
        QTest::newRow("espaces insécables dans le numéro")
            << u("Paul\u00A0Mukendi\u00A0081\u202F000\u202F0001") << QStringList{u("Paul Mukendi|0810000001|")};
        // These digits do not count as a phone, so they remain in the name instead of being
        // dropped.
        QTest::newRow("chiffres arabes-indiens : pas des chiffres")
            << u("Awa ٠٨١٠٠٠٠٠٠١") << QStringList{u("Awa ٠٨١٠٠٠٠٠٠١||")};
        // The middle line has a phone but no letter, so it gives nobody; the other two show that
        // names need no Latin letter.
        QTest::newRow("lettres de toute écriture")
            << u("李雷 0810000001\n١٢ 0810000002\nأحمد") << QStringList{u("李雷|0810000001|"), u("أحمد||")};
        // The BOM must go first, or "1." would not stand at the start of the line and would stay
        // in the name.
        QTest::newRow("BOM en tête et marque de liste")
            << u("\uFEFF1. Paul Mukendi") << QStringList{u("Paul Mukendi||")};
        QTest::newRow("tirets, barres, tirets de bord")
            << u("-- Paul – Mukendi | Kinshasa ...") << QStringList{u("Paul Mukendi Kinshasa||")};
        QTest::newRow("numéro de 5 chiffres gardé dans le nom") << u("Awa 12345") << QStringList{u("Awa 12345||")};
        // Nobody comes from these lines: a phone alone, a single letter as a name, and digits
        // after a list mark.
        QTest::newRow("chiffres et signes seuls, une lettre seule")
            << u("+243 81 000 0001\nA 0810000002\n- 12.3") << QStringList{};
    }
    void liste()
    {
        QFETCH(QString, texte);
        QFETCH(QStringList, attendu);
        QCOMPARE(formes(lireListe(texte)), attendu);
    }

    void telephone_data()
    {
        QTest::addColumn<QString>("entree");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("préfixe 00") << u("00243 81 000 0001") << u("+243810000001");
        QTest::newRow("tel:, espaces, points, tirets, parenthèses")
            << u(" TEL:+243 (81) 000.00-01 ") << u("+243810000001");
        QTest::newRow("+ au milieu ôté") << u("081+000+0001") << u("0810000001");
        // The 00 gives the plus and the one after it is dropped, so the result does not start with
        // two.
        QTest::newRow("00 puis +") << u("00+243") << u("+243");
        QTest::newRow("vide") << u("tel:") << u("");
        // The extension is cut before the digits are gathered; otherwise this number would end in
        // 00112. The next rows do the same for the other marks.
        QTest::newRow("poste") << u("+243 997 555 001 poste 12") << u("+243997555001");
        QTest::newRow("ext.") << u("0997 555 002 ext. 3") << u("0997555002");
        QTest::newRow("x") << u("0997555003x45") << u("0997555003");
        QTest::newRow("#") << u("0997 555 004 #7") << u("0997555004");
        QTest::newRow("; paramètre") << u("+243997555005;ext=102") << u("+243997555005");
    }
    void telephone()
    {
        QFETCH(QString, entree);
        QFETCH(QString, attendu);
        QCOMPARE(nettoyerTel(entree), attendu);
    }

    void accentsEtCles()
    {
        QCOMPARE(sansAccent(u("àâäáãåçéèêëíìîïñóòôöõúùûüýÿÀÂÄÁÃÅÇÉÈÊËÍÌÎÏÑÓÒÔÖÕÚÙÛÜÝ")),
            u("aaaaaaceeeeiiiinooooouuuuyyAAAAAACEEEEIIIINOOOOOUUUUY"));
        // These characters are left as they are: Ÿ has no plain form here although ÿ has, and the
        // ligatures would need two letters.
        QCOMPARE(sansAccent(u("ŸßæœÆŒøØ")), u("ŸßæœÆŒøØ"));
        // Signs such as the hyphen, the apostrophe and ° become blanks, and runs of blanks shrink
        // to one, so spelling habits do not hide the same name.
        QCOMPARE(cleNom(u("  Jean-Pierre L'ÉVEILLÉ  n°2 ")), u("jean pierre l eveille n 2"));
        // A name without a letter from a to z has an empty key. doublons must not compare such
        // keys, or unrelated names would all be equal.
        QCOMPARE(cleNom(u("أحمد علي")), QString());
    }

    void doublons_data()
    {
        QTest::addColumn<QList<PersonneImport>>("personnes");
        QTest::addColumn<QStringList>("attendu"); // "" for none
        // 0810000001 and +243 81 000 0001 both end in 810000001. The second person matches a
        // member whose phone is stored as a JSON number, although the country prefixes differ.
        QTest::newRow("même téléphone par les 9 derniers chiffres")
            << QList<PersonneImport>{{u("Autre"), u("0810000001"), u("")}, {u("Autre Deux"), u("+33 990000002"), u("")}}
            << QStringList{u("Déjà membre (même téléphone)"), u("Déjà membre (même téléphone)")};
        // 12345 is also the phone of the third member, but it is too short to prove anything.
        QTest::newRow("5 chiffres jamais comparés ; e-mail sans casse ni blancs")
            << QList<PersonneImport>{{u("Marie K"), u("12345"), u("")}, {u("Marie L"), u(""), u("  MARIE@x.CD")}}
            << QStringList{u(""), u("Déjà membre (même e-mail)")};
        QTest::newRow("même nom : accents, casse, tirets") << QList<PersonneImport>{{u("HELENE"), u(""), u("")},
            {u("paul-MUKENDI"), u(""), u("")}} << QStringList{u("Déjà membre (même nom)"), u("Déjà membre (même nom)")};
        // The first Awa is already a member by phone, so her name is not held against the second.
        // The third doubles the second, which is kept.
        QTest::newRow("membre par téléphone, ne rend pas l'autre double")
            << QList<PersonneImport>{{u("Awa"), u("0810000001"), u("")}, {u("Awa"), u(""), u("")},
                   {u("awa"), u(""), u("")}}
            << QStringList{u("Déjà membre (même téléphone)"), u(""), u("En double dans la liste")};
        QTest::newRow("même e-mail dans la liste")
            << QList<PersonneImport>{{u("Awa"), u("0810000011"), u("a@x.cd")}, {u("Zoé"), u("0810000012"), u("A@x.cd")}}
            << QStringList{u(""), u("En double dans la liste")};
        // The last member bears the first of these names, and still nothing is reported, because
        // names with an empty key are left out of the comparison.
        QTest::newRow("noms sans lettre a-z : jamais doubles") << QList<PersonneImport>{{u("أحمد علي"), u(""), u("")},
            {u("فاطمة حسن"), u(""), u("")}, {u("李雷"), u(""), u("")}}
                                                               << QStringList{u(""), u(""), u("")};
    }
    void doublons()
    {
        QFETCH(QList<PersonneImport>, personnes);
        QFETCH(QStringList, attendu);
        // The members vary on purpose: a phone stored as a number, a null e-mail and missing
        // fields must be read without throwing.
        const Json membres = Json::parse(R"([
            {"nom_complet": "Paul Mukendi", "telephone": "+243 81 000 0001", "email": "paul@x.cd"},
            {"nom_complet": "Hélène", "telephone": 243990000002, "email": null},
            {"telephone": "12345", "email": " Marie@X.cd "},
            {"nom_complet": "أحمد علي"}])");
        QStringList obtenu;
        // The namespace is written out because this slot bears the same name and would hide the
        // function. The result has one entry per person, in the same order.
        for (const auto &r : import_membres::doublons(personnes, membres))
            obtenu << r.value_or(QString());
        QCOMPARE(obtenu, attendu);
    }

    void doublonsFichierArabe()
    {
        // The size is checked first, since an empty list would pass the loop without testing
        // anything. With no members given, a mark could come only from the two names being taken
        // for each other.
        const auto personnes = lireFixture(u("noms_arabes.txt"));
        QCOMPARE(personnes.size(), 2);
        for (const auto &r : import_membres::doublons(personnes, Json::array()))
            QVERIFY(!r.has_value());
    }
};

// Runs the slots without a graphical application. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestImportMembres)
#include "tst_import_membres.moc"
