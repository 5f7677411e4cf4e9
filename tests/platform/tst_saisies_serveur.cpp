// What the local test server refuses in what a client writes, as the hosted
// backend does (docs/serveur.md, "What a written row must hold"): each line
// of that table tried through the REST layer or the procedure that takes
// it, refused with its sentence and every row left as it was, beside its
// well-formed twin, which passes. The application reads back what it is
// given: a schedule line it cannot read, a movement of -5 "XXX" or a 1 MiB
// motive would be misread or slow every page.
#include "support/serveur_test.h"
#include "support/serveur_test_saisies.h"

#include "base/contrat_donnees.h"
#include "base/nombres.h"
#include "cash/journal.h"
#include "team/validations.h"

#include <QtTest>

#include <tuple>

using namespace serveur_test;

namespace saisies_serveur {

// Names the organisation most rows belong to. The cases that patch the organisation spell "org-a"
// out in their path, so a new value here must be carried there by hand.
const char *const kOrgA = "org-a";
// Compared character for character with the server's answer. The day in it is the one the seeded
// closing cp1 holds (jusqu_au 2024-03-31), so the two change together.
const QString kPeriodeClose = QStringLiteral(
    "La période jusqu'au 31/03/2024 est clôturée : choisis une date après, ou demande au propriétaire de la rouvrir.");

// A text of n characters, each of two bytes in UTF-8: the bound counts
// characters, not bytes.
std::string texteDe(int n)
{
    // texteDe(200) is 200 characters but 400 bytes: a bound of 200 that counted bytes would refuse
    // the well-formed twin, and the test would show it.
    std::string t;
    for (int i = 0; i < n; ++i)
        t += "é";
    return t;
}

// Every line gets n = 1, whatever its place, so a refusal that says "Échéance 3" can only have
// counted the place in the array. Capital and interest come in as Json, which lets a case pass a
// text such as "600" or a huge number where a plain amount belongs.
Json ligneEch(const char *date, Json capital, Json interet = 600)
{
    return Json{{"n", 1}, {"date", date}, {"capital", std::move(capital)}, {"interet", std::move(interet)}};
}

// The loan c1's schedule as stored: two lines inside the closed period
// (up to 31/03/2024), one after it.
Json lignesC1()
{
    // Three capitals of 10000 make the 30000 that c1 is granted. The loan, its stored version ve1
    // and the copy tried under a new id all start from this list, so a change here moves all
    // three.
    return Json::array({ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000), ligneEch("2024-04-10", 10000)});
}

// The three fields beside the lines are the same in every schedule built here, so a refused
// schedule and its accepted twin differ by their lines alone.
Json echeancierDe(Json lignes)
{
    return Json{
        {"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"}, {"lignes", std::move(lignes)}};
}

// A movement of org-a as the application writes it, with changes.
Json mouvementDe(const Json &changements = Json::object())
{
    // The base row is acceptable as it stands: dated after the closing, a positive amount, a
    // currency and a member of org-a. Each case then spoils one thing. "$T" becomes an account's
    // id only when the row goes through appeler; a row seeded directly keeps the text, which is
    // why the seeded cancellation an-t sets cree_par itself.
    Json m{{"id", "mv-n"}, {"organisation_id", kOrgA}, {"membre_id", "m1"}, {"type", "epargne"}, {"devise_code", "CDF"},
        {"montant", 5000}, {"date_mouvement", "2024-05-02"}, {"details", {{"canal", "especes"}}}, {"cree_par", "$T"}};
    // Changes replace whole top-level values, they are not merged in depth: passing details with
    // only a motif drops the canal of the base row. A null given here stays in the row as an
    // explicit null, it does not remove the column.
    for (auto it = changements.begin(); it != changements.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// Org-a, closed up to 31/03/2024: P its owner, T its treasurer (no team
// right), a member m1, a box k1, a loan c1 on a schedule, the requests
// that T asked (P decides them), a closed donor who had the full read and
// a dashboard donor; org-b, X's, with its member m2.
class BancSaisies
{
public:
    // Each bench owns its server, so nothing written by one case is seen by the next, and cases
    // can reuse ids such as "mv-n" or "c-n".
    ServeurTest serveur;
    // Maps an account's letter to its id. K has an account but no team row in the seed:
    // finIllisibleStockee gives it one with an end that cannot be read.
    QHash<QChar, QString> comptes;

    BancSaisies()
    {
        for (const QChar c : QStringLiteral("PTXGK"))
            comptes.insert(c, serveur.creerCompte(QStringLiteral("%1@saisies.cd").arg(c), QStringLiteral("secret123")));
        // The accounts must exist first, since the rows name them by id. An unknown letter would
        // raise no error: QHash::value gives an empty string, which would land in the rows as an
        // owner or an author.
        semer();
    }

    // "$P"… stand for the accounts' ids.
    Json avecComptes(Json v) const
    {
        // Only a string of exactly two characters, "$" and a known letter, is replaced: "$T"
        // becomes T's id, while "$Z" or a longer text containing "$T" passes unchanged. The
        // argument is a copy, so the caller's row keeps its "$T".
        if (v.is_string()) {
            const QString t = qs(v.get_ref<const std::string &>());
            if (t.size() == 2 && t[0] == QLatin1Char('$') && comptes.contains(t[1]))
                return u8(comptes.value(t[1]));
        }
        // Goes down through objects and arrays, so an account named deep inside a request's
        // contenu is replaced too. Iterating an object gives its values: the keys are never
        // touched.
        if (v.is_object() || v.is_array())
            for (auto &e : v)
                e = avecComptes(e);
        return v;
    }

    // methode "UPSERT": a POST that merges a row whose key is taken.
    ServeurTest::Reponse appeler(QChar qui, QByteArray methode, const QString &chemin, const Json &corps)
    {
        // Builds the request as a signed-in client of the REST layer would send it and hands it
        // straight to the server object. The caller's identity comes from the token made for qui,
        // not from the body, so a case can have T sign a row in P's name.
        QMap<QString, QString> entetes;
        // Read before methode is rewritten to POST just below: the prefer header chosen further
        // down depends on it, and testing methode again by then would always say no.
        const bool upsert = methode == "UPSERT";
        if (upsert)
            methode = "POST";
        entetes.insert(QStringLiteral("apikey"), ServeurTest::cle());
        entetes.insert(
            QStringLiteral("authorization"), QStringLiteral("Bearer ") + serveur.jetonPour(comptes.value(qui)));
        entetes.insert(QStringLiteral("accept-profile"), QStringLiteral("nuvra"));
        entetes.insert(QStringLiteral("content-profile"), QStringLiteral("nuvra"));
        // resolution=merge-duplicates is the REST preference that turns an insert into an upsert.
        // Without it, a POST stays a plain insert.
        entetes.insert(QStringLiteral("prefer"),
            upsert ? QStringLiteral("return=representation,resolution=merge-duplicates")
                   : QStringLiteral("return=representation"));
        QString moi;
        // A null body is sent as no bytes at all, as for GET and DELETE, and not as the JSON text
        // "null". Any other body has its account letters replaced just before it is encoded.
        return serveur.traiter(methode, chemin.toUtf8(), entetes,
            corps.is_null() ? QByteArray() : QByteArray::fromStdString(json::encoder(avecComptes(corps))), &moi);
    }

    // Every row of every table.
    std::map<QString, Json> etat() const
    {
        // A copy of all tables, compared with == before and after a call. Json arrays compare in
        // order, so a refused write that put the same rows back in another order would count as a
        // change.
        std::map<QString, Json> r;
        for (const QString &t : serveur.nomsTables())
            r[t] = serveur.lignes(t);
        return r;
    }

private:
    void semer()
    {
        ServeurTest &s = serveur;
        // Stamps a row with its id and with org-a. The rows of org-b are written out in full,
        // since this helper would put them in the wrong organisation.
        const auto org = [](const char *id, Json l) {
            l["id"] = id;
            l["organisation_id"] = kOrgA;
            return l;
        };
        s.semer("types_organisation", Json{{"id", "t-avec"}, {"code", "avec"}, {"nom", "AVEC"}});
        // The threshold of 1000000 CDF is what the expense cases turn on: 1000000 outside a
        // meeting needs a second person, 999999.99 does not. Changing it means changing those
        // amounts, and the 900000 of the seeded requests, which must stay below it.
        s.semer("organisations",
            Json::array({Json{{"id", kOrgA}, {"nom", "AVEC Umoja"}, {"type_id", "t-avec"}, {"devise_reference", "CDF"},
                             {"proprietaire_id", u8(comptes.value('P'))},
                             {"config", {{"validation", {{"seuils", {{"CDF", 1000000}}}}}}}},
                Json{{"id", "org-b"}, {"nom", "AVEC Autre"}, {"type_id", "t-avec"}, {"devise_reference", "CDF"},
                    {"proprietaire_id", u8(comptes.value('X'))}}}));
        // Gives org-a a second currency beside its reference CDF. The accepted movement in USD
        // rests on this row, and XXX is refused because neither place names it.
        s.semer("organisation_devises", Json{{"organisation_id", kOrgA}, {"devise_code", "USD"}, {"role", "autre"}});
        // The row e-g is the one the closed donor b-clos names in equipe_id, which ties G's
        // account to that donor's convention. X is alone in the team of org-b, and the case of a
        // cancellation with nobody else to approve it rests on that.
        s.semer("equipe_org",
            Json::array(
                {org("e-p", {{"user_id", u8(comptes.value('P'))}, {"role", "proprietaire"}, {"statut", "actif"}}),
                    org("e-t", {{"user_id", u8(comptes.value('T'))}, {"role", "tresorier"}, {"statut", "actif"}}),
                    org("e-g", {{"user_id", u8(comptes.value('G'))}, {"role", "partenaire"}, {"statut", "actif"}}),
                    org("e-invite", {{"role", "secretaire"}, {"statut", "invite"}, {"user_id", nullptr}}),
                    Json{{"id", "e-x"}, {"organisation_id", "org-b"}, {"user_id", u8(comptes.value('X'))},
                        {"role", "proprietaire"}, {"statut", "actif"}}}));
        // m2 is a real member, but of org-b. A check that only asked whether the id exists would
        // let it through; the refusal shows that the organisation is compared as well.
        s.semer("membres",
            Json::array({org("m1", {{"numero", 1}, {"nom_complet", "Awa"}}),
                Json{{"id", "m2"}, {"organisation_id", "org-b"}, {"numero", 1}, {"nom_complet", "Neema"}}}));
        // k-b, like the fund f-b below, exists in org-b, so that a reference to it from org-a
        // fails on the organisation and not on a missing row.
        s.semer("caisses",
            Json::array({org("k1", {{"nom", "M-Pesa"}, {"type", "mobile_money"}, {"devise_code", "CDF"}}),
                Json{{"id", "k-b"}, {"organisation_id", "org-b"}, {"nom", "Coffre"}, {"devise_code", "CDF"}}}));
        s.semer("fonds",
            Json::array({org("f1", {{"nom", "Fonds social"}, {"nature", "social"}}),
                Json{{"id", "f-b"}, {"organisation_id", "org-b"}, {"nom", "Fonds B"}, {"nature", "social"}}}));
        // The movement that cases patch, upsert, cancel and try to delete. Its date is after the
        // closing, and the upserts on it repeat 2024-05-04 so that only the field under test
        // differs.
        s.semer("mouvements", mouvementDe(Json{{"id", "mv1"}, {"date_mouvement", "2024-05-04"}}));
        // An expense at the threshold passes when it names this meeting, and is refused without
        // it.
        s.semer("reunions", org("r1", {{"numero", 1}, {"date_reunion", "2024-05-02"}}));
        // T asked to cancel mv1: another person decides.
        s.semer("mouvements",
            mouvementDe(Json{{"id", "an-t"}, {"type", "annulation"}, {"cree_par", u8(comptes.value('T'))},
                {"details", {{"annule", "mv1"}, {"auto", false}}}}));
        // Dated inside the closed period and put in by the seed. It serves the delete tried on a
        // closed movement, beside the same delete on mv1, which is open.
        s.semer("mouvements", mouvementDe(Json{{"id", "mv-clos"}, {"date_mouvement", "2024-03-02"}}));
        // Three loans, three situations: c1 has two lines up to 31/03/2024 and one after, c2 has a
        // single line, on 2024-05-15, and c-vieux has a second line dated "2026-2-10", whose month
        // lacks its zero.
        s.semer("credits",
            Json::array({org("c1",
                             {{"membre_id", "m1"}, {"capital", 30000}, {"devise_code", "CDF"}, {"statut", "en_cours"},
                                 {"date_octroi", "2024-01-10"}, {"echeancier", echeancierDe(lignesC1())}}),
                // Stored before these rules, with a line the application
                // cannot read.
                // Granted after the closing: nothing of it is closed.
                org("c2",
                    {{"membre_id", "m1"}, {"capital", 10000}, {"devise_code", "CDF"}, {"statut", "en_cours"},
                        {"date_octroi", "2024-04-15"},
                        {"echeancier", echeancierDe(Json::array({ligneEch("2024-05-15", 10000)}))}}),
                org("c-vieux",
                    {{"membre_id", "m1"}, {"capital", 20000}, {"devise_code", "CDF"}, {"statut", "en_cours"},
                        {"echeancier",
                            echeancierDe(
                                Json::array({ligneEch("2024-06-10", 10000), ligneEch("2026-2-10", 10000)}))}})}));
        // The schedule versions of c1 (closed lines) and c2 (none).
        s.semer("credit_echeanciers",
            Json::array({Json{{"id", "ve1"}, {"credit_id", "c1"}, {"version", 1}, {"nature", "creation"},
                             {"echeancier", echeancierDe(lignesC1())}},
                Json{{"id", "ve2"}, {"credit_id", "c2"}, {"version", 1}, {"nature", "creation"},
                    {"echeancier", echeancierDe(Json::array({ligneEch("2024-05-15", 10000)}))}}}));
        // The last closed day is itself closed. With it, c1's lines of 2024-02-10 and 2024-03-10
        // may no longer change, and its line of 2024-04-10 still may.
        s.semer("clotures_periode",
            org("cp1",
                {{"jusqu_au", "2024-03-31"}, {"action", "cloture"}, {"le", "2024-04-02T10:00:00Z"},
                    {"par", u8(comptes.value('P'))}}));
        // The request always states 900000, whatever its movement holds: v-negative states 900000
        // beside -5, v-geant 900000 beside 1e308. Their cases still expect the sentence about the
        // movement itself, so the movement has to be checked before its total is compared with the
        // stated amount.
        const auto demande = [&](const char *id, const Json &mouvement) {
            Json m = mouvement;
            m["id"] = std::string("mv-") + id;
            // A movement inside a request names no organisation of its own; the request's row
            // carries it. Erasing a key that is absent does nothing, so the helper takes either
            // kind of movement.
            m.erase("organisation_id");
            return org(id,
                {{"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 900000}, {"statut", "en_attente"},
                    {"demande_par", u8(comptes.value('T'))}, {"contenu", Json::array({m})}});
        };
        // The well-formed expense: 900000 is under the threshold of 1000000, its date is after the
        // closing and it names no member.
        const Json depense{{"type", "depense"}, {"membre_id", nullptr}, {"devise_code", "CDF"}, {"montant", 900000},
            {"date_mouvement", "2024-05-02"}, {"details", {{"motif", "Achat de semences"}}}};
        // Each copy is spoilt in one place only, so the sentence that comes back can be put down
        // to that place.
        Json negative = depense, xxx = depense, autre = depense, colonne = depense, type = depense;
        negative["montant"] = -5;
        xxx["devise_code"] = "XXX";
        autre["membre_id"] = "m2";
        colonne["statut"] = "paye";
        type["type"] = "bonus";
        // Stored before the gates of every path: a motive deep in the
        // details, an amount no page reads, a cash box of org-b.
        Json profond = depense, geant = depense, caisse = depense;
        // The motive sits two levels down, at details.x.motif, and holds 1048576 characters where
        // 500 are allowed. A check that only looked at details.motif would miss it.
        profond["details"] = Json{{"x", {{"motif", std::string(1 << 20, 'm')}}}};
        // 1e308 is still a finite double (the largest is about 1.8e308), so it passes a test for
        // infinity and has to be refused for its size.
        geant["montant"] = 1e308;
        caisse["caisse_id"] = "k-b";
        // Stated 50 beside its 5,000,000; above the threshold, as asked.
        Json annonce50 = demande("v-50", depense), auSeuil = demande("v-seuil", depense);
        // Both amounts are set apart from the helper's 900000, because the point of v-50 is that
        // they disagree.
        annonce50["montant"] = 50;
        annonce50["contenu"][0]["montant"] = 5000000;
        // Stated amount and movement are raised together to 1500000. Left at 900000, one of them
        // would make the request fail for disagreeing amounts before the threshold came into play.
        auSeuil["montant"] = 1500000;
        auSeuil["contenu"][0]["montant"] = 1500000;
        s.semer("validations", Json::array({annonce50, auSeuil}));
        s.semer("validations",
            Json::array({demande("v-bonne", depense), demande("v-negative", negative), demande("v-xxx", xxx),
                demande("v-autre", autre), demande("v-colonne", colonne), demande("v-type", type),
                demande("v-profond", profond), demande("v-geant", geant), demande("v-caisse", caisse)}));
        // b-clos keeps its team row e-g although its convention is closed, so setting its statut
        // back to "actif" is enough to give G the reading again. b-tableau has no team row and no
        // end date.
        s.semer("bailleurs",
            Json::array({org("b-clos",
                             {{"nom", "Banque H"}, {"acces", "lecture"}, {"statut", "clos"}, {"equipe_id", "e-g"},
                                 {"notes", ""}, {"date_fin", "2030-06-30"}}),
                org("b-tableau", {{"nom", "Fondation D"}, {"acces", "tableau"}, {"statut", "actif"}})}));
    }
};

} // namespace saisies_serveur

using namespace saisies_serveur;

// QtTest runs each private slot as a test and feeds it the rows of the slot with the same name
// ending in _data. refus and portes share one body, essayer; versionsCloses and
// finIllisibleStockee have their own. The helpers under private are no slots, so they are not run
// as tests: a new group of rows must be called from portes_data to count.
class TestSaisiesServeur : public QObject
{
    Q_OBJECT

private slots:
    void refus_data()
    {
        // The order and types of these columns must match the << chain in cas, and their names the
        // QFETCH calls in essayer.
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<QString>("methode");
        QTest::addColumn<QString>("chemin"); // under /rest/v1/
        QTest::addColumn<QString>("corps"); // JSON
        QTest::addColumn<QString>("phrase"); // empty: the well-formed twin, written
        // This local lambda hides the static member cas inside this function. The other groups use
        // the member, so a new column has to be added to both.
        const auto cas = [](const char *nom, char qui, const char *methode, const char *chemin, const Json &corps,
                             const QString &phrase) {
            QTest::newRow(nom) << QChar::fromLatin1(qui) << QString::fromLatin1(methode) << QString::fromLatin1(chemin)
                               << QString::fromStdString(json::encoder(corps)) << phrase;
        };
        // These sentences come from the server's own helpers and follow a change of wording; the
        // limits 200, 500 and 2000 are given here and do not follow. The sentences written out as
        // literals below must be edited by hand.
        const QString tropLong200 = messageTexteTropLong(200), tropLong500 = messageTexteTropLong(500),
                      tropLong2000 = messageTexteTropLong(2000), nul = messageCaractereNul();
        // Joined in pieces because a literal with a NUL inside would be cut at "Awa" when turned
        // into a std::string. The result has 10 characters: 3, the NUL, then 6.
        const std::string nulle = std::string("Awa") + '\0' + "Kabila";

        // Texts: the closing's motive (ten 1 MiB motives made the closing
        // tab take 83 s), names, notes, a report; no NUL anywhere.
        const Json cloture{{"p_org", kOrgA}, {"p_jusqu_au", "2024-04-30"}};
        // Two closings that differ by the motive alone. The twin holds exactly 500 characters, so
        // the limit itself is allowed, and its day, 2024-04-30, lies after the books already
        // closed.
        Json motifGeant = cloture, motif500 = cloture;
        motifGeant["p_motif"] = std::string(1 << 20, 'm');
        motif500["p_motif"] = texteDe(500);
        cas("clôture, motif de 1 Mio", 'T', "POST", "rpc/cloturer_periode", motifGeant, tropLong500);
        cas("clôture, motif de 500", 'T', "POST", "rpc/cloturer_periode", motif500, {});
        cas("membre, nom de 201", 'P', "POST", "membres",
            Json{{"id", "m-n"}, {"organisation_id", kOrgA}, {"numero", 2}, {"nom_complet", texteDe(201)}}, tropLong200);
        cas("membre, nom de 200", 'P', "POST", "membres",
            Json{{"id", "m-n"}, {"organisation_id", kOrgA}, {"numero", 2}, {"nom_complet", texteDe(200)}}, {});
        cas("membre, nom avec NUL", 'P', "POST", "membres",
            Json{{"id", "m-n"}, {"organisation_id", kOrgA}, {"numero", 2}, {"nom_complet", nulle}}, nul);
        cas("membre renommé avec NUL", 'P', "PATCH", "membres?id=eq.m1", Json{{"nom_complet", nulle}}, nul);
        cas("membre renommé", 'P', "PATCH", "membres?id=eq.m1", Json{{"nom_complet", "Awa Kabila"}}, {});
        cas("mouvement, NUL dans ses détails", 'T', "POST", "mouvements",
            mouvementDe(Json{{"details", {{"reference", nulle}}}}), nul);
        cas("mouvement, motif de 501", 'T', "POST", "mouvements",
            mouvementDe(Json{{"details", {{"motif", texteDe(501)}}}}), tropLong500);
        cas("invitation, nom avec NUL", 'P', "POST", "rpc/creer_invitation",
            Json{{"p_org", kOrgA}, {"p_role", "secretaire"}, {"p_nom", nulle}}, nul);
        cas("bailleur, notes de 501", 'P', "PATCH", "bailleurs?id=eq.b-clos", Json{{"notes", texteDe(501)}},
            tropLong500);
        // The seeded notes are empty, so this twin does change the row, which essayer requires of
        // every accepted case.
        cas("bailleur, notes de 500", 'P', "PATCH", "bailleurs?id=eq.b-clos", Json{{"notes", texteDe(500)}}, {});
        cas("rapport aux bailleurs de 2001", 'P', "POST", "partages_bailleur",
            Json{{"id", "pb-n"}, {"organisation_id", kOrgA}, {"categorie", "projets"}, {"titre", "Bilan"},
                {"texte", texteDe(2001)}},
            tropLong2000);
        cas("rapport aux bailleurs de 2000", 'P', "POST", "partages_bailleur",
            Json{{"id", "pb-n"}, {"organisation_id", kOrgA}, {"categorie", "projets"}, {"titre", "Bilan"},
                {"texte", texteDe(2000)}},
            {});
        // The request is being turned down here, not approved: the motive is bounded whichever way
        // the decision goes.
        cas("accord, motif de 501", 'P', "POST", "rpc/decider_validation",
            Json{{"p_id", "v-bonne"}, {"p_approuver", false}, {"p_motif", texteDe(501)}}, tropLong500);

        // Schedules, through the procedure and through the loan's row.
        const auto version = [](Json lignes) {
            // Always a new version for c1, whose lines of February and March are closed. A list
            // meant to fail for another reason therefore starts with those two lines unchanged.
            return Json{{"p_credit", "c1"}, {"p_echeancier", echeancierDe(std::move(lignes))},
                {"p_nature", "modification"}, {"p_motif", "Récolte retardée"}};
        };
        // Differs from the accepted list below by one zero: "2026-2-10" against "2026-02-10". It
        // is the third line, hence "Échéance 3" in the sentence.
        const Json illisible =
            Json::array({ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000), ligneEch("2026-2-10", 10000)});
        const Json deplacee =
            Json::array({ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000), ligneEch("2026-02-10", 10000)});
        const QString dateIllisible =
            QStringLiteral("Échéance 3 : date illisible : une date s'écrit AAAA-MM-JJ, un jour du calendrier.");
        cas("version, ligne du 2026-2-10", 'T', "POST", "rpc/modifier_echeancier", version(illisible), dateIllisible);
        cas("version, ligne du 2026-02-10", 'T', "POST", "rpc/modifier_echeancier", version(deplacee), {});
        cas("prêt modifié, ligne du 2026-2-10", 'T', "PATCH", "credits?id=eq.c1",
            Json{{"echeancier", echeancierDe(illisible)}}, dateIllisible);
        cas("prêt modifié, ligne du 2026-02-10", 'T', "PATCH", "credits?id=eq.c1",
            Json{{"echeancier", echeancierDe(deplacee)}}, {});
        // The capitals still add up to the loan: 10000 + 10000 + 20000 - 10000 = 30000. A check of
        // the total would accept this list, so the sign of each line has to be looked at.
        cas("version, capital négatif", 'T', "POST", "rpc/modifier_echeancier",
            version(Json::array({ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000),
                ligneEch("2024-04-10", 20000), ligneEch("2024-05-10", -10000)})),
            QStringLiteral("Échéance 4 : un montant ne peut pas être négatif."));
        // The third line carries its interest as the text "600" where the others have the number
        // 600: a text that reads as a number is still refused.
        cas("version, intérêt en texte", 'T', "POST", "rpc/modifier_echeancier",
            version(Json::array(
                {ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000), ligneEch("2024-04-10", 10000, "600")})),
            QStringLiteral("Échéance 3 : le capital, l'intérêt et les frais s'écrivent en chiffres."));
        // An empty list also lacks the closed lines of c1, yet the expected sentence is about the
        // missing lines, so emptiness has to be checked before the closed period.
        cas("version sans ligne", 'T', "POST", "rpc/modifier_echeancier", version(Json::array()),
            QStringLiteral("L'échéancier doit contenir au moins une échéance."));
        // One line more than the 360 allowed. The list leaves out c1's closed lines as well, so
        // the sentence expected for it also fixes that the count is checked before the closed
        // period.
        Json trop = Json::array();
        for (int i = 0; i < 361; ++i)
            trop.push_back(ligneEch("2026-01-10", 1, 0));
        cas("version de 361 lignes", 'T', "POST", "rpc/modifier_echeancier", version(trop),
            QStringLiteral("L'échéancier doit compter de 1 à 360 échéances."));
        // The line of 10 March becomes 15 March: one closed line is gone and another appears, both
        // up to 31/03/2024.
        cas("version, nouvelle ligne en période close", 'T', "POST", "rpc/modifier_echeancier",
            version(Json::array(
                {ligneEch("2024-02-10", 10000), ligneEch("2024-03-15", 10000), ligneEch("2024-04-10", 10000)})),
            kPeriodeClose);
        // Same dates and capitals as stored; only the interest of 10 March goes from 600 to 0. A
        // closed line is held by its amounts, not by its date alone.
        cas("version, ligne close changée", 'T', "POST", "rpc/modifier_echeancier",
            version(Json::array(
                {ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000, 0), ligneEch("2024-04-10", 10000)})),
            kPeriodeClose);
        // The closed lines as they were, renumbered, one line after.
        Json gardees = Json::array({ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000),
            ligneEch("2024-05-10", 5000), ligneEch("2024-06-10", 5000)});
        // The second line's n goes from 1 to 7 and the list is still accepted, so n is no part of
        // what makes a closed line the same. The open 10000 of April is split into two lines of
        // 5000, which keeps the total at 30000.
        gardees[1]["n"] = 7;
        cas("version, lignes closes gardées", 'T', "POST", "rpc/modifier_echeancier", version(gardees), {});
        cas("nouveau prêt, ligne en période close", 'T', "POST", "credits",
            Json{{"id", "c-n"}, {"organisation_id", kOrgA}, {"membre_id", "m1"}, {"capital", 10000},
                {"echeancier", echeancierDe(Json::array({ligneEch("2024-03-01", 10000)}))}},
            kPeriodeClose);
        cas("nouveau prêt", 'T', "POST", "credits",
            Json{{"id", "c-n"}, {"organisation_id", kOrgA}, {"membre_id", "m1"}, {"capital", 10000},
                {"echeancier", echeancierDe(Json::array({ligneEch("2024-05-01", 10000)}))}},
            {});
        // Its stored schedule left as it is, a loan is still marked repaid.
        cas("prêt ancien soldé", 'T', "PATCH", "credits?id=eq.c-vieux", Json{{"statut", "solde"}}, {});

        // Movements through REST: amount, currency, member, columns, type.
        const QString montant =
            QStringLiteral("Montant invalide : un mouvement porte un montant positif, son type en donne le sens.");
        // The amount, currency and member sentences serve twice: for a movement posted directly
        // and for one written by approving a request. Both paths must answer with the same words.
        const QString devise =
            QStringLiteral("Devise « XXX » inconnue de l'organisation : ajoute-la d'abord à ses devises.");
        const QString membre = QStringLiteral("Membre introuvable dans cette organisation.");
        cas("mouvement de -5", 'T', "POST", "mouvements", mouvementDe(Json{{"montant", -5}}), montant);
        cas("mouvement de 0", 'T', "POST", "mouvements", mouvementDe(Json{{"montant", 0}}), montant);
        cas("mouvement de 5", 'T', "POST", "mouvements", mouvementDe(Json{{"montant", 5}}), {});
        cas("mouvement en XXX", 'T', "POST", "mouvements", mouvementDe(Json{{"devise_code", "XXX"}}), devise);
        // Passes because organisation_devises lists USD for org-a.
        cas("mouvement en USD", 'T', "POST", "mouvements", mouvementDe(Json{{"devise_code", "USD"}}), {});
        cas("mouvement d'un membre d'ailleurs", 'T', "POST", "mouvements", mouvementDe(Json{{"membre_id", "m2"}}),
            membre);
        // An id that exists nowhere gets the same sentence as m2, which exists in org-b, so the
        // answer does not tell a caller which ids other organisations use.
        cas("mouvement d'un membre inexistant", 'T', "POST", "mouvements",
            mouvementDe(Json{{"membre_id", "m-fantome"}}), membre);
        cas("mouvement sans membre", 'T', "POST", "mouvements",
            mouvementDe(Json{{"membre_id", nullptr}, {"type", "depense"}}), {});
        cas("mouvement à colonne inconnue", 'T', "POST", "mouvements", mouvementDe(Json{{"statut", "paye"}}),
            QStringLiteral("Colonne inconnue dans un mouvement : statut."));
        cas("mouvement de type inconnu", 'T', "POST", "mouvements", mouvementDe(Json{{"type", "bonus"}}),
            QStringLiteral("Type de mouvement inconnu : « bonus »."));
        cas("mouvement corrigé à -5", 'T', "PATCH", "mouvements?id=eq.mv1", Json{{"montant", -5}}, montant);
        cas("mouvement corrigé à 7", 'T', "PATCH", "mouvements?id=eq.mv1", Json{{"montant", 7}}, {});
        // ...and through an approved request.
        const auto accord = [](const char *id) { return Json{{"p_id", id}, {"p_approuver", true}}; };
        // P decides because T asked for these requests, and nobody decides his own. As essayer
        // compares all tables, a refused approval must also leave the request itself as it was,
        // still waiting.
        cas("accord d'un mouvement de -5", 'P', "POST", "rpc/decider_validation", accord("v-negative"), montant);
        cas("accord d'un mouvement en XXX", 'P', "POST", "rpc/decider_validation", accord("v-xxx"), devise);
        cas("accord d'un mouvement d'ailleurs", 'P', "POST", "rpc/decider_validation", accord("v-autre"), membre);
        cas("accord à colonne inconnue", 'P', "POST", "rpc/decider_validation", accord("v-colonne"),
            QStringLiteral("Colonne inconnue dans un mouvement : statut."));
        cas("accord de type inconnu", 'P', "POST", "rpc/decider_validation", accord("v-type"),
            QStringLiteral("Type de mouvement inconnu : « bonus »."));
        cas("accord d'une dépense", 'P', "POST", "rpc/decider_validation", accord("v-bonne"), {});

        // A reconciliation is dated by its statement's day.
        const auto rapprochement = [](const char *au) {
            // p_du is 2024-03-01 in every case, inside the closed period, even in the one that
            // passes. Only p_au decides: 2024-03-20 is refused, 2024-04-20 is accepted.
            return Json{{"p_caisse", "k1"}, {"p_du", "2024-03-01"}, {"p_au", au}, {"p_solde_releve", 5000},
                {"p_note", "Relevé M-Pesa"}};
        };
        cas("rapprochement en période close", 'T', "POST", "rpc/rapprocher_caisse", rapprochement("2024-03-20"),
            kPeriodeClose);
        // The month lacks its zero. The procedure answers with its own general sentence about the
        // period here, not with the one about how a date is written.
        cas("rapprochement illisible", 'T', "POST", "rpc/rapprocher_caisse", rapprochement("2024-4-20"),
            QStringLiteral("Période invalide."));
        cas("rapprochement après", 'T', "POST", "rpc/rapprocher_caisse", rapprochement("2024-04-20"), {});

        // Ends of access: readable, or refused.
        const QString finIllisible =
            QStringLiteral("Fin d'accès illisible : une date s'écrit AAAA-MM-JJ, suivie de l'heure.");
        const QString jourFinIllisible =
            QStringLiteral("Date de fin illisible : une date s'écrit AAAA-MM-JJ, un jour du calendrier.");
        const auto invitation = [](const char *fin) {
            return Json{{"p_org", kOrgA}, {"p_role", "secretaire"}, {"p_nom", "Neema"}, {"p_expire_le", fin}};
        };
        // "2020-6-1" is expected to be refused as unreadable when it is written, whereas
        // finIllisibleStockee covers the same text once it is stored.
        cas("invitation jusqu'au 2020-6-1", 'P', "POST", "rpc/creer_invitation", invitation("2020-6-1"), finIllisible);
        cas("invitation jusqu'au 2030-06-01", 'P', "POST", "rpc/creer_invitation", invitation("2030-06-01T23:59:00Z"),
            {});
        // The same sentence as for an invitation, although this end arrives by a direct change of
        // the team row and not by a procedure.
        cas("accès prolongé à « demain »", 'P', "PATCH", "equipe_org?id=eq.e-t", Json{{"expire_le", "demain"}},
            finIllisible);
        cas("accès prolongé", 'P', "PATCH", "equipe_org?id=eq.e-t", Json{{"expire_le", "2030-06-01T23:59:00.000Z"}},
            {});
        const auto portail = [](const char *fin) {
            // p_fin is a day without an hour, unlike the expire_le of an invitation, hence the
            // second sentence, which is also the one for a date_fin changed on the donor's row.
            return Json{
                {"p_bailleur", "b-tableau"}, {"p_vues", Json::array({"finances"})}, {"p_jours", 7}, {"p_fin", fin}};
        };
        cas("bailleur invité jusqu'au 2020-6-1", 'P', "POST", "rpc/inviter_bailleur", portail("2020-6-1"),
            jourFinIllisible);
        cas("bailleur invité jusqu'au 2030-06-30", 'P', "POST", "rpc/inviter_bailleur", portail("2030-06-30"), {});
        cas("convention jusqu'au 2020-6-1", 'P', "PATCH", "bailleurs?id=eq.b-tableau", Json{{"date_fin", "2020-6-1"}},
            jourFinIllisible);

        // A donor's access is the team manager's, not the treasurer's.
        cas("accès d'un bailleur clos rendu par le trésorier", 'T', "PATCH", "bailleurs?id=eq.b-clos",
            Json{{"statut", "actif"}}, messageAccesBailleur());
        cas("accès d'un bailleur clos rendu par le propriétaire", 'P', "PATCH", "bailleurs?id=eq.b-clos",
            Json{{"statut", "actif"}}, {});
        cas("niveau d'accès changé par le trésorier", 'T', "PATCH", "bailleurs?id=eq.b-tableau",
            Json{{"acces", "lecture"}}, messageAccesBailleur());
        cas("niveau d'accès changé par le propriétaire", 'P', "PATCH", "bailleurs?id=eq.b-tableau",
            Json{{"acces", "lecture"}}, {});
        // Extending the end date counts as giving access, just like changing statut or acces, and
        // is refused to the treasurer in the same words.
        cas("convention prolongée par le trésorier", 'T', "PATCH", "bailleurs?id=eq.b-clos",
            Json{{"date_fin", "2031-06-30"}}, messageAccesBailleur());
        // The treasurer sends acces and statut with the values already stored, beside new notes,
        // and it passes: what counts is whether an access value changes, not whether its column is
        // named in the body.
        cas("notes d'un bailleur clos par le trésorier", 'T', "PATCH", "bailleurs?id=eq.b-clos",
            Json{{"notes", "Convention close en juin."}, {"acces", "lecture"}, {"statut", "clos"}}, {});
    }
    void refus() { essayer(); }

    // Each rule of the gate every write goes through, on each path that
    // writes the table (insert, update, upsert, delete, a procedure, an
    // approval): refused with its sentence, rows unchanged, the
    // well-formed twin written.
    void portes_data()
    {
        // The columns must be declared before any group adds a row, so this call stays first. The
        // order of the groups after it does not matter to the result, since each row gets a fresh
        // bench.
        colonnes();
        portesBailleurs();
        portesTextes();
        portesEcheanciers();
        portesMontants();
        portesReferences();
        portesValidations();
        portesPeriode();
    }
    void portes() { essayer(); }

    // A schedule version holding closed lines is removed by no path: the
    // team's delete is refused (only procedures write versions), and a
    // procedure that removes it is refused, rows unchanged; one without
    // closed lines goes.
    void versionsCloses_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("phrase"); // empty: removed
        // ve1 holds c1's lines of February and March, both in the closed period; the only line of
        // ve2 is dated 2024-05-15.
        QTest::newRow("version aux lignes closes") << QStringLiteral("ve1") << kPeriodeClose;
        QTest::newRow("version sans ligne close") << QStringLiteral("ve2") << QString();
    }
    void versionsCloses()
    {
        QFETCH(QString, version);
        QFETCH(QString, phrase);
        BancSaisies b;
        ServeurTest &s = b.serveur;
        // Taken once and used for both attempts: the refused delete is checked to have changed
        // nothing, so the same picture still serves after the procedure.
        const auto avant = b.etat();
        // (A table the contract does not declare takes no client write.)
        const auto r = b.appeler('P', "DELETE", QStringLiteral("/rest/v1/credit_echeanciers?id=eq.") + version, Json());
        // Refused for ve2 as well as for ve1: on this path the table decides, and the lines of the
        // version play no part.
        QCOMPARE(r.statut, 400);
        QCOMPARE(json::texte(json::decoder(r.corps.toStdString()), "message"),
            contrat::messageTableInconnue("credit_echeanciers"));
        QVERIFY(b.etat() == avant);

        // A procedure made for this test, which checks nothing itself. By the time it returns, the
        // table has been emptied and refilled, so when the version is closed the refusal must come
        // from the server around the procedure, and the rows must be put back as they were.
        s.procedure(QStringLiteral("retirer_version"), [](const Appel &a) {
            Json gardees = Json::array();
            for (const Json &v : a.serveur.lignes(QStringLiteral("credit_echeanciers")))
                if (v.value("id", Json()) != a.parametres.value("p_id", Json()))
                    gardees.push_back(v);
            // semer adds rows to those already there, as the bench's repeated calls on one table
            // rely on. Without emptying the table first, the version would never be removed and
            // the others would be doubled.
            a.serveur.vider(QStringLiteral("credit_echeanciers"));
            a.serveur.semer(QStringLiteral("credit_echeanciers"), gardees);
            return Json();
        });
        const auto p =
            b.appeler('P', "POST", QStringLiteral("/rest/v1/rpc/retirer_version"), Json{{"p_id", u8(version)}});
        const Json restantes = s.lignesOu(QStringLiteral("credit_echeanciers"), QStringLiteral("id"), u8(version));
        // For ve2 the call must succeed and the version must really be gone; the rest of the
        // function concerns the refusal only, hence the early return.
        if (phrase.isEmpty()) {
            QVERIFY2(p.statut < 300, p.corps.constData());
            QVERIFY(restantes.empty());
            return;
        }
        QCOMPARE(p.statut, 400);
        const Json erreur = json::decoder(p.corps.toStdString());
        // P0001 is PostgreSQL's code for an exception raised by a procedure, which the REST layer
        // passes on with status 400. It tells a deliberate refusal from a missing route or a
        // broken request.
        QCOMPARE(json::texte(erreur, "code"), QStringLiteral("P0001"));
        QCOMPARE(json::texte(erreur, "message"), phrase);
        QVERIFY(b.etat() == avant);
    }

private:
    // The same five columns in the same order as in refus_data, because both sets of rows are read
    // by essayer.
    static void colonnes()
    {
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<QString>("methode"); // UPSERT: a POST merging on the key
        QTest::addColumn<QString>("chemin"); // under /rest/v1/
        QTest::addColumn<QString>("corps"); // JSON
        QTest::addColumn<QString>("phrase"); // empty: the well-formed twin, written
    }
    // Adds one row. The body travels as JSON text, so a missing body, Json(), becomes the four
    // letters "null", which essayer turns back.
    static void cas(
        const char *nom, char qui, const char *methode, const char *chemin, const Json &corps, const QString &phrase)
    {
        QTest::newRow(nom) << QChar::fromLatin1(qui) << QString::fromLatin1(methode) << QString::fromLatin1(chemin)
                           << QString::fromStdString(json::encoder(corps)) << phrase;
    }

    // A closed donor reopened only with the team right, however the rows
    // are written: deleted and inserted again, upserted.
    static void portesBailleurs()
    {
        // Same id as the closed donor but with statut "actif": posted as an upsert, it would
        // reopen the convention without a PATCH.
        const Json rouvert{{"id", "b-clos"}, {"organisation_id", kOrgA}, {"nom", "Banque H"}, {"acces", "lecture"},
            {"statut", "actif"}, {"equipe_id", "e-g"}};
        // The two new donors are equal but for equipe_id, both with acces "lecture" and statut
        // "actif". The treasurer may insert the one without a team row and not the one that names
        // e-g, so it is the link to an account that makes an access.
        Json nouveau = rouvert, sansAcces = rouvert;
        nouveau["id"] = "b-n";
        sansAcces["id"] = "b-n";
        sansAcces.erase("equipe_id");
        cas("bailleur clos supprimé par le trésorier", 'T', "DELETE", "bailleurs?id=eq.b-clos", Json(),
            messageAccesBailleur());
        cas("bailleur clos supprimé par le propriétaire", 'P', "DELETE", "bailleurs?id=eq.b-clos", Json(), {});
        cas("bailleur inséré avec l'accès d'un autre par le trésorier", 'T', "POST", "bailleurs", nouveau,
            messageAccesBailleur());
        cas("bailleur inséré avec un accès par le propriétaire", 'P', "POST", "bailleurs", nouveau, {});
        cas("bailleur inséré sans accès par le trésorier", 'T', "POST", "bailleurs", sansAcces, {});
        cas("bailleur clos rouvert en upsert par le trésorier", 'T', "UPSERT", "bailleurs", rouvert,
            messageAccesBailleur());
        cas("bailleur clos rouvert en upsert par le propriétaire", 'P', "UPSERT", "bailleurs", rouvert, {});
    }

    // Every text bounded at any depth, every text column bounded.
    static void portesTextes()
    {
        // The first three limits are written here as numbers, the one for codes comes from
        // kBorneCode. The cases on codes send 65 characters, which only works while that limit is
        // below 65.
        const QString tropLong200 = messageTexteTropLong(200), tropLong500 = messageTexteTropLong(500),
                      tropLong2000 = messageTexteTropLong(2000), code = messageTexteTropLong(bornes_textes::kBorneCode);
        const std::string mio(1 << 20, 'm');
        cas("mouvement, details.x.motif de 1 Mio", 'T', "POST", "mouvements",
            mouvementDe(Json{{"details", {{"x", {{"motif", mio}}}}}}), tropLong500);
        // beneficiaire may hold 2000 characters where a motif may hold 500: the limit depends on
        // the key's name, even among the free details of one movement.
        cas("mouvement, details.beneficiaire de 1 Mio", 'T', "POST", "mouvements",
            mouvementDe(Json{{"details", {{"beneficiaire", mio}}}}), tropLong2000);
        cas("mouvement, details.beneficiaire de 2000", 'T', "POST", "mouvements",
            mouvementDe(Json{{"details", {{"beneficiaire", texteDe(2000)}}}}), {});
        // A motive inside an array inside details is reached too: 501 characters are refused and
        // 500 accepted, on the same path.
        cas("mouvement corrigé, liste de motifs", 'T', "PATCH", "mouvements?id=eq.mv1",
            Json{{"details", {{"lignes", Json::array({Json{{"motif", texteDe(501)}}})}}}}, tropLong500);
        cas("mouvement corrigé, motifs de 500", 'T', "PATCH", "mouvements?id=eq.mv1",
            Json{{"details", {{"lignes", Json::array({Json{{"motif", texteDe(500)}}})}}}}, {});
        // The id mv1 is taken, so this POST merges into a stored row instead of inserting one. The
        // text must be refused there as on the other two paths.
        cas("mouvement en upsert, details.x.motif de 1 Mio", 'T', "UPSERT", "mouvements",
            mouvementDe(Json{{"id", "mv1"}, {"date_mouvement", "2024-05-04"}, {"details", {{"x", {{"motif", mio}}}}}}),
            tropLong500);
        // One request for two cases: the second only swaps the motive for "Chaises". The stated 5
        // equals the 5 of its movement, so that the request cannot fail for disagreeing amounts.
        Json demande{{"id", "v-n"}, {"organisation_id", kOrgA}, {"nature", "depense"}, {"devise_code", "CDF"},
            {"montant", 5}, {"statut", "en_attente"}, {"demande_par", "$T"},
            {"contenu", Json::array({Json{{"type", "depense"}, {"montant", 5}, {"details", {{"motif", mio}}}}})}};
        cas("demande d'accord, motif de 1 Mio", 'T', "POST", "validations", demande, tropLong500);
        demande["contenu"][0]["details"]["motif"] = "Chaises";
        cas("demande d'accord", 'T', "POST", "validations", demande, {});
        cas("accord d'un motif profond de 1 Mio", 'P', "POST", "rpc/decider_validation",
            Json{{"p_id", "v-profond"}, {"p_approuver", true}}, tropLong500);
        cas("version, note d'échéance de 501", 'T', "POST", "rpc/modifier_echeancier",
            Json{{"p_credit", "c1"}, {"p_nature", "modification"},
                {"p_echeancier",
                    echeancierDe(Json::array({ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000),
                        Json{{"n", 3}, {"date", "2024-04-10"}, {"capital", 10000}, {"interet", 600},
                            {"note", texteDe(501)}}}))}},
            tropLong500);
        // The seven columns that took 100,000 characters.
        const std::string long65(65, 'x');
        cas("caisse, numéro de compte de 201", 'T', "PATCH", "caisses?id=eq.k1", Json{{"numero_compte", texteDe(201)}},
            tropLong200);
        cas("caisse, numéro de compte", 'T', "PATCH", "caisses?id=eq.k1", Json{{"numero_compte", "0812345678"}}, {});
        cas("prêt, périodicité de 65", 'T', "PATCH", "credits?id=eq.c1", Json{{"periodicite", long65}}, code);
        // (c1 holds closed lines, whose periodicity stays: c2 does not.)
        cas("prêt, périodicité", 'T', "PATCH", "credits?id=eq.c2", Json{{"periodicite", "hebdomadaire"}}, {});
        // The name built for each row is a temporary that lives until the end of the statement.
        // That is long enough, because newRow copies it.
        for (const char *colonne : {"nature", "rapport_frequence", "acces"})
            cas(qPrintable(QStringLiteral("bailleur, %1 de 65").arg(QLatin1String(colonne))), 'P', "PATCH",
                "bailleurs?id=eq.b-tableau", Json{{colonne, long65}}, code);
        cas("bailleur, rapport trimestriel", 'P', "PATCH", "bailleurs?id=eq.b-tableau",
            Json{{"rapport_frequence", "trimestriel"}}, {});
        for (const char *colonne : {"pays_code", "devise_reference"})
            cas(qPrintable(QStringLiteral("organisation, %1 de 65").arg(QLatin1String(colonne))), 'P', "PATCH",
                "organisations?id=eq.org-a", Json{{colonne, long65}}, code);
        cas("organisation, pays", 'P', "PATCH", "organisations?id=eq.org-a", Json{{"pays_code", "CD"}}, {});
    }

    // A schedule's stored lines on or before the closing, each kept once.
    static void portesEcheanciers()
    {
        const auto version = [](Json lignes) {
            return Json{{"p_credit", "c1"}, {"p_echeancier", echeancierDe(std::move(lignes))},
                {"p_nature", "modification"}, {"p_motif", "Récolte retardée"}};
        };
        // No closed line is missing here, 10 March is there twice. A check that only asked whether
        // each sent line exists among the stored ones would accept it, so the lines have to be
        // counted.
        const Json doublee = Json::array({ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000),
            ligneEch("2024-03-10", 10000), ligneEch("2024-04-10", 10000)});
        // The line of 10 March is left out and its capital moved to April, 10000 + 20000 = 30000.
        // Nothing sent is wrong in itself; only a comparison starting from the stored lines finds
        // the gap.
        const Json oubliee = Json::array({ligneEch("2024-02-10", 10000), ligneEch("2024-04-10", 20000)});
        // Both closed lines are kept once and unchanged, and the open one moves from 10 April to
        // 10 May.
        const Json gardee =
            Json::array({ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000), ligneEch("2024-05-10", 10000)});
        // Three lists on three paths make nine rows: the procedure, the loan's PATCH and its
        // upsert must agree on each. The last tuple needs QString() and not {}, because all
        // elements of the list must have the same type.
        for (const auto &[nom, lignes, phrase] : {std::tuple{"ligne close doublée", doublee, kPeriodeClose},
                 std::tuple{"ligne close oubliée", oubliee, kPeriodeClose},
                 std::tuple{"lignes closes gardées une fois", gardee, QString()}}) {
            cas(qPrintable(QStringLiteral("version, %1").arg(QLatin1String(nom))), 'T', "POST",
                "rpc/modifier_echeancier", version(lignes), phrase);
            cas(qPrintable(QStringLiteral("prêt modifié, %1").arg(QLatin1String(nom))), 'T', "PATCH",
                "credits?id=eq.c1", Json{{"echeancier", echeancierDe(lignes)}}, phrase);
            cas(qPrintable(QStringLiteral("prêt en upsert, %1").arg(QLatin1String(nom))), 'T', "UPSERT", "credits",
                Json{{"id", "c1"}, {"organisation_id", kOrgA}, {"echeancier", echeancierDe(lignes)}}, phrase);
        }
    }

    // Amounts within what the program reads.
    static void portesMontants()
    {
        const QString tropGrand = messageNombreTropGrand();
        // The closed lines are intact and the huge interest is on the open line of April, so the
        // period cannot be the reason for the refusal.
        const Json interetGeant = Json::array(
            {ligneEch("2024-02-10", 10000), ligneEch("2024-03-10", 10000), ligneEch("2024-04-10", 10000, 1e308)});
        cas("version, intérêt de 1e308", 'T', "POST", "rpc/modifier_echeancier",
            Json{{"p_credit", "c1"}, {"p_nature", "modification"}, {"p_echeancier", echeancierDe(interetGeant)}},
            tropGrand);
        cas("prêt modifié, intérêt de 1e308", 'T', "PATCH", "credits?id=eq.c1",
            Json{{"echeancier", echeancierDe(interetGeant)}}, tropGrand);
        cas("mouvement de 1e308", 'T', "POST", "mouvements", mouvementDe(Json{{"montant", 1e308}}), tropGrand);
        // The limit itself is accepted. The movement is an "epargne", so the threshold on expenses
        // does not stop this amount.
        cas("mouvement au plafond", 'T', "POST", "mouvements", mouvementDe(Json{{"montant", nombres::lisibleMax}}), {});
        cas("mouvement corrigé à 1e308", 'T', "PATCH", "mouvements?id=eq.mv1", Json{{"montant", 1e308}}, tropGrand);
        cas("mouvement en upsert de 1e308", 'T', "UPSERT", "mouvements",
            mouvementDe(Json{{"id", "mv1"}, {"date_mouvement", "2024-05-04"}, {"montant", 1e308}}), tropGrand);
        cas("accord d'un mouvement de 1e308", 'P', "POST", "rpc/decider_validation",
            Json{{"p_id", "v-geant"}, {"p_approuver", true}}, tropGrand);
        // The statement runs from 2024-04-01 to 2024-04-20, after the closing, which leaves the
        // balance as the only reason to refuse.
        cas("rapprochement, solde de 1e308", 'T', "POST", "rpc/rapprocher_caisse",
            Json{{"p_caisse", "k1"}, {"p_du", "2024-04-01"}, {"p_au", "2024-04-20"}, {"p_solde_releve", 1e308}},
            tropGrand);
    }

    // Every reference of a row of an organisation names a row of it.
    static void portesReferences()
    {
        const QString caisse = messageReferenceIntrouvable(QStringLiteral("caisse_id")),
                      credit = messageReferenceIntrouvable(QStringLiteral("credit_id")),
                      membre = messageReferenceIntrouvable(QStringLiteral("membre_id")),
                      fonds = messageReferenceIntrouvable(QStringLiteral("fonds_id"));
        cas("mouvement sur la caisse d'ailleurs", 'T', "POST", "mouvements", mouvementDe(Json{{"caisse_id", "k-b"}}),
            caisse);
        cas("mouvement sur sa caisse", 'T', "POST", "mouvements", mouvementDe(Json{{"caisse_id", "k1"}}), {});
        cas("mouvement d'un prêt inexistant", 'T', "POST", "mouvements",
            mouvementDe(Json{{"type", "remboursement_capital"}, {"credit_id", "c-fantome"}}), credit);
        cas("mouvement d'un prêt", 'T', "POST", "mouvements",
            mouvementDe(Json{{"type", "remboursement_capital"}, {"credit_id", "c1"}}), {});
        cas("mouvement au fonds d'ailleurs", 'T', "POST", "mouvements", mouvementDe(Json{{"fonds_id", "f-b"}}), fonds);
        cas("mouvement à son fonds", 'T', "POST", "mouvements", mouvementDe(Json{{"fonds_id", "f1"}}), {});
        cas("mouvement déplacé sur la caisse d'ailleurs", 'T', "PATCH", "mouvements?id=eq.mv1",
            Json{{"caisse_id", "k-b"}}, caisse);
        cas("mouvement en upsert sur la caisse d'ailleurs", 'T', "UPSERT", "mouvements",
            mouvementDe(Json{{"id", "mv1"}, {"date_mouvement", "2024-05-04"}, {"caisse_id", "k-b"}}), caisse);
        // The request already stored names k-b, so the reference has to be checked when the
        // movement is written, not only when the request is made.
        cas("accord d'un mouvement sur la caisse d'ailleurs", 'P', "POST", "rpc/decider_validation",
            Json{{"p_id", "v-caisse"}, {"p_approuver", true}}, caisse);
        cas("prêt d'un membre d'ailleurs", 'T', "POST", "credits",
            Json{{"id", "c-n"}, {"organisation_id", kOrgA}, {"membre_id", "m2"}, {"capital", 10000}}, membre);
        cas("demande d'accord d'un prêt inexistant", 'T', "POST", "validations",
            Json{{"id", "v-n"}, {"organisation_id", kOrgA}, {"nature", "credit"}, {"credit_id", "c-fantome"},
                {"montant", 5}, {"devise_code", "CDF"}, {"statut", "en_attente"}, {"demande_par", "$T"}},
            credit);
    }

    // The second person, held on every path: a request states what its
    // movements take out, nobody decides his own request, an outflow at
    // the threshold outside a meeting goes through a request, and a
    // cancellation is automatic only when nobody else could approve it.
    static void portesValidations()
    {
        const QString montant = validations::messageMontantDemande(), propre = journal::refusPropreDemande(),
                      sortie = validations::messageSortieAValider();
        // Takes the stated amount and the movement's amount apart, so that the same request can be
        // made to agree or to disagree.
        const auto demande = [](double annonce, double mouvement) {
            return Json{{"id", "v-n"}, {"organisation_id", kOrgA}, {"nature", "depense"}, {"devise_code", "CDF"},
                {"montant", annonce}, {"statut", "en_attente"}, {"demande_par", "$T"},
                {"contenu",
                    Json::array({Json{{"type", "depense"}, {"montant", mouvement}, {"devise_code", "CDF"},
                        {"date_mouvement", "2024-05-02"}}})}};
        };
        cas("demande de 50 pour 5 000 000", 'T', "POST", "validations", demande(50, 5000000), montant);
        // Five times the threshold and still accepted: this is a request waiting for a decision,
        // and asking is what the threshold demands.
        cas("demande de 5 000 000", 'T', "POST", "validations", demande(5000000, 5000000), {});
        // A request merged by an upsert would be changed: only the
        // procedures change a request.
        cas("demande en upsert de 50 pour 5 000 000", 'T', "UPSERT", "validations", demande(50, 5000000),
            messageEcritureDirecte(Acces::MettreAJour));
        // The id v-n is not taken, so nothing stored would change, and the two amounts agree. It
        // is refused all the same: the merging form of the write is what is closed here.
        cas("demande en upsert de 5 000 000", 'T', "UPSERT", "validations", demande(5000000, 5000000),
            messageEcritureDirecte(Acces::MettreAJour));
        const auto decision = [](const char *id, bool approuver) {
            return Json{{"p_id", id}, {"p_approuver", approuver}, {"p_motif", "Vu"}};
        };
        cas("accord d'une demande de 50 pour 5 000 000", 'P', "POST", "rpc/decider_validation", decision("v-50", true),
            montant);
        // The same request that cannot be approved can be turned down: the disagreement between 50
        // and 5000000 blocks only the approval, so such a request does not stay waiting for ever.
        cas("refus d'une demande de 50 pour 5 000 000", 'P', "POST", "rpc/decider_validation", decision("v-50", false),
            {});
        cas("accord de sa propre demande", 'T', "POST", "rpc/decider_validation", decision("v-bonne", true), propre);
        cas("accord de la demande d'un autre", 'P', "POST", "rpc/decider_validation", decision("v-bonne", true), {});
        // The movement of 1500000 would be refused if posted directly. The approval writes it, so
        // the rule on the threshold has to let a decided request through.
        cas("accord d'une sortie au-dessus du seuil", 'P', "POST", "rpc/decider_validation", decision("v-seuil", true),
            {});

        const auto depense = [](double montant, const Json &plus = Json::object()) {
            Json m = mouvementDe(Json{{"type", "depense"}, {"membre_id", nullptr}, {"montant", montant}});
            for (auto it = plus.begin(); it != plus.end(); ++it)
                m[it.key()] = it.value();
            return m;
        };
        // 1000000 equals the threshold and is refused, 999999.99 is accepted: the comparison
        // includes the threshold itself. The owner is held to it as well.
        cas("dépense au seuil", 'T', "POST", "mouvements", depense(1000000), sortie);
        cas("dépense au seuil par le propriétaire", 'P', "POST", "mouvements", depense(1000000), sortie);
        cas("dépense sous le seuil", 'T', "POST", "mouvements", depense(999999.99), {});
        // The same amount as the refused cases, with r1 as the meeting. The meeting is the only
        // difference.
        cas("dépense au seuil en réunion", 'T', "POST", "mouvements", depense(1000000, Json{{"reunion_id", "r1"}}), {});
        cas("dépense au seuil en upsert", 'T', "UPSERT", "mouvements", depense(1000000), sortie);
        // mv1 is a saving of 5000. The change carries only a type and an amount, so the rule has
        // to look at the row as it would become, an expense of 2000000.
        cas("épargne changée en dépense au seuil", 'T', "PATCH", "mouvements?id=eq.mv1",
            Json{{"type", "depense"}, {"montant", 2000000}}, sortie);
        cas("épargne changée en dépense sous le seuil", 'T', "PATCH", "mouvements?id=eq.mv1",
            Json{{"type", "depense"}, {"montant", 2000}}, {});

        // Cancelling mv1: marked automatic while the owner could approve it,
        // or in the owner's name.
        const auto annulation = [](bool automatique, const char *auteur) {
            // automatique says the cancellation needs nobody's approval; auteur is the name it is
            // signed with, which may differ from the account that sends it.
            return mouvementDe(Json{{"id", "an-n"}, {"type", "annulation"}, {"cree_par", auteur},
                {"details",
                    {{"annule", "mv1"}, {"type_annule", "epargne"}, {"motif", "Doublon"}, {"auto", automatique}}}});
        };
        // The sentence is taken from the rule itself, called on a small organisation owned by "p"
        // for a caller "t". The * assumes that this call refuses: with these arguments the result
        // must hold a sentence, or there is nothing to read.
        const QString automatique = *journal::refusAutomatique(
            Json{{"proprietaire_id", "p"}}, Json::array(), QStringLiteral("t"), annulation(true, "$T"));
        cas("annulation automatique du trésorier", 'T', "POST", "mouvements", annulation(true, "$T"), automatique);
        cas("annulation automatique en upsert", 'T', "UPSERT", "mouvements", annulation(true, "$T"), automatique);
        // an-t is stored with auto false. Turning it to true afterwards would skip the second
        // person just as well as inserting it that way.
        cas("annulation rendue automatique", 'T', "PATCH", "mouvements?id=eq.an-t",
            Json{{"details", {{"annule", "mv1"}, {"auto", true}}}}, automatique);
        cas("annulation à valider du trésorier", 'T', "POST", "mouvements", annulation(false, "$T"), {});
        cas("annulation au nom du propriétaire", 'T', "POST", "mouvements", annulation(false, "$P"),
            journal::refusAuNomDAutrui());
        // X is alone in org-b: his cancellation is automatic.
        Json seul = annulation(true, "$X");
        // The row built above belongs to org-a and its member m1. Moved to org-b it must lose the
        // member, which would otherwise be refused as a reference from another organisation.
        seul["organisation_id"] = "org-b";
        seul["membre_id"] = nullptr;
        cas("annulation automatique du seul valideur", 'X', "POST", "mouvements", seul, {});

        // Deciding T's cancellation.
        const auto decisionAnnulation = [](const char *cle, const char *auteur) {
            // The type is "validation" for both answers; the key in details, "valide" or "refuse",
            // says which one is given, and its value names the cancellation it concerns.
            return mouvementDe(Json{{"id", "va-n"}, {"type", "validation"}, {"membre_id", nullptr},
                {"cree_par", auteur}, {"details", {{cle, "an-t"}}}});
        };
        cas("validation de sa propre annulation", 'T', "POST", "mouvements", decisionAnnulation("valide", "$T"),
            propre);
        // The row is signed "$P" but T sends it, and the expected refusal is the one for deciding
        // one's own request. The account behind the token counts, not the name in cree_par.
        cas("validation de sa propre annulation au nom d'un autre", 'T', "POST", "mouvements",
            decisionAnnulation("valide", "$P"), propre);
        cas("validation de sa propre annulation en upsert", 'T', "UPSERT", "mouvements",
            decisionAnnulation("valide", "$T"), propre);
        cas("refus de sa propre annulation", 'T', "POST", "mouvements", decisionAnnulation("refuse", "$T"), propre);
        cas("validation de l'annulation d'un autre", 'P', "POST", "mouvements", decisionAnnulation("valide", "$P"), {});
    }

    // What the closed books hold is deleted by no path, nor moved under
    // another id: a loan with closed schedule lines, a movement dated in
    // the period. A loan or a movement is never deleted by a client, open
    // or closed: the procedures alone remove them.
    static void portesPeriode()
    {
        // The same sentence is expected for c1, which has closed lines, and for c2, which has
        // none: the ban on direct deletes comes before the question of the period.
        const QString direct = messageEcritureDirecte(Acces::Supprimer);
        // The same lines as c1, but under c1-bis nothing is stored to compare them with. Those of
        // February and March therefore count as new lines in a closed period.
        Json repost{{"id", "c1-bis"}, {"organisation_id", kOrgA}, {"membre_id", "m1"}, {"capital", 30000},
            {"devise_code", "CDF"}, {"statut", "en_cours"}, {"echeancier", echeancierDe(lignesC1())}};
        cas("prêt aux lignes closes supprimé", 'T', "DELETE", "credits?id=eq.c1", Json(), direct);
        cas("prêt aux lignes closes supprimé par le propriétaire", 'P', "DELETE", "credits?id=eq.c1", Json(), direct);
        cas("prêt sans ligne close supprimé", 'T', "DELETE", "credits?id=eq.c2", Json(), direct);
        cas("prêt aux lignes closes sous un autre id", 'T', "PATCH", "credits?id=eq.c1", Json{{"id", "c1-bis"}},
            kPeriodeClose);
        // The twin of the change of id on c1: with its only line on 2024-05-15, c2 may take
        // another id.
        cas("prêt sans ligne close sous un autre id", 'T', "PATCH", "credits?id=eq.c2", Json{{"id", "c2-bis"}}, {});
        cas("lignes closes reprises sous un nouvel id", 'T', "POST", "credits", repost, kPeriodeClose);
        cas("lignes closes reprises en upsert sous un nouvel id", 'T', "UPSERT", "credits", repost, kPeriodeClose);
        cas("mouvement en période close supprimé", 'T', "DELETE", "mouvements?id=eq.mv-clos", Json(), direct);
        cas("mouvement après la clôture supprimé", 'T', "DELETE", "mouvements?id=eq.mv1", Json(), direct);
    }

    // The common body of refus and portes. It photographs the tables, sends one request, then
    // either expects success and a visible change, when phrase is empty, or the exact sentence and
    // no change at all.
    static void essayer()
    {
        QFETCH(QChar, appelant);
        QFETCH(QString, methode);
        QFETCH(QString, chemin);
        QFETCH(QString, corps);
        QFETCH(QString, phrase);
        // A new bench for each row, with its accounts and seed, so the rows may run alone or in
        // any order.
        BancSaisies b;
        const auto avant = b.etat();
        // "null" is how a missing body was written in the row. It becomes Json() again, so that a
        // DELETE goes out with no body.
        const auto r = b.appeler(appelant, methode.toLatin1(), QStringLiteral("/rest/v1/") + chemin,
            corps == QLatin1String("null") ? Json() : json::decoder(corps.toStdString()));
        const auto apres = b.etat();
        if (phrase.isEmpty()) {
            QVERIFY2(r.statut < 300, r.corps.left(400).constData());
            // Guards against a server that answers well and ignores the write. An accepted case
            // must therefore send values that differ from the seed: patching a row with what it
            // already holds would fail here.
            QVERIFY2(apres != avant, "nothing was written");
            return;
        }
        QCOMPARE(r.statut, 400);
        const Json erreur = json::decoder(r.corps.toStdString());
        QCOMPARE(json::texte(erreur, "code"), QStringLiteral("P0001"));
        QCOMPARE(json::texte(erreur, "message"), phrase);
        // Compared table by table, so that a failure names the table that moved. This covers
        // tables the request did not address, where a partly done write would otherwise go unseen.
        for (const auto &[table, lignes] : avant)
            QVERIFY2(apres.at(table) == lignes, qPrintable(table));
    }

private slots:

    // An end that cannot be read, stored before these rules, has passed:
    // the treasurer whose row says "2020-6-1" reads nothing and writes
    // nothing, the donor whose convention ends "n/a" reads nothing, and a
    // code whose end cannot be read has expired.
    void finIllisibleStockee()
    {
        BancSaisies b;
        ServeurTest &s = b.serveur;
        // Seeded directly, since the same date sent by a client is refused, as the cases on
        // equipe_org show. Apart from its end, K's row gives the same role and statut as T's.
        s.semer(QStringLiteral("equipe_org"),
            Json{{"id", "e-k"}, {"organisation_id", kOrgA}, {"user_id", u8(b.comptes.value('K'))},
                {"role", "tresorier"}, {"statut", "actif"}, {"expire_le", "2020-6-1"}});
        // Counts the members an account can read. An error answer is no array and counts as 0, so
        // a 0 means "reads nothing" without telling a refusal from an empty list. Org-a has one
        // member, hence the 1 expected of whoever may read.
        const auto lus = [&](QChar qui) {
            const Json l =
                json::decoder(b.appeler(qui, "GET", QStringLiteral("/rest/v1/membres"), Json()).corps.toStdString());
            return l.is_array() ? l.size() : size_t(0);
        };
        QCOMPARE(lus('T'), size_t(1)); // the bench reads
        QCOMPARE(lus('K'), size_t(0));
        const auto r = b.appeler('K', "POST", QStringLiteral("/rest/v1/mouvements"), mouvementDe());
        QVERIFY(r.statut >= 400);
        QVERIFY(s.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "mv-n").empty());

        // The full-read donor, his convention open again, then ending "n/a".
        const auto convention = [&](const char *fin) {
            // Works on a copy of the rows, then empties the table and seeds the copy, because
            // seeding again without emptying would leave the old row of b-clos beside the new one.
            Json bailleurs = s.lignes(QStringLiteral("bailleurs"));
            for (Json &l : bailleurs)
                if (json::texte(l, "id") == QLatin1String("b-clos")) {
                    // The seed has this convention closed, which would be enough to stop the
                    // reading. It must be active for the end date to be the only thing that
                    // differs between the two calls.
                    l["statut"] = "actif";
                    l["date_fin"] = fin;
                }
            s.vider(QStringLiteral("bailleurs"));
            s.semer(QStringLiteral("bailleurs"), bailleurs);
        };
        // First an end that can be read, which shows that G does read with this convention. The 0
        // found after "n/a" can then come from the date alone.
        convention("2030-06-30");
        QCOMPARE(lus('G'), size_t(1));
        convention("n/a");
        QCOMPARE(lus('G'), size_t(0));

        // The code is unused and the organisation exists, which leaves its end as the reason to
        // refuse it.
        s.semer(QStringLiteral("invitations"),
            Json{{"code", "ILLISIB234"}, {"organisation_id", kOrgA}, {"role", "tresorier"}, {"utilisee", false},
                {"expire_le", "2020-6-1"}});
        const auto code = b.appeler('X', "POST", QStringLiteral("/rest/v1/rpc/utiliser_invitation"),
            Json{{"p_code", "ILLISIB234"}, {"p_appareil", "PC-X"}, {"p_nom", "X"}});
        // Looks only for the sentence, in the raw bytes of the answer; the status is not checked
        // here.
        QVERIFY2(code.corps.contains("Ce code d'invitation a expiré."), code.corps.constData());
    }
};

// Needs no display, since QTEST_GUILESS_MAIN starts a QCoreApplication. The moc include below must
// stay: the Q_OBJECT class is defined in this .cpp, so its generated code is compiled from here.
QTEST_GUILESS_MAIN(TestSaisiesServeur)
#include "tst_saisies_serveur.moc"
