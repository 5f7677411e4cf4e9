// A gesture made from a dialog and refused, whatever refuses it (a text
// over its bound inside an approval's movements, the role, the server, the
// network), and however it is asked (the button, Enter): the dialog stays
// open with what was typed and the true cause in one sentence; nothing is
// queued; "connexion Internet" only when the network did not answer; a try
// with nothing to say leaves the dialog as it was. Fixed in place, the same
// dialog goes through. The page holds its dialog open with ui::tenirOuvert,
// as every dialog of the program whose gesture may be refused does.
#include "base/horloge.h"
#include "cash/journal.h"
#include "cash/ui/journal_page.h"
#include "closing/ui/attestations_page.h"
#include "donors/ui/acces_bailleur_carte.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "meetings/ui/decisions_page.h"
#include "organisations/ui/fiche_membre.h"
#include "organisations/ui/objectifs_membre.h"
#include "team/ui/validations_page.h"
#include "tontines/gestion_cycle.h"
#include "tontines/ui/gestion_cycle_carte.h"
#include "pages/pageorg.h"
#include "platform/db.h"
#include "platform/ui/dialogues.h"
#include "support/attente.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace refus_dialogues {

// The cause takes the place of %1. Only the network row expects the last sentence about the
// connection; the server row expects the same frame to stop after the cause.
const QString kCadre = QStringLiteral("Enregistrement impossible : %1. Il faut une connexion Internet.");

// Who refuses. Borne and Droit go through the queue of approvals, the other three through a direct
// call to the server. Reseau has no branch in the gesture: the test suspends the server instead.
enum Source { Borne, Droit, Serveur, Reseau, Silence };

// The approvals queued, sent or not yet.
int demandesEnFile()
{
    // Both lists are counted, so an approval that was queued and left at once for the sent ones
    // still shows in the total.
    int n = 0;
    for (const char *nom : {"envoyes", "file"})
        for (const Json &op : Local::file(QString::fromLatin1(nom)))
            n += json::texte(op, "type") == u"validation";
    return n;
}

// A page whose dialog makes one gesture from its one field.
class PageGeste : public PageOrg
{
public:
    explicit PageGeste(Json org) : PageOrg(std::move(org), QStringLiteral("Geste")) {}

    // The task lasts as long as the dialog: it ends when a gesture is accepted or the dialog is
    // rejected. The lambda runs again for each try and reads the field at that moment, so a
    // corrected text is the one sent.
    QCoro::Task<> ouvrir(int source)
    {
        auto *d = new ui::DialogueSaisie(this, QStringLiteral("Geste"), QString(), QStringLiteral("Enregistrer"));
        // The test finds the dialog and its field by these object names.
        d->setObjectName(QStringLiteral("dialogueGeste"));
        QLineEdit *champ = d->ajouterChamp(QStringLiteral("Motif"));
        champ->setObjectName(QStringLiteral("motif"));
        auto t = ui::tenirOuvert(d, [this, source, champ]() { return geste(source, champ->text()); });
        co_await std::move(t);
    }

protected:
    void afficher(const DonneesOrg &) override {}

private:
    // What is returned decides the dialog's fate: no value closes it, a text keeps it open and
    // shows that text, an empty text keeps it open with no message. The text comes by value
    // because the coroutine still needs it after its first suspension.
    QCoro::Task<std::optional<QString>> geste(int source, QString texte)
    {
        // Both cases build the same demand, with the typed text inside a movement of "contenu",
        // one level below the demand itself. Borne is refused for the length of that inner text,
        // Droit for the role. Each try draws a new id.
        if (source == Borne || source == Droit) {
            // An approval carrying the movement it will write.
            Json demande{{"id", u8(horsligne::nouvelId())}, {"organisation_id", "o1"}, {"nature", "depense"},
                {"contenu", Json::array({Json{{"id", "mv1"}, {"type", "depense"}, {"motif", u8(texte)}}})}};
            auto t = empilerOuRefus(operations::validation(orgId(), std::move(demande)),
                source == Droit ? QStringLiteral("reglages") : QString(), QStringLiteral("Demande envoyée."));
            co_return co_await std::move(t);
        }
        // A try that has nothing to say (a protection code not given): the
        // dialog as it was, for another try.
        if (source == Silence && texte.size() < 10)
            co_return QString();
        // The server refuses a short motive ("Achat"), takes a longer one.
        auto t = appelerOuRefus(
            source == Serveur && texte.size() < 10 ? QStringLiteral("refuser_geste") : QStringLiteral("faire_geste"),
            Json{{"p_motif", u8(texte)}}, 10, QStringLiteral("Fait."), kCadre);
        // The bound of 10 picks the procedure for Serveur: "Achat" has 5 characters and goes to
        // refuser_geste, "Achat de chaises" has 16 and goes to faire_geste. Reseau calls
        // faire_geste whatever the length, so nothing but the silent network can make it fail.
        const Issue issue = co_await std::move(t);
        // The refusal goes up unchanged, already framed by appelerOuRefus, and ends up in the
        // dialog's error line.
        co_return issue.refus;
    }
};

// The program's dialogs held open by ui::tenirOuvert, each refused in its
// own way.
enum Dialogue { Annulation, Decision, NouvelleDecision, Objectif, Revocation, Amendes, Partage, Motif };

} // namespace refus_dialogues

// Two data-driven tests. The first takes PageGeste through each kind of refusal, then through the
// correction; the second opens the program's own dialogs from their pages or cards and checks that
// they hold in the same way.
class TestRefusDialogues : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each data row, so no row sees the queue or the pages of the one
    // before.
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    // Destroyed here rather than by the next init, where the new environment would be built while
    // the old one was still alive.
    void cleanup() { m_env.reset(); }

    // Five refusals, each asked by button and by Enter, make ten rows. An empty "corrige" means
    // that no other text would help, and the row ends by cancelling.
    void refus_data()
    {
        using namespace refus_dialogues;
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("entree");
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("refus");
        QTest::addColumn<QString>("corrige");
        // One character over the 500 named by the refusal. Each é is one QChar but two bytes in
        // UTF-8, so the bound has to be counted in characters.
        const QString long501(501, QChar(u'é'));
        const QString role =
            QStringLiteral("Ton rôle (Lecteur) ne permet pas cette action. Demande au propriétaire de l'organisation.");
        for (const bool entree : {false, true}) {
            // The suffix keeps row names distinct, since each refusal appears twice.
            const char *par = entree ? " (Entrée)" : " (bouton)";
            QTest::newRow(qPrintable(QStringLiteral("texte d'un mouvement à valider") + QLatin1String(par)))
                << int(Borne) << entree << long501 << QStringLiteral("Texte trop long : 500 caractères au plus.")
                << QStringLiteral("Achat de chaises");
            QTest::newRow(qPrintable(QStringLiteral("rôle") + QLatin1String(par)))
                << int(Droit) << entree << QStringLiteral("Achat") << role << QString();
            QTest::newRow(qPrintable(QStringLiteral("refus du serveur") + QLatin1String(par)))
                << int(Serveur) << entree << QStringLiteral("Achat")
                << QStringLiteral("Enregistrement impossible : Cette demande a déjà été traitée.")
                << QStringLiteral("Achat de chaises");
            QTest::newRow(qPrintable(QStringLiteral("réseau absent") + QLatin1String(par)))
                << int(Reseau) << entree << QStringLiteral("Achat")
                << QStringLiteral("Enregistrement impossible : Pas de connexion Internet pour le moment. Réessaie "
                                  "quand le réseau est revenu. Il faut une connexion Internet.")
                << QString();
            QTest::newRow(qPrintable(QStringLiteral("rien à dire") + QLatin1String(par)))
                << int(Silence) << entree << QStringLiteral("Achat") << QString() << QStringLiteral("Achat de chaises");
        }
    }
    void refus()
    {
        using namespace refus_dialogues;
        QFETCH(int, source);
        QFETCH(bool, entree);
        QFETCH(QString, tape);
        QFETCH(QString, refus);
        QFETCH(QString, corrige);
        // Declared before the page, so it is destroyed after it and the page never outlives its
        // server.
        ServeurInstalle serveur;
        const QString uid = serveur.creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        serveur.semer("organisations", Json{{"id", "o1"}, {"nom", "AVEC Essai"}, {"proprietaire_id", u8(uid)}});
        serveur.procedure(QStringLiteral("faire_geste"), [](const serveur_test::Appel &) {
            return Json{{"ok", true}};
        });
        // The return type must be written out: the body only throws, and the lambda would
        // otherwise be deduced to return void. P0001 is the code PostgreSQL gives to an exception
        // raised by a procedure, and its message is the cause the dialog must show.
        serveur.procedure(QStringLiteral("refuser_geste"), [](const serveur_test::Appel &) -> Json {
            throw serveur_test::ErreurSql{
                QStringLiteral("P0001"), QStringLiteral("Cette demande a déjà été traitée."), {}, {}, 400};
        });
        Json org{{"id", "o1"}, {"nom", "AVEC Essai"}};
        // The reader's role is set only in the organisation handed to the page; the server's row
        // still names this account as owner.
        if (source == Droit)
            org["mon_role"] = "lecteur";
        PageGeste page(pages::semerOrg(org, Json{{"m", Json::array()}, {"mv", Json::array()}}));
        pages::montrerAvecMessages(&page);
        QTRY_VERIFY(page.estCharge());
        // Cut only once the page has loaded, so that the gesture meets the missing network and not
        // the sign-in or the loading.
        if (source == Reseau)
            serveur.suspendre();
        // The count before the gesture, against which every later count is compared.
        const int file = demandesEnFile();

        // The task starts at once and runs up to its first wait. It is kept to be awaited at the
        // end, which proves that the dialog really lets go of it.
        auto t = page.ouvrir(source);
        ui::DialogueSaisie *d = nullptr;
        // The macro evaluates its whole condition again at each turn, so the search is repeated
        // until the dialog exists and is shown.
        QTRY_VERIFY((d = page.findChild<ui::DialogueSaisie *>(QStringLiteral("dialogueGeste"))) && d->isVisible());
        auto *champ = d->findChild<QLineEdit *>(QStringLiteral("motif"));
        champ->setText(tape);
        // Enter is sent to the field, where a user would press it, and must start the same gesture
        // as the button.
        if (entree)
            QTest::keyClick(champ, Qt::Key_Return);
        else
            d->boutonAction()->click();
        // The error line is read only once the gesture is over; before that the answer may not
        // have come.
        QTRY_VERIFY(!d->gesteEnCours());
        // Compared whole, so the row with nothing to say also checks that the line stays empty.
        QCOMPARE(d->erreur()->text(), refus);
        QVERIFY(d->isVisible());
        QCOMPARE(champ->text(), tape);
        QCOMPARE(demandesEnFile(), file);
        // The text shown was just found equal to the expected one, so this holds for the dialog
        // too: the connection is named in the network row and in no other.
        QVERIFY(refus.contains(QLatin1String("connexion Internet")) == (source == Reseau));
        // The cause already ends with a full stop and the frame adds its own after %1. Joined as
        // they are, they would give "traitée..".
        QVERIFY(!refus.contains(QLatin1String("..")));
        if (source == Serveur)
            QVERIFY(pages::capturer(d, QStringLiteral("dialogue_refus_serveur")));

        // For the role and the network, the cause is still there. Cancelling must end the task and
        // leave the queue as it was.
        if (corrige.isEmpty()) {
            d->reject();
            attendre(std::move(t));
            QCOMPARE(demandesEnFile(), file);
            return;
        }
        // Corrected in the same dialog: it goes through and closes.
        champ->setText(corrige);
        // The second try uses the button in every row; Enter matters only for the refused one.
        d->boutonAction()->click();
        // This returns only if the dialog has closed. The dialog is not touched after this line.
        attendre(std::move(t));
        QVERIFY(pages::messages(&page).contains(
            source == Borne ? QStringLiteral("Demande envoyée.") : QStringLiteral("Fait.")));
        // Only Borne goes through the queue, and exactly one approval is added: the refused try
        // left nothing behind. The other rows call the server directly.
        QCOMPARE(demandesEnFile(), source == Borne ? file + 1 : file);
    }

    // Each dialog of the program that stays open while its gesture runs,
    // opened from its page and refused (a rule of the gesture, the
    // network): the refusal in its line, every field as typed, the dialog
    // open, nothing queued; cancelled, nothing more.
    void dialoguesTenusOuverts_data()
    {
        using namespace refus_dialogues;
        // "nom" is the object name of the dialog to find. "refus" is only a fragment to look for
        // in the error line, unlike in the first test, because each dialog words its sentence
        // around the cause.
        QTest::addColumn<int>("dialogue");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("refus");
        const QString reseau = QStringLiteral("Pas de connexion Internet pour le moment.");
        // Three spaces rather than nothing: a motive made of blanks must count as empty.
        QTest::newRow("annulation d'un mouvement (motif vide)")
            << int(Annulation) << QStringLiteral("dialogueAnnulation") << QStringLiteral("   ") << journal::motifVide();
        QTest::newRow("décision d'une demande (réseau absent)")
            << int(Decision) << QStringLiteral("decision") << QStringLiteral("Doublon") << reseau;
        // The text goes into the field "pour" while the question stays empty. With no fragment
        // given, the row only asks that some refusal be shown.
        QTest::newRow("décision de réunion (question vide)")
            << int(NouvelleDecision) << QStringLiteral("DialogueDecision") << QStringLiteral("12") << QString();
        QTest::newRow("objectif d'épargne (réseau absent)")
            << int(Objectif) << QStringLiteral("DialogueObjectif") << QStringLiteral("Frais scolaires") << reseau;
        QTest::newRow("annulation des amendes (motif vide)")
            << int(Amendes) << QStringLiteral("dialogueAnnulation") << QStringLiteral("   ")
            << QStringLiteral("Le motif est obligatoire.");
        QTest::newRow("partage avec un bailleur (réseau absent)")
            << int(Partage) << QStringLiteral("dialoguePartage") << QStringLiteral("Rapport du 3e trimestre") << reseau;
        // The server answers here, but no procedure of that name is registered on it: the cause
        // must be the missing function, not the network.
        QTest::newRow("motif d'un geste sur un cycle (fonction absente du serveur)")
            << int(Motif) << QStringLiteral("dialogueMotif") << QStringLiteral("Pas cotisé au tour 3")
            << tontine::kProcedureAbsente;
        QTest::newRow("révocation d'une attestation (réseau absent)")
            << int(Revocation) << QStringLiteral("DialogueRevocation") << QStringLiteral("Erreur") << reseau;
    }
    void dialoguesTenusOuverts()
    {
        using namespace refus_dialogues;
        QFETCH(int, dialogue);
        QFETCH(QString, nom);
        QFETCH(QString, tape);
        QFETCH(QString, refus);
        ServeurInstalle serveur;
        const QString uid = serveur.creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        // The same row serves the server and the local copy. The account is the owner in both, so
        // the role is not what refuses.
        const Json ligneOrg{{"id", "o1"}, {"nom", "AVEC Essai"}, {"proprietaire_id", u8(uid)},
            {"devise_reference", "CDF"}, {"mon_role", "proprietaire"}};
        serveur.semer("organisations", ligneOrg);
        // E1 is the movement the journal is asked to cancel. Both movements belong to m1, the
        // member whose sheet is opened for the fines.
        const Json mv = Json::array({Json{{"id", "E1"}, {"organisation_id", "o1"}, {"type", "epargne"},
                                         {"montant", 5000}, {"devise_code", "CDF"}, {"date_mouvement", "2025-04-02"},
                                         {"membre_id", "m1"}, {"cree_le", "2025-04-02T10:00:00"}},
            // A fine owed, for the member's sheet.
            Json{{"id", "a1"}, {"organisation_id", "o1"}, {"type", "amende_due"}, {"montant", 1000},
                {"devise_code", "CDF"}, {"date_mouvement", "2025-03-01"}, {"membre_id", "m1"},
                {"details", {{"categorie", "Absence"}}}}});
        const Json org = pages::semerOrg(ligneOrg,
            Json{{"m", Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Jean Kabila"}}})}, {"mv", mv},
                {"mods", Json::array({"reunions", "epargne", "credit", "sanctions", "caisse"})}});
        pages::Fenetre f(nullptr, {1100, 720});
        // Each case starts its own task, so the holder is empty until then; it lives outside the
        // switch because the task is awaited at the very end. "hote" is the widget under which the
        // dialog is searched.
        std::optional<QCoro::Task<>> tache;
        QWidget *hote = nullptr;
        // The cases that need the network cut keep one order: open the page, wait if it has
        // something to load, suspend the server, start the gesture. Suspended earlier, the page
        // might never be ready.
        switch (dialogue) {
        case Annulation: {
            auto *page = f.ouvrir(new JournalPage(org));
            QTRY_VERIFY(page->estCharge());
            hote = page;
            tache.emplace(page->demanderAnnulation(QStringLiteral("E1")));
            break;
        }
        case Decision: {
            auto *page = f.ouvrir(new ValidationsPage(org));
            // Loaded is not enough here: the page must also have finished its current work before
            // the server is suspended.
            QTRY_VERIFY(page->estCharge() && !page->occupe());
            hote = page;
            serveur.suspendre();
            // The demand is handed over directly and exists nowhere on the server. That does not
            // matter, since the call gets no answer.
            tache.emplace(page->decider(
                Json{{"id", "v1"}, {"organisation_id", "o1"}, {"nature", "depense"}, {"contenu", Json::array()}},
                false));
            break;
        }
        case NouvelleDecision: {
            auto *page = f.ouvrir(new DecisionsPage(org));
            QTRY_VERIFY(page->estCharge());
            hote = page;
            tache.emplace(page->nouvelle());
            break;
        }
        case Revocation: {
            // Dates are counted from the program's clock: issued ten days ago, expiring in thirty,
            // so the attestation stays current whatever the day of the run.
            const QString emise = QDateTime(Horloge::aujourdhui().addDays(-10), QTime(9, 0)).toString(Qt::ISODate);
            serveur.semer("attestations",
                Json{{"id", "a1"}, {"organisation_id", "o1"}, {"code", "CODE000001"}, {"sujet", "groupe"},
                    {"contenu", {{"score", 70}, {"organisation", {{"nom", "AVEC Essai"}}}}}, {"emise_le", u8(emise)},
                    {"expire_le", u8(Horloge::aujourdhui().addDays(30).toString(Qt::ISODate))},
                    {"verifications", nullptr}, {"derniere_verification", nullptr}});
            auto *page = f.ouvrir(new AttestationsPage(org));
            // Waits for the line and for its action, since the gesture below is asked by line
            // number and label.
            QTRY_VERIFY(page->lignes().size() == 1 && page->actions(0).contains(QStringLiteral("Révoquer")));
            hote = page;
            serveur.suspendre();
            tache.emplace(page->agir(0, QStringLiteral("Révoquer")));
            break;
        }
        case Amendes: {
            auto *page = f.ouvrir(new FicheMembre(org, QStringLiteral("m1")));
            // The fine must have reached the view, or the gesture would be given an empty list.
            QTRY_VERIFY(page->estCharge() && page->vue().trouve && !page->vue().amendes.empty());
            hote = page;
            tache.emplace(page->annulerAmendes(page->vue().amendes));
            break;
        }
        case Partage: {
            // The card is not a page, so a bare one is built to hold it and its dialog.
            auto *page = new ui::Page;
            auto *carte = new AccesBailleurCarte(
                org, Json{{"id", "b1"}, {"organisation_id", "o1"}, {"nom", "Fondation"}}, {}, {}, {}, page);
            (new QVBoxLayout(page))->addWidget(carte);
            f.ouvrir(page);
            hote = page;
            serveur.suspendre();
            tache.emplace(carte->partager());
            break;
        }
        case Motif: {
            auto *page = new ui::Page;
            auto *carte = new GestionCycleCarte(
                EtatTontine(Json{{"id", "t1"}, {"organisation_id", "o1"}}, {}), {}, Json::array(), {}, page);
            (new QVBoxLayout(page))->addWidget(carte);
            f.ouvrir(page);
            hote = page;
            // The server is left running on purpose: suspended, it would give the network refusal
            // instead of the missing function.
            tache.emplace(carte->demander(
                QStringLiteral("Défaillance"), QStringLiteral("Motif"), QStringLiteral("procedure_absente"),
                [](const QString &motif) {
                    return Json{{"p_motif", u8(motif)}};
                },
                QStringLiteral("Noté.")));
            break;
        }
        case Objectif: {
            auto *page = new ui::Page;
            // The goals' state is built first because the section works on it; both are given the
            // page.
            auto *etat = new EtatObjectifs(org, QStringLiteral("m1"), page);
            auto *section = new ObjectifsMembre(etat, objectifs::Epargne{}, page);
            (new QVBoxLayout(page))->addWidget(section);
            f.ouvrir(page);
            hote = page;
            serveur.suspendre();
            tache.emplace(section->ajouter());
            break;
        }
        }
        ui::DialogueSaisie *d = nullptr;
        // Searched from the host by the row's object name, again until it is visible.
        QTRY_VERIFY((d = hote->findChild<ui::DialogueSaisie *>(nom)) && d->isVisible());
        // The field the refusal is about, and, for the goal, an amount that reads.
        QLineEdit *champ = dialogue == NouvelleDecision   ? d->findChild<QLineEdit *>(QStringLiteral("pour"))
            : dialogue == Objectif || dialogue == Partage ? d->findChild<QLineEdit *>(QStringLiteral("titre"))
                                                          : d->findChild<QLineEdit *>();
        // Without a name, findChild returns the first line edit it meets. The dialogs with a
        // single motive rely on that; a field added before it would receive the text instead.
        QVERIFY(champ);
        // With an amount that could not be read, the refusal might come from the amount before the
        // network is tried.
        if (dialogue == Objectif)
            d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(QStringLiteral("5 000"));
        champ->setText(tape);
        // The whole queue is counted here, whatever the type of operation, and only after the page
        // has opened.
        const size_t file = Local::file().size();
        d->boutonAction()->click();
        // Both conditions are needed: the end of the gesture, and a text to read. The label is
        // tested first, before its text is asked for.
        QTRY_VERIFY(d->erreur() && !d->erreur()->text().isEmpty() && !d->gesteEnCours());
        QVERIFY2(d->erreur()->text().contains(refus), qPrintable(d->erreur()->text()));
        QVERIFY(d->isVisible());
        QCOMPARE(champ->text(), tape);
        QCOMPARE(Local::file().size(), file);
        // Tried again as it stands: refused again, still open.
        d->boutonAction()->click();
        // The first refusal may still be on show, so its text cannot tell when the second try
        // ends. The button enabled again shows that the dialog can be used once more.
        QTRY_VERIFY(!d->gesteEnCours() && d->boutonAction()->isEnabled());
        QVERIFY(d->isVisible());
        QCOMPARE(champ->text(), tape);
        d->reject();
        // Every case of the switch has filled the holder, so it can be opened. Rejecting the
        // dialog must be enough to end the task.
        attendre(std::move(*tache));
        QCOMPARE(Local::file().size(), file);
    }

private:
    // Held by pointer so that init and cleanup, not the test object, set its lifetime.
    std::unique_ptr<EnvironnementPages> m_env;
};

// Provides main() and the Qt application the widgets need. The .moc file is included below because
// a class with Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestRefusDialogues)
#include "tst_refus_dialogues.moc"
