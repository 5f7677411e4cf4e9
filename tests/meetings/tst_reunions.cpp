// A validated meeting read back: which movements come before a meeting and
// up to it, the receipt's number, key and file name, its lines by module and
// by kind of fine, the report's name and its grave-alert note, and the
// history and the counts the hub shows.
#include "meetings/reunions.h"
#include "support/numerote.h"

#include <QtTest>

namespace {

// By default a movement belongs to no meeting and is dated 15 March 2025, the day of meeting r12.
// A test that needs another moment must pass the meeting or the date.
Json mv(const char *id, const char *membre, const char *type, double montant, Json reunion = nullptr,
    const char *date = "2025-03-15", Json details = nullptr)
{
    Json m{{"id", id}, {"membre_id", membre}, {"type", type}, {"montant", montant}, {"devise_code", "CDF"},
        {"date_mouvement", date}, {"reunion_id", reunion}};
    // The key is left out when there are no details, so the code under test meets a movement
    // without "details" and not one holding null.
    if (!details.is_null())
        m["details"] = details;
    return m;
}

Json reunionsFixture()
{
    // Number order and date order disagree on purpose of the tests below: r14 has the highest
    // number but the earliest date. Tests take r12 by its index, 1, so a meeting inserted before
    // it would change what they check.
    return Json::array({Json{{"id", "r11"}, {"numero", 11}, {"date_reunion", "2025-03-01"}},
        Json{{"id", "r12"}, {"numero", 12}, {"date_reunion", "2025-03-15"}, {"heure", "14:30:00"}},
        Json{{"id", "r14"}, {"numero", 14}, {"date_reunion", "2025-01-01"}}});
}

Json orgReunions()
{
    return Json{{"id", "o1"}, {"nom", "AVEC Tujenge"}, {"devise_reference", "CDF"}};
}

Json membre3()
{
    return Json{{"id", "m3"}, {"numero", 3}, {"nom_complet", "Chantal Mbuyi"}, {"telephone", "0810000003"}};
}

Json bundleReunions(
    Json mods = Json::array({"reunions", "epargne", "solidarite", "sanctions"}), double valeurPart = 1000)
{
    // One member, late at r12, with 2000 saved at r11 and 3000 at r12. At 1000 a share that makes
    // 2 shares before r12 and 5 after it. The paid fine of 500 and the unpaid one of 1000 both
    // belong to r12, so they are missing from the situation before it.
    return Json{{"m", Json::array({membre3()})}, {"reun", reunionsFixture()},
        {"pres", Json::array({Json{{"reunion_id", "r12"}, {"membre_id", "m3"}, {"statut", "retard"}}})},
        {"cfg", Json{{"parts", {{"actif", true}, {"valeur", valeurPart}, {"min", 1}, {"max", 5}}}}}, {"mods", mods},
        {"mv",
            Json::array({mv("a", "m3", "epargne", 2000, "r11"), mv("b", "m3", "epargne", 3000, "r12"),
                mv("c", "m3", "sanction", 500, "r12", "2025-03-15", Json{{"categorie", "Retard"}}),
                mv("d", "m3", "amende_due", 1000, "r12", "2025-03-15", Json{{"categorie", "Désordre"}}),
                mv("e", "m3", "solidarite", 500, "r12")})}};
}

const BlocDoc *bloc(const DocNuvra &d, const QString &titre)
{
    // The first block with this title wins. The pointer refers to a block inside the document, so
    // the document must outlive it; a temporary one would leave it dangling.
    for (const BlocDoc &b : d.blocs)
        if (b.titre == titre)
            return &b;
    return nullptr;
}

QStringList libelles(const BlocDoc *b)
{
    // A null block gives an empty list, which lets a test pass the result of bloc directly, even
    // when the block is absent.
    QStringList l;
    if (b)
        for (const LigneDoc &x : b->lignes)
            l << x.libelle + QStringLiteral("=") + x.valeur;
    return l;
}

} // namespace

class TestReunions : public QObject
{
    Q_OBJECT
private slots:
    void moment_data()
    {
        QTest::addColumn<QString>("ligne");
        QTest::addColumn<bool>("avant");
        QTest::addColumn<bool>("jusqua");
        // The reference meeting is r12, held on 15 March. A movement outside any meeting is placed
        // by its date, strictly earlier: the same day counts neither as before nor as up to the
        // meeting, while a movement without a date counts as both.
        QTest::newRow("hors réunion, le jour même") << R"({"date_mouvement":"2025-03-15"})" << false << false;
        QTest::newRow("hors réunion, la veille") << R"({"date_mouvement":"2025-03-14"})" << true << true;
        QTest::newRow("hors réunion, sans date") << R"({})" << true << true;
        // A movement tied to a meeting is placed by that meeting's number and its own date is
        // ignored. 14 comes after 12 despite the January date, and 11 comes before 12 despite a
        // date in 2026.
        QTest::newRow("réunion 14 datée avant")
            << R"({"reunion_id":"r14","date_mouvement":"2025-01-01"})" << false << false;
        QTest::newRow("réunion 11 datée après")
            << R"({"reunion_id":"r11","date_mouvement":"2026-01-01"})" << true << true;
        QTest::newRow("la réunion elle-même") << R"({"reunion_id":"r12"})" << false << true;
        // A meeting missing from the list has no number to compare, so its movement is left out on
        // both sides, even with a date as old as 2000.
        QTest::newRow("réunion inconnue") << R"({"reunion_id":"r99","date_mouvement":"2000-01-01"})" << false << false;
    }
    void moment()
    {
        QFETCH(QString, ligne);
        QFETCH(bool, avant);
        QFETCH(bool, jusqua);
        const reunions::_Moment m(reunionsFixture()[1], reunionsFixture());
        const Json l = json::decoder(ligne);
        QCOMPARE(m.avant(l), avant);
        QCOMPARE(m.jusqua(l), jusqua);
    }

    void aides()
    {
        // Seconds are cut off. A text in the shorter form "9:00" gives an empty time instead of a
        // partial one, and so does null.
        QCOMPARE(reunions::_heure(Json("14:30:00")), QStringLiteral("14:30"));
        QCOMPARE(reunions::_heure(Json("9:00")), QString());
        QCOMPARE(reunions::_heure(Json()), QString());
        const Json lignes = Json::array({mv("a", "m1", "epargne", 10, "r1"), mv("b", "m1", "retrait", 3),
            Json{{"devise_code", "USD"}, {"montant", 2}}, mv("c", "m2", "epargne", 5, "r1")});
        // For m1, 10 deposited less 3 withdrawn gives 7. The 5 saved by m2 and the USD line, which
        // has no member, stay out.
        QCOMPARE(reunions::_epargne(lignes, "m1"), 7.0);
        // _somme adds amounts per currency without looking at the type: the withdrawal counts as
        // plus 3, so CDF is 10 + 3 + 5 = 18. It must not be used as a savings balance.
        QCOMPARE(QString::fromStdString(json::encoder(reunions::_somme(lignes))),
            QStringLiteral(R"({"CDF":18.0,"USD":2.0})"));
        QCOMPARE(reunions::libelleStatut("absent"), QStringLiteral("Absent injustifié"));
        // An unknown status code comes back as it is, so the label is not lost.
        QCOMPARE(reunions::libelleStatut("inconnu"), QStringLiteral("inconnu"));
    }

    void recuNumeroEtFichier()
    {
        const Json b = bundleReunions();
        const Json r = reunionsFixture()[1];
        const DocNuvra d = reunions::recuReunion(orgReunions(), b, nullptr, r, membre3());
        QCOMPARE(d.titre, QStringLiteral("Reçu de la réunion n° 12"));
        // The receipt number joins the meeting's number and the member's number, 12 and 3, and the
        // file name ends with the same pair.
        QVERIFY(d.sousTitre.startsWith(QStringLiteral("Reçu n° 12-3 · ")));
        QCOMPARE(d.fichier, QStringLiteral("RECU DU MEMBRE 3 - Chantal Mbuyi - réunion n° 12 - 12-3"));
        QVERIFY(d.estRecu);
        QCOMPARE(*d.telephone, QStringLiteral("0810000003"));
        QVERIFY(d.archive);
        // The key uses the identifiers r12 and m3, not the displayed numbers 12 and 3. The archive
        // id is computed from it, which is why building the receipt twice leads to the same row.
        QCOMPARE(d.archive->cle, QStringLiteral("reunion|r12|m3"));
        QCOMPARE(d.archive->type, QStringLiteral("reunion"));
        QCOMPARE(*d.archive->reunionId, QStringLiteral("r12"));
        // Built twice: the same archive row.
        const DocNuvra e = reunions::recuReunion(orgReunions(), b, nullptr, r, membre3());
        QCOMPARE(recu::_ligneArchive(e, false)["id"], recu::_ligneArchive(d, false)["id"]);
        QCOMPARE(json::texte(recu::_ligneArchive(d, false), "id"), recu::idStable(QStringLiteral("reunion|r12|m3")));
    }

    void recuLignes()
    {
        const DocNuvra d =
            reunions::recuReunion(orgReunions(), bundleReunions(), nullptr, reunionsFixture()[1], membre3());
        // The 3000 deposited at r12 divided by the share value of 1000 gives 3 shares. The paid
        // fine carries a minus sign, whereas the unpaid one is listed as an amount to pay, without
        // a sign.
        QCOMPARE(libelles(bloc(d, "Opération")),
            (QStringList{"Réunion du=15/03/2025 à 14:30", "Ponctualité=En retard", "Parts achetées=3 × 1 000,00 CDF",
                "Épargne déposée=3 000,00 CDF", "Solidarité=500,00 CDF", "Sanction : Retard=− 500,00 CDF",
                "Amende à payer : Désordre=1 000,00 CDF"}));
        QCOMPARE(libelles(bloc(d, "Situation avant")),
            (QStringList{"Épargne=2 000,00 CDF", "Parts=2", "Amendes à payer=0"}));
        // Before plus the meeting's own movements: 2000 + 3000 = 5000, hence 5 shares. Of the two
        // fines only the unpaid 1000 stays as a debt; the paid 500 is not taken from the savings.
        QCOMPARE(libelles(bloc(d, "Situation après")),
            (QStringList{"Épargne=5 000,00 CDF", "Parts=5", "Amendes à payer=1 000,00 CDF"}));
        // Red depends on the amount owed: the same line is red at 1000 after the meeting and plain
        // at 0 before it.
        QVERIFY(bloc(d, "Situation après")->lignes[2].enRouge);
        QVERIFY(bloc(d, "Situation après")->lignes[0].gras);
        QVERIFY(!bloc(d, "Situation avant")->lignes[2].enRouge);
        // The member's present situation closes the receipt.
        QVERIFY(bloc(d, "VOTRE SITUATION") && !bloc(d, "VOTRE SITUATION")->lignes.isEmpty());
    }

    void recuSelonModules_data()
    {
        QTest::addColumn<QStringList>("mods");
        QTest::addColumn<double>("valeur");
        QTest::addColumn<bool>("situations");
        QTest::addColumn<bool>("parts");
        // The two situation blocks need savings or fines among the modules; with solidarity alone
        // there is nothing to put in them.
        QTest::newRow("ni épargne ni sanctions") << QStringList{"reunions", "solidarite"} << 1000.0 << false << false;
        // A share value of 0 cannot divide the savings, so the share lines disappear while the
        // savings themselves remain.
        QTest::newRow("part à 0") << QStringList{"epargne"} << 0.0 << true << false;
        QTest::newRow("épargne et parts") << QStringList{"epargne"} << 1000.0 << true << true;
        // A share value of 1000 is not enough to show shares: the savings module must be active
        // too.
        QTest::newRow("sanctions seules") << QStringList{"sanctions"} << 1000.0 << true << false;
    }
    void recuSelonModules()
    {
        QFETCH(QStringList, mods);
        QFETCH(double, valeur);
        QFETCH(bool, situations);
        QFETCH(bool, parts);
        Json m = Json::array();
        for (const QString &c : mods)
            m.push_back(u8(c));
        const DocNuvra d =
            reunions::recuReunion(orgReunions(), bundleReunions(m, valeur), nullptr, reunionsFixture()[1], membre3());
        QCOMPARE(bool(bloc(d, "Situation avant")), situations);
        QCOMPARE(bool(bloc(d, "Situation après")), situations);
        // The three blocks are joined so that one search for "Parts" covers both "Parts achetées"
        // in the operation and "Parts" in the situations. Absent blocks add nothing to the text.
        const QString tout = libelles(bloc(d, "Opération")).join('|') + libelles(bloc(d, "Situation avant")).join('|')
            + libelles(bloc(d, "Situation après")).join('|');
        QCOMPARE(tout.contains(QStringLiteral("Parts")), parts);
        // Fines show whatever the modules.
        QVERIFY(tout.contains(QStringLiteral("Sanction : Retard")));
    }

    // Savings of 0.3 less withdrawals of 0.1 and 0.2 leave a residue of the
    // decimal sum: the receipt says 0, never "-0,00".
    void recuResiduDEpargne()
    {
        Json b = bundleReunions();
        // In binary floating point, 0.3 - 0.1 - 0.2 gives about -0.00000000000000003 instead of 0.
        // Both withdrawals are outside a meeting and dated 5 March, before r12, so the residue is
        // present in the situation before the meeting and in the one after.
        b["mv"] =
            Json::array({mv("a", "m3", "epargne", 0.3, "r11"), mv("r1", "m3", "retrait", 0.1, nullptr, "2025-03-05"),
                mv("r2", "m3", "retrait", 0.2, nullptr, "2025-03-05")});
        const DocNuvra d = reunions::recuReunion(orgReunions(), b, nullptr, reunionsFixture()[1], membre3());
        QCOMPARE(libelles(bloc(d, "Situation avant")).first(), QStringLiteral("Épargne=0,00 CDF"));
        QCOMPARE(libelles(bloc(d, "Situation après")).first(), QStringLiteral("Épargne=0,00 CDF"));
    }

    void amendesRegleesEtAbsent()
    {
        Json b = bundleReunions();
        // A "sanction" movement marked "dette" settles an earlier fine. The two are merged into
        // one line, 300 + 200 = 500, while the ordinary fine for lateness keeps its own "Sanction
        // : " line.
        b["mv"].push_back(mv("f", "m3", "sanction", 300, "r12", "2025-03-15", Json{{"dette", true}}));
        b["mv"].push_back(mv("g", "m3", "sanction", 200, "r12", "2025-03-15", Json{{"dette", true}}));
        // Without an attendance row the receipt is still built, and its punctuality line shows a
        // dash.
        b["pres"] = Json::array();
        const DocNuvra d = reunions::recuReunion(orgReunions(), b, nullptr, reunionsFixture()[1], membre3());
        const QStringList l = libelles(bloc(d, "Opération"));
        QVERIFY(l.contains(QStringLiteral("Ponctualité=—")));
        QVERIFY(l.contains(QStringLiteral("Amendes réglées=− 500,00 CDF")));
        QCOMPARE(l.filter(QStringLiteral("Sanction : ")).size(), 1);
        QCOMPARE(l.filter(QStringLiteral("Amende à payer : ")).size(), 1);
    }

    void rapportNote_data()
    {
        QTest::addColumn<QString>("bilan");
        QTest::addColumn<bool>("note");
        // The note needs both at least one grave alert and "graves_vues" present as the boolean
        // false. A missing key or the text "false" does not trigger it, so a meeting stored
        // without that key gets no warning.
        QTest::newRow("vues false") << R"({"graves":2,"graves_vues":false})" << true;
        QTest::newRow("vues true") << R"({"graves":2,"graves_vues":true})" << false;
        QTest::newRow("vues absent") << R"({"graves":2})" << false;
        QTest::newRow("aucune grave") << R"({"graves":0,"graves_vues":false})" << false;
        QTest::newRow("vues texte") << R"({"graves":2,"graves_vues":"false"})" << false;
    }
    void rapportNote()
    {
        QFETCH(QString, bilan);
        QFETCH(bool, note);
        Json r = reunionsFixture()[1];
        r["bilan"] = json::decoder(bilan);
        const DocNuvra d = reunions::ficheReunion(orgReunions(), bundleReunions(), nullptr, r);
        // The notes sit in the report's last block. The alert note, when there is one, comes first
        // and the sentence about the locked meeting stays last, so the two checks look at opposite
        // ends.
        const QStringList notes = d.blocs.last().notes;
        QCOMPARE(notes.first().startsWith(QStringLiteral("¤Des alertes graves")), note);
        QCOMPARE(notes.last(), QStringLiteral("Réunion verrouillée : les montants ne peuvent plus être modifiés."));
    }

    // An expense of nothing shows 0 without the outflow's sign, in its row
    // and in the total (the report read "− 0,00 CDF").
    void rapportDepenseNulle()
    {
        Json b = bundleReunions();
        // 0.004 is not zero but rounds to 0,00 with two decimals, so the sign has to follow the
        // rounded amount and not the stored one.
        b["mv"].push_back(mv("d0", "m3", "depense", 0.004, "r12", "2025-03-15", Json{{"motif", "Rien"}}));
        const DocNuvra d = reunions::ficheReunion(orgReunions(), b, nullptr, reunionsFixture()[1]);
        const BlocDoc *dep = bloc(d, "Dépenses de la réunion");
        QVERIFY(dep);
        // The loop covers the total row as well as the expense's own row, since each is formatted
        // from a sum that rounds to nothing.
        for (const QStringList &r : dep->rangees)
            QVERIFY2(!r.join(u'|').contains(QStringLiteral("−")), qPrintable(r.join(u'|')));
    }

    void rapport()
    {
        Json b = bundleReunions();
        // A member added after the meeting has no row.
        b["m"].push_back(Json{{"id", "m9"}, {"numero", 9}, {"nom_complet", "Nouveau"}});
        // m9 attended r11 only. This shows that the report filters attendance by meeting: m9 must
        // not raise the "Présent" count of r12 nor the number of members concerned, which stays at
        // 1.
        b["pres"].push_back(Json{{"reunion_id", "r11"}, {"membre_id", "m9"}, {"statut", "present"}});
        Json r = reunionsFixture()[1];
        // The balance has a next date but no tasks and no cash count. The next-meeting block
        // therefore has a date line without notes, and the cash block falls back to its warning.
        r["bilan"] = Json{{"prochaine_date", "2025-03-29"}};
        const DocNuvra d = reunions::ficheReunion(orgReunions(), b, nullptr, r);
        QCOMPARE(d.fichier, QStringLiteral("RAPPORT DE LA REUNION 12 - AVEC Tujenge - 2025-03-15"));
        QCOMPARE(d.titre, QStringLiteral("Rapport de la réunion n° 12"));
        QVERIFY(d.sousTitre.startsWith(QStringLiteral("15/03/2025 à 14:30 · établi le ")));
        QVERIFY(d.avecExcel && !d.estRecu && !d.archive);
        QCOMPARE(libelles(bloc(d, "Ponctualité et présences")),
            (QStringList{"Présent=0", "En retard=1", "Absent excusé=0", "Malade=0", "Absent injustifié=0",
                "Membres concernés=1", "Parts achetées=3"}));
        const BlocDoc *detail = bloc(d, "Détail par membre");
        QVERIFY(detail);
        QCOMPARE(detail->entetes,
            (QStringList{"N°", "Nom", "Ponctualité", "Parts", "Épargne", "Solidarité", "Sanctions", "À payer"}));
        // One row for the late member and one for the total; m9 has no row.
        QCOMPARE(detail->rangees.size(), 2);
        QCOMPARE(detail->rangees[0],
            (QStringList{
                "3", "Chantal Mbuyi", "En retard", "3", "3 000,00 CDF", "500,00 CDF", "500,00 CDF", "¤1 000,00 CDF"}));
        // The "§" in front of the label is part of the cell's text in the document, as "¤" is for
        // the amount to pay, so a comparison must include it.
        QCOMPARE(detail->rangees[1][1], QStringLiteral("§TOTAL"));
        const BlocDoc *prochaine = bloc(d, "Prochaine réunion et tâches à faire");
        QVERIFY(prochaine);
        QCOMPARE(libelles(prochaine), QStringList{"Date prévue=29/03/2025"});
        QVERIFY(prochaine->notes.isEmpty());
        // None of the fixture's movements is an expense, and the block is left out instead of
        // being shown empty.
        QVERIFY(!bloc(d, "Dépenses de la réunion"));
        // Without a cash control, its red note; the money of the meeting per currency.
        QCOMPARE(bloc(d, "Contrôle de caisse")->notes,
            QStringList{QStringLiteral("¤Contrôle de caisse non effectué pour cette réunion.")});
        QVERIFY(bloc(d, "Totaux de la réunion en CDF (monnaie principale)"));
        // The title is optional in a block, so the expected value is wrapped to give both sides
        // the same type for QCOMPARE.
        QCOMPARE(d.blocs[1].titre, std::optional<QString>(QStringLiteral("Contrôle de caisse")));
    }

    void historique()
    {
        Json b = bundleReunions();
        b["reun"].push_back(Json{{"id", "r15"}, {"numero", 15}, {"date_reunion", "2025-04-12"}, {"en_attente", true}});
        Json pres = Json::array();
        // The first five are present and the sixth is late. Lateness counts as attendance, the
        // absent and the excused do not: 5 + 1 = 6 out of 8.
        const char *statuts[] = {"present", "present", "present", "present", "present", "retard", "absent", "excuse"};
        for (int i = 0; i < 8; ++i)
            pres.push_back(Json{{"reunion_id", "r14"}, {"membre_id", numerote("m", i)}, {"statut", statuts[i]}});
        // Replacing the whole list also removes the attendance of r12, which then reads 0 out of 0
        // although it still has its movements.
        b["pres"] = pres;
        const QList<reunions::LigneHistorique> h = reunions::historique(b, [](const QString &) { return 2; });
        // Meetings are listed by falling number, 15, 14, 12, 11, and not by date: r14 is second
        // although its date is the earliest.
        QCOMPARE(h.size(), 4);
        QCOMPARE(h[0].titre, QStringLiteral("Réunion n° 15 · en attente d'envoi"));
        QCOMPARE(h[1].titre, QStringLiteral("Réunion n° 14"));
        QCOMPARE(h[1].sousTitre, QStringLiteral("01/01/2025 · 6 présent(s) sur 8"));
        QCOMPARE(h[2].sousTitre, QStringLiteral("15/03/2025 à 14:30 · 0 présent(s) sur 0"));
        QCOMPARE(h[2].epargne, QStringLiteral("3 000,00 CDF"));
        // r15 has no movement, so its savings show a bare 0 without a currency, unlike the 3000 of
        // r12.
        QCOMPARE(h[0].epargne, QStringLiteral("0"));
        QCOMPARE(h[3].titre, QStringLiteral("Réunion n° 11"));
    }

    void prochaine_data()
    {
        QTest::addColumn<QString>("bilan");
        QTest::addColumn<QString>("titre");
        // The reminder exists for the tasks: a date alone produces none, and a date next to tasks
        // only completes the title.
        QTest::newRow("date sans tâches") << R"({"prochaine_date":"2025-03-29"})"
                                          << "";
        QTest::newRow("tâches sans date") << R"({"taches":"Carnets"})"
                                          << "À faire à la prochaine réunion";
        QTest::newRow("les deux") << R"({"taches":"Carnets","prochaine_date":"2025-03-29"})"
                                  << "À faire à la prochaine réunion (29/03/2025)";
        // A balance that is a plain text instead of an object counts as having no tasks and must
        // not raise an error.
        QTest::newRow("bilan illisible") << R"("texte")"
                                         << "";
    }
    void prochaine()
    {
        QFETCH(QString, bilan);
        QFETCH(QString, titre);
        Json b = bundleReunions();
        // The last entry is r14, the highest number but the earliest date, so a search for the
        // latest meeting by date would miss this balance.
        b["reun"].back()["bilan"] = json::decoder(bilan);
        const auto c = reunions::prochaineReunion(b);
        QCOMPARE(c ? c->titre : QString(), titre);
    }

    void raccourcisSelonModules_data()
    {
        QTest::addColumn<QStringList>("mods");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("pages");
        // The lists are compared in order, so these rows also fix the order of the shortcuts. The
        // expense and the cash page appear with solidarity alone, but the counting page waits for
        // the "caisse" module.
        QTest::newRow("solidarité sans caisse")
            << QStringList{"solidarite"} << ""
            << QStringList{"Depense", "CaissePage", "AlertesPage", "CasSociauxPage", "ArchiveRecusPage"};
        QTest::newRow("caisse et crédit")
            << QStringList{"caisse", "credit"} << ""
            << QStringList{"Depense", "CreditsPage", "CaissePage", "ComptagePage", "AlertesPage", "ArchiveRecusPage"};
        // The role "membre" removes the expense shortcut and leaves the rest, while "tresorier" in
        // the next row keeps it.
        QTest::newRow("sans le droit de dépense") << QStringList{"caisse",
            "sanctions"} << "membre" << QStringList{"CaissePage", "ComptagePage", "AlertesPage", "ArchiveRecusPage"};
        QTest::newRow("sanctions seules, trésorier") << QStringList{
            "sanctions"} << "tresorier" << QStringList{"Depense", "CaissePage", "AlertesPage", "ArchiveRecusPage"};
        // Without a module that handles money, only the alerts and the archive of receipts remain.
        QTest::newRow("rien d'actif") << QStringList{"reunions"} << ""
                                      << QStringList{"AlertesPage", "ArchiveRecusPage"};
    }
    void raccourcisSelonModules()
    {
        QFETCH(QStringList, mods);
        QFETCH(QString, role);
        QFETCH(QStringList, pages);
        Json m = Json::array();
        for (const QString &c : mods)
            m.push_back(u8(c));
        Json o = orgReunions();
        // The key is set only when the row names a role; otherwise the organisation has no
        // "mon_role", and the expected lists show that the expense is then allowed.
        if (!role.isEmpty())
            o["mon_role"] = u8(role);
        QStringList l;
        for (const reunions::Raccourci &r : reunions::raccourcis(o, bundleReunions(m), 0, 0))
            l << r.page;
        QCOMPARE(l, pages);
    }

    void raccourcis()
    {
        Json b = bundleReunions(Json::array({"reunions", "solidarite", "cloture"}));
        // Only the row without "envoye_le" is still to be sent, so recusAEnvoyer gives 1, the
        // figure shown in the archive's label.
        b["rec"] = Json::array({Json{{"id", "x"}}, Json{{"id", "y"}, {"envoye_le", "2025-03-15T10:00:00Z"}}});
        QStringList t;
        for (const reunions::Raccourci &r : reunions::raccourcis(orgReunions(), b, 3, reunions::recusAEnvoyer(b)))
            t << r.texte;
        QCOMPARE(t,
            (QStringList{"Dépense", "Caisse et fonds", "Alertes (3)", "Cas sociaux", "Archive des reçus (1 à envoyer)",
                "Clôture du cycle"}));
        // With the closing module active, the last shortcut is the closing of the cycle, and it
        // carries the "toujours" flag.
        QVERIFY(reunions::raccourcis(orgReunions(), b, 0, 0).last().toujours);
        // The expense's and the alerts' icons in the losses colour; alerts
        // in the action colour when only info alerts (counted 0) remain.
        const QList<reunions::Raccourci> r = reunions::raccourcis(orgReunions(), b, 3, 0);
        QVERIFY(r[0].alerte);
        QVERIFY(r[2].alerte);
        const QList<reunions::Raccourci> sans = reunions::raccourcis(orgReunions(), b, 0, 0);
        // At 0 the count in brackets disappears from the label together with the alert colour.
        QCOMPARE(sans[2].texte, QStringLiteral("Alertes"));
        QVERIFY(!sans[2].alerte);
    }

    void detail()
    {
        QCOMPARE(reunions::titreMembres(1, 8),
            QStringLiteral("Membres · 1 reçu(s) envoyé(s) sur 8. Touche le nom pour la fiche, l'icône pour le reçu."));
        // The counts come from the status codes alone. Statuses nobody has are still written with
        // 0, so the sentence keeps its five parts.
        QHash<QString, QString> p{{"a", "present"}, {"b", "retard"}, {"c", "absent"}, {"d", "absent"}};
        QCOMPARE(reunions::comptesPresences(p),
            QStringLiteral("1 présent(s) · 1 en retard · 0 excusé(s) · 0 malade(s) · 2 absent(s)"));
        const auto dec = [](const QString &) { return 2; };
        // Shares come from 3000 / 1000 = 3. The paid fine of 500 and the 1000 still owed are
        // separate parts and are not added together.
        QCOMPARE(reunions::detailMembre(bundleReunions(), "r12", "m3", "retard", dec),
            QStringLiteral(
                "En retard · 3 part(s) · Épargne 3 000,00 CDF · Solidarité 500,00 CDF · Sanctions 500,00 CDF · "
                "À payer 1 000,00 CDF"));
        // With savings as the only module and a share value of 0, the other parts vanish, while
        // the savings stay even at 0. An unknown status becomes a dash here, unlike in
        // libelleStatut, which returns the code.
        QCOMPARE(reunions::detailMembre(bundleReunions(Json::array({"epargne"}), 0), "r11", "m9", "inconnu", dec),
            QStringLiteral("— · Épargne 0"));
    }

    void caisse_data()
    {
        QTest::addColumn<QString>("entree");
        QTest::addColumn<int>("genre");
        QTest::addColumn<QString>("justification");
        QTest::addColumn<bool>("compte");
        // The kinds are 0 for no gap, 1 for a surplus and 2 for a shortage. A gap of 0.000004 is
        // below the tolerance and counts as none.
        QTest::newRow("écart infime") << R"({"attendu":100,"compte":100.000004})" << 0 << "" << true;
        // A missing count also gives kind 0, so the kind alone cannot tell a balanced cash box
        // from one nobody counted; the "compte" field does.
        QTest::newRow("non compté") << R"({"attendu":100})" << 0 << "" << false;
        // 99.5 against 100 is a shortage. A justification made only of spaces counts as missing,
        // so the line asks for one.
        QTest::newRow("manque à justifier")
            << R"({"attendu":100,"compte":99.5,"justification":"  "})" << 2 << " · à justifier" << true;
        QTest::newRow("excédent justifié")
            << R"({"attendu":100,"compte":120,"justification":"don"})" << 1 << " · don" << true;
    }
    void caisse()
    {
        QFETCH(QString, entree);
        QFETCH(int, genre);
        QFETCH(QString, justification);
        QFETCH(bool, compte);
        // The key joins the cash box and its currency with a bar, and the label is built from the
        // two parts: "solidarite|CDF" becomes "Caisse de solidarité · CDF".
        const Json r{{"bilan", {{"caisse", {{"solidarite|CDF", json::decoder(entree)}}}}}};
        const QList<reunions::LigneCaisse> l = reunions::controleCaisse(r);
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].libelle, QStringLiteral("Caisse de solidarité · CDF"));
        QCOMPARE(int(l[0].genre), genre);
        QCOMPARE(l[0].justification, justification);
        QCOMPARE(bool(l[0].compte), compte);
        // A balance that is a text and not an object gives an empty list, so an unreadable meeting
        // shows no cash lines instead of failing.
        QVERIFY(reunions::controleCaisse(Json{{"bilan", "rien"}}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReunions)
#include "tst_reunions.moc"
