// A field read one way (ui::ChampLu): a text that holds no value of the
// field stays as typed once the field is left, framed red with its sentence
// under it; typing again takes the frame away; a form's action reads every
// field and gets the first refusal, the focus on that field.
#include "base/montant.h"
#include "platform/preferences_app.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "support/environnement.h"
#include "support/pages.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Types texte into w key by key, as a keyboard would, a character beyond
// ASCII (the typographic minus) sent with its text.
void taperTexte(QWidget *w, const QString &texte)
{
    for (const QChar c : texte) {
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QString lectureMontantCdf(const QString &t)
{
    return Montant::lireChamp(t, QStringLiteral("CDF"), 2, QStringLiteral("Indique le montant.")).refus;
}

// Two amount fields, one put in its block (avecRaison), one laid out first
// (raisonSousLeChamp), and a third field to leave them for.
struct FenetreChampLu
{
    QWidget fenetre;
    QLineEdit *montant = new QLineEdit(&fenetre);
    QLineEdit *frais = new QLineEdit(&fenetre);
    QLineEdit *autre = new QLineEdit(&fenetre);
    ui::ChampLu *luMontant = ui::lireChamp(montant, &lectureMontantCdf);
    ui::ChampLu *luFrais = nullptr;
    FenetreChampLu()
    {
        auto *l = new QVBoxLayout(&fenetre);
        l->addWidget(luMontant->avecRaison());
        l->addWidget(frais);
        luFrais = ui::lireChamp(frais, [](const QString &t) {
            return Montant::lireChamp(t, QStringLiteral("CDF"), 2, QString(), true).refus;
        })->raisonSousLeChamp();
        l->addWidget(autre);
        fenetre.resize(420, 260);
        fenetre.show();
    }
    static QLabel *ligne(QLineEdit *c)
    {
        QLabel *trouvee = nullptr;
        for (QLabel *l : c->parentWidget()->findChildren<QLabel *>(QStringLiteral("raisonChamp")))
            if (l->parentWidget() == c->parentWidget())
                trouvee = l;
        return trouvee;
    }
};

} // namespace

class TestChampLu : public QObject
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

    void quitte_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("raison");
        const QString lettres = QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50).");
        QTest::newRow("lettres") << "abc" << lettres;
        QTest::newRow("lettre O") << "5OOO" << lettres;
        QTest::newRow("milliers ambigus")
            << "5.000"
            << "« 5.000 » peut se lire 5 ou 5000 : écris le montant sans séparateur de milliers (5000), les "
               "décimales après une virgule.";
        QTest::newRow("négatif") << "−5"
                                 << "Indique un montant positif.";
        QTest::newRow("vide") << ""
                              << "Indique le montant.";
        QTest::newRow("bien formé") << "1 500,50"
                                    << "";
        QTest::newRow("exposant") << "1e3"
                                  << "";
    }
    void quitte()
    {
        QFETCH(QString, tape);
        QFETCH(QString, raison);
        FenetreChampLu f;
        f.montant->setFocus();
        QTRY_VERIFY(f.montant->hasFocus());
        QSignalSpy change(f.luMontant, &ui::ChampLu::refusChange);
        taperTexte(f.montant, tape);
        // Nothing is said while typing: the field is judged when left.
        QVERIFY(!f.montant->property("erreur").toBool());
        QTest::keyClick(f.montant, Qt::Key_Tab);
        QTRY_VERIFY(!f.montant->hasFocus());
        QCOMPARE(f.montant->text(), tape);
        QCOMPARE(f.luMontant->refus(), raison);
        QCOMPARE(f.montant->property("erreur").toBool(), !raison.isEmpty());
        QCOMPARE(f.montant->toolTip(), raison);
        QLabel *ligne = FenetreChampLu::ligne(f.montant);
        QVERIFY(ligne);
        QCOMPARE(ligne->isVisible(), !raison.isEmpty());
        QCOMPARE(ligne->isVisible() ? ligne->text() : QString(), raison);
        QCOMPARE(change.size(), raison.isEmpty() ? 0 : 1);
        if (tape.isEmpty())
            return;
        if (QByteArray(QTest::currentDataTag()) == "lettres")
            QVERIFY(pages::capturer(&f.fenetre, QStringLiteral("champ_lu_refuse")));
        if (raison.isEmpty())
            return;
        // Typing again takes the frame and the sentence away, the text kept.
        f.montant->setFocus();
        QTRY_VERIFY(f.montant->hasFocus());
        QTest::keyClick(f.montant, Qt::Key_End);
        QTest::keyClick(f.montant, Qt::Key_Backspace);
        QVERIFY(!f.montant->property("erreur").toBool());
        QVERIFY(!ligne->isVisible());
        QCOMPARE(f.montant->text(), tape.chopped(1));
    }

    // The form's action reads every field: the first refusal, the focus on
    // its field, each refused field framed; every text kept.
    void verifier()
    {
        FenetreChampLu f;
        f.autre->setFocus();
        QTRY_VERIFY(f.autre->hasFocus());
        f.montant->setText(QStringLiteral("1 000"));
        f.frais->setText(QStringLiteral("5OOO"));
        const QString r = ui::ChampLu::verifier({f.luMontant, nullptr, f.luFrais});
        QCOMPARE(r, QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50)."));
        QTRY_VERIFY(f.frais->hasFocus());
        QVERIFY(f.frais->property("erreur").toBool());
        QVERIFY(!f.montant->property("erreur").toBool());
        QCOMPARE(f.frais->text(), QStringLiteral("5OOO"));
        // The line laid under a field that stood in its layout already.
        QLabel *ligne = FenetreChampLu::ligne(f.frais);
        QVERIFY(ligne && ligne->isVisible());
        QVERIFY(ligne->geometry().top() >= f.frais->geometry().bottom());
        QVERIFY(ligne->geometry().bottom() <= f.autre->geometry().top());
        QCOMPARE(ui::ChampLu::de(f.frais), f.luFrais);
        // An empty optional field is taken; the amount then refused first.
        f.frais->clear();
        f.montant->setText(QStringLiteral("abc"));
        QCOMPARE(ui::ChampLu::verifier({f.luMontant, f.luFrais}),
            QStringLiteral("Indique un montant en chiffres (par exemple 1 500,50)."));
        QTRY_VERIFY(f.montant->hasFocus());
        QVERIFY(!f.frais->property("erreur").toBool());
        f.montant->setText(QStringLiteral("1 000"));
        QCOMPARE(ui::ChampLu::verifier({f.luMontant, f.luFrais}), QString());
    }

    // A dialog held open by its field says the refusal once: under the field
    // when the field has its line (laid under it, or placed under its row by
    // the dialog), else in the dialog's own refusal line; a text taken lets
    // the action close it.
    void dialogueDitUneFois_data()
    {
        QTest::addColumn<QString>("ligne"); // sous, placee, aucune
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("refuse");
        for (const char *ligne : {"sous", "placee", "aucune"}) {
            QTest::addRow("%s, illisible", ligne) << QString::fromLatin1(ligne) << QStringLiteral("cinq") << true;
            QTest::addRow("%s, négatif", ligne) << QString::fromLatin1(ligne) << QStringLiteral("−500") << true;
            QTest::addRow("%s, lu", ligne) << QString::fromLatin1(ligne) << QStringLiteral("1 000") << false;
        }
    }
    void dialogueDitUneFois()
    {
        QFETCH(QString, ligne);
        QFETCH(QString, texte);
        QFETCH(bool, refuse);
        QWidget fenetre;
        fenetre.resize(600, 500);
        fenetre.show();
        auto *d =
            new ui::DialogueSaisie(&fenetre, QStringLiteral("Nouvelle sanction"), QString(), QStringLiteral("Ajouter"));
        QLineEdit *montant = d->ajouterChamp(QStringLiteral("Montant fixe"));
        ui::ChampLu *lu = ui::lireChamp(montant, &lectureMontantCdf);
        if (ligne == u"sous")
            lu->raisonSousLeChamp();
        else if (ligne == u"placee")
            d->corps()->addWidget(lu->ligneRaison(d));
        d->definirVerification(ui::ChampLu::verificationDialogue({lu}));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        montant->setText(texte);
        d->accept();
        QCOMPARE(d->isVisible(), refuse);
        const QString refus = lectureMontantCdf(texte);
        QCOMPARE(lu->refus(), refus);
        if (!refuse) {
            QCOMPARE(d->result(), int(QDialog::Accepted));
            return;
        }
        QStringList dits;
        for (const QLabel *l : d->findChildren<QLabel *>())
            if (l->isVisible() && l->text().contains(refus))
                dits << l->objectName();
        QCOMPARE(
            dits, QStringList{ligne == u"aucune" ? QStringLiteral("erreurSaisie") : QStringLiteral("raisonChamp")});
        pages::capturer(d, QStringLiteral("champ_lu_dialogue_") + ligne);
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_MAIN(TestChampLu)
#include "tst_champ_lu.moc"
