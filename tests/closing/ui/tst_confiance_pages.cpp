// The performance page, the trust index and the attestations, offscreen
// against the local test server: the index online, offline with its copy
// and without one, a member's index and an answer that is not a map; the
// issue dialogs (consent, validity, leaving), the result dialog, the list
// (200 newest, status, revocation); the performance page and its report;
// and the whole road from the hub with the server stopped at the end.
#include "base/horloge.h"
#include "base/theme.h"
#include "closing/confiance.h"
#include "closing/ui/attestations_page.h"
#include "closing/ui/indice_confiance_page.h"
#include "closing/ui/performance_page.h"
#include "core/horsligne.h"
#include "organisations/moyeu.h"
#include "organisations/ui/moyeu_page.h"
#include "documents/partage.h"
#include "documents/ui/partage.h"
#include "pages/registre.h"
#include "platform/configuration.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/attente.h"
#include "support/bureau_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "support/numerote.h"

#include <QButtonGroup>
#include <QTimer>
#include <QSignalSpy>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace tst_confp {

// Every fixture row carries this id, and the expected cache keys "confiance_o-conf_groupe" and
// "confiance_o-conf_m1" spell it out, so a new value here means changing those literals too.
const char *kOrg = "o-conf";

// Builds the organisation map handed to the pages. Without a role the key "mon_role" is left out
// altogether rather than set to null; the tests that need the issue button use that form, while
// "perso" and "lecteur" stand for people with fewer rights.
Json orgConf(const char *role = nullptr)
{
    Json o = {{"id", kOrg}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", "avec"}, {"nom", "AVEC"}}}};
    if (role)
        o["mon_role"] = role;
    return o;
}

// A group index with mixed types on purpose: the score and one amount are strings, the other
// numbers are plain, so the page has to read both. The last component has a maximum of 0, which
// would divide by zero if its bar were simply points over max.
Json indiceGroupe()
{
    return Json{{"score", "72"}, {"niveau", "Bon"}, {"sujet", "groupe"}, {"organisation", {{"nom", "AVEC Umoja"}}},
        {"depuis", "2024-01-15"}, {"anciennete_mois", 23},
        {"composantes",
            Json::array({Json{{"cle", "par30"}, {"titre", "Portefeuille à risque"}, {"points", 25}, {"max", 30},
                             {"explication", "Peu de retards."}},
                Json{{"cle", "anciennete"}, {"titre", "Ancienneté"}, {"points", 3}, {"max", 15},
                    {"explication", "Près de deux ans."}},
                Json{{"cle", "presence"}, {"titre", "Présence"}, {"points", 0}, {"max", 0},
                    {"explication", "Aucune réunion."}}})},
        {"epargne",
            Json::array({Json{{"montant", 150000}, {"devise", "CDF"}}, Json{{"montant", "12.5"}, {"devise", "USD"}}})},
        {"credits", {{"total", 4}, {"a_temps", 3}, {"en_retard", 1}, {"par30_pct", 2.5}}}};
}

// One "F" among three members: pagePerformance relies on that ratio for its "1 (33 %)". Changing
// the list also breaks the "2 membre(s) actif(s) sur 3" of indiceCalculeDesDonnees.
Json membres3()
{
    return Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Aline Kahindo"}, {"sexe", "F"}},
        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Jean Mutombo"}, {"sexe", "M"}},
        Json{{"id", "m3"}, {"numero", 3}, {"nom_complet", "Paul Kasongo"}, {"sexe", "M"}}});
}

// The organisation's local data with members and modules but no movement, so an amount shown by an
// index page cannot come from here and must come from the server's answer.
Json copieVide()
{
    return Json{{"m", membres3()}, {"mv", Json::array()}, {"equipe", Json::array()},
        {"mods", Json::array({"reunions", "epargne", "credit"})}};
}

// Adds one saving per currency to the empty copy. The USD row comes first, and pagePerformance
// expects USD as its first indicator although the organisation's reference currency is CDF.
Json copieDeuxDevises()
{
    Json s = copieVide();
    s["mv"] = Json::array({Json{{"id", "e1"}, {"membre_id", "m1"}, {"type", "epargne"}, {"montant", 20},
                               {"devise_code", "USD"}, {"date_mouvement", "2026-01-05"}},
        Json{{"id", "e2"}, {"membre_id", "m2"}, {"type", "epargne"}, {"montant", 50000}, {"devise_code", "CDF"},
            {"date_mouvement", "2026-01-05"}}});
    return s;
}

// Collects label texts below w at any depth, in the order findChildren gives them. A null name
// matches every label. Empty labels are dropped, so a caller that takes first() needs at least one
// label with text.
QStringList textes(QWidget *w, const QString &nom = {})
{
    QStringList t;
    for (QLabel *l : w->findChildren<QLabel *>(nom))
        if (!l->text().isEmpty())
            t << l->text();
    return t;
}

// Qt Test runs each private slot as a test of its own, with init() before it and cleanup() after
// it. No test may count on rows, copies or a session left by another one; what they share is built
// again each time.
class TestConfiancePages : public QObject
{
    Q_OBJECT
private slots:
    // The environment is built first and the server on top of it. The site has to be set before a
    // page is made, since the verification note and the link in the PDF are both built on it.
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        ConfigurationApp c;
        c.site = QStringLiteral("https://nuvra.example");
        ConfigurationApp::definir(c);
        // The offline mark is reached through a static call and not through a member, so it is
        // cleared here; deBoutEnBout, for one, ends with the server suspended.
        Local::effacerHorsLigne();
    }
    // Undoes init() in reverse, the server before the environment. Qt Test calls it even when a
    // QVERIFY has left the test early, which is why no test tidies up at its own end.
    void cleanup()
    {
        m_serveur.reset();
        m_env.reset();
    }

    // Online, then offline with the copy: the card, the issue button off.
    void indiceGroupeEnLigneEtHorsLigne()
    {
        const Json org = pages::semerOrg(orgConf(), copieVide());
        connecter();
        // A null "membre_id" marks the group's index. A row set in this table is served as it
        // stands, so the figures checked below are those of indiceGroupe() and not computed ones.
        m_serveur->semer(
            "indices_confiance", Json{{"organisation_id", kOrg}, {"membre_id", nullptr}, {"indice", indiceGroupe()}});
        auto *page = new IndiceConfiancePage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(!page->enChargement());
        QCOMPARE(page->barre()->titre(), QStringLiteral("Confiance du groupe"));
        QCOMPARE(page->cle(), QStringLiteral("confiance_o-conf_groupe"));
        const auto appels = m_serveur->journal(QStringLiteral("/rpc/indice_confiance"));
        QCOMPARE(appels.size(), 1);
        QVERIFY(json::decoder(QString::fromUtf8(appels[0].corps))["p_membre"].is_null());
        // Loading online also stores the answer under the page's key. The offline half of this
        // test lives on that copy, so a failure here explains one further down.
        QCOMPARE(json::texte(*Local::lire(page->cle()), "niveau"), QStringLiteral("Bon"));
        QVERIFY(!page->horsLigne());
        auto *jauge = page->findChild<QWidget *>(QStringLiteral("jauge"));
        QCOMPARE(jauge->property("texte").toString(), QStringLiteral("72"));
        // The gauge is filled to score over 100: the string "72" gives 0.72.
        QCOMPARE(jauge->property("remplissage").toDouble(), 0.72);
        QStringList barres;
        // The components stand at 25 of 30, 3 of 15 and 0 of 0, and the three bars must show three
        // different theme colours. Both lists are sorted, so the check is on the set of colours
        // and not on which bar has which.
        for (QWidget *b : page->findChildren<QWidget *>(QStringLiteral("barre")))
            barres << b->property("couleur").value<QColor>().name();
        barres.sort();
        QStringList attendues = {theme::em().name(), theme::dore().name(), theme::bord().name()};
        attendues.sort();
        QCOMPARE(barres, attendues);
        // Amounts are grouped by thousands and written with a decimal comma, so 150000 becomes
        // "150 000" and "12.5" becomes "12,50", while the percentage keeps its point. The order of
        // the lines counts as well.
        QCOMPARE(textes(page, QStringLiteral("ligneResume")),
            (QStringList{"Épargne : 150 000 CDF + 12,50 USD",
                "Crédits : 4 reçu(s), 3 remboursé(s) à temps, 1 en retard",
                "Portefeuille à risque (30 jours) : 2.5 %"}));
        // The date is turned from ISO to day/month/year; the 23 months are the index's own
        // "anciennete_mois".
        QCOMPARE(textes(page, QStringLiteral("depuis")), QStringList{"Depuis le 15/01/2024 · 23 mois"});
        QVERIFY(textes(page, QStringLiteral("noteVerification"))
                    .first()
                    .startsWith(QStringLiteral("L'attestation se vérifie sur nuvra.example/verifier/, sans compte.")));
        QVERIFY(page->boutonEmettre() && page->boutonEmettre()->isEnabled());
        QVERIFY(page->findChild<QToolButton *>() != nullptr);
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("indice_confiance_1280x800")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("indice_confiance")));
        // In either palette the components' titles and points, the level
        // and the summary's lines stand out from their cards.
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            // The new size reaches the page through the event loop, so the width is awaited before
            // its labels are looked up and captured.
            f.nav.resize(taille);
            QTRY_COMPARE(page->width(), taille.width());
            QList<QLabel *> encres;
            for (const char *nom : {"titreComposante", "pointsComposante", "niveau", "titreResume", "ligneResume"})
                encres += page->findChildren<QLabel *>(QLatin1String(nom));
            // Three titles, three points, one level, one summary title and three summary lines
            // make 11. Without this count a renamed label would drop out of the loop below and its
            // contrast would go unchecked.
            QCOMPARE(encres.size(), 3 + 3 + 1 + 1 + 3);
            for (QLabel *l : encres) {
                const QColor encre = l->palette().color(QPalette::WindowText);
                // 4.5 to 1 is the WCAG AA minimum for normal text. The message gives the label's
                // text and both colours, because the loop covers many labels in several sizes.
                QVERIFY2(pages::contraste(encre, theme::beige()) >= 4.5,
                    qPrintable(l->text() + u' ' + encre.name() + u' ' + theme::beige().name()));
            }
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("indice_confiance") + suffixe));
        });
        // Back to the first size, so that the next capture really has the 1280x800 its name
        // announces.
        f.nav.resize(1280, 800);

        // From here the refresh gets no answer and the page has to fall back on the copy stored by
        // the first load: the level is still "Bon", but issuing needs the server and its button
        // goes off.
        m_serveur->suspendre();
        attendre(page->actualiser());
        QVERIFY(page->horsLigne());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("horsLigne")));
        QVERIFY(!page->boutonEmettre()->isEnabled());
        QCOMPARE(json::texte(page->indice(), "niveau"), QStringLiteral("Bon"));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("indice_confiance_hors_ligne_1280x800")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("indice_confiance_hors_ligne")));

        // Back online: the card goes.
        m_serveur->reprendre();
        // After a failure the application asks nobody for a while, as sansCopieLaVueDEchec shows.
        // Without clearing that mark, the refresh below would stay offline although the server is
        // back.
        Local::effacerHorsLigne();
        attendre(page->actualiser());
        QVERIFY(!page->horsLigne());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("horsLigne")));
    }

    // Without an index set, the server computes it from the organisation's
    // members, meetings, loans and movements: the savings, the loans on
    // time and late, the portfolio at risk and the attendance on the page
    // are those of the data, for the group and for a member.
    void indiceCalculeDesDonnees()
    {
        const Json org = pages::semerOrg(orgConf(), copieVide());
        connecter();
        // connecter() has already put in a row for this organisation, without a creation date. It
        // is removed so that the row below, with "cree_le", is the only one the server can read
        // for the age of the group.
        m_serveur->vider(QStringLiteral("organisations"));
        m_serveur->semer("organisations",
            Json{{"id", kOrg}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(m_proprietaire)},
                {"devise_reference", "CDF"}, {"cree_le", "2023-05-10T08:00:00Z"}});
        for (const Json &m : membres3()) {
            Json l = m;
            l["organisation_id"] = kOrg;
            // m3 is made inactive, which gives the "2 membre(s) actif(s) sur 3" expected below.
            l["actif"] = json::texte(m, "id") != u"m3";
            m_serveur->semer("membres", l);
        }
        for (const char *r : {"r1", "r2"})
            m_serveur->semer("reunions",
                Json{{"id", r}, {"organisation_id", kOrg}, {"date_reunion", "2024-04-01"}, {"verrouillee", true}});
        // Two meetings with two members called at each make four calls, one of them absent: "3
        // présence(s) sur 4 appel(s)". m3 has no row at all and so does not count as a call.
        for (const auto &[r, m, statut] : {std::tuple{"r1", "m1", "present"}, std::tuple{"r1", "m2", "present"},
                 std::tuple{"r2", "m1", "present"}, std::tuple{"r2", "m2", "absent"}})
            m_serveur->semer(
                "presences", Json{{"organisation_id", kOrg}, {"reunion_id", r}, {"membre_id", m}, {"statut", statut}});
        // Seeds one movement in CDF at meeting r1. A null credit has to become a JSON null, since
        // a JSON string cannot be built from a null pointer.
        const auto mouvement = [this](const char *id, const char *membre, const char *type, double montant,
                                   const char *credit) {
            m_serveur->semer("mouvements",
                Json{{"id", id}, {"organisation_id", kOrg}, {"membre_id", membre}, {"type", type}, {"montant", montant},
                    {"devise_code", "CDF"}, {"reunion_id", "r1"}, {"credit_id", credit ? Json(credit) : Json()},
                    {"date_mouvement", "2024-04-01"}, {"details", Json::object()}});
        };
        // 50 000 and 2 000 make the group's 52 000 CDF; the second amount alone is what m2's own
        // index must show.
        mouvement("e1", "m1", "epargne", 50000, nullptr);
        mouvement("e2", "m2", "epargne", 2000, nullptr);
        // m1 repaid before its due day; m2's loan is 60 days late.
        m_serveur->semer("credits",
            Json{{"id", "c1"}, {"organisation_id", kOrg}, {"membre_id", "m1"}, {"capital", 20000},
                {"devise_code", "CDF"}, {"statut", "solde"}, {"echeance", "2024-05-01"}});
        // Due on 2024-03-11 and never repaid. The 60 days of delay, like the 12 months of age
        // counted from 2023-05-10, hold for a current day of 2024-05-10, so these dates move
        // together with the test clock.
        m_serveur->semer("credits",
            Json{{"id", "c2"}, {"organisation_id", kOrg}, {"membre_id", "m2"}, {"capital", 10000},
                {"devise_code", "CDF"}, {"statut", "en_cours"}, {"echeance", "2024-03-11"}});
        // c1 is paid out and paid back in full on 2024-04-01, before its due day of 2024-05-01, so
        // nothing of it is outstanding. c2's 10 000 is then the whole outstanding capital, and all
        // of it is more than 30 days late: 100.0 % at risk.
        mouvement("d1", "m1", "decaissement_credit", 20000, "c1");
        mouvement("p1", "m1", "remboursement_capital", 20000, "c1");
        mouvement("d2", "m2", "decaissement_credit", 10000, "c2");

        auto *page = new IndiceConfiancePage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(!page->enChargement());
        QCOMPARE(textes(page, QStringLiteral("ligneResume")),
            (QStringList{"Épargne : 52 000 CDF", "Crédits : 2 reçu(s), 1 remboursé(s) à temps, 1 en retard",
                "Portefeuille à risque (30 jours) : 100.0 %"}));
        const Json indice = page->indice();
        int somme = 0;
        QStringList explications;
        // The score has to be the plain sum of the components' points, with no component above its
        // own maximum. Checking the sum rather than a fixed score keeps the test valid if the
        // weights change.
        for (const Json &c : indice["composantes"]) {
            somme += int(json::entier(c, "points"));
            QVERIFY(json::entier(c, "points") <= json::entier(c, "max"));
            explications << json::texte(c, "explication");
        }
        QCOMPARE(indice["composantes"].size(), size_t(5));
        QCOMPARE(json::entier(indice, "score"), somme);
        QVERIFY(explications.contains(QStringLiteral("3 présence(s) sur 4 appel(s).")));
        QVERIFY(explications.contains(QStringLiteral("2 membre(s) actif(s) sur 3.")));
        QCOMPARE(textes(page, QStringLiteral("depuis")), QStringList{"Depuis le 10/05/2023 · 12 mois"});
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("indice_confiance_calcule_1280x800")));

        // The late member's own index.
        auto *membre = new IndiceConfiancePage(org, QStringLiteral("m2"), QStringLiteral("Jean Mutombo"));
        // Pushed over the group's page, with the same data on the server. A member's summary has
        // two lines only: the portfolio at risk belongs to the group.
        f.nav.empiler(membre);
        QTRY_VERIFY(!membre->enChargement());
        QCOMPARE(textes(membre, QStringLiteral("ligneResume")),
            (QStringList{"Épargne : 2 000 CDF", "Crédits : 1 reçu(s), 0 remboursé(s) à temps, 1 en retard"}));
        QCOMPARE(json::texte(membre->indice(), "sujet"), QStringLiteral("membre"));
    }

    // Without a copy: the failure view; within 15 s "Réessayer" asks nobody.
    void sansCopieLaVueDEchec()
    {
        const Json org = pages::semerOrg(orgConf(), copieVide());
        connecter();
        // Stopped before the page's first load, in a fresh environment, so no copy can exist under
        // its key.
        m_serveur->suspendre();
        auto *page = new IndiceConfiancePage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(page->findChild<QWidget *>(QStringLiteral("echec")));
        // Only the start is compared, up to the line break; what follows it is left free.
        QVERIFY(
            textes(page, QStringLiteral("texteEchec"))
                .first()
                .startsWith(QStringLiteral("L'indice est calculé par le serveur : il faut une connexion Internet.\n")));
        m_serveur->reprendre();
        // Emptied just before the retry, so that a later entry could come from the button alone.
        m_serveur->viderJournal();
        // The server answers again, but the clock has not moved since the failure, so the retry is
        // still within the pause: the failure view stays and no call is recorded.
        page->findChild<QPushButton *>(QStringLiteral("reessayer"))->click();
        QTRY_VERIFY(!page->enChargement());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("echec")));
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/")).isEmpty());
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("indice_confiance_echec")));
    }

    // A member without a name; a server answer that is not a map; a role
    // that reads but may not issue.
    void indiceMembreEtReponseIllisible()
    {
        const Json org = pages::semerOrg(orgConf("perso"), copieVide());
        // The right to reports opens the index, but nothing here grants the right over members
        // that issuing asks for, so the page has no issue button at all rather than a disabled
        // one.
        Json o = org;
        o["permissions"] = {{"rapports", true}};
        connecter();
        // An array where a map is expected: the page must get through it as if the index were
        // empty.
        m_serveur->semer(
            "indices_confiance", Json{{"organisation_id", kOrg}, {"membre_id", "m1"}, {"indice", Json::array({1, 2})}});
        auto *page = new IndiceConfiancePage(o, QStringLiteral("m1"));
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(!page->enChargement());
        QCOMPARE(page->barre()->titre(), QStringLiteral("Confiance · membre"));
        QCOMPARE(page->cle(), QStringLiteral("confiance_o-conf_m1"));
        // The unreadable answer is stored as an empty map, so a later offline load also finds a
        // map. With no score the gauge reads "0", and with no savings the line reads "Épargne : 0"
        // without a currency.
        QCOMPARE(*Local::lire(page->cle()), Json::object());
        QCOMPARE(
            page->findChild<QWidget *>(QStringLiteral("jauge"))->property("texte").toString(), QStringLiteral("0"));
        QCOMPARE(textes(page, QStringLiteral("ligneResume")).first(), QStringLiteral("Épargne : 0"));
        QVERIFY(!page->boutonEmettre()); // reports without members: no issue
        const auto appels = m_serveur->journal(QStringLiteral("/rpc/indice_confiance"));
        QCOMPARE(json::decoder(QString::fromUtf8(appels.last().corps))["p_membre"], Json("m1"));
    }

    // The issue dialog: leaving calls nothing; a member needs consent; the
    // result dialog copies the readable code and hands out the PDF.
    void emissionEtDialogues()
    {
        // Stands in for the desktop while the test runs: it records what is copied, so the
        // clipboard check below reads it instead of the system's clipboard.
        BureauInstalle bureau;
        const Json org = pages::semerOrg(orgConf(), copieVide());
        connecter();
        // A member of the organisation: the server attests only its own members.
        Json membre = membres3()[0];
        membre["organisation_id"] = kOrg;
        m_serveur->semer("membres", membre);
        auto *page = new IndiceConfiancePage(org, QStringLiteral("m1"), QStringLiteral("Aline Kahindo"));
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(page->boutonEmettre());

        // Handlers are registered by dialog name before the call that opens the dialog. emettre()
        // ends only once its dialogs are closed, so a handler set after it would never get its
        // turn.
        dialogues_test::quand(QStringLiteral("DialogueEmission"), [](QDialog *d) { d->reject(); });
        m_serveur->viderJournal();
        attendre(page->emettre());
        // A dialog that is left must send nothing, and the button must come back so the person can
        // try again.
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/")).isEmpty());
        QVERIFY(page->boutonEmettre()->isEnabled());

        // Starts as true, the value the test rejects, so the check also fails if the handler never
        // runs.
        bool actionSansAccord = true;
        dialogues_test::quand(QStringLiteral("DialogueEmission"), [&actionSansAccord](QDialog *d) {
            auto *sd = static_cast<ui::DialogueSaisie *>(d);
            actionSansAccord = sd->boutonAction()->isEnabled();
            // The ids in the button group are the days of validity themselves; 90 is ticked at the
            // start, and the 365 chosen next must reach the server as "p_jours".
            QCOMPARE(d->findChild<QButtonGroup *>()->checkedId(), 90);
            d->findChild<QCheckBox *>(QStringLiteral("accord"))->setChecked(true);
            d->findChild<QButtonGroup *>()->button(365)->click();
            pages::capturer(d, QStringLiteral("dialogue_emission"));
            sd->boutonAction()->click();
        });
        QString code;
        DocNuvra doc;
        dialogues_test::quand(QStringLiteral("DialogueAttestation"), [&](QDialog *d) {
            code = d->findChild<QLabel *>(QStringLiteral("code"))->text();
            d->findChild<QPushButton *>(QStringLiteral("copier"))->click();
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("info"))->text(), QStringLiteral("Code copié."));
            pages::capturer(d, QStringLiteral("dialogue_attestation_1280x800"));
            // The share sheet opens from inside this handler, while the attestation dialog is
            // still open. Its own handler therefore has to be in place before the "pdf" button is
            // pressed at the end.
            dialogues_test::quand(QStringLiteral("feuillePartage"), [&doc, d](QDialog *feuille) {
                doc = static_cast<FeuillePartage *>(feuille)->document();
                feuille->reject();
                // The attestation dialog is closed from a zero timer, once control is back in the
                // event loop, and not from within the sheet it has opened. With d as context, the
                // call is dropped if the dialog is gone by then.
                QTimer::singleShot(0, d, [d] { static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click(); });
            });
            d->findChild<QPushButton *>(QStringLiteral("pdf"))->click();
        });
        attendre(page->emettre());
        QVERIFY(!actionSansAccord);
        const Json ligne = m_serveur->lignes("attestations")[0];
        const auto appel = m_serveur->journal(QStringLiteral("/rpc/emettre_attestation")).last();
        const Json p = json::decoder(QString::fromUtf8(appel.corps));
        QCOMPARE(p["p_jours"], Json(365));
        QCOMPARE(p["p_consentement"], Json(true));
        // The dialog and the clipboard hold the code in its readable form, 11 characters long,
        // while the link carries the code as the server stores it. The two must not be swapped.
        QCOMPARE(code, confiance::codeLisible(json::texte(ligne, "code")));
        QCOMPARE(code.size(), 11);
        QCOMPARE(bureau->copies, QStringList{code});
        QCOMPARE(doc.lienVerification.value_or(QString()),
            QStringLiteral("https://nuvra.example/verifier/?c=") + json::texte(ligne, "code"));
        QVERIFY(page->boutonEmettre()->isEnabled());
        QVERIFY(!page->emission());
    }

    // An attestation whose answer is lost: the page says so under its
    // button, and the dialog opened again, after a restart too, holds the
    // lost request's choices; accepted as they are, they go with its key.
    // Other choices are another request: the person is asked first.
    void emissionSansReponse()
    {
        const Json org = pages::semerOrg(orgConf(), copieVide());
        connecter();
        auto *page = new IndiceConfiancePage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(page->boutonEmettre());
        // Cuts the connection on the issue call alone, so the index itself has loaded normally and
        // the button is there.
        serveur_test::Panne coupee;
        coupee.genre = serveur_test::Panne::Genre::Coupure;
        coupee.chemin = QStringLiteral("/rpc/emettre_attestation");
        m_serveur->injecter(coupee);
        // 30 days is not the choice the dialog starts with, 90 in emissionEtDialogues. Finding it
        // again after the restart therefore shows that the lost request was restored.
        dialogues_test::quand(QStringLiteral("DialogueEmission"), [](QDialog *d) {
            d->findChild<QButtonGroup *>()->button(30)->click();
            d->findChild<ui::Interrupteur *>(QStringLiteral("montants"))->setChecked(false);
            static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        attendre(page->emettre());
        // The cut came before anything was stored, but the page has no way to know that, hence the
        // care asked of its message.
        QVERIFY(m_serveur->lignes("attestations").empty());
        // Not said undone: it may have been issued.
        QVERIFY(!f.messages().isEmpty());
        for (const QString &m : f.messages())
            QVERIFY2(!m.contains(QStringLiteral("non émise")), qPrintable(m));
        auto *note = page->findChild<QLabel *>(QStringLiteral("attestationEnAttente"));
        QVERIFY(note && note->isVisible());
        QVERIFY2(note->text().contains(QStringLiteral("(30 jours) n'a pas eu de réponse du serveur")),
            qPrintable(note->text()));
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            f.nav.resize(taille);
            QTRY_COMPARE(page->width(), taille.width());
            QVERIFY(pages::capturer(&f.nav, QStringLiteral("confiance_attestation_sans_reponse") + suffixe));
        });
        f.nav.resize(1280, 800);

        // Other choices: asked which to keep; kept, nothing is sent.
        Horloge::avancer(60);
        m_serveur->viderJournal();
        // 180 days against the 30 of the lost request makes it another request, so a second dialog
        // asks. Rejecting that one keeps the lost request, which the steps after the restart still
        // need.
        dialogues_test::quand(QStringLiteral("DialogueEmission"), [](QDialog *d) {
            d->findChild<QButtonGroup *>()->button(180)->click();
            static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        dialogues_test::quand(QStringLiteral("dialogueAutreDemande"), [](QDialog *d) { d->reject(); });
        attendre(page->emettre());
        QVERIFY(m_serveur->journal(QStringLiteral("/rpc/emettre_attestation")).isEmpty());

        // Started again: the dialog holds the lost choices, sent as they are.
        m_env->redemarrer();
        auto *apres = new IndiceConfiancePage(org);
        f.ouvrir(apres);
        QTRY_VERIFY(apres->boutonEmettre());
        // Both start with values the test rejects, so a handler that never runs cannot pass for
        // restored choices.
        int jours = 0;
        bool montants = true;
        dialogues_test::quand(QStringLiteral("DialogueEmission"), [&](QDialog *d) {
            jours = d->findChild<QButtonGroup *>()->checkedId();
            montants = d->findChild<ui::Interrupteur *>(QStringLiteral("montants"))->isChecked();
            pages::capturer(d, QStringLiteral("dialogue_emission_sans_reponse"));
            static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        dialogues_test::quand(QStringLiteral("DialogueAttestation"), [](QDialog *d) { d->accept(); });
        attendre(apres->emettre());
        QCOMPARE(jours, 30);
        QVERIFY(!montants);
        // Two sendings of one request, a single attestation on the server.
        QCOMPARE(m_serveur->lignes("attestations").size(), size_t(1));
        // The label is hidden, not destroyed: this line finds it by name and asks whether it is
        // visible.
        QVERIFY(!apres->findChild<QLabel *>(QStringLiteral("attestationEnAttente"))->isVisible());
    }

    // The list: 200 newest, states, the menu, a revocation.
    void listeEtRevocation()
    {
        const Json org = pages::semerOrg(orgConf(), copieVide());
        connecter();
        Json lignes = Json::array();
        const QDate j = Horloge::aujourdhui();
        // Issue dates rise with i, from 400 days ago for a0 to 198 days ago for a202. The 200
        // newest are thus a202 down to a3, and a0, a1 and a2 fall off the list.
        for (int i = 0; i < 203; ++i)
            lignes.push_back(Json{{"id", numerote("a", i)}, {"organisation_id", kOrg},
                {"code", u8(QStringLiteral("CODE%1").arg(i, 6, 10, QLatin1Char('0')))}, {"sujet", "groupe"},
                {"contenu", {{"score", 70}, {"organisation", {{"nom", "AVEC Umoja"}}}}},
                {"emise_le", u8(QDateTime(j.addDays(-400 + i), QTime(9, 0)).toString(Qt::ISODate))},
                {"expire_le", u8(j.addDays(i == 202 ? -1 : (i == 201 ? 0 : 30)).toString(Qt::ISODate))},
                {"verifications", i == 200 ? Json(2) : Json()}, {"derniere_verification", nullptr}});
        lignes[200]["revoquee_le"] = "2026-01-01T00:00:00Z";
        m_serveur->semer("attestations", lignes);
        auto *page = new AttestationsPage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(page->table());
        QCOMPARE(page->lignes().size(), size_t(200));
        QCOMPARE(json::texte(page->lignes()[0], "id"), QStringLiteral("a202"));
        QCOMPARE(AttestationsPage::statut(page->lignes()[0]), QStringLiteral("Expirée"));
        QCOMPARE(AttestationsPage::statut(page->lignes()[1]), QStringLiteral("Valable"));
        QCOMPARE(AttestationsPage::statut(page->lignes()[2]), QStringLiteral("Révoquée"));
        // An attestation already revoked cannot be revoked again, but an expired one, row 0, still
        // offers it.
        QVERIFY(!page->actions(2).contains(QStringLiteral("Révoquer")));
        QVERIFY(page->actions(0).contains(QStringLiteral("Révoquer")));
        // Row 2 is a200 with its 2 checks; row 1 has a null count, which must read as 0.
        QVERIFY(page->table()->item(2, 1)->text().endsWith(QStringLiteral("\nVérifiée 2 fois")));
        QVERIFY(page->table()->item(1, 1)->text().endsWith(QStringLiteral("\nVérifiée 0 fois")));
        QVERIFY(pages::capturer(&f.nav, QStringLiteral("attestations_1280x800")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f.nav, QStringLiteral("attestations")));

        // The reason is typed with spaces around it and must be stored without them.
        dialogues_test::quand(QStringLiteral("DialogueRevocation"), [](QDialog *d) {
            dialogues_test::remplir(d, QStringLiteral("Motif (facultatif)"), QStringLiteral("  Erreur de saisie "));
            static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        attendre(page->agir(1, QStringLiteral("Révoquer")));
        QTRY_COMPARE(AttestationsPage::statut(page->lignes()[1]), QStringLiteral("Révoquée"));
        QVERIFY(pages::messages(&f.nav).contains(QStringLiteral("Attestation révoquée.")));
        const Json l = m_serveur->lignesOu("attestations", "id", Json("a201"))[0];
        QCOMPARE(l["motif_revocation"], Json("Erreur de saisie"));
    }

    // An organisation with nothing yet; two currencies; the reader's chips.
    void pagePerformance()
    {
        // No account is connected in this test: the page has to fill itself from the seeded data
        // alone. The lists are empty and the role only reads.
        const Json org = pages::semerOrg(orgConf("lecteur"), Json{{"m", Json::array()}, {"mv", Json::array()}});
        auto *page = new PerformancePage(org);
        pages::Fenetre f(nullptr, {1280, 800});
        f.ouvrir(page);
        QTRY_VERIFY(page->estCharge());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("aucune")));
        // The chips depend on the role: a reader gets these two and no others, in this order.
        QStringList puces;
        for (auto *b : page->findChild<QWidget *>(QStringLiteral("puces"))->findChildren<QPushButton *>())
            puces << b->text();
        QCOMPARE(puces, (QStringList{"Indice de confiance du groupe", "Simulateur de crédit"}));
        const DocNuvra vide = page->document();
        QCOMPARE(vide.blocs.size(), 3);
        // With no member there is no share of women to work out, so the line is left out of both
        // the report and the page instead of showing a percentage of nothing.
        QVERIFY(!vide.texte().contains(QStringLiteral("Femmes")));
        QVERIFY(!textes(page).contains(QStringLiteral("Femmes")));
        QCOMPARE(vide.sousTitre,
            QStringLiteral("Situation au ") + Horloge::aujourdhui().toString(QStringLiteral("dd/MM/yyyy")));

        // The same organisation id seeded again, now with three members and savings in two
        // currencies, and opened in a window of its own.
        const Json org2 = pages::semerOrg(orgConf(), copieDeuxDevises());
        auto *page2 = new PerformancePage(org2);
        pages::Fenetre f2(nullptr, {1280, 800});
        f2.ouvrir(page2);
        QTRY_VERIFY(page2->estCharge());
        QVERIFY(page2->findChild<QWidget *>(QStringLiteral("indicateurs_USD")));
        QVERIFY(page2->findChild<QWidget *>(QStringLiteral("indicateurs_CDF")));
        QCOMPARE(page2->indicateurs()[0].codeDevise, QStringLiteral("USD"));
        // One woman out of three members: 1 / 3 rounds to 33 %.
        QVERIFY(textes(page2).contains(QStringLiteral("1 (33 %)")));
        QVERIFY(pages::capturer(&f2.nav, QStringLiteral("performance_1280x800")));
        QVERIFY(pages::aLaPlusPetiteTaille(&f2.nav, QStringLiteral("performance")));
    }

    // The whole road from the hub, then the index with the server stopped.
    void deBoutEnBout()
    {
        BureauInstalle bureau;
        QTemporaryDir dossier;
        const Json org = pages::semerOrg(orgConf(), copieDeuxDevises());
        connecter();
        m_serveur->semer(
            "indices_confiance", Json{{"organisation_id", kOrg}, {"membre_id", nullptr}, {"indice", indiceGroupe()}});
        ui::Navigateur nav;
        auto *hub = new OrgPage(org);
        nav.definirRacine(hub);
        pages::montrerAvecMessages(&nav, {1280, 800});
        QTRY_VERIFY(hub->estCharge());
        moyeu::Entree entree;
        // The entry is taken from the hub's own list for this context. If the page is not in it,
        // entree stays empty and the label check fails before anything is activated.
        for (const moyeu::Entree &e : moyeu::lignesPlus(hub->contexte()))
            if (e.page == QLatin1String("PerformancePage"))
                entree = e;
        QCOMPARE(entree.libelle, QStringLiteral("Performance et confiance"));
        hub->activer(entree);
        // Pages are pushed without waiting for them, so the current page is polled; the
        // static_cast on the next line rests on this check.
        QTRY_VERIFY(qobject_cast<PerformancePage *>(nav.courante()));
        auto *perf = static_cast<PerformancePage *>(nav.courante());
        QTRY_VERIFY(perf->estCharge());

        // The report saved as PDF.
        bureau->chemin = dossier.filePath(QStringLiteral("performance.pdf"));
        // bureau->chemin, set just above, is where the PDF gets written. It has to be in place
        // before the sheet's option is pressed.
        dialogues_test::quand(QStringLiteral("feuillePartage"), [](QDialog *d) {
            auto *f = static_cast<FeuillePartage *>(d);
            f->option(recu::canal::pdf)->click();
            QTimer::singleShot(0, d, [d] { d->reject(); });
        });
        perf->findChild<QPushButton *>(QStringLiteral("rapport"))->click();
        QTRY_VERIFY(QFile::exists(bureau->chemin));

        // The group's index, an attestation for one year.
        QPushButton *puce = nullptr;
        for (auto *b : perf->findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Indice de confiance du groupe"))
                puce = b;
        // The sheet is closed from a timer, perhaps after the file exists. The chip is pressed
        // only once the sheet is destroyed or hidden, so that two steps of the road do not
        // overlap.
        QTRY_VERIFY(!nav.findChild<QDialog *>(QStringLiteral("feuillePartage"))
            || !nav.findChild<QDialog *>(QStringLiteral("feuillePartage"))->isVisible());
        puce->click();
        QTRY_VERIFY(qobject_cast<IndiceConfiancePage *>(nav.courante()));
        auto *indice = static_cast<IndiceConfiancePage *>(nav.courante());
        QTRY_VERIFY(indice->boutonEmettre() && indice->boutonEmettre()->isEnabled());
        // A group's attestation goes out without the consent box that emissionEtDialogues ticks
        // for a member.
        dialogues_test::quand(QStringLiteral("DialogueEmission"), [](QDialog *d) {
            d->findChild<QButtonGroup *>()->button(365)->click();
            static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click();
        });
        QString code;
        // A path of its own, so that the performance report saved earlier cannot satisfy the check
        // on this file. It is put in bureau->chemin only when the result dialog is open.
        const QString cheminAttestation = dossier.filePath(QStringLiteral("attestation.pdf"));
        dialogues_test::quand(QStringLiteral("DialogueAttestation"), [&, cheminAttestation](QDialog *d) {
            code = d->findChild<QLabel *>(QStringLiteral("code"))->text();
            bureau->chemin = cheminAttestation;
            dialogues_test::quand(QStringLiteral("feuillePartage"), [d](QDialog *feuille) {
                static_cast<FeuillePartage *>(feuille)->option(recu::canal::pdf)->click();
                // Two timers, one inside the other: the first closes the sheet once its option's
                // click has returned, the second closes the attestation dialog once the sheet has
                // been dismissed.
                QTimer::singleShot(0, feuille, [feuille, d] {
                    feuille->reject();
                    QTimer::singleShot(0, d, [d] { static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click(); });
                });
            });
            d->findChild<QPushButton *>(QStringLiteral("pdf"))->click();
        });
        // Pressed like a user would, not awaited as emettre() is elsewhere. The code, the file and
        // the end of the issue are therefore polled for below.
        indice->boutonEmettre()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!code.isEmpty() && QFile::exists(cheminAttestation), NUVRA_ATTENTE_MS);
        QTRY_VERIFY(!indice->emission());
        QCOMPARE(code.size(), 11);
        QCOMPARE(m_serveur->lignes("attestations").size(), size_t(1));
        // The attestation keeps the index as issued, here the seeded level "Bon".
        QCOMPARE(m_serveur->lignes("attestations")[0]["contenu"]["niveau"], Json("Bon"));

        // The list from the app bar: valid, then revoked.
        QToolButton *liste = nullptr;
        // Looked up by its tool tip, so changing that text makes the check below fail.
        for (auto *b : indice->barre()->findChildren<QToolButton *>())
            if (b->toolTip() == QStringLiteral("Attestations émises"))
                liste = b;
        QVERIFY(liste);
        liste->click();
        QTRY_VERIFY(qobject_cast<AttestationsPage *>(nav.courante()));
        auto *atts = static_cast<AttestationsPage *>(nav.courante());
        QTRY_VERIFY(atts->table());
        QCOMPARE(AttestationsPage::statut(atts->lignes()[0]), QStringLiteral("Valable"));
        QVERIFY(atts->table()->item(0, 1)->text().contains(code + QStringLiteral(" · Valable")));
        // Accepted without a reason, which is optional.
        dialogues_test::quand(QStringLiteral("DialogueRevocation"),
            [](QDialog *d) { static_cast<ui::DialogueSaisie *>(d)->boutonAction()->click(); });
        attendre(atts->agir(0, QStringLiteral("Révoquer")));
        QTRY_VERIFY(atts->table()->item(0, 1)->text().contains(QStringLiteral(" · Révoquée")));

        // Server stopped: the index shows its copy, the issue button off.
        atts->fermer();
        QTRY_COMPARE(nav.courante(), static_cast<ui::Page *>(indice));
        m_serveur->suspendre();
        attendre(indice->actualiser());
        QVERIFY(indice->horsLigne());
        QVERIFY(indice->findChild<QWidget *>(QStringLiteral("horsLigne")));
        QVERIFY(!indice->boutonEmettre()->isEnabled());
    }

    // The registry builds pages by name from a map. "membre_id" and "nom_membre" in that map turn
    // the index into a member's; without them it is the group's. These pages are never put in a
    // window, so unique_ptr owns and frees them.
    void lignesDuRegistre()
    {
        const Json org = pages::semerOrg(orgConf(), copieVide());
        for (const char *n : {"PerformancePage", "IndiceConfiancePage", "AttestationsPage"})
            QVERIFY(registre::existe(QString::fromUtf8(n)));
        Json o = org;
        o["membre_id"] = "m2";
        o["nom_membre"] = "Jean Mutombo";
        std::unique_ptr<ui::Page> p(registre::creer(QStringLiteral("IndiceConfiancePage"), o, QString()));
        auto *ip = qobject_cast<IndiceConfiancePage *>(p.get());
        QVERIFY(ip);
        QCOMPARE(ip->idMembre(), QStringLiteral("m2"));
        QCOMPARE(ip->barre()->titre(), QStringLiteral("Confiance · Jean Mutombo"));
        std::unique_ptr<ui::Page> g(registre::creer(QStringLiteral("IndiceConfiancePage"), org, QString()));
        QCOMPARE(static_cast<IndiceConfiancePage *>(g.get())->barre()->titre(), QStringLiteral("Confiance du groupe"));
    }

private:
    // Creates the account, opens the session and makes that account the owner of the organisation
    // on the server. Tests that expect answers from the server call it before they open a page.
    void connecter()
    {
        const QString uid = m_serveur->creerCompte(QStringLiteral("neema@exemple.cd"), QStringLiteral("secret-123"));
        // Kept because indiceCalculeDesDonnees replaces the organisation's row and must name the
        // same owner again.
        m_proprietaire = uid;
        attendre(appli::db().connecter(QStringLiteral("neema@exemple.cd"), QStringLiteral("secret-123")));
        m_serveur->semer("organisations",
            Json{{"id", kOrg}, {"nom", "AVEC Umoja"}, {"proprietaire_id", u8(uid)}, {"devise_reference", "CDF"}});
    }

    // Declared before the server and so destroyed after it, the same order as in cleanup().
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;
    QString m_proprietaire;
};

} // namespace tst_confp

using tst_confp::TestConfiancePages;

// The class with Q_OBJECT is declared in a .cpp, so the generated moc code has to be included
// after it, as done below, for its slots to be found and run.
NUVRA_TEST_MAIN(TestConfiancePages)
#include "tst_confiance_pages.moc"
