// The creation wizard against the local test server: the whole road of an
// AVEC with two currencies and one donor from the home page's button to the
// home list that shows it (a picture of every step), the no-connection
// page, a refused step, a failed activation that keeps the entries, a
// retry after a lost answer that makes no second organisation, a
// country whose currencies cannot be read, and Escape asking before the
// entries are dropped.
#include "app/accueil.h"
#include "pages/messages.h"
#include "donors/ui/bailleur_form.h"
#include "organisations/ui/creation.h"
#include "platform/preferences_app.h"
#include "platform/ui/controles.h"
#include "platform/ui/navigation.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "support/schema_creation.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace serveur_test;

namespace {

// The picture once the posted layouts ran; no line of its texts starts
// with a mark alone.
bool capturer(QWidget &w, const QString &nom)
{
    QTest::qWait(50);
    return pages::capturer(&w, nom) && pages::sansPonctuationSeule(&w) && pages::aLaPlusPetiteTaille(&w, nom);
}

QString texteDe(QWidget *w, const QString &nom)
{
    auto *l = w->findChild<QLabel *>(nom);
    return l ? l->text() : QString();
}

} // namespace

class TestCreationPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
        PrefAccueil::grille = false;
        m_serveur = std::make_unique<ServeurInstalle>();
        semerReferencesCreation(*m_serveur);
        m_serveur->creerCompte(QStringLiteral("awa@test.cd"), QStringLiteral("motdepasse"), Json{{"nom", "Awa"}});
        attendre(appli::db().connecter(QStringLiteral("awa@test.cd"), QStringLiteral("motdepasse")));
        CreationOrg::delaiTransfertMs = creation::delaiTransfertMs;
    }
    void cleanup()
    {
        m_serveur.reset();
        Pref::animations.definir(true);
        m_env.reset();
    }

    // From "Nouvelle organisation" to the home list: an AVEC with the
    // country's currency and the international one, and a donor whose
    // money came at once.
    void parcoursComplet()
    {
        ui::Navigateur nav;
        auto *zone = pages::zoneMessages(&nav);
        auto *accueil = new Accueil;
        nav.definirRacine(accueil);
        pages::montrer(&nav);
        QCoro::Task<> creation = accueil->creer();
        auto *w = qobject_cast<CreationOrg *>(nav.courante());
        QVERIFY(w);
        QTRY_VERIFY(!w->enChargement());
        QCOMPARE(w->titre(), QStringLiteral("Étape 1 sur 8 · Identité"));
        QVERIFY(!w->boutonRetour()->isVisible());
        QCOMPARE(w->etat().deviseDuPays.value_or(QString()), QStringLiteral("CDF"));
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("pays"))->currentText(), QStringLiteral("RD Congo"));

        // Enter on an empty name stays with the step's message.
        QTest::keyClick(w->findChild<QLineEdit *>(QStringLiteral("nom")), Qt::Key_Return);
        QTRY_VERIFY(pages::messages(&nav).contains(QStringLiteral("Indique le nom de l'organisation.")));
        QCOMPARE(w->etat().etapeCourante, 0);
        delete zone->courante(); // not over the pictures

        w->findChild<QLineEdit *>(QStringLiteral("nom"))->setText(QStringLiteral("AVEC Umoja"));
        emit w->findChild<ui::Carte *>(QStringLiteral("type_avec"))->touchee();
        QCOMPARE(creation::typeCode(w->etat()), QStringLiteral("avec"));
        auto *jeunes = w->findChild<QPushButton *>(QStringLiteral("variante_AVEC jeunes"));
        QVERIFY(jeunes && w->findChild<QPushButton *>(QStringLiteral("variante_standard"))->isChecked());
        QVERIFY(capturer(nav, QStringLiteral("creation_1_identite")));
        // The numbered list of the steps shows, the first one current.
        const auto etapesListees = w->listeEtapes()->findChildren<QPushButton *>();
        QCOMPARE(etapesListees.size(), 8);
        QVERIFY(etapesListees[0]->isVisible() && !etapesListees[1]->isEnabled());

        const QStringList titres = {
            "Classification", "Devises", "Modules", "Règles", "Fonds et caisses", "Bailleurs", "Vérification"};
        for (int i = 0; i < titres.size(); ++i) {
            QTest::keyClick(w, Qt::Key_Return);
            QCOMPARE(w->titre(), QStringLiteral("Étape %1 sur 8 · %2").arg(i + 2).arg(titres[i]));
            QVERIFY(w->boutonRetour()->isVisible());
            if (i == 1) // Devises: the country's and the international one.
                QCOMPARE(creation::devisesChoisies(w->etat()), (QStringList{"CDF", "USD"}));
            if (i == 3) // Règles: savings in shares.
            {
                w->findChild<ui::Interrupteur *>(QStringLiteral("epargneEnParts"))->click();
                w->findChild<QLineEdit *>(QStringLiteral("valeurPart"))->setText(QStringLiteral("1000"));
                // "« Réglages protégés »." never leaves "»." alone on a
                // line, whatever the width of the window.
                for (const QLabel *t : w->findChildren<QLabel *>())
                    if (t->isVisible() && t->wordWrap())
                        for (int largeur = 160; largeur <= 720; ++largeur)
                            QVERIFY2(!pages::ponctuationSeule(t->text(), t->font(), largeur),
                                qPrintable(QString::number(largeur) + u' ' + t->text()));
            }
            if (i == 5) { // Bailleurs: one donor through its form.
                dialoguesBailleur(nav, w);
                QVERIFY(w->findChild<ui::Carte *>(QStringLiteral("bailleur_0")));
            }
            QVERIFY(capturer(nav,
                QStringLiteral("creation_%1_%2")
                    .arg(i + 2)
                    .arg(creation::etapes()
                             .at(i + 1)
                             .titre.toLower()
                             .replace(QLatin1Char(' '), QLatin1Char('_'))
                             .replace(QStringLiteral("é"), QStringLiteral("e"))
                             .replace(QStringLiteral("è"), QStringLiteral("e")))));
        }
        QCOMPARE(w->boutonSuivant()->text(), QStringLiteral("Activer l'organisation"));
        QCOMPARE(texteDe(w, QStringLiteral("resume_Devises")), QStringLiteral("CDF, USD"));
        QCOMPARE(texteDe(w, QStringLiteral("resume_Bailleurs")), QStringLiteral("Caritas Goma"));
        QCOMPARE(
            texteDe(w, QStringLiteral("resume_Épargne")), QStringLiteral("en parts de 1000 CDF (1 à 5 par réunion)"));

        w->boutonSuivant()->click();
        attendre(std::move(creation));
        QCOMPARE(nav.courante(), accueil);
        QTRY_VERIFY(accueil->nomsAffiches().contains(QStringLiteral("AVEC Umoja")));

        const Json orgs = m_serveur->lignesOu(QStringLiteral("organisations"), QStringLiteral("nom"), "AVEC Umoja");
        QCOMPARE(orgs.size(), size_t(1));
        const Json org = orgs[0];
        const Json cfg = org["config"];
        QCOMPARE(json::entier(cfg, "cycle_mois"), 12);
        QCOMPARE(json::nombre(cfg["parts"], "valeur"), 1000.0);
        QCOMPARE(
            m_serveur->lignesOu(QStringLiteral("organisation_devises"), QStringLiteral("organisation_id"), org["id"])
                .size(),
            size_t(2));
        const Json conformite = m_serveur->lignesOu(
            QStringLiteral("organisation_conformite"), QStringLiteral("organisation_id"), org["id"]);
        QCOMPARE(json::texte(conformite[0], "statut_activite"), QStringLiteral("a_verifier"));
        const Json donateurs =
            m_serveur->lignesOu(QStringLiteral("bailleurs"), QStringLiteral("organisation_id"), org["id"]);
        QCOMPARE(donateurs.size(), size_t(1));
        QVERIFY(!donateurs[0].contains("_recu"));
        // The money received at once goes through the queue, on the donor's fund.
        QTRY_COMPARE(
            m_serveur->lignesOu(QStringLiteral("mouvements"), QStringLiteral("organisation_id"), org["id"]).size(),
            size_t(1));
        const Json mv =
            m_serveur->lignesOu(QStringLiteral("mouvements"), QStringLiteral("organisation_id"), org["id"])[0];
        QCOMPARE(json::texte(mv, "type"), QStringLiteral("subvention_recue"));
        QCOMPARE(json::nombre(mv, "montant"), 300.0);
        QCOMPARE(json::texte(mv, "devise_code"), QStringLiteral("USD"));
        QCOMPARE(json::texte(mv, "fonds_id"), json::texte(donateurs[0], "fonds_id"));
    }

    void sansConnexion()
    {
        m_serveur->suspendre();
        auto *w = new CreationOrg;
        pages::Fenetre fenetre(w);
        ui::Navigateur &nav = fenetre.nav;
        QTRY_VERIFY(!w->enChargement());
        QCOMPARE(w->titre(), QStringLiteral("Nouvelle organisation"));
        QCOMPARE(texteDe(w, QStringLiteral("erreurChargement")),
            QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.\n"
                           "La création d'une organisation demande Internet."));
        QVERIFY(capturer(nav, QStringLiteral("creation_sans_connexion")));
        m_serveur->reprendre();
    }

    // The call fails: the message, the buttons back, every entry kept; a
    // stalled answer ends with the transfer time-out the same way.
    void activationEchouee()
    {
        CreationOrg::delaiTransfertMs = 400;
        auto *w = new CreationOrg;
        pages::Fenetre fenetre(w);
        ui::Navigateur &nav = fenetre.nav;
        QTRY_VERIFY(!w->enChargement());
        w->findChild<QLineEdit *>(QStringLiteral("nom"))->setText(QStringLiteral("Umoja"));
        emit w->findChild<ui::Carte *>(QStringLiteral("type_avec"))->touchee();
        for (int i = 0; i < 7; ++i)
            w->suivant();
        QCOMPARE(w->etat().etapeCourante, 7);
        Panne retenue;
        retenue.genre = Panne::Genre::Retenue;
        retenue.chemin = QStringLiteral("creer_organisation");
        m_serveur->injecter(retenue);
        QCoro::Task<> activation = w->activer();
        QVERIFY(w->activationEnCours());
        QVERIFY(!w->boutonSuivant()->isEnabled() && !w->boutonRetour()->isEnabled());
        attendre(std::move(activation));
        QVERIFY(!w->activationEnCours());
        QVERIFY(w->boutonSuivant()->isEnabled() && w->boutonRetour()->isEnabled());
        // The server holds the answer: it did not answer in time, the
        // connection is not to blame.
        QTRY_VERIFY(pages::messages(&nav).contains(
            QStringLiteral("Le serveur n'a pas répondu à temps. Réessaie : rien ne sera créé en double.")));
        QCOMPARE(nav.courante(), w);
        QCOMPARE(w->etat().champNom, QStringLiteral("Umoja"));
        QCOMPARE(w->etat().etapeCourante, 7);
        m_serveur->relacher();
        m_serveur->retirerPannes();
    }

    // The server made the organisation but its answer was lost (held past
    // the time-out, or cut once applied): the user presses again and gets
    // that organisation, not a second one; the wizard ends on it.
    void repriseApresReponsePerdue_data()
    {
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("message");
        QTest::newRow("réponse après le délai")
            << int(Panne::Genre::Retenue)
            << QStringLiteral("Le serveur n'a pas répondu à temps. Réessaie : rien ne sera créé en double.");
        QTest::newRow("réponse coupée")
            << int(Panne::Genre::AppliqueeCoupee)
            << QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.");
    }
    void repriseApresReponsePerdue()
    {
        QFETCH(int, genre);
        QFETCH(QString, message);
        CreationOrg::delaiTransfertMs = 400;
        ui::Navigateur nav;
        pages::zoneMessages(&nav);
        nav.definirRacine(new ui::Page);
        auto *w = new CreationOrg;
        QCoro::Task<QVariant> resultat = nav.pousser(w);
        pages::montrer(&nav);
        QTRY_VERIFY(!w->enChargement());
        w->findChild<QLineEdit *>(QStringLiteral("nom"))->setText(QStringLiteral("Umoja"));
        emit w->findChild<ui::Carte *>(QStringLiteral("type_avec"))->touchee();
        for (int i = 0; i < 7; ++i)
            w->suivant();
        const QString id = w->etat().idOrganisation;
        Panne perte;
        perte.genre = Panne::Genre(genre);
        perte.chemin = QStringLiteral("creer_organisation");
        m_serveur->injecter(perte);
        attendre(w->activer());
        QTRY_VERIFY(pages::messages(&nav).contains(message));
        QCOMPARE(nav.courante(), w);
        QCOMPARE(
            m_serveur->lignesOu(QStringLiteral("organisations"), QStringLiteral("nom"), "Umoja").size(), size_t(1));
        m_serveur->retirerPannes();

        w->boutonSuivant()->click();
        QCOMPARE(attendre(std::move(resultat)), QVariant(true));
        const Json orgs = m_serveur->lignesOu(QStringLiteral("organisations"), QStringLiteral("nom"), "Umoja");
        QCOMPARE(orgs.size(), size_t(1));
        QCOMPARE(json::texte(orgs[0], "id"), id);
        for (const char *table : {"equipe_org", "caisses", "organisation_conformite"})
            QCOMPARE(m_serveur->lignes(QString::fromLatin1(table)).size(), size_t(1));
        // The rest of the activation ran on that organisation.
        QCOMPARE(json::texte(m_serveur->lignes(QStringLiteral("organisation_conformite"))[0], "statut_activite"),
            QStringLiteral("a_verifier"));
        m_serveur->relacher();

        // Another wizard is another organisation.
        auto *autre = new CreationOrg;
        nav.empiler(autre);
        QVERIFY(!autre->etat().idOrganisation.isEmpty());
        QVERIFY(autre->etat().idOrganisation != id);
    }

    // A country whose currencies cannot be read: the message, and the menu
    // back on the country the wizard will send.
    void paysIlisible()
    {
        auto *w = new CreationOrg;
        pages::Fenetre fenetre(w);
        ui::Navigateur &nav = fenetre.nav;
        QTRY_VERIFY(!w->enChargement());
        auto *menu = w->findChild<QComboBox *>(QStringLiteral("pays"));
        menu->setCurrentIndex(menu->findData(QStringLiteral("RW")));
        m_serveur->suspendre();
        attendre(w->choisirPays(QStringLiteral("RW")));
        m_serveur->reprendre();
        QCOMPARE(w->etat().codePays, QStringLiteral("CD"));
        QCOMPARE(menu->currentData().toString(), QStringLiteral("CD"));
        QTRY_VERIFY(pages::messages(&nav).contains(
            QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.")));
        attendre(w->choisirPays(QStringLiteral("RW")));
        QCOMPARE(w->etat().deviseDuPays.value_or(QString()), QStringLiteral("RWF"));
    }

    // Escape leaves at once while nothing was entered, and asks once it was.
    void echapDemande()
    {
        ui::Navigateur nav;
        pages::zoneMessages(&nav);
        nav.definirRacine(new ui::Page);
        auto *w = new CreationOrg;
        QPointer<CreationOrg> garde(w);
        nav.empiler(w);
        pages::montrer(&nav);
        QTRY_VERIFY(!w->enChargement());
        w->findChild<QLineEdit *>(QStringLiteral("nom"))->setText(QStringLiteral("Umoja"));
        dialogues_test::quand(QStringLiteral("dialogueAbandon"), [](QDialog *d) { d->reject(); });
        QTest::keyClick(w->findChild<QLineEdit *>(QStringLiteral("nom")), Qt::Key_Escape);
        QTest::qWait(100);
        QCOMPARE(nav.courante(), w);
        QCOMPARE(w->etat().champNom, QStringLiteral("Umoja"));
        dialogues_test::quand(QStringLiteral("dialogueAbandon"), [](QDialog *d) { d->accept(); });
        QTest::keyClick(w->findChild<QLineEdit *>(QStringLiteral("nom")), Qt::Key_Escape);
        QTRY_VERIFY(!garde || nav.courante() != w);

        auto *vide = new CreationOrg;
        nav.empiler(vide);
        QTRY_VERIFY(!vide->enChargement());
        QTest::keyClick(vide, Qt::Key_Escape);
        QTRY_VERIFY(nav.courante() != vide);
    }

private:
    // Adds "Caritas Goma" (an NGO, 500 USD, 300 received at once) through
    // the donor form, and pictures the form.
    void dialoguesBailleur(ui::Navigateur &nav, CreationOrg *w)
    {
        QCoro::Task<> ouverture = w->ouvrirBailleur(std::nullopt);
        auto *form = qobject_cast<BailleurFormPage *>(nav.courante());
        QVERIFY(form);
        form->champ(QStringLiteral("nom"))->setText(QStringLiteral("Caritas Goma"));
        form->champ(QStringLiteral("montant"))->setText(QStringLiteral("500"));
        auto *devise = form->findChild<QComboBox *>(QStringLiteral("devise"));
        QCOMPARE(devise->count(), 2);
        devise->setCurrentIndex(1);
        form->champ(QStringLiteral("recu"))->setText(QStringLiteral("300"));
        QVERIFY(capturer(nav, QStringLiteral("creation_bailleur_form")));
        form->enregistrer();
        attendre(std::move(ouverture));
        QCOMPARE(nav.courante(), w);
        QCOMPARE(w->etat().bailleursSaisis.size(), size_t(1));
        QCOMPARE(json::nombre(w->etat().bailleursSaisis[0], "_recu"), 300.0);
    }

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

NUVRA_TEST_MAIN(TestCreationPage)
#include "tst_creation.moc"
