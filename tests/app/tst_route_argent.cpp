// The money road of a new savings group through the real program, offscreen,
// against the local test server: the group created, its members added, its
// fine set, a meeting with savings (first typed as no amount: "5.000",
// "5OOO", "abc", refused with their sentences, then typed again), a fine
// and its cash count, a loan granted with its contract and half repaid, an
// expense out of the fines, a cash count short, the books, the cycle's
// share-out; then a second meeting (its day first typed as one that does
// not exist, refused) at which the loan is paid off, a donor's money and the
// dashboard the server works out, a Mobile Money account paying an expense
// with the picture of its proof; and, in a group of its own, a tontine's
// first turn. At each step the figures the pages show are compared with the
// ones worked out here from what was typed.
#include "platform/preferences.h"
#include "support/environnement.h"
#include "support/programme_pilote.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <numeric>

namespace route_argent {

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

// The answer of a reading command, spaces made plain.
QString lu(ProgrammePilote &p, const QString &commande)
{
    QString r = p.envoyer(commande);
    if (!r.startsWith(QLatin1String("ok ")))
        return QStringLiteral("(non lu : ") + r + u')';
    r = r.mid(3);
    r.replace(QChar(0x00A0), u' ');
    r.replace(QChar(0x202F), u' ');
    // The minus sign is left as the page wrote it: a negative figure reads
    // "-1 500", as cdf() writes it, and a typographic sign would not match.
    return r;
}

// What a reading gives once it shows that amount: a page drawn again from
// fresh data (a reload after a write, the server's answer) may still show
// the figure from before for a moment. The last reading when it never does,
// within a bound no loaded machine reaches.
QString lireMontant(const std::function<QString()> &lecture, qint64 unites)
{
    QDeadlineTimer fin(60000);
    QString lu = lecture();
    while (!montre(lu, unites) && !fin.hasExpired()) {
        QTest::qWait(20);
        lu = lecture();
    }
    return lu;
}

// The texts of the group holding that label.
QString lire(ProgrammePilote &p, const QString &libelle)
{
    return lu(p, QStringLiteral("lire ") + libelle);
}

// The cells of the row of a list or table that holds that text.
QString lireRangee(ProgrammePilote &p, const QString &texte)
{
    return lu(p, QStringLiteral("rangee ") + texte);
}

// The row "label : value" of a card that paints its rows, as a screen
// reader says it.
QString annonce(ProgrammePilote &p, const QString &libelle)
{
    return lu(p, QStringLiteral("annonce ") + libelle + QStringLiteral(" : "));
}

// The text that follows the label among the texts of its group (a grid of
// labels and values reads label, value, label, value…).
QString valeurApres(const QString &groupe, const QString &libelle)
{
    const QStringList textes = groupe.split(QStringLiteral(" | "));
    const qsizetype i = textes.indexOf(libelle);
    return i >= 0 && i + 1 < textes.size() ? textes[i + 1] : QStringLiteral("(absent de « %1 »)").arg(groupe);
}

// The program signed in as the demo's owner over a store of its own, the
// wizard of a new organisation open at its first step with the name typed
// and the type chosen.
struct Seance
{
    QTemporaryDir dossier;
    std::unique_ptr<ServeurTest> serveur;
    std::unique_ptr<ProgrammePilote> programme;
};

void nouvelleOrganisation(Seance &seance, const QString &nom, const QString &type)
{
    const QString prefs = seance.dossier.filePath(QStringLiteral("preferences.sqlite"));
    const QString maison = seance.dossier.filePath(QStringLiteral("maison"));
    QVERIFY(QDir().mkpath(maison));
    stockSansAnimations(prefs);
    seance.serveur = serveurDemo();
    seance.programme = std::make_unique<ProgrammePilote>(*seance.serveur, prefs, maison);
    ProgrammePilote &p = *seance.programme;
    QVERIFY(p.demarre());
    PILOTER(p, QStringLiteral("taille 1280x800"));
    CONNECTER_DEMO(p);
    PILOTER(p, QStringLiteral("attendre AVEC Tujenge"));
    PILOTER(p, QStringLiteral("cliquer Nouvelle organisation"));
    PILOTER(p, QStringLiteral("attendre Étape 1 sur 8"));
    PILOTER(p, QStringLiteral("saisir Nom de l'organisation *|") + nom);
    PILOTER(p, QStringLiteral("toucher ") + type);
}

} // namespace route_argent

// The figure must be among the texts a reading of route_argent gives for
// that label, once the page shows it.
#define MONTANT_LU(lecture, programme, libelle, attendu)                                                               \
    do {                                                                                                               \
        const QString lu_ =                                                                                            \
            route_argent::lireMontant([&] { return route_argent::lecture(programme, libelle); }, attendu);             \
        QVERIFY2(route_argent::montre(lu_, attendu),                                                                   \
            qPrintable(QStringLiteral("%1 : %2 attendu, lu « %3 »").arg(libelle, route_argent::cdf(attendu), lu_)));   \
    } while (false)
// The texts of the group of that label hold that text.
#define LIRE(programme, libelle, texte)                                                                                \
    do {                                                                                                               \
        const QString lu_ = route_argent::lire(programme, libelle);                                                    \
        QVERIFY2(lu_.contains(texte),                                                                                  \
            qPrintable(QStringLiteral("%1 : « %2 » attendu, lu « %3 »").arg(libelle, texte, lu_)));                    \
    } while (false)
// Next to the label; in a row a card paints itself; in the row of a list or
// table (a statement's row).
#define LIRE_MONTANT(programme, libelle, attendu) MONTANT_LU(lire, programme, libelle, attendu)
#define ANNONCE_MONTANT(programme, libelle, attendu) MONTANT_LU(annonce, programme, libelle, attendu)
#define LIRE_RANGEE(programme, texte, attendu) MONTANT_LU(lireRangee, programme, texte, attendu)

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
        route_argent::Seance seance;
        route_argent::nouvelleOrganisation(seance, QStringLiteral("AVEC Umoja Route"), QStringLiteral("AVEC"));
        if (QTest::currentTestFailed())
            return;
        ProgrammePilote &p = *seance.programme;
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
        // First typed as a hurried treasurer might: a thousands point, the
        // letter O for zeros, letters. Each is refused with its sentence,
        // the totals are not worked out, and the meeting is not validated.
        const QStringList fautes = {QStringLiteral("5.000"), QStringLiteral("5OOO"), QStringLiteral("abc")};
        for (int i = 1; i <= membres.size(); ++i)
            PILOTER(p, QStringLiteral("saisir Épargne déposée#%1|%2").arg(i).arg(fautes[i - 1]));
        PILOTER(p, QStringLiteral("attendre Total non calculé : 3 montants refusés"));
        PILOTER(p, QStringLiteral("cliquer Valider la réunion"));
        PILOTER(p, QStringLiteral("attendre Épargne d'Amani Bisimwa : « 5.000 » peut se lire 5 ou 5000"));
        PILOTER(p, QStringLiteral("attendre Indique un montant en chiffres"));
        PILOTER(p, QStringLiteral("absent Contrôle de fin de réunion"));
        PILOTER(p, route_argent::capture(QStringLiteral("08_reunion_refusee")));
        LIRE(p, QStringLiteral("Montant attendu"), QStringLiteral("non calculé"));
        // Typed again as meant.
        for (int i = 1; i <= membres.size(); ++i)
            PILOTER(p, QStringLiteral("saisir Épargne déposée#%1|%2").arg(i).arg(epargne));
        PILOTER(p, QStringLiteral("absent Total non calculé"));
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
        PILOTER(p, QStringLiteral("cliquer Enregistrer"));
        QTRY_COMPARE_WITH_TIMEOUT(QDir(seance.dossier.filePath(QStringLiteral("maison")))
                                      .entryList({QStringLiteral("*.pdf")}, QDir::Files)
                                      .size(),
            1, NUVRA_ATTENTE_MS);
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
        // A thousand more than the fines hold: refused in the form, which
        // stays open with what was typed and says what is missing.
        {
            const qint64 tropCher = amende + 1000;
            PILOTER(p, QStringLiteral("saisir Montant|%1").arg(tropCher));
            PILOTER(p, QStringLiteral("cliquer Valider"));
            PILOTER(p, QStringLiteral("attendre Fonds insuffisant : Il manque"));
            const QString formulaire = route_argent::lire(p, QStringLiteral("Précision (bénéficiaire, objet…)"));
            QVERIFY2(formulaire.contains(QStringLiteral("Cahier et stylos"))
                    && formulaire.contains(QStringLiteral(" | %1 | ").arg(tropCher))
                    && route_argent::montre(formulaire, 1000),
                qPrintable(formulaire));
            PILOTER(p, route_argent::capture(QStringLiteral("16_depense_refusee")));
        }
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
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // The second meeting: everyone saves again; the count stands for
        // this meeting's money only. The gap of the cash count is still a
        // grave alert, acknowledged before validating.
        const qint64 epargne2 = 2000;
        PILOTER(p, QStringLiteral("toucher Réunions"));
        PILOTER(p, QStringLiteral("cliquer Nouvelle réunion"));
        PILOTER(p, QStringLiteral("attendre Valider la réunion"));
        // Its day typed as one that does not exist: refused where it is
        // typed, with why, on Enter and on Enter over the calendar after
        // Tab; cancelled, the meeting keeps today and is validated on it,
        // never on the calendar's first day.
        {
            const QString aujourdhui = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
            const QString fevrier = QStringLiteral("Le 31/02/2026 n'existe pas : février 2026 n'a que 28 jours.");
            PILOTER(p, QStringLiteral("cliquer ") + aujourdhui);
            PILOTER(p, QStringLiteral("attendre Date (jj/mm/aaaa)"));
            PILOTER(p, QStringLiteral("saisir Date (jj/mm/aaaa)|31/02/2026"));
            PILOTER(p, QStringLiteral("touche Return"));
            PILOTER(p, QStringLiteral("attendre ") + fevrier);
            PILOTER(p, route_argent::capture(QStringLiteral("27_date_reunion_refusee")));
            PILOTER(p, QStringLiteral("touche Tab"));
            PILOTER(p, QStringLiteral("touche Return"));
            PILOTER(p, QStringLiteral("attendre ") + fevrier);
            PILOTER(p, QStringLiteral("attendre Date (jj/mm/aaaa)"));
            PILOTER(p, QStringLiteral("cliquer Annuler"));
            PILOTER(p, QStringLiteral("absent ") + fevrier);
            PILOTER(p, QStringLiteral("attendre ") + aujourdhui);
            PILOTER(p, QStringLiteral("absent 01/01/2015"));
        }
        for (int i = 1; i <= membres.size(); ++i)
            PILOTER(p, QStringLiteral("saisir Épargne déposée#%1|%2").arg(i).arg(epargne2));
        const qint64 caisseReunion2 = membres.size() * epargne2;
        LIRE_MONTANT(p, QStringLiteral("Montant attendu"), caisseReunion2);
        PILOTER(p, QStringLiteral("saisir Montant compté (CDF)|%1").arg(caisseReunion2));
        PILOTER(p, QStringLiteral("saisir Montant compté, solidarité (CDF)|0"));
        PILOTER(p, route_argent::capture(QStringLiteral("27_reunion2")));
        PILOTER(p, QStringLiteral("cliquer Valider la réunion"));
        PILOTER(p, QStringLiteral("attendre le montant compté correspond au montant attendu"));
        PILOTER(p, QStringLiteral("cliquer J'ai pris connaissance des alertes graves"));
        PILOTER(p, route_argent::capture(QStringLiteral("28_controle_fin2")));
        PILOTER(p, QStringLiteral("cliquer Valider la réunion"));
        PILOTER(p, QStringLiteral("attendre Réunion enregistrée et verrouillée."));
        LIRE_MONTANT(p, QStringLiteral("Total encaissé (net)"), caisseReunion2);
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Historique des réunions"));
        PILOTER(p, QStringLiteral("absent 01/01/2015"));

        // At that meeting Amani pays off her loan: the capital left and the
        // whole interest.
        const qint64 solde = pret + interet - verse;
        PILOTER(p, QStringLiteral("cliquer Crédits et remboursements"));
        PILOTER(p, QStringLiteral("ligne Amani Bisimwa"));
        PILOTER(p, QStringLiteral("cliquer Enregistrer un remboursement"));
        PILOTER(p, QStringLiteral("saisir Montant reçu (CDF)|%1").arg(solde));
        PILOTER(p, QStringLiteral("attendre Le crédit sera soldé."));
        PILOTER(p, QStringLiteral("cliquer Valider"));
        PILOTER(p, QStringLiteral("attendre Remboursement enregistré."));
        PILOTER(p, QStringLiteral("cliquer Terminer"));
        PILOTER(p, QStringLiteral("attendre Crédit soldé"));
        PILOTER(p, route_argent::capture(QStringLiteral("29_credit_solde")));
        LIRE_MONTANT(p, QStringLiteral("Total"), 0);
        LIRE_MONTANT(p, QStringLiteral("Capital"), 0);
        LIRE_MONTANT(p, QStringLiteral("Intérêts"), 0);
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Historique des réunions"));
        // The box: the second meeting's savings and the payoff came in.
        const qint64 caisseApresSolde = caisseApresDepense + caisseReunion2 + solde;
        PILOTER(p, QStringLiteral("cliquer Caisse et fonds"));
        LIRE_MONTANT(p, QStringLiteral("Caisse principale"), caisseApresSolde);
        LIRE_MONTANT(p, QStringLiteral("Crédits en cours"), 0);
        LIRE_MONTANT(p, QStringLiteral("Épargne des membres"), membres.size() * (epargne + epargne2));
        PILOTER(p, route_argent::capture(QStringLiteral("30_caisse_apres_solde")));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Historique des réunions"));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // A donor with a convention of 50 000: 20 000 received into the box
        // as it is recorded, a second tranche of 10 000 later from its page.
        const QString bailleur = QStringLiteral("Fondation Espoir");
        const qint64 convention = 50000, tranche1 = 20000, tranche2 = 10000, recu = tranche1 + tranche2;
        PILOTER(p, QStringLiteral("cliquer Plus"));
        PILOTER(p, QStringLiteral("toucher Bailleurs de fonds"));
        PILOTER(p, QStringLiteral("cliquer Ajouter un bailleur"));
        PILOTER(p, QStringLiteral("attendre Nouveau bailleur"));
        PILOTER(p, QStringLiteral("saisir Nom du bailleur *|") + bailleur);
        PILOTER(p, QStringLiteral("saisir Montant de la convention|%1").arg(convention));
        PILOTER(p, QStringLiteral("saisir Reçu maintenant (vide = tout le montant)|%1").arg(tranche1));
        PILOTER(p, QStringLiteral("cliquer Aucun accès"));
        PILOTER(p, route_argent::capture(QStringLiteral("31_bailleur")));
        PILOTER(p, QStringLiteral("cliquer Enregistrer"));
        PILOTER(p, QStringLiteral("attendre Rapport"));
        PILOTER(p, QStringLiteral("toucher ") + bailleur);
        PILOTER(p, QStringLiteral("attendre Reste disponible"));
        LIRE_MONTANT(p, QStringLiteral("Reçu"), tranche1);
        PILOTER(p, QStringLiteral("cliquer Fonds reçus"));
        PILOTER(p, QStringLiteral("attendre Fonds reçus de ") + bailleur);
        PILOTER(p, QStringLiteral("saisir Montant|%1").arg(tranche2));
        PILOTER(p, route_argent::capture(QStringLiteral("32_fonds_recus")));
        PILOTER(p, QStringLiteral("cliquer Enregistrer"));
        PILOTER(p, QStringLiteral("attendre Fonds reçus enregistrés."));
        QTRY_VERIFY2_WITH_TIMEOUT(route_argent::montre(route_argent::lire(p, QStringLiteral("Reçu")), recu),
            qPrintable(route_argent::lire(p, QStringLiteral("Reçu"))), NUVRA_ATTENTE_MS);
        LIRE_MONTANT(p, QStringLiteral("Reste disponible"), recu);
        PILOTER(p, route_argent::capture(QStringLiteral("33_bailleur_fonds")));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Ajouter un bailleur"));
        PILOTER(p, QStringLiteral("cliquer Retour"));

        // The donors' dashboard is worked out by the server: every operation
        // is sent before it is opened.
        QTRY_COMPARE_WITH_TIMEOUT(p.envoyer(QStringLiteral("absent opération(s) en attente de synchronisation")),
            QStringLiteral("ok"), NUVRA_ATTENTE_MS);
        PILOTER(p, QStringLiteral("absent opération(s) refusée(s)"));
        PILOTER(p, QStringLiteral("toucher Tableau de bord"));
        PILOTER(p, QStringLiteral("attendre Fonds reçus des bailleurs"));
        PILOTER(p, route_argent::capture(QStringLiteral("34_tableau_de_bord")));
        QCOMPARE(route_argent::annonce(p, QStringLiteral("Réunions tenues")), QStringLiteral("Réunions tenues : 2"));
        QCOMPARE(route_argent::annonce(p, QStringLiteral("Membres actifs")),
            QStringLiteral("Membres actifs : %1").arg(membres.size()));
        // Every amount due was repaid: the only loan is settled whole.
        const QRegularExpression cent(QStringLiteral(" : 100(\\.0)? %$"));
        const QString echus = route_argent::annonce(p, QStringLiteral("Taux de remboursement des montants échus"));
        QVERIFY2(cent.match(echus).hasMatch(), qPrintable(echus));
        const QString tauxDevise = route_argent::annonce(p, QStringLiteral("Taux de remboursement"));
        QVERIFY2(cent.match(tauxDevise).hasMatch(), qPrintable(tauxDevise));
        ANNONCE_MONTANT(p, QStringLiteral("Épargne des membres"), membres.size() * (epargne + epargne2));
        ANNONCE_MONTANT(p, QStringLiteral("Encours de crédit"), 0);
        ANNONCE_MONTANT(p, QStringLiteral("Intérêts perçus"), interet);
        ANNONCE_MONTANT(p, QStringLiteral("Dépenses"), depense);
        ANNONCE_MONTANT(p, QStringLiteral("Solde"), caisseApresSolde + recu);
        // The donor's fund as received, and its convention among the funds
        // of the donors.
        ANNONCE_MONTANT(p, QStringLiteral("Reçu"), recu);
        ANNONCE_MONTANT(p, QStringLiteral("Reste"), recu);
        ANNONCE_MONTANT(p, bailleur, convention);
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Paramètres de l'application"));
        PILOTER(p, QStringLiteral("cliquer Accueil"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // A Mobile Money account, fed from the cash box by a transfer.
        const QString mobile = QStringLiteral("M-Pesa Umoja");
        const qint64 versement = 1000;
        const qint64 caisseAvantMobile = caisseApresSolde + recu;
        PILOTER(p, QStringLiteral("toucher Caisse et fonds"));
        PILOTER(p, QStringLiteral("attendre Caisses"));
        PILOTER(p, QStringLiteral("cliquer Menu (touche Menu)"));
        PILOTER(p, QStringLiteral("cliquer Ajouter une caisse (espèces, banque, Mobile Money)"));
        PILOTER(p, QStringLiteral("attendre Nouvelle caisse"));
        PILOTER(p, QStringLiteral("saisir Nom (ex. Compte bancaire)|") + mobile);
        PILOTER(p, QStringLiteral("cliquer Mobile money"));
        PILOTER(p, QStringLiteral("cliquer M-Pesa"));
        const QString titulaire = QStringLiteral("AVEC Umoja");
        PILOTER(p, QStringLiteral("saisir Numéro Mobile Money (facultatif)|0970000001"));
        PILOTER(p, QStringLiteral("saisir Titulaire du compte (facultatif)|") + titulaire);
        PILOTER(p, route_argent::capture(QStringLiteral("35_nouvelle_caisse")));
        PILOTER(p, QStringLiteral("cliquer Ajouter"));
        PILOTER(p, QStringLiteral("attendre ") + mobile);
        PILOTER(p, QStringLiteral("cliquer Menu (touche Menu)"));
        PILOTER(p, QStringLiteral("cliquer Transfert entre caisses"));
        PILOTER(p, QStringLiteral("attendre Motif du transfert"));
        PILOTER(p, QStringLiteral("choisir De|Caisse principale"));
        PILOTER(p, QStringLiteral("choisir Vers|") + mobile);
        PILOTER(p, QStringLiteral("saisir Montant|%1").arg(versement));
        PILOTER(p, QStringLiteral("saisir Motif du transfert|Dépôt sur le compte"));
        PILOTER(p, QStringLiteral("saisir N° (ID) de la transaction Mobile Money *|MP261216AB"));
        PILOTER(p, route_argent::capture(QStringLiteral("36_transfert")));
        PILOTER(p, QStringLiteral("cliquer Valider"));
        PILOTER(p, QStringLiteral("attendre Transfert enregistré (deux mouvements liés)."));
        LIRE_MONTANT(p, mobile, versement);
        LIRE_MONTANT(p, QStringLiteral("Caisse principale"), caisseAvantMobile - versement);
        // The account reaches the server with its number and holder as typed.
        QTRY_COMPARE_WITH_TIMEOUT(p.envoyer(QStringLiteral("absent opération(s) en attente de synchronisation")),
            QStringLiteral("ok"), NUVRA_ATTENTE_MS);
        PILOTER(p, QStringLiteral("absent opération(s) refusée(s)"));
        bool compteEnvoye = false;
        for (const Json &c : seance.serveur->lignes(QStringLiteral("caisses")))
            compteEnvoye = compteEnvoye
                || (json::texte(c, "nom") == mobile && json::texte(c, "titulaire") == titulaire
                    && json::texte(c, "numero_compte") == QLatin1String("0970000001"));
        QVERIFY2(compteEnvoye, "le compte Mobile Money n'est pas arrivé au serveur avec son titulaire");

        // Airtime for the group's phone paid from that account, out of the
        // fines, with the picture of the operator's message as its proof.
        const QString preuve = seance.dossier.filePath(QStringLiteral("sms_mpesa.png"));
        {
            QImage image(120, 80, QImage::Format_RGB32);
            image.fill(QColor(0x2e, 0x7d, 0x32));
            QVERIFY(image.save(preuve));
        }
        const qint64 communication = 150;
        PILOTER(p, QStringLiteral("cliquer Nouvelle dépense (Ctrl+D)"));
        PILOTER(p, QStringLiteral("attendre Nouvelle dépense"));
        LIRE_MONTANT(p, QStringLiteral("Disponible (amendes + solidarité)"), amende - depense);
        PILOTER(p, QStringLiteral("cliquer Fonctionnement"));
        PILOTER(p, QStringLiteral("saisir Précision (bénéficiaire, objet…)|Crédit de communication"));
        PILOTER(p, QStringLiteral("saisir Montant|%1").arg(communication));
        PILOTER(p, QStringLiteral("cliquer ") + mobile);
        PILOTER(p, QStringLiteral("saisir N° (ID) de la transaction Mobile Money *|MP261216CD"));
        PILOTER(p, QStringLiteral("cliquer Photo ou capture du SMS"));
        PILOTER(p, QStringLiteral("attendre Choisir une image"));
        // The toolkit's own dialog, in French.
        PILOTER(p, QStringLiteral("saisir Nom de fichier :|") + preuve);
        PILOTER(p, QStringLiteral("cliquer Ouvrir"));
        PILOTER(p, QStringLiteral("attendre Changer la photo"));
        PILOTER(p, route_argent::capture(QStringLiteral("37_depense_preuve")));
        PILOTER(p, QStringLiteral("cliquer Valider"));
        PILOTER(p, QStringLiteral("attendre Crédit de communication"));
        PILOTER(p, route_argent::capture(QStringLiteral("38_caisse_mobile")));
        LIRE_MONTANT(p, mobile, versement - communication);
        LIRE_MONTANT(p, QStringLiteral("Caisse principale"), caisseAvantMobile - versement);
        LIRE_MONTANT(p, QStringLiteral("Argent du groupe (toutes caisses)"), caisseAvantMobile - communication);
        LIRE_MONTANT(p, QStringLiteral("Amendes et sanctions"), amende - depense - communication);

        // A bank lends the group 50 000, received into the box at once; the
        // group lends it on: three loans, together more than the group's own
        // money (its savings, its profit and the foundation's gift), Neema's
        // granted four months ago, due a month later, late, with a penalty
        // for each late period. The box holds more than the share-out pays,
        // but part of it is the bank's: the share-out would pay members with
        // the bank's money, and the closing says so.
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));
        const QString banque = QStringLiteral("Banque Tujenge");
        const qint64 pretBanque = 50000;
        PILOTER(p, QStringLiteral("cliquer Plus"));
        PILOTER(p, QStringLiteral("toucher Bailleurs de fonds"));
        PILOTER(p, QStringLiteral("cliquer Ajouter un bailleur"));
        PILOTER(p, QStringLiteral("attendre Nouveau bailleur"));
        PILOTER(p, QStringLiteral("saisir Nom du bailleur *|") + banque);
        PILOTER(p, QStringLiteral("choisir Nature|Prêt (à rembourser)"));
        PILOTER(p, QStringLiteral("saisir Montant de la convention|%1").arg(pretBanque));
        PILOTER(p, QStringLiteral("cliquer Aucun accès"));
        PILOTER(p, route_argent::capture(QStringLiteral("39_bailleur_pret")));
        PILOTER(p, QStringLiteral("cliquer Enregistrer"));
        PILOTER(p, QStringLiteral("attendre ") + banque);
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("cliquer Accueil"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        const QList<qint64> prets = {17000, 17000, 17500};
        const QDate octroiRetard = QDate::currentDate().addMonths(-4);
        PILOTER(p, QStringLiteral("toucher Membres"));
        for (int i = 0; i < membres.size(); ++i) {
            PILOTER(p, QStringLiteral("ligne ") + membres[i]);
            PILOTER(p, QStringLiteral("cliquer Nouveau crédit pour ce membre"));
            PILOTER(p, QStringLiteral("attendre Accorder le crédit"));
            PILOTER(p, QStringLiteral("saisir Montant du crédit|%1").arg(prets[i]));
            PILOTER(p, QStringLiteral("saisir Taux d'intérêt (%)|%1").arg(taux));
            if (i == 2) {
                // A day that does not exist, typed and left with Tab: it
                // stays as typed with why under it, and the grant is
                // refused; nothing is recorded on another day.
                const int an = QDate::currentDate().year();
                const QString jourFaux = QStringLiteral("31/02/%1").arg(an);
                const QString pourquoi = QStringLiteral("Le %1 n'existe pas : février %2 n'a que %3 jours.")
                                             .arg(jourFaux)
                                             .arg(an)
                                             .arg(QDate(an, 2, 1).daysInMonth());
                PILOTER(p, QStringLiteral("saisir Date d'octroi|") + jourFaux);
                PILOTER(p, QStringLiteral("touche Tab"));
                PILOTER(p, QStringLiteral("attendre ") + pourquoi);
                const QString champ = route_argent::lire(p, pourquoi);
                QVERIFY2(champ.contains(jourFaux), qPrintable(champ));
                PILOTER(p, route_argent::capture(QStringLiteral("40_date_refusee")));
                PILOTER(p, QStringLiteral("cliquer Accorder le crédit"));
                PILOTER(p, QStringLiteral("attendre Accorder le crédit"));
                PILOTER(p, QStringLiteral("absent Crédit enregistré."));
                QVERIFY2(route_argent::lire(p, pourquoi).contains(jourFaux), "la date refusée a été remplacée");
                PILOTER(
                    p, QStringLiteral("saisir Date d'octroi|") + octroiRetard.toString(QStringLiteral("dd/MM/yyyy")));
                PILOTER(p,
                    QStringLiteral("saisir Échéance|")
                        + octroiRetard.addMonths(1).toString(QStringLiteral("dd/MM/yyyy")));
                PILOTER(p, QStringLiteral("cliquer Montant fixe"));
                PILOTER(p, QStringLiteral("saisir Montant de la pénalité (CDF)|250"));
                PILOTER(p, route_argent::capture(QStringLiteral("40_credit_en_retard")));
            } else {
                PILOTER(p, QStringLiteral("cliquer Aucune"));
            }
            PILOTER(p, QStringLiteral("cliquer Accorder le crédit"));
            PILOTER(p, QStringLiteral("attendre Crédit enregistré."));
            PILOTER(p, QStringLiteral("cliquer Terminer"));
            PILOTER(p, QStringLiteral("attendre Nouveau crédit pour ce membre"));
            PILOTER(p, QStringLiteral("cliquer Retour"));
        }
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // The closing: every member's savings go to her loan, so the
        // share-out pays the profit alone; the money expected holds the
        // bank's 50 000, which is not the group's.
        const qint64 attenduFinal =
            caisseAvantMobile - communication + pretBanque - std::accumulate(prets.begin(), prets.end(), qint64(0));
        const qint64 profit = interet + amende - depense - communication;
        const qint64 propre = attenduFinal - pretBanque;
        QVERIFY(profit <= attenduFinal && profit > propre);
        PILOTER(p, QStringLiteral("toucher Clôture du cycle"));
        // The group's code, unless its last opening is recent enough to be
        // remembered.
        const auto ouverte = [&p] {
            return p.envoyer(QStringLiteral("absent Partage au prorata de l'épargne.")) != QLatin1String("ok");
        };
        const auto codeDemande = [&p] {
            return p.envoyer(QStringLiteral("absent Accès protégé")) != QLatin1String("ok");
        };
        QTRY_VERIFY_WITH_TIMEOUT(ouverte() || codeDemande(), NUVRA_ATTENTE_MS);
        if (!ouverte()) {
            PILOTER(p, QStringLiteral("saisir Code de protection|2468"));
            PILOTER(p, QStringLiteral("cliquer Ouvrir"));
        }
        PILOTER(p, QStringLiteral("attendre Partage au prorata de l'épargne."));
        LIRE_MONTANT(p, QStringLiteral("Argent attendu dans les caisses"), attenduFinal);
        LIRE_MONTANT(p, QStringLiteral("Bénéfices à partager"), profit);
        PILOTER(p, QStringLiteral("attendre de plus que l'argent propre du groupe"));
        PILOTER(p, route_argent::capture(QStringLiteral("41_cloture_argent_propre")));
        const QString avertissement = route_argent::lire(p, QStringLiteral("Le partage verse"));
        for (const QString &attendu :
            {QStringLiteral("Le partage verse ") + route_argent::centimes(profit * 100) + QStringLiteral(" CDF, soit ")
                    + route_argent::centimes((profit - propre) * 100) + QStringLiteral(" CDF de plus"),
                banque + u' ' + route_argent::centimes(pretBanque * 100) + QStringLiteral(" CDF"),
                QStringLiteral("Dettes non couvertes par l'épargne : ") + membres[0]})
            QVERIFY2(avertissement.contains(attendu), qPrintable(attendu + QStringLiteral(" dans « ") + avertissement));
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // Neema's loan given new days, all still to come: its interest, the
        // late interest and the penalties it owes would go. The question
        // names each; going back sends nothing; confirmed, they are gone.
        PILOTER(p, QStringLiteral("toucher Crédits"));
        PILOTER(p, QStringLiteral("ligne ") + membres[2]);
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        const QString retardDu = route_argent::valeurApres(
            route_argent::lire(p, QStringLiteral("Intérêt de retard")), QStringLiteral("Intérêt de retard"));
        const QString penalitesDues =
            route_argent::valeurApres(route_argent::lire(p, QStringLiteral("Pénalités")), QStringLiteral("Pénalités"));
        QVERIFY2(retardDu.endsWith(QStringLiteral(" CDF")) && !retardDu.startsWith(QStringLiteral("0"))
                && penalitesDues.endsWith(QStringLiteral(" CDF")) && !penalitesDues.startsWith(QStringLiteral("0")),
            qPrintable(retardDu + QStringLiteral(" · ") + penalitesDues));
        PILOTER(p, QStringLiteral("cliquer Actions du crédit · Alt+M"));
        PILOTER(p, QStringLiteral("cliquer Modifier l'échéancier (justifié)"));
        PILOTER(p, QStringLiteral("attendre Raison de la modification *"));
        PILOTER(p, QStringLiteral("cliquer Restructuration (difficulté du débiteur)"));
        PILOTER(p,
            QStringLiteral("cliquer Première échéance : ")
                + octroiRetard.addMonths(1).toString(QStringLiteral("dd/MM/yyyy")));
        PILOTER(p, QStringLiteral("attendre Choisir"));
        PILOTER(p,
            QStringLiteral("saisir calendrier|")
                + QDate::currentDate().addMonths(1).toString(QStringLiteral("dd/MM/yyyy")));
        PILOTER(p, QStringLiteral("cliquer Choisir"));
        PILOTER(p, QStringLiteral("saisir Raison de la modification *|Récolte perdue, accord du comité"));
        PILOTER(p, QStringLiteral("cliquer Enregistrer le nouvel échéancier"));
        // Her loan had no schedule: its interest, for its whole duration,
        // is on none of the new lines, and goes with the late charges.
        PILOTER(p, QStringLiteral("attendre Sommes dues retirées"));
        PILOTER(p, route_argent::capture(QStringLiteral("42_restructuration_question")));
        const QString question = route_argent::lire(p, QStringLiteral("Le nouvel échéancier retire"));
        const auto chiffres = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("[^0-9]"))); };
        const QRegularExpression montants(QStringLiteral("payer : ([0-9 ,]+) CDF d'intérêts du crédit, ([0-9 ,]+) CDF "
                                                         "d'intérêts de retard et ([0-9 ,]+) CDF de pénalités"));
        const QRegularExpressionMatch m = montants.match(question);
        QVERIFY2(m.hasMatch(), qPrintable(question));
        // Her flat interest, 10 % of 17 500, written in cents.
        QCOMPARE(chiffres(m.captured(1)), chiffres(route_argent::centimes(prets[2] * taux)));
        QCOMPARE(chiffres(m.captured(2)), chiffres(retardDu));
        QCOMPARE(chiffres(m.captured(3)), chiffres(penalitesDues));
        PILOTER(p, QStringLiteral("cliquer Revenir à l'échéancier"));
        PILOTER(p, QStringLiteral("absent Sommes dues retirées"));
        PILOTER(p, QStringLiteral("attendre Enregistrer le nouvel échéancier"));
        PILOTER(p, QStringLiteral("cliquer Enregistrer le nouvel échéancier"));
        PILOTER(p, QStringLiteral("attendre Sommes dues retirées"));
        PILOTER(p, QStringLiteral("cliquer Enregistrer sans ces sommes"));
        PILOTER(p, QStringLiteral("attendre Enregistrer un remboursement"));
        QTRY_VERIFY2_WITH_TIMEOUT(
            chiffres(route_argent::valeurApres(route_argent::lire(p, QStringLiteral("Intérêt de retard")),
                         QStringLiteral("Intérêt de retard")))
                    .toLongLong()
                == 0,
            qPrintable(route_argent::lire(p, QStringLiteral("Intérêt de retard"))), NUVRA_ATTENTE_MS);
        QCOMPARE(p.finir(), 0);
    }

    // A rotating savings group made through the wizard: three members, a
    // cycle of 1 000 a turn, the first turn collected and paid out to its
    // beneficiary, whose proof is handed out; the box gives back what came
    // in.
    void tontine()
    {
        route_argent::Seance seance;
        route_argent::nouvelleOrganisation(
            seance, QStringLiteral("Likelemba Route"), QStringLiteral("Tontine rotative"));
        if (QTest::currentTestFailed())
            return;
        ProgrammePilote &p = *seance.programme;
        for (int etape = 2; etape <= 8; ++etape) {
            PILOTER(p, QStringLiteral("cliquer Suivant"));
            PILOTER(p, QStringLiteral("attendre Étape %1 sur 8").arg(etape));
        }
        PILOTER(p, QStringLiteral("cliquer Activer l'organisation"));
        PILOTER(p, QStringLiteral("attendre Chercher une organisation"));
        PILOTER(p, QStringLiteral("toucher Likelemba Route"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        const QStringList membres = {
            QStringLiteral("Furaha Kahindo"), QStringLiteral("Jeanne Masika"), QStringLiteral("Pascal Kambale")};
        PILOTER(p, QStringLiteral("cliquer Membres"));
        for (int i = 0; i < membres.size(); ++i) {
            PILOTER(p, QStringLiteral("cliquer Ajouter des membres (Ctrl+N)"));
            PILOTER(p, QStringLiteral("cliquer Saisir un membre"));
            PILOTER(p, QStringLiteral("attendre Enregistrer le membre"));
            PILOTER(p, QStringLiteral("saisir Noms complets *|") + membres[i]);
            PILOTER(p, QStringLiteral("saisir Téléphone|09910000%1").arg(i + 1, 2, 10, QLatin1Char('0')));
            PILOTER(p, QStringLiteral("cliquer Enregistrer le membre"));
            PILOTER(p, QStringLiteral("attendre Membres (%1)").arg(i + 1));
        }
        PILOTER(p, QStringLiteral("cliquer Accueil"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // The first cycle, every member taking one hand in the order of the
        // list.
        const qint64 cotisation = 1000;
        const qint64 cagnotte = cotisation * membres.size();
        PILOTER(p, QStringLiteral("cliquer Créer le premier cycle"));
        PILOTER(p, QStringLiteral("attendre Lancer le cycle"));
        PILOTER(p, QStringLiteral("saisir Cotisation de chaque participant, à chaque tour|%1").arg(cotisation));
        PILOTER(p, route_argent::capture(QStringLiteral("t1_nouveau_cycle")));
        PILOTER(p, QStringLiteral("cliquer Lancer le cycle"));
        PILOTER(p, QStringLiteral("cliquer Cotisations et désignation"));
        PILOTER(p, QStringLiteral("cliquer Désigner"));
        PILOTER(p, QStringLiteral("attendre Bénéficiaire : "));
        for (const QString &m : membres) {
            PILOTER(p, QStringLiteral("cliquer Cotiser"));
            QTRY_VERIFY_WITH_TIMEOUT(
                route_argent::lireRangee(p, m).contains(QStringLiteral("A cotisé")), NUVRA_ATTENTE_MS);
        }
        PILOTER(p, route_argent::capture(QStringLiteral("t2_tour_collecte")));
        LIRE_MONTANT(p, QStringLiteral("Collecté : "), cagnotte);
        PILOTER(
            p, QStringLiteral("cliquer Verser %1,00 CDF au bénéficiaire").arg(route_argent::cdf(cagnotte).chopped(4)));
        PILOTER(p, QStringLiteral("attendre Verser la cagnotte du tour 1 ?"));
        PILOTER(p, route_argent::capture(QStringLiteral("t3_versement")));
        PILOTER(p, QStringLiteral("cliquer Verser"));
        PILOTER(p, QStringLiteral("attendre Versement enregistré. Preuve de distribution :"));
        PILOTER(p, QStringLiteral("cliquer Terminer"));
        PILOTER(p, QStringLiteral("attendre Tour 2 sur %1").arg(membres.size()));
        PILOTER(p, route_argent::capture(QStringLiteral("t4_tour_verse")));
        const QString verse = route_argent::lireRangee(p, QStringLiteral("Versé : "));
        QVERIFY2(
            verse.contains(membres[0]) && verse.contains(route_argent::centimes(cagnotte * 100)), qPrintable(verse));
        // The cycle's report: what came in went out to the beneficiary, who
        // still owes his hand for the turns left.
        const qint64 tours = membres.size();
        const QString rapport = route_argent::lire(p, QStringLiteral("Encaissé"));
        const auto montant = [](qint64 unites) {
            return route_argent::centimes(unites * 100) + QStringLiteral(" CDF");
        };
        QCOMPARE(route_argent::valeurApres(rapport, QStringLiteral("Attendu sur le cycle")), montant(cagnotte * tours));
        QCOMPARE(route_argent::valeurApres(rapport, QStringLiteral("Encaissé")), montant(cagnotte));
        QCOMPARE(route_argent::valeurApres(rapport, QStringLiteral("Distribué")), montant(cagnotte));
        QCOMPARE(route_argent::valeurApres(rapport, QStringLiteral("Solde de la caisse")), montant(0));
        QCOMPARE(route_argent::valeurApres(rapport, QStringLiteral("Déjà servis, encore à cotiser")),
            montant(cotisation * (tours - 1)));
        QCOMPARE(route_argent::valeurApres(rapport, QStringLiteral("Prochain bénéficiaire")),
            QStringLiteral("2. ") + membres[1]);
        PILOTER(p, QStringLiteral("cliquer Retour"));
        PILOTER(p, QStringLiteral("attendre Rubriques"));

        // The group's home card: the next turn, nobody has paid yet.
        PILOTER(p, QStringLiteral("attendre Bénéficiaire prévu : 2. ") + membres[1]);
        PILOTER(
            p, QStringLiteral("attendre Collecté 0,00 sur %1 · 0 sur %2 ont cotisé").arg(montant(cagnotte)).arg(tours));
        PILOTER(p, route_argent::capture(QStringLiteral("t5_accueil")));
        QCOMPARE(p.finir(), 0);
    }
};

QTEST_MAIN(TestRouteArgent)
#include "tst_route_argent.moc"
