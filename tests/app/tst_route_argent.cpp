// The money road of a new savings group through the real program, offscreen,
// against the local test server: the group created, its members added, its
// fine set, a meeting with savings, a fine and its cash count, a loan granted
// with its contract and half repaid, an expense out of the fines, a cash
// count short. At each step the figures the pages show are compared with the
// ones worked out here from what was typed.
#include "platform/preferences.h"
#include "support/environnement.h"
#include "support/programme_pilote.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <numeric>

namespace route_argent {

std::unique_ptr<ServeurTest> serveurDemo()
{
    qputenv("NUVRA_SERVEUR_DEMO", "1");
    auto s = std::make_unique<ServeurTest>();
    qunsetenv("NUVRA_SERVEUR_DEMO");
    return s;
}

void preparerStock(const QString &preferences)
{
    Preferences::ouvrir(preferences);
    Preferences::instance().ecrireBooleen(QStringLiteral("pref_animations"), false);
    Preferences::fermer();
}

QString capture(const QString &nom)
{
    return QStringLiteral("capture ") + dossierCaptures() + QStringLiteral("/route_") + nom + QStringLiteral(".png");
}

// An amount as the pages write it: groups of three, a plain space.
QString cdf(qint64 unites)
{
    QString chiffres = QString::number(unites < 0 ? -unites : unites);
    for (qsizetype i = chiffres.size() - 3; i > 0; i -= 3)
        chiffres.insert(i, u' ');
    return (unites < 0 ? QStringLiteral("-") : QString()) + chiffres + QStringLiteral(" CDF");
}

// An amount in cents as the pages write it, without its currency.
QString centimes(qint64 c)
{
    return cdf(c / 100).chopped(4) + u',' + QStringLiteral("%1").arg(c % 100, 2, 10, QLatin1Char('0'));
}

// Whether the text shows that amount, with or without its cents (a page
// in one currency names it once, in its title).
bool montre(const QString &texte, qint64 unites)
{
    const QString nombre = cdf(unites).chopped(4);
    return texte.contains(QRegularExpression(QStringLiteral("(?<![\\d,])(?<!\\d )") + QRegularExpression::escape(nombre)
        + QStringLiteral("(,00)?(?![\\d,])")));
}

// The texts of the group holding that label, spaces made plain.
QString lire(ProgrammePilote &p, const QString &libelle)
{
    QString r = p.envoyer(QStringLiteral("lire ") + libelle);
    if (!r.startsWith(QLatin1String("ok ")))
        return QStringLiteral("(non lu : ") + r + u')';
    r = r.mid(3);
    r.replace(QChar(0x00A0), u' ');
    r.replace(QChar(0x202F), u' ');
    r.replace(QChar(0x2212), u'-');
    return r;
}

// The cells of the row of a list or table that holds that text, spaces
// made plain.
QString lireRangee(ProgrammePilote &p, const QString &texte)
{
    QString r = p.envoyer(QStringLiteral("rangee ") + texte);
    if (!r.startsWith(QLatin1String("ok ")))
        return QStringLiteral("(non lu : ") + r + u')';
    r = r.mid(3);
    r.replace(QChar(0x00A0), u' ');
    r.replace(QChar(0x202F), u' ');
    r.replace(QChar(0x2212), u'-');
    return r;
}

} // namespace route_argent

// The figure must be among the texts read next to the label.
#define LIRE_MONTANT(programme, libelle, attendu)                                                                      \
    do {                                                                                                               \
        const QString lu_ = route_argent::lire(programme, libelle);                                                    \
        QVERIFY2(route_argent::montre(lu_, attendu),                                                                   \
            qPrintable(QStringLiteral("%1 : %2 attendu, lu « %3 »").arg(libelle, route_argent::cdf(attendu), lu_)));   \
    } while (false)

// Likewise in the row of a list or table (a statement's row).
#define LIRE_RANGEE(programme, texte, attendu)                                                                         \
    do {                                                                                                               \
        const QString lu_ = route_argent::lireRangee(programme, texte);                                                \
        QVERIFY2(route_argent::montre(lu_, attendu),                                                                   \
            qPrintable(QStringLiteral("%1 : %2 attendu, lu « %3 »").arg(texte, route_argent::cdf(attendu), lu_)));     \
    } while (false)

class TestRouteArgent : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        if (!ProgrammePilote::construit())
            QSKIP("the program is not built");
    }

    void route()
    {
        QTemporaryDir dossier;
        const QString prefs = dossier.filePath(QStringLiteral("preferences.sqlite"));
        const QString maison = dossier.filePath(QStringLiteral("maison"));
        QVERIFY(QDir().mkpath(maison));
        route_argent::preparerStock(prefs);
        std::unique_ptr<ServeurTest> serveur = route_argent::serveurDemo();

        ProgrammePilote p(*serveur, prefs, maison);
        QVERIFY(p.demarre());
        PILOTER(p, QStringLiteral("taille 1280x800"));
        PILOTER(p, QStringLiteral("attendre Se connecter"));
        PILOTER(p, QStringLiteral("saisir E-mail|demo@nuvra.test"));
        PILOTER(p, QStringLiteral("saisir Mot de passe|demo-nuvra-2024"));
        PILOTER(p, QStringLiteral("cliquer Se connecter"));
        PILOTER(p, QStringLiteral("attendre AVEC Tujenge"));

        // A new group.
        PILOTER(p, QStringLiteral("cliquer Nouvelle organisation"));
        PILOTER(p, QStringLiteral("attendre Étape 1 sur 8"));
        PILOTER(p, QStringLiteral("saisir Nom de l'organisation *|AVEC Umoja Route"));
        PILOTER(p, QStringLiteral("toucher AVEC"));
        PILOTER(p, route_argent::capture(QStringLiteral("01_creation")));
        for (int etape = 2; etape <= 8; ++etape) {
            PILOTER(p, QStringLiteral("cliquer Suivant"));
            PILOTER(p, QStringLiteral("attendre Étape %1 sur 8").arg(etape));
        }
        PILOTER(p, route_argent::capture(QStringLiteral("02_verification")));
        PILOTER(p, QStringLiteral("cliquer Activer l'organisation"));
        // The list comes back from the server with the new group (five
        // groups: the search field shows); tapped once it stands.
        PILOTER(p, QStringLiteral("attendre Mes organisations"));
        PILOTER(p, QStringLiteral("attendre Chercher une organisation"));
        PILOTER(p, QStringLiteral("toucher AVEC Umoja Route"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));
        PILOTER(p, route_argent::capture(QStringLiteral("03_moyeu")));

        // What is typed along the road, in CDF.
        const qint64 epargne = 5000, amende = 500;

        // Three members, each through the form.
        const QStringList membres = {
            QStringLiteral("Amani Bisimwa"), QStringLiteral("Baraka Mugisho"), QStringLiteral("Neema Furaha")};
        PILOTER(p, QStringLiteral("cliquer Membres"));
        for (int i = 0; i < membres.size(); ++i) {
            PILOTER(p, QStringLiteral("cliquer Ajouter des membres (Ctrl+N)"));
            PILOTER(p, QStringLiteral("cliquer Saisir un membre"));
            PILOTER(p, QStringLiteral("attendre Enregistrer le membre"));
            PILOTER(p, QStringLiteral("saisir Noms complets *|") + membres[i]);
            PILOTER(p, QStringLiteral("saisir Téléphone *|09900000%1").arg(i + 1, 2, 10, QLatin1Char('0')));
            if (i == 0)
                PILOTER(p, route_argent::capture(QStringLiteral("04_membre")));
            PILOTER(p, QStringLiteral("cliquer Enregistrer le membre"));
            PILOTER(p, QStringLiteral("attendre ") + membres[i]);
            // Back on the list, which counts the new member (the form may
            // still be closing when its name first shows).
            PILOTER(p, QStringLiteral("attendre Membres (%1 /").arg(i + 1));
        }
        PILOTER(p, route_argent::capture(QStringLiteral("05_membres")));

        // A fine of the group's rules, set in its protected settings.
        PILOTER(p, QStringLiteral("cliquer Accueil"));
        PILOTER(p, QStringLiteral("toucher Réglages protégés"));
        PILOTER(p, QStringLiteral("saisir Nouveau code|2468"));
        PILOTER(p, QStringLiteral("saisir Confirmer le code|2468"));
        PILOTER(p, QStringLiteral("cliquer Créer le code"));
        PILOTER(p, QStringLiteral("cliquer Ajouter une sanction"));
        PILOTER(p, QStringLiteral("attendre Nouvelle sanction"));
        PILOTER(p, QStringLiteral("saisir Intitulé|Retard"));
        PILOTER(p, QStringLiteral("saisir Montant fixe|%1").arg(amende));
        PILOTER(p, QStringLiteral("cliquer Ajouter"));
        PILOTER(p, QStringLiteral("attendre Retard"));
        PILOTER(p, route_argent::capture(QStringLiteral("06_reglages")));
        PILOTER(p, QStringLiteral("cliquer Aucune"));
        PILOTER(p, QStringLiteral("cliquer Enregistrer les réglages"));
        PILOTER(p, QStringLiteral("attendre Réglages enregistrés."));
        PILOTER(p, route_argent::capture(QStringLiteral("07_reglages_enregistres")));
        PILOTER(p, QStringLiteral("cliquer Retour"));

        // The first meeting: everyone saves, Baraka pays a fine.
        PILOTER(p, QStringLiteral("toucher Réunions"));
        PILOTER(p, QStringLiteral("cliquer Nouvelle réunion"));
        PILOTER(p, QStringLiteral("attendre Valider la réunion"));
        for (int i = 1; i <= membres.size(); ++i)
            PILOTER(p, QStringLiteral("saisir Épargne déposée#%1|%2").arg(i).arg(epargne));
        PILOTER(p, QStringLiteral("cliquer Sanction#2"));
        PILOTER(p, QStringLiteral("attendre Ajouter une sanction"));
        PILOTER(p, QStringLiteral("cliquer Retard · %1 CDF").arg(amende));
        PILOTER(p, route_argent::capture(QStringLiteral("08_reunion")));
        const qint64 caisseReunion1 = membres.size() * epargne + amende;
        LIRE_MONTANT(p, QStringLiteral("Montant attendu"), caisseReunion1);
        // The money in hand counted at the meeting's end: as expected.
        PILOTER(p, QStringLiteral("saisir Montant compté (CDF)|%1").arg(caisseReunion1));
        PILOTER(p, QStringLiteral("cliquer Valider la réunion"));
        PILOTER(p, QStringLiteral("attendre Contrôle de fin de réunion"));
        PILOTER(p, route_argent::capture(QStringLiteral("09_controle_fin")));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("saisir Montant compté, solidarité (CDF)|0"));
        PILOTER(p, QStringLiteral("cliquer Valider la réunion"));
        PILOTER(p, QStringLiteral("attendre le montant compté correspond au montant attendu"));
        PILOTER(p, QStringLiteral("absent montant compté pas encore saisi"));
        PILOTER(p, QStringLiteral("cliquer Valider la réunion"));
        PILOTER(p, QStringLiteral("attendre Réunion enregistrée et verrouillée."));
        PILOTER(p, route_argent::capture(QStringLiteral("10_reunion_validee")));
        LIRE_MONTANT(p, QStringLiteral("Total encaissé (net)"), caisseReunion1);
        LIRE_MONTANT(p, QStringLiteral("Sanctions et amendes payées"), amende);
        LIRE_MONTANT(p, QStringLiteral("Épargne"), membres.size() * epargne);
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Historique des réunions"));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // The group's box after the meeting.
        PILOTER(p, QStringLiteral("toucher Caisse et fonds"));
        PILOTER(p, QStringLiteral("attendre Caisses"));
        PILOTER(p, route_argent::capture(QStringLiteral("11_caisse")));
        LIRE_MONTANT(p, QStringLiteral("Caisse principale"), caisseReunion1);
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // A loan to Amani, one repayment with 10 % interest, its contract
        // saved as PDF.
        const qint64 pret = 10000, taux = 10, interet = pret * taux / 100;
        PILOTER(p, QStringLiteral("toucher Membres"));
        PILOTER(p, QStringLiteral("ligne Amani Bisimwa"));
        PILOTER(p, QStringLiteral("cliquer Nouveau crédit pour ce membre"));
        PILOTER(p, QStringLiteral("attendre Accorder le crédit"));
        PILOTER(p, QStringLiteral("saisir Montant du crédit|%1").arg(pret));
        PILOTER(p, QStringLiteral("saisir Taux d'intérêt (%)|%1").arg(taux));
        PILOTER(p, QStringLiteral("cliquer Aucune"));
        PILOTER(p, route_argent::capture(QStringLiteral("12_nouveau_credit")));
        PILOTER(p, QStringLiteral("cliquer Accorder le crédit"));
        PILOTER(p, QStringLiteral("attendre Crédit enregistré."));
        PILOTER(p, route_argent::capture(QStringLiteral("13_credit_enregistre")));
        PILOTER(p, QStringLiteral("cliquer Terminer"));
        PILOTER(p, QStringLiteral("attendre Nouveau crédit pour ce membre"));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // Half the amount due repaid, capital first (the form's choice at
        // the start): the interest stays due whole.
        const qint64 du = pret + interet, verse = du / 2;
        PILOTER(p, QStringLiteral("toucher Crédits"));
        PILOTER(p, QStringLiteral("ligne Amani Bisimwa"));
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        PILOTER(p, route_argent::capture(QStringLiteral("14_credit_detail")));
        LIRE_MONTANT(p, QStringLiteral("Total"), du);
        // Its contract, saved as PDF.
        PILOTER(p, QStringLiteral("cliquer Actions du crédit · Alt+M"));
        PILOTER(p, QStringLiteral("cliquer Contrat et tableau d'amortissement"));
        PILOTER(p, QStringLiteral("attendre Partager en PDF"));
        PILOTER(p, route_argent::capture(QStringLiteral("14_contrat")));
        PILOTER(p, QStringLiteral("cliquer Partager en PDF"));
        PILOTER(p, QStringLiteral("attendre Enregistrer"));
        PILOTER(p, QStringLiteral("cliquer Save"));
        QTRY_COMPARE_WITH_TIMEOUT(
            QDir(maison).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 1, NUVRA_ATTENTE_MS);
        PILOTER(p, QStringLiteral("cliquer Terminer"));
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        PILOTER(p, QStringLiteral("cliquer Enregistrer un remboursement"));
        PILOTER(p, QStringLiteral("saisir Montant reçu (CDF)|%1").arg(verse));
        PILOTER(p, QStringLiteral("attendre Il restera"));
        PILOTER(p, QStringLiteral("cliquer Valider"));
        PILOTER(p, QStringLiteral("attendre Remboursement enregistré."));
        PILOTER(p, QStringLiteral("cliquer Terminer"));
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        PILOTER(p, route_argent::capture(QStringLiteral("15_credit_rembourse")));
        LIRE_MONTANT(p, QStringLiteral("Total"), du - verse);
        LIRE_MONTANT(p, QStringLiteral("Capital"), pret - verse);
        LIRE_MONTANT(p, QStringLiteral("Intérêts"), interet);
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // The box: the meeting's money, less the loan, plus the repayment.
        const qint64 caisseApresPret = caisseReunion1 - pret + verse;
        PILOTER(p, QStringLiteral("toucher Caisse et fonds"));
        LIRE_MONTANT(p, QStringLiteral("Caisse principale"), caisseApresPret);
        PILOTER(p, QStringLiteral("cliquer Nouvelle dépense (Ctrl+D)"));
        PILOTER(p, QStringLiteral("attendre Nouvelle dépense"));
        // A running cost paid in cash, out of the fines (what the form says
        // is available for it).
        const qint64 depense = 300;
        LIRE_MONTANT(p, QStringLiteral("Disponible (amendes + solidarité)"), amende);
        PILOTER(p, QStringLiteral("cliquer Fonctionnement"));
        PILOTER(p, QStringLiteral("saisir Précision (bénéficiaire, objet…)|Cahier et stylos"));
        PILOTER(p, QStringLiteral("saisir Montant|%1").arg(depense));
        PILOTER(p, route_argent::capture(QStringLiteral("16_depense")));
        PILOTER(p, QStringLiteral("cliquer Valider"));
        PILOTER(p, QStringLiteral("attendre Cahier et stylos"));
        const qint64 caisseApresDepense = caisseApresPret - depense;
        LIRE_MONTANT(p, QStringLiteral("Caisse principale"), caisseApresDepense);
        LIRE_MONTANT(p, QStringLiteral("Argent du groupe (toutes caisses)"), caisseApresDepense);
        LIRE_MONTANT(p, QStringLiteral("Crédits en cours"), pret - verse);
        LIRE_MONTANT(p, QStringLiteral("Épargne des membres"), membres.size() * epargne);
        // The fines' fund paid the expense.
        LIRE_MONTANT(p, QStringLiteral("Amendes et sanctions"), amende - depense);
        PILOTER(p, route_argent::capture(QStringLiteral("17_caisse_apres_depense")));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // A cash count 100 short, with its reason.
        const qint64 compte = caisseApresDepense - 100;
        PILOTER(p, QStringLiteral("toucher Contrôle de caisse"));
        PILOTER(p, QStringLiteral("attendre Enregistrer le comptage"));
        LIRE_MONTANT(p, QStringLiteral("Argent attendu"), caisseApresDepense);
        PILOTER(p, QStringLiteral("saisir Argent réellement compté (CDF)|%1").arg(compte));
        PILOTER(p, QStringLiteral("saisir Explication de l'écart (obligatoire s'il y en a un)|Billet introuvable"));
        PILOTER(p, route_argent::capture(QStringLiteral("18_comptage")));
        PILOTER(p, QStringLiteral("cliquer Enregistrer le comptage"));
        // Back on the hub, the gap is told as a serious alert.
        PILOTER(p, QStringLiteral("attendre au dernier contrôle de « Caisse principale »"));
        LIRE_MONTANT(p, QStringLiteral("Alerte grave"), compte - caisseApresDepense);
        PILOTER(p, route_argent::capture(QStringLiteral("19_comptage_enregistre")));

        // The books: the balance sheet holds the box and the loan left due
        // on one side, the members' savings and the period's result (the
        // fine earned less the expense; the gap counted is no movement) on
        // the other.
        const qint64 encours = pret - verse;
        const qint64 resultat = amende - depense;
        const qint64 totalBilan = caisseApresDepense + encours;
        QCOMPARE(totalBilan, membres.size() * epargne + resultat);
        PILOTER(p, QStringLiteral("toucher Comptabilité"));
        PILOTER(p, QStringLiteral("attendre Bilan équilibré : actif = passif."));
        PILOTER(p, route_argent::capture(QStringLiteral("20_bilan")));
        LIRE_RANGEE(p, QStringLiteral("Total actif"), totalBilan);
        LIRE_RANGEE(p, QStringLiteral("Total passif"), totalBilan);
        LIRE_RANGEE(p, QStringLiteral("Caisse (espèces)"), caisseApresDepense);
        LIRE_RANGEE(p, QStringLiteral("Crédits aux membres"), encours);
        LIRE_RANGEE(p, QStringLiteral("Épargne des membres"), membres.size() * epargne);
        LIRE_RANGEE(p, QStringLiteral("Résultat de la période (bénéfice)"), resultat);

        // The last month closed, then reopened by the owner with a motive:
        // the buttons come back and the books stand as they were.
        PILOTER(p, QStringLiteral("onglet Clôture"));
        PILOTER(p, QStringLiteral("attendre Aucune période clôturée"));
        PILOTER(p, QStringLiteral("cliquer Clôturer une période"));
        PILOTER(p, QStringLiteral("attendre Clôturer jusqu'au (inclus)"));
        PILOTER(p, QStringLiteral("cliquer Choisir"));
        PILOTER(p, QStringLiteral("attendre Conseil : exporte d'abord les états"));
        PILOTER(p, QStringLiteral("saisir Note (facultatif), ex. « Exercice 2026 »|Mois passé"));
        PILOTER(p, route_argent::capture(QStringLiteral("21_cloture_confirmer")));
        PILOTER(p, QStringLiteral("cliquer Clôturer"));
        const QDate finMoisPasse = QDate::currentDate().addDays(-QDate::currentDate().day());
        const QString jourClos = finMoisPasse.toString(QStringLiteral("dd/MM/yyyy"));
        PILOTER(p, QStringLiteral("attendre Clôturé jusqu'au %1 inclus").arg(jourClos));
        PILOTER(p, QStringLiteral("attendre Clôture jusqu'au %1").arg(jourClos));
        PILOTER(p, route_argent::capture(QStringLiteral("22_cloture")));
        PILOTER(p, QStringLiteral("cliquer Rouvrir (propriétaire)"));
        PILOTER(p, QStringLiteral("attendre Rouvrir une période"));
        PILOTER(p, QStringLiteral("saisir Motif (obligatoire)|Erreur de date"));
        PILOTER(p, QStringLiteral("cliquer Rouvrir"));
        PILOTER(p, QStringLiteral("attendre Réouverture complète"));
        PILOTER(p, QStringLiteral("attendre Aucune période clôturée"));
        PILOTER(p, QStringLiteral("absent Rouvrir (propriétaire)"));
        PILOTER(p, QStringLiteral("attendre Clôturer une période"));
        PILOTER(p, route_argent::capture(QStringLiteral("23_reouverture")));
        PILOTER(p, QStringLiteral("onglet Bilan"));
        LIRE_RANGEE(p, QStringLiteral("Total actif"), totalBilan);
        LIRE_RANGEE(p, QStringLiteral("Total passif"), totalBilan);

        // A cost paid from the box but never typed, put in the books by a
        // manual entry of two lines: the box and the result fall by it.
        const qint64 oubli = 200;
        PILOTER(p, QStringLiteral("cliquer Nouvelle écriture"));
        PILOTER(p, QStringLiteral("attendre Enregistrer l'écriture"));
        PILOTER(p, QStringLiteral("saisir Libellé|Transport oublié"));
        PILOTER(p, QStringLiteral("saisir Compte#1|658"));
        PILOTER(p, QStringLiteral("saisir Débit|%1").arg(oubli));
        PILOTER(p, QStringLiteral("saisir Compte#2|571"));
        PILOTER(p, QStringLiteral("saisir Crédit|%1").arg(oubli));
        PILOTER(p, route_argent::capture(QStringLiteral("24_ecriture")));
        PILOTER(p, QStringLiteral("cliquer Enregistrer l'écriture"));
        PILOTER(p, QStringLiteral("attendre Bilan équilibré : actif = passif."));
        LIRE_RANGEE(p, QStringLiteral("Total actif"), totalBilan - oubli);
        LIRE_RANGEE(p, QStringLiteral("Total passif"), totalBilan - oubli);
        LIRE_RANGEE(p, QStringLiteral("Caisse (espèces)"), caisseApresDepense - oubli);
        LIRE_RANGEE(p, QStringLiteral("Résultat de la période"), resultat - oubli);
        PILOTER(p, QStringLiteral("onglet Écritures"));
        PILOTER(p, QStringLiteral("attendre Transport oublié"));
        PILOTER(p, QStringLiteral("attendre Contre-passer"));
        PILOTER(p, route_argent::capture(QStringLiteral("25_ecritures")));
        const QString debit = route_argent::lireRangee(p, QStringLiteral("658"));
        QVERIFY2(debit.contains(QStringLiteral("Dépenses de fonctionnement")) && route_argent::montre(debit, oubli),
            qPrintable(debit));
        const QString credit = route_argent::lireRangee(p, QStringLiteral("571"));
        QVERIFY2(credit.contains(QStringLiteral("Caisse (espèces)")) && route_argent::montre(credit, oubli),
            qPrintable(credit));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // The cycle's closing, worked out here in cents. Amani's savings pay
        // first her loan's capital left, then as much of its interest as
        // they cover; that interest joins the profit with the fines less the
        // expense paid from them. The profit goes by savings, the first
        // member taking the cent left over; the manual entry moved no money
        // and plays no part.
        const qint64 c = 100;
        const qint64 deduitAmani = epargne * c;
        const qint64 interetDeduit = deduitAmani - encours * c;
        const qint64 benefices = interetDeduit + (amende - depense) * c;
        const qint64 partBase = benefices / membres.size(), reste = benefices % membres.size();
        QList<qint64> aPercevoir;
        for (int i = 0; i < membres.size(); ++i)
            aPercevoir << (i == 0 ? 0 : epargne * c) + partBase + (i < reste ? 1 : 0);
        const qint64 totalPartage = std::accumulate(aPercevoir.begin(), aPercevoir.end(), qint64(0));
        // What is shared is what the boxes should hold.
        QCOMPARE(totalPartage, caisseApresDepense * c);
        PILOTER(p, QStringLiteral("toucher Clôture du cycle"));
        // A protected page: the group's code opens it.
        PILOTER(p, QStringLiteral("attendre Accès protégé"));
        PILOTER(p, QStringLiteral("saisir Code de protection|2468"));
        PILOTER(p, QStringLiteral("cliquer Ouvrir"));
        PILOTER(p, QStringLiteral("attendre Partage au prorata de l'épargne."));
        PILOTER(p, route_argent::capture(QStringLiteral("26_cloture_cycle")));
        LIRE_MONTANT(p, QStringLiteral("Épargne totale des membres"), membres.size() * epargne);
        LIRE_MONTANT(p, QStringLiteral("Amendes et pénalités (après dépenses)"), amende - depense);
        LIRE_MONTANT(p, QStringLiteral("Bénéfices à partager"), benefices / c);
        LIRE_MONTANT(p, QStringLiteral("Encours de crédit"), encours);
        LIRE_MONTANT(p, QStringLiteral("Argent attendu dans les caisses"), caisseApresDepense);
        // Each member's payout, in the summary at the top and in the
        // currency's detail below it.
        for (int i = 0; i < membres.size(); ++i)
            for (int tableau = 1; tableau <= 2; ++tableau) {
                const QString ligne = route_argent::lireRangee(p, membres[i] + QStringLiteral("#%1").arg(tableau));
                QVERIFY2(
                    ligne.contains(route_argent::centimes(aPercevoir[i]) + QStringLiteral(" CDF")), qPrintable(ligne));
            }
        // Amani still owes the interest her savings did not cover.
        const QString amani = route_argent::lireRangee(p, membres[0] + QStringLiteral("#1")) + QStringLiteral(" || ")
            + route_argent::lireRangee(p, membres[0] + QStringLiteral("#2"));
        QVERIFY2(amani.contains(route_argent::centimes(interet * c - interetDeduit) + QStringLiteral(" CDF")),
            qPrintable(amani));
        const QString total = route_argent::lireRangee(p, QStringLiteral("TOTAL"));
        QVERIFY2(total.contains(route_argent::centimes(totalPartage) + QStringLiteral(" CDF")), qPrintable(total));
        QCOMPARE(p.finir(), 0);
    }
};

QTEST_MAIN(TestRouteArgent)
#include "tst_route_argent.moc"
