// The tontine list and cycle pages against the local test server: the
// list's cards, the cycle's terms and members table, the controls per
// status and rights, the designation through the server, contributions
// (one offline, sent on reconnection), the payout with its dialog and its
// proof saved as PDF, and the state after sync.
#include "core/horsligne.h"
#include "platform/db.h"
#include "platform/preferences_app.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/bureau_test.h"
#include "support/connexion_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "pages/registre.h"
#include "team/equipe.h"
#include "tontines/ui/tontine_page.h"
#include "tontines/ui/tontines_page.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

const QString kOrgTontine = QStringLiteral("org-tontine");

Json membresTontine()
{
    return Json::array({Json{{"id", "m1"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 1}, {"nom_complet", "Awa Mbuyi"}},
                        Json{{"id", "m2"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 2}, {"nom_complet", "Benoît Kasa"}},
                        Json{{"id", "m3"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 3}, {"nom_complet", "Chantal Ilunga"}}});
}

Json cycleTontine(const QString &id, const QString &nom, const QString &cree, const QString &mode = QStringLiteral("fixe"),
                  const QString &statut = QStringLiteral("active"), const QString &frequence = QStringLiteral("mensuelle"))
{
    return Json{{"id", u8(id)},
                {"organisation_id", u8(kOrgTontine)},
                {"nom", u8(nom)},
                {"montant", 1000},
                {"devise_code", "USD"},
                {"frequence", u8(frequence)},
                {"mode_ordre", u8(mode)},
                {"participants", Json::array({"m1", "m1", "m2", "m3"})},
                {"date_debut", "2026-01-31"},
                {"statut", u8(statut)},
                {"frais", 0},
                {"regles", {{"retard", "Pénalité de 5 % par semaine"}}},
                {"cree_le", u8(cree)}};
}

Json snapTontine()
{
    Json s = Json::object();
    s["m"] = membresTontine();
    s["caisses"] = Json::array({Json{{"id", "k1"}, {"organisation_id", u8(kOrgTontine)}, {"nom", "Caisse principale"}, {"type", "especes"}}});
    s["modules"] = Json::array({"tontine"});
    return s;
}

QStringList textes(QWidget *w)
{
    QStringList t;
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->isVisible())
            t << l->text();
    return t;
}

QString cellule(QTableWidget *t, int l, int c)
{
    return t && t->item(l, c) ? t->item(l, c)->text() : QString();
}

// Saves what the share sheet asks to save under a folder of the test.
class BureauEnregistreur : public BureauFaux
{
public:
    QString dossier;
    QStringList enregistres;
    QCoro::Task<QString> cheminEnregistrement(QWidget *, QString nom, QString) override
    {
        const QString chemin = dossier + QLatin1Char('/') + nom;
        enregistres << chemin;
        co_return chemin;
    }
};

} // namespace

class TestTontinesPages : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        m_uid = connecterProprietaire(*m_serveur, kOrgTontine, QStringLiteral("awa@exemple.cd"), QStringLiteral("Likelemba Kinshasa"));
        m_serveur->semer("membres", membresTontine());
        m_serveur->semer("caisses", snapTontine()["caisses"]);
    }
    void cleanup()
    {
        m_serveur.reset();
        m_env.reset();
    }

    // Cycles oldest first, the subtitle's labels, the offline copy, and the
    // floating button only with the cash right.
    void liste()
    {
        m_serveur->semer("tontines", cycleTontine("tb", "B", "2026-01-02T00:00:00Z", "tirage", "suspendue", "annuelle"));
        m_serveur->semer("tontines", cycleTontine("ta", "A", "2026-01-01T00:00:00Z"));
        m_serveur->semer("tontines", cycleTontine("tc", "C", "2026-01-03T00:00:00Z", "enchere", "terminee"));
        // Tours 1 of A paid to m1 and m2... two served members owing on tour 3.
        m_serveur->semer("tontine_tours", Json::array({Json{{"tontine_id", "ta"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 1}, {"beneficiaire_id", "m1"}},
                                                       Json{{"tontine_id", "ta"}, {"organisation_id", u8(kOrgTontine)}, {"numero", 2}, {"beneficiaire_id", "m2"}}}));
        Json snap = snapTontine();
        snap["mv"] = Json::array();
        for (int tour : {1, 2})
            snap["mv"].push_back(Json{{"id", u8("v" + QString::number(tour))}, {"type", "versement_tontine"}, {"membre_id", "m1"}, {"montant", 4000},
                                      {"devise_code", "USD"}, {"details", {{"tontine_id", "ta"}, {"tour", tour}}}});
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snap);
        ui::Navigateur nav;
        auto *p = new TontinesPage(org);
        nav.definirRacine(p);
        new ui::ZoneMessages(p);
        pages::montrer(&nav, {1280, 800});
        QTRY_VERIFY(p->findChild<ui::Carte *>(QStringLiteral("cycle_tc")));
        QStringList ordre;
        for (auto *c : p->findChildren<ui::Carte *>())
            if (c->objectName().startsWith(QStringLiteral("cycle_")))
                ordre << c->objectName();
        QCOMPARE(ordre, QStringList({"cycle_ta", "cycle_tb", "cycle_tc"}));
        const QString a = p->findChild<ui::Carte *>(QStringLiteral("cycle_ta"))->findChild<QLabel *>(QStringLiteral("sousTitre"))->text();
        QCOMPARE(a, QStringLiteral("1 000,00 USD · Chaque mois · Ordre fixe\nTours versés : 2 sur 4 · 2 retard(s) à risque"));
        const QString b = p->findChild<ui::Carte *>(QStringLiteral("cycle_tb"))->findChild<QLabel *>(QStringLiteral("sousTitre"))->text();
        QVERIFY(b.startsWith(QStringLiteral("1 000,00 USD · annuelle · Tirage au sort par le serveur\n")));
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("nouvelleTontine")));
        QVERIFY(!p->findChild<QLabel *>(QStringLiteral("horsLigne")));
        QTRY_VERIFY(apparitionsFinies(*p));
        QVERIFY(pages::capturer(&nav, QStringLiteral("tontines_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("tontines_page")));

        // Out of reach: the copy, marked.
        m_serveur->suspendre();
        p->recharger();
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("horsLigne")));
        QVERIFY(p->findChild<ui::Carte *>(QStringLiteral("cycle_ta")));
        m_serveur->reprendre();

        // The hub opens it by its name.
        std::unique_ptr<ui::Page> duRegistre(registre::creer(QStringLiteral("TontinesPage"), org, QStringLiteral("Cycles de tontine")));
        QVERIFY(qobject_cast<TontinesPage *>(duRegistre.get()));

        // A secretary: no "Nouvelle tontine".
        Json secretaire = org;
        secretaire["mon_role"] = "secretaire";
        TontinesPage sans(secretaire);
        QVERIFY(!sans.findChild<QPushButton *>(QStringLiteral("nouvelleTontine")));
    }

    // Which controls show for a status and rights.
    void controlesSelonStatut_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("designer");
        QTest::addColumn<bool>("cotiser");
        QTest::addColumn<QString>("bouton");
        QTest::newRow("active, propriétaire") << "active" << "" << true << true << "Suspendre la tontine";
        QTest::newRow("suspendue") << "suspendue" << "" << false << false << "Reprendre la tontine";
        QTest::newRow("terminée") << "terminee" << "" << false << false << "";
        QTest::newRow("active, lecteur") << "active" << "lecteur" << false << false << "";
    }
    void controlesSelonStatut()
    {
        QFETCH(QString, statut);
        QFETCH(QString, role);
        QFETCH(bool, designer);
        QFETCH(bool, cotiser);
        QFETCH(QString, bouton);
        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z", "fixe", statut);
        m_serveur->semer("tontines", cycle);
        Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snapTontine());
        if (!role.isEmpty())
            org["mon_role"] = u8(role);
        ui::Navigateur nav;
        auto *p = new TontinePage(org, cycle);
        nav.definirRacine(p);
        pages::montrer(&nav, {1280, 800});
        QTRY_VERIFY(p->findChild<QTableWidget *>(QStringLiteral("membresTour")));
        QCOMPARE(p->findChild<QPushButton *>(QStringLiteral("designer")) != nullptr, designer);
        QCOMPARE(p->findChild<QPushButton *>(QStringLiteral("cotiser_m2")) != nullptr, cotiser);
        auto *s = p->findChild<QPushButton *>(QStringLiteral("statut"));
        QCOMPARE(s ? s->text() : QString(), bouton);
        auto *t = p->findChild<QTableWidget *>(QStringLiteral("membresTour"));
        QCOMPARE(cellule(t, 0, 0), QStringLiteral("1. Awa Mbuyi · 2 mains"));
        QCOMPARE(cellule(t, 1, 0), QStringLiteral("2. Benoît Kasa"));
        QCOMPARE(cellule(t, 0, 3), QStringLiteral("Reste 2 000,00 USD"));
    }

    // The whole road of a tour: designation, contributions (one offline),
    // payout with its proof, sync.
    void parcours()
    {
        BureauInstalle bureauDeBase;
        auto b = std::make_unique<BureauEnregistreur>();
        QTemporaryDir dossier;
        b->dossier = dossier.path();
        BureauEnregistreur *bureau = b.get();
        ui::definirBureau(std::move(b));

        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z");
        m_serveur->semer("tontines", cycle);
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snapTontine());
        ui::Navigateur nav;
        auto *p = new TontinePage(org, cycle);
        nav.definirRacine(p);
        new ui::ZoneMessages(p);
        pages::montrer(&nav, {1280, 800});
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("designer")));
        QVERIFY(textes(p).contains(QStringLiteral("Retards : Pénalité de 5 % par semaine")));
        QVERIFY(!p->findChild<QPushButton *>(QStringLiteral("verser")));

        attendre(p->designer());
        QCOMPARE(m_serveur->lignes("tontine_tours").size(), size_t(1));
        QTRY_VERIFY(textes(p).contains(QStringLiteral("Bénéficiaire : 1. Awa Mbuyi")));
        QVERIFY(pages::messages(p).contains(QStringLiteral("Tour 1 : Awa Mbuyi.")));
        QVERIFY(!p->occupe());

        // A double click records one contribution, of the whole due.
        auto *c1 = p->findChild<QPushButton *>(QStringLiteral("cotiser_m1"));
        QVERIFY(c1);
        c1->click();
        c1->click();
        QTRY_VERIFY(!p->findChild<QPushButton *>(QStringLiteral("cotiser_m1")));
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m2")));
        attendre(p->cotiser(QStringLiteral("m2")));
        QTRY_VERIFY(!p->findChild<QPushButton *>(QStringLiteral("cotiser_m2")));

        // Offline: queued, sent on reconnection.
        m_serveur->suspendre();
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m3")));
        attendre(p->cotiser(QStringLiteral("m3")));
        QTRY_VERIFY(!p->findChild<QPushButton *>(QStringLiteral("cotiser_m3")));
        m_serveur->reprendre();
        Local::effacerHorsLigne();
        attendre(Local::synchroniser());
        int cotisations = 0;
        for (const Json &mv : m_serveur->lignes("mouvements"))
            if (json::texte(mv, "type") == QLatin1String("cotisation_tontine")) {
                ++cotisations;
                QCOMPARE(json::texte(mv["details"], "tontine_id"), QStringLiteral("t1"));
                QCOMPARE(mv["details"]["tour"], Json(1));
                if (json::texte(mv, "membre_id") == QLatin1String("m1"))
                    QCOMPARE(mv["montant"].get<double>(), 2000.0);
            }
        QCOMPARE(cotisations, 3);

        // The payout: its dialog, then the proof saved as PDF.
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("verser")));
        QCOMPARE(p->findChild<QPushButton *>(QStringLiteral("verser"))->text(), QStringLiteral("Verser 4 000,00 USD au bénéficiaire"));
        QString texteDialogue;
        dialogues_test::quand(QStringLiteral("dialogueVersement"), [&nav, &texteDialogue](QDialog *d) {
            for (QLabel *l : d->findChildren<QLabel *>())
                texteDialogue += l->text() + QLatin1Char('|');
            pages::capturer(d, QStringLiteral("tontine_versement"));
            d->accept();
            Q_UNUSED(nav);
        });
        dialogues_test::quand(QStringLiteral("feuillePartage"), [](QDialog *d) {
            if (auto *pdf = d->findChild<QAbstractButton *>(QStringLiteral("option_PDF")))
                pdf->click();
            QTimer::singleShot(300, d, [d] {
                if (auto *fin = d->findChild<QAbstractButton *>(QStringLiteral("terminer")))
                    fin->click();
                else
                    d->reject();
            });
        });
        attendre(p->verser());
        QVERIFY(texteDialogue.contains(QStringLiteral("À 1. Awa Mbuyi : 4 000,00 USD.")));
        QCOMPARE(bureau->enregistres.size(), 1);
        QVERIFY(bureau->enregistres[0].endsWith(QStringLiteral(".pdf")));
        QVERIFY(QFile::exists(bureau->enregistres[0]));
        attendre(Local::synchroniser());
        bool verse = false;
        for (const Json &mv : m_serveur->lignes("mouvements"))
            if (json::texte(mv, "type") == QLatin1String("versement_tontine")) {
                verse = true;
                QCOMPARE(mv["montant"].get<double>(), 4000.0);
                QCOMPARE(json::texte(mv, "caisse_id"), QStringLiteral("k1"));
                QCOMPARE(json::texte(mv["details"], "canal"), QStringLiteral("especes"));
                QCOMPARE(mv["details"]["tour"], Json(1));
            }
        QVERIFY(verse);
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("titreTour")));
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("titreTour"))->text().startsWith(QStringLiteral("Tour 2 sur 4 · prévu le 28/02/2026")));
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("preuve_1")));
        QVERIFY(pages::capturer(&nav, QStringLiteral("tontine_page")));
        QVERIFY(pages::aLaPlusPetiteTaille(&nav, QStringLiteral("tontine_page")));
        ui::definirBureau(nullptr);
    }

    // Auction: the winner and an empty bid send 0; designation failure.
    void enchere()
    {
        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z", "enchere");
        m_serveur->semer("tontines", cycle);
        const Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snapTontine());
        ui::Navigateur nav;
        auto *p = new TontinePage(org, cycle);
        nav.definirRacine(p);
        new ui::ZoneMessages(p);
        pages::montrer(&nav, {1280, 800});
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("designer")));
        dialogues_test::quand(QStringLiteral("dialogueEnchere"), [](QDialog *d) {
            d->findChild<QRadioButton *>(QStringLiteral("membre_m2"))->setChecked(true);
            d->accept();
        });
        attendre(p->designer());
        const Json tours = m_serveur->lignes("tontine_tours");
        QCOMPARE(tours.size(), size_t(1));
        QCOMPARE(json::texte(tours[0], "beneficiaire_id"), QStringLiteral("m2"));
        QCOMPARE(tours[0]["enchere"].get<double>(), 0.0);

        // Priority without an adopted decision: the message and no call.
        const Json prio = cycleTontine("t2", "Prio", "2026-01-02T00:00:00Z", "priorite");
        m_serveur->semer("tontines", prio);
        auto *q = new TontinePage(org, prio);
        nav.empiler(q);
        new ui::ZoneMessages(q);
        QTRY_VERIFY(q->findChild<QPushButton *>(QStringLiteral("designer")));
        m_serveur->viderJournal();
        attendre(q->designer());
        QVERIFY(pages::messages(q).contains(tontine::kSansDecision));
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/designer_beneficiaire")).isEmpty());

        // The server refuses: the message, occupe cleared.
        m_serveur->retirerProcedure(QStringLiteral("designer_beneficiaire"));
        const Json fixe = cycleTontine("t3", "Fixe", "2026-01-03T00:00:00Z");
        m_serveur->semer("tontines", fixe);
        auto *r = new TontinePage(org, fixe);
        nav.empiler(r);
        new ui::ZoneMessages(r);
        QTRY_VERIFY(r->findChild<QPushButton *>(QStringLiteral("designer")));
        attendre(r->designer());
        QVERIFY(!r->occupe());
        bool echec = false;
        for (const QString &m : pages::messages(r))
            echec |= m.startsWith(QStringLiteral("Désignation impossible : ")) && m.endsWith(QStringLiteral(". Il faut une connexion Internet."));
        QVERIFY(echec);
    }

    // A custom role beyond its ceiling: nothing queued.
    void limites()
    {
        const Json cycle = cycleTontine("t1", "Likelemba", "2026-01-01T00:00:00Z");
        m_serveur->semer("tontines", cycle);
        Json org = pages::semerOrg(Json{{"id", u8(kOrgTontine)}, {"nom", "Likelemba Kinshasa"}}, snapTontine());
        org["mon_role"] = "perso";
        org["permissions"] = Json{{"epargne", true}, {"caisse", true}};
        org["limites"] = Json{{"plafonds", {{"USD", {{"operation", 500}}}}}};
        ui::Navigateur nav;
        auto *p = new TontinePage(org, cycle);
        nav.definirRacine(p);
        new ui::ZoneMessages(p);
        pages::montrer(&nav, {1280, 800});
        QTRY_VERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m2")));
        QStringList refus;
        equipe::definirMessager([&refus](QObject *, const QString &texte) { refus << texte; });
        const size_t avant = Local::file().size();
        attendre(p->cotiser(QStringLiteral("m2")));
        QCOMPARE(Local::file().size(), avant);
        equipe::definirMessager({});
        QCOMPARE(refus.size(), 1);
        QVERIFY(refus[0].startsWith(QStringLiteral("Montant au-dessus de ton plafond")));
        // The button is given back: nothing was recorded.
        QVERIFY(p->findChild<QPushButton *>(QStringLiteral("cotiser_m2"))->isEnabled());
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
    QString m_uid;
};

NUVRA_TEST_MAIN(TestTontinesPages)
#include "tst_tontines_pages.moc"
