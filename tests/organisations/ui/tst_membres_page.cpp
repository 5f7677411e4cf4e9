// The member list, the member form, the source sheet and the import review
// driven as a user would, with screenshots; then a 40-person file from the
// file dialog to the members queued, shown pending and numbered by the
// server after a sync run.
#include "core/horsligne.h"
#include "core/operations.h"
#include "pages/messages.h"
#include "organisations/ui/fiche_membre.h"
#include "organisations/ui/membre_form.h"
#include "organisations/ui/membres_page.h"
#include "pages/registre.h"
#include "organisations/ui/revue_import_page.h"
#include "platform/db.h"
#include "platform/preferences_app.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "support/dialogues_test.h"
#include "support/pages.h"
#include "support/principal.h"
#include "support/numerote.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Drives the member screens with real clicks, keys and dialogs, then checks the table, the queued
// operations and, in the last test, the server's rows. Small builders make a local snapshot of an
// AVEC group, which is seeded before the list is opened. Adding or editing a member queues an
// operation in Local, and the list shows queued members as pending until a sync run gives them
// their number. Dialog answers must be registered before the call that opens the dialog. Where a
// call opens a page that stays open, the test polls the navigator instead of awaiting the task.
const char *kNoms[] = {"Awa Demo", "Bahati Kasongo", "Chantal Mwamba", "Deo Ilunga", "Esther Kabila", "Fiston Mbuyi",
    "Grace Nsimba", "Honorine Lukusa", "Isaac Tshibangu", "Joseph Kalala", "Kevine Mujinga", "Léa Banza"};

// Numbers and ids start at 1, and the twelve names repeat: index 12 is "Awa Demo" again. Phones
// follow the index, so member 2 has +243810001001, the number the import file writes as
// 0810001001.
Json membresSemes(int n)
{
    Json m = Json::array();
    for (int i = 0; i < n; ++i)
        m.push_back(Json{{"id", numerote("m", i + 1)}, {"organisation_id", "org-test"}, {"numero", i + 1},
            {"nom_complet", kNoms[i % 12]}, {"telephone", numerote("+24381000", 1000 + i)}, {"email", ""}});
    return m;
}

// The two savings movements agree with the share value of 2500: 5 shares make 12500 for m1, and 2
// shares make 5000 for m2.
Json snapshotMembresPage(int n)
{
    Json s = Json::object();
    s["m"] = membresSemes(n);
    s["mv"] = Json::array({Json{{"id", "v1"}, {"type", "epargne"}, {"montant", 12500}, {"membre_id", "m1"},
                               {"details", {{"parts", 5}}}},
        Json{{"id", "v2"}, {"type", "epargne"}, {"montant", 5000}, {"membre_id", "m2"}, {"details", {{"parts", 2}}}}});
    s["mods"] = Json::array({"reunions", "epargne", "credit"});
    // Together with the "epargne" module, this share setting is what the savings columns depend
    // on; the test with few members takes both away and expects the columns hidden.
    s["cfg"] = {{"parts", {{"actif", true}, {"valeur", 2500}}}};
    return s;
}

// The "avec" type brings the limit of 25 members seen in the titles, and the currency appears in
// the savings column.
Json orgAvec()
{
    return Json{{"id", "org-test"}, {"nom", "AVEC Tujenge"}, {"devise_reference", "CDF"},
        {"types_organisation", {{"code", "avec"}}}};
}

// A cell that has no item yet is read as an empty text, which lets the long-list test tell when
// all the rows have been built.
QStringList colonne(QTableWidget *t, int c)
{
    QStringList r;
    for (int i = 0; i < t->rowCount(); ++i)
        r << (t->item(i, c) ? t->item(i, c)->text() : QString());
    return r;
}

// Gives an empty text both when there is no message zone and when the zone shows nothing, so a
// test can check for silence without testing pointers.
QString dernierMessage(QWidget *w)
{
    auto *zone = ui::ZoneMessages::de(w);
    return zone && zone->courante() ? zone->courante()->texte() : QString();
}

// The 40 people of the end-to-end file: 36 new, two members already (one
// by phone, one by name), one twice in the file, one without a name.
QByteArray fichier40()
{
    // Semicolons and CRLF line ends, with a header line that is not counted among the 40.
    QByteArray f = "Nom;Téléphone;E-mail\r\n";
    for (int i = 0; i < 36; ++i)
        f +=
            "Nouvelle Personne " + QByteArray::number(i + 1) + ";+243 99 000 " + QByteArray::number(1000 + i) + ";\r\n";
    f += "B. Kasongo;0810001001;\r\n"; // the phone of member 2
    f += "awa  DEMO;;\r\n"; // the name of member 1
    f += "Nouvelle personne 7;;np7@exemple.org\r\n"; // the name of the 7th of the file
    f += ";+243990009999;sansnom@exemple.org\r\n";
    // The phone is valid here but the name is blank: the line is set aside, not offered for
    // review.
    return f;
}

} // namespace

// Each test function, and each data row, gets a new environment and navigator, so the queue and
// the pages start empty.
class TestMembresPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        Pref::animations.definir(false);
        m_nav = std::make_unique<ui::Navigateur>();
        // The pages report through this zone on the navigator, and dernierMessage finds it from
        // any of them, so it has to exist before a page is opened.
        pages::zoneMessages(m_nav.get(), pages::Annonces::oui);
    }
    void cleanup()
    {
        // The navigator goes first, taking its pages with it while the environment they use still
        // exists.
        m_nav.reset();
        Pref::animations.definir(true);
        m_env.reset();
    }

    void liste()
    {
        const Json org = pages::semerOrg(orgAvec(), snapshotMembresPage(12));
        // The operation is only queued, never sent: the list has to merge it with the twelve
        // members of the snapshot, which makes 13.
        attendre(
            Local::empiler(operations::membre(QStringLiteral("org-test"), Json{{"nom_complet", "Nadine Pending"}})));
        auto *p = ouvrirListe(org);
        QCOMPARE(p->barre()->titre(), QStringLiteral("Membres (13 / 25)"));
        QTableWidget *t = p->table();
        QCOMPARE(t->rowCount(), 13);
        QCOMPARE(t->item(0, 1)->text(), QStringLiteral("Awa Demo"));
        // Both values come from movement v1 of member m1: 5 shares of 2500.
        QCOMPARE(t->item(0, 3)->text(), QStringLiteral("5 part(s)"));
        QCOMPARE(t->item(0, 4)->text(), QStringLiteral("12 500 CDF"));
        // The pending member has no number and comes after the twelve numbered ones, hence row 12.
        QCOMPARE(t->item(12, 5)->text(), QStringLiteral("en attente d'envoi"));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("membres_liste")));
        // The table takes the page's height rather than a small box of its own.
        const int basTable = t->mapTo(m_nav.get(), QPoint(0, t->height())).y();
        // The foot of the table must lie within 160 pixels of the window's foot; the two measures
        // are printed if it does not.
        QVERIFY2(
            basTable > m_nav->height() - 160, qPrintable(QStringLiteral("%1 / %2").arg(basTable).arg(m_nav->height())));
        QVERIFY(pages::aLaPlusPetiteTaille(m_nav.get(), QStringLiteral("membres_liste")));

        auto *recherche = p->findChild<QLineEdit *>(QStringLiteral("recherche"));
        QVERIFY(recherche);
        // A short number is matched against the member's number as a whole: member 12 is not
        // found, and neither are the others, although each phone contains a 2.
        recherche->setText(QStringLiteral("2"));
        QCOMPARE(colonne(t, 0), QStringList{QStringLiteral("2")});
        // Upper case finds "Chantal Mwamba", so the name search ignores case.
        recherche->setText(QStringLiteral("MWAMBA"));
        QCOMPARE(colonne(t, 1), QStringList{QStringLiteral("Chantal Mwamba")});
        // A reload (a sync change) keeps the search.
        p->recharger();
        // The table is asked for again through p, because a reload may replace it and leave t
        // pointing at the old one.
        QTRY_COMPARE(p->table()->rowCount(), 1);

        // Opening a member goes through the registry.
        p->findChild<QLineEdit *>(QStringLiteral("recherche"))->clear();
        p->ouvrir(QStringLiteral("m3"));
        QTRY_COMPARE(m_nav->profondeur(), 2);
        // The object name is checked before the static_cast below, which does not verify the type
        // itself.
        QCOMPARE(m_nav->courante()->objectName(), QStringLiteral("ficheMembre"));
        QCOMPARE(static_cast<FicheMembre *>(m_nav->courante())->membreId(), QStringLiteral("m3"));
    }

    // A list of thousands shows its first lines at once and builds the
    // others in the following turns; a line scrolled to is there at once,
    // and a reload or a search during the building starts it over.
    void longueListe()
    {
        Json s = snapshotMembresPage(1500);
        // Raises the group's limit so that 1500 members and a pending one stay within it.
        s["cfg"]["regles_groupe"] = {{"membres_max", 2000}};
        const Json org = pages::semerOrg(orgAvec(), s);
        attendre(
            Local::empiler(operations::membre(QStringLiteral("org-test"), Json{{"nom_complet", "Nadine Pending"}})));
        auto *p = ouvrirListe(org);
        QTableWidget *t = p->table();
        // The row count is complete from the start, even while the cells of the later rows do not
        // exist yet.
        QCOMPARE(t->rowCount(), 1501);
        QCOMPARE(t->item(0, 1)->text(), QStringLiteral("Awa Demo"));
        QCOMPARE(t->item(0, 0)->data(Qt::UserRole).toString(), QStringLiteral("m1"));

        auto *recherche = p->findChild<QLineEdit *>(QStringLiteral("recherche"));
        recherche->setText(QStringLiteral("mwamba"));
        // The name returns every twelve members, so 1500 / 12 = 125 lines match, including those
        // far down the list that had not been built.
        QCOMPARE(t->rowCount(), 125);
        QCOMPARE(colonne(t, 1).count(QStringLiteral("Chantal Mwamba")), 125);
        // Back to every line: the last ones are not built yet, but are as
        // soon as they are scrolled to.
        recherche->clear();
        QCOMPARE(t->rowCount(), 1501);
        // Must stay right after clear(), with no wait between: one turn of the event loop could
        // already build more rows.
        QVERIFY(!t->item(1500, 1));
        // The next line reads the last cell without waiting, so scrolling has to build the visible
        // rows at once.
        t->scrollToBottom();
        QCOMPARE(t->item(1500, 1)->text(), QStringLiteral("Nadine Pending"));
        QCOMPARE(t->item(1500, 5)->text(), QStringLiteral("en attente d'envoi"));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("membres_longue_liste_fin")));
        // Missing cells read as empty texts, so this waits for the background building to finish.
        QTRY_VERIFY(!colonne(t, 1).contains(QString()));
        // Row 1499 holds number 1500; the row after it is the pending member, who has none.
        QCOMPARE(colonne(t, 0)[1499], QStringLiteral("1500"));

        // Reloads during the building start it over on the new table.
        p->recharger();
        p->recharger();
        // The pointer is fetched on each poll and tested for null, since the table may be replaced
        // while the test waits.
        QTRY_VERIFY(p->table() && p->table()->rowCount() == 1501 && !colonne(p->table(), 1).contains(QString()));
    }

    void peuDeMembres()
    {
        Json s = snapshotMembresPage(6);
        // No savings module and no share setting, so the share and savings columns have nothing to
        // show.
        s["mods"] = Json::array({"reunions"});
        s["cfg"] = Json::object();
        auto *p = ouvrirListe(pages::semerOrg(orgAvec(), s));
        // Six members are too few for a search field; the page leaves it out altogether.
        QVERIFY(!p->findChild<QLineEdit *>(QStringLiteral("recherche")));
        QVERIFY(p->table()->isColumnHidden(3) && p->table()->isColumnHidden(4));

        // An empty group gets a sentence in place of lines, and its title still gives the limit.
        pages::semerOrg(orgAvec(), Json{{"m", Json::array()}});
        p->recharger();
        QTRY_VERIFY(p->findChild<QLabel *>(QStringLiteral("aucunMembre")));
        QCOMPARE(p->barre()->titre(), QStringLiteral("Membres (0 / 25)"));
    }

    void groupeComplet()
    {
        // The snapshot already has 25 members, the limit of an AVEC group, so the very first
        // addition is one too many.
        auto *p = ouvrirListe(pages::semerOrg(orgAvec(), Json{{"m", membresSemes(25)}}));
        QString texte;
        dialogues_test::quand(QStringLiteral("dialogueLimite"), [&texte](QDialog *d) {
            // All the labels are joined with "|", so the check does not depend on which label
            // carries the sentence.
            for (QLabel *l : d->findChildren<QLabel *>())
                texte += l->text() + QLatin1Char('|');
            d->accept();
        });
        attendre(p->ajouter());
        QVERIFY(
            texte.contains(QStringLiteral("Ce groupe a déjà 25 membres actifs sur 25 au maximum (règle des AVEC).")));
        // The depth is still 1: neither the source sheet's choices nor the form were opened behind
        // the dialog.
        QCOMPARE(m_nav->profondeur(), 1);
    }

    void formulaire()
    {
        auto *p = ouvrirListe(pages::semerOrg(orgAvec(), snapshotMembresPage(3)));
        dialogues_test::quand(QStringLiteral("feuilleSources"), [](QDialog *d) {
            QVERIFY(pages::capturer(d, QStringLiteral("membres_feuille_sources")));
            d->findChild<QPushButton *>(QStringLiteral("source_saisie"))->click();
        });
        // Not awaited, since the form it leads to stays open until the test fills it in; the next
        // line polls for the page instead.
        p->ajouter();
        QTRY_COMPARE(m_nav->profondeur(), 2);
        auto *f = qobject_cast<MembreForm *>(m_nav->courante());
        QVERIFY(f);
        QCOMPARE(f->barre()->titre(), QStringLiteral("Nouveau membre"));
        // The star marks a field that is required for this group.
        QCOMPARE(f->etoile(QStringLiteral("domicile")), QStringLiteral(" *"));

        auto champ = [f](const char *nom) { return f->findChild<QLineEdit *>(QLatin1String(nom)); };
        // The name takes the keyboard at once, its words capitalised as typed.
        QTRY_VERIFY(champ("nom")->hasFocus());
        // The keys go to whichever widget has the focus, not to the field by name, so this also
        // proves that typing lands in the name.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("odile kapinga"));
        QCOMPARE(champ("nom")->text(), QStringLiteral("Odile Kapinga"));
        champ("telephone")->setText(QStringLiteral("0810009999"));
        // Return submits from a field. The e-mail is still missing, so the form must name it and
        // queue nothing.
        QTest::keyClick(champ("telephone"), Qt::Key_Return);
        QTRY_COMPARE(dernierMessage(f), QStringLiteral("Information obligatoire manquante : E-mail."));
        QVERIFY(Local::file().empty());
        champ("email")->setText(QStringLiteral("odile@exemple.org"));
        champ("domicile")->setText(QStringLiteral("Bukavu"));
        f->findChild<QPushButton *>(QStringLiteral("sexe_F"))->click();
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("membre_form")));
        QVERIFY(pages::aLaPlusPetiteTaille(m_nav.get(), QStringLiteral("membre_form")));
        f->findChild<QPushButton *>(QStringLiteral("enregistrer"))->click();
        QTRY_COMPARE(m_nav->profondeur(), 1);
        const Json op = pages::derniereOp();
        QCOMPARE(json::texte(op, "type"), QStringLiteral("membre"));
        const Json m = json::carte(op, "membre");
        QCOMPARE(json::texte(m, "nom_complet"), QStringLiteral("Odile Kapinga"));
        QCOMPARE(json::texte(m, "sexe"), QStringLiteral("F"));
        // An identity document left blank is sent as null, and no number is sent at all: the
        // server gives it.
        QVERIFY(m["piece_identite"].is_null());
        QVERIFY(!m.contains("numero"));
        // The list shows the member at once, pending.
        QTRY_COMPARE(p->table()->rowCount(), 4);
        // Row 3 follows the three members of the snapshot.
        QCOMPARE(p->table()->item(3, 5)->text(), QStringLiteral("en attente d'envoi"));
    }

    // Editing keeps a stored birth date the form cannot read.
    void modification()
    {
        // "vers 1975" cannot be shown as a date; a form that rebuilt the value from its date
        // button would erase it.
        const Json ligne = {
            {"id", "m1"}, {"nom_complet", "Awa Demo"}, {"date_naissance", "vers 1975"}, {"telephone", "081"}};
        auto *f = new MembreForm(QStringLiteral("org-test"), 1, ligne, QStringList{});
        m_nav->definirRacine(f);
        pages::montrer(m_nav.get());
        QCOMPARE(f->barre()->titre(), QStringLiteral("Modifier le membre n° 1"));
        f->findChild<QLineEdit *>(QStringLiteral("profession"))->setText(QStringLiteral("Couturière"));
        attendre(f->enregistrer());
        const Json op = pages::derniereOp();
        QCOMPARE(json::texte(op, "type"), QStringLiteral("membre_maj"));
        QCOMPARE(json::texte(op, "id"), QStringLiteral("m1"));
        const Json c = json::carte(op, "champs");
        // An update sends all nine fields and not just the changed one, so each untouched field
        // has to go back with its stored value.
        QCOMPARE(c.size(), size_t(9));
        QCOMPARE(json::texte(c, "date_naissance"), QStringLiteral("vers 1975"));
        QCOMPARE(json::texte(c, "profession"), QStringLiteral("Couturière"));
        QCOMPARE(json::texte(c, "email"), QString());
        // The stored row has no e-mail. It must be sent as an empty string, and this check tells
        // that apart from a null.
        QVERIFY(c["email"].is_string());
    }

    // A stored birth date shows as a person writes it, on the form's button.
    void naissanceLisible()
    {
        const Json ligne = {{"id", "m1"}, {"nom_complet", "Awa Demo"}, {"date_naissance", "1985-03-15"}};
        auto *f = new MembreForm(QStringLiteral("org-test"), 1, ligne, QStringList{});
        m_nav->definirRacine(f);
        pages::montrer(m_nav.get());
        // The stored form is year-month-day, 1985-03-15; the button turns it round to
        // day/month/year.
        QCOMPARE(f->findChild<QPushButton *>(QStringLiteral("date"))->text(), QStringLiteral("15/03/1985"));
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("membre_form_naissance")));
    }

    // A name pasted over its bound, in lower case: the form capitalises
    // what is kept and says what was left out, under the field.
    void nomColleTropLong()
    {
        auto *f = new MembreForm(QStringLiteral("org-test"), 0, Json(), QStringList{});
        m_nav->definirRacine(f);
        pages::montrer(m_nav.get());
        auto *nom = f->findChild<QLineEdit *>(QStringLiteral("nom"));
        QString colle;
        // "odile " is 6 characters, so the pasted text has 600 and the bound of 200 leaves out
        // 400.
        for (int i = 0; i < 100; ++i)
            colle += QStringLiteral("odile ");
        QApplication::clipboard()->setText(colle);
        nom->setFocus();
        nom->paste();
        QString attendu;
        // 33 whole words make 198 characters, and the last two that fit are "Od", capitalised like
        // the rest.
        for (int i = 0; i < 33; ++i)
            attendu += QStringLiteral("Odile ");
        QCOMPARE(nom->text(), attendu + QStringLiteral("Od"));
        const QString phrase = QStringLiteral("400 caractères laissés de côté : 200 caractères au plus.");
        auto *avis = f->findChild<QLabel *>(QStringLiteral("avisBorne"));
        // The notice may appear after the paste has returned, so its visibility is polled.
        QTRY_VERIFY(avis && avis->isVisible());
        QCOMPARE(avis->text(), phrase);
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("membre_form_nom_colle")));
        QCOMPARE(avis->text(), phrase);
    }

    void listeColleeVide()
    {
        auto *p = ouvrirListe(pages::semerOrg(orgAvec(), snapshotMembresPage(3)));
        // Blank text: nothing at all; text yielding nobody: the message.
        dialogues_test::quand(QStringLiteral("dialogueListe"), [](QDialog *d) {
            // Spaces and line breaks only: accepting such a list is treated like no list, with no
            // review page and no message.
            d->findChild<QPlainTextEdit *>(QStringLiteral("champListe"))->setPlainText(QStringLiteral("  \n \n"));
            d->accept();
        });
        attendre(p->collerListe(QString()));
        QCOMPARE(m_nav->profondeur(), 1);
        QVERIFY(dernierMessage(p).isEmpty());
        dialogues_test::quand(QStringLiteral("dialogueListe"), [](QDialog *d) { d->accept(); });
        // The text is handed to collerListe, and the handler above merely accepts the dialog.
        // Neither line holds a name, only digits, so nobody is found and the message says so.
        attendre(p->collerListe(QStringLiteral("0810000001\n12")));
        QCOMPARE(dernierMessage(p),
            QStringLiteral(
                "Aucune personne trouvée (liste collée). Vérifie le contenu : il faut au moins un nom par personne."));
    }

    // A pasted list's table is as tall as its rows: a short list shows whole
    // with no scroll bar of its own, a long one fills the page down to the
    // window's foot and scrolls inside.
    void listeColleeALaHauteurDeSesLignes_data()
    {
        // Six rows fit in the page and 60 do not; the test tells the two cases apart with
        // personnes < 10.
        QTest::addColumn<int>("personnes");
        QTest::newRow("courte") << 6;
        QTest::newRow("longue") << 60;
    }
    void listeColleeALaHauteurDeSesLignes()
    {
        QFETCH(int, personnes);
        auto *p = ouvrirListe(pages::semerOrg(orgAvec(), snapshotMembresPage(3)));
        QString texte;
        // Names and phones are all different, so that no line is lost: the first is "Personne
        // Collée 1, 0820010000".
        for (int i = 0; i < personnes; ++i)
            texte += QStringLiteral("Personne Collée %1, 08200%2\n").arg(i + 1).arg(10000 + i);
        dialogues_test::quand(QStringLiteral("dialogueListe"), [texte](QDialog *d) {
            d->findChild<QPlainTextEdit *>(QStringLiteral("champListe"))->setPlainText(texte);
            d->accept();
        });
        p->collerListe(QString());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<RevueImportPage *>(m_nav->courante()), NUVRA_ATTENTE_MS);
        auto *revue = qobject_cast<RevueImportPage *>(m_nav->courante());
        QTableView *t = revue->table();
        QCOMPARE(t->model()->rowCount(), personnes);
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            m_nav->resize(taille);
            // The layout follows the resize with a delay, so the width is awaited before anything
            // is measured.
            QTRY_COMPARE(revue->width(), taille.width());
            // A function and not a value: the polls below must measure the table again each time
            // while the layout settles. The position is relative to the visible part of the page.
            const auto basTable = [&]() {
                return t->mapTo(revue->defilement()->viewport(), QPoint(0, t->height())).y();
            };
            if (personnes < 10) {
                QTRY_VERIFY(!t->verticalScrollBar()->isVisible());
                // The height that the header and the rows really need; the table may exceed it by
                // 8 pixels at most, so no empty band is left under a short list.
                const int rangees =
                    t->horizontalHeader()->height() + personnes * t->verticalHeader()->defaultSectionSize();
                QVERIFY2(
                    t->height() <= rangees + 8, qPrintable(QStringLiteral("%1 / %2").arg(t->height()).arg(rangees)));
            } else {
                // The foot must be within 40 pixels of the visible bottom but not below it, or the
                // page would scroll as well as the table.
                QTRY_VERIFY2(basTable() > revue->defilement()->viewport()->height() - 40
                        && basTable() <= revue->defilement()->viewport()->height(),
                    qPrintable(
                        QStringLiteral("%1 / %2").arg(basTable()).arg(revue->defilement()->viewport()->height())));
            }
            QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("membres_liste_collee_%1").arg(personnes) + suffixe));
        });
        m_nav->resize(1100, 760);
    }

    void boutEnBout()
    {
        ServeurInstalle serveur;
        const QString moi = serveur.creerCompte(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123"));
        Json org = orgAvec();
        // The same account owns the group in the local copy and on the server.
        org["proprietaire_id"] = u8(moi);
        serveur.semer(QStringLiteral("organisations"),
            Json{{"id", "org-test"}, {"nom", "AVEC Tujenge"}, {"proprietaire_id", u8(moi)}});
        Json s = snapshotMembresPage(5);
        // 5 members and 36 new ones make 41, over the usual 25, so the limit is raised to 50.
        s["cfg"]["regles_groupe"] = {{"membres_max", 50}};
        // The server gets the same five members as the local copy; its numbering of the new ones
        // depends on them.
        for (const Json &m : s["m"])
            serveur.semer(QStringLiteral("membres"), m);
        org = pages::semerOrg(org, s);
        auto *p = ouvrirListe(org);

        QTemporaryDir dossier;
        const QString chemin = dossier.filePath(QStringLiteral("Liste AVEC.csv"));
        {
            // The inner block closes the file, and so writes it out, before the import reads it.
            QFile f(chemin);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(fichier40());
        }
        // Two dialogs follow each other, the source sheet and then the file dialog, so both
        // answers are registered before ajouter().
        dialogues_test::quand(QStringLiteral("feuilleSources"),
            [](QDialog *d) { d->findChild<QPushButton *>(QStringLiteral("source_fichier"))->click(); });
        dialogues_test::quand(QStringLiteral("choixFichier"), [chemin](QDialog *d) {
            auto *fd = qobject_cast<QFileDialog *>(d);
            fd->selectFile(chemin);
            // The dialog lists its folder in the background: the typed name
            // does not wait for that listing.
            if (auto *nom = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                nom->setText(chemin);
            d->accept(); // QFileDialog::accept is protected; through QDialog it is the same call
        });
        p->ajouter();
        // On a timeout, the last message, the current page and the number of dialogs seen are
        // printed, which shows the step where the chain stopped.
        QTRY_VERIFY2_WITH_TIMEOUT(qobject_cast<RevueImportPage *>(m_nav->courante()),
            qPrintable(dernierMessage(p) + QLatin1Char('|') + m_nav->courante()->objectName() + QLatin1Char('|')
                + QString::number(dialogues_test::vus())),
            NUVRA_ATTENTE_MS);
        auto *revue = qobject_cast<RevueImportPage *>(m_nav->courante());
        // 40 lines less the one without a name, which is counted in the label checked below.
        QCOMPARE(revue->barre()->titre(), QStringLiteral("39 personne(s) trouvée(s)"));
        QVERIFY(revue->findChild<QLabel *>(QStringLiteral("introduction"))
                    ->text()
                    .startsWith(QStringLiteral("Source : fichier Liste AVEC.csv. ")));
        QVERIFY(
            revue->findChild<QLabel *>(QStringLiteral("ecartees"))->text().startsWith(QStringLiteral("1 ligne(s)")));
        // The three people with a reason to be left out are listed but not ticked: 39 - 3 = 36.
        QCOMPARE(revue->revue().nombreCoches(), 36);
        // Indexes start at 0 and follow the file, so 36 to 38 are the three lines after the new
        // people. The phone matches despite its local 0 in place of +243, and the name matches
        // despite its case and double space.
        QCOMPARE(revue->revue().raison(36).value_or(QString()), QStringLiteral("Déjà membre (même téléphone)"));
        QCOMPARE(revue->revue().raison(37).value_or(QString()), QStringLiteral("Déjà membre (même nom)"));
        QCOMPARE(revue->revue().raison(38).value_or(QString()), QStringLiteral("En double dans la liste"));
        auto *recherche = revue->findChild<QLineEdit *>(QStringLiteral("recherche"));
        // The file writes this phone with spaces, as +243 99 000 1035; the search finds it by its
        // digits alone, for the 36th person.
        recherche->setText(QStringLiteral("990001035"));
        QCOMPARE(revue->table()->model()->rowCount(), 1);
        recherche->clear();
        revue->table()->scrollToBottom();
        QVERIFY(pages::capturer(m_nav.get(), QStringLiteral("membres_revue_import")));
        QVERIFY(pages::aLaPlusPetiteTaille(m_nav.get(), QStringLiteral("membres_revue_import")));

        QString resume;
        dialogues_test::quand(QStringLiteral("dialogueResume"), [&resume](QDialog *d) {
            for (QLabel *l : d->findChildren<QLabel *>())
                resume += l->text() + QLatin1Char('|');
            d->accept();
        });
        revue->findChild<QPushButton *>(QStringLiteral("ajouter"))->click();
        QTRY_COMPARE(m_nav->profondeur(), 1);
        QVERIFY(resume.contains(QStringLiteral("36 membre(s) ajouté(s)")));
        // The file has no column for the address, which this group requires, so the summary lists
        // it as still to be filled in.
        QVERIFY(
            resume.contains(QStringLiteral("À compléter dans leur fiche (obligatoire pour ce groupe) : Domicile.")));

        // Queued as 36 "membre" operations, shown at once, pending.
        QCOMPARE(Local::file().size(), size_t(36));
        QTRY_COMPARE(p->table()->rowCount(), 41);
        QCOMPARE(p->barre()->titre(), QStringLiteral("Membres (41 / 50)"));
        QCOMPARE(colonne(p->table(), 5).count(QStringLiteral("en attente d'envoi")), 36);
        // The new members keep the file's order after the five numbered ones, so the first is in
        // row 5.
        QCOMPARE(p->table()->item(5, 1)->text(), QStringLiteral("Nouvelle Personne 1"));

        // Sent: the server numbers them after the five members.
        attendre(appli::db().connecter(QStringLiteral("moi@exemple.org"), QStringLiteral("secret123")));
        // The queue can be sent only now that the account is signed in; until this point
        // everything was shown from the local copy and the queue.
        attendre(Local::synchroniser());
        QTRY_VERIFY(Local::file().empty());
        const Json rangs = serveur.lignes(QStringLiteral("membres"));
        QCOMPARE(rangs.size(), size_t(41));
        QList<qint64> numeros;
        for (const Json &r : rangs)
            numeros << json::entier(r, "numero");
        std::sort(numeros.begin(), numeros.end());
        QCOMPARE(numeros.first(), 1);
        QCOMPARE(numeros.last(), 41);
        // With 41 rows, a lowest number of 1, a highest of 41 and 41 different values, the numbers
        // are exactly 1 to 41, with no gap and no repeat.
        QCOMPARE(QSet<qint64>(numeros.begin(), numeros.end()).size(), 41);
        // The numbers exist only on the server until the local copy is refreshed, so this comes
        // before the reload.
        attendre(Local::actualiser(QStringLiteral("org-test")));
        p->recharger();
        QTRY_COMPARE(colonne(p->table(), 5).count(QStringLiteral("en attente d'envoi")), 0);
        // Still 41: the numbered members take the place of the pending ones and are not added to
        // them.
        QCOMPARE(p->table()->rowCount(), 41);
    }

private:
    // The page is handed to m_nav, so the returned pointer is good only while the navigator keeps
    // the page. The group must be seeded beforehand.
    MembresPage *ouvrirListe(const Json &org)
    {
        return pages::ouvrirAffichee(*m_nav, new MembresPage(org), {1100, 760});
    }

    // Declared before m_nav so that it is destroyed after it, as in cleanup.
    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ui::Navigateur> m_nav;
};

// The .moc include comes last because the Q_OBJECT class is declared in this .cpp.
NUVRA_TEST_MAIN(TestMembresPage)
#include "tst_membres_page.moc"
