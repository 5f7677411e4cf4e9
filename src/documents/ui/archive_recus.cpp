/*
 * Shows an organisation's receipts as a table that can be filtered and whose rows can be handed
 * out again. afficher keeps the loaded data in m_donnees and builds the table; filtrer then
 * derives m_vue from that data, the chosen chip and the search text, and fills the rows from it.
 * The filter controls call filtrer directly, so typing or clicking a chip needs no new load. A
 * table row number is also an index into m_vue.lignes, which rouvrir relies on when a row is
 * activated; it waits for the share sheet, then asks for a reload.
 */
#include "documents/ui/archive_recus.h"

#include "core/donnees_org.h"
#include "base/theme.h"
#include "documents/ui/partage.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values double as column indexes of the table, so their order must match the header labels
// set in afficher. NbColonnes stays last to be the column count, 5 here.
enum Colonne { Badge, Titre, Membre, Date, Envoi, NbColonnes };

// The round badge of a row: a read letter when sent, a closed one in
// burgundy on the alert background when not.
QIcon badge(bool envoye)
{
    const int d = 32;
    QPixmap pm = ui::toile(d, d);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(envoye ? theme::couleurDoux() : theme::couleurFondAlerte());
    p.drawEllipse(QRectF(0, 0, d, d));
    const QIcon i =
        ui::icone(envoye ? ui::Icone::CourrielLu : ui::Icone::Courriel, envoye ? theme::em() : theme::bord(), 18);
    // The 18-pixel icon is centred in the 32-pixel disc: (32 - 18) / 2 = 7 on each side.
    i.paint(&p, QRect(7, 7, 18, 18));
    // Painting ends before the pixmap is copied into the icon, since a pixmap must not be copied
    // while a painter is active on it.
    p.end();
    return QIcon(pm);
}

PageOrg::Options optionsArchive()
{
    PageOrg::Options o;
    o.largeurMax = 1100;
    return o;
}

} // namespace

ArchiveRecusPage::ArchiveRecusPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Archive des reçus"), optionsArchive(), parent)
{
    setObjectName(QStringLiteral("archiveRecus"));

    // The filters, at the list's width in the middle of a wide window.
    m_filtres = new QWidget(this);
    auto *rangee = new QHBoxLayout(m_filtres);
    rangee->setContentsMargins(16, 12, 16, 4);
    auto *colonne = new QWidget(m_filtres);
    // The page's maximum width less the 16-pixel margins of rangee on both sides: 1100 - 32 =
    // 1068.
    colonne->setMaximumWidth(1100 - 32);
    rangee->addStretch(1);
    // Stretch 100 against 1 on either side gives the column nearly all the width until it reaches
    // its maximum; the surplus then goes equally to the two sides, which centres it.
    rangee->addWidget(colonne, 100);
    rangee->addStretch(1);
    auto *vertical = new QVBoxLayout(colonne);
    vertical->setContentsMargins(0, 0, 0, 0);
    vertical->setSpacing(12);

    // sans borne : une recherche, jamais enregistrée
    m_recherche = new QLineEdit(colonne);
    m_recherche->setObjectName(QStringLiteral("recherche"));
    m_recherche->setPlaceholderText(QStringLiteral("Chercher un membre ou un reçu"));
    m_recherche->setAccessibleName(m_recherche->placeholderText());
    m_recherche->setClearButtonEnabled(true);
    m_recherche->addAction(ui::icone(ui::Icone::Recherche, theme::gris(), 18), QLineEdit::LeadingPosition);
    connect(m_recherche, &QLineEdit::textChanged, this, [this] { filtrer(); });
    vertical->addWidget(m_recherche);

    auto *puces = new QHBoxLayout;
    puces->setSpacing(8);
    m_tous = new ui::Puce(QString(), ui::Puce::Choix, colonne);
    m_tous->setObjectName(QStringLiteral("puceTous"));
    m_nonEnvoyes = new ui::Puce(QString(), ui::Puce::Choix, colonne);
    m_nonEnvoyes->setObjectName(QStringLiteral("puceNonEnvoyes"));
    // A button group is exclusive by default: checking one chip unchecks the other, which filtrer
    // counts on too.
    auto *groupe = new QButtonGroup(this);
    groupe->addButton(m_tous);
    groupe->addButton(m_nonEnvoyes);
    m_tous->setChecked(true);
    connect(m_tous, &QPushButton::clicked, this, [this] {
        m_nonEnvoyesSeuls = false;
        filtrer();
    });
    connect(m_nonEnvoyes, &QPushButton::clicked, this, [this] {
        m_nonEnvoyesSeuls = true;
        filtrer();
    });
    puces->addWidget(m_tous);
    puces->addWidget(m_nonEnvoyes);
    puces->addStretch(1);
    vertical->addLayout(puces);
    // Shown with the first list: there is nothing to filter before.
    m_filtres->hide();
    ajouterBandeau(m_filtres);
    setTabOrder(m_recherche, m_tous);
    setTabOrder(m_tous, m_nonEnvoyes);
}

void ArchiveRecusPage::afficher(const DonneesOrg &d)
{
    // The receipts and members only: the bundle's keys, without a copy of
    // its movements.
    m_donnees = d.cles();
    m_filtres->show();

    // Each call builds a new stack and table, while the search text and m_nonEnvoyesSeuls keep
    // their values; the call to filtrer at the end applies them to the new data.
    m_liste = new QStackedWidget(contenu());
    m_table = new QTableWidget(0, NbColonnes, m_liste);
    m_table->setObjectName(QStringLiteral("tableRecus"));
    m_table->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Reçu"), QStringLiteral("Membre"), QStringLiteral("Date"), QStringLiteral("Envoi")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setIconSize(QSize(32, 32));
    m_table->verticalHeader()->setDefaultSectionSize(44);
    // The page scrolls: the table is as tall as its rows.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->setToolTip(QStringLiteral("Entrée ou double-clic : partager à nouveau"));
    QHeaderView *entete = m_table->horizontalHeader();
    entete->setSectionResizeMode(Badge, QHeaderView::Fixed);
    m_table->setColumnWidth(Badge, 48);
    entete->setSectionResizeMode(Titre, QHeaderView::Stretch);
    entete->setSectionResizeMode(Membre, QHeaderView::Stretch);
    entete->setSectionResizeMode(Date, QHeaderView::ResizeToContents);
    entete->setSectionResizeMode(Envoi, QHeaderView::ResizeToContents);
    QPointer<ArchiveRecusPage> moi(this);
    // The column is ignored, so activating any cell reopens its row. The returned task is dropped:
    // the QCoro coroutine has already started and finishes by itself.
    connect(m_table, &QTableWidget::cellActivated, this, [moi](int r, int) {
        if (moi)
            moi->rouvrir(r);
    });
    m_liste->addWidget(m_table);
    auto *vide = new QLabel(QStringLiteral("Aucun reçu à afficher."), m_liste);
    vide->setObjectName(QStringLiteral("vide"));
    vide->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    vide->setContentsMargins(0, 32, 0, 0);
    ui::teinter(vide, theme::gris());
    m_liste->addWidget(vide);
    corps()->addWidget(m_liste);
    setTabOrder(m_nonEnvoyes, m_table);
    filtrer();
}

void ArchiveRecusPage::filtrer()
{
    // m_table is a QPointer and reads null before the first list or once its table is destroyed,
    // and the search field can still emit a change then.
    if (m_donnees.is_null() || !m_table)
        return;
    m_vue = archive_recus::vue(m_donnees, m_nonEnvoyesSeuls, m_recherche->text());
    m_tous->setText(QStringLiteral("Tous (%1)").arg(m_vue.tous));
    // setChecked does not emit clicked, so putting the chip back in step with the flag cannot call
    // filtrer again.
    m_nonEnvoyes->setText(QStringLiteral("Non envoyés (%1)").arg(m_vue.nonEnvoyes));
    (m_nonEnvoyesSeuls ? m_nonEnvoyes : m_tous)->setChecked(true);
    // Shrinking drops the surplus rows with their items; the rows that remain are overwritten
    // below.
    m_table->setRowCount(int(m_vue.lignes.size()));
    for (int i = 0; i < m_vue.lignes.size(); ++i) {
        const archive_recus::LigneArchive &l = m_vue.lignes[i];
        const QColor sous = l.envoye ? theme::gris() : theme::bord();
        auto cellule = [&](int c, const QString &t, const QColor &couleur) {
            auto *item = new QTableWidgetItem(t);
            item->setForeground(couleur);
            // The table takes ownership of the item and deletes the one the cell held before, so
            // refilling at each keystroke does not pile items up.
            m_table->setItem(i, c, item);
            return item;
        };
        cellule(Badge, QString(), sous)->setIcon(badge(l.envoye));
        cellule(Titre, l.titre, theme::texte())->setFont(ui::police(1.0, QFont::DemiBold));
        cellule(Membre, l.membreTexte, sous);
        cellule(Date, l.date, sous);
        cellule(Envoi, l.envoi, sous);
    }
    // The indexes follow the order of the addWidget calls in afficher: 0 is the table, 1 the label
    // of the empty state.
    m_liste->setCurrentIndex(m_vue.lignes.isEmpty() ? 1 : 0);
}

QCoro::Task<> ArchiveRecusPage::rouvrir(int index)
{
    // The index is valid for the current m_vue only: with 3 rows, 0 to 2 pass, while -1 and 3 end
    // the call without a sheet or a reload.
    if (index < 0 || index >= m_vue.lignes.size())
        co_return;
    QPointer<ArchiveRecusPage> garde(this);
    // A copy, because filtrer can replace m_vue while the sheet is open.
    const archive_recus::LigneArchive l = m_vue.lignes[index];
    auto partage = recu::partagerDoc(this, archive_recus::docRouvert(org(), l.ligne, l.membre));
    co_await std::move(partage);
    // The page may have been destroyed during the wait, hence the guard. The reload runs even if
    // the sheet was closed without sending.
    if (garde)
        recharger();
}
