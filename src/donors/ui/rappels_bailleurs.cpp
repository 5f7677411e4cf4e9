/*
 * Works out an organisation's donor reminders in one coroutine and shows them as a single
 * clickable card. The computation starts in its own constructor, keeps its lines and emits
 * termine() when it has finished, with or without a result. The card widget reads those lines at
 * once if they are ready, and otherwise waits for the signal. It holds the computation through a
 * QPointer, so one computation can serve several successive widgets.
 */
#include "donors/ui/rappels_bailleurs.h"

#include "base/theme.h"
#include "core/donnees_org.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

CalculRappelsBailleurs::CalculRappelsBailleurs(Json org, QObject *parent) : QObject(parent)
{
    calculer(std::move(org));
}

QCoro::Task<> CalculRappelsBailleurs::calculer(Json org)
{
    QPointer<CalculRappelsBailleurs> garde(this);
    const QString id = json::valeurTexte(org, "id");
    QList<bailleurs::Rappel> lignes;
    // A card that cannot be computed is not shown: nothing is said.
    try {
        Json donneurs;
        // A failed load is swallowed here and leaves null, which is what sends the code on to the
        // cached copy. If the cache throws too, the outer catch ends with no lines.
        try {
            auto t = bailleurs::chargerBailleurs(id);
            donneurs = co_await std::move(t);
        } catch (...) {
            donneurs = Json();
        }
        if (donneurs.is_null()) {
            auto t = bailleurs::bailleursEnCache(id);
            donneurs = co_await std::move(t);
        }
        // An empty array is a valid answer: it does not fall back to the cache, and the
        // organisation's data is not loaded for nothing.
        if (donneurs.is_array() && !donneurs.empty()) {
            auto t = DonneesOrg::charger(org);
            const DonneesOrg d = co_await std::move(t);
            lignes = bailleurs::rappelsBailleurs(donneurs, d.mouvements(), d.recus());
        }
    } catch (...) {
        lignes.clear();
    }
    // The object may have been destroyed during an await, so members are written only after this
    // test; until then the result stays in a local.
    if (!garde)
        co_return;
    m_lignes = std::move(lignes);
    // Set before the signal, because construire() reads fini() and would otherwise still see no
    // lines.
    m_fini = true;
    emit termine();
}

RappelsBailleurs::RappelsBailleurs(Calcul *calcul, std::function<void()> ouvrir, QWidget *parent)
    : QWidget(parent), m_calcul(calcul), m_ouvrir(std::move(ouvrir))
{
    setObjectName(QStringLiteral("RappelsBailleurs"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // termine() is emitted once, possibly before this widget exists, so a finished computation is
    // read directly below instead of being waited for.
    if (m_calcul && !m_calcul->fini())
        connect(m_calcul, &Calcul::termine, this, [this]() { construire(); });
    construire();
}

void RappelsBailleurs::construire()
{
    const QList<bailleurs::Rappel> lignes =
        m_calcul && m_calcul->fini() ? m_calcul->lignes() : QList<bailleurs::Rappel>();
    // An early call with no lines hides the widget and returns before adding anything, so the call
    // made by termine() adds the first and only card.
    setVisible(!lignes.isEmpty());
    if (lignes.isEmpty())
        return;
    const bool urgent = std::any_of(lignes.begin(), lignes.end(), [](const bailleurs::Rappel &r) { return r.urgent; });
    auto *c = new ui::Carte(this);
    c->setObjectName(QStringLiteral("carteRappelsBailleurs"));
    c->definirCliquable(true);
    // Qt style sheets write the namespace separator as two dashes, and the object name keeps the
    // background off the child labels.
    c->setStyleSheet(
        QStringLiteral("ui--Carte#carteRappelsBailleurs { background-color: %1; border-radius: 16px; border: none; }")
            .arg((urgent ? theme::couleurFondAlerte() : theme::couleurFondAttention()).name()));
    auto *l = new QHBoxLayout(c);
    l->setContentsMargins(16, 12, 16, 12);
    l->setSpacing(12);
    auto *icone = new QLabel(c);
    icone->setPixmap(
        ui::imageIcone(QStringLiteral("handshake"), urgent ? theme::bord() : theme::couleurAttention(), 26));
    l->addWidget(icone, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    auto *titre = ui::texte(ui::Role::Intertitre, bailleurs::titreRappels(lignes.size()), c);
    titre->setObjectName(QStringLiteral("titreRappels"));
    auto *sous = ui::texte(ui::Role::PetiteNote, bailleurs::sousTitreRappels(lignes), c);
    sous->setObjectName(QStringLiteral("sousTitreRappels"));
    textes->addWidget(titre);
    textes->addWidget(sous);
    l->addLayout(textes, 1);
    auto *chevron = new QLabel(c);
    chevron->setPixmap(ui::imageIcone(QStringLiteral("chevron_right"), theme::gris(), 24));
    l->addWidget(chevron);
    connect(c, &ui::Carte::touchee, this, [this]() {
        if (m_ouvrir)
            m_ouvrir();
    });
    layout()->addWidget(c);
}
