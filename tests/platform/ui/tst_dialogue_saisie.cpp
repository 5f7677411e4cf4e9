// The toolkit's input dialog: its buttons, Escape (ignored when asked),
// the losses colour of a destructive action and the focus on the first field.

#include "platform/preferences_app.h"
#include "base/theme.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "support/environnement.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QCoro::Task<int> ouvrir(ui::DialogueSaisie *d, std::shared_ptr<bool> fini)
{
    const int r = co_await ui::attendre(d);
    *fini = true;
    co_return r;
}

} // namespace

class TestDialogueSaisie : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementTest>();
        Pref::charger();
        ui::appliquerPreferences();
    }
    void cleanup() { m_env.reset(); }

    void reponse_data()
    {
        QTest::addColumn<QString>("geste");
        QTest::addColumn<bool>("sansEchap");
        QTest::addColumn<int>("attendu");
        QTest::newRow("action") << "action" << false << int(QDialog::Accepted);
        QTest::newRow("annuler") << "annuler" << false << int(QDialog::Rejected);
        QTest::newRow("Échap") << "echap" << false << int(QDialog::Rejected);
        // Escape leaves the dialog open; its buttons still answer.
        QTest::newRow("Échap ignoré puis action") << "echap" << true << int(QDialog::Accepted);
    }
    void reponse()
    {
        QFETCH(QString, geste);
        QFETCH(bool, sansEchap);
        QFETCH(int, attendu);
        QWidget parent;
        parent.show();
        auto *d = new ui::DialogueSaisie(&parent, QStringLiteral("Titre"), QStringLiteral("Texte"), QStringLiteral("Valider"));
        d->ignorerEchap(sansEchap);
        auto fini = std::make_shared<bool>(false);
        QCoro::Task<int> t = ouvrir(d, fini);
        QVERIFY(d->isVisible());
        QCOMPARE(d->boutonAnnuler()->text(), QStringLiteral("Annuler"));
        QCOMPARE(d->boutonAction()->text(), QStringLiteral("Valider"));
        if (geste == QLatin1String("action"))
            d->boutonAction()->click();
        else if (geste == QLatin1String("annuler"))
            d->boutonAnnuler()->click();
        else
            QTest::keyClick(d, Qt::Key_Escape);
        if (sansEchap) {
            QTest::qWait(0);
            QVERIFY(d->isVisible());
            QVERIFY(!*fini);
            d->boutonAction()->click();
        }
        QCOMPARE(attendre(std::move(t)), attendu);
    }

    void danger()
    {
        ui::DialogueSaisie d(nullptr, QStringLiteral("Supprimer ?"), QString(), QStringLiteral("Supprimer"));
        QVERIFY(!d.boutonAction()->styleSheet().contains(theme::bord().name(), Qt::CaseInsensitive));
        d.definirDanger(true);
        QVERIFY(d.boutonAction()->styleSheet().contains(theme::bord().name(), Qt::CaseInsensitive));
        QVERIFY(d.boutonAnnuler()->styleSheet().isEmpty());
    }

    void focusSurLePremierChamp()
    {
        QWidget parent;
        parent.show();
        auto *d = new ui::DialogueSaisie(&parent, QStringLiteral("Titre"), QStringLiteral("Texte"), QStringLiteral("Ouvrir"));
        QLineEdit *premier = d->ajouterChamp(QStringLiteral("Code"), true);
        d->ajouterChamp(QStringLiteral("Autre"));
        QCOMPARE(premier->echoMode(), QLineEdit::Password);
        QCOMPARE(premier->accessibleName(), QStringLiteral("Code"));
        auto fini = std::make_shared<bool>(false);
        QCoro::Task<int> t = ouvrir(d, fini);
        QTRY_COMPARE(d->focusWidget(), premier);
        d->reject();
        QCOMPARE(attendre(std::move(t)), int(QDialog::Rejected));
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_MAIN(TestDialogueSaisie)
#include "tst_dialogue_saisie.moc"
