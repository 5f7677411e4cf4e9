// The donor portal as values: the rubrics first chosen, the state shown
// before and after a load, the access buttons, the access days, the shares
// shown and the checks of a new share.
#include "base/horloge.h"
#include "core/horsligne.h"
#include "donors/portail_bailleur.h"
#include "support/environnement.h"

#include <QTimeZone>
#include <QtTest>

using namespace portail_bailleur;

// The tests work on plain JSON values and compare what the portal functions return, so no server
// answer is needed: lists and error texts are written by hand in each test.
class TestPortailBailleur : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementTest> m_env;

private slots:
    // A new environment is built before each test or data row, and cleanup destroys it before the
    // next is made, so two never exist at once and nothing is carried from one row to another.
    void init() { m_env = std::make_unique<EnvironnementTest>(); }
    void cleanup() { m_env.reset(); }

    void etatsEtRubriques()
    {
        // No vues key means the ten default rubrics, whereas an empty list is a choice and stays
        // empty. Duplicates are dropped and the first position kept.
        QCOMPARE(vuesDepart(Json::object()).size(), 10);
        QCOMPARE(vuesDepart(Json{{"vues", Json::array({"par", "fonds", "par"})}}), (QStringList{"par", "fonds"}));
        QCOMPARE(vuesDepart(Json{{"vues", Json::array()}}), QStringList{});
        // Before a load: from the donor row.
        QCOMPARE(etat(Json{{"equipe_id", "e1"}}, std::nullopt), QStringLiteral("invite"));
        QCOMPARE(etat(Json::object(), std::nullopt), QStringLiteral("aucune"));
        // A server list without this donor: not invited, even with a team row.
        const Json liste = Json::array({Json{{"bailleur_id", "autre"}, {"etat", "actif"}}});
        QCOMPARE(etat(Json{{"equipe_id", "e1"}}, ligneAcces(liste, QStringLiteral("b1"))), QStringLiteral("aucune"));
        // The state is a code, and etats() supplies the label shown for it.
        QCOMPARE(libelleOuCode(etats(), etat(Json::object(), ligneAcces(liste, QStringLiteral("autre")))),
            QStringLiteral("Accès actif"));
        // A code without a label is shown as it stands, so an unknown action does not leave a
        // blank.
        QCOMPARE(libelleOuCode(actions(), QStringLiteral("inconnue")), QStringLiteral("inconnue"));
    }

    void boutons_data()
    {
        QTest::addColumn<bool>("invite");
        QTest::addColumn<QString>("etat");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QString>("attendu"); // inviter|enregistrer suspendre reactiver revoquer
        QTest::addColumn<QString>("convention"); // its acces, or "clos"
        // The four digits follow the order given for the attendu column. Before any invitation
        // there is nothing to save, suspend, reactivate or revoke, so just the button creating the
        // link appears.
        QTest::newRow("jamais invité") << false << "aucune" << false << "Créer le lien et le code|0000"
                                       << "tableau";
        // Suspending and reactivating exclude each other: 1101 for an active access, 1011 for a
        // suspended one.
        QTest::newRow("actif") << true << "actif" << false << "Nouveau lien et code|1101"
                               << "tableau";
        QTest::newRow("suspendu") << true << "suspendu" << false << "Nouveau lien et code|1011"
                                  << "lecture";
        QTest::newRow("révoqué") << true << "revoque" << false << "Nouveau lien et code|1000"
                                 << "tableau";
        // The absent flag switches off the four actions even though the donor was invited; the
        // invitation button keeps its text.
        QTest::newRow("serveur sans portail") << true << "invite" << true << "Nouveau lien et code|0000"
                                              << "tableau";
        // An access still held is ended whatever the convention says now:
        // no invitation, no rubrics, no reactivation.
        QTest::newRow("actif sans accès") << true << "actif" << false << "|0101"
                                          << "aucun";
        QTest::newRow("actif, convention close") << true << "actif" << false << "|0101"
                                                 << "clos";
        QTest::newRow("suspendu, convention close") << true << "suspendu" << false << "|0001"
                                                    << "clos";
        QTest::newRow("révoqué sans accès") << true << "revoque" << false << "|0000"
                                            << "aucun";
    }
    // Turns the four booleans into digits, so one comparison covers the button text and the
    // actions together.
    void boutons()
    {
        QFETCH(bool, invite);
        QFETCH(QString, etat);
        QFETCH(bool, absent);
        QFETCH(QString, attendu);
        QFETCH(QString, convention);
        // A closed convention keeps the level "lecture" here, which proves that the status alone
        // is enough to withdraw the invitation and the saving of rubrics.
        Json bailleur = convention == u"clos" ? Json{{"acces", "lecture"}, {"statut", "clos"}}
                                              : Json{{"acces", u8(convention)}, {"statut", "actif"}};
        if (invite)
            bailleur["equipe_id"] = "e1";
        // The namespace must be written out: inside this slot the plain name boutons would find
        // the test method itself, which hides the function.
        const Boutons b = portail_bailleur::boutons(bailleur, etat, absent);
        const QString obtenu = b.inviter + u'|' + QString::number(b.enregistrer) + QString::number(b.suspendre)
            + QString::number(b.reactiver) + QString::number(b.revoquer);
        QCOMPARE(obtenu, attendu);
    }

    // The owner's card: the whole access while the convention gives one;
    // once it gives none or is closed, the means to end an access the donor
    // still holds; nothing for another role.
    void carte_data()
    {
        QTest::addColumn<bool>("proprietaire");
        QTest::addColumn<QString>("acces");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<bool>("invite");
        QTest::addColumn<int>("attendu");
        // The column holds int, so the enum values are converted here and the result again at the
        // comparison.
        const int aucune = int(GenreCarte::Aucune), complete = int(GenreCarte::Complete),
                  sans = int(GenreCarte::SansAcces), fin = int(GenreCarte::FinSeulement);
        QTest::newRow("tableau") << true << "tableau"
                                 << "actif" << true << complete;
        QTest::newRow("lecture, pas encore invité") << true << "lecture"
                                                    << "actif" << false << complete;
        // The role comes first: someone other than the owner gets no card, even with an open
        // convention and an invited donor.
        QTest::newRow("trésorier") << false << "tableau"
                                   << "actif" << true << aucune;
        QTest::newRow("aucun accès, jamais invité") << true << "aucun"
                                                    << "actif" << false << sans;
        QTest::newRow("sans niveau, jamais invité") << true << ""
                                                    << "actif" << false << sans;
        // Differs from the row above by the invitation alone. A donor who already has a team row
        // may still hold an access, so the card stays to end it.
        QTest::newRow("aucun accès, invité avant") << true << "aucun"
                                                   << "actif" << true << fin;
        QTest::newRow("close, invité avant") << true << "lecture"
                                             << "clos" << true << fin;
        // A closed convention without an earlier invitation shows nothing at all, unlike an open
        // one without access, which gives SansAcces.
        QTest::newRow("close, jamais invité") << true << "tableau"
                                              << "clos" << false << aucune;
    }
    void carte()
    {
        QFETCH(bool, proprietaire);
        QFETCH(QString, acces);
        QFETCH(QString, statut);
        QFETCH(bool, invite);
        QFETCH(int, attendu);
        // An empty level becomes a JSON null and not an empty string, so the row without a level
        // tests a missing value.
        Json b{{"statut", u8(statut)}, {"acces", acces.isEmpty() ? Json() : Json(u8(acces))}};
        if (invite)
            b["equipe_id"] = "e1";
        QCOMPARE(int(portail_bailleur::genreCarte(b, proprietaire)), attendu);
    }

    void jours_data()
    {
        QTest::addColumn<int>("decalage"); // days from today; 999: no end
        QTest::addColumn<int>("jours"); // -1: none
        // The last day is included: an end today leaves 1 day, an end ten days ahead leaves 11. An
        // end already past gives no number, the same as no end at all.
        QTest::newRow("aujourd'hui") << 0 << 1;
        QTest::newRow("dans dix jours") << 10 << 11;
        QTest::newRow("hier") << -1 << -1;
        QTest::newRow("sans fin") << 999 << -1;
    }
    void jours()
    {
        QFETCH(int, decalage);
        QFETCH(int, jours);
        // Across the spring change of hour: calendar days all the same.
        const QDate auj(2026, 3, 24);
        // 999 is a marker and must not be used as a real offset in a new row, since it is turned
        // into nullopt here.
        const std::optional<QDate> fin = decalage == 999 ? std::nullopt : std::optional<QDate>(auj.addDays(decalage));
        QCOMPARE(portail_bailleur::joursAcces(fin, auj).value_or(-1), jours);
        // A past end opens the picker on today.
        QVERIFY(dateInitialeFin(fin, auj) >= auj);
    }

    void partages_data()
    {
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("lien");
        QTest::addColumn<QString>("refus");
        QTest::newRow("deux lettres") << "AB"
                                      << ""
                                      << "Donne un titre (au moins 3 caractères).";
        // Three letters once the spaces are removed, exactly the minimum, and an empty link is
        // accepted.
        QTest::newRow("trois lettres") << " ABC "
                                       << ""
                                       << "";
        // The scheme is recognised in capitals and after a leading space; plain http in the next
        // row is refused.
        QTest::newRow("https en capitales") << "Rapport T1"
                                            << " HTTPS://exemple.org/r.pdf"
                                            << "";
        QTest::newRow("http") << "Rapport T1"
                              << "http://exemple.org/r.pdf"
                              << "Le lien doit commencer par https://";
    }
    void partages()
    {
        QFETCH(QString, titre);
        QFETCH(QString, lien);
        QFETCH(QString, refus);
        QCOMPARE(refusPartage(titre, lien).value_or(QString()), refus);
        // A refused entry stops here, so lignePartage is tried only on input that passed the
        // checks.
        if (!refus.isEmpty())
            return;
        const Json r = lignePartage(QStringLiteral("o1"), QStringLiteral("b1"), QStringLiteral("projets"), titre,
            QString(), QString(), lien, false);
        QCOMPARE(json::texte(r, "titre"), titre.trimmed());
        QCOMPARE(json::texte(r, "lien"), lien.trimmed()); // as typed
        // The period was given empty, and an empty field is left out of the row instead of being
        // stored as an empty text.
        QVERIFY(!r.contains("periode"));
    }

    void partagesVus()
    {
        // The last argument shares with all donors: although "b1" is passed, the row must carry no
        // bailleur_id, since that absence is what marks a common share.
        const Json tous = lignePartage(QStringLiteral("o1"), QStringLiteral("b1"), QStringLiteral("resultats"),
            QStringLiteral("Bilan"), QStringLiteral("2026"), QString(), QString(), true);
        QVERIFY(!tous.contains("bailleur_id"));
        QCOMPARE(sousTitrePartage(tous), QStringLiteral("Résultats des activités · 2026 · tous les bailleurs"));
        Json a = tous, retire = tous, autre = tous, mien = tous;
        autre["bailleur_id"] = "b2";
        mien["bailleur_id"] = "b1";
        retire["retire_le"] = "2026-03-01T10:00:00Z";
        // For b1, two of the four rows remain: the common one and its own. The withdrawn row goes
        // although it is common, and the row of b2 goes because it names another donor.
        const Json l = partagesVisibles(Json::array({a, retire, autre, mien}), QStringLiteral("b1"));
        QCOMPARE(l.size(), size_t(2));
        // Second in the list, so the given order is kept; a share that names its donor loses the
        // "tous les bailleurs" ending.
        QCOMPARE(sousTitrePartage(l[1]), QStringLiteral("Résultats des activités · 2026"));
    }

    void erreursEtDates()
    {
        // The error counts as a missing procedure when it has both the code PGRST202 and the name
        // asked for. The next two checks remove one of them at a time: a refused permission, then
        // the code with another function.
        QVERIFY(
            horsligne::procedureAbsente(QStringLiteral("PGRST202 Could not find the function public.acces_bailleurs"),
                QStringLiteral("acces_bailleurs")));
        QVERIFY(!horsligne::procedureAbsente(
            QStringLiteral("permission denied for acces_bailleurs"), QStringLiteral("acces_bailleurs")));
        QVERIFY(!horsligne::procedureAbsente(
            QStringLiteral("PGRST202 inviter_bailleur"), QStringLiteral("acces_bailleurs")));
        // Text that is no date gives an empty string, so nothing misleading is displayed.
        QCOMPARE(_dateHeure(QStringLiteral("pas une date")), QString());
        const QDateTime m(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC);
        // The expected text is computed from the local time of the machine, so the test passes in
        // whatever time zone it runs. The minutes, 07, also check the leading zero.
        const QDateTime l = m.toLocalTime();
        QCOMPARE(_dateHeure(m.toString(Qt::ISODate)),
            l.date().toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" à ")
                + l.time().toString(QStringLiteral("HH:mm")));
    }
};

// Supplies main and runs the slots. The .moc include has to follow because a class with Q_OBJECT
// is defined in this .cpp and not in a header.
QTEST_MAIN(TestPortailBailleur)
#include "tst_portail_bailleur.moc"
