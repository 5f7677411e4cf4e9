// A meeting's expenses and social aid on screen: the two sections after the
// member cards, the aid dialog (member searched by name, a case filling the
// amount), an expense through the expense dialog in its meeting form (cash,
// no box), removal freeing the money, the solidarity check, the social
// cases switched off, and the validation: rows dated the meeting's final
// date, and a fund left short stopping it.
#include "core/horsligne.h"
#include "core/main.h"
#include "platform/db.h"
#include "engine/credits.h"
#include "meetings/reunion_scenario.h"
#include "meetings/reunion_validation.h"
#include "meetings/ui/controle_fin_reunion.h"
#include "meetings/ui/reunion_detail.h"
#include "meetings/ui/reunion_page.h"
#include "cash/ui/depense_ui.h"
#include "pages/messages.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

QCoro::Task<bool> periodeOuverte(QWidget *, Json, QDate)
{
    co_return true;
}

Json copieAvecCas(bool actifs = true)
{
    Json c = scenario::copie(12);
    c["cfg"]["cas_sociaux"] = Json{{"actif", actifs},
        {"liste",
            Json::array({Json{{"code", "deuil"}, {"nom", "Deuil"}, {"devise", "CDF"}, {"montant", 3000}},
                Json{{"code", "soins"}, {"nom", "Soins"}, {"devise", "CDF"}, {"montant", 0}}})}};
    return c;
}

struct FenetreDepenses : pages::Fenetre
{
    ReunionPage *page;
    Json operation;

    explicit FenetreDepenses(const Json &org, QSize taille = {1280, 800})
        : FenetreDepenses(new ReunionPage(org), taille)
    {}
    FenetreDepenses(ReunionPage *p, QSize taille) : pages::Fenetre(p, taille), page(p)
    {
        QTRY_VERIFY(page->cartesCompletes());
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("depensesReunion")));
        page->definirEtapes(&periodeOuverte, [this](Json, Json op, std::optional<InfoDevises>) -> QCoro::Task<> {
            operation = std::move(op);
            co_return;
        });
    }
    ui::DialogueSaisie *dialogue(const QString &nom) const
    {
        auto *d = page->findChild<ui::DialogueSaisie *>(nom);
        return d && d->isVisible() ? d : nullptr;
    }
    // The aid dialog filled: the member typed, the case, the amount.
    void aide(const QString &membre, const QString &cas, const QString &montant, bool capturer = false)
    {
        page->findChild<QPushButton *>(QStringLiteral("ajouterAide"))->click();
        ui::DialogueSaisie *d = nullptr;
        QTRY_VERIFY((d = dialogue(QStringLiteral("dialogueAide"))));
        auto *m = d->findChild<QComboBox *>(QStringLiteral("membre"));
        m->setCurrentIndex(m->findText(membre));
        d->findChild<QPushButton *>(QStringLiteral("cas_") + cas)->click();
        if (!montant.isEmpty()) {
            d->findChild<QLineEdit *>(QStringLiteral("montantAide"))->setText(montant);
        }
        if (capturer) {
            QVERIFY(pages::sansDefilementLateral(d));
            pages::capturer(d, QStringLiteral("reunion_aide_sociale"));
        }
        d->boutonAction()->click();
        QTRY_VERIFY(!dialogue(QStringLiteral("dialogueAide")));
    }
};

} // namespace

class TestReunionDepenses : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    void aidesEtDepenses()
    {
        FenetreDepenses f(pages::semerOrg(scenario::org(), copieAvecCas()));
        ReunionModele &m = *f.page->modele();
        QVERIFY(f.page->findChild<QPushButton *>(QStringLiteral("ajouterDepense"))
                    ->toolTip()
                    .contains(QStringLiteral("Ctrl+D")));

        // 12 present × 500 of solidarity at this meeting: 6 000 available
        // (in minor units, 2 decimals without the currency table).
        QCOMPARE(m.solidariteDisponible(Json::array(), QStringLiteral("CDF")), qint64(600000));
        // A case of 0 leaves the amount as it was.
        f.page->findChild<QPushButton *>(QStringLiteral("ajouterAide"))->click();
        ui::DialogueSaisie *d = nullptr;
        QTRY_VERIFY((d = f.dialogue(QStringLiteral("dialogueAide"))));
        auto *montant = d->findChild<QLineEdit *>(QStringLiteral("montantAide"));
        d->findChild<QPushButton *>(QStringLiteral("cas_deuil"))->click();
        QCOMPARE(montant->text(), QStringLiteral("3000"));
        montant->setText(QStringLiteral("1200"));
        d->findChild<QPushButton *>(QStringLiteral("cas_soins"))->click();
        QCOMPARE(montant->text(), QStringLiteral("1200"));
        // Without a member: refused with its message, the dialog kept with
        // what was typed.
        d->boutonAction()->click();
        QTRY_VERIFY(f.messages().contains(QStringLiteral("Choisis le membre, le cas social et le montant.")));
        QVERIFY(m.aides.empty());
        QVERIFY(f.dialogue(QStringLiteral("dialogueAide")) == d);
        QCOMPARE(montant->text(), QStringLiteral("1200"));
        QCOMPARE(d->erreur()->text(), QStringLiteral("Choisis le membre, le cas social et le montant."));
        d->boutonAnnuler()->click();
        QTRY_VERIFY(!f.dialogue(QStringLiteral("dialogueAide")));

        f.aide(QStringLiteral("5. Esther Neema"), QStringLiteral("deuil"), QString(), true);
        QTRY_COMPARE(m.aides.size(), size_t(1));
        QCOMPARE(json::texte(m.aides[0]["details"], "beneficiaire"), QStringLiteral("m5"));
        // One minor unit over the 3 000 left: the dialog, nothing added.
        f.aide(QStringLiteral("6. Fiston Bahati"), QStringLiteral("soins"), QStringLiteral("3000,01"));
        ui::DialogueSaisie *refus = nullptr;
        QTRY_VERIFY((refus = f.dialogue(QStringLiteral("dialogueSolidariteInsuffisante"))));
        refus->boutonAction()->click();
        QTRY_COMPARE(m.aides.size(), size_t(1));

        // An expense in the meeting: no box offered, charged on fines (a late
        // member's 500) then on the solidarity collected at this meeting.
        f.page->changerStatut(QStringLiteral("m2"), QStringLiteral("retard"));
        f.page->findChild<QPushButton *>(QStringLiteral("ajouterDepense"))->click();
        DialogueDepense *dep = nullptr;
        QTRY_VERIFY((dep = f.page->findChild<DialogueDepense *>()) && dep->isVisible());
        QCOMPARE(dep->windowTitle(), QStringLiteral("Dépense de la réunion"));
        QVERIFY(!dep->selecteur());
        QTest::keyClicks(dep->champNote(), QStringLiteral("Chaises"));
        QTest::keyClicks(dep->champMontant(), QStringLiteral("1000"));
        QTest::keyClick(dep->champMontant(), Qt::Key_Return);
        QTRY_COMPARE(m.depenses.size(), size_t(1));
        QVERIFY(Local::file().empty());
        const Json &e = m.depenses[0];
        QCOMPARE(json::texte(e, "reunion_id"), m.reunionId);
        QCOMPARE(json::texte(e["details"], "canal"), QStringLiteral("especes"));
        QVERIFY(!e.contains("caisse_id"));
        QCOMPARE(json::nombre(e["details"], "sur_amendes"), 500.0);
        QCOMPARE(json::nombre(e["details"], "sur_solidarite"), 500.0);
        QTRY_VERIFY(f.page->findChild<QWidget *>(QStringLiteral("depense_0")));

        auto *sections = f.page->findChild<QWidget *>(QStringLiteral("depensesReunion"));
        pages::capturer(sections, QStringLiteral("reunion_depenses_aides_1280x800"));
        f.nav.resize(400, 600);
        QTest::qWait(50);
        QVERIFY(pages::sansDefilementLateral(&f.nav));
        pages::capturer(sections, QStringLiteral("reunion_depenses_aides_400x600"));
        f.nav.resize(1280, 800);

        // Removing the aid frees its 3 000 at once.
        f.page->findChild<QWidget *>(QStringLiteral("aide_0"))
            ->findChild<QToolButton *>(QStringLiteral("retirer"))
            ->click();
        QVERIFY(m.aides.empty());
        QCOMPARE(m.solidariteDisponible(Json::array(), QStringLiteral("CDF")), qint64(550000));
        f.aide(QStringLiteral("6. Fiston Bahati"), QStringLiteral("soins"), QStringLiteral("5500"));
        QTRY_COMPARE(m.aides.size(), size_t(1));

        // The date changed after adding: the final date is queued.
        m.date = m.date.addDays(-2);
        const QString finale = credits::jour(m.date);
        f.page->valider();
        QTRY_VERIFY(qobject_cast<ControleFinReunion *>(f.nav.courante()));
        qobject_cast<ControleFinReunion *>(f.nav.courante())->boutonValider()->click();
        QTRY_VERIFY(f.operation.is_object());
        int depenses = 0;
        for (const Json &r : f.operation["mouvements"])
            if (json::texte(r, "type") == u"depense") {
                QCOMPARE(json::texte(r, "date_mouvement"), finale);
                ++depenses;
            }
        QCOMPARE(depenses, 2);
    }

    // A refused amount in the aid dialog: the sentence beside the field,
    // the dialog open with what was typed, no aid added; a good amount
    // then closes it.
    void aideMontantRefuse_data()
    {
        QTest::addColumn<QString>("montant");
        QTest::addColumn<QString>("message");
        const QString chiffres = QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50).");
        QTest::newRow("lettres") << "abc" << chiffres;
        QTest::newRow("lettre O") << "5OOO" << chiffres;
        QTest::newRow("point de milliers")
            << "5.000"
            << QStringLiteral("« 5.000 » peut se lire 5 ou 5000 : écris le montant sans séparateur de milliers "
                              "(5000), les décimales après une virgule.");
        QTest::newRow("zéro") << "0" << QStringLiteral("Indique un montant supérieur à zéro.");
        QTest::newRow("négatif") << "-500" << QStringLiteral("Indique un montant positif.");
        QTest::newRow("moins typographique") << "\u2212500" << QStringLiteral("Indique un montant positif.");
        QTest::newRow("trop grand")
            << "1e15"
            << "Montant trop grand : au plus 922\u00a0337\u00a0203\u00a0685\u00a0477,00\u00a0CDF.";
        QTest::newRow("plus fin") << "0,001"
                                  << "Montant trop précis : en CDF, 2 décimales au plus.";
    }
    void aideMontantRefuse()
    {
        QFETCH(QString, montant);
        QFETCH(QString, message);
        FenetreDepenses f(pages::semerOrg(scenario::org(), copieAvecCas()));
        f.page->findChild<QPushButton *>(QStringLiteral("ajouterAide"))->click();
        ui::DialogueSaisie *d = nullptr;
        QTRY_VERIFY((d = f.dialogue(QStringLiteral("dialogueAide"))));
        auto *m = d->findChild<QComboBox *>(QStringLiteral("membre"));
        m->setCurrentIndex(m->findText(QStringLiteral("5. Esther Neema")));
        d->findChild<QPushButton *>(QStringLiteral("cas_soins"))->click();
        auto *champ = d->findChild<QLineEdit *>(QStringLiteral("montantAide"));
        // Key by key, the minus sign "−" too (beyond QTest::keyClicks).
        for (const QChar c : montant)
            QTest::sendKeyEvent(QTest::Click, champ, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
        QTest::keyClick(champ, Qt::Key_Return);
        QTRY_VERIFY(d->erreur());
        QCOMPARE(d->erreur()->text(), message);
        QVERIFY(d->isVisible());
        QCOMPARE(champ->text(), montant);
        // The field framed, its sentence under it.
        QVERIFY(champ->property("erreur").toBool());
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("raisonChamp"))->text(), message);
        QVERIFY(f.page->modele()->aides.empty());
        champ->selectAll();
        QTest::keyClicks(champ, QStringLiteral("100"));
        QTest::keyClick(champ, Qt::Key_Return);
        QTRY_VERIFY(!f.dialogue(QStringLiteral("dialogueAide")));
        QTRY_COMPARE(f.page->modele()->aides.size(), size_t(1));
    }

    // A 12-member meeting with an aid and an expense, its date changed
    // before validating, through the local server: both rows are there,
    // dated the final date.
    void reunionJusquAuServeur()
    {
        ServeurInstalle serveur;
        const QString uid = serveur.creerCompte(QStringLiteral("tresoriere@exemple.org"), QStringLiteral("secret123"));
        serveur.semer(QStringLiteral("organisations"), scenario::org(u8(uid)));
        serveur.semer(QStringLiteral("membres"), scenario::membres());
        attendre(appli::db().connecter(QStringLiteral("tresoriere@exemple.org"), QStringLiteral("secret123")));
        FenetreDepenses f(pages::semerOrg(scenario::org(u8(uid)), copieAvecCas()));
        f.page->definirEtapes(&periodeOuverte, &reunion_validation::enregistrer);
        ReunionModele &m = *f.page->modele();
        f.aide(QStringLiteral("5. Esther Neema"), QStringLiteral("deuil"), QString());
        QTRY_COMPARE(m.aides.size(), size_t(1));
        f.page->findChild<QPushButton *>(QStringLiteral("ajouterDepense"))->click();
        DialogueDepense *dep = nullptr;
        QTRY_VERIFY((dep = f.page->findChild<DialogueDepense *>()) && dep->isVisible());
        QTest::keyClicks(dep->champMontant(), QStringLiteral("1000"));
        dep->boutonValider()->click();
        QTRY_COMPARE(m.depenses.size(), size_t(1));
        const QString aide = json::texte(m.aides[0], "id"), depense = json::texte(m.depenses[0], "id");
        m.date = m.date.addDays(-3);
        const QString finale = credits::jour(m.date);
        f.page->valider();
        QTRY_VERIFY(qobject_cast<ControleFinReunion *>(f.nav.courante()));
        qobject_cast<ControleFinReunion *>(f.nav.courante())->boutonValider()->click();
        // The meeting's detail comes once its rows are queued; the sync run
        // the queueing starts may have sent them already.
        QTRY_VERIFY(qobject_cast<ReunionDetail *>(f.nav.courante()));
        for (int i = 0; i < 50 && !Local::file().empty(); ++i) {
            attendre(Local::synchroniser());
            QTest::qWait(20);
        }
        QVERIFY(Local::file().empty());
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(0));
        for (const QString &id : {aide, depense}) {
            const Json r = serveur.lignesOu(QStringLiteral("mouvements"), QStringLiteral("id"), u8(id));
            QCOMPARE(r.size(), size_t(1));
            QCOMPARE(json::texte(r[0], "date_mouvement"), finale);
        }
    }

    // A member turned absent after his solidarity paid an aid: the
    // shortfall dialog, nothing queued, the entries kept.
    void fondsInsuffisantALaValidation()
    {
        FenetreDepenses f(pages::semerOrg(scenario::org(), copieAvecCas()));
        ReunionModele &m = *f.page->modele();
        f.aide(QStringLiteral("5. Esther Neema"), QStringLiteral("soins"), QStringLiteral("6000"));
        QTRY_COMPARE(m.aides.size(), size_t(1));
        f.page->changerStatut(QStringLiteral("m7"), QStringLiteral("absent"));
        f.page->valider();
        ui::DialogueSaisie *d = nullptr;
        QTRY_VERIFY((d = f.dialogue(QStringLiteral("dialogueFondsInsuffisant"))));
        QVERIFY(d->findChildren<QLabel *>().size() > 0);
        d->boutonAction()->click();
        QTRY_VERIFY(!f.page->validationEnCours());
        QVERIFY(!f.operation.is_object());
        QTRY_COMPARE(m.aides.size(), size_t(1));
    }

    // Social cases switched off: the button to the protected settings.
    void casSociauxInactifs()
    {
        FenetreDepenses f(pages::semerOrg(scenario::org(), copieAvecCas(false)));
        QVERIFY(!f.page->findChild<QPushButton *>(QStringLiteral("ajouterAide")));
        QVERIFY(f.page->findChild<QPushButton *>(QStringLiteral("activerCasSociaux")));
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestReunionDepenses)
#include "tst_reunion_depenses.moc"
