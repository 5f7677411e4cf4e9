// The organisation hub on screen: before and after its first load, the tiles
// of an "avec", a tontine and a private creditor, padlocks, the forced gate
// of the cycle closing, the right refused on the rules entries, the members
// tab behind the protection check, the tab fallback when a module goes, the
// "Plus" list, the donor's card, pages opened through the registry, and the
// texts of its coloured bands readable in every palette.
#include "core/protection.h"
#include "pages/messages.h"
#include "organisations/ui/moyeu_page.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/navigation.h"
#include "support/dialogues_test.h"
#include "platform/preferences_app.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

// Builds the organisation as the hub receives it. Without a role, mon_role is left out, and the
// hub then shows the user as "Propriétaire".
Json orgDeOrgpage(const char *type, const char *role = nullptr, const char *nom = "AVEC Tujenge")
{
    // The comparison goes through std::string because two const char pointers would be compared by
    // address. Types other than "avec" carry their code as their name.
    Json o = Json{{"id", "org-hub"}, {"nom", nom}, {"pays_code", "CD"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", type}, {"nom", type == std::string("avec") ? "AVEC" : type}}}};
    if (role)
        o["mon_role"] = role;
    return o;
}

// The data copy the hub reads, small enough to predict what it shows. The parameter sets the
// active modules, on which the tiles and the tabs depend.
Json snapshotOrgpage(
    Json mods = Json::array({"reunions", "epargne", "credit", "solidarite", "sanctions", "caisse", "cloture"}))
{
    Json s = Json::object();
    // Three members, the third with actif false; the two without that field count as active, so
    // the header reads "2 membre(s) actif(s)".
    s["m"] = Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amani"}},
        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Béatrice"}},
        Json{{"id", "m3"}, {"numero", 3}, {"nom_complet", "Chantal"}, {"actif", false}}});
    s["mv"] = Json::array(
        {Json{{"id", "v1"}, {"type", "epargne"}, {"montant", 1500}, {"membre_id", "m1"}, {"devise_code", "CDF"}}});
    // One receipt with a null envoye_le, meaning not yet sent. It alone gives the archive tile its
    // badge of 1 and raises the grave-alert notice, so tests that need the notice can use the
    // default copy.
    s["rec"] = Json::array(
        {Json{{"id", "r1"}, {"membre_id", "m1"}, {"envoye_le", nullptr}, {"cree_le", "2024-05-01T10:00:00Z"}}});
    s["cfg"] = Json{{"cycle_debut", "2024-02-01"}};
    s["mods"] = std::move(mods);
    return s;
}

// Lists the pages of the tiles now in the widget, in child order, which the tests on the first
// tile depend on. The prefix "tuile_" has six characters, so "tuile_ReunionsPage" gives
// "ReunionsPage".
QStringList tuiles(QWidget *w)
{
    QStringList t;
    for (auto *c : w->findChildren<ui::Carte *>())
        if (c->objectName().startsWith(QLatin1String("tuile_")))
            t << c->objectName().mid(6);
    return t;
}

ui::Carte *tuile(QWidget *w, const QString &page)
{
    return w->findChild<ui::Carte *>(QStringLiteral("tuile_") + page);
}

// A missing label gives an empty string, so a comparison with an expected text fails instead of
// crashing.
QString texteDeOrgpage(QWidget *w, const char *nom)
{
    auto *l = w->findChild<QLabel *>(QString::fromUtf8(nom));
    return l ? l->text() : QString();
}

// Takes the entry from the hub's own context, so activer() receives the same data as a tap would
// give it. Some pages stand in both lists, and plus chooses between the home tiles and the "Plus"
// rows. No match gives a default entry.
moyeu::Entree entree(OrgPage *hub, const QString &page, bool plus = false)
{
    for (const moyeu::Entree &e : plus ? moyeu::lignesPlus(hub->contexte()) : moyeu::tuiles(hub->contexte()))
        if (e.page == page)
            return e;
    return {};
}

// A hub as the root of a navigator, shown and loaded.
struct Pile
{
    ui::Navigateur nav;
    OrgPage *hub;
    // Counts the hub's renders. After a reload estCharge() may still hold from the first load, so
    // tests note this counter, call recharger() and wait for it to grow.
    int affichages = 0;
    explicit Pile(const Json &org)
    {
        hub = new OrgPage(org);
        // Connected before the hub is placed and shown, so the first render is counted too. The
        // lambda keeps the address of this Pile, which must therefore stay where it was built.
        QObject::connect(hub, &PageOrg::affichee, [this]() { ++affichages; });
        nav.definirRacine(hub);
        pages::montrer(&nav, {1180, 820});
    }
};

} // namespace

class TestOrgPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        // Animations, locks, the protection's memory and the dismissed notices belong to the
        // process and not to a page, so they are reset here or one test would change the next.
        Pref::animations.definir(false);
        Protection::verrous.clear();
        Protection::reinitialiserMemoire();
        moyeu::oublierNotices();
    }
    void cleanup()
    {
        // Locks set by a test are dropped again and animations turned back on before the
        // environment goes.
        Protection::verrous.clear();
        Pref::animations.definir(true);
        m_env.reset();
    }

    // Rows another client or an older backend wrote: ten closings of one
    // day with a motive of 1 MiB each, and a name of 1 MiB on several lines.
    // The hub opens over that copy as over any other: the name laid out cut
    // with "…", whole in its tooltip, where it is read.
    void textesDemesures()
    {
        // Both texts grow by whole phrases until they reach 1,048,576 bytes, so no accented
        // character is cut in two. The name keeps its start, by which the label is found later.
        std::string motif, nom = "AVEC Tujenge";
        while (motif.size() < (size_t(1) << 20))
            motif += "Décision de l'assemblée sur le fonds social,\nreportée à la prochaine réunion. ";
        while (nom.size() < (size_t(1) << 20))
            nom += " des mamans du marché\nde Kadutu";
        Json snap = snapshotOrgpage();
        snap["clot"] = Json::array();
        // The index fills the last digit of the minutes, so 7 gives "2024-05-05T10:07:00Z". Ten
        // rows is the most this form can hold: an eleventh would give an invalid time.
        for (int i = 0; i < 10; ++i)
            snap["clot"].push_back(Json{{"le", "2024-05-05T10:0" + std::to_string(i) + ":00Z"},
                {"jusqu_au", "2024-04-30"}, {"action", "cloture"}, {"motif", motif}});
        const Json org = pages::semerOrg(orgDeOrgpage("avec", "proprietaire", nom.c_str()), snap);
        Pile p(org);
        QTRY_VERIFY(p.affichages > 0);
        QLabel *ligneNom = nullptr;
        // The label is looked for by its tooltip because its visible text is shortened.
        for (auto *l : p.hub->findChild<QFrame *>(QStringLiteral("entete"))->findChildren<QLabel *>())
            if (l->toolTip().startsWith(QLatin1String("AVEC Tujenge des mamans")))
                ligneNom = l;
        QVERIFY(ligneNom);
        // The tooltip must hold the full text, line breaks included, while the label itself stays
        // under 300 characters.
        QCOMPARE(ligneNom->toolTip(), qs(nom));
        QVERIFY2(ligneNom->text().endsWith(QStringLiteral("…")) && ligneNom->text().size() < 300,
            qPrintable(ligneNom->text()));
        QVERIFY(tuiles(p.hub).contains(QStringLiteral("ReunionsPage")));
        QVERIFY(pages::capturer(&p.nav, QStringLiteral("moyeu_textes_demesures")));
    }

    void avantEtSansChargement()
    {
        // No copy on the device and no server: header, tiles and tabs stay usable.
        OrgPage hub(orgDeOrgpage("avec"));
        // Checked before the hub is shown: the constructor alone already draws the header, the
        // tiles and the progress indicator, with zero members for want of data.
        QCOMPARE(texteDeOrgpage(&hub, "ligneMembres"), QStringLiteral("0 membre(s) actif(s)"));
        QVERIFY(hub.findChild<QWidget *>(QStringLiteral("progression")));
        QVERIFY(tuiles(&hub).contains(QStringLiteral("ReunionsPage")));
        QVERIFY(!hub.findChild<QWidget *>(QStringLiteral("carteIrregularites")));
        pages::montrer(&hub);
        // No copy was stored for this organisation, so the load ends in an error. The progress
        // indicator must then give way to the message, while the tiles and the navigation remain.
        QTRY_VERIFY(!hub.erreur().isEmpty());
        QCOMPARE(texteDeOrgpage(&hub, "etatPage"),
            QStringLiteral("Données indisponibles hors ligne. Ouvre cette organisation une fois avec Internet."));
        QVERIFY(!hub.findChild<QWidget *>(QStringLiteral("progression")));
        QCOMPARE(tuiles(&hub).size(), 13);
        QVERIFY(hub.findChild<ui::NavigationBas *>(QStringLiteral("navigationOrg")));
    }

    void accueilAvec()
    {
        const Json org = pages::semerOrg(orgDeOrgpage("avec"), snapshotOrgpage());
        Pile p(org);
        QTRY_VERIFY(p.hub->estCharge());
        // Chantal is inactive, which leaves two of the three members, and cycle_debut "2024-02-01"
        // is written day first.
        QCOMPARE(
            texteDeOrgpage(p.hub, "ligneMembres"), QStringLiteral("2 membre(s) actif(s) · cycle depuis le 01/02/2024"));
        QCOMPARE(texteDeOrgpage(p.hub, "ligneType"), QStringLiteral("AVEC"));
        QCOMPARE(texteDeOrgpage(p.hub, "ligneRole"), QStringLiteral("Ton rôle : Propriétaire"));
        const QStringList t = tuiles(p.hub);
        QCOMPARE(t.first(), QStringLiteral("ReunionsPage"));
        QVERIFY(t.contains(QStringLiteral("ArchiveRecusPage"))); // one receipt waits
        QCOMPARE(tuile(p.hub, "ArchiveRecusPage")->property("badge").toInt(), 1);
        // No lock is set on the device here, yet the closing and the settings carry a padlock,
        // while the members do not.
        QVERIFY(tuile(p.hub, "CloturePage")->property("cadenas").toBool());
        QVERIFY(tuile(p.hub, "ReglagesPage")->property("cadenas").toBool());
        QVERIFY(!tuile(p.hub, "MembresPage")->property("cadenas").toBool());
        QTest::qWait(40);
        QVERIFY(pages::capturer(&p.nav, QStringLiteral("hub_avec")));
        QVERIFY(pages::aLaPlusPetiteTaille(&p.nav, QStringLiteral("hub_avec")));

        // A section protected on this device shows its padlock at the next render.
        Protection::verrous = {QStringLiteral("membres")};
        p.hub->recharger();
        // Changing the locks redraws nothing by itself; the reload does. The tile is looked up
        // again and tested for null because a render may replace the tiles.
        QTRY_VERIFY(tuile(p.hub, "MembresPage") && tuile(p.hub, "MembresPage")->property("cadenas").toBool());
    }

    // The grave-alert notice says what the data says now: its text follows
    // a reload, and it goes once no grave alert is left.
    void noticeSuitLesDonnees()
    {
        // Two receipts wait instead of one, so that the count in the notice can be seen going from
        // 2 to 1 and then to none.
        Json snap = snapshotOrgpage();
        snap["rec"] = Json::array(
            {Json{{"id", "r1"}, {"membre_id", "m1"}, {"envoye_le", nullptr}, {"cree_le", "2024-05-01T10:00:00Z"}},
                Json{{"id", "r2"}, {"membre_id", "m1"}, {"envoye_le", nullptr}, {"cree_le", "2024-05-01T10:00:00Z"}}});
        const Json org = pages::semerOrg(orgDeOrgpage("avec"), snap);
        Pile p(org);
        // Searches afresh at each call: a pointer kept across a reload could point to a deleted
        // frame.
        const auto notice = [&p]() { return p.hub->findChild<QFrame *>(QStringLiteral("noticeGrave")); };
        QTRY_VERIFY(notice());
        QCOMPARE(texteDeOrgpage(p.hub, "texteNotice"),
            QStringLiteral("Alerte grave : 2 reçu(s) pas encore envoyé(s) au membre"));

        snap["rec"][1]["envoye_le"] = "2024-05-02T10:00:00Z";
        pages::semerOrg(org, snap);
        // Noted before the reload. The old notice is still on screen at that moment, so waiting
        // for the notice alone would succeed at once and read the old text.
        const int avant = p.affichages;
        p.hub->recharger();
        QTRY_VERIFY(p.affichages > avant);
        QVERIFY(notice());
        QCOMPARE(texteDeOrgpage(p.hub, "texteNotice"),
            QStringLiteral("Alerte grave : 1 reçu(s) pas encore envoyé(s) au membre"));
        // The frame keeps its sentence in a property as well, which has to follow the label.
        QCOMPARE(notice()->property("texte").toString(), texteDeOrgpage(p.hub, "texteNotice"));

        snap["rec"][0]["envoye_le"] = "2024-05-02T10:00:00Z";
        pages::semerOrg(org, snap);
        const int ensuite = p.affichages;
        p.hub->recharger();
        QTRY_VERIFY(p.affichages > ensuite);
        // With both receipts sent there is no grave alert left, and the frame is gone rather than
        // empty.
        QVERIFY(!notice());

        // Shown again (a new run), Escape closes it.
        moyeu::oublierNotices();
        // One receipt is unsent again. The dismissed notices were just forgotten, so the notice
        // can come back.
        snap["rec"][0]["envoye_le"] = nullptr;
        pages::semerOrg(org, snap);
        p.hub->recharger();
        QTRY_VERIFY(notice());
        // The key goes to the widget that has the focus, as it would from a keyboard, or to the
        // hub when none has it. The cast gives both branches of the conditional the same type.
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget *>(p.hub), Qt::Key_Escape);
        QTRY_VERIFY(!notice());
    }

    // In every palette, light or dark, each text on the hub's coloured bands
    // reads at 4.5:1: the banner's name, type, members and role on the
    // action colour; the grave-alert notice's sentence, its "Voir" and its
    // cross on the losses colour; a tile's badge. Drawn again in the new
    // palette, the notice too.
    void bandeauxLisibles()
    {
        const Json org = pages::semerOrg(orgDeOrgpage("avec"), snapshotOrgpage());
        Pile p(org);
        p.nav.resize(1280, 800);
        QTRY_VERIFY(p.hub->findChild<QFrame *>(QStringLiteral("noticeGrave")));
        for (const QString &cle : theme::palettes().keys()) {
            // The palette is global: it is set, turned into the style sheet and then drawn again,
            // in that order, so that the widgets are rebuilt with the new colours.
            theme::pal = theme::palettes().value(cle);
            ui::appliquerStyle(theme::pal, 1.0);
            theme::redessinerTout();
            // Carries out the pending deleteLater() calls now. Otherwise a header from the
            // previous palette could still be found by name and be measured in place of the new
            // one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTRY_COMPARE(p.hub->findChildren<QWidget *>(QStringLiteral("entete")).size(), 1);
            QCOMPARE(texteDeOrgpage(p.hub, "ligneRole"), QStringLiteral("Ton rôle : Propriétaire"));
            QVERIFY2(pages::textesLisiblesSur(p.hub->findChild<QWidget *>(QStringLiteral("entete")), theme::em()),
                qPrintable(cle));
            auto *notice = p.hub->findChild<QFrame *>(QStringLiteral("noticeGrave"));
            QVERIFY(notice && notice->isVisible());
            QCOMPARE(notice->findChild<QPushButton *>(QStringLiteral("voirNotice"))->text(), QStringLiteral("Voir"));
            QVERIFY2(pages::textesLisiblesSur(notice, theme::bord()), qPrintable(cle));
            const QList<QLabel *> badges = p.hub->findChildren<QLabel *>(QStringLiteral("badge"));
            // Without this check, a hub with no badge would skip the loop below and pass without a
            // single badge being measured.
            QVERIFY(!badges.isEmpty());
            for (QLabel *badge : badges)
                QVERIFY2(pages::textesLisiblesSur(badge, theme::bord()), qPrintable(cle));
            QVERIFY(pages::capturer(&p.nav, QStringLiteral("hub_bandeaux_%1_1280x800").arg(cle)));
        }
        // Puts the light palette back, since the global would otherwise carry the last one of the
        // loop into the tests that follow.
        theme::pal = theme::palettes().value(QStringLiteral("clair"));
        ui::appliquerStyle(theme::pal, 1.0);
    }

    void accueilTontineEtCreancier()
    {
        Json mods = Json::array({"reunions", "epargne", "caisse", "tontine"});
        {
            // Both organisations share the id "org-hub", so each has its own block: the first hub
            // is destroyed before the second copy is stored.
            const Json org = pages::semerOrg(orgDeOrgpage("tontine", nullptr, "Tontine Umoja"), snapshotOrgpage(mods));
            Pile p(org);
            QTRY_VERIFY(p.hub->estCharge());
            // For a tontine its own page comes first, where an "avec" starts with the meetings.
            QCOMPARE(tuiles(p.hub).first(), QStringLiteral("TontinesPage"));
            QTest::qWait(40);
            QVERIFY(pages::capturer(&p.nav, QStringLiteral("hub_tontine")));
            // From its short home to the long "Plus" and back, the body keeps
            // its place: nothing shifts sideways.
            const QList<int> onglets = moyeu::onglets(p.hub->contexte());
            pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
                p.nav.resize(taille);
                QTRY_COMPARE(p.hub->width(), taille.width());
                QList<int> gauches;
                // Home, "Plus", then home again. choisirDestination() takes a position in the bar
                // and not a tab number, hence indexOf(): with the tabs {0, 2, 3}, tab 3 is at
                // position 2.
                for (const int onglet : {0, 3, 0}) {
                    attendre(p.hub->choisirDestination(int(onglets.indexOf(onglet))));
                    QTRY_COMPARE(p.hub->onglet(), onglet);
                    // Lets the layout requests posted by the tab change run before the position is
                    // measured.
                    for (int i = 0; i < 3; ++i)
                        QCoreApplication::processEvents();
                    // The left edge of the body in the navigator's coordinates. A scroll bar that
                    // appears on the long tab and narrows the view would move a centred body
                    // sideways.
                    gauches << p.hub->contenu()->mapTo(&p.nav, QPoint()).x();
                    QVERIFY2(pages::sansDefilementInutile(&p.nav), qPrintable(QString::number(onglet) + suffixe));
                    QVERIFY(pages::capturer(&p.nav, QStringLiteral("hub_tontine_%1").arg(onglet) + suffixe));
                }
                // Compares the three positions with a list of three times the first one, so a
                // shift on either change of tab fails.
                QCOMPARE(gauches, QList<int>(3, gauches.first()));
            });
        }
        {
            const Json org = pages::semerOrg(orgDeOrgpage("credit_prive", nullptr, "Prêts Kalala"),
                snapshotOrgpage(Json::array({"credit", "caisse"})));
            Pile p(org);
            QTRY_VERIFY(p.hub->estCharge());
            QVERIFY(tuiles(p.hub).contains(QStringLiteral("EspaceCreancierPage")));
            // A private creditor opens the same pages under other words: the members become
            // debtors and the credits become loans and claims.
            QCOMPARE(tuile(p.hub, "MembresPage")->property("libelle").toString(), QStringLiteral("Débiteurs"));
            QCOMPARE(tuile(p.hub, "CreditsPage")->property("libelle").toString(), QStringLiteral("Prêts et créances"));
            QTest::qWait(40);
            QVERIFY(pages::capturer(&p.nav, QStringLiteral("hub_credit_prive")));
        }
    }

    void pageNonConstruite()
    {
        const Json org = pages::semerOrg(orgDeOrgpage("avec"), snapshotOrgpage());
        Pile p(org);
        QTRY_VERIFY(p.hub->estCharge());
        // Noted before the page opens, to recognise the render that follows its closing.
        const int avant = p.affichages;
        // A row whose page is not in the registry.
        QVERIFY(!registre::existe(QStringLiteral("PageEssaiAVenir")));
        // The result is not waited for: the test goes on while the page is open and closes it
        // itself further down.
        p.hub->activer(
            moyeu::Entree{.page = QStringLiteral("PageEssaiAVenir"), .libelle = QStringLiteral("Tableau de bord")});
        QTRY_COMPARE(p.nav.profondeur(), 2);
        // A page the registry does not know opens a placeholder on the stack instead of doing
        // nothing.
        QCOMPARE(p.nav.courante()->objectName(), QStringLiteral("pageAVenir"));
        QTest::qWait(40);
        QVERIFY(pages::capturer(&p.nav, QStringLiteral("hub_page_a_venir")));
        p.nav.courante()->fermer();
        QTRY_COMPARE(p.nav.profondeur(), 1);
        QTRY_VERIFY(p.affichages > avant); // reloaded after the page closed
    }

    void clotureDemandeToujoursLeCode()
    {
        const Json org = pages::semerOrg(orgDeOrgpage("avec"), snapshotOrgpage());
        Pile p(org);
        QTRY_VERIFY(p.hub->estCharge());
        const int avant = p.affichages;
        // The count of dialogs seen runs on from earlier tests, so the checks compare with this
        // starting value and not with zero.
        const int vus = dialogues_test::vus();
        // Set before activer(), since the wait below ends only once the dialog has been answered.
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) { d->reject(); });
        attendre(p.hub->activer(entree(p.hub, "CloturePage")));
        // init() cleared the locks and this test sets none, yet the code is asked for exactly
        // once: the closing does not depend on the device's settings.
        QCOMPARE(dialogues_test::vus(), vus + 1);
        QCOMPARE(p.nav.profondeur(), 1);
        QTRY_VERIFY(p.affichages > avant); // reloaded after the refusal too
    }

    void reglagesRefuses()
    {
        // A reader sees the rules entries but lacks the right to change them.
        const Json org = pages::semerOrg(orgDeOrgpage("avec", "lecteur"), snapshotOrgpage());
        Pile p(org);
        QTRY_VERIFY(p.hub->estCharge());
        const int vus = dialogues_test::vus();
        QVERIFY(tuile(p.hub, "ReglagesPage"));
        // Three ways in are tried: the settings from the home tile, then the settings and the
        // modules from the "Plus" list.
        attendre(p.hub->activer(entree(p.hub, "ReglagesPage")));
        attendre(p.hub->activer(entree(p.hub, "ReglagesPage", true)));
        attendre(p.hub->activer(entree(p.hub, "ModulesPage", true)));
        // Leaves time for a page or a dialog opened late to appear before its absence is checked.
        QTest::qWait(50);
        QCOMPARE(p.nav.profondeur(), 1);
        // The settings tile carries a padlock, but no code is asked for: a missing right refuses
        // before the protection step is reached.
        QCOMPARE(dialogues_test::vus(), vus);
    }

    void ongletMembresProtege()
    {
        const Json org = pages::semerOrg(orgDeOrgpage("avec"), snapshotOrgpage());
        Protection::verrous = {QStringLiteral("membres")};
        Pile p(org);
        QTRY_VERIFY(p.hub->estCharge());
        const int vus = dialogues_test::vus();
        dialogues_test::quand(QStringLiteral("dialogueProtection"), [](QDialog *d) { d->reject(); });
        // The meetings module is active, so the tabs are {0, 1, 2, 3} and position 2 is the
        // members tab.
        attendre(p.hub->choisirDestination(2));
        QCOMPARE(dialogues_test::vus(), vus + 1);
        // After a refused code the hub stays on the tab it was on.
        QCOMPARE(p.hub->onglet(), 0);
        // Unprotected, the tab opens at once and shows the members page in place.
        Protection::verrous.clear();
        attendre(p.hub->choisirDestination(2));
        QCOMPARE(p.hub->onglet(), 2);
        // The same count as after the refusal: the second opening showed no dialog.
        QCOMPARE(dialogues_test::vus(), vus + 1);
        QVERIFY(p.hub->findChild<QWidget *>(QStringLiteral("hoteOnglet"))->isVisible());
    }

    void ongletReunionsRetombe()
    {
        const Json org = pages::semerOrg(orgDeOrgpage("avec"), snapshotOrgpage());
        Pile p(org);
        QTRY_VERIFY(p.hub->estCharge());
        attendre(p.hub->choisirDestination(1));
        QCOMPARE(p.hub->onglet(), 1);
        // The meetings module is switched off: after the reload the home tab is back.
        pages::semerOrg(org, snapshotOrgpage(Json::array({"epargne", "caisse"})));
        // The open hub still holds the old modules; the copy stored just above takes effect
        // through this reload.
        p.hub->recharger();
        QTRY_COMPARE(p.hub->onglet(), 0);
        // Tab numbers are fixed and do not close up: without the meetings the list is {0, 2, 3},
        // so the members tab keeps number 2 but moves to position 1.
        QCOMPARE(moyeu::onglets(p.hub->contexte()), (QList<int>{0, 2, 3}));
        // The host of embedded pages must be hidden as well, or the meetings page would stay over
        // the home tab.
        QVERIFY(!p.hub->findChild<QWidget *>(QStringLiteral("hoteOnglet"))->isVisible());
    }

    void plus()
    {
        const Json org = pages::semerOrg(orgDeOrgpage("avec", "tresorier"), snapshotOrgpage());
        Pile p(org);
        QTRY_VERIFY(p.hub->estCharge());
        // With the four tabs present, position 3 is "Plus".
        attendre(p.hub->choisirDestination(3));
        QCOMPARE(p.hub->onglet(), 3);
        QCOMPARE(texteDeOrgpage(p.hub, "titreRole"), QStringLiteral("Ton rôle : Trésorier(ère)"));
        QCOMPARE(texteDeOrgpage(p.hub, "sousTitreRole"),
            QStringLiteral("Réunions, crédits, caisse, devises et validations"));
        QVERIFY(p.hub->findChild<ui::Carte *>(QStringLiteral("ligne_ParametresPage")));
        // The home tiles are removed when "Plus" is shown, so a search by name does not mix the
        // two lists.
        QVERIFY(tuiles(p.hub).isEmpty());
        QTest::qWait(40); // the new rows are shown from the event loop
        QVERIFY(pages::capturer(&p.nav, QStringLiteral("hub_plus")));
        QVERIFY(pages::aLaPlusPetiteTaille(&p.nav, QStringLiteral("hub_plus")));
        // The grave-alert notice stands under the body: no row is under it,
        // the last one included once scrolled to the end.
        auto *notice = p.hub->findChild<QFrame *>(QStringLiteral("noticeGrave"));
        QVERIFY(notice);
        // Puts the notice, the visible part of the scroll area and each row into the hub's
        // coordinates. A row is first clipped to the visible part, so one that is scrolled out of
        // view does not count as covered. The first overlap is logged with its name and both
        // rectangles.
        const auto rienSousLaNotice = [&]() {
            const QRect n(notice->mapTo(p.hub, QPoint()), notice->size());
            const QWidget *vue = p.hub->defilement()->viewport();
            const QRect visible(vue->mapTo(p.hub, QPoint()), vue->size());
            for (const ui::Carte *c : p.hub->contenu()->findChildren<ui::Carte *>()) {
                const QRect r = QRect(c->mapTo(p.hub, QPoint()), c->size()) & visible;
                if (c->isVisible() && r.intersects(n)) {
                    qWarning() << "rangée sous la notice :" << c->objectName() << r << n;
                    return false;
                }
            }
            return true;
        };
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            p.nav.resize(taille);
            QTRY_COMPARE(p.hub->width(), taille.width());
            QScrollBar *barre = p.hub->defilement()->verticalScrollBar();
            // Scrolled to the end, where the last row is the one a notice standing over the body
            // would hide.
            barre->setValue(barre->maximum());
            // Repeated until it holds, because the layout may still be settling after the resize.
            QTRY_VERIFY(rienSousLaNotice());
            QVERIFY(pages::capturer(&p.nav, QStringLiteral("hub_plus_notice") + suffixe));
        });
        // Closed, it gives the body its room back.
        notice->deleteLater();
        // The notice is deleted from the event loop, and the space kept for it under the rows must
        // then shrink to nothing.
        QTRY_COMPARE(p.hub->findChild<QWidget *>(QStringLiteral("placeNotice"))->height(), 0);
        // The application settings open from the last row.
        p.hub->findChild<ui::Carte *>(QStringLiteral("ligne_ParametresPage"))->touchee();
        QTRY_COMPARE(p.nav.profondeur(), 2);
        // The page that opened is a real one and not the placeholder used for unknown pages.
        QVERIFY(p.nav.courante()->objectName() != QStringLiteral("pageAVenir"));
    }

    void carteBailleur()
    {
        const Json org = pages::semerOrg(orgDeOrgpage("avec", "partenaire"), snapshotOrgpage());
        Pile p(org);
        QTRY_VERIFY(p.hub->estCharge());
        // The role "partenaire" is what brings up this card, over the same data copy as the other
        // tests.
        QVERIFY(p.hub->findChild<QWidget *>(QStringLiteral("espaceBailleur")));
        QVERIFY(texteDeOrgpage(p.hub, "texteBailleur")
                    .startsWith(QStringLiteral("Vous suivez AVEC Tujenge : chiffres clés")));
        QTest::qWait(40);
        QVERIFY(pages::capturer(&p.nav, QStringLiteral("hub_bailleur")));
        // The button has to be recognised by its text: the loop goes through the hub's buttons and
        // keeps the one that matches, in place of the first found.
        auto *b = p.hub->findChild<QPushButton *>();
        for (auto *x : p.hub->findChildren<QPushButton *>())
            if (x->text().contains(QStringLiteral("Tous mes groupes financés")))
                b = x;
        b->click();
        QTRY_COMPARE(p.nav.profondeur(), 2);
    }

private:
    // This class starts no test server: the hubs load the copy that semerOrg() stores in this
    // environment, so it is stored before the hub is shown.
    std::unique_ptr<EnvironnementPages> m_env;
};

NUVRA_TEST_MAIN(TestOrgPage)
#include "tst_moyeu_page.moc"
