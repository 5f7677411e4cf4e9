// The expense dialog and the payment capture on screen, opened from the
// meetings hub's "Dépense" chip: the group's money through a mobile-money box
// with a photo and a pasted message (the proof queued ahead of the movement),
// a donor fund, a bank payment without proof, the two-person threshold, a
// closed period, the keyboard, and the proof viewer of a queued proof.
#include "cash/paiements.h"
#include "core/horsligne.h"
#include "core/main.h"
#include "core/operations.h"
#include "platform/db.h"
#include "engine/credits.h"
#include "meetings/ui/reunions_page.h"
#include "cash/ui/depense_ui.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "platform/ui/champ_borne.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

Json mvt(const char *id, const char *type, double montant, Json extra = Json::object())
{
    Json m{{"id", id}, {"organisation_id", "o1"}, {"type", type}, {"devise_code", "CDF"}, {"montant", montant},
        {"date_mouvement", "2024-04-10"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// Fines 3 000 and solidarity 5 000 available; a donor fund holding 4 000; a
// cash box, a mobile-money box and a bank box.
Json copie(Json cfg = Json::object(), Json clot = Json::array())
{
    return Json{
        {"m", Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani Furaha"}, {"actif", true}}})},
        {"mv",
            Json::array({mvt("a", "sanction", 3000), mvt("s", "solidarite", 5000),
                mvt("g", "subvention_recue", 4000, Json{{"fonds_id", "f9"}})})},
        {"cfg", cfg}, {"clot", clot},
        {"caisses",
            Json::array({Json{{"id", "coffre"}, {"nom", "Coffre"}, {"type", "physique"}},
                Json{{"id", "mpesa"}, {"nom", "M-Pesa groupe"}, {"type", "mobile_money"}, {"operateur", "M-Pesa"}},
                Json{{"id", "bic"}, {"nom", "Compte BIC"}, {"type", "banque"}}})},
        {"mods", Json::array({"reunions", "solidarite", "sanctions", "caisse"})}};
}

struct FenetreHub : pages::Fenetre
{
    ReunionsPage *hub;

    explicit FenetreHub(const Json &org, QSize taille = {1280, 800}) : FenetreHub(new ReunionsPage(org), taille) {}
    FenetreHub(ReunionsPage *p, QSize taille) : pages::Fenetre(p, taille), hub(p) {}
    // Through the hub's "Dépense" chip, found again at the click: a sync
    // run's refresh reloads the hub, which builds its chips anew.
    DialogueDepense *ouvrir()
    {
        if (!pages::cliquerQuandPret(hub, QStringLiteral("raccourci_Depense")))
            return nullptr;
        DialogueDepense *d = nullptr;
        (void)QTest::qWaitFor(
            [&]() { return (d = hub->findChild<DialogueDepense *>()) && d->isVisible(); }, NUVRA_ATTENTE_MS);
        return d;
    }
};

QStringList typesFile()
{
    QStringList t;
    for (const Json &op : Local::file())
        t << json::texte(op, "type");
    return t;
}

Json orgTest()
{
    return Json{{"id", "o1"}, {"nom", "AVEC Tujenge"}, {"devise_reference", "CDF"}};
}

// The room between the last line of the fields and the buttons.
int bandeSousLesChamps(QDialog *d)
{
    const QWidget *dispo = d->findChild<QLabel *>(QStringLiteral("disponible"));
    const QWidget *annuler = d->findChild<QPushButton *>(QStringLiteral("annuler"));
    return annuler->mapTo(d, QPoint()).y() - (dispo->mapTo(d, QPoint()).y() + dispo->height());
}

void capturerDialogue(QDialog *d, const QString &nom)
{
    for (const QSize taille : {QSize(1920, 1080), QSize(1280, 800)}) {
        d->resize(taille);
        QTest::qWait(30);
        QVERIFY(pages::sansDefilementLateral(d));
        // The chosen box's chip keeps its whole name.
        QVERIFY(pages::pucesEntieres(d));
        pages::capturer(d, nom + QStringLiteral("_%1x%2").arg(taille.width()).arg(taille.height()));
    }
    d->resize(400, 600);
    QTest::qWait(30);
    QVERIFY(pages::sansDefilementLateral(d));
    pages::capturer(d, nom + QStringLiteral("_400x600"));
}

} // namespace

class TestDepenseUi : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    // Mobile money with a photo and a pasted message: the reference is taken
    // from the message, the proof is queued before the movement.
    void mobileMoneyAvecPreuve()
    {
        // The box holds less than the expense: confirmed as a late entry.
        dialogues_test::quand(QStringLiteral("dialogueSortie"), [](QDialog *d) { d->accept(); });
        FenetreHub f(pages::semerOrg(orgTest(), copie()));
        DialogueDepense *d = f.ouvrir();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Nouvelle dépense"));
        QTRY_COMPARE(QApplication::focusWidget(), d->champMontant());
        QCOMPARE(d->ligneDisponible()->text(), QStringLiteral("Disponible (amendes + solidarité) : 8 000,00 CDF"));
        // Opened as tall as its fields: every one in view, no empty band
        // above the buttons.
        QTRY_VERIFY2(bandeSousLesChamps(d) <= 40, qPrintable(QString::number(bandeSousLesChamps(d))));
        QVERIFY(!d->findChild<QScrollArea *>()->verticalScrollBar()->isVisible());
        pages::capturer(d, QStringLiteral("depense_groupe_ouverte"));
        capturerDialogue(d, QStringLiteral("depense_groupe"));
        d->resize(480, 640);

        // The arrows walk the motives.
        auto *deuil = d->findChild<ui::Puce *>(QStringLiteral("motif_Deuil"));
        deuil->setFocus();
        QTest::keyClick(deuil, Qt::Key_Right);
        QVERIFY(d->findChild<ui::Puce *>(QStringLiteral("motif_Maladie"))->isChecked());

        d->champNote()->setText(QStringLiteral("Hôpital de Kasongo"));
        QTest::keyClicks(d->champMontant(), QStringLiteral("6000"));
        d->findChild<QPushButton *>(QStringLiteral("caisse_mpesa"))->click();
        ChampsTransaction *champs = nullptr;
        QTRY_VERIFY((champs = d->findChild<ChampsTransaction *>()));
        champs->sms()->setPlainText(QStringLiteral("Transaction ID: AB12CD34. Montant 6000 CDF envoyé"));
        QCOMPARE(champs->ref()->text(), QStringLiteral("AB12CD34"));
        // A typed reference is never replaced.
        champs->sms()->setPlainText(QStringLiteral("Réf. ZZ99/88 reçu"));
        QCOMPARE(champs->ref()->text(), QStringLiteral("AB12CD34"));
        QTemporaryDir dossier;
        const QString chemin = dossier.filePath(QStringLiteral("recu.png"));
        QImage image(640, 400, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 90));
        QVERIFY(image.save(chemin));
        champs->photoDepuis(chemin);
        QTRY_VERIFY(champs->findChild<QLabel *>(QStringLiteral("vignettePreuve"))->isVisible());
        QCOMPARE(champs->findChild<QPushButton *>(QStringLiteral("photoPreuve"))->text(),
            QStringLiteral("Changer la photo"));
        capturerDialogue(d, QStringLiteral("depense_mobile_money_photo"));
        d->resize(480, 640);

        QTest::keyClick(d->champMontant(), Qt::Key_Return);
        QTRY_COMPARE(typesFile(), (QStringList{"preuve", "mouvements"}));
        const Json file = Local::file();
        const Json preuve = file[0]["preuve"];
        const Json ligne = file[1]["mouvements"][0];
        QCOMPARE(json::texte(ligne, "caisse_id"), QStringLiteral("mpesa"));
        QCOMPARE(json::texte(ligne["details"], "groupe_paiement"), json::texte(preuve, "id"));
        QCOMPARE(json::texte(ligne["details"], "reference"), QStringLiteral("AB12CD34"));
        QCOMPARE(json::texte(ligne["details"], "operateur"), QStringLiteral("M-Pesa"));
        QCOMPARE(json::texte(ligne["details"], "motif"), QStringLiteral("Maladie"));
        QCOMPARE(json::nombre(ligne["details"], "sur_solidarite"), 3000.0);
        QCOMPARE(json::texte(preuve, "image_type"), QStringLiteral("image/jpeg"));
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Dépense enregistrée.")));

        // The proof, still queued, is shown without a connection.
        paiements::voirPreuve(f.hub, QStringLiteral("o1"), ligne["details"]);
        QDialog *vue = nullptr;
        QTRY_VERIFY((vue = f.hub->findChild<QDialog *>(QStringLiteral("dialoguePreuve"))) && vue->isVisible());
        QCOMPARE(vue->windowTitle(), QStringLiteral("Preuve · réf. AB12CD34"));
        QVERIFY(vue->findChild<QLabel *>(QStringLiteral("lignePreuve"))
                    ->text()
                    .endsWith(QStringLiteral(" · pas encore envoyée")));
        capturerDialogue(vue, QStringLiteral("preuve_paiement"));
        vue->accept();
        QTRY_VERIFY(!f.hub->findChild<QDialog *>(QStringLiteral("dialoguePreuve")));
        paiements::voirPreuve(f.hub, QStringLiteral("o1"), Json{{"canal", "especes"}});
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Aucune preuve jointe à cette opération.")));
    }

    // Refusals leave nothing queued.
    void refus_data()
    {
        QTest::addColumn<QString>("caisse");
        QTest::addColumn<QString>("fonds");
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("message");
        QTest::newRow("banque sans preuve")
            << "bic"
            << ""
            << "100"
            << "Opération bancaire : joins la preuve (photo du bordereau ou message de la banque).";
        QTest::newRow("fonds du bailleur") << ""
                                           << "f9"
                                           << "4000,01"
                                           << "Fonds du bailleur insuffisant : 4 000,00 CDF disponibles.";
        QTest::newRow("montant vide") << ""
                                      << ""
                                      << ""
                                      << "Indique le montant de la dépense.";
    }
    void refus()
    {
        QFETCH(QString, caisse);
        QFETCH(QString, fonds);
        QFETCH(QString, montant);
        QFETCH(QString, message);
        Local::ecrire(QStringLiteral("bailleurs_o1"),
            Json::array({Json{{"id", "b1"}, {"nom", "ONG Espoir"}, {"fonds_id", "f9"}}}));
        FenetreHub f(pages::semerOrg(orgTest(), copie()));
        DialogueDepense *d = f.ouvrir();
        QVERIFY(d);
        if (!fonds.isEmpty()) {
            d->findChild<QPushButton *>(QStringLiteral("fonds_") + fonds)->click();
            QCOMPARE(d->ligneDisponible()->text(), QStringLiteral("Disponible dans ce fonds : 4 000,00 CDF"));
            capturerDialogue(d, QStringLiteral("depense_fonds_bailleur"));
        }
        if (!caisse.isEmpty()) {
            d->findChild<QPushButton *>(QStringLiteral("caisse_") + caisse)->click();
            QTRY_VERIFY(d->findChild<ChampsTransaction *>());
            d->findChild<ChampsTransaction *>()->ref()->setText(QStringLiteral("BRD-2024"));
        }
        QTest::keyClicks(d->champMontant(), montant);
        d->boutonValider()->click();
        // Refused before the dialog closes: what was typed stays, the
        // reason under the amount, said there once.
        QTRY_VERIFY(d->erreurMontant()->isVisible());
        QVERIFY(!f.messages().contains(message));
        QVERIFY(d->isVisible());
        QCOMPARE(d->champMontant()->text(), montant);
        QCOMPARE(d->erreurMontant()->text(), message);
        QVERIFY(Local::file().empty());
    }

    // Free texts within the server's bounds, counted as it counts them: a
    // note of 600 keeps 500 and a pasted message of 2 001 keeps 2 000, each
    // saying under it what was left out; recorded so, and the note completed
    // by the confirmation beyond the box's balance stays within its bound.
    void textesBornes()
    {
        dialogues_test::quand(QStringLiteral("dialogueSortie"), [](QDialog *q) { q->accept(); });
        FenetreHub f(pages::semerOrg(orgTest(), copie()));
        DialogueDepense *d = f.ouvrir();
        QVERIFY(d);
        d->champNote()->setText(QString(600, QLatin1Char('n')));
        QCOMPARE(d->champNote()->text().size(), 500);
        QCOMPARE(ui::BorneTexte::de(d->champNote())->avis(),
            QStringLiteral("100 caractères laissés de côté : 500 caractères au plus."));
        QTest::keyClicks(d->champMontant(), QStringLiteral("600"));
        d->findChild<QPushButton *>(QStringLiteral("caisse_mpesa"))->click();
        ChampsTransaction *champs = nullptr;
        QTRY_VERIFY((champs = d->findChild<ChampsTransaction *>()));
        champs->ref()->setText(QStringLiteral("MP600"));
        champs->sms()->setPlainText(QString(2001, QLatin1Char('m')));
        QCOMPARE(champs->sms()->toPlainText().size(), 2000);
        QCOMPARE(ui::BorneTexte::de(champs->sms())->avis(),
            QStringLiteral("1 caractère laissé de côté : 2000 caractères au plus."));
        capturerDialogue(d, QStringLiteral("depense_message_trop_long"));
        d->boutonValider()->click();
        QTRY_COMPARE(typesFile(), (QStringList{"preuve", "mouvements"}));
        const QString note = json::texte(Local::file()[1]["mouvements"][0]["details"], "note");
        QVERIFY(note.size() <= 500);
        QVERIFY(note.endsWith(QStringLiteral("sortie de 600,00 CDF.")));
    }

    // The box holds 8 000 of fines and solidarity for an expense of 9 000:
    // "Fonds insuffisant" is said in the dialog, with what was typed. Then
    // an expense beyond the mobile-money box's balance, whose question is
    // declined: the dialog comes back as it was left, with the figures;
    // valid again and confirmed, it is recorded once.
    void refusGardeLeFormulaire()
    {
        FenetreHub f(pages::semerOrg(orgTest(), copie()));
        DialogueDepense *d = f.ouvrir();
        QVERIFY(d);
        d->champNote()->setText(QStringLiteral("Cercueil"));
        QTest::keyClicks(d->champMontant(), QStringLiteral("9000"));
        d->boutonValider()->click();
        QTRY_VERIFY(d->erreurMontant()->isVisible());
        QVERIFY(d->erreurMontant()->text().startsWith(QStringLiteral("Fonds insuffisant : Il manque 1 000,00 CDF.")));
        QVERIFY(d->isVisible());
        QCOMPARE(d->champNote()->text(), QStringLiteral("Cercueil"));
        QCOMPARE(d->champMontant()->text(), QStringLiteral("9000"));
        capturerDialogue(d, QStringLiteral("depense_fonds_insuffisant"));
        d->resize(480, 640);

        bool repondu = false;
        dialogues_test::quand(QStringLiteral("dialogueSortie"), [&repondu](QDialog *q) {
            repondu = true;
            q->reject();
        });
        d->champMontant()->selectAll();
        QTest::keyClicks(d->champMontant(), QStringLiteral("600"));
        d->findChild<QPushButton *>(QStringLiteral("caisse_mpesa"))->click();
        QTRY_VERIFY(d->findChild<ChampsTransaction *>());
        d->findChild<ChampsTransaction *>()->ref()->setText(QStringLiteral("MP600"));
        d->boutonValider()->click();
        QTRY_VERIFY(repondu);
        QTRY_VERIFY(d->isVisible());
        QCOMPARE(d->erreurMontant()->text(),
            QStringLiteral("La caisse « M-Pesa groupe » n'a que 0,00 CDF pour une sortie de 600,00 CDF : sortie non "
                           "confirmée. Corrige le montant, ou valide à nouveau."));
        QCOMPARE(d->champMontant()->text(), QStringLiteral("600"));
        QCOMPARE(d->champNote()->text(), QStringLiteral("Cercueil"));
        QCOMPARE(d->findChild<ChampsTransaction *>()->ref()->text(), QStringLiteral("MP600"));
        QVERIFY(Local::file().empty());

        dialogues_test::quand(QStringLiteral("dialogueSortie"), [](QDialog *q) { q->accept(); });
        d->boutonValider()->click();
        QTRY_COMPARE(typesFile(), QStringList{"mouvements"});
        QTRY_VERIFY(!f.hub->findChild<DialogueDepense *>());
        QCOMPARE(json::texte(Local::file()[0]["mouvements"][0]["details"], "reference"), QStringLiteral("MP600"));
    }

    // A refused amount: the sentence under the field, the dialog open with
    // what was typed, nothing queued; typing again clears the sentence and
    // a good amount then closes it.
    void montantRefuseGarde_data()
    {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("message");
        QTest::newRow("lettres") << "abc"
                                 << "Indique le montant de la dépense.";
        QTest::newRow("zéro") << "0"
                              << "Indique le montant de la dépense.";
        QTest::newRow("négatif") << "-500"
                                 << "Indique le montant de la dépense.";
        QTest::newRow("trop grand")
            << "1e15"
            << "Montant trop grand : au plus 922\u00a0337\u00a0203\u00a0685\u00a0477,00\u00a0CDF.";
        QTest::newRow("plus fin") << "0,001"
                                  << "Montant trop précis : en CDF, 2 décimales au plus.";
    }
    void montantRefuseGarde()
    {
        QFETCH(QString, montant);
        QFETCH(QString, message);
        FenetreHub f(pages::semerOrg(orgTest(), copie()));
        DialogueDepense *d = f.ouvrir();
        QVERIFY(d);
        QTest::keyClicks(d->champMontant(), montant);
        QTest::keyClick(d->champMontant(), Qt::Key_Return);
        QTRY_COMPARE(d->erreurMontant()->text(), message);
        QVERIFY(d->erreurMontant()->isVisible());
        QVERIFY(d->isVisible());
        QCOMPARE(d->champMontant()->text(), montant);
        QVERIFY(Local::file().empty());
        QTest::keyClick(d->champMontant(), Qt::Key_Backspace);
        QVERIFY(!d->erreurMontant()->isVisible());
        d->champMontant()->selectAll();
        QTest::keyClicks(d->champMontant(), QStringLiteral("100"));
        QTest::keyClick(d->champMontant(), Qt::Key_Return);
        QTRY_VERIFY(!f.hub->findChild<DialogueDepense *>());
        QTRY_COMPARE(typesFile(), QStringList{"mouvements"});
    }

    // At the threshold: a validation request holding the row, the proof
    // still queued, no movement; Escape cancels.
    void seuilEtPeriode()
    {
        // The box holds less than the expense: confirmed as a late entry.
        dialogues_test::quand(QStringLiteral("dialogueSortie"), [](QDialog *d) { d->accept(); });
        {
            FenetreHub f(pages::semerOrg(orgTest(), copie(Json{{"validation", {{"seuils", {{"CDF", 5000}}}}}})));
            DialogueDepense *d = f.ouvrir();
            QVERIFY(d);
            QTest::keyClick(d, Qt::Key_Escape);
            QTRY_VERIFY(!f.hub->findChild<DialogueDepense *>());
            QVERIFY(Local::file().empty());
            d = f.ouvrir();
            QVERIFY(d);
            QTest::keyClicks(d->champMontant(), QStringLiteral("5000"));
            d->findChild<QPushButton *>(QStringLiteral("caisse_mpesa"))->click();
            QTRY_VERIFY(d->findChild<ChampsTransaction *>());
            d->findChild<ChampsTransaction *>()->sms()->setPlainText(QStringLiteral("QX7TR93LKP envoyé à AVEC"));
            d->boutonValider()->click();
            QTRY_COMPARE(typesFile(), (QStringList{"preuve", "validation"}));
            const Json demande = Local::file()[1]["validation"];
            QCOMPARE(json::texte(demande["contenu"][0]["details"], "reference"), QStringLiteral("QX7TR93LKP"));
            QCOMPARE(json::texte(demande["contenu"][0]["details"], "groupe_paiement"),
                json::texte(Local::file()[0]["preuve"], "id"));
        }
        Local::reinitialiserMemoire();
        m_env = std::make_unique<EnvironnementPages>();
        {
            // Closed up to today: neither the expense nor its proof is queued.
            const QString aujourdhui = credits::jour(credits::aujourdhui());
            FenetreHub f(pages::semerOrg(orgTest(),
                copie(Json::object(),
                    Json::array({Json{{"jusqu_au", u8(aujourdhui)}, {"le", "2024-05-10T10:00:00Z"}}}))));
            DialogueDepense *d = f.ouvrir();
            QVERIFY(d);
            QTest::keyClicks(d->champMontant(), QStringLiteral("100"));
            d->findChild<QPushButton *>(QStringLiteral("caisse_mpesa"))->click();
            QTRY_VERIFY(d->findChild<ChampsTransaction *>());
            d->findChild<ChampsTransaction *>()->ref()->setText(QStringLiteral("AB12"));
            d->findChild<ChampsTransaction *>()->sms()->setPlainText(QStringLiteral("un message assez long"));
            d->boutonValider()->click();
            // Refused in the dialog, which keeps what was typed; the sentence
            // said once, without a day to choose (the expense is today's).
            QTRY_VERIFY(d->erreurMontant()->isVisible());
            const QString close = QStringLiteral("La période jusqu'au ")
                + credits::aujourdhui().toString(QStringLiteral("dd/MM/yyyy"))
                + QStringLiteral(" est clôturée : demande au propriétaire de la rouvrir.");
            QCOMPARE(d->erreurMontant()->text(), close);
            QVERIFY(d->isVisible());
            QCOMPARE(d->champMontant()->text(), QStringLiteral("100"));
            QVERIFY(Local::file().empty());
            QVERIFY(!f.messages().contains(close));
            QTest::keyClick(d, Qt::Key_Escape);
            QTRY_VERIFY(!f.hub->findChild<DialogueDepense *>());
            QVERIFY(Local::file().empty());
        }
    }

    // Through the local server: an expense through the mobile-money box with a
    // reference and a pasted message, one at the threshold; after the sync
    // the server holds the expense with its box and payment group, one proof
    // row of that id (a proof queued twice leaves the first), and the
    // validation request with its proof.
    void jusquAuServeur()
    {
        // The box holds less than the expense: confirmed as a late entry.
        dialogues_test::quand(QStringLiteral("dialogueSortie"), [](QDialog *d) { d->accept(); });
        ServeurInstalle serveur;
        const QString uid = serveur.creerCompte(QStringLiteral("tresoriere@exemple.org"), QStringLiteral("secret123"));
        Json org = orgTest();
        org["proprietaire_id"] = u8(uid);
        // The server holds what the copy holds: the first expense's sync
        // downloads the organisation again before the second expense, whose
        // threshold, box, money and modules (the hub shows no "Dépense"
        // chip without a money module) must still be there.
        const Json local = copie(Json{{"validation", {{"seuils", {{"CDF", 5000}}}}}});
        org["config"] = local["cfg"];
        serveur.semer(QStringLiteral("organisations"), org);
        const std::pair<const char *, const char *> tables[] = {
            {"m", "membres"}, {"mv", "mouvements"}, {"caisses", "caisses"}};
        for (const auto &[cle, table] : tables)
            for (Json r : local[cle]) {
                r["organisation_id"] = org["id"];
                serveur.semer(QString::fromLatin1(table), r);
            }
        for (const Json &code : local["mods"])
            serveur.semer(QStringLiteral("organisation_modules"),
                Json{{"organisation_id", org["id"]}, {"module_code", code}, {"actif", true}});
        attendre(appli::db().connecter(QStringLiteral("tresoriere@exemple.org"), QStringLiteral("secret123")));
        FenetreHub f(pages::semerOrg(org, local));

        DialogueDepense *d = f.ouvrir();

        QVERIFY(d);
        QTest::keyClicks(d->champMontant(), QStringLiteral("2000"));
        d->findChild<QPushButton *>(QStringLiteral("caisse_mpesa"))->click();
        QTRY_VERIFY(d->findChild<ChampsTransaction *>());
        ChampsTransaction *c = d->findChild<ChampsTransaction *>();
        QTest::keyClicks(c->ref(), QStringLiteral("mp7781x"));
        QCOMPARE(c->ref()->text(), QStringLiteral("MP7781X"));
        c->sms()->setPlainText(QStringLiteral("Vous avez envoyé 2000 CDF. Réf. MP7781X"));
        d->boutonValider()->click();
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Dépense enregistrée.")));
        // The sync run the expense started, and the download and reload of
        // the hub after it, are over: the second expense is always made
        // over the copy the server gave back.
        QVERIFY(attente::auRepos());

        d = f.ouvrir();
        QVERIFY(d);
        QTest::keyClicks(d->champMontant(), QStringLiteral("5000"));
        d->findChild<QPushButton *>(QStringLiteral("caisse_mpesa"))->click();
        QTRY_VERIFY(d->findChild<ChampsTransaction *>());
        d->findChild<ChampsTransaction *>()->sms()->setPlainText(QStringLiteral("QX7TR93LKP envoyé à AVEC Tujenge"));
        dialogues_test::quand(QStringLiteral("dialogueSortie"), [](QDialog *q) { q->accept(); });
        d->boutonValider()->click();
        QTRY_VERIFY(!f.hub->findChild<DialogueDepense *>());
        QVERIFY(attente::auRepos());

        auto synchroniser = []() {
            for (int i = 0; i < 50 && !Local::file().empty(); ++i) {
                attendre(Local::synchroniser());
                QTest::qWait(20);
            }
        };
        synchroniser();
        QVERIFY(Local::file().empty());
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
        const Json mv = serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("type"), "depense");
        QCOMPARE(mv.size(), size_t(1));
        QCOMPARE(json::nombre(mv[0], "montant"), 2000.0);
        QCOMPARE(json::texte(mv[0], "caisse_id"), QStringLiteral("mpesa"));
        QCOMPARE(json::texte(mv[0]["details"], "reference"), QStringLiteral("MP7781X"));
        const QString groupe = json::texte(mv[0]["details"], "groupe_paiement");
        QVERIFY(!groupe.isEmpty());
        Json preuves = serveur.lignesOu(QStringLiteral("preuves_paiement"), QStringLiteral("id"), u8(groupe));
        QCOMPARE(preuves.size(), size_t(1));
        QCOMPARE(json::texte(preuves[0], "message"), QStringLiteral("Vous avez envoyé 2000 CDF. Réf. MP7781X"));
        const Json demandes = serveur.lignes(QStringLiteral("validations"));
        QCOMPARE(demandes.size(), size_t(1));
        const QString groupeSeuil = json::texte(demandes[0]["contenu"][0]["details"], "groupe_paiement");
        QCOMPARE(serveur.lignesOu(QStringLiteral("preuves_paiement"), QStringLiteral("id"), u8(groupeSeuil)).size(),
            size_t(1));

        // The same proof queued again with another message leaves the row.
        Json double_ = preuves[0];
        double_.erase("cree_le");
        double_["message"] = "remplacé";
        attendre(Local::empiler(operations::preuve(QStringLiteral("o1"), double_)));
        synchroniser();
        preuves = serveur.lignesOu(QStringLiteral("preuves_paiement"), QStringLiteral("id"), u8(groupe));
        QCOMPARE(preuves.size(), size_t(1));
        QCOMPARE(json::texte(preuves[0], "message"), QStringLiteral("Vous avez envoyé 2000 CDF. Réf. MP7781X"));
    }

    // Only physical boxes: the cash note, the payment tied to the first one.
    void selecteurEspeces()
    {
        InfoPaiement p;
        int changements = 0;
        SelecteurPaiement s(
            Json::array({Json{{"id", "x"}, {"type", "banque_fermee"}}, Json{{"id", "c2"}, {"type", "physique"}}}), p,
            true, [&]() { ++changements; });
        QCOMPARE(p.caisseId.value_or(QString()), QStringLiteral("c2"));
        QVERIFY(s.findChild<QLabel *>(QStringLiteral("noteEspeces")));
        QCOMPARE(changements, 0);
        // A change of box keeps what was typed.
        InfoPaiement q;
        SelecteurPaiement t(Json::array({Json{{"id", "m"}, {"type", "mobile_money"}, {"nom", "Airtel"}},
                                Json{{"id", "b"}, {"type", "banque"}, {"nom", "Rawbank"}}}),
            q, false, [&]() { ++changements; });
        t.choisir(Json{{"id", "m"}, {"type", "mobile_money"}, {"nom", "Airtel"}});
        t.champs()->ref()->setText(QStringLiteral("AB12"));
        t.choisir(Json{{"id", "b"}, {"type", "banque"}, {"nom", "Rawbank"}});
        QCOMPARE(q.operateur, QStringLiteral("Rawbank"));
        QCOMPARE(q.canal, QStringLiteral("banque"));
        QCOMPARE(t.champs()->ref()->text(), QStringLiteral("AB12"));
        QVERIFY(changements >= 2);
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestDepenseUi)
#include "tst_depense_ui.moc"
