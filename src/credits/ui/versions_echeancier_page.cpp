#include "credits/ui/versions_echeancier_page.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "credits/suivi_credits.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QCoro::Task<Json> lireVersions(QString creditId)
{
    return appli::db()
        .table(QStringLiteral("credit_echeanciers"))
        .select(QStringLiteral("*"))
        .eq(QStringLiteral("credit_id"), u8(creditId))
        .order(QStringLiteral("version"), false)
        .executer();
}

QLabel *centre(const QString &t, QWidget *parent)
{
    auto *l = ui::texte(ui::Role::Corps, t, parent, theme::gris());
    l->setAlignment(Qt::AlignCenter);
    l->setObjectName(QStringLiteral("etat"));
    return l;
}

} // namespace

VersionsEcheancierPage::VersionsEcheancierPage(Json credit, int dec, QWidget *parent)
    : ui::PageDefilante(QStringLiteral("Historique des échéanciers"), parent), m_credit(std::move(credit)), m_dec(dec)
{
    setObjectName(QStringLiteral("VersionsEcheancierPage"));
    // Read when opened and on an explicit refresh only, never on a redraw.
    barre()->ajouterActualisation([this]() { charger(); });
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, [this]() { charger(); });
    charger();
}

QCoro::Task<> VersionsEcheancierPage::charger()
{
    QPointer<VersionsEcheancierPage> garde(this);
    const int generation = ++m_generation;
    viderCorps();
    corps()->addStretch(1);
    corps()->addWidget(centre(QStringLiteral("Chargement…"), contenu()));
    corps()->addStretch(2);
    const QString id = json::valeurTexte(m_credit, "id");
    std::function<QCoro::Task<Json>()> lecture = [id]() { return lireVersions(id); };
    Json lignes;
    QString erreur;
    try {
        auto t = Local::net<Json>(std::move(lecture), 20);
        lignes = Local::liste(co_await std::move(t));
    } catch (...) {
        // Nothing is kept of the versions: the failure is the page's text.
        erreur = horsligne::lisible(std::current_exception());
    }
    if (!garde || generation != m_generation)
        co_return;
    montrer(lignes, erreur);
}

void VersionsEcheancierPage::montrer(const Json &lignes, const QString &erreur)
{
    viderCorps();
    m_termine = true;
    if (!erreur.isEmpty() || !lignes.is_array() || lignes.empty()) {
        corps()->addStretch(1);
        corps()->addWidget(centre(!erreur.isEmpty() ? erreur + QStringLiteral("\nL'historique demande Internet.")
                                                    : QStringLiteral("Aucune modification : c'est l'échéancier d'origine."),
                                  contenu()));
        corps()->addStretch(2);
        montrerCorps();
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
        badge->setFixedSize(36, 36);
        badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 18px;")
                                 .arg(theme::couleurDoux().name(), theme::em().name()));
        haut->addWidget(badge);
        auto *textes = new QVBoxLayout;
        auto *titre = ui::texte(ui::Role::Corps, suivi_credits::titreVersion(v), carte);
        titre->setObjectName(QStringLiteral("titre"));
        titre->setFont(ui::police(1.0, QFont::DemiBold));
        textes->addWidget(titre);
        textes->addWidget(ui::texte(ui::Role::PetiteNote, suivi_credits::sousTitreVersion(v), carte));
        haut->addLayout(textes, 1);
        auto *deplier = new QToolButton(carte);
        deplier->setText(QStringLiteral("Lignes"));
        deplier->setCheckable(true);
        haut->addWidget(deplier);
        l->addLayout(haut);
        auto *detail = new QWidget(carte);
        auto *dl = new QVBoxLayout(detail);
        dl->setContentsMargins(48, 0, 0, 0);
        for (const QString &t : suivi_credits::lignesVersion(v, m_dec, devise)) {
            auto *r = new QHBoxLayout;
            r->addWidget(new QLabel(t.section(u'\t', 0, 0), detail));
            r->addStretch(1);
            r->addWidget(new QLabel(t.section(u'\t', 1), detail));
            dl->addLayout(r);
        }
        detail->setVisible(false);
        connect(deplier, &QToolButton::toggled, detail, &QWidget::setVisible);
        l->addWidget(detail);
        corps()->addWidget(carte);
    }
    corps()->addStretch(1);
    montrerCorps();
}
