// The test server's gate applies the contract of the rows
// (base/contrat_donnees.h) on every verb: driven by the declarations
// themselves, every declared table × every fault its columns allow (an
// unknown column, a text where a number is declared, "NaN" as a text, a
// row over its size with each text within its bound, a nesting over its
// depth, a reference to another organisation's row) × every verb the
// contract lets a client use on it (insert, upsert, update): refused with
// the contract's sentence (P0001, 400) and every row as it was, beside the
// well-formed twin, which is written. And a body of 100,000 nested lists
// is refused before it is read, the server serving on.
#include "support/serveur_test.h"
#include "support/serveur_test_saisies.h"

#include "base/contrat_donnees.h"

#include <QtTest>

using namespace serveur_test;

namespace contrat_serveur {

const char *const kOrgContrat = "org-a";

QString vueContrat(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A map nested n levels deep.
Json imbriqueContrat(int n)
{
    Json v = Json::object();
    for (int i = 1; i < n; ++i)
        v = Json{{"a", std::move(v)}};
    return v;
}

// A map of n texts of 2000 characters, each within its bound.
Json lourdContrat(int n)
{
    Json d = Json::object();
    for (int i = 0; i < n; ++i)
        d["note_" + std::to_string(i)] = std::string(2000, 'x');
    return d;
}

// What each declared table's rows are in the bench: a stored row of
// org-a (its filter for an update), a well-formed new one to insert, and
// the row of org-b each reference column may name instead of org-a's.
struct ModeleContrat
{
    Json stockee;
    QString filtre;
    Json nouvelle;
};

Json deOrgContrat(const char *id, Json l)
{
    if (id)
        l["id"] = id;
    l["organisation_id"] = kOrgContrat;
    return l;
}

const std::map<std::string, ModeleContrat> &modelesContrat()
{
    static const std::map<std::string, ModeleContrat> m = {
        {"organisations", {Json(), QStringLiteral("id=eq.org-a"), Json()}},
        {"membres",
            {deOrgContrat("m1", {{"numero", 1}, {"nom_complet", "Awa"}}), QStringLiteral("id=eq.m1"),
                deOrgContrat("m-n", {{"nom_complet", "Neema"}, {"numero", 9}})}},
        {"reunions",
            {deOrgContrat("r1", {{"numero", 1}, {"date_reunion", "2026-05-02"}}), QStringLiteral("id=eq.r1"),
                deOrgContrat("r-n", {{"numero", 9}, {"date_reunion", "2026-06-02"}})}},
        {"presences",
            {Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"present", true}},
                QStringLiteral("reunion_id=eq.r1&membre_id=eq.m1"),
                Json{{"reunion_id", "r1"}, {"membre_id", "m3"}, {"present", false}}}},
        {"mouvements",
            {deOrgContrat("mv1",
                 {{"membre_id", "m1"}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 5000},
                     {"date_mouvement", "2026-05-02"}, {"details", {{"canal", "especes"}}}}),
                QStringLiteral("id=eq.mv1"),
                deOrgContrat("mv-n",
                    {{"membre_id", "m1"}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 2000},
                        {"date_mouvement", "2026-05-03"}, {"details", {{"canal", "especes"}}}})}},
        {"credits",
            {deOrgContrat("c1",
                 {{"membre_id", "m1"}, {"capital", 30000}, {"taux", 5}, {"devise_code", "CDF"}, {"statut", "en_cours"},
                     {"date_octroi", "2026-01-10"}}),
                QStringLiteral("id=eq.c1"),
                deOrgContrat("c-n",
                    {{"membre_id", "m1"}, {"capital", 10000}, {"taux", 3}, {"devise_code", "CDF"},
                        {"statut", "en_cours"}, {"date_octroi", "2026-02-10"}, {"garantie", Json::object()}})}},
        {"caisses",
            {deOrgContrat("k1", {{"nom", "M-Pesa"}, {"type", "mobile_money"}, {"devise_code", "CDF"}}),
                QStringLiteral("id=eq.k1"), deOrgContrat("k-n", {{"nom", "Coffre"}, {"devise_code", "CDF"}})}},
        {"comptages_caisse",
            {deOrgContrat("cc1",
                 {{"caisse_id", "k1"}, {"date_comptage", "2026-05-02"}, {"devise_code", "CDF"}, {"solde_compte", 100},
                     {"solde_theorique", 100}, {"ecart", 0}}),
                QStringLiteral("id=eq.cc1"),
                deOrgContrat("cc-n",
                    {{"caisse_id", "k1"}, {"date_comptage", "2026-05-03"}, {"devise_code", "CDF"}, {"solde_compte", 90},
                        {"solde_theorique", 100}, {"ecart", -10}})}},
        {"ecritures_manuelles",
            {deOrgContrat("e1", {{"date_ecriture", "2026-05-02"}, {"libelle", "Report"}, {"lignes", Json::array()}}),
                QStringLiteral("id=eq.e1"),
                deOrgContrat(
                    "e-n", {{"date_ecriture", "2026-05-03"}, {"libelle", "Report"}, {"lignes", Json::array()}})}},
        {"taux_change",
            {deOrgContrat("t1",
                 {{"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 2800}, {"date_effet", "2026-05-01"}}),
                QStringLiteral("id=eq.t1"),
                deOrgContrat("t-n",
                    {{"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 2850},
                        {"date_effet", "2026-05-02"}})}},
        {"organisation_devises",
            {deOrgContrat(nullptr, {{"devise_code", "USD"}, {"role", "supplementaire"}}),
                QStringLiteral("organisation_id=eq.org-a&devise_code=eq.USD"),
                deOrgContrat(nullptr, {{"devise_code", "EUR"}, {"role", "supplementaire"}})}},
        {"recus_archive",
            {deOrgContrat("rc1",
                 {{"membre_id", "m1"}, {"reunion_id", "r1"}, {"type", "reunion"}, {"reference", "RECU-1"},
                     {"titre", "Reçu de la réunion n° 1"}, {"contenu", "RECU\nMontant : 5 000 CDF"}}),
                QStringLiteral("id=eq.rc1"),
                deOrgContrat("rc-n",
                    {{"membre_id", "m1"}, {"type", "recu"}, {"reference", "RECU-2"}, {"titre", "Reçu"},
                        {"contenu", "RECU\nMontant : 2 000 CDF"}})}},
        {"preuves_paiement",
            {deOrgContrat("pp1", {{"caisse_id", "k1"}, {"canal", "mobile_money"}, {"reference", "X1"}}),
                QStringLiteral("id=eq.pp1"),
                deOrgContrat("pp-n", {{"caisse_id", "k1"}, {"canal", "mobile_money"}, {"reference", "X2"}})}},
        // A request states what its movements take out, as the program
        // writes it.
        {"validations",
            {deOrgContrat("v1",
                 {{"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 100},
                     {"contenu",
                         Json::array(
                             {deOrgContrat("vm1", {{"type", "depense"}, {"devise_code", "CDF"}, {"montant", 100}})})}}),
                QStringLiteral("id=eq.v1"),
                deOrgContrat("v-n",
                    {{"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 200},
                        {"contenu",
                            Json::array({deOrgContrat(
                                "vm-n", {{"type", "depense"}, {"devise_code", "CDF"}, {"montant", 200}})})}})}},
        {"bailleurs",
            {deOrgContrat("b1", {{"nom", "Fondation"}, {"montant", 1000}, {"devise_code", "CDF"}, {"statut", "actif"}}),
                QStringLiteral("id=eq.b1"),
                deOrgContrat("b-n",
                    {{"nom", "Banque"}, {"montant", 500}, {"devise_code", "CDF"}, {"statut", "actif"},
                        {"conditions", Json::object()}})}},
        {"organisation_modules",
            {deOrgContrat(nullptr, {{"module_code", "tontines"}, {"actif", true}}),
                QStringLiteral("organisation_id=eq.org-a&module_code=eq.tontines"),
                deOrgContrat(nullptr, {{"module_code", "credits"}, {"actif", true}})}},
        // The tables the program writes outside the queue.
        {"roles_org",
            {deOrgContrat("ro1", {{"nom", "Caissier"}, {"permissions", Json::object()}, {"limites", Json::object()}}),
                QStringLiteral("id=eq.ro1"),
                deOrgContrat(
                    "ro-n", {{"nom", "Secrétaire"}, {"permissions", Json::object()}, {"limites", Json::object()}})}},
        {"equipe_org",
            {deOrgContrat("e-t", {{"nom", "Trésorier"}, {"role", "tresorier"}, {"statut", "invite"}}),
                QStringLiteral("id=eq.e-t"), Json()}},
        {"partages_bailleur",
            {deOrgContrat("pb1", {{"categorie", "rapport"}, {"titre", "Rapport"}}), QStringLiteral("id=eq.pb1"),
                deOrgContrat("pb-n", {{"categorie", "rapport"}, {"titre", "Bilan"}})}},
        {"objectifs_epargne",
            {deOrgContrat("ob1", {{"membre_id", "m1"}, {"titre", "Toit"}, {"montant", 1000}, {"devise_code", "CDF"}}),
                QStringLiteral("id=eq.ob1"),
                deOrgContrat(
                    "ob-n", {{"membre_id", "m1"}, {"titre", "Moto"}, {"montant", 5000}, {"devise_code", "CDF"}})}},
        {"decisions",
            {Json(), QStringLiteral("id=eq.d1"),
                deOrgContrat("d-n",
                    {{"question", "Acheter ?"}, {"pour", 3}, {"contre", 1}, {"abstention", 0}, {"majorite", "simple"},
                        {"resultat", "adoptee"}, {"date_decision", "2026-05-02"}})}},
        {"organisation_conformite",
            {deOrgContrat(nullptr, {{"statut_juridique", "ASBL"}}), QStringLiteral("organisation_id=eq.org-a"),
                Json()}},
        // Rows of a user's own or of the publisher's: no team member writes
        // them.
        {"profils", {Json(), QStringLiteral("id=eq.x"), Json()}},
        {"version_app", {Json(), QStringLiteral("id=eq.1"), Json()}},
        {"avis_testeurs", {Json(), QStringLiteral("id=eq.x"), Json()}},
        {"candidatures_testeurs", {Json(), QStringLiteral("id=eq.x"), Json()}},
        {"messages_site", {Json(), QStringLiteral("id=eq.x"), Json()}},
    };
    return m;
}

// The row of org-b a reference may name instead of org-a's.
const std::map<std::string_view, const char *> &autresOrgContrat()
{
    static const std::map<std::string_view, const char *> a = {
        {"membres", "m2"}, {"reunions", "r2"}, {"caisses", "k2"}, {"credits", "c2"}};
    return a;
}
const std::map<std::string_view, const char *> &deLOrgContrat()
{
    static const std::map<std::string_view, const char *> a = {
        {"membres", "m1"}, {"reunions", "r1"}, {"caisses", "k1"}, {"credits", "c1"}};
    return a;
}

// Org-a of P, org-b of X, and one stored row of org-a for each table.
class BancContrat
{
public:
    ServeurTest serveur;
    QString p, x;

    BancContrat()
    {
        p = serveur.creerCompte(QStringLiteral("p@contrat.cd"), QStringLiteral("secret123"));
        x = serveur.creerCompte(QStringLiteral("x@contrat.cd"), QStringLiteral("secret123"));
        ServeurTest &s = serveur;
        s.semer("types_organisation", Json{{"id", "t-avec"}, {"code", "avec"}, {"nom", "AVEC"}});
        s.semer("organisations",
            Json::array({Json{{"id", kOrgContrat}, {"nom", "AVEC Umoja"}, {"type_id", "t-avec"},
                             {"devise_reference", "CDF"}, {"proprietaire_id", u8(p)}, {"config", Json::object()}},
                Json{{"id", "org-b"}, {"nom", "AVEC Autre"}, {"type_id", "t-avec"}, {"devise_reference", "CDF"},
                    {"proprietaire_id", u8(x)}}}));
        s.semer("equipe_org",
            Json::array({deOrgContrat("e-p", {{"user_id", u8(p)}, {"role", "proprietaire"}, {"statut", "actif"}}),
                Json{{"id", "e-x"}, {"organisation_id", "org-b"}, {"user_id", u8(x)}, {"role", "proprietaire"},
                    {"statut", "actif"}}}));
        const auto deB = [](const char *id, Json l) {
            l["id"] = id;
            l["organisation_id"] = "org-b";
            return l;
        };
        s.semer("membres",
            Json::array({deOrgContrat("m3", {{"numero", 3}, {"nom_complet", "Furaha"}}),
                deB("m2", {{"numero", 1}, {"nom_complet", "Neema"}})}));
        s.semer("reunions", deB("r2", {{"numero", 1}, {"date_reunion", "2026-05-02"}}));
        s.semer("caisses", deB("k2", {{"nom", "Coffre"}, {"devise_code", "CDF"}}));
        s.semer("credits", deB("c2", {{"membre_id", "m2"}, {"capital", 100}, {"devise_code", "CDF"}}));
        for (const auto &[table, modele] : modelesContrat())
            if (!modele.stockee.is_null())
                s.semer(QString::fromStdString(table), modele.stockee);
    }

    // methode "UPSERT": a POST that merges a row whose key is taken.
    ServeurTest::Reponse appeler(QByteArray methode, const QString &chemin, const QByteArray &corps)
    {
        QMap<QString, QString> entetes;
        const bool upsert = methode == "UPSERT";
        if (upsert)
            methode = "POST";
        entetes.insert(QStringLiteral("apikey"), ServeurTest::cle());
        entetes.insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + serveur.jetonPour(p));
        entetes.insert(QStringLiteral("accept-profile"), QStringLiteral("nuvra"));
        entetes.insert(QStringLiteral("content-profile"), QStringLiteral("nuvra"));
        entetes.insert(QStringLiteral("prefer"),
            upsert ? QStringLiteral("return=representation,resolution=merge-duplicates")
                   : QStringLiteral("return=representation"));
        QString moi;
        return serveur.traiter(methode, "/rest/v1/" + chemin.toUtf8(), entetes, corps, &moi);
    }

    std::map<QString, Json> etat() const
    {
        std::map<QString, Json> r;
        for (const QString &t : serveur.nomsTables())
            r[t] = serveur.lignes(t);
        return r;
    }
};

// One fault: the cell written, the cell its well-formed twin writes, the
// sentence.
struct FauteContrat
{
    std::string nom;
    std::string colonne;
    Json mauvaise;
    std::string colonneBonne;
    Json bonne;
    QString phrase;
};

// The faults a table's declared columns allow.
std::vector<FauteContrat> fautesContrat(const contrat::Table &t, const ModeleContrat &m)
{
    std::vector<FauteContrat> r;
    const Json &base = m.nouvelle.is_null() ? m.stockee : m.nouvelle;
    // The twin of an unknown column writes a declared one instead: the
    // first the well-formed row gives besides its keys and references.
    std::string temoin = "nom";
    Json valeurTemoin = "AVEC Umoja 2";
    if (base.is_object())
        for (auto it = base.begin(); it != base.end(); ++it)
            if (it.key() != "id" && !it.key().ends_with("_id")) {
                temoin = it.key();
                valeurTemoin = it.value();
                break;
            }
    r.push_back(FauteContrat{
        "colonne inconnue", "bonus", Json(1), temoin, valeurTemoin, contrat::messageColonneInconnue(t.nom, "bonus")});
    const contrat::Colonne *nombre = nullptr;
    const contrat::Colonne *carte = nullptr;
    for (const contrat::Colonne &c : t.colonnes) {
        // (A member's or meeting's number is unique in its organisation.)
        if (!nombre && c.genre == contrat::Genre::Nombre && c.nom != "numero")
            nombre = &c;
        if (!carte && c.genre == contrat::Genre::Carte)
            carte = &c;
    }
    if (nombre) {
        const std::string col(nombre->nom);
        const QString phrase = contrat::messageGenre(col, nombre->genre);
        // The twin keeps the row's own number where it gives one: another
        // rule may tie it to the row (a request's amount is what its
        // movements take out).
        const auto jumeau = [&](int autre) {
            return base.contains(col) && base[col].is_number() ? base[col] : Json(autre);
        };
        r.push_back(FauteContrat{"nombre en texte", col, Json("12"), col, jumeau(12), phrase});
        r.push_back(FauteContrat{"NaN en texte", col, Json("NaN"), col, jumeau(7), phrase});
    }
    if (carte) {
        const std::string col(carte->nom);
        const int taille = t.taille > 0 ? t.taille : contrat::kTailleLigne;
        r.push_back(FauteContrat{"ligne trop grande", col, lourdContrat(taille / 2000 + 2), col, lourdContrat(2),
            contrat::messageTaille(taille)});
        r.push_back(FauteContrat{"trop imbriquée", col, imbriqueContrat(contrat::kProfondeur), col, imbriqueContrat(3),
            contrat::messageProfondeur()});
    }
    for (const contrat::Reference &ref : contrat::references(t.nom)) {
        const auto b = autresOrgContrat().find(ref.table);
        if (b == autresOrgContrat().end() || ref.colonne == t.parent)
            continue;
        const std::string col(ref.colonne);
        const Json bonne = base.contains(col) ? base[col] : Json(deLOrgContrat().at(ref.table));
        r.push_back(FauteContrat{"autre organisation", col, Json(b->second), col, bonne,
            messageReferenceIntrouvable(vueContrat(ref.colonne))});
        break;
    }
    return r;
}

} // namespace contrat_serveur

using namespace contrat_serveur;

class TestContratServeur : public QObject
{
    Q_OBJECT

private slots:
    // Every declared table the bench holds has a model: a table added to
    // the contract is tried here too.
    void chaqueTableEssayee()
    {
        for (const contrat::Table &t : contrat::tables())
            QVERIFY2(modelesContrat().count(std::string(t.nom)), qPrintable(vueContrat(t.nom)));
    }

    void portes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("verbe");
        QTest::addColumn<QString>("colonne");
        QTest::addColumn<Json>("mauvaise");
        QTest::addColumn<QString>("colonneBonne");
        QTest::addColumn<Json>("bonne");
        QTest::addColumn<QString>("phrase");
        for (const contrat::Table &t : contrat::tables()) {
            const auto m = modelesContrat().find(std::string(t.nom));
            if (m == modelesContrat().end())
                continue;
            for (const FauteContrat &f : fautesContrat(t, m->second)) {
                const auto ligne = [&](const char *verbe) {
                    const QString nom =
                        QStringLiteral("%1, %2, %3")
                            .arg(vueContrat(t.nom), QString::fromStdString(f.nom), QString::fromLatin1(verbe));
                    QTest::newRow(qPrintable(nom))
                        << vueContrat(t.nom) << QString::fromLatin1(verbe) << QString::fromStdString(f.colonne)
                        << f.mauvaise << QString::fromStdString(f.colonneBonne) << f.bonne << f.phrase;
                };
                if ((t.inserer & (contrat::Membres | contrat::Proprietaire)) && !m->second.nouvelle.is_null())
                    ligne("insert");
                if (t.modifier & (contrat::Membres | contrat::Proprietaire)) {
                    ligne("update");
                    if (!m->second.stockee.is_null())
                        ligne("upsert");
                }
            }
        }
    }
    void portes()
    {
        QFETCH(QString, table);
        QFETCH(QString, verbe);
        QFETCH(QString, colonne);
        QFETCH(Json, mauvaise);
        QFETCH(QString, colonneBonne);
        QFETCH(Json, bonne);
        QFETCH(QString, phrase);
        const ModeleContrat &m = modelesContrat().at(table.toStdString());
        // The request of the verb, its column col holding v.
        const auto requete = [&](BancContrat &banc, const QString &col, const Json &v) {
            Json corps = verbe == QLatin1String("insert") ? m.nouvelle
                : verbe == QLatin1String("upsert")        ? m.stockee
                                                          : Json::object();
            corps[col.toStdString()] = v;
            const QByteArray brut = QByteArray::fromStdString(corps.dump());
            if (verbe == QLatin1String("update"))
                return banc.appeler("PATCH", table + QLatin1Char('?') + m.filtre, brut);
            return banc.appeler(verbe == QLatin1String("upsert") ? "UPSERT" : "POST", table, brut);
        };
        {
            BancContrat banc;
            const auto avant = banc.etat();
            const ServeurTest::Reponse r = requete(banc, colonne, mauvaise);
            QCOMPARE(r.statut, 400);
            const Json erreur = json::decoder(r.corps.toStdString());
            QCOMPARE(json::texte(erreur, "code"), QStringLiteral("P0001"));
            QCOMPARE(json::texte(erreur, "message"), phrase);
            QVERIFY(banc.etat() == avant);
        }
        // The well-formed twin: written, the row holding it.
        BancContrat banc;
        const ServeurTest::Reponse r = requete(banc, colonneBonne, bonne);
        QVERIFY2(r.statut == 200 || r.statut == 201, r.corps.constData());
        const Json lignes = json::decoder(r.corps.toStdString());
        QVERIFY(lignes.is_array() && lignes.size() == 1);
        QCOMPARE(lignes[0].value(colonneBonne.toStdString(), Json()), bonne);
    }

    // A body of 100,000 nested lists: refused before it is read, every row
    // as it was, and the server serves the next request.
    void imbricationExtreme()
    {
        BancContrat banc;
        const auto avant = banc.etat();
        const QByteArray profond = QByteArray(100000, '[') + QByteArray(100000, ']');
        const ServeurTest::Reponse r = banc.appeler("POST", QStringLiteral("mouvements"), profond);
        QCOMPARE(r.statut, 400);
        const Json erreur = json::decoder(r.corps.toStdString());
        QCOMPARE(json::texte(erreur, "code"), QStringLiteral("P0001"));
        QCOMPARE(json::texte(erreur, "message"), contrat::messageProfondeur());
        QVERIFY(banc.etat() == avant);
        const ServeurTest::Reponse suivante = banc.appeler("POST", QStringLiteral("mouvements"),
            QByteArray::fromStdString(modelesContrat().at("mouvements").nouvelle.dump()));
        QCOMPARE(suivante.statut, 201);
    }

    // A presence names its organisation through its meeting: another
    // organisation's member is refused there, on every verb.
    void presenceDUneAutreOrganisation()
    {
        BancContrat banc;
        const auto avant = banc.etat();
        const Json autre{{"reunion_id", "r1"}, {"membre_id", "m2"}, {"present", true}};
        const ServeurTest::Reponse r =
            banc.appeler("POST", QStringLiteral("presences"), QByteArray::fromStdString(autre.dump()));
        QCOMPARE(r.statut, 400);
        QCOMPARE(json::texte(json::decoder(r.corps.toStdString()), "message"),
            messageReferenceIntrouvable(QStringLiteral("membre_id")));
        QVERIFY(banc.etat() == avant);
        const Json sansReunion{{"reunion_id", "r-nulle"}, {"membre_id", "m3"}, {"present", true}};
        const ServeurTest::Reponse s =
            banc.appeler("POST", QStringLiteral("presences"), QByteArray::fromStdString(sansReunion.dump()));
        // A meeting that is no row gives no organisation: row security
        // refuses it before the gate.
        QCOMPARE(s.statut, 403);
        QVERIFY(banc.etat() == avant);
    }
};

QTEST_GUILESS_MAIN(TestContratServeur)
#include "tst_contrat_serveur.moc"
