#include "organisations/ui/orgpage.h"

#include "core/main.h"
#include "core/pays.h"
#include "core/theme.h"
#include "core/ui/bandeaux.h"
#include "organisations/ui/organisations.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OrgPage::OrgPage(Json org, QWidget *parent) : ui::Page(parent), m_org(std::move(org))
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new ui::BarreApp(json::texte(m_org, "nom"), this));
    colonne->addWidget(new BandeauSync(this));
    auto *corps = new QWidget(this);
    auto *rangee = new QHBoxLayout(corps);
    rangee->setContentsMargins(16, 16, 16, 16);
    rangee->setSpacing(12);
    rangee->addWidget(organisations::avatarOrg(m_org, 32, corps), 0, Qt::AlignTop);
    m_resume = new QLabel(corps);
    m_resume->setWordWrap(true);
    ui::teinter(m_resume, theme::texte());
    rangee->addWidget(m_resume, 1);
    colonne->addWidget(corps);
    colonne->addStretch(1);
    recharger();
}

void OrgPage::recharger()
{
    QString t = main::typeDe(m_org) + pays::nom(json::texte(m_org, "pays_code"));
    const QString devise = json::texte(m_org, "devise_reference");
    if (!devise.isEmpty())
        t += QStringLiteral(" · ") + devise;
    t += QStringLiteral("\nTon rôle : ") + equipe::nomMonRole(m_org);
    m_resume->setText(t);
}
