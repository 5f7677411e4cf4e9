// The row rules and procedure checks of the local test server, which stands
// for the hosted backend in every end-to-end test: each table and each
// procedure tried by the owner of an organisation, members of its team with
// and without the right, a suspended member, a custom role, a stranger (the
// owner of another organisation) and a caller with the public key alone.
#include "support/serveur_test.h"

#include <QUrl>
#include <QtTest>

using namespace serveur_test;

namespace regles_serveur {

// The callers, by letter: P owner, T treasurer, S secretary, L reader,
// U suspended treasurer, V custom role that validates, X stranger, A the
// public key alone.
const QString kAppelants = QStringLiteral("PTSLUVXA");
const QString kEquipe = QStringLiteral("PTSLUV");
const QString kConnectes = QStringLiteral("PTSLUVX");

const char *const kOrg = "org-a";

// "$moi" in a row or parameters stands for the caller's id.
Json avecAppelant(Json v, const QString &uid)
{
    if (v.is_string() && v.get_ref<const std::string &>() == "$moi")
        return u8(uid);
    if (v.is_object() || v.is_array())
        for (auto &e : v)
            e = avecAppelant(e, uid);
    return v;
}

// A table, its target row (by key), the change tried on it, the row tried
// as an insert, and who may read, insert, update and delete.
struct CasTable
{
    const char *table;
    Json cle;
    const char *colonne;
    Json valeur;
    Json nouvelle;
    const char *lecture, *insertion, *modification, *suppression;
};

const std::vector<CasTable> &casTables()
{
    static const std::vector<CasTable> t = {
        {"organisations", {{"id", kOrg}}, "nom", "Renommée", {{"id", "org-n"}, {"nom", "N"}, {"proprietaire_id", "$moi"}},
         "PTSLUV", "", "P", ""},
        // A stranger's team row of his own: the way in to any organisation.
        {"equipe_org", {{"id", "e-invite"}}, "role", "lecteur",
         {{"id", "e-n"}, {"organisation_id", kOrg}, {"user_id", "$moi"}, {"role", "tresorier"}, {"statut", "actif"}},
         "PTSLUV", "", "P", "P"},
        {"roles_org", {{"id", "r-libre"}}, "nom", "Autre", {{"id", "r-n"}, {"organisation_id", kOrg}, {"nom", "Nouveau"}},
         "PTSLUV", "P", "P", "P"},
        {"organisation_modules", {{"organisation_id", kOrg}, {"module_code", "epargne"}}, "actif", false,
         {{"organisation_id", kOrg}, {"module_code", "credit"}}, "PTSLUV", "P", "P", "P"},
        {"membres", {{"id", "m1"}}, "nom_complet", "Autre", {{"id", "m-n"}, {"organisation_id", kOrg}, {"numero", 2}},
         "PTSLUV", "PS", "PS", "PS"},
        {"reunions", {{"id", "r1"}}, "statut", "validee", {{"id", "r-n"}, {"organisation_id", kOrg}, {"numero", 2}},
         "PTSLUV", "PTS", "PTS", "PTS"},
        {"presences", {{"reunion_id", "r1"}, {"membre_id", "m1"}}, "statut", "absent",
         {{"reunion_id", "r1"}, {"membre_id", "m-n"}, {"statut", "present"}}, "PTSLUV", "PTS", "PTS", "PTS"},
        // The row carries the caller's own user id: it must not open the door.
        {"mouvements", {{"id", "mv1"}}, "montant", 1,
         {{"id", "mv-n"}, {"organisation_id", kOrg}, {"type", "epargne"}, {"montant", 10}, {"user_id", "$moi"}},
         "PTSLUV", "PTS", "PTS", "PTS"},
        {"credits", {{"id", "c1"}}, "statut", "solde", {{"id", "c-n"}, {"organisation_id", kOrg}, {"capital", 10}},
         "PTSLUV", "PTS", "PTS", "PTS"},
        {"preuves_paiement", {{"id", "pp1"}}, "libelle", "x", {{"id", "pp-n"}, {"organisation_id", kOrg}}, "PTSLUV", "PTS",
         "PTS", "PTS"},
        {"recus_archive", {{"id", "ra1"}}, "canal", "PDF", {{"id", "ra-n"}, {"organisation_id", kOrg}}, "PTSLUV", "PTSV",
         "PTSV", "PTSV"},
        {"fonds", {{"id", "f1"}}, "nom", "x", {{"id", "f-n"}, {"organisation_id", kOrg}}, "PTSLUV", "PT", "PT", "PT"},
        {"caisses", {{"id", "k1"}}, "nom", "x", {{"id", "k-n"}, {"organisation_id", kOrg}}, "PTSLUV", "PT", "PT", "PT"},
        {"comptages_caisse", {{"id", "cc1"}}, "ecart", 1, {{"id", "cc-n"}, {"organisation_id", kOrg}}, "PTSLUV", "PT", "PT",
         "PT"},
        {"ecritures_manuelles", {{"id", "em1"}}, "libelle", "x", {{"id", "em-n"}, {"organisation_id", kOrg}}, "PTSLUV", "PT",
         "PT", "PT"},
        {"clotures_periode", {{"id", "cp1"}}, "libelle", "x", {{"id", "cp-n"}, {"organisation_id", kOrg}}, "PTSLUV", "PT",
         "PT", "PT"},
        {"organisation_devises", {{"organisation_id", kOrg}, {"devise_code", "USD"}}, "role", "reference",
         {{"organisation_id", kOrg}, {"devise_code", "EUR"}, {"role", "autre"}}, "PTSLUV", "PT", "PT", "PT"},
        {"taux_change", {{"id", "tc1"}}, "taux", 1,
         {{"id", "tc-n"}, {"organisation_id", kOrg}, {"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 1}},
         "PTSLUV", "PT", "PT", "PT"},
        // Asked for in one's own name; decided through the procedures only.
        {"validations", {{"id", "v1"}}, "statut", "approuvee",
         {{"id", "v-n"}, {"organisation_id", kOrg}, {"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 1}},
         "PTSLUV", "PTS", "", ""},
        {"bailleurs", {{"id", "b1"}}, "notes", "x", {{"id", "b-n"}, {"organisation_id", kOrg}, {"nom", "Autre"}}, "PTSV",
         "PT", "PT", "PT"},
        {"organisation_conformite", {{"organisation_id", kOrg}}, "autorite", "x",
         {{"organisation_id", kOrg}, {"statut_juridique", "y"}}, "PTSLUV", "P", "P", "P"},
        {"demandes_adhesion", {{"id", "d1"}}, "statut", "acceptee", {{"id", "d-n"}, {"organisation_id", kOrg}}, "PTSLUV",
         "", "", ""},
        {"invitations", {{"code", "CODEA2345"}}, "role", "president",
         {{"code", "CODEN2345"}, {"organisation_id", kOrg}, {"role", "president"}, {"utilisee", false}}, "P", "", "", ""},
        {"liens_adhesion", {{"organisation_id", kOrg}}, "actif", false, {{"organisation_id", kOrg}, {"code", "n"}}, "", "",
         "", ""},
        {"types_organisation", {{"id", "t-avec"}}, "nom", "x", {{"id", "t-n"}, {"code", "n"}}, "PTSLUVX", "", "", ""},
        {"devises", {{"code", "CDF"}}, "nom", "x", {{"code", "EUR"}, {"nom", "Euro"}}, "PTSLUVX", "", "", ""},
        {"pays_devises", {{"pays_code", "CD"}, {"devise_code", "CDF"}}, "principale", false,
         {{"pays_code", "RW"}, {"devise_code", "RWF"}}, "PTSLUVX", "", "", ""},
        {"modules", {{"code", "epargne"}}, "nom", "x", {{"code", "n"}, {"nom", "N"}}, "PTSLUVX", "", "", ""},
        // The published version: read by every account, written by the maker's staff (P here).
        {"version_app", {{"id", 1}}, "obligatoire", true, {{"id", 2}, {"version", "9.9.9"}}, "PTSLUVX", "P", "P", "P"},
        // The owner's profile: read by those who work with her; one writes one's own.
        {"profils", {{"id", "$P"}}, "nom_complet", "x", {{"id", "$moi"}, {"nom_complet", "Moi"}}, "PTSLUV", "PTSLUVX", "P",
         "P"},
        {"admins_velmor", {{"user_id", "$P"}}, "note", "x", {{"user_id", "$moi"}}, "", "", "", ""},
    };
    return t;
}

// A request to the server as utilisateur (empty: the public key alone).
ServeurTest::Reponse appelerServeur(ServeurTest &serveur, const QString &utilisateur, const QByteArray &methode,
                                    const QString &chemin, const Json &corps = Json())
{
    QMap<QString, QString> entetes;
    entetes.insert(QStringLiteral("apikey"), ServeurTest::cle());
    const QString jeton = utilisateur.isEmpty() ? ServeurTest::cle() : serveur.jetonPour(utilisateur);
    entetes.insert(QStringLiteral("authorization"), QStringLiteral("Bearer ") + jeton);
    entetes.insert(QStringLiteral("accept-profile"), QStringLiteral("nuvra"));
    entetes.insert(QStringLiteral("content-profile"), QStringLiteral("nuvra"));
    entetes.insert(QStringLiteral("prefer"), QStringLiteral("return=representation"));
    QString qui;
    return serveur.traiter(methode, chemin.toUtf8(), entetes,
                           corps.is_null() ? QByteArray() : QByteArray::fromStdString(json::encoder(corps)), &qui);
}

size_t nombreLu(const ServeurTest::Reponse &r)
{
    const Json l = json::decoder(r.corps.toStdString());
    return r.statut == 200 && l.is_array() ? l.size() : 0;
}

class Banc
{
public:
    ServeurTest serveur;
    QHash<QChar, QString> comptes;

    Banc()
    {
        for (const QChar c : QStringLiteral("PTSLUVX"))
            comptes.insert(c, serveur.creerCompte(QStringLiteral("%1@exemple.cd").arg(c), QStringLiteral("secret123")));
        semer();
    }

    QString id(QChar c) const { return comptes.value(c); }

    // "$P"… stand for the accounts' ids.
    Json comptesDans(Json v) const
    {
        if (v.is_string()) {
            const QString t = qs(v.get_ref<const std::string &>());
            if (t.size() == 2 && t[0] == QLatin1Char('$') && comptes.contains(t[1]))
                return u8(id(t[1]));
        }
        if (v.is_object() || v.is_array())
            for (auto &e : v)
                e = comptesDans(e);
        return v;
    }

    ServeurTest::Reponse appeler(QChar appelant, const QByteArray &methode, const QString &chemin, const Json &corps = Json())
    {
        return appelerServeur(serveur, appelant == QLatin1Char('A') ? QString() : id(appelant), methode, chemin, corps);
    }

    // The stored rows whose columns hold the key's values.
    Json lignesDe(const QString &table, const Json &cle) const
    {
        Json r = Json::array();
        for (const Json &l : serveur.lignes(table)) {
            bool tout = true;
            for (auto it = cle.begin(); it != cle.end(); ++it)
                tout = tout && l.value(it.key(), Json()) == it.value();
            if (tout)
                r.push_back(l);
        }
        return r;
    }

    void retirer(const QString &table, const Json &cle)
    {
        const Json avant = serveur.lignes(table);
        serveur.vider(table);
        for (const Json &l : avant) {
            bool tout = true;
            for (auto it = cle.begin(); it != cle.end(); ++it)
                tout = tout && l.value(it.key(), Json()) == it.value();
            if (!tout)
                serveur.semer(table, l);
        }
    }

private:
    void semer()
    {
        ServeurTest &s = serveur;
        const auto org = [](const char *id, Json l) {
            l["id"] = id;
            l["organisation_id"] = kOrg;
            return l;
        };
        s.semer("types_organisation", Json{{"id", "t-avec"}, {"code", "avec"}, {"nom", "AVEC"}});
        s.semer("organisations", Json::array({Json{{"id", kOrg}, {"nom", "AVEC Umoja"}, {"type_id", "t-avec"}, {"proprietaire_id", u8(id('P'))}},
                                              Json{{"id", "org-b"}, {"nom", "AVEC Autre"}, {"type_id", "t-avec"}, {"proprietaire_id", u8(id('X'))}}}));
        s.semer("roles_org", Json::array({org("r-valideur", {{"nom", "Valideur"}, {"permissions", {{"valider", true}, {"rapports", true}}}}),
                                          org("r-libre", {{"nom", "Libre"}, {"permissions", Json::object()}})}));
        const auto equipe = [&](const char *ligne, QChar c, const char *role, const char *statut) {
            return org(ligne, {{"user_id", u8(id(c))}, {"role", role}, {"statut", statut}});
        };
        Json v = equipe("e-v", 'V', "perso", "actif");
        v["role_perso_id"] = "r-valideur";
        s.semer("equipe_org", Json::array({equipe("e-p", 'P', "proprietaire", "actif"), equipe("e-t", 'T', "tresorier", "actif"),
                                           equipe("e-s", 'S', "secretaire", "actif"), equipe("e-l", 'L', "lecteur", "actif"),
                                           equipe("e-u", 'U', "tresorier", "suspendu"), v,
                                           org("e-invite", {{"role", "agent"}, {"statut", "invite"}, {"user_id", nullptr}}),
                                           Json{{"id", "e-x"}, {"organisation_id", "org-b"}, {"user_id", u8(id('X'))},
                                                {"role", "proprietaire"}, {"statut", "actif"}}}));
        s.semer("organisation_modules", Json{{"organisation_id", kOrg}, {"module_code", "epargne"}, {"actif", true}});
        s.semer("membres", org("m1", {{"numero", 1}, {"nom_complet", "Awa"}, {"telephone", "+243 81 000 0001"}}));
        s.semer("reunions", org("r1", {{"numero", 1}, {"date_reunion", "2024-05-04"}}));
        s.semer("presences", Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"statut", "present"}});
        s.semer("mouvements", org("mv1", {{"membre_id", "m1"}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 5000}}));
        s.semer("credits", org("c1", {{"membre_id", "m1"}, {"capital", 20000}, {"statut", "en_cours"}}));
        for (const auto &[table, ligne] : {std::pair{"preuves_paiement", "pp1"}, std::pair{"recus_archive", "ra1"}, std::pair{"fonds", "f1"},
                                           std::pair{"caisses", "k1"}, std::pair{"comptages_caisse", "cc1"},
                                           std::pair{"ecritures_manuelles", "em1"}, std::pair{"clotures_periode", "cp1"}})
            s.semer(QString::fromLatin1(table), org(ligne, Json::object()));
        s.semer("devises", Json{{"code", "CDF"}, {"nom", "Franc congolais"}, {"decimales", 2}});
        s.semer("pays_devises", Json{{"pays_code", "CD"}, {"devise_code", "CDF"}, {"principale", true}});
        s.semer("organisation_devises", Json{{"organisation_id", kOrg}, {"devise_code", "USD"}, {"role", "autre"}});
        s.semer("taux_change", org("tc1", {{"devise_source", "USD"}, {"devise_cible", "CDF"}, {"taux", 2800}, {"date_effet", "2024-05-01"}}));
        // A pending request of 900,000 asked by the treasurer.
        s.semer("validations", org("v1", {{"nature", "depense"}, {"devise_code", "CDF"}, {"montant", 900000}, {"statut", "en_attente"},
                                          {"demande_par", u8(id('T'))},
                                          {"contenu", Json::array({{{"id", "mv-v1"}, {"type", "depense"}, {"devise_code", "CDF"},
                                                                    {"montant", 900000}}})}}));
        s.semer("bailleurs", org("b1", {{"nom", "Fondation Amani"}, {"telephone", "+243 99 000 0000"}, {"montant", 1000000}}));
        s.semer("organisation_conformite", Json{{"organisation_id", kOrg}, {"statut_juridique", "association"}});
        s.semer("demandes_adhesion", org("d1", {{"nom_complet", "Furaha"}, {"telephone", "+243 81 234 5678"}}));
        s.semer("invitations", Json{{"code", "CODEA2345"}, {"organisation_id", kOrg}, {"role", "tresorier"}, {"utilisee", false}});
        s.semer("liens_adhesion", Json{{"organisation_id", kOrg}, {"code", "abcdefghij"}, {"actif", true}});
        s.semer("version_app", Json{{"id", 1}, {"version", "1.0.0"}, {"obligatoire", false}});
        for (const QChar c : QStringLiteral("PTSLUVX"))
            s.semer("profils", Json{{"id", u8(id(c))}, {"nom_complet", u8(QString(c))}});
        s.semer("admins_velmor", Json{{"user_id", u8(id('P'))}});
    }
};

// The query string selecting the key's row.
QString filtre(const Json &cle)
{
    QStringList f;
    for (auto it = cle.begin(); it != cle.end(); ++it)
        f << qs(it.key()) + QStringLiteral("=eq.") + QString::fromUtf8(QUrl::toPercentEncoding(json::enTexte(it.value())));
    return f.join(QLatin1Char('&'));
}

} // namespace regles_serveur

using namespace regles_serveur;

class TestReglesServeur : public QObject
{
    Q_OBJECT

private slots:
    void tables_data()
    {
        QTest::addColumn<int>("cas");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<bool>("permis");
        const QStringList actions = {QStringLiteral("lire"), QStringLiteral("inserer"), QStringLiteral("modifier"),
                                     QStringLiteral("supprimer")};
        for (int i = 0; i < int(casTables().size()); ++i) {
            const CasTable &c = casTables()[size_t(i)];
            const char *permis[] = {c.lecture, c.insertion, c.modification, c.suppression};
            for (int a = 0; a < actions.size(); ++a)
                for (const QChar appelant : kAppelants)
                    QTest::addRow("%s %s %c", c.table, qPrintable(actions[a]), appelant.toLatin1())
                        << i << actions[a] << appelant << QString::fromLatin1(permis[a]).contains(appelant);
        }
    }
    void tables()
    {
        QFETCH(int, cas);
        QFETCH(QString, action);
        QFETCH(QChar, appelant);
        QFETCH(bool, permis);
        const CasTable &c = casTables()[size_t(cas)];
        Banc b;
        const QString table = QString::fromLatin1(c.table);
        const QString moi = appelant == QLatin1Char('A') ? QString() : b.id(appelant);
        const Json cle = b.comptesDans(c.cle);
        QCOMPARE(b.lignesDe(table, cle).size(), size_t(1)); // the target is there
        const QString chemin = QStringLiteral("/rest/v1/") + table;

        if (action == QLatin1String("lire")) {
            const auto r = b.appeler(appelant, "GET", chemin + QLatin1Char('?') + filtre(cle));
            QCOMPARE(r.statut, 200);
            QCOMPARE(json::decoder(r.corps.toStdString()).size(), size_t(permis ? 1 : 0));
        } else if (action == QLatin1String("inserer")) {
            const Json ligne = avecAppelant(c.nouvelle, moi);
            // A row of the same key (one per organisation, one's own profile) makes room.
            Json cleNouvelle = Json::object();
            for (const char *k : {"id", "code", "user_id"})
                if (ligne.contains(k))
                    cleNouvelle[k] = ligne[k];
            if (cleNouvelle.empty())
                cleNouvelle = ligne;
            if (table == QLatin1String("organisation_conformite") || table == QLatin1String("liens_adhesion"))
                cleNouvelle = Json{{"organisation_id", kOrg}};
            b.retirer(table, cleNouvelle);
            const auto r = b.appeler(appelant, "POST", chemin, ligne);
            QCOMPARE(b.lignesDe(table, cleNouvelle).size(), size_t(permis ? 1 : 0));
            if (!permis)
                QVERIFY2(r.corps.contains("42501"), r.corps.constData());
        } else if (action == QLatin1String("modifier")) {
            b.appeler(appelant, "PATCH", chemin + QLatin1Char('?') + filtre(cle), Json{{c.colonne, c.valeur}});
            const Json apres = b.lignesDe(table, cle);
            QCOMPARE(!apres.empty() && apres[0].value(c.colonne, Json()) == c.valeur, permis);
        } else {
            b.appeler(appelant, "DELETE", chemin + QLatin1Char('?') + filtre(cle));
            QCOMPARE(b.lignesDe(table, cle).empty(), permis);
        }
    }

    void procedures_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("parametres");
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<bool>("permis");
        const Json creation{{"nom", "AVEC Neuve"}, {"type_code", "avec"}, {"variante", ""}, {"pays_code", "CD"},
                            {"devise_locale", "CDF"}, {"devise_internationale", ""}, {"devise_supplementaire", ""},
                            {"cycle_mois", 12}, {"reglemente", false}, {"date_creation", "2024-05-01"},
                            {"modules", Json::array({"epargne"})}, {"champs_membre_requis", Json::array()},
                            {"caisse_nom", ""}, {"config", Json::object()}, {"conformite", Json::object()}};
        const struct
        {
            const char *nom;
            Json parametres;
            QString permis;
        } procedures[] = {
            // A stranger approving another organisation's 900,000 would
            // record its movement; the requester never approves her own.
            {"decider_validation", {{"p_id", "v1"}, {"p_approuver", true}}, QStringLiteral("PV")},
            {"decider_validation", {{"p_id", "v1"}, {"p_approuver", false}}, QStringLiteral("PV")},
            {"retirer_validation", {{"p_id", "v1"}}, QStringLiteral("T")},
            {"creer_invitation", {{"p_org", kOrg}, {"p_role", "tresorier"}, {"p_nom", "Neema"}}, QStringLiteral("P")},
            {"nouvelle_invitation", {{"p_id", "e-invite"}}, QStringLiteral("P")},
            {"nouveau_code", {{"p_id", "e-invite"}}, QStringLiteral("P")},
            {"deconnecter_membre", {{"p_id", "e-t"}}, QStringLiteral("P")},
            {"lien_adhesion", {{"p_org", kOrg}, {"p_action", "voir"}}, kEquipe},
            {"lien_adhesion", {{"p_org", kOrg}, {"p_action", "nouveau"}}, QStringLiteral("PS")},
            {"traiter_adhesion", {{"p_demande", "d1"}, {"p_accepter", true}}, QStringLiteral("PS")},
            {"supprimer_organisation", {{"p_org", kOrg}, {"p_nom", "AVEC Umoja"}}, QStringLiteral("P")},
            {"mes_permissions", Json::object(), kConnectes},
            {"accepter_invitations", Json::object(), kConnectes},
            // The code is the proof: whoever holds it joins.
            {"utiliser_invitation", {{"p_code", "CODEA2345"}, {"p_appareil", "PC"}, {"p_nom", "Moi"}}, kConnectes},
            {"creer_organisation", {{"p", creation}}, kConnectes},
            {"est_admin_velmor", Json::object(), kAppelants},
            {"supprimer_mon_compte", {{"p_confirmation", "SUPPRIMER"}}, kConnectes},
        };
        for (const auto &p : procedures)
            for (const QChar appelant : kAppelants)
                QTest::addRow("%s %s %c", p.nom, json::encoder(p.parametres).c_str(), appelant.toLatin1())
                    << QString::fromLatin1(p.nom) << QString::fromStdString(json::encoder(p.parametres)) << appelant
                    << p.permis.contains(appelant);
    }
    void procedures()
    {
        QFETCH(QString, nom);
        QFETCH(QString, parametres);
        QFETCH(QChar, appelant);
        QFETCH(bool, permis);
        Banc b;
        const size_t mouvements = b.serveur.lignes(QStringLiteral("mouvements")).size();
        const auto r = b.appeler(appelant, "POST", QStringLiteral("/rest/v1/rpc/") + nom, json::decoder(parametres));
        QVERIFY2((r.statut == 200) == permis, r.corps.constData());
        // Outsiders meet the refusal of their rights, not a procedure's own rule.
        if (!permis && (appelant == QLatin1Char('X') || appelant == QLatin1Char('A')))
            QVERIFY2(r.corps.contains("42501"), r.corps.constData());
        if (nom == QLatin1String("decider_validation")) {
            const bool approuve = json::booleen(json::decoder(parametres), "p_approuver");
            QCOMPARE(b.serveur.lignes(QStringLiteral("mouvements")).size(), mouvements + (permis && approuve ? 1 : 0));
            QCOMPARE(json::texte(b.serveur.lignesOu(QStringLiteral("validations"), QStringLiteral("id"), "v1")[0], "statut")
                         == QLatin1String("en_attente"),
                     !permis);
        }
    }

    // A row of another organisation does not move into this one through an
    // update either, nor does a request in someone else's name get asked.
    void ecrituresDetournees()
    {
        Banc b;
        b.serveur.semer(QStringLiteral("mouvements"),
                        Json{{"id", "mv-b"}, {"organisation_id", "org-b"}, {"type", "epargne"}, {"montant", 1}});
        b.appeler('X', "PATCH", QStringLiteral("/rest/v1/mouvements?id=eq.mv-b"), Json{{"organisation_id", kOrg}});
        QCOMPARE(json::texte(b.serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), "mv-b")[0], "organisation_id"),
                 QStringLiteral("org-b"));
        QVERIFY(b.appeler('T', "POST", QStringLiteral("/rest/v1/validations"),
                          Json{{"id", "v-autre"}, {"organisation_id", kOrg}, {"nature", "depense"}, {"devise_code", "CDF"},
                               {"montant", 1}, {"demande_par", u8(b.id('S'))}})
                    .corps.contains("42501"));
        const auto r = b.appeler('T', "POST", QStringLiteral("/rest/v1/validations"),
                                 Json{{"id", "v-moi"}, {"organisation_id", kOrg}, {"nature", "depense"}, {"devise_code", "CDF"},
                                      {"montant", 1}});
        QCOMPARE(r.statut, 201);
        QCOMPARE(json::texte(b.serveur.lignesOu(QStringLiteral("validations"), QStringLiteral("id"), "v-moi")[0], "demande_par"),
                 b.id('T'));
    }

    // Pages read after a key (cree_le, id), and by offset, give each caller
    // the rows of the organisations he sees and may read, in order, each
    // once: the rows of the other organisation share the moments and sit
    // between them in the order, and a reader has no right to the donors.
    void lecturesParCle_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QChar>("appelant");
        QTest::addColumn<QString>("ids");
        const QString a = QStringLiteral("k-a0,k-a1,k-a2,k-a3,k-a4"), b = QStringLiteral("k-b0,k-b1,k-b2,k-b3,k-b4");
        for (const QString &table : {QStringLiteral("mouvements"), QStringLiteral("bailleurs")}) {
            const QByteArray nom = table.toUtf8();
            const bool bailleurs = table == QLatin1String("bailleurs");
            QTest::addRow("%s propriétaire", nom.constData()) << table << QChar('P') << a;
            QTest::addRow("%s lecteur", nom.constData()) << table << QChar('L') << (bailleurs ? QString() : a);
            QTest::addRow("%s étranger", nom.constData()) << table << QChar('X') << b;
            QTest::addRow("%s clé publique seule", nom.constData()) << table << QChar('A') << QString();
        }
    }
    void lecturesParCle()
    {
        QFETCH(QString, table);
        QFETCH(QChar, appelant);
        QFETCH(QString, ids);
        Banc b;
        // Two rows a moment, both organisations, seeded newest first.
        Json lignes = Json::array();
        for (int i = 4; i >= 0; --i)
            for (const char *org : {"org-b", kOrg}) {
                const QString id = QStringLiteral("k-%1%2").arg(QLatin1Char(org == kOrg ? 'a' : 'b')).arg(i);
                lignes.push_back({{"id", u8(id)}, {"organisation_id", org}, {"nom", "Clé"}, {"type", "epargne"},
                                  {"cree_le", u8(QStringLiteral("2024-01-01T10:00:0%1.000Z").arg(i / 2))}});
            }
        b.serveur.semer(table, lignes);
        const QString base = QStringLiteral("/rest/v1/%1?select=id,cree_le&id=like.k-*&order=cree_le,id&limit=2").arg(table);
        const auto enc = [](const QString &t) { return QString::fromLatin1(QUrl::toPercentEncoding(t)); };
        QStringList parCle, parDecalage;
        for (Json derniere;;) {
            QString chemin = base;
            if (!derniere.is_null()) {
                const QString c = json::texte(derniere, "cree_le"), i = json::texte(derniere, "id");
                chemin += QStringLiteral("&or=") + enc(QStringLiteral("(cree_le.gt.\"%1\",and(cree_le.eq.\"%1\",id.gt.\"%2\"))").arg(c, i));
            }
            const auto r = b.appeler(appelant, "GET", chemin);
            QCOMPARE(r.statut, 200);
            const Json page = json::decoder(r.corps.toStdString());
            for (const Json &l : page)
                parCle << json::texte(l, "id");
            if (page.size() < 2)
                break;
            derniere = page.back();
        }
        for (int de = 0;; de += 2) {
            const auto r = b.appeler(appelant, "GET", base + QStringLiteral("&offset=%1").arg(de));
            const Json page = json::decoder(r.corps.toStdString());
            for (const Json &l : page)
                parDecalage << json::texte(l, "id");
            if (page.size() < 2)
                break;
        }
        QCOMPARE(parCle.join(QLatin1Char(',')), ids);
        QCOMPARE(parDecalage.join(QLatin1Char(',')), ids);
    }

    // The demonstration server: its account still sees its organisation,
    // the members, the team and the join requests.
    void demonstration()
    {
        qputenv("NUVRA_SERVEUR_DEMO", "1");
        ServeurTest s;
        qunsetenv("NUVRA_SERVEUR_DEMO");
        const Compte *demo = s.compte(QStringLiteral("demo@nuvra.test"));
        QVERIFY(demo);
        // The savings group, the two tontine groups (one cycle running, one
        // cycle finished) and the private lender.
        const auto orgs = appelerServeur(s, demo->id, "GET", QStringLiteral("/rest/v1/organisations?select=id,nom&order=nom"));
        QCOMPARE(nombreLu(orgs), size_t(4));
        const Json lues = json::decoder(orgs.corps.toStdString());
        QCOMPARE(json::texte(lues[0], "nom"), QStringLiteral("AVEC Tujenge"));
        QCOMPARE(json::texte(lues[1], "nom"), QStringLiteral("Likelemba Matonge"));
        QCOMPARE(json::texte(lues[2], "nom"), QStringLiteral("Prêts Mwamba"));
        QCOMPARE(json::texte(lues[3], "nom"), QStringLiteral("Tontine des Mamans de Lemba"));
        const QString org = json::texte(lues[0], "id");
        for (const auto &[table, nombre] : {std::pair{"membres", 5}, std::pair{"equipe_org", 4}, std::pair{"demandes_adhesion", 3},
                                            std::pair{"reunions", 2}, std::pair{"credits", 5}})
            QCOMPARE(nombreLu(appelerServeur(s, demo->id, "GET", QStringLiteral("/rest/v1/%1?organisation_id=eq.%2").arg(QString::fromLatin1(table), org))),
                     size_t(nombre));
        QCOMPARE(nombreLu(appelerServeur(s, demo->id, "GET", QStringLiteral("/rest/v1/presences"))), size_t(10));
        QCOMPARE(nombreLu(appelerServeur(s, {}, "GET", QStringLiteral("/rest/v1/membres"))), size_t(0));
        // One AVEC type, the full one: an AVEC created in the demo starts with
        // its default modules, its variants and its description.
        const Json types = s.lignesOu(QStringLiteral("types_organisation"), QStringLiteral("code"), "avec");
        QCOMPARE(types.size(), size_t(1));
        QCOMPARE(json::liste(types[0], "modules_defaut").size(), size_t(7));
        QVERIFY(!json::liste(types[0], "variantes").empty());
        QVERIFY(!json::texte(types[0], "description").isEmpty());
        for (const Json &o : s.lignesOu(QStringLiteral("organisations"), QStringLiteral("id"), u8(org)))
            QCOMPARE(json::texte(o, "type_id"), json::texte(types[0], "id"));
    }
};

QTEST_GUILESS_MAIN(TestReglesServeur)
#include "tst_regles_serveur.moc"
