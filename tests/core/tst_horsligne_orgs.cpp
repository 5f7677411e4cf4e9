// The organisation list and the organisation download against the local test
// server: roles, overlays of queued changes, paging, attendance groups,
// incremental movements, refreshes with and without anything new, shared downloads, team refreshes, photos, and
// another account signing in on the same device.
#include "base/lignes.h"
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "platform/db.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/principal.h"
#include "support/serveur_test.h"
#include "support/numerote.h"

#include <QDeadlineTimer>
#include <QtTest>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

using namespace serveur_test;

namespace {

const char *kMoiHorsligneOrgs = "moi@exemple.org";

Json org(const QString &id, const QString &proprietaire)
{
    return Json{{"id", u8(id)}, {"nom", std::string("Org ").append(u8(id))}, {"proprietaire_id", u8(proprietaire)},
        {"config", {{"logo", "L0"}}}, {"supprimee_le", nullptr}};
}

Json chercher(const Json &lignes, const QString &id)
{
    for (const Json &l : lignes)
        if (json::texte(l, "id") == id)
            return l;
    return Json();
}

// Two callers ask for the same download; both are waited for. It fails
// only when both failed (one failing alone is a fault of its own).
QCoro::Task<> deuxEnMeme(QString id)
{
    auto a = horsligne::interne::rafraichirOrg(id);
    auto b = horsligne::interne::rafraichirOrg(id);
    std::exception_ptr ea, eb;
    try {
        co_await std::move(a);
    } catch (...) {
        ea = std::current_exception();
    }
    try {
        co_await std::move(b);
    } catch (...) {
        eb = std::current_exception();
    }
    if (ea && eb)
        std::rethrow_exception(ea);
    if (ea || eb)
        throw std::logic_error("un seul des deux appels a échoué");
}

Json mouvementHorsligneOrgs(const char *id, const char *creeLe)
{
    return Json{{"id", id}, {"organisation_id", "o1"}, {"type", "epargne"}, {"montant", 100}, {"cree_le", creeLe}};
}

Json membre(const char *id, int numero)
{
    return Json{{"id", id}, {"organisation_id", "o1"}, {"numero", numero}, {"nom_complet", "Membre"}};
}

Json ligneEquipe(const char *role)
{
    return Json{{"id", "e1"}, {"organisation_id", "o1"}, {"role", role}, {"statut", "actif"}};
}

// The download has read the team and waits for its members (held back by
// the server) when the team changes and is refreshed on its own; then the
// members' answer goes.
QCoro::Task<> equipePendantTelechargement(ServeurTest *serveur, QString id)
{
    const qsizetype lues = serveur->journal(QStringLiteral("/equipe_org")).size();
    auto telechargement = horsligne::interne::rafraichirOrg(id);
    const auto equipeLue = [&]() {
        const QList<serveur_test::Journal> j = serveur->journal(QStringLiteral("/equipe_org"));
        return j.size() > lues && j.last().statut != 0;
    };
    QDeadlineTimer fin(60000);
    while ((serveur->retenues() == 0 || !equipeLue()) && !fin.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    if (fin.hasExpired())
        throw std::runtime_error("le téléchargement n'a pas lu l'équipe");
    serveur->vider(QStringLiteral("equipe_org"));
    serveur->semer(QStringLiteral("equipe_org"), ligneEquipe("nouveau"));
    Horloge::avancer(1);
    co_await Local::actualiserEquipe(id);
    serveur->relacher();
    co_await std::move(telechargement);
}

} // namespace

class TestOrgs : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        m_serveur = std::make_unique<ServeurTest>();
        m_moi = m_serveur->creerCompte(
            QString::fromLatin1(kMoiHorsligneOrgs), QStringLiteral("secret123"), Json{{"nom", "Awa"}});
        m_autre = m_serveur->creerCompte(QStringLiteral("autre@exemple.org"), QStringLiteral("secret123"));
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        connecter(QString::fromLatin1(kMoiHorsligneOrgs));
    }
    void cleanup()
    {
        // Background refreshes started by the test end against the server
        // before it goes (a request left without an answer would leave its
        // coroutine suspended for good): waited for, not for a time a
        // loaded machine outruns.
        QVERIFY(attente::auRepos());
        m_serveur.reset();
        m_env.reset();
    }

    void role_data()
    {
        QTest::addColumn<bool>("proprietaire");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("propriétaire avant l'équipe") << true << "tresorier"
                                                     << "actif"
                                                     << "proprietaire";
        QTest::newRow("membre actif") << false << "tresorier"
                                      << "actif"
                                      << "tresorier";
        QTest::newRow("invité") << false << "tresorier"
                                << "invite"
                                << "lecteur";
        QTest::newRow("suspendu") << false << "secretaire"
                                  << "suspendu"
                                  << "lecteur";
        // Without a team row another's organisation is not even listed.
        QTest::newRow("sans ligne") << false << ""
                                    << ""
                                    << "";
    }
    void role()
    {
        QFETCH(bool, proprietaire);
        QFETCH(QString, role);
        QFETCH(QString, statut);
        QFETCH(QString, attendu);
        m_serveur->semer(QStringLiteral("organisations"), org(QStringLiteral("o1"), proprietaire ? m_moi : m_autre));
        if (!role.isEmpty())
            m_serveur->semer(QStringLiteral("equipe_org"),
                Json{{"organisation_id", "o1"}, {"user_id", u8(m_moi)}, {"role", u8(role)}, {"statut", u8(statut)}});
        const Json orgs = attendre(Local::orgs());
        if (attendu.isEmpty()) {
            QCOMPARE(orgs.size(), size_t(0));
            return;
        }
        QCOMPARE(orgs.size(), size_t(1));
        QCOMPARE(json::texte(orgs[0], "mon_role"), attendu);
        QCOMPARE(json::texte(orgs[0], "logo"), QStringLiteral("L0"));
        // The profile is written once per run.
        QCOMPARE(json::texte(m_serveur->lignes(QStringLiteral("profils"))[0], "nom_complet"), QStringLiteral("Awa"));
    }

    void equipeIllisibleGardeLesRoles()
    {
        m_serveur->semer(
            QStringLiteral("organisations"), Json::array({org("o1", m_autre), org("o2", m_autre), org("o3", m_autre)}));
        Json avant = Json::array({{{"id", "o1"}, {"mon_role", "tresorier"}},
            {{"id", "o2"}, {"mon_role", "perso"}, {"permissions", {{"caisse", true}}}, {"limites", {{"CDF", 5}}},
                {"role_nom", "Caissier"}}});
        Local::ecrire(QStringLiteral("orgs"), avant);
        m_serveur->semer(QStringLiteral("equipe_org"),
            Json{{"organisation_id", "o2"}, {"user_id", u8(m_moi)}, {"role", "perso"}, {"statut", "actif"}});
        // Team rows that make o1 and o3 visible; their roles are not read.
        for (const char *o : {"o1", "o3"})
            m_serveur->semer(QStringLiteral("equipe_org"),
                Json{{"organisation_id", o}, {"user_id", u8(m_moi)}, {"role", "tresorier"}, {"statut", "actif"}});
        Panne p;
        p.genre = Panne::Genre::Erreur;
        p.erreur = ErreurSql{QStringLiteral("42P01"), QStringLiteral("relation does not exist"), {}, {}, 404};
        p.chemin = QStringLiteral("equipe_org");
        m_serveur->injecter(p);
        p.chemin = QStringLiteral("mes_permissions");
        m_serveur->injecter(p);
        attendre(horsligne::interne::telechargerOrgs());
        const Json orgs = *Local::lire(QStringLiteral("orgs"));
        QCOMPARE(json::texte(chercher(orgs, "o1"), "mon_role"), QStringLiteral("tresorier"));
        QCOMPARE(json::texte(chercher(orgs, "o2"), "mon_role"), QStringLiteral("perso"));
        QCOMPARE(json::texte(chercher(orgs, "o2"), "role_nom"), QStringLiteral("Caissier"));
        QCOMPARE(json::carte(chercher(orgs, "o2"), "permissions").value("caisse", false), true);
        QCOMPARE(json::texte(chercher(orgs, "o3"), "mon_role"), QStringLiteral("lecteur"));
    }

    void operationsPosees()
    {
        m_serveur->semer(QStringLiteral("organisations"), Json::array({org("o1", m_moi), org("o2", m_moi)}));
        Local::ecrire(QStringLiteral("envoyes"),
            Json::array({{{"type", "org_maj"}, {"org", "o1"}, {"champs", {{"nom", "Envoyé"}}},
                {"envoye_le", "2024-05-10T11:59:00"}}}));
        Local::ecrire(QStringLiteral("file"),
            Json::array({{{"type", "org_maj"}, {"org", "o1"}, {"champs", {{"nom", "En attente"}}}},
                {{"type", "org_config"}, {"org", "o1"}, {"cfg", {{"logo", "L2"}}}},
                {{"type", "org_maj"}, {"org", "o2"}, {"champs", {{"supprimee_le", "2024-05-10T10:00:00Z"}}}}}));
        const Json orgs = attendre(Local::orgs());
        QCOMPARE(orgs.size(), size_t(1));
        QCOMPARE(json::texte(orgs[0], "nom"), QStringLiteral("En attente"));
        QCOMPARE(json::texte(orgs[0], "logo"), QStringLiteral("L2"));
        const Json corbeille = Local::orgsSupprimees();
        QCOMPARE(corbeille.size(), size_t(1));
        QCOMPARE(json::texte(corbeille[0], "id"), QStringLiteral("o2"));
    }

    void telechargementIdentiqueNeBougePas()
    {
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        attendre(horsligne::interne::telechargerOrgs());
        const int s = Local::synchro().valeur();
        attendre(horsligne::interne::telechargerOrgs());
        QCOMPARE(Local::synchro().valeur(), s);
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        const int s2 = Local::synchro().valeur();
        QCOMPARE(s2, s + 1);
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(Local::synchro().valeur(), s2);
        // A local change without server fields queues nothing.
        attendre(Local::modifierOrg(QStringLiteral("o1"), Json{{"nom", "X"}}, Json::object()));
        QCOMPARE(Local::synchro().valeur(), s2 + 1);
        QCOMPARE(Local::file().size(), size_t(0));
        QCOMPARE(json::texte((*Local::lire(QStringLiteral("orgs")))[0], "nom"), QStringLiteral("X"));
    }

    void autreCompte()
    {
        // Each account sees only its own organisations.
        Table t;
        t.nom = QStringLiteral("organisations");
        t.etrangeres = {CleEtrangere{QStringLiteral("type_id"), QStringLiteral("types_organisation")}};
        t.securite = [](const Json &l, const QString &u, Acces) { return json::texte(l, "proprietaire_id") == u; };
        m_serveur->table(t);
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        attendre(Local::orgs());
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        // An operation of this account not sent yet (queued offline).
        Local::ecrire(QStringLiteral("file"),
            Json::array({{{"type", "org_maj"}, {"org", "o1"}, {"opid", "x1"}, {"champs", {{"nom", "Z"}}},
                {"utilisateur", u8(m_moi)}}}));
        attendre(appli::db().deconnecter());
        // The queue and the copies survive a sign-out.
        QVERIFY(!Local::lire(QStringLiteral("org_o1"))->is_null());
        connecter(QStringLiteral("autre@exemple.org"));
        QCOMPARE(Local::orgsSupprimees().size(), size_t(0));
        const Json orgs = attendre(Local::orgs());
        QCOMPARE(orgs.size(), size_t(0));
        QVERIFY(!Preferences::instance().contient(QStringLiteral("org_o1")));
        // The first account's operation waits for them, untouched.
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(1));
        QCOMPARE(json::texte(m_serveur->lignes(QStringLiteral("organisations"))[0], "nom"), QStringLiteral("Org o1"));
        QCOMPARE(json::texte(Local::file()[0], "utilisateur"), m_moi);
    }

    void pages_data()
    {
        QTest::addColumn<int>("membres");
        QTest::addColumn<int>("lectures");
        QTest::newRow("999") << 999 << 1;
        QTest::newRow("1000") << 1000 << 2;
    }
    void pages()
    {
        QFETCH(int, membres);
        QFETCH(int, lectures);
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        Json lignes = Json::array();
        for (int i = 0; i < membres; ++i)
            lignes.push_back({{"id", numerote("m", i)}, {"organisation_id", "o1"}, {"numero", i + 1}});
        m_serveur->semer(QStringLiteral("membres"), lignes);
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(m_serveur->journal(QStringLiteral("/membres")).size(), lectures);
        QCOMPARE(json::liste(*Local::lire(QStringLiteral("org_o1")), "m").size(), size_t(membres));
        // No meetings: no attendance read.
        QCOMPARE(m_serveur->journal(QStringLiteral("/presences")).size(), 0);
    }

    void presencesParGroupes()
    {
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        Json reunions = Json::array(), presences = Json::array();
        for (int i = 0; i < 330; ++i) {
            const std::string id = numerote("r", i);
            reunions.push_back({{"id", id}, {"organisation_id", "o1"}, {"numero", i + 1}});
            presences.push_back({{"reunion_id", id}, {"membre_id", "m1"}, {"statut", "present"}});
        }
        m_serveur->semer(QStringLiteral("reunions"), reunions);
        m_serveur->semer(QStringLiteral("presences"), presences);
        // Attendance answers wait for the test: the first call's four reads
        // wait together, and the fifth comes only once they are answered.
        Panne retenue;
        retenue.genre = Panne::Genre::Retenue;
        retenue.chemin = QStringLiteral("/presences");
        retenue.fois = 5;
        m_serveur->injecter(retenue);
        auto telechargement = horsligne::interne::telechargerOrg(QStringLiteral("o1"));
        QTRY_COMPARE(m_serveur->retenues(), 4);
        m_serveur->relacher();
        QTRY_COMPARE(m_serveur->retenues(), 1);
        m_serveur->relacher();
        attendre(std::move(telechargement));
        const auto lus = m_serveur->journal(QStringLiteral("/presences"));
        QList<int> tailles, enCours;
        for (const auto &j : lus) {
            tailles << int(j.requete.section(QStringLiteral("in.("), 1)
                               .section(QLatin1Char(')'), 0, 0)
                               .split(QLatin1Char(','))
                               .size());
            enCours << j.enCours;
        }
        QCOMPARE(tailles, (QList<int>{80, 80, 80, 80, 10}));
        // Two calls: a read that comes with none waiting starts a call.
        QCOMPARE(enCours, (QList<int>{1, 2, 3, 4, 1}));
        const Json snap = enClair(*Local::lire(QStringLiteral("org_o1")));
        QCOMPARE(json::liste(snap, "pres").size(), size_t(330));
        QCOMPARE(json::texte(json::liste(snap, "pres")[0], "reunion_id"), QStringLiteral("r0"));
        // The keys of the snapshot, in their order.
        QStringList cles;
        for (auto it = snap.begin(); it != snap.end(); ++it)
            cles << qs(it.key());
        QCOMPARE(cles.join(QLatin1Char(',')),
            QStringLiteral("m,mv,cr,cfg,mods,fonds,caisses,cpt,reun,pres,noms,equipe,rec,roles,ecr,clot,format"));
    }

    void lecturesEnParallele()
    {
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        // Reads made one after another would stop at the first held answer.
        // The client's transport carries at most six requests at once to one
        // host (HTTP/1.1 connections): the fifteen reads fill them all.
        const int connexions = 6;
        Panne retenue;
        retenue.genre = Panne::Genre::Retenue;
        retenue.chemin = QStringLiteral("/rest/v1/");
        retenue.fois = connexions;
        m_serveur->injecter(retenue);
        auto telechargement = horsligne::interne::telechargerOrg(QStringLiteral("o1"));
        QTRY_COMPARE(m_serveur->retenues(), connexions);
        m_serveur->relacher();
        attendre(std::move(telechargement));
        const auto lus = m_serveur->journal(QStringLiteral("/rest/v1/"));
        QCOMPARE(lus.size(), 15);
        int pic = 0;
        for (const auto &j : lus)
            pic = std::max(pic, j.enCours);
        QVERIFY(pic >= connexions);
    }

    void mouvementsIncrementiels_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("filtre");
        // +02:00 sorts after Z as text but is the earlier moment.
        QTest::newRow("format 13") << 13 << "cree_le=gte.2024-03-01T09:50:00.000Z";
        QTest::newRow("format 12") << 12 << "";
    }
    void mouvementsIncrementiels()
    {
        QFETCH(int, format);
        QFETCH(QString, filtre);
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        const Json cache = Json::array({{{"id", "a"}, {"type", "epargne"}, {"cree_le", "2024-03-01T11:30:00+02:00"}},
            {{"id", "b"}, {"type", "epargne"}, {"cree_le", "2024-03-01T10:00:00Z"}}});
        Local::ecrire(QStringLiteral("org_o1"), Json{{"m", Json::array()}, {"mv", cache}, {"format", format}});
        m_serveur->semer(QStringLiteral("mouvements"),
            Json::array({{{"id", "b"}, {"organisation_id", "o1"}, {"type", "epargne"},
                             {"cree_le", "2024-03-01T10:00:00Z"}},
                {{"id", "c"}, {"organisation_id", "o1"}, {"type", "retrait"}, {"cree_le", "2024-03-01T10:05:00Z"}}}));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        const QString requete = m_serveur->journal(QStringLiteral("/mouvements")).value(0).requete;
        if (filtre.isEmpty())
            QVERIFY2(!requete.contains(QStringLiteral("cree_le=gte")), qPrintable(requete));
        else
            QVERIFY2(requete.contains(filtre), qPrintable(requete));
        QStringList ids;
        for (const Json &m : json::liste(enClair(*Local::lire(QStringLiteral("org_o1"))), "mv"))
            ids << json::texte(m, "id");
        QCOMPARE(ids.join(QLatin1Char(',')), format == 13 ? QStringLiteral("a,b,c") : QStringLiteral("b,c"));
    }

    // The movements are asked page after page after the last row seen, by
    // (cree_le, id): rows sharing a moment across a page's end are read once
    // each, none missed. A backend that cannot read the ordered filter is
    // read on by offset from the rows already read.
    void pagesParCle_data()
    {
        QTest::addColumn<int>("nombre");
        QTest::addColumn<bool>("refus");
        QTest::addColumn<int>("requetes");
        QTest::addColumn<QString>("decalage"); // an offset asked for, or ""
        QTest::newRow("moments partagés entre deux pages") << 2500 << false << 3 << "";
        QTest::newRow("pages pleines : une page vide à la fin") << 2000 << false << 3 << "";
        QTest::newRow("filtre ordonné refusé : suite par décalage") << 2500 << true << 4 << "offset=1000";
    }
    void pagesParCle()
    {
        QFETCH(int, nombre);
        QFETCH(bool, refus);
        QFETCH(int, requetes);
        QFETCH(QString, decalage);
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        // Seven movements a second, seeded out of order.
        Json mv = Json::array();
        for (int i = nombre - 1; i >= 0; --i) {
            char id[16], cree[40];
            std::snprintf(id, sizeof id, "mv%05d", i);
            std::snprintf(
                cree, sizeof cree, "2024-03-01T%02d:%02d:%02d.000Z", 8 + i / 7 / 3600, i / 7 / 60 % 60, i / 7 % 60);
            mv.push_back(mouvementHorsligneOrgs(id, cree));
        }
        m_serveur->semer(QStringLiteral("mouvements"), mv);
        if (refus) {
            // The first page held back while the backend becomes one that
            // cannot read the ordered filter: the next page is refused.
            Panne retenue;
            retenue.genre = Panne::Genre::Retenue;
            retenue.chemin = QStringLiteral("/mouvements");
            m_serveur->injecter(retenue);
        }
        auto telechargement = horsligne::interne::telechargerOrg(QStringLiteral("o1"));
        if (refus) {
            QTRY_COMPARE(m_serveur->retenues(), 1);
            Panne p;
            p.genre = Panne::Genre::Erreur;
            p.erreur =
                ErreurSql{QStringLiteral("PGRST100"), QStringLiteral("\"failed to parse logic tree\""), {}, {}, 400};
            p.chemin = QStringLiteral("/mouvements");
            m_serveur->injecter(p);
            m_serveur->relacher();
        }
        attendre(std::move(telechargement));

        const auto lus = m_serveur->journal(QStringLiteral("/mouvements"));
        QCOMPARE(lus.size(), requetes);
        bool decale = false;
        for (qsizetype i = 0; i < lus.size(); ++i) {
            decale = decale || (!decalage.isEmpty() && lus[i].requete.contains(decalage));
            // The first page has no row to go on from; with the ordered
            // filter understood, no page is asked for by offset.
            QCOMPARE(lus[i].requete.contains(QStringLiteral("or=(cree_le.gt.")), i > 0 && (!refus || i == 1));
            if (!refus)
                QVERIFY2(!lus[i].requete.contains(QStringLiteral("offset")), qPrintable(lus[i].requete));
        }
        QCOMPARE(decale, !decalage.isEmpty());
        QStringList ids;
        for (const Valeur m : lignesDe(*Local::lire(QStringLiteral("org_o1")), "mv"))
            ids << json::texte(m, "id");
        QCOMPARE(ids.size(), nombre);
        for (int i = 0; i < nombre; ++i)
            QCOMPARE(ids[i], QStringLiteral("mv%1").arg(i, 5, 10, QLatin1Char('0')));
    }

    // A refresh keeps the movements it holds and adds only new ones; with
    // nothing new, the stored snapshot stays as it is (not written again),
    // and a change elsewhere keeps every movement.
    void rafraichissement_data()
    {
        QTest::addColumn<Json>("ajout"); // rows the server gets before the refresh, by table
        QTest::addColumn<QString>("ids");
        QTest::addColumn<int>("ecrit");
        QTest::addColumn<int>("membres");
        // After a restart: the copy read back from the store (its movements
        // in a block of rows) is the one the refresh adds to.
        QTest::addColumn<bool>("redemarrage");
        for (const bool r : {false, true}) {
            const char *apres = r ? " (après redémarrage)" : "";
            QTest::addRow("rien de nouveau%s", apres) << Json::object() << "a,b,c" << 0 << 1 << r;
            QTest::addRow("un mouvement de plus%s", apres)
                << Json{{"mouvements", Json::array({mouvementHorsligneOrgs("d", "2024-03-01T10:07:00Z")})}} << "a,b,c,d"
                << 1 << 1 << r;
            QTest::addRow("un membre de plus, aucun mouvement%s", apres)
                << Json{{"membres", Json::array({membre("m2", 2)})}} << "a,b,c" << 1 << 2 << r;
        }
    }
    void rafraichissement()
    {
        QFETCH(Json, ajout);
        QFETCH(QString, ids);
        QFETCH(int, ecrit);
        QFETCH(int, membres);
        QFETCH(bool, redemarrage);
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        m_serveur->semer(QStringLiteral("membres"), Json::array({membre("m1", 1)}));
        m_serveur->semer(QStringLiteral("mouvements"),
            Json::array({mouvementHorsligneOrgs("a", "2024-03-01T09:00:00+00:00"),
                mouvementHorsligneOrgs("b", "2024-03-01T10:00:00Z"),
                mouvementHorsligneOrgs("c", "2024-03-01T10:05:00.250Z")}));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        if (redemarrage)
            Local::reinitialiserMemoire();
        const JsonPtr avant = Local::lire(QStringLiteral("org_o1"));
        const int s = Local::synchro().valeur();

        for (auto it = ajout.begin(); it != ajout.end(); ++it)
            m_serveur->semer(qs(it.key()), it.value());
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(Local::synchro().valeur(), s + ecrit);
        QCOMPARE(Local::lire(QStringLiteral("org_o1")) == avant, ecrit == 0);
        // Only the movements of the last ten minutes before the newest were asked for.
        const QString requete = m_serveur->journal(QStringLiteral("/mouvements")).value(1).requete;
        QVERIFY2(requete.contains(QStringLiteral("cree_le=gte.2024-03-01T09:55:00.250Z")), qPrintable(requete));

        // What the store holds, read back as after a restart.
        Local::reinitialiserMemoire();
        const JsonPtr lu = Local::lire(QStringLiteral("org_o1"));
        QStringList lus;
        for (const Valeur m : lignesDe(*lu, "mv"))
            lus << json::texte(m, "id");
        QCOMPARE(lus.join(QLatin1Char(',')), ids);
        QCOMPARE(int(json::liste(*lu, "m").size()), membres);
    }

    // A refresh after a refresh goes on from the newest movement held, the
    // ones the refresh before added counted (a late one older than the
    // newest changes nothing). A copy written over in between is read
    // anew: its own newest movement, or a row that is not a map, which
    // refuses the copy. After a restart, the same.
    void rafraichissementsSuivants_data()
    {
        QTest::addColumn<Json>("ajout"); // movements the server gets before the second refresh
        QTest::addColumn<Json>("remplace"); // the copy's movements written over before the third, or null
        QTest::addColumn<QString>("filtre"); // what the third refresh asks for, empty when refused
        QTest::addColumn<bool>("redemarrage");
        const Json a = mouvementHorsligneOrgs("a", "2024-03-01T09:00:00+00:00");
        for (const bool r : {false, true}) {
            const char *apres = r ? " (après redémarrage)" : "";
            QTest::addRow("rien de nouveau%s", apres)
                << Json::array() << Json() << "cree_le=gte.2024-03-01T09:55:00.250Z" << r;
            QTest::addRow("un mouvement de plus%s", apres)
                << Json::array({mouvementHorsligneOrgs("d", "2024-03-01T12:07:00+02:00")}) << Json()
                << "cree_le=gte.2024-03-01T09:57:00.000Z" << r;
            QTest::addRow("un mouvement arrivé en retard%s", apres)
                << Json::array({mouvementHorsligneOrgs("d", "2024-03-01T10:01:00Z")}) << Json()
                << "cree_le=gte.2024-03-01T09:55:00.250Z" << r;
            QTest::addRow("copie réécrite entre deux%s", apres)
                << Json::array() << Json::array({a, mouvementHorsligneOrgs("e", "2024-03-01T12:30:00+02:00")})
                << "cree_le=gte.2024-03-01T10:20:00.000Z" << r;
            QTest::addRow("copie réécrite avec une ligne qui n'est pas une carte%s", apres)
                << Json::array() << Json::array({a, 5}) << "" << r;
        }
    }
    void rafraichissementsSuivants()
    {
        QFETCH(Json, ajout);
        QFETCH(Json, remplace);
        QFETCH(QString, filtre);
        QFETCH(bool, redemarrage);
        const QString cle = QStringLiteral("org_o1");
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        m_serveur->semer(QStringLiteral("mouvements"),
            Json::array({mouvementHorsligneOrgs("a", "2024-03-01T09:00:00+00:00"),
                mouvementHorsligneOrgs("b", "2024-03-01T10:00:00Z"),
                mouvementHorsligneOrgs("c", "2024-03-01T10:05:00.250Z")}));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        if (!ajout.empty())
            m_serveur->semer(QStringLiteral("mouvements"), ajout);
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        if (!remplace.is_null())
            Local::ecrire(cle, Json{{"m", Json::array()}, {"mv", remplace}, {"format", 13}});
        if (redemarrage)
            Local::reinitialiserMemoire();
        if (filtre.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(
                ErreurDecodage, attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1"))));
            QCOMPARE(m_serveur->journal(QStringLiteral("/mouvements")).size(), qsizetype(2));
            return;
        }
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        const QString requete = m_serveur->journal(QStringLiteral("/mouvements")).value(2).requete;
        QVERIFY2(requete.contains(filtre), qPrintable(requete));
        QStringList ids;
        for (const Valeur m : lignesDe(*Local::lire(cle), "mv"))
            ids << json::texte(m, "id");
        const QString attendus = !remplace.is_null() ? QStringLiteral("a,e")
            : ajout.empty()                          ? QStringLiteral("a,b,c")
                                                     : QStringLiteral("a,b,c,d");
        QCOMPARE(ids.join(QLatin1Char(',')), attendus);
    }

    void unSeulTelechargement()
    {
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        attendre(deuxEnMeme(QStringLiteral("o1")));
        QCOMPARE(m_serveur->journal(QStringLiteral("/membres")).size(), 1);
        // A failure reaches every caller, and the next request starts anew.
        m_serveur->suspendre();
        QVERIFY(attente::echoueAvec<ErreurReseau>(deuxEnMeme(QStringLiteral("o1"))));
        m_serveur->reprendre();
        Horloge::avancer(16);
        bool encore = false;
        try {
            attendre(Local::actualiser(QStringLiteral("o1")));
        } catch (const ErreurReseau &) {
            encore = true;
            // A connection attempt of the failed run, refused before the
            // server came back, can be reported by the network layer on the
            // next request queued to that host: that request never reached
            // the server, so one more try is the same first request.
            Horloge::avancer(16);
            attendre(Local::actualiser(QStringLiteral("o1")));
        }
        if (encore)
            QVERIFY(m_serveur->journal(QStringLiteral("/membres")).size() >= 2);
        else
            QCOMPARE(m_serveur->journal(QStringLiteral("/membres")).size(), 2);
    }

    void equipeRafraichiePendantTelechargement()
    {
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        m_serveur->semer(QStringLiteral("equipe_org"), ligneEquipe("ancien"));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        Panne retenue;
        retenue.genre = Panne::Genre::Retenue;
        retenue.chemin = QStringLiteral("/membres");
        m_serveur->injecter(retenue);
        attendre(equipePendantTelechargement(m_serveur.get(), QStringLiteral("o1")));
        const Json equipe = json::liste(*Local::lire(QStringLiteral("org_o1")), "equipe");
        QCOMPARE(json::texte(equipe.at(0), "role"), QStringLiteral("nouveau"));
    }

    void lecturesToleerantes_data()
    {
        QTest::addColumn<QStringList>("colonnesEquipe");
        QTest::addColumn<QString>("attendu");
        const QStringList base = {
            "id", "email", "user_id", "role", "statut", "cree_le", "accepte_le", "organisation_id"};
        const QStringList suite = {
            "nom", "code_indice", "code_expire_le", "appareil", "expire_le", "derniere_activite"};
        QTest::newRow("sans role_perso_id") << base + suite << "derniere_activite";
        QTest::newRow("sans nom") << base << "accepte_le";
    }
    void lecturesToleerantes()
    {
        QFETCH(QStringList, colonnesEquipe);
        QFETCH(QString, attendu);
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        Table equipe;
        equipe.nom = QStringLiteral("equipe_org");
        equipe.colonnes = colonnesEquipe;
        m_serveur->table(equipe);
        m_serveur->semer(
            QStringLiteral("equipe_org"), Json{{"id", "e1"}, {"organisation_id", "o1"}, {"role", "tresorier"}});
        Panne p;
        p.genre = Panne::Genre::Erreur;
        p.erreur =
            ErreurSql{QStringLiteral("42P01"), QStringLiteral("relation \"roles_org\" does not exist"), {}, {}, 404};
        p.chemin = QStringLiteral("roles_org");
        m_serveur->injecter(p);
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        const Json snap = enClair(*Local::lire(QStringLiteral("org_o1")));
        QCOMPARE(json::liste(snap, "roles").size(), size_t(0));
        const Json e = json::liste(snap, "equipe").at(0);
        QStringList cles;
        for (auto it = e.begin(); it != e.end(); ++it)
            cles << qs(it.key());
        QCOMPARE(cles.last(), attendu);
    }

    void photos()
    {
        m_serveur->semer(QStringLiteral("organisations"), org("o1", m_moi));
        m_serveur->semer(QStringLiteral("membres"),
            Json{{"id", "m1"}, {"organisation_id", "o1"}, {"numero", 1}, {"photo", nullptr}});
        QVERIFY(attendre(Local::photoMembre(QStringLiteral("m1"))).isNull());
        QCOMPARE(*Local::lire(QStringLiteral("photo_m1")), Json(""));
        QVERIFY(attendre(Local::photoMembre(QStringLiteral("m1"))).isNull());
        QCOMPARE(m_serveur->journal(QStringLiteral("/membres")).size(), 1);
        Horloge::avancer(601);
        attendre(Local::photoMembre(QStringLiteral("m1")));
        QTRY_COMPARE(m_serveur->journal(QStringLiteral("/membres")).size(), 2);
        // Removing a photo: stored at once as the empty text, queued as null.
        Local::ecrire(QStringLiteral("photo_m1"), "QUJD");
        attendre(Local::changerPhoto(QStringLiteral("o1"), QStringLiteral("m1"), Json()));
        QCOMPARE(*Local::lire(QStringLiteral("photo_m1")), Json(""));
        const Json op = Local::file().at(0);
        QCOMPARE(json::texte(op, "type"), QStringLiteral("membre_maj"));
        QVERIFY(op["champs"].contains("photo") && op["champs"]["photo"].is_null());
    }

private:
    void connecter(const QString &email) { attendre(appli::db().connecter(email, QStringLiteral("secret123"))); }

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<ServeurTest> m_serveur;
    QString m_moi, m_autre;
};

NUVRA_TEST_MAIN(TestOrgs)
#include "tst_horsligne_orgs.moc"
