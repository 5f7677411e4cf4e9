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

const char *const kOrgA = "org-a";

QString qsv(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A map nested n levels deep.
Json imbrique(int n)
{
    Json v = Json::object();
    for (int i = 1; i < n; ++i)
        v = Json{{"a", std::move(v)}};
    return v;
}

// A map of n texts of 2000 characters, each within its bound.
Json lourd(int n)
{
    Json d = Json::object();
    for (int i = 0; i < n; ++i)
        d["note_" + std::to_string(i)] = std::string(2000, 'x');
    return d;
}

// What each declared table's rows are in the bench: a stored row of
// org-a (its filter for an update), a well-formed new one to insert, and
// the row of org-b each reference column may name instead of org-a's.
struct Modele
{
    Json stockee;
    QString filtre;
    Json nouvelle;
};

Json deA(const char *id, Json l)
{
    if (id)
        l["id"] = id;
    l["organisation_id"] = kOrgA;
    return l;
}

const std::map<std::string, Modele> &modeles()
{
    static const std::map<std::string, Modele> m = {
        {"organisations", {Json(), QStringLiteral("id=eq.org-a"), Json()}},
        {"membres",
            {deA("m1", {{"numero", 1}, {"nom_complet", "Awa"}}), QStringLiteral("id=eq.m1"),
                deA("m-n", {{"nom_complet", "Neema"}, {"numero", 9}})}},
        {"reunions",
            {deA("r1", {{"numero", 1}, {"date_reunion", "2026-05-02"}}), QStringLiteral("id=eq.r1"),
                deA("r-n", {{"numero", 9}, {"date_reunion", "2026-06-02"}})}},
        {"presences",
            {Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"present", true}},
                QStringLiteral("reunion_id=eq.r1&membre_id=eq.m1"),
                Json{{"reunion_id", "r1"}, {"membre_id", "m3"}, {"present", false}}}},
        {"mouvements",
            {deA("mv1",
                 {{"membre_id", "m1"}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 5000},
                     {"date_mouvement", "2026-05-02"}, {"details", {{"canal", "especes"}}}}),
                QStringLiteral("id=eq.mv1"),
                deA("mv-n",
                    {{"membre_id", "m1"}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 2000},
                        {"date_mouvement", "2026-05-03"}, {"details", {{"canal", "especes"}}}})}},
        {"credits",
            {deA("c1",
                 {{"membre_id", "m1"}, {"capital", 30000}, {"taux", 5}, {"devise_code", "CDF"}, {"statut", "en_cours"},
                     {"date_octroi", "2026-01-10"}}),
                QStringLiteral("id=eq.c1"),
                deA("c-n",
                    {{"membre_id", "m1"}, {"capital", 10000}, {"taux", 3}, {"devise_code", "CDF"},
                        {"statut", "en_cours"}, {"date_octroi", "2026-02-10"}, {"garantie", Json::object()}})}},
        {"caisses",
            {deA("k1", {{"nom", "M-Pesa"}, {"type", "mobile_money"}, {"devise_code", "CDF"}}),
                QStringLiteral("id=eq.k1"), deA("k-n", {{"nom", "Coffre"}, {"devise_code", "CDF"}})}},
        {"comptages_caisse",
            {deA("cc1",
                 {{"caisse_id", "k1"}, {"date_comptage", "2026-05-02"}, {"devise_code", "CDF"}, {"solde_compte", 100},
                     {"solde_theorique", 100}, {"ecart", 0}}),
                QStringLiteral("id=eq.cc1"),
                deA("cc-n",
                    {{"caisse_id", "k1"}, {"date_comptage", "2026-05-03"}, {"devise_code", "CDF"}, {"solde_compte", 90},
                        {"solde_theorique", 100}, {"ecart", -10}})}},
        {"ecritures_manuelles",
            {deA("e1", {{"date_ecriture", "2026-05-02"}, {"libelle", "Report"}, {"lignes", Json::array()}}),
                QStringLiteral("id=eq.e1"),
                deA("e-n", {{"date_ecriture", "2026-05-03"}, {"libelle", "Report"}, {"lignes", Json::array()}})}},
        {"taux_change",
            {deA("t1",
                 {{"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 2800}, {"date_effet", "2026-05-01"}}),
                QStringLiteral("id=eq.t1"),
                deA("t-n",
                    {{"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 2850},
                        {"date_effet", "2026-05-02"}})}},
        {"organisation_devises",
            {deA(nullptr, {{"devise_code", "USD"}, {"role", "supplementaire"}}),
                QStringLiteral("organisation_id=eq.org-a&devise_code=eq.USD"),
                deA(nullptr, {{"devise_code", "EUR"}, {"role", "supplementaire"}})}},
        {"recus_archive",
            {deA("rc1", {{"membre_id", "m1"}, {"numero", "R-1"}, {"contenu", Json::object()}}),
                QStringLiteral("id=eq.rc1"),
                deA("rc-n", {{"membre_id", "m1"}, {"numero", "R-2"}, {"contenu", Json::object()}})}},
        {"preuves_paiement",
            {deA("pp1", {{"caisse_id", "k1"}, {"canal", "mobile_money"}, {"reference", "X1"}}),
                QStringLiteral("id=eq.pp1"),
                deA("pp-n", {{"caisse_id", "k1"}, {"canal", "mobile_money"}, {"reference", "X2"}})}},
        {"validations",
            {deA("v1", {{"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 100}, {"contenu", Json::array()}}),
                QStringLiteral("id=eq.v1"),
                deA("v-n",
                    {{"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 200}, {"contenu", Json::array()}})}},
        {"bailleurs",
            {deA("b1", {{"nom", "Fondation"}, {"montant", 1000}, {"devise_code", "CDF"}, {"statut", "actif"}}),
                QStringLiteral("id=eq.b1"),
                deA("b-n",
                    {{"nom", "Banque"}, {"montant", 500}, {"devise_code", "CDF"}, {"statut", "actif"},
                        {"conditions", Json::object()}})}},
        {"organisation_modules",
            {deA(nullptr, {{"module_code", "tontines"}, {"actif", true}}),
                QStringLiteral("organisation_id=eq.org-a&module_code=eq.tontines"),
                deA(nullptr, {{"module_code", "credits"}, {"actif", true}})}},
    };
    return m;
}

// The row of org-b a reference may name instead of org-a's.
const std::map<std::string_view, const char *> &autresOrg()
{
    static const std::map<std::string_view, const char *> a = {
        {"membres", "m2"}, {"reunions", "r2"}, {"caisses", "k2"}, {"credits", "c2"}};
    return a;
}
const std::map<std::string_view, const char *> &deLOrgA()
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
            Json::array({Json{{"id", kOrgA}, {"nom", "AVEC Umoja"}, {"type_id", "t-avec"}, {"devise_reference", "CDF"},
                             {"proprietaire_id", u8(p)}, {"config", Json::object()}},
                Json{{"id", "org-b"}, {"nom", "AVEC Autre"}, {"type_id", "t-avec"}, {"devise_reference", "CDF"},
                    {"proprietaire_id", u8(x)}}}));
        s.semer("equipe_org",
            Json::array({deA("e-p", {{"user_id", u8(p)}, {"role", "proprietaire"}, {"statut", "actif"}}),
                Json{{"id", "e-x"}, {"organisation_id", "org-b"}, {"user_id", u8(x)}, {"role", "proprietaire"},
                    {"statut", "actif"}}}));
        const auto deB = [](const char *id, Json l) {
            l["id"] = id;
            l["organisation_id"] = "org-b";
            return l;
        };
        s.semer("membres",
            Json::array({deA("m3", {{"numero", 3}, {"nom_complet", "Furaha"}}),
                deB("m2", {{"numero", 1}, {"nom_complet", "Neema"}})}));
        s.semer("reunions", deB("r2", {{"numero", 1}, {"date_reunion", "2026-05-02"}}));
        s.semer("caisses", deB("k2", {{"nom", "Coffre"}, {"devise_code", "CDF"}}));
        s.semer("credits", deB("c2", {{"membre_id", "m2"}, {"capital", 100}, {"devise_code", "CDF"}}));
        for (const auto &[table, modele] : modeles())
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
        return serveur.traiter(methode, chemin.toUtf8(), entetes, corps, &moi);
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
struct Faute
{
    std::string nom;
    std::string colonne;
    Json mauvaise;
    std::string colonneBonne;
    Json bonne;
    QString phrase;
};

// The faults a table's declared columns allow.
std::vector<Faute> fautes(const contrat::Table &t, const Modele &m)
{
    std::vector<Faute> r;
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
    r.push_back(Faute{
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
        r.push_back(Faute{"nombre en texte", col, Json("12"), col, Json(12), phrase});
        r.push_back(Faute{"NaN en texte", col, Json("NaN"), col, Json(7), phrase});
    }
    if (carte) {
        const std::string col(carte->nom);
        const int taille = t.taille > 0 ? t.taille : contrat::kTailleLigne;
        r.push_back(
            Faute{"ligne trop grande", col, lourd(taille / 2000 + 2), col, lourd(2), contrat::messageTaille(taille)});
        r.push_back(Faute{
            "trop imbriquée", col, imbrique(contrat::kProfondeur), col, imbrique(3), contrat::messageProfondeur()});
    }
    for (const contrat::Reference &ref : contrat::references(t.nom)) {
        const auto b = autresOrg().find(ref.table);
        if (b == autresOrg().end() || ref.colonne == t.parent)
            continue;
        const std::string col(ref.colonne);
        const Json bonne = base.contains(col) ? base[col] : Json(deLOrgA().at(ref.table));
        r.push_back(Faute{
            "autre organisation", col, Json(b->second), col, bonne, messageReferenceIntrouvable(qsv(ref.colonne))});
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
            QVERIFY2(modeles().count(std::string(t.nom)), qPrintable(qsv(t.nom)));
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
            const auto m = modeles().find(std::string(t.nom));
            if (m == modeles().end())
                continue;
            for (const Faute &f : fautes(t, m->second)) {
                const auto ligne = [&](const char *verbe) {
                    const QString nom = QStringLiteral("%1, %2, %3")
                                            .arg(qsv(t.nom), QString::fromStdString(f.nom), QString::fromLatin1(verbe));
                    QTest::newRow(qPrintable(nom))
                        << qsv(t.nom) << QString::fromLatin1(verbe) << QString::fromStdString(f.colonne) << f.mauvaise
                        << QString::fromStdString(f.colonneBonne) << f.bonne << f.phrase;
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
        const Modele &m = modeles().at(table.toStdString());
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
            QByteArray::fromStdString(modeles().at("mouvements").nouvelle.dump()));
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
        QCOMPARE(s.statut, 400);
        QVERIFY(banc.etat() == avant);
    }
};

QTEST_GUILESS_MAIN(TestContratServeur)
#include "tst_contrat_serveur.moc"
