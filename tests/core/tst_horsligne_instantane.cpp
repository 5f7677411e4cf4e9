// An organisation's snapshot as the store keeps it: its movements one row
// each, the rest as one text. Round trips give back exactly what was
// written; a refresh appends only the new rows; a snapshot written by an
// earlier version (movements inside the text) is read as it was and moved to
// rows by its next write; erasing the copies erases the rows.
#include "base/lignes.h"
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "platform/db.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/piege_ecriture.h"
#include "support/principal.h"
#include "support/serveur_test.h"

#include <QtTest>

namespace {

const QString kCle = QStringLiteral("org_o1");

Json mouvementHorsligneInstantane(int i)
{
    char cree[32];
    std::snprintf(cree, sizeof cree, "2024-03-01T10:%02d:%02d.000Z", (i / 60) % 60, i % 60);
    return Json{{"id", "mv" + std::to_string(i)}, {"organisation_id", "o1"}, {"type", "epargne"},
                {"montant", 1000 + i},         {"details", {{"appareil", "Téléphone ABC123"}}},
                {"cree_le", cree}};
}

Json mouvements(int n)
{
    Json mv = Json::array();
    for (int i = 0; i < n; ++i)
        mv.push_back(mouvementHorsligneInstantane(i));
    return mv;
}

// A snapshot whose keys are not in alphabetical order, "mv" among them.
Json instantane(Json mv)
{
    Json s = Json::object();
    s["m"] = Json::array({{{"id", "m1"}, {"nom_complet", "Awa"}}});
    s["mv"] = std::move(mv);
    s["cr"] = Json::array();
    s["cfg"] = {{"logo", "L0"}};
    s["format"] = 13;
    return s;
}

QStringList ids(const Json &snapshot)
{
    QStringList out;
    for (const Valeur m : lignesDe(snapshot, "mv"))
        out << json::texte(m, "id");
    return out;
}

std::string texteStocke()
{
    return Preferences::instance().texteUtf8(kCle).value_or(std::string());
}

qsizetype lignesStockees()
{
    return Preferences::instance().lignes(kCle).size();
}

// Replaces the stored row of rank 0 behind Local's back: a later write that
// rewrote the rows would put the movement back.
void marquerPremiereLigne()
{
    Preferences::ChangementLignes c;
    c.ajouts.append({kCle, 0, QString(), QByteArray(R"({"id":"marque"})")});
    Preferences::instance().ecrireLignes(c);
}

const char *kMoi = "moi@exemple.org";

} // namespace

class TestInstantane : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup()
    {
        QTest::qWait(50);
        m_serveur.reset();
        m_env.reset();
    }

    // What is written is read back after a restart as the same text: key
    // order, 5000 against 5000.0, nested details, keys the code does not know.
    void allerRetour_data()
    {
        QTest::addColumn<Json>("valeur");
        QTest::addColumn<int>("lignes");
        QTest::newRow("aucun mouvement") << instantane(Json::array()) << 0;
        QTest::newRow("un mouvement") << instantane(mouvements(1)) << 1;
        // Joined, the rows pass the size where the fast decoder takes over.
        QTest::newRow("beaucoup") << instantane(mouvements(4000)) << 4000;
        // Read back in several lots, the kinds of numbers in the last one.
        Json lots = mouvements(15000);
        for (const Json &n : {Json{{"id", "a"}, {"montant", 5000}}, Json{{"id", "b"}, {"montant", 5000.0}},
                              Json{{"id", "c"}, {"montant", -7}, {"taux", 1e-7}}})
            lots.push_back(n);
        QTest::newRow("plusieurs lots") << instantane(std::move(lots)) << 15003;
        Json nombres = Json::array({Json{{"id", "a"}, {"montant", 5000}},
                                    Json{{"id", "b"}, {"montant", 5000.0}},
                                    Json{{"id", "c"}, {"montant", 0.1}, {"frais", -3}, {"taux", 1e-7}},
                                    Json{{"id", "d"}, {"montant", 18446744073709551615ull}}});
        QTest::newRow("décimaux et entiers") << instantane(nombres) << 4;
        Json imbrique = Json::array({Json{{"id", "a"},
                                          {"details", {{"z", 1}, {"a", {{"liste", {1, 2.5, "trois", nullptr, true}}}}}},
                                          {"zinconnue", "é\"\\\n"}}});
        Json inconnues = instantane(std::move(imbrique));
        inconnues["cle_inconnue"] = {{"b", 2}, {"a", 1}};
        QTest::newRow("détails imbriqués, clés inconnues") << inconnues << 1;
        Json sansMv = instantane(Json::array());
        sansMv.erase("mv");
        QTest::newRow("sans mouvements") << sansMv << 0;
        Json mvNul = instantane(Json());
        QTest::newRow("mouvements nuls") << mvNul << 0;
        QTest::newRow("pas une carte") << Json::array({1, 2}) << 0;
    }
    void allerRetour()
    {
        QFETCH(Json, valeur);
        QFETCH(int, lignes);
        Local::ecrire(kCle, valeur);
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), json::encoder(valeur));
        QCOMPARE(lignesStockees(), qsizetype(lignes));
        if (lignes > 0) {
            // The text holds the count of the rows, not the movements.
            QVERIFY(texteStocke().find("\"mv\":" + std::to_string(lignes) + ",") != std::string::npos);
            QVERIFY(texteStocke().find("\"montant\"") == std::string::npos);
        }
        m_env->redemarrer();
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), json::encoder(valeur));
    }

    // A snapshot whose first movements are stored adds only the others'
    // rows; any doubt about what the store holds writes them all.
    void ajoutSeul_data()
    {
        QTest::addColumn<bool>("relu");      // read back (as after a restart) before the write
        QTest::addColumn<int>("stockes");    // movements the caller says are stored
        QTest::addColumn<bool>("ajoutSeul"); // rows appended, the others untouched
        QTest::newRow("ajout après écriture") << false << 3 << true;
        QTest::newRow("ajout après relecture") << true << 3 << true;
        QTest::newRow("réécriture complète") << false << 0 << false;
        QTest::newRow("nombre stocké faux") << false << 2 << false;
    }
    void ajoutSeul()
    {
        QFETCH(bool, relu);
        QFETCH(int, stockes);
        QFETCH(bool, ajoutSeul);
        Local::ecrire(kCle, instantane(mouvements(3)));
        if (relu) {
            m_env->redemarrer();
            QCOMPARE(ids(enClair(*Local::lire(kCle))).size(), 3);
        }
        marquerPremiereLigne();
        Json suite = instantane(mouvements(5));
        suite["cfg"] = {{"logo", "L1"}};
        horsligne::interne::ecrireInstantane(kCle, suite, size_t(stockes));
        QCOMPARE(lignesStockees(), qsizetype(5));
        QVERIFY(texteStocke().find("\"mv\":5,") != std::string::npos);
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), json::encoder(suite));
        m_env->redemarrer();
        const QStringList lus = ids(enClair(*Local::lire(kCle)));
        QCOMPARE(lus.join(QLatin1Char(',')),
                 ajoutSeul ? QStringLiteral("marque,mv1,mv2,mv3,mv4") : QStringLiteral("mv0,mv1,mv2,mv3,mv4"));
        QCOMPARE(json::texte(Local::lire(kCle)->at("cfg"), "logo"), QStringLiteral("L1"));
    }

    // A write the store refused leaves memory ahead of the store: the next
    // write cannot trust the count and writes every row.
    void ecritureRefuseePuisAjout()
    {
        Local::ecrire(kCle, instantane(mouvements(2)));
        {
            PiegeEcriture piege(m_env->cheminPreferences(), kCle);
            Json autres = Json::array({Json{{"id", "x"}}, Json{{"id", "y"}}});
            QVERIFY_THROWS_EXCEPTION(ErreurStockage, Local::ecrire(kCle, instantane(autres)));
        }
        // Text and rows are one transaction: the refused write left both.
        QCOMPARE(lignesStockees(), qsizetype(2));
        QVERIFY(texteStocke().find("\"mv\":2,") != std::string::npos);
        // Memory holds x, y; the store still mv0, mv1. Appending to x, y
        // must not append to the stored rows.
        Json suite = instantane(Json::array({Json{{"id", "x"}}, Json{{"id", "y"}}, Json{{"id", "z"}}}));
        horsligne::interne::ecrireInstantane(kCle, suite, 2);
        m_env->redemarrer();
        QCOMPARE(ids(enClair(*Local::lire(kCle))).join(QLatin1Char(',')), QStringLiteral("x,y,z"));
    }

    // Rows that do not match the text's count, or a row that is not one
    // movement (a store damaged outside the application), make the snapshot
    // unreadable, so that a download replaces it, rather than a snapshot
    // missing movements or with movements shifted.
    void lignesManquantes_data()
    {
        QTest::addColumn<int>("mouvements");
        QTest::addColumn<QByteArray>("ligne"); // replaces a row (rank 1; near the end of a long list); empty: removed
        QTest::newRow("ligne retirée") << 3 << QByteArray();
        QTest::newRow("deux valeurs dans une ligne") << 3 << QByteArray(R"({"id":"a"},{"id":"b"})");
        QTest::newRow("ligne illisible") << 3 << QByteArray(R"({"id":)");
        QTest::newRow("ligne vide") << 3 << QByteArray(" ");
        // Past the first lot of rows read.
        QTest::newRow("deux valeurs, lots suivants") << 15000 << QByteArray(R"({"id":"a"},{"id":"b"})");
    }
    void lignesManquantes()
    {
        QFETCH(int, mouvements);
        QFETCH(QByteArray, ligne);
        Local::ecrire(kCle, instantane(::mouvements(mouvements)));
        Preferences::ChangementLignes c;
        const qint64 rang = mouvements > 3 ? mouvements - 2 : 1;
        if (ligne.isEmpty())
            c.retraits.append({kCle, rang});
        else
            c.ajouts.append({kCle, rang, QString(), ligne});
        Preferences::instance().ecrireLignes(c);
        m_env->redemarrer();
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, Local::lire(kCle));
    }

    // A store written by the earlier version: the movements inside the one
    // text. Read as it was; a refresh with a new movement moves it to rows
    // in one write; after a restart every movement is there, in order.
    void migration()
    {
        demarrerServeur();
        const Json ancien = instantane(mouvements(3));
        Preferences::instance().ecrireTexte(kCle, QString::fromStdString(json::encoder(ancien)));
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), json::encoder(ancien));
        QCOMPARE(lignesStockees(), qsizetype(0));

        Json serveur = mouvements(3);
        serveur.push_back(mouvementHorsligneInstantane(3));
        m_serveur->semer(QStringLiteral("mouvements"), serveur);
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(lignesStockees(), qsizetype(4));
        QVERIFY(texteStocke().find("\"mv\":4,") != std::string::npos);

        m_env->redemarrer();
        QCOMPARE(ids(enClair(*Local::lire(kCle))).join(QLatin1Char(',')), QStringLiteral("mv0,mv1,mv2,mv3"));
        QCOMPARE(json::encoder(json::liste(enClair(*Local::lire(kCle)), "mv")[0]), json::encoder(mouvementHorsligneInstantane(0)));
    }

    // A refresh with one new movement appends its row only; a team refresh
    // writes no movement at all. The cached movements are taken over by the
    // new snapshot, yet one held elsewhere (a page) keeps its own.
    void rafraichissementAjouteSeulement_data()
    {
        QTest::addColumn<bool>("tenu");
        QTest::newRow("personne ne tient la copie") << false;
        QTest::newRow("copie tenue") << true;
    }
    void rafraichissementAjouteSeulement()
    {
        QFETCH(bool, tenu);
        demarrerServeur();
        m_serveur->semer(QStringLiteral("mouvements"), mouvements(3));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(lignesStockees(), qsizetype(3));
        marquerPremiereLigne();
        const JsonPtr page = tenu ? Local::lire(kCle) : JsonPtr();
        attendre(Local::actualiserEquipe(QStringLiteral("o1")));
        QCOMPARE(ids(enClair(*Local::lire(kCle))).join(QLatin1Char(',')), QStringLiteral("mv0,mv1,mv2"));
        QCOMPARE(lignesStockees(), qsizetype(3));
        m_serveur->semer(QStringLiteral("mouvements"), mouvementHorsligneInstantane(3));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(lignesStockees(), qsizetype(4));
        if (tenu)
            QCOMPARE(ids(*page).join(QLatin1Char(',')), QStringLiteral("mv0,mv1,mv2"));
        QCOMPARE(ids(enClair(*Local::lire(kCle))).join(QLatin1Char(',')), QStringLiteral("mv0,mv1,mv2,mv3"));
        m_env->redemarrer();
        QCOMPARE(ids(enClair(*Local::lire(kCle))).join(QLatin1Char(',')), QStringLiteral("marque,mv1,mv2,mv3"));
    }

    // A refresh with no new movement tells a change of the rest of the
    // snapshot from the counts and the fingerprint of the stored text: any
    // difference that shows in the text is stored (even one that compares
    // equal as a value: key order, 5000 against 5000.0), and nothing new
    // writes nothing (a trap refuses every write of the key).
    void rafraichissementSansNouveauMouvement_data()
    {
        QTest::addColumn<QString>("changement");
        QTest::addColumn<QString>("present"); // in the stored text after the refresh
        QTest::addColumn<QString>("absent");
        QTest::newRow("rien de nouveau") << "rien" << "\"nom_complet\":\"Awa\"" << "";
        QTest::newRow("membre renommé") << "membre" << "\"nom_complet\":\"Awa Kabeya\"" << "\"nom_complet\":\"Awa\"";
        QTest::newRow("crédit ajouté") << "credit" << "\"id\":\"c2\"" << "";
        QTest::newRow("configuration changée") << "cfg" << "\"cfg\":{\"logo\":\"L9\"}" << "\"L0\"";
        QTest::newRow("ligne retirée") << "retrait" << "\"id\":\"f1\"" << "\"id\":\"f2\"";
        QTest::newRow("ordre des clés") << "ordre" << "\"cr\":[{\"cree_le\":" << "\"cr\":[{\"id\":";
        QTest::newRow("5000 contre 5000.0") << "decimal" << "\"montant\":5000.0" << "\"montant\":5000,";
        // A write refused by the store leaves memory ahead of it: the next
        // refresh, with nothing new against memory, still writes.
        QTest::newRow("écriture refusée puis rien de nouveau") << "refus" << "\"nom_complet\":\"Awa Kabeya\"" << "";
    }
    void rafraichissementSansNouveauMouvement()
    {
        QFETCH(QString, changement);
        QFETCH(QString, present);
        QFETCH(QString, absent);
        demarrerServeur();
        semerInstantaneServeur(Json{{"logo", "L0"}});
        m_serveur->semer(QStringLiteral("mouvements"), mouvements(3));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        const std::string avant = texteStocke();
        QVERIFY(avant.find("\"montant\":5000,") != std::string::npos);

        const auto credit = [](const char *id, Json montant) {
            return Json{{"id", id}, {"organisation_id", "o1"}, {"montant", std::move(montant)},
                        {"date_octroi", "2024-02-01"}, {"cree_le", "2024-02-01T08:00:00.000Z"}};
        };
        if (changement == QLatin1String("membre") || changement == QLatin1String("refus")) {
            m_serveur->vider(QStringLiteral("membres"));
            m_serveur->semer(QStringLiteral("membres"),
                             Json{{"id", "m1"}, {"organisation_id", "o1"}, {"numero", 1}, {"nom_complet", "Awa Kabeya"}});
        } else if (changement == QLatin1String("credit")) {
            Json c2 = credit("c2", 7000);
            c2["date_octroi"] = "2024-03-01";
            m_serveur->semer(QStringLiteral("credits"), c2);
        } else if (changement == QLatin1String("cfg")) {
            semerOrganisation(Json{{"logo", "L9"}});
        } else if (changement == QLatin1String("retrait")) {
            m_serveur->vider(QStringLiteral("fonds"));
            m_serveur->semer(QStringLiteral("fonds"), Json{{"id", "f1"}, {"organisation_id", "o1"}, {"nom", "Caisse A"}});
        } else if (changement == QLatin1String("ordre")) {
            Json inverse = Json::object();
            const Json c1 = credit("c1", 5000);
            for (auto it = c1.rbegin(); it != c1.rend(); ++it)
                inverse[it.key()] = it.value();
            m_serveur->vider(QStringLiteral("credits"));
            m_serveur->semer(QStringLiteral("credits"), inverse);
        } else if (changement == QLatin1String("decimal")) {
            m_serveur->vider(QStringLiteral("credits"));
            m_serveur->semer(QStringLiteral("credits"), credit("c1", 5000.0));
        }
        if (changement == QLatin1String("refus")) {
            PiegeEcriture piege(m_env->cheminPreferences(), kCle);
            QVERIFY_THROWS_EXCEPTION(ErreurStockage, attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1"))));
            QCOMPARE(texteStocke(), avant);
        }
        if (changement == QLatin1String("rien")) {
            PiegeEcriture piege(m_env->cheminPreferences(), kCle);
            attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        } else {
            attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        }

        const std::string apres = texteStocke();
        QCOMPARE(apres == avant, changement == QLatin1String("rien"));
        QVERIFY2(apres.find(u8(present)) != std::string::npos, apres.c_str());
        if (!absent.isEmpty())
            QVERIFY2(apres.find(u8(absent)) == std::string::npos, apres.c_str());
        QCOMPARE(lignesStockees(), qsizetype(3));
        // What memory holds is what the store gives back after a restart.
        const std::string enMemoire = json::encoder(enClair(*Local::lire(kCle)));
        m_env->redemarrer();
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), enMemoire);
        // And a refresh after the restart, with nothing new, writes nothing.
        PiegeEcriture piege(m_env->cheminPreferences(), kCle);
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(texteStocke(), apres);
    }

    // A long list is read page after page after the last row seen: every
    // row, once, in order; no read past the short last page.
    void longueListe()
    {
        demarrerServeur();
        m_serveur->semer(QStringLiteral("mouvements"), mouvements(3500));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        const QStringList lus = ids(enClair(*Local::lire(kCle)));
        QCOMPARE(lus.size(), 3500);
        for (int i = 0; i < 3500; ++i)
            QCOMPARE(lus[i], QStringLiteral("mv%1").arg(i));
        QCOMPARE(m_serveur->journal(QStringLiteral("/mouvements")).size(), 4);
        QCOMPARE(lignesStockees(), qsizetype(3500));
    }

    // A snapshot written by the earlier version (movements inside the text)
    // whose refresh brings no new movement is moved to rows all the same.
    void ancienneFormeSansNouveauMouvement()
    {
        demarrerServeur();
        m_serveur->semer(QStringLiteral("mouvements"), mouvements(3));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        Json ancien = enClair(*Local::lire(kCle));
        Local::oublierCle(kCle);
        Preferences::instance().retirer(kCle);
        Preferences::instance().ecrireTexte(kCle, QString::fromStdString(json::encoder(ancien)));
        QCOMPARE(lignesStockees(), qsizetype(0));
        m_env->redemarrer();
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), json::encoder(ancien));

        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(lignesStockees(), qsizetype(3));
        QVERIFY(texteStocke().find("\"mv\":3,") != std::string::npos);
        m_env->redemarrer();
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), json::encoder(ancien));
    }

    // Every way the copies go takes the rows with them.
    void effacement_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::newRow("autre compte") << "autre compte";
        QTest::newRow("organisation oubliée") << "oubli";
        QTest::newRow("tout effacer") << "tout";
    }
    void effacement()
    {
        QFETCH(QString, comment);
        demarrerServeur();
        m_serveur->semer(QStringLiteral("mouvements"), mouvements(3));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(lignesStockees(), qsizetype(3));
        if (comment == QLatin1String("autre compte")) {
            attendre(appli::db().deconnecter());
            attendre(appli::db().connecter(QStringLiteral("autre@exemple.org"), QStringLiteral("secret123")));
            attendre(horsligne::interne::verifierCompte());
        } else if (comment == QLatin1String("oubli")) {
            Local::oublierOrg(QStringLiteral("o1"));
        } else {
            attendre(Local::toutEffacer());
        }
        QVERIFY(!Preferences::instance().contient(kCle));
        QCOMPARE(lignesStockees(), qsizetype(0));
        QVERIFY(Local::lire(kCle)->is_null());
        // Written anew, the snapshot has only its own movements.
        Local::ecrire(kCle, instantane(mouvements(1)));
        m_env->redemarrer();
        QCOMPARE(ids(enClair(*Local::lire(kCle))).join(QLatin1Char(',')), QStringLiteral("mv0"));
    }

private:
    // The organisation's own row, with its settings.
    void semerOrganisation(const Json &config)
    {
        const QString moi = m_serveur->compte(QString::fromLatin1(kMoi))->id;
        m_serveur->vider(QStringLiteral("organisations"));
        m_serveur->semer(QStringLiteral("organisations"), Json{{"id", "o1"}, {"nom", "Org"}, {"proprietaire_id", u8(moi)},
                                                               {"supprimee_le", nullptr}, {"config", config}});
    }
    // A member, a loan of 5000 and two funds, with the settings given.
    void semerInstantaneServeur(const Json &config)
    {
        semerOrganisation(config);
        m_serveur->semer(QStringLiteral("membres"),
                         Json{{"id", "m1"}, {"organisation_id", "o1"}, {"numero", 1}, {"nom_complet", "Awa"}});
        m_serveur->semer(QStringLiteral("credits"),
                         Json{{"id", "c1"}, {"organisation_id", "o1"}, {"montant", 5000}, {"date_octroi", "2024-02-01"},
                              {"cree_le", "2024-02-01T08:00:00.000Z"}});
        m_serveur->semer(QStringLiteral("fonds"), Json::array({Json{{"id", "f1"}, {"organisation_id", "o1"}, {"nom", "Caisse A"}},
                                                               Json{{"id", "f2"}, {"organisation_id", "o1"}, {"nom", "Caisse B"}}}));
    }

    void demarrerServeur()
    {
        m_serveur = std::make_unique<ServeurTest>();
        const QString moi = m_serveur->creerCompte(QString::fromLatin1(kMoi), QStringLiteral("secret123"));
        m_serveur->creerCompte(QStringLiteral("autre@exemple.org"), QStringLiteral("secret123"));
        m_serveur->semer(QStringLiteral("organisations"),
                         Json{{"id", "o1"}, {"nom", "Org"}, {"proprietaire_id", u8(moi)}, {"supprimee_le", nullptr}});
        Backend::installer(std::make_unique<Backend>(m_serveur->reglages()));
        attendre(appli::db().connecter(QString::fromLatin1(kMoi), QStringLiteral("secret123")));
        attendre(Local::orgs());
    }

    std::unique_ptr<EnvironnementTest> m_env;
    std::unique_ptr<ServeurTest> m_serveur;
};

NUVRA_TEST_MAIN(TestInstantane)
#include "tst_horsligne_instantane.moc"
