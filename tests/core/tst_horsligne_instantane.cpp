// An organisation's snapshot as the store keeps it: its movements in checked
// chunks of a thousand, the rest as one text. Round trips give back exactly
// what was written; a refresh appends a chunk or rewrites the last one only;
// a damaged chunk makes the copy unreadable (and downloaded again), never
// wrong; a snapshot written by an earlier version (movements inside the
// text) is read as it was and moved to chunks by its next write; erasing
// the copies erases the chunks.
#include "base/lignes.h"
#include "base/erreurs.h"
#include "base/lignes_compactes.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "platform/db.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/piege_ecriture.h"
#include "support/principal.h"
#include "support/serveur_test.h"
#include "support/numerote.h"

#include <QtTest>

namespace {

const QString kCle = QStringLiteral("org_o1");

Json mouvementHorsligneInstantane(int i)
{
    char cree[32];
    std::snprintf(cree, sizeof cree, "2024-03-01T10:%02d:%02d.000Z", (i / 60) % 60, i % 60);
    return Json{{"id", numerote("mv", i)}, {"organisation_id", "o1"}, {"type", "epargne"}, {"montant", 1000 + i},
        {"details", {{"appareil", "Téléphone ABC123"}}}, {"cree_le", cree}};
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

std::uint64_t marqueCle()
{
    return compact::marqueDe("org_o1");
}

// The movements of one stored chunk as JSON rows; an empty list when the
// chunk is not sound.
Json lignesDuMorceau(const QByteArray &m, std::uint32_t index)
{
    const auto *d = reinterpret_cast<const compact::Octet *>(m.constData());
    compact::EnTeteMorceau e;
    if (m.size() < qsizetype(compact::kEnTeteMorceau) || !compact::lireEnTete(d, e) || e.taille() != quint64(m.size()))
        return Json::array();
    compact::Assembleur a({}, e.lignes, e.octets);
    std::memcpy(a.place(e.octets), d + compact::kEnTeteMorceau + 4 * e.lignes, e.octets);
    if (!a.ajouter(e, d + compact::kEnTeteMorceau, marqueCle(), index).isEmpty())
        return Json::array();
    const Json bloc = a.fin();
    Json r = Json::array();
    for (const Valeur v : Lignes(bloc))
        r.push_back(v.enJson());
    return r;
}

// A chunk of those rows, as the store keeps it.
QByteArray morceauDe(const Json &lignes, std::uint32_t index, std::uint64_t marque = marqueCle())
{
    const Json bloc = compact::enBloc(lignes);
    std::string s;
    compact::ecrireMorceau(compact::vueDe(bloc), 0, lignes.size(), marque, index, s);
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The movements the stored chunks say they hold.
qsizetype lignesStockees()
{
    qsizetype n = 0;
    for (const auto &l : Preferences::instance().lignes(kCle)) {
        compact::EnTeteMorceau e;
        if (l.valeur.size() >= qsizetype(compact::kEnTeteMorceau)
            && compact::lireEnTete(reinterpret_cast<const compact::Octet *>(l.valeur.constData()), e))
            n += e.lignes;
    }
    return n;
}

// What the stored text says in the place of n movements.
std::string annonce(int n)
{
    return numerote("\"mv\":{\"forme\":\"morceaux\",\"mouvements\":", n) + ",";
}

// Renames the first stored movement "mq0" behind Local's back (its chunk
// made again, sound, of the same size as the text says): a later write that
// rewrote that chunk would put "mv0" back.
void marquerPremiereLigne()
{
    const auto lignes = Preferences::instance().lignes(kCle);
    QVERIFY(!lignes.isEmpty());
    Json rangs = lignesDuMorceau(lignes[0].valeur, 0);
    QVERIFY(!rangs.empty());
    QCOMPARE(json::texte(rangs[0], "id"), QStringLiteral("mv0"));
    rangs[0]["id"] = "mq0";
    Preferences::ChangementLignes c;
    c.ajouts.append({kCle, 0, QString(), morceauDe(rangs, 0)});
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
        // The reads and refreshes the test started end against the server
        // before it goes: waited for, not for a time a loaded machine outruns.
        QVERIFY(attente::auRepos());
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
        Json nombres = Json::array({Json{{"id", "a"}, {"montant", 5000}}, Json{{"id", "b"}, {"montant", 5000.0}},
            Json{{"id", "c"}, {"montant", 0.1}, {"frais", -3}, {"taux", 1e-7}},
            Json{{"id", "d"}, {"montant", 18446744073709551615ull}}});
        QTest::newRow("décimaux et entiers") << instantane(nombres) << 4;
        Json imbrique = Json::array({Json{{"id", "a"},
            {"details", {{"z", 1}, {"a", {{"liste", {1, 2.5, "trois", nullptr, true}}}}}}, {"zinconnue", "é\"\\\n"}}});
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
            // The text says what the chunks hold, not the movements.
            QVERIFY(texteStocke().find(annonce(lignes)) != std::string::npos);
            QCOMPARE(Preferences::instance().lignes(kCle).size(), qsizetype((lignes + 999) / 1000));
            QVERIFY(texteStocke().find("\"montant\"") == std::string::npos);
        }
        m_env->redemarrer();
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), json::encoder(valeur));
    }

    // A snapshot whose first movements are stored adds only the others: the
    // full chunks stay as they are, the last one is written again with the
    // new movements; any doubt about what the store holds writes them all.
    void ajoutSeul_data()
    {
        QTest::addColumn<bool>("relu"); // read back (as after a restart) before the write
        QTest::addColumn<int>("stockes"); // movements the caller says are stored
        QTest::addColumn<bool>("ajoutSeul"); // chunk 0 untouched
        QTest::newRow("ajout après écriture") << false << 1003 << true;
        QTest::newRow("ajout après relecture") << true << 1003 << true;
        QTest::newRow("réécriture complète") << false << 0 << false;
        QTest::newRow("nombre stocké faux") << false << 1002 << false;
    }
    void ajoutSeul()
    {
        QFETCH(bool, relu);
        QFETCH(int, stockes);
        QFETCH(bool, ajoutSeul);
        Local::ecrire(kCle, instantane(mouvements(1003)));
        if (relu) {
            m_env->redemarrer();
            QCOMPARE(ids(enClair(*Local::lire(kCle))).size(), 1003);
        }
        marquerPremiereLigne();
        Json suite = instantane(mouvements(2005));
        suite["cfg"] = {{"logo", "L1"}};
        horsligne::interne::ecrireInstantane(kCle, suite, size_t(stockes));
        QCOMPARE(lignesStockees(), qsizetype(2005));
        QCOMPARE(Preferences::instance().lignes(kCle).size(), qsizetype(3));
        QVERIFY(texteStocke().find(annonce(2005)) != std::string::npos);
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), json::encoder(suite));
        m_env->redemarrer();
        const QStringList lus = ids(enClair(*Local::lire(kCle)));
        QCOMPARE(lus.size(), 2005);
        QCOMPARE(lus[0], ajoutSeul ? QStringLiteral("mq0") : QStringLiteral("mv0"));
        QCOMPARE(lus.mid(1).join(QLatin1Char(',')), ids(suite).mid(1).join(QLatin1Char(',')));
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
        QVERIFY(texteStocke().find(annonce(2)) != std::string::npos);
        // Memory holds x, y; the store still mv0, mv1. Appending to x, y
        // must not append to the stored chunk.
        Json suite = instantane(Json::array({Json{{"id", "x"}}, Json{{"id", "y"}}, Json{{"id", "z"}}}));
        horsligne::interne::ecrireInstantane(kCle, suite, 2);
        m_env->redemarrer();
        QCOMPARE(ids(enClair(*Local::lire(kCle))).join(QLatin1Char(',')), QStringLiteral("x,y,z"));
    }

    // A chunk damaged outside the application (or one that does not belong
    // there) makes the snapshot unreadable, with a sentence saying so,
    // rather than a snapshot missing movements, with movements shifted, or
    // a crash; checked before anything of it is used.
    void morceauAbime_data()
    {
        QTest::addColumn<QString>("abime");
        QTest::addColumn<int>("morceau"); // the chunk damaged, of three
        QTest::newRow("morceau retiré") << "retire" << 1;
        QTest::newRow("morceau tronqué") << "tronque" << 2;
        QTest::newRow("longueur annoncée fausse") << "longueur" << 0;
        QTest::newRow("nombre de lignes faux") << "lignes" << 1;
        QTest::newRow("version inconnue") << "version" << 2;
        QTest::newRow("somme de contrôle fausse") << "somme" << 1;
        QTest::newRow("décalage hors du morceau") << "decalage" << 0;
        QTest::newRow("morceau d'une autre organisation") << "autre" << 1;
        QTest::newRow("morceaux intervertis") << "inverse" << 0;
        QTest::newRow("ligne de l'ancienne forme") << "ancienne" << 2;
        QTest::newRow("texte qui annonce trop de mouvements") << "texte" << 0;
        // Sound checksum over a row whose inner lengths lie: the readers
        // would walk out of the buffer.
        QTest::newRow("ligne aux longueurs fausses, somme juste") << "interne" << 1;
    }
    void morceauAbime()
    {
        QFETCH(QString, abime);
        QFETCH(int, morceau);
        Local::ecrire(kCle, instantane(mouvements(2500)));
        const auto lignes = Preferences::instance().lignes(kCle);
        QCOMPARE(lignes.size(), qsizetype(3));
        QByteArray m = lignes[morceau].valeur;
        const auto ecrire32 = [&m](int ou, quint32 v) { std::memcpy(m.data() + ou, &v, 4); };
        const auto lire32 = [&m](int ou) {
            quint32 v;
            std::memcpy(&v, m.constData() + ou, 4);
            return v;
        };
        Preferences::ChangementLignes c;
        if (abime == QLatin1String("retire"))
            c.retraits.append({kCle, morceau});
        else if (abime == QLatin1String("tronque"))
            m.chop(7);
        else if (abime == QLatin1String("longueur"))
            ecrire32(24, lire32(24) + 4);
        else if (abime == QLatin1String("lignes"))
            ecrire32(20, lire32(20) - 1);
        else if (abime == QLatin1String("version"))
            ecrire32(4, 2);
        else if (abime == QLatin1String("somme"))
            m[m.size() - 10] = char(m[m.size() - 10] ^ 0x20);
        else if (abime == QLatin1String("decalage"))
            ecrire32(40 + 4 * 5, 0x7fffffff);
        else if (abime == QLatin1String("autre"))
            m = morceauDe(lignesDuMorceau(m, quint32(morceau)), quint32(morceau), compact::marqueDe("org_o2"));
        else if (abime == QLatin1String("inverse")) {
            c.ajouts.append({kCle, 1, QString(), m});
            m = lignes[1].valeur;
        } else if (abime == QLatin1String("ancienne"))
            m = QByteArray(R"({"id":"mv2000"})");
        else if (abime == QLatin1String("interne")) {
            // The first row's first text made to claim 100 bytes, then the
            // checksum made right again.
            Json rangs = lignesDuMorceau(m, quint32(morceau));
            m = morceauDe(rangs, quint32(morceau));
            const int premiereLigne = 40 + 4 * int(rangs.size());
            // A map: tag, 4 bytes of size, its count, then a key's length
            // and bytes, then the value's tag and its length.
            const int cle = premiereLigne + 6;
            const int valeur = cle + 1 + int(quint8(m[cle]));
            QCOMPARE(int(quint8(m[valeur])), int(compact::kTexte));
            m[valeur + 1] = char(100);
            compact::EnTeteMorceau e;
            compact::lireEnTete(reinterpret_cast<const compact::Octet *>(m.constData()), e);
            const auto *d = reinterpret_cast<const compact::Octet *>(m.constData()) + 40;
            const quint64 s = compact::somme(d + 4 * e.lignes, e.octets, compact::somme(d, 4 * e.lignes, e.index));
            std::memcpy(m.data() + 28, &s, 8);
        }
        if (abime == QLatin1String("texte")) {
            std::string t = texteStocke();
            const std::string a = annonce(2500), b = annonce(2501);
            t.replace(t.find(a), a.size(), b);
            Preferences::instance().ecrireTexte(kCle, QString::fromStdString(t));
        } else if (abime != QLatin1String("retire"))
            c.ajouts.append({kCle, morceau, QString(), m});
        Preferences::instance().ecrireLignes(c);
        m_env->redemarrer();
        try {
            Local::lire(kCle);
            QFAIL("copie abîmée lue sans erreur");
        } catch (const ErreurDecodage &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("La copie locale de cette organisation est abîmée")),
                qPrintable(e.message()));
        }
    }

    // A damaged copy is downloaded again whole when the organisation is
    // opened: every movement comes back, and the store is sound again.
    void morceauAbimeTelechargeANouveau()
    {
        demarrerServeur();
        m_serveur->semer(QStringLiteral("mouvements"), mouvements(1500));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        auto lignes = Preferences::instance().lignes(kCle);
        QCOMPARE(lignes.size(), qsizetype(2));
        QByteArray m = lignes[1].valeur;
        m[m.size() - 3] = char(m[m.size() - 3] ^ 1);
        Preferences::ChangementLignes c;
        c.ajouts.append({kCle, 1, QString(), m});
        Preferences::instance().ecrireLignes(c);
        m_env->redemarrer();
        const Json b = attendre(Local::orgDonnees(QStringLiteral("o1")));
        QCOMPARE(json::liste(b, "mv").size(), size_t(1500));
        m_env->redemarrer();
        QCOMPARE(ids(enClair(*Local::lire(kCle))).size(), 1500);
        QCOMPARE(ids(enClair(*Local::lire(kCle))).last(), QStringLiteral("mv1499"));
    }

    // A store written by the earlier version: the movements inside the one
    // text. Read as it was; a refresh with a new movement moves it to rows
    // in one write; after a restart every movement is there, in order.
    void migration()
    {
        demarrerServeur();
        const Json ancien = instantane(mouvements(3));
        m_env->versionPrecedente();
        Preferences::instance().ecrireTexte(kCle, QString::fromStdString(json::encoder(ancien)));
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), json::encoder(ancien));
        QCOMPARE(lignesStockees(), qsizetype(0));

        Json serveur = mouvements(3);
        serveur.push_back(mouvementHorsligneInstantane(3));
        m_serveur->semer(QStringLiteral("mouvements"), serveur);
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(lignesStockees(), qsizetype(4));
        QVERIFY(texteStocke().find(annonce(4)) != std::string::npos);

        m_env->redemarrer();
        QCOMPARE(ids(enClair(*Local::lire(kCle))).join(QLatin1Char(',')), QStringLiteral("mv0,mv1,mv2,mv3"));
        QCOMPARE(json::encoder(json::liste(enClair(*Local::lire(kCle)), "mv")[0]),
            json::encoder(mouvementHorsligneInstantane(0)));
    }

    // A refresh with one new movement rewrites the last chunk only; a team
    // refresh writes no movement at all. The cached movements are taken
    // over by the new snapshot, yet one held elsewhere (a page) keeps its own.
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
        m_serveur->semer(QStringLiteral("mouvements"), mouvements(1003));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(lignesStockees(), qsizetype(1003));
        marquerPremiereLigne();
        const JsonPtr page = tenu ? Local::lire(kCle) : JsonPtr();
        attendre(Local::actualiserEquipe(QStringLiteral("o1")));
        QCOMPARE(ids(enClair(*Local::lire(kCle))).first(), QStringLiteral("mv0"));
        QCOMPARE(lignesStockees(), qsizetype(1003));
        m_serveur->semer(QStringLiteral("mouvements"), mouvementHorsligneInstantane(1003));
        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(lignesStockees(), qsizetype(1004));
        if (tenu)
            QCOMPARE(ids(*page).size(), 1003);
        QCOMPARE(ids(enClair(*Local::lire(kCle))).last(), QStringLiteral("mv1003"));
        m_env->redemarrer();
        const QStringList lus = ids(enClair(*Local::lire(kCle)));
        QCOMPARE(lus.size(), 1004);
        QCOMPARE(lus.first(), QStringLiteral("mq0"));
        QCOMPARE(lus[1002], QStringLiteral("mv1002"));
        QCOMPARE(lus.last(), QStringLiteral("mv1003"));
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
        QTest::newRow("rien de nouveau") << "rien"
                                         << "\"nom_complet\":\"Awa\""
                                         << "";
        QTest::newRow("membre renommé") << "membre"
                                        << "\"nom_complet\":\"Awa Kabeya\""
                                        << "\"nom_complet\":\"Awa\"";
        QTest::newRow("crédit ajouté") << "credit"
                                       << "\"id\":\"c2\""
                                       << "";
        QTest::newRow("configuration changée") << "cfg"
                                               << "\"cfg\":{\"logo\":\"L9\"}"
                                               << "\"L0\"";
        QTest::newRow("ligne retirée") << "retrait"
                                       << "\"id\":\"f1\""
                                       << "\"id\":\"f2\"";
        QTest::newRow("ordre des clés") << "ordre"
                                        << "\"cr\":[{\"cree_le\":"
                                        << "\"cr\":[{\"id\":";
        QTest::newRow("5000 contre 5000.0") << "decimal"
                                            << "\"montant\":5000.0"
                                            << "\"montant\":5000,";
        // A write refused by the store leaves memory ahead of it: the next
        // refresh, with nothing new against memory, still writes.
        QTest::newRow("écriture refusée puis rien de nouveau") << "refus"
                                                               << "\"nom_complet\":\"Awa Kabeya\""
                                                               << "";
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
            m_serveur->semer(
                QStringLiteral("fonds"), Json{{"id", "f1"}, {"organisation_id", "o1"}, {"nom", "Caisse A"}});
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
            QVERIFY_THROWS_EXCEPTION(
                ErreurStockage, attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1"))));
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
        m_env->versionPrecedente();
        Preferences::instance().ecrireTexte(kCle, QString::fromStdString(json::encoder(ancien)));
        QCOMPARE(lignesStockees(), qsizetype(0));
        m_env->redemarrer();
        QCOMPARE(json::encoder(enClair(*Local::lire(kCle))), json::encoder(ancien));

        attendre(horsligne::interne::telechargerOrg(QStringLiteral("o1")));
        QCOMPARE(lignesStockees(), qsizetype(3));
        QVERIFY(texteStocke().find(annonce(3)) != std::string::npos);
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
        m_serveur->semer(QStringLiteral("organisations"),
            Json{{"id", "o1"}, {"nom", "Org"}, {"proprietaire_id", u8(moi)}, {"supprimee_le", nullptr},
                {"config", config}});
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
        m_serveur->semer(QStringLiteral("fonds"),
            Json::array({Json{{"id", "f1"}, {"organisation_id", "o1"}, {"nom", "Caisse A"}},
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
