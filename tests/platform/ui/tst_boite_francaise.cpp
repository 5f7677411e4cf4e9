// The toolkit's own texts in French: the catalog found beside the program or
// in the toolkit's folder, the standard menus and the file dialogs.
#include "platform/traduction_qt.h"
#include "platform/ui/bureau.h"
#include "support/pages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// Checks that the toolkit's own texts, its field menu and file dialog, and the program's sizes and
// dates come out in French. One default locale and one installed catalog, set before the first
// test, serve the whole run, so the widgets built later find their translations. The catalog
// folders, folder fallback and size tests compare plain results, while the dialog tests show a
// real dialog, find Qt's inner widgets by object name, read their texts, capture the window and
// delete it. Functions ending in _data supply the rows for the test of the same name.
QStringList textesSansRaccourci(const QList<QAction *> &actions)
{
    QStringList t;
    // Separators have no wording to compare. Otherwise the mnemonic mark and the shortcut after
    // the tab are cut: "Cou&per\tCtrl+X" gives "Couper".
    for (const QAction *a : actions)
        if (!a->isSeparator())
            t << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    return t;
}

} // namespace

class TestBoiteFrancaise : public QObject
{
    Q_OBJECT
private slots:
    // As the program starts: its locale, then the toolkit's catalog.
    void initTestCase()
    {
        traduction::definirLocaleFrancaise();
        // A failure here makes Qt Test skip the test functions, so a missing catalog shows up as
        // one clear message instead of many wrong texts.
        QVERIFY2(traduction::installerFrancaisQt(), "qtbase_fr.qm introuvable");
    }
    // Only the default locale is put back; the catalog stays installed until the process ends.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void dossiersCatalogue_data()
    {
        QTest::addColumn<QString>("programme");
        QTest::addColumn<QString>("toolkit");
        QTest::addColumn<QStringList>("attendus");
        QTest::newRow("Windows : à côté du programme d'abord")
            << "C:/Nuvra"
            << "C:/Qt/translations" << QStringList{"C:/Nuvra/translations", "C:/Nuvra", "C:/Qt/translations"};
        // The trailing slash of the program's folder must not survive, or "/opt/nuvra/" would give
        // a double slash in the first entry.
        QTest::newRow("Debian : le dossier du système en dernier")
            << "/opt/nuvra/"
            << "/usr/share/qt6/translations"
            << QStringList{"/opt/nuvra/translations", "/opt/nuvra", "/usr/share/qt6/translations"};
        // "/a/translations/" and "/a/translations" are one folder once the slash is dropped; it
        // keeps its first place.
        QTest::newRow("même dossier une fois") << "/a"
                                               << "/a/translations/" << QStringList{"/a/translations", "/a"};
        // An empty toolkit path adds no entry; QDir would read an empty string as the current
        // folder.
        QTest::newRow("toolkit inconnu") << "/a"
                                         << "" << QStringList{"/a/translations", "/a"};
    }
    void dossiersCatalogue()
    {
        QFETCH(QString, programme);
        QFETCH(QString, toolkit);
        QFETCH(QStringList, attendus);
        // Order counts in this comparison, since the list is a search priority. The paths are
        // handled as text and need not exist, so the Windows row runs on other systems too.
        QCOMPARE(traduction::dossiersCatalogue(programme, toolkit), attendus);
    }

    // Installed twice (a second window, a test), the catalog stays one.
    void installeUneFois() { QVERIFY(traduction::installerFrancaisQt()); }

    void menuDuChampEnFrancais()
    {
        QLineEdit champ(QStringLiteral("texte"));
        // The caller owns this menu. Declared after the field, it is destroyed before it, so the
        // field cannot delete it a second time.
        std::unique_ptr<QMenu> menu(champ.createStandardContextMenu());
        const QStringList textes = textesSansRaccourci(menu->actions());
        for (const QString &attendu :
            {QStringLiteral("Annuler"), QStringLiteral("Rétablir"), QStringLiteral("Couper"), QStringLiteral("Copier"),
                QStringLiteral("Coller"), QStringLiteral("Supprimer"), QStringLiteral("Tout sélectionner")})
            QVERIFY2(textes.contains(attendu), qPrintable(textes.join(QStringLiteral(" | "))));
        for (const QString &anglais : {QStringLiteral("Undo"), QStringLiteral("Select All"), QStringLiteral("Paste")})
            QVERIFY(!textes.contains(anglais));
    }

    void dossierExistant_data()
    {
        QTest::addColumn<int>("premierExistant"); // -1: none of them
        QTest::newRow("le premier existe") << 0;
        QTest::newRow("le premier manque, le second existe") << 1;
        QTest::newRow("aucun : la maison") << -1;
    }
    void dossierExistant()
    {
        QFETCH(int, premierExistant);
        QTemporaryDir racine;
        QStringList candidats{racine.filePath(QStringLiteral("Images")), racine.filePath(QStringLiteral("Documents"))};
        // Creates the candidates from the given index to the end: 0 makes both, so the order must
        // decide; 1 makes only Documents; -1 makes none, and max() merely keeps the starting index
        // valid.
        for (int i = std::max(0, premierExistant); premierExistant >= 0 && i < candidats.size(); ++i)
            QVERIFY(QDir().mkpath(candidats[i]));
        const QString maison = racine.path();
        QCOMPARE(ui::dossierExistant(candidats, maison), premierExistant < 0 ? maison : candidats[premierExistant]);
    }

    // Opening or saving, the dialog speaks French, opens in the folder
    // given with an empty name (a missing pictures folder was offered as the
    // file's name).
    void dialogueFichierEnFrancais_data()
    {
        QTest::addColumn<bool>("enregistrer");
        QTest::addColumn<QString>("action");
        QTest::newRow("ouvrir") << false << "Ouvrir";
        QTest::newRow("enregistrer") << true << "Enregistrer";
    }
    void dialogueFichierEnFrancais()
    {
        QFETCH(bool, enregistrer);
        QFETCH(QString, action);
        QTemporaryDir dossier;
        QWidget hote;
        hote.resize(1280, 800);
        QFileDialog *d = ui::dialogueFichier(&hote, QStringLiteral("Choisir une pièce"),
            QStringLiteral("Images (*.png *.jpg)"), dossier.path(), enregistrer);
        d->resize(900, 560);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // Canonical paths resolve symbolic links, as the temporary folder may be reached through
        // one.
        QCOMPARE(QDir(d->directory()).canonicalPath(), QDir(dossier.path()).canonicalPath());
        // This name belongs to Qt's widget dialog; a native dialog would have no such child and
        // the next check would fail.
        auto *nom = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nom);
        QVERIFY(nom->text().isEmpty());
        auto *boutons = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(boutons);
        QStringList textes;
        for (QAbstractButton *b : boutons->buttons())
            textes << b->text().remove(QLatin1Char('&'));
        QVERIFY2(textes.contains(action) && textes.contains(QStringLiteral("Annuler")), qPrintable(textes.join('|')));
        QStringList etiquettes;
        for (const QLabel *l : d->findChildren<QLabel *>())
            etiquettes << l->text().remove(QLatin1Char('&'));
        // Only the absence of the English labels is checked, so the catalog's exact French wording
        // may change.
        for (const QString &anglais :
            {QStringLiteral("Look in:"), QStringLiteral("File name:"), QStringLiteral("Files of type:")})
            QVERIFY2(!etiquettes.contains(anglais), qPrintable(etiquettes.join('|')));
        pages::capturer(d, QStringLiteral("dialogue_fichier_") + QLatin1String(QTest::currentDataTag()));
        d->reject();
        delete d;
    }

    void tailleEtDate_data()
    {
        QTest::addColumn<qint64>("octets");
        QTest::addColumn<QString>("taille");
        // The unit steps are 1024: 5806 / 1024 = 5.67 gives "5,7 ko" and 3456789 / 1048576 = 3.30
        // gives "3,3 Mo". Steps of 1000 would give 5,8 and 3,5, so these rows tell the two apart.
        QTest::newRow("quelques octets") << qint64(512) << "512 octets";
        QTest::newRow("kilo-octets") << qint64(5806) << "5,7 ko";
        QTest::newRow("méga-octets") << qint64(3456789) << "3,3 Mo";
    }
    void tailleEtDate()
    {
        QFETCH(qint64, octets);
        QFETCH(QString, taille);
        QCOMPARE(ui::tailleFichier(octets), taille);
        // The 4 seconds are dropped from the text.
        QCOMPARE(ui::dateFichier(QDateTime(QDate(2026, 12, 17), QTime(13, 21, 4))), QStringLiteral("17/12/2026 13:21"));
    }

    // The list in detail: a folder's type, a file's size and date in
    // French, as on a system in another language (the sizes and dates
    // followed the system's: "5.67 KiB", "17 Dec 2026 13:21").
    void listeDesFichiersEnFrancais()
    {
        QTemporaryDir dossier;
        QVERIFY(QDir(dossier.path()).mkdir(QStringLiteral("Reçus")));
        QFile f(dossier.filePath(QStringLiteral("membres.csv")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5806, 'a'));
        // The bytes must reach the disk before the date is set: a buffered write at close would
        // replace it with the current time. The file stays open because setFileTime needs it so.
        QVERIFY(f.flush());
        const QDateTime moment(QDate(2026, 12, 17), QTime(13, 21, 4));
        QVERIFY(f.setFileTime(moment, QFileDevice::FileModificationTime));
        f.close();
        QWidget hote;
        hote.resize(1280, 800);
        QFileDialog *d =
            ui::dialogueFichier(&hote, QStringLiteral("Choisir une liste"), QString(), dossier.path(), false);
        // The size, type and date columns read below belong to the detailed view.
        d->setViewMode(QFileDialog::Detail);
        d->resize(900, 560);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        auto *vue = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(vue);
        // Finds the row by its name in column 0 under the folder shown, then reads the column
        // asked for. A row not yet loaded gives an empty string, which lets the callers retry.
        const auto cellule = [vue](const QString &nom, int colonne) {
            const QAbstractItemModel *m = vue->model();
            const QModelIndex racine = vue->rootIndex();
            for (int r = 0; r < m->rowCount(racine); ++r)
                if (m->index(r, 0, racine).data().toString() == nom)
                    return m->index(r, colonne, racine).data().toString();
            return QString();
        };
        // The file model fills in the background, hence the retry. Once the size is there, the
        // date of the same row is compared directly.
        QTRY_COMPARE(cellule(QStringLiteral("membres.csv"), 1), QStringLiteral("5,7 ko"));
        QCOMPARE(cellule(QStringLiteral("membres.csv"), 3), QStringLiteral("17/12/2026 13:21"));
        QTRY_COMPARE(cellule(QStringLiteral("Reçus"), 2), QStringLiteral("Dossier"));
        QCOMPARE(vue->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Taille"));
        // Size, type and date whole, the name taking the rest.
        const QAbstractItemView *mesure = vue;
        // Columns 1 to 3 must be at least as wide as their contents ask. The view is measured
        // through its base class because QTreeView makes sizeHintForColumn protected.
        for (int c = 1; c < 4; ++c)
            QTRY_VERIFY2(vue->header()->sectionSize(c) >= mesure->sizeHintForColumn(c),
                qPrintable(vue->model()->headerData(c, Qt::Horizontal).toString()));
        // Equal widths mean neither a horizontal scroll nor an empty strip on the right.
        QCOMPARE(vue->header()->length(), vue->viewport()->width());
        pages::capturer(d, QStringLiteral("dialogue_fichier_details"));
        d->reject();
        delete d;
    }
};

// Widgets need the QApplication that this macro creates.
QTEST_MAIN(TestBoiteFrancaise)
#include "tst_boite_francaise.moc"
