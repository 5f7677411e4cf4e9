// An attestation asked for through the real program, offscreen, against the
// local test server holding the demo group, whose answer never comes back:
// the treasurer is told the server answered too late (not that nothing was
// issued), closes the program, starts it again and asks once more. The
// server then holds one attestation for that one request: the retry after
// the restart carried the same request key.
#include "core/requetes.h"
#include "platform/preferences.h"
#include "support/delais.h"
#include "support/environnement.h"
#include "support/programme_pilote.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QString captureAttestation(const QString &nom)
{
    return QStringLiteral("capture ") + dossierCaptures() + u'/' + nom + QStringLiteral(".png");
}

// The request keys the server received for the attestation, in order.
QStringList clesRecues(const ServeurTest &s)
{
    QStringList r;
    for (const serveur_test::Journal &j : s.journal(QStringLiteral("/rpc/emettre_attestation")))
        r << json::texte(json::decoder(j.corps.toStdString()), requetes::kParametre);
    return r;
}

// The days an attestation row is valid for.
qint64 joursValable(const Json &ligne)
{
    const QDateTime emise = QDateTime::fromString(json::texte(ligne, "emise_le"), Qt::ISODate);
    const QDateTime expire = QDateTime::fromString(json::texte(ligne, "expire_le"), Qt::ISODate);
    return emise.daysTo(expire);
}

// The demo's server whose attestation answers are held back, and a store
// without animations (a page is there, alone, as soon as it is opened).
struct AttestationPerdue
{
    QTemporaryDir dossier;
    QString prefs = dossier.filePath(QStringLiteral("preferences.sqlite"));
    std::unique_ptr<ServeurTest> serveur;
    size_t avant = 0;

    AttestationPerdue()
    {
        stockSansAnimations(prefs);
        serveur = serveurDemo();
        avant = serveur->lignes(QStringLiteral("attestations")).size();
        // The server issues it, but its answer never reaches the program.
        retenirReponse(*serveur, QStringLiteral("emettre_attestation"));
    }
};

} // namespace

// From the member's sheet to the issuing dialog.
#define OUVRIR_EMISSION(p)                                                                                             \
    do {                                                                                                               \
        PILOTER(p, QStringLiteral("cliquer Membres"));                                                                 \
        PILOTER(p, QStringLiteral("ligne Awa Demo"));                                                                  \
        PILOTER(p, QStringLiteral("cliquer Indice de confiance et attestation"));                                      \
        PILOTER(p, QStringLiteral("cliquer Émettre une attestation vérifiable"));                                      \
    } while (false)

// The issuing dialog opened, the member's consent given, and the request
// sent.
#define DEMANDER_ATTESTATION(p)                                                                                        \
    do {                                                                                                               \
        OUVRIR_EMISSION(p);                                                                                            \
        PILOTER(p, QStringLiteral("cliquer Le membre a donné son accord"));                                            \
        PILOTER(p, QStringLiteral("cliquer Émettre"));                                                                 \
    } while (false)

class TestAttestationProgramme : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!ProgrammePilote::construit())
            QSKIP("the program is not built");
    }

    void reponsePerdueEtRedemarrage()
    {
        AttestationPerdue banc;
        const QString &prefs = banc.prefs;
        std::unique_ptr<ServeurTest> &serveur = banc.serveur;
        const size_t avant = banc.avant;
        {
            ProgrammePilote p(*serveur, prefs);
            QVERIFY(p.demarre());
            PILOTER(p, QStringLiteral("taille 1280x800"));
            CONNECTER_DEMO(p);
            PILOTER(p, QStringLiteral("attendre AVEC Tujenge"));
            PILOTER(p, QStringLiteral("toucher AVEC Tujenge"));
            DEMANDER_ATTESTATION(p);
            PILOTER(p,
                QStringLiteral("attendre Le serveur n'a pas répondu à temps. Réessaie : rien ne sera créé en double."));
            PILOTER(p, captureAttestation(QStringLiteral("programme_attestation_delai")));
            PILOTER(p, QStringLiteral("absent Attestation non émise"));
            PILOTER(p, QStringLiteral("absent Il faut une connexion Internet"));
            QCOMPARE(serveur->lignes(QStringLiteral("attestations")).size(), avant + 1);
            QCOMPARE(p.finir(), 0);
        }
        serveur->relacher();
        serveur->retirerPannes();

        // Started again, the same request: the server's first answer.
        {
            ProgrammePilote p(*serveur, prefs);
            QVERIFY(p.demarre());
            PILOTER(p, QStringLiteral("taille 1280x800"));
            PILOTER(p, QStringLiteral("attendre AVEC Tujenge"));
            PILOTER(p, QStringLiteral("toucher AVEC Tujenge"));
            DEMANDER_ATTESTATION(p);
            PILOTER(p, QStringLiteral("attendre Attestation émise"));
            PILOTER(p, captureAttestation(QStringLiteral("programme_attestation_reprise")));
            QCOMPARE(serveur->lignes(QStringLiteral("attestations")).size(), avant + 1);
            const QStringList cles = clesRecues(*serveur);
            QCOMPARE(cles.size(), 2);
            QVERIFY(!cles[0].isEmpty());
            QCOMPARE(cles[1], cles[0]);
            QCOMPARE(p.finir(), 0);
        }
    }

    // An attestation asked for 30 days whose answer is lost: the page says
    // so, and the dialog opened again holds the lost request's choices (not
    // its defaults), so the retry is that request, one attestation. The
    // next one asked, with the same choices, is a new request: a second
    // attestation.
    void renvoiAvecLesChoixPerdus()
    {
        AttestationPerdue banc;
        const QString &prefs = banc.prefs;
        std::unique_ptr<ServeurTest> &serveur = banc.serveur;
        const size_t avant = banc.avant;

        ProgrammePilote p(*serveur, prefs);
        QVERIFY(p.demarre());
        PILOTER(p, QStringLiteral("taille 1280x800"));
        CONNECTER_DEMO(p);
        PILOTER(p, QStringLiteral("toucher AVEC Tujenge"));
        OUVRIR_EMISSION(p);
        PILOTER(p, QStringLiteral("cliquer Le membre a donné son accord"));
        PILOTER(p, QStringLiteral("cliquer 30 jours"));
        PILOTER(p, QStringLiteral("cliquer Émettre"));
        PILOTER(p, QStringLiteral("attendre Le serveur n'a pas répondu à temps."));
        PILOTER(p, QStringLiteral("attendre (30 jours) n'a pas eu de réponse du serveur"));
        PILOTER(p, captureAttestation(QStringLiteral("programme_attestation_sans_reponse")));
        QTRY_COMPARE(serveur->retenues(), 1);
        serveur->relacher();
        serveur->retirerPannes();
        QCOMPARE(serveur->lignes(QStringLiteral("attestations")).size(), avant + 1);

        // Opened again: the lost request's choices, sent as they are.
        PILOTER(p, QStringLiteral("cliquer Émettre une attestation vérifiable"));
        PILOTER(p, QStringLiteral("attendre ses choix sont repris (30 jours)"));
        PILOTER(p, QStringLiteral("cliquer Le membre a donné son accord"));
        PILOTER(p, captureAttestation(QStringLiteral("programme_attestation_choix_repris")));
        PILOTER(p, QStringLiteral("cliquer Émettre"));
        PILOTER(p, QStringLiteral("attendre Attestation émise"));
        PILOTER(p, QStringLiteral("cliquer Fermer"));
        PILOTER(p, QStringLiteral("attendre Émettre une attestation vérifiable"));
        PILOTER(p, QStringLiteral("absent n'a pas eu de réponse du serveur"));
        Json lignes = serveur->lignes(QStringLiteral("attestations"));
        QCOMPARE(lignes.size(), avant + 1);
        QCOMPARE(joursValable(lignes.back()), 30);
        QStringList cles = clesRecues(*serveur);
        QCOMPARE(cles.size(), 2);
        QCOMPARE(cles[1], cles[0]);

        // Another attestation, the same choices: a new one.
        PILOTER(p, QStringLiteral("cliquer Émettre une attestation vérifiable"));
        PILOTER(p, QStringLiteral("absent ses choix sont repris"));
        PILOTER(p, QStringLiteral("cliquer Le membre a donné son accord"));
        PILOTER(p, QStringLiteral("cliquer 30 jours"));
        PILOTER(p, QStringLiteral("cliquer Émettre"));
        PILOTER(p, QStringLiteral("attendre Attestation émise"));
        PILOTER(p, QStringLiteral("cliquer Fermer"));
        lignes = serveur->lignes(QStringLiteral("attestations"));
        QCOMPARE(lignes.size(), avant + 2);
        QCOMPARE(joursValable(lignes.back()), 30);
        cles = clesRecues(*serveur);
        QCOMPARE(cles.size(), 3);
        QVERIFY(cles[2] != cles[0]);
        QCOMPARE(p.finir(), 0);
    }
};

QTEST_MAIN(TestAttestationProgramme)
#include "tst_attestation_programme.moc"
