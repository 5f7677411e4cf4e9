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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList textesSansRaccourci(const QList<QAction *> &actions)
{
    QStringList t;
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
    void initTestCase() { QVERIFY2(traduction::installerFrancaisQt(), "qtbase_fr.qm introuvable"); }

    void dossiersCatalogue_data()
    {
        QTest::addColumn<QString>("programme");
        QTest::addColumn<QString>("toolkit");
        QTest::addColumn<QStringList>("attendus");
        QTest::newRow("Windows : à côté du programme d'abord")
            << "C:/Nuvra"
            << "C:/Qt/translations" << QStringList{"C:/Nuvra/translations", "C:/Nuvra", "C:/Qt/translations"};
        QTest::newRow("Debian : le dossier du système en dernier")
            << "/opt/nuvra/"
            << "/usr/share/qt6/translations"
            << QStringList{"/opt/nuvra/translations", "/opt/nuvra", "/usr/share/qt6/translations"};
        QTest::newRow("même dossier une fois") << "/a"
                                               << "/a/translations/" << QStringList{"/a/translations", "/a"};
        QTest::newRow("toolkit inconnu") << "/a"
                                         << "" << QStringList{"/a/translations", "/a"};
    }
    void dossiersCatalogue()
    {
        QFETCH(QString, programme);
        QFETCH(QString, toolkit);
        QFETCH(QStringList, attendus);
        QCOMPARE(traduction::dossiersCatalogue(programme, toolkit), attendus);
    }

    // Installed twice (a second window, a test), the catalog stays one.
    void installeUneFois() { QVERIFY(traduction::installerFrancaisQt()); }

    void menuDuChampEnFrancais()
    {
        QLineEdit champ(QStringLiteral("texte"));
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
        QCOMPARE(QDir(d->directory()).canonicalPath(), QDir(dossier.path()).canonicalPath());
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
        for (const QString &anglais :
            {QStringLiteral("Look in:"), QStringLiteral("File name:"), QStringLiteral("Files of type:")})
            QVERIFY2(!etiquettes.contains(anglais), qPrintable(etiquettes.join('|')));
        pages::capturer(d, QStringLiteral("dialogue_fichier_") + QLatin1String(QTest::currentDataTag()));
        d->reject();
        delete d;
    }
};

QTEST_MAIN(TestBoiteFrancaise)
#include "tst_boite_francaise.moc"
