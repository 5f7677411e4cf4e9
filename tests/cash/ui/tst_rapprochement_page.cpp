// The reconciliation page: the box's figures and the live gap, the
// operations listed, switching boxes, the right to save, and the save
// against the test server (the server's gap in the history), offline and
// against a server without the procedure.
#include "cash/ui/rapprochement_page.h"
#include "core/horsligne.h"
#include "engine/credits.h"
#include "pages/messages.h"
#include "platform/backend.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/connexion_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The fixture rows and the owner signed in by init share this id, so the page's data, the server's
// rows and the session all concern one group.
const QString kOrgRappro = QStringLiteral("org-rappro");

// Builds one mobile-money movement. The currency is CDF whatever the box, and the reference is the
// id in capitals, so e1 carries E1. The default box, mm1, is the one the page is expected to open
// on.
Json mvtRappro(const QString &id, const char *type, double montant, const QString &date, const char *caisse = "mm1")
{
    return Json{{"id", u8(id)}, {"organisation_id", u8(kOrgRappro)}, {"type", type}, {"montant", montant},
        {"devise_code", "CDF"}, {"caisse_id", caisse}, {"date_mouvement", u8(date)},
        {"details", {{"canal", "mobile_money"}, {"operateur", "M-Pesa"}, {"reference", u8(id.toUpper())}}}};
}

// The physical cash box comes first, so a page that opens on mm1 has skipped it rather than taken
// the first row. The bank box is inactive and in USD, which lets a test change both status and
// currency by switching to it.
Json caissesRappro()
{
    return Json::array({Json{{"id", "cash"}, {"organisation_id", u8(kOrgRappro)}, {"type", "physique"},
                            {"nom", "Caisse"}, {"devise_code", "CDF"}},
        Json{{"id", "mm1"}, {"organisation_id", u8(kOrgRappro)}, {"type", "mobile_money"}, {"nom", "M-Pesa groupe"},
            {"devise_code", "CDF"}},
        Json{{"id", "bq1"}, {"organisation_id", u8(kOrgRappro)}, {"type", "banque"}, {"nom", "Rawbank"},
            {"devise_code", "USD"}, {"actif", false}}});
}

// A month of this year's April-like period, relative to today so that the
// default period (first of the month to today) holds it.
Json mouvementsRappro()
{
    const QDate j = credits::aujourdhui();
    const QDate debut(j.year(), j.month(), 1);
    // For mm1 the balance is 10,000 from before the period, minus 2,000, plus 500, which gives
    // 8,500. Only d1 and e2 fall inside the period, hence two operations. The 700 of e3 is dated
    // 40 days ahead and stays out of both figures. The order matters: preuveLisible edits d1
    // through its index 1.
    Json mv = Json::array({mvtRappro(QStringLiteral("e1"), "epargne", 10000, credits::jour(debut.addDays(-20))),
        mvtRappro(QStringLiteral("d1"), "depense", 2000, credits::jour(debut)),
        mvtRappro(QStringLiteral("e2"), "epargne", 500, credits::jour(debut)),
        mvtRappro(QStringLiteral("e3"), "epargne", 700, credits::jour(j.addDays(40)))});
    // A cancelled saving of the box counts nowhere.
    mv.push_back(mvtRappro(QStringLiteral("x1"), "epargne", 99999, credits::jour(debut)));
    // The cancellation points at its target through details.annule and names no box itself, so the
    // link to x1 is the id alone. If x1 were still counted, its 99,999 would show at once in the
    // balance of 8,500.
    mv.push_back(Json{{"id", "a1"}, {"organisation_id", u8(kOrgRappro)}, {"type", "annulation"}, {"montant", 99999},
        {"devise_code", "CDF"}, {"date_mouvement", u8(credits::jour(debut))},
        {"details", {{"annule", "x1"}, {"auto", true}}}});
    // This is the bank box's only movement, so the balance expected after switching to it is
    // exactly 12.50.
    mv.push_back(mvtRappro(QStringLiteral("b1"), "epargne", 12.5, credits::jour(debut), "bq1"));
    return mv;
}

// Reads a label as the user sees it: one that is missing or hidden gives an empty string, just
// like one without text. Visibility depends on the window being shown, so the page must have been
// displayed first.
QString texteRappro(QWidget *p, const char *nom)
{
    auto *l = p->findChild<QLabel *>(QLatin1String(nom));
    return l && l->isVisible() ? l->text() : QString();
}

} // namespace

// Each test starts from a fresh environment, server and navigator, so a saved row or a withdrawn
// procedure in one test cannot change the outcome of another.
class TestRapprochementPage : public QObject
{
    Q_OBJECT
private slots:
    // The server has to exist before the sign-in, which is made against it. The message zone goes
    // on the navigator because the tests read the displayed sentences back through that same
    // navigator.
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        connecterProprietaire(*m_serveur, kOrgRappro, QStringLiteral("awa@exemple.cd"), QStringLiteral("AVEC Umoja"));
        m_nav = std::make_unique<ui::Navigateur>();
        pages::zoneMessages(m_nav.get(), pages::Annonces::oui);
    }
    // Tears down in the reverse order of init, so the interface goes while the server and the
    // environment it was opened with still exist.
    void cleanup()
    {
        m_nav.reset();
        m_serveur.reset();
        m_env.reset();
    }

    void chiffresEtEcart()
    {
        RapprochementPage *p = ouvrir(Json{{"id", u8(kOrgRappro)}, {"nom", "AVEC Umoja"}});
        QCOMPARE(p->caisseChoisie(), QStringLiteral("mm1"));
        QCOMPARE(p->chiffres().solde.valeur(), 8500.0);
        QCOMPARE(p->chiffres().n, 2);
        QCOMPARE(texteRappro(p, "entrees"), QStringLiteral("Entrées de la période : 500,00 CDF"));
        QCOMPARE(texteRappro(p, "sorties"), QStringLiteral("Sorties de la période : 2 000,00 CDF"));
        QVERIFY(texteRappro(p, "solde").endsWith(QStringLiteral(" : 8 500,00 CDF")));
        QVERIFY(texteRappro(p, "ecart").isEmpty());
        QCOMPARE(p->findChild<QLabel *>(QStringLiteral("enteteOperations"))->text(),
            QStringLiteral("Opérations de la période (2)"));
        QCOMPARE(p->operations()->rowCount(), 2);
        // No operation with a proof: no empty column for one.
        QVERIFY(p->operations()->isColumnHidden(0));
        // The gap is the statement minus the computed balance: 8,450 − 8,500 = −50. It is
        // recomputed as the text changes, without any save, and a space between thousands is
        // accepted.
        p->champReleve()->setText(QStringLiteral("8 450"));
        QCOMPARE(texteRappro(p, "ecart"), QStringLiteral("Écart (relevé − Nuvra) : -50,00 CDF"));
        QCOMPARE(p->findChild<QLabel *>(QStringLiteral("ecart"))->palette().color(QPalette::WindowText), theme::bord());
        // A zero gap has its own colour, different from the one used for a shortfall, so the
        // colour has to follow each new value.
        p->champReleve()->setText(QStringLiteral("8 500"));
        QCOMPARE(p->findChild<QLabel *>(QStringLiteral("ecart"))->palette().color(QPalette::WindowText), theme::em());
        // Finer than the currency, or ambiguous: no gap is computed from it.
        for (const QString &t : {QStringLiteral("8500,004"), QStringLiteral("8.500")}) {
            p->champReleve()->setText(t);
            QVERIFY(texteRappro(p, "ecart").isEmpty());
        }
        // A negative statement is treated like an unreadable one: the gap disappears instead of
        // showing −8,503.
        p->champReleve()->setText(QStringLiteral("-3"));
        QVERIFY(texteRappro(p, "ecart").isEmpty());
        // Puts a valid statement back after the refused ones, so the captures show a gap and the
        // later change of box has a value to keep.
        p->champReleve()->setText(QStringLiteral("8 450"));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("rapprochement")));
        // The chosen account's chip keeps its whole name, focused too.
        p->findChild<QPushButton *>(QStringLiteral("caisse_mm1"))->setFocus();
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            m_nav->resize(taille);
            // Layout follows a resize through the event loop, so the width and the chips are
            // polled rather than read once.
            QTRY_COMPARE(p->width(), taille.width());
            QTRY_VERIFY(pages::pucesEntieres(p));
            QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("rapprochement") + suffixe));
        });
        m_nav->resize(1280, 800);
        QVERIFY(pages::aLaPlusPetiteTaille(m_nav.get(), QStringLiteral("rapprochement")));

        // Another box: its figures and currency, the statement kept.
        p->findChild<QPushButton *>(QStringLiteral("caisse_bq1"))->click();
        // The inactive box can still be chosen. The balance and its unit now come from bq1, while
        // the typed statement survives the switch.
        QCOMPARE(p->caisseChoisie(), QStringLiteral("bq1"));
        QCOMPARE(p->chiffres().solde.valeur(), 12.5);
        QCOMPARE(p->champReleve()->text(), QStringLiteral("8 450"));
        QVERIFY(texteRappro(p, "solde").endsWith(QStringLiteral(" : 12,50 USD")));
    }

    // An operation with its proof: the mark that opens it is a readable size
    // at desktop sizes.
    void preuveLisible()
    {
        Json mv = mouvementsRappro();
        // Only d1 receives a proof, which is enough to bring back the column that chiffresEtEcart
        // expects to be hidden.
        mv[1]["details"]["preuve"] = true;
        mv[1]["details"]["groupe_paiement"] = "gp-d1";
        RapprochementPage *p = ouvrir(Json{{"id", u8(kOrgRappro)}, {"nom", "AVEC Umoja"}}, mv);
        QVERIFY(!p->operations()->isColumnHidden(0));
        QCOMPARE(p->operations()->horizontalHeaderItem(0)->text(), QStringLiteral("Preuve"));
        for (const QSize taille : {QSize(1280, 800), QSize(1920, 1080)}) {
            m_nav->resize(taille);
            QTest::qWait(30);
            // The button is looked up again at each size, so the test does not rely on the same
            // widget surviving the resize.
            auto *b = p->operations()->findChild<QToolButton *>(QStringLiteral("preuve"));
            QVERIFY(b && b->isVisible());
            QVERIFY2(b->width() >= 36 && b->height() >= 36,
                qPrintable(QStringLiteral("%1×%2").arg(b->width()).arg(b->height())));
            QVERIFY(b->iconSize().height() >= 24);
            QVERIFY(pages::capturer(
                m_nav.get(), QStringLiteral("rapprochement_preuve_%1x%2").arg(taille.width()).arg(taille.height())));
        }
    }

    // With the role of secretary the save button is absent, not merely disabled, while the
    // operations remain readable. The other tests give no role, and there the button exists.
    void sansDroitSansBouton()
    {
        RapprochementPage *p = ouvrir(Json{{"id", u8(kOrgRappro)}, {"nom", "AVEC Umoja"}, {"mon_role", "secretaire"}});
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("enregistrer")));
        QVERIFY(p->operations());
    }

    void enregistrementEtHistorique()
    {
        // The server gets the same boxes and movements as the page, so the 8,500 in the saved row
        // can agree with the balance on screen.
        m_serveur->semer(QStringLiteral("caisses"), caissesRappro());
        Json mv = mouvementsRappro();
        m_serveur->semer(QStringLiteral("mouvements"), mv);
        RapprochementPage *p = ouvrir(Json{{"id", u8(kOrgRappro)}, {"nom", "AVEC Umoja"}});
        QVERIFY(p->historique().empty());

        // Unreadable: refused before any call.
        p->champReleve()->setText(QStringLiteral("abc"));
        attendre(p->enregistrer());
        QVERIFY(
            pages::messages(m_nav.get())
                .contains(QStringLiteral("Solde du relevé : indique un montant en chiffres (par exemple 1 500,50).")));
        // A refused text stays in the field, which is flagged as wrong, so the user can correct it
        // instead of typing it again.
        QVERIFY(p->champReleve()->property("erreur").toBool());
        QCOMPARE(p->champReleve()->text(), QStringLiteral("abc"));
        QVERIFY(m_serveur->lignes(QStringLiteral("rapprochements")).empty());

        p->champReleve()->setText(QStringLiteral("8 450"));
        // The spaces around the note are there to be trimmed: both the saved row and the message
        // must hold the bare text.
        p->champNote()->setText(QStringLiteral(" frais d'envoi "));
        // The spy is attached before the key press, so the end of the save cannot be missed
        // however soon it comes.
        QSignalSpy fini(p, &RapprochementPage::enregistrementTermine);
        QTest::keyClick(p->champReleve(), Qt::Key_Return);
        // The page must be busy as soon as the key press returns, with the button disabled, which
        // keeps a second save from starting while the first one runs.
        QVERIFY(p->occupe());
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("enregistrer"))->isEnabled());
        QTRY_VERIFY(!fini.isEmpty());
        QVERIFY(!p->occupe());
        const Json lignes = m_serveur->lignes(QStringLiteral("rapprochements"));
        QCOMPARE(lignes.size(), size_t(1));
        QCOMPARE(json::nombre(lignes[0], "solde_nuvra"), 8500.0);
        QCOMPARE(json::nombre(lignes[0], "ecart"), -50.0);
        QCOMPARE(json::texte(lignes[0], "note"), QStringLiteral("frais d'envoi"));
        // The gap came with its explanation: nothing is left to explain.
        QVERIFY(
            pages::messages(m_nav.get())
                .contains(QStringLiteral("Rapprochement enregistré : écart de -50,00 CDF, expliqué : frais d'envoi")));
        QCOMPARE(p->historique().size(), size_t(1));
        auto *h = p->findChild<QWidget *>(QStringLiteral("historique"));
        QVERIFY(h);
        QVERIFY(
            h->findChild<QLabel *>(QStringLiteral("titre"))->text().endsWith(QStringLiteral(" · écart -50,00 CDF")));
        // The statement is still in the field after a successful save, and the two failing saves
        // below reuse it.
        QCOMPARE(p->champReleve()->text(), QStringLiteral("8 450"));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("rapprochement_historique")));

        // Offline: the no-connection sentence, the history kept.
        m_serveur->suspendre();
        fini.clear();
        attendre(p->enregistrer());
        QVERIFY(pages::messages(m_nav.get())
                    .contains(QStringLiteral(
                        "Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.")));
        QCOMPARE(p->historique().size(), size_t(1));
        QVERIFY(!p->occupe());
        m_serveur->reprendre();
        // Clears the offline state left by the previous step, so the next failure is down to the
        // missing procedure and not to the network.
        Local::effacerHorsLigne();

        // A server without the procedure: the script sentence.
        m_serveur->retirerProcedure(QStringLiteral("rapprocher_caisse"));
        attendre(p->enregistrer());
        QVERIFY(
            pages::messages(m_nav.get())
                .contains(QStringLiteral(
                    "Le serveur n'a pas encore le rapprochement : exécute d'abord le script SQL v0.22 dans Supabase.")));
        // Still the single row of the first save: neither the offline attempt nor the refused one
        // added anything.
        QCOMPARE(m_serveur->lignes(QStringLiteral("rapprochements")).size(), size_t(1));
    }

    // With nothing but the physical cash box there is no account to reconcile, and the page says
    // where to add one. The page is built by hand here because ouvrir always supplies the three
    // boxes.
    void sansCompte()
    {
        Json c = Json::array({caissesRappro()[0]});
        pages::semerOrg(Json{{"id", u8(kOrgRappro)}, {"nom", "AVEC Umoja"}},
            Json{{"m", Json::array()}, {"mv", Json::array()}, {"caisses", c}});
        auto *p = new RapprochementPage(Json{{"id", u8(kOrgRappro)}, {"nom", "AVEC Umoja"}});
        QSignalSpy affichee(p, &PageOrg::affichee);
        m_nav->definirRacine(p);
        pages::montrer(m_nav.get(), {1280, 800});
        QTRY_VERIFY(!affichee.isEmpty());
        QCOMPARE(p->findChild<QLabel *>(QStringLiteral("vide"))->text(),
            QStringLiteral(
                "Aucun compte Mobile Money ou bancaire. Ajoute-le dans « Caisse et fonds › Ajouter une caisse »."));
    }

private:
    // Seeds the organisation, shows the page and waits for both its display and its history. The
    // spies precede definirRacine, and a wait is skipped when its signal has already arrived,
    // since waiting for a second one would use up the whole delay. A timeout is not reported here;
    // the caller's checks have to catch it.
    RapprochementPage *ouvrir(const Json &org, const Json &mv = mouvementsRappro())
    {
        pages::semerOrg(org, Json{{"m", Json::array()}, {"mv", mv}, {"caisses", caissesRappro()}});
        auto *p = new RapprochementPage(org);
        QSignalSpy affichee(p, &PageOrg::affichee);
        QSignalSpy historique(p, &RapprochementPage::historiqueCharge);
        m_nav->definirRacine(p);
        pages::montrer(m_nav.get(), {1280, 800});
        if (affichee.isEmpty())
            affichee.wait(NUVRA_ATTENTE_MS);
        if (historique.isEmpty())
            historique.wait(NUVRA_ATTENTE_MS);
        return p;
    }

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
    std::unique_ptr<ui::Navigateur> m_nav;
};

NUVRA_TEST_MAIN(TestRapprochementPage)
#include "tst_rapprochement_page.moc"
