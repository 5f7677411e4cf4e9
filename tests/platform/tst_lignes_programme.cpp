// The program's own rows, proven against the contract of the rows: every
// kind of row, built by the program's own code (each operation builder
// with rows as its page fills them, the plain function a page or a dialog
// uses where there is one, each optional field filled) passes both gates,
// the program's queue gate (operations::refusContrat, which judges every
// row under an operation's ecrits: a column the contract does not declare
// fails here) and the test server's (serveur_test::exigerContrat), and the
// rows written outside the queue pass the contract as inserts. Every
// operation type is tried.
#include "base/contrat_donnees.h"
#include "cash/caisse_vue.h"
#include "cash/ecriture_manuelle.h"
#include "cash/journal.h"
#include "core/operations.h"
#include "donors/bailleur_form.h"
#include "donors/bailleurs.h"
#include "donors/portail_bailleur.h"
#include "meetings/comptage.h"
#include "meetings/decisions.h"
#include "meetings/objectifs.h"
#include "organisations/membreform.h"
#include "organisations/modules_org.h"
#include "settings/avis.h"
#include "settings/console.h"
#include "support/serveur_test.h"
#include "support/serveur_test_saisies.h"
#include "team/role_edition.h"
#include "team/validations.h"

#include <QtTest>

namespace lignes_programme {

const QString kOrgLignes = QStringLiteral("org-1");
// The rows written as literals below spell this same day as 2026-05-02. Change both together, or
// the built rows and the literal ones no longer share a date.
const QDate kJourLignes(2026, 5, 2);

QString vueLignes(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The test server's gate on a row: its sentence, empty when it passes.
QString refusServeurLignes(const char *table, const Json &ligne)
{
    // The gate refuses by throwing. Turning the exception into its text lets the caller compare
    // with an empty string, so a failed test prints the reason. Only ErreurSql is caught; another
    // exception goes on to the caller.
    try {
        serveur_test::exigerContrat(QString::fromLatin1(table), ligne);
    } catch (const serveur_test::ErreurSql &e) {
        return e.message;
    }
    return {};
}

Json caisseLignes(const QString &type)
{
    // Only the name, the type and the id depend on the argument: "banque" gives Equity with id
    // k-banque, and "mobile_money" gives M-Pesa du groupe with id k-mobile_money. Operator, number
    // and holder are filled in for both.
    caisse::SaisieCaisse s;
    s.nom = type == u"banque" ? QStringLiteral("Equity") : QStringLiteral("M-Pesa du groupe");
    s.type = type;
    s.operateur = QStringLiteral("M-Pesa");
    s.devise = QStringLiteral("CDF");
    s.numero = QStringLiteral("00123-456");
    s.titulaire = QStringLiteral("AVEC Umoja");
    // The result is dereferenced without a test, so the values above must stay ones that
    // ligneCaisse accepts.
    return *caisse::ligneCaisse(s, kOrgLignes, QStringLiteral("k-") + type);
}

// A movement as the pages write it, every optional column given.
Json mouvementLignes(const char *id, const char *type, double montant)
{
    // Only the id, type and amount vary. A saving, an aid and a disbursement therefore all carry
    // the same meeting, fund, transfer and box ids, which puts each optional column in front of
    // the gates whatever the type.
    return Json{{"id", id}, {"organisation_id", u8(kOrgLignes)}, {"membre_id", "m1"}, {"reunion_id", "r1"},
        {"caisse_id", "k1"}, {"fonds_id", "f1"}, {"transfert_id", "t1"}, {"type", type}, {"devise_code", "CDF"},
        {"montant", montant}, {"date_mouvement", "2026-05-02"},
        {"details", {{"canal", "especes"}, {"categorie", "Aide sociale"}, {"note", "Décès du père"}}},
        {"cree_par", "u1"}};
}

// A loan as the loan dialog writes it, from a donor's fund, with its
// schedule, guarantee and paying box.
Json creditLignes()
{
    return Json{{"id", "c1"}, {"organisation_id", u8(kOrgLignes)}, {"membre_id", "m1"}, {"devise_code", "CDF"},
        {"capital", 300000}, {"taux", 0}, {"periodicite", "mensuel"}, {"date_octroi", "2026-05-02"},
        {"echeance", "2026-08-02"}, {"statut", "en_cours"},
        {"garantie", {{"taux_retard", 2}, {"penalite_mode", "fixe"}, {"texte", "Une chèvre"}}},
        {"echeancier", {{"lignes", Json::array({{{"date", "2026-06-02"}, {"capital", 100000}}})}}},
        {"details", {{"note", "Achat de semences"}}}, {"fonds_id", "f1"}, {"caisse_id", "k1"}, {"bailleur_id", "b1"},
        {"cree_par", "u1"}};
}

Json ecritureLignes()
{
    // Both lines carry 1500 with opposite flags, so the two sides of the entry are equal. Keep the
    // amounts the same when changing one of them.
    const QList<ecriture_manuelle::_LigneSaisie> lignes = {
        {QStringLiteral("658"), QStringLiteral("1500"), true}, {QStringLiteral("571"), QStringLiteral("1500"), false}};
    return ecriture_manuelle::ligneEcriture(QStringLiteral("e1"), kOrgLignes, kJourLignes, QStringLiteral("CDF"), 2,
        QStringLiteral("Frais bancaires"), QStringLiteral("F-12"), lignes);
}

Json bailleurLignes()
{
    // The amounts are given as text, as a form field holds them, while the dates are real QDate
    // values; enregistrer turns the whole into a row.
    bailleur_form::Saisie s;
    s.nom = QStringLiteral("Fondation Amani");
    s.contact = QStringLiteral("Jeanne");
    s.telephone = QStringLiteral("+243 810 000 000");
    s.email = QStringLiteral("jeanne@amani.cd");
    s.montant = QStringLiteral("500000");
    s.recuMaintenant = QStringLiteral("200000");
    s.objet = QStringLiteral("Crédits agricoles");
    s.notes = QStringLiteral("Rapport trimestriel");
    s.devise = QStringLiteral("CDF");
    s.dateOctroi = kJourLignes;
    s.dateFin = kJourLignes.addYears(1);
    bailleur_form::Resultat r = bailleur_form::enregistrer(s, true);
    // The page takes the money received away before the row is written.
    r.ligne.erase("_recu");
    // The id and the organisation are not part of the form input, so they are set on the row
    // afterwards. Without them the row judged would not be the complete insert.
    r.ligne["id"] = "b1";
    r.ligne["organisation_id"] = u8(kOrgLignes);
    return r.ligne;
}

// Each operation the pages queue, every optional field filled.
std::vector<std::pair<const char *, Json>> operationsDuProgramme()
{
    // Each pair is a test name and a complete operation. Both parLaFile_data and chaqueType call
    // this function, so an operation added here is judged by the gates and also counts towards the
    // types tried. The names are string literals, which stay valid after the vector is gone.
    std::vector<std::pair<const char *, Json>> r;
    membreform::Saisie m;
    m.nom = QStringLiteral("Awa Kasongo");
    m.telephone = QStringLiteral("+243 810 000 001");
    m.email = QStringLiteral("awa@exemple.cd");
    m.domicile = QStringLiteral("Goma");
    m.pieceIdentite = QStringLiteral("CD-123");
    m.profession = QStringLiteral("Couturière");
    m.personneContact = QStringLiteral("Jean");
    m.sexe = QStringLiteral("F");
    m.naissance = QDate(1990, 1, 1);
    r.emplace_back("membre", operations::membre(kOrgLignes, membreform::nouvelleLigne(kOrgLignes, m)));
    // The same form input serves for the creation and the change. Here the member's id goes to
    // membreMaj separately, because champs receives only the form.
    r.emplace_back(
        "membre modifié", operations::membreMaj(kOrgLignes, QStringLiteral("m1"), membreform::champs(m, true)));
    // A meeting with aid and fines, its presences late and excused.
    const Json reunion{{"id", "r1"}, {"organisation_id", u8(kOrgLignes)}, {"date_reunion", "2026-05-02"},
        {"heure", "14:30"}, {"verrouillee", true}, {"statut", "validee"},
        {"bilan", {{"epargne", 5000}, {"aides", 2000}}}, {"details", {{"ordre_du_jour", "Aides"}}},
        {"note", "Quorum atteint"}, {"cree_par", "u1"}};
    // The first presence fills the late flag and the note; the second leaves both out. The pair
    // covers a row with its optional cells and one without them.
    const Json presences = Json::array({{{"reunion_id", "r1"}, {"membre_id", "m1"}, {"present", true},
                                            {"statut", "retard"}, {"retard", true}, {"note", "Bus"}},
        {{"reunion_id", "r1"}, {"membre_id", "m2"}, {"present", false}, {"statut", "excuse"}}});
    // One operation carries three kinds of rows: the meeting itself, its list of presences and its
    // list of movements. The three movements differ in type so that savings, aid and fines are all
    // judged.
    r.emplace_back("réunion avec aides et amendes",
        operations::reunion(kOrgLignes, reunion, presences,
            Json::array({mouvementLignes("mv1", "epargne", 5000), mouvementLignes("mv2", "aide", 2000),
                mouvementLignes("mv3", "amende", 500)})));
    // The disbursement has the same 300000 as the capital in creditLignes; a change to one needs
    // the other changed too.
    r.emplace_back("crédit d'un fonds de bailleur",
        operations::credit(kOrgLignes, creditLignes(), mouvementLignes("mv4", "decaissement_credit", 300000)));
    r.emplace_back("remboursement qui solde",
        operations::remboursement(kOrgLignes, QStringLiteral("c1"),
            Json::array({mouvementLignes("mv5", "remboursement_capital", 100000)}), true));
    // This movement is only the input of the cancellation. The row queued is the one
    // journal::annulation builds from it, not mv6 itself.
    const Json annule = mouvementLignes("mv6", "depense", 1500);
    r.emplace_back("annulation d'un mouvement",
        operations::mouvements(kOrgLignes,
            Json::array({journal::annulation(
                kOrgLignes, annule, QStringLiteral("Saisie en double"), false, QStringLiteral("u1"), kJourLignes)})));
    r.emplace_back("réglages", operations::orgConfig(kOrgLignes, Json{{"parts", {{"valeur", 1000}}}}));
    r.emplace_back("nom et logo", operations::orgMaj(kOrgLignes, Json{{"nom", "AVEC Umoja"}, {"logo", "iVBOR"}}));
    comptage::CadreComptage cadre{QStringLiteral("cc1"), kOrgLignes, QStringLiteral("u1"), kJourLignes, 2, 1000000};
    // The counted amount is passed as typed, with a space in "9 500". preparer returns more than
    // the row, and only its ligne goes into the operation.
    r.emplace_back("contrôle de caisse avec écart",
        operations::comptage(kOrgLignes,
            comptage::preparer(caisseLignes(QStringLiteral("banque")), QStringLiteral("9 500"),
                QStringLiteral("Billet déchiré"), cadre)
                .ligne));
    r.emplace_back(
        "caisse de banque avec son titulaire", operations::caisse(kOrgLignes, caisseLignes(QStringLiteral("banque"))));
    r.emplace_back("caisse Mobile Money avec son titulaire",
        operations::caisse(kOrgLignes, caisseLignes(QStringLiteral("mobile_money"))));
    r.emplace_back("taux de change",
        operations::taux(kOrgLignes,
            Json{{"organisation_id", u8(kOrgLignes)}, {"devise_source", "USD"}, {"devise_cible", "CDF"},
                {"taux", 2850.5}, {"date_effet", "2026-05-02"}}));
    r.emplace_back("devise ajoutée", operations::deviseOrg(kOrgLignes, QStringLiteral("USD")));
    // The same receipt is queued twice below, once inside a list and once alone, so both shapes of
    // operation are judged with identical cells.
    const Json recu{{"id", "rc1"}, {"organisation_id", u8(kOrgLignes)}, {"membre_id", "m1"}, {"reunion_id", "r1"},
        {"numero", "R-2026-001"}, {"operation_id", "mv1"}, {"type", "reunion"}, {"reference", "RECU-1"},
        {"titre", "Reçu de la réunion n° 1"}, {"devise_code", "CDF"}, {"montant", 5000},
        {"contenu", "RECU\nMontant : 5 000 CDF"}, {"envoye", true}, {"canal", "whatsapp"},
        {"envoye_le", "2026-05-02T10:00:00Z"}, {"cree_par", "u1"}};
    r.emplace_back("reçus archivés", operations::recus(kOrgLignes, Json::array({recu})));
    r.emplace_back("reçu envoyé", operations::recu(kOrgLignes, recu));
    r.emplace_back("preuve de paiement",
        operations::preuve(kOrgLignes,
            Json{{"organisation_id", u8(kOrgLignes)}, {"caisse_id", "k1"}, {"membre_id", "m1"},
                {"groupe_paiement", "g1"}, {"canal", "mobile_money"}, {"operateur", "M-Pesa"}, {"reference", "QX12"},
                {"telephone_payeur", "+243 810 000 001"}, {"message", "Confirmé"}, {"image", "iVBOR"},
                {"image_type", "png"}, {"libelle", "Épargne"}, {"cree_par", "u1"}}));
    const Json org{{"id", u8(kOrgLignes)}, {"devise_reference", "CDF"}};
    // A loan's disbursement over the threshold, and its approval.
    const Json demande = validations::demande(org, QStringLiteral("CDF"), QStringLiteral("Crédit d'Awa"),
        QStringLiteral("m1"), Json::array({mouvementLignes("mv7", "decaissement_credit", 300000)}),
        QStringLiteral("credit"), QStringLiteral("c1"));
    r.emplace_back("demande de validation", demande);
    // This reads the "validation" key of the request above, so the approval depends on the request
    // keeping that key. The approval is given by u2, whereas the movement in the request was
    // created by u1.
    r.emplace_back("approbation",
        operations::mouvements(kOrgLignes,
            Json::array({journal::validation(
                kOrgLignes, json::champ(demande, "validation"), true, QStringLiteral("u2"), kJourLignes)})));
    r.emplace_back("écriture avec pièce", operations::ecriture(kOrgLignes, ecritureLignes()));
    // The reversal starts from a freshly built copy of the same entry e1 and gets its own id, e2.
    r.emplace_back("contre-passation",
        operations::ecriture(kOrgLignes,
            ecriture_manuelle::contrePassation(QStringLiteral("e2"), kOrgLignes, ecritureLignes(), kJourLignes)));
    return r;
}

} // namespace lignes_programme

using namespace lignes_programme;

// Rows reach the gates by two routes. parLaFile runs once per queued operation and finds the rows
// inside it through the type's ecrits; directes takes rows already paired with their table.
// chaqueType guards the first route by checking that no known operation type lacks an example.
class TestLignesProgramme : public QObject
{
    Q_OBJECT

private slots:
    void parLaFile_data()
    {
        QTest::addColumn<Json>("operation");
        for (const auto &[nom, operation] : operationsDuProgramme())
            QTest::newRow(nom) << operation;
    }
    void parLaFile()
    {
        QFETCH(Json, operation);
        // No refusal becomes an empty string, so on failure QCOMPARE prints the sentence of the
        // refusal and not just a false condition.
        QCOMPARE(operations::refusContrat(operation).value_or(QString()), QString());
        // The type's description says which keys of the operation hold rows and which table each
        // one goes to. An unknown code gives a null pointer, so it is checked before the loop
        // reads it.
        const operations::Type *t = operations::type(json::texte(operation, "type"));
        QVERIFY(t);
        // Counts the rows actually judged, for the check after the loop.
        int lignes = 0;
        for (const operations::Ecrit &e : t->ecrits) {
            // An operation need not fill every key its type may write; an absent or null one has
            // no row to judge.
            const auto it = operation.find(e.cle);
            if (it == operation.end() || it->is_null())
                continue;
            // Returns the refusal as text instead of comparing here: QCOMPARE leaves only the
            // function it stands in, so inside the lambda a failure would not stop the test.
            const auto juger = [&](const Json &ligne) {
                ++lignes;
                // When the entry names a column, the value is the content of that one cell and not
                // a row. It is wrapped to look like one: {"parts": {"valeur": 1000}} becomes an
                // object whose single key is the column.
                const Json cellule = e.colonne ? Json{{e.colonne, ligne}} : ligne;
                const Json aucune = Json::object();
                // The server judges a change by the cells it gives; an
                // insert whole.
                const bool insertion =
                    t->lignes.contains(QString::fromLatin1(e.cle)) || t->listes.contains(QString::fromLatin1(e.cle));
                QString refus;
                try {
                    // A null pointer has the row judged as an insert, and the empty object has it
                    // judged as a change. A value wrapped in its column is always a change, even
                    // if its key is listed among the type's rows, since one cell is not a whole
                    // row.
                    serveur_test::exigerContrat(
                        QString::fromLatin1(e.table), cellule, insertion && !e.colonne ? nullptr : &aucune);
                } catch (const serveur_test::ErreurSql &x) {
                    refus = x.message;
                }
                return refus;
            };
            // A list without a column is several rows, each judged alone. A list with a column is
            // the value of a single cell and must stay in one piece.
            if (it->is_array() && !e.colonne) {
                for (const Json &l : *it)
                    QCOMPARE(juger(l), QString());
            } else {
                QCOMPARE(juger(*it), QString());
            }
        }
        // If every key were absent or every list empty, the loop would compare nothing and the
        // test would still pass. This makes such an operation fail.
        QVERIFY(lignes > 0);
    }

    // Every operation type the sync knows is tried above.
    void chaqueType()
    {
        QSet<QString> essayes;
        for (const auto &[nom, operation] : operationsDuProgramme())
            essayes.insert(json::texte(operation, "type"));
        // The loop goes from the known types to the examples, so a type added to
        // operations::types() fails here until operationsDuProgramme builds one. The message is
        // the code of that type.
        for (const operations::Type &t : operations::types())
            QVERIFY2(essayes.contains(QString::fromLatin1(t.code)), t.code);
    }

    // The rows written outside the queue, by the plain function their page
    // uses: inserts, judged whole.
    void directes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<Json>("ligne");
        roles::EtatRole role;
        role.nom = QStringLiteral("Caissier");
        role.description = QStringLiteral("Tient la caisse");
        role.heures = true;
        role.jours = {1, 2, 3, 4, 5};
        Json r = roles::ligneRole(role, kOrgLignes).ligne;
        // The id is added after the row is built. The donors' role below goes in exactly as its
        // function returns it.
        r["id"] = "ro1";
        QTest::newRow("rôle sur mesure") << "roles_org" << r;
        QTest::newRow("rôle des bailleurs") << "roles_org" << bailleurs::ligneRoleBailleur(kOrgLignes);
        QTest::newRow("bailleur avec argent reçu") << "bailleurs" << bailleurLignes();
        QTest::newRow("partage à un bailleur")
            << "partages_bailleur"
            << portail_bailleur::lignePartage(kOrgLignes, QStringLiteral("b1"), QStringLiteral("rapport"),
                   QStringLiteral("Rapport du trimestre"), QStringLiteral("T1 2026"), QStringLiteral("Bilan"),
                   QStringLiteral("https://exemple.cd/r.pdf"), false, QStringLiteral("p1"));
        // The target amount is given as text, and the target date is six months after the common
        // day, 2 November 2026.
        QTest::newRow("objectif d'épargne")
            << "objectifs_epargne"
            << objectifs::ligneObjectif(kOrgLignes, QStringLiteral("m1"), QStringLiteral("Toit de tôles"),
                   QStringLiteral("150000"), QStringLiteral("CDF"), kJourLignes.addMonths(6), QStringLiteral("ob1"))
                   .ligne;
        decisions::Saisie d;
        d.question = QStringLiteral("Acheter une moto ?");
        d.pour = QStringLiteral("12");
        d.contre = QStringLiteral("3");
        d.abstention = QStringLiteral("1");
        d.note = QStringLiteral("Vote à main levée");
        // The decision being replaced is given by its id alone; the new row has its own id, d1.
        d.remplace = Json{{"id", "d0"}};
        QTest::newRow("décision qui en remplace une")
            << "decisions" << decisions::ligneDecision(kOrgLignes, d, kJourLignes, QStringLiteral("d1")).ligne;
        modules_org::Fiche f;
        f.statutJuridique = QStringLiteral("ASBL");
        f.numeroEnregistrement = QStringLiteral("RCCM-1");
        f.agrement = QStringLiteral("A-1");
        f.autorite = QStringLiteral("BCC");
        f.textes = QStringLiteral("Loi 002");
        f.verifiePar = QStringLiteral("Awa");
        f.juridiction = QStringLiteral("RDC");
        f.noteReglementaire = QStringLiteral("À revoir");
        f.dateVerification = kJourLignes;
        f.nouvellesColonnes = true;
        // The module switched off here, credits, is not in the list handed to ligneFiche below,
        // which holds only epargne.
        f.desactivees = {QStringLiteral("credits")};
        // The time is fixed at 10:00 UTC, so the row does not depend on the clock or the time zone
        // of the machine running the test.
        QTest::newRow("fiche de conformité") << "organisation_conformite"
                                             << modules_org::ligneFiche(f, kOrgLignes, {QStringLiteral("epargne")},
                                                    QDateTime(kJourLignes, QTime(10, 0), Qt::UTC));
        // The values are matched by position, so reordering the fields of FormVersion would put
        // them in the wrong places, with no error where the types still agree.
        console::FormVersion v{QStringLiteral("0.20.0"), QStringLiteral("22"), QStringLiteral("https://exemple.cd"),
            QStringLiteral("Corrections"), true};
        Json version = console::ligneVersion(v, QDateTime(kJourLignes, QTime(10, 0), Qt::UTC));
        // This id is a number, unlike the text ids given to the other rows.
        version["id"] = 1;
        QTest::newRow("version publiée") << "version_app" << version;
        QTest::newRow("avis d'un testeur")
            << "avis_testeurs" << avis::ligneAvis(4, QStringLiteral("caisse"), QStringLiteral("Très utile"), true);
    }
    void directes()
    {
        QFETCH(QString, table);
        QFETCH(Json, ligne);
        const std::string nom = table.toStdString();
        // Checked before the gates, because an empty row has no column that could be refused and
        // might pass without proving anything.
        QVERIFY(ligne.is_object() && !ligne.empty());
        // The program's own contract is asked first, then the test server's gate. Both answers are
        // compared as text, so a failure shows which one refused and why.
        QCOMPARE(contrat::refusLigne(nom, ligne).value_or(QString()), QString());
        QCOMPARE(refusServeurLignes(nom.c_str(), ligne), QString());
    }
};

// A program of its own: the cash headers it includes cannot share a unit
// with the test server's names.
int main(int argc, char **argv)
{
    // The application object is created before the tests and outlives them. QCoreApplication is
    // enough, as nothing here shows a window.
    QCoreApplication app(argc, argv);
    TestLignesProgramme t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_lignes_programme.moc"
