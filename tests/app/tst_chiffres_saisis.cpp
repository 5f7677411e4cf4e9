// Figures typed as a person would, field by field, each through the form
// or dialog that saves it: the value saved, or the sentence that keeps the
// form open with the text as typed. A line of the schedule editor, an
// auction bid in a currency without decimals (RWF) and in one with two
// (CDF), a repayment, a member's savings in the meeting, the lines of a
// manual entry. No text is rounded, read as another value, or dropped
// without a word.
#include "base/horloge.h"
#include "base/montant.h"
#include "cash/ui/ecriture_manuelle_page.h"
#include "core/horsligne.h"
#include "credits/ui/credit_detail.h"
#include "credits/ui/editeur_echeancier.h"
#include "meetings/reunion_scenario.h"
#include "meetings/ui/controle_fin_reunion.h"
#include "meetings/ui/reunion_page.h"
#include "pages/registre.h"
#include "platform/preferences_app.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/dialogues.h"
#include "support/attente.h"
#include "support/connexion_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "tontines/ui/tontine_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QApplication>
#include <QtTest>

namespace chiffres_saisis {

// One id for the group, its cash box, its cycle, its loan and the owner signed in by init(). A
// record under another id would belong to another group.
const char *const kOrgChiffres = "org-chiffres";

// The group opened by the auction, repayment and manual entry drivers. Its reference currency is
// CDF and the signed-in person is its owner; the meeting driver uses the group of scenario::
// instead.
Json orgChiffres()
{
    return Json{{"id", kOrgChiffres}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"pays_code", "CD"},
        {"mon_role", "proprietaire"}, {"types_organisation", {{"code", "avec"}, {"nom", "AVEC"}}}};
}

// What the device holds of the group. The ids m1 and m2 are used again as participants in
// cycleEncheres(), as the borrower in remboursement() and in the name of the radio button
// membre_m2, so they have to change together.
Json copieChiffres()
{
    return Json{{"m",
                    Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amina Bisimwa"}},
                        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Baraka Mugisho"}}})},
        {"mv", Json::array()}, {"equipe", Json::array()},
        {"mods", Json::array({"reunions", "epargne", "credit", "caisse", "tontine"})},
        {"caisses",
            Json::array({Json{{"id", "k1"}, {"organisation_id", kOrgChiffres}, {"type", "physique"}, {"nom", "Caisse"},
                {"devise_code", "CDF"}}})},
        {"modules", Json::array({"tontine"})}};
}

// A cycle of auctions in the given currency.
Json cycleEncheres(const QString &devise)
{
    // Only the currency varies. With mode_ordre at "enchere" a turn is given by bid, which is what
    // brings up the dialog that enchere() fills.
    return Json{{"id", "t1"}, {"organisation_id", kOrgChiffres}, {"nom", "Likelemba"}, {"montant", 1000},
        {"devise_code", u8(devise)}, {"frequence", "mensuelle"}, {"mode_ordre", "enchere"},
        {"participants", Json::array({"m1", "m2"})}, {"date_debut", "2026-01-31"}, {"statut", "active"}, {"frais", 0},
        {"cree_le", "2026-01-01T00:00:00Z"}};
}

// What a typed text gave: the sentence the form said (empty when none),
// and what was saved (none when nothing was).
struct Saisi
{
    // Both fields can be set at once: a driver that finds a value saved in spite of a refusal
    // reports the two, and chiffre() then fails because each row expects only one of them.
    QString refus;
    std::optional<QString> sauve;
};

// The dialog's field read by the kit, its sentence once shown.
QString refusDuChamp(QDialog *d, const char *nom)
{
    // Every step accepts null. A dialog already closed, a field not found and a field that the kit
    // does not read all give an empty sentence, so a caller may pass a QPointer that has been
    // cleared.
    auto *c = d ? d->findChild<QLineEdit *>(QString::fromLatin1(nom)) : nullptr;
    auto *lu = c ? ui::ChampLu::de(c) : nullptr;
    return lu ? lu->refus() : QString();
}

// After the dialog's action: true while it stays open with a sentence
// (under its field or in its own line), false once it closed.
bool tranche(const QPointer<ui::DialogueSaisie> &d, const char *nom)
{
    // dit reads d without testing it, so it may only run once the wait below has found the dialog
    // alive and visible; the order of the three conditions matters.
    const auto dit = [&] { return !refusDuChamp(d, nom).isEmpty() || (d->erreur() && !d->erreur()->text().isEmpty()); };
    (void)QTest::qWaitFor([&] { return !d || !d->isVisible() || dit(); }, NUVRA_ATTENTE_MS);
    // The result of the wait is dropped, so a dialog that neither closes nor speaks in time also
    // gives true. The caller then records an empty sentence and goes on to cancel the dialog.
    return d && d->isVisible();
}

} // namespace chiffres_saisis

using namespace chiffres_saisis;

// One driver for each form: it seeds what the form needs, opens it, puts the text in, uses its
// action and returns a Saisi. chiffre() picks the driver from the row's first column and compares
// both halves of the result. The drivers share only the environment and the server, which init()
// makes new for each row, so no row sees what another one saved.
class TestChiffresSaisis : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;
    // Declared after the environment, so it is also destroyed before it, the order that cleanup()
    // follows by hand.
    std::unique_ptr<ServeurInstalle> m_serveur;

    // A line's capital typed in the editor's dialog (CDF, 2 decimals).
    Saisi echeancier(const QString &texte)
    {
        // The result is read from r and not from the editor, which works on this very object. r is
        // therefore declared first and outlives the editor.
        ReglageEch r;
        r.mode = QStringLiteral("personnalise");
        r.methode = QStringLiteral("manuel");
        r.n = 4;
        r.premiere = QDate(2026, 2, 10);
        editeur_ech::Hote h;
        h.capital = 12000000;
        h.decimales = 2;
        h.devise = QStringLiteral("CDF");
        h.octroi = QDate(2026, 1, 10);
        EditeurEcheancier e(r, h, {});
        pages::montrer(&e, {1100, 900});
        // Read after the editor is built, since the test puts no line in r itself. Capitals are
        // whole numbers of hundredths here: 12 000,5 has to end up as 1200050, which nombre()
        // writes as 12 000,50.
        const qint64 avant = r.lignes.value(0).capital;
        Saisi saisi;
        bool vu = false;
        // Registered before activer(), because attendre() below does not return until the dialog
        // is done with. The handler writes to locals by reference, which holds only because it
        // runs during that wait.
        dialogues_test::quand(QStringLiteral("dialogueMontant"), [&](QDialog *d) {
            vu = true;
            auto *ds = qobject_cast<ui::DialogueSaisie *>(d);
            // An accepted text closes the dialog, which may delete it together with its field.
            // After the click, champ is therefore touched only while garde is still set.
            QPointer<ui::DialogueSaisie> garde(ds);
            auto *champ = ds->findChild<QLineEdit *>(QStringLiteral("chiffre"));
            champ->setText(texte);
            QTest::mouseClick(ds->boutonAction(), Qt::LeftButton);
            // Closed means accepted: refus stays empty and the value is read from r once activer()
            // has finished.
            if (!tranche(garde, "chiffre"))
                return;
            saisi.refus = refusDuChamp(garde, "chiffre");
            // A rewritten text is added to the sentence so that the comparison fails and shows it.
            // If 12,345 had become 12,35, the right refusal would still end with "(texte changé en
            // « 12,35 »)".
            if (garde && champ->text() != texte)
                saisi.refus += QStringLiteral(" (texte changé en « %1 »)").arg(champ->text());
            // The refused dialog is still open, and attendre(e.activer()) would wait on it.
            // Cancelling ends it without saving.
            if (garde)
                QTest::mouseClick(garde->boutonAnnuler(), Qt::LeftButton);
        });
        attendre(e.activer(0, 2));
        // Without this flag, a dialog that never opened would look like a text accepted without a
        // word.
        if (!vu)
            saisi.refus = QStringLiteral("dialogue jamais ouvert");
        // The capital is reported in two cases: nothing was refused, or the line changed although
        // a sentence was shown. The second fills both halves and fails the row. A dialog that
        // closed without saving reports the old capital, which fails too.
        if (r.lignes.value(0).capital != avant || saisi.refus.isEmpty())
            saisi.sauve = Montant(r.lignes.value(0).capital, QStringLiteral("CDF"), 2).nombre();
        return saisi;
    }

    // The bid typed in the auction dialog of a cycle in devise.
    Saisi enchere(const QString &devise, const QString &texte)
    {
        // The world's currencies as the server lists them: RWF has none.
        m_serveur->semer("devises", Json{{"code", "RWF"}, {"nom", "Franc rwandais"}, {"decimales", 0}});
        // Two decimals against none for RWF: the same text 1,5 is refused in one currency and
        // saved as 1,50 in the other.
        m_serveur->semer("devises", Json{{"code", "CDF"}, {"nom", "Franc congolais"}, {"decimales", 2}});
        // The cycle is seeded on the server and also handed to the page, from the same function,
        // so the two agree on the id and the currency.
        m_serveur->semer("tontines", cycleEncheres(devise));
        const Json org = pages::semerOrg(orgChiffres(), copieChiffres());
        ui::Navigateur nav;
        auto *p = pages::ouvrirRacine(nav, new TontinePage(org, cycleEncheres(devise)), {1280, 800});
        Saisi saisi;
        // The bid cannot be judged before the page knows how many decimals the currency has. The
        // wait is for the button; the currencies are then checked once, and their absence is
        // reported as a page never ready.
        if (!QTest::qWaitFor([p] { return p->findChild<QPushButton *>(QStringLiteral("designer")); }, NUVRA_ATTENTE_MS)
            || !p->devisesChargees()) {
            saisi.refus = QStringLiteral("page jamais prête");
            return saisi;
        }
        bool vu = false;
        dialogues_test::quand(QStringLiteral("dialogueEnchere"), [&](QDialog *d) {
            vu = true;
            auto *ds = qobject_cast<ui::DialogueSaisie *>(d);
            QPointer<ui::DialogueSaisie> garde(ds);
            // The member is chosen before the amount is sent, so that the sentence read afterwards
            // is about the amount and not about a missing choice.
            ds->findChild<QRadioButton *>(QStringLiteral("membre_m2"))->setChecked(true);
            auto *champ = ds->findChild<QLineEdit *>(QStringLiteral("enchere"));
            champ->setText(texte);
            QTest::mouseClick(ds->boutonAction(), Qt::LeftButton);
            if (!tranche(garde, "enchere"))
                return;
            // The sentence may stand under the field or in the dialog's own line. The field is
            // read first and the line serves only when the field says nothing.
            saisi.refus = refusDuChamp(garde, "enchere");
            if (saisi.refus.isEmpty() && garde && garde->erreur())
                saisi.refus = garde->erreur()->text();
            if (garde && champ->text() != texte)
                saisi.refus += QStringLiteral(" (texte changé en « %1 »)").arg(champ->text());
            if (garde)
                QTest::mouseClick(garde->boutonAnnuler(), Qt::LeftButton);
        });
        attendre(p->designer());
        if (!vu)
            saisi.refus = QStringLiteral("dialogue jamais ouvert");
        // The server's table is the proof, not the page: a bid counts as saved only if a turn was
        // written. It is read after a refusal too, so a turn written all the same would fail the
        // row.
        const Json tours = m_serveur->lignes("tontine_tours");
        // The bid is stored as a value in the currency and not in hundredths: 1.5 with two
        // decimals is written 1,50, and 1500 with none is written 1 500.
        if (!tours.empty())
            saisi.sauve =
                Montant::depuisValeur(tours[0]["enchere"].get<double>(), devise, devise == u"RWF" ? 0 : 2)->nombre();
        return saisi;
    }

    // A repayment of a loan without schedule (5 000 CDF, its capital paid
    // first), typed key by key: the split the dialog shows before Valider is
    // what it records; a refused text holds the action with its sentence.
    Saisi remboursement(const QString &texte)
    {
        // The dates are counted from the application's clock: granted 5 days ago and due in 25,
        // the loan is running and not late on whatever day the test runs.
        Json cible = pages::semerOrg(orgChiffres(),
            Json{{"m", copieChiffres()["m"]}, {"equipe", Json::array()}, {"cfg", Json::object()},
                {"cr",
                    Json::array({Json{{"id", "c1"}, {"organisation_id", kOrgChiffres}, {"membre_id", "m1"},
                        {"devise_code", "CDF"}, {"capital", 5000}, {"taux", 10}, {"periodicite", "mensuel"},
                        {"date_octroi", u8(Horloge::aujourdhui().addDays(-5).toString(Qt::ISODate))},
                        {"echeance", u8(Horloge::aujourdhui().addDays(25).toString(Qt::ISODate))},
                        {"statut", "en_cours"}}})}});
        // Names the loan to open among those of the copy. It has to match the id seeded just
        // above.
        cible["credit_id"] = "c1";
        pages::Fenetre f;
        // Built by name through the registry, as a page opened by its name would be. The
        // static_cast is unchecked, so this name must go on giving a CreditDetail.
        auto *detail = static_cast<CreditDetail *>(registre::creer(QStringLiteral("CreditDetail"), cible, "Crédit"));
        f.ouvrir(detail);
        Saisi saisi;
        // The loan is loaded after the page opens, and the repayment is started only once its
        // state is known.
        if (!QTest::qWaitFor([detail] { return detail->etat().has_value(); }, NUVRA_ATTENTE_MS)) {
            saisi.refus = QStringLiteral("détail jamais prêt");
            return saisi;
        }
        // The task is kept and not waited for yet, because the dialog it opens is filled from here
        // instead of from a handler. It is awaited at the end, after the dialog has been closed.
        auto t = detail->rembourser(false);
        QPointer<ui::DialogueSaisie> d;
        (void)QTest::qWaitFor(
            [&] {
                // The active modal widget may be absent or of another kind. The cast gives null in
                // both cases and the wait goes on.
                d = qobject_cast<ui::DialogueSaisie *>(QApplication::activeModalWidget());
                return d && d->isVisible();
            },
            NUVRA_ATTENTE_MS);
        if (!d) {
            saisi.refus = QStringLiteral("dialogue jamais ouvert");
            return saisi;
        }
        auto *champ = d->findChild<QLineEdit *>(QStringLiteral("montant"));
        // The field may open with an amount already in it, so it is emptied first. Real key
        // presses are used because QLineEdit emits textEdited for them and not for setText().
        champ->selectAll();
        QTest::keyClick(champ, Qt::Key_Backspace);
        QTest::keyClicks(champ, texte);
        // The dialog answers in one of two labels: resultat for a sentence, repartition for the
        // split. Either one visible with some text ends the wait.
        const auto *resultat = d->findChild<QLabel *>(QStringLiteral("resultat"));
        const auto *split = d->findChild<QLabel *>(QStringLiteral("repartition"));
        (void)QTest::qWaitFor(
            [&] {
                return (resultat && resultat->isVisible() && !resultat->text().isEmpty())
                    || (split && split->isVisible() && !split->text().isEmpty());
            },
            NUVRA_ATTENTE_MS);
        // The state of the button decides which label counts. Held, the sentence is the refusal;
        // free, the split is the result, with its no-break spaces (U+00A0 and U+202F) made plain
        // so that it compares with text typed in the rows.
        if (!d->boutonAction()->isEnabled())
            saisi.refus = resultat ? resultat->text() : QStringLiteral("action tenue sans phrase");
        else if (split)
            saisi.sauve = QString(split->text()).replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
        if (champ->text() != texte)
            saisi.refus += QStringLiteral(" (texte changé en « %1 »)").arg(champ->text());
        // Closed without validating: for this form sauve holds the split shown, and no repayment
        // is recorded. The task can end only once the dialog is gone, hence the order of these two
        // lines.
        d->reject();
        attendre(std::move(t));
        return saisi;
    }

    // A member's savings typed in the meeting (savings typed freely, the
    // first member's 1 000 beside them), then the meeting validated: the
    // savings movement queued, or the sentence under the field and nothing
    // queued.
    Saisi reunion(const QString &texte)
    {
        // The entry "parts" is taken out of the settings so that savings are typed as an amount,
        // in the field this driver looks for.
        Json copie = scenario::copie(3);
        Json cfg = scenario::cfg();
        cfg.erase("parts");
        copie["cfg"] = cfg;
        pages::Fenetre f(new ReunionPage(pages::semerOrg(scenario::org(), copie)), {1280, 800});
        auto *page = static_cast<ReunionPage *>(f.nav.courante());
        // Each member's card has a field of the same name, so the card is found first and the
        // field inside it. Null means that the card is not there yet, which the wait below relies
        // on.
        const auto champDe = [page](const char *membre) {
            auto *carte = page->findChild<QWidget *>(QStringLiteral("carteMembre_") + QLatin1String(membre));
            return carte ? carte->findChild<QLineEdit *>(QStringLiteral("epargne")) : nullptr;
        };
        Saisi saisi;
        // Waits for every card and not just the second member's, so that the page is no longer
        // being filled while keys are sent to it.
        if (!QTest::qWaitFor([&] { return champDe("m2") && page->cartesCompletes(); }, NUVRA_ATTENTE_MS)) {
            saisi.refus = QStringLiteral("réunion jamais prête");
            return saisi;
        }
        // A good figure for the first member gives the meeting something to save. If the second
        // member's text were dropped in silence, the meeting would go through and the row would
        // fail on the missing sentence.
        QTest::keyClicks(champDe("m1"), QStringLiteral("1000"));
        QLineEdit *champ = champDe("m2");
        champ->setFocus();
        QTest::keyClicks(champ, texte);
        // Left for the next field, as a treasurer goes on, then validated.
        QTest::keyClick(champ, Qt::Key_Tab);
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("boutonValider")), Qt::LeftButton);
        // Looked up afresh at each call, since validating replaces the current page. Null means
        // that the meeting page is still in front.
        const auto controle = [&f] { return qobject_cast<ControleFinReunion *>(f.nav.courante()); };
        // Refused: the sentence under the field, the meeting not closed.
        const auto refusChamp = [champ] {
            const ui::ChampLu *lu = ui::ChampLu::de(champ);
            return lu ? lu->refus() : QString();
        };
        (void)QTest::qWaitFor([&] { return controle() || !refusChamp().isEmpty(); }, NUVRA_ATTENTE_MS);
        // Also reached when the wait runs out with no sentence. refus is then empty and the row
        // fails, whichever half it expected.
        if (!controle()) {
            saisi.refus = refusChamp();
            if (champ->text() != texte)
                saisi.refus += QStringLiteral(" (texte changé en « %1 »)").arg(champ->text());
            // Nothing was queued before this meeting, so anything in the queue here means that the
            // refused meeting was saved all the same.
            if (!Local::file().empty())
                saisi.refus += QStringLiteral(" (réunion enregistrée)");
            return saisi;
        }
        // The meeting page only leads to this check. The second validation is the one that queues
        // the movements.
        QTest::mouseClick(controle()->boutonValider(), Qt::LeftButton);
        (void)QTest::qWaitFor([] { return !Local::file().empty(); }, NUVRA_ATTENTE_MS);
        // Movements come as lines of text such as "epargne m2 2000". The prefix is 11 characters
        // long, so mid(11) leaves "2000". The first member's line does not match, and with no line
        // for m2 sauve stays unset.
        if (!Local::file().empty())
            for (const QString &l : scenario::mouvementsDe(Local::file()[0]["mouvements"]))
                if (l.startsWith(QLatin1String("epargne m2 ")))
                    saisi.sauve = l.mid(11);
        return saisi;
    }

    // Both lines of a manual entry typed with the same amount (CDF, 2
    // decimals), then saved.
    Saisi ecriture(const QString &texte)
    {
        const Json org = pages::semerOrg(orgChiffres(), copieChiffres());
        pages::Fenetre f;
        auto *e = f.ouvrir(new EcritureManuellePage(org, QStringLiteral("CDF"), 2, PlanComptable::parDefaut()));
        e->findChild<QLineEdit *>(QStringLiteral("libelle"))->setText(QStringLiteral("Fournitures"));
        e->findChild<QLineEdit *>(QStringLiteral("compte_0"))->setText(QStringLiteral("658"));
        // The same text goes in both lines, so the entry balances whenever the amount can be read,
        // and a refusal can only come from the way it was typed.
        e->findChild<QLineEdit *>(QStringLiteral("montant_0"))->setText(texte);
        e->findChild<QLineEdit *>(QStringLiteral("compte_1"))->setText(QStringLiteral("571"));
        e->findChild<QLineEdit *>(QStringLiteral("montant_1"))->setText(texte);
        // Saving is recognised by the queue growing, so its size is taken just before.
        const size_t avant = Local::file().size();
        attendre(e->enregistrer());
        Saisi saisi;
        if (Local::file().size() > avant) {
            // The first line carries the debit. It is queued as a value in the currency, so 1500.5
            // is written back as 1 500,50.
            const Json lignes = pages::derniereOp().at("ecriture").at("lignes");
            saisi.sauve = Montant::depuisValeur(lignes[0]["debit"].get<double>(), QStringLiteral("CDF"), 2)->nombre();
            return saisi;
        }
        // The sentence said; the field keeps what was typed.
        const QStringList dits = f.messages();
        // With no message at all the index is -1, and value() then gives an empty string instead
        // of failing. The row still fails, since it expected a sentence.
        saisi.refus = dits.value(dits.size() - 1);
        if (e->findChild<QLineEdit *>(QStringLiteral("montant_0"))->text() != texte)
            saisi.refus += QStringLiteral(" (texte changé)");
        return saisi;
    }

private slots:
    // QtTest runs this before each row and not once for the class. The environment comes first,
    // then the server, then the sign-in that needs both. Animations are off so that pages and
    // dialogs do not spend the waits moving.
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
        m_serveur = std::make_unique<ServeurInstalle>();
        // The owner is signed in for the same id as orgChiffres(), so the group the pages open is
        // one this person belongs to.
        connecterProprietaire(*m_serveur, QString::fromLatin1(kOrgChiffres), QStringLiteral("awa@exemple.cd"),
            QStringLiteral("AVEC Umoja"));
    }
    void cleanup()
    {
        // Undone in the reverse order of init(). QtTest calls this after a failed row too, so the
        // animations are put back in every case.
        m_serveur.reset();
        Pref::animations.definir(true);
        m_env.reset();
    }

    // Each row fills exactly one of the last two columns: a value when the text is accepted, a
    // sentence when it is refused. The empty one is checked as well, so a text both saved and
    // refused fails.
    void chiffre_data()
    {
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("sauve"); // the value saved, as the currency writes it
        QTest::addColumn<QString>("refus"); // else the sentence said
        // Refused by the one reading of a money field, the form open.
        const QString chiffres = QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50).");
        const QString positif = QStringLiteral("Indique un montant positif.");
        const QString precisCdf = QStringLiteral("Montant trop précis : en CDF, 2 décimales au plus.");
        // The comma could be a decimal mark (1,5) or a thousands separator (1500000). The sentence
        // gives both readings and asks for a spelling that has only one.
        const QString ambigu = QStringLiteral("« 1,500 000 » peut se lire 1,5 ou 1500000 : écris le montant sans "
                                              "séparateur de milliers (1500000), les décimales après une virgule.");
        // The expected sentence is asked of lireChamp() itself. Rows built this way check that the
        // form shows that sentence unchanged; they do not check its wording.
        const auto espaces = [](const QString &t, const QString &devise, int decimales) {
            return Montant::lireChamp(t, devise, decimales, QStringLiteral("—")).refus;
        };

        // The space groups thousands and the comma opens the decimals. One decimal is typed, two
        // are written back.
        QTest::newRow("échéancier · groupé") << "échéancier"
                                             << "12 000,5"
                                             << "12 000,50"
                                             << "";
        // Three decimals where CDF takes two: refused, and not rounded to 12,34 or 12,35.
        QTest::newRow("échéancier · trop précis") << "échéancier"
                                                  << "12,345"
                                                  << "" << precisCdf;
        QTest::newRow("échéancier · lettres") << "échéancier"
                                              << "abc"
                                              << "" << chiffres;
        // The space does not stand before a group of three digits, so the text is refused and not
        // read as 15.
        QTest::newRow("échéancier · espace") << "échéancier"
                                             << "1 5"
                                             << "" << espaces("1 5", "CDF", 2);
        QTest::newRow("échéancier · négatif") << "échéancier"
                                              << "-3"
                                              << "" << positif;
        // Spaces group thousands before the decimal mark only: "1,500 000"
        // is as ambiguous as "1,500", never 1,50.
        QTest::newRow("échéancier · 1,500 000") << "échéancier"
                                                << "1,500 000"
                                                << "" << ambigu;

        // The auction dialog puts the field's name before the sentence, which then starts in lower
        // case: "Indique un montant positif." becomes "Enchère : indique un montant positif." The
        // sentence must not be empty, since its first character is changed.
        const auto enchere = [](const QString &refus) {
            QString r = refus;
            r[0] = r[0].toLower();
            return QStringLiteral("Enchère : ") + r;
        };
        QTest::newRow("enchère RWF · décimale") << "enchère RWF"
                                                << "1,5"
                                                << ""
                                                << "Enchère : montant trop précis : en RWF, pas de décimales.";
        // Written back without decimals, as RWF has none; the space is a thousands separator here.
        QTest::newRow("enchère RWF · groupée") << "enchère RWF"
                                               << "1 500"
                                               << "1 500"
                                               << "";
        QTest::newRow("enchère RWF · lettres") << "enchère RWF"
                                               << "abc"
                                               << "" << enchere(chiffres);
        QTest::newRow("enchère CDF · décimale") << "enchère CDF"
                                                << "1,5"
                                                << "1,50"
                                                << "";
        QTest::newRow("enchère CDF · trop précis") << "enchère CDF"
                                                   << "12,345"
                                                   << "" << enchere(precisCdf);
        QTest::newRow("enchère CDF · espace") << "enchère CDF"
                                              << "1 5"
                                              << "" << enchere(espaces("1 5", "CDF", 2));
        QTest::newRow("enchère CDF · négatif") << "enchère CDF"
                                               << "-3"
                                               << "" << enchere(positif);

        // The start of the split label, line break included. The loan's 5 000 of capital is more
        // than the 1 500,50 paid, so the whole payment goes to capital and no other line is
        // expected.
        const QString reparti = QStringLiteral("Ce paiement sera réparti ainsi :\nCapital : ");
        QTest::newRow("remboursement · groupé") << "remboursement"
                                                << "1 500,5" << reparti + "1 500,50 CDF"
                                                << "";
        QTest::newRow("remboursement · trop précis") << "remboursement"
                                                     << "12,345"
                                                     << "" << precisCdf;
        QTest::newRow("remboursement · lettres") << "remboursement"
                                                 << "abc"
                                                 << "" << chiffres;
        QTest::newRow("remboursement · espace") << "remboursement"
                                                << "1 5"
                                                << "" << espaces("1 5", "CDF", 2);
        QTest::newRow("remboursement · négatif") << "remboursement"
                                                 << "-3"
                                                 << "" << positif;
        QTest::newRow("remboursement · 1,500 000") << "remboursement"
                                                   << "1,500 000"
                                                   << "" << ambigu;

        // Expected without the space: this value comes from the movement's line of text and not
        // from nombre(), which groups thousands.
        QTest::newRow("réunion · groupée") << "réunion"
                                           << "2 000"
                                           << "2000"
                                           << "";
        QTest::newRow("réunion · trop précis") << "réunion"
                                               << "12,345"
                                               << "" << precisCdf;
        QTest::newRow("réunion · lettres") << "réunion"
                                           << "abc"
                                           << "" << chiffres;
        QTest::newRow("réunion · espace") << "réunion"
                                          << "1 5"
                                          << "" << espaces("1 5", "CDF", 2);
        QTest::newRow("réunion · 1,500 000") << "réunion"
                                             << "1,500 000"
                                             << "" << ambigu;

        QTest::newRow("écriture · lignes") << "écriture"
                                           << "1 500,5"
                                           << "1 500,50"
                                           << "";
        // Both lines carry the bad text and the first one is named. The currency passed is empty
        // because this page's sentence is the one lireChamp() gives without a currency name.
        QTest::newRow("écriture · trop précis") << "écriture"
                                                << "12,345"
                                                << ""
                                                << "Ligne 1 — " + espaces("12,345", QString(), 2);
        QTest::newRow("écriture · lettres") << "écriture"
                                            << "abc"
                                            << ""
                                            << "Ligne 1 — " + chiffres;
        QTest::newRow("écriture · espace") << "écriture"
                                           << "1 5"
                                           << ""
                                           << "Ligne 1 — " + espaces("1 5", QString(), 2);
    }
    void chiffre()
    {
        QFETCH(QString, champ);
        QFETCH(QString, texte);
        QFETCH(QString, sauve);
        QFETCH(QString, refus);
        // "écriture" has no test of its own and is what remains, so a misspelt name in a row would
        // run the manual entry instead of stopping.
        const Saisi saisi = champ == u"échéancier" ? echeancier(texte)
            : champ == u"enchère RWF"              ? enchere(QStringLiteral("RWF"), texte)
            : champ == u"enchère CDF"              ? enchere(QStringLiteral("CDF"), texte)
            : champ == u"remboursement"            ? remboursement(texte)
            : champ == u"réunion"                  ? reunion(texte)
                                                   : ecriture(texte);
        // The sentence is compared first: QCOMPARE leaves the function on a difference, and the
        // reason for a refusal says more than a missing value.
        QCOMPARE(saisi.refus, refus);
        // A value never saved counts as empty, which is what the refused rows hold in this column.
        QCOMPARE(saisi.sauve.value_or(QString()), sauve);
    }
};

// With the widgets module QTEST_MAIN creates a QApplication, which pages and dialogs need. The moc
// file is included below because the Q_OBJECT class is declared in this source and not in a
// header.
QTEST_MAIN(TestChiffresSaisis)
#include "tst_chiffres_saisis.moc"
