// Every text reads on its ground in every palette: each page the registry
// opens, over an organisation with members and every module, a rotating
// savings group's home whose card names a member to watch, and the date
// dialog holding a refused day (its sentence under the field, the weekends
// of its calendar, its buttons), each text at 4.5:1 at least on the ground
// it is drawn on (3:1 for large text), read from the picture of its window.
#include "organisations/ui/moyeu_page.h"
#include "pages/pageorg.h"
#include "pages/registre.h"
#include "platform/ui/champ_date.h"
#include "platform/ui/dialogues.h"
#include "support/connexion_test.h"
#include "support/dialogues_test.h"
#include "support/pages.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <QtTest>

namespace contrastes {

const char *const kOrgContrastes = "org-contrastes";

Json orgContrastes()
{
    return Json{{"id", kOrgContrastes}, {"nom", "AVEC Umoja"}, {"devise_reference", "CDF"}, {"pays_code", "CD"},
        {"mon_role", "proprietaire"}, {"types_organisation", {{"code", "avec"}, {"nom", "AVEC"}}}};
}

Json copieContrastes()
{
    return Json{{"m",
                    Json::array({Json{{"id", "m1"}, {"numero", 1}, {"nom_complet", "Amina Bisimwa"}},
                        Json{{"id", "m2"}, {"numero", 2}, {"nom_complet", "Baraka Mugisho"}}})},
        {"mv",
            Json::array({Json{{"id", "v1"}, {"organisation_id", kOrgContrastes}, {"type", "epargne"}, {"montant", 5000},
                {"devise_code", "CDF"}, {"date_mouvement", "2026-01-10"}, {"membre_id", "m1"},
                {"cree_le", "2026-01-10T10:00:00Z"}}})},
        {"equipe", Json::array()},
        {"mods", Json::array({"reunions", "epargne", "credit", "caisse", "sanctions", "solidarite", "tontine"})},
        {"caisses",
            Json::array({Json{{"id", "cash"}, {"organisation_id", kOrgContrastes}, {"type", "physique"},
                {"nom", "Caisse"}, {"devise_code", "CDF"}}})},
        {"cfg", Json::object()}};
}

const char *const kOrgTontineContrastes = "org-contrastes-tontine";

Json mvTontineContrastes(const char *id, const char *type, const char *membre, int tour, double montant)
{
    return Json{{"id", id}, {"organisation_id", kOrgTontineContrastes}, {"type", type}, {"montant", montant},
        {"devise_code", "USD"}, {"date_mouvement", "2026-02-01"}, {"membre_id", membre},
        {"cree_le", "2026-02-01T10:00:00Z"}, {"details", {{"tontine_id", "t1"}, {"tour", tour}}}};
}

// A running cycle of [m1, m1, m2, m3] whose first tour went to m1, who has
// not paid all of the second: the hub's card names m1 "À surveiller".
Json copieTontineContrastes()
{
    Json s = copieContrastes();
    s["m"].push_back(Json{{"id", "m3"}, {"numero", 3}, {"nom_complet", "Chantal Ilunga"}});
    s["mods"] = Json::array({"tontine", "caisse"});
    s["mv"] = Json::array({mvTontineContrastes("t1a", "cotisation_tontine", "m1", 1, 2000),
        mvTontineContrastes("t1b", "cotisation_tontine", "m2", 1, 1000),
        mvTontineContrastes("t1c", "cotisation_tontine", "m3", 1, 1000),
        mvTontineContrastes("t1v", "versement_tontine", "m1", 1, 4000),
        mvTontineContrastes("t2a", "cotisation_tontine", "m1", 2, 1500),
        mvTontineContrastes("t2c", "cotisation_tontine", "m3", 2, 1000)});
    return s;
}

void semerTontineContrastes(ServeurTest &s, const QString &proprietaire)
{
    s.semer("organisations",
        Json{{"id", kOrgTontineContrastes}, {"nom", "Likelemba"}, {"proprietaire_id", u8(proprietaire)}});
    for (const char *code : {"tontine", "caisse"})
        s.semer("organisation_modules",
            Json{{"organisation_id", kOrgTontineContrastes}, {"module_code", code}, {"actif", true}});
    s.semer("tontines",
        Json{{"id", "t1"}, {"organisation_id", kOrgTontineContrastes}, {"nom", "Likelemba"}, {"montant", 1000},
            {"devise_code", "USD"}, {"frequence", "mensuelle"}, {"mode_ordre", "fixe"},
            {"participants", Json::array({"m1", "m1", "m2", "m3"})}, {"date_debut", "2026-01-31"}, {"statut", "active"},
            {"frais", 0}, {"cree_le", "2026-01-01T00:00:00Z"}});
    s.semer("tontine_tours",
        Json{{"id", "tt1"}, {"organisation_id", kOrgTontineContrastes}, {"tontine_id", "t1"}, {"numero", 1},
            {"beneficiaire_id", "m1"}, {"enchere", 0}, {"frais", 0}});
}

// "where « text » ink on ground ratio" for each text under its bound.
QStringList decrireIlisibles(const QString &ou, const QList<pages::TexteIlisible> &textes)
{
    QStringList r;
    for (const pages::TexteIlisible &t : textes)
        r << QStringLiteral("%1 · %2 « %3 » %4 sur %5 : %6:1 (au moins %7:1)")
                 .arg(ou, t.ou, t.texte, t.encre.name(), t.fond.name(), QString::number(t.ratio, 'f', 2),
                     QString::number(t.seuil, 'f', 1));
    return r;
}

} // namespace contrastes

using namespace contrastes;

class TestContrastes : public QObject
{
    Q_OBJECT

    std::unique_ptr<EnvironnementPages> m_env;
    std::unique_ptr<ServeurInstalle> m_serveur;

private slots:
    void init()
    {
        m_env = std::make_unique<EnvironnementPages>();
        m_serveur = std::make_unique<ServeurInstalle>();
        const QString uid = connecterProprietaire(*m_serveur, QString::fromLatin1(kOrgContrastes),
            QStringLiteral("awa@exemple.cd"), QStringLiteral("AVEC Umoja"));
        semerTontineContrastes(*m_serveur, uid);
    }
    void cleanup()
    {
        theme::pal = theme::palettes().value(QStringLiteral("clair"));
        ui::appliquerStyle(theme::pal, 1.0);
        m_serveur.reset();
        m_env.reset();
    }

    void palettes_data()
    {
        QTest::addColumn<QString>("cle");
        for (const QString &cle : theme::palettes().keys())
            QTest::newRow(qPrintable(cle)) << cle;
    }

    // Each page of the registry, loaded; a tontine's home naming whom to
    // watch; the date dialog with a refused day. No page shows a scroll bar
    // over a body that fits, either.
    void palettes()
    {
        QFETCH(QString, cle);
        theme::pal = theme::palettes().value(cle);
        ui::appliquerStyle(theme::pal, 1.0);
        QStringList echecs;
        const Json org = pages::semerOrg(orgContrastes(), copieContrastes());
        for (const QString &nom : registre::noms()) {
            pages::Fenetre f(nullptr, QSize(1280, 800));
            ui::Page *p = f.ouvrir(registre::creer(nom, org, nom));
            // A page that never loads (its server view refused) is read as
            // it shows, its message included.
            if (auto *po = qobject_cast<PageOrg *>(p))
                QVERIFY2(
                    QTest::qWaitFor([po]() { return po->estCharge() || !po->erreur().isEmpty(); }, NUVRA_ATTENTE_MS),
                    qPrintable(nom + QStringLiteral(" : ni chargée ni en échec")));
            QTRY_VERIFY(apparitionsFinies(*p));
            echecs << decrireIlisibles(nom, pages::textesIlisibles(&f.nav));
            if (!pages::sansDefilementInutile(&f.nav))
                echecs << nom + QStringLiteral(" : barre de défilement pour un contenu qui tient");
            pages::capturer(&f.nav, QStringLiteral("contrastes_%1_%2").arg(nom, cle));
        }

        // The hub of a rotating savings group, its card naming who to watch.
        {
            const Json tontine =
                pages::semerOrg(Json{{"id", kOrgTontineContrastes}, {"nom", "Likelemba"}, {"devise_reference", "USD"},
                                    {"mon_role", "proprietaire"}, {"types_organisation", {{"code", "tontine"}}}},
                    copieTontineContrastes());
            auto *hub = new OrgPage(tontine);
            pages::Fenetre f(hub, QSize(1280, 800));
            QLabel *risques = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (risques = hub->findChild<QLabel *>(QStringLiteral("ligneRisques"))) != nullptr, NUVRA_ATTENTE_MS);
            QVERIFY(risques->text().startsWith(QStringLiteral("À surveiller : ")));
            QTRY_VERIFY(apparitionsFinies(*hub));
            echecs << decrireIlisibles(QStringLiteral("accueil de la tontine"), pages::textesIlisibles(&f.nav));
            if (!pages::sansDefilementInutile(&f.nav))
                echecs << QStringLiteral("accueil de la tontine : barre de défilement pour un contenu qui tient");
            pages::capturer(&f.nav, QStringLiteral("contrastes_accueil_tontine_") + cle);
        }

        // The date dialog: a refused day says why under the field.
        pages::Fenetre f(nullptr, QSize(1280, 800));
        bool vu = false;
        dialogues_test::quand(QStringLiteral("dialogueDate"), [&](QDialog *d) {
            vu = true;
            auto *champ = d->findChild<ui::ChampDate *>();
            champ->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(champ, QStringLiteral("31/02/2026"));
            QTest::keyClick(champ, Qt::Key_Tab);
            auto *raison = d->findChild<QLabel *>(QStringLiteral("raisonDate"));
            if (!raison || !raison->isVisible())
                echecs << QStringLiteral("dialogueDate : pas de raison sous le champ");
            echecs << decrireIlisibles(QStringLiteral("dialogueDate"), pages::textesIlisibles(d));
            // The calendar paints its days itself: its weekends on its ground.
            auto *cal = d->findChild<QCalendarWidget *>();
            const QColor sol = cal->palette().color(QPalette::Base);
            for (const Qt::DayOfWeek jour : {Qt::Saturday, Qt::Sunday}) {
                const QColor encre = cal->weekdayTextFormat(jour).foreground().color();
                if (pages::contraste(encre, sol) < 4.49)
                    echecs << QStringLiteral("dialogueDate · week-end %1 sur %2 : %3:1")
                                  .arg(encre.name(), sol.name(), QString::number(pages::contraste(encre, sol), 'f', 2));
            }
            pages::capturer(d, QStringLiteral("contrastes_dialogue_date_") + cle);
            d->reject();
        });
        attendre(ui::choisirDate(f.racine, QStringLiteral("Date de la réunion"), QDate(2020, 1, 1), QDate(2030, 12, 31),
            QDate(2026, 3, 14)));
        QVERIFY(vu);
        // Each one said apart: the failure's own message is cut short.
        for (const QString &e : echecs)
            qWarning().noquote() << e;
        QVERIFY2(echecs.isEmpty(), qPrintable(echecs.join(u'\n')));
    }

    void boutonsEntiers_data()
    {
        QTest::addColumn<QSize>("taille");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }

    // No button of any page of the registry is cut on a window of 1280 or
    // 1920: each one is at least as wide as its label asks, and none
    // shows its label shortened with "…" (a button that shortens its own
    // label keeps it whole as its accessible name).
    void boutonsEntiers()
    {
        QFETCH(QSize, taille);
        QStringList echecs;
        const Json org = pages::semerOrg(orgContrastes(), copieContrastes());
        for (const QString &nom : registre::noms()) {
            pages::Fenetre f(nullptr, taille);
            ui::Page *p = f.ouvrir(registre::creer(nom, org, nom));
            if (auto *po = qobject_cast<PageOrg *>(p))
                QVERIFY(QTest::qWaitFor([po]() { return po->estCharge(); }, NUVRA_ATTENTE_MS));
            QTRY_VERIFY(apparitionsFinies(*p));
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            for (const QPushButton *b : f.nav.findChildren<QPushButton *>()) {
                if (!b->isVisible() || b->text().isEmpty())
                    continue;
                const QString entier = b->accessibleName();
                const bool raccourci = b->text().endsWith(QChar(0x2026)) && entier.size() > b->text().size()
                    && entier.startsWith(b->text().chopped(1));
                // The least a button holds its label in: its own minimum when
                // it says one (a chip's semi-bold text), else its whole hint.
                const QSize minimum = b->minimumSizeHint();
                const int besoin = minimum.isValid() ? minimum.width() : b->sizeHint().width();
                if (raccourci || b->width() < besoin)
                    echecs << QStringLiteral("%1 · « %2 » : %3 px pour %4")
                                  .arg(nom, b->text())
                                  .arg(b->width())
                                  .arg(besoin);
            }
            if (!echecs.isEmpty())
                pages::capturer(&f.nav,
                    QStringLiteral("boutons_coupes_%1_%2x%3").arg(nom).arg(taille.width()).arg(taille.height()));
        }
        for (const QString &e : echecs)
            qWarning().noquote() << e;
        QVERIFY2(echecs.isEmpty(), qPrintable(echecs.join(u'\n')));
    }
};

QTEST_MAIN(TestContrastes)
#include "tst_contrastes.moc"
