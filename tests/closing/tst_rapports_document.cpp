// A report made of every report block for a small group, rendered to PDF:
// the texts are read back with poppler and page 1 is saved for a person to
// look at.
#include "closing/rapports.h"
#include "documents/recu_pdf.h"
#include "rapports_scenario.h"
#include "support/attente.h"
#include "support/environnement.h"
#include "support/outils.h"

#include <QFile>
#include <QtTest>

namespace {

DocNuvra rapportComplet()
{
    namespace sc = scenario_rapports;
    const Json org = sc::organisation(), d = sc::donnees();
    const InfoDevises t = sc::devises();
    const caisse::DecimalesDe decimales = caisse::decimalesDe(&t);
    QList<BlocDoc> blocs = rapports::blocsBilan(json::listeOuVide(d, "mv"), QStringLiteral("CDF"), decimales, &t,
        QStringLiteral("Totaux de tous les mouvements du cycle"));
    blocs << rapports::blocCaisse(sc::bilanReunion(), decimales);
    blocs << rapports::situationMembre(org, d, &t, QStringLiteral("m-2")).bloc();
    for (const SectionCloture &s : rapports::sectionsDe(org, d, &t))
        for (const LigneCloture &l : s.lignes)
            blocs << rapports::blocPartMembre(s, l);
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
    void init() { env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { env.reset(); }

    void pdf()
    {
        const DocNuvra doc = rapportComplet();
        // 2 blocks per currency and the total, the cash control, the
        // situation, one share-out block per member and section, punctuality.
        QCOMPARE(doc.blocs.size(), 5 + 1 + 1 + 6 + 1);
        const QByteArray octets = attendre(recu::construirePdf(doc));
        QVERIFY(octets.startsWith("%PDF"));
        if (outil("pdftotext").isEmpty() || outil("pdftoppm").isEmpty())
            QSKIP("poppler-utils absent");
        const QString chemin = dossierCaptures() + QStringLiteral("/rapports_blocs.pdf");
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(octets);
        f.close();
        const QString texte = lancer(outil("pdftotext"), {QStringLiteral("-layout"), chemin, QStringLiteral("-")});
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
        lancer(outil("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"), QStringLiteral("-f"),
                QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), chemin,
                dossierCaptures() + QStringLiteral("/rapports_blocs")});
        QVERIFY(QFile::exists(dossierCaptures() + QStringLiteral("/rapports_blocs.png")));
    }
};

QTEST_MAIN(TestRapportsDocument)
#include "tst_rapports_document.moc"
