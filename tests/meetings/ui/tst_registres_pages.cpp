// The group's registers offscreen against the local test server: the
// decisions register (record, replace, the register shared, offline with
// its copy, without one, a treasurer's view, a retried insert), the
// social-cases overview, and a member's savings goals on the member sheet
// (added, reached, abandoned, offline, a sync run that does not read them
// again); with screenshots.
#include "base/extrait.h"
#include "core/horsligne.h"
#include "meetings/ui/cas_sociaux_page.h"
#include "meetings/ui/decisions_page.h"
#include "organisations/ui/fiche_membre.h"
#include "organisations/ui/objectifs_membre.h"
#include "documents/partage.h"
#include "documents/ui/partage.h"
#include "pages/registre.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/attente.h"
#include "support/bureau_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QButtonGroup>
#include <QPointer>
#include <QTimer>
#include <QSignalSpy>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace tst_reg {

// The stored copy and the rows seeded on the server both use this id; if they differed, the
// server's rows would belong to another group than the page's.
const char *kOrg = "o-reg";

// A null role leaves mon_role out altogether. The tests that sign in as owner use this form, and
// the others name their role here as well as in connecter().
Json orgReg(const char *role = nullptr)
{
    Json o = {{"id", kOrg}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", "avec"}, {"nom", "AVEC"}}}};
    if (role)
        o["mon_role"] = role;
    return o;
}

// The date is fixed because the pages print it: 2026-02-01 is expected as 01/02/2026 in
// casSociaux(). A null member or null details leave their key out of the movement instead of
// storing a null.
Json mvt(const char *id, const char *membre, const char *type, double montant, const char *devise = "CDF",
    Json details = Json())
{
    Json m = {{"id", id}, {"organisation_id", kOrg}, {"type", type}, {"montant", montant}, {"devise_code", devise},
        {"date_mouvement", "2026-02-01"}};
    if (membre)
        m["membre_id"] = membre;
    if (!details.is_null())
        m["details"] = details;
    return m;
}

// The figures the tests expect come from here. Member m1 has 30000 - 10000 = 20000 CDF of savings.
// The solidarity fund holds 5000 - 2000 = 3000 CDF, the aid of 700 being cancelled. The one saving
// in USD belongs to m2 and brings in a second currency.
Json copieReg()
{
    // The position in this list matters: x2 is the sixth movement, and its details are set
    // afterwards through index 5. A movement inserted before it would shift the cancellation onto
    // another one.
    Json mv = Json::array(
        {mvt("e1", "m1", "epargne", 30000), mvt("r1", "m1", "retrait", 10000), mvt("s1", "m1", "solidarite", 5000),
            mvt("a1", nullptr, "depense", 2000, "CDF",
                {{"cas", "Décès"}, {"beneficiaire", "m1"}, {"sur_solidarite", 2000}}),
            mvt("a2", nullptr, "depense", 700, "CDF",
                {{"cas", "Maladie"}, {"note", "Ancien membre"}, {"sur_solidarite", 700}}),
            mvt("x2", nullptr, "annulation", 0, "CDF"), mvt("u1", "m2", "epargne", 20, "USD")});
    // The second aid was cancelled: out of the list and of the totals.
    mv[5]["details"] = {{"annule", "a2"}, {"auto", true}};
    // The three social cases cover three ways to show an amount: a whole number in CDF, a decimal
    // one in USD, and 0 without a currency, which is shown as decided case by case.
    return Json{{"m",
                    Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Aline Kahindo"}},
                        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Jean Mutombo"}}})},
        {"mv", mv},
        {"cfg",
            {{"cas_sociaux",
                {{"actif", true},
                    {"liste",
                        Json::array({Json{{"nom", "Décès"}, {"montant", 2500}, {"devise", "CDF"}},
                            Json{{"nom", "Naissance"}, {"montant", 7.5}, {"devise", "USD"}},
                            Json{{"nom", "Maladie"}, {"montant", 0}}})}}}}},
        {"equipe", Json::array()}, {"mods", Json::array({"reunions", "epargne", "solidarite"})}};
}

// Searches all the descendants, hidden labels included, so a text found here exists in the page
// but is not proved to be visible.
QStringList textes(QWidget *w, const QString &nom)
{
    QStringList t;
    for (QLabel *l : w->findChildren<QLabel *>(nom))
        t << l->text();
    return t;
}

// Answers the decision dialog with these values.
void repondreDecision(const QString &question, const QString &pour, const QString &contre, bool capture = false)
{
    // The handler is only registered here and runs when the dialog appears, so this must be called
    // before the dialog is opened. It captures by copy because the strings passed in may be gone
    // by then.
    dialogues_test::quand(QStringLiteral("DialogueDecision"), [=](QDialog *d) {
        d->findChild<QPlainTextEdit *>(QStringLiteral("question"))->setPlainText(question);
        d->findChild<QLineEdit *>(QStringLiteral("pour"))->setText(pour);
        d->findChild<QLineEdit *>(QStringLiteral("contre"))->setText(contre);
        // Taken before the click, since an accepted decision closes the dialog.
        if (capture) {
            pages::capturer(d, QStringLiteral("dialogue_decision"));
        }
        static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
    });
}

// A refused decision: the dialog stays open with what was typed and why
// (its refusal line, then its question, as read once it is said); then it is
// cancelled.
void refusDecision(
    DecisionsPage *page, const QString &question, const QString &pour, const QString &contre, QStringList &vu)
{
    // The texts seen come back through vu because the QTRY macros contain a bare return, which a
    // function returning a value would not compile.
    repondreDecision(question, pour, contre);
    // The task is kept and not awaited yet: it ends with the dialog, which has to stay open while
    // its contents are read.
    auto t = page->nouvelle();
    ui::DialogueSaisie *d = nullptr;
    // The condition is evaluated again until it holds, so the search for the dialog is part of it.
    // It also asks that no gesture be in progress, so the text is read once the attempt is over.
    QTRY_VERIFY((d = page->findChild<ui::DialogueSaisie *>(QStringLiteral("DialogueDecision"))) != nullptr
        && d->isVisible() && d->erreur() && !d->erreur()->text().isEmpty() && !d->gesteEnCours());
    vu = {d->erreur()->text(), d->findChild<QPlainTextEdit *>(QStringLiteral("question"))->toPlainText(),
        d->findChild<QLineEdit *>(QStringLiteral("pour"))->text()};
    // Cancelling is what lets the pending task finish; awaiting it with the dialog still open
    // would wait for an answer that nobody gives.
    d->reject();
    attendre(std::move(t));
}

// Each test seeds the stored copy with semerOrg() and, where the server counts, signs in through
// connecter() before opening the page. The stored copy feeds what works offline, while the rows
// read back from the server show what was really written.
class TestRegistresPages : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        // Drops the offline data, so a register kept by one test cannot pass for the copy of the
        // next.
        Local::effacerHorsLigne();
    }
    // Released in the reverse order of init(): the server stops while its environment still
    // exists.
    void cleanup()
    {
        m_serveur.reset();
        m_env.reset();
    }

    // Record, replace, share; then offline: the copy, and saving refused.
    void decisionsDeBoutEnBout()
    {
        // Stands in for the desktop: the path given to it further down is where the PDF gets
        // written, with no file dialog to answer.
        BureauInstalle bureau;
        QTemporaryDir dossier;
        const Json org = pages::semerOrg(orgReg("secretaire"), copieReg());
        // The account and its role must exist before the page opens, since the page reads the
        // register as soon as it loads.
        connecter("secretaire");
        auto *page = new DecisionsPage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(!page->enChargement());
        QVERIFY(textes(page, QStringLiteral("vide")).contains(QStringLiteral("Aucune décision enregistrée.")));

        repondreDecision(QStringLiteral("Achat d'une caisse"), QStringLiteral("5"), QStringLiteral("4"), true);
        // The handler registered on the line before fills in and confirms the dialog, so this wait
        // ends by itself.
        attendre(page->nouvelle());
        QTRY_COMPARE(page->liste().size(), size_t(1));
        // The dialog was given no number and no result. The row comes back with number 1, and with
        // 5 votes against 4 it is adopted.
        QCOMPARE(page->liste()[0]["numero"], Json(1));
        QCOMPARE(page->liste()[0]["resultat"], Json("adoptee"));
        QVERIFY(pages::messages(&f.nav).contains(QStringLiteral("Décision enregistrée.")));

        repondreDecision(QStringLiteral("Achat de deux caisses"), QStringLiteral("2"), QStringLiteral("7"));
        // Passing a decision opens the same dialog for its replacement. The old one stays in the
        // register, hence two rows afterwards and not one.
        attendre(page->nouvelle(page->liste()[0]));
        QTRY_COMPARE(page->liste().size(), size_t(2));
        // The newest decision comes first on the page, so index 0 is now the replacement and index
        // 1 the decision whose id it holds in remplace.
        QCOMPARE(page->liste()[0]["numero"], Json(2));
        QCOMPARE(page->liste()[0]["remplace"], page->liste()[1]["id"]);
        QVERIFY(
            textes(page, QStringLiteral("sousTitre"))[0].contains(QStringLiteral("Remplace une décision précédente")));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("decisions_1280x800")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("decisions")));

        // The register as a PDF, read back as text: rows 1 then 2.
        bureau->chemin = dossier.filePath(QStringLiteral("registre.pdf"));
        DocNuvra doc;
        // The handler writes into doc by reference. That holds because the sharing is awaited in
        // this same function, while doc is still alive.
        dialogues_test::quand(QStringLiteral("feuillePartage"), [&doc](QDialog *d) {
            auto *fe = static_cast<FeuillePartage *>(d);
            doc = fe->document();
            fe->option(recu::canal::pdf)->click();
            // Closing is put off to the next turn of the event loop, so the click on the PDF
            // option has returned before the sheet is closed. With d as the context, the call is
            // dropped if the dialog is already gone.
            QTimer::singleShot(0, d, [d] { d->reject(); });
        });
        attendre(page->partagerRegistre());
        // The file is waited for, because its writing may end after the sheet is closed.
        QTRY_VERIFY(QFile::exists(bureau->chemin));
        const QString texte = doc.texte();
        // The printed register runs from the oldest decision to the newest, the opposite of the
        // order on the page.
        QVERIFY(texte.indexOf(QStringLiteral("Achat d'une caisse"))
            < texte.indexOf(QStringLiteral("Achat de deux caisses")));
        QCOMPARE(doc.blocs[0].rangees[0][0], QStringLiteral("1"));

        // Offline: the stored copy, marked; saving says why it failed.
        m_serveur->suspendre();
        // The page is reloaded with the server suspended. The two decisions it read earlier must
        // come back from the copy.
        attendre(page->actualiser());
        QVERIFY(page->horsLigne());
        QCOMPARE(page->liste().size(), size_t(2));
        QVERIFY(textes(page, QStringLiteral("horsLigne"))
                    .contains(QStringLiteral("Hors connexion : dernière copie connue.")));
        QStringList vu;
        // Offline, a valid decision is refused too and is not queued for later. The dialog keeps
        // what was typed so that it can be tried again.
        refusDecision(page, QStringLiteral("Une autre"), QStringLiteral("1"), QStringLiteral("0"), vu);
        QCOMPARE(vu,
            (QStringList{
                QStringLiteral("Enregistrement impossible : Pas de connexion Internet pour le moment. Réessaie "
                               "quand le réseau est revenu. Il faut une connexion Internet."),
                QStringLiteral("Une autre"), QStringLiteral("1")}));
        // The rows of the test server can be read even while it is suspended, which shows that the
        // refused decision did not reach it.
        QCOMPARE(m_serveur->lignes("decisions").size(), size_t(2));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("decisions_hors_ligne")));
    }

    void decisionsRefusEtDroits()
    {
        const Json org = pages::semerOrg(orgReg("tresorier"), copieReg());
        connecter("tresorier");
        // The decision is put straight on the server because a treasurer has no button to record
        // one.
        m_serveur->semer("decisions",
            Json{{"id", "d1"}, {"organisation_id", kOrg}, {"numero", 1}, {"question", "Une"}, {"pour", 3},
                {"contre", 0}, {"abstention", 0}, {"resultat", "adoptee"}, {"date_decision", "2026-01-05"}});
        auto *page = new DecisionsPage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(!page->enChargement());
        QCOMPARE(page->liste().size(), size_t(1));
        // A treasurer can read the register and share it but is offered neither a new decision nor
        // a replacement, even with a row present that could be replaced.
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("nouvelleDecision")));
        QVERIFY(!page->findChild<QToolButton *>(QStringLiteral("remplacer")));
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("registre")));

        // First opening without network nor copy.
        m_serveur->suspendre();
        // Another group id is used on purpose: the first page has loaded the register of o-reg, so
        // that group may have a copy, while o-autre was never read.
        auto *autre = new DecisionsPage(pages::semerOrg(Json{{"id", "o-autre"}, {"nom", "Autre"}}, Json::object()));
        pages::Fenetre f2(nullptr, {1280, 800});
        f2.ouvrir(autre);
        QTRY_VERIFY(!autre->enChargement());
        // value(0) gives an empty string when no label is found, so a missing message fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(textes(autre, QStringLiteral("texteEchec")).value(0),
            QStringLiteral("Registre indisponible : Pas de connexion Internet pour le moment. Réessaie quand le réseau "
                           "est revenu."));
    }

    // A negative count or a short question: refused before any call.
    void decisionsRefuseesAvantAppel()
    {
        const Json org = pages::semerOrg(orgReg(), copieReg());
        connecter("proprietaire");
        auto *page = new DecisionsPage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(!page->enChargement());
        // Loading the page has already queried the decisions. The journal is emptied after that,
        // so any entry found at the end could come only from the refused attempts.
        m_serveur->viderJournal();
        QStringList vu;
        refusDecision(page, QStringLiteral("Achat"), QStringLiteral("-3"), QStringLiteral("1"), vu);
        QCOMPARE(vu,
            (QStringList{QStringLiteral("Les nombres de voix ne peuvent pas être négatifs."), QStringLiteral("Achat"),
                QStringLiteral("-3")}));
        // Without its spaces the question has two characters, which is too short. The dialog still
        // holds the text exactly as typed, spaces included.
        refusDecision(page, QStringLiteral("  ab "), QStringLiteral("3"), QStringLiteral("1"), vu);
        QCOMPARE(vu,
            (QStringList{QStringLiteral("Écris la question votée."), QStringLiteral("  ab "), QStringLiteral("3")}));
        QVERIFY(m_serveur->journal(QStringLiteral("/rest/v1/decisions")).isEmpty());
        QVERIFY(m_serveur->lignes("decisions").empty());
    }

    // A question of 500 characters without a space breaks inside its card,
    // which stays within the window; a row without a known result has no
    // empty place in its subtitle, and the dialog shows no "Résultat :"
    // while a count does not read.
    void decisionLongueEtSansResultat()
    {
        const Json org = pages::semerOrg(orgReg(), copieReg());
        connecter("proprietaire");
        const QString longue = QString(500, u'x');
        m_serveur->semer("decisions",
            Json{{"id", "d1"}, {"organisation_id", kOrg}, {"numero", 1}, {"question", u8(longue)}, {"pour", 3},
                {"contre", 0}, {"abstention", 0}, {"resultat", "adoptee"}, {"date_decision", "2026-01-05"}});
        // A second row whose result is null. Its subtitle has to end after the abstentions, with
        // no separator left hanging.
        m_serveur->semer("decisions",
            Json{{"id", "d2"}, {"organisation_id", kOrg}, {"numero", 2}, {"question", "Sans résultat"}, {"pour", 3},
                {"contre", 0}, {"abstention", 0}, {"resultat", nullptr}, {"date_decision", "2026-01-06"}});
        // A new page and window for each size, so the second layout inherits nothing from the
        // first.
        for (const QSize taille : {QSize(1280, 800), QSize(1920, 1080)}) {
            auto *page = new DecisionsPage(org);
            pages::Fenetre f(nullptr, taille);
            f.ouvrir(page);
            QTRY_VERIFY(!page->enChargement());
            QTRY_COMPARE(page->findChildren<ui::Carte *>(QStringLiteral("decision")).size(), qsizetype(2));
            const QString suffixe = QStringLiteral("_%1x%2").arg(taille.width()).arg(taille.height());
            QVERIFY2(pages::sansDefilementLateral(&f.nav), qPrintable(suffixe));
            for (const ui::Carte *k : page->findChildren<ui::Carte *>(QStringLiteral("decision"))) {
                QVERIFY2(k->width() <= taille.width(), qPrintable(suffixe));
                const QLabel *q = k->findChild<QLabel *>(QStringLiteral("question"));
                QVERIFY(q && q->width() <= k->width());
                // The long question must take more than one line, or it would be cut. Texts under
                // 100 characters, such as the second row's, are exempt because they may fit on
                // one.
                QVERIFY(q->height() > q->fontMetrics().lineSpacing() || q->text().size() < 100);
            }
            // The label does not hold the raw question but what extrait::secable() makes of it, so
            // the expected text goes through the same function.
            QVERIFY(textes(page, QStringLiteral("question")).contains(extrait::secable(longue)));
            QVERIFY(textes(page, QStringLiteral("sousTitre"))
                        .contains(QStringLiteral("06/01/2026 · pour 3, contre 0, abstention 0")));
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("decisions_question_longue") + suffixe));
        }

        // A page of its own for the dialog, since those of the loop went with their windows.
        auto *page = new DecisionsPage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(!page->enChargement());
        QStringList resultats;
        dialogues_test::quand(QStringLiteral("DialogueDecision"), [&resultats](QDialog *d) {
            d->findChild<QPlainTextEdit *>(QStringLiteral("question"))->setPlainText(QStringLiteral("Achat"));
            auto *resultat = d->findChild<QLabel *>(QStringLiteral("resultat"));
            // The same dialog goes from a count that does not read to one that does, so the result
            // line has to appear again as the text changes. The other counts are left as the
            // dialog set them.
            for (const char *pour : {"-3", "5"}) {
                d->findChild<QLineEdit *>(QStringLiteral("pour"))->setText(QString::fromLatin1(pour));
                resultats << (resultat->isVisible() ? resultat->text() : QStringLiteral("(caché)"));
            }
            // Puts the refused count back so that the screenshot shows the dialog without its
            // result line.
            d->findChild<QLineEdit *>(QStringLiteral("pour"))->setText(QStringLiteral("-3"));
            pages::capturer(d, QStringLiteral("dialogue_decision_sans_resultat"));
            d->reject();
        });
        attendre(page->nouvelle());
        QCOMPARE(resultats, (QStringList{QStringLiteral("(caché)"), QStringLiteral("Résultat : Adoptée")}));
    }

    // The answer lost after the server wrote: the retry makes no second row.
    void decisionReessayeeUneSeuleLigne()
    {
        const Json org = pages::semerOrg(orgReg(), copieReg());
        connecter("proprietaire");
        // The id is chosen by the caller, which lets a second attempt be recognised as the same
        // decision. The row carries no numero: the server gives it.
        const Json ligne = {{"id", "d-unique"}, {"organisation_id", kOrg}, {"question", "Achat"}, {"pour", 3},
            {"contre", 0}, {"abstention", 0}, {"majorite", "simple"}, {"resultat", "adoptee"},
            {"date_decision", "2026-03-05"}};
        // Both passes send the same row. With Doublons::Ignorer the second finds the id already
        // there and leaves the stored row as it is, so one row numbered 1 remains.
        for (int i = 0; i < 2; ++i)
            attendre(
                appli::db().table(QStringLiteral("decisions")).upsert(ligne, Requete::Doublons::Ignorer).executer());
        QCOMPARE(m_serveur->lignes("decisions").size(), size_t(1));
        QCOMPARE(m_serveur->lignes("decisions")[0]["numero"], Json(1));
    }

    // No one signs in here: the overview is computed from the seeded copy, and even the role
    // lecteur finds the button to the settings enabled.
    void casSociaux()
    {
        const Json org = pages::semerOrg(orgReg("lecteur"), copieReg());
        auto *page = new CasSociauxPage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(page->estCharge());
        const auto &v = page->vue();
        // One fund for each currency met in the data. USD appears with 0,00 because its one
        // movement is a saving, which does not feed the solidarity fund.
        QCOMPARE(v.fonds.size(), 2);
        QCOMPARE(v.fonds[0].valeur, QStringLiteral("3 000,00 CDF"));
        QCOMPARE(v.fonds[1].valeur, QStringLiteral("0,00 USD"));
        // Of the two aids in the copy only the one for Décès remains: the other was cancelled by
        // x2, and its 700 is missing from the total below as well.
        QCOMPARE(v.aides.size(), 1);
        QCOMPARE(v.aides[0].sousTitre, QStringLiteral("1. Aline Kahindo · 01/02/2026"));
        QCOMPARE(textes(page, QStringLiteral("totalAides")).value(0),
            QStringLiteral("Aides données depuis le début : 2 000,00 CDF"));
        // The amounts set for the cases are written as short as possible, "2500" and "7,5", unlike
        // the funds above, which have grouped thousands and two decimals.
        QCOMPARE(v.cas[0].second, QStringLiteral("2500 CDF"));
        QCOMPARE(v.cas[1].second, QStringLiteral("7,5 USD"));
        QCOMPARE(v.cas[2].second, QStringLiteral("au cas par cas"));
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("modifier"))->isEnabled());
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("cas_sociaux_1280x800")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("cas_sociaux")));

        // "Modifier" opens the settings page, and its closing reloads.
        QSignalSpy chargements(page, &PageOrg::affichee);
        page->findChild<QPushButton *>(QStringLiteral("modifier"))->click();
        QTRY_VERIFY(f.nav.courante() != page);
        f.nav.courante()->fermer();
        QTRY_VERIFY(chargements.count() >= 1);

        // A group whose copy is empty: each part of the page then has its own label saying there
        // is nothing, instead of a blank space.
        const Json vide = pages::semerOrg(Json{{"id", "o-vide"}, {"nom", "Vide"}}, Json::object());
        auto *p2 = new CasSociauxPage(vide);
        pages::Fenetre f2(nullptr, {1280, 800});
        f2.ouvrir(p2);
        QTRY_VERIFY(p2->estCharge());
        QVERIFY(p2->findChild<QLabel *>(QStringLiteral("aucunMouvement")));
        QVERIFY(p2->findChild<QLabel *>(QStringLiteral("aucuneAide")));
        QVERIFY(p2->findChild<QLabel *>(QStringLiteral("inactif")));
    }

    // On the member sheet: a goal added, reached; the sync run redraws the
    // savings without reading the goals again; offline the copy shows.
    void objectifsSurLaFiche()
    {
        const Json org = pages::semerOrg(orgReg("tresorier"), copieReg());
        connecter("tresorier");
        // The member also exists on the server, with the same id as in the stored copy, since the
        // goals are written and read there.
        m_serveur->semer(
            "membres", Json{{"id", "m1"}, {"organisation_id", kOrg}, {"numero", 1}, {"nom_complet", "Aline Kahindo"}});
        auto *page = new FicheMembre(org, QStringLiteral("m1"));
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(page->findChild<ObjectifsMembre *>());
        // The first reading of the goals is waited for here, so that it cannot arrive later and
        // disturb the count of readings compared further down.
        QTRY_VERIFY(!m_serveur->journal(QStringLiteral("/rest/v1/objectifs_epargne")).isEmpty());
        auto *section = page->findChild<ObjectifsMembre *>();
        // 30000 saved less 10000 withdrawn; the solidarity payment of 5000 is not part of the
        // savings.
        QCOMPARE(objectifs::epargneEn(section->epargne(), "CDF"), 20000.0);

        dialogues_test::quand(QStringLiteral("DialogueObjectif"), [](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("titre"))->setText(QStringLiteral("Frais scolaires"));
            // A target that does not read holds the dialog, said once: under
            // its field, not again at the dialog's foot.
            d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(QStringLiteral("quarante mille"));
            static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
            QVERIFY(d->isVisible());
            // The expected sentence is taken from the function that reads the target, so this
            // checks where the refusal is shown and not how it is worded.
            const QString refus =
                objectifs::lectureMontantVise(QStringLiteral("quarante mille"), QStringLiteral("CDF"));
            QVERIFY(!refus.isEmpty());
            QStringList dits;
            // Collects the names of all the visible labels that contain the refusal. One name
            // exactly means it is said under the field and nowhere else.
            for (const QLabel *l : d->findChildren<QLabel *>())
                if (l->isVisible() && l->text().contains(refus))
                    dits << l->objectName();
            QCOMPARE(dits, QStringList{QStringLiteral("raisonChamp")});
            pages::capturer(d, QStringLiteral("dialogue_objectif_refus"));
            d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(QStringLiteral("40 000"));
            // The USD saving in the copy belongs to m2, so the sheet of m1 offers CDF alone.
            QStringList puces;
            for (auto *b : d->findChild<QWidget *>(QStringLiteral("devises"))->findChildren<ui::Puce *>())
                puces << b->text();
            QCOMPARE(puces, QStringList{"CDF"});
            pages::capturer(d, QStringLiteral("dialogue_objectif"));
            static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        attendre(section->ajouter());
        QTRY_VERIFY(page->findChild<ui::Carte *>(QStringLiteral("objectif")));
        QCOMPARE(m_serveur->lignes("objectifs_epargne").size(), size_t(1));
        QCOMPARE(m_serveur->lignes("objectifs_epargne")[0]["statut"], Json("en_cours"));
        // 20000 saved out of a target of 40000 gives 0.5.
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("progression"))->property("avancement").toDouble(), 0.5);
        QCOMPARE(textes(page->findChild<ObjectifsMembre *>(), QStringLiteral("ligne")).value(0),
            QStringLiteral("20 000,00 sur 40 000,00 CDF"));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("objectifs_1280x800")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("objectifs")));

        // A sync run redraws the sheet: the goals are not read again.
        const int lectures = m_serveur->journal(QStringLiteral("/rest/v1/objectifs_epargne")).size();
        // The old section gone, not merely another address: a new one may
        // be allocated where the old one was.
        const QPointer<ObjectifsMembre> ancienne(section);
        // Rebuilds the sheet as a sync run would. The goals already read have to pass to the new
        // section, since the journal must show no further reading.
        page->recharger();
        QTRY_VERIFY(!ancienne && page->findChild<ObjectifsMembre *>());
        QCOMPARE(m_serveur->journal(QStringLiteral("/rest/v1/objectifs_epargne")).size(), lectures);
        QVERIFY(page->findChild<ui::Carte *>(QStringLiteral("objectif")));

        // The earlier pointer is dangling, as the old section was destroyed by the redraw, so it
        // must be looked up again before use.
        section = page->findChild<ObjectifsMembre *>();
        attendre(section->statut(m_serveur->lignes("objectifs_epargne")[0], QStringLiteral("atteint")));
        QCOMPARE(m_serveur->lignes("objectifs_epargne")[0]["statut"], Json("atteint"));
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("trophee")));
        // A reached goal shows its trophy and has no menu left, so its status cannot be changed
        // again from the sheet.
        QVERIFY(!page->findChild<ObjectifsMembre *>()->findChild<QToolButton *>(QStringLiteral("menu")));
    }

private:
    // Creates an account, signs it in and gives it its role on the server. The address and the row
    // ids are fixed, so it is meant to be called once per test, on the fresh server made by
    // init().
    void connecter(const char *role)
    {
        const QString uid = m_serveur->creerCompte(QStringLiteral("aline@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("aline@exemple.cd"), QStringLiteral("secret-123")));
        // An owner is known by the proprietaire_id of the group and gets no row in equipe_org. The
        // early return also keeps the group from being seeded twice. For other roles the group
        // belongs to "u-autre", and an active team row carries the role.
        if (QByteArray(role) == "proprietaire") {
            m_serveur->semer("organisations", Json{{"id", kOrg}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(uid)}});
            return;
        }
        m_serveur->semer("organisations", Json{{"id", kOrg}, {"nom", "AVEC Umoja"}, {"proprietaire_id", "u-autre"}});
        m_serveur->semer("equipe_org",
            Json{{"id", "eq1"}, {"organisation_id", kOrg}, {"user_id", u8(uid)}, {"role", role}, {"statut", "actif"}});
    }

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

} // namespace tst_reg

using tst_reg::TestRegistresPages;

// The moc file must be included after the class, because Q_OBJECT is used in a source file and not
// in a header.
NUVRA_TEST_MAIN(TestRegistresPages)
#include "tst_registres_pages.moc"
