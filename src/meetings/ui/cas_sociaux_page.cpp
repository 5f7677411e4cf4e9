/*
 * Draws a read-only page on the solidarity fund: a card with its amounts, then the cases covered,
 * then the aids given. Each drawing turns the loaded organisation data into one view value, kept
 * in m_vue, and the widgets are filled from that value. The aids are built in batches by a
 * callback that goes back to m_vue for each row, so the view has to outlive the drawing call. The
 * one action opens the settings page and reloads this one once it has closed.
 */
#include "meetings/ui/cas_sociaux_page.h"

#include "base/theme.h"
#include "platform/ui/texte.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Rows per batch for construireParLots. It sets how the work is split, not how many aids can be
// listed: the total is passed separately.
constexpr int kLotAides = 40;

PageOrg::Options optionsCas()
{
    PageOrg::Options o;
    o.devises = true;
    // Read-only and read once: only the settings page changes what it shows.
    o.suivreSynchro = false;
    return o;
}

// Builds one row: an optional icon, the label with an optional subtitle under it, and the amount
// at the right. An empty icone or sousTitre adds no widget, so the fund's rows, which pass
// neither, start at the left edge. The caller still has to put the row in a layout.
QWidget *ligneCas(QWidget *parent, const QString &gauche, const QString &droite, const QColor &couleur, ui::Role role,
    const QString &icone = {}, const QColor &couleurIcone = {}, const QString &sousTitre = {})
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
    col->addWidget(ui::texte<ui::TexteSouple>(ui::Role::Corps, gauche, w));
    if (!sousTitre.isEmpty())
        col->addWidget(ui::texte<ui::TexteSouple>(ui::Role::PetiteNote, sousTitre, w));
    l->addLayout(col, 1);
    auto *v = ui::texte(role, droite, w, couleur);
    v->setObjectName(QStringLiteral("valeur"));
    // The amount stays on one line; the text column, with its stretch of 1, takes the width that
    // is left.
    v->setWordWrap(false);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(v);
    // Label and amount are read out as one phrase; the subtitle is not part of it.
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
    // Two decimals stand in while the currency table is not loaded, so the view can be computed
    // either way.
    const auto dec = [this](const QString &code) { return devisesChargees() ? devises().decimalesDe(code) : 2; };
    m_vue = cas_sociaux::vue(d.cfg(), d.mouvements(), d.membres(), json::texte(org(), "devise_reference"), dec);
    QWidget *c0 = contenu();

    auto *fonds = new ui::Carte(c0);
    fonds->setObjectName(QStringLiteral("fonds"));
    auto *fl = new QVBoxLayout(fonds);
    fl->setContentsMargins(18, 14, 18, 14);
    fl->setSpacing(6);
    fl->addWidget(ui::texte(ui::Role::Fort, QStringLiteral("Caisse de solidarité"), fonds, theme::em()));
    fl->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Séparée de la caisse principale : les aides ne touchent jamais à l'épargne ni "
                       "aux intérêts."),
        fonds));
    if (m_vue.fonds.isEmpty()) {
        auto *v = ui::texte(ui::Role::Note, QStringLiteral("Aucun mouvement pour le moment."), fonds);
        v->setObjectName(QStringLiteral("aucunMouvement"));
        fl->addWidget(v);
    }
    for (const auto &f : m_vue.fonds)
        fl->addWidget(ligneCas(fonds, f.libelle, f.valeur, theme::em(), ui::Role::Fort));
    if (!m_vue.totalAides.isEmpty()) {
        auto *t = ui::texte(ui::Role::Corps, m_vue.totalAides, fonds, theme::bord());
        t->setObjectName(QStringLiteral("totalAides"));
        fl->addWidget(t);
    }
    corps()->addWidget(fonds);

    auto *entete = new QHBoxLayout;
    entete->addWidget(ui::texte(ui::Role::Entete, QStringLiteral("Cas pris en charge"), c0), 1);
    auto *modifier = new ui::BoutonTexte(QStringLiteral("Modifier"), c0, QStringLiteral("edit"));
    modifier->setObjectName(QStringLiteral("modifier"));
    connect(modifier, &QPushButton::clicked, this, [this]() { this->modifier(); });
    entete->addWidget(modifier);
    corps()->addLayout(entete);
    // The "not activated" message wins over the "no case" one. The loop below does not look at
    // actif: whatever m_vue.cas holds is listed.
    if (!m_vue.actif) {
        auto *n = ui::texte(ui::Role::Corps,
            QStringLiteral("Les cas sociaux ne sont pas encore activés (Réglages protégés)."), c0, theme::bord());
        n->setObjectName(QStringLiteral("inactif"));
        corps()->addWidget(n);
    } else if (m_vue.cas.isEmpty()) {
        corps()->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Aucun cas défini."), c0));
    }
    for (const auto &[nom, montant] : m_vue.cas) {
        QWidget *w =
            ligneCas(c0, nom, montant, theme::texte(), ui::Role::Accent, QStringLiteral("check_circle"), theme::em());
        // Replaces the name "ligne" given by ligneCas, which tells these rows from the fund's.
        w->setObjectName(QStringLiteral("cas"));
        corps()->addWidget(w);
    }

    corps()->addSpacing(8);
    corps()->addWidget(ui::texte(ui::Role::Entete, QStringLiteral("Aides données"), c0));
    corps()->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Une aide se donne pendant la réunion (rubrique « Cas sociaux » de l'écran de "
                       "réunion)."),
        c0));
    if (m_vue.aides.isEmpty()) {
        auto *v = ui::texte(ui::Role::Note, QStringLiteral("Aucune aide pour le moment."), c0);
        v->setObjectName(QStringLiteral("aucuneAide"));
        corps()->addWidget(v);
    }
    // Years of aids make a long list: the first ones now, the others as
    // the page scrolls.
    auto *aides = new QVBoxLayout;
    aides->setSpacing(corps()->spacing());
    corps()->addLayout(aides);
    // The stretch comes after the nested layout, so rows added to that layout later still land
    // above it.
    corps()->addStretch(1);
    construireParLots(int(m_vue.aides.size()), kLotAides, [this, aides](int i) {
        // Looked up by index at each call, because a later batch runs after afficher has returned
        // and its argument may be gone.
        const cas_sociaux::Aide &a = m_vue.aides[i];
        QWidget *w = ligneCas(contenu(), a.cas, a.montant, theme::bord(), ui::Role::Valeur,
            QStringLiteral("volunteer_activism"), theme::bord(), a.sousTitre);
        w->setObjectName(QStringLiteral("aide"));
        aides->addWidget(w);
        // Qt does not show at once a child created under a parent already on screen. A row built
        // before the page is visible appears along with it.
        if (isVisible())
            w->show();
    });
    emit construite();
}

// Stays suspended while the settings page is open; without a navigator it does nothing.
QCoro::Task<> CasSociauxPage::modifier()
{
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    // The page can be destroyed during the wait, so this pointer is tested before any member is
    // used again.
    QPointer<CasSociauxPage> garde(this);
    auto t = nav->pousser(registre::creer(QStringLiteral("ReglagesPage"), org(), QStringLiteral("Réglages")));
    co_await std::move(t);
    if (garde)
        recharger();
}
