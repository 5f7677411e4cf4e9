// The repayment dialog laid out whole in a laptop's and a desktop's window,
// on a loan with a schedule (the split shown from the start) and one without
// (the split comes with the first amount typed): before and after each
// input, no label or field is drawn over another or squeezed below the
// height it asks.
#include "base/horloge.h"
#include "credits/ui/credit_detail.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "support/attente.h"
#include "support/disposition.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kOrgRd = QStringLiteral("o-rd");

std::string jourRd(int decalage)
{
    return u8(Horloge::aujourdhui().addDays(decalage).toString(Qt::ISODate));
}

// Three monthly instalments of 10 000 + 500, the first 40 days ago.
Json pretEcheancierRd()
{
    Json lignes = Json::array();
    for (int i = 0; i < 3; ++i)
        lignes.push_back(Json{{"n", i + 1}, {"date", jourRd(-40 + 60 * i)}, {"capital", 10000}, {"interet", 500}});
    return Json{{"id", "c-ech"}, {"organisation_id", u8(kOrgRd)}, {"membre_id", "m1"}, {"devise_code", "CDF"},
        {"capital", 30000}, {"taux", 1.6667}, {"periodicite", "mensuel"}, {"date_octroi", jourRd(-70)},
        {"echeance", jourRd(80)}, {"statut", "en_cours"},
        {"echeancier",
            {{"mode", "constant"}, {"methode_interet", "fixe"}, {"frequence", "mensuelle"}, {"lignes", lignes}}}};
}

Json pretSimpleRd()
{
    return Json{{"id", "c-simple"}, {"organisation_id", u8(kOrgRd)}, {"membre_id", "m1"}, {"devise_code", "CDF"},
        {"capital", 5000}, {"taux", 10}, {"periodicite", "mensuel"}, {"date_octroi", jourRd(-5)},
        {"echeance", jourRd(25)}, {"statut", "en_cours"}};
}

Json orgRd()
{
    Json snap = Json::object();
    snap["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Awa Diop"}}});
    snap["cfg"] = Json{{"echeanciers", true}};
    snap["equipe"] = Json::array();
    snap["cr"] = Json::array({pretEcheancierRd(), pretSimpleRd()});
    return pages::semerOrg(Json{{"id", u8(kOrgRd)}, {"nom", "Groupe Uzima"}, {"devise_reference", "CDF"},
                               {"types_organisation", {{"code", "microfinance"}}}},
        snap);
}

// Lets the posted layout requests and resizes run.
void poserRd()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestRemboursementDialogue : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    void entier_data()
    {
        QTest::addColumn<QString>("credit");
        QTest::addColumn<QSize>("fenetre");
        // Typed in turn into the amount field; each leaves the dialog whole.
        QTest::addColumn<QStringList>("saisies");
        // The split's lines once the first amount is typed.
        QTest::addColumn<QString>("repartition");
        const QStringList sansEcheancier{QStringLiteral("5000"), QStringLiteral("abc"), QStringLiteral("5200"),
            QStringLiteral("99999999999999999999"), QString(), QStringLiteral("300")};
        const QStringList avecEcheancier{QStringLiteral("1300"), QStringLiteral("abc"), QStringLiteral("99999999"),
            QStringLiteral("21000"), QStringLiteral("99999999999999999999"), QString(), QStringLiteral("300")};
        for (const QSize taille : {QSize(1280, 800), QSize(1920, 1080)}) {
            const QString t = QStringLiteral("%1x%2").arg(taille.width()).arg(taille.height());
            QTest::addRow("sans échéancier %s", qPrintable(t))
                << "c-simple" << taille << sansEcheancier
                << QStringLiteral("Ce paiement sera réparti ainsi :\nCapital : 5 000,00 CDF");
            QTest::addRow("avec échéancier %s", qPrintable(t))
                << "c-ech" << taille << avecEcheancier
                << QStringLiteral("Ce paiement sera réparti ainsi :\nIntérêt : 1 000,00 CDF\nCapital : 300,00 CDF");
        }
    }
    void entier()
    {
        QFETCH(QString, credit);
        QFETCH(QSize, fenetre);
        QFETCH(QStringList, saisies);
        QFETCH(QString, repartition);
        Json cible = orgRd();
        cible["credit_id"] = u8(credit);
        pages::Fenetre f(nullptr, fenetre);
        auto *detail = static_cast<CreditDetail *>(registre::creer(QStringLiteral("CreditDetail"), cible, "Crédit"));
        f.ouvrir(detail);
        QTRY_VERIFY(detail->etat());
        auto t = detail->rembourser(false);
        QPointer<QDialog> d;
        QTRY_VERIFY((d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) && d->isVisible());
        // However the test ends, the dialog is answered and the flow ends.
        const std::unique_ptr<QDialog, void (*)(QDialog *)> fermer(d.data(), [](QDialog *x) { x->reject(); });
        const QString nom =
            QStringLiteral("remboursement_%1_%2x%3").arg(credit).arg(fenetre.width()).arg(fenetre.height());
        poserRd();
        QStringList defauts = disposition::defauts(d);
        QVERIFY2(defauts.isEmpty(), qPrintable(defauts.join(u'\n')));
        QVERIFY(pages::capturer(d, nom + QStringLiteral("_ouvert")));

        auto *champ = d->findChild<QLineEdit *>(QStringLiteral("montant"));
        QVERIFY(champ);
        bool premiere = true;
        for (const QString &saisie : saisies) {
            // Typed as a treasurer types it, key by key.
            champ->selectAll();
            QTest::keyClick(champ, Qt::Key_Backspace);
            QTest::keyClicks(champ, saisie);
            poserRd();
            defauts = disposition::defauts(d);
            QVERIFY2(defauts.isEmpty(), qPrintable(saisie + QStringLiteral(" : ") + defauts.join(u'\n')));
            if (premiere) {
                const QLabel *split = d->findChild<QLabel *>(QStringLiteral("repartition"));
                QVERIFY(split && split->isVisible());
                QCOMPARE(split->text().replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' '), repartition);
                QVERIFY(pages::capturer(d, nom + QStringLiteral("_saisi")));
                premiere = false;
            }
        }
        // The chips: what the money pays first, or the amount due filled in.
        for (ui::Puce *puce : d->findChildren<ui::Puce *>()) {
            QTest::mouseClick(puce, Qt::LeftButton);
            poserRd();
            defauts = disposition::defauts(d);
            QVERIFY2(defauts.isEmpty(), qPrintable(puce->text() + QStringLiteral(" : ") + defauts.join(u'\n')));
        }
        QVERIFY(pages::capturer(d, nom + QStringLiteral("_fin")));
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestRemboursementDialogue)
#include "tst_remboursement_dialogue.moc"
