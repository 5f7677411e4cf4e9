// What the organisation hub offers: the tiles and "Plus" rows for each type,
// module set and role, their padlocks and gates, the role card, the tabs and
// their fallback, the header lines, the irregularities card and the
// grave-alert notice shown once per organisation.
#include "organisations/moyeu.h"
#include "support/principal.h"

namespace {

// An empty type or role leaves its key out altogether, which is how the cases get an organisation
// without a type, or one without mon_role that is shown everything an owner sees.
Json orgDe(const QString &type, const QString &role = QString(), Json extra = Json::object())
{
    Json o = Json{{"id", "o1"}, {"nom", "Groupe"}};
    if (!type.isEmpty())
        o["types_organisation"] = Json{{"code", u8(type)}, {"nom", "Type"}};
    if (!role.isEmpty())
        o["mon_role"] = u8(role);
    // The extra keys are copied last, so one that repeats a key set above replaces it.
    for (auto &[k, v] : extra.items())
        o[k] = v;
    return o;
}

// Sets only what most cases vary. The alert counts and the locked sections keep the defaults of
// Contexte, and the tests that need them set them on the returned value.
moyeu::Contexte contexte(Json org, QStringList modules = moyeu::modulesParDefaut(), int recus = 0)
{
    moyeu::Contexte c;
    c.org = std::move(org);
    c.modules = std::move(modules);
    c.recus = recus;
    return c;
}

// Keeps the order and any repeats, so comparing the result checks the position of each page as
// well as its presence.
QStringList pages(const QList<moyeu::Entree> &e)
{
    QStringList p;
    for (const auto &x : e)
        p << x.page;
    return p;
}

// Points into the list it is given, so the result is valid only as long as that list. With a
// temporary list it must be read or copied within the same expression, as the badge checks do. It
// returns null for a missing page, and the callers dereference it directly, so they must ask only
// for pages their context offers.
const moyeu::Entree *entree(const QList<moyeu::Entree> &l, const QString &page)
{
    for (const auto &e : l)
        if (e.page == page)
            return &e;
    return nullptr;
}

// The tiles, in display order, of an avec organisation with the default modules and no receipt
// waiting. Other cases are written as differences from this list, so moving a page here moves it
// in their expectations too.
const QStringList tuilesAvec = {"ReunionsPage", "MembresPage", "CreditsPage", "CaissePage", "ComptagePage",
    "CasSociauxPage", "SituationPage", "ComptabilitePage", "DecisionsPage", "CloturePage", "AlertesPage",
    "ReglagesPage", "EquipePage"};

} // namespace

// Each test builds a Contexte with the helpers above, passes it to the moyeu functions and
// compares plain values; no window is opened. The table slots supply the organisation, modules and
// counts, and the matching slots do the comparison.
class TestMoyeu : public QObject
{
    Q_OBJECT
private slots:
    void tuiles_data()
    {
        QTest::addColumn<Json>("org");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<int>("recus");
        QTest::addColumn<QStringList>("attendues");
        const QStringList defaut = moyeu::modulesParDefaut();
        QTest::newRow("avec, propriétaire") << orgDe("avec") << defaut << 0 << tuilesAvec;
        QStringList avecRecus = tuilesAvec;
        // The archive tile appears only when receipts wait to be sent. It goes just before the
        // settings, at index 11 of the base list, between AlertesPage and ReglagesPage.
        avecRecus.insert(avecRecus.indexOf("ReglagesPage"), "ArchiveRecusPage");
        QTest::newRow("reçus à envoyer") << orgDe("avec") << defaut << 2 << avecRecus;
        // The tontine tile comes first and needs both the type and the module: the next row has
        // the type without the module and falls back to the base list.
        QTest::newRow("tontine") << orgDe("tontine") << (defaut + QStringList{"tontine"}) << 0
                                 << (QStringList{"TontinesPage"} + tuilesAvec);
        QTest::newRow("tontine sans son module") << orgDe("tontine") << defaut << 0 << tuilesAvec;
        QStringList prive = tuilesAvec;
        // Index 1 puts the creditor's page straight after ReunionsPage.
        prive.insert(1, "EspaceCreancierPage");
        QTest::newRow("credit_prive") << orgDe("credit_prive") << defaut << 0 << prive;
        // CaissePage stays although the caisse module is off, while the counting, accounting,
        // credit and closing tiles go. The next row shows that sanctions alone is enough to keep
        // it.
        QTest::newRow("caisse coupée, solidarité et amendes")
            << orgDe("avec") << QStringList{"reunions", "epargne", "solidarite", "sanctions"} << 0
            << QStringList{"ReunionsPage", "MembresPage", "CaissePage", "CasSociauxPage", "SituationPage",
                   "DecisionsPage", "AlertesPage", "ReglagesPage", "EquipePage"};
        QTest::newRow("amendes seules") << orgDe("avec") << QStringList{"sanctions"} << 0
                                        << QStringList{"MembresPage", "CaissePage", "AlertesPage", "ReglagesPage",
                                               "EquipePage"};
        // These four tiles depend on no module, so they are what is left when everything is cut.
        QTest::newRow("aucun module") << orgDe("avec") << QStringList{} << 0
                                      << QStringList{"MembresPage", "AlertesPage", "ReglagesPage", "EquipePage"};
        // A custom role sees only what its permissions open.
        QTest::newRow("rôle sur mesure") << orgDe("avec", "perso", Json{{"permissions", {{"reunion", true}}}}) << defaut
                                         << 3 << QStringList{"ReunionsPage", "MembresPage", "DecisionsPage"};
    }
    void tuiles()
    {
        QFETCH(Json, org);
        QFETCH(QStringList, modules);
        QFETCH(int, recus);
        QFETCH(QStringList, attendues);
        // Whole lists are compared, so a tile that is extra, missing or out of place fails. In the
        // custom-role row three receipts are waiting, yet no archive tile is expected: the
        // permissions come before the count.
        QCOMPARE(pages(moyeu::tuiles(contexte(org, modules, recus))), attendues);
    }

    void libellesCreditPrive()
    {
        // The type changes the wording but not the page names, so the same lookup works for both
        // organisations. The list is kept in a variable because the pointers from entree refer to
        // it.
        const auto t = moyeu::tuiles(contexte(orgDe("credit_prive")));
        QCOMPARE(entree(t, "MembresPage")->libelle, QStringLiteral("Débiteurs"));
        QCOMPARE(entree(t, "CreditsPage")->libelle, QStringLiteral("Prêts et créances"));
        QCOMPARE(entree(t, "EspaceCreancierPage")->rubrique, QStringLiteral("credits"));
        const auto a = moyeu::tuiles(contexte(orgDe("avec")));
        QCOMPARE(entree(a, "MembresPage")->libelle, QStringLiteral("Membres"));
        QCOMPARE(entree(a, "CreditsPage")->libelle, QStringLiteral("Crédits"));
        // Tab 2 is the members' tab, and its label has to follow the tile's wording.
        QCOMPARE(moyeu::libelleOnglet(2, orgDe("credit_prive")), QStringLiteral("Débiteurs"));
    }

    void gatesEtCadenas()
    {
        // One receipt is waiting so that the archive tile exists and its section can be read
        // below.
        moyeu::Contexte c = contexte(orgDe("avec"), moyeu::modulesParDefaut(), 1);
        auto t = moyeu::tuiles(c);
        // Nothing protected: only the forced gate and the rules page show a padlock.
        for (const auto &e : t)
            QCOMPARE(e.cadenas, e.page == "CloturePage" || e.page == "ReglagesPage");
        // The closing page asks for the code whatever is locked: its gate comes from toujours, so
        // it names no section.
        QVERIFY(entree(t, "CloturePage")->toujours);
        QVERIFY(entree(t, "CloturePage")->rubrique.isEmpty());
        // The settings page is guarded by a right, not by a section, which is why its padlock
        // shows even when nothing is locked.
        QCOMPARE(entree(t, "ReglagesPage")->droit, QStringLiteral("reglages"));
        QVERIFY(entree(t, "ReglagesPage")->rubrique.isEmpty());
        QCOMPARE(entree(t, "SituationPage")->rubrique, QStringLiteral("situation"));
        QCOMPARE(entree(t, "ArchiveRecusPage")->rubrique, QStringLiteral("archive"));
        QVERIFY(entree(t, "ReunionsPage")->rubrique.isEmpty());

        // Locking a section can reach several tiles: with membres and caisse locked, the counting
        // and accounting pages get a padlock too. The closing and settings pages had theirs
        // already.
        c.verrous = {"membres", "caisse"};
        // The tiles are values computed from the context at the time of the call, so they must be
        // built again after the locks change.
        t = moyeu::tuiles(c);
        for (const char *p :
            {"MembresPage", "CaissePage", "ComptagePage", "ComptabilitePage", "CloturePage", "ReglagesPage"})
            QVERIFY2(entree(t, p)->cadenas, p);
        // These must stay open: a lock on two sections does not spread to the others.
        for (const char *p : {"CreditsPage", "SituationPage", "ReunionsPage", "EquipePage"})
            QVERIFY2(!entree(t, p)->cadenas, p);
        c.verrous.clear();
        QVERIFY(!entree(moyeu::tuiles(c), "MembresPage")->cadenas);
    }

    void badgeAlertes()
    {
        moyeu::Contexte c = contexte(orgDe("avec"));
        // The badge adds both levels, 1 + 2 = 3, and one grave alert is enough to turn it red.
        // Without it the badge falls to 2 and loses the colour.
        c.graves = 1;
        c.attentions = 2;
        // The dereference copies the entry before the temporary list is destroyed at the end of
        // the statement.
        auto e = *entree(moyeu::tuiles(c), "AlertesPage");
        QCOMPARE(e.badge, 3);
        QVERIFY(e.rouge);
        c.graves = 0;
        e = *entree(moyeu::tuiles(c), "AlertesPage");
        QCOMPARE(e.badge, 2);
        QVERIFY(!e.rouge);
        // Only info alerts: they are not counted anywhere.
        c.attentions = 0;
        QCOMPARE(entree(moyeu::tuiles(c), "AlertesPage")->badge, 0);
    }

    void lignesPlus_data()
    {
        QTest::addColumn<Json>("org");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QStringList>("attendues");
        const QStringList defaut = moyeu::modulesParDefaut();
        // The full set of rows, in order, for an owner with the default modules. The archive is
        // listed here with no receipt waiting, unlike its tile.
        const QStringList tout = {"EquipePage", "BailleursPage", "TableauBordPage", "DecisionsPage", "PerformancePage",
            "ComptabilitePage", "ValidationsPage", "JournalPage", "RapprochementPage", "RisquesReseauPage",
            "ArchiveRecusPage", "DevisesPage", "ReglagesPage", "ModulesPage", "ParametresPage"};
        QTest::newRow("propriétaire") << orgDe("avec") << defaut << tout;
        QStringList ancienne = tout;
        // The row goes between the dashboard and the decisions.
        ancienne.insert(3, "TontinesPage");
        // With the module still on under another type, the tontine page is reached from here. In
        // the next row the type is tontine, the page already has its tile, and the row is not
        // repeated.
        QTest::newRow("tontine activée autrefois") << orgDe("avec") << (defaut + QStringList{"tontine"}) << ancienne;
        QTest::newRow("organisation tontine") << orgDe("tontine") << (defaut + QStringList{"tontine"}) << tout;
        QStringList partenaire = tout;
        // The built-in partner role also loses the network risks. The custom role below whose name
        // begins with "Bailleur" loses them too, while the one named "Caissier" keeps them, so for
        // custom roles the name makes the difference.
        partenaire.removeAll("RisquesReseauPage");
        partenaire.removeAll("BailleursPage"); // the built-in partner role does not see the donors' register
        QTest::newRow("bailleur invité") << orgDe("avec", "partenaire") << defaut << partenaire;
        QTest::newRow("rôle sur mesure de bailleur")
            << orgDe("avec", "perso", Json{{"role_nom", "Bailleur · tableau de bord"}}) << defaut
            << QStringList{"ParametresPage"};
        QTest::newRow("rôle sur mesure ordinaire") << orgDe("avec", "perso", Json{{"role_nom", "Caissier"}}) << defaut
                                                   << QStringList{"RisquesReseauPage", "ParametresPage"};
        // With meetings as the only module, four rows go: performance, accounting, validations and
        // reconciliation. The currencies stay.
        QTest::newRow("sans argent") << orgDe("avec") << QStringList{"reunions"}
                                     << QStringList{"EquipePage", "BailleursPage", "TableauBordPage", "DecisionsPage",
                                            "JournalPage", "RisquesReseauPage", "ArchiveRecusPage", "DevisesPage",
                                            "ReglagesPage", "ModulesPage", "ParametresPage"};
    }
    void lignesPlus()
    {
        QFETCH(Json, org);
        QFETCH(QStringList, modules);
        QFETCH(QStringList, attendues);
        const auto l = moyeu::lignesPlus(contexte(org, modules));
        QCOMPARE(pages(l), attendues);
        // The application's settings close the list for every role tested, even when they are the
        // only row left.
        QCOMPARE(l.last().libelle, QStringLiteral("Paramètres de l'application"));
    }

    void gatesDuPlus()
    {
        const auto l = moyeu::lignesPlus(contexte(orgDe("avec")));
        // The modules page carries both a right and a section, while the settings page carries the
        // right alone, so locking sections bears only on the first.
        QCOMPARE(entree(l, "ModulesPage")->droit, QStringLiteral("reglages"));
        QCOMPARE(entree(l, "ModulesPage")->rubrique, QStringLiteral("modules"));
        QCOMPARE(entree(l, "ReglagesPage")->droit, QStringLiteral("reglages"));
        QVERIFY(entree(l, "ReglagesPage")->rubrique.isEmpty());
        QCOMPARE(entree(l, "BailleursPage")->rubrique, QStringLiteral("bailleurs"));
        QCOMPARE(entree(l, "DevisesPage")->rubrique, QStringLiteral("devises"));
        // An empty section means the row names nothing that could be locked.
        QVERIFY(entree(l, "TableauBordPage")->rubrique.isEmpty());
        QCOMPARE(entree(l, "ModulesPage")->sousTitre,
            QStringLiteral("Activer ou couper une rubrique (crédit, épargne, réunions…) · accès protégé"));
    }

    void carteRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("sousTitre");
        QTest::newRow("perso") << "perso"
                               << "Tu vois seulement les rubriques que le propriétaire t'a ouvertes.";
        QTest::newRow("president") << "president"
                                   << "Tout voir et tout faire, sauf gérer l'équipe et supprimer l'organisation";
        QTest::newRow("secretaire") << "secretaire"
                                    << "Réunions, présences et membres";
        QTest::newRow("tresorier") << "tresorier"
                                   << "Réunions, crédits, caisse, devises et validations";
        QTest::newRow("agent") << "agent"
                               << "Saisir les réunions seulement";
        QTest::newRow("lecteur") << "lecteur"
                                 << "Tout voir, ne rien modifier";
        QTest::newRow("partenaire") << "partenaire"
                                    << "Voir les rapports (bailleur, ONG, fédération)";
        QTest::newRow("proprietaire") << "proprietaire"
                                      << "Tous les droits sur cette organisation";
        // A role code outside the known ones gets the same subtitle as the owner. This function
        // chooses a text only; it gives no rights.
        QTest::newRow("inconnu") << "chef"
                                 << "Tous les droits sur cette organisation";
    }
    void carteRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, sousTitre);
        QCOMPARE(moyeu::sousTitreRole(role), sousTitre);
    }

    void onglets_data()
    {
        QTest::addColumn<Json>("org");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QList<int>>("disponibles");
        QTest::addColumn<int>("choisi");
        QTest::addColumn<int>("affiche");
        const QStringList defaut = moyeu::modulesParDefaut();
        // choisi is the tab asked for and affiche the one really shown. Here tab 1 is available,
        // so the choice is kept.
        QTest::newRow("tous") << orgDe("avec") << defaut << QList<int>{0, 1, 2, 3} << 1 << 1;
        // Cutting the meetings removes tab 1, so a choice of 1 falls back to 0. In the next row
        // the role cannot see members, tab 2 is missing and the result is again 0.
        QTest::newRow("réunions coupées") << orgDe("avec") << QStringList{"epargne"} << QList<int>{0, 2, 3} << 1 << 0;
        QTest::newRow("membres invisibles") << orgDe("avec", "perso", Json{{"permissions", {{"voir_reunions", true}}}})
                                            << defaut << QList<int>{0, 1, 3} << 2 << 0;
        // A custom role without any permission still has the first and last tabs, so the fallback
        // always has a tab to land on.
        QTest::newRow("plus toujours là") << orgDe("avec", "perso") << defaut << QList<int>{0, 3} << 3 << 3;
    }
    void onglets()
    {
        QFETCH(Json, org);
        QFETCH(QStringList, modules);
        QFETCH(QList<int>, disponibles);
        QFETCH(int, choisi);
        QFETCH(int, affiche);
        const QList<int> o = moyeu::onglets(contexte(org, modules));
        QCOMPARE(o, disponibles);
        // The choice is looked up by tab number, not by position: in the last row 3 is kept
        // although the list has only two entries.
        QCOMPARE(moyeu::ongletAffiche(choisi, o), affiche);
    }

    void entete()
    {
        Json org = orgDe("avec");
        // Replaces the helper's placeholder name, since the header line shows the type's own name,
        // followed by the variant in brackets when there is one.
        org["types_organisation"]["nom"] = "AVEC";
        QCOMPARE(moyeu::ligneType(org), QStringLiteral("AVEC"));
        org["variante"] = "urbaine";
        QCOMPARE(moyeu::ligneType(org), QStringLiteral("AVEC (urbaine)"));
        // Without a type the line is empty, with no placeholder text.
        QCOMPARE(moyeu::ligneType(orgDe(QString())), QString());

        // A member with no actif key counts as active; only an explicit false removes one. So a
        // and c count, b does not, and the total is 2.
        const Json membres =
            Json::array({Json{{"id", "a"}}, Json{{"id", "b"}, {"actif", false}}, Json{{"id", "c"}, {"actif", true}}});
        QCOMPARE(moyeu::membresActifs(membres), 2);
        QCOMPARE(moyeu::ligneMembres(org, 2, Json::object()), QStringLiteral("2 membre(s) actif(s)"));
        // The cycle part appears only when a start date is given, written day first, and it does
        // not depend on the count: zero members still show it.
        QCOMPARE(moyeu::ligneMembres(org, 0, Json{{"cycle_debut", "2024-02-01"}}),
            QStringLiteral("0 membre(s) actif(s) · cycle depuis le 01/02/2024"));
        QCOMPARE(
            moyeu::ligneMembres(orgDe("credit_prive"), 3, Json::object()), QStringLiteral("3 débiteur(s) actif(s)"));
        // Who may not see members gets no count.
        QCOMPARE(moyeu::ligneMembres(orgDe("avec", "perso"), 4, Json::object()), QString());
        QCOMPARE(moyeu::titreRole(orgDe("avec", "tresorier")), QStringLiteral("Ton rôle : Trésorier(ère)"));
    }

    void irregularites_data()
    {
        QTest::addColumn<int>("graves");
        QTest::addColumn<int>("attentions");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("grave");
        QTest::addColumn<QString>("titre");
        QTest::addColumn<QString>("sousTitre");
        // With both counts at zero the card is hidden and its texts are empty.
        QTest::newRow("aucune") << 0 << 0 << false << false << QString() << QString();
        QTest::newRow("attention seule") << 0 << 2 << true << false << "2 irrégularité(s) à suivre"
                                         << "Touche pour voir le détail";
        // The title adds both levels, 3 + 1 = 4, while the subtitle names only the 3 grave ones.
        // With no grave alert, as in the row before, the subtitle drops the count.
        QTest::newRow("trois graves et une attention") << 3 << 1 << true << true << "4 irrégularité(s) à suivre"
                                                       << "3 grave(s) · touche pour voir le détail";
    }
    void irregularites()
    {
        QFETCH(int, graves);
        QFETCH(int, attentions);
        QFETCH(bool, visible);
        QFETCH(bool, grave);
        QFETCH(QString, titre);
        QFETCH(QString, sousTitre);
        const moyeu::Irregularites i = moyeu::irregularites(graves, attentions);
        QCOMPARE(i.visible, visible);
        QCOMPARE(i.grave, grave);
        QCOMPARE(i.titre, titre);
        QCOMPARE(i.sousTitre, sousTitre);
    }

    void noticeAlerteGrave()
    {
        // One alert is introduced in the singular with its text; from several on, the number comes
        // first and only the text passed in is quoted.
        QCOMPARE(moyeu::texteAlerteGrave(1, "Caisse négative"), QStringLiteral("Alerte grave : Caisse négative"));
        QCOMPARE(moyeu::texteAlerteGrave(3, "Caisse négative"), QStringLiteral("3 alertes graves. Caisse négative"));
        // The organisations already notified are remembered outside this object, so the record is
        // emptied first; otherwise an earlier call could make the first check fail.
        moyeu::oublierNotices();
        QVERIFY(moyeu::noterNotice("o1"));
        QVERIFY(!moyeu::noterNotice("o1")); // the hub reopened or reloaded
        QVERIFY(moyeu::noterNotice("o2")); // another organisation gets its own
        moyeu::oublierNotices(); // a new run
        QVERIFY(moyeu::noterNotice("o1"));
    }

    void recusAEnvoyer()
    {
        // A null value, such as a list that never loaded, counts as no receipt.
        QCOMPARE(moyeu::recusAEnvoyer(Json()), 0);
        // A receipt is waiting when envoye_le is null or absent, so r1 and r2 count and r3, which
        // has a date, does not.
        QCOMPARE(moyeu::recusAEnvoyer(Json::array({Json{{"id", "r1"}, {"envoye_le", nullptr}}, Json{{"id", "r2"}},
                     Json{{"id", "r3"}, {"envoye_le", "2024-05-01T10:00:00Z"}}})),
            2);
    }
};

// The project's own main macro starts this test instead of QTEST_MAIN. The moc include after it is
// needed because the Q_OBJECT class is defined in this .cpp.
NUVRA_TEST_MAIN(TestMoyeu)
#include "tst_moyeu.moc"
