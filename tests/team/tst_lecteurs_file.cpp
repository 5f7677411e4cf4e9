// The readers that lay queued operations over downloaded data (the
// organisation list, the organisation's bundle, the currencies, the
// validations): each shows the signed-in account's operations only, and
// none stumbles on what a damaged queue holds.

#include "core/horsligne.h"
#include "core/horsligne_etat.h"
#include "engine/devises.h"
#include "platform/db.h"
#include "support/environnement.h"
#include "support/serveur_test.h"
#include "team/validations.h"

#include <QtTest>

namespace {

// The rows that init() seeds and the operations autreCompte() builds take their id from here,
// while the damaged entries and good operations of fileAbimee() spell out "org-1" in their
// literals. Changing one without the other leaves operations that belong to another organisation.
const char *kOrgLecteurs = "org-1";

// Each reader summed up in a few words: the currencies with the dollar's
// rate, the validations' ids, the organisation's name and logo, the
// bundle's members and settings. A reader that fails says so.
QString resume(const QString &lecteur)
{
    // An exception becomes text starting with "échec : ", so a reader that throws shows up as a
    // wrong value in the comparison, and the readers called after it in fileAbimee() still run.
    try {
        const QString org = QString::fromLatin1(kOrgLecteurs);
        if (lecteur == QLatin1String("devises")) {
            const InfoDevises d =
                attendre(devises::chargerDevises(Json{{"id", kOrgLecteurs}, {"devise_reference", "CDF"}}));
            return d.codes.join(QLatin1Char(',')) + QStringLiteral(" USD=")
                + QString::number(d.taux.value(QStringLiteral("USD")));
        }
        if (lecteur == QLatin1String("validations")) {
            // The error text is appended to the ids, so a reader that returns the right list
            // together with an error does not match the expected text.
            const auto [liste, erreur] = attendre(validations::chargerValidations(org));
            QStringList ids;
            for (const Json &v : liste)
                ids << json::texte(v, "id");
            return ids.join(QLatin1Char(',')) + (erreur ? QStringLiteral(" ") + *erreur : QString());
        }
        if (lecteur == QLatin1String("organisations")) {
            const Json orgs = attendre(Local::orgs());
            // Exactly one organisation is expected, and any other count is reported as a count,
            // which also keeps orgs[0] from being read on an empty list. Without a logo, nothing
            // follows the bar, as in "Moi|".
            return orgs.size() == 1 ? json::texte(orgs[0], "nom") + QLatin1Char('|') + json::texte(orgs[0], "logo")
                                    : QStringLiteral("%1 organisations").arg(orgs.size());
        }
        // Any name not matched above ends here, so a misspelt reader name in a data row would be
        // answered by the bundle and not reported as unknown.
        const Json b = attendre(Local::orgDonnees(org));
        QStringList ids;
        for (const Json &m : b["m"])
            ids << json::texte(m, "id");
        return ids.join(QLatin1Char(',')) + QStringLiteral(" cfg=") + qs(json::encoder(b["cfg"]));
    } catch (const std::exception &e) {
        return QStringLiteral("échec : ") + QString::fromUtf8(e.what());
    }
}

// The order matters: fileAbimee() compares the summaries with a fixed list in this same order.
const QStringList &lecteurs()
{
    static const QStringList l = {"devises", "validations", "organisations", "donnees"};
    return l;
}

// The account ids come from creerCompte() and are known only at run time, so the data rows hold
// operations without an owner and this function stamps it in.
Json opDe(const QString &texte, const QString &utilisateur)
{
    // The text must decode to a map, since a key is set on it next. This is why the damaged
    // entries, one of which is a bare 5, do not go through here.
    Json op = json::decoder(texte);
    op["utilisateur"] = u8(utilisateur);
    return op;
}

} // namespace

// Each data row starts from a new environment and server, a signed-in account and known base
// values. The test then writes operations to a local list and compares what the readers sum up
// with those base values changed by the account's own operations only.
class TestLecteursFile : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<ServeurTest> m_serveur;
    // The ids returned by creerCompte(): m_moi owns the organisation and is the account signed in,
    // while m_autre serves only to stamp operations that must stay hidden.
    QString m_moi, m_autre;

private slots:
    // Qt Test calls this before each data row, not just once per function, so what one row queues
    // is set up again from scratch for the next.
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        m_serveur = std::make_unique<ServeurTest>();
        m_moi = m_serveur->creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        m_autre = m_serveur->creerCompte(QStringLiteral("autre@exemple.org"), QStringLiteral("secret123"));
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        // Sign-in needs the account created above and follows the installation of the backend
        // built from this server's settings. It decides whose operations the readers must show.
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
        m_serveur->semer(QStringLiteral("organisations"),
            Json{{"id", kOrgLecteurs}, {"nom", "Groupe"}, {"proprietaire_id", u8(m_moi)}, {"supprimee_le", nullptr}});
        // Fresh copies on the device: reading them calls nobody.
        const QString devises = QStringLiteral("devises_") + QString::fromLatin1(kOrgLecteurs);
        // The rate of 2800 is the base value: a summary with USD=2810 proves that the queued rate
        // was laid over it, and USD=2800 that no rate was.
        Local::ecrire(devises, Json{{"codes", {"CDF", "USD"}}, {"taux", {{"CDF", 1.0}, {"USD", 2800}}}});
        Local::marquer(devises);
        const QString copie = QStringLiteral("org_") + QString::fromLatin1(kOrgLecteurs);
        // One member and settings of v 0 are the base for the "donnees" summaries. Json::array
        // keeps the single member inside a list.
        Local::ecrire(copie, Json{{"m", Json::array({{{"id", "m1"}, {"numero", 1}}})}, {"cfg", {{"v", 0}}}});
        Local::marquer(copie);
    }
    void cleanup()
    {
        // The reads and refreshes the test started end against the server
        // before it goes: waited for, not for a time a loaded machine outruns.
        QVERIFY(attente::auRepos());
        // Torn down in the reverse of the order in init(): the server first, then the environment
        // it was created in.
        m_serveur.reset();
        m_env.reset();
    }

    // An operation of this account and, queued after it, one of another
    // account who used the device before: only the first shows.
    void autreCompte_data()
    {
        QTest::addColumn<QString>("lecteur");
        QTest::addColumn<QString>("liste");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mien");
        QTest::addColumn<QString>("autre");
        QTest::addColumn<QString>("vu");
        // A fragment without outer braces, to be placed in the operation that autreCompte()
        // assembles. With "t1" and 2810 it becomes "taux": {"id": "t1", "devise_source": "USD",
        // "taux": 2810}.
        const QString taux = R"("taux": {"id": "%1", "devise_source": "USD", "taux": %2})";
        QTest::newRow("devises : taux en attente")
            << "devises"
            << "file"
            << "taux" << taux.arg("t1").arg(2810) << taux.arg("t2").arg(1) << "CDF,USD USD=2810";
        // Same operations as the row before, but in the "envoyes" list: an operation that has left
        // the queue must still be laid over the copy on the device.
        QTest::newRow("devises : taux envoyé")
            << "devises"
            << "envoyes"
            << "taux" << taux.arg("t1").arg(2810) << taux.arg("t2").arg(1) << "CDF,USD USD=2810";
        // XAF joins the two base codes and the dollar keeps its rate of 2800; EUR, queued by the
        // other account, must not appear.
        QTest::newRow("devises : devise") << "devises"
                                          << "file"
                                          << "devise_org"
                                          << R"("devise": "XAF")"
                                          << R"("devise": "EUR")"
                                          << "CDF,USD,XAF USD=2800";
        QTest::newRow("validations") << "validations"
                                     << "file"
                                     << "validation"
                                     << R"("validation": {"id": "v-moi"})"
                                     << R"("validation": {"id": "v-autre"})"
                                     << "v-moi";
        QTest::newRow("organisations : nom") << "organisations"
                                             << "file"
                                             << "org_maj"
                                             << R"("champs": {"nom": "Moi"})"
                                             << R"("champs": {"nom": "Autre"})"
                                             << "Moi|";
        // The logo arrives through an "org_config" operation, not "org_maj", and the name stays
        // "Groupe" as seeded.
        QTest::newRow("organisations : logo envoyé") << "organisations"
                                                     << "envoyes"
                                                     << "org_config"
                                                     << R"("cfg": {"logo": "L1"})"
                                                     << R"("cfg": {"logo": "L2"})"
                                                     << "Groupe|L1";
        QTest::newRow("données : membre") << "donnees"
                                          << "file"
                                          << "membre"
                                          << R"("membre": {"id": "m-moi"})"
                                          << R"("membre": {"id": "m-autre"})"
                                          << R"(m1,m-moi cfg={"v":0})";
        // The other account's v 2 comes later in the list, so a reader that ignored the owner and
        // let the last one win would show 2 here.
        QTest::newRow("données : réglages envoyés") << "donnees"
                                                    << "envoyes"
                                                    << "org_config"
                                                    << R"("cfg": {"v": 1})"
                                                    << R"("cfg": {"v": 2})"
                                                    << R"(m1 cfg={"v":1})";
    }
    void autreCompte()
    {
        QFETCH(QString, lecteur);
        QFETCH(QString, liste);
        QFETCH(QString, type);
        QFETCH(QString, mien);
        QFETCH(QString, autre);
        QFETCH(QString, vu);
        // The two-argument arg() fills %1 and %2 in one pass and leaves %3 open, so the same
        // template then takes each account's fragment.
        const QString op =
            QStringLiteral(R"({"type": "%1", "org": "%2", %3})").arg(type, QString::fromLatin1(kOrgLecteurs));
        Local::ecrire(liste, Json::array({opDe(op.arg(mien), m_moi), opDe(op.arg(autre), m_autre)}));
        QCOMPARE(resume(lecteur), vu);
    }

    // Whatever a damaged queue holds beside this account's operations,
    // every reader still answers and shows those operations.
    void fileAbimee_data()
    {
        QTest::addColumn<QString>("abimee");
        // These entries carry no "utilisateur". The first is not a map at all; the others have a
        // valid type and organisation but a payload of the wrong kind, so they get past a check of
        // those two fields.
        QTest::newRow("pas une carte") << "5";
        QTest::newRow("membre qui n'est pas une carte") << R"({"type": "membre", "org": "org-1", "membre": "x"})";
        QTest::newRow("mouvement qui n'est pas une carte")
            << R"({"type": "reunion", "org": "org-1", "reunion": {"id": "r1", "date_reunion": "2024-05-01"}, "mouvements": [5]})";
        QTest::newRow("reçus qui ne sont pas des cartes") << R"({"type": "recus", "org": "org-1", "recus": [5]})";
        QTest::newRow("validation qui n'est pas une carte")
            << R"({"type": "validation", "org": "org-1", "validation": 5})";
        QTest::newRow("taux qui n'est pas une carte") << R"({"type": "taux", "org": "org-1", "taux": [2]})";
        QTest::newRow("champs qui ne sont pas une carte") << R"({"type": "org_maj", "org": "org-1", "champs": [1]})";
        QTest::newRow("réglages qui ne sont pas une carte") << R"({"type": "org_config", "org": "org-1", "cfg": "x"})";
    }
    void fileAbimee()
    {
        QFETCH(QString, abimee);
        Json file = Json::array();
        // One valid operation for each of the four readers, so every summary has something to lose
        // if a reader gives up at the damaged entry.
        for (const char *op :
            {R"({"type": "taux", "org": "org-1", "taux": {"id": "t1", "devise_source": "USD", "taux": 2810}})",
                R"({"type": "validation", "org": "org-1", "validation": {"id": "v-moi"}})",
                R"({"type": "org_maj", "org": "org-1", "champs": {"nom": "Moi"}})",
                R"({"type": "membre", "org": "org-1", "membre": {"id": "m-moi"}})"})
            file.push_back(opDe(QString::fromUtf8(op), m_moi));
        Local::ecrire(QStringLiteral("file"), file);
        // Appended as it would be read back from a damaged store (a list
        // written whole refuses anything but maps).
        horsligne::listes::Lot lot;
        lot.ajouter(QStringLiteral("file"), json::decoder(abimee));
        lot.appliquer();
        QStringList vus;
        for (const QString &l : lecteurs())
            vus << resume(l);
        // The expected list is the same for every row: the damaged entry adds nothing and hides
        // nothing. The settings stay at v 0, even in the row whose "cfg" is the string "x".
        QCOMPARE(vus, (QStringList{"CDF,USD USD=2810", "v-moi", "Moi|", R"(m1,m-moi cfg={"v":0})"}));
    }
};

QTEST_GUILESS_MAIN(TestLecteursFile)
#include "tst_lecteurs_file.moc"
