// The schedule editor, the schedule change page, the renewal and the loan
// products pages, driven offscreen against the local test server: a new
// version saved and kept in the history, the server without the procedure,
// the editor's keys, and products added, disabled and sent by a sync run.
#include "base/horloge.h"
#include "base/montant.h"
#include "core/horsligne.h"
#include "credits/modifier_echeancier.h"
#include "credits/ui/editeur_echeancier.h"
#include "credits/ui/modifier_echeancier_page.h"
#include "credits/ui/produits_credit_page.h"
#include "credits/ui/renouvellement.h"
#include "engine/credits_etat.h"
#include "platform/db.h"
#include "platform/preferences_app.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/attente.h"
#include "support/dialogues_test.h"
#include "support/json_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Id shared by the device's copy, the loans and the rows seeded on the server; all of them must
// name the same organisation for a save to find its loan on both sides.
const QString kOrgEch = QStringLiteral("o-ech");

Json orgEch()
{
    return Json{{"id", u8(kOrgEch)}, {"nom", "Mutuelle Tujenge"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", "microfinance"}}}};
}

// A loan of 120 000 CDF granted 10 January 2026 in 12 monthly lines.
Json creditEch(const QString &mode = QStringLiteral("personnalise"), int n = 12)
{
    // Whole-number division: 12 lines give 10 000 each and 6 lines give 20 000. A count that does
    // not divide 120 000 would leave the lines short of the loan's capital.
    Json lignes = Json::array();
    const qint64 part = 120000 / n;
    // Line i + 1 falls i months after 10 February 2026, so 12 lines end on 10 January 2027 and 6
    // lines on 10 July 2026. In mode interets_seuls the capital is 0 on each line but the last,
    // which carries the whole 120 000. The interest of 2 400 is 2 % of the capital.
    for (int i = 0; i < n; ++i)
        lignes.push_back(Json{{"n", i + 1}, {"date", u8(QDate(2026, 2, 10).addMonths(i).toString(Qt::ISODate))},
            {"capital", mode == u"interets_seuls" ? (i + 1 == n ? 120000 : 0) : part}, {"interet", 2400}});
    // The due date is worked out as the last line's date is, with n - 1 months added, so the loan
    // and its schedule agree whatever n a test asks for.
    return Json{{"id", "c-ech"}, {"organisation_id", u8(kOrgEch)}, {"membre_id", "m1"}, {"devise_code", "CDF"},
        {"capital", 120000}, {"taux", 2}, {"periodicite", "mensuelle"}, {"date_octroi", "2026-01-10"},
        {"echeance", u8(QDate(2026, 2, 10).addMonths(n - 1).toString(Qt::ISODate))}, {"statut", "en_cours"},
        {"echeancier",
            {{"mode", u8(mode)}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"}, {"lignes", lignes}}}};
}

// The device's copy of the organisation: members, settings, team and loans. It holds no movements,
// so the loan starts with nothing repaid; tests that need payments add an "mv" list before seeding
// it.
Json snapshotEch(const Json &credit)
{
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Neema Bahati"}}});
    s["cfg"] = Json{{"taux_interet", 5}, {"echeanciers", true}};
    s["equipe"] = Json::array();
    s["credits"] = Json::array({credit});
    return s;
}

// Waits until the navigator's current page is of the named class, then tests again and returns
// null if the wait ran out, which is why the wait's own result is dropped. The match goes through
// inherits(), so a subclass is accepted too. Callers must check for null before using the page.
ui::Page *attendrePage(ui::Navigateur &nav, const char *classe)
{
    (void)QTest::qWaitFor(
        [&nav, classe] { return nav.courante() && nav.courante()->inherits(classe); }, NUVRA_ATTENTE_MS);
    return nav.courante() && nav.courante()->inherits(classe) ? nav.courante() : nullptr;
}

// A root page under the pages pushed by the tests (a root never closes).
class Racine : public ui::Page
{};

} // namespace

// Most tests follow one path: the device's copy is seeded with pages::semerOrg, an account is
// connected, the same loan is seeded on the server, the page is shown and its editor awaited, then
// enregistrer() is run to its end. What was sent is read from the server's journal and tables,
// what the user sees from pages::messages. The journal is emptied just before a save, so that an
// empty journal afterwards speaks of that save and not of the calls made while connecting or
// opening the page.
class TestEcheanciersPages : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test: a new environment and a new server, so queued operations, rows or a
    // removed procedure do not reach the next test.
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
    }
    void cleanup()
    {
        // The clock is put back here rather than at the end of the tests that fix it, because a
        // failed check leaves its test early while cleanup() still runs.
        Horloge::reel();
        // The server goes before the environment, the reverse of init().
        m_serveur.reset();
        m_env.reset();
    }

    // The page is pushed on a navigator here, not just shown, because the value it closes with is
    // part of what is checked.
    void changementEnregistreSurLeServeur()
    {
        const Json credit = creditEch();
        const Json org = pages::semerOrg(orgEch(), snapshotEch(credit));
        connecter();
        m_serveur->semer("credits", credit);
        pages::Fenetre fenetre(nullptr, {1280, 800});
        ui::Navigateur &nav = fenetre.nav;
        auto *p = new ModifierEcheancierPage(org, credit, 0);
        // Shared: a failed check leaves the page's wait behind this scope.
        auto resultat = std::make_shared<std::optional<QVariant>>();
        // The coroutine takes what it needs as parameters, not captures: the lambda object dies at
        // the end of this statement, while parameters live in the coroutine's frame until the page
        // closes. It runs at once up to the co_await, so the page is already pushed when the next
        // line is reached.
        [](ui::Navigateur &n, ui::Page *page, std::shared_ptr<std::optional<QVariant>> r) -> QCoro::Task<> {
            auto attente = n.pousser(page);
            *r = co_await std::move(attente);
        }(nav, p, resultat);
        // The editor is not assumed to exist right after the push; the checks below would
        // dereference a null pointer without this wait.
        QTRY_VERIFY(p->editeur());
        QCOMPARE(p->reglage().lignes.size(), 12);
        QCOMPARE(p->reglage().mode, QStringLiteral("personnalise"));
        QCOMPARE(p->editeur()->tableau()->rowCount(), 12);
        // Two different absences: the classic mode's button must not exist at all, while the fees
        // field exists but stays hidden.
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("mode_classique")));
        QVERIFY(!p->editeur()->champFrais()->isVisible());
        QVERIFY(pages::capturer(&nav, QStringLiteral("modifier_echeancier_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("modifier_echeancier_page")));

        // A reason too short is refused before anything is sent.
        p->findChild<QPlainTextEdit *>(QStringLiteral("motif"))->setPlainText(QStringLiteral("abcd"));
        // "abcd" has four characters, one below the minimum of five. The journal is emptied first,
        // so the check after the save proves that this refusal sent nothing.
        m_serveur->viderJournal();
        attendre(p->enregistrer());
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/modifier_echeancier")).isEmpty());
        QVERIFY(pages::messages(&nav).contains(QStringLiteral(
            "Écris la raison de la modification (au moins 5 caractères) : elle reste dans l'historique.")));

        p->findChild<QPlainTextEdit *>(QStringLiteral("motif"))->setPlainText(QStringLiteral("Récolte retardée"));
        // The nature picked here has to come back in version 2 below, which shows that the choice
        // travels with the save.
        p->findChild<QAbstractButton *>(QStringLiteral("nature_restructuration"))->click();
        // Version 1 (the grant's) and 2 kept, the loan's schedule replaced,
        // the page closed with true.
        attendre(p->enregistrer());
        // The result is filled by the coroutine once the page has closed, hence the wait. From
        // here on p is no longer used, since the closed page may be gone; the remaining checks go
        // through the server and the navigator.
        QTRY_VERIFY(*resultat);
        QCOMPARE((*resultat)->toBool(), true);
        // The test seeded no row in this table, so version 1 was written by the save itself, from
        // the schedule the loan had until then. The two rows are read oldest first.
        const Json versions = m_serveur->lignesOu("credit_echeanciers", "credit_id", "c-ech");
        QCOMPARE(versions.size(), size_t(2));
        QCOMPARE(json::texte(versions[0], "nature"), QStringLiteral("creation"));
        QCOMPARE(json::entier(versions[1], "version"), 2);
        QCOMPARE(json::texte(versions[1], "nature"), QStringLiteral("restructuration"));
        QCOMPARE(json::texte(versions[1], "motif"), QStringLiteral("Récolte retardée"));
        // The loan's own row must hold the new schedule too. The seeded schedule had no version
        // number, so the 2 read here comes from the save.
        const Json apres = m_serveur->lignesOu("credits", "id", "c-ech")[0];
        QCOMPARE(json::entier(apres["echeancier"], "version"), 2);
        QCOMPARE(json::texte(apres["echeancier"], "mode"), QStringLiteral("personnalise"));
        QVERIFY(pages::messages(&nav).contains(
            QStringLiteral("Échéancier enregistré (version 2). L'ancien reste dans l'historique.")));
    }

    // New days all to come for a loan late since February: the late
    // interest and penalties it owes would go. The question names them
    // before anything is sent; going back sends nothing and keeps the page
    // as it was, confirming sends the version.
    void fraisDeRetardDemandes()
    {
        // On 30 June 2026 the lines of 10 February to 10 June, five of them, are past and unpaid,
        // as the copy holds no repayment.
        Horloge::fixer(QDateTime(QDate(2026, 6, 30), QTime(10, 0)));
        Json credit = creditEch();
        // A penalty on the loan, so that the question has penalties to name beside the late
        // interest.
        credit["garantie"] = {{"penalite", 500}};
        const Json org = pages::semerOrg(orgEch(), snapshotEch(credit));
        connecter();
        m_serveur->semer("credits", credit);
        // Just the dates move, to 10 July 2026 for the first line and 10 June 2027 for the
        // twelfth. Capital and interest stay as they were, so what the new schedule removes comes
        // from lateness alone.
        QList<LigneEch> lignes = echeancier_credit::lignesOuUnique(credit, 0);
        for (int i = 0; i < lignes.size(); ++i)
            lignes[i].date = QDate(2026, 7, 10).addMonths(i);
        // The lines, the nature and the reason are given to the constructor, so the page is ready
        // to save without typing.
        ModifierEcheancierPage p(
            org, credit, 0, lignes, QStringLiteral("restructuration"), QStringLiteral("Récolte retardée"));
        pages::montrerAvecMessages(&p);
        QTRY_VERIFY(p.editeur());
        m_serveur->viderJournal();
        QString question;
        // The answer is prepared before the save because the dialog opens while attendre() is
        // still running the save; set afterwards, it would come too late. The text is kept in
        // question, declared outside, to be checked once the dialog is gone.
        dialogues_test::quand(QStringLiteral("dialogueFraisRetires"), [&question](QDialog *d) {
            // The sentence is found by its opening words among the dialog's labels. If none
            // matches, question stays empty and the check after the save fails, printing it.
            for (const QLabel *l : d->findChildren<QLabel *>())
                if (l->text().startsWith(QStringLiteral("Le nouvel échéancier retire")))
                    question = l->text();
            // Read as plain words: its amounts do not break across lines.
            question.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
            QVERIFY(pages::capturer(d, QStringLiteral("modifier_echeancier_frais_retires")));
            d->reject();
        });
        attendre(p.enregistrer());
        // The words around the amounts are checked, not the amounts themselves; the next test pins
        // exact figures.
        QVERIFY2(question.contains(QStringLiteral(" CDF d'intérêts de retard et "))
                && question.contains(QStringLiteral(" CDF de pénalités ne seront plus à payer.")),
            qPrintable(question));
        // After going back, nothing has been sent, the page is no longer busy, and the lines and
        // the reason are those it was opened with, so the same save can be tried again below.
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/modifier_echeancier")).isEmpty());
        QVERIFY(!p.enCours());
        QCOMPARE(p.reglage().lignes, lignes);
        QCOMPARE(p.motif(), QStringLiteral("Récolte retardée"));

        // The second save asks the question again, so it needs an answer of its own.
        dialogues_test::quand(QStringLiteral("dialogueFraisRetires"), [](QDialog *d) { d->accept(); });
        attendre(p.enregistrer());
        // The journal was not emptied between the two saves: one call in total means the first
        // sent none and the second sent exactly one.
        QCOMPARE(m_serveur->journal(QStringLiteral("/rpc/modifier_echeancier")).size(), 1);
        QCOMPARE(m_serveur->lignesOu("credit_echeanciers", "credit_id", "c-ech").size(), size_t(2));
    }

    // A loan without schedule of 15 000 at 10 % for its duration, 5 000
    // repaid, three months late, given three constant lines still to come:
    // the new lines carry none of its 1 500 of interest. The question names
    // that interest with the 3 000 of late interest and the 1 650 of
    // penalties before anything is sent.
    void interetDuCreditDemande()
    {
        // By 15 May 2025 the loan, due on 1 March, is in its third month of lateness.
        Horloge::fixer(QDateTime(QDate(2025, 5, 15), QTime(10, 0)));
        // The expected figures fit these terms: 1 500 is 10 % of 15 000; 1 650 is three times the
        // penalty of 550; 3 000 is three times 10 % of the 10 000 left after the repayment.
        const Json credit{{"id", "c-cl"}, {"organisation_id", u8(kOrgEch)}, {"membre_id", "m1"}, {"devise_code", "CDF"},
            {"capital", 15000}, {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", "2025-01-01"},
            {"echeance", "2025-03-01"}, {"statut", "en_cours"}, {"garantie", {{"taux_retard", 10}, {"penalite", 550}}}};
        Json snap = snapshotEch(credit);
        // The repayment is put in the device's copy alone; the server is given the loan without
        // it.
        snap["mv"] = Json::array({Json{{"id", "r1"}, {"organisation_id", u8(kOrgEch)}, {"credit_id", "c-cl"},
            {"membre_id", "m1"}, {"type", "remboursement_capital"}, {"montant", 5000}, {"devise_code", "CDF"},
            {"date_mouvement", "2025-02-10"}}});
        const Json org = pages::semerOrg(orgEch(), snap);
        connecter();
        m_serveur->semer("credits", credit);
        // Three lines of 5 000 on 15 June, July and August 2025, all after the fixed day. They
        // carry the full 15 000 of capital and no interest, which is what makes the loan's own 1
        // 500 disappear.
        QList<LigneEch> lignes;
        for (int i = 0; i < 3; ++i)
            lignes << LigneEch{.n = i + 1, .date = QDate(2025, 6, 15).addMonths(i), .capital = 5000, .interet = 0};
        ModifierEcheancierPage p(
            org, credit, 0, lignes, QStringLiteral("restructuration"), QStringLiteral("Difficulté passagère"));
        pages::montrerAvecMessages(&p, {1280, 800});
        QTRY_VERIFY(p.editeur());
        m_serveur->viderJournal();
        QStringList textes;
        // Each label's text is collected, so that a failed check below can print the whole dialog.
        dialogues_test::quand(QStringLiteral("dialogueFraisRetires"), [&](QDialog *d) {
            for (const QLabel *l : d->findChildren<QLabel *>())
                textes << l->text();
            // The page is resized while the dialog is open over it, and the dialog is captured at
            // each size under its own suffix.
            pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
                p.resize(taille);
                QVERIFY(pages::capturer(d, QStringLiteral("modifier_echeancier_interet_retire") + suffixe));
            });
            d->reject();
        });
        attendre(p.enregistrer());
        // The title must be the whole text of a label. The sentence checked next is rebuilt with
        // modifier_ech::questionFraisRetires, so this test pins the amounts 3 000, 1 650 and 1 500
        // rather than the wording.
        QVERIFY2(textes.contains(QStringLiteral("Sommes dues retirées")), qPrintable(textes.join(u'|')));
        // Its amounts never break across lines.
        QVERIFY2(textes.contains(Montant::insecable(
                     modifier_ech::questionFraisRetires({3000, 1650, 1500, 0}, QStringLiteral("CDF"), 0))),
            qPrintable(textes.join(u'|')));
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/modifier_echeancier")).isEmpty());
        QVERIFY(!p.enCours());
    }

    // A loan of 10 000,00 CDF that has paid 1 800,00 of interest, given
    // new declining lines of 1 514,85 of interest: saved, it would owe
    // 285,15 more than its schedule leaves, counted on no line. The page
    // says both figures and keeps what was typed; nothing is sent.
    void interetsDejaPayesGardes()
    {
        const Json credit{{"id", "c-ip"}, {"organisation_id", u8(kOrgEch)}, {"membre_id", "m1"}, {"devise_code", "CDF"},
            {"capital", 10000}, {"taux", 6}, {"periodicite", "mensuelle"}, {"date_octroi", "2026-01-10"},
            {"echeance", "2026-07-10"}, {"statut", "en_cours"},
            {"echeancier",
                {{"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"},
                    {"lignes", Json::array()}}}};
        // Five lines of 1 666,67 make 8 333,35; the last one of 1 666,65 brings the total to
        // exactly 10 000,00. Each line's interest of 600 is 6 % of the capital.
        Json lignesAvant = Json::array();
        for (int i = 0; i < 6; ++i)
            lignesAvant.push_back(
                Json{{"n", i + 1}, {"date", u8(QDate(2026, 2, 10).addMonths(i).toString(Qt::ISODate))},
                    {"capital", i < 5 ? 1666.67 : 1666.65}, {"interet", 600}});
        Json c = credit;
        c["echeancier"]["lignes"] = lignesAvant;
        Json snap = snapshotEch(c);
        snap["mv"] = Json::array();
        // Three payments of 600 on the dates of the first three lines make the 1 800,00 already
        // paid.
        for (int i = 0; i < 3; ++i)
            snap["mv"].push_back(Json{{"id", u8(QStringLiteral("i%1").arg(i))}, {"organisation_id", u8(kOrgEch)},
                {"credit_id", "c-ip"}, {"membre_id", "m1"}, {"type", "remboursement_interet"}, {"montant", 600},
                {"devise_code", "CDF"}, {"date_mouvement", u8(QDate(2026, 2, 10).addMonths(i).toString(Qt::ISODate))}});
        const Json org = pages::semerOrg(orgEch(), snap);
        connecter();
        m_serveur->semer("credits", c);
        // In hundredths, as the page is opened with 2 decimals: 50 000 + 40 000 + 35 000 + 26 485
        // = 151 485, that is 1 514,85. With four capitals of 250 000 the new lines still repay 10
        // 000,00, so interest is what falls short.
        const QList<qint64> interets{50000, 40000, 35000, 26485};
        QList<LigneEch> lignes;
        for (int i = 0; i < interets.size(); ++i)
            lignes << LigneEch{
                .n = i + 1, .date = QDate(2026, 5, 10).addMonths(i), .capital = 250000, .interet = interets[i]};
        ModifierEcheancierPage p(
            org, c, 2, lignes, QStringLiteral("restructuration"), QStringLiteral("Difficulté passagère"));
        pages::montrerAvecMessages(&p, {1280, 800});
        QTRY_VERIFY(p.editeur());
        m_serveur->viderJournal();
        attendre(p.enregistrer());
        const QString phrase = QStringLiteral(
            "Intérêts déjà payés : 1 800,00 CDF ; le nouvel échéancier n'en compte que 1 514,85 CDF. Choisis un "
            "échéancier qui en compte au moins autant.");
        // The sentence is accepted with ordinary or non-breaking spaces in its amounts, and the
        // messages shown are printed if neither form is found.
        QTRY_VERIFY2(pages::messages(&p).contains(phrase) || pages::messages(&p).contains(Montant::insecable(phrase)),
            qPrintable(pages::messages(&p).join(u'|')));
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/modifier_echeancier")).isEmpty());
        // The refusal must leave the page usable: not busy, the lines and the reason kept, the
        // save button enabled for another try.
        QVERIFY(!p.enCours());
        QCOMPARE(p.reglage().lignes, lignes);
        QCOMPARE(p.motif(), QStringLiteral("Difficulté passagère"));
        QVERIFY(p.findChild<QPushButton *>(QStringLiteral("enregistrer"))->isEnabled());
    }

    void serveurSansProcedure()
    {
        const Json credit = creditEch();
        const Json org = pages::semerOrg(orgEch(), snapshotEch(credit));
        connecter();
        m_serveur->semer("credits", credit);
        // The procedure is removed from this test's own server, which cleanup() destroys, so the
        // other tests still have it.
        m_serveur->retirerProcedure(QStringLiteral("modifier_echeancier"));
        ModifierEcheancierPage p(org, credit, 0);
        pages::montrerAvecMessages(&p);
        QTRY_VERIFY(p.editeur());
        p.findChild<QPlainTextEdit *>(QStringLiteral("motif"))->setPlainText(QStringLiteral("Récolte retardée"));
        attendre(p.enregistrer());
        QTRY_VERIFY(pages::messages(&p).contains(QStringLiteral(
            "Le serveur n'a pas encore les échéanciers : exécute d'abord le script SQL v0.22 dans Supabase.")));
        QVERIFY(!p.enCours());
        // The reason is checked twice, in the page's state here and in the visible field below,
        // because a redraw could lose one and keep the other.
        QCOMPARE(p.motif(), QStringLiteral("Récolte retardée"));
        QCOMPARE(p.reglage().lignes.size(), 12);
        QCOMPARE(
            p.findChild<QPlainTextEdit *>(QStringLiteral("motif"))->toPlainText(), QStringLiteral("Récolte retardée"));
        // The button has to be usable again so that the save can be repeated once the script has
        // been run.
        QVERIFY(p.findChild<QPushButton *>(QStringLiteral("enregistrer"))->isEnabled());
    }

    void refusHorsEquipe()
    {
        // The loan of an organisation the caller is not of: the server refuses.
        const Json credit = creditEch();
        const Json org = pages::semerOrg(orgEch(), snapshotEch(credit));
        // The test's connecter() is not used here because it would make the caller the
        // organisation's owner. This account is connected instead, and the organisation is seeded
        // under another owner's id.
        m_serveur->creerCompte(QStringLiteral("autre@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("autre@exemple.cd"), QStringLiteral("secret-123")));
        m_serveur->semer("organisations",
            Json{{"id", u8(kOrgEch)}, {"nom", "Mutuelle Tujenge"}, {"proprietaire_id", "u-proprietaire"}});
        m_serveur->semer("credits", credit);
        ModifierEcheancierPage p(org, credit, 0);
        pages::montrerAvecMessages(&p);
        QTRY_VERIFY(p.editeur());
        p.findChild<QPlainTextEdit *>(QStringLiteral("motif"))->setPlainText(QStringLiteral("Accord du comité"));
        attendre(p.enregistrer());
        // The whole table is looked at: the refused call must not even have kept version 1, the
        // grant's schedule.
        QVERIFY(m_serveur->lignes("credit_echeanciers").empty());
        QVERIFY(!p.enCours());
        // Some message must appear; its wording is left open.
        QTRY_VERIFY(!pages::messages(&p).isEmpty());
    }

    void clavierDeLEditeur()
    {
        // The editor works on this object in place: the checks below read r after each key press.
        // It is declared before the editor so that it outlives it.
        ReglageEch r;
        r.mode = QStringLiteral("personnalise");
        r.methode = QStringLiteral("aucun");
        r.n = 4;
        r.premiere = QDate(2026, 2, 10);
        editeur_ech::Hote h;
        h.capital = 100000;
        h.decimales = 0;
        h.devise = QStringLiteral("CDF");
        h.octroi = QDate(2026, 1, 10);
        int changements = 0;
        // The callback counts the changes the editor reports, checked after the keys.
        EditeurEcheancier e(r, h, [&changements] { ++changements; });
        pages::montrer(&e, {1100, 900});
        QTableWidget *t = e.tableau();
        // r was given no lines, just n = 4; the editor has made them from it.
        QCOMPARE(t->rowCount(), 4);
        // The alignment also holds a vertical part, so the right-hand bit is masked out before
        // comparing. Column 2 is the capital.
        QCOMPARE(t->item(0, 2)->textAlignment() & Qt::AlignRight, int(Qt::AlignRight));

        // Enter on a capital opens its dialog; the amount typed is the line's.
        dialogues_test::quand(QStringLiteral("dialogueMontant"), [](QDialog *d) {
            d->findChild<QLineEdit *>()->setText(QStringLiteral("40 000"));
            d->accept();
        });
        // The key goes to the table's current cell, so both the focus and the cell must be set
        // before Enter is sent. Row 0, column 2 is the first line's capital.
        t->setFocus();
        t->setCurrentCell(0, 2);
        QTest::keyClick(t, Qt::Key_Return);
        QTRY_COMPARE(r.lignes[0].capital, 40000);
        // A line typed by hand must leave the setting marked as modified.
        QVERIFY(r.modifie);
        // The long press's shortcut spreads the rest over the next lines.
        QTest::keyClick(t, Qt::Key_R, Qt::ControlModifier);
        // 100 000 - 40 000 leaves 60 000, spread over the three following lines as 20 000 each;
        // the line that was typed keeps its 40 000.
        QTRY_COMPARE(r.lignes[3].capital, 20000);
        QCOMPARE(r.lignes[1].capital, 20000);
        QTRY_COMPARE(t->item(1, 2)->text(), QStringLiteral("20 000"));
        // Arrows move between cells.
        QTest::keyClick(t, Qt::Key_Down);
        QCOMPARE(t->currentRow(), 1);
        // At least two reports, one for the amount and one for the spreading; more are accepted.
        QVERIFY(changements >= 2);

        // The fees field keeps its focus and text while the lines follow.
        r.mode = QStringLiteral("constant");
        editeur_ech::changer(r);
        // The host is copied and differs in avecFrais alone, so the loan's capital, currency and
        // grant date stay the same.
        editeur_ech::Hote avecFrais = h;
        avecFrais.avecFrais = true;
        e.definirHote(avecFrais);
        QTRY_VERIFY(e.champFrais()->isVisible());
        e.champFrais()->setFocus();
        // The amount is typed in two parts with the event loop run in between, so that any redraw
        // of the lines happens in the middle of the typing. If the field were rebuilt or lost its
        // focus then, the last "0" would be lost and the fee would not be 5 000.
        QTest::keyClicks(e.champFrais(), QStringLiteral("5 00"));
        QTest::qWait(20);
        QTest::keyClicks(e.champFrais(), QStringLiteral("0"));
        QTest::qWait(20);
        // The window's focus widget is compared, which does not need the window to be the active
        // one, as hasFocus() would.
        QCOMPARE(e.window()->focusWidget(), static_cast<QWidget *>(e.champFrais()));
        QCOMPARE(e.champFrais()->text(), QStringLiteral("5 000"));
        QCOMPARE(r.frais, 5000);
        QTRY_VERIFY(e.findChild<QPushButton *>(QStringLiteral("fraisQuand_premiere")));
        QVERIFY(pages::capturer(&e, QStringLiteral("editeur_echeancier")));
    }

    void renouvellement()
    {
        // Six interest-only lines, 10 February to 10 July 2026, with the whole 120 000 on the
        // last.
        const Json credit = creditEch(QStringLiteral("interets_seuls"), 6);
        const Json org = pages::semerOrg(orgEch(), snapshotEch(credit));
        connecter();
        ui::Navigateur nav;
        auto *racine = new Racine;
        nav.definirRacine(racine);
        pages::montrer(&nav);
        // The loan's state is computed for a given moment, 1 March 2026, with no movement, so the
        // clock does not need to be fixed.
        const EtatCredit etat =
            credits::etatCredit(Json(credit), Lignes(), 0, QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
        // Thirty presses of Up stop at the maximum of 24, where the plus button is disabled; 21
        // clicks on minus then give 24 - 21 = 3 periods.
        dialogues_test::quand(QStringLiteral("dialogueRenouveler"), [](QDialog *d) {
            for (int i = 0; i < 30; ++i)
                QTest::keyClick(d, Qt::Key_Up);
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("periodes"))->text(), QStringLiteral("24"));
            QVERIFY(!d->findChild<QToolButton *>(QStringLiteral("periodes_plus"))->isEnabled());
            for (int i = 0; i < 21; ++i)
                d->findChild<QToolButton *>(QStringLiteral("periodes_moins"))->click();
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("periodes"))->text(), QStringLiteral("3"));
            d->accept();
        });
        auto fait = std::make_shared<std::optional<bool>>();
        // The organisation and the state are taken by value, so the coroutine keeps its own copies
        // while it waits for the page to close.
        [](QWidget *w, Json o, EtatCredit e, std::shared_ptr<std::optional<bool>> f) -> QCoro::Task<> {
            auto r = renouveler(w, o, e);
            *f = co_await std::move(r);
        }(racine, org, etat, fait);
        // The cast of a null page is null, so the check below covers both a page that never came
        // and one of another class.
        auto *p = qobject_cast<ModifierEcheancierPage *>(attendrePage(nav, "ModifierEcheancierPage"));
        QVERIFY(p);
        QCOMPARE(p->nature(), QStringLiteral("renouvellement"));
        QCOMPARE(p->motif(), QStringLiteral("Renouvellement de 3 période(s) accepté par le débiteur"));
        const QList<LigneEch> &l = p->reglage().lignes;
        QCOMPARE(l.size(), 9);
        QCOMPARE(l[5].capital, 0);
        QCOMPARE(l[8].capital, 120000);
        QCOMPARE(l[8].date, QDate(2026, 10, 10));
        QTRY_VERIFY(p->editeur());
        QCOMPARE(p->findChild<QPlainTextEdit *>(QStringLiteral("motif"))->toPlainText(), p->motif());
        // Left without saving: nothing recorded, the detail not reloaded.
        p->fermer();
        QTRY_VERIFY(*fait);
        // The first star reaches the shared optional and the second its value; the wait above made
        // sure there is one.
        QCOMPARE(**fait, false);
    }

    void produits()
    {
        Json snap = snapshotEch(creditEch());
        const Json org = pages::semerOrg(orgEch(), snap);
        // The server gets the same settings as the device, so the last checks can tell that the
        // sync kept the ones the page does not edit.
        connecter(snap["cfg"]);
        ui::Navigateur nav;
        pages::zoneMessages(&nav);
        auto *page = new ProduitsCreditPage(org);
        nav.definirRacine(page);
        pages::montrer(&nav, {1280, 800});
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("aucunProduit")));

        // Adds one product from the list page and returns when the list is the current page again.
        // A failed check inside leaves just this lambda, not the test, but the failure is
        // recorded. The empty-form refusal and the captures are done for the first product alone.
        const auto ajouter = [&](const QString &nom, const QString &taux, bool premier) {
            page->editer(std::nullopt);
            auto *f = qobject_cast<ProduitForm *>(attendrePage(nav, "ProduitForm"));
            QVERIFY(f);
            QCOMPARE(f->etat().mode, QStringLiteral("degressif"));
            QCOMPARE(f->etat().devise, QStringLiteral("CDF"));
            QVERIFY(f->findChild<QAbstractButton *>(QStringLiteral("mode_interets_seuls")));
            if (premier) {
                // Enter in an empty form: its first refusal, the form stays.
                QTest::keyClick(f->findChild<QLineEdit *>(QStringLiteral("nom")), Qt::Key_Return);
                QTRY_VERIFY(pages::messages(&nav).contains(
                    QStringLiteral("Donne un nom au produit (ex. « Crédit scolaire »).")));
                QVERIFY(pages::capturer(&nav, QStringLiteral("produit_form")));
                QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("produit_form")));
            }
            auto *champNom = f->findChild<QLineEdit *>(QStringLiteral("nom"));
            champNom->setFocus();
            champNom->setText(nom); // typed (keyClicks takes ASCII only)
            // setText() does not emit textEdited, the signal that tells typing from a change made
            // by code, so it is sent by hand.
            emit champNom->textEdited(nom);
            auto *champTaux = f->findChild<QLineEdit *>(QStringLiteral("taux"));
            champTaux->setFocus();
            QTest::keyClicks(champTaux, taux);
            QTest::keyClick(champTaux, Qt::Key_Return);
            // Enter in the rate field saves; the form closing back to the list is the sign that
            // the save was accepted.
            QTRY_COMPARE(nav.courante(), static_cast<ui::Page *>(page));
        };
        ajouter(QStringLiteral("Crédit scolaire"), QStringLiteral("5"), true);
        ajouter(QStringLiteral("Commerce"), QStringLiteral("2,5"), false);
        QTRY_COMPARE(page->produits().size(), size_t(2));
        attendre(page->basculer(0));
        QTRY_VERIFY(pages::messages(&nav).contains(QStringLiteral("Produit enregistré.")));

        // Each save built on the one before, still queued.
        const Json cfg = pages::derniereOp()["cfg"];
        // The last operation holds both products, the first one disabled, and the untouched rate
        // of 5: each save has to carry the whole settings, not just its own change.
        QCOMPARE(cfg["produits_credit"].size(), size_t(2));
        QCOMPARE(cfg["produits_credit"][0]["actif"], Json(false));
        QCOMPARE(json::texte(cfg["produits_credit"][1], "nom"), QStringLiteral("Commerce"));
        QCOMPARE(cfg["taux_interet"], Json(5));
        // The list is redrawn after a save, hence the wait. The heading read next is the first one
        // found, that of the disabled product.
        QTRY_COMPARE(page->findChildren<QWidget *>(QStringLiteral("produit")).size(), 2);
        QVERIFY(
            page->findChild<QLabel *>(QStringLiteral("titreProduit"))->text().endsWith(QStringLiteral(" (désactivé)")));
        QVERIFY(pages::capturer(&nav, QStringLiteral("produits_credit_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("produits_credit_page")));

        // The sync run sends them; the other settings stay. A run started
        // by a save may still be under way: a call meanwhile returns at
        // once, so the test's own run waits for it to end.
        QTRY_VERIFY(!Local::synchroEnCours());
        attendre(Local::synchroniser());
        const Json surServeur = m_serveur->lignesOu("organisations", "id", u8(kOrgEch))[0]["config"];
        QCOMPARE(surServeur["produits_credit"].size(), size_t(2));
        QCOMPARE(surServeur["produits_credit"][0]["actif"], Json(false));
        // "Commerce" was never switched off or on, so it carries no "actif" key; the other product
        // got one when it was toggled.
        QVERIFY(!surServeur["produits_credit"][1].contains("actif"));
        QCOMPARE(surServeur["taux_interet"], Json(5));
        QCOMPARE(surServeur["echeanciers"], Json(true));
    }

private:
    // Creates the account, connects the device with it and seeds the organisation with that
    // account as owner, which is what sets these tests apart from refusHorsEquipe(). init() must
    // have installed the server first.
    QString connecter(const Json &cfg = Json::object())
    {
        const QString uid = m_serveur->creerCompte(QStringLiteral("neema@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("neema@exemple.cd"), QStringLiteral("secret-123")));
        m_serveur->semer("organisations",
            Json{{"id", u8(kOrgEch)}, {"nom", "Mutuelle Tujenge"}, {"proprietaire_id", u8(uid)},
                {"devise_reference", "CDF"}, {"config", cfg}});
        return uid;
    }

    // Declared in this order so that the server is also destroyed first if the object goes away
    // without cleanup(), as members are destroyed in reverse.
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

// The moc output is included after this line because a class with Q_OBJECT declared in a .cpp file
// needs its generated code in the same file.
NUVRA_TEST_MAIN(TestEcheanciersPages)
#include "tst_echeanciers_pages.moc"
