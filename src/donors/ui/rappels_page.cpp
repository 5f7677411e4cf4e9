/*
 * Lists the payment reminders for an organisation's members, one table for each kind, and sends
 * the one the user picks. afficher() computes the whole list into m_rappels, and table() receives
 * only positions in that list, so a row leads back to its reminder through two indexes. Activating
 * a row or clicking its icon ends in envoyer(), which opens the sending step with the message
 * already written. The committee's document is built from the same list.
 */
#include "donors/ui/rappels_page.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "cash/caisse.h"
#include "cash/paiements.h"
#include "core/droits.h"
#include "pages/table_rangees.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "team/ui/envoi.h"
#include "documents/ui/partage.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

PageOrg::Options optionsRappels()
{
    PageOrg::Options o;
    o.devises = true;
    // Computed once: a sync run does not move the list under the user.
    o.suivreSynchro = false;
    return o;
}

// The columns share the width: member, reason, phone, the send icon.
QList<int> largeursRappels(int large)
{
    // The icon column keeps 44 and the others share the rest; below 44 they fall to zero rather
    // than going negative.
    const int reste = std::max(0, large - 44);
    // The second column takes what the two divisions leave, so rounding loses no pixel: for a
    // width of 145, the rest is 101 and the columns get 28, 49, 24 and 44.
    return {reste * 28 / 100, reste - reste * 28 / 100 - reste * 24 / 100, reste * 24 / 100, 44};
}

// The send icon centred in its cell.
class DelegueEnvoi : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *o, const QModelIndex &i) const override
    {
        // The base call fills the option from the model, so the overrides must come after it or
        // they would be overwritten.
        QStyledItemDelegate::initStyleOption(o, i);
        o->decorationAlignment = Qt::AlignCenter;
        o->decorationSize = QSize(20, 20);
    }
};

} // namespace

RappelsPage::RappelsPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Rappels aux membres"), optionsRappels(), parent)
{
    setObjectName(QStringLiteral("RappelsPage"));
}

QString RappelsPage::orgNom() const
{
    return json::valeurTexte(org(), "nom");
}

void RappelsPage::afficher(const DonneesOrg &d)
{
    // The currency table is passed as a null pointer as long as the page has not loaded it.
    const InfoDevises *tableDevises = devisesChargees() ? &devises() : nullptr;
    const QDateTime maintenant = Horloge::maintenant();
    const auto dec = caisse::decimalesDe(tableDevises);
    // The loans only for a user who sees them: the fines otherwise.
    const creancier::Portefeuille prets = equipe::voit(org(), QStringLiteral("credits"))
        ? creancier::portefeuille(d, dec, maintenant)
        : creancier::Portefeuille{};
    const QString instructions = paiements::instructionsPaiement(paiements::caissesOrg(d.caisses()));
    // Must be filled before any table is built: the tables refer to reminders by their position in
    // this list, so reordering it afterwards would make rows send the wrong one.
    m_rappels = rappels::rappelsMembres(maintenant, prets, dec, d.membres(), d.mouvements(), orgNom(), instructions);

    if (m_rappels.isEmpty()) {
        auto *icone = new QLabel(contenu());
        icone->setPixmap(ui::imageIcone(QStringLiteral("check_circle"), theme::em(), 48));
        icone->setAlignment(Qt::AlignCenter);
        corps()->addWidget(icone);
        auto *t = ui::texte(ui::Role::Corps,
            QStringLiteral(
                "Aucun rappel à envoyer : pas de retard, pas d'échéance cette semaine, pas d'amende à payer."),
            contenu());
        t->setObjectName(QStringLiteral("aucunRappel"));
        t->setAlignment(Qt::AlignCenter);
        corps()->addWidget(t);
        return;
    }

    corps()->addWidget(ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Chaque message part vers le numéro du membre, par WhatsApp ou SMS. Rien n'est envoyé "
                       "sans toi."),
        contenu()));
    // Sections follow the order of sortes(), and kinds without a reminder are skipped. If
    // reminders 0 and 2 are of one kind and 1 of another, the first section gets the indexes 0 and
    // 2 and "(2)" in its heading. A type absent from sortes() would appear in no table, though the
    // committee's list would still receive it.
    for (const auto &[type, titre] : rappels::sortes()) {
        QList<int> indices;
        for (int i = 0; i < m_rappels.size(); ++i)
            if (m_rappels[i].type == type)
                indices << i;
        if (indices.isEmpty())
            continue;
        auto *entete =
            ui::texte(ui::Role::Fort, titre + QStringLiteral(" (") + QString::number(indices.size()) + QLatin1Char(')'),
                contenu(), type == QLatin1String("retard") ? theme::bord() : theme::em());
        entete->setObjectName(QStringLiteral("section_") + type);
        corps()->addWidget(entete);
        corps()->addWidget(table(indices, type));
    }

    auto *liste =
        new ui::BoutonTexte(QStringLiteral("Liste pour le comité (PDF)"), contenu(), QStringLiteral("picture_as_pdf"));
    liste->setObjectName(QStringLiteral("listeComite"));
    liste->setToolTip(QStringLiteral("Ctrl+P"));
    liste->setShortcut(QKeySequence::Print);
    // The document is built at the click from the full list, all kinds together, and carries that
    // day's date.
    connect(liste, &QPushButton::clicked, this,
        [this]() { recu::partagerDoc(this, rappels::liste(m_rappels, orgNom(), credits::aujourdhui())); });
    corps()->addWidget(liste, 0, Qt::AlignLeft);
}

QTableWidget *RappelsPage::table(const QList<int> &indices, const QString &type)
{
    // The column count must match the four widths returned by largeursRappels().
    auto *t = new ui::TableRangees(int(indices.size()), 4, largeursRappels, contenu());
    t->setObjectName(QStringLiteral("rappels_") + type);
    // A private creditor reminds his borrowers.
    t->setHorizontalHeaderLabels(
        {regles::typeCodeDe(org()) == u"credit_prive" ? QStringLiteral("Débiteur") : QStringLiteral("Membre"),
            QStringLiteral("Motif"), QStringLiteral("Téléphone"), QString()});
    // The view does not take ownership of a delegate, so the table is made its parent to have it
    // deleted along with the table.
    t->setItemDelegateForColumn(3, new DelegueEnvoi(t));
    t->setToolTip(QStringLiteral("Entrée : envoyer le rappel de la ligne choisie"));
    // One icon for every line.
    const QIcon envoi = ui::icone(QStringLiteral("send"), theme::em(), 20);
    for (int r = 0; r < indices.size(); ++r) {
        const rappels::Rappel &x = m_rappels[indices[r]];
        t->setItem(r, 0, new QTableWidgetItem(rappels::titre(x)));
        auto *motif = new QTableWidgetItem(x.resume);
        motif->setToolTip(x.resume);
        t->setItem(r, 1, motif);
        // A number made only of spaces counts as missing. The cell then shows a hint instead, but
        // the row can still be activated.
        const QString tel = json::valeurTexte(x.membre, "telephone").trimmed();
        auto *telItem =
            new QTableWidgetItem(tel.isEmpty() ? QStringLiteral("Pas de numéro : ajoute-le sur sa fiche.") : tel);
        if (tel.isEmpty()) {
            telItem->setForeground(theme::gris());
            // This column gets about a quarter of the width, so the tooltip gives the hint in full
            // if the cell cuts it.
            telItem->setToolTip(telItem->text());
        }
        t->setItem(r, 2, telItem);
        auto *bouton = new QTableWidgetItem(envoi, QString());
        bouton->setToolTip(QStringLiteral("Envoyer le rappel"));
        // The cell has an icon and no text, so a screen reader needs this to have something to
        // announce.
        bouton->setData(Qt::AccessibleTextRole, QStringLiteral("Envoyer le rappel"));
        t->setItem(r, 3, bouton);
    }
    // The indexes are captured by copy because the callback outlives this function. value() gives
    // a default reminder instead of reading out of range should m_rappels have become shorter. The
    // returned task is dropped, and the coroutine carries on by itself.
    t->activer = [this, indices](int r) {
        if (r >= 0 && r < indices.size())
            envoyer(m_rappels.value(indices[r]));
    };
    // A click on the send icon sends that line's reminder.
    connect(t, &QTableWidget::cellClicked, this, [t](int r, int c) {
        if (c == 3 && t->activer)
            t->activer(r);
    });
    t->ajuster();
    return t;
}

// The reminder is taken by value so that the coroutine keeps its own copy while the dialog is
// open, whatever happens to m_rappels. Nothing uses the page after the await, hence no QPointer
// guard.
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
