// Every place of the program where a day is chosen or typed, each opened by
// its own button as a person would: "31/02/2026", "99/99/9999" and "abc"
// typed into its date field, then Enter, Tab then its action, or a click on
// its action. Each stays as typed, framed, with why under it; then the
// dialog is cancelled, and nothing is recorded, queued or asked for a day
// the person did not choose (the calendar's own entry box gave Enter the
// range's first day, and a meeting was saved on 01/01/2015).
#include "base/date_saisie.h"
#include "base/empreinte.h"
#include "cash/ui/comptabilite_page.h"
#include "cash/ui/ecriture_manuelle_page.h"
#include "cash/ui/rapprochement_page.h"
#include "core/horsligne.h"
#include "core/protection.h"
#include "credits/ui/editeur_echeancier.h"
#include "credits/ui/nouveau_credit_page.h"
#include "donors/ui/acces_bailleur_carte.h"
#include "donors/ui/bailleur_form.h"
#include "donors/ui/bailleur_page.h"
#include "engine/credits.h"
#include "meetings/ui/controle_fin_reunion.h"
#include "meetings/ui/reunion_page.h"
#include "organisations/ui/creation.h"
#include "organisations/ui/membre_form.h"
#include "organisations/ui/modules_page.h"
#include "organisations/ui/objectifs_membre.h"
#include "organisations/ui/reglages_page.h"
#include "pages/registre.h"
#include "platform/preferences_app.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "support/connexion_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/schema_creation.h"
#include "tontines/ui/nouvelle_tontine_page.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace dates_saisies {

// One id ties together the organisation, its caisses, the rows put on the test server and the
// owner connected in init(). Change it here only, or pages would look for rows under another
// organisation.
const char *const kOrg = "org-dates";

Json orgDates()
{
    return Json{{"id", kOrg}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"pays_code", "CD"},
        {"mon_role", "proprietaire"}, {"types_organisation", {{"code", "avec"}, {"nom", "AVEC"}}}};
}

// The caller's cfg ends up under "cfg" and the rest stays the same for each entry. The default is
// an empty object, so a page that reads a setting finds none; nouveauCredit() and reglages() pass
// their own.
Json copieDates(Json cfg = Json::object())
{
    return Json{{"m",
                    Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amina Bisimwa"}},
                        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Baraka Mugisho"}}})},
        {"mv", Json::array()}, {"equipe", Json::array()},
        {"mods", Json::array({"reunions", "epargne", "credit", "caisse", "sanctions", "solidarite"})},
        {"caisses",
            Json::array({Json{{"id", "cash"}, {"organisation_id", kOrg}, {"type", "physique"}, {"nom", "Caisse"},
                             {"devise_code", "CDF"}},
                Json{{"id", "mm1"}, {"organisation_id", kOrg}, {"type", "mobile_money"}, {"nom", "M-Pesa groupe"},
                    {"devise_code", "CDF"}}})},
        {"cfg", std::move(cfg)}};
}

// Where a date is typed: its field, and the action that would take it.
struct Saisie
{
    // Null when the page has gone or the field is not found. refuserTout() reports either null
    // pointer as "introuvable" instead of typing into it.
    ui::ChampDate *champ = nullptr;
    QAbstractButton *action = nullptr;
};

// Every text × way of going on, typed into what trouver gives (looked for
// again each time: a page redraws its form); each case that let its text go
// or closed cadre is told in echecs.
void refuserTout(QPointer<QWidget> cadre, const std::function<Saisie()> &trouver, QStringList &echecs)
{
    // Three texts by three gestures make nine cases, run one after the other on the same form.
    // Nothing here empties the field between two cases: after "31/02/2026", typing "99/99/9999"
    // must replace it, or the comparison of the shown text fails.
    for (const QString &texte : {QStringLiteral("31/02/2026"), QStringLiteral("99/99/9999"), QStringLiteral("abc")})
        for (const QString &geste :
            {QStringLiteral("Entrée"), QStringLiteral("Tab puis l'action"), QStringLiteral("clic sur l'action")}) {
            const QString cas = texte + QStringLiteral(" · ") + geste + QStringLiteral(" : ");
            Saisie s = trouver();
            // With no field or no action the remaining cases would have nothing to type into
            // either, so one message is left and the loop ends.
            if (!s.champ || !s.action) {
                echecs << cas + QStringLiteral("champ ou action introuvable");
                return;
            }
            s.champ->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(s.champ, texte);
            // Return goes to the field and not to the button, so this case tests what the field
            // and its dialog do with Enter. The other two gestures press the action itself.
            if (geste == u"Entrée") {
                QTest::keyClick(s.champ, Qt::Key_Return);
            } else {
                // Tab takes the keyboard out of the field before the click, so the field is left
                // first and the action pressed second. The third gesture goes from typing straight
                // to the click.
                if (geste.startsWith(u"Tab"))
                    QTest::keyClick(s.champ, Qt::Key_Tab);
                QTest::mouseClick(s.action, Qt::LeftButton);
            }
            // Runs what the gesture left in the event queue, so that the checks below see the form
            // after it has reacted.
            QCoreApplication::processEvents();
            // A destroyed cadre gives a null QPointer and a closed one is only hidden; both mean
            // that the text was accepted. The later cases are dropped, since there is no form left
            // to type into.
            if (!cadre || !cadre->isVisible()) {
                echecs << cas + QStringLiteral("fermé sur un jour que personne n'a choisi");
                return;
            }
            // The pointers taken before the gesture may belong to a form that has since been
            // redrawn, so they are not read again. A field that is now missing gives an empty
            // text, which differs from each of the three and is reported.
            s = trouver();
            const QString montre = s.champ ? s.champ->findChild<QLineEdit *>()->text() : QString();
            // The line is searched from the field's parent, because it stands beside the field and
            // not inside it.
            auto *ligne =
                s.champ ? s.champ->parentWidget()->findChild<QLabel *>(QStringLiteral("raisonDate")) : nullptr;
            // From here a failed check adds its message and goes on, so one run tells everything
            // wrong with a case: the text, the mark and the reason are judged separately.
            if (montre != texte)
                echecs << cas + QStringLiteral("le champ montre « %1 »").arg(montre);
            // A property that was never set reads as false, so a field that does not know "erreur"
            // counts as not marked.
            if (!s.champ || !s.champ->property("erreur").toBool())
                echecs << cas + QStringLiteral("champ non marqué");
            // The three texts are no day whatever the range: why they are not.
            const QString raison = date_saisie::raison(texte).value_or(QString());
            // The expected words come from date_saisie::raison() itself, so a new wording there
            // needs no change here. The label must also be visible: the right text in a hidden
            // label is a failure.
            if (!ligne || !ligne->isVisible() || ligne->text() != raison)
                echecs << cas + QStringLiteral("« %1 » sous le champ").arg(ligne ? ligne->text() : QString());
        }
}

// The object names of the dialogs shown.
QStringList dialoguesMontres()
{
    QStringList r;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w) && w->isVisible())
            r << w->objectName();
    // Qt promises no order for its top-level widgets, so the names are sorted to make two lists
    // comparable. Duplicates are kept: a second dialog of the same name makes the list longer and
    // is noticed.
    r.sort();
    return r;
}

// Waits until pret() holds; a failure of the test when it never does.
template<class F> void attendreQue(F pret, int ms)
{
    // qWaitFor() runs the event loop between two tries, which lets the page load. qFail() records
    // the failure but does not leave the calling function, which is why entree() looks at
    // currentTestFailed() once the entry is built.
    if (!QTest::qWaitFor(pret, ms))
        QTest::qFail("la page n'est jamais prête", __FILE__, __LINE__);
}

// A date entry of the program, open on its page.
struct Entree
{
    // The person's gesture that opens it (a click on its button).
    std::function<void()> ouvrir;
    // The dialog it opens; empty: a date field of the page's own form.
    QString dialogue = QStringLiteral("dialogueDate");
    // For a field of a form: the field and the form's action; cadre the page.
    std::function<Saisie()> champ;
    // Needed only when dialogue is empty; entree() then requires both champ and cadre. The
    // functions below fill this struct by position, so a member added or moved here shifts what
    // they pass.
    QPointer<QWidget> cadre;
    // What the entry has recorded, as the page shows or holds it.
    std::function<QString()> etat;
    // Once its dialog is closed: closes what opened it.
    std::function<void()> apres;
};

} // namespace dates_saisies

using namespace dates_saisies;

// Each row of entree_data() is a full run: init() builds a fresh server, connection and window,
// ouvrirEntree() turns the row's key into an Entree with its page already open, and entree() makes
// the gesture, has the nine cases refused, cancels and compares the state with the one before. To
// cover a new date, write a function returning its Entree, then add the same key to ouvrirEntree()
// and to entree_data().
class TestDatesSaisies : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;
    // Must outlive the window, whose pages talk to it; cleanup() keeps that order.
    std::unique_ptr<ServeurInstalle> m_serveur;
    std::unique_ptr<pages::Fenetre> m_fenetre;
    // Holds the coroutines started to open a page or a dialog. They are still waiting when the
    // gesture returns, so their tasks are kept until cleanup().
    std::vector<QCoro::Task<>> m_taches;
    QString m_uid;

    ui::Navigateur &nav() { return m_fenetre->nav; }

    // The wait is compiled in only for pages that have estCharge(). One without it comes back as
    // soon as it is opened, and its caller has to wait for a widget it needs.
    template<class P> P *ouvrirPage(P *p)
    {
        m_fenetre->ouvrir(p);
        if constexpr (requires { p->estCharge(); })
            attendreQue([p]() { return p->estCharge(); }, NUVRA_ATTENTE_MS);
        return p;
    }

    // The button is searched when the closure runs and not when it is made, so a page redrawn in
    // between is handled. Finding it may take up to NUVRA_ATTENTE_MS.
    static std::function<void()> clic(QPointer<QWidget> page, const QString &nom)
    {
        return [page, nom]() {
            // The one shown (a page drawn again may still hold the old one).
            QAbstractButton *b = nullptr;
            // Keeps the last visible button of that name, or the first one found when none is
            // visible. With an old hidden button and a new shown one, the new one wins; with the
            // hidden one alone, it is kept so that the failure can say "caché" and not "absent".
            const auto trouver = [&]() {
                b = nullptr;
                if (page)
                    for (QAbstractButton *c : page->findChildren<QAbstractButton *>(nom))
                        if (!b || c->isVisible())
                            b = c;
                return b && b->isVisible() && b->isEnabled();
            };
            // After a timeout b may date from a page that has changed since the last try, so it is
            // looked up once more before the checks read it.
            if (!QTest::qWaitFor(trouver, NUVRA_ATTENTE_MS))
                trouver();
            // QVERIFY2 leaves only this closure: the failure is recorded, the click is not made,
            // and entree() goes on after ouvrir().
            QVERIFY2(b, qPrintable(nom + QStringLiteral(" absent")));
            QVERIFY2(b->isVisible(), qPrintable(nom + QStringLiteral(" caché")));
            QVERIFY2(b->isEnabled(), qPrintable(nom + QStringLiteral(" désactivé")));
            b->click();
        };
    }

    // Reads the entry's state from the words on screen, trying a button of that name before a
    // label. A page that closed during the test gives "(page fermée)", which no longer equals the
    // text read before, so the final comparison fails without touching a dead widget.
    static std::function<QString()> texteDe(QPointer<QWidget> page, const QString &nom)
    {
        return [page, nom]() {
            if (!page)
                return QStringLiteral("(page fermée)");
            if (auto *b = page->findChild<QAbstractButton *>(nom))
                return b->text();
            if (auto *l = page->findChild<QLabel *>(nom))
                return l->text();
            return QStringLiteral("(%1 absent)").arg(nom);
        };
    }

    Entree reunion(bool prochaine)
    {
        const Json org = pages::semerOrg(orgDates(), copieDates());
        if (prochaine) {
            // This control is opened by itself, without a meeting page around it. Its state is its
            // whole result encoded as text, so a change in any field shows, not just in the next
            // date.
            auto *c = new ControleFinReunion({}, {}, credits::aujourdhui());
            m_fenetre->ouvrir(c);
            return Entree{clic(c, QStringLiteral("boutonProchaineDate")), QStringLiteral("dialogueDate"), {}, {},
                [c = QPointer(c)]() { return c ? QString::fromStdString(json::encoder(c->resultat())) : QString(); }};
        }
        auto *p = ouvrirPage(new ReunionPage(org));
        // Being loaded is not enough for this page: its cards are awaited as well before the date
        // button is used.
        attendreQue([p]() { return p->cartesCompletes(); }, NUVRA_ATTENTE_MS);
        return Entree{clic(p, QStringLiteral("boutonDate")), QStringLiteral("dialogueDate"), {}, {},
            [p = QPointer(p)]() { return p ? p->modele()->date.toString(Qt::ISODate) : QString(); }};
    }

    Entree comptabilite(const QString &quoi)
    {
        const Json org = pages::semerOrg(orgDates(), copieDates());
        auto *p = ouvrirPage(new ComptabilitePage(org));
        QPointer<ComptabilitePage> g(p);
        // Both bounds go into one text, such as "2026-01-01/2026-12-31", so moving either one
        // counts as a change.
        const auto periode = [g]() {
            return g ? g->du().toString(Qt::ISODate) + u'/' + g->au().toString(Qt::ISODate) : QString();
        };
        // The period dialog has its own name and class of entry, two bounds instead of one day;
        // findChild() in entree() types into the first ChampDate it finds there.
        if (quoi == u"periode")
            return Entree{[g]() { g->findChild<ui::Puce *>(QStringLiteral("periode_libre"))->click(); },
                QStringLiteral("dialoguePeriode"), {}, {}, periode};
        // The tab comes first: clic() accepts only a visible button.
        p->choisirOnglet(ComptabilitePage::Cloture);
        if (quoi == u"cloture")
            return Entree{clic(p, QStringLiteral("cloturer")), QStringLiteral("dialogueDate"), {}, {},
                texteDe(p, QStringLiteral("titreCloture"))};
        // The day kept closed, chosen inside the reopening's dialog.
        dialogues_test::quand(QStringLiteral("dialogueReouverture"),
            [](QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("jourGarde"))->click(); });
        // Read from its button once the day's dialog is closed.
        auto jourGarde = std::make_shared<QString>(QStringLiteral("Tout rouvrir"));
        // Two dialogs are stacked here: rouvrir() shows the reopening's, whose handler above
        // clicks "jourGarde", and that opens the day's. Before the gesture the state is the preset
        // "Tout rouvrir"; afterwards it is what the button really says, so the test passes only if
        // the button still reads "Tout rouvrir".
        return Entree{[this, g]() { m_taches.push_back(g->rouvrir(QDate(credits::aujourdhui().year() - 1, 12, 31))); },
            QStringLiteral("dialogueDate"), {}, {}, [jourGarde]() { return *jourGarde; },
            [jourGarde]() {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == u"dialogueReouverture") {
                        *jourGarde = d->findChild<QPushButton *>(QStringLiteral("jourGarde"))->text();
                        // The text is read before this line because the dialog may be destroyed
                        // once rejected. Rejecting it also lets the coroutine waiting in rouvrir()
                        // end.
                        d->reject();
                    }
            }};
    }

    Entree ecritureManuelle()
    {
        const Json org = pages::semerOrg(orgDates(), copieDates());
        auto *p = ouvrirPage(new EcritureManuellePage(org, QStringLiteral("CDF"), 0, PlanComptable::parDefaut()));
        return Entree{clic(p, QStringLiteral("date")), QStringLiteral("dialogueDate"), {}, {},
            texteDe(p, QStringLiteral("date"))};
    }

    Entree rapprochement(const QString &bouton)
    {
        const Json org = pages::semerOrg(orgDates(), copieDates());
        auto *p = ouvrirPage(new RapprochementPage(org));
        attendreQue([p, bouton]() { return p->findChild<QPushButton *>(bouton); }, NUVRA_ATTENTE_MS);
        // Both buttons are read whichever one was clicked, so an entry for one bound that moved
        // the other is caught too.
        return Entree{clic(p, bouton), QStringLiteral("dialogueDate"), {}, {}, [p = QPointer(p)]() {
                          return p ? p->findChild<QPushButton *>(QStringLiteral("du"))->text() + u'/'
                                  + p->findChild<QPushButton *>(QStringLiteral("au"))->text()
                                   : QString();
                      }};
    }

    Entree echeancier(bool premiere)
    {
        // Shared between the editor, which works on this very object, and the state closure, which
        // reads the dates back from it after the gestures.
        auto r = std::make_shared<ReglageEch>();
        r->mode = QStringLiteral("personnalise");
        r->methode = QStringLiteral("aucun");
        r->n = 3;
        r->premiere = credits::aujourdhui().addMonths(1);
        editeur_ech::Hote h;
        h.capital = 90000;
        h.decimales = 0;
        h.devise = QStringLiteral("CDF");
        h.octroi = credits::aujourdhui();
        // Counts the editor's change callbacks. As the count is part of the state, a refused day
        // that still announced a change fails the test even when the dates are the same.
        auto changements = std::make_shared<int>(0);
        auto *hote = new ui::Page;
        auto *e = new EditeurEcheancier(
            *r, h, [changements]() { ++*changements; }, hote);
        // The settings live as long as the editor.
        QObject::connect(e, &QObject::destroyed, [r]() {});
        auto *l = new QVBoxLayout(hote);
        l->addWidget(e);
        m_fenetre->ouvrir(hote);
        // Gives the first due date, the number of changes, then each line's day, for instance
        // "2026-04-10 · 0 changement(s) : 2026-04-10 2026-05-10". One line moved alone is enough
        // to make it differ.
        const auto etat = [r, changements]() {
            QString t = r->premiere.toString(Qt::ISODate) + QStringLiteral(" · %1 changement(s) :").arg(*changements);
            for (const LigneEch &ligne : r->lignes)
                t += u' ' + ligne.date.toString(Qt::ISODate);
            return t;
        };
        if (premiere)
            return Entree{clic(e, QStringLiteral("premiere")), QStringLiteral("dialogueDate"), {}, {}, etat};
        // Enter on the first line's day, as the editor offers it.
        return Entree{[e = QPointer(e)]() {
                          // There is no button for a line's day: the table takes the focus, the
                          // cell of row 0, column 1 becomes the current one, and only then does
                          // Return have a cell to open.
                          QTableWidget *t = e->tableau();
                          t->setFocus();
                          t->setCurrentCell(0, 1);
                          QTest::keyClick(t, Qt::Key_Return);
                      },
            QStringLiteral("dialogueDate"), {}, {}, etat};
    }

    Entree nouveauCredit(bool octroi)
    {
        // The member is put on the server as well as in the organisation's copy, under the same
        // id, and "membre_id" then names it as the borrower the page opens with.
        m_serveur->semer(QStringLiteral("membres"),
            Json{{"id", "m1"}, {"organisation_id", kOrg}, {"numero", 1}, {"nom_complet", "Amina Bisimwa"}});
        Json org = pages::semerOrg(orgDates(), copieDates(Json{{"echeanciers", false}}));
        org["membre_id"] = "m1";
        // The cast is not checked at run time, so the name given to the registry must be that of
        // this very class.
        auto *p =
            static_cast<NouveauCredit *>(registre::creer(QStringLiteral("NouveauCredit"), org, QStringLiteral("x")));
        // The navigator and the page are passed as parameters and not captured: the closure is a
        // temporary, destroyed while the coroutine still waits, whereas parameters are kept in the
        // coroutine's own frame.
        m_taches.push_back([](ui::Navigateur &n, ui::Page *page) -> QCoro::Task<> {
            auto attente = n.pousser(page);
            co_await std::move(attente);
        }(nav(), p));
        attendreQue([p]() { return p->bouton() != nullptr; }, NUVRA_ATTENTE_MS);
        // A loan the page would grant as it stands.
        p->champMontant()->setText(QStringLiteral("5000"));
        // With an amount of 5000 and a rate of 0 filled in, the day is what is left to stop the
        // grant; an incomplete form could refuse for another reason and hide a wrong day.
        p->champTaux()->setText(QStringLiteral("0"));
        if (auto *aucune = p->findChild<QAbstractButton *>(QStringLiteral("puce_aucune")))
            aucune->click();
        QPointer<NouveauCredit> g(p);
        // No gesture and no dialog name: the empty name sends entree() to the branch that types
        // into the page itself. The field is asked of the page on each call, and a destroyed page
        // gives an empty Saisie.
        return Entree{{}, QString(),
            [g, octroi]() {
                return g ? Saisie{octroi ? g->champOctroi() : g->champEcheance(), g->bouton()} : Saisie{};
            },
            p, []() { return QString::number(Local::file().size()); }};
    }

    Entree bailleur(const QString &bouton)
    {
        const Json org = pages::semerOrg(orgDates(), copieDates());
        auto *f = ouvrirPage(new BailleurFormPage(org, Json()));
        // The list of natures must exist before "pret" is chosen, and that choice must come before
        // clic() looks for the first repayment's button. It is selected by its data, so the label
        // may change freely.
        attendreQue([f]() { return f->findChild<QComboBox *>(QStringLiteral("nature")); }, NUVRA_ATTENTE_MS);
        // A loan: its first repayment's day shows.
        if (auto *nature = f->findChild<QComboBox *>(QStringLiteral("nature")))
            nature->setCurrentIndex(nature->findData(QStringLiteral("pret")));
        return Entree{clic(f, bouton), QStringLiteral("dialogueDate"), {}, {}, texteDe(f, bouton)};
    }

    Entree accesBailleur()
    {
        const Json b{{"id", "b1"}, {"organisation_id", kOrg}, {"nom", "Caritas Goma"}, {"contact_nom", "Sœur Agnès"},
            {"type", "ong"}, {"nature", "subvention"}, {"montant", 500}, {"devise_code", "CDF"}, {"acces", "tableau"},
            {"statut", "actif"}, {"rapport_frequence", "aucune"}};
        // The same donor goes to the server and to the page, so what the page holds and what it
        // reads back agree.
        m_serveur->semer(QStringLiteral("bailleurs"), b);
        const Json org = pages::semerOrg(orgDates(), copieDates());
        auto *p = m_fenetre->ouvrir(new BailleurPage(org, b));
        // The access card loads on its own after the page, so it is the card that is awaited; the
        // button is then searched inside it.
        attendreQue([p]() { return p->acces() && p->acces()->charge(); }, NUVRA_ATTENTE_MS);
        QPointer<AccesBailleurCarte> carte = p->acces();
        return Entree{
            clic(carte.data(), QStringLiteral("finAcces")), QStringLiteral("dialogueDate"), {}, {}, [carte]() {
                // The end is optional, and "sans fin" stands for none. A day taken without being
                // chosen would replace it with an ISO date.
                return carte && carte->fin() ? carte->fin()->toString(Qt::ISODate) : QStringLiteral("sans fin");
            }};
    }

    Entree creation(bool verification)
    {
        // Seeded before the page is built, because the page starts loading its references once
        // opened.
        serveur_test::semerReferencesCreation(*m_serveur);
        auto *w = m_fenetre->ouvrir(new CreationOrg);
        attendreQue([w]() { return !w->enChargement(); }, NUVRA_ATTENTE_MS);
        // The verification date is on a later step. A name and a type are given first, then
        // suivant() moves on; clic() fails if the step did not change, since its button would not
        // be visible.
        if (verification) {
            w->findChild<QLineEdit *>(QStringLiteral("nom"))->setText(QStringLiteral("Umoja"));
            emit w->findChild<ui::Carte *>(QStringLiteral("type_avec"))->touchee();
            w->suivant();
        }
        const QString bouton =
            verification ? QStringLiteral("boutonDateVerification") : QStringLiteral("boutonDateCreation");
        // Here the button that opens the calendar and the line that shows the day are two widgets,
        // so the state is read under another name than the one clicked.
        const QString ligne = verification ? QStringLiteral("dateVerification") : QStringLiteral("dateCreation");
        return Entree{clic(w, bouton), QStringLiteral("dialogueDate"), {}, {}, texteDe(w, ligne)};
    }

    Entree membre()
    {
        auto *f = m_fenetre->ouvrir(new MembreForm(QString::fromLatin1(kOrg), 3, Json(), QStringList{}));
        return Entree{clic(f, QStringLiteral("date")), QStringLiteral("dialogueDate"), {}, {},
            texteDe(f, QStringLiteral("date"))};
    }

    Entree modules()
    {
        // This page gets the bare organisation, with no semerOrg() before it, so its active
        // modules have to come from the server's rows.
        for (const char *code : {"reunions", "epargne", "credit"})
            m_serveur->semer(QStringLiteral("organisation_modules"),
                Json{{"organisation_id", kOrg}, {"module_code", code}, {"actif", true}});
        auto *p = ouvrirPage(new ModulesPage(orgDates()));
        return Entree{clic(p, QStringLiteral("boutonDate")), QStringLiteral("dialogueDate"), {}, {},
            texteDe(p, QStringLiteral("dateVerification"))};
    }

    Entree objectif()
    {
        auto *hote = new ui::Page;
        auto *etat = new EtatObjectifs(orgDates(), QStringLiteral("m1"), hote);
        auto *section = new ObjectifsMembre(etat, objectifs::Epargne{}, hote);
        auto *l = new QVBoxLayout(hote);
        l->addWidget(section);
        m_fenetre->ouvrir(hote);
        // The day aimed at, chosen inside the new goal's dialog.
        dialogues_test::quand(QStringLiteral("DialogueObjectif"),
            [](QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("date"))->click(); });
        auto date = std::make_shared<QString>(QStringLiteral("Date visée (facultatif)"));
        QPointer<ObjectifsMembre> g(section);
        // Same stacking as the partial reopening: ajouter() shows the goal's dialog, the handler
        // above clicks its date button, and the state stays at the button's expected first words
        // until the closure below reads the real ones.
        return Entree{[this, g]() { m_taches.push_back(g->ajouter()); }, QStringLiteral("dialogueDate"), {}, {},
            [date]() { return *date; },
            [date]() {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == u"DialogueObjectif") {
                        *date = d->findChild<QPushButton *>(QStringLiteral("date"))->text();
                        // Read first, rejected second, so that the goal's dialog is gone when
                        // entree() compares the dialogs shown with those of the start.
                        d->reject();
                    }
            }};
    }

    Entree reglages()
    {
        // The settings are behind a code, of which only the fingerprint is stored. It must be made
        // from the same digits as those typed below, or ouvrir() would not reveal the form.
        const Json cfg = {{"code", u8(reglages::empreinte(QStringLiteral("4321")))}};
        const Json org = pages::semerOrg(orgDates(), copieDates(cfg));
        auto *p = m_fenetre->ouvrir(new ReglagesPage(org));
        attendreQue([p]() { return p->findChild<QLineEdit *>(QStringLiteral("Code")); }, NUVRA_ATTENTE_MS);
        p->findChild<QLineEdit *>(QStringLiteral("Code"))->setText(QStringLiteral("4321"));
        p->ouvrir();
        // The form exists only once the code has been accepted, so its button is awaited after
        // ouvrir().
        attendreQue([p]() { return p->findChild<QPushButton *>(QStringLiteral("debutCycle")); }, NUVRA_ATTENTE_MS);
        return Entree{
            clic(p, QStringLiteral("debutCycle")), QStringLiteral("dialogueDate"), {}, {}, [g = QPointer(p)]() {
                return g && g->formulaireEtat().cycleDebut ? g->formulaireEtat().cycleDebut->toString(Qt::ISODate)
                                                           : QStringLiteral("non défini");
            }};
    }

    Entree tontine()
    {
        const Json org = pages::semerOrg(orgDates(), copieDates());
        auto *p = ouvrirPage(new NouvelleTontinePage(org));
        attendreQue([p]() { return p->findChild<QPushButton *>(QStringLiteral("dateDebut")); }, NUVRA_ATTENTE_MS);
        return Entree{clic(p, QStringLiteral("dateDebut")), QStringLiteral("dialogueDate"), {}, {},
            texteDe(p, QStringLiteral("dateDebut"))};
    }

    Entree ouvrirEntree(const QString &cle)
    {
        // Keys are compared letter by letter, accents included, with the rows of entree_data().
        if (cle == u"réunion · date")
            return reunion(false);
        if (cle == u"fin de réunion · prochaine réunion")
            return reunion(true);
        if (cle == u"comptabilité · clôture")
            return comptabilite(QStringLiteral("cloture"));
        if (cle == u"comptabilité · réouverture partielle")
            return comptabilite(QStringLiteral("reouverture"));
        if (cle == u"comptabilité · période libre")
            return comptabilite(QStringLiteral("periode"));
        if (cle == u"écriture manuelle · date")
            return ecritureManuelle();
        if (cle == u"rapprochement · début")
            return rapprochement(QStringLiteral("du"));
        if (cle == u"rapprochement · fin")
            return rapprochement(QStringLiteral("au"));
        if (cle == u"échéancier · première échéance")
            return echeancier(true);
        if (cle == u"échéancier · jour d'une échéance")
            return echeancier(false);
        if (cle == u"nouveau crédit · octroi")
            return nouveauCredit(true);
        if (cle == u"nouveau crédit · échéance")
            return nouveauCredit(false);
        if (cle == u"bailleur · octroi")
            return bailleur(QStringLiteral("dateOctroi"));
        if (cle == u"bailleur · fin")
            return bailleur(QStringLiteral("dateFin"));
        if (cle == u"bailleur · première échéance")
            return bailleur(QStringLiteral("premiereEcheance"));
        if (cle == u"accès bailleur · fin")
            return accesBailleur();
        if (cle == u"création · date de création")
            return creation(false);
        if (cle == u"création · date de vérification")
            return creation(true);
        if (cle == u"membre · naissance")
            return membre();
        if (cle == u"modules · vérification")
            return modules();
        if (cle == u"objectif · date visée")
            return objectif();
        if (cle == u"réglages · début du cycle")
            return reglages();
        if (cle == u"tontine · premier tour")
            return tontine();
        // An unknown key gives an Entree without etat, which the first check of entree() turns
        // into a failure, so a row with no function behind it cannot pass.
        return {};
    }

private slots:
    void init()
    {
        // The order matters: the environment first, then the protection's state, which is static
        // and would carry over from the previous row, then the server, the connection that needs
        // it, and last the window whose pages use both.
        m_env = std::make_unique<EnvironnementPages>();
        // Without animations a dialog is shown or closed at once, so the visibility checks do not
        // fall in the middle of a transition.
        Pref::animations.definir(false);
        Protection::verrous.clear();
        Protection::reinitialiserMemoire();
        m_serveur = std::make_unique<ServeurInstalle>();
        m_uid = connecterProprietaire(
            *m_serveur, QString::fromLatin1(kOrg), QStringLiteral("awa@exemple.cd"), QStringLiteral("AVEC Umoja"));
        m_fenetre = std::make_unique<pages::Fenetre>(nullptr, QSize(1280, 800));
    }
    void cleanup()
    {
        // Taken down in the reverse order: the pages go while their server still answers, then the
        // waiting tasks, then the server, and the environment last.
        m_fenetre.reset();
        m_taches.clear();
        m_serveur.reset();
        Protection::verrous.clear();
        Protection::reinitialiserMemoire();
        Pref::animations.definir(true);
        m_env.reset();
    }

    void entree_data()
    {
        QTest::addColumn<QString>("cle");
        // Each key is both the row's name in the report and the value fetched by entree(). The 23
        // rows, with nine cases each, make 207 refusals.
        for (const char *cle : {"réunion · date", "fin de réunion · prochaine réunion", "comptabilité · clôture",
                 "comptabilité · réouverture partielle", "comptabilité · période libre", "écriture manuelle · date",
                 "rapprochement · début", "rapprochement · fin", "échéancier · première échéance",
                 "échéancier · jour d'une échéance", "nouveau crédit · octroi", "nouveau crédit · échéance",
                 "bailleur · octroi", "bailleur · fin", "bailleur · première échéance", "accès bailleur · fin",
                 "création · date de création", "création · date de vérification", "membre · naissance",
                 "modules · vérification", "objectif · date visée", "réglages · début du cycle",
                 "tontine · premier tour"})
            QTest::newRow(cle) << QString::fromUtf8(cle);
    }
    void entree()
    {
        QFETCH(QString, cle);
        const Entree e = ouvrirEntree(cle);
        // A page that never got ready has recorded its failure without stopping anything; going on
        // would use widgets that may not exist.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(e.etat);
        // The state, the queue's size and the dialogs shown are all taken after the page is open
        // and before the gesture, so what opening the page did itself is not counted as a change.
        const QString avant = e.etat();
        const size_t file = Local::file().size();
        const QStringList dialogues = dialoguesMontres();
        QStringList echecs;
        if (e.dialogue.isEmpty()) {
            QVERIFY(e.champ && e.cadre);
            // Typing and focus need an active window; the dialog branch does the same for its
            // dialog.
            m_fenetre->nav.activateWindow();
            refuserTout(e.cadre, e.champ, echecs);
        } else {
            bool vu = false;
            // Registered before ouvrir(), because a dialog that runs its own event loop would keep
            // ouvrir() from returning until someone closes it. The handler does all the typing and
            // the cancelling.
            dialogues_test::quand(e.dialogue, [&](QDialog *d) {
                vu = true;
                auto *ds = qobject_cast<ui::DialogueSaisie *>(d);
                // A dialog of another kind has no known action button, so it is rejected at once;
                // left open, it would block the rest of the row.
                if (!ds) {
                    echecs << QStringLiteral("pas un dialogue de saisie");
                    d->reject();
                    return;
                }
                d->activateWindow();
                if (!QTest::qWaitForWindowActive(d))
                    echecs << QStringLiteral("dialogue jamais actif");
                // A wrongly accepted day may close and destroy the dialog during refuserTout(), so
                // it is followed through a QPointer from here on.
                QPointer<ui::DialogueSaisie> garde(ds);
                refuserTout(
                    d,
                    [garde]() {
                        return garde ? Saisie{garde->findChild<ui::ChampDate *>(), garde->boutonAction()} : Saisie{};
                    },
                    echecs);
                // Already closed: refuserTout() has noted why, and there is no Cancel button left
                // to press.
                if (!garde || !garde->isVisible())
                    return;
                // Taken after the ninth case, so the picture shows "abc" refused with its reason
                // under the field.
                if (cle == u"réunion · date")
                    pages::capturer(garde, QStringLiteral("dates_saisies_reunion_refusee"));
                QTest::mouseClick(garde->boutonAnnuler(), Qt::LeftButton);
            });
            e.ouvrir();
            // Tells a dialog that never opened from one that refused everything: in both cases
            // echecs would be empty.
            QTRY_VERIFY_WITH_TIMEOUT(vu, NUVRA_ATTENTE_MS);
            QTRY_VERIFY(!dialoguesMontres().contains(e.dialogue));
            // Only once the day's dialog is gone: the closure reads the outer dialog's button,
            // then closes that dialog.
            if (e.apres)
                e.apres();
            QTRY_COMPARE(dialoguesMontres(), dialogues);
        }
        // Judged after the dialogs are closed, so that a failed case does not leave one open for
        // the next row. Every message collected is printed, one per line.
        QVERIFY2(echecs.isEmpty(), qPrintable(echecs.join(u'\n')));
        // Read after apres(), which for the two stacked entries has just replaced the preset text
        // with the button's own.
        QCOMPARE(e.etat(), avant);
        QCOMPARE(Local::file().size(), file);
        QCOMPARE(dialoguesMontres(), dialogues);
    }
};

QTEST_MAIN(TestDatesSaisies)
#include "tst_dates_saisies.moc"
