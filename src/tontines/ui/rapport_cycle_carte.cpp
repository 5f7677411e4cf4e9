/*
 * Shows the key figures of a cycle in a two-column grid and shares the full report. The
 * constructor keeps its own copies of the organisation, the state and the names; the grid and the
 * shared document are both made from them, so they describe the same state.
 */
#include "tontines/ui/rapport_cycle_carte.h"

#include "base/theme.h"
#include "documents/ui/partage.h"
#include "platform/ui/style.h"
#include "tontines/rapport_cycle.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RapportCycleCarte::RapportCycleCarte(Json org, EtatTontine etat, QHash<QString, QString> noms, QWidget *parent)
    : ui::Carte(parent), m_org(std::move(org)), m_etat(std::move(etat)), m_noms(std::move(noms))
{
    setObjectName(QStringLiteral("rapportCycle"));
    auto *l = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Rapport du cycle"), this);
    QFont gras = titre->font();
    gras.setBold(true);
    titre->setFont(gras);
    ui::teinter(titre, theme::em());
    l->addWidget(titre);

    auto *grille = new QGridLayout();
    grille->setHorizontalSpacing(12);
    grille->setVerticalSpacing(4);
    grille->setColumnStretch(0, 1);
    int i = 0;
    // The arguments were moved into the members, so the members are read here. The counter i
    // numbers both the grid row and the value's object name: the first figure is valeur_0.
    for (const tontine::LigneRapport &ligne : tontine::lignesRapport(m_etat, m_noms)) {
        auto *libelle = new QLabel(ligne.libelle, this);
        libelle->setWordWrap(true);
        auto *valeur = new QLabel(ligne.valeur, this);
        valeur->setObjectName(QStringLiteral("valeur_") + QString::number(i));
        valeur->setAccessibleName(ligne.libelle);
        QFont demi = valeur->font();
        demi.setWeight(QFont::DemiBold);
        valeur->setFont(demi);
        valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A line flagged rouge takes the alert colour, the others the normal text colour.
        ui::teinter(valeur, ligne.rouge ? theme::bord() : theme::texte());
        grille->addWidget(libelle, i, 0);
        grille->addWidget(valeur, i, 1);
        ++i;
    }
    l->addLayout(grille);

    auto *partage = new QPushButton(QStringLiteral("Partager le rapport du cycle"), this);
    partage->setObjectName(QStringLiteral("partagerRapport"));
    partage->setProperty("classe", QStringLiteral("contour"));
    partage->setIcon(ui::icone(QStringLiteral("description"), theme::em(), 18));
    partage->setAutoDefault(false);
    connect(partage, &QPushButton::clicked, this, [this] { partager(); });
    l->addWidget(partage, 0, Qt::AlignLeft);
}

// Builds the document at each click, then waits for the share sheet to finish.
QCoro::Task<> RapportCycleCarte::partager()
{
    auto t = recu::partagerDoc(this, tontine::rapportCycle(m_org, m_etat, m_noms));
    co_await std::move(t);
}
