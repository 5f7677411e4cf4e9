// The operations journal: the cards and chips over the bundle, asking for a
// cancellation (alone: at once behind the protection code; under another
// owner: a request), deciding on someone else's request, the refusals
// (own request, loan disbursement, blank motive, closed period), both legs
// of a transfer together, the 400 cards, and the road through the test
// server from a treasurer's request to the owner's approval.
#include "base/empreinte.h"
#include "cash/ui/journal_page.h"
#include "core/horsligne.h"
#include "core/protection.h"
#include "engine/credits.h"
#include "pages/messages.h"
#include "platform/backend.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/connexion_test.h"
#include "platform/ui/dialogues.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// One id serves the owner's account, the organisation record and the movement rows, so that the
// page, the local copy and the test server agree on the organisation.
const QString kOrgJournal = QStringLiteral("org-journal");

// Builds a movement of member m1 in CDF, the currency and member shared by these tests. A request
// is made from the same base: the test adds "cree_par" and "details" to the returned object
// afterwards.
Json mvtJournal(const QString &id, const char *type, double montant, const char *date, const char *cree = nullptr)
{
    Json l{{"id", u8(id)}, {"organisation_id", u8(kOrgJournal)}, {"type", type}, {"montant", montant},
        {"devise_code", "CDF"}, {"date_mouvement", date}, {"membre_id", "m1"}};
    // Without a creation time the key is left out instead of being stored as null.
    if (cree)
        l["cree_le"] = cree;
    return l;
}

// Builds the local copy the page reads: one member, the given movements and a configuration
// holding the fingerprint of the code 4321. The plain code is what a test must type in the
// protection dialog.
Json snapJournal(Json mv, Json extra = Json::object())
{
    Json s{{"m", Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Jean Kabila"}}})},
        {"mv", std::move(mv)}, {"cfg", {{"code", u8(reglages::empreinte(QStringLiteral("4321")))}}}};
    // Extras are written last at the top level, so a key already in the base would be replaced.
    // The closed-period test adds its "clot" list this way.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        s[it.key()] = it.value();
    return s;
}

// Gives an empty string when the card or its title is absent, so a comparison fails with readable
// values instead of a null pointer being followed.
QString titreCarte(JournalPage *p, const QString &id)
{
    auto *c = p->findChild<QWidget *>(QStringLiteral("op_") + id);
    auto *t = c ? c->findChild<QLabel *>(QStringLiteral("titre")) : nullptr;
    return t ? t->text() : QString();
}

// Collects the labels at any depth, for a card or for a whole dialog. A null widget gives an empty
// list, so a retrying check can go on polling while the card does not exist yet.
QStringList textesCarte(QWidget *w)
{
    QStringList r;
    if (w)
        for (QLabel *l : w->findChildren<QLabel *>())
            r << l->text();
    return r;
}

// Sync runs until the queue is sent (a run started in the background by
// the queueing may hold the first tries).
bool envoyerFile()
{
    // At most 50 rounds. With 20 ms of waiting in each, a queue that never empties costs about one
    // second plus the time of the runs before the helper gives up.
    for (int i = 0; i < 50 && !Local::file().empty(); ++i) {
        attendre(Local::synchroniser());
        // The wait keeps the event loop turning, which lets a run already under way finish before
        // the next try.
        QTest::qWait(20);
    }
    // An empty queue alone is not enough: an operation found under "echecs" makes the result false
    // too.
    return Local::file().empty() && Local::file(QStringLiteral("echecs")).empty();
}

// The chip text carries its count, as in "À valider (1)", so one comparison checks both the label
// and the number. A missing chip gives an empty string.
QString puceJournal(JournalPage *p, const char *code)
{
    auto *b = p->findChild<QPushButton *>(QStringLiteral("filtre_") + QLatin1String(code));
    return b ? b->text() : QString();
}

// Answers the request dialog with that motive (or cancels it); its texts go
// into vus.
void repondreAnnulation(const QString &motif, QStringList *vus = nullptr, bool demander = true)
{
    // Only registers the answer, so it must be called before the action that opens the dialog. The
    // lambda keeps the raw pointer vus, and the caller's list must therefore live until the dialog
    // has been answered.
    dialogues_test::quand(QStringLiteral("dialogueAnnulation"), [motif, vus, demander](QDialog *d) {
        // The motive is typed even when the dialog is then cancelled, so the cancel case shows
        // that a valid motive alone queues nothing.
        d->findChild<QLineEdit *>(QStringLiteral("motif"))->setText(motif);
        if (vus) {
            *vus = textesCarte(d);
            pages::capturer(d, QStringLiteral("journal_dialogue"));
        }
        // Accepting does not always close the dialog: with a blank motive or a closed period it
        // stays open with its error, and the test has to reject it itself.
        demander ? d->accept() : d->reject();
    });
}

// Registered under another dialog name than the motive's answer, so both can be prepared before
// the single call that opens the two dialogs.
void codeProtectionJournal(const QString &code)
{
    dialogues_test::quand(QStringLiteral("dialogueProtection"), [code](QDialog *d) {
        dialogues_test::remplir(d, QStringLiteral("Code de protection"), code);
        d->accept();
    });
}

} // namespace

// Qt Test runs init() before each test slot and cleanup() after it, so a test starts with its own
// environment, server, session and navigator. Inside a test the usual order is: seed and open the
// page, register the dialog answers, call the action, then read the queue, the messages and the
// cards.
class TestJournalPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The environment is built first and released last, because the server, the session and
        // the pages are used inside it.
        m_env = std::make_unique<EnvironnementPages>();
        // The memory of a recent unlock belongs to the process and not to this object. Without the
        // reset, the unlock noted by one test could reach the next.
        Protection::reinitialiserMemoire();
        m_serveur = std::make_unique<ServeurInstalle>();
        // The connected user's id decides the roles in the tests: put in "proprietaire_id" it
        // makes this user the owner, while "quelqu-un" there makes the owner someone else.
        m_moi = connecterProprietaire(
            *m_serveur, kOrgJournal, QStringLiteral("awa@exemple.cd"), QStringLiteral("AVEC Umoja"));
        // The message area is attached before a page is shown, since the tests read the sentences
        // back through this navigator.
        m_nav = std::make_unique<ui::Navigateur>();
        pages::zoneMessages(m_nav.get(), pages::Annonces::oui);
    }
    void cleanup()
    {
        // The reverse of init(): the navigator and its pages go while the server and the
        // environment still exist.
        m_nav.reset();
        m_serveur.reset();
        Protection::reinitialiserMemoire();
        m_env.reset();
    }

    // Alone in the organisation: told so, the protection code asked even
    // after a recent unlock, and the movement cancelled at once.
    void seulAnnuleAussitot()
    {
        // The connected user is the owner and the copy names no other team member, so nobody else
        // can validate.
        JournalPage *p = ouvrir(Json{{"id", u8(kOrgJournal)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(m_moi)}},
            snapJournal(Json::array({mvtJournal("E1", "epargne", 5000, "2025-04-02", "2025-04-02T10:00:00")})));
        QVERIFY(!p->autreValideur(p->donnees()));
        QCOMPARE(titreCarte(p, QStringLiteral("E1")), QStringLiteral("Épargne · 5 000,00 CDF"));
        // Notes a fresh unlock on purpose: the code must be asked for all the same, which the
        // dialog count below proves.
        Protection::noter(kOrgJournal);
        QStringList vus;
        // The spaces around the motive are deliberate: " Doublon " must be queued as "Doublon".
        repondreAnnulation(QStringLiteral(" Doublon "), &vus);
        codeProtectionJournal(QStringLiteral("4321"));
        const int avant = dialogues_test::vus();
        attendre(p->demanderAnnulation(QStringLiteral("E1")));
        // Two dialogs exactly: the motive, then the protection code.
        QCOMPARE(dialogues_test::vus(), avant + 2);
        QVERIFY(vus.contains(QStringLiteral("Épargne · 5 000,00 CDF")));
        QVERIFY(vus.contains(
            QStringLiteral("Tu es seul à pouvoir valider : le code de protection de l'organisation te sera demandé.")));
        const Json op = pages::derniereOp();
        QCOMPARE(json::texte(op, "type"), QStringLiteral("mouvements"));
        // One row does the whole job here: the cancellation carries "auto" set to true, and no
        // separate validation row goes with it.
        QCOMPARE(op.at("mouvements").size(), size_t(1));
        const Json &a = op.at("mouvements")[0];
        QCOMPARE(a.at("details").at("auto"), Json(true));
        QCOMPARE(a.at("details").at("motif"), Json("Doublon"));
        QCOMPARE(a.at("details").at("annule"), Json("E1"));
        QVERIFY(pages::messages(m_nav.get())
                    .contains(QStringLiteral("Opération annulée. Elle reste visible dans le journal.")));
        // Retried because the page redraws after the queueing, not necessarily before the awaited
        // call returns.
        QTRY_COMPARE(puceJournal(p, "annulees"), QStringLiteral("Annulées (1)"));
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("op_E1")));
        QVERIFY(textesCarte(p->findChild<QWidget *>(QStringLiteral("op_E1")))
                    .contains(QStringLiteral("Annulée : ne compte plus dans les calculs")));
        // The cancelled card stays in the journal, and its struck-through title is what tells it
        // from a live one.
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("op_E1"))
                    ->findChild<QLabel *>(QStringLiteral("titre"))
                    ->font()
                    .strikeOut());
    }

    // The refusals: nothing queued.
    void refus()
    {
        // C1 is the loan disbursement that cannot be cancelled here; E1 is the saving targeted by
        // the pending request A1.
        Json mv = Json::array({mvtJournal("C1", "decaissement_credit", 100000, "2025-04-01", "2025-04-01T10:00:00"),
            mvtJournal("E1", "epargne", 5000, "2025-04-02", "2025-04-02T10:00:00")});
        Json demande = mvtJournal("A1", "annulation", 5000, "2025-04-03", "2025-04-03T10:00:00");
        // Signing the request with the connected user's id is what makes it their own, and so not
        // theirs to decide.
        demande["cree_par"] = u8(m_moi);
        demande["details"] = Json{{"annule", "E1"}, {"type_annule", "epargne"}, {"motif", "erreur"}, {"auto", false}};
        mv.push_back(demande);
        JournalPage *p = ouvrir(
            Json{{"id", u8(kOrgJournal)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(m_moi)}}, snapJournal(mv));
        // Compared again at the end of the test, so neither refused action may add to the queue.
        const size_t avant = Local::file().size();
        // No dialog answer is registered: this refusal has to come as a message, before any motive
        // is asked for.
        attendre(p->demanderAnnulation(QStringLiteral("C1")));
        QVERIFY(
            pages::messages(m_nav.get())
                .contains(QStringLiteral(
                    "Un crédit accordé ne s'annule pas ici : enregistre son remboursement complet, ou contacte Velmor.")));
        // The requester: no buttons, and decider refuses.
        QCOMPARE(puceJournal(p, "attente"), QStringLiteral("À valider (1)"));
        auto *carte = p->findChild<QWidget *>(QStringLiteral("op_A1"));
        QVERIFY(carte);
        // The owner would normally be able to decide, so the missing buttons come from having made
        // the request.
        QVERIFY(!carte->findChild<QPushButton *>(QStringLiteral("valider")));
        QVERIFY(!carte->findChild<QPushButton *>(QStringLiteral("refuser")));
        QVERIFY(textesCarte(carte).contains(QStringLiteral("Motif : erreur")));
        // Calls the method directly, past the missing buttons, to show that the rule is also kept
        // in decider() and not only in what the card displays.
        attendre(p->decider(QStringLiteral("A1"), true));
        QVERIFY(pages::messages(m_nav.get())
                    .contains(QStringLiteral(
                        "Tu ne peux pas valider ta propre demande : une autre personne doit le faire.")));
        QCOMPARE(Local::file().size(), avant);
    }

    // Two ways of leaving the motive dialog without a request: a motive made of spaces, refused in
    // place, then a good motive followed by a cancel.
    void motifVideEtRetour()
    {
        Json mv = Json::array({mvtJournal("E1", "epargne", 5000, "2025-04-02", "2025-04-02T10:00:00")});
        // With another person as owner, the cancellation would be a request, so no protection code
        // needs to be prepared.
        JournalPage *p = ouvrir(
            Json{{"id", u8(kOrgJournal)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", "quelqu-un"}}, snapJournal(mv));
        const size_t avant = Local::file().size();
        // Said in the dialog, which stays open with what was typed.
        repondreAnnulation(QStringLiteral("   "));
        // The task is kept and not awaited here: it cannot end while the dialog is open, and the
        // dialog stays open on a blank motive.
        auto t = p->demanderAnnulation(QStringLiteral("E1"));
        ui::DialogueSaisie *d = nullptr;
        // The search is part of the condition, so it is done again at each poll. The pointer and
        // the error label are tested before use, as either may still be missing on the first
        // tries.
        QTRY_VERIFY((d = p->findChild<ui::DialogueSaisie *>(QStringLiteral("dialogueAnnulation"))) && d->isVisible()
            && d->erreur() && d->erreur()->text() == QStringLiteral("Le motif est obligatoire."));
        QVERIFY(d->isVisible());
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("motif"))->text(), QStringLiteral("   "));
        // Closing the dialog is what lets the kept task finish. It is awaited before the next
        // request so that two dialogs of the same name never overlap.
        d->reject();
        attendre(std::move(t));
        repondreAnnulation(QStringLiteral("Doublon"), nullptr, false);
        attendre(p->demanderAnnulation(QStringLiteral("E1")));
        QCOMPARE(Local::file().size(), avant);
    }

    // Closed up to today: neither a request nor a decision is queued.
    void periodeCloturee()
    {
        // Two savings are needed: E1 already has the pending request A9, so the new request is
        // made on E2 and only the closed period can stop it.
        Json mv = Json::array({mvtJournal("E1", "epargne", 5000, "2025-04-02", "2025-04-02T10:00:00"),
            mvtJournal("E2", "epargne", 1, "2025-04-02", "2025-04-02T11:00:00")});
        Json demande = mvtJournal("A9", "annulation", 5000, "2025-04-03", "2025-04-03T10:00:00");
        // Another author, so that the refusal of the decision cannot come from the rule about
        // one's own request.
        demande["cree_par"] = "autre";
        demande["details"] = Json{{"annule", "E1"}, {"auto", false}, {"motif", "x"}};
        mv.push_back(demande);
        // Closed up to the current day, the period covers the rows of April 2025 and also anything
        // dated today.
        const Json clot =
            Json::array({Json{{"jusqu_au", u8(credits::jour(credits::aujourdhui()))}, {"le", "2099-01-01T00:00:00"}}});
        JournalPage *p = ouvrir(Json{{"id", u8(kOrgJournal)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", "quelqu-un"}},
            snapJournal(mv, Json{{"clot", clot}}));
        const size_t avant = Local::file().size();
        // Built from the same day as the closure, so the expected sentence follows the date on
        // which the test runs.
        const QString refus = QStringLiteral("La période jusqu'au ")
            + credits::dateFr(credits::jour(credits::aujourdhui()))
            + QStringLiteral(" est clôturée : demande au propriétaire de la rouvrir.");
        // The request: said in its dialog, which stays open with the motive.
        repondreAnnulation(QStringLiteral("Doublon"));
        auto t = p->demanderAnnulation(QStringLiteral("E2"));
        ui::DialogueSaisie *d = nullptr;
        QTRY_VERIFY((d = p->findChild<ui::DialogueSaisie *>(QStringLiteral("dialogueAnnulation"))) && d->isVisible()
            && d->erreur() && d->erreur()->text() == refus);
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("motif"))->text(), QStringLiteral("Doublon"));
        d->reject();
        attendre(std::move(t));
        // A decision has no dialog to hold an error, so the same sentence is looked for among the
        // page messages.
        attendre(p->decider(QStringLiteral("A9"), true));
        QCOMPARE(Local::file().size(), avant);
        QVERIFY(pages::messages(m_nav.get()).contains(refus));
    }

    // One leg of a transfer: both asked in one operation, both decided in one.
    void transfert()
    {
        Json sortie = mvtJournal("T1", "transfert_sortie", 2000, "2025-04-02", "2025-04-02T10:00:00");
        Json entree = mvtJournal("T2", "transfert_entree", 2000, "2025-04-02", "2025-04-02T10:00:00");
        // The shared "transfert_id" is the only link between the two legs.
        sortie["transfert_id"] = entree["transfert_id"] = "tr1";
        JournalPage *p = ouvrir(Json{{"id", u8(kOrgJournal)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", "quelqu-un"}},
            snapJournal(Json::array({sortie, entree})));
        repondreAnnulation(QStringLiteral("Erreur de caisse"));
        // Started from the incoming leg, although the outgoing one comes first in the data, to
        // show that either leg can lead to the other.
        attendre(p->demanderAnnulation(QStringLiteral("T2")));
        const Json op = pages::derniereOp();
        QCOMPARE(op.at("mouvements").size(), size_t(2));
        // The leg that was asked about comes first and its partner second.
        QCOMPARE(op.at("mouvements")[0].at("details").at("annule"), Json("T2"));
        QCOMPARE(op.at("mouvements")[1].at("details").at("annule"), Json("T1"));
        // Counts two, because each leg has its own cancellation row even though both travel in one
        // operation.
        QTRY_COMPARE(puceJournal(p, "attente"), QStringLiteral("À valider (2)"));
        // T1 was never touched directly, yet its card must show the pending state as well.
        QVERIFY(textesCarte(p->findChild<QWidget *>(QStringLiteral("op_T1")))
                    .contains(QStringLiteral("Annulation demandée : en attente de validation")));
        QVERIFY(pages::messages(m_nav.get()).contains(QStringLiteral("Demande envoyée. Elle attend la validation.")));
    }

    // 450 movements: 400 listed, built as the list scrolls; counts over all.
    void quatreCentsCartes()
    {
        Json mv = Json::array();
        // The minutes repeat every 60 rows: E0 and E60 are both created at 10:00, E75 at 10:15.
        // The padding to two digits keeps the times well formed, with 5 written as "05".
        for (int i = 0; i < 450; ++i)
            mv.push_back(mvtJournal(QStringLiteral("E%1").arg(i), "epargne", 10, "2025-04-02",
                qPrintable(QStringLiteral("2025-04-02T10:%1:00").arg(i % 60, 2, 10, QLatin1Char('0')))));
        // Its movement date is later than the savings' but its creation time is earlier. The
        // creation time is what places it last, beyond the 400 listed rows.
        Json a = mvtJournal("A1", "annulation", 10, "2025-04-03", "2025-04-01T00:00:00");
        a["details"] = Json{{"annule", "E0"}, {"auto", false}};
        a["cree_par"] = "autre";
        mv.push_back(a);
        JournalPage *p = ouvrir(
            Json{{"id", u8(kOrgJournal)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(m_moi)}}, snapJournal(mv));
        // There are 451 rows in all, the 450 savings and the request, so 51 are left out.
        QCOMPARE(p->lignesListees(), 400);
        QVERIFY(p->cartesConstruites() < 400);
        // The request is not among the listed rows and is still counted.
        QCOMPARE(puceJournal(p, "attente"), QStringLiteral("À valider (1)"));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("journal")));
        QVERIFY(pages::aLaPlusPetiteTaille(m_nav.get(), QStringLiteral("journal")));
        // Builds the remaining cards first, so that the missing request card below means "not
        // listed" and not merely "not built yet".
        p->construireTout();
        QCOMPARE(p->cartesConstruites(), 400);
        // The request, the oldest row, is out of the 400; "À valider" shows it.
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("op_A1")));
        p->choisirFiltre(QStringLiteral("attente"));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("op_A1")));
        // The connected user is the owner and the request comes from someone else, so this card
        // offers the button that the requester's own card lacks.
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("op_A1"))->findChild<QPushButton *>(QStringLiteral("valider")));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("journal_a_valider")));
    }

    // Through the test server: the treasurer asks, syncs; the owner sees the
    // request, approves; after the sync and download the saving is out of
    // the balances and struck through.
    void demandePuisValidation()
    {
        // A second account next to the owner's from init(): the request and its approval must come
        // from two different people.
        const QString tresorier =
            m_serveur->creerCompte(QStringLiteral("bahati@exemple.cd"), QStringLiteral("secret-123"));
        m_serveur->semer(QStringLiteral("equipe_org"),
            Json::array({Json{{"id", "eq1"}, {"organisation_id", u8(kOrgJournal)}, {"user_id", u8(tresorier)},
                {"role", "tresorier"}, {"statut", "actif"}, {"nom", "Bahati"}}}));
        m_serveur->semer(QStringLiteral("membres"),
            Json::array({Json{
                {"id", "m1"}, {"organisation_id", u8(kOrgJournal)}, {"numero", 1}, {"nom_complet", "Jean Kabila"}}}));
        // The saving is put on the server only; the page will get it through the download, not
        // through a prepared snapshot.
        Json e = mvtJournal("E1", "epargne", 5000, "2025-04-02");
        e["cree_par"] = u8(m_moi);
        m_serveur->semer(QStringLiteral("mouvements"), Json::array({e}));

        // Replaces the owner's session opened by init(), so what follows is done as the treasurer.
        attendre(Backend::principal().connecter(QStringLiteral("bahati@exemple.cd"), QStringLiteral("secret-123")));
        const Json orgTresorier{
            {"id", u8(kOrgJournal)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(m_moi)}, {"mon_role", "tresorier"}};
        pages::semerOrg(orgTresorier);
        attendre(Local::actualiser(kOrgJournal));
        auto *p = new JournalPage(orgTresorier);
        // The spy is set before the page is shown, otherwise the first signal could be missed.
        QSignalSpy affichee(p, &PageOrg::affichee);
        m_nav->definirRacine(p);
        pages::montrer(m_nav.get(), {1280, 800});
        QTRY_VERIFY(!affichee.isEmpty());
        // True this time, since the owner is another person able to validate. That turns the
        // action into a request.
        QVERIFY(p->autreValideur(p->donnees()));
        QStringList vus;
        repondreAnnulation(QStringLiteral("Saisie en double"), &vus);
        attendre(p->demanderAnnulation(QStringLiteral("E1")));
        QVERIFY(vus.contains(QStringLiteral(
            "Une autre personne (propriétaire, président ou trésorier) devra valider. Rien ne change avant sa validation.")));
        // False marks a request that changes nothing until a validation row follows it.
        QCOMPARE(pages::derniereOp().at("mouvements")[0].at("details").at("auto"), Json(false));
        QTRY_COMPARE(puceJournal(p, "attente"), QStringLiteral("À valider (1)"));
        QTRY_VERIFY(textesCarte(p->findChild<QWidget *>(QStringLiteral("op_E1")))
                        .contains(QStringLiteral("Annulation demandée : en attente de validation")));
        // The request has to reach the server before the session changes, as the owner only learns
        // of it by downloading.
        QVERIFY(envoyerFile());
        QCOMPARE(m_serveur->lignesOu(QStringLiteral("mouvements"), QStringLiteral("type"), Json("annulation")).size(),
            size_t(1));

        // The owner.
        m_nav.reset();
        // The treasurer's page is already gone at this point, so no page of the first session is
        // left on screen when the user changes.
        attendre(Backend::principal().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        const Json orgProprio{{"id", u8(kOrgJournal)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(m_moi)}};
        pages::semerOrg(orgProprio);
        attendre(Local::actualiser(kOrgJournal));
        m_nav = std::make_unique<ui::Navigateur>();
        pages::zoneMessages(m_nav.get(), pages::Annonces::oui);
        p = new JournalPage(orgProprio);
        // The first spy watches the treasurer's page, so the new page needs its own.
        QSignalSpy affichee2(p, &PageOrg::affichee);
        m_nav->definirRacine(p);
        pages::montrer(m_nav.get(), {1280, 800});
        QTRY_VERIFY(!affichee2.isEmpty());
        QCOMPARE(puceJournal(p, "attente"), QStringLiteral("À valider (1)"));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("journal_proprietaire")));
        // The request's id was made up when it was queued, so it is read from the page's view. The
        // chip checked above shows one pending request, which makes front() valid.
        const QString demandeId = json::texte(p->vue().enAttente.front(), "id");
        QPushButton *valider = p->findChild<QWidget *>(QStringLiteral("op_") + demandeId)
                                   ->findChild<QPushButton *>(QStringLiteral("valider"));
        QVERIFY(valider);
        // A click gives back no task to await, hence the retried check on the message.
        valider->click();
        QTRY_VERIFY(pages::messages(m_nav.get()).contains(QStringLiteral("Annulation validée.")));
        QVERIFY(envoyerFile());
        QCOMPARE(m_serveur->lignesOu(QStringLiteral("mouvements"), QStringLiteral("type"), Json("validation")).size(),
            size_t(1));
        // Downloads again after the validation was sent, so the figures below come from the
        // server's rows.
        attendre(Local::actualiser(kOrgJournal));
        const DonneesOrg d = attendre(DonneesOrg::charger(orgProprio));
        // The 5000 of E1 was the member's only saving, so its removal leaves exactly zero.
        QCOMPARE(d.epargneDe(QStringLiteral("m1")), 0.0);
        // A cancelled movement is absent from mouvements(), which feeds the calculations, while
        // the journal still shows its card.
        bool present = false;
        for (const Valeur m : d.mouvements())
            present = present || json::texte(m, "id") == u"E1";
        QVERIFY(!present);
        // The download was made outside the page, so the page is told to read the data again.
        p->recharger();
        QTRY_COMPARE(puceJournal(p, "annulees"), QStringLiteral("Annulées (1)"));
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("op_E1")));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("op_E1"))
                    ->findChild<QLabel *>(QStringLiteral("titre"))
                    ->font()
                    .strikeOut());
    }

private:
    // The local copy is written before the page is created, because the page reads it to fill its
    // list.
    JournalPage *ouvrir(const Json &org, const Json &snap)
    {
        pages::semerOrg(org, snap);
        return pages::ouvrirAffichee(*m_nav, new JournalPage(org));
    }

    // Members are destroyed in the reverse of this order, which matches the order used in
    // cleanup().
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
    std::unique_ptr<ui::Navigateur> m_nav;
    QString m_moi;
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
NUVRA_TEST_MAIN(TestJournalPage)
#include "tst_journal_page.moc"
