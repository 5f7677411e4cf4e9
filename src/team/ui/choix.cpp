/*
 * Turns a list of entries into clickable cards and carries the answer back through the dialog
 * itself. A touched card stores its key in the dialog's "choix" property and accepts it; choixFait
 * reads that property once the wait is over, so it must run before the dialog is deleted.
 */
#include "team/ui/choix.h"
#include "platform/ui/texte.h"

#include "base/theme.h"
#include "platform/ui/controles.h"
#include "team/ui/elements_equipe.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace equipe_ui {

void ajouterChoix(QDialog *d, QVBoxLayout *l, const QList<Choix> &choix)
{
    for (const Choix &c : choix) {
        if (c.separateurAvant) {
            auto *trait = new QFrame(d);
            trait->setFrameShape(QFrame::HLine);
            trait->setStyleSheet(QStringLiteral("color: %1;").arg(theme::couleurBordure().name()));
            l->addWidget(trait);
        }
        auto *carte = new ui::Carte(d);
        carte->setObjectName(QStringLiteral("choix_") + c.cle);
        carte->definirCliquable(true);
        carte->setAccessibleName(c.titre);
        auto *rang = new QHBoxLayout(carte);
        rang->setContentsMargins(12, 8, 12, 8);
        if (!c.icone.isEmpty()) {
            auto *icone = new QLabel(carte);
            icone->setPixmap(ui::imageIcone(c.icone, c.couleurIcone.isValid() ? c.couleurIcone : theme::em(), 22));
            rang->addWidget(icone, 0, Qt::AlignTop);
        }
        auto *textes = new QVBoxLayout;
        textes->setSpacing(2);
        textes->addWidget(
            ui::texte(ui::Role::Valeur, c.titre, carte, c.couleurTitre.isValid() ? c.couleurTitre : theme::texte()));
        if (!c.sousTitre.isEmpty())
            textes->addWidget(ui::texte(ui::Role::Note, c.sousTitre, carte));
        rang->addLayout(textes, 1);
        l->addWidget(carte);
        // Copied because c refers to the caller's list, which may be gone by the time the card is
        // touched.
        const QString cle = c.cle;
        QObject::connect(carte, &ui::Carte::touchee, d, [d, cle]() {
            d->setProperty("choix", cle);
            d->accept();
        });
    }
}

std::optional<QString> choixFait(const QDialog *d, int resultat)
{
    if (!d || resultat != QDialog::Accepted)
        return std::nullopt;
    // A dialog accepted by some other way than a card has no such property, and QVariant is then
    // invalid: that counts as no choice, not as an empty key.
    const QVariant v = d->property("choix");
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

} // namespace equipe_ui
