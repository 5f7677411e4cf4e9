// The page docs/ui.md gives to copy, compiled here line for line and opened
// over an organisation: a helper it calls that is renamed or gone breaks
// this build, not a newcomer's first page.
#include "base/theme.h"
#include "pages/pageorg.h"
#include "platform/ui/controles.h"
#include "platform/ui/navigation.h"
#include "platform/ui/texte.h"
#include "support/chemins.h"
#include "support/pages.h"
#include "support/principal.h"
#include "team/activite.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

namespace exemple {
// docs/ui.md: début
// src/team/ui/activite_membre_page.h (the page opened by name and its table left out)
#include "pages/pageorg.h"

class ActiviteMembrePage : public PageOrg
{
    Q_OBJECT
public:
    ActiviteMembrePage(Json org, Json ligne, QString nom, QWidget *parent = nullptr);

protected:
    void afficher(const DonneesOrg &donnees) override;

private:
    Json m_ligne;
};

// src/team/ui/activite_membre_page.cpp
PageOrg::Options optionsActivite()
{
    PageOrg::Options o;
    o.bandeauSync = false; // it writes nothing
    o.largeurMax = 1000;
    return o;
}

ActiviteMembrePage::ActiviteMembrePage(Json org, Json ligne, QString nom, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Activité · ") + nom, optionsActivite(), parent), m_ligne(std::move(ligne))
{
    setObjectName(QStringLiteral("ActiviteMembrePage"));
}

void ActiviteMembrePage::afficher(const DonneesOrg &d) // read through accessors
{
    // a plain, tested function of the bundle's values
    const equipe::Activite a = equipe::activite(d.tousMouvements(), d.mouvements(), m_ligne);
    auto *carte = new ui::Carte(contenu());
    auto *l = new QVBoxLayout(carte);
    l->addWidget(ui::texte(ui::Role::Valeur, QString::number(a.total) + QStringLiteral(" opération(s) enregistrée(s)"),
        carte, theme::em()));
    for (const auto &[type, n] : a.parType)
        l->addWidget(
            ui::texte(ui::Role::Corps, QString::number(n) + QStringLiteral(" × ") + equipe::typeLisible(type), carte));
    corps()->addWidget(carte);
    // … the table of the newest operations, as wide as the page
    corps()->addStretch(1);
}
// docs/ui.md: fin
} // namespace exemple

namespace {

// The lines from the one after debut to the one before fin.
QStringList lignesEntre(const QString &texte, const QString &debut, const QString &fin)
{
    const QStringList lignes = texte.split(QLatin1Char('\n'));
    const qsizetype d = lignes.indexOf(debut);
    const qsizetype f = d < 0 ? -1 : lignes.indexOf(fin, d + 1);
    return f < 0 ? QStringList() : lignes.mid(d + 1, f - d - 1);
}

QString lire(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

Json mouvementDe(const char *id, const char *auteur, const char *type)
{
    return Json{{"id", id}, {"organisation_id", "o-ex"}, {"cree_par", auteur}, {"type", type}, {"montant", 1000},
        {"devise_code", "CDF"}, {"date_mouvement", "2024-05-01"}, {"cree_le", "2024-05-01T08:00:00.000Z"}};
}

} // namespace

class TestExemplePage : public QObject
{
    Q_OBJECT
    std::unique_ptr<EnvironnementPages> m_env;

private slots:
    void init() { m_env = std::make_unique<EnvironnementPages>(); }
    void cleanup() { m_env.reset(); }

    // The document shows the code compiled above, line for line.
    void documentCommeLeCode()
    {
        const QString doc = lire(QStringLiteral(NUVRA_SOURCE_DIR "/docs/ui.md"));
        const QString ici = lire(QStringLiteral(NUVRA_SOURCE_DIR "/tests/pages/tst_exemple_page.cpp"));
        const QStringList code =
            lignesEntre(ici, QStringLiteral("// docs/ui.md: début"), QStringLiteral("// docs/ui.md: fin"));
        QVERIFY(code.size() > 40);
        const qsizetype titre = doc.indexOf(QStringLiteral("## A page over an organisation: copy this"));
        QVERIFY(titre >= 0);
        const QStringList montre = lignesEntre(
            doc.mid(doc.indexOf(QStringLiteral("```cpp"), titre)), QStringLiteral("```cpp"), QStringLiteral("```"));
        QCOMPARE(montre, code);
    }

    // Opened over an organisation, it counts the person's operations and
    // lists them by type, the others' left out.
    void ouverte()
    {
        Json snap = Json::object();
        snap["mv"] = Json::array({mouvementDe("v1", "u-awa", "epargne"), mouvementDe("v2", "u-awa", "amende_payee"),
            mouvementDe("v3", "u-awa", "epargne"), mouvementDe("v4", "u-autre", "epargne")});
        const Json org = pages::semerOrg(Json{{"id", "o-ex"}, {"nom", "AVEC Exemple"}}, snap);
        ui::Navigateur nav;
        auto *p = pages::ouvrirAffichee(nav,
            new exemple::ActiviteMembrePage(org, Json{{"user_id", "u-awa"}}, QStringLiteral("Awa Kasongo")),
            {1280, 800});
        QStringList textes;
        for (const QLabel *l : p->findChild<ui::Carte *>()->findChildren<QLabel *>())
            textes << l->text();
        QCOMPARE(textes,
            QStringList({QStringLiteral("3 opération(s) enregistrée(s)"), QStringLiteral("2 × epargne"),
                QStringLiteral("1 × amende payee")}));
        QVERIFY(pages::capturer(&nav, QStringLiteral("exemple_page")));
    }
};

NUVRA_TEST_MAIN(TestExemplePage)
#include "tst_exemple_page.moc"
