/*
 * Draws a clickable card telling how many requests wait for the user, and hides it while that
 * number is not above zero. The constructor draws once with the count at 0, then starts a count
 * that runs on by itself; when a count ends, it is stored, the card is redrawn and compte_change
 * is emitted. A click pushes the validations page, counts again after that wait and then runs the
 * owner's reload callback.
 */
#include "team/ui/validations_carte.h"
#include "platform/ui/texte.h"

#include "base/theme.h"
#include "team/ui/elements_equipe.h"
#include "pages/registre.h"
#include "platform/ui/navigation.h"
#include "team/validations_vue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

ValidationsCarte::ValidationsCarte(Json org, std::function<void()> recharger, QWidget *parent)
    : QWidget(parent), m_org(std::move(org)), m_recharger(std::move(recharger))
{
    setObjectName(QStringLiteral("ValidationsCarte"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    dessiner();
    compter();
}

QCoro::Task<> ValidationsCarte::compter()
{
    // The card can be deleted while the count is awaited; the guard is then null and no member is
    // touched.
    QPointer<ValidationsCarte> garde(this);
    auto comptage = validations::compterEnAttente(m_org);
    const int n = co_await std::move(comptage);
    if (!garde)
        co_return;
    m_compte = n;
    dessiner();
    emit compte_change(n);
}

void ValidationsCarte::dessiner()
{
    // A widget holds one layout at a time, so the old one has to be gone before the new
    // QVBoxLayout is set.
    ui::vider(this);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    if (m_compte <= 0) {
        setVisible(false);
        return;
    }
    setVisible(true);
    auto *c = new ui::Carte(this);
    c->setStyleSheet(
        QStringLiteral("QFrame[classe=\"carte\"] { background: %1; }").arg(theme::couleurFondAttention().name()));
    c->definirCliquable(true);
    auto *rang = new QHBoxLayout(c);
    auto *icone = new QLabel(c);
    icone->setPixmap(ui::icone(ui::Icone::Coche, theme::couleurAttention(), 28).pixmap(28, 28));
    rang->addWidget(icone);
    auto *textes = new QVBoxLayout;
    auto *titre = ui::texte(ui::Role::Valeur, QString::number(m_compte) + QStringLiteral(" opération(s) à valider"), c);
    titre->setObjectName(QStringLiteral("titreValidations"));
    textes->addWidget(titre);
    textes->addWidget(ui::texte(
        ui::Role::Note, QStringLiteral("Crédits ou sorties d'argent au-dessus du seuil : ton accord est attendu."), c));
    rang->addLayout(textes, 1);
    rang->addWidget(new QLabel(QStringLiteral("›"), c));
    connect(c, &ui::Carte::touchee, this, [this]() { ouvrir(); });
    l->addWidget(c);
}

QCoro::Task<> ValidationsCarte::ouvrir()
{
    QPointer<ValidationsCarte> garde(this);
    ui::Navigateur *nav = ui::Navigateur::de(this);
    if (!nav)
        co_return;
    auto poussee = nav->pousser(registre::creer(QStringLiteral("ValidationsPage"), m_org, QStringLiteral("À valider")));
    co_await std::move(poussee);
    if (!garde)
        co_return;
    // Counting comes before the callback, so compte_change goes out while the card still exists.
    auto comptage = compter();
    co_await std::move(comptage);
    // Reloading the hub deletes this card: the function must not be run
    // from the card's own member.
    if (garde && m_recharger) {
        const auto recharger = m_recharger;
        recharger();
    }
}
