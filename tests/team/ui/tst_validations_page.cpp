// The validations page, its hub card and the thresholds page against the
// local test server: who sees which button, a local request, deciding and
// withdrawing through the procedures, the card's count, and the thresholds
// saved on the latest configuration (probing the backend only to enable).
#include "support/json_test.h"
#include "core/horsligne.h"
#include "platform/db.h"
#include "platform/preferences_app.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "team/ui/seuils_validation_page.h"
#include "team/ui/validations_carte.h"
#include "team/ui/validations_page.h"
#include "team/validations.h"
#include "team/validations_vue.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A JSON value from a literal.

const QString kOrgValidationsPage = QStringLiteral("o1");

// The local copy the pages open from: member m1 carries number 4, the only threshold is 50 USD,
// and the team has one active member or nobody. With equipier false the thresholds page shows its
// alerteEquipe label; with true it does not, and the tests check both.
Json snapshotValidationsPage(bool equipier)
{
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 4}, {"nom_complet", "Amani Furaha"}}});
    s["cfg"] = Json{{"taux_interet", 5}, {"validation", Json{{"seuils", Json{{"USD", 50}}}}}};
    s["equipe"] = equipier ? Json::array({Json{{"id", "e1"}, {"statut", "actif"}}}) : Json::array();
    return s;
}

// Reads every push button under the card, hidden ones included, because findChildren does not
// filter on visibility. The tests compare the whole list, so an extra, missing or reordered button
// fails them. carte must not be null.
QStringList boutons(QWidget *carte)
{
    QStringList t;
    for (auto *b : carte->findChildren<QPushButton *>())
        t << b->text();
    return t;
}

// The card of the request whose label is libelle.
QWidget *carteDe(QWidget *page, const QString &libelle)
{
    // Cards are recognised by their object name, then by a label whose text is exactly libelle.
    // The first match wins, so seeded requests need distinct labels, and a label the page shortens
    // cannot be found this way.
    for (QWidget *c : page->findChildren<QWidget *>(QStringLiteral("demande")))
        for (QLabel *l : c->findChildren<QLabel *>())
            if (l->text() == libelle)
                return c;
    // Null means that no such card is shown yet, which lets callers poll this function while the
    // list is loading.
    return nullptr;
}

QString statutDe(QWidget *carte)
{
    auto *l = carte->findChild<QLabel *>(QStringLiteral("statut"));
    // A card without a statut label gives an empty string, so the comparison fails with a readable
    // difference instead of dereferencing null.
    return l ? l->text() : QString();
}

} // namespace

// Qt Test runs init and cleanup around each slot, so every scenario starts on a new environment
// and a new server, and a request decided in one cannot reach the next. The usual path is to store
// the organisation's copy, sign in, seed three requests, open a page, then compare what its cards
// show with the server's rows and its journal of calls.
class TestValidationsPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The environment is created before the server and cleanup releases them in the opposite
        // order, so the environment is there for the server's whole life. Keep both orders in
        // step.
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        Pref::animations.definir(false);
    }
    void cleanup()
    {
        // Restored here rather than at the end of each test, because cleanup also runs after a
        // failed check.
        Pref::animations.definir(true);
        m_serveur.reset();
        m_env.reset();
    }

    // One long scenario on a single page, where the order counts: the last part refuses a request
    // that the second part has already approved.
    void boutonsSelonLeDemandeur()
    {
        const Json org =
            pages::semerOrg(Json{{"id", u8(kOrgValidationsPage)}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}},
                snapshotValidationsPage(true));
        // Queued before signing in: it stays in this device's queue.
        attendre(validations::demanderValidation(org, "CDF", "Achat de chaises", QStringLiteral("m1"),
            Json::array({Json{{"type", "depense"}, {"montant", 90000}, {"devise_code", "CDF"}}}), "depense"));
        ui::Navigateur nav;
        ValidationsPage *p = ouvrirAvecDemandes(nav, org);
        QVERIFY(p);

        QWidget *mienne = carteDe(p, QStringLiteral("Loyer du local"));
        // This request was seeded with the signed-in user's id as its author, so it offers
        // withdrawal and neither of the two decisions.
        QCOMPARE(boutons(mienne), QStringList{QStringLiteral("Retirer ma demande")});
        QVERIFY(mienne->findChild<QLabel *>(QStringLiteral("demandee"))->text().endsWith(QStringLiteral(" (par toi)")));

        QWidget *autre = carteDe(p, QStringLiteral("Crédit à Amani"));
        // Written by u-autre, so it can be decided but not withdrawn. The parentheses around the
        // list keep its comma from being read as a separator between macro arguments.
        QCOMPARE(boutons(autre), (QStringList{QStringLiteral("Refuser"), QStringLiteral("Approuver")}));
        QVERIFY(!autre->findChild<QLabel *>(QStringLiteral("demandee"))->text().contains(QStringLiteral("par toi")));
        bool membre = false;
        // The request holds only the id m1; the number and the name in this label come from the
        // organisation's copy.
        for (QLabel *l : autre->findChildren<QLabel *>())
            membre |= l->text() == QStringLiteral("Membre : 4. Amani Furaha");
        QVERIFY(membre);

        QWidget *locale = carteDe(p, QStringLiteral("Achat de chaises"));
        QVERIFY(locale);
        // No server row exists for a request still in the queue, so it has nothing to decide or
        // withdraw. It is still marked as the user's own, although it was queued before signing
        // in.
        QCOMPARE(statutDe(locale), QStringLiteral("Pas encore envoyée"));
        QVERIFY(boutons(locale).isEmpty());
        QVERIFY(locale->findChild<QLabel *>(QStringLiteral("demandee"))->text().endsWith(QStringLiteral(" (par toi)")));
        // A request already decided stays in the list with its outcome.
        QCOMPARE(statutDe(carteDe(p, QStringLiteral("Ancienne"))), QStringLiteral("Approuvée"));
        QVERIFY(pages::capturer(&nav, QStringLiteral("validations_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("validations_page")));

        // Approving with a remark: the procedure, the copy downloaded again, the list reloaded.
        dialogues_test::quand(QStringLiteral("decision"), [](QDialog *d) {
            // The spaces around the remark are deliberate: the server's row is expected to hold it
            // trimmed, as "Pièce vue".
            dialogues_test::remplir(d, QStringLiteral("Remarque (facultatif)"), QStringLiteral("  Pièce vue  "));
            d->accept();
        });
        // Emptied so that the single decision call and the download of movements checked below can
        // only come from this approval.
        m_serveur->viderJournal();
        // A copy of the row taken while it is still waiting. It is not refreshed after the
        // approval, and that stale copy is what the refusal further down sends.
        const Json demande = m_serveur->lignesOu("validations", "libelle", "Crédit à Amani")[0];
        attendre(p->decider(demande, true));
        const Json apres = m_serveur->lignesOu("validations", "libelle", "Crédit à Amani")[0];
        QCOMPARE(json::texte(apres, "statut"), QStringLiteral("approuvee"));
        QCOMPARE(json::texte(apres, "motif"), QStringLiteral("Pièce vue"));
        QCOMPARE(m_serveur->journal(QStringLiteral("/rpc/decider_validation")).size(), 1);
        QVERIFY(!m_serveur->journal(QStringLiteral("/rest/v1/mouvements")).isEmpty()); // the copy downloaded again
        // Polled, with the card looked up again at each try, so the test does not depend on the
        // reload being over when the decision's task ends.
        QTRY_COMPARE(statutDe(carteDe(p, QStringLiteral("Crédit à Amani"))), QStringLiteral("Approuvée"));
        QVERIFY(pages::messages(p).contains(QStringLiteral("Approuvé : opération enregistrée.")));
        QVERIFY(!p->occupe());

        // Withdrawing one's own: no confirmation.
        attendre(p->retirer(m_serveur->lignesOu("validations", "libelle", "Loyer du local")[0]));
        QCOMPARE(json::texte(m_serveur->lignesOu("validations", "libelle", "Loyer du local")[0], "statut"),
            QStringLiteral("annulee"));
        QTRY_COMPARE(statutDe(carteDe(p, QStringLiteral("Loyer du local"))), QStringLiteral("Retirée"));
        QVERIFY(pages::messages(p).contains(QStringLiteral("Demande retirée.")));

        // A refusal by the server (already decided): said in the dialog,
        // which stays open with the motive typed; closed, the list reloads.
        const int avant = dialogues_test::vus();
        // The handler is registered before the call that opens the dialog, and it answers with a
        // motive, the field marked with a star for a refusal.
        dialogues_test::quand(QStringLiteral("decision"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Motif du refus *"), QStringLiteral("Pièce manquante"));
            d->accept();
        });
        // Kept instead of awaited: the task ends only once the dialog is closed, and the server's
        // refusal leaves it open. Waiting here would block before reject() is reached.
        auto t = p->decider(demande, false);
        ui::DialogueSaisie *d = nullptr;
        // The order of the conditions matters: the dialog must exist and be visible, and its error
        // label must exist, before the text is read. Each try starts again from a fresh lookup.
        QTRY_VERIFY((d = p->findChild<ui::DialogueSaisie *>(QStringLiteral("decision"))) && d->isVisible()
            && d->erreur() && d->erreur()->text() == QStringLiteral("Cette demande a déjà été traitée."));
        // One more dialog than before, not two: the error is written in the dialog already open
        // and no second one is raised.
        QCOMPARE(dialogues_test::vus(), avant + 1);
        // While the dialog waits for the user the page must not count as busy, even though the
        // decision's task is still pending.
        QVERIFY(d->isVisible() && !p->occupe());
        QCOMPARE(d->findChild<QLineEdit *>()->text(), QStringLiteral("Pièce manquante"));
        // Closing the dialog is what lets the pending task finish, so it has to come before the
        // wait.
        d->reject();
        attendre(std::move(t));
    }

    // A request another client wrote with a megabyte of label and of
    // motive deep in its movement: the page opens with its texts cut and
    // its cards within the window, says why the request cannot be
    // approved, and lets it be refused.
    void demandeNonApprouvable()
    {
        const Json org =
            pages::semerOrg(Json{{"id", u8(kOrgValidationsPage)}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}},
                snapshotValidationsPage(true));
        // 1 << 20 is 1,048,576 characters, far over the 500 quoted in the expected message. The
        // same text serves as the label, as a motive in the details and as another motive one
        // level deeper.
        const std::string mio(1 << 20, 'm');
        m_serveur->semer("validations",
            Json{{"id", "v-geante"}, {"organisation_id", u8(kOrgValidationsPage)}, {"nature", "depense"},
                {"montant", 5000}, {"devise_code", "CDF"}, {"libelle", mio},
                {"contenu",
                    Json::array({Json{{"type", "depense"}, {"montant", 5000}, {"devise_code", "CDF"},
                        {"details", {{"x", {{"motif", mio}}}, {"motif", mio}}}}})},
                {"statut", "en_attente"}, {"demande_par", "u-autre"}, {"demande_le", "2026-12-12T09:00:00Z"}});
        ui::Navigateur nav;
        ValidationsPage *p = ouvrirAvecDemandes(nav, org);
        QVERIFY(p);
        QWidget *carte = nullptr;
        // carteDe cannot find this card because its label is cut, so the card is recognised by the
        // nonApprouvable label that only this request should carry.
        for (QWidget *c : p->findChildren<QWidget *>(QStringLiteral("demande")))
            if (c->findChild<QLabel *>(QStringLiteral("nonApprouvable")))
                carte = c;
        QVERIFY(carte);
        QCOMPARE(carte->findChild<QLabel *>(QStringLiteral("nonApprouvable"))->text(),
            validations::texteNonApprouvable(QStringLiteral("Texte trop long : 500 caractères au plus.")));
        QCOMPARE(boutons(carte), QStringList{QStringLiteral("Refuser")});
        // Every label of the card is checked, not just the title. A failure prints the first 80
        // characters only, since the text at fault could be a megabyte long.
        for (QLabel *l : carte->findChildren<QLabel *>())
            QVERIFY2(l->text().size() < 400, qPrintable(l->text().left(80)));
        // The page is rebuilt after each resize, and the short wait lets the layout settle before
        // the capture and the check for sideways scrolling.
        pages::pourChaqueAffichage([&](QSize taille, const QString &suffixe) {
            nav.resize(taille);
            p->reconstruire();
            QTest::qWait(30);
            QVERIFY(pages::capturer(&nav, QStringLiteral("validations_page_non_approuvable") + suffixe));
            QVERIFY2(pages::sansDefilementLateral(&nav), qPrintable(suffixe));
        });

        dialogues_test::quand(QStringLiteral("decision"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Motif du refus *"), QStringLiteral("Motif illisible"));
            d->accept();
        });
        // The refusal goes through the same procedure as for an ordinary request: content that
        // blocks approval must not block refusal.
        attendre(p->decider(m_serveur->lignesOu("validations", "id", "v-geante")[0], false));
        QCOMPARE(
            json::texte(m_serveur->lignesOu("validations", "id", "v-geante")[0], "statut"), QStringLiteral("refusee"));
    }

    // A request is shown by what its movements take out: one stating 50 CDF
    // beside a movement of 5,000,000 shows 5,000,000, says why it cannot be
    // approved and offers its refusal alone; one in two currencies shows
    // each total, on its card and in the confirmation.
    void montantDesMouvements()
    {
        const Json org =
            pages::semerOrg(Json{{"id", u8(kOrgValidationsPage)}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}},
                snapshotValidationsPage(true));
        const auto depense = [](double montant, const char *devise) {
            return Json{{"type", "depense"}, {"montant", montant}, {"devise_code", devise}};
        };
        // montant and devise are what the request states, contenu is what it would really move.
        // Taking them separately lets a test make the two disagree.
        const auto demande = [&](const char *id, const char *libelle, double montant, const char *devise,
                                 const Json &contenu) {
            return Json{{"id", id}, {"organisation_id", u8(kOrgValidationsPage)}, {"nature", "depense"},
                {"montant", montant}, {"devise_code", devise}, {"libelle", libelle}, {"contenu", contenu},
                {"statut", "en_attente"}, {"demande_par", "u-autre"}, {"demande_le", "2026-12-12T09:00:00Z"}};
        };
        // The first request states 50 CDF but moves 5,000,000 CDF. The second states 150.25 USD,
        // which agrees with its dollar movements (100 + 50.25), and also takes out 5,000 CDF that
        // its stated amount does not mention.
        m_serveur->semer("validations",
            Json::array({demande("v-50", "Générateur", 50, "CDF", Json::array({depense(5000000, "CDF")})),
                demande("v-deux", "Achats mixtes", 150.25, "USD",
                    Json::array({depense(100, "USD"), depense(5000, "CDF"), depense(50.25, "USD")}))}));
        ui::Navigateur nav;
        ValidationsPage *p = ouvrirAvecDemandes(nav, org);
        QVERIFY(p);
        const auto textes = [](QWidget *carte) {
            QStringList t;
            for (QLabel *l : carte->findChildren<QLabel *>())
                t << l->text();
            return t;
        };

        QWidget *annonce50 = carteDe(p, QStringLiteral("Générateur"));
        QVERIFY(annonce50);
        QVERIFY2(textes(annonce50).contains(QStringLiteral("Dépense · 5 000 000,00 CDF")),
            qPrintable(textes(annonce50).join(u'|')));
        // filter keeps the texts that contain the string, so an empty result means that the stated
        // 50 CDF appears nowhere on the card.
        QVERIFY(textes(annonce50).filter(QStringLiteral(" 50,00 CDF")).isEmpty());
        QCOMPARE(annonce50->findChild<QLabel *>(QStringLiteral("nonApprouvable"))->text(),
            validations::texteNonApprouvable(validations::messageMontantDemande()));
        QCOMPARE(boutons(annonce50), QStringList{QStringLiteral("Refuser")});

        QWidget *deux = carteDe(p, QStringLiteral("Achats mixtes"));
        QVERIFY(deux);
        // Movements are added up per currency and never across currencies: 100 + 50.25 gives
        // 150,25 USD, and the 5 000,00 CDF stays a separate term.
        QVERIFY2(textes(deux).contains(QStringLiteral("Dépense · 150,25 USD + 5 000,00 CDF")),
            qPrintable(textes(deux).join(u'|')));
        // A second currency alone does not block approval; here the stated amount matches the
        // total in its own currency.
        QVERIFY(!deux->findChild<QLabel *>(QStringLiteral("nonApprouvable")));
        QCOMPARE(boutons(deux), (QStringList{QStringLiteral("Refuser"), QStringLiteral("Approuver")}));
        // Filled by the handler through a reference, which is valid because the decision is
        // awaited within this function. Rejecting the dialog must leave the row waiting, as
        // checked last.
        QString confirmation;
        dialogues_test::quand(QStringLiteral("decision"), [&confirmation](QDialog *d) {
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->text().startsWith(QStringLiteral("L'argent sortira")))
                    confirmation = l->text();
            d->reject();
        });
        attendre(p->decider(m_serveur->lignesOu("validations", "id", "v-deux")[0], true));
        QCOMPARE(confirmation,
            QStringLiteral(
                "L'argent sortira aujourd'hui (150,25 USD + 5 000,00 CDF). Vérifie la pièce et la personne."));
        QCOMPARE(
            json::texte(m_serveur->lignesOu("validations", "id", "v-deux")[0], "statut"), QStringLiteral("en_attente"));
    }

    // Closing the page while the server answers: the withdrawal is done
    // and nothing of the closed page is read afterwards.
    void fermeePendantLAppel()
    {
        const Json org =
            pages::semerOrg(Json{{"id", u8(kOrgValidationsPage)}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}},
                snapshotValidationsPage(true));
        ui::Navigateur nav;
        ValidationsPage *p = ouvrirAvecDemandes(nav, org);
        QVERIFY(p);

        // This fault holds back the answer to the withdrawal until relacher(), which gives a
        // moment when the call has left and the page can be destroyed.
        serveur_test::Panne retenue;
        retenue.genre = serveur_test::Panne::Genre::Retenue;
        retenue.chemin = QStringLiteral("/rpc/retirer_validation");
        m_serveur->injecter(retenue);
        auto retrait = p->retirer(m_serveur->lignesOu("validations", "libelle", "Loyer du local")[0]);
        // Waits until the server has received the call. Deleting the page earlier could test a
        // withdrawal that was never sent.
        QTRY_VERIFY(!m_serveur->journal(QStringLiteral("/rpc/retirer_validation")).isEmpty());
        // The order is the point of the test: the page is destroyed first and the answer released
        // afterwards, so the task resumes with no page behind it.
        delete p;
        m_serveur->relacher();
        attendre(std::move(retrait));
        QCOMPARE(json::texte(m_serveur->lignesOu("validations", "libelle", "Loyer du local")[0], "statut"),
            QStringLiteral("annulee"));
    }

    // Same requests as elsewhere, seen by a secretary: the card of another person's request is
    // still shown, without any button, and a line names the roles that may decide.
    void sansDroitDeValider()
    {
        const Json org =
            pages::semerOrg(Json{{"id", u8(kOrgValidationsPage)}, {"nom", "AVEC Umoja"}, {"mon_role", "secretaire"}},
                snapshotValidationsPage(true));
        const QString moi = connecter();
        semerDemandes(moi);
        ValidationsPage p(org);
        pages::montrer(&p);
        QTRY_VERIFY(carteDe(&p, QStringLiteral("Crédit à Amani")));
        QVERIFY(boutons(carteDe(&p, QStringLiteral("Crédit à Amani"))).isEmpty());
        bool ligne = false;
        for (QLabel *l : p.findChildren<QLabel *>())
            ligne |= l->text().contains(QStringLiteral("(propriétaire, président, trésorier)"));
        QVERIFY(ligne);

        // The card neither draws nor asks the server without the right.
        m_serveur->viderJournal();
        ValidationsCarte carte(org, {});
        // Another person's request is waiting on the server, so 0 comes from the missing right and
        // not from an empty list. The journal check that follows shows that no request was sent to
        // find out.
        QCOMPARE(attendre(validations::compterEnAttente(org)), 0);
        QVERIFY(m_serveur->journal(QStringLiteral("/rest/v1/validations")).isEmpty());
        QVERIFY(carte.isHidden());
    }

    void carteEnAttente()
    {
        const Json org = pages::semerOrg(
            Json{{"id", u8(kOrgValidationsPage)}, {"nom", "AVEC Umoja"}}, snapshotValidationsPage(true));
        const QString moi = connecter();
        semerDemandes(moi);
        // Only others' waiting requests count (one of others, one own, one decided).
        QCOMPARE(attendre(validations::compterEnAttente(org)), 1);
        int rappels = 0;
        ValidationsCarte carte(org, [&rappels]() { ++rappels; });
        pages::montrer(&carte, {600, 120});
        // The card gets its count after it has been created, so the count and the title are both
        // polled before the text is compared.
        QTRY_COMPARE(carte.compte(), 1);
        QTRY_VERIFY(carte.findChild<QLabel *>(QStringLiteral("titreValidations")));
        QCOMPARE(carte.findChild<QLabel *>(QStringLiteral("titreValidations"))->text(),
            QStringLiteral("1 opération(s) à valider"));

        // Any failure counts 0.
        serveur_test::Panne panne;
        panne.chemin = QStringLiteral("validations");
        panne.statut = 500;
        m_serveur->injecter(panne);
        // The same call gave 1 above with the same rows, so this 0 is due to the 500 answer and
        // shows that the earlier count is not reused.
        QCOMPARE(attendre(validations::compterEnAttente(org)), 0);
    }

    // Checks three things in turn: bad input stops the save before anything is queued, a save
    // starts from the stored configuration rather than the one the page opened with, and turning a
    // threshold on asks the server once.
    void seuilsEnregistres()
    {
        const Json org =
            pages::semerOrg(Json{{"id", u8(kOrgValidationsPage)}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}},
                snapshotValidationsPage(false));
        connecter();
        SeuilsValidationPage p(org);
        pages::montrerAvecMessages(&p, {900, 600});
        QTRY_VERIFY(p.estPrete());
        QVERIFY(p.findChild<QLabel *>(QStringLiteral("alerteEquipe"))); // nobody else in the team
        // Taken only once the page reports that it is ready; the same field is then reused for
        // both the refused and the accepted entry.
        QLineEdit *cdf = p.champ(QStringLiteral("CDF"));
        QVERIFY(cdf);
        QVERIFY(pages::capturer(&p, QStringLiteral("seuils_validation_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&p, QStringLiteral("seuils_validation_page")));

        // A wrong field stops the save, naming its currency.
        cdf->setText(QStringLiteral("0"));
        attendre(p.enregistrer());
        QTRY_VERIFY(
            pages::messages(&p).contains(QStringLiteral("Seuil CDF : indique un montant positif, ou laisse vide.")));
        // An empty queue shows that the refused entry produced no operation at all.
        QVERIFY(Local::file().empty());

        // The configuration changed since the page opened: the save keeps it.
        Json s = snapshotValidationsPage(false);
        // The penalty is added to the stored copy behind the open page's back. A save built from
        // what the page loaded would lose it.
        s["cfg"]["penalite"] = 200;
        Local::ecrire(QStringLiteral("org_") + kOrgValidationsPage, s);
        m_serveur->viderJournal();
        cdf->setText(QStringLiteral("100 000"));
        attendre(p.enregistrer());
        QCOMPARE(m_serveur->journal(QStringLiteral("/rest/v1/validations")).size(), 1); // the probe
        const Json op = pages::derniereOp();
        QCOMPARE(json::texte(op, "type"), QStringLiteral("org_config"));
        // Both the penalty added later and the interest rate already there must be in the
        // operation: the save sends the whole configuration, not the thresholds alone.
        QCOMPARE(op["cfg"]["penalite"].get<int>(), 200);
        QCOMPARE(op["cfg"]["taux_interet"].get<int>(), 5);
        // "100 000" typed with its space is read as 100000. The saved thresholds hold CDF alone;
        // the 50 USD of the stored copy is not in them.
        QCOMPARE(op["cfg"]["validation"], J(R"({"seuils":{"CDF":100000.0}})"));
    }

    void seuilsHorsLigne()
    {
        const Json org =
            pages::semerOrg(Json{{"id", u8(kOrgValidationsPage)}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}},
                snapshotValidationsPage(true));
        SeuilsValidationPage p(org);
        pages::montrerAvecMessages(&p, {900, 600});
        QTRY_VERIFY(p.estPrete());
        // The counterpart of the previous test: this copy has an active team member, so the
        // warning about being alone is absent.
        QVERIFY(!p.findChild<QLabel *>(QStringLiteral("alerteEquipe")));
        // Suspended only after the page is ready, so that what is tested is the save without a
        // server and not the opening.
        m_serveur->suspendre();

        // Enabling needs the backend: nothing saved.
        p.champ(QStringLiteral("CDF"))->setText(QStringLiteral("5000"));
        attendre(p.enregistrer());
        // Matched by its beginning only, because the reason that follows the colon is not fixed
        // here.
        QTRY_VERIFY(!pages::messages(&p).filter(QStringLiteral("Activation impossible pour le moment : ")).isEmpty());
        QVERIFY(Local::file().empty());

        // Disabling works offline; every field empty removes every threshold.
        Local::effacerHorsLigne();
        for (auto *e : p.findChildren<QLineEdit *>())
            e->clear();
        attendre(p.enregistrer());
        const Json op = pages::derniereOp();
        // Disabling writes an empty seuils object instead of dropping the key. The operation is
        // queued although the server is still suspended.
        QCOMPARE(op["cfg"]["validation"], J(R"({"seuils":{}})"));
        QVERIFY(pages::messages(&p).contains(QStringLiteral("Validation à deux personnes désactivée.")));
    }

    void seuilsEchecVisible()
    {
        // The organisation's copy is gone and the backend unreachable: the
        // save fails and says so instead of doing nothing.
        const Json org =
            pages::semerOrg(Json{{"id", u8(kOrgValidationsPage)}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}},
                snapshotValidationsPage(true));
        SeuilsValidationPage p(org);
        pages::montrerAvecMessages(&p, {900, 600});
        QTRY_VERIFY(p.estPrete());
        m_serveur->suspendre();
        // A null value replaces the stored copy after the page has loaded it, so the failure
        // happens at the save.
        Local::ecrire(QStringLiteral("org_") + kOrgValidationsPage, Json());
        // Empty fields mean disabling, which needs no probe, so the error comes from the missing
        // copy and not from the attempt to reach the server.
        for (auto *e : p.findChildren<QLineEdit *>())
            e->clear();
        attendre(p.enregistrer());
        QVERIFY(Local::file().empty());
        // The wording of the error is left open; what matters is that something is said and that
        // it is not the success message checked next.
        QTRY_VERIFY(!pages::messages(&p).isEmpty());
        QVERIFY(!pages::messages(&p).contains(QStringLiteral("Validation à deux personnes désactivée.")));
    }

private:
    // Creates the account and signs in with it. The returned id has to be passed to semerDemandes,
    // which uses it to make one of the requests the user's own.
    QString connecter()
    {
        const QString uid = m_serveur->creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        // The signed-in user owns the organisation on the server too.
        m_serveur->semer("organisations",
            Json{{"id", u8(kOrgValidationsPage)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(uid)}});
        return uid;
    }
    // Signs in, seeds the requests and shows the page once its cards are
    // there (null if they never come).
    ValidationsPage *ouvrirAvecDemandes(ui::Navigateur &nav, const Json &org)
    {
        // Signing in comes first because the requests need the user's id, and both must be done
        // before the page loads its list.
        semerDemandes(connecter());
        auto *p = pages::ouvrirRacine(nav, new ValidationsPage(org));
        // The wait stops at the first sight of the user's own request. On a timeout the null
        // result lets the caller's QVERIFY end the test instead of using an empty page.
        return QTest::qWaitFor(
                   [p] { return carteDe(p, QStringLiteral("Loyer du local")) != nullptr; }, NUVRA_ATTENTE_MS)
            ? p
            : nullptr;
    }

    // Seeds one request per case: v-autre waits and comes from someone else, v-moi waits and
    // belongs to moi, v-vieille is already approved. Of the three, only v-autre counts as waiting
    // for this user. Its membre_id must stay m1 to match the member in the local copy.
    void semerDemandes(const QString &moi)
    {
        m_serveur->semer("validations",
            Json::array(
                {Json{{"id", "v-autre"}, {"organisation_id", u8(kOrgValidationsPage)}, {"nature", "credit"},
                     {"montant", 250000}, {"devise_code", "CDF"}, {"libelle", "Crédit à Amani"}, {"membre_id", "m1"},
                     {"contenu",
                         Json::array(
                             {Json{{"type", "decaissement_credit"}, {"montant", 250000}, {"devise_code", "CDF"}}})},
                     {"statut", "en_attente"}, {"demande_par", "u-autre"}, {"demande_le", "2026-12-10T09:00:00Z"}},
                    Json{{"id", "v-moi"}, {"organisation_id", u8(kOrgValidationsPage)}, {"nature", "depense"},
                        {"montant", 80000}, {"devise_code", "CDF"}, {"libelle", "Loyer du local"},
                        {"contenu",
                            Json::array({Json{{"type", "depense"}, {"montant", 80000}, {"devise_code", "CDF"}}})},
                        {"statut", "en_attente"}, {"demande_par", u8(moi)}, {"demande_le", "2026-12-11T09:00:00Z"}},
                    Json{{"id", "v-vieille"}, {"organisation_id", u8(kOrgValidationsPage)}, {"nature", "capital"},
                        {"montant", 10}, {"devise_code", "USD"}, {"libelle", "Ancienne"},
                        {"contenu",
                            Json::array({Json{{"type", "retrait_capital"}, {"montant", 10}, {"devise_code", "USD"}}})},
                        {"statut", "approuvee"}, {"motif", "Pièce vue"}, {"demande_par", "u-autre"},
                        {"demande_le", "2026-12-01T09:00:00Z"}}}));
    }

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

// The moc include that follows is required because a class with Q_OBJECT is defined in this source
// file rather than in a header.
NUVRA_TEST_MAIN(TestValidationsPage)
#include "tst_validations_page.moc"
