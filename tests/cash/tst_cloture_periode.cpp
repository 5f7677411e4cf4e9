// The closing of periods: the header and the history read from the clot
// rows, the operations not sent and their kinds, the first closable
// day, the day proposed, the reopening's motive and bounds, and what the
// page says once a closing or a reopening is answered.
#include "core/attente_appareil.h"
#include "core/operations.h"
#include "cash/cloture_periode.h"
#include "cash/reunion_periode.h"

#include <QtTest>

using namespace cloture_periode;

// Feeds hand-built Json rows and fixed dates to the period functions and compares the French
// sentences and dates they give back. Qt Test runs each private slot as a test, except that a slot
// ending in _data fills a table and its namesake then runs once per row. The class has no fields,
// so no test depends on another having run. Today is passed as an argument, 10 April 2025 wherever
// it matters, which keeps the expected days independent of the clock.
class TestCloturePeriode : public QObject
{
    Q_OBJECT
private slots:
    void enTeteEtHistorique()
    {
        // The later row moves the closing date backwards, from 31 March to 28 February, so taking
        // the highest jusqu_au would give the wrong header.
        Json clot = Json::array({Json{{"jusqu_au", "2025-03-31"}, {"action", "cloture"}, {"le", "2025-04-05T10:00:00Z"},
                                     {"motif", "Exercice"}, {"par", "u1"}},
            Json{{"jusqu_au", "2025-02-28"}, {"action", "reouverture"}, {"le", "2025-04-20T10:00:00Z"},
                {"motif", "Erreur"}, {"par", "u2"}}});
        const Json noms{{"u1", "Awa"}};
        Json bundle{{"clot", clot}};
        QCOMPARE(enTete(compta_ui::dateClotureLocale(bundle)), QStringLiteral("Clôturé jusqu'au 28/02/2025 inclus"));
        // The closing day itself is included: 28 February is refused and 1 March is the first day
        // open again.
        QVERIFY(compta_ui::refusPeriode(bundle, QDate(2025, 2, 28)));
        QVERIFY(!compta_ui::refusPeriode(bundle, QDate(2025, 3, 1)));
        // The history puts the newest row first, so the reopening of 20 April comes before the
        // closing of 5 April.
        QList<LigneHistorique> h = historique(clot, noms);
        QCOMPARE(h.size(), 2);
        QCOMPARE(h[0].titre, QStringLiteral("Réouverture : clôture ramenée au 28/02/2025"));
        QVERIFY(!h[0].cloture);
        // An unknown author leaves an empty name between its two separators; the line is still
        // built and the id u2 is not shown.
        QCOMPARE(h[0].sousTitre, QStringLiteral("20/04/2025 ·  · Erreur")); // author missing from noms
        QCOMPARE(h[1].titre, QStringLiteral("Clôture jusqu'au 31/03/2025"));
        QCOMPARE(h[1].sousTitre, QStringLiteral("05/04/2025 · Awa · Exercice"));

        // A reopening down to 1900-01-01 stands for nothing closed at all: the header and the
        // row's title must then show no date. This row also has no motive.
        clot.push_back(
            Json{{"jusqu_au", "1900-01-01"}, {"action", "reouverture"}, {"le", "2025-04-21T10:00:00Z"}, {"par", "u1"}});
        // The bundle holds its own copy of the rows, so the added one reaches the header only
        // through this assignment.
        bundle["clot"] = clot;
        QCOMPARE(enTete(compta_ui::dateClotureLocale(bundle)), QStringLiteral("Aucune période clôturée"));
        QCOMPARE(historique(clot, noms).first().titre, QStringLiteral("Réouverture complète"));
        // A row without jusqu_au still gets a title, with a dash in place of the date.
        QCOMPARE(historique(Json::array({Json{{"action", "cloture"}, {"le", "2025-01-01"}}}), noms).first().titre,
            QStringLiteral("Clôture jusqu'au —"));
    }

    // Rows another client wrote: a motive and an author's name of any
    // length are cut for the list (the motive kept whole for its detail);
    // a motive that fits stays whole, with no detail.
    void historiqueTextesLongs()
    {
        // 25 characters repeated 40000 times make a motive of a million characters, with line
        // breaks that the one-line subtitle must not keep.
        const QString motif = QStringLiteral("Décision de l'assemblée.\n").repeated(40000);
        // The newer row comes first here, unlike in enTeteEtHistorique, yet it must still be h[0]:
        // the order follows le and not the position in the array.
        const Json clot = Json::array({Json{{"jusqu_au", "2025-03-31"}, {"action", "cloture"},
                                           {"le", "2025-04-05T10:00:00Z"}, {"motif", u8(motif)}, {"par", "u1"}},
            Json{{"jusqu_au", "2025-02-28"}, {"action", "cloture"}, {"le", "2025-03-05T10:00:00Z"},
                {"motif", "Exercice"}, {"par", "u1"}}});
        const Json noms{{"u1", u8(QStringLiteral("Awa ").repeated(100000))}};
        const QList<LigneHistorique> h = historique(clot, noms);
        QVERIFY2(
            h[0].sousTitre.size() < 400 && h[0].sousTitre.endsWith(QStringLiteral("…")), qPrintable(h[0].sousTitre));
        // The first ellipsis ends the cut name, so name and motive are shortened separately and a
        // huge name cannot push the motive out. The line break between the two sentences has
        // become a space.
        QVERIFY(h[0].sousTitre.contains(QStringLiteral("… · Décision de l'assemblée. Décision")));
        QVERIFY(!h[0].sousTitre.contains(QLatin1Char('\n')));
        QCOMPARE(h[0].motif, motif);
        // The name is cut in this row too, but the short motive stays whole; motif is then empty,
        // which tells that there is no longer text to show.
        QVERIFY(h[1].sousTitre.endsWith(QStringLiteral("… · Exercice")));
        QVERIFY(h[1].motif.isEmpty());
    }

    void jours_data()
    {
        QTest::addColumn<QString>("cloture");
        QTest::addColumn<QString>("premier");
        QTest::addColumn<QString>("propose");
        QTest::addColumn<QString>("refus");
        // With no closing, the first closable day is 1 January 2015 and the day proposed is the
        // end of the month before today, 31 March.
        QTest::newRow("jamais") << ""
                                << "2015-01-01"
                                << "2025-03-31"
                                << "";
        // The end of March is already closed here, before the first closable day of 3 April, so
        // today is proposed instead.
        QTest::newRow("au 2 avril") << "2025-04-02"
                                    << "2025-04-03"
                                    << "2025-04-10"
                                    << "";
        // The first closable day, 11 April, falls after today: the proposal stays at today and the
        // refusal is what stops the closing.
        QTest::newRow("à aujourd'hui") << "2025-04-10"
                                       << "2025-04-11"
                                       << "2025-04-10"
                                       << "Tout est déjà clôturé jusqu'à aujourd'hui.";
    }
    void jours()
    {
        QFETCH(QString, cloture);
        const QDate auj(2025, 4, 10);
        const std::optional<QDate> c =
            cloture.isEmpty() ? std::nullopt : std::optional<QDate>(QDate::fromString(cloture, Qt::ISODate));
        const QDate p = premierJour(c);
        QTEST(p.toString(Qt::ISODate), "premier");
        QTEST(jourPropose(p, auj).toString(Qt::ISODate), "propose");
        // No operation is waiting, so only the dates can cause a refusal; an accepted closing
        // gives no value and compares as the empty text.
        QTEST(refusCloture({}, p, auj).value_or(QString()), "refus");
    }

    // Operations still waiting on the device refuse the closing, even when
    // everything is closed already, said with their count and kinds.
    void attente_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("sortes");
        QTest::newRow("deux réunions") << QStringList{QStringLiteral("reunion"), QStringLiteral("reunion")}
                                       << QStringLiteral("2 réunions");
        // The kinds follow the order of the known types, not of the queue: ecriture waits first
        // but is named second, its two entries counted together.
        QTest::newRow("dans l'ordre des types") << QStringList{QStringLiteral("ecriture"), QStringLiteral("mouvements"),
            QStringLiteral("ecriture")} << QStringLiteral("1 saisie de caisse ou d'annulation, 2 écritures comptables");
        // A type this program does not know is still counted, quoted by its code and placed after
        // the known ones, even when it waits first.
        QTest::newRow("type inconnu") << QStringList{QStringLiteral("futur"), QStringLiteral("membre"),
            QStringLiteral("futur")} << QStringLiteral("1 nouveau membre, 2 opérations « futur »");
    }
    void attente()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, sortes);
        // The leading number is the total of operations, 3 in the mixed rows, while each kind
        // carries its own count.
        const QString attendu = QString::number(types.size())
            + QStringLiteral(
                " opération(s) du téléphone ne sont pas encore envoyées. Connecte-toi et attends leur envoi avant de "
                "clôturer. En attente : ")
            + sortes + u'.';
        QCOMPARE(refusCloture(types, QDate(2015, 1, 1), QDate(2025, 4, 10)).value_or(QString()), attendu);
        // The first closable day is past today, which alone would give the "Tout est déjà clôturé"
        // refusal; the waiting operations must be reported ahead of it.
        QCOMPARE(refusCloture(types, QDate(2025, 4, 11), QDate(2025, 4, 10)).value_or(QString()), attendu);
    }

    // Every type of operation has its own name, one and several.
    void nomsDesTypes()
    {
        for (const operations::Type &t : operations::types()) {
            const QString code = QString::fromLatin1(t.code);
            // Guillemets appear only when a name falls back to the raw code, as with « futur », so
            // a type added without a name fails here, with its code as the message.
            QVERIFY2(!operations::nomType(code, 1).contains(u'«'), t.code);
            QVERIFY2(!operations::nomType(code, 2).contains(u'«'), t.code);
        }
    }

    void reouverture()
    {
        // Spaces around the motive do not count: eight characters typed here leave four, one short
        // of the five that the next line shows to be enough.
        QVERIFY(!motifValide(QStringLiteral("  abcd  ")));
        QVERIFY(motifValide(QStringLiteral(" abcde ")));
        // The argument is the first day to reopen, so the day before it is the last one kept
        // closed.
        QCOMPARE(*dernierJourGarde(QDate(2025, 3, 31)), QDate(2025, 3, 30));
        // Nothing can be closed before 1 January 2015, so reopening from that day keeps no day and
        // gives no value, the case the announcements call everything reopened.
        QVERIFY(!dernierJourGarde(QDate(2015, 1, 1)));
    }

    // The sentence follows the closing date the books show once
    // downloaded again, never the call alone: an answer that did not close
    // (or reopen) is not told as done.
    void annonces_data()
    {
        QTest::addColumn<bool>("reouverture");
        QTest::addColumn<QDate>("demandee"); // closed up to, or kept closed (null: everything reopened)
        QTest::addColumn<QDate>("affichee"); // shown after the reload (null: nothing closed)
        QTest::addColumn<QString>("annonce");
        const QDate nov(2026, 11, 30), oct(2026, 10, 31), dec(2026, 12, 31);
        QTest::newRow("clôture faite") << false << nov << nov << "Période clôturée jusqu'au 30/11/2026.";
        // A closing that reaches further than the one asked for counts as done, and the sentence
        // gives the date shown, not the one requested.
        QTest::newRow("clôture plus loin depuis")
            << false << oct << nov << "Les comptes sont clôturés jusqu'au 30/11/2026.";
        QTest::newRow("clôture absente, comptes ouverts")
            << false << nov << QDate()
            << "La clôture jusqu'au 30/11/2026 n'apparaît pas dans les comptes : aucune période n'est clôturée. "
               "Actualise, puis clôture à nouveau si besoin.";
        // An older closing still standing does not cover the day asked for, so the sentence names
        // both dates.
        QTest::newRow("clôture absente, clôture plus ancienne")
            << false << nov << oct
            << "La clôture jusqu'au 30/11/2026 n'apparaît pas dans les comptes : ils restent clôturés jusqu'au "
               "31/10/2026. Actualise, puis clôture à nouveau si besoin.";
        QTest::newRow("tout rouvert") << true << QDate() << QDate() << "Période rouverte.";
        QTest::newRow("rouvert en gardant octobre") << true << oct << oct << "Période rouverte.";
        QTest::newRow("réouverture absente")
            << true << QDate() << nov
            << "La réouverture n'apparaît pas dans les comptes : ils restent clôturés jusqu'au 30/11/2026. "
               "Actualise, puis rouvre à nouveau si besoin.";
        // Keeping October was asked for but December is still shown: a closing date later than the
        // day to keep means the reopening did not take effect.
        QTest::newRow("réouverture partielle absente")
            << true << oct << dec
            << "La réouverture n'apparaît pas dans les comptes : ils restent clôturés jusqu'au 31/12/2026. "
               "Actualise, puis rouvre à nouveau si besoin.";
    }
    void annonces()
    {
        QFETCH(bool, reouverture);
        QFETCH(QDate, demandee);
        QFETCH(QDate, affichee);
        QFETCH(QString, annonce);
        // The table holds plain QDate values, where an invalid one means no date; the functions
        // expect an empty optional for that.
        const auto date = [](const QDate &d) { return d.isValid() ? std::optional<QDate>(d) : std::nullopt; };
        // Only a reopening may be asked for without a date, so annonceCloture takes demandee as it
        // is and the closing rows must all give a valid one.
        QCOMPARE(
            reouverture ? annonceReouverture(date(demandee), date(affichee)) : annonceCloture(demandee, date(affichee)),
            annonce);
    }
};

// The guiless main needs no display. The moc file is included after it because the Q_OBJECT class
// is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestCloturePeriode)
#include "tst_cloture_periode.moc"
