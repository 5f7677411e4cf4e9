// The organisation page base: first load from the stored copy, the data's
// accessors, the latest load winning, reload after a sync change, queueing
// with a right check, a failing action's message, and the registry's page
// for a section not built yet; a call the server decides and a page over a
// view the server computes.
#include "core/donnees_org.h"
#include "core/horsligne_interne.h"
#include "core/operations.h"
#include "pages/agir.h"
#include "pages/messages.h"
#include "platform/preferences_app.h"
#include "pages/pageorg.h"
#include "pages/registre.h"
#include "pages/vue_serveur.h"
#include "platform/db.h"
#include "platform/preferences_app.h"
#include "platform/ui/messages.h"
#include "support/attente.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// The stored copy that the tests start from. Béatrice, number 2, is listed before Amani, number 1,
// so a list that begins with Amani has been sorted by number. The expected names, the count of 2
// and the savings of 1500 come from here; changing a row means changing those expectations too.
Json snapshotPageorg()
{
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Béatrice"}},
        Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}}});
    s["mv"] = Json::array({Json{{"id", "v1"}, {"type", "epargne"}, {"montant", 1500}, {"membre_id", "m1"}}});
    s["mods"] = Json::array({"reunions", "epargne"});
    return s;
}

// The smallest page over an organisation. It records what it was given to draw, and it opens the
// base's protected empiler and agir to the tests through mettre and essayer.
class PageEssai : public PageOrg
{
public:
    explicit PageEssai(Json org) : PageOrg(std::move(org), QStringLiteral("Essai")) {}
    // Counts the draws from data. It stays at 0 while the page shows only its loading or error
    // text.
    int affichages = 0;
    QStringList noms;
    QCoro::Task<bool> mettre(Json op, QString droit) { return empiler(std::move(op), std::move(droit)); }
    QCoro::Task<bool> essayer(std::function<QCoro::Task<>()> a) { return agir(std::move(a)); }

protected:
    void afficher(const DonneesOrg &d) override
    {
        ++affichages;
        // afficher runs again at every reload, so the names of the previous draw are dropped
        // first. Otherwise a reload would give Amani, Béatrice, Amani, Béatrice.
        noms.clear();
        for (const Json &m : d.membres())
            noms << json::texte(m, "nom_complet");
        corps()->addWidget(new QLabel(noms.join(QStringLiteral(", ")), contenu()));
    }
};

// A page over a view computed by one server procedure, resume_essai, called with the
// organisation's id. It opens the protected appeler to the tests through demander.
class VueEssai : public PageVueServeur
{
public:
    explicit VueEssai(Json org)
        : PageVueServeur(org, QStringLiteral("Vue"), QStringLiteral("resume_essai"),
            Json{{"p_org", json::texte(org, "id").toStdString()}})
    {}
    int affichages = 0;
    // Returns the server's answer, or no value when the call failed. The sentence in succes is
    // what the page says when it worked.
    QCoro::Task<std::optional<Json>> demander(QString procedure, QString succes)
    {
        return appeler(std::move(procedure), Json{{"p_org", orgId().toStdString()}}, 10, std::move(succes));
    }

protected:
    void afficherVue(const DonneesOrg &d, const Json &vue) override
    {
        ++affichages;
        // The label joins two sources: the text before the dot comes from the server's view, the
        // number after it from the organisation's copy. With "vue 2 · 3", a test can tell which of
        // the two was refreshed.
        auto *l = new QLabel(
            json::texte(vue, "resume") + QStringLiteral(" · ") + QString::number(d.membres().size()), contenu());
        // texteResume finds the label by this name.
        l->setObjectName(QStringLiteral("resume"));
        corps()->addWidget(l);
    }
};

// A view of rows: the members the server keeps, read as rows (kept under
// cle, or not kept when it is empty).
class VueLignes : public PageVueServeur
{
public:
    explicit VueLignes(Json org, QString cle = QStringLiteral("vue_lignes_essai_o1"))
        : PageVueServeur(org, QStringLiteral("Lignes"), Lecture{.cle = std::move(cle), .requete = []() {
                                                                    return appli::db()
                                                                        .table(QStringLiteral("membres"))
                                                                        .select(QStringLiteral("nom_complet"))
                                                                        .order(QStringLiteral("numero"))
                                                                        .executer();
                                                                }})
    {}
    QStringList noms;

protected:
    void afficherVue(const DonneesOrg &, const Json &vue) override
    {
        // Holds the rows of the latest draw only, so a test compares the whole list after a
        // reload.
        noms.clear();
        for (const Json &l : vue)
            noms << json::texte(l, "nom_complet");
    }
};

// Gives an empty text while the label does not exist, before the first draw or after a failure, so
// that it can be polled inside QTRY checks.
QString texteResume(QWidget *p)
{
    auto *l = p->findChild<QLabel *>(QStringLiteral("resume"));
    return l ? l->text() : QString();
}

// The co_return after the throw is never reached, but it makes this function a coroutine: the
// refusal is then kept in the task and thrown where the task is awaited, as with a real server
// call, instead of at the call itself.
QCoro::Task<> echoue()
{
    throw Refus(QStringLiteral("Refusé par le serveur."));
    co_return;
}

} // namespace

// A test first stores an organisation's copy with semerOrg, then opens a page over it. Loading is
// asynchronous, hence the QTRY checks after a page is shown. Tests that need a backend install one
// before the page opens, and suspend it to play an outage.
class TestPageOrg : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    void donnees()
    {
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        // The short keys of the stored snapshot become the bundle that DonneesOrg reads. No page
        // is involved, so this test covers the accessors alone.
        const Json b = horsligne::interne::assembler(QStringLiteral("o1"), snapshotPageorg());
        const DonneesOrg d(b, org);
        QCOMPARE(d.orgId(), QStringLiteral("o1"));
        QCOMPARE(d.membres().size(), size_t(2));
        QCOMPARE(json::texte(d.membres()[0], "nom_complet"), QStringLiteral("Amani")); // by number
        QVERIFY(d.membre(QStringLiteral("m2")));
        QCOMPARE(json::texte(*d.membre(QStringLiteral("m2")), "nom_complet"), QStringLiteral("Béatrice"));
        // An unknown id gives an empty result that the caller has to test before dereferencing.
        QVERIFY(!d.membre(QStringLiteral("inconnu")));
        QCOMPARE(d.epargneDe(QStringLiteral("m1")), 1500.0);
        // A member without any movement has savings of 0, not an error; m1 has 1500 from the
        // single movement v1.
        QCOMPARE(d.epargneDe(QStringLiteral("m2")), 0.0);
        QVERIFY(d.aModule(QStringLiteral("epargne")));
        QVERIFY(!d.aModule(QStringLiteral("credit")));
        // The snapshot says nothing about credits, and the accessor still gives an empty array, so
        // callers can loop without checking. The default-built bundle below keeps the same rule
        // for its members and settings.
        QVERIFY(d.credits().is_array() && d.credits().empty());
        const DonneesOrg vide;
        QVERIFY(vide.estVide());
        QVERIFY(vide.membres().empty() && vide.cfg().is_object());
    }

    void chargeEtSuitLaSynchro()
    {
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        PageEssai p(org);
        // Read before the page is shown: the constructor already puts the loading text in place,
        // so the page is not blank while the copy is read.
        QCOMPARE(p.findChild<QLabel *>(QStringLiteral("etatPage"))->text(), QStringLiteral("Chargement…"));
        pages::montrer(&p);
        QTRY_COMPARE(p.affichages, 1);
        QVERIFY(p.estCharge());
        QCOMPARE(p.noms, (QStringList{"Amani", "Béatrice"}));
        // The loading label is removed once the data is drawn, not merely emptied.
        QVERIFY(!p.findChild<QLabel *>(QStringLiteral("etatPage")));
        QVERIFY(pages::capturer(&p, QStringLiteral("page_org_base")));
        QVERIFY(pages::aLaPlusPetiteTaille(&p, QStringLiteral("page_org_base")));

        // A queued member shows after the reload the queue's change causes.
        QVERIFY(
            attendre(p.mettre(operations::membre(QStringLiteral("o1"), Json{{"nom_complet", "Chantal"}}), QString())));
        // Nothing here asks the page to reload. The queued operation must reach the displayed list
        // through the page's own reaction to the queue.
        QTRY_VERIFY(p.noms.contains(QStringLiteral("Chantal")));
        QCOMPARE(json::texte(pages::derniereOp(), "type"), QStringLiteral("membre"));
    }

    // The reader's role lacks the right "membres". The check comes before queueing: the result is
    // false and the queue stays empty, so nothing would be sent at the next sync.
    void droitRefuse()
    {
        const Json org =
            pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}, {"mon_role", "lecteur"}}, snapshotPageorg());
        PageEssai p(org);
        pages::montrer(&p);
        QTRY_COMPARE(p.affichages, 1);
        QVERIFY(!attendre(
            p.mettre(operations::membre(QStringLiteral("o1"), Json{{"nom_complet", "X"}}), QStringLiteral("membres"))));
        QVERIFY(Local::file().empty());
    }

    // agir turns the refusal thrown inside the task into false. If the exception got through,
    // attendre would not return a result to check.
    void actionEnEchec()
    {
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        PageEssai p(org);
        pages::montrer(&p);
        QTRY_COMPARE(p.affichages, 1);
        std::function<QCoro::Task<>()> a = []() { return echoue(); };
        QVERIFY(!attendre(p.essayer(std::move(a))));
    }

    // An action that does not wait, through the same failure handling: true
    // and no word when it ran, else false and its sentence, framed when a
    // frame is given.
    void essayerSansAttente_data()
    {
        // Each row gives whether the action throws, the frame around the sentence and the full
        // message expected. The frame's %1 receives the refusal's own sentence.
        QTest::addColumn<bool>("echec");
        QTest::addColumn<QString>("cadre");
        QTest::addColumn<QString>("message");
        QTest::newRow("fait") << false << QString() << QString();
        QTest::newRow("refus") << true << QString() << QStringLiteral("Refusé par le serveur.");
        QTest::newRow("refus encadré") << true << QStringLiteral("Copie impossible : %1")
                                       << QStringLiteral("Copie impossible : Refusé par le serveur.");
    }
    void essayerSansAttente()
    {
        QFETCH(bool, echec);
        QFETCH(QString, cadre);
        QFETCH(QString, message);
        QWidget w;
        pages::montrerAvecMessages(&w);
        // Set before the throw, so it tells that the action ran in either case. Without it, a
        // false result could also come from an action never started.
        bool lancee = false;
        const bool fait = pages::essayer(
            &w,
            [&]() {
                lancee = true;
                if (echec)
                    throw Refus(QStringLiteral("Refusé par le serveur."));
            },
            cadre);
        QVERIFY(lancee);
        QCOMPARE(fait, !echec);
        // The whole list is compared, so a success must add no message and a failure exactly one.
        QCOMPARE(pages::messages(&w), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void chargementEnEchec()
    {
        // No stored copy and no backend: the error is said in the body, with a retry.
        PageEssai p(Json{{"id", "absent"}, {"nom", "X"}});
        pages::montrer(&p);
        QTRY_VERIFY(!p.erreur().isEmpty());
        // afficher is not called with empty data when the load fails. The label that announced the
        // loading now carries the error.
        QCOMPARE(p.affichages, 0);
        QCOMPARE(p.findChild<QLabel *>(QStringLiteral("etatPage"))->text(), p.erreur());
    }

    // appeler: the server's answer, then the organisation's copy downloaded
    // again (a member the procedure added shows) and the view called again;
    // a failure shows its sentence and reloads nothing.
    void appeler_data()
    {
        // Each row gives the procedure to call, whether the server is cut off first, and the
        // sentence the page must show.
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<bool>("horsLigne");
        QTest::addColumn<QString>("message");
        QTest::newRow("succès") << "ajouter_essai" << false << "Fait.";
        QTest::newRow("refus du serveur")
            << "refuser_essai" << false
            << "Ton rôle ne permet pas cette action. Demande au propriétaire de l'organisation.";
        QTest::newRow("fonction absente du serveur")
            << "cloturer_periode" << false
            << "Le serveur n'a pas encore la comptabilité : exécute d'abord le script SQL "
               "v0.25 dans Supabase.";
        QTest::newRow("hors ligne") << "ajouter_essai" << true
                                    << "Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.";
    }
    // The page is opened and left to settle with the server in reach, then one call is made. A
    // success must refresh both the organisation's copy and the view; a failure must leave the
    // page exactly as it was.
    void appeler()
    {
        QFETCH(QString, procedure);
        QFETCH(bool, horsLigne);
        QFETCH(QString, message);
        ServeurInstalle serveur;
        // A backend that has not run the accounting script yet.
        serveur.retirerProcedure(QStringLiteral("cloturer_periode"));
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        connecterProprietaire(serveur);
        int appels = 0;
        serveur.procedure(QStringLiteral("resume_essai"), [&appels](const serveur_test::Appel &) {
            // Each call answers with the next number, "vue 1" then "vue 2", so a repeated call
            // changes the label.
            return Json{{"resume", u8(QStringLiteral("vue %1").arg(++appels))}};
        });
        // The member is added on the server only. The stored copy still has two, so the page can
        // show three only after downloading the copy again.
        serveur.procedure(QStringLiteral("ajouter_essai"), [](const serveur_test::Appel &a) {
            a.serveur.semer(QStringLiteral("membres"),
                Json{{"id", "m3"}, {"organisation_id", "o1"}, {"numero", 3}, {"nom_complet", "Chantal"}});
            return Json{{"ok", true}};
        });
        serveur.procedure(QStringLiteral("refuser_essai"),
            [](const serveur_test::Appel &) -> Json { throw serveur_test::refus(QStringLiteral("non")); });
        VueEssai p(org);
        pages::montrerAvecMessages(&p);
        QTRY_VERIFY(texteResume(&p).endsWith(QStringLiteral(" · 2")));
        // Lets a reload still under way finish before the counts are taken, or it would be
        // mistaken for an effect of the call under test.
        QTest::qWait(50);
        // The cut comes after the first view is shown, so in this row only the call itself meets
        // the outage.
        if (horsLigne)
            serveur.suspendre();
        const int affichages = p.affichages;
        const int appelsAvant = appels;
        const QString avant = texteResume(&p);

        const std::optional<Json> r = attendre(p.demander(procedure, QStringLiteral("Fait.")));
        QTRY_VERIFY(pages::messages(&p).contains(message));
        // The success row is the one whose message is "Fait."; every other row must give no value.
        QCOMPARE(r.has_value(), message == QLatin1String("Fait."));
        if (r) {
            QCOMPARE(json::booleen(*r, "ok"), true);
            // Takes the part after the dot: "vue 2 · 3" gives "3". The number of the view is left
            // out, since how many times the procedure is called is not fixed here.
            QTRY_COMPARE(texteResume(&p).section(QStringLiteral(" · "), 1), QStringLiteral("3"));
            QVERIFY(appels > appelsAvant);
        } else {
            // There is no event to wait for when nothing should happen, so a short pause gives an
            // unwanted reload time to show itself.
            QTest::qWait(50);
            QCOMPARE(p.affichages, affichages);
            QCOMPARE(texteResume(&p), avant);
        }
    }

    // The view is kept: out of reach, the last answer shows with its note;
    // with nothing kept, the sentence and "Réessayer", which calls again.
    void vueServeur_data()
    {
        QTest::addColumn<bool>("dejaVue");
        QTest::newRow("copie gardée") << true;
        QTest::newRow("rien de gardé") << false;
    }
    void vueServeur()
    {
        QFETCH(bool, dejaVue);
        ServeurInstalle serveur;
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        serveur.procedure(QStringLiteral("resume_essai"), [](const serveur_test::Appel &) {
            return Json{{"resume", "à jour"}};
        });
        // The first page is destroyed at the end of this block. What the next page shows during
        // the outage can then come only from the stored copy, not from a page still in memory.
        if (dejaVue) {
            VueEssai premiere(org);
            pages::montrer(&premiere);
            QTRY_COMPARE(texteResume(&premiere), QStringLiteral("à jour · 2"));
            QVERIFY(!premiere.horsLigne());
            QVERIFY(!premiere.findChild<QWidget *>(QStringLiteral("copieHorsLigne")));
        }
        serveur.suspendre();
        Local::effacerHorsLigne();
        VueEssai p(org);
        pages::montrer(&p);
        if (dejaVue) {
            QTRY_COMPARE(texteResume(&p), QStringLiteral("à jour · 2"));
            QVERIFY(p.horsLigne());
            // The mark that tells a stored answer from a fresh one is taken out before the page
            // sees the view; horsLigne() carries that fact instead.
            QVERIFY(p.vue().is_object() && !p.vue().contains("_hors_ligne"));
            QWidget *note = p.findChild<QWidget *>(QStringLiteral("copieHorsLigne"));
            QVERIFY(note);
            const QList<QLabel *> textes = note->findChildren<QLabel *>();
            QVERIFY(std::any_of(textes.begin(), textes.end(),
                [](QLabel *l) { return l->text() == QLatin1String("copie hors ligne"); }));
            QVERIFY(pages::capturer(&p, QStringLiteral("page_vue_serveur_hors_ligne")));
            return;
        }
        // The label starts with the loading text and may be replaced meanwhile, so it is looked up
        // again at each try and tested for null before its text is read.
        QTRY_VERIFY(p.findChild<QLabel *>(QStringLiteral("etatPage"))
            && p.findChild<QLabel *>(QStringLiteral("etatPage"))->text()
                == QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu."));
        // The organisation's copy is stored, yet nothing is drawn: afficherVue needs the view as
        // well.
        QCOMPARE(p.affichages, 0);
        serveur.reprendre();
        Local::effacerHorsLigne();
        // The retry button is looked for by its text. It is clicked only once the server answers
        // again, so the click alone must bring the view and clear the offline state.
        QPushButton *reessayer = nullptr;
        for (auto *b : p.findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Réessayer"))
                reessayer = b;
        QVERIFY(reessayer);
        reessayer->click();
        QTRY_COMPARE(texteResume(&p), QStringLiteral("à jour · 2"));
        QVERIFY(!p.horsLigne());
    }

    // F5 downloads the organisation's copy again, then reloads: a member
    // added on the server shows. Out of reach the stored copy shows again,
    // without a word.
    void f5Telecharge_data()
    {
        QTest::addColumn<bool>("horsLigne");
        QTest::newRow("en ligne") << false;
        QTest::newRow("hors ligne") << true;
    }
    void f5Telecharge()
    {
        QFETCH(bool, horsLigne);
        ServeurInstalle serveur;
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        connecterProprietaire(serveur);
        PageEssai p(org);
        pages::montrerAvecMessages(&p);
        QTRY_COMPARE(p.affichages, 1);
        // Added after the first load and on the server only, so the reload has to go through a
        // download to show this member.
        serveur.semer(
            "membres", Json{{"id", "m3"}, {"organisation_id", "o1"}, {"numero", 3}, {"nom_complet", "Chantal"}});
        if (horsLigne)
            serveur.suspendre();
        // The spy is in place before the key is pressed, so the end of a fast load is not missed.
        QSignalSpy charges(&p, &PageOrg::chargementTermine);
        QTest::keyClick(&p, Qt::Key_F5);
        if (!horsLigne) {
            QTRY_VERIFY(p.noms.contains(QStringLiteral("Chantal")));
        } else {
            // Offline, the names are expected to stay the same and give nothing to wait for. The
            // end of the load is awaited first; otherwise the comparison would pass before F5 had
            // done anything.
            QTRY_VERIFY(charges.count() >= 1);
            QCOMPARE(p.noms, (QStringList{"Amani", "Béatrice"}));
        }
        QCOMPARE(pages::messages(&p), QStringList());
    }

    // A view of rows keeps them: out of reach, the last rows show with the
    // offline note.
    void vueDeLignes()
    {
        ServeurInstalle serveur;
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        connecterProprietaire(serveur);
        {
            VueLignes premiere(org);
            pages::montrer(&premiere);
            // These names come from the server's table, seeded by connecterProprietaire with
            // Béatrice first. Amani leads because the request orders by numero.
            QTRY_COMPARE(premiere.noms, (QStringList{"Amani", "Béatrice"}));
            QVERIFY(!premiere.horsLigne());
        }
        serveur.suspendre();
        Local::effacerHorsLigne();
        VueLignes p(org);
        pages::montrer(&p);
        QTRY_COMPARE(p.noms, (QStringList{"Amani", "Béatrice"}));
        QVERIFY(p.horsLigne());
        // The view is a plain list offline as it is online, so afficherVue needs no second way to
        // read it.
        QVERIFY(p.vue().is_array());
        QVERIFY(p.findChild<QWidget *>(QStringLiteral("copieHorsLigne")));
    }

    // actualiser() ends once the view read after it is shown or has
    // failed; out of reach a kept view shows its copy, a view never kept
    // its failure with "Réessayer".
    void actualiserAttendLaVue_data()
    {
        QTest::addColumn<bool>("gardee");
        QTest::newRow("gardée") << true;
        QTest::newRow("jamais gardée") << false;
    }
    void actualiserAttendLaVue()
    {
        QFETCH(bool, gardee);
        ServeurInstalle serveur;
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        connecterProprietaire(serveur);
        // The same page with and without a key: the key alone decides whether its rows are stored
        // for an outage.
        VueLignes p(org, gardee ? QStringLiteral("vue_lignes_essai_o1") : QString());
        pages::montrer(&p);
        QTRY_VERIFY(!p.enChargement());
        QCOMPARE(p.noms, (QStringList{"Amani", "Béatrice"}));

        serveur.semer(
            "membres", Json{{"id", "m3"}, {"organisation_id", "o1"}, {"numero", 3}, {"nom_complet", "Chantal"}});
        // The checks that follow do not retry. If actualiser ended before the new view was drawn,
        // the list would still hold two names and the comparison would fail.
        attendre(p.actualiser());
        QVERIFY(!p.enChargement());
        QCOMPARE(p.noms, (QStringList{"Amani", "Béatrice", "Chantal"}));

        serveur.suspendre();
        Local::effacerHorsLigne();
        attendre(p.actualiser());
        QVERIFY(!p.enChargement());
        // horsLigne() means that a stored copy is on show, not just that the server is out of
        // reach. It is therefore false for the view without a key, although the outage is the
        // same.
        QCOMPARE(p.horsLigne(), gardee);
        if (gardee) {
            // The stored copy is that of the latest successful load, with Chantal, not that of the
            // first.
            QCOMPARE(p.vue().size(), size_t(3));
            QVERIFY(p.findChild<QWidget *>(QStringLiteral("copieHorsLigne")));
            return;
        }
        // The rows loaded earlier are dropped when the reload fails, so the page does not present
        // them beside an error as if they were current.
        QVERIFY(p.vue().is_null());
        QCOMPARE(p.findChild<QLabel *>(QStringLiteral("etatPage"))->text(),
            QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu."));
        QVERIFY(!p.findChild<QWidget *>(QStringLiteral("copieHorsLigne")));
        const QList<QPushButton *> boutons = p.findChildren<QPushButton *>();
        QVERIFY(std::any_of(
            boutons.begin(), boutons.end(), [](QPushButton *b) { return b->text() == QStringLiteral("Réessayer"); }));
        // The page without a key left nothing under the name that the other row uses.
        QVERIFY(Local::lire(QStringLiteral("vue_lignes_essai_o1"))->is_null());
    }

    // A list of rows kept before the rows were kept within a map.
    void copieListeNue()
    {
        ServeurInstalle serveur;
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        connecterProprietaire(serveur);
        // The older bare array is written straight into the store, and the server is cut before
        // the page opens, so these rows are the only source. The page must accept both shapes.
        Local::ecrire(QStringLiteral("vue_lignes_essai_o1"),
            Json::array({Json{{"nom_complet", "Amani"}}, Json{{"nom_complet", "Béatrice"}}}));
        serveur.suspendre();
        VueLignes p(org);
        pages::montrer(&p);
        QTRY_VERIFY(!p.enChargement());
        QVERIFY(p.horsLigne());
        QCOMPARE(p.noms, (QStringList{"Amani", "Béatrice"}));
        QVERIFY(p.findChild<QWidget *>(QStringLiteral("copieHorsLigne")));
    }

    void registre()
    {
        std::unique_ptr<ui::Page> p(
            registre::creer(QStringLiteral("PageInconnue"), Json::object(), QStringLiteral("Tontines")));
        QCOMPARE(p->objectName(), QStringLiteral("pageAVenir"));
        QVERIFY(p->findChild<QLabel *>(QStringLiteral("texteAVenir")));
        QVERIFY(!registre::existe(QStringLiteral("PageInconnue")));
    }

private:
    // Signs a user in who owns the organisation o1 on the server too.
    static void connecterProprietaire(ServeurInstalle &serveur)
    {
        // The account comes first because the organisation's row needs its id as owner. Only the
        // organisation and its members are put on the server; the snapshot's movement and modules
        // are not, so a test that reads them after a download would have to seed them.
        const QString uid = serveur.creerCompte(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("awa@exemple.cd"), QStringLiteral("secret-123")));
        serveur.semer("organisations", Json{{"id", "o1"}, {"nom", "AVEC Essai"}, {"proprietaire_id", u8(uid)}});
        // (A named copy: a range over a member of a temporary outlives it.)
        const Json snapshot = snapshotPageorg();
        for (const Json &m : snapshot["m"]) {
            // The snapshot's rows belong to one organisation and do not name it, while rows in the
            // server's table do. The id is added to a copy, because the snapshot is const.
            Json ligne = m;
            ligne["organisation_id"] = "o1";
            serveur.semer("membres", ligne);
        }
    }

    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestPageOrg)
#include "tst_pageorg.moc"
