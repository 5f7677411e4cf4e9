// The share sheet driven with a fake desktop: its options, the channels and
// what each queues, the failures it shows, and one real print to a PDF
// printer read back with poppler.
#include "base/contact.h"
#include "base/erreurs.h"
#include "documents/partage.h"
#include "documents/ui/partage.h"
#include "platform/ui/bureau.h"
#include "platform/ui/messages.h"
#include "support/bureau_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/outils.h"
#include "support/principal.h"

#include <QFileInfo>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The phone carries spaces and a dot, which must be gone when the SMS option shows it as
// +243810000001. No cleArchive is given here, yet recu::recu fills the archive part, as pdfPuisSms
// reads d.archive->cle.
DocNuvra unRecu()
{
    return recu::recu({.orgId = QStringLiteral("org-1"),
        .orgNom = QStringLiteral("AVEC Tujenge"),
        .membre = Json{{"id", "m-1"}, {"numero", 7}, {"nom_complet", "Awa Diallo"}, {"telephone", " +243 81.000 0001 "},
            {"email", "awa@tujenge.test"}},
        .numero = QStringLiteral("3F2A9C1E"),
        .titre = QStringLiteral("Reçu de remboursement"),
        .type = QStringLiteral("remboursement"),
        .operation = {LigneDoc{QStringLiteral("Montant payé"), QStringLiteral("25 000 CDF")},
            LigneDoc{QStringLiteral("Pénalité de retard"), QStringLiteral("− 500 CDF"), true, true}},
        .avant = {LigneDoc{QStringLiteral("Reste dû"), QStringLiteral("100 000 CDF")}},
        .apres = {LigneDoc{QStringLiteral("Reste dû"), QStringLiteral("75 000 CDF")}}});
}

// Built directly, without recu::recu, so it has no archive part and its channels queue nothing.
// With no member there is no SMS, e-mail or handover option, and avecExcel adds the Excel one.
DocNuvra unRapport()
{
    return DocNuvra{.titre = QStringLiteral("Rapport de la réunion n° 4"),
        .sousTitre = QStringLiteral("Réunion du 10/05/2024"),
        .orgNom = QStringLiteral("AVEC Tujenge"),
        .fichier = QStringLiteral("Rapport reunion 4"),
        .blocs = {BlocDoc{.titre = QStringLiteral("Épargne"),
            .entetes = {QStringLiteral("Membre"), QStringLiteral("Montant")},
            .rangees = {{QStringLiteral("Awa Diallo"), QStringLiteral("5 000 CDF")}}}},
        .avecExcel = true};
}

QStringList optionsAffichees(FeuillePartage *f)
{
    QStringList l;
    for (OptionFeuille *o : f->findChildren<OptionFeuille *>())
        l << o->canal();
    return l;
}

// An empty string stands for no message at all, whether the sheet has no message area or nothing
// is current in it. Comparing with an empty string therefore checks that no failure was shown.
QString message(FeuillePartage *f)
{
    ui::ZoneMessages *z = ui::ZoneMessages::de(f);
    return z && z->courante() ? z->courante()->texte() : QString();
}

// Gives one "type:canal" entry per queued operation, in queue order, such as "recu:PDF". An empty
// list means no channel has marked the receipt.
QStringList canauxEnFile()
{
    QStringList l;
    for (const Json &op : Local::file())
        l << qs(op["type"]) + QLatin1Char(':') + json::texte(json::carte(op, "recu"), "canal");
    return l;
}

} // namespace

class TestFeuillePartage : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementPages> env;
    std::unique_ptr<QWidget> page;
    // Borrowed: ui::definirBureau takes ownership in init. Tests that put the system desktop back
    // with a null must clear this pointer as well, since it may no longer point to a live object.
    BureauFaux *faux = nullptr;
    // The running partagerDoc call, which ends when the sheet closes. It is set from ouvrir until
    // fermer, and a value left here tells cleanup that a test stopped halfway.
    std::optional<QCoro::Task<>> tache;

    FeuillePartage *ouvrir(const DocNuvra &d, std::optional<QString> entete = {})
    {
        // A QCoro task starts running at the call, up to its first wait, so the sheet can be
        // looked up on the next line without polling. The lookup still yields null if no sheet was
        // created.
        tache.emplace(recu::partagerDoc(page.get(), d, std::move(entete)));
        auto *f = page->findChild<FeuillePartage *>();
        if (f)
            (void)QTest::qWaitForWindowExposed(f);
        return f;
    }
    void fermer(FeuillePartage *f)
    {
        // Closing lets the coroutine run to its end, and waiting for it makes sure its last steps
        // are over before a test reads the queue. The reset keeps cleanup from awaiting the
        // moved-from task again.
        f->findChild<QPushButton *>(QStringLiteral("terminer"))->click();
        attendre(std::move(*tache));
        tache.reset();
    }
    // Taps an option and waits until its channel has finished.
    void utiliser(FeuillePartage *f, const QString &canal)
    {
        // A failed check leaves this helper only, not the test that called it; here it also
        // prevents a click on a missing option.
        QVERIFY2(f->option(canal), qPrintable(canal));
        f->option(canal)->click();
        QTRY_VERIFY(!f->occupee());
    }

private slots:
    void init()
    {
        env = std::make_unique<EnvironnementPages>();
        contact::definirCanaux({});
        recu::definirCompteConnecte({});
        auto b = std::make_unique<BureauFaux>();
        faux = b.get();
        // Printing is accepted unless a test turns it off, as rienDeFait does to play a cancelled
        // print.
        faux->impressionAcceptee = true;
        ui::definirBureau(std::move(b));
        page = std::make_unique<QWidget>();
        page->resize(1000, 760);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    void cleanup()
    {
        // A task is still set here only when a test stopped before fermer. The sheet must be
        // rejected first, otherwise the wait for its coroutine would not end.
        if (tache) {
            for (auto *f : page->findChildren<FeuillePartage *>())
                f->reject();
            attendre(std::move(*tache));
            tache.reset();
        }
        page.reset();
        ui::definirBureau(nullptr);
        env.reset();
    }

    void feuilleDUnRecu()
    {
        FeuillePartage *f = ouvrir(unRecu(), QStringLiteral("Remboursement enregistré."));
        QVERIFY(f);
        // The phone gives SMS and the address gives E-mail. Excel is absent because avecExcel is
        // not set on a receipt.
        QCOMPARE(optionsAffichees(f), (QStringList{"Impression", "PDF", "SMS", "E-mail", "Copie", "Main propre"}));
        QCOMPARE(f->option(recu::canal::sms)->sousTitre(), QStringLiteral("+243810000001"));
        QCOMPARE(f->findChild<QLabel *>(QStringLiteral("entete"))->text(), QStringLiteral("Remboursement enregistré."));
        QCOMPARE(
            f->findChild<QLabel *>(QStringLiteral("titreDocument"))->text(), QStringLiteral("Reçu de remboursement"));
        QVERIFY(f->findChild<QLabel *>(QStringLiteral("sousTitreDocument"))
                    ->text()
                    .startsWith(QStringLiteral("Reçu n° 3F2A9C1E · ")));
        QVERIFY(f->grab().save(dossierCaptures() + QStringLiteral("/partage_recu.png")));
        fermer(f);
        QCOMPARE(Local::file().size(), size_t(0));
    }

    void feuilleDUnRapport()
    {
        FeuillePartage *f = ouvrir(unRapport());
        QVERIFY(f);
        QCOMPARE(optionsAffichees(f), (QStringList{"Impression", "PDF", "Excel", "Copie"}));
        // Without a banner the sheet starts with the title.
        QVERIFY(!f->findChild<QLabel *>(QStringLiteral("entete")));
        QVERIFY(f->grab().save(dossierCaptures() + QStringLiteral("/partage_rapport.png")));
        // A report is never marked: no operation whatever the channel.
        utiliser(f, recu::canal::copie);
        QCOMPARE(faux->derniereCopie(), unRapport().texte());
        QCOMPARE(message(f), QStringLiteral("Texte copié."));
        QTemporaryDir dossier;
        faux->chemin = dossier.filePath(QStringLiteral("rapport.xlsx"));
        utiliser(f, recu::canal::excel);
        QCOMPARE(faux->nomPropose, QStringLiteral("Rapport reunion 4.xlsx"));
        QFile classeur(faux->chemin);
        QVERIFY(classeur.open(QIODevice::ReadOnly));
        // An xlsx workbook is a ZIP archive, and those begin with the letters PK.
        QVERIFY(classeur.readAll().startsWith("PK"));
        fermer(f);
        QCOMPARE(Local::file().size(), size_t(0));
    }

    void pdfPuisSms()
    {
        const DocNuvra d = unRecu();
        FeuillePartage *f = ouvrir(d);
        QTemporaryDir dossier;
        faux->chemin = dossier.filePath(QStringLiteral("choisi.pdf"));
        utiliser(f, recu::canal::pdf);
        QCOMPARE(faux->nomPropose, d.fichier + QStringLiteral(".pdf"));
        QCOMPARE(faux->filtre, QStringLiteral("Documents PDF (*.pdf)"));
        QFile pdf(faux->chemin);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF"));
        utiliser(f, recu::canal::sms);
        // Compared in encoded form, so a slip in escaping the accents or line breaks of the text
        // would show.
        QCOMPARE(QString::fromLatin1(faux->dernierLien().toEncoded()),
            recu::lienSms(QStringLiteral("+243810000001"), d.texte()));
        // Still open: several channels in turn.
        QVERIFY(f->isVisible());
        fermer(f);
        const Json file = Local::file();
        QCOMPARE(canauxEnFile(), (QStringList{"recu:PDF", "recu:SMS"}));
        // Each channel queues its own operation, but both carry the id derived from the archive
        // key, so they mark one receipt instead of creating two.
        QCOMPARE(file[0]["recu"]["id"], file[1]["recu"]["id"]);
        QCOMPARE(qs(file[1]["recu"]["id"]), recu::idStable(d.archive->cle));
        QCOMPARE(qs(file[1]["org"]), QStringLiteral("org-1"));
        QVERIFY(!file[1]["recu"]["envoye_le"].is_null());
    }

    // An empty appel means the desktop must not be called at all. An empty texte only means that
    // the message isn't compared.
    void chaqueCanalMarque_data()
    {
        QTest::addColumn<QString>("canal");
        QTest::addColumn<QString>("appel");
        QTest::addColumn<QString>("texte");
        QTest::newRow("impression") << "Impression"
                                    << "imprimer"
                                    << "";
        QTest::newRow("e-mail") << "E-mail"
                                << "ouvrir"
                                << "";
        QTest::newRow("copie") << "Copie"
                               << "copier"
                               << "Texte copié.";
        QTest::newRow("main propre") << "Main propre"
                                     << ""
                                     << "Noté : reçu remis.";
    }
    void chaqueCanalMarque()
    {
        QFETCH(QString, canal);
        QFETCH(QString, appel);
        QFETCH(QString, texte);
        const DocNuvra d = unRecu();
        FeuillePartage *f = ouvrir(d);
        utiliser(f, canal);
        // The whole list is compared, so a second or unexpected call to the desktop fails as well.
        QCOMPARE(faux->appels, appel.isEmpty() ? QStringList() : QStringList{appel});
        if (!texte.isEmpty())
            QCOMPARE(message(f), texte);
        if (canal == recu::canal::impression) {
            QCOMPARE(faux->nomTache, d.fichier + QStringLiteral(".pdf"));
            // The size is A5 in points: 148 mm / 25.4 * 72 gives 419.53, and 210 mm gives 595.28.
            QCOMPARE(faux->page, QSizeF(419.5275590551181, 595.275590551181));
            QCOMPARE(faux->pages, 1);
        }
        if (canal == recu::canal::email)
            QCOMPARE(QString::fromLatin1(faux->dernierLien().toEncoded()),
                recu::lienEmail(QStringLiteral("awa@tujenge.test"), d.fichier, d.texte()));
        fermer(f);
        QCOMPARE(canauxEnFile(), QStringList{QStringLiteral("recu:") + canal});
    }

    // A channel whose action did not complete marks nothing.
    void rienDeFait_data()
    {
        // Here an empty message is compared too: a cancelled print or save must stay silent,
        // whereas a failure names its cause.
        QTest::addColumn<QString>("canal");
        QTest::addColumn<QString>("message");
        QTest::newRow("impression annulée") << "Impression"
                                            << "";
        QTest::newRow("enregistrement annulé") << "PDF"
                                               << "";
        QTest::newRow("imprimante en panne") << "Impression"
                                             << "Action impossible : imprimante hors service";
        QTest::newRow("presse-papiers refusé") << "Copie"
                                               << "Action impossible : presse-papiers occupé";
        QTest::newRow("dossier inaccessible")
            << "Excel"
            << "Action impossible : le fichier « r.xlsx » n'a pas pu être enregistré.";
    }
    void rienDeFait()
    {
        QFETCH(QString, canal);
        QFETCH(QString, message);
        faux->impressionAcceptee = false;
        // Only the row whose expected message mentions "imprimante" makes the printer fail;
        // "impression annulée" has an empty message and so takes the refused print set above.
        faux->imprimanteEchoue = message.contains(QStringLiteral("imprimante"));
        faux->presseEchoue = true;
        // The folder doesn't exist, so writing fails and the message names r.xlsx. For PDF, chemin
        // keeps its initial value, which plays the cancelled save dialog.
        if (canal == recu::canal::excel)
            faux->chemin = QStringLiteral("/dossier/qui/n/existe/pas/r.xlsx");
        DocNuvra d = unRecu();
        // A receipt doesn't offer Excel by itself; without this line utiliser would find no such
        // option.
        d.avecExcel = true;
        FeuillePartage *f = ouvrir(d);
        utiliser(f, canal);
        // The qualified name is needed because the local QString message hides the helper.
        QCOMPARE(::message(f), message);
        QVERIFY(f->isVisible());
        fermer(f);
        QCOMPARE(Local::file().size(), size_t(0));
    }

    void lienNonOuvert()
    {
        faux->lienOuvert = false;
        const DocNuvra d = unRecu();
        FeuillePartage *f = ouvrir(d);
        // The text is offered for copying; closing the offer marks nothing.
        QString destinataire;
        // Registered before the click, since the offer opens as a result of it. The label texts
        // are collected before the reject, as the dialog may be gone afterwards.
        dialogues_test::quand(QStringLiteral("offreCopie"), [&destinataire](QDialog *o) {
            for (QLabel *l : o->findChildren<QLabel *>())
                destinataire += l->text() + QLatin1Char('|');
            o->reject();
        });
        utiliser(f, recu::canal::sms);
        QCOMPARE(message(f), QStringLiteral("Impossible d'ouvrir l'application sur ce téléphone."));
        QTRY_VERIFY(!destinataire.isEmpty());
        QVERIFY(destinataire.contains(QStringLiteral("Destinataire : +243810000001")));
        QCOMPARE(Local::file().size(), size_t(0));
        // Copying from the offer is the copy channel.
        dialogues_test::quand(QStringLiteral("offreCopie"), [](QDialog *o) { o->accept(); });
        // The link fails to open here too, but accepting the offer copies the text, so the queue
        // gets "recu:Copie" and not "recu:E-mail".
        utiliser(f, recu::canal::email);
        QTRY_COMPARE(faux->derniereCopie(), d.texte());
        QTRY_COMPARE(canauxEnFile(), QStringList{QStringLiteral("recu:Copie")});
        fermer(f);
    }

    void ouvrirSansFeuille()
    {
        // The launcher's answer is given back; no sheet, no message, no failure.
        faux->lienOuvert = false;
        QVERIFY(!attendre(recu::_ouvrir(nullptr, QStringLiteral("sms:1"))));
        faux->lienOuvert = true;
        QVERIFY(attendre(recu::_ouvrir(nullptr, QStringLiteral("sms:1"))));
    }

    void pageFermeePendantLeDialogue()
    {
        // The page goes while the print dialog of a channel is open.
        ui::definirBureau(nullptr);
        faux = nullptr;
        FeuillePartage *f = ouvrir(unRecu());
        // Clicked directly and not through utiliser, which would wait for a channel that cannot
        // finish while the dialog is open.
        f->option(recu::canal::impression)->click();
        QTRY_VERIFY(f->findChild<QPrintDialog *>());
        // Destroys the sheet and the open dialog under the running channel. The coroutine still
        // has to end, or the wait on the next line would not return.
        page.reset();
        attendre(std::move(*tache));
        tache.reset();
        // Lets the event loop run a little, so that a late continuation would have time to queue
        // something before the check.
        QTest::qWait(20);
        QCOMPARE(Local::file().size(), size_t(0));
    }

    void enregistrementReel()
    {
        // The system save dialog proposes the file in the documents folder;
        // the file is written only where the user chose.
        ui::definirBureau(nullptr);
        faux = nullptr;
        const QString choisi = env->dossier() + QStringLiteral("/ailleurs.pdf");
        const DocNuvra d = unRecu();
        FeuillePartage *f = ouvrir(d);
        QString propose;
        dialogues_test::quand(QStringLiteral("dialogueEnregistrement"), [&](QDialog *dlg) {
            auto *fd = static_cast<QFileDialog *>(dlg);
            // Read before selectFile replaces the proposal.
            propose = fd->selectedFiles().value(0);
            fd->selectFile(choisi);
            // QFileDialog::accept is protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(fd, "accept");
        });
        utiliser(f, recu::canal::pdf);
        QTRY_VERIFY(QFile::exists(choisi));
        // The documents folder when there is one, else home; then the last one used.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(propose,
            QDir(QFileInfo(documents).isDir() ? documents : QDir::homePath())
                .filePath(d.fichier + QStringLiteral(".pdf")));
        QFile pdf(choisi);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF"));
        // Cancelled: nothing more is written or marked.
        dialogues_test::quand(QStringLiteral("dialogueEnregistrement"), [](QDialog *dlg) { dlg->reject(); });
        // Second use of the same channel, cancelled this time: the queue must still hold the
        // single entry from the first save.
        utiliser(f, recu::canal::pdf);
        fermer(f);
        QCOMPARE(canauxEnFile(), QStringList{QStringLiteral("recu:PDF")});
    }

    void impressionReelle()
    {
        if (outil("pdftotext").isEmpty() || outil("pdfinfo").isEmpty())
            QSKIP("poppler-utils absent");
        ui::definirBureau(nullptr);
        faux = nullptr;
        QTemporaryDir dossier;
        const QString sortie = dossier.filePath(QStringLiteral("imprime.pdf"));
        const DocNuvra d = unRecu();
        FeuillePartage *f = ouvrir(d);
        QString tacheImpression;
        // The system print dialog: the user picks a PDF printer and prints.
        dialogues_test::quand(QStringLiteral("dialogueImpression"), [&](QDialog *dlg) {
            QPrinter *p = static_cast<QPrintDialog *>(dlg)->printer();
            tacheImpression = p->docName();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(sortie);
            // Letter is 612 x 792 points, unlike the document's 419.5 x 595.3. The page check
            // below passes only if the document's own size wins over the one chosen in the dialog.
            p->setPageSize(QPageSize(QPageSize::Letter));
            dlg->done(QDialog::Accepted);
        });
        utiliser(f, recu::canal::impression);
        QCOMPARE(message(f), QString());
        fermer(f);
        QCOMPARE(tacheImpression, d.fichier + QStringLiteral(".pdf"));
        QCOMPARE(canauxEnFile(), QStringList{QStringLiteral("recu:Impression")});
        // What the printer got reads as the document, on its own A5 page.
        QVERIFY(QFile::exists(sortie));
        const QString texte = lancer(outil("pdftotext"), {sortie, QStringLiteral("-")});
        for (const QString &attendu : {QStringLiteral("AVEC Tujenge"), QStringLiteral("Reçu de remboursement"),
                 QStringLiteral("Montant payé"), QStringLiteral("25 000 CDF"), QStringLiteral("Pénalité de retard"),
                 QStringLiteral("Awa Diallo"), QStringLiteral("Merci de garder ce reçu.")})
            QVERIFY2(texte.contains(attendu), qPrintable(attendu + QStringLiteral(" absent de : ") + texte));
        const QString info = lancer(outil("pdfinfo"), {sortie});
        // Accepts the width as 419.5 with further decimals or rounded to 420, and the height with
        // or without decimals, so small differences in how the size is printed don't matter.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size: +(419\\.5\\d*|420) x 595(\\.\\d+)? pts"))),
            qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages: +1\\n"))), qPrintable(info));
    }
};

NUVRA_TEST_MAIN(TestFeuillePartage)
#include "tst_partage.moc"
