// The alerts page: the chips and the empty sentence, the organisation card,
// members ordered by their most severe alert then numero, an alert of an
// unknown member counted but shown nowhere, the grave filter, a member's
// sheet opened from its card, and a redraw when the stored data change.
#include "core/horsligne.h"
#include "meetings/ui/alertes_page.h"
#include "pages/messages.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/messages.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "support/pages.h"
#include "support/principal.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// Leaving out telephone when complet is false is what makes a sheet incomplete: snapshot() lists
// nom_complet and telephone as required fields. With the default, the member raises no alert of
// its own.
Json membre(const char *id, int numero, const char *nom, bool complet = true)
{
    Json m{{"id", id}, {"numero", numero}, {"nom_complet", nom}, {"statut", "actif"}};
    if (complet)
        m["telephone"] = "0990000000";
    return m;
}

// The movement is dated today, so its place in the cycle that snapshot() opens in 2000 does not
// depend on a fixed day. Its id comes from the member, "s-m5" for m5, so a second sanction for the
// same member in one snapshot would repeat an id.
Json sanctionGrave(const char *membre)
{
    return Json{{"id", std::string("s-") + membre}, {"type", "sanction"}, {"membre_id", membre}, {"montant", 500},
        {"devise_code", "CDF"}, {"date_mouvement", u8(QDate::currentDate().toString(Qt::ISODate))},
        {"details", {{"gravite", "grave"}}}};
}

// The "a-" prefix keeps this id apart from the "s-" of sanctionGrave(), so one member can carry
// both in the same snapshot, as m1 does in graveSeulementAttention().
Json amende(const char *membre)
{
    return Json{{"id", std::string("a-") + membre}, {"type", "amende_due"}, {"membre_id", membre}, {"montant", 1000},
        {"devise_code", "CDF"}, {"date_mouvement", u8(QDate::currentDate().toString(Qt::ISODate))}};
}

// Builds the stored copy of a group. The one cash box is k1, so a count passed in cpt has to name
// k1 as its caisse_id to match it. The arguments are taken by value and moved into the result.
Json snapshot(Json m, Json mv, Json cpt = Json::array())
{
    return Json{{"m", std::move(m)}, {"mv", std::move(mv)}, {"cpt", std::move(cpt)},
        {"caisses", Json::array({Json{{"id", "k1"}, {"nom", "Caisse"}, {"devise_code", "CDF"}}})},
        {"cfg", {{"champs_membre_requis", Json::array({"nom_complet", "telephone"})}, {"cycle_debut", "2000-01-01"}}},
        {"mods", Json::array({"reunions", "epargne"})}};
}

// Looks for a button of that name first, then for a label, so the same call reads the chips and
// the empty sentence. A missing widget gives an empty string, and the comparison that follows
// fails instead of the test crashing.
QString texteDe(QWidget *p, const char *nom)
{
    auto *b = p->findChild<QAbstractButton *>(QLatin1String(nom));
    if (b)
        return b->text();
    auto *l = p->findChild<QLabel *>(QLatin1String(nom));
    return l ? l->text() : QString();
}

// Reads the order from the page's computed view, where cartesDeLaGrille() reads it from the grid's
// model. Comparing the two lists shows that what is displayed follows what was computed.
QStringList cartesMembres(AlertesPage *p)
{
    QStringList r;
    for (const auto &m : p->vue().membres)
        r << json::texte(m.ligne, "id");
    return r;
}

// The members whose cards the grid shows, in its order.
QStringList cartesDeLaGrille(AlertesPage *p)
{
    QStringList r;
    // A page without a grid gives an empty list, so callers need no check of their own.
    if (alertes_ui::GrilleAlertes *g = p->grille())
        for (int i = 0; i < g->model()->rowCount(); ++i)
            r << g->model()->index(i, 0).data(alertes_ui::ModeleAlertes::kId).toString();
    return r;
}

QModelIndex carteDe(AlertesPage *p, const QString &id)
{
    // indexOf gives -1 for a member without a card, and the function then returns an invalid
    // index. The grid is dereferenced once the id has been found, which implies that it exists.
    const int i = int(cartesDeLaGrille(p).indexOf(id));
    return i < 0 ? QModelIndex() : p->grille()->model()->index(i, 0);
}

} // namespace

// QtTest calls init() and cleanup() around each test function and each data row, so a test starts
// with its own environment and window. The tests seed a group, open the page through ouvrir(),
// then compare the computed view, the named widgets and the grid's model.
class TestAlertesPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_fenetre = std::make_unique<pages::Fenetre>(nullptr, QSize(1280, 800), pages::Annonces::oui);
    }
    // The window goes first, so the pages it shows do not outlive the environment they were opened
    // in.
    void cleanup()
    {
        m_fenetre.reset();
        m_env.reset();
    }

    // A card measured with the one-line sizes kept across widths is laid
    // out exactly as one measured afresh, whether its messages fit on a
    // line, wrap, or sit at the edge of the room left.
    void mesureGardeeCommeFraiche_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("court") << QStringLiteral("Amende due");
        QTest::newRow("phrase") << QStringLiteral("Remboursement en retard de 45 jours : 120 000 CDF restants");
        QTest::newRow("long") << QStringLiteral("Fiche incomplète : téléphone, adresse, pièce d'identité, date de "
                                                "naissance et personne à prévenir manquent depuis l'adhésion");
        // Eighty letters with no space offer no place to break between words, a case the other
        // three rows do not cover.
        QTest::newRow("mot sans coupure") << QString(80, u'W');
    }
    void mesureGardeeCommeFraiche()
    {
        QFETCH(QString, message);
        const QFont nom = ui::police(1.0, QFont::Bold), texte = ui::police();
        // A second, short alert of another level follows the message under test, so the comparison
        // covers a card with more than one line.
        alertes::VuePage::Membre m{membre("m1", 7, "Jean Kabila"),
            {Alerte{QStringLiteral("m1"), Niveau::grave, IconeAlerte::badge, message},
                Alerte{QStringLiteral("m1"), Niveau::info, IconeAlerte::badge, QStringLiteral("Absent")}}};
        // The widths where the message just fits and just does not.
        const int bord = QFontMetrics(texte).horizontalAdvance(message) + 15 + 15 + 18 + 8;
        // Declared outside the loop on purpose: the same kept sizes serve all the widths of a data
        // row, and reusing them from one width to the next is what is being tested.
        alertes_ui::TaillesLignes lignes;
        // The message's advance plus 56 pixels gives bord, so an advance of 200 tries 254 to 258
        // around the edge. The width 120 comes back at the end to check that sizes kept through
        // wider layouts still give the narrow one.
        for (int largeur : {120, 332, 340, 381, 382, 760, bord - 2, bord - 1, bord, bord + 1, bord + 2, 120}) {
            const alertes_ui::MiseEnPageCarte gardee = alertes_ui::miseEnPageCarte(m, largeur, nom, texte, &lignes);
            // Without the last argument nothing is carried over from an earlier width, which makes
            // this layout the reference for the other.
            const alertes_ui::MiseEnPageCarte fraiche = alertes_ui::miseEnPageCarte(m, largeur, nom, texte);
            QCOMPARE(gardee.textes, fraiche.textes);
            QCOMPARE(gardee.icones, fraiche.icones);
            QCOMPARE(gardee.hauteur, fraiche.hauteur);
        }
    }

    // The one member has its telephone and there is no movement or count, so nothing can raise an
    // alert. Both chips still show, with a zero.
    void rienASignaler()
    {
        const Json org = pages::semerOrg(Json{{"id", "org-alertes"}, {"nom", "AVEC Umoja"}},
            snapshot(Json::array({membre("m1", 1, "Jean Kabila")}), Json::array()));
        AlertesPage *p = ouvrir(org);
        QCOMPARE(texteDe(p, "toutes"), QStringLiteral("Toutes (0)"));
        QCOMPARE(texteDe(p, "graves"), QStringLiteral("Graves (0)"));
        QCOMPARE(texteDe(p, "vide"), QStringLiteral("Aucune irrégularité. Tout est en ordre."));
        QVERIFY(pages::capturer(&m_fenetre->nav, QStringLiteral("alertes_vide")));
    }

    void ordreFiltreEtFiche()
    {
        // Stored in the order 5, 2, 1, 3, which is neither the numero order nor the expected one,
        // so a page that kept the stored order would fail. Only m1 lacks its telephone.
        const Json membres = Json::array({membre("m5", 5, "Awa Mbuyi"), membre("m2", 2, "Bahati Zawadi"),
            membre("m1", 1, "Chance Ilunga", false), membre("m3", 3, "Dieu-Merci Kasongo")});
        // Two grave sanctions, a fine for m3, and a fine for an id that no member has.
        const Json mv = Json::array({sanctionGrave("m5"), sanctionGrave("m2"), amende("m3"), amende("inconnu")});
        // A count of box k1 that found 1500 less than expected. It concerns no member, so it adds
        // to the totals without adding a member card.
        const Json cpt = Json::array({Json{{"caisse_id", "k1"}, {"ecart", -1500}, {"date_comptage", "2025-04-01"}}});
        const Json org =
            pages::semerOrg(Json{{"id", "org-alertes"}, {"nom", "AVEC Umoja"}}, snapshot(membres, mv, cpt));
        AlertesPage *p = ouvrir(org);
        // Two sanctions, two fines, one incomplete sheet and one cash gap make 6. The grave ones
        // are the two sanctions and the gap, hence 3 on the other chip.
        QCOMPARE(p->vue().toutes, 6);
        QCOMPARE(texteDe(p, "toutes"), QStringLiteral("Toutes (6)"));
        QCOMPARE(texteDe(p, "graves"), QStringLiteral("Graves (3)"));
        QVERIFY(p->findChild<QWidget *>(QStringLiteral("carteOrganisation")));
        // Grave ones by numero, then the fine, then the incomplete sheet.
        QCOMPARE(cartesMembres(p), (QStringList{"m2", "m5", "m3", "m1"}));
        QCOMPARE(cartesDeLaGrille(p), cartesMembres(p));
        // A painted card has no child widget that a screen reader could read, so the model
        // supplies the text: the name, then the message. Here m2 is the first card, hence index 0
        // in the view.
        QCOMPARE(carteDe(p, "m2").data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("Bahati Zawadi · ") + p->vue().membres[0].alertes[0].message);
        QVERIFY(pages::capturer(&m_fenetre->nav, QStringLiteral("alertes")));
        QVERIFY(pages::aLaPlusPetiteTaille(&m_fenetre->nav, QStringLiteral("alertes")));
        // Each glyph stands centred on its text's first line, in every card.
        pages::pourChaqueGrandeTaille([&](QSize taille, const QString &suffixe) {
            m_fenetre->nav.resize(taille);
            // The page takes its new width through the event loop, so the geometry is read once
            // the width has followed the window.
            QTRY_COMPARE(p->width(), taille.width());
            // These are the alert lines built from real widgets. The members' cards are painted by
            // the grid and have no such children, which is why they are checked separately below.
            const QList<QWidget *> lignes = p->findChildren<QWidget *>(QStringLiteral("ligneAlerte"));
            QVERIFY(!lignes.isEmpty());
            for (QWidget *ligne : lignes) {
                auto *icone = ligne->findChild<QLabel *>(QStringLiteral("iconeAlerte"));
                QLabel *texte = nullptr;
                // Apart from the glyph, the line's label is its message, found by elimination
                // because it is not looked up by name.
                for (QLabel *l : ligne->findChildren<QLabel *>())
                    if (l != icone)
                        texte = l;
                QVERIFY(icone && texte);
                // The middle of the first line, in the coordinates of the line widget. With a
                // label at y 10, no inner margin and a font 16 pixels high this gives 18, however
                // many lines the message wraps to.
                const int premiereLigne = texte->y() + texte->contentsRect().top() + texte->fontMetrics().height() / 2;
                // Two pixels of tolerance absorb the rounding of the halved heights.
                QVERIFY2(qAbs(icone->geometry().center().y() - premiereLigne) <= 2, qPrintable(texte->text()));
            }
            // The member cards, painted: the same rule, each message inside
            // its card, the card as tall as what it holds.
            alertes_ui::GrilleAlertes *g = p->grille();
            const QFontMetrics mt(g->policeTexte());
            for (int i = 0; i < g->model()->rowCount(); ++i) {
                // The rectangles of this layout are relative to the card, which is why they are
                // compared with its width and height and not with its position in the grid.
                const alertes_ui::MiseEnPageCarte &mise = g->miseEnPage(i);
                const QRect carte = g->visualRect(g->model()->index(i, 0));
                QVERIFY(!mise.icones.isEmpty() && mise.icones.size() == mise.textes.size());
                // The card may be taller than its content but not shorter, otherwise the last
                // message would be cut.
                QVERIFY(mise.hauteur <= carte.height());
                // Here k runs through glyphs, texts and the member's alerts in parallel, and i
                // through the grid and the view. The latter holds because the two orders were
                // found equal above.
                for (qsizetype k = 0; k < mise.textes.size(); ++k) {
                    const QRect &t = mise.textes[k];
                    QVERIFY(qAbs(mise.icones[k].center().y() - (t.top() + mt.height() / 2)) <= 2);
                    QVERIFY(t.right() < carte.width() && t.bottom() < carte.height());
                    // Wraps the message again in the width it was given and checks that the height
                    // this needs fits in its rectangle.
                    QVERIFY(mt.boundingRect(t, Qt::TextWordWrap, p->vue().membres[i].alertes[k].message).height()
                        <= t.height());
                }
            }
            QVERIFY(pages::capturer(&m_fenetre->nav, QStringLiteral("alertes") + suffixe));
        });
        // Back to the size set in init(), so the clicks below do not depend on the last size
        // tried.
        m_fenetre->nav.resize(1280, 800);

        // The filter is reached through the chip here, then through filtrer() further down, so
        // both ways in are exercised.
        p->findChild<QPushButton *>(QStringLiteral("graves"))->click();
        QVERIFY(p->gravesSeules());
        QCOMPARE(cartesMembres(p), (QStringList{"m2", "m5"}));
        QCOMPARE(cartesDeLaGrille(p), cartesMembres(p));
        // The chip's total still says 6 while two cards remain: the counts cover the alerts before
        // filtering.
        QCOMPARE(texteDe(p, "toutes"), QStringLiteral("Toutes (6)"));

        // A click on a member's card opens the member's sheet.
        p->filtrer(false);
        // The filter had to be lifted first: m3 has just a fine, so it has no card among the grave
        // ones and the index would be invalid.
        const QModelIndex carte = carteDe(p, "m3");
        QVERIFY(carte.isValid());
        // Item views receive mouse events on their viewport, and visualRect() is in the viewport's
        // coordinates, so the click is sent there and not to the grid itself.
        QTest::mouseClick(p->grille()->viewport(), Qt::LeftButton, {}, p->grille()->visualRect(carte).center());
        QTRY_VERIFY(m_fenetre->courante() != p);
    }

    // A fine counts among all the alerts but not among the grave ones. Under the grave filter the
    // page therefore shows its empty sentence although the total is 1.
    void graveSeulementAttention()
    {
        const Json org = pages::semerOrg(Json{{"id", "org-alertes"}, {"nom", "AVEC Umoja"}},
            snapshot(Json::array({membre("m1", 1, "Jean Kabila")}), Json::array({amende("m1")})));
        AlertesPage *p = ouvrir(org);
        p->filtrer(true);
        QCOMPARE(texteDe(p, "toutes"), QStringLiteral("Toutes (1)"));
        QCOMPARE(texteDe(p, "graves"), QStringLiteral("Graves (0)"));
        QCOMPARE(texteDe(p, "vide"), QStringLiteral("Aucune irrégularité. Tout est en ordre."));

        // The stored data change: the page follows.
        pages::semerOrg(org,
            snapshot(Json::array({membre("m1", 1, "Jean Kabila")}), Json::array({amende("m1"), sanctionGrave("m1")})));
        // Created after the first display and before the counter moves, so it records the redraw
        // alone and cannot miss it. The grave filter is still on when the page comes back.
        QSignalSpy affichee(p, &PageOrg::affichee);
        Local::synchro().incrementer();
        QTRY_VERIFY(!affichee.isEmpty());
        QCOMPARE(texteDe(p, "graves"), QStringLiteral("Graves (1)"));
    }

    // Many members: the first cards at once, the next ones as the page
    // scrolls to its end, the grid as tall as its cards; the arrows move
    // from card to card and Enter opens the member's sheet.
    void cartesParLotsEtClavier()
    {
        Json membres = Json::array();
        // These members have no telephone, so each of the 60 has an incomplete sheet and therefore
        // a card.
        for (int i = 1; i <= 60; ++i)
            membres.push_back(Json{{"id", u8(QStringLiteral("m%1").arg(i))}, {"numero", i},
                {"nom_complet", u8(QStringLiteral("Membre %1").arg(i))}, {"statut", "actif"}});
        const Json org =
            pages::semerOrg(Json{{"id", "org-alertes"}, {"nom", "AVEC Umoja"}}, snapshot(membres, Json::array()));
        AlertesPage *p = ouvrir(org);
        // The view holds all 60 members from the start; it is the grid's model that is filled in
        // steps, 24 rows at first.
        QCOMPARE(p->vue().membres.size(), 60);
        alertes_ui::GrilleAlertes *g = p->grille();
        QCOMPARE(g->model()->rowCount(), 24);
        QScrollBar *barre = p->defilement()->verticalScrollBar();
        // The bar has no range until the layout has run, and setting it to a maximum of 0 would
        // scroll nothing.
        QTRY_VERIFY(barre->maximum() > 0);
        barre->setValue(barre->maximum());
        QTRY_VERIFY(g->model()->rowCount() > 24);
        // Adds whatever rows the scrolling has not brought yet, so the checks below can count on
        // row 59.
        p->construireTout();
        QCOMPARE(g->model()->rowCount(), 60);
        QTRY_COMPARE(g->height(), g->heightForWidth(g->width()));
        const QRect derniere = g->visualRect(g->model()->index(59, 0));
        QVERIFY(derniere.bottom() < g->height());

        // The number of columns depends on the width, so the expected row is computed from it.
        // With 3 columns, Right goes from row 0 to 1 and Down from 1 to 4.
        const int colonnes = g->colonnes(g->viewport()->width());
        // With a single column, Right would have no neighbour on the same line and the next steps
        // would mean nothing.
        QVERIFY(colonnes >= 2);
        g->setFocus();
        // The arrows move from the current card, so one has to be set before the first key.
        g->setCurrentIndex(g->model()->index(0, 0));
        QTest::keyClick(g, Qt::Key_Right);
        QCOMPARE(g->currentIndex().row(), 1);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->currentIndex().row(), 1 + colonnes);
        QTest::keyClick(g, Qt::Key_Return);
        QTRY_VERIFY(m_fenetre->courante() != p);
    }

private:
    // Opens the page and returns once it has been displayed, or once the waiting time has run out;
    // the checks of the caller then tell the difference.
    AlertesPage *ouvrir(const Json &org)
    {
        auto *p = new AlertesPage(org);
        // The spy is set before the page is opened because the signal may come during the opening
        // itself. Waiting in that case would be waiting for a second one, hence the test on
        // isEmpty().
        QSignalSpy affichee(p, &PageOrg::affichee);
        m_fenetre->ouvrir(p);
        if (affichee.isEmpty())
            affichee.wait(NUVRA_ATTENTE_MS);
        return p;
    }

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<pages::Fenetre> m_fenetre;
};

NUVRA_TEST_MAIN(TestAlertesPage)
#include "tst_alertes_page.moc"
