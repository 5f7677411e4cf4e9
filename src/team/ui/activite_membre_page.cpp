/*
 * Shows the operations one team member has recorded, as a summary card followed by a table. The
 * figures are worked out afresh from the organisation's data and the member's row on each call of
 * afficher, so the page itself keeps just that row and the number of lines listed. afficherEtat
 * fills the same body with a waiting bar when there is nothing to show yet. Both build widgets
 * under contenu() and place them in corps(), ending with a stretch that keeps the content
 * together.
 */
#include "team/ui/activite_membre_page.h"
#include "platform/ui/texte.h"

#include "base/theme.h"
#include "platform/ui/controles.h"
#include "team/activite.h"
#include "team/equipe_liste.h"
#include "team/ui/elements_equipe.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A free function because the options are needed as an argument of the base constructor, before
// any member of the page exists.
PageOrg::Options optionsActivite()
{
    PageOrg::Options o;
    o.bandeauSync = false;
    o.largeurMax = 1000;
    return o;
}

} // namespace

ActiviteMembrePage::ActiviteMembrePage(Json org, Json ligne, QString nom, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Activité · ") + nom, optionsActivite(), parent), m_ligne(std::move(ligne))
{
    setObjectName(QStringLiteral("ActiviteMembrePage"));
}

// The name is looked up with an empty map of names, since no organisation data is loaded at this
// point; nomDe then has just the row to go by. The page is returned without a parent, so the
// caller has to give it an owner.
ActiviteMembrePage *ActiviteMembrePage::depuisOrg(const Json &org)
{
    const Json ligne = json::carte(org, "membre_equipe");
    QString nom = json::texte(org, "nom_membre");
    if (nom.isEmpty())
        nom = equipe::nomDe(ligne, Json::object());
    return new ActiviteMembrePage(org, ligne, nom);
}

// Both arguments are ignored: a load under way and a failed one look the same here.
void ActiviteMembrePage::afficherEtat(const QString &, bool)
{
    // A spinner while there is no data, also after a failed load.
    viderCorps();
    auto *attente = new QProgressBar(contenu());
    attente->setObjectName(QStringLiteral("attente"));
    // A range of 0 to 0 puts a QProgressBar in its busy state, moving without a percentage.
    attente->setRange(0, 0);
    attente->setTextVisible(false);
    attente->setMaximumWidth(160);
    attente->setMaximumHeight(6);
    corps()->addStretch(1);
    corps()->addWidget(attente, 0, Qt::AlignCenter);
    corps()->addStretch(1);
}

void ActiviteMembrePage::afficher(const DonneesOrg &d)
{
    const equipe::Activite a = equipe::activite(d.tousMouvements(), d.mouvements(), m_ligne);

    auto *carte = new ui::Carte(contenu());
    carte->setObjectName(QStringLiteral("compte"));
    auto *l = new QVBoxLayout(carte);
    auto *total = ui::texte(ui::Role::Valeur, QString::number(a.total) + QStringLiteral(" opération(s) enregistrée(s)"),
        carte, theme::em());
    total->setObjectName(QStringLiteral("total"));
    QFont f = total->font();
    f.setBold(true);
    total->setFont(f);
    l->addWidget(total);
    const QString appareil = json::texte(m_ligne, "appareil");
    if (!appareil.isEmpty())
        l->addWidget(ui::texte(ui::Role::Note, QStringLiteral("Téléphone : ") + appareil, carte));
    for (const auto &[type, n] : a.parType)
        l->addWidget(
            ui::texte(ui::Role::Corps, QString::number(n) + QStringLiteral(" × ") + equipe::typeLisible(type), carte));
    corps()->addWidget(carte);

    // An empty user_id means that no account is tied to the row, hence the note that the code has
    // not been used. The card above is shown in either case.
    if (json::texte(m_ligne, "user_id").isEmpty()) {
        auto *jamais =
            ui::texte(ui::Role::Note, QStringLiteral("Cette personne n'a pas encore utilisé son code."), contenu());
        jamais->setObjectName(QStringLiteral("jamais"));
        corps()->addWidget(jamais);
    }

    // Set on each display, also to zero, so that lignesMontrees() follows the table after a
    // reload.
    m_lignes = int(a.lignes.size());
    if (m_lignes > 0) {
        // One line per operation, in a table as wide as the page: the
        // operation and when it was recorded.
        auto *table = new QTableWidget(m_lignes, 2, contenu());
        table->setObjectName(QStringLiteral("operations"));
        table->setHorizontalHeaderLabels({QStringLiteral("Opération"), QStringLiteral("Enregistrée le")});
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setShowGrid(false);
        table->setAlternatingRowColors(true);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        const QIcon recu = ui::icone(QStringLiteral("receipt"), theme::em(), 18);
        for (int i = 0; i < m_lignes; ++i) {
            const Json &m = a.lignes[size_t(i)];
            table->setItem(i, 0, new QTableWidgetItem(recu, equipe::titreOperation(m)));
            table->setItem(i, 1, new QTableWidgetItem(equipe::momentOperation(m)));
        }
        // One text line per operation: every row the same height, and the
        // table as tall as its rows (the page scrolls, not the table).
        table->setWordWrap(false);
        // Fixed mode holds the rows at the default size set next; the height computed below relies
        // on no row growing on its own.
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 14);
        table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Header, frame on both sides, then the rows. With a font 16 pixels high a row takes 16 +
        // 14 = 30, so three rows add 90 pixels. Both scroll bars are off, so a height too small
        // would hide the last operations.
        table->setFixedHeight(table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth()
            + m_lignes * table->verticalHeader()->defaultSectionSize());
        corps()->addWidget(table);
    }
    corps()->addStretch(1);
}
