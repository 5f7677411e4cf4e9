// The calendar dialog every date is chosen in: a day typed into its field is
// read as in every date field; a text that is no day of the range stays as
// typed, framed red, with why under it, however the person goes on (Enter,
// Tab then "Choisir", a click on "Choisir", Enter on the calendar, a
// program's click, digits typed over the calendar), and nothing is chosen;
// a day typed, clicked or reached in the calendar is the one chosen.
#include "platform/preferences_app.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/dialogues.h"
#include "support/pages.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QDate kPremierJour(2015, 1, 1);
const QDate kDernierJour(2026, 6, 30);
const QDate kJourOuvert(2026, 5, 16);

// The dialog opened over a window of its own on 16 May 2026, between
// 1 January 2015 and 30 June 2026, and what it answered once closed.
struct DialogueOuvert
{
    QWidget fenetre;
    std::shared_ptr<std::optional<std::optional<QDate>>> reponse =
        std::make_shared<std::optional<std::optional<QDate>>>();
    std::optional<QCoro::Task<>> tache;
    QDialog *d = nullptr;
    ui::ChampDate *champ = nullptr;
    QCalendarWidget *cal = nullptr;
    QPushButton *choisir = nullptr;

    DialogueOuvert()
    {
        fenetre.resize(700, 600);
        fenetre.show();
        if (!QTest::qWaitForWindowExposed(&fenetre))
            qWarning("fenêtre de test jamais affichée");
        tache.emplace([](QWidget *parent, auto sortie) -> QCoro::Task<> {
            auto t =
                ui::choisirDate(parent, QStringLiteral("Date de la réunion"), kPremierJour, kDernierJour, kJourOuvert);
            *sortie = co_await std::move(t);
        }(&fenetre, reponse));
        d = fenetre.findChild<QDialog *>(QStringLiteral("dialogueDate"));
        if (!d)
            return;
        champ = d->findChild<ui::ChampDate *>(QStringLiteral("saisieDate"));
        cal = d->findChild<QCalendarWidget *>(QStringLiteral("calendrier"));
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Choisir"))
                choisir = b;
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d))
            qWarning("dialogue jamais actif");
    }

    QAbstractItemView *vue() const { return cal->findChild<QAbstractItemView *>(); }
    QLabel *raison() const { return d->findChild<QLabel *>(QStringLiteral("raisonDate")); }

    // The cell of that day number in the month shown (each of 16 and 20
    // appears once among the days of the grid; the first column holds the
    // week numbers).
    QPoint cellule(int jour) const
    {
        QAbstractItemView *v = vue();
        const QAbstractItemModel *m = v->model();
        for (int r = 1; r < m->rowCount(); ++r)
            for (int c = cal->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1; c < m->columnCount();
                 ++c)
                if (const QModelIndex i = m->index(r, c); m->data(i, Qt::DisplayRole).toInt() == jour)
                    return v->visualRect(i).center();
        return {};
    }
};

} // namespace

class TestDialogueDate : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    // What is no day of the range × every way of going on: the dialog stays
    // open with the text as typed, red, why under it, "Choisir" off, the
    // calendar on the day it showed; cancelled, it answers no day.
    void refus_data()
    {
        QTest::addColumn<QString>("tape");
        QTest::addColumn<QString>("geste");
        QTest::addColumn<QString>("raison");
        const QList<std::pair<QString, QString>> textes = {
            {QStringLiteral("31/02/2026"),
                QStringLiteral("Le 31/02/2026 n'existe pas : février 2026 n'a que 28 jours.")},
            {QStringLiteral("99/99/9999"), QStringLiteral("Le mois 99 n'existe pas : écris un mois de 1 à 12.")},
            {QStringLiteral("abc"),
                QStringLiteral("Date illisible : écris le jour, le mois et l'année (par exemple 05/09/2026).")},
            {QStringLiteral("05/09/2026"), QStringLiteral("Date trop tardive : au plus tard le 30/06/2026.")},
            {QStringLiteral("31/12/2014"), QStringLiteral("Date trop ancienne : au plus tôt le 01/01/2015.")},
        };
        for (const auto &[tape, raison] : textes)
            for (const char *geste : {"Entrée", "Tab puis Choisir", "clic sur Choisir", "Tab puis Entrée",
                     "clic du programme", "tapé sur le calendrier puis Entrée"})
                QTest::addRow("%s · %s", qPrintable(tape), geste) << tape << QString::fromUtf8(geste) << raison;
    }
    void refus()
    {
        QFETCH(QString, tape);
        QFETCH(QString, geste);
        QFETCH(QString, raison);
        DialogueOuvert o;
        QVERIFY(o.d && o.champ && o.cal && o.choisir);
        QTRY_VERIFY(o.champ->hasFocus());
        if (geste.startsWith(u"tapé sur le calendrier")) {
            o.vue()->setFocus();
            QTRY_VERIFY(o.vue()->hasFocus());
            QTest::keyClicks(o.vue(), tape);
            // Typed into the field, never into the calendar's own box.
            QVERIFY(o.champ->hasFocus());
            for (QLabel *l : o.cal->findChildren<QLabel *>())
                QVERIFY2(!l->isVisible() || !l->text().contains(u'<'), qPrintable(l->text()));
        } else {
            QTest::keyClicks(o.champ, tape);
        }
        if (geste == u"Entrée" || geste.endsWith(u"puis Entrée")) {
            if (geste.startsWith(u"Tab")) {
                QTest::keyClick(o.champ, Qt::Key_Tab);
                QTRY_VERIFY(o.vue()->hasFocus());
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else if (geste == u"Tab puis Choisir") {
            QTest::keyClick(o.champ, Qt::Key_Tab);
            QTRY_VERIFY(!o.champ->hasFocus());
            QTest::mouseClick(o.choisir, Qt::LeftButton);
        } else if (geste == u"clic sur Choisir") {
            QTest::mouseClick(o.choisir, Qt::LeftButton);
        } else {
            o.choisir->click();
        }
        QCoreApplication::processEvents();
        QVERIFY2(o.d->isVisible() && !o.reponse->has_value(), "un jour a été choisi");
        QCOMPARE(o.champ->findChild<QLineEdit *>()->text(), tape);
        QVERIFY(o.champ->property("erreur").toBool());
        QVERIFY(o.raison()->isVisible());
        QCOMPARE(o.raison()->text(), raison);
        QVERIFY(!o.choisir->isEnabled());
        QCOMPARE(o.cal->selectedDate(), kJourOuvert);
        if (tape == u"31/02/2026" && geste == u"Entrée")
            QVERIFY(pages::capturer(o.d, QStringLiteral("dialogue_date_refuse")));
        // Enter once more, on the field or the calendar, or "Choisir"
        // clicked again: still nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(o.d->isVisible() && !o.reponse->has_value());
        QTest::mouseClick(o.choisir, Qt::LeftButton);
        QVERIFY(o.d->isVisible() && !o.reponse->has_value());
        QCOMPARE(o.champ->findChild<QLineEdit *>()->text(), tape);
        for (QPushButton *b : o.d->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Annuler"))
                QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(o.reponse->has_value());
        QCOMPARE(o.reponse->value().value_or(QDate()), QDate());
    }

    // The day chosen is the one the person typed, clicked or moved to,
    // the refusal gone as soon as she does; Escape chooses none.
    void choix_data()
    {
        QTest::addColumn<QString>("geste");
        QTest::addColumn<QDate>("jour"); // invalid: none chosen
        QTest::newRow("tapée puis Entrée") << "tapee entree" << QDate(2025, 9, 5);
        QTest::newRow("tapée, Tab puis Choisir") << "tapee tab choisir" << QDate(2025, 9, 5);
        QTest::newRow("tapée sur le calendrier puis Entrée") << "calendrier entree" << QDate(2025, 9, 5);
        QTest::newRow("refusée puis un autre jour cliqué") << "refus clic 20" << QDate(2026, 5, 20);
        QTest::newRow("refusée puis le jour montré cliqué") << "refus clic 16" << QDate(2026, 5, 16);
        QTest::newRow("refusée puis double clic") << "refus double 20" << QDate(2026, 5, 20);
        QTest::newRow("refusée puis flèche dans le calendrier") << "refus fleche" << QDate(2026, 5, 17);
        QTest::newRow("refusée puis tapée à nouveau, Entrée") << "refus retape" << QDate(2025, 9, 5);
        QTest::newRow("refusée puis tapée à nouveau, Choisir cliqué") << "refus retape clic" << QDate(2025, 9, 5);
        QTest::newRow("Échap") << "echap" << QDate();
        QTest::newRow("rien touché, Choisir") << "choisir" << kJourOuvert;
    }
    void choix()
    {
        QFETCH(QString, geste);
        QFETCH(QDate, jour);
        DialogueOuvert o;
        QVERIFY(o.d && o.champ && o.cal && o.choisir);
        QTRY_VERIFY(o.champ->hasFocus());
        if (geste.startsWith(u"refus")) {
            QTest::keyClicks(o.champ, QStringLiteral("31/02/2026"));
            QTest::keyClick(o.champ, Qt::Key_Return);
            QVERIFY(o.raison()->isVisible());
        }
        if (geste.startsWith(u"tapee") || geste.startsWith(u"refus retape")) {
            QTest::keyClicks(o.champ, QStringLiteral("05092025"));
            // Typed again: not judged yet, "Choisir" offered again.
            QVERIFY(!o.raison()->isVisible());
            QVERIFY(o.choisir->isEnabled());
            if (geste.endsWith(u"clic")) {
                QTest::mouseClick(o.choisir, Qt::LeftButton);
            } else if (geste.contains(u"tab")) {
                QTest::keyClick(o.champ, Qt::Key_Tab);
                // The calendar shows the day typed before it is chosen.
                QTRY_COMPARE(o.cal->selectedDate(), jour);
                QTest::mouseClick(o.choisir, Qt::LeftButton);
            } else {
                QTest::keyClick(o.champ, Qt::Key_Return);
            }
        } else if (geste == u"calendrier entree") {
            o.vue()->setFocus();
            QTest::keyClicks(o.vue(), QStringLiteral("05/09/2025"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else if (geste.startsWith(u"refus clic") || geste.startsWith(u"refus double")) {
            const QPoint p = o.cellule(jour.day());
            QVERIFY(!p.isNull());
            QTest::mouseClick(o.vue()->viewport(), Qt::LeftButton, Qt::NoModifier, p);
            QCOMPARE(o.champ->findChild<QLineEdit *>()->text(), jour.toString(QStringLiteral("dd/MM/yyyy")));
            QVERIFY(!o.champ->property("erreur").toBool());
            QVERIFY(!o.raison()->isVisible());
            QVERIFY(o.choisir->isEnabled());
            if (geste.startsWith(u"refus double"))
                QTest::mouseDClick(o.vue()->viewport(), Qt::LeftButton, Qt::NoModifier, p);
            else
                QTest::mouseClick(o.choisir, Qt::LeftButton);
        } else if (geste == u"refus fleche") {
            o.vue()->setFocus();
            QTRY_VERIFY(o.vue()->hasFocus());
            QTest::keyClick(o.vue(), Qt::Key_Right);
            QCOMPARE(o.champ->findChild<QLineEdit *>()->text(), QStringLiteral("17/05/2026"));
            QVERIFY(!o.raison()->isVisible());
            QTest::keyClick(o.vue(), Qt::Key_Return);
        } else if (geste == u"echap") {
            QTest::keyClicks(o.champ, QStringLiteral("05092025"));
            QTest::keyClick(o.champ, Qt::Key_Escape);
            if (o.d->isVisible())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(o.choisir, Qt::LeftButton);
        }
        QTRY_VERIFY(o.reponse->has_value());
        QCOMPARE(o.reponse->value().value_or(QDate()), jour);
    }

    // No calendar of the program takes typed digits into its own entry box,
    // that of a date field's drop-down either; the dialog in the dark
    // palette, refusing a date.
    void calendriers()
    {
        ui::ChampDate champ;
        champ.show();
        QVERIFY(QTest::qWaitForWindowExposed(&champ));
        QVERIFY(champ.calendarWidget());
        champ.calendarWidget()->ensurePolished();
        QVERIFY(!champ.calendarWidget()->isDateEditEnabled());
        QCalendarWidget seul;
        seul.ensurePolished();
        QVERIFY(!seul.isDateEditEnabled());

        theme::pal = theme::palettes().value(QStringLiteral("sombre"));
        ui::appliquerStyle(theme::pal, 1.0);
        DialogueOuvert o;
        QVERIFY(o.d && o.champ);
        QVERIFY(!o.cal->isDateEditEnabled());
        QTest::keyClicks(o.champ, QStringLiteral("31/02/2026"));
        QTest::keyClick(o.champ, Qt::Key_Tab);
        QTRY_VERIFY(o.raison()->isVisible());
        QVERIFY(pages::capturer(o.d, QStringLiteral("dialogue_date_refuse_sombre")));
    }

private:
    std::unique_ptr<EnvironnementPages> m_env;
};

QTEST_MAIN(TestDialogueDate)
#include "tst_dialogue_date.moc"
