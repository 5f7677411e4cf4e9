// The free texts the server bounds, refused by the program before anything
// is queued or sent (base/bornes_textes.h, the table the test server reads
// too): an operation holding a text over its bound or a NUL character is
// refused with the server's sentence and nothing of its gesture is queued;
// a call's parameters the same, before the call and before a request key
// is kept; the well-formed twin of each passes. docs/serveur.md gives the
// same bounds.
#include "base/bornes_textes.h"
#include "base/erreurs.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "core/requetes.h"
#include "platform/db.h"
#include "support/attente.h"
#include "support/chemins.h"
#include "support/environnement.h"
#include "support/serveur_test.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace serveur_test;

namespace {

// The JSON text with each "~N~" replaced by a text of N characters of two
// bytes each in UTF-8 (the bound counts characters, not bytes).
Json jsonBorne(const QString &texte)
{
    static const QRegularExpression marque(QStringLiteral("~(\\d+)~"));
    QString t = texte;
    QRegularExpressionMatch m;
    while ((m = marque.match(t)).hasMatch())
        t.replace(m.capturedStart(), m.capturedLength(), QString(m.captured(1).toInt(), QChar(0xE9)));
    return json::decoder(t);
}

// An owner signed in, of the group o1.
void proprietaireBornes(ServeurTest &serveur)
{
    const QString moi = serveur.creerCompte(QStringLiteral("moi@bornes.org"), QStringLiteral("secret123"));
    serveur.semer(QStringLiteral("organisations"), Json{{"id", "o1"}, {"nom", "O"}, {"proprietaire_id", u8(moi)}});
    Backend::installer(std::make_unique<Backend>(serveur.reglages()));
    attendre(appli::db().connecter(QStringLiteral("moi@bornes.org"), QStringLiteral("secret123")));
}

// The bounded names of docs/serveur.md's table "What a written row must
// hold", as "name:bound", sorted.
QStringList bornesDuDocument()
{
    QFile f(QStringLiteral(NUVRA_SOURCE_DIR "/docs/serveur.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString texte = QString::fromUtf8(f.readAll());
    const qsizetype debut = texte.indexOf(QStringLiteral("## What a written row must hold"));
    const qsizetype fin = texte.indexOf(QStringLiteral("\n## "), debut + 1);
    static const QRegularExpression nom(QStringLiteral("`([a-z_]+)`")),
        borne(QStringLiteral("^ more than (\\d+) characters $"));
    QStringList r;
    for (const QString &ligne : texte.mid(debut, fin - debut).split(u'\n')) {
        const QRegularExpressionMatch m = borne.match(ligne.section(u'|', 3, 3));
        if (!m.hasMatch())
            continue;
        // The names after the last colon of the first cell (before it:
        // examples of where they stand).
        const QString cellule = ligne.section(u'|', 1, 1);
        for (auto it = nom.globalMatch(cellule.mid(cellule.lastIndexOf(QStringLiteral(": ")))); it.hasNext();)
            r << it.next().captured(1) + u':' + m.captured(1);
    }
    r.sort();
    return r;
}

} // namespace

class TestBornesTextes : public QObject
{
    Q_OBJECT
private slots:
    // The document the hosted backend follows gives the same bounds.
    void document()
    {
        QStringList table;
        for (const bornes_textes::BorneColonne &b : bornes_textes::bornesColonnes())
            table << QString::fromLatin1(b.colonne.data(), qsizetype(b.colonne.size())) + u':'
                    + QString::number(b.caracteres);
        table.sort();
        QCOMPARE(bornesDuDocument(), table);
    }

    // An operation as a page builds it; "" where it passes.
    void operations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("refus");
        const QString nom = bornes_textes::messageTexteTropLong(200), texte = bornes_textes::messageTexteTropLong(500),
                      long_ = bornes_textes::messageTexteTropLong(2000), nul = bornes_textes::messageCaractereNul();
        const auto mouvement = [](const char *details) {
            return QStringLiteral(R"({"type":"mouvements","org":"o1","mouvements":[{"id":"a","type":"depense",)"
                                  R"("montant":5,"details":%1}]})")
                .arg(QString::fromUtf8(details));
        };
        QTest::newRow("motif d'annulation de 500") << mouvement(R"({"motif":"~500~"})") << "";
        QTest::newRow("motif d'annulation de 501") << mouvement(R"({"motif":"~501~"})") << texte;
        QTest::newRow("note de dépense de 501") << mouvement(R"({"canal":"especes","note":"~501~"})") << texte;
        QTest::newRow("message collé de 2000") << mouvement(R"({"message":"~2000~"})") << "";
        QTest::newRow("message collé de 2001") << mouvement(R"({"message":"~2001~"})") << long_;
        // Inside a map or a list, a key the table does not name takes the
        // longest bound, and a named one its own, at any depth.
        QTest::newRow("référence de 2000") << mouvement(R"({"reference":"~2000~"})") << "";
        QTest::newRow("référence de 2001") << mouvement(R"({"reference":"~2001~"})") << long_;
        QTest::newRow("motif profond de 501") << mouvement(R"({"x":{"motif":"~501~"}})") << texte;
        QTest::newRow("motif dans une liste de 501") << mouvement(R"({"lignes":[{"motif":"~501~"}]})") << texte;
        QTest::newRow("montant de 1e308")
            << R"({"type":"mouvements","org":"o1","mouvements":[{"id":"a","type":"depense","montant":1e308}]})"
            << bornes_textes::messageNombreTropGrand();
        QTest::newRow("nom de membre de 200")
            << R"({"type":"membre","org":"o1","membre":{"id":"m","nom_complet":"~200~"}})"
            << "";
        QTest::newRow("nom de membre de 201")
            << R"({"type":"membre","org":"o1","membre":{"id":"m","nom_complet":"~201~"}})" << nom;
        QTest::newRow("profession modifiée de 201")
            << R"({"type":"membre_maj","org":"o1","id":"m","champs":{"profession":"~201~"}})" << nom;
        QTest::newRow("nom de caisse de 201")
            << R"({"type":"caisse","org":"o1","caisse":{"id":"k","nom":"~201~"}})" << nom;
        QTest::newRow("commentaire de comptage de 501")
            << R"({"type":"comptage","org":"o1","comptage":{"id":"c","commentaire":"~501~"}})" << texte;
        QTest::newRow("libellé d'écriture de 501")
            << R"({"type":"ecriture","org":"o1","ecriture":{"id":"e","libelle":"~501~"}})" << texte;
        // An approval carries the rows it writes once approved: bounded
        // before it is queued, as they would be on their own.
        const auto demande = [](const char *motif) {
            return QStringLiteral(R"({"type":"validation","org":"o1","validation":{"id":"v","nature":"depense",)"
                                  R"("contenu":[{"id":"a","type":"depense","motif":"%1","details":{"note":"n"}}]}})")
                .arg(QString::fromUtf8(motif));
        };
        QTest::newRow("motif d'un mouvement à valider de 500") << demande("~500~") << "";
        QTest::newRow("motif d'un mouvement à valider de 501") << demande("~501~") << texte;
        QTest::newRow("note dans les détails d'un mouvement à valider")
            << R"({"type":"validation","org":"o1","validation":{"id":"v","contenu":[{"details":{"note":"~501~"}}]}})"
            << texte;
        QTest::newRow("nom de l'organisation de 201")
            << R"({"type":"org_maj","org":"o1","champs":{"nom":"~201~"}})" << nom;
        // The settings are the column "config": its keys are bounded at
        // any depth, as the server bounds them.
        QTest::newRow("réglages, nom de 201") << R"({"type":"org_config","org":"o1","cfg":{"nom":"~201~"}})" << nom;
        QTest::newRow("réglages, plus profond de 200")
            << R"({"type":"org_config","org":"o1","cfg":{"fonds":[{"nom":"~200~"}]}})"
            << "";
        QTest::newRow("réglages, plus profond de 201")
            << R"({"type":"org_config","org":"o1","cfg":{"fonds":[{"nom":"~201~"}]}})" << nom;
        QTest::newRow("caractère nul dans un nom")
            << R"({"type":"membre","org":"o1","membre":{"id":"m","nom_complet":"Awa\u0000"}})" << nul;
        QTest::newRow("caractère nul dans une clé") << mouvement(R"({"a\u0000":1})") << nul;
    }
    void operations()
    {
        QFETCH(QString, operation);
        QFETCH(QString, refus);
        EnvironnementTest env;
        const Json op = jsonBorne(operation);
        QCOMPARE(operations::refusContrat(op).value_or(QString()), refus);
        // With a well-formed operation of the same gesture: all or nothing.
        Json geste = Json::array({Json{{"type", "org_maj"}, {"org", "o1"}, {"champs", {{"nom", "Bien"}}}}, op});
        const std::exception_ptr e = attente::echec(Local::empilerPlusieurs(std::move(geste)));
        if (refus.isEmpty()) {
            QVERIFY(!e);
            QCOMPARE(Local::file().size(), size_t(2));
            return;
        }
        QVERIFY(e);
        QCOMPARE(horsligne::lisible(e), refus);
        QVERIFY(Local::file().empty());
        QCOMPARE(Local::enAttente().valeur(), 0);
        // One operation alone, the same.
        QVERIFY(attente::echoueAvec<Refus>(Local::empiler(op)));
        QVERIFY(Local::file().empty());
    }

    // A call's parameters, against the local server: a refused one is sent
    // nowhere and leaves no request pending; its twin closes the period.
    void parametres_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("parametres");
        QTest::addColumn<QString>("refus");
        const QString nom = bornes_textes::messageTexteTropLong(200), texte = bornes_textes::messageTexteTropLong(500),
                      nul = bornes_textes::messageCaractereNul();
        QTest::newRow("clôture, motif de 500") << "cloturer_periode"
                                               << R"({"p_org":"o1","p_jusqu_au":"2024-04-30","p_motif":"~500~"})"
                                               << "";
        QTest::newRow("clôture, motif de 501")
            << "cloturer_periode"
            << R"({"p_org":"o1","p_jusqu_au":"2024-04-30","p_motif":"~501~"})" << texte;
        QTest::newRow("réouverture, motif de 501") << "rouvrir_periode"
                                                   << R"({"p_org":"o1","p_jusqu_au":null,"p_motif":"~501~"})" << texte;
        QTest::newRow("tontine, nom de 201") << "creer_tontine"
                                             << R"({"p_org":"o1","p_nom":"~201~","p_montant":10})" << nom;
        QTest::newRow("caractère nul dans une liste")
            << "creer_tontine"
            << R"({"p_org":"o1","p_nom":"T","p_participants":["m1\u0000"]})" << nul;
        QTest::newRow("échéancier, note d'une ligne de 501")
            << "modifier_echeancier"
            << R"({"p_credit":"c1","p_echeancier":{"lignes":[{"date":"2026-01-10","note":"~501~"}]}})" << texte;
        QTest::newRow("rapprochement, solde de 1e308")
            << "rapprocher_caisse"
            << R"({"p_caisse":"k1","p_du":"2024-04-01","p_au":"2024-04-20","p_solde_releve":1e308})"
            << bornes_textes::messageNombreTropGrand();
    }
    void parametres()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, parametres);
        QFETCH(QString, refus);
        EnvironnementTest env;
        ServeurTest serveur;
        proprietaireBornes(serveur);
        const Json p = jsonBorne(parametres);
        QCOMPARE(bornes_textes::refusParametres(p).value_or(QString()), refus);
        const std::exception_ptr e = attente::echec(Local::appeler(procedure, p, 10));
        if (refus.isEmpty()) {
            QVERIFY(!e);
            QCOMPARE(serveur.journal(QStringLiteral("/rpc/") + procedure).size(), 1);
            return;
        }
        QVERIFY(e);
        QCOMPARE(horsligne::lisible(e), refus);
        // A page's own request: refused the same, and forgotten.
        const requetes::Demande demande = requetes::nouvelle(procedure, QStringLiteral("o1"), p);
        const std::exception_ptr f = attente::echec(requetes::appeler(demande, p, 10));
        QVERIFY(f);
        QCOMPARE(horsligne::lisible(f), refus);
        QVERIFY(serveur.journal(QStringLiteral("/rpc/") + procedure).isEmpty());
        QVERIFY(!requetes::enAttente(procedure, QStringLiteral("o1")));
    }
};

QTEST_GUILESS_MAIN(TestBornesTextes)
#include "tst_bornes_textes.moc"
