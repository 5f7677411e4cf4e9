// The receipt archive page over a stored organisation: newest first, the
// chips and the search, the empty state, a failed load, and a receipt
// handed out again reading "Envoyé (canal)" as soon as its sheet closes.
#include "core/horsligne.h"
#include "documents/recu.h"
#include "documents/ui/archive_recus.h"
#include "documents/ui/partage.h"
#include "platform/ui/bureau.h"
#include "platform/ui/controles.h"
#include "support/bureau_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

// Builds one stored receipt. The reference and contenu are the same in every row whatever the
// member, so a test can tell a search on the member from one on the reference. Left at their
// defaults, envoyeLe and canal are JSON null, which the page shows as not sent.
Json ligneRec(const char *id, const char *membre, const char *titre, const char *creeLe, Json envoyeLe = Json(),
    Json canal = Json())
{
    // A null membre pointer has to turn into a JSON null here; a JSON string cannot be built from
    // a null char pointer.
    return Json{{"id", id}, {"membre_id", membre ? Json(membre) : Json()}, {"reunion_id", nullptr}, {"type", "reunion"},
        {"reference", "RECU DU MEMBRE 7 - Awa Diallo"}, {"titre", titre},
        {"contenu", "AVEC Tujenge\nRECU DE LA REUNION\nEpargne : 5 000 CDF"}, {"envoye_le", envoyeLe}, {"canal", canal},
        {"cree_le", creeLe}};
}

const Json kOrg = {{"id", "o1"}, {"nom", "AVEC Tujenge"}};

// Stores the organisation the page will load, with three members under m and the given receipts
// under rec. The key ends in the id of kOrg, so both must change together. Call it before ouvrir,
// since the tests expect the page to find these rows when it loads.
void stocker(Json rec)
{
    Local::ecrire(QStringLiteral("org_o1"),
        Json{{"m",
                 Json::array(
                     {{{"id", "m-1"}, {"numero", 7}, {"nom_complet", "Awa Diallo"}, {"telephone", "+243 81 000 0001"}},
                         {{"id", "m-2"}, {"numero", 8}, {"nom_complet", "Binta Kasongo"}},
                         {{"id", "m-3"}, {"numero", 9}, {"nom_complet", "Chantal Mbuyi"}}})},
            {"rec", std::move(rec)}});
    Local::marquer(QStringLiteral("org_o1"));
}

// Reads from top to bottom, so comparing the result checks the order of the rows as well as their
// text.
QStringList colonne(QTableWidget *t, int c)
{
    QStringList l;
    for (int i = 0; i < t->rowCount(); ++i)
        l << t->item(i, c)->text();
    return l;
}

} // namespace

class TestArchiveRecus : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementPages> env;

    // Hands the page back as soon as it is shown, without waiting for its load; callers poll with
    // QTRY before they read the list.
    std::unique_ptr<ArchiveRecusPage> ouvrir()
    {
        auto p = std::make_unique<ArchiveRecusPage>(kOrg);
        p->resize(1100, 640);
        p->show();
        return p;
    }
    // Gives null as long as no list has been built, so callers check the result first.
    static QTableWidget *table(ArchiveRecusPage *p)
    {
        return p->findChild<QTableWidget *>(QStringLiteral("tableRecus"));
    }
    static QString puce(ArchiveRecusPage *p, const char *nom)
    {
        return p->findChild<ui::Puce *>(QLatin1String(nom))->text();
    }

private slots:
    void init()
    {
        env = std::make_unique<EnvironnementPages>();
        recu::definirCompteConnecte({});
        ui::definirBureau(std::make_unique<BureauFaux>());
    }
    void cleanup()
    {
        ui::definirBureau(nullptr);
        env.reset();
    }

    void listeFiltreEtRecherche()
    {
        // The rows go in oldest first, so the expected newest-first list shows that the page sorts
        // them itself instead of keeping the stored order.
        stocker(Json::array({ligneRec("r1", "m-1", "Reçu de crédit accordé", "2024-04-01T08:00:00Z",
                                 "2024-04-01T09:00:00Z", "PDF"),
            ligneRec("r2", "m-2", "Reçu de la réunion n° 3", "2024-04-20T08:00:00Z"),
            ligneRec("r3", nullptr, "Rapport au bailleur", "2024-05-01T08:00:00Z", "2024-05-01T09:00:00Z", "E-mail"),
            ligneRec("r4", "m-3", "Reçu de sanction", "2024-05-03T08:00:00Z", "2024-05-03T09:00:00Z", "Main propre")}));
        // A meeting's receipt archived just now, not synchronised yet.
        const DocNuvra nouveau = recu::recu({.orgId = QStringLiteral("o1"),
            .orgNom = QStringLiteral("AVEC Tujenge"),
            .membre = Json{{"id", "m-1"}, {"numero", 7}, {"nom_complet", "Awa Diallo"}},
            .numero = QStringLiteral("AB12CD34"),
            .titre = QStringLiteral("Reçu de la réunion n° 5"),
            .type = QStringLiteral("reunion"),
            .operation = {},
            .avant = {},
            .apres = {},
            .cleArchive = QStringLiteral("reunion|r-5|m-1"),
            .reunionId = QStringLiteral("r-5")});
        attendre(recu::archiverRecus(QStringLiteral("o1"), {nouveau}));

        auto p = ouvrir();
        // Looked up each time: a reload builds the list again.
        auto t = [&p] { return table(p.get()); };
        QTRY_VERIFY(t());
        QTRY_COMPARE(t()->rowCount(), 5);
        QCOMPARE(colonne(t(), 1),
            (QStringList{"Reçu de la réunion n° 5", "Reçu de sanction", "Rapport au bailleur",
                "Reçu de la réunion n° 3", "Reçu de crédit accordé"}));
        // r3 has no membre_id, so its cell falls back to "Membre" instead of a number and a name.
        QCOMPARE(colonne(t(), 2),
            (QStringList{"7. Awa Diallo", "9. Chantal Mbuyi", "Membre", "8. Binta Kasongo", "7. Awa Diallo"}));
        // A row with envoye_le set shows its channel in brackets. r2 and the new receipt have
        // none, which gives the 2 on the chip for unsent ones.
        QCOMPARE(colonne(t(), 4),
            (QStringList{
                "Pas encore envoyé", "Envoyé (Main propre)", "Envoyé (E-mail)", "Pas encore envoyé", "Envoyé (PDF)"}));
        QCOMPARE(puce(p.get(), "puceTous"), QStringLiteral("Tous (5)"));
        QCOMPARE(puce(p.get(), "puceNonEnvoyes"), QStringLiteral("Non envoyés (2)"));
        QVERIFY(p->grab().save(dossierCaptures() + QStringLiteral("/archive_recus.png")));

        // No wait follows the click: the filter has to be applied before click() returns.
        p->findChild<ui::Puce *>(QStringLiteral("puceNonEnvoyes"))->click();
        QCOMPARE(colonne(t(), 1), (QStringList{"Reçu de la réunion n° 5", "Reçu de la réunion n° 3"}));
        auto *recherche = p->findChild<QLineEdit *>(QStringLiteral("recherche"));
        // Capitals must match "Awa Diallo". r2 drops out although its reference contains that
        // name, because its member is Binta Kasongo: the search must not look at the reference.
        QTest::keyClicks(recherche, QStringLiteral("AWA"));
        QCOMPARE(colonne(t(), 1), QStringList{"Reçu de la réunion n° 5"});
        // Changing chip keeps the search text: r1, sent and also for Awa, comes back, while the
        // other three stay hidden.
        p->findChild<ui::Puce *>(QStringLiteral("puceTous"))->click();
        QCOMPARE(colonne(t(), 1), (QStringList{"Reçu de la réunion n° 5", "Reçu de crédit accordé"}));
        recherche->setText(QStringLiteral("personne"));
        QCOMPARE(t()->rowCount(), 0);
        auto *vide = p->findChild<QLabel *>(QStringLiteral("vide"));
        QTRY_VERIFY(vide->isVisible());
        // The counts cover the whole archive, so a search that hides every row leaves the chip at
        // 5.
        QCOMPARE(puce(p.get(), "puceTous"), QStringLiteral("Tous (5)"));
    }

    void aucunRecu()
    {
        stocker(Json::array());
        auto p = ouvrir();
        QLabel *vide = nullptr;
        QTRY_VERIFY((vide = p->findChild<QLabel *>(QStringLiteral("vide"))));
        QTRY_VERIFY(vide->isVisible());
        QCOMPARE(vide->text(), QStringLiteral("Aucun reçu à afficher."));
        QCOMPARE(puce(p.get(), "puceTous"), QStringLiteral("Tous (0)"));
        QCOMPARE(puce(p.get(), "puceNonEnvoyes"), QStringLiteral("Non envoyés (0)"));
        QVERIFY(p->grab().save(dossierCaptures() + QStringLiteral("/archive_recus_vide.png")));
    }

    void chargementEchoue()
    {
        // Nothing stored and no backend to download from.
        auto p = ouvrir();
        QLabel *echec = nullptr;
        // The same label carries the loading text first, so finding it is not enough: the wait
        // ends once the text no longer starts with "Chargement". The && keeps a null label from
        // being read.
        QTRY_VERIFY((echec = p->findChild<QLabel *>(QStringLiteral("etatPage")))
            && !echec->text().startsWith(QStringLiteral("Chargement")));
        QTRY_VERIFY(echec->isVisible());
        QVERIFY(!echec->text().isEmpty());
        QVERIFY(!table(p.get()) || !table(p.get())->isVisible());
    }

    // A receipt archived once the page is open (by a meeting, another page)
    // shows without a refresh: the page follows the queue and the sync runs.
    void suitLesChangements()
    {
        stocker(Json::array(
            {ligneRec("r1", "m-1", "Reçu de crédit accordé", "2024-04-01T08:00:00Z", "2024-04-01T09:00:00Z", "PDF")}));
        auto p = ouvrir();
        auto t = [&p] { return table(p.get()); };
        QTRY_VERIFY(t());
        QTRY_COMPARE(t()->rowCount(), 1);
        const DocNuvra nouveau = recu::recu({.orgId = QStringLiteral("o1"),
            .orgNom = QStringLiteral("AVEC Tujenge"),
            .membre = Json{{"id", "m-2"}, {"numero", 8}, {"nom_complet", "Binta Kasongo"}},
            .numero = QStringLiteral("EF56GH78"),
            .titre = QStringLiteral("Reçu de la réunion n° 6"),
            .type = QStringLiteral("reunion"),
            .operation = {},
            .avant = {},
            .apres = {},
            .cleArchive = QStringLiteral("reunion|r-6|m-2"),
            .reunionId = QStringLiteral("r-6")});
        // The page is already showing one row and nothing here asks it to reload; the second row
        // has to come from its own reaction to the archive.
        attendre(recu::archiverRecus(QStringLiteral("o1"), {nouveau}));
        QTRY_COMPARE(t()->rowCount(), 2);
        QCOMPARE(colonne(t(), 1), (QStringList{"Reçu de la réunion n° 6", "Reçu de crédit accordé"}));
        QCOMPARE(puce(p.get(), "puceNonEnvoyes"), QStringLiteral("Non envoyés (1)"));
    }

    void remisEnMainPropre()
    {
        stocker(Json::array(
            {ligneRec("r1", "m-1", "Reçu de crédit accordé", "2024-04-01T08:00:00Z", "2024-04-01T09:00:00Z", "PDF"),
                ligneRec("r2", "m-2", "Reçu de la réunion n° 3", "2024-04-20T08:00:00Z")}));
        auto p = ouvrir();
        // Looked up each time: a reload builds the list again.
        auto t = [&p] { return table(p.get()); };
        QTRY_VERIFY(t());
        QTRY_COMPARE(t()->rowCount(), 2);
        QCOMPARE(t()->item(0, 4)->text(), QStringLiteral("Pas encore envoyé"));
        // Enter on the selected row reopens it in the share sheet.
        t()->setFocus();
        // Row 0 is r2, the newer of the two and the unsent one. The key acts on the current cell,
        // so it must be set before Return is pressed.
        t()->setCurrentCell(0, 1);
        QTest::keyClick(t(), Qt::Key_Return);
        FeuillePartage *f = nullptr;
        QTRY_VERIFY((f = p->findChild<FeuillePartage *>()) != nullptr);
        QCOMPARE(f->document().titre, QStringLiteral("Reçu de la réunion n° 3"));
        // The document is rebuilt from the stored contenu, one note per line: index 0 is "AVEC
        // Tujenge" and index 1 the line expected here.
        QCOMPARE(f->document().blocs[0].notes.value(1), QStringLiteral("RECU DE LA REUNION"));
        f->option(QStringLiteral("Main propre"))->click();
        QTRY_VERIFY(!f->occupee());
        f->findChild<QPushButton *>(QStringLiteral("terminer"))->click();
        // Before any sync, the row says it was handed over.
        QTRY_COMPARE(t()->item(0, 4)->text(), QStringLiteral("Envoyé (Main propre)"));
        QCOMPARE(puce(p.get(), "puceNonEnvoyes"), QStringLiteral("Non envoyés (0)"));
        // There is one operation, under the stored id r2, so it concerns the existing receipt and
        // not a new one. The reference still names member 7 although r2 belongs to member 8, which
        // shows it is sent back as stored and not worked out again.
        const Json file = Local::file();
        QCOMPARE(file.size(), size_t(1));
        QCOMPARE(qs(file[0]["recu"]["id"]), QStringLiteral("r2"));
        QCOMPARE(qs(file[0]["recu"]["reference"]), QStringLiteral("RECU DU MEMBRE 7 - Awa Diallo"));
        QCOMPARE(
            qs(file[0]["recu"]["contenu"]), QStringLiteral("AVEC Tujenge\nRECU DE LA REUNION\nEpargne : 5 000 CDF"));
    }
};

NUVRA_TEST_MAIN(TestArchiveRecus)
#include "tst_archive_recus.moc"
