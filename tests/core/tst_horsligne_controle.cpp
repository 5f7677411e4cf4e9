// The copy's texts and the queue's rows are stored with a checksum and
// checked when read: an edited or damaged copy is downloaded again; a queued
// operation that cannot be trusted goes to the refused ones with its stored
// text and its reason, and the operations behind it are sent, once each. A
// store of an earlier version (no checksums) is read as it is and gets them,
// and a kill (SIGKILL) while it gets them loses nothing.
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_etat.h"
#include "core/horsligne_interne.h"
#include "platform/backend.h"
#include "platform/db.h"
#include "platform/preferences.h"
#include "settings/securite.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/reprise.h"
#include "support/serveur_test.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <cstdio>

namespace {

const char *kEmail = "tresoriere@exemple.org";
const char *kMotDePasse = "secret123";
const QString kCle = QStringLiteral("org_o1");
constexpr int kOperationsAnciennes = 2000;
constexpr int kCopiesAnciennes = 30;

// Runs SQL statements on the store through a connection of its own, as a
// person with a database tool would; gives the first column of the last
// statement's rows.
QStringList sql(const QString &chemin, const QStringList &requetes)
{
    QStringList r;
    {
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("retouche"));
        db.setDatabaseName(chemin);
        if (!db.open())
            qFatal("stockage non ouvert");
        QSqlQuery q(db);
        for (const QString &requete : requetes) {
            r.clear();
            if (!q.exec(requete))
                qFatal("%s : %s", qPrintable(requete), qPrintable(q.lastError().text()));
            while (q.next())
                r << q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("retouche"));
    return r;
}

QString ligneOu(const QString &liste, int rang)
{
    return QStringLiteral("liste = '%1' AND rang = %2").arg(liste).arg(rang);
}

Json membre(const char *id)
{
    return Json{
        {"type", "membre"}, {"org", "o1"}, {"membre", {{"id", id}, {"organisation_id", "o1"}, {"nom_complet", id}}}};
}

Json depense(const char *id, int montant)
{
    return Json{{"type", "mouvements"}, {"org", "o1"},
        {"mouvements",
            Json::array({{{"id", id}, {"organisation_id", "o1"}, {"type", "depense"}, {"devise_code", "CDF"},
                {"montant", montant}, {"date_mouvement", "2024-05-10"}}})}};
}

QStringList types(const QString &liste)
{
    QStringList r;
    for (const Json &op : Local::file(liste))
        r << json::texte(op, "opid");
    return r;
}

// --- The child of the kill test: reads an earlier version's store, saying
// each step on its output.
void dire(const char *ligne)
{
    std::printf("%s\n", ligne);
    std::fflush(stdout);
}

QCoro::Task<int> corpsEnfant(QString)
{
    dire("ouvert");
    if (Local::file().size() != size_t(kOperationsAnciennes))
        co_return 4;
    dire("file");
    for (int i = 0; i < kCopiesAnciennes; ++i) {
        if (json::entier(*Local::lire(QStringLiteral("copie_%1").arg(i)), "n") != i)
            co_return 5;
        dire(qPrintable(QStringLiteral("cle %1").arg(i)));
    }
    dire("fin");
    co_return 0;
}

} // namespace

class TestControle : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        m_serveur = std::make_unique<ServeurTest>();
        m_moi = m_serveur->creerCompte(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse));
        m_serveur->semer(QStringLiteral("organisations"),
            Json{{"id", "o1"}, {"nom", "O"}, {"proprietaire_id", u8(m_moi)}, {"supprimee_le", nullptr}});
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        attendre(appli::db().connecter(QString::fromLatin1(kEmail), QString::fromLatin1(kMotDePasse)));
    }
    void cleanup()
    {
        // The refreshes the test's sync runs started (one may start only
        // now, from the next turn of the event loop) end against the server
        // before it goes: left running, a refresh cut by the server's end
        // went on into the next test, with its backend and its store.
        QVERIFY(attente::auRepos());
        Backend::installer(nullptr);
        m_serveur.reset();
        m_env.reset();
    }

    // One row of the queue's lists edited or damaged on the disk. A pending
    // or refused one goes to the refused ones with its stored text and the
    // reason (a sent one is dropped: the server has it); every other
    // operation is sent exactly once; nothing comes twice after restarts,
    // and a put-back of the refused ones leaves it where it is. A row of an
    // earlier version (no checksum) that reads is sent, and gets one.
    void ligneAbimee_data()
    {
        QTest::addColumn<QString>("liste");
        QTest::addColumn<int>("rang");
        QTest::addColumn<QStringList>("retouche"); // SET clauses, in one UPDATE
        QTest::addColumn<bool>("ancien"); // the store as an earlier version left it (no checksums)
        QTest::addColumn<QString>("raison"); // empty: the row is sound
        const QString modifiee = QStringLiteral("Opération modifiée hors de Nuvra ou abîmée sur le disque");
        const QString illisible = QStringLiteral("Opération illisible dans la copie locale");
        const QString montant = QStringLiteral("valeur = CAST(replace(CAST(valeur AS TEXT), '5000', '9000') AS BLOB)");
        const QString tronquee = QStringLiteral("valeur = substr(valeur, 1, 40)");
        const QString sansSomme = QStringLiteral("somme = NULL");
        QTest::newRow("montant en file changé") << "file" << 1 << QStringList{montant} << false << modifiee;
        QTest::newRow("file illisible au milieu") << "file" << 1 << QStringList{tronquee} << false << modifiee;
        QTest::newRow("ancienne illisible en tête") << "file" << 0 << QStringList{tronquee} << true << illisible;
        QTest::newRow("ancienne illisible en queue") << "file" << 2 << QStringList{tronquee} << true << illisible;
        QTest::newRow("ancienne qui n'est pas une opération")
            << "file" << 1 << QStringList{QStringLiteral("valeur = '[1, 2]'")} << true << illisible;
        QTest::newRow("ancienne lisible") << "file" << 1 << QStringList{} << true << QString();
        QTest::newRow("refusée modifiée") << "echecs" << 0 << QStringList{montant} << false << modifiee;
        QTest::newRow("envoyée illisible") << "envoyes" << 0 << QStringList{tronquee} << true << QString();
        // A store that has its checksums: a row whose checksum was taken
        // away is no earlier version's row.
        QTest::newRow("montant en file changé, somme effacée")
            << "file" << 1 << QStringList{montant, sansSomme} << false << modifiee;
        QTest::newRow("somme effacée en file") << "file" << 1 << QStringList{sansSomme} << false << modifiee;
        QTest::newRow("refusée modifiée, somme effacée")
            << "echecs" << 0 << QStringList{montant, sansSomme} << false << modifiee;
    }
    void ligneAbimee()
    {
        QFETCH(QString, liste);
        QFETCH(int, rang);
        QFETCH(QStringList, retouche);
        QFETCH(bool, ancien);
        QFETCH(QString, raison);
        const std::vector<Json> ops = {membre("a"), depense("b", 5000), membre("c")};
        Json file = Json::array();
        for (size_t i = 0; i < ops.size(); ++i) {
            Json op = ops[i];
            op["opid"] = "op" + std::to_string(i);
            op["cree_local"] = "2024-05-10T11:00:00.000";
            op["utilisateur"] = u8(m_moi);
            file.push_back(op);
        }
        Json refusee = depense("r", 5000);
        refusee["opid"] = "refusee";
        refusee["erreur"] = "refusée";
        Json envoyee = membre("z");
        envoyee["opid"] = "envoyee";
        envoyee["envoye_le"] = "2024-05-10T11:30:00.000";
        Local::ecrire(QStringLiteral("file"), file);
        Local::ecrire(QStringLiteral("echecs"), Json::array({refusee}));
        Local::ecrire(QStringLiteral("envoyes"), Json::array({envoyee}));

        const QString chemin = m_env->cheminPreferences();
        const QString ou = ligneOu(liste, rang);
        if (ancien)
            m_env->versionPrecedente();
        if (!retouche.isEmpty())
            sql(chemin, {QStringLiteral("UPDATE lignes SET %1 WHERE %2").arg(retouche.join(QStringLiteral(", ")), ou)});
        const QString stocke =
            sql(chemin, {QStringLiteral("SELECT CAST(valeur AS TEXT) FROM lignes WHERE ") + ou}).value(0);
        const QString opid = liste == QLatin1String("file") ? QStringLiteral("op%1").arg(rang)
            : liste == QLatin1String("echecs")              ? QStringLiteral("refusee")
                                                            : QStringLiteral("envoyee");
        m_env->redemarrer();

        // The lists as read: the row out of its list, in the refused ones.
        QStringList attenteAttendue{"op0", "op1", "op2"};
        QStringList refusAttendus{"refusee"};
        QStringList envoyesAttendus{"envoyee"};
        if (!raison.isEmpty() || liste == QLatin1String("envoyes")) {
            (liste == QLatin1String("file")            ? attenteAttendue
                    : liste == QLatin1String("echecs") ? refusAttendus
                                                       : envoyesAttendus)
                .removeAll(opid);
        }
        QCOMPARE(types(QStringLiteral("file")), attenteAttendue);
        QCOMPARE(types(QStringLiteral("envoyes")), envoyesAttendus);
        const Json echecs = Local::file(QStringLiteral("echecs"));
        QCOMPARE(echecs.size(), size_t(1 + (!raison.isEmpty() && liste == QLatin1String("file"))));
        if (!raison.isEmpty()) {
            const Json &abimee = echecs.back();
            QVERIFY(horsligne::listes::estAbimee(abimee));
            QVERIFY2(json::texte(abimee, "erreur").startsWith(raison), qPrintable(json::texte(abimee, "erreur")));
            QCOMPARE(json::texte(abimee, "texte_stocke"), stocke);
            QCOMPARE(json::texte(abimee, "refuse_le"), QStringLiteral("2024-05-10T12:00:00.000"));
            // As the local operations page shows it.
            QVERIFY(synchronisation::texteStocke(abimee).startsWith(QStringLiteral("Texte enregistré : ")));
            QVERIFY(synchronisation::raison(abimee).contains(raison));
        } else {
            QCOMPARE(types(QStringLiteral("echecs")), refusAttendus);
        }
        // Every row now stored with its checksum.
        QCOMPARE(sql(chemin, {QStringLiteral("SELECT count(*) FROM lignes WHERE somme IS NULL")}).value(0),
            QStringLiteral("0"));

        // The rest is sent, once each, and the damaged row never.
        attendre(Local::synchroniser());
        QCOMPARE(Local::file().size(), size_t(0));
        const bool depenseEnvoyee = !(liste == QLatin1String("file") && rang == 1 && !raison.isEmpty());
        QCOMPARE(m_serveur->lignes(QStringLiteral("membres")).size(),
            size_t(2 - (liste == QLatin1String("file") && rang != 1 && !raison.isEmpty())));
        const Json mouvements = m_serveur->lignes(QStringLiteral("mouvements"));
        QCOMPARE(mouvements.size(), size_t(depenseEnvoyee));
        if (depenseEnvoyee)
            QCOMPARE(json::entier(mouvements[0], "montant"), 5000);
        attendre(Local::renvoyerEchecs());
        // The run it starts and the refreshes the runs start end before the
        // restart, as a real one ends them.
        QVERIFY(attente::auRepos());
        QVERIFY(!Local::synchroEnCours());
        m_env->redemarrer();
        attendre(Local::synchroniser());
        const Json echecsApres = Local::file(QStringLiteral("echecs"));
        const size_t abimees = std::count_if(
            echecsApres.begin(), echecsApres.end(), [](const Json &op) { return horsligne::listes::estAbimee(op); });
        QCOMPARE(abimees, size_t(!raison.isEmpty()));
        QCOMPARE(m_serveur->lignes(QStringLiteral("membres")).size(),
            size_t(2 - (liste == QLatin1String("file") && rang != 1 && !raison.isEmpty())));
        QCOMPARE(m_serveur->lignes(QStringLiteral("mouvements")).size(),
            size_t(depenseEnvoyee) + (liste == QLatin1String("echecs") ? 0 : 1));

        // The person removes the damaged one (its stored text still names
        // its author); the sound refused ones stay, after a restart too.
        if (raison.isEmpty())
            return;
        Json sienne;
        for (const Json &op : echecsApres)
            if (horsligne::listes::estAbimee(op))
                sienne = op;
        QVERIFY(Local::estAbimeeRetirable(sienne));
        QVERIFY(attendre(Local::retirerAbimee(sienne)));
        QVERIFY(!attendre(Local::retirerAbimee(sienne)));
        QCOMPARE(Local::echecs().valeur(), int(echecsApres.size()) - 1);
        m_env->redemarrer();
        const Json echecsFin = Local::file(QStringLiteral("echecs"));
        QCOMPARE(echecsFin.size(), echecsApres.size() - 1);
        for (const Json &op : echecsFin)
            QVERIFY(!horsligne::listes::estAbimee(op));
    }

    // Only a damaged refused row of this account leaves through
    // retirerAbimee: a sound refused operation, or another account's
    // damaged one, stays where it is.
    void retraitAbimee()
    {
        Json refusee = depense("r", 5000);
        refusee["opid"] = "refusee";
        refusee["erreur"] = "refusée";
        refusee["utilisateur"] = u8(m_moi);
        Json mine = depense("m", 10);
        mine["utilisateur"] = u8(m_moi);
        Json autre = depense("a", 10);
        autre["utilisateur"] = "quelqu-un-d-autre";
        const QString raison = QStringLiteral("Opération modifiée hors de Nuvra ou abîmée sur le disque");
        const Json abimeeMienne = horsligne::listes::abimee(json::encoder(mine), raison);
        const Json abimeeAutre = horsligne::listes::abimee(json::encoder(autre), raison);
        const Json illisible = horsligne::listes::abimee("{\"type\": \"mouv", raison);
        Local::ecrire(QStringLiteral("echecs"), Json::array({refusee, abimeeMienne, abimeeAutre, illisible}));
        QVERIFY(!Local::estAbimeeRetirable(refusee));
        QVERIFY(Local::estAbimeeRetirable(abimeeMienne));
        QVERIFY(!Local::estAbimeeRetirable(abimeeAutre));
        QVERIFY(Local::estAbimeeRetirable(illisible)); // no author to tell: the one who sees it
        QVERIFY(!attendre(Local::retirerAbimee(refusee)));
        QVERIFY(!attendre(Local::retirerAbimee(abimeeAutre)));
        QVERIFY(attendre(Local::retirerAbimee(abimeeMienne)));
        QVERIFY(attendre(Local::retirerAbimee(illisible)));
        m_env->redemarrer();
        const Json echecs = Local::file(QStringLiteral("echecs"));
        QCOMPARE(echecs.size(), size_t(2));
        QCOMPARE(json::texte(echecs[0], "opid"), QStringLiteral("refusee"));
        QCOMPARE(json::texte(echecs[1], "texte_stocke"), json::texte(abimeeAutre, "texte_stocke"));
    }

    // A copy's text edited on the disk (a loan's capital 20017 made 29017)
    // is not read: the copy is downloaded again and the capital is the
    // server's. One stored by an earlier version is read as it is and gets
    // its checksum; an edit after that is seen. In a store that has its
    // checksums, an edit whose checksum was taken away is seen too.
    void copieAbimee_data()
    {
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("avant"); // what happened to the checksum before the edit
        QTest::newRow("instantané modifié") << kCle << QString();
        QTest::newRow("instantané d'une version précédente") << kCle << "version précédente";
        QTest::newRow("instantané modifié, somme effacée") << kCle << "somme effacée";
        QTest::newRow("liste des organisations modifiée") << QStringLiteral("orgs") << QString();
        QTest::newRow("liste des organisations d'une version précédente")
            << QStringLiteral("orgs") << "version précédente";
        QTest::newRow("liste des organisations modifiée, somme effacée") << QStringLiteral("orgs") << "somme effacée";
    }
    void copieAbimee()
    {
        QFETCH(QString, cle);
        QFETCH(QString, avant);
        m_serveur->semer(QStringLiteral("membres"),
            Json{{"id", "m1"}, {"organisation_id", "o1"}, {"nom_complet", "Awa"}, {"numero", 1}});
        m_serveur->semer(QStringLiteral("credits"),
            Json{
                {"id", "c1"}, {"organisation_id", "o1"}, {"membre_id", "m1"}, {"montant", 20017}, {"statut", "actif"}});
        attendre(Local::orgs());
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QVERIFY(attente::auRepos()); // nothing left running across the restarts below
        const QString chemin = m_env->cheminPreferences();
        const auto texte = [&] {
            return sql(
                chemin, {QStringLiteral("SELECT CAST(valeur AS TEXT) FROM preferences WHERE cle = '%1'").arg(cle)})
                .value(0);
        };
        const QString marque = cle == kCle ? QStringLiteral("20017") : QStringLiteral("\"nom\":\"O\"");
        const QString faux = cle == kCle ? QStringLiteral("29017") : QStringLiteral("\"nom\":\"X\"");
        QVERIFY2(texte().contains(marque), qPrintable(texte().left(300)));
        const QString somme =
            QStringLiteral("SELECT count(*) FROM preferences WHERE cle = '%1' AND somme IS NOT NULL").arg(cle);
        QCOMPARE(sql(chemin, {somme}).value(0), QStringLiteral("1"));
        if (avant == QLatin1String("somme effacée"))
            sql(chemin, {QStringLiteral("UPDATE preferences SET somme = NULL WHERE cle = '%1'").arg(cle)});
        if (avant == QLatin1String("version précédente")) {
            m_env->versionPrecedente();
            m_env->redemarrer();
            QVERIFY(Local::lire(cle)->dump().find(u8(marque)) != std::string::npos);
            QCOMPARE(sql(chemin, {somme}).value(0), QStringLiteral("1"));
        }
        sql(chemin,
            {QStringLiteral("UPDATE preferences SET valeur = replace(valeur, '%1', '%2') WHERE cle = '%3'")
                    .arg(QString(marque).replace(QLatin1Char('\''), QLatin1String("''")), faux, cle)});
        QVERIFY(texte().contains(faux));
        m_env->redemarrer();
        try {
            Local::lire(cle);
            QFAIL("copie abîmée lue");
        } catch (const ErreurDecodage &e) {
            QVERIFY2(e.message().contains(QStringLiteral("abîmée"))
                    && e.message().contains(QStringLiteral("téléchargée à nouveau")),
                qPrintable(e.message()));
        }
        // Downloaded again when it is asked for.
        if (cle == kCle) {
            const Json donnees = attendre(Local::orgDonnees(QStringLiteral("o1")));
            QCOMPARE(json::entier(donnees["cr"][0], "montant"), 20017);
        } else {
            const Json orgs = attendre(Local::orgs());
            QCOMPARE(json::texte(orgs[0], "nom"), QStringLiteral("O"));
        }
        QVERIFY(texte().contains(marque));
        QVERIFY(!texte().contains(faux));
        m_env->redemarrer();
        QVERIFY(Local::lire(cle)->dump().find(u8(marque)) != std::string::npos);
    }

    // A store of an earlier version (no checksum column) read by a child
    // killed (SIGKILL) at a moment it reports: when the store is opened,
    // when the queue was read (its checksums being written), among the
    // reads of the copies. Every stored text stays as it was, each checksum
    // written is right, and a later start reads everything and checks it.
    void tueePendantLaMigration_data()
    {
        QTest::addColumn<QByteArray>("moment");
        QTest::newRow("à l'ouverture") << QByteArray("ouvert");
        QTest::newRow("la file lue") << QByteArray("file");
        QTest::newRow("première copie lue") << QByteArray("cle 0");
        QTest::newRow("au milieu des copies") << QByteArray("cle 14");
    }
    void tueePendantLaMigration()
    {
        QFETCH(QByteArray, moment);
        Json file = Json::array();
        for (int i = 0; i < kOperationsAnciennes; ++i) {
            Json op = depense(("mv" + std::to_string(i)).c_str(), 1000 + i);
            op["opid"] = "op" + std::to_string(i);
            op["utilisateur"] = u8(m_moi);
            file.push_back(op);
        }
        Local::ecrire(QStringLiteral("file"), file);
        for (int i = 0; i < kCopiesAnciennes; ++i)
            Local::ecrire(QStringLiteral("copie_%1").arg(i), Json{{"n", i}, {"texte", std::string(2000, 'x')}});
        Backend::installer(nullptr);
        Preferences::fermer();
        const QString chemin = m_env->cheminPreferences();
        // As an earlier version left it.
        const QStringList contenu =
            QStringList{QStringLiteral("SELECT liste || ':' || rang || ':' || CAST(valeur AS TEXT) "
                                       "FROM lignes ORDER BY liste, rang")};
        const QStringList textes =
            QStringList{QStringLiteral("SELECT cle || ':' || CAST(valeur AS TEXT) FROM preferences "
                                       "WHERE cle LIKE 'copie_%' ORDER BY cle")};
        sql(chemin,
            {QStringLiteral("ALTER TABLE lignes DROP COLUMN somme"),
                QStringLiteral("ALTER TABLE preferences DROP COLUMN somme")});
        const QStringList lignesAvant = sql(chemin, contenu), textesAvant = sql(chemin, textes);
        QCOMPARE(lignesAvant.size(), kOperationsAnciennes);

        QProcess p;
        reprise::lancer(p, QStringLiteral("migrer"), *m_env, *m_serveur);
        QVERIFY(p.waitForStarted());
        QByteArray lu;
        bool vu = false;
        while (!vu && p.waitForReadyRead(60000)) {
            lu += p.readAllStandardOutput();
            vu = lu.split('\n').contains(moment);
        }
        QVERIFY2(vu, lu.constData());
        p.kill(); // SIGKILL
        p.waitForFinished();
        const bool tuee = p.exitStatus() == QProcess::CrashExit;

        // Nothing changed but checksums, each one right.
        QCOMPARE(sql(chemin, contenu), lignesAvant);
        QCOMPARE(sql(chemin, textes), textesAvant);
        Preferences::ouvrir(chemin);
        Local::reinitialiserMemoire();
        auto &prefs = Preferences::instance();
        for (const auto &l : prefs.lignes(QStringLiteral("file")))
            if (l.somme)
                QCOMPARE(*l.somme,
                    horsligne::etat::somme(QStringLiteral("file"), {l.valeur.constData(), size_t(l.valeur.size())}));
        // Read as they were written, and checked from now on.
        QCOMPARE(json::encoder(Local::file()), json::encoder(file));
        for (int i = 0; i < kCopiesAnciennes; ++i)
            QCOMPARE(json::entier(*Local::lire(QStringLiteral("copie_%1").arg(i)), "n"), i);
        QCOMPARE(sql(chemin, {QStringLiteral("SELECT count(*) FROM lignes WHERE somme IS NULL")}).value(0),
            QStringLiteral("0"));
        QCOMPARE(
            sql(chemin, {QStringLiteral("SELECT count(*) FROM preferences WHERE cle LIKE 'copie_%' AND somme IS NULL")})
                .value(0),
            QStringLiteral("0"));
        qInfo("%s", tuee ? "arrêt brutal" : "fini avant l'arrêt");
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<ServeurTest> m_serveur;
    QString m_moi;
};

int main(int argc, char **argv)
{
    if (reprise::estEnfant())
        return reprise::enfant(argc, argv, &corpsEnfant);
    QCoreApplication app(argc, argv);
    TestControle t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_horsligne_controle.moc"
