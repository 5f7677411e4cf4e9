/*
 * Draws the versions of one loan's schedule as cards whose lines unfold on demand. The constructor
 * describes the read to the base page: its key, its request and the sentence for a failure, all
 * tied to the loan's id. The list read arrives in afficherVue(), which draws one card per version
 * in the order received, or a single sentence when there is none.
 */
#include "credits/ui/versions_echeancier_page.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "credits/suivi_credits.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *texteCentre(const QString &t, QWidget *parent)
{
    auto *l = ui::texte(ui::Role::Corps, t, parent, theme::gris());
    l->setAlignment(Qt::AlignCenter);
    l->setObjectName(QStringLiteral("etat"));
    return l;
}

PageOrg::Options optionsVersions()
{
    PageOrg::Options o;
    // Read when opened and on an explicit refresh only, never on a redraw.
    o.suivreSynchro = false;
    return o;
}

PageVueServeur::Lecture lectureVersions(const Json &credit)
{
    // The request holds its own copy of the id, so it can run after the credit passed here is
    // gone. The id in the key keeps the lists of two loans apart.
    const QString id = json::valeurTexte(credit, "id");
    return PageVueServeur::Lecture{.cle = QStringLiteral("vue_versions_echeancier_") + id,
        .requete = [id]() { return suivi_credits::lireVersions(id); },
        .secondes = 20,
        .phraseEchec = QStringLiteral("L'historique demande Internet.")};
}

} // namespace

// The base is initialised before the members, so lectureVersions() reads credit before m_credit
// takes its contents by move. Moving it earlier would leave the id unreadable.
VersionsEcheancierPage::VersionsEcheancierPage(Json org, Json credit, int dec, QWidget *parent)
    : PageVueServeur(std::move(org), QStringLiteral("Historique des échéanciers"), lectureVersions(credit),
        optionsVersions(), parent),
      m_credit(std::move(credit)), m_dec(dec)
{
    setObjectName(QStringLiteral("VersionsEcheancierPage"));
}

void VersionsEcheancierPage::afficherVue(const DonneesOrg &, const Json &lignes)
{
    // Set before the test for an empty list: a read that found no version has ended too.
    m_termine = true;
    if (lignes.empty()) {
        // Stretches of 1 above and 2 below put the sentence a third of the way down the free
        // space.
        corps()->addStretch(1);
        corps()->addWidget(
            texteCentre(QStringLiteral("Aucune modification : c'est l'échéancier d'origine."), contenu()));
        corps()->addStretch(2);
        return;
    }
    const QString devise = json::texte(m_credit, "devise_code");
    for (const Json &v : lignes) {
        auto *carte = new ui::Carte(contenu());
        carte->setObjectName(QStringLiteral("version"));
        auto *l = new QVBoxLayout(carte);
        auto *haut = new QHBoxLayout;
        auto *badge = new QLabel(QStringLiteral("v") + json::valeurTexte(v, "version"), carte);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setAlignment(Qt::AlignCenter);
        // The 18-pixel radius in the style sheet is half of this side, which makes the badge a
        // circle: change both together.
        badge->setFixedSize(36, 36);
        badge->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-radius: 18px;")
                .arg(theme::couleurDoux().name(), theme::encreSurFond(theme::em(), theme::couleurDoux()).name()));
        haut->addWidget(badge);
        auto *textes = new QVBoxLayout;
        auto *titre = ui::texte(ui::Role::Corps, suivi_credits::titreVersion(v), carte);
        titre->setObjectName(QStringLiteral("titre"));
        titre->setFont(ui::police(1.0, QFont::DemiBold));
        textes->addWidget(titre);
        textes->addWidget(ui::texte(ui::Role::PetiteNote, suivi_credits::sousTitreVersion(v), carte));
        // The texts take the spare width, which keeps the button at the right edge.
        haut->addLayout(textes, 1);
        auto *deplier = new QToolButton(carte);
        deplier->setText(QStringLiteral("Lignes"));
        deplier->setCheckable(true);
        haut->addWidget(deplier);
        l->addLayout(haut);
        auto *detail = new QWidget(carte);
        auto *dl = new QVBoxLayout(detail);
        // Indents the lines past the 36-pixel badge.
        dl->setContentsMargins(48, 0, 0, 0);
        // A line holds its label and value separated by a tab: "Capital\t5 000" gives "Capital" on
        // the left and "5 000" on the right. Without a tab the right side is empty.
        for (const QString &t : suivi_credits::lignesVersion(v, m_dec, devise)) {
            auto *r = new QHBoxLayout;
            r->addWidget(new QLabel(t.section(u'\t', 0, 0), detail));
            r->addStretch(1);
            r->addWidget(new QLabel(t.section(u'\t', 1), detail));
            dl->addLayout(r);
        }
        // Hidden to match the button, which starts unchecked; toggled then passes its state
        // straight to setVisible, so the two stay in step.
        detail->setVisible(false);
        connect(deplier, &QToolButton::toggled, detail, &QWidget::setVisible);
        l->addWidget(detail);
        corps()->addWidget(carte);
    }
    corps()->addStretch(1);
}
