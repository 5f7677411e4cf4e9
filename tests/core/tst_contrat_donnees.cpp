// The contract of the written rows (base/contrat_donnees.h), the program's
// side: a row judged as the server judges it (unknown column, kind, empty,
// bounds, size, nesting; a cell left as the row held it not judged), the
// declarations holding together, docs/serveur.md stating them word for
// word, and Local::empilerPlusieurs queueing nothing of a gesture one of
// whose rows the contract refuses, beside its well-formed twin.
#include "base/bornes_textes.h"
#include "base/contrat_donnees.h"
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "support/attente.h"
#include "support/chemins.h"
#include "support/environnement.h"

#include <QFile>
#include <QtTest>

using namespace std::string_literals;

namespace {

// An empty text gives a null value without reaching the decoder; other text goes through
// json::decoder, so mesures() measures a decoded value and can set it beside the raw text it came
// from.
Json lire(const QString &texte)
{
    return texte.isEmpty() ? Json() : json::decoder(texte.toStdString());
}

// A movement of o1 as the program writes it, with changes.
Json mouvementContrat(const Json &changements = Json::object())
{
    // The base row is one the contract accepts on insertion, as the first row of refus_data
    // checks, so a refusal seen in a test comes from the changes passed in and not from the base.
    Json m{{"id", "mv1"}, {"organisation_id", "o1"}, {"type", "epargne"}, {"devise_code", "CDF"}, {"montant", 5000},
        {"date_mouvement", "2026-05-02"}, {"details", {{"canal", "especes"}}}};
    // A change replaces the cell of that name or adds it. A null change stays in the row as a null
    // cell, so this helper cannot remove a key: a test that needs a missing one erases it
    // afterwards.
    for (auto it = changements.begin(); it != changements.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// A map nested n levels deep: {"a":{"a":…{}}}.
Json imbrique(int n)
{
    // The innermost empty map already counts as one level, which is why the loop starts at 1. With
    // n = 3 it wraps twice and gives {"a":{"a":{}}}; n of 1 or less gives {}.
    Json v = Json::object();
    for (int i = 1; i < n; ++i)
        v = Json{{"a", std::move(v)}};
    return v;
}

// Details holding n texts of 2000 characters, each within its bound.
Json detailsLourds(int n)
{
    // The keys differ by their index so that the n texts stay side by side. An entry such as
    // "note_10" takes 2013 bytes of compact JSON with its quotes, colon and comma, so 30 texts
    // make 60,381 bytes and 40 make 80,511. The size tests rest on these figures: changing the
    // length of the text moves rows across the bound.
    Json d = Json::object();
    for (int i = 0; i < n; ++i)
        d["note_" + std::to_string(i)] = std::string(2000, 'x');
    return d;
}

// The opening marker carries its line break, so the generated text starts on a line of its own.
// Both markers must stand in docs/serveur.md exactly as written here, or documentation() fails
// before it compares or writes anything.
const char *const kDebut = "<!-- contrat : début (généré, voir tests/core/tst_contrat_donnees.cpp) -->\n";
const char *const kFin = "<!-- contrat : fin -->";

} // namespace

// Most checks come in pairs: Qt Test fills a table from the slot ending in _data, then runs the
// slot of the same name once for each row, wherever the two stand in the class. A failed QCOMPARE
// or QVERIFY returns from the slot at once, and several slots count on this to stop before they
// use a pointer or an optional that an earlier check has just tested.
class TestContratDonnees : public QObject
{
    Q_OBJECT
private slots:
    // The column refus holds the exact sentence expected, and an empty one means that the row is
    // accepted. The column avant holds the row as stored before the write, or null for an
    // insertion.
    void refus_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<Json>("avant");
        QTest::addColumn<QString>("refus");
        // Left null on purpose: refus() turns a null avant into a null pointer, which is how
        // refusLigne is told of an insertion.
        const Json insert;
        const QString nombre = QStringLiteral("La colonne %1 attend un nombre.");
        QTest::newRow("mouvement bien formé") << "mouvements" << mouvementContrat() << insert << "";
        QTest::newRow("colonne inconnue d'un mouvement") << "mouvements" << mouvementContrat({{"bonus", 1}}) << insert
                                                         << "Colonne inconnue dans un mouvement : bonus.";
        // The value is 1,048,576 characters long, far past the size bound, yet the sentence
        // expected is that of the unknown column. This fixes the order: column names are judged
        // before sizes.
        QTest::newRow("colonne inconnue d'un membre")
            << "membres" << Json{{"id", "m1"}, {"organisation_id", "o1"}, {"salaire", std::string(1 << 20, 'x')}}
            << insert << "Colonne inconnue dans la table membres : salaire.";
        QTest::newRow("table inconnue") << "salaires" << Json{{"id", "s"}} << insert << "Table inconnue : salaires.";
        // In a numeric column the value is refused for being a text, whatever it spells. The
        // number is not parsed, so 1e400, NaN and -Infinity get the same sentence as an ordinary
        // figure between quotes.
        QTest::newRow("capital 1e400 en texte")
            << "credits" << Json{{"id", "c1"}, {"organisation_id", "o1"}, {"capital", "1e400"}} << insert
            << nombre.arg("capital");
        QTest::newRow("taux NaN en texte")
            << "credits" << Json{{"id", "c1"}, {"organisation_id", "o1"}, {"taux", "NaN"}} << insert
            << nombre.arg("taux");
        QTest::newRow("taux de change -Infinity en texte")
            << "taux_change"
            << Json{{"id", "t1"}, {"organisation_id", "o1"}, {"devise_source", "USD"}, {"devise_cible", "CDF"},
                   {"taux", "-Infinity"}}
            << insert << nombre.arg("taux");
        // Even "5000", which would read as a proper number, is refused: a text is not converted
        // for a numeric column.
        QTest::newRow("montant d'un bailleur en texte")
            << "bailleurs" << Json{{"id", "b1"}, {"organisation_id", "o1"}, {"montant", "5000"}} << insert
            << nombre.arg("montant");
        // 1e308 is still a finite double, so it passes as a number and is stopped by the bound on
        // magnitude, with a different sentence from the one for a wrong kind.
        QTest::newRow("montant de 1e308") << "mouvements" << mouvementContrat({{"montant", 1e308}}) << insert
                                          << bornes_textes::messageNombreTropGrand();
        QTest::newRow("vrai ou faux en texte")
            << "organisation_modules" << Json{{"organisation_id", "o1"}, {"module_code", "tontines"}, {"actif", "true"}}
            << insert << "La colonne actif attend vrai ou faux.";
        QTest::newRow("carte attendue") << "mouvements" << mouvementContrat({{"details", "canal=especes"}}) << insert
                                        << "La colonne details attend une carte.";
        QTest::newRow("montant vide") << "mouvements" << mouvementContrat({{"montant", nullptr}}) << insert
                                      << "La colonne montant ne peut pas être vide.";
        // On insertion a missing id gets the same sentence as an empty cell. The key has to be
        // erased here, since mouvementContrat can set a cell to null but not take it away.
        Json sansId = mouvementContrat();
        sansId.erase("id");
        QTest::newRow("insertion sans id")
            << "mouvements" << sansId << insert << "La colonne id ne peut pas être vide.";
        // With a previous row given, the same absence is accepted: an update carries just the
        // cells it writes, and columns left out are not taken for empty ones.
        QTest::newRow("mise à jour sans id: les cellules données seules")
            << "mouvements" << Json{{"montant", 10}} << mouvementContrat() << "";
        // One character past the bound of 200, to pin the limit itself and not merely a long text.
        QTest::newRow("nom de 201 caractères")
            << "membres" << Json{{"id", "m1"}, {"organisation_id", "o1"}, {"nom_complet", std::string(201, 'a')}}
            << insert << bornes_textes::messageTexteTropLong(200);
        // The s suffix matters: it builds the std::string from the literal's full length, so the
        // nul is its fourth character. A plain char pointer would be read up to the nul, leaving a
        // well-formed "Awa" that is not refused.
        QTest::newRow("caractère nul") << "membres"
                                       << Json{{"id", "m1"}, {"organisation_id", "o1"}, {"nom_complet", "Awa\u0000"s}}
                                       << insert << bornes_textes::messageCaractereNul();
        // A cell left as the row held it is not written now.
        const Json ancien{{"id", "m1"}, {"organisation_id", "o1"}, {"nom_complet", std::string(300, 'a')}};
        // The row sent back still holds the stored name of 300 characters, past the bound of 200.
        // As that cell equals the one in avant it is not judged, and the new telephone goes
        // through.
        Json change = ancien;
        change["telephone"] = "0810000000";
        QTest::newRow("cellule gardée") << "membres" << change << ancien << "";
        // One more character makes the name differ from the stored one, so it counts as written
        // now and the bound of 200 applies.
        change["nom_complet"] = std::string(301, 'a');
        QTest::newRow("cellule changée") << "membres" << change << ancien << bornes_textes::messageTexteTropLong(200);
        // Thirty texts make details of 60,381 bytes, which leaves room for the other cells of the
        // movement under 64 KiB.
        QTest::newRow("ligne de 64 Kio au plus")
            << "mouvements" << mouvementContrat({{"details", detailsLourds(30)}}) << insert << "";
        // Forty texts make 80,511 bytes. No text breaks its own bound, so the refusal can come
        // from nothing but the size of the whole row.
        QTest::newRow("ligne trop grande, chaque texte borné")
            << "mouvements" << mouvementContrat({{"details", detailsLourds(40)}}) << insert
            << contrat::messageTaille(contrat::kTailleLigne);
        // The row is itself a map and counts as one level, so a cell may hold kProfondeur - 1
        // levels. The next case adds a single level to the same cell and is refused.
        QTest::newRow("imbrication au plus")
            << "mouvements" << mouvementContrat({{"details", imbrique(contrat::kProfondeur - 1)}}) << insert << "";
        QTest::newRow("imbrication trop profonde")
            << "mouvements" << mouvementContrat({{"details", imbrique(contrat::kProfondeur)}}) << insert
            << contrat::messageProfondeur();
        // This insertion holds no id and is accepted, so the demand for an id seen above belongs
        // to the table's declaration and is not a rule for every table.
        QTest::newRow("présence bien formée")
            << "presences" << Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"present", true}} << insert << "";
        QTest::newRow("présence en texte")
            << "presences" << Json{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"present", "oui"}} << insert
            << "La colonne present attend vrai ou faux.";
    }

    // A number's sign and wholeness where the program never writes a
    // negative or a fraction; never where it does (a count's gap, a
    // balance). -0 is a sign: refused wherever one is stated.
    void nombres_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("colonne");
        QTest::addColumn<Json>("valeur");
        QTest::addColumn<QString>("refus");
        // The three sentences differ at zero. "positif" refuses 0, as for a credit's capital;
        // "positif ou nul" takes 0 and refuses -0; "entier" answers a fraction, as for a member
        // number of 1.5.
        const QString positif = QStringLiteral("La colonne %1 attend un nombre positif.");
        const QString ouNul = QStringLiteral("La colonne %1 attend un nombre positif ou nul.");
        const QString entier = QStringLiteral("La colonne %1 attend un nombre entier.");
        // The amount of a movement has a sentence of its own for a wrong sign, in place of the
        // general one naming the column. It answers 0 as well as -0.
        const QString mouvement =
            QStringLiteral("Montant invalide : un mouvement porte un montant positif, son type en donne le sens.");
        const struct
        {
            const char *nom, *table, *colonne;
            // Held as Json so that the table can mix integers and doubles. The negative zeros are
            // written -0.0 because the integer -0 is plain 0 and would lose the sign being tested.
            Json valeur;
            QString refus;
        } cas[] = {
            {"capital négatif", "credits", "capital", -5, positif.arg("capital")},
            {"capital -0", "credits", "capital", -0.0, positif.arg("capital")},
            {"capital nul", "credits", "capital", 0, positif.arg("capital")},
            {"capital positif", "credits", "capital", 30000.5, ""},
            {"taux de crédit négatif", "credits", "taux", -5, ouNul.arg("taux")},
            {"taux de crédit -0", "credits", "taux", -0.0, ouNul.arg("taux")},
            {"crédit sans intérêt", "credits", "taux", 0, ""},
            {"taux de change négatif", "taux_change", "taux", -5, positif.arg("taux")},
            {"taux de change nul", "taux_change", "taux", 0, positif.arg("taux")},
            {"numéro de membre fractionnaire", "membres", "numero", 1.5, entier.arg("numero")},
            {"numéro de membre nul", "membres", "numero", 0, positif.arg("numero")},
            {"numéro de réunion fractionnaire", "reunions", "numero", 2.25, entier.arg("numero")},
            {"numéro de réunion entier", "reunions", "numero", 7, ""},
            {"numéro d'écriture -1", "ecritures_manuelles", "numero", -1, positif.arg("numero")},
            {"parts négatives", "membres", "parts", -1, ouNul.arg("parts")},
            {"montant de mouvement -0", "mouvements", "montant", -0.0, mouvement},
            {"montant de mouvement nul", "mouvements", "montant", 0, mouvement},
            {"compté négatif", "comptages_caisse", "solde_compte", -1, ouNul.arg("solde_compte")},
            {"compté nul", "comptages_caisse", "solde_compte", 0, ""},
            {"écart négatif", "comptages_caisse", "ecart", -2500, ""},
            {"solde théorique négatif", "comptages_caisse", "solde_theorique", -2500, ""},
            {"objectif négatif", "objectifs_epargne", "montant", -100, positif.arg("montant")},
            {"voix fractionnaires", "decisions", "pour", 2.5, entier.arg("pour")},
            {"voix -0", "decisions", "contre", -0.0, ouNul.arg("contre")},
            {"aucune abstention", "decisions", "abstention", 0, ""},
            {"demande de validation à zéro", "validations", "montant", 0, ""},
            {"fonds reçus négatifs", "bailleurs", "montant", -1, ouNul.arg("montant")},
        };
        for (const auto &c : cas)
            QTest::newRow(c.nom) << c.table << c.colonne << c.valeur << c.refus;
    }
    void nombres()
    {
        QFETCH(QString, table);
        QFETCH(QString, colonne);
        QFETCH(Json, valeur);
        QFETCH(QString, refus);
        const Json cellule{{colonne.toStdString(), valeur}};
        // An empty map, not a null pointer: the call is judged as an update, so the missing id and
        // other columns are not asked for. Since the map holds no cell, the value under test
        // cannot pass as one left unchanged.
        const Json aucune = Json::object();
        // No refusal becomes a null QString, which Qt compares equal to the empty text used in the
        // table for an accepted value.
        QCOMPARE(contrat::refusLigne(table.toStdString(), cellule, &aucune).value_or(QString()), refus);
    }

    // A row's size is the row's after the write: small writes never grow it
    // past its bound; a row stored over it stays changeable by a write that
    // does not make it larger.
    void tailleApres_data()
    {
        QTest::addColumn<Json>("avant");
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<bool>("refusee");
        // Builds a stored credit whose size is set almost wholly by its details: the other cells,
        // names included, add 81 bytes of compact JSON.
        const auto credit = [](Json details) {
            return Json{{"id", "c1"}, {"organisation_id", "o1"}, {"capital", 30000}, {"statut", "en_cours"},
                {"details", std::move(details)}};
        };
        // With 31 texts the row weighs 62,475 bytes, just under 64 KiB. Adding garantie with two
        // texts brings some 4,000 more and takes it to about 66,500, although the cell written is
        // small by itself.
        const Json presque = credit(detailsLourds(31));
        QTest::newRow("petite cellule qui passe la borne") << presque << Json{{"garantie", detailsLourds(2)}} << true;
        QTest::newRow("petite cellule sous la borne")
            << credit(detailsLourds(2)) << Json{{"garantie", detailsLourds(2)}} << false;
        // The stored row is already over the bound, at about 80,600 bytes. The cases that follow
        // differ by whether the write makes it larger: "solde" is shorter than "en_cours" and
        // passes, while a new column taux holding 5 adds nine bytes and is refused.
        const Json trop = credit(detailsLourds(40));
        QTest::newRow("ligne trop grande, soldée") << trop << Json{{"statut", "solde"}} << false;
        QTest::newRow("ligne trop grande, colonne ajoutée") << trop << Json{{"taux", 5}} << true;
        QTest::newRow("ligne trop grande, cellule raccourcie") << trop << Json{{"details", detailsLourds(39)}} << false;
        QTest::newRow("ligne trop grande, encore grandie") << trop << Json{{"garantie", Json{{"t", "x"}}}} << true;
        QTest::newRow("ligne trop grande, cellule remplacée par plus grand")
            << trop << Json{{"details", detailsLourds(41)}} << true;
    }
    void tailleApres()
    {
        QFETCH(Json, avant);
        QFETCH(Json, ligne);
        QFETCH(bool, refusee);
        // Only the written cells are passed, with the stored row beside them. The verdict on size
        // must therefore come from the two together, since most of the cells given here are far
        // below the bound by themselves.
        const std::optional<QString> r = contrat::refusLigne("credits", ligne, &avant);
        QCOMPARE(r.has_value(), refusee);
        if (refusee)
            QCOMPARE(*r, contrat::messageTaille(contrat::kTailleLigne));
        // The measure is that of the row written: the cells merged.
        Json fusion = avant;
        // Written cells replace those of the same name and the others stay, so a replaced cell is
        // counted once, at its new size.
        for (auto it = ligne.begin(); it != ligne.end(); ++it)
            fusion[it.key()] = it.value();
        const bool tropApres = contrat::tailleJson(fusion) > contrat::kTailleLigne;
        const bool plusGrande = contrat::tailleJson(fusion) > contrat::tailleJson(avant);
        // Ties the hand-written column refusee to the rule worked out from the merged row: refused
        // when the result is over the bound and also larger than before. A row over the bound that
        // keeps its size or shrinks is accepted.
        QCOMPARE(refusee, tropApres && plusGrande);
    }

    // Repeated small writes to one row, as PATCHes would make them: the
    // row stops at its bound.
    void tailleRepetee()
    {
        // Starts with an empty garantie so that the loop can read the cell back on its first turn.
        Json ligne{{"id", "c1"}, {"organisation_id", "o1"}, {"garantie", Json::object()}};
        int acceptees = 0;
        for (int i = 0; i < 60; ++i) {
            // The cell is copied, grown and sent whole, because a write replaces the entire cell.
            // The stored row is changed after the verdict, so a refused note leaves it as it was.
            Json garantie = ligne["garantie"];
            garantie["note_" + std::to_string(i)] = std::string(2000, 'x');
            const Json cellule{{"garantie", garantie}};
            if (contrat::refusLigne("credits", cellule, &ligne))
                break;
            ligne["garantie"] = garantie;
            ++acceptees;
        }
        // Both ends matter: with no write accepted, the size check below would pass for nothing,
        // and 60 accepted would mean the bound was not met. With 64 KiB, 32 notes fit at about
        // 64,450 bytes and the next one would reach about 66,500.
        QVERIFY(acceptees > 0 && acceptees < 60);
        QVERIFY(contrat::tailleJson(ligne) <= contrat::kTailleLigne);
    }

    // Every reference declared once: the table it names, its sentence, and
    // the places its row may be.
    void references_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("colonne");
        QTest::addColumn<QString>("cible");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QStringList>("lieux");
        const struct
        {
            const char *table, *colonne, *cible, *phrase;
            // The places as "table.colonne", in the order contrat::cibles gives them, since the
            // lists are compared element by element. A reference to fonds has two: fonds.id, then
            // bailleurs.fonds_id.
            QStringList lieux;
        } cas[] = {
            {"mouvements", "caisse_id", "caisses", "Caisse introuvable dans cette organisation.", {"caisses.id"}},
            {"mouvements", "credit_id", "credits", "Crédit introuvable dans cette organisation.", {"credits.id"}},
            {"mouvements", "membre_id", "membres", "Membre introuvable dans cette organisation.", {"membres.id"}},
            {"mouvements", "fonds_id", "fonds", "Fonds introuvable dans cette organisation.",
                {"fonds.id", "bailleurs.fonds_id"}},
            {"mouvements", "reunion_id", "reunions", "Réunion introuvable dans cette organisation.", {"reunions.id"}},
            {"credits", "bailleur_id", "bailleurs", "Bailleur introuvable dans cette organisation.", {"bailleurs.id"}},
            {"ecritures_manuelles", "contre_passe", "ecritures_manuelles",
                "Écriture introuvable dans cette organisation.", {"ecritures_manuelles.id"}},
            {"bailleurs", "equipe_id", "equipe_org", "Accès d'équipe introuvable dans cette organisation.",
                {"equipe_org.id"}},
            {"bailleurs", "fonds_id", "fonds", "Fonds introuvable dans cette organisation.",
                {"fonds.id", "bailleurs.fonds_id"}},
            {"partages_bailleur", "bailleur_id", "bailleurs", "Bailleur introuvable dans cette organisation.",
                {"bailleurs.id"}},
            {"equipe_org", "role_perso_id", "roles_org", "Rôle introuvable dans cette organisation.", {"roles_org.id"}},
            {"objectifs_epargne", "membre_id", "membres", "Membre introuvable dans cette organisation.",
                {"membres.id"}},
            {"decisions", "remplace", "decisions", "Décision introuvable dans cette organisation.", {"decisions.id"}},
            {"presences", "reunion_id", "reunions", "Réunion introuvable dans cette organisation.", {"reunions.id"}},
        };
        // The tag joins table and column because a column such as membre_id or bailleur_id is
        // declared in more than one table, and the column by itself would not tell the cases
        // apart.
        for (const auto &c : cas)
            QTest::newRow(qPrintable(QStringLiteral("%1.%2").arg(c.table, c.colonne)))
                << c.table << c.colonne << c.cible << c.phrase << c.lieux;
    }
    void references()
    {
        QFETCH(QString, table);
        QFETCH(QString, colonne);
        QFETCH(QString, cible);
        QFETCH(QString, phrase);
        QFETCH(QStringList, lieux);
        const std::string nom = table.toStdString(), col = colonne.toStdString();
        // The loop compares targets but would pass if the reference were missing altogether; this
        // flag makes the absence fail. The loop does not stop at the first match, so a second
        // declaration aimed at another table fails too.
        bool declaree = false;
        for (const contrat::Reference &r : contrat::references(nom))
            if (r.colonne == col) {
                declaree = true;
                // The names are string views, so they are converted with their length and not read
                // as nul-terminated text.
                QCOMPARE(QString::fromUtf8(r.table.data(), qsizetype(r.table.size())), cible);
            }
        QVERIFY(declaree);
        QCOMPARE(contrat::messageReference(col), phrase);
        QStringList trouves;
        for (const contrat::Cible &x : contrat::cibles(cible.toStdString()))
            trouves << QString::fromUtf8(x.table.data(), qsizetype(x.table.size())) + QLatin1Char('.')
                    + QString::fromUtf8(x.colonne.data(), qsizetype(x.colonne.size()));
        QCOMPARE(trouves, lieux);
    }

    // Each table the program writes outside the queue, with a row as it
    // writes it (accepted) and an unknown column (refused).
    void tablesDirectes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<Json>("ligne");
        // The null description is part of the check: an explicit null is accepted in a column that
        // may be empty, even on insertion.
        QTest::newRow("rôle sur mesure") << "roles_org"
                                         << Json{{"id", "ro1"}, {"organisation_id", "o1"}, {"nom", "Caissier"},
                                                {"description", nullptr}, {"permissions", {{"caisse", true}}},
                                                {"limites", {{"fuseau", "Africa/Kinshasa"}}}};
        QTest::newRow("partage d'un bailleur")
            << "partages_bailleur"
            << Json{{"id", "p1"}, {"organisation_id", "o1"}, {"bailleur_id", "b1"}, {"categorie", "rapport"},
                   {"titre", "Rapport"}, {"periode", "2026"}, {"texte", "Bilan"}, {"lien", "https://x.cd"}};
        QTest::newRow("objectif d'épargne")
            << "objectifs_epargne"
            << Json{{"id", "ob1"}, {"organisation_id", "o1"}, {"membre_id", "m1"}, {"titre", "Toit"},
                   {"montant", 50000}, {"devise_code", "CDF"}, {"date_cible", "2026-12-01"}};
        QTest::newRow("décision") << "decisions"
                                  << Json{{"id", "d1"}, {"organisation_id", "o1"}, {"question", "Acheter ?"},
                                         {"pour", 5}, {"contre", 1}, {"abstention", 0}, {"majorite", "simple"},
                                         {"resultat", "adoptee"}, {"date_decision", "2026-05-02"}, {"remplace", "d0"}};
        QTest::newRow("profil") << "profils" << Json{{"id", "u1"}, {"nom_complet", "Awa"}};
        QTest::newRow("version") << "version_app"
                                 << Json{{"id", 1}, {"version", "0.20.0"}, {"build", 22}, {"lien", nullptr},
                                        {"message", ""}, {"obligatoire", false}, {"maj_le", "2026-05-02T10:00:00Z"}};
    }
    void tablesDirectes()
    {
        QFETCH(QString, table);
        QFETCH(Json, ligne);
        const std::string nom = table.toStdString();
        // Must come first: an undeclared table is refused here, which ends the slot before the
        // loop below dereferences the result of contrat::table.
        QCOMPARE(contrat::refusLigne(nom, ligne).value_or(QString()), QString());
        Json inconnue = ligne;
        // The value is also larger than a row may be, so the expected sentence again shows the
        // unknown column being reported ahead of the size.
        inconnue["bonus"] = std::string(100000, 'x');
        QCOMPARE(contrat::refusLigne(nom, inconnue).value_or(QString()), contrat::messageColonneInconnue(nom, "bonus"));
        Json nan = ligne;
        // Takes the first numeric column that the row holds, puts the text "NaN" in it and stops.
        // For a row with no such column the loop ends without a check.
        for (const contrat::Colonne &c : contrat::table(nom)->colonnes)
            if (c.genre == contrat::Genre::Nombre && ligne.contains(c.nom)) {
                nan[std::string(c.nom)] = "NaN";
                QCOMPARE(contrat::refusLigne(nom, nan).value_or(QString()), contrat::messageGenre(c.nom, c.genre));
                break;
            }
    }
    void refus()
    {
        QFETCH(QString, table);
        QFETCH(Json, ligne);
        QFETCH(Json, avant);
        QFETCH(QString, refus);
        const std::string nom = table.toStdString();
        // The null avant of an insertion becomes a null pointer here. Passing its address instead
        // would have the row judged against a previous one, and a missing id would no longer be
        // refused.
        QCOMPARE(contrat::refusLigne(nom, ligne, avant.is_null() ? nullptr : &avant).value_or(QString()), refus);
    }

    // The size and nesting the contract bounds are those of the row's
    // compact JSON text, worked out without writing it or recursing.
    void mesures_data()
    {
        QTest::addColumn<QString>("texte");
        // A scalar has depth 0 and a map or list adds one to its deepest content, even when empty:
        // {} is 1, and [[1,2],[3,[4]]] is 3 by way of the 4.
        QTest::addColumn<int>("profondeur");
        QTest::newRow("nombre") << "12.5" << 0;
        // Decoded, this text is shorter than its JSON form: the quote, backslash, line break and
        // control character must be escaped again when written. A size taken from the decoded
        // characters would fall short.
        QTest::newRow("texte échappé") << "\"a\\\"b\\\\c\\n\\u0001é\"" << 0;
        QTest::newRow("carte vide") << "{}" << 1;
        QTest::newRow("liste de listes") << "[[1,2],[3,[4]]]" << 3;
        // The brackets inside the texts must not count. Only the outer map, the list under b and
        // the map within it do, which makes 3. This matters most for profondeurBrute, which reads
        // the text without decoding it.
        QTest::newRow("crochets dans un texte") << "{\"a\":\"[[[{{{\",\"b\":[{\"c\":\"]]\"}]}" << 3;
        QTest::newRow("ligne") << "{\"id\":\"x\",\"montant\":-5,\"ok\":true,\"n\":null,\"d\":{\"l\":[1,2.5,\"é\"]}}"
                               << 3;
    }
    void mesures()
    {
        QFETCH(QString, texte);
        QFETCH(int, profondeur);
        const Json v = lire(texte);
        QCOMPARE(contrat::tailleJson(v), qsizetype(v.dump().size()));
        QCOMPARE(contrat::profondeur(v), profondeur);
        const std::string brut = texte.toStdString();
        // The limit of 100 lies well above the depths in the table, so the raw count runs to its
        // end and must agree with the one taken from the decoded value.
        QCOMPARE(contrat::profondeurBrute(brut, 100), profondeur);
    }
    void profondeurBruteSansRecursion()
    {
        // 100,000 nested lists: read as text, counting stops past the
        // limit.
        const std::string brut = std::string(100000, '[') + std::string(100000, ']');
        // Past its limit the count comes back as the limit plus one, not as the true depth of
        // 100,000. A caller can thus tell "too deep" by comparing the result with the limit it
        // gave.
        QCOMPARE(contrat::profondeurBrute(brut, contrat::kProfondeur + 1), contrat::kProfondeur + 2);
    }

    // The declarations hold together: what a table names exists, and every
    // table an operation writes is declared.
    void declarations()
    {
        for (const contrat::Table &t : contrat::tables()) {
            const QString nom = QString::fromUtf8(t.nom.data(), qsizetype(t.nom.size()));
            // Compares addresses, not names: the lookup has to return this very declaration. If
            // two tables shared a name, one of them would fail here.
            QVERIFY2(contrat::table(t.nom) == &t, qPrintable(nom));
            if (!t.jourCloture.empty()) {
                const contrat::Colonne *c = contrat::colonne(t, t.jourCloture);
                QVERIFY2(c && c->genre == contrat::Genre::Date, qPrintable(nom));
                QVERIFY2(contrat::colonneJour(t.nom) == t.jourCloture, qPrintable(nom));
            }
            // A row of an organisation names it, or its parent does; the
            // rows of no organisation are a user's own or the publisher's.
            const bool aSonOrg = contrat::colonne(t, "organisation_id") != nullptr;
            // Besides organisations, a table is outside any organisation when neither its insert
            // nor its update rights include Membres or Proprietaire. The two sets of rights are
            // bit masks, joined before they are tested.
            const bool horsOrg = t.nom == "organisations"
                || ((t.inserer | t.modifier) & (contrat::Membres | contrat::Proprietaire)) == 0;
            // The inequality is an exclusive or: a table has its own organisation_id or a parent,
            // not both and not neither. Tables outside any organisation are exempt.
            QVERIFY2(aSonOrg != contrat::parent(t.nom).has_value() || horsOrg, qPrintable(nom));
            // Every reference has its sentence, and every place its row may
            // be is a table with that column.
            for (const contrat::Reference &r : contrat::references(t.nom)) {
                const contrat::Colonne *c = contrat::colonne(t, r.colonne);
                QVERIFY2(c && c->genre == contrat::Genre::Id && c->reference == r.table, qPrintable(nom));
                QVERIFY2(!contrat::messageReference(r.colonne).isEmpty(), qPrintable(nom));
                QVERIFY2(!contrat::cibles(r.table).empty(), qPrintable(nom));
                // A place whose table is not declared is let through; the column is checked when
                // the declaration exists to check it against.
                for (const contrat::Cible &x : contrat::cibles(r.table))
                    QVERIFY2(!contrat::table(x.table) || contrat::colonne(*contrat::table(x.table), x.colonne),
                        qPrintable(nom));
            }
            // A schedule is a map of the table; its frozen columns are
            // columns of it, never the status a settling repayment sets.
            if (!t.echeancier.empty()) {
                const contrat::Colonne *e = contrat::colonne(t, t.echeancier);
                // A table with a schedule must also have a closing day, and the next check asks it
                // for at least one frozen column.
                QVERIFY2(e && e->genre == contrat::Genre::Carte && !t.jourCloture.empty(), qPrintable(nom));
                QVERIFY2(!t.figees.empty(), qPrintable(nom));
            }
            for (const std::string_view f : t.figees)
                QVERIFY2(contrat::colonne(t, f) && f != "statut", qPrintable(nom));
            // A table that takes its closing day from a parent must name the parent's own day
            // column and declare none itself. For presences this is date_reunion of reunions.
            if (const std::optional<contrat::Reference> j = contrat::jourParent(t.nom))
                QVERIFY2(contrat::colonneJour(j->table) == j->colonne && t.jourCloture.empty(), qPrintable(nom));
            // A sign or wholeness is a number's.
            for (const contrat::Colonne &c : t.colonnes)
                QVERIFY2(c.genre == contrat::Genre::Nombre || (c.signe == contrat::Signe::Libre && !c.entier),
                    qPrintable(nom));
            // Made anew for each table: the same column name may recur across tables, but not
            // twice within one.
            QSet<QString> vues;
            for (const contrat::Colonne &c : t.colonnes) {
                const QString col = QString::fromUtf8(c.nom.data(), qsizetype(c.nom.size()));
                QVERIFY2(!vues.contains(col), qPrintable(nom + QLatin1Char('.') + col));
                vues.insert(col);
            }
        }
        // The closed day of each dated table, declared once.
        const std::pair<std::string_view, std::string_view> jours[] = {{"mouvements", "date_mouvement"},
            {"reunions", "date_reunion"}, {"comptages_caisse", "date_comptage"},
            {"ecritures_manuelles", "date_ecriture"}, {"credits", "date_octroi"}, {"taux_change", "date_effet"}};
        // The message is passed as a C string, which works because these views come from literals
        // and so end with a nul. A view cut from a longer text would not do here.
        for (const auto &[table, jour] : jours)
            QVERIFY2(contrat::colonneJour(table) == jour, table.data());
        // The default Reference stands in for a missing answer, so an undeclared parent day shows
        // as a failed comparison and not as access to an empty optional.
        QCOMPARE(contrat::jourParent("presences").value_or(contrat::Reference{}).colonne, "date_reunion");
        for (const operations::Type &t : operations::types())
            for (const operations::Ecrit &e : t.ecrits) {
                // The pointer is verified before it is dereferenced for the column. An entry may
                // leave its column null, in which case the table alone is checked.
                const contrat::Table *table = contrat::table(e.table);
                QVERIFY2(table, e.table);
                QVERIFY2(!e.colonne || contrat::colonne(*table, e.colonne), e.table);
                // The reverse lookup has to agree: from the operation's code and the key that
                // holds the row, tableDe must find the table this entry says it writes.
                QCOMPARE(operations::tableDe(QString::fromLatin1(t.code), e.cle), e.table);
            }
    }

    // docs/serveur.md states the contract as the declarations give it. With
    // NUVRA_ECRIRE_CONTRAT=1 the test writes the section anew.
    void documentation()
    {
        const QString chemin = QStringLiteral(NUVRA_SOURCE_DIR "/docs/serveur.md");
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString doc = QString::fromUtf8(f.readAll());
        f.close();
        const qsizetype debut = doc.indexOf(QString::fromUtf8(kDebut));
        const qsizetype fin = doc.indexOf(QString::fromUtf8(kFin));
        QVERIFY2(debut >= 0 && fin > debut, "docs/serveur.md n'a pas la section du contrat");
        // Positions are counted in QString units, so the marker is converted before its length is
        // taken. Its three accented letters are two bytes each in UTF-8, and a byte count would
        // start the section three places too far.
        const qsizetype corps = debut + QString::fromUtf8(kDebut).size();
        const QString attendu = contrat::documentation();
        // In this mode the slot replaces what lies between the markers, keeps the rest of the
        // document and returns without comparing. A passing run with the variable set says nothing
        // about the text that was there before.
        if (qEnvironmentVariableIsSet("NUVRA_ECRIRE_CONTRAT")) {
            doc.replace(corps, fin - corps, attendu);
            // The file was closed after reading so that it can be opened again for writing. It is
            // truncated because the new text may be shorter than the old one, whose end would
            // otherwise remain.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(doc.toUtf8());
            return;
        }
        QCOMPARE(doc.mid(corps, fin - corps), attendu);
    }

    // Local::empilerPlusieurs queues nothing of a gesture one of whose rows
    // the server would refuse, with the server's sentence.
    void empiler_data()
    {
        QTest::addColumn<Json>("operation");
        QTest::addColumn<QString>("refus");
        // Wraps one changed movement in the operation that carries a list of them, so the row is
        // judged through the operation and not by a direct call to refusLigne.
        const auto mouvements = [](const Json &changements) {
            return Json{
                {"type", "mouvements"}, {"org", "o1"}, {"mouvements", Json::array({mouvementContrat(changements)})}};
        };
        QTest::newRow("mouvement bien formé") << mouvements({}) << "";
        QTest::newRow("colonne inconnue d'un mouvement")
            << mouvements({{"bonus", 1}}) << "Colonne inconnue dans un mouvement : bonus.";
        QTest::newRow("montant en texte") << mouvements({{"montant", "NaN"}}) << "La colonne montant attend un nombre.";
        QTest::newRow("mouvement trop grand")
            << mouvements({{"details", detailsLourds(40)}}) << contrat::messageTaille(contrat::kTailleLigne);
        QTest::newRow("mouvement trop imbriqué")
            << mouvements({{"details", imbrique(contrat::kProfondeur)}}) << contrat::messageProfondeur();
        // The member's row has no organisation_id, which is accepted here: the organisation is
        // given by the operation's org.
        QTest::newRow("membre bien formé")
            << Json{{"type", "membre"}, {"org", "o1"}, {"membre", {{"id", "m1"}, {"nom_complet", "Awa"}}}} << "";
        QTest::newRow("colonne inconnue d'un membre")
            << Json{{"type", "membre"}, {"org", "o1"}, {"membre", {{"id", "m1"}, {"salaire", 1}}}}
            << "Colonne inconnue dans la table membres : salaire.";
        // In an update the id stands beside champs, and the refusal shows that the cells in champs
        // are judged against the columns of membres.
        QTest::newRow("membre modifié, colonne inconnue") << Json{{"type", "membre_maj"}, {"org", "o1"}, {"id", "m1"},
            {"champs", {{"salaire", 1}}}} << "Colonne inconnue dans la table membres : salaire.";
        // The meeting itself is well formed; the fault is in one row of presences. A single
        // operation can write rows of several tables, and one refused row is enough to refuse it.
        QTest::newRow("présence en texte") << Json{{"type", "reunion"}, {"org", "o1"},
            {"reunion", {{"id", "r1"}, {"date_reunion", "2026-05-02"}}},
            {"presences", Json::array({{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"present", "true"}}})},
            {"mouvements", Json::array()}} << "La colonne present attend vrai ou faux.";
        // Rows as the meeting's validation and a journal reversal write
        // them: every column they hold is declared.
        QTest::newRow("réunion validée et verrouillée") << Json{{"type", "reunion"}, {"org", "o1"},
            {"reunion",
                {{"id", "r1"}, {"organisation_id", "o1"}, {"date_reunion", "2026-05-02"}, {"heure", "14:30"},
                    {"verrouillee", true}, {"bilan", Json::object()}}},
            {"presences", Json::array({{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"statut", "present"}}})},
            {"mouvements", Json::array()}} << "";
        QTest::newRow("contre-passation d'une écriture avec pièce") << Json{{"type", "ecriture"}, {"org", "o1"},
            {"ecriture",
                {{"id", "e2"}, {"organisation_id", "o1"}, {"date_ecriture", "2026-05-02"}, {"devise_code", "CDF"},
                    {"libelle", "Contre-passation · Frais"}, {"piece", "F-1"},
                    {"lignes", Json::array({{{"compte", "658"}, {"debit", 0}, {"credit", 500}}})},
                    {"contre_passe", "e1"}}}} << "";
        QTest::newRow("capital en texte")
            << Json{{"type", "credit"}, {"org", "o1"}, {"credit", {{"id", "c1"}, {"capital", "1e400"}}}}
            << "La colonne capital attend un nombre.";
        QTest::newRow("taux en texte") << Json{{"type", "taux"}, {"org", "o1"},
            {"taux", {{"id", "t1"}, {"taux", "Infinity"}}}}
                                       << "La colonne taux attend un nombre.";
        // The operation's key is cfg, but the sentence names the column it is written to, config.
        // The value "{}" is a text that spells a map, not a map, so it is refused.
        QTest::newRow("réglages en texte")
            << Json{{"type", "org_config"}, {"org", "o1"}, {"cfg", "{}"}} << "La colonne config attend une carte.";
    }
    void empiler()
    {
        QFETCH(Json, operation);
        QFETCH(QString, refus);
        // Built before the queue is touched. The exact counts below, two operations or none, need
        // each case to start from an empty queue.
        EnvironnementTest env;
        // Judges the operation directly first, without the queue, so a wrong sentence in the
        // contract is told apart from a fault in the queueing tested next.
        QCOMPARE(operations::refusContrat(operation).value_or(QString()), refus);
        // With a well-formed operation of the same gesture: all or nothing.
        Json geste = Json::array({Json{{"type", "org_maj"}, {"org", "o1"}, {"champs", {{"nom", "Bien"}}}}, operation});
        // The valid org_maj comes first in the gesture, so queueing the operations one by one
        // would leave it behind when the second is refused. The call's failure is caught as an
        // exception pointer, null when it succeeds.
        const std::exception_ptr e = attente::echec(Local::empilerPlusieurs(std::move(geste)));
        if (refus.isEmpty()) {
            QVERIFY(!e);
            QCOMPARE(Local::file().size(), size_t(2));
            return;
        }
        QVERIFY(e);
        // The text shown to the user must be the contract's sentence word for word, the same one
        // refusContrat gave above.
        QCOMPARE(horsligne::lisible(e), refus);
        // Checks the all-or-nothing rule: the first operation was acceptable, and it must not
        // remain in the queue either.
        QVERIFY(Local::file().empty());
    }
};

// Runs the slots under a QCoreApplication, with no display needed. The moc file included after it
// is required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestContratDonnees)
#include "tst_contrat_donnees.moc"
