// A report made of every report block for a small group, rendered to PDF:
// the texts are read back with poppler and page 1 is saved for a person to
// look at.
#include "closing/cloture.h"
#include "closing/rapports.h"
#include "core/horsligne.h"
#include "documents/recu_pdf.h"
#include "rapports_scenario.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/outils.h"

#include <QFile>
#include <QtTest>

namespace {

// Collects the blocks in the order they are added, so the position of each call here is the order
// of the document. The share-out blocks come from a nested loop, which makes their number depend
// on the scenario's sections and on the lines in them.
DocNuvra rapportComplet()
{
    namespace sc = scenario_rapports;
    const Json org = sc::organisation(), d = sc::donnees();
    const InfoDevises t = sc::devises();
    // The address of t goes to several calls below, so t has to stay a named local that lives
    // until the document is built.
    const caisse::DecimalesDe decimales = caisse::decimalesDe(&t);
    QList<BlocDoc> blocs = rapports::blocsBilan(json::listeOuVide(d, "mv"), QStringLiteral("CDF"), decimales, &t,
        QStringLiteral("Totaux de tous les mouvements du cycle"));
    blocs << rapports::blocCaisse(sc::bilanReunion(), decimales);
    blocs << rapports::situationMembre(org, d, &t, QStringLiteral("m-2")).bloc();
    for (const SectionCloture &s : rapports::sectionsDe(org, d, &t))
        for (const LigneCloture &l : s.lignes)
            blocs << rapports::blocPartMembre(s, l);
    // Seven present and two late give the "9 sur 12" that pdf() looks for: latecomers count as
    // attending, while the excused one and the two absences stay in the total of twelve.
    blocs << rapports::blocPonctualite(Json{{"present", 7}, {"retard", 2}, {"excuse", 1}, {"absent", 2}});
    return DocNuvra{.titre = QStringLiteral("Rapport du cycle"),
        .sousTitre = QStringLiteral("Cycle 2024 · état au 10/05/2024"),
        .orgNom = json::texte(org, "nom"),
        .fichier = recu::nomFichier(QStringLiteral("Rapport du cycle AVEC Tujenge")),
        .blocs = blocs,
        .avecExcel = true};
}

} // namespace

class TestRapportsDocument : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementTest> env;

private slots:
    // Qt Test calls this before each test function, so neither test sees the environment of the
    // other.
    void init() { env = std::make_unique<EnvironnementTest>(); }
    // Destroying it here matters for the order: make_unique in init() builds the new object before
    // the assignment drops the old one, and without this reset two environments would overlap.
    void cleanup() { env.reset(); }

    void pdf()
    {
        const DocNuvra doc = rapportComplet();
        // 2 blocks per currency and the total, the cash control, the
        // situation, one share-out block per member and section, punctuality.
        QCOMPARE(doc.blocs.size(), 5 + 1 + 1 + 6 + 1);
        const QByteArray octets = attendre(recu::construirePdf(doc));
        // The block count and the PDF signature are checked before the poppler lookup, so they
        // still count on a machine where the rest is skipped.
        QVERIFY(octets.startsWith("%PDF"));
        if (outil("pdftotext").isEmpty() || outil("pdftoppm").isEmpty())
            QSKIP("poppler-utils absent");
        const QString chemin = dossierCaptures() + QStringLiteral("/rapports_blocs.pdf");
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(octets);
        // Closing flushes the buffer of QFile; pdftotext is another process and would otherwise
        // risk reading a truncated file.
        f.close();
        const QString texte = lancer(outil("pdftotext"), {QStringLiteral("-layout"), chemin, QStringLiteral("-")});
        // This text keeps the line breaks and padding of the -layout output, so each expected
        // phrase has to sit on one printed line with single spaces. A failure prints the phrase
        // that is absent.
        for (const QString &attendu :
            {QStringLiteral("Totaux de tous les mouvements du cycle en CDF (monnaie principale)"),
                QStringLiteral("Aides sociales (cas sociaux)"), QStringLiteral("Total par monnaie"),
                QStringLiteral("Équivalent total en CDF (taux enregistrés)"), QStringLiteral("Contrôle de caisse"),
                QStringLiteral("non compté"), QStringLiteral("(manque)"), QStringLiteral("VOTRE SITUATION"),
                QStringLiteral("2. Benoît Kasa · CDF"), QStringLiteral("TOTAL À PERCEVOIR"),
                QStringLiteral("Ponctualité au cours du cycle"), QStringLiteral("9 sur 12")})
            QVERIFY2(texte.contains(attendu), qPrintable(attendu));
        // The marks are never printed.
        QVERIFY(!texte.contains(u'§') && !texte.contains(u'¤'));
        // Page 1 alone is rendered, and -singlefile leaves out the page number suffix, which gives
        // the exact name checked on the next line.
        lancer(outil("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-f"),
                QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), chemin,
                dossierCaptures() + QStringLiteral("/rapports_blocs")});
        QVERIFY(QFile::exists(dossierCaptures() + QStringLiteral("/rapports_blocs.png")));
    }

    // The closing report of a group whose box holds a bank's loan and whose
    // share-out goes beyond its own money, shares on: the members' table of
    // ten columns (its words kept whole: tst_recu_pdf) and the warning,
    // printed; its pages are saved for a person to look at.
    void clotureAvecLArgentDUnBailleur()
    {
        // A null membre leaves the key "membre_id" out altogether instead of storing a null, which
        // is how the interest, the penalty and the bank's loan are recorded without a member.
        const auto mvt = [](const char *membre, const char *type, double montant) {
            Json m{{"id", u8(horsligne::nouvelId())}, {"type", type}, {"montant", montant}, {"devise_code", "CDF"},
                {"date_mouvement", "2025-03-01"}};
            if (membre)
                m["membre_id"] = membre;
            return m;
        };
        // Savings of 12 500, 10 000 and 7 500 make 30 000, and 1 250 of interest plus 500 of
        // penalties bring the group's own money to 31 750. At 500 a share, the members hold 25, 20
        // and 15 shares.
        Json mv = Json::array({mvt("m1", "epargne", 12500), mvt("m2", "epargne", 10000), mvt("m3", "epargne", 7500),
            mvt(nullptr, "remboursement_interet", 1250), mvt(nullptr, "sanction", 500)});
        // With 50 000 borrowed and 25 000 lent out, 31 750 + 50 000 - 25 000 leaves 56 750 in the
        // box, more than the group's own money.
        Json pret = mvt(nullptr, "pret_recu", 50000);
        pret["details"] = {{"bailleur_id", "bq"}, {"bailleur", "Banque Tujenge"}};
        mv.push_back(pret);
        Json sortie = mvt("m3", "decaissement_credit", 25000);
        // The link must match the id of the loan in "cr" below, whose capital is the same 25 000
        // and whose member is also m3.
        sortie["credit_id"] = "cr3";
        mv.push_back(sortie);
        const Json bundle{{"m",
                              Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani Bisimwa"}},
                                  Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Baraka Mugisho Kabila"}},
                                  Json{{"id", "m3"}, {"numero", 3}, {"nom_complet", "Neema Furaha"}}})},
            {"mv", mv},
            {"cr",
                Json::array(
                    {Json{{"id", "cr3"}, {"membre_id", "m3"}, {"capital", 25000}, {"taux", 0}, {"devise_code", "CDF"},
                        {"date_octroi", "2025-03-01"}, {"echeance", "2026-09-01"}, {"statut", "en_cours"}}})},
            {"cfg", {{"parts", {{"actif", true}, {"valeur", 500}}}}}};
        const Json org{{"id", "o1"}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}};
        const QList<SectionCloture> sections =
            cloture::sections(VueDonnees(bundle), nullptr, QStringLiteral("CDF"), QDateTime::currentDateTime());
        const QByteArray octets =
            attendre(recu::construirePdf(cloture::ficheCloture(org, bundle, sections, nullptr, std::nullopt)));
        QVERIFY(octets.startsWith("%PDF"));
        if (outil("pdftotext").isEmpty() || outil("pdftoppm").isEmpty())
            QSKIP("poppler-utils absent");
        const QString chemin = dossierCaptures() + QStringLiteral("/cloture_rapport.pdf");
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(octets);
        f.close();
        // Here simplified() turns line breaks and column padding into single spaces, so a wrapped
        // warning or a name and its amount in separate columns can be matched as one phrase.
        const QString texte =
            lancer(outil("pdftotext"), {QStringLiteral("-layout"), chemin, QStringLiteral("-")}).simplified();
        for (const QString &attendu : {QStringLiteral("Partage au-delà de l'argent propre du groupe"),
                 QStringLiteral("Encore dû aux bailleurs"), QStringLiteral("Banque Tujenge 50 000,00 CDF")})
            QVERIFY2(texte.contains(attendu), qPrintable(attendu));
        // Without -f, -l or -singlefile, pdftoppm writes one image per page and adds the page
        // number to the given prefix.
        lancer(outil("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), chemin,
                dossierCaptures() + QStringLiteral("/cloture_rapport")});
    }
};

QTEST_MAIN(TestRapportsDocument)
#include "tst_rapports_document.moc"
