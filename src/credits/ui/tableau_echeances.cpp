#include "credits/ui/tableau_echeances.h"

#include "base/theme.h"
#include "credits/suivi_credits.h"
#include "platform/ui/entete_repliable.h"
#include "platform/ui/tableau_largeurs.h"
#include "platform/ui/texte.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

QColor couleurCredit(suivi_credits::Teinte t)
{
    using suivi_credits::Teinte;
    switch (t) {
    case Teinte::retard: return theme::bord();
    case Teinte::solde: return theme::em();
    case Teinte::cours: return theme::dore();
    case Teinte::attention: return theme::couleurAttention();
    case Teinte::grise: return theme::gris();
    case Teinte::normale: break;
    }
    return theme::texte();
}

TableauEcheances::TableauEcheances(const EtatCredit &etat, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TableauEcheances"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    const QList<suivi_credits::CelluleEch> lignes = suivi_credits::tableauEcheances(etat);
    if (!etat.echeancier)
        return;
    auto *table = new ui::TableauLargeurs(int(lignes.size()), 8, this);
    m_table = table;
    m_table->setObjectName(QStringLiteral("echeances"));
    ui::EnteteRepliable::installer(m_table);
    m_table->setHorizontalHeaderLabels({QStringLiteral("N°"), QStringLiteral("Date"), QStringLiteral("Capital"),
        QStringLiteral("Intérêt"), QStringLiteral("Payé"), QStringLiteral("Reste"), QStringLiteral("Capital restant"),
        QStringLiteral("État")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    table->remplirEnSilence([&]() {
        for (int r = 0; r < lignes.size(); ++r) {
            const suivi_credits::CelluleEch &c = lignes[r];
            for (int col = 0; col < 8; ++col) {
                auto *it = new QTableWidgetItem(c.textes.value(col));
                if (col >= 2 && col <= 6)
                    it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (col == 5)
                    it->setForeground(c.resteNul ? theme::em() : theme::texte());
                else if (col == 6)
                    it->setForeground(theme::gris());
                else if (col == 7)
                    it->setForeground(couleurCredit(suivi_credits::teinteStatut(c.statut)));
                it->setData(Qt::UserRole, c.statut);
                m_table->setItem(r, col, it);
            }
        }
    });
    const int hauteur = m_table->horizontalHeader()->sizeHint().height() + 4
        + m_table->verticalHeader()->defaultSectionSize() * std::min<int>(int(lignes.size()), 12);
    m_table->setMinimumHeight(hauteur);
    v->addWidget(m_table);
    if (const std::optional<QString> note = suivi_credits::noteAnnule(etat)) {
        auto *l = ui::texte(ui::Role::PetiteNote, *note, this, theme::em());
        l->setObjectName(QStringLiteral("noteAnnule"));
        v->addWidget(l);
    }
}
