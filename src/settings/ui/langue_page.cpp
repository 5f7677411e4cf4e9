/*
 * Fills two fixed pages, the list of languages and the presentation of the application, through
 * the construire() that their constructors trigger with demarrer(). Neither page keeps state or
 * reads anything back from the user: the language rows have no action, and the only control is the
 * download button.
 */
#include "settings/ui/langue_page.h"
#include "platform/systeme.h"

#include "base/theme.h"
#include "platform/ui/liens.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "settings/parametres.h"
#include "settings/ui/parametres.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

LanguePage::LanguePage(QWidget *parent) : reglages::PageReglage(QStringLiteral("Langue"), parent)
{
    setObjectName(QStringLiteral("languePage"));
    // Comes last, since it runs construire() at once.
    demarrer();
}

void LanguePage::construire()
{
    // One row, with a ticked circle in the action colour for the language in use and a grey empty
    // one for the others. The choice is fixed by the calls below and not read from a setting.
    auto ligne = [&](bool actuelle, const QString &titre, const QString &sousTitre) {
        auto *i = new QLabel(contenu());
        i->setPixmap(ui::imageIcone(
            actuelle ? ui::Icone::CocheCercle : ui::Icone::Radio, actuelle ? theme::em() : theme::gris(), 24));
        // The empty action makes a flat row that takes no focus. The four rows share one object
        // name, so a search by name finds them all.
        reglages::rangee(colonne(), contenu(), i, titre, sousTitre, {})->setObjectName(QStringLiteral("langue"));
    };
    ligne(true, QStringLiteral("Français"), QStringLiteral("Langue actuelle"));
    ligne(false, QStringLiteral("English"), QStringLiteral("Bientôt disponible"));
    ligne(false, QStringLiteral("Kiswahili"), QStringLiteral("Bientôt disponible"));
    ligne(false, QStringLiteral("Lingala"), QStringLiteral("Bientôt disponible"));
}

AProposPage::AProposPage(QWidget *parent) : reglages::PageReglage(QStringLiteral("À propos"), parent)
{
    setObjectName(QStringLiteral("aProposPage"));
    demarrer();
}

void AProposPage::construire()
{
    QVBoxLayout *c = colonne();
    QWidget *p = contenu();
    // Centres a label, adds it to the column and returns it, so the caller can style it
    // afterwards. The order of the calls is the order on the page.
    auto centre = [&](QLabel *l) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        c->addWidget(l);
        return l;
    };
    auto *logo = new QLabel(p);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setPixmap(parametres::logoVelmor(200));
    centre(logo);
    auto *nom = centre(new QLabel(QStringLiteral("Nuvra"), p));
    nom->setFont(ui::police(2.0, QFont::Bold));
    ui::teinter(nom, theme::em());
    auto *slogan =
        centre(new QLabel(QStringLiteral("Les comptes de ton groupe d'épargne et de crédit, même sans Internet"), p));
    ui::teinter(slogan, theme::texte());
    auto *version = centre(new QLabel(parametres::versionLongue(), p));
    version->setObjectName(QStringLiteral("version"));
    ui::teinter(version, theme::gris());
    auto *telecharger = new ui::BoutonTexte(systeme::texteTelechargement(systeme::type()), p);
    telecharger->setIcon(ui::imageIcone(ui::Icone::Telecharger, theme::em(), 18));
    // The launch's outcome is not shown: nothing to tell the user when it fails.
    connect(telecharger, &QPushButton::clicked, this, [] { liens::ouvrir(parametres::pageTelechargement()); });
    // The alignment keeps the button at its own width; without it the column would stretch it from
    // edge to edge.
    c->addWidget(telecharger, 0, Qt::AlignHCenter);
    c->addSpacing(12);
    auto *description = new QLabel(QStringLiteral("Nuvra aide les AVEC, COOPEC, IMF, mutuelles, groupes de solidarité, "
                                                  "caisses villageoises et coopératives à tenir leurs réunions, leur "
                                                  "épargne, leurs crédits et leur caisse, même sans Internet, avec des "
                                                  "reçus et des rapports clairs pour chaque membre."),
        p);
    // Not passed through centre(): a paragraph of several lines wraps but stays aligned to the
    // left.
    description->setWordWrap(true);
    ui::teinter(description, theme::texte());
    c->addWidget(description);
}
