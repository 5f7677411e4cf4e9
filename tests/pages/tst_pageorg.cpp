// The organisation page base: first load from the stored copy, the data's
// accessors, the latest load winning, reload after a sync change, queueing
// with a right check, a failing action's message, and the registry's page
// for a section not built yet.
#include "core/donnees_org.h"
#include "core/horsligne_interne.h"
#include "core/operations.h"
#include "pages/messages.h"
#include "platform/preferences_app.h"
#include "pages/pageorg.h"
#include "pages/registre.h"
#include "platform/preferences_app.h"
#include "platform/ui/messages.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

Json snapshotPageorg()
{
    Json s = Json::object();
    s["m"] = Json::array({Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Béatrice"}},
                          Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}}});
    s["mv"] = Json::array({Json{{"id", "v1"}, {"type", "epargne"}, {"montant", 1500}, {"membre_id", "m1"}}});
    s["mods"] = Json::array({"reunions", "epargne"});
    return s;
}

class PageEssai : public PageOrg
{
public:
    explicit PageEssai(Json org) : PageOrg(std::move(org), QStringLiteral("Essai")) {}
    int affichages = 0;
    QStringList noms;
    QCoro::Task<bool> mettre(Json op, QString droit) { return empiler(std::move(op), std::move(droit)); }
    QCoro::Task<bool> essayer(std::function<QCoro::Task<>()> a) { return agir(std::move(a)); }

protected:
    void afficher(const DonneesOrg &d) override
    {
        ++affichages;
        noms.clear();
        for (const Json &m : d.membres())
            noms << json::texte(m, "nom_complet");
        corps()->addWidget(new QLabel(noms.join(QStringLiteral(", ")), contenu()));
    }
};

QCoro::Task<> echoue()
{
    throw Refus(QStringLiteral("Refusé par le serveur."));
    co_return;
}

} // namespace

class TestPageOrg : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
    }
    void cleanup()
    {
        m_env.reset();
    }

    void donnees()
    {
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        const Json b = horsligne::interne::assembler(QStringLiteral("o1"), snapshotPageorg());
        const DonneesOrg d(b, org);
        QCOMPARE(d.orgId(), QStringLiteral("o1"));
        QCOMPARE(d.membres().size(), size_t(2));
        QCOMPARE(json::texte(d.membres()[0], "nom_complet"), QStringLiteral("Amani")); // by number
        QVERIFY(d.membre(QStringLiteral("m2")));
        QCOMPARE(json::texte(*d.membre(QStringLiteral("m2")), "nom_complet"), QStringLiteral("Béatrice"));
        QVERIFY(!d.membre(QStringLiteral("inconnu")));
        QCOMPARE(d.epargneDe(QStringLiteral("m1")), 1500.0);
        QCOMPARE(d.epargneDe(QStringLiteral("m2")), 0.0);
        QVERIFY(d.aModule(QStringLiteral("epargne")));
        QVERIFY(!d.aModule(QStringLiteral("credit")));
        QVERIFY(d.credits().is_array() && d.credits().empty());
        const DonneesOrg vide;
        QVERIFY(vide.estVide());
        QVERIFY(vide.membres().empty() && vide.cfg().is_object());
    }

    void chargeEtSuitLaSynchro()
    {
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        PageEssai p(org);
        QCOMPARE(p.findChild<QLabel *>(QStringLiteral("etatPage"))->text(), QStringLiteral("Chargement…"));
        pages::montrer(&p);
        QTRY_COMPARE(p.affichages, 1);
        QVERIFY(p.estCharge());
        QCOMPARE(p.noms, (QStringList{"Amani", "Béatrice"}));
        QVERIFY(!p.findChild<QLabel *>(QStringLiteral("etatPage")));
        QVERIFY(pages::capturer(&p, QStringLiteral("page_org_base")));
        QVERIFY(pages::aLaPlusPetiteTaille(&p, QStringLiteral("page_org_base")));

        // A queued member shows after the reload the queue's change causes.
        QVERIFY(attendre(p.mettre(operations::membre(QStringLiteral("o1"), Json{{"nom_complet", "Chantal"}}), QString())));
        QTRY_VERIFY(p.noms.contains(QStringLiteral("Chantal")));
        QCOMPARE(json::texte(pages::derniereOp(), "type"), QStringLiteral("membre"));
    }

    void droitRefuse()
    {
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}, {"mon_role", "lecteur"}}, snapshotPageorg());
        PageEssai p(org);
        pages::montrer(&p);
        QTRY_COMPARE(p.affichages, 1);
        QVERIFY(!attendre(p.mettre(operations::membre(QStringLiteral("o1"), Json{{"nom_complet", "X"}}), QStringLiteral("membres"))));
        QVERIFY(Local::file().empty());
    }

    void actionEnEchec()
    {
        const Json org = pages::semerOrg(Json{{"id", "o1"}, {"nom", "AVEC Essai"}}, snapshotPageorg());
        PageEssai p(org);
        pages::montrer(&p);
        QTRY_COMPARE(p.affichages, 1);
        std::function<QCoro::Task<>()> a = []() { return echoue(); };
        QVERIFY(!attendre(p.essayer(std::move(a))));
    }

    void chargementEnEchec()
    {
        // No stored copy and no backend: the error is said in the body, with a retry.
        PageEssai p(Json{{"id", "absent"}, {"nom", "X"}});
        pages::montrer(&p);
        QTRY_VERIFY(!p.erreur().isEmpty());
        QCOMPARE(p.affichages, 0);
        QCOMPARE(p.findChild<QLabel *>(QStringLiteral("etatPage"))->text(), p.erreur());
    }

    void registre()
    {
        std::unique_ptr<ui::Page> p(registre::creer(QStringLiteral("PageInconnue"), Json::object(), QStringLiteral("Tontines")));
        QCOMPARE(p->objectName(), QStringLiteral("pageAVenir"));
        QVERIFY(p->findChild<QLabel *>(QStringLiteral("texteAVenir")));
        QVERIFY(!registre::existe(QStringLiteral("PageInconnue")));
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestPageOrg)
#include "tst_pageorg.moc"
