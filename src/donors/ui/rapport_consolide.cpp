#include "donors/ui/rapport_consolide.h"

#include "base/theme.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QLabel>
#include <QVBoxLayout>

RapportConsolidePage::RapportConsolidePage(QWidget *parent) : ui::Page(parent)
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new ui::BarreApp(QStringLiteral("Rapport consolidé"), this));
    auto *texte = new QLabel(QStringLiteral("Le rapport consolidé de tes organisations n'est pas encore disponible sur cet "
                                            "appareil."),
                             this);
    texte->setWordWrap(true);
    texte->setAlignment(Qt::AlignCenter);
    texte->setContentsMargins(24, 24, 24, 24);
    ui::teinter(texte, theme::gris());
    colonne->addWidget(texte);
    colonne->addStretch(1);
}
