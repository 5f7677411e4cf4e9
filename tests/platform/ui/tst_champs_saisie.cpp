// The application's input rules: a drop-down, a spin box or a date field
// turns with the mouse wheel only when it has the focus, every calendar and
// date field is French, and a date field reads a typed date day first.
#include "platform/preferences_app.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/style.h"
#include "support/environnement.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QToolTip>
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

    // What is typed into a date field, then Tab, Enter, leaving or Escape.
    void saisie_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<QDate>("attendu");
        QTest::addColumn<QString>("affiche");
        QTest::addColumn<QString>("raison"); // said under the field; empty: nothing refused
        const QDate avant(2026, 5, 16);
        const QString rien;
        QTest::newRow("huit chiffres puis Tab") << "05092026"
                                                << "tab" << QDate(2026, 9, 5) << "05/09/2026" << rien;
        QTest::newRow("avec barres puis Entrée") << "5/9/2026"
                                                 << "entree" << QDate(2026, 9, 5) << "05/09/2026" << rien;
        QTest::newRow("six chiffres puis sortie") << "120127"
                                                  << "sortie" << QDate(2027, 1, 12) << "12/01/2027" << rien;
        QTest::newRow("pas une date : la précédente") << "31022026"
                                                      << "tab" << avant << "16/05/2026"
                                                      << "Le 31/02/2026 n'existe pas : février 2026 n'a que 28 jours.";
        QTest::newRow("31/02 avec barres") << "31/02/2026"
                                           << "entree" << avant << "16/05/2026"
                                           << "Le 31/02/2026 n'existe pas : février 2026 n'a que 28 jours.";
        QTest::newRow("incomplète : la précédente")
            << "0509"
            << "entree" << avant << "16/05/2026"
            << "Date illisible : écris le jour, le mois et l'année (par exemple 05/09/2026).";
        QTest::newRow("Échap : la précédente") << "05092026"
                                               << "echap" << avant << "16/05/2026" << rien;
        QTest::newRow("hors des bornes : la précédente") << "05092101"
                                                         << "tab" << avant << "16/05/2026"
                                                         << "Date trop tardive : au plus tard le 01/01/2100.";
    }
    void saisie()
    {
        QFETCH(QString, tape);
        QFETCH(QString, fin);
        QFETCH(QDate, attendu);
        QFETCH(QString, affiche);
        QFETCH(QString, raison);
        QWidget fenetre;
        auto *v = new QVBoxLayout(&fenetre);
        auto *d = new ui::ChampDate(&fenetre);
        d->setMaximumDate(QDate(2100, 1, 1));
        d->setDate(QDate(2026, 5, 16));
        auto *apres = new QLineEdit(&fenetre);
        v->addWidget(d);
        v->addWidget(apres);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        fenetre.activateWindow();
        d->setFocus();
        QTRY_VERIFY(d->hasFocus());
        QTest::keyClicks(d, tape);
        if (fin == u"tab")
            QTest::keyClick(d, Qt::Key_Tab);
        else if (fin == u"entree")
            QTest::keyClick(d, Qt::Key_Return);
        else if (fin == u"echap")
            QTest::keyClick(d, Qt::Key_Escape);
        else
            apres->setFocus();
        QCOMPARE(d->date(), attendu);
        QCOMPARE(d->findChild<QLineEdit *>()->text(), affiche);
        QCOMPARE(d->raisonRefus(), raison);
        if (!raison.isEmpty())
            QTRY_COMPARE(QToolTip::text(), raison);
        if (fin == u"tab" || fin == u"sortie")
            QTRY_VERIFY(apres->hasFocus());
    }

private:
    std::unique_ptr<EnvironnementTest> m_env;
};

QTEST_MAIN(TestChampsSaisie)
#include "tst_champs_saisie.moc"
