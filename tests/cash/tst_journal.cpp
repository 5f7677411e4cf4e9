/*
 * Builds small JSON ledgers in memory and checks what the journal functions make of them: labels,
 * states, counters, filters, and the rows that ask for or decide a cancellation. A request names
 * its movement under details.annule, and a decision names the request under details.valide or
 * details.refuse. vue() links such rows into a Vue, which etat(), filtrer() and the counters then
 * read, so a test that adds rows has to build a new view. The slots share no state; those ending
 * in _data fill the table that Qt Test feeds, row by row, to the slot of the same name.
 */
#include "base/lignes.h"
#include "cash/journal.h"

#include <QtTest>

namespace {

// A null cree leaves the cree_le key out altogether, which is how the tests get a row that only
// its date can place. The amount is fixed at 100 CDF, which the dialogue text checked further down
// relies on.
Json mvJ(const char *id, const char *type, const char *cree, const char *date = "2025-04-01", Json details = {})
{
    Json l{{"id", id}, {"type", type}, {"montant", 100}, {"devise_code", "CDF"}, {"date_mouvement", date}};
    if (cree)
        l["cree_le"] = cree;
    // Null details are left out too, so the row has no details key rather than a null one.
    if (!details.is_null())
        l["details"] = std::move(details);
    return l;
}

// cible is the id of the movement to cancel: demandeJ("A2", "M2", false, ...) gives details
// {"annule": "M2", "auto": false}. The movement date stays 2025-04-02 whatever cree says.
Json demandeJ(const char *id, const char *cible, bool automatique, const char *cree)
{
    Json l = mvJ(id, "annulation", cree, "2025-04-02", Json{{"annule", cible}, {"auto", automatique}});
    l["cree_par"] = "u-tresorier";
    return l;
}

// cle is itself the JSON key, "valide" or "refuse", and its value is the id of the request, not of
// the movement: V2 holds {"valide": "A2"}, and M2 is reached only through A2.
Json decisionJ(const char *id, const char *cle, const char *demande, const char *cree)
{
    return mvJ(id, "validation", cree, "2025-04-03", Json{{cle, demande}});
}

// Keeps the order of the rows, so a comparison with the result checks the sorting as well as the
// content.
QStringList idsJ(const std::vector<Valeur> &l)
{
    QStringList r;
    for (const Valeur v : l)
        r << json::texte(v, "id");
    return r;
}

// M1 cancelled at once (A1 auto), M2 cancelled (A2 validated), M3 plain (A3
// validated and refused: the bundle counts it not cancelled), M4 pending (A4).
Json scenario()
{
    // Neither A1 nor A4 has a decision row: A1 carries auto true and A4 false, and only A4 is
    // expected to wait. Creation times rise from M1 to M4, so a list sorted newest first comes out
    // in the reverse order of this array.
    return Json::array({mvJ("M1", "epargne", "2025-04-01T08:00:00"), mvJ("M2", "epargne", "2025-04-01T09:00:00"),
        mvJ("M3", "epargne", "2025-04-01T10:00:00"), mvJ("M4", "depense", "2025-04-01T11:00:00"),
        demandeJ("A1", "M1", true, "2025-04-02T08:00:00"), demandeJ("A2", "M2", false, "2025-04-02T09:00:00"),
        demandeJ("A3", "M3", false, "2025-04-02T10:00:00"), demandeJ("A4", "M4", false, "2025-04-02T11:00:00"),
        decisionJ("V2", "valide", "A2", "2025-04-03T08:00:00"), decisionJ("V3", "valide", "A3", "2025-04-03T09:00:00"),
        decisionJ("R3", "refuse", "A3", "2025-04-03T10:00:00")});
}

} // namespace

// Qt Test runs the private slots as tests and calls a _data slot before its partner. A new slot
// needs no registration, but a new pair must keep the two names matched.
class TestJournal : public QObject
{
    Q_OBJECT
private slots:
    // The journal's label of a row: first rule that applies.
    void libelle_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("dépense avec motif") << Json{{"type", "depense"}, {"details", {{"motif", "Deuil"}}}} << "Deuil";
        QTest::newRow("règlement d'amendes")
            << Json{{"type", "sanction"}, {"details", {{"categorie", "Règlement des amendes"}}}}
            << "Règlement des amendes";
        // With both keys present categorie wins, so "C" is shown and "M" is not.
        QTest::newRow("catégorie avant motif")
            << Json{{"type", "depense"}, {"details", {{"motif", "M"}, {"categorie", "C"}}}} << "C";
        // A null motif counts as absent and the label falls back to the name of the type.
        QTest::newRow("motif nul ignoré") << Json{{"type", "depense"}, {"details", {{"motif", nullptr}}}} << "Dépense";
        // A request ignores both motif and categorie; otherwise it would read like the ordinary
        // expense or fee whose reason it carries.
        QTest::newRow("annulation malgré son motif")
            << Json{{"type", "annulation"}, {"details", {{"motif", "erreur"}, {"categorie", "X"}}}}
            << "Demande d'annulation";
        QTest::newRow("validation validée")
            << Json{{"type", "validation"}, {"details", {{"valide", "a1"}}}} << "Annulation validée";
        QTest::newRow("validation refusée")
            << Json{{"type", "validation"}, {"details", {{"refuse", "a1"}}}} << "Annulation refusée";
        // Only a refuse key makes the label a refusal; with no details at all the row reads as
        // validated.
        QTest::newRow("validation sans détails") << Json{{"type", "validation"}} << "Annulation validée";
        // Details that are an array are not searched for keys, so the type alone gives the label.
        QTest::newRow("détails pas une carte")
            << Json{{"type", "sanction"}, {"details", Json::array({1})}} << "Sanction payée";
        // A type missing from the table is shown raw instead of leaving the label blank.
        QTest::newRow("type inconnu") << Json{{"type", "nouveau_type"}} << "nouveau_type";
        QTest::newRow("bailleur") << Json{{"type", "subvention_recue"}} << "Fonds reçu d'un bailleur";
        // Both legs of a transfer can carry the same motif, so the direction is put in front to
        // tell them apart.
        QTest::newRow("transfert sortant, son sens")
            << Json{{"type", "transfert_sortie"}, {"details", {{"motif", "Dépôt sur M-Pesa"}}}}
            << "Transfert (sortie) · Dépôt sur M-Pesa";
        QTest::newRow("transfert entrant, son sens")
            << Json{{"type", "transfert_entree"}, {"details", {{"motif", "Dépôt sur M-Pesa"}}}}
            << "Transfert (entrée) · Dépôt sur M-Pesa";
        // Without a motif the separator goes too.
        QTest::newRow("transfert sans motif") << Json{{"type", "transfert_entree"}} << "Transfert (entrée)";
    }
    void libelle()
    {
        QFETCH(Json, ligne);
        QFETCH(QString, attendu);
        QCOMPARE(journal::_libelle(ligne), attendu);
    }

    void tableDesTypes()
    {
        // The count pins the table: adding or removing a type means changing this number.
        QCOMPARE(journal::libellesTypes().size(), 25);
        QCOMPARE(journal::libelleType(QStringLiteral("validation")), QStringLiteral("Validation"));
        // libelleType() answers an empty string for an unknown type; showing the raw type instead
        // is the work of _libelle().
        QCOMPARE(journal::libelleType(QStringLiteral("inconnu")), QString());
        // Details that are not an object come back as an empty object, so a caller can look up
        // keys without testing the type first.
        QCOMPARE(journal::_det(Json{{"details", 3}}), Json::object());
    }

    void etatsEtPuces()
    {
        const Json tous = scenario();
        // The last argument lists the movements counted as cancelled. M3 is left out of it
        // although V3 validates its request, and its state below must follow that.
        const journal::Vue v = journal::vue(Lignes(tous), Json::array({"M1", "M2"}));
        QCOMPARE(journal::puceAttente(v), QStringLiteral("À valider (1)"));
        QCOMPARE(journal::puceAnnulees(v), QStringLiteral("Annulées (2)"));
        // enAttente holds the waiting requests, not the movements they name: A4, not M4.
        QCOMPARE(idsJ(v.enAttente), QStringList{"A4"});
        // Dereferences what ligne() returns without a test, so it may only be given ids that are
        // in the scenario.
        const auto etat = [&](const char *id) { return v.etat(*v.ligne(QString::fromUtf8(id))); };
        QCOMPARE(etat("M1"), journal::Etat::annule);
        QCOMPARE(etat("M2"), journal::Etat::annule);
        QCOMPARE(etat("M3"), journal::Etat::normal);
        QCOMPARE(etat("M4"), journal::Etat::enAttente);
        QCOMPARE(journal::_libelle(v.ligne(QStringLiteral("A3"))->enJson()), QStringLiteral("Demande d'annulation"));
        // This filter returns the movements themselves, newest first: M2 was created at 09:00 and
        // M1 at 08:00.
        QCOMPARE(idsJ(journal::filtrer(v, QStringLiteral("annulees"))), (QStringList{"M2", "M1"}));
        QCOMPARE(idsJ(journal::filtrer(v, QStringLiteral("attente"))), QStringList{"A4"});
    }

    void refusPuisNouvelleDemande()
    {
        // After a refusal the movement is plain; a new request names it again
        // and the later one decides its state.
        Json tous = Json::array({mvJ("M", "epargne", "2025-04-01T08:00:00"),
            demandeJ("A", "M", false, "2025-04-02T08:00:00"), decisionJ("R", "refuse", "A", "2025-04-02T09:00:00")});
        // The refusal closes request A, so nothing waits and M is plain again.
        journal::Vue v = journal::vue(Lignes(tous), Json::array());
        QCOMPARE(v.etat(*v.ligne(QStringLiteral("M"))), journal::Etat::normal);
        QVERIFY(v.enAttente.empty());
        tous.push_back(demandeJ("B", "M", false, "2025-04-04T08:00:00"));
        // The view is built anew because the former one was made before B was added. B, created on
        // 4 April, comes after A and its refusal.
        v = journal::vue(Lignes(tous), Json::array());
        QCOMPARE(v.etat(*v.ligne(QStringLiteral("M"))), journal::Etat::enAttente);
        // A stays in the ledger but no longer waits, since it has been decided.
        QCOMPARE(idsJ(v.enAttente), QStringList{"B"});
    }

    void ordreEtSansCreeLe()
    {
        // A row recorded here has no cree_le: its date sorts it, as text.
        const Json tous =
            Json::array({mvJ("a", "epargne", "2025-04-01T08:00:00"), mvJ("b", "epargne", nullptr, "2025-04-05"),
                mvJ("c", "epargne", "2025-04-03T08:00:00"), mvJ("d", "epargne", "2025-04-03T08:00:00")});
        const journal::Vue v = journal::vue(Lignes(tous), Json::array());
        // Newest first: "2025-04-05" compares greater than "2025-04-03T08:00:00", so b leads. c
        // and d have equal keys and keep the order of the input.
        QCOMPARE(idsJ(journal::filtrer(v, QStringLiteral("tout"))), (QStringList{"b", "c", "d", "a"}));
        // The limit cuts after the sort, so the oldest row, a, is the one dropped.
        QCOMPARE(idsJ(journal::filtrer(v, QStringLiteral("tout"), 3)), (QStringList{"b", "c", "d"}));
        // tous[1] is b: with only a date to show, no time is printed.
        QCOMPARE(journal::_quand(tous[1]), QStringLiteral("05/04/2025"));
        QCOMPARE(journal::_quand(mvJ("x", "epargne", "2025-03-05T09:07:00")), QStringLiteral("05/03/2025 09:07"));
        // A cree_le that cannot be read falls back to the movement date rather than showing the
        // raw text.
        QCOMPARE(journal::_quand(mvJ("y", "epargne", "illisible", "2025-03-06")), QStringLiteral("06/03/2025"));
    }

    void secondeLigne_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<QString>("attendu");
        // base has no cree_le and no author, so each variant copied from it changes only what its
        // row checks.
        const Json base = mvJ("x", "epargne", nullptr, "2025-04-05");
        Json nomme = base;
        nomme["cree_par"] = "u1";
        nomme["membre_id"] = "m7";
        nomme["details"] = Json{{"appareil", "PC du bureau"}};
        QTest::newRow("nom, appareil, membre")
            << nomme << "Par Awa · 05/04/2025 · PC du bureau · Membre : 7. Jean Kabila";
        // The author equals the current user passed by the test, which gives "Moi" even though
        // that id is not in the table of names.
        Json moi = base;
        moi["cree_par"] = "moi";
        QTest::newRow("moi") << moi << "Par Moi · 05/04/2025";
        // An author missing from the names becomes "Inconnu", while a member missing from the list
        // makes the whole member part disappear.
        Json inconnu = base;
        inconnu["cree_par"] = "u9";
        inconnu["membre_id"] = "m-absent";
        QTest::newRow("inconnu, membre absent") << inconnu << "Par Inconnu · 05/04/2025";
        QTest::newRow("sans auteur") << base << "Par Inconnu · 05/04/2025";
    }
    void secondeLigne()
    {
        QFETCH(Json, ligne);
        QFETCH(QString, attendu);
        const Json noms{{"u1", "Awa"}};
        const Json membres = Json::array({Json{{"id", "m7"}, {"numero", 7}, {"nom_complet", "Jean Kabila"}}});
        QCOMPARE(journal::secondeLigne(ligne, noms, QStringLiteral("moi"), membres), attendu);
    }

    void autreValideur_data()
    {
        QTest::addColumn<Json>("org");
        QTest::addColumn<Json>("equipe");
        QTest::addColumn<bool>("attendu");
        // The current user owns the organisation here, so only the team can supply a second person
        // to validate.
        const Json seul{{"proprietaire_id", "moi"}};
        QTest::newRow("propriétaire seul") << seul << Json::array() << false;
        // An owner other than the current user is enough, even with an empty team.
        QTest::newRow("autre propriétaire") << Json{{"proprietaire_id", "p"}} << Json::array() << true;
        // The one team row that counts: the rows below each change the role, the status or the
        // account, and each is enough to turn the answer to false.
        QTest::newRow("président actif") << seul
                                         << Json::array(
                                                {Json{{"user_id", "u2"}, {"role", "president"}, {"statut", "actif"}}})
                                         << true;
        QTest::newRow("trésorier invité")
            << seul << Json::array({Json{{"user_id", "u2"}, {"role", "tresorier"}, {"statut", "invite"}}}) << false;
        QTest::newRow("trésorier sans compte")
            << seul << Json::array({Json{{"user_id", nullptr}, {"role", "tresorier"}, {"statut", "actif"}}}) << false;
        QTest::newRow("secrétaire actif")
            << seul << Json::array({Json{{"user_id", "u2"}, {"role", "secretaire"}, {"statut", "actif"}}}) << false;
        // The right role and status do not help when the account is that of the current user.
        QTest::newRow("moi dans l'équipe")
            << seul << Json::array({Json{{"user_id", "moi"}, {"role", "tresorier"}, {"statut", "actif"}}}) << false;
    }
    void autreValideur()
    {
        QFETCH(Json, org);
        QFETCH(Json, equipe);
        QFETCH(bool, attendu);
        QCOMPARE(journal::autreValideur(org, equipe, QStringLiteral("moi")), attendu);
        // The server refuses a cancellation marked automatic exactly when the
        // program would not mark it so: never the one the program builds.
        const QString moi = QStringLiteral("moi");
        const Json mv = mvJ("M1", "epargne", nullptr);
        const QDate jour(2025, 4, 9);
        // The request is marked automatic only when nobody else can validate, hence !attendu. For
        // "président actif" attendu is true, so this one carries auto false, and the row marked
        // true below is refused.
        const Json programme =
            journal::annulation(QStringLiteral("org"), mv, QStringLiteral("doublon"), !attendu, moi, jour);
        QVERIFY(!journal::refusAutomatique(org, equipe, moi, programme));
        const Json marquee = journal::annulation(QStringLiteral("org"), mv, QStringLiteral("doublon"), true, moi, jour);
        // Forcing the mark to true must be refused when another validator exists and accepted when
        // the user is alone.
        QCOMPARE(journal::refusAutomatique(org, equipe, moi, marquee).has_value(), attendu);
        // A request is one's own when its author is the given user; marquee was made by moi, so u2
        // does not match.
        QVERIFY(journal::propreDemande(marquee, moi));
        QVERIFY(!journal::propreDemande(marquee, QStringLiteral("u2")));
    }

    void lignesAnnulationEtValidation()
    {
        Json m = mvJ("M1", "epargne", nullptr);
        m["membre_id"] = "m7";
        // A null credit_id is still copied as a key, while the caisse_id set below must not appear
        // in the request.
        m["credit_id"] = nullptr;
        m["caisse_id"] = "c1";
        const Json a = journal::annulation(
            QStringLiteral("org"), m, QStringLiteral("  doublon "), false, QStringLiteral("moi"), QDate(2025, 4, 9));
        QStringList cles;
        for (auto it = a.begin(); it != a.end(); ++it)
            cles << QString::fromStdString(it.key());
        // The expected keys are not in alphabetical order, so this pins their order as well as
        // their presence.
        QCOMPARE(cles,
            (QStringList{"id", "organisation_id", "membre_id", "credit_id", "type", "devise_code", "montant",
                "cree_par", "details", "date_mouvement"}));
        // The motif was given with spaces around it and is stored trimmed.
        QCOMPARE(a.at("details"),
            (Json{{"annule", "M1"}, {"type_annule", "epargne"}, {"motif", "doublon"}, {"auto", false}}));
        QCOMPARE(a.at("date_mouvement"), Json("2025-04-09"));
        QCOMPARE(a.at("membre_id"), Json("m7"));
        QVERIFY(!json::texte(a, "id").isEmpty());
        // The false stands for a refusal: details then hold the single key refuse with the id of
        // the request.
        const Json v =
            journal::validation(QStringLiteral("org"), a, false, QStringLiteral("autre"), QDate(2025, 4, 10));
        cles.clear();
        for (auto it = v.begin(); it != v.end(); ++it)
            cles << QString::fromStdString(it.key());
        // Unlike the request, the decision carries no credit_id.
        QCOMPARE(cles,
            (QStringList{"id", "organisation_id", "membre_id", "type", "devise_code", "montant", "cree_par", "details",
                "date_mouvement"}));
        QCOMPARE(v.at("details"), (Json{{"refuse", a.at("id")}}));
        // A credit payout gets a refusal, whereas a savings row gets none.
        QVERIFY(journal::refusAnnulation(mvJ("c", "decaissement_credit", nullptr)));
        QVERIFY(!journal::refusAnnulation(m));
        QCOMPARE(journal::ligneDialogue(m), QStringLiteral("Épargne · 100,00 CDF"));
    }

    // Both legs of a transfer are cancelled together, and decided together.
    void transfertLesDeuxJambes()
    {
        Json sortie = mvJ("T1", "transfert_sortie", "2025-04-01T08:00:00");
        Json entree = mvJ("T2", "transfert_entree", "2025-04-01T08:00:00");
        // The shared transfert_id is what ties the two legs together.
        sortie["transfert_id"] = entree["transfert_id"] = "tr1";
        Json tous = Json::array({sortie, entree, mvJ("X", "epargne", "2025-04-01T09:00:00")});
        journal::Vue v = journal::vue(Lignes(tous), Json::array());
        // Only the outgoing leg is passed in; the other is found through the view. The leg passed
        // comes first in the result, and both requests get the same motif.
        const Json demandes = journal::annulationsPour(QStringLiteral("org"), v, sortie, QStringLiteral("erreur"),
            false, QStringLiteral("u-tresorier"), QDate(2025, 4, 9));
        QCOMPARE(demandes.size(), size_t(2));
        QCOMPARE(demandes[0].at("details").at("annule"), Json("T1"));
        QCOMPARE(demandes[1].at("details").at("annule"), Json("T2"));
        QCOMPARE(demandes[1].at("details").at("motif"), Json("erreur"));
        // X has no transfert_id, so it yields a single request.
        QCOMPARE(journal::annulationsPour(QStringLiteral("org"), v, tous[2], QStringLiteral("e"), false,
                     QStringLiteral("u"), QDate(2025, 4, 9))
                     .size(),
            size_t(1));
        // The requests have to be in the ledger and the view rebuilt before deciding, because the
        // twin request is looked up there.
        for (const Json &d : demandes)
            tous.push_back(d);
        v = journal::vue(Lignes(tous), Json::array());
        QCOMPARE(v.etat(*v.ligne(QStringLiteral("T1"))), journal::Etat::enAttente);
        QCOMPARE(v.etat(*v.ligne(QStringLiteral("T2"))), journal::Etat::enAttente);
        // This time the second request is passed, so its decision comes first and that of
        // demandes[0] follows.
        const Json decisions = journal::validationsPour(
            QStringLiteral("org"), v, demandes[1], true, QStringLiteral("p"), QDate(2025, 4, 10));
        QCOMPARE(decisions.size(), size_t(2));
        QCOMPARE(decisions[0].at("details").at("valide"), demandes[1].at("id"));
        QCOMPARE(decisions[1].at("details").at("valide"), demandes[0].at("id"));
    }
};

// Runs without a GUI. The moc include below is needed because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
