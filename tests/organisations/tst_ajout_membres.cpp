// Adding members: free places and the maximum-reached text, the next
// number, the kind of a file from its name, the size limit checked before
// reading, the reader's own reason for a damaged workbook, hostile or broken
// files, pasting.
#include "base/erreurs.h"
#include "organisations/ajout_membres.h"
#include "organisations/revue_import.h"
#include "platform/classeur.h"
#include "support/chemins.h"
#include "support/numerote.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace ajout_membres;

namespace {

// Active members come first and have no "actif" key, while inactive ones carry "actif": false and
// no "numero". The places test expects 25 from membres(25, 3), so a missing key has to count as
// active.
Json membres(int actifs, int inactifs = 0)
{
    Json m = Json::array();
    for (int i = 0; i < actifs; ++i)
        m.push_back(Json{{"id", numerote("a", i)}, {"numero", i + 1}});
    for (int i = 0; i < inactifs; ++i)
        m.push_back(Json{{"id", numerote("i", i)}, {"actif", false}});
    return m;
}

// The QFile closes as it goes out of scope on return, so the bytes are flushed before the caller
// opens the returned path.
QString ecrire(const QTemporaryDir &d, const QString &nom, const QByteArray &octets)
{
    const QString chemin = d.filePath(nom);
    QFile f(chemin);
    f.open(QIODevice::WriteOnly);
    f.write(octets);
    return chemin;
}

// Turns a refusal into its message so that a test can compare it; a file that reads without one
// gives an empty string. Only Refus is caught, so an exception of another type goes on to the
// caller.
QString refusDe(const QString &chemin)
{
    try {
        lireFichier(chemin);
    } catch (const Refus &r) {
        return r.message();
    }
    return {};
}

QByteArray auHasard(qsizetype taille)
{
    // The C++ standard fixes the sequence of mt19937 for a given seed, so these bytes are the same
    // on every platform. The distributions of <random> carry no such guarantee; the plain mask
    // keeps it.
    std::mt19937 alea(20240510);
    // The storage may start uninitialised because the loop writes every byte before the array is
    // returned.
    QByteArray octets(taille, Qt::Uninitialized);
    for (char &c : octets)
        c = char(alea() & 0xFF);
    return octets;
}

// The look of a program: a header, long runs of NUL, code bytes, and the
// names and texts it holds, the same on any machine.
QByteArray programme()
{
    // The literal is cut after \x7F because a hex escape swallows every hex digit that follows: in
    // one piece, the E of ELF would be taken into it. With the 57 zero bytes added next, the
    // header is 7 + 57 = 64 bytes long.
    QByteArray octets("\x7F"
                      "ELF\x02\x01\x01",
        7);
    octets += QByteArray(57, '\0');
    std::mt19937 alea(7);
    for (int bloc = 0; bloc < 40; ++bloc) {
        // A first draw divisible by 3 gives a NUL; otherwise a second draw gives the byte. Adding
        // or removing a draw here shifts all the bytes after it.
        for (int i = 0; i < 600; ++i)
            octets += char(alea() % 3 == 0 ? 0 : alea() & 0xFF);
        octets += QByteArray(200, '\0');
        octets += "GLIBC_2.2.5\0Awa Diallo\0libQt6Core.so.6\0_ZN7QString8fromUtf8E\0";
    }
    return octets;
}

// The indexes in the lists become the row and column of the sheet. An empty text writes no cell,
// so {} between two rows leaves a blank row and the rows below keep their place.
QByteArray classeurDe(const QList<QStringList> &lignes)
{
    Classeur c(QStringLiteral("Membres"));
    for (int l = 0; l < lignes.size(); ++l)
        for (int col = 0; col < lignes[l].size(); ++col)
            if (!lignes[l][col].isEmpty())
                c.texte(l, col, lignes[l][col]);
    return c.octets();
}

} // namespace

// Qt Test calls a slot named x_data first to fill a table, then x once per row. The values of a
// row must follow the order of the columns, and the type given to QFETCH must be the one given to
// addColumn.
class TestAjoutMembres : public QObject
{
    Q_OBJECT
private slots:
    void places_data()
    {
        QTest::addColumn<QString>("type");
        // -1 leaves "membres_max" out of the configuration, whereas 0 is written there as a
        // recorded value. The two lead to different results for an "avec".
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("actifs");
        QTest::addColumn<int>("inactifs");
        QTest::addColumn<int>("libres"); // -1: no limit
        // An empty text means that the message is not compared for this row.
        QTest::addColumn<QString>("texte");
        const QString fin = QStringLiteral(". La limite se change dans « Réglages protégés ».");
        QTest::newRow("25/25, inactifs non comptés")
            << "cooperative" << 25 << 25 << 3 << 0 << "Ce groupe a déjà 25 membres actifs sur 25 au maximum" + fin;
        QTest::newRow("24/25") << "cooperative" << 25 << 24 << 0 << 1 << "";
        // Two members over the maximum give 0 free places, not 25 - 27 = -2. The text still shows
        // the real count of 27.
        QTest::newRow("27 avec maximum 25")
            << "cooperative" << 25 << 27 << 0 << 0 << "Ce groupe a déjà 27 membres actifs sur 25 au maximum" + fin;
        // Without a recorded maximum, the "avec" type falls back on 25, and the text adds where
        // that number comes from.
        QTest::newRow("avec sans limite enregistrée : 25")
            << "avec" << -1 << 25 << 0 << 0
            << "Ce groupe a déjà 25 membres actifs sur 25 au maximum (règle des AVEC)" + fin;
        // A recorded 0 lifts the limit even for an "avec": it must not be mistaken for a missing
        // value, which would bring the 25 back.
        QTest::newRow("maximum 0 : sans limite") << "avec" << 0 << 40 << 0 << -1 << "";
        QTest::newRow("autre type sans maximum") << "cooperative" << -1 << 40 << 0 << -1 << "";
    }
    void places()
    {
        QFETCH(QString, type);
        QFETCH(int, max);
        QFETCH(int, actifs);
        QFETCH(int, inactifs);
        QFETCH(int, libres);
        QFETCH(QString, texte);
        const Json org = {{"id", "o1"}, {"types_organisation", {{"code", u8(type)}}}};
        Json b = {{"m", membres(actifs, inactifs)}, {"cfg", Json::object()}};
        if (max >= 0)
            b["cfg"]["regles_groupe"] = {{"membres_max", max}};
        const auto r = placesLibres(org, b);
        // An empty optional means no limit and becomes -1, which no count of free places can be.
        QCOMPARE(r ? int(*r) : -1, libres);
        if (!texte.isEmpty())
            QCOMPARE(texteLimite(org, b), texte);
    }

    void prochain_data()
    {
        QTest::addColumn<QString>("membres");
        QTest::addColumn<qint64>("numero");
        // The next number follows the highest one, 7 + 1 = 8, and not the count of members, which
        // would give 4. A member without a number is passed over.
        QTest::newRow("3, 7 et sans numéro") << R"([{"numero":3},{"numero":7},{}])" << qint64(8);
        QTest::newRow("aucun membre") << "[]" << qint64(1);
        // A number stored as text counts like any other: "12" is above 4.9, so the next one is 13.
        QTest::newRow("texte et décimal") << R"([{"numero":"12"},{"numero":4.9}])" << qint64(13);
    }
    void prochain()
    {
        QFETCH(QString, membres);
        QFETCH(qint64, numero);
        // The members are decoded from JSON text so that a number, a text, a decimal and a missing
        // key reach the function with their own JSON types.
        QCOMPARE(prochainNumero(json::decoder(membres)), numero);
    }

    // The case of the extension does not matter, and .xls is kept apart from .xlsx and .xlsm
    // because it gets its own refusal. A name with no extension counts as text.
    void genres()
    {
        QCOMPARE(genreFichier(QStringLiteral("Membres.XLSX")), GenreFichier::Classeur);
        QCOMPARE(genreFichier(QStringLiteral("m.xlsm")), GenreFichier::Classeur);
        QCOMPARE(genreFichier(QStringLiteral("vieux.xls")), GenreFichier::AncienExcel);
        QCOMPARE(genreFichier(QStringLiteral("contacts.vcf")), GenreFichier::Texte);
        QCOMPARE(genreFichier(QStringLiteral("sans extension")), GenreFichier::Texte);
    }

    // The limit is exact, and it is checked from the size before reading.
    void taille()
    {
        QTemporaryDir d;
        QByteArray octets = "Nom\nAwa Demo\n";
        // The padding brings the file to exactly kTailleMax bytes. Spaces make no person, so the
        // count stays at 1 and the size is all that differs from the refused file.
        octets.append(QByteArray(int(import_membres::kTailleMax) - octets.size(), ' '));
        const QString juste = ecrire(d, QStringLiteral("juste.csv"), octets);
        QCOMPARE(lireFichier(juste).personnes.size(), 1);
        // One byte past the limit is enough for a refusal.
        octets.append(' ');
        const QString trop = ecrire(d, QStringLiteral("trop.csv"), octets);
        QCOMPARE(refusDe(trop), QStringLiteral("Fichier trop lourd (15 Mo au plus)."));
    }

    void refus_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QByteArray>("octets");
        // Only the beginning is compared, since what follows the colon is the detail given by the
        // reader.
        QTest::addColumn<QString>("debut");
        QTest::newRow(".xls") << "ancien.XLS" << QByteArray("\xD0\xCF\x11\xE0")
                              << "Ancien format Excel (.xls) : enregistre-le en .xlsx ou en .csv, puis réessaie.";
        // A damaged workbook: the reader's own reason, not a general sentence.
        QTest::newRow("pas une archive") << "abime.xlsx" << QByteArray("PK pas une archive") << "Archive illisible : ";
        // This file fails one stage later than the row before: its refusal speaks of the workbook
        // and no longer of the archive.
        QFile dtd(QStringLiteral(NUVRA_FIXTURES_DIR "/import_membres/classeur_dtd_refuse.xlsx"));
        dtd.open(QIODevice::ReadOnly);
        QTest::newRow("classeur refusé") << "Membres.XLSX" << dtd.readAll() << "Classeur illisible : ";
    }
    void refus()
    {
        QFETCH(QString, nom);
        QFETCH(QByteArray, octets);
        QFETCH(QString, debut);
        QTemporaryDir d;
        QVERIFY(refusDe(ecrire(d, nom, octets)).startsWith(debut));
        // No row writes absent.csv, so this asks for a missing file. The 19 characters kept are
        // those of the fixed beginning, up to the colon.
        QCOMPARE(refusDe(d.filePath(QStringLiteral("absent.csv"))).left(19), QStringLiteral("Fichier illisible :"));
    }

    // What a hostile or broken file gives: a French sentence that refuses it,
    // or the persons the review would add as they come (ticked by default).
    void fichiersHostiles_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QByteArray>("octets");
        // Empty when the file must be read; "ajoutes" is compared in that case alone.
        QTest::addColumn<QString>("refus");
        // One text per person, in the form name|phone|e-mail, with nothing between the bars for a
        // missing value.
        QTest::addColumn<QStringList>("ajoutes");
        const QString pasTexte = messagePasTexte();
        QTest::newRow("1 Mo d'octets au hasard") << "membres.csv" << auHasard(1 << 20) << pasTexte << QStringList{};
        // The generator starts again from the same seed, so these 64 KiB are the beginning of the
        // previous row's bytes. Without an extension the file counts as text and goes through the
        // same check.
        QTest::newRow("les mêmes sans extension") << "contacts" << auHasard(64 * 1024) << pasTexte << QStringList{};
        QTest::newRow("un programme") << "membres.txt" << programme() << pasTexte << QStringList{};
        // The name decides how a file is read: a real workbook under another extension is taken
        // for text and refused. The next row is the reverse case.
        QTest::newRow("un classeur nommé .zip")
            << "membres.zip" << classeurDe({{"Nom"}, {"Awa Diallo"}}) << pasTexte << QStringList{};
        QTest::newRow("pas une archive nommé .xlsx")
            << "membres.xlsx" << QByteArray("Nom;Tel\nAwa Diallo;0810000001\n")
            << "Archive illisible : ce n'est pas une archive ZIP" << QStringList{};
        QTest::newRow("une ligne de 15 Mo : nom trop long, rien d'ajouté")
            << "liste.txt" << QByteArray(15 << 20, 'a') << "" << QStringList{};
        QTest::newRow("ligne de titre au-dessus de l'en-tête (CSV)")
            << "membres.csv"
            << QByteArray(
                   "Liste des membres AVEC Tujenge 2024\n\nNom;Téléphone;E-mail\nAwa Diallo;0810000001;awa@x.cd\n")
            << "" << QStringList{"Awa Diallo|0810000001|awa@x.cd"};
        QTest::newRow("ligne de titre au-dessus de l'en-tête (classeur)")
            << "membres.xlsx"
            << classeurDe({{"Liste des membres"}, {}, {"Nom", "Téléphone"}, {"Awa Diallo", "0810000001"}}) << ""
            << QStringList{"Awa Diallo|0810000001|"};
        // The line break inside the cell becomes one space, and the carriage return at the end of
        // the address is dropped.
        QTest::newRow("_x000D_ d'une cellule à la ligne (classeur)")
            << "membres.xlsx" << classeurDe({{"Nom", "E-mail"}, {"Awa\r\nDiallo", "awa@x.cd\r"}}) << ""
            << QStringList{"Awa Diallo||awa@x.cd"};
        // The length is given because the literal holds NULs, at which a plain conversion would
        // stop: 8 + 22 + 12 = 42 bytes. One NUL or two in a row between words come out as a single
        // space.
        QTest::newRow("NUL entre deux mots")
            << "membres.csv" << QByteArray("Nom;Tel\nAwa\0Diallo;0810000001\nBinta\0\0Sow;\n", 42) << ""
            << QStringList{"Awa Diallo|0810000001|", "Binta Sow||"};
        // Two addresses in one cell, split by a comma or a semicolon, and an address with two @
        // signs keep their person out. Deo, with one valid address, is the one person added.
        QTest::newRow("e-mails doubles : personne d'ajouté tant qu'ils ne sont pas corrigés")
            << "membres.csv"
            << QByteArray(
                   "Nom,E-mail\nAwa Diallo,\"a@x.cd,b@y.cd\"\nBinta Sow,b@x.cd;c@y.cd\nChantal,c@@x.cd\nDeo,d@x.cd\n")
            << "" << QStringList{"Deo||d@x.cd"};
    }
    void fichiersHostiles()
    {
        QFETCH(QString, nom);
        QFETCH(QByteArray, octets);
        QFETCH(QString, refus);
        QFETCH(QStringList, ajoutes);
        QTemporaryDir d;
        const QString chemin = ecrire(d, nom, octets);
        QCOMPARE(refusDe(chemin), refus);
        if (!refus.isEmpty())
            return;
        // The empty array stands for a group without members, so nobody is held back as already
        // present.
        const revue_import::Revue r(lireFichier(chemin).personnes, Json::array());
        QStringList formes;
        for (const auto &p : r.aAjouter())
            formes << p.texte();
        QCOMPARE(formes, ajoutes);
        // A name past the cap comes by its beginning only, and says why.
        for (int i = 0; i < r.taille(); ++i)
            if (r.personnes()[i].nomComplet.size() > 200) {
                // The name is cut but stays above the 200 characters allowed, so the length rule
                // still refuses the person instead of adding a shortened name.
                QCOMPARE(r.personnes()[i].nomComplet.size(), 403);
                QCOMPARE(r.raison(i).value_or(QString()), QStringLiteral("Nom trop long (200 caractères au plus)"));
            }
    }

    void lectures()
    {
        QTemporaryDir d;
        const Lecture l =
            lireFichier(ecrire(d, QStringLiteral("Liste.CSV"), "Nom;Téléphone\nAwa Demo;0810000001\n;0990000002\n"));
        QCOMPARE(l.personnes.size(), 1);
        // The last line has a phone but no name: it makes no person and is counted as set aside.
        QCOMPARE(l.ecartees, 1);
        QCOMPARE(sourceFichier(QStringLiteral("Liste.CSV")), QStringLiteral("fichier Liste.CSV"));
        // A pasted text that yields nobody: the caller says so with the label.
        QVERIFY(lireTexteColle(QStringLiteral("0810000001\n12")).personnes.isEmpty());
        QCOMPARE(messageAucun(sourceListe()),
            QStringLiteral(
                "Aucune personne trouvée (liste collée). Vérifie le contenu : il faut au moins un nom par personne."));
    }

    void coller_data()
    {
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("presse");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("champ vide") << ""
                                    << "Awa"
                                    << "Awa";
        // The line break goes between the two texts only, and a name already in the field is added
        // again: pasting removes no duplicates.
        QTest::newRow("ajoute à la suite") << "Awa"
                                           << "Awa"
                                           << "Awa\nAwa";
        QTest::newRow("presse-papiers vide") << "Awa"
                                             << ""
                                             << "Awa";
    }
    void coller()
    {
        QFETCH(QString, champ);
        QFETCH(QString, presse);
        QFETCH(QString, attendu);
        // The qualified name is needed: inside the class, the slot coller() hides the function of
        // the namespace.
        QCOMPARE(ajout_membres::coller(champ, presse), attendu);
    }
};

// This main creates a QCoreApplication, so the tests run without a display. The moc file is
// included after it because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestAjoutMembres)
#include "tst_ajout_membres.moc"
