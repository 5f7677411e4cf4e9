// An attestation asked for through the real program, offscreen, against the
// local test server holding the demo group, whose answer never comes back:
// the treasurer is told the server answered too late (not that nothing was
// issued), closes the program, starts it again and asks once more. The
// server then holds one attestation for that one request: the retry after
// the restart carried the same request key.
#include "core/requetes.h"
#include "platform/preferences.h"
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

} // namespace

// From the member's sheet to the issuing dialog, the member's consent
// given, and the request sent.
#define DEMANDER_ATTESTATION(p)                                                                                        \
    do {                                                                                                               \
        PILOTER(p, QStringLiteral("cliquer Membres"));                                                                 \
        PILOTER(p, QStringLiteral("ligne Awa Demo"));                                                                  \
        PILOTER(p, QStringLiteral("cliquer Indice de confiance et attestation"));                                      \
        PILOTER(p, QStringLiteral("cliquer Émettre une attestation vérifiable"));                                      \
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
        QTemporaryDir dossier;
        const QString prefs = dossier.filePath(QStringLiteral("preferences.sqlite"));
        // Animations off: a page is there, alone, as soon as it is opened.
        Preferences::ouvrir(prefs);
        Preferences::instance().ecrireBooleen(QStringLiteral("pref_animations"), false);
        Preferences::fermer();
        std::unique_ptr<ServeurTest> serveur = serveurDemo();
        const size_t avant = serveur->lignes(QStringLiteral("attestations")).size();

        // The server issues it, but its answer never reaches the program.
        serveur_test::Panne perdue;
        perdue.genre = serveur_test::Panne::Genre::Retenue;
        perdue.chemin = QStringLiteral("/rpc/emettre_attestation");
        serveur->injecter(perdue);
        {
            ProgrammePilote p(*serveur, prefs);
            QVERIFY(p.demarre());
            PILOTER(p, QStringLiteral("taille 1280x800"));
            PILOTER(p, QStringLiteral("attendre Se connecter"));
            PILOTER(p, QStringLiteral("saisir E-mail|demo@nuvra.test"));
            PILOTER(p, QStringLiteral("saisir Mot de passe|demo-nuvra-2024"));
            PILOTER(p, QStringLiteral("cliquer Se connecter"));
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
};

QTEST_MAIN(TestAttestationProgramme)
#include "tst_attestation_programme.moc"
