/*
 * Shows the head of an organisation's hub: its logo beside a summary of its type, country,
 * reference currency and the user's role, taken from the organisation's own record.
 */
#include "organisations/ui/orgpage.h"

#include "core/main.h"
#include "core/pays.h"
#include "base/theme.h"
#include "organisations/ui/organisations.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// org is copied to the base and not moved, because the title argument reads it too.
OrgPage::OrgPage(Json org, QWidget *parent) : PageOrg(org, json::texte(org, "nom"), parent) {}

void OrgPage::afficher(const DonneesOrg &)
{
    auto *rangee = new QHBoxLayout();
    rangee->setSpacing(12);
    rangee->addWidget(organisations::avatarOrg(org(), 32, contenu()), 0, Qt::AlignTop);
    QString t = main::typeDe(org()) + pays::nom(json::texte(org(), "pays_code"));
    const QString devise = json::texte(org(), "devise_reference");
    // Without a reference currency the separator is left out as well.
    if (!devise.isEmpty())
        t += QStringLiteral(" · ") + devise;
    t += QStringLiteral("\nTon rôle : ") + equipe::nomMonRole(org());
    auto *resume = new QLabel(t, contenu());
    resume->setWordWrap(true);
    ui::teinter(resume, theme::texte());
    rangee->addWidget(resume, 1);
    corps()->addLayout(rangee);
}
