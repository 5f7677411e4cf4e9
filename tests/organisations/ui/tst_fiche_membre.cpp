// The member page driven as a user would: its sections by module, the
// missing member, the latest load winning, the fine actions (a fine paid on
// the spot with its receipt, a deferred one, settling two currencies in one
// operation, a ceiling refusal writing nothing, a blank cancellation reason),
// the photo, and the full member sheet through the share sheet; with
// screenshots.
#include "core/horsligne.h"
#include "core/operations.h"
#include "pages/messages.h"
#include "documents/recu_pdf.h"
#include "documents/ui/partage.h"
#include "organisations/ui/fiche_membre.h"
#include "pages/registre.h"
#include "platform/preferences_app.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "platform/ui/dialogues.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "team/equipe.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextDocument>

namespace {

// Drives the member page inside a real navigator, on a made-up organisation whose snapshot comes
// in a full and a bare form. Tests seed the local store, open the page through ouvrir(), answer
// its dialogs with handlers registered beforehand, then check labels, queued movements and
// receipts. The organisation id is part of the storage keys, so the seeds and the page must agree
// on it. Amounts expected in the tests are derived from the fixtures below, so changing a fixture
// means recomputing them.
const Json kOrg = Json{{"id", "org-f"}, {"nom", "AVEC Tujenge"}, {"devise_reference", "CDF"}};

// Builds one movement of member m1. The extra fields are copied last, so one with the same name as
// a base field replaces it.
Json mvt(
    const char *id, const char *type, double montant, const char *devise, const char *date, Json extra = Json::object())
{
    Json m = Json{{"id", id}, {"membre_id", "m1"}, {"type", type}, {"montant", montant}, {"devise_code", devise},
        {"date_mouvement", date}};
    for (auto &[k, v] : extra.items())
        m[k] = v;
    return m;
}

// The three entries differ on purpose: "retard" has no severity and is later queued as "normale",
// "bagarre" is marked serious, and only "tel" names a currency, the others falling back to the
// organisation's CDF.
const Json kSanctions =
    Json::array({Json{{"code", "retard"}, {"nom", "Retard"}, {"montant", 1500.5}, {"declencheur", "retard"}},
        Json{{"code", "bagarre"}, {"nom", "Bagarre"}, {"montant", 10000}, {"gravite", "grave"}},
        Json{{"code", "tel"}, {"nom", "Téléphone en réunion"}, {"montant", 2}, {"devise", "USD"}}});

// The full form turns on every section the tests look at; the bare form keeps the same member and
// savings but lists only the meetings module. Savings of 12500 + 5000 make the 17500 in "tot", and
// 5 + 2 parts at 2500 each give the same sum.
Json snapshotFicheMembre(bool complet)
{
    Json s = Json::object();
    s["m"] = Json::array(
        {Json{{"id", "m1"}, {"numero", 4}, {"nom_complet", "Amani Furaha"}, {"sexe", complet ? "F" : "X"},
             {"telephone", "+243 810 000 004"}, {"email", complet ? "" : "amani@exemple.org"},
             {"domicile", "Goma, quartier Katindo"}, {"profession", "Couturière"}, {"date_naissance", "1988-06-02"}},
            Json{{"id", "m2"}, {"numero", 5}, {"nom_complet", "Béatrice Kahindo"}}});
    // Present in both forms, so when the savings card is missing from the bare page it is the
    // module list that hides it, not a lack of data.
    Json mv = Json::array({mvt("e1", "epargne", 12500, "CDF", "2024-02-01", Json{{"details", {{"parts", 5}}}}),
        mvt("e2", "epargne", 5000, "CDF", "2024-03-01", Json{{"details", {{"parts", 2}}}})});
    if (complet) {
        mv.push_back(mvt("d1", "decaissement_credit", 50000, "CDF", "2024-01-05", Json{{"credit_id", "c1"}}));
        mv.push_back(mvt("r1", "remboursement_capital", 10000, "CDF", "2024-03-05", Json{{"credit_id", "c1"}}));
        // Two unpaid fines in two currencies, 1000 CDF and 2 USD. The totals, the two-line
        // settlement, the ceiling refusal and the cancellation all depend on this pair.
        mv.push_back(mvt("a1", "amende_due", 1000, "CDF", "2024-03-01", Json{{"details", {{"categorie", "Absence"}}}}));
        mv.push_back(mvt(
            "a2", "amende_due", 2, "USD", "2024-03-15", Json{{"details", {{"categorie", "Téléphone en réunion"}}}}));
    }
    s["mv"] = mv;
    s["tot"] = Json{{"m1", 17500}};
    // One running loan and one settled loan. The settled one has no movement at all, so its
    // "Soldé" text has to come from its status.
    if (complet)
        s["cr"] = Json::array({Json{{"id", "c1"}, {"membre_id", "m1"}, {"capital", 50000}, {"taux", 10},
                                   {"periodicite", "mensuel"}, {"date_octroi", "2024-01-05"},
                                   {"echeance", "2024-04-05"}, {"statut", "en_cours"}, {"devise_code", "CDF"}},
            Json{{"id", "c0"}, {"membre_id", "m1"}, {"capital", 20000}, {"taux", 10}, {"periodicite", "mensuel"},
                {"date_octroi", "2023-06-01"}, {"echeance", "2023-09-01"}, {"statut", "solde"},
                {"devise_code", "CDF"}}});
    s["reun"] = Json::array(
        {Json{{"id", "r1"}, {"date_reunion", "2024-02-01"}}, Json{{"id", "r2"}, {"date_reunion", "2024-03-01"}}});
    // In the full form the second meeting is missed without excuse, which gives the count of 1 and
    // its alert; in the bare form the member attended both.
    s["pres"] = Json::array({Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"statut", "present"}},
        Json{{"reunion_id", "r2"}, {"membre_id", "m1"}, {"statut", complet ? "absent" : "present"}}});
    s["mods"] =
        complet ? Json::array({"reunions", "epargne", "credit", "sanctions", "caisse"}) : Json::array({"reunions"});
    s["cfg"] = Json{{"parts", {{"actif", true}, {"valeur", 2500}}}, {"sanctions", kSanctions}};
    return s;
}

// Puts the currencies on the device so that a load need not ask the server for them.
// dernierChargementGagne relies on leaving this out of its first load.
void semerDevises()
{
    Local::ecrire(QStringLiteral("devises_org-f"),
        Json{{"codes", Json::array({"CDF", "USD"})}, {"taux", Json{{"CDF", 1}, {"USD", 2800}}},
            {"dec", Json{{"CDF", 2}, {"USD", 2}}}});
    Local::marquer(QStringLiteral("devises_org-f"));
}

// The placeholder tells a label that does not exist from one that exists but is empty.
QString texteFicheMembre(QWidget *w, const QString &nom)
{
    auto *l = w->findChild<QLabel *>(nom);
    return l ? l->text() : QStringLiteral("(absent)");
}

// Visibility is judged relative to w, so a button hidden inside the page does not count, while the
// state of the window around w does not matter.
bool aBouton(QWidget *w, const QString &texteBouton)
{
    for (auto *b : w->findChildren<QPushButton *>())
        if (b->text() == texteBouton && b->isVisibleTo(w))
            return true;
    return false;
}

// Returns the first match even if it is hidden, and null when there is none; a caller that clicks
// at once needs the button to exist.
QPushButton *bouton(QWidget *w, const QString &texteBouton)
{
    for (auto *b : w->findChildren<QPushButton *>())
        if (b->text() == texteBouton)
            return b;
    return nullptr;
}

// Keeps only the movement operations, in queue order, so that other kinds of queued operation do
// not disturb the counts. The result is a copy and does not follow later changes to the queue.
Json mouvementsEnFile()
{
    Json r = Json::array();
    for (const Json &op : Local::file())
        if (json::texte(op, "type") == u"mouvements")
            r.push_back(op);
    return r;
}

} // namespace

// Each test gets its own environment and navigator; the pages live in that navigator and are
// reached through the pointer that ouvrir() returns.
class TestFicheMembrePage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        // A preference outside the fixture, so cleanup has to turn it back on.
        Pref::animations.definir(false);
        m_nav = std::make_unique<ui::Navigateur>();
        m_nav->definirRacine(new ui::Page);
        // Gives the navigator a place for messages, which tests read back with pages::messages.
        pages::zoneMessages(m_nav.get(), pages::Annonces::oui);
    }
    void cleanup()
    {
        // Undoes init in reverse: the pages go first, while the environment they were built in
        // still exists.
        m_nav.reset();
        Pref::animations.definir(true);
        m_env.reset();
    }

    void pageComplete()
    {
        pages::semerOrg(kOrg, snapshotFicheMembre(true));
        semerDevises();
        FicheMembre *p = ouvrir();
        QCOMPARE(p->barre()->titre(), QStringLiteral("Amani Furaha"));
        QCOMPARE(texteFicheMembre(p, "numeroMembre"), QStringLiteral("Membre n° 4"));
        QCOMPARE(texteFicheMembre(p, "montantEpargne"), QStringLiteral("17 500,00 CDF"));
        QCOMPARE(texteFicheMembre(p, "ligneParts"), QStringLiteral("7 part(s) × 2 500,00 CDF"));
        // Fines are added up per currency and never converted: at 2800 CDF for 1 USD a single
        // total would read 6600 CDF.
        QCOMPARE(texteFicheMembre(p, "texteAmendes"), QStringLiteral("Amendes à payer : 1 000,00 CDF + 2,00 USD"));
        // Retried because this card can appear after the page already reports itself loaded.
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("carteSituation")));
        QCOMPARE(texteFicheMembre(p, "detail_Sexe"), QStringLiteral("Féminin"));
        QCOMPARE(texteFicheMembre(p, "detail_N° pièce d'identité"), QStringLiteral("Non renseigné"));
        QCOMPARE(texteFicheMembre(p, "detail_E-mail"), QStringLiteral("Non renseigné"));
        QVERIFY(p->findChild<QLabel *>(QStringLiteral("titre_Irrégularités")));
        QVERIFY(!p->findChildren<QLabel *>(QStringLiteral("alerteMembre")).isEmpty());
        QCOMPARE(texteFicheMembre(p, "ponctualite_absent"), QStringLiteral("Absent injustifié : 1"));
        QVERIFY(p->findChild<QLabel *>(QStringLiteral("ponctualite_absent"))->property("alerte").toBool());
        QVERIFY(p->findChild<QLabel *>(QStringLiteral("titre_Crédits")));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("credit_c1")));
        // The search starts from the loan's own card, since from the page it would return the
        // first label with that name, whichever loan it belongs to.
        QCOMPARE(texteFicheMembre(p->findChild<QWidget *>(QStringLiteral("credit_c0")), "resteCredit"),
            QStringLiteral("Soldé"));
        QVERIFY(aBouton(p, QStringLiteral("Nouveau crédit pour ce membre")));
        QVERIFY(aBouton(p, QStringLiteral("Appliquer une sanction")));
        QVERIFY(aBouton(p, QStringLiteral("Fiche complète (imprimer, PDF, SMS, e-mail)")));
        auto *h = p->findChild<QTableWidget *>(QStringLiteral("historique"));
        QVERIFY(h);
        // Two savings movements plus the four that the full snapshot adds.
        QCOMPARE(h->rowCount(), 6);
        QCOMPARE(h->item(0, 0)->text(), QStringLiteral("Téléphone en réunion"));
        QCOMPARE(h->item(0, 2)->text(), QStringLiteral("2,00 USD"));
        QCOMPARE(h->item(0, 2)->foreground().color(), theme::gris());
        // Row 4 is e2, which fits the reverse order of the snapshot's array: a2, a1, r1, d1, e2,
        // e1. Sorting by date would put e1 and its 12 500 here, because r1, e2 and a1 are all
        // later than d1.
        QCOMPARE(h->item(4, 2)->text(), QStringLiteral("+ 5 000,00 CDF"));
        QCOMPARE(h->item(4, 2)->foreground().color(), theme::em());
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("fiche_membre")));
        QVERIFY(pages::aLaPlusPetiteTaille(m_nav.get(), QStringLiteral("fiche_membre")));
    }

    void pageSimple()
    {
        // Modules off: no savings card, fines, loans heading or actions but the sheet.
        pages::semerOrg(kOrg, snapshotFicheMembre(false));
        FicheMembre *p = ouvrir();
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("carteEpargne")));
        QVERIFY(!p->findChild<QWidget *>(QStringLiteral("carteAmendes")));
        QVERIFY(!p->findChild<QLabel *>(QStringLiteral("titre_Crédits")));
        // With the loans module off even the "no loan" text must be missing; that text is for a
        // member without loans, not for a group without the module.
        QVERIFY(!p->findChild<QLabel *>(QStringLiteral("aucunCredit")));
        QVERIFY(!aBouton(p, QStringLiteral("Appliquer une sanction")));
        QVERIFY(!aBouton(p, QStringLiteral("Nouveau crédit pour ce membre")));
        QVERIFY(aBouton(p, QStringLiteral("Fiche complète (imprimer, PDF, SMS, e-mail)")));
        // No alert for the member: no heading at all.
        QVERIFY(!p->findChild<QLabel *>(QStringLiteral("titre_Irrégularités")));
        // The bare snapshot stores "X", a code the page does not translate, so it is shown as not
        // given.
        QCOMPARE(texteFicheMembre(p, "detail_Sexe"), QStringLiteral("Non renseigné"));
        // The label is still there with no unexcused absence; only its alert property changes.
        QVERIFY(!p->findChild<QLabel *>(QStringLiteral("ponctualite_absent"))->property("alerte").toBool());
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("fiche_membre_sans_credit_ni_amende")));
    }

    // A member's name, address and trade written as markup are drawn as
    // written on the member's page: no heading, no link.
    void nomEnTexteBrut()
    {
        Json s = snapshotFicheMembre(true);
        const QString nom = QStringLiteral("<h1 style=color:red>Amani<a href=https://exemple.org>lien</a></h1>");
        s["m"][0]["nom_complet"] = u8(nom);
        s["m"][0]["domicile"] = "<i>Goma</i>";
        s["m"][0]["profession"] = "<a href=x>Couturière</a>";
        pages::semerOrg(kOrg, s);
        FicheMembre *p = ouvrir();
        QCOMPARE(p->barre()->titre(), nom);
        QStringList interpretees;
        int brutes = 0;
        // Goes through the whole navigator and not just the page, so that the title bar showing
        // the name is covered too.
        for (QLabel *l : m_nav->findChildren<QLabel *>()) {
            if (!Qt::mightBeRichText(l->text()))
                continue;
            // A QLabel guesses its format by default and would draw this text as markup; only an
            // explicit plain format counts as drawn as written.
            if (l->textFormat() == Qt::PlainText)
                ++brutes;
            else
                interpretees << l->objectName() + QStringLiteral(": ") + l->text();
        }
        // Comparing lists instead of counts makes a failure print the name and text of the labels
        // at fault.
        QCOMPARE(interpretees, QStringList());
        // Without this lower bound the test would also pass if none of the three marked-up fields
        // were shown.
        QVERIFY(brutes >= 3);
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("fiche_membre_nom_balise")));
    }

    void membreIntrouvable()
    {
        pages::semerOrg(kOrg, snapshotFicheMembre(false));
        // No snapshot member has this id. The page must still finish loading, because ouvrir()
        // waits for that.
        FicheMembre *p = ouvrir(QStringLiteral("parti"));
        QCOMPARE(texteFicheMembre(p, "etatPage"), QStringLiteral("Membre introuvable."));
        QCOMPARE(p->barre()->titre(), QString());
    }

    void registreEtEnAttente()
    {
        pages::semerOrg(kOrg, snapshotFicheMembre(false));
        // The member exists only in the queue, never in the snapshot, so the page has to combine
        // the two to find her.
        attendre(Local::empiler(
            operations::membre(QStringLiteral("org-f"), Json{{"id", "nouveau"}, {"nom_complet", "Nadine"}})));
        Json cible = kOrg;
        cible["membre_id"] = "nouveau";
        // Goes through the registry, as ouvrir() builds the page directly. The member id travels
        // inside the organisation and must be taken out again, which the check on org() confirms.
        auto *p =
            qobject_cast<FicheMembre *>(registre::creer(QStringLiteral("FicheMembre"), cible, QStringLiteral("Fiche")));
        QVERIFY(p);
        QCOMPARE(p->membreId(), QStringLiteral("nouveau"));
        QVERIFY(!p->org().contains("membre_id"));
        m_nav->empiler(p);
        QTRY_VERIFY(p->estCharge());
        QVERIFY(texteFicheMembre(p, "numeroMembre").endsWith(QStringLiteral(" · en attente d'envoi")));
    }

    void dernierChargementGagne()
    {
        ServeurInstalle serveur;
        pages::semerOrg(kOrg, snapshotFicheMembre(false));
        // The first load waits for the currencies from the server.
        serveur.injecter(serveur_test::Panne{
            .genre = serveur_test::Panne::Genre::Retenue, .chemin = QStringLiteral("devise"), .fois = 100});
        auto *p = new FicheMembre(kOrg, QStringLiteral("m1"));
        m_nav->empiler(p);
        QTest::qWait(100);
        // Shows that the first load really is held; if it had already finished, the rest of the
        // test would prove nothing about order.
        QVERIFY(!p->estCharge());
        // A second, fast load with the currencies on the device and a renamed member.
        Json s = snapshotFicheMembre(false);
        s["m"][0]["nom_complet"] = "Deuxième";
        pages::semerOrg(kOrg, s);
        semerDevises();
        p->recharger();
        QTRY_COMPARE(p->barre()->titre(), QStringLiteral("Deuxième"));
        // The first load ends last, over another copy: nothing changes.
        s["m"][0]["nom_complet"] = "Premier";
        // Written straight to the stored copy with a third name, so that if the late load took
        // effect the title would change visibly.
        Local::ecrire(QStringLiteral("org_org-f"), s);
        serveur.relacher();
        // A fixed wait, because the expected result is that nothing happens and there is no event
        // to wait for.
        QTest::qWait(300);
        QCOMPARE(p->barre()->titre(), QStringLiteral("Deuxième"));
    }

    void amendePayeeMaintenant()
    {
        pages::semerOrg(kOrg, snapshotFicheMembre(true));
        semerDevises();
        FicheMembre *p = ouvrir();
        DocNuvra quittance;
        dialogues_test::quand(QStringLiteral("dialogueSanction"), [](QDialog *d) {
            // Three buttons come from kSanctions; the other two are for the way of paying,
            // payerPlusTard being one of them.
            QCOMPARE(d->findChildren<QRadioButton *>().size(), 5);
            // Only the fine is picked. That the queued line is a "sanction" shows that paying at
            // once is the choice made by default.
            d->findChild<QRadioButton *>(QStringLiteral("sanction_retard"))->setChecked(true);
            pages::capturer(d->window(), QStringLiteral("fiche_membre_dialogue_sanction"));
            d->accept();
        });
        dialogues_test::quand(QStringLiteral("feuillePartage"), [&quittance](QDialog *d) {
            // The cast relies on the object name, which must belong to a FeuillePartage. The
            // document is copied before the sheet closes, so it can be checked afterwards.
            quittance = static_cast<FeuillePartage *>(d)->document();
            d->reject();
        });
        // Both dialogs open in turn during this one wait, so both handlers had to be registered
        // before it.
        attendre(p->appliquerSanction());
        const Json ops = mouvementsEnFile();
        QCOMPARE(ops.size(), size_t(1));
        const Json &l = ops[0]["mouvements"][0];
        QCOMPARE(ops[0]["mouvements"].size(), size_t(1));
        QCOMPARE(json::texte(l, "type"), QStringLiteral("sanction"));
        QCOMPARE(json::texte(l, "membre_id"), QStringLiteral("m1"));
        QCOMPARE(json::nombre(l, "montant"), 1500.5);
        QCOMPARE(json::texte(l["details"], "categorie"), QStringLiteral("Retard"));
        QCOMPARE(json::texte(l["details"], "code"), QStringLiteral("retard"));
        // The fixture gives "retard" no severity, so this value is filled in when the fine is
        // applied.
        QCOMPARE(json::texte(l["details"], "gravite"), QStringLiteral("normale"));
        // The day comes from the test environment's clock, not from the real date.
        QCOMPARE(json::texte(l, "date_mouvement"), QStringLiteral("2024-05-10"));
        QCOMPARE(quittance.titre, QStringLiteral("Reçu de sanction"));
        QCOMPARE(quittance.blocs[1].lignes[0].valeur, QStringLiteral("\u2212 1 500,50 CDF"));
        QVERIFY(quittance.blocs[1].lignes[0].gras && quittance.blocs[1].lignes[0].enRouge);
        QCOMPARE(quittance.blocs[2].lignes[0].valeur, QStringLiteral("1 000,00 CDF + 2,00 USD"));
        // Block 2 holds the fines owed before and block 3 those owed after. A fine paid on the
        // spot adds no debt, so they match.
        QCOMPARE(quittance.blocs[3].lignes[0].valeur, quittance.blocs[2].lignes[0].valeur);
        // The page shows the new row at once.
        QTRY_COMPARE(
            p->findChild<QTableWidget *>(QStringLiteral("historique"))->item(0, 0)->text(), QStringLiteral("Retard"));
    }

    void amendeDiffereeEtSansChoix()
    {
        pages::semerOrg(kOrg, snapshotFicheMembre(true));
        FicheMembre *p = ouvrir();
        // "Valider" without a fine chosen writes nothing.
        dialogues_test::quand(QStringLiteral("dialogueSanction"), [](QDialog *d) { d->accept(); });
        // Each handler answers one opening of the dialog, so the second call below needs its own.
        attendre(p->appliquerSanction());
        QVERIFY(mouvementsEnFile().empty());
        dialogues_test::quand(QStringLiteral("dialogueSanction"), [](QDialog *d) {
            d->findChild<QRadioButton *>(QStringLiteral("sanction_retard"))->setChecked(true);
            d->findChild<QRadioButton *>(QStringLiteral("payerPlusTard"))->setChecked(true);
            d->accept();
        });
        attendre(p->appliquerSanction());
        // The same fine and amount as one paid on the spot; only the movement type says that the
        // money is still owed.
        QCOMPARE(json::texte(mouvementsEnFile()[0]["mouvements"][0], "type"), QStringLiteral("amende_due"));
        QVERIFY(pages::messages(m_nav.get()).contains(QStringLiteral("Amende notée : 1500,5 CDF à payer.")));
    }

    void sansSanctionDefinie()
    {
        Json s = snapshotFicheMembre(true);
        s["cfg"].erase("sanctions");
        pages::semerOrg(kOrg, s);
        FicheMembre *p = ouvrir();
        // No dialog handler is registered: with no fine defined the action must end with a message
        // before asking anything.
        attendre(p->appliquerSanction());
        QVERIFY(pages::messages(m_nav.get())
                    .contains(QStringLiteral("Aucune sanction définie. Ajoute-les dans « Réglages protégés ».")));
        QVERIFY(Local::file().empty());
    }

    void reglementDeuxDevises()
    {
        pages::semerOrg(kOrg, snapshotFicheMembre(true));
        semerDevises();
        FicheMembre *p = ouvrir();
        DocNuvra quittance;
        dialogues_test::quand(QStringLiteral("dialogueReglement"), [](QDialog *d) { d->accept(); });
        dialogues_test::quand(QStringLiteral("feuillePartage"), [&quittance](QDialog *d) {
            quittance = static_cast<FeuillePartage *>(d)->document();
            d->reject();
        });
        bouton(p, QStringLiteral("Encaisser"))->click();
        // The click starts the settlement without giving the test anything to await, so the
        // filled-in receipt is the sign that it has finished.
        QTRY_VERIFY(!quittance.titre.isEmpty());
        const Json ops = mouvementsEnFile();
        QCOMPARE(ops.size(), size_t(1));
        const Json &lignes = ops[0]["mouvements"];
        // One line per currency inside a single operation, so both fines are sent together or not
        // at all.
        QCOMPARE(lignes.size(), size_t(2));
        QCOMPARE(json::texte(lignes[0], "devise_code"), QStringLiteral("CDF"));
        QCOMPARE(json::nombre(lignes[0], "montant"), 1000.0);
        QCOMPARE(json::texte(lignes[1], "devise_code"), QStringLiteral("USD"));
        // Marks the line as payment of an earlier fine, unlike the line written for a fine paid on
        // the spot.
        QVERIFY(json::booleen(lignes[1]["details"], "dette"));
        QCOMPARE(quittance.titre, QStringLiteral("Reçu de règlement d'amendes"));
        // One receipt covers both lines and takes its number from the id of the first.
        QVERIFY(quittance.sousTitre.startsWith(
            QStringLiteral("Reçu n° ") + recu::numeroCourt(json::texte(lignes[0], "id"))));
        QCOMPARE(quittance.blocs[3].lignes[0].valeur, QStringLiteral("0"));
        // Settled: the fines card goes.
        QTRY_VERIFY(!p->findChild<QWidget *>(QStringLiteral("carteAmendes")));
    }

    void plafondRefuseDansLaSecondeDevise()
    {
        Json org = kOrg;
        org["mon_role"] = "perso";
        org["permissions"] = Json{{"epargne", true}, {"membres", true}};
        // The limit is per operation and per currency: 1000 CDF passes under 5000, but 2 USD
        // exceeds 1. The currency that passes comes first, so a line-by-line write would leave it
        // in the queue.
        org["limites"] = Json{{"plafonds", {{"CDF", {{"operation", 5000}}}, {"USD", {{"operation", 1}}}}}};
        pages::semerOrg(org, snapshotFicheMembre(true));
        FicheMembre *p = ouvrir(QStringLiteral("m1"), org);
        QStringList refus;
        equipe::definirMessager([&refus](QObject *, const QString &t) { refus << t; });
        attendre(p->reglerAmendes(p->vue().amendes));
        // The handler refers to a local list, so it has to be removed before the test returns.
        equipe::definirMessager({});
        QVERIFY(Local::file().empty());
        QCOMPARE(
            refus, QStringList{"Montant au-dessus de ton plafond par opération (1 USD). Demande au propriétaire."});
    }

    void annulationSansMotif()
    {
        pages::semerOrg(kOrg, snapshotFicheMembre(true));
        FicheMembre *p = ouvrir();
        dialogues_test::quand(QStringLiteral("dialogueAnnulation"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Motif (décision du groupe)"), QStringLiteral("   "));
            d->accept();
        });
        // The task is kept instead of awaited at once, because it cannot finish while the dialog
        // stays open on the blank reason.
        auto t = p->annulerAmendes(p->vue().amendes);
        // Said in the dialog, which stays open; the motive given there, the
        // cancellation goes.
        ui::DialogueSaisie *d = nullptr;
        // Looks for the dialog again on each try and tests the pointers from left to right, so
        // neither the dialog nor its error label is used before it exists.
        QTRY_VERIFY((d = p->findChild<ui::DialogueSaisie *>(QStringLiteral("dialogueAnnulation"))) && d->isVisible()
            && d->erreur() && d->erreur()->text() == QStringLiteral("Le motif est obligatoire."));
        // The refused attempt must be over before the second accept, and it must have queued
        // nothing.
        QVERIFY(d->isVisible() && !d->gesteEnCours());
        QVERIFY(Local::file().empty());
        dialogues_test::remplir(
            d, QStringLiteral("Motif (décision du groupe)"), QStringLiteral("  Décision du 3 mai  "));
        d->accept();
        attendre(std::move(t));
        const Json lignes = mouvementsEnFile()[0]["mouvements"];
        // One cancellation line for each fine currency, and the reason is stored without the
        // spaces typed around it.
        QCOMPARE(lignes.size(), size_t(2));
        QCOMPARE(json::texte(lignes[0], "type"), QStringLiteral("amende_annulee"));
        QCOMPARE(json::texte(lignes[0]["details"], "motif"), QStringLiteral("Décision du 3 mai"));
        QVERIFY(pages::messages(m_nav.get()).contains(QStringLiteral("Amendes annulées.")));
    }

    void photoRetiree()
    {
        pages::semerOrg(kOrg, snapshotFicheMembre(true));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer tampon(&png);
        tampon.open(QIODevice::WriteOnly);
        image.save(&tampon, "PNG");
        // A photo is kept as the base64 text of the image file, under a key ending in the member
        // id.
        Local::ecrire(QStringLiteral("photo_m1"), Json(png.toBase64().toStdString()));
        Local::marquer(QStringLiteral("photo_m1"));
        FicheMembre *p = ouvrir();
        QTRY_VERIFY(p->photo().has_value());
        QCOMPARE(*p->photo(), png);
        bool avecRetirer = false;
        dialogues_test::quand(QStringLiteral("feuillePhoto"), [&avecRetirer](QDialog *d) {
            auto *changer = d->findChild<QPushButton *>(QStringLiteral("photoChanger"));
            QCOMPARE(changer->text(), QStringLiteral("Changer la photo"));
            auto *retirer = d->findChild<QPushButton *>(QStringLiteral("photoRetirer"));
            // Noted here and checked after the wait: if the button is missing the dialog is
            // rejected, so the test fails on the check below instead of waiting on an open dialog.
            avecRetirer = retirer;
            if (retirer)
                retirer->click();
            else
                d->reject();
        });
        attendre(p->changerPhoto());
        QVERIFY(avecRetirer);
        QVERIFY(!p->photo().has_value());
        // Removal leaves an empty string under the key instead of deleting it, so the device still
        // holds an entry saying there is no photo.
        QCOMPARE(*Local::lire(QStringLiteral("photo_m1")), Json(std::string()));
        const Json op = pages::derniereOp();
        QCOMPARE(json::texte(op, "type"), QStringLiteral("membre_maj"));
        QCOMPARE(json::texte(op, "id"), QStringLiteral("m1"));
        // The field must be present and null: leaving it out would not tell the receiver to clear
        // the photo.
        QVERIFY(op["champs"].contains("photo") && op["champs"]["photo"].is_null());
    }

    void photoIllisible()
    {
        // Text that is base64 but not a picture: the avatar keeps the number.
        pages::semerOrg(kOrg, snapshotFicheMembre(false));
        Local::ecrire(QStringLiteral("photo_m1"), Json(QByteArray("pas une image").toBase64().toStdString()));
        Local::marquer(QStringLiteral("photo_m1"));
        FicheMembre *p = ouvrir();
        // Gives the photo time to load, so that its absence means it was refused and not merely
        // late.
        QTest::qWait(50);
        QVERIFY(!p->photo().has_value());
        dialogues_test::quand(QStringLiteral("feuillePhoto"), [](QDialog *d) {
            // An unreadable photo counts as none: the sheet offers to add one and has nothing to
            // remove.
            QCOMPARE(d->findChild<QPushButton *>(QStringLiteral("photoChanger"))->text(),
                QStringLiteral("Ajouter une photo"));
            QVERIFY(!d->findChild<QPushButton *>(QStringLiteral("photoRetirer")));
            d->reject();
        });
        attendre(p->changerPhoto());
        QVERIFY(Local::file().empty());
    }

    void ficheComplete()
    {
        pages::semerOrg(kOrg, snapshotFicheMembre(true));
        semerDevises();
        FicheMembre *p = ouvrir();
        DocNuvra doc;
        dialogues_test::quand(QStringLiteral("feuillePartage"), [&doc](QDialog *d) {
            doc = static_cast<FeuillePartage *>(d)->document();
            d->reject();
        });
        attendre(p->partagerFiche());
        QCOMPARE(doc.titre, QStringLiteral("Fiche du membre n° 4"));
        // Made of the kind of document, the member id and the day.
        QCOMPARE(doc.archive->cle, QStringLiteral("fiche|m1|2024-05-10"));
        // Page 1 as printed, for a person to look at.
        const recu::MiseEnPage mise = recu::mettreEnPage(doc, std::nullopt);
        QVERIFY(!mise.pages.isEmpty());
        // Layout units are points, 72 to the inch, drawn at 110 pixels to the inch: a length of 72
        // becomes 110 pixels.
        const double echelle = 110.0 / 72;
        QImage page((mise.page * echelle).toSize(), QImage::Format_RGB32);
        // A new QImage has undefined pixels, so whatever the document does not paint would
        // otherwise be noise.
        page.fill(Qt::white);
        QPainter peintre(&page);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.scale(echelle, echelle);
        recu::peindrePage(peintre, mise, 0);
        // Painting has to be finished before the image is saved.
        peintre.end();
        QVERIFY(page.save(dossierCaptures() + QStringLiteral("/fiche_membre_document.png")));
    }

private:
    // Returns only once the page reports itself loaded, so tests can read its labels directly. The
    // currencies or the organisation must be seeded before the call.
    FicheMembre *ouvrir(const QString &id = QStringLiteral("m1"), const Json &org = kOrg)
    {
        auto *p = new FicheMembre(org, id);
        m_nav->empiler(p);
        m_nav->resize(1100, 860);
        m_nav->show();
        // QVERIFY leaves its function with a bare return, which does not compile in one that
        // returns a pointer, hence the lambdas. A failure is recorded, but ouvrir() carries on and
        // returns the page.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_nav.get())); }();
        [&] { QTRY_VERIFY(p->estCharge()); }();
        // Lets events that follow the load, such as layout, run before the first check.
        QTest::qWait(50);
        return p;
    }

    // Declared before the navigator, so that it is destroyed after it even if cleanup does not
    // run.
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ui::Navigateur> m_nav;
};

NUVRA_TEST_MAIN(TestFicheMembrePage)
#include "tst_fiche_membre.moc"
