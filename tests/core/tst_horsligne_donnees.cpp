// The organisation data bundle: queued operations laid over the snapshot,
// provisional numbers, cancellations, savings totals and the configuration.
#include "base/erreurs.h"
#include "base/lignes.h"
#include "core/donnees_org.h"
#include "core/horsligne.h"
#include "core/horsligne_etat.h"
#include "core/horsligne_interne.h"
#include "platform/preferences.h"
#include "support/attente.h"
#include "support/environnement.h"

#include <QtTest>

namespace {

// Builds one movement row. `details` is left out altogether when none are given, so a plain row
// has no null key. The row has no date either, which lets the tests see where the assembled one
// takes it from. The default member m1 is the one whose totals are checked.
Json mv(const char *id, const char *type, double montant, Json details = Json(), const char *membre = "m1")
{
    Json l = {{"id", id}, {"type", type}, {"montant", montant}, {"membre_id", membre}};
    if (!details.is_null())
        l["details"] = std::move(details);
    return l;
}

// Keeps the order and any repeats, so comparing its result checks at once which rows are there,
// how they are sorted and that none came twice.
QStringList idsDe(const Json &lignes)
{
    QStringList r;
    for (const Json &l : lignes)
        r << json::texte(l, "id");
    return r;
}

} // namespace

// The tests reach the bundle by two ways: `assembler` on a snapshot written by hand, or `Local` on
// a copy stored under org_o1. Either way the queued and sent operations are read from the store,
// so they must be written before the bundle is asked for.
class TestDonnees : public QObject
{
    Q_OBJECT
private slots:
    // A new environment for each test and each data row: a queue or a copy left by one would
    // otherwise be laid into the next one's bundle.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    void numerosProvisoires()
    {
        // Members are given out of order, and with a gap at 2, so that the sort and the numbering
        // can both be told from the input's own order and size.
        const Json snap = {{"m", Json::array({{{"id", "m3"}, {"numero", 3}}, {{"id", "m1"}, {"numero", 1}}})},
            {"reun", Json::array()}};
        // An operation already sent but not yet in the snapshot still counts: it is laid before
        // the queue, so its member is numbered ahead of the queued ones.
        Local::ecrire(QStringLiteral("envoyes"),
            Json::array({{{"type", "membre"}, {"org", "o1"}, {"membre", {{"id", "a"}, {"nom_complet", "A"}}}}}));
        // The update aims at member a, which exists only through the sent operation above, so it
        // works only if operations are laid in order. The o2 member must not appear, nor use up a
        // number.
        Local::ecrire(QStringLiteral("file"),
            Json::array({{{"type", "membre"}, {"org", "o1"}, {"membre", {{"id", "b"}}}},
                {{"type", "membre_maj"}, {"org", "o1"}, {"id", "a"}, {"champs", {{"nom_complet", "A2"}}}},
                {{"type", "membre"}, {"org", "o2"}, {"membre", {{"id", "z"}}}},
                {{"type", "reunion"}, {"org", "o1"}, {"reunion", {{"id", "r1"}, {"date_reunion", "2024-05-02"}}},
                    {"presences", Json::array({{{"reunion_id", "r1"}, {"membre_id", "a"}}})},
                    {"mouvements", Json::array({mv("v1", "epargne", 100, Json(), "a")})}}}));
        const Json b = horsligne::interne::assembler(QStringLiteral("o1"), snap);
        QCOMPARE(idsDe(b["m"]), (QStringList{"m1", "m3", "a", "b"}));
        // Numbers go on from the highest one, not from the count: with 1 and 3 taken, a gets 4 and
        // b gets 5, where counting two members would have given 3, already in use.
        QCOMPARE(b["m"][2]["numero"], Json(4));
        QCOMPARE(b["m"][3]["numero"], Json(5));
        QCOMPARE(b["m"][2]["en_attente"], Json(true));
        // A row of the snapshot has no such key at all, rather than one set to false.
        QVERIFY(!b["m"][0].contains("en_attente"));
        QCOMPARE(json::texte(b["m"][2], "nom_complet"), QStringLiteral("A2"));
        // With no meeting in the snapshot the numbering starts at 1.
        QCOMPARE(b["reun"][0]["numero"], Json(1));
        // Movement v1 was queued without a date and takes its meeting's.
        QCOMPARE(json::texte(b["mvTous"][0], "date_mouvement"), QStringLiteral("2024-05-02"));
        QCOMPARE(b["pres"].size(), size_t(1));
        QStringList cles;
        for (auto it = b.begin(); it != b.end(); ++it)
            cles << qs(it.key());
        // The order of the keys is checked too, not just their presence; it is not alphabetical,
        // so it depends on `Json` keeping the order of insertion.
        QCOMPARE(cles.join(QLatin1Char(',')),
            QStringLiteral(
                "m,mv,mvTous,annulees,cr,crAttente,ecr,clot,tot,cfg,mods,fonds,caisses,cpt,reun,pres,rec,noms,equipe,roles"));
        // The snapshot has no mods, so the bundle fills in a default list of seven. A list that is
        // stored but empty is kept empty, as operationsSurLaCopie checks.
        QCOMPARE(b["mods"].size(), size_t(7));
    }

    void annulations_data()
    {
        QTest::addColumn<bool>("automatique");
        QTest::addColumn<QString>("decision");
        QTest::addColumn<bool>("annule");
        QTest::newRow("auto") << true << "" << true;
        QTest::newRow("en attente") << false << "" << false;
        QTest::newRow("validée") << false << "valide" << true;
        QTest::newRow("refusée") << false << "refuse" << false;
        // A refusal wins over the automatic flag, so looking at `auto` alone would cancel too
        // much.
        QTest::newRow("auto mais refusée") << true << "refuse" << false;
    }
    // Row x1 asks to cancel e2. It takes effect when it is automatic or validated, and not when it
    // was refused; while it waits, e2 still counts.
    void annulations()
    {
        QFETCH(bool, automatique);
        QFETCH(QString, decision);
        QFETCH(bool, annule);
        Json details = {{"annule", "e2"}};
        if (automatique)
            details["auto"] = true;
        Json mvs = Json::array({mv("e1", "epargne", 5000), mv("e2", "epargne", 2000), mv("r1", "retrait", 1500),
            mv("x1", "annulation", 2000, details)});
        // The decision is the key and the cancellation's id the value, as in {"valide": "x1"}: it
        // names x1, not the movement e2 that x1 cancels.
        if (!decision.isEmpty())
            mvs.push_back(mv("d1", "validation", 0, Json{{u8(decision), "x1"}}));
        const Json b = horsligne::interne::assembler(QStringLiteral("o1"), Json{{"mv", mvs}});
        // The cancellation and validation rows are left out of mv whether or not they take effect;
        // mvTous keeps every row, the cancelled one included.
        QCOMPARE(idsDe(b["mv"]), annule ? (QStringList{"e1", "r1"}) : (QStringList{"e1", "e2", "r1"}));
        QCOMPARE(b["mvTous"].size(), mvs.size());
        QCOMPARE(b["annulees"], annule ? Json::array({"e2"}) : Json::array());
        // Savings less withdrawals: 5000 + 2000 - 1500 = 5500 while e2 counts, and 5000 - 1500 =
        // 3500 once it is cancelled.
        QCOMPARE(b["tot"]["m1"].get<double>(), annule ? 3500.0 : 5500.0);
        // The same snapshot as read from the store (its movements in a block
        // of rows) gives the same bundle, byte for byte.
        const Json c = horsligne::interne::assembler(QStringLiteral("o1"), Json{{"mv", compact::enBloc(mvs)}});
        QCOMPARE(json::encoder(c), json::encoder(b));
    }

    void operationsSurLaCopie()
    {
        // Each part of the snapshot meets an operation that touches it: a movement it already has,
        // a loan paid off, a receipt sent, a configuration replaced twice.
        const Json snap = {{"mv", Json::array({mv("a", "epargne", 10)})},
            {"cr", Json::array({{{"id", "c1"}, {"statut", "actif"}}, {{"id", "c2"}, {"statut", "a_valider"}}})},
            {"rec", Json::array({{{"id", "q1"}, {"titre", "Reçu"}, {"envoye_le", nullptr}}})}, {"cfg", {{"v", 1}}},
            {"mods", Json::array()}};
        // Movement a is both in the snapshot and in the sent list, as happens when the copy was
        // downloaded after the sending; it must come out once.
        Local::ecrire(QStringLiteral("envoyes"),
            Json::array({{{"type", "mouvements"}, {"org", "o1"}, {"mouvements", Json::array({mv("a", "epargne", 10)})}},
                {{"type", "org_config"}, {"org", "o1"}, {"cfg", {{"v", 2}}}}}));
        // The queue is laid after the sent list, so its configuration (3) replaces the sent one
        // (2), which had replaced the snapshot's (1).
        Local::ecrire(QStringLiteral("file"),
            Json::array({{{"type", "remboursement"}, {"org", "o1"}, {"credit_id", "c1"}, {"solde", true},
                             {"mouvements", Json::array({mv("rb", "remboursement", 10)})}},
                {{"type", "org_config"}, {"org", "o1"}, {"cfg", {{"v", 3}}}},
                {{"type", "recu"}, {"org", "o1"},
                    {"recu",
                        {{"id", "q1"}, {"titre", "autre"}, {"envoye_le", "2024-05-10T11:00:00"}, {"canal", "SMS"}}}},
                {{"type", "comptage"}, {"org", "o1"}, {"cree_local", "2024-05-10T09:00:00"},
                    {"comptage", {{"id", "k1"}}}}}));
        const Json b = horsligne::interne::assembler(QStringLiteral("o1"), snap);
        QCOMPARE(idsDe(b["mvTous"]), (QStringList{"a", "rb"}));
        // The repayment's `solde` flag is what closes the loan: c1 goes from actif to solde though
        // no operation gives its status.
        QCOMPARE(json::texte(b["cr"][0], "statut"), QStringLiteral("solde"));
        QCOMPARE(idsDe(b["crAttente"]), QStringList{"c2"});
        QCOMPARE(b["cfg"], (Json{{"v", 3}}));
        QCOMPARE(b["mods"], Json::array());
        // For a receipt the snapshot already has, only the sending time and the channel are taken
        // from the operation; the title stays the stored one. The whole row is compared, so an
        // added key would fail here.
        QCOMPARE(b["rec"][0],
            (Json{{"id", "q1"}, {"titre", "Reçu"}, {"envoye_le", "2024-05-10T11:00:00"}, {"canal", "SMS"}}));
        // The count has no creation time of its own and gets the local time of its operation.
        QCOMPARE(json::texte(b["cpt"][0], "cree_le"), QStringLiteral("2024-05-10T09:00:00"));
    }

    // The bundle's movements are the snapshot's own rows, not copies; read
    // through DonneesOrg they are what the bundle as one map holds. A
    // queued movement the snapshot already has is laid over once only, and
    // a movement list holding anything but maps is refused.
    void mouvementsPartages()
    {
        const auto snap = std::make_shared<const Json>(Json{{"m", Json::array({{{"id", "m1"}, {"numero", 1}}})},
            {"mv",
                Json::array({mv("a", "epargne", 100), mv("b", "retrait", 30),
                    mv("x", "annulation", 0, Json{{"annule", "b"}, {"auto", true}})})}});
        // Two kinds of repeat: b is already in the snapshot, and c comes twice within one
        // operation, with different amounts to tell which one is kept.
        Local::ecrire(QStringLiteral("file"),
            Json::array({{{"type", "mouvements"}, {"org", "o1"}, {"cree_local", "2024-05-10T09:00:00"},
                {"mouvements", Json::array({mv("b", "retrait", 30), mv("c", "epargne", 5), mv("c", "epargne", 7)})}}}));
        const auto b = horsligne::interne::assembler(QStringLiteral("o1"), snap);
        // Addresses are compared, not contents: an equal copy of the row would fail.
        QCOMPARE(b->tousMouvements()[0].json(), &(*snap)["mv"][0]);
        QCOMPARE(b->mouvements()[0].json(), &(*snap)["mv"][0]);
        QCOMPARE(idsDe(b->tousMouvements().copie()), (QStringList{"a", "b", "x", "c"}));
        // Movement b is cancelled by x, and x is itself no money movement, so only a and the
        // queued c are left.
        QCOMPARE(idsDe(b->mouvements().copie()), (QStringList{"a", "c"}));
        // The first c wins: 5, not 7.
        QCOMPARE(b->mouvements()[1].enJson()["montant"], Json(5.0));

        const Json org = {{"id", "o1"}};
        const DonneesOrg vues(b, org), carte(b->materialiser(), org);
        QCOMPARE(vues.mouvements().copie(), carte.mouvements().copie());
        QCOMPARE(vues.tousMouvements().copie(), carte.tousMouvements().copie());
        QCOMPARE(vues.totaux(), carte.totaux());
        // 100 from a and 5 from the queued c; the withdrawal b is cancelled and takes nothing off.
        QCOMPARE(vues.epargneDe(QStringLiteral("m1")), 105.0);
        QCOMPARE(vues.bundle(), carte.bundle());
        QCOMPARE(&vues.bundle(), &vues.bundle()); // made once

        const auto mauvaise = std::make_shared<const Json>(Json{{"mv", Json::array({mv("a", "epargne", 1), 5})}});
        // The refusal comes while the bundle is built, before any row is read through it.
        QVERIFY_THROWS_EXCEPTION(ErreurDecodage, horsligne::interne::assembler(QStringLiteral("o1"), mauvaise));
    }

    void telechargeQuandAbsente()
    {
        // Without a stored copy and without a backend, the download's failure
        // reaches the page.
        QVERIFY(attente::echec(Local::orgDonnees(QStringLiteral("o1"))) != nullptr);
        // The same call now succeeds, still with no backend: the stored copy is enough.
        Local::ecrire(QStringLiteral("org_o1"), Json{{"m", Json::array()}});
        Local::marquer(QStringLiteral("org_o1"));
        QCOMPARE(attendre(Local::orgDonnees(QStringLiteral("o1")))["m"], Json::array());
    }

    // The bundle as it will stand once more operations are queued, behind
    // the pending ones; nothing is queued.
    void avecOperationsEnPlus()
    {
        Local::ecrire(QStringLiteral("org_o1"),
            Json{
                {"mv", Json::array({mv("a", "epargne", 10)})}, {"reun", Json::array({{{"id", "r4"}, {"numero", 4}}})}});
        Local::marquer(QStringLiteral("org_o1"));
        Local::ecrire(QStringLiteral("file"),
            Json::array({{{"type", "mouvements"}, {"org", "o1"}, {"cree_local", "2024-05-10T09:00:00"},
                {"mouvements", Json::array({mv("b", "epargne", 20)})}}}));
        // The meeting carries its own attendance and movement, so one extra operation must reach
        // three parts of the bundle.
        const Json plus = Json::array(
            {{{"type", "reunion"}, {"org", "o1"}, {"reunion", {{"id", "r5"}, {"date_reunion", "2024-05-10"}}},
                {"presences", Json::array({{{"reunion_id", "r5"}, {"membre_id", "m1"}}})},
                {"mouvements", Json::array({mv("c", "epargne", 5)})}}});
        const auto b = attendre(Local::orgDonneesAvec(QStringLiteral("o1"), plus));
        QCOMPARE(idsDe(b->tousMouvements().copie()), (QStringList{"a", "b", "c"}));
        QCOMPARE(json::texte(b->tousMouvements()[2].enJson(), "date_mouvement"), QStringLiteral("2024-05-10"));
        QCOMPARE(idsDe(b->carte()["reun"]), (QStringList{"r4", "r5"}));
        // Follows the stored meeting number 4.
        QCOMPARE(b->carte()["reun"][1]["numero"], Json(5));
        QCOMPARE(b->carte()["pres"].size(), size_t(1));
        QCOMPARE(Local::file().size(), size_t(1));
        // An ordinary read afterwards does not show c: the extra operations stay in the bundle
        // made for them.
        QCOMPARE(idsDe(attendre(Local::orgDonnees(QStringLiteral("o1")))["mvTous"]), (QStringList{"a", "b"}));
    }

    // A stored copy that cannot be read is downloaded again like a missing
    // one; offline, the failure says the copy is damaged (a missing copy
    // still says there is no connection).
    void copieIllisible_data()
    {
        QTest::addColumn<QString>("stocke"); // the stored text; empty: nothing stored
        QTest::addColumn<QString>("phrase");
        const QString illisible = QStringLiteral(
            "La copie locale de cette organisation est illisible. Actualise l'organisation avec une connexion, puis réessaie.");
        QTest::newRow("texte coupé") << R"({"m":[{"id":"m1"},)" << illisible;
        // This text and the next are valid JSON of the wrong shape, so parsing alone would let
        // them through.
        QTest::newRow("lignes des mouvements perdues") << R"({"m":[],"mv":3})" << illisible;
        QTest::newRow("pas une carte") << "[1,2]" << illisible;
        QTest::newRow("absente")
            << QString()
            << QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.");
    }
    void copieIllisible()
    {
        QFETCH(QString, stocke);
        QFETCH(QString, phrase);
        // Written as raw text, since `Local::ecrire` takes a `Json` value and could not store a
        // cut one.
        if (!stocke.isEmpty())
            Preferences::instance().ecrireTexte(QStringLiteral("org_o1"), stocke);
        // Must come before the read: the damaged copy leads to a download, and it is that
        // download's failure whose sentence is checked.
        Local::marquerHorsLigne();
        const std::exception_ptr e = attente::echec(Local::orgDonnees(QStringLiteral("o1")));
        QVERIFY(e);
        QCOMPARE(horsligne::lisible(e), phrase);
        // The shared form of the call must fail as well, not hand out a bundle built from a
        // damaged copy.
        QVERIFY(attente::echec(Local::orgDonneesPartagees(QStringLiteral("o1"))));
        // Nothing was written over it.
        QCOMPARE(Preferences::instance().texte(QStringLiteral("org_o1")).value_or(QString()), stocke);
    }

    // A bundle still held is given again only while nothing it was built
    // from changed; whatever is given is what a fresh build gives.
    void partage_data()
    {
        QTest::addColumn<QString>("changement");
        QTest::addColumn<bool>("partage");
        QTest::newRow("rien") << "rien" << true;
        QTest::newRow("opération d'une autre organisation") << "autre org" << true;
        QTest::newRow("opération de l'organisation") << "op" << false;
        QTest::newRow("file réécrite") << "file" << false;
        QTest::newRow("copie réécrite") << "copie" << false;
        // Here nothing changes between the two reads, yet the bundle must be built again: an
        // operation without `cree_local` is enough to prevent sharing.
        QTest::newRow("opération sans heure locale") << "sans heure" << false;
    }
    void partage()
    {
        QFETCH(QString, changement);
        QFETCH(bool, partage);
        Local::ecrire(QStringLiteral("org_o1"), Json{{"mv", Json::array({mv("a", "epargne", 10)})}});
        Local::marquer(QStringLiteral("org_o1"));
        Json file = Json::array({{{"type", "mouvements"}, {"org", "o1"}, {"cree_local", "2024-05-10T09:00:00"},
            {"mouvements", Json::array({mv("b", "epargne", 20)})}}});
        if (changement == QLatin1String("sans heure"))
            file.push_back({{"type", "comptage"}, {"org", "o1"}, {"comptage", {{"id", "k1"}}}});
        Local::ecrire(QStringLiteral("file"), file);
        // Held until the end of the test, so that a second read has a live bundle it could give
        // again.
        const auto avant = attendre(Local::orgDonneesPartagees(QStringLiteral("o1")));

        // Appends one row through a `Lot`, which names the operation's organisation, whereas
        // `Local::ecrire` replaces the whole list; the two are expected to differ in what they
        // invalidate.
        const auto ajouter = [](const char *org, const char *id) {
            horsligne::listes::Lot lot;
            lot.ajouter(QStringLiteral("file"),
                Json{{"type", "mouvements"}, {"org", org}, {"cree_local", "2024-05-10T10:00:00"},
                    {"mouvements", Json::array({mv(id, "epargne", 5)})}});
            lot.appliquer();
        };
        if (changement == QLatin1String("autre org"))
            ajouter("o2", "z");
        else if (changement == QLatin1String("op"))
            ajouter("o1", "c");
        else if (changement == QLatin1String("file"))
            Local::ecrire(QStringLiteral("file"), Local::file());
        else if (changement == QLatin1String("copie"))
            Local::ecrire(
                QStringLiteral("org_o1"), Json{{"mv", Json::array({mv("a", "epargne", 10), mv("d", "retrait", 1)})}});

        const auto apres = attendre(Local::orgDonneesPartagees(QStringLiteral("o1")));
        // Compares the pointers, so true means the same object and not merely an equal bundle.
        QCOMPARE(apres == avant, partage);
        if (changement != QLatin1String("sans heure"))
            QCOMPARE(apres->complet(), attendre(Local::orgDonnees(QStringLiteral("o1"))));
        if (changement == QLatin1String("op"))
            QCOMPARE(idsDe(apres->complet()["mvTous"]), (QStringList{"a", "b", "c"}));
        // The bundle held before reads the rows it was built from, whatever
        // replaced them since (its movements are views of that snapshot).
        QCOMPARE(idsDe(avant->tousMouvements().copie()), (QStringList{"a", "b"}));
        // In the row where the copy is rewritten, the new snapshot also has d; the old bundle must
        // still count a and b alone.
        QCOMPARE(avant->mouvements().size(), size_t(2));
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

// Needs no display, but still creates the application object that the event loop relies on.
QTEST_GUILESS_MAIN(TestDonnees)
#include "tst_horsligne_donnees.moc"
