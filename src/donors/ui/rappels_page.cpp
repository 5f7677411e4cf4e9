#include "donors/ui/rappels_page.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "cash/caisse.h"
#include "cash/paiements.h"
#include "core/droits.h"
#include "engine/credits.h"
#include "pages/envoi.h"
#include "pages/etiquette.h"
#include "pages/partage.h"
#include "platform/ui/controles.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using pages_org::etiquette;

namespace {

PageOrg::Options optionsRappels()
{
    PageOrg::Options o;
    o.devises = true;
    // Computed once: a sync run does not move the list under the user.
    o.suivreSynchro = false;
    return o;
}

// Enter on the selected line sends its reminder. The columns share the
// width (member, reason, phone, the send button) and the rows wrap: the
// table is as tall as its rows, the page scrolls rather than the table.
class TableRappels : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    std::function<void(int)> envoyer;

    void ajuster()
    {
        const int large = viewport()->width();
        if (large <= 0)
            return;
        const int reste = std::max(0, large - 44);
        horizontalHeader()->resizeSection(0, reste * 28 / 100);
        horizontalHeader()->resizeSection(2, reste * 24 / 100);
        horizontalHeader()->resizeSection(1, reste - reste * 28 / 100 - reste * 24 / 100);
        horizontalHeader()->resizeSection(3, 44);
        resizeRowsToContents();
        int hauteur = horizontalHeader()->height() + 2 * frameWidth();
        for (int r = 0; r < rowCount(); ++r)
            hauteur += rowHeight(r);
        setFixedHeight(hauteur);
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0 && envoyer) {
            envoyer(currentRow());
            return;
        }
        QTableWidget::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QTableWidget::resizeEvent(e);
        ajuster();
    }
};

} // namespace

RappelsPage::RappelsPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Rappels aux membres"), optionsRappels(), parent)
{
    setObjectName(QStringLiteral("RappelsPage"));
}

QString RappelsPage::orgNom() const { return json::valeurTexte(org(), "nom"); }

void RappelsPage::afficher(const DonneesOrg &d)
{
    const InfoDevises *tableDevises = devisesChargees() ? &devises() : nullptr;
    const QDateTime maintenant = Horloge::maintenant();
    const auto dec = caisse::decimalesDe(tableDevises);
    // The loans only for a user who sees them: the fines otherwise.
    const creancier::Portefeuille prets =
        equipe::voit(org(), QStringLiteral("credits"))
            ? creancier::portefeuille(d.credits(), d.mouvements(), dec, maintenant, [&d](qsizetype i) { return d.credit(i); })
            : creancier::Portefeuille{};
    const QString instructions = paiements::instructionsPaiement(paiements::caissesOrg(d.caisses()));
    m_rappels = rappels::rappelsMembres(maintenant, prets, dec, d.membres(), d.mouvements(), orgNom(), instructions);

    if (m_rappels.isEmpty()) {
        auto *icone = new QLabel(contenu());
        icone->setPixmap(ui::imageIcone(QStringLiteral("check_circle"), theme::em(), 48));
        icone->setAlignment(Qt::AlignCenter);
        corps()->addWidget(icone);
        auto *t = etiquette(QStringLiteral("Aucun rappel à envoyer : pas de retard, pas d'échéance cette semaine, pas d'amende à payer."),
                            1.0, QFont::Normal, theme::texte(), contenu());
        t->setObjectName(QStringLiteral("aucunRappel"));
        t->setAlignment(Qt::AlignCenter);
        corps()->addWidget(t);
        return;
    }

    corps()->addWidget(etiquette(QStringLiteral("Chaque message part vers le numéro du membre, par WhatsApp ou SMS. Rien n'est envoyé "
                                                "sans toi."),
                                 0.86, QFont::Normal, theme::gris(), contenu()));
    for (const auto &[type, titre] : rappels::sortes()) {
        QList<int> indices;
        for (int i = 0; i < m_rappels.size(); ++i)
            if (m_rappels[i].type == type)
                indices << i;
        if (indices.isEmpty())
            continue;
        auto *entete = etiquette(titre + QStringLiteral(" (") + QString::number(indices.size()) + QLatin1Char(')'), 1.0, QFont::Bold,
                                 type == QLatin1String("retard") ? theme::bord() : theme::em(), contenu());
        entete->setObjectName(QStringLiteral("section_") + type);
        corps()->addWidget(entete);
        corps()->addWidget(table(indices, type));
    }

    auto *liste = new ui::BoutonTexte(QStringLiteral("Liste pour le comité (PDF)"), contenu(), QStringLiteral("picture_as_pdf"));
    liste->setObjectName(QStringLiteral("listeComite"));
    liste->setToolTip(QStringLiteral("Ctrl+P"));
    liste->setShortcut(QKeySequence::Print);
    connect(liste, &QPushButton::clicked, this,
            [this]() { recu::partagerDoc(this, rappels::liste(m_rappels, orgNom(), credits::aujourdhui())); });
    corps()->addWidget(liste, 0, Qt::AlignLeft);
}

QTableWidget *RappelsPage::table(const QList<int> &indices, const QString &type)
{
    auto *t = new TableRappels(int(indices.size()), 4, contenu());
    t->setObjectName(QStringLiteral("rappels_") + type);
    t->setHorizontalHeaderLabels({QStringLiteral("Membre"), QStringLiteral("Motif"), QStringLiteral("Téléphone"), QString()});
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setShowGrid(false);
    t->setWordWrap(true);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView *h = t->horizontalHeader();
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setMinimumSectionSize(40);
    h->setStretchLastSection(false);
    for (int i = 0; i < 4; ++i)
        h->setSectionResizeMode(i, QHeaderView::Fixed);
    t->setToolTip(QStringLiteral("Entrée : envoyer le rappel de la ligne choisie"));
    for (int r = 0; r < indices.size(); ++r) {
        const rappels::Rappel &x = m_rappels[indices[r]];
        t->setItem(r, 0, new QTableWidgetItem(rappels::titre(x)));
        t->setItem(r, 1, new QTableWidgetItem(x.resume));
        const QString tel = json::valeurTexte(x.membre, "telephone").trimmed();
        auto *telItem = new QTableWidgetItem(tel.isEmpty() ? QStringLiteral("Pas de numéro : ajoute-le sur sa fiche.") : tel);
        if (tel.isEmpty())
            telItem->setForeground(theme::gris());
        t->setItem(r, 2, telItem);
        auto *bouton = new QToolButton(t);
        bouton->setObjectName(QStringLiteral("envoyer_") + QString::number(indices[r]));
        bouton->setIcon(ui::icone(QStringLiteral("send"), theme::em(), 20));
        bouton->setToolTip(QStringLiteral("Envoyer le rappel"));
        bouton->setAccessibleName(QStringLiteral("Envoyer le rappel"));
        bouton->setAutoRaise(true);
        const int i = indices[r];
        connect(bouton, &QToolButton::clicked, this, [this, i]() { envoyer(m_rappels.value(i)); });
        t->setCellWidget(r, 3, bouton);
    }
    t->envoyer = [this, indices](int r) {
        if (r >= 0 && r < indices.size())
            envoyer(m_rappels.value(indices[r]));
    };
    t->ajuster();
    return t;
}

QCoro::Task<> RappelsPage::envoyer(rappels::Rappel rappel)
{
    const QString nom = orgNom();
    equipe::OptionsEnvoi options;
    options.indicatif = rappels::indicatif(json::valeurTexte(org(), "pays_code"));
    options.sujet = QStringLiteral("Rappel · ") + nom;
    options.telephone = json::valeurTexte(rappel.membre, "telephone");
    auto envoi = equipe::envoyerMessage(this, rappel.message, nom, options);
    co_await std::move(envoi);
}
