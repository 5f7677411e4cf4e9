// The donors list (what the owner sees and others do not), the convention
// form inside an organisation against the local test server (the insert,
// the money queued once, the update, the refusals), the invitation of a
// donor with its custom role, and the hub's reminder card.

#include "core/horsligne.h"
#include "donors/bailleurs.h"
#include "donors/ui/bailleurs_page.h"
#include "organisations/ui/moyeu_page.h"
#include "donors/ui/bailleur_form.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "donors/ui/rappels_bailleurs.h"
#include "platform/db.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/piege_ecriture.h"
#include "support/principal.h"

#include "platform/ui/controles.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

namespace {

// The tests below spell this id out again in the key bailleurs_o1 of the kept copy, so changing it
// here alone would leave the pages looking for a list that was never written.
const QString kOrg = QStringLiteral("o1");

// An empty role leaves mon_role out altogether instead of storing an empty string; the tests use
// that form for the owner, next to the explicit "proprietaire".
Json orgDe(const QString &role)
{
    Json o{{"id", u8(kOrg)}, {"nom", "AVEC Umoja"}, {"devise_reference", "USD"}};
    if (!role.isEmpty())
        o["mon_role"] = u8(role);
    return o;
}

// The three donors differ in what decides the access button: b1 has a read access but no
// equipe_id, b2 already has one, and b3 is closed. The loan terms of b1 also feed the amounts
// expected in carteDuMoyeu, so changing them changes the reminder there.
Json donneurs()
{
    return Json::array({Json{{"id", "b1"}, {"nom", "Caritas"}, {"type", "ong"}, {"nature", "pret"}, {"montant", 1000},
                            {"devise_code", "USD"}, {"date_octroi", "2026-01-15"}, {"date_fin", "2027-01-14"},
                            {"acces", "lecture"}, {"rapport_frequence", "trimestrielle"}, {"statut", "actif"},
                            {"conditions", Json{{"taux", 12}, {"duree_mois", 12}, {"periodicite", "mensuelle"}}}},
        Json{{"id", "b2"}, {"nom", "Fondation Amani"}, {"type", "entreprise"}, {"nature", "don"}, {"acces", "tableau"},
            {"equipe_id", "e9"}, {"statut", "actif"}},
        Json{{"id", "b3"}, {"nom", "Ancien partenaire"}, {"type", "banque"}, {"nature", "subvention"},
            {"montant", 250.5}, {"devise_code", "CDF"}, {"acces", "tableau"}, {"statut", "clos"}}});
}

// A missing label gives an empty string, so comparing with "" also passes when the label does not
// exist; the rows of liste without an empty-list message count on it. The widget itself must not
// be null.
QString texte(QWidget *w, const QString &nom)
{
    auto *l = w->findChild<QLabel *>(nom);
    return l ? l->text() : QString();
}

// The operations of money queued, sent or not yet.
Json operationsArgent()
{
    // Both lists are read so that a count holds whether or not the sending has already run.
    // Filtering on the type keeps a queued proof, for instance, out of the count.
    Json l = Json::array();
    for (const char *nom : {"envoyes", "file"})
        for (const Json &op : Local::file(QString::fromLatin1(nom)))
            if (json::texte(op, "type") == u"mouvements")
                l.push_back(op);
    return l;
}

// Visibility is asked relative to w, so a child hidden inside it is left out even though it
// exists. The names are sorted, which makes the comparison independent of the order in which the
// widgets were created.
QStringList noms(QWidget *w, const QString &prefixe)
{
    QStringList l;
    for (QWidget *c : w->findChildren<QWidget *>())
        if (c->objectName().startsWith(prefixe) && c->isVisibleTo(w))
            l << c->objectName();
    l.sort();
    return l;
}

} // namespace

// Each test opens a page or a form, acts on its widgets by object name, then compares what the
// local server holds, what is queued locally and which messages were shown. The helpers stay
// outside the private slots because QtTest would otherwise run them as tests. The tests that work
// from the kept copy alone never create a server; the others start with connecte or build their
// own accounts.
class TestBailleursPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;
    // Null until a test installs a server, so a test that works from the kept copy must not read
    // rows through it.
    std::unique_ptr<ServeurInstalle> m_serveur;
    QString m_uid;

    // The order matters: the server has to be in place before the account is created and signed
    // in, and the organisation's row needs the uid that creerCompte returns to name its owner.
    void connecte()
    {
        m_serveur = std::make_unique<ServeurInstalle>();
        m_uid = m_serveur->creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        m_serveur->semer("organisations",
            Json{{"id", u8(kOrg)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(m_uid)}, {"devise_reference", "USD"}});
        // The cash boxes the pages offer: the server keeps a movement only
        // on a box of its organisation.
        m_serveur->semer("caisses",
            Json::array(
                {Json{{"id", "c1"}, {"organisation_id", u8(kOrg)}, {"nom", "Caisse principale"}, {"type", "physique"}},
                    Json{{"id", "bq"}, {"organisation_id", u8(kOrg)}, {"nom", "Banque Equity"}, {"type", "banque"}}}));
    }

    // The page as the root of nav, once its list is shown.
    BailleursPage *ouvrir(ui::Navigateur &nav, const Json &org, QSize taille = {1280, 800})
    {
        // The "intro" label is the sign that the list has been built. If it does not come in time
        // the result is null, so callers check the pointer before using it.
        auto *p = new BailleursPage(org);
        nav.definirRacine(p);
        pages::montrerAvecMessages(&nav, taille);
        return QTest::qWaitFor(
                   [p]() { return p->findChild<QLabel *>(QStringLiteral("intro")) != nullptr; }, NUVRA_ATTENTE_MS)
            ? p
            : nullptr;
    }

    // The form pushed over the list, once its currencies are there.
    BailleurFormPage *formulaire(ui::Navigateur &nav)
    {
        // The lookup is repeated until the form appears, and null comes back if it never does. A
        // form whose currencies do not arrive is still returned, so the caller's own check on
        // devises() is what reports that case.
        BailleurFormPage *f = nullptr;
        (void)QTest::qWaitFor([&]() { return (f = nav.findChild<BailleurFormPage *>()) != nullptr; }, NUVRA_ATTENTE_MS);
        if (f)
            (void)QTest::qWaitFor([f]() { return !f->devises().isEmpty(); }, NUVRA_ATTENTE_MS);
        return f;
    }

private slots:
    // QtTest calls this before each test and before each data row, so the rows of liste do not
    // share kept copies or settings.
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup()
    {
        // Released in the reverse order of creation: the server is installed after the
        // environment, so it goes first.
        m_serveur.reset();
        m_env.reset();
    }

    // An entry of the acces column is the donor's id, a colon and the button's text; nothing after
    // the colon means that the card exists without the button. An empty list means that there is
    // no card at all.
    void liste_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("vide");
        QTest::addColumn<QStringList>("attentes");
        QTest::addColumn<QStringList>("acces"); // card: its access button
        QTest::addColumn<QString>("texteVide");
        // The owner gets "Donner son accès" for b1, which has no equipe_id yet, and a renewal for
        // b2, which has one. The closed b3 offers neither, and b1 alone carries the waiting mark.
        QTest::newRow("propriétaire") << "" << false << QStringList{"attente_b1"}
                                      << QStringList{"b1:Donner son accès", "b2:Nouveau lien et code", "b3:"} << "";
        // The same three donors with another role: the cards remain, but the access buttons and
        // the waiting mark disappear, although b1 still has no equipe_id.
        QTest::newRow("agent") << "agent" << false << QStringList{} << QStringList{"b1:", "b2:", "b3:"} << "";
        QTest::newRow("propriétaire sans bailleur") << "proprietaire" << true << QStringList{} << QStringList{}
                                                    << "Aucun bailleur pour le moment. Touche « Ajouter un bailleur ».";
        QTest::newRow("agent sans bailleur")
            << "agent" << true << QStringList{} << QStringList{} << "Aucun bailleur enregistré.";
    }
    // A card's lines are shown whole at the desktop's width and at the
    // smallest: a line longer than the card (the access with its reports)
    // wraps onto the next rather than being cut.
    void lignesEntieres()
    {
        const Json org = pages::semerOrg(orgDe(QString()));
        // A read access together with a report frequency puts both on one line, the longest of the
        // card and so the one likely to be cut.
        Local::ecrire(QStringLiteral("bailleurs_o1"),
            Json::array({Json{{"id", "b1"}, {"nom", "Caritas"}, {"type", "ong"}, {"nature", "subvention"},
                {"acces", "lecture"}, {"equipe_id", "e1"}, {"rapport_frequence", "trimestrielle"},
                {"date_octroi", "2026-01-15"}, {"date_fin", "2027-01-14"}, {"statut", "actif"}}}));
        ui::Navigateur nav;
        BailleursPage *p = ouvrir(nav, org);
        QVERIFY(p);
        // The label is looked up again at each call, so no pointer is held across a resize during
        // which the page may rebuild its cards.
        const auto lignesDe = [p]() -> QLabel * {
            QWidget *c = p->findChild<QWidget *>(QStringLiteral("bailleur_b1"));
            return c ? c->findChild<QLabel *>(QStringLiteral("lignes")) : nullptr;
        };
        // Whether every line is drawn in the room the label has.
        const auto entieres = [](const QLabel *l) {
            // The text is laid out with word wrap in the label's present width and a height of 1
            // << 20 pixels, which is never the limit. The resulting height is what the text needs,
            // to compare with what the label got.
            const QRect voulu = QFontMetrics(l->font()).boundingRect(
                QRect(0, 0, l->contentsRect().width(), 1 << 20), Qt::TextWordWrap, l->text());
            return l->contentsRect().height() >= voulu.height();
        };
        QVERIFY(lignesDe());
        QVERIFY(lignesDe()->text().contains(
            QStringLiteral("Accès : Lecture complète (invité) · Rapports : chaque trimestre")));
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            nav.resize(taille);
            // The layout follows a resize through the event loop, so the checks are retried
            // instead of being made once right after it.
            QTRY_VERIFY(lignesDe() && lignesDe()->isVisible());
            QTRY_VERIFY2(entieres(lignesDe()), qPrintable(suffixe));
            QVERIFY(pages::capturer(&nav, QStringLiteral("bailleurs_page") + suffixe));
        });
        nav.resize(400, 600);
        QTRY_VERIFY(entieres(lignesDe()));
        // The narrow window does wrap the access line.
        const QLabel *l = lignesDe();
        // Without wrapping, a text with three line breaks takes four line spacings. A label taller
        // than that shows that a line was folded; otherwise the check above could pass simply
        // because everything still fitted on its line.
        QVERIFY(l->height() > QFontMetrics(l->font()).lineSpacing() * (l->text().count(u'\n') + 1));
    }

    // Offline, the list is the kept copy, without a mark.
    void liste()
    {
        QFETCH(QString, role);
        QFETCH(bool, vide);
        QFETCH(QStringList, attentes);
        QFETCH(QStringList, acces);
        QFETCH(QString, texteVide);
        const Json org = pages::semerOrg(orgDe(role));
        // The copy is written before the page is created, since no server is installed here and
        // this is where the list comes from.
        Local::ecrire(QStringLiteral("bailleurs_o1"), vide ? Json::array() : donneurs());
        ui::Navigateur nav;
        BailleursPage *p = ouvrir(nav, org);
        QVERIFY(p);
        // An absent role and "proprietaire" must give the same page: the add button and the footer
        // note are there for both and for no other role tested.
        const bool proprio = role.isEmpty() || role == u"proprietaire";
        QCOMPARE(p->findChild<QPushButton *>(QStringLiteral("ajouterBailleur")) != nullptr, proprio);
        QCOMPARE(p->findChild<QLabel *>(QStringLiteral("notePied")) != nullptr, proprio);
        QCOMPARE(noms(p, QStringLiteral("attente_")), attentes);
        QCOMPARE(texte(p, QStringLiteral("vide")), texteVide);
        QStringList obtenus;
        // A missing card is skipped instead of failing, so the rows with an empty list end with an
        // empty result, which is what they expect.
        for (const QString &id : {QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("b3")}) {
            QWidget *c = p->findChild<QWidget *>(QStringLiteral("bailleur_") + id);
            if (!c)
                continue;
            auto *b = c->findChild<QPushButton *>(QStringLiteral("acces"));
            obtenus << id + u':' + (b ? b->text() : QString());
        }
        QCOMPARE(obtenus, acces);
        if (!vide) {
            // The closed donor brings several formats together: 250.5 is written "250,50 CDF" with
            // two decimals and a comma, and the closing line comes last.
            QCOMPARE(texte(p->findChild<QWidget *>(QStringLiteral("bailleur_b3")), QStringLiteral("lignes")),
                QStringLiteral("Banque · Subvention\n250,50 CDF\nAccès : Tableau de bord\nConvention close"));
            // Each donor's report opens from its card.
            QVERIFY(p->findChild<QWidget *>(QStringLiteral("bailleur_b3"))
                        ->findChild<QPushButton *>(QStringLiteral("rapport")));
        }
        if (proprio && !vide) {
            // A capture taken while the appearance animations are running would differ from one
            // run to the next.
            QTRY_VERIFY(apparitionsFinies(*p));
            QVERIFY(pages::capturer(&nav, QStringLiteral("bailleurs_page")));
            QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("bailleurs_page")));
        }
    }

    // A new donor with 1 000 received now: the insert, the row's fund, one
    // movement of the money; then the offer of its access, turned down.
    void nouveauBailleur()
    {
        connecte();
        // The kept copy holds just the physical box, although connecte also seeds a bank on the
        // server. The form therefore has no choice that would ask for a bank proof.
        const Json org = pages::semerOrg(orgDe(QString()),
            Json{{"caisses", Json::array({Json{{"id", "c1"}, {"nom", "Caisse principale"}, {"type", "physique"}}})}});
        ui::Navigateur nav;
        BailleursPage *p = ouvrir(nav, org);
        QVERIFY(p);
        p->ouvrir();
        BailleurFormPage *f = formulaire(nav);
        QVERIFY(f);
        // A new donor is offered the organisation's reference currency alone; modification shows
        // the case where the donor's own currency is added to it.
        QCOMPARE(f->devises(), QStringList{"USD"});
        f->champ(QStringLiteral("nom"))->setText(QStringLiteral("Caritas"));
        f->champ(QStringLiteral("montant"))->setText(QStringLiteral("1000"));
        f->findChild<QComboBox *>(QStringLiteral("nature"))->setCurrentIndex(2); // prêt
        f->champ(QStringLiteral("taux"))->setText(QStringLiteral("12"));
        f->champ(QStringLiteral("duree"))->setText(QStringLiteral("12"));
        QVERIFY(f->findChild<QWidget *>(QStringLiteral("recu"))->isVisibleTo(f));
        QTRY_VERIFY(f->findChild<SelecteurPaiement *>()); // only a physical box: its cash note
        QVERIFY(f->findChild<SelecteurPaiement *>()->isVisibleTo(f));
        QVERIFY(pages::capturer(&nav, QStringLiteral("bailleur_form_org")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("bailleur_form_org")));

        bool propose = false;
        // The handler is registered before the save because the dialog opens during it. Rejecting
        // the offer ends the scenario without creating an invitation.
        dialogues_test::quand(QStringLiteral("dialogueProposition"), [&propose](QDialog *d) {
            propose = true;
            d->reject();
        });
        // Return in a text field has to submit the form just as its save button would, so the test
        // goes through the key and not through enregistrer().
        QTest::keyClick(f->champ(QStringLiteral("nom")), Qt::Key_Return);
        // The checks that follow read the server and the queues without waiting. They rely on the
        // offer being made after the row is inserted and the money queued.
        QTRY_VERIFY(propose);
        const Json lignes = m_serveur->lignes(QStringLiteral("bailleurs"));
        QCOMPARE(lignes.size(), size_t(1));
        QCOMPARE(json::texte(lignes[0], "organisation_id"), kOrg);
        QCOMPARE(json::texte(lignes[0], "nature"), QStringLiteral("pret"));
        QCOMPARE(operationsArgent().size(), size_t(1));
        const Json mv = operationsArgent()[0].at("mouvements");
        QCOMPARE(mv.size(), size_t(1));
        // The nature chosen in the form decides the movement's type: a loan gives "pret_recu".
        QCOMPARE(json::texte(mv[0], "type"), QStringLiteral("pret_recu"));
        QCOMPARE(json::nombre(mv[0], "montant"), 1000.0);
        // The movement must carry the fund of the inserted row; without that link the money could
        // not be attributed to this donor's convention.
        QCOMPARE(json::texte(mv[0], "fonds_id"), json::texte(lignes[0], "fonds_id"));
        QCOMPARE(json::texte(mv[0], "caisse_id"), QStringLiteral("c1"));
        QCOMPARE(json::texte(mv[0].at("details"), "note"), QStringLiteral("Enregistré avec le bailleur"));
        QVERIFY(pages::messages(&nav).contains(
            QStringLiteral("Bailleur « Caritas » enregistré ; 1 000,00 USD entrent dans la caisse.")));
        // The list under the form has to show the new donor without being reopened. The id is
        // taken from the server's row because the test does not choose it.
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("bailleur_") + json::texte(lignes[0], "id")));
    }

    // Money received through a bank box: refused without its proof before
    // anything is sent; with the pasted message, the proof is queued ahead
    // of the money, both tied by the payment group.
    void argentParLaBanque()
    {
        connecte();
        const Json org = pages::semerOrg(orgDe(QString()),
            Json{{"caisses",
                Json::array({Json{{"id", "c1"}, {"nom", "Caisse principale"}, {"type", "physique"}},
                    Json{{"id", "bq"}, {"nom", "Banque Equity"}, {"type", "banque"}, {"operateur", "Equity"}}})}});
        pages::Fenetre fenetre(nullptr, {1280, 800});
        ui::Navigateur &nav = fenetre.nav;
        auto *f = new BailleurFormPage(org, Json());
        nav.empiler(f);
        QTRY_VERIFY(f->findChild<SelecteurPaiement *>());
        f->champ(QStringLiteral("nom"))->setText(QStringLiteral("Caritas"));
        f->champ(QStringLiteral("montant"))->setText(QStringLiteral("1000"));
        // The box button is named after the box id. Choosing the bank is what brings up the
        // transaction fields, hence the wait for them below.
        f->findChild<QPushButton *>(QStringLiteral("caisse_bq"))->click();
        ChampsTransaction *champs = nullptr;
        QTRY_VERIFY((champs = f->findChild<ChampsTransaction *>()));
        champs->ref()->setText(QStringLiteral("BQ202677"));
        // A transaction reference alone is not enough for a bank box: this save has one and must
        // still be refused.
        f->enregistrer();
        // The message is read at once, without waiting, so the refusal has to happen inside the
        // call itself. The form must also come out of it not busy, or the second attempt could not
        // start.
        QVERIFY(pages::messages(&nav).contains(
            QStringLiteral("Opération bancaire : joins la preuve (photo du bordereau ou message de la banque).")));
        QVERIFY(!f->occupe());
        QVERIFY(m_serveur->lignes(QStringLiteral("bailleurs")).empty());

        champs->sms()->setPlainText(QStringLiteral("Equity : virement BQ202677 de 1000 USD reçu de Caritas"));
        QVERIFY(pages::capturer(&nav, QStringLiteral("bailleur_form_banque")));
        // The pointer clears itself when the form is destroyed. That is the sign of a successful
        // save, since a refused one leaves the form open.
        QPointer<BailleurFormPage> garde(f);
        f->enregistrer();
        QTRY_VERIFY(!garde);
        QStringList types;
        Json preuve, mouvement;
        // Sent operations are read before waiting ones. If the proof has already gone and the
        // money has not, the list still reads proof then money, which is the order being checked.
        for (const char *nom : {"envoyes", "file"})
            for (const Json &op : Local::file(QString::fromLatin1(nom))) {
                const QString t = json::texte(op, "type");
                if (t == u"preuve" || t == u"mouvements")
                    types << t;
                if (t == u"preuve")
                    preuve = op.at("preuve");
                if (t == u"mouvements")
                    mouvement = op.at("mouvements")[0];
            }
        QCOMPARE(types, (QStringList{"preuve", "mouvements"}));
        QCOMPARE(json::texte(mouvement, "caisse_id"), QStringLiteral("bq"));
        QCOMPARE(json::texte(mouvement.at("details"), "canal"), QStringLiteral("banque"));
        // The payment group of the movement is the proof's own id, which lets the two be matched
        // once they are apart.
        QCOMPARE(json::texte(mouvement.at("details"), "groupe_paiement"), json::texte(preuve, "id"));
    }

    // Editing: no money block, nothing queued; an update that changes no row
    // is said.
    void modification()
    {
        connecte();
        const Json org = pages::semerOrg(orgDe(QString()));
        m_serveur->semer("bailleurs",
            Json{{"id", "b1"}, {"organisation_id", u8(kOrg)}, {"nom", "Caritas"}, {"montant", 500},
                {"devise_code", "CDF"}, {"statut", "actif"}});
        ui::Navigateur nav;
        // The form works from the JSON it is given and not from the server's row, so its id,
        // amount and currency have to agree with the row seeded above.
        auto *f =
            new BailleurFormPage(org, Json{{"id", "b1"}, {"nom", "Caritas"}, {"montant", 500}, {"devise_code", "CDF"}});
        nav.definirRacine(new ui::Page);
        pages::montrerAvecMessages(&nav);
        nav.empiler(f);
        QTRY_VERIFY(!f->devises().isEmpty());
        QCOMPARE(f->devises(), (QStringList{"USD", "CDF"})); // its own currency added
        QVERIFY(!f->findChild<QWidget *>(QStringLiteral("recu"))->isVisibleTo(f));
        f->findChild<ui::Interrupteur *>(QStringLiteral("close"))->setChecked(true);
        f->enregistrer();
        QTRY_COMPARE(json::texte(m_serveur->lignes(QStringLiteral("bailleurs"))[0], "statut"), QStringLiteral("clos"));
        // The donor has an amount of 500, yet saving an edit must not record it as money received;
        // otherwise each edit would add it to the cash again.
        QVERIFY(operationsArgent().empty());

        // No row on the server has this id, so the update succeeds while touching nothing. The
        // form must report it and stay open instead of closing as if the change had been kept.
        auto *g = new BailleurFormPage(org, Json{{"id", "inconnu"}, {"nom", "Oxfam"}});
        nav.empiler(g);
        QTRY_VERIFY(!g->devises().isEmpty());
        g->enregistrer();
        QTRY_VERIFY(!g->occupe());
        QVERIFY(pages::messages(&nav).contains(bailleur_form::kRienModifie));
        QVERIFY(g->isVisible());
    }

    // A treasurer (no team right) edits a closed donor who had the full
    // read: the access, the reopening and an end moved later stay the
    // owner's, disabled with why; the notes are still the treasurer's and
    // the save passes the server's rule (the access is not sent). The
    // owner may change them all.
    void accesReserveALEquipe()
    {
        // connecte() is not used because it signs the owner in, whereas the server's rule has to
        // be met by the treasurer's session.
        m_serveur = std::make_unique<ServeurInstalle>();
        const QString proprietaire =
            m_serveur->creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        const QString tresorier =
            m_serveur->creerCompte(QStringLiteral("tresorier@exemple.cd"), QStringLiteral("secret-123"));
        m_serveur->semer("organisations",
            Json{{"id", u8(kOrg)}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(proprietaire)},
                {"devise_reference", "USD"}});
        // The server learns the role from this team row and the form learns it from mon_role in
        // the organisation it receives; both must say treasurer for the test to mean anything.
        m_serveur->semer("equipe_org",
            Json{{"id", "e-t"}, {"organisation_id", u8(kOrg)}, {"role", "tresorier"}, {"statut", "actif"},
                {"user_id", u8(tresorier)}});
        const Json clos{{"id", "b3"}, {"organisation_id", u8(kOrg)}, {"nom", "Ancien partenaire"}, {"type", "banque"},
            {"nature", "subvention"}, {"acces", "lecture"}, {"statut", "clos"}, {"equipe_id", "e9"},
            {"date_fin", "2026-06-30"}};
        m_serveur->semer("bailleurs", clos);
        attendre(appli::db().connecter(QStringLiteral("tresorier@exemple.cd"), QStringLiteral("secret-123")));
        pages::Fenetre fenetre(nullptr, {1280, 800});
        auto *f = new BailleurFormPage(pages::semerOrg(orgDe(QStringLiteral("tresorier"))), clos);
        fenetre.nav.empiler(f);
        QTRY_VERIFY(!f->devises().isEmpty());
        const QList<QRadioButton *> radios = f->findChildren<QRadioButton *>();
        // The count is checked first, because the loop below would pass without testing anything
        // if no radio button were found.
        QCOMPARE(radios.size(), 3);
        for (QRadioButton *r : radios)
            QVERIFY(!r->isEnabled());
        QVERIFY(!f->findChild<ui::Interrupteur *>(QStringLiteral("close"))->isEnabled());
        QCOMPARE(texte(f, QStringLiteral("accesReserve")), bailleur_form::kAccesReserve);
        QVERIFY(f->champ(QStringLiteral("notes"))->isEnabled());
        // The reserved section is scrolled into view for the capture alone; the checks above do
        // not depend on it.
        f->defilement()->ensureWidgetVisible(f->findChild<QLabel *>(QStringLiteral("accesReserve")));
        QVERIFY(pages::capturer(&fenetre.nav, QStringLiteral("bailleur_form_tresorier")));

        f->champ(QStringLiteral("notes"))->setText(QStringLiteral("Rapport final reçu"));
        QPointer<BailleurFormPage> garde(f);
        f->enregistrer();
        QTRY_VERIFY(!garde);
        const Json l = m_serveur->lignes(QStringLiteral("bailleurs"))[0];
        // The notes have changed while the access and the status are still those seeded, so the
        // save went through without altering the reserved fields.
        QCOMPARE(json::texte(l, "notes"), QStringLiteral("Rapport final reçu"));
        QCOMPARE(json::texte(l, "acces"), QStringLiteral("lecture"));
        QCOMPARE(json::texte(l, "statut"), QStringLiteral("clos"));

        // The session is still the treasurer's. The missing mon_role alone makes the form treat
        // its user as the owner, so this part looks at the enabled state and saves nothing.
        auto *g = new BailleurFormPage(pages::semerOrg(orgDe(QString())), clos);
        fenetre.nav.empiler(g);
        QTRY_VERIFY(!g->devises().isEmpty());
        for (QRadioButton *r : g->findChildren<QRadioButton *>())
            QVERIFY(r->isEnabled());
        QVERIFY(g->findChild<ui::Interrupteur *>(QStringLiteral("close"))->isEnabled());
        QVERIFY(!g->findChild<QLabel *>(QStringLiteral("accesReserve")));
    }

    // The server without the donor table; a queue that refuses the money:
    // the next save updates the row, and queues the money once.
    void refusEtReprises()
    {
        connecte();
        const Json org = pages::semerOrg(orgDe(QString()));
        pages::Fenetre fenetre(nullptr);
        ui::Navigateur &nav = fenetre.nav;
        // Gives each case a form ready to be saved: the name and an amount of 300 are filled in
        // after the currencies have arrived, so that there is money to queue.
        const auto nouveau = [&](const QString &nom) {
            auto *f = new BailleurFormPage(org, Json());
            nav.empiler(f);
            (void)QTest::qWaitFor([f]() { return !f->devises().isEmpty(); }, NUVRA_ATTENTE_MS);
            f->champ(QStringLiteral("nom"))->setText(nom);
            f->champ(QStringLiteral("montant"))->setText(QStringLiteral("300"));
            return f;
        };

        // 42P01 is PostgreSQL's code for an undefined table. The form has to turn it into its own
        // message about the script to run, not show the raw error.
        serveur_test::Panne absente;
        absente.genre = serveur_test::Panne::Genre::Erreur;
        absente.erreur = {
            QStringLiteral("42P01"), QStringLiteral("relation \"public.bailleurs\" does not exist"), {}, {}, 404};
        absente.chemin = QStringLiteral("/bailleurs");
        m_serveur->injecter(absente);
        BailleurFormPage *f = nouveau(QStringLiteral("Oxfam"));
        f->enregistrer();
        QTRY_VERIFY(!f->occupe());
        QVERIFY(pages::messages(&nav).contains(QStringLiteral(
            "Le serveur n'a pas encore les bailleurs : exécute d'abord le script SQL v0.17 dans Supabase.")));
        // What was typed must survive the refusal, since the same form is saved again below.
        QCOMPARE(f->champ(QStringLiteral("nom"))->text(), QStringLiteral("Oxfam"));

        // The queue refuses the money: the row stays inserted once.
        {
            // The trap lasts as long as this block. Writes to the "file" key are refused during
            // the second save, and the third one, after the brace, can queue normally.
            PiegeEcriture piege(m_env->cheminPreferences(), QStringLiteral("file"), true);
            f->enregistrer();
            QTRY_VERIFY(!f->occupe());
        }
        // The row went in but the money did not. From here the form must remember the inserted
        // row, or the next save would create a second donor.
        QCOMPARE(m_serveur->lignes(QStringLiteral("bailleurs")).size(), size_t(1));
        QVERIFY(operationsArgent().empty());
        QPointer<BailleurFormPage> garde(f);
        // Over the three saves the server holds 0, 1, then 1 row, and the money operations number
        // 0, 0, then 1.
        f->enregistrer();
        QTRY_VERIFY(!garde);
        QCOMPARE(m_serveur->lignes(QStringLiteral("bailleurs")).size(), size_t(1));
        QCOMPARE(operationsArgent().size(), size_t(1));
    }

    // "tableau": the custom role made once and reused, creer_invitation for
    // it, the id written into the donor row, the dialog with the code;
    // "aucun" asks nothing; an answer without code is said.
    void invitations()
    {
        connecte();
        const Json org = pages::semerOrg(orgDe(QString()));
        m_serveur->semer("bailleurs",
            Json{{"id", "b1"}, {"organisation_id", u8(kOrg)}, {"nom", "Caritas"}, {"acces", "tableau"},
                {"contact_nom", "Jean Mukendi"}, {"date_fin", "2030-06-30"}, {"statut", "actif"}});
        ui::Navigateur nav;
        BailleursPage *p = ouvrir(nav, org);
        QVERIFY(p);
        QTRY_VERIFY(p->findChild<QWidget *>(QStringLiteral("attente_b1")));
        int dialogues = 0;
        // Shared by both invitations so that the counter adds up over the test. Accepting the
        // dialog closes it, which lets inviter() finish.
        const auto terminer = [&dialogues](QDialog *d) {
            ++dialogues;
            QVERIFY(
                d->windowTitle().contains(QStringLiteral("Jean Mukendi")) || d->findChildren<QLabel *>().size() > 0);
            QVERIFY(pages::capturer(d, QStringLiteral("bailleur_invitation")));
            d->accept();
        };
        dialogues_test::quand(QStringLiteral("dialogueInvitation"), terminer);
        attendre(p->inviter(m_serveur->lignes(QStringLiteral("bailleurs"))[0]));
        QCOMPARE(dialogues, 1);
        QVERIFY(!p->occupe());
        // The role is looked up by its displayed name, the same search as after the second
        // invitation, where a duplicate would give two rows.
        const Json roles =
            m_serveur->lignesOu(QStringLiteral("roles_org"), QStringLiteral("nom"), Json("Bailleur · tableau de bord"));
        QCOMPARE(roles.size(), size_t(1));
        const Json equipe = m_serveur->lignes(QStringLiteral("equipe_org"));
        QCOMPARE(equipe.size(), size_t(1));
        QCOMPARE(json::texte(equipe[0], "role"), QStringLiteral("perso"));
        // Two links are checked: the team row points to the custom role, and the donor's row
        // points to the team row. The second is what turns the card from waiting to renewable.
        QCOMPARE(json::texte(equipe[0], "role_perso_id"), json::texte(roles[0], "id"));
        QCOMPARE(json::texte(equipe[0], "nom"), QStringLiteral("Jean Mukendi"));
        QCOMPARE(
            json::texte(m_serveur->lignes(QStringLiteral("bailleurs"))[0], "equipe_id"), json::texte(equipe[0], "id"));
        QTRY_VERIFY(!p->findChild<QWidget *>(QStringLiteral("attente_b1")));
        QTRY_COMPARE(p->findChild<QWidget *>(QStringLiteral("bailleur_b1"))
                         ->findChild<QPushButton *>(QStringLiteral("acces"))
                         ->text(),
            QStringLiteral("Nouveau lien et code"));

        // Again: the role is reused.
        dialogues_test::quand(QStringLiteral("dialogueInvitation"), terminer);
        // The donor is read again from the server so that the second call receives the equipe_id
        // written by the first, as a renewal would.
        attendre(p->inviter(m_serveur->lignes(QStringLiteral("bailleurs"))[0]));
        QCOMPARE(dialogues, 2);
        QCOMPARE(
            m_serveur->lignesOu(QStringLiteral("roles_org"), QStringLiteral("nom"), Json("Bailleur · tableau de bord"))
                .size(),
            size_t(1));

        // No access in the convention: its message, no call.
        const qsizetype appels = m_serveur->journal(QStringLiteral("/rpc/creer_invitation")).size();
        attendre(p->inviter(Json{{"id", "b1"}, {"nom", "Caritas"}, {"acces", "aucun"}}));
        QVERIFY(pages::messages(&nav).contains(bailleurs::kSansAcces));
        QCOMPARE(m_serveur->journal(QStringLiteral("/rpc/creer_invitation")).size(), appels);

        // An answer without a code.
        m_serveur->procedure(
            QStringLiteral("creer_invitation"), [](const serveur_test::Appel &) { return Json::object(); });
        attendre(p->inviter(Json{{"id", "b1"}, {"nom", "Caritas"}, {"acces", "lecture"}}));
        QVERIFY(pages::messages(&nav).contains(bailleurs::kSansCode));
        // The count has not moved since the second invitation, so neither the refusal for lack of
        // access nor the answer without a code opened a dialog.
        QCOMPARE(dialogues, 2);
        QVERIFY(!p->occupe());
    }

    // The hub of an organisation with a loan overdue: the card, computed
    // once, opening the donors list.
    void carteDuMoyeu()
    {
        // The clock is fixed because the delays shown are counted from today: the quarterly report
        // of a loan granted on 15 January falls due on 15 April, 5 days before this date.
        Horloge::fixer(QDateTime(QDate(2026, 4, 20), QTime(10, 0)));
        const Json org = pages::semerOrg(orgDe(QString()),
            Json{{"mv",
                Json::array({Json{{"id", "m1"}, {"type", "remboursement_bailleur"}, {"montant", 200},
                    {"devise_code", "USD"}, {"fonds_id", "f1"}, {"date_mouvement", "2026-03-20"}}})}});
        Json b = donneurs()[0];
        b["fonds_id"] = "f1";
        Local::ecrire(QStringLiteral("bailleurs_o1"), Json::array({b}));
        ui::Navigateur nav;
        auto *hub = new OrgPage(org);
        nav.definirRacine(hub);
        pages::montrer(&nav, {1280, 800});
        QTRY_VERIFY(hub->findChild<QLabel *>(QStringLiteral("titreRappels")));
        QCOMPARE(texte(hub, QStringLiteral("titreRappels")), QStringLiteral("2 rappels bailleurs"));
        // The amounts agree with equal shares of capital and 1% a month on what remains: 93.33 +
        // 92.50 + 91.66 = 277.49 for the first three instalments. The 200 repaid covers the first
        // two and part of the third, leaving 77.49.
        QCOMPARE(texte(hub, QStringLiteral("sousTitreRappels")),
            QStringLiteral("Rapport à Caritas en retard de 5 jour(s)\n"
                           "Échéance n° 3 à Caritas en retard : 77,49 USD (depuis le 15/04/2026)"));
        QVERIFY(pages::capturer(&nav, QStringLiteral("rappels_bailleurs")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("rappels_bailleurs")));
        // A rebuild keeps the lines computed once, even when the donors change.
        Local::ecrire(QStringLiteral("bailleurs_o1"), Json::array());
        // The kept copy is now empty, so a card computed again would have nothing to report;
        // finding its title after the rebuild shows that the earlier lines were reused.
        hub->recharger();
        QTRY_VERIFY(hub->findChild<QLabel *>(QStringLiteral("titreRappels")));
        auto *carte = hub->findChild<ui::Carte *>(QStringLiteral("carteRappelsBailleurs"));
        QVERIFY(carte);
        // The card must answer to the keyboard as well: Return on it has to open the donors list.
        QTest::keyClick(carte, Qt::Key_Return);
        QTRY_VERIFY(nav.findChild<BailleursPage *>());
    }
};

// The class carries Q_OBJECT inside a .cpp file, so the moc output has to be included after it;
// without that include its meta-object would be missing at link time.
NUVRA_TEST_MAIN(TestBailleursPage)
#include "tst_bailleurs_page.moc"
