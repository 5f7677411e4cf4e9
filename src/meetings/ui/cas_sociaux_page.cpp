#include "meetings/ui/cas_sociaux_page.h"

#include "base/theme.h"
#include "pages/etiquette.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using pages_org::etiquette;

namespace {

constexpr int kLotAides = 40;

PageOrg::Options optionsCas()
{
    PageOrg::Options o;
    o.devises = true;
    // Read-only and read once: only the settings page changes what it shows.
    o.suivreSynchro = false;
    return o;
}

QWidget *ligneValeur(QWidget *parent, const QString &gauche, const QString &droite, const QColor &couleur,
    QFont::Weight poids, const QString &icone = {}, const QColor &couleurIcone = {}, const QString &sousTitre = {})
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("ligne"));
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 3, 0, 3);
    l->setSpacing(10);
    if (!icone.isEmpty()) {
        auto *i = new QLabel(w);
        i->setPixmap(ui::imageIcone(icone, couleurIcone, 20));
        l->addWidget(i, 0, Qt::AlignTop);
    }
    auto *col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(etiquette<ui::TexteSouple>(gauche, 1.0, QFont::Normal, theme::texte(), w));
    if (!sousTitre.isEmpty())
        col->addWidget(etiquette<ui::TexteSouple>(sousTitre, 0.85, QFont::Normal, theme::gris(), w));
    l->addLayout(col, 1);
    auto *v = etiquette(droite, 1.0, poids, couleur, w);
    v->setObjectName(QStringLiteral("valeur"));
    v->setWordWrap(false);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(v);
    w->setAccessibleName(gauche + QStringLiteral(" : ") + droite);
    return w;
}

} // namespace

CasSociauxPage::CasSociauxPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Cas sociaux"), optionsCas(), parent)
{
    setObjectName(QStringLiteral("CasSociauxPage"));
}

void CasSociauxPage::afficher(const DonneesOrg &d)
{
    const auto dec = [this](const QString &code) { return devisesChargees() ? devises().decimalesDe(code) : 2; };
    m_vue = cas_sociaux::vue(d.cfg(), d.mouvements(), d.membres(), json::texte(org(), "devise_reference"), dec);
    QWidget *c0 = contenu();

    auto *fonds = new ui::Carte(c0);
    fonds->setObjectName(QStringLiteral("fonds"));
    auto *fl = new QVBoxLayout(fonds);
    fl->setContentsMargins(18, 14, 18, 14);
    fl->setSpacing(6);
    fl->addWidget(etiquette(QStringLiteral("Caisse de solidarité"), 1.05, QFont::Bold, theme::em(), fonds));
    fl->addWidget(
        etiquette(QStringLiteral("Séparée de la caisse principale : les aides ne touchent jamais à l'épargne ni "
                                 "aux intérêts."),
            0.85, QFont::Normal, theme::gris(), fonds));
    if (m_vue.fonds.isEmpty()) {
        auto *v =
            etiquette(QStringLiteral("Aucun mouvement pour le moment."), 1.0, QFont::Normal, theme::gris(), fonds);
        v->setObjectName(QStringLiteral("aucunMouvement"));
        fl->addWidget(v);
    }
    for (const auto &f : m_vue.fonds)
        fl->addWidget(ligneValeur(fonds, f.libelle, f.valeur, theme::em(), QFont::Bold));
    if (!m_vue.totalAides.isEmpty()) {
        auto *t = etiquette(m_vue.totalAides, 1.0, QFont::Normal, theme::bord(), fonds);
        t->setObjectName(QStringLiteral("totalAides"));
        fl->addWidget(t);
    }
    corps()->addWidget(fonds);

    auto *entete = new QHBoxLayout;
    entete->addWidget(etiquette(QStringLiteral("Cas pris en charge"), 1.1, QFont::Bold, theme::texte(), c0), 1);
    auto *modifier = new ui::BoutonTexte(QStringLiteral("Modifier"), c0, QStringLiteral("edit"));
    modifier->setObjectName(QStringLiteral("modifier"));
    connect(modifier, &QPushButton::clicked, this, [this]() { this->modifier(); });
    entete->addWidget(modifier);
    corps()->addLayout(entete);
    if (!m_vue.actif) {
        auto *n = etiquette(QStringLiteral("Les cas sociaux ne sont pas encore activés (Réglages protégés)."), 1.0,
            QFont::Normal, theme::bord(), c0);
        n->setObjectName(QStringLiteral("inactif"));
        corps()->addWidget(n);
    } else if (m_vue.cas.isEmpty()) {
        corps()->addWidget(etiquette(QStringLiteral("Aucun cas défini."), 1.0, QFont::Normal, theme::gris(), c0));
    }
    for (const auto &[nom, montant] : m_vue.cas) {
        QWidget *w =
            ligneValeur(c0, nom, montant, theme::texte(), QFont::Medium, QStringLiteral("check_circle"), theme::em());
        w->setObjectName(QStringLiteral("cas"));
        corps()->addWidget(w);
    }

    corps()->addSpacing(8);
    corps()->addWidget(etiquette(QStringLiteral("Aides données"), 1.1, QFont::Bold, theme::texte(), c0));
    corps()->addWidget(
        etiquette(QStringLiteral("Une aide se donne pendant la réunion (rubrique « Cas sociaux » de l'écran de "
                                 "réunion)."),
            0.85, QFont::Normal, theme::gris(), c0));
    if (m_vue.aides.isEmpty()) {
        auto *v = etiquette(QStringLiteral("Aucune aide pour le moment."), 1.0, QFont::Normal, theme::gris(), c0);
        v->setObjectName(QStringLiteral("aucuneAide"));
        corps()->addWidget(v);
    }
    // Years of aids make a long list: the first ones now, the others as
    // the page scrolls.
    auto *aides = new QVBoxLayout;
    aides->setSpacing(corps()->spacing());
    corps()->addLayout(aides);
    corps()->addStretch(1);
    construireParLots(int(m_vue.aides.size()), kLotAides, [this, aides](int i) {
        const cas_sociaux::Aide &a = m_vue.aides[i];
        QWidget *w = ligneValeur(contenu(), a.cas, a.montant, theme::bord(), QFont::DemiBold,
            QStringLiteral("volunteer_activism"), theme::bord(), a.sousTitre);
        w->setObjectName(QStringLiteral("aide"));
        aides->addWidget(w);
        if (isVisible())
            w->show();
    });
    emit construite();
}

QCoro::Task<> CasSociauxPage::modifier()
{
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    QPointer<CasSociauxPage> garde(this);
    auto t = nav->pousser(registre::creer(QStringLiteral("ReglagesPage"), org(), QStringLiteral("Réglages")));
    co_await std::move(t);
    if (garde)
        recharger();
}
