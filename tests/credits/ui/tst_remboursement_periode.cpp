// A repayment the books would not hold gets no receipt. The accounts closed
// through today: the repayment dialog stays open with the closed period's
// sentence (the repayment is dated today: no other day to choose) and the
// amount typed, nothing queued, no receipt; open, it is queued once and its
// receipt made once, from what the gesture queued. And when the
// period is closed by another device after the repayment was queued, the
// server's refusal is said on the loan's page, naming the gesture, the
// member and the amount.
#include "base/horloge.h"
#include "base/montant.h"
#include "core/horsligne.h"
#include "credits/ui/credit_detail.h"
#include "documents/ui/partage.h"
#include "pages/registre.h"
#include "platform/db.h"
#include "platform/ui/dialogues.h"
#include "support/attente.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kOrgRp = QStringLiteral("o-rp");

std::string jourRp(int decalage)
{
    return u8(Horloge::aujourdhui().addDays(decalage).toString(Qt::ISODate));
}

Json pretRp()
{
    return Json{{"id", "c-rp"}, {"organisation_id", u8(kOrgRp)}, {"membre_id", "m1"}, {"devise_code", "XAF"},
        {"capital", 5000}, {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", jourRp(-20)},
        {"echeance", jourRp(10)}, {"statut", "en_cours"}};
}

// The organisation's copy; closed through today when close.
Json orgRp(bool close)
{
    Json snap = Json::object();
    snap["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani Kavira"}}});
    snap["equipe"] = Json::array();
    snap["cr"] = Json::array({pretRp()});
    snap["clot"] = close ? Json::array({Json{{"id", "k1"}, {"organisation_id", u8(kOrgRp)}, {"jusqu_au", jourRp(0)},
                       {"le", u8(Horloge::maintenantUtc().toString(Qt::ISODateWithMs))}}})
                         : Json::array();
    return pages::semerOrg(Json{{"id", u8(kOrgRp)}, {"nom", "Groupe Tujenge"}, {"devise_reference", "XAF"},
                               {"types_organisation", {{"code", "microfinance"}}}},
        snap);
}

QString phraseClose()
{
    return QStringLiteral("La période jusqu'au ") + Horloge::aujourdhui().toString(QStringLiteral("dd/MM/yyyy"))
        + QStringLiteral(" est clôturée : choisis une date après, ou demande au propriétaire de la rouvrir.");
}

// The same, for a gesture without a day to choose.
QString phraseSansDate()
{
    return QStringLiteral("La période jusqu'au ") + Horloge::aujourdhui().toString(QStringLiteral("dd/MM/yyyy"))
        + QStringLiteral(" est clôturée : demande au propriétaire de la rouvrir.");
}

bool recuMontre()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("feuillePartage") && w->isVisible())
            return true;
    return false;
}

} // namespace

class TestRemboursementPeriode : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
    }
    void cleanup()
    {
        m_serveur.reset();
        m_env.reset();
    }

    // 1 000 repaid, through the dialog held open by the kit. Closed through
    // today: refused in the dialog, which keeps the amount; the sentence
    // once, without a day to choose; nothing queued, no receipt, no success
    // message. Open: queued once, the receipt made once, the dialog gone.
    void periodeDansLeDialogue_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("période close : refusé, le dialogue garde le montant") << true;
        QTest::newRow("période ouverte : empilé et reçu une fois") << false;
    }
    void periodeDansLeDialogue()
    {
        QFETCH(bool, close);
        Json cible = orgRp(close);
        cible["credit_id"] = "c-rp";
        pages::Fenetre f(nullptr, {1280, 800});
        auto *detail = static_cast<CreditDetail *>(registre::creer(QStringLiteral("CreditDetail"), cible, "Crédit"));
        f.ouvrir(detail);
        QTRY_VERIFY(detail->etat());
        auto recus = std::make_shared<int>(0);
        if (!close)
            dialogues_test::quand(QStringLiteral("feuillePartage"), [recus](QDialog *d) {
                ++*recus;
                d->reject();
            });
        auto flux = detail->rembourser(false);
        QPointer<ui::DialogueSaisie> d;
        QTRY_VERIFY((d = detail->dialogue()) && d->isVisible());
        auto *champ = d->findChild<QLineEdit *>(QStringLiteral("montant"));
        QVERIFY(champ);
        champ->setText(QStringLiteral("1000"));
        QVERIFY(d->boutonAction()->isEnabled());
        d->boutonAction()->click();
        if (!close) {
            attendre(std::move(flux));
            QTRY_VERIFY(!d);
            QCOMPARE(Local::file().size(), size_t(1));
            QCOMPARE(json::texte(Local::file()[0], "type"), QStringLiteral("remboursement"));
            QCOMPARE(*recus, 1);
            return;
        }
        QTRY_VERIFY(d->erreur() && d->erreur()->text() == phraseSansDate());
        QTRY_VERIFY(d->boutonAction()->isEnabled()); // the gesture over, the dialog open again
        QVERIFY(d->isVisible());
        QCOMPARE(champ->text(), QStringLiteral("1000"));
        QVERIFY(!f.messages().contains(phraseSansDate()));
        QVERIFY(Local::file().empty());
        QVERIFY(!recuMontre());
        d->reject();
        attendre(std::move(flux));
        QVERIFY(Local::file().empty());
        QVERIFY(!recuMontre());
    }

    // Queued while the period was open, then the period closed on the
    // server by another device: the sync's refusal shows on the loan's page.
    void refusDuServeurSurLaPageDuPret()
    {
        connecter();
        Json cible = orgRp(false);
        cible["credit_id"] = "c-rp";
        pages::Fenetre f(nullptr, {1280, 800});
        auto *detail = static_cast<CreditDetail *>(registre::creer(QStringLiteral("CreditDetail"), cible, "Crédit"));
        f.ouvrir(detail);
        QTRY_VERIFY(detail->etat());
        QVERIFY(!detail->findChild<QLabel *>(QStringLiteral("operationRefusee")));
        // Another device closes the period before this one sends.
        m_serveur->semer("clotures_periode",
            Json{{"id", "k1"}, {"organisation_id", u8(kOrgRp)}, {"jusqu_au", jourRp(0)},
                {"le", u8(Horloge::maintenantUtc().toString(Qt::ISODateWithMs))}});
        dialogues_test::quand(QStringLiteral("dialogueRemboursement"), [](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("montant"))->setText(QStringLiteral("1000"));
            d->accept();
        });
        auto recu = std::make_shared<bool>(false);
        dialogues_test::quand(QStringLiteral("feuillePartage"), [recu](QDialog *d) {
            *recu = true;
            d->reject();
        });
        attendre(detail->rembourser(false));
        QVERIFY(*recu);
        // Sent by the run the queueing started, or by one of these.
        QTRY_VERIFY2(pages::synchroniserTout(), Local::file().dump().c_str());
        QCOMPARE(Local::file(QStringLiteral("echecs")).size(), size_t(1));
        QLabel *bandeau = nullptr;
        QTRY_VERIFY(bandeau = detail->findChild<QLabel *>(QStringLiteral("operationRefusee")));
        QCOMPARE(bandeau->text(),
            Montant::insecable(QStringLiteral("Opération refusée par le serveur : Remboursement de 1 000,00 XAF "
                                              "(Amani Kavira). Raison : ")
                + phraseClose()
                + QStringLiteral(
                    " Elle n'est pas comptée : renvoie-la ou retire-la dans Paramètres › Synchronisation.")));
    }

private:
    void connecter()
    {
        const QString uid = m_serveur->creerCompte(QStringLiteral("amani@exemple.cd"), QStringLiteral("secret-123"));
        attendre(appli::db().connecter(QStringLiteral("amani@exemple.cd"), QStringLiteral("secret-123")));
        m_serveur->semer("organisations",
            Json{{"id", u8(kOrgRp)}, {"nom", "Groupe Tujenge"}, {"proprietaire_id", u8(uid)},
                {"devise_reference", "XAF"}});
        m_serveur->semer("membres",
            Json{{"id", "m1"}, {"organisation_id", u8(kOrgRp)}, {"numero", 1}, {"nom_complet", "Amani Kavira"}});
        m_serveur->semer("credits", pretRp());
    }

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
};

NUVRA_TEST_MAIN(TestRemboursementPeriode)
#include "tst_remboursement_periode.moc"
