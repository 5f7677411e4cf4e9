// Testers' notices and the maker's console without widgets: the notice's
// check and row, a stored notice's lines, the statistics lines, the site's
// lines and copied contact, the follow-up, and the published version's
// form, check and row.

#include "base/erreurs.h"
#include "settings/avis.h"
#include "settings/console.h"
#include "support/principal.h"

#include <QtTest>

// Feeds hand-written JSON rows and form values to the functions of avis and console and compares
// the text or JSON they return with exact literals. A slot ending in _data fills a table, and the
// slot of the same name without that ending runs once per row, fetching the columns by name. The
// rows follow two directions: what goes out (the notice, the follow-up, the published version) and
// what comes back to be shown as titles, subtitles, table cells and marks. The class has no fields
// and no init(), so the slots share nothing and may run in any order. The expected French wording
// is part of the contract.
class TestAvisConsole : public QObject
{
    Q_OBJECT

private slots:
    // The length that counts is the one left after trimming: "  a  " is five characters long but
    // holds one, so it is refused, while " ab " holds two and passes.
    void texte_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("refuse");
        QTest::newRow("un caractère") << "  a  " << true;
        QTest::newRow("deux") << " ab " << false;
        QTest::newRow("vide") << "" << true;
    }
    // value_or() turns "no refusal" into an empty string, so one comparison serves both outcomes.
    // The refused rows also pin the exact sentence.
    void texte()
    {
        QFETCH(QString, texte);
        QFETCH(bool, refuse);
        QCOMPARE(avis::refusTexte(texte).value_or(QString()),
            refuse ? QStringLiteral("Écris ton avis en quelques mots.") : QString());
    }

    // The first argument is the note out of 5, and 0 stands for no note given. The row must then
    // lack the key altogether: a note stored as 0 or null would fail the contains() check too.
    void ligne()
    {
        const Json sans = avis::ligneAvis(0, QStringLiteral("Crédits"), QStringLiteral("  Le reçu est flou.  "), true);
        QVERIFY(!sans.contains("note"));
        QCOMPARE(sans["message"], Json("Le reçu est flou."));
        // This literal follows the application's own version, as the one in formulaire() does, so
        // both change when the version does.
        QCOMPARE(sans["version"], Json("0.26.0"));
        QCOMPARE(sans["contact_ok"], Json(true));
#if defined(Q_OS_WIN)
        QCOMPARE(sans["plateforme"], Json("windows"));
#elif defined(Q_OS_LINUX)
        QCOMPARE(sans["plateforme"], Json("linux"));
#endif
        // The lowest real note, 1, is kept, and as a number rather than as text.
        QCOMPARE(avis::ligneAvis(1, "Autre", "ok", false)["note"], Json(1));
        QCOMPARE(avis::rubriques().size(), 10);
        // A timeout does not show its own text, "hors ligne": the general sentence about the
        // missing connection replaces it, followed by the reminder that sending needs the
        // Internet. A notice is not queued for later in this message, unlike the operations of the
        // local queue.
        QCOMPARE(avis::messageEchec(std::make_exception_ptr(ErreurDelai(QStringLiteral("hors ligne")))),
            QStringLiteral("Avis non envoyé : Pas de connexion Internet pour le moment. Réessaie quand le réseau est "
                           "revenu. Il faut une connexion Internet."));
        // A refusal by the server keeps the server's own words after the same prefix.
        QCOMPARE(avis::messageEchec(std::make_exception_ptr(ErreurBackend(QStringLiteral("Avis refusé."), {}))),
            QStringLiteral("Avis non envoyé : Avis refusé."));
    }

    // The title joins the section, the note if there is one and the status label with " · ". The
    // subtitle joins the day and the message, then adds the reply on a second line.
    void lignesAvis_data()
    {
        QTest::addColumn<Json>("ligne");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("sousTitre");
        // Without a note its separator goes too, leaving two pieces instead of three. The time of
        // day in cree_le is dropped.
        QTest::newRow("sans note") << Json{{"rubrique", "Caisse"}, {"statut", "nouveau"}, {"message", "Lent"},
            {"cree_le", "2026-05-20T08:00:00Z"}}
                                   << "Caisse · Envoyé"
                                   << "20/05/2026 · Lent";
        QTest::newRow("lu sans réponse") << Json{{"rubrique", "Crédits"}, {"note", 4}, {"statut", "lu"},
            {"message", "Bien"}, {"cree_le", "2026-05-20"}}
                                         << "Crédits · 4/5 · Lu par Velmor"
                                         << "20/05/2026 · Bien";
        QTest::newRow("réponse") << Json{{"rubrique", "Autre"}, {"statut", "corrige"}, {"reponse", "Fait."},
            {"message", "x"}, {"cree_le", "2026-05-20"}}
                                 << "Autre · Corrigé"
                                 << "20/05/2026 · x\nRéponse de Velmor : Fait.";
        // An unknown status gives an empty label but keeps the separator, hence the trailing space
        // in "Autre · ". A date too short to hold a day becomes a dash instead of a wrong date.
        QTest::newRow("statut inconnu, date courte")
            << Json{{"rubrique", "Autre"}, {"statut", "archive"}, {"message", "x"}, {"cree_le", "2026-5"}} << "Autre · "
            << "— · x";
    }
    void lignesAvis()
    {
        QFETCH(Json, ligne);
        QFETCH(QString, titre);
        QFETCH(QString, sousTitre);
        QCOMPARE(avis::titre(ligne), titre);
        QCOMPARE(avis::sousTitre(ligne), sousTitre);
    }

    // The lines are read by position below, so inserting or moving a statistic means changing
    // these indexes too.
    void statistiques()
    {
        // A null reply still yields all 12 lines, each with a neutral value, so the page keeps its
        // shape when the statistics have not come.
        const QList<console::LigneStat> vide = console::lignesStats(Json());
        QCOMPARE(vide.size(), 12);
        for (const console::LigneStat &l : vide)
            QVERIFY2(
                l.valeur == QLatin1String("0") || l.valeur == QLatin1String("0 / 0") || l.valeur == QStringLiteral("—"),
                qPrintable(l.libelle + l.valeur));
        QCOMPARE(vide[7].valeur, QStringLiteral("0 / 0"));
        // The average shows a dash rather than 0, because 0 would read as a very bad note when
        // there is simply none.
        QCOMPARE(vide[9].valeur, QStringLiteral("—"));
        // The second entry of par_type lacks its type on purpose, and par_pays is present but
        // empty.
        const Json s{{"comptes", 12}, {"note_moyenne", 4.2}, {"avis_nouveaux", 2}, {"avis_total", 9},
            {"par_type", Json::array({Json{{"type", "avec"}, {"nombre", 3}}, Json{{"nombre", 1}}})},
            {"par_pays", Json::array()}};
        const QList<console::LigneStat> l = console::lignesStats(s);
        QCOMPARE(l[0].valeur, QStringLiteral("12"));
        // The average keeps a decimal point, not the French comma, and gets its scale: 4.2 becomes
        // "4.2 / 5".
        QCOMPARE(l[9].valeur, QStringLiteral("4.2 / 5"));
        // New notices come before the total: 2 of 9.
        QCOMPARE(l[8].valeur, QStringLiteral("2 / 9"));
        // The second argument names the array and the third the key used as label, while the count
        // comes from "nombre". An entry without its label is kept with an empty one, so its count
        // of 1 is not lost.
        const QList<console::LigneStat> types = console::lignesListe(s, "par_type", "type");
        QCOMPARE(types.size(), 2);
        QCOMPARE(types[1].libelle, QString());
        QCOMPARE(types[1].valeur, QStringLiteral("1"));
        QVERIFY(console::lignesListe(s, "par_pays", "pays").isEmpty());
    }

    void site()
    {
        // This row has no version, which shows as "v?" in the subtitle and as "?" in the table.
        const Json avisLigne{
            {"cree_le", "2026-05-20T08:00:00Z"}, {"plateforme", "linux"}, {"contact_ok", true}, {"message", "m"}};
        QCOMPARE(
            console::sousTitreAvis(avisLigne), QStringLiteral("20/05/2026 · v? · linux · accepte d'être contacté\nm"));
        // In the console's table, each detail in its own column.
        QCOMPARE(console::entetesAvis().size(), console::colonnesAvis(avisLigne).size() + 1);
        // The cells come in the order date, version, platform, contact, message. The heading row
        // is one longer than this list, so a cell added here needs a heading as well.
        QCOMPARE(console::colonnesAvis(avisLigne), (QStringList{"20/05/2026", "?", "linux", "Oui", "m"}));
        // A refused contact leaves its cell empty instead of saying "Non", and the cell still
        // exists, so the message stays in its column.
        QCOMPARE(console::colonnesAvis(Json{{"cree_le", "2026-05-21T08:00:00Z"}, {"version", "0.26.0"},
                     {"plateforme", "windows"}, {"contact_ok", false}, {"message", "Bravo"}}),
            (QStringList{"21/05/2026", "0.26.0", "windows", "", "Bravo"}));
        // A reply made of spaces goes out as null, not as an empty string, while " Merci " is
        // trimmed.
        QCOMPARE(console::suiviAvis("corrige", "   "), (Json{{"statut", "corrige"}, {"reponse", nullptr}}));
        QCOMPARE(console::suiviAvis("lu", " Merci "), (Json{{"statut", "lu"}, {"reponse", "Merci"}}));

        const Json c{{"nom", "Awa"}, {"statut", "nouveau"}, {"cree_le", "2026-05-20"}, {"email", "awa@exemple.sn"},
            {"ville", "Thiès"}, {"membres", 12}};
        QCOMPARE(console::titreCandidature(c), QStringLiteral("Awa · nouveau"));
        QCOMPARE(console::sousTitreCandidature(c), QStringLiteral("20/05/2026 · awa@exemple.sn\nThiès · 12 membres"));
        QCOMPARE(console::contactCandidature(c), QStringLiteral("awa@exemple.sn"));
        // Without an e-mail there is nothing to copy, and the result is empty rather than a
        // placeholder.
        QCOMPARE(console::contactCandidature(Json{{"nom", "X"}}), QString());

        // A site message keeps its sender's address under "contact", not "email" as an application
        // does. This one has no subject, so the title says so.
        const Json m{{"nom", "Deo"}, {"contact", "+243 99"}, {"message", "Bonjour"}, {"statut", "traite"},
            {"cree_le", "2026-05-20"}};
        QCOMPARE(console::titreMessage(m), QStringLiteral("Deo · Sans sujet"));
        QCOMPARE(console::sousTitreMessage(m), QStringLiteral("20/05/2026 · +243 99\nBonjour"));
        QVERIFY(console::messageTraite(m));
    }

    // A missing status is read in opposite ways: a notice then counts as handled, a message as
    // still to handle. A notice needs "nouveau" to ask for attention, whereas a message needs
    // "traite" to stop asking.
    void marques_data()
    {
        QTest::addColumn<bool>("message");
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("icone");
        QTest::addColumn<bool>("aTraiter");
        QTest::newRow("avis nouveau") << false << "nouveau"
                                      << "enveloppeFermee"
                                      << "mail" << true;
        QTest::newRow("avis lu") << false << "lu"
                                 << "enveloppeOuverte"
                                 << "drafts" << false;
        QTest::newRow("avis corrigé") << false << "corrige"
                                      << "enveloppeOuverte"
                                      << "drafts" << false;
        QTest::newRow("avis sans statut") << false << ""
                                          << "enveloppeOuverte"
                                          << "drafts" << false;
        QTest::newRow("message nouveau") << true << "nouveau"
                                         << "enveloppeFermee"
                                         << "mail" << true;
        QTest::newRow("message traité") << true << "traite"
                                        << "doubleCoche"
                                        << "done_all" << false;
        QTest::newRow("message sans statut") << true << ""
                                             << "enveloppeFermee"
                                             << "mail" << true;
    }
    void marques()
    {
        QFETCH(bool, message);
        QFETCH(QString, statut);
        Json l{{"nom", "Deo"}};
        // An empty status in the table means the key is left out of the row, not stored as an
        // empty string.
        if (!statut.isEmpty())
            l["statut"] = u8(statut);
        const console::Marque m = message ? console::marqueMessage(l) : console::marqueAvis(l);
        // QTEST compares with the column of the given name, so these strings must match those
        // declared in marques_data().
        QTEST(m.nom, "nom");
        QTEST(m.icone, "icone");
        QTEST(m.aTraiter, "aTraiter");
    }

    // An empty refus means the form is accepted, and version() then goes on to check the row sent.
    void version_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("lien");
        QTest::addColumn<QString>("refus");
        // A blank version and an unreadable build number share this one sentence.
        const QString manque = QStringLiteral("Indique la version (ex. 0.20.0) et le numéro de construction (ex. 22).");
        QTest::newRow("juste") << "0.27.0"
                               << "31"
                               << "https://velmor.test/n.exe"
                               << "";
        QTest::newRow("version vide") << " "
                                      << "31"
                                      << "" << manque;
        QTest::newRow("numéro 22a") << "0.27.0"
                                    << "22a"
                                    << "" << manque;
        QTest::newRow("numéro vide") << "0.27.0"
                                     << ""
                                     << "" << manque;
        QTest::newRow("http refusé") << "0.27.0"
                                     << "31"
                                     << "http://velmor.test"
                                     << "Le lien doit commencer par https://";
        // The scheme is compared without regard to case, and the link is sent with the capitals as
        // typed.
        QTest::newRow("HTTPS accepté") << "0.27.0"
                                       << "31"
                                       << "HTTPS://velmor.test"
                                       << "";
        QTest::newRow("lien vide") << "0.27.0"
                                   << "31"
                                   << "  "
                                   << "";
        // The number sent is the one the check read, as a person writes it.
        QTest::newRow("numéro 1 000") << "0.27.0"
                                      << "1 000"
                                      << ""
                                      << "";
        QTest::newRow("numéro 24,0") << "0.27.0"
                                     << "24,0"
                                     << ""
                                     << "";
        QTest::newRow("numéro 1e2") << "0.27.0"
                                    << "1e2"
                                    << ""
                                    << "";
        // A space is accepted where it groups thousands, as in "1 000", but "1 5" is refused
        // rather than read as 15.
        QTest::newRow("numéro 1 5") << "0.27.0"
                                    << "1 5"
                                    << "" << manque;
        QTest::newRow("numéro abc") << "0.27.0"
                                    << "abc"
                                    << "" << manque;
    }
    void version()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, lien);
        QFETCH(QString, refus);
        const console::FormVersion f{version, build, lien, QStringLiteral("  "), true};
        QCOMPARE(console::refusPublication(f).value_or(QString()), refus);
        // A refused form has no row to publish, so the rest applies to accepted forms.
        if (!refus.isEmpty())
            return;
        // The time is given at one hour ahead of UTC, so 10:00 must go out as 09:00 with a Z. A
        // row written in local time would fail.
        const Json l = console::ligneVersion(f, QDateTime(QDate(2026, 5, 20), QTime(10, 0), QTimeZone(3600)));
        const QHash<QString, int> lus = {{"31", 31}, {"1 000", 1000}, {"24,0", 24}, {"1e2", 100}};
        // value() would return 0 for an unlisted build. This stops first, with a clear failure,
        // when a new accepted number is added to the table but not to lus.
        QVERIFY(lus.contains(build));
        QCOMPARE(l["build"], Json(lus.value(build)));
        QCOMPARE(l["message"], Json(""));
        QCOMPARE(l["maj_le"], Json("2026-05-20T09:00:00.000Z"));
        // A blank link becomes null, the value formulaire() shows being replaced by the default
        // link when the form is read back.
        QCOMPARE(l["lien"], lien.trimmed().isEmpty() ? Json(nullptr) : Json(u8(lien)));
    }

    void formulaire()
    {
        // With nothing published yet, the form proposes the running version and the default link
        // but leaves the build empty, to be typed by hand.
        const console::FormVersion vide =
            console::formVersion(Json(), QStringLiteral("https://velmor.test/telecharger/"));
        QCOMPARE(vide.version, QStringLiteral("0.26.0"));
        QCOMPARE(vide.build, QString());
        QCOMPARE(vide.lien, QStringLiteral("https://velmor.test/telecharger/"));
        QCOMPARE(vide.message, QString());
        QVERIFY(!vide.obligatoire);
        // A published version fills the form again: the number 31 becomes text for its field, and
        // a null link gives way to the default passed as second argument.
        const console::FormVersion lu =
            console::formVersion(Json{{"version", "0.27.0"}, {"build", 31}, {"lien", nullptr}, {"message", "Nouveau"},
                                     {"obligatoire", true}},
                "x");
        QCOMPARE(lu.build, QStringLiteral("31"));
        QCOMPARE(lu.lien, QStringLiteral("x"));
        QVERIFY(lu.obligatoire);
    }
};

NUVRA_TEST_MAIN(TestAvisConsole)
#include "tst_avis_console.moc"
