// The application's input rules: a drop-down, a spin box or a date field
// turns with the mouse wheel only when it has the focus, every calendar and
// date field is French, and a date field reads a typed date day first.
#include "platform/preferences_app.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/style.h"
#include "support/environnement.h"
#include "support/pages.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A wheel turn of one notch down over the middle of w, as the system sends it.
bool tourner(QWidget *w)
{
    const QPointF centre(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(centre, w->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

QString valeur(QWidget *w)
{
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return QString::number(s->value());
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date().toString(Qt::ISODate);
    return {};
}

// A date field over 16 May 2026 with its refusal line, and a text field
// after it, shown in a window of their own with the date field focused.
struct FenetreDate
{
    QWidget fenetre;
    ui::ChampDate *d = new ui::ChampDate(&fenetre);
    QLineEdit *autre = nullptr;

    FenetreDate()
    {
        auto *v = new QVBoxLayout(&fenetre);
        d->setMaximumDate(QDate(2100, 1, 1));
        d->setDate(QDate(2026, 5, 16));
        v->addWidget(d->avecRaison());
        autre = new QLineEdit(&fenetre);
        v->addWidget(autre);
        fenetre.resize(400, 200);
        fenetre.show();
        if (QTest::qWaitForWindowExposed(&fenetre))
            fenetre.activateWindow();
    }
};

} // namespace

class TestChampsSaisie : public QObject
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

    void molette_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::newRow("liste déroulante") << "liste";
        QTest::newRow("compteur") << "compteur";
        QTest::newRow("date") << "date";
        QTest::newRow("champ de date") << "champDate";
    }
    void molette()
    {
        QFETCH(QString, genre);
        QWidget fenetre;
        auto *v = new QVBoxLayout(&fenetre);
        auto *autre = new QLineEdit(&fenetre);
        v->addWidget(autre);
        QWidget *w = nullptr;
        if (genre == u"liste") {
            auto *c = new QComboBox(&fenetre);
            c->addItems(
                {QStringLiteral("Chaque mois"), QStringLiteral("Chaque trimestre"), QStringLiteral("Chaque année")});
            w = c;
        } else if (genre == u"compteur") {
            auto *s = new QSpinBox(&fenetre);
            s->setRange(0, 10);
            s->setValue(5);
            w = s;
        } else {
            auto *d = genre == u"date" ? new QDateEdit(&fenetre) : new ui::ChampDate(&fenetre);
            d->setDate(QDate(2026, 5, 16));
            w = d;
        }
        v->addWidget(w);
        fenetre.resize(400, 200);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        fenetre.activateWindow();
        autre->setFocus();
        QTRY_VERIFY(autre->hasFocus());
        // Not under the keyboard: the wheel leaves it, and does not give it the focus.
        QVERIFY(w->focusPolicy() != Qt::WheelFocus);
        const QString avant = valeur(w);
        // Left unaccepted, the application hands it on to the page under it.
        QVERIFY(!tourner(w));
        QCOMPARE(valeur(w), avant);
        QVERIFY(!w->hasFocus());
        // With the focus, the wheel changes it as usual.
        w->setFocus();
        QTRY_VERIFY(w->hasFocus());
        tourner(w);
        QVERIFY(valeur(w) != avant);
    }

    void francais()
    {
        QWidget fenetre;
        auto *cal = new QCalendarWidget(&fenetre);
        auto *d = new QDateEdit(&fenetre);
        auto *v = new QVBoxLayout(&fenetre);
        v->addWidget(cal);
        v->addWidget(d);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        QCOMPARE(cal->locale().language(), QLocale::French);
        QCOMPARE(d->locale().language(), QLocale::French);
        QCOMPARE(ui::ChampDate().locale().language(), QLocale::French);
    }

    // What is typed into a date field, then Tab, Enter, a click elsewhere,
    // the focus given elsewhere, or Escape: a day taken, or the text kept as
    // typed with why under it.
    void saisie_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QDate>("jour"); // invalid: refused
        QTest::addColumn<QString>("affiche");
        QTest::addColumn<QString>("raison"); // said under the field; empty: nothing refused
        const QDate avant(2026, 5, 16);
        const QString rien;
        const QString fevrier = QStringLiteral("Le 31/02/2026 n'existe pas : février 2026 n'a que 28 jours.");
        QTest::newRow("huit chiffres puis Tab") << "05092026"
                                                << "tab" << QDate(2026, 9, 5) << "05/09/2026" << rien;
        QTest::newRow("avec barres puis Entrée") << "5/9/2026"
                                                 << "entree" << QDate(2026, 9, 5) << "05/09/2026" << rien;
        QTest::newRow("six chiffres puis sortie") << "120127"
                                                  << "sortie" << QDate(2027, 1, 12) << "12/01/2027" << rien;
        QTest::newRow("six chiffres puis clic ailleurs") << "120127"
                                                         << "clic" << QDate(2027, 1, 12) << "12/01/2027" << rien;
        for (const char *fin : {"tab", "entree", "clic", "sortie"})
            QTest::addRow("31/02 puis %s : gardé", fin) << "31/02/2026" << fin << QDate() << "31/02/2026" << fevrier;
        QTest::newRow("sans barres : gardé") << "31022026"
                                             << "tab" << QDate() << "31022026" << fevrier;
        QTest::newRow("incomplète : gardée")
            << "0509"
            << "entree" << QDate() << "0509"
            << "Date illisible : écris le jour, le mois et l'année (par exemple 05/09/2026).";
        // Letters are kept and refused too: the toolkit's own reading would
        // drop them and keep the day from before without a word.
        for (const char *fin : {"tab", "entree", "clic"})
            QTest::addRow("lettres puis %s : gardées", fin)
                << "abc" << fin << QDate() << "abc"
                << "Date illisible : écris le jour, le mois et l'année (par exemple 05/09/2026).";
        QTest::newRow("Échap : la précédente") << "05092026"
                                               << "echap" << avant << "16/05/2026" << rien;
        QTest::newRow("hors des bornes : gardée") << "05092101"
                                                  << "tab" << QDate() << "05092101"
                                                  << "Date trop tardive : au plus tard le 01/01/2100.";
    }
    void saisie()
    {
        QFETCH(QString, tape);
        QFETCH(QString, fin);
        QFETCH(QDate, jour);
        QFETCH(QString, affiche);
        QFETCH(QString, raison);
        FenetreDate f;
        ui::ChampDate *d = f.d;
        QLineEdit *apres = f.autre;
        d->setFocus();
        QTRY_VERIFY(d->hasFocus());
        QSignalSpy refus(d, &ui::ChampDate::refusChange);
        QTest::keyClicks(d, tape);
        if (fin == u"tab")
            QTest::keyClick(d, Qt::Key_Tab);
        else if (fin == u"entree")
            QTest::keyClick(d, Qt::Key_Return);
        else if (fin == u"echap")
            QTest::keyClick(d, Qt::Key_Escape);
        else if (fin == u"clic")
            QTest::mouseClick(apres, Qt::LeftButton);
        else
            apres->setFocus();
        if (fin != u"entree" && fin != u"echap")
            QTRY_VERIFY(apres->hasFocus());
        QCOMPARE(d->findChild<QLineEdit *>()->text(), affiche);
        QCOMPARE(d->jour().value_or(QDate()), jour);
        QCOMPARE(d->raisonRefus(), raison);
        QCOMPARE(refus.size(), raison.isEmpty() ? 0 : 1);
        auto *ligne = d->parentWidget()->findChild<QLabel *>(QStringLiteral("raisonDate"));
        QVERIFY(ligne);
        QCOMPARE(ligne->isVisible(), !raison.isEmpty());
        QCOMPARE(ligne->isVisible() ? ligne->text() : QString(), raison);
        QCOMPARE(d->property("erreur").toBool(), !raison.isEmpty());
        QCOMPARE(ui::ChampDate::refusDe({d}).value_or(QString()), raison);
        if (!raison.isEmpty())
            QVERIFY(pages::capturer(&f.fenetre, QStringLiteral("champ_date_refuse")));
    }

    // A click into the field (to type in it) leaves its day as it is: only
    // its arrow opens the calendar, and nothing steps the day.
    void clicDansLeChamp()
    {
        FenetreDate f;
        ui::ChampDate *d = f.d;
        f.autre->setFocus();
        QTRY_VERIFY(f.autre->hasFocus());
        // Beside the text (the field's padding) and on it.
        for (const QPoint point : {QPoint(3, d->height() / 2), d->rect().center()}) {
            QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, point);
            QTRY_VERIFY(d->hasFocus());
            QCOMPARE(d->date(), QDate(2026, 5, 16));
            QCOMPARE(d->findChild<QLineEdit *>()->text(), QStringLiteral("16/05/2026"));
        }
        // The arrow opens the calendar.
        QTest::mouseClick(d, Qt::LeftButton, Qt::NoModifier, QPoint(d->width() - 6, d->height() / 2));
        QTRY_VERIFY(d->calendarWidget()->isVisible());
        QCOMPARE(d->date(), QDate(2026, 5, 16));
        d->calendarWidget()->window()->close();
    }

    // A refused text stays through whatever redraws the field, is mended
    // where it stands, and gives way to a day typed again, to Escape or to
    // the arrows; a form read while a date is being typed reads it first.
    void refusTenu()
    {
        FenetreDate f;
        ui::ChampDate *d = f.d;
        QLineEdit *apres = f.autre;
        d->setFocus();
        QTRY_VERIFY(d->hasFocus());
        auto *texte = d->findChild<QLineEdit *>();
        // Read by the form before the field is left: refused all the same.
        QTest::keyClicks(d, QStringLiteral("31/02/2026"));
        QVERIFY(!d->jour());
        QCOMPARE(texte->text(), QStringLiteral("31/02/2026"));
        QTest::keyClick(d, Qt::Key_Tab);
        QTRY_VERIFY(apres->hasFocus());
        // Hidden and shown again, restyled, given a new range.
        d->hide();
        d->show();
        ui::appliquerPreferences();
        d->setMaximumDate(QDate(2100, 1, 1));
        QCOMPARE(texte->text(), QStringLiteral("31/02/2026"));
        QVERIFY(!d->jour());
        // Mended: the end of the text erased, the month typed again.
        d->setFocus();
        QTRY_VERIFY(d->hasFocus());
        QTest::keyClick(d, Qt::Key_End);
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(d, Qt::Key_Backspace);
        QCOMPARE(texte->text(), QStringLiteral("31"));
        // Being mended, it is not judged yet: the refusal is withdrawn.
        QVERIFY(!d->refus());
        QVERIFY(!d->property("erreur").toBool());
        QTest::keyClicks(d, QStringLiteral("/01/2026"));
        QTest::keyClick(d, Qt::Key_Return);
        QCOMPARE(d->jour(), std::optional<QDate>(QDate(2026, 1, 31)));
        QCOMPARE(texte->text(), QStringLiteral("31/01/2026"));
        // Escape over a refused text: the last day taken.
        d->saisir(QStringLiteral("30/02/2026"));
        QVERIFY(!d->jour());
        QTest::keyClick(d, Qt::Key_Escape);
        QCOMPARE(d->jour(), std::optional<QDate>(QDate(2026, 1, 31)));
        QCOMPARE(texte->text(), QStringLiteral("31/01/2026"));
        // The arrows step from the last day taken, the refusal gone.
        d->saisir(QStringLiteral("30/02/2026"));
        QTest::keyClick(d, Qt::Key_Up);
        QVERIFY(d->jour().has_value());
        QVERIFY(d->raisonRefus().isEmpty());
        QCOMPARE(texte->text(), d->date().toString(QStringLiteral("dd/MM/yyyy")));
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_MAIN(TestChampsSaisie)
#include "tst_champs_saisie.moc"
