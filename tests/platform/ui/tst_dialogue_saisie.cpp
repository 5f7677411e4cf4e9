// The toolkit's input dialog: its buttons (drawn in the application's
// style), Escape (ignored when asked), the losses colour of a destructive
// action, the focus on the first field, visible field labels, the dimmed
// window behind, codes upper-cased as typed, and the password eye.

#include "platform/preferences_app.h"
#include "base/theme.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"
#include "support/environnement.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// How many pixels of image are close to colour c.
int pixelsProches(const QImage &image, const QColor &c)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 40)
                ++n;
        }
    return n;
}

QCoro::Task<int> ouvrir(ui::DialogueSaisie *d, std::shared_ptr<bool> fini)
{
    const int r = co_await ui::attendre(d);
    *fini = true;
    co_return r;
}

// The gesture of a dialog that stays open: each try's outcome in essais
// ("action" or "annulé"); the first refused with its sentence, the second
// done.
QCoro::Task<> gesteRefusePuisFait(ui::DialogueSaisie *d, std::shared_ptr<QStringList> essais)
{
    QPointer<ui::DialogueSaisie> garde(d);
    for (;;) {
        auto action = d->action();
        const bool oui = co_await std::move(action);
        *essais << (oui ? QStringLiteral("action") : QStringLiteral("annulé"));
        if (!oui || !garde)
            co_return;
        if (essais->size() == 1) {
            d->refuser(QStringLiteral("Texte trop long : 500 caractères au plus."));
            continue;
        }
        d->terminer();
        co_return;
    }
}

// A dialog of its own layout holding its gesture open through the kit.
class DialoguePropre : public QDialog
{
public:
    explicit DialoguePropre(QWidget *parent) : QDialog(parent)
    {
        auto *l = new QVBoxLayout(this);
        champ = new QLineEdit(this);
        erreur = new QLabel(this);
        valider = new QPushButton(QStringLiteral("Valider"), this);
        annuler = new QPushButton(QStringLiteral("Annuler"), this);
        for (QWidget *w : {static_cast<QWidget *>(champ), static_cast<QWidget *>(erreur),
                 static_cast<QWidget *>(valider), static_cast<QWidget *>(annuler)})
            l->addWidget(w);
        connect(valider, &QPushButton::clicked, this, &QDialog::accept);
        connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
        tenue = new ui::TenueGeste(
            this,
            [this](bool oui) {
                valider->setEnabled(oui);
                annuler->setEnabled(oui);
            },
            [this](const QString &t) { erreur->setText(t); });
    }
    void accept() override
    {
        if (!tenue->prendre())
            QDialog::accept();
    }
    void reject() override
    {
        if (!tenue->enCours())
            QDialog::reject();
    }
    QLineEdit *champ;
    QLabel *erreur;
    QPushButton *valider;
    QPushButton *annuler;
    ui::TenueGeste *tenue;
};

// One try: letters refused with a sentence, an empty text with nothing to
// say; any other text is what the gesture hands back.
QCoro::Task<ui::IssueGeste<QString>> essaiMontant(QString texte)
{
    if (texte == u"abc")
        co_return ui::RefusGeste{QStringLiteral("Indique un montant en chiffres.")};
    if (texte.isEmpty())
        co_return ui::RefusGeste{};
    co_return texte;
}

template<typename Tenu>
QCoro::Task<std::optional<QString>> lireMontant(Tenu *d, QLineEdit *champ, std::shared_ptr<int> essais)
{
    auto geste = ui::tenirOuvert(d, [champ, essais]() {
        ++*essais;
        return essaiMontant(champ->text());
    });
    co_return co_await std::move(geste);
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
        auto *d = new ui::DialogueSaisie(
            &parent, QStringLiteral("Titre"), QStringLiteral("Texte"), QStringLiteral("Valider"));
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

    // A refusal shows on the line kept for it at the foot of the body, under
    // a field added after the check: the dialog keeps its height and its
    // buttons stay where they were.
    // A refused gesture leaves the dialog open with what was typed and the
    // sentence; while it runs, neither the buttons nor Escape end it; done,
    // the dialog closes accepted.
    void gesteGardeOuvert()
    {
        QWidget fenetre;
        fenetre.resize(600, 400);
        fenetre.show();
        auto *d =
            new ui::DialogueSaisie(&fenetre, QStringLiteral("Décision"), QString(), QStringLiteral("Enregistrer"));
        QLineEdit *champ = d->ajouterChamp(QStringLiteral("Question"));
        auto essais = std::make_shared<QStringList>();
        auto t = gesteRefusePuisFait(d, essais);
        QTRY_VERIFY(d->isVisible());
        champ->setText(QStringLiteral("Achat d'une caisse"));
        d->boutonAction()->click();
        QVERIFY(d->gesteEnCours());
        QVERIFY(!d->boutonAction()->isEnabled() && !d->boutonAnnuler()->isEnabled());
        QTest::keyClick(d, Qt::Key_Escape);
        d->reject();
        QVERIFY(d->isVisible());
        QTRY_COMPARE(d->erreur()->text(), QStringLiteral("Texte trop long : 500 caractères au plus."));
        QTRY_VERIFY(!d->gesteEnCours() && d->boutonAction()->isEnabled());
        QVERIFY(d->isVisible());
        QCOMPARE(champ->text(), QStringLiteral("Achat d'une caisse"));
        QTest::keyClick(champ, Qt::Key_Return);
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QTRY_COMPARE(*essais, (QStringList{QStringLiteral("action"), QStringLiteral("action")}));
        delete d;

        // Cancelled: the gesture is not made.
        auto *d2 =
            new ui::DialogueSaisie(&fenetre, QStringLiteral("Décision"), QString(), QStringLiteral("Enregistrer"));
        auto essais2 = std::make_shared<QStringList>();
        auto t2 = gesteRefusePuisFait(d2, essais2);
        QTRY_VERIFY(d2->isVisible());
        d2->boutonAnnuler()->click();
        QTRY_COMPARE(*essais2, QStringList{QStringLiteral("annulé")});
        delete d2;
    }

    // tenirOuvert handing back what the try that went through made, for the
    // kit's dialog and for a dialog of its own layout: each refusal said in
    // the dialog, which stays open with what was typed (an empty refusal
    // leaves it as it was); the value is the one read at the try that went
    // through; cancelled, nothing is handed back. The dialog goes in every
    // case.
    void valeurRendue_data()
    {
        QTest::addColumn<bool>("propre");
        QTest::addColumn<QStringList>("tapes");
        QTest::addColumn<QString>("rendu"); // null: cancelled after the last try
        const QString chiffres = QStringLiteral("Indique un montant en chiffres.");
        for (const bool propre : {false, true}) {
            const char *sorte = propre ? "dialogue propre" : "dialogue du kit";
            QTest::addRow("%s : fait du premier coup", sorte) << propre << QStringList{"150"} << QStringLiteral("150");
            QTest::addRow("%s : refusé puis fait", sorte)
                << propre << QStringList{"abc", "1 500"} << QStringLiteral("1 500");
            QTest::addRow("%s : rien à dire puis fait", sorte)
                << propre << QStringList{"", "20"} << QStringLiteral("20");
            QTest::addRow("%s : refusé puis annulé", sorte) << propre << QStringList{"abc"} << QString();
        }
    }
    void valeurRendue()
    {
        QFETCH(bool, propre);
        QFETCH(QStringList, tapes);
        QFETCH(QString, rendu);
        QWidget fenetre;
        fenetre.resize(600, 400);
        fenetre.show();
        auto essais = std::make_shared<int>(0);
        QPointer<QDialog> d;
        QLineEdit *champ = nullptr;
        QPushButton *valider = nullptr;
        QPushButton *annuler = nullptr;
        std::function<QString()> erreur;
        std::optional<QCoro::Task<std::optional<QString>>> t;
        if (propre) {
            auto *dp = new DialoguePropre(&fenetre);
            d = dp;
            champ = dp->champ;
            valider = dp->valider;
            annuler = dp->annuler;
            erreur = [dp]() { return dp->erreur->text(); };
            t.emplace(lireMontant(dp->tenue, champ, essais));
        } else {
            auto *ds = new ui::DialogueSaisie(&fenetre, QStringLiteral("Montant"), QString(), QStringLiteral("OK"));
            d = ds;
            champ = ds->ajouterChamp(QStringLiteral("Montant"));
            valider = ds->boutonAction();
            annuler = ds->boutonAnnuler();
            erreur = [ds]() { return ds->erreur()->text(); };
            t.emplace(lireMontant(ds, champ, essais));
        }
        QTRY_VERIFY(d->isVisible());
        for (int i = 0; i < tapes.size(); ++i) {
            champ->setText(tapes[i]);
            valider->click();
            if (i == tapes.size() - 1 && !rendu.isNull())
                break;
            QTRY_COMPARE(*essais, i + 1);
            QTRY_VERIFY(valider->isEnabled() && annuler->isEnabled());
            QCOMPARE(erreur(), tapes[i] == u"abc" ? QStringLiteral("Indique un montant en chiffres.") : QString());
            QVERIFY(d->isVisible());
            QCOMPARE(champ->text(), tapes[i]);
        }
        if (rendu.isNull())
            annuler->click();
        const std::optional<QString> r = attendre(std::move(*t));
        QCOMPARE(r.has_value(), !rendu.isNull());
        if (r)
            QCOMPARE(*r, rendu);
        QCOMPARE(*essais, int(tapes.size()));
        QTRY_VERIFY(!d);
    }

    // A check added to a dialog runs after the one set before, never in
    // its place: the first refusal is said, and the action goes through
    // only when both take the text.
    void verificationsAjoutees_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("refus"); // empty: accepted
        QTest::newRow("refusé par la lecture du champ") << "abc"
                                                        << "Indique un montant en chiffres.";
        QTest::newRow("lu, refusé par la règle de la page") << "0"
                                                            << "Indique un montant supérieur à zéro.";
        QTest::newRow("pris par les deux") << "5"
                                           << "";
    }
    void verificationsAjoutees()
    {
        QFETCH(QString, tape);
        QFETCH(QString, refus);
        QWidget fenetre;
        fenetre.show();
        auto *d = new ui::DialogueSaisie(&fenetre, QStringLiteral("Montant"), QString(), QStringLiteral("OK"));
        QLineEdit *champ = d->ajouterChamp(QStringLiteral("Montant"));
        d->definirVerification([champ]() -> std::optional<QString> {
            bool ok = false;
            champ->text().toInt(&ok);
            return ok ? std::nullopt : std::optional<QString>(QStringLiteral("Indique un montant en chiffres."));
        });
        d->definirVerification([champ]() -> std::optional<QString> {
            if (champ->text() == u"0")
                return QStringLiteral("Indique un montant supérieur à zéro.");
            return std::nullopt;
        });
        auto fini = std::make_shared<bool>(false);
        QCoro::Task<int> t = ouvrir(d, fini);
        champ->setText(tape);
        d->boutonAction()->click();
        if (refus.isEmpty()) {
            QCOMPARE(attendre(std::move(t)), int(QDialog::Accepted));
            return;
        }
        QVERIFY(d->isVisible());
        QCOMPARE(d->erreur()->text(), refus);
        QCOMPARE(champ->text(), tape);
        d->reject();
        QCOMPARE(attendre(std::move(t)), int(QDialog::Rejected));
    }

    void refusSansSaut()
    {
        ui::DialogueSaisie d(nullptr, QStringLiteral("Montant"), QString(), QStringLiteral("Valider"));
        QLineEdit *avant = d.ajouterChamp(QStringLiteral("Montant"));
        d.definirVerification([]() -> std::optional<QString> { return QStringLiteral("Fonds insuffisant."); });
        QLineEdit *apres = d.ajouterChamp(QStringLiteral("Note"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(d.erreur() && d.erreur()->text().isEmpty());
        QVERIFY(d.erreur()->mapTo(&d, QPoint()).y() > apres->mapTo(&d, QPoint()).y());
        const int hauteur = d.height();
        const QPoint bouton = d.boutonAction()->mapTo(&d, QPoint());
        avant->setText(QStringLiteral("500"));
        d.boutonAction()->click();
        QCoreApplication::processEvents();
        QVERIFY(d.isVisible());
        QCOMPARE(d.erreur()->text(), QStringLiteral("Fonds insuffisant."));
        QCOMPARE(d.height(), hauteur);
        QCOMPARE(d.boutonAction()->mapTo(&d, QPoint()), bouton);
        QCOMPARE(avant->text(), QStringLiteral("500"));
    }

    // The buttons are text buttons in the action colour, on the dialog's
    // own background (not Fusion's grey buttons); a destructive action is in
    // the losses colour, its cancel button is not.
    void danger()
    {
        ui::DialogueSaisie d(nullptr, QStringLiteral("Supprimer ?"), QString(), QStringLiteral("Supprimer"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QImage action = d.boutonAction()->grab().toImage();
        QVERIFY(pixelsProches(action, theme::em()) > 0);
        QVERIFY(pixelsProches(action, theme::bord()) == 0);
        d.definirDanger(true);
        QVERIFY(pixelsProches(d.boutonAction()->grab().toImage(), theme::bord()) > 0);
        QVERIFY(pixelsProches(d.boutonAnnuler()->grab().toImage(), theme::bord()) == 0);
    }

    // Enter in a destructive dialog keeps what is there: the cancel button
    // is the default one, and has the keyboard when there is no field.
    void dangerEntreeAnnule()
    {
        QWidget parent;
        parent.show();
        auto *d = new ui::DialogueSaisie(
            &parent, QStringLiteral("Abandonner ?"), QStringLiteral("Tout sera perdu."), QStringLiteral("Abandonner"));
        d->definirDanger(true);
        auto fini = std::make_shared<bool>(false);
        QCoro::Task<int> t = ouvrir(d, fini);
        QTRY_VERIFY(d->boutonAnnuler()->hasFocus());
        QVERIFY(d->boutonAnnuler()->isDefault() && !d->boutonAction()->isDefault());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(attendre(std::move(t)), int(QDialog::Rejected));
    }

    // A label stays above each field once it is filled, also when the
    // placeholder shows an example.
    void etiquettes()
    {
        ui::DialogueSaisie d(nullptr, QStringLiteral("Rejoindre"), QString(), QStringLiteral("Rejoindre"));
        QLineEdit *code = d.ajouterChamp(QStringLiteral("Code d'invitation"));
        code->setPlaceholderText(QStringLiteral("XXXXX-XXXXX"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        code->setText(QStringLiteral("ABCDE-FGH23"));
        QLabel *etiquette = nullptr;
        for (QLabel *l : d.findChildren<QLabel *>())
            if (l->buddy() == code)
                etiquette = l;
        QVERIFY(etiquette);
        QCOMPARE(etiquette->text(), QStringLiteral("Code d'invitation"));
        QVERIFY(etiquette->isVisible());
        QVERIFY(etiquette->geometry().bottom() <= code->geometry().top());
        code->hide(); // a hidden field takes its label along
        QVERIFY(!etiquette->isVisible());
    }

    void voile()
    {
        QWidget fenetre;
        fenetre.resize(500, 400);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        auto *d = new ui::DialogueSaisie(&fenetre, QStringLiteral("Titre"), QString(), QStringLiteral("Ouvrir"));
        auto fini = std::make_shared<bool>(false);
        QCoro::Task<int> t = ouvrir(d, fini);
        auto *v = fenetre.findChild<ui::Voile *>();
        QVERIFY(v && v->isVisible());
        QCOMPARE(v->geometry(), fenetre.rect());
        const QColor avant = theme::couleurFond();
        QVERIFY(fenetre.grab().toImage().pixelColor(5, 5).lightness() < avant.lightness());
        d->reject();
        attendre(std::move(t));
        QVERIFY(!fenetre.findChild<ui::Voile *>());
    }

    void majuscules()
    {
        QLineEdit champ;
        ui::majusculesEnSaisie(&champ);
        champ.show();
        QTest::keyClicks(&champ, QStringLiteral("abcde-fgh23"));
        QCOMPARE(champ.text(), QStringLiteral("ABCDE-FGH23"));
    }

    // The eye is the font's glyph, and shows both fields' contents.
    void oeil()
    {
        QWidget parent;
        QLineEdit *a = ui::champSaisie(QStringLiteral("Nouveau"), &parent, true);
        QLineEdit *b = ui::champSaisie(QStringLiteral("Répète"), &parent, true);
        QToolButton *oeil = ui::boutonOeil({a, b}, &parent);
        QVERIFY(!oeil->icon().isNull());
        QVERIFY(oeil->text().isEmpty());
        QCOMPARE(oeil->toolTip(), QStringLiteral("Afficher"));
        oeil->click();
        QCOMPARE(a->echoMode(), QLineEdit::Normal);
        QCOMPARE(b->echoMode(), QLineEdit::Normal);
        QCOMPARE(oeil->toolTip(), QStringLiteral("Masquer"));
        oeil->click();
        QCOMPARE(a->echoMode(), QLineEdit::Password);
    }

    void focusSurLePremierChamp()
    {
        QWidget parent;
        parent.show();
        auto *d =
            new ui::DialogueSaisie(&parent, QStringLiteral("Titre"), QStringLiteral("Texte"), QStringLiteral("Ouvrir"));
        QLineEdit *premier = d->ajouterChamp(QStringLiteral("Code"), true);
        QLineEdit *autre = d->ajouterChamp(QStringLiteral("Autre"));
        QCOMPARE(premier->echoMode(), QLineEdit::Password);
        QCOMPARE(premier->accessibleName(), QStringLiteral("Code"));
        auto fini = std::make_shared<bool>(false);
        QCoro::Task<int> t = ouvrir(d, fini);
        QTRY_COMPARE(d->focusWidget(), premier);
        // Hidden and shown again (under the PIN lock), it keeps its focus.
        autre->setFocus();
        d->hide();
        d->show();
        QCOMPARE(d->focusWidget(), autre);
        d->reject();
        QCOMPARE(attendre(std::move(t)), int(QDialog::Rejected));
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_MAIN(TestDialogueSaisie)
#include "tst_dialogue_saisie.moc"
