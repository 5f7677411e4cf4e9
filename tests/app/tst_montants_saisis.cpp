// The program's amount and number fields, each opened as a person would:
// "abc", "5OOO" (letter O), "5.000" (two decimals: 5 or 5000?), "−5", "1 5"
// (a space that separates no thousands: 15 or 1 and 5?), and
// nothing where the field asks for a value, typed then Enter, Tab then the
// form's action, or a click on it. Each text stays as typed, the field
// framed with why under it, the form or dialog still open, and nothing
// queued (the simulator read "abc" as a 0 % loan, a goal of "5.000" as 5).
#include "core/horsligne.h"
#include "credits/ui/nouveau_credit_page.h"
#include "credits/ui/produits_credit_page.h"
#include "credits/ui/simulateur_page.h"
#include "organisations/ui/objectifs_membre.h"
#include "pages/registre.h"
#include "platform/preferences_app.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/dialogues.h"
#include "support/connexion_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "tontines/ui/nouvelle_tontine_page.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace montants_saisis {

// Each row of champ() opens one field and describes it as an EntreeMontant, which
// refuserMontants() then drives: every text of the entry against every gesture, with one line
// added to echecs per case that goes wrong. The entry carries callbacks rather than widgets, so
// the same loop serves pages and the goal dialogue, and survives a form that rebuilds its field.
// The row passes only if echecs is empty and the local queue has the size it had before the field
// was opened. init() and cleanup() surround each row, so no row sees the window or server of
// another.
const char *const kOrgMontants = "org-montants";

Json orgMontants()
{
    return Json{{"id", kOrgMontants}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"pays_code", "CD"},
        {"mon_role", "proprietaire"}, {"types_organisation", {{"code", "avec"}, {"nom", "AVEC"}}}};
}

Json copieMontants()
{
    return Json{{"m",
                    Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amina Bisimwa"}},
                        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Baraka Mugisho"}}})},
        {"mv", Json::array()}, {"equipe", Json::array()},
        {"mods", Json::array({"reunions", "epargne", "credit", "caisse", "tontine"})},
        {"caisses",
            Json::array({Json{{"id", "cash"}, {"organisation_id", kOrgMontants}, {"type", "physique"},
                {"nom", "Caisse"}, {"devise_code", "CDF"}}})},
        {"cfg", Json{{"echeanciers", false}}}};
}

// The minus is the typographic one, not the ASCII hyphen, so taperMontant() sends it by its second
// path.
const QStringList kMontants = {QStringLiteral("abc"), QStringLiteral("5OOO"), QStringLiteral("5.000"),
    QStringLiteral("−5"), QStringLiteral("1 5")};

// An amount or number field of the program, open: the field (looked for
// again each time: a form may be drawn again), the form's action, whether
// Enter acts, the texts it refuses, and what frames it (page or dialog).
struct EntreeMontant
{
    // Turns null by itself when the page or dialogue is deleted, which is how refuserMontants()
    // tells a closed frame from an open one without touching freed memory.
    QPointer<QWidget> cadre;
    std::function<QLineEdit *()> champ;
    // Used by both the Tab gesture and the click gesture; Enter never goes through it.
    std::function<void()> agir;
    // False drops the Enter gesture: five texts then make 10 cases instead of 15.
    bool entree = true;
    // Builders replace this list or append QString(), which stands for a field left empty.
    QStringList textes = kMontants;
};

// Types texte into w key by key, as a keyboard would, a character beyond
// ASCII (the typographic minus) sent with its text.
void taperMontant(QWidget *w, const QString &texte)
{
    // Goes by UTF-16 unit, and toLatin1() is exact below 128. An empty text sends no key, leaving
    // the field as the caller cleared it.
    for (const QChar c : texte) {
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Every text × gesture; each case that let its text go, closed its frame
// or left the field unframed is told in echecs.
void refuserMontants(const EntreeMontant &e, QStringList &echecs)
{
    // These labels are also tested below: "Entrée" presses Return, a label starting with "Tab"
    // presses Tab before the action, and any other goes straight to the action. Renaming one
    // changes what is played.
    QStringList gestes = {QStringLiteral("Tab puis l'action"), QStringLiteral("clic sur l'action")};
    if (e.entree)
        gestes.prepend(QStringLiteral("Entrée"));
    for (const QString &texte : e.textes)
        for (const QString &geste : gestes) {
            const QString cas = QStringLiteral("« %1 » · %2 : ").arg(texte, geste);
            QLineEdit *c = e.champ();
            if (!c) {
                echecs << cas + QStringLiteral("champ introuvable");
                return;
            }
            // A refused text stays in the field, so it must be wiped first: otherwise "5OOO" after
            // "abc" would be typed as "abc5OOO". Deleting by key also counts as an edit by the
            // user, which setText() or clear() would not (no textEdited).
            c->setFocus(Qt::OtherFocusReason);
            c->selectAll();
            QTest::keyClick(c, Qt::Key_Delete);
            taperMontant(c, texte);
            if (geste == u"Entrée") {
                QTest::keyClick(c, Qt::Key_Return);
            } else {
                if (geste.startsWith(u"Tab"))
                    QTest::keyClick(c, Qt::Key_Tab);
                e.agir();
            }
            // Until the field shows why (a form drawn again shows its new
            // widgets at the next turn of the loop), or its frame closes.
            ui::ChampLu *lu = nullptr;
            QLabel *ligne = nullptr;
            const bool issue = QTest::qWaitFor(
                [&]() {
                    // The gesture may have destroyed the widget c pointed to, so the pointer is
                    // replaced before any use, and the frame is checked before the field is looked
                    // up.
                    c = e.cadre ? e.champ() : nullptr;
                    lu = c ? ui::ChampLu::de(c) : nullptr;
                    ligne = nullptr;
                    // The parent may hold reason labels of other fields under the same object
                    // name; only the one whose text equals this field's own refusal counts.
                    if (lu && !lu->refus().isEmpty())
                        for (QLabel *l : c->parentWidget()->findChildren<QLabel *>(QStringLiteral("raisonChamp")))
                            if (l->text() == lu->refus())
                                ligne = l;
                    return !e.cadre || !e.cadre->isVisible() || (ligne && ligne->isVisible());
                },
                NUVRA_ATTENTE_MS);
            // Nothing happened in time, but the form is still there: the next cases can go on.
            if (!issue) {
                echecs << cas + QStringLiteral("ni dit sous le champ ni fermé");
                continue;
            }
            // With the frame gone there is no field left to type in, so the remaining cases are
            // dropped after this one is reported.
            if (!e.cadre || !e.cadre->isVisible()) {
                echecs << cas + QStringLiteral("fermé");
                return;
            }
            // For the empty case, a null QString compares equal to an empty text, so no special
            // branch is needed.
            if (!c || c->text() != texte)
                echecs << cas + QStringLiteral("le champ montre « %1 »").arg(c ? c->text() : QString());
            if (!lu || !c->property("erreur").toBool() || lu->refus().isEmpty()) {
                echecs << cas + QStringLiteral("champ non marqué");
                continue;
            }
            if (!ligne || !ligne->isVisible())
                echecs << cas + QStringLiteral("« %1 » non dit sous le champ").arg(lu->refus());
        }
}

QPushButton *boutonNomme(QWidget *page, const QString &nom)
{
    // The first match is kept as a fallback, then each visible match replaces it: hidden A then
    // visible B gives B, visible B then hidden C still gives B, and two hidden ones give the
    // first. A null page gives null.
    QPushButton *b = nullptr;
    if (page)
        for (QPushButton *c : page->findChildren<QPushButton *>(nom))
            if (!b || c->isVisible())
                b = c;
    return b;
}

} // namespace montants_saisis

using namespace montants_saisis;

class TestMontantsSaisis : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
    std::unique_ptr<pages::Fenetre> m_fenetre;
    // Holds the coroutines that are started but not awaited, which go on after the call that
    // launched them returns.
    std::vector<QCoro::Task<>> m_taches;

    // The builders ignore the result; a page that never got ready shows up later, at the latest
    // when champ() checks the frame and field.
    template<class F> static bool attendreQue(F pret) { return QTest::qWaitFor(pret, NUVRA_ATTENTE_MS); }

    EntreeMontant simulateur(const QString &champ)
    {
        auto *p = m_fenetre->ouvrir(new SimulateurPage(orgMontants()));
        QPointer<SimulateurPage> g(p);
        // The action here is Ctrl+P sent to the rate field, whichever field is being tested. The
        // duration takes three texts, so 9 cases against 15 for the amount.
        return EntreeMontant{p, [g, champ]() { return g ? g->findChild<QLineEdit *>(champ) : nullptr; },
            [g]() {
                // Its share shortcut, where the form is.
                if (g)
                    QTest::keyClick(g->findChild<QLineEdit *>(QStringLiteral("taux")), Qt::Key_P, Qt::ControlModifier);
            },
            true,
            champ == u"duree" ? QStringList{QStringLiteral("abc"), QStringLiteral("5.000"), QStringLiteral("−5")}
                              : kMontants};
    }

    EntreeMontant produit(const QString &champ)
    {
        const Json org = pages::semerOrg(orgMontants(), copieMontants());
        auto *p = m_fenetre->ouvrir(new ProduitForm(org, Json::object(), Json()));
        QPointer<ProduitForm> g(p);
        // With a name given, a missing name cannot be what keeps the form open.
        p->findChild<QLineEdit *>(QStringLiteral("nom"))->setText(QStringLiteral("Crédit scolaire"));
        EntreeMontant e{p, [g, champ]() { return g ? g->findChild<QLineEdit *>(champ) : nullptr; },
            [g]() { boutonNomme(g, QStringLiteral("enregistrerProduit"))->click(); }};
        // The rate drops "5.000" and "1 5" from the list and adds the empty text; the minimum
        // amount keeps the five defaults, without the empty one.
        if (champ == u"taux")
            e.textes = {QStringLiteral("abc"), QStringLiteral("5OOO"), QStringLiteral("−5"), QString()};
        return e;
    }

    EntreeMontant tontine()
    {
        const Json org = pages::semerOrg(orgMontants(), copieMontants());
        auto *p = m_fenetre->ouvrir(new NouvelleTontinePage(org));
        // The create button may not exist as soon as the page opens, and the action below clicks
        // it without a null check.
        attendreQue([p]() { return boutonNomme(p, QStringLiteral("creer")) != nullptr; });
        QPointer<NouvelleTontinePage> g(p);
        EntreeMontant e{p, [g]() { return g ? g->findChild<QLineEdit *>(QStringLiteral("montant")) : nullptr; },
            [g]() { boutonNomme(g, QStringLiteral("creer"))->click(); }, false};
        // Six texts and two gestures: 12 cases.
        e.textes << QString();
        return e;
    }

    EntreeMontant nouveauCredit()
    {
        // The same member as "m1" of the local copy, so the server and the copy agree on the id
        // put in membre_id below.
        m_serveur->semer(QStringLiteral("membres"),
            Json{{"id", "m1"}, {"organisation_id", kOrgMontants}, {"numero", 1}, {"nom_complet", "Amina Bisimwa"}});
        Json org = pages::semerOrg(orgMontants(), copieMontants());
        org["membre_id"] = "m1";
        // The cast is unchecked: it holds only while this registry name creates a NouveauCredit.
        auto *p =
            static_cast<NouveauCredit *>(registre::creer(QStringLiteral("NouveauCredit"), org, QStringLiteral("x")));
        // The lambda captures nothing and takes the navigator and page as parameters: parameters
        // live in the coroutine's frame, while captures would die with the temporary lambda at the
        // end of this statement. The navigator is held by reference, so the window must outlive
        // the push.
        m_taches.push_back([](ui::Navigateur &n, ui::Page *page) -> QCoro::Task<> {
            auto attente = n.pousser(page);
            co_await std::move(attente);
        }(m_fenetre->nav, p));
        attendreQue([p]() { return p->bouton() != nullptr && p->estCharge(); });
        // A valid amount, so that the rate is the value left to refuse.
        p->champMontant()->setText(QStringLiteral("5000"));
        if (auto *aucune = p->findChild<QAbstractButton *>(QStringLiteral("puce_aucune")))
            aucune->click();
        QPointer<NouveauCredit> g(p);
        return EntreeMontant{p, [g]() { return g ? g->champTaux() : nullptr; },
            [g]() {
                if (g)
                    g->bouton()->click();
            },
            false, {QStringLiteral("abc"), QStringLiteral("5OOO"), QStringLiteral("−5"), QString()}};
    }

private slots:
    void init()
    {
        // Qt Test calls init() and cleanup() around each data row, not once per function.
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
        m_serveur = std::make_unique<ServeurInstalle>();
        connecterProprietaire(*m_serveur, QString::fromLatin1(kOrgMontants), QStringLiteral("awa@exemple.cd"),
            QStringLiteral("AVEC Umoja"));
        m_fenetre = std::make_unique<pages::Fenetre>(nullptr, QSize(1280, 800));
    }
    void cleanup()
    {
        // Reverse order of init(): the window and its pages go while the server and environment
        // they were built on still exist.
        m_fenetre.reset();
        m_taches.clear();
        m_serveur.reset();
        Pref::animations.definir(true);
        m_env.reset();
    }

    void champ_data()
    {
        QTest::addColumn<QString>("cle");
        // The row names double as the keys champ() compares. A row added here without its own
        // branch there would silently run the new credit form.
        for (const char *cle :
            {"simulateur · montant", "simulateur · durée", "produit · taux", "produit · montant minimum",
                "tontine · cotisation", "nouveau crédit · taux", "objectif · montant visé"})
            QTest::newRow(cle) << QString::fromUtf8(cle);
    }
    void champ()
    {
        QFETCH(QString, cle);
        // Read before the page opens, so anything queued by opening it counts too.
        const size_t file = Local::file().size();
        QStringList echecs;
        if (cle == u"objectif · montant visé") {
            auto *hote = new ui::Page;
            auto *etat = new EtatObjectifs(orgMontants(), QStringLiteral("m1"), hote);
            auto *section = new ObjectifsMembre(etat, objectifs::Epargne{}, hote);
            (new QVBoxLayout(hote))->addWidget(section);
            m_fenetre->ouvrir(hote);
            bool vu = false;
            // Registered before ajouter() is called, so the handler is in place when the dialogue
            // appears. It captures locals by reference, hence the wait on vu before this function
            // goes on.
            dialogues_test::quand(QStringLiteral("DialogueObjectif"), [&](QDialog *d) {
                vu = true;
                auto *ds = qobject_cast<ui::DialogueSaisie *>(d);
                QPointer<ui::DialogueSaisie> garde(ds);
                d->activateWindow();
                // Recorded in echecs rather than checked with QVERIFY, which would only return
                // from this lambda.
                if (!QTest::qWaitForWindowActive(d))
                    echecs << QStringLiteral("dialogue de l'objectif jamais actif");
                garde->findChild<QLineEdit *>(QStringLiteral("titre"))->setText(QStringLiteral("Frais scolaires"));
                EntreeMontant e{ds,
                    [garde]() { return garde ? garde->findChild<QLineEdit *>(QStringLiteral("montant")) : nullptr; },
                    [garde]() {
                        if (garde)
                            QTest::mouseClick(garde->boutonAction(), Qt::LeftButton);
                    }};
                e.textes << QString();
                refuserMontants(e, echecs);
                // The dialogue may have closed during the cases. If it is still open it is
                // cancelled here, so that it does not outlast the test.
                if (garde && garde->isVisible()) {
                    pages::capturer(garde, QStringLiteral("montants_saisis_objectif_refuse"));
                    QTest::mouseClick(garde->boutonAnnuler(), Qt::LeftButton);
                }
            });
            m_taches.push_back(section->ajouter());
            // Without this, a dialogue that never opened would leave echecs empty and the row
            // would pass with nothing tried.
            QTRY_VERIFY_WITH_TIMEOUT(vu, NUVRA_ATTENTE_MS);
        } else {
            EntreeMontant e = cle == u"simulateur · montant" ? simulateur(QStringLiteral("montant"))
                : cle == u"simulateur · durée"               ? simulateur(QStringLiteral("duree"))
                : cle == u"produit · taux"                   ? produit(QStringLiteral("taux"))
                : cle == u"produit · montant minimum"        ? produit(QStringLiteral("mini"))
                : cle == u"tontine · cotisation"             ? tontine()
                                                             : nouveauCredit();
            // Stops here if the page did not build its field, before any key is sent.
            QVERIFY(e.cadre && e.champ());
            m_fenetre->nav.activateWindow();
            refuserMontants(e, echecs);
            if (cle == u"simulateur · montant" && e.cadre)
                pages::capturer(e.cadre, QStringLiteral("montants_saisis_simulateur_refuse"));
        }
        // All failing cases of the row come out in one message, one per line. A failure here
        // returns at once, so the queue is compared only when every case was refused properly.
        QVERIFY2(echecs.isEmpty(), qPrintable(echecs.join(u'\n')));
        QCOMPARE(Local::file().size(), file);
    }
};

QTEST_MAIN(TestMontantsSaisis)
#include "tst_montants_saisis.moc"
